#pragma once
#include "db/Decimal.h"
#include <QString>
#include <QVariant>

// The kinds of value a grid column holds; they decide display, editing,
// alignment, sums and the cell type of an exported spreadsheet.
enum class TipoDato { Testo, Intero, Decimale, Virgola, Data, DataOra, Ora, Booleano, Binario };

// How a column shows its values. Without any setting numbers show as stored
// (decimal comma, no thousands), dates as "dd/MM/yyyy".
struct FormatoColonna {
    int decimali = -1;      // fixed decimals with thousand separators ("#,##0.00"); -1 = as stored
    QString maschera{};     // a number mask: "#,##0.00", "€ #,##0.00;-€ #,##0.00", ...
    bool valuta = false;    // the data module's currency mask (MDPrincipale->FormatoDisplay)
    QString formatoData{};  // a Qt date/time format; empty = the default of the type
};

namespace formati {

// The separators of the system's locale (Italian).
inline constexpr QChar SeparatoreDecimali{u','};
inline constexpr QChar SeparatoreMigliaia{u'.'};

TipoDato tipoDaOid(unsigned oid);               // server type; 0 and unknown types give Testo
TipoDato tipoDaValore(const QVariant& valore);  // by the C++ type of a value
bool numerico(TipoDato tipo);                   // Intero, Decimale, Virgola

// The currency mask of the data module, or its default when there is no data
// module or the mask is empty.
QString mascheraValuta();
// The number mask a format asks for (currency, decimals or its own mask);
// empty when numbers show as stored.
QString mascheraNumero(const FormatoColonna& formato);

// A number through a mask with sections "positive;negative;zero": "0" a
// digit always shown, "#" a digit shown when significant, "," thousand
// separators, "." the decimal point, anything else (quoted or not) literal.
// Without a negative section a negative number gets a leading "-". Rounded
// half away from zero to the decimals the mask allows.
QString formattaMaschera(const Decimal& valore, const QString& maschera);

// The text a cell shows (and exports). NULL shows empty; a timestamp whose
// time is midnight shows the date only; booleans show "True" or "False".
QString formatta(const QVariant& valore, TipoDato tipo, const FormatoColonna& formato = {});

// The text an editor starts from: numbers without thousands or currency,
// with the decimal comma.
QString testoModifica(const QVariant& valore, TipoDato tipo);

// What the user typed (or an editor gave) as a value of the type. Empty text
// is NULL (for text columns it stays empty text). False when it does not read
// as the type; `risultato` is then untouched.
bool interpreta(const QVariant& immesso, TipoDato tipo, QVariant& risultato);

// A number typed with a decimal comma or point and optional thousand
// separators ("1.234,50", "1234.5", "€ 12").
bool leggiNumero(const QString& testo, Decimal& risultato);

// The value as an exact decimal; false for NULL and for values that are not numbers.
bool comeDecimal(const QVariant& valore, Decimal& risultato);

// Order of two cell values: NULL first, numbers by value (of any C++ type),
// dates and times by time, text without regard to case (then with it).
int confronta(const QVariant& a, const QVariant& b);

// The same mask as a spreadsheet number format (literal text quoted).
QString formatoExcel(const QString& maschera);

// The caption of a column that was given none, read from its field name:
// words split at "_", each with a capital ("codice_articolo" → "Codice
// Articolo"), the system's abbreviations as it writes them ("qta" → "Q.tà",
// "um" → "UM", "id" → "ID", "quantita" → "Quantità").
QString didascaliaDaCampo(const QString& campo);

}  // namespace formati
