#include "db/Connection.h"
#include "db/Valori.h"
#include "support/DbTest.h"
#include <QTimeZone>
#include <gtest/gtest.h>
#include <ctime>

// ---- NULL ---------------------------------------------------------------------

TEST_F(DbTest, ValoriVuotiLegatiComeNull) {
    struct Caso { const char* nome; QVariant valore; const char* tipo; bool nullo; };
    const Caso casi[] = {
        {"QVariant()", QVariant(), "text", true},
        {"QString()", QVariant(QString()), "text", true},
        {"QString(\"\")", QVariant(QString("")), "text", false},
        {"QString(\" \")", QVariant(QString(" ")), "text", false},
        {"QDate()", QVariant(QDate()), "date", true},
        {"QDate valida", QVariant(QDate(2024, 5, 1)), "date", false},
        {"QDateTime()", QVariant(QDateTime()), "timestamp", true},
        {"QDateTime valida", QVariant(QDateTime(QDate(2024, 5, 1), QTime(10, 0))), "timestamp", false},
        {"QTime()", QVariant(QTime()), "time", true},
        {"QTime valida", QVariant(QTime(10, 0)), "time", false},
        {"QByteArray()", QVariant(QByteArray()), "bytea", true},
        {"QByteArray(\"\")", QVariant(QByteArray("")), "bytea", false},
        {"0", QVariant(0), "int", false},
        {"false", QVariant(false), "boolean", false},
        {"Decimal()", QVariant::fromValue(Decimal()), "numeric", false},
    };
    for (const Caso& c : casi) {
        const SqlDinamico sql(QStringLiteral("SELECT :v::%1 IS NULL").arg(c.tipo));
        EXPECT_EQ(db().scalar<bool>(sql, {{"v", c.valore}}), c.nullo) << c.nome;
        EXPECT_EQ(valori::nullo(c.valore), c.nullo) << c.nome;
    }
    // In a list too: an invalid date is a NULL element.
    EXPECT_EQ(db().scalar<QString>("SELECT array_to_string(:d, ',', 'NULL')",
                                   {{"d", QVariantList{QDate(2024, 5, 1), QDate()}}}),
              "2024-05-01,NULL");
}

// ---- time zone ----------------------------------------------------------------

class FusoUtc : public DbTest {
protected:
    void SetUp() override {
        tzPrima_ = qgetenv("TZ");
        qputenv("TZ", "UTC");
        tzset();
        DbTest::SetUp();
    }
    void TearDown() override {
        DbTest::TearDown();
        if (tzPrima_.isNull()) qunsetenv("TZ");
        else qputenv("TZ", tzPrima_);
        tzset();
    }
    QByteArray tzPrima_;
};

TEST_F(FusoUtc, OraDelClientEOraDelServerSonoLoStessoIstante) {
    ASSERT_EQ(db().fusoOrario().id(), "Europe/Rome");
    db().exec("CREATE TEMP TABLE t (ts timestamp, tz timestamptz)");
    const QDateTime adesso = QDateTime::currentDateTime();
    db().exec("INSERT INTO t VALUES (:ts, :ts)", {{"ts", adesso}});
    // The server's wall time is Rome's, not the machine's.
    EXPECT_TRUE(db().scalar<bool>("SELECT abs(extract(epoch FROM ts - localtimestamp)) < 1 FROM t"));
    EXPECT_TRUE(db().scalar<bool>("SELECT abs(extract(epoch FROM tz - now())) < 1 FROM t"));
    RowSet rs = db().query("SELECT ts, tz, now() AS ora FROM t");
    for (const char* colonna : {"ts", "tz", "ora"})
        EXPECT_LE(qAbs(rs.at(0, colonna).asDateTime().msecsTo(adesso)), 1000) << colonna;
    EXPECT_EQ(rs.at(0, "ts").asDateTime(), rs.at(0, "tz").asDateTime());

    // A wall time written by the server reads as that wall time in Rome.
    const QDateTime letto = db().scalar<QDateTime>("SELECT '2024-07-01 12:30:00'::timestamp");
    EXPECT_EQ(letto.toTimeZone(QTimeZone("Europe/Rome")).time(), QTime(12, 30));
    EXPECT_EQ(letto.toUTC().time(), QTime(10, 30));
    EXPECT_EQ(db().scalar<QString>("SELECT (:t)::timestamp::text", {{"t", letto}}), "2024-07-01 12:30:00");
}

// ---- lists --------------------------------------------------------------------

TEST_F(DbTest, ListeDiOrariETimestampComeArrayTipizzati) {
    const QDateTime a(QDate(2024, 1, 2), QTime(8, 0), QTimeZone("Europe/Rome"));
    const QDateTime b(QDate(2024, 7, 2), QTime(9, 30, 0, 250), QTimeZone("Europe/Rome"));
    EXPECT_EQ(db().scalar<QString>("SELECT pg_typeof(:l)::text", {{"l", QVariantList{a, b}}}),
              "timestamp without time zone[]");
    EXPECT_EQ(db().scalar<QString>("SELECT (:l)::text", {{"l", QVariantList{a, b}}}),
              "{\"2024-01-02 08:00:00\",\"2024-07-02 09:30:00.25\"}");
    EXPECT_EQ(db().scalar<QString>("SELECT pg_typeof(:l)::text", {{"l", QVariantList{QTime(8, 0), QTime()}}}),
              "time without time zone[]");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM unnest(:l) x WHERE x > '08:30'",
                               {{"l", QVariantList{QTime(8, 0), QTime(9, 0), QTime(10, 0)}}}),
              2);
}

// ---- typed comparison ---------------------------------------------------------

TEST(ValoriUguali, ConfrontoTipizzato) {
    const QTimeZone roma("Europe/Rome");
    struct Caso { QVariant a; QVariant b; bool uguali; };
    const Caso casi[] = {
        {QVariant::fromValue(Decimal("1.50")), 1.5, true},
        {QVariant::fromValue(Decimal("1.50")), QVariant::fromValue(Decimal("1.5")), true},
        {QVariant::fromValue(Decimal("1.50")), "1.5", true},
        {QVariant::fromValue(Decimal("1.50")), "1.51", false},
        {QVariant::fromValue(Decimal("1.50")), "abc", false},
        {3, qint64(3), true},
        {3, "3", true},
        {3, "03", true},
        {3, 3.0, true},
        {QDate(2024, 5, 1), "2024-05-01", true},
        {QDate(2024, 5, 1), "01/05/2024", true},
        {QDate(2024, 5, 1), QDate(2024, 5, 2), false},
        {QDateTime(QDate(2024, 5, 1), QTime(10, 0), roma), QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC), true},
        {QDateTime(QDate(2024, 5, 1), QTime(10, 0), roma), "2024-05-01 10:00:00", true},
        {QDateTime(QDate(2024, 5, 1), QTime(0, 0), roma), QDate(2024, 5, 1), true},
        {QTime(10, 0), "10:00:00", true},
        {true, "t", true},
        {false, "true", false},
        {"abc", "abc", true},
        {"abc", "ABC", false},
        {"1.50", "1.5", false},   // two texts are text
        {QVariant(), QVariant(), true},
        {QVariant(), "", false},
        {QDate(), QVariant(), true},
        {QVariant(), 0, false},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(valori::uguali(c.a, c.b), c.uguali) << c.a.toString().toStdString() << " / " << c.b.toString().toStdString();
        EXPECT_EQ(valori::uguali(c.b, c.a), c.uguali) << c.b.toString().toStdString() << " / " << c.a.toString().toStdString();
    }
}
