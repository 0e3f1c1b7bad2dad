#pragma once
#include "db/RowSet.h"
#include <QColor>
#include <QDateTime>
#include <QString>

class Connection;

// The process-data viewer's readings of acq_custom.performances_macchina,
// without widgets (the monitor's process-data panel reads tag histories, a
// different source).
namespace datiProcessoPerformance {

// The machine classes by code; the machines of a class with the tick
// column flag_presente (false) and their acquisition terminal.
RowSet leggiClassi(Connection& db);
RowSet leggiRisorseClasse(Connection& db, const QString& classe);
// The machine's readings from `dal` to `al` (both included), oldest first;
// none without a terminal number.
RowSet leggiPerformance(Connection& db, const QString& risorsa, const QDateTime& dal, const QDateTime& al);
// The colour of a new series when the chart holds `serie` series, the new
// one included: palette position (serie + 1) mod 10, 0 being the tenth.
QColor coloreSerie(int serie);

}  // namespace datiProcessoPerformance
