/*
 * Draws push buttons inside grid cells and turns clicks on them into calls with a row of the row
 * set. No button widget exists: a column delegate paints the picture, and the click comes either
 * from the view's clicked signal (the whole cell) or from an event filter on the viewport (the
 * button alone). Painting and hit testing share AreaPulsanteValore, so the area that reacts is the
 * one drawn. The delegate stays with the column index found at set-up, while the click code
 * compares the column's field name at each click.
 */
#include "core/grid/PulsanteCella.h"
#include "core/grid/KvaGriglia.h"
#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace pulsanteCella {

namespace {

// With conValore_ the base delegate still paints the value beside the button; without it the
// button takes the place of the value altogether.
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
        const QRect pulsante = AreaPulsanteValore(option.rect);
        // QRect::right() is the last pixel inside, so the value ends just before the button's
        // first pixel.
        testo.rect.setRight(pulsante.left() - 1);
        QStyledItemDelegate::paint(painter, testo, indice);
        Disegna(painter, pulsante, testo_);
    }

private:
    bool conValore_;
    QString testo_;
};

// Calls the column's handler for a left click released on a cell's button.
class ClicPulsante : public QObject {
public:
    // The grid is the parent and deletes the filter with itself.
    ClicPulsante(KvaGriglia* griglia, QString campo, std::function<void(int)> clic)
        : QObject(griglia), griglia_(griglia), campo_(std::move(campo)), clic_(std::move(clic)) {}

protected:
    bool eventFilter(QObject*, QEvent* evento) override {
        // Every path returns false, the one after the handler included, so the view still gets the
        // release and does its own work with it.
        if (evento->type() != QEvent::MouseButtonRelease) return false;
        const auto* m = static_cast<QMouseEvent*>(evento);
        if (m->button() != Qt::LeftButton) return false;
        QTreeView* vista = griglia_->vista();
        // The filter sits on the viewport, so the event position is already in the coordinates
        // indexAt and visualRect use.
        const QModelIndex indice = vista->indexAt(m->position().toPoint());
        if (!indice.isValid() || griglia_->modello()->colonna(indice.column()).campo != campo_) return false;
        if (!AreaPulsanteValore(vista->visualRect(indice)).contains(m->position().toPoint())) return false;
        const int riga = griglia_->rigaSorgente(indice);
        // A negative row never reaches the handler.
        if (riga >= 0) clic_(riga);
        return false;
    }

private:
    KvaGriglia* griglia_;
    QString campo_;
    std::function<void(int)> clic_;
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
    // The grid is the context object, so the connection ends with the grid or the view, and the
    // lambda keeps its own copies of the field name and handler.
    QObject::connect(vista, &QTreeView::clicked, griglia, [griglia, campo, clic](const QModelIndex& indice) {
        if (indice.data(KvaRowSetModel::RuoloTipoRiga).toInt() != 0) return;
        if (griglia->modello()->colonna(indice.column()).campo == campo) clic(griglia->rigaSorgente(indice));
    });
}

QRect AreaPulsanteValore(const QRect& cella) {
    // A 100 x 20 cell at the origin gives min(24, 50) = 24: the button covers x 76 to 98 and y 1
    // to 18. In a cell 30 wide the half wins and the width is 15.
    const int larghezza = qMin(cella.height() + 4, cella.width() / 2);
    return {cella.right() - larghezza + 1, cella.top() + 1, larghezza - 1, cella.height() - 2};
}

AreeValore AreePulsantiValore(const QRect& cella, const QFontMetrics& metriche, const QStringList& testi) {
    // The style's room around a push button's caption, and never more than
    // half the cell for all of them.
    const int margine = QApplication::style()->pixelMetric(QStyle::PM_ButtonMargin);
    const int quadrato = cella.height() + 4;
    // Each button gets an equal share of half the cell, 25 pixels for two buttons in a cell 100
    // wide. An empty list would divide by zero.
    const int massimo = testi.isEmpty() ? 0 : cella.width() / (2 * int(testi.size()));
    AreeValore aree;
    int destra = cella.right();
    // Placed from the right edge leftwards, with prepend keeping the order of `testi`. In a 100 x
    // 20 cell, two captions needing 18 and 30 get 18 and 24: the last button starts at x 76, the
    // first at 58, and the value keeps 0 to 57. With no captions the value keeps the whole cell.
    for (qsizetype i = testi.size() - 1; i >= 0; --i) {
        const int larghezza = qMin(qMin(metriche.horizontalAdvance(testi[i]) + margine, quadrato), massimo);
        aree.pulsanti.prepend(QRect(destra - larghezza + 1, cella.top() + 1, larghezza - 1, cella.height() - 2));
        destra -= larghezza;
    }
    aree.valore = QRect(cella.left(), cella.top(), destra - cella.left() + 1, cella.height());
    return aree;
}

void ImpostaPulsanteValore(KvaGriglia* griglia, const QString& campo, std::function<void(int riga)> clic) {
    QTreeView* vista = griglia->vista();
    vista->setItemDelegateForColumn(griglia->modello()->colonnaDi(campo), new DelegatoPulsante(true, QStringLiteral("..."), griglia));
    // Mouse events go to the viewport, not to the view itself. Each call adds another filter, so
    // setting the same column twice would run both handlers.
    vista->viewport()->installEventFilter(new ClicPulsante(griglia, campo, std::move(clic)));
}

}  // namespace pulsanteCella
