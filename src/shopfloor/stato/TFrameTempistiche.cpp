#include "shopfloor/stato/TFrameTempistiche.h"
#include "core/grafici/SvuotaGrafico.h"
#include "db/RowSet.h"
#include "core/grafici/EtichetteBarre.h"
#include "core/grafici/LegendaGrafico.h"
#include "core/grid/Formati.h"
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QValueAxis>
#include <QVBoxLayout>

namespace {

QChartView* ftVista(const QString& titolo, const QString& nome, QWidget* parent) {
    auto* grafico = new QChart;
    grafico->setTitle(titolo);
    grafico->legend()->hide();
    auto* vista = new QChartView(grafico, parent);
    vista->setObjectName(nome);
    return vista;
}

// Series and axes are rebuilt at each load.
void ftRiempi(QChart* grafico, const QStringList& fasi, const QString& titoloValori,
              const QList<QHorizontalBarSeries*>& serie) {
    grafici::svuotaGrafico(grafico);
    auto* asseFasi = new QBarCategoryAxis;
    asseFasi->setTitleText("Fase");
    asseFasi->append(fasi);
    auto* asseValori = new QValueAxis;
    asseValori->setTitleText(titoloValori);
    grafico->addAxis(asseFasi, Qt::AlignLeft);
    grafico->addAxis(asseValori, Qt::AlignBottom);
    double massimo = 0;
    for (QHorizontalBarSeries* s : serie) {
        grafico->addSeries(s);
        s->attachAxis(asseFasi);
        s->attachAxis(asseValori);
        for (QBarSet* b : s->barSets())
            for (int i = 0; i < b->count(); ++i) massimo = std::max(massimo, b->at(i));
    }
    asseValori->setRange(0, massimo > 0 ? massimo * 1.1 : 1);
}

QBarSet* ftInsieme(const QString& titolo, const QColor& colore) {
    auto* b = new QBarSet(titolo);
    b->setColor(colore);
    b->setBorderColor(colore);
    return b;
}

// A value over its bar as the window writes it, with the text beside it
// when there is one; a bar of zero gets none.
QString ftTesto(double valore, const QString& accanto = {}) {
    if (valore == 0) return {};
    const QString numero = formati::formattaMaschera(Decimal::fromDouble(valore), "#,##0.##");
    return accanto.isEmpty() ? numero : numero + " (" + accanto + ")";
}

}  // namespace

TFrameTempistiche::TFrameTempistiche(QWidget* parent) : QWidget(parent) {
    setObjectName("FrameTempistiche");
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    minuti_ = ftVista("Minuti", "DBChart1", this);
    percentuali_ = ftVista("% Pezzi Fatti", "DBChart2", this);
    legendaMinuti_ = new LegendaGrafico(minuti_->chart(), this);
    auto* colonna = new QVBoxLayout;
    colonna->addWidget(legendaMinuti_);
    colonna->addWidget(minuti_, 1);
    h->addLayout(colonna, 2);
    h->addWidget(percentuali_, 1);
    etichetteMinuti_ = new EtichetteBarre(
        minuti_->chart(),
        [this](QBarSet* insieme, int i) {
            if (insieme->label() == "Previsione Termine")
                return ftTesto(insieme->at(i), date_.value(i).isValid() ? date_.value(i).toString("dd/MM/yyyy") : QString());
            return insieme->label().isEmpty() ? QString() : ftTesto(insieme->at(i));
        },
        this);
    etichettePercentuali_ = new EtichetteBarre(
        percentuali_->chart(), [this](QBarSet* insieme, int i) { return ftTesto(insieme->at(i), pezzi_.value(i)); },
        this);
    connect(legendaMinuti_, &LegendaGrafico::visibilitaCambiata, etichetteMinuti_, &EtichetteBarre::Posiziona);
}

QChart* TFrameTempistiche::GraficoMinuti() const { return minuti_->chart(); }
QChart* TFrameTempistiche::GraficoPercentuali() const { return percentuali_->chart(); }

QStringList TFrameTempistiche::Fasi() const {
    for (QAbstractAxis* a : minuti_->chart()->axes(Qt::Vertical))
        if (auto* c = qobject_cast<QBarCategoryAxis*>(a)) return c->categories();
    return {};
}

QStringList TFrameTempistiche::EtichetteMinuti() const { return etichetteMinuti_->Testi(); }
QStringList TFrameTempistiche::EtichettePercentuali() const { return etichettePercentuali_->Testi(); }

// "T. Pianificato ad Oggi" is a bar half as thick as "T. a Consuntivo",
// drawn over it: a series of its own laid over the first, whose five slots
// (the other four empty) put its first bar at the centre of the first
// series' first bar, half its thickness.
void TFrameTempistiche::Carica(const RowSet& t) {
    QStringList fasi;
    date_.clear();
    pezzi_.clear();
    auto* consuntivo = ftInsieme("T. a Consuntivo", QColor(57, 209, 35));
    auto* pianificato = ftInsieme("T. Pianificato ad Oggi", QColor(Qt::yellow));
    auto* termine = ftInsieme("Previsione Termine", QColor(Qt::blue));
    auto* totale = ftInsieme("T. Totale Pianificato", QColor(Qt::yellow));
    auto* fatti = ftInsieme("% Pezzi Fatti", QColor(Qt::red));
    pianificato->setBorderColor(QColor(Qt::black));
    for (int i = 0; i < t.rowCount(); ++i) {
        // Two groups of one phase (different expected dates) stay two bars.
        QString fase = t.at(i, "fase").asString();
        if (fasi.contains(fase)) fase += QString(" (%1)").arg(i);
        fasi << fase;
        consuntivo->append(t.at(i, "t_consuntivo").asFloat());
        pianificato->append(t.at(i, "t_pianificato").asFloat());
        termine->append(t.at(i, "t_occorre").asFloat());
        totale->append(t.at(i, "t_stimato").asFloat());
        fatti->append(t.at(i, "p_fatti").asFloat());
        date_ << t.at(i, "data_presunta").asDate();
        pezzi_ << t.at(i, "pz_buoni").asString();
    }
    auto* serieMinuti = new QHorizontalBarSeries;
    serieMinuti->setBarWidth(0.8);
    serieMinuti->append({consuntivo, termine, totale});
    auto* sovrapposta = new QHorizontalBarSeries;
    sovrapposta->setBarWidth(0.8 * 5 / 6);
    sovrapposta->append(pianificato);
    for (int k = 0; k < 4; ++k) {
        auto* vuoto = new QBarSet(QString());
        for (int i = 0; i < t.rowCount(); ++i) vuoto->append(0);
        sovrapposta->append(vuoto);
    }
    auto* seriePercentuali = new QHorizontalBarSeries;
    seriePercentuali->append(fatti);
    ftRiempi(minuti_->chart(), fasi, "Minuti", {serieMinuti, sovrapposta});
    ftRiempi(percentuali_->chart(), fasi, "% Pezzi Fatti", {seriePercentuali});
    legendaMinuti_->Aggiorna();
    etichetteMinuti_->ImpostaSerie({serieMinuti, sovrapposta});
    etichettePercentuali_->ImpostaSerie({seriePercentuali});
}

void TFrameTempistiche::Svuota() {
    for (QChart* g : {minuti_->chart(), percentuali_->chart()}) {
        grafici::svuotaGrafico(g);
    }
    legendaMinuti_->Aggiorna();
}
