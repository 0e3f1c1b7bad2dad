#pragma once
#include <QByteArray>
#include <QString>
#include <QVariant>

// Conversions between Qt values and PostgreSQL's text format.
namespace valori {

struct Legato {
    QByteArray dati;
    unsigned oid = 0;     // 0 lets the server infer the type from the statement
    bool binario = false;
    bool nullo = false;
};

// A value ready to bind. Text goes untyped so it fits any column type (dates,
// numbers, enums); numbers, dates and booleans go typed.
Legato lega(const QVariant& v);

// A value of the server's text output, by column type.
QVariant leggi(const char* testo, int lunghezza, unsigned oid);

// A short printable form for the SQL trace.
QString perTraccia(const QVariant& v);

}  // namespace valori
