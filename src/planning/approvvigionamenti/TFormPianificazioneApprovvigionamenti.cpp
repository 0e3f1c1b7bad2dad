/*
 * Shows which articles production must procure, with the movements behind the article picked, and
 * opens the windows that create or display the related documents. The first show starts a stock
 * recalculation on a worker thread; externOperation then fills the lists on the form. After that
 * btnCalcolaClick computes by date interval or by ticked commesse, CaricaArticoli reads the
 * article list back through the same connection, and CaricaDettaglio reads the movements of the
 * current row. The view and coverage choices re-read the list without computing again. The grids
 * point at the form's own row sets, so replacing a set's contents must be followed by aggiorna()
 * on its model.
 */
#include "planning/approvvigionamenti/TFormPianificazioneApprovvigionamenti.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/controlli/TFrameIntervalloTemporale.h"
#include "core/Stili.h"
#include "core/Immagini.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "core/report/LogoReport.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "planning/approvvigionamenti/TThExecWaitPA.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace pa = pianificazioneApprovvigionamenti;

namespace {

const QString PaClasseCommesse = QStringLiteral("TFormCommesse");
const QString PaClasseContoLavoro = QStringLiteral("TFormOrdiniFornitoreContoLavoro");
// The slot signature that offreOperazione looks for before "Crea Commessa" is shown.
// btnCommessaClick calls the same slot by its bare name, so a change of name or argument has to be
// made in both places.
constexpr const char* PaOperazioneCommessa = "PrecompilaCommessa(QVariantMap)";
const QString PaCodiceAnnullata = QStringLiteral("57014");   // query_canceled: "Annulla"
// Quantities as the stock shows them: thousands, up to four decimals.
const QString MascheraQuantita = QStringLiteral("#,##0.####");

// The hourglass while a step runs, restored however it ends.
struct PaCursoreAttesa {
    // Qt keeps override cursors on a stack, so nested instances are fine as long as each push has
    // its own pop.
    PaCursoreAttesa() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~PaCursoreAttesa() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time in its destructor and take an outer hourglass
    // off the stack too early.
    PaCursoreAttesa(const PaCursoreAttesa&) = delete;
    PaCursoreAttesa& operator=(const PaCursoreAttesa&) = delete;
};

// Radio buttons exclude each other among those with the same parent, so the parent passed here
// decides the group. Two pairs under one parent would become a single group of four.
QRadioButton* paRadio(const QString& testo, const char* nome, QWidget* parent, QLayout* layout) {
    auto* r = new QRadioButton(testo, parent);
    r->setObjectName(nome);
    layout->addWidget(r);
    return r;
}

}  // namespace

// The order matters: ImpostaModalitaCommesse touches the filter dock, the interval frame and the
// commesse box, and aggiornaPulsantiDettaglio touches the two detail buttons, so both run after
// all parts are built. No data is read for the three grids here; that waits for the first show.
TFormPianificazioneApprovvigionamenti::TFormPianificazioneApprovvigionamenti(QWidget* owner)
    : TFormGestione(owner), db_(ConnessionePrincipale()) {
    setObjectName("TFormPianificazioneApprovvigionamenti");
    setWindowTitle("Impegni/Approvvigionamenti Produzione");
    creaAzioni();
    auto* layout = new QVBoxLayout(AreaGestione());
    layout->addWidget(creaArticoli(), 1);
    dockFiltri = new QDockWidget("Impegni e Approvvigionamenti  Per Data", this);
    dockFiltri->setObjectName("dpFiltri");
    dockFiltri->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    dockFiltri->setWidget(creaFiltri());
    addDockWidget(Qt::LeftDockWidgetArea, dockFiltri);
    creaDettaglio();
    creaRegistro();
    ImpostaModalitaCommesse(false);
    aggiornaPulsantiDettaglio();
    resize(1200, 760);
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

TFormPianificazioneApprovvigionamenti::~TFormPianificazioneApprovvigionamenti() {
    // The row sets are members and die before the base class deletes the child widgets. Without
    // this detachment the grids would hold pointers to destroyed row sets while they are being
    // torn down.
    for (KvaGriglia* g : {gridCommesse, gridArticoli, gridDettaglio}) g->impostaRowSet(nullptr);
}

// ---- construction ------------------------------------------------------------------

void TFormPianificazioneApprovvigionamenti::creaAzioni() {
    for (QAction* a : {actNuovo, actSalva, actElimina, actAnnulla}) a->setVisible(false);
    // Builds one toolbar action that opens the window registered under a class name. Each action
    // goes in directly before actEsci, so the buttons appear in the order of the calls below. The
    // class name is captured by value because the handler runs long after this method has
    // returned.
    auto azione = [this](const QString& testo, const char* nome, const QString& classe) {
        auto* a = new QAction(testo, this);
        a->setObjectName(nome);
        barraGestione->insertAction(actEsci, a);
        connect(a, &QAction::triggered, this, [this, classe] { eseguiProtetto([this, classe] { apriFinestraBarra(classe); }); });
        // Windows built elsewhere: the button shows once its window is registered.
        a->setVisible(registroFinestre().haFinestra(classe));
        return a;
    };
    btnPianificaProduzione = azione("Pianifica Produzione", "btnPianificaProduzione", "TFormPianificazioneProduzione");
    btnMostraGantt = azione("Mostra Gantt", "btnMostraGantt", "TFormGanttCommesse");
    btnSchedulatore = azione("Schedulatore", "btnSchedulatore", "TFormSchedulatoreAssistito");
    btnCalendarioRisorse =
        azione("Calendario Risorse", "btnCalendarioRisorse", "TFormAllocazioneDisponibilitaRisorse");
    btnAssegnaLavorazioni =
        azione("AssegnaLavorazioni", "btnAssegnaLavorazioni", "TFormSchedulatoreRisorseTecnologiche");
}

QWidget* TFormPianificazioneApprovvigionamenti::creaFiltri() {
    auto* w = new QWidget(this);
    auto* v = new QVBoxLayout(w);
    btnCalcola = new QPushButton("Calcola", w);
    btnCalcola->setObjectName("btnCalcola");
    v->addWidget(btnCalcola);
    rgFiltraPer = new QGroupBox("Filtra Per Data", w);
    rgFiltraPer->setObjectName("rgFiltraPer");
    auto* modi = new QHBoxLayout(rgFiltraPer);
    rbData = paRadio("Data", "rbData", rgFiltraPer, modi);
    rbCommesse = paRadio("Commesse", "rbCommesse", rgFiltraPer, modi);
    v->addWidget(rgFiltraPer);
    frameIntervallo = new TFrameIntervalloTemporale(w);
    frameIntervallo->setObjectName("FrameIntervalloTemporale1");
    frameIntervallo->ImpostaDirezione(false);
    // Both ends of the interval start as null dates. They are set before the signals further down
    // are connected, so this setup cannot reach the mode-switching handlers.
    frameIntervallo->edInizio->impostaData(QDate());
    frameIntervallo->edFine->impostaData(QDate());
    v->addWidget(frameIntervallo);
    gbFiltroCommessa = new QGroupBox("Filtro per Commessa", w);
    gbFiltroCommessa->setObjectName("gbFiltroCommessa");
    auto* g = new QVBoxLayout(gbFiltroCommessa);
    auto* scelta = new QHBoxLayout;
    rbTutte = paRadio("Tutte", "rbTutte", gbFiltroCommessa, scelta);
    rbSeleziona = paRadio("Seleziona", "rbSeleziona", gbFiltroCommessa, scelta);
    // Checked before the toggled signal of rbSeleziona is connected, so building the form does not
    // run ImpostaSelezioneCommesse and its database read.
    rbTutte->setChecked(true);
    g->addLayout(scelta);
    gridCommesse = new KvaGriglia(gbFiltroCommessa, "cxGridCommesse");
    gridCommesse->impostaRowSet(&commesse_);
    // The tick column is the one marked editable; CommesseScelte reads it back from the row set.
    // The field names must match those rilascioCommessa writes, since dropped rows and loaded rows
    // share this grid.
    gridCommesse->modello()->impostaColonne(
        {colonnaGriglia("check_selezione", "Sel.", 35, {.modificabile = true}),
         colonnaGriglia("codice_commessa", "Commessa", 80), colonnaGriglia("codice_articolo", "Articolo", 90),
         colonnaGriglia("revisione_articolo", "Rev.", 35), colonnaGriglia("quantita_totale", "Q.tà Totale", 70),
         colonnaGriglia("quantita_prodotta", "Q.tà Prodotta", 70),
         colonnaGriglia("data_avvio_previsto", "Avvio Previsto", 85),
         colonnaGriglia("data_termine_previsto", "Termine previsto", 85)});
    gridCommesse->modello()->impostaStileCella([this](int, int colonna) {
        return colonna == gridCommesse->modello()->colonnaDi("check_selezione") ? QString()
                                                                                : QStringLiteral("cxStyleColonnaReadOnly");
    });
    // The target row is ignored: a dropped commessa is appended at the end wherever it lands. The
    // handler's result tells the grid whether the drop was taken.
    gridCommesse->impostaGestoreRilascio([this](const PayloadRegistro& p, int) { return rilascioCommessa(p); });
    auto* tutto = new QAction("Seleziona Tutto", gridCommesse);
    tutto->setObjectName("mnuSelezionaTutto");
    auto* niente = new QAction("Deseleziona Tutto", gridCommesse);
    niente->setObjectName("mnuDeselezionaTutto");
    // With this policy Qt builds the context menu from the actions added to the view, so no menu
    // object or request handler is needed.
    gridCommesse->vista()->setContextMenuPolicy(Qt::ActionsContextMenu);
    gridCommesse->vista()->addActions({tutto, niente});
    g->addWidget(gridCommesse, 1);
    v->addWidget(gbFiltroCommessa, 1);
    v->addStretch();

    connect(btnCalcola, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { btnCalcolaClick(); }); });
    // A change of mode makes both radio buttons emit toggled, one going off and one coming on.
    // Each handler acts on the "on" signal alone, so the mode is set once.
    connect(rbData, &QRadioButton::toggled, this, [this](bool v) {
        if (v) ImpostaModalitaCommesse(false);
    });
    connect(rbCommesse, &QRadioButton::toggled, this, [this](bool v) {
        if (v) ImpostaModalitaCommesse(true);
    });
    for (KvaEditData* d : {frameIntervallo->edInizio, frameIntervallo->edFine}) {
        connect(d, &KvaEditData::dataScelta, this, [this] { ImpostaModalitaCommesse(false); });
        connect(d, &KvaEditData::editingFinished, this, [this] { ImpostaModalitaCommesse(false); });
    }
    // One connection serves both choices, because picking "Tutte" switches rbSeleziona off. The
    // value passed on is therefore true for an empty list to be filled by hand and false for the
    // full list of open commesse.
    connect(rbSeleziona, &QRadioButton::toggled, this,
            [this](bool v) { eseguiProtetto([this, v] { ImpostaSelezioneCommesse(v); }); });
    // A click in the list is enough to select the by-commesse mode, so the next "Calcola" uses the
    // ticks rather than the dates.
    connect(gridCommesse->vista(), &QTreeView::clicked, this, [this] { ImpostaModalitaCommesse(true); });
    connect(gridCommesse->vista(), &QTreeView::doubleClicked, this, [this] { ImpostaModalitaCommesse(true); });
    connect(tutto, &QAction::triggered, this, [this] { SelezionaTutto(true); });
    connect(niente, &QAction::triggered, this, [this] { SelezionaTutto(false); });
    return w;
}

QWidget* TFormPianificazioneApprovvigionamenti::creaArticoli() {
    auto* gb = new QGroupBox("Articoli da Approvvigionare", AreaGestione());
    gb->setObjectName("dpArticoli");
    auto* v = new QVBoxLayout(gb);
    auto* filtri = new QHBoxLayout;
    auto* vis = new QGroupBox("Visualizzazione", gb);
    vis->setObjectName("rgVisualizzazione");
    auto* lv = new QHBoxLayout(vis);
    rbOrdiniCliente = paRadio("Impegni per Ordine Cliente", "rbOrdiniCliente", vis, lv);
    rbSemilavorati = paRadio("Impegni di Semilavorati", "rbSemilavorati", vis, lv);
    rbMateriePrime = paRadio("Impegni di Materie Prime", "rbMateriePrime", vis, lv);
    // This default and the one for coverage are set before their signals are connected, otherwise
    // the constructor would already load articles. They must agree with the starting values of
    // visualizzazione_ and copertura_, which CaricaArticoli uses.
    rbOrdiniCliente->setChecked(true);
    auto* cop = new QGroupBox(gb);
    cop->setObjectName("rgCopertura");
    auto* lc = new QHBoxLayout(cop);
    rbScoperti = paRadio("Impegni Scoperti", "rbScoperti", cop, lc);
    rbTutti = paRadio("Tutti gli Impegni", "rbTutti", cop, lc);
    rbScoperti->setChecked(true);
    filtri->addWidget(vis);
    filtri->addWidget(cop);
    v->addLayout(filtri);
    auto* riga = new QHBoxLayout;
    gridArticoli = new KvaGriglia(gb, "cxGrid3");
    gridArticoli->impostaRowSet(&articoli_);
    gridArticoli->modello()->impostaSolaLettura(true);
    ColonnaGriglia scaduti = colonnaGriglia("anomalia", "Imp.ni/Appr.ti Scaduti", 80);
    // The boolean field is turned into an icon index, and soloImmagine below keeps its text out of
    // the cell.
    scaduti.immagine = [](const RowSet& r, int riga) {
        return r.at(riga, "anomalia").asBoolean() ? int(immagini::Avviso) : int(immagini::Nessuna);
    };
    scaduti.soloImmagine = true;
    // An article without revisions is -1 to the netting; the list shows none.
    ColonnaGriglia revisione = colonnaGriglia("revisione_articolo", "Rev.", 35);
    // Display only: articoli_ keeps the negative value, which CaricaDettaglio and the document
    // buttons still need. For example, -1 gives an empty cell, 0 stays visible as a revision, and
    // a null passes through unchanged.
    revisione.calcolo = [this](int r) {
        const QVariant v = articoli_.value(r, "revisione_articolo");
        return !v.isNull() && Campo(v).asInteger() < 0 ? QVariant() : v;
    };
    gridArticoli->modello()->impostaColonne(
        {colonnaGriglia("codice_articolo", "Articolo", 110), revisione,
         colonnaGriglia("descrizione_articolo", "Descrizione", 220),
         colonnaGriglia("primo_impegno", "Data Primo Impegno Scoperto", 110),
         colonnaGriglia("impegno", "Massimo Fabbisogno", 90, {.formato = {.maschera = MascheraQuantita}}),
         colonnaGriglia("codice_unita_misura", "UM", 35),
         colonnaGriglia("stock_minimo", "Stock Minimo", 80, {.formato = {.maschera = MascheraQuantita}}),
         scaduti});
    gridArticoli->modello()->impostaStileRiga([this](int r) { return pa::stileArticolo(articoli_, r); });
    riga->addWidget(gridArticoli, 1);
    navBarArticoli = new TFrameNavBarGriglia(gb);
    navBarArticoli->setObjectName("FrameNavBarGrigliaArticoli");
    navBarArticoli->ImpostaGriglia(gridArticoli);
    navBarArticoli->nbiAggiungi->setVisible(false);
    navBarArticoli->nbiElimina->setVisible(false);
    navBarArticoli->ImpostaLegenda({{Stili::Colori::Rosso, "Impegno Scoperto"}, {Stili::Colori::Verde, "Approvvigionato"}});
    riga->addWidget(navBarArticoli);
    v->addLayout(riga, 1);

    const std::pair<QRadioButton*, pa::Visualizzazione> viste[] = {
        {rbOrdiniCliente, pa::Visualizzazione::OrdiniCliente},
        {rbSemilavorati, pa::Visualizzazione::Semilavorati},
        {rbMateriePrime, pa::Visualizzazione::MateriePrime}};
    for (const auto& [r, vista] : viste)
        connect(r, &QRadioButton::toggled, this, [this, vista](bool on) {
            // Going from one view to another emits two toggled signals, and loading on the "on"
            // one alone avoids reading the list twice, the first time with the view being left.
            if (on) eseguiProtetto([this, vista] { ImpostaVisualizzazione(vista); });
        });
    // The two coverage buttons exclude each other, so watching one is enough: on means uncovered
    // commitments, off means all of them.
    connect(rbScoperti, &QRadioButton::toggled, this, [this](bool on) {
        eseguiProtetto([this, on] { ImpostaCopertura(on ? pa::Copertura::Scoperti : pa::Copertura::Tutti); });
    });
    // Moving through the articles reloads the detail each time, and with it the dock title and the
    // visibility of the two document buttons.
    connect(gridArticoli, &KvaGriglia::rigaCorrenteCambiata, this,
            [this] { eseguiProtetto([this] { CaricaDettaglio(); }); });
    return gb;
}

void TFormPianificazioneApprovvigionamenti::creaDettaglio() {
    dockDettaglio = new QDockWidget("Dettagli di Impegni e Approvvigionamenti", this);
    dockDettaglio->setObjectName("dpDettaglio");
    dockDettaglio->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto* w = new QWidget(dockDettaglio);
    auto* v = new QVBoxLayout(w);
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    btnCommessa = new QPushButton("Crea Commessa", w);
    btnCommessa->setObjectName("btnCommessa");
    btnCreaOrdineCL = new QPushButton("Crea Ordine di C\\L", w);
    btnCreaOrdineCL->setObjectName("btnCreaOrdineCL");
    pulsanti->addWidget(btnCommessa);
    pulsanti->addWidget(btnCreaOrdineCL);
    v->addLayout(pulsanti);
    auto* riga = new QHBoxLayout;
    gridDettaglio = new KvaGriglia(w, "cxGridDettaglio");
    gridDettaglio->impostaRowSet(&dettaglio_);
    KvaRowSetModel* m = gridDettaglio->modello();
    m->impostaSolaLettura(true);
    // Movements and availability as quantities, like the article list's.
    const OpzioniColonna quantita{.formato = {.maschera = MascheraQuantita}};
    m->impostaColonne({colonnaGriglia("data_visual", "Data", 90),
                       colonnaGriglia("quantita", "Q.tà Movimento", 90, quantita),
                       colonnaGriglia("codice_unita_misura", "UM", 35),
                       colonnaGriglia("saldo", "Disponibilità", 90, quantita),
                       colonnaGriglia("descrizione_causale", "Causale", 170),
                       colonnaGriglia("stimascaduto", "Imp.gno/Appr.to Scaduto Il", 110),
                       colonnaGriglia("riferimento", "Riferimento", 100)});
    // The colours depend on a date as well as on the row. The callback reads oggiDettaglio_ when
    // it is called, so it uses the date stored with the latest load and not the one known when the
    // grid was built.
    m->impostaStileRiga([this](int r) { return pa::stileDettaglio(dettaglio_, r, oggiDettaglio_); });
    // Marks as links the references that a double click may open. Rows whose causale is "SM" keep
    // the plain style, as do all the other columns. The column is looked up by field name, so
    // reordering the definitions above does not break the test.
    m->impostaStileCella([this, m](int r, int colonna) {
        if (colonna != m->colonnaDi("riferimento") || dettaglio_.at(r, "causale").asString() == "SM") return QString();
        return QStringLiteral("cxStyleHiperLink");
    });
    riga->addWidget(gridDettaglio, 1);
    navBarDettaglio = new TFrameNavBarGriglia(w);
    navBarDettaglio->setObjectName("FrameNavBarGrigliaDettaglio");
    navBarDettaglio->ImpostaGriglia(gridDettaglio);
    navBarDettaglio->nbiAggiungi->setVisible(false);
    navBarDettaglio->nbiElimina->setVisible(false);
    navBarDettaglio->ImpostaLegenda({{Stili::Colori::Nero, "Saldo Mag."},
                                     {Stili::Colori::Rosso, "Impegno Scoperto"},
                                     {Stili::Colori::Verde, "Approvvigionato"},
                                     {QColor(0xFF, 0x80, 0x00), "Scaduto"}});
    riga->addWidget(navBarDettaglio);
    v->addLayout(riga, 1);
    dockDettaglio->setWidget(w);
    addDockWidget(Qt::BottomDockWidgetArea, dockDettaglio);

    connect(btnCommessa, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { btnCommessaClick(); }); });
    connect(btnCreaOrdineCL, &QPushButton::clicked, this,
            [this] { eseguiProtetto([this] { btnCreaOrdineCLClick(); }); });
    connect(gridDettaglio->vista(), &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.column() != gridDettaglio->modello()->colonnaDi("riferimento")) return;
        // The view's index is translated to a row of dettaglio_, because ApriRiferimento reads the
        // row set directly. The eseguiProtetto lambda captures that number and not the model
        // index.
        const int r = gridDettaglio->rigaSorgente(i);
        eseguiProtetto([this, r] { ApriRiferimento(r); });
    });
}

void TFormPianificazioneApprovvigionamenti::creaRegistro() {
    // Sets up the register of commesse that can be dragged into gridCommesse. Its object name is
    // what rilascioCommessa compares with the payload's origin, and the fields listed here include
    // those that the drop copies.
    TFrameRegistroSpalla* r = frameRegistroCommesse = aggiungiRegistro(
        "Registro Commesse", "dpRegistroCommesse", "FrameRegistroSpallaCommesse", Qt::RightDockWidgetArea);
    dockRegistroCommesse = findChild<QDockWidget*>("dpRegistroCommesse");
    r->Inizializza(false);
    r->ImpostaCampi("codice_commessa, codice_articolo, descrizione_articolo, revisione_articolo, chiusa,"
                    " data_avvio_previsto, quantita_totale, quantita_prodotta, data_chiusura_prevista,"
                    " id_ordine_cliente, codice_soggetto, nome_soggetto");
    // The left joins keep commesse without a customer order, with the customer columns null. A
    // commessa linked to two orders comes out as two rows; dropping the second after the first is
    // refused by the duplicate check. The class type and genera_distinta are selected so that the
    // fixed condition below can name them.
    r->ImpostaTabella("(SELECT c.codice_commessa, c.descrizione_commessa, c.codice_articolo, a.descrizione_articolo,"
                      "        c.revisione_articolo, c.chiusa, c.data_avvio_previsto, c.quantita_totale,"
                      "        c.quantita_prodotta, c.data_chiusura_prevista, o.id_ordine_cliente, o.codice_soggetto,"
                      "        s.nome_soggetto, k.id_tipo_classe_articolo, k.genera_distinta"
                      "   FROM commesse c"
                      "   JOIN articoli a ON a.codice_articolo = c.codice_articolo"
                      "   JOIN classi_articolo k ON k.codice_classe_articolo = a.codice_classe_articolo"
                      "   LEFT JOIN commesse_x_ordini_cliente x ON x.codice_commessa = c.codice_commessa"
                      "   LEFT JOIN ordini_clienti o ON o.id_ordine_cliente = x.id_ordine_cliente"
                      "   LEFT JOIN clienti_fornitori s ON s.codice_soggetto = o.codice_soggetto) commesse_aperte");
    r->ImpostaCondizioneFissa("id_tipo_classe_articolo = 2 AND NOT chiusa AND genera_distinta");
    r->ImpostaOrdinamento("codice_commessa");
    r->AggiungiColonna("codice_commessa", "Commessa", true, true, 90);
    r->AggiungiColonna("codice_articolo", "Articolo", false, true, 100);
    r->AggiungiColonna("revisione_articolo", "Rev", false, true, 30);
    r->AggiungiColonna("descrizione_articolo", "Descrizione", false, true, 30);
    r->AggiungiColonna("data_avvio_previsto", "Avvio Previsto", false, true, 100);
    r->AggiungiColonna("data_chiusura_prevista", "Termine Previsto", false, true, 100);
    // These fields get a column without being displayed. The two quantities are among the values
    // rilascioCommessa takes from the payload, and the order and customer fields are searched by
    // the filters below.
    for (const char* nascosta : {"quantita_totale", "quantita_prodotta", "id_ordine_cliente", "codice_soggetto",
                                 "nome_soggetto"})
        r->AggiungiColonna(nascosta, nascosta, false, false, 60);
    r->AggiungiFiltro("codice_commessa,descrizione_commessa", "Codice o Descrizione Commessa");
    r->AggiungiFiltro("codice_articolo,descrizione_articolo", "Codice Articolo o Descrizione");
    r->AggiungiFiltro("id_ordine_cliente", "N° Ordine");
    r->AggiungiFiltro("codice_soggetto,nome_soggetto", "Codice Cliente o Rag. Sociale");
    r->Apri();
    // The register starts hidden and appears when the user chooses "Seleziona"; see
    // ImpostaSelezioneCommesse.
    if (dockRegistroCommesse) dockRegistroCommesse->setVisible(false);
}

// ---- background recalculation ------------------------------------------------------

void TFormPianificazioneApprovvigionamenti::showEvent(QShowEvent* evento) {
    TFormGestione::showEvent(evento);
    // Qt sends a show event again whenever a hidden window is shown. The flag limits the automatic
    // recalculation to the first one, and it is set before the start so that a nested show event
    // cannot launch a second worker.
    if (ricalcoloAvviato_) return;
    ricalcoloAvviato_ = true;
    AvviaRicalcolo();
}

// Starts the stock recalculation and returns the running thread at once. The error left by an
// earlier run is cleared before the start, since the worker writes the same field. The method is
// given to the thread as text, so renaming calcolaSaldoMagazzinoLocal means changing the string
// here too.
TThExecWait* TFormPianificazioneApprovvigionamenti::AvviaRicalcolo() {
    erroreRicalcolo_.clear();
    auto* th = new TThExecWaitPA;
    th->ImpostaForm(this, "Attendere.... Calcolo saldo in corso");
    th->ImpostaMetodo("calcolaSaldoMagazzinoLocal");
    th->start();
    return th;
}

void TFormPianificazioneApprovvigionamenti::calcolaSaldoMagazzinoLocal() {
    // On the worker: no widget; the error waits for externOperation.
    try {
        pa::calcolaSaldoMagazzino(db_);
    } catch (const EDatabaseError& e) {
        // A cancelled query counts as the user's choice and not as a failure: erroreRicalcolo_
        // stays empty, so externOperation loads the lists without showing a message.
        if (e.sqlState() != PaCodiceAnnullata) erroreRicalcolo_ = e.messaggio();
    } catch (const EKvaError& e) {
        erroreRicalcolo_ = e.messaggio();
    }
}

void TFormPianificazioneApprovvigionamenti::externOperation() {
    // Takes the worker's error and empties the field in one step, so the same message cannot come
    // up again after a later run.
    const QString errore = std::exchange(erroreRicalcolo_, QString());
    // The lists are loaded even if the recalculation failed or was cancelled. The computation by
    // date has to precede CaricaArticoli, which reads its outcome.
    CaricaCommesseAperte();
    CalcolaPerData();
    CaricaArticoli();
    rbData->setChecked(true);
    // Called explicitly because setChecked emits no toggled signal when rbData is already on; the
    // titles and the visible panels are thus set in either case.
    ImpostaModalitaCommesse(false);
    raise();
    activateWindow();
    // The message comes last, so the user sees it over a window that is already filled and brought
    // to the front.
    if (!errore.isEmpty()) Dlg::MessaggioDlg(errore, Dlg::TipoErrore, Dlg::Ok);
}

// ---- computations ------------------------------------------------------------------

QStringList TFormPianificazioneApprovvigionamenti::CommesseScelte() const {
    // Collects the codes in list order from the row set, not from the grid's selection: a
    // highlighted row without a tick does not count. With nothing ticked the list is empty and is
    // passed on as such.
    QStringList codici;
    for (int i = 0; i < commesse_.rowCount(); ++i)
        if (commesse_.at(i, "check_selezione").asBoolean()) codici << commesse_.at(i, "codice_commessa").asString();
    return codici;
}

void TFormPianificazioneApprovvigionamenti::CalcolaPerData() {
    // Returns nothing to the form: its effect is seen when CaricaArticoli runs next. A call on its
    // own would leave the old rows on screen.
    pa::calcolaPerData(db_, frameIntervallo->Inizio(), frameIntervallo->Fine());
}

void TFormPianificazioneApprovvigionamenti::CalcolaPerCommesse() { pa::calcolaPerCommesse(db_, CommesseScelte()); }

void TFormPianificazioneApprovvigionamenti::CaricaCommesseAperte() {
    // Repainting is held back while the rows are replaced, so the view does not draw from a model
    // that has not yet been told of the change. The assignment discards the ticks and the dropped
    // rows of the previous list.
    gridCommesse->vista()->setUpdatesEnabled(false);
    commesse_ = pa::commesseAperte(db_);
    gridCommesse->modello()->aggiorna();
    gridCommesse->vista()->setUpdatesEnabled(true);
}

void TFormPianificazioneApprovvigionamenti::CaricaArticoli() {
    articoli_ = pa::articoli(db_, visualizzazione_, copertura_);
    gridArticoli->modello()->aggiorna();
    // Counts the loads of the article list. It is raised after the read, so a read that throws is
    // not counted.
    ++caricamenti_;
    // Called here directly, because a new list can put a different article on the same row number,
    // and the detail must follow the article.
    CaricaDettaglio();
}

// Gives the current row as an index into articoli_, or -1 when there is none. The upper bound
// covers a grid position left over from a longer list: row 7 with 3 rows now loaded gives -1
// instead of a read past the end.
int TFormPianificazioneApprovvigionamenti::rigaArticolo() const {
    const int r = gridArticoli->rigaCorrente();
    return r >= 0 && r < articoli_.rowCount() ? r : -1;
}

void TFormPianificazioneApprovvigionamenti::CaricaDettaglio() {
    const int r = rigaArticolo();
    gridDettaglio->vista()->setUpdatesEnabled(false);
    // Without a current article the old movements are dropped and the title loses its article, so
    // nothing on screen still refers to the previous choice.
    if (r < 0) {
        dettaglio_ = RowSet();
        dockDettaglio->setWindowTitle("Dettagli di Impegni e Approvvigionamenti");
    } else {
        const QString codice = articoli_.at(r, "codice_articolo").asString();
        const int revisione = articoli_.at(r, "revisione_articolo").asInteger();
        dettaglio_ = pa::dettaglio(db_, codice, revisione);
        // Read together with the rows, so all of them are coloured against the same day until the
        // next load.
        oggiDettaglio_ = db_.oggi();
        // An article without revisions has no "Rev." to name.
        dockDettaglio->setWindowTitle("Dettagli di Impegni e Approvvigionamenti di " + codice + " - " +
                                      articoli_.at(r, "descrizione_articolo").asString() +
                                      (revisione < 0 ? QString() : " Rev. " + QString::number(revisione)));
    }
    gridDettaglio->modello()->aggiorna();
    gridDettaglio->vista()->setUpdatesEnabled(true);
    // Has to follow the replacement of dettaglio_, since the buttons are decided from its first
    // row.
    aggiornaPulsantiDettaglio();
}

void TFormPianificazioneApprovvigionamenti::aggiornaPulsantiDettaglio() {
    // The first row stands for the whole detail, which was read for a single article and revision.
    // An empty detail or a null revision hides both buttons. Each one also needs its target window
    // to offer the operation that the click will call.
    const bool revisione = !dettaglio_.isEmpty() && !dettaglio_.value(0, "revisione_articolo").isNull();
    btnCommessa->setVisible(revisione && pa::offreOperazione(PaClasseCommesse, PaOperazioneCommessa));
    btnCreaOrdineCL->setVisible(revisione &&
                                pa::offreOperazione(PaClasseContoLavoro, pa::OperazioneOrdineContoLavoro));
}

void TFormPianificazioneApprovvigionamenti::btnCalcolaClick() {
    // Lives until the method ends, so the hourglass covers both the computation and the reload,
    // and it goes away even if either throws.
    PaCursoreAttesa cursore;
    if (modalitaCommesse_)
        CalcolaPerCommesse();
    else
        CalcolaPerData();
    CaricaArticoli();
}

// ---- mode and selection ------------------------------------------------------------

void TFormPianificazioneApprovvigionamenti::ImpostaModalitaCommesse(bool commesse) {
    modalitaCommesse_ = commesse;
    // Without the blockers, setChecked would emit toggled and re-enter this method. Qt refuses to
    // uncheck the checked button of an exclusive group, so when switching to commesse the first
    // setChecked has no effect and the second moves the mark to rbCommesse; switching back, the
    // first call does it all.
    QSignalBlocker b1(rbData), b2(rbCommesse);
    rbData->setChecked(!commesse);
    rbCommesse->setChecked(commesse);
    rgFiltraPer->setTitle(commesse ? "Filtra Per Commesse" : "Filtra Per Data");
    dockFiltri->setWindowTitle(commesse ? "Impegni e Approvvigionamenti per Commesse"
                                        : "Impegni e Approvvigionamenti per Data");
    frameIntervallo->setVisible(!commesse);
    gbFiltroCommessa->setVisible(commesse);
}

void TFormPianificazioneApprovvigionamenti::ImpostaSelezioneCommesse(bool seleziona) {
    commesse_ = pa::commesseAperte(db_);
    // The rows are deleted one at a time instead of assigning a blank RowSet, which leaves the
    // columns in place. rilascioCommessa needs them when it appends a row and sets its fields.
    if (seleziona) {
        while (!commesse_.isEmpty()) commesse_.deleteRow(0);
        commesse_.commitUpdates();
    }
    gridCommesse->modello()->aggiorna();
    if (dockRegistroCommesse) dockRegistroCommesse->setVisible(seleziona);
    ImpostaModalitaCommesse(true);
}

bool TFormPianificazioneApprovvigionamenti::rilascioCommessa(const PayloadRegistro& payload) {
    // Returning false refuses a drop that comes from another register or carries no rows.
    if (payload.registro != frameRegistroCommesse->objectName() || payload.isEmpty()) return false;
    const QString codice = payload.valore(0, "codice_commessa").toString();
    if (pa::commessaPresente(commesse_, codice)) {
        // A duplicate is reported and still answered with true, as the drop was meant for this
        // list and has been dealt with. Dropping the same commessa twice therefore leaves one row.
        Dlg::MessaggioDlg(pa::MsgCommessaGiaSelezionata, Dlg::TipoErrore, Dlg::Ok);
        return true;
    }
    const int r = commesse_.appendRow();
    for (const char* c : {"codice_commessa", "codice_articolo", "revisione_articolo", "quantita_totale",
                          "quantita_prodotta", "data_avvio_previsto"})
        commesse_.setValue(r, c, payload.valore(0, c));
    // The register calls this date data_chiusura_prevista while the list calls it
    // data_termine_previsto, so it cannot go through the loop of equally named fields above.
    commesse_.setValue(r, "data_termine_previsto", payload.valore(0, "data_chiusura_prevista"));
    // Ticked on arrival, so CommesseScelte includes the new row in the next computation without a
    // further click.
    commesse_.setValue(r, "check_selezione", true);
    gridCommesse->modello()->aggiorna();
    ImpostaModalitaCommesse(true);
    return true;
}

void TFormPianificazioneApprovvigionamenti::SelezionaTutto(bool selezionato) {
    // Changes the ticks alone; the articles shown stay as they are until "Calcola" is pressed.
    for (int i = 0; i < commesse_.rowCount(); ++i) commesse_.setValue(i, "check_selezione", selezionato);
    gridCommesse->modello()->aggiorna();
}

void TFormPianificazioneApprovvigionamenti::ImpostaVisualizzazione(pa::Visualizzazione v) {
    // The choice is kept in a member because each load needs both the view and the coverage:
    // changing one must not reset the other.
    visualizzazione_ = v;
    CaricaArticoli();
}

void TFormPianificazioneApprovvigionamenti::ImpostaCopertura(pa::Copertura c) {
    copertura_ = c;
    CaricaArticoli();
}

// ---- documents ---------------------------------------------------------------------

void TFormPianificazioneApprovvigionamenti::ApriRiferimento(int rigaDettaglio) {
    // Guards the row number received from the grid, which may lie outside the detail now loaded.
    if (rigaDettaglio < 0 || rigaDettaglio >= dettaglio_.rowCount()) return;
    PaCursoreAttesa cursore;
    const auto rif = pa::riferimento(db_, dettaglio_.at(rigaDettaglio, "causale").asString(),
                                     dettaglio_.at(rigaDettaglio, "riferimento").asString());
    // Not each movement leads to a document: without a result from the causale and the reference,
    // the double click does nothing.
    if (!rif) return;
    QWidget* w = registroFinestre().crea(rif->classe, this);
    if (!w) return;
    // The state filter is changed before the record is looked up, so the search works on the list
    // as that filter leaves it. A window without this combo box is simply left alone.
    if (rif->primoFiltroStato)
        if (auto* filtro = w->findChild<QComboBox*>("cbFiltroStatoCommesse")) filtro->setCurrentIndex(0);
    // Positioning exists on TFormGestione windows; one of another type is just shown.
    if (auto* g = qobject_cast<TFormGestione*>(w)) g->PosizionaSuRecord(rif->campo, rif->valore, rif->indice);
    if (!w->isVisible()) w->show();
}

void TFormPianificazioneApprovvigionamenti::btnCommessaClick() {
    const int r = rigaArticolo();
    if (r < 0) return;
    const pa::Proposta p = pa::proposta(articoli_, r);
    // The buttons are shown according to the detail rows, while the proposal comes from the
    // article row, so the revision is checked again here. A negative value means the article has
    // no revision, and the user is told why nothing opens.
    if (p.revisione < 0) {
        Dlg::MessaggioDlg(pa::MsgSenzaRevisione, Dlg::TipoInformazione, Dlg::Ok);
        return;
    }
    QWidget* w = registroFinestre().crea(PaClasseCommesse, this);
    if (!w) return;
    // The keys are the agreement with the slot PrecompilaCommessa. The field "termine" carries the
    // end of the date interval even when the commesse mode is active and the interval is hidden.
    const QVariantMap dati{{"codice_articolo", p.codiceArticolo},
                           {"descrizione_articolo", p.descrizione},
                           {"revisione_articolo", p.revisione},
                           {"data_chiusura_prevista", p.dataConsegna},
                           {"quantita_totale", p.quantita},
                           {"termine", frameIntervallo->Fine()}};
    w->show();
    // The target is known here as a plain QWidget, so the slot is called by name. The direct
    // connection runs it before invokeMethod returns, and the form is already visible while it is
    // being filled.
    QMetaObject::invokeMethod(w, "PrecompilaCommessa", Qt::DirectConnection, Q_ARG(QVariantMap, dati));
}

void TFormPianificazioneApprovvigionamenti::btnCreaOrdineCLClick() {
    const int r = rigaArticolo();
    if (r < 0) return;
    const pa::Proposta p = pa::proposta(articoli_, r);
    // Same limit as in btnCommessaClick, but here an article without a revision ends the action
    // with no message.
    if (p.revisione < 0) return;
    PaCursoreAttesa cursore;
    QWidget* w = registroFinestre().crea(PaClasseContoLavoro, this);
    if (!w) return;
    // The values are those of the proposal used for a commessa, but this slot expects other keys:
    // descrizione_aggiuntiva, data_consegna_prevista and quantita. There is no "termine" here.
    const QVariantMap dati{{"codice_articolo", p.codiceArticolo},
                           {"descrizione_aggiuntiva", p.descrizione},
                           {"revisione_articolo", p.revisione},
                           {"data_consegna_prevista", p.dataConsegna},
                           {"quantita", p.quantita}};
    QMetaObject::invokeMethod(w, "PrecompilaOrdineContoLavoro", Qt::DirectConnection, Q_ARG(QVariantMap, dati));
    if (!w->isVisible()) w->show();
}

void TFormPianificazioneApprovvigionamenti::apriFinestraBarra(const QString& classe) {
    // The registry may return no window, in which case the click has no effect. One that is
    // already visible is not shown again.
    QWidget* w = registroFinestre().crea(classe, this);
    if (w && !w->isVisible()) w->show();
}

bool TFormPianificazioneApprovvigionamenti::actStampaExecute() {
    // The base class goes first and can stop the print; in that case nothing is read and the
    // report is left untouched.
    if (!TFormGestione::actStampaExecute()) return false;
    // The three lists are read anew for each print, independently of the view and coverage chosen
    // on screen. They are members because the report receives their addresses, which must stay
    // valid while it runs.
    mancantiOrd_ = pa::mancanti(db_, pa::Mancanti::Ordinati);
    mancantiPr_ = pa::mancanti(db_, pa::Mancanti::Semilavorati);
    mancantiCm_ = pa::mancanti(db_, pa::Mancanti::Componenti);
    report_.ImpostaDataset("frxDBMancantiORD", &mancantiOrd_);
    report_.ImpostaDataset("frxDBMancantiPR", &mancantiPr_);
    report_.ImpostaDataset("frxDBMancantiCM", &mancantiCm_);
    report_.ImpostaVariabile("titolo", pa::titoloStampa(modalitaCommesse_));
    // The header describes the filter in use: the function gets the mode, the ticked commesse and
    // the two dates as text, exactly as the edit boxes show them.
    report_.ImpostaVariabile(
        "testata", pa::testataStampa(modalitaCommesse_, CommesseScelte(), frameIntervallo->edInizio->testo(),
                                     frameIntervallo->edFine->testo()));
    logoReport::ImpostaVariabileLogo(report_);
    StampaReport(&report_, "elenco_approvvigionamenti.fr3", false, false);
    // The report object outlives the print, so its dataset pointers are cleared once StampaReport
    // has returned.
    for (const char* d : {"frxDBMancantiORD", "frxDBMancantiPR", "frxDBMancantiCM"}) report_.ImpostaDataset(d, nullptr);
    return true;
}
