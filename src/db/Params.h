#pragma once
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

private:
    std::vector<std::pair<QString, QVariant>> nominati_;
    QVariantList posizionali_;
    bool posizionale_ = false;
};

// The text of a statement with ":name" placeholders turned into "$n".
// Quoted literals (with the backslash escapes of standard_conforming_strings
// off), quoted identifiers, dollar quotes, comments and "::" casts are skipped.
struct SqlPreparato {
    QString testo;            // with $1, $2, ...
    QStringList nomi;         // name of $1, $2, ... in order of first appearance
};
SqlPreparato preparaSql(const QString& sql);
