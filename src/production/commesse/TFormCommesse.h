#pragma once
#include "core/TFormGestione.h"
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QPointer>
#include <memory>
#include <optional>

class FrameLavorazioni;
class MenuStampaCommessa;
class TFrameSerialiCommessa;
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
class QTabWidget;
class QTimer;
class QToolBar;
class QTreeWidget;
class TFrameAllegati;
class TFrameRigheOrdineAssociate;
class TFrameRegistroSpalla;
struct PayloadRegistro;
namespace commesse {
struct PassiSalvataggio;
}

// "Commesse di Produzione": the production job order (header, its own bill of
// materials through the BOM frame, tickets and lot, closing, costs). Rules
// without widgets: Commesse.h (record, save, registry, delete), Staccati.h
// (launch, undo, total), ChiusuraCommessa.h (close, reopen, costs, summary).
// Frames and windows of later subsystems (work frames, progress charts,
// production status, commitments, articles) are reached by name through the
// window registry and stay hidden while they are not registered.
class TFormCommesse : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormCommesse(QWidget* owner = nullptr);
    ~TFormCommesse() override;

    // ---- the form protocol ----
    void ApriPerModifica(const ParametriGestione& Parametri) override;
    void ApriPerInserimento(const ParametriGestione& Parametri) override;
    void salvaDati() override;
    void AnnullaModifiche() override;
    void PosizionaSuRecord(const QString& Campo, const QVariant& Valore, int Indice = 0) override;
    bool actNuovoExecute() override;
    bool actEliminaExecute() override;
    void actAnnullaExecute() override;
    void SetStato(TFormGestioneStato Value) override;

    // ---- operations of the window (buttons, drops; tests call them) ----
    bool rilascioArticolo(const PayloadRegistro& payload);
    void articoloDigitato();
    void btnCreaStaccatiClick();
    void btnModificaQuantitaClick();
    void btnChiudiClick();
    void btnCreaDistintaClick();
    void btnPrevisionaleClick();
    void btnMostraAvanzamentoClick();
    void btnAggiungiOrdineClick();
    void ckContabilizzataClick();
    void btnLottoAziendaleClick();
    void ChiudiCommessa();
    Q_INVOKABLE void ProponiChiusuraCommessa();
    // A new job order pre-filled for an article's shortage (the requirements
    // window calls it by name): codice_articolo, descrizione_articolo,
    // revisione_articolo, data_chiusura_prevista, quantita_totale, the
    // warehouse of the revision's BOM, the article's open order lines, and
    // the commitments frame on the article up to `termine` (a QDate; none
    // leaves its list closed). Nothing is written: the user saves.
    Q_INVOKABLE void PrecompilaCommessa(const QVariantMap& dati);
    void ImpostaFiltroStato(int indice);
    void AggiornaPannelloAttivo();

    QString CodiceCommessa() const;
    RowSet& Commessa() { return commessa_; }
    RowSet& Bolle() { return bolle_; }
    const RowSet& AlberoCosti() const { return albero_; }
    QWidget* FrameDistinta() const { return frameDistinta_; }
    bool NecessitaCaricamentoDistinta() const { return necessitaDistinta_; }

    // Components (objectName in quotes where it differs).
    TFrameRegistroSpalla* frameRegistroCommesse;   // "FrameRegistroSpallaCommesse"
    TFrameRegistroSpalla* frameRegistroArticoli;   // "FrameRegistroSpallaArticoli"
    QDockWidget* dockAllegati = nullptr;            // none while "TFrameAllegati" is not registered
    TFrameAllegati* frameAllegati = nullptr;
    QComboBox* cbFiltroStatoCommesse;
    QCheckBox* ckSoloPrincipali;
    QLabel* labelFiltro;
    QLineEdit* edCodiceCommessa;
    QGroupBox* cxGroupArticolo;
    QLineEdit* edCodiceArticolo;
    QLineEdit* edRevisione;
    QLineEdit* edPartNumber;
    QLineEdit* edDescrizioneArticolo;
    QLineEdit* edQuantitaTotale;
    QLineEdit* edQuantitaProdotta;
    QCheckBox* ckChiusa;
    QCheckBox* ckConfermata;
    QCheckBox* ckFuoriStandard;
    QCheckBox* ckProduzioneParziale;
    QCheckBox* ckContabilizzata;
    QCheckBox* ckEscludiConsuntivo;
    QTabWidget* pcCommessa;
    KvaEditData* edDataAvvioPrevisto;
    KvaEditData* edDataChiusuraPrevista;
    KvaEditData* edDataAvvio;
    KvaEditData* edDataChiusura;
    QPlainTextEdit* edNoteCommessa;
    QLineEdit* edDescrizioneCommessa;
    QComboBox* cbMagazzino;
    QLabel* lblNomeMagazzino;
    QLabel* lblLottoMateriale;
    QLineEdit* edLottoMateriale;
    QLineEdit* edLottoAziendale;
    QLabel* lblIDPPP;
    QLineEdit* edOreLavorate;
    KvaGriglia* gridBolle;
    KvaGriglia* gridDettaglioLavorazioni;
    QTreeWidget* tlAlberoCosti;
    QLineEdit* edCostoTotale;
    QCheckBox* ckRefreshAuto;
    QToolBar* barraCommessa;        // "barCommessa"
    QAction* btnCreaDistinta;
    QAction* btnCreaStaccati;
    QAction* btnMostraAvanzamento;
    QAction* btnChiudi;
    QAction* btnAggiungiOrdine;
    QAction* btnModificaQuantita;
    QAction* btnPrevisionale;
    TFrameSerialiCommessa* frameSerialiCommessa = nullptr;   // the panel "Gestione Serial Numbers"
    MenuStampaCommessa* menuStampa = nullptr;                 // the toolbar menu "Stampa"
    TFrameRigheOrdineAssociate* frameRigheOrdineAssociate = nullptr;   // "Righe Ordine Cliente Associate"

private:
    void creaTestata(QWidget* area);
    void creaPagine();
    QWidget* creaDettaglio();
    QWidget* creaRiepilogo();
    QWidget* creaCosti();
    void creaRegistri();
    void creaAllegati();
    void mostraAllegati(const QString& codice);
    void aggiornaStileEscludi();
    void creaBarra();
    // The serial panel and the print menu (their own classes; these only hook them in).
    void creaPannelloSeriali();
    void creaMenuStampa();
    void aggiornaPannelloSeriali();
    QWidget* pagina(const QString& titolo) const;
    void mostraPagina(const QString& titolo, bool visibile);

    void mostraRecord();
    void mostraArticolo();
    void mostraVuoto();
    void aggiornaStatoLancio();
    void MostraDatiLottoMateriale();
    void caricaRiepilogo();
    void caricaAlberoCosti(const RowSet& albero);
    void CreaFrameDistinta();
private slots:
    // The BOM frame deleted a phase of the launched job order: its ticket row leaves the list.
    void RimuoviBollaDellaFase(int fase);
private:
    QWidget* creaFrameLavorazioni(const QString& pagina, const QString& nome, bool perBolla);
    void caricaGrafici();
    void setStatoBottoneCreaStaccati();
    void aggiornaMagazzino();
    void ScriviLog(const QString& metodo, const QString& testo, int livello = 5);
    void lancia();
    void annullaLancio();
    void modificaQuantita(const Decimal& quantita);
    void mostraNumero();
    void applicaSalvataggio(const std::optional<Decimal>& nuovaQuantita);
    // The customer-order links (Righe Ordine Cliente Associate, Registro Ordini Cliente).
    void creaLegamiOrdini();
    void caricaLegamiOrdini(bool nuova);
    void passiLegamiOrdini(commesse::PassiSalvataggio& passi);
    void dopoSalvataggioLegamiOrdini();

    RowSet commessa_;
    RowSet bolle_;
    RowSet lotto_;
    RowSet ore_;
    RowSet dettaglio_;
    RowSet albero_;
    LegameCampi* legami_;
    std::shared_ptr<ListaLookup> magazzini_;
    QPointer<QWidget> frameDistinta_;
    QPointer<QWidget> frameLavorazioniProduzione_;
    QPointer<QWidget> frameLavorazioniCommessa_;
    QPointer<QWidget> frameAvanzamento_;
    QPointer<QWidget> frameAvanzamentoTipologie_;
    QPointer<QWidget> frameImpegni_;
    QTimer* timerRefresh_;
    QString codiceNuovo_;          // the number drawn for the unsaved record, kept after a failed save
    QString codiceDistinta_;       // the job order the BOM frame shows
    QWidget* ultimaPagina_ = nullptr;
    bool necessitaDistinta_ = false;
    bool escludiLetto_ = false;
};
