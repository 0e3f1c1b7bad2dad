#include "core/ListaLookup.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/ListaRevisioni.h"
#include "TendinaLookup.h"
#include "support/DbTest.h"
#include <gtest/gtest.h>

namespace {

// Two rows of articles in a grid whose "Rev" column is the core pick list:
// P has revisions 0, 2 and 1, Q only 5, R none.
class ListaRevisioniTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().execScript("INSERT INTO articoli (codice_articolo) VALUES ('P'), ('Q'), ('R');"
                        "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES"
                        " (901, 'P', 0), (902, 'P', 2), (903, 'P', 1), (904, 'Q', 5);");
        righe = db().query("SELECT codice_articolo, revisione_articolo FROM (VALUES ('P', 2), ('R', NULL))"
                           " AS t(codice_articolo, revisione_articolo)");
        revisioni = std::make_unique<ListaRevisioni>(db(), [this](int riga) {
            return riga >= 0 && riga < righe.rowCount() ? righe.at(riga, "codice_articolo").asString() : QString();
        });
        griglia.impostaRowSet(&righe);
        griglia.modello()->impostaColonne({{.campo = "codice_articolo", .didascalia = "Codice Articolo"},
                                           {.campo = "revisione_articolo", .didascalia = "Rev",
                                            .lookup = revisioni->lookup()}});
        griglia.resize(400, 200);
        griglia.show();
    }
    void TearDown() override {
        griglia.impostaRowSet(nullptr);
        DbTest::TearDown();
    }
    RowSet righe;
    std::unique_ptr<ListaRevisioni> revisioni;
    KvaGriglia griglia{nullptr, "gridRighe"};
};

}  // namespace

// The drop-down offers the row's article's revisions newest first, follows
// a change of the article, offers nothing without revisions, and shows a
// revision added meanwhile once the window reads the article's list again.
TEST_F(ListaRevisioniTest, LaTendinaSegueLArticoloDellaRiga) {
    EXPECT_EQ(tendinaLookup::offerti(&griglia, 0, "revisione_articolo"), (QStringList{"2", "1", "0"}));
    EXPECT_EQ(tendinaLookup::offerti(&griglia, 1, "revisione_articolo"), QStringList());
    EXPECT_TRUE(revisioni->prima("R").isNull());

    griglia.modello()->impostaValore(0, 0, "Q");
    EXPECT_EQ(tendinaLookup::offerti(&griglia, 0, "revisione_articolo"), (QStringList{"5"}));
    ASSERT_TRUE(tendinaLookup::scegli(&griglia, 0, "revisione_articolo", "5"));
    EXPECT_EQ(righe.at(0, "revisione_articolo").asInteger(), 5);

    db().exec("INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES (905, 'Q', 6)");
    EXPECT_EQ(tendinaLookup::offerti(&griglia, 0, "revisione_articolo"), (QStringList{"5"}));   // read once
    EXPECT_EQ(revisioni->prima("Q").toInt(), 6);
    EXPECT_EQ(tendinaLookup::offerti(&griglia, 0, "revisione_articolo"), (QStringList{"6", "5"}));
}
