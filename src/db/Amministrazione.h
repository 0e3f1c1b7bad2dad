#pragma once
#include "db/Connection.h"
#include <QString>

// Set-up of a database for the program: used by kanvatra-admin, the run
// script and the tests. `server` is a connection to any database of the
// cluster with a role allowed to create databases and roles.
namespace amministrazione {

bool esisteDatabase(Connection& server, const QString& nome);
// CREATE DATABASE, optionally as a copy of a template database.
void creaDatabase(Connection& server, const QString& nome, const QString& modello = {});
void eliminaDatabase(Connection& server, const QString& nome);

struct NuovoUtente {
    QString nome;
    QString password;
    QString nomeCompleto;
    int livello = 1;
    bool amministratore = false;
};

// The statements on login roles, built in this one place: the role's name
// quoted by libpq (PQescapeIdentifier), a password only as the SCRAM
// verifier of verificatorePassword quoted by PQescapeLiteral. `valore` is the
// verifier (Crea, Password), the new name (Rinomina) or the group role the
// role joins (Aderisci). The text carries "PASSWORD '...'", which the SQL
// trace and the logs mask (Segreti).
enum class IstruzioneRuolo {
    Crea,         // CREATE ROLE nome LOGIN PASSWORD valore
    Rinomina,     // ALTER ROLE nome RENAME TO valore
    Password,     // ALTER ROLE nome PASSWORD valore
    Abilita,      // ALTER ROLE nome LOGIN
    Disabilita,   // ALTER ROLE nome NOLOGIN
    Aderisci,     // GRANT valore TO nome
    Gruppo,       // CREATE ROLE nome NOLOGIN: a group of roles
};
SqlDinamico istruzioneRuolo(Connection& db, IstruzioneRuolo tipo, const QString& nome, const QString& valore = {});

// The salted SCRAM-SHA-256 verifier of a password, computed on the client
// (libpq): the password itself never reaches the server or its logs.
QString verificatorePassword(Connection& db, const QString& password);

bool esisteRuolo(Connection& db, const QString& nome);

// The group role that holds the rights on the program's tables.
inline const QString GruppoUtentiProgramma = QStringLiteral("kanvatra_utenti");
// The role every object of the schema belongs to. Nobody logs in as it:
// migrations, the demo data and the admin tool's writes run as it (SET
// ROLE), and the administrators' windows write users, groups and rights
// through its SECURITY DEFINER functions.
inline const QString RuoloProprietario = QStringLiteral("kanvatra_proprietario");

// From here to the end of the caller's transaction, statements run as the
// schema's owner (SET LOCAL ROLE), once the database belongs to it (before
// that, the migration that hands it over runs as the session's role). A
// session that may not act as the owner is refused: what it created would
// belong to it, and its rights would not be the ones the owner grants.
void agisciComeProprietario(Connection& db);

// Creates (or updates the password of) a login role, a member of the group
// role "kanvatra_utenti" that holds the rights on the program's tables, and
// its utenti_software row in `db`, written as the schema's owner. The
// password travels only as a SCRAM verifier computed here, which the row
// keeps as its password.
void creaUtente(Connection& server, Connection& db, const NuovoUtente& utente);
// Gives "kanvatra_utenti" what the program does and nothing more (the
// server function concedi_diritti_utenti); the owner's default privileges
// give the same to what later migrations create. Run after every upgrade.
void concediDiritti(Connection& db);

}  // namespace amministrazione
