#pragma once
#include "core/RegistroSpalla.h"
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class Connection;
class FrameNonConformitaDDT;
namespace gestione {
struct ParteSalvataggio;
class SalvataggioGestione;
}

// The rules of the incoming delivery note that need no widget: its header and
// rows, the save, the intake-area loads, the receipt and the two closings,
// the reopening and the delete. Each command is one unit of work of its own;
// the functions named "inside the caller's unit of work" open none.
namespace ingresso_ddt {

inline const QString MagazzinoIngresso = QStringLiteral("AI00");
inline const QString CausaleIngresso = QStringLiteral("997");
inline const QString CausaleDiscordanza = QStringLiteral("998");
inline const QString CausaleScaricoContoLavoro = QStringLiteral("807");
inline const QString ChiaveVuota = QStringLiteral("999999999");

// ---- messages -----------------------------------------------------------------------------

inline const QString ErroreCodiceDDT = QStringLiteral("Indicare il codice DDT");
inline const QString ErroreFornitore = QStringLiteral("Indicare il codice Fornitore");
inline const QString ErroreCausale = QStringLiteral("Indicare il codice Causale");
inline const QString ErroreOperatore = QStringLiteral("Indicare l'Operatore che effettua il Carico DDT");
inline const QString ErroreDataDDT = QStringLiteral("Indicare la data del DDT");
inline const QString ErroreDataConsegna = QStringLiteral("Indicare la data di consegna");
inline const QString ErroreDate = QStringLiteral("Data consegna DDT o Data DDT errati");
inline const QString ErroreArticoloRiga = QStringLiteral("Indicare il Codice Articolo nella riga n° ");
inline const QString ErroreQuantitaRiga = QStringLiteral("Indicare la quantità dell' articolo nella riga n° ");
inline const QString ErroreMagazzinoRiga =
    QStringLiteral("Inserire il magazzino di Stoccaggio di Default dell'articolo");
inline const QString ErroreSenzaRicevimento = QStringLiteral(
    "Attenzione: impossibile eseguire movimenti di carico\rLa DDT non ha la data di Ricevimento Merce");
inline const QString ErroreDDTChiuso = QStringLiteral("Attenzione: il DdT è già chiuso");
inline const QString AvvisoRigheTracciabili = QStringLiteral(
    "Non è possibile effettuare l' ingresso materiali e chiudere il DDT poichè sono stati gia effettuati "
    "Ingressi Tracciabili");
inline const QString DomandaIngressaEChiudi = QStringLiteral("Ingressare il DDT al magazzino e Chiudere il DDT?");
inline const QString DomandaChiudi =
    QStringLiteral("Chiudere il DdT di Ingresso e registrare le eventuali discordanze?");
inline const QString DomandaApri = QStringLiteral(
    "Aprire il DdT di Ingresso e Annullare le discordanze precendentemente Registrate?");
inline const QString ErroreDDTAperto = QStringLiteral("Attenzione: il DdT è già aperto");
// "Impossibile aprire il DdT: la non conformità n° <id> (rapporto n° <rnc>) è già stata trattata dalla
// Qualità con una disposizione eseguita"
QString ErroreNonConformitaTrattata(const QVariant& idNcRilevata, const QVariant& idRnc);
inline const QString AvvisoEliminazioneEffettuata = QStringLiteral("Eliminazione DDT effettuata");
inline const QString ErroreRigaConIngressi = QStringLiteral(
    "Il sistema ha rilevato movimenti in ingresso relativi alla riga da eliminare, annullarli prima di procedere "
    "alla cancellazione dell riga");
// "Sono stati effettuati ingressi per il DDT, confermare Eliminazione DDT N°<n>?"
QString DomandaEliminazione(const QString& codiceBolla);
// A save refuses a row whose order line is gone (taken back by another
// note's closing meanwhile): "Impossibile salvare il DdT: la riga n° <row>
// indica la riga <line> dell'ordine fornitore <order>, che non esiste più;
// indicare di nuovo la riga d'ordine".
QString ErroreRigaOrdineMancante(const QString& riga, const QString& ordine, const QString& rigaOrdine);
// A closing refuses a row whose order line is gone: "Impossibile chiudere il
// DdT: la riga n° <row> indica la riga <line> dell'ordine fornitore <order>,
// che non esiste più; indicare di nuovo la riga d'ordine".
QString ErroreRigaOrdineTolta(const QString& riga, const QString& ordine, const QString& rigaOrdine);
// ... or of another article: "Impossibile chiudere il DdT: la riga n° <row>
// (articolo <a>) indica la riga <line> dell'ordine fornitore <order>, che è
// dell'articolo <b>".
QString ErroreRigaOrdineAltroArticolo(const QString& riga, const QString& articolo, const QString& ordine,
                                      const QString& rigaOrdine, const QString& articoloOrdine);
// "DDT N°<n> Chiuso"
QString AvvisoChiuso(const QString& codiceBolla);
// "Carico DdT n°: <n> del <arrival date>", " Sola Lettura" on a closed note.
QString Didascalia(const QString& codiceBolla, const QDateTime& dataRicevimento, bool chiusa);

// ---- causals and setting ------------------------------------------------------------------

struct Causale {
    QString codice;
    QString descrizione;
    QString attivoPassivo;              // "A": from a customer; "P": from a supplier
    bool contropartita = false;
    bool caricoDaContoLavoro = false;   // subcontracting causal
    bool attiva() const { return attivoPassivo == "A"; }
};
// Empty codice when the causal does not exist.
Causale leggiCausale(Connection& db, const QString& codice);
bool IsCausaleContoLavoro(Connection& db, const QString& codice);
// The type a new note starts with: 1 when 'DDT INGRESSO'/'Lotti_non_tracciabili'
// is "true", else 0.
int TipoIngressoIniziale(Connection& db);
// nextval('id_ddt_ingresso_seq')
int NuovoIdDDT(Connection& db);

// ---- the note's lock ----------------------------------------------------------------------

// The incoming note as a kind of stored document: every command on a stored
// note starts its unit of work with its header row locked FOR UPDATE until
// the commit, through this declaration. The version (versione_ddt_ingresso)
// covers header and rows: a save writes only the rows that changed and
// leaves an unchanged header as it is, and the direct receipt's confirmation
// writes rows alone. A closed note forbids the save (ErroreDDTChiuso).
extern const TipoDocumento TipoDDTIngresso;

// The commands on a stored note beside its save and delete, declared on
// TipoDDTIngresso; each starts its unit of work with the note's lock, states
// refused before a stale copy (a second closing is told the note is closed):
//   "Ingressa e Chiudi DdT" and "Chiudi Ddt", on the window's copy, refused
//   on a closed note (ErroreDDTChiuso) as its save is;
//   "Apri DdT", on the window's copy, refused on an open note (ErroreDDTAperto);
//   a receipt step (the direct receipt, its terminals, the list of
//   receipts), refused on a closed note;
//   the check of a row the window deletes (RigaConIngressi), with no copy.
extern const ComandoDocumento IngressaEChiudiDdT;
extern const ComandoDocumento ChiusuraDdT;
extern const ComandoDocumento RiaperturaDdT;
extern const ComandoDocumento PassoRicevimentoDdT;
extern const ComandoDocumento ControlloRigaConIngressi;

// A receipt step's lock, inside its unit of work: the note locked through
// PassoRicevimentoDdT with no copy (the receipt steps read none of the
// note); a closed note raises ErroreDDTChiuso, a note gone ERecordModificato.
// Returns tipo_ingresso_materiali as read after the lock.
int BloccaDDT(Connection& db, int idDDT);

// ---- header and rows ----------------------------------------------------------------------

// The note joined with its subject's name (nome_soggetto) and its version
// (versione, TipoDDTIngresso's, read before the rows); no row for an unknown id.
RowSet CaricaTestata(Connection& db, int idDDT);
// The note's rows by number, with the values shown beside the stored ones:
// codice_unita_misura (stock unit under an active causal, else the purchase
// unit for the subject), magazzino_destinazione, tracciabile,
// codice_classe_articolo, id_immagine, riferimento_cliente, stato_riga (0),
// divisibile, codice_soggetto_fornitore.
RowSet CaricaRighe(Connection& db, int idDDT, const QString& soggetto, const QString& causale);
// The highest stored numero_riga; 0 without rows.
int UltimoNumeroRiga(Connection& db, int idDDT);
// Appends the header of a new note (id, arrival and note date = adesso, type)
// to a row set read by CaricaTestata; returns its index.
int AppendiTestataNuova(RowSet& testata, int idDDT, int tipo, const QDateTime& adesso);

// The statements of the header (the eleven columns) and of the rows (the twelve).
UpdateSql SqlTestata();
UpdateSql SqlRighe();

// The main registry: fields, tables, order, columns and searches; the
// "Tipologia" combo sets its fixed condition.
DefinizioneRegistro DefinizioneRegistroDDT();
// "Tipologia": 0 "Tutti", 1 "DdT Chiusi", 2 "DdT Aperti".
inline const QStringList TipologieDDT = {"Tutti", "DdT Chiusi", "DdT Aperti"};
FrammentoSql CondizioneTipologia(int indice);
// The registries beside the rows: the articles (neither fictitious nor
// obsolete) and the subjects, suppliers until the causal names customers
// (CondizioneSoggetti, the active ones of either).
DefinizioneRegistro DefinizioneRegistroArticoli();
DefinizioneRegistro DefinizioneRegistroSoggetti();
FrammentoSql CondizioneSoggetti(bool clienti);

// ---- what the window shows and allows ------------------------------------------------------

// Column `colonna` of the header as text ("" for no header).
QString CampoTestata(const RowSet& testata, const char* colonna);
// Text typed into column `colonna` of the header: an empty one is stored as null.
void ImpostaTestoTestata(RowSet& testata, const char* colonna, const QString& testo);
// The header's causal is a subcontracting one.
bool NotaContoLavoro(Connection& db, const RowSet& testata);
// The orders panel's caption: the customers' orders under a customer causal;
// the suppliers' otherwise, naming the subcontractor `nomeSoggetto` when
// `perNote` (the note's own causal read) and the causal is a subcontracting one.
QString TitoloPannelloOrdini(Connection& db, const RowSet& testata, bool modoCliente, bool perNote,
                             const QString& nomeSoggetto);
// The receipt commands of an open note with `numeroRighe` rows of type
// `tipoIngresso`; none where they stay as they are (rows of another type, no
// rows in type 1 or 2). The two receipts also need the receipt window.
struct ComandiRicevimento {
    bool ingresso = false, ingressaEChiudi = false, diretto = false, chiudi = false;
    bool operator==(const ComandiRicevimento&) const = default;
};
std::optional<ComandiRicevimento> comandiRicevimento(int numeroRighe, int tipoIngresso);
// "Carico Effettuato da": the operators in service and `operatore` (whatever
// its state), by surname and name: id_operatore, nome.
RowSet Operatori(Connection& db, const QVariant& operatore);

// ---- save ---------------------------------------------------------------------------------

// The header's checks (row 0 of the set), each an EKvaValidation in the
// save's order: number, subject, causal, operator, note date, arrival, dates.
void ControllaTestata(const RowSet& testata, const QDateTime& adesso);
// The same checks in the order of "Ingressa e Chiudi DdT": number, causal,
// note date, subject, operator, arrival, dates.
void ControllaTestataIngresso(const RowSet& testata, const QDateTime& adesso);
// Every row: an article and a quantity not zero ("... nella riga n° <position>").
void ControllaRighe(const RowSet& righe);
// The header takes its id (nextval when 0 or empty) and anno; the rows take
// the id. Returns the id.
int PreparaDDT(Connection& db, RowSet& testata, RowSet& righe);

// Inside the caller's unit of work, under the note's lock, in this order:
// the supplier orders the rows name (locked in key order, one statement),
// every order line they name required to exist (ErroreRigaOrdineMancante),
// the header, the movements' row numbers following the renumbered rows, the
// intake loads, the last purchase prices, the rows, the note's new version.
// The row sets stay pending: the caller commits their updates after its commit.
void ScriviDDT(Connection& db, RowSet& testata, RowSet& righe);
// The save as the first part of the window's SalvataggioGestione, for the
// non-conformity frame to follow it, in the unit of work the note's kind
// holds it in: the note (checks in `valida`, PreparaDDT and ScriviDDT in
// `scrivi`, the row sets' commit in `conferma`), written only while the
// header or the rows have pending changes. The checks compare the dates with
// `db`'s today.
void ImpostaSalvataggio(gestione::SalvataggioGestione& s, Connection& db, RowSet* testata, RowSet* righe);
// A stored note whose header and rows are as read: a save writes only its
// non-conformities, which its close leaves open (the guard takes the lock
// and the version alone).
bool SoloNonConformita(const RowSet& testata, const RowSet& righe);
// The whole save in the unit of work of the kind's guard (a stored note:
// bloccaPerSalvare, open, as the window read it); the row sets' updates are
// committed afterwards. Returns the note id.
int SalvaDDTIngresso(Connection& db, RowSet& testata, RowSet& righe);

// Inside the caller's unit of work: the note's intake loads are rewritten
// from the rows (in the note's unit, the header's causal), under the group
// number they had, else a new one. The intake loads are the note's positive
// "AI00" movements under a causal of its own (not a system one) in a group
// that moves nothing outside "AI00": a receipt step's movements (its group
// moves the goods into their warehouse) stay as they are.
void RigeneraMovimentiAreaIngresso(Connection& db, const RowSet& testata, const RowSet& righe);
// Inside the caller's unit of work: the note's movements naming a row whose
// number the rows changed since they were read (a row deleted above it) name
// its new number, all in one statement, so the valuation (riga_documento =
// numero_riga) and RigaConIngressi still find them.
void RinumeraMovimentiRighe(Connection& db, int idDDT, const RowSet& righe);
// Inside the caller's unit of work: prezzo_ultimo of articoli_x_fornitore for
// a passive causal without contropartita (the rows as stored before the save).
void AggiornaPrezzoUltimo(Connection& db, const RowSet& testata, const RowSet& righe);
// The cost of a row: price × (1 − discount/100), four decimals, ties to even.
Decimal CostoRiga(const QVariant& prezzo, const QVariant& sconto);

// ---- receipt and closings -----------------------------------------------------------------

// A note without arrival date moves nothing: ErroreSenzaRicevimento (EKvaValidation).
void RichiediRicevimento(const RowSet& testata);
// A row is traced (column tracciabile of CaricaRighe).
bool EsistonoRigheTracciabili(const RowSet& righe);

// "Ingressa e Chiudi DdT" after its question, in one unit of work: checks,
// a stored note locked through IngressaEChiudiDdT (open, as the window read
// it; not received into lots: AvvisoRigheTracciabili), the note's movements
// removed, the save's writes, the "997" pairs, the valuation, the note
// closed, type 2, the subcontracting consumption. A
// traced row refuses it (AvvisoRigheTracciabili) and an empty arrival
// (ErroreSenzaRicevimento) before anything is written. The row sets'
// updates are committed after the commit.
void IngressaEChiudi(Connection& db, RowSet& testata, RowSet& righe);
// Inside the caller's unit of work: the "997" pairs of every row.
void IngressaRighe(Connection& db, const RowSet& testata, const RowSet& righe, int gruppo);

// "Chiudi Ddt" after its question, on the saved note, in one unit of work:
// the proposals of the frame (when given and the note has none yet), the
// note locked through ChiusuraDdT (open, as the window read it:
// `versioneLetta` is the window's), then the orders its rows name
// (a row whose order line is gone or of another article refuses the
// closing, as it does "Ingressa e Chiudi DdT"), the discrepancies, the
// valuation, the order fulfilment, the subcontracting consumption, the note
// closed.
void ChiudiDDT(Connection& db, int idDDT, FrameNonConformitaDDT* nonConformita, const QVariant& versioneLetta);
// What a note received is its own receipt movements: the "997" of its rows'
// steps, lots and serials outside "AI00" (stock units). A quality
// disposition ("702") and the sectioning of a lot ("800") carry the note's id
// too, but move goods that had already arrived: neither is a discrepancy
// nor consumes the subcontractor's materials.
//
// Inside the caller's unit of work: one "998" in "AI00" per article and
// revision whose received quantity differs from the noted one divided by the
// purchase multiplier.
void RegistraDiscordanze(Connection& db, int idDDT, const QVariant& idNcRilevata);
// Inside the caller's unit of work, for a subcontracting causal only: the
// materials at the subcontractor consumed by what was received ("807"), each
// row covering at most its quantity in stock units.
void ScaricaContoLavoro(Connection& db, int idDDT, int gruppo);

// "Apri DdT" after its question, in one unit of work: the note locked
// through RiaperturaDdT (closed, as the window read it: `versioneLetta` is the
// window's); refused with ErroreNonConformitaTrattata
// while a non-conformity of the note has an executed disposition (its
// movements would be left without it); apri_ddt_ingresso, the "997" of a
// type-2 note, the note's non-conformities and their report when emptied.
// The frame's unsaved changes are dropped and its report forgotten once done.
void ApriDDT(Connection& db, int idDDT, FrameNonConformitaDDT* nonConformita, const QVariant& versioneLetta);

// ---- delete -------------------------------------------------------------------------------

// Receipts were made: the note has negative "AI00" movements.
bool EsistonoIngressi(Connection& db, int idDDT);
// On the note its kind's delete holds (TipoDDTIngresso::elimina, as the
// window read it; gone: ERecordModificato): the order lines its closing
// fulfilled opened again, the materials its subcontracting closing consumed
// given back, its movements, lots and the note (rows and non-conformities
// cascade).
void EliminaDDT(const DocumentoBloccato& documento);
// A row whose goods were received may not be deleted: a positive movement
// outside "AI00" or a "997" naming the row (lot receipts in either mode, the
// direct receipt's confirmation). Read after the note's lock, so a receipt
// step in progress is waited for.
bool RigaConIngressi(Connection& db, int idDDT, int numeroRiga, const QString& codiceArticolo);

}  // namespace ingresso_ddt
