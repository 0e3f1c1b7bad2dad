/*
 * Runs the login dialog against a real test database and checks what it leaves behind. Each test
 * queues an answer with `risposte().push`, then calls `Esegui`, which takes the answer in place of
 * a user. The fixture replaces the keyring with one held in memory, whose content the tests read
 * through `portachiavi_`. What a login remembered is judged in two ways: by the files written and
 * the keyring entries, and by opening a second dialog and reading its fields. Other tests look at
 * the collapsed layout, the accessible names and the desktop keyring when there is no session bus.
 */
#include "core/Dialoghi.h"
#include "core/Portachiavi.h"
#include "core/forms/TFormLogIn.h"
#include "support/DbTest.h"
#include "support/PortachiaviMemoria.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class LogInTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The replacement keyring works on `portachiavi_`, so a test can plant an entry before a
        // login and inspect the entries after it.
        impostaPortachiavi(std::make_unique<PortachiaviMemoria>(portachiavi_));
        password_ = QString::fromLocal8Bit(qgetenv("PGPASSWORD"));
    }
    void TearDown() override {
        // Takes the in-memory keyring out before the fixture and its map are destroyed; the
        // keyring must not outlive the map it works on.
        impostaPortachiavi(nullptr);
        DbTest::TearDown();
    }
    QVariantMap credenziali(bool ricorda) const {
        const ParametriConnessione p = parametriTest(nomeDatabase());
        // The blanks around the user name are deliberate: the login must trim them, or the
        // connection and the keyring key would carry "  postgres " instead of "postgres".
        return {{"utente", "  " + p.utente + " "}, {"password", password_}, {"host", p.host},
                {"database", p.database}, {"porta", QString::number(p.porta)}, {"ricorda", ricorda}};
    }
    // Every file the login may have written: the user's settings and Kanvatra.INI.
    QString fileScritti() const {
        // All files are joined into one text, so a single `contains` tells whether a value was
        // written to either folder. Files that cannot be opened are passed over.
        QString tutto;
        for (const QString& cartella : {impostazioni_.path(), cartellaProgramma()}) {
            QDirIterator it(cartella, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile f(it.next());
                if (f.open(QIODevice::ReadOnly)) tutto += QString::fromUtf8(f.readAll());
            }
        }
        return tutto;
    }
    QMap<QString, QString> portachiavi_;
    QString password_;
};

}  // namespace

TEST_F(LogInTest, RicordaSoloNelPortachiavi) {
    md().RicordaUtentePassword = true;
    // Drops the existing connection first, so that `connesso()` further down can only be true
    // because the dialog connected.
    md().Disconnetti();
    {
        TFormLogIn d;
        EXPECT_FALSE(d.findChild<QCheckBox*>("ckRicordaNomeUtente")->isHidden());
        risposte().push(credenziali(true));
        ASSERT_EQ(d.Esegui(), QDialog::Accepted);
        EXPECT_TRUE(md().DB2.connesso());
        EXPECT_EQ(md().DB2.parametri().utente, "postgres");   // the name is trimmed
    }
    // The key is the prefix `ChiavePassword` followed by the trimmed user name, so each user has
    // an entry of their own.
    EXPECT_EQ(portachiavi_.value(TFormLogIn::ChiavePassword + "postgres"), password_);
    const QString scritto = fileScritti();
    EXPECT_TRUE(scritto.contains("postgres"));
    // The user name may be stored in plain files, the password may not: it belongs in the keyring
    // alone.
    EXPECT_FALSE(scritto.contains(password_));

    // The next dialog finds user and password again.
    TFormLogIn d;
    EXPECT_EQ(d.findChild<QComboBox*>("cbUsername")->currentText(), "postgres");
    EXPECT_EQ(d.findChild<QComboBox*>("cbUsername")->count(), 1);
    EXPECT_EQ(d.findChild<QLineEdit*>("edPassword")->text(), password_);
    EXPECT_TRUE(d.findChild<QCheckBox*>("ckRicordaNomeUtente")->isChecked());
    EXPECT_EQ(d.findChild<QLineEdit*>("edPassword")->echoMode(), QLineEdit::Password);
}

TEST_F(LogInTest, SenzaSpuntaNonRicordaNullaDiQuestoAccesso) {
    md().RicordaUtentePassword = true;
    // Plants a password from an earlier login of the same user. Logging in with the box unticked
    // must erase this entry too, not merely refrain from writing a new one.
    portachiavi_[TFormLogIn::ChiavePassword + "postgres"] = "vecchia";
    {
        TFormLogIn d;
        risposte().push(credenziali(false));
        ASSERT_EQ(d.Esegui(), QDialog::Accepted);
    }
    EXPECT_TRUE(portachiavi_.isEmpty());
    TFormLogIn d;
    EXPECT_EQ(d.findChild<QComboBox*>("cbUsername")->currentText(), "");
    EXPECT_EQ(d.findChild<QLineEdit*>("edPassword")->text(), "");
    EXPECT_FALSE(d.findChild<QCheckBox*>("ckRicordaNomeUtente")->isChecked());
}

TEST_F(LogInTest, SenzaConsensoDellInstallazioneNienteDaRicordare) {
    md().RicordaUtentePassword = false;
    TFormLogIn d;
    EXPECT_TRUE(d.findChild<QCheckBox*>("ckRicordaNomeUtente")->isHidden());
    risposte().push(credenziali(true));   // a ticked box the user cannot see counts for nothing
    ASSERT_EQ(d.Esegui(), QDialog::Accepted);
    EXPECT_TRUE(portachiavi_.isEmpty());
    EXPECT_FALSE(fileScritti().contains(password_));
}

TEST_F(LogInTest, OpzioniEAltezze) {
    TFormLogIn d;
    const auto* host = d.findChild<QLineEdit*>("edHost");
    EXPECT_EQ(host->text(), "localhost");   // the INI default: no Kanvatra.INI here
    EXPECT_EQ(d.findChild<QLineEdit*>("edDatabase")->text(), "tornidelta");
    EXPECT_EQ(d.findChild<QLineEdit*>("edPort")->text(), "5432");
    EXPECT_EQ(d.height(), TFormLogIn::AltezzaRidotta);
    EXPECT_GE(host->y(), d.height());   // the options lie below the collapsed dialog
    d.findChild<QPushButton*>("cxButton1")->click();
    EXPECT_TRUE(d.OpzioniVisibili());
    EXPECT_GE(d.height(), TFormLogIn::AltezzaEstesa);
    EXPECT_LE(host->y() + host->height(), d.height());
    EXPECT_TRUE(d.findChild<QPushButton*>("btnLogIn")->isDefault());
    EXPECT_EQ(d.findChild<QPushButton*>("btnAnnullaLogIn")->text(), "Annulla");
}

TEST_F(LogInTest, IlPortachiaviDelDesktopSenzaSessioneNonRispondeENonBlocca) {
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // Done after the bus address has been removed, so that the desktop keyring selected by nullptr
    // finds no session bus when it is called.
    impostaPortachiavi(nullptr);
    QObject contesto;
    bool consegnata = false;
    portachiavi().scrivi("LogIn/prova", "segreta");
    portachiavi().leggi("LogIn/prova", &contesto, [&](const QString&) { consegnata = true; });
    // Gives a queued answer the chance to arrive; without this turn of the event loop the flag
    // would stay false even if a reply were pending.
    QCoreApplication::processEvents();
    EXPECT_FALSE(consegnata);
    // The environment belongs to the whole process, so the address is put back for the tests that
    // run after this one.
    if (!bus.isEmpty()) qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
}

// A screen reader names each field by its label, and the label's mnemonic
// leads to the field.
TEST_F(LogInTest, CampiNominatiDalleEtichette) {
    TFormLogIn d;
    struct Caso { const char* campo; const char* nome; };
    for (const Caso c : {Caso{"cbUsername", "Nome Utente"}, Caso{"edPassword", "Password"}, Caso{"edHost", "Server"},
                         Caso{"edDatabase", "Database"}, Caso{"edPort", "Port"}}) {
        auto* campo = d.findChild<QWidget*>(c.campo);
        ASSERT_TRUE(campo) << c.campo;
        EXPECT_EQ(campo->accessibleName(), c.nome) << c.campo;
        bool haEtichetta = false;
        // A label's buddy is the field its mnemonic moves the focus to; one matching label among
        // all those of the dialog is enough.
        for (const QLabel* l : d.findChildren<QLabel*>()) haEtichetta |= l->buddy() == campo;
        EXPECT_TRUE(haEtichetta) << c.campo;
    }
    struct Testo { const char* etichetta; const char* nome; };
    // The name is the label without its mnemonic mark and without the final colon and blanks:
    // "Pass&word :" gives "Password". A doubled "&&" stands for a real ampersand and comes out as
    // one.
    for (const Testo t : {Testo{"&Nome Utente:", "Nome Utente"}, Testo{"Pass&word :", "Password"},
                          Testo{"Ricerca && Filtro:", "Ricerca & Filtro"}})
        EXPECT_EQ(TFormLogIn::NomeAccessibile(t.etichetta), t.nome) << t.etichetta;
}
