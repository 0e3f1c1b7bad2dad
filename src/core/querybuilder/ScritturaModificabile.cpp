#include "core/querybuilder/ScritturaModificabile.h"
#include "core/querybuilder/Interrogazioni.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/TokenizzatoreSql.h"
#include <map>
#include <set>

namespace interrogazioni {

namespace scritturaModificabile {

QString nonModificabili(const QString& perche) { return QStringLiteral("Dati non modificabili: ") + perche; }

ScritturaModificabile rifiutata(const QString& perche) {
    ScritturaModificabile s;
    s.motivo = nonModificabili(perche);
    return s;
}

// A result column becomes the statement parameter of the same name, so its
// name must read as one; "OLD_..." would read as another column's old value.
bool nomeParametro(const QString& nome) {
    if (nome.isEmpty() || !sql::inizioNome(nome[0])) return false;
    for (QChar c : nome)
        if (!sql::parteNome(c)) return false;
    return !nome.startsWith(QStringLiteral("OLD_"), Qt::CaseInsensitive);
}

struct ColonnaTabella {
    QString nome;          // as the catalog has it
    QString citato;        // quote_ident
    bool scrivibile = true;
    bool chiave = false;
};

QString nomeTabella(Connection& db, unsigned oid) {
    return db.scalar<QString>(
        "SELECT quote_ident(n.nspname) || '.' || quote_ident(c.relname)"
        "  FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
        " WHERE c.oid = CAST(:tabella AS oid)",
        {{"tabella", qint64(oid)}});
}

// Generated columns and identities the server always assigns take no value.
std::map<int, ColonnaTabella> colonneTabella(Connection& db, unsigned oid) {
    RowSet rs = db.query(
        "SELECT a.attnum, a.attname::text AS nome, quote_ident(a.attname) AS citato,"
        "       a.attgenerated = '' AND a.attidentity <> 'a' AS scrivibile,"
        "       COALESCE(a.attnum = ANY(k.conkey), false) AS chiave"
        "  FROM pg_attribute a"
        "  LEFT JOIN pg_constraint k ON k.conrelid = a.attrelid AND k.contype = 'p'"
        " WHERE a.attrelid = CAST(:tabella AS oid) AND a.attnum > 0 AND NOT a.attisdropped",
        {{"tabella", qint64(oid)}});
    std::map<int, ColonnaTabella> out;
    for (int i = 0; i < rs.rowCount(); ++i)
        out[rs.at(i, "attnum").asInteger()] = {rs.at(i, "nome").asString(), rs.at(i, "citato").asString(),
                                               rs.at(i, "scrivibile").asBoolean(), rs.at(i, "chiave").asBoolean()};
    return out;
}

}  // namespace scritturaModificabile

bool ScritturaModificabile::scrive(const QString& colonna) const {
    if (!modificabile) return false;
    if (daDefinizione) return true;
    return scritte.contains(colonna, Qt::CaseInsensitive);
}

ScritturaModificabile scritturaDaDefinizione(const TabellaModificabile& tabella) {
    ScritturaModificabile s;
    s.modificabile = true;
    s.daDefinizione = true;
    // The user's statements may touch any number of rows (a function, a
    // rewrite of several rows): their count is not a sign of a stale row.
    s.sql = UpdateSql{SqlDinamico(tabella.sqlInsert), SqlDinamico(tabella.sqlUpdate),
                      SqlDinamico(tabella.sqlDelete), true};
    return s;
}

ScritturaModificabile scritturaPerChiave(Connection& db, const RowSet& righe) {
    using namespace scritturaModificabile;
    std::set<unsigned> tabelle;
    for (const auto& c : righe.colonne())
        if (c.tabella != 0) tabelle.insert(c.tabella);
    if (tabelle.empty()) return rifiutata(QStringLiteral("nessun campo proviene da una tabella"));
    if (tabelle.size() > 1) return rifiutata(QStringLiteral("i campi provengono da più tabelle"));
    const unsigned oid = *tabelle.begin();

    ScritturaModificabile s;
    s.tabella = nomeTabella(db, oid);
    const auto colonne = colonneTabella(db, oid);
    std::map<int, QString> campoDi;   // table column -> result column
    for (const auto& c : righe.colonne()) {
        if (c.tabella == 0) continue;
        if (campoDi.count(c.colonnaTabella)) {
            // Two result columns over one table column may be two rows of
            // the table (a self-join): which one to write is not knowable.
            return rifiutata(QStringLiteral("la colonna %1 della tabella %2 compare più volte")
                                 .arg(colonne.count(c.colonnaTabella) ? colonne.at(c.colonnaTabella).nome : c.nome,
                                      s.tabella));
        }
        if (!nomeParametro(c.nome))
            return rifiutata(QStringLiteral("il nome del campo \"%1\" non è utilizzabile come parametro").arg(c.nome));
        campoDi[c.colonnaTabella] = c.nome;
    }
    QStringList assegnazioni, dove, campiInsert, valoriInsert;
    for (const auto& [numero, col] : colonne) {
        const auto campo = campoDi.find(numero);
        if (col.chiave) {
            if (campo == campoDi.end())
                return rifiutata(QStringLiteral("la colonna chiave %1 della tabella %2 non è tra i campi")
                                     .arg(col.nome, s.tabella));
            s.chiave << campo->second;
            dove << QStringLiteral("%1 = :OLD_%2").arg(col.citato, campo->second);
        }
        if (campo == campoDi.end() || !col.scrivibile) continue;
        s.scritte << campo->second;
        assegnazioni << QStringLiteral("%1 = :%2").arg(col.citato, campo->second);
        campiInsert << col.citato;
        valoriInsert << QLatin1Char(':') + campo->second;
    }
    if (s.chiave.isEmpty()) return rifiutata(QStringLiteral("la tabella %1 non ha chiave primaria").arg(s.tabella));

    // Only quoted identifiers from the catalog and placeholders make up the
    // text; the values travel as parameters.
    const QString where = QStringLiteral(" WHERE ") + dove.join(QStringLiteral(" AND "));
    if (!assegnazioni.isEmpty())
        s.sql.modifySql = SqlDinamico(QStringLiteral("UPDATE %1 SET %2").arg(s.tabella, assegnazioni.join(", ")) + where);
    if (!campiInsert.isEmpty())
        s.sql.insertSql = SqlDinamico(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                          .arg(s.tabella, campiInsert.join(", "), valoriInsert.join(", ")));
    s.sql.deleteSql = SqlDinamico(QStringLiteral("DELETE FROM %1").arg(s.tabella) + where);
    s.modificabile = true;
    return s;
}

ScritturaModificabile scritturaPer(Connection& db, const RowSet& righe,
                                   const std::vector<TabellaModificabile>& tabelle) {
    for (auto it = tabelle.rbegin(); it != tabelle.rend(); ++it)
        if (it->conSqlUpdate) return scritturaDaDefinizione(*it);
    return scritturaPerChiave(db, righe);
}

namespace {

// The definition's statements are SQL an administrator stored and whoever
// edits the rows runs: they write with the program users' rights, never
// with a superuser's (no server file, no program), and the caller's role
// comes back after them.
void scritturaModificabile_applica(Connection& db, RowSet& righe, const ScritturaModificabile& scrittura) {
    if (!scrittura.daDefinizione) {
        righe.applyUpdates(db, scrittura.sql);
        return;
    }
    for (const TestoSql* sql : {&scrittura.sql.insertSql, &scrittura.sql.modifySql, &scrittura.sql.deleteSql})
        if (!sql->testo().trimmed().isEmpty()) controllaIstruzioneMemorizzata(db, sql->testo());
    const QString ruolo = db.scalar<QString>("SELECT current_setting('role')");
    UpdateSql sql = scrittura.sql;
    // Set again before every row, and checked: should a statement ever get
    // past the checks and change the role, the next one still does not run
    // with the session's own rights.
    bool primo = true;
    auto comeUtenteDelProgramma = [&primo](Connection& c) {
        if (!primo && c.scalar<QString>("SELECT current_user") != QLatin1String("kanvatra_utenti"))
            throw EKvaError(QStringLiteral("Errore: un'istruzione della griglia ha cambiato il ruolo della sessione"));
        primo = false;
        c.exec("SET LOCAL ROLE kanvatra_utenti");
    };
    sql.primaDiOgniIstruzione = comeUtenteDelProgramma;
    righe.applyUpdates(db, sql);
    comeUtenteDelProgramma(db);
    db.query("SELECT set_config('role', :ruolo, true)", {{"ruolo", ruolo}});
}

}  // namespace

void scriviRighe(Connection& db, RowSet& righe, const ScritturaModificabile& scrittura) {
    if (!scrittura.modificabile) throw EKvaError(scrittura.motivo);
    if (!righe.hasPendingUpdates()) return;
    try {
        if (db.inTransaction()) {
            Savepoint sp(db);
            scritturaModificabile_applica(db, righe, scrittura);
            sp.release();
        } else {
            UnitOfWork uow(db);
            scritturaModificabile_applica(db, righe, scrittura);
            uow.commit();
        }
    } catch (...) {
        if (scrittura.daDefinizione) righe.cancelUpdates();
        throw;
    }
    righe.commitUpdates();
}

}  // namespace interrogazioni
