/*
 * Checks the date arithmetic behind numbered periods: a code and a reference day go in, a start
 * and an end date come out. Passing the day explicitly keeps the period results independent of the
 * clock, so leap days and year ends can be pinned down. The tests start with the Monday of a week,
 * on which the week codes build, and end with the captions and codes of the four standard buttons.
 */
#include "core/controlli/PeriodiTemporali.h"
#include <gtest/gtest.h>

using periodi::Intervallo;
using periodi::Periodo;

namespace {
QDate g(int a, int m, int d) { return QDate(a, m, d); }
}  // namespace

TEST(PeriodiTemporali, LunediDellaSettimanaConLaDomenicaNellaSettimanaChiude) {
    // 2024-03-04 is a Monday; a Sunday belongs to the week that started the Monday before.
    EXPECT_EQ(periodi::LunediDellaSettimana(g(2024, 3, 4)), g(2024, 3, 4));
    // A Thursday goes back three days and a Sunday six, both to Monday 4 March.
    EXPECT_EQ(periodi::LunediDellaSettimana(g(2024, 3, 7)), g(2024, 3, 4));
    EXPECT_EQ(periodi::LunediDellaSettimana(g(2024, 3, 10)), g(2024, 3, 4));
    // Across a year end: Wednesday 1 January 2025 is in the week of Monday 30 December.
    EXPECT_EQ(periodi::LunediDellaSettimana(g(2025, 1, 1)), g(2024, 12, 30));
}

TEST(PeriodiTemporali, TabellaDeiCodici) {
    // Codes 1 and 2 go back 7 and 14 days from the week's Monday, so from 7 March 2024 they start
    // at 4 March minus 7 = 26 February and minus 14 = 19 February. Codes 11 and 12 mirror this
    // forwards. Months, half years and years are fixed spans of 31, 180 and 365 days, so 31
    // January 2024 plus a month ends on 2 March. Code 21 runs from Monday + 1 to Monday + 8.
    struct Caso { int codice; QDate oggi; QDate inizio; QDate fine; };
    const Caso casi[] = {
        // Past: weeks count from the Monday of the current week.
        {1, g(2024, 3, 7), g(2024, 2, 26), g(2024, 3, 7)},
        {2, g(2024, 3, 7), g(2024, 2, 19), g(2024, 3, 7)},
        {2, g(2024, 3, 10), g(2024, 2, 19), g(2024, 3, 10)},        // Sunday: same week as Thursday
        {3, g(2024, 3, 31), g(2024, 2, 29), g(2024, 3, 31)},        // 31 days back lands on the leap day
        {3, g(2023, 3, 31), g(2023, 2, 28), g(2023, 3, 31)},
        {4, g(2024, 1, 10), g(2023, 7, 14), g(2024, 1, 10)},
        {5, g(2024, 3, 1), g(2023, 3, 2), g(2024, 3, 1)},           // 365 days in a leap year is not a year
        {5, g(2023, 3, 1), g(2022, 3, 1), g(2023, 3, 1)},
        {6, g(2024, 1, 1), g(2023, 12, 31), g(2024, 1, 1)},
        // Future.
        {11, g(2024, 12, 31), g(2024, 12, 31), g(2025, 1, 6)},
        {12, g(2024, 3, 7), g(2024, 3, 7), g(2024, 3, 18)},
        {13, g(2024, 1, 31), g(2024, 1, 31), g(2024, 3, 2)},
        {14, g(2024, 3, 7), g(2024, 3, 7), g(2024, 9, 3)},
        {15, g(2024, 2, 29), g(2024, 2, 29), g(2025, 2, 28)},
        {16, g(2024, 2, 28), g(2024, 2, 28), g(2024, 2, 29)},
        {16, g(2024, 12, 31), g(2024, 12, 31), g(2025, 1, 1)},
        // Next week from Tuesday, a week long.
        {21, g(2024, 3, 7), g(2024, 3, 5), g(2024, 3, 12)},
        {21, g(2024, 12, 29), g(2024, 12, 24), g(2024, 12, 31)},
        // The current month and year.
        {23, g(2024, 2, 10), g(2024, 2, 1), g(2024, 2, 29)},
        {23, g(2023, 2, 10), g(2023, 2, 1), g(2023, 2, 28)},
        {23, g(1900, 2, 1), g(1900, 2, 1), g(1900, 2, 28)},         // centuries are not leap years...
        {23, g(2000, 2, 1), g(2000, 2, 1), g(2000, 2, 29)},         // ...unless divisible by 400
        {23, g(2024, 4, 30), g(2024, 4, 1), g(2024, 4, 30)},
        {23, g(2024, 12, 31), g(2024, 12, 1), g(2024, 12, 31)},
        {25, g(2024, 6, 15), g(2024, 1, 1), g(2024, 12, 31)},
        {26, g(2024, 2, 29), g(2024, 2, 29), g(2024, 2, 29)},
    };
    for (const Caso& c : casi) {
        const auto p = Periodo(c.codice, c.oggi);
        // Stops at a code without a period, since the following lines dereference p.
        ASSERT_TRUE(p.has_value()) << c.codice;
        // The extra parentheses keep the macro from splitting the braces at their comma.
        EXPECT_EQ(*p, (Intervallo{c.inizio, c.fine}))
            << "codice " << c.codice << " oggi " << c.oggi.toString(Qt::ISODate).toStdString() << ": "
            << p->inizio.toString(Qt::ISODate).toStdString() << " - " << p->fine.toString(Qt::ISODate).toStdString();
    }
}

TEST(PeriodiTemporali, CodiciSconosciutiNonDannoPeriodo) {
    // These values include the gaps between and just beyond the known codes; each must give an
    // empty result, not a default period.
    for (int codice : {0, 7, 10, 17, 20, 22, 24, 27, -1, 100})
        EXPECT_FALSE(Periodo(codice, g(2024, 3, 7)).has_value()) << codice;
}

TEST(PeriodiTemporali, GiorniDelMese) {
    struct Caso { int mese; int anno; int giorni; };
    // The first entry names its type to fix the element type of the list. Months 0 and 13 give 0
    // days instead of an error.
    for (const Caso& c : {Caso{1, 2023, 31}, {2, 2023, 28}, {2, 2024, 29}, {2, 1900, 28}, {2, 2000, 29},
                          {4, 2024, 30}, {6, 2024, 30}, {9, 2024, 30}, {11, 2024, 30}, {7, 2024, 31},
                          {8, 2024, 31}, {12, 2024, 31}, {0, 2024, 0}, {13, 2024, 0}})
        EXPECT_EQ(periodi::GiorniDelMese(c.mese, c.anno), c.giorni) << c.mese << "/" << c.anno;
}

TEST(PeriodiTemporali, DidascalieECodiciDeiPulsanti) {
    // The initial captions differ from the standard past ones only in the first text, "Setti.ne"
    // against "Sett.ne", so the two lists are not interchangeable.
    EXPECT_EQ(periodi::DidascalieIniziali(),
              QStringList({"Ultime 2 Setti.ne", "Ultimo Mese", "Ultimo Semestre", "Ultimo Anno"}));
    EXPECT_EQ(periodi::DidascalieStandard(true),
              QStringList({"Ultime 2 Sett.ne", "Ultimo Mese", "Ultimo Semestre", "Ultimo Anno"}));
    EXPECT_EQ(periodi::DidascalieStandard(false),
              QStringList({"Prossime 2 Sett.ne", "Prossimo Mese", "Prossimo Semestre", "Prossimo Anno"}));
    // Button positions count from 0 and map onto the period codes: position 2, the half year,
    // gives 4 for the past and 14 for the future.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(periodi::CodiceStandard(i, true), 2 + i);
        EXPECT_EQ(periodi::CodiceStandard(i, false), 12 + i);
    }
}
