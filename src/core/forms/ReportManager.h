#pragma once
#include "db/RowSet.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class Connection;

// Rules of the report manager that need no widget: its lists, the import of
// template files into the customised reports and the scripts that carry
// standard reports to another database.
namespace reportManager {

// Every standard report (report_name) with "personalizzato": a customised
// report of exactly the same name exists. Sorted by name.
RowSet ListaStandard(Connection& db);
// Every customised report (report_name), sorted by name.
RowSet ListaPersonalizzati(Connection& db);
// One row (report_name) per "*.fr3" file of the folder, by file name.
RowSet ListaLocali(const QString& cartella);

// The body an imported file gets: its lines joined with CR LF, a CR LF also
// after the last one.
QByteArray CorpoDaFile(const QString& percorso);

// Imports the files into report_personalizzati, named after the file. A name
// already there (exact letter case) is overwritten only when `sovrascrivi`
// says so; otherwise the file is skipped. Each file is written on its own:
// the files before a failing one stay imported. Returns the files written.
int Importa(Connection& db, const QStringList& file, const std::function<bool(const QString& nome)>& sovrascrivi);

// One block of an export script: the comment line "-- <commento> --", an
// empty line and the INSERT into public.report_standard, each line ended by
// CR LF. The body goes in as base64 and the name as an E'' literal, so
// running the script gives back the same bytes whatever the connection's
// standard_conforming_strings.
QString BloccoScript(const QString& commento, const QString& nome, const QByteArray& corpo);
// The script of a standard report as stored (bytes unchanged).
QString ScriptDaDatabase(Connection& db, const QString& nome);
// The script of template files, one block per file, in the order given;
// each comment names the report and the file's full path.
QString ScriptDaFile(const QStringList& file);
// Writes the script (UTF-8) to the file; a file that cannot be written raises.
void ScriviScript(const QString& percorso, const QString& script);

}  // namespace reportManager
