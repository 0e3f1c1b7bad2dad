/*
 * Lets the user choose machines, tick their maintenances and handle the job orders planned for
 * them in a period. Area and filter give the machines, the ticked machines give the maintenances,
 * and the ticked maintenances with the two dates give the job orders. The current job order then
 * gives the components, whose availability is worked out on request. The grids are bound to member
 * row sets that the commands read by row number. Commands that write job orders finish with
 * CaricaCommessePianificate, which reads the rows again. Queries and planning rules are in
 * pianificazioneManutenzioni.
 */
#include "maintenance/pianificazione/TFormPianificazioneManutenzioni.h"
#include "core/KvaMessageDialog.h"
#include "core/ListaLookup.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "core/TMDPrincipale.h"
#include "core/forms/TFormProgress.h"
#include "core/report/LogoReport.h"
#include "core/report/StampaReport.h"
#include "core/report/TFormAnteprimaReport.h"
#include "risorse/Aree.h"
#include "core/controlli/TcxKvaCustomListView.h"
#include "core/grid/EditorLookup.h"
#include "core/grid/KvaGriglia.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "maintenance/definizioni/Manutenzioni.h"
#include "maintenance/pianificazione/PianificazioneManutenzioni.h"
#include "maintenance/pianificazione/StampeRicambi.h"
#include "maintenance/pianificazione/TFormInserimentoManualeCommesseManutenzione.h"
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace pm = pianificazioneManutenzioni;
namespace Dlg = KvaMessageDialog;

namespace {

// The guard restores the cursor on every way out, so an exception from f does not leave the wait
// cursor on. Qt keeps override cursors on a stack, so a nested call would restore only its own.
void tpmAttesa(const std::function<void()>& f) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto ripristina = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    f();
}

}  // namespace

// Builds the toolbar and the panels but reads no areas, machines or job orders: that waits for the
// first showEvent, when every widget the loading code touches exists.
TFormPianificazioneManutenzioni::TFormPianificazioneManutenzioni(QWidget* owner) : TFormKanvatra(owner) {
    setObjectName("FormPianificazioneManutenzioni");
    setWindowTitle("Pianificazione Manutenzione");
    // Closing deletes the window together with the row sets its grids point to, so no pointer to
    // it may be used after close.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* barra = addToolBar("Strumenti");
    btnCreaCommesse = barra->addAction("Pianifica Commesse Manutenzione");
    btnLancioCommessa = barra->addAction("Lancio Commessa");
    btnApriCommessa = barra->addAction("Apri Commessa");
    QAction* nuova = barra->addAction("Nuova Commessa Manutenzione");
    connect(nuova, &QAction::triggered, this, [this] { eseguiGestito([this] { InserisciCommessa(); }); });
    btnSalva = barra->addAction("Salva");
    btnSalva->setObjectName("btnSalva");
    // Salva starts off and is switched on by the dataChanged handler in creaPannelloCommesse once
    // commesse_ has pending changes.
    btnSalva->setEnabled(false);
    auto* stampa = new QMenu("Stam&pa", this);
    btnRicambiFornitore = stampa->addAction("Ricambi per Fornitore");
    btnRicambiCommessa = stampa->addAction("Ricambi per Commessa");
    btnCommessePianificate = stampa->addAction("Commesse Pianificate");
    btnBolla = stampa->addAction("Bolla lavoro");
    btnPicking = stampa->addAction("Piking Card");
    btnPickingBolla = stampa->addAction("Piking Card e Bolla Lavoro");
    // The ticket prints only for a launched job order.
    connect(stampa, &QMenu::aboutToShow, this, [this] {
        // gridCommesse does not exist yet when this handler is connected. It is read only when the
        // menu opens, after the panels are built, and so the state always fits the row that is
        // current at that moment.
        const bool lanciata = commessaLanciata(gridCommesse->rigaCorrente());
        for (QAction* a : {btnBolla, btnPicking, btnPickingBolla}) a->setEnabled(lanciata);
    });
    connect(btnRicambiFornitore, &QAction::triggered, this,
            [this] { eseguiGestito([this] { StampaRicambiFornitore(); }); });
    connect(btnRicambiCommessa, &QAction::triggered, this,
            [this] { eseguiGestito([this] { StampaRicambiCommessa(); }); });
    // The two flags are picking first and bolle second: (false, true) shows the ticket alone,
    // (true, false) the picking card alone and (true, true) both.
    connect(btnBolla, &QAction::triggered, this, [this] { eseguiGestito([this] { StampaBolleEPicking(false, true); }); });
    connect(btnPicking, &QAction::triggered, this,
            [this] { eseguiGestito([this] { StampaBolleEPicking(true, false); }); });
    connect(btnPickingBolla, &QAction::triggered, this,
            [this] { eseguiGestito([this] { StampaBolleEPicking(true, true); }); });
    barra->addAction(stampa->menuAction());
    QAction* esci = barra->addAction("&Esci");
    connect(btnCommessePianificate, &QAction::triggered, this,
            [this] { eseguiGestito([this] { StampaCommessePianificate(); }); });
    connect(btnCreaCommesse, &QAction::triggered, this, [this] { eseguiGestito([this] { PianificaCommesse(); }); });
    connect(btnLancioCommessa, &QAction::triggered, this, [this] { eseguiGestito([this] { LanciaCommesse(); }); });
    connect(btnApriCommessa, &QAction::triggered, this, [this] { eseguiGestito([this] { ApriCommessa(); }); });
    connect(btnSalva, &QAction::triggered, this, [this] { eseguiGestito([this] { Salva(); }); });
    connect(esci, &QAction::triggered, this, &QWidget::close);
    // Registered while the window is built, so it is in place before showEvent calls
    // ApplicaDiritti.
    RegistraComponente(btnSalva, "MANUTENZIONI", "Salva Manutenzione in Pianificazione");

    auto* centro = new QWidget(this);
    setCentralWidget(centro);
    auto* v = new QVBoxLayout(centro);
    auto* periodo = new QGroupBox("Periodo Pianificazione Manutenzioni", centro);
    auto* hp = new QHBoxLayout(periodo);
    // The period opens on the date given by the connection and ends 180 days later. Both editors
    // must be made before the panels below, because creaPannelloDisponibilita copies their dates
    // as soon as it runs.
    const QDate oggi = ConnessionePrincipale().oggi();
    editInizioPeriodo = new QDateEdit(oggi, periodo);
    editFinePeriodo = new QDateEdit(oggi.addDays(180), periodo);
    editInizioPeriodo->setCalendarPopup(true);
    editFinePeriodo->setCalendarPopup(true);
    auto* aggiorna = new QPushButton("Aggiorna", periodo);
    hp->addWidget(new QLabel("Dal", periodo));
    hp->addWidget(editInizioPeriodo);
    hp->addWidget(new QLabel("Al", periodo));
    hp->addWidget(editFinePeriodo);
    hp->addWidget(aggiorna);
    hp->addStretch();
    v->addWidget(periodo);
    connect(aggiorna, &QPushButton::clicked, this, [this] { eseguiGestito([this] { CaricaCommessePianificate(); }); });

    auto* divisore = new QSplitter(Qt::Vertical, centro);
    divisore->addWidget(creaPannelloManutenzioni(divisore));
    auto* sotto = new QSplitter(Qt::Horizontal, divisore);
    sotto->addWidget(creaPannelloCommesse(sotto));
    sotto->addWidget(creaPannelloDisponibilita(sotto));
    divisore->addWidget(sotto);
    v->addWidget(divisore, 1);
    resize(1280, 860);
}

// Builds the machine list on the left and the maintenance grid on the right, and connects the
// upper part of the loading chain: area, filter and machine ticks lead to AggiornaRisorse or
// AggiornaManutenzioni.
QWidget* TFormPianificazioneManutenzioni::creaPannelloManutenzioni(QWidget* parent) {
    auto* box = new QGroupBox("Manutenzioni Per Risorsa Tecnologica", parent);
    auto* h = new QHBoxLayout(box);
    auto* sinistra = new QVBoxLayout;
    editArea = new QComboBox(box);
    edFiltro = new QLineEdit(box);
    lvRisTecnologiche = new TcxKvaCustomListView(box);
    sinistra->addWidget(new QLabel("Area", box));
    sinistra->addWidget(editArea);
    sinistra->addWidget(new QLabel("Filtra", box));
    sinistra->addWidget(edFiltro);
    sinistra->addWidget(lvRisTecnologiche, 1);
    h->addLayout(sinistra);

    auto* destra = new QVBoxLayout;
    // An empty set with its columns already declared, so the grid has a row set to work on before
    // the first query. id_distinta and pianificata are not shown as columns, but
    // distinteSelezionate and the row style read them, so the rows put here later must carry them
    // too.
    manutenzioni_ = RowSet({{.nome = "codice_articolo", .oid = 25}, {.nome = "descrizione_articolo", .oid = 25},
                            {.nome = "revisione_articolo", .oid = 23}, {.nome = "id_distinta", .oid = 23},
                            {.nome = "pianificata", .oid = 16}, {.nome = "cognome_nome", .oid = 25},
                            {.nome = "tipo_manutenzione", .oid = 25}, {.nome = "valore", .oid = 1700},
                            {.nome = "codice_unita_misura", .oid = 25}, {.nome = "selezionato", .oid = 16}});
    gridArticoliManutenzione = new KvaGriglia(box, "gridArticoliManutenzione");
    // The tick is the one column not marked as read-only, since it is the user's input to
    // distinteSelezionate.
    gridArticoliManutenzione->modello()->impostaColonne(
        {{.campo = "selezionato", .didascalia = "Sel.", .larghezza = 40},
         {.campo = "codice_articolo", .didascalia = "Cod. articolo", .modificabile = false, .larghezza = 110},
         {.campo = "descrizione_articolo", .didascalia = "Descrizione Articolo", .modificabile = false, .larghezza = 240},
         {.campo = "revisione_articolo", .didascalia = "Rev.", .modificabile = false, .larghezza = 40},
         {.campo = "cognome_nome", .didascalia = "Responsabile", .modificabile = false, .larghezza = 150},
         {.campo = "tipo_manutenzione", .didascalia = "Tipo", .modificabile = false, .larghezza = 60},
         {.campo = "valore", .didascalia = "Freq.", .modificabile = false, .larghezza = 50},
         {.campo = "codice_unita_misura", .didascalia = "Tipo Freq.", .modificabile = false, .larghezza = 70}});
    gridArticoliManutenzione->impostaRowSet(&manutenzioni_);
    // The style depends on pianificata alone and not on the tick. The lambda reads manutenzioni_
    // by row number, so grid rows and row set must stay in the same order.
    gridArticoliManutenzione->modello()->impostaStileRiga([this](int r) {
        return manutenzioni_.at(r, "pianificata").asBoolean() ? QStringLiteral("cxStyleRigaTotalmenteIngressata")
                                                              : QStringLiteral("cxStyleRigaConDiscordanza");
    });
    auto* vista = gridArticoliManutenzione->vista();
    vista->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* tutto = new QAction("Seleziona Tutto", vista);
    auto* niente = new QAction("Deseleziona Tutto", vista);
    vista->addAction(tutto);
    vista->addAction(niente);
    connect(tutto, &QAction::triggered, this, [this] { SelezionaTutteManutenzioni(true); });
    connect(niente, &QAction::triggered, this, [this] { SelezionaTutteManutenzioni(false); });
    destra->addWidget(gridArticoliManutenzione, 1);
    auto* piede = new QHBoxLayout;
    auto* applica = new QPushButton("&Applica Selezione", box);
    auto* daPianificare = new QLabel("Da Pianificare", box);
    daPianificare->setStyleSheet("color: red");
    auto* pianificata = new QLabel("Pianificata", box);
    pianificata->setStyleSheet("color: green");
    piede->addWidget(applica);
    piede->addStretch();
    piede->addWidget(daPianificare);
    piede->addWidget(pianificata);
    destra->addLayout(piede);
    h->addLayout(destra, 1);

    // Ticking a maintenance reloads nothing by itself. This button takes the ticks as they stand
    // and runs the same load as Aggiorna, so several can be changed at the cost of one query.
    connect(applica, &QPushButton::clicked, this, [this] { eseguiGestito([this] { CaricaCommessePianificate(); }); });
    connect(editArea, &QComboBox::currentIndexChanged, this, [this] { eseguiGestito([this] { AggiornaRisorse(); }); });
    // The filter is applied on Enter and not at each key, which avoids a full reload of machines,
    // maintenances and job orders for every letter typed.
    connect(edFiltro, &QLineEdit::returnPressed, this, [this] { eseguiGestito([this] { AggiornaRisorse(); }); });
    connect(lvRisTecnologiche, &QTreeWidget::itemChanged, this,
            [this] { eseguiGestito([this] { AggiornaManutenzioni(); }); });
    // Selecting all and deselecting all need the same reload, so they share one callback;
    // AggiornaManutenzioni reads the resulting ticks from the list itself.
    lvRisTecnologiche->OnSelezionaTutto = [this] { eseguiGestito([this] { AggiornaManutenzioni(); }); };
    lvRisTecnologiche->OnDeselezionaTutto = lvRisTecnologiche->OnSelezionaTutto;
    return box;
}

// Builds the job order grid with its buttons and context menu. The grid edits commesse_ in memory,
// and Salva writes the changes later.
QWidget* TFormPianificazioneManutenzioni::creaPannelloCommesse(QWidget* parent) {
    auto* box = new QGroupBox("Commesse di Manutenzione Pianificate", parent);
    auto* v = new QVBoxLayout(box);
    gridCommesse = new KvaGriglia(box, "gridCommesse");
    // The column holds the operator's id, with a lookup list attached. That list is read once,
    // while the window is being built, and is not refreshed by later reloads.
    ColonnaGriglia responsabile{.campo = "id_operatore", .didascalia = "Responsabile", .larghezza = 150};
    responsabile.lookup = std::make_shared<LookupGriglia>(LookupGriglia{
        .lista = manutenzioni::listaResponsabili(ConnessionePrincipale())});
    gridCommesse->modello()->impostaColonne(
        {{.campo = "da_lanciare", .didascalia = "Sel.", .larghezza = 40},
         {.campo = "codice_commessa", .didascalia = "Commessa n°", .modificabile = false, .larghezza = 90},
         {.campo = "descrizione_articolo", .didascalia = "Descrizione Manutenzione", .modificabile = false,
          .larghezza = 220},
         {.campo = "revisione_articolo", .didascalia = "Rev.", .modificabile = false, .larghezza = 40},
         {.campo = "data_avvio_previsto", .didascalia = "Avvio Prev.", .larghezza = 120},
         {.campo = "data_chiusura_prevista", .didascalia = "Chiusura Prev.", .larghezza = 120},
         responsabile,
         {.campo = "descrizione_commessa", .didascalia = "Descrizione Commessa", .visibile = false},
         {.campo = "codice_articolo", .didascalia = "Cod. Articolo", .visibile = false},
         {.campo = "data_avvio", .didascalia = "Data Avvio Effettivo", .visibile = false}});
    gridCommesse->impostaRowSet(&commesse_);
    gridCommesse->modello()->impostaStileRiga([this](int r) {
        return commessaLanciata(r) ? QStringLiteral("cxStyleRigaEvasa") : QStringLiteral("cxStyleinRitardo");
    });
    // A launched job order keeps its mark and planned start.
    gridCommesse->modello()->impostaModificabilita([this](int r, int c) {
        // The rule goes by field name and not by column number, so reordering the columns above
        // does not change it. On a launched row the planned end and the responsible can still be
        // edited.
        const QString campo = gridCommesse->modello()->colonne()[size_t(c)].campo;
        return !(commessaLanciata(r) && (campo == "da_lanciare" || campo == "data_avvio_previsto"));
    });
    v->addWidget(gridCommesse, 1);
    auto* piede = new QHBoxLayout;
    auto* aggiungi = new QPushButton("Aggiungi", box);
    auto* elimina = new QPushButton("Elimina", box);
    auto* daLanciare = new QLabel("Da Lanciare", box);
    daLanciare->setStyleSheet("color: red");
    piede->addWidget(aggiungi);
    piede->addWidget(elimina);
    piede->addStretch();
    piede->addWidget(daLanciare);
    piede->addWidget(new QLabel("Lanciate", box));
    v->addLayout(piede);
    auto* vista = gridCommesse->vista();
    vista->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* apri = new QAction("Apri Commessa", vista);
    vista->addAction(apri);
    connect(apri, &QAction::triggered, this, [this] { eseguiGestito([this] { ApriCommessa(); }); });
    connect(aggiungi, &QPushButton::clicked, this, [this] { eseguiGestito([this] { InserisciCommessa(); }); });
    connect(elimina, &QPushButton::clicked, this, [this] { eseguiGestito([this] { EliminaCommesse(); }); });
    connect(gridCommesse, &KvaGriglia::rigaCorrenteCambiata, this, [this] { commessaCorrenteCambiata(); });
    connect(gridCommesse->modello(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& da, const QModelIndex&) {
                // Edits made through the grid's model arrive here. Pending changes switch Salva
                // on, and a new responsible is checked at once, so the user hears of a refusal
                // while still on that row.
                btnSalva->setEnabled(commesse_.hasPendingUpdates());
                if (gridCommesse->modello()->colonne()[size_t(da.column())].campo == "id_operatore")
                    verificaResponsabile(da.row());
            });
    return box;
}

// Builds the panel that shows how one component's balance moves. Its widgets are filled elsewhere:
// the code and component list by commessaCorrenteCambiata, the grid by VisualizzaDati.
QWidget* TFormPianificazioneManutenzioni::creaPannelloDisponibilita(QWidget* parent) {
    auto* box = new QGroupBox("Disponibilità Per Commessa", parent);
    auto* v = new QVBoxLayout(box);
    auto* per = new QGroupBox("Andamento Fabbisogni Per", box);
    auto* hp = new QHBoxLayout(per);
    rbCommessa = new QRadioButton("Commessa", per);
    rbPeriodo = new QRadioButton("Periodo", per);
    // This choice is read only when VisualizzaDati runs; changing it does not refresh the grid
    // below.
    rbCommessa->setChecked(true);
    hp->addWidget(rbCommessa);
    hp->addWidget(rbPeriodo);
    v->addWidget(per);
    auto* hc = new QHBoxLayout;
    edCodiceCommessa = new QLineEdit(box);
    edCodiceCommessa->setReadOnly(true);
    auto* dal = new QLineEdit(box);
    auto* al = new QLineEdit(box);
    dal->setReadOnly(true);
    al->setReadOnly(true);
    hc->addWidget(new QLabel("Codice Commessa:", box));
    hc->addWidget(edCodiceCommessa);
    hc->addWidget(new QLabel("Dal", box));
    hc->addWidget(dal);
    hc->addWidget(new QLabel("Al", box));
    hc->addWidget(al);
    v->addLayout(hc);
    // dal and al are plain copies of the period editors. The pointers are captured by value
    // because the local variables end with this method, while the widgets live on as children of
    // the box.
    const auto copiaPeriodo = [this, dal, al] {
        dal->setText(editInizioPeriodo->date().toString("dd/MM/yyyy"));
        al->setText(editFinePeriodo->date().toString("dd/MM/yyyy"));
    };
    // Called once by hand because dateChanged fires only on a later change, and the fields would
    // otherwise start empty.
    copiaPeriodo();
    connect(editInizioPeriodo, &QDateEdit::dateChanged, this, copiaPeriodo);
    connect(editFinePeriodo, &QDateEdit::dateChanged, this, copiaPeriodo);
    lbComponenti = new QListWidget(box);
    v->addWidget(lbComponenti);
    btnGrafico = new QPushButton("&Visualizza Dati", box);
    btnGrafico->setEnabled(false);
    v->addWidget(btnGrafico);
    connect(btnGrafico, &QPushButton::clicked, this, [this] { eseguiGestito([this] { VisualizzaDati(); }); });
    // VisualizzaDati builds its rows from the columns declared here, so a field it writes has to
    // be in this list under the same name.
    disponibilita_ = RowSet({{.nome = "data", .oid = 1114}, {.nome = "riferimento", .oid = 25},
                             {.nome = "ref", .oid = 25}, {.nome = "impegno", .oid = 1700},
                             {.nome = "approvvigionamento", .oid = 1700}, {.nome = "saldo", .oid = 1700},
                             {.nome = "quantita_minima", .oid = 1700}, {.nome = "codice_unita_misura", .oid = 25}});
    gridDisponibilita = new KvaGriglia(box, "gridDisponibilita");
    gridDisponibilita->modello()->impostaSolaLettura(true);
    gridDisponibilita->modello()->impostaColonne({{.campo = "data", .didascalia = "Data"},
                                                  {.campo = "riferimento", .didascalia = "Riferimento"},
                                                  {.campo = "ref", .didascalia = "Ref"},
                                                  {.campo = "impegno", .didascalia = "Impegno"},
                                                  {.campo = "approvvigionamento", .didascalia = "Approvvigionamento"},
                                                  {.campo = "saldo", .didascalia = "Saldo"},
                                                  {.campo = "quantita_minima", .didascalia = "Q.tà Minima"},
                                                  {.campo = "codice_unita_misura", .didascalia = "U.M."}});
    gridDisponibilita->impostaRowSet(&disponibilita_);
    gridDisponibilita->impostaSelezioneMultipla(true);
    v->addWidget(gridDisponibilita, 1);
    return box;
}

// Qt sends a show event each time the window is shown again, so mostrata_ limits the first load to
// one run. It is set before loading starts, which means a load that fails is not tried again at
// the next show.
void TFormPianificazioneManutenzioni::showEvent(QShowEvent* evento) {
    TFormKanvatra::showEvent(evento);
    if (mostrata_) return;
    mostrata_ = true;
    eseguiGestito([this] {
        Connection& db = ConnessionePrincipale();
        aree_ = db.query("SELECT codice_area, nome_area FROM aree ORDER BY codice_area");
        // Adding the first item to an empty combo box moves its index from -1 to 0, which would
        // start AggiornaRisorse while the areas are still being added. With signals blocked, the
        // one explicit call below does the load.
        const QSignalBlocker muto(editArea);
        // The item's data is what the queries receive, not its text. "TT" stands for all areas,
        // and StampaCommessePianificate tests for the same value, so the two must change together.
        editArea->addItem("<Seleziona tutte le Aree>", "TT");
        for (int i = 0; i < aree_.rowCount(); ++i)
            editArea->addItem(aree_.at(i, "codice_area").asString() + " - " + aree_.at(i, "nome_area").asString(),
                              aree_.at(i, "codice_area").asString());
        editArea->setCurrentIndex(0);
        AggiornaRisorse();
        ApplicaDiritti();
    });
}

// Reloads the machines for the area and filter, then carries on down the chain through
// AggiornaManutenzioni.
void TFormPianificazioneManutenzioni::AggiornaRisorse() {
    RowSet r = pm::risorse(ConnessionePrincipale(), editArea->currentData().toString(), edFiltro->text());
    // Clearing and filling the list changes its items, and each itemChanged would run
    // AggiornaManutenzioni. The blocker holds those signals back, and the direct call at the end
    // does the reload once.
    const QSignalBlocker muto(lvRisTecnologiche);
    lvRisTecnologiche->Svuota();
    lvRisTecnologiche->CaricaDaDataSet(r, 0, 1, "Cod. risorsa", "Descr. Ris.", "codice_risorsa_tecnologica");
    AggiornaManutenzioni();
}

// Replaces the maintenance rows, so ticks set by the user go with the old rows and the new ones
// bring their own selezionato. The query gets both the ticked machines and whether all are ticked.
// The job orders depend on these rows and are therefore read again straight after.
void TFormPianificazioneManutenzioni::AggiornaManutenzioni() {
    gridArticoliManutenzione->modello()->sostituisci(
        pm::manutenzioni(ConnessionePrincipale(), editArea->currentData().toString(),
                         lvRisTecnologiche->ElementiSelezionati(), lvRisTecnologiche->TuttiSelezionati()));
    CaricaCommessePianificate();
}

// Writes the ticks straight into the row set and then hands the set back to the model so that the
// grid shows them. The current row is noted first and put back, since replacing the rows can lose
// it. Job orders are not reloaded: that waits for Applica Selezione or Aggiorna.
void TFormPianificazioneManutenzioni::SelezionaTutteManutenzioni(bool selezionate) {
    const int riga = gridArticoliManutenzione->rigaCorrente();
    for (int i = 0; i < manutenzioni_.rowCount(); ++i) manutenzioni_.setValue(i, "selezionato", selezionate);
    gridArticoliManutenzione->modello()->sostituisci(manutenzioni_);
    gridArticoliManutenzione->impostaRigaCorrente(riga);
}

// Returns the id_distinta of the ticked rows in grid order, whichever row is current. With ids 10,
// 11 and 12 and the first and last ticked, the result is 10, 12; with no tick it is empty.
QList<int> TFormPianificazioneManutenzioni::distinteSelezionate() const {
    QList<int> l;
    for (int i = 0; i < manutenzioni_.rowCount(); ++i)
        if (manutenzioni_.at(i, "selezionato").asBoolean()) l << manutenzioni_.at(i, "id_distinta").asInteger();
    return l;
}

// The last step of the loading chain, and the one the writing commands return to. It replaces all
// rows of commesse_, so row numbers and versions taken before the call no longer hold after it.
void TFormPianificazioneManutenzioni::CaricaCommessePianificate() {
    tpmAttesa([this] {
        gridCommesse->modello()->sostituisci(pm::commesse(ConnessionePrincipale(), distinteSelezionate(),
                                                          editInizioPeriodo->date(), editFinePeriodo->date()));
    });
    // The rows have just been read and hold no changes, so there is nothing to save.
    btnSalva->setEnabled(false);
    // Called directly because the current row number may be the same as before while the job order
    // on it is another one; the component list and buttons must follow the new rows.
    commessaCorrenteCambiata();
}

// Any row outside the set counts as not launched, so callers may pass rigaCorrente() of an empty
// grid without testing it first.
bool TFormPianificazioneManutenzioni::commessaLanciata(int riga) const {
    return riga >= 0 && riga < commesse_.rowCount() && commesse_.at(riga, "commessa_lanciata").asBoolean();
}

// Brings the component list, the code field and two buttons in line with the current row. The list
// is cleared before anything else, so components of the previous job order are gone even when no
// row is current.
void TFormPianificazioneManutenzioni::commessaCorrenteCambiata() {
    const int riga = gridCommesse->rigaCorrente();
    lbComponenti->clear();
    btnGrafico->setEnabled(riga >= 0 && !commesse_.isEmpty());
    // With no current row this leaves the launch enabled, because commessaLanciata is then false;
    // LanciaCommesse itself tells the user when no row is marked.
    btnLancioCommessa->setEnabled(!commessaLanciata(riga));
    if (riga < 0 || commesse_.isEmpty()) {
        edCodiceCommessa->clear();
        return;
    }
    const QString codice = commesse_.at(riga, "codice_commessa").asString();
    edCodiceCommessa->setText(codice);
    for (const pm::Componente& c : pm::componenti(ConnessionePrincipale(), codice)) {
        auto* voce = new QListWidgetItem(c.articolo + " - " + Campo(c.revisione).asString() + " - " + c.descrizione,
                                         lbComponenti);
        // VisualizzaDati rebuilds the component from these three roles and not from the displayed
        // text, so the role numbers must match there. The revision stays a QVariant, which keeps a
        // null apart from zero.
        voce->setData(Qt::UserRole, c.articolo);
        voce->setData(Qt::UserRole + 1, c.revisione);
        voce->setData(Qt::UserRole + 2, c.descrizione);
    }
}

// Checks a newly chosen responsible through ResponsabileConEmail and undoes the choice when it is
// refused.
void TFormPianificazioneManutenzioni::verificaResponsabile(int riga) {
    const QVariant id = commesse_.value(riga, "id_operatore");
    if (pm::ResponsabileConEmail(ConnessionePrincipale(), id)) return;
    // Puts back the value held before the edit, and does so before the message, so the refused id
    // is already gone while the box is open. The write goes to the row set directly and not
    // through the model, whose dataChanged handler is what called this method.
    commesse_.setValue(riga, "id_operatore", commesse_.oldValue(riga, "id_operatore"));
    Dlg::MessaggioDlg(pm::erroreResponsabile(commesse_.at(riga, "codice_commessa").asString()), Dlg::TipoErrore,
                      Dlg::Ok);
}

void TFormPianificazioneManutenzioni::PianificaCommesse() {
    // A run with nothing to plan says what to tick, rather than nothing.
    if (manutenzioni_.isEmpty() || distinteSelezionate().isEmpty()) {
        // An empty grid means no machine has brought in maintenances, so the message asks for
        // machines; a filled grid without ticks asks for maintenances instead.
        Dlg::MessaggioDlg(manutenzioni_.isEmpty() ? pm::MsgSelezionareRisorse : pm::MsgSelezionareManutenzioni,
                          Dlg::TipoInformazione, Dlg::Ok);
        return;
    }
    {
        const int riga = gridArticoliManutenzione->rigaCorrente();
        // The guard puts the current maintenance back at the end of this block, whether the run
        // was made, declined or stopped by an exception, and before the job orders are read again.
        const auto ripristina = qScopeGuard([this, riga] { gridArticoliManutenzione->impostaRigaCorrente(riga); });
        bool genera = true;
        // The time is read once and passed on, so the question below and the run itself work from
        // the same moment.
        const QDateTime adesso = ConnessionePrincipale().adesso();
        // Only the dates are compared, so a period starting today raises no question: with today
        // the 10th, a start on the 9th asks and one on the 10th does not.
        if (editInizioPeriodo->date() < adesso.date())
            genera = Dlg::MessaggioDlg("La data di inizio periodo è inferiore alla data corrente, sicuri di continuare?",
                                       Dlg::TipoInformazione, Dlg::Si | Dlg::No) == Dlg::EsitoSi;
        // Asked only if the user has not already said No and the grid lists job orders, since
        // recreating them affects what is there. Either No leaves genera false and skips the run.
        if (genera && !commesse_.isEmpty())
            genera = Dlg::MessaggioDlg("Sei sicuro di voler ricreare le commesse nel periodo di lavoro selezionato?\r"
                                       "Attenzione: Le commesse non Lanciate, precedentemente create andranno perse!",
                                       Dlg::TipoConferma, Dlg::Si | Dlg::No) == Dlg::EsitoSi;
        if (genera) {
            // The run returns its errors as a list, and each is shown in its own box after the
            // wait cursor has been restored.
            const QStringList errori = ElaboraManutenzioniSelezionate(adesso);
            for (const QString& e : errori) Dlg::MessaggioDlg(e, Dlg::TipoErrore, Dlg::Ok);
        }
    }
    // Runs after a No as well, so the grid shows the stored job orders in either case.
    CaricaCommessePianificate();
}

QStringList TFormPianificazioneManutenzioni::ElaboraManutenzioniSelezionate(const QDateTime& adesso) {
    QList<pm::RigaElaborazione> righe;
    // All rows go in, each with its tick as a flag, so the function called below does the
    // selecting and also sees the maintenances left out.
    for (int i = 0; i < manutenzioni_.rowCount(); ++i)
        righe.append({manutenzioni_.at(i, "codice_articolo").asString(), manutenzioni_.at(i, "id_distinta").asInteger(),
                      manutenzioni_.at(i, "selezionato").asBoolean()});
    // Hides the progress window on every way out, including an exception during the run.
    // FormProgress may be null, in which case the run goes on without showing progress; the
    // callback below makes the same test.
    const auto nascondi = qScopeGuard([] {
        if (FormProgress) FormProgress->Nascondi();
    });
    QStringList errori;
    tpmAttesa([&] {
        errori = pm::ElaboraManutenzioniSelezionate(ConnessionePrincipale(), righe, editInizioPeriodo->date(),
                                                    editFinePeriodo->date(), adesso,
                                                    [](const QString& testo, int posizione) {
                                                        if (FormProgress) FormProgress->Avanza(testo, posizione);
                                                    });
    });
    return errori;
}

// Pairs the code with the version the row had when it was read, so the commands that receive it
// know which state of the job order the user was looking at. The row must be valid: no range is
// checked here.
pm::CommessaLetta TFormPianificazioneManutenzioni::commessaLetta(int riga) const {
    return {commesse_.at(riga, "codice_commessa").asString(), commesse_.value(riga, "versione")};
}

// Collects every marked row, launched ones included. LanciaCommesse makes its own list because it
// has to leave those out.
QList<pm::CommessaLetta> TFormPianificazioneManutenzioni::commesseMarcate() const {
    QList<pm::CommessaLetta> l;
    for (int i = 0; i < commesse_.rowCount(); ++i)
        if (commesse_.at(i, "da_lanciare").asBoolean()) l << commessaLetta(i);
    return l;
}

void TFormPianificazioneManutenzioni::LanciaCommesse() {
    if (Dlg::MessaggioDlg("Sei sicuro di voler creare gli staccati per le commesse selezionate?", Dlg::TipoConferma,
                          Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    // A launched row can carry a mark that the grid does not let the user remove, so such rows are
    // skipped here. With rows 1 and 2 marked and row 1 already launched, only row 2 is passed on.
    QList<pm::CommessaLetta> daLanciare;
    for (int i = 0; i < commesse_.rowCount(); ++i)
        if (commesse_.at(i, "da_lanciare").asBoolean() && !commessaLanciata(i)) daLanciare << commessaLetta(i);
    if (daLanciare.isEmpty()) {
        Dlg::MessaggioDlg(pm::ErroreNessunaSelezionata, Dlg::TipoInformazione, Dlg::Ok);
        return;
    }
    // The row number is noted before the reload, which replaces the rows, and set again afterwards
    // so the user stays in the same place.
    const int riga = gridCommesse->rigaCorrente();
    const QStringList lanciate = pm::LanciaCommesseSelezionate(ConnessionePrincipale(), daLanciare);
    CaricaCommessePianificate();
    gridCommesse->impostaRigaCorrente(riga);
    // An empty result means that none of the rows passed on was launched, and the user gets the
    // same message as when nothing was marked. It comes after the reload, so the grid behind the
    // box is current.
    if (lanciate.isEmpty()) Dlg::MessaggioDlg(pm::ErroreNessunaSelezionata, Dlg::TipoInformazione, Dlg::Ok);
}

// Deletes the marked job orders or, when there are none, the current one. A current row is
// required in both cases.
void TFormPianificazioneManutenzioni::EliminaCommesse() {
    const int riga = gridCommesse->rigaCorrente();
    if (riga < 0 || commesse_.isEmpty()) return;
    // Each marked job order is checked when deleted (no actual start, no ticket).
    QList<pm::CommessaLetta> daEliminare = commesseMarcate();
    QString domanda = QStringLiteral("Vuoi eliminare le commessa Selezionate?");
    if (daEliminare.isEmpty()) {
        // Without marks the current row stands in, but one with an actual start or already
        // launched is left alone before any question is asked.
        if (!commesse_.at(riga, "data_avvio").isNull() || commessaLanciata(riga)) return;
        daEliminare << commessaLetta(riga);
        domanda = QStringLiteral("Vuoi eliminare la commessa n°:") + daEliminare.first().codice;
    }
    if (Dlg::MessaggioDlg(domanda, Dlg::TipoConferma, Dlg::Si | Dlg::No) != Dlg::EsitoSi) return;
    pm::eliminaCommesse(ConnessionePrincipale(), daEliminare);
    CaricaCommessePianificate();
    // The deleted rows shorten the grid, so the old number is capped at the last row. If row 4 was
    // current and three rows remain, qMin(4, 2) gives 2; with none left it gives -1, meaning no
    // row.
    gridCommesse->impostaRigaCorrente(qMin(riga, commesse_.rowCount() - 1));
}

// Works on the current row of the maintenance grid and ignores the ticks. The reload afterwards
// does go by ticks and period, and it runs whether or not the dialog wrote a job order.
void TFormPianificazioneManutenzioni::InserisciCommessa() {
    const int riga = gridArticoliManutenzione->rigaCorrente();
    if (riga < 0 || manutenzioni_.isEmpty()) return;
    TFormInserimentoManualeCommesseManutenzione dialogo(manutenzioni_.at(riga, "id_distinta").asInteger(), this);
    dialogo.Esegui();
    CaricaCommessePianificate();
}

void TFormPianificazioneManutenzioni::Salva() {
    // The guard switches Salva off on every way out, also when saving throws; the next edit in the
    // grid switches it on again.
    const auto disabilita = qScopeGuard([this] { btnSalva->setEnabled(false); });
    pm::salvaCommesse(ConnessionePrincipale(), commesse_);
    // Read again: the saved rows carry new versions for the next command.
    const int riga = gridCommesse->rigaCorrente();
    CaricaCommessePianificate();
    // The row is restored by number and not by job order code, so it relies on the reload
    // returning the rows in the same order.
    gridCommesse->impostaRigaCorrente(riga);
}

// Opens the job order window through the registry by name, so this code needs only the base class
// TFormGestione.
void TFormPianificazioneManutenzioni::ApriCommessa() {
    const int riga = gridCommesse->rigaCorrente();
    if (riga < 0 || commesse_.isEmpty()) return;
    // qobject_cast gives null both for a null pointer and for a window of another type, and then
    // nothing is opened. The window is shown first and moved to the job order's record afterwards.
    if (auto* f = qobject_cast<TFormGestione*>(registroFinestre().crea("TFormCommesseManutenzione", this))) {
        f->show();
        f->PosizionaSuRecord("codice_commessa", commesse_.at(riga, "codice_commessa").asString(), -1);
    }
}

// Fills the availability grid for the chosen component, either up to the current job order's
// planned start or over the whole period.
void TFormPianificazioneManutenzioni::VisualizzaDati() {
    QListWidgetItem* voce = lbComponenti->currentItem();
    // In Qt a list item can be current without being selected, so both are tested before it is
    // taken as the user's choice.
    if (!voce || !voce->isSelected()) {
        Dlg::MessaggioDlg("Scegliere un articolo prima di visualizzare i dati", Dlg::TipoInformazione, Dlg::Ok);
        return;
    }
    const int riga = gridCommesse->rigaCorrente();
    if (riga < 0) return;
    // Roles and order are those written by commessaCorrenteCambiata: article, revision,
    // description.
    const pm::Componente c{voce->data(Qt::UserRole).toString(), voce->data(Qt::UserRole + 1),
                           voce->data(Qt::UserRole + 2).toString()};
    const QDateTime inizio(editInizioPeriodo->date(), QTime(0, 0));
    RowSet r;
    tpmAttesa([&] {
        // With Commessa chosen, the range ends at the job order's planned start and its code is
        // passed along. With Periodo chosen, it ends at the date in editFinePeriodo and no code is
        // given.
        r = rbCommessa->isChecked()
                ? pm::disponibilita(ConnessionePrincipale(), c, inizio,
                                    commesse_.at(riga, "data_avvio_previsto").asDateTime(),
                                    commesse_.at(riga, "codice_commessa").asString())
                : pm::disponibilita(ConnessionePrincipale(), c, inizio,
                                    QDateTime(editFinePeriodo->date(), QTime(0, 0)), QString());
    });
    // The rows are built in a new set with the grid's columns, because ref, impegno and
    // approvvigionamento are not in the query's result but derived from its causale.
    RowSet righe(disponibilita_.colonne());
    for (int i = 0; i < r.rowCount(); ++i) {
        const QString causale = r.at(i, "causale").asString();
        const Decimal q = r.at(i, "quantita").asDecimal();
        const int n = righe.appendRow();
        righe.setValue(n, "data", r.value(i, "data"));
        righe.setValue(n, "riferimento", r.value(i, "riferimento"));
        righe.setValue(n, "ref", pm::ref(causale));
        // The query gives one quantity per movement. The causale decides what it yields as
        // requirement here and as supply on the next line.
        righe.setValue(n, "impegno", QVariant::fromValue(pm::impegno(causale, q)));
        righe.setValue(n, "approvvigionamento", QVariant::fromValue(pm::approvvigionamento(causale, q)));
        righe.setValue(n, "saldo", r.value(i, "saldo"));
        righe.setValue(n, "quantita_minima", r.value(i, "quantita_minima"));
        righe.setValue(n, "codice_unita_misura", r.value(i, "codice_unita_misura"));
    }
    // These rows are for display, so they are committed before being shown and do not count as
    // pending inserts.
    righe.commitUpdates();
    gridDisponibilita->modello()->sostituisci(righe);
}

// Prints the spare parts that go short in the period, by supplier, whatever is ticked or current
// in the grids.
void TFormPianificazioneManutenzioni::StampaRicambiFornitore() {
    Connection& db = ConnessionePrincipale();
    // The rows are kept in the member ricambi_ because report_ is given its address; a local set
    // would be gone once this method returned, while report_ lives on.
    ricambi_ = stampeRicambi::perFornitore(db, editInizioPeriodo->date(), editFinePeriodo->date());
    report_.ImpostaDataset("frxRicambiFornitore", &ricambi_);
    report_.ImpostaVariabile("data_inizio", editInizioPeriodo->date().toString("dd/MM/yyyy"));
    report_.ImpostaVariabile("data_fine", editFinePeriodo->date().toString("dd/MM/yyyy"));
    report_.ImpostaVariabile("ActualUser", aree::utenteAttuale(db));
    logoReport::ImpostaVariabileLogo(report_);
    StampaReport(&report_, stampeRicambi::ReportFornitore, true, false);
}

// Prints the articles moved by the current job order together with the machines of its
// maintenance. It refills the same ricambi_ as the supplier print, so the two never hold their
// rows at the same time.
void TFormPianificazioneManutenzioni::StampaRicambiCommessa() {
    const int riga = gridCommesse->rigaCorrente();
    if (riga < 0 || riga >= commesse_.rowCount()) return;
    Connection& db = ConnessionePrincipale();
    const QString articolo = commesse_.at(riga, "codice_articolo").asString();
    ricambi_ = stampeRicambi::perCommessa(db, commesse_.at(riga, "codice_commessa").asString(),
                                          editInizioPeriodo->date(), editFinePeriodo->date());
    // Machines reach the report in two forms: these rows with code and description, and the
    // variable Risorse with the codes joined in one string.
    risorseCommessa_ = db.query("SELECT m.codice_risorsa_tecnologica, r.descrizione_risorsa_tecnologica"
                                "  FROM manutenzioni_x_risorse_tecnologiche m JOIN risorse_tecnologiche r"
                                "    ON r.codice_risorsa_tecnologica = m.codice_risorsa_tecnologica"
                                " WHERE m.codice_articolo = :a ORDER BY 1",
                                {{"a", articolo}});
    report_.ImpostaDataset("frxRicambiCommessa", &ricambi_);
    report_.ImpostaDataset("frxCommesse", &commesse_);
    report_.ImpostaDataset("frxRisorse", &risorseCommessa_);
    report_.ImpostaVariabile("Risorse", stampeRicambi::codiciRisorse(db, articolo));
    report_.ImpostaVariabile("ActualUser", aree::utenteAttuale(db));
    logoReport::ImpostaVariabileLogo(report_);
    StampaReport(&report_, stampeRicambi::ReportCommessa, true, false);
}

// Shows the preview of the picking card, the ticket or both for the current job order. The
// launched test is repeated here, so the method does nothing for other rows even if it is not
// called from the menu.
void TFormPianificazioneManutenzioni::StampaBolleEPicking(bool picking, bool bolle) {
    const int riga = gridCommesse->rigaCorrente();
    if (!commessaLanciata(riga)) return;
    Connection& db = ConnessionePrincipale();
    // stampa_ is a member, like the other print data, so that it outlives this call along with
    // report_.
    stampa_ = stampeCommessaManutenzione::leggi(db, commesse_.at(riga, "codice_commessa").asString());
    stampeCommessaManutenzione::prepara(db, report_, stampa_);
    KvaDBUtils::CaricaReport(report_, stampeCommessaManutenzione::ReportPickingStaccati);
    // Pages can be switched only after the template is loaded. Page 0 follows picking and page 1
    // follows bolle; a template with a single page is left as it is, whichever entry was chosen.
    if (report_.NumeroPagine() > 1) {
        report_.ImpostaPaginaVisibile(0, picking);
        report_.ImpostaPaginaVisibile(1, bolle);
    }
    TFormAnteprimaReport::Mostra(report_, this);
}

// Prints the job orders as they stand in the grid, with the period, the area and the machines of
// the current row. Unlike the job order prints it also runs without a current row, leaving the
// machine text empty.
void TFormPianificazioneManutenzioni::StampaCommessePianificate() {
    Connection& db = ConnessionePrincipale();
    const int riga = gridCommesse->rigaCorrente();
    QString risorse;
    if (riga >= 0 && !commesse_.isEmpty()) {
        const RowSet r = db.query("SELECT t.descrizione_risorsa_tecnologica FROM manutenzioni_x_risorse_tecnologiche m"
                                  "  JOIN risorse_tecnologiche t"
                                  "    ON t.codice_risorsa_tecnologica = m.codice_risorsa_tecnologica"
                                  " WHERE m.codice_articolo = :a ORDER BY 1",
                                  {{"a", commesse_.at(riga, "codice_articolo").asString()}});
        // Each description goes on its own line after a dash, so two machines A and B give a line
        // break, "-A", a line break and "-B".
        for (int i = 0; i < r.rowCount(); ++i) risorse += "\n-" + r.at(i, "descrizione_risorsa_tecnologica").asString();
    }
    report_.ImpostaDataset("frxCommesse", &commesse_);
    report_.ImpostaVariabile("Risorsa", risorse);
    report_.ImpostaVariabile("PeriodoInizio", editInizioPeriodo->date().toString("dd/MM/yyyy"));
    report_.ImpostaVariabile("PeriodoFine", editFinePeriodo->date().toString("dd/MM/yyyy"));
    const QString area = editArea->currentData().toString();
    // Area items read "code - name", and section from 1 on drops the code: "A1 - Officina" gives
    // "Officina", and a name that contains " - " itself is kept whole. The empty test covers a
    // combo box with no current item.
    report_.ImpostaVariabile("AreaAziendale", area == "TT" || area.isEmpty()
                                                  ? QStringLiteral("Tutte le Aree")
                                                  : editArea->currentText().section(" - ", 1));
    report_.ImpostaVariabile("ActualUser", aree::utenteAttuale(db));
    logoReport::ImpostaVariabileLogo(report_);
    StampaReport(&report_, "Commesse_Pianificate.fr3", true, false);
}
