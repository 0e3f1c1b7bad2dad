#pragma once
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include "invoicing/CalcoliFattura.h"
#include "invoicing/ScadenzeFattura.h"
#include <QDate>
#include <QStringList>
#include <QVariant>
#include <vector>

class Connection;

// A sales invoice as the editor holds it, and its save: checks, numbering,
// header with the VAT summary, rows, order-row links and ledger rows in one
// unit of work. No widget here.
namespace fatture {

// The sales invoice as a stored document (ordinary, deposit and interest
// invoices alike: one header table). Its save and delete lock the header and
// refuse a copy whose version another station moved on.
extern const TipoDocumento TipoFatturaVendita;

struct DatiFattura {
    RowSet testata;                  // the fatture_vendita row; key "999999999" while new
    RowSet righe;                    // the working rows (CaricaRigheFattura), in block and row order
    std::vector<Scadenza> scadenze;
    TipoFattura tipo = TipoFattura::Ordinaria;
    bool clienteEsente = false;
    QString codiceIvaCorrente;       // the code in force at the invoice date
    QVariant idFatturaInteressi;     // an interest invoice: the invoice it charges
    // The invoice chosen in "Fattura per Interessi": the unpaid invoices shown narrow to it.
    QVariant fatturaInteressiScelta;
    // An immediate invoice: the delivery note it is issued from; the rows to
    // bill shown are that note's only.
    QVariant idDdtImmediata;
    // An immediate invoice saved for the first time takes the order rows of
    // the delivery note's working table (ddt_uscita_righe_in_corso).
    bool immediataNuova = false;
    // The stored invoice's version as this copy read it (TipoFatturaVendita);
    // null for a new invoice. Read before the header and rows, so that a
    // change made meanwhile makes the copy stale rather than hidden.
    QVariant versione;

    QVariant id() const;
    bool nuova() const;
};

inline const QString ErroreIvaMancante = QStringLiteral("Errore: Inserire la percentuale iva");
inline const QString AvvisoSenzaPrezzo = QStringLiteral("Attenzione sono presenti articoli senza prezzo");
// A row names a DDT another station deleted since the window took it (%1 its
// number as the rows show it), in the words the DDT's save uses for an order
// deleted meanwhile.
inline const QString ErroreDdtEliminato =
    QStringLiteral("Impossibile salvare la fattura: il DDT N° %1 è stato eliminato da un altro utente");

// The documents a run of invoices reads, each kind in one statement in key
// order: the deposit invoices that paid the orders (their recall reads them),
// the DDTs, then the customer orders whose order rows the invoices take
// (those named and those of the DDTs' rows): the house order every command
// that links order rows to invoices keeps (before the counter). A station
// invoicing the same rows waits for the other's commit and then reads what
// it did. Inside the caller's unit of work.
void BloccaDocumentiDaFatturare(Connection& db, const QVariantList& ddt, const QVariantList& ordini);
// The same documents for stored invoices about to be deleted: the DDTs and
// orders of the order rows they bill, whose link the delete releases. After
// the invoices' own locks.
void BloccaDocumentiFatturati(Connection& db, const QVariantList& fatture);

// An invoice takes its number from the series of its year (`anno`): its date
// must fall in that year, or the series would hold an invoice of another
// year. EKvaValidation.
void VerificaDataNellEsercizio(const QDate& dataFattura, int anno);

// The stored rows of an invoice as working rows (article rate, DDT code and
// date, order row as numero_riga_ordine, operation month); a new invoice's
// placeholder key gives the empty working rows.
RowSet CaricaRigheFattura(Connection& db, const QVariant& idFattura);

// The summary's input from the header and the working rows.
DatiRiepilogo DatiRiepilogoDi(const DatiFattura& d);

// The checks before anything is written; raises EKvaValidation with the
// first failure. Returns one warning per priced row without a price.
QStringList VerificaFattura(const DatiFattura& d, const TabellaCodiciIva& codici);

// Totals, summary slots, rates and taxes, kind flags and defaults into the header row (in memory).
void ScriviTotaliTestata(DatiFattura& d, const Riepilogo& riepilogo);

// The whole save, in the unit of work of the kind's guard (TipoFatturaVendita
// .salva, or salvaNuovo for a new invoice); returns the invoice's id.
QVariant SalvaFattura(Connection& db, DatiFattura& d, const TabellaCodiciIva& codici);
// The save on the invoice its kind holds. On failure nothing is stored and
// the header keeps its placeholder key. The unit of work takes its locks in
// the house order: the invoice's header (by the guard: a stale copy is
// refused), the headers of the DDTs and customer orders its rows bill, then the counter,
// drawn just before the header is written. A row whose order rows another
// invoice holds is refused, naming its DDT (or its order), and so is a row of
// a DDT deleted meanwhile (ErroreDdtEliminato). After the save `d.versione`
// is the stored version.
QVariant ScriviFattura(const DocumentoBloccato& fattura, DatiFattura& d, const TabellaCodiciIva& codici);

// The customer's tax data an invoice needs, checked in this order: VAT
// prefix (one or two characters), VAT number unless a natural person, fiscal
// code of a natural person. Raises EKvaValidation with the first failure.
void VerificaDatiFiscaliCliente(const QVariant& prefissoPiva, const QVariant& partitaIva,
                                const QVariant& codiceFiscale, bool personaFisica);

// The number within the year from the counter's text: the year, then the
// progressive ("202500017" -> 17).
int NumeroDaContatore(const QString& testo);

}  // namespace fatture
