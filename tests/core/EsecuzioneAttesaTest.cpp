// A form's long operation on a worker thread behind the wait window.
#include "core/EsecuzioneAttesa.h"
#include "core/TFormAttesa.h"
#include "FormProva.h"
#include "db/Errors.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace {

// Searches the application's top-level widgets and skips a wait window that exists but is hidden,
// so null means that none is on screen, not that none has been created.
TFormAttesa* finestraAttesaMostrata() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* a = qobject_cast<TFormAttesa*>(w); a && a->isVisible()) return a;
    return nullptr;
}

// Compares with the thread the application object lives on, so the answer depends on who calls:
// false inside an operation run by the worker.
bool suThreadPrincipale() { return QThread::currentThread() == qApp->thread(); }

}  // namespace

// The operations a form offers to run behind the wait window. They touch no
// widget; what they observe is kept in atomics the test reads afterwards.
class TFormAttesaProva : public TFormProva {
    Q_OBJECT
public:
    using TFormProva::TFormProva;

    // Waits for the test's go-ahead, then writes a row.
    Q_INVOKABLE void creaCartellini_h() {
        // Taken inside the operation itself, the one place where the current thread is the one
        // that runs it.
        suWorker = !suThreadPrincipale();
        // The semaphore starts empty, so this blocks until the test releases it. The 10 second
        // limit lets the worker end even when an assertion stops the test before the release.
        via.tryAcquire(1, 10000);
        MDPrincipale->DB2.exec("INSERT INTO prova_gestione (codice, descrizione) VALUES ('C1', 'Cartellino')");
        // Set last, so an exception from the insert leaves it false.
        finito = true;
    }

    Q_INVOKABLE void attesaLunga() {
        try {
            // Longer than any wait in the tests, yet shorter than the 40 seconds of TearDown, so
            // even a sleep nobody cancels ends before the fixture gives up.
            MDPrincipale->DB2.query("SELECT pg_sleep(30)");
        } catch (const EDatabaseError& e) {
            // The code is noted and the exception thrown again, so whoever launched the operation
            // still sees it fail.
            statoSql = e.sqlState().toStdString();
            throw;
        }
        finito = true;
    }

    Q_INVOKABLE void conArgomento(int) {}

    Q_INVOKABLE void refreshRegistroPrincipale() {
        ++aggiornamentiRegistro;
        refreshSuPrincipale = suThreadPrincipale();
        // Window and form change state right after the refresh, so both are photographed here; the
        // test could not tell the order afterwards.
        attesaApertaAlRefresh = finestraAttesaMostrata() != nullptr;
        abilitataAlRefresh = isEnabled();
    }

    QSemaphore via;
    std::atomic<bool> suWorker = false;
    std::atomic<bool> finito = false;
    std::string statoSql;   // written by the worker, read after it ended
    int aggiornamentiRegistro = 0;
    bool refreshSuPrincipale = false;
    // This and the next flag start at the value the tests do not expect, so a refresh that never
    // runs cannot pass for a correct one.
    bool attesaApertaAlRefresh = true;
    bool abilitataAlRefresh = true;
};

class EsecuzioneAttesaTest : public GestioneDbTest {
protected:
    void SetUp() override {
        GestioneDbTest::SetUp();
        inserisci("A1", "Primo");
        f = new TFormAttesaProva;
        f->show();
    }
    void TearDown() override {
        // Never leave a worker on the connection the next step drops.
        if (th) {
            EXPECT_TRUE(QTest::qWaitFor([this] { return th.isNull(); }, 40000));
        }
        // The form goes before the database its registry reads.
        delete f.data();
        GestioneDbTest::TearDown();
    }
    // The thread has finished and freed itself.
    bool concluso(int ms = 15000) { return QTest::qWaitFor([this] { return th.isNull(); }, ms); }

    QPointer<TFormAttesaProva> f;
    // Becomes null by itself when the thread object is destroyed; concluso() and TearDown poll
    // just that.
    QPointer<TThExecWait> th;
};

TEST_F(EsecuzioneAttesaTest, MetodoNormaleDietroLaFinestraPoiRefreshPoiForm) {
    const QString messaggio = "Attendere.... Creazione cartellini in corso";
    th = EseguiConAttesa(f, messaggio, "CREACARTELLINI_H");   // the name in any case
    // No race here: the operation cannot pass its semaphore before the release further down.
    EXPECT_FALSE(f->finito) << "the caller's code goes on before the operation ends";

    ASSERT_TRUE(QTest::qWaitFor([] { return finestraAttesaMostrata() != nullptr; }, 5000));
    TFormAttesa* attesa = finestraAttesaMostrata();
    EXPECT_EQ(attesa->lblMessaggio->text(), messaggio);
    EXPECT_EQ(attesa->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(attesa->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(attesa->width(), attesa->lblMessaggio->width() + 40);
    EXPECT_EQ(attesa->btnAnnulla->text(), "Annulla");
    EXPECT_FALSE(f->isEnabled());
    EXPECT_EQ(f->aggiornamentiRegistro, 0);

    f->via.release();
    ASSERT_TRUE(concluso());
    EXPECT_TRUE(f->finito);
    EXPECT_TRUE(f->suWorker) << "the operation ran on the worker thread";
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM prova_gestione WHERE codice = 'C1'"), 1);
    EXPECT_EQ(f->aggiornamentiRegistro, 1);
    EXPECT_TRUE(f->refreshSuPrincipale);
    EXPECT_FALSE(f->attesaApertaAlRefresh) << "the window closes before the refresh";
    EXPECT_FALSE(f->abilitataAlRefresh) << "the form is enabled after the refresh";
    EXPECT_TRUE(f->isEnabled());
    EXPECT_EQ(finestraAttesaMostrata(), nullptr);
}

TEST_F(EsecuzioneAttesaTest, AnnullaFermaLaQueryInCorso) {
    th = EseguiConAttesa(f, "Attendere....", "attesaLunga");
    ASSERT_TRUE(QTest::qWaitFor([] { return finestraAttesaMostrata() != nullptr; }, 5000));
    // "Annulla" stops what the server runs: wait until it runs.
    auto altra = altraConnessione();
    // Asked from a second connection, since the first is busy with the sleep. The count's own text
    // contains the pattern too, so its backend is excluded by pid.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return altra->scalar<int>("SELECT count(*) FROM pg_stat_activity WHERE state = 'active'"
                                      " AND query LIKE '%pg_sleep(30)%' AND pid <> pg_backend_pid()") == 1;
        },
        5000));
    // Meanwhile a statement of the main thread (another window's timer) is
    // refused rather than sent on the connection the worker is using.
    EXPECT_THROW(db().scalar<int>("SELECT 1"), EKvaError);

    QElapsedTimer t;
    t.start();
    QTest::mouseClick(finestraAttesaMostrata()->btnAnnulla, Qt::LeftButton);
    ASSERT_TRUE(concluso());
    // Well under the 30 seconds of the sleep, so the end came from the cancel and not from the
    // query running out.
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_EQ(f->statoSql, "57014") << "query_canceled";
    EXPECT_FALSE(f->finito);
    // The refresh follows a failed operation just as it follows a good one.
    EXPECT_EQ(f->aggiornamentiRegistro, 1);
    EXPECT_FALSE(f->attesaApertaAlRefresh);
    EXPECT_TRUE(f->isEnabled());
    EXPECT_EQ(finestraAttesaMostrata(), nullptr);
    EXPECT_EQ(db().scalar<int>("SELECT 7"), 7) << "the connection serves the main thread again";
}

TEST_F(EsecuzioneAttesaTest, MetodoSconosciutoNonEseguePoiRefreshEForm) {
    // No method has this name, yet the closing steps still run: one refresh, the form enabled, no
    // window left.
    th = EseguiConAttesa(f, "Attendere....", "nonEsiste");
    ASSERT_TRUE(concluso());
    EXPECT_FALSE(f->finito);
    EXPECT_EQ(f->aggiornamentiRegistro, 1);
    EXPECT_TRUE(f->isEnabled());
    EXPECT_EQ(finestraAttesaMostrata(), nullptr);
}

TEST_F(EsecuzioneAttesaTest, SoloMetodiSenzaArgomentiPerNome) {
    struct Caso {
        const char* nome;
        bool trovato;
    };
    // The refresh method serves as probe because it counts its own calls; a name with the wrong
    // case must still reach it.
    const Caso casi[] = {
        {"refreshRegistroPrincipale", true},
        {"REFRESHregistroprincipale", true},
        {"conArgomento", false},   // needs an argument
        {"destroyed", false},      // a signal
        {"", false},
    };
    for (const Caso& c : casi) {
        const int prima = f->aggiornamentiRegistro;
        EXPECT_EQ(TThExecWait::InvocaMetodo(f, c.nome), c.trovato) << c.nome;
        // The difference from before the call keeps each case independent of the earlier ones, and
        // shows that a refused name ran nothing.
        EXPECT_EQ(f->aggiornamentiRegistro - prima, c.trovato ? 1 : 0) << c.nome;
    }
    EXPECT_FALSE(TThExecWait::InvocaMetodo(nullptr, "refreshRegistroPrincipale"));
}

#include "EsecuzioneAttesaTest.moc"
