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
// Creates (or updates the password of) a login role, a member of the group
// role "kanvatra_utenti" that holds the rights on the program's tables, and
// its utenti_software row in `db`. The password travels only as a SCRAM
// verifier computed here.
void creaUtente(Connection& server, Connection& db, const NuovoUtente& utente);
// Gives "kanvatra_utenti" every right on the schema's objects, now and for
// the objects later migrations create.
void concediDiritti(Connection& db);

}  // namespace amministrazione
