/*
 * Shows the pieces of one or more job orders as three groups of bars per phase, with a side panel
 * that lists the serial numbers behind a clicked bar. CaricaAvanzamento reads the rows once and
 * ridisegna turns row i into category i and bar i of each set, so a clicked index leads straight
 * back to its row. BarraCliccata stores the phase and the scrap choice, and caricaSn queries with
 * them, also when the check box is toggled later. The codes given to CaricaAvanzamento are kept
 * for those queries, so loading has to come before any click.
 */
#include "shopfloor/grafici/TFrameGraficoAvanzamentoCommessa.h"
#include "core/TMDPrincipale.h"
#include "core/grafici/BarraGrafico.h"
#include "core/grafici/EtichetteBarre.h"
#include "core/grafici/LegendaGrafico.h"
#include "core/grid/KvaGriglia.h"
#include "shopfloor/grafici/avanzamentoCommessa.h"
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QPushButton>
#include <QValueAxis>
#include <QVBoxLayout>

namespace ac = avanzamentoCommessa;

namespace {

struct GacSerie {
    const char* titolo;
    const char* campo;
    QColor colore;
};
// The order is the series number: ridisegna fills insiemi_ in this order and BarraCliccata takes
// position 2 as scrap, so a reordering has to change both.
const GacSerie gacSerie[] = {{"Pezzi Buoni", "quantita_giacente_buoni", QColor(0, 202, 0)},
                             {"Pezzi Non Conformi", "quantita_giacente_nc", QColor(Qt::yellow)},
                             {"Pezzi Scarto", "quantita_giacente_scarto", QColor(Qt::red)}};

}  // namespace

TFrameGraficoAvanzamentoCommessa::TFrameGraficoAvanzamentoCommessa(QWidget* parent) : QWidget(parent) {
    setObjectName("FrameGraficoAvanzamentoCommessa");
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    auto* grafico = new QChart;
    serie_ = new QBarSeries(grafico);
    grafico->addSeries(serie_);
    auto* attivita = new QBarCategoryAxis(grafico);
    attivita->setTitleText("Attività");
    attivita->setLabelsAngle(-90);
    grafico->addAxis(attivita, Qt::AlignBottom);
    auto* pezzi = new QValueAxis(grafico);
    pezzi->setTitleText("Pezzi");
    grafico->addAxis(pezzi, Qt::AlignLeft);
    // attachAxis works on a series and an axis that already belong to the chart, hence both are
    // added first.
    serie_->attachAxis(attivita);
    serie_->attachAxis(pezzi);
    auto* colonna = new QVBoxLayout;
    vista_ = new QChartView(grafico, this);
    vista_->setObjectName("Chart1");
    barra_ = new BarraGrafico(vista_, this);
    legenda_ = new LegendaGrafico(grafico, this);
    colonna->addWidget(barra_);
    colonna->addWidget(legenda_);
    colonna->addWidget(vista_, 1);
    h->addLayout(colonna, 1);
    // A zero draws neither a bar nor a label.
    etichette_ = new EtichetteBarre(
        grafico,
        [](QBarSet* insieme, int i) { return insieme->at(i) == 0 ? QString() : QString::number(insieme->at(i), 'g', 12); },
        this);
    etichette_->ImpostaSerie({serie_});
    // Qt reports the set by pointer; indexOf turns it into the series number, or -1 for an unknown
    // set, which BarraCliccata rejects.
    connect(serie_, &QBarSeries::clicked, this, [this](int indice, QBarSet* insieme) {
        BarraCliccata(int(insiemi_.indexOf(insieme)), indice);
    });

    pnlSn = new QWidget(this);
    pnlSn->setObjectName("pnlSn");
    auto* v = new QVBoxLayout(pnlSn);
    auto* testa = new QHBoxLayout;
    lblFase = new QLabel(pnlSn);
    lblFase->setObjectName("lblFase");
    auto* chiudi = new QPushButton("X", pnlSn);
    chiudi->setObjectName("btnChiudiSn");
    chiudi->setMaximumWidth(28);
    testa->addWidget(lblFase, 1);
    testa->addWidget(chiudi);
    v->addLayout(testa);
    ckNonConsegnati = new QCheckBox("Non consegnati", pnlSn);
    ckNonConsegnati->setObjectName("ckNonConsegnati");
    v->addWidget(ckNonConsegnati);
    gridSn = new KvaGriglia(pnlSn, "gridSn");
    gridSn->modello()->impostaColonne({colonnaGriglia("sn", "SN", 70), colonnaGriglia("custom_sn", "Custom SN", 90),
                                       colonnaGriglia("quantita_per_etichetta", "Qta", 50),
                                       colonnaGriglia("fase", "Fase", 45)});
    // The grid gets the address of a member of this frame, which the destructor has to take back.
    gridSn->impostaRowSet(&sn_);
    v->addWidget(gridSn, 1);
    pnlSn->setMinimumWidth(280);
    pnlSn->setVisible(false);
    h->addWidget(pnlSn);
    connect(chiudi, &QPushButton::clicked, this, [this] { NascondiDettaglio(); });
    connect(ckNonConsegnati, &QCheckBox::toggled, this, [this] {
        // isHidden tells whether the panel itself was hidden, even while the frame is not on
        // screen; a closed panel costs no query, and the next click reads the box anyway.
        if (!pnlSn->isHidden()) caricaSn();
    });
    resize(800, 500);
}

TFrameGraficoAvanzamentoCommessa::~TFrameGraficoAvanzamentoCommessa() {
    // The grid is a child widget, deleted by the QWidget base after the members of this class are
    // gone; without this line it would still point to a destroyed sn_.
    gridSn->impostaRowSet(nullptr);
}

QChart* TFrameGraficoAvanzamentoCommessa::Grafico() const {
    return vista_->chart();
}

void TFrameGraficoAvanzamentoCommessa::CaricaAvanzamento(const QStringList& codiciCommessa) {
    Connection& db = ConnessionePrincipale();
    codici_ = codiciCommessa;
    // Decides whether a click may open the serial panel, and is read anew for each set of codes.
    generaSn_ = ac::generaSn(db, codici_);
    avanzamento_ = ac::leggiAvanzamento(db, codici_);
    ridisegna();
}

void TFrameGraficoAvanzamentoCommessa::SvuotaAvanzamento() {
    avanzamento_ = RowSet();
    ridisegna();
}

void TFrameGraficoAvanzamentoCommessa::NascondiDettaglio() {
    pnlSn->setVisible(false);
}

void TFrameGraficoAvanzamentoCommessa::ridisegna() {
    // clear() also deletes the bar sets, so the pointers in insiemi_ dangle until the next line
    // empties the list.
    serie_->clear();
    insiemi_.clear();
    QStringList categorie;
    for (int i = 0; i < avanzamento_.rowCount(); ++i) categorie << avanzamento_.at(i, "descrizione_stato").asString();
    double massimo = 0;
    for (const GacSerie& s : gacSerie) {
        auto* insieme = new QBarSet(s.titolo);
        insieme->setColor(s.colore);
        for (int i = 0; i < avanzamento_.rowCount(); ++i) {
            const double v = avanzamento_.at(i, s.campo).asFloat();
            *insieme << v;
            // Bars stand side by side, so the tallest single value sets the scale, not the sum of
            // the three.
            massimo = qMax(massimo, v);
        }
        insiemi_ << insieme;
        serie_->append(insieme);
    }
    QChart* grafico = Grafico();
    if (auto* asse = qobject_cast<QBarCategoryAxis*>(grafico->axes(Qt::Horizontal).value(0))) {
        // The old names have to go first, as append adds to those already there.
        asse->clear();
        asse->append(categorie);
    }
    // Leaves a tenth of headroom: a highest bar of 50 gives an axis up to 55. With no rows or only
    // zeros the range is 0 to 1, so it does not collapse.
    if (auto* asse = qobject_cast<QValueAxis*>(grafico->axes(Qt::Vertical).value(0)))
        asse->setRange(0, massimo > 0 ? massimo * 1.1 : 1);
    // Legend and labels come last because they follow the new sets and the new axis range.
    legenda_->Aggiorna();
    etichette_->Posiziona();
}

QStringList TFrameGraficoAvanzamentoCommessa::EtichetteMostrate() const { return etichette_->Testi(); }

void TFrameGraficoAvanzamentoCommessa::BarraCliccata(int serie, int indice) {
    // insiemi_ is checked against the series as well, so a set that the series no longer holds is
    // not dereferenced.
    if (serie < 0 || serie >= int(insiemi_.size()) || !serie_->barSets().contains(insiemi_[serie])) return;
    vista_->setToolTip(insiemi_[serie]->label());
    // The tooltip is already set here: without serial numbers a click still names the series, but
    // closes the panel instead of filling it.
    if (!generaSn_ || indice < 0 || indice >= avanzamento_.rowCount()) {
        NascondiDettaglio();
        return;
    }
    // The phase comes from the row, as the bar's position is not the phase number: bar 2 may well
    // be phase 30.
    faseSn_ = avanzamento_.at(indice, "fase").asInteger();
    // Series 0 and 1 both ask for the serials not scrapped, series 2 for the scrapped ones.
    scartoSn_ = serie == 2;
    lblFase->setText(avanzamento_.at(indice, "nome_attivita").asString());
    caricaSn();
    pnlSn->setVisible(true);
}

// Takes all its criteria from members and the check box, so it can be run again without a new
// click.
void TFrameGraficoAvanzamentoCommessa::caricaSn() {
    gridSn->modello()->sostituisci(
        ac::leggiSnFase(ConnessionePrincipale(), codici_, faseSn_, scartoSn_, ckNonConsegnati->isChecked()));
}
