#pragma once
#include "core/TFormGestione.h"
#include "core/report/KvaReport.h"
#include "db/RowSet.h"
#include <QImage>
#include <optional>

class BarraGrafico;
class KvaEditData;
class KvaGriglia;
class QBarSet;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QChart;
class QChartView;
class TcxKvaCustomListView;

// "Riepilogo OEE": the OEE of the chosen machines over a date range by month
// or ISO week, where the time went (stacked to 100 %), the breakdowns by
// suspension group and by efficiency class, and the Pareto of the suspension
// types. It writes nothing but the session's own grafico_oee (set_oee).
class TFormRiepilogoOEE : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormRiepilogoOEE(QWidget* owner = nullptr);
    ~TFormRiepilogoOEE() override;

    // [0] a machine code, [1] and [2] the period's dates: the list shows that
    // machine alone, ticked; the computation waits for "Elabora OEE".
    void ApriConParametri(const ParametriGestione& Parametri) override;

    void ElaboraOEE();                     // "Elabora OEE"
    void FiltraPerArea();                  // the area list changed
    void ClickBarra(int serie, int indice);   // a bar of the OEE chart

    // The computation's tables, for the grids, the print and tests.
    const RowSet& Grafico() const { return grafico_; }
    const RowSet& Periodi() const { return periodi_; }
    const RowSet& Gruppi() const { return gruppi_; }
    const RowSet& GruppiXEff() const { return gruppiXEff_; }
    const RowSet& Sospensioni() const { return sospensioni_; }
    const RowSet& SospensioniXEff() const { return sospensioniXEff_; }
    const RowSet& Pareto() const { return pareto_; }
    std::optional<double> FineBandaPareto() const { return bandaPareto_; }
    QChart* GraficoOee() const { return ch1; }
    QChart* GraficoPareto() const { return ch2; }
    QString Suggerimento() const { return suggerimento_; }
    // Every chart drawn into a picture for the print.
    QImage ImmagineGrafico(QChartView* vista, const QSize& dimensione = {800, 500}) const;

    TcxKvaCustomListView* lvReparto = nullptr;
    TcxKvaCustomListView* lvRisorse = nullptr;
    KvaEditData* editInizio = nullptr;
    KvaEditData* editTermine = nullptr;
    QComboBox* cbPeriodicita = nullptr;
    QPushButton* btnElaboraOEE = nullptr;
    QTabWidget* pcGrafici = nullptr;
    QChartView* vistaOee = nullptr;
    QChartView* vistaPareto = nullptr;
    QLabel* lblAttesaOee = nullptr;
    QLabel* lblAttesaPareto = nullptr;
    BarraGrafico* barraOee = nullptr;
    BarraGrafico* barraPareto = nullptr;
    KvaGriglia* gridPeriodi = nullptr;       // -> groups -> types
    KvaGriglia* gridSospensioni = nullptr;
    KvaGriglia* gridPeriodiXEff = nullptr;   // -> efficiency classes -> types
    KvaGriglia* gridSospensioniXEff = nullptr;

protected:
    bool actStampaExecute() override;
    void showEvent(QShowEvent* evento) override;

private:
    void caricaRisorse(const RowSet& righe);
    void costruisciGraficoOee();
    void costruisciPareto();
    void mostraAttesa(bool attesa);
    QWidget* paginaDettagli(const QString& nome, KvaGriglia*& periodi, const RowSet& gruppi,
                            KvaGriglia*& tipi, RowSet& tipiVisti, const RowSet& sospensioni);

    QChart* ch1 = nullptr;
    QChart* ch2 = nullptr;
    QList<QBarSet*> setOee_;
    RowSet grafico_, periodi_, gruppi_, gruppiXEff_, sospensioni_, sospensioniXEff_, pareto_;
    RowSet tipiVisti_, tipiVistiXEff_;
    std::optional<double> bandaPareto_;
    QString suggerimento_;
    int periodicitaCalcolo_ = 0;
    KvaReport report_;
    bool dimensionata_ = false;
};
