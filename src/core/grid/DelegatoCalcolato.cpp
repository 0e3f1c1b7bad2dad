/*
 * Replaces a cell's text, and its icon if a function for it was given, using the source row; an
 * index without that row keeps the base option.
 */
#include "core/grid/DelegatoCalcolato.h"

#include "core/grid/KvaRowSetModel.h"

void DelegatoCalcolato::initStyleOption(QStyleOptionViewItem* opzione, const QModelIndex& indice) const {
    QStyledItemDelegate::initStyleOption(opzione, indice);
    const QVariant riga = indice.data(KvaRowSetModel::RuoloRigaSorgente);
    if (!riga.isValid()) return;
    opzione->text = Testo(riga.toInt());
    if (!icona_) return;
    opzione->icon = icona_(riga.toInt());
    // Without this flag the style would not draw the icon.
    opzione->features |= QStyleOptionViewItem::HasDecoration;
    opzione->decorationSize = QSize(16, 16);
}
