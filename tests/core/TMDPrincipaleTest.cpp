/*
 * Covers the main data module from its INI file to a live session: settings and their defaults,
 * the daily log, login, the settings read after connecting, and how exceptions become dialogs. The
 * TMDPrincipaleIni and TMDPrincipaleLog tests build a module on a temporary folder and need no
 * database, while TMDPrincipaleDbTest uses the md() and db() of DbTest. Dialogs are not answered
 * by hand: they are recorded in risposte() and inspected afterwards. Several settings live under
 * ModuloPrincipale rather than in the instance, so a later module overwrites what an earlier one
 * loaded.
 */
#include "core/Dialoghi.h"
#include "core/TMDPrincipale.h"
#include "db/Amministrazione.h"
#include "db/Errors.h"
#include "shared_units/ExceptLog.h"
#include "support/DbTest.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "shared_units/KvaUtilsFiles.h"
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
// Replaces the whole INI file. It must run before the module is constructed, since the settings
// are checked right after construction. A failed ASSERT leaves just this helper, not the test that
// called it.
void scriviIni(const QString& cartella, const QString& testo) {
    QFile f(QDir(cartella).filePath("Kanvatra.INI"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(testo.toUtf8());
}
// Returns an empty string if the file cannot be opened, so a missing file shows up as a failed
// content check in the caller.
QString leggiFile(const QString& percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// QDir::tempPath() follows TMPDIR and the user's cache XDG_CACHE_HOME: the
// logs of a test go to folders of its own.
class CartellaTemporanea {
public:
    // Members are initialised in declaration order: both folders are created and the old values
    // saved before the body changes the environment. Reading the variables after qputenv would
    // save the test's own values instead.
    CartellaTemporanea() : prima_(qgetenv("TMPDIR")), cachePrima_(qgetenv("XDG_CACHE_HOME")) {
        qputenv("TMPDIR", dir_.path().toUtf8());
        qputenv("XDG_CACHE_HOME", cache_.path().toUtf8());
    }
    // The body runs before the members are destroyed, so the environment stops pointing at the two
    // folders before they are removed.
    ~CartellaTemporanea() {
        qputenv("TMPDIR", prima_);
        // A null value means the variable was not set, which is different from set but empty, so
        // it is removed again rather than left empty.
        if (cachePrima_.isNull()) qunsetenv("XDG_CACHE_HOME");
        else qputenv("XDG_CACHE_HOME", cachePrima_);
    }
    QString path() const { return dir_.path(); }
private:
    QTemporaryDir dir_;
    QTemporaryDir cache_;
    QByteArray prima_;
    QByteArray cachePrima_;
};
}  // namespace

TEST(TMDPrincipaleIni, ValoriPredefinitiEBordi) {
    struct Caso { const char* ini; QString host; int porta; QString url; bool debugSql; };
    const Caso casi[] = {
        {"", "localhost", 5432, "", false},
        {"[UPDATE]\nUpdate URL=  \n", "localhost", 5432, "", false},
        {"[DATABASE]\nHostName=db1\nPort=abc\n[UPDATE]\nUpdate URL=http://agg/x\n", "db1", 5432, "http://agg/x/", false},
        {"[database]\nport=6000\n[Update]\nupdate url=http://agg/y/\n[IMPOSTAZIONI]\nDebug SQL=1\n", "localhost", 6000,
         "http://agg/y/", true},
    };
    for (const auto& c : casi) {
        QTemporaryDir dir;
        scriviIni(dir.path(), c.ini);
        TMDPrincipale md(nullptr, dir.path());
        EXPECT_EQ(md.ParametriDatabase().host, c.host) << c.ini;
        EXPECT_EQ(md.ParametriDatabase().database, "tornidelta") << c.ini;
        EXPECT_EQ(md.ParametriDatabase().porta, c.porta) << c.ini;
        EXPECT_EQ(md.UpdateUrl, c.url) << c.ini;
        EXPECT_EQ(md.DebugSQL, c.debugSql) << c.ini;
        // The INI switch has to reach the connection too, since that is where statements are
        // traced.
        EXPECT_EQ(md.DB2.traceAttiva(), c.debugSql) << c.ini;
    }
}

TEST(TMDPrincipaleIni, ImpostazioniDellIstallazione) {
    QTemporaryDir dir;
    // The 7 shows that a number other than 1 also reads as true, and the space after the comma
    // shows that the user names are trimmed.
    scriviIni(dir.path(), "[IMPOSTAZIONI]\nDebug Memo=1\nKanvatra Style=FLAT\nClose For Mismatch Version=0\n"
                          "Ricorda Utente Password=7\nEmail Method=1\nUtenti Di Sistema=admin, kva\n");
    TMDPrincipale md(nullptr, dir.path());
    EXPECT_TRUE(ModuloPrincipale::DebugMemo);
    EXPECT_TRUE(md.StileFlat());
    EXPECT_FALSE(ModuloPrincipale::ChiudiPerVersioneErrata);
    EXPECT_TRUE(md.RicordaUtentePassword);
    EXPECT_EQ(md.EmailMethod, 1);
    EXPECT_EQ(ModuloPrincipale::UtentiDiSistema, (QStringList{"admin", "kva"}));
    // The second module reads an empty INI and must put the shared values back to their defaults,
    // not keep those left by the first.
    scriviIni(dir.path(), "");
    TMDPrincipale predefinito(nullptr, dir.path());
    EXPECT_FALSE(ModuloPrincipale::DebugMemo);
    EXPECT_TRUE(ModuloPrincipale::ChiudiPerVersioneErrata);
    EXPECT_TRUE(ModuloPrincipale::UtentiDiSistema.isEmpty());
}

TEST(TMDPrincipaleIni, IlLoginRiscriveSoloLaSezioneDatabase) {
    QTemporaryDir dir;
    scriviIni(dir.path(), "; configurazione\n[IMPOSTAZIONI]\nDebug Memo=1\n[DATABASE]\nHostName=vecchio\n");
    TMDPrincipale md(nullptr, dir.path());
    // This test has no DbTest fixture, so it turns the recording of dialogs on itself for the
    // login that fails, then turns it off and clears it so that nothing carries over to later
    // tests.
    risposte().attiva(true);
    // PostgreSQL clients read a host that starts with a slash as a socket folder, so a folder that
    // does not exist makes the login fail without using the network.
    md.Connetti("nessuno", "x", "/cartella/inesistente", "archivio", "6543");
    risposte().attiva(false);
    risposte().azzera();
    const QString ini = leggiFile(QDir(dir.path()).filePath("Kanvatra.INI"));
    // The comment line and the other section must survive word for word: just the [DATABASE] part
    // is rewritten, and that happens even though the login failed.
    EXPECT_TRUE(ini.contains("; configurazione\n[IMPOSTAZIONI]\nDebug Memo=1\n")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("HostName=/cartella/inesistente\nDatabase=archivio\nPort=6543")) << ini.toStdString();
}

TEST(TMDPrincipaleLog, RigaDelLogGiornaliero) {
    const QDateTime quando(QDate(2024, 3, 1), QTime(9, 5, 3, 7));
    // The fields are separated by semicolons, and the time is padded to fixed widths: 9:05:03 and
    // 7 ms become 09:05:03.007.
    EXPECT_EQ(TMDPrincipale::RigaLog(quando, 5, "TFormCommesse", "salvaDati", "Start"),
              "2024-03-01 09:05:03.007;5;TFormCommesse;salvaDati;Start");
    EXPECT_TRUE(TMDPrincipale::PercorsoLogGiornaliero(QDate(2024, 3, 1)).endsWith("/Kanvatra_20240301.log"));
    // The value after psw= is masked when the line is built, so it never reaches the file.
    EXPECT_EQ(TMDPrincipale::RigaLog(quando, 0, "C", "M", "psw=segreta"), "2024-03-01 09:05:03.007;0;C;M;psw=****");
}

TEST(TMDPrincipaleLog, ScriviLogAccodaUnaRigaAlFileDelGiorno) {
    // Declared before the first write, because the log path follows the environment variables that
    // this object redirects.
    CartellaTemporanea tmp;
    QTemporaryDir dir;
    TMDPrincipale md(nullptr, dir.path());
    md.ScriviLog(5, "TFormCommesse", "salvaDati", "Start");
    md.ScriviLog(5, "TFormCommesse", "salvaDati", "Fine");
    const QStringList righe =
        leggiFile(TMDPrincipale::PercorsoLogGiornaliero(QDate::currentDate())).split('\n', Qt::SkipEmptyParts);
    // Two lines show that the second call appended to the file instead of starting it again.
    ASSERT_EQ(righe.size(), 2);
    // The time of writing is not known here, so the pattern checks just its shape and fixes the
    // other four fields.
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3};5;TFormCommesse;salvaDati;Start$)")
                    .match(righe[0])
                    .hasMatch())
        << righe[0].toStdString();
}

TEST(TMDPrincipaleLog, CaratteriDiControlloEscapati) {
    const QDateTime quando(QDate(2024, 3, 1), QTime(9, 5, 3, 7));
    struct Caso { QString messaggio, scritto; };
    const Caso casi[] = {
        {"a\nb", "a\\nb"},
        {"a\r\n2024-03-01 09:05:03.007;0;X;Y;falso", "a\\r\\n2024-03-01 09:05:03.007;0;X;Y;falso"},
        {"t\tu", "t\\tu"},
        {QString("e") + QChar(0x1b) + "[2K" + QChar(0x7f) + QChar(0), "e\\x1B[2K\\x7F\\x00"},
        {QString("nel") + QChar(0x85) + "ls" + QChar(0x2028) + "ps" + QChar(0x2029), "nel\\x85ls\\u2028ps\\u2029"},
        {"C:\\percorso\\n", "C:\\\\percorso\\\\n"},   // a backslash of the text is doubled: no escape can be faked
        {"Qtà; ok", "Qtà; ok"},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(TMDPrincipale::RigaLog(quando, 0, "C", "M", c.messaggio), "2024-03-01 09:05:03.007;0;C;M;" + c.scritto)
            << c.messaggio.toStdString();
    // The class and method fields go through the same escaping as the message.
    EXPECT_EQ(TMDPrincipale::RigaLog(quando, 0, "C\n", "M\r", "x"), "2024-03-01 09:05:03.007;0;C\\n;M\\r;x");
}

TEST(TMDPrincipaleLog, LogGiornalieroNellaCartellaPrivataSenzaSeguireCollegamenti) {
    CartellaTemporanea tmp;
    QTemporaryDir dir;
    TMDPrincipale md(nullptr, dir.path());
    md.ScriviLog(0, "C", "M", "prima");
    const QString percorso = TMDPrincipale::PercorsoLogGiornaliero(QDate::currentDate());
    // The log lives under the user's cache folder, not in the temporary folder that other users of
    // the machine share.
    EXPECT_FALSE(percorso.startsWith(QDir::tempPath())) << percorso.toStdString();
    // lstat describes the link itself where stat would follow it. The mask 07777 drops the file
    // type and keeps the permission bits; -1 means the path could not be examined.
    const auto modo = [](const QString& p) {
        struct stat st {};
        return ::lstat(QFile::encodeName(p).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    // Folder and file are open to their owner alone.
    EXPECT_EQ(modo(QFileInfo(percorso).path()), 0700);
    EXPECT_EQ(modo(percorso), 0600);

    // A link at the day's name is not followed: the trace fails, the target stays as it was.
    const QString bersaglio = tmp.path() + "/bersaglio";
    {
        // The inner scope closes the file, so its content is on disk before the link to it is
        // made.
        QFile b(bersaglio);
        ASSERT_TRUE(b.open(QIODevice::WriteOnly));
        b.write("intatto\n");
    }
    // The first ScriviLog created the day's file, and the link can take that name just after it is
    // gone.
    ASSERT_TRUE(QFile::remove(percorso));
    ASSERT_TRUE(QFile::link(bersaglio, percorso));
    EXPECT_THROW(md.ScriviLog(0, "C", "M", "dopo"), EKvaError);
    EXPECT_EQ(leggiFile(bersaglio), "intatto\n");
}

class TMDPrincipaleDbTest : public DbTest {
protected:
    // Adds one setting with '*' as sub_categoria. The module does not see it until the settings
    // are read again.
    void impostazione(const QString& categoria, const QString& chiave, const QString& valore) {
        db().exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value)"
                  " VALUES (:c, '*', :k, :v)",
                  {{"c", categoria}, {"k", chiave}, {"v", valore}});
    }
};

TEST_F(TMDPrincipaleDbTest, ImpostazioniLetteAllaConnessione) {
    // These are the values with no rows in the settings and VAT tables, checked first so that the
    // later changes can be put down to the inserted rows.
    EXPECT_EQ(md().NDecimali, 5);
    EXPECT_EQ(md().FormatoDisplay, TMDPrincipale::FormatoDisplayPredefinito);
    EXPECT_EQ(md().CodiceIvaCorrente, "");
    impostazione("Impostazioni", "NDecimali", "3");
    impostazione("Impostazioni", "FormatoDisplay", "#,##0.00");
    impostazione("Configurazione_FTP", "indirizzo_server", "*");
    impostazione("Configurazione_FTP", "user", "ftpuser");
    // All three codes are flagged in force, so the date decides: the current one is the latest
    // that has already started. 2999 is still to come and 2013 is later than 2000, which leaves
    // '22'.
    db().exec("INSERT INTO codici_iva (codice_iva, descrizione_iva, iva, in_vigore, data_vigore) VALUES"
              " ('20', 'Vecchia', 20, true, '2000-01-01'), ('22', 'Ordinaria', 22, true, '2013-10-01'),"
              " ('25', 'Futura', 25, true, '2999-01-01')");
    // Called by hand to read the settings again, since the rows were added after the fixture had
    // connected.
    md().DB2AfterConnect();
    md().LeggiConfigurazioneFTP();
    EXPECT_EQ(md().NDecimali, 3);
    EXPECT_EQ(md().FormatoDisplay, "#,##0.00");
    EXPECT_EQ(md().CodiceIvaCorrente, "22");
    EXPECT_EQ(md().AliquotaIvaCorrente, Decimal(22));
    // An address of '*' stands for the host of the database, and with no row for the port the
    // usual FTP port 21 applies.
    EXPECT_EQ(md().FtpHost, db().parametri().host);
    EXPECT_EQ(md().FtpPorta, 21);
    EXPECT_EQ(md().FtpUtente, "ftpuser");
    EXPECT_EQ(md().LeggiConfigurazioneDef("Configurazione_FTP", "psw", "nessuna"), "nessuna");
    // With this setting off, PostgreSQL reads a backslash in an ordinary quoted literal as an
    // escape, which matters to any SQL text that contains one. The checks that follow pin the rest
    // of the session settings.
    EXPECT_EQ(db().scalar<QString>("SHOW standard_conforming_strings"), "off");
    EXPECT_EQ(db().scalar<QString>("SHOW TimeZone"), "Europe/Rome");
    EXPECT_EQ(db().scalar<QString>("SHOW client_encoding"), "UTF8");
    EXPECT_EQ(db().scalar<QString>("SHOW bytea_output"), "escape");
    EXPECT_EQ(db().scalar<QString>("SHOW DateStyle"), "ISO, YMD");
}

TEST_F(TMDPrincipaleDbTest, LoginConPasswordErrataEPoiGiusta) {
    // Roles belong to the whole server, not to one database, so the name of the test database is
    // built in to keep the role distinct.
    const QString ruolo = "kva_login_" + nomeDatabase();
    {
        Connection server;
        server.connetti(parametriTest());
        // The password holds a quote, a backslash and a non-ASCII character, so it works just if
        // creation and login both quote and encode it properly.
        amministrazione::creaUtente(server, db(), {ruolo, "giusta'\\€", "Mario Rossi", 3, true});
    }
    const ParametriConnessione p = parametriTest(nomeDatabase());
    EXPECT_FALSE(md().Connetti(ruolo, "sbagliata", p.host, nomeDatabase(), QString::number(p.porta)));
    // Stops here if no dialog was recorded, because first() on an empty list is not allowed.
    ASSERT_EQ(risposte().richieste().size(), 1);
    const RichiestaDialogo& r = risposte().richieste().first();
    EXPECT_EQ(r.testo, "Impossibile Accedere\rUsername/Password Errati");
    EXPECT_EQ(r.titolo, "Errore");
    EXPECT_TRUE(r.mostraDettaglio);
    // The user sees the general message, while the server's own reason goes in the detail.
    EXPECT_TRUE(r.dettaglio.contains("password authentication failed")) << r.dettaglio.toStdString();
    const QString ini = leggiFile(QDir(cartellaProgramma()).filePath("Kanvatra.INI"));
    // The connection parameters are saved even when the login is refused.
    EXPECT_TRUE(ini.contains("Database=" + nomeDatabase())) << ini.toStdString();

    EXPECT_TRUE(md().Connetti(ruolo, "giusta'\\€", p.host, nomeDatabase(), QString::number(p.porta)));
    EXPECT_EQ(md().UtenteConnesso, ruolo);
    EXPECT_TRUE(md().IsSuperUser());
    EXPECT_FALSE(md().IsUtenteDiSistema());
    // Being a system user depends on this list of names alone, so the answer changes without a new
    // login.
    ModuloPrincipale::UtentiDiSistema = {ruolo};
    EXPECT_TRUE(md().IsUtenteDiSistema());
    // Runs as the new role, which shows that creating the user also gave it the right to read the
    // tables.
    EXPECT_EQ(md().DB2.scalar<int>("SELECT count(*) FROM utenti_software"), 1) << "l'utente legge le tabelle";
    md().Disconnetti();
    Connection server;
    server.connetti(parametriTest());
    server.exec(SqlDinamico(server.scalar<QString>("SELECT format('DROP ROLE %I', :r::text)", {{"r", ruolo}})));
}

// The account is good, the database is not the program's: the user is told
// what is wrong (not a wrong password), and no half-set-up session is left.
TEST_F(TMDPrincipaleDbTest, LoginSuUnDatabaseSenzaSchemaMostraLErroreVeroENonResta) {
    const QString vuoto = nomeDatabase() + "_vuoto";
    Connection server;
    server.connetti(parametriTest());
    amministrazione::creaDatabase(server, vuoto);
    const ParametriConnessione p = parametriTest(vuoto);
    // Logs in with the test account itself, so the credentials are good and just the missing
    // tables can make it fail.
    const QString password = QString::fromLocal8Bit(qgetenv("PGPASSWORD"));
    const bool connesso = md().Connetti(p.utente, password, p.host, vuoto, QString::number(p.porta));
    // Both results are kept in variables so that the database is dropped before any check can end
    // the test. PostgreSQL refuses to drop a database that still has a session, so the failed
    // login must also have closed its own.
    const bool restaConnesso = md().DB2.connesso();
    amministrazione::eliminaDatabase(server, vuoto);

    EXPECT_FALSE(connesso);
    EXPECT_FALSE(restaConnesso);
    ASSERT_EQ(risposte().richieste().size(), 1);
    const RichiestaDialogo& r = risposte().richieste().first();
    EXPECT_EQ(r.titolo, "Errore di Database");
    EXPECT_NE(r.testo, "Impossibile Accedere\rUsername/Password Errati");
    EXPECT_TRUE(r.testo.contains("does not exist")) << r.testo.toStdString();
    EXPECT_TRUE(r.dettaglio.contains("utenti_software")) << r.dettaglio.toStdString();
    // A user name or role left from the failed attempt would make the module look logged in.
    EXPECT_TRUE(md().UtenteConnesso.isEmpty());
    EXPECT_FALSE(md().IsSuperUser());
}

TEST_F(TMDPrincipaleDbTest, GestoreEccezioniMostraErroriDatabaseEAltri) {
    QTemporaryDir dir;
    const QString log = dir.filePath("Except.log");
    // Sends the exception log to a file of this test; the call with an empty path further down
    // ends that before the file is read.
    ExceptLog::InitExceptLog(log);
    db().exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key) VALUES ('A', '*', 'B')");
    try {
        // Repeats the row above to break the primary key, which gives a real server error to
        // handle.
        db().exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key) VALUES ('A', '*', 'B')");
    } catch (...) {
        // current_exception() returns the exception just while it is being handled, so the call
        // belongs inside the catch block.
        md().ApplicationException(std::current_exception());
    }
    try {
        throw EKvaValidation("Errore: Inserire Regime Fiscale Valido");
    } catch (...) {
        md().ApplicationException(std::current_exception());
    }
    ExceptLog::InitExceptLog(QString());
    ASSERT_EQ(risposte().richieste().size(), 2);
    // The local db hides the fixture's db() from here on, so the query below goes through
    // md().DB2.
    const RichiestaDialogo db = risposte().richieste()[0];
    EXPECT_EQ(db.titolo, "Errore di Database");
    // The readable message is found by the name of the violated constraint, stored with its double
    // quotes as the server prints it. The check that it is not empty stops two empty texts from
    // passing as equal.
    const QString atteso = md().DB2.scalar<QString>(
        "SELECT descrizione FROM errori_db WHERE parola_chiave = '\"pk_sys_config_kanvatra\"'");
    EXPECT_FALSE(atteso.isEmpty());
    EXPECT_EQ(db.testo, atteso);
    EXPECT_TRUE(db.dettaglio.contains("duplicate key value violates unique constraint"));
    const RichiestaDialogo altro = risposte().richieste()[1];
    EXPECT_EQ(altro.titolo, "Errore");
    EXPECT_EQ(altro.testo, "Errore: Inserire Regime Fiscale Valido");
    EXPECT_EQ(altro.pulsanti, 4);
    const QString scritto = leggiFile(log);
    EXPECT_GE(scritto.count("New exception:"), 2);
    EXPECT_TRUE(scritto.contains("EKvaValidation, message: Errore: Inserire Regime Fiscale Valido"));
}

TEST_F(TMDPrincipaleDbTest, ErroreDentroUnaTransazioneLasciataAperta) {
    db().exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key) VALUES ('A', '*', 'B')");
    // After an error PostgreSQL refuses further statements in the same transaction until it is
    // rolled back. The handler needs a query to find the message, so it has to roll back first;
    // otherwise the dialog could not show the coded text.
    md().ZStartTransaction();
    try {
        db().exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key) VALUES ('A', '*', 'B')");
    } catch (...) {
        md().ApplicationException(std::current_exception());
    }
    EXPECT_FALSE(db().inTransaction());
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].titolo, "Errore di Database");
    EXPECT_FALSE(risposte().richieste()[0].testo.contains("Errore Non Codificato"));
    EXPECT_FALSE(risposte().richieste()[0].testo.isEmpty());
}

TEST_F(TMDPrincipaleDbTest, DebugSqlTracciaOgniIstruzione) {
    // Written before the second module is constructed, because the trace switch is read from the
    // INI at that point.
    scriviIni(cartellaProgramma(), "[IMPOSTAZIONI]\nDebug SQL=1\n");
    TMDPrincipale conTraccia(nullptr, cartellaProgramma());
    conTraccia.DB2.connetti(parametriTest(nomeDatabase()));
    conTraccia.DB2AfterConnect();
    // The value of a parameter named digest must appear in the trace as asterisks; the statement
    // itself is still recorded.
    conTraccia.DB2.query("SELECT :digest AS d", {{"digest", "5f4dcc3b5aa765d61d8327deb882cf99"}});
    const QString percorso = TMDPrincipale::PercorsoSqlTrace();
    EXPECT_TRUE(percorso.startsWith(KvaUtilsFiles::CartellaPrivata("log"))) << percorso.toStdString();
    const QString traccia = leggiFile(percorso);
    // Comes from the query on VAT codes that DB2AfterConnect runs, so statements of the module
    // itself are traced too.
    EXPECT_TRUE(traccia.contains("FROM codici_iva"));
    EXPECT_TRUE(traccia.contains("digest=****")) << traccia.toStdString();
    EXPECT_FALSE(traccia.contains("5f4dcc3b"));
    // The session settings travel with the connection request: no statement of their own.
    EXPECT_FALSE(traccia.contains("SET ")) << traccia.toStdString();
}

TEST_F(TMDPrincipaleDbTest, FunzioniDelServer) {
    EXPECT_FALSE(md().CheckGestioneAllestimenti());
    // An order that does not exist counts as having no constraint and raises no error.
    EXPECT_FALSE(md().VincoloDiMagazzino(1)) << "ordine inesistente";
    db().exec("INSERT INTO ordini_clienti (id_ordine_cliente, flag_vincolo_di_magazzino) VALUES (1, true)");
    EXPECT_TRUE(md().VincoloDiMagazzino(1));
    EXPECT_EQ(md().GetCartellaReport(), md().PercorsoEseguibile + "../reports/");
    EXPECT_EQ(md().GetCartellaReportDB(), "{{DB\\report_personalizzati}}");
}
