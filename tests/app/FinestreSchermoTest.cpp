// Every window the program registers opens within the screen: neither its
// minimum size nor the size it opens with asks for more than the screen's
// available area. Its central grid shows a first screen of rows, no grid
// shows a column narrower than its caption, no button it shows is squashed
// to nothing, and no caption of a button or a tab is elided. A dialog opens
// centred on the window that opened it and is left with Escape and with a
// button of its own.
#include "app/RegistrazioniProgramma.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/Schermo.h"
#include "core/TFormGestione.h"
#include "core/grid/KvaGriglia.h"
#include "support/ColonneGriglia.h"
#include "support/DbTest.h"
#include "support/ProcessoFiglio.h"
#include "support/TestiInteri.h"
#include <QAbstractButton>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTreeView>
#include <QWindow>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>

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
    for (const QWidget* p = w->parentWidget(); p; p = p->isWindow() ? nullptr : p->parentWidget())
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
    }
    for (KvaGriglia* g : w->findChildren<KvaGriglia*>())
        if (g->isVisible())
            for (const QString& d : didascalieTagliate(g)) difetti << "griglia " + g->objectName() + " " + d;
    for (const QAbstractButton* b : w->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->height() < b->minimumSizeHint().height() / 2)
            difetti << QString("pulsante %1 \"%2\" in %3 %4")
                           .arg(b->objectName(), b->text(), b->parentWidget()->objectName(), testo(b->size()));
    difetti << didascalieElise(w);
    return difetti;
}

// The buttons that leave a dialog, by the first word of their caption
// ("ANNULLA", "Chiudi finestra"), in the order they are tried.
const QStringList PulsantiDiUscita{"esci", "chiudi", "annulla", "fine", "ok", "cancel"};

QAbstractButton* pulsanteDiUscita(const QWidget* w) {
    for (const QString& parola : PulsantiDiUscita)
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
            if (b->isVisible() && b->isEnabled() &&
                b->text().remove('&').trimmed().section(' ', 0, 0).toLower() == parola)
                return b;
    return nullptr;
}

// Where a dialog's frame belongs: centred on its parent's frame, then moved
// inside the area if it sticks out.
QPoint alCentroDi(const QRect& genitore, const QSize& cornice, const QRect& area) {
    QRect r(QPoint(0, 0), cornice);
    r.moveCenter(genitore.center());
    return {std::max(area.left(), std::min(r.left(), area.right() + 1 - r.width())),
            std::max(area.top(), std::min(r.top(), area.bottom() + 1 - r.height()))};
}

void chiudi(QWidget* w) {
    w->close();
    w->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

TEST_F(FinestreNelloSchermo, OgniFinestraRegistrataSiApreNelloSchermo) {
    registraFinestreProgramma();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QStringList classi = registroFinestre().finestre();
    ASSERT_GT(classi.size(), 40);
    // The program's main window across the top of the screen, with its menu
    // bar as the program's has: every other window opens below it, and the
    // menu stays in reach.
    QMainWindow principale;
    principale.setProperty(schermo::FinestraDelProgramma, true);
    principale.setWindowTitle("Finestra principale");
    principale.menuBar()->addMenu("&Avvio")->addAction("&Login...");
    principale.setGeometry(QRect(area.topLeft(), QSize(area.width(), area.height() / 3)));
    principale.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&principale));
    QRect libera = area;
    libera.setTop(principale.menuBar()->mapToGlobal(QPoint(0, principale.menuBar()->height())).y());
    ASSERT_GT(libera.top(), area.top());
    // The window every other one is opened from, away from the screen's
    // centre so that a dialog centred on the screen is told apart.
    QWidget genitore;
    genitore.setWindowTitle("Finestra di partenza");
    genitore.setGeometry(QRect(area.topLeft() + QPoint(40, 40), area.size() / 2));
    genitore.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&genitore));
    QStringList fuori;
    int dialoghi = 0;
    for (const QString& classe : classi) {
        QWidget* aperta = registroFinestre().apri(classe, &genitore);
        ASSERT_NE(aperta, nullptr) << classe.toStdString();
        QWidget* w = aperta->window();
        if (w == &genitore) {
            fuori << classe + " aperta dentro la finestra che la apre";
            chiudi(aperta);
            continue;
        }
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w)) << classe.toStdString();
        // What the window system does after the showing (a maximising) settles.
        QCoreApplication::processEvents();
        const QSize minima =
            w->minimumSize().expandedTo(w->minimumSizeHint()).grownBy(w->windowHandle()->frameMargins());
        if (!entra(minima, libera)) fuori << classe + " minima " + testo(minima);
        if (!libera.contains(w->frameGeometry()))
            fuori << classe + " aperta " + testo(w->frameGeometry().size()) + " in " +
                         QString("%1,%2").arg(w->frameGeometry().x()).arg(w->frameGeometry().y());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (entra(SchermoPortatile, area))
            for (const QString& d : difettiPrimaSchermata(w)) fuori << classe + " " + d;
        if (!schermo::dialogo(w)) {
            // Without a window manager every window is left with Escape
            // too, its exit shown or not; one with changes asks first ("No").
            risposte().azzera();
            if (auto* g = qobject_cast<TFormGestione*>(w); g && g->DatiModificati())
                risposte().push(KvaMessageDialog::EsitoNo);
            QTest::keyClick(w, Qt::Key_Escape);
            if (w->isVisible()) fuori << classe + " finestra che non si chiude con Esc";
            chiudi(w);
            continue;
        }
        ++dialoghi;
        const QPoint atteso = alCentroDi(genitore.frameGeometry(), w->frameGeometry().size(), libera);
        const QPoint scarto = w->frameGeometry().topLeft() - atteso;
        if (std::abs(scarto.x()) > 3 || std::abs(scarto.y()) > 3)
            fuori << classe + QString(" dialogo in %1,%2 invece di %3,%4")
                                  .arg(w->frameGeometry().x()).arg(w->frameGeometry().y())
                                  .arg(atteso.x()).arg(atteso.y());
        const QString uscita = pulsanteDiUscita(w) ? pulsanteDiUscita(w)->text() : QString();
        if (uscita.isEmpty()) fuori << classe + " dialogo senza un pulsante per uscire";
        QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Escape);
        if (w->isVisible()) fuori << classe + " dialogo non si chiude con Esc";
        chiudi(w);
        if (uscita.isEmpty()) continue;
        // Its button, on a new one.
        w = registroFinestre().apri(classe, &genitore)->window();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w)) << classe.toStdString();
        if (QAbstractButton* b = pulsanteDiUscita(w)) b->click();
        if (w->isVisible()) fuori << classe + " dialogo non si chiude con \"" + uscita + "\"";
        chiudi(w);
    }
    EXPECT_GT(dialoghi, 0);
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
