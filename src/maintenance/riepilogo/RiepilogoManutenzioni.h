#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "maintenance/scadenze/ScadenzeManutenzioni.h"
#include <QString>

class Connection;

// The maintenance summary without widgets: man-hours against standard
// times, the spare parts consumed at close, the details of a job order and
// the Pareto of the man-hours. Reads only.
namespace riepilogoManutenzioni {

enum class Tipo { Tutte, Straordinarie, Ordinarie };

struct Filtri {
    scadenzeManutenzioni::Periodo periodo;   // the calendar's period rule
    QString area;          // empty or "<TUTTE>": any
    QString risorsa;
    QString gruppo;        // replaces the machine when given
    QString manutenzione;  // the job order's article
    Tipo tipo = Tipo::Tutte;
    QString classe;        // times list only
    QString centroCosto;
    QVariant responsabile;
    QString materiale;
};

// "Indice Efficenza": standard hours (1 when empty or 0) over man-hours
// (1 when empty) × 100; empty for an extraordinary maintenance.
QVariant rapporto(const QVariant& tempoStd, const QVariant& oreLavorate, bool straordinaria);
// The style of the index: "cxStyleContentTempoOk" from 100 up, else
// "cxStyleContentTempiNonOk".
QString stileIndice(const QVariant& rapporto);

// One row per job order with man-hours (and per activity unit of its
// standard time), ordered by article.
RowSet tempi(Connection& db, const Filtri& f, const QDate& oggi);
// The consumption ("805" in "WP01") of the job orders passing the filters,
// as positive quantities, with `costo_standard_mp` and `costo`.
RowSet materiali(Connection& db, const Filtri& f, const QDate& oggi);
// The job order's work records with their operators and man-hours.
RowSet lavorazioni(Connection& db, const QString& codiceCommessa);
RowSet materialiCommessa(Connection& db, const QString& codiceCommessa);
// The sum of the costs.
Decimal totaleMateriali(const RowSet& materiali);
// `x` and `tempi`, by `tempi` descending: per cost-centre description, or
// per area code.
RowSet pareto(Connection& db, const Filtri& f, bool perCentroDiCosto, const QDate& oggi);

}  // namespace riepilogoManutenzioni
