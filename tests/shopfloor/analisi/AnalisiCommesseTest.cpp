// The open job orders' hours and feasibility levels.
#include "../AvanzamentoTestComune.h"
#include "core/Stili.h"
#include "core/grid/KvaGriglia.h"
#include "shopfloor/analisi/TFormAnalisiCommesse.h"
#include "shopfloor/analisi/analisiCommesse.h"
#include <QPushButton>

namespace an = analisiCommesse;

namespace {

class AnalisiCommesseTest : public AvanzamentoDbTest {
protected:
    // Adds a record starting at 08:00 on the ticket of the given phase of C1. The end arrives as
    // text, hence the cast; "2026-03-03 09:00" makes one hour worked.
    void lavorazione(int id, int fase, const char* fine) {
        db().exec("INSERT INTO lavorazioni (id_lavorazione, codice_bolla_lavoro, data_ora_inizio, data_ora_fine)"
                  " VALUES (:id, :b, '2026-03-03 08:00', CAST(:f AS timestamp))",
                  {{"id", id}, {"b", bolla("C1", fase)}, {"f", fine}});
    }
};

}  // namespace

// Width and height are scaled separately, each by its own side of the screen: 1280 x 864 turns
// 1000 x 1000 into 1250 x 1125. At 1920 x 1080 the size stays as it is.
TEST(AnalisiCommesseRegole, DimensioniPerSchermoEStili) {
    struct Caso { QSize schermo; QSize attesa; };
    for (auto c : {Caso{{1152, 864}, {1125, 1125}}, {{1280, 1024}, {1250, 1250}}, {{1920, 1080}, {1000, 1000}},
                   {{1280, 864}, {1250, 1125}}})
        EXPECT_EQ(an::dimensionePerSchermo({1000, 1000}, c.schermo), c.attesa) << c.schermo.width();
    struct Livello { QVariant livello; const char* stile; int icona; };
    // Only levels 1 to 3 have a style and a picture. Zero, an unknown 7 and a null all give an
    // empty style and -1.
    for (const auto& c : {Livello{1, "cxStyleContentTempiNonOk", 48}, {2, "cxStyleContentTempiNonOkArgento", 48},
                          {3, "cxStyleDisponibilitaMagazzino", 54}, {0, "", -1}, {7, "", -1}, {QVariant(), "", -1}}) {
        EXPECT_EQ(an::stileLivello(c.livello), c.stile) << c.livello.toInt();
        EXPECT_EQ(an::iconaLivello(c.livello), c.icona) << c.livello.toInt();
    }
    // Level 2: bold red on silver.
    const StileCella& due = Stili::cella("cxStyleContentTempiNonOkArgento");
    EXPECT_EQ(due.sfondo, Stili::Colori::Argento);
    EXPECT_EQ(due.testo, Stili::Colori::Rosso);
    EXPECT_TRUE(due.grassetto);
}

// Three records on one phase must add up their worked hours without repeating the phase's
// theoretical ones, as a plain join of tickets and records would do.
TEST_F(AnalisiCommesseTest, UnaFaseConTreLavorazioniContaLeSueOreUnaVolta) {
    db().exec("UPDATE bolle_di_lavoro SET codice_risorsa_tecnologica_associata = 'M1'"
              " WHERE codice_commessa = 'C1' AND fase IN (10, 20)");
    for (int id : {1, 2, 3}) lavorazione(id, 10, "2026-03-03 09:00");
    // (5 + 7.5 + 2) minutes x 10 pieces = 145 minutes.
    TFormAnalisiCommesse f;
    ASSERT_EQ(f.Commesse().rowCount(), 1);
    // 145 / 60 = 2.4167, rounded to 2.42. The worked time is three records of one hour.
    EXPECT_EQ(f.Commesse().at(0, "ore_teoriche").asDecimal(), Decimal("2.42"));
    EXPECT_EQ(f.Commesse().at(0, "tempo_lavorato").asDecimal(), Decimal(3));
    RowSet b = an::leggiBolle(db(), "C1");
    ASSERT_EQ(b.rowCount(), 2);
    // Phase 10 alone: 5 minutes x 10 pieces = 50 minutes, 0.83 hours. Counted once per record it
    // would be 2.5.
    EXPECT_EQ(b.at(0, "ore_teoriche").asDecimal(), Decimal("0.83"));
    EXPECT_EQ(b.at(0, "tempo_lavorato").asDecimal(), Decimal(3));
    // Opening the window does not work out the levels. They stay null until the button is pressed,
    // which also writes the rows counted below.
    EXPECT_TRUE(f.Commesse().at(0, "la").isNull());
    f.btnAggiornaDati->click();
    EXPECT_EQ(f.Commesse().at(0, "la").asInteger(), 1);
    KvaRowSetModel* m = f.gridCommesse->modello();
    // The level appears as a picture only: the cell's image is the one iconaLivello() gives for
    // level 1, and its text is empty.
    EXPECT_EQ(m->data(m->index(0, m->colonnaDi("la")), KvaRowSetModel::RuoloImmagine).toInt(), 48);
    EXPECT_EQ(m->data(m->index(0, m->colonnaDi("la"))).toString(), "");
    EXPECT_EQ(conta("SELECT count(*) FROM analisi_fattibilita_commesse WHERE codice_commessa = 'C1'"), 3);
    // The grid must accept repaints again once the refresh is over, or it would go on showing the
    // old rows.
    EXPECT_TRUE(f.gridCommesse->updatesEnabled());
    EXPECT_EQ(f.windowTitle(), "FormAnalisiCommesse");
}
