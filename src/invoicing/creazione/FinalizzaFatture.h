#pragma once
#include "db/Decimal.h"
#include "invoicing/CalcoliFattura.h"
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <array>
#include <optional>
#include <vector>

class Connection;

// The finishing of the invoices a batch run made: VAT summary, due dates and
// ledger rows, each the batch's own rule (it differs from the editor's in
// fatture::, on purpose). The computations are plain functions on Decimal;
// FinalizzaFatture reads, computes and writes them for a whole run.
namespace creazioneFatture {

// The customer's exemption at the invoice date as the batch reads it: not
// subject to VAT, and either no exemption date or the invoice date strictly
// inside the exemption window (a missing end closes it).
bool ClienteEsenteBatch(bool nonSoggettoIva, const QDate& dataEsenzione, const QDate& inizio, const QDate& fine,
                        const QDate& dataFattura);

// A line as the finishing reads it.
struct RigaFinitura {
    std::optional<Decimal> prezzo;        // none: a reference line
    Decimal quantita;
    std::array<Decimal, 4> sconti{};
    QString iva;                          // the line's code, trimmed
    // The database's discounted price × quantity × (1 + article rate); none without article.
    std::optional<Decimal> totaleIvato;
    qint64 idOrdine = 0;
};

// Price × quantity to four decimals, the cascaded discounts, two decimals;
// none without a price.
std::optional<Decimal> TotaleRigaBatch(const RigaFinitura& riga);

struct DatiRiepilogoBatch {
    QString fattura;                  // the invoice number, for the messages
    std::vector<RigaFinitura> righe;  // in line order
    Decimal speseTrasporto, speseImballo, speseIncasso;
    // The adjustments on total with the counter sale's sign: negative is a discount.
    Decimal percentuale, valuta;
    QString codiceIvaOggi;            // the code in force on the day of the run
    Decimal aliquotaCorrente;         // the rate of the code in force at login
    bool clienteEsente = false;
};

struct RigaIvaBatch {
    Decimal imponibile;
    QString iva;
    Decimal imposta;
    std::optional<Decimal> percentuale;
};

struct RiepilogoBatch {
    struct Slot {
        QString iva;
        Decimal importo;
    };
    std::array<Slot, 4> slot;          // the header's imponibile1..4 / iva1..4 where importo > 0
    std::vector<RigaIvaBatch> righe;   // at most four
    Decimal totaleIvato, totaleImponibile, totaleImposta, totale;
};

// Raises EKvaValidation naming invoice and code for a fifth VAT code or a
// code that must be read as a number and is not one.
RiepilogoBatch CalcolaRiepilogoIvaBatch(const DatiRiepilogoBatch& dati, const fatture::TabellaCodiciIva& codici);

struct TerminiBatch {
    int numeroRate = 0, giorniPartenza = 0, giorniFissi = 0, giorniCadenza = 0;
    bool fineMese = false;
};

struct ScadenzaBatch {
    QDate data;
    Decimal importo;
    bool operator==(const ScadenzaBatch&) const = default;
};

// The orders' QAC shares of an invoice: per order (first appearance), its
// percentage of the lines' gross at their code read as a number (0 when not
// a number), lines with a positive quantity only.
Decimal QuotaQac(const std::vector<RigaFinitura>& righe, const QHash<qint64, Decimal>& qacPerOrdine);

// The due dates of a total; `qac` (a QAC term) gives a first due date on the
// invoice date and the instalments split the rest; the last instalment takes
// what rounding left.
std::vector<ScadenzaBatch> CalcolaScadenzeBatch(const QDate& dataFattura, const Decimal& totale,
                                                const TerminiBatch& termini, std::optional<Decimal> qac = {});

struct MovimentoBatch {
    QDate data;
    Decimal dare, avere;
    QString conto, tipo;
    QString cliente;        // empty: none
    QString descrizione;    // empty: none
};

struct DatiContabiliBatch {
    QString cliente, numeroFattura;
    QDate dataFattura;
    Decimal totale, iva, speseIncasso, speseTrasporto, speseImballo;
    bool clienteEsente = false;
    std::vector<ScadenzaBatch> scadenze;
    std::vector<std::pair<QString, Decimal>> ricavi;   // per article revenue account
};

// The invoice's ledger rows: receivable "05.01", one "XX.Inc_Prev" per due
// date, revenue per account, expenses "31.13" and "31.01", VAT "15.01".
std::vector<MovimentoBatch> MovimentiContabiliBatch(const DatiContabiliBatch& dati);

// Finishes the run's invoices in the caller's unit of work, in their order:
// summary and totals into the header, due dates, ledger rows under one
// movement number drawn here for all of them. Returns that number (0 for no
// invoice).
int FinalizzaFatture(Connection& db, const QList<int>& fatture);

}  // namespace creazioneFatture
