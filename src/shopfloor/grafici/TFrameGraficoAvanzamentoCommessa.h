#pragma once
#include "db/RowSet.h"
#include <QStringList>
#include <QWidget>

class KvaGriglia;
class QBarSeries;
class QBarSet;
class QChart;
class QChartView;
class QCheckBox;
class QGraphicsSimpleTextItem;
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
    // The texts written over the bars (none for a zero).
    QStringList EtichetteMostrate() const;

    QWidget* pnlSn = nullptr;
    QLabel* lblFase = nullptr;
    QCheckBox* ckNonConsegnati = nullptr;
    KvaGriglia* gridSn = nullptr;

private:
    void ridisegna();
    void posizionaEtichette();
    void caricaSn();

    QChartView* vista_ = nullptr;
    QBarSeries* serie_ = nullptr;
    QList<QBarSet*> insiemi_;
    QList<QGraphicsSimpleTextItem*> etichette_;
    QStringList codici_;
    bool generaSn_ = false;
    int faseSn_ = -1;
    bool scartoSn_ = false;
    RowSet avanzamento_, sn_;
};
