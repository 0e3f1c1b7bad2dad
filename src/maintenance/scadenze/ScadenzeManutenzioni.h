#pragma once
#include "db/RowSet.h"
#include <QDate>
#include <QDateTime>
#include <QString>

class Connection;

// The maintenance calendar without widgets: the states of a job order, the
// period presets and bounds (shared with the summary), the list and its
// details.
namespace scadenzeManutenzioni {

// Decided in this order: closed, launched, then by notice and due date.
enum class Stato { Chiusa, Lanciata, InProgramma, InScadenza, Scaduta };
Stato stato(bool chiusa, bool lanciata, const QDateTime& avvioPrevisto, int giorniPreavviso, const QDateTime& adesso);
QString legenda(Stato s);
// The cell style the grid draws the state with.
QString stile(Stato s);

// ---- periods ----
struct Periodo {
    QDate dal;
    QDate al;
};
// The calendar quarter of the day.
Periodo trimestreAttuale(const QDate& oggi);
// From the first of the month to the first of the next.
Periodo meseAttuale(const QDate& oggi);
// The bounds on the planned start: [da, a) — an empty `a` is open. Equal
// days, or only "Dal", give that whole day; both days, midnight to
// midnight; only "Al", no bounds; none, from today on.
struct Limiti {
    QDateTime da;
    QDateTime a;
    bool inclusoA = false;   // "a" is included (the "Dal"–"Al" case)
};
Limiti limiti(const Periodo& p, const QDate& oggi);

struct Filtri {
    Periodo periodo;
    QString area;      // "TT" or empty: any
    QString risorsa;   // empty: any
    bool chiuse = false;
    bool lanciate = false;
    bool inLavorazione = false;
    bool scadute = false;
};

// One row per job order of a maintenance with a responsible, with the fields
// of the calendar and `stato` (the legend text).
RowSet leggi(Connection& db, const Filtri& f, const QDate& oggi, const QDateTime& adesso);

// The machines of the job order's maintenance.
RowSet risorse(Connection& db, const QString& articolo);
// The job order's spare parts: `codice_articolo`, `descrizione_articolo`,
// `revisione` (empty when negative), `quantita` (the demand, positive),
// `saldo_al` (the balance after it), `saldo_attuale` (availability),
// `lead_time`.
RowSet ricambi(Connection& db, const QString& codiceCommessa);

}  // namespace scadenzeManutenzioni
