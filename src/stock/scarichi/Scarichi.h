#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include "stock/banco/DocumentoBanco.h"
#include <QDate>
#include <QString>
#include <QVariant>

class Connection;

// Direct material discharge documents (acq_custom.gestione_scarichi and its
// rows): the money rules, the checks, the save with its "452" movements and
// customer-order updates, the two deletes and the confirmation. No widget.
// Functions that write run on the caller's unit of work unless they say so.
namespace scarichi {

// The key of a document not stored yet.
inline constexpr int ChiaveProvvisoria = 999999999;

// The direct unload document: its header (acq_custom.gestione_scarichi) and
// its rows. Its save and both deletes are refused once an invoice bills an
// order line one of its rows fulfilled, with ErroreScaricoFatturato followed
// by the invoice's number: a save would shrink the invoiced line and fulfil
// an unbilled one beside it, a delete would reopen it or delete its order.
extern const TipoDocumento TipoScarico;
inline const QString ErroreScaricoFatturato =
    QStringLiteral("Impossibile annullare/modificare lo scarico perchè già fatturato con la fattura N°");
// "Scarica": the stored document marked checked.
extern const ComandoDocumento ConfermaScarico;

inline const QString ErrorePagato = QStringLiteral("Errore: Inserire il corrispettivo pagato");
inline const QString ErroreNessunaRiga = QStringLiteral("Errore: Inserire gli articoli relativi allo scarico");
inline const QString ErroreLotto = QStringLiteral("Errore: Inserire il lotto materiale");
inline const QString ErroreSerial = QStringLiteral("Errore: Inserire il serial number");
inline const QString ErroreMagazzino = QStringLiteral("Errore: Inserire il codice magazzino nella riga ");
inline const QString CausaleScarico = QStringLiteral("452");
// customer-order line states of the schema
inline constexpr int RigaOrdineAperta = 0;
inline constexpr int RigaOrdineEvasa = 1;

// ---- money ----

// The row total: quantity and unit price to four decimals, their product to
// four, the four cascaded discounts, two decimals half away from zero. Null
// when the row has no unit price. Null quantity or discounts count as 0.
QVariant totaleRiga(const QVariant& quantita, const QVariant& prezzo, const QVariant& s1, const QVariant& s2,
                    const QVariant& s3, const QVariant& s4);
// The same on a row of the rows' row set.
QVariant totaleRiga(const RowSet& righe, int riga);
// S: the sum of the row totals (rows without a total add nothing).
Decimal sommaRighe(const RowSet& righe);
// The discounts and surcharges on the total and the document total are the
// counter documents' (documento_banco).
using documento_banco::scontiMaggiorazioni;
using documento_banco::totaleDocumento;
// The receipt's discount text: the leading non-zero discounts in their
// shortest form joined by "+", stopping at the first zero ("10+5").
QString componiSconti(const QVariant& s1, const QVariant& s2, const QVariant& s3, const QVariant& s4);
using documento_banco::decimale;

// ---- reading ----

// The header of one document (every column, and its version `versione`,
// TipoScarico); no row when it is not stored.
RowSet leggiTestata(Connection& db, int id);
// A new header: id "999999999", the year, now, no movements, not checked,
// no discounts on the total.
RowSet testataNuova(Connection& db, int anno);
// The rows of a document by row number, with the computed columns
// tot_sconto (empty) and totale_imponibile_riga (null until computed).
RowSet leggiRighe(Connection& db, int id);
int numeroRigaMassimo(const RowSet& righe);
// The default price list valid on `giorno`, first and last day included:
// code and description; empty when none.
std::pair<QString, QString> listinoDefault(Connection& db, const QDate& giorno);
// The value of the first configuration row of category "Ricevute_Fiscali" in
// key order; null without a row.
QVariant valoreRicevuteFiscali(Connection& db);
// Receipts and payment on: that value is "true".
bool ricevuteAttive(Connection& db);
// The article as a row takes it: descrizione_articolo, codice_unita_misura,
// magazzino_destinazione and costo_standard_mp (costi_x_articolo of the
// revision, -1 without one). No row when the article does not exist.
RowSet leggiArticolo(Connection& db, const QString& codice, const QVariant& revisione);
// The article's bill-of-materials revisions, highest first.
QList<int> revisioniArticolo(Connection& db, const QString& codice);
// The open lines of an order by line number, as document rows take them.
RowSet righeOrdineAperte(Connection& db, int idOrdine);

// ---- writing ----

// The save's checks, in the Part's order; each raises EKvaValidation.
void valida(Connection& db, const RowSet& righe, bool pagata, const QVariant& corrispettivoPagato);

// The header values the totals give.
struct Totali {
    Decimal somma;              // S, imponibile1
    Decimal scontiMaggiorazioni;
    Decimal totale;
};
Totali calcolaTotali(const RowSet& testata, const RowSet& righe);

// The whole save on the document its kind holds (TipoScarico, the header
// locked first: ERecordModificato when it is gone or not the version read;
// ErroreScaricoFatturato when invoiced), then the orders of its stored rows
// and of `righe` in key order and its invoice asked again, number, header
// totals, movements (the old header's rows and header deleted, one "452" row
// per document row under a new header), customer-order lines fulfilled or
// split, then header and rows, the new version into `testata`. Returns the
// document number. Memory is left with the pending updates: commitUpdates()
// after the commit.
int scrivi(const DocumentoBloccato& scarico, RowSet& testata, RowSet& righe);
// scrivi in the unit of work of the kind's guard (salvaNuovo for a new
// document), the row sets' changes accepted once committed.
int salva(Connection& db, RowSet& testata, RowSet& righe);

// A customer-order line delivered by `consegnata` (d) of its quantity (q):
// d >= q fulfils it; d < q leaves q - d open and adds a fulfilled line of d
// numbered highest + 1. Returns the line the document row names afterwards.
int aggiornaRigaOrdine(Connection& db, int idOrdine, int numeroRiga, const Decimal& consegnata);

// "E&limina Scarico" of the document as read in `testata`, on the document
// its kind's delete holds (TipoScarico::elimina: ERecordModificato when it is
// gone or was saved again since, ErroreScaricoFatturato when invoiced): the
// orders it fulfils locked in key order and its invoice asked again; then
// movements and their header, the linked order lines reopened and the open
// lines of those orders only merged, the document deleted.
void eliminaScarico(const DocumentoBloccato& documento, const RowSet& testata);
// "Elimina Documento", in its own unit of work, the document and its orders
// locked first as above: the orders all of whose lines are on this document,
// then the document; the movements stay.
void eliminaDocumento(Connection& db, int id, const QVariant& versione);
// "Scarica" (ConfermaScarico), in its own unit of work, the document locked
// first (ERecordModificato when it is gone or not the version read): the
// header checked, its new version kept in `testata`.
void conferma(Connection& db, RowSet& testata);

// The statements of the header and of the rows (by key); the document's
// guard (TipoScarico) refuses a stale copy before they run.
const UpdateSql& updateTestata();
const UpdateSql& updateRighe();

// The receipt's totals of one document: totale_ivato, sconto1, sconto2 and
// totale_imponibile_scontato.
RowSet totaliRicevuta(Connection& db, int id);

}  // namespace scarichi
