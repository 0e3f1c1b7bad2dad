#pragma once
#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QTimeZone>
#include <QVariant>

// Conversions between Qt values and PostgreSQL's text format.
//
// NULL: a value binds SQL NULL when it holds nothing (an invalid or null
// QVariant), an invalid QDate, QDateTime or QTime, a null QString or a null
// QByteArray. An empty QString that is not null binds ''. (In Qt 6
// QVariant(QDate()) and QVariant(QString()) are not isNull(), so the rule is
// written here once: nullo().)
//
// Time zone: the session's zone (the server's TimeZone, "Europe/Rome") is the
// one that gives timestamps their wall time. A QDateTime binds as its wall time
// in that zone; a timestamp read from the server is a QDateTime in that zone,
// a timestamptz the same instant shown in that zone. A QDateTime thus means
// the same instant on both sides whatever the machine's own zone is.
namespace valori {

struct Legato {
    QByteArray dati;
    unsigned oid = 0;     // 0 lets the server infer the type from the statement
    bool binario = false;
    bool nullo = false;
};

// A value in the server's own text, bound as it is with its type: a timestamp
// read with microseconds is written back (or compared, as :OLD_) with all of
// them, which QDateTime cannot carry.
struct TestoServer {
    QByteArray testo;
    unsigned oid = 0;
};

// Whether the value binds SQL NULL (the rule above).
bool nullo(const QVariant& v);

// A value ready to bind. Text goes untyped so it fits any column type (dates,
// numbers, enums); numbers, dates and booleans go typed. `fuso` is the
// session's time zone; the first form uses the machine's.
Legato lega(const QVariant& v, const QTimeZone& fuso);
Legato lega(const QVariant& v);

// A value of the server's text output, by column type; timestamps in `fuso`.
QVariant leggi(const char* testo, int lunghezza, unsigned oid, const QTimeZone& fuso);
QVariant leggi(const char* testo, int lunghezza, unsigned oid);
// A numeric column's text straight into a Decimal; false when the type is
// another or the text does not read as a number (NaN).
bool leggiDecimale(const char* testo, int lunghezza, unsigned oid, Decimal& out);
// The bytes of a bytea in the server's text: escape form (a\\b\303) or hex form (\x61).
QByteArray byteDaBytea(const char* testo);

// Types whose text holds more than QDateTime/QTime keep (microseconds).
bool temporale(unsigned oid);

// Whether two values are the same value, typed: numbers numerically (1.5 =
// 1.50 = "1.5"), dates and times as such (a timestamp as an instant), text as
// text; a text compared with a number, date or time is read as one. Two NULLs
// are equal, NULL and a value are not.
bool uguali(const QVariant& a, const QVariant& b);

// A short printable form for the SQL trace.
QString perTraccia(const QVariant& v);

}  // namespace valori

Q_DECLARE_METATYPE(valori::TestoServer)
