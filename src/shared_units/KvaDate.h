#pragma once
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

}  // namespace KvaDate
