// The open job orders' hours and feasibility levels.
#include "../AvanzamentoTestComune.h"
#include "core/grid/KvaGriglia.h"
#include "shopfloor/analisi/TFormAnalisiCommesse.h"
#include "shopfloor/analisi/analisiCommesse.h"
#include <QPushButton>

namespace an = analisiCommesse;

namespace {

class AnalisiCommesseTest : public AvanzamentoDbTest {
protected:
    void lavorazione(int id, int fase, const char* fine) {
        db().exec("INSERT INTO lavorazioni (id_lavorazione, codice_bolla_lavoro, data_ora_inizio, data_ora_fine)"
                  " VALUES (:id, :b, '2026-03-03 08:00', CAST(:f AS timestamp))",
                  {{"id", id}, {"b", bolla("C1", fase)}, {"f", fine}});
    }
};

}  // namespace

TEST(AnalisiCommesseRegole, DimensioniPerSchermoEStili) {
    struct Caso { QSize schermo; QSize attesa; };
    for (auto c : {Caso{{1152, 864}, {1125, 1125}}, {{1280, 1024}, {1250, 1250}}, {{1920, 1080}, {1000, 1000}},
                   {{1280, 864}, {1250, 1125}}})
        EXPECT_EQ(an::dimensionePerSchermo({1000, 1000}, c.schermo), c.attesa) << c.schermo.width();
    EXPECT_EQ(an::stileLivello(1), "cxStyleContentTempiNonOk");
    EXPECT_EQ(an::stileLivello(3), "cxStyleDisponibilitaMagazzino");
    EXPECT_EQ(an::stileLivello(0), "");
    EXPECT_EQ(an::stileLivello(QVariant()), "");
}

TEST_F(AnalisiCommesseTest, UnaFaseConTreLavorazioniContaLeSueOreUnaVolta) {
    db().exec("UPDATE bolle_di_lavoro SET codice_risorsa_tecnologica_associata = 'M1'"
              " WHERE codice_commessa = 'C1' AND fase IN (10, 20)");
    for (int id : {1, 2, 3}) lavorazione(id, 10, "2026-03-03 09:00");
    // (5 + 7.5 + 2) minutes x 10 pieces = 145 minutes.
    TFormAnalisiCommesse f;
    ASSERT_EQ(f.Commesse().rowCount(), 1);
    EXPECT_EQ(f.Commesse().at(0, "ore_teoriche").asDecimal(), Decimal("2.42"));
    EXPECT_EQ(f.Commesse().at(0, "tempo_lavorato").asDecimal(), Decimal(3));
    RowSet b = an::leggiBolle(db(), "C1");
    ASSERT_EQ(b.rowCount(), 2);
    EXPECT_EQ(b.at(0, "ore_teoriche").asDecimal(), Decimal("0.83"));
    EXPECT_EQ(b.at(0, "tempo_lavorato").asDecimal(), Decimal(3));
    EXPECT_TRUE(f.Commesse().at(0, "la").isNull());
    f.btnAggiornaDati->click();
    EXPECT_EQ(f.Commesse().at(0, "la").asInteger(), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM analisi_fattibilita_commesse WHERE codice_commessa = 'C1'"), 3);
    EXPECT_TRUE(f.gridCommesse->updatesEnabled());
    EXPECT_EQ(f.windowTitle(), "FormAnalisiCommesse");
}
