/*
 * Checks day bounds, time thresholds and ISO week arithmetic. The week cases gather around New
 * Year, where the ISO year can differ from the calendar year, and around years of 53 weeks, where
 * stepping to the next or previous week must change year at the right number.
 */
#include "shared_units/KvaDate.h"
#include <gtest/gtest.h>

using namespace KvaDate;

TEST(KvaDate, GiornoEOre) {
    const QDate d(2026, 3, 10);
    EXPECT_EQ(InizioGiorno(d), QDateTime(d, QTime(0, 0)));
    // The end of a day is midnight of the next day, so it works as an excluded upper bound.
    EXPECT_EQ(FineGiorno(d), QDateTime(QDate(2026, 3, 11), QTime(0, 0)));
    const QDateTime adesso(d, QTime(12, 0));
    // Five seconds ahead still counts as now; the sixth is the first that counts as planned.
    EXPECT_FALSE(InProgrammazione(adesso.addSecs(5), adesso));
    EXPECT_TRUE(InProgrammazione(adesso.addSecs(6), adesso));
    EXPECT_FALSE(OltreOre(adesso.addSecs(-8 * 3600), adesso, 8));
    EXPECT_TRUE(OltreOre(adesso.addSecs(-8 * 3600 - 60), adesso, 8));
    // An invalid time is never reported as overdue.
    EXPECT_FALSE(OltreOre(QDateTime(), adesso, 8));
}

TEST(KvaDate, SettimaneIso) {
    struct Caso { QDate giorno; int anno; int settimana; };
    const Caso casi[] = {
        {QDate(2025, 12, 31), 2026, 1},   // 1 January 2026 is a Thursday
        {QDate(2026, 12, 31), 2026, 53},
        {QDate(2027, 1, 1), 2026, 53},
        {QDate(2027, 1, 4), 2027, 1},
        {QDate(2021, 1, 3), 2020, 53},    // 2020: leap year starting on Wednesday
    };
    for (const auto& c : casi) {
        const SettimanaIso s = SettimanaDi(c.giorno);
        EXPECT_EQ(s.anno, c.anno) << c.giorno.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(s.settimana, c.settimana) << c.giorno.toString(Qt::ISODate).toStdString();
    }
    EXPECT_EQ(SettimaneAnno(2026), 53);
    EXPECT_EQ(SettimaneAnno(2020), 53);
    EXPECT_EQ(SettimaneAnno(2025), 52);
    EXPECT_EQ(SettimaneAnno(2024), 52);

    EXPECT_EQ(LunediSettimana(2026, 1), QDate(2025, 12, 29));
    EXPECT_EQ(DomenicaSettimana(2026, 12), QDate(2026, 3, 22));
    EXPECT_EQ(LunediSettimana(2026, 12), QDate(2026, 3, 16));
    // 2025 has 52 weeks, so asking for week 53 gives an invalid date and doesn't run on into 2026.
    EXPECT_FALSE(LunediSettimana(2025, 53).isValid());
    EXPECT_EQ(LunediDi(QDate(2026, 3, 22)), QDate(2026, 3, 16));
    EXPECT_EQ(DomenicaDi(QDate(2026, 3, 16)), QDate(2026, 3, 22));

    EXPECT_EQ(SettimanaPrecedente({2027, 1}), (SettimanaIso{2026, 53}));
    EXPECT_EQ(SettimanaSuccessiva({2026, 53}), (SettimanaIso{2027, 1}));
}
