#pragma once
#include "db/Decimal.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include "core/RegistroSpalla.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include "core/Gestione.h"

class Connection;

// The life of a maintenance job order without widgets: launch into tickets,
// close with the consumption of what is left in "WP01", reopen, delete, and
// the rescheduling of the maintenance after a close. Each writing function
// is one unit of work, or joins the caller's when one is open.
namespace commesseManutenzione {

// The maintenance job order: its row of `commesse`.
extern const TipoDocumento TipoCommessaManutenzione;

inline const QString MagazzinoLavorazione = QStringLiteral("WP01");
inline const QString CausalePrelievo = QStringLiteral("803");
inline const QString CausaleReso = QStringLiteral("804");
inline const QString CausaleConsumo = QStringLiteral("805");

inline const QString ErroreDataAvvio =
    QStringLiteral("Indicare la Data di Avvio Previsto prima di Effettuare il Lancio.");
inline const QString ErroreNessunaFase = QStringLiteral("Non esistono fasi in Distinta Base.");
inline const QString ErroreMovimentiProduzione =
    QStringLiteral("Impossiblie Eliminare la Commessa, sono stati effettuati movimenti di produzione");
inline const QString PrefissoErroreScheduling = QStringLiteral("Errore Scheduling Manutenzioni:");

// A phase of the task list: its duration in minutes as stored.
struct Fase {
    int fase = 0;
    QString attivita;
    Decimal minuti;
};

// A ticket of the launch, planned after the one before it.
struct BollaPianificata {
    QString codiceBolla;
    int fase = 0;
    QString attivita;
    Decimal minuti;
    QDateTime inizio;
    QDateTime fine;
};

// ---- the window's data ----

// "Registro Commesse" and the entries of "Tipologia" with their conditions.
DefinizioneRegistro registroCommesse();
struct Tipologia {
    QString didascalia;
    FrammentoSql condizione;
};
const QList<Tipologia>& tipologie();

// The header: commesse.* with the article's class, description and notes,
// `responsabile` and `nome_e_cognome` of its definitions,
// `manutenzione_straordinaria`, `categoria`, `commessa_lanciata` and its
// version (`versione`, TipoCommessaManutenzione).
RowSet leggiTestata(Connection& db, const QString& codiceCommessa);
// A new job order: the placeholder code, not closed.
void nuovaTestata(RowSet& testata);
UpdateSql sqlTestata();
// The header's parts of the window's save, keyed by codice_commessa (a new
// one numbered by nuovoCodice): a stored job order locked first and refused
// when it is gone or not the version read, the header written, and the
// version it has after the save kept in `testata` once committed. The
// window's own parts follow.
void preparaSalvataggio(gestione::SalvataggioGestione& salvataggio, RowSet* testata);
// The next number of counter "id_commessa" of the current year, as text.
QVariant nuovoCodice(UnitOfWork& uow);
// Empty when the header may be saved, else the first message.
QString controllaDati(Connection& db, const RowSet& testata);
// The earliest start and latest end of the job order's work records into
// `data_avvio` / `data_chiusura` (left as they are without records).
void calcolaDateEffettive(Connection& db, RowSet& testata);
// An extraordinary maintenance keeps its responsible in its definitions.
void aggiornaResponsabile(Connection& db, const QString& articolo, const QVariant& responsabile);

// The maintenance articles offered (with a BOM, a definition, a maintenance
// class) and an article's BOM revisions, highest first.
RowSet articoliManutenzione(Connection& db);
QList<int> revisioni(Connection& db, const QString& articolo);
// `codice_risorsa_tecnologica`, `descrizione_risorsa_tecnologica` of the
// maintenance's machines.
RowSet risorse(Connection& db, const QString& articolo);
// "Materiali Utilizzati": the balance in "WP01" per article while open; the
// consumption ("805", as positive quantities) once closed.
RowSet materialiInLavorazione(Connection& db, const QString& codiceCommessa, bool chiusa);

// The phases one after another from `inizio`, each lasting its minutes.
QList<BollaPianificata> concatenaFasi(const QList<Fase>& fasi, const QDateTime& inizio);

// The task list of an article revision, by phase.
QList<Fase> fasiDistinta(Connection& db, const QString& articolo, int revisione);

struct OpzioniLancio {
    // The job order gets its actual start (the planned one) and is confirmed;
    // a task list without phases is refused.
    bool singolaCommessa = true;
    // The planned close becomes the last ticket's end (the bulk launch).
    bool chiusuraDaUltimaBolla = false;
};

// The commands on a maintenance job order beside save and delete.
extern const ComandoDocumento ComandoLanciaManutenzione;
extern const ComandoDocumento ComandoChiudiManutenzione;
extern const ComandoDocumento ComandoRiapriManutenzione;
extern const ComandoDocumento ComandoCaricaDistintaManutenzione;

// Launches the job order: one ticket per phase (counter "id_bolla_lavoro" of
// the current year) chained from its planned start, then the task list copied
// onto the job order. The tickets keep the day of their planned times (the
// tickets' planned dates are days). Returns the tickets. From the window, on
// the copy of `versioneLetta`; the bulk launch, whose own unit of work has
// compared the versions its list read, gives none.
QList<BollaPianificata> lancia(Connection& db, const QString& codiceCommessa, const QVariant& versioneLetta);
QList<BollaPianificata> lanciaInElenco(Connection& db, const QString& codiceCommessa, const OpzioniLancio& opzioni);

// What the job order holds in "WP01" per article, revision, cost and lot.
struct Rimanenza {
    QString articolo;
    QVariant revisione;
    Decimal costo;
    QVariant lotto;
    Decimal quantita;
};
QList<Rimanenza> rimanenze(Connection& db, const QString& codiceCommessa);

// Closes the job order: an "805" consuming every balance left in "WP01" under
// the movement header `idMovimentoInterno` (a new one when 0, written back),
// then `chiusa`. The rescheduling is apart (ricalcolaScheduling).
// The window's copy of `versioneLetta` (a stale one is refused).
void chiudi(Connection& db, const QString& codiceCommessa, const QVariant& versioneLetta, int& idMovimentoInterno);
// The maintenance's later job orders re-dated after this one closed.
void ricalcolaScheduling(Connection& db, const QString& codiceCommessa);
// `chiusa` cleared and every "805" of the job order deleted.
void riapri(Connection& db, const QString& codiceCommessa, const QVariant& versioneLetta);
// True when a movement of the job order names a phase above 0.
bool haMovimentiProduzione(Connection& db, const QString& codiceCommessa);
inline const QString ErroreDistintaTracciabile = QStringLiteral(
    "Impossibile caricare la distinta\rperchè presenti articoli tracciabili\reffettuare i prelievi manualmente");
// The job order's components not managed by serial: `codice_articolo`,
// `revisione_articolo` (null for -1), `descrizione_articolo`, `quantita`,
// `fase`, `magazzino_destinazione`, `tracciabile`, `costo_standard_mp`.
RowSet materialiDistinta(Connection& db, const QString& codiceCommessa);
// "Carica Distinta ": each component moved with "803" from its own warehouse
// into "WP01" at standard cost, under the header `idMovimentoInterno` (a new
// one when 0, written back). Refused with ErroreDistintaTracciabile when one
// is traced; false when there is nothing to load.
bool caricaDistinta(Connection& db, const QString& codiceCommessa, const QVariant& versioneLetta,
                    int& idMovimentoInterno);

// The report variable "risorse": each description after " - "; once the
// descriptions up to and including one reach 120 characters, that one and
// each further one start a new line.
QString testoRisorse(const QStringList& descrizioni);
// The report variable "Istruzione": the description from its last blank on.
QString istruzione(const QString& descrizione);

// Deletes the job order with what depends on it, locked first: refused with
// ErroreMovimentiProduzione after production movements, ERecordModificato
// when it is gone or not the version read.
void elimina(Connection& db, const QString& codiceCommessa, const QVariant& versione);

}  // namespace commesseManutenzione
