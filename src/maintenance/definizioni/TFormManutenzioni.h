#pragma once
#include "core/TFormGestione.h"
#include "db/RowSet.h"
#include "maintenance/definizioni/Manutenzioni.h"
#include <memory>

class KvaGriglia;
class LegameCampi;
class ListaLookup;
class QAction;
class QComboBox;
class QDockWidget;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTabWidget;
class TFrameAllegati;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;
struct PayloadRegistro;

// "Anagrafica Manutenzioni": the planned maintenances, each a fictitious
// article with its task list (the embedded BOM editor) and the machines it
// is carried out on, all with one periodicity, notice and responsible.
class TFormManutenzioni : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormManutenzioni(QWidget* owner = nullptr);
    ~TFormManutenzioni() override;

    void ApriPerModifica(const ParametriGestione& Parametri) override;
    void ApriPerInserimento(const ParametriGestione& Parametri) override;
    bool actNuovoExecute() override;
    void salvaDati() override;
    void AnnullaModifiche() override;
    bool actEliminaExecute() override;
    // Prints the bill of materials, horizontal layout.
    bool actStampaExecute() override;
    // "Crea Distinta": saves, then binds the BOM editor to the new maintenance.
    void CreaDistinta();
    // Machines dropped from "Registro Risorse Tecnologiche".
    bool AggiungiRisorseTrascinate(const PayloadRegistro& payload);
    // The attachments panel brought to the front.
    void AllegatiAttivati();

    RowSet& Articolo() { return articolo_; }
    RowSet& Risorse() { return risorse_; }
    QWidget* FrameDistinta() const { return frameDistintaBase; }

    TFrameRegistroSpalla* frameRegistroManutenzioni = nullptr;
    TFrameRegistroSpalla* frameRegistroRisorse = nullptr;
    QGroupBox* gbAnagrafica;
    QLineEdit* editCodice;
    QLineEdit* editDescrizione;
    QComboBox* lkTipoManutenzione;
    QSpinBox* editPeriodicita;
    QComboBox* cbUnitaMisura;
    QLabel* lblNomeUnita;
    QSpinBox* editPreavviso;
    QComboBox* lkResponsabile;
    QLabel* lblResponsabile;
    QTabWidget* pcDettagli;
    KvaGriglia* gridRisorse;
    TFrameNavBarGriglia* navBarRisorse;
    QWidget* tsDistinta;
    QPlainTextEdit* memoNote;
    QAction* actCreaDistinta;
    QWidget* frameDistintaBase = nullptr;
    TFrameAllegati* frameAllegati = nullptr;
    QDockWidget* dockAllegati = nullptr;

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void creaTestata();
    void creaDettagli();
    void creaRegistri();
    void carica(const QString& codice);
    void mostraPeriodicita(const manutenzioni::Periodicita& p);
    manutenzioni::Periodicita periodicita() const;
    void aggiornaNomi();
    void mostraDistinta(bool visibile);
    void legaDistinta(const QString& codice, int revisione);
    QString codice() const;
    void periodicitaModificata();

    RowSet articolo_;
    RowSet risorse_;
    LegameCampi* legami_;
    std::shared_ptr<ListaLookup> classi_;
    std::shared_ptr<ListaLookup> responsabili_;
    bool caricamento_ = false;
};
