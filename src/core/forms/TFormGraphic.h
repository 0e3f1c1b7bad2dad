#pragma once
#include <QDialog>
#include <QList>
#include <QString>
#include <vector>

class BarraGrafico;
class QAbstractAxis;
class QChart;
class QChartView;
class QGraphicsItem;
class QLineSeries;
class RowSet;

// One point of a chart series: X and Y as numbers (a date-time as its
// milliseconds since 1970, as the date-time axes count) and its label.
struct PuntoGrafico {
    double x = 0;
    double y = 0;
    QString etichetta;
};

namespace grafico {
// The points of a series read from the rows: X from `campoX`, Y from
// `campoY`, the label from `campoEtichette` (may be empty), ordered by X
// (rows with the same X keep their order). A field read as a date-time when
// its flag says so (a date counts from its midnight); rows whose X or Y is
// NULL or does not read are left out.
std::vector<PuntoGrafico> PuntiSerie(const RowSet& righe, const QString& campoEtichette,
                                     const QString& campoX, const QString& campoY, bool xDataOra,
                                     bool yDataOra);
}  // namespace grafico

// The chart window: line series plotted from queries, under a title. The
// caller sets the title, adds the series and shows it (MostraModale).
class TFormGraphic : public QDialog {
    Q_OBJECT
public:
    explicit TFormGraphic(QWidget* owner = nullptr);

    void ImpostaTitolo(const QString& Titolo);
    QString Titolo() const;
    // Adds a line series over the rows (see grafico::PuntiSerie); each point
    // shows its label (its Y value when it has none) in a call-out.
    QLineSeries* AggiungiSerie(const RowSet& Query, const QString& CampoEtichette, const QString& CampoX,
                               const QString& CampoY, bool XDataOra, bool YDataOra);

    int NumeroSerie() const { return int(serie_.size()); }
    QLineSeries* Serie(int i) const { return serie_.value(i); }
    // The call-out texts of series i, point by point.
    QStringList Etichette(int i) const;
    QAbstractAxis* AsseX() const { return asseX_; }
    QAbstractAxis* AsseY() const { return asseY_; }

    // Shows the window modally, asking the dialog seam first (request
    // "grafico": titolo = the chart's title, valori "serie", how many).
    int MostraModale();

    BarraGrafico* ChartTool;   // the charts' shared toolbar (core/grafici)
    QChartView* DBChart1;

private:
    struct SerieAggiunta {
        QLineSeries* serie;
        std::vector<PuntoGrafico> punti;
        QList<QGraphicsItem*> segni;
    };
    QAbstractAxis* creaAsse(bool dataOra, Qt::Alignment allineamento);
    void adattaAssi();
    void posizionaSegni();

    QChart* grafico_;
    QList<QLineSeries*> serie_;
    std::vector<SerieAggiunta> dati_;
    QAbstractAxis* asseX_ = nullptr;
    QAbstractAxis* asseY_ = nullptr;
    bool xDataOra_ = false;
    bool yDataOra_ = false;
};
