#include "core/grid/KvaGriglia.h"
#include "core/grid/DelegatoCalcolato.h"
#include "core/grid/DelegatoGriglia.h"
#include "core/grid/EditorLookup.h"
#include "core/Stili.h"
#include "core/TMDPrincipale.h"
#include <QApplication>
#include <QDrag>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>
#include <QScopedValueRollback>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <array>
#include <typeinfo>

namespace {

// Sorting by the raw values, so numbers and dates sort as such.
class ProxyOrdinamento : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    std::function<bool(int)> filtro;
    void rifiltra() { invalidateFilter(); }

protected:
    bool filterAcceptsRow(int riga, const QModelIndex&) const override { return !filtro || filtro(riga); }
    // The cell's roles together, as the row set's model gives them.
    void multiData(const QModelIndex& indice, QModelRoleDataSpan ruoli) const override {
        sourceModel()->multiData(mapToSource(indice), ruoli);
    }
    // A column whose cells all have the same flags answers without finding
    // the row: the tree view asks every row of a long list when laying it out.
    Qt::ItemFlags flags(const QModelIndex& indice) const override {
        if (indice.isValid())
            if (const auto f = static_cast<const KvaRowSetModel*>(sourceModel())->flagsColonna(indice.column()))
                return *f;
        return QSortFilterProxyModel::flags(indice);
    }
    // The rows of a table have no children; only the root has rows.
    bool hasChildren(const QModelIndex& padre) const override {
        return !padre.isValid() && QSortFilterProxyModel::hasChildren(padre);
    }
    bool lessThan(const QModelIndex& a, const QModelIndex& b) const override {
        return formati::confronta(a.data(KvaRowSetModel::RuoloValore), b.data(KvaRowSetModel::RuoloValore)) < 0;
    }
};

}  // namespace

// The tree view of the grid: drags carry the registry payload, drops go to
// the grid's handler.
class VistaGriglia : public QTreeView {
public:
    explicit VistaGriglia(KvaGriglia* griglia) : QTreeView(griglia), griglia_(griglia) {}

    // How the view draws its cells, for measuring them.
    QStyleOptionViewItem opzioniCella() const {
        QStyleOptionViewItem o;
        initViewItemOption(&o);
        return o;
    }
    // Rows as high as their text are laid out again once, before the view is
    // next drawn or measured, however many columns changed width meanwhile.
    void disponiRighePiuTardi() { scheduleDelayedItemsLayout(); }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // A click on a cell of the selected row holds its editor back for a
        // double-click interval, and Qt drops a key typed meanwhile: the key
        // opens the editor at once (as a double click would) and goes into it.
        if (editorCella::digitaNellaCella(this, e) && edit(currentIndex(), DoubleClicked, e)) {
            editorCella::inoltraAllEditor(this, e);
            return;
        }
        if (e->key() != Qt::Key_Insert || !griglia_->aggiuntaInsert_) {
            QTreeView::keyPressEvent(e);
            return;
        }
        griglia_->aggiuntaInsert_();
        if (!griglia_->modello()->solaLettura())
            setCurrentIndex(griglia_->indiceVista(griglia_->rigaCorrente(),
                                                  griglia_->modello()->colonnaDi(griglia_->campoInsert_)));
        e->accept();
    }
    void paintEvent(QPaintEvent* e) override {
        QTreeView::paintEvent(e);
        if (griglia_->testoVuoto_.isEmpty() || (model() && model()->rowCount() > 0)) return;
        QPainter p(viewport());
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.drawText(viewport()->rect(), Qt::AlignCenter, griglia_->testoVuoto_);
    }
    // A row with a preview: its cells in the top part, the preview text
    // across the row's width under them.
    void drawRow(QPainter* p, const QStyleOptionViewItem& opzioni, const QModelIndex& indice) const override {
        const int alta = DelegatoGriglia::altezzaAnteprima(indice, opzioni.fontMetrics);
        if (alta == 0) {
            QTreeView::drawRow(p, opzioni, indice);
            return;
        }
        QStyleOptionViewItem celle(opzioni);
        celle.rect.setHeight(opzioni.rect.height() - alta);
        QTreeView::drawRow(p, celle, indice);
        const QRect area(opzioni.rect.left(), celle.rect.bottom() + 1, opzioni.rect.width(), alta);
        const bool selezionata = selectionModel() && selectionModel()->isRowSelected(indice.row(), indice.parent());
        p->save();
        if (selezionata) p->fillRect(area, palette().color(QPalette::Highlight));
        p->setPen(palette().color(selezionata ? QPalette::HighlightedText : QPalette::PlaceholderText));
        const QRect testo = area.adjusted(4, 1, -4, -3);
        QStringList righe;
        for (const QString& r : indice.data(KvaRowSetModel::RuoloAnteprima).toString().split(QLatin1Char('\n')))
            righe << opzioni.fontMetrics.elidedText(r, Qt::ElideRight, testo.width());
        p->drawText(testo, Qt::AlignLeft | Qt::AlignTop, righe.join(QLatin1Char('\n')));
        p->restore();
    }
    void startDrag(Qt::DropActions) override {
        const PayloadRegistro p = griglia_->payloadSelezione();
        if (p.isEmpty()) return;
        auto* drag = new QDrag(this);
        drag->setMimeData(mimeRegistro::creaMimeData(p));
        const QModelIndex da = currentIndex();
        const QString testo = griglia_->testoTrascinamento(griglia_->rigaSorgente(da), da.column());
        if (!testo.isEmpty()) {
            // The text goes beside the cursor, not under it.
            const QFontMetrics m = fontMetrics();
            QPixmap figura(m.horizontalAdvance(testo) + 8, m.height() + 4);
            figura.fill(palette().color(QPalette::ToolTipBase));
            QPainter disegno(&figura);
            disegno.setPen(palette().color(QPalette::ToolTipText));
            disegno.drawText(figura.rect(), Qt::AlignCenter, testo);
            disegno.end();
            drag->setPixmap(figura);
            drag->setHotSpot(QPoint(-16, -4));
        }
        drag->exec(Qt::CopyAction);
    }
    // Also called for the viewport's resizes.
    void resizeEvent(QResizeEvent* e) override {
        QTreeView::resizeEvent(e);
        if (isVisible()) griglia_->colonneNellaVista();
    }
    void showEvent(QShowEvent* e) override {
        QTreeView::showEvent(e);
        griglia_->colonneNellaVista();
    }
    void dragEnterEvent(QDragEnterEvent* e) override {
        if (griglia_->accettaRilascio() && e->mimeData()->hasFormat(mimeRegistro::Tipo)) e->acceptProposedAction();
        else e->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* e) override {
        if (griglia_->accettaRilascio() && e->mimeData()->hasFormat(mimeRegistro::Tipo)) e->acceptProposedAction();
        else e->ignore();
    }
    void dropEvent(QDropEvent* e) override {
        const auto payload = mimeRegistro::leggi(e->mimeData());
        if (!payload) {
            e->ignore();
            return;
        }
        const int riga = griglia_->rigaSorgente(indexAt(e->position().toPoint()));
        if (griglia_->rilascia(*payload, riga)) e->acceptProposedAction();
        else e->ignore();
    }

private:
    KvaGriglia* griglia_;
};

// The footer row under the view: each column's sum drawn under its column.
class PiedeGriglia : public QWidget {
public:
    explicit PiedeGriglia(KvaGriglia* griglia) : QWidget(griglia), griglia_(griglia) {
        QFont f = Stili::cella(QStringLiteral("cxStyleRigaStandard")).font();
        f.setBold(true);
        setFont(f);
        setFixedHeight(fontMetrics().height() + 8);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
        p.setPen(palette().color(QPalette::ButtonText));
        QTreeView* v = griglia_->vista();
        QHeaderView* h = v->header();
        const int scarto = v->viewport()->mapTo(griglia_, QPoint(0, 0)).x() - mapTo(griglia_, QPoint(0, 0)).x();
        KvaRowSetModel* m = griglia_->modello();
        for (int c = 0; c < m->columnCount(); ++c) {
            if (m->colonna(c).somma == TipoSomma::Nessuna || h->isSectionHidden(c)) continue;
            const QRect r(scarto + h->sectionViewportPosition(c) + 3, 0, h->sectionSize(c) - 6, height());
            p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, m->testoSomma(c, m->sommaTutte(c)));
        }
    }

private:
    KvaGriglia* griglia_;
};

namespace {
const QString TipoColonnaTrascinata = QStringLiteral("application/x-kanvatra-colonna");
}

// The group-by box: the grouped fields as buttons in their order, or an
// invitation to drop a header when there is none.
class CasellaRaggruppamento : public QFrame {
public:
    explicit CasellaRaggruppamento(KvaGriglia* griglia) : QFrame(griglia), griglia_(griglia) {
        setFrameShape(QFrame::StyledPanel);
        setAcceptDrops(true);
        layout_ = new QHBoxLayout(this);
        layout_->setContentsMargins(4, 2, 4, 2);
        aggiorna();
    }
    void aggiorna() {
        // A field's button may be the one whose click got here: the old
        // buttons leave the box now and go once the click is over.
        while (QLayoutItem* i = layout_->takeAt(0)) {
            if (QWidget* w = i->widget()) {
                w->hide();
                w->setParent(nullptr);
                w->deleteLater();
            }
            delete i;
        }
        const QStringList campi = griglia_->campiRaggruppamento();
        if (campi.isEmpty()) {
            auto* invito = new QLabel(QStringLiteral("Trascinare qui l'intestazione di una colonna per raggruppare"), this);
            invito->setObjectName(QStringLiteral("lblRaggruppamento"));
            invito->setEnabled(false);
            layout_->addWidget(invito);
        }
        for (const QString& campo : campi) {
            auto* b = new QToolButton(this);
            b->setObjectName(QStringLiteral("btnGruppo_") + campo);
            const int c = griglia_->modello()->colonnaDi(campo);
            b->setText(c < 0 ? campo : griglia_->modello()->headerData(c, Qt::Horizontal).toString());
            b->setToolTip(QStringLiteral("Togli il raggruppamento"));
            QObject::connect(b, &QToolButton::clicked, griglia_, [g = griglia_, campo] { g->togliRaggruppamento(campo); });
            layout_->addWidget(b);
        }
        layout_->addStretch(1);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* e) override {
        if (e->mimeData()->hasFormat(TipoColonnaTrascinata)) e->acceptProposedAction();
        else e->ignore();
    }
    void dropEvent(QDropEvent* e) override {
        if (griglia_->rilascioSullaCasella(e->mimeData())) e->acceptProposedAction();
        else e->ignore();
    }

private:
    KvaGriglia* griglia_;
    QHBoxLayout* layout_;
};

KvaGriglia::KvaGriglia(QWidget* parent, const QString& nome) : QWidget(parent) {
    setObjectName(nome);
    modello_ = new KvaRowSetModel(this);
    proxy_ = new ProxyOrdinamento(this);
    proxy_->setSourceModel(modello_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    divisore_ = new QSplitter(Qt::Vertical, this);
    layout->addWidget(divisore_);
    auto* principale = new QWidget(divisore_);
    auto* layoutPrincipale = new QVBoxLayout(principale);
    layoutPrincipale->setContentsMargins(0, 0, 0, 0);
    layoutPrincipale->setSpacing(0);
    vista_ = new VistaGriglia(this);
    piede_ = new PiedeGriglia(this);
    casella_ = new CasellaRaggruppamento(this);
    casella_->hide();
    layoutPrincipale->addWidget(casella_);
    layoutPrincipale->addWidget(vista_);
    layoutPrincipale->addWidget(piede_);
    divisore_->addWidget(principale);
    piede_->hide();

    vista_->setUniformRowHeights(true);
    vista_->setRootIsDecorated(false);
    vista_->setAllColumnsShowFocus(true);
    vista_->setSelectionBehavior(QAbstractItemView::SelectRows);
    vista_->setSelectionMode(QAbstractItemView::SingleSelection);
    vista_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    vista_->header()->setSectionsMovable(true);
    vista_->header()->setSortIndicator(-1, Qt::AscendingOrder);
    vista_->setSortingEnabled(true);
    vista_->setItemDelegate(new DelegatoGriglia(vista_));
    vista_->setModel(proxy_);
    collegaVista();

    QHeaderView* h = vista_->header();
    PiedeGriglia* piede = piede_;
    auto ridisegnaPiede = [piede] { piede->update(); };
    connect(h, &QHeaderView::sectionResized, piede_, ridisegnaPiede);
    connect(h, &QHeaderView::sectionMoved, piede_, ridisegnaPiede);
    connect(h, &QHeaderView::geometriesChanged, piede_, ridisegnaPiede);
    // Columns shown or hidden later (a saved layout, the window's state) fit
    // as well; a column shown is measured then, the others keep their
    // measure (a hidden one has none).
    connect(h, &QHeaderView::geometriesChanged, this, [this] {
        if (vista_->isVisible()) colonneNellaVista();
    });
    // A caption measures with the sort arrow's room.
    connect(h, &QHeaderView::sortIndicatorChanged, this, [this] {
        didascalie_.clear();
        minimeDaRicalcolare();
    });
    // The tree's first column holds the group levels' indentation.
    connect(h, &QHeaderView::sectionMoved, this, [this] {
        if (raggruppata()) minimeDaRicalcolare();
    });
    connect(h, &QHeaderView::sectionResized, this,
            [this](int colonna, int, int nuova) { larghezzaCambiata(colonna, nuova); });
    // The narrowest widths follow what the columns hold: new rows fit at once,
    // changed values once the change is over (a value typed, a row filled
    // cell by cell), in one fit. A change of some columns measures those
    // again, not the others; the rows sorted or filtered anew are another
    // sample of the content. New rows are measured from before the view's
    // own reset, which fits the columns to them.
    connect(modello_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { minimeDaRicalcolare(); });
    connect(modello_, &QAbstractItemModel::rowsRemoved, this, [this] { minimeDaRicalcolare(); });
    connect(proxy_, &QAbstractItemModel::layoutChanged, this, [this] { minimeDaRicalcolare(); });
    connect(modello_, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& da, const QModelIndex& a) {
        minimeDaRicalcolare(da.column(), a.column());
        if (adattamentoInAttesa_) return;
        adattamentoInAttesa_ = true;
        QTimer::singleShot(0, this, [this] {
            adattamentoInAttesa_ = false;
            if (vista_->isVisible()) colonneNellaVista();
        });
    });
    connect(modello_, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation verso, int da, int a) {
        if (verso != Qt::Horizontal) return;
        for (int c = da; c <= a; ++c) didascalie_.remove(c);
        minimeDaRicalcolare(da, a);
    });
    // Rows added after the first ones leave the typical content as it was
    // (groups are gathered anew from every row).
    connect(modello_, &QAbstractItemModel::rowsInserted, this, [this] {
        if (raggruppata() || campioneAttuale() != campione_) minimeDaRicalcolare();
        if (vista_->isVisible()) colonneNellaVista();
    });
    connect(vista_->horizontalScrollBar(), &QScrollBar::valueChanged, piede_, ridisegnaPiede);
    connect(modello_, &QAbstractItemModel::dataChanged, piede_, ridisegnaPiede);
    connect(modello_, &QAbstractItemModel::modelReset, piede_, ridisegnaPiede);
    connect(modello_, &QAbstractItemModel::rowsInserted, piede_, ridisegnaPiede);
    connect(modello_, &QAbstractItemModel::rowsRemoved, piede_, ridisegnaPiede);
    connect(vista_, &QTreeView::collapsed, this, [this](const QModelIndex& i) {
        if (raggruppata()) gruppiChiusi_.insert(chiaveGruppo(i));
    });
    connect(vista_, &QTreeView::expanded, this, [this](const QModelIndex& i) {
        if (raggruppata()) gruppiChiusi_.remove(chiaveGruppo(i));
    });
    // A column's new caption or cells have been told by the model's signals
    // (and measured again); here its visibility and width.
    connect(modello_, &KvaRowSetModel::colonnaModificata, this, [this](int c) {
        applicaDescrittore(c, false);
        if (vista_->isVisible()) colonneNellaVista();
        piede_->update();
    });
    vista_->header()->setStretchLastSection(false);
    // Dragged narrower by the user, a column keeps room for two characters.
    vista_->header()->setMinimumSectionSize(vista_->fontMetrics().horizontalAdvance(QStringLiteral("00")) + 8);
    // The header's menu shows and hides columns; the choice is part of the user's layout.
    vista_->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(vista_->header(), &QHeaderView::customContextMenuRequested, this, [this](const QPoint& punto) {
        QMenu menu(this);
        QHeaderView* h = vista_->header();
        for (int v = 0; v < h->count(); ++v) {
            const int c = h->logicalIndex(v);
            QAction* a = menu.addAction(modello_->headerData(c, Qt::Horizontal).toString());
            a->setCheckable(true);
            a->setChecked(!h->isSectionHidden(c));
            connect(a, &QAction::toggled, h, [h, c](bool mostra) { h->setSectionHidden(c, !mostra); });
        }
        menu.exec(h->mapToGlobal(punto));
    });
    vista_->header()->viewport()->installEventFilter(this);
    connect(modello_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { resetDeiDati_ = true; });
    connect(this, &QObject::objectNameChanged, this, &KvaGriglia::rinomina);
    rinomina();
}

KvaGriglia::~KvaGriglia() {
    // The children go after this object has stopped being a KvaGriglia, and
    // their last signals must not reach it.
    for (QObject* o : std::initializer_list<QObject*>{modello_, proxy_, gruppi_, vista_, vista_->header(),
                                                      vista_->selectionModel()})
        if (o) disconnect(o, nullptr, this, nullptr);
    // The detail grid must let go of the detail row sets before they go.
    if (dettaglio_) dettaglio_->modello()->impostaRowSet(nullptr);
}

QTreeView* KvaGriglia::vista() const { return vista_; }

void KvaGriglia::rinomina() {
    vista_->setObjectName(objectName() + QStringLiteral("DBTableView1"));
    piede_->setObjectName(objectName() + QStringLiteral("Piede"));
    if (dettaglio_) dettaglio_->setObjectName(objectName() + QStringLiteral("Dettaglio"));
}

QAbstractItemModel* KvaGriglia::modelloVista() const {
    return raggruppata() ? static_cast<QAbstractItemModel*>(gruppi_) : proxy_;
}

// ---- model of the view and resets -----------------------------------------

void KvaGriglia::collegaVista() {
    for (const auto& c : connessioniVista_) disconnect(c);
    connessioniVista_.clear();
    QAbstractItemModel* m = modelloVista();
    connessioniVista_ << connect(m, &QAbstractItemModel::modelAboutToBeReset, this, &KvaGriglia::primaDelReset);
    connessioniVista_ << connect(m, &QAbstractItemModel::modelReset, this, &KvaGriglia::dopoIlReset);
    connessioniVista_ << connect(m, &QAbstractItemModel::rowsInserted, this, &KvaGriglia::assicuraRigaCorrente);
    connessioniVista_ << connect(m, &QAbstractItemModel::rowsRemoved, this, &KvaGriglia::assicuraRigaCorrente);
    connessioniVista_ << connect(vista_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                                 &KvaGriglia::correnteCambiata);
}

void KvaGriglia::primaDelReset() {
    minimeDaRicalcolare();
    if (!inApplicazione_) layoutInAttesa_ = layoutColonne();
    correnteInAttesa_ = rigaCorrente();
}

void KvaGriglia::dopoIlReset() {
    if (modello_->colonneRidefinite()) {
        // Columns defined anew by the window: their own order, visibility and
        // widths; the sort stays when its field is still there.
        QHeaderView* h = vista_->header();
        for (int c = 0; c < h->count(); ++c)
            if (h->visualIndex(c) != c) h->moveSection(h->visualIndex(c), c);
        larghezzeRichieste_.clear();
        sceltePerMano_.clear();
        didascalie_.clear();
        applicaDescrittori();
        const QString& campo = layoutInAttesa_.ordinamento;
        const int c = campo.isEmpty() ? -1 : modello_->colonnaDi(campo);
        inApplicazione_ = true;
        if (c >= 0) vista_->sortByColumn(c, layoutInAttesa_.discendente ? Qt::DescendingOrder : Qt::AscendingOrder);
        else h->setSortIndicator(-1, Qt::AscendingOrder);
        inApplicazione_ = false;
    } else if (!inApplicazione_) {
        // New rows (a new query): the user's arrangement stays. A reset caused
        // by applying a layout (a grouped sort) needs nothing more.
        applicaLayout(layoutInAttesa_);
    }
    if (raggruppata()) preparaGruppi();
    impostaLarghezzaAutomatica(larghezzaAutomatica_);
    // New data start from the first row, like a dataset opened again; a
    // regrouping of the same rows keeps the row the user was on.
    if (!resetDeiDati_ && correnteInAttesa_ >= 0) impostaCorrenteSenzaScorrere(correnteInAttesa_);
    // With new data the current row is another record, even at the same index.
    if (resetDeiDati_) ultimaCorrente_ = -2;
    resetDeiDati_ = false;
    assicuraRigaCorrente();
    piede_->update();
}

void KvaGriglia::applicaDescrittori() {
    descrittoriApplicati_.assign(size_t(modello_->columnCount()), {true, -1});
    for (int c = 0; c < modello_->columnCount(); ++c) applicaDescrittore(c, true);
}

void KvaGriglia::applicaDescrittore(int c, bool sempre) {
    // A column's visibility and width are taken from its description when it
    // is defined or when the window changes them; in between they are the
    // user's.
    QHeaderView* h = vista_->header();
    if (c < 0 || c >= modello_->columnCount() || c >= h->count()) return;
    if (descrittoriApplicati_.size() < size_t(modello_->columnCount()))
        descrittoriApplicati_.resize(size_t(modello_->columnCount()), {true, -1});
    const ColonnaGriglia& col = modello_->colonna(c);
    auto& applicato = descrittoriApplicati_[size_t(c)];
    if (sempre || applicato.first != col.visibile) h->setSectionHidden(c, !col.visibile);
    if ((sempre || applicato.second != col.larghezza) && col.larghezza > 0) {
        // Asked for even when the section already has that width.
        h->resizeSection(c, col.larghezza);
        larghezzaCambiata(c, col.larghezza);
    }
    applicato = {col.visibile, col.larghezza};
}

int KvaGriglia::altezzaRiga() const {
    if (vista_->model() && vista_->model()->rowCount() > 0) return std::max(1, vista_->sizeHintForRow(0));
    const int margine = vista_->style()->pixelMetric(QStyle::PM_FocusFrameVMargin, nullptr, vista_) + 1;
    return vista_->fontMetrics().height() + 2 * margine;
}

void KvaGriglia::impostaRigheMinime(int righe) {
    // With room for the sideways scroll bar columns wider than the view bring.
    const int barra = vista_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, vista_);
    const int alta =
        vista_->header()->sizeHint().height() + righe * altezzaRiga() + 2 * vista_->frameWidth() + barra;
    vista_->setMinimumHeight(std::max(vista_->minimumHeight(), alta));
}

namespace {
// The rows whose cells tell a column's typical content.
constexpr int RigheCampione = 30;
// A long text (a description, a note) keeps this many characters in sight
// when narrowed; the rest is read in a wider column or in the record.
constexpr int CaratteriTipici = 24;
// The texts whose measure a column keeps.
constexpr int MisureTestiPerColonna = 2000;
// The fonts whose measures a column keeps.
constexpr size_t FontMisuratiPerColonna = 8;
}  // namespace

int KvaGriglia::larghezzaRichiesta(int colonna) const {
    return larghezzeRichieste_.value(colonna, vista_->header()->sectionSize(colonna));
}

std::vector<int> KvaGriglia::campioneAttuale() const {
    std::vector<int> righe;
    if (!raggruppata()) {
        for (int r = 0; r < std::min(RigheCampione, proxy_->rowCount()); ++r)
            righe.push_back(proxy_->mapToSource(proxy_->index(r, 0)).row());
    } else {
        righe = righeVisualizzate();
        if (righe.size() > size_t(RigheCampione)) righe.resize(size_t(RigheCampione));
    }
    return righe;
}

void KvaGriglia::minimeDaRicalcolare(int da, int a) {
    if (!minimeValide_) return;
    for (int c = da; c <= a; ++c) minime_.remove(c);
}

int KvaGriglia::larghezzaMinima(int colonna) const {
    // Captions and cells measured in another font measure nothing now.
    if (minimeValide_ && (fontMisurato_ != vista_->font() || fontIntestazione_ != vista_->header()->font())) {
        minimeValide_ = false;
        didascalie_.clear();
        misureTesti_.clear();
    }
    if (!minimeValide_) {
        fontMisurato_ = vista_->font();
        fontIntestazione_ = vista_->header()->font();
        minime_.clear();
        campione_ = campioneAttuale();
        minimeValide_ = true;
    }
    auto trovata = minime_.constFind(colonna);
    const int minima = trovata != minime_.constEnd() ? *trovata : misuraMinima(colonna);
    return sceltePerMano_.contains(colonna) ? std::min(minima, larghezzaRichiesta(colonna)) : minima;
}

int KvaGriglia::misuraMinima(int c) const {
    const QHeaderView* h = vista_->header();
    if (c < 0 || c >= modello_->columnCount() || c >= h->count()) return h->minimumSectionSize();
    QAbstractItemDelegate* delegato = vista_->itemDelegateForColumn(c);
    if (!delegato) delegato = vista_->itemDelegate();
    const QStyleOptionViewItem opzioni = vista_->opzioniCella();
    const int tipico = vista_->fontMetrics().averageCharWidth() * CaratteriTipici;
    int contenuto = 0;
    // The text is the model's, or the computed one of a column drawn by
    // `DelegatoCalcolato`; another delegate may draw a text of its own and
    // wrapped text measures against the column's width: those cells are
    // measured every time.
    const auto* calcolato =
        typeid(*delegato) == typeid(DelegatoCalcolato) ? static_cast<const DelegatoCalcolato*>(delegato) : nullptr;
    const bool testoNoto = typeid(*delegato) == typeid(DelegatoGriglia) || (calcolato && !calcolato->conIcona());
    MisureTesti* misure = testoNoto && !vista_->wordWrap() ? &misureTesti_[modello_->colonna(c).campo] : nullptr;
    const KvaRowSetModel::RigheFerme ferme(*modello_);
    for (int r : campione_) {
        const QModelIndex cella = modello_->index(r, c);
        const int larghezza = misure ? larghezzaCella(*delegato, opzioni, cella, calcolato, *misure)
                                     : delegato->sizeHint(opzioni, cella).width();
        contenuto = std::max(contenuto, larghezza);
        if (contenuto >= tipico) break;   // no cell can ask for more
    }
    contenuto = std::min(contenuto, tipico);
    // The tree's first column also holds the group levels' indentation.
    if (raggruppata() && h->visualIndex(c) == 0) contenuto += vista_->indentation() * int(campiGruppo_.size());
    // The header's own measure of its caption (none for a hidden section),
    // which new rows do not change.
    auto didascalia = didascalie_.constFind(c);
    if (didascalia == didascalie_.constEnd() && !h->isSectionHidden(c))
        didascalia = didascalie_.insert(c, h->sectionSizeHint(c));
    const int perDidascalia = didascalia != didascalie_.constEnd() ? *didascalia : h->sectionSizeHint(c);
    const int minima = std::max({h->minimumSectionSize(), perDidascalia, contenuto});
    if (!h->isSectionHidden(c)) minime_.insert(c, minima);
    return minima;
}

// A cell measures as every cell of its field with the same text, font and
// check box: its measure is kept, also when the window defines its columns
// anew, and the rows of the next load that repeat a text (a date, a unit, a
// code, an order opened again) are not laid out anew. A cell with an icon
// takes room of its own and is measured every time.
int KvaGriglia::larghezzaCella(const QAbstractItemDelegate& delegato, const QStyleOptionViewItem& opzioni,
                               const QModelIndex& cella, const DelegatoCalcolato* calcolato,
                               MisureTesti& misure) const {
    std::array<QModelRoleData, 4> ruoli{{QModelRoleData(Qt::DisplayRole), QModelRoleData(Qt::DecorationRole),
                                         QModelRoleData(Qt::CheckStateRole), QModelRoleData(Qt::FontRole)}};
    modello_->multiData(cella, ruoli);
    if (ruoli[1].data().isValid()) return delegato.sizeHint(opzioni, cella).width();
    QHash<QString, int>& perFont = voceDelFont(misure, qvariant_cast<QFont>(ruoli[3].data()), FontMisuratiPerColonna);
    QString testo = calcolato ? calcolato->Testo(cella.row()) : ruoli[0].data().toString();
    if (ruoli[2].data().isValid()) testo += QChar(u'\x1') + ruoli[2].data().toString();
    const auto trovata = perFont.constFind(testo);
    if (trovata != perFont.constEnd()) return *trovata;
    const int larghezza = delegato.sizeHint(opzioni, cella).width();
    if (perFont.size() >= MisureTestiPerColonna) perFont.clear();
    perFont.insert(testo, larghezza);
    return larghezza;
}

void KvaGriglia::larghezzaCambiata(int colonna, int nuova) {
    if (adattandoColonne_) return;
    larghezzeRichieste_.insert(colonna, nuova);
    if (bordoTrascinato_ && !inApplicazione_) {
        // The user's own width, which later fits keep.
        sceltePerMano_.insert(colonna);
        return;
    }
    sceltePerMano_.remove(colonna);
    if (!inApplicazione_ && vista_->isVisible()) colonneNellaVista();
}

// Columns wider together than the view give room in proportion to what each
// has beyond its narrowest width, down to it and no further; columns that
// fit take the widths they ask for (and with "Adatta" fill the view).
void KvaGriglia::colonneNellaVista() {
    // A layout being applied fits its columns once they are all in place.
    if (adattandoColonne_ || inApplicazione_) return;
    const QScopedValueRollback<bool> inCorso(adattandoColonne_, true);
    QHeaderView* h = vista_->header();
    const int spazio = vista_->viewport()->width();
    if (spazio <= 0) return;
    const KvaRowSetModel::RigheFerme ferme(*modello_);
    struct Colonna { int c, richiesta, minima; };
    std::vector<Colonna> colonne;
    qint64 richiesta = 0, minima = 0;
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (c < 0 || c >= modello_->columnCount() || h->isSectionHidden(c)) continue;
        if (!larghezzeRichieste_.contains(c)) larghezzeRichieste_.insert(c, h->sectionSize(c));
        const int m = larghezzaMinima(c);
        colonne.push_back({c, std::max(m, larghezzaRichiesta(c)), m});
        richiesta += colonne.back().richiesta;
        minima += m;
    }
    if (colonne.empty()) return;
    std::vector<int> larghe;
    for (const Colonna& col : colonne) larghe.push_back(col.richiesta);
    if (richiesta <= spazio) {
        if (larghezzaAutomatica_ && richiesta > 0) {
            int data = 0;
            for (size_t i = 0; i < colonne.size(); ++i) data += larghe[i] = int(colonne[i].richiesta * spazio / richiesta);
            larghe.back() += spazio - data;
        }
    } else if (minima >= spazio) {
        for (size_t i = 0; i < colonne.size(); ++i) larghe[i] = colonne[i].minima;
    } else {
        const qint64 eccesso = richiesta - spazio;
        const qint64 margine = richiesta - minima;
        qint64 tolto = 0;
        for (size_t i = 0; i < colonne.size(); ++i) {
            const int cede = int(eccesso * (colonne[i].richiesta - colonne[i].minima) / margine);
            larghe[i] -= cede;
            tolto += cede;
        }
        // What the rounding left goes to the columns that still have room.
        for (size_t i = 0; i < colonne.size() && tolto < eccesso; ++i) {
            const int cede = int(std::min<qint64>(eccesso - tolto, larghe[i] - colonne[i].minima));
            larghe[i] -= cede;
            tolto += cede;
        }
    }
    for (size_t i = 0; i < colonne.size(); ++i)
        if (h->sectionSize(colonne[i].c) != larghe[i]) h->resizeSection(colonne[i].c, larghe[i]);
}

QString KvaGriglia::chiaveGruppo(const QModelIndex& gruppo) const {
    QStringList parti;
    for (const QVariant& v : gruppi_->percorso(gruppo)) parti << (v.isNull() ? QStringLiteral("\x01") : Campo(v).asString());
    return parti.join(QChar(0x1f));
}

void KvaGriglia::preparaGruppi() {
    std::function<void(const QModelIndex&)> visita = [&](const QModelIndex& padre) {
        for (int r = 0; r < gruppi_->rowCount(padre); ++r) {
            const QModelIndex i = gruppi_->index(r, 0, padre);
            if (gruppi_->tipoRiga(i) != KvaModelloGruppi::Gruppo) continue;
            vista_->setFirstColumnSpanned(r, padre, true);
            if (!gruppiChiusi_.contains(chiaveGruppo(i))) vista_->expand(i);
            visita(i);
        }
    };
    visita({});
}

void KvaGriglia::raggruppa(const QStringList& campi) {
    const LayoutColonne layout = layoutColonne();
    const int corrente = rigaCorrente();
    std::vector<int> colonne;
    QStringList validi;
    for (const QString& campo : campi) {
        const int c = modello_->colonnaDi(campo);
        if (c >= 0) {
            colonne.push_back(c);
            validi << modello_->colonna(c).campo;
        }
    }
    campiGruppo_ = validi;
    gruppiChiusi_.clear();
    if (validi.isEmpty()) {
        vista_->setModel(proxy_);
        vista_->setRootIsDecorated(false);
    } else {
        if (!gruppi_) gruppi_ = new KvaModelloGruppi(modello_, this);
        gruppi_->impostaRaggruppamento(colonne);
        vista_->setModel(gruppi_);
        vista_->setRootIsDecorated(true);
    }
    collegaVista();
    applicaLayout(layout);
    if (raggruppata()) preparaGruppi();
    minimeDaRicalcolare();
    impostaLarghezzaAutomatica(larghezzaAutomatica_);
    if (corrente >= 0) impostaCorrenteSenzaScorrere(corrente);
    assicuraRigaCorrente();
    casella_->aggiorna();
}

void KvaGriglia::mostraCasellaRaggruppamento(bool v) { casella_->setVisible(v); }

bool KvaGriglia::casellaRaggruppamentoVisibile() const { return !casella_->isHidden(); }

QWidget* KvaGriglia::casellaRaggruppamento() const { return casella_; }

bool KvaGriglia::rilascioSullaCasella(const QMimeData* dati) {
    if (!dati || !dati->hasFormat(TipoColonnaTrascinata)) return false;
    aggiungiRaggruppamento(QString::fromUtf8(dati->data(TipoColonnaTrascinata)));
    return true;
}

void KvaGriglia::aggiungiRaggruppamento(const QString& campo) {
    if (campiGruppo_.contains(campo, Qt::CaseInsensitive)) return;
    raggruppa(campiGruppo_ + QStringList{campo});
}

void KvaGriglia::togliRaggruppamento(const QString& campo) {
    QStringList campi = campiGruppo_;
    campi.removeIf([&campo](const QString& c) { return c.compare(campo, Qt::CaseInsensitive) == 0; });
    raggruppa(campi);
}

bool KvaGriglia::eventFilter(QObject* oggetto, QEvent* evento) {
    // A width changed while a mouse button is held on the header (or by a
    // double click on a border) is the user's.
    if (oggetto == vista_->header()->viewport()) {
        if (evento->type() == QEvent::MouseButtonPress || evento->type() == QEvent::MouseButtonDblClick)
            bordoTrascinato_ = true;
        else if (evento->type() == QEvent::MouseButtonRelease)
            bordoTrascinato_ = false;
    }
    // A header pulled down or up out of the header row onto the group-by box
    // groups by its column; moving it along the row still moves the column.
    if (oggetto != vista_->header()->viewport() || casella_->isHidden()) return QWidget::eventFilter(oggetto, evento);
    if (evento->type() == QEvent::MouseButtonPress) {
        auto* e = static_cast<QMouseEvent*>(evento);
        puntoPremuto_ = e->position().toPoint();
        colonnaPremuta_ = e->button() == Qt::LeftButton ? vista_->header()->logicalIndexAt(puntoPremuto_) : -1;
    } else if (evento->type() == QEvent::MouseMove && colonnaPremuta_ >= 0) {
        auto* e = static_cast<QMouseEvent*>(evento);
        const QPoint p = e->position().toPoint();
        const bool fuori = p.y() < 0 || p.y() > vista_->header()->height();
        if ((e->buttons() & Qt::LeftButton) && fuori &&
            (p - puntoPremuto_).manhattanLength() >= QApplication::startDragDistance()) {
            const int colonna = colonnaPremuta_;
            colonnaPremuta_ = -1;
            trascinaIntestazione(colonna);
            return true;
        }
    } else if (evento->type() == QEvent::MouseButtonRelease) {
        colonnaPremuta_ = -1;
    }
    return QWidget::eventFilter(oggetto, evento);
}

void KvaGriglia::trascinaIntestazione(int colonna) {
    if (colonna < 0 || colonna >= modello_->columnCount()) return;
    auto* dati = new QMimeData;
    dati->setData(TipoColonnaTrascinata, modello_->colonna(colonna).campo.toUtf8());
    auto* drag = new QDrag(vista_->header());
    drag->setMimeData(dati);
    const QString testo = modello_->headerData(colonna, Qt::Horizontal).toString();
    const QFontMetrics m = vista_->header()->fontMetrics();
    QPixmap figura(m.horizontalAdvance(testo) + 12, m.height() + 6);
    figura.fill(palette().color(QPalette::Button));
    QPainter disegno(&figura);
    disegno.drawRect(figura.rect().adjusted(0, 0, -1, -1));
    disegno.drawText(figura.rect(), Qt::AlignCenter, testo);
    disegno.end();
    drag->setPixmap(figura);
    drag->exec(Qt::MoveAction);
}

bool KvaGriglia::righeNellOrdineLetto() const {
    return vista_->header()->sortIndicatorSection() < 0 && !static_cast<const ProxyOrdinamento*>(proxy_)->filtro &&
           !raggruppata();
}

void KvaGriglia::impostaFiltroRighe(std::function<bool(int)> filtro) {
    auto* p = static_cast<ProxyOrdinamento*>(proxy_);
    p->filtro = std::move(filtro);
    p->rifiltra();
    minimeDaRicalcolare();
}

void KvaGriglia::rifiltra() {
    static_cast<ProxyOrdinamento*>(proxy_)->rifiltra();
    minimeDaRicalcolare();
    assicuraRigaCorrente();
}

void KvaGriglia::impostaRigheAdattate(bool v) {
    vista_->setUniformRowHeights(!v);
    vista_->setWordWrap(v);
    vista_->setTextElideMode(v ? Qt::ElideNone : Qt::ElideRight);
    // A column resized lays its rows out again.
    if (v) connect(vista_->header(), &QHeaderView::sectionResized, vista_, &VistaGriglia::disponiRighePiuTardi, Qt::UniqueConnection);
    vista_->doItemsLayout();
}

void KvaGriglia::impostaTestoTrascinamento(std::function<QString(int, int)> testo) {
    testoTrascinamento_ = std::move(testo);
}

QString KvaGriglia::testoTrascinamento(int riga, int colonna) const {
    return testoTrascinamento_ && riga >= 0 ? testoTrascinamento_(riga, colonna) : QString();
}

void KvaGriglia::espandiTutto() {
    if (!raggruppata()) return;
    gruppiChiusi_.clear();
    vista_->expandAll();
}

void KvaGriglia::comprimiTutto() {
    if (!raggruppata()) return;
    std::function<void(const QModelIndex&)> visita = [&](const QModelIndex& padre) {
        for (int r = 0; r < gruppi_->rowCount(padre); ++r) {
            const QModelIndex i = gruppi_->index(r, 0, padre);
            if (gruppi_->tipoRiga(i) != KvaModelloGruppi::Gruppo) continue;
            gruppiChiusi_.insert(chiaveGruppo(i));
            visita(i);
        }
    };
    visita({});
    vista_->collapseAll();
}

// ---- footer ----------------------------------------------------------------

void KvaGriglia::impostaSomma(const QString& campo, TipoSomma tipo) {
    const int c = modello_->colonnaDi(campo);
    if (c < 0) return;
    modello_->modificaColonna(c, [&](ColonnaGriglia& col) { col.somma = tipo; });
    // Group footers appear or go with the first or last sum.
    if (gruppi_) gruppi_->impostaPiediGruppo(true);
    piede_->update();
}

void KvaGriglia::mostraPiede(bool v) {
    piede_visibile_ = v;
    piede_->setVisible(v);
}

bool KvaGriglia::piedeVisibile() const { return piede_visibile_; }

QVariant KvaGriglia::valorePiede(const QString& campo) const {
    const int c = modello_->colonnaDi(campo);
    return c < 0 ? QVariant() : modello_->sommaTutte(c);
}

QString KvaGriglia::testoPiede(const QString& campo) const {
    const int c = modello_->colonnaDi(campo);
    return c < 0 ? QString() : modello_->testoSomma(c, modello_->sommaTutte(c));
}

// ---- rows ------------------------------------------------------------------

int KvaGriglia::rigaSorgente(const QModelIndex& i) const {
    if (!i.isValid()) return -1;
    if (raggruppata()) return gruppi_->rigaSorgente(i);
    return proxy_->mapToSource(i).row();
}

QModelIndex KvaGriglia::indiceVista(int riga, int colonna) const {
    if (riga < 0 || riga >= modello_->rowCount()) return {};
    if (raggruppata()) return gruppi_->indiceDi(riga, colonna);
    return proxy_->mapFromSource(modello_->index(riga, colonna));
}

int KvaGriglia::rigaCorrente() const { return rigaSorgente(vista_->currentIndex()); }

void KvaGriglia::impostaRigaCorrente(int riga) {
    const int colonna = vista_->currentIndex().isValid() ? vista_->currentIndex().column() : 0;
    const QModelIndex i = indiceVista(riga, colonna);
    if (!i.isValid()) return;
    if (raggruppata())
        for (QModelIndex p = i.parent(); p.isValid(); p = p.parent()) vista_->expand(p);
    vista_->setCurrentIndex(i);
    vista_->scrollTo(i);
}

std::vector<int> KvaGriglia::righeVisualizzate() const {
    if (raggruppata()) return gruppi_->righeInOrdine();
    std::vector<int> righe;
    righe.reserve(size_t(proxy_->rowCount()));
    for (int r = 0; r < proxy_->rowCount(); ++r) righe.push_back(proxy_->mapToSource(proxy_->index(r, 0)).row());
    return righe;
}

std::vector<int> KvaGriglia::righeSelezionate() const {
    QSet<int> scelte;
    for (const QModelIndex& i : vista_->selectionModel()->selectedRows()) {
        const int r = rigaSorgente(i);
        if (r >= 0) scelte.insert(r);
    }
    // The focused row counts as selected when nothing else is.
    if (scelte.isEmpty() && rigaCorrente() >= 0) scelte.insert(rigaCorrente());
    std::vector<int> righe;
    for (int r : righeVisualizzate())
        if (scelte.contains(r)) righe.push_back(r);
    return righe;
}

void KvaGriglia::impostaSelezioneMultipla(bool v) {
    vista_->setSelectionMode(v ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void KvaGriglia::impostaCorrenteSenzaScorrere(int riga) {
    // Neither scrolling nor opening the groups the user closed.
    const QModelIndex i = indiceVista(riga, 0);
    if (i.isValid())
        vista_->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void KvaGriglia::assicuraRigaCorrente() {
    // Like a dataset, a grid with rows always has a current row: the first
    // one in sight.
    if (rigaCorrente() < 0 && !raggruppata()) {
        // Without groups the first row in sight is the view's first.
        if (proxy_->rowCount() > 0) impostaCorrenteSenzaScorrere(proxy_->mapToSource(proxy_->index(0, 0)).row());
    } else if (rigaCorrente() < 0) {
        for (int r : righeVisualizzate()) {
            bool visibile = true;
            for (QModelIndex p = indiceVista(r).parent(); p.isValid() && visibile; p = p.parent())
                visibile = vista_->isExpanded(p);
            if (visibile) {
                impostaCorrenteSenzaScorrere(r);
                break;
            }
        }
    }
    correnteCambiata();
}

void KvaGriglia::correnteCambiata() {
    const int riga = rigaCorrente();
    if (dettaglio_) {
        RowSet* rs = rowSetDettaglio(riga);
        if (dettaglio_->rowSet() != rs) dettaglio_->impostaRowSet(rs);
    }
    if (riga != ultimaCorrente_) {
        ultimaCorrente_ = riga;
        emit rigaCorrenteCambiata(riga);
    }
}

void KvaGriglia::impostaLarghezzaAutomatica(bool v) {
    larghezzaAutomatica_ = v;
    if (vista_->isVisible()) colonneNellaVista();
}

void KvaGriglia::impostaAnteprima(const QString& campo, int righeMassime) {
    vista_->setUniformRowHeights(campo.isEmpty());
    modello_->impostaAnteprima(campo, righeMassime);
    vista_->doItemsLayout();
}

void KvaGriglia::impostaColoriSelezione(const QColor& sfondo, const QColor& testo) {
    QPalette p = vista()->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::Highlight, sfondo);
        p.setColor(g, QPalette::HighlightedText, testo);
    }
    vista()->setPalette(p);
}

void KvaGriglia::impostaTestoVuoto(const QString& testo) {
    testoVuoto_ = testo;
    vista_->viewport()->update();
}

// ---- layout ----------------------------------------------------------------

LayoutColonne KvaGriglia::layoutColonne() const {
    LayoutColonne l;
    const QHeaderView* h = vista_->header();
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (c < 0 || c >= modello_->columnCount()) continue;
        const QString campo = modello_->colonna(c).campo;
        l.ordine << campo;
        // The width asked for: a column narrowed to a small view opens again
        // as wide in a larger one.
        if (h->isSectionHidden(c)) l.nascoste << campo;
        else l.larghezze.insert(campo, larghezzaRichiesta(c));
    }
    const int ordinata = h->sortIndicatorSection();
    if (vista_->isSortingEnabled() && ordinata >= 0 && ordinata < modello_->columnCount()) {
        l.ordinamento = modello_->colonna(ordinata).campo;
        l.discendente = h->sortIndicatorOrder() == Qt::DescendingOrder;
    }
    return l;
}

void KvaGriglia::applicaLayout(const LayoutColonne& l) {
    if (l.ordine.isEmpty()) return;
    inApplicazione_ = true;
    QHeaderView* h = vista_->header();
    int destinazione = 0;
    for (const QString& campo : l.ordine) {
        const int c = modello_->colonnaDi(campo);
        if (c < 0 || c >= h->count()) continue;
        const int da = h->visualIndex(c);
        if (da != destinazione) h->moveSection(da, destinazione);
        ++destinazione;
    }
    auto contiene = [](const QStringList& lista, const QString& campo) { return lista.contains(campo, Qt::CaseInsensitive); };
    for (int c = 0; c < modello_->columnCount() && c < h->count(); ++c) {
        const QString campo = modello_->colonna(c).campo;
        if (contiene(l.nascoste, campo)) h->setSectionHidden(c, true);
        else if (contiene(l.ordine, campo)) h->setSectionHidden(c, false);
        for (auto it = l.larghezze.cbegin(); it != l.larghezze.cend(); ++it)
            if (it.key().compare(campo, Qt::CaseInsensitive) == 0 && it.value() > 0) {
                h->resizeSection(c, it.value());
                larghezzaCambiata(c, it.value());
            }
    }
    const int ordinata = l.ordinamento.isEmpty() ? -1 : modello_->colonnaDi(l.ordinamento);
    const Qt::SortOrder verso = l.discendente ? Qt::DescendingOrder : Qt::AscendingOrder;
    if (ordinata >= 0) {
        if (h->sortIndicatorSection() != ordinata || h->sortIndicatorOrder() != verso) vista_->sortByColumn(ordinata, verso);
    } else if (h->sortIndicatorSection() >= 0 && h->sortIndicatorSection() < modello_->columnCount()) {
        h->setSortIndicator(-1, Qt::AscendingOrder);
    }
    inApplicazione_ = false;
    if (vista_->isVisible()) colonneNellaVista();
}

void KvaGriglia::salvaLayout(const QString& finestra, const QString& utente) const {
    const QString chi = !utente.isEmpty() ? utente : (MDPrincipale ? MDPrincipale->UtenteConnesso : QString());
    std::unique_ptr<QSettings> s(layoutGriglia::impostazioni());
    layoutGriglia::scrivi(*s, layoutGriglia::gruppo(finestra, objectName(), chi), layoutColonne());
}

bool KvaGriglia::ripristinaLayout(const QString& finestra, const QString& utente) {
    const QString chi = !utente.isEmpty() ? utente : (MDPrincipale ? MDPrincipale->UtenteConnesso : QString());
    std::unique_ptr<QSettings> s(layoutGriglia::impostazioni());
    const auto l = layoutGriglia::leggi(*s, layoutGriglia::gruppo(finestra, objectName(), chi));
    if (!l) return false;
    applicaLayout(*l);
    return true;
}

// ---- export ----------------------------------------------------------------

TabellaEsportazione KvaGriglia::tabellaEsportazione() const {
    TabellaEsportazione t;
    const QHeaderView* h = vista_->header();
    std::vector<int> colonne;
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (c < 0 || c >= modello_->columnCount() || h->isSectionHidden(c)) continue;
        colonne.push_back(c);
        TabellaEsportazione::Colonna col;
        col.intestazione = modello_->headerData(c, Qt::Horizontal).toString();
        col.tipo = modello_->tipoColonna(c);
        col.formatoNumero = formati::mascheraNumero(modello_->colonna(c).formato);
        col.larghezza = h->sectionSize(c);
        t.colonne.push_back(col);
    }
    for (int r : righeVisualizzate()) {
        std::vector<QVariant> valori;
        std::vector<QString> testi;
        for (int c : colonne) {
            const QVariant v = modello_->valore(r, c);
            valori.push_back(v);
            testi.push_back(formati::formatta(v, modello_->tipoColonna(c), modello_->colonna(c).formato));
        }
        t.valori.push_back(std::move(valori));
        t.testi.push_back(std::move(testi));
    }
    return t;
}

void KvaGriglia::esportaCSV(const QString& file) const { esportazione::scriviCSV(tabellaEsportazione(), file); }

void KvaGriglia::esportaXLSX(const QString& file) const { esportazione::scriviXLSX(tabellaEsportazione(), file); }

// ---- master-detail -----------------------------------------------------------

void KvaGriglia::impostaDettaglio(std::function<RowSet(int)> carica) {
    caricaDettaglio_ = std::move(carica);
    if (!dettaglio_) {
        dettaglio_ = new KvaGriglia(divisore_);
        divisore_->addWidget(dettaglio_);
        rinomina();
        // The detail row sets follow the master rows they belong to.
        connect(modello_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int da, int a) {
            const auto dove = dettagli_.begin() + std::min<ptrdiff_t>(da, ptrdiff_t(dettagli_.size()));
            std::vector<std::unique_ptr<RowSet>> nuovi(size_t(a - da + 1));
            dettagli_.insert(dove, std::make_move_iterator(nuovi.begin()), std::make_move_iterator(nuovi.end()));
        });
        connect(modello_, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int da, int a) {
            for (int r = da; r <= a && size_t(r) < dettagli_.size(); ++r)
                if (dettagli_[size_t(r)] && dettaglio_->rowSet() == dettagli_[size_t(r)].get())
                    dettaglio_->impostaRowSet(nullptr);
            if (size_t(da) < dettagli_.size())
                dettagli_.erase(dettagli_.begin() + da, dettagli_.begin() + std::min<size_t>(size_t(a) + 1, dettagli_.size()));
        });
        connect(modello_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
            dettaglio_->impostaRowSet(nullptr);
            dettagli_.clear();
        });
    }
    dettaglio_->impostaRowSet(nullptr);
    dettagli_.clear();
    correnteCambiata();
}

RowSet* KvaGriglia::rowSetDettaglio(int riga) {
    if (!caricaDettaglio_ || riga < 0 || riga >= modello_->rowCount()) return nullptr;
    if (dettagli_.size() < size_t(modello_->rowCount())) dettagli_.resize(size_t(modello_->rowCount()));
    auto& d = dettagli_[size_t(riga)];
    if (!d) d = std::make_unique<RowSet>(caricaDettaglio_(riga));
    return d.get();
}

std::vector<std::pair<int, RowSet*>> KvaGriglia::dettagliCaricati() const {
    std::vector<std::pair<int, RowSet*>> out;
    for (size_t r = 0; r < dettagli_.size(); ++r)
        if (dettagli_[r]) out.emplace_back(int(r), dettagli_[r].get());
    return out;
}

// ---- drag and drop -----------------------------------------------------------

void KvaGriglia::impostaTrascinamento(const QString& nomeRegistro, const QStringList& campiChiave) {
    nomeRegistro_ = nomeRegistro;
    campiChiave_ = campiChiave;
    modello_->impostaTrascinabile(true);
    aggiornaTrascinamento();
}

PayloadRegistro KvaGriglia::payloadSelezione() const {
    if (!rowSet()) return {};
    return mimeRegistro::daRowSet(nomeRegistro_, *rowSet(), campiChiave_, righeSelezionate());
}

void KvaGriglia::impostaGestoreRilascio(std::function<bool(const PayloadRegistro&, int)> gestore) {
    gestoreRilascio_ = std::move(gestore);
    aggiornaTrascinamento();
}

void KvaGriglia::impostaAggiuntaConInsert(std::function<void()> aggiungi, const QString& campo) {
    aggiuntaInsert_ = std::move(aggiungi);
    campoInsert_ = campo;
}

bool KvaGriglia::rilascia(const PayloadRegistro& payload, int riga) {
    return gestoreRilascio_ && gestoreRilascio_(payload, riga);
}

void KvaGriglia::aggiornaTrascinamento() {
    const bool trascina = !nomeRegistro_.isEmpty();
    const bool rilascia = bool(gestoreRilascio_);
    vista_->setDragEnabled(trascina);
    vista_->setAcceptDrops(rilascia);
    vista_->viewport()->setAcceptDrops(rilascia);
    vista_->setDropIndicatorShown(false);
    vista_->setDragDropMode(trascina && rilascia ? QAbstractItemView::DragDrop
                            : trascina          ? QAbstractItemView::DragOnly
                            : rilascia          ? QAbstractItemView::DropOnly
                                                : QAbstractItemView::NoDragDrop);
}

void KvaDBUtils::AbilitaModificaGriglia(KvaGriglia* vista, bool abilita) {
    if (vista) vista->modello()->impostaSolaLettura(!abilita);
}
