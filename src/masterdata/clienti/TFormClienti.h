#pragma once
#include "core/TFormRegistro.h"
#include "masterdata/clienti/Clienti.h"
#include "masterdata/soggetti/TFrameBancheSoggetto.h"
#include "masterdata/soggetti/TFrameIndirizziContatti.h"
#include <QString>
#include <memory>

class KvaEditData;
class KvaGriglia;
class LegameCampi;
class ListaLookup;
class QCheckBox;
class QComboBox;
class QDockWidget;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TFrameAllegati;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;
class TFrameRegistroSpallaConFiltro;
struct PayloadRegistro;

// The customers: the subjects with the customer role, their sites and
// contacts, bank accounts, VAT position and payment terms, agent, category,
// discounts and price list, the report code per article and the customer's
// statistics. The rules without widgets are in Clienti.h (this window's) and
// soggetti/Soggetti.h (every subject's).
//
// The save checks first (contacts, VAT position, open orders of an inactive
// customer, payment terms and method), then writes the customer row, the
// accounts, the sites and contacts and the report rows in one unit of work.
// At the end of every attempt, saved or refused, a price list not valid
// today is pointed out. Deleting a customer who is also a supplier only
// takes the customer role away.
class TFormClienti : public TFormRegistro {
    Q_OBJECT
public:
    explicit TFormClienti(QWidget* owner = nullptr);
    ~TFormClienti() override;

    void salvaDati() override;
    void AggiornaDati() override;

    DatiCliente& Dati() { return dati_; }

    // What the buttons, boxes and bar entries do (tests call them).
    void nuovoIndirizzo() { frameSedi->nuovoIndirizzo(); }
    // False when the focused site is the registered one (refused with a message).
    bool eliminaIndirizzo() { return frameSedi->eliminaIndirizzo(); }
    void nuovoContatto() { frameSedi->nuovoContatto(); }
    void nuovaBanca() { frameBanche->nuovaBanca(); }
    void nuovoReportArticolo();
    // Between the active accounts and all of them.
    void commutaBancheAttive() { frameBanche->commutaBancheAttive(); }
    void calcolaScontoTotale();
    void scegliPosizioneIva(bool scelta);
    void scegliCodiceIva(const QVariant& codice);
    void impostaPersonaFisica(bool persona);
    void impostaSoloClientiAttivi(bool soli);
    // A row of the ordered articles dropped on the report grid: one report row
    // for the article of the list's focused row. Refused (false) from any
    // other source, on a group row or with no customer shown.
    bool rilascioArticoliOrdinati(const PayloadRegistro& payload);

    // Components (objectName in quotes where it differs).
    TFrameRegistroSpalla* frameRegistroClienti;
    QCheckBox* cbSoloClientiAttivi;
    QGroupBox* gbAnagrafica;
    QLineEdit* editCodiceCliente;
    QLineEdit* editRagioneSociale;
    QLineEdit* editEmail;
    QLineEdit* editPec;
    QLineEdit* editPrefissoPiva;
    QLineEdit* editPartitaIva;
    QLineEdit* editCodiceFiscale;
    QCheckBox* cbAncheFornitore;
    QCheckBox* cbSoggettoAttivo;
    QLineEdit* editSitoWeb;
    QCheckBox* cbPersonaFisica;
    QLineEdit* editCognome;
    QLineEdit* editNome;
    QTabWidget* schede;                     // "pcCliente"
    QWidget* tsSedi;
    QWidget* tsPagamenti;
    QWidget* tsAmministrazione;
    QWidget* tsReportArticolo;
    QWidget* tsStatistiche;
    TFrameIndirizziContatti* frameSedi;     // "frameIndirizziContatti"
    // The parts of the frames the tests reach.
    KvaGriglia* gridIndirizzi;
    QLineEdit* editCitta;
    QLineEdit* editContatto;
    QPlainTextEdit* memoNote;
    TFrameBancheSoggetto* frameBanche;
    QCheckBox* cbScegliPosizioneIva;
    QComboBox* comboCodiceIva;
    QLineEdit* editDescrizioneIva;
    KvaEditData* editDataEsenzione;
    KvaEditData* editInizioValidita;
    KvaEditData* editFineValidita;
    QLineEdit* editNDichiarazione;
    QLineEdit* editProtocollo;
    QComboBox* comboTerminiPagamento;
    QComboBox* comboModalitaPagamento;
    QLineEdit* editAffidamento;
    QLineEdit* editPartiteAperte;
    QLineEdit* editSaldo;
    QLineEdit* editInsoluti;
    QLineEdit* editCodiceSdi;
    QComboBox* comboAgente;
    QComboBox* comboCategoria;
    QComboBox* comboComune;
    QLineEdit* editSconto1;
    QLineEdit* editSconto2;
    QLineEdit* editSconto3;
    QLineEdit* editSconto4;
    QLineEdit* editScontoTotale;
    QPushButton* btnCalcolaSconto;
    QComboBox* comboListino;
    QLabel* labelDescrizioneListino;
    QLabel* labelValutaListino;
    KvaGriglia* gridReportArticoli;
    TFrameNavBarGriglia* navBarReportArticoli;
    QWidget* frameStatistiche;              // the statistics frame, when built
    QDockWidget* dockArticoliOrdinati;
    TFrameRegistroSpallaConFiltro* frameRegistroArticoliOrdinati;
    QDockWidget* dockAllegati = nullptr;    // none while "TFrameAllegati" is not registered
    TFrameAllegati* frameAllegati = nullptr;

protected:
    void showEvent(QShowEvent* evento) override;
    void leggiTestata(const QString& codice) override;
    void nuovaTestata() override;
    void mostraTestata() override { mostraTutto(); }
    QString codiceSalvato() const override { return soggetti::codiceLetto(dati_.cliente); }
    QString didascaliaRecord() const override { return clienti::didascalia(dati_); }
    QString didascaliaNuovo() const override { return clienti::DidascaliaNuovo; }
    void eliminaSalvato(UnitOfWork& uow) override;
    // Shown after the customer's own words ("Impossibile Eliminare il Cliente").
    bool eliminazioneRifiutata(const EKvaError& e) override;
    void scartaModificheTestata() override { dati_.cliente.cancelUpdates(); }
    QTabWidget* schedePagine() const override { return schede; }
    QWidget* campoNuovo() const override;
    bool fuocoSulNuovo() const override { return true; }
    // The attachments and statistics of the customer shown.
    void recordMostrato(const QString& codice) override;

private:
    void creaTestata();
    void creaPagine();
    // The frames of the customer's rows answer to this window.
    OspiteFrameSoggetto ospiteFrame();
    QWidget* creaSedi();
    QWidget* creaPagamenti();
    QWidget* creaAmministrazione();
    QWidget* creaReportArticolo();
    QWidget* creaStatistiche();
    void creaRegistro();
    void creaArticoliOrdinati();
    void creaAllegati();
    void creaListe();
    void mostraTutto();
    void mostraPosizioneIva();
    void abilitaDichiarazione(bool abilita);
    void mostraListino();
    void avvisaListino();

    DatiCliente dati_;
    LegameCampi* legami_;
    std::shared_ptr<ListaLookup> codiciIva_;
    std::shared_ptr<ListaLookup> termini_;
    std::shared_ptr<ListaLookup> modalita_;
    std::shared_ptr<ListaLookup> agenti_;
    std::shared_ptr<ListaLookup> categorie_;
    std::shared_ptr<ListaLookup> comuni_;
    std::shared_ptr<ListaLookup> listini_;
    std::shared_ptr<ListaLookup> articoliReport_;
};
