/*
 * Pins down the behaviour of Decimal, a number held as a 128-bit integer mantissa plus a scale of
 * 0 to 18 decimals. Many tests walk a table: D parses the text, one operation runs, and S turns
 * the result back into text. Text is compared because equality between decimals ignores the scale
 * and would accept 4 where 4.00 is due. Bad input and overflow must surface as EKvaError, while
 * tryParse reports them by returning false. The tests share no mutable state, so their order does
 * not matter.
 */
#include "db/Decimal.h"
#include "db/Errors.h"
#include <QVariant>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <ostream>

// GoogleTest finds this through argument-dependent lookup, which would not see it inside the
// anonymous namespace below. With it, a failed comparison prints the decimal text.
static void PrintTo(const Decimal& d, std::ostream* os) { *os << d.toString().toStdString(); }

namespace {

Decimal D(const char* t) { return Decimal(t); }
std::string S(const Decimal& d) { return d.toString().toStdString(); }

// Kept as text because no standard integer literal can hold a value this large.
const char* const MassimaMantissa = "170141183460469231731687303715884105727";   // 2^127 - 1

}   // namespace

TEST(DecimalLettura, TestiValidi) {
    struct Caso { const char* in; const char* atteso; };
    for (auto [in, atteso] : {
             // The written scale survives ("0.000" stays as it is), but a zero loses its minus
             // sign. An exponent shifts the scale: 1.5E-2 is mantissa 15 with scale 1 + 2 = 3, so
             // 0.015, while 1e3 expands to 1000 with no decimals.
             Caso{"123", "123"}, {"-1.5", "-1.5"}, {"+2.50", "2.50"}, {"0.000", "0.000"},
             {"-0", "0"}, {".5", "0.5"}, {"5.", "5"}, {"  7.25 ", "7.25"},
             {"1e3", "1000"}, {"1.5E-2", "0.015"}, {"-2.5e+1", "-25"}, {"0e10", "0"},
             {"007.10", "7.10"},
             // More than 18 decimals: rounded half to even on the 18th.
             {"0.1234567890123456789", "0.123456789012345679"},
             {"0.0000000000000000005", "0.000000000000000000"},
             {"0.0000000000000000015", "0.000000000000000002"},
             {"0.00000000000000000050001", "0.000000000000000001"},
             {"1e-30", "0.000000000000000000"},
             {MassimaMantissa, MassimaMantissa},
         }) {
        // The constructor and tryParse must agree on the same input, so each row goes through
        // both.
        EXPECT_EQ(S(D(in)), atteso) << in;
        Decimal d;
        EXPECT_TRUE(Decimal::tryParse(QString::fromLatin1(in), d)) << in;
        EXPECT_EQ(S(d), atteso) << in;
    }
}

TEST(DecimalLettura, TestoNonNumericoRifiutato) {
    for (const char* in : {"", "   ", "abc", "1,5", "1.2.3", "--1", "+-1", "1e", "e5", ".", "-",
                           "1 000", "0x10", "nan", "inf", "12a", "1e+"}) {
        // A plain EXPECT_THROW would not look at the message, which must quote the input as given,
        // blanks included.
        try {
            Decimal d(in);
            ADD_FAILURE() << "accettato: '" << in << "' -> " << S(d);
        } catch (const EKvaError& e) {
            EXPECT_EQ(e.messaggio(), QStringLiteral("Valore numerico non valido: %1").arg(in));
        }
        // Starting from 42 rather than zero reveals a failed tryParse that writes to its output:
        // the caller's value must survive.
        Decimal d(42);
        EXPECT_FALSE(Decimal::tryParse(QString::fromLatin1(in), d)) << in;
        EXPECT_EQ(d, Decimal(42)) << "out toccato per '" << in << "'";
    }
}

TEST(DecimalLettura, OltreLaMantissaLanciaEccezione) {
    // The first text is 2^127, one more than the largest mantissa. The last one looks tiny, but
    // its exponent carries it past the limit, so the check has to consider digits and exponent
    // together.
    for (const char* in : {"170141183460469231731687303715884105728", "1e39",
                           "-1000000000000000000000000000000000000000", "1e100000",
                           "2.0e38", "0.00000000000000000000000000000000000000002e80"}) {
        EXPECT_THROW(Decimal{in}, EKvaError) << in;
        Decimal d;
        EXPECT_FALSE(Decimal::tryParse(QString::fromLatin1(in), d)) << in;
    }
}

TEST(DecimalTesto, MantieneLaScala) {
    EXPECT_EQ(S(Decimal::fromMantissa(0, 2)), "0.00");
    EXPECT_EQ(S(Decimal::fromMantissa(5, 3)), "0.005");
    EXPECT_EQ(S(Decimal::fromMantissa(-5, 3)), "-0.005");
    // The value is the mantissa divided by 10^scale: -123450 with scale 2 is -1234.50, and the
    // trailing zero is kept.
    EXPECT_EQ(S(Decimal::fromMantissa(-123450, 2)), "-1234.50");
    EXPECT_EQ(S(Decimal(-7)), "-7");
    // 18 is the largest scale; 19 and negative scales are refused rather than clamped.
    EXPECT_THROW(Decimal::fromMantissa(1, 19), EKvaError);
    EXPECT_THROW(Decimal::fromMantissa(1, -1), EKvaError);
}

TEST(DecimalTesto, ConDecimaliArrotondaLontanoDaZero) {
    struct Caso { const char* in; int n; const char* atteso; };
    // toString(n) breaks ties away from zero, so -0.005 becomes -0.01, and it pads missing
    // decimals, so 1 becomes 1.00.
    for (auto [in, n, atteso] : {Caso{"2.345", 2, "2.35"}, {"-0.005", 2, "-0.01"},
                                 {"0.004", 2, "0.00"}, {"1", 2, "1.00"}, {"9.5", 0, "10"}}) {
        EXPECT_EQ(D(in).toString(n).toStdString(), atteso) << in << " a " << n;
    }
}

TEST(DecimalArrotondamento, RegoleANDecimali) {
    // The last three columns are the results of half to even, half away from zero and truncation.
    // For 2.345 at two decimals they are 2.34 (4 is even), 2.35 and 2.34. The modes differ in this
    // way only on exact ties or dropped digits, and a result of zero carries no sign: -0.5 gives
    // 0.
    struct Caso { const char* in; int n; const char* pari; const char* lontano; const char* tronca; };
    for (auto c : {
             Caso{"2.345", 2, "2.34", "2.35", "2.34"},
             {"2.355", 2, "2.36", "2.36", "2.35"},
             {"-2.345", 2, "-2.34", "-2.35", "-2.34"},
             {"1.2349", 2, "1.23", "1.23", "1.23"},
             {"0.5", 0, "0", "1", "0"},
             {"1.5", 0, "2", "2", "1"},
             {"2.5", 0, "2", "3", "2"},
             {"-0.5", 0, "0", "-1", "0"},
             {"-2.5", 0, "-2", "-3", "-2"},
             {"1.2", 4, "1.2000", "1.2000", "1.2000"},
             {"0.000000000000000005", 17, "0.00000000000000000", "0.00000000000000001",
              "0.00000000000000000"},
         }) {
        EXPECT_EQ(S(D(c.in).roundHalfEven(c.n)), c.pari) << c.in;
        EXPECT_EQ(S(D(c.in).roundHalfAwayFromZero(c.n)), c.lontano) << c.in;
        EXPECT_EQ(S(D(c.in).truncate(c.n)), c.tronca) << c.in;
    }
    // The requested number of decimals obeys the same 0 to 18 range as the scale, even when no
    // rounding would be needed.
    EXPECT_THROW(D("1.5").roundHalfEven(19), EKvaError);
    EXPECT_THROW(D("1.5").roundHalfEven(-1), EKvaError);
}

TEST(DecimalArrotondamento, CeilInteroNonInferiore) {
    struct Caso { const char* in; const char* atteso; };
    // Rounding goes towards positive infinity, so -2.5 rises to -2 and -0.1 to an unsigned 0. A
    // single unit in the 18th decimal is enough to lift 0 to 1.
    for (auto [in, atteso] : {Caso{"2.0", "2"}, {"2.0001", "3"}, {"-2.5", "-2"}, {"0", "0"},
                              {"-0.1", "0"}, {"0.000000000000000001", "1"}}) {
        EXPECT_EQ(S(D(in).ceil()), atteso) << in;
    }
}

TEST(DecimalArrotondamento, DueDecimaliMetaLontanoDaZero) {
    struct Caso { const char* in; const char* atteso; };
    // 1.2349 must be rounded in one step: passing through 1.235 would give 1.24. 1.005 and 2.675
    // are ties here, whereas their nearest doubles lie just below the tie and would round down.
    for (auto [in, atteso] : {
             Caso{"1.234", "1.23"}, {"1.235", "1.24"}, {"1.2349", "1.23"}, {"-1.235", "-1.24"},
             {"0.007", "0.01"}, {"0.005", "0.01"}, {"-0.007", "-0.01"}, {"0.004", "0.00"},
             {"0", "0.00"}, {"99.995", "100.00"}, {"1.005", "1.01"}, {"2.675", "2.68"},
         }) {
        EXPECT_EQ(S(RoundTo2Decimals(D(in))), atteso) << in;
    }
}

TEST(DecimalArrotondamento, QuattroDecimaliPari) {
    struct Caso { const char* in; const char* atteso; };
    // On a tie the fourth decimal ends up even: 1.00005 goes to 1.0000 and 1.00015 to 1.0002.
    // 2.123451 is past the tie, so it goes up to 2.1235.
    for (auto [in, atteso] : {Caso{"1.00005", "1.0000"}, {"1.00015", "1.0002"},
                              {"-1.00005", "-1.0000"}, {"2.12345", "2.1234"},
                              {"2.12355", "2.1236"}, {"2.123451", "2.1235"}, {"3", "3.0000"}}) {
        EXPECT_EQ(S(RoundTo4Decimals(D(in))), atteso) << in;
    }
}

TEST(DecimalAritmetica, SommaESottrazioneEsatte) {
    EXPECT_EQ(D("0.1") + D("0.2"), D("0.3"));
    EXPECT_EQ(S(D("0.1") + D("0.2")), "0.3");
    // A sum or difference takes the larger of the two scales, even when the result is a whole
    // number or zero.
    EXPECT_EQ(S(D("1.50") + D("2.5")), "4.00");
    EXPECT_EQ(S(D("1") - D("0.001")), "0.999");
    EXPECT_EQ(S(D("-1.25") - D("-1.25")), "0.00");
    Decimal a = D("10");
    a += D("0.05");
    a -= D("20");
    EXPECT_EQ(S(a), "-9.95");
}

TEST(DecimalAritmetica, ProdottoEsattoPoiPariA18Decimali) {
    struct Caso { const char* a; const char* b; const char* atteso; };
    // Mantissas multiply and scales add: 1.5 * 1.5 is 225 at scale 2. Past 18 decimals the exact
    // product is rounded: 0.0000000025 * 0.000000001 is 2.5 units of the 18th decimal and gives 2,
    // while 3.5 units give 4.
    for (auto [a, b, atteso] : {
             Caso{"1.5", "1.5", "2.25"},
             {"-0.25", "4", "-1.00"},
             {"123456789.123456789", "1000000000", "123456789123456789.000000000"},
             // Scale 19: half to even on the 18th decimal.
             {"0.0000000005", "0.000000001", "0.000000000000000000"},
             {"0.0000000025", "0.000000001", "0.000000000000000002"},
             {"0.0000000035", "0.000000001", "0.000000000000000004"},
             {"-0.0000000035", "0.000000001", "-0.000000000000000004"},
             {"0.333333333333333333", "0.333333333333333333", "0.111111111111111111"},
         }) {
        EXPECT_EQ(S(D(a) * D(b)), atteso) << a << " * " << b;
    }
}

TEST(DecimalAritmetica, ProdottoConArrotondamentoScelto) {
    // The caller picks scale and rounding here, so the same 2.5 yields 2 or 3.
    EXPECT_EQ(S(D("2.5").multiply(D("1"), 0, Decimal::Rounding::HalfEven)), "2");
    EXPECT_EQ(S(D("2.5").multiply(D("1"), 0, Decimal::Rounding::HalfAwayFromZero)), "3");
    // The exact product 50.0050 is padded to the six decimals requested.
    EXPECT_EQ(S(D("1.0001").multiply(D("50"), 6, Decimal::Rounding::HalfEven)), "50.005000");
    // Both operands at 18 decimals: product at scale 36, rounded once.
    EXPECT_EQ(S(D("0.000000000000000001").multiply(D("0.5"), 18, Decimal::Rounding::Ceiling)),
              "0.000000000000000001");
}

TEST(DecimalAritmetica, DivisioneMetaLontanoDaZero) {
    struct Caso { const char* a; const char* b; int n; const char* atteso; };
    // The third column is the number of decimals, and ties go away from zero by default: 1 / 8 =
    // 0.125 gives 0.13. In the row with the 30-digit dividend, reaching 18 decimals means scaling
    // it by 10^20 to about 1.2e49. That exceeds 128 bits although the quotient fits, so the
    // intermediate needs more room.
    for (auto [a, b, n, atteso] : {
             Caso{"10", "3", 2, "3.33"},
             {"2", "3", 2, "0.67"},
             {"-2", "3", 2, "-0.67"},
             {"1", "8", 2, "0.13"},
             {"-1", "-8", 2, "0.13"},
             {"1", "-8", 2, "-0.13"},
             {"1", "0.000000000000000001", 0, "1000000000000000000"},
             {"12345678901234567890.123456789", "98765.4321", 10, "124999998873437.4999015820"},
             {"123456789012345678901234567890", "987654321098765432109876543.21", 18,
              "124.999998860937500014"},
             {"0.000000000000000001", MassimaMantissa, 18, "0.000000000000000000"},
         }) {
        EXPECT_EQ(S(D(a).divide(D(b), n)), atteso) << a << " / " << b;
    }
    EXPECT_EQ(S(D("1").divide(D("8"), 2, Decimal::Rounding::HalfEven)), "0.12");
}

TEST(DecimalAritmetica, DivisionePerZero) {
    // The divisor is judged by value, so a zero with decimals or a minus sign is refused too.
    for (const char* zero : {"0", "0.00", "-0"}) {
        try {
            D("1").divide(D(zero), 2);
            ADD_FAILURE() << zero;
        } catch (const EKvaError& e) {
            EXPECT_EQ(e.messaggio(), QStringLiteral("Divisione per zero"));
        }
    }
}

TEST(DecimalAritmetica, OverflowLanciaEccezione) {
    const Decimal massimo(MassimaMantissa);
    EXPECT_THROW(massimo + Decimal(1), EKvaError);
    // The lowest mantissa is -2^127, one further from zero than the highest, so subtracting 1 here
    // would still fit and 2 is needed.
    EXPECT_THROW(-massimo - Decimal(2), EKvaError);
    EXPECT_THROW(D("100000000000000000000") * D("100000000000000000000"), EKvaError);
    EXPECT_THROW(massimo + D("0.1"), EKvaError);   // rescaling the integer overflows
    // The quotient, about 3.3e37, would fit as an integer; its 18 requested decimals push the
    // mantissa to about 3.3e55.
    EXPECT_THROW(D("100000000000000000000").divide(D("0.000000000000000003"), 18), EKvaError);
    // The operand is -2^127, whose opposite does not exist in 128 bits.
    EXPECT_THROW(-Decimal::fromMantissa(-massimo.mantissa() - 1, 0), EKvaError);
    EXPECT_THROW(D("1e30").toLongLong(), EKvaError);
    EXPECT_EQ(S(massimo - massimo), "0");
}

TEST(DecimalConfronto, PerValoreNonPerScala) {
    EXPECT_EQ(D("1.10"), D("1.1"));
    EXPECT_EQ(D("0.000"), Decimal(0));
    EXPECT_LT(D("-1"), D("0.5"));
    EXPECT_LT(D("-3"), D("-2.5"));
    EXPECT_GT(D("2"), D("1.999999999999999999"));
    // Bringing the largest mantissa to scale 18 would overflow, yet a comparison must still answer
    // instead of throwing.
    EXPECT_GT(Decimal(MassimaMantissa), D("0.000000000000000001"));
    // Both sides have the same mantissa and differ only in scale, so comparing mantissas alone
    // would call them equal.
    EXPECT_LT(-Decimal(MassimaMantissa), D("-170141183460469231731.687303715884105727"));
    EXPECT_TRUE((D("1.5") <=> D("1.50")) == 0);
    // As doubles these two texts are the same number; as decimals they must stay distinct.
    EXPECT_NE(D("0.1"), D("0.10000000000000001"));
}

TEST(DecimalDouble, DaDoubleIlTestoPiuBreve) {
    struct Caso { double in; const char* atteso; };
    // The conversion uses the shortest text that reads back as the same double, so 1.005 does not
    // expose its binary error, while 0.1 + 0.2 keeps the trailing 4 that sets it apart from 0.3.
    for (auto [in, atteso] : {Caso{0.1, "0.1"}, {1.005, "1.005"}, {-2.5, "-2.5"}, {0.0, "0"},
                              {-0.0, "0"}, {1e20, "100000000000000000000"}, {1e-5, "0.00001"},
                              {123456.789, "123456.789"}, {0.1 + 0.2, "0.30000000000000004"}}) {
        EXPECT_EQ(S(Decimal::fromDouble(in)), atteso) << in;
    }
    EXPECT_THROW(Decimal::fromDouble(std::nan("")), EKvaError);
    EXPECT_THROW(Decimal::fromDouble(std::numeric_limits<double>::infinity()), EKvaError);
    EXPECT_THROW(Decimal::fromDouble(1e300), EKvaError);
}

TEST(DecimalDouble, AndataERitorno) {
    for (double v : {0.1, 1.005, -2.675, 123456789.125, 1e-18, 0.0}) {
        EXPECT_EQ(Decimal::fromDouble(v).toDouble(), v) << v;
    }
    // Conversion to an integer drops the decimals towards zero: -12.9 gives -12, not -13.
    EXPECT_EQ(D("12.9").toLongLong(), 12);
    EXPECT_EQ(D("-12.9").toLongLong(), -12);
}

TEST(DecimalScala, CambioDiScalaENormalizzazione) {
    EXPECT_EQ(S(D("1.50").withScale(4)), "1.5000");
    EXPECT_EQ(S(D("1.50").withScale(1)), "1.5");
    // withScale never rounds: it drops zeros only, and losing the last 5 of 1.55 is an error.
    EXPECT_THROW(D("1.55").withScale(1), EKvaError);
    EXPECT_EQ(S(D("1.500").normalized()), "1.5");
    // Normalizing removes trailing zeros after the point only; those of a whole number are part of
    // its value.
    EXPECT_EQ(S(D("100").normalized()), "100");
    EXPECT_EQ(S(D("-0.000").normalized()), "0");
}

TEST(DecimalVariant, ViaggiaInQVariant) {
    const QVariant v = QVariant::fromValue(D("1.25"));
    EXPECT_EQ(v.metaType(), QMetaType::fromType<Decimal>());
    EXPECT_EQ(v.value<Decimal>(), D("1.25"));
    // Lookup by name works only for a registered type, and the text and double conversions below
    // depend on what is registered for Decimal.
    EXPECT_TRUE(QMetaType::fromName("Decimal").isValid());
    EXPECT_EQ(v.toString(), QStringLiteral("1.25"));
    EXPECT_EQ(v.toDouble(), 1.25);
    // QVariant compares through the type's own equality, so a different scale does not make two
    // variants differ.
    EXPECT_EQ(v, QVariant::fromValue(D("1.250")));
    EXPECT_NE(v, QVariant::fromValue(D("1.26")));
}
