#pragma once
#include "db/RowSet.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

class Connection;

// Stored queries ("interrogazioni") as the query builder keeps them: the
// rows of querybuilder_items, their links to windows, the export templates,
// the print queue, and the guard that keeps a stored query from writing.
namespace interrogazioni {

// ---- what a stored query may do ----

// "Errore: LA QUERY NON PUO' CONTENERE AGGIORNAMENTI AI DATI"
extern const QString MessaggioAggiornamenti;

// The text guard: the upper-cased text holds "DELETE", "UPDATE" or
// "INSERT" anywhere (names, comments and literals too).
bool contieneAggiornamenti(const QString& sql);
// Raises EKvaError(MessaggioAggiornamenti) when contieneAggiornamenti.
void controllaTesto(const QString& sql);

// The statement's parameters (":name"), in the order they first appear;
// literals, comments and "::" casts are not parameters.
QStringList parametriDi(const QString& sql);

// "Errore: un'interrogazione può solo leggere i dati, "<word>" non è ammesso"
extern const QString MessaggioIstruzioneNonAmmessa;
// "Errore: la griglia modificabile scrive solo con INSERT, UPDATE o DELETE, "<word>" non è ammesso"
extern const QString MessaggioScritturaNonAmmessa;

// A stored query's statement runs inside a READ ONLY transaction that is
// always rolled back, whatever words it holds, so no stored query (a
// function that writes, a CALL) can change data. Inside a unit of work that
// is already open, a savepoint made read-only is used instead and rolled
// back to. The read-only state never leaks to the connection's next
// statements, also when the statement fails, and every session-level
// advisory lock the statement took is released after it.
// It runs as the role kanvatra_lettura (SET LOCAL ROLE), whoever is logged
// in: SELECT on the program's tables and views and nothing more, so not even
// a superuser's session writes a file, starts a program or reads the
// server's files through a stored query. Refused before it runs
// (MessaggioIstruzioneNonAmmessa): a DO block or a COPY, and any statement
// naming set_config or a function that runs a text as SQL (query_to_xml and
// its kin, ts_stat, ts_rewrite), the ways a session changes its role back
// from inside a statement; also a name spelled with escapes (U&"...").
RowSet leggiSolaLettura(Connection& db, const QString& sql, const Params& params);
// A stored query is one statement whose first word is SELECT, WITH, VALUES
// or TABLE (after opening parentheses); anything else (SET, RESET, ALTER,
// GRANT, CALL ...) is refused before it runs, with MessaggioIstruzioneNonAmmessa.
void controllaLetturaMemorizzata(Connection& db, const QString& sql);
// The same refusals for a stored statement that runs otherwise (the editable
// grid's own writes): a transaction command (MessaggioAggiornamenti), DO,
// COPY, the names that change the role, and any first word but INSERT,
// UPDATE and DELETE.
void controllaIstruzioneMemorizzata(Connection& db, const QString& sql);
// What a stored query brings, checked when it is stored: its statement and
// its supplementary ones as reads, its editable grids' statements as writes.
void controllaDefinizione(Connection& db, const QString& sql, const QString& parametri);

// ---- stored queries ----

struct InterrogazioneSalvata {
    QString nome;
    QString classe;       // empty for none (stored as NULL)
    QString sql;
    QString parametri;    // the XML definition
    QString report;       // the template text
};

// The stored query of exactly that name; nullopt when none. The template is
// read as a text cast of the bytea, "\047" turned into "'".
std::optional<InterrogazioneSalvata> carica(Connection& db, const QString& nome);
// Stored queries and their links are SQL that other sessions run: they are
// written only through the owner's functions (inserisci_, modifica_,
// elimina_querybuilder_items and _links), which refuse anyone but an
// administrator ("Operazione riservata agli amministratori: ...", SQLSTATE
// 42501).

// Inserts the row when the name is new, otherwise updates it; the template
// is written as a binary parameter (UTF-8). Runs in the caller's
// transaction state.
void salva(Connection& db, const InterrogazioneSalvata& q);
// Deletes the query with its links, in one statement.
void elimina(Connection& db, const QString& nome);
// The statements of the links grid (querybuilder_links rows, ":OLD_" keys).
const UpdateSql& scritturaCollegamenti();

// The builder's list: querybuilder_name, codice_classe_querybuilder,
// form_name (one row per link; one row with a NULL form_name when unlinked),
// ordered by name.
RowSet elenco(Connection& db);
// The class codes in use, ordered (no "Tutte").
QStringList classi(Connection& db);
// Every column of querybuilder_links for one query.
RowSet collegamenti(Connection& db, const QString& nome);

// The list filter: the name contains `testo` (ignoring case); with `form`
// not empty the form_name contains it (ignoring case); with `classe` not
// empty and not "Tutte" the class equals it.
bool passaFiltro(const QString& nome, const QString& formName, const QString& classeRiga,
                 const QString& testo, const QString& form, const QString& classe);

// A value in single quotes with inner quotes doubled.
QString quotato(const QString& valore);
// The "Esporta Interrogazione" script: deletes the links and the query,
// inserts the query, then its links. The template's backslashes are
// doubled; the SQL and XML keep theirs. Run on another database (whatever
// its standard_conforming_strings) it recreates the same texts.
QString scriptEsportazione(const InterrogazioneSalvata& q, const RowSet& collegamenti);

// ---- export templates (querybuilder_export_templates) ----

// Adds the file as template: nome_export the file name without folder,
// tipo_export "xls_flx", its bytes as dati_export.
void aggiungiTemplate(Connection& db, const QString& file);
// Stores `dati` for the template (nome_export, tipo_export) only.
void salvaDatiTemplate(Connection& db, const QString& nome, const QString& tipo, const QByteArray& dati);
void eliminaTemplate(Connection& db, const QString& nome, const QString& tipo);
QByteArray datiTemplate(Connection& db, const QString& nome);
// ExportTemplate as a file: "file://<path>" gives the path; any other value
// is a template's nome_export whose bytes are written into `cartella` under
// the value's own file name (no folder part is taken from it). EKvaError
// "Could not find template <value>" when no template has that name.
QString percorsoTemplate(Connection& db, const QString& valore, const QString& cartella);

// ---- print spoolers and queue ----

bool esistonoSpooler(Connection& db);
// id_spooler, driver_stampa, descrizione_spooler ordered by id.
RowSet elencoSpooler(Connection& db);
// Queues one print; the id is the highest + 1, taken without a race between
// two workstations. Returns the id. A database error is raised again as
// EKvaError with the same message.
int inviaAlloSpooler(Connection& db, const QString& nomeQuery, const QString& descrizione, int idSpooler);

}  // namespace interrogazioni
