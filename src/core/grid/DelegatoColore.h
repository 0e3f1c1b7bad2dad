#pragma once
#include <QStyledItemDelegate>

// A grid column holding a colour as the tables store it (the number of the
// old colour values, calendari::ColoreDaValore): the cell shows the colour
// itself and editing asks for a new one through the colour dialog (request
// "colore" of the dialog seam).
class DelegatoColore : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant&, const QLocale&) const override { return {}; }
    void initStyleOption(QStyleOptionViewItem* opzione, const QModelIndex& indice) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& indice) const override;

    // The stored value of a colour (red + green × 256 + blue × 65536); empty
    // for an invalid colour.
    static QString valoreColore(const QColor& colore);
};
