#pragma once
#include <QString>
#include <QtGlobal>
#include <optional>

// The text rules of the formula evaluator (TCalcul) that need no evaluator:
// numbers carried as text, date-time texts, file masks and number bases.
// Date-times are day counts from 30 December 1899 with the time of day as the
// fraction (counted away from zero before that day, so -1.25 is 29 December
// 1899 at 06:00).
namespace calcul {

// A character that may follow the first of a name: ASCII letter, digit, "_", ".".
bool carattereNome(QChar c);

// The text as a number: blanks around it trimmed, "," read as ".". Nothing
// for text that is no number (or does not fit a double).
std::optional<double> leggiNumero(const QString& testo);

// The number written with at most 12 decimals, trailing zeros and a bare
// decimal point left out. The caller passes finite numbers only.
QString scriviNumero(double valore);

// The number moved 0.0000001 away from zero and truncated (2.9999999 gives 3,
// 2.5 gives 2); nothing when it does not fit 64 bits.
std::optional<qint64> parteIntera(double valore);

// Every comma-separated argument of a function call enclosed in its own
// parentheses: "copy(s,2,3)" becomes "copy((s),(2),(3))". Double-quoted
// strings and commas outside calls are left as they are.
QString avvolgiArgomenti(const QString& formula);

// --- Date-times ---

// Date-time text ("2024/03/03 10:30:15.250", "2024/3", "10:30", "2024") as a
// date-time number; months, days, hours, minutes, seconds and milliseconds
// beyond their range roll into the larger unit, a year of 0 or less gives the
// first day of year 1. Text that does not read gives 0. Nothing when the
// result lies after 9999.
std::optional<double> testoInDataOra(const QString& testo);

// Parts of a date-time number: nothing outside the years 1 to 9999.
struct PartiDataOra {
    int anno = 0, mese = 0, giorno = 0, giornoSettimana = 0;   // Monday 1 ... Sunday 7
    int ore = 0, minuti = 0, secondi = 0, millisecondi = 0;
    int giorniDelMese = 0;
};
std::optional<PartiDataOra> scomponiDataOra(double dataOra);

// The date-time number of the first day of year 1, the earliest there is.
constexpr double kPrimoGiorno = -693593;

// "yyyy/mm/dd", "hh:nn:ss.zzz" and both joined by a blank.
QString testoData(const PartiDataOra& p);
QString testoOra(const PartiDataOra& p);

// The current date, date-time and time in the form above.
QString dataCorrente();
QString dataOraCorrente();
QString oraCorrente();

// --- Masks and bases ---

// File-mask matching, letter case ignored: "*" any run, "?" one character,
// "[abc]", "[a-z]", "[!a-z]" a set. Nothing when the mask is malformed.
std::optional<bool> corrispondeMaschera(const QString& testo, const QString& maschera);

// The integer in base 2..16 (digits 0-9 and A-F), the lowest 32 digits at
// most; a negative number gets a leading "-".
QString numeroInBase(qint64 numero, int base);

// The text read as a number in base 2..16, letter case ignored; the digits
// 0-9 and A-F are taken whatever the base. Empty text for a result below 1,
// another character or a number beyond 64 bits.
QString baseInNumero(const QString& testo, int base);

}   // namespace calcul
