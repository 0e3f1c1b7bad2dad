#include "support/DbTest.h"
#include "core/Dialoghi.h"
#include "db/Amministrazione.h"
#include "db/Migrazioni.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <atomic>
#include <unistd.h>

ParametriConnessione parametriTest(const QString& database) {
    ParametriConnessione p;
    p.host = QString::fromLocal8Bit(qgetenv("PGHOST"));
    p.porta = qEnvironmentVariableIntValue("PGPORT");
    p.utente = QString::fromLocal8Bit(qgetenv("PGUSER"));
    p.database = database.isEmpty() ? QStringLiteral("postgres") : database;
    return p;   // the password comes from PGPASSWORD
}

namespace {
QString impronta() {
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (const auto& f : migrazioni::elenco(migrazioni::cartellaMigrazioni())) {
        QFile file(f.percorso);
        if (file.open(QIODevice::ReadOnly)) h.addData(file.readAll());
        h.addData(f.versione.toUtf8());
    }
    return QString::fromLatin1(h.result().toHex().left(12));
}

void creaModello(Connection& server, const QString& nome) {
    amministrazione::creaDatabase(server, nome);
    Connection db;
    db.connetti(parametriTest(nome));
    db.exec("SET client_min_messages = warning");
    migrazioni::applica(db, migrazioni::cartellaMigrazioni());
    amministrazione::concediDiritti(db);
    // The tests make their own tables as the cluster's superuser, where the
    // program's are the owner's: the reading role of the stored queries gets
    // on them what the owner's default privileges give it on the program's.
    db.exec("ALTER DEFAULT PRIVILEGES FOR ROLE CURRENT_USER GRANT SELECT ON TABLES TO kanvatra_lettura");
}

// One connection to the server per test program: a suite's tests run in one
// process, and opening a connection costs more than most tests.
Connection& server() {
    static Connection c;
    if (!c.connesso()) c.connetti(parametriTest());
    return c;
}
}  // namespace

QString databaseModello() {
    static const QString nome = [] {
        const QString n = "kva_modello_" + impronta();
        Connection& s = server();
        // Test processes start in parallel: one builds the template, the others wait.
        s.exec("SELECT pg_advisory_lock(7301)");
        if (!amministrazione::esisteDatabase(s, n)) {
            try {
                creaModello(s, n);
            } catch (...) {
                amministrazione::eliminaDatabase(s, n);
                s.exec("SELECT pg_advisory_unlock(7301)");
                throw;
            }
        }
        s.exec("SELECT pg_advisory_unlock(7301)");
        return n;
    }();
    return nome;
}

void DbTest::SetUp() {
    static std::atomic<int> contatore = 0;
    ASSERT_TRUE(cartella_.isValid() && impostazioni_.isValid() && tmp_.isValid() && cache_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, impostazioni_.path());
    tmpPrima_ = qgetenv("TMPDIR");
    qputenv("TMPDIR", tmp_.path().toUtf8());
    cachePrima_ = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", cache_.path().toUtf8());
    risposte().azzera();
    risposte().attiva(true);
    utentiDiSistema_ = ModuloPrincipale::UtentiDiSistema;
    nomeDatabase_ = QStringLiteral("kva_t_%1_%2").arg(getpid()).arg(++contatore);
    amministrazione::eliminaDatabase(server(), nomeDatabase_);
    amministrazione::creaDatabase(server(), nomeDatabase_, databaseModello());
    ASSERT_TRUE(QDir().mkpath(cartellaProgramma()));
    md_ = std::make_unique<TMDPrincipale>(nullptr, cartellaProgramma());
    MDPrincipale = md_.get();
    md_->DB2.connetti(parametriTest(nomeDatabase_));
    md_->DB2AfterConnect();
}

void DbTest::TearDown() {
    if (tmpPrima_.isNull()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", tmpPrima_);
    if (cachePrima_.isNull()) qunsetenv("XDG_CACHE_HOME");
    else qputenv("XDG_CACHE_HOME", cachePrima_);
    risposte().attiva(false);
    risposte().azzera();
    ModuloPrincipale::UtentiDiSistema = utentiDiSistema_;
    if (MDPrincipale == md_.get()) MDPrincipale = nullptr;
    md_.reset();
    if (nomeDatabase_.isEmpty()) return;
    amministrazione::eliminaDatabase(server(), nomeDatabase_);
}

std::unique_ptr<Connection> DbTest::altraConnessione() const {
    auto c = std::make_unique<Connection>();
    c->connetti(parametriTest(nomeDatabase_));
    return c;
}
