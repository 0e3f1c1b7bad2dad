#pragma once
#include <QString>

class QPushButton;
class RowSet;

// The actions on the work-record list beside a scheduling board, shared by
// the boards that show it (the assisted scheduler and the card scheduler).
namespace azioniBolleBoard {

// Keeps to the job order of row `riga` of `bolle` in `filtro` and shows it on
// `rimuovi`, the button that drops it; false when no row is current.
bool filtraCommessa(const RowSet& bolle, int riga, QString& filtro, QPushButton* rimuovi);
// Drops the job-order filter and hides its button.
void rimuoviFiltroCommessa(QString& filtro, QPushButton* rimuovi);
// Opens the job-order window on the job order of row `riga` (none: nothing).
void apriCommessa(const RowSet& bolle, int riga);
// The row of `classi` (code, description) to open: the only one, or the one
// the user picks among several; -1 when the choice is dropped.
int sceltaClasse(const RowSet& classi);

}  // namespace azioniBolleBoard
