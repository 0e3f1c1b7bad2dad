/*
 * Turns a combo box's plain drop-down into a table and sizes it to its texts. Riempi installs a
 * tree view once, fills columns 1 onwards of the combo's own model, then asks LarghezzaNecessaria
 * for the width. The items must already be in the box, since rows are never added here.
 */
#include "core/controlli/TendinaColonne.h"
#include "db/RowSet.h"
#include <QComboBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>
#include <algorithm>

namespace tendinaColonne {

void Riempi(QComboBox* combo, const RowSet& righe, int primaRiga, const std::vector<Colonna>& colonne) {
    // A combo box with any other kind of model is left untouched.
    auto* modello = qobject_cast<QStandardItemModel*>(combo->model());
    if (!modello || colonne.empty()) return;
    // On a later call the tree view is already in place and is reused.
    auto* tendina = qobject_cast<QTreeView*>(combo->view());
    if (!tendina) {
        tendina = new QTreeView(combo);
        tendina->setRootIsDecorated(false);
        tendina->setUniformRowHeights(true);
        tendina->setAllColumnsShowFocus(true);
        tendina->setSelectionBehavior(QAbstractItemView::SelectRows);
        tendina->header()->setStretchLastSection(true);
        tendina->header()->setSectionsMovable(false);
        combo->setView(tendina);
    }
    // Comes before the captions, because the model ignores header data for a column it does not
    // have yet.
    modello->setColumnCount(int(colonne.size()));
    for (int c = 0; c < int(colonne.size()); ++c)
        modello->setHeaderData(c, Qt::Horizontal, colonne[size_t(c)].didascalia);
    // Stops at the shorter side: with primaRiga 1, a box of 4 items and 5 rows in righe, rows 0 to
    // 2 fill items 1 to 3.
    for (int r = 0; r < righe.rowCount() && primaRiga + r < modello->rowCount(); ++r)
        for (int c = 1; c < int(colonne.size()); ++c) {
            const QVariant v = righe.value(r, colonne[size_t(c)].campo);
            auto* voce = new QStandardItem;
            voce->setEditable(false);
            if (v.typeId() == QMetaType::Bool)
                voce->setData(v.toBool() ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
            else
                voce->setText(v.toString());
            // The model owns the new item and deletes the one it replaces, so filling again does
            // not leak.
            modello->setItem(primaRiga + r, c, voce);
        }
    combo->setModelColumn(0);
    for (int c = 0; c < modello->columnCount(); ++c) tendina->resizeColumnToContents(c);
    tendina->setMinimumWidth(LarghezzaNecessaria(tendina));
}

int LarghezzaNecessaria(const QTreeView* tendina) {
    const QAbstractItemModel* m = tendina->model();
    const QFontMetrics fm = tendina->fontMetrics();
    const QFontMetrics fmIntestazione(tendina->header()->font());
    int larghezza = tendina->verticalScrollBar()->sizeHint().width() + 2 * tendina->frameWidth();
    for (int c = 0; m && c < m->columnCount(); ++c) {
        int w = fmIntestazione.horizontalAdvance(m->headerData(c, Qt::Horizontal).toString());
        for (int r = 0; r < m->rowCount(); ++r) w = std::max(w, fm.horizontalAdvance(m->index(r, c).data().toString()));
        // Three average characters of padding per column: a widest text of 80 px with an average
        // of 7 px adds 101.
        larghezza += w + 3 * fm.averageCharWidth();
    }
    return larghezza;
}

}  // namespace tendinaColonne
