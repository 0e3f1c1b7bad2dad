/*
 * Lets the user fill a grid cell by picking a row of a list. The combo is built with one item per
 * list row, positioned on the cell's current value, and on commit hands the source grid row and
 * the list row to the callback. The model is never written here, and the list is not owned, so it
 * must outlive the delegate.
 */
#include "masterdata/articoli/DelegatoSceltaRiga.h"
#include "core/grid/KvaRowSetModel.h"
#include "db/RowSet.h"
#include "db/Valori.h"
#include <QComboBox>

DelegatoSceltaRiga::DelegatoSceltaRiga(const RowSet* lista, QString colonnaCodice, QString colonnaDidascalia,
                                       Scelta scelta, QObject* parent)
    : QStyledItemDelegate(parent), lista_(lista), colonnaCodice_(std::move(colonnaCodice)),
      colonnaDidascalia_(std::move(colonnaDidascalia)), scelta_(std::move(scelta)) {}

QWidget* DelegatoSceltaRiga::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
    auto* c = new QComboBox(parent);
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Item index and item data both equal the list row, which setEditorData relies on.
    for (int r = 0; r < lista_->rowCount(); ++r) c->addItem(lista_->at(r, colonnaDidascalia_).asString(), r);
    return c;
}

void DelegatoSceltaRiga::setEditorData(QWidget* editor, const QModelIndex& indice) const {
    auto* c = static_cast<QComboBox*>(editor);
    const QVariant valore = indice.data(KvaRowSetModel::RuoloValore);
    for (int r = 0; r < lista_->rowCount(); ++r) {
        // The cell may show either the code or the caption, so both are compared.
        if (valori::uguali(lista_->value(r, colonnaCodice_), valore) ||
            valori::uguali(lista_->value(r, colonnaDidascalia_), valore)) {
            c->setCurrentIndex(r);
            return;
        }
    }
    c->setCurrentIndex(-1);
}

void DelegatoSceltaRiga::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& indice) const {
    const int scelta = static_cast<QComboBox*>(editor)->currentData().toInt();
    // Without a selection the data would read as row 0, hence the index check.
    if (static_cast<QComboBox*>(editor)->currentIndex() < 0 || !scelta_) return;
    scelta_(indice.data(KvaRowSetModel::RuoloRigaSorgente).toInt(), scelta);
}
