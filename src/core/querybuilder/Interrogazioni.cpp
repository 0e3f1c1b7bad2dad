#include "core/querybuilder/Interrogazioni.h"
#include "core/querybuilder/DefinizioneInterrogazione.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Params.h"
#include "db/TokenizzatoreSql.h"
#include "shared_units/TReportStructure.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace interrogazioni {

const QString MessaggioAggiornamenti = QStringLiteral("Errore: LA QUERY NON PUO' CONTENERE AGGIORNAMENTI AI DATI");
const QString MessaggioIstruzioneNonAmmessa =
    QStringLiteral("Errore: un'interrogazione può solo leggere i dati, \"%1\" non è ammesso");
const QString MessaggioScritturaNonAmmessa = QStringLiteral(
    "Errore: la griglia modificabile scrive solo con INSERT, UPDATE o DELETE, \"%1\" non è ammesso");

namespace {

// The statement's first word, upper-cased, past blanks and comments.
QString interrogazioni_primaParola(const QString& sql) {
    for (const sql::Token& t : sql::tokenizza(sql)) {
        if (t.tipo == sql::TipoToken::Commento) continue;
        const QStringView testo = QStringView(sql).mid(t.inizio, t.lunghezza).trimmed();
        if (testo.isEmpty()) continue;
        // "(SELECT ...) UNION ..." starts with its first statement's word.
        qsizetype i = 0;
        while (i < testo.size() && (testo[i] == u'(' || testo[i].isSpace())) ++i;
        if (i == testo.size()) continue;
        qsizetype n = i;
        while (n < testo.size() && sql::parteNome(testo[n])) ++n;
        return testo.mid(i, n - i).toString().toUpper();
    }
    return {};
}

// A read-only transaction guards the data, but a statement that ends or
// rolls back the transaction itself would take the guard away (or, inside
// the caller's unit of work, commit or drop the caller's pending writes).
void interrogazioni_rifiutaControlloTransazione(const QString& sql) {
    static const QStringList comandi = {"BEGIN", "START", "COMMIT", "END", "ROLLBACK", "ABORT",
                                        "SAVEPOINT", "RELEASE", "PREPARE"};
    if (comandi.contains(interrogazioni_primaParola(sql))) throw EKvaValidation(MessaggioAggiornamenti);
}

// A stored query returns rows. A DO block is code whose body the reader
// below cannot see, and COPY ... TO STDOUT leaves the connection in the
// middle of a copy that nobody reads.
void interrogazioni_rifiutaNonInterrogazioni(const QString& sql) {
    static const QStringList comandi = {"DO", "COPY"};
    const QString parola = interrogazioni_primaParola(sql);
    if (comandi.contains(parola)) throw EKvaValidation(MessaggioIstruzioneNonAmmessa.arg(parola));
}

// The reading role holds only SELECT, but a superuser's session may change
// its role back from inside the statement: set_config('role', ...) does it,
// and so does any function that runs a text as SQL, which may carry that
// call inside a literal. None of them reads data a query needs.
const QStringList& interrogazioni_nomiNonAmmessi() {
    static const QStringList nomi = {"set_config",         "query_to_xml", "query_to_xmlschema",
                                     "query_to_xml_and_xmlschema", "cursor_to_xml", "cursor_to_xmlschema",
                                     "ts_stat",            "ts_rewrite"};
    return nomi;
}

// The words of a run of plain SQL text, lower-cased as the server folds them.
QStringList interrogazioni_parole(QStringView testo) {
    QStringList parole;
    qsizetype i = 0;
    while (i < testo.size()) {
        if (!sql::inizioNome(testo[i])) {
            ++i;
            continue;
        }
        const qsizetype inizio = i;
        while (i < testo.size() && sql::parteNome(testo[i])) ++i;
        parole << testo.mid(inizio, i - inizio).toString().toLower();
    }
    return parole;
}

void interrogazioni_rifiutaNome(const QString& nome) {
    if (interrogazioni_nomiNonAmmessi().contains(nome)) throw EKvaValidation(MessaggioIstruzioneNonAmmessa.arg(nome));
}

void interrogazioni_rifiutaCambioDiRuolo(Connection& db, const QString& sql) {
    for (const sql::Token& t : sql::tokenizza(sql, {db.stringheStandard(), QChar()})) {
        const QStringView testo = QStringView(sql).mid(t.inizio, t.lunghezza);
        if (t.tipo == sql::TipoToken::Altro) {
            for (const QString& parola : interrogazioni_parole(testo)) interrogazioni_rifiutaNome(parola);
        } else if (t.tipo == sql::TipoToken::IdentificatoreCitato) {
            // U&"..." spells a name with escapes: no plain reading tells what it names.
            if (!testo.startsWith(u'"')) throw EKvaValidation(MessaggioIstruzioneNonAmmessa.arg(testo.left(2)));
            interrogazioni_rifiutaNome(testo.mid(1, testo.size() - 2).toString().replace(QLatin1String("\"\""),
                                                                                          QLatin1String("\"")));
        }
    }
}

// What a stored statement may be, by its first word: anything else (SET,
// RESET, ALTER, GRANT, CREATE, CALL ...) is refused, so no statement changes
// the role the next one runs with or the database itself.
void interrogazioni_ammessaSolo(const QString& sql, const QStringList& ammesse, const QString& messaggio) {
    const QString parola = interrogazioni_primaParola(sql);
    if (!ammesse.contains(parola)) throw EKvaValidation(messaggio.arg(parola.isEmpty() ? sql.trimmed().left(20) : parola));
}

const QStringList& interrogazioni_primeParoleLettura() {
    static const QStringList parole = {"SELECT", "WITH", "VALUES", "TABLE"};
    return parole;
}

const QStringList& interrogazioni_primeParoleScrittura() {
    static const QStringList parole = {"INSERT", "UPDATE", "DELETE"};
    return parole;
}

QVariant interrogazioni_testoONull(const QString& testo) {
    return testo.isEmpty() ? QVariant() : QVariant(testo);
}

// A literal that the server reads the same whatever its
// standard_conforming_strings: a plain '...' when the text holds no
// backslash (the two settings agree there), otherwise an E'...' whose
// backslashes are doubled, which every setting reads as escapes. The
// script is run in one round trip, parsed whole before any statement runs,
// so a SET at its head could not change how its own literals are read.
QString interrogazioni_letterale(const QString& valore) {
    if (!valore.contains(QLatin1Char('\\'))) return quotato(valore);
    QString raddoppiato = valore;
    raddoppiato.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    return QLatin1Char('E') + quotato(raddoppiato);
}

QString interrogazioni_letteraleONull(const QVariant& valore) {
    return valore.isNull() ? QStringLiteral("NULL") : interrogazioni_letterale(valore.toString());
}

// The template goes into a bytea column, whose input reads "\\" as one
// byte: the template's backslashes are doubled first, then the literal
// keeps them through whatever reading of string escapes.
QString interrogazioni_letteraleTemplate(const QString& report) {
    QString raddoppiato = report;
    raddoppiato.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    return interrogazioni_letterale(raddoppiato);
}

QString interrogazioni_nomeFileSicuro(const QString& valore) {
    const qsizetype taglio = std::max(valore.lastIndexOf(QLatin1Char('/')), valore.lastIndexOf(QLatin1Char('\\')));
    const QString nome = valore.mid(taglio + 1);
    if (nome.isEmpty() || nome == QLatin1String(".") || nome == QLatin1String(".."))
        throw EKvaError(QStringLiteral("Nome del template non valido: ") + valore);
    return nome;
}

}  // namespace

// ---- what a stored query may do ----

bool contieneAggiornamenti(const QString& sql) {
    const QString maiuscolo = sql.toUpper();
    return maiuscolo.contains(QLatin1String("DELETE")) || maiuscolo.contains(QLatin1String("UPDATE")) ||
           maiuscolo.contains(QLatin1String("INSERT"));
}

void controllaTesto(const QString& sql) {
    if (contieneAggiornamenti(sql)) throw EKvaValidation(MessaggioAggiornamenti);
}

QStringList parametriDi(const QString& sql) {
    return preparaSql(sql).nomi;
}

namespace {

// Whoever is logged in, the statement runs as the reading role: it reads
// the program's tables and may not write, copy to a file or a program, or
// read the server's files, even in a superuser's session.
void interrogazioni_comeRuoloDiLettura(Connection& db) { db.exec("SET LOCAL ROLE kanvatra_lettura"); }

RowSet interrogazioni_leggiInTransazioneDiSolaLettura(Connection& db, const QString& sql, const Params& params) {
    if (db.inTransaction()) {
        // Undoing the savepoint undoes the SET LOCALs too: the caller's unit
        // of work goes on writable, with its own role.
        Savepoint sp(db);
        db.exec("SET LOCAL transaction_read_only = on");
        interrogazioni_comeRuoloDiLettura(db);
        RowSet righe = db.query(SqlDinamico(sql), params);
        sp.rollback();
        return righe;
    }
    UnitOfWork uow(db);
    db.exec("SET TRANSACTION READ ONLY");
    interrogazioni_comeRuoloDiLettura(db);
    RowSet righe = db.query(SqlDinamico(sql), params);
    uow.rollback();
    return righe;
}

// A session-level advisory lock survives the rollback of the statement that
// took it: left held, it would stop the print queue of every other station.
// The program itself takes only transaction-level ones.
void interrogazioni_rilasciaBlocchiDiSessione(Connection& db) { db.query("SELECT pg_advisory_unlock_all()"); }

}  // namespace

void controllaIstruzioneMemorizzata(Connection& db, const QString& sql) {
    interrogazioni_rifiutaControlloTransazione(sql);
    interrogazioni_rifiutaNonInterrogazioni(sql);
    interrogazioni_ammessaSolo(sql, interrogazioni_primeParoleScrittura(), MessaggioScritturaNonAmmessa);
    interrogazioni_rifiutaCambioDiRuolo(db, sql);
}

void controllaLetturaMemorizzata(Connection& db, const QString& sql) {
    interrogazioni_rifiutaControlloTransazione(sql);
    interrogazioni_rifiutaNonInterrogazioni(sql);
    interrogazioni_ammessaSolo(sql, interrogazioni_primeParoleLettura(), MessaggioIstruzioneNonAmmessa);
    interrogazioni_rifiutaCambioDiRuolo(db, sql);
}

void controllaDefinizione(Connection& db, const QString& sql, const QString& parametri) {
    if (!sql.trimmed().isEmpty()) controllaLetturaMemorizzata(db, sql);
    const Definizione definizione = Definizione::leggi(parametri);
    for (const QuerySupplementare& q : definizione.supplementari())
        if (!q.sql.trimmed().isEmpty()) controllaLetturaMemorizzata(db, q.sql);
    std::vector<TabellaModificabile> tabelle;
    try {
        tabelle = definizione.tabelleModificabili();
    } catch (const EKvaError&) {
        // A grid setting that does not read builds no grid, so none of its
        // statements can run; the run of the query itself is not stopped by it.
        return;
    }
    for (const TabellaModificabile& t : tabelle)
        for (const QString* istruzione : {&t.sqlInsert, &t.sqlUpdate, &t.sqlDelete})
            if (!istruzione->trimmed().isEmpty()) controllaIstruzioneMemorizzata(db, *istruzione);
}

RowSet leggiSolaLettura(Connection& db, const QString& sql, const Params& params) {
    controllaLetturaMemorizzata(db, sql);
    try {
        RowSet righe = interrogazioni_leggiInTransazioneDiSolaLettura(db, sql, params);
        interrogazioni_rilasciaBlocchiDiSessione(db);
        return righe;
    } catch (const EKvaError&) {
        try {
            interrogazioni_rilasciaBlocchiDiSessione(db);
        } catch (const EDatabaseError&) {
            // The statement's own error is the one to show.
        }
        throw;
    }
}

// ---- stored queries ----

std::optional<InterrogazioneSalvata> carica(Connection& db, const QString& nome) {
    const RowSet r = db.query(
        "SELECT sql_text,parameters_text,CAST(report AS text) AS report,codice_classe_querybuilder"
        " FROM querybuilder_items"
        " WHERE querybuilder_name = :querybuilder_name",
        {{"querybuilder_name", nome}});
    if (r.isEmpty()) return std::nullopt;
    InterrogazioneSalvata q;
    q.nome = nome;
    q.classe = r.at(0, "codice_classe_querybuilder").asString();
    q.sql = r.at(0, "sql_text").asString();
    q.parametri = r.at(0, "parameters_text").asString();
    q.report = TReportStructure::TestoDaBytea(r.at(0, "report").asString());
    return q;
}

void salva(Connection& db, const InterrogazioneSalvata& q) {
    controllaDefinizione(db, q.sql, q.parametri);
    const Params valori{{"querybuilder_name", q.nome},
                        {"sql_text", q.sql},
                        {"report", q.report.toUtf8()},
                        {"parameters_text", q.parametri},
                        {"classe", interrogazioni_testoONull(q.classe)},
                        {"codice_classe_querybuilder", interrogazioni_testoONull(q.classe)}};
    const RowSet esistente = db.query(
        "SELECT querybuilder_name FROM querybuilder_items"
        " WHERE querybuilder_name = :querybuilder_name",
        {{"querybuilder_name", q.nome}});
    // Written by the owner's functions, which admit administrators only.
    if (esistente.isEmpty()) {
        db.exec("SELECT * FROM inserisci_querybuilder_items(:querybuilder_name, :classe, :sql_text,"
                " :parameters_text, :report)",
                valori);
        return;
    }
    const int toccate = db.exec(
        "SELECT * FROM modifica_querybuilder_items(:querybuilder_name, :querybuilder_name,"
        " :codice_classe_querybuilder, :sql_text, :parameters_text, :report)",
        valori);
    if (toccate != 1) throw ERecordModificato(toccate);
}

void elimina(Connection& db, const QString& nome) {
    db.exec("SELECT * FROM elimina_querybuilder_items(:querybuilder_name)", {{"querybuilder_name", nome}});
}

const UpdateSql& scritturaCollegamenti() {
    static const UpdateSql sql{
        "SELECT * FROM inserisci_querybuilder_links(:querybuilder_name, :form_name, :caption, :filters_form_link)",
        "SELECT * FROM modifica_querybuilder_links(:OLD_querybuilder_name, :OLD_form_name, :querybuilder_name,"
        " :form_name, :caption, :filters_form_link)",
        "SELECT * FROM elimina_querybuilder_links(:OLD_querybuilder_name, :OLD_form_name)"};
    return sql;
}

RowSet elenco(Connection& db) {
    return db.query(
        "SELECT querybuilder_name,"
        "  codice_classe_querybuilder,"
        "  form_name"
        " FROM querybuilder_items"
        "  LEFT JOIN querybuilder_links USING (querybuilder_name)"
        " ORDER BY querybuilder_name, form_name");
}

QStringList classi(Connection& db) {
    const RowSet r = db.query(
        "SELECT codice_classe_querybuilder"
        " FROM querybuilder_items"
        " WHERE codice_classe_querybuilder IS NOT NULL"
        " GROUP BY codice_classe_querybuilder"
        " ORDER BY codice_classe_querybuilder");
    QStringList codici;
    for (int i = 0; i < r.rowCount(); ++i) codici << r.at(i, "codice_classe_querybuilder").asString();
    return codici;
}

RowSet collegamenti(Connection& db, const QString& nome) {
    return db.query("SELECT * FROM querybuilder_links WHERE querybuilder_name = :querybuilder_name ORDER BY form_name",
                    {{"querybuilder_name", nome}});
}

bool passaFiltro(const QString& nome, const QString& formName, const QString& classeRiga,
                 const QString& testo, const QString& form, const QString& classe) {
    if (!nome.contains(testo, Qt::CaseInsensitive)) return false;
    if (!form.isEmpty() && !formName.contains(form, Qt::CaseInsensitive)) return false;
    if (!classe.isEmpty() && classe != QLatin1String("Tutte") && classeRiga != classe) return false;
    return true;
}

QString quotato(const QString& valore) {
    QString interno = valore;
    interno.replace(QLatin1String("'"), QLatin1String("''"));
    return QLatin1Char('\'') + interno + QLatin1Char('\'');
}

QString scriptEsportazione(const InterrogazioneSalvata& q, const RowSet& collegamenti) {
    const QString nome = interrogazioni_letterale(q.nome);
    QStringList righe{
        QStringLiteral("-- DELETE querybuilders"),
        QStringLiteral("DELETE FROM querybuilder_links WHERE querybuilder_name = ") + nome + QLatin1Char(';'),
        QStringLiteral("DELETE FROM querybuilder_items WHERE querybuilder_name = ") + nome + QLatin1Char(';'),
        QString(),
        QStringLiteral("-- INSERT DATA"),
        QStringLiteral("INSERT INTO querybuilder_items "),
        QStringLiteral("  (querybuilder_name, codice_classe_querybuilder, sql_text, parameters_text, report)"),
        QStringLiteral("VALUES ("),
        nome + QLatin1Char(','),
        // salva keeps "no class" as NULL; the script keeps it so too.
        interrogazioni_letteraleONull(interrogazioni_testoONull(q.classe)) + QLatin1Char(','),
        interrogazioni_letterale(q.sql) + QLatin1Char(','),
        interrogazioni_letterale(q.parametri) + QLatin1Char(','),
        interrogazioni_letteraleTemplate(q.report) + QStringLiteral(");"),
        QString(),
    };
    for (int i = 0; i < collegamenti.rowCount(); ++i) {
        righe << QStringLiteral("INSERT INTO querybuilder_links (querybuilder_name, form_name,caption, filters_form_link)")
              << QStringLiteral("VALUES (")
              << interrogazioni_letteraleONull(collegamenti.value(i, "querybuilder_name")) + QLatin1Char(',')
              << interrogazioni_letteraleONull(collegamenti.value(i, "form_name")) + QLatin1Char(',')
              << interrogazioni_letteraleONull(collegamenti.value(i, "caption")) + QLatin1Char(',')
              << interrogazioni_letteraleONull(collegamenti.value(i, "filters_form_link")) + QStringLiteral(");");
    }
    // Plain line feeds between statements: the texts inside the literals
    // keep their own line ends whatever the file's.
    return righe.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// ---- export templates ----

void aggiungiTemplate(Connection& db, const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) throw EKvaError(QStringLiteral("Impossibile leggere il file ") + file);
    db.exec("SELECT * FROM inserisci_querybuilder_export_templates(:nome_export, 'xls_flx', :dati_export)",
            {{"nome_export", QFileInfo(file).fileName()}, {"dati_export", f.readAll()}});
}

void salvaDatiTemplate(Connection& db, const QString& nome, const QString& tipo, const QByteArray& dati) {
    const int toccate = db.exec(
        "SELECT * FROM modifica_querybuilder_export_templates(:nome_export, :tipo_export, :dati_export)",
        {{"dati_export", dati.isNull() ? QByteArray("") : dati}, {"nome_export", nome}, {"tipo_export", tipo.isNull() ? QString("") : tipo}});
    if (toccate != 1) throw ERecordModificato(toccate);
}

void eliminaTemplate(Connection& db, const QString& nome, const QString& tipo) {
    db.exec("SELECT * FROM elimina_querybuilder_export_templates(:nome_export, :tipo_export)",
            {{"nome_export", nome}, {"tipo_export", tipo.isNull() ? QString("") : tipo}});
}

QByteArray datiTemplate(Connection& db, const QString& nome) {
    const RowSet r = db.query("SELECT dati_export FROM querybuilder_export_templates WHERE nome_export = :nome_export",
                              {{"nome_export", nome}});
    return r.isEmpty() ? QByteArray() : r.at(0, "dati_export").asBytes();
}

QString percorsoTemplate(Connection& db, const QString& valore, const QString& cartella) {
    if (valore.startsWith(QLatin1String("file://"))) return valore.mid(7);
    const RowSet r = db.query("SELECT dati_export FROM querybuilder_export_templates WHERE nome_export = :nome_export",
                              {{"nome_export", valore}});
    if (r.isEmpty()) throw EKvaError(QStringLiteral("Could not find template ") + valore);
    const QString percorso = QDir(cartella).filePath(interrogazioni_nomeFileSicuro(valore));
    QFile f(percorso);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(r.at(0, "dati_export").asBytes()) < 0)
        throw EKvaError(QStringLiteral("Impossibile scrivere il file ") + percorso);
    return percorso;
}

// ---- print spoolers and queue ----

bool esistonoSpooler(Connection& db) {
    return db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM lista_spooler)");
}

RowSet elencoSpooler(Connection& db) {
    return db.query("SELECT id_spooler, driver_stampa, descrizione_spooler FROM lista_spooler ORDER BY id_spooler ASC");
}

namespace {

// Two workstations computing MAX(id)+1 at the same moment would take the
// same id: the insert first takes a lock that lasts until the caller's
// transaction ends, so the second waits and then sees the first's row.
int interrogazioni_accodaStampa(Connection& db, const QString& nomeQuery, const QString& descrizione, int idSpooler) {
    db.query("SELECT pg_advisory_xact_lock(hashtext('lista_stampe'))");
    return db.scalar<int>(
        "INSERT INTO lista_stampe ("
        "         id, querybuilder_name, parametri, id_spooler)"
        "  VALUES((SELECT COALESCE(MAX(id),0)+1 FROM lista_stampe),"
        "         :querybuilder_name, :parametri, :id_spooler)"
        " RETURNING id",
        {{"querybuilder_name", nomeQuery}, {"parametri", descrizione}, {"id_spooler", idSpooler}});
}

}  // namespace

int inviaAlloSpooler(Connection& db, const QString& nomeQuery, const QString& descrizione, int idSpooler) {
    try {
        if (db.inTransaction()) {
            Savepoint sp(db);
            const int id = interrogazioni_accodaStampa(db, nomeQuery, descrizione, idSpooler);
            sp.release();
            return id;
        }
        UnitOfWork uow(db);
        const int id = interrogazioni_accodaStampa(db, nomeQuery, descrizione, idSpooler);
        uow.commit();
        return id;
    } catch (const EDatabaseError& e) {
        throw EKvaError(e.messaggio());
    }
}

}  // namespace interrogazioni
