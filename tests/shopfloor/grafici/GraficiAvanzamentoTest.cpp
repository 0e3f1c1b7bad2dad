// The job order's progress charts: pieces per phase with their serials, and
// worked against planned hours per typology.
#include "../AvanzamentoTestComune.h"
#include "core/grafici/BarraGrafico.h"
#include "core/grafici/LegendaGrafico.h"
#include "shopfloor/grafici/TFrameGraficoAvanzamentoCommessa.h"
#include "shopfloor/grafici/TFrameGraficoAvanzamentoTipologieCommesse.h"
#include "shopfloor/grafici/avanzamentoCommessa.h"
#include <QBarSeries>
#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QBarSet>
#include <QCheckBox>
#include <QToolButton>

namespace ac = avanzamentoCommessa;

namespace {

// Fixture for the chart tests. It adds to the shared shop-floor data a configuration setting and
// two typologies with worked hours, which a test asks for only when it needs them. The tests then
// load a chart frame with a list of job orders and compare three things that must agree: the row
// set behind the chart, the bar sets in the series and the value labels shown. Clicks on bars are
// simulated by calling the frame's click handler with indexes.
class GraficiAvanzamentoTest : public AvanzamentoDbTest {
protected:
    // Inserts the row, so it suits the first value a test needs; a later value is set with an
    // UPDATE, as the monocommessa test does.
    void configura(const char* valore) {
        db().exec("INSERT INTO sys_config_kanvatra (categoria, key, value)"
                  " VALUES ('PIANIFICAZIONE', 'GESTIONE MONOCOMMESSA', :v)",
                  {{"v", valore}});
    }
    // Typologies 1 (10 hours planned) and 2 (none), each worked 12 hours on
    // C1's phase-0 ticket.
    void tipologie() {
        // Standard times are stored in minutes: 600 is read back as 10 hours. The upsert fixes the
        // names even where the typologies already exist, because the labels are compared with
        // them, and C1's own rows are deleted first so that exactly these two remain.
        db().execScript(
            "INSERT INTO tipologia_lavorazione (tipologia_lavorazione, nome_tipologia, valorizzazione_costo_diretto)"
            "  VALUES (1, 'Progettazione', true), (2, 'Collaudo', true) ON CONFLICT (tipologia_lavorazione) DO UPDATE"
            "  SET nome_tipologia = EXCLUDED.nome_tipologia, valorizzazione_costo_diretto = true;"
            "DELETE FROM categorie_lavorazioni_x_commessa WHERE codice_commessa = 'C1';"
            "INSERT INTO categorie_lavorazioni_x_commessa (codice_commessa, tipologia_lavorazione, tempo_standard)"
            "  VALUES ('C1', 1, 600), ('C1', 2, 0);");
        // The number serves as work id and as typology. From 08:00 to 20:00 gives the 12 hours
        // that the tests expect.
        for (int t : {1, 2})
            db().exec("INSERT INTO lavorazioni (id_lavorazione, codice_bolla_lavoro, data_ora_inizio, data_ora_fine,"
                      " tipologia_lavorazione) VALUES (:t, :b, '2026-03-03 08:00', '2026-03-03 20:00', :t)",
                      {{"t", t}, {"b", bolla("C1", 0)}});
        // Two operators on work 1 must not double its hours: the typology still reads 12, not 24.
        db().exec("INSERT INTO risorse_x_lavorazioni (id_lavorazione, id_operatore) VALUES (1, 1), (1, 2)");
    }
};

}  // namespace

// Phases 0 and 9999 get a fixed word in place of number and name; other phases get the number
// followed by the name.
TEST(EtichetteFasi, LancioUtilizzatiETestoTagliato) {
    struct Caso { int fase; const char* nome; const char* atteso; };
    // The last two cases mark the limit: a name of 16 characters stays whole, one of 17 keeps its
    // first 14 and gets three dots.
    for (auto c : {Caso{0, "Montaggio", "LANCIO"}, {9999, "", "UTILIZZATI"},
                   {12, "Verniciatura a polvere", "12 Verniciatura a..."}, {10, "Montaggio", "10 Montaggio"},
                   {10, "Montaggio finale", "10 Montaggio finale"}, {10, "Montaggio finale1", "10 Montaggio fina..."}})
        EXPECT_EQ(ac::etichettaFase(c.fase, c.nome), c.atteso) << c.nome;
    // With no filter set the text says that everything is shown; with both set the conditions are
    // joined by a plus sign, standard time first.
    EXPECT_EQ(ac::testoFiltro({}), "Vedi Tutti");
    EXPECT_EQ(ac::testoFiltro({true, true}), "Tempo standard > 0 + Ore lavorate > 0");
}

// Both a missing row and an uppercase TRUE read as off, so the comparison is case-sensitive.
TEST_F(GraficiAvanzamentoTest, MonocommessaSoloConTrueMinuscolo) {
    EXPECT_FALSE(ac::gestioneMonocommessa(db()));
    configura("TRUE");
    EXPECT_FALSE(ac::gestioneMonocommessa(db()));
    db().exec("UPDATE sys_config_kanvatra SET value = 'true' WHERE key = 'GESTIONE MONOCOMMESSA'");
    EXPECT_TRUE(ac::gestioneMonocommessa(db()));
    // With the setting on, loading C1 still gives its four phase rows.
    EXPECT_EQ(ac::leggiAvanzamento(db(), {"C1"}).rowCount(), 4);
}

// The apostrophe in the order code would end an SQL literal early if the code were pasted into the
// statement as it is.
TEST_F(GraficiAvanzamentoTest, PezziPerFaseSenzaBarreAZero) {
    creaCommessa("C'1", "PRD", 5);
    TFrameGraficoAvanzamentoCommessa f;
    // Calling by name needs the method to stay known to Qt's meta-object system; if it were not,
    // this would still compile and fail only when run.
    ASSERT_TRUE(QMetaObject::invokeMethod(&f, "CaricaAvanzamento", Qt::DirectConnection,
                                          Q_ARG(QStringList, QStringList{"C'1"})));
    RowSet& a = f.Avanzamento();
    ASSERT_EQ(a.rowCount(), 4);
    EXPECT_EQ(a.at(0, "descrizione_stato").asString(), "LANCIO");
    EXPECT_EQ(a.at(0, "quantita_giacente_buoni").asDecimal(), Decimal(5));
    // A phase without pieces holds null, not zero. That is why four rows give a single label, the
    // 5 of the launch phase.
    EXPECT_TRUE(a.at(1, "quantita_giacente_buoni").isNull());
    EXPECT_EQ(a.at(1, "descrizione_stato").asString(), "10 Montaggio");
    EXPECT_EQ(f.EtichetteMostrate(), QStringList{"5"});
    // All three piece kinds keep their bar set even though only the good pieces have a value here.
    ASSERT_EQ(f.Serie()->count(), 3);
    EXPECT_EQ(f.Serie()->barSets().at(0)->label(), "Pezzi Buoni");
    EXPECT_TRUE(QMetaObject::invokeMethod(&f, "NascondiDettaglio", Qt::DirectConnection));
    f.SvuotaAvanzamento();
    EXPECT_EQ(f.Avanzamento().rowCount(), 0);
}

// The frame's own legend, with one checkbox for each bar set, takes the place of the chart's
// built-in one, which stays hidden.
TEST_F(GraficiAvanzamentoTest, LegendaConCaselleEBarraDelGrafico) {
    TFrameGraficoAvanzamentoCommessa f;
    f.CaricaAvanzamento({"C1"});
    EXPECT_EQ(f.Barra()->Vista()->chart(), f.Grafico());
    EXPECT_TRUE(f.Barra()->actModifica);
    ASSERT_EQ(f.Legenda()->NumeroVoci(), 3);
    EXPECT_FALSE(f.Grafico()->legend()->isVisible());
    EXPECT_EQ(f.EtichetteMostrate(), QStringList{"10"});
    // Unticking removes the set from the series instead of blanking it, so the later sets move
    // down one index and the non-conforming pieces become set 0.
    f.Legenda()->Voce("Pezzi Buoni")->setChecked(false);
    ASSERT_EQ(f.Serie()->count(), 2);
    EXPECT_EQ(f.Serie()->barSets().at(0)->label(), "Pezzi Non Conformi");
    EXPECT_TRUE(f.EtichetteMostrate().isEmpty());
    // A reload keeps the series off; ticking it brings bar and value back.
    f.CaricaAvanzamento({"C1"});
    EXPECT_EQ(f.Serie()->count(), 2);
    // The set returns to its first position and is not appended at the end.
    f.Legenda()->Voce("Pezzi Buoni")->setChecked(true);
    EXPECT_EQ(f.Serie()->barSets().at(0)->label(), "Pezzi Buoni");
    EXPECT_EQ(f.EtichetteMostrate(), QStringList{"10"});
}

TEST_F(GraficiAvanzamentoTest, BarraDiCommessaSerializzataMostraISerialNumbers) {
    creaCommessaSerializzata();
    // One of the order's four serials is marked as delivered, so the filter below has exactly one
    // row to drop.
    db().exec("UPDATE sn SET consegnato = true WHERE codice_commessa = 'CS' AND sn = (SELECT min(sn) FROM sn"
              " WHERE codice_commessa = 'CS')");
    TFrameGraficoAvanzamentoCommessa f;
    f.CaricaAvanzamento({"CS"});
    f.BarraCliccata(0, 0);
    EXPECT_FALSE(f.pnlSn->isHidden());
    EXPECT_EQ(f.SerialNumbers().rowCount(), 4);
    // The filter acts at once, without another click on the bar: 4 serials less the delivered one
    // leaves 3.
    f.ckNonConsegnati->setChecked(true);
    EXPECT_EQ(f.SerialNumbers().rowCount(), 3);
    // A click with no serials to show must empty the list, not leave the previous bar's rows in
    // it.
    f.BarraCliccata(2, 0);
    EXPECT_EQ(f.SerialNumbers().rowCount(), 0);
    // C1 is not serialized: after loading it, a click leaves the panel hidden although it was open
    // for CS.
    f.CaricaAvanzamento({"C1"});
    f.BarraCliccata(0, 0);
    EXPECT_TRUE(f.pnlSn->isHidden());
}

TEST_F(GraficiAvanzamentoTest, OreLavorateControPreviste) {
    tipologie();
    TFrameGraficoAvanzamentoTipologieCommesse f;
    f.CaricaAvanzamento({"C1"});
    RowSet& t = f.Tipologie();
    ASSERT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.at(0, "numero_riga").asInteger(), 1);
    EXPECT_EQ(t.at(0, "ore_standard").asDecimal(), Decimal(10));
    EXPECT_EQ(t.at(0, "ore_lavorate").asDecimal(), Decimal(12));
    // The difference stops at zero: 10 planned less 12 worked would be -2.
    EXPECT_EQ(t.at(0, "differenza").asDecimal(), Decimal(0));
    EXPECT_EQ(t.at(0, "lblrimanenti").asString(), "Ore Trascorse\n\r 12.00 di 10.00");
    EXPECT_EQ(t.at(0, "lblbottom").asString(), "Ore Trascorse\n\r 12.00 di 10.00\n\r Progettazione");
    EXPECT_EQ(t.at(1, "differenza").asDecimal(), Decimal(0));
    // Without planned hours there is nothing to compare with, so the label gives the 12 worked
    // hours alone, without the "di" part.
    EXPECT_EQ(t.at(1, "lblrimanenti").asString(), "Ore Restanti\n\r 12.00");
    // Labels appear only for hours still remaining, and both differences are zero.
    EXPECT_TRUE(f.EtichetteMostrate().isEmpty());
    // The filter drops typology 2, whose standard time is 0. Typology 1 is left at index 0, which
    // is the bar clicked next.
    f.ckTempoStandard->setChecked(true);
    EXPECT_EQ(f.cbFiltro->text(), "Tempo standard > 0");
    ASSERT_EQ(f.Tipologie().rowCount(), 1);
    f.BarraCliccata(0, 0);
    EXPECT_FALSE(f.pnlOperatori->isHidden());
    EXPECT_EQ(f.Operatori().rowCount(), 2);
    // An operator is credited with the full 12 hours of the work; they are not split into 6 each.
    EXPECT_EQ(f.Operatori().at(0, "ore_lavorate").asDecimal(), Decimal(12));
}

TEST_F(GraficiAvanzamentoTest, OreRestantiConEtichetta) {
    tipologie();
    // 900 minutes are 15 hours, so 15 less 12 leaves 3 to show. The closed flag adds a last line
    // to the bottom label only, not to the label on the bar.
    db().exec("UPDATE categorie_lavorazioni_x_commessa SET tempo_standard = 900, chiusa = true"
              " WHERE codice_commessa = 'C1' AND tipologia_lavorazione = 1");
    TFrameGraficoAvanzamentoTipologieCommesse f;
    f.CaricaAvanzamento({"C1"});
    EXPECT_EQ(f.Tipologie().at(0, "differenza").asDecimal(), Decimal(3));
    EXPECT_EQ(f.EtichetteMostrate(), QStringList{"Ore Restanti\n\r 3.00 di 15.00"});
    EXPECT_TRUE(f.Tipologie().at(0, "lblbottom").asString().endsWith("\n\r CONCLUSA"));
}
