#pragma once
#include "db/RowSet.h"
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class Connection;

// The rules of the weekly occupation chart, without widgets. Per-piece times
// of the job orders' phases are minutes, so loads and availabilities are
// minutes.
namespace occupazione {

// Per activity with load in the ISO week: occupazione_risorse_tecnologiche,
// occupazione_operatori (minutes), the four weekly availabilities (the day's
// × 5), settimana, anno, codice_attivita, nome_attivita. Real and provisional
// tickets count alike; a ticket's load is spread evenly over the working days
// of its planned period, all of it on its planned start when the period has
// none.
RowSet LeggiOccupazione(Connection& db, int settimana, int anno);

enum class Condivisione { Risorse, Operatori };
// The activities that share a machine (or an operator) with `attivita`,
// itself included when it has any.
QStringList AttivitaCondivise(Connection& db, const QString& attivita, Condivisione tipo);

// "Lun <Monday> - Dom <Sunday>" (short date format) and "week/year".
QString EtichettaIntervallo(int settimana, int anno);
QString EtichettaSettimana(int settimana, int anno);

// The week boxes of the simulated job orders, from their earliest planned
// start to their latest planned close: the ISO week numbers, restarting at 1
// after the start's ISO year. Empty without simulated job orders.
QList<int> SettimaneSimulazione(Connection& db);
QList<int> SettimaneDaA(const QDate& inizio, const QDate& fine);

}  // namespace occupazione
