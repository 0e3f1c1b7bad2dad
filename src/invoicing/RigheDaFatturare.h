#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class Connection;
struct TestataFatturaImmediata;

// The delivered, invoiceable customer-order rows that a drop brings into a
// sales invoice, and the line blocks they form. No widget here.
namespace fatture {

// A counter sale (and the DDT made from it) stores its adjustments on total
// signed, negative = discount; the invoice header holds positive = discount.
// Every such value entering the invoice header passes here.
Decimal ScontoDaVenditaDiretta(const Decimal& valoreVendita);

// What to read: each field left empty sets no condition.
struct FiltroDaFatturare {
    QString cliente;
    QVariant idDdt;
    bool senzaDdt = false;   // only rows without DDT (an order entry)
    QVariant idOrdine;
    QVariant rifRiga;        // an order entry: its order row
    QDate dal, al;           // `al` covers its whole day
    QString termini;
    // The sale's own signed values; both set or neither.
    std::optional<Decimal> scontoPercentuale, scontoValuta;
};

// The rows to add, in DDT, terms, order and DDT-row order.
RowSet RigheDaFatturare(Connection& db, const FiltroDaFatturare& filtro);

// The side panel "DDT/Ordini da Fatturare" and the unpaid invoices an
// interest invoice charges. An empty customer or date sets no condition.
struct FiltroPannello {
    QString cliente;
    QDate dal, al;   // `al` covers its whole day
    QVariant idDdt;  // one delivery note's rows only (an immediate invoice); null for all
};

// Customers with rows to bill: codice_soggetto, nome_soggetto, totale_da_fatturare.
RowSet ClientiDaFatturare(Connection& db, const FiltroPannello& filtro);

// The entries under the customers: one per DDT and payment terms
// ("Consegna DDT n. ..."), one per order row without DDT and month; each
// with codice_soggetto, descrizione, identificativo ("DDT"+id or
// "ORD"+order+"-"+order row), id_ddt_uscita, id_ordine_cliente, rif_riga,
// termini_pagamento and the DDT's counter-sale adjustments (signed).
RowSet VociDaFatturare(Connection& db, const FiltroPannello& filtro);

// The DDT lines under the DDT entries, one per order row.
RowSet RigheDdtDaFatturare(Connection& db, const FiltroPannello& filtro);

// What a dropped entry brings: its DDT with its terms and adjustments, or
// its order row without DDT, in the panel's period.
FiltroDaFatturare FiltroDellaVoce(const RowSet& voci, int riga, const FiltroPannello& periodo);

struct FiltroFattureNonPagate {
    QString cliente;
    QVariant idFattura;
    QDate dal, al;   // on data_fattura
};

// Ordinary invoices with an instalment due before now, with the latest such
// date as data_scadenza.
RowSet FattureNonPagate(Connection& db, const FiltroFattureNonPagate& filtro);
RowSet RigheFattureNonPagate(Connection& db, const QVariant& idFattura);

// False as soon as a row has terms other than the first's, or the invoice's
// terms (when set) differ from them.
bool VerificaTerminiPagamento(const RowSet& daAggiungere, const QString& terminiFattura);

// The header's adjustments on total, in the invoice's sign.
struct ScontiSuTotale {
    Decimal percentuale;
    Decimal valuta;
};

// False when the rows differ in percentage on total, or the invoice has
// adjustments and its percentage differs from theirs: nothing changes. On
// true the amount of each DDT among the rows is added once.
bool VerificaScontiSuTotale(const RowSet& daAggiungere, ScontiSuTotale& sconti);

// Why a customer, or one of its entries (`voce`), may not be dropped on the
// invoice: already in it, or not the invoice's customer; empty when it may.
QString RifiutoCliente(bool giaInFattura, const QString& clienteFattura, const QString& cliente, bool voce);
// Why the rows a drop selected may not join the invoice: terms other than
// its own, or other adjustments on total; empty when they may, `sconti` then
// holding the invoice's with theirs (VerificaScontiSuTotale). `voce`: one
// entry was dropped, not a whole customer.
QString RifiutoRighe(const RowSet& daAggiungere, const QString& terminiFattura, ScontiSuTotale& sconti, bool voce);

// The rows of a drop reaching an invoice with no terms yet: the header takes
// the last row's terms, their collection expenses at the payment mode's rate
// (when a mode is set) and its percentage on total. True when that row
// carries adjustments on total of its own.
bool CondizioniDaRighe(Connection& db, RowSet& testata, const RowSet& daAggiungere);

// The header of an invoice issued at once from a delivery note, once it has
// the note's customer: immediate, the note's terms and payment mode with
// their collection expenses, the sale's adjustments on total.
void CondizioniDaBolla(Connection& db, RowSet& testata, const TestataFatturaImmediata& bolla);

// The counter sale the last row of a drop comes from: its rounded total
// (totale_ddt + totale_sconti_maggiorazioni) and its signed amount on total;
// nullopt when the rows are no counter sale's.
struct VenditaDiretta {
    Decimal totale, scontoValuta;
};
std::optional<VenditaDiretta> VenditaDirettaDi(const RowSet& daAggiungere);

// What an invoice's lines took from the panel of what is left to bill: their
// DDTs, and the order rows of the lines without DDT.
struct PresoInFattura {
    QSet<qint64> ddt;
    QSet<QString> ordini;   // "order-order row"
    // Row `riga` of `voci` (an entry or a DDT line) is taken: its DDT, or,
    // without one, its order row (`rif_riga`).
    bool voce(const RowSet& voci, int riga) const;
};
PresoInFattura PresoDa(const RowSet& righe);

// The highest block of the lines plus one (1 for none).
int ProssimoBlocco(const RowSet& righe);

struct OpzioniRiempimento {
    QString codiceEsenzione;   // the customer's, trimmed; empty when not exempt
    QVariant idFattura;
};

// Appends the rows to add as lines: each DDT opens a block headed by
// "Rif. ns DDT n." and, inside it, each order not generated by a DDT gets
// its "Rif. Vs Ordine" line; an order without DDT opens its own block.
void AggiungiRigheDaFatturare(RowSet& righe, const RowSet& daAggiungere, const OpzioniRiempimento& opzioni);

// The lines in block and row order, numbered from 1.
void OrdinaPerBlocco(RowSet& righe);

// Moves block `sorgente` to the place of block `destinazione` and renumbers.
void SpostaBlocco(RowSet& righe, int sorgente, int destinazione);

// The blocks of a loaded invoice's lines: a new block wherever the DDT
// changes, or the order for lines without DDT; then block and row order.
void AssegnaBlocchi(RowSet& righe);

// Which cells of a line may be edited and which are highlighted as the ones
// to fill. The price stays editable on every line.
struct CelleRiga {
    QStringList modificabili;
    QStringList evidenziate;
};
CelleRiga CelleModificabili(const RowSet& righe, int riga, bool fatturaOrdinaria, bool immediata);

// The invoice's amount on total (invoice sign) that brings its total to the
// sale's rounded one, when they differ by at most 0.03; nullopt otherwise.
// `totaleVendita` = totale_ddt + totale_sconti_maggiorazioni of the row,
// `scontoValutaVendita` its signed amount on total.
std::optional<Decimal> AllineaScontoVenditaDiretta(const Decimal& totaleVendita, const Decimal& totaleFattura,
                                                   const Decimal& scontoValutaVendita);

}  // namespace fatture
