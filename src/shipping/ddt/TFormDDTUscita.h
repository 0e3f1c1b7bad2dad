#pragma once
#include "core/DDTUscitaInterfacce.h"
#include "core/TFormDocumento.h"
#include "core/report/KvaReport.h"
#include "db/RowSet.h"
#include "shipping/ddt/DDTUscita.h"
#include "shipping/ddt/FatturaImmediataDDT.h"
#include "shipping/ddt/RigheDDTInCorso.h"
#include <functional>
#include <utility>
#include <vector>

class KvaEditData;
class KvaGriglia;
class LegameCampi;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QDateTimeEdit;
class QPushButton;
class QToolButton;
class PannelloPackingPronte;
class TFrameNavBarGriglia;
struct PayloadRegistro;
class UnitOfWork;

// "DDT Uscita": the outgoing delivery note. The rows being edited live in the
// per-connection working table (RigheDDTInCorso) and are shown from it
// (ddt_uscita::CaricaRigheInCorso); the header is one row of ddt_uscita.
// Created hidden: the main window's action and PosizionaSuRecord show it, and
// the windows that pre-fill a new note (IPrecompilazioneDDT) show it when done.
class TFormDDTUscita : public TFormDocumento, public IPrecompilazioneDDT {
    Q_OBJECT
public:
    explicit TFormDDTUscita(QWidget* owner = nullptr);
    ~TFormDDTUscita() override;

    // Services the later parts of the note register (until then "&Conferma"
    // and "&Elimina DDT" stay hidden): the save writes rows, movements and
    // orders in the unit of work the window opened, after the numbering;
    // the undo removes what a stored note wrote (ddt_uscita::AnnullaEffetti).
    static const QString ServizioSalvaDDT;        // "TFormDDTUscita.SalvaDDT"
    // The numbering of a new note happens inside, after the orders' locks;
    // the last argument answers its question (ddt_uscita::DomandaNumeroDDT).
    using FirmaSalvaDDT = void(const DocumentoBloccato& ddt, RowSet& testata, bool scollegaOrdini,
                               const std::function<bool()>& continuaNumerazione);
    // The checks before anything is written; true when the user chose to
    // unlink the rows from orders of another causal.
    static const QString ServizioControllaDDT;    // "TFormDDTUscita.ControllaDDT"
    using FirmaControllaDDT = bool(Connection& db, RowSet& testata);
    static const QString ServizioAnnullaEffetti;  // "TFormDDTUscita.AnnullaEffettiDDT"
    // Another window's delete of a note starts with the note's own guard.
    static const QString ServizioBloccaPerEliminare;  // "TFormDDTUscita.BloccaPerEliminare"
    using FirmaAnnullaEffetti = void(Connection& db, int idDDT);

    // False when the working table could not be created: the window must not open.
    bool TabellaCreata() const { return tabellaCreata_; }

    // ---- TFormGestione ----
    void SetStato(TFormGestioneStato Value) override;
    // The save in the unit of work of the note's guard, `prima` first on the
    // note held ("Packing in DDT" unlinks its packings in the same one), then
    // ConcludiSalvataggio after the commit.
    void SalvaDDT(const std::function<void(const DocumentoBloccato&)>& prima);
    void ConcludiSalvataggio();
    void AggiornaDati() override;
    void PosizionaSuRecord(const QString& Campo, const QVariant& Valore, int Indice = 0) override;

    // ---- IPrecompilazioneDDT ----
    void NuovoDDT() override;
    // Writing seriale_indirizzo_destinazione also shows that address in the destination widgets.
    void ImpostaCampoTestata(const QString& campo, const QVariant& valore) override;
    void ImpostaDestinazioneDiversa(bool diversa) override;
    void ApplicaCausale(const QString& codiceCausale) override;
    void ImpostaIntestatario(const QString& codiceSoggetto) override;
    void RicaricaIntestatario() override;
    void InserisciRigaInCorso(const QVariantMap& valori) override;
    int NuovaPosizioneRiga() override;
    void CaricaRigheInCorso() override;
    void BloccaCampiPrecompilati() override;
    bool CampiPrecompilatiBloccati() const { return campiPrecompilatiBloccati_; }

    // ---- header ----
    void ApplicaCausale();   // the causal on which editCausale stands
    void ImpostaFiltroIntestatari();
    void ImpostaMagazzinoDestinazione();
    void ImpostaRegistroSoggetti();
    void CaricaOrdiniParteDi();
    // The ready-packing lists: the addressee's under an invoiceable causal, else closed.
    void AggiornaListePacking();
    void CaricaPackingSoggetto(const QString& codiceSoggetto);
    const RowSet& SoggettiPacking() const;
    const RowSet& ListaPacking() const;
    // Drops of the ready-packing lists (rows of ListaPacking / SoggettiPacking).
    void AggiungiPackingTrascinata(const QList<int>& righeLista);
    void AggiungiSoggettoPacking(const QList<int>& righeSoggetti);
    bool VerificaPacking(int idPacking);
    void AggiungiPacking(int idPacking);
    void ImpostaDestinatario(const QString& codiceSoggetto);
    void SceltaDestinazione(bool diversa);
    void AltriDestinatari(bool altri);
    void ImpostaBloccata(bool Bloccata);
    void SbloccaDDT();
    const RowSet& Testata() const { return testata_; }
    bool Bloccata() const { return bloccata_; }
    int IdDDT() const { return idDDT_; }
    int UltimaRiga() const { return ultimaRiga_; }
    const ddt_uscita::Causale& Causale() const { return causale_; }
    const ddt_uscita::ScontoTotale& ScontoTotale() const { return scontoTotale_; }

    // ---- rows ----
    RowSet& Righe() { return righe_; }
    RigheDDTInCorso& Lavoro() { return lavoro_; }
    int AggiungiRiga();                 // an empty typed-in row; returns its index
    void AggiungiArticolo(int riga, const QString& articolo, int revisione, const Decimal& quantita);
    void AggiungiArticoloTrascinato(const QString& articolo);
    bool RilascioArticoli(const PayloadRegistro& payload);
    void RisolviStatoRiga(int riga);
    void EliminaRiga(int riga);
    void AssociaOrdineParteDi(int rigaOrdine, int riga);
    void EliminaLink(int riga);
    void AggiornaModificabilitaRighe();
    // The short-cut buttons: the addressee's customer or supplier window, and
    // the article (or, on an order line, the customer order) of a row.
    void ApriIntestatario();
    void ApriRiferimentoRiga(int riga);
    // "Fattura Immediata": offered after a load and a save (ddt_uscita::FatturaImmediataAbilitata);
    // the invoice window from the registry gets the header and a block of lines (IFatturaImmediata).
    void AbilitaFatturaImmediata();
    void btnfatturaClick();
    // "&Stampa": the note as shown, on the default printer (stampa_ddt); the
    // additional text read here is kept for the report.
    bool actStampaExecute() override;
    // "Invia Email": the note's PDF to the addressee's invoice contact. The
    // additional text is read here too, not left to the last print.
    void InviaEmail();
    KvaReport& Report() { return report_; }
    const RowSet& RigheStampa() const { return righeStampa_; }

    // Ctrl+P / Ctrl+F1: the working table as the database holds it.
    void MostraTabellaLavoro();
    void AggiornaTabellaLavoro();

    // Components.
    QComboBox* editCausale;
    QLabel* labelDescrizioneCausale;
    QLineEdit* editNumeroDDT;
    KvaEditData* editDataDDT;
    QLineEdit* editAnno;
    QLabel* labelIntestatario;
    QLineEdit* editIntestatario;
    QToolButton* btnApriIntestatario;
    QLineEdit* editNomeIntestatario;
    QLineEdit* editPartitaIva;
    QComboBox* editIndirizzoIntestatario;
    QLineEdit* editCapIntestatario;
    QLineEdit* editCittaIntestatario;
    QLineEdit* editProvinciaIntestatario;
    QLineEdit* editStatoIntestatario;
    QComboBox* editTerminiPagamento;
    QComboBox* editModalitaPagamento;
    QLineEdit* editAgente;
    QLabel* labelMagazzinoDestinazione;
    QComboBox* editMagazzinoDestinazione;
    QLabel* labelNomeMagazzino;
    QGroupBox* gbSceltaDestinazione;
    QRadioButton* rbUgualeIntestatario;
    QRadioButton* rbDiversaIntestatario;
    QCheckBox* ckAltriDestinatari;
    QLineEdit* editDestinatario;
    QLineEdit* editNomeDestinatario;
    QComboBox* editIndirizzoDestinazione;
    QLineEdit* editAltroDestinatario;
    QLineEdit* editCapDestinatario;
    QLineEdit* editCittaDestinatario;
    QLineEdit* editProvinciaDestinatario;
    QLineEdit* editStatoDestinatario;
    KvaGriglia* gridRighe;
    TFrameNavBarGriglia* navBarRighe;
    QAction* nbiEliminaLink;
    QAction* nbiApriRiferimento;
    QCheckBox* ckRichiediOpzioniAvanzate;
    QCheckBox* ckMostraDatiEvasione;
    KvaGriglia* gridOrdiniParteDi = nullptr;
    KvaGriglia* gridTabellaLavoro = nullptr;
    // "Paking Pronte": drag sources onto gridRighe (the list's detail: articles of the focused packing).
    KvaGriglia* gridSoggettiPacking = nullptr;
    KvaGriglia* gridListaPacking = nullptr;
    QPushButton* btnAssociaOrdine = nullptr;
    QComboBox* editVettore1;
    QComboBox* editVettore2;
    QLabel* labelVettore1;
    QLabel* labelVettore2;
    QComboBox* editPorto;
    QComboBox* editTrasporto;
    QComboBox* editAspettoBeni;
    QLineEdit* editNumeroColli;
    QLineEdit* editPeso;
    QPlainTextEdit* editNote;
    QLineEdit* editScontoPercentuale;
    QLineEdit* editScontoValuta;
    QCheckBox* ckInserisciDataOra;
    QDateTimeEdit* editDataOra;
    QAction* actSbloccaDDT;
    QAction* actPackingAssociate;   // "Packing in DDT" on this note
    QAction* actFatturaImmediata;
    QAction* actInviaEmail;
    TFrameRegistroSpalla* frameRegistroDDT = nullptr;
    TFrameRegistroSpalla* frameRegistroSoggetti = nullptr;
    TFrameRegistroSpalla* frameRegistroArticoli = nullptr;

protected:
    void closeEvent(QCloseEvent* evento) override;
    void showEvent(QShowEvent* evento) override;

    // The document's cycle (TFormDocumento).
    QVariant idDocumento() const override { return idDDT_; }
    void disegnaNuovo() override;
    void mostraDocumento() override;
    void caricaDocumento(const QVariant& id) override;
    void eliminaDocumento(const DocumentoBloccato& documento) override;
    QVariant versioneLetta() const override;
    void eliminazioneRifiutata(std::exception_ptr errore) override;
    void documentoCaricato(const QVariant& id) override;
    void primaDelNuovo() override;
    void mostraNuovo() override;
    void nuovoAperto() override;
    QVariant scriviDocumento(const DocumentoBloccato& ddt) override;
    bool documentoNuovo() const override;
    void SalvaDDT(const DocumentoBloccato& ddt);
    void DopoSalvataggio(const QVariant& id, bool eraNuovo) override;
    QString didascaliaSalvato(const QVariant& id) const override;
    void documentoSalvato(const QVariant& id) override;
    void modificheAnnullate() override;
    void ricaricaDocumento(const QVariant&) override {}
    void nuovoAnnullato() override {}
    bool eliminazioneConfermata(const QVariant& id) override;
    void documentoEliminato() override;
    bool vuotoDopoEliminazione() const override { return false; }

private:
    QGroupBox* creaTestata();
    QGroupBox* creaDestinazione(QWidget* area);
    QGroupBox* creaRighe(QWidget* area);
    QGroupBox* creaPiede(QWidget* area);
    void creaRegistri();
    void creaTabellaRigheInCorso();
    void AggiornaTabelleRiferimento();
    void apriTestata(int id);
    void mostraTestata();
    void scriviTestata(const QString& campo, const QVariant& valore);
    void caricaIndirizziIntestatario(const QString& codice);
    void caricaIndirizziDestinazione(const QString& codice);
    void mostraDestinazione();
    // The box ticked without its handler running.
    void spuntaAltriDestinatari(bool altri);
    void destinazionePrecompilata();
    // Locks (or frees) what BloccaCampiPrecompilati fixes; the rows follow through AggiornaModificabilitaRighe.
    void applicaCampiPrecompilati(bool bloccati);
    bool righeBloccate() const { return bloccata_ || campiPrecompilatiBloccati_; }
    bool nuovo() const { return idDDT_ == ddt_uscita::ChiaveNuovo.toInt(); }
    // The addressee's code ("" without a header row).
    QString soggetto() const;
    // The header, destination and footer boxes.
    void abilitaRiquadri(bool abilitati);
    void mostraCaratteristicheCausale();
    void mostraColonnaEvasione(const QString& campo);
    void mostraTitolo();
    // A combo of the header writing `colonna` when chosen, then `poi`; mostraTestata shows it.
    void legaCombo(QComboBox* combo, const char* colonna, const std::function<void()>& poi = {});
    void collegaOrdine(int riga, const QVariant& ordine, const QVariant& numero);
    void prendiSoggettoPacking(const QVariant& soggetto, const QVariant& causale);
    void cellaModificata(int riga, const QString& campo);
    void registraRiga(int riga);
    void ricalcola(int riga);
    ddt_uscita::OpzioniLista opzioniLista() const;
    void mostraVettore(QComboBox* combo, QLabel* etichetta);
    void aggiornaVisibilitaAzioni();
    bool rilascioSoggetto(const PayloadRegistro& payload, bool destinazione);
    // After a delete, done or refused: the state, the registry refreshed and enabled.
    void dopoEliminazione();
    bool rilascioPacking(const PayloadRegistro& payload);
    bool tabSuUltimaRiga();
    void mostraScontoTotale();
    void creaPannelloTabellaLavoro();
    QPushButton* creaDockGriglia(const QString& titolo, const char* nomeDock, KvaGriglia*& griglia,
                                 const char* nomeGriglia, RowSet* righe, const QString& pulsante,
                                 Qt::DockWidgetArea area);
    void intestatarioScelto(const QString& codice);
    void apriFinestraSu(const QString& classe, const QString& campo, const QVariant& valore);
    void preparaStampa();

    Connection& db_;
    RigheDDTInCorso lavoro_;
    LegameCampi* legami_;
    RowSet testata_;
    QList<std::pair<QComboBox*, const char*>> combiTestata_;
    RowSet causali_;
    RowSet righe_;
    RowSet indirizziIntestatario_;
    RowSet indirizziDestinazione_;
    RowSet ordiniParteDi_;
    ddt_uscita::ScontoTotale scontoTotale_;
    RowSet tabellaLavoro_;
    PannelloPackingPronte* pannelloPacking_ = nullptr;
    ddt_uscita::Causale causale_;
    int idDDT_ = 999999999;
    int idEliminato_ = 0;
    QString bollaSalvata_;   // the number the last save gave
    int ultimaRiga_ = 0;
    bool tabellaCreata_ = false;
    bool bloccata_ = true;
    bool campiPrecompilatiBloccati_ = false;
    bool caricando_ = false;
    bool primaVolta_ = true;
    KvaReport report_;
    RowSet righeStampa_;
    RowSet intestatariStampa_;
    QString testoAggiuntivo_;
};
