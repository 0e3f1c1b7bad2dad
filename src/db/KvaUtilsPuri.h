#pragma once
#include "db/Decimal.h"
#include <array>
#include <QByteArray>
#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

class QIODevice;

// The stateless helpers of KvaUtils that need no widget and no process:
// text, numbers, dates and variants. None of them keeps data, touches the
// database or shows anything.
namespace KvaUtils {

// --- Text ---

// Every single quote doubled. Values reach the database as bound parameters,
// never built into SQL text; these remain for texts that other programs read.
QString QuoteApostrophes(const QString& testo);
QString DoubleApostrophes(const QString& testo);

// `s` preceded by copies of `carattere` up to `lunghezza`; never cut.
QString PadLeftChar(const QString& s, int lunghezza, QChar carattere);

// The parts between occurrences of `separatore` (case-sensitive), empty parts
// kept: "a;;b" gives "a", "", "b"; "" gives one empty part.
QStringList SplitToStringList(const QString& testo, const QString& separatore);

// parte := the text before the first `separatore`, testo := the text after it.
// Without a separator the whole text goes to parte and testo is left empty.
void CutBeforeSeparator(const QString& separatore, QString& testo, QString& parte);

// Every "." and "," replaced by the decimal separator of the program's locale.
QString NormalizeDecimalSeparator(const QString& testo);

// Every ".", blank and "$" replaced by "_".
QString MakeSafeIdentifier(const QString& testo);

// The environment variable, empty when not set.
QString GetEnvVar(const QString& nome);

// --- Numbers, dates, variants ---

// Two decimals, half away from zero, on the exact value (1.005 -> 1.01).
Decimal RoundTo2Decimals(const Decimal& valore);
// The double is read as its shortest decimal text first, so 1.005 is 1.005.
double RoundTo2Decimals(double valore);

// The four percentages applied one after the other: v := v - v * s / 100, each
// step rounded to four decimals ties to even. The result has four decimals.
Decimal ApplyCascadeDiscounts(const Decimal& importo, const Decimal& sconto1,
                              const Decimal& sconto2, const Decimal& sconto3,
                              const Decimal& sconto4);
Decimal ApplyCascadeDiscounts(const Decimal& importo, double sconto1, double sconto2,
                              double sconto3, double sconto4);
Decimal ApplyCascadeDiscounts(double importo, double sconto1, double sconto2, double sconto3,
                              double sconto4);
// The printed text of four cascaded discounts: in order up to the first zero,
// each in its shortest form, joined by "+" ("10+5"; empty when the first is 0).
QString TestoSconti(const std::array<Decimal, 4>& sconti);

// The smallest integer not below the value (2.0001 -> 3, -2.5 -> -2); throws
// EKvaError when it does not fit 32 bits.
qint32 RoundUpToInteger(double valore);
qint32 RoundUpToInteger(const Decimal& valore);

// Monday of the week of `data`, keeping its time of day; a Sunday gives the
// Monday after.
QDateTime MondayOfWeek(const QDateTime& data);

// Date and time read with explicit formats: the date's field order comes from
// `formatoData` ("YYYY-MM-DD", "DD/MM/YYYY", ...) with `separatoreData` between
// the fields, then an optional time "H:N[:S]" with `separatoreOra`. Fields may
// have fewer digits than the format shows. Throws EKvaError on bad text.
QDateTime StrToDateTimeFmt(const QString& testo, QChar separatoreData, QChar separatoreOra,
                           const QString& formatoData, const QString& formatoOra);

QVariant VariantIfThen(bool condizione, const QVariant& seVero, const QVariant& seFalso);

// The value when the variant holds a number (integer kinds, double, float,
// Decimal); `predefinito` for text (even "3"), booleans, null and invalid.
double VariantToFloatDef(const QVariant& valore, double predefinito);

// Appends two upper-case hex digits per byte, read from position 0 to the end.
void StreamToHex(QIODevice& flusso, QString& testo);
void StreamToHex(const QByteArray& dati, QString& testo);

}   // namespace KvaUtils
