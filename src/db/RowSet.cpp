/*
 * Holds the rows of a query, lets them be edited in memory and writes the changes to the database.
 * Values stay in the libpq result and are decoded on request until a row is first changed;
 * materializza then copies the whole row and keeps the values as read beside the current ones.
 * applyUpdates sends the pending changes but leaves the rows marked as pending: commitUpdates must
 * follow once the save is final, or cancelUpdates to return to the values last read or saved.
 * Campo converts a single value, turning null into an empty value, zero or false.
 */
#include "db/RowSet.h"
#include "db/Connection.h"
#include "db/Valori.h"
#include <libpq-fe.h>
#include <optional>

// ---- Campo ----------------------------------------------------------------

QString Campo::asString() const {
    if (v_.isNull()) return {};
    if (v_.metaType() == QMetaType::fromType<Decimal>()) return v_.value<Decimal>().toString();
    if (v_.metaType().id() == QMetaType::QDate) return v_.toDate().toString("yyyy-MM-dd");
    if (v_.metaType().id() == QMetaType::QDateTime)
        return v_.toDateTime().toString("yyyy-MM-dd HH:mm:ss");
    if (v_.metaType().id() == QMetaType::Bool) return v_.toBool() ? "true" : "false";
    return v_.toString();
}

qint64 Campo::asLargeInt() const {
    if (v_.isNull()) return 0;
    if (v_.metaType() == QMetaType::fromType<Decimal>()) return v_.value<Decimal>().toLongLong();
    bool ok = false;
    const qint64 x = v_.toLongLong(&ok);
    // Text that is no whole number throws instead of quietly becoming 0, which is kept for null.
    if (!ok) throw EKvaError(QStringLiteral("'%1' non è un valore intero valido").arg(v_.toString()));
    return x;
}

int Campo::asInteger() const {
    const qint64 x = asLargeInt();
    // The range is tested on the 64-bit value, before narrowing could change it.
    if (x < INT32_MIN || x > INT32_MAX)
        throw EKvaError(QStringLiteral("'%1' non è un valore intero valido").arg(x));
    return int(x);
}

Decimal Campo::asDecimal() const {
    if (v_.isNull()) return {};
    if (v_.metaType() == QMetaType::fromType<Decimal>()) return v_.value<Decimal>();
    switch (v_.metaType().id()) {
    case QMetaType::Double: case QMetaType::Float: return Decimal::fromDouble(v_.toDouble());
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: return Decimal(v_.toLongLong());
    // Other types go through their text, so a numeric string is read digit by digit and not
    // through a double.
    default: return Decimal(v_.toString());
    }
}

double Campo::asFloat() const {
    if (v_.isNull()) return 0;
    if (v_.metaType() == QMetaType::fromType<Decimal>()) return v_.value<Decimal>().toDouble();
    return v_.toDouble();
}

bool Campo::asBoolean() const {
    if (v_.isNull()) return false;
    if (v_.metaType().id() == QMetaType::QString) {
        const QString s = v_.toString().trimmed().toLower();
        // After trimming and lowering, only these five spellings are true; other text, even "yes",
        // is false.
        return s == "t" || s == "true" || s == "s" || s == "1" || s == "y";
    }
    return v_.toBool();
}

QDate Campo::asDate() const {
    if (v_.isNull()) return {};
    if (v_.metaType().id() == QMetaType::QDateTime) return v_.toDateTime().date();
    return v_.toDate();
}

QDateTime Campo::asDateTime() const {
    if (v_.isNull()) return {};
    if (v_.metaType().id() == QMetaType::QDate) return v_.toDate().startOfDay();
    return v_.toDateTime();
}

QTime Campo::asTime() const { return v_.isNull() ? QTime() : v_.toTime(); }

QByteArray Campo::asBytes() const { return v_.isNull() ? QByteArray() : v_.toByteArray(); }

// ---- RowSet ---------------------------------------------------------------

RowSet::RowSet(std::vector<Colonna> colonne) : colonne_(std::move(colonne)) { indicizzaNomi(); }

RowSet RowSet::fromResult(std::shared_ptr<pg_result> res, const QTimeZone& fuso) {
    RowSet rs;
    rs.fuso_ = fuso;
    PGresult* r = res.get();
    const int nc = PQnfields(r);
    rs.colonne_.reserve(size_t(nc));
    for (int c = 0; c < nc; ++c)
        rs.colonne_.push_back({QString::fromUtf8(PQfname(r, c)), PQftype(r, c), PQftable(r, c), PQftablecol(r, c)});
    const int nr = PQntuples(r);
    rs.righe_.resize(size_t(nr));
    // origine is the row's index in the libpq result. It stays the same when rows are deleted or
    // reordered, so it, and not the position in righe_, is what finds the server's values.
    for (int i = 0; i < nr; ++i) rs.righe_[size_t(i)].origine = i;
    // The row set shares ownership of the result because values are decoded from it long after
    // this call.
    rs.risultato_ = std::move(res);
    rs.indicizzaNomi();
    return rs;
}

void RowSet::indicizzaNomi() {
    // A name's first column in any letter case, as the search below finds it.
    QHash<QString, int> primaPerMinuscolo;
    perNome_.reserve(qsizetype(colonne_.size()));
    for (size_t c = 0; c < colonne_.size(); ++c) {
        const QString& nome = colonne_[c].nome;
        const QString minuscolo = nome.toLower();
        auto prima = primaPerMinuscolo.constFind(minuscolo);
        if (prima == primaPerMinuscolo.constEnd()) prima = primaPerMinuscolo.insert(minuscolo, int(c));
        // With columns "ID" and "id" both spellings map to column 0, so the index and the scan in
        // indexOf agree on duplicates.
        if (!perNome_.contains(nome)) perNome_.insert(nome, *prima);
    }
}

int RowSet::indexOf(const QString& nome) const {
    if (const auto noto = perNome_.constFind(nome); noto != perNome_.constEnd()) return *noto;
    // Reached only by a spelling that no column has exactly; the first match in any letter case
    // wins.
    for (size_t c = 0; c < colonne_.size(); ++c)
        if (colonne_[c].nome.compare(nome, Qt::CaseInsensitive) == 0) return int(c);
    return -1;
}

int RowSet::colonnaObbligatoria(const QString& nome) const {
    const int c = indexOf(nome);
    if (c < 0) throw EKvaError(QStringLiteral("Campo inesistente: %1").arg(nome));
    return c;
}

QVariant RowSet::valoreOrigine(int origine, int colonna) const {
    PGresult* r = risultato_.get();
    // Null has to be asked for apart: PQgetvalue gives an empty string both for null and for empty
    // text.
    if (PQgetisnull(r, origine, colonna)) return {};
    return valori::leggi(PQgetvalue(r, origine, colonna), PQgetlength(r, origine, colonna),
                         colonne_[size_t(colonna)].oid, fuso_);
}

QVariant RowSet::valoreRiga(const Riga& r, int colonna) const {
    // A non-empty valori means the row was edited, added or restored, and its own copy then
    // replaces the result's.
    if (!r.valori.empty()) return r.valori[size_t(colonna)];
    return r.origine >= 0 ? valoreOrigine(r.origine, colonna) : QVariant();
}

QVariant RowSet::valoreLetto(const Riga& r, int colonna) const {
    // originali stays empty until a row is first changed or deleted, and until then the current
    // value is the one read.
    return r.originali.empty() ? valoreRiga(r, colonna) : r.originali[size_t(colonna)];
}

QVariant RowSet::value(int riga, int colonna) const { return valoreRiga(righe_.at(size_t(riga)), colonna); }

bool RowSet::numericoLetto(int riga, int colonna, Decimal& out, bool& nullo) const {
    const Riga& r = righe_.at(size_t(riga));
    // False tells the caller to take the ordinary route through value: the row has its own copy,
    // has no place in the result, or the column is out of range. Otherwise the number is parsed
    // straight from the result without building a QVariant. A null returns true with nullo set and
    // out left alone.
    if (!r.valori.empty() || r.origine < 0 || colonna < 0 || colonna >= columnCount()) return false;
    PGresult* res = risultato_.get();
    nullo = PQgetisnull(res, r.origine, colonna);
    return nullo || valori::leggiDecimale(PQgetvalue(res, r.origine, colonna), PQgetlength(res, r.origine, colonna),
                                          colonne_[size_t(colonna)].oid, out);
}

QVariant RowSet::value(int riga, const QString& colonna) const {
    return value(riga, colonnaObbligatoria(colonna));
}

QVariant RowSet::oldValue(int riga, const QString& colonna) const {
    return valoreLetto(righe_.at(size_t(riga)), colonnaObbligatoria(colonna));
}

Campo RowSet::field(const QString& colonna) const {
    if (eof()) throw EKvaError(QStringLiteral("Nessun record corrente per il campo %1").arg(colonna));
    return Campo(value(cursore_, colonna));
}

bool RowSet::locate(const QString& colonna, const QVariant& valore) {
    const int c = colonnaObbligatoria(colonna);
    // The search starts from the first row, not from the cursor, and the cursor stays put when
    // nothing matches.
    for (int i = 0; i < rowCount(); ++i) {
        if (valori::uguali(value(i, c), valore)) {
            cursore_ = i;
            return true;
        }
    }
    return false;
}

void RowSet::materializza(Riga& r) const {
    if (!r.valori.empty()) return;
    r.valori.resize(colonne_.size());
    // The values come from valoreOrigine because the resize above has made valori non-empty, and
    // valoreRiga would now return the blanks just created.
    for (size_t c = 0; c < colonne_.size(); ++c)
        r.valori[c] = r.origine >= 0 ? valoreOrigine(r.origine, int(c)) : QVariant();
    // Only an unchanged row still holds what the server gave, so this copy must be made before the
    // caller changes the state.
    if (r.stato == Stato::Invariata) r.originali = r.valori;
}

void RowSet::setValue(int riga, int colonna, const QVariant& valore) {
    Riga& r = righe_.at(size_t(riga));
    materializza(r);
    r.valori[size_t(colonna)] = valore;
    // Setting a value marks the row even if the value is the same. An added row stays Inserita, so
    // it is saved by one insert with its latest values.
    if (r.stato == Stato::Invariata) r.stato = Stato::Modificata;
}

void RowSet::setValue(int riga, const QString& colonna, const QVariant& valore) {
    setValue(riga, colonnaObbligatoria(colonna), valore);
}

int RowSet::appendRow() {
    Riga r;
    r.stato = Stato::Inserita;
    r.valori.resize(colonne_.size());
    righe_.push_back(std::move(r));
    return rowCount() - 1;
}

void RowSet::deleteRow(int riga) {
    Riga r = std::move(righe_.at(size_t(riga)));
    righe_.erase(righe_.begin() + riga);
    // A row added and never saved is unknown to the server, so it disappears without a delete
    // statement.
    if (r.stato == Stato::Inserita) return;
    // Done while the state is still Invariata, or the values read would not be kept for the OLD_
    // parameters and for cancelUpdates.
    if (r.originali.empty()) materializza(r);
    r.stato = Stato::Cancellata;
    cancellate_.push_back(std::move(r));
}

bool RowSet::hasPendingUpdates() const { return pendingCount() > 0; }

int RowSet::pendingCount() const {
    int n = int(cancellate_.size());
    for (const Riga& r : righe_) n += r.stato != Stato::Invariata;
    return n;
}

namespace {

// Compared as trimmed text, so the provisional key is recognised in integer and text columns
// alike.
bool eChiaveProvvisoria(const QVariant& v) { return Campo(v).asString().trimmed() == "999999999"; }

// The real key for a column, whatever the letter case of either name.
const QVariant* sostituzione(const QVariantMap& sostituzioni, const QString& colonna) {
    for (auto it = sostituzioni.cbegin(); it != sostituzioni.cend(); ++it)
        if (it.key().compare(colonna, Qt::CaseInsensitive) == 0) return &it.value();
    return nullptr;
}

}  // namespace

QVariant RowSet::perScrittura(const Riga& r, int colonna, QVariant v) const {
    // QDateTime and QTime stop at the millisecond: a value the row was read
    // with goes back in the server's text, or ":OLD_ts" would miss the row.
    const unsigned oid = colonne_[size_t(colonna)].oid;
    if (r.origine < 0 || !valori::temporale(oid) || PQgetisnull(risultato_.get(), r.origine, colonna)) return v;
    // A timestamp read as 10:00:00.123456 is held as 10:00:00.123; while it still equals that, all
    // six digits go back. A value the user changed is sent as it is.
    if (!valori::uguali(v, valoreOrigine(r.origine, colonna))) return v;
    return QVariant::fromValue(valori::TestoServer{QByteArray(PQgetvalue(risultato_.get(), r.origine, colonna)), oid});
}

Params RowSet::parametriRiga(const SqlPreparato& sql, const Riga& r,
                             const QVariantMap& sostituzioni) const {
    Params p;
    // ":codice" takes the current value and ":OLD_codice" the one read, usually to find the row in
    // a WHERE clause. With 57 as the real key, a current value of 999999999 is sent as 57 and any
    // other key stays as it is; OLD_ values are not replaced.
    for (const QString& nome : sql.nomi) {
        const bool vecchio = nome.startsWith("OLD_", Qt::CaseInsensitive);
        const int c = colonnaObbligatoria(vecchio ? nome.mid(4) : nome);
        QVariant v = vecchio ? valoreLetto(r, c) : valoreRiga(r, c);
        const QVariant* chiave = vecchio ? nullptr : sostituzione(sostituzioni, colonne_[size_t(c)].nome);
        if (chiave && eChiaveProvvisoria(v)) v = *chiave;
        else v = perScrittura(r, c, v);
        p.set(nome, v);
    }
    return p;
}

void RowSet::applyUpdates(Connection& db, const UpdateSql& sql, const QVariantMap& sostituzioni) {
    // A misspelled key name stops the save before any statement runs, instead of letting the
    // provisional key be written.
    for (auto it = sostituzioni.cbegin(); it != sostituzioni.cend(); ++it)
        if (indexOf(it.key()) < 0) throw EKvaError(QStringLiteral("Campo chiave inesistente: %1").arg(it.key()));
    std::optional<UnitOfWork> propria;
    // Inside a caller's transaction the commit is left to the caller; otherwise this call opens
    // its own, so the changes are saved together or not at all.
    if (!db.inTransaction()) propria.emplace(db);
    // Each statement's placeholder names are read once, not once per row.
    struct Istruzione {
        const TestoSql& testo;
        const char* operazione;
        bool unaRiga;
        std::optional<SqlPreparato> preparata;
    };
    // The flag marks statements that must touch exactly one row. Deletes and modifies have it,
    // inserts do not.
    Istruzione cancella{sql.deleteSql, "cancellazione", true, {}};
    Istruzione modifica{sql.modifySql, "modifica", true, {}};
    Istruzione inserisce{sql.insertSql, "inserimento", false, {}};
    Istruzione controllo{sql.controlloSql, "controllo", false, {}};
    auto prepara = [&](Istruzione& i) -> const SqlPreparato& {
        // Prepared at first use, so an empty statement is an error only when some row needs it.
        if (!i.preparata) {
            if (i.testo.isEmpty())
                throw EKvaError(QStringLiteral("Istruzione di %1 non definita").arg(i.operazione));
            i.preparata = preparaSql(i.testo.testo(), db.stringheStandard());
        }
        return *i.preparata;
    };
    // The guarded values as the server holds them now, row locked, against
    // those the row was read with.
    auto controlla = [&](const Riga& r) {
        if (controllo.testo.isEmpty()) return;
        const RowSet attuale = db.query(controllo.testo, parametriRiga(prepara(controllo), r, sostituzioni));
        if (attuale.rowCount() != 1) throw ERecordModificato(0);
        // Columns are matched by name, so each one the check statement returns must also exist in
        // this row set.
        for (int c = 0; c < attuale.columnCount(); ++c)
            if (!valori::uguali(attuale.value(0, c), valoreLetto(r, colonnaObbligatoria(attuale.columnName(c)))))
                throw ERecordModificato(0);
    };
    auto scrivi = [&](Istruzione& i, const Riga& r) {
        if (sql.primaDiOgniIstruzione) sql.primaDiOgniIstruzione(db);
        // The check comes right before the write and locks the row, so no other session can change
        // it in between.
        if (i.unaRiga) controlla(r);
        const int toccate = db.exec(i.testo, parametriRiga(prepara(i), r, sostituzioni));
        if (i.unaRiga && !sql.qualsiasiNumeroDiRighe && toccate != 1) throw ERecordModificato(toccate);
    };
    // Deletes go first so that a new or modified row can take a unique value that a deleted row
    // still holds.
    for (const Riga& r : cancellate_) scrivi(cancella, r);
    for (const Riga& r : righe_) {
        if (r.stato == Stato::Modificata) scrivi(modifica, r);
        else if (r.stato == Stato::Inserita) scrivi(inserisce, r);
    }
    if (propria) propria->commit();
    // Remembered for commitUpdates. Row states are left alone so that a save rolled back by the
    // caller can be tried again.
    sostituzioniApplicate_ = sostituzioni;
}

void RowSet::commitUpdates() {
    cancellate_.clear();
    for (Riga& r : righe_) {
        if (r.stato == Stato::Invariata) continue;
        // Puts the real key in memory where the provisional one was, matching what parametriRiga
        // sent. Nothing is read back from the server, so values it filled in by itself do not
        // appear here.
        for (auto it = sostituzioniApplicate_.cbegin(); it != sostituzioniApplicate_.cend(); ++it) {
            const int c = indexOf(it.key());
            if (c >= 0 && eChiaveProvvisoria(r.valori[size_t(c)])) r.valori[size_t(c)] = it.value();
        }
        r.stato = Stato::Invariata;
        // The values just saved become the ones the next save compares with and sends as OLD_
        // parameters.
        r.originali = r.valori;
    }
    sostituzioniApplicate_.clear();
}

void RowSet::cancelUpdates() {
    std::vector<Riga> tornate;
    for (Riga& r : cancellate_) tornate.push_back(std::move(r));
    cancellate_.clear();
    std::vector<Riga> tenute;
    for (Riga& r : righe_) {
        // Added rows were never saved, so cancelling drops them.
        if (r.stato == Stato::Inserita) continue;
        if (r.stato == Stato::Modificata) {
            r.valori = r.originali;
            r.stato = Stato::Invariata;
        }
        tenute.push_back(std::move(r));
    }
    for (Riga& r : tornate) {
        // A row may have been edited before it was deleted, so its values are restored too.
        r.valori = r.originali;
        r.stato = Stato::Invariata;
        tenute.push_back(std::move(r));
    }
    // Rows keep the order they were read in.
    std::stable_sort(tenute.begin(), tenute.end(), [](const Riga& a, const Riga& b) {
        // Rows without a place in the result, such as those added and then saved, go last, and the
        // stable sort keeps their relative order. Of rows 0, 1, 2 with row 1 deleted, the list is
        // 0, 2, 1 before sorting and 0, 1, 2 after.
        if (a.origine < 0 || b.origine < 0) return a.origine >= 0 && b.origine < 0;
        return a.origine < b.origine;
    });
    righe_ = std::move(tenute);
    sostituzioniApplicate_.clear();
}
