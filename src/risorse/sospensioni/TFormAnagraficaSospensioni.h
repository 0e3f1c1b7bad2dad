#pragma once
#include "core/TFormGestione.h"
#include "core/report/KvaReport.h"
#include "risorse/sospensioni/Sospensioni.h"

class KvaGriglia;
class LegameCampi;
class QGroupBox;
class QLineEdit;
class QMenu;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;

// "Gestione Sospensioni": one group of suspension causes at a time with the
// causes it holds, and the two barcode sheets the shop-floor terminals read
// ("Stampa per Gruppo", "Stampa per Aree").
class TFormAnagraficaSospensioni : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormAnagraficaSospensioni(QWidget* owner = nullptr);
    ~TFormAnagraficaSospensioni() override;

    void ApriPerModifica(const ParametriGestione& Parametri) override;
    void ApriPerInserimento(const ParametriGestione& Parametri) override;
    bool actNuovoExecute() override;
    void salvaDati() override;
    void AnnullaModifiche() override;
    void SetStato(TFormGestioneStato Value) override;
    // "&Elimina Gruppo": the group row alone; a refusal is shown.
    bool actEliminaExecute() override;
    // "Stampa per Gruppo".
    bool actStampaExecute() override;
    // "Stampa per Aree".
    void StampaPerAree();

    // "Aggiungi" of the causes' bar: a cause of the group shown.
    void AggiungiSospensione();

    DatiGruppoSospensioni& Dati() { return dati_; }
    // What the last print was fed (tests read it).
    const KvaReport& Report() const { return report_; }
    const RowSet& DatasetSospensioni() const { return stampaCause_; }
    const RowSet& DatasetSospensioniArea() const { return stampaPerArea_; }

    // Components (objectName in quotes where it differs).
    TFrameRegistroSpalla* frameRegistroGruppi;        // "FrameRegistroSpallaGruppiSospensioni"
    TFrameRegistroSpalla* frameRegistroSospensioni;   // "FrameRegistroSpallaSospensioni"
    QGroupBox* gbGruppo;                              // "Gruppo Sospensione"
    QLineEdit* editIdGruppo;
    QLineEdit* editNomeGruppo;
    QGroupBox* gbSospensioni;                         // "Sospensioni per Gruppo"
    KvaGriglia* gridSospensioni;
    TFrameNavBarGriglia* navBarSospensioni;           // "FrameNavBarGrigliaRighe"
    QMenu* menuStampa;
    QAction* actStampaPerGruppo;
    QAction* actStampaPerAree;                        // "dxBarLargeButton1"

private:
    void creaTestata();
    void creaSospensioni();
    void creaRegistri();
    void creaStampa();
    void mostra();
    void mostraVuoto();
    void preparaStampa();
    void causeModificate();

    DatiGruppoSospensioni dati_;
    RowSet aree_;
    LegameCampi* legami_;
    KvaReport report_;
    RowSet stampaGruppo_;
    RowSet stampaCause_;
    RowSet stampaGruppi_;
    RowSet stampaPerArea_;
};
