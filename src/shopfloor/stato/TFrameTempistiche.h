#pragma once
#include <QDate>
#include <QStringList>
#include <QWidget>

class BarraSovrapposta;
class EtichetteBarre;
class LegendaGrafico;
class QChart;
class QChartView;
class RowSet;

// "Tempistiche": minutes per phase ("T. a Consuntivo", "T. Pianificato ad
// Oggi", "Previsione Termine" labelled with the expected date, "T. Totale
// Pianificato") and "% Pezzi Fatti" per phase, as horizontal bars, from the
// rows of statoProduzione::queryTempistiche.
class TFrameTempistiche : public QWidget {
    Q_OBJECT
public:
    explicit TFrameTempistiche(QWidget* parent = nullptr);

    void Carica(const RowSet& tempistiche);
    void Svuota();

    QChart* GraficoMinuti() const;
    QChart* GraficoPercentuali() const;
    // The phases shown, bottom to top.
    QStringList Fasi() const;
    LegendaGrafico* LegendaMinuti() const { return legendaMinuti_; }
    // The texts over the bars, series by series.
    QStringList EtichetteMinuti() const;
    QStringList EtichettePercentuali() const;

private:
    QChartView* minuti_ = nullptr;
    QChartView* percentuali_ = nullptr;
    LegendaGrafico* legendaMinuti_ = nullptr;
    EtichetteBarre* etichetteMinuti_ = nullptr;
    EtichetteBarre* etichettePercentuali_ = nullptr;
    BarraSovrapposta* sopra_ = nullptr;
    QList<QDate> date_;
    QStringList pezzi_;
};
