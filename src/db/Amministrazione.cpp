#include "db/Amministrazione.h"
#include <libpq-fe.h>

namespace amministrazione {

namespace {
const QString GruppoUtenti = QStringLiteral("kanvatra_utenti");

// DDL takes no parameters: the server itself quotes the names (format %I/%L),
// so no text typed by anyone is pasted into a statement.
SqlDinamico ddl(Connection& db, const QString& formato, const QVariantList& argomenti) {
    QString chiamata = "SELECT format(:formato";
    Params p;
    p.set("formato", formato);
    for (int i = 0; i < argomenti.size(); ++i) {
        chiamata += QStringLiteral(", :a%1::text").arg(i);
        p.set(QStringLiteral("a%1").arg(i), argomenti[i]);
    }
    return SqlDinamico(db.scalar<QString>(SqlDinamico(chiamata + ")"), p));
}
}  // namespace

bool esisteDatabase(Connection& server, const QString& nome) {
    return server.scalar<bool>("SELECT EXISTS (SELECT 1 FROM pg_database WHERE datname = :nome)",
                               {{"nome", nome}});
}

void creaDatabase(Connection& server, const QString& nome, const QString& modello) {
    if (modello.isEmpty())
        server.exec(ddl(server, "CREATE DATABASE %I ENCODING 'UTF8' TEMPLATE template0", {nome}));
    else
        server.exec(ddl(server, "CREATE DATABASE %I TEMPLATE %I STRATEGY FILE_COPY", {nome, modello}));
}

void eliminaDatabase(Connection& server, const QString& nome) {
    server.exec(ddl(server, "DROP DATABASE IF EXISTS %I WITH (FORCE)", {nome}));
}

void concediDiritti(Connection& db) {
    if (!db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :r)", {{"r", GruppoUtenti}}))
        db.exec(ddl(db, "CREATE ROLE %I NOLOGIN", {GruppoUtenti}));
    const RowSet schemi = db.query(
        "SELECT nspname FROM pg_namespace WHERE nspname !~ '^pg_' AND nspname <> 'information_schema'");
    for (int i = 0; i < schemi.rowCount(); ++i) {
        const QVariantList a{schemi.value(i, 0), GruppoUtenti};
        db.exec(ddl(db, "GRANT USAGE, CREATE ON SCHEMA %I TO %I", a));
        db.exec(ddl(db, "GRANT ALL ON ALL TABLES IN SCHEMA %I TO %I", a));
        db.exec(ddl(db, "GRANT ALL ON ALL SEQUENCES IN SCHEMA %I TO %I", a));
        db.exec(ddl(db, "GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA %I TO %I", a));
        db.exec(ddl(db, "ALTER DEFAULT PRIVILEGES IN SCHEMA %I GRANT ALL ON TABLES TO %I", a));
        db.exec(ddl(db, "ALTER DEFAULT PRIVILEGES IN SCHEMA %I GRANT ALL ON SEQUENCES TO %I", a));
        db.exec(ddl(db, "ALTER DEFAULT PRIVILEGES IN SCHEMA %I GRANT EXECUTE ON FUNCTIONS TO %I", a));
    }
}

void creaUtente(Connection& server, Connection& db, const NuovoUtente& u) {
    if (u.nome.trimmed().isEmpty()) throw EKvaError("Nome utente obbligatorio");
    char* verificatore = PQencryptPasswordConn(server.handle(), u.password.toUtf8().constData(),
                                               u.nome.toUtf8().constData(), "scram-sha-256");
    if (!verificatore)
        throw EKvaError("Impossibile cifrare la password: " + QString::fromUtf8(PQerrorMessage(server.handle())));
    const QString cifrata = QString::fromLatin1(verificatore);
    PQfreemem(verificatore);

    concediDiritti(db);
    const bool esiste = server.scalar<bool>("SELECT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :r)",
                                            {{"r", u.nome}});
    server.exec(ddl(server, esiste ? "ALTER ROLE %I LOGIN PASSWORD %L" : "CREATE ROLE %I LOGIN PASSWORD %L",
                    {u.nome, cifrata}));
    server.exec(ddl(server, "GRANT %I TO %I", {GruppoUtenti, u.nome}));
    db.exec("INSERT INTO utenti_software (nome_utente, nome_completo, livello, login_kanvatra_abilitato,"
            " proprieta_amministrazione)"
            " VALUES (:nome, :completo, :livello, true, :amministratore)"
            " ON CONFLICT (nome_utente) DO UPDATE SET nome_completo = EXCLUDED.nome_completo,"
            " livello = EXCLUDED.livello, login_kanvatra_abilitato = true,"
            " proprieta_amministrazione = EXCLUDED.proprieta_amministrazione",
            {{"nome", u.nome}, {"completo", u.nomeCompleto}, {"livello", u.livello},
             {"amministratore", u.amministratore}});
}

}  // namespace amministrazione
