#pragma once
#include "core/report/KvaReport.h"
#include "core/TFormRegistro.h"
#include "risorse/macchine/RisorseTecnologiche.h"
#include <memory>

class KvaGriglia;
class LegameCampi;
class ListaLookup;
class QAction;
class QCheckBox;
class QComboBox;
class QDockWidget;
class QGroupBox;
class QLineEdit;
class QMenu;
class QTabWidget;
class QToolBox;
class TFrameAllegati;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;
class TFrameTagsRisorsa;
struct PayloadRegistro;

// The machines: the machine record (area, group, cost centre, times in
// seconds, flags), its class memberships dragged from the classes' registry
// with the activities those classes are enabled for, the set-up panel
// "Allestimento" (lots in progress dragged from the lots in stock in the
// reference warehouse of the machine's area, tools dragged from their
// registry, machine programs), the light maintenance panel "Manutenzioni"
// (definitions with their interventions, overdue ones marked), the
// acquisition tags and the attachments. Every change stays pending until the
// save writes the machine and all its panels in one unit of work; a refused
// save keeps every pending row.
class TFormRisorseTecnologiche : public TFormRegistro {
    Q_OBJECT
public:
    explicit TFormRisorseTecnologiche(QWidget* owner = nullptr);
    ~TFormRisorseTecnologiche() override;

    void salvaDati() override;
    void AggiornaDati() override;
    void SetStato(TFormGestioneStato Value) override;
    bool actStampaExecute() override;

    // Drops (tests call them): classes on the memberships, tools on the
    // mounted tools, lots of "Lotti Presenti in Wp" on the lots in progress.
    bool rilascioClassi(const PayloadRegistro& payload);
    bool rilascioAttrezzature(const PayloadRegistro& payload);
    bool rilascioLotti(const PayloadRegistro& payload);
    // "Stato Risorsa".
    void ApplicaStatoRisorsa(const QString& stato);
    // "Aggiungi" and "Elimina" of the maintenance panel.
    void AggiungiManutenzione();
    void EliminaManutenzione();
    void AggiungiIntervento();

    DatiRisorsa& Dati() { return dati_; }
    RowSet& ArticoliWp() { return articoliWp_; }
    RowSet& LottiWp() { return lottiWp_; }
    KvaReport& Report() { return report_; }
    const RowSet& DatasetStampa() const { return datasetStampa_; }

    // Components (objectName in quotes where it differs).
    TFrameRegistroSpalla* frameRegistroRisorseTecnologiche;
    TFrameRegistroSpalla* frameRegistroClassi;
    TFrameRegistroSpalla* frameRegistroAttrezzature;
    QComboBox* cbStatoRisorsa;
    QGroupBox* gbRisorsa;                      // "Risorsa Tecnologica"
    QLineEdit* editCodiceRisorsa;
    QLineEdit* editDescrizioneRisorsa;
    QComboBox* comboGruppo;
    QLineEdit* editNomeGruppo;
    QComboBox* comboArea;
    QLineEdit* editNomeArea;
    QComboBox* comboCentroDiCosto;
    QLineEdit* editNomeCentroDiCosto;
    QLineEdit* editPosizione;
    QLineEdit* editCapacitaProcesso;
    QLineEdit* editNumeroTerminale;
    QGroupBox* gbTempi;                        // "Tempi (sec)"
    QLineEdit* editTempoBattuta;
    QLineEdit* editTempoPreparazione;
    QLineEdit* editTempoMaxAvvioSospensione;
    QCheckBox* cbRisorsaAttiva;
    QCheckBox* cbAccettaLavorazioniMultiple;
    QCheckBox* cbFlagMacchina;
    QTabWidget* schedeDettagli;                // "pcDettagli"
    KvaGriglia* gridClassi;
    TFrameNavBarGriglia* navBarClassi;
    KvaGriglia* gridAttivita;
    QToolBox* barraAllestimento;               // "nbAllestimento"
    KvaGriglia* gridArticoliWp;
    KvaGriglia* gridLottiWp;
    KvaGriglia* gridLotti;
    TFrameNavBarGriglia* navBarLotti;
    KvaGriglia* gridAttrezzature;
    TFrameNavBarGriglia* navBarAttrezzature;
    KvaGriglia* gridProgrammi;
    KvaGriglia* gridManutenzioni;
    TFrameNavBarGriglia* navBarManutenzioni;
    KvaGriglia* gridInterventi;
    TFrameNavBarGriglia* navBarInterventi;
    TFrameTagsRisorsa* frameTags;
    QDockWidget* dockAllegati;
    TFrameAllegati* frameAllegati = nullptr;
    QMenu* menuStampa;
    QAction* actElencoRisorseTecnologiche;

protected:
    void showEvent(QShowEvent* evento) override;
    void leggiTestata(const QString& codice) override;
    void nuovaTestata() override;
    void mostraTestata() override;
    QString codiceSalvato() const override { return dati_.codiceSalvato(); }
    QString didascaliaRecord() const override { return risorseTecnologiche::didascalia(dati_); }
    void eliminaSalvato(UnitOfWork& uow) override;
    void scartaModificheTestata() override { dati_.risorsa.cancelUpdates(); }
    QTabWidget* schedePagine() const override { return schedeDettagli; }
    QWidget* campoNuovo() const override;
    void DopoSalvataggio(const QVariant& chiave, bool eraNuovo) override;

private:
    // Building (the panels in TFormRisorseTecnologichePannelli.cpp).
    void creaTestata();
    void creaSchede();
    void creaAllestimento();
    void creaManutenzioni();
    void creaRegistri();
    void creaAllegati();
    void creaStampa();

    // Showing.
    void mostraElenchi();
    void mostraAttivita();
    void mostraInterventi();
    void articoloFocalizzato(int riga);
    // The articles of the reference warehouse and their lots (F5).
    void caricaArticoliWp();
    void ricaricaLookup();
    void modificato();

    DatiRisorsa dati_;
    RowSet articoliWp_;
    RowSet lottiWp_;
    RowSet nessunIntervento_;
    QVariant magazzinoWp_;
    RowSet datasetStampa_;
    LegameCampi* legami_;
    std::shared_ptr<ListaLookup> gruppi_;
    std::shared_ptr<ListaLookup> aree_;
    std::shared_ptr<ListaLookup> centri_;
    std::shared_ptr<ListaLookup> unita_;
    std::shared_ptr<ListaLookup> fornitori_;
    KvaReport report_;
    bool caricamento_ = false;
};
