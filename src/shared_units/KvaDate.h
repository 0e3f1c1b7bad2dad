#pragma once
#include "db/Decimal.h"
#include <QDate>
#include <QDateTime>
#include <QString>

// Calendar and time rules shared by the shop-floor and planning windows. Pure
// functions of their arguments: "now" is always passed in.
namespace KvaDate {

// --- Days ---

// A whole day's bounds: its 00:00 and the next day's 00:00.
QDateTime InizioGiorno(const QDate& giorno);
QDateTime FineGiorno(const QDate& giorno);

// --- Running work ---

// A start more than 5 seconds after `adesso` is a scheduled one.
bool InProgrammazione(const QDateTime& inizio, const QDateTime& adesso);
// True when more than `ore` hours have passed from `inizio` to `adesso`.
bool OltreOre(const QDateTime& inizio, const QDateTime& adesso, int ore);

// --- ISO weeks ---
// A day belongs to its ISO week of its ISO year: 31 December 2025 is week 1
// of 2026, 1 January 2027 week 53 of 2026. Week columns, pivots and charts
// all count this way.

struct SettimanaIso {
    int anno = 0;
    int settimana = 0;
    bool operator==(const SettimanaIso&) const = default;
};

SettimanaIso SettimanaDi(const QDate& giorno);
// 53 when 1 January is a Thursday, or a Wednesday in a leap year; else 52.
int SettimaneAnno(int anno);
// Monday and Sunday of an ISO week; an invalid date when the week is not one
// of the year's.
QDate LunediSettimana(int anno, int settimana);
QDate DomenicaSettimana(int anno, int settimana);
// Monday and Sunday of the week holding `giorno`.
QDate LunediDi(const QDate& giorno);
QDate DomenicaDi(const QDate& giorno);
// The week before and after, across years (week 1 of 2027 -> week 53 of 2026).
SettimanaIso SettimanaPrecedente(const SettimanaIso& s);
SettimanaIso SettimanaSuccessiva(const SettimanaIso& s);

// --- Process-data periods ---

// A period of acquired values, both ends included.
struct Periodo {
    QDateTime dal;
    QDateTime al;
    bool operator==(const Periodo&) const = default;
};

// The last `minuti` minutes up to `adesso` ("1 ora" = 60).
Periodo UltimiMinuti(const QDateTime& adesso, int minuti);

// --- Planning times ---

// A standard time as days, hours and minutes: v = x * 60 / 24 days, then the
// whole days, hours and minutes of v, each followed by its unit and a blank
// and left out when 0 ("2gg 12h " for 1; empty for 0).
QString FormattaTempo(const Decimal& x);

// --- Working days from 06:00 and shift windows ---
// The per-machine log counts a working day from 06:00 to 06:00 of the next
// day and snaps dragged windows to the shifts 06-14, 14-22, 22-06.

struct FinestraTurni {
    QDateTime inizio;
    QDateTime fine;
    bool operator==(const FinestraTurni&) const = default;
};

// 06:00 of `giorno`.
QDateTime InizioGiornoLavorativo(const QDate& giorno);
// The query window W: d1 06:00 to d2 06:00; to 06:00 of the next day when
// d1 and d2 are the same day.
FinestraTurni FinestraLavorazioni(const QDate& d1, const QDate& d2);
// The efficiency window W2: d1 06:00 to 06:00 of the day after d2.
FinestraTurni FinestraEfficienza(const QDate& d1, const QDate& d2);
// The shift start at or before t (22:00 of the previous day before 06:00)
// and the shift end after t (06:00 of the next day from 22:00).
QDateTime InizioTurnoDi(const QDateTime& t);
QDateTime FineTurnoDi(const QDateTime& t);
// A drag from `pressione` to `rilascio`, in either direction: from the
// shift start of the earlier to the shift end of the later.
FinestraTurni SelezioneTurni(const QDateTime& pressione, const QDateTime& rilascio);

// One ISO week of a year with its Monday and Sunday.
struct SettimanaElenco {
    int numero = 0;
    QDate inizio;
    QDate fine;
};
// Every ISO week of `anno` (52 or 53).
QList<SettimanaElenco> ElencoSettimane(int anno);

// --- material planning ---

// The consumption period of the same season a year earlier: from the first
// day of `oggi`'s month and to `oggi`, each less the days of `oggi`'s year,
// then 60 days earlier and 30 days later.
struct PeriodoConsumi {
    QDate dal;
    QDate al;
    bool operator==(const PeriodoConsumi&) const = default;
};
PeriodoConsumi ConsumiStessaStagione(const QDate& oggi);
// The last day of `giorno`'s month.
QDate FineMese(const QDate& giorno);
// The bound a period's first day gives a netting that dates its stock at the
// bound: the day before (invalid for an invalid day).
QDate InizioNetting(const QDate& primo);
// The delivery date requested for a shortage: its first uncovered day (the
// limit date when there is none), `anticipo` days earlier, never before `oggi`.
QDate DataConsegnaProposta(const QDate& primoScoperto, const QDate& limite, int anticipo, const QDate& oggi);

}  // namespace KvaDate
