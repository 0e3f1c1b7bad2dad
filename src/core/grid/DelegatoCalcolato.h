#pragma once
#include <QStyledItemDelegate>
#include <functional>

// A grid column whose text is computed from the other values of its row (a
// total, a tax): the row set carries the column empty or not at all, and the
// delegate asks `testo` with the source row at paint time.
class DelegatoCalcolato : public QStyledItemDelegate {
public:
    DelegatoCalcolato(std::function<QString(int)> testo, QObject* parent)
        : QStyledItemDelegate(parent), testo_(std::move(testo)) {}

protected:
    void initStyleOption(QStyleOptionViewItem* opzione, const QModelIndex& indice) const override;

private:
    std::function<QString(int)> testo_;
};
