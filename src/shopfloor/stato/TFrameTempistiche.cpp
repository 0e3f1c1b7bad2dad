/*
 * Shows the minutes and the finished share of each production phase in two horizontal bar charts.
 * Carica turns each row into one category and fills bar sets, planned minutes, dates and piece
 * texts in the same loop, so one index points to the same phase in all of them. It then hands the
 * planned minutes to BarraSovrapposta, rebuilds series and axes in ftRiempi, and refreshes legend,
 * labels and overlay. The overlay comes after the rebuild because it turns chart values into
 * positions.
 */
#include "shopfloor/stato/TFrameTempistiche.h"
#include "core/grafici/EtichetteBarre.h"
#include "core/grafici/LegendaGrafico.h"
#include "core/grafici/SvuotaGrafico.h"
#include "core/grid/Formati.h"
#include "db/RowSet.h"
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBrush>
#include <QChart>
#include <QChartView>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QLineSeries>
#include <QPen>
#include <QPointer>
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
              const QList<QAbstractSeries*>& serie, double massimo = 0) {
    grafici::svuotaGrafico(grafico);
    auto* asseFasi = new QBarCategoryAxis;
    asseFasi->setTitleText("Fase");
    asseFasi->append(fasi);
    auto* asseValori = new QValueAxis;
    asseValori->setTitleText(titoloValori);
    grafico->addAxis(asseFasi, Qt::AlignLeft);
    grafico->addAxis(asseValori, Qt::AlignBottom);
    for (QAbstractSeries* s : serie) {
        // A series can be attached only to axes already in its chart, so the axes are added first
        // and each series before its attachAxis calls.
        grafico->addSeries(s);
        s->attachAxis(asseFasi);
        s->attachAxis(asseValori);
        // Only bar sets are scanned, since the line series is an empty legend entry. The overlay's
        // planned minutes reach the scale through the starting value of massimo.
        if (auto* barre = qobject_cast<QAbstractBarSeries*>(s))
            for (QBarSet* b : barre->barSets())
                for (int i = 0; i < b->count(); ++i) massimo = std::max(massimo, b->at(i));
    }
    // Leaves a tenth of free room beyond the longest bar: a maximum of 200 gives 0 to 220. With no
    // positive value the range is 0 to 1, so it is never empty.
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

// "T. Pianificato ad Oggi": a bar half as thick as "T. a Consuntivo", drawn
// over it, at its centre. A second bar series cannot do it: the chart lays
// the bar series of one chart side by side in each category. So the bars
// are drawn here, over the recorded ones as the chart places them now (over
// the first bar shown while "T. a Consuntivo" is unticked); an empty line
// series of the same title stands for them in the legend, whose box shows
// and hides it.
class BarraSovrapposta : public QObject {
public:
    static inline const QString Titolo = QStringLiteral("T. Pianificato ad Oggi");

    BarraSovrapposta(QChart* grafico, QObject* parent) : QObject(parent), grafico_(grafico) {
        // The bars sit at fixed chart positions, so they would stay behind when a resize or new
        // axis labels move the plot area.
        connect(grafico_, &QChart::plotAreaChanged, this, &BarraSovrapposta::Posiziona);
    }
    // The chart may be destroyed first, as its view is an earlier child of the same frame; svuota
    // checks for that.
    ~BarraSovrapposta() override { svuota(); }

    // The series for the chart's legend; the chart takes it.
    QLineSeries* Imposta(QHorizontalBarSeries* sotto, QBarSet* registrata, const QList<double>& valori) {
        // Only stores the data and draws nothing: positions exist once sotto is in the chart with
        // its axes, so Posiziona must follow. The values are in category order, one for each.
        sotto_ = sotto;
        registrata_ = registrata;
        valori_ = valori;
        voce_ = new QLineSeries;
        voce_->setName(Titolo);
        voce_->setColor(QColor(Qt::yellow));
        return voce_;
    }
    void Dimentica() {
        sotto_ = nullptr;
        registrata_ = nullptr;
        voce_ = nullptr;
        valori_.clear();
        svuota();
    }

    void Posiziona() {
        svuota();
        if (!sotto_ || !voce_ || !voce_->isVisible()) return;
        const QList<QBarSet*> insiemi = sotto_->barSets();
        const int n = int(insiemi.size());
        const int k = std::max(0, int(insiemi.indexOf(registrata_)));
        const double larghezza = sotto_->barWidth();
        // The sets share the bar width: 0.8 with three sets gives bars of about 0.267, so the
        // overlay is about 0.133 thick.
        const double spessore = (n > 0 ? larghezza / n : larghezza) / 2;
        for (int i = 0; i < valori_.size(); ++i) {
            if (valori_[i] == 0) continue;
            // Category i is centred on axis value i and its sets fill larghezza around it. For i =
            // 2, three sets, width 0.8 and k = 0 the centre is 2 - 0.4 + 0.133 = 1.733.
            const double centro = n > 0 ? i - larghezza / 2 + (k + 0.5) * larghezza / n : i;
            const QPointF inizio = grafico_->mapToPosition(QPointF(0, centro - spessore / 2), sotto_);
            // Screen y grows downwards while the category axis grows upwards, so the corners come
            // out swapped; normalized gives the rectangle a positive height.
            const QPointF fine = grafico_->mapToPosition(QPointF(valori_[i], centro + spessore / 2), sotto_);
            auto* barra = new QGraphicsRectItem(QRectF(inizio, fine).normalized(), grafico_);
            barra->setBrush(QColor(Qt::yellow));
            barra->setPen(QPen(QColor(Qt::black)));
            barra->setZValue(4);
            barre_ << barra;
            auto* testo = new QGraphicsSimpleTextItem(ftTesto(valori_[i]), grafico_);
            const QRectF r = barra->rect();
            testo->setPos(r.right() + 2, r.center().y() - testo->boundingRect().height() / 2);
            testo->setZValue(5);
            testi_ << testo;
        }
    }
    QStringList Testi() const {
        QStringList t;
        for (const QGraphicsSimpleTextItem* i : testi_) t << i->text();
        return t;
    }

private:
    // The bars and texts are the chart's items: gone with it.
    void svuota() {
        if (grafico_) {
            qDeleteAll(barre_);
            qDeleteAll(testi_);
        }
        barre_.clear();
        testi_.clear();
    }

    // QPointers turn null instead of dangling when a rebuild or the end of the chart deletes these
    // objects, which this class does not own.
    QPointer<QChart> grafico_;
    QPointer<QHorizontalBarSeries> sotto_;
    QPointer<QBarSet> registrata_;
    QPointer<QLineSeries> voce_;
    QList<double> valori_;
    QList<QGraphicsRectItem*> barre_;
    QList<QGraphicsSimpleTextItem*> testi_;
};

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
            // The set is recognised by its title, so this text must stay equal to the one given in
            // Carica. An index beyond the list yields an invalid date, and the label then shows
            // the number alone.
            if (insieme->label() == "Previsione Termine")
                return ftTesto(insieme->at(i), date_.value(i).isValid() ? date_.value(i).toString("dd/MM/yyyy") : QString());
            return insieme->label().isEmpty() ? QString() : ftTesto(insieme->at(i));
        },
        this);
    etichettePercentuali_ = new EtichetteBarre(
        percentuali_->chart(), [this](QBarSet* insieme, int i) { return ftTesto(insieme->at(i), pezzi_.value(i)); },
        this);
    sopra_ = new BarraSovrapposta(minuti_->chart(), this);
    connect(legendaMinuti_, &LegendaGrafico::visibilitaCambiata, etichetteMinuti_, &EtichetteBarre::Posiziona);
    connect(legendaMinuti_, &LegendaGrafico::visibilitaCambiata, sopra_, &BarraSovrapposta::Posiziona);
}

QChart* TFrameTempistiche::GraficoMinuti() const { return minuti_->chart(); }
QChart* TFrameTempistiche::GraficoPercentuali() const { return percentuali_->chart(); }

QStringList TFrameTempistiche::Fasi() const {
    // Read back from the axis, so repeated phases carry the suffix Carica adds; before the first
    // load there is no axis and the list is empty.
    for (QAbstractAxis* a : minuti_->chart()->axes(Qt::Vertical))
        if (auto* c = qobject_cast<QBarCategoryAxis*>(a)) return c->categories();
    return {};
}

QStringList TFrameTempistiche::EtichetteMinuti() const { return etichetteMinuti_->Testi() + sopra_->Testi(); }
QStringList TFrameTempistiche::EtichettePercentuali() const { return etichettePercentuali_->Testi(); }

void TFrameTempistiche::Carica(const RowSet& t) {
    QStringList fasi;
    date_.clear();
    pezzi_.clear();
    auto* consuntivo = ftInsieme("T. a Consuntivo", QColor(57, 209, 35));
    QList<double> pianificato;
    auto* termine = ftInsieme("Previsione Termine", QColor(Qt::blue));
    auto* totale = ftInsieme("T. Totale Pianificato", QColor(Qt::yellow));
    auto* fatti = ftInsieme("% Pezzi Fatti", QColor(Qt::red));
    for (int i = 0; i < t.rowCount(); ++i) {
        // Two groups of one phase (different expected dates) stay two bars.
        QString fase = t.at(i, "fase").asString();
        // The category axis drops duplicate names, which would leave fewer labels than bars. If
        // rows 0 and 1 are both X they become "X" and "X (1)": the number is the row index.
        if (fasi.contains(fase)) fase += QString(" (%1)").arg(i);
        fasi << fase;
        consuntivo->append(t.at(i, "t_consuntivo").asFloat());
        pianificato << t.at(i, "t_pianificato").asFloat();
        termine->append(t.at(i, "t_occorre").asFloat());
        totale->append(t.at(i, "t_stimato").asFloat());
        fatti->append(t.at(i, "p_fatti").asFloat());
        date_ << t.at(i, "data_presunta").asDate();
        pezzi_ << t.at(i, "pz_buoni").asString();
    }
    auto* serieMinuti = new QHorizontalBarSeries;
    serieMinuti->setBarWidth(0.8);
    serieMinuti->append({consuntivo, termine, totale});
    auto* seriePercentuali = new QHorizontalBarSeries;
    seriePercentuali->append(fatti);
    sopra_->Dimentica();
    QLineSeries* voceSopra = sopra_->Imposta(serieMinuti, consuntivo, pianificato);
    ftRiempi(minuti_->chart(), fasi, "Minuti", {serieMinuti, voceSopra},
             pianificato.isEmpty() ? 0 : *std::max_element(pianificato.begin(), pianificato.end()));
    ftRiempi(percentuali_->chart(), fasi, "% Pezzi Fatti", {seriePercentuali});
    legendaMinuti_->Aggiorna();
    etichetteMinuti_->ImpostaSerie({serieMinuti});
    sopra_->Posiziona();
    etichettePercentuali_->ImpostaSerie({seriePercentuali});
}

void TFrameTempistiche::Svuota() {
    // Done before the charts are emptied, so that the overlay lets go of the series about to be
    // removed.
    sopra_->Dimentica();
    for (QChart* g : {minuti_->chart(), percentuali_->chart()}) {
        grafici::svuotaGrafico(g);
    }
    legendaMinuti_->Aggiorna();
}
