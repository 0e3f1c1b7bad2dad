/*
 * Drives the configuration window through its real buttons and grid, against a database reduced to
 * three known rows. A test queues the user's answers with risposte().push() before the click that
 * opens a dialog, then compares what the window shows, what sys_config_kanvatra holds and which
 * dialogs were requested. Requests pile up until risposte().azzera(), so a test clears them before
 * the click it wants to measure. The mail tests build on the same fixture and put a small shell
 * script in place of the desktop mail client, reading back the arguments it was started with.
 */
#include "core/forms/TformConfigurazioneKanvatra.h"

#include "core/Dialoghi.h"
#include "core/IniFile.h"
#include "core/KvaMessageDialog.h"
#include "core/Portachiavi.h"
#include "core/RegistroFinestre.h"
#include "core/forms/ConfigurazioneKanvatra.h"
#include "db/Errors.h"
#include "shared_units/Email.h"
#include "support/DbTest.h"
#include "support/PortachiaviMemoria.h"

#include <QAbstractItemDelegate>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace configurazioneKanvatra;

namespace {

// A row is complete when category, sub-category, key and value all hold something other than
// blanks; the fifth field, the comment, counts for nothing. The second case fills the comment but
// leaves the value empty and is still refused, and a value of three spaces is refused as well.
TEST(ConfigurazioneKanvatraRegole, RigaCompletaSoloConQuattroCampiNonVuoti) {
    struct Caso {
        RigaConfigurazione riga;
        bool completa;
    };
    // The initialisers follow the field order category, sub-category, key, value, comment, so each
    // false case spoils just one of the first four.
    const Caso casi[] = {
        {{"Azienda", "*", "logo", "x", ""}, true},    {{"Azienda", "*", "logo", "", "commento"}, false},
        {{"Azienda", "*", "logo", "   ", ""}, false}, {{"", "*", "logo", "x", ""}, false},
        {{"Azienda", "", "logo", "x", ""}, false},    {{"Azienda", "*", "", "x", ""}, false},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(RigaCompleta(c.riga), c.completa)
            << c.riga.categoria.toStdString() << "/" << c.riga.chiave.toStdString();
}

// The check ignores case ("psw" and "PSW") and also finds the word inside a longer key, as in
// "SMTP_PASSWORD" and "password_agente". Sharing a prefix is not enough: "SMTP_UTENTE" stays
// readable, and so does an empty key.
TEST(ConfigurazioneKanvatraRegole, ChiaviDiSegretiMascherate) {
    for (const char* k : {"psw", "PSW", "SMTP_PASSWORD", "password_agente", "pwd"}) EXPECT_TRUE(ValoreSegreto(k)) << k;
    for (const char* k : {"user", "indirizzo_server", "SMTP_UTENTE", "port", ""}) EXPECT_FALSE(ValoreSegreto(k)) << k;
}

class ConfigurazioneKanvatraTest : public DbTest {
protected:
    // The base set-up comes first, since the lines after it already use the database and the
    // program folder. Two of the rows share the category "Azienda", which lets the deletion test
    // tell a row from its category; "psw" is the row whose value has to be masked.
    void SetUp() override {
        DbTest::SetUp();
        md().PercorsoEseguibile = cartellaProgramma() + "/";
        // Only the rows of the test: the migrations ship default values too.
        db().exec("DELETE FROM sys_config_kanvatra");
        riga("Azienda", "*", "logo", "logo.png");
        riga("Azienda", "*", "colore", "blu");
        riga("Configurazione_FTP", "*", "psw", "segretissima");
    }
    // Inserts straight into the table, past the window, so it must run before apri() for the row
    // to be in the grid when the test looks for it.
    void riga(const QString& categoria, const QString& sub, const QString& chiave, const QString& valore) {
        db().exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value) VALUES (:c, :s, :k, :v)",
                  {{"c", categoria}, {"s", sub}, {"k", chiave}, {"v", valore}});
    }
    // Counts by key alone, whatever the category, so 0 also proves that a refused row was not
    // written under another one.
    int righe(const QString& chiave) {
        return db().scalar<int>("SELECT count(*) FROM sys_config_kanvatra WHERE key = :k", {{"k", chiave}});
    }
    // Reads by key alone, so it suits only keys that occur once in the table.
    QString valore(const QString& chiave) {
        return db().scalar<QString>("SELECT value FROM sys_config_kanvatra WHERE key = :k", {{"k", chiave}});
    }
    // Finds a row by its key, so that the tests do not depend on the order in which the grid lists
    // them. The answer is -1 when the key is absent, which the deletion test uses as proof;
    // callers that pass the result on to item() need a key that is there.
    static int rigaDi(TformConfigurazioneKanvatra& f, const QString& chiave) {
        for (int r = 0; r < f.gridKvaConfig->rowCount(); ++r)
            if (f.gridKvaConfig->item(r, TformConfigurazioneKanvatra::ColChiave)->text() == chiave) return r;
        return -1;
    }
    // Changes the cell as a finished edit would, because setText() makes the table widget signal
    // the change. It ignores the item's editable flag, which is why the tests check the flags
    // separately.
    static void scrivi(TformConfigurazioneKanvatra& f, int r, int c, const QString& testo) {
        f.gridKvaConfig->item(r, c)->setText(testo);
    }
    // The messages shown since the last reset of the seam.
    static QStringList messaggi() {
        QStringList testi;
        // Input boxes and password prompts are recorded in the same list under another genere;
        // they are left out here so that an empty result means no message was shown.
        for (const RichiestaDialogo& r : risposte().richieste())
            if (r.genere == "messaggio") testi << r.testo;
        return testi;
    }
    // A new window, shown as the main window's action shows it.
    std::unique_ptr<TformConfigurazioneKanvatra> apri() {
        auto f = std::make_unique<TformConfigurazioneKanvatra>();
        // The unique_ptr owns the window. If closing also deleted it, the pointer would free it a
        // second time.
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        f->show();
        return f;
    }
};

TEST_F(ConfigurazioneKanvatraTest, AperturaMostraTutteLeRigheSolaLetturaSullaPrimaScheda) {
    // Set before the window is opened, because the combo is expected to start from this value:
    // method 1 gives index 1.
    md().EmailMethod = 1;
    auto f = apri();
    EXPECT_EQ(f->windowTitle(), "Configurazione Kanvatra");
    EXPECT_EQ(f->pagine->currentIndex(), 0);
    EXPECT_EQ(f->gridKvaConfig->rowCount(), 3);
    EXPECT_TRUE(f->gridKvaConfig->isColumnHidden(TformConfigurazioneKanvatra::ColCommento));
    EXPECT_EQ(f->Modalita(), Modalita::Inattiva);
    EXPECT_EQ(f->btnAggiungiRiga->text(), "Aggiungi Riga");
    EXPECT_EQ(f->cbModalitainvioEmail->currentIndex(), 1);
    const int r = rigaDi(*f, "logo");
    EXPECT_FALSE(f->gridKvaConfig->item(r, TformConfigurazioneKanvatra::ColValore)->flags() & Qt::ItemIsEditable);
}

TEST_F(ConfigurazioneKanvatraTest, SegretoMascheratoAVideoEInModifica) {
    // Checks the mask in two places: the editor that the column's delegate creates, and the text
    // that ValoreMostrato() returns for painting.
    auto f = apri();
    const int r = rigaDi(*f, "psw");
    const QModelIndex indice = f->gridKvaConfig->model()->index(r, TformConfigurazioneKanvatra::ColValore);
    QAbstractItemDelegate* delegato = f->gridKvaConfig->itemDelegateForColumn(TformConfigurazioneKanvatra::ColValore);
    ASSERT_NE(delegato, nullptr);

    QStyleOptionViewItem opzioni;
    opzioni.initFrom(f->gridKvaConfig);
    // The editor is asked of the delegate directly, which gives the test the widget without
    // starting an edit in the grid. The test then has to delete it itself, or it would stay on the
    // viewport as a child.
    QWidget* editor = delegato->createEditor(f->gridKvaConfig->viewport(), opzioni, indice);
    auto* campo = qobject_cast<QLineEdit*>(editor);
    ASSERT_NE(campo, nullptr);
    EXPECT_EQ(campo->echoMode(), QLineEdit::Password);
    delete editor;

    // The same delegate serves the whole column, so the echo mode has to come from the key of the
    // row: "logo" gets a normal editor.
    const QModelIndex normale =
        f->gridKvaConfig->model()->index(rigaDi(*f, "logo"), TformConfigurazioneKanvatra::ColValore);
    QWidget* editorNormale = delegato->createEditor(f->gridKvaConfig->viewport(), opzioni, normale);
    EXPECT_EQ(qobject_cast<QLineEdit*>(editorNormale)->echoMode(), QLineEdit::Normal);
    delete editorNormale;

    // The grid keeps the value (it is written back as it is); what it paints is the mask.
    EXPECT_EQ(f->gridKvaConfig->item(r, TformConfigurazioneKanvatra::ColValore)->text(), "segretissima");
    // The mask has a fixed length of eight, so it does not give away the size of the secret:
    // twelve characters and a single one look alike. An empty secret stays empty, which shows that
    // no value is set.
    EXPECT_EQ(ValoreMostrato("psw", "segretissima"), "********");
    EXPECT_EQ(ValoreMostrato("SMTP_PASSWORD", "x"), "********");
    EXPECT_EQ(ValoreMostrato("psw", ""), "");
    EXPECT_EQ(ValoreMostrato("logo", "logo.png"), "logo.png");
}

// While values are being edited, the add button only informs: no row is added and the mode stays
// as it was.
TEST_F(ConfigurazioneKanvatraTest, ModificaPoiAggiungiRigaSoloInformazione) {
    auto f = apri();
    f->btnModifica->click();
    EXPECT_EQ(f->Modalita(), Modalita::ModificaValori);
    risposte().azzera();
    f->btnAggiungiRiga->click();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste().first().testo, MessaggioInModifica);
    EXPECT_EQ(risposte().richieste().first().tipo, KvaMessageDialog::TipoInformazione);
    EXPECT_EQ(f->gridKvaConfig->rowCount(), 3);
    EXPECT_EQ(f->Modalita(), Modalita::ModificaValori);
}

// There is no save step here: the new value is in the table as soon as the cell changes. Only the
// value column opens for editing, the key stays locked, and the other rows keep their values.
TEST_F(ConfigurazioneKanvatraTest, ValoreModificatoScrittoSoloInModalitaModifica) {
    auto f = apri();
    const int r = rigaDi(*f, "colore");
    f->btnModifica->click();
    EXPECT_TRUE(f->gridKvaConfig->item(r, TformConfigurazioneKanvatra::ColValore)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(f->gridKvaConfig->item(r, TformConfigurazioneKanvatra::ColChiave)->flags() & Qt::ItemIsEditable);
    scrivi(*f, r, TformConfigurazioneKanvatra::ColValore, "rosso");
    EXPECT_EQ(valore("colore"), "rosso");
    EXPECT_EQ(valore("logo"), "logo.png");

    f->btnModifica->click();  // back to read-only
    EXPECT_EQ(f->Modalita(), Modalita::Inattiva);
    EXPECT_FALSE(f->gridKvaConfig->item(r, TformConfigurazioneKanvatra::ColValore)->flags() & Qt::ItemIsEditable);
}

// One button does both jobs: the first click adds an empty row and turns its text into "Salva",
// the second tries to save. A refused save must keep the row and the mode, so that the user can
// fill in what is missing and click again.
TEST_F(ConfigurazioneKanvatraTest, SalvaConValoreVuotoChiedeDiCompletareELaRigaResta) {
    auto f = apri();
    f->btnAggiungiRiga->click();
    EXPECT_EQ(f->Modalita(), Modalita::Inserimento);
    EXPECT_EQ(f->btnAggiungiRiga->text(), "Salva");
    // The new row goes to the end: with three rows loaded its index is 3, and it keeps that index
    // after the save.
    const int nuova = f->gridKvaConfig->rowCount() - 1;
    EXPECT_EQ(nuova, 3);
    for (int c : {0, 1, 2, 3}) EXPECT_TRUE(f->gridKvaConfig->item(nuova, c)->flags() & Qt::ItemIsEditable) << c;
    scrivi(*f, nuova, TformConfigurazioneKanvatra::ColCategoria, "EMAIL");
    scrivi(*f, nuova, TformConfigurazioneKanvatra::ColSubCategoria, "*");
    scrivi(*f, nuova, TformConfigurazioneKanvatra::ColChiave, "SMTP_SERVER");

    risposte().azzera();
    // Only the value is still empty, so this click must end in the error message with nothing
    // written.
    f->btnAggiungiRiga->click();
    EXPECT_EQ(messaggi(), QStringList{"Completare tutti i campi per eseguire l'inserimento"});
    EXPECT_EQ(risposte().richieste().first().tipo, KvaMessageDialog::TipoErrore);
    EXPECT_EQ(righe("SMTP_SERVER"), 0);
    EXPECT_EQ(f->gridKvaConfig->rowCount(), 4);
    EXPECT_EQ(f->Modalita(), Modalita::Inserimento);

    // Completed, the same row is written.
    EXPECT_TRUE(f->gridKvaConfig->item(nuova, TformConfigurazioneKanvatra::ColValore)->flags() & Qt::ItemIsEditable);
    scrivi(*f, nuova, TformConfigurazioneKanvatra::ColValore, "smtp.example");
    f->btnAggiungiRiga->click();
    EXPECT_EQ(valore("SMTP_SERVER"), "smtp.example");
    EXPECT_EQ(f->Modalita(), Modalita::Inattiva);
    EXPECT_EQ(f->btnAggiungiRiga->text(), "Aggiungi Riga");
    EXPECT_FALSE(f->gridKvaConfig->item(nuova, TformConfigurazioneKanvatra::ColChiave)->flags() & Qt::ItemIsEditable);
}

// The key goes to the grid, where the focus is while a row is being typed. It has to drop the new
// row, bringing the count from 4 back to 3, and leave the window open.
TEST_F(ConfigurazioneKanvatraTest, EscAbbandonaLaRigaNuovaSenzaChiudere) {
    auto f = apri();
    f->btnAggiungiRiga->click();
    f->gridKvaConfig->setFocus();
    QTest::keyClick(f->gridKvaConfig, Qt::Key_Escape);
    EXPECT_EQ(f->Modalita(), Modalita::Inattiva);
    EXPECT_EQ(f->gridKvaConfig->rowCount(), 3);
    EXPECT_TRUE(f->isVisible());
}

// The new row repeats the category, sub-category and key of a seeded one and differs only in its
// value. The stored "logo.png" must survive, no message appears, and the grid then shows four rows
// while the table still has three.
TEST_F(ConfigurazioneKanvatraTest, RigaDuplicataNonSalvataSenzaMessaggio) {
    auto f = apri();
    f->btnAggiungiRiga->click();
    const int nuova = f->gridKvaConfig->rowCount() - 1;
    scrivi(*f, nuova, TformConfigurazioneKanvatra::ColCategoria, "Azienda");
    scrivi(*f, nuova, TformConfigurazioneKanvatra::ColSubCategoria, "*");
    scrivi(*f, nuova, TformConfigurazioneKanvatra::ColChiave, "logo");
    scrivi(*f, nuova, TformConfigurazioneKanvatra::ColValore, "altro.png");
    risposte().azzera();
    f->btnAggiungiRiga->click();
    EXPECT_TRUE(messaggi().isEmpty());
    EXPECT_EQ(f->Modalita(), Modalita::Inattiva);
    EXPECT_EQ(valore("logo"), "logo.png");
    EXPECT_EQ(f->gridKvaConfig->rowCount(), 4);

    // The next "Aggiungi Riga" reopens the unsaved row instead of adding one.
    f->btnAggiungiRiga->click();
    EXPECT_EQ(f->gridKvaConfig->rowCount(), 4);
    // Changing the key is enough to make the row unique; the value typed earlier is still in the
    // cell and is saved with it.
    scrivi(*f, nuova, TformConfigurazioneKanvatra::ColChiave, "logo2");
    f->btnAggiungiRiga->click();
    EXPECT_EQ(valore("logo2"), "altro.png");
}

// The question names the category, but only the selected row may go: "colore" belongs to "Azienda"
// too and must remain. Cancelling leaves the table as it was.
TEST_F(ConfigurazioneKanvatraTest, EliminaSoloLaRigaSelezionataDellaCategoria) {
    auto f = apri();
    f->gridKvaConfig->setCurrentCell(rigaDi(*f, "logo"), 0);

    risposte().push(KvaMessageDialog::Annulla);
    f->btnElimina->click();
    EXPECT_EQ(righe("logo"), 1);

    // Clears the request of the cancelled attempt, so that first() below is the question of the
    // second click.
    risposte().azzera();
    risposte().push(KvaMessageDialog::Ok);
    f->btnElimina->click();
    ASSERT_FALSE(risposte().richieste().isEmpty());
    EXPECT_EQ(risposte().richieste().first().testo, "Sicuro di Voler Eliminare la Categoria Azienda");
    EXPECT_EQ(risposte().richieste().first().tipo, KvaMessageDialog::TipoConferma);
    EXPECT_EQ(righe("logo"), 0);
    EXPECT_EQ(righe("colore"), 1);
    EXPECT_EQ(f->gridKvaConfig->rowCount(), 2);
    EXPECT_EQ(rigaDi(*f, "logo"), -1);
}

TEST_F(ConfigurazioneKanvatraTest, ApplicaScriveEmailMethodNelFileIniLasciandoIlResto) {
    const QString ini = cartellaProgramma() + "/Kanvatra.INI";
    {
        // The inner scope closes the file, and so flushes it, before the window works with it.
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Besides the key to change, the file holds another key, a comment and a second section,
        // so that a rewrite that loses any of them is noticed.
        f.write("[IMPOSTAZIONI]\r\nDebug Memo=1\r\nEmail Method=0\r\n; nota\r\n[DATABASE]\r\nPort=5432\r\n");
    }
    auto f = apri();
    f->cbModalitainvioEmail->setCurrentIndex(2);
    f->btnApplica->click();
    EXPECT_EQ(md().EmailMethod, 2);
    // Read afresh from disk after the click. Each default differs from the expected value (-1
    // against 2, false against true, 0 against 5432), so a missing key cannot pass for a correct
    // one.
    const IniFile letto(ini);
    EXPECT_EQ(letto.leggiIntero("IMPOSTAZIONI", "Email Method", -1), 2);
    EXPECT_TRUE(letto.leggiBool("IMPOSTAZIONI", "Debug Memo", false));
    EXPECT_EQ(letto.leggiIntero("DATABASE", "Port", 0), 5432);
    // The raw text is searched because a comment line cannot be read back as a key.
    QFile testo(ini);
    ASSERT_TRUE(testo.open(QIODevice::ReadOnly));
    EXPECT_TRUE(testo.readAll().contains("; nota"));
}

TEST_F(ConfigurazioneKanvatraTest, ApertaDalRegistroComeDallAzioneDelMenu) {
    registraFinestreCore();
    // Here the test does not own the window. The QPointer turns null by itself when the widget is
    // destroyed, which is what the last check looks at.
    QPointer<QWidget> w = registroFinestre().apri("TformConfigurazioneKanvatra", nullptr);
    ASSERT_NE(qobject_cast<TformConfigurazioneKanvatra*>(w.data()), nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(qobject_cast<TformConfigurazioneKanvatra*>(w.data())->gridKvaConfig->rowCount(), 3);
    w->close();
    // Deletion on close is only posted as an event, and no event loop is running here to deliver
    // it, so it is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());   // freed once closed
}

// Logs in an account without an e-mail address and replaces the desktop mail client with a script,
// so that a test can see whether the client was started and with which arguments.
class ProvaEmailTest : public ConfigurazioneKanvatraTest {
protected:
    void SetUp() override {
        ConfigurazioneKanvatraTest::SetUp();
        md().UtenteConnesso = "mario";
        db().exec(
            "INSERT INTO utenti_software (nome_utente, nome_completo, e_mail) VALUES ('mario', 'Mario Rossi', NULL)");
        // The desktop client's stand-in: it writes its arguments, one per line.
        script_ = QDir(cartellaTemporanea()).filePath("xdg-email-finto");
        QFile s(script_);
        ASSERT_TRUE(s.open(QIODevice::WriteOnly));
        // Each argument becomes one line of the file. The redirection overwrites, so the file
        // describes the latest run only.
        s.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + argomenti().toUtf8() + "'\nexit 0\n");
        // Closing writes out the buffered text and lets the script run: Linux refuses to execute a
        // file that is still open for writing.
        s.close();
        QFile::setPermissions(script_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        posta::impostaClientePosta(script_, 5000);
    }
    void TearDown() override {
        // The replacement client is undone before the base cleans up, so that the path of this
        // test's script does not carry over to later tests.
        posta::impostaClientePosta();
        ConfigurazioneKanvatraTest::TearDown();
    }
    QString argomenti() const { return QDir(cartellaTemporanea()).filePath("argomenti"); }
    // A missing file gives an empty list, which the tests read as "the client was not started". An
    // argument that contains line breaks comes back as several entries, so longer texts are
    // searched in the joined list.
    QStringList argomentiLetti() const {
        QFile f(argomenti());
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    QString script_;
};

TEST_F(ProvaEmailTest, SenzaEmailDellAccountLaChiedeEInviaColMetodoDellaCombo) {
    // The picture is looked for in an images folder beside the program's own, so the program path
    // moves one level down to bin.
    md().PercorsoEseguibile = cartellaProgramma() + "/bin/";
    ASSERT_TRUE(QDir().mkpath(cartellaProgramma() + "/images"));
    const QString immagine = cartellaProgramma() + "/images/principale_kanvatraOne.png";
    {
        QFile png(immagine);
        ASSERT_TRUE(png.open(QIODevice::WriteOnly));
        // The content is not a real image; only the path handed to the client is checked.
        png.write("png");
    }
    auto f = apri();
    f->cbModalitainvioEmail->setCurrentIndex(0);
    risposte().azzera();
    risposte().push(QString("mario@example.com"));
    f->btnProva->click();
    ASSERT_FALSE(risposte().richieste().isEmpty());
    const RichiestaDialogo& domanda = risposte().richieste().first();
    EXPECT_EQ(domanda.genere, "input_box");
    EXPECT_EQ(domanda.titolo, "Email mittente");
    EXPECT_EQ(domanda.testo, "Inserisci la tua email");
    EXPECT_TRUE(messaggi().isEmpty()) << messaggi().join('|').toStdString();
    const QString tutto = argomentiLetti().join('\n');
    EXPECT_TRUE(tutto.contains(IndirizzoAssistenzaPredefinito)) << tutto.toStdString();
    EXPECT_TRUE(tutto.contains("Test Quorvel"));
    EXPECT_TRUE(tutto.contains("Email di Prova"));
    // Compared entry by entry, not in the joined text: the full path has to be an argument of its
    // own.
    EXPECT_TRUE(argomentiLetti().contains(immagine)) << tutto.toStdString();
}

// The combo stands on 1 while the applied method is 0. The SMTP message and the unused script show
// that the trial follows the combo, and EmailMethod staying 0 shows that a trial does not apply
// the choice.
TEST_F(ProvaEmailTest, ProvaIlMetodoDellaComboAncheSeNonApplicato) {
    db().exec("UPDATE utenti_software SET e_mail = 'mario@example.com' WHERE nome_utente = 'mario'");
    md().EmailMethod = 0;
    auto f = apri();
    f->cbModalitainvioEmail->setCurrentIndex(1);  // SMTP, with no server configured
    risposte().azzera();
    f->btnProva->click();
    ASSERT_EQ(messaggi().size(), 1);
    EXPECT_TRUE(messaggi().first().contains("Server SMTP non configurato")) << messaggi().first().toStdString();
    EXPECT_TRUE(argomentiLetti().isEmpty());
    EXPECT_EQ(md().EmailMethod, 0);
}

// Cancelling the input box leaves no sender address. The trial then ends in a single message about
// the sender, and the client is not started.
TEST_F(ProvaEmailTest, EmailAnnullataRifiutataDaSendMail) {
    auto f = apri();
    risposte().azzera();
    risposte().push(QVariant());  // "Annulla" of the input box
    f->btnProva->click();
    ASSERT_EQ(messaggi().size(), 1);
    EXPECT_TRUE(messaggi().first().contains("mittente")) << messaggi().first().toStdString();
    EXPECT_TRUE(argomentiLetti().isEmpty());
}

// With an address on the account the input box is skipped, and the EMAIL_ASSISTENZA row supplies
// the recipient.
TEST_F(ProvaEmailTest, EmailDellAccountNonChiesta) {
    db().exec("UPDATE utenti_software SET e_mail = 'mario@example.com' WHERE nome_utente = 'mario'");
    riga("EMAIL", "*", "EMAIL_ASSISTENZA", "help@installazione.example");
    auto f = apri();
    risposte().azzera();
    f->btnProva->click();
    for (const RichiestaDialogo& r : risposte().richieste()) EXPECT_NE(r.genere, "input_box");
    EXPECT_TRUE(messaggi().isEmpty()) << messaggi().join('|').toStdString();
    // No picture beside this program: the message leaves without it.
    EXPECT_TRUE(argomentiLetti().join('\n').contains("help@installazione.example"));
    EXPECT_FALSE(argomentiLetti().contains("--attach"));
}

TEST_F(ConfigurazioneKanvatraTest, PasswordSmtpNelPortachiaviMaiInTabella) {
    QMap<QString, QString> segreti;
    // The keychain works on the local map, so the test can look straight into what was stored.
    impostaPortachiavi(std::make_unique<PortachiaviMemoria>(segreti));
    riga("EMAIL", "*", "SMTP_SERVER", "smtp.example");
    riga("EMAIL", "*", "SMTP_UTENTE", "invii");
    auto f = apri();
    // Five rows at this point, three from the set-up and two added above. The same count at the
    // end shows that the password did not become a row.
    const int righePrima = db().scalar<int>("SELECT count(*) FROM sys_config_kanvatra");

    risposte().azzera();
    risposte().push(QVariant());  // cancelled: nothing stored
    f->btnPasswordSmtp->click();
    EXPECT_TRUE(segreti.isEmpty());
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste().first().genere, "password_smtp");
    EXPECT_FALSE(risposte().richieste().first().testo.contains("segreta"));

    risposte().push(QString("segreta"));
    f->btnPasswordSmtp->click();
    // The secret is filed under user and server together, which is why both rows are inserted
    // before the window is opened.
    EXPECT_EQ(segreti.value(posta::ChiavePasswordSmtp("invii", "smtp.example")), "segreta");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM sys_config_kanvatra"), righePrima);
    // Removes the keychain before the map it works on goes out of scope.
    impostaPortachiavi(nullptr);
}

}  // namespace
