#pragma once
#include "db/Sql.h"
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <initializer_list>
#include <utility>
#include <vector>

// Values bound to the ":name" placeholders of a statement. A QVariant that is
// null (or invalid) binds SQL NULL; QStringList and QVariantList bind arrays
// (use "= ANY(:codici)"); Decimal binds numeric; QByteArray binds bytea.
class Params {
public:
    Params() = default;
    Params(std::initializer_list<std::pair<QString, QVariant>> valori);

    // Values taken in the order the placeholders first appear in the text,
    // whatever their names (":p1, :x, :p1" takes two values).
    static Params posizionali(const QVariantList& valori);

    void set(const QString& nome, const QVariant& valore);
    bool posizionale() const { return posizionale_; }
    bool contiene(const QString& nome) const;
    QVariant valore(const QString& nome) const;   // case-insensitive name
    const QVariantList& valoriPosizionali() const { return posizionali_; }
    const std::vector<std::pair<QString, QVariant>>& nominati() const { return nominati_; }
    bool operator==(const Params& altri) const = default;

private:
    std::vector<std::pair<QString, QVariant>> nominati_;
    QVariantList posizionali_;
    bool posizionale_ = false;
};

// A statement and its values, one of several read together
// (Connection::queryInsieme).
struct Istruzione {
    TestoSql sql;
    Params params;
    bool operator==(const Istruzione& altra) const { return sql.testo() == altra.sql.testo() && params == altra.params; }
};

// The text of a statement with ":name" placeholders turned into "$n".
// Quoted literals, quoted identifiers, dollar quotes, comments and "::" casts
// are skipped (db/TokenizzatoreSql.h). `stringheStandard` is the session's
// standard_conforming_strings: off, a backslash escapes the next character
// inside '...'. A placeholder glued to a word ("LIMIT:n") gets a blank before
// it, so the server does not read "$1" as part of the word.
struct SqlPreparato {
    QString testo;            // with $1, $2, ...
    QStringList nomi;         // name of $1, $2, ... in order of first appearance
};
SqlPreparato preparaSql(const QString& sql, bool stringheStandard = false);
