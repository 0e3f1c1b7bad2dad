/*
 * Shows a stored colour as the cell's background and edits it through a dialog instead of an
 * in-cell editor. createEditor does the whole edit itself: it reads the colour, asks dcScegli for
 * another and writes it to the model.
 */
#include "core/grid/DelegatoColore.h"
#include "core/Dialoghi.h"
#include "core/controlli/Calendari.h"
#include <QColorDialog>

namespace {

QColor dcScegli(const QColor& attuale, QWidget* parent) {
    RichiestaDialogo r;
    r.genere = "colore";
    r.titolo = "Colore";
    r.valori = {{"colore", attuale}};
    // An answer from risposte() takes the place of the dialog.
    if (const auto risposta = risposte().rispondi(r, QVariant())) return risposta->value<QColor>();
    return QColorDialog::getColor(attuale.isValid() ? attuale : QColor(Qt::white), parent);
}

}  // namespace

void DelegatoColore::initStyleOption(QStyleOptionViewItem* opzione, const QModelIndex& indice) const {
    QStyledItemDelegate::initStyleOption(opzione, indice);
    const QColor colore = calendari::ColoreDaValore(indice.data(Qt::EditRole));
    if (colore.isValid()) opzione->backgroundBrush = colore;
}

QWidget* DelegatoColore::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& indice) const {
    const QColor attuale = calendari::ColoreDaValore(indice.data(Qt::EditRole));
    const QColor scelto = dcScegli(attuale, parent);
    // A cancelled dialog returns an invalid colour, so nothing is written.
    if (scelto.isValid() && scelto != attuale)
        const_cast<QAbstractItemModel*>(indice.model())->setData(indice, valoreColore(scelto), Qt::EditRole);
    return nullptr;
}

QString DelegatoColore::valoreColore(const QColor& colore) {
    if (!colore.isValid()) return {};
    // Red 255, green 128, blue 0 gives 255 + 32768 + 0 = "33023".
    return QString::number(colore.red() + colore.green() * 256 + colore.blue() * 65536);
}
