#pragma once
#include "core/TFormDocumento.h"
#include "purchasing/ordini/OrdiniFornitore.h"
#include "purchasing/ordini/RigheOrdineFornitore.h"
#include "purchasing/ordini/TestataFornitore.h"
#include <functional>
#include <memory>

class KvaEditData;
class KvaGriglia;
class LegameCampi;
class ListaLookup;
class QAction;
class QCheckBox;
class QComboBox;
class QDockWidget;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTextEdit;
class QTimer;
class TFrameAllegati;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;
struct PayloadRegistro;

// "Ordini Fornitore": the purchase orders with their header, priced lines and
// line states. The rules live in OrdiniFornitore.h and RigheOrdineFornitore.h;
// the window wires widgets to them.
class TFormOrdiniFornitore : public TFormDocumento {
    Q_OBJECT
public:
    explicit TFormOrdiniFornitore(QWidget* owner = nullptr);
    ~TFormOrdiniFornitore() override;

    void AggiornaDati() override;
    void PosizionaSuRecord(const QString& Campo, const QVariant& Valore, int Indice = 0) override;
    void SetStato(TFormGestioneStato Value) override;
    void actSalvaExecute() override;

    void CaricaOrdine(const QVariant& IdOrdine);
    void CaricaRighe(const QVariant& IdOrdine);
    void ImpostaFornitore(const QString& CodiceSoggetto);
    void ImpostaArticoloRiga(const QVariant& CodiceArticolo);
    void ImpostaMarcaRiga(const QString& CodiceArticolo, const QString& CodiceMarca);
    // A new order filled by the purchase planning: "fornitore" (code) and
    // "righe" (maps of `codice_articolo`, `data_consegna_prevista`,
    // `quantita`); the order's delivery date is its earliest line's.
    Q_INVOKABLE void PrecompilaRighe(const QVariantMap& dati);
    void SelezionaTipologia(int indice);
    void AggiornaAllarmi();
    bool RigheDaStampare() const;
    // The edit lock of the lines: "Conferma Ordine" or "Modifica Ordine" shown.
    void SbloccaModifica(bool Abilita);
    bool modificaSbloccata() const { return sbloccata_; }
    // A new line at the end (refused without the header delivery date); its index or -1.
    int aggiungiRiga();
    void eliminaRiga();
    void quantitaDigitata(int riga, const QVariant& quantita);
    void dataConsegnaCambiata();
    // Drops on the lines (articles) and on the supplier controls (tests call them).
    bool rilascioArticoli(const PayloadRegistro& payload);
    bool rilascioFornitore(const PayloadRegistro& payload);
    void ApriArticolo(int riga);
    void ApriFornitore();
    // The side panels of the focused line ("Dati Evasione", "Costi Articolo").
    void timerDatiRigaTimer();
    void apriDdtIngresso(int riga);

    DatiOrdineFornitore& Dati() { return dati_; }
    const RowSet& DatiEvasione() const { return datiEvasione_; }
    const RowSet& CostiArticolo() const { return costiArticolo_; }
    // The brand list of the focused line (AggiornaListaMarche); empty without one.
    const RowSet& ListaMarche() const;
    // The lines shown: the registry type's, all ("Mostra Tutte") or the valid ones.
    const FrammentoSql& FiltroRighe() const { return filtroRighe_; }
    int tipologia() const { return dati_.tipologia; }

    // The confirmation of the order (set where it is built): "&Salva" runs it
    // in place of the save when the order has no line in state 9.
    std::function<void()> confermaOrdine;

    TFrameRegistroSpalla* FrameRegistroSpallaOrdini = nullptr;
    TFrameRegistroSpalla* FrameRegistroSpallaArticoli = nullptr;
    TFrameRegistroSpalla* FrameRegistroSpallaArticoliFornitore = nullptr;
    TFrameRegistroSpalla* FrameRegistroSpallaFornitori = nullptr;
    TFrameAllegati* FrameAllegati1 = nullptr;
    QComboBox* editTipologia = nullptr;
    QLabel* ImageAlarm = nullptr;
    QAction* btnConfermaOrdine = nullptr;    // "Conferma Ordine", only to the users with its right
    QAction* btnModificaOrdine = nullptr;    // "Modifica Ordine"
    QLineEdit* editIdOrdine = nullptr;
    KvaEditData* editDataOrdine = nullptr;
    QComboBox* editRelatore = nullptr;
    QLineEdit* editCodiceFornitore = nullptr;
    QComboBox* editRagSociale = nullptr;
    QTextEdit* memoDescrizione = nullptr;
    KvaEditData* editDataConsegna = nullptr;
    QLabel* editTelefono = nullptr;
    QComboBox* editReferente = nullptr;
    QCheckBox* ckMostraTutteMarche = nullptr;
    QLabel* labelNoteFornitore = nullptr;
    QComboBox* editCausale = nullptr;
    QLabel* labelCausale = nullptr;
    QComboBox* editTerminiPagamento = nullptr;
    QComboBox* editModalitaPagamento = nullptr;
    QComboBox* editEsecuzioneTrasporto = nullptr;
    QTextEdit* memoNote = nullptr;
    QComboBox* editCorriere = nullptr;
    QGroupBox* dpRigheOrdine = nullptr;      // "Righe di ordine", titled by the registry type
    KvaGriglia* gridRighe = nullptr;
    // The lines bar: "Aggiungi", "Elimina"; nbiAusiliario[0..2] are left for
    // "Evadi Riga", "Annulla Riga" and "Riattiva Riga", [3] is "Mostra Tutte".
    TFrameNavBarGriglia* FrameNavBarGrigliaRighe = nullptr;
    QAction* actMostraTutte = nullptr;
    KvaGriglia* gridDatiEvasione = nullptr;
    KvaGriglia* gridCostiArticolo = nullptr;
    QTimer* timerDatiRiga = nullptr;
    bool GestioneMarche = false;

    // confirmation, print, line states
    // The toolbar's "Stampa Fax" and "Invia x e-mail", the lines bar's line
    // states and "Conferma Ordine" (with confermaOrdine): the constructor
    // calls it after creaPannelliRiga(); a second call does nothing.
    void creaConfermaStampa();
    void actConfermaOrdineExecute();
    bool actStampaExecute() override;
    void actStampaFaxExecute();
    void btnInviaEMailClick();
    void EvadiRiga();      // the lines bar's "Evadi Riga" on the focused line
    void AnnullaRiga();    // "Annulla Riga"
    void RiattivaRiga();   // "Riattiva Riga"
    // The lines of the last print or e-mail, as the report read them.
    const RowSet& RigheStampate() const { return righeStampate_; }
    bool StampaBozza = false;
    QAction* actStampaFax = nullptr;
    QAction* btnInviaEMail = nullptr;
    QAction* actEvadiRiga = nullptr;
    QAction* actAnnullaRiga = nullptr;
    QAction* actRiattivaRiga = nullptr;
    // end confirmation, print, line states

    // review and clone
    // "Applica Condizioni Fornitura" and "Clona Ordine" (TFormOrdiniFornitoreControllo.cpp),
    // put on the bar as the window is built.
    void btnApplicaListinoClick();
    void ApplicaQuantitaMinima();
    void ApplicaListinoFornitore();
    void AggiornaCodiciFornitore(bool SoloSenzaCodice);
    void actClonaOrdineExecute();
    QAction* btnApplicaListino = nullptr;
    QAction* actClonaOrdine = nullptr;
private:
    void creaControllo();
    // The toolbar in its order: the order's commands, then the print group;
    // "Applica Condizioni Fornitura" is a button of the header.
    void ordinaBarra();
    QAction* azioneControllo(const char* nome, const QString& testo, void (TFormOrdiniFornitore::*gestore)());
public:
    // end review and clone

protected:
    // The document's cycle (TFormDocumento).
    QVariant idDocumento() const override { return dati_.id(); }
    void disegnaNuovo() override;
    void mostraDocumento() override;
    void caricaDocumento(const QVariant& id) override;
    void eliminaDocumento(const DocumentoBloccato& documento) override;
    QVariant versioneLetta() const override;
    void documentoCaricato(const QVariant& id) override;
    void primaDelNuovo() override;
    void mostraNuovo() override;
    void nuovoAperto() override;
    void DopoSalvataggio(const QVariant& id, bool eraNuovo) override;
    void dopoAnnullamento() override;
    bool eliminazioneConfermata(const QVariant& id) override;
    void documentoEliminato() override;

private:
    void creaTestata();
    void creaCondizioni();
    void creaRighe();
    void creaRegistri();
    void creaPannelliRiga();
    void mostraTestata();
    void mostraRighe();
    void caricaReferenti();
    void applicaTipologia(int indice);
    void mostraConferma(bool visibile);
    void sbloccaCelle();
    void aggiornaLookup();
    void aggiornaListaMarche(int riga = -1);   // -1: the focused line
    void impostaColonneRiga();
    void mostraValide();
    void dopoRegistro();
    void modificato();
    int rigaCorrente() const;

    DatiOrdineFornitore dati_;
    righe_ordine_fornitore::RegolaDescrizione regola_;
    LegameCampi* legami_ = nullptr;
    std::shared_ptr<ListaLookup> fornitori_, utenti_, termini_, modalita_, vettori_, causali_;
    testata_fornitore::Referenti referenti_;
    RowSet datiEvasione_, costiArticolo_;
    std::shared_ptr<ListaLookup> articoli_, marche_;
    FrammentoSql filtroRighe_{"(0=0)"};
    bool sbloccata_ = false;
    QDate oggiRighe_;   // the database's today the lines are drawn with, read as they are shown
    bool confermaConcessa_ = true;
    bool caricandoMemo_ = false;
    bool mostraTutte_ = false;
    bool datiRigaDaCaricare_ = false;
    // confirmation, print, line states
    bool chiediStampaBozza();
    void stampaOrdine(bool copertinaFax);
    void aggiornaRighe();
    RowSet righeStampate_;
    // end confirmation, print, line states
};
