#include "core/PannelloAutoNascosto.h"
#include <QCoreApplication>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

struct FinestraConPannello {
    QMainWindow finestra;
    QDockWidget* dock = new QDockWidget("Bolle di Lavoro", &finestra);
    FinestraConPannello() {
        finestra.setCentralWidget(new QLabel("centro"));
        dock->setObjectName("dpBolle");
        dock->setWidget(new QLabel("registro"));
        finestra.addDockWidget(Qt::RightDockWidgetArea, dock);
        finestra.resize(900, 600);
        finestra.show();
    }
};

void invia(QObject* o, QEvent::Type t) {
    QEvent e(t);
    QCoreApplication::sendEvent(o, &e);
}

}  // namespace

TEST(PannelloAutoNascosto, PiegatoAlBordoSiApreAlPassaggioESiRipiega) {
    FinestraConPannello w;
    EXPECT_EQ(PannelloAutoNascosto::Imposta(&w.finestra, "nessuno", Qt::RightDockWidgetArea), nullptr);
    PannelloAutoNascosto* p = PannelloAutoNascosto::Imposta(&w.finestra, "dpBolle", Qt::RightDockWidgetArea);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(PannelloAutoNascosto::Di(w.dock), p);
    EXPECT_EQ(PannelloAutoNascosto::Imposta(&w.finestra, "dpBolle", Qt::RightDockWidgetArea), p);
    // Folded: out of the dock area, only its tab on the right edge.
    EXPECT_FALSE(p->Aperto());
    EXPECT_FALSE(w.dock->isVisible());
    EXPECT_EQ(w.finestra.dockWidgetArea(w.dock), Qt::NoDockWidgetArea);
    EXPECT_EQ(w.finestra.toolBarArea(p->Striscia()), Qt::RightToolBarArea);
    EXPECT_EQ(p->Linguetta()->text(), "Bolle di Lavoro");
    EXPECT_EQ(p->Linguetta()->objectName(), "dpBolleLinguetta");

    // Pointed at: open over the window, beside the strip.
    invia(p->Linguetta(), QEvent::Enter);
    EXPECT_TRUE(p->Aperto());
    EXPECT_TRUE(w.dock->isVisible());
    EXPECT_EQ(w.dock->geometry().right() + 1, p->Striscia()->geometry().left());
    EXPECT_EQ(w.dock->geometry().top(), p->Striscia()->geometry().top());
    EXPECT_EQ(w.dock->geometry().bottom(), w.finestra.centralWidget()->geometry().bottom());
    EXPECT_GE(w.dock->geometry().width(), 300);
    EXPECT_EQ(w.dock->parentWidget(), &w.finestra);

    // From the tab into the panel: it stays open.
    invia(p->Linguetta(), QEvent::Leave);
    invia(w.dock, QEvent::Enter);
    p->VerificaChiusura();
    EXPECT_TRUE(p->Aperto());
    // Out of both: it folds after the pause.
    invia(w.dock, QEvent::Leave);
    p->VerificaChiusura();
    EXPECT_FALSE(p->Aperto());
    // A click on the tab opens it too, and so does a drag over it.
    p->Linguetta()->click();
    EXPECT_TRUE(p->Aperto());
    p->Chiudi();
    QMimeData dati;
    dati.setText("riga");
    QDragEnterEvent trascina(QPoint(2, 2), Qt::CopyAction, &dati, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(p->Linguetta(), &trascina);
    EXPECT_TRUE(p->Aperto());
    EXPECT_FALSE(trascina.isAccepted());
}

// Pinned, the panel is docked at its edge, its tab and strip gone, and it
// stays open whatever the pointer does; its close button folds it back.
TEST(PannelloAutoNascosto, FissatoRestaApertoFinoAllaChiusura) {
    FinestraConPannello w;
    PannelloAutoNascosto* p = PannelloAutoNascosto::Imposta(&w.finestra, "dpBolle", Qt::RightDockWidgetArea);
    ASSERT_NE(p, nullptr);
    p->Fissa(true);
    EXPECT_TRUE(p->Fissato());
    EXPECT_TRUE(w.dock->isVisible());
    EXPECT_EQ(w.finestra.dockWidgetArea(w.dock), Qt::RightDockWidgetArea);
    EXPECT_FALSE(p->Striscia()->isVisible());
    invia(w.dock, QEvent::Enter);
    invia(w.dock, QEvent::Leave);
    p->VerificaChiusura();
    p->Chiudi();
    EXPECT_TRUE(p->Aperto());

    EXPECT_TRUE(w.dock->features() & QDockWidget::DockWidgetClosable);
    w.dock->close();
    EXPECT_FALSE(p->Fissato());
    EXPECT_FALSE(p->Aperto());
    EXPECT_EQ(w.finestra.dockWidgetArea(w.dock), Qt::NoDockWidgetArea);
    EXPECT_TRUE(p->Striscia()->isVisible());
    EXPECT_TRUE(p->Linguetta()->isVisible());
    p->Linguetta()->click();
    EXPECT_TRUE(p->Aperto());
}

// A window declares its panels one line each. The folded ones leave the dock
// area for their edge's strip, tabs in the order declared; a pinned one stays
// docked where it stands (above the dock added after it) until its close
// button folds it; a dock the window has not made is passed over.
TEST(PannelloAutoNascosto, DichiaratiPiegatiOFissatiSulBordo) {
    QMainWindow finestra;
    finestra.setCentralWidget(new QLabel("centro"));
    auto dock = [&](const char* nome, Qt::DockWidgetArea area) {
        auto* d = new QDockWidget(nome, &finestra);
        d->setObjectName(nome);
        d->setWidget(new QLabel(nome));
        finestra.addDockWidget(area, d);
        return d;
    };
    QDockWidget* clienti = dock("dockClienti", Qt::RightDockWidgetArea);
    QDockWidget* fornitori = dock("dockFornitori", Qt::RightDockWidgetArea);
    finestra.tabifyDockWidget(clienti, fornitori);
    QDockWidget* ddt = dock("dockDDT", Qt::LeftDockWidgetArea);
    QDockWidget* note = dock("dockNote", Qt::LeftDockWidgetArea);
    QDockWidget* lotti = dock("dockLotti", Qt::LeftDockWidgetArea);
    using A = PannelloAutoNascosto::Avvio;
    PannelloAutoNascosto::Dichiara(&finestra, {
        {"dockFornitori", Qt::RightDockWidgetArea},
        {"dockClienti", Qt::RightDockWidgetArea},
        {"dockAllegati", Qt::BottomDockWidgetArea},
        {"dockDDT", Qt::LeftDockWidgetArea, A::Fissato},
        {"dockLotti", Qt::LeftDockWidgetArea},
    });
    finestra.resize(900, 600);
    finestra.show();

    for (QDockWidget* d : {clienti, fornitori, lotti}) {
        PannelloAutoNascosto* p = PannelloAutoNascosto::Di(d);
        ASSERT_NE(p, nullptr) << d->objectName().toStdString();
        EXPECT_FALSE(p->Aperto());
        EXPECT_EQ(finestra.dockWidgetArea(d), Qt::NoDockWidgetArea);
        EXPECT_TRUE(p->Linguetta()->isVisible());
    }
    PannelloAutoNascosto* destra = PannelloAutoNascosto::Di(clienti);
    EXPECT_EQ(finestra.toolBarArea(destra->Striscia()), Qt::RightToolBarArea);
    QStringList linguette;
    for (QAction* a : destra->Striscia()->actions())
        linguette << destra->Striscia()->widgetForAction(a)->objectName();
    EXPECT_EQ(linguette, QStringList({"dockFornitoriLinguetta", "dockClientiLinguetta"}));
    EXPECT_EQ(finestra.findChild<QToolBar*>("barraPannelliBasso"), nullptr);
    EXPECT_EQ(PannelloAutoNascosto::Di(note), nullptr);

    // Pinned from the start: docked in its place, its tab hidden while the
    // left strip shows the folded panel declared after it.
    PannelloAutoNascosto* fissato = PannelloAutoNascosto::Di(ddt);
    ASSERT_NE(fissato, nullptr);
    EXPECT_TRUE(fissato->Fissato());
    EXPECT_TRUE(ddt->isVisible());
    EXPECT_EQ(finestra.dockWidgetArea(ddt), Qt::LeftDockWidgetArea);
    EXPECT_LT(ddt->geometry().top(), note->geometry().top());
    EXPECT_FALSE(fissato->Linguetta()->isVisible());
    EXPECT_EQ(fissato->Striscia(), PannelloAutoNascosto::Di(lotti)->Striscia());
    EXPECT_TRUE(fissato->Striscia()->isVisible());
    invia(ddt, QEvent::Leave);
    fissato->VerificaChiusura();
    EXPECT_TRUE(fissato->Aperto());

    // Opened by its tab, one panel of a strip at a time.
    invia(destra->Linguetta(), QEvent::Enter);
    EXPECT_TRUE(destra->Aperto());
    PannelloAutoNascosto::Di(fornitori)->Linguetta()->click();
    EXPECT_TRUE(PannelloAutoNascosto::Di(fornitori)->Aperto());
    EXPECT_FALSE(destra->Aperto());

    // The pinned panel's close button folds it to a tab of its own.
    ddt->close();
    EXPECT_FALSE(fissato->Fissato());
    EXPECT_FALSE(fissato->Aperto());
    EXPECT_EQ(finestra.dockWidgetArea(ddt), Qt::NoDockWidgetArea);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_TRUE(fissato->Linguetta()->isVisible());
}
