/*
 * Checks small rules of the main window and the comparison of version numbers, using plain values
 * and no window. The Principale functions are static, so what must last between calls, such as the
 * typed keys or the logo's stop flag, is kept by the caller and passed in. The decimal separator
 * changes the process-wide locale instead.
 */
#include "core/forms/Principale.h"
#include "core/Versioni.h"
#include <QLocale>
#include <gtest/gtest.h>

TEST(Versioni, ConfrontoPerNumeriNonPerTesto) {
    struct Caso { const char* a; const char* b; int atteso; };
    const Caso casi[] = {
        {"1.0.10.0", "1.0.2.000", 1},    // as text it would be older
        {"1.0.2.0", "1.0.2.000", 0},
        {"1.0.2", "1.0.2.0", 0},         // missing parts count as 0
        {"10.0.0.1", "2.1.0.5", 1},
        {"2.0.9.12", "2.1.0.5", -1},
        {"1.0.3.0", "1.0.2.000", 1},
        {"1.0.2.1a", "1.0.2.1", 1},      // text after the digits breaks a tie
        {"", "0.0.0", 0},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(ConfrontaNumeriVersione(c.a, c.b), c.atteso) << c.a << " / " << c.b;
        // Swapping the arguments has to give the exact opposite, so the result must be 1, 0 or -1
        // and not just some signed number.
        EXPECT_EQ(ConfrontaNumeriVersione(c.b, c.a), -c.atteso) << c.b << " / " << c.a;
    }
}

TEST(RegolePrincipale, VersioneDataAlControlloAggiornamenti) {
    EXPECT_EQ(Principale::VersionePerControlloAggiornamenti("1.0.2.0"), "9.9.9.999");
    EXPECT_EQ(Principale::VersionePerControlloAggiornamenti("1.0.0.0"), "9.9.9.999");
    EXPECT_EQ(Principale::VersionePerControlloAggiornamenti("1.0.3.0"), "1.0.3.0");
    EXPECT_EQ(Principale::VersionePerControlloAggiornamenti("1.0.10.0"), "1.0.10.0");
}

TEST(RegolePrincipale, InElencoSoloUgualeEsatto) {
    const QStringList voci{"menuAvvio", "btnEsci"};
    EXPECT_TRUE(Principale::InElenco("btnEsci", voci));
    EXPECT_FALSE(Principale::InElenco("btnesci", voci));
    EXPECT_FALSE(Principale::InElenco("btnEsc", voci));
}

TEST(RegolePrincipale, PercorsoDelMenuInterrogazioni) {
    EXPECT_EQ(Principale::PercorsoMenu("Vendite/Mensili/Fatturato"), (QStringList{"Vendite", "Mensili", "Fatturato"}));
    EXPECT_EQ(Principale::PercorsoMenu("Fatturato"), QStringList{"Fatturato"});
    EXPECT_EQ(Principale::PercorsoMenu("A//B"), (QStringList{"A", "", "B"}));
}

TEST(RegolePrincipale, SequenzaDiCinqueTasti) {
    // The buffer slides over the last five keys: the leading xx drops out, the seventh and twelfth
    // keys each complete abcde, and a match does not empty it.
    QString memoria;
    int riconosciute = 0;
    for (QChar c : QString("xxabcdeabcde"))
        if (Principale::AggiungiTasto(memoria, c, "abcde")) ++riconosciute;
    EXPECT_EQ(riconosciute, 2);
    EXPECT_EQ(memoria, "abcde");

    // Not configured, or not five characters: never.
    QString m2, m3;
    for (QChar c : QString("NULLabc")) {
        EXPECT_FALSE(Principale::AggiungiTasto(m2, c, "NULL"));
        EXPECT_FALSE(Principale::AggiungiTasto(m3, c, "abc"));
    }
    EXPECT_TRUE(m2.isEmpty());
}

TEST(RegolePrincipale, IlLogoDimezzaLaDistanzaEFermaAlBordo) {
    // Window 1280 wide, picture 485: target 795, start just outside (1280).
    int left = 1280;
    bool fermo = false;
    QList<int> passi;
    while (!fermo && passi.size() < 50) passi << (left = Principale::PassoLogo(left, 485, 1280, fermo));
    // The distance is 1280 - 795 = 485, and half of it, cut to a whole number, is 242. Further
    // halving leaves 1 after nine ticks, so the limit of ten allows one more for the last pixel.
    EXPECT_EQ(passi.first(), 1280 - 242);
    EXPECT_EQ(left, 795);
    EXPECT_LE(passi.size(), 10);
    // Already there: one tick stops it; from the left it moves right.
    EXPECT_EQ(Principale::PassoLogo(795, 485, 1280, fermo), 795);
    EXPECT_TRUE(fermo);
    // Here 95 pixels remain, half is 47, and the flag left true by the previous call must be
    // written back to false.
    EXPECT_EQ(Principale::PassoLogo(700, 485, 1280, fermo), 747);
    EXPECT_FALSE(fermo);
}

TEST(RegolePrincipale, TestoBooleano) {
    struct Caso { const char* testo; bool atteso; };
    for (auto c : {Caso{"true", true}, {"TRUE", true}, {"false", false}, {"1", true}, {"0", false}, {"-2", true},
                   {"si", false}, {"", false}})
        EXPECT_EQ(Principale::TestoBooleano(c.testo, false), c.atteso) << c.testo;
    // The second argument is the answer for text that cannot be read as a boolean.
    EXPECT_TRUE(Principale::TestoBooleano("forse", true));
}

TEST(RegolePrincipale, SeparatoreDecimaleDelProcesso) {
    const QLocale prima;
    ASSERT_TRUE(Principale::ImpostaSeparatoreDecimale(u','));
    bool ok = false;
    EXPECT_DOUBLE_EQ(QLocale().toDouble("1,5", &ok), 1.5);
    EXPECT_TRUE(ok);
    ASSERT_TRUE(Principale::ImpostaSeparatoreDecimale(u'.'));
    EXPECT_DOUBLE_EQ(QLocale().toDouble("1.5", &ok), 1.5);
    // A refused separator leaves the locale of the previous call in force.
    EXPECT_FALSE(Principale::ImpostaSeparatoreDecimale(u'#'));
    EXPECT_EQ(QLocale().decimalPoint(), ".");
    QLocale::setDefault(prima);
}

TEST(RegolePrincipale, TestoDelPannelloDatabase) {
    EXPECT_EQ(Principale::TestoDatabase("db1", 5432, "kanvatra", "0.0.001"), "Database : db1:5432/kanvatra (0.0.001)");
}
