/*
 * Shows the rows of a KvaRowSetModel as framed cards in an icon-mode list view. The model gives
 * the list one item per row, and the delegate turns back to the widget with the row index for the
 * card's text lines and colours, so measuring and painting work from the same lines. Moves of the
 * list's current item and resets of the model both come out as rigaCorrenteCambiata, with -1 when
 * no row is current.
 */
#include "core/grid/KvaSchede.h"
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

constexpr int LarghezzaScheda = 230;
constexpr int Margine = 6;

// A colour role may answer with a QBrush or a QColor. Anything else, an empty variant included,
// converts to an invalid QColor, which paint() takes as "use the palette".
QColor coloreDi(const QVariant& v) {
    if (v.typeId() == QMetaType::QBrush) return v.value<QBrush>().color();
    return v.value<QColor>();
}

class DelegatoScheda : public QStyledItemDelegate {
public:
    explicit DelegatoScheda(KvaSchede* schede) : QStyledItemDelegate(schede), schede_(schede) {}

    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        // A row without visible columns still gets the height of one line. With a font 16 pixels
        // high, three lines make 3 * 16 + 2 * 6 = 60 pixels.
        const int righe = std::max<int>(1, schede_->righeScheda(i.row()).size());
        return {LarghezzaScheda, righe * o.fontMetrics.height() + 2 * Margine};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        const KvaSchede::Colori c = schede_->coloriScheda(i.row());
        const QRect scheda = o.rect.adjusted(2, 2, -2, -2);
        p->save();
        p->fillRect(scheda, c.sfondo.isValid() ? c.sfondo : o.palette.color(QPalette::Base));
        const bool corrente = o.state & QStyle::State_Selected;
        p->setPen(QPen(corrente ? o.palette.color(QPalette::Highlight) : o.palette.color(QPalette::Mid),
                       corrente ? 2 : 1));
        // QRect outlines are drawn one pixel past the right and bottom edges, hence the shrink.
        p->drawRect(scheda.adjusted(0, 0, -1, -1));
        QFont f = o.font;
        const QVariant carattere = i.data(Qt::FontRole);
        if (carattere.isValid()) f = carattere.value<QFont>();
        p->setFont(f);
        p->setPen(c.testo.isValid() ? c.testo : o.palette.color(QPalette::Text));
        // The card is inset by 2 and the text top by 4 more, so the first line starts 6 pixels
        // below the item's top, the upper margin sizeHint() counts. The text is 230 - 4 - 12 = 214
        // pixels wide, and longer lines are elided.
        const QRect testo = scheda.adjusted(Margine, Margine - 2, -Margine, -Margine);
        const int alta = QFontMetrics(f).height();
        int y = testo.top();
        for (const QString& riga : schede_->righeScheda(i.row())) {
            p->drawText(QRect(testo.left(), y, testo.width(), alta), Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(f).elidedText(riga, Qt::ElideRight, testo.width()));
            y += alta;
        }
        p->restore();
    }

private:
    KvaSchede* schede_;
};

}  // namespace

KvaSchede::KvaSchede(QWidget* parent, const QString& nome) : QWidget(parent) {
    setObjectName(nome);
    modello_ = new KvaRowSetModel(this);
    modello_->impostaSolaLettura(true);
    vista_ = new QListView(this);
    vista_->setObjectName(nome + QStringLiteral("CardView"));
    vista_->setViewMode(QListView::IconMode);
    vista_->setFlow(QListView::LeftToRight);
    vista_->setWrapping(true);
    vista_->setResizeMode(QListView::Adjust);
    vista_->setMovement(QListView::Static);
    vista_->setSpacing(4);
    vista_->setSelectionMode(QAbstractItemView::SingleSelection);
    vista_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view does not take ownership of a delegate; the parent given here deletes it.
    vista_->setItemDelegate(new DelegatoScheda(this));
    vista_->setModel(modello_);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(vista_);
    // The selection model is created by setModel(), so this connection has to come after it.
    connect(vista_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& i) { emit rigaCorrenteCambiata(i.isValid() ? i.row() : -1); });
    // Connected after setModel(), so the view has already dropped its old current index when this
    // runs. Selecting row 0 then emits the signal through the connection above; an empty model has
    // no row to select and emits -1 itself.
    connect(modello_, &QAbstractItemModel::modelReset, this, [this] {
        if (modello_->rowCount() > 0) impostaRigaCorrente(0);
        else emit rigaCorrenteCambiata(-1);
    });
    connect(vista_, &QListView::doubleClicked, this, [this](const QModelIndex& i) { emit schedaAttivata(i.row()); });
}

int KvaSchede::rigaCorrente() const {
    const QModelIndex i = vista_->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void KvaSchede::impostaRigaCorrente(int riga) {
    // An index out of range leaves the current card as it is; -1 does not clear it.
    if (riga < 0 || riga >= modello_->rowCount()) return;
    vista_->setCurrentIndex(modello_->index(riga, 0));
}

void KvaSchede::impostaColori(std::function<Colori(int)> colori) {
    colori_ = std::move(colori);
    vista_->viewport()->update();
}

KvaSchede::Colori KvaSchede::coloriScheda(int riga) const {
    // The callback replaces the styles altogether: an invalid colour from it falls back to the
    // palette, not to the row's style. Without it, column 0 speaks for the whole card, even when
    // hidden.
    if (colori_) return colori_(riga);
    const QModelIndex i = modello_->index(riga, 0);
    return {coloreDi(i.data(Qt::BackgroundRole)), coloreDi(i.data(Qt::ForegroundRole))};
}

QStringList KvaSchede::righeScheda(int riga) const {
    QStringList righe;
    if (riga < 0 || riga >= modello_->rowCount()) return righe;
    for (int c = 0; c < modello_->columnCount(); ++c) {
        // Hidden columns take no line, so changing visibility changes the card's height as well as
        // its text.
        if (!modello_->colonna(c).visibile) continue;
        righe << modello_->headerData(c, Qt::Horizontal).toString() + QLatin1Char(' ') +
                     modello_->index(riga, c).data(Qt::DisplayRole).toString();
    }
    return righe;
}
