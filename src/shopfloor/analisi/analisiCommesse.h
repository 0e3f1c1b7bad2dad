#pragma once
#include "db/RowSet.h"
#include <QSize>
#include <QString>

class Connection;

// The open job orders with their planned, worked and theoretical hours and
// their feasibility level, without widgets. Phase times are minutes per piece
// as stored, allocations seconds; every figure here is in hours.
namespace analisiCommesse {

// The open job orders, by planned close then code descending; `la` is the
// job order's feasibility level (phase 0).
RowSet leggiCommesse(Connection& db);
// The tickets of a job order that have an associated machine, by phase.
RowSet leggiBolle(Connection& db, const QString& codiceCommessa);
// "Aggiornamento Dati": check_fattibilita_commessa_pianificata for each open
// job order in the list's order, one unit of work each.
void aggiornaFattibilita(Connection& db, const RowSet& commesse);

// The row style of a feasibility level (empty: plain).
QString stileLivello(const QVariant& livello);
// The picture of the "LA" column (core/Immagini.h): the warning mark for
// levels 1 and 2, the done mark for 3, none otherwise.
int iconaLivello(const QVariant& livello);
// The design size widened and heightened for the screen sizes the window
// was drawn for (1152 and 1280 wide, 864 and 1024 high).
QSize dimensionePerSchermo(const QSize& progetto, const QSize& schermo);

}  // namespace analisiCommesse
