#pragma once
#include <QDate>
#include <QStringList>
#include <optional>

// The preset periods of the date-range frame, as plain rules on a given
// "today", so they can be checked across month ends, year ends and leap years.
namespace periodi {

struct Intervallo {
    QDate inizio;
    QDate fine;
    bool operator==(const Intervallo&) const = default;
};

// The first day of the week `giorno` falls in, weeks starting on Monday (a
// Sunday belongs to the week of the Monday before it).
QDate LunediDellaSettimana(const QDate& giorno);

// The start and end a period code stands for, on the day `oggi`. Codes 1-6
// look back, 11-16 look ahead, 21 is next week from Tuesday, 23 the current
// month, 25 the current year, 26 today only; any other code gives nothing, so
// the caller leaves its dates as they were.
std::optional<Intervallo> Periodo(int codice, const QDate& oggi);

// The days of a month: 31, 30, or 29/28 for February in leap and other
// years; 0 for a month outside 1-12.
int GiorniDelMese(int mese, int anno);

// The captions of the four preset buttons: before any set-up (the "Setti.ne"
// spelling is the one these windows have always shown), and once the
// direction is set.
QStringList DidascalieIniziali();
QStringList DidascalieStandard(bool passato);

// The period code of preset button `indice` (0 to 3) in the standard mode.
int CodiceStandard(int indice, bool passato);

}  // namespace periodi
