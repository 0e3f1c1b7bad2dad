#pragma once
#include "core/TFormGestione.h"
#include "core/report/KvaReport.h"
#include "db/RowSet.h"
#include <QDateTime>

class KvaEditData;
class KvaGriglia;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TcxKvaCustomListView;
class TGanttLavorazioniRisorsa;

// "Riepilogo Lavorazioni per Risorsa Tecnologica": one machine's work
// records and suspensions per job order on a Gantt over the company
// calendar, the efficiency index of the job orders of a window (the period,
// or a window dragged on the chart) and the productivity per article and job
// order. It writes nothing.
class TFormRiepilogoLavorazioniPerRisorsaTecnologica : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormRiepilogoLavorazioniPerRisorsaTecnologica(QWidget* owner = nullptr);
    ~TFormRiepilogoLavorazioniPerRisorsaTecnologica() override;

    void ApriConParametri(const ParametriGestione& Parametri) override;

    void ElaboraGantt();                                   // "Elabora Gantt"
    void SelezionaFinestra(const QDateTime& pressione, const QDateTime& rilascio);   // a drag on the chart
    void VisualizzaDettaglioTempi();                       // the productivity table
    void ScegliPreset(QRadioButton* preset);               // a control of "Periodi"
    void CaricaSettimane(int anno);
    void ApriCommessa(int riga, bool sospensione);         // a click on a bar
    QWidget* VaiACalcoloOEE();                             // "Vai a Calcolo OEE"

    const RowSet& Lavorazioni() const { return lavorazioni_; }
    const RowSet& Sospensioni() const { return sospensioni_; }
    const RowSet& Produttivita() const { return produttivita_; }
    const RowSet& Settimane() const { return settimane_; }
    QString SuggerimentoRiga(int riga) const;

    QComboBox* lcCodRisorsaTecnologica = nullptr;
    QLabel* lblArea = nullptr;
    QLabel* lblDescrizione = nullptr;
    QLabel* lblTempoCiclo = nullptr;
    KvaEditData* editInizio = nullptr;
    KvaEditData* editTermine = nullptr;
    QRadioButton *rbOggi = nullptr, *rbSettimanaCorrente = nullptr, *rbMeseCorrente = nullptr,
                 *rbAnnoCorrente = nullptr, *rbMeseAnno = nullptr, *rbSettimanaAnno = nullptr, *rbAnno = nullptr;
    QComboBox* cbMesi = nullptr;
    QComboBox* lcSettimaneAnno = nullptr;
    QLineEdit* edAnno = nullptr;
    QPushButton* btnElaboraGantt = nullptr;
    QCheckBox* ckVediTurni = nullptr;
    QCheckBox* ckVediSospensioni = nullptr;
    QLabel* lblInizioFinestra = nullptr;
    QLabel* lblFineFinestra = nullptr;
    QLineEdit* editCommesseInteressate = nullptr;
    QLabel* lblIndiceEfficienza = nullptr;
    QLabel* lblAttesa = nullptr;
    TGanttLavorazioniRisorsa* chGantt = nullptr;
    QTabWidget* pcPagine = nullptr;
    TcxKvaCustomListView* lvArticoli = nullptr;
    TcxKvaCustomListView* lvCommesse = nullptr;
    KvaGriglia* gridProduttivita = nullptr;
    QPushButton* btnDettaglioTempi = nullptr;
    QAction* actCalcoloOEE = nullptr;
    QAction* actAbilitaSelezione = nullptr;
    QAction* actAbilitaZoom = nullptr;

protected:
    bool actStampaExecute() override;
    void showEvent(QShowEvent* evento) override;

private:
    QString risorsa() const;
    std::pair<QDate, QDate> giorniPeriodo() const;
    void mostraRisorsa();
    // A load or a zoom showed that span of the time axis.
    void applicaVediTurni(const QDateTime& inizio, const QDateTime& fine);
    void finestraEfficienza(const QDateTime& inizio, const QDateTime& fine);
    void caricaCommesse();

    RowSet risorse_, lavorazioni_, sospensioni_, produttivita_, settimane_;
    bool caricandoArticoli_ = false;
    bool dimensionata_ = false;
    KvaReport report_;
};
