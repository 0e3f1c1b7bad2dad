#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QAbstractBarSeries;
class QBarSet;
class QChart;
class QGraphicsSimpleTextItem;

// Texts written over the bars of a chart's bar series, which the charts'
// own value labels cannot give: a text per bar chosen by the owner (an
// empty text writes nothing, so a zero needs no bar and no label), a number
// in the window's format, a date beside the value. They follow the bars at
// every resize, zoom or change of the shown sets.
class EtichetteBarre : public QObject {
    Q_OBJECT
public:
    // The text of bar `indice` of `insieme`.
    using Testo = std::function<QString(QBarSet* insieme, int indice)>;

    EtichetteBarre(QChart* grafico, Testo testo, QObject* parent = nullptr);
    ~EtichetteBarre() override;

    // The series whose bars get texts; series added later are not labelled
    // until given again.
    void ImpostaSerie(const QList<QAbstractBarSeries*>& serie);
    void Posiziona();

    // What is written, set by set in the series' order, bar by bar.
    QStringList Testi() const;

private:
    void svuota();

    QChart* grafico_;
    Testo testo_;
    QList<QAbstractBarSeries*> serie_;
    QList<QGraphicsSimpleTextItem*> testi_;
};
