// kanvatra-admin: creates and upgrades the program's databases and their users.
// Connection to the cluster: --host, --porta, --utente or the usual PGHOST,
// PGPORT, PGUSER; the password only from PGPASSWORD (never on the command line).
#include "db/Amministrazione.h"
#include "db/Migrazioni.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>
#include <iostream>

namespace {

// One shared stream keeps buffered lines in order; it is built at first use and flushed when
// destroyed at exit.
QTextStream& out() { static QTextStream s(stdout); return s; }

// A missing port becomes 0, and so does text that is not a number, since toInt() returns 0 on
// failure. No password is set here.
ParametriConnessione parametri(const QCommandLineParser& p, const QString& database) {
    ParametriConnessione c;
    c.host = p.value("host");
    c.porta = p.value("porta").isEmpty() ? 0 : p.value("porta").toInt();
    c.utente = p.value("utente");
    c.database = database;
    return c;
}

// The message level belongs to the session, so it is set on each new connection; it hides notices
// while scripts run.
void connetti(Connection& db, const ParametriConnessione& c) {
    ParametriConnessione x = c;
    db.connetti(x);
    db.exec("SET client_min_messages = warning");
}

// Rights are granted after the scripts, so that objects they create are covered, and also when
// none was applied. The flush shows each script's name at once instead of leaving it in the
// buffer.
int migra(Connection& db) {
    const int n = migrazioni::applica(db, migrazioni::cartellaMigrazioni(), [](const migrazioni::File& f) {
        out() << "Applico " << f.versione << "\n" << Qt::flush;
    });
    amministrazione::concediDiritti(db);
    out() << "Database alla versione " << migrazioni::versioneCorrente(db) << " (" << n << " script)\n";
    return 0;
}

// An empty variable counts as unset and falls through to stdin, where end of input yields an empty
// password. Only crea-utente calls this, so the other commands never wait for input.
QString passwordNuovoUtente() {
    const QByteArray env = qgetenv("KVA_PASSWORD_UTENTE");
    if (!env.isEmpty()) return QString::fromUtf8(env);
    std::string riga;
    std::getline(std::cin, riga);
    return QString::fromStdString(riga);
}

// Returns the process exit code: 2 for too few arguments, 0 on success. Failures leave as
// exceptions for main().
int esegui(const QCommandLineParser& p) {
    const QStringList arg = p.positionalArguments();
    if (arg.size() < 2) {
        out() << p.helpText();
        return 2;
    }
    const QString comando = arg[0], nomeDb = arg[1];
    Connection server;
    // A database cannot be created from a connection to itself, so every command first connects to
    // postgres.
    connetti(server, parametri(p, "postgres"));

    if (comando == "crea-database" || comando == "prepara") {
        const bool nuovo = !amministrazione::esisteDatabase(server, nomeDb);
        if (nuovo) amministrazione::creaDatabase(server, nomeDb);
        else if (comando == "crea-database") throw EKvaError("Il database " + nomeDb + " esiste già");
        Connection db;
        connetti(db, parametri(p, nomeDb));
        migra(db);
        // prepara with --demo on an existing database only upgrades it: demo data goes in just
        // after creation, never over existing rows.
        if (nuovo && p.isSet("demo")) {
            migrazioni::caricaCartella(db, migrazioni::cartellaDemo());
            out() << "Dati dimostrativi caricati\n";
        }
        return 0;
    }
    Connection db;
    // From here on the database must already exist. It is opened before the command name is
    // checked, so a missing database is reported ahead of an unknown command.
    connetti(db, parametri(p, nomeDb));
    if (comando == "migra") return migra(db);
    if (comando == "demo") {
        migrazioni::caricaCartella(db, migrazioni::cartellaDemo());
        return 0;
    }
    if (comando == "crea-utente") {
        if (arg.size() < 3) throw EKvaError("Indicare il nome dell'utente");
        // Needs both connections: the login role belongs to the cluster, the user's row to the
        // database. The braced values are matched by position, so their order must follow the
        // structure's fields.
        amministrazione::creaUtente(server, db, {arg[2], passwordNuovoUtente(), p.value("nome-completo"),
                                                 p.value("livello").toInt(), p.isSet("amministratore")});
        out() << "Utente " << arg[2] << " pronto\n";
        return 0;
    }
    throw EKvaError("Comando sconosciuto: " + comando);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(
        "Gestione dei database di Kanvatra.\n"
        "  crea-database DB [--demo]   crea il database con lo schema (e i dati dimostrativi)\n"
        "  prepara DB [--demo]         come crea-database, ma un database esistente viene solo aggiornato\n"
        "  migra DB                    applica gli script mancanti\n"
        "  demo DB                     carica i dati dimostrativi\n"
        "  crea-utente DB UTENTE       crea il ruolo di login e la sua riga in utenti_software;\n"
        "                              la password da KVA_PASSWORD_UTENTE o dalla prima riga di stdin");
    p.addHelpOption();
    p.addPositionalArgument("comando", "crea-database | prepara | migra | demo | crea-utente");
    p.addOptions({{"host", "Server o cartella del socket", "host"},
                  {"porta", "Porta del server", "porta"},
                  {"utente", "Ruolo amministratore del cluster", "utente"},
                  {"demo", "Carica i dati dimostrativi su un database nuovo"},
                  {"nome-completo", "Nome completo del nuovo utente", "nome"},
                  {"livello", "Livello del nuovo utente", "livello", "1"},
                  {"amministratore", "Il nuovo utente è amministratore"}});
    // Handles --help and unknown options by ending the process itself, before any connection is
    // attempted.
    p.process(app);
    try {
        return esegui(p);
    } catch (const EKvaError& e) {
        // Errors go to stderr, leaving stdout to progress messages.
        std::fprintf(stderr, "Errore: %s\n", e.messaggio().toUtf8().constData());
        return 1;
    }
}
