#pragma once
#include "db/Decimal.h"
#include "db/GuardiaDocumento.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include <QString>
#include <QStringList>

class Connection;

// The rules of the production picking frame and of its returns window: a
// pick's list from the job order's bill of materials, the lines read by
// barcode, the execution and the return (server functions), the automatic
// stores' procedures and the kit of a phase. Each command is one unit of
// work unless said otherwise.
namespace prelievoMateriali {

// The id a pick carries until "Genera Lista" writes it.
inline constexpr int IdProvvisorio = 999999999;

// The production pick: its header (prelievi_x_produzione), phases,
// components and lines.
extern const TipoDocumento TipoPrelievo;

// The commands on a stored pick beside its list's generation (its save) and
// its delete, declared on TipoPrelievo with the states that forbid them. Each
// starts its unit of work with the pick's header locked through its guard;
// what it then reads of the pick (statoPrelievo) it reads under that lock.
//   the lines to pick (the frame's readings and deletions, the picking
//   window's components, quantities and cancelled rows), with no copy:
//   refused once the pick is executed;
extern const ComandoDocumento ModificaRighePrelievo;
//   a handheld terminal's request on the pick the picking window shows, with
//   no copy: its reply tells what refuses it;
extern const ComandoDocumento RichiestaTerminalePrelievo;
//   the execution: the frame's on the copy it read, the picking window's on
//   the pick it shows; refused once executed;
extern const ComandoDocumento EsecuzionePrelievo;
//   a returned quantity written on a line of the returns window, with no
//   copy, and "Conferma Riversamento" on the copy the returns window read:
//   both need a pick executed and not yet returned.
extern const ComandoDocumento RiversamentoRigaPrelievo;
extern const ComandoDocumento ConfermaRiversamentoPrelievo;

// Under the pick's lock: its state as it stands (id_prelievo,
// codice_commessa, prelievo_movimentato, prelievo_riversato).
GuardiaDocumento statoPrelievo(Connection& db, int idPrelievo);
// The pick of a line locked through `comando` (no copy); the pick's id. A
// line gone, or moved meanwhile to another pick: ERecordModificato.
int bloccaPrelievoDellaRiga(Connection& db, const ComandoDocumento& comando, int idDettaglio);
// The execution and the return book the pick on its job order's component
// rows (articoli_x_commessa.quantita_prelevata), which the job order's own
// commands, the recordings and the pick and return dialogs write under the
// job order's header: taken right after the pick's own lock, before
// anything is written, it keeps the order of locks (pick, job order, then
// rows), so a return never holds a component row another command waits for
// while waiting for one that command holds.
void bloccaCommessaDelPrelievo(Connection& db, const GuardiaDocumento& stato);

// The production pick store (configuration PRODUZIONE / PRELIEVI /
// MAGAZZINO); throws EKvaValidation with the text of "MSG_NO_MAG_PROD" when
// it is not set, of "MSG_MAG_PROD_ERROR" (with the code) when it is neither
// a stock nor a work-in-progress store.
QString magazzinoPrelievi(Connection& db);

// The job order's picks, each with its row version `versione`.
RowSet prelieviCommessa(Connection& db, const QString& codiceCommessa);
// The row version of a pick's header as it stands (null when it is gone).
QVariant versionePrelievo(Connection& db, int idPrelievo);

// The header "Genera Lista" writes.
struct Testata {
    int idPrelievo = IdProvvisorio;
    QString codiceCommessa;
    QString codiceArea;
    QString magazzinoDestinazione;
    Decimal quantitaProduzione;
    QVariant versione;   // of a stored pick, as read (TipoPrelievo)
};
// Whether the pick has components (the list to replace).
bool haComponenti(Connection& db, int idPrelievo);
// Writes the header (a new id from id_prelievo_seq for the placeholder),
// replaces its phases and components with one component per bill-of-
// materials row of the chosen phases, needed = quantity of production ×
// BOM quantity; a stored pick is locked first and refused once executed,
// or when it is gone or not the version read (ERecordModificato).
// Returns the pick's id.
int generaLista(Connection& db, const Testata& t, const QStringList& fasi);

// The phases of the job order in an area that have components: code
// "fase", description "fase codice_attivita - descrizione_fase".
RowSet fasiArea(Connection& db, const QString& codiceCommessa, const QString& codiceArea);

// The picked list (components full-joined with the picked lines).
RowSet listaArticoliPrelevati(Connection& db, int idPrelievo);
// The alternatives of the pick's components (articoli_x_commessa_alternativi
// on job order, phase and article), with the component as
// codice_articolo_padre; `codiceArticolo` empty = of every component.
RowSet alternativi(Connection& db, int idPrelievo, const QString& codiceCommessa, const QString& codiceArticolo);
// The stock of an article (of a lot when lotto > 0) per stock store, sums
// above 0, as quantita_giacente.
RowSet statoMagazzini(Connection& db, const QString& codiceArticolo, int idLotto);

// What a read code designates: "AR" + article, "LT" + lot (its article; the
// lot dropped when the article is not traceable), "XB" + company lot code;
// `altro` says what any other text gives (the previous reading, or the
// whole text as an article).
struct Lettura {
    QString codiceArticolo;
    int idLotto = 0;
    bool daLotto = false;   // read as "LT"
};
Lettura leggiCodice(Connection& db, const QString& codice, const Lettura& altro);

// One picked line (quantity picked = to use), on a pick not executed.
void inserisciRiga(Connection& db, int idPrelievo, const Lettura& l, const Decimal& quantita,
                   const QString& magazzino);
void eliminaRiga(Connection& db, int idDettaglio);
// Refuses an executed pick ("Impossibile Eliminare prelievo movimentato")
// and one gone or not the version read (ERecordModificato); its phases,
// components and lines go with it.
void eliminaPrelievo(Connection& db, int idPrelievo, const QVariant& versione);
// On the frame's copy: `versione` is the header's row version as the frame
// read it; a pick another station changed meanwhile is refused
// (ERecordModificato).
void eseguiPrelievo(Connection& db, int idPrelievo, const QVariant& versione);

// Runs an automatic store's procedure (a name of magazzini_automatici) with
// the pick and the present time; the procedure must exist taking (integer,
// timestamp) and returning text, else EKvaValidation. Returns its text.
QString eseguiProceduraMagazzino(Connection& db, const QString& procedura, int idPrelievo);

int creaAllestimento(Connection& db, const QString& codiceCommessa, int fase);
// A kit's required rows (article, revision) with what was put into them:
// articles and lots, substitute flag and quantity.
RowSet dettaglioAllestimento(Connection& db, int idAllestimento);

// ---- returns ----
// The returnable lines of a pick: those its execution moved, whichever
// window made it, with quantita_movimentata (what the line moved), the store
// it was taken from as codice_magazzino_prelievo, and
// presente_in_altro_prelievo.
RowSet righeRiversamento(Connection& db, int idPrelievo);
// The line a returns code designates in `righe`; -1 when none. "LT" + lot:
// the lot's line when its article is traceable, else the article's line
// without lot; any other prefix: the article's line without lot.
int trovaRigaRiversamento(Connection& db, const RowSet& righe, const QString& codice);
// A line's returned quantity and store, on a pick to return; refused above
// what the line moved or below 0.
void scriviRiversato(Connection& db, int idDettaglio, const Decimal& quantita, const QString& magazzino);
// "Conferma Riversamento": writes 0 on every line without a returned
// quantity and runs the return; `versione` as for eseguiPrelievo, the
// returns window's.
void confermaRiversamento(Connection& db, int idPrelievo, const QVariant& versione);

}  // namespace prelievoMateriali
