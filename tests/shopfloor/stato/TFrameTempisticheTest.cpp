// The "Tempistiche" charts: the minutes' legend with a check box per series,
// the half-width planned-to-date bar over the recorded one, the bar labels.
#include "core/grafici/LegendaGrafico.h"
#include "db/RowSet.h"
#include "shopfloor/stato/TFrameTempistiche.h"
#include <QBarSet>
#include <QChart>
#include <QCheckBox>
#include <QHorizontalBarSeries>
#include <gtest/gtest.h>

namespace {

// Phase 10: 1234.5 minutes recorded, 600 planned to date, 2000 expected by
// 15/04/2026, 3000 in all, 40 % of the pieces (8) done; phase 20 untouched.
RowSet ftRighe() {
    RowSet t({{"fase"}, {"t_consuntivo"}, {"t_pianificato"}, {"t_occorre"}, {"t_stimato"}, {"p_fatti"},
              {"data_presunta"}, {"pz_buoni"}});
    const QVariantList righe[] = {{10, 1234.5, 600.0, 2000.0, 3000.0, 40.0, QDate(2026, 4, 15), 8},
                                  {20, 0.0, 0.0, 0.0, 500.0, 0.0, QVariant(), 0}};
    for (const QVariantList& valori : righe) {
        const int r = t.appendRow();
        for (int c = 0; c < valori.size(); ++c) t.setValue(r, c, valori[c]);
    }
    return t;
}

QStringList ftTitoli(QChart* grafico) {
    QStringList titoli;
    for (QAbstractSeries* s : grafico->series())
        for (QBarSet* b : static_cast<QHorizontalBarSeries*>(s)->barSets())
            if (!b->label().isEmpty()) titoli << b->label();
    return titoli;
}

}  // namespace

TEST(FrameTempistiche, LegendaBarraSovrappostaEtichette) {
    TFrameTempistiche f;
    f.resize(900, 500);
    f.Carica(ftRighe());
    EXPECT_EQ(f.Fasi(), QStringList({"10", "20"}));
    LegendaGrafico* legenda = f.LegendaMinuti();
    ASSERT_EQ(legenda->NumeroVoci(), 4);
    QStringList voci;
    for (int i = 0; i < legenda->NumeroVoci(); ++i) voci << legenda->Voce(i)->text();
    EXPECT_EQ(voci, QStringList({"T. a Consuntivo", "Previsione Termine", "T. Totale Pianificato",
                                 "T. Pianificato ad Oggi"}));

    // The planned-to-date bar: half the recorded bar's thickness, at its centre.
    const QList<QAbstractSeries*> serie = f.GraficoMinuti()->series();
    ASSERT_EQ(serie.size(), 2);
    auto* principale = static_cast<QHorizontalBarSeries*>(serie[0]);
    auto* sopra = static_cast<QHorizontalBarSeries*>(serie[1]);
    const double spessore = principale->barWidth() / principale->count();
    const double spessoreSopra = sopra->barWidth() / sopra->count();
    EXPECT_DOUBLE_EQ(spessoreSopra, spessore / 2);
    EXPECT_DOUBLE_EQ(-sopra->barWidth() / 2 + spessoreSopra / 2, -principale->barWidth() / 2 + spessore / 2);
    EXPECT_EQ(sopra->barSets()[0]->label(), "T. Pianificato ad Oggi");
    EXPECT_EQ(sopra->barSets()[0]->color(), QColor(Qt::yellow));

    // Values over the bars, the expected date beside its own; none for a zero.
    EXPECT_EQ(f.EtichetteMinuti(),
              QStringList({"1.234,5", "2.000 (15/04/2026)", "3.000", "500", "600"}));
    EXPECT_EQ(f.EtichettePercentuali(), QStringList({"40 (8)"}));

    legenda->Voce("T. Pianificato ad Oggi")->setChecked(false);
    EXPECT_EQ(ftTitoli(f.GraficoMinuti()),
              QStringList({"T. a Consuntivo", "Previsione Termine", "T. Totale Pianificato"}));
    EXPECT_FALSE(f.EtichetteMinuti().contains("600"));
    f.Carica(ftRighe());   // stays off after a reload
    EXPECT_FALSE(ftTitoli(f.GraficoMinuti()).contains("T. Pianificato ad Oggi"));
    legenda->Voce("T. Pianificato ad Oggi")->setChecked(true);
    EXPECT_TRUE(ftTitoli(f.GraficoMinuti()).contains("T. Pianificato ad Oggi"));
    EXPECT_TRUE(f.EtichetteMinuti().contains("600"));
}
