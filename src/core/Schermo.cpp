#include "core/Schermo.h"
#include "core/grid/KvaGriglia.h"
#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <limits>

namespace schermo {
namespace {

const char* const Adattata = "kvaAdattataAlloSchermo";

QSize minima(const QWidget* w) { return w->minimumSize().expandedTo(w->minimumSizeHint()); }

bool entra(const QSize& s, const QSize& spazio) { return s.width() <= spazio.width() && s.height() <= spazio.height(); }

QScrollArea* areaScorrevole(QWidget* contenuto, QWidget* finestra) {
    auto* area = new QScrollArea(finestra);
    area->setObjectName("scrollContenuto");
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    // Tab goes from the last field of the content on, not to the frame around it.
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidget(contenuto);
    // Now, not on the layout's next turn: what the caller does right after
    // showing the window (load a record, focus a field) finds it visible.
    area->show();
    return area;
}

// False when the window has no content to move.
bool rendiScorrevole(QWidget* finestra) {
    if (auto* principale = qobject_cast<QMainWindow*>(finestra)) {
        QWidget* centrale = principale->centralWidget();
        if (!centrale || qobject_cast<QScrollArea*>(centrale)) return false;
        principale->takeCentralWidget();
        principale->setCentralWidget(areaScorrevole(centrale, principale));
        return true;
    }
    QLayout* disposizione = finestra->layout();
    if (!disposizione) return false;
    // setLayout takes the layout from the window, with the widgets it holds.
    auto* contenuto = new QWidget;
    contenuto->setLayout(disposizione);
    auto* nuova = new QVBoxLayout(finestra);
    nuova->setContentsMargins(0, 0, 0, 0);
    nuova->addWidget(areaScorrevole(contenuto, finestra));
    return true;
}

void riduciMinimo(QWidget* finestra, const QSize& spazio) {
    // A main window's content often grows once it is shown (the record its
    // registry opens fills it), so it always scrolls; any other window only
    // when it must.
    const bool scorre = qobject_cast<QMainWindow*>(finestra) || !entra(minima(finestra), spazio);
    if (scorre && rendiScorrevole(finestra) && finestra->layout()) finestra->layout()->activate();
    if (!entra(minima(finestra), spazio)) finestra->setMinimumSize(minima(finestra).boundedTo(spazio));
}

bool laterale(Qt::DockWidgetArea a, Qt::Orientation o) {
    return o == Qt::Horizontal ? (a == Qt::LeftDockWidgetArea || a == Qt::RightDockWidgetArea)
                               : (a == Qt::TopDockWidgetArea || a == Qt::BottomDockWidgetArea);
}

int lungo(const QSize& s, Qt::Orientation o) { return o == Qt::Horizontal ? s.width() : s.height(); }

// The docks on the sides across `o` give up to `mancante` pixels to the
// central content, each side by what it has beyond its docks' minimum.
void stringiDock(QMainWindow* finestra, Qt::Orientation o, int mancante) {
    struct Lato { QList<QDockWidget*> dock; int misura = 0; int minimo = 0; };
    QMap<int, Lato> lati;
    for (QDockWidget* d : finestra->findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly)) {
        const Qt::DockWidgetArea a = finestra->dockWidgetArea(d);
        if (d->isHidden() || d->isFloating() || !laterale(a, o)) continue;
        Lato& l = lati[int(a)];
        l.dock << d;
        l.misura = std::max(l.misura, lungo(d->size(), o));
        l.minimo = std::max(l.minimo, lungo(d->minimumSizeHint(), o));
    }
    int margine = 0;
    for (const Lato& l : lati) margine += std::max(0, l.misura - l.minimo);
    if (margine <= 0) return;
    for (const Lato& l : lati) {
        const int cede = std::min(l.misura - l.minimo, int(qint64(mancante) * (l.misura - l.minimo) / margine + 1));
        if (cede <= 0) continue;
        finestra->resizeDocks(l.dock, QList<int>(l.dock.size(), l.misura - cede), o);
    }
}

// The panels docked above and below the centre scroll their content, so
// that they give way below its minimum: false when none was left to.
bool pannelliScorrevoli(QMainWindow* finestra) {
    bool fatto = false;
    for (QDockWidget* d : finestra->findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly)) {
        QWidget* contenuto = d->widget();
        if (d->isHidden() || d->isFloating() || !laterale(finestra->dockWidgetArea(d), Qt::Vertical) || !contenuto ||
            qobject_cast<QScrollArea*>(contenuto))
            continue;
        d->setWidget(areaScorrevole(contenuto, d));
        fatto = true;
    }
    if (fatto) finestra->layout()->activate();
    return fatto;
}

// What a main window's central content needs is found first in the screen
// (the window grows up to `spazio`), then in its docks; only what is still
// missing scrolls.
void spazioAlCentro(QMainWindow* finestra, const QSize& spazio) {
    auto* area = qobject_cast<QScrollArea*>(finestra->centralWidget());
    if (!area || !area->widget()) return;
    finestra->layout()->activate();
    QSize manca = (area->widget()->minimumSizeHint() - area->size()).expandedTo(QSize(0, 0));
    if (manca.width() == 0 && manca.height() == 0) return;
    const QSize prima = finestra->size();
    const QSize dopo = (prima + manca).boundedTo(spazio).expandedTo(prima);
    if (dopo != prima) {
        finestra->resize(dopo);
        manca -= dopo - prima;
    }
    if (manca.width() > 0) stringiDock(finestra, Qt::Horizontal, manca.width());
    if (manca.height() > 0) {
        stringiDock(finestra, Qt::Vertical, manca.height());
        finestra->layout()->activate();
        const int ancora = area->widget()->minimumSizeHint().height() - area->height();
        if (ancora > 0 && pannelliScorrevoli(finestra)) stringiDock(finestra, Qt::Vertical, ancora);
    }
}

QRect areaDellaFinestra(const QWidget* finestra);

// A main window's content grows once it shows a record (a total, a longer
// caption): what it needs then is found again the same way, once the
// layout has settled.
class CentroCheCresce : public QObject {
public:
    CentroCheCresce(QMainWindow* finestra, QWidget* contenuto) : QObject(contenuto), finestra_(finestra) {}

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override {
        if (evento->type() == QEvent::LayoutRequest && oggetto == parent() && !inAttesa_) {
            inAttesa_ = true;
            QMetaObject::invokeMethod(this, [this] {
                inAttesa_ = false;
                const QScreen* schermo = finestra_->screen();
                if (!schermo || !finestra_->isVisible()) return;
                const QMargins cornice = finestra_->windowHandle() ? finestra_->windowHandle()->frameMargins() : QMargins();
                spazioAlCentro(finestra_, areaDellaFinestra(finestra_).size().shrunkBy(cornice));
                // Grown, it is kept inside the area.
                adattaFinestra(finestra_);
            }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QMainWindow* finestra_;
    bool inAttesa_ = false;
};

// The window's own "Esci" (or "Chiudi"), enabled: a toolbar action or a
// button, shown or not (a toolbar too narrow hides it behind its arrow).
QAction* azioneDiUscita(const QWidget* finestra) {
    for (QAction* a : finestra->findChildren<QAction*>()) {
        const QString t = a->text().remove('&').trimmed().section(' ', 0, 0).toLower();
        if (a->isEnabled() && (t == QLatin1String("esci") || t == QLatin1String("chiudi"))) return a;
    }
    return nullptr;
}

// Escape reaching the window itself (no control of it used the key, as a
// grid cancelling an edit does) leaves it: through its own "Esci" when it
// has one (which asks to save where the window asks), otherwise as its
// close box would.
class UscitaConEsc : public QObject {
public:
    UscitaConEsc(QWidget* finestra, bool conLaSuaUscita) : QObject(finestra), conLaSuaUscita_(conLaSuaUscita) {}

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override {
        if (evento->type() != QEvent::KeyPress || oggetto != parent()) return false;
        auto* tasto = static_cast<QKeyEvent*>(evento);
        if (tasto->key() != Qt::Key_Escape || tasto->modifiers() != Qt::NoModifier) return false;
        auto* finestra = static_cast<QWidget*>(parent());
        if (QAction* esci = conLaSuaUscita_ ? azioneDiUscita(finestra) : nullptr) esci->trigger();
        else finestra->close();
        return true;
    }

private:
    bool conLaSuaUscita_;
};

// The window's frame with its top left corner at `angolo`. Until the window
// manager has framed the window Qt knows no frame and would put the window's
// inside there, its title bar above it: the frame we expect is added.
void spostaCornice(QWidget* finestra, const QPoint& angolo, const QMargins& cornice) {
    const bool nota = finestra->windowHandle() && !finestra->windowHandle()->frameMargins().isNull();
    finestra->move(nota ? angolo : angolo + QPoint(cornice.left(), cornice.top()));
}

// The dialog's frame centred on its parent's; adattaFinestra then keeps it
// inside the area.
void centraDialogo(QWidget* finestra, const QRect& area, const QMargins& cornice) {
    const QWidget* genitore = genitoreDialogo(finestra);
    QRect esterno(QPoint(0, 0), finestra->size().grownBy(cornice));
    esterno.moveCenter(genitore ? genitore->frameGeometry().center() : area.center());
    spostaCornice(finestra, esterno.topLeft(), cornice);
}

// The program's main window, shown and not minimised; nullptr without one.
QWidget* finestraDelProgramma() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->property(FinestraDelProgramma).toBool() && w->isVisible() && !w->isMinimized()) return w;
    return nullptr;
}

// The first row of the screen below the main window's menu bar and the
// toolbars at its top; INT_MIN when it shows none.
int sottoIlMenu(const QWidget* principale) {
    int fondo = std::numeric_limits<int>::min();
    auto* barre = qobject_cast<const QMainWindow*>(principale);
    if (!barre) return fondo;
    const auto sotto = [&fondo](const QWidget* w) {
        if (w && w->isVisible()) fondo = std::max(fondo, w->mapToGlobal(QPoint(0, w->height())).y());
    };
    sotto(barre->menuWidget());
    for (QToolBar* t : barre->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
        if (!t->isFloating() && barre->toolBarArea(t) == Qt::TopToolBarArea) sotto(t);
    return fondo;
}

// The frame of a window not yet framed by the window manager is the one it
// gives the main window (none without a window manager).
QMargins corniceAttesa(const QWidget* finestra, const QWidget* principale) {
    const QMargins propria = finestra->windowHandle() ? finestra->windowHandle()->frameMargins() : QMargins();
    if (!propria.isNull() || !principale || principale == finestra || !principale->windowHandle() ||
        (finestra->windowFlags() & Qt::FramelessWindowHint))
        return propria;
    return principale->windowHandle()->frameMargins();
}

bool inDock(const QWidget* w, const QWidget* finestra) {
    for (const QWidget* p = w->parentWidget(); p && p != finestra; p = p->parentWidget())
        if (qobject_cast<const QDockWidget*>(p)) return true;
    return false;
}

// The screen's available area, for any window but the main one less the
// strip of the main window's menu and toolbars.
QRect areaDellaFinestra(const QWidget* finestra) {
    const QScreen* schermo = finestra->screen();
    if (!schermo) return {};
    QRect area = schermo->availableGeometry();
    const QWidget* principale = finestraDelProgramma();
    if (!principale || principale == finestra || principale->screen() != schermo) return area;
    // Without a window manager a window over the main menu would hide it
    // until the window is closed. A main window moved far down keeps nothing.
    const int sotto = sottoIlMenu(principale);
    if (sotto > area.top() && area.bottom() + 1 - sotto >= area.height() / 2) area.setTop(sotto);
    return area;
}


// A window maximised over the main menu is given the area below it instead.
// The window manager may maximise a window after it was shown (or its
// maximise button may be pressed): WindowStateChange tells.
void lasciaIlMenu(QWidget* finestra) {
    const QRect area = areaDellaFinestra(finestra);
    if (!(finestra->windowState() & Qt::WindowMaximized) || area == finestra->screen()->availableGeometry()) return;
    const QMargins cornice = corniceAttesa(finestra, finestraDelProgramma());
    finestra->setWindowState(finestra->windowState() & ~Qt::WindowMaximized);
    finestra->setGeometry(QRect(area.topLeft() + QPoint(cornice.left(), cornice.top()), area.size().shrunkBy(cornice)));
}

class MenuInVista : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override {
        if (evento->type() == QEvent::WindowStateChange && oggetto == parent())
            // Once the state has settled, not inside its change.
            QMetaObject::invokeMethod(this, [this] { lasciaIlMenu(static_cast<QWidget*>(parent())); },
                                      Qt::QueuedConnection);
        return false;
    }
};
}  // namespace

bool dialogo(const QWidget* finestra) {
    return finestra->isWindow() &&
           (qobject_cast<const QDialog*>(finestra) || finestra->windowType() == Qt::Dialog ||
            finestra->windowModality() != Qt::NonModal);
}

namespace {
QPointer<QWidget>& finestraInUso() {
    static QPointer<QWidget> finestra;
    return finestra;
}
}  // namespace

void annotaInput(QObject* destinatario, const QEvent* evento) {
    if ((evento->type() != QEvent::MouseButtonPress && evento->type() != QEvent::KeyPress) || !evento->spontaneous())
        return;
    if (auto* w = qobject_cast<QWidget*>(destinatario)) finestraInUso() = w->window();
}

QWidget* genitoreDialogo(const QWidget* finestra) {
    if (QWidget* p = finestra->parentWidget(); p && p->window()->isVisible()) return p->window();
    if (QWidget* inUso = finestraInUso(); inUso && inUso != finestra && inUso->isVisible()) return inUso;
    QWidget* attiva = QApplication::activeWindow();
    return attiva && attiva != finestra && attiva->isVisible() ? attiva : nullptr;
}

QPushButton* pulsanteEsci(QWidget* parent) {
    auto* esci = new QPushButton(QStringLiteral("Esci"), parent);
    esci->setObjectName(QStringLiteral("btnEsci"));
    QObject::connect(esci, &QPushButton::clicked, esci, [esci] { esci->window()->close(); });
    return esci;
}

KvaGriglia* grigliaCentrale(const QWidget* finestra) {
    const QVariant scelta = finestra->property("grigliaCentrale");
    if (scelta.isValid())
        return scelta.toString().isEmpty() ? nullptr : finestra->findChild<KvaGriglia*>(scelta.toString());
    KvaGriglia* migliore = nullptr;
    int areaMigliore = -1;
    for (KvaGriglia* g : finestra->findChildren<KvaGriglia*>()) {
        if (!g->isVisible() || inDock(g, finestra)) continue;
        const int area = g->width() * g->height();
        if (area > areaMigliore) {
            migliore = g;
            areaMigliore = area;
        }
    }
    return migliore;
}

QScrollArea* colonnaScorrevole(QLayout* contenuto, QWidget* parent) {
    auto* colonna = new QWidget;
    colonna->setLayout(contenuto);
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidget(colonna);
    area->setMinimumWidth(colonna->minimumSizeHint().width() +
                          area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area));
    area->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    return area;
}

void adattaFinestra(QWidget* finestra) {
    if (!finestra->screen()) return;
    const QRect area = areaDellaFinestra(finestra);
    const QMargins cornice = corniceAttesa(finestra, finestraDelProgramma());
    const QSize spazio = area.size().shrunkBy(cornice);
    if (!finestra->property(Adattata).toBool()) {
        finestra->setProperty(Adattata, true);
        if (KvaGriglia* g = grigliaCentrale(finestra)) g->impostaRigheMinime(RighePrimaSchermata);
        riduciMinimo(finestra, spazio);
        if (!entra(finestra->size(), spazio)) {
            // A window manager gives a maximised window the whole area; without
            // one the window keeps the place it was given, so it is given the
            // area's corner too. Below the main menu it is only given the area:
            // maximised it would cover the menu.
            finestra->setGeometry(QRect(area.topLeft() + QPoint(cornice.left(), cornice.top()),
                                        finestra->size().boundedTo(spazio)));
            if (area == finestra->screen()->availableGeometry())
                finestra->setWindowState(finestra->windowState() | Qt::WindowMaximized);
        }
        if (auto* principale = qobject_cast<QMainWindow*>(finestra)) {
            spazioAlCentro(principale, spazio);
            if (auto* centro = qobject_cast<QScrollArea*>(principale->centralWidget()); centro && centro->widget())
                centro->widget()->installEventFilter(new CentroCheCresce(principale, centro->widget()));
        }
        if (dialogo(finestra)) {
            // A QDialog has Escape of its own.
            if (!qobject_cast<QDialog*>(finestra)) finestra->installEventFilter(new UscitaConEsc(finestra, false));
            if (!(finestra->windowState() & Qt::WindowMaximized)) centraDialogo(finestra, area, cornice);
        } else if (!finestra->property(FinestraDelProgramma).toBool()) {
            // Without a window manager a window whose exit is missing or out
            // of sight could only be left by ending the program.
            finestra->installEventFilter(new UscitaConEsc(finestra, true));
        }
        if (!finestra->property(FinestraDelProgramma).toBool()) finestra->installEventFilter(new MenuInVista(finestra));
    }
    if (finestra->windowState() & (Qt::WindowFullScreen | Qt::WindowMinimized)) return;
    if (finestra->windowState() & Qt::WindowMaximized) lasciaIlMenu(finestra);
    const QRect esterno = finestra->geometry().marginsAdded(cornice);
    if (area.contains(esterno)) return;
    const int x = std::max(area.left(), std::min(esterno.left(), area.right() + 1 - esterno.width()));
    const int y = std::max(area.top(), std::min(esterno.top(), area.bottom() + 1 - esterno.height()));
    spostaCornice(finestra, QPoint(x, y), cornice);
}

}  // namespace schermo
