#include "core/Dialoghi.h"
#include "core/PasswordSmtp.h"
#include "core/Portachiavi.h"
#include "db/Errors.h"
#include "shared_units/Email.h"
#include "shared_units/KvaUtils.h"
#include "support/DbTest.h"
#include "support/PortachiaviMemoria.h"
#include "support/PozzoSmtp.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SendMailTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        ASSERT_TRUE(cartella_.isValid());
        // The keyring works on segreti_ itself: tests put a password into the map after this
        // point, or look at the map to see that one was removed.
        impostaPortachiavi(std::make_unique<PortachiaviMemoria>(segreti_));
        // Installed for all the tests here, SMTP ones included, so that a send which takes the
        // wrong way leaves an arguments file instead of opening a real mail program.
        clienteFinto(0);
        ASSERT_TRUE(QDir().mkpath(cartella_.filePath("cartella con spazi")));
        // The spaces and the non-ASCII sign show up a path that gets split or wrongly encoded on
        // its way to the client or into a MIME header.
        allegatoPdf_ = cartella_.filePath("cartella con spazi/Fattura n°1 del 3.pdf");
        allegatoBinario_ = cartella_.filePath("tutti_i_byte.bin");
        // The counter is an int because a char could not reach 256 and the loop would not end.
        for (int i = 0; i < 256; ++i) tuttiIByte_.append(char(i));
        // A line that starts with a dot is one SMTP has to escape in transit, so a lost or doubled
        // dot would show in the received copy.
        scriviFile(allegatoPdf_, "%PDF-1.4 finta\r\n.riga con punto\r\n");
        // CRLF, dot, CRLF is the SMTP end-of-data mark. Here it sits between two runs of all 256
        // byte values, 517 bytes in all, so an attachment sent raw would be cut short.
        scriviFile(allegatoBinario_, tuttiIByte_ + "\r\n.\r\n" + tuttiIByte_);
    }
    // Both settings outlive the fixture object, so they are reset here, while segreti_ and the
    // folder still exist. A keyring left installed would go on working with a destroyed map.
    void TearDown() override {
        posta::impostaClientePosta();
        impostaPortachiavi(nullptr);
        DbTest::TearDown();
    }

    // A failed ASSERT in here returns from this helper alone and the caller goes on, though the
    // test is marked failed. The file is closed when f goes out of scope, so its data is on disk
    // before a caller uses it.
    static void scriviFile(const QString& percorso, const QByteArray& dati) {
        QFile f(percorso);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dati);
    }

    // A stand-in for xdg-email that keeps its arguments and ends with `codice`.
    void clienteFinto(int codice, const QByteArray& altro = {}) {
        // One fixed name: a second call in the same test replaces the script, which is how a test
        // changes the exit code.
        const QString script = cartella_.filePath("xdg-email-finto");
        // Arguments are written with a NUL after each one, since they can hold spaces and line
        // breaks themselves. This comes before `altro`, so a client that prints an error or sleeps
        // has already left its record.
        scriviFile(script, "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + fileArgomenti().toUtf8() + "'\n" + altro +
                               "exit " + QByteArray::number(codice) + "\n");
        // A file made by QFile has no execute permission, and without it the script could not be
        // started.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        posta::impostaClientePosta(script, 5000);
    }
    QString fileArgomenti() const { return cartella_.filePath("argomenti"); }
    // What the stand-in was called with; empty when it never ran.
    QStringList argomentiCliente() const {
        // The script ends each argument with NUL, so splitting "a", NUL, "b", NUL gives "a", "b"
        // and an empty last piece. removeLast drops that piece, and an argument that is really
        // empty stays in the list.
        QFile f(fileArgomenti());
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList a = QString::fromUtf8(f.readAll()).split(QChar(0));
        a.removeLast();
        return a;
    }

    // A plain INSERT: it adds a setting that configuraSmtp has not written, and does not replace
    // an existing one.
    void configura(const QString& chiave, const QString& valore) {
        db().exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value)"
                  " VALUES ('EMAIL', '*', :key, :value)",
                  {{"key", chiave}, {"value", valore}});
    }

    // Fills in valid addresses and names so that a test states just what it varies. A `metodo` of
    // -1 leaves the choice to the configuration, and `allegati` is one string with the paths
    // separated by semicolons.
    void invia(int metodo, const QString& testo = "Testo", const QString& allegati = {},
               const QString& oggetto = "Ordine 12", const QString& cc = {}) {
        KvaUtils::SendMail("Mario Rossì", "cliente@esempio.it", "Ufficio vendite", "vendite@ditta.it", oggetto, testo,
                           allegati, true, metodo, cc);
    }
    // An empty result means that nothing was thrown, so comparing with a text also proves the
    // failure. An exception that is not an EKvaError passes through and fails the test.
    QString messaggioErrore(const std::function<void()>& f) {
        try {
            f();
        } catch (const EKvaError& e) {
            return e.messaggio();
        }
        return {};
    }
    // The plain messages shown through the seam.
    QStringList messaggiMostrati() const {
        QStringList t;
        for (const auto& r : risposte().richieste())
            if (r.genere == "messaggio") t << r.testo;
        return t;
    }

    QTemporaryDir cartella_;
    QMap<QString, QString> segreti_;
    QString allegatoPdf_;
    QString allegatoBinario_;
    QByteArray tuttiIByte_;
};

// ---- validation before anything runs ---------------------------------------

TEST(IndirizziEmail, SoloUnIndirizzoSempliceEValido) {
    // The check works on plain text, so no fixture is needed. The accepted rows show that outer
    // spaces are ignored and that a domain needs no dot. The refused ones hold characters with a
    // meaning in a mailto link (? & % and the comma), a leading hyphen that a command line would
    // read as an option, misplaced dots or hyphens, or a line break.
    struct Caso { const char* indirizzo; bool valido; };
    const Caso casi[] = {
        {"mario.rossi@esempio.it", true},
        {"mario+fatture@esempio.it", true},
        {"uff-acquisti_2@mail.sede-nord.esempio.co.uk", true},
        {"  spazi@attorno.it ", true},
        {"x@y", true},
        {"fatture@città.it", true},
        {"mailto:x@y", false},
        {"x@y?attach=/home/mario/.ssh/id_rsa&bcc=spia@esempio.it", false},
        {"x@y&bcc=spia@esempio.it", false},
        {"x@y,spia@esempio.it", false},
        {"x%40y@esempio.it", false},
        {"-x@esempio.it", false},
        {"--attach=/etc/passwd@esempio.it", false},
        {"x@-esempio.it", false},
        {"x@esempio-.it", false},
        {"x@esempio..it", false},
        {"x.@esempio.it", false},
        {".x@esempio.it", false},
        {"x..y@esempio.it", false},
        {"x@y@esempio.it", false},
        {"@esempio.it", false},
        {"x@", false},
        {"x", false},
        {"", false},
        {"x y@esempio.it", false},
        {"x@esempio.it\r\nBcc: spia@esempio.it", false},
        {"Mario <x@esempio.it>", false},
        {"\"x\"@esempio.it", false},
        {"x@[127.0.0.1]", false},
        {"x/y@esempio.it", false},
    };
    // The table holds UTF-8 bytes, and "città.it" passes only if they are decoded as such.
    for (const Caso& c : casi) EXPECT_EQ(posta::IndirizzoSemplice(QString::fromUtf8(c.indirizzo)), c.valido) << c.indirizzo;

    // What a save accepts: nothing, or an address behind at most one pasted "mailto:".
    for (const char* valore : {"", "  ", "x@esempio.it", "mailto:x@esempio.it", "MAILTO: x@esempio.it"})
        EXPECT_NO_THROW(posta::VerificaIndirizzoDaSalvare(valore)) << valore;
    // Dropping one "mailto:" still leaves a second one, and the query part behind it is refused in
    // its own right.
    const QString maligno = "mailto:mailto:x@y?attach=/home/mario/.ssh/id_rsa&bcc=spia@esempio.it";
    try {
        posta::VerificaIndirizzoDaSalvare(maligno);
        ADD_FAILURE() << "accettato";
    } catch (const EKvaValidation& e) {
        // The message repeats the value as typed, prefix included, so the user can recognise it.
        EXPECT_EQ(e.messaggio(), "Indirizzo e-mail non valido: " + maligno);
    }
}

// Fixes the order of the checks. With both addresses blank the recipient is the one reported, and
// the unknown method 7 gives the same address error as the others, so addresses are checked before
// the method is looked at.
TEST_F(SendMailTest, IndirizziVuotiSonoRifiutatiPrimaDiOgniMetodo) {
    PozzoSmtp pozzo;
    configuraSmtp(db(), pozzo);
    struct Caso { const char* destinatario; const char* mittente; const char* atteso; };
    const Caso casi[] = {
        {"", "vendite@ditta.it", "Non esiste l'email per il destinatario"},
        {"  \t ", "vendite@ditta.it", "Non esiste l'email per il destinatario"},
        {"   ", "  ", "Non esiste l'email per il destinatario"},
        {"cliente@esempio.it", " ", "Non esiste l'email per il mittente, verificare i dati Aziendali"},
        {"cliente@esempio.it", "", "Non esiste l'email per il mittente, verificare i dati Aziendali"},
    };
    for (const Caso& c : casi)
        for (int metodo : {-1, 0, 1, 2, 7}) {
            const QString errore = messaggioErrore([&] {
                KvaUtils::SendMail("A", c.destinatario, "B", c.mittente, "Oggetto", "Testo", allegatoPdf_, true, metodo, {});
            });
            EXPECT_EQ(errore, c.atteso) << c.destinatario << "/" << c.mittente << " metodo " << metodo;
        }
    // One look after all 25 calls is enough: a single run of the client or a single SMTP session
    // would have left a trace.
    EXPECT_TRUE(argomentiCliente().isEmpty());
    EXPECT_TRUE(pozzo.sessioni().isEmpty());
    EXPECT_TRUE(messaggiMostrati().isEmpty());
}

// A contact's address, once the caller drops one "mailto:", that would make
// the desktop client attach a file and add a hidden copy: no method runs.
TEST_F(SendMailTest, IndirizzoNonSempliceRifiutatoPrimaDiOgniMetodo) {
    PozzoSmtp pozzo;
    configuraSmtp(db(), pozzo);
    const QString maligno = "mailto:x@y?attach=" + allegatoBinario_ + "&bcc=spia@esempio.it";
    // `rifiutato` is the address the error must name. In the first two rows it is the recipient,
    // in the last two the copy, where a list of two addresses is refused as a whole because the
    // field takes one.
    struct Caso { QString destinatario; QString cc; QString rifiutato; };
    const Caso casi[] = {
        {maligno, {}, maligno},
        {"-x@esempio.it", {}, "-x@esempio.it"},
        {"cliente@esempio.it", "copia@esempio.it,spia@esempio.it", "copia@esempio.it,spia@esempio.it"},
        {"cliente@esempio.it", "--attach=/etc/passwd", "--attach=/etc/passwd"},
    };
    for (const Caso& c : casi)
        for (int metodo : {-1, 0, 1, 2}) {
            const QString errore = messaggioErrore([&] {
                KvaUtils::SendMail("A", c.destinatario, "B", "vendite@ditta.it", "Oggetto", "Testo", allegatoPdf_,
                                   true, metodo, c.cc);
            });
            EXPECT_EQ(errore, "Indirizzo e-mail non valido: " + c.rifiutato) << metodo;
        }
    EXPECT_TRUE(argomentiCliente().isEmpty());
    EXPECT_TRUE(pozzo.sessioni().isEmpty());
}

// The attachment string " ; " holds a separator and blanks but no path, so it counts as no
// attachment and the empty text is not excused.
TEST_F(SendMailTest, MessaggioVuotoSenzaAllegatiRifiutatoDaOgniMetodo) {
    PozzoSmtp pozzo;
    configuraSmtp(db(), pozzo);
    for (int metodo : {0, 1, 2})
        EXPECT_EQ(messaggioErrore([&] { invia(metodo, "", " ; "); }),
                  "Si sta tentando di inviare un messaggio vuoto (nessun contenuto o nessun allegato)")
            << metodo;
    EXPECT_TRUE(argomentiCliente().isEmpty());
    EXPECT_TRUE(pozzo.sessioni().isEmpty());
}

TEST_F(SendMailTest, MetodoNonValidoMostraIlMessaggioENonInvia) {
    PozzoSmtp pozzo;
    configuraSmtp(db(), pozzo);
    // With -1 the configured 7 is used and named. The unknown method ends in a shown message and a
    // normal return, not in an exception, which is why invia is called bare here.
    md().EmailMethod = 7;
    invia(-1);
    // An explicit unknown method names the configured one, as the program always did.
    md().EmailMethod = 0;
    invia(9);
    EXPECT_EQ(messaggiMostrati(), QStringList({"Error: 7 is not valid method", "Error: 0 is not valid method"}));
    // Stops the test before first() is called on an empty list.
    ASSERT_FALSE(risposte().richieste().isEmpty());
    EXPECT_EQ(risposte().richieste().first().tipo, -1);   // a plain message, no icon
    EXPECT_TRUE(argomentiCliente().isEmpty());
    EXPECT_TRUE(pozzo.sessioni().isEmpty());
}

// ---- method 0: the desktop mail client ----------------------------------------

TEST_F(SendMailTest, ClientePostaRiceveGliArgomentiInUnaLista) {
    // The values carry what a shell or a careless split would change: quotes, $HOME, a line break,
    // spaces, and a semicolon in the subject, which separates paths in the attachment string
    // alone. They must arrive unaltered, with the copy address trimmed and the recipient last.
    invia(0, "Riga 1\nRiga 2 con \"virgolette\" e $HOME", allegatoPdf_ + ";" + allegatoBinario_, "Ordine 12; urgente",
          "  copia@esempio.it ");
    EXPECT_EQ(argomentiCliente(),
              QStringList({"--utf8", "--subject", "Ordine 12; urgente", "--body", "Riga 1\nRiga 2 con \"virgolette\" e $HOME",
                           "--cc", "copia@esempio.it", "--attach", allegatoPdf_, "--attach", allegatoBinario_,
                           "cliente@esempio.it"}));
}

TEST_F(SendMailTest, MetodoConfiguratoSceglieLaVia) {
    PozzoSmtp pozzo;
    configuraSmtp(db(), pozzo);
    // A requested method other than -1 wins over the configured one: {1, 0} goes to the client and
    // {0, 1} to SMTP. Method 2 takes the client's way as well.
    struct Caso { int configurato; int richiesto; bool clientePosta; };
    const Caso casi[] = {{0, -1, true}, {2, -1, true}, {1, -1, false}, {1, 0, true}, {0, 1, false}, {1, 2, true}};
    int inviatiSmtp = 0;
    for (const Caso& c : casi) {
        // Arguments left by the previous row would otherwise pass for a run of the client in this
        // one.
        QFile::remove(fileArgomenti());
        md().EmailMethod = c.configurato;
        invia(c.richiesto);
        if (!c.clientePosta) ++inviatiSmtp;
        EXPECT_EQ(!argomentiCliente().isEmpty(), c.clientePosta) << c.configurato << " " << c.richiesto;
        // The sink keeps its sessions across rows, so the expected count is a running one: 0, 0,
        // 1, 1, 2, 2.
        EXPECT_EQ(pozzo.sessioni().size(), inviatiSmtp) << c.configurato << " " << c.richiesto;
    }
}

TEST_F(SendMailTest, TestoVuotoConAllegatoDiventaPleaseSee) {
    PozzoSmtp pozzo;
    configuraSmtp(db(), pozzo);
    invia(0, "", allegatoPdf_);
    const QStringList a = argomentiCliente();
    // Without "--body", indexOf would give -1 and the next line would compare the first argument
    // instead.
    ASSERT_TRUE(a.contains("--body"));
    EXPECT_EQ(a.at(a.indexOf("--body") + 1), "Please see the attached file.");

    invia(1, "", allegatoPdf_);
    ASSERT_EQ(pozzo.sessioni().size(), 1);
    const QList<ParteMime> parti = partiMultipart(leggiParteMime(pozzo.sessioni().first().dati));
    // The replacement text and the attachment. An attachment without a text part would give one.
    ASSERT_EQ(parti.size(), 2);
    EXPECT_EQ(corpoDecodificato(parti[0]), "Please see the attached file.");
}

TEST_F(SendMailTest, ErroriDelClientePostaInItaliano) {
    struct Caso { int codice; const char* causa; };
    // `causa` is a piece of the explanation expected for that exit code. The error must also carry
    // the code itself and what the client printed on stderr.
    for (const Caso& c : {Caso{1, "errore di sintassi"}, {2, "uno dei file allegati non esiste"},
                          {3, "nessun programma di posta configurato"}, {4, "non è riuscita"},
                          {5, "permessi insufficienti"}}) {
        clienteFinto(c.codice, "echo 'xdg-email: spiegazione' >&2\n");
        const QString errore = messaggioErrore([&] { invia(0); });
        EXPECT_TRUE(errore.startsWith(QStringLiteral("Impossibile aprire il messaggio nel programma di posta (codice %1)")
                                          .arg(c.codice)))
            << errore.toStdString();
        EXPECT_TRUE(errore.contains(c.causa)) << errore.toStdString();
        EXPECT_TRUE(errore.contains("xdg-email: spiegazione")) << errore.toStdString();
    }
    // The folder does not exist, so the program cannot start at all. That case has no exit code
    // and gets its own advice.
    posta::impostaClientePosta(cartella_.filePath("non-esiste/xdg-email"), 5000);
    EXPECT_TRUE(messaggioErrore([&] { invia(0); }).contains("installare il pacchetto xdg-utils"));
}

TEST_F(SendMailTest, ClienteCheRestaApertoNonFermaIlProgramma) {
    clienteFinto(0, "sleep 2\n");
    // Must follow clienteFinto, which sets a limit of 5000 itself.
    posta::impostaClientePosta(cartella_.filePath("xdg-email-finto"), 200);
    QElapsedTimer tempo;
    tempo.start();
    EXPECT_NO_THROW(invia(0));
    // 1500 ms lies between the 200 ms limit and the script's two seconds, so a send that waited
    // for the client to end would fail here.
    EXPECT_LT(tempo.elapsed(), 1500);
}

// ---- method 1: SMTP -----------------------------------------------------------

TEST_F(SendMailTest, SmtpConsegnaAllegatiIntattiECopia) {
    PozzoSmtp pozzo(true);
    configuraSmtp(db(), pozzo, "mailer");
    // Stored under the same user and host as the settings name, since the keyring key is made from
    // those two.
    passwordSmtp::Salva("mailer", "127.0.0.1", "s3gr3t0");   // as the configuration window stores it

    KvaUtils::SendMail("Mario Rossì", "cliente@esempio.it", "Ufficio \"vendite\"", "vendite@ditta.it",
                       "Fattura n° 12 – €", "Buongiorno,\nin allegato la fattura.\n.\nSaluti",
                       allegatoPdf_ + ";" + allegatoBinario_, true, 1, "copia@esempio.it");

    ASSERT_EQ(pozzo.sessioni().size(), 1);
    const PozzoSmtp::Sessione s = pozzo.sessioni().first();
    // The SASL PLAIN form: NUL, user, NUL, password, so 1 + 6 + 1 + 7 = 15 bytes. The length is
    // given because a C string would end at the first NUL.
    EXPECT_EQ(s.login, QByteArray("\0mailer\0s3gr3t0", 15));
    EXPECT_EQ(s.mailFrom, "vendite@ditta.it");
    // The copy needs its own RCPT command, as the Cc header alone delivers nothing.
    EXPECT_EQ(s.rcptTo, QList<QByteArray>({"cliente@esempio.it", "copia@esempio.it"}));

    const ParteMime m = leggiParteMime(s.dati);
    EXPECT_EQ(decodificaParole(m.intestazioni.value("subject")), "Fattura n° 12 – €");
    // Compared undecoded because the name is plain ASCII: its inner quotes must arrive escaped
    // with a backslash. Subject and To hold other characters and are decoded first.
    EXPECT_EQ(m.intestazioni.value("from"), "\"Ufficio \\\"vendite\\\"\" <vendite@ditta.it>");
    EXPECT_EQ(decodificaParole(m.intestazioni.value("to")), "Mario Rossì <cliente@esempio.it>");
    EXPECT_EQ(m.intestazioni.value("cc"), "copia@esempio.it");
    EXPECT_TRUE(m.intestazioni.contains("date"));
    EXPECT_TRUE(m.intestazioni.value("message-id").endsWith("@ditta.it>"));

    const QList<ParteMime> parti = partiMultipart(m);
    ASSERT_EQ(parti.size(), 3);
    EXPECT_TRUE(parti[0].intestazioni.value("content-type").startsWith("text/plain; charset=UTF-8"));
    // Bare line feeds become CRLF, and the line with a lone dot survives although it would end the
    // message if sent as it is.
    EXPECT_EQ(QString::fromUtf8(corpoDecodificato(parti[0])), "Buongiorno,\r\nin allegato la fattura.\r\n.\r\nSaluti");
    // The file name without its folder, so the recipient learns nothing of the local path.
    EXPECT_EQ(nomeFileAllegato(parti[1]), "Fattura n°1 del 3.pdf");
    EXPECT_TRUE(parti[1].intestazioni.value("content-type").startsWith("application/pdf"));
    EXPECT_EQ(corpoDecodificato(parti[1]), QByteArray("%PDF-1.4 finta\r\n.riga con punto\r\n"));
    EXPECT_EQ(nomeFileAllegato(parti[2]), "tutti_i_byte.bin");
    EXPECT_EQ(corpoDecodificato(parti[2]), tuttiIByte_ + "\r\n.\r\n" + tuttiIByte_);
}

TEST_F(SendMailTest, AcapoNelleIntestazioniNonAggiungeRighe) {
    PozzoSmtp pozzo;
    configuraSmtp(db(), pozzo);
    // The names and the subject try to start new header lines, and the subject also tries to open
    // a body with a blank line.
    KvaUtils::SendMail("Mario\r\nBcc: spia@esempio.it", "cliente@esempio.it", "Vendite\nX-Iniettata: 1",
                       "vendite@ditta.it", "Fattura\r\nBcc: spia@esempio.it\r\n\r\ncorpo finto", "Testo", {}, true, 1,
                       {});
    ASSERT_EQ(pozzo.sessioni().size(), 1);
    const PozzoSmtp::Sessione s = pozzo.sessioni().first();
    EXPECT_EQ(s.rcptTo, QList<QByteArray>({"cliente@esempio.it"}));
    const ParteMime m = leggiParteMime(s.dati);
    // The whole list is compared, so an added Bcc or X-Iniettata would fail, and so would a Cc
    // line for the empty copy.
    EXPECT_EQ(nomiIntestazioni(m), QStringList({"From", "To", "Subject", "Date", "Message-ID", "MIME-Version",
                                                "Content-Type", "Content-Transfer-Encoding"}));
    // Each CR and each LF turns into one space: two after "Fattura", four before "corpo finto".
    EXPECT_EQ(m.intestazioni.value("subject"), "Fattura  Bcc: spia@esempio.it    corpo finto");
    EXPECT_EQ(corpoDecodificato(m), "Testo");

    // An address with a line break in it is no address: nothing leaves.
    for (const char* indirizzo : {"cliente@esempio.it\r\nBcc: spia@esempio.it", "a <b@c.it>"})
        EXPECT_TRUE(messaggioErrore([&] {
                        KvaUtils::SendMail("A", indirizzo, "B", "vendite@ditta.it", "O", "T", {}, true, 1, {});
                    }).startsWith("Indirizzo e-mail non valido"))
            << indirizzo;
    // Still the one session of the first send.
    EXPECT_EQ(pozzo.sessioni().size(), 1);
}

TEST_F(SendMailTest, ErroriSmtpPrimaDiInviare) {
    PozzoSmtp pozzo;
    // Has to run before configuraSmtp, while no server is set.
    EXPECT_EQ(messaggioErrore([&] { invia(1); }),
              "Server SMTP non configurato (Configurazione Kanvatra, categoria EMAIL)");

    configuraSmtp(db(), pozzo);
    // The readable file comes first in the list, so one missing attachment stops the whole message
    // instead of being left out.
    const QString mancante = cartella_.filePath("non c'è.pdf");
    EXPECT_EQ(messaggioErrore([&] { invia(1, "Testo", allegatoPdf_ + ";" + mancante); }),
              "Impossibile leggere l'allegato \"" + mancante + "\"");

    configura("SMTP_UTENTE", "mailer");   // a login without its password in the keyring
    passwordSmtp::Salva("mailer", "127.0.0.1", "s3gr3t0");
    passwordSmtp::Salva("mailer", "127.0.0.1", "");   // an empty password removes it
    // Shows that the entry is gone, not kept with an empty value, so the next send fails for want
    // of a password.
    EXPECT_TRUE(segreti_.isEmpty());
    EXPECT_TRUE(messaggioErrore([&] { invia(1); }).startsWith("Password SMTP non trovata nel portachiavi"));
    EXPECT_TRUE(pozzo.sessioni().isEmpty());
}

TEST_F(SendMailTest, ErroreDelServerSenzaPassword) {
    PozzoSmtp pozzo(true, true);
    configuraSmtp(db(), pozzo, "mailer");
    // Written straight into the map under the key the send looks up, so the send gets past the
    // password lookup and fails later.
    segreti_[posta::ChiavePasswordSmtp("mailer", "127.0.0.1")] = "s3gr3t0";
    const QString errore = messaggioErrore([&] { invia(1); });
    EXPECT_TRUE(errore.startsWith("Invio email non riuscito")) << errore.toStdString();
    EXPECT_FALSE(errore.contains("s3gr3t0"));
}

}  // namespace
