#pragma once
#include "core/TFormDocumento.h"
#include "core/grid/ListaRevisioni.h"
#include "purchasing/ordini/RigheOrdineFornitore.h"
#include "purchasing/ordini/TestataFornitore.h"
#include "purchasing/richieste/RichiesteOfferta.h"
#include <memory>

class KvaEditData;
class KvaGriglia;
class LegameCampi;
class ListaLookup;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTextEdit;
class QToolButton;
class TbtnShortCut;
class TFrameAllegati;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;
struct PayloadRegistro;

// "Richiesta Offerta Fornitore": requests for quotation to a supplier, with
// the supplier's answers on their lines. The rules live in RichiesteOfferta.h
// (the line rules are the purchase orders'); the window wires widgets to them.
class TFormRichiestaOffertaFornitore : public TFormDocumento {
    Q_OBJECT
public:
    explicit TFormRichiestaOffertaFornitore(QWidget* owner = nullptr);
    ~TFormRichiestaOffertaFornitore() override;

    void AggiornaDati() override;
    void SetStato(TFormGestioneStato Value) override;
    bool actStampaExecute() override;

    void ImpostaFornitore(const QString& Codice);
    void ImpostaArticoloRiga(const QVariant& Codice);
    // A new request filled by the purchase planning: "fornitore" (code) and
    // "righe" (maps of `codice_articolo`, `data_consegna_prevista`, `quantita`).
    Q_INVOKABLE void PrecompilaRighe(const QVariantMap& dati);
    // A new line at the end; its index or -1.
    int aggiungiRiga();
    void eliminaRiga();
    void CopiaData();
    void actStampaFaxExecute();
    void btnInviaEMailClick();
    void btnClonaRichiestaOffertaClick();
    // The spreadsheet exchange (TFormRichiestaOffertaFornitoreFoglio.cpp).
    void btnEsportaXLSClick();
    void btnImportaXLSClick();
    // Drops of articles on the lines and of a supplier on its controls (tests call them).
    bool rilascioArticoli(const PayloadRegistro& payload);
    bool rilascioFornitore(const PayloadRegistro& payload);

    DatiRichiestaOfferta& Dati() { return dati_; }
    // The lines of the last print or e-mail, as the report read them.
    const RowSet& RigheStampate() const { return datiStampa_.righe; }

    TFrameRegistroSpalla* FrameRegistroSpallaRichieste = nullptr;
    TFrameRegistroSpalla* FrameRegistroSpallaArticoli = nullptr;
    TFrameRegistroSpalla* FrameRegistroSpallaArticoliFornitore = nullptr;
    TFrameRegistroSpalla* FrameRegistroSpallaFornitori = nullptr;
    TFrameAllegati* FrameAllegati1 = nullptr;
    QLineEdit* editIdRichiesta = nullptr;
    KvaEditData* editDataRichiesta = nullptr;
    QComboBox* editRelatore = nullptr;
    QLineEdit* editCodiceFornitore = nullptr;
    QComboBox* editRagSociale = nullptr;
    QComboBox* editReferente = nullptr;
    QLabel* editTelefono = nullptr;
    QTextEdit* memoDescrizione = nullptr;
    QTextEdit* memoNote = nullptr;
    QCheckBox* ckMostraTutteMarche = nullptr;
    KvaGriglia* gridRighe = nullptr;
    TFrameNavBarGriglia* FrameNavBarGrigliaRighe = nullptr;
    QAction* actCopiaData = nullptr;
    QAction* actStampaFax = nullptr;
    QAction* btnInviaEMail = nullptr;
    QAction* btnClonaRichiestaOfferta = nullptr;
    QAction* btnEsportaXLS = nullptr;
    QAction* btnImportaXLS = nullptr;
    QToolButton* btnStampeEReport = nullptr;   // "Stampe e Report": the prints, the e-mail, the spreadsheet
    TbtnShortCut* btnApriFornitore = nullptr;  // the supplier's window on "Cod. Fornitore"
    bool GestioneMarche = false;
    // The brand list the "Marca" column offers now.
    const std::shared_ptr<ListaLookup>& ListaMarche() const { return marche_; }

protected:
    // The document's cycle (TFormDocumento).
    QVariant idDocumento() const override { return dati_.id(); }
    void disegnaNuovo() override;
    void mostraDocumento() override;
    void caricaDocumento(const QVariant& id) override;
    void eliminaDocumento(const DocumentoBloccato& documento) override;
    QVariant versioneLetta() const override;
    void documentoCaricato(const QVariant& id) override;
    void mostraNuovo() override;
    void DopoSalvataggio(const QVariant& id, bool eraNuovo) override;
    bool eliminazioneConfermata(const QVariant& id) override;

private:
    void creaTestata();
    void creaRighe();
    void creaRegistri();
    void creaAzioni();
    void apriArticolo(int riga);
    void apriFornitore();
    // Decimals and display mask of the price from the data module.
    void impostaFormatoPrezzo();
    void caricaRichiesta(const QVariant& id);
    void mostraTestata();
    void mostraRighe();
    void caricaReferenti();
    void aggiornaListaMarche(int riga = -1);
    void dopoRegistro();
    void modificato();
    int rigaCorrente() const;
    void stampaRichiesta(bool copertinaFax);
    void preparaReportRichiesta(KvaReport& report, bool copertinaFax);

    DatiRichiestaOfferta dati_;
    // The "Rev" pick list of the lines, shared with the other article grids.
    ListaRevisioni revisioni_;
    righe_ordine_fornitore::RegolaDescrizione regola_;
    LegameCampi* legami_ = nullptr;
    std::shared_ptr<ListaLookup> fornitori_, utenti_, articoli_, marche_;
    testata_fornitore::Referenti referenti_;
    richieste_offerta::DatiStampaRichiesta datiStampa_;
    bool caricandoMemo_ = false;
};
