#include "shared_units/KvaDate.h"
#include <gtest/gtest.h>

using namespace KvaDate;

namespace {
QDateTime kdt(int g, int h, int m = 0) { return QDateTime(QDate(2026, 3, g), QTime(h, m)); }
}  // namespace

TEST(KvaDateTurni, FinestreDelGiornoLavorativo) {
    const QDate oggi(2026, 3, 10);
    // "Oggi": W and W2 both run from 06:00 to 06:00 of tomorrow.
    EXPECT_EQ(FinestraLavorazioni(oggi, oggi), (FinestraTurni{kdt(10, 6), kdt(11, 6)}));
    EXPECT_EQ(FinestraEfficienza(oggi, oggi), (FinestraTurni{kdt(10, 6), kdt(11, 6)}));
    // Several days: W stops at 06:00 of the last day, W2 takes it whole.
    EXPECT_EQ(FinestraLavorazioni(QDate(2026, 3, 2), oggi), (FinestraTurni{kdt(2, 6), kdt(10, 6)}));
    EXPECT_EQ(FinestraEfficienza(QDate(2026, 3, 2), oggi), (FinestraTurni{kdt(2, 6), kdt(11, 6)}));
}

TEST(KvaDateTurni, AgganciaAiTurni) {
    struct Caso { QDateTime t, inizio, fine; };
    for (const Caso& c : {Caso{kdt(10, 6), kdt(10, 6), kdt(10, 14)}, {kdt(10, 13, 59), kdt(10, 6), kdt(10, 14)},
                          {kdt(10, 14), kdt(10, 14), kdt(10, 22)}, {kdt(10, 21, 59), kdt(10, 14), kdt(10, 22)},
                          {kdt(10, 22), kdt(10, 22), kdt(11, 6)}, {kdt(10, 23, 59), kdt(10, 22), kdt(11, 6)},
                          {kdt(10, 0), kdt(9, 22), kdt(10, 6)}, {kdt(10, 5, 59), kdt(9, 22), kdt(10, 6)}}) {
        EXPECT_EQ(InizioTurnoDi(c.t), c.inizio) << c.t.toString().toStdString();
        EXPECT_EQ(FineTurnoDi(c.t), c.fine) << c.t.toString().toStdString();
    }
    // Press at 15:30, release at 03:00 two days later; the reversed drag
    // selects the same window.
    const FinestraTurni attesa{kdt(10, 14), kdt(12, 6)};
    EXPECT_EQ(SelezioneTurni(kdt(10, 15, 30), kdt(12, 3)), attesa);
    EXPECT_EQ(SelezioneTurni(kdt(12, 3), kdt(10, 15, 30)), attesa);
}

TEST(KvaDateTurni, ElencoSettimaneIso) {
    const QList<SettimanaElenco> s2026 = ElencoSettimane(2026);
    ASSERT_EQ(s2026.size(), 53);
    EXPECT_EQ(s2026.first().inizio, QDate(2025, 12, 29));
    EXPECT_EQ(s2026.last().numero, 53);
    EXPECT_EQ(s2026.last().fine, QDate(2027, 1, 3));
    EXPECT_EQ(ElencoSettimane(2027).size(), 52);
}
