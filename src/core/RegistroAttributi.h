#pragma once
#include "db/Connection.h"
#include "db/Decimal.h"
#include "db/TzMacroQuery.h"
#include <QString>
#include <QStringList>
#include <optional>

// The search of an article registry by the value of one attribute
// (attributi_articoli, attributi_x_articolo). The registry's table expression
// joins attributi_x_articolo, so that codice_attributo and valore are columns
// of its query; the conditions below name them unqualified.
namespace registroAttributi {

// The descriptions the search menu offers: each distinct one, in order.
QStringList descrizioni(Connection& db);
// The code of the first attribute (by code) with that description; empty
// when there is none, and then the search finds nothing.
QString codiceDi(Connection& db, const QString& descrizione);
// Whether the attribute's values are numbers (false for an unknown code).
bool numerico(Connection& db, const QString& codice);

// Only digits, "," and ".", with at most one "," or "." in all; an empty
// text counts as numeric.
bool testoNumerico(const QString& testo);
// The number typed, a decimal comma read as a point; nothing for a text that
// is not numeric or holds no digit.
std::optional<Decimal> numero(const QString& testo);

// The articles whose value of the attribute contains the text without regard
// to case; an empty text lists every article that has the attribute.
FrammentoSql condizioneTesto(const QString& codice, const QString& testo);
// The numeric search, by the first rule that applies: "<" or ">" alone every
// row; "A-B" the values between A and B, both included; a number the values
// equal to it; "<N" and ">N" those below and above N; anything else no row.
// Values are compared as numbers; a stored value that is not a number never
// matches and never makes the statement fail.
FrammentoSql condizioneNumerica(const QString& codice, const QString& testo);
// The text search for a text attribute or an empty text, the numeric one
// otherwise.
FrammentoSql condizione(const QString& codice, bool numerico, const QString& testo);

}  // namespace registroAttributi
