#pragma once
#include "db/RowSet.h"
#include <QStringList>
#include <QWidget>

class EtichetteBarre;
class KvaGriglia;
class QBarSet;
class QChart;
class QChartView;
class QCheckBox;
class QLabel;
class QStackedBarSeries;
class QToolButton;

// "Avanzamento Tipologie Commessa": worked against remaining hours per work
// typology of the job orders, stacked; clicking a bar lists the typology's
// operators. The figures are avanzamentoCommessa's.
class TFrameGraficoAvanzamentoTipologieCommesse : public QWidget {
    Q_OBJECT
public:
    explicit TFrameGraficoAvanzamentoTipologieCommesse(QWidget* parent = nullptr);
    ~TFrameGraficoAvanzamentoTipologieCommesse() override;

    Q_INVOKABLE void CaricaAvanzamento(const QStringList& codiciCommessa);
    Q_INVOKABLE void NascondiDettaglio();
    void BarraCliccata(int serie, int indice);

    RowSet& Tipologie() { return tipologie_; }
    RowSet& Operatori() { return operatori_; }
    QChart* Grafico() const;
    QStringList EtichetteMostrate() const;

    // The check combo box: "Tempo standard > 0", "Ore lavorate > 0".
    QToolButton* cbFiltro = nullptr;
    QCheckBox* ckTempoStandard = nullptr;
    QCheckBox* ckOreLavorate = nullptr;
    QWidget* pnlOperatori = nullptr;
    QLabel* lblTipologia = nullptr;
    KvaGriglia* gridOperatori = nullptr;

private:
    void ricarica();
    void ridisegna();

    QChartView* vista_ = nullptr;
    QStackedBarSeries* serie_ = nullptr;
    QBarSet* lavorate_ = nullptr;
    QBarSet* previste_ = nullptr;
    EtichetteBarre* etichette_ = nullptr;
    QStringList codici_;
    RowSet tipologie_, operatori_;
};
