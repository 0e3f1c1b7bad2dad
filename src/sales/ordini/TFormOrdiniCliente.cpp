/*
 * Builds and drives the window where customer orders are searched, edited, saved and deleted. The
 * order lives in dati_: legami_ ties its header to the controls and the grid works directly on its
 * lines, so code that changes the data must refresh the display and mark the form as modified. The
 * rules and most of the order's SQL sit in the ordini functions, while the TFormDocumento
 * overrides near the end supply the steps for loading, creating, saving and deleting.
 * dati_.vistaDettagli separates the read-only standard view from the detail view, where lines can
 * be edited and dropped from the side registries.
 */
#include "core/controlli/GrigliaCampi.h"
#include "core/TMDPrincipale.h"
#include "sales/ordini/TFormOrdiniCliente.h"
#include "core/controlli/PannelloLegenda.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/Stili.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "core/RegistroFinestre.h"
#include "core/RegistroSpalla.h"
#include "core/grid/Formati.h"
#include "core/grid/DelegatoCalcolato.h"
#include "core/grid/KvaRowSetModel.h"
#include "db/Errors.h"
#include "sales/TestataCliente.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDockWidget>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
using gestione::ChiaveProvvisoria;

namespace {

// The order registry: "Articolo Contenuto" runs as its set-based condition,
// every other entry as in any registry.
class TFrameRegistroOrdini : public TFrameRegistroSpalla {
public:
    using TFrameRegistroSpalla::TFrameRegistroSpalla;

    // The order of the tests matters: the range checks come before Filtri().at(indice), so an
    // index such as -1 goes to the base method without touching the list. The entry is recognised
    // by its caption, so creaRegistroOrdini must register it with the same constant.
    void EseguiFiltro(int indice) override {
        if (RicercaAttributi() || indice < 0 || indice >= Filtri().size() ||
            Filtri().at(indice).Didascalia != ordini::FiltroArticoloContenuto) {
            TFrameRegistroSpalla::EseguiFiltro(indice);
            return;
        }
        // The timer is stopped first, so that a delayed search still waiting does not run after
        // this condition and replace its result.
        TimerFiltro->stop();
        applicaCondizione(ordini::condizioneArticoloContenuto(TestoFiltro()));
    }
};

}  // namespace

// The order of the steps matters. The lookup lists and legami_ must exist before creaTestata and
// creaCondizioni bind controls to them. creaRighe has to precede creaRegistri, which ends in
// SelezionaTipologia and writes to labelCorpoOrdine. The dock widgets are put into tabs at the
// end, once both exist.
TFormOrdiniCliente::TFormOrdiniCliente(QWidget* owner) : TFormDocumento(owner) {
    setObjectName("TFormOrdiniCliente");
    setWindowTitle("Ordini Cliente");
    Connection& db = ConnessionePrincipale();
    causali_ = ListaLookup::crea(db,
                                 "SELECT codice_causale, descrizione_causale FROM causali"
                                 " WHERE carico_scarico = 'S' AND attivo_passivo = 'A' ORDER BY codice_causale",
                                 "codice_causale", "descrizione_causale");
    termini_ = listaTerminiPagamento();
    modalita_ = listaModalitaPagamento();
    agenti_ = ListaLookup::crea(db,
                                "SELECT codice_agente, coalesce(cognome_agente, '') || ' ' || coalesce(nome_agente, '')"
                                " AS nome FROM agenti ORDER BY codice_agente",
                                "codice_agente", "nome");
    vettori_ = listaVettori();
    utenti_ = listaUtenti();
    trasporto_ = listaEsecuzioneTrasporto();
    legami_ = new LegameCampi(this);

    auto* layout = colonnaDocumento();
    const testata_cliente::BarraTipologia barra =
        testata_cliente::creaBarraTipologia(AreaGestione(), layout, {"Da Evadere", "Evasi", "Tutti", "In Ritardo"});
    editTipologia = barra.tipologia;
    ImageAlarm = new QPushButton("⚠", AreaGestione());
    ImageAlarm->setFlat(true);
    ImageAlarm->setObjectName("ImageAlarm");
    ImageAlarm->setToolTip("Presenza di ordini non \r\nevasi  nei tempi previsti");
    barra.barra->insertWidget(barra.accanto, ImageAlarm);
    creaTestata();
    // The header box is found by its object name, so renaming "dpIntestazione" where the box is
    // created would hand the layout a null pointer.
    layout->addWidget(findChild<QGroupBox*>("dpIntestazione"));
    creaRighe();
    layout->addWidget(pcOrdine, 1);
    creaCondizioni();

    ordini::impostaSalvataggio(Salvataggio(), dati_);
    dichiaraDocumento(testata_cliente::documento(&ordini::TipoOrdineCliente, &dati_.testata, "Ordini Cliente",
                                                 "Ordine Cliente: ", editCodiceCliente));
    collegaLegami(legami_);
    creaRegistri();
    creaOfferte();
    creaAttributi();
    creaCollegamenti();
    btnEvasioneOrdini = comandoCollegato("btnEvasioneOrdini", "Evasione Ordini", ClasseEvasioneOrdini,
                                         [this] { ApriEvasioneOrdini(); });
    // The activated signal comes from a choice by the user. The setCurrentIndex inside
    // SelezionaTipologia does not raise it, so the method does not call itself again.
    connect(editTipologia, &QComboBox::activated, this,
            [this](int i) { eseguiProtetto([=, this] { SelezionaTipologia(i); }); });
    connect(ImageAlarm, &QPushButton::clicked, this,
            [this] { eseguiProtetto([this] { SelezionaTipologia(ordini::TipoInRitardo); }); });

    apriVuota();
    ControllaRitardi();
    creaStampe();
    creaPannelliDettaglio();
    // The agreed conditions sit beside the order, in a tab with the
    // fulfilment data: under it they would leave the rows no height.
    tabifyDockWidget(dpDatiEvasione, dpPieDipagina);
    dpDatiEvasione->raise();
}

// The grids hold a pointer to row sets inside dati_. Members are destroyed before the base class
// deletes the child widgets, so the grids must be detached here, while the data still exists.
TFormOrdiniCliente::~TFormOrdiniCliente() { sganciaGriglie(); }

// ---- building --------------------------------------------------------------------------

void TFormOrdiniCliente::creaTestata() {
    Intestazione t = creaIntestazione("Intestazione Ordine");
    QGroupBox* box = t.box;
    QGridLayout* g = t.griglia;
    GrigliaCampi& campi = t.campi;
    const auto posa = t.posatore();
    auto linea = t.fabbrica<QLineEdit>();
    auto combo = t.fabbrica<QComboBox>();
    const testata_cliente::CampiCliente campiCliente = testata_cliente::creaCampiCliente(box);
    editCodiceCliente = campiCliente.codice;
    editRagSociale = campiCliente.ragSociale;
    editReferente = linea("editReferente");
    // The completer owns an empty string list model that mostraReferenti fills for each customer
    // shown. Unfiltered popup mode offers the whole contact list whatever has been typed, and free
    // text is still accepted.
    editReferente->setCompleter(new QCompleter(new QStringListModel(editReferente), editReferente));
    editReferente->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    editReferente->completer()->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    editTelRef = new QLabel(box);
    editTelRef->setObjectName("editTelRef");
    editRelatoreOrdine = combo("editRelatoreOrdine");
    editCausaliOrdini = combo("editCausaliOrdini");
    editAgenti = combo("editAgenti");
    editClienteDestinazione = linea("editClienteDestinazione");
    editIndirizzoDestinazione = combo("editIndirizzoDestinazione");
    editIndirizzoDestinazione->setMinimumContentsLength(20);
    labelIndirizzoDestinazione = new QLabel(box);
    labelIndirizzoDestinazione->setObjectName("labelIndirizzoDestinazione");
    editDataOrdine = new KvaEditData(box);
    editDataOrdine->setObjectName("editDataOrdine");
    editDataConsegna = new KvaEditData(box);
    editDataConsegna->setObjectName("editDataConsegna");
    editRiferimentoOrdineCliente = linea("editRiferimentoOrdineCliente");
    editRiferimentoAgente = linea("editRiferimentoAgente");
    ckOrdineConfermato = new QCheckBox("Ordine Confermato", box);
    ckOrdineConfermato->setObjectName("ckOrdineConfermato");
    ckVincoloDiMagazzino = new QCheckBox("Vincolo di magazzino", box);
    ckVincoloDiMagazzino->setObjectName("ckVincoloDiMagazzino");
    memoDescrizione = creaMemo(box, "memoDescrizione", "descrizione");
    memoDescrizione->setMaximumHeight(60);
    auto* cliente = new QWidget(box);
    auto* lc = new QHBoxLayout(cliente);
    lc->setContentsMargins(0, 0, 0, 0);
    editTelDitta = new QLabel(cliente);
    editTelDitta->setObjectName("editTelDitta");
    lc->addWidget(editCodiceCliente);
    lc->addWidget(editTelDitta, 1);
    testata_cliente::posaCampiCliente(campiCliente, campi, *legami_, cliente, "Ragione Sociale");
    legami_->testo(editReferente, "referente", posa("Referente Cli.", editReferente));
    posa("Tel. Referente", editTelRef);
    legami_->data(editDataOrdine, "data_ordine", posa("Data Ordine", editDataOrdine));
    legami_->data(editDataConsegna, "data_consegna_prevista", posa("Data Consegna", editDataConsegna));
    legami_->lookup(editRelatoreOrdine, "relatore_ordine", utenti_, posa("Relatore", editRelatoreOrdine));
    legami_->lookup(editCausaliOrdini, "codice_causale", causali_, posa("Causale Ordine", editCausaliOrdini));
    legami_->lookup(editAgenti, "codice_agente", agenti_, posa("Agente", editAgenti));
    legami_->testo(editRiferimentoAgente, "riferimento_agente", posa("Rif. Agente", editRiferimentoAgente));
    legami_->testo(editRiferimentoOrdineCliente, "riferimento_cliente",
                   posa("Riferimento Cli.", editRiferimentoOrdineCliente));
    legami_->testo(editClienteDestinazione, "codice_soggetto_destinazione",
                   posa("Destinazione Merce", editClienteDestinazione));
    posa("Indirizzo", editIndirizzoDestinazione);
    posa("CAP Città Prov.", labelIndirizzoDestinazione);
    legami_->booleano(ckOrdineConfermato, "flag_ordine_cliente_confermato");
    legami_->booleano(ckVincoloDiMagazzino, "flag_vincolo_di_magazzino");
    g->addWidget(ckOrdineConfermato, campi.rigaSuccessiva(), 0, 1, 2);
    g->addWidget(ckVincoloDiMagazzino, campi.rigaSuccessiva(), 2, 1, 2);
    // The two check boxes share the grid with the posa fields, so the row counter is moved past
    // them by hand before the memo is placed.
    campi.vaiARiga(campi.rigaSuccessiva() + 1);
    posa("Intestazione", memoDescrizione, 5);

    connect(legami_, &LegameCampi::modificato, this, [this] { ImpostaDatiModificati(); });
    // The first function tells the shared customer code when the header is being loaded, so that
    // filling the fields is not taken for a new customer. A typed code and a dropped one end in
    // the same two steps, ImpostaCliente and then ControllaAffidamento.
    testata_cliente::collegaCliente(
        campiCliente, this, [this] { return legami_->caricando(); },
        [this](const QString& codice) {
            eseguiProtetto([=, this] {
                ImpostaCliente(codice);
                ControllaAffidamento(codice);
            });
        },
        [this](const PayloadRegistro& p) { return rilascioCliente(p); });
    connect(editClienteDestinazione, &QLineEdit::editingFinished, this, [this] {
        // Filling the header from code must not choose an address, hence the caricando test. After
        // an edit by the user, the first address of the typed subject is stored, or null when it
        // has none, and mostraTestata rebuilds the address list from it.
        if (dati_.testata.isEmpty() || legami_->caricando()) return;
        eseguiProtetto([this] {
            RowSet ind = ordini::indirizziSoggetto(ConnessionePrincipale(), editClienteDestinazione->text().trimmed());
            dati_.testata.setValue(0, "seriale_indirizzo_destinazione",
                                   ind.isEmpty() ? QVariant() : ind.value(0, "seriale_indirizzi"));
            mostraTestata();
        });
    });
    connect(editReferente, &QLineEdit::textChanged, this, [this] { mostraTelefonoReferente(); });
    connect(editIndirizzoDestinazione, &QComboBox::activated, this,
            [this] { eseguiProtetto([this] { indirizzoDestinazioneScelto(); }); });
    // A date can be picked or typed. Both ways lead to nuovaDataConsegna: dataScelta for the
    // picker and editingFinished of the inner line edit for the keyboard.
    auto dataConsegna = [this] { eseguiProtetto([this] { nuovaDataConsegna(); }); };
    connect(editDataConsegna, &KvaEditData::dataScelta, this, dataConsegna);
    if (auto* testo = editDataConsegna->findChild<QLineEdit*>())
        connect(testo, &QLineEdit::editingFinished, this, dataConsegna);
}

void TFormOrdiniCliente::creaCondizioni() {
    const PannelloCondizioni cond =
        creaPannelloCondizioni("Condizioni concordate con il cliente", "dpPieDipagina", legami_);
    dpPieDipagina = cond.dock;
    QWidget* corpo = cond.corpo;
    QFormLayout* f = cond.modulo;
    const testata_cliente::Condizioni c = testata_cliente::creaCondizioni(cond, {termini_, modalita_, trasporto_});
    editTerminiPagamento = c.termini;
    editModalitaPagamento = c.modalita;
    editEsecuzioneTrasporto = c.trasporto;
    editCorriere = cond.lista("editCorriere", "Corriere", "codice_vettore", vettori_);

    pnl3 = new QGroupBox("Acconto", corpo);
    pnl3->setObjectName("pnl3");
    auto* fa = new QFormLayout(pnl3);
    editAccontoPercentuale = new QLineEdit(pnl3);
    editAccontoPercentuale->setObjectName("editAccontoPercentuale");
    editAccontoValore = new QLineEdit(pnl3);
    editAccontoValore->setObjectName("editAccontoValore");
    rbRichiamoProporzionale = new QRadioButton("Proporzionale", pnl3);
    rbRichiamoProporzionale->setObjectName("rbRichiamoProporzionale");
    rbRichiamoASaldo = new QRadioButton("A saldo", pnl3);
    rbRichiamoASaldo->setObjectName("rbRichiamoASaldo");
    auto* richiamo = new QHBoxLayout;
    richiamo->addWidget(rbRichiamoProporzionale);
    richiamo->addWidget(rbRichiamoASaldo);
    auto* l1 = new QLabel("Percentuale", pnl3);
    auto* l2 = new QLabel("Valore", pnl3);
    fa->addRow(l1, editAccontoPercentuale);
    fa->addRow(l2, editAccontoValore);
    fa->addRow("Richiamo acconto", richiamo);
    legami_->decimale(editAccontoPercentuale, "acconto_percentuale", "0%", l1);
    legami_->decimale(editAccontoValore, "acconto_valore", "#,##0.00", l2);
    lblAvvisoAcconto = new QLabel("Uno dei due campi deve essere a zero.", pnl3);
    lblAvvisoAcconto->setObjectName("lblAvvisoAcconto");
    lblAvvisoAcconto->setStyleSheet(QStringLiteral("color: %1").arg(Stili::Colori::Rosso.name()));
    lblAvvisoAcconto->hide();
    fa->addRow(lblAvvisoAcconto);
    // The check runs when either field is left and shows or hides the warning. It does not block
    // the input here and does not change a value.
    for (QLineEdit* e : {editAccontoPercentuale, editAccontoValore})
        connect(e, &QLineEdit::editingFinished, this, [this] {
            lblAvvisoAcconto->setVisible(!legami_->caricando() && ordini::accontoDoppio(dati_.testata));
        });
    pnl5 = new QGroupBox("Cash On Delivery", corpo);
    pnl5->setObjectName("pnl5");
    auto* fq = new QFormLayout(pnl5);
    editQACPercentuale = new QLineEdit(pnl5);
    editQACPercentuale->setObjectName("editQACPercentuale");
    auto* l3 = new QLabel("Percentuale", pnl5);
    fq->addRow(l3, editQACPercentuale);
    legami_->decimale(editQACPercentuale, "qac_percentuale", "0%", l3);
    f->addRow(pnl3);
    f->addRow(pnl5);
    memoNote = creaMemo(corpo, "memoNote", "note");
    testata_cliente::chiudiCondizioni(*this, cond, "Note a piè di pagina", memoNote, Qt::RightDockWidgetArea);

    for (QRadioButton* rb : {rbRichiamoProporzionale, rbRichiamoASaldo})
        connect(rb, &QRadioButton::clicked, this, [this] { richiamoCambiato(); });
    // The payment term decides which condition panels are shown, and condizioniCorrenti later
    // reads that visibility, so a change by the user has to update them at once.
    connect(editTerminiPagamento, &QComboBox::activated, this, [this] {
        if (!dati_.testata.isEmpty()) ImpostaPannelliCondizioni(dati_.testata.at(0, "termini_pagamento").asString());
    });
    // Percentage and value of the cash on delivery are alternatives: finishing an edit of the
    // percentage sets qac_valore to zero. While the header is loading, the stored value is left
    // alone.
    connect(editQACPercentuale, &QLineEdit::editingFinished, this, [this] {
        if (!dati_.testata.isEmpty() && !legami_->caricando())
            dati_.testata.setValue(0, "qac_valore", QVariant::fromValue(Decimal()));
    });
}

void TFormOrdiniCliente::creaRighe() {
    pcOrdine = new QTabWidget(AreaGestione());
    pcOrdine->setObjectName("pcOrdine");
    dpCorpoOrdine = new QWidget(pcOrdine);
    dpCorpoOrdine->setObjectName("dpCorpoOrdine");
    pcOrdine->addTab(dpCorpoOrdine, "Righe Ordine");
    auto* v = new QVBoxLayout(dpCorpoOrdine);
    auto* barra = new QHBoxLayout;
    labelCorpoOrdine = new QLabel(dpCorpoOrdine);
    rbOrdineOriginale = new QRadioButton("Visualizzazione Standard", dpCorpoOrdine);
    rbOrdineOriginale->setObjectName("rbOrdineOriginale");
    rbTutteRighe = new QRadioButton("Visualizzazione Dettagli", dpCorpoOrdine);
    rbTutteRighe->setObjectName("rbTutteRighe");
    btnApplicaListino = new QPushButton("Applica Listino", dpCorpoOrdine);
    btnApplicaListino->setObjectName("btnApplicaListino");
    labelTotale = new QLabel(dpCorpoOrdine);
    labelTotale->setObjectName("labelTotale");
    for (QWidget* w : std::initializer_list<QWidget*>{labelCorpoOrdine, rbOrdineOriginale, rbTutteRighe,
                                                      btnApplicaListino})
        barra->addWidget(w);
    barra->addStretch(1);
    barra->addWidget(labelTotale);
    v->addLayout(barra);
    auto* riga = new QHBoxLayout;
    creaGrigliaRighe(dpCorpoOrdine, riga, gridRighe, FrameNavBarGrigliaRighe);
    v->addLayout(riga);
    auto* piede = new QHBoxLayout;
    creaOpzioniEvasione(piede);
    QList<PannelloLegenda::Voce> legenda;
    for (const auto& [testo, stile] : ordini::legendaStati()) legenda.append({testo, stile});
    pnlLegenda = new PannelloLegenda(legenda, dpCorpoOrdine);
    pnlLegenda->setObjectName("pnlLegenda");
    pnlLegenda->hide();
    piede->addWidget(pnlLegenda);
    v->addLayout(piede);

    // The grid gets the address of dati_.righe, not a copy. The lines may be changed behind it,
    // but then the model must be told through aggiorna or rigaCambiata.
    collegaGriglia(gridRighe, &dati_.righe);
    // The field names in this list are keys used elsewhere: the delegates below, mostraRighe and
    // the cell handler look columns up by them. Columns marked as not editable stay closed in both
    // views; the others also depend on the check set just below.
    std::vector<ColonnaGriglia> c = {
        {.campo = "rif_riga", .didascalia = "Rif Riga", .modificabile = false, .larghezza = 50},
        {.campo = "codice_articolo", .didascalia = "Codice Articolo", .larghezza = 110},
        {.campo = "link", .didascalia = "", .modificabile = false, .larghezza = 24},
        {.campo = "revisione_articolo", .didascalia = "Rev", .larghezza = 40},
        {.campo = "descrizione_riga", .didascalia = "Descrizione Riga", .larghezza = 250},
        {.campo = "quantita", .didascalia = "Qta", .larghezza = 60},
        {.campo = "qta_evasa", .didascalia = "Qta Evasa", .modificabile = false, .larghezza = 60},
        {.campo = "prezzo_unitario", .didascalia = "Prezzo Unitario", .larghezza = 90,
         .formato = {.valuta = true}},
        {.campo = "sconto_1", .didascalia = "Sc.1 [%]", .larghezza = 50},
        {.campo = "sconto_2", .didascalia = "Sc.2 [%]", .larghezza = 50},
        {.campo = "sconto_3", .didascalia = "Sc.3 [%]", .larghezza = 50},
        {.campo = "sconto_4", .didascalia = "Sc.4 [%]", .larghezza = 50},
        {.campo = "sub_totale", .didascalia = "Totale", .modificabile = false, .larghezza = 90},
        {.campo = "id_offerta", .didascalia = "Offerta", .modificabile = false, .larghezza = 60},
        {.campo = "codice_unita_misura", .didascalia = "UM", .larghezza = 40},
        {.campo = "stato", .didascalia = "Stato", .modificabile = false, .larghezza = 45},
        {.campo = "fatturata", .didascalia = "Fatt.", .modificabile = false, .larghezza = 40},
        {.campo = "data_consegna_prevista", .didascalia = "Consegna Prevista", .larghezza = 90},
        {.campo = "data_spedizione_prevista", .didascalia = "Spedizione Prevista", .larghezza = 90},
        {.campo = "pianificato", .didascalia = "Pianif", .modificabile = false, .larghezza = 45},
        {.campo = "attributi_riga", .didascalia = "Attributi", .modificabile = false, .visibile = false},
    };
    gridRighe->modello()->impostaColonne(c);
    KvaRowSetModel* m = gridRighe->modello();
    // Whether a cell can be edited is asked per cell and answered from the column, the view, the
    // line's state and its invoice, so two lines of the same order can differ.
    m->impostaModificabilita([this](int riga, int colonna) {
        const QString campo = gridRighe->modello()->colonna(colonna).campo;
        return ordini::colonnaModificabile(campo, dati_.vistaDettagli, dati_.righe.value(riga, "stato_riga"),
                                           dati_.righe.value(riga, "id_fattura_vendita"));
    });
    m->impostaStileRiga([this](int riga) { return stileRiga(riga); });
    // The default values have to be in the row before postaRiga posts it.
    m->impostaNuovaRiga([this](RowSet&, int riga) {
        ordini::valoriNuovaRiga(dati_, riga, ConnessionePrincipale().adesso());
        ordini::postaRiga(dati_, riga);
    });
    auto colonna = [m](const char* campo) { return m->colonnaDi(campo); };
    auto* vista = gridRighe->vista();
    // These three columns are drawn from calculated text and not from a stored field. Sub-total
    // and state come from the vistaRiga cache; the invoice mark needs just a null test, and it
    // stays empty in the standard view.
    vista->setItemDelegateForColumn(colonna("sub_totale"),
                                    new DelegatoCalcolato([this](int r) { return vistaRiga(r).subTotale; }, vista));
    vista->setItemDelegateForColumn(colonna("stato"),
                                    new DelegatoCalcolato([this](int r) { return vistaRiga(r).stato; }, vista));
    vista->setItemDelegateForColumn(colonna("fatturata"), new DelegatoCalcolato([this](int r) {
        return dati_.vistaDettagli && !dati_.righe.value(r, "id_fattura_vendita").isNull() ? "✓" : "";
    }, vista));
    // Any change of the lines reaches the grid through its model: then their view is worked out again.
    connect(m, &QAbstractItemModel::modelReset, this, [this] { vistaRighe_.clear(); });
    connect(m, &QAbstractItemModel::dataChanged, this, [this] { vistaRighe_.clear(); });
    connect(m, &QAbstractItemModel::rowsInserted, this, [this] { vistaRighe_.clear(); });
    connect(m, &QAbstractItemModel::rowsRemoved, this, [this] { vistaRighe_.clear(); });
    // An edit in the grid marks the document as modified and refreshes the total, which is
    // calculated from the lines and kept in no field.
    connect(m, &KvaRowSetModel::datiModificati, this, [this] {
        ImpostaDatiModificati();
        aggiornaTotale();
    });
    // Typed quantities and article codes are priced as they are entered.
    connect(m, &KvaRowSetModel::cellaModificata, this, [this](int riga, const QString& campo) {
        // In the standard view nothing is priced. The row is checked as well, because the signal
        // carries an index that must still exist in dati_.righe when it is used.
        if (!dati_.vistaDettagli || riga < 0 || riga >= dati_.righe.rowCount()) return;
        eseguiProtetto([&] {
            if (campo == "quantita") quantitaDigitata(riga, dati_.righe.value(riga, "quantita"));
            if (campo == "codice_articolo") articoloDigitato(riga, dati_.righe.at(riga, "codice_articolo").asString());
        });
    });
    gridRighe->impostaGestoreRilascio([this](const PayloadRegistro& p, int) { return rilascioRighe(p); });
    FrameNavBarGrigliaRighe->ImpostaGriglia(gridRighe);

    // The numbers are fixed positions in nbiAusiliario, not a running count, so gaps such as 3 and
    // 4 are intended to stay unused here. Position 0 is addressed again by mostraValide and
    // CaricaOrdine, which change its caption.
    const std::tuple<size_t, const char*, std::function<void()>> voci[] = {
        {0, "Mostra Valide", [this] { mostraValide(); }},
        {1, "Annulla Riga", [this] { azioneRiga(ordini::AzioneRiga::Annulla); }},
        {2, "Riattiva Riga", [this] { azioneRiga(ordini::AzioneRiga::Riattiva); }},
        {5, "Considera Evaso", [this] { azioneRiga(ordini::AzioneRiga::ConsideraEvaso); }},
        {6, "Riga Previsionale", [this] { azioneRiga(ordini::AzioneRiga::Previsionale); }}};
    for (const auto& [i, testo, comando] : voci) {
        QAction* voce = FrameNavBarGrigliaRighe->nbiAusiliario[i];
        voce->setText(testo);
        voce->setVisible(true);
        connect(voce, &QAction::triggered, this, [this, comando] { eseguiProtetto(comando); });
    }
    comandiBarraRighe(FrameNavBarGrigliaRighe, {}, [this] { eliminaRiga(); });
    connect(rbOrdineOriginale, &QRadioButton::clicked, this, [this] { eseguiProtetto([this] { vistaStandard(); }); });
    connect(rbTutteRighe, &QRadioButton::clicked, this, [this] { eseguiProtetto([this] { vistaDettagli(); }); });
    connect(btnApplicaListino, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { applicaListino(); }); });
    // setChecked does not emit clicked, so vistaStandard does not run here and no lines are read.
    // For the same reason the view flag is set by hand to match the button.
    rbOrdineOriginale->setChecked(true);
    dati_.vistaDettagli = false;
}

void TFormOrdiniCliente::creaOpzioniEvasione(QLayout* layout) {
    auto* box = new QGroupBox("Opzioni di evasione", dpCorpoOrdine);
    pnlOpzioniEvasione = box;
    box->setObjectName("pnlOpzioniEvasione");
    auto* h = new QHBoxLayout(box);
    ckDipendenzaInEvazione = new QCheckBox("Dipende da riga", box);
    ckDipendenzaInEvazione->setObjectName("ckDipendenzaInEvazione");
    CBRigaDipendenza = new QComboBox(box);
    CBRigaDipendenza->setObjectName("CBRigaDipendenza");
    CBRigaDipendenza->setMinimumWidth(250);
    labelRigaDipendenza = new QLabel(box);
    labelRigaDipendenza->setObjectName("labelRigaDipendenza");
    h->addWidget(ckDipendenzaInEvazione);
    h->addWidget(CBRigaDipendenza);
    h->addWidget(labelRigaDipendenza, 1);
    layout->addWidget(box);
    // clicked, not toggled: showing a line's state must not run the handler.
    connect(ckDipendenzaInEvazione, &QCheckBox::clicked, this,
            [this](bool b) { eseguiProtetto([=, this] { dipendenzaSpuntata(b); }); });
    connect(CBRigaDipendenza, &QComboBox::activated, this, [this] { eseguiProtetto([this] { dipendenzaScelta(); }); });
    connect(gridRighe, &KvaGriglia::rigaCorrenteCambiata, this, [this](int r) { mostraDipendenza(r); });
}

void TFormOrdiniCliente::mostraDipendenza(int riga) {
    // The counter lets mostraRighe find out whether this method has already run during a model
    // refresh.
    ++dipendenzeMostrate_;
    const bool valida = riga >= 0 && riga < dati_.righe.rowCount();
    const QVariant dip = valida ? dati_.righe.value(riga, "numero_riga_dipendenza_evasione") : QVariant();
    const bool spuntata = valida && ordini::dipendente(dati_.righe, riga);
    const bool modificabile = ordini::dipendenzaModificabile(dati_, riga);
    // Both controls are filled from the data here, and blocking their signals keeps the filling
    // from being taken for input.
    const QSignalBlocker b1(ckDipendenzaInEvazione), b2(CBRigaDipendenza);
    ckDipendenzaInEvazione->setChecked(spuntata);
    ckDipendenzaInEvazione->setEnabled(modificabile);
    // The lines to choose from fill the box when it can show one: a line
    // without a dependency keeps the box empty and disabled until it is ticked.
    CBRigaDipendenza->clear();
    if (spuntata) offriRigheDipendenza(riga);
    // If the stored line number is not among the offered lines, findData gives -1 and the box
    // shows no choice, while the label is still built from the stored number.
    CBRigaDipendenza->setCurrentIndex(spuntata ? CBRigaDipendenza->findData(Campo(dip).asInteger()) : -1);
    CBRigaDipendenza->setEnabled(modificabile && spuntata);
    labelRigaDipendenza->setText(spuntata ? ordini::testoRigaDipendenza(dati_.righe, dip) : QString());
}

void TFormOrdiniCliente::offriRigheDipendenza(int riga) {
    // The items addItem would make, inserted at once: one insertion for a long order, not one per line.
    QList<QStandardItem*> voci;
    // The lines offered depend on the number of the line being edited, so the list belongs to one
    // row and must be rebuilt when the current row changes, which mostraDipendenza does by
    // clearing the box first.
    for (const auto& [numero, testo] :
         ordini::righeScelteDipendenza(dati_.righe, dati_.righe.value(riga, "numero_riga"))) {
        auto* voce = new QStandardItem(testo);
        // The line number goes under Qt::UserRole because findData and currentData look there by
        // default. Stored under another role, neither the preselection nor dipendenzaScelta would
        // find it.
        voce->setData(numero, Qt::UserRole);
        voci.append(voce);
    }
    // The cast relies on the box keeping the standard item model that Qt gives it; another model
    // set on the combo box would break this. appendRows hands ownership of the items to the model.
    static_cast<QStandardItemModel*>(CBRigaDipendenza->model())->invisibleRootItem()->appendRows(voci);
}

void TFormOrdiniCliente::dipendenzaSpuntata(bool spuntata) {
    const int riga = gridRighe->rigaCorrente();
    if (!ordini::dipendenzaModificabile(dati_, riga)) return;
    // Ticking opens the choice without storing anything; the line number is written by
    // dipendenzaScelta. Qt selects the first item when an empty box is filled, so the index is set
    // back to -1, or the user would see a dependency that the data does not have.
    if (spuntata && CBRigaDipendenza->count() == 0) {
        const QSignalBlocker b(CBRigaDipendenza);
        offriRigheDipendenza(riga);
        CBRigaDipendenza->setCurrentIndex(-1);
    }
    CBRigaDipendenza->setEnabled(spuntata);
    // Unticking removes the dependency at once by storing null, and the row is redrawn because its
    // style depends on it.
    if (!spuntata) {
        dati_.righe.setValue(riga, "numero_riga_dipendenza_evasione", QVariant());
        gridRighe->modello()->rigaCambiata(riga);
        labelRigaDipendenza->clear();
    }
    ImpostaDatiModificati();
}

void TFormOrdiniCliente::dipendenzaScelta() {
    const int riga = gridRighe->rigaCorrente();
    // The row may have become locked or the box unticked since the list was filled, so both are
    // checked again before writing.
    if (!ckDipendenzaInEvazione->isChecked() || !ordini::dipendenzaModificabile(dati_, riga)) return;
    const QVariant numero = CBRigaDipendenza->currentData();
    if (!numero.isValid()) return;
    dati_.righe.setValue(riga, "numero_riga_dipendenza_evasione", numero);
    gridRighe->modello()->rigaCambiata(riga);
    labelRigaDipendenza->setText(ordini::testoRigaDipendenza(dati_.righe, numero));
    ImpostaDatiModificati();
}

void TFormOrdiniCliente::creaRegistri() {
    creaRegistroOrdini();
    TFrameRegistroSpalla* r = FrameRegistroSpallaArticoli = aggiungiRegistro(
        "Registro Articoli", "dockRegistroArticoli", "FrameRegistroSpallaArticoli", Qt::RightDockWidgetArea);
    r->Inizializza(false);
    // rilascioRighe reads codice_articolo, descrizione_articolo, codice_unita_misura and
    // articolo_con_dipendenza_in_ordine from a dropped row, so these fields must stay in the list
    // even where no column shows them.
    r->ImpostaCampi("codice_articolo, descrizione_articolo, proprietario_articolo, codice_classe_articolo,"
                    " codice_iva, nome_classe_articolo, codice_unita_misura, prezzo_listino,"
                    " articolo_con_dipendenza_in_ordine");
    r->ImpostaTabella("articoli LEFT JOIN classi_articolo USING (codice_classe_articolo)");
    r->ImpostaCondizioneFissa("NOT coalesce(articolo_obsoleto, false) AND id_tipo_classe_articolo IN (0, 2, 7)");
    r->ImpostaOrdinamento("codice_articolo");
    r->AggiungiColonna("codice_articolo", "Codice", true, true, 100);
    r->AggiungiColonna("descrizione_articolo", "Descrizione", false, true, 250);
    r->AggiungiColonna("proprietario_articolo", "Proprietario Articolo", false, false, 250);
    r->AggiungiColonna("codice_classe_articolo", "Codice Classe Articolo", false, true, 100);
    r->AggiungiColonna("codice_iva", "Cod.Iva", false, true, 70);
    r->AggiungiFiltro("codice_articolo,descrizione_articolo", "Codice o Descrizione Articolo");
    r->AggiungiFiltro("codice_articolo", "Codice Articolo");
    r->AggiungiFiltro("descrizione_articolo", "Descrizione Articolo");
    r->AggiungiFiltro("proprietario_articolo", "Proprietario Articolo");
    r->AggiungiFiltro("codice_classe_articolo,nome_classe_articolo", "Codice o Descrizione Classe Articolo");
    r->Apri();

    FrameRegistroSpallaClienti = aggiungiRegistroClienti("dockRegistroClienti", "FrameRegistroSpallaClienti", true);

    r = FrameRegistroSpallaArticoliAcquistati =
        aggiungiRegistro("Prodotti Acqustati", "dockProdottiAcquistati", "FrameRegistroSpallaArticoliAcquistati",
                         Qt::RightDockWidgetArea);
    r->Inizializza(false);
    r->ImpostaCampi("r.codice_articolo, r.revisione_articolo, a.descrizione_articolo, r.codice_unita_misura,"
                    " o.data_ordine, r.quantita, r.prezzo_unitario, r.sconto_1, r.sconto_2, r.sconto_3, r.sconto_4");
    r->ImpostaTabella("ordini_clienti_righe r JOIN ordini_clienti o USING (id_ordine_cliente)"
                      " JOIN articoli a ON a.codice_articolo = r.codice_articolo");
    // This condition matches nothing, so the registry stays empty until filtraRegistriPerCliente
    // replaces it with the condition of a real customer.
    r->ImpostaCondizioneFissa("1 = 0");
    r->ImpostaOrdinamento("r.codice_articolo");
    r->AggiungiColonna("codice_articolo", "Codice Articolo", true, true, 100);
    r->AggiungiColonna("revisione_articolo", "Rev", false, true, 30);
    r->AggiungiColonna("descrizione_articolo", "Descrizione Articolo", false, true, 120);
    r->AggiungiColonna("data_ordine", "Data", false, true, 70);
    r->AggiungiColonna("quantita", "Qta", false, true, 40);
    r->AggiungiColonna("prezzo_unitario", "Prezzo", false, true, 50);
    r->AggiungiColonna("sconto_1", "Sc1", false, true, 30);
    r->AggiungiColonna("sconto_2", "Sc2", false, true, 30);
    // The filters carry the table alias because codice_articolo exists both in r and in a, and the
    // bare name would be ambiguous in SQL. The columns above use the plain names of the result.
    r->AggiungiFiltro("r.codice_articolo,a.descrizione_articolo", "Codice o Descrizione Articolo");
    r->AggiungiFiltro("r.codice_articolo", "Codice Articolo");
    r->AggiungiFiltro("a.descrizione_articolo", "Descrizione Articolo");
    r->Apri();

    // The three docks on the right share one tab group. The last tab added would otherwise lie in
    // front, so the article registry is raised afterwards.
    auto* articoli = findChild<QDockWidget*>("dockRegistroArticoli");
    tabifyDockWidget(articoli, findChild<QDockWidget*>("dockRegistroClienti"));
    tabifyDockWidget(articoli, findChild<QDockWidget*>("dockProdottiAcquistati"));
    articoli->raise();
}

void TFormOrdiniCliente::creaRegistroOrdini() {
    TFrameRegistroSpalla* r = frameRegistroOrdini = aggiungiRegistro<TFrameRegistroOrdini>(
        "Registro Ordini", "dockRegistroOrdini", "frameRegistroOrdini", Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    r->ImpostaCampi("id_ordine_cliente, data_ordine AS data, nome_soggetto, riferimento_cliente, codice_soggetto");
    r->ImpostaTabella("ordini_clienti JOIN clienti_fornitori USING (codice_soggetto)");
    r->ImpostaOrdinamento("id_ordine_cliente DESC");
    r->AggiungiColonna("id_ordine_cliente", "ID Ordine", true, true, 110);
    r->AggiungiColonna("data", "Data", false, true, 100);
    r->AggiungiColonna("nome_soggetto", "Nome Cliente", false, true, 200);
    r->AggiungiColonna("riferimento_cliente", "Riferimento Cliente", false, false, 120);
    r->AggiungiFiltro("codice_soggetto,nome_soggetto", "Codice o Nome Cliente");
    r->AggiungiFiltro("codice_soggetto", "Codice Cliente");
    r->AggiungiFiltro("nome_soggetto", "Nome Cliente");
    r->AggiungiFiltro("riferimento_cliente", "Riferimento Cliente");
    r->AggiungiFiltro("id_ordine_cliente", "ID Ordine Cliente");
    r->AggiungiFiltro("ordini_clienti.referente", "Referente Cliente");
    // The caption of this entry is what TFrameRegistroOrdini::EseguiFiltro compares. With a
    // different text here, the search would fall back to the generic filter.
    r->AggiungiFiltro(
        DefinizioneRegistro::filtro(ordini::FiltroArticoloContenuto, QString(), {ordini::articoliDellOrdine()}));
    r->AggiungiFiltro("data_ordine", "Data Ordine");
    AssociatedRegistroPrincipale = r;
    // The window opens on the orders still to be fulfilled when at least one line in the database
    // has state 0 or 9, otherwise on the full list, so the first list is not needlessly empty.
    const bool daEvadere = ConnessionePrincipale().scalar<bool>(
        "SELECT EXISTS (SELECT 1 FROM ordini_clienti_righe WHERE stato_riga IN (0, 9))");
    tipologia_ = daEvadere ? ordini::TipoDaEvadere : ordini::TipoTutti;
    editTipologia->setCurrentIndex(tipologia_);
    SelezionaTipologia(tipologia_);
}

// ---- showing ----------------------------------------------------------------------------

void TFormOrdiniCliente::SelezionaTipologia(int indice) {
    // The position in this array is the index in editTipologia, so captions and conditions must
    // keep the same order: 0 "Da Evadere", 1 "Evasi", 2 "Tutti", 3 "In Ritardo". An order with one
    // line in state 0 and one in state 1 appears under both 0 and 1. All four conditions ask for
    // at least one line, so an order without lines is not listed.
    static const SqlLetterale condizioni[] = {
        "EXISTS (SELECT 1 FROM ordini_clienti_righe l WHERE l.id_ordine_cliente = ordini_clienti.id_ordine_cliente"
        " AND l.stato_riga IN (0, 6, 9))",
        "EXISTS (SELECT 1 FROM ordini_clienti_righe l WHERE l.id_ordine_cliente = ordini_clienti.id_ordine_cliente"
        " AND l.stato_riga = 1)",
        "EXISTS (SELECT 1 FROM ordini_clienti_righe l WHERE l.id_ordine_cliente = ordini_clienti.id_ordine_cliente)",
        "EXISTS (SELECT 1 FROM ordini_clienti_righe l WHERE l.id_ordine_cliente = ordini_clienti.id_ordine_cliente"
        " AND l.stato_riga = 0 AND l.data_consegna_prevista < current_date)"};
    // The bound is the last index of the array above and has to grow with it. An invalid index,
    // such as -1 from an empty combo box, leaves the current list as it is.
    if (indice < 0 || indice > 3) return;
    tipologia_ = indice;
    editTipologia->setCurrentIndex(indice);
    labelCorpoOrdine->setText(ordini::didascaliaPannelloRighe(indice));
    frameRegistroOrdini->ImpostaCondizioneFissa(condizioni[indice]);
    frameRegistroOrdini->Apri();
}

void TFormOrdiniCliente::ControllaRitardi() {
    ImageAlarm->setVisible(ConnessionePrincipale().scalar<bool>(
        "SELECT EXISTS (SELECT 1 FROM ordini_clienti_righe WHERE stato_riga = 0 AND data_consegna_prevista < now())"));
}

// An emptied memo stores nothing, not the markup of an empty page.
QTextEdit* TFormOrdiniCliente::creaMemo(QWidget* parent, const char* nome, const char* colonna) {
    return creaMemoTestata(parent, nome, colonna, dati_.testata, [this] { return legami_->caricando(); });
}

void TFormOrdiniCliente::mostraMemo(QTextEdit* memo, const char* colonna) {
    const QString testo = dati_.valoreTestata(colonna);
    // Older orders hold RTF: shown as its text; it is stored as rich text once edited.
    if (!testo.trimmed().startsWith(QLatin1String("{\\rtf"))) {
        mostraMemoTestata(memo, dati_.testata, colonna);
        return;
    }
    // Signals are blocked so that showing converted text does not write it back or mark the order
    // as modified. The stored RTF therefore survives a mere look at the order.
    const QSignalBlocker blocco(memo);
    memo->setPlainText(ConnessionePrincipale().scalar<QString>("SELECT rtf2text(:testo)", {{"testo", testo}}));
}

// Rebuilds the header display from dati_. CaricaOrdine passes the customer data it has just read
// together with the order, which saves further queries; callers that pass nothing make the method
// fetch contacts and panels itself. The row set is bound again first, so that the controls work on
// the current header.
void TFormOrdiniCliente::mostraTestata(const ordini::ClienteOrdine* cliente) {
    legami_->impostaRowSet(&dati_.testata);
    legami_->carica();
    mostraMemo(memoDescrizione, "descrizione");
    mostraMemo(memoNote, "note");
    const int richiamo = Campo(dati_.testata.isEmpty() ? QVariant() : dati_.testata.value(0, "richiamo_acconto"))
                             .asInteger();
    // Qt does not let the checked button of an exclusive pair be unchecked directly, so the pair
    // is cleared through this helper. Then 1 checks "Proporzionale" and 2 checks "A saldo";
    // another value leaves both clear, which a previous order's choice would otherwise prevent.
    deselezionaCoppia(rbRichiamoProporzionale, rbRichiamoASaldo);
    if (richiamo == 1) rbRichiamoProporzionale->setChecked(true);
    if (richiamo == 2) rbRichiamoASaldo->setChecked(true);
    mostraDestinazione();
    if (cliente) {
        mostraReferenti(dati_.codiceSoggetto(), cliente->contatti, cliente->telefono);
        mostraPannelliCondizioni(cliente->pannelli);
    } else {
        caricaReferenti();
        ImpostaPannelliCondizioni(dati_.valoreTestata("termini_pagamento"));
    }
}

void TFormOrdiniCliente::caricaReferenti() {
    // clienteReferenti_ remembers whose contacts are loaded. No customer empties the list, a
    // different one is read from the database, and the same one needs just the phone label
    // refreshed, because the referente may have changed.
    const QString cliente = dati_.codiceSoggetto();
    if (cliente.isEmpty()) {
        mostraReferenti(cliente, {}, QString());
    } else if (cliente != clienteReferenti_) {
        const ordini::ClienteOrdine c = ordini::leggiClienteOrdine(ConnessionePrincipale(), cliente, QString());
        mostraReferenti(cliente, c.contatti, c.telefono);
    } else {
        mostraTelefonoReferente();
    }
}

void TFormOrdiniCliente::mostraReferenti(const QString& cliente, const QList<QPair<QString, QString>>& contatti,
                                         const QString& telefonoDitta) {
    clienteReferenti_ = cliente;
    referenti_ = contatti;
    QStringList nomi;
    for (const auto& [nome, telefono] : referenti_) nomi << nome;
    // The cast is valid because creaTestata gave the completer a QStringListModel. The contacts
    // are stored in referenti_ before the phone label is updated, since that lookup reads them.
    static_cast<QStringListModel*>(editReferente->completer()->model())->setStringList(nomi);
    editTelDitta->setText(telefonoDitta);
    mostraTelefonoReferente();
}

void TFormOrdiniCliente::mostraTelefonoReferente() {
    editTelRef->setText(ordini::telefonoContatto(referenti_, editReferente->text().trimmed()));
}

// The destination subject's addresses, fiscal first, with the stored one selected.
void TFormOrdiniCliente::mostraDestinazione() {
    const QSignalBlocker blocco(editIndirizzoDestinazione);
    editIndirizzoDestinazione->clear();
    labelIndirizzoDestinazione->clear();
    const QString soggetto = dati_.valoreTestata("codice_soggetto_destinazione");
    // The addresses are kept in indirizziDestinazione_ in the same order as the combo box items,
    // so an index of the box is also a row of this set. indirizzoDestinazioneScelto depends on
    // that.
    indirizziDestinazione_ =
        soggetto.isEmpty() ? RowSet() : ordini::indirizziSoggetto(ConnessionePrincipale(), soggetto);
    for (int i = 0; i < indirizziDestinazione_.rowCount(); ++i)
        editIndirizzoDestinazione->addItem(indirizziDestinazione_.at(i, "indirizzo").asString(),
                                           indirizziDestinazione_.at(i, "seriale_indirizzi").asInteger());
    const QVariant seriale =
        dati_.testata.isEmpty() ? QVariant() : dati_.testata.value(0, "seriale_indirizzo_destinazione");
    // A null serial, or one no longer among the addresses, gives -1: nothing is selected and the
    // town label stays empty, while the stored value is left unchanged.
    const int i = seriale.isNull() ? -1 : editIndirizzoDestinazione->findData(Campo(seriale).asInteger());
    editIndirizzoDestinazione->setCurrentIndex(i);
    if (i >= 0) labelIndirizzoDestinazione->setText(ordini::capCittaProvincia(indirizziDestinazione_, i));
}

void TFormOrdiniCliente::indirizzoDestinazioneScelto() {
    const int i = editIndirizzoDestinazione->currentIndex();
    if (dati_.testata.isEmpty() || i < 0 || i >= indirizziDestinazione_.rowCount()) return;
    dati_.testata.setValue(0, "seriale_indirizzo_destinazione", indirizziDestinazione_.value(i, "seriale_indirizzi"));
    // The display is rebuilt from the value just stored, so the town label and the selection come
    // from the same source as after a load.
    mostraDestinazione();
    ImpostaDatiModificati();
}

void TFormOrdiniCliente::mostraRighe() {
    // The new rows give the grid its current row, which shows its dependency.
    const int dipendenze = dipendenzeMostrate_;
    // Refreshing the model may change the current row and so run mostraDipendenza through its
    // signal. The counter saved above shows this: if it has not moved, the dependency is drawn
    // explicitly below, and the work is not done twice.
    gridRighe->modello()->aggiorna();
    const bool dettagli = dati_.vistaDettagli;
    ImpostaRigheModificabili(dettagli);
    for (QAction* a : {FrameNavBarGrigliaRighe->nbiAggiungi, FrameNavBarGrigliaRighe->nbiElimina})
        a->setEnabled(dettagli);
    // Not all positions of the array need to hold an action, hence the null test.
    for (QAction* a : FrameNavBarGrigliaRighe->nbiAusiliario)
        if (a) a->setEnabled(dettagli);
    KvaRowSetModel* m = gridRighe->modello();
    // The standard view has no state to show, so the columns about single deliveries are hidden
    // and the fulfilled quantity takes their place; the detail view does the opposite.
    for (const char* campo : {"rif_riga", "stato", "fatturata", "data_consegna_prevista", "data_spedizione_prevista"})
        m->impostaVisibilita(m->colonnaDi(campo), dettagli);
    m->impostaVisibilita(m->colonnaDi("qta_evasa"), !dettagli);
    pnlOpzioniEvasione->setVisible(dettagli);
    pnlLegenda->setVisible(dettagli);
    if (dipendenzeMostrate_ == dipendenze) mostraDipendenza(gridRighe->rigaCorrente());
    aggiornaTotale();
}

void TFormOrdiniCliente::aggiornaTotale() {
    labelTotale->setText("Totale: " +
                         formati::formattaMaschera(ordini::totaleOrdine(dati_.righe), "€ #,###.00##"));
}

// Returns a line's cached state, style and sub-total for the delegates and the row style. An
// invalid row gives a shared empty entry instead of failing. The reference points into
// vistaRighe_, so it must not be kept beyond the next change of the lines.
const TFormOrdiniCliente::VistaRiga& TFormOrdiniCliente::vistaRiga(int riga) const {
    static const VistaRiga nessuna;
    if (riga < 0 || riga >= dati_.righe.rowCount()) return nessuna;
    // The cache is rebuilt for three reasons: the model's signals have cleared it, so its size no
    // longer fits the lines; the view has changed, which changes the state text; or midnight has
    // passed, which can turn an open line into a late one.
    if (vistaRighe_.size() != size_t(dati_.righe.rowCount()) || vistaDettagliCalcolata_ != dati_.vistaDettagli ||
        QDateTime::currentMSecsSinceEpoch() >= vistaValidaFino_)
        preparaVistaRighe();
    VistaRiga& v = vistaRighe_[size_t(riga)];
    // Worked out when first shown: a long order draws only the lines in sight.
    if (!v.calcolata) calcolaVistaRiga(riga, v);
    return v;
}

void TFormOrdiniCliente::preparaVistaRighe() const {
    // A line's state depends on the day only (its delivery date has no time).
    vistaOggi_ = ConnessionePrincipale().oggi();
    // The limit is the midnight that follows the current day, so a window left open overnight
    // recalculates the states at its first repaint on the next day.
    vistaValidaFino_ = QDateTime(vistaOggi_.addDays(1), QTime(0, 0)).toMSecsSinceEpoch();
    vistaDettagliCalcolata_ = dati_.vistaDettagli;
    // The entries start out as not calculated; vistaRiga fills one when it is first asked for.
    vistaRighe_.assign(size_t(dati_.righe.rowCount()), {});
}

void TFormOrdiniCliente::calcolaVistaRiga(int i, VistaRiga& v) const {
    const RowSet& r = dati_.righe;
    v.calcolata = true;
    v.stato = ordini::statoVisualizzato(r.value(i, "stato_riga"), r.value(i, "data_consegna_prevista"), vistaOggi_,
                                        dati_.vistaDettagli);
    // The style is chosen from the state just calculated, so the state must be set first.
    v.stile = ordini::stileStato(v.stato, ordini::dipendente(r, i));
    v.subTotale = formati::formattaMaschera(ordini::subTotaleRiga(r, i), formati::mascheraValuta());
}

QString TFormOrdiniCliente::stileRiga(int riga) const {
    // The grid leaves out a style the installation does not have.
    return vistaRiga(riga).stile;
}

void TFormOrdiniCliente::ImpostaRigheModificabili(bool Modificabili) {
    gridRighe->modello()->impostaSolaLettura(!Modificabili);
    btnApplicaListino->setVisible(Modificabili);
    // In the standard view an empty function is installed, so the grid has no drop handler. The
    // test at the top of rilascioRighe covers the same case a second time.
    gridRighe->impostaGestoreRilascio(
        Modificabili ? std::function<bool(const PayloadRegistro&, int)>(
                           [this](const PayloadRegistro& p, int) { return rilascioRighe(p); })
                     : std::function<bool(const PayloadRegistro&, int)>());
}

void TFormOrdiniCliente::ImpostaPannelliCondizioni(const QString& CodiceTerminePagamento) {
    mostraPannelliCondizioni(ordini::pannelliCondizioni(ConnessionePrincipale(), CodiceTerminePagamento));
}

void TFormOrdiniCliente::mostraPannelliCondizioni(const ordini::PannelliCondizioni& p) {
    pnl3->setVisible(p.acconto);
    pnl5->setVisible(p.qac);
}

ordini::Condizioni TFormOrdiniCliente::condizioniCorrenti() const {
    // isHidden reports whether the panel itself was switched off. isVisible would also be false
    // when the dock is closed or lies behind another tab, and the conditions would then be checked
    // as if the panels did not apply.
    return ordini::condizioniDa(dati_.testata, {!pnl3->isHidden(), !pnl5->isHidden()});
}

void TFormOrdiniCliente::richiamoCambiato() {
    if (dati_.testata.isEmpty()) return;
    // The two buttons exclude each other, so one test is enough: 1 for "Proporzionale", 2 for "A
    // saldo", the same numbers that mostraTestata reads back.
    dati_.testata.setValue(0, "richiamo_acconto", rbRichiamoProporzionale->isChecked() ? 1 : 2);
    ImpostaDatiModificati();
}

QStringList TFormOrdiniCliente::codiciLista(const std::shared_ptr<ListaLookup>& lista) const {
    QStringList codici;
    for (int i = 0; i < lista->count(); ++i) codici << Campo(lista->codice(i)).asString();
    return codici;
}

// ---- customer --------------------------------------------------------------------------

void TFormOrdiniCliente::ImpostaCliente(const QString& CodiceSoggetto) {
    // The data comes first, because the steps below read the new customer from dati_. The codes
    // offered by the two payment lists are handed over with it, so the function knows which terms
    // and methods the window can show.
    ordini::impostaCliente(ConnessionePrincipale(), dati_, CodiceSoggetto, codiciLista(termini_),
                           codiciLista(modalita_));
    mostraTestata();
    filtraRegistriPerCliente();
    filtraOfferte(CodiceSoggetto);
    ImpostaDatiModificati();
}

void TFormOrdiniCliente::ControllaAffidamento(const QString& CodiceSoggetto) {
    // Errors are caught here and shown as a warning. The customer is already set at this point,
    // and a failed credit check must not look like a failed change of customer. Exposure and
    // unpaid items are reported separately, so two messages can follow each other.
    try {
        const ordini::Affidamento a = ordini::leggiAffidamento(ConnessionePrincipale(), CodiceSoggetto);
        if (const QString m = ordini::messaggioEsposizione(a); !m.isEmpty())
            Dlg::MessaggioDlg(m, Dlg::TipoAttenzione, Dlg::Ok);
        if (const QString m = ordini::messaggioInsoluti(a); !m.isEmpty())
            Dlg::MessaggioDlg(m, Dlg::TipoErrore, Dlg::Ok);
    } catch (const std::exception& e) {
        Dlg::MessaggioDlg("Errore! " + QString::fromUtf8(e.what()), Dlg::TipoAttenzione, Dlg::Ok);
    }
}

void TFormOrdiniCliente::filtraRegistriPerCliente() {
    const QString cliente = dati_.codiceSoggetto();
    // Orders of the same customer one after the other keep the registries as
    // they are; the registries follow the order shown.
    if (cliente.isEmpty() || cliente == clienteFiltrato_) return;
    clienteFiltrato_ = cliente;
    FrameRegistroSpallaArticoli->ImpostaCondizioneFissa(ordini::condizioneArticoliCliente(cliente));
    FrameRegistroSpallaArticoli->RefreshFiltroDifferito();
    FrameRegistroSpallaArticoliAcquistati->ImpostaCondizioneFissa(ordini::condizioneArticoliAcquistati(cliente));
    FrameRegistroSpallaArticoliAcquistati->RefreshFiltroDifferito();
}

bool TFormOrdiniCliente::rilascioCliente(const PayloadRegistro& payload) {
    const std::optional<QString> codice = testata_cliente::clienteRilasciato(payload, FrameRegistroSpallaClienti);
    // In the initial state with an empty header there is no order to receive the customer, and the
    // drop is refused. The database is asked about the order last, after these cheaper tests.
    if (!codice || (Stato() == fgIniziale && dati_.testata.isEmpty())) return false;
    if (!ordini::clienteModificabile(ConnessionePrincipale(), dati_)) return false;
    ImpostaCliente(*codice);
    ControllaAffidamento(*codice);
    return true;
}

// ---- lines ----------------------------------------------------------------------------

bool TFormOrdiniCliente::rilascioRighe(const PayloadRegistro& payload) {
    if (!dati_.vistaDettagli) return false;
    Connection& db = ConnessionePrincipale();
    // The time is read once, so the rows of one drop carry the same timestamp.
    const QDateTime adesso = ConnessionePrincipale().adesso();
    if (payload.registro == FrameRegistroSpallaArticoli->objectName()) {
        for (int i = 0; i < payload.righe.size(); ++i)
            ordini::aggiungiArticolo(db, dati_, Campo(payload.valore(i, "codice_articolo")).asString(),
                                     payload.valore(i, "descrizione_articolo"),
                                     payload.valore(i, "codice_unita_misura"),
                                     Campo(payload.valore(i, "articolo_con_dipendenza_in_ordine")).asBoolean(), adesso);
    } else if (payload.registro == FrameRegistroSpallaOfferte->objectName()) {
        // Dropped offers return the result of their own method and so do not reach the refresh at
        // the end, which serves the two article registries.
        return AggiungiOfferteTrascinate(payload);
    } else if (payload.registro == FrameRegistroSpallaArticoliAcquistati->objectName()) {
        for (int i = 0; i < payload.righe.size(); ++i)
            ordini::aggiungiAcquistato(db, dati_, [&](const char* c) { return payload.valore(i, c); }, adesso);
    } else {
        // A payload from another registry is refused before anything is touched, so the form is
        // not marked as modified.
        return false;
    }
    righeCambiate();
    return true;
}

void TFormOrdiniCliente::righeCambiate() {
    // The model is refreshed as a whole because rows may have been added or removed. For a change
    // inside one row, rigaRiprezzata or rigaCambiata is enough.
    gridRighe->modello()->aggiorna();
    aggiornaTotale();
    ImpostaDatiModificati();
}

void TFormOrdiniCliente::quantitaDigitata(int riga, const QVariant& quantita) {
    // The price may depend on the quantity, so the ordini function updates the line's data first;
    // the row and the total are redrawn from it afterwards.
    ordini::impostaQuantita(ConnessionePrincipale(), dati_, riga, quantita);
    rigaRiprezzata(riga);
}

void TFormOrdiniCliente::articoloDigitato(int riga, const QString& codice) {
    ordini::impostaArticolo(ConnessionePrincipale(), dati_, riga, codice);
    rigaRiprezzata(riga);
}

void TFormOrdiniCliente::rigaRiprezzata(int riga) {
    gridRighe->modello()->rigaCambiata(riga);
    aggiornaTotale();
}

void TFormOrdiniCliente::azioneRiga(ordini::AzioneRiga azione) {
    const int riga = gridRighe->rigaCorrente();
    if (!dati_.vistaDettagli || riga < 0 || riga >= dati_.righe.rowCount()) return;
    // The decision rests on the action, the current state and whether the line has a delivery note
    // or an invoice. It comes back as a message that ends the action, a new state, or neither, in
    // which case nothing happens. Some new states also need a confirmation, and answering No
    // leaves the line unchanged.
    const ordini::EsitoAzione e =
        ordini::azioneRiga(azione, dati_.righe.at(riga, "stato_riga").asInteger(),
                           !dati_.righe.value(riga, "id_ddt_uscita").isNull(),
                           !dati_.righe.value(riga, "id_fattura_vendita").isNull());
    if (!e.messaggio.isEmpty()) {
        Dlg::MessaggioDlg(e.messaggio, Dlg::TipoConferma, Dlg::Ok);
        return;
    }
    if (!e.nuovoStato) return;
    if (e.chiediConferma &&
        Dlg::MessaggioDlg(ordini::DomandaConsideraEvaso, Dlg::TipoConferma, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    ordini::impostaStato(dati_.righe, riga, *e.nuovoStato, ConnessionePrincipale().adesso());
    gridRighe->modello()->rigaCambiata(riga);
    ImpostaDatiModificati();
}

void TFormOrdiniCliente::eliminaRiga() {
    const int riga = gridRighe->rigaCorrente();
    if (!dati_.vistaDettagli || riga < 0 || riga >= dati_.righe.rowCount()) return;
    // The data of the line is captured before the deletion, because afterwards the index belongs
    // to another line and the dependents could not be found any more.
    const ordini::RigaEliminata eliminata = ordini::rigaEliminata(dati_.righe, riga);
    if (!eliminaRigaChiesta(gridRighe, dati_.righe, riga, ordini::rifiutoEliminaRiga(dati_.righe, riga))) return;
    const QList<int> dipendenti = ordini::dopoEliminazioneRiga(dati_, eliminata);
    if (!dipendenti.isEmpty() &&
        Dlg::MessaggioDlg("Ci sono righe dipendenti da quella eliminata, eliminare anche le righe dipenditi?",
                          Dlg::TipoInformazione, Dlg::Si | Dlg::No) == Dlg::EsitoSi)
        for (int i = int(dipendenti.size()) - 1; i >= 0; --i) dati_.righe.deleteRow(dipendenti[i]);
    righeCambiate();
}

void TFormOrdiniCliente::mostraValide() {
    // A provisional order is left alone, because the lines below are read from the database by the
    // order's id. Pending edits are saved first, since the reload replaces the lines in memory.
    if (gestione::eProvvisoria(dati_.id())) return;
    if (dati_.righe.hasPendingUpdates()) actSalvaExecute();
    mostraValide_ = !mostraValide_;
    // An empty list of states means no filter, so the second click brings back the full set of
    // lines. The caption names what the next click will do: "Mostra Tutte" while the filter is on.
    ordini::caricaRighe(ConnessionePrincipale(), dati_, true,
                        mostraValide_ ? ordini::statiValidi(tipologia_) : QVariantList());
    FrameNavBarGrigliaRighe->nbiAusiliario[0]->setText(mostraValide_ ? "Mostra Tutte" : "Mostra Valide");
    mostraRighe();
}

void TFormOrdiniCliente::applicaListino() {
    // The price list is applied to a saved order. If the user declines the save, nothing is
    // changed at all.
    if (DatiModificati()) {
        if (Dlg::MessaggioDlg("L'ordine verrà salvato prima di Applicare il listino", Dlg::TipoConferma,
                              Dlg::Ok | Dlg::Annulla) != Dlg::EsitoOk)
            return;
        salvaDati();
    }
    // The function returns how many lines it changed; with 0 the form is not marked as modified.
    if (ordini::applicaListino(ConnessionePrincipale(), dati_) > 0) righeCambiate();
}

void TFormOrdiniCliente::vistaStandard() {
    if (actSalva->isEnabled() && Dlg::MessaggioDlg("Salvare i dati modificati per l'ordine?", Dlg::TipoConferma,
                                                   Dlg::Si | Dlg::No | Dlg::Annulla) == Dlg::EsitoSi) {
        // A refused save keeps the detail view with its unsaved lines.
        const QSignalBlocker blocco(rbTutteRighe);
        rbTutteRighe->setChecked(true);
        salvaDati();
    }
    ordini::caricaRighe(ConnessionePrincipale(), dati_, false);
    rbOrdineOriginale->setChecked(true);
    mostraRighe();
}

void TFormOrdiniCliente::vistaDettagli() {
    // The lines of a provisional order are not read from the database, so those in memory are
    // kept. The flag is set explicitly for that case, in which nothing has been loaded.
    if (!gestione::eProvvisoria(dati_.id())) ordini::caricaRighe(ConnessionePrincipale(), dati_, true);
    dati_.vistaDettagli = true;
    rbTutteRighe->setChecked(true);
    mostraRighe();
}

void TFormOrdiniCliente::nuovaDataConsegna() {
    // Without lines there is nothing to update, and while the header is loading the date does not
    // come from the user, so the question is not asked in either case.
    if (dati_.testata.isEmpty() || dati_.righe.isEmpty() || legami_->caricando()) return;
    const QDate nuova = editDataConsegna->data();
    // The bound field may already hold the new date, so the comparison uses the value from before
    // the edit. If it is the same day, leaving the field without a change raises no question.
    const QVariant memorizzata = dati_.testata.oldValue(0, "data_consegna_prevista");
    if (!nuova.isValid() || Campo(memorizzata).asDate() == nuova) return;
    if (Dlg::MessaggioDlg("Aggiornare le Righe da Evadere con data Consegna " + nuova.toString("dd/MM/yyyy") + "?",
                          Dlg::TipoConferma, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    if (ordini::aggiornaDateConsegna(dati_, nuova) > 0) {
        gridRighe->modello()->aggiorna();
        ImpostaDatiModificati();
    }
}

// ---- the form protocol ------------------------------------------------------------------

// The order with its lines, in one round trip.
void TFormOrdiniCliente::CaricaOrdine(const QVariant& IdOrdine) {
    // An attribute edit still open belongs to the previous order, so it is cancelled before the
    // data is replaced.
    btnAnnullaAttributiClick();
    // The radio button, not dati_.vistaDettagli, decides which view is loaded, so the user's
    // choice carries over from one order to the next.
    const ordini::ClienteOrdine cliente =
        ordini::carica(ConnessionePrincipale(), dati_, IdOrdine, rbTutteRighe->isChecked());
    mostraTestata(&cliente);
    setWindowTitle("Ordine Cliente " + Campo(IdOrdine).asString());
    // The lines have just been loaded without a state filter, so the flag and the menu caption are
    // set back to match them.
    mostraValide_ = false;
    FrameNavBarGrigliaRighe->nbiAusiliario[0]->setText("Mostra Valide");
    mostraRighe();
}

std::vector<Istruzione> TFormOrdiniCliente::istruzioniDocumento(const QVariant& id) const {
    // The view is taken from the same button as in CaricaOrdine. The two must agree, or these
    // statements would describe a different set of lines from the one that is loaded.
    return ordini::istruzioniCarica(id, rbTutteRighe->isChecked());
}

void TFormOrdiniCliente::caricaDocumento(const QVariant& id) {
    CaricaOrdine(id);
    filtraRegistriPerCliente();
}

void TFormOrdiniCliente::disegnaNuovo() { ordini::nuovo(ConnessionePrincipale(), dati_, ConnessionePrincipale().oggi()); }

void TFormOrdiniCliente::mostraDocumento() {
    mostraTestata();
    mostraRighe();
}

bool TFormOrdiniCliente::actNuovoExecute() {
    // The base method may refuse, for instance by returning false before a new order is begun; the
    // payment terms are reloaded after it succeeds.
    if (!TFormDocumento::actNuovoExecute()) return false;
    termini_->ricarica();
    return true;
}

void TFormOrdiniCliente::mostraNuovo() {
    mostraTestata();
    // A new order is edited in the detail view, and the standard view is disabled until
    // documentoSalvato or actAnnullaExecute enables it again. The button is set before mostraRighe
    // redraws the lines.
    rbTutteRighe->setChecked(true);
    rbOrdineOriginale->setEnabled(false);
    mostraRighe();
    pcOrdine->setCurrentIndex(0);
}

void TFormOrdiniCliente::preparaSalvataggio() {
    try {
        // The callback returns nothing, so the warning about lines with a zero price informs the
        // user and cannot by itself stop the save.
        ordini::preparaSalvataggio(ConnessionePrincipale(), dati_, condizioniCorrenti(), [] {
            Dlg::MessaggioDlg("Attenzione righe con prezzo nullo", Dlg::TipoInformazione, Dlg::Ok);
        });
    } catch (const gestione::EValidazioneControllo&) {
        // The rejected field can be in the conditions dock, which may be closed, floating or
        // behind another tab, so the dock is brought to the front. The exception is then thrown
        // again unchanged, so the save is still refused.
        dpPieDipagina->setFloating(false);
        dpPieDipagina->show();
        dpPieDipagina->raise();
        throw;
    }
}

void TFormOrdiniCliente::documentoSalvato(const QVariant&) {
    // The order now has stored lines, so the standard view that mostraNuovo disabled can be
    // offered again.
    rbOrdineOriginale->setEnabled(true);
    termini_->ricarica();
    btnApplicaListino->setVisible(dati_.vistaDettagli);
    FrameRegistroSpallaOfferte->RefreshFiltro();   // offers taken or given back
}

void TFormOrdiniCliente::modificheAnnullate() {
    // An attribute edit refers to lines that the cancellation has replaced, so it is closed too,
    // and the offers are filtered again without a customer.
    btnAnnullaAttributiClick();
    filtraOfferte(QString());
}

void TFormOrdiniCliente::ricaricaDocumento(const QVariant& id) { CaricaOrdine(id); }

void TFormOrdiniCliente::actAnnullaExecute() {
    // The button is enabled before the base method runs, so a cancelled new order does not leave
    // the standard view locked for the next order.
    rbOrdineOriginale->setEnabled(true);
    TFormDocumento::actAnnullaExecute();
}

bool TFormOrdiniCliente::eliminazioneConfermata(const QVariant& id) {
    if (Dlg::MessaggioDlg("Confermi Cancellazione Ordine?", Dlg::TipoConferma, Dlg::Si | Dlg::No | Dlg::Annulla) !=
        Dlg::EsitoSi)
        return false;
    // A link to a planned job does not forbid the deletion, but it needs a second, explicit Yes.
    // The query runs after the first question has been confirmed.
    if (ordini::haLegamiPianificazione(ConnessionePrincipale(), id) &&
        Dlg::MessaggioDlg("Eliminare ordine collegato a Commessa Pianificata?", Dlg::TipoAttenzione,
                          Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return false;
    // Fulfilled lines stop the deletion whatever was answered above. The exception carries the
    // message to the user, where a plain false would end the action in silence.
    if (dati_.righeMostrateIn({ordini::Evasa})) throw EKvaValidation(ordini::MessaggioRigheEvase);
    return true;
}

void TFormOrdiniCliente::eliminaDocumento(const DocumentoBloccato& documento) { ordini::elimina(documento); }

QVariant TFormOrdiniCliente::versioneLetta() const { return dati_.versione; }

void TFormOrdiniCliente::documentoEliminato() {
    FrameRegistroSpallaOfferte->RefreshFiltro();
    frameRegistroOrdini->RefreshFiltro();
}

void TFormOrdiniCliente::SetStato(TFormGestioneStato Value) {
    TFormDocumento::SetStato(Value);
    // The base method sets the controls for the new state; the list selector is enabled after it,
    // so the user can change the list in any state.
    editTipologia->setEnabled(true);
}

void TFormOrdiniCliente::AggiornaDati() {
    TFormDocumento::AggiornaDati();
    // The lookup lists are reloaded before the contacts and addresses. Clearing clienteReferenti_
    // below is what forces the reading: with the same customer still remembered, caricaReferenti
    // would refresh just the phone label.
    legami_->ricaricaListe();
    clienteReferenti_.clear();   // the contacts and addresses are read again
    caricaReferenti();
    mostraDestinazione();
    ControllaRitardi();
}

void TFormOrdiniCliente::PosizionaSuRecord(const QString& Campo, const QVariant& Valore, int Indice) {
    // The list is switched before the base method looks for the record, because the registry's
    // fixed condition limits what can be found. An index outside 0 to 2 keeps the list now
    // selected.
    if (Indice >= 0 && Indice <= 2) SelezionaTipologia(Indice);
    TFormDocumento::PosizionaSuRecord(Campo, Valore, Indice);
}

// The fulfilment workbench on this order's customer (a window of another part
// of the program, driven through its invokable entry point).
void TFormOrdiniCliente::ApriEvasioneOrdini() {
    QWidget* w = registroFinestre().crea(ClasseEvasioneOrdini, this);
    if (!w) return;
    w->show();
    // The method is called by name, so the compiler does not check it: "ApriPerCliente" must be
    // invokable and take two QString values, code and name. The direct connection runs it before
    // this function returns.
    QMetaObject::invokeMethod(w, "ApriPerCliente", Qt::DirectConnection, Q_ARG(QString, dati_.codiceSoggetto()),
                              Q_ARG(QString, dati_.valoreTestata("nome_soggetto")));
}
