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
