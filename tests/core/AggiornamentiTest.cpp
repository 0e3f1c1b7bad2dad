/*
 * Tests how the program updates itself and its database, from building addresses and checking
 * files to running scripts and launching the setup. The first group of tests needs neither server
 * nor database. The AggiornamentiTest fixture adds a local HTTP server, a test database and
 * recorded dialogs, and has files checked against a key pair made for the run. A typical test
 * publishes a file with its digest and signature, starts the update, then examines the messages,
 * the requests received and what changed in the database or on disk. The public key, the cache
 * variable and some pointers are global, so whoever sets them has to put them back.
 */
#include "core/Aggiornamenti.h"
#include "core/AggiornamentiFinestra.h"
#include "core/AggiornamentiHttp.h"
#include "core/FirmaAggiornamenti.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/TMDKanvatraUpdate.h"
#include "core/TMDPrincipale.h"
#include "core/forms/TFormProgress.h"
#include "db/Migrazioni.h"
#include "shared_units/ExceptLog.h"
#include "shared_units/KvaUtils.h"
#include "support/DbTest.h"
#include "support/ServerHttpProva.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <QProcess>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace aggiornamenti_test {

using namespace aggiornamenti;

namespace {

// The tests' own release key: a key pair made once per run, whose public
// half the program is told to trust in place of the real one.
struct ChiaveDiProva {
    EVP_PKEY* chiave = nullptr;
    // Ed25519 takes no parameters, so initialising the context is enough before the key is
    // generated. The context is only a tool and is freed here; the key outlives it.
    ChiaveDiProva() {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_keygen(ctx, &chiave);
        EVP_PKEY_CTX_free(ctx);
    }
    // The struct owns the key. It is handed out by const reference and not copied, because two
    // copies would free the same key.
    ~ChiaveDiProva() { EVP_PKEY_free(chiave); }
    QByteArray pubblica() const {
        // A raw Ed25519 public key is 32 bytes. n goes in as the size of the buffer and comes back
        // as the length written.
        QByteArray k(32, '\0');
        size_t n = 32;
        EVP_PKEY_get_raw_public_key(chiave, reinterpret_cast<unsigned char*>(k.data()), &n);
        return k;
    }
    // The signature as the server publishes it: base64.
    QByteArray firma(const QByteArray& dati) const {
        // An Ed25519 signature has a fixed length of 64 bytes, so the buffer can be sized before
        // signing.
        QByteArray f(64, '\0');
        size_t n = 64;
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        // The digest argument is null because Ed25519 does its own hashing. For the same reason
        // the data is signed in a single call instead of in pieces.
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, chiave);
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(f.data()), &n,
                       reinterpret_cast<const unsigned char*>(dati.constData()), size_t(dati.size()));
        EVP_MD_CTX_free(ctx);
        return f.toBase64();
    }
    // The signature of `dati` as the file `nome` of version `versione`.
    QByteArray firmaFile(const QString& nome, const QString& versione, const QByteArray& dati) const {
        // What is signed covers name, version and content together, so a signature cannot be moved
        // to another file or another version.
        return firma(MessaggioFirmato(nome, versione, dati));
    }
    // The private half as the signing machine keeps it (PEM).
    QByteArray pem() const {
        BIO* bio = BIO_new(BIO_s_mem());
        // No cipher and no password are given, so the PEM text is not encrypted and the signing
        // script can read it without a prompt.
        PEM_write_bio_PrivateKey(bio, chiave, nullptr, nullptr, 0, nullptr, nullptr);
        char* dati = nullptr;
        const long n = BIO_get_mem_data(bio, &dati);
        // dati points into the memory of the BIO, so the bytes are copied before the BIO is freed.
        QByteArray testo(dati, int(n));
        BIO_free(bio);
        return testo;
    }
};
const ChiaveDiProva& chiaveDiProva() {
    // Built at the first call and then shared, so what is signed in one place verifies against the
    // public half installed in another.
    static const ChiaveDiProva k;
    return k;
}

// The update server: the shared local HTTP server under the update
// protocol's folder.
class ServerAggiornamentiProva : public ServerHttpProva {
public:
    // Ends with a slash, because the address functions append the names of the pages straight to
    // it.
    QString base() const { return indirizzo() + QStringLiteral("/UTILITY/kanvatra/"); }
    // The file with its true digest and its signature beside it.
    void serviConDigest(const QUrl& url, const QByteArray& corpo, const QString& nome, const QString& versione) {
        servi(url, corpo);
        // The digest is served as hex, two spaces and a file name, so the reader has to take the
        // first word and ignore the rest.
        servi(UrlDigest(url), QCryptographicHash::hash(corpo, QCryptographicHash::Sha256).toHex() + "  file\n");
        servi(UrlFirma(url), chiaveDiProva().firmaFile(nome, versione, corpo));
    }
    // The setup signed as `versioneFirmata`, published as `versione`.
    void serviSetup(const QByteArray& corpo, const QString& versione = "2.0.1", QString versioneFirmata = {},
                    const QString& nomeFirmato = NomeFirmatoSetup) {
        // An empty signed version means the published one. With versione 2.0.1 and versioneFirmata
        // 1.9.7 the server announces 2.0.1 beside a signature made for 1.9.7.
        if (versioneFirmata.isEmpty()) versioneFirmata = versione;
        serviConDigest(UrlSetup(base()), corpo, nomeFirmato, versioneFirmata);
        // The line end after the version makes the reader trim the answer before comparing it.
        servi(UrlVersioneFile(UrlSetup(base())), versione.toLatin1() + "\r\n");
    }
};

// A port of 127.0.0.1 where nothing listens: taken from the system and freed.
quint16 portaChiusa() {
    // Port 0 asks the system for a free port. The number is read while the server is still open;
    // leaving the function destroys the server and closes the port.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Adds a last part that records the version, which the update expects of a script. istruzioni must
// end with a newline, since GO separates parts only when it has a line to itself.
QByteArray scriptVersione(const QString& versione, const QByteArray& istruzioni) {
    return istruzioni + "GO\nINSERT INTO db_info (versione) VALUES ('" + versione.toLatin1() + "');\n";
}

}  // namespace

// ---- rules without a server ---------------------------------------------------

TEST(AggiornamentiRegole, IndirizziDelProtocolloEDelDigest) {
    const QString u = "http://srv/UTILITY/kanvatra/";
    // The company code travels as a query value, whatever it holds.
    const QUrl programma = UrlVersioneProgramma(u, "AZ 1&X=2");
    // The fully encoded form is compared because the default one shows some escapes decoded. The
    // space, the ampersand and the equals sign become %20, %26 and %3D; left bare, X would be read
    // as a second parameter.
    EXPECT_EQ(programma.toString(QUrl::FullyEncoded),
              "http://srv/UTILITY/kanvatra/check_kanvatra.php?OP=kanvatra_current_version&MODE=PRODUCTION&COMPANY=AZ%201%26X%3D2");
    EXPECT_EQ(UrlVersioneDB(u, "AZ1").toString(),
              "http://srv/UTILITY/kanvatra/check_kanvatra.php?OP=db_current_version&MODE=PRODUCTION&COMPANY=AZ1");
    const QUrl script = UrlScript(u, "0.0.388");
    EXPECT_EQ(script.toString(), "http://srv/UTILITY/kanvatra/get_db_script_file.php?script_file_version=0.0.388");
    // The digest is asked for with one more parameter: joined by an ampersand here, where a query
    // exists, and by a question mark for the setup, which has none.
    EXPECT_EQ(UrlDigest(script).toString(),
              "http://srv/UTILITY/kanvatra/get_db_script_file.php?script_file_version=0.0.388&digest=1");
    EXPECT_EQ(UrlDigest(UrlSetup(u)).toString(), "http://srv/UTILITY/kanvatra/SETUP/KanvatraOne_Setup.exe?digest=1");
}

TEST(AggiornamentiRegole, ScriptDaApplicareEPercentuali) {
    // The current version is excluded and the target included, so going from 386 to 388 takes two
    // scripts.
    EXPECT_EQ(ScriptDaApplicare("0.0.386", "0.0.388"), (QStringList{"0.0.387", "0.0.388"}));
    // The number keeps its three digits across the hundred: 098 is followed by 099, then 100.
    EXPECT_EQ(ScriptDaApplicare("0.0.098", "0.0.101"), (QStringList{"0.0.099", "0.0.100", "0.0.101"}));
    EXPECT_TRUE(ScriptDaApplicare("0.0.388", "0.0.388").isEmpty());
    EXPECT_EQ(ScriptDaApplicare("", "0.0.002"), (QStringList{"0.0.001", "0.0.002"}));   // no number: from 0
    // A last part that is not entirely a number counts as 0, the same as no version at all.
    EXPECT_EQ(NumeroVersioneDB("0.0.x12"), 0);
    EXPECT_EQ(PercentualeScript(387, 388), 100);   // 99.74 rounds up
    EXPECT_EQ(PercentualeScript(1, 3), 33);
    EXPECT_EQ(PercentualeScript(388, 388), 100);
}

TEST(AggiornamentiRegole, DigestAccettatoSoloSeUgualeEBenFormato) {
    const QByteArray dati = "SELECT 1;\n";
    const QByteArray giusto = QCryptographicHash::hash(dati, QCryptographicHash::Sha256).toHex();
    struct Caso { QByteArray risposta; bool valido; };
    // The accepted answers show that upper case, blanks around the digest and a file name after it
    // do not matter. The refused ones are the digest of other data, one of 63 characters, an empty
    // answer, an error page and an MD5, which has only 32 characters.
    const Caso casi[] = {
        {giusto, true},
        {giusto.toUpper() + "\r\n", true},
        {"  " + giusto + "  get_db_script_file.php\n", true},
        {QCryptographicHash::hash("SELECT 2;\n", QCryptographicHash::Sha256).toHex(), false},
        {giusto.left(63), false},
        {"", false},
        {"<html>404</html>", false},
        {QCryptographicHash::hash(dati, QCryptographicHash::Md5).toHex(), false},
    };
    for (const Caso& c : casi) {
        if (c.valido) {
            EXPECT_NO_THROW(VerificaDigest(dati, c.risposta, "x")) << c.risposta.constData();
        } else {
            EXPECT_THROW(VerificaDigest(dati, c.risposta, "x"), EKvaError) << c.risposta.constData();
        }
    }
}

TEST(AggiornamentiRegole, PartiDelloScriptSulleRigheGO) {
    // GO separates parts only when alone on its line, in either case and with blanks around it.
    // The go inside the first statement and the word GOTO are left as text. Empty parts are
    // dropped: there is nothing between the first two separators, nor after the last one.
    const QString testo = "CREATE TABLE a (go int);\nGO\r\n  go  \nINSERT INTO a VALUES (1);\nGOTO;\n\nGO";
    EXPECT_EQ(PartiScript(testo), (QStringList{"CREATE TABLE a (go int);\n", "\nINSERT INTO a VALUES (1);\nGOTO;\n\n"}));
}

// The publisher's tool and the program agree on what is signed.
TEST(AggiornamentiRegole, LoStrumentoDiFirmaFirmaCioCheIlProgrammaVerifica) {
    QTemporaryDir cartella;
    ASSERT_TRUE(cartella.isValid());
    // Writes a file in the temporary folder and returns its path. The QFile is destroyed on
    // return, which flushes and closes it before the script reads it.
    const auto scrivi = [&](const QString& nome, const QByteArray& dati) {
        QFile f(cartella.filePath(nome));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dati);
        return f.fileName();
    };
    const QString chiave = scrivi("rilascio.pem", chiaveDiProva().pem());
    // The explicit length keeps the bytes after the embedded zero, where a plain C string would
    // stop. It counts 21 written bytes and the closing zero of the literal, so the tool is tested
    // on binary data.
    const QByteArray setup = QByteArray("MZ\0\n\r\nbyte qualsiasi\xff", 22);
    QProcess firma;
    firma.start("sh", {KVA_SCRIPTS_DIR "/firma-aggiornamento.sh", chiave, NomeFirmatoSetup, "2.1.0.5",
                       scrivi("setup.exe", setup)});
    ASSERT_TRUE(firma.waitForFinished(10000));
    ASSERT_EQ(firma.exitCode(), 0) << firma.readAllStandardError().toStdString();
    const QByteArray pubblicata = firma.readAllStandardOutput();

    // The verifier must use the public half of the key that the script has just signed with.
    ImpostaChiavePubblica(chiaveDiProva().pubblica());
    EXPECT_NO_THROW(VerificaFirma(NomeFirmatoSetup, "2.1.0.5", setup, pubblicata, "x"));
    // Each of the three refusals changes one thing and keeps the rest: the version, then the name,
    // then the content. Together they show that the signature covers all three.
    EXPECT_THROW(VerificaFirma(NomeFirmatoSetup, "2.1.0.4", setup, pubblicata, "x"), EKvaError);
    EXPECT_THROW(VerificaFirma(NomeFirmatoScript, "2.1.0.5", setup, pubblicata, "x"), EKvaError);
    EXPECT_THROW(VerificaFirma(NomeFirmatoSetup, "2.1.0.5", setup + "x", pubblicata, "x"), EKvaError);
    // The key is a setting of the whole process, so it is put back before other tests run.
    ImpostaChiavePubblica({});

    // A version the program could not read back is refused by the tool too.
    firma.start("sh", {KVA_SCRIPTS_DIR "/firma-aggiornamento.sh", chiave, NomeFirmatoSetup, "2.1\n0",
                       cartella.filePath("setup.exe")});
    ASSERT_TRUE(firma.waitForFinished(10000));
    EXPECT_NE(firma.exitCode(), 0);
    EXPECT_TRUE(firma.readAllStandardOutput().isEmpty());
}

TEST(AggiornamentiRegole, StatoDelBlocco) {
    EXPECT_EQ(Stato(std::nullopt), StatoBlocco::Libero);
    EXPECT_EQ(Stato(BloccoAggiornamento{"u", "", {}, 10 * 60}), StatoBlocco::Recente);
    // The limit is 30 minutes, or 1800 seconds, and belongs to the expired side: 1799 is still
    // recent and 1800 is not.
    EXPECT_EQ(Stato(BloccoAggiornamento{"u", "", {}, 30 * 60 - 1}), StatoBlocco::Recente);
    EXPECT_EQ(Stato(BloccoAggiornamento{"u", "", {}, 30 * 60}), StatoBlocco::Scaduto);
}

// ---- against a server and a database ------------------------------------------

class AggiornamentiTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        md().UpdateUrl = server.base();
        md().CodiceAzienda = "AZ1";
        // The version is read from the test database and the tests count from it, so new
        // migrations do not break them. v(1) is the next version, whatever the current one is.
        versione0 = migrazioni::versioneCorrente(db());
        n0 = NumeroVersioneDB(versione0);
        aggiornamenti.VersioneDB = versione0;
        // Higher than the program versions used by the database tests, so those tests get no
        // question about a new program.
        aggiornamenti.VersioneProgramma = "9.9.9.999";
        // Counts the request to quit instead of ending the process, which would stop the test run.
        aggiornamenti.TerminaProgramma = [this] { ++terminazioni; };
        QObject::connect(&aggiornamenti, &TMDKanvatraUpdate::Avanzamento, &aggiornamenti,
                         [this](const QString& t, int p) { avanzamenti << qMakePair(t, p); });
        // The old value is kept for TearDown. On Linux Qt derives the cache folder from this
        // variable, so the private setup folder ends up inside the test's temporary folder and not
        // in the user's own cache.
        cachePrima_ = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QString(cartellaTemporanea() + "/cache").toUtf8());
        ImpostaChiavePubblica(chiaveDiProva().pubblica());
    }
    void TearDown() override {
        ImpostaChiavePubblica({});
        // qgetenv returns a null array for a variable that was not set, and an empty one for a
        // variable set to nothing. Testing for null restores each case as it was.
        if (cachePrima_.isNull()) qunsetenv("XDG_CACHE_HOME");
        else qputenv("XDG_CACHE_HOME", cachePrima_);
        DbTest::TearDown();
    }
    // The version that lies passi steps after the current one, written in the form the scripts
    // use.
    QString v(int passi) const { return VersioneScript(n0 + passi); }
    // The usual case: the statements get the part that records the version, and both digest and
    // signature are right.
    void serviScript(int passi, const QByteArray& istruzioni) {
        serviScript(passi, scriptVersione(v(passi), istruzioni), true);
    }
    // The unnamed bool only selects this overload, which publishes the text as it stands, without
    // adding the part that records the version.
    void serviScript(int passi, const QByteArray& testo, bool) {
        server.serviConDigest(UrlScript(server.base(), v(passi)), testo, NomeFirmatoScript, v(passi));
    }
    // Publishes a digest chosen by the caller while the signature matches the served text, so a
    // refusal can be blamed on the digest alone.
    void serviScript(int passi, const QByteArray& testo, const QByteArray& digest) {
        server.servi(UrlScript(server.base(), v(passi)), testo);
        server.servi(UrlDigest(UrlScript(server.base(), v(passi))), digest);
        server.servi(UrlFirma(UrlScript(server.base(), v(passi))), chiaveDiProva().firmaFile(NomeFirmatoScript, v(passi), testo));
    }
    bool tabella(const char* nome) {
        // to_regclass returns null for a table that does not exist, where a cast to regclass would
        // raise an error.
        return db().scalar<bool>("SELECT to_regclass(:t) IS NOT NULL", {{"t", QString(nome)}});
    }
    // A lock is a row of db_update_info with no finish time. Releasing it fills in that time and
    // keeps the row as history.
    int blocchiAperti() { return db().scalar<int>("SELECT count(*) FROM db_update_info WHERE finish_datetime IS NULL"); }
    QStringList messaggi() const {
        QStringList m;
        for (const auto& r : risposte().richieste()) m << r.testo;
        return m;
    }
    // Writes a lock for another user and address through a second connection, begun the given
    // number of minutes ago. The start is computed by the database's clock, the same one that
    // decides whether the lock has expired.
    void bloccoAltrui(int minuti) {
        auto altra = altraConnessione();
        altra->exec("INSERT INTO db_update_info (user_name, ip_address, start_datetime)"
                    " VALUES ('mario', '10.1.2.3', localtimestamp - make_interval(mins => :m))",
                    {{"m", minuti}});
    }

    // The user's private folder of the program's setups, and what it holds.
    static QString cartellaPrivata() {
        return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/aggiornamenti";
    }
    static QStringList setupScritti() {
        // Hidden and system entries are included, so a leftover temporary file or a broken link
        // would be noticed too.
        return QDir(cartellaPrivata()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    static int modo(const QString& percorso) {
        // lstat looks at the entry itself and does not follow a link. The mask keeps the
        // permission bits with setuid, setgid and sticky, and a missing entry gives -1.
        struct stat st {};
        return ::lstat(QFile::encodeName(percorso).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    }
    static void scrivi(const QString& percorso, const QByteArray& dati) {
        QFile f(percorso);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dati);
    }
    static QByteArray leggi(const QString& percorso) {
        QFile f(percorso);
        // A file that cannot be opened reads as empty, so a missing file and an empty one look the
        // same to the callers.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Members are destroyed in reverse order, so the update object goes first, while the server it
    // may still be talking to exists.
    ServerAggiornamentiProva server;
    TMDKanvatraUpdate aggiornamenti;
    QString versione0;
    int n0 = 0;
    int terminazioni = 0;
    QList<QPair<QString, int>> avanzamenti;

private:
    QByteArray cachePrima_;
};

TEST_F(AggiornamentiTest, DueVersioniIndietroScaricaVerificaEApplicaInOrdine) {
    // The first script inserts 1 and the second adds x + 1 for each row, so the sum is 1 + 2 = 3.
    // In the opposite order the second would fail for want of the table.
    serviScript(1, "CREATE TABLE agg_uno (x int);\nGO\nINSERT INTO agg_uno VALUES (1);\n");
    serviScript(2, "INSERT INTO agg_uno SELECT x + 1 FROM agg_uno;\n");
    TFormProgress progresso;
    // The global points at a local object, so it is cleared at the end, before the object goes out
    // of scope.
    FormProgress = &progresso;

    // The answer has a blank before it and a line end after it, as a server might send it. No
    // reply is queued for the question, and the update goes ahead.
    aggiornamenti.ConfrontaVersioni({"9.9.9.999", " " + v(2) + "\r\n"});

    ASSERT_EQ(messaggi(), QStringList{"Il database di Kanvatra deve essere aggiornato dalla versione : " + versione0 +
                                      " alla: " + v(2) + " aggiornare ora?"});
    EXPECT_EQ(migrazioni::versioneCorrente(db()), v(2));
    EXPECT_EQ(db().scalar<int>("SELECT sum(x) FROM agg_uno"), 3);   // the second ran after the first
    // The whole list is compared, so the order counts: script, digest and signature of one version
    // before those of the next, each asked for once.
    EXPECT_EQ(server.richieste(),
              (QStringList{ServerAggiornamentiProva::chiave(UrlScript(server.base(), v(1))),
                           ServerAggiornamentiProva::chiave(UrlDigest(UrlScript(server.base(), v(1)))),
                           ServerAggiornamentiProva::chiave(UrlFirma(UrlScript(server.base(), v(1)))),
                           ServerAggiornamentiProva::chiave(UrlScript(server.base(), v(2))),
                           ServerAggiornamentiProva::chiave(UrlDigest(UrlScript(server.base(), v(2)))),
                           ServerAggiornamentiProva::chiave(UrlFirma(UrlScript(server.base(), v(2))))}));
    ASSERT_FALSE(avanzamenti.isEmpty());
    EXPECT_EQ(avanzamenti.first(), qMakePair(QString("DB UPGRADE"), 0));
    // The percentage is the number of this script over the number of the last one, not over the
    // scripts left to run. With a current version of 388 it would be 389 out of 390, shown as 100.
    EXPECT_TRUE(avanzamenti.contains(qMakePair("Download Version: " + v(1), PercentualeScript(n0 + 1, n0 + 2))));
    EXPECT_EQ(avanzamenti.last(), qMakePair("Apply Version: " + v(2), 100));
    EXPECT_FALSE(progresso.isVisible());
    EXPECT_EQ(blocchiAperti(), 0);
    // One row, and finished: the lock was taken once for the whole run and not once per script.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM db_update_info WHERE finish_datetime >= start_datetime"), 1);
    FormProgress = nullptr;
}

// The server decides, by its own clock, when another session's lock may be
// forced, and releases only the session's own.
TEST_F(AggiornamentiTest, IlBloccoAltruiSiForzaSoloQuandoScaduto) {
    bloccoAltrui(5);
    // Neither call may touch this lock: it belongs to someone else, and at 5 minutes it is too
    // young to be forced.
    RilasciaBlocco(db());
    ForzaSblocco(db());
    EXPECT_EQ(blocchiAperti(), 1);
    EXPECT_FALSE(PrendiBlocco(db()));
    // Moves the start back to 45 minutes ago, beyond the limit of 30, so the same call that had no
    // effect above now closes the lock.
    db().exec("UPDATE db_update_info SET start_datetime = start_datetime - interval '40 minutes'");
    ForzaSblocco(db());
    EXPECT_EQ(blocchiAperti(), 0);
    EXPECT_TRUE(PrendiBlocco(db()));
    RilasciaBlocco(db());
    EXPECT_EQ(blocchiAperti(), 0);
}

TEST_F(AggiornamentiTest, StessaVersioneNessunaDomanda) {
    aggiornamenti.ConfrontaVersioni({"9.9.9.999", versione0});
    // Empty answers stand for nothing known about either version, so they must not lead to a
    // question.
    aggiornamenti.ConfrontaVersioni({"", ""});
    EXPECT_TRUE(messaggi().isEmpty());
    EXPECT_TRUE(server.richieste().isEmpty());
}

TEST_F(AggiornamentiTest, RispostaNoNonToccaNulla) {
    serviScript(1, "CREATE TABLE agg_no (x int);\n");
    risposte().push(int(KvaMessageDialog::No));
    aggiornamenti.ConfrontaVersioni({"9.9.9.999", v(1)});
    EXPECT_EQ(messaggi().size(), 1);
    EXPECT_TRUE(server.richieste().isEmpty());
    // There is no lock row at all, not even a closed one, so the question comes before the lock is
    // taken and before anything is downloaded.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM db_update_info"), 0);
}

TEST_F(AggiornamentiTest, ScriptManomessoNonVieneEseguito) {
    const QByteArray vero = scriptVersione(v(1), "CREATE TABLE agg_vero (x int);\n");
    // The digest is that of the genuine script, while the text served is another. Its signature is
    // valid, which leaves the digest as the check that has to stop it.
    serviScript(1, scriptVersione(v(1), "DROP TABLE utenti_software CASCADE;\n"),
                QCryptographicHash::hash(vero, QCryptographicHash::Sha256).toHex());

    EXPECT_FALSE(aggiornamenti.AggiornaDatabase(versione0, v(1)));

    ASSERT_EQ(messaggi().size(), 1);
    EXPECT_TRUE(messaggi()[0].startsWith("Si è verificato un errore nell'aggiornamento del DB alla versione " + v(1) +
                                         " contattare l'amministratore del sistema\r\nDettaglio Errore:\r\n"));
    EXPECT_TRUE(messaggi()[0].contains("SHA-256"));
    EXPECT_TRUE(tabella("utenti_software"));
    EXPECT_EQ(migrazioni::versioneCorrente(db()), versione0);
    // The lock has to be released on failure too, or the next attempt would find the database
    // still in update.
    EXPECT_EQ(blocchiAperti(), 0);
}

// Whoever controls the update server publishes a digest of his own script:
// only the release key's signature tells it apart.
TEST_F(AggiornamentiTest, ScriptManomessoColSuoDigestNonVieneEseguito) {
    const QByteArray vero = scriptVersione(v(1), "CREATE TABLE agg_vero (x int);\n");
    const QByteArray falso = scriptVersione(v(1), "DROP TABLE utenti_software CASCADE;\n");
    const QUrl url = UrlScript(server.base(), v(1));
    // The true script's signature, a signature of the served bytes for another
    // version or another kind of file, none.
    for (const QByteArray& firma :
         {chiaveDiProva().firmaFile(NomeFirmatoScript, v(1), vero), chiaveDiProva().firmaFile(NomeFirmatoScript, v(2), falso),
          chiaveDiProva().firmaFile(NomeFirmatoSetup, v(1), falso), QByteArray("non una firma"), QByteArray()}) {
        risposte().azzera();
        server.servi(url, falso);
        server.servi(UrlDigest(url), QCryptographicHash::hash(falso, QCryptographicHash::Sha256).toHex());
        server.servi(UrlFirma(url), firma);
        EXPECT_FALSE(aggiornamenti.AggiornaDatabase(versione0, v(1)));
        ASSERT_EQ(messaggi().size(), 1);
        EXPECT_TRUE(messaggi()[0].contains("firma")) << messaggi()[0].toStdString();
        EXPECT_TRUE(tabella("utenti_software"));
        EXPECT_EQ(migrazioni::versioneCorrente(db()), versione0);
    }
    // Signed by a key that is not the program's: refused too.
    ImpostaChiavePubblica({});
    // The script is complete and correctly signed with the test key; what changed is the key the
    // program checks against.
    serviScript(1, "CREATE TABLE agg_altra_chiave (x int);\n");
    risposte().azzera();
    EXPECT_FALSE(aggiornamenti.AggiornaDatabase(versione0, v(1)));
    EXPECT_FALSE(tabella("agg_altra_chiave"));
}

// Only https, or plain http to this computer itself; downloads stop at their cap.
TEST_F(AggiornamentiTest, IndirizzoEDimensioniDegliAggiornamenti) {
    EXPECT_NO_THROW(VerificaIndirizzo("https://aggiornamenti.example/kanvatra/"));
    // The test server speaks plain http, which is accepted because its address is that of this
    // computer.
    EXPECT_NO_THROW(VerificaIndirizzo(server.base()));
    EXPECT_NO_THROW(VerificaIndirizzo("http://localhost:8080/x/"));
    for (const char* rifiutato : {"http://aggiornamenti.example/kanvatra/", "http://10.0.0.1/x/", "ftp://srv/x/",
                                  "file:///tmp/x/", ""})
        EXPECT_THROW(VerificaIndirizzo(rifiutato), EKvaError) << rifiutato;

    server.serviConDigest(UrlScript(server.base(), v(1)), QByteArray(5000, 'x'), NomeFirmatoScript, v(1));
    // The cap is inclusive: 5000 bytes pass under a limit of 5000, and one less makes the download
    // fail.
    EXPECT_EQ(ScaricaHttp(UrlScript(server.base(), v(1)), {}, 30000, 5000).size(), 5000);
    EXPECT_THROW(ScaricaHttp(UrlScript(server.base(), v(1)), {}, 30000, 4999), EKvaError);

    md().UpdateUrl = "http://aggiornamenti.example/kanvatra/";
    serviScript(1, "CREATE TABLE agg_http (x int);\n");
    // Counted here because the two direct downloads above are in the list as well.
    const qsizetype richiestePrima = server.richieste().size();
    EXPECT_FALSE(aggiornamenti.AggiornaDatabase(versione0, v(1)));
    EXPECT_FALSE(tabella("agg_http"));
    EXPECT_EQ(server.richieste().size(), richiestePrima);
}

TEST_F(AggiornamentiTest, DigestMancanteNonVieneEseguito) {
    // Only the script is published, with no digest or signature beside it, so being able to
    // download it is not enough to run it.
    server.servi(UrlScript(server.base(), v(1)), scriptVersione(v(1), "CREATE TABLE agg_senza (x int);\n"));
    EXPECT_FALSE(aggiornamenti.AggiornaDatabase(versione0, v(1)));
    EXPECT_FALSE(tabella("agg_senza"));
    EXPECT_EQ(messaggi().size(), 1);
}

TEST_F(AggiornamentiTest, SecondoScriptCheFallisceAlTerzoStatementNonLasciaNulla) {
    serviScript(1, "CREATE TABLE agg_primo (x int);\n");
    // The third part divides by zero after two parts that succeed. The script is one transaction,
    // so the table and the inserted row of those two parts must vanish with it.
    serviScript(2, "CREATE TABLE agg_secondo (x int);\nGO\nINSERT INTO agg_primo VALUES (7);\nGO\nSELECT 1/0;\n");
    serviScript(3, "CREATE TABLE agg_terzo (x int);\n");

    EXPECT_FALSE(aggiornamenti.AggiornaDatabase(versione0, v(3)));

    // Each script is committed by itself: the first one stays and its version is recorded,
    // although the second failed.
    EXPECT_EQ(migrazioni::versioneCorrente(db()), v(1));
    EXPECT_TRUE(tabella("agg_primo"));
    EXPECT_FALSE(tabella("agg_secondo"));
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM agg_primo"), 0);
    EXPECT_FALSE(tabella("agg_terzo"));
    // The third script was not even requested, which shows that a script is downloaded only when
    // its turn to be applied comes.
    for (const QString& r : server.richieste()) EXPECT_FALSE(r.contains(v(3))) << r.toStdString();
    ASSERT_EQ(messaggi().size(), 1);
    EXPECT_TRUE(messaggi()[0].contains("alla versione " + v(2) + " contattare"));
    // The text of the error comes from the database server and follows its language, so both forms
    // are accepted.
    EXPECT_TRUE(messaggi()[0].contains("division by zero") || messaggi()[0].contains("divisione per zero"));
    EXPECT_EQ(blocchiAperti(), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM db_update_info WHERE finish_datetime IS NOT NULL"), 1);
}

TEST_F(AggiornamentiTest, ScriptCheNonRegistraLaVersioneVieneAnnullato) {
    // Digest and signature are right here, but the script does not record its version in db_info.
    // Left in place, it would be run again at the next update, so its table has to be rolled back.
    serviScript(1, QByteArray("CREATE TABLE agg_muto (x int);\n"), true);
    EXPECT_FALSE(aggiornamenti.AggiornaDatabase(versione0, v(1)));
    EXPECT_FALSE(tabella("agg_muto"));
    ASSERT_EQ(messaggi().size(), 1);
    EXPECT_TRUE(messaggi()[0].contains("db_info"));
}

TEST_F(AggiornamentiTest, BloccoRecenteFermaLAggiornamento) {
    serviScript(1, "CREATE TABLE agg_bloccato (x int);\n");
    // At 10 minutes the lock is still recent, so the user gets a message naming its owner and is
    // not offered to force it.
    bloccoAltrui(10);

    EXPECT_FALSE(aggiornamenti.AggiornaDatabase(versione0, v(1)));

    EXPECT_EQ(messaggi(), QStringList{"Database già in modalità update dall'utente:mario Indirizzo IP:10.1.2.3"});
    EXPECT_TRUE(server.richieste().isEmpty());
    EXPECT_FALSE(tabella("agg_bloccato"));
    // The refused attempt adds no row of its own and leaves the other user's lock open.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM db_update_info"), 1);
    EXPECT_EQ(blocchiAperti(), 1);
}

TEST_F(AggiornamentiTest, BloccoVecchioChiedeDiForzare) {
    serviScript(1, "CREATE TABLE agg_forzato (x int);\n");
    bloccoAltrui(45);
    const QString domanda =
        "Database già in modalità update dall'utente:mario Indirizzo IP:10.1.2.3 da più di 30 minuti, forzare update?";

    // The answer No must leave the lock and the server untouched. The second half then repeats the
    // same call with Yes.
    risposte().push(int(KvaMessageDialog::No));
    EXPECT_FALSE(aggiornamenti.AggiornaDatabase(versione0, v(1)));
    EXPECT_EQ(messaggi(), QStringList{domanda});
    EXPECT_EQ(blocchiAperti(), 1);
    EXPECT_TRUE(server.richieste().isEmpty());

    risposte().azzera();
    risposte().push(int(KvaMessageDialog::Si));
    EXPECT_TRUE(aggiornamenti.AggiornaDatabase(versione0, v(1)));
    EXPECT_EQ(messaggi(), QStringList{domanda});
    EXPECT_TRUE(tabella("agg_forzato"));
    // The forced lock lasted no time; ours was taken and released.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM db_update_info WHERE user_name = 'mario'"
                               " AND finish_datetime = start_datetime"), 1);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM db_update_info WHERE user_name = current_user"
                               " AND finish_datetime IS NOT NULL"), 1);
    EXPECT_EQ(blocchiAperti(), 0);
}

TEST_F(AggiornamentiTest, IlBloccoSiPrendeUnaSolaVolta) {
    auto altra = altraConnessione();
    // Here the first connection gets the lock and the second one is refused, although both belong
    // to the same database user.
    EXPECT_TRUE(PrendiBlocco(*altra));
    EXPECT_FALSE(PrendiBlocco(db()));
    const auto blocco = LeggiBlocco(db());
    ASSERT_TRUE(blocco.has_value());
    EXPECT_EQ(blocco->utente, db().scalar<QString>("SELECT current_user"));
    EXPECT_LT(blocco->secondiTrascorsi, 60);
    EXPECT_EQ(Stato(blocco), StatoBlocco::Recente);

    // db() can release a lock taken through altra, while the lock of mario in an earlier test
    // stays open. The ownership therefore follows what the row records and not the connection.
    RilasciaBlocco(db());
    EXPECT_FALSE(LeggiBlocco(db()).has_value());
    EXPECT_TRUE(PrendiBlocco(db()));
    EXPECT_EQ(blocchiAperti(), 1);
}

TEST_F(AggiornamentiTest, ControlloInBackgroundPassaLeRisposteAlThreadPrincipale) {
    server.servi(UrlVersioneProgramma(server.base(), "AZ1"), "2.1.0.5\r\n");
    server.servi(UrlVersioneDB(server.base(), "AZ1"), "0.0.388");
    std::optional<RispostaControlloAggiornamenti> ricevuta;
    Qt::HANDLE threadRisposta = nullptr;
    // The handler writes to locals captured by reference, so the test has to wait for it before it
    // ends.
    aggiornamenti.ControllaAggiornamenti("2.0.9.12", versione0, [&](const RispostaControlloAggiornamenti& r) {
        ricevuta = r;
        threadRisposta = QThread::currentThreadId();
    });
    // The version is set by the call itself, before any answer has arrived.
    EXPECT_EQ(aggiornamenti.VersioneProgramma, "2.0.9.12");
    // The wait runs the event loop, which the answer needs in order to reach the main thread; a
    // plain sleep would block it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ricevuta.has_value(); }, 10000));
    // The answer is handed over as received, line end included. Trimming is left to
    // ConfrontaVersioni, which accepts such text.
    EXPECT_EQ(ricevuta->versioneProgramma, "2.1.0.5\r\n");
    EXPECT_EQ(ricevuta->versioneDB, "0.0.388");
    EXPECT_EQ(threadRisposta, QThread::currentThreadId());
    EXPECT_TRUE(messaggi().isEmpty());
}

TEST_F(AggiornamentiTest, ControlloSenzaServerOConRisposteVuoteTace) {
    bool chiamato = false;
    auto gestore = [&](const RispostaControlloAggiornamenti&) { chiamato = true; };
    server.servi(UrlVersioneProgramma(server.base(), "AZ1"), "");
    server.servi(UrlVersioneDB(server.base(), "AZ1"), "");
    aggiornamenti.ControllaAggiornamenti("1.0.0", versione0, gestore);
    // The second check goes to an address that refuses the connection, so silence is tested for an
    // empty answer and for a failed request.
    md().UpdateUrl = "http://127.0.0.1:1/";   // nothing listens there
    aggiornamenti.ControllaAggiornamenti("1.0.0", versione0, gestore);
    // A fixed wait is needed, because there is no event to wait for when the expected result is
    // that nothing happens.
    QTest::qWait(1500);
    EXPECT_FALSE(chiamato);
    // The two requests are those of the first check, one for the program and one for the database.
    EXPECT_EQ(server.richieste().size(), 2);
    EXPECT_THROW(ScaricaHttp(UrlSetup(server.base())), EKvaError);   // 404
}

TEST_F(AggiornamentiTest, VersioniDelProgrammaConfrontateComeNumeri) {
    struct Caso { QString inUso; QString server; bool offerta; };
    const Caso casi[] = {
        {"2.0.9.12", "2.1.0.5", true},
        {"10.0.0.1", "2.1.0.5", false},
        {"2.1.0.5", "2.1.0.5", false},
        {"9.9.9.999", "2.1.0.5", false},
    };
    for (const Caso& c : casi) {
        risposte().azzera();
        // No is queued in every pass, so a version that is offered ends with the question and
        // starts no download. Clearing first removes an answer left unused by the pass before.
        risposte().push(int(KvaMessageDialog::No));
        aggiornamenti.VersioneProgramma = c.inUso;
        aggiornamenti.ConfrontaVersioni({c.server, versione0});
        EXPECT_EQ(messaggi().size(), c.offerta ? 1 : 0) << c.inUso.toStdString();
        if (c.offerta) {
            EXPECT_EQ(messaggi()[0], "Nuova versione di Kanvatra: da " + c.inUso + " a " + c.server + " aggiornare ora?");
        }
    }
}

TEST_F(AggiornamentiTest, SetupVerificatoResoEseguibileEAvviatoPoiIlProgrammaFinisce) {
    // A link planted where the setup was once written, in the shared temporary folder.
    const QString bersaglio = cartellaTemporanea() + "/bersaglio";
    scrivi(bersaglio, "intatto");
    const QString vecchioPercorso = cartellaTemporanea() + "/KanvatraOne_Setup.exe";
    ASSERT_TRUE(QFile::link(bersaglio, vecchioPercorso));
    const QString segnale = cartellaTemporanea() + "/setup-avviato";
    // The setup is a small shell script that writes a file, so the appearance of that file proves
    // it was really started.
    const QByteArray setup = "#!/bin/sh\necho avviato > '" + segnale.toUtf8() + "'\n";
    server.serviSetup(setup);
    aggiornamenti.VersioneProgramma = "2.0.0";

    aggiornamenti.ConfrontaVersioni({"2.0.1", versione0});

    EXPECT_EQ(messaggi(), QStringList{"Nuova versione di Kanvatra: da 2.0.0 a 2.0.1 aggiornare ora?"});
    // The setup runs as a separate process, so its file may appear some time after
    // ConfrontaVersioni has returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(segnale); }, 5000));
    EXPECT_EQ(terminazioni, 1);
    // The link and what it points at are as they were.
    EXPECT_EQ(QFileInfo(vecchioPercorso).symLinkTarget(), bersaglio);
    EXPECT_EQ(leggi(bersaglio), "intatto");
    // Written under a name of its own in the user's private folder, read-only.
    EXPECT_EQ(modo(cartellaPrivata()), 0700);
    const QStringList scritti = setupScritti();
    ASSERT_EQ(scritti.size(), 1);
    const QString scritto = cartellaPrivata() + "/" + scritti[0];
    EXPECT_EQ(leggi(scritto), setup);
    // Mode 0500 lets the owner read and run the file but not write to it.
    EXPECT_EQ(modo(scritto), 0500);
}

TEST_F(AggiornamentiTest, SetupManomessoNonVieneAvviato) {
    const QString segnale = cartellaTemporanea() + "/setup-avviato";
    const QByteArray setup = "#!/bin/sh\ntouch '" + segnale.toUtf8() + "'\n";
    struct Caso {
        const char* nome;
        QByteArray digest;
        QByteArray aggiuntaSulDisco;   // bytes added to the file once written
    };
    // In the first case the published digest is wrong from the start. In the second digest,
    // signature and download all agree, and the file changes only after it is on disk, so it has
    // to be checked there again before it is started.
    const Caso casi[] = {
        {"digest diverso", QCryptographicHash::hash("altro", QCryptographicHash::Sha256).toHex(), {}},
        {"file cambiato dopo la scrittura", QCryptographicHash::hash(setup, QCryptographicHash::Sha256).toHex(),
         "touch '" + segnale.toUtf8() + "-bis'\n"},
    };
    aggiornamenti.VersioneProgramma = "2.0.0";
    for (const Caso& c : casi) {
        risposte().azzera();
        server.servi(UrlSetup(server.base()), setup);
        server.servi(UrlDigest(UrlSetup(server.base())), c.digest);
        server.servi(UrlFirma(UrlSetup(server.base())), chiaveDiProva().firmaFile(NomeFirmatoSetup, "2.0.1", setup));
        server.servi(UrlVersioneFile(UrlSetup(server.base())), "2.0.1");
        // The slot stands in for someone who changes the file between writing and launch. It
        // refers to the current case, so it is disconnected after each pass; otherwise the next
        // one would run the old slot as well.
        const auto collegamento = QObject::connect(&aggiornamenti, &TMDKanvatraUpdate::SetupScritto, &aggiornamenti,
                                                   [&](const QString& percorso) {
                                                       QFile f(percorso);
                                                       if (!c.aggiuntaSulDisco.isEmpty() && f.open(QIODevice::Append))
                                                           f.write(c.aggiuntaSulDisco);
                                                   });

        aggiornamenti.ConfrontaVersioni({"2.0.1", versione0});

        QObject::disconnect(collegamento);
        // Two messages are expected: the question about the new version and then the failure.
        ASSERT_EQ(messaggi().size(), 2) << c.nome;
        EXPECT_TRUE(messaggi()[1].startsWith("Aggiornamento del programma non riuscito:")) << c.nome;
        EXPECT_TRUE(messaggi()[1].contains("SHA-256")) << c.nome;
        // A refused setup is also removed from the private folder, so it cannot be started later
        // by hand.
        EXPECT_TRUE(setupScritti().isEmpty()) << c.nome;
    }
    // Gives a setup started by mistake the time to leave its file before the test looks for it.
    QTest::qWait(300);
    EXPECT_FALSE(QFile::exists(segnale));
    EXPECT_FALSE(QFile::exists(segnale + "-bis"));
    EXPECT_EQ(terminazioni, 0);
}

// Whoever answers for the update address announces a newer version and
// serves an older setup, signed in its day: the signed version decides.
TEST_F(AggiornamentiTest, SetupNonPiuRecenteOFirmatoPerAltroNonVieneAvviato) {
    const QString segnale = cartellaTemporanea() + "/setup-avviato";
    const QByteArray setup = "#!/bin/sh\ntouch '" + segnale.toUtf8() + "'\n";
    struct Caso {
        const char* nome;
        QString pubblicata;
        QString firmata;
        QString nomeFirmato;
        QString errore;
    };
    const QString nonSuccessiva = "Il programma di installazione pubblicato è della versione %1, non successiva a"
                                  " quella in uso 2.0.0: non viene avviato";
    // The first two setups are signed for the version they publish and are refused because it does
    // not follow 2.0.0. The last two announce 2.0.1, but the signature was made for another
    // version or another name, so the signature check stops them.
    const Caso casi[] = {
        {"più vecchia", "1.9.7", "1.9.7", NomeFirmatoSetup, nonSuccessiva.arg("1.9.7")},
        {"uguale", "2.0.0", "2.0.0", NomeFirmatoSetup, nonSuccessiva.arg("2.0.0")},
        {"versione cambiata dopo la firma", "2.0.1", "1.9.7", NomeFirmatoSetup,
         "La firma del file del programma di installazione scaricato non corrisponde alla chiave di rilascio del"
         " programma per la versione 2.0.1: il file non viene usato"},
        {"nome cambiato dopo la firma", "2.0.1", "2.0.1", NomeFirmatoScript,
         "La firma del file del programma di installazione scaricato non corrisponde alla chiave di rilascio del"
         " programma per la versione 2.0.1: il file non viene usato"},
    };
    aggiornamenti.VersioneProgramma = "2.0.0";
    for (const Caso& c : casi) {
        risposte().azzera();
        server.serviSetup(setup, c.pubblicata, c.firmata, c.nomeFirmato);

        // The version check always announces 2.0.1, so the question is asked in each case and the
        // refusal must come from what is published with the setup.
        aggiornamenti.ConfrontaVersioni({"2.0.1", versione0});

        ASSERT_EQ(messaggi().size(), 2) << c.nome;
        EXPECT_EQ(messaggi()[1], "Aggiornamento del programma non riuscito:\r\n" + c.errore) << c.nome;
        EXPECT_TRUE(setupScritti().isEmpty()) << c.nome;
    }
    QTest::qWait(300);
    EXPECT_FALSE(QFile::exists(segnale));
    EXPECT_EQ(terminazioni, 0);
}

TEST_F(AggiornamentiTest, CartellaPrivataCheNonELaNostraRifiutaLAggiornamento) {
    const QString segnale = cartellaTemporanea() + "/setup-avviato";
    server.serviSetup("#!/bin/sh\ntouch '" + segnale.toUtf8() + "'\n");
    const QString altrove = cartellaTemporanea() + "/altrove";
    // prepara puts the obstacle in the place of the private folder. soloDaRoot marks a case that
    // only root can set up, because giving a folder to another user needs that right.
    struct Caso {
        const char* nome;
        std::function<void(const QString&)> prepara;
        bool soloDaRoot;
    };
    const Caso casi[] = {
        {"link a un'altra cartella", [&](const QString& c) { QDir().mkpath(altrove); QFile::link(altrove, c); }, false},
        {"file", [&](const QString& c) { scrivi(c, "file"); }, false},
        {"cartella di un altro utente",
         [&](const QString& c) {
             QDir().mkpath(c);
             ASSERT_EQ(::chown(QFile::encodeName(c).constData(), 65534, 65534), 0);
         },
         true},
    };
    aggiornamenti.VersioneProgramma = "2.0.0";
    for (const Caso& c : casi) {
        // Without root rights the case is skipped and the others still run.
        if (c.soloDaRoot && ::geteuid() != 0) continue;
        // Two removals are needed because the earlier case may have left different things: the
        // first clears a real folder, the second a plain file or a link.
        QDir(cartellaPrivata()).removeRecursively();
        QFile::remove(cartellaPrivata());
        // Only the parent folder is created, so that prepara finds the last name free.
        QDir().mkpath(QFileInfo(cartellaPrivata()).path());
        c.prepara(cartellaPrivata());
        risposte().azzera();

        aggiornamenti.ConfrontaVersioni({"2.0.1", versione0});

        ASSERT_EQ(messaggi().size(), 2) << c.nome;
        EXPECT_EQ(messaggi()[1], "Aggiornamento del programma non riuscito:\r\nLa cartella " + cartellaPrivata() +
                                     " non è una cartella privata dell'utente: è un collegamento, non è una cartella"
                                     " o appartiene a un altro utente")
            << c.nome;
        // Nothing may have been written through the link into the folder it points to.
        EXPECT_TRUE(QDir(altrove).isEmpty()) << c.nome;
    }
    QFile::remove(cartellaPrivata());
    // A folder of our own that others may read is closed again and used.
    QDir(cartellaPrivata()).removeRecursively();
    QDir().mkpath(cartellaPrivata());
    // 0755 lets other users read the folder. It still belongs to this user, so it is tightened to
    // 0700 and the setup goes ahead, with the question as the only message.
    ASSERT_EQ(::chmod(QFile::encodeName(cartellaPrivata()).constData(), 0755), 0);
    risposte().azzera();
    aggiornamenti.ConfrontaVersioni({"2.0.1", versione0});
    EXPECT_EQ(messaggi().size(), 1);
    EXPECT_EQ(modo(cartellaPrivata()), 0700);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(segnale); }, 5000));
    EXPECT_EQ(terminazioni, 1);
}

TEST_F(AggiornamentiTest, AvvioRifiutatoEUnErrore) {
    // The path does not exist, so the start itself fails. The caller must learn of it through the
    // exception, because after a successful start the program would quit.
    EXPECT_THROW(TMDKanvatraUpdate::EseguiComeAmministratore(cartellaTemporanea() + "/non-esiste", {}, false), EKvaError);
}

}  // namespace aggiornamenti_test


namespace aggiornamenti_test {

TEST_F(AggiornamentiTest, FinestraManualeMandaLaVersioneVeraEPoiConfronta) {
    // The window takes no update object, so it reaches this one through the global pointer, which
    // is cleared at the end because the object belongs to the fixture.
    MDKanvatraUpdate = &aggiornamenti;
    server.servi(UrlVersioneProgramma(server.base(), "AZ1"), "0.0.0.1");
    server.servi(UrlVersioneDB(server.base(), "AZ1"), versione0.toLatin1());
    // The window deletes itself when the check ends well. QPointer then becomes null, which is how
    // the test sees that it has closed.
    QPointer<TFormControlloAggiornamenti> finestra = new TFormControlloAggiornamenti;
    finestra->Avvia();
    EXPECT_EQ(finestra->Stato(), "In Corso...");
    EXPECT_TRUE(finestra->isVisible());
    EXPECT_EQ(aggiornamenti.VersioneProgramma, KvaUtils::GetExeVersion());
    EXPECT_TRUE(QTest::qWaitFor([&] { return finestra.isNull(); }, 10000));
    EXPECT_TRUE(messaggi().isEmpty());   // same database version, older server program
    MDKanvatraUpdate = nullptr;
}

TEST_F(AggiornamentiTest, FinestraManualeSenzaServerDiceSubitoCheIlControlloNonERiuscito) {
    MDKanvatraUpdate = &aggiornamenti;
    // A port where nothing listens refuses the connection at once, so the test does not have to
    // sit through a network timeout.
    md().UpdateUrl = QStringLiteral("http://127.0.0.1:%1/").arg(portaChiusa());
    QPointer<TFormControlloAggiornamenti> finestra = new TFormControlloAggiornamenti;
    finestra->Avvia();
    EXPECT_EQ(finestra->Stato(), "In Corso...");
    // The wait ends on either outcome, a closed window or a new state; the next line then requires
    // that the window is still there with its message.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finestra.isNull() || finestra->Stato() != "In Corso..."; }, 5000));
    ASSERT_FALSE(finestra.isNull());
    EXPECT_TRUE(finestra->Stato().startsWith("Controllo Non Riuscito")) << finestra->Stato().toStdString();
    EXPECT_TRUE(finestra->isVisible());
    EXPECT_TRUE(messaggi().isEmpty());
    // After a failure the window stays open until the user closes it with this button.
    finestra->findChild<QPushButton*>("btnAnnulla")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return finestra.isNull(); }, 2000));
    MDKanvatraUpdate = nullptr;
}

// An installation that names no update server: the check after login asks
// nothing and leaves nothing in the exception log; the manual window says why.
TEST_F(AggiornamentiTest, SenzaIndirizzoNessunControlloENessunaVoceNelLog) {
    QTemporaryDir dir;
    const QString log = dir.filePath("Except.log");
    ExceptLog::InitExceptLog(log);
    md().UpdateUrl.clear();
    bool risposto = false;
    aggiornamenti.ControllaAggiornamenti("1.0.0", versione0,
                                         [&](const RispostaControlloAggiornamenti&) { risposto = true; });
    // Lets queued events run, so a handler or a log entry that was merely delayed would show up
    // before the checks.
    QCoreApplication::processEvents();
    MDKanvatraUpdate = &aggiornamenti;
    QPointer<TFormControlloAggiornamenti> finestra = new TFormControlloAggiornamenti;
    finestra->Avvia();
    QCoreApplication::processEvents();
    // The log is taken off this file before it is read and before the temporary folder is deleted.
    ExceptLog::InitExceptLog(QString());
    MDKanvatraUpdate = nullptr;
    EXPECT_FALSE(risposto);
    EXPECT_TRUE(server.richieste().isEmpty());
    EXPECT_TRUE(leggi(log).isEmpty()) << leggi(log).toStdString();
    ASSERT_FALSE(finestra.isNull());
    EXPECT_EQ(finestra->Stato(), "Controllo Non Riuscito:\n" + TMDKanvatraUpdate::IndirizzoNonConfigurato);
    EXPECT_TRUE(messaggi().isEmpty());
    // The window stays open when the check fails, so here the test has to delete it.
    delete finestra.data();
}

// The check after login has no one to tell: the failure is one entry of the
// exception log, without a stack.
TEST_F(AggiornamentiTest, ControlloSenzaServerUnaVoceNelLogSenzaPila) {
    QTemporaryDir dir;
    const QString log = dir.filePath("Except.log");
    ExceptLog::InitExceptLog(log);
    md().UpdateUrl = QStringLiteral("http://127.0.0.1:%1/").arg(portaChiusa());
    // No handler is passed, as the failure is expected in the log and not in a call.
    aggiornamenti.ControllaAggiornamenti("1.0.0", versione0);
    // The failure is logged from the background check, so the file is read again until the heading
    // of an entry appears.
    const bool scritta = QTest::qWaitFor([&] { return leggi(log).contains("New exception:"); }, 5000);
    ExceptLog::InitExceptLog(QString());
    ASSERT_TRUE(scritta);
    const QString voci = QString::fromUtf8(leggi(log));
    EXPECT_EQ(voci.count("New exception:"), 1) << voci.toStdString();
    EXPECT_TRUE(voci.contains("EKvaError, message: Errore HTTP su http://127.0.0.1:")) << voci.toStdString();
    EXPECT_FALSE(voci.contains("call stack")) << voci.toStdString();
}

}  // namespace aggiornamenti_test
