/*
 * Folds a dock widget into a tab on a strip along the window's edge and opens it over the content,
 * outside the dock layout. eventFilter() watches the tab, the dock and the window: entering or
 * dragging onto the tab opens the panel, and leaving either one starts a timer whose expiry folds
 * it, unless the pointer has come back or a popup is open. Pinning puts the dock into the layout
 * and hides the tab; fissato_ then blocks the automatic folding. Panels on the same side share one
 * strip and open one at a time.
 */
#include "core/PannelloAutoNascosto.h"
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

namespace {

// The tab of a folded panel; on a side strip its caption runs downwards.
class LinguettaPannello : public QToolButton {
public:
    LinguettaPannello(const QString& testo, bool verticale, QWidget* parent)
        : QToolButton(parent), verticale_(verticale) {
        setText(testo);
        setAutoRaise(true);
    }
    QSize sizeHint() const override {
        const QSize s = QToolButton::sizeHint();
        // A caption needing 90 x 24 asks for 24 x 90 on a side strip.
        return verticale_ ? s.transposed() : s;
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* e) override {
        if (!verticale_) return QToolButton::paintEvent(e);
        QStylePainter p(this);
        p.rotate(90);
        // Turning by 90 degrees alone would draw to the left of the widget; this shift brings it
        // back. In a tab 24 wide and 90 high the button is drawn as 90 x 24, its corner (0,0)
        // landing at (24,0) and (90,24) at (0,90).
        p.translate(0, -width());
        QStyleOptionToolButton o;
        initStyleOption(&o);
        o.rect = QRect(0, 0, height(), width());
        p.drawComplexControl(QStyle::CC_ToolButton, o);
    }

private:
    bool verticale_;
};

// The name is how panels of one side find their common strip. Any side other than left, top or
// bottom falls to the right, and areaStriscia() must agree.
QString nomeStriscia(Qt::DockWidgetArea lato) {
    switch (lato) {
    case Qt::LeftDockWidgetArea: return QStringLiteral("barraPannelliSinistra");
    case Qt::TopDockWidgetArea: return QStringLiteral("barraPannelliAlto");
    case Qt::BottomDockWidgetArea: return QStringLiteral("barraPannelliBasso");
    default: return QStringLiteral("barraPannelliDestra");
    }
}

Qt::ToolBarArea areaStriscia(Qt::DockWidgetArea lato) {
    switch (lato) {
    case Qt::LeftDockWidgetArea: return Qt::LeftToolBarArea;
    case Qt::TopDockWidgetArea: return Qt::TopToolBarArea;
    case Qt::BottomDockWidgetArea: return Qt::BottomToolBarArea;
    default: return Qt::RightToolBarArea;
    }
}

bool laterale(Qt::DockWidgetArea lato) { return lato == Qt::LeftDockWidgetArea || lato == Qt::RightDockWidgetArea; }

}  // namespace

PannelloAutoNascosto::PannelloAutoNascosto(QMainWindow* finestra, QDockWidget* dock, Qt::DockWidgetArea lato,
                                           Avvio avvio)
    : QObject(dock), finestra_(finestra), dock_(dock), lato_(lato) {
    setObjectName(QStringLiteral("pannelloAutoNascosto"));
    const QString nome = nomeStriscia(lato);
    striscia_ = finestra->findChild<QToolBar*>(nome, Qt::FindDirectChildrenOnly);
    if (!striscia_) {
        striscia_ = new QToolBar(finestra);
        striscia_->setObjectName(nome);
        striscia_->setMovable(false);
        striscia_->setFloatable(false);
        striscia_->setContextMenuPolicy(Qt::PreventContextMenu);
        finestra->addToolBar(areaStriscia(lato), striscia_);
    }
    linguetta_ = new LinguettaPannello(dock->windowTitle(), laterale(lato), striscia_);
    linguetta_->setObjectName(dock->objectName() + QStringLiteral("Linguetta"));
    azioneLinguetta_ = striscia_->addWidget(linguetta_);
    connect(linguetta_, &QToolButton::clicked, this, [this] { Apri(); });
    // A row dragged onto the tab opens the panel, to be dropped into it.
    linguetta_->setAcceptDrops(true);
    connect(dock, &QDockWidget::windowTitleChanged, linguetta_, &QToolButton::setText);

    // While unpinned the dock lies over other widgets, which would show through without a
    // background of its own.
    dock->setAutoFillBackground(true);
    if (avvio == Avvio::Fissato) {
        fissato_ = true;
        dock->setFeatures(QDockWidget::DockWidgetClosable);
        dock->setFloating(false);
        // A dock already placed in the window stays where it is; `lato` serves only one that has
        // no area yet.
        if (finestra->dockWidgetArea(dock) == Qt::NoDockWidgetArea) finestra->addDockWidget(lato, dock);
    } else {
        // Out of the layout but not floating, the dock stays a child of the window that
        // posiziona() can place freely.
        finestra->removeDockWidget(dock);
        dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
        dock->setFloating(false);
        dock->hide();
    }
    mostraLinguetta(!fissato_);

    attesa_.setSingleShot(true);
    attesa_.setInterval(AttesaChiusuraMs);
    connect(&attesa_, &QTimer::timeout, this, &PannelloAutoNascosto::VerificaChiusura);
    linguetta_->installEventFilter(this);
    dock->installEventFilter(this);
    finestra->installEventFilter(this);
}

PannelloAutoNascosto::~PannelloAutoNascosto() {
    // The tab is a child of the strip, not of this object, and would otherwise stay behind when
    // the dock goes.
    if (linguetta_) linguetta_->deleteLater();
}

PannelloAutoNascosto* PannelloAutoNascosto::Imposta(QMainWindow* finestra, const QString& nomeDock,
                                                    Qt::DockWidgetArea lato, Avvio avvio) {
    auto* dock = finestra->findChild<QDockWidget*>(nomeDock);
    if (!dock) return nullptr;
    // A second call for the same dock returns the existing panel and ignores the new side and
    // start mode.
    if (PannelloAutoNascosto* p = Di(dock)) return p;
    return new PannelloAutoNascosto(finestra, dock, lato, avvio);
}

void PannelloAutoNascosto::Dichiara(QMainWindow* finestra, std::initializer_list<Dichiarazione> pannelli) {
    for (const Dichiarazione& d : pannelli) Imposta(finestra, QString::fromUtf8(d.dock), d.lato, d.avvio);
}

PannelloAutoNascosto* PannelloAutoNascosto::Di(const QDockWidget* dock) {
    // Depends on the constructor making this object a direct child of the dock and giving it this
    // name.
    return dock ? dock->findChild<PannelloAutoNascosto*>(QStringLiteral("pannelloAutoNascosto"),
                                                         Qt::FindDirectChildrenOnly)
                : nullptr;
}

// isHidden() rather than !isVisible(): an open panel still counts as open while the window itself
// is not shown.
bool PannelloAutoNascosto::Aperto() const { return dock_ && !dock_->isHidden(); }

void PannelloAutoNascosto::Apri() {
    if (!dock_) return;
    // A folding still pending from an earlier leave would close the panel just opened.
    attesa_.stop();
    if (fissato_) {
        dock_->raise();
        return;
    }
    // Another panel of the same strip folds: one opens at a time.
    for (QDockWidget* altro : finestra_->findChildren<QDockWidget*>())
        if (PannelloAutoNascosto* p = Di(altro); p && p != this && p->striscia_ == striscia_) p->Chiudi();
    posiziona();
    dock_->show();
    dock_->raise();
}

void PannelloAutoNascosto::Chiudi() {
    attesa_.stop();
    // Reset by hand, since VerificaChiusura() does not fold while it is set and a stale value
    // would hold the panel open next time.
    sopraDock_ = false;
    if (dock_ && !fissato_) dock_->hide();
}

void PannelloAutoNascosto::Fissa(bool fissato) {
    if (!dock_ || fissato == fissato_) return;
    attesa_.stop();
    fissato_ = fissato;
    if (fissato) {
        dock_->setFeatures(QDockWidget::DockWidgetClosable);
        finestra_->addDockWidget(lato_, dock_);
        dock_->show();
        dock_->raise();
    } else {
        finestra_->removeDockWidget(dock_);
        dock_->setFeatures(QDockWidget::NoDockWidgetFeatures);
        dock_->setFloating(false);
        dock_->hide();
    }
    mostraLinguetta(!fissato);
}

// The strip goes away with its last tab.
void PannelloAutoNascosto::mostraLinguetta(bool visibile) {
    // In a tool bar the action governs whether the widget shows, so the action is hidden and not
    // the tab.
    if (azioneLinguetta_) azioneLinguetta_->setVisible(visibile);
    if (!striscia_) return;
    bool alcuna = false;
    // An action's visibility does not depend on the strip's, so this also works while the strip is
    // hidden.
    for (QAction* a : striscia_->actions()) alcuna = alcuna || a->isVisible();
    striscia_->setVisible(alcuna);
}

void PannelloAutoNascosto::VerificaChiusura() {
    if (fissato_ || sopraDock_ || sopraLinguetta_) return;
    // A list dropped down or a dialog opened from the panel has the pointer
    // now: the panel waits for it to close.
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) {
        // Checks again after each interval until the popup or dialog has closed.
        attesa_.start();
        return;
    }
    Chiudi();
}

void PannelloAutoNascosto::posiziona() {
    // The strip may have just been added: its place first.
    if (finestra_->layout()) finestra_->layout()->activate();
    // The strip is only as long as its tabs: the panel runs from the strip's
    // start to the end of the window's content.
    const QRect s = striscia_->geometry();
    const QRect centro = finestra_->centralWidget() ? finestra_->centralWidget()->geometry() : finestra_->rect();
    const QSize suggerita = dock_->sizeHint();
    if (laterale(lato_)) {
        // At least 300 and at most half the window: in a window 1000 wide a hint of 250 gives 300
        // and one of 700 gives 500. In a window 500 wide the upper limit is raised from 250 to
        // 300, because std::clamp needs its limits in order.
        const int larghezza = std::clamp(suggerita.width(), 300, std::max(300, finestra_->width() / 2));
        // QRect::right() is the last pixel inside, hence the + 1: a left strip covering 0 to 23
        // puts the panel at 24. On the right, a strip starting at 976 and a width of 300 give 676,
        // so the panel ends at 975.
        const int x = lato_ == Qt::RightDockWidgetArea ? s.left() - larghezza : s.right() + 1;
        dock_->setGeometry(x, s.top(), larghezza, std::max(s.bottom(), centro.bottom()) - s.top() + 1);
    } else {
        const int altezza = std::clamp(suggerita.height(), 200, std::max(200, finestra_->height() / 2));
        const int y = lato_ == Qt::BottomDockWidgetArea ? s.top() - altezza : s.bottom() + 1;
        dock_->setGeometry(s.left(), y, std::max(s.right(), centro.right()) - s.left() + 1, altezza);
    }
}

bool PannelloAutoNascosto::eventFilter(QObject* oggetto, QEvent* evento) {
    const QEvent::Type t = evento->type();
    if (oggetto == linguetta_ && t == QEvent::DragEnter) {
        Apri();
        // The tab itself refuses the drag and the event goes no further; the drop is for the panel
        // now open.
        evento->ignore();
        return true;
    } else if (oggetto == linguetta_ && (t == QEvent::Enter || t == QEvent::Leave)) {
        // Leaving only starts the timer, which gives the pointer time to cross from the tab to the
        // panel, where the dock's Enter stops it.
        sopraLinguetta_ = t == QEvent::Enter;
        if (sopraLinguetta_) Apri();
        else attesa_.start();
    } else if (oggetto == dock_ && (t == QEvent::Enter || t == QEvent::Leave)) {
        sopraDock_ = t == QEvent::Enter;
        if (sopraDock_) attesa_.stop();
        else attesa_.start();
    } else if (oggetto == dock_ && t == QEvent::Close && fissato_) {
        // The pinned panel's close button folds it back to its tab.
        Fissa(false);
        // The dock has already been hidden and its tab shown, so its own close handling is
        // skipped.
        return true;
    } else if (oggetto == finestra_ && t == QEvent::Resize && Aperto() && !fissato_) {
        // Outside the layout nothing else moves the open panel when the window changes size.
        posiziona();
    }
    return QObject::eventFilter(oggetto, evento);
}
