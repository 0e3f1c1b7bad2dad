#pragma once
#include "core/TFormDocumento.h"
#include "sales/ordini/OrdiniCliente.h"
#include <memory>
#include <vector>

class KvaEditData;
class KvaGriglia;
class LegameCampi;
class PannelloLegenda;
class ListaLookup;
class QCheckBox;
class QComboBox;
class QDockWidget;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTextEdit;
class QWidget;
class RilascioRegistro;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;
struct PayloadRegistro;

// "Ordini Cliente": the customer orders with their header, priced lines,
// line states and agreed payment conditions. The rules live in
// OrdiniCliente.h; the window wires widgets to them.
class TFormOrdiniCliente : public TFormDocumento {
    Q_OBJECT
public:
    explicit TFormOrdiniCliente(QWidget* owner = nullptr);
    ~TFormOrdiniCliente() override;

    void AggiornaDati() override;
    void PosizionaSuRecord(const QString& Campo, const QVariant& Valore, int Indice = 0) override;
    void SetStato(TFormGestioneStato Value) override;
    bool actNuovoExecute() override;
    void actAnnullaExecute() override;

    void CaricaOrdine(const QVariant& IdOrdine);
    void ImpostaCliente(const QString& CodiceSoggetto);
    void ControllaAffidamento(const QString& CodiceSoggetto);
    void ImpostaPannelliCondizioni(const QString& CodiceTerminePagamento);
    void ImpostaRigheModificabili(bool Modificabili);
    void ControllaRitardi();
    void SelezionaTipologia(int indice);

    // Drops (tests call them).
    bool rilascioCliente(const PayloadRegistro& payload);
    bool rilascioRighe(const PayloadRegistro& payload);
    // Line actions of the navigation bar on the focused line.
    void azioneRiga(ordini::AzioneRiga azione);
    void eliminaRiga();
    // "Evasione Ordini": the fulfilment workbench (opened by name) on the order's customer.
    static inline const QString ClasseEvasioneOrdini = QStringLiteral("TFormEvasioniOrdiniCliente");
    void ApriEvasioneOrdini();
    QAction* btnEvasioneOrdini = nullptr;
    void mostraValide();
    void applicaListino();
    void vistaStandard();
    void vistaDettagli();
    void nuovaDataConsegna();
    // A typed quantity or article code on a line (the grid's validation).
    void quantitaDigitata(int riga, const QVariant& quantita);
    void articoloDigitato(int riga, const QString& codice);

    DatiOrdine& Dati() { return dati_; }
    // What the grid shows of a line that is worked out from its values. The
    // grid asks per cell and per paint: it is computed in one pass over the
    // lines the first time it is asked after the lines changed (the grid's
    // model tells), and again after midnight, when a line due today is late.
    struct VistaRiga {
        QString stato;       // the "stato" column
        QString stile;       // the line's style, before checking that it exists
        QString subTotale;   // the "sub_totale" column
        bool calcolata = false;
    };
    const VistaRiga& vistaRiga(int riga) const;
    bool vistaDettagliAttiva() const { return dati_.vistaDettagli; }

    TFrameRegistroSpalla* frameRegistroOrdini;
    TFrameRegistroSpalla* FrameRegistroSpallaClienti;
    TFrameRegistroSpalla* FrameRegistroSpallaArticoli;
    TFrameRegistroSpalla* FrameRegistroSpallaArticoliAcquistati;
    QComboBox* editTipologia;
    QPushButton* ImageAlarm;
    QLineEdit* editCodiceCliente;
    QLabel* editTelDitta;       // the customer's telephone (its fiscal address)
    QLineEdit* editRagSociale;
    QLineEdit* editReferente;   // free text; the customer's contacts are offered
    QLabel* editTelRef;
    QComboBox* editRelatoreOrdine;
    QComboBox* editCausaliOrdini;
    QComboBox* editAgenti;
    QLineEdit* editClienteDestinazione;
    QComboBox* editIndirizzoDestinazione;
    QLabel* labelIndirizzoDestinazione;   // CAP, city and province of the chosen address
    KvaEditData* editDataOrdine;
    KvaEditData* editDataConsegna;
    QLineEdit* editRiferimentoOrdineCliente;
    QLineEdit* editRiferimentoAgente;
    QCheckBox* ckOrdineConfermato;
    QCheckBox* ckVincoloDiMagazzino;
    QTextEdit* memoDescrizione;   // rich text, with the formatting bar
    QTextEdit* memoNote;
    QComboBox* editTerminiPagamento;
    QComboBox* editModalitaPagamento;
    QComboBox* editEsecuzioneTrasporto;
    QComboBox* editCorriere;
    QWidget* pnl3;
    QLabel* lblAvvisoAcconto;   // both deposit fields set
    QWidget* pnl5;
    QLineEdit* editAccontoPercentuale;
    QLineEdit* editAccontoValore;
    QLineEdit* editQACPercentuale;
    QRadioButton* rbRichiamoProporzionale;
    QRadioButton* rbRichiamoASaldo;
    QDockWidget* dpPieDipagina;
    QTabWidget* pcOrdine;
    QWidget* dpCorpoOrdine;
    QLabel* labelCorpoOrdine;
    QRadioButton* rbOrdineOriginale;
    QRadioButton* rbTutteRighe;
    QPushButton* btnApplicaListino;
    QLabel* labelTotale;
    QWidget* pnlOpzioniEvasione;
    PannelloLegenda* pnlLegenda;   // the line states' colours, in the detail view
    QCheckBox* ckDipendenzaInEvazione;
    QComboBox* CBRigaDipendenza;
    QLabel* labelRigaDipendenza;
    KvaGriglia* gridRighe;
    TFrameNavBarGriglia* FrameNavBarGrigliaRighe;

    // offers, attributes, links
    // The offer registry "Registro Offerte" and the offers dropped from it on the lines.
    TFrameRegistroSpalla* FrameRegistroSpallaOfferte = nullptr;
    bool AggiungiOfferteTrascinate(const PayloadRegistro& payload);
    bool AggiungiRigheOfferta(const QVariant& IdOfferta);
    // The attribute panel of the focused line ("GESTIONE ATTRIBUTI").
    QWidget* pnlAttributi = nullptr;
    KvaGriglia* gridAttributi = nullptr;
    QPushButton* btnConfermaAttributi = nullptr;
    QPushButton* btnAnnullaAttributi = nullptr;
    void ApriPannelloAttributi(int riga);
    void btnConfermaAttributiClick();
    void btnAnnullaAttributiClick();
    RowSet& ElencoAttributi() { return elencoAttributi_; }
    // Links: the clone dialog, planning, the customer's and article's windows, work tickets.
    static inline const QString ClasseClonaOrdine = QStringLiteral("TFormClonaOrdine");
    QAction* actClonaOrdine = nullptr;
    QAction* btnPianificazione = nullptr;
    QAction* btnStampaPianificazioneOrdini = nullptr;
    void actClonaOrdineExecute();
    void ApriCliente();
    void ApriArticolo(int riga);
    void StampaStaccati();
    // A window of another part of the program on one record (PosizionaSuRecord
    // with `campo`, `valore`, `indice`), opened through the registry and its
    // single-window rule; nullptr when not registered or refused.
    QWidget* ApriFinestraCollegata(const QString& classe, const QString& campo, const QVariant& valore,
                                   int indice = 1);

private:
    void creaOfferte();
    void creaAttributi();
    void creaCollegamenti();
    // A command on the toolbar before "Esci" that opens a window of another
    // part of the program: shown while `classe` is registered.
    QAction* comandoCollegato(const char* nome, const QString& testo, const QString& classe,
                              const std::function<void()>& esegui);
    void filtraOfferte(const QString& codiceSoggetto);
    RowSet elencoAttributi_;
    int rigaAttributi_ = -1;
    bool gestioneAttributi_ = false;
    QString clienteOfferte_;   // the customer the offer registry is limited to
    // end of offers, attributes, links

protected:
    // The document's cycle (TFormDocumento).
    QVariant idDocumento() const override { return dati_.id(); }
    void disegnaNuovo() override;
    void mostraDocumento() override;
    void caricaDocumento(const QVariant& id) override;
    std::vector<Istruzione> istruzioniDocumento(const QVariant& id) const override;
    void eliminaDocumento(const DocumentoBloccato& documento) override;
    QVariant versioneLetta() const override;
    void mostraNuovo() override;
    void preparaSalvataggio() override;
    void documentoSalvato(const QVariant& id) override;
    void modificheAnnullate() override;
    void ricaricaDocumento(const QVariant& id) override;
    bool eliminazioneConfermata(const QVariant& id) override;
    void documentoEliminato() override;

private:
    void creaTestata();
    void creaCondizioni();
    void creaRighe();
    void creaRegistri();
    void creaRegistroOrdini();
    // `cliente`: what CaricaOrdine has read of the customer with the header.
    void mostraTestata(const ordini::ClienteOrdine* cliente = nullptr);
    void mostraRighe();
    void mostraDestinazione();
    void caricaReferenti();
    void mostraReferenti(const QString& cliente, const QList<QPair<QString, QString>>& contatti,
                         const QString& telefonoDitta);
    void mostraPannelliCondizioni(const ordini::PannelliCondizioni& p);
    void mostraTelefonoReferente();
    // The rich-text memos and their columns (the bindings have no rich text).
    QTextEdit* creaMemo(QWidget* parent, const char* nome, const char* colonna);
    void mostraMemo(QTextEdit* memo, const char* colonna);
    void indirizzoDestinazioneScelto();
    void aggiornaTotale();
    // The lines shown again with their total, the order modified.
    void righeCambiate();
    // A line priced again: shown with the total.
    void rigaRiprezzata(int riga);
    void filtraRegistriPerCliente();
    void preparaVistaRighe() const;
    void calcolaVistaRiga(int riga, VistaRiga& v) const;
    QString stileRiga(int riga) const;
    ordini::Condizioni condizioniCorrenti() const;
    QStringList codiciLista(const std::shared_ptr<ListaLookup>& lista) const;
    void richiamoCambiato();
    void creaOpzioniEvasione(QLayout* layout);
    void mostraDipendenza(int riga);
    void offriRigheDipendenza(int riga);
    void dipendenzaSpuntata(bool spuntata);
    void dipendenzaScelta();

    DatiOrdine dati_;
    LegameCampi* legami_;
    std::shared_ptr<ListaLookup> causali_, termini_, modalita_, agenti_, vettori_, utenti_, trasporto_;
    int tipologia_ = ordini::TipoTutti;
    bool mostraValide_ = false;
    int dipendenzeMostrate_ = 0;   // mostraDipendenza calls: mostraRighe shows the line once
    QList<QPair<QString, QString>> referenti_;   // contatto, telefono: the customer's offered by editReferente
    QString clienteReferenti_;       // the customer referenti_ was read for
    RowSet indirizziDestinazione_;   // the destination subject's addresses in editIndirizzoDestinazione
    QString clienteFiltrato_;   // the customer the side registries are limited to
    mutable std::vector<VistaRiga> vistaRighe_;   // by line; empty after a change
    mutable qint64 vistaValidaFino_ = 0;          // the next local midnight, ms since the epoch
    mutable bool vistaDettagliCalcolata_ = false;
    mutable QDate vistaOggi_;

    // prints and detail panels (TFormOrdiniClienteStampa.cpp, TFormOrdiniClienteDettagli.cpp)
public:
    bool actStampaExecute() override;
    void PreparaRigheStampa(bool SoloDaEvadere);
    void StampaFax();
    void StampaProduzioneNonEvasi();
    void InviaEMail();
    // "Dati Evasione": a refresh is pending; the timer reloads the lists once.
    void segnaDatiRigaDaAggiornare() { datiRigaDaAggiornare_ = true; }
    void timerDatiRigaTimer();
    void VisualizzaDatiLavorazione();
    void CalcolaGiacenze();
    void CaricaMaterialiVincolati();
    void apriDocumentoEvasione(int riga, const QString& campo);
    // The buttons of "N° DDT" and "N° Fattura": the window located on the document.
    void cxGridDBTableView1codice_bollaPropertiesButtonClick(int riga);
    void cxGridDBTableView1numero_fatturaPropertiesButtonClick(int riga);
    void apriDocumentoLavorazione(int riga);
    void apriPicking(int riga);
    const RowSet& DocumentiEvasione() const { return documentiEvasione_; }
    const RowSet& DocumentiPrelievo() const { return documentiPrelievo_; }
    const RowSet& DatiLavorazione() const { return datiLavorazione_; }
    const RowSet& Giacenze() const { return giacenze_; }
    const RowSet& MaterialiVincolati() const { return materialiVincolati_; }
    class QMenu* menuConferma = nullptr;       // "Conferma": the print buttons
    QAction* actStampaFax = nullptr;
    QAction* btnInviaEMail = nullptr;
    QAction* btnStampaProduzioneNonEvasi = nullptr;
    QDockWidget* dpDatiEvasione = nullptr;
    QDockWidget* dpGiacenze = nullptr;
    QWidget* tsMaterialiVincolati = nullptr;
    KvaGriglia* gridDocumentiEvasione = nullptr;
    KvaGriglia* gridDocumentiPrelievo = nullptr;
    KvaGriglia* gridDatiLavorazioni = nullptr;
    KvaGriglia* gridGiacenze = nullptr;
    KvaGriglia* gridMaterialiVincolati = nullptr;
    QPushButton* btnVisualizzaDati = nullptr;
    QPushButton* btnGiacenza = nullptr;
    QTextEdit* memoDescrizioneAggiuntiva = nullptr;
    QRadioButton* RadioButtonMovimenti = nullptr;
    QRadioButton* RadioButtonGiacenze = nullptr;
    QLineEdit* EditFiltroRiepilogo = nullptr;
    class QTimer* timerDatiRiga = nullptr;

private:
    void creaStampe();
    void creaPannelliDettaglio();
    void stampaOrdine(const QString& nomeReport, bool soloDaEvadere, bool mostraPagina2);
    void ordineCaricatoNeiPannelli();
    void mostraDescrizioneAggiuntiva();
    RowSet righeStampa_;              // mdRigheStampa
    RowSet documentiEvasione_, documentiPrelievo_, datiLavorazione_, giacenze_, materialiVincolati_;
    bool datiRigaDaAggiornare_ = false;
    QVariant ordinePannelli_;         // the order the panels were last filled for
    bool materialiVincolatiLetti_ = false;   // "Materiali Vincolati" read for ordinePannelli_
    // Declared last, so gone first: the panels' grids let go of the row sets above before they go.
    struct AllaDistruzione {
        std::function<void()> f;
        ~AllaDistruzione() { if (f) f(); }
    } sganciaPannelli_;
};
