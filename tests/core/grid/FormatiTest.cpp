/*
 * Checks how grid values become text and how typed text becomes values again. Output goes through
 * number masks with Italian separators, or through defaults chosen by data type. Input is parsed
 * by type and refused without touching the result when it doesn't fit. The tests also cover the
 * ordering of values of different types, which the input test uses for its comparisons, and the
 * translation of masks into spreadsheet formats.
 */
#include "core/TMDPrincipale.h"
#include "core/grid/Formati.h"
#include "RigheProva.h"
#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using prova::dec;

TEST(FormatiGriglia, MascheraDiNumeri) {
    const QString valuta = TMDPrincipale::FormatoDisplayPredefinito;
    struct Caso { const char* valore; QString maschera; const char* atteso; };
    // Halves round away from zero, and the values are built from text, so 1.005 is exact and gives
    // 1,01. Rounding can carry into a new group (999.995 gives 1.000,00) and a negative that
    // rounds to zero loses its sign. The default currency mask shows two to eight decimals.
    // Sections after a semicolon serve negatives and then zero, so -3 under "0;(0);zero" is "(3)".
    const Caso casi[] = {
        {"1234.5", valuta, "€ 1.234,50"},
        {"-1234.5", valuta, "-€ 1.234,50"},
        {"0", valuta, "€ 0,00"},
        {"0.123456789", valuta, "€ 0,12345679"},
        {"1234567.125", valuta, "€ 1.234.567,125"},
        {"1.005", "#,##0.00", "1,01"},
        {"-2.5", "#,##0.00", "-2,50"},
        {"999.995", "#,##0.00", "1.000,00"},
        {"-0.001", "#,##0.00", "0,00"},
        {"1.5", "0.###", "1,5"},
        {"2", "0.###", "2"},
        {"0.5", "#.##", "0,5"},
        {"0", "€ #,###.00##", "€ 0,00"},
        {"0", "#", ""},
        {"-3", "0;(0);zero", "(3)"},
        {"0", "0;(0);zero", "zero"},
        {"1500", "'Tot: '#,##0", "Tot: 1.500"},
        {"7", "0000", "0007"},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(formati::formattaMaschera(Decimal(c.valore), c.maschera), QString::fromUtf8(c.atteso))
            << c.valore << " " << c.maschera.toStdString();
}

TEST(FormatiGriglia, TestoDelleCelle) {
    FormatoColonna due;
    due.decimali = 2;
    FormatoColonna valuta;
    valuta.valuta = true;
    struct Caso { QVariant valore; TipoDato tipo; FormatoColonna formato; const char* atteso; };
    // Without a format a decimal keeps its own places and has no thousands separator; two decimals
    // or the currency flag bring grouping. A date-time at midnight shows the date alone, and years
    // are padded to four digits. NULL and an invalid date give an empty text.
    const Caso casi[] = {
        {QVariant(), TipoDato::Decimale, {}, ""},
        {dec("1234.50"), TipoDato::Decimale, {}, "1234,50"},
        {dec("1234.5"), TipoDato::Decimale, due, "1.234,50"},
        {dec("-7"), TipoDato::Decimale, valuta, "-€ 7,00"},
        {42, TipoDato::Intero, {}, "42"},
        {0.1, TipoDato::Virgola, {}, "0,1"},
        {QDate(2024, 3, 1), TipoDato::Data, {}, "01/03/2024"},
        {QDate(2024, 12, 31), TipoDato::Data, {}, "31/12/2024"},
        {QDate(999, 1, 5), TipoDato::Data, {}, "05/01/0999"},
        {QDate(), TipoDato::Data, {}, ""},
        {QDateTime(QDate(2024, 3, 1), QTime(0, 0)), TipoDato::DataOra, {}, "01/03/2024"},
        {QDateTime(QDate(2024, 3, 1), QTime(9, 5, 3)), TipoDato::DataOra, {}, "01/03/2024 09:05:03"},
        {QTime(9, 5, 3), TipoDato::Ora, {}, "09:05:03"},
        {true, TipoDato::Booleano, {}, "True"},
        {QString("t"), TipoDato::Booleano, {}, "True"},
        {false, TipoDato::Booleano, {}, "False"},
        {QString("abc"), TipoDato::Testo, {}, "abc"},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(formati::formatta(c.valore, c.tipo, c.formato), QString::fromUtf8(c.atteso)) << c.atteso;
}

TEST(FormatiGriglia, LaValutaSegueIlModuloDati) {
    FormatoColonna valuta;
    valuta.valuta = true;
    QTemporaryDir cartella;
    TMDPrincipale md(nullptr, cartella.path());
    TMDPrincipale* prima = MDPrincipale;
    // The global module is swapped for a local one, whose mask the currency columns must follow at
    // once.
    MDPrincipale = &md;
    md.FormatoDisplay = "#,##0.000 EUR";
    const QString testo = formati::formatta(dec("3.5"), TipoDato::Decimale, valuta);
    // Put back before md is destroyed, and before the check, so that later tests don't find a
    // pointer to a dead object.
    MDPrincipale = prima;
    EXPECT_EQ(testo, "3,500 EUR");
}

TEST(FormatiGriglia, InterpretaIlTestoImmesso) {
    struct Caso { QVariant immesso; TipoDato tipo; bool ok; QVariant atteso; };
    // With a comma present the dots are thousands separators; "12.5" has a lone dot that is read
    // as the decimal point, and "1.234.567" has two that are not. Blank text becomes NULL for a
    // number, but an empty text stays a text. "1,5" is refused as an integer instead of being
    // rounded, and 31 February is refused instead of rolling into March.
    const Caso casi[] = {
        {QString("1.234,50"), TipoDato::Decimale, true, dec("1234.50")},
        {QString("12.5"), TipoDato::Decimale, true, dec("12.5")},
        {QString("€ 1.234.567"), TipoDato::Decimale, true, dec("1234567")},
        {QString("abc"), TipoDato::Decimale, false, {}},
        {QString("  "), TipoDato::Decimale, true, QVariant()},
        {QString("12"), TipoDato::Intero, true, 12},
        {QString("1,5"), TipoDato::Intero, false, {}},
        {QString("01/03/2024"), TipoDato::Data, true, QDate(2024, 3, 1)},
        {QString("2024-03-01"), TipoDato::Data, true, QDate(2024, 3, 1)},
        {QString("31/02/2024"), TipoDato::Data, false, {}},
        {QDate(2024, 3, 1), TipoDato::Data, true, QDate(2024, 3, 1)},
        {QString(""), TipoDato::Testo, true, QString("")},
        {QString("si"), TipoDato::Booleano, true, true},
        {Qt::Checked, TipoDato::Booleano, true, true},
    };
    for (const Caso& c : casi) {
        // A marker value, to show that a refused input leaves the result as it was.
        QVariant out(QStringLiteral("intatto"));
        EXPECT_EQ(formati::interpreta(c.immesso, c.tipo, out), c.ok) << c.immesso.toString().toStdString();
        if (!c.ok) {
            EXPECT_EQ(out.toString(), "intatto");
        } else if (c.atteso.isNull()) {
            EXPECT_TRUE(out.isNull()) << c.immesso.toString().toStdString();
        } else {
            EXPECT_EQ(formati::confronta(out, c.atteso), 0) << c.immesso.toString().toStdString();
            // confronta treats equal numbers of different types as the same, so the type needs a
            // check of its own.
            EXPECT_EQ(out.metaType(), c.atteso.metaType()) << c.immesso.toString().toStdString();
        }
    }
}

TEST(FormatiGriglia, OrdineDeiValori) {
    struct Caso { QVariant a, b; int atteso; };
    // NULL sorts before any value here and equals another NULL. A plain date counts as midnight,
    // so 2 January comes after 1 January at 23:00. Texts are compared without regard to case
    // first, which puts "abc" before "ABD"; case decides only between texts that are otherwise
    // equal.
    const Caso casi[] = {
        {QVariant(), 0, -1},
        {QVariant(), QVariant(), 0},
        {dec("2"), 10, -1},
        {dec("2.50"), 2.5, 0},
        {QDate(2024, 1, 2), QDateTime(QDate(2024, 1, 1), QTime(23, 0)), 1},
        {QString("abc"), QString("ABD"), -1},
        {QString("Rossi"), QString("rossi"), -1},
        {false, true, -1},
    };
    for (const Caso& c : casi) {
        const int x = formati::confronta(c.a, c.b);
        // The comparison promises a sign and not a fixed number, so the result is reduced to -1, 0
        // or 1.
        EXPECT_EQ(x < 0 ? -1 : (x > 0 ? 1 : 0), c.atteso) << c.a.toString().toStdString() << " " << c.b.toString().toStdString();
    }
}

TEST(FormatiGriglia, MascheraComeFormatoDelFoglio) {
    // Literal text goes into double quotes, and the eight decimals become two fixed and six
    // optional. The second section puts the minus before the euro sign, as the grid does. A mask
    // without literals passes unchanged.
    EXPECT_EQ(formati::formatoExcel(TMDPrincipale::FormatoDisplayPredefinito),
              QString::fromUtf8("\"€ \"#,##0.00######;\"-€ \"#,##0.00######"));
    EXPECT_EQ(formati::formatoExcel("#,##0.00"), "#,##0.00");
    EXPECT_EQ(formati::formatoExcel("'Tot: '0"), "\"Tot: \"0");
}
