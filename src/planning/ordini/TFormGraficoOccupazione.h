#pragma once
#include "core/TFormKanvatra.h"
#include "db/RowSet.h"
#include <QList>

class QBarSet;
class EtichetteBarre;
class QChart;
class QChartView;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedBarSeries;
class QTimer;

// "Grafico Occupazione": for one ISO week, per activity, the load of the
// planned and simulated work tickets on machines and operators beside their
// weekly availability, dedicated and shared.
class TFormGraficoOccupazione : public TFormKanvatra {
    Q_OBJECT
public:
    // The service other planning windows call: (owner, week, year) creates the
    // window, loads that week and shows it.
    static const QString ServizioCaricaSettimana;
    using FirmaCaricaSettimana = void(QWidget* owner, int settimana, int anno);

    explicit TFormGraficoOccupazione(QWidget* owner = nullptr);

    void CaricaSettimana(int settimana, int anno);
    void SettimanaPrecedente();
    void SettimanaSuccessiva();
    void Refresh();
    // The timer's tick: skipped while a load runs or the connection works
    // for a form behind the wait window.
    void TickRefreshAuto();
    // The activity row under the mouse (-1 outside the plot area): the shared
    // availability bars of the activities sharing its machines or operators
    // turn red.
    void EvidenziaAttivita(int riga);

    enum Mostra { Operatori = 0, RisorseTecnologiche = 1, Entrambi = 2 };
    void ImpostaMostra(Mostra m);

    int Settimana() const { return settimana_; }
    int Anno() const { return anno_; }
    const RowSet& Righe() const { return righe_; }
    // The six series in the order of the legend; nullptr for a hidden one.
    QBarSet* Serie(int i) const { return insiemi_.value(i); }
    // Per bar of a series (one per activity), whether it is painted red.
    bool BarraEvidenziata(int serie, int riga) const;
    QList<int> SettimaneStriscia() const { return striscia_; }
    // The values written over the bars, series by series.
    QStringList EtichetteMostrate() const;

    QPushButton* btnRefresh = nullptr;
    QPushButton* btnPrecedente = nullptr;
    QPushButton* btnSuccessiva = nullptr;
    QLabel* lblIntervallo = nullptr;
    QLabel* lblSettimana = nullptr;
    QLabel* lblMouse = nullptr;
    QCheckBox* chkRefreshAuto = nullptr;
    QRadioButton* rbOperatori = nullptr;
    QRadioButton* rbRisorse = nullptr;
    QRadioButton* rbEntrambi = nullptr;

protected:
    void showEvent(QShowEvent* evento) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void disegna();
    void disegnaStriscia();
    Mostra mostra() const;
    int gruppiVisibili(QList<int>* gruppi = nullptr) const;

    int settimana_ = 0, anno_ = 0;
    bool inCaricamento_ = false;
    QString attivitaEvidenziata_;
    RowSet righe_;
    QChart* grafico_ = nullptr;
    QChartView* vista_ = nullptr;
    QStackedBarSeries* serie_ = nullptr;
    EtichetteBarre* etichette_ = nullptr;
    QList<QBarSet*> insiemi_;   // six entries, nullptr when hidden
    QList<QLabel*> caselle_;
    QList<int> striscia_;
    QWidget* barra_ = nullptr;
    QTimer* timer_ = nullptr;
};
