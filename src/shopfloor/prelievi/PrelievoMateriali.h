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

// The guard every command on a pick starts its unit of work with (the
// frame's, the returns window's, the picking window's and its terminals'):
// the header locked, with id_prelievo, codice_commessa,
// prelievo_movimentato, prelievo_riversato and its row version `versione`;
// by the pick or by one of its lines, locked through TipoPrelievo. A pick (or
// a line) that is gone: ERecordModificato.
GuardiaDocumento bloccaPrelievo(Connection& db, int idPrelievo);
GuardiaDocumento bloccaPrelievoDellaRiga(Connection& db, int idDettaglio);
// What is to be moved no longer changes once the pick is executed.
const GuardiaDocumento& nonMovimentato(const GuardiaDocumento& prelievo);
// A return needs an executed pick not yet returned.
const GuardiaDocumento& daRiversare(const GuardiaDocumento& prelievo);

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
// `versione` (the header's row version as the window read it; null = not
// compared) refuses a pick another station changed meanwhile.
void eseguiPrelievo(Connection& db, int idPrelievo, const QVariant& versione = {});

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
// Writes 0 on every line without a returned quantity and runs the return;
// `versione` as for eseguiPrelievo.
void confermaRiversamento(Connection& db, int idPrelievo, const QVariant& versione = {});

}  // namespace prelievoMateriali
