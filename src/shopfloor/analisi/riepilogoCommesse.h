#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QString>

class Connection;

// The closed job orders of a fiscal year with their times and unit costs,
// without widgets. Recorded ticket times are seconds; times shown are
// minutes per piece (the plain sum when nothing was produced).
namespace riepilogoCommesse {

// The job orders closed and launched in `anno` (only those whose times are
// significant when asked), with the grouping texts ("code=description"),
// the planning link and the times row: tempo_standard and the four recorded
// measures of their tickets.
RowSet leggiTempi(Connection& db, int anno, bool soloSignificative);
// The same job orders with their unit costs, the article revision's
// standard costs and `warning` against the threshold (percent).
RowSet leggiCosti(Connection& db, int anno, bool soloSignificative, const Decimal& soglia);
// 1 when the unit labour cost lies strictly outside standard x (1 +- s/100).
int warning(const QVariant& costoMo, const QVariant& standardMo, const Decimal& soglia);

// The job order's times tree (get_albero_tempi_commessa(code, 0, 0, 1)):
// empty while it is not valued.
RowSet leggiAlberoTempi(Connection& db, const QString& commessa);
// Its tickets with their times per piece, minutes.
RowSet leggiBolle(Connection& db, const QString& commessa);
// Minutes as "h:mm:ss" counting whole hours, so 1500 minutes read "25:00:00".
QString formatoDurata(const QVariant& minuti);

}  // namespace riepilogoCommesse
