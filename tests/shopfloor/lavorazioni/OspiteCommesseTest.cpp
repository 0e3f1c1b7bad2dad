// The job-order window hosting the shop floor's work list and progress frames.
#include "../AvanzamentoTestComune.h"
#include "core/Dialoghi.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "production/RegistrazioniProduzione.h"
#include "production/commesse/TFormCommesse.h"
#include "shopfloor/RegistrazioniReparto.h"
#include "shopfloor/grafici/TFrameGraficoAvanzamentoCommessa.h"
#include "shopfloor/lavorazioni/TFrameLavorazioni.h"
#include "shopfloor/TFormAvanzamentoProduzioneManuale.h"
#include "core/KvaEditData.h"
#include "support/ProcessoFiglio.h"
#include "support/TestiInteri.h"
#include <QGuiApplication>
#include <QScreen>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>

namespace {

// Opens the job-order window through the window registry, as the program does, and checks the work
// list and progress frames it hosts. SetUp registers the production and shop-floor windows, apri
// loads the list and moves to one job order, and mostra selects a tab by its caption. The tests
// then find the hosted frames as children of the window and check their data or their layout. The
// last test runs the small-screen one again in a child process with a screen of its own.
class OspiteCommesseTest : public AvanzamentoDbTest {
protected:
    void SetUp() override {
        AvanzamentoDbTest::SetUp();
        registraFinestreProduzione();
        registraFinestreReparto();
        risposte().azzera();
    }
    void TearDown() override {
        // The window goes first, while the registry and the database fixture still exist. The
        // QPointer is null if the window was never opened or is already gone, and deleting null
        // does nothing.
        delete f.data();
        registroFinestre().azzera();
        AvanzamentoDbTest::TearDown();
    }
    void apri(const QString& codice) {
        f = qobject_cast<TFormCommesse*>(registroFinestre().apri("TFormCommesse", nullptr));
        ASSERT_TRUE(f);
        f->frameRegistroCommesse->CompletaCaricamento();
        // Changing the state filter alters the list, so loading is completed again before looking
        // for the code; the text check below would otherwise compare a different record.
        f->cbFiltroStatoCommesse->setCurrentIndex(0);
        f->frameRegistroCommesse->CompletaCaricamento();
        f->PosizionaSuRecord("codice_commessa", codice);
        ASSERT_EQ(f->edCodiceCommessa->text(), codice);
    }
    // Returns false both when no tab has the caption and when the tab exists but is hidden. In the
    // second case it has still been made current.
    bool mostra(const QString& titolo) {
        for (int i = 0; i < f->pcCommessa->count(); ++i)
            if (f->pcCommessa->tabText(i) == titolo) {
                f->pcCommessa->setCurrentIndex(i);
                return f->pcCommessa->isTabVisible(i);
            }
        return false;
    }
    QPointer<TFormCommesse> f;
};

}  // namespace

TEST_F(OspiteCommesseTest, SchedeDiLavorazioneEAvanzamentoConApostrofo) {
    // The apostrophe would end an SQL string early if the code were pasted into a statement, so
    // each tab opened here also tests how the frames pass it on.
    creaCommessa("C'1", "PRD", 5);
    apri("C'1");
    ASSERT_TRUE(mostra("Avanzamento Produzione Commessa"));
    auto* avanzamento = f->findChild<TFrameGraficoAvanzamentoCommessa*>();
    ASSERT_TRUE(avanzamento);
    ASSERT_EQ(avanzamento->Avanzamento().rowCount(), 4);
    EXPECT_EQ(avanzamento->Avanzamento().at(0, "quantita_giacente_buoni").asDecimal(), Decimal(5));
    EXPECT_TRUE(mostra("Avanzamento Tipologie Commessa"));
    ASSERT_TRUE(mostra("Lavorazioni di Produzione"));
    auto* perBolla = f->findChild<TFrameLavorazioni*>("frameLavorazioniProduzioneESetup");
    ASSERT_TRUE(perBolla);
    // The per-ticket list holds three tickets and the job order's own list just the one of phase
    // 0; together they match the four rows of the progress frame.
    EXPECT_EQ(perBolla->Bolle().rowCount(), 3);
    ASSERT_TRUE(mostra("Lavorazioni di Commessa"));
    auto* commessa = f->findChild<TFrameLavorazioni*>("frameLavorazioniDiProduzione");
    ASSERT_TRUE(commessa);
    ASSERT_EQ(commessa->Bolle().rowCount(), 1);
    EXPECT_EQ(commessa->Bolle().at(0, "fase").asInteger(), 0);
}

// The per-ticket work list opens with its upper panel at half the frame and
// the work grid below it visible, on a screen of the program's size.
TEST_F(OspiteCommesseTest, LavorazioniDiProduzioneConEntrambiIPannelli) {
    creaCommessa("C2", "PRD", 5);
    apri("C2");
    f->resize(1366, 700);
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
    ASSERT_TRUE(mostra("Lavorazioni di Produzione"));
    // Lets the layout pass caused by the tab change run before the splitter sizes are read.
    QCoreApplication::processEvents();
    auto* perBolla = f->findChild<TFrameLavorazioni*>("frameLavorazioniProduzioneESetup");
    ASSERT_TRUE(perBolla);
    auto* divisore = perBolla->findChild<QSplitter*>();
    ASSERT_TRUE(divisore);
    const QList<int> parti = divisore->sizes();
    ASSERT_EQ(parti.size(), 2);
    EXPECT_GT(parti[1], 100) << parti[0] << " / " << parti[1];
    // The tolerance is a fifth of the total height: of 500 pixels, 300 over 200 still passes and
    // 310 over 190 does not.
    EXPECT_NEAR(parti[0], parti[1], 0.2 * (parti[0] + parti[1]));
    EXPECT_GT(perBolla->gridLavorazioni->height(), 50);
}

// On the program's smallest screen the work tabs and their list's commands
// read whole, and so do the date and time of the recording window its
// "Aggiungi" opens.
TEST_F(OspiteCommesseTest, TestiInteriSulloSchermoPiccolo) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Tests the available area, not the full screen, so space reserved by the desktop can also
    // cause the skip.
    if (area.width() < 1366 || area.height() < 768) GTEST_SKIP() << "laid out for 1366×768 and more";
    apri("C1");
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
    for (const char* pagina : {"Lavorazioni di Produzione", "Lavorazioni di Commessa"}) {
        ASSERT_TRUE(mostra(pagina));
        // Pending layout requests are delivered first, since captions measured at the old widths
        // could be reported as cut off.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        const QStringList elise = didascalieElise(f);
        EXPECT_TRUE(elise.isEmpty()) << pagina << "\n" << elise.join('\n').toStdString();
    }
    TFormAvanzamentoProduzioneManuale a;
    a.show();
    a.ApriPerInserimentoDaBolla({bolla("C1", 10), "999999999", 1, 0, false});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&a));
    for (KvaEditDataOra* e : {a.editDataOraAvvio, a.editDataOraFine}) {
        // Day, month, hour and minute all have two digits, which makes the text as long as the
        // format gets.
        e->setDateTime(QDateTime(QDate(2026, 12, 28), QTime(18, 45)));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QLineEdit* testo = e->lineEdit();
        // The text's width inside the frame, as the line edit lays it out.
        const int spazio = testo->contentsRect().width() - testo->textMargins().left() - testo->textMargins().right();
        // The text must fit the width left after frame and margins, measured in the editor's own
        // font.
        EXPECT_GE(spazio, testo->fontMetrics().horizontalAdvance(testo->text()))
            << e->objectName().toStdString() << " " << testo->text().toStdString();
    }
}

// The test above skips itself when the screen is too small, so it is run here at exactly 1366×768.
// The child's output becomes the failure message.
TEST(OspiteCommesseSuSchermoPiccolo, In1366x768) {
    const EsitoProcessoFiglio esito = eseguiTestSuSchermo("OspiteCommesseTest.TestiInteriSulloSchermoPiccolo", 1366, 768);
    EXPECT_TRUE(esito.riuscito()) << esito.uscita.toStdString();
}
