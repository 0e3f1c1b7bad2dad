#pragma once
#include "db/RowSet.h"
#include "production/commesse/StampeCommessa.h"
#include <QWidget>
#include <functional>

class KvaGriglia;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The panel "Gestione Serial Numbers" of the job-order window: the job
// order's serial numbers with creation, deletion, serial groups, revision
// moves and serial labels. Rules and statements: SerialiCommessa.h and
// StampeCommessa.h. Prints go through the TFormKanvatra that holds the panel;
// the serial-port label dialog is "TFormGestioneStampeKanvatra" of the
// window registry (hidden while unregistered).
class TFrameSerialiCommessa : public QWidget {
    Q_OBJECT
public:
    explicit TFrameSerialiCommessa(QWidget* parent = nullptr);
    ~TFrameSerialiCommessa() override;

    // The job order the panel works on: the window's record (codice_commessa,
    // codice_articolo, revisione_articolo, codice_etichetta, ...), read at
    // each operation; it must outlive the panel. Reloads revisions and phases.
    void ImpostaCommessa(const RowSet* commessa);
    // How the window runs a user's action (its error handler); direct when unset.
    void ImpostaEsecuzione(std::function<void(const std::function<void()>&)> esegui) { esegui_ = std::move(esegui); }
    // Whether the article's class generates serial numbers: shows the print group.
    void ImpostaSerializzata(bool serializzata);

    void CaricaListaSN();
    void CaricaRevisioni();
    RowSet& Lista() { return lista_; }

    // ---- operations (buttons; tests call them) ----
    void btnCreazioneClick();
    void btnCreaSerialGroupClick();
    void btnTogliSNdaSGClick();
    void btnAggiungiSNaSGClick();
    void SelezionaTutti(bool senzaGruppo);
    void DeselezionaTutti();
    void SelezionaEvidenziati(bool seleziona);
    void btnApplicaRevisioneClick();
    void btnStampaSNClick();
    void btnStampaCustomSNClick();
    void btnStampaSerialGroupClick();
    int ContaSNSelezionati() const;

signals:
    // "Lascia i Serial Number Intatti" moved the job order itself to another revision.
    void revisioneCommessaCambiata();

public:

    KvaGriglia* gridSN;
    QLabel* lblSelezionati;
    QRadioButton* rbCreaTutti;
    QRadioButton* rbCrea;
    QSpinBox* edNumeroSN;
    QRadioButton* rbEliminaSelezionati;
    QRadioButton* rbEliminaTutti;
    QGroupBox* gbStampe;
    QRadioButton* rbStampaTutti;
    QRadioButton* rbStampaIntervallo;
    QRadioButton* rbStampaPrimi;
    QRadioButton* rbStampaSelezione;
    QLineEdit* edSNDa;
    QLineEdit* edSNA;
    QSpinBox* edPrimi;
    QLineEdit* edCustomDa;
    QLineEdit* edCustomA;
    QComboBox* cbSuffisso;
    QLabel* lblMinSN;
    QLabel* lblMaxSN;
    QPushButton* btnStampaSN;
    QPushButton* btnStampaCustomSN;
    QComboBox* cbRevisione;
    QRadioButton* rbRevTutti;
    QRadioButton* rbRevPrimaFase;
    QComboBox* cbFase;
    QRadioButton* rbRevLanciati;
    QRadioButton* rbRevIntatti;

private:
    QWidget* creaGestione();
    QWidget* creaStampe();
    QWidget* creaRevisione();
    QPushButton* pulsante(QWidget* parent, const char* nome, const QString& testo, void (TFrameSerialiCommessa::*f)());
    void esegui(const std::function<void()>& f);
    void rigaModificata(int riga);
    void aggiornaSelezionati();
    void aggiornaLimitiStampa();
    QList<int> righeSpuntate() const;
    QList<int> serialiSpuntati() const;
    QString codiceCommessa() const;
    QString codiceArticolo() const;
    bool creazione();
    void eliminazione();
    void stampaReportSN(const QString& nomeReport, const QString& nomeDataset, const QList<int>& righe, bool custom);
    void stampaPorta();
    stampeCommessa::FiltroSN filtroStampa() const;
    void marcaRigheStampate(const QList<int>& sn);
    void salvaSuffissi() const;
    void caricaSuffissi();

    RowSet lista_;
    const RowSet* commessa_ = nullptr;
    std::function<void(const std::function<void()>&)> esegui_;
    bool caricando_ = false;
};
