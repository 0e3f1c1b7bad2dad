/*
 * Turns administrative operations on databases, roles and program users into statements and runs
 * them on the connections the caller hands in. Names reach the text by one of two ways: the
 * server's own format() through ddl, or libpq's escaping through quotaConLibpq for the role
 * statements. creaUtente joins the pieces: it computes the verifier, settles the login role on
 * `server`, then writes the user's row on `db` inside a transaction as the schema's owner.
 * agisciComeProprietario must come after that transaction has opened, because its change of role
 * lasts only as long as the transaction.
 */
#include "db/Amministrazione.h"
#include <libpq-fe.h>

namespace amministrazione {

namespace {

// DDL takes no parameters: the server itself quotes the names (format %I/%L),
// so no text typed by anyone is pasted into a statement.
SqlDinamico ddl(Connection& db, const QString& formato, const QVariantList& argomenti) {
    // Each argument adds a cast placeholder: for {nome, modello} the call reads "SELECT
    // format(:formato, :a0::text, :a1::text)". The casts are needed because format() accepts
    // values of any type and gives the server nothing to infer the type from.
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
    // The encoding is stated only for a copy of template0, the template PostgreSQL lets differ in
    // encoding; a copy of another model keeps that model's encoding.
    if (modello.isEmpty())
        server.exec(ddl(server, "CREATE DATABASE %I ENCODING 'UTF8' TEMPLATE template0", {nome}));
    else
        server.exec(ddl(server, "CREATE DATABASE %I TEMPLATE %I STRATEGY FILE_COPY", {nome, modello}));
}

void eliminaDatabase(Connection& server, const QString& nome) {
    // FORCE ends the sessions still open on the database, which would otherwise block the drop. A
    // missing database is no error.
    server.exec(ddl(server, "DROP DATABASE IF EXISTS %I WITH (FORCE)", {nome}));
}

void concediDiritti(Connection& db) { db.exec("SELECT concedi_diritti_utenti()"); }

void agisciComeProprietario(Connection& db) {
    // Outside a transaction SET LOCAL has no effect beyond a warning, and the statements that
    // follow would run as the session's role.
    if (!db.inTransaction()) throw EKvaError("Operazione come proprietario dello schema fuori da una transazione");
    // to_regclass gives NULL instead of an error when the table does not exist, so an empty
    // database answers false here and the role stays as it is.
    const bool suo = db.scalar<bool>(
        "SELECT EXISTS (SELECT 1 FROM pg_class c JOIN pg_roles r ON r.oid = c.relowner"
        " WHERE c.oid = to_regclass('public.db_info') AND r.rolname = :proprietario)",
        {{"proprietario", RuoloProprietario}});
    if (!suo) return;
    // session_user stays the login role after a SET ROLE, so a second call in the same transaction
    // gets the same answer.
    if (!db.scalar<bool>("SELECT pg_has_role(session_user, :proprietario, 'MEMBER')",
                         {{"proprietario", RuoloProprietario}}))
        throw EKvaError(QStringLiteral("L'utente %1 non può modificare lo schema del database: i suoi oggetti "
                                       "appartengono al ruolo %2, che solo un amministratore del server assume")
                            .arg(db.scalar<QString>("SELECT session_user"), RuoloProprietario));
    db.exec(ddl(db, "SET LOCAL ROLE %I", {RuoloProprietario}));
}

namespace {

// libpq's quoting of a name or a literal, in the connection's encoding.
QString quotaConLibpq(Connection& db, const QString& testo, bool identificatore) {
    if (!db.handle()) throw EKvaError("Connessione al database non aperta");
    const QByteArray b = testo.toUtf8();
    char* q = identificatore ? PQescapeIdentifier(db.handle(), b.constData(), size_t(b.size()))
                             : PQescapeLiteral(db.handle(), b.constData(), size_t(b.size()));
    // libpq returns null when it cannot quote the text, for example on bytes invalid in the
    // connection's encoding.
    if (!q) throw EKvaError("Nome non valido: " + QString::fromUtf8(PQerrorMessage(db.handle())).trimmed());
    // The result carries its own quotes: the name my"role comes back as "my""role", ready to be
    // joined to the statement.
    const QString r = QString::fromUtf8(q);
    PQfreemem(q);
    return r;
}

}  // namespace

SqlDinamico istruzioneRuolo(Connection& db, IstruzioneRuolo tipo, const QString& nome, const QString& valore) {
    if (nome.trimmed().isEmpty()) throw EKvaError("Nome utente obbligatorio");
    const QString ruolo = quotaConLibpq(db, nome, true);
    // Called only by the statements that use `valore`, so Abilita, Disabilita and Gruppo accept it
    // empty.
    auto richiesto = [&valore] {
        if (valore.isEmpty()) throw EKvaError("Istruzione sul ruolo incompleta");
        return valore;
    };
    switch (tipo) {
    case IstruzioneRuolo::Crea:
        return SqlDinamico("CREATE ROLE " + ruolo + " LOGIN PASSWORD " + quotaConLibpq(db, richiesto(), false));
    case IstruzioneRuolo::Rinomina:
        return SqlDinamico("ALTER ROLE " + ruolo + " RENAME TO " + quotaConLibpq(db, richiesto(), true));
    case IstruzioneRuolo::Password:
        return SqlDinamico("ALTER ROLE " + ruolo + " PASSWORD " + quotaConLibpq(db, richiesto(), false));
    case IstruzioneRuolo::Abilita: return SqlDinamico("ALTER ROLE " + ruolo + " LOGIN");
    case IstruzioneRuolo::Disabilita: return SqlDinamico("ALTER ROLE " + ruolo + " NOLOGIN");
    case IstruzioneRuolo::Aderisci:
        return SqlDinamico("GRANT " + quotaConLibpq(db, richiesto(), true) + " TO " + ruolo);
    case IstruzioneRuolo::Gruppo: return SqlDinamico("CREATE ROLE " + ruolo + " NOLOGIN");
    }
    throw EKvaError("Istruzione sul ruolo sconosciuta");
}

QString verificatorePassword(Connection& db, const QString& password) {
    if (!db.handle()) throw EKvaError("Connessione al database non aperta");
    // Naming the algorithm spares libpq a query for the server's password_encryption. The salt is
    // random, so two calls with the same password give different verifiers.
    char* verificatore = PQencryptPasswordConn(db.handle(), password.toUtf8().constData(), "", "scram-sha-256");
    if (!verificatore)
        throw EKvaError("Impossibile cifrare la password: " + QString::fromUtf8(PQerrorMessage(db.handle())));
    const QString r = QString::fromLatin1(verificatore);
    PQfreemem(verificatore);
    return r;
}

bool esisteRuolo(Connection& db, const QString& nome) {
    return db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :r)", {{"r", nome}});
}

void creaUtente(Connection& server, Connection& db, const NuovoUtente& u) {
    if (u.nome.trimmed().isEmpty()) throw EKvaError("Nome utente obbligatorio");
    // Computed once and used for both the role and the row, which therefore hold the same
    // verifier.
    const QString cifrata = verificatorePassword(server, u.password);

    concediDiritti(db);
    if (esisteRuolo(server, u.nome)) {
        // An existing role may have been set to NOLOGIN, so it gets its login back along with the
        // new password.
        server.exec(istruzioneRuolo(server, IstruzioneRuolo::Password, u.nome, cifrata));
        server.exec(istruzioneRuolo(server, IstruzioneRuolo::Abilita, u.nome));
    } else {
        server.exec(istruzioneRuolo(server, IstruzioneRuolo::Crea, u.nome, cifrata));
    }
    server.exec(istruzioneRuolo(server, IstruzioneRuolo::Aderisci, u.nome, GruppoUtentiProgramma));
    // The role and the row travel on two connections and share no transaction. If the row fails,
    // the role statements are not undone with it; a repeated call then takes the existing-role
    // branch and the upsert below.
    UnitOfWork uow(db);
    agisciComeProprietario(db);
    db.exec("INSERT INTO utenti_software (nome_utente, nome_completo, livello, login_kanvatra_abilitato,"
            " proprieta_amministrazione, password)"
            " VALUES (:nome, :completo, :livello, true, :amministratore, :password)"
            " ON CONFLICT (nome_utente) DO UPDATE SET nome_completo = EXCLUDED.nome_completo,"
            " livello = EXCLUDED.livello, login_kanvatra_abilitato = true,"
            " proprieta_amministrazione = EXCLUDED.proprieta_amministrazione, password = EXCLUDED.password",
            {{"nome", u.nome}, {"completo", u.nomeCompleto}, {"livello", u.livello},
             {"amministratore", u.amministratore}, {"password", cifrata}});
    uow.commit();
}

}  // namespace amministrazione
