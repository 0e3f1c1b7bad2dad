// Every window the program registers opens within the screen: neither its
// minimum size nor the size it opens with asks for more than the screen's
// available area.
#include "app/RegistrazioniProgramma.h"
#include "support/DbTest.h"
#include "support/ProcessoFiglio.h"
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// Passes on any screen; FinestreSuSchermoPortatile runs it on 1366×768.
class FinestreNelloSchermo : public DbTest {
protected:
    void TearDown() override {
        registroFinestre().azzera();
        DbTest::TearDown();
    }
};

QString testo(const QSize& s) { return QString("%1×%2").arg(s.width()).arg(s.height()); }

bool entra(const QSize& s, const QRect& area) { return s.width() <= area.width() && s.height() <= area.height(); }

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
        w->close();
        w->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(fuori.isEmpty()) << "schermo " << testo(area.size()).toStdString() << "\n"
                                 << fuori.join('\n').toStdString();
}

TEST(FinestreSuSchermoPortatile, OgniFinestraEntraIn1366x768) {
    const EsitoProcessoFiglio esito = eseguiTestSuSchermo("FinestreNelloSchermo.*", 1366, 768);
    EXPECT_TRUE(esito.riuscito()) << esito.uscita.toStdString();
}
