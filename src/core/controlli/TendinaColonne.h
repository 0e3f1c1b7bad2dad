#pragma once
#include <QString>
#include <vector>

class QComboBox;
class QTreeView;
class RowSet;

// A combo box whose drop-down lists several fields of its rows under column
// captions, while the box itself shows the first column (a look-up's code).
namespace tendinaColonne {

struct Colonna {
    QString campo;        // field of the row set; the first column is the box's own text
    QString didascalia;
};

// Gives the combo's rows from `primaRiga` on the fields of `righe`'s rows in
// order (row `primaRiga` + i is righe's row i), the first column keeping the
// texts already in the box; a boolean shows as a tick. The drop-down becomes
// a list with the captions, as wide as its columns. Call it after filling
// the box's items.
void Riempi(QComboBox* combo, const RowSet& righe, int primaRiga, const std::vector<Colonna>& colonne);

// The width that shows every column of a drop-down list whole, its captions
// and a scroll bar included.
int LarghezzaNecessaria(const QTreeView* tendina);

}  // namespace tendinaColonne
