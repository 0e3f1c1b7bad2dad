// The process-data viewer: palette positions, one series per ticked machine,
// readings in the range by terminal.
#include "../AvanzamentoTestComune.h"
#include "shopfloor/analisi/TFormVisualizzazioneDatiProcesso.h"
#include "shopfloor/analisi/datiProcessoPerformance.h"
#include <QChart>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineSeries>
#include <QTreeWidget>

namespace dp = datiProcessoPerformance;

// Series are numbered from 1 and the palette has ten colours, so the eleventh starts again with
// the first.
TEST(DatiProcessoPerformanceRegole, ColoriDellaTavolozza) {
    struct Caso { int serie; QColor colore; };
    for (auto c : {Caso{1, QColor(0, 255, 0)}, {2, QColor(0, 128, 0)}, {3, QColor(Qt::black)},
                   {8, QColor(Qt::yellow)}, {9, QColor(0, 255, 255)}, {10, QColor(Qt::red)},
                   {11, QColor(0, 255, 0)}})
        EXPECT_EQ(dp::coloreSerie(c.serie), c.colore) << c.serie;
}

namespace {
class DatiProcessoPerformanceTest : public AvanzamentoDbTest {};
}  // namespace

TEST_F(DatiProcessoPerformanceTest, UnaSeriePerRisorsaSpuntata) {
    // M2 reads from terminal 7 and M3 has no terminal. The reading of terminal 8 belongs to
    // neither and must not turn up in any series.
    db().execScript(
        "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, numero_terminale) VALUES ('M2', 7), ('M3', NULL);"
        "INSERT INTO classi_risorse_tecnologiche (codice_classe_risorsa, descrizione_classe_risorsa)"
        "  VALUES ('PR', 'Presse');"
        "INSERT INTO risorse_tecnologiche_x_classi (codice_risorsa_tecnologica, codice_classe_risorsa)"
        "  VALUES ('M2', 'PR'), ('M3', 'PR');"
        "INSERT INTO acq_custom.performances_macchina (data_ora_rilevazione, numero_terminale, valore) VALUES"
        "  ('2026-03-10 08:00', 7, 10), ('2026-03-10 08:30', 7, 12), ('2026-03-10 10:00', 7, 99),"
        "  ('2026-03-10 08:10', 8, 5);");
    TFormVisualizzazioneDatiProcesso f;
    // The range is 08:00 to 09:00. M2's readings at 08:00 and 08:30 fall in it, the first exactly
    // on the lower limit, and the one at 10:00 stays out: two points.
    f.editDal->setDateTime(QDateTime(QDate(2026, 3, 10), QTime(8, 0)));
    f.editAl->setDateTime(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    ASSERT_EQ(f.lcClasse->count(), 1);
    f.ScegliClasse(0);
    ASSERT_EQ(f.gridRisorse->topLevelItemCount(), 2);
    f.gridRisorse->topLevelItem(0)->setCheckState(0, Qt::Checked);
    f.ImpostaPresente("M2", true);   // ticked again: still one series
    ASSERT_EQ(f.Grafico()->series().size(), 1);
    ASSERT_TRUE(f.Serie("M2"));
    EXPECT_EQ(f.Serie("M2")->count(), 2);
    // The first series takes colour 1. Ticking M2 twice has not used up a second colour, so M3
    // gets colour 2 below.
    EXPECT_EQ(f.Serie("M2")->color(), QColor(0, 255, 0));
    f.gridRisorse->topLevelItem(1)->setCheckState(0, Qt::Checked);   // no terminal: an empty series
    ASSERT_TRUE(f.Serie("M3"));
    EXPECT_EQ(f.Serie("M3")->count(), 0);
    EXPECT_EQ(f.Serie("M3")->color(), QColor(0, 128, 0));
    // The new end falls exactly on the last reading, which is counted: the upper limit belongs to
    // the range too. Filtra() then reloads the series already drawn.
    f.editAl->setDateTime(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
    f.Filtra();
    EXPECT_EQ(f.Serie("M2")->count(), 3);
    f.gridRisorse->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    // Unticking removes the series from the chart and from the look-up by machine, which now
    // returns null. The one left is that of M3, still ticked though empty.
    EXPECT_FALSE(f.Serie("M2"));
    EXPECT_EQ(f.Grafico()->series().size(), 1);
}
