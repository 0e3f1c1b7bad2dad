#pragma once
#include "db/Connection.h"
#include "db/GuardiaDocumento.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>

// The rules of the bill-of-materials editor without widgets: loading the
// tree rows, the edits the user makes on them (drops, phase renumbering,
// moves, deletion, row scripts) and writing them back. The tree is one
// RowSet of the rows bom_genera_albero_distinta / _commessa give, plus the
// phase and component columns and one "ATT_<code>" column per BOM attribute;
// a row's parent is the row whose id is its parent_id.
namespace distinta {

enum TipoDistinta { DistintaArticolo = 0, DistintaCommessa = 1 };

// An article's bill of materials as a stored document: its revision row
// (distinta_base) is the header every writer of its phases, components and
// attribute values locks first; the version covers those lines too, since
// bulk changes and other stations write them without the header.
extern const TipoDocumento TipoDistinta;
// A job order's copy of the BOM is written under the job order's header
// (commesse::TipoCommessa), which the job-order window's save already holds;
// the tree's version is that of its lines alone (versione_distinta_commessa),
// the job order's own row being written by the same save just before.
extern const ComandoDocumento SalvaDistintaCommessa;
enum TipoNodo { NodoRadice = 0, NodoFase = 1, NodoArticolo = 2 };

inline const QString TestoFaseNonValida = QStringLiteral("Inserire Un Valore di Fase Corretto");
inline const QString TestoSelezionareFase = QStringLiteral("Selezionare la Fase di Lavoro");
inline const QString TestoDistintaNonCreata =
    QStringLiteral("Impossibile Assegnare l'Elemento: Distinta Base non Creata");
inline const QString TestoRadiceNonEliminabile = QStringLiteral("Impossibile eliminare l'Articolo Padre");
inline const QString TestoConfermaEliminaArticolo = QStringLiteral("Si desidera Eliminare l'Articolo Selezionato?");
inline const QString TestoConfermaEliminaFase = QStringLiteral("Si desidera Eliminare la Fase Selezionata?");
QString testoCiclo(const QString& articoloRilasciato, const QString& codiceDistinta);
QString testoLavorazioniFase(int fase, bool interaFase);   // else one of its articles
QString testoMagazzinoMancante(const QString& attivita, const QVariant& fase);
QString testoQuantitaMancante(const QString& articolo, const QVariant& fase);

// Prefix of the attribute columns.
inline const QString PrefissoAttributo = QStringLiteral("ATT_");

// ---- loading ----

// The BOM attributes (attributi_articoli_distinta_base in sequence order):
// codice_attributo, descrizione (the attribute's description or its code).
RowSet attributiDistinta(Connection& db);
int idDistinta(Connection& db, const QString& codice, int revisione);   // 0 when none
// The tree rows of an article BOM (chiave: id_distinta) or of a job order
// (chiave: codice_commessa); `esploso` adds the sub-BOM rows. `attributi`
// are the codes of the "ATT_" columns. Ordered by fase (the root first),
// tipo, codice, revisione, id_sequenza_articolo.
RowSet caricaAlbero(Connection& db, int tipo, const QVariant& chiave, bool esploso, const QStringList& attributi);
// The version of the tree caricaAlbero reads, to read before it: a change
// landing between the two reads makes the copy look stale, never fresh.
QVariant versioneAlbero(Connection& db, int tipo, const QVariant& chiave);
// Its statement: parameters :chiave, :esploso and :att0, :att1 ... (the codes).
QString testoAlbero(int tipo, const QStringList& attributi);
bool esisteDistinta(Connection& db, int tipo, const QString& codice, int revisione);

// ---- reading the tree ----

int tipoNodo(const RowSet& albero, int riga);
QVariant faseDi(const RowSet& albero, int riga);
int massimaFase(const RowSet& albero);   // 0 when there is no phase
int massimoId(const RowSet& albero);
int rigaRadice(const RowSet& albero);    // -1 when the tree is empty
int rigaDiId(const RowSet& albero, int id);
int rigaFase(const RowSet& albero, int fase);   // the phase row of livello 1, -1 when none
// The phase row a row belongs to (the row itself for a phase); -1 for the root.
int nodoFaseDi(const RowSet& albero, int riga);
// Phase numbers in use, sorted, each once.
QList<int> elencoFasi(const RowSet& albero);
// The next id_sequenza_articolo of the article in the phase: the highest + 1, or 1.
int prossimaSequenza(const RowSet& albero, const QString& codice, int fase);

// ---- edits ----

// The values of a row being added (TNodoDistinta).
struct NodoDistinta {
    int parentId = 0;
    int idDistinta = 0;
    int fase = 0;
    QString codice;
    QString descrizione;
    int revisione = -1;
    QVariant magazzino;
    QVariant codiceUnitaMisura;
    QVariant quantita;
    QVariant classeRisorse;
    int tipo = NodoFase;
    int livello = 1;
    bool nonRilevabile = false;
    bool contoLavoro = false;
    bool prevedeAllestimento = false;
};
// Appends the node with the next id and sequence; returns its row.
int aggiungiNodo(RowSet& albero, const NodoDistinta& nodo);

// An activity of the registry (codice_attivita, nome_attivita, codice_unita_misura,
// magazzino_di_riferimento, classe_risorsa_di_default, flag_attivita_conto_lavoro,
// flag_attivita_non_rilevabile, quantita_default_attivita, flag_prevede_allestimento)
// dropped on the tree: a new phase numbered 10 above the highest. Returns its row.
int rilasciaAttivita(RowSet& albero, const QVariantMap& attivita, int idDistintaNuoveRighe);
// An article of the registry (codice_articolo, descrizione_articolo,
// revisione_articolo, codice_unita_misura) dropped on row `bersaglio`: a new
// component of that row's phase. Refused (EKvaValidation) on the root or when
// `ciclo(codice, revisione)` says the article contains the BOM's own article.
int rilasciaArticolo(RowSet& albero, int bersaglio, const QVariantMap& articolo, int idDistintaNuoveRighe,
                     const std::function<bool(const QString&, int)>& ciclo);

// The "Fase" cell edited: a phase row renumbers its phase and components, a
// component moves to the phase of that number. Refused with
// TestoFaseNonValida (nothing changed) for a value that is not an integer,
// -1, a number in use (phase) or a number of no phase (component).
void cambiaFase(RowSet& albero, int riga, const QVariant& nuovaFase);
void rinumeraFase(RowSet& albero, int vecchia, int nuova);
void spostaArticoloInFase(RowSet& albero, int riga, int nuova);

// Deletes the component row, or the phase row with its components.
void eliminaArticolo(RowSet& albero, int riga);
void eliminaFase(RowSet& albero, int fase);

// ---- row scripts (OnBeforePost of queryAlberoDistinta) ----

QStringList scriptPrimaDiRegistrare(Connection& db);
// Runs the TCalcul script on the row: every field becomes a variable, and
// every variable that names a field and is not empty goes back into it
// (numbers read with "." or ",").
void eseguiScriptSuRiga(RowSet& albero, int riga, const QString& script);

// ---- job orders ----

struct EsitoVerifica {
    bool consentito = true;
    QString messaggio;
};
EsitoVerifica verificaModificaCommessa(Connection& db, const QString& commessa, const QVariant& fase,
                                       const QString& operazione, int tipoNodo, const QString& codice,
                                       const QString& nomeCampo);
// Recorded work at the job order's phase.
int lavorazioniAllaFase(Connection& db, const QString& commessa, int fase);
bool commessaHaBolle(Connection& db, const QString& commessa);

// ---- saving (inside the caller's unit of work) ----

// What a save wrote: the phases and components of the BOM (for the rows
// that hang on them).
struct RigheSalvate {
    QList<int> fasi;
    QList<QPair<int, QPair<QString, int>>> componenti;   // fase, (codice, revisione)
};
// Checks the rows of livello below 2 (line warehouse of a phase, quantity of
// a component) and the attribute values; throws EKvaValidation.
void validaAlbero(const RowSet& albero);
// Inside the caller's unit of work, before anything of the BOM is written:
// its header locked (the article's revision row, or the job order's) and the
// tree's version read again and compared with `versioneLetta`; a BOM gone or
// changed since raises ERecordModificato. The saves below take the guard.
GuardiaDocumento bloccaAlbero(Connection& db, int tipo, const QVariant& chiave, const QVariant& versioneLetta);

// Replaces the BOM's phase and component rows and attribute values with the
// tree's, writing only the rows that differ from the stored ones; machine
// programs, tools and attachments of the phases that keep their number
// survive. Times are written in minutes (tree value × the coefficient of the
// activity's unit).
RigheSalvate salvaDistintaArticolo(Connection& db, const GuardiaDocumento& bloccata, const RowSet& albero,
                                   int idDistinta);
RigheSalvate salvaDistintaCommessa(Connection& db, const GuardiaDocumento& bloccata, const RowSet& albero,
                                   const QString& commessa);
// In a unit of work of its own, under the kind's guard with the copy's version.
void eliminaDistintaArticolo(Connection& db, const QString& codice, int revisione, const QVariant& versioneLetta);

// Putting the articles `figli` (code, revision; -1 for a bought one) into
// the BOMs `padri`, which the caller's unit of work holds already, must not
// close a loop (testoCiclo; a parent equal to a child is one too). Checked
// under a lock every such writer takes after its BOMs' own and holds to its
// commit: two stations that would close a loop together (A into B, B into A)
// run one after the other, and the second sees the first one's line. The
// article save runs it for the components with a BOM of their own that the
// tree adds.
void bloccaEVerificaCicli(Connection& db, const QList<int>& padri, const QList<QPair<QString, int>>& figli);
int creaNuovaRevisione(Connection& db, const QString& codice);

// ---- detail side panel ----

// Machine classes allowed for an activity: codice_classe_risorsa,
// descrizione_classe_risorsa, codice_risorsa_default, tempo_battuta (of the
// default machine), ordered by class.
RowSet classiAmmesse(Connection& db, const QString& attivita);
// Professional profiles allowed for an activity, one row per profile and
// current operator (data_termine null): codice_profilo_professionale,
// descrizione_profilo, codice_operatore, cognome_operatore, nome_operatore
// (operator columns null for a profile nobody holds).
RowSet profiliAmmessi(Connection& db, const QString& attivita);
// The component's article: descrizione_articolo, codice_classe_articolo,
// descrizione_classe, genera_distinta, the costs of the revision (costi_x_articolo)
// and giacenza = the sum of all its movements (0 when none). Empty when the
// article does not exist.
RowSet dettaglioArticolo(Connection& db, const QString& codice, int revisione);
// The line warehouses a phase may use ("Magazzino Di Linea"): working-progress
// or storage warehouses that are neither quality-hold nor free-zone ones;
// codice_magazzino, nome_magazzino ordered by code.
RowSet magazziniDiLinea(Connection& db);
// Every machine class ("Classi Ris. Tecnologiche Allestimento"):
// codice_classe_risorsa, descrizione_classe_risorsa ordered by code.
RowSet classiRisorse(Connection& db);
// A number typed in a cell or field ("," or "." as separator): a Decimal,
// null for an empty text, no value when the text is not a number.
std::optional<QVariant> valoreNumerico(const QVariant& testo);
// A number as a cell or field shows it: no trailing zeros, the decimal comma
// ("0,5"); empty for null.
QString testoNumero(const QVariant& valore);
// The node icon of a row (index in the BOM element images), -1 for the root
// (livello 0): a phase is non-recordable (10), else skippable (11), else
// subcontracted (12), else plain (4); a component without revision is bought
// (3), else made (5).
enum IconaNodo { IconaAcquistato = 3, IconaFase = 4, IconaProdotto = 5, IconaNonRilevabile = 10,
                 IconaSaltabile = 11, IconaContoLavoro = 12 };
int iconaNodo(const RowSet& albero, int riga);
// The side panel's texts ("\r" separated lines): the machine classes allowed
// for a phase; a component's class, costs other than the raw-material ones
// (those are edited beside the text) and total stock.
QString testoDettaglioFase(const RowSet& classi);
QString testoDettaglioArticolo(const RowSet& articolo);

}  // namespace distinta
