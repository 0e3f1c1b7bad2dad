/*
 * Declares the window that edits one counter sale, held as a header row set (testata_) and a line
 * row set (righe_). Lines come from typing or from drops out of the article, order and pick
 * registries; each is then priced or keeps its order's price, has its totals computed, and
 * refreshes the document total. Two flags steer this path: bloccato_ stops lines from being added
 * or removed, and inAggiornamento_ keeps the grid's change handler from reacting to values the
 * code itself writes. The finished sale leaves through the printed receipt or, for an invoice-kind
 * sale, through a delivery note window filled from the same two row sets.
 */
#pragma once
#include "core/DDTUscitaInterfacce.h"
#include "core/TFormDocumento.h"
#include "core/grid/ListaRevisioni.h"
#include "core/report/KvaReport.h"
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "shipping/vendita/VenditaDiretta.h"
#include <QHash>
#include <QSet>
#include <memory>

class KvaGriglia;
class LegameCampi;
class ListaLookup;
class QAction;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;
class TbtnShortCut;
struct PayloadRegistro;

// "Vendita Diretta": counter sales to a customer or an anonymous buyer. A
// receipt-kind sale takes its receipt number and moves its goods out of stock
// when saved ("501" movements) and prints as a fiscal receipt; an
// invoice-kind sale is handed over to an outgoing delivery note ("Crea
// &DDT"), which links itself back when saved. Rules in VenditaDiretta.h.
// The lines, prices and totals are in TFormVenditaDirettaRighe.cpp, the
// receipt and the delivery note in TFormVenditaDirettaStampa.cpp.
class TFormVenditaDiretta : public TFormDocumento, public IProprietarioDDT {
    Q_OBJECT
public:
    static const QString ClasseArticoli;   // "TFormArticoli"
    static const QString ClasseClienti;    // "TFormClienti"

    explicit TFormVenditaDiretta(QWidget* owner = nullptr);
    ~TFormVenditaDiretta() override;

    // ---- TFormGestione ----
    void ApriPerModifica(const ParametriGestione& Parametri) override;
    void salvaDati() override;
    bool actNuovoExecute() override;
    void SetStato(TFormGestioneStato Value) override;

    // ---- IProprietarioDDT ----
    void AggiornaDopoDDT(int idDDT) override;
    std::optional<int> VenditaDirettaDelDDT(int idDDT) override;
    void DopoEliminazioneDDT(int idDDT) override;

    // ---- header (what the controls do; tests call them) ----
    void SceltaRicevuta();                              // "Ric Fiscale/Scontrino"
    void SceltaFattura();                               // "Fattura"
    void Pagata();
    void NonPagata();
    void Modifica();                                    // "Modifica"
    void ClienteDigitato(const QString& codice);        // the customer code validated
    void ClienteLasciatoVuoto();                        // the code left empty: anonymous buyer
    bool ImpostaClientiTrascinati(const PayloadRegistro& payload);
    void ImpostaPercentuale(const QString& testo);      // "Sconto/Maggiorazione %"
    void ImpostaImporto(const QString& testo);          // "Sconto/Maggiorazione"
    void ApriDDT();
    void ApriCliente();

    // ---- lines ----
    bool RilascioRighe(const PayloadRegistro& payload);
    void AggiungiRiga();                                // bar "Aggiungi", Insert
    void EliminaRiga();                                 // bar "Elimina"
    // Trims and upper-cases the code, then fills the line from the article, resets the quantity to
    // 1 and prices it. An empty code only clears the cell; an unknown one throws EKvaValidation,
    // so callers outside the grid must expect the exception.
    void ArticoloDigitato(int riga, const QString& codice);
    void QuantitaDigitata(int riga);
    // Replaces the unit price with the list's price for the line's article, revision, quantity and
    // sale date, so a price typed by hand is lost. A row out of range or without an article is
    // left as it is.
    void PrezzaRiga(int riga);
    void RicalcolaPrezziRighe();
    // Must run after any change to a line's totals, since both stored totals and the total on
    // screen are refreshed here. On an unlocked sale marked as paid it also rewrites the payment
    // data.
    void AggiornaTotaleDocumento();
    void ApriArticolo(int riga);

    // ---- receipt and delivery note ----
    void StampaRicevuta();                              // "Stampa &Ricevuta"
    void CreaDDT();                                     // "Crea &DDT"

    // Returns the live row set, not a copy: what a caller writes here changes the open document.
    RowSet& Testata() { return testata_; }
    RowSet& Righe() { return righe_; }
    const RowSet& Prelievi() const;
    // Answers from the window's own set, so it also holds for a pick that the registry is not
    // listing at the moment.
    bool PrelievoInserito(int idPrelievo) const { return prelieviInseriti_.contains(idPrelievo); }
    KvaReport& Report() { return report_; }
    bool RicevuteFiscali() const { return fiscali_; }
    bool TipoRicevuta() const;
    bool DocumentoBloccato() const { return bloccato_; }
    bool NuovaVendita() const { return nuovaVendita_; }
    bool RicevutaStampabile() const { return ricevutaStampabile_; }
    const vendita_diretta::Esenzione& Esenzione() const { return esenzione_; }
    // The sum of the lines before the header's discount or surcharge; TotaleMostrato() is the
    // figure after it. Both date from the last AggiornaTotaleDocumento.
    Decimal TotaleRighe() const { return totaleRighe_; }
    Decimal TotaleMostrato() const { return totaleMostrato_; }
    const QString& CodiceListino() const { return codiceListino_; }

    // Components (objectName as the name).
    QLineEdit* editIdVendita = nullptr;
    QDateTimeEdit* editDataOraVendita = nullptr;
    QLineEdit* editAnno = nullptr;
    QLabel* lblNumeroRicevuta = nullptr;
    QLineEdit* editNumeroRicevuta = nullptr;
    QLineEdit* editIdDDT = nullptr;
    QGroupBox* gbTipologiaDocumento = nullptr;
    QRadioButton* rbRicevutaScontrino = nullptr;
    QRadioButton* rbFattura = nullptr;
    QLineEdit* editCodiceCliente = nullptr;
    QLineEdit* editNomeCliente = nullptr;
    QLineEdit* editIndirizzo = nullptr;
    QLineEdit* editCap = nullptr;
    QLineEdit* editCitta = nullptr;
    QLineEdit* editProvincia = nullptr;
    QLineEdit* editStato = nullptr;
    QLineEdit* editPrefissoPiva = nullptr;
    QLineEdit* editPartitaIva = nullptr;
    QLineEdit* editCodiceFiscale = nullptr;
    QLineEdit* editTelefono = nullptr;
    QLineEdit* editFax = nullptr;
    QLineEdit* editListino = nullptr;
    QLineEdit* editDescrizioneListino = nullptr;
    QGroupBox* gbTipologiaPagamento = nullptr;
    QRadioButton* rbPagata = nullptr;
    QRadioButton* rbNonPagata = nullptr;
    QLabel* lblCorrispettivoPagato = nullptr;
    QLineEdit* editCorrispettivoPagato = nullptr;
    QLabel* lblModalitaPagamento = nullptr;
    QComboBox* cbModalitaPagamento = nullptr;
    QLineEdit* editPercentSconto = nullptr;
    QLineEdit* editScontoValuta = nullptr;
    QLineEdit* editTotaleDocumento = nullptr;
    KvaGriglia* gridRigheVenditaDiretta = nullptr;
    TFrameNavBarGriglia* navBarRighe = nullptr;
    QAction* actModifica = nullptr;
    QAction* btnStampaRicevuta = nullptr;
    QAction* btnStampaScontrino = nullptr;
    QAction* btnCreaDDT = nullptr;
    TbtnShortCut* btnApriDDT = nullptr;
    TbtnShortCut* btnApriCliente = nullptr;
    TFrameRegistroSpalla* FrameRegistroSpallaPrincipale = nullptr;
    TFrameRegistroSpalla* FrameRegistroArticoli = nullptr;
    TFrameRegistroSpalla* FrameRegistroClienti = nullptr;
    TFrameRegistroSpalla* FrameRegistroOrdini = nullptr;
    TFrameRegistroSpalla* FrameRegistroPrelievi = nullptr;

protected:
    // The document's cycle (TFormDocumento). The empty window is the sale
    // read with no key (caricaVendita(-1)), not a blank sale.
    void disegnaNuovo() override;
    void mostraDocumento() override;
    void caricaDocumento(const QVariant& id) override;
    void eliminaDocumento(const ::DocumentoBloccato& documento) override;
    QVariant versioneLetta() const override;
    // Marks the sale as not yet saved, which makes StampaRicevuta save before it prints.
    void primaDelNuovo() override { nuovaVendita_ = true; }
    void mostraNuovo() override;
    void preparaSalvataggio() override;
    bool documentoNuovo() const override;
    QVariant scriviDocumento(const ::DocumentoBloccato& vendita) override;
    void DopoSalvataggio(const QVariant& id, bool eraNuovo) override;
    void ricaricaDocumento(const QVariant& id) override;
    void dopoAnnullamento() override;
    bool eliminazioneConfermata(const QVariant& id) override;

private:
    // building (TFormVenditaDiretta.cpp)
    void creaTestata();
    QGroupBox* creaCliente(QWidget* parent);
    QGroupBox* creaPagamento(QWidget* parent);
    void creaAzioni();
    void creaRegistri();
    void applicaModoRicevuta();
    // header
    void mostraTestata();
    void mostraNumero();
    void scriviTestata(const char* colonna, const QVariant& valore);
    void BloccaDocumento(bool blocca);
    void BloccaDatiCliente(bool blocca);
    void SvuotaDatiCliente();
    void AggiornaOrdineTab();
    void PreparaTipoDocumento();
    void selezionaTipo(QRadioButton* scelto);
    void selezionaPagamento(QRadioButton* scelto);
    void CercaListinoDefault(bool conMessaggio);
    void ImpostaCliente(const RowSet& cliente, bool daRegistro, const QString& nomeRegistro);
    bool applicaListinoCliente(const RowSet& cliente);
    void ImpostaEsenzioneCliente();
    void ControllaAffidamentoCliente(const QString& codiceSoggetto);
    void mostraListino(const QString& codice, const QString& descrizione);
    void caricaVendita(int id);
    int idCorrente() const;
    // lines (TFormVenditaDirettaRighe.cpp)
    void creaRighe();
    // Appends a line tied to the header and returns its index; the caller fills it and then calls
    // PrezzaRiga or dopoPost to get its totals.
    int nuovaRiga();
    // Accepts an index outside the lines, such as -1 after a deletion: the line step is then
    // skipped and only the grid and the document total are refreshed.
    void dopoPost(int riga);
    void ricalcolaRighe();
    void impostaRevisione(int riga);
    void impostaArticolo(int riga, const RowSet& articolo, int rigaArticolo);
    QVariant codiceIvaPerRiga(const QVariant& codiceArticolo) const;
    bool AggiungiArticoliTrascinati(const PayloadRegistro& payload);
    bool AggiungiOrdiniTrascinati(const PayloadRegistro& payload);
    bool AggiungiPrelievo(const PayloadRegistro& payload);
    // To be called after the line has been removed, because it looks through the remaining lines
    // for the same pick.
    void RilasciaPrelievo(int idPrelievo);
    void segnaPrelievo(int idPrelievo, bool inserito);
    bool prezzoDaCliente() const;
    // receipt (TFormVenditaDirettaStampa.cpp)
    void preparaStampa();

    // A reference, so the connection must outlive the window. It has to stay above revisioni_,
    // which is initialised from it, as members are initialised in the order of their declaration.
    Connection& db_;
    RowSet testata_;
    RowSet righe_;
    // The two print row sets are members, not locals, because report_ is given their addresses.
    // Declared before report_, they are also destroyed after it.
    RowSet stampaTestata_;
    RowSet stampaGruppi_;
    KvaReport report_;
    LegameCampi* legami_ = nullptr;
    vendita_diretta::CodiciIva codiciIva_;
    // Decides both the VAT code given to dropped articles and picks and the way each line's totals
    // are computed, so the lines need ricalcolaRighe when it changes.
    vendita_diretta::Esenzione esenzione_;
    RowSet clienteScelto_;          // the customer's look-up row (leggiCliente)
    QVariant configurazione_;       // the "Ricevute_Fiscali" value
    bool fiscali_ = false;
    bool nuovaVendita_ = false;
    // Like nuovaVendita_, makes StampaRicevuta save first, so that the data it reads back from the
    // database match the window.
    bool venditaInModifica_ = false;
    bool ricevutaStampabile_ = false;
    // Starts as true: until something unlocks the document, drops, new lines and deletions are
    // refused.
    bool bloccato_ = true;
    // Raised through QScopedValueRollback, which puts the earlier value back even when an
    // exception leaves the method, and lets guarded methods call one another.
    bool inAggiornamento_ = false;
    int annoVendita_ = 0;
    int rigaMassima_ = 0;
    int venditaInDDT_ = 0;          // the sale handed to the delivery note being made (0: none)
    // The list PrezzaRiga prices from. Changing it does not touch lines already priced;
    // RicalcolaPrezziRighe does that.
    QString codiceListino_;
    Decimal totaleRighe_;
    Decimal totaleMostrato_;
    QSet<int> prelieviInseriti_;    // "Ins": picks dropped since the registry was read
    // Shared with the grid's look-ups, which hold the same lists as long as the columns exist.
    std::shared_ptr<ListaLookup> articoli_;
    std::shared_ptr<ListaLookup> listaIva_;
    std::shared_ptr<ListaLookup> magazzini_;
    std::shared_ptr<ListaLookup> modalita_;
    // The lines' "Rev" pick list.
    ListaRevisioni revisioni_{db_, [this](int r) {
        // A row outside the lines gives an empty article code instead of an access past the end.
        return r >= 0 && r < righe_.rowCount() ? righe_.at(r, "codice_articolo").asString() : QString();
    }};
};
