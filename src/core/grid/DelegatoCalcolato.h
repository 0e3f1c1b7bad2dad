#pragma once
#include <QIcon>
#include <QStyledItemDelegate>
#include <functional>

// A grid column whose text is computed from the other values of its row (a
// total, a tax): the row set carries the column empty or not at all, and the
// delegate asks `testo` with the source row at paint time.
class DelegatoCalcolato : public QStyledItemDelegate {
public:
    DelegatoCalcolato(std::function<QString(int)> testo, QObject* parent)
        : QStyledItemDelegate(parent), testo_(std::move(testo)) {}
    // A column shown as an icon of its row (a state) beside the text, which
    // may be empty.
    DelegatoCalcolato(std::function<QString(int)> testo, std::function<QIcon(int)> icona, QObject* parent)
        : QStyledItemDelegate(parent), testo_(std::move(testo)), icona_(std::move(icona)) {}

    QString Testo(int riga) const { return testo_ ? testo_(riga) : QString(); }
    QIcon Icona(int riga) const { return icona_ ? icona_(riga) : QIcon(); }
    bool conIcona() const { return bool(icona_); }

protected:
    void initStyleOption(QStyleOptionViewItem* opzione, const QModelIndex& indice) const override;

private:
    std::function<QString(int)> testo_;
    std::function<QIcon(int)> icona_;
};
