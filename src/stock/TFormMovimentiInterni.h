#pragma once
#include "core/TFormGestione.h"
#include "db/RowSet.h"
#include "stock/MovimentiInterni.h"
#include <QString>

class KvaGriglia;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;
struct PayloadRegistro;

// "Movimenti Interni": loads, unloads and transfers entered by hand. The
// header (causal, date, operator, notes) and the rows in memory are written
// by "&Conferma Movimenti" as signed stock movements under one header
// (rules in MovimentiInterni.h). Side panels: the manual movements made, the
// articles and the lots of open packings as drag sources, and a stock
// calculator.
class TFormMovimentiInterni : public TFormGestione {
    Q_OBJECT
public:
    // The article-insertion options of shipping, reached through the window
    // registry; without it "Opzioni Avanzate" stays hidden.
    struct OpzioniArticolo {
        bool ok = false;
        bool esploso = false;      // "Inserisci Esploso Primo Livello"
        Decimal quantita;
        RowSet primoLivello;       // codice_articolo, revisione_articolo, descrizione_articolo,
                                   // codice_unita_misura, quantita
    };
    static const QString ServizioOpzioniArticolo;   // "TFormOpzioniAvanzateDragDropArticolo.ApriPerArticolo"
    using FirmaOpzioniArticolo = OpzioniArticolo(QWidget* owner, const QString& codiceArticolo);

    explicit TFormMovimentiInterni(QWidget* owner = nullptr);
    ~TFormMovimentiInterni() override;

    void ApriPerModifica(const ParametriGestione& Parametri) override;
    void ApriPerInserimento(const ParametriGestione& Parametri) override;
    void salvaDati() override;
    void AnnullaModifiche() override;
    bool actNuovoExecute() override;
    bool actEliminaExecute() override;

    // What the controls do (tests call them).
    void ApplicaCausale(const QString& codice);
    void CaricaArticolo();
    void InserisciMovimento();          // "&Inserisci"
    void CalcolaGiacenze();             // "Calcola Giacenze"
    void EliminaRigaSelezionata();      // grid bar "Elimina"
    void ModificaRiga(int riga);        // double click: the row back into the entry fields
    bool AggiungiLottoDaPacking(const PayloadRegistro& payload);
    bool RilascioArticolo(const PayloadRegistro& payload);

    RowSet& Righe() { return righe_; }
    RowSet& Giacenze() { return giacenze_; }
    const movimenti_interni::Testata& Testata() const { return testata_; }
    bool Sostituzione() const { return sostituzione_; }
    Decimal GiacenzaLotti() const { return giacenzaLotti_; }

    // Components (objectName as the name).
    QLineEdit* edIDMovimento;
    QComboBox* editCausale;
    QLineEdit* editDescrizioneCausale;
    QDateTimeEdit* editDataMovimento;
    QComboBox* editOperatore;
    QLineEdit* editCognomeOperatore;
    QLineEdit* cxNote;
    QLineEdit* editCodiceaBarre;
    QLineEdit* editCodArticolo;
    QComboBox* cbRevisione;
    QLineEdit* editDescArticolo;
    QLabel* lblDalMagazzino;
    QLabel* lblAlMagazzino;
    QComboBox* editDalMagazzino;
    QComboBox* editAlMagazzino;
    QLineEdit* editNomeDalMagazzino;
    QLineEdit* editNomeAlMagazzino;
    QComboBox* cbLottoArticolo;
    QLineEdit* editSN;
    QLineEdit* editUnitaMisura;
    QLineEdit* editQuantita;
    QCheckBox* ckOpzioniAvanzate;
    QPushButton* btnInserisciMovimento;
    QLabel* ImageWarning;
    KvaGriglia* gridMovimentiInterni;
    TFrameNavBarGriglia* navBarMovimenti;
    TFrameRegistroSpalla* FrameRegistroSpallaPrincipale;   // "Movimenti Effettuati"
    TFrameRegistroSpalla* FrameRegistroArticoli;
    TFrameRegistroSpalla* FrameLottiInPacking;
    QLineEdit* editCalcoloArticolo;
    QLineEdit* editCalcoloRevisione;
    QLineEdit* editCalcoloDescrizione;
    QPushButton* btnCalcoloGiacenze;
    KvaGriglia* gridGiacenze;

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void creaTestata();
    void creaEntrata();
    void creaRighe();
    void creaRegistri();
    void creaCalcolatore();
    void riempiListe();
    void mostraModalitaCausale();
    void causaleScelta();
    void mostraTestata();
    void pulisciRiga();
    void aggiungiVoce(const movimenti_interni::VoceRiga& voce, const QString& descrizione, const QString& unita);
    void aggiungiEsploso(const OpzioniArticolo& opzioni);
    void aggiornaAvvisoSottoscorta();
    void caricaLotti(const QString& codice);
    movimenti_interni::VoceRiga leggiVoce() const;
    void leggiTestataDaCampi();
    void righeModificate();
    void chiudiGiacenze();
    void svuotaRighe();

    RowSet righe_;
    RowSet giacenze_;
    RowSet causali_;
    RowSet operatori_;
    RowSet magazzini_;
    RowSet lotti_;
    movimenti_interni::Testata testata_;
    movimenti_interni::Articolo articolo_;
    QString causaleMostrata_;        // the causal the rows were entered with
    bool caricamento_ = false;
    bool sostituzione_ = false;
    Decimal giacenzaLotti_;
};
