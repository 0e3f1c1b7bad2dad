#pragma once
#include "db/RowSet.h"
#include <QDate>
#include <QString>

class Connection;

// The spare-part prints of the maintenance planning, from the netting of the
// period (aggiungisaldo).
namespace stampeRicambi {

inline const QString ReportFornitore = QStringLiteral("Ricambi_x_Fornitore.fr3");
inline const QString ReportCommessa = QStringLiteral("Ricambi_x_commessa.fr3");

// Spare parts of maintenance job orders that go short in the period, one row
// per supplier, article and contact: the supplier's data, the article,
// `prezzo_ultimo`, `prima_data_di_impegno` (the earliest date) and
// `massimo_impegno_nel_periodo` (minus the lowest balance). Real articles
// with a supplier only, by supplier name and article.
RowSet perFornitore(Connection& db, const QDate& dal, const QDate& al);

// Every article the job order moves in the period: its `disponibilita` (the
// availability row) beside the job order's own `saldo`, `riferimento`,
// `quantita`, `data`.
RowSet perCommessa(Connection& db, const QString& codiceCommessa, const QDate& dal, const QDate& al);

// The maintenance's machine codes joined by ",".
QString codiciRisorse(Connection& db, const QString& articoloManutenzione);

}  // namespace stampeRicambi
