// Closed job orders' times and costs: the warning threshold, durations past
// a day, times per piece or summed, the times tree and the two windows.
#include "../AvanzamentoTestComune.h"
#include "core/Dialoghi.h"
#include "core/grid/KvaGriglia.h"
#include "shopfloor/analisi/TFormRiepilogoCosti.h"
#include "shopfloor/analisi/TFormRiepilogoTempi.h"
#include "shopfloor/analisi/riepilogoCommesse.h"
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

namespace rc = riepilogoCommesse;

namespace {

class RiepilogoCommesseTest : public AvanzamentoDbTest {
protected:
    void SetUp() override {
        AvanzamentoDbTest::SetUp();
        creaCommessa("C2", "PRD", 5);
        db().execScript(
            "UPDATE commesse SET chiusa = true, data_avvio = '2026-03-02', tempo_standard = 14.5;"
            "UPDATE commesse SET rilevazione_tempi_non_significativa = true, quantita_prodotta = 10"
            "  WHERE codice_commessa = 'C2';"
            "UPDATE bolle_di_lavoro SET totale_tempo_lavorazioni = 6000, totale_tempo_sospensioni = 600,"
            "  quantita_prodotta_bolla = 10 WHERE fase = 10;"
            "INSERT INTO costi_x_articolo (codice_articolo, revisione_articolo, costo_standard_mo) VALUES ('PRD', 0, 20);"
            "INSERT INTO valorizzazione_attivita_x_commessa (codice_commessa, costo_mo, costo_mp)"
            "  VALUES ('C1', 22.01, 3), ('C2', 22, 4);");
    }
};

}  // namespace

TEST(RiepilogoCommesseRegole, SogliaEDurate) {
    struct Caso { const char* costo; int atteso; };
    for (auto c : {Caso{"22", 0}, {"22.01", 1}, {"17.99", 1}, {"18", 0}, {"20", 0}})
        EXPECT_EQ(rc::warning(QVariant::fromValue(Decimal(c.costo)), QVariant::fromValue(Decimal(20)), Decimal(10)), c.atteso) << c.costo;
    EXPECT_EQ(rc::warning(QVariant(), QVariant::fromValue(Decimal(20)), Decimal(10)), 1);
    struct Durata { double minuti; const char* testo; };
    for (auto d : {Durata{1500, "25:00:00"}, {61.5, "1:01:30"}, {0, "0:00:00"}, {14.5, "0:14:30"}})
        EXPECT_EQ(rc::formatoDurata(d.minuti), d.testo) << d.minuti;
    EXPECT_EQ(rc::formatoDurata(QVariant()), "");
}

TEST_F(RiepilogoCommesseTest, TempiPerPezzoOSommatiEAlbero) {
    RowSet t = rc::leggiTempi(db(), 2026, false);
    ASSERT_EQ(t.rowCount(), 2);
    // C1 produced nothing: its tickets' recorded times summed (seconds).
    EXPECT_EQ(t.at(0, "codice_commessa").asString(), "C1");
    EXPECT_EQ(t.at(0, "totale_tempo_lavorazioni").asDecimal(), Decimal(6000));
    // C2: 6000 s over 10 pieces = 10 minutes per piece.
    EXPECT_EQ(t.at(1, "totale_tempo_lavorazioni").asDecimal(), Decimal(10));
    EXPECT_EQ(t.at(1, "totale_tempo_lavorazioni_hms").asString(), "0:10:00");
    EXPECT_EQ(t.at(0, "tempo_standard_hms").asString(), "0:14:30");
    EXPECT_EQ(rc::leggiTempi(db(), 2026, true).rowCount(), 1);
    EXPECT_EQ(rc::leggiTempi(db(), 2025, false).rowCount(), 0);

    // The tree: the job order's node and one per phase, times in minutes per piece.
    const RowSet a = rc::leggiAlberoTempi(db(), "C2");
    ASSERT_EQ(a.rowCount(), 4);
    EXPECT_EQ(a.at(0, "id_nodo_padre").asInteger(), 0);
    EXPECT_EQ(a.at(1, "id_nodo_padre").asInteger(), a.at(0, "id_nodo").asInteger());
    EXPECT_EQ(a.at(1, "fase").asInteger(), 10);
    EXPECT_EQ(a.at(1, "tempo_netto_lavorazione").asDecimal(), Decimal(10));
    EXPECT_EQ(a.at(0, "tempo_standard").asDecimal(), Decimal("14.5"));   // 5 + 7.5 + 2
    db().exec("DELETE FROM valorizzazione_attivita_x_commessa WHERE codice_commessa = 'C2'");
    EXPECT_TRUE(rc::leggiAlberoTempi(db(), "C2").isEmpty());
}

TEST_F(RiepilogoCommesseTest, FinestraTempiAvvisaSenzaValorizzazione) {
    db().exec("DELETE FROM valorizzazione_attivita_x_commessa WHERE codice_commessa = 'C1'");
    TFormRiepilogoTempi f;
    EXPECT_EQ(f.edAnnoEsercizio->value(), 2026);
    f.ckSoloSignificative->setChecked(false);
    f.btnCalcola->click();
    ASSERT_EQ(f.Commesse().rowCount(), 2);
    f.CalcolaCommessa(1);   // C2, valued
    EXPECT_EQ(f.tlAlbero->topLevelItemCount(), 1);
    EXPECT_EQ(f.tlAlbero->topLevelItem(0)->childCount(), 3);
    EXPECT_EQ(f.Bolle().rowCount(), 4);   // every ticket, the launch one too
    risposte().push(QVariant());
    f.CalcolaCommessa(0);   // C1, not valued
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].testo, "Valorizzazione non riuscita, controllare chiusura Commessa");
    EXPECT_EQ(f.tlAlbero->topLevelItemCount(), 0);
    EXPECT_FALSE(QApplication::overrideCursor());
}

TEST_F(RiepilogoCommesseTest, FinestraCostiSegnalaFuoriSoglia) {
    TFormRiepilogoCosti f;
    f.ckSoloSignificative->setChecked(false);
    f.edSoglia->setValue(10);
    f.btnMostra->click();
    ASSERT_EQ(f.Commesse().rowCount(), 2);
    EXPECT_EQ(f.Commesse().at(0, "warning").asInteger(), 1);   // 22.01
    EXPECT_EQ(f.Commesse().at(1, "warning").asInteger(), 0);   // 22
    EXPECT_EQ(f.Commesse().at(0, "costo_mp_unitario").asDecimal(), Decimal(3));
    f.ckSoloSignificative->setChecked(true);
    f.btnCalcola->click();
    EXPECT_EQ(f.Commesse().rowCount(), 1);
    f.edAnnoEsercizio->setValue(2025);
    f.btnCalcola->click();
    EXPECT_EQ(f.Commesse().rowCount(), 0);
}
