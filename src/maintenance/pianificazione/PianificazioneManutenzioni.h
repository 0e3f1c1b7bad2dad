#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class Connection;

// The planning of maintenance job orders without widgets: due dates of a
// periodicity, generation for a period, deletion and saving of the listed
// job orders, the bulk launch and the availability columns.
namespace pianificazioneManutenzioni {

inline const QString PrefissoErroreCreazione = QStringLiteral("Creazione Commesse Fallita!\r");
inline const QString ErroreNessunaSelezionata =
    QStringLiteral("Selezionare Almeno una Commessa prima di effettuare la Creazione degli Staccati.");

// ---- due dates ----

// A maintenance's periodicity as its first link row (by machine) gives it.
struct Periodicita {
    QString unita;  // "GIO", "MES", "ORE", "PZ" or empty
    double valore = 0;
};
Periodicita leggiPeriodicita(Connection& db, const QString& articolo);

// The due dates from `inizio` (with its time) to the day `fine` (at
// midnight). The value is rounded to a whole number, ties to even. "MES":
// calendar months, each step from the previous result (a clamped month end
// stays clamped); "GIO": days; "ORE": one day up to 24 hours, else whole
// days of 24 hours; any other unit, or "GIO"/"MES" below 1: none.
QList<QDate> CalcolaDateInizioCommesse(const Periodicita& p, const QDateTime& inizio, const QDate& fine);

// Half the period in days ("MES" as 30 days a month; hours and pieces taken
// as days), truncated.
int GetMezzoPeriodo(const Periodicita& p);

// True when `avvio` falls on a day within `mezzo` days of `data`: whole days,
// so a job order at 08:00 on the window's last day is inside it, and with no
// half window the day itself still counts (a day never gets a second one).
bool nelMezzoPeriodo(const QDateTime& avvio, const QDate& data, int mezzo);

// ---- generation ----

// The job orders of one maintenance (a BOM revision) for the period: its
// unlaunched job orders planned from `adesso` on deleted, then one job order
// per due date not near an existing one, at 08:00, lasting the phases'
// minutes times the linked machines. One unit of work, the maintenance
// locked first (two stations generating it run one after the other); a job
// order launched meanwhile by another station is kept. Returns the codes
// written.
QStringList CreaCommesseManutenzione(Connection& db, int idDistinta, const QDate& inizioPeriodo,
                                     const QDate& finePeriodo, const QDateTime& adesso);

// Runs CreaCommesseManutenzione for each maintenance in turn; a failure
// rolls back that one only and yields its message
// (PrefissoErroreCreazione + error), the next ones still go on. The
// maintenances are written a block at a time, with the same job orders and
// numbers as one by one; a block that fails is run again one by one.
// `prossime`, when given, is told before each block how many maintenances
// of the list are done once it is.
QStringList generaCommesse(Connection& db, const QList<int>& idDistinte, const QDate& inizioPeriodo,
                           const QDate& finePeriodo, const QDateTime& adesso,
                           const std::function<void(int)>& prossime = {});

// A row of the maintenance list as the generation walks it.
struct RigaElaborazione {
    QString articolo;
    int idDistinta = 0;
    bool selezionata = false;
};
inline const QString TestoInizioElaborazione = QStringLiteral("Inizio Elaborazione");
// The progress text of row `riga` (from 1) of `righe`: "MAN01 3/12".
QString testoAvanzamento(const QString& articolo, int riga, int righe);
// What the progress window is told: a text and its position (0 to 100).
using Avanzamento = std::function<void(const QString&, int)>;

// The generation of the ticked rows: "Inizio Elaborazione" at 0, then
// every row in order with its text and trunc(row / rows * 100), each shown
// before the block that holds it is written. Returns the failures' messages.
QStringList ElaboraManutenzioniSelezionate(Connection& db, const QList<RigaElaborazione>& righe,
                                           const QDate& inizioPeriodo, const QDate& finePeriodo,
                                           const QDateTime& adesso, const Avanzamento& avanza = {});

// The planned duration in seconds: the phases' minutes once per link row
// whose machine exists.
qint64 GetDurataDistinta(Connection& db, int idDistinta);

// ---- the lists ----

// Machines matching the code prefix (case-insensitive), of the area unless
// "TT", by area and code.
RowSet risorse(Connection& db, const QString& area, const QString& filtro);
// The ordinary maintenances of the machines named by the condition (every
// machine of the area, of any area for "TT", when all are selected; none
// when `codici` is empty and not all are).
RowSet manutenzioni(Connection& db, const QString& area, const QStringList& codici, bool tutte);
// The job orders of the BOM revisions planned in the period, from midnight of
// its first day to the end of its last (the 08:00 job order generated on the
// last day is listed), with `versione` (the row version), `descrizione_articolo`,
// `note`, `da_lanciare` false, `commessa_lanciata`.
RowSet commesse(Connection& db, const QList<int>& idDistinte, const QDate& inizio, const QDate& fine);
bool ResponsabileConEmail(Connection& db, const QVariant& idOperatore);
inline QString erroreResponsabile(const QString& commessa) {
    return QStringLiteral("Il Responsabile Scelto per la commessa n°") + commessa +
           QStringLiteral(" non ha un indirizzo email");
}
// What to tick when "Pianifica Commesse Manutenzione" has nothing to plan:
// the machines (no maintenance is listed) or their maintenances (none ticked).
inline const QString MsgSelezionareRisorse =
    QStringLiteral("Nessuna manutenzione da pianificare: selezionare le risorse tecnologiche e poi le manutenzioni");
inline const QString MsgSelezionareManutenzioni =
    QStringLiteral("Nessuna manutenzione selezionata: spuntare le manutenzioni da pianificare nella colonna \"Sel.\"");

// A listed job order as the list read it: its code and `versione`, the
// version every command on the list compares.
struct CommessaLetta {
    QString codice;
    QVariant versione;
    CommessaLetta(const QString& c, const QVariant& v) : codice(c), versione(v) {}
};

// Deletes the job orders among `commesse` with no actual start and no ticket,
// one unit of work; returns how many. Each is locked first: one gone or
// changed since it was read refuses the whole deletion (ERecordModificato).
int eliminaCommesse(Connection& db, const QList<CommessaLetta>& commesse);

// Writes planned start, planned close and responsible of the changed rows
// (addressed by the code they were read with), one unit of work; a row
// changed or deleted by another station since (its `versione`) refuses the
// save (ERecordModificato).
void salvaCommesse(Connection& db, const RowSet& commesse);

// ---- manual creation ----

inline QString erroreCommessaEsistente(const QDate& d) {
    return QStringLiteral("Commessa già creata in data ") + d.toString("dd/MM/yyyy");
}
inline QString domandaForzaCreazione(const QDate& d) {
    return QStringLiteral("Vuoi forzare la creazione della commessa in data ") + d.toString("dd/MM/yyyy");
}
QString articoloDistinta(Connection& db, int idDistinta);
// True when a job order of the BOM revision is planned on that day.
bool esisteCommessaNelGiorno(Connection& db, int idDistinta, const QDate& data);
// A plain header for the day (counter of the day's year); returns its code.
// The day is checked again under the maintenance's lock: one that has got a
// job order meanwhile is refused with erroreCommessaEsistente.
QString creaCommessaManuale(Connection& db, int idDistinta, const QDate& data);

// ---- launch ----

// Launches the given job orders not launched yet, in order, in one unit of
// work (no actual start, no refusal without phases; close = last ticket's
// end). Each is locked first: one gone or changed since it was read refuses
// the whole launch (ERecordModificato). Returns the codes launched.
QStringList LanciaCommesseSelezionate(Connection& db, const QList<CommessaLetta>& commesse);

// ---- availability ----

QString ref(const QString& causale);
Decimal impegno(const QString& causale, const Decimal& quantita);
Decimal approvvigionamento(const QString& causale, const Decimal& quantita);

// A component of the job order's BOM: code and revision kept apart (null
// revision when negative).
struct Componente {
    QString articolo;
    QVariant revisione;
    QString descrizione;
};
QList<Componente> componenti(Connection& db, const QString& codiceCommessa);

// `aggiungisaldo` rows of the component from `inizio` to `fine` (real
// articles only), of its revision when it has one, with `riferimento` equal
// to `riferimento` unless empty, with "Ref", "Impegno", "Approvvigionamento",
// `quantita_minima`, `codice_unita_misura`.
RowSet disponibilita(Connection& db, const Componente& c, const QDateTime& inizio, const QDateTime& fine,
                     const QString& riferimento);

}  // namespace pianificazioneManutenzioni
