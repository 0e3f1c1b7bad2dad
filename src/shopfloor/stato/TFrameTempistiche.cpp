#include "shopfloor/stato/TFrameTempistiche.h"
#include "db/RowSet.h"
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QValueAxis>

namespace {

QChartView* ftVista(const QString& titolo, const QString& nome, QWidget* parent) {
    auto* grafico = new QChart;
    grafico->setTitle(titolo);
    grafico->legend()->setAlignment(Qt::AlignTop);
    auto* vista = new QChartView(grafico, parent);
    vista->setObjectName(nome);
    return vista;
}

// Series and axes are rebuilt at each load.
void ftRiempi(QChart* grafico, const QStringList& fasi, const QString& titoloValori,
              const QList<QHorizontalBarSeries*>& serie) {
    grafico->removeAllSeries();
    for (QAbstractAxis* a : grafico->axes()) {
        grafico->removeAxis(a);
        delete a;
    }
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

}  // namespace

TFrameTempistiche::TFrameTempistiche(QWidget* parent) : QWidget(parent) {
    setObjectName("FrameTempistiche");
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    minuti_ = ftVista("Minuti", "DBChart1", this);
    percentuali_ = ftVista("% Pezzi Fatti", "DBChart2", this);
    h->addWidget(minuti_, 2);
    h->addWidget(percentuali_, 1);
}

QChart* TFrameTempistiche::GraficoMinuti() const { return minuti_->chart(); }
QChart* TFrameTempistiche::GraficoPercentuali() const { return percentuali_->chart(); }

QStringList TFrameTempistiche::Fasi() const {
    for (QAbstractAxis* a : minuti_->chart()->axes(Qt::Vertical))
        if (auto* c = qobject_cast<QBarCategoryAxis*>(a)) return c->categories();
    return {};
}

void TFrameTempistiche::Carica(const RowSet& t) {
    QStringList fasi;
    auto* consuntivo = ftInsieme("T. a Consuntivo", QColor(57, 209, 35));
    auto* pianificato = ftInsieme("T. Pianificato ad Oggi", QColor(Qt::yellow).darker(110));
    auto* termine = ftInsieme("Previsione Termine", QColor(Qt::blue));
    auto* totale = ftInsieme("T. Totale Pianificato", QColor(Qt::yellow));
    auto* fatti = ftInsieme("% Pezzi Fatti", QColor(Qt::red));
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
    }
    auto* serieMinuti = new QHorizontalBarSeries;
    serieMinuti->append({consuntivo, pianificato, termine, totale});
    serieMinuti->setLabelsVisible(true);
    serieMinuti->setLabelsFormat("@value");
    auto* seriePercentuali = new QHorizontalBarSeries;
    seriePercentuali->append(fatti);
    seriePercentuali->setLabelsVisible(true);
    ftRiempi(minuti_->chart(), fasi, "Minuti", {serieMinuti});
    ftRiempi(percentuali_->chart(), fasi, "% Pezzi Fatti", {seriePercentuali});
    // The expected date and the good pieces go into the captions of the bars' phases.
    QStringList etichette;
    for (int i = 0; i < t.rowCount(); ++i) {
        const QDate d = t.at(i, "data_presunta").asDate();
        etichette << (d.isValid() ? fasi[i] + " - " + d.toString("dd/MM/yyyy") : fasi[i]);
    }
    for (QAbstractAxis* a : minuti_->chart()->axes(Qt::Vertical))
        if (auto* c = qobject_cast<QBarCategoryAxis*>(a)) {
            c->clear();
            c->append(etichette);
        }
    QStringList pezzi;
    for (int i = 0; i < t.rowCount(); ++i) pezzi << fasi[i] + " (" + t.at(i, "pz_buoni").asString() + ")";
    for (QAbstractAxis* a : percentuali_->chart()->axes(Qt::Vertical))
        if (auto* c = qobject_cast<QBarCategoryAxis*>(a)) {
            c->clear();
            c->append(pezzi);
        }
}

void TFrameTempistiche::Svuota() {
    for (QChart* g : {minuti_->chart(), percentuali_->chart()}) {
        g->removeAllSeries();
        for (QAbstractAxis* a : g->axes()) {
            g->removeAxis(a);
            delete a;
        }
    }
}
