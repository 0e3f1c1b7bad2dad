#pragma once
#include "core/TFormDocumento.h"
#include "core/grid/ListaRevisioni.h"
#include "purchasing/contolavoro/OrdiniContoLavoro.h"
#include "purchasing/ordini/RigheOrdineFornitore.h"
#include <memory>

class KvaEditData;
class KvaGriglia;
class LegameCampi;
class ListaLookup;
class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class TFrameAllegati;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;
struct PayloadRegistro;

// "Ordini Fornitore per Conto Lavoro": purchase orders to subcontractors with
// the list of materials to send them. The order rules are the purchase
// orders'; the material rules live in OrdiniContoLavoro.h.
class TFormOrdiniFornitoreContoLavoro : public TFormDocumento {
    Q_OBJECT
public:
    explicit TFormOrdiniFornitoreContoLavoro(QWidget* owner = nullptr);
    ~TFormOrdiniFornitoreContoLavoro() override;

    // A new order starts on the orders to confirm.
    void ApriPerInserimento(const ParametriGestione& Parametri) override;
    void PosizionaSuRecord(const QString& Campo, const QVariant& Valore, int Indice = 0) override;
    void SetStato(TFormGestioneStato Value) override;
    void actSalvaExecute() override;

    void SelezionaTipologia(int indice);
    void ImpostaFornitore(const QString& CodiceSoggetto);
    void ImpostaArticoloRiga(const QVariant& CodiceArticolo);
    // A new order filled by the requirements planning with one line:
    // `codice_articolo`, `descrizione_aggiuntiva`, `revisione_articolo`,
    // `data_consegna_prevista` (also the order's), `quantita`.
    Q_INVOKABLE void PrecompilaOrdineContoLavoro(const QVariantMap& dati);
    // CaricaMateriali with the revision of the line (nothing when it is empty).
    void CaricaMateriali(const QVariant& Revisione);
    bool HaRigheDaConfermare() const;
    void ImpostaOrdineModificabile(bool Valore);
    int aggiungiRiga();
    void eliminaRiga();
    bool rilascioArticoli(const PayloadRegistro& payload);
    void actConfermaOrdineExecute();
    void btnModificaOrdineClick();
    // "Leggi barcode" with the barcode dialog's reading.
    void applicaBarcode(const QString& codiceArticolo, const QString& quantita);
    void btnLeggiBarcodeClick();

    // print, fax, e-mail (TFormOrdiniFornitoreContoLavoroStampa.cpp)
    bool actStampaExecute() override;
    void actStampaFaxExecute();
    void btnInviaEMailClick();
    // The lines of the last print or e-mail, as the report read them.
    const RowSet& RigheStampate() const { return righeStampate_; }
    bool StampaBozza = false;
    QAction* actStampaFax = nullptr;
    QAction* btnInviaEMail = nullptr;

    // the outgoing delivery note (TFormOrdiniFornitoreContoLavoroDDT.cpp)
    void btnCreaDDTClick();
    void actDDTAssociatoExecute();
    QAction* btnCreaDDT = nullptr;
    QAction* actDDTAssociato = nullptr;

    DatiOrdineContoLavoro& Dati() { return dati_; }
    int tipologia() const { return dati_.tipologia; }
    const FrammentoSql& FiltroRighe() const { return filtroRighe_; }

    TFrameRegistroSpalla* FrameRegistroSpallaOrdini = nullptr;
    TFrameRegistroSpalla* FrameRegistroSpallaDistinte = nullptr;
    TFrameRegistroSpalla* FrameRegistroSpallaArticoliFornitore = nullptr;
    TFrameAllegati* FrameAllegati1 = nullptr;
    QComboBox* editTipologia = nullptr;
    QLabel* ImageAlarm = nullptr;
    QAction* btnConfermaOrdine = nullptr;
    QAction* btnModificaOrdine = nullptr;
    QLineEdit* editIdOrdine = nullptr;
    KvaEditData* editDataOrdine = nullptr;
    QComboBox* editRelatore = nullptr;
    QLineEdit* editCodiceFornitore = nullptr;
    QLabel* editRagSociale = nullptr;
    KvaEditData* editDataConsegna = nullptr;
    KvaEditData* editDataInvioMerce = nullptr;
    QComboBox* editReferente = nullptr;
    QTextEdit* memoDescrizione = nullptr;
    QGroupBox* dpRigheOrdine = nullptr;
    KvaGriglia* gridRighe = nullptr;
    TFrameNavBarGriglia* FrameNavBarGrigliaRighe = nullptr;
    KvaGriglia* gridDistinta = nullptr;   // "Distinte di Conto Lavoro"
    QLabel* labelDescrizioneMateriale = nullptr;
    QComboBox* editMagCL = nullptr;
    QComboBox* editMagCD = nullptr;
    QComboBox* editCausale = nullptr;
    QLabel* labelCausale = nullptr;
    QPushButton* btnLeggiBarcode = nullptr;
    QComboBox* editTerminiPagamento = nullptr;
    QComboBox* editModalitaPagamento = nullptr;
    QComboBox* editEsecuzioneTrasporto = nullptr;
    QComboBox* editCorriere = nullptr;
    QTextEdit* memoNote = nullptr;
    QAction* actAnnullaRiga = nullptr;
    QAction* actRiattivaRiga = nullptr;
    void AnnullaRiga();
    void RiattivaRiga();
    QAction* actMostraTutte = nullptr;   // "Mostra Tutte" / "Mostra Valide"
    QAction* actEvadiRiga = nullptr;     // "Evadi Riga", hidden: the receipt fulfils the lines
    QPushButton* cxbtnGeneraPacking = nullptr;   // "Genera Packing" of the material panel
    void AggiornaDati() override;
    // The packing of the materials to send (ordini_conto_lavoro::generaPacking).
    void GeneraPacking();
    // The line's display state ("10" ... "50").
    QString StatoRiga(int r) const;
    void mostraValide();

protected:
    // The document's cycle (TFormDocumento).
    QVariant idDocumento() const override { return dati_.id(); }
    void disegnaNuovo() override;
    void mostraDocumento() override;
    void caricaDocumento(const QVariant& id) override;
    void eliminaDocumento(const DocumentoBloccato& documento) override;
    QVariant versioneLetta() const override;
    void mostraNuovo() override;
    void nuovoAperto() override;
    void DopoSalvataggio(const QVariant& id, bool eraNuovo) override;
    bool eliminazioneConfermata(const QVariant& id) override;
    void documentoEliminato() override;

private:
    void creaTestata();
    void creaRighe();
    void creaMateriali();
    void creaCondizioni();
    void creaStatiRiga();
    void riempiListaFornitori();
    void creaRegistri();
    void mostraTestata();
    void mostraMateriali();
    void mostraScelte();
    void caricaReferenti();
    void modificato();
    int rigaCorrente() const;
    void rigaModificata(int r, const QString& campo);
    void creaStampa();
    void creaDDT();
    void mostraPulsantiDDT();
    bool ddtAperto() const;
    // The order's saved note removed when the user agrees; false when kept.
    bool rimuoviDDT();
    bool chiediStampaBozza();
    void stampaOrdine(bool copertinaFax);
    RowSet righeStampate_;

    DatiOrdineContoLavoro dati_;
    ListaRevisioni revisioni_;   // the lines' "Rev" pick list
    righe_ordine_fornitore::RegolaDescrizione regola_;
    LegameCampi* legami_ = nullptr;
    std::shared_ptr<ListaLookup> utenti_, articoli_, magCL_, magCD_, causali_, termini_, modalita_, vettori_, fornitori_;
    FrammentoSql filtroRighe_{"(0=0)"};
    QDateTime adessoRighe_;   // the database's now the lines' states are drawn with, read as they are shown
    bool modificabile_ = true;
    bool caricando_ = false;
    bool mostraTutte_ = false;
};
