#pragma once
#include "invoicing/CalcoliFattura.h"
#include <QDate>
#include <QHash>
#include <QVariant>
#include <optional>
#include <vector>

// The due dates of a sales invoice from its payment terms. No widget, no database.
namespace fatture {

enum class TipoFattura { Ordinaria = 0, Acconto = 1, Interessi = 2 };

struct TerminiPagamento {
    int giorniPartenza = 0;
    bool fineMese = false;
    int giorniFissi = 0;
    int numeroRate = 1;
    int giorniCadenza = 0;    // 0: one month
    bool prevedeQac = false;  // a first instalment on delivery, a share of the orders
};

// An invoice row as the on-delivery share reads it.
struct RigaScadenze {
    int idOrdineCliente = 0;
    Decimal quantita;
    std::optional<Decimal> prezzo;
    std::array<Decimal, 4> sconti{};
    QString iva;   // read as a number for the rate, 0 when it is not one
};

// The VAT chargeability "S — Scissione dei pagamenti" (esigibilita_iva):
// the public customer pays the VAT straight to the State, so what the
// customer owes, its due dates and its receivable, is the taxable only.
inline const QString EsigibilitaScissionePagamenti = QStringLiteral("S");
bool ScissionePagamenti(const QVariant& esigibilitaIva);

struct DatiScadenze {
    QDate dataFattura;
    Decimal totaleFattura;                    // the shown total
    // Split payment: the due dates share the total less `imposta` (the shown VAT).
    bool scissionePagamenti = false;
    Decimal imposta;
    std::optional<TerminiPagamento> termini;  // none: no terms chosen
    bool scadenzeBloccate = false;
    TipoFattura tipo = TipoFattura::Ordinaria;
    std::vector<RigaScadenze> righe;
    QHash<int, Decimal> qacPercentuale;       // ordini_clienti.qac_percentuale by order id
    QDate oggi;                               // the deposit invoice's due date
};

struct Scadenza {
    QDate data;
    Decimal importo;   // dare
    QVariant idBanca{};  // the collection bank the user chose; null when none
};

// The new due dates, or none when they stay as they are (no valid date, frozen,
// no terms, an interest invoice).
std::optional<std::vector<Scadenza>> CalcolaScadenze(const DatiScadenze& d);
// Sets the split payment from the header's esigibilita_iva and the shown VAT.
void ImpostaScissionePagamenti(DatiScadenze& d, const QVariant& esigibilitaIva, const Decimal& imposta);

// The dates of the terms' instalments from the invoice date, for the editor
// and the batch run alike. End of month: the first at the month's end
// reached by Trunc(giorni_partenza / 30) months, plus giorni_fissi; then
// Trunc(giorni_cadenza / 30) months on (one month for 0), back at the month's
// end when giorni_fissi is 0; a cadence under 30 days moves the date by its
// days, so the instalments never fall on one day. Otherwise: the invoice
// date plus giorni_partenza and giorni_fissi, then giorni_cadenza (30 for 0)
// plus giorni_fissi days on each time.
std::vector<QDate> DateRate(const TerminiPagamento& t, const QDate& dataFattura);

}  // namespace fatture
