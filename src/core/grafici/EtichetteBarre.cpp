/*
 * Writes a text beside the bars of a chart, as graphics items laid over it. The callback testo_
 * supplies the text for a bar set and category index, and an empty one leaves that bar bare.
 * Posiziona discards the items and builds them again whenever the plot area changes, sets are
 * added or removed, or ImpostaSerie is called.
 */
#include "core/grafici/EtichetteBarre.h"
#include <QBarSet>
#include <QChart>
#include <QGraphicsSimpleTextItem>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QPointer>
#include <QStackedBarSeries>
#include <QBarSeries>

EtichetteBarre::EtichetteBarre(QChart* grafico, Testo testo, QObject* parent)
    : QObject(parent), grafico_(grafico), testo_(std::move(testo)) {
    connect(grafico_, &QChart::plotAreaChanged, this, &EtichetteBarre::Posiziona);
}

EtichetteBarre::~EtichetteBarre() { svuota(); }

void EtichetteBarre::svuota() {
    qDeleteAll(testi_);
    testi_.clear();
}

void EtichetteBarre::ImpostaSerie(const QList<QAbstractBarSeries*>& serie) {
    // Drops the connections to the former series, which would otherwise fire twice if a series is
    // passed again.
    for (QAbstractBarSeries* s : std::as_const(serie_)) disconnect(s, nullptr, this, nullptr);
    serie_ = serie;
    for (QAbstractBarSeries* s : serie) {
        connect(s, &QAbstractBarSeries::barsetsAdded, this, &EtichetteBarre::Posiziona);
        connect(s, &QAbstractBarSeries::barsetsRemoved, this, &EtichetteBarre::Posiziona);
        // By now the series is being destroyed, so its pointer is merely compared, not used.
        connect(s, &QObject::destroyed, this, [this, s] {
            serie_.removeAll(s);
            svuota();
        });
    }
    Posiziona();
}

// A grouped series lays its n sets side by side over the bar width around
// the category; a stacked one piles them, and the text stands on top of its
// piece.
void EtichetteBarre::Posiziona() {
    svuota();
    for (QAbstractBarSeries* s : std::as_const(serie_)) {
        if (!s->isVisible()) continue;
        const bool orizzontale = qobject_cast<QHorizontalBarSeries*>(s) || qobject_cast<QHorizontalStackedBarSeries*>(s);
        const bool pila = qobject_cast<QStackedBarSeries*>(s) || qobject_cast<QHorizontalStackedBarSeries*>(s);
        const QList<QBarSet*> insiemi = s->barSets();
        const int n = int(insiemi.size());
        QList<double> cima;
        for (int k = 0; k < n; ++k) {
            QBarSet* b = insiemi[k];
            for (int i = 0; i < b->count(); ++i) {
                // Running height per category, grown as longer sets turn up.
                if (cima.size() <= i) cima.append(0);
                const double v = b->at(i);
                const double base = pila ? cima[i] : 0;
                // Added before the empty text check, so a piece without text still lifts those
                // above it: values 3 and 4 end at 3 and 7.
                if (pila) cima[i] += v;
                const QString testo = testo_(b, i);
                if (testo.isEmpty()) continue;
                // With bar width 0.5 and two sets, category 1 has its centres at 0.875 and 1.125.
                const double centro = pila ? i : i - s->barWidth() / 2 + (k + 0.5) * s->barWidth() / n;
                const double valore = pila ? base + v : v;
                const QPointF p = grafico_->mapToPosition(orizzontale ? QPointF(valore, centro) : QPointF(centro, valore), s);
                // As a child of the chart, the item shares the coordinates mapToPosition returns.
                auto* t = new QGraphicsSimpleTextItem(testo, grafico_);
                const QRectF r = t->boundingRect();
                if (orizzontale) t->setPos(p.x() + 2, p.y() - r.height() / 2);
                else t->setPos(p.x() - r.width() / 2, p.y() - r.height());
                t->setZValue(5);
                testi_ << t;
            }
        }
    }
}

// Follows the placing order: by series, then set, then category.
QStringList EtichetteBarre::Testi() const {
    QStringList testi;
    for (const QGraphicsSimpleTextItem* t : testi_) testi << t->text();
    return testi;
}
