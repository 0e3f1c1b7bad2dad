/*
 * Draws line series from row sets and puts a boxed call-out above each point. AggiungiSerie turns
 * rows into sorted points, creates the line and its call-outs, fits the axes to all series so far
 * and places the boxes. The call-outs are separate graphics items on the chart, so posizionaSegni
 * must place them again whenever an axis range or the plot area changes. For each series dati_
 * keeps points and items in step, two items per point. MostraModale opens the window only when no
 * prepared answer is found.
 */
#include "core/forms/TFormGraphic.h"
#include "core/Dialoghi.h"
#include "core/grafici/BarraGrafico.h"
#include "db/RowSet.h"
#include <QAction>
#include <QBrush>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QPen>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <limits>

namespace grafico {
namespace {
// A value as a number for the chart; false when it has none.
bool numeroGrafico(const QVariant& valore, bool dataOra, double& numero) {
    const Campo campo(valore);
    if (campo.isNull()) return false;
    // Date-times become milliseconds since the epoch, the unit QDateTimeAxis expects from a
    // series: 2 January 1970 00:00 UTC gives 86400000.
    if (dataOra) {
        const QDateTime istante = campo.asDateTime();
        if (!istante.isValid()) return false;
        numero = double(istante.toMSecsSinceEpoch());
        return true;
    }
    if (valore.metaType() == QMetaType::fromType<Decimal>()) {
        numero = campo.asFloat();
        return true;
    }
    // Text that is not a number leaves ok false, and the caller then drops the row.
    bool ok = false;
    numero = valore.toDouble(&ok);
    return ok;
}
}  // namespace

std::vector<PuntoGrafico> PuntiSerie(const RowSet& righe, const QString& campoEtichette,
                                     const QString& campoX, const QString& campoY, bool xDataOra,
                                     bool yDataOra) {
    std::vector<PuntoGrafico> punti;
    for (int r = 0; r < righe.rowCount(); ++r) {
        PuntoGrafico p;
        // A row without a usable X or Y is left out instead of being drawn at zero; the line joins
        // its neighbours directly.
        if (!numeroGrafico(righe.value(r, campoX), xDataOra, p.x)) continue;
        if (!numeroGrafico(righe.value(r, campoY), yDataOra, p.y)) continue;
        if (!campoEtichette.isEmpty()) p.etichetta = righe.at(r, campoEtichette).asString();
        punti.push_back(p);
    }
    // The line is drawn in list order, so sorting by X makes it run left to right. Being stable,
    // the sort keeps the row set's order for equal X: 3, 1, 3 becomes 1, the first 3, the second
    // 3.
    std::stable_sort(punti.begin(), punti.end(),
                     [](const PuntoGrafico& a, const PuntoGrafico& b) { return a.x < b.x; });
    return punti;
}
}  // namespace grafico

TFormGraphic::TFormGraphic(QWidget* owner) : QDialog(owner) {
    setObjectName("FormGraphic");
    setWindowTitle(QStringLiteral("Form Grafico"));
    resize(714, 483);

    grafico_ = new QChart;
    grafico_->setTitle(QStringLiteral("TDBChart"));
    grafico_->legend()->hide();
    DBChart1 = new QChartView(grafico_, this);
    DBChart1->setObjectName("DBChart1");
    DBChart1->setRenderHint(QPainter::Antialiasing);
    connect(grafico_, &QChart::plotAreaChanged, this, &TFormGraphic::posizionaSegni);

    // The charts' shared toolbar, zooming by a rectangle from the start.
    auto* barra = new BarraGrafico(DBChart1, this);
    barra->ImpostaStrumento(BarraGrafico::Zoom);
    ChartTool = barra;

    auto* chiudi = new QPushButton(QStringLiteral("Chiudi"), this);
    chiudi->setObjectName("btnChiudi");
    connect(chiudi, &QPushButton::clicked, this, &QDialog::accept);

    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(chiudi);
    pulsanti->addStretch();
    auto* colonna = new QVBoxLayout(this);
    colonna->addWidget(ChartTool);
    colonna->addWidget(DBChart1, 1);
    colonna->addLayout(pulsanti);
}

void TFormGraphic::ImpostaTitolo(const QString& Titolo) { grafico_->setTitle(Titolo); }
QString TFormGraphic::Titolo() const { return grafico_->title(); }

// addAxis hands the axis over to the chart, which owns it from then on.
QAbstractAxis* TFormGraphic::creaAsse(bool dataOra, Qt::Alignment allineamento) {
    // Rescaling or zooming moves the points under the call-outs.
    QAbstractAxis* asse = nullptr;
    if (dataOra) {
        auto* date = new QDateTimeAxis;
        date->setFormat(QStringLiteral("dd/MM/yyyy"));
        connect(date, &QDateTimeAxis::rangeChanged, this, &TFormGraphic::posizionaSegni);
        asse = date;
    } else {
        auto* valori = new QValueAxis;
        connect(valori, &QValueAxis::rangeChanged, this, &TFormGraphic::posizionaSegni);
        asse = valori;
    }
    grafico_->addAxis(asse, allineamento);
    return asse;
}

QLineSeries* TFormGraphic::AggiungiSerie(const RowSet& Query, const QString& CampoEtichette,
                                         const QString& CampoX, const QString& CampoY, bool XDataOra,
                                         bool YDataOra) {
    // The first series fixes the kind of both axes. Later ones share them and their own flags
    // change only how values are converted, so all series must use the same kinds of X and Y.
    if (!asseX_) {
        xDataOra_ = XDataOra;
        yDataOra_ = YDataOra;
        asseX_ = creaAsse(XDataOra, Qt::AlignBottom);
        asseX_->setLabelsAngle(-90);
        asseY_ = creaAsse(YDataOra, Qt::AlignLeft);
    }
    SerieAggiunta s{new QLineSeries, grafico::PuntiSerie(Query, CampoEtichette, CampoX, CampoY, XDataOra, YDataOra), {}};
    s.serie->setName(CampoY);
    s.serie->setPointsVisible(true);
    for (const PuntoGrafico& p : s.punti) s.serie->append(p.x, p.y);
    grafico_->addSeries(s.serie);
    // An axis can be attached only once the series belongs to the chart, so addSeries comes first.
    s.serie->attachAxis(asseX_);
    s.serie->attachAxis(asseY_);

    for (const PuntoGrafico& p : s.punti) {
        // A point without a label shows its Y value. Numbers get six significant digits, so 12.5
        // stays "12.5" while 1234567 becomes "1.23457e+06".
        const QString testo = !p.etichetta.isEmpty() ? p.etichetta
                              : YDataOra ? QDateTime::fromMSecsSinceEpoch(qint64(p.y)).toString("dd/MM/yyyy hh:mm")
                                         : QString::number(p.y);
        auto* linea = new QGraphicsLineItem(grafico_);
        linea->setPen(QPen(Qt::black));
        auto* riquadro = new QGraphicsRectItem(grafico_);
        riquadro->setBrush(QColor(0xFF, 0xFF, 0xE1));
        riquadro->setPen(QPen(Qt::black));
        // As a child of the box the text moves and hides with it, and Etichette finds it there.
        auto* scritta = new QGraphicsSimpleTextItem(testo, riquadro);
        riquadro->setRect(scritta->boundingRect().adjusted(-2, -1, 2, 1));
        linea->setZValue(10);
        riquadro->setZValue(11);
        // The order matters: point i has its line at 2i and its box at 2i + 1, and both
        // posizionaSegni and Etichette count on it.
        s.segni << linea << riquadro;
    }
    serie_ << s.serie;
    // Stored before the next two calls, because both work from dati_ and would otherwise miss the
    // new series.
    dati_.push_back(std::move(s));
    adattaAssi();
    posizionaSegni();
    return serie_.last();
}

void TFormGraphic::adattaAssi() {
    // Starting from reversed extremes lets the first point replace both bounds; if they are still
    // reversed after the loop, there were no points and the axes stay as they are.
    double minX = std::numeric_limits<double>::max(), maxX = std::numeric_limits<double>::lowest();
    double minY = minX, maxY = maxX;
    for (const SerieAggiunta& s : dati_)
        for (const PuntoGrafico& p : s.punti) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    if (minX > maxX) return;   // no point at all
    // Adds 5% of the span on each side: 10 to 30 becomes 9 to 31. When all values are equal the
    // margin is one day for dates or 1 for numbers, so a lone 7 gives 6 to 8.
    const auto imposta = [](QAbstractAxis* asse, double min, double max, bool dataOra) {
        // A single value still needs a span to be drawn on.
        const double margine = max > min ? (max - min) * 0.05 : (dataOra ? 86400000.0 : 1.0);
        if (auto* date = qobject_cast<QDateTimeAxis*>(asse))
            date->setRange(QDateTime::fromMSecsSinceEpoch(qint64(min - margine)),
                           QDateTime::fromMSecsSinceEpoch(qint64(max + margine)));
        else
            asse->setRange(min - margine, max + margine);
    };
    imposta(asseX_, minX, maxX, xDataOra_);
    imposta(asseY_, minY, maxY, yDataOra_);
}

void TFormGraphic::posizionaSegni() {
    for (const SerieAggiunta& s : dati_) {
        for (size_t i = 0; i < s.punti.size(); ++i) {
            auto* linea = static_cast<QGraphicsLineItem*>(s.segni[qsizetype(2 * i)]);
            auto* riquadro = static_cast<QGraphicsRectItem*>(s.segni[qsizetype(2 * i + 1)]);
            const QPointF punto = grafico_->mapToPosition(QPointF(s.punti[i].x, s.punti[i].y), s.serie);
            const QRectF r = riquadro->rect();
            const QPointF cima(punto.x(), punto.y() - 20);
            // Centres the box on the point with its lower edge at the top of the line. Subtracting
            // left() and top() makes up for the padding, which starts the rectangle at negative
            // coordinates: width 40, left -2 and a point at x 100 give position 82, so the box
            // spans 80 to 120.
            riquadro->setPos(cima.x() - r.width() / 2 - r.left(), cima.y() - r.height() - r.top());
            linea->setLine(QLineF(punto, cima));
            // The items belong to the chart and are not clipped to the plot area, so those of
            // points zoomed out of view must be hidden here.
            const bool visibile = grafico_->plotArea().contains(punto);
            linea->setVisible(visibile);
            riquadro->setVisible(visibile);
        }
    }
}

// An index out of range gives an empty list. The loop visits only the boxes at odd positions: 1, 3
// and 5 for three points.
QStringList TFormGraphic::Etichette(int i) const {
    QStringList testi;
    if (i < 0 || size_t(i) >= dati_.size()) return testi;
    for (qsizetype k = 1; k < dati_[size_t(i)].segni.size(); k += 2) {
        const auto figli = dati_[size_t(i)].segni[k]->childItems();
        if (!figli.isEmpty()) testi << static_cast<QGraphicsSimpleTextItem*>(figli.first())->text();
    }
    return testi;
}

int TFormGraphic::MostraModale() {
    RichiestaDialogo r;
    r.genere = QStringLiteral("grafico");
    r.titolo = Titolo();
    r.valori = {{QStringLiteral("serie"), NumeroSerie()}};
    // A prepared answer replaces the modal loop: a null one counts as Accepted, another is
    // converted to the result code. Without an answer the window runs normally.
    if (const auto risposta = risposte().rispondi(r, int(QDialog::Accepted)))
        return risposta->isNull() ? int(QDialog::Accepted) : risposta->toInt();
    return exec();
}
