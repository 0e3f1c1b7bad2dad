/*
 * Tests the window that keeps web accounts, whose password is stored as an MD5 digest in the table
 * and not as a database role. The tests edit through the window's fields and actions, then read
 * the row back and compare its digest with one computed by the program or by the server. An empty
 * password field is refused for a new account but keeps the stored digest of an existing one.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "db/Segreti.h"
#include "risorse/RegistrazioniRisorse.h"
#include "risorse/utenti/TformUtentiWeb.h"
#include "risorse/utenti/UtentiWeb.h"
#include "support/DbTest.h"
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class UtentiWebTest : public DbTest {
protected:
    // The rows are inserted before the window opens, so that it can load the agents and the
    // account. The digest of agente1 is made by the server, independently of the program's own
    // function.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO agenti (codice_agente, cognome_agente, nome_agente) VALUES"
            "  ('1', 'Rossi', 'Mario'), ('2', 'Verdi', 'Anna');"
            "INSERT INTO utenti_web (nome_utente, passwd, codice_agente) VALUES ('agente1', md5('prima'), '1');");
        registraFinestreRisorse();
        f = qobject_cast<TformUtentiWeb*>(registroFinestre().apri("TformUtentiWeb", nullptr));
        ASSERT_TRUE(f);
        risposte().azzera();
    }
    // The window is deleted first, then the window registry is emptied, and the database part goes
    // last.
    void TearDown() override {
        delete f.data();
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    QAction* azione(const char* nome) { return f->findChild<QAction*>(nome); }
    QString digest(const QString& nome) {
        return db().scalar<QString>("SELECT passwd FROM utenti_web WHERE nome_utente = :n", {{"n", nome}});
    }
    void nessunMessaggio() {
        ASSERT_TRUE(risposte().richieste().isEmpty()) << risposte().richieste().value(0).testo.toStdString();
    }

    QPointer<TformUtentiWeb> f;
};

TEST_F(UtentiWebTest, DigestComeQuelloDelServer) {
    // The digest is taken over encoded bytes, so the accented letter and the euro sign would
    // reveal a different encoding on the two sides. The empty text has a digest too and must match
    // as well.
    for (const QString& p : {QString("segreta"), QString("pàss€ '\\"), QString("")})
        EXPECT_EQ(digestPasswordWeb(p), db().scalar<QString>("SELECT md5(:p)", {{"p", p}})) << p.toStdString();
}

TEST_F(UtentiWebTest, NuovoUtenteWebConLaPasswordComeDigest) {
    azione("actNuovo")->trigger();
    // The registry stays usable while a new account is entered.
    EXPECT_EQ(f->Stato(), fgInEdit);
    EXPECT_FALSE(f->DatiModificati());
    EXPECT_TRUE(f->frameRegistroUtentiWeb->gridRegistro->isEnabled());
    QTest::keyClicks(f->editNomeUtente, "agente2");
    f->cbCodiceAgente->setCurrentIndex(f->cbCodiceAgente->findText("2"));
    // Choosing code 2 must also show the name that belongs to it, taken from the agents' table.
    EXPECT_EQ(f->labelNomeAgente->text(), "Verdi Anna");
    // The first save has no password and is refused. The name and the agent stay in the fields, so
    // adding the password is enough for the second save.
    azione("actSalva")->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].testo, "Indicare la Password");
    risposte().azzera();
    QTest::keyClicks(f->editPassword, "Segreta-2");
    azione("actSalva")->trigger();
    nessunMessaggio();
    EXPECT_EQ(digest("agente2"), digestPasswordWeb("Segreta-2"));
    // An MD5 digest in hexadecimal has 32 digits.
    EXPECT_EQ(digest("agente2").size(), 32);
    EXPECT_EQ(db().scalar<QString>("SELECT codice_agente FROM utenti_web WHERE nome_utente = 'agente2'"), "2");
    EXPECT_TRUE(f->editPassword->text().isEmpty());
    EXPECT_EQ(f->Stato(), fgIniziale);
}

TEST_F(UtentiWebTest, SoloLAgenteCambiatoTieneIlDigestUnaNuovaPasswordLoSostituisce) {
    f->frameRegistroUtentiWeb->RicaricaEPosiziona("nome_utente", "agente1");
    ASSERT_EQ(f->editNomeUtente->text(), "agente1");
    // The field stays empty for a stored account, as the text cannot be recovered from its digest.
    EXPECT_TRUE(f->editPassword->text().isEmpty());
    const QString prima = digest("agente1");
    f->cbCodiceAgente->setCurrentIndex(f->cbCodiceAgente->findText("2"));
    azione("actSalva")->trigger();
    nessunMessaggio();
    // Changing just the agent must not store the digest of the empty field in place of the old
    // one.
    EXPECT_EQ(digest("agente1"), prima);
    EXPECT_EQ(db().scalar<QString>("SELECT codice_agente FROM utenti_web WHERE nome_utente = 'agente1'"), "2");

    QTest::keyClicks(f->editPassword, "dopo");
    EXPECT_TRUE(f->DatiModificati());
    azione("actSalva")->trigger();
    nessunMessaggio();
    // The expected value comes from the server's md5, so an error in digestPasswordWeb could not
    // hide on both sides.
    EXPECT_EQ(digest("agente1"), db().scalar<QString>("SELECT md5('dopo')"));
}

}  // namespace
