// Every window the program registers opens within the screen: neither its
// minimum size nor the size it opens with asks for more than the screen's
// available area. Its central grid shows a first screen of rows and every
// column in sight, and no button it shows is squashed to nothing.
#include "app/RegistrazioniProgramma.h"
#include "core/Schermo.h"
#include "core/grid/KvaGriglia.h"
#include "support/DbTest.h"
#include "support/ProcessoFiglio.h"
#include <QAbstractButton>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTreeView>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// Passes on any screen; FinestreSuSchermoPortatile runs it on 1366×768. The
// first screen of the central grids is asked for from that size on, the
// smallest the program is laid out for.
class FinestreNelloSchermo : public DbTest {
protected:
    void TearDown() override {
        registroFinestre().azzera();
        DbTest::TearDown();
    }
};

QString testo(const QSize& s) { return QString("%1×%2").arg(s.width()).arg(s.height()); }

bool entra(const QSize& s, const QRect& area) { return s.width() <= area.width() && s.height() <= area.height(); }

const QSize SchermoPortatile(1366, 768);

// The part of `w` not cut off by the widgets it lies in (a scroll area's
// viewport, the window's edge), in the window's coordinates.
QRect parteInVista(const QWidget* w) {
    QRect r(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        r &= QRect(p->mapTo(w->window(), QPoint(0, 0)), p->size());
    return r;
}

// What keeps the window's first screen from being read whole.
QStringList difettiPrimaSchermata(QWidget* w) {
    QStringList difetti;
    if (KvaGriglia* g = schermo::grigliaCentrale(w)) {
        // What of the view is in sight: a scroll area or the window's edge may cut it.
        QTreeView* v = g->vista();
        const QRect vista = parteInVista(v->viewport());
        const QString nome = "griglia " + g->objectName();
        const int righe = vista.height() / g->altezzaRiga();
        if (righe < schermo::RighePrimaSchermata) difetti << nome + QString(" mostra %1 righe").arg(righe);
        if (v->header()->length() > vista.width())
            difetti << nome + QString(" colonne %1 in %2").arg(v->header()->length()).arg(vista.width());
    }
    for (const QAbstractButton* b : w->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->height() < b->minimumSizeHint().height() / 2)
            difetti << QString("pulsante %1 \"%2\" in %3 %4")
                           .arg(b->objectName(), b->text(), b->parentWidget()->objectName(), testo(b->size()));
    return difetti;
}

}  // namespace

TEST_F(FinestreNelloSchermo, OgniFinestraRegistrataSiApreNelloSchermo) {
    registraFinestreProgramma();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QStringList classi = registroFinestre().finestre();
    ASSERT_GT(classi.size(), 40);
    QStringList fuori;
    for (const QString& classe : classi) {
        QWidget* aperta = registroFinestre().apri(classe, nullptr);
        ASSERT_NE(aperta, nullptr) << classe.toStdString();
        QWidget* w = aperta->window();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w)) << classe.toStdString();
        const QSize minima =
            w->minimumSize().expandedTo(w->minimumSizeHint()).grownBy(w->windowHandle()->frameMargins());
        if (!entra(minima, area)) fuori << classe + " minima " + testo(minima);
        if (!area.contains(w->frameGeometry()))
            fuori << classe + " aperta " + testo(w->frameGeometry().size()) + " in " +
                         QString("%1,%2").arg(w->frameGeometry().x()).arg(w->frameGeometry().y());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (entra(SchermoPortatile, area))
            for (const QString& d : difettiPrimaSchermata(w)) fuori << classe + " " + d;
        w->close();
        w->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(fuori.isEmpty()) << "schermo " << testo(area.size()).toStdString() << "\n"
                                 << fuori.join('\n').toStdString();
}

TEST(FinestreSuSchermoPortatile, OgniFinestraEntraIn1366x768) {
    const EsitoProcessoFiglio esito =
        eseguiTestSuSchermo("FinestreNelloSchermo.*", SchermoPortatile.width(), SchermoPortatile.height());
    EXPECT_TRUE(esito.riuscito()) << esito.uscita.toStdString();
}

// Without a window manager nobody moves or maximises a window but the
// program: each must open with its whole frame on the screen all the same.
TEST(FinestreSuSchermoPortatile, SenzaGestoreDiFinestreOgniFinestraEntraIn1366x768) {
    const EsitoProcessoFiglio esito =
        eseguiTestSuXvfb("FinestreNelloSchermo.*", SchermoPortatile.width(), SchermoPortatile.height());
    if (esito.codice < 0 && esito.uscita.startsWith("Xvfb non avviato")) GTEST_SKIP() << esito.uscita.toStdString();
    EXPECT_TRUE(esito.riuscito()) << esito.uscita.toStdString();
}
