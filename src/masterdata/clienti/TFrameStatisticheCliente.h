#pragma once
#include "db/RowSet.h"
#include "masterdata/clienti/StatisticheCliente.h"
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

class KvaEditData;
class KvaGriglia;
class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QPushButton;
class QSplitter;
class TFrameNavBarGriglia;

// The page "Statistiche" of the customer window: offers and orders counted
// and valued per period, for the shown customer or for all customers, as two
// bar charts, and the articles ordered in the period. It reads and never
// writes, so it takes no part in the host's save.
class TFrameStatisticheCliente : public QWidget {
    Q_OBJECT
public:
    explicit TFrameStatisticheCliente(QWidget* parent = nullptr);
    ~TFrameStatisticheCliente() override;

    // The host loaded a customer: "Statistica Cliente" runs by itself when the
    // dates and the periodicity allow it. An empty code (a new customer)
    // clears what was shown.
    void impostaCliente(const QString& codice);
    const QString& cliente() const { return cliente_; }

    // The two runs. Validation errors are thrown (EKvaValidation) for the
    // application's handler; nothing is run then.
    void StatisticaCliente();
    void StatisticaGenerale();
    // "Visualizza Valore" / "Visualizza Quantita": shows the value chart in
    // place of the count chart, and back.
    void VisualizzaValoreQuantita();
    bool valoreVisualizzato() const { return valoreVisualizzato_; }

    // The period table of the last run.
    const std::vector<statistiche::Periodo>& Periodi() const { return periodi_; }
    const RowSet& ArticoliOrdinati() const { return articoli_; }
    QChart* GraficoValore() const;
    QChart* GraficoQuantita() const;

    // Components (objectName in quotes).
    KvaEditData* editInizio;                 // "editInizio"
    KvaEditData* editTermine;                // "editTermine"
    QComboBox* comboPeriodicita;             // "cbPeriodicita"
    QPushButton* btnStatisticaCliente;       // "btnStatisticaCliente"
    QPushButton* btnStatisticaGenerale;      // "btnStatisticaGenerale"
    QPushButton* btnVisualizzaValore;        // "btnVisualizzaValore"
    QSplitter* splitterGrafici;              // "splitterGrafici"
    QChartView* vistaQuantita;               // "chartQuantita"
    QChartView* vistaValore;                 // "chartValore"
    QList<QCheckBox*> serieQuantita;         // "chkSerieQuantita1" ... 4
    QList<QCheckBox*> serieValore;           // "chkSerieValore1" ... 4
    KvaGriglia* gridArticoli;                // "gridArticoliOrdinati"
    TFrameNavBarGriglia* navBarArticoli;     // "navBarArticoliOrdinati"

protected:
    // The charts follow the panel's width.
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    QWidget* creaParametri();
    QWidget* creaGrafici();
    QWidget* creaGrafico(bool valori, QChartView*& vista, QList<QCheckBox*>& scelte);
    QWidget* creaArticoli();
    statistiche::Parametri parametri(const std::optional<QString>& cliente) const;
    void esegui(const std::optional<QString>& cliente);
    void svuota();
    void ridisegnaGrafici();
    void ridisegna(QChartView* vista, bool valori, const QList<QCheckBox*>& scelte);
    void adattaGrafici();

    QString cliente_;
    std::vector<statistiche::Periodo> periodi_;
    RowSet articoli_;
    bool valoreVisualizzato_ = false;
};
