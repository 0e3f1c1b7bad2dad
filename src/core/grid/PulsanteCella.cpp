#include "core/grid/PulsanteCella.h"
#include "core/grid/KvaGriglia.h"
#include <QApplication>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace pulsanteCella {

namespace {

class DelegatoPulsante : public QStyledItemDelegate {
public:
    DelegatoPulsante(bool conValore, QString testo, QObject* parent)
        : QStyledItemDelegate(parent), conValore_(conValore), testo_(std::move(testo)) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& indice) const override {
        // Group rows and footers of a grouped grid have no row to open.
        if (indice.data(KvaRowSetModel::RuoloTipoRiga).toInt() != 0) {
            QStyledItemDelegate::paint(painter, option, indice);
            return;
        }
        if (!conValore_) {
            Disegna(painter, option.rect.adjusted(1, 1, -1, -1), testo_);
            return;
        }
        // The value on the left, a square button on the right.
        QStyleOptionViewItem testo = option;
        const int larghezza = qMin(option.rect.height() + 4, option.rect.width() / 2);
        testo.rect.setRight(option.rect.right() - larghezza);
        QStyledItemDelegate::paint(painter, testo, indice);
        Disegna(painter, QRect(testo.rect.right() + 1, option.rect.top() + 1, larghezza - 1, option.rect.height() - 2),
                testo_);
    }

private:
    bool conValore_;
    QString testo_;
};

}  // namespace

void Disegna(QPainter* painter, const QRect& area, const QString& testo) {
    QStyleOptionButton pulsante;
    pulsante.rect = area;
    pulsante.text = testo;
    pulsante.state = QStyle::State_Enabled | QStyle::State_Raised;
    QApplication::style()->drawControl(QStyle::CE_PushButton, &pulsante, painter);
}

void ImpostaColonna(KvaGriglia* griglia, const QString& campo, std::function<void(int riga)> clic, bool conValore,
                    const QString& testo) {
    QTreeView* vista = griglia->vista();
    vista->setItemDelegateForColumn(griglia->modello()->colonnaDi(campo), new DelegatoPulsante(conValore, testo, griglia));
    QObject::connect(vista, &QTreeView::clicked, griglia, [griglia, campo, clic](const QModelIndex& indice) {
        if (indice.data(KvaRowSetModel::RuoloTipoRiga).toInt() != 0) return;
        if (griglia->modello()->colonna(indice.column()).campo == campo) clic(griglia->rigaSorgente(indice));
    });
}

}  // namespace pulsanteCella
