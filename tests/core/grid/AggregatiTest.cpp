/*
 * Covers the figures under a grid, the grouping of its rows and its CSV output. Totals are worked
 * out in Decimal from values of mixed types and skip NULLs. Grouping asks a callback for the value
 * of a row at a level and nests row numbers by it. The CSV functions quote fields and put the
 * header before the rows.
 */
#include "core/grid/Aggregati.h"
#include "core/grid/Esportazione.h"
#include "RigheProva.h"
#include <gtest/gtest.h>

using prova::dec;

namespace {
// Decimal is a type of this program that QVariant's toString() may not know, so it is turned into
// text by its own method; the scale stays visible, as in "1.50".
QString testo(const QVariant& v) {
    if (v.metaType() == QMetaType::fromType<Decimal>()) return v.value<Decimal>().toString();
    return v.toString();
}
}  // namespace

TEST(SommeGriglia, SommaEsattaInDecimale) {
    QList<QVariant> decimi;
    for (int i = 0; i < 10; ++i) decimi << dec("0.1");
    // Ten times 0.1 added as doubles gives 0.9999999999999999; the Decimal sum is exact and keeps
    // one decimal place.
    EXPECT_EQ(testo(aggregati::calcola(TipoSomma::Somma, decimi)), "1.0");

    // Values as they come from different column types; NULLs are skipped.
    const QList<QVariant> misti = {dec("1234.505"), 3, QVariant(), 0.1, dec("-0.005")};
    // 1234.505 + 3 + 0.1 - 0.005 = 1237.600. The double counts as exactly 0.1, and the result
    // keeps the three places of the finest value.
    EXPECT_EQ(testo(aggregati::calcola(TipoSomma::Somma, misti)), "1237.600");
    // An empty sum is 0, unlike the mean, minimum and maximum of nothing, which are empty.
    EXPECT_EQ(testo(aggregati::calcola(TipoSomma::Somma, {})), "0");
}

TEST(SommeGriglia, ConteggioMediaMinimoMassimo) {
    struct Caso { TipoSomma tipo; QList<QVariant> valori; const char* atteso; };
    // NULLs don't count, so {1, NULL, 3} has a count of 2. A mean that doesn't come out even is
    // cut to six places: 4 / 3 gives 1.333333. Minimum and maximum compare numbers across types,
    // so the integer 30 beats the decimal 5, and they also work on dates and texts.
    const Caso casi[] = {
        {TipoSomma::Conteggio, {1, QVariant(), 3}, "2"},
        {TipoSomma::Conteggio, {}, "0"},
        {TipoSomma::Media, {dec("1.00"), dec("2.00")}, "1.50"},
        {TipoSomma::Media, {1, 1, 2}, "1.333333"},
        {TipoSomma::Media, {QVariant()}, ""},
        {TipoSomma::Minimo, {dec("5"), dec("-2.5"), QVariant(), 3}, "-2.5"},
        {TipoSomma::Massimo, {dec("5"), dec("-2.5"), 30}, "30"},
        {TipoSomma::Massimo, {QDate(2024, 1, 5), QDate(2023, 12, 31)}, "2024-01-05"},
        {TipoSomma::Minimo, {QString("beta"), QString("Alfa")}, "Alfa"},
        {TipoSomma::Minimo, {}, ""},
    };
    for (const Caso& c : casi) EXPECT_EQ(testo(aggregati::calcola(c.tipo, c.valori)), c.atteso) << c.atteso;
}

TEST(SommeGriglia, RaggruppaSuDueLivelli) {
    // rows:          0       1       2       3         4       5
    const QVariantList cliente = {"Rossi", "bianchi", "Rossi", QVariant(), "Bianchi", "Rossi"};
    const QVariantList anno = {2024, 2023, 2023, 2024, 2023, 2024};
    const std::vector<int> righe = {0, 1, 2, 3, 4, 5};
    // Level 0 groups by customer and level 1 by year within the customer.
    const auto gruppi = aggregati::raggruppa(righe, 2, [&](int r, int livello) {
        return livello == 0 ? cliente[r] : anno[r];
    });
    // NULL first; "bianchi" and "Bianchi" differ only in case, so they are
    // two groups, in case-insensitive order.
    ASSERT_EQ(gruppi.size(), 4u);
    EXPECT_TRUE(gruppi[0].valore.isNull());
    EXPECT_EQ(gruppi[1].valore.toString(), "Bianchi");
    EXPECT_EQ(gruppi[2].valore.toString(), "bianchi");
    EXPECT_EQ(gruppi[3].valore.toString(), "Rossi");
    // Groups hold the original row numbers in their original order, not positions within the
    // group. Rossi has rows 0, 2 and 5; by year they split into {2} for 2023 and {0, 5} for 2024.
    EXPECT_EQ(gruppi[3].righe, (std::vector<int>{0, 2, 5}));
    ASSERT_EQ(gruppi[3].sottogruppi.size(), 2u);
    EXPECT_EQ(gruppi[3].sottogruppi[0].valore.toInt(), 2023);
    EXPECT_EQ(gruppi[3].sottogruppi[0].righe, (std::vector<int>{2}));
    EXPECT_EQ(gruppi[3].sottogruppi[1].righe, (std::vector<int>{0, 5}));
    // With no levels there are no groups, not one group holding all the rows.
    EXPECT_TRUE(aggregati::raggruppa(righe, 0, [](int, int) { return QVariant(); }).empty());
}

TEST(EsportazioneCSV, ValoriTraVirgoletteSeparatiDaPuntoEVirgola) {
    // Fields are quoted even when they don't need it, and a quote inside a field is doubled.
    EXPECT_EQ(esportazione::rigaCSV({"a", "b"}), "\"a\";\"b\"");
    EXPECT_EQ(esportazione::rigaCSV({"di \"buona\" qualità", "x;y", ""}),
              QString::fromUtf8("\"di \"\"buona\"\" qualità\";\"x;y\";\"\""));

    TabellaEsportazione t;
    t.colonne = {{"Codice", TipoDato::Testo, {}, -1}, {"Importo", TipoDato::Decimale, {}, -1}};
    // The texts and the values of the same cells differ on purpose: the CSV must show "1.234,50"
    // from the texts, not 1234.50 from the values.
    t.testi = {{"A\"1", "1.234,50"}, {"B;2", ""}};
    t.valori = {{QString("A\"1"), dec("1234.50")}, {QString("B;2"), QVariant()}};
    // Each line ends in CR LF, the last one included.
    EXPECT_EQ(esportazione::testoCSV(t),
              "\"Codice\";\"Importo\"\r\n\"A\"\"1\";\"1.234,50\"\r\n\"B;2\";\"\"\r\n");
}

TEST(EsportazioneCSV, EstensioneDelFile) {
    struct Caso { const char* file; const char* atteso; };
    // Only the last extension of the file name is replaced: "b.tar.gz" becomes "b.tar.csv". The
    // dot in the folder "/tmp/a.b" isn't taken for one.
    for (auto [file, atteso] : {Caso{"/tmp/a/b.xls", "/tmp/a/b.csv"}, {"/tmp/a/b", "/tmp/a/b.csv"},
                                {"/tmp/a.b/c", "/tmp/a.b/c.csv"}, {"b.tar.gz", "b.tar.csv"},
                                {"rel/b.txt", "rel/b.csv"}})
        EXPECT_EQ(esportazione::conEstensione(file, "csv"), atteso) << file;
}
