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
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        Disegna(painter, option.rect.adjusted(1, 1, -1, -1));
    }
};

}  // namespace

void Disegna(QPainter* painter, const QRect& area, const QString& testo) {
    QStyleOptionButton pulsante;
    pulsante.rect = area;
    pulsante.text = testo;
    pulsante.state = QStyle::State_Enabled | QStyle::State_Raised;
    QApplication::style()->drawControl(QStyle::CE_PushButton, &pulsante, painter);
}

void ImpostaColonna(KvaGriglia* griglia, const QString& campo, std::function<void(int riga)> clic) {
    QTreeView* vista = griglia->vista();
    vista->setItemDelegateForColumn(griglia->modello()->colonnaDi(campo), new DelegatoPulsante(griglia));
    QObject::connect(vista, &QTreeView::clicked, griglia, [griglia, campo, clic](const QModelIndex& indice) {
        if (griglia->modello()->colonna(indice.column()).campo == campo) clic(griglia->rigaSorgente(indice));
    });
}

}  // namespace pulsanteCella
