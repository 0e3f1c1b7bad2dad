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

struct DatiScadenze {
    QDate dataFattura;
    Decimal totaleFattura;                    // the shown total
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

}  // namespace fatture
