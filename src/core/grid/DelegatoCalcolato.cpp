#include "core/grid/DelegatoCalcolato.h"

#include "core/grid/KvaRowSetModel.h"

void DelegatoCalcolato::initStyleOption(QStyleOptionViewItem* opzione, const QModelIndex& indice) const {
    QStyledItemDelegate::initStyleOption(opzione, indice);
    const QVariant riga = indice.data(KvaRowSetModel::RuoloRigaSorgente);
    if (riga.isValid()) opzione->text = testo_(riga.toInt());
}
