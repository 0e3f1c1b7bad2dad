// The charts' shared pieces: the legend with a check box per series, the
// toolbar and its editor, the texts over the bars; and the grids' pictures.
#include "core/Dialoghi.h"
#include "core/Immagini.h"
#include "core/grafici/BarraGrafico.h"
#include "core/grafici/EditorGrafico.h"
#include "core/grafici/EtichetteBarre.h"
#include "core/grafici/LegendaGrafico.h"
#include "core/grid/KvaRowSetModel.h"
#include "../grid/RigheProva.h"
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QCheckBox>
#include <QLineEdit>
#include <QLineSeries>
#include <QStackedBarSeries>
#include <QTableWidget>
#include <QValueAxis>
#include <gtest/gtest.h>

namespace {

// A chart in a view, which owns it. The two series pointers are null until costruisci() runs and
// are replaced at each run, because the chart deletes the old series; a test must read them afresh
// after a rebuild.
struct GraficoProva {
    QChartView vista{new QChart};
    QBarSeries* barre = nullptr;
    QLineSeries* linea = nullptr;

    QChart* grafico() { return vista.chart(); }
    // Three bar sets of two bars and a line, on value axes.
    void costruisci() {
        grafico()->removeAllSeries();
        // removeAxis hands the axis back to the caller, so it has to be deleted here. The loop
        // walks the list that axes() returned, which the removal doesn't disturb.
        for (QAbstractAxis* a : grafico()->axes()) grafico()->removeAxis(a), delete a;
        barre = new QBarSeries;
        for (const char* t : {"Buoni", "Non Conformi", "Scarto"}) {
            auto* b = new QBarSet(t);
            *b << 1 << 2;
            barre->append(b);
        }
        linea = new QLineSeries;
        linea->setName("Andamento");
        linea->append(0, 1);
        linea->append(1, 3);
        grafico()->addSeries(barre);
        grafico()->addSeries(linea);
        auto* x = new QValueAxis;
        auto* y = new QValueAxis;
        x->setRange(0, 10);
        y->setRange(0, 100);
        grafico()->addAxis(x, Qt::AlignBottom);
        grafico()->addAxis(y, Qt::AlignLeft);
        linea->attachAxis(x);
        linea->attachAxis(y);
        vista.resize(600, 400);
    }
    // Reads the sets that are in the series at this moment, so a hidden set is missing from the
    // result.
    QStringList titoli() const {
        QStringList t;
        for (QBarSet* b : barre->barSets()) t << b->label();
        return t;
    }
};

}  // namespace

TEST(LegendaGrafico, LaCasellaNascondeEMostraLaSerieAlSuoPosto) {
    risposte().attiva(true);
    GraficoProva g;
    g.costruisci();
    LegendaGrafico legenda(g.grafico());
    legenda.Aggiorna();
    // Three bar sets and one line, in that order; the line is entry 3.
    ASSERT_EQ(legenda.NumeroVoci(), 4);
    // Qt's own legend gives way to this one.
    EXPECT_FALSE(g.grafico()->legend()->isVisible());
    EXPECT_EQ(legenda.Voce(3)->text(), "Andamento");

    legenda.Voce("Non Conformi")->setChecked(false);
    EXPECT_EQ(g.titoli(), QStringList({"Buoni", "Scarto"}));
    legenda.Voce("Buoni")->setChecked(false);
    EXPECT_EQ(g.titoli(), QStringList({"Scarto"}));
    // The set returns to its place in the original order, counted among those still shown: before
    // "Scarto", even though "Buoni" is out.
    legenda.Voce("Non Conformi")->setChecked(true);
    EXPECT_EQ(g.titoli(), QStringList({"Non Conformi", "Scarto"}));
    legenda.Voce("Andamento")->setChecked(false);
    // A line stays in the chart and is hidden, whereas a bar set is taken out of its series.
    EXPECT_FALSE(g.linea->isVisible());

    // The chart built anew: the unticked titles stay off.
    g.costruisci();
    legenda.Aggiorna();
    EXPECT_EQ(g.titoli(), QStringList({"Non Conformi", "Scarto"}));
    EXPECT_FALSE(legenda.Voce("Buoni")->isChecked());
    EXPECT_FALSE(g.linea->isVisible());
    legenda.ImpostaVisibile("Buoni", true);
    EXPECT_EQ(g.titoli(), QStringList({"Buoni", "Non Conformi", "Scarto"}));
}

TEST(BarraGrafico, StrumentiRipristinoEEditor) {
    risposte().attiva(true);
    // Clears what earlier tests left behind, so that the count of requests below covers this test
    // alone.
    risposte().azzera();
    GraficoProva g;
    g.costruisci();
    BarraGrafico barra(&g.vista);
    QStringList azioni;
    // Separators are actions too, so they are left out of the list.
    for (QAction* a : barra.actions())
        if (!a->isSeparator()) azioni << a->text();
    EXPECT_EQ(azioni, QStringList({"Normale", "Zoom", "Sposta", "Ripristina", "Modifica...", "Copia", "Salva...",
                                   "Stampa..."}));
    barra.actZoom->trigger();
    EXPECT_EQ(g.vista.rubberBand(), QChartView::RectangleRubberBand);
    barra.actSposta->trigger();
    EXPECT_EQ(g.vista.rubberBand(), QChartView::NoRubberBand);
    EXPECT_EQ(barra.StrumentoAttivo(), BarraGrafico::Sposta);

    g.vista.show();   // the plot area needs its size to move
    QApplication::processEvents();
    auto* x = qobject_cast<QValueAxis*>(g.grafico()->axes(Qt::Horizontal).first());
    // Moving the picture 50 pixels left brings higher values into view, so the minimum rises above
    // 0.
    barra.SpostaDi({-50, 0});
    EXPECT_GT(x->min(), 0);
    // A zoom on top of the move, so that the reset has to undo both and return to the 0 to 10 set
    // in costruisci().
    g.grafico()->zoomIn();
    barra.actRipristina->trigger();
    EXPECT_DOUBLE_EQ(x->min(), 0);
    EXPECT_DOUBLE_EQ(x->max(), 10);

    // The answer must be queued before the action is triggered, since the dialog takes it from
    // there instead of waiting for a user.
    risposte().push(int(QDialog::Accepted));
    barra.actModifica->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].genere, "editor_grafico");
    EXPECT_FALSE(barra.Immagine().isNull());

    // "Stampa...": the chart's picture on a page, here into the PDF the seam names.
    QTemporaryDir cartella;
    const QString pdf = cartella.filePath("grafico.pdf");
    risposte().push(pdf);
    barra.actStampa->trigger();
    EXPECT_EQ(risposte().richieste().last().genere, "anteprima");
    EXPECT_GT(QFileInfo(pdf).size(), 0);
}

TEST(EditorGrafico, ScriveTitoliColoriEVisibilita) {
    risposte().attiva(true);
    risposte().azzera();
    GraficoProva g;
    g.costruisci();
    g.grafico()->setTitle("Prima");
    EditorGrafico editor(g.grafico());
    // Rows 0 to 2 are the bar sets and row 3 the line; the edits below rely on that order.
    ASSERT_EQ(editor.tbSerie->rowCount(), 4);
    ASSERT_EQ(editor.tbAssi->rowCount(), 2);
    editor.edTitolo->setText("Dopo");
    // Row 0 is the horizontal axis and column 1 its title.
    editor.tbAssi->item(0, 1)->setText("Periodo");
    editor.tbSerie->item(0, 0)->setText("Pezzi Buoni");
    risposte().push(QColor(Qt::green));
    editor.ScegliColore(0);
    editor.tbSerie->item(3, 1)->setCheckState(Qt::Unchecked);
    // A bar set's row has no box of its own.
    EXPECT_FALSE(editor.tbSerie->item(0, 1)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_EQ(g.grafico()->title(), "Prima");   // nothing until OK
    // Copies the edited tables to the chart in one go; up to here the chart kept its old values.
    editor.Applica();
    EXPECT_EQ(g.grafico()->title(), "Dopo");
    EXPECT_EQ(g.grafico()->axes(Qt::Horizontal).first()->titleText(), "Periodo");
    EXPECT_EQ(g.barre->barSets()[0]->label(), "Pezzi Buoni");
    EXPECT_EQ(g.barre->barSets()[0]->color(), QColor(Qt::green));
    EXPECT_FALSE(g.linea->isVisible());
}

TEST(EtichetteBarre, UnTestoPerBarraSaltaIVuoti) {
    QChartView vista(new QChart);
    vista.resize(600, 400);
    auto* pila = new QStackedBarSeries;
    for (const char* t : {"A", "B"}) {
        auto* b = new QBarSet(t);
        *b << 0 << 1500;
        pila->append(b);
    }
    vista.chart()->addSeries(pila);
    vista.chart()->createDefaultAxes();
    // An empty text means no label, so the zero at bar 0 of both sets gives none.
    EtichetteBarre e(vista.chart(), [](QBarSet* b, int i) {
        return b->at(i) == 0 ? QString() : b->label() + ":" + QString::number(b->at(i));
    });
    e.ImpostaSerie({pila});
    EXPECT_EQ(e.Testi(), QStringList({"A:1500", "B:1500"}));
    pila->barSets()[1]->replace(0, 7);
    e.Posiziona();
    // Texts come set by set and then bar by bar, so the new "B:7" stands before "B:1500" and after
    // A's label.
    EXPECT_EQ(e.Testi(), QStringList({"A:1500", "B:7", "B:1500"}));
    // Removing the series deletes it, so the labels have to go with it and must not reach for it
    // again.
    vista.chart()->removeAllSeries();
    EXPECT_TRUE(e.Testi().isEmpty());
}

TEST(ModelloRowSet, ColonnaConImmagineDallaRiga) {
    // The model is given a pointer to the row set and the lambda a reference, so it is declared
    // first and outlives both.
    RowSet rs = prova::righeOrdine();
    KvaRowSetModel m;
    m.impostaRowSet(&rs);
    // The function gets a row and returns a picture number, or -1 for none. Row 0 has a quantity
    // above 6 and row 1 does not.
    m.impostaIconaColonna("quantita", [&rs](int r) { return rs.at(r, "quantita").asInteger() > 6 ? 48 : -1; });
    EXPECT_EQ(m.data(m.index(0, 2), KvaRowSetModel::RuoloImmagine).toInt(), immagini::Attenzione);
    EXPECT_FALSE(m.data(m.index(0, 2), Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_EQ(m.data(m.index(0, 2)).toString(), "");   // the picture alone
    EXPECT_EQ(m.data(m.index(1, 2), KvaRowSetModel::RuoloImmagine).toInt(), -1);
    EXPECT_FALSE(m.data(m.index(1, 2), Qt::DecorationRole).isValid());
    // Column 1 has no picture function yet, which also reads as -1.
    EXPECT_EQ(m.data(m.index(0, 1), KvaRowSetModel::RuoloImmagine).toInt(), -1);
    // With false as the last argument the cell keeps its text beside the picture.
    m.impostaIconaColonna("articolo", [](int) { return 54; }, false);
    EXPECT_EQ(m.data(m.index(0, 1)).toString(), "Vite");
}
