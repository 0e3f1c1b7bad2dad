/*
 * Stacks worked and remaining hours per work typology and lists a typology's operators when its
 * bar is clicked. Every change of job orders or of a filter box goes through ricarica, which
 * queries again and has ridisegna rebuild both bar sets. Row i of tipologie_ is category i and bar
 * i, and both the marks over the bars and the clicks rely on that. The operators are queried at
 * each click with the codes kept from CaricaAvanzamento.
 */
#include "shopfloor/grafici/TFrameGraficoAvanzamentoTipologieCommesse.h"
#include "core/TMDPrincipale.h"
#include "core/grafici/EtichetteBarre.h"
#include "core/grid/KvaGriglia.h"
#include "shopfloor/grafici/avanzamentoCommessa.h"
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QToolButton>
#include <QValueAxis>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace ac = avanzamentoCommessa;

TFrameGraficoAvanzamentoTipologieCommesse::TFrameGraficoAvanzamentoTipologieCommesse(QWidget* parent)
    : QWidget(parent) {
    setObjectName("FrameGraficoAvanzamentoTipologieCommesse");
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    auto* sinistra = new QVBoxLayout;
    h->addLayout(sinistra, 1);

    cbFiltro = new QToolButton(this);
    cbFiltro->setObjectName("cbFiltro");
    cbFiltro->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(cbFiltro);
    auto* scelte = new QWidget(menu);
    auto* vs = new QVBoxLayout(scelte);
    ckTempoStandard = new QCheckBox("Tempo standard > 0", scelte);
    ckTempoStandard->setObjectName("ckTempoStandard");
    ckOreLavorate = new QCheckBox("Ore lavorate > 0", scelte);
    ckOreLavorate->setObjectName("ckOreLavorate");
    vs->addWidget(ckTempoStandard);
    vs->addWidget(ckOreLavorate);
    // The check boxes sit in the menu as one widget, so ticking one does not close the menu as a
    // plain menu action would, and both can be set in one go.
    auto* azione = new QWidgetAction(menu);
    azione->setDefaultWidget(scelte);
    menu->addAction(azione);
    cbFiltro->setMenu(menu);
    // Neither box is ticked yet, so this shows the text for no filter, "Vedi Tutti".
    cbFiltro->setText(ac::testoFiltro({}));
    cbFiltro->setMinimumWidth(240);
    sinistra->addWidget(cbFiltro, 0, Qt::AlignLeft);
    // Each toggle runs the query again, because the filter is applied in SQL and not on the rows
    // already loaded.
    for (QCheckBox* c : {ckTempoStandard, ckOreLavorate}) connect(c, &QCheckBox::toggled, this, [this] { ricarica(); });

    auto* grafico = new QChart;
    grafico->legend()->setAlignment(Qt::AlignTop);
    serie_ = new QStackedBarSeries(grafico);
    grafico->addSeries(serie_);
    auto* categorie = new QBarCategoryAxis(grafico);
    grafico->addAxis(categorie, Qt::AlignBottom);
    auto* ore = new QValueAxis(grafico);
    grafico->addAxis(ore, Qt::AlignLeft);
    // The series and both axes have to be in the chart before they can be attached.
    serie_->attachAxis(categorie);
    serie_->attachAxis(ore);
    vista_ = new QChartView(grafico, this);
    vista_->setObjectName("Chart1");
    sinistra->addWidget(vista_, 1);
    // Only the remaining bar carries a mark, and none where nothing remains.
    etichette_ = new EtichetteBarre(
        grafico,
        [this](QBarSet* insieme, int i) {
            // previste_ is read at each call and not captured, since ridisegna replaces the set.
            // The row check covers the moment when ricarica has already replaced tipologie_ but
            // the old bars still stand.
            return insieme != previste_ || insieme->at(i) == 0 || i >= tipologie_.rowCount()
                       ? QString()
                       : tipologie_.at(i, "lblrimanenti").asString();
        },
        this);
    etichette_->ImpostaSerie({serie_});
    // Any set other than the worked one counts as series 1, there being just two.
    connect(serie_, &QStackedBarSeries::clicked, this,
            [this](int indice, QBarSet* insieme) { BarraCliccata(insieme == lavorate_ ? 0 : 1, indice); });

    pnlOperatori = new QWidget(this);
    pnlOperatori->setObjectName("pnlOperatori");
    auto* v = new QVBoxLayout(pnlOperatori);
    auto* testa = new QHBoxLayout;
    lblTipologia = new QLabel(pnlOperatori);
    lblTipologia->setObjectName("lblTipologia");
    auto* chiudi = new QPushButton("X", pnlOperatori);
    chiudi->setObjectName("btnChiudiOperatori");
    chiudi->setMaximumWidth(28);
    testa->addWidget(lblTipologia, 1);
    testa->addWidget(chiudi);
    v->addLayout(testa);
    gridOperatori = new KvaGriglia(pnlOperatori, "gridOperatori");
    gridOperatori->modello()->impostaColonne(
        {colonnaGriglia("operatore", "Operatore", 160),
         colonnaGriglia("ore_lavorate", "Ore Lavorate", 80, {.formato = {.decimali = 2}})});
    // The grid points to a member of this frame until the destructor detaches it.
    gridOperatori->impostaRowSet(&operatori_);
    v->addWidget(gridOperatori, 1);
    pnlOperatori->setMinimumWidth(260);
    pnlOperatori->setVisible(false);
    h->addWidget(pnlOperatori);
    connect(chiudi, &QPushButton::clicked, this, [this] { NascondiDettaglio(); });
    resize(800, 500);
}

TFrameGraficoAvanzamentoTipologieCommesse::~TFrameGraficoAvanzamentoTipologieCommesse() {
    // Needed because the child grid outlives operatori_: members are destroyed before the QWidget
    // base deletes its children.
    gridOperatori->impostaRowSet(nullptr);
}

QChart* TFrameGraficoAvanzamentoTipologieCommesse::Grafico() const {
    return vista_->chart();
}

void TFrameGraficoAvanzamentoTipologieCommesse::CaricaAvanzamento(const QStringList& codiciCommessa) {
    codici_ = codiciCommessa;
    ricarica();
}

void TFrameGraficoAvanzamentoTipologieCommesse::NascondiDettaglio() {
    pnlOperatori->setVisible(false);
}

void TFrameGraficoAvanzamentoTipologieCommesse::ricarica() {
    const ac::FiltroTipologie filtro{ckTempoStandard->isChecked(), ckOreLavorate->isChecked()};
    // Comes before the check for codes, so the button reflects the boxes even while no job order
    // is loaded.
    cbFiltro->setText(ac::testoFiltro(filtro));
    if (codici_.isEmpty()) return;
    tipologie_ = ac::leggiTipologie(ConnessionePrincipale(), codici_, filtro);
    ridisegna();
}

void TFrameGraficoAvanzamentoTipologieCommesse::ridisegna() {
    // Deletes the sets that lavorate_ and previste_ point to, so both are assigned anew right
    // away, before the label function or a click can compare against them.
    serie_->clear();
    lavorate_ = new QBarSet("Ore Lavorate");
    lavorate_->setColor(QColor(0, 255, 0));
    previste_ = new QBarSet("Ore Previste");
    previste_->setColor(QColor(Qt::yellow));
    QStringList categorie;
    double massimo = 0;
    for (int i = 0; i < tipologie_.rowCount(); ++i) {
        const double lavorate = tipologie_.at(i, "ore_lavorate").asFloat();
        // The upper part is what remains, not the whole plan, so the stack is as high as the plan
        // until it is exceeded: 10 planned and 4 worked give 4 + 6 = 10, while 12 worked give 12 +
        // 0.
        const double previste = tipologie_.at(i, "differenza").asFloat();
        *lavorate_ << lavorate;
        *previste_ << previste;
        // The scale follows the height of the whole stack, hence the sum.
        massimo = qMax(massimo, lavorate + previste);
        categorie << tipologie_.at(i, "lblbottom").asString();
    }
    // The first set appended is the lowest in the stack, so worked hours stand at the bottom.
    serie_->append(lavorate_);
    serie_->append(previste_);
    QChart* grafico = Grafico();
    if (auto* asse = qobject_cast<QBarCategoryAxis*>(grafico->axes(Qt::Horizontal).value(0))) {
        asse->clear();
        asse->append(categorie);
    }
    // Keeps 15% free above the highest stack, so 10 hours give an axis up to 11.5; without any
    // hours the range is 0 to 1.
    if (auto* asse = qobject_cast<QValueAxis*>(grafico->axes(Qt::Vertical).value(0)))
        asse->setRange(0, massimo > 0 ? massimo * 1.15 : 1);
    etichette_->Posiziona();
}

QStringList TFrameGraficoAvanzamentoTipologieCommesse::EtichetteMostrate() const { return etichette_->Testi(); }

void TFrameGraficoAvanzamentoTipologieCommesse::BarraCliccata(int serie, int indice) {
    // The series matters for the tooltip alone; both parts of a stack open the same operator list.
    vista_->setToolTip(serie == 0 ? "Ore Lavorate" : "Ore Previste");
    if (indice < 0 || indice >= tipologie_.rowCount()) return;
    lblTipologia->setText(tipologie_.at(indice, "nome_tipologia").asString());
    // The typology's id is taken from the row, since filtering shifts positions. The two filter
    // boxes play no part in this query.
    gridOperatori->modello()->sostituisci(ac::leggiOperatoriTipologia(
        ConnessionePrincipale(), codici_, tipologie_.at(indice, "tipologia_lavorazione").asInteger()));
    pnlOperatori->setVisible(true);
}
