/*
 * Checks how Qt values reach PostgreSQL as bound parameters and come back. The database tests send
 * a value through the fixture's connection and let the server say what it received: a NULL or not,
 * a wall time, an array type, a numeric with its scale. Where a client function does the same
 * work, as valori::nullo and valori::lega do, it is held to the same expectation. The last test
 * compares pairs of values in memory and needs no connection.
 */
#include "db/Connection.h"
#include "db/Valori.h"
#include "support/DbTest.h"
#include <QTimeZone>
#include <gtest/gtest.h>
#include <ctime>

// ---- NULL ---------------------------------------------------------------------

TEST_F(DbTest, ValoriVuotiLegatiComeNull) {
    struct Caso { const char* nome; QVariant valore; const char* tipo; bool nullo; };
    // The rows set each null value beside its nearest neighbour that is not null: a null QString
    // and an empty one, a null QByteArray and an empty one, an invalid date and a valid one. Empty
    // text must stay text, and zero, false and a default Decimal are values, not NULL.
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
        // The cast type cannot be a parameter, so it is written into the statement. This also
        // makes the placeholder stand right before a "::" cast, where only :v may be taken as a
        // name.
        const SqlDinamico sql(QStringLiteral("SELECT :v::%1 IS NULL").arg(c.tipo));
        // The server's answer and the client's own test share one expected value, so valori::nullo
        // cannot drift from what binding really sends.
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
    // TZ changes before the base set-up, so that all of it already runs with the machine in UTC.
    // The C library keeps the zone it has read until tzset is called, so setting the variable is
    // not enough.
    void SetUp() override {
        tzPrima_ = qgetenv("TZ");
        qputenv("TZ", "UTC");
        tzset();
        DbTest::SetUp();
    }
    void TearDown() override {
        DbTest::TearDown();
        // A null array means that TZ did not exist, which differs from an empty TZ. It is removed
        // in that case, so later tests in this process find the environment as it was.
        if (tzPrima_.isNull()) qunsetenv("TZ");
        else qputenv("TZ", tzPrima_);
        tzset();
    }
    QByteArray tzPrima_;
};

TEST_F(FusoUtc, OraDelClientEOraDelServerSonoLoStessoIstante) {
    // The test proves something only while the two zones differ: Rome is one or two hours ahead of
    // the machine's UTC, so a conversion in the wrong zone misses by at least 3,600 seconds
    // against a tolerance of one.
    ASSERT_EQ(db().fusoOrario().id(), "Europe/Rome");
    db().exec("CREATE TEMP TABLE t (ts timestamp, tz timestamptz)");
    const QDateTime adesso = QDateTime::currentDateTime();
    // One value fills both columns, once as a bare wall time and once as an instant. They can
    // agree only if the wall time sent is the one of the session's zone.
    db().exec("INSERT INTO t VALUES (:ts, :ts)", {{"ts", adesso}});
    // The server's wall time is Rome's, not the machine's.
    EXPECT_TRUE(db().scalar<bool>("SELECT abs(extract(epoch FROM ts - localtimestamp)) < 1 FROM t"));
    EXPECT_TRUE(db().scalar<bool>("SELECT abs(extract(epoch FROM tz - now())) < 1 FROM t"));
    RowSet rs = db().query("SELECT ts, tz, now() AS ora FROM t");
    // The tolerance covers the time between the client's clock reading and the server's; the sign
    // is dropped because either may come first.
    for (const char* colonna : {"ts", "tz", "ora"})
        EXPECT_LE(qAbs(rs.at(0, colonna).asDateTime().msecsTo(adesso)), 1000) << colonna;
    // No tolerance here: both columns were filled by the same parameter, so they must read back as
    // exactly the same instant.
    EXPECT_EQ(rs.at(0, "ts").asDateTime(), rs.at(0, "tz").asDateTime());

    // A wall time written by the server reads as that wall time in Rome.
    const QDateTime letto = db().scalar<QDateTime>("SELECT '2024-07-01 12:30:00'::timestamp");
    // Rome is two hours ahead of UTC in July, so 12:30 there is 10:30 UTC. Binding the value again
    // must give the first text back, which closes the round trip.
    EXPECT_EQ(letto.toTimeZone(QTimeZone("Europe/Rome")).time(), QTime(12, 30));
    EXPECT_EQ(letto.toUTC().time(), QTime(10, 30));
    EXPECT_EQ(db().scalar<QString>("SELECT (:t)::timestamp::text", {{"t", letto}}), "2024-07-01 12:30:00");
}

// ---- lists --------------------------------------------------------------------

TEST_F(DbTest, ListeDiOrariETimestampComeArrayTipizzati) {
    // One date in winter and one in summer, so the two elements have different offsets from UTC
    // and each must keep its own wall time. The 250 milliseconds come back as .25 because
    // PostgreSQL drops trailing zeros when it prints.
    const QDateTime a(QDate(2024, 1, 2), QTime(8, 0), QTimeZone("Europe/Rome"));
    const QDateTime b(QDate(2024, 7, 2), QTime(9, 30, 0, 250), QTimeZone("Europe/Rome"));
    EXPECT_EQ(db().scalar<QString>("SELECT pg_typeof(:l)::text", {{"l", QVariantList{a, b}}}),
              "timestamp without time zone[]");
    EXPECT_EQ(db().scalar<QString>("SELECT (:l)::text", {{"l", QVariantList{a, b}}}),
              "{\"2024-01-02 08:00:00\",\"2024-07-02 09:30:00.25\"}");
    // The null element must not disturb the type, which comes from the valid time beside it.
    EXPECT_EQ(db().scalar<QString>("SELECT pg_typeof(:l)::text", {{"l", QVariantList{QTime(8, 0), QTime()}}}),
              "time without time zone[]");
    // The statement has no cast, so unnest depends on the array type that travels with the
    // parameter. Of 8:00, 9:00 and 10:00, two are later than 8:30.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM unnest(:l) x WHERE x > '08:30'",
                               {{"l", QVariantList{QTime(8, 0), QTime(9, 0), QTime(10, 0)}}}),
              2);
}

// The text of a list as it goes to the server: every element quoted, NULL
// bare, backslashes and quotes escaped; the array type from the first element
// that is not NULL.
TEST_F(DbTest, TestoDegliArrayPerTipo) {
    const QTimeZone roma("Europe/Rome");
    struct Caso { const char* nome; QVariant lista; const char* testo; unsigned oid; int elementi; };
    // In the timestamp row 07:00 UTC in January becomes 08:00, the wall time in Rome. TestoServer
    // passes its text on untouched and so keeps six decimals, where a QDateTime stops at
    // milliseconds. The bytes of "a\" become the hex text \x615c, whose backslash is then doubled
    // by the array quoting. In the mixed row the first value that is not NULL is a text, so the
    // number 4 follows as text. An empty list has no element to take a type from and gets oid 0.
    const Caso casi[] = {
        {"interi", QVariantList{1, -2, qint64(5000000000), QVariant(), 0}, R"({"1","-2","5000000000",NULL,"0"})",
         1016, 5},
        {"QList<int>", QVariant::fromValue(QList<int>{7, 8}), R"({"7","8"})", 1016, 2},
        {"decimali",
         QVariantList{QVariant::fromValue(Decimal("1.50")), QVariant::fromValue(Decimal("-0.05")),
                      QVariant::fromValue(Decimal(0)), QVariant(), QVariant::fromValue(Decimal("-12345678901234.5678")),
                      QVariant::fromValue(Decimal::fromMantissa(5, 3))},
         R"({"1.50","-0.05","0",NULL,"-12345678901234.5678","0.005"})", 1231, 6},
        {"testi",
         QVariantList{QString("a\"b"), QString("c\\d"), QString("e,f"), QString("{g}"), QString(" h "), QString(""),
                      QString("NULL"), QString(), QString("città \\\"€"), QString("x'y")},
         R"({"a\"b","c\\d","e,f","{g}"," h ","","NULL",NULL,"città \\\"€","x'y"})", 1009, 10},
        {"QStringList", QStringList{"a,b", QString(), "\"", ""}, R"({"a,b",NULL,"\"",""})", 1009, 4},
        {"date", QVariantList{QDate(2026, 3, 15), QDate(), QDate(1, 1, 1), QDate(2026, 12, 31)},
         R"({"2026-03-15",NULL,"0001-01-01","2026-12-31"})", 1182, 4},
        {"timestamp",
         QVariantList{QDateTime(QDate(2024, 7, 2), QTime(9, 30, 0, 250), roma), QDateTime(),
                      QDateTime(QDate(2024, 1, 2), QTime(7, 0), Qt::UTC)},
         R"({"2024-07-02 09:30:00.250",NULL,"2024-01-02 08:00:00.000"})", 1115, 3},
        {"orari", QVariantList{QTime(8, 5, 3, 7), QTime()}, R"({"08:05:03.007",NULL})", 1183, 2},
        {"booleani", QVariantList{true, false, QVariant()}, R"({"t","f",NULL})", 1000, 3},
        {"reali", QVariantList{1.5, -0.25}, R"({"1.5","-0.25"})", 1022, 2},
        {"testo del server", QVariantList{QVariant::fromValue(valori::TestoServer{"2024-01-01 10:00:00.123456", 1114})},
         R"({"2024-01-01 10:00:00.123456"})", 1115, 1},
        {"byte", QVariantList{QByteArray("a\\")}, R"({"\\x615c"})", 1009, 1},
        {"misti", QVariantList{QVariant(), QString("3"), 4}, R"({NULL,"3","4"})", 1009, 3},
        {"solo NULL", QVariantList{QVariant(), QVariant()}, R"({NULL,NULL})", 1009, 2},
        {"vuota", QVariantList{}, "{}", 0, 0},
        {"QStringList vuota", QStringList{}, "{}", 0, 0},
    };
    for (const Caso& c : casi) {
        // The text is built here directly to see it, then the same list goes through a real query
        // below, which shows that the server can parse it and finds the same number of elements.
        const valori::Legato l = valori::lega(c.lista, roma);
        EXPECT_EQ(QString::fromUtf8(l.dati), QString::fromUtf8(c.testo)) << c.nome;
        EXPECT_EQ(l.oid, c.oid) << c.nome;
        // A list that is empty or holds nothing but NULL is still an array, not a NULL parameter.
        EXPECT_FALSE(l.nullo) << c.nome;
        EXPECT_EQ(db().scalar<int>("SELECT coalesce(cardinality(CAST(:l AS text[])), 0)", {{"l", c.lista}}),
                  c.elementi)
            << c.nome;
    }
    // The server reads the quoted texts back as they were.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(x, '|' ORDER BY n) FROM unnest(CAST(:l AS text[]))"
                                   " WITH ORDINALITY AS u(x, n)",
                                   {{"l", QVariantList{QString("a\"b"), QString("c\\d"), QString("{g}"),
                                                       QString(" h "), QString("città")}}}),
              QString("a\"b|c\\d|{g}| h |città"));
}

// A numeric read from the server keeps its digits and scale, as Decimal reads its text.
TEST_F(DbTest, NumericLettoConLaSuaScala) {
    // Several values are too long for a 64-bit integer or a double: -1234567890123456789.5 has
    // twenty digits, and its digits without the point exceed the signed 64-bit range.
    for (const char* testo : {"1.50", "-0.05", "0.000", "0", "-7", "123456789012345678", "-1234567890123456789.5",
                              "0.1234567890123456789", "12345678901234567890123456.25"}) {
        const QVariant v = db().query("SELECT CAST(:t AS numeric) AS n", {{"t", testo}}).value(0, 0);
        // The type is checked first and stops the test, since value<Decimal>() on another type
        // could convert it or return a default and hide the real fault.
        ASSERT_EQ(v.metaType(), QMetaType::fromType<Decimal>()) << testo;
        Decimal atteso;
        ASSERT_TRUE(Decimal::tryParse(testo, atteso)) << testo;
        // The texts are compared because 1.50 and 1.5 are the same amount, so comparing amounts
        // would not notice a lost scale. The expected text passes through Decimal too, so both
        // sides follow its way of printing.
        EXPECT_EQ(v.value<Decimal>().toString(), atteso.toString()) << testo;
    }
    // NaN is no decimal number, so it arrives as text instead of a Decimal.
    EXPECT_EQ(db().query("SELECT CAST('NaN' AS numeric)").value(0, 0), QVariant(QString("NaN")));
}

// ---- typed comparison ---------------------------------------------------------

TEST(ValoriUguali, ConfrontoTipizzato) {
    const QTimeZone roma("Europe/Rome");
    struct Caso { QVariant a; QVariant b; bool uguali; };
    // A typed side decides how a text on the other side is read: 3 equals "03", while "abc"
    // against a Decimal is simply unequal and raises nothing. Rome's 10:00 in May equals 08:00
    // UTC, and a bare date equals its midnight. An invalid date counts as null, and null equals
    // null but neither empty text nor 0.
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
        // Both orders are tried because the two sides may have different types, and the result
        // must not depend on which one comes first.
        EXPECT_EQ(valori::uguali(c.a, c.b), c.uguali) << c.a.toString().toStdString() << " / " << c.b.toString().toStdString();
        EXPECT_EQ(valori::uguali(c.b, c.a), c.uguali) << c.b.toString().toStdString() << " / " << c.a.toString().toStdString();
    }
}
