/*
 * Checks a registry that links names to factories for windows and frames, and to typed service
 * functions. Each test registers what it needs under a name, asks for it by that name, and
 * inspects the widget or function it gets back. For windows, an opening mode given at registration
 * or by the caller decides what happens once the factory has run. Message boxes are caught by the
 * shared risposte() object, which the fixture clears and switches on before each test, so a test
 * can count the requests made.
 */
#include "core/Dialoghi.h"
#include "core/RegistroFinestre.h"
#include <QDialog>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

// A window that records what the registry did with it.
class FinestraRegistrata : public QWidget {
    Q_OBJECT
public:
    // Made as a plain child, with no window flag, so isWindow() being true after apri is the
    // registry's doing. Closing it also frees it: pointers to it must not be used after that.
    explicit FinestraRegistrata(QWidget* owner) : QWidget(owner) { setAttribute(Qt::WA_DeleteOnClose); }
    // Q_INVOKABLE lets this be called by name, without knowing the class. It notes whether the
    // window was already visible, which is how a test can tell that showing came before loading.
    Q_INVOKABLE void ApriDaRegistro() { visibileAllApertura = isVisible(); ++apertureDaRegistro; }
    int apertureDaRegistro = 0;
    bool visibileAllApertura = false;
};

class RegistroTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Cleared before it is switched on, so requests left by an earlier test are not counted in
        // this one.
        risposte().azzera();
        risposte().attiva(true);
    }
    void TearDown() override {
        registro.azzera();
        risposte().attiva(false);
        risposte().azzera();
    }
    RegistroFinestre registro;   // a registry of its own, not the process one
    // Parent of the widgets the tests create. Declared after registro, it is destroyed first and
    // takes any still open with it.
    QWidget owner;
};

}  // namespace

TEST_F(RegistroTest, NienteRegistratoNienteFinestra) {
    // An unknown name is an ordinary answer, not an error: null for windows and frames, an empty
    // function for services. Callers have to test the result before using it.
    EXPECT_FALSE(registro.haFinestra("TFormClienti"));
    EXPECT_EQ(registro.apri("TFormClienti", &owner), nullptr);
    EXPECT_EQ(registro.crea("TFormClienti", &owner), nullptr);
    EXPECT_EQ(registro.creaFrame("TFrameDistinta", &owner), nullptr);
    EXPECT_FALSE(registro.servizio<void(int)>("StampaEtichetta"));
}

TEST_F(RegistroTest, AperturaA_MostraPoiCaricaDalRegistro) {
    registro.registraFinestra("TFormClienti", [](QWidget* o) { return new FinestraRegistrata(o); }, Apertura::A);
    auto* w = qobject_cast<FinestraRegistrata*>(registro.apri("TFormClienti", &owner));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isWindow());               // owned, but a window of its own
    EXPECT_EQ(w->parentWidget(), &owner);
    EXPECT_EQ(w->apertureDaRegistro, 1);
    EXPECT_TRUE(w->visibileAllApertura);
    // The caller's mode wins over the entry's: S shows without loading.
    auto* s = qobject_cast<FinestraRegistrata*>(registro.apri("TFormClienti", &owner, Apertura::S));
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(s->apertureDaRegistro, 0);
    // Without the single instance rule, a second apri on the same name adds another window, and
    // both count as open.
    EXPECT_EQ(registro.aperte("TFormClienti").size(), 2);
}

TEST_F(RegistroTest, AperturaX_LaFabbricaFaTutto) {
    int create = 0;
    // The factory holds create by reference, so it may be called only while this test body runs.
    registro.registraFinestra("TFormDebug", [&](QWidget* o) { ++create; return new QLabel("builder", o); }, Apertura::X);
    QWidget* w = registro.apri("TFormDebug", &owner);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(create, 1);
    EXPECT_FALSE(w->isVisible());   // X: nothing after the factory
}

TEST_F(RegistroTest, AperturaModaleSenzaAttesaNeiTest) {
    registro.registraFinestra("TFormGestioneDisponibilitaRisorse", [](QWidget* o) { return new QDialog(o); },
                              Apertura::M);
    QWidget* w = registro.apri("TFormGestioneDisponibilitaRisorse", &owner);
    ASSERT_NE(w, nullptr);
    // apri has returned with the dialog still visible, so nothing waited for it to close; a
    // blocking call would hang the test here.
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowModality(), Qt::ApplicationModal);
}

TEST_F(RegistroTest, IstanzaUnicaRifiutaLaSecondaFinchePrimaEAperta) {
    // Set before any factory exists under this name: the rule belongs to the name, not to the
    // factory.
    registro.impostaIstanzaUnica("TFormDDTUscita");
    // The rule stays when the factory arrives or is replaced later.
    registro.registraFinestra("TFormDDTUscita", [](QWidget* o) { return new QLabel("provvisoria", o); });
    registro.registraFinestra("TFormDDTUscita", [](QWidget* o) { return new FinestraRegistrata(o); }, Apertura::A);
    QWidget* prima = registro.apri("TFormDDTUscita", &owner);
    ASSERT_NE(prima, nullptr);
    EXPECT_EQ(registro.apri("TFormDDTUscita", &owner), nullptr);
    // Fatal, because the lines below read element 0. The refusal gives the caller null and the
    // user one message.
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].testo, "Attenzione!\rForm già aperta");
    EXPECT_EQ(risposte().richieste()[0].tipo, 2);
    EXPECT_EQ(risposte().richieste()[0].pulsanti, 4);
    // With WA_DeleteOnClose, close() only schedules the deletion, and this test runs no event loop
    // before the next apri. A closed window must therefore stop counting as open at once, not when
    // it is destroyed.
    prima->close();   // frees itself
    EXPECT_NE(registro.apri("TFormDDTUscita", &owner), nullptr);
}

TEST_F(RegistroTest, ServiziTipizzatiELUltimaRegistrazioneVince) {
    QStringList chiamate;
    registro.registraServizio<void(const QString&)>("StampaEtichetta",
                                                   [&](const QString& c) { chiamate << "provvisoria " + c; });
    registro.registraServizio<void(const QString&)>("StampaEtichetta",
                                                   [&](const QString& c) { chiamate << "vera " + c; });
    registro.servizio<void(const QString&)>("StampaEtichetta")("ART01");
    // The second registration replaced the first; had both been kept, "provvisoria ART01" would be
    // in the list too.
    EXPECT_EQ(chiamate, QStringList{"vera ART01"});
    // Asked with another signature: empty, never a wrong call.
    EXPECT_FALSE(registro.servizio<int(int)>("StampaEtichetta"));

    registro.registraServizio<int(const QString&)>("ScegliLotto", [](const QString& art) { return int(art.size()); });
    EXPECT_EQ(registro.servizio<int(const QString&)>("ScegliLotto")("ABC"), 3);
}

TEST_F(RegistroTest, FrameDentroLaFinestraCheLoChiede) {
    registro.registraFrame("TFrameDistinta", [](QWidget* p) { return new QLabel("distinta", p); });
    QWidget* f = registro.creaFrame("TFrameDistinta", &owner);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->parentWidget(), &owner);
    // Unlike a window opened by apri, a frame stays a child inside the widget that asked for it.
    EXPECT_FALSE(f->isWindow());
    registro.rimuovi("TFrameDistinta");
    EXPECT_EQ(registro.creaFrame("TFrameDistinta", &owner), nullptr);
}

#include "RegistroFinestreTest.moc"
