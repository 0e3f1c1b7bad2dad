#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Connection;

// Packings: goods made ready for one subject, moved at each save from their
// source warehouses into the warehouse awaiting shipment (causal "996"), with
// their serial numbers linked to the packing. The rows are addressed by their
// own key id_riga_packing, so two equal rows are edited apart.
namespace packing {

inline constexpr int NuovoId = 999999999;
inline const QString CausaleTrasferimento = QStringLiteral("996");

// The packing as a stored document: its save and delete lock the header and
// refuse a copy read before the header or any of its rows changed (a pick's
// deletion takes rows away); a packing a delivery note ships is neither
// saved nor deleted (TestoPackingInDDT, "%1" the note).
extern const TipoDocumento TipoPacking;
inline const QString TestoPackingInDDT = QStringLiteral(
    "La packing è stata inserita in un DDT\r\n%1\r\nEliminare prima la DDT o togliere la packing dalle righe");

// The packing's causal: its side and what it does to stock.
struct CausalePacking {
    QString codice;
    QString descrizione;
    QString attivoPassivo;   // "A": customer side; anything else: supplier side
    QString caricoScarico;
    bool attiva() const { return attivoPassivo == "A"; }
    // Order and serial references are checked only for these causals.
    bool controllaRiferimenti() const {
        return attivoPassivo == "A" || attivoPassivo == "P" || caricoScarico == "C" || caricoScarico == "S";
    }
};
CausalePacking leggiCausale(Connection& db, const QString& codice);

// The header with the shown, read-only values (codice_bolla, numero_ricevuta_fiscale,
// nome_soggetto, descrizione_causale) and versione (TipoPacking's).
RowSet leggiTestata(Connection& db, int idPacking);
// A new header in memory: number 999999999, created now.
RowSet nuovaTestata(Connection& db);
// The rows with their shown columns, in stored order.
RowSet leggiRighe(Connection& db, int idPacking);
// The rows' article codes and serial numbers run together, each quoted, joined with ",".
QString SerialiInPacking(const RowSet& righe);

// ---- save ----------------------------------------------------------------------------------

bool OrdiniEsistenti(Connection& db, const CausalePacking& causale, const RowSet& righe);
bool SerialiEsistenti(Connection& db, const CausalePacking& causale, const RowSet& righe);
// The checks of the save, in order; each raises EKvaValidation with its text.
void valida(Connection& db, const RowSet& testata, const RowSet& righe);
// Serials of this packing that are among its stored rows lose the link.
void SganciaSeriali(Connection& db, int idPacking);
// Serials of the stored rows join this packing unless a higher-numbered one holds them.
void AgganciaSeriali(Connection& db, int idPacking);
// Replaces the packing's "996" movements: a pair per row out of its source warehouse into the
// warehouse awaiting shipment.
void scriviMovimenti(Connection& db, const RowSet& testata, const RowSet& righe);
// Checks, then one unit of work: number (id_packing_seq for a new packing), serials
// unlinked, header and rows written, serials linked, movements; a stored packing is
// first locked by its guard with the header's versione (then the saved one). Returns
// the number; the caches are marked written only after the commit.
int salva(Connection& db, RowSet& testata, RowSet& righe, bool nuova);

// ---- shipped packings and delete -------------------------------------------------------------

struct DDTDellaPacking {
    QString codiceBolla;
    QDate dataBolla;
    QString codiceSoggetto;
};
std::optional<DDTDellaPacking> ddtDellaPacking(Connection& db, int idPacking);
QString messaggioDDT(const DDTDellaPacking& ddt);
// One unit of work started with the packing's guard (`versione` as read; null
// compares nothing): every movement and pick of the packing, its serial links
// and the packing.
void elimina(Connection& db, int idPacking, const QVariant& versione);

// The print dataset "frxDBDatasetPackingStampa": header and rows of one packing.
RowSet datiStampa(Connection& db, int idPacking);

// ---- row sources ---------------------------------------------------------------------------

// Open customer-order rows of the subject (only those articles when not empty).
RowSet ordiniCliente(Connection& db, const QString& soggetto, const QStringList& articoli);
RowSet ordiniFornitori(Connection& db, const QString& soggetto);
// Keeps the rows of the causal and, with a search text, those whose order or reference contains it.
RowSet filtraOrdini(const RowSet& ordini, const QString& causale, const QString& cerca, const QString& campoRif);
// Serials not delivered of those articles; with `ordini` only those linked to them and
// not in `esclusi` (article code followed by serial number).
RowSet seriali(Connection& db, const QStringList& articoli, const QList<int>& ordini, const QStringList& esclusi,
               bool filtraOrdini);
enum class RicercaLotti { IdLotto, IdPacking, CodiceDescrizione };
struct FiltroLotti {
    bool nessuno = false;          // customer side with no rows
    QString fornitore;             // supplier side: only articles it supplies
    QStringList articoli;          // empty: any article
    RicercaLotti tipo = RicercaLotti::IdLotto;
    QString testo;
};
RowSet lotti(Connection& db, const FiltroLotti& filtro);
FiltroLotti filtroLotti(const CausalePacking& causale, const QString& soggetto, const RowSet& righe, bool tutti,
                        RicercaLotti tipo, const QString& testo);

// ---- drops onto the rows (memory only) ---------------------------------------------------

// A lot's quantity as a row takes it: the nearest whole number, a half to the even one.
Decimal quantitaDaLotto(const Decimal& quantitaLotto);
// Lots dropped (in the order given), the first onto `bersaglio` when >= 0. Returns the
// warnings for lots already in the packing (skipped). "Articoli diversi" ends the drop.
QStringList rilascioLotti(Connection& db, RowSet& righe, int bersaglio, const QList<int>& idLotti);
// Serials (article, number) dropped in the order given; `focalizzata` the focused row.
// Returns the refusals ("Ordine cliente diverso da quello dei seriali trascinati").
QStringList rilascioSeriali(Connection& db, RowSet& righe, int bersaglio, int focalizzata,
                            const QList<std::pair<QString, int>>& seriali);
// A customer-order row dropped; returns a warning when that order row is already there.
QStringList rilascioOrdineCliente(Connection& db, RowSet& righe, int bersaglio, int idOrdine, int numeroRiga);
QStringList rilascioOrdineFornitore(Connection& db, RowSet& righe, int idOrdine, int numeroRiga);
// An article appended with its description, warehouse, newest revision and quantity 1.
int aggiungiArticolo(Connection& db, RowSet& righe, const QString& codice);
// Fills an article typed on a row (description, warehouse, quantity 1 when empty, newest revision).
void articoloDigitato(Connection& db, RowSet& righe, int riga, const QString& codice);
// A serial typed on a row: its lot and number; raises the window's message when unknown.
void serialeDigitato(Connection& db, const CausalePacking& causale, RowSet& righe, int riga, int sn);
// "Associa Ordine alle righe per lo stesso Articolo".
void associaOrdineArticolo(RowSet& righe, int riga);
void rimuoviRiferimentoOrdine(RowSet& righe, int riga);

}  // namespace packing
