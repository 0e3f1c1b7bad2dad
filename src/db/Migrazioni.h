#pragma once
#include <QString>
#include <QList>
#include <functional>

class Connection;

// The schema changes only through numbered files "NNNN_name.sql": file NNNN
// brings the database to version "0.0.NNN" and records that version in
// db_info itself. Each file runs in a transaction of its own, and only files
// above the database's version run, so the same files upgrade any database.
namespace migrazioni {

struct File {
    int numero = 0;
    QString versione;    // "0.0.NNN"
    QString percorso;
};

QString versioneDiFile(int numero);
QList<File> elenco(const QString& cartella);            // in number order
QString versioneCorrente(Connection& db);               // "" when db_info does not exist
// Applies the missing files, each as the schema's owner once the database
// belongs to it (amministrazione::agisciComeProprietario); returns how many
// ran. A failing file is rolled back whole and raises; the files before it
// stay applied.
int applica(Connection& db, const QString& cartella,
            const std::function<void(const File&)>& avanzamento = {});
// Runs every "*.sql" of the folder in name order, in one transaction, as the
// schema's owner.
void caricaCartella(Connection& db, const QString& cartella);
// The folder of the shipped migrations: beside the installed program, or the
// source tree's when running from a build folder.
QString cartellaMigrazioni();
QString cartellaDemo();

}  // namespace migrazioni
