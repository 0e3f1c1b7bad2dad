/*
 * Edits one internal production order at a time: dati_ holds its header and rows, the header
 * fields reach it through legami_ and the rows through gridRighe. Loading, saving and planning
 * rules sit in the ordiniInterni functions, after which mostraTestata and mostraRighe bring the
 * widgets back in line with the row sets. The grids and the header binding keep pointers into row
 * sets that are members of the form, so a refresh must follow a change of data and the destructor
 * detaches them first. Windows and services of other subsystems are looked up by name in
 * registroFinestre(), and their buttons stay hidden when the name is not registered.
 */
#include "production/ordiniinterni/TFormOrdiniInterni.h"
#include "core/PannelloAutoNascosto.h"
#include "core/TFrameRegistroSpallaConFiltro.h"
#include "core/ControlliEdit.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/EditorLookup.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "core/report/KvaReport.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include "production/commesse/StampaBolleIDPPP.h"
#include "shared_units/KvaDBUtils.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
using gestione::ChiaveProvvisoria;

// Lookup key in registroFinestre(): creaPulsanti tests it to show the button and btnPianificaClick
// fetches the function with it, so whoever registers the service must use exactly this text.
const QString TFormOrdiniInterni::ServizioPianificazioneProduzione =
    QStringLiteral("TFormPianificazioneProduzione.CreateConRicalcoloSaldo");
const QString TFormOrdiniInterni::ServizioEtichettaLottoProduzione =
    QStringLiteral("TDataModuleStampaLottoIngresso.StampaEtichettaLottoProduzione");

namespace {

// Used both as the name of the article register in creaRegistri and as the value rilascioRighe
// expects in payload.registro. A different text on one side would make article drops be refused.
const QString OrdiniInterniArticoli = QStringLiteral("FrameRegistroSpallaArticoli");

// The hourglass for as long as it lives, whatever happens meanwhile.
struct OrdiniInterniClessidra {
    // Qt stacks override cursors, so one construction must be matched by one restore. With two of
    // these nested, the hourglass stays until the outer one ends.
    OrdiniInterniClessidra() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~OrdiniInterniClessidra() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// The order of the steps matters: the binding object, the article list and the row sets must exist
// before the widgets that point to them, and the registers before SetStato, which consults one of
// them.
TFormOrdiniInterni::TFormOrdiniInterni(QWidget* owner) : TFormGestione(owner) {
    setObjectName("TFormOrdiniInterni");
    setWindowTitle("Ordini Interni");
    legami_ = new LegameCampi(this);
    // Shared by the lookup of the row grid, so creaRighe needs it ready. It admits articles by
    // class type, a different test from the one used by the article register in creaRegistri.
    articoli_ = ListaLookup::crea(ConnessionePrincipale(),
                                  "SELECT codice_articolo, descrizione_articolo, codice_unita_misura FROM articoli"
                                  " JOIN classi_articolo USING (codice_classe_articolo)"
                                  " WHERE id_tipo_classe_articolo IN (0, 2, 7) ORDER BY codice_articolo",
                                  "codice_articolo", "descrizione_articolo");
    // A null id stands for no order. actEliminaExecute repeats these two reads to bring the form
    // back to the same condition after a deletion.
    dati_.testata = ordiniInterni::leggiTestata(ConnessionePrincipale(), QVariant());
    dati_.righe = ordiniInterni::leggiRighe(ConnessionePrincipale(), QVariant());
    auto* layout = new QVBoxLayout(AreaGestione());
    creaTestata();
    // creaTestata keeps no pointer to its box, so the layout finds it by object name. The text
    // here must equal the one set there, otherwise findChild yields null; the same holds for the
    // rows box below.
    layout->addWidget(findChild<QGroupBox*>("dpDatiAnagrafici"));
    creaRighe();
    layout->addWidget(findChild<QGroupBox*>("dpRigheOrdine"), 1);
    creaPulsanti();
    creaRegistri();
    creaGiacenze();
    creaStaccati();
    // These are the names given to the docks by creaRegistri, creaGiacenze and creaStaccati, which
    // is why the declaration comes after those calls.
    PannelloAutoNascosto::Dichiara(this, {
        {"dpRegistroArticoli", Qt::RightDockWidgetArea},
        {"dpGiacenze", Qt::BottomDockWidgetArea},
        {"dpStampaStaccati", Qt::BottomDockWidgetArea},
    });
    mostraTestata();
    mostraRighe();
    // Comes after the widgets are filled, so that a change signal raised while loading does not
    // leave the untouched form marked as modified.
    SetDatiModificati(false);
    SetStato(fgIniziale);
    // Takes nine tenths of the usable desktop in both directions: an available area of 1920 by
    // 1040 gives a window of 1728 by 936.
    if (const QScreen* s = screen()) resize(s->availableGeometry().size() * 0.9);
}

TFormOrdiniInterni::~TFormOrdiniInterni() {
    // Child widgets are deleted by the base destructor, after dati_, giacenze_ and staccati_ have
    // gone. Detaching now keeps grids and bindings from holding pointers to destroyed row sets.
    gridRighe->impostaRowSet(nullptr);
    gridGiacenze->impostaRowSet(nullptr);
    tvStaccatiRaggruppati->impostaRowSet(nullptr);
    legami_->impostaRowSet(nullptr);
}

// ---- building --------------------------------------------------------------------------

void TFormOrdiniInterni::creaTestata() {
    auto* box = new QGroupBox("Dati Anagrafici", AreaGestione());
    box->setObjectName("dpDatiAnagrafici");
    auto* f = new QFormLayout(box);
    // Adds a labelled row to the form and returns the label, because the binding calls below take
    // the label together with its field.
    auto riga = [&](const QString& etichetta, QWidget* w) {
        auto* l = new QLabel(etichetta, box);
        f->addRow(l, w);
        return l;
    };
    editIdOrdine = new QLineEdit(box);
    editIdOrdine->setObjectName("editIdOrdine");
    // The number is not typed by the user: saving can draw one, and the binding then shows what
    // the header holds.
    editIdOrdine->setReadOnly(true);
    editDescrizione = new QLineEdit(box);
    editDescrizione->setObjectName("editDescrizione");
    editDataInizio = new KvaEditData(box);
    editDataInizio->setObjectName("editDataInizio");
    editDataFine = new KvaEditData(box);
    editDataFine->setObjectName("editDataFine");
    legami_->testo(editIdOrdine, "id_ordine_interno", riga("Id ordine interno", editIdOrdine)).larghezzaCaratteri(12);
    legami_->testo(editDescrizione, "descrizione_ordine", riga("Descrizione Ordine", editDescrizione));
    legami_->data(editDataInizio, "data_inizio_periodo", riga("Data Inizio Periodo", editDataInizio));
    legami_->data(editDataFine, "data_fine_periodo", riga("Data Fine Periodo", editDataFine));
    // One connection covers the bound fields, since legami_ reports an edit in whichever of them
    // it happens.
    connect(legami_, &LegameCampi::modificato, this, [this] { ImpostaDatiModificati(); });
}

void TFormOrdiniInterni::creaRighe() {
    auto* box = new QGroupBox("Righe Ordine", AreaGestione());
    box->setObjectName("dpRigheOrdine");
    auto* h = new QHBoxLayout(box);
    gridRighe = new KvaGriglia(box, "gridRigheDBTableView1");
    FrameNavBarGrigliaRighe = new TFrameNavBarGriglia(box);
    FrameNavBarGrigliaRighe->setObjectName("FrameNavBarGrigliaRighe");
    h->addWidget(FrameNavBarGrigliaRighe);
    h->addWidget(gridRighe, 1);
    // The grid keeps this address for its whole life. Loading an order replaces the content of
    // dati_.righe and not the object, so the pointer stays good and mostraRighe just has to
    // refresh the model.
    gridRighe->impostaRowSet(&dati_.righe);
    gridRighe->impostaSelezioneMultipla(true);
    // The lookup refers to the same list object as articoli_, so the reload in AggiornaDati
    // reaches the grid without rebuilding the columns.
    auto articolo = std::make_shared<LookupGriglia>(LookupGriglia{
        .lista = articoli_, .colonne = {{"codice_articolo", "Codice"}, {"descrizione_articolo", "Descrizione"}}});
    auto revisione = revisioni_.lookup("Rev.");
    gridRighe->modello()->impostaColonne({
        {.campo = "numero_riga", .didascalia = "Riga", .modificabile = false, .visibile = false},
        {.campo = "codice_articolo", .didascalia = "Codice Articolo", .larghezza = 120, .lookup = articolo},
        {.campo = "revisione_articolo", .didascalia = "Rev.", .larghezza = 40, .lookup = revisione},
        {.campo = "descrizione_articolo", .didascalia = "Descrizione", .larghezza = 250},
        {.campo = "codice_unita_misura", .didascalia = "UM", .larghezza = 40},
        {.campo = "quantita", .didascalia = "Quantità", .larghezza = 70},
        {.campo = "data_termine", .didascalia = "Data Termine", .larghezza = 90},
        {.campo = "pianificato", .didascalia = "Pianificato", .modificabile = false, .larghezza = 70},
        {.campo = "data_avvio", .didascalia = "Data Avvio Commessa", .modificabile = false, .larghezza = 110},
        {.campo = "chiusa", .didascalia = "Chiusa", .modificabile = false, .larghezza = 50},
    });
    KvaRowSetModel* m = gridRighe->modello();
    // The column argument is ignored: a planned row refuses edits as a whole, including columns
    // declared editable above.
    m->impostaModificabilita([this](int riga, int) { return !ordiniInterni::rigaPianificata(dati_.righe, riga); });
    m->impostaStileRiga([this](int riga) { return stileRiga(riga); });
    // Defaults are computed from the whole of dati_, header included, which is why the row set
    // handed in by the model is left unnamed.
    m->impostaNuovaRiga([this](RowSet&, int riga) { ordiniInterni::valoriNuovaRiga(dati_, riga); });
    connect(m, &KvaRowSetModel::datiModificati, this, [this] { ImpostaDatiModificati(); });
    connect(m, &KvaRowSetModel::cellaModificata, this, [this](int riga, const QString& campo) {
        // Of the edited columns, the article code alone has consequences for the rest of the row.
        // The range check drops a notice about a row that is no longer in the row set.
        if (campo == "codice_articolo" && riga < dati_.righe.rowCount())
            eseguiProtetto([&] { articoloDigitato(riga, dati_.righe.at(riga, "codice_articolo").asString()); });
    });
    // Double-clicking a planned row explains why it cannot be edited; the returned bool is not
    // needed here. rigaSorgente translates the view index, since sorting or grouping can place a
    // row elsewhere than in the row set.
    connect(gridRighe->vista(), &QTreeView::doubleClicked, this,
            [this](const QModelIndex& i) { verificaModificaRiga(gridRighe->rigaSorgente(i)); });
    // Planned and unplanned rows allow different actions, so moving to another row must
    // re-evaluate them.
    connect(gridRighe, &KvaGriglia::rigaCorrenteCambiata, this, [this] { aggiornaAzioniRiga(); });
    gridRighe->impostaGestoreRilascio([this](const PayloadRegistro& p, int) { return rilascioRighe(p); });
    FrameNavBarGrigliaRighe->ImpostaGriglia(gridRighe);
    creaBarraRighe();
}

void TFormOrdiniInterni::creaBarraRighe() {
    TFrameNavBarGriglia* bar = FrameNavBarGrigliaRighe;
    // Removes every receiver of the delete action's triggered signal, so that eliminaRiga runs in
    // their place and can refuse a planned row. With an older connection left in, the row could be
    // deleted without that check.
    disconnect(bar->nbiElimina, &QAction::triggered, nullptr, nullptr);
    connect(bar->nbiElimina, &QAction::triggered, this, [this] { eseguiProtetto([this] { eliminaRiga(); }); });
    const std::pair<int, const char*> voci[] = {
        {0, "Stampa Lotto"}, {1, "Annulla Pianific."}, {2, "Riattiva Riga"}, {3, "Evadi Riga"}, {4, "Stampa Staccati"}};
    for (const auto& [i, testo] : voci) bar->nbiAusiliario[size_t(i)]->setText(testo);
    // Without the label service there is nothing to call, so the action is hidden; stampaLotto
    // still checks, because it fetches the service again.
    bar->nbiAusiliario[0]->setVisible(registroFinestre().haServizio(ServizioEtichettaLottoProduzione));
    bar->nbiAusiliario[1]->setVisible(true);
    bar->nbiAusiliario[4]->setVisible(true);
    // Connects an auxiliary action by its index in nbiAusiliario. The function is captured by
    // value because the connection outlives this call, and it runs through eseguiProtetto like the
    // other commands of the form.
    auto azione = [this, bar](int i, std::function<void()> f) {
        connect(bar->nbiAusiliario[size_t(i)], &QAction::triggered, this, [this, f] { eseguiProtetto(f); });
    };
    azione(0, [this] { stampaLotto(); });
    azione(1, [this] { annullaPianificazione(); });
    azione(4, [this] { stampaStaccatiRiga(); });
}

void TFormOrdiniInterni::creaPulsanti() {
    // Takes the handler as a member pointer, so one helper serves commands with the same
    // signature. Visibility is decided once, here: a window or service registered after the form
    // is built does not make its button appear.
    auto pulsante = [this](const char* nome, const QString& testo, bool visibile, void (TFormOrdiniInterni::*f)()) {
        auto* a = barraGestione->addAction(testo);
        a->setObjectName(nome);
        a->setVisible(visibile);
        connect(a, &QAction::triggered, this, [this, f] { eseguiProtetto([this, f] { (this->*f)(); }); });
        return a;
    };
    const RegistroFinestre& r = registroFinestre();
    btnPianifica = pulsante("btnPianifica", "Pianifica", r.haServizio(ServizioPianificazioneProduzione),
                            &TFormOrdiniInterni::btnPianificaClick);
    btnAvanzamentoProduzione = pulsante("btnAvanzamentoProduzione", "Mostra Avanzamento",
                                        r.haFinestra("TFormVisualizzazioneProduzioneArticoli"),
                                        &TFormOrdiniInterni::btnAvanzamentoProduzioneClick);
    // The window name is obtained through the database connection rather than fixed in code, and
    // btnPianificazionePeriodicaClick asks for it again when it opens the window.
    btnPianificazionePeriodica =
        pulsante("btnPianificazionePeriodica", "Pianificazione Periodica",
                 r.haFinestra(ordiniInterni::finestraPianificazionePeriodica(ConnessionePrincipale())),
                 &TFormOrdiniInterni::btnPianificazionePeriodicaClick);
    btnAssegnaRisorseUmane = pulsante("btnAssegnaRisorseUmane", "Assegna Risorse Umane",
                                      r.haFinestra("TFormAssegnaRisorseABolle"),
                                      &TFormOrdiniInterni::btnAssegnaRisorseUmaneClick);
}

void TFormOrdiniInterni::creaRegistri() {
    TFrameRegistroSpalla* r = FrameRegistroSpallaOrdini = aggiungiRegistro(
        "Registro Ordini Interni", "dpRegistroOrdini", "FrameRegistroSpallaOrdini", Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    // The aliases data_inizio and data_fine are the names the columns below refer to, so they must
    // change together. date_trunc drops the time of day: 14:30 becomes 00:00 of the same day.
    r->ImpostaCampi("id_ordine_interno, descrizione_ordine, date_trunc('day',data_inizio_periodo) AS data_inizio,"
                    " date_trunc('day',data_fine_periodo) AS data_fine");
    r->ImpostaTabella("ordini_interni");
    r->ImpostaOrdinamento("id_ordine_interno DESC");
    r->AggiungiColonna("id_ordine_interno", "ID Ordine", true, true, 40);
    r->AggiungiColonna("descrizione_ordine", "Descrizione", false, true, 110);
    r->AggiungiColonna("data_inizio", "Data Inizio ", false, true, 80);
    r->AggiungiColonna("data_fine", "Data Fine ", false, true, 80);
    r->AggiungiFiltro("id_ordine_interno,descrizione_ordine", "ID o Descrizione Ordine");
    AssociatedRegistroPrincipale = r;
    r->Apri();

    r = FrameRegistroSpallaArticoli = aggiungiRegistro<TFrameRegistroSpallaConFiltro>(
        "Registro Articoli", "dpRegistroArticoli", OrdiniInterniArticoli, Qt::RightDockWidgetArea);
    r->Inizializza(false);
    r->ImpostaCampi("codice_articolo,descrizione_articolo,codice_classe_articolo,nome_classe_articolo,"
                    "codice_unita_misura");
    r->ImpostaTabella("articoli JOIN classi_articolo USING (codice_classe_articolo)");
    // Offers just the articles flagged genera_distinta. The grid's lookup filters on the article
    // class type instead, so a code may be found in one list and missing from the other.
    r->ImpostaCondizioneFissa("genera_distinta=true");
    r->ImpostaOrdinamento("codice_articolo");
    r->AggiungiColonna("codice_articolo", "Codice", true, true, 100);
    r->AggiungiColonna("descrizione_articolo", "Descrizione", false, true, 250);
    r->AggiungiColonna("codice_classe_articolo", "Codice Classe Articolo", false, true, 100);
    r->AggiungiFiltro("codice_articolo,descrizione_articolo", "Codice o Descrizione Articolo");
    r->AggiungiFiltro("codice_articolo", "Codice Articolo");
    r->AggiungiFiltro("descrizione_articolo", "Descrizione Articolo");
    r->AggiungiFiltro("codice_classe_articolo,nome_classe_articolo", "Codice o Descrizione Classe Articolo");
    r->Apri();
}

void TFormOrdiniInterni::creaGiacenze() {
    dpGiacenze = new QDockWidget("Giacenze", this);
    dpGiacenze->setObjectName("dpGiacenze");
    auto* corpo = new QWidget(dpGiacenze);
    auto* v = new QVBoxLayout(corpo);
    btnGiacenza = new QPushButton("Calcola Giacenze", corpo);
    btnGiacenza->setObjectName("btnGiacenza");
    gridGiacenze = new KvaGriglia(corpo, "gridGiacenze");
    // btnGiacenzaClick assigns its result to this same member, so the grid needs a model refresh
    // afterwards and not a new binding.
    gridGiacenze->impostaRowSet(&giacenze_);
    gridGiacenze->modello()->impostaSolaLettura(true);
    gridGiacenze->modello()->impostaColonne({{.campo = "codice_articolo", .didascalia = "Articolo", .larghezza = 120},
                                             {.campo = "revisione_articolo", .didascalia = "Rev", .larghezza = 40},
                                             {.campo = "giacenza", .didascalia = "Giacenza", .larghezza = 80}});
    v->addWidget(btnGiacenza);
    v->addWidget(gridGiacenze, 1);
    dpGiacenze->setWidget(corpo);
    addDockWidget(Qt::BottomDockWidgetArea, dpGiacenze);
    connect(btnGiacenza, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { btnGiacenzaClick(); }); });
}

void TFormOrdiniInterni::creaStaccati() {
    dpStampaStaccati = new QDockWidget("Stampa Staccati", this);
    dpStampaStaccati->setObjectName("dpStampaStaccati");
    auto* corpo = new QWidget(dpStampaStaccati);
    auto* v = new QVBoxLayout(corpo);
    pnlPulsantiStaccati = new QWidget(corpo);
    pnlPulsantiStaccati->setObjectName("pnlPulsantiStaccati");
    // The panel has no layout to size it, so the height is stated by hand: 4 pixels above the
    // buttons, 28 for the buttons and 4 below make 36.
    pnlPulsantiStaccati->setMinimumHeight(36);
    // With no layout, a resize of the panel has to be caught in eventFilter, which places the
    // buttons again.
    pnlPulsantiStaccati->installEventFilter(this);
    auto pulsante = [this](const char* nome, const QString& testo) {
        auto* b = new QPushButton(testo, pnlPulsantiStaccati);
        b->setObjectName(nome);
        return b;
    };
    btnCalcola = pulsante("btnCalcola", "Calcola");
    btnStampaStaccatiRaggruppati = pulsante("btnStampaStaccatiRaggruppati", "Stampa");
    btnStampaJVQ = pulsante("btnStampaJVQ", "Stampa JVQ");
    auto* opzioni = new QHBoxLayout;
    ckFiltraStaccati = new QCheckBox("Filtra", corpo);
    ckFiltraStaccati->setObjectName("ckFiltraStaccati");
    ckRaggruppaStaccati = new QCheckBox("Raggruppa", corpo);
    ckRaggruppaStaccati->setObjectName("ckRaggruppaStaccati");
    editFiltroStaccati = new QLineEdit(corpo);
    editFiltroStaccati->setObjectName("editFiltroStaccati");
    // The filter text and the grouping choice start hidden because their check boxes start
    // unchecked; the toggled handlers below keep each pair in step.
    editFiltroStaccati->setVisible(false);
    cbRaggruppaStaccati = new QComboBox(corpo);
    cbRaggruppaStaccati->setObjectName("cbRaggruppaStaccati");
    cbRaggruppaStaccati->setVisible(false);
    // The order of this list is the order on screen, with each check box directly before the
    // control it reveals.
    for (QWidget* w : std::initializer_list<QWidget*>{ckFiltraStaccati, editFiltroStaccati, ckRaggruppaStaccati,
                                                      cbRaggruppaStaccati})
        opzioni->addWidget(w);
    opzioni->addStretch(1);
    tvStaccatiRaggruppati = new KvaGriglia(corpo, "tvStaccatiRaggruppati");
    tvStaccatiRaggruppati->impostaRowSet(&staccati_);
    tvStaccatiRaggruppati->modello()->impostaSolaLettura(true);
    tvStaccatiRaggruppati->modello()->impostaColonne({
        {.campo = "codice_articolo", .didascalia = "Articolo", .larghezza = 110},
        {.campo = "revisione_articolo", .didascalia = "Rev", .larghezza = 35},
        {.campo = "codice_commessa", .didascalia = "Commessa", .larghezza = 90},
        {.campo = "codice_attivita", .didascalia = "Attività", .larghezza = 70},
        {.campo = "fase", .didascalia = "Fase", .larghezza = 40},
        {.campo = "codice_bolla_lavoro", .didascalia = "Bolla di Lavoro", .larghezza = 90},
        {.campo = "data_inizio_prevista", .didascalia = "Inizio", .larghezza = 80},
        {.campo = "data_fine_prevista", .didascalia = "Fine", .larghezza = 80},
        {.campo = "codice_risorsa_tecnologica", .didascalia = "Risorsa", .larghezza = 70},
        {.campo = "codice_classe_risorsa", .didascalia = "Classe Risorsa", .larghezza = 70},
        {.campo = "descrizione_classe_risorsa", .didascalia = "Descrizione Classe", .larghezza = 120},
        {.campo = "quantita_totale", .didascalia = "Qta", .larghezza = 50},
        {.campo = "tempo_attivita", .didascalia = "Ore Richieste", .larghezza = 70, .formato = {.maschera = "0.##"},
         .somma = TipoSomma::Somma},
        {.campo = "codice_commessa_padre", .didascalia = "Comm. Padre", .larghezza = 90},
        {.campo = "codice_articolo_padre", .didascalia = "Articolo Padre", .larghezza = 110},
        {.campo = "diametro", .didascalia = "Diametro", .larghezza = 60},
    });
    // The footer is there for the total of tempo_attivita, the one column above that declares a
    // sum.
    tvStaccatiRaggruppati->mostraPiede(true);
    // Read back from the model, so the columns must be set first and the choices follow them. The
    // caption is what the user sees, while the field name travels as item data and is what
    // raggruppa receives.
    for (const ColonnaGriglia& c : tvStaccatiRaggruppati->modello()->colonne())
        cbRaggruppaStaccati->addItem(c.didascalia, c.campo);
    v->addWidget(pnlPulsantiStaccati);
    v->addLayout(opzioni);
    v->addWidget(tvStaccatiRaggruppati, 1);
    dpStampaStaccati->setWidget(corpo);
    addDockWidget(Qt::BottomDockWidgetArea, dpStampaStaccati);
    disponiPulsantiStaccati();
    connect(btnCalcola, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { btnCalcolaClick(); }); });
    // Both print buttons go through stampaRaggruppata and differ just in the selection: Taglio
    // here, NonTaglio for the other.
    connect(btnStampaStaccatiRaggruppati, &QPushButton::clicked, this, [this] {
        eseguiProtetto([this] { stampaRaggruppata(ordiniInterni::SelezioneStaccati::Taglio); });
    });
    connect(btnStampaJVQ, &QPushButton::clicked, this, [this] {
        eseguiProtetto([this] { stampaRaggruppata(ordiniInterni::SelezioneStaccati::NonTaglio); });
    });
    // Unchecking empties the text so that hidden rows come back. The explicit filtraStaccati call
    // is needed because clear() emits no textChanged when the field is already empty.
    connect(ckFiltraStaccati, &QCheckBox::toggled, this, [this](bool b) {
        editFiltroStaccati->setVisible(b);
        if (!b) editFiltroStaccati->clear();
        filtraStaccati();
    });
    connect(editFiltroStaccati, &QLineEdit::textChanged, this, [this] { filtraStaccati(); });
    // Grouping is by a single field, the one currently chosen in the combo box; an empty list
    // removes it.
    connect(ckRaggruppaStaccati, &QCheckBox::toggled, this, [this](bool b) {
        cbRaggruppaStaccati->setVisible(b);
        tvStaccatiRaggruppati->raggruppa(b ? QStringList{cbRaggruppaStaccati->currentData().toString()}
                                           : QStringList{});
    });
    // The activated signal comes from a choice made by the user, not from filling the box in code.
    connect(cbRaggruppaStaccati, &QComboBox::activated, this, [this] {
        if (ckRaggruppaStaccati->isChecked())
            tvStaccatiRaggruppati->raggruppa({cbRaggruppaStaccati->currentData().toString()});
    });
}

// Three buttons from the left edge at 16 pixels, 160 wide, 16 apart.
void TFormOrdiniInterni::disponiPulsantiStaccati() {
    // The left edges come out at 16, 192 and 368, so the last button ends at 528; a narrower panel
    // cuts it off.
    int x = 16;
    for (QPushButton* b : {btnCalcola, btnStampaStaccatiRaggruppati, btnStampaJVQ}) {
        b->setGeometry(x, 4, 160, 28);
        x += 160 + 16;
    }
}

bool TFormOrdiniInterni::eventFilter(QObject* oggetto, QEvent* evento) {
    // The event is observed and not consumed: it still goes to the base class, whose result is
    // returned.
    if (oggetto == pnlPulsantiStaccati && evento->type() == QEvent::Resize) disponiPulsantiStaccati();
    return TFormGestione::eventFilter(oggetto, evento);
}

// Hides rows in the view and leaves staccati_ whole, so clearing the text restores them without
// another query. Printing does not depend on it, because stampaRaggruppata reads its own data.
void TFormOrdiniInterni::filtraStaccati() {
    const QString testo = editFiltroStaccati->text().trimmed();
    QTreeView* vista = tvStaccatiRaggruppati->vista();
    KvaRowSetModel* m = tvStaccatiRaggruppati->modello();
    for (int riga : tvStaccatiRaggruppati->righeVisualizzate()) {
        // An empty filter counts as a match from the start, which skips the column scan and shows
        // the row again.
        bool trovato = testo.isEmpty();
        // Compares the text as displayed, ignoring case, and stops at the first column that
        // contains it: typing 12 keeps a row with 12 anywhere in its order code, quantity or
        // another column.
        for (int c = 0; c < m->columnCount() && !trovato; ++c)
            trovato = m->index(riga, c).data().toString().contains(testo, Qt::CaseInsensitive);
        // The row number belongs to the row set, while setRowHidden wants the position under its
        // parent in the view. With grouping on, rows sit below group nodes, hence the parent; a
        // row without a view position is skipped.
        const QModelIndex i = tvStaccatiRaggruppati->indiceVista(riga);
        if (i.isValid()) vista->setRowHidden(i.row(), i.parent(), !trovato);
    }
}

// ---- showing ----------------------------------------------------------------------------

void TFormOrdiniInterni::mostraTestata() {
    // Binding comes before carica, which copies the header values from the bound row set into the
    // fields.
    legami_->impostaRowSet(&dati_.testata);
    legami_->carica();
}

void TFormOrdiniInterni::mostraRighe() {
    gridRighe->modello()->aggiorna();
    // A reload can change the content of the current row without moving to another one, so the
    // actions are recomputed here as well as on a row change.
    aggiornaAzioniRiga();
}

void TFormOrdiniInterni::aggiornaAzioniRiga() {
    const int riga = gridRighe->rigaCorrente();
    // Cancelling makes sense just for a planned row, so the action follows the state of the
    // current row.
    FrameNavBarGrigliaRighe->nbiAusiliario[1]->setEnabled(ordiniInterni::rigaPianificata(dati_.righe, riga));
}

QString TFormOrdiniInterni::stileRiga(int riga) const {
    // Tested first, so a closed row keeps the closed style even though it also has a start date. A
    // start date alone selects the second style, and the remaining rows get the standard one.
    if (dati_.righe.at(riga, "chiusa").asBoolean()) return QStringLiteral("cxStyleColonnaReadOnly");
    if (!dati_.righe.value(riga, "data_avvio").isNull())
        return QStringLiteral("cxStyleChiavePrimariaRegistroPrincipale");
    return QStringLiteral("cxStyleRigaStandard");
}

// ---- the loaded order -------------------------------------------------------------------

int TFormOrdiniInterni::IdOrdineInterno() const {
    // Returns 0 when no order is loaded. A new order not yet saved returns its provisional key, so
    // a non-zero value does not prove that the order is in the database.
    return dati_.testata.isEmpty() ? 0 : dati_.testata.at(0, "id_ordine_interno").asInteger();
}

QDateTime TFormOrdiniInterni::DataInizioPeriodo() const {
    // Without a header this is a null QDateTime, which callers can recognise with isNull();
    // DataFinePeriodo behaves alike.
    return dati_.testata.isEmpty() ? QDateTime() : dati_.testata.at(0, "data_inizio_periodo").asDateTime();
}

QDateTime TFormOrdiniInterni::DataFinePeriodo() const {
    return dati_.testata.isEmpty() ? QDateTime() : dati_.testata.at(0, "data_fine_periodo").asDateTime();
}

// Looks the job order up in the database by order id and numero_riga. With no valid current row it
// returns an empty string, which stampaLotto treats as an article not planned.
QString TFormOrdiniInterni::commessaRigaCorrente() const {
    const int riga = gridRighe->rigaCorrente();
    if (riga < 0 || riga >= dati_.righe.rowCount()) return {};
    return ordiniInterni::commessaRiga(ConnessionePrincipale(), dati_.id(), dati_.righe.value(riga, "numero_riga"));
}

// ---- rows -------------------------------------------------------------------------------

bool TFormOrdiniInterni::rilascioRighe(const PayloadRegistro& payload) {
    const bool sottoScorta = payload.registro == NomeSottoScorta;
    if ((payload.registro != OrdiniInterniArticoli && !sottoScorta) || payload.isEmpty()) return false;
    if (dati_.testata.isEmpty()) return false;
    Connection& db = ConnessionePrincipale();
    for (int i = 0; i < payload.righe.size(); ++i) {
        // For a drop from the article register both stay null, since that register carries neither
        // a quantity nor a date.
        QVariant quantita, data;
        if (sottoScorta) {
            // The shortage figure is negated to obtain the quantity to produce: a sottoscorta of
            // -15 becomes 15.
            quantita = QVariant::fromValue(-Campo(payload.valore(i, "sottoscorta")).asDecimal());
            data = payload.valore(i, "data");
        }
        ordiniInterni::aggiungiArticolo(db, dati_, Campo(payload.valore(i, "codice_articolo")).asString(),
                                        payload.valore(i, "descrizione_articolo"),
                                        payload.valore(i, "codice_unita_misura"), quantita, data);
    }
    // Refreshing once after the loop is enough, because the rows were added straight to dati_ and
    // not through the grid model.
    mostraRighe();
    ImpostaDatiModificati();
    return true;
}

// Completes a row from the code typed in the grid. An emptied code returns at once and leaves the
// other columns as they were.
void TFormOrdiniInterni::articoloDigitato(int riga, const QString& codice) {
    if (codice.isEmpty()) return;
    ordiniInterni::impostaArticolo(ConnessionePrincipale(), dati_, riga, codice);
    // impostaArticolo works on dati_ without passing through the model, so the grid must be told
    // that this row has changed.
    gridRighe->modello()->rigaCambiata(riga);
}

// Returns true when the row may be edited; for a planned row it shows the reason and returns
// false.
bool TFormOrdiniInterni::verificaModificaRiga(int riga) {
    if (!ordiniInterni::rigaPianificata(dati_.righe, riga)) return true;
    Dlg::MessaggioDlg(ordiniInterni::ErroreRigaPianificataModifica, Dlg::TipoConferma, Dlg::Ok);
    return false;
}

void TFormOrdiniInterni::eliminaRiga() {
    const int riga = gridRighe->rigaCorrente();
    if (riga < 0 || riga >= dati_.righe.rowCount()) return;
    if (ordiniInterni::rigaPianificata(dati_.righe, riga)) {
        Dlg::MessaggioDlg(ordiniInterni::ErroreRigaPianificataElimina, Dlg::TipoConferma, Dlg::Ok);
        return;
    }
    // Past the checks, the deletion itself is left to the navigation bar, which was given this
    // grid in creaRighe.
    FrameNavBarGrigliaRighe->nbiEliminaClick();
}

// ---- buttons of other subsystems ---------------------------------------------------------

void TFormOrdiniInterni::btnPianificaClick() {
    auto crea = registroFinestre().servizio<FirmaPianificazione>(ServizioPianificazioneProduzione);
    if (!crea) return;
    QWidget* f = nullptr;
    {
        OrdiniInterniClessidra clessidra;
        f = crea(this, true);
    }
    if (f) f->show();
}

void TFormOrdiniInterni::btnPianificazionePeriodicaClick() {
    // Needs a saved order: with no header or a provisional key the command does nothing.
    if (dati_.testata.isEmpty() || gestione::eProvvisoria(dati_.id())) return;
    QWidget* f = registroFinestre().crea(ordiniInterni::finestraPianificazionePeriodica(ConnessionePrincipale()), this);
    if (f) f->show();
}

void TFormOrdiniInterni::btnAssegnaRisorseUmaneClick() {
    if (QWidget* f = registroFinestre().crea("TFormAssegnaRisorseABolle", this)) f->show();
}

void TFormOrdiniInterni::btnAvanzamentoProduzioneClick() {
    const int riga = gridRighe->rigaCorrente();
    if (riga < 0 || riga >= dati_.righe.rowCount()) return;
    // ApriConParametri is called on TFormGestione, so a window of another kind gives null in the
    // cast and the command stops.
    auto* f = qobject_cast<TFormGestione*>(registroFinestre().crea("TFormVisualizzazioneProduzioneArticoli", this));
    if (!f) return;
    f->show();
    // The job order goes as a value (empty for none); the production-status window binds it.
    f->ApriConParametri({dati_.righe.at(riga, "codice_articolo").asString(), commessaRigaCorrente()});
}

// ---- row actions ------------------------------------------------------------------------

void TFormOrdiniInterni::annullaPianificazione() {
    std::vector<int> selezionate = gridRighe->righeSelezionate();
    if (selezionate.empty() && gridRighe->rigaCorrente() >= 0) selezionate.push_back(gridRighe->rigaCorrente());
    if (selezionate.empty()) return;
    if (Dlg::MessaggioDlg(ordiniInterni::domandaAnnullaPianificazione(int(selezionate.size())), Dlg::TipoConferma,
                          Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    // Row numbers are gathered before the loop because each pass reloads dati_.righe, after which
    // the selected positions might point to different rows.
    QVariantList numeri;
    for (int r : selezionate) numeri << dati_.righe.value(r, "numero_riga");
    Connection& db = ConnessionePrincipale();
    for (const QVariant& numero : numeri) {
        // Finds the row again in the freshly loaded set and leaves the cursor on it; a number no
        // longer present is skipped.
        if (!dati_.righe.locate("numero_riga", numero)) continue;
        const int riga = dati_.righe.cursore();
        Dlg::MessaggioDlg(ordiniInterni::testoRigaAnnullata(dati_.righe, riga), Dlg::TipoInformazione, Dlg::Ok);
        // Must be read before the call below, because the id may no longer be provisional
        // afterwards and DopoSalvataggio needs to know whether the order was new.
        const bool eraNuovo = gestione::eProvvisoria(dati_.id());
        ordiniInterni::annullaPianificazione(db, dati_, riga);
        ImpostaInserimento(false);
        SetDatiModificati(false);
        const QVariant id = dati_.id();
        // Reads the order back, so that the next number in the loop is looked up in the state the
        // cancellation left in the database.
        ordiniInterni::carica(db, dati_, id);
        mostraTestata();
        mostraRighe();
        DopoSalvataggio(id, eraNuovo);
    }
    SetStato(fgIniziale);
}

void TFormOrdiniInterni::stampaLotto() {
    auto stampa = registroFinestre().servizio<FirmaEtichettaLotto>(ServizioEtichettaLottoProduzione);
    if (!stampa) return;
    const QString commessa = commessaRigaCorrente();
    if (commessa.isEmpty()) {
        Dlg::MessaggioDlg("Impossibile Stampare il Lotto per un Articolo non Pinaificato", Dlg::TipoAttenzione,
                          Dlg::Ok);
        return;
    }
    // A job order can have several lots; ordering by id with LIMIT 1 picks the lowest. With lots
    // 41 and 57 the label is printed for 41.
    RowSet lotto = ConnessionePrincipale().query(
        "SELECT id_lotto_materiale FROM lotti_materiale WHERE codice_commessa = :c ORDER BY id_lotto_materiale LIMIT 1",
        {{"c", commessa}});
    if (lotto.isEmpty()) {
        Dlg::MessaggioDlg("Impossibile Stampare il Lotto: la commessa " + commessa + " non ha un lotto di produzione",
                          Dlg::TipoAttenzione, Dlg::Ok);
        return;
    }
    stampa(lotto.at(0, "id_lotto_materiale").asInteger(), true, 1);
}

void TFormOrdiniInterni::stampaStaccatiRiga() {
    const int riga = gridRighe->rigaCorrente();
    if (riga < 0 || riga >= dati_.righe.rowCount()) return;
    TMDStampaBolleIDPPP stampa(this);
    // The row is identified by its numero_riga and not by its place in the grid, which sorting can
    // change.
    stampa.StampaBolleRigaOrdineInterno(editIdOrdine->text(), dati_.righe.at(riga, "numero_riga").asInteger());
}

void TFormOrdiniInterni::btnGiacenzaClick() {
    // Computed from the rows in memory, so edits not yet saved count. The result is a snapshot:
    // later changes to the rows do not alter it until the button is pressed again.
    giacenze_ = ordiniInterni::giacenze(ConnessionePrincipale(), dati_.righe);
    gridGiacenze->modello()->aggiorna();
}

void TFormOrdiniInterni::btnCalcolaClick() {
    staccati_ = ordiniInterni::listaStaccati(ConnessionePrincipale(), dati_.id());
    tvStaccatiRaggruppati->modello()->aggiorna();
    // Applies the text already typed to the new rows, which would otherwise appear unfiltered.
    filtraStaccati();
}

void TFormOrdiniInterni::stampaRaggruppata(ordiniInterni::SelezioneStaccati selezione) {
    if (dati_.testata.isEmpty()) return;
    Connection& db = ConnessionePrincipale();
    // The report below receives pointers into d, so d must live until StampaReport returns. Being
    // declared before the report, it is also destroyed after it.
    const ordiniInterni::DatiStampaStaccati d =
        ordiniInterni::datiStampaRaggruppata(db, dati_.id(), selezione, ordiniInterni::classiTaglio(db));
    KvaReport report;
    // The dataset names are the keys under which the report gets its data, so they must be kept
    // letter for letter, uneven spelling included.
    report.ImpostaDataset("rdsStaccatiRaggruppari", &d.staccati);
    report.ImpostaDataset("rdsArticoliXBolla", &d.articoli);
    report.ImpostaDataset("rdsOrdineInterno", &d.ordine);
    report.ImpostaDataset("rdsCommessePadre", &d.padri);
    report.ImpostaDataset("rdsRiepilogoClassi", &d.classi);
    report.ImpostaVariabile("filtro", d.titolo);
    StampaReport(&report, ordiniInterni::ReportStaccati, true, false);
}

// ---- the form protocol ------------------------------------------------------------------

void TFormOrdiniInterni::ApriPerModifica(const ParametriGestione& Parametri) {
    if (!gestione::caricamentoAmmesso(Stato())) return;
    TFormGestione::ApriPerModifica(Parametri);
    const QVariant id = Parametri.value(0);
    ordiniInterni::carica(ConnessionePrincipale(), dati_, id);
    mostraTestata();
    mostraRighe();
    setWindowTitle("Ordine Interno: " + Campo(id).asString());
    // Title and fields are already updated here, so clearing the flag last leaves the newly opened
    // order unmodified.
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

bool TFormOrdiniInterni::actNuovoExecute() {
    if (!TFormGestione::actNuovoExecute()) return false;
    // The provisional key takes the place of an id until saving; the checks with eProvvisoria
    // elsewhere recognise a new order by it.
    ApriPerInserimento({ChiaveProvvisoria});
    return true;
}

void TFormOrdiniInterni::ApriPerInserimento(const ParametriGestione& Parametri) {
    TFormGestione::ApriPerInserimento(Parametri);
    Connection& db = ConnessionePrincipale();
    ordiniInterni::nuovo(db, dati_, ordiniInterni::oggi(db));
    mostraTestata();
    mostraRighe();
    setWindowTitle("Ordini Interni");
    // Draws the eye to the first field to fill in, and is skipped while the window is still
    // hidden.
    if (isVisible()) KvaDBUtils::LampeggiaControllo(editDescrizione);
    // The defaults of a new order are not edits by the user, so the flag is cleared before
    // entering the insertion state.
    SetDatiModificati(false);
    SetStato(fgAfterInsert);
}

void TFormOrdiniInterni::salvaDati() {
    // Brings the value still being typed in the focused field into the header; without it, a save
    // started from the keyboard could miss the last edit.
    legami_->confermaEditorAttivo();
    // Taken before saving, since salva can replace the provisional key and the order would then no
    // longer look new.
    const bool eraNuovo = gestione::eProvvisoria(dati_.id());
    try {
        ordiniInterni::salva(ConnessionePrincipale(), dati_);
    } catch (...) {
        // A number drawn before the failure stays in the header.
        legami_->carica();
        // The exception goes on to the caller, so the insertion and modified flags below are not
        // cleared and the user can try saving again.
        throw;
    }
    // Read after the save, so that DopoSalvataggio and the title get the final number.
    const QVariant id = dati_.id();
    ImpostaInserimento(false);
    SetDatiModificati(false);
    mostraTestata();
    mostraRighe();
    DopoSalvataggio(id, eraNuovo);
    SetStato(fgIniziale);
    setWindowTitle("Ordine Interno: " + Campo(id).asString());
}

void TFormOrdiniInterni::AggiornaDati() {
    TFormGestione::AggiornaDati();
    // The grid lookups share these lists, so reloading them makes newly added articles and
    // revisions selectable.
    articoli_->ricarica();
    revisioni_.ricarica();
}

void TFormOrdiniInterni::AnnullaModifiche() {
    TFormGestione::AnnullaModifiche();
    // The row sets are rolled back first, and the id is read afterwards, so it is the one left by
    // the rollback and not an edited value.
    dati_.righe.cancelUpdates();
    dati_.testata.cancelUpdates();
    const QVariant id = dati_.id();
    SetDatiModificati(false);
    SetStato(fgIniziale);
    // A saved order is read again from the database, which also picks up changes made there
    // meanwhile. An unsaved one has nothing to read, so it is left as the rollback made it.
    if (!id.isNull() && !gestione::eProvvisoria(id)) ordiniInterni::carica(ConnessionePrincipale(), dati_, id);
    mostraTestata();
    mostraRighe();
    // When no header remains, as can happen after giving up a new order, the form falls back on
    // the current record instead of staying blank.
    if (dati_.testata.isEmpty()) RicaricaRecordCorrente();
}

void TFormOrdiniInterni::actAnnullaExecute() { TFormGestione::actAnnullaExecute(); }

// Returns true just when the order has been deleted. No order, an unsaved one, a planned row or an
// answer other than Si all end in false with the data unchanged.
bool TFormOrdiniInterni::actEliminaExecute() {
    const QVariant id = dati_.id();
    if (id.isNull() || gestione::eProvvisoria(id)) return false;
    if (ordiniInterni::haRighePianificate(dati_.righe)) {
        Dlg::MessaggioDlg(ordiniInterni::ErroreOrdinePianificato, Dlg::TipoErrore, Dlg::Ok);
        return false;
    }
    if (Dlg::MessaggioDlg("Confermi Cancellazione Ordine Interno?", Dlg::TipoConferma,
                          Dlg::Si | Dlg::No | Dlg::Annulla) != Dlg::EsitoSi)
        return false;
    ordiniInterni::elimina(ConnessionePrincipale(), id, dati_.versione);
    SetDatiModificati(false);
    // The form still holds the deleted order at this point, so both row sets are replaced with the
    // null-id reads used by the constructor.
    dati_.testata = ordiniInterni::leggiTestata(ConnessionePrincipale(), QVariant());
    dati_.righe = ordiniInterni::leggiRighe(ConnessionePrincipale(), QVariant());
    mostraTestata();
    mostraRighe();
    setWindowTitle("Ordini Interni");
    // Takes the deleted order out of the register, and comes before SetStato, which decides on
    // printing by looking at the register's query.
    FrameRegistroSpallaOrdini->RefreshFiltro();
    SetStato(fgIniziale);
    return true;
}

// Printing is switched off in one case: the form is idle and the register's query is empty. While
// inserting, or before the register exists, it stays enabled. The base call goes first so that
// this choice is the last one applied to actStampa.
void TFormOrdiniInterni::SetStato(TFormGestioneStato Value) {
    TFormGestione::SetStato(Value);
    bool stampa = true;
    if (Value == fgIniziale && FrameRegistroSpallaOrdini && FrameRegistroSpallaOrdini->GetQueryRegistro().isEmpty())
        stampa = false;
    actStampa->setEnabled(stampa);
}
