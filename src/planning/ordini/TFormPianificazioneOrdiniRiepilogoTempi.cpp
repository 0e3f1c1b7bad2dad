/*
 * Charts the planned and still unplanned time of each period as stacked bars with a text on each
 * part. ApriRiepilogo reads the times, disegna rebuilds the chart from them, and
 * posizionaEtichette places the texts, again whenever the plot area changes. The times, the bars
 * and the texts share one order, with two texts per period, and the positioning relies on it.
 */
#include "planning/ordini/TFormPianificazioneOrdiniRiepilogoTempi.h"
#include "core/grafici/SvuotaGrafico.h"
#include "core/TMDPrincipale.h"
#include "planning/ordini/TFormPianificazioneOrdiniDettaglio.h"
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QGraphicsSimpleTextItem>
#include <QValueAxis>
#include <QVBoxLayout>

namespace po = pianificazioneOrdini;

TFormPianificazioneOrdiniRiepilogoTempi::TFormPianificazioneOrdiniRiepilogoTempi(QWidget* owner)
    : TFormKanvatra(owner) {
    setObjectName("FormPianificazioneOrdiniRiepilogoTempi");
    setWindowTitle("Pianificazione Ordini RiepilogoTempi");
    auto* centro = new QWidget(this);
    auto* v = new QVBoxLayout(centro);
    auto* testata = new QHBoxLayout;
    editPeriodo = new QLineEdit(centro);
    editPeriodo->setObjectName("editPeriodo");
    editPeriodo->setReadOnly(true);
    editAnno = new QLineEdit(centro);
    editAnno->setObjectName("editAnno");
    editAnno->setReadOnly(true);
    btnEsci = new QPushButton("Esci", centro);
    btnEsci->setObjectName("btnEsci");
    testata->addWidget(new QLabel("Periodo", centro));
    testata->addWidget(editPeriodo, 1);
    testata->addWidget(new QLabel("Anno", centro));
    testata->addWidget(editAnno);
    testata->addWidget(btnEsci);
    v->addLayout(testata);
    // Created without a parent because the chart view below takes ownership of it.
    grafico_ = new QChart;
    grafico_->setTitle("Tempi Stimati Pianificazione Ordini");
    grafico_->legend()->setAlignment(Qt::AlignBottom);
    auto* vista = new QChartView(grafico_, centro);
    vista->setObjectName("Chart1");
    v->addWidget(vista, 1);
    setCentralWidget(centro);
    resize(1000, 600);
    connect(btnEsci, &QPushButton::clicked, this, &QWidget::close);
    // The texts sit at fixed chart positions and do not follow the bars on a resize, so they are
    // placed again. Before the first drawing there are no times and the call does nothing.
    connect(grafico_, &QChart::plotAreaChanged, this, [this] { posizionaEtichette(); });
}

// The chart is complete before the window is shown, because the last call returns only after
// closing, except in a scripted run.
void TFormPianificazioneOrdiniRiepilogoTempi::ApriRiepilogo(int tipo, int numero, const QString& etichetta,
                                                            int anno) {
    editPeriodo->setText(etichetta);
    editAnno->setText(QString::number(anno));
    tempi_ = po::LeggiRiepilogoTempi(ConnessionePrincipale(), po::TipoDaCodice(tipo), numero, anno);
    disegna();
    MostraModaleFinoAllaChiusura(this);
}

// Can be called repeatedly, as it first empties the chart. Series and axes must be added to the
// chart before attachAxis, which does not work on a series outside a chart.
void TFormPianificazioneOrdiniRiepilogoTempi::disegna() {
    grafici::svuotaGrafico(grafico_);
    auto* serie = new QStackedBarSeries(grafico_);
    auto* pianificato = new QBarSet("Tempo Pianificato", serie);
    pianificato->setColor(QColor(0x00, 0x80, 0x00));
    auto* daPianificare = new QBarSet("Tempo da Pianificare", serie);
    QStringList periodi;
    for (const po::TempiPeriodo& t : tempi_) {
        periodi << QString::number(t.periodo);
        pianificato->append(t.pianificato.toDouble());
        daPianificare->append(t.daPianificare.toDouble());
    }
    // The first set appended is the lower part of the bar; posizionaEtichette computes its centres
    // on that basis.
    serie->append(pianificato);
    serie->append(daPianificare);
    grafico_->addSeries(serie);
    serie_ = serie;
    auto* asse = new QBarCategoryAxis(grafico_);
    asse->append(periodi);
    grafico_->addAxis(asse, Qt::AlignBottom);
    auto* valori = new QValueAxis(grafico_);
    grafico_->addAxis(valori, Qt::AlignLeft);
    serie->attachAxis(asse);
    serie->attachAxis(valori);
    // The marks are days, hours and minutes, which a bar's own labels cannot
    // show: text items kept in the middle of each bar.
    qDeleteAll(etichette_);
    // Emptied at once, so that no deleted item stays reachable through the list.
    etichette_.clear();
    for (const po::TempiPeriodo& t : tempi_)
        for (const QString& testo : {t.lblPianificato, t.lblDaPianificare}) {
            // Period i gets its planned text at index 2i and its unplanned text at 2i + 1. The
            // chart is the parent item, and the high z value keeps the text above the bars.
            auto* e = new QGraphicsSimpleTextItem(testo, grafico_);
            e->setZValue(10);
            etichette_ << e;
        }
    posizionaEtichette();
}

void TFormPianificazioneOrdiniRiepilogoTempi::posizionaEtichette() {
    // The second condition stops at the last period that has both its texts, should the lists
    // differ in length.
    for (int i = 0; i < tempi_.size() && 2 * i + 1 < etichette_.size(); ++i) {
        const double p = tempi_[i].pianificato.toDouble(), d = tempi_[i].daPianificare.toDouble();
        // Middle of each part in axis units: with 4 planned and 2 unplanned, the lower centre is 2
        // and the upper one 4 + 1 = 5.
        const double centri[] = {p / 2, p + d / 2};
        for (int k = 0; k < 2; ++k) {
            QGraphicsSimpleTextItem* e = etichette_[2 * i + k];
            // Categories lie at whole x values, so the period's index is the middle of its bar.
            // Half the text's size is then subtracted to centre it.
            const QPointF punto = grafico_->mapToPosition(QPointF(i, centri[k]), serie_);
            const QRectF r = e->boundingRect();
            e->setPos(punto - QPointF(r.width() / 2, r.height() / 2));
            e->setVisible(!e->text().isEmpty());
        }
    }
}

// Texts in drawing order, planned before unplanned for each period, including the empty ones that
// are hidden on the chart.
QStringList TFormPianificazioneOrdiniRiepilogoTempi::Etichette() const {
    QStringList t;
    for (const QGraphicsSimpleTextItem* e : etichette_) t << e->text();
    return t;
}
