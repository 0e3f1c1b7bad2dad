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
#include <QBrush>
#include <QSet>
#include <QTreeView>
#include <QTreeWidget>

namespace rc = riepilogoCommesse;

namespace {

// Tests the times and costs of closed job orders, first through the rc functions and then through
// the two forms built on them. The fixture closes C1 and C2 with data that differ on purpose: C2
// has 10 pieces and is flagged as not significant, C1 has no produced pieces, and their labour
// costs fall on either side of the 10% threshold. A job order needs its valuation row to get a
// times tree, so several tests delete that row to reach the empty or warning path.
class RiepilogoCommesseTest : public AvanzamentoDbTest {
protected:
    void SetUp() override {
        AvanzamentoDbTest::SetUp();
        creaCommessa("C2", "PRD", 5);
        // C2 must exist before this script, because the first UPDATE has no filter and touches the
        // job orders present at that moment. The tickets of phase 10 get 6000 seconds of work, the
        // figure behind the times expected below.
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
    // The standard is 20 and the threshold 10%, so the accepted range is 18 to 22 with both ends
    // included. Costs are written as text and turned into Decimal to keep 22 and 22.01 exact at
    // the edge.
    struct Caso { const char* costo; int atteso; };
    for (auto c : {Caso{"22", 0}, {"22.01", 1}, {"17.99", 1}, {"18", 0}, {"20", 0}})
        EXPECT_EQ(rc::warning(QVariant::fromValue(Decimal(c.costo)), QVariant::fromValue(Decimal(20)), Decimal(10)), c.atteso) << c.costo;
    // A missing cost raises the warning too, instead of passing as within range.
    EXPECT_EQ(rc::warning(QVariant(), QVariant::fromValue(Decimal(20)), Decimal(10)), 1);
    struct Durata { double minuti; const char* testo; };
    // Minutes become hours, minutes and seconds without wrapping at a day: 1500 gives 25:00:00.
    // Half a minute becomes 30 seconds, as in 61.5 = 1:01:30, and the hours have no leading zero.
    for (auto d : {Durata{1500, "25:00:00"}, {61.5, "1:01:30"}, {0, "0:00:00"}, {14.5, "0:14:30"}})
        EXPECT_EQ(rc::formatoDurata(d.minuti), d.testo) << d.minuti;
    EXPECT_EQ(rc::formatoDurata(QVariant()), "");
}

TEST_F(RiepilogoCommesseTest, TempiPerPezzoOSommatiEAlbero) {
    // The last argument keeps the significant job orders only, so false is needed to see C2. The
    // same column then holds a sum in seconds for C1 and minutes per piece for C2, because there
    // are no pieces to divide by in the first case.
    RowSet t = rc::leggiTempi(db(), 2026, false);
    ASSERT_EQ(t.rowCount(), 2);
    // C1 produced nothing: its tickets' recorded times summed (seconds).
    EXPECT_EQ(t.at(0, "codice_commessa").asString(), "C1");
    EXPECT_EQ(t.at(0, "totale_tempo_lavorazioni").asDecimal(), Decimal(6000));
    // C2: 6000 s over 10 pieces = 10 minutes per piece.
    EXPECT_EQ(t.at(1, "totale_tempo_lavorazioni").asDecimal(), Decimal(10));
    EXPECT_EQ(t.at(1, "totale_tempo_lavorazioni_hms").asString(), "0:10:00");
    EXPECT_EQ(t.at(0, "tempo_standard_hms").asString(), "0:14:30");
    // C2 carries the flag set in SetUp and drops out, leaving C1.
    EXPECT_EQ(rc::leggiTempi(db(), 2026, true).rowCount(), 1);
    EXPECT_EQ(rc::leggiTempi(db(), 2025, false).rowCount(), 0);

    // The tree: the job order's node and one per phase, times in minutes per piece.
    const RowSet a = rc::leggiAlberoTempi(db(), "C2");
    ASSERT_EQ(a.rowCount(), 4);
    EXPECT_EQ(a.at(0, "id_nodo_padre").asInteger(), 0);
    // Rows are linked by id: a phase points to its job order's id_nodo, and the root has 0 as
    // parent.
    EXPECT_EQ(a.at(1, "id_nodo_padre").asInteger(), a.at(0, "id_nodo").asInteger());
    EXPECT_EQ(a.at(1, "fase").asInteger(), 10);
    // 6000 seconds / 10 pieces / 60 = 10 minutes.
    EXPECT_EQ(a.at(1, "tempo_netto_lavorazione").asDecimal(), Decimal(10));
    EXPECT_EQ(a.at(0, "tempo_standard").asDecimal(), Decimal("14.5"));   // 5 + 7.5 + 2
    // Without its valuation the job order gives no rows at all, not even the root.
    db().exec("DELETE FROM valorizzazione_attivita_x_commessa WHERE codice_commessa = 'C2'");
    EXPECT_TRUE(rc::leggiAlberoTempi(db(), "C2").isEmpty());
}

TEST_F(RiepilogoCommesseTest, FinestraTempiAvvisaSenzaValorizzazione) {
    db().exec("DELETE FROM valorizzazione_attivita_x_commessa WHERE codice_commessa = 'C1'");
    TFormRiepilogoTempi f;
    EXPECT_EQ(f.edAnnoEsercizio->value(), 2026);
    // C2 is flagged as not significant and would be missing from the list, shifting the row
    // numbers used below.
    f.ckSoloSignificative->setChecked(false);
    f.btnCalcola->click();
    ASSERT_EQ(f.Commesse().rowCount(), 2);
    // The argument is the row in Commesse(), where C1 comes first.
    f.CalcolaCommessa(1);   // C2, valued
    EXPECT_EQ(f.tlAlbero->topLevelItemCount(), 1);
    EXPECT_EQ(f.tlAlbero->topLevelItem(0)->childCount(), 3);
    EXPECT_EQ(f.Bolle().rowCount(), 4);   // every ticket, the launch one too
    risposte().push(QVariant());
    f.CalcolaCommessa(0);   // C1, not valued
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].testo, "Valorizzazione non riuscita, controllare chiusura Commessa");
    // The failed calculation also clears the tree, so C2's times do not stay on screen under C1.
    EXPECT_EQ(f.tlAlbero->topLevelItemCount(), 0);
    EXPECT_FALSE(QApplication::overrideCursor());
}

TEST_F(RiepilogoCommesseTest, AlberoTempiConLeSottocommesseEIcone) {
    // C1 was made for C2's sub-assembly by the same planning.
    db().exec("INSERT INTO legami_pianificazione (id_ppp, codice_commessa, livello_legame) VALUES (5, 'C2', NULL),"
              " (5, 'C1', 1)");
    const RowSet a = rc::leggiAlberoTempi(db(), "C2");
    ASSERT_EQ(a.rowCount(), 8);   // C2 and its 3 phases, then C1 and its 3
    // The sub-job order follows the parent's phases. It hangs from C2's root, not from a phase,
    // and its own phases go one level deeper.
    EXPECT_EQ(a.at(4, "codice_commessa").asString(), "C1");
    EXPECT_EQ(a.at(4, "tipo_codice").asInteger(), 0);
    EXPECT_EQ(a.at(4, "id_nodo_padre").asInteger(), a.at(0, "id_nodo").asInteger());
    EXPECT_EQ(a.at(4, "fase").asInteger(), 0);
    EXPECT_EQ(a.at(4, "livello").asInteger(), 1);
    EXPECT_EQ(a.at(5, "id_nodo_padre").asInteger(), a.at(4, "id_nodo").asInteger());
    EXPECT_EQ(a.at(5, "livello").asInteger(), 2);
    // Parents are found by id, so numbering must go on across the subtree; ids starting again for
    // C1 would attach its phases to C2's nodes.
    QSet<int> id;
    for (int i = 0; i < a.rowCount(); ++i) id.insert(a.at(i, "id_nodo").asInteger());
    EXPECT_EQ(id.size(), 8);

    TFormRiepilogoTempi f;
    f.ckSoloSignificative->setChecked(false);
    f.btnCalcola->click();
    ASSERT_EQ(f.Commesse().at(1, "codice_commessa").asString(), "C2");
    // "Calc" is a button in its cell.
    emit f.gridCommesse->vista()->clicked(f.gridCommesse->indiceVista(1, f.gridCommesse->modello()->colonnaDi("calc")));
    ASSERT_EQ(f.tlAlbero->topLevelItemCount(), 1);
    QTreeWidgetItem* radice = f.tlAlbero->topLevelItem(0);
    ASSERT_EQ(radice->childCount(), 4);
    // The item's user data tells the kinds of node apart: 0 for a job order, 1 for a phase.
    EXPECT_EQ(radice->data(0, Qt::UserRole).toInt(), 0);
    EXPECT_EQ(radice->child(0)->data(0, Qt::UserRole).toInt(), 1);
    EXPECT_FALSE(radice->child(0)->icon(0).isNull());
    // Three phases come first, so the sub-job order is the fourth child; its text is the article
    // code.
    QTreeWidgetItem* sotto = radice->child(3);
    EXPECT_EQ(sotto->text(0), "PRD");
    EXPECT_EQ(sotto->data(0, Qt::UserRole).toInt(), 0);
    EXPECT_EQ(sotto->childCount(), 3);
    EXPECT_TRUE(sotto->isExpanded());

    // A sub-job order not valued gives no subtree.
    db().exec("DELETE FROM valorizzazione_attivita_x_commessa WHERE codice_commessa = 'C1'");
    EXPECT_EQ(rc::leggiAlberoTempi(db(), "C2").rowCount(), 4);
}

TEST_F(RiepilogoCommesseTest, FinestraCostiSegnalaFuoriSoglia) {
    TFormRiepilogoCosti f;
    f.ckSoloSignificative->setChecked(false);
    f.edSoglia->setValue(10);
    f.btnMostra->click();
    ASSERT_EQ(f.Commesse().rowCount(), 2);
    EXPECT_EQ(f.Commesse().at(0, "warning").asInteger(), 1);   // 22.01
    // C2 made 10 pieces and still passes, so its 22 is compared as it stands: divided by 10 it
    // would be 2.2, far below 18.
    EXPECT_EQ(f.Commesse().at(1, "warning").asInteger(), 0);   // 22
    EXPECT_EQ(f.Commesse().at(0, "costo_mp_unitario").asDecimal(), Decimal(3));
    // "Att" shows the warning picture alone; "Std MO" stands on light cyan.
    KvaRowSetModel* m = f.gridCommesse->modello();
    const int att = m->colonnaDi("warning");
    EXPECT_EQ(m->data(m->index(0, att), KvaRowSetModel::RuoloImmagine).toInt(), 48);
    EXPECT_EQ(m->data(m->index(1, att), KvaRowSetModel::RuoloImmagine).toInt(), -1);
    // The flag's number stays out of the cell's text, otherwise it would appear beside the
    // picture.
    EXPECT_EQ(m->data(m->index(0, att)).toString(), "");
    EXPECT_EQ(m->data(m->index(0, m->colonnaDi("costo_standard_mo")), Qt::BackgroundRole).value<QBrush>().color(),
              QColor(223, 255, 255));
    // With the filter on, C2 goes and C1 remains; the year 2025 then leaves nothing.
    f.ckSoloSignificative->setChecked(true);
    f.btnCalcola->click();
    EXPECT_EQ(f.Commesse().rowCount(), 1);
    f.edAnnoEsercizio->setValue(2025);
    f.btnCalcola->click();
    EXPECT_EQ(f.Commesse().rowCount(), 0);
}
