/*
 * Checks the dates behind material planning: the past period whose consumption is compared with
 * today's season, the month end, the netting start and the proposed delivery date. Fixed dates are
 * passed in throughout, so the results don't depend on the clock.
 */
#include "shared_units/KvaDate.h"
#include <gtest/gtest.h>

TEST(KvaDatePianificazioneMateriali, ConsumiDellaStessaStagione) {
    struct Caso { QDate oggi, dal, al; };
    // The period ends 30 days after the same day one year back, a year counting as many days as
    // that of oggi: 2025-01-10 less 365 days is 2024-01-11, and 30 more give 2024-02-10.
    for (const Caso& c : {Caso{{2024, 5, 20}, {2023, 3, 2}, {2023, 6, 19}},    // leap year: 366 days back
                          Caso{{2025, 5, 20}, {2024, 3, 2}, {2024, 6, 19}},
                          Caso{{2025, 1, 10}, {2023, 11, 3}, {2024, 2, 10}}}) {
        EXPECT_EQ(KvaDate::ConsumiStessaStagione(c.oggi), (KvaDate::PeriodoConsumi{c.dal, c.al}))
            << c.oggi.toString(Qt::ISODate).toStdString();
    }
}

TEST(KvaDatePianificazioneMateriali, LimitiDelPeriodo) {
    EXPECT_EQ(KvaDate::FineMese({2024, 2, 10}), QDate(2024, 2, 29));
    EXPECT_EQ(KvaDate::FineMese({2025, 12, 31}), QDate(2025, 12, 31));
    EXPECT_EQ(KvaDate::InizioNetting({2031, 5, 15}), QDate(2031, 5, 14));
    EXPECT_EQ(KvaDate::InizioNetting({2031, 3, 1}), QDate(2031, 2, 28));
    EXPECT_FALSE(KvaDate::InizioNetting({}).isValid());
}

// Seven days ahead of the first uncovered demand, never before today.
TEST(KvaDatePianificazioneMateriali, DataConsegnaProposta) {
    const QDate oggi(2031, 5, 10), limite(2031, 5, 31);
    EXPECT_EQ(KvaDate::DataConsegnaProposta(oggi.addDays(20), limite, 7, oggi), oggi.addDays(13));
    EXPECT_EQ(KvaDate::DataConsegnaProposta(oggi.addDays(3), limite, 7, oggi), oggi);
    // With no uncovered demand the lead time is taken from the limit instead: 31 May less 7 days
    // is 24 May.
    EXPECT_EQ(KvaDate::DataConsegnaProposta({}, limite, 7, oggi), QDate(2031, 5, 24));
    EXPECT_EQ(KvaDate::DataConsegnaProposta({}, limite, 0, oggi), limite);
}
