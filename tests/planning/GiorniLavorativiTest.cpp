#include "support/DbTest.h"
#include <QDate>
#include <gtest/gtest.h>

namespace {

// The fixed company week: Monday to Friday category 1, the weekend 2.
class GiorniLavorativiTest : public DbTest {
protected:
    QList<QDate> giorni(const QDate& dal, const QDate& al) {
        const RowSet r = db().query("SELECT * FROM get_giorni_lavorativi(:d, :a)", {{"d", dal}, {"a", al}});
        QList<QDate> esito;
        for (int i = 0; i < r.rowCount(); ++i) esito << r.value(i, 0).toDate();
        return esito;
    }
    int numero(const QDate& dal, const QDate& al) {
        return db().query("SELECT get_numero_giorni_lavorativi(:d, :a)", {{"d", dal}, {"a", al}}).value(0, 0).toInt();
    }
};

TEST_F(GiorniLavorativiTest, SenzaCalendarioValeLaSettimanaAziendale) {
    // Thursday 1 January 2026 to Tuesday 6 January.
    EXPECT_EQ(giorni(QDate(2026, 1, 1), QDate(2026, 1, 6)),
              (QList<QDate>{QDate(2026, 1, 1), QDate(2026, 1, 2), QDate(2026, 1, 5), QDate(2026, 1, 6)}));
    EXPECT_EQ(numero(QDate(2026, 1, 1), QDate(2026, 1, 6)), 4);
    EXPECT_EQ(numero(QDate(2026, 1, 3), QDate(2026, 1, 4)), 0);
    EXPECT_EQ(numero(QDate(2026, 1, 6), QDate(2026, 1, 1)), 0);
}

TEST_F(GiorniLavorativiTest, UnAnnoConCalendarioLeggeIlCalendario) {
    // 2026 has rows: the 1st is a holiday, Saturday the 3rd a working day; the
    // other days of that year without a row are not working days.
    db().exec("INSERT INTO calendario VALUES (2026, 1, 1, 2), (2026, 1, 2, 1), (2026, 1, 3, 1)");
    EXPECT_EQ(giorni(QDate(2025, 12, 31), QDate(2026, 1, 5)),
              (QList<QDate>{QDate(2025, 12, 31), QDate(2026, 1, 2), QDate(2026, 1, 3)}));
}

}  // namespace
