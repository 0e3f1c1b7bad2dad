#pragma once
#include "core/TFormRegistro.h"
#include "core/report/KvaReport.h"
#include "masterdata/fornitori/Fornitori.h"
#include "masterdata/soggetti/TFrameBancheSoggetto.h"
#include "masterdata/soggetti/TFrameIndirizziContatti.h"
#include <QString>
#include <memory>

class LegameCampi;
class ListaLookup;
class QCheckBox;
class QComboBox;
class QDockWidget;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class TFrameAllegati;
class TFrameArticoliFornitore;
class TFrameQualitaFornitore;
class TFrameRegistroSpalla;

// The suppliers: the subjects with the supplier role, their sites and
// contacts, bank accounts and payment terms, listed by qualification class.
// The rules without widgets are in Fornitori.h (this window's) and
// soggetti/Soggetti.h (every subject's).
//
// The save checks first (contacts, open orders of an inactive supplier),
// numbers the new accounts, then writes in one unit of work the parts of
// fornitori::aggiungiParti; the registry is not reloaded. Deleting a supplier
// removes its evaluation rows; one that is also a customer keeps its row,
// sites and contacts and only loses the supplier role.
class TFormFornitori : public TFormRegistro {
    Q_OBJECT
public:
    explicit TFormFornitori(QWidget* owner = nullptr);
    ~TFormFornitori() override;

    // A new supplier is listed among all the qualification classes.
    void ApriPerInserimento(const ParametriGestione& Parametri) override;
    void salvaDati() override;
    void SetStato(TFormGestioneStato Value) override;
    void AggiornaDati() override;
    // The supplier sheet ("&Scheda Fornitore"), after the base's save question.
    bool actStampaExecute() override;

    DatiFornitore& Dati() { return dati_; }
    KvaReport& Report() { return report_; }

    // What the selectors and bar entries do (tests call them).
    void nuovoIndirizzo() { frameSedi->nuovoIndirizzo(); }
    // False when the focused site is the registered one (refused with a message).
    bool eliminaIndirizzo() { return frameSedi->eliminaIndirizzo(); }
    void nuovoContatto() { frameSedi->nuovoContatto(); }
    void nuovaBanca() { frameBanche->nuovaBanca(); }
    // "Tipologia": sets the registry's condition and filters at once.
    void impostaTipologia(const QString& voce);
    // "Solo Fornitori Attivi": the condition only, applied at the next filtering.
    void impostaSoloFornitoriAttivi(bool soli);

    // Components (objectName in quotes where it differs).
    TFrameRegistroSpalla* frameRegistroFornitori;
    QComboBox* comboTipologia;              // "cbTipologia"
    QCheckBox* cbSoloFornitoriAttivi;
    QGroupBox* gbIntestazione;
    QLineEdit* editCodiceFornitore;
    QLineEdit* editRagioneSociale;
    QLineEdit* editEmail;
    QCheckBox* cbAncheCliente;
    QLineEdit* editSitoWeb;
    QLineEdit* editPrefissoPiva;
    QLineEdit* editPartitaIva;
    QLineEdit* editCodiceFiscale;
    QCheckBox* cbSoggettoAttivo;
    QPlainTextEdit* memoNote;
    QTabWidget* schede;                     // "pcFornitore"
    QWidget* tsSedi;
    QWidget* tsAmministrazione;
    TFrameIndirizziContatti* frameSedi;     // "frameIndirizziContatti"
    // The parts of the frames the tests reach.
    KvaGriglia* gridIndirizzi;
    KvaGriglia* gridContatti;
    QLineEdit* editCitta;
    QLineEdit* editContatto;
    TFrameBancheSoggetto* frameBanche;      // "frameBanche"
    TFrameArticoliFornitore* frameArticoli;  // the tab "Articoli per Fornitore"
    TFrameQualitaFornitore* frameQualita;    // the tab "Qualità" ("tsQualita")
    QComboBox* comboTerminiPagamento;
    QComboBox* comboModalitaPagamento;
    QMenu* menuStampa;
    QAction* actSchedaFornitore;
    QAction* actVerbaleQualificazione;      // the quality tab's qualification report
    QDockWidget* dockAllegati = nullptr;    // none while "TFrameAllegati" is not registered
    TFrameAllegati* frameAllegati = nullptr;

protected:
    void showEvent(QShowEvent* evento) override;
    void DopoSalvataggio(const QVariant& chiave, bool eraNuovo) override;
    void leggiTestata(const QString& codice) override;
    void nuovaTestata() override;
    void mostraTestata() override { mostraTutto(); }
    QString codiceSalvato() const override { return dati_.codiceLetto(); }
    QString didascaliaRecord() const override { return fornitori::didascaliaCaricato(dati_); }
    QString didascaliaNuovo() const override { return fornitori::DidascaliaNuovo; }
    void eliminaSalvato(UnitOfWork& uow) override;
    // Shown after the supplier's own words ("Impossibile Eliminare il Foritore").
    bool eliminazioneRifiutata(const EKvaError& e) override;
    void scartaModificheTestata() override { dati_.fornitore.cancelUpdates(); }
    QTabWidget* schedePagine() const override { return schede; }
    QWidget* campoNuovo() const override;
    bool fuocoSulNuovo() const override { return true; }
    void recordMostrato(const QString& codice) override;

private:
    void creaListe();
    void creaTestata();
    void creaPagine();
    QWidget* creaSedi();
    QWidget* creaAmministrazione();
    void creaRegistro();
    void creaStampa();
    void creaAllegati();
    // The frames of the supplier's rows answer to this window.
    OspiteFrameSoggetto ospiteFrame();
    void mostraTutto();
    void stampaScheda();
    void stampaVerbale();
    // The qualification text of the registry's focused row.
    QString tipoQualificazione() const;

    DatiFornitore dati_;
    LegameCampi* legami_;
    KvaReport report_;
    // The sheet's sites and contacts, as stored.
    RowSet indirizziStampa_;
    RowSet contattiStampa_;
    std::shared_ptr<ListaLookup> termini_;
    std::shared_ptr<ListaLookup> modalita_;
};
