#pragma once
#include "db/RowSet.h"
#include "db/TzMacroQuery.h"
#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>

class Connection;

// The bulk costing runs of the company window: standard and forecast cost
// of every article that builds a bill of materials, the cost of each job
// order of a period, the actual costs from job orders and purchases. The
// arithmetic is the server's; a run chooses what to cost, calls it one item
// at a time and reports to its page through Avanzamento. No widget here.
namespace gestioneCosti {

// The job orders a run works on: those started in the fiscal year, or in a
// range of days.
struct Periodo {
    bool annoEsercizio = true;
    QDate dal;
    QDate al;
};

// What a run tells its page, and asks of it, as it goes. Any member may be
// left empty.
struct Avanzamento {
    std::function<void(int percentuale)> percentuale;
    std::function<void(const QString& riga)> errore;
    std::function<void(const QString& codice)> commessa;
    std::function<void(const QString& testo)> informazione;
    // Shows what changed, nothing else.
    std::function<void()> ridisegna;
    // Handles the window's pending events (a click on "STOP" among them).
    std::function<void()> elaboraEventi;
    std::function<bool()> fermato;
    // The clock of the remaining-time estimate; the system clock when empty.
    std::function<QDateTime()> adesso;
};

// "Errore: ..." when the range is reversed.
void validaPeriodo(const Periodo& periodo);

// The job-order run's period condition. The end day counts up to the next
// midnight included, so a job order started at 00:00 of the day after the
// range belongs to it.
FrammentoSql intervalloCommesse(const Periodo& periodo, int annoEsercizio);
// The actual-cost run's period condition: from the first day to the end of
// the last one.
FrammentoSql intervalloConsuntivo(const Periodo& periodo, int annoEsercizio);

// Articles whose class builds a bill of materials, one row per revision
// (id_distinta, codice_articolo, revisione_articolo, codice_classe_articolo).
RowSet articoliConDistinta(Connection& db);
// Level-0 job orders of the period that can be costed, by start and code.
RowSet commesseDaValorizzare(Connection& db, const Periodo& periodo, int annoEsercizio);

// Progress of `fatti` items out of `totale`, 0 to 100.
int percentuale(int fatti, int totale);
// "Rimanente:<minutes> minuti, Comp. Previsto per :HH:mm" from the sixth
// item done on; empty text before.
QString stimaRimanente(int totale, int fatti, qint64 msTrascorsi, const QDateTime& adesso);
// The line an item error leaves in the error list.
QString rigaErrore(const std::exception& e);

// "Valorizzazione Distinte Base": the standard cost of each article
// revision; a failing item is listed and skipped. Stops at the flag.
void valorizzaDistinteBase(Connection& db, const Avanzamento& a);
// "Valorizzazione  Previsionale": the forecast cost; the first failure ends
// the run (the items before it stay costed) and reaches the caller.
void valorizzaPrevisionale(Connection& db, const Avanzamento& a);
// "Valorizzazione Commesse": each job order of the period, then the last
// purchase cost of every article. Every statement commits on its own; a
// failing job order is listed and skipped. False when stopped, before the
// purchase update.
bool valorizzaCommesse(Connection& db, const Periodo& periodo, const Avanzamento& a);
// "Valorizzazione Consuntivo": the actual costs of each article from its
// job orders of the period, then the material cost from the purchases of
// the fiscal year (also after a stop). One unit of work: a failure stores
// nothing and reaches the caller.
void valorizzaConsuntivo(Connection& db, const Periodo& periodo, const Avanzamento& a);

}  // namespace gestioneCosti
