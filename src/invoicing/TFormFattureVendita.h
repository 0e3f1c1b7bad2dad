#pragma once
#include "core/FatturaImmediataInterfacce.h"
#include "core/TFormDocumento.h"
#include "core/grid/ListaRevisioni.h"
#include "invoicing/CalcoliFattura.h"
#include "invoicing/RigheDaFatturare.h"
#include "invoicing/SalvataggioFattura.h"
#include <QSet>
#include <memory>
#include <vector>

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
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QTimer;
class TbtnShortCut;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;
class TFramePeriodoDaFatturare;
struct ColonnaGriglia;
struct PayloadRegistro;

// "Fatture Vendita": one sales invoice with its rows, VAT summary, due dates
// and totals; saved with its ledger rows and order links, deleted, printed.
// The money, the save and the print are the modules beside it
// (CalcoliFattura, ScadenzeFattura, SalvataggioFattura, StampaFatture,
// FattureVendita, InvioDocumenti); the window wires the widgets to them. A
// stored invoice opens read only; "&Modifica" makes it editable.
class TFormFattureVendita : public TFormDocumento, public IFatturaImmediata {
    Q_OBJECT
public:
    explicit TFormFattureVendita(QWidget* owner = nullptr);
    ~TFormFattureVendita() override;

    void SetStato(TFormGestioneStato Value) override;
    void AggiornaDati() override;
    bool actStampaExecute() override;
    void actAnnullaExecute() override;
    void actModificaExecute();

    // The "Stampa" menu and the e-mail; the single print and the e-mail save
    // first when asked ("Si"), and stop on "No" or a failed save.
    void btnStampaSingolaClick();
    void btnStampaElencoClick();
    // The PDF of the invoice to its customer's invoice contact; marked as
    // sent only when the sending went through.
    void btnInviaEmailClick();
    void btnCreaFatturaElettronicaClick();

    // The customer's tax data are checked (EKvaValidation with the first
    // fault, nothing applied); then heading, payment mode, banks and contact.
    void ImpostaCliente(const QString& CodiceCliente);
    void ImpostaSolaLettura(bool SolaLettura);
    void RinumeraRighe();
    // An article line from a code typed in the row, as from a dropped
    // article: "Attenzione Inserire il Codice Cliente" before the customer.
    void AggiungiRigaArticolo(int riga, const QString& codiceArticolo);
    // The "Rev" pick list of a line read again for its article.
    void CaricaRevisioniArticolo(int riga);
    void CaricaEsenzioniCliente();
    void CalcolaRiepilogoIva();
    void AggiornaTotale();
    void RicalcolaTotale();
    void CalcolaScadenze();
    // Tipologia: 0 "Incassate", 1 "Da Incassare", 2 "Tutte".
    void SelezionaTipologia(int indice);

    // The header fields' change rules, as the widgets call them (tests too).
    void DataFatturaConvalidata();
    void TerminiOBancaConvalidati();
    void SpesaOScontoConvalidato(const QString& colonna);

    // immediate invoice
    void NuovaFatturaImmediata() override;
    void ImpostaTestataImmediata(const TestataFatturaImmediata& testata) override;
    int NuovoBloccoImmediata() const override;
    void AggiungiRigaImmediata(const QVariantMap& valori) override;
    void ConcludiFatturaImmediata() override;
    // end immediate invoice

    // deposits, recall, interest
    // "Nuova Fattura &Vendita" and "Nuova Fattura A&cconto" of the "&Nuovo" menu.
    void bFatturaVenditaClick();
    void bFatturaAccontoClick();
    // The layouts of the three kinds of invoice.
    void ImpostaFatturaVendita();
    void ImpostaFatturaAcconto();
    void ImpostaFatturaInteressi();
    // The orders "N. Ordine" offers: all customers', or the invoice's customer's once chosen.
    void AggiornaOrdiniAcconto();
    // The order of a deposit invoice chosen in "N. Ordine": its customer and
    // payment, the deposit lines, the summary, the total and the due dates.
    void OrdineAccontoScelto(int idOrdine);
    // Rebuilds the lines giving back the deposits of the billed orders (after
    // rows are added or deleted, and by the immediate invoice); a failure goes
    // on to the caller, the lines already rebuilt shown. True when done.
    bool RichiamaAcconti();
    // An unpaid invoice dropped on an interest invoice: its customer, the
    // reference and the interest line. Refused when the invoice is not one the
    // customer may be charged for or one was dropped already.
    void AggiungiFatturaInteressi(const QVariant& idFatturaNonPagata);
    // An invoice chosen in "Fattura per Interessi": the invoice takes its
    // customer, the unpaid invoices narrow to it.
    void editFatturaXInteressiPropertiesValidate(const QVariant& idFattura);
    const RowSet& OrdiniAcconto() const { return ordiniAcconto_; }

    QMenu* menuNuovo = nullptr;
    QAction* actFatturaVendita = nullptr;
    QAction* actFatturaAcconto = nullptr;
    QComboBox* editOrdineCliente = nullptr;
    // "Fattura per Interessi": a look-up of invoices (number, date, customer), not bound to the header.
    QComboBox* editFatturaXInteressi = nullptr;
    TbtnShortCut* btnShortCutFatturaInteressi = nullptr;

protected:
    // An owner that is an IProprietarioFattura hears of the close.
    void closeEvent(QCloseEvent* evento) override;

    // The document's cycle (TFormDocumento). The empty window is svuota():
    // no header at all, where a new invoice has one with its number drawn.
    QVariant idDocumento() const override { return dati_.id(); }
    void disegnaNuovo() override;
    void mostraDocumento() override;
    void caricaDocumento(const QVariant& id) override;
    void eliminaDocumento(const DocumentoBloccato& documento) override;
    QVariant versioneLetta() const override;
    void documentoCaricato(const QVariant& id) override;
    void mostraNuovo() override;
    void preparaSalvataggio() override;
    QVariant scriviDocumento(const DocumentoBloccato& fattura) override;
    bool documentoNuovo() const override;
    void DopoSalvataggio(const QVariant& id, bool eraNuovo) override;
    void modificheAnnullate() override;
    void dopoAnnullamento() override;
    bool eliminazioneConfermata(const QVariant& id) override;
    void documentoEliminato() override;
    bool vuotoDopoEliminazione() const override { return false; }
    QString didascaliaNuovo() const override { return titoloFattura(); }
    QString didascaliaSalvato(const QVariant&) const override { return titoloFattura(); }

private:
    void creaAccontiInteressi();
    // The kind's layout; a new invoice of the kind ("&Nuovo" menu).
    void impostaTipo(fatture::TipoFattura tipo);
    void nuovaDelTipo(fatture::TipoFattura tipo);
    void mostraRiferimentiTipo();
    void mostraPannelliTipo();
    void apriFatturaInteressi();
    void riempiFattureXInteressi(const QVariant& selezionata);
    // The id the field shows; null when it is empty.
    QVariant fatturaXInteressiMostrata() const;
    // Unpaid invoices: due before now, the customer, the third picker's
    // period when set, the invoice the field shows when it shows one.
    void filtraFattureNonPagate();
    RowSet ordiniAcconto_;
    RowSet fattureXInteressi_;

public:
    // end deposits, recall, interest

    // rows to bill
    // The rows bar: "Aggiungi" appends a line in a new block (highest + 1);
    // "Elimina Riga" deletes the focused line, and the last one empties the
    // VAT summary, the due dates and the total.
    void FrameNavBarGrigliaRigheAggiungiClick();
    void FrameNavBarGrigliaRigheEliminaRigaClick();
    // "Elimina Blocco": a line of a DDT or order takes its whole block with it.
    void FrameNavBarGrigliaRigheEliminaBloccoClick();
    // Articles dropped from the registry: one new block, one priced line each;
    // "Attenzione Inserire il Codice Cliente" and nothing added before the customer.
    void AggiungiArticoliTrascinati(const QStringList& codiciArticolo);
    // A block dragged inside the rows grid onto a line of block `destinazione`.
    void SpostaBlocco(int sorgente, int destinazione);
    // The amount on total brought to a counter sale's rounded total (its
    // totale_ddt + totale_sconti_maggiorazioni and its signed amount on total).
    void AllineaScontoVenditaDiretta(const Decimal& totaleVendita, const Decimal& scontoValutaVendita);
private:
    void svuotaDopoUltimaRiga();
public:
    // end rows to bill

    // side panels
    // The panel "DDT/Ordini da Fatturare": customers with their DDT and order
    // entries and the DDT lines, and the unpaid invoices of an interest
    // invoice. What the invoice already holds is drawn as taken and cannot
    // be dropped again; a DDT or order entry is freed with its last line.
    // A new invoice: the three periods from 1 January to today.
    void ImpostaPeriodiPredefiniti();
    // A new invoice: every customer's entries of the first period; no unpaid invoice.
    void ApriPannelliDaFatturare();
    // "Trova": a new invoice with its customer narrows to it, else every customer;
    // an empty date is today.
    void AggiornaPannelliDaFatturare();
    // The invoice's customer chosen, or "&Modifica": the sections narrowed to
    // it; an empty end date sets no date condition.
    void FiltraPannelliPerCliente();
    // A drop on the rows grid (also on the due dates and the collections),
    // by the grid it comes from; false when it is not one of them or the
    // invoice takes no drop. A refused customer or entry shows its message.
    bool RilascioSuRighe(const PayloadRegistro& payload, int riga);
    // The drops themselves: a customer, a DDT or order entry (by its
    // identificativo and terms), an unpaid invoice. Refusals are messages.
    void RilascioCliente(const QString& codiceCliente);
    void RilascioVoce(const QString& identificativo, const QString& termini);
    void RilascioFatturaNonPagata(const QVariant& idFattura);
    // The fill a customer or entry drop starts, once, 200 ms after the drop.
    void TimerAggiornaClienteTimer();
    void FiltraDaFatturarePerCliente();
    // Appends the rows the drop selected as lines; the header takes the
    // customer and, when it has none, their terms and adjustment on total.
    void AggiungiRigheDaFatturare();
    // The payment method chosen: the banks, the collection expenses and,
    // after a counter sale's rows, the amount on total brought to its total.
    void ModalitaPagamentoConvalidata();
    // The lines bar's warning after deletions when an amount on total is set.
    void AvvisoScontiSuTotale();
    bool ClienteTrascinato(const QString& codiceCliente) const;
    bool VoceTrascinata(int riga) const;   // a row of VociDaFatturare()
    const RowSet& ClientiDaFatturare() const { return clientiDaFatturare_; }
    const RowSet& VociDaFatturare() const { return vociDaFatturare_; }
    const RowSet& RigheDdtDaFatturare() const { return righeDdtDaFatturare_; }
    const RowSet& FattureNonPagate() const { return fattureNonPagate_; }

    QDockWidget* dockDaFatturare = nullptr;
    TFramePeriodoDaFatturare* FrameIntervalloTemporale1 = nullptr;
    TFramePeriodoDaFatturare* FrameIntervalloTemporale3 = nullptr;
    KvaGriglia* gridClientiDaFatturare = nullptr;
    KvaGriglia* gridFattureNonPagate = nullptr;
    QTimer* TimerAggiornaCliente = nullptr;
    TFrameRegistroSpalla* frameRegistroArticoli = nullptr;
private:
    enum class Riempimento { Nessuno, Cliente, Voce };
    void creaPannelliDaFatturare();
    QWidget* creaSezioneClienti(QWidget* parent);
    QWidget* creaSezioneFattureNonPagate(QWidget* parent);
    void caricaSezioneClienti(const fatture::FiltroPannello& filtro);
    void caricaFattureNonPagate(const fatture::FiltroFattureNonPagate& filtro);
    void aggiornaTrascinati();
    void dopoEliminazione();
    // The rows a drop selected, checked on terms and adjustments; the fill follows.
    void avviaRiempimento(RowSet righe, Riempimento tipo);
    // A refusal of the drop said; false when there is none.
    bool rifiutaRilascio(const QString& rifiuto);
    // The exemption flag and rate of a line's VAT code.
    void impostaIvaRiga(int riga);
    // A drop brings the rows of the period the panel shows.
    fatture::FiltroPannello periodoClienti() const;
    fatture::FiltroPannello periodoPannello_;
    QString stileRiga(int riga) const;
    RowSet clientiDaFatturare_, vociDaFatturare_, righeDdtDaFatturare_, fattureNonPagate_;
    RowSet daAggiungere_;   // what the pending fill adds
    Riempimento riempimento_ = Riempimento::Nessuno;
    fatture::PresoInFattura preso_;
    QSet<QString> clientiInFattura_;
public:
    // end side panels

    fatture::DatiFattura& Dati() { return dati_; }
    RowSet& Scadenze() { return scadenze_; }
    const RowSet& RiepilogoIva() const { return riepilogo_; }
    const RowSet& Incassi() const { return incassi_; }
    bool NuovaFattura() const { return nuovaFattura_; }
    bool SolaLettura() const { return solaLettura_; }
    bool ClienteEsente() const { return clienteEsente_; }
    bool ClienteConCodiceEsenzione() const { return clienteConCodiceEsenzione_; }
    Decimal TotaleRighe() const { return totaleRighe_; }
    Decimal TotaleImponibile() const { return totaleImponibile_; }
    Decimal TotaleImposta() const { return totaleImposta_; }
    Decimal TotaleFattura() const { return totaleFattura_; }

    QAction* actModifica = nullptr;
    QMenu* menuStampa = nullptr;
    QAction* actStampaSingola = nullptr;
    QAction* actStampaElenco = nullptr;
    QAction* actInviaEmail = nullptr;
    QAction* actCreaFatturaElettronica = nullptr;
    QCheckBox* ckInviataEmail = nullptr;
    QLineEdit* editDataInvioEmail = nullptr;
    TFrameRegistroSpalla* FrameRegistroSpallaFatture = nullptr;
    QComboBox* editTipologia = nullptr;
    QLineEdit* editAnno = nullptr;
    KvaEditData* editDataFattura = nullptr;
    QComboBox* editCliente = nullptr;
    TbtnShortCut* btnShortCutCliente = nullptr;
    QLineEdit* editContatto = nullptr;
    QComboBox* editTerminiPagamento = nullptr;
    QComboBox* editModalitaPagamento = nullptr;
    QComboBox* editBancaAppoggio = nullptr;
    QComboBox* editBancaRiscossione = nullptr;
    QLineEdit* editOrdineAcconto = nullptr;
    TbtnShortCut* btnShortCutOrdine = nullptr;
    QLineEdit* editSpeseIncasso = nullptr;
    QLineEdit* editSpeseTrasporto = nullptr;
    QLineEdit* editSpeseImballo = nullptr;
    QLineEdit* editSpeseBolli = nullptr;
    QLineEdit* editScontoPercentuale = nullptr;
    QLineEdit* editScontoValuta = nullptr;
    QLabel* labelTotaleScontoMagg = nullptr;
    QCheckBox* ckScadenzeBloccate = nullptr;
    QComboBox* editEsigibilitaIva = nullptr;
    QLineEdit* editRiferimentoEsigibilita = nullptr;
    QLabel* labelUltimaCreazioneFE = nullptr;
    QLabel* labelProgressivoInvio = nullptr;
    QPlainTextEdit* memoIntestazione = nullptr;
    QCheckBox* ckFatturaImmediata = nullptr;
    QGroupBox* gbTrasporto = nullptr;
    QTabWidget* pcFattura = nullptr;
    KvaGriglia* gridRighe = nullptr;
    TFrameNavBarGriglia* FrameNavBarGrigliaRighe = nullptr;
    KvaGriglia* gridRiepilogoIva = nullptr;
    KvaGriglia* gridScadenze = nullptr;
    TFrameNavBarGriglia* FrameNavBarGrigliaScadenze = nullptr;
    KvaGriglia* gridIncassi = nullptr;
    QLabel* labelTotaleRighe = nullptr;
    QLabel* labelTotaleImponibile = nullptr;
    QLabel* labelTotaleImposta = nullptr;
    QLineEdit* editTotaleFattura = nullptr;

private:
    // A command of the window's, run with its error handling (the toolbar's and the menus').
    QAction* azione(const char* nome, const QString& testo, const std::function<void()>& esegui);
    void creaTestata();
    // `campo` with the button beside it opening `finestra` on what it shows
    // (hidden while no such window is registered).
    QWidget* conScorciatoia(QWidget* parent, QWidget* campo, TbtnShortCut*& bottone, const char* nome,
                            const char* finestra, const std::function<void()>& apri);
    void creaTrasporto();
    void creaRighe();
    void creaContabilita();
    // A grid that only shows, with its columns.
    static void grigliaSolaLettura(KvaGriglia* g, const std::vector<ColonnaGriglia>& colonne);
    void creaTotali();
    void creaRegistro();
    void creaAzioni();
    void collegaCampi();
    Connection& db() const;
    bool conTestata() const { return !dati_.testata.isEmpty(); }
    QString codiceCliente() const;
    // Articles need the customer first: "Attenzione Inserire il Codice Cliente" without one.
    bool conCliente() const;
    QString codiceIvaCorrente() const;
    // The VAT code lines take from an exempt customer; empty when not exempt.
    QString codiceEsenzioneRighe() const;
    // The customer set, with its exemptions, when it is not the invoice's already.
    void cambiaCliente(const QString& codice);
    // A change of totals, terms or payment recomputes the due dates: an
    // editable invoice with lines whose due dates are not locked.
    bool scadenzeAutomatiche() const;
    void azzera();
    void svuota();
    // "Fattura Vendita n." and the number, "Fatture Vendita" without an invoice.
    QString titoloFattura() const;
    void caricaFattura(const QVariant& id);
    void mostraTestata();
    void mostraCliente();
    void riempiBancheAppoggio();
    void riempiClienti();
    void caricaContatti(const QString& codice);
    void mostraFE(const QVariant& id);
    void mostraInvioEmail();
    // Unsaved changes or no lines: `domanda`, "Si" saves. False on "No".
    bool salvataPrimaDi(const QString& domanda);
    void rigaModificata();
    void mostraTotali();
    void clienteScelto();
    void bancaAppoggioScelta();
    void apriCliente();
    void apriOrdine();
    void ricalcolaDopoSpese();
    void scadenzeModificate();
    QString testoRiga(int riga, const QString& campo) const;
    std::array<Decimal, 6> valoriSpese() const;

    fatture::DatiFattura dati_;
    ListaRevisioni revisioni_;
    fatture::TabellaCodiciIva codici_;
    RowSet scadenze_, riepilogo_, incassi_, banche_, contatti_;
    LegameCampi* legami_;
    std::shared_ptr<ListaLookup> modalita_, nostreBanche_, esigibilita_, clienti_;
    std::shared_ptr<ListaLookup> ivaRighe_;   // the rows' VAT column
    bool nuovaFattura_ = false;
    bool solaLettura_ = true;
    bool clienteEsente_ = false;
    bool clienteConCodiceEsenzione_ = false;
    QString codiceEsenzione_;   // the customer's, trimmed
    bool caricamento_ = false;   // a load or cancel is running: no triggers
    Decimal totaleRighe_, totaleImponibile_, totaleImposta_, totaleFattura_;
    std::array<Decimal, 6> speseMostrate_{};   // the expenses and discounts the summary last read
    QDate dataMostrata_;                       // the date the due dates last read
};
