#pragma once
#include "core/TFormDocumento.h"
#include "core/grid/ListaRevisioni.h"
#include "core/report/KvaReport.h"
#include "sales/offerte/Offerte.h"
#include <memory>

class KvaEditData;
class KvaGriglia;
class LegameCampi;
class ListaLookup;
class QComboBox;
class QDockWidget;
class QLineEdit;
class QTextEdit;
class TFrameAllegati;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;
struct PayloadRegistro;

// "Offerte Cliente": customer offers with their revisions, priced rows,
// feasibility requests per row, print and e-mail. The rules live in
// Offerte.h; the window wires widgets to them.
class TFormOfferteCliente : public TFormDocumento {
    Q_OBJECT
public:
    explicit TFormOfferteCliente(QWidget* owner = nullptr);
    ~TFormOfferteCliente() override;

    // Opened with Parametri[0] = id_offerta, Parametri[1] = revisione_offerta.
    void AggiornaDati() override;
    void SetStato(TFormGestioneStato Value) override;
    bool actStampaExecute() override;

    void CaricaOfferta(const QVariant& IdOfferta, int Revisione);
    void CaricaRighe(const QVariant& IdOfferta, int Revisione);
    void ImpostaCliente(const QString& CodiceSoggetto);
    void SelezionaTipologia(int indice);
    // "Revisiona": asks the source revision and copies it.
    void btnRevisionaClick();
    void RevisionaOfferta(int DaRevisione);
    // The revision chosen in the revisions panel.
    void SelezionaRevisione(int riga);

    // Rows.
    bool rilascioCliente(const PayloadRegistro& payload);
    // Articles from the article registry, or a row moved inside the grid to `riga`.
    bool rilascioRighe(const PayloadRegistro& payload, int riga);
    void quantitaDigitata(int riga, const QVariant& quantita);
    void articoloDigitato(int riga, const QString& codice);
    // The "Rev" drop-down of a row read again for its article (focus change, article typed).
    void CaricaRevisioniArticolo(int riga);
    ListaRevisioni& Revisioni() { return revisioni_; }
    void eliminaRiga();
    void nascondiTotale();
    // "Fattibilità" on the focused row, and ticking "Necessario Parere".
    void Fattibilita();
    void parereSpuntato(int riga);
    static inline const QString ClasseFattibilita = QStringLiteral("TFormFattibilitaProgetti");

    // Print ("&Stampa" without, "Stampa &Fax" with the second page) and "Invia x Email".
    void Stampa(bool conPagina2);
    void InviaEmail();

    DatiOfferta& Dati() { return dati_; }
    KvaReport& Report() { return report_; }

    TFrameRegistroSpalla* FrameRegistroSpalla1 = nullptr;
    TFrameRegistroSpalla* FrameRegistroSpallaClienti = nullptr;
    TFrameRegistroSpalla* FrameRegistroSpallaArticoli = nullptr;
    QComboBox* editTipologia = nullptr;
    QLineEdit* editCodiceCliente = nullptr;
    QLineEdit* editRagSociale = nullptr;
    QComboBox* editReferente = nullptr;
    QComboBox* editRelatoreOfferta = nullptr;
    QComboBox* editStato = nullptr;
    KvaEditData* editDataOfferta = nullptr;
    KvaEditData* editDataValidita = nullptr;
    QLineEdit* editTempiConsegna = nullptr;
    QTextEdit* memoDescrizione = nullptr;
    QTextEdit* memoNote = nullptr;
    QComboBox* editTerminiPagamento = nullptr;
    QComboBox* editModalitaPagamento = nullptr;
    QComboBox* editEsecuzioneTrasporto = nullptr;
    QDockWidget* dpPieDipagina = nullptr;
    KvaGriglia* gridRevisioni = nullptr;
    KvaGriglia* gridRighe = nullptr;
    TFrameNavBarGriglia* FrameNavBarGrigliaRighe = nullptr;
    QAction* btnRevisiona = nullptr;
    QAction* actStampaFax = nullptr;
    QAction* btnInviaMail = nullptr;
    TFrameAllegati* FrameAllegati = nullptr;

protected:
    void showEvent(QShowEvent* evento) override;

    // The document's cycle (TFormDocumento).
    QVariant idDocumento() const override { return dati_.id(); }
    void disegnaNuovo() override;
    void mostraDocumento() override;
    void caricaDocumento(const QVariant& id) override;
    void eliminaDocumento(const DocumentoBloccato& documento) override;
    QVariant versioneLetta() const override;
    Params chiaveDocumento(const QVariant& id) const override;
    void primaDelNuovo() override;
    void mostraNuovo() override;
    void preparaSalvataggio() override;
    bool documentoNuovo() const override;
    QVariant scriviDocumento(const DocumentoBloccato& offerta) override;
    void DopoSalvataggio(const QVariant& id, bool eraNuovo) override;
    void documentoSalvato(const QVariant& id) override;
    void ricaricaDocumento(const QVariant& id) override;
    void documentoEliminato() override;
    bool vuotoDopoEliminazione() const override { return false; }

private:
    void creaTestata();
    void creaRighe();
    void creaRegistri();
    void mostraTestata();
    void mostraRighe();
    void caricaReferenti();
    void caricaAllegati();
    void rigaModificata(int riga);
    TFormGestione* apriFattibilita();
    void preparaStampa();

    DatiOfferta dati_;
    ListaRevisioni revisioni_;
    RowSet righeStampa_;
    RowSet clienteStampa_;
    KvaReport report_;
    LegameCampi* legami_;
    QVariant rigaSalvata_;   // the focused row's number, focused again after the save
    std::shared_ptr<ListaLookup> utenti_, termini_, modalita_, trasporto_, stati_;
    int tipologia_ = offerte::InAttesaDiOrdine;
};
