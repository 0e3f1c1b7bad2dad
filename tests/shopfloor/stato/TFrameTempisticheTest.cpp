// The "Tempistiche" charts: the minutes' legend with a check box per series,
// the half-width planned-to-date bar over the recorded one, the bar labels.
#include "core/grafici/LegendaGrafico.h"
#include "db/RowSet.h"
#include "shopfloor/stato/TFrameTempistiche.h"
#include "support/ProcessoFiglio.h"
#include <QApplication>
#include <QBarSet>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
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
    for (QAbstractSeries* s : grafico->series()) {
        if (auto* barre = qobject_cast<QHorizontalBarSeries*>(s)) {
            for (QBarSet* b : barre->barSets())
                if (!b->label().isEmpty()) titoli << b->label();
        } else if (s->isVisible()) {
            titoli << s->name();
        }
    }
    return titoli;
}

// The drawn bar of phase 10 filled with `colore` (and outlined in `bordo`
// when given), in scene coordinates; empty when none is drawn.
QRectF ftBarra(QChart* grafico, const QColor& colore, const QColor& bordo = {}) {
    for (QGraphicsItem* i : grafico->scene()->items()) {
        auto* r = dynamic_cast<QGraphicsRectItem*>(i);
        if (!r || !r->isVisible() || r->brush().color() != colore || r->rect().width() <= 0) continue;
        if (bordo.isValid() && r->pen().color() != bordo) continue;
        return r->mapRectToScene(r->rect());
    }
    return {};
}

}  // namespace

// Whatever series are unticked, the planned-to-date bar stays over the
// recorded one, at its centre and half as thick.
TEST(FrameTempistiche, BarraSovrappostaSegueLaRegistrataAllaLegenda) {
    TFrameTempistiche f;
    f.resize(1366, 500);
    f.show();
    f.Carica(ftRighe());
    LegendaGrafico* legenda = f.LegendaMinuti();
    auto controlla = [&](const char* caso) {
        QApplication::processEvents();
        const QRectF registrata = ftBarra(f.GraficoMinuti(), QColor(57, 209, 35));
        const QRectF sopra = ftBarra(f.GraficoMinuti(), QColor(Qt::yellow), QColor(Qt::black));
        ASSERT_FALSE(registrata.isEmpty()) << caso;
        ASSERT_FALSE(sopra.isEmpty()) << caso;
        EXPECT_NEAR(sopra.center().y(), registrata.center().y(), 1.0) << caso;
        EXPECT_NEAR(sopra.height(), registrata.height() / 2, 1.0) << caso;
    };
    controlla("tutte");
    legenda->Voce("Previsione Termine")->setChecked(false);
    controlla("senza Previsione Termine");
    legenda->Voce("T. Totale Pianificato")->setChecked(false);
    controlla("sola registrata");
    legenda->Voce("Previsione Termine")->setChecked(true);
    controlla("senza T. Totale Pianificato");
    legenda->Voce("T. Totale Pianificato")->setChecked(true);
    controlla("tutte di nuovo");
    f.Carica(ftRighe());
    controlla("ricaricate");
}

TEST(FrameTempisticheSchermo, BarraSovrappostaSu1366x768) {
    const EsitoProcessoFiglio esito =
        eseguiTestSuSchermo("FrameTempistiche.BarraSovrappostaSegueLaRegistrataAllaLegenda", 1366, 768);
    EXPECT_TRUE(esito.riuscito()) << esito.uscita.toStdString();
}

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

    // The planned-to-date bar (drawn over the recorded one, see below): a
    // series of its own only for the legend.
    const QList<QAbstractSeries*> serie = f.GraficoMinuti()->series();
    ASSERT_EQ(serie.size(), 2);
    EXPECT_EQ(serie[1]->name(), "T. Pianificato ad Oggi");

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
