#include "core/Schermo.h"
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>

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

}  // namespace

void adattaFinestra(QWidget* finestra) {
    const QScreen* schermo = finestra->screen();
    if (!schermo) return;
    const QRect area = schermo->availableGeometry();
    const QMargins cornice = finestra->windowHandle() ? finestra->windowHandle()->frameMargins() : QMargins();
    const QSize spazio = area.size().shrunkBy(cornice);
    if (!finestra->property(Adattata).toBool()) {
        finestra->setProperty(Adattata, true);
        riduciMinimo(finestra, spazio);
        if (!entra(finestra->size(), spazio)) {
            finestra->resize(finestra->size().boundedTo(spazio));
            finestra->setWindowState(finestra->windowState() | Qt::WindowMaximized);
        }
    }
    if (finestra->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;
    const QRect esterno = finestra->geometry().marginsAdded(cornice);
    if (area.contains(esterno)) return;
    const int x = std::max(area.left(), std::min(esterno.left(), area.right() + 1 - esterno.width()));
    const int y = std::max(area.top(), std::min(esterno.top(), area.bottom() + 1 - esterno.height()));
    finestra->move(x, y);
}

}  // namespace schermo
