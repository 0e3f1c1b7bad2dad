/*
 * Weekly planning window: a board of machines by day takes work tickets and operators dragged from
 * the lists beside it. filtro_ holds the week, the class and the machines on show; it decides what
 * the board loads and, together with filtroCommessa_, which ticket rows stay visible. A drop
 * passes through Rilascia to one of two modal dialogs, and the views are reloaded only if the
 * dialog ends with EsitoOk. The removal commands write through the occupazione functions and then
 * reload as well. inCaricamento_ silences the class controls while code sets them, so that one
 * explicit load follows.
 */
#include "planning/scheduling/TFormSchedulatoreAssistito.h"
#include "core/Stili.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "planning/scheduling/ModelloOperatoriSettimana.h"
#include "planning/scheduling/AzioniBolleBoard.h"
#include "planning/scheduling/ComandiSettimanaBoard.h"
#include "planning/scheduling/ModelloSettimanaRisorse.h"
#include "planning/scheduling/Occupazione.h"
#include "planning/scheduling/TFormAssegnaLavorazioni.h"
#include "planning/scheduling/TFormAssegnaOreOperatore.h"
#include "planning/scheduling/TGanttCommessa.h"
#include "planning/scheduling/VistaSettimanaRisorse.h"
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

using namespace KvaMessageDialog;

namespace {

// A panel in a scroll area, so the window fits a small screen.
QWidget* scorrevole(QWidget* pannello, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    // Lets the panel grow with the dock; otherwise it would keep its own size inside the area.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership of the panel here, whatever parent it was created with.
    area->setWidget(pannello);
    return area;
}

}  // namespace

TFormSchedulatoreAssistito::TFormSchedulatoreAssistito(QWidget* owner) : TFormKanvatra(owner) {
    setObjectName("FormSchedulatoreAssistito");
    didascalia_ = "Schedulatore Assistito";
    setWindowTitle(didascalia_);
    setDockNestingEnabled(true);
    setCentralWidget(new QWidget(this));
    // A main window needs a central widget, but the two docks carry all the content. Limiting it
    // to zero size leaves the whole area to them.
    centralWidget()->setMaximumSize(0, 0);
    auto* dockSinistra = new QDockWidget("Schedulatore Assistito", this);
    dockSinistra->setObjectName("dpSchedulatoreAssistito");
    // Closable is left out on purpose of use: a panel can be moved or floated, but the user cannot
    // close it and lose it.
    dockSinistra->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto* sinistra = new QWidget(dockSinistra);
    costruisciSinistra(sinistra);
    dockSinistra->setWidget(scorrevole(sinistra, dockSinistra));
    addDockWidget(Qt::LeftDockWidgetArea, dockSinistra);
    auto* dockDestra = new QDockWidget("Commesse Attive", this);
    dockDestra->setObjectName("dpCommesseAttive");
    dockDestra->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto* destra = new QWidget(dockDestra);
    costruisciDestra(destra);
    dockDestra->setWidget(scorrevole(destra, dockDestra));
    addDockWidget(Qt::RightDockWidgetArea, dockDestra);
    resizeDocks({dockSinistra, dockDestra}, {900, 600}, Qt::Horizontal);
    // Needs both panels, because the actions are attached to tvRisorse, to the view of gridBolle
    // and to tvOperatori.
    costruisciMenu();

    classi_ = ConnessionePrincipale().query(
        "SELECT codice_classe_risorsa, descrizione_classe_risorsa FROM classi_risorse_tecnologiche"
        " ORDER BY descrizione_classe_risorsa, codice_classe_risorsa");
    // The first addItem moves the combo from index -1 to 0 and emits currentIndexChanged. The flag
    // keeps that from loading the board before a week is set.
    inCaricamento_ = true;
    // The blank first entry carries an empty code, so the window opens with no class chosen. The
    // entries after it show the description and carry the code as their data.
    cbClasse->addItem(QString(), QString());
    for (int i = 0; i < classi_.rowCount(); ++i)
        cbClasse->addItem(classi_.value(i, 1).toString(), classi_.value(i, 0).toString());
    cbClasse->setCurrentIndex(0);
    inCaricamento_ = false;
    // The first load has to be explicit, since the signals of the combo were ignored above.
    ImpostaSettimana(ConnessionePrincipale().oggi());
    resize(1500, 850);
}

TFormSchedulatoreAssistito::~TFormSchedulatoreAssistito() {
    // Closing only hides the window and saves in closeEvent; a window destroyed without being
    // closed passes only through here.
    gridBolle->salvaLayout(objectName());
}

void TFormSchedulatoreAssistito::costruisciSinistra(QWidget* pannello) {
    auto* l = new QVBoxLayout(pannello);
    auto* barra = new QHBoxLayout;
    // Has to come first: it supplies the widgets that the lines below size, lay out and connect.
    creaComandiSettimanaBoard(pannello, ckMostraTutteClassi, cbClasse, btnAggiorna, btnIndietro, btnAvanti, lblSettimana,
                              lblPeriodo);
    cbClasse->setMinimumWidth(160);
    btnIndietro->setMaximumWidth(32);
    btnAvanti->setMaximumWidth(32);
    // Two rows, so the window fits a small screen.
    auto* settimana = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{ckMostraTutteClassi, cbClasse, btnAggiorna}) barra->addWidget(w);
    for (QWidget* w : std::initializer_list<QWidget*>{btnIndietro, btnAvanti, lblSettimana, lblPeriodo})
        settimana->addWidget(w);
    barra->addStretch();
    settimana->addStretch();
    l->addLayout(barra);
    l->addLayout(settimana);

    auto* divisore = new QSplitter(Qt::Vertical, pannello);
    modelloRisorse_ = new ModelloSettimanaRisorse(this);
    tvRisorse = new VistaSettimanaRisorse(divisore);
    tvRisorse->setObjectName("tvRisorse");
    tvRisorse->setModel(modelloRisorse_);
    delegato_ = new DelegatoSettimanaRisorse(tvRisorse);
    tvRisorse->setItemDelegate(delegato_);
    tvRisorse->horizontalHeader()->setDefaultSectionSize(110);
    tvRisorse->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The first handler marks the cell under the pointer, the second performs the drop, and the
    // third takes back the mark and the window title. Only the drop runs inside eseguiGestito, as
    // it is the one that opens dialogs and reaches the database.
    tvRisorse->impostaGestori(
        [this](const PayloadRegistro& p, int r, int c, const QPoint& pos, const QRect& cella) {
            AggiornaBersaglio(p, r, c, pos, cella);
        },
        [this](const PayloadRegistro& p, int r, int c, const QPoint& pos, const QRect& cella) {
            eseguiGestito([&] { Rilascia(p, r, c, pos.y(), cella); });
        },
        [this] {
            delegato_->azzeraBersaglio();
            setWindowTitle(didascalia_);
        });
    // setModel gives the view a new selection model, so this connection must come after it.
    // Setting another model later would leave the connection on the old one.
    connect(tvRisorse->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& c, const QModelIndex& p) { eseguiGestito([&] { cellaCorrenteCambiata(c, p); }); });

    auto* dettaglio = new QWidget(divisore);
    auto* ld = new QVBoxLayout(dettaglio);
    ld->setContentsMargins(0, 0, 0, 0);
    lblDettaglio = new QLabel(dettaglio);
    lblDettaglio->setObjectName("lblDettaglio");
    gridDettaglio = new KvaGriglia(dettaglio, "gridDettaglio");
    gridDettaglio->modello()->impostaColonne({
        colonnaGriglia("codice_articolo", "Articolo", 90),
        colonnaGriglia("descrizione_articolo", "Descrizione", 180),
        colonnaGriglia("codice_commessa", "Commessa", 90),
        colonnaGriglia("fase", "Fase", 50),
        colonnaGriglia("codice_attivita", "Attivita", 80),
        colonnaGriglia("ore_allocazione", "Ore Allocate", 80, {.formato = {.maschera = "0.00"}}),
        colonnaGriglia("nome_tipologia", "Tipologia", 90),
        colonnaGriglia("percentuale_uomo", "% Uomo", 60),
        colonnaGriglia("codice_bolla_lavoro", "Bolla", 80, {.visibile = false}),
        colonnaGriglia("tempo_allocazione", "Secondi", 80, {.visibile = false}),
    });
    // The grid stays bound to this member; MostraDettaglio assigns the new result to it and calls
    // aggiorna().
    gridDettaglio->impostaRowSet(&dettaglio_);
    ld->addWidget(lblDettaglio);
    ld->addWidget(gridDettaglio);
    divisore->setStretchFactor(0, 4);
    divisore->setStretchFactor(1, 1);
    l->addWidget(divisore, 1);

    // Steps from the date held by the filter and not from today, so repeated clicks keep moving
    // one week at a time.
    connect(btnAvanti, &QPushButton::clicked, this, [this] { eseguiGestito([this] { ImpostaSettimana(filtro_.data().addDays(7)); }); });
    connect(btnIndietro, &QPushButton::clicked, this, [this] { eseguiGestito([this] { ImpostaSettimana(filtro_.data().addDays(-7)); }); });
    connect(btnAggiorna, &QPushButton::clicked, this, [this] { eseguiGestito([this] { aggiornaTutto(); }); });
    connect(cbClasse, &QComboBox::currentIndexChanged, this, [this] {
        // Code that changes the combo sets inCaricamento_ and loads the board itself afterwards;
        // without the test the board would be loaded twice.
        if (!inCaricamento_) eseguiGestito([this] { classeCambiata(); });
    });
    connect(ckMostraTutteClassi, &QCheckBox::toggled, this, [this](bool v) {
        if (!inCaricamento_) eseguiGestito([this, v] { tutteLeClassiCambiata(v); });
    });
}

void TFormSchedulatoreAssistito::costruisciDestra(QWidget* pannello) {
    auto* l = new QVBoxLayout(pannello);
    auto* barra = new QHBoxLayout;
    btnBolle = new QPushButton("Bolle di Lavoro e Risorse", pannello);
    btnBolle->setObjectName("btnBolle");
    ckFiltraRisorseClasse = new QCheckBox("Filtra Risorse Classe", pannello);
    ckFiltraRisorseClasse->setObjectName("ckFiltraRisorseClasse");
    // Set before toggled is connected, because FiltraBolleRisorse uses gridBolle, which does not
    // exist yet at this point.
    ckFiltraRisorseClasse->setChecked(true);
    btnOperatori = new QPushButton("Operatori", pannello);
    btnOperatori->setObjectName("btnOperatori");
    btnRimuoviFiltroCommessa = new QPushButton(pannello);
    btnRimuoviFiltroCommessa->setObjectName("btnRimuoviFiltroCommessa");
    btnRimuoviFiltroCommessa->setVisible(false);
    barra->addWidget(btnBolle);
    barra->addWidget(ckFiltraRisorseClasse);
    barra->addWidget(btnOperatori);
    barra->addWidget(btnRimuoviFiltroCommessa);
    barra->addStretch();
    l->addLayout(barra);

    auto* divisore = new QSplitter(Qt::Vertical, pannello);
    // The ticket grid and the operator table share this place; btnBolle and btnOperatori switch
    // between them.
    pagineDestra = new QStackedWidget(divisore);
    gridBolle = new KvaGriglia(pagineDestra, "gridBolle");
    const OpzioniColonna ore{.formato = {.maschera = "0.00 h"}};
    gridBolle->modello()->impostaColonne({
        colonnaGriglia("pezzi_bolla_completati", "Pezzi Completati", 60),
        colonnaGriglia("codice_commessa", "Commessa", 90),
        colonnaGriglia("codice_articolo", "Articolo", 90),
        colonnaGriglia("data_fine_prevista", "Fine Prevista", 80),
        colonnaGriglia("data_inizio_prevista", "Inizio Previsto", 80),
        colonnaGriglia("descrizione_articolo", "Descrizione", 150, {.visibile = false}),
        colonnaGriglia("codice_risorsa_tecnologica_associata", "Risorsa", 70),
        colonnaGriglia("fase", "Fase", 45),
        colonnaGriglia("descrizione_fase", "Descrizione Fase", 130),
        colonnaGriglia("ore_teoriche_totali", "Richieste", 70, ore),
        colonnaGriglia("ore_lavorate_bolla", "Lavorate", 70, ore),
        colonnaGriglia("ore_allocate", "Allocate", 70, ore),
        colonnaGriglia("quantita", "Min/Pezzo", 60),
        colonnaGriglia("quantita_totale", "Qta Totale", 60),
        colonnaGriglia("codice_bolla_lavoro", "Bolla", 70, {.visibile = false}),
        colonnaGriglia("data_inizio", "Inizialta il", 80),
        colonnaGriglia("data_fine", "Completata il", 80),
        colonnaGriglia("codice_attivita", "Attività", 70),
        colonnaGriglia("quantita_prodotta_bolla", "Qta Prodotta", 60),
        colonnaGriglia("descrizione_risorsa_tecnologica", "Descrizione Risorsa Tecnologica", 140),
        colonnaGriglia("codice_unita_misura", "Um", 40),
        colonnaGriglia("lavorazione_in_corso", "In Corso", 50),
    });
    // The order of the tests is the priority: a completed ticket that also has allocated hours
    // gets the disabled style. Null ore_allocate means the ticket has no allocation, and then the
    // row keeps the default look.
    gridBolle->modello()->impostaStileRiga([this](int riga) -> QString {
        if (bolle_.value(riga, "pezzi_bolla_completati").toBool()) return QStringLiteral("cxStyleRigaDisabilitata");
        if (!bolle_.value(riga, "ore_allocate").isNull()) return QStringLiteral("cxStyleBollaAllocata");
        return {};
    });
    gridBolle->impostaColoriSelezione(Stili::Colori::Argento, Stili::Colori::Nero);
    gridBolle->impostaRowSet(&bolle_);
    // The ticket code is the only key in the payload, so Rilascia reads it as chiave(0). It works
    // although that column is hidden in the grid.
    gridBolle->impostaTrascinamento(RegistroBolle, {"codice_bolla_lavoro"});
    // Comes after the columns are defined, and uses the same name under which closeEvent and the
    // destructor save the layout.
    gridBolle->ripristinaLayout(objectName());
    pagineDestra->addWidget(gridBolle);

    modelloOperatori_ = new ModelloOperatoriSettimana(this);
    tvOperatori = new QTableView(pagineDestra);
    tvOperatori->setObjectName("tvOperatori");
    tvOperatori->setModel(modelloOperatori_);
    tvOperatori->setColumnHidden(0, true);
    tvOperatori->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvOperatori->setDragEnabled(true);
    // The table is only a source of drags; operators are dropped on the board, never here.
    tvOperatori->setDragDropMode(QAbstractItemView::DragOnly);
    tvOperatori->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvOperatori->setSelectionMode(QAbstractItemView::SingleSelection);
    // With this policy the right-click menu is made of the actions that costruisciMenu adds to the
    // widget.
    tvOperatori->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(tvOperatori, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        eseguiGestito([this, i] { OperatoreDoppioClick(i.row(), i.column()); });
    });
    pagineDestra->addWidget(tvOperatori);
    gantt_ = new TGanttCommessa(divisore);
    divisore->setStretchFactor(0, 3);
    divisore->setStretchFactor(1, 1);
    l->addWidget(divisore, 1);

    connect(btnBolle, &QPushButton::clicked, this, [this] { eseguiGestito([this] { mostraBolle(); }); });
    connect(btnOperatori, &QPushButton::clicked, this, [this] { eseguiGestito([this] { mostraOperatori(); }); });
    // Works on the rows already held in bolle_, so changing the box runs no query.
    connect(ckFiltraRisorseClasse, &QCheckBox::toggled, this, [this] { FiltraBolleRisorse(); });
    connect(btnRimuoviFiltroCommessa, &QPushButton::clicked, this, [this] { RimuoviFiltroCommessa(); });
}

void TFormSchedulatoreAssistito::costruisciMenu() {
    // Creates a menu entry that calls the member function m. Both the pointer and this are
    // captured by value, since the action outlives the lambda's caller.
    auto azione = [this](QWidget* w, const QString& nome, const QString& testo, void (TFormSchedulatoreAssistito::*m)()) {
        auto* a = new QAction(testo, w);
        a->setObjectName(nome);
        connect(a, &QAction::triggered, this, [this, m] { eseguiGestito([this, m] { (this->*m)(); }); });
        w->addAction(a);
    };
    auto separatore = [](QWidget* w) {
        auto* s = new QAction(w);
        s->setSeparator(true);
        w->addAction(s);
    };
    using F = TFormSchedulatoreAssistito;
    azione(tvRisorse, "actRimuoviAllocazione", "Rimuovi Allocazione", &F::RimuoviAllocazione);
    separatore(tvRisorse);
    azione(tvRisorse, "actModificaDisponibilita", "Modifica Disponibilità", &F::ModificaDisponibilita);
    QTreeView* vistaBolle = gridBolle->vista();
    vistaBolle->setContextMenuPolicy(Qt::ActionsContextMenu);
    azione(vistaBolle, "actRimuoviAllocazioneBolla", "Rimuovi Allocazione Bolla", &F::RimuoviAllocazioneBolla);
    separatore(vistaBolle);
    azione(vistaBolle, "actFiltraQuestaCommessa", "Filtra Questa Commessa", &F::FiltraQuestaCommessa);
    azione(vistaBolle, "actApriCommessaSelezionata", "Apri Commessa Selezionata", &F::ApriCommessaSelezionata);
    separatore(vistaBolle);
    azione(vistaBolle, "actSelezionaClasseRisorsaCollegata", "Seleziona Classe Risorsa Collegata",
           &F::SelezionaClasseRisorsaCollegata);
    azione(vistaBolle, "actAggiornaGanttPianificato", "Aggiorna Gantt Pianificato", &F::AggiornaGanttPianificato);
    auto* rimuoviGiorno = new QAction("Rimuovi Allocazione Operatore", tvOperatori);
    rimuoviGiorno->setObjectName("actRimuoviAllocazioneOperatore");
    connect(rimuoviGiorno, &QAction::triggered, this, [this] {
        eseguiGestito([this] {
            const QModelIndex i = tvOperatori->currentIndex();
            // Besides a missing selection, this turns away columns that stand for no day, for
            // which giorno() returns an invalid date.
            if (!i.isValid() || !modelloOperatori_->giorno(i.column()).isValid()) return;
            const QDate g = modelloOperatori_->giorno(i.column());
            // The same day is passed as start and end, which limits the removal to the selected
            // cell's day.
            RimuoviAllocazioniOperatore(modelloOperatori_->idOperatore(i.row()), "del Giorno", TipoConferma, g, g);
        });
    });
    tvOperatori->addAction(rimuoviGiorno);
    separatore(tvOperatori);
    auto* rimuoviSettimana = new QAction("Rimuovi Allocazione Operatore (Settimana)", tvOperatori);
    rimuoviSettimana->setObjectName("actRimuoviAllocazioneOperatoreSettimana");
    connect(rimuoviSettimana, &QAction::triggered, this, [this] {
        eseguiGestito([this] {
            const QModelIndex i = tvOperatori->currentIndex();
            if (!i.isValid()) return;
            // Monday plus six days is Sunday, so the range covers the week on show, whichever
            // column is current.
            RimuoviAllocazioniOperatore(modelloOperatori_->idOperatore(i.row()), "della Settimana Totale",
                                        TipoAttenzione, filtro_.lunedi(), filtro_.lunedi().addDays(6));
        });
    });
    tvOperatori->addAction(rimuoviSettimana);
}

void TFormSchedulatoreAssistito::showEvent(QShowEvent* e) {
    TFormKanvatra::showEvent(e);
    // Zero columns means the tickets have not been queried yet. The first show loads them, and
    // showing the hidden window again does not repeat the query.
    if (bolle_.columnCount() == 0) eseguiGestito([this] { mostraBolle(); });
}

void TFormSchedulatoreAssistito::closeEvent(QCloseEvent* e) {
    gridBolle->salvaLayout(objectName());
    // The event is refused and the window merely hidden, so the week, the filters and the loaded
    // rows are still there when it is shown again.
    e->ignore();
    hide();
}

// ---- week, class, board -------------------------------------------------------

void TFormSchedulatoreAssistito::ImpostaSettimana(const QDate& data) {
    // The filter must take the date first: the labels and both loads below read the week from it.
    filtro_.impostaData(data);
    lblSettimana->setText(filtro_.etichettaSettimana());
    lblPeriodo->setText(filtro_.etichettaPeriodo());
    CaricaRisorse();
    CaricaOperatori();
}

void TFormSchedulatoreAssistito::CaricaRisorse() {
    // Read again at each load, because the window lives on after being closed and may still be
    // open the next day.
    delegato_->impostaOggi(ConnessionePrincipale().oggi());
    // The controls are copied into the filter before parametroClasse() is asked, since its answer
    // depends on them. The class is the code stored as item data, not the visible description.
    filtro_.impostaTutteLeClassi(ckMostraTutteClassi->isChecked());
    filtro_.impostaClasse(cbClasse->currentData().toString());
    const QString classe = filtro_.parametroClasse();
    // Without a class there is nothing to query, and the board is emptied but still gets the
    // Monday of the chosen week.
    if (classe.isEmpty()) {
        modelloRisorse_->svuota(filtro_.lunedi());
    } else {
        modelloRisorse_->carica(occupazione::RisorseSettimana(ConnessionePrincipale(), classe, filtro_.lunedi()),
                                filtro_.lunedi());
        if (modelloRisorse_->righe() > 0) tvRisorse->setCurrentIndex(modelloRisorse_->index(0, 0));
    }
    // The filter learns which machines are on the board only after the load, and
    // FiltraBolleRisorse needs that list to judge the tickets.
    filtro_.impostaRisorseMostrate(modelloRisorse_->risorse());
    FiltraBolleRisorse();
}

// Returns row numbers of bolle_, not of the view. A ticket must pass both tests: the machine must
// be admitted by filtro_, and the order must match filtroCommessa_ unless that is empty.
QList<int> TFormSchedulatoreAssistito::BolleVisibili() const {
    QList<int> righe;
    for (int i = 0; i < bolle_.rowCount(); ++i) {
        if (!filtro_.ammetteRisorsa(bolle_.value(i, "codice_risorsa_tecnologica_associata").toString())) continue;
        if (!filtroCommessa_.isEmpty() && bolle_.value(i, "codice_commessa").toString() != filtroCommessa_) continue;
        righe << i;
    }
    return righe;
}

void TFormSchedulatoreAssistito::FiltraBolleRisorse() {
    filtro_.impostaFiltroRisorse(ckFiltraRisorseClasse->isChecked());
    const QList<int> visibili = BolleVisibili();
    QTreeView* v = gridBolle->vista();
    for (int i = 0; i < bolle_.rowCount(); ++i) {
        // Rows of bolle_ and rows of the view are numbered separately, so each one is translated.
        // An invalid index means the view has no row for it at the moment.
        const QModelIndex indice = gridBolle->indiceVista(i);
        // Set for visible and hidden rows alike, so that rows hidden by an earlier filter come
        // back.
        if (indice.isValid()) v->setRowHidden(indice.row(), indice.parent(), !visibili.contains(i));
    }
}

void TFormSchedulatoreAssistito::classeCambiata() {
    CaricaRisorse();
}

void TFormSchedulatoreAssistito::tutteLeClassiCambiata(bool tutte) {
    // Signals are blocked because setChecked would filter the tickets against the machines of the
    // old selection. CaricaRisorse applies the filter once, with the new ones.
    ckFiltraRisorseClasse->blockSignals(true);
    if (tutte) ckFiltraRisorseClasse->setChecked(true);
    // While all classes are shown the box is forced on and locked. Going back to one class unlocks
    // it but leaves it ticked.
    ckFiltraRisorseClasse->setEnabled(!tutte);
    ckFiltraRisorseClasse->blockSignals(false);
    CaricaRisorse();
}

void TFormSchedulatoreAssistito::cellaCorrenteCambiata(const QModelIndex& corrente, const QModelIndex&) {
    // Moving to a column that is not a day leaves the previous detail in place.
    if (!corrente.isValid() || !ModelloSettimanaRisorse::colonnaGiorno(corrente.column())) return;
    MostraDettaglio(modelloRisorse_->risorsa(corrente.row()), modelloRisorse_->giorno(corrente.column()));
}

void TFormSchedulatoreAssistito::MostraDettaglio(const QString& risorsa, const QDate& giorno) {
    dettaglio_ = occupazione::DettaglioGiorno(ConnessionePrincipale(), risorsa, giorno);
    // The grid reads dettaglio_ through the pointer it was given, so it has to be told that the
    // content has been replaced.
    gridDettaglio->modello()->aggiorna();
    lblDettaglio->setText("Risorsa: " + risorsa + " Data: " + QLocale().toString(giorno, QLocale::ShortFormat));
}

void TFormSchedulatoreAssistito::aggiornaTutto() {
    // Taken before the reload, because CaricaRisorse moves the current cell to the first one.
    // Afterwards only its row and column numbers are used. If the board now has fewer rows, the
    // first cell stays current.
    const QModelIndex i = tvRisorse->currentIndex();
    CaricaRisorse();
    if (i.isValid() && i.row() < modelloRisorse_->righe()) tvRisorse->setCurrentIndex(modelloRisorse_->index(i.row(), i.column()));
    // bollaCorrente() is evaluated before the list is replaced, so the ticket that was current is
    // the one looked for.
    ricaricaBolleMantenendo(bollaCorrente());
}

// ---- tickets and operators ------------------------------------------------------

void TFormSchedulatoreAssistito::CaricaBolle() {
    bolle_ = occupazione::BolleAperte(ConnessionePrincipale());
    // Repeats the filter after the refresh, since hiding belongs to the view's rows and not to the
    // data just loaded.
    gridBolle->modello()->aggiorna();
    FiltraBolleRisorse();
}

QString TFormSchedulatoreAssistito::bollaCorrente() const {
    // A negative row means nothing is selected; the result is then an empty string.
    const int r = gridBolle->rigaCorrente();
    return r >= 0 ? bolle_.value(r, "codice_bolla_lavoro").toString() : QString();
}

// Finds the ticket again by its code, because its row number can change when the list is reloaded.
// A ticket that is no longer in the list is not found, and no row is set.
void TFormSchedulatoreAssistito::ricaricaBolleMantenendo(const QString& bolla) {
    gridBolle->setEnabled(false);
    CaricaBolle();
    for (int i = 0; i < bolle_.rowCount(); ++i)
        if (bolle_.value(i, "codice_bolla_lavoro").toString() == bolla) gridBolle->impostaRigaCorrente(i);
    gridBolle->setEnabled(true);
}

void TFormSchedulatoreAssistito::mostraBolle() {
    CaricaBolle();
    pagineDestra->setCurrentWidget(gridBolle);
}

void TFormSchedulatoreAssistito::mostraOperatori() {
    CaricaOperatori();
    pagineDestra->setCurrentWidget(tvOperatori);
}

void TFormSchedulatoreAssistito::CaricaOperatori() {
    // Uses the Monday in filtro_, so the week has to be set before this is called.
    modelloOperatori_->carica(occupazione::OperatoriSettimana(ConnessionePrincipale(), filtro_.lunedi()),
                              filtro_.lunedi());
}

// ---- drag and drop ---------------------------------------------------------------

void TFormSchedulatoreAssistito::AggiornaBersaglio(const PayloadRegistro& payload, int riga, int colonna,
                                                   const QPoint& pos, const QRect& cella) {
    // A null result means the pointer is not over a day cell; the mark and the title are then put
    // back as they were.
    const TResourceDayData* dati = modelloRisorse_->datiGiorno(riga, colonna);
    if (!dati) {
        delegato_->azzeraBersaglio();
        setWindowTitle(didascalia_);
        return;
    }
    DelegatoSettimanaRisorse::Bersaglio b;
    b.riga = riga;
    b.colonna = colonna;
    // An operator is aimed at one shift, so the height of the pointer within the cell picks a band
    // among the shifts drawn there. A ticket is aimed at the whole day and needs no band.
    if (payload.registro == ModelloOperatoriSettimana::RegistroOperatori) {
        b.tipo = TipoTrascinamento::Operatore;
        b.banda = BandaTurno(cella, pos.y(), dati->turniDisegnati());
    } else {
        b.tipo = TipoTrascinamento::Bolla;
    }
    delegato_->impostaBersaglio(b);
    setWindowTitle(QString::asprintf("%s - %d/%d Coords: (%d, %d) - %d,%d,%d,%d", qPrintable(payload.registro), colonna,
                                     riga, pos.x(), pos.y(), cella.left(), cella.top(), cella.right(), cella.bottom()));
    // Changing the delegate's target repaints nothing by itself; this makes the mark follow the
    // pointer.
    tvRisorse->viewport()->update();
}

void TFormSchedulatoreAssistito::Rilascia(const PayloadRegistro& payload, int riga, int colonna, int y,
                                          const QRect& cella) {
    // Cleared before anything else, because the drop may open a modal dialog and the mark would
    // stay on the board behind it.
    delegato_->azzeraBersaglio();
    setWindowTitle(didascalia_);
    const TResourceDayData* dati = modelloRisorse_->datiGiorno(riga, colonna);
    if (!dati || payload.isEmpty()) return;
    // The band is computed as in AggiornaBersaglio, so the shift that was marked is the one that
    // gets the drop. It becomes the zero-based shift index of the dialog: band 1 preselects shift
    // "2".
    if (payload.registro == ModelloOperatoriSettimana::RegistroOperatori)
        RilasciaOperatore(payload.chiave(0).toInt(), riga, colonna, BandaTurno(cella, y, dati->turniDisegnati()));
    else if (payload.registro == RegistroBolle)
        RilasciaBolla(payload.chiave(0).toString(), riga, colonna);
}

bool TFormSchedulatoreAssistito::RilasciaBolla(const QString& bolla, int riga, int colonna) {
    // Checked here as well as in Rilascia, so a direct call with a cell outside the board returns
    // false before any dialog opens.
    if (!ModelloSettimanaRisorse::colonnaGiorno(colonna) || riga < 0 || riga >= modelloRisorse_->righe()) return false;
    // Any result other than EsitoOk returns false without a reload, whether the dialog was
    // cancelled or the machine was refused and no dialog appeared.
    if (FormAssegnaLavorazioni()->OccupaRisorsa(bolla, modelloRisorse_->risorsa(riga), modelloRisorse_->giorno(colonna)) !=
        EsitoOk)
        return false;
    // The tickets are reloaded along with the board, since their allocated hours, and with them
    // the row style, depend on the allocations.
    aggiornaTutto();
    return true;
}

bool TFormSchedulatoreAssistito::RilasciaOperatore(int idOperatore, int riga, int colonna, int banda) {
    if (!ModelloSettimanaRisorse::colonnaGiorno(colonna) || riga < 0 || riga >= modelloRisorse_->righe()) return false;
    if (FormAssegnaOreOperatore()->AssegnaOre(idOperatore, modelloRisorse_->risorsa(riga), banda,
                                              modelloRisorse_->giorno(colonna)) != EsitoOk)
        return false;
    // Ticket rows are left as they are; the board and the operator table are the views reloaded
    // after operator hours change.
    CaricaRisorse();
    CaricaOperatori();
    return true;
}

void TFormSchedulatoreAssistito::OperatoreDoppioClick(int riga, int colonna) {
    const QString testo = modelloOperatori_->testoGiorno(riga, colonna);
    // The log is optional: without the main module the double click still works.
    if (MDPrincipale)
        MDPrincipale->ScriviLog(5, "TFormSchedulatoreAssistito", "tvAssegnazioneOperatoriCellDblClick",
                                QString::asprintf("Cell Index %d, recod: %d Value: %s", colonna, riga, qPrintable(testo)));
    const QDate giorno = modelloOperatori_->giorno(colonna);
    if (!giorno.isValid()) return;
    const TDatiAssegnazioneOperatore d(testo);
    // The cell text counts shifts from 1 and the dialog from 0, so 2 becomes 1. A cell without a
    // shift gives 0 and preselects the first one.
    const int turno = d.turno > 0 ? d.turno - 1 : 0;
    // A cell of the operator table names no machine, so "*" makes the dialog list the allocations
    // of all of them for that day.
    if (FormAssegnaOreOperatore()->AssegnaOre(modelloOperatori_->idOperatore(riga), "*", turno, giorno) != EsitoOk)
        return;
    CaricaRisorse();
    CaricaOperatori();
}

// ---- menus ---------------------------------------------------------------------------

void TFormSchedulatoreAssistito::RimuoviAllocazione() {
    const QModelIndex i = tvRisorse->currentIndex();
    // Works on the current cell and asks for no confirmation; columns that are not days are
    // ignored.
    if (!i.isValid() || !ModelloSettimanaRisorse::colonnaGiorno(i.column())) return;
    occupazione::RimuoviAllocazioneGiorno(ConnessionePrincipale(), modelloRisorse_->risorsa(i.row()),
                                          modelloRisorse_->giorno(i.column()), ConnessionePrincipale().oggi());
    aggiornaTutto();
}

void TFormSchedulatoreAssistito::ModificaDisponibilita() {
    const QModelIndex i = tvRisorse->currentIndex();
    // The window is created by its registered name, so its class is not needed here. Without a
    // window the command simply ends.
    QWidget* w = registroFinestre().crea("TFormAllocazioneDisponibilitaRisorse", this);
    if (!w) return;
    w->show();
    // Only a QWidget pointer is at hand, so the method is called by name at run time. Renaming it
    // or changing its parameter would not fail the build; the call would just not take place.
    if (i.isValid())
        QMetaObject::invokeMethod(w, "PosizionaSuRisorsa", Q_ARG(QString, modelloRisorse_->risorsa(i.row())));
}

void TFormSchedulatoreAssistito::RimuoviAllocazioneBolla() {
    const int r = gridBolle->rigaCorrente();
    if (r < 0) return;
    // Copied out before the reload, which replaces bolle_ and may put another ticket on row r.
    const QString bolla = bolle_.value(r, "codice_bolla_lavoro").toString();
    if (MessaggioDlg("Rimuovere tutte le allocazioni per la bolla " + bolla + "?", TipoConferma, Si | No) != EsitoSi)
        return;
    occupazione::RimuoviAllocazioniBolla(ConnessionePrincipale(), bolla);
    CaricaBolle();
    CaricaRisorse();
    // The removed allocations may belong to the day in the detail grid, so the detail of the
    // current cell is queried again.
    const QModelIndex i = tvRisorse->currentIndex();
    if (i.isValid() && ModelloSettimanaRisorse::colonnaGiorno(i.column()))
        MostraDettaglio(modelloRisorse_->risorsa(i.row()), modelloRisorse_->giorno(i.column()));
    // Goes back to the same position, not the same ticket. If the list has become shorter than
    // that, no row is set.
    if (r < bolle_.rowCount()) gridBolle->impostaRigaCorrente(r);
}

void TFormSchedulatoreAssistito::FiltraQuestaCommessa() {
    // The helper receives filtroCommessa_ and the button that removes the filter; the rows are
    // filtered again only when it returns true.
    if (azioniBolleBoard::filtraCommessa(bolle_, gridBolle->rigaCorrente(), filtroCommessa_, btnRimuoviFiltroCommessa))
        FiltraBolleRisorse();
}

void TFormSchedulatoreAssistito::RimuoviFiltroCommessa() {
    // Comes before the filtering, because BolleVisibili reads filtroCommessa_.
    azioniBolleBoard::rimuoviFiltroCommessa(filtroCommessa_, btnRimuoviFiltroCommessa);
    FiltraBolleRisorse();
}

void TFormSchedulatoreAssistito::ApriCommessaSelezionata() {
    azioniBolleBoard::apriCommessa(bolle_, gridBolle->rigaCorrente());
}

void TFormSchedulatoreAssistito::SelezionaClasseRisorsaCollegata() {
    const int r = gridBolle->rigaCorrente();
    if (r < 0) return;
    const RowSet classi = occupazione::ClassiDiRisorsa(
        ConnessionePrincipale(), bolle_.value(r, "codice_risorsa_tecnologica_associata").toString());
    if (classi.isEmpty()) {
        MessaggioDlg("Nessuna Classe Risorse Associata!", TipoInformazione, Ok);
        return;
    }
    const int scelta = azioniBolleBoard::sceltaClasse(classi);
    // A negative choice means no class was picked, and the board stays as it is.
    if (scelta < 0) return;
    // Looked up by class code, which is the item data, since two classes could share a
    // description.
    const int indice = cbClasse->findData(classi.value(scelta, 0).toString());
    // Both controls change here and each would reload the board through its handler; with the flag
    // set, only the CaricaRisorse call at the end does.
    inCaricamento_ = true;
    cbClasse->setCurrentIndex(indice);
    ckMostraTutteClassi->setChecked(false);
    // tutteLeClassiCambiata normally unlocks this box, but its call is suppressed by the flag, so
    // it is done by hand.
    ckFiltraRisorseClasse->setEnabled(true);
    inCaricamento_ = false;
    CaricaRisorse();
}

void TFormSchedulatoreAssistito::AggiornaGanttPianificato() {
    const int r = gridBolle->rigaCorrente();
    if (r < 0) return;
    // The chart is loaded for the whole order of the current ticket, not for the ticket alone.
    gantt_->Carica(ConnessionePrincipale(), bolle_.value(r, "codice_commessa").toString());
}

void TFormSchedulatoreAssistito::RimuoviAllocazioniOperatore(int idOperatore, const QString& periodo,
                                                             int tipoMessaggio, const QDate& dal, const QDate& al) {
    // The row is searched by operator id because the caller passes only that; it supplies the name
    // for the question and the position to return to.
    int riga = -1;
    for (int i = 0; i < modelloOperatori_->rowCount(); ++i)
        if (modelloOperatori_->idOperatore(i) == idOperatore) riga = i;
    const QString chi = modelloOperatori_->cognome(riga) + " " + modelloOperatori_->nome(riga);
    if (MessaggioDlg("Rimuovere le allocazioni per l'operatore " + chi + " " + periodo + "?", tipoMessaggio, Si | No) !=
        EsitoSi)
        return;
    occupazione::RimuoviAllocazioniOperatore(ConnessionePrincipale(), idOperatore, dal, al);
    CaricaOperatori();
    // Reselects the row if it still exists after the reload. When no column is current, column 1
    // is used, because column 0 is hidden.
    if (riga >= 0 && riga < modelloOperatori_->rowCount())
        tvOperatori->setCurrentIndex(modelloOperatori_->index(riga, tvOperatori->currentIndex().column() < 0 ? 1 : tvOperatori->currentIndex().column()));
}
