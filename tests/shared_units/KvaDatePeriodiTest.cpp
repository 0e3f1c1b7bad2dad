/*
 * Checks that UltimiMinuti gives a period from the stated minutes earlier up to the given moment.
 */
#include "shared_units/KvaDate.h"
#include <gtest/gtest.h>

using namespace KvaDate;

TEST(KvaDatePeriodi, UltimiMinutiFinoAdAdesso) {
    const QDateTime adesso(QDate(2026, 3, 1), QTime(0, 30));
    struct Caso { int minuti; QDateTime dal; };
    // February 2026 has 28 days, so going back past midnight lands on the 28th.
    const Caso casi[] = {
        {1, QDateTime(QDate(2026, 3, 1), QTime(0, 29))},
        {60, QDateTime(QDate(2026, 2, 28), QTime(23, 30))},   // across the day and the month
        {1440, QDateTime(QDate(2026, 2, 28), QTime(0, 30))},
    };
    for (const Caso& c : casi) EXPECT_EQ(UltimiMinuti(adesso, c.minuti), (Periodo{c.dal, adesso})) << c.minuti;
}
