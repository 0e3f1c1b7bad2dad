#pragma once
#include "core/TFormGestione.h"
#include "core/report/KvaReport.h"
#include "maintenance/commesse/StampeCommessaManutenzione.h"
#include "db/RowSet.h"
#include <QPointer>
#include <memory>

class KvaEditData;
class KvaGriglia;
class LegameCampi;
class ListaLookup;
class QAction;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TFrameRegistroSpalla;

// "Commesse di Manutenzione": a maintenance job order from its creation to
// its close. The header with its planned and actual dates, the launch into
// tickets, the work recorded in the shop floor's work frame or by the
// standard execution, the materials passing through "WP01" (picked, returned,
// loaded from the task list, consumed at the close), reopening and delete.
class TFormCommesseManutenzione : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormCommesseManutenzione(QWidget* owner = nullptr);
    ~TFormCommesseManutenzione() override;

    void ApriPerModifica(const ParametriGestione& Parametri) override;
    void ApriPerInserimento(const ParametriGestione& Parametri) override;
    bool actNuovoExecute() override;
    void salvaDati() override;
    void AnnullaModifiche() override;
    bool actEliminaExecute() override;

    // "Tipologia" entry (0 "Tutte" … 4 "Commesse Straordinarie").
    void ImpostaTipologia(int indice);
    void LanciaCommessa();
    void ChiudiCommessa();
    void ApriCommessa();
    void CaricaDistinta();
    void PrelieviMagazzino();
    void RiversamentiMagazzino();
    void EsecuzioneStandard();
    // "Dati Manutenzione", "Picking Card e Bolla di Lavoro", "Foglio Intervento".
    void StampaDatiManutenzione();
    void StampaPickingCard();
    void StampaFoglioIntervento();
    const KvaReport& Report() const { return report_; }

    RowSet& Testata() { return testata_; }
    const RowSet& Materiali() const { return materiali_; }
    QString CodiceCaricato() const { return codice_; }
    int IdMovimentoInterno() const { return idMovimento_; }

    TFrameRegistroSpalla* frameRegistroCommesse = nullptr;
    QComboBox* cbTipologia;
    QGroupBox* gbCommessa;
    QLineEdit* editCodiceCommessa;
    QComboBox* lkArticolo;
    QLineEdit* editDescrizioneArticolo;
    QComboBox* cbRevisione;
    QLineEdit* editDescrizioneCommessa;
    QDateTimeEdit* editAvvioPrevisto;
    QDateTimeEdit* editChiusuraPrevista;
    KvaEditData* editAvvio;
    KvaEditData* editChiusura;
    QCheckBox* cbChiusa;
    QCheckBox* cbPreavvisoNotificato;
    QComboBox* lkResponsabile;
    QLineEdit* editNomeResponsabile;
    QPlainTextEdit* memoNote;
    QPushButton* btnEsecuzioneStandard;
    QTabWidget* pcInferiore;
    KvaGriglia* gridMateriali;
    KvaGriglia* gridDistinta;
    KvaGriglia* gridRisorse;
    QPushButton* btnPrelievi;
    QPushButton* btnRiversamenti;
    QPushButton* btnCaricaDistinta;
    QAction* btnLancio;
    QAction* btnChiudiCommessa;
    QAction* btnApriCommessa;
    QAction* actStampaDatiManutenzione;
    QAction* actStampaPickingCard;
    QAction* actStampaFoglioIntervento;
    QWidget* frameLavorazioni = nullptr;

private:
    void creaTestata();
    void creaInferiore();
    void creaRegistro();
    void carica(const QString& codice);
    void mostraTestata();
    void caricaDettagli();
    void impostaStato();
    void articoloCambiato();
    void dataPrevistaCambiata(QDateTimeEdit* edit, const char* colonna);
    void riposiziona(int tipologia);
    bool chiusa() const;
    bool lanciata() const;
    bool apriMovimentiInterni(const char* metodo, const char* tipo);
    void preparaStampa();

    RowSet testata_;
    RowSet materiali_;
    RowSet distinta_;
    RowSet risorse_;
    LegameCampi* legami_;
    std::shared_ptr<ListaLookup> articoli_;
    std::shared_ptr<ListaLookup> responsabili_;
    KvaReport report_;
    stampeCommessaManutenzione::Dataset stampa_;
    QString codice_;
    int idMovimento_ = 0;
    bool caricamento_ = false;
};
