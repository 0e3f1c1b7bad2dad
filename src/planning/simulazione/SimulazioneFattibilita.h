#pragma once
#include "db/RowSet.h"
#include "planning/simulazione.h"
#include <QList>
#include <vector>

class Connection;
struct PayloadRegistro;

// The rules of the simulation frame that need no widget: its lists as read
// from the database, the lines a drop brings, the grid edits and "Salva".
namespace simulazioneFattibilita {

// The simulated job orders, newest first, with "Disp." (the availability the
// day before the planned start, NULL when negative) and the linked running
// job order's code and total.
RowSet CommesseSimulate(Connection& db);
// The provisional tickets of one simulated job order; "Ore Occupazione" is
// the job order's total times the phase's minutes per piece, in hours.
RowSet BolleSimulate(Connection& db, const QString& codiceCommessa);

// The selected lines as a row set for the frame's grid (only
// quantita_pianificata is edited there), and back.
RowSet RigheSelezionateVuote();
QList<simulazione::RigaSelezionata> LeggiRighe(const RowSet& righe);
// The lines a drop of order rows appends: article, revision, order, line
// number and date from the row, both quantities its quantity with the sign
// changed (demands come negative). "Non possono essere pianificati articoli
// diversi" when an article or revision differs from the first line's; then
// nothing is appended.
void AggiungiRighe(RowSet& righe, const PayloadRegistro& payload);

// The log line's style by its colour code: 0 green, 1 yellow, 2 red, any
// other blue.
QString StileLog(int colore);

// A post of a simulated job order's quantity, start or end in the grid: a
// start later than the end becomes the end; a quantity change d adds d to
// every job order listed after it; a changed start or end runs the date
// propagations over the job orders and their tickets. Values of the rows as
// they were before the edit come in `prima`.
struct ValoriCommessa {
    Decimal quantita;
    QDate avvio, chiusura;
};
std::vector<ValoriCommessa> ValoriCommesse(const RowSet& commesse);
void ApplicaModifica(RowSet& commesse, const std::vector<RowSet*>& bolle, int riga,
                     const std::vector<ValoriCommessa>& prima);

// "Salva": the pending edits of both lists, keyed by their codes as read,
// in one unit of work.
void Salva(Connection& db, RowSet& commesse, const std::vector<RowSet*>& bolle);

}  // namespace simulazioneFattibilita
