#pragma once
#include <functional>
#include "db/Decimal.h"
#include "db/Params.h"
#include "db/Sql.h"
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QVariant>
#include <memory>
#include <vector>

class Connection;

// One value of a row with the readers the windows use. A NULL reads as empty
// text, 0, false or an invalid date.
class Campo {
public:
    explicit Campo(QVariant v = {}) : v_(std::move(v)) {}
    bool isNull() const { return v_.isNull(); }
    const QVariant& value() const { return v_; }
    QString asString() const;
    int asInteger() const;          // throws EKvaError when the text is not an integer
    qint64 asLargeInt() const;
    Decimal asDecimal() const;
    double asFloat() const;
    bool asBoolean() const;
    QDate asDate() const;
    QDateTime asDateTime() const;
    QTime asTime() const;
    QByteArray asBytes() const;
private:
    QVariant v_;
};

// The statements that write a row set's pending rows back, with ":col" for the
// row's current values and ":OLD_col" for the values it was read with.
// A modify or delete must touch exactly one row, or the save fails with
// ERecordModificato (another session changed or deleted the row since it was
// read); statements that may touch any number of rows (a link set rewritten
// whole) say so with qualsiasiNumeroDiRighe.
//
// A record that another station may change meanwhile names what it guards in
// controlloSql: a statement keyed by ":OLD_" values that reads the row under a
// lock (FOR UPDATE) and returns, under the row set's own column names, the
// guarded columns (or a row version such as xmin read with the record, or a
// state computed the same way as in the record's query). Before each modify or
// delete every value it returns is compared (valori::uguali) with the row's
// value as read; no row, or any difference, raises ERecordModificato before
// the row is written.
struct UpdateSql {
    TestoSql insertSql;
    TestoSql modifySql;
    TestoSql deleteSql;
    bool qualsiasiNumeroDiRighe = false;
    TestoSql controlloSql{};
    // Run before each row's statement (statements written by users get their
    // role set again and checked).
    std::function<void(Connection&)> primaDiOgniIstruzione{};
};

// Rows read by a query, kept in memory, with cached updates: rows may be
// inserted, modified and deleted in memory and written later, in the caller's
// unit of work, through an UpdateSql. Values are converted from the server's
// text only when read, so a large result costs little until it is looked at.
class RowSet {
public:
    enum class Stato { Invariata, Inserita, Modificata, Cancellata };
    struct Colonna {
        QString nome;
        unsigned oid = 0;   // server type (23 int4, 1700 numeric, ...); 0 for added columns
        // Where the server read the value: the table's OID and the column's
        // number in it; 0 for computed values and added columns.
        unsigned tabella = 0;
        int colonnaTabella = 0;
    };

    RowSet() = default;
    explicit RowSet(std::vector<Colonna> colonne);   // empty set with these columns

    // Shape.
    int columnCount() const { return int(colonne_.size()); }
    const std::vector<Colonna>& colonne() const { return colonne_; }
    QString columnName(int c) const { return colonne_[size_t(c)].nome; }
    int indexOf(const QString& nome) const;         // case-insensitive, -1 when absent
    int rowCount() const { return int(righe_.size()); }   // rows not deleted
    bool isEmpty() const { return righe_.empty(); }

    // Reading by row index.
    QVariant value(int riga, int colonna) const;
    QVariant value(int riga, const QString& colonna) const;
    Campo at(int riga, const QString& colonna) const { return Campo(value(riga, colonna)); }
    Stato stato(int riga) const { return righe_[size_t(riga)].stato; }
    QVariant oldValue(int riga, const QString& colonna) const;
    // A numeric value of a row not edited here, read straight from the
    // server's text (no QVariant in between): true with `out`, or with
    // `nullo` for NULL; false when it has to be read through value().
    bool numericoLetto(int riga, int colonna, Decimal& out, bool& nullo) const;

    // Reading with a cursor, as the windows walk a result.
    void first() { cursore_ = 0; }
    void next() { ++cursore_; }
    bool eof() const { return cursore_ >= rowCount(); }
    int cursore() const { return cursore_; }
    void setCursore(int riga) { cursore_ = riga; }
    Campo field(const QString& colonna) const;  // of the current row; throws at eof
    // Locates the first row whose column equals the value (valori::uguali:
    // typed, 1.5 finds 1.50); moves the cursor there.
    bool locate(const QString& colonna, const QVariant& valore);

    // Cached updates.
    void setValue(int riga, const QString& colonna, const QVariant& valore);
    void setValue(int riga, int colonna, const QVariant& valore);
    int appendRow();                 // a new row of NULLs, state Inserita; returns its index
    void deleteRow(int riga);        // an inserted row just disappears
    bool hasPendingUpdates() const;
    int pendingCount() const;
    // Writes every pending row (deleted first, then modified and inserted in
    // row order) with the given statements. `sostituzioni` maps a column (any
    // letter case) to the real key that replaces the placeholder "999999999"
    // in it; a column the row set does not have is refused (EKvaError) before
    // anything is written. A modify or delete that does not touch exactly one
    // row, or whose guarded values changed since the row was read, raises
    // ERecordModificato (see UpdateSql). Timestamps and times the
    // row was read with are bound in the server's own text, microseconds and
    // all, so ":OLD_col" finds the row. Nothing in memory changes: call
    // commitUpdates() after the commit, or cancelUpdates().
    // Without an open transaction the rows are written in one of their own.
    void applyUpdates(Connection& db, const UpdateSql& sql, const QVariantMap& sostituzioni = {});
    void commitUpdates();   // pending rows become plain rows; the placeholders replaced
    void cancelUpdates();   // back to the rows as read

    // Used by Connection to fill a result; timestamps read in `fuso` (the
    // session's time zone).
    static RowSet fromResult(std::shared_ptr<struct pg_result> res, const QTimeZone& fuso = {});

private:
    struct Riga {
        int origine = -1;                  // row of the server result; -1 when inserted here
        std::vector<QVariant> valori;      // empty while the row is as read
        std::vector<QVariant> originali;   // values as read (filled on first edit)
        Stato stato = Stato::Invariata;
    };
    QVariant valoreOrigine(int origine, int colonna) const;
    void materializza(Riga& r) const;
    int colonnaObbligatoria(const QString& nome) const;
    Params parametriRiga(const SqlPreparato& sql, const Riga& r,
                         const QVariantMap& sostituzioni) const;
    QVariant valoreRiga(const Riga& r, int colonna) const;
    QVariant valoreLetto(const Riga& r, int colonna) const;
    QVariant perScrittura(const Riga& r, int colonna, QVariant v) const;

    void indicizzaNomi();

    std::vector<Colonna> colonne_;
    // Each column's name as spelt, to the index the case-insensitive search
    // finds for it: windows ask for the same few names for every row.
    QHash<QString, int> perNome_;
    std::shared_ptr<struct pg_result> risultato_;
    QTimeZone fuso_;
    std::vector<Riga> righe_;
    std::vector<Riga> cancellate_;
    QVariantMap sostituzioniApplicate_;
    int cursore_ = 0;
};
