#pragma once
#include "db/RowSet.h"
#include <QStringList>
#include <QWidget>

class BarraGrafico;
class EtichetteBarre;
class KvaGriglia;
class LegendaGrafico;
class QBarSeries;
class QBarSet;
class QChart;
class QChartView;
class QCheckBox;
class QLabel;

// "Avanzamento Produzione Commessa": the pieces standing at each phase of one
// or more job orders (good, non-conforming, scrap); clicking a bar of job
// orders with serial numbers lists the serials at that phase. The figures
// are avanzamentoCommessa's.
class TFrameGraficoAvanzamentoCommessa : public QWidget {
    Q_OBJECT
public:
    explicit TFrameGraficoAvanzamentoCommessa(QWidget* parent = nullptr);
    ~TFrameGraficoAvanzamentoCommessa() override;

    Q_INVOKABLE void CaricaAvanzamento(const QStringList& codiciCommessa);
    Q_INVOKABLE void SvuotaAvanzamento();
    Q_INVOKABLE void NascondiDettaglio();
    // What clicking bar `indice` of series `serie` (0 good, 1 NC, 2 scrap) does.
    void BarraCliccata(int serie, int indice);

    RowSet& Avanzamento() { return avanzamento_; }
    RowSet& SerialNumbers() { return sn_; }
    QChart* Grafico() const;
    QBarSeries* Serie() const { return serie_; }
    BarraGrafico* Barra() const { return barra_; }
    LegendaGrafico* Legenda() const { return legenda_; }
    // The texts written over the bars (none for a zero).
    QStringList EtichetteMostrate() const;

    QWidget* pnlSn = nullptr;
    QLabel* lblFase = nullptr;
    QCheckBox* ckNonConsegnati = nullptr;
    KvaGriglia* gridSn = nullptr;

private:
    void ridisegna();
    void caricaSn();

    QChartView* vista_ = nullptr;
    QBarSeries* serie_ = nullptr;
    QList<QBarSet*> insiemi_;
    BarraGrafico* barra_ = nullptr;
    LegendaGrafico* legenda_ = nullptr;
    EtichetteBarre* etichette_ = nullptr;
    QStringList codici_;
    bool generaSn_ = false;
    int faseSn_ = -1;
    bool scartoSn_ = false;
    RowSet avanzamento_, sn_;
};
