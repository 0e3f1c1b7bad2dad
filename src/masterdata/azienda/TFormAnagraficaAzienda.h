#pragma once
#include "core/TFormGestione.h"
#include "masterdata/azienda/AnagraficaAzienda.h"
#include "masterdata/soggetti/TFrameBancheSoggetto.h"
#include "masterdata/soggetti/TFrameIndirizziContatti.h"
#include <QString>
#include <memory>

class KvaGriglia;
class LegameCampi;
class ListaLookup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TFrameGestioneCosti;
class TFrameNavBarGriglia;
class TFrameOrariAziendali;
class TFrameParametriAziendali;
class TFrameTabelleAzienda;

// The own company: its registry row, addresses, contacts, banks and logos,
// with the pages of parameters and counters, lookup tables, working
// calendar and costing runs. One window for the one company the
// configuration names; there is no side registry, nothing to create or
// delete, only to save.
//
// The save is one unit of work over every page: the record (pointing the
// configuration at its code), the profile links, the parameters, the logos,
// the banks, the lookup tables, the addresses and contacts, the counters,
// then the working week and holidays. Nothing is written when the focus
// moves between pages: the toolbar's save is the only write.
class TFormAnagraficaAzienda : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormAnagraficaAzienda(QWidget* owner = nullptr);
    ~TFormAnagraficaAzienda() override;

    void salvaDati() override;
    void AggiornaDati() override;

    DatiAzienda& Dati() { return dati_; }

    // Where the logo files go after a save; <program>/../images/azienda by default.
    void impostaCartellaImmagini(const QString& cartella) { cartellaImmagini_ = cartella; }
    const QString& cartellaImmagini() const { return cartellaImmagini_; }

    // What the buttons and bar entries do (tests call them).
    void inserisciImmagine(const QString& colonna);
    void cancellaImmagine(const QString& colonna);
    void nuovoIndirizzo() { frameSedi->nuovoIndirizzo(); }
    // False when the focused address is the registered office (refused with a message).
    bool eliminaIndirizzo() { return frameSedi->eliminaIndirizzo(); }
    void nuovoContatto() { frameSedi->nuovoContatto(); }
    void nuovaBanca() { frameBanche->nuovaBanca(); }
    // Between the active banks and all of them; marks the record modified.
    void commutaBancheAttive() { frameBanche->commutaBancheAttive(); }
    // The Delete key on the regime.
    void svuotaRegimeFiscale();

    // Components (objectName in quotes where it differs).
    QGroupBox* gbAnagrafica;                // "gbAnagrafica", title "Anagrafica"
    QLineEdit* editCodiceAzienda;
    QLineEdit* editRagioneSociale;
    QLineEdit* editEmail;
    QLineEdit* editSitoWeb;
    QLineEdit* editPrefissoPiva;
    QLineEdit* editPartitaIva;
    QLineEdit* editCodiceFiscale;
    QComboBox* comboRegimeFiscale;
    QLineEdit* editPec;
    QTabWidget* schede;                     // "pcAzienda"
    QWidget* tsDatiAziendali;
    QWidget* tsBanche;
    TFrameIndirizziContatti* frameSedi;     // "frameIndirizziContatti"
    TFrameBancheSoggetto* frameBanche;
    // The parts of the frames the tests reach.
    KvaGriglia* gridIndirizzi;
    KvaGriglia* gridContatti;
    QLineEdit* editResponsabile;
    QLineEdit* editEmailContatto;
    KvaGriglia* gridBanche;
    TFrameNavBarGriglia* navBarBanche;
    QAction* nbiBancheAttive;               // "nbiAusiliario1" of the bank bar
    QLabel* imgLogoAzienda;
    QLabel* imgLogoEnte;
    QPushButton* btnInserisciLogoAzienda;
    QPushButton* btnCancellaLogoAzienda;
    QPushButton* btnInserisciLogoEnte;
    QPushButton* btnCancellaLogoEnte;
    TFrameTabelleAzienda* frameTabelle;
    TFrameOrariAziendali* frameOrari;
    TFrameParametriAziendali* frameParametri;
    TFrameGestioneCosti* frameGestioneCosti;

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void creaTestata();
    void creaPagine();
    // The frames of the company's rows answer to this window.
    OspiteFrameSoggetto ospiteFrame();
    QWidget* creaDatiAziendali();
    QWidget* creaBanche();
    void creaParti();
    void apri();
    void mostraTutto();
    void mostraLoghi();
    void applicaEdizione();
    void riapriDatiModuloPrincipale();
    gestione::ChiaviRecord chiavi() const;

    DatiAzienda dati_;
    LegameCampi* legami_;
    LegameCampi* legamiParametri_;
    std::shared_ptr<ListaLookup> regimi_;
    QString cartellaImmagini_;
};
