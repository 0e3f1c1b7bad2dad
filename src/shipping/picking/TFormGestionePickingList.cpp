/*
 * Shows one picking list at a time and turns clicks, barcode readings and dropped batch files into
 * calls to the picking functions, which do the database work. idPicking_ is the key the methods
 * share: it is above 0 while testata_ holds the header row and 0 when no list is shown. The
 * loading methods replace ordini_, righe_ and prelievi_ through the models of the grids bound to
 * them, so code that writes picks has to reload those grids to show the result. Entry of manual
 * picks has a switch of its own, inserimentoAbilitato_, which is off after a list is opened and
 * goes on with "Inizio Prelievo". Button states are derived from idPicking_ and the header's
 * eseguita, so they are recomputed after the header is read, not before.
 */
#include "shipping/picking/TFormGestionePickingList.h"
#include "core/KvaMessageDialog.h"
#include "core/PannelloAutoNascosto.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/Formati.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaModelloGruppi.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "core/report/KvaReport.h"
#include "core/report/LogoReport.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "shipping/picking/LetturePicking.h"
#include "shipping/picking/PickingList.h"
#include "shipping/picking/TFramePrelieviFile.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;

namespace {

// Name of the grid style given to rows whose esterno is true; creaRighe pairs it with the
// "Esterno" entry of the legend.
const QString PickingStileEsterno = QStringLiteral("cxStyleRigaWarning");

// Takes two columns of the grid: the label goes in colonna and the field in colonna + 1. A field
// asked for at column 2 therefore fills columns 2 and 3, and the next free column is 4, where
// creaTestata puts the orders grid.
QLineEdit* pickingCampo(QGridLayout* g, QWidget* padre, const QString& etichetta, const char* nome, int riga,
                        int colonna, bool solaLettura = true) {
    auto* l = new QLabel(etichetta, padre);
    auto* e = new QLineEdit(padre);
    e->setObjectName(nome);
    e->setReadOnly(solaLettura);
    l->setBuddy(e);
    g->addWidget(l, riga, colonna);
    g->addWidget(e, riga, colonna + 1);
    return e;
}

// Reads the text and not the current index, because the combos are editable and what was typed may
// match no item.
QString pickingTesto(const QComboBox* c) { return c->currentText().trimmed(); }

}  // namespace

// The order matters. The create methods build the widgets that later steps fill:
// ApriTabelleAppoggio needs editMagazzino, and chiudi needs the three grids, the entry fields and
// the actions. SetStato comes last because it reads idPicking_, which chiudi has just set to 0.
TFormGestionePickingList::TFormGestionePickingList(QWidget* owner)
    : TFormGestione(owner), db_(ConnessionePrincipale()) {
    setObjectName("TFormGestionePickingList");
    setWindowTitle("Gestione Picking List");
    creaBarra();
    auto* layout = new QVBoxLayout(AreaGestione());
    layout->addWidget(creaTestata(AreaGestione()));
    auto* centro = new QSplitter(Qt::Horizontal, AreaGestione());
    centro->setObjectName("splitterRighe");
    centro->addWidget(creaRighe(centro));
    centro->addWidget(creaPacking(centro));
    layout->addWidget(centro, 1);
    layout->addWidget(creaInserimento(AreaGestione()));
    ApriTabelleAppoggio();
    creaRegistro();
    creaPrelievi();
    // The names must equal the object names given to the docks in creaRegistro and creaPrelievi,
    // so a rename has to be made in both places.
    PannelloAutoNascosto::Dichiara(this, {
        {"dockRegistroPicking", Qt::LeftDockWidgetArea},
        {"dockPrelievi", Qt::RightDockWidgetArea},
    });
    chiudi();
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

// The grids are child widgets, destroyed by the base class after this form's own members are gone.
// They are detached from the row sets here so that none is left pointing at a destroyed member.
TFormGestionePickingList::~TFormGestionePickingList() {
    for (KvaGriglia* g : {gridOrdiniPicking, gridRighePickingList, gridElencoLotti}) g->impostaRowSet(nullptr);
}

// ---- set-up -----------------------------------------------------------------------------------

void TFormGestionePickingList::creaBarra() {
    // The inherited actions for new, save and cancel are hidden rather than removed, and
    // actAnnulla still serves below as the position before which "Refresh" is inserted.
    for (QAction* a : {actNuovo, actSalva, actAnnulla}) a->setVisible(false);
    actElimina->setText("&Elimina Picking");
    actStampa->setText("&Stampa Picking");
    // The handler is captured by value: the gestore parameter is a reference that ends with this
    // call, while the connection lives as long as the action. The click goes through
    // eseguiProtetto, as the other handlers connected in this form do.
    auto azione = [this](const char* nome, const QString& testo, const std::function<void()>& gestore) {
        auto* a = new QAction(testo, this);
        a->setObjectName(nome);
        connect(a, &QAction::triggered, this, [this, gestore] { eseguiProtetto(gestore); });
        return a;
    };
    btnInizioPrelievo = azione("btnInizioPrelievo", "Inizio Prelievo", [this] { btnInizioPrelievoClick(); });
    btnModificaPrelievo = azione("btnModificaPrelievo", "Modifica Prelievo", [this] { btnModificaPrelievoClick(); });
    btnTerminaPrelievo = azione("btnTerminaPrelievo", "Termina Prelievo", [this] { btnTerminaPrelievoClick(); });
    dxBarLargeButton2 = azione("dxBarLargeButton2", "Annulla Inserimento", [this] { AnnullaInserimento(); });
    btnRefreshPicking = azione("btnRefreshPicking", "Refresh", [this] { btnRefreshPickingClick(); });
    barraGestione->insertActions(actElimina, {btnInizioPrelievo, btnModificaPrelievo, btnTerminaPrelievo});
    barraGestione->insertAction(actStampa, dxBarLargeButton2);
    barraGestione->insertAction(actAnnulla, btnRefreshPicking);
}

// Fields are filled by mostraTestata and are read-only. The two controls the user can work with
// here are the "Tipologia" combo, which filters the register and not the list shown, and the grid
// of the orders.
QWidget* TFormGestionePickingList::creaTestata(QWidget* area) {
    auto* gb = new QGroupBox("Dati Picking", area);
    gb->setObjectName("gbDatiPicking");
    auto* g = new QGridLayout(gb);
    editCodiceSoggetto = pickingCampo(g, gb, "Codice Soggetto", "editCodiceSoggetto", 0, 0);
    editRagioneSociale = pickingCampo(g, gb, "Ragione Sociale", "editRagioneSociale", 0, 2);
    editIdPicking = pickingCampo(g, gb, "ID Picking", "editIdPicking", 1, 0);
    editDataPicking = pickingCampo(g, gb, "Data Picking", "editDataPicking", 1, 2);
    editCausaleSpedizione = pickingCampo(g, gb, "Causale Spedizione", "editCausaleSpedizione", 2, 0);
    editIndirizzoDestinazione = pickingCampo(g, gb, "Indirizzo Destinazione", "editIndirizzoDestinazione", 2, 2);
    editCittaDestinazione = pickingCampo(g, gb, "Città Destinazione", "editCittaDestinazione", 3, 2);
    editEseguita = new QCheckBox("Eseguita", gb);
    editEseguita->setObjectName("editEseguita");
    // The box mirrors the header's eseguita. It ignores mouse and focus instead of being disabled,
    // so it keeps its normal look; the value changes through "Termina Prelievo" and "Modifica
    // Prelievo".
    editEseguita->setAttribute(Qt::WA_TransparentForMouseEvents);
    editEseguita->setFocusPolicy(Qt::NoFocus);
    g->addWidget(editEseguita, 3, 1);
    auto* tipologia = new QLabel("Tipologia", gb);
    editFiltroAvanzato = new QComboBox(gb);
    editFiltroAvanzato->setObjectName("editFiltroAvanzato");
    editFiltroAvanzato->addItems({"Picking da Eseguire", "Picking Eseguite", "Tutti"});
    tipologia->setBuddy(editFiltroAvanzato);
    g->addWidget(tipologia, 4, 0);
    g->addWidget(editFiltroAvanzato, 4, 1);
    gridOrdiniPicking = new KvaGriglia(gb, "gridOrdiniPicking");
    // The grid works on the member itself, so the row set has to outlive the binding; the
    // destructor undoes it.
    gridOrdiniPicking->impostaRowSet(&ordini_);
    gridOrdiniPicking->modello()->impostaSolaLettura(true);
    gridOrdiniPicking->modello()->impostaColonne({colonnaGriglia("id_ordine_cliente", "Id Ordine Cliente", 90),
                                                  colonnaGriglia("riferimento_cliente", "Riferimento", 140),
                                                  colonnaGriglia("data_ordine", "Data", 80)});
    gridOrdiniPicking->setMaximumHeight(130);
    g->addWidget(gridOrdiniPicking, 0, 4, 5, 1);
    g->setColumnStretch(3, 1);
    g->setColumnStretch(4, 1);
    // Connected after addItems on purpose: filling an empty combo makes its first item current and
    // emits this signal, and impostaTipologia would then use frameRegistroPicking before
    // creaRegistro has created it.
    connect(editFiltroAvanzato, &QComboBox::currentIndexChanged, this,
            [this] { eseguiProtetto([this] { impostaTipologia(); }); });
    return gb;
}

QWidget* TFormGestionePickingList::creaRighe(QWidget* area) {
    auto* gb = new QGroupBox("Righe Inserite", area);
    gb->setObjectName("gbRighePickingList");
    auto* l = new QHBoxLayout(gb);
    gridRighePickingList = new KvaGriglia(gb, "gridRighePickingList");
    // righe_ is not assigned directly anywhere in this form: CaricaRighe replaces its content
    // through the model, and handlers then read righe_ by row number. A row number kept from
    // before a reload may stand for another row.
    gridRighePickingList->impostaRowSet(&righe_);
    gridRighePickingList->modello()->impostaSolaLettura(true);
    gridRighePickingList->modello()->impostaColonne(
        {colonnaGriglia("codice_articolo", "Codice Articolo", 110),
         colonnaGriglia("descrizione_articolo", "Descrizione Articolo", 200),
         colonnaGriglia("quantita_da_prelevare", "Q.tà da Prelevare", 80),
         colonnaGriglia("quantita_prelevata", "Qtà Prelevata", 80), colonnaGriglia("revisione_articolo", "Rev.", 40),
         colonnaGriglia("id_ordine_cliente", "Id Ordine Cliente", 70, {.visibile = false}),
         colonnaGriglia("codice_soggetto", "Codice Soggetto", 80, {.visibile = false}),
         colonnaGriglia("nome_soggetto", "Ragione Sociale", 120, {.visibile = false}),
         colonnaGriglia("precarico_causale", "Causale", 60, {.visibile = false}),
         colonnaGriglia("tracciabile", "Tracciabile", 50, {.visibile = false}),
         colonnaGriglia("esterno", "Esterno", 50, {.visibile = false})});
    // Evaluated against the current content of righe_. The bound check comes first so that a row
    // number beyond a shortened row set gets the plain style instead of an access out of range.
    gridRighePickingList->modello()->impostaStileRiga([this](int r) {
        return r < righe_.rowCount() && righe_.at(r, "esterno").asBoolean() ? PickingStileEsterno : QString();
    });
    l->addWidget(gridRighePickingList, 1);
    FrameNavBarGriglia1 = new TFrameNavBarGriglia(gb);
    FrameNavBarGriglia1->setObjectName("FrameNavBarGriglia1");
    FrameNavBarGriglia1->ImpostaGriglia(gridRighePickingList);
    FrameNavBarGriglia1->ImpostaTitoloStampa("Righe Picking List");
    FrameNavBarGriglia1->nbiAggiungi->setVisible(false);
    FrameNavBarGriglia1->nbiElimina->setText("Elimina Prelievi");
    // Drops whatever the bar itself attached to its delete action, so that a click runs
    // EliminaPrelievi below and not the bar's own handling as well.
    disconnect(FrameNavBarGriglia1->nbiElimina, nullptr, FrameNavBarGriglia1, nullptr);
    connect(FrameNavBarGriglia1->nbiElimina, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { EliminaPrelievi(); }); });
    FrameNavBarGriglia1->ImpostaLegenda({{QColor(0xFF, 0x80, 0x00), "Esterno"}});
    l->addWidget(FrameNavBarGriglia1);
    // The index belongs to the view, which may order rows differently from righe_. It is
    // translated at once into a row number, and RigaRigheDoppioClick checks that number's range.
    connect(gridRighePickingList->vista(), &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
        const int r = gridRighePickingList->rigaSorgente(i);
        eseguiProtetto([this, r] { RigaRigheDoppioClick(r); });
    });
    // In an item view the drag and drop events reach the viewport, not the view, so both the drop
    // permission and the filter go there. eventFilter compares against this same object.
    gridRighePickingList->vista()->viewport()->setAcceptDrops(true);
    gridRighePickingList->vista()->viewport()->installEventFilter(this);
    return gb;
}

QWidget* TFormGestionePickingList::creaPacking(QWidget* area) {
    auto* gb = new QGroupBox("Elenco Ingressi", area);
    gb->setObjectName("gbElencoIngressi");
    auto* l = new QHBoxLayout(gb);
    gridElencoLotti = new KvaGriglia(gb, "gridElencoLotti");
    gridElencoLotti->impostaRowSet(&prelievi_);
    gridElencoLotti->modello()->impostaSolaLettura(true);
    // Built apart from the other columns because it also carries a sum; the rest need nothing
    // beyond what colonnaGriglia sets.
    ColonnaGriglia quantita = colonnaGriglia("quantita_da_prelevare", "Quantità", 70);
    quantita.somma = TipoSomma::Somma;
    gridElencoLotti->modello()->impostaColonne(
        {colonnaGriglia("id_packing", "ID Packing", 170),
         colonnaGriglia("articolo_packing", "Codice Articolo", 120, {.visibile = false}),
         colonnaGriglia("codice_articolo", "Codice Articolo", 110), colonnaGriglia("revisione_articolo", "Rev.", 40),
         colonnaGriglia("sn", "SN", 60), colonnaGriglia("id_lotto_materiale", "Lotto Materiale", 80), quantita,
         colonnaGriglia("codice_magazzino", "Codice Magazzino", 80),
         colonnaGriglia("data_ora_prelievo", "Data ora Prelievo", 120)});
    // Two levels, packing and then article. articolo_packing exists for the second level and stays
    // hidden as a column, while codice_articolo shows the article on the pick itself.
    gridElencoLotti->raggruppa({"id_packing", "articolo_packing"});
    l->addWidget(gridElencoLotti, 1);
    auto* bar = FrameNavBarGrigliaElencoLotti = new TFrameNavBarGriglia(gb);
    bar->setObjectName("FrameNavBarGrigliaElencoLotti");
    bar->ImpostaGriglia(gridElencoLotti);
    bar->ImpostaTitoloStampa("Stampa Lista Prelievi");
    bar->nbiAggiungi->setVisible(false);
    bar->nbiElimina->setText("Elimina Prelievo");
    // As in the rows grid, the bar's own delete handling is detached first, so the button runs
    // EliminaPrelievo with its question to the user.
    disconnect(bar->nbiElimina, nullptr, bar, nullptr);
    connect(bar->nbiElimina, &QAction::triggered, this, [this] { eseguiProtetto([this] { EliminaPrelievo(); }); });
    // The bar offers spare actions by position. Slots 0, 1 and 2 are taken for packings, made
    // visible and moved under a group titled "Packing"; another use of the bar in this form has to
    // start from a different slot.
    nbiEtichettaPacking = bar->nbiAusiliario[0];
    nbiCreaPacking = bar->nbiAusiliario[1];
    nbiEliminaPacking = bar->nbiAusiliario[2];
    nbiEtichettaPacking->setText("Etichetta Packing");
    nbiCreaPacking->setText("Crea Packing");
    nbiEliminaPacking->setText("Elimina Packing");
    for (QAction* a : {nbiEtichettaPacking, nbiCreaPacking, nbiEliminaPacking}) {
        a->setVisible(true);
        bar->nbgAusiliario1->aggiungiVoce(a);
    }
    bar->nbgAusiliario1->intestazione()->setText("Packing");
    bar->nbgAusiliario1->show();
    connect(nbiCreaPacking, &QAction::triggered, this, [this] { eseguiProtetto([this] { CreaPacking(); }); });
    connect(nbiEliminaPacking, &QAction::triggered, this, [this] { eseguiProtetto([this] { EliminaPacking(); }); });
    l->addWidget(bar);
    return gb;
}

QWidget* TFormGestionePickingList::creaInserimento(QWidget* area) {
    auto* gb = new QGroupBox("Inserimento", area);
    gb->setObjectName("gbInserimento");
    auto* g = new QGridLayout(gb);
    // Label in row 0, combo in row 1 of the same column. NoInsert keeps typed text from becoming a
    // new item when Enter is pressed, so the list stays as loaded.
    auto combo = [&](const QString& etichetta, const char* nome, int colonna) {
        auto* l = new QLabel(etichetta, gb);
        auto* c = new QComboBox(gb);
        c->setObjectName(nome);
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        l->setBuddy(c);
        g->addWidget(l, 0, colonna);
        g->addWidget(c, 1, colonna);
        return c;
    };
    // Unlike pickingCampo, this puts the label above the field: riga holds the label and riga + 1
    // the field. With riga 2, "Descrizione" has its label in row 2 and its field in row 3.
    auto campo = [&](const QString& etichetta, const char* nome, int riga, int colonna, bool solaLettura) {
        auto* l = new QLabel(etichetta, gb);
        auto* e = new QLineEdit(gb);
        e->setObjectName(nome);
        e->setReadOnly(solaLettura);
        l->setBuddy(e);
        g->addWidget(l, riga, colonna);
        g->addWidget(e, riga + 1, colonna);
        return e;
    };
    editCodiceArticolo = combo("Codice Articolo", "editCodiceArticolo", 0);
    editRevisione = combo("Rev. Art.", "editRevisione", 1);
    editQuantita = campo("Quantità", "editQuantita", 0, 2, false);
    editLotto = campo("Lotto Materiale", "editLotto", 0, 3, false);
    editSN = campo("SN", "editSN", 0, 4, false);
    editMagazzino = combo("Magazzino Prelievo", "editMagazzino", 5);
    editDescrizione = campo("Descrizione", "editDescrizione", 2, 0, true);
    // campo has already placed the field in the single cell at row 3, column 0. Adding it again
    // moves it to a span of four columns, 0 to 3, which leaves column 4 to "U.M." and column 5 to
    // the button.
    g->addWidget(editDescrizione, 3, 0, 1, 4);
    editUM = campo("U.M.", "editUM", 2, 4, true);
    btnInserisciRighe = new QPushButton("Inserisci", gb);
    btnInserisciRighe->setObjectName("btnInserisciRighe");
    g->addWidget(btnInserisciRighe, 3, 5);
    g->setColumnStretch(0, 2);
    connect(btnInserisciRighe, &QPushButton::clicked, this,
            [this] { eseguiProtetto([this] { btnInserisciRigheClick(); }); });
    // The article typed or chosen is validated as the field is left.
    auto validaArticolo = [this] {
        // Revisions first, then description, unit and warehouse. Both methods read the code from
        // the combo themselves, so nothing is passed.
        eseguiProtetto([this] {
            CaricaRevisioniArticolo();
            CaricaDatiArticolo();
        });
    };
    // Two signals are needed: editingFinished covers typed text, activated covers a choice from
    // the list. Neither is emitted when code sets the text, which is why RigaRigheDoppioClick
    // calls the two loading methods itself.
    connect(editCodiceArticolo->lineEdit(), &QLineEdit::editingFinished, this, validaArticolo);
    connect(editCodiceArticolo, &QComboBox::activated, this, validaArticolo);
    return gb;
}

// Sets up the register and opens it last, once fields, table, filter, order and fixed condition
// are in place.
void TFormGestionePickingList::creaRegistro() {
    TFrameRegistroSpalla* r = frameRegistroPicking =
        aggiungiRegistro("Registro Picking", "dockRegistroPicking", "frameRegistroPicking", Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    // DISTINCT is needed because the table below joins lists to their rows. A list with three rows
    // for customers A, A and B gives three joined rows and two entries, one for A and one for B.
    // The join is an inner one, so a list without rows does not appear.
    r->ImpostaCampi("DISTINCT id_picking_list, data_e_ora_creazione, eseguita, codice_soggetto");
    r->ImpostaTabella("(SELECT p.id_picking_list, p.data_e_ora_creazione, p.eseguita, r.codice_soggetto"
                      " FROM picking_list p JOIN picking_list_righe r ON r.id_picking_list = p.id_picking_list)"
                      " picking");
    r->AggiungiColonna("id_picking_list", "Id Picking", true, true, 70);
    r->AggiungiColonna("data_e_ora_creazione", "Data Creazione", false, true, 70);
    r->AggiungiColonna("eseguita", "Eseguita", false, true, 50);
    r->AggiungiColonna("codice_soggetto", "Cod. Soggetto", false, true, 80);
    r->AggiungiFiltro("codice_soggetto", "Cod. Soggetto");
    r->SelezionaFiltro("Cod. Soggetto");
    r->ImpostaOrdinamento("id_picking_list DESC, codice_soggetto");
    // Must agree with the first item of editFiltroAvanzato, "Picking da Eseguire", which is
    // current from the start without impostaTipologia having run.
    r->ImpostaCondizioneFissa("eseguita = false");
    AssociatedRegistroPrincipale = r;
    r->Apri();
}

void TFormGestionePickingList::creaPrelievi() {
    framePrelievi = new TFramePrelieviFile(this);
    framePrelievi->setObjectName("framePrelievi");
    auto* d = new QDockWidget("Prelievi", this);
    d->setObjectName("dockPrelievi");
    d->setWidget(framePrelievi);
    addDockWidget(Qt::RightDockWidgetArea, d);
}

// Fills the warehouse combo, at construction and again from AggiornaDati. A refill also empties
// the field, so a warehouse typed but not yet inserted is lost.
void TFormGestionePickingList::ApriTabelleAppoggio() {
    magazzini_ = picking::MagazziniPrelievo(db_);
    // Adding the first item to an empty combo makes it current. Signals are held back during the
    // refill, and the index and text are then cleared so that no warehouse looks chosen.
    const QSignalBlocker blocco(editMagazzino);
    editMagazzino->clear();
    for (int r = 0; r < magazzini_.rowCount(); ++r)
        editMagazzino->addItem(magazzini_.at(r, "codice_magazzino").asString());
    editMagazzino->setCurrentIndex(-1);
    editMagazzino->setEditText(QString());
}

// The batch files are listed from here and not from the constructor, and only on a show for which
// dimensionaAllaPrimaApertura returns true; later shows leave the list as it is.
void TFormGestionePickingList::showEvent(QShowEvent* evento) {
    TFormGestione::showEvent(evento);
    if (!dimensionaAllaPrimaApertura(0.9)) return;
    framePrelievi->ElencaFilePrelievi();
}

// A batch file of "Prelievi" dragged onto "Righe Inserite".
bool TFormGestionePickingList::eventFilter(QObject* oggetto, QEvent* evento) {
    // Events of other filtered objects, and other event types of this viewport, fall through to
    // the base class at the end.
    if (gridRighePickingList && oggetto == gridRighePickingList->vista()->viewport()) {
        const auto tipo = evento->type();
        if (tipo == QEvent::DragEnter || tipo == QEvent::DragMove || tipo == QEvent::Drop) {
            // One cast serves the three types: QDragEnterEvent derives from QDragMoveEvent, which
            // derives from QDropEvent.
            auto* e = static_cast<QDropEvent*>(evento);
            if (!e->mimeData()->hasFormat(TFramePrelieviFile::MimeFile))
                return TFormGestione::eventFilter(oggetto, evento);
            // Acceptance is needed on enter and move too, not just on drop: Qt delivers no drop to
            // a widget that has refused the drag. Returning true below then keeps the tree view
            // from applying its own drag handling.
            e->acceptProposedAction();
            if (tipo == QEvent::Drop) {
                // The dragged data is the file's name in UTF-8; ElaboraFilePrelievi asks
                // framePrelievi for the path that belongs to it.
                const QString nome = QString::fromUtf8(e->mimeData()->data(TFramePrelieviFile::MimeFile));
                eseguiProtetto([this, nome] { ElaboraFilePrelievi(nome); });
            }
            return true;
        }
    }
    return TFormGestione::eventFilter(oggetto, evento);
}

// Translates the combo's position into the register's fixed condition and reopens the register to
// apply it. "0=0" holds for every row and so shows all lists. The default branch serves position 0
// and also -1, no selection. The cases depend on the order of the items in creaTestata.
void TFormGestionePickingList::impostaTipologia() {
    switch (editFiltroAvanzato->currentIndex()) {
    case 1: frameRegistroPicking->ImpostaCondizioneFissa("eseguita = true"); break;
    case 2: frameRegistroPicking->ImpostaCondizioneFissa("0=0"); break;
    default: frameRegistroPicking->ImpostaCondizioneFissa("eseguita = false"); break;
    }
    frameRegistroPicking->Apri();
}

// ---- loading ----------------------------------------------------------------------------------

void TFormGestionePickingList::ApriPerModifica(const ParametriGestione& Parametri) {
    // Nothing is loaded while the form is inactive or just after an insertion, or when no key is
    // given. The first parameter is read as the list's id.
    if (Stato() == fgInactive || Stato() == fgAfterInsert || Parametri.isEmpty()) return;
    TFormGestione::ApriPerModifica(Parametri);
    const int id = Parametri.first().toInt();
    CaricaTestata(id);
    // An id that matches no list empties the window instead of leaving the previous list's rows
    // under a blank header.
    if (testata_.isEmpty()) {
        chiudi();
        return;
    }
    CaricaRighe(id);
    // A list opens locked: picks can be entered after "Inizio Prelievo". The steps that follow
    // need the header already loaded, since pulsantiPrelievo reads eseguita and SetStato reads
    // idPicking_.
    AbilitaInserimento(false);
    CaricaPacking(id);
    pulsantiPrelievo();
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

// Loads the header together with what depends on it, the orders and the article choice. It also
// empties the article field, so each caller, "Refresh" included, discards an article being typed.
void TFormGestionePickingList::CaricaTestata(int IdPicking) {
    testata_ = picking::CaricaTestata(db_, IdPicking);
    // Keeps the rule the other methods lean on: idPicking_ is above 0 only if testata_ has a row.
    // An unknown id becomes 0, and the reads below use that value rather than the parameter.
    idPicking_ = testata_.isEmpty() ? 0 : IdPicking;
    gridOrdiniPicking->modello()->sostituisci(picking::CaricaOrdini(db_, idPicking_));
    articoli_ = picking::ArticoliPicking(db_, idPicking_);
    // Stops the combo's signals while it is emptied and refilled; the index and text are reset
    // afterwards because the first item added would become current.
    const QSignalBlocker blocco(editCodiceArticolo);
    editCodiceArticolo->clear();
    for (int r = 0; r < articoli_.rowCount(); ++r)
        editCodiceArticolo->addItem(articoli_.at(r, "codice_articolo").asString());
    editCodiceArticolo->setCurrentIndex(-1);
    editCodiceArticolo->setEditText(QString());
    mostraTestata();
}

// Also works without a header: c is then false, the texts are empty and the box unchecked, which
// is how chiudi blanks the panel. Row 0 is read only when c is true.
void TFormGestionePickingList::mostraTestata() {
    const bool c = !testata_.isEmpty();
    auto testo = [&](const char* campo) { return c ? testata_.at(0, campo).asString() : QString(); };
    editCodiceSoggetto->setText(testo("codice_soggetto"));
    editRagioneSociale->setText(testo("nome_soggetto"));
    editIdPicking->setText(testo("id_picking_list"));
    editDataPicking->setText(c ? testata_.at(0, "data_e_ora_creazione").asDateTime().toString("dd/MM/yyyy HH:mm")
                               : QString());
    editEseguita->setChecked(c && testata_.at(0, "eseguita").asBoolean());
    editCausaleSpedizione->setText(testo("precarico_causale"));
    editIndirizzoDestinazione->setText(testo("indirizzo_destinazione"));
    editCittaDestinazione->setText(testo("citta_destinazione"));
}

void TFormGestionePickingList::CaricaRighe(int IdPicking) {
    // The picking:: prefix is required here, because inside the class the plain name finds this
    // method and hides the function that does the query.
    gridRighePickingList->modello()->sostituisci(picking::CaricaRighe(db_, IdPicking));
}

void TFormGestionePickingList::CaricaPacking(int IdPicking) {
    gridElencoLotti->modello()->sostituisci(picking::CaricaPacking(db_, IdPicking));
    // The new content forms new groups, so the tree is expanded again after each load.
    gridElencoLotti->espandiTutto();
}

// No list shown: empty header, rows and packings, everything locked.
void TFormGestionePickingList::chiudi() {
    // Cleared before anything else, since AbilitaInserimento and pulsantiPrelievo below derive
    // their result from it. Callers that still need the id must copy it or use it first.
    idPicking_ = 0;
    testata_ = RowSet();
    mostraTestata();
    for (KvaGriglia* g : {gridOrdiniPicking, gridRighePickingList, gridElencoLotti})
        g->modello()->sostituisci(RowSet());
    articoli_ = RowSet();
    editCodiceArticolo->clear();
    AbilitaInserimento(false);
    AnnullaInserimento();
    pulsantiPrelievo();
}

// With no list the three actions are off. On a list still to be picked, "Inizio" and "Termina" are
// on and "Modifica" off; on an executed one it is the reverse, so it must be reopened before
// picking can start.
void TFormGestionePickingList::pulsantiPrelievo() {
    const bool caricata = idPicking_ > 0;
    // The test of caricata guards the read: with idPicking_ at 0 the header may have no row 0.
    const bool eseguita = caricata && testata_.at(0, "eseguita").asBoolean();
    btnInizioPrelievo->setEnabled(caricata && !eseguita);
    btnTerminaPrelievo->setEnabled(caricata && !eseguita);
    btnModificaPrelievo->setEnabled(caricata && eseguita);
}

void TFormGestionePickingList::SetStato(TFormGestioneStato Value) {
    TFormGestione::SetStato(Value);
    // Set after the base class has applied the state, so for these two actions the presence of a
    // list has the last word.
    actElimina->setEnabled(idPicking_ > 0);
    actStampa->setEnabled(idPicking_ > 0);
}

// Renews the warehouse choice and the register; the list on screen is not read again, which is the
// task of btnRefreshPickingClick.
void TFormGestionePickingList::AggiornaDati() {
    ApriTabelleAppoggio();
    frameRegistroPicking->Apri();
}

void TFormGestionePickingList::btnRefreshPickingClick() {
    if (idPicking_ <= 0) return;
    // A copy is taken because CaricaTestata sets idPicking_ to 0 when the list no longer exists.
    // Whether entry is enabled is not changed here.
    const int id = idPicking_;
    CaricaTestata(id);
    CaricaRighe(id);
    CaricaPacking(id);
    pulsantiPrelievo();
}

// ---- entry ------------------------------------------------------------------------------------

void TFormGestionePickingList::AbilitaInserimento(bool Abilita) {
    inserimentoAbilitato_ = Abilita && idPicking_ > 0;
    for (QWidget* w : std::initializer_list<QWidget*>{editCodiceArticolo, editRevisione, editQuantita, editLotto,
                                                      editSN, editMagazzino, btnInserisciRighe})
        w->setEnabled(inserimentoAbilitato_);
}

// Offers at most one revision, the one LeggiArticolo returns. The combo is emptied first, so an
// empty code or an article without a revision leaves it blank and not with the previous article's
// value; another revision can still be typed.
void TFormGestionePickingList::CaricaRevisioniArticolo() {
    editRevisione->clear();
    const QString codice = pickingTesto(editCodiceArticolo);
    if (codice.isEmpty()) return;
    const picking::DatiArticolo a = picking::LeggiArticolo(db_, codice);
    if (a.revisione.isNull()) return;
    editRevisione->addItem(a.revisione.toString());
    editRevisione->setCurrentIndex(0);
}

void TFormGestionePickingList::CaricaDatiArticolo() {
    const QString codice = pickingTesto(editCodiceArticolo);
    // An empty code yields a default DatiArticolo, whose empty texts clear description, unit and
    // warehouse along with the article.
    const picking::DatiArticolo a = codice.isEmpty() ? picking::DatiArticolo() : picking::LeggiArticolo(db_, codice);
    editDescrizione->setText(a.descrizione);
    editUM->setText(a.unitaMisura);
    editMagazzino->setEditText(a.magazzino);
}

// Prepares the entry fields from a requested row. Nothing is written until "Inserisci"; lot and
// serial are emptied because they belong to the single pick.
void TFormGestionePickingList::RigaRigheDoppioClick(int riga) {
    if (!inserimentoAbilitato_ || riga < 0 || riga >= righe_.rowCount()) return;
    editCodiceArticolo->setEditText(righe_.at(riga, "codice_articolo").asString());
    CaricaRevisioniArticolo();
    CaricaDatiArticolo();
    // Has to follow CaricaRevisioniArticolo, which proposes the article's newest BOM revision. The
    // row's own revision replaces it when there is one; if it is NULL the proposal stays.
    if (!righe_.at(riga, "revisione_articolo").isNull())
        editRevisione->setEditText(righe_.at(riga, "revisione_articolo").asString());
    editLotto->clear();
    editSN->clear();
    // A NULL quantity counts as 0, and each quantity is rounded to a whole number on its own
    // before the subtraction, halves going to the even neighbour. With 10.5 asked for and 2.5
    // picked the values become 10 and 2, so 8 is proposed. With 5 asked for and 8 picked the
    // result is -3, and it is shown as such.
    auto intero = [&](const char* campo) {
        return righe_.at(riga, campo).isNull() ? Decimal(0) : righe_.at(riga, campo).asDecimal().roundHalfEven(0);
    };
    const Decimal resto = intero("quantita_da_prelevare") - intero("quantita_prelevata");
    editQuantita->setText(formati::testoModifica(QVariant::fromValue(resto), TipoDato::Decimale));
}

// Empties the fields without touching whether entry is enabled, so after an insertion the next
// pick can be typed at once. Quantity returns to "0", not to blank.
void TFormGestionePickingList::AnnullaInserimento() {
    for (QLineEdit* e : {editDescrizione, editLotto, editSN, editUM}) e->clear();
    editCodiceArticolo->setCurrentIndex(-1);
    editCodiceArticolo->setEditText(QString());
    editRevisione->clear();
    editMagazzino->setCurrentIndex(-1);
    editMagazzino->setEditText(QString());
    editQuantita->setText("0");
}

// Starts picking in this window alone: the entry fields are unlocked and nothing is written to the
// database.
void TFormGestionePickingList::btnInizioPrelievoClick() { AbilitaInserimento(true); }

// The header is read again after the write because both the "Eseguita" box and pulsantiPrelievo
// take their state from testata_; calling pulsantiPrelievo before the reload would show the old
// buttons.
void TFormGestionePickingList::btnTerminaPrelievoClick() {
    if (idPicking_ <= 0) return;
    picking::ImpostaEseguita(db_, idPicking_, true);
    AbilitaInserimento(false);
    CaricaTestata(idPicking_);
    pulsantiPrelievo();
}

// Reopens an executed list. Entry is not enabled here: the reload makes "Inizio Prelievo"
// available, and that is the step that unlocks the fields.
void TFormGestionePickingList::btnModificaPrelievoClick() {
    if (idPicking_ <= 0) return;
    picking::ImpostaEseguita(db_, idPicking_, false);
    CaricaTestata(idPicking_);
    pulsantiPrelievo();
}

// Runs the checks that need no database first, then the warning, then those that query, and writes
// last. A refusal raised by one of them leaves the method before AnnullaInserimento, so the user
// finds the typed values still in place to correct.
void TFormGestionePickingList::btnInserisciRigheClick() {
    if (idPicking_ <= 0 || !inserimentoAbilitato_) return;
    picking::Prelievo p;
    p.articolo = pickingTesto(editCodiceArticolo);
    p.revisione = pickingTesto(editRevisione);
    p.lotto = editLotto->text();
    p.sn = editSN->text();
    p.magazzino = pickingTesto(editMagazzino);
    // Text that is not a number becomes 0, so ControllaInserimento is the one place that judges
    // the quantity.
    if (!formati::leggiNumero(editQuantita->text().trimmed(), p.quantita)) p.quantita = Decimal(0);
    picking::ControllaInserimento(p);
    // The comparison uses the row focused in "Righe Inserite" and its quantity asked for, not what
    // is still left to pick. It informs and does not stop: with 10 asked for and 12 typed, the
    // message appears and the pick goes on to the remaining checks. Without a focused row there is
    // no warning.
    const int f = gridRighePickingList->rigaCorrente();
    if (f >= 0 && f < righe_.rowCount() &&
        picking::QuantitaEccessiva(p.quantita, righe_.value(f, "quantita_da_prelevare")))
        Dlg::MessaggioDlg(picking::AvvisoQuantitaEccessiva, Dlg::TipoInformazione, Dlg::Ok);
    picking::ControllaRiferimenti(db_, p);
    picking::InserisciPrelievo(db_, idPicking_, p);
    AnnullaInserimento();
    // Both grids depend on the picks: one lists them, the other totals the quantity picked for
    // each row.
    CaricaPacking(idPicking_);
    CaricaRighe(idPicking_);
}

// ---- deletions --------------------------------------------------------------------------------

bool TFormGestionePickingList::actEliminaExecute() {
    // The base class is asked after the check on the list, and if it returns false nothing is
    // deleted.
    if (idPicking_ <= 0 || !TFormGestione::actEliminaExecute()) return false;
    // Done before chiudi, which sets idPicking_ to 0. If the deletion is refused with an
    // exception, the lines below are skipped and the list stays on screen.
    picking::EliminaPicking(db_, idPicking_);
    chiudi();
    // Moving the combo to "Tutti" emits its signal, which runs impostaTipologia and so reopens the
    // register. When it already stands at 2 no signal comes, and the register has to be reopened
    // directly or it would still show the deleted list.
    if (editFiltroAvanzato->currentIndex() != 2) editFiltroAvanzato->setCurrentIndex(2);
    else frameRegistroPicking->Apri();
    // With entries left in the register another list is opened from it; with none, the window
    // stays as chiudi left it.
    if (!frameRegistroPicking->GetQueryRegistro().isEmpty()) ApriDaRegistro();
    AbilitaInserimento(false);
    SetStato(fgIniziale);
    return true;
}

// Common end of the two pick deletions. The id is copied before the register is reloaded, so the
// rows and packings read next are those of the list the picks were deleted from. Entry ends up
// locked, and "Inizio Prelievo" is needed to go on.
void TFormGestionePickingList::dopoEliminazionePrelievi() {
    const int id = idPicking_;
    frameRegistroPicking->RicaricaEPosiziona("id_picking_list", id);
    CaricaRighe(id);
    CaricaPacking(id);
    AbilitaInserimento(false);
}

void TFormGestionePickingList::EliminaPrelievi() {
    const int r = gridRighePickingList->rigaCorrente();
    if (idPicking_ <= 0 || r < 0 || r >= righe_.rowCount()) return;
    // The cells are passed as QVariant so that NULL stays distinct from an empty text. It changes
    // what is deleted: a NULL revision sets no limit, so picks of the article in any revision go,
    // while a revision with a value restricts the deletion to it.
    picking::EliminaPrelievi(db_, idPicking_, righe_.value(r, "codice_articolo"),
                             righe_.value(r, "revisione_articolo"));
    dopoEliminazionePrelievi();
}

void TFormGestionePickingList::EliminaPrelievo() {
    // Takes the pick row itself: on a group or footer line there is no source row, r is negative
    // and nothing happens. rigaPackingFocalizzata is the variant that accepts groups.
    const int r = gridElencoLotti->rigaSorgente(gridElencoLotti->vista()->currentIndex());
    if (idPicking_ <= 0 || r < 0 || r >= prelievi_.rowCount()) return;
    const QString articolo = prelievi_.at(r, "codice_articolo").asString();
    // Deletion goes on only with Si; No, Annulla and closing the question all leave the pick in
    // place.
    if (Dlg::MessaggioDlg("Il prelievo selezionato per l'articolo " + articolo + "?", Dlg::TipoConferma,
                          Dlg::Si | Dlg::No | Dlg::Annulla) != Dlg::EsitoSi)
        return;
    // The pick is identified by article, revision and chiave_prelievo, the time as text from the
    // server. The displayed data_ora_prelievo is not used, as a reformatted time might not match
    // the stored one.
    picking::EliminaPrelievo(db_, idPicking_, prelievi_.value(r, "codice_articolo"),
                             prelievi_.value(r, "revisione_articolo"), prelievi_.at(r, "chiave_prelievo").asString());
    dopoEliminazionePrelievi();
}

// ---- packings and readings --------------------------------------------------------------------

// The focused pick, or the first pick under the focused group.
int TFormGestionePickingList::rigaPackingFocalizzata() const {
    QModelIndex i = gridElencoLotti->vista()->currentIndex();
    const int r = gridElencoLotti->rigaSorgente(i);
    KvaModelloGruppi* g = gridElencoLotti->modelloGruppi();
    // Returns at once when a pick is focused, and likewise when there is nothing to resolve: no
    // current index, no grouping, or an index of another model, which must not be handed to g.
    if (r >= 0 || !i.isValid() || !g || i.model() != g) return r;
    // A footer stands under its group, so its parent is the group. The lookup then uses column 0
    // of that line, whichever column has the focus. The first pick is enough to know the packing,
    // as the packing is the outer grouping level.
    if (g->tipoRiga(i) == KvaModelloGruppi::Piede) i = i.parent();
    const std::vector<int> righe = g->righeGruppo(i.siblingAtColumn(0));
    return righe.empty() ? -1 : righe.front();
}

// trovata is false both when no pick can be resolved and when the pick has a NULL packing, that
// is, it is not packed. Callers should test it and not the returned value.
QVariant TFormGestionePickingList::packingFocalizzata(bool& trovata) const {
    const int r = rigaPackingFocalizzata();
    trovata = r >= 0 && r < prelievi_.rowCount() && !prelievi_.at(r, "id_packing").isNull();
    return trovata ? prelievi_.value(r, "id_packing") : QVariant();
}

// Called by the menu action and by the batch file processing through its callback, so in both
// cases the focused row decides the order.
void TFormGestionePickingList::CreaPacking() {
    if (idPicking_ <= 0) return;
    const int f = gridRighePickingList->rigaCorrente();
    // Stays without a value when no row is focused or the row has no order, as with picks of
    // articles the list does not ask for; the packing is then requested without an order.
    std::optional<int> ordine;
    if (f >= 0 && f < righe_.rowCount() && !righe_.at(f, "id_ordine_cliente").isNull())
        ordine = righe_.at(f, "id_ordine_cliente").asInteger();
    const QString soggetto = testata_.isEmpty() ? QString() : testata_.at(0, "codice_soggetto").asString();
    picking::CreaPacking(db_, idPicking_, ordine, soggetto);
    CaricaPacking(idPicking_);
    AbilitaInserimento(false);
}

void TFormGestionePickingList::EliminaPacking() {
    bool trovata = false;
    const QVariant packing = packingFocalizzata(trovata);
    if (!trovata) {
        Dlg::MessaggioDlg("Attenzione: Packing non presente", Dlg::TipoAttenzione, Dlg::Ok);
        return;
    }
    const int id = packing.toInt();
    const QString numero = QString::number(id);
    if (Dlg::MessaggioDlg("Eliminare la Packing " + numero, Dlg::TipoConferma, Dlg::Ok | Dlg::Annulla) !=
        Dlg::EsitoOk)
        return;
    // Failures of the check and of the deletion are shown here and go no further, so the reload
    // below runs after a refusal too and the grid shows the state actually stored. Exceptions not
    // derived from EKvaError still leave the method.
    try {
        if (picking::PackingSpedita(db_, id))
            Dlg::MessaggioDlg("La Packing " + numero + " è stata spedita", Dlg::TipoErrore, Dlg::Ok);
        else
            picking::EliminaPacking(db_, id);
    } catch (const EKvaError& e) {
        Dlg::MessaggioDlg("Errore :" + e.messaggio(), Dlg::TipoErrore, Dlg::Ok);
    }
    CaricaPacking(idPicking_);
}

// Reports the outcome as a result as well as a message: false means no list is shown or an
// EKvaError stopped the reading. The grids are not reloaded, so after true a caller that wants the
// new pick visible has to refresh them.
bool TFormGestionePickingList::RegistraLettura(const QString& Barcode, const QString& Magazzino,
                                               const Decimal& Quantita) {
    if (idPicking_ <= 0) {
        Dlg::MessaggioDlg("Picking non presente", Dlg::TipoErrore, Dlg::Ok);
        return false;
    }
    try {
        picking::RegistraLettura(db_, idPicking_, Barcode, Magazzino, Quantita);
    } catch (const EKvaError& e) {
        Dlg::MessaggioDlg("Errore : " + e.messaggio(), Dlg::TipoErrore, Dlg::Ok);
        return false;
    }
    return true;
}

void TFormGestionePickingList::ElaboraFilePrelievi(const QString& NomeFile) {
    if (idPicking_ <= 0) {
        Dlg::MessaggioDlg("Picking non presente", Dlg::TipoErrore, Dlg::Ok);
        return;
    }
    const QString percorso = framePrelievi->PercorsoFile(NomeFile);
    // No path for that name: the drop ends without a message and without changes.
    if (percorso.isEmpty()) return;
    picking::ContestoFilePrelievi c;
    c.idPicking = idPicking_;
    // The processing gets its packing and error steps as callbacks, which keeps dialogs and grid
    // reloads in the form. They use this form directly and are handed over for the call below.
    c.creaPacking = [this] { CreaPacking(); };
    c.errore = [](const QString& testo) { Dlg::MessaggioDlg(testo, Dlg::TipoErrore, Dlg::Ok); };
    framePrelievi->SospendiControllo();
    {
        // The guard resumes the frame's check even if the processing throws. The inner block ends
        // its life before the grids are reloaded, so the suspension covers the processing and
        // nothing else.
        const auto riprendi = qScopeGuard([this] { framePrelievi->RiprendiControllo(); });
        picking::ElaboraFilePrelievi(db_, percorso, c);
    }
    // Reached when the processing returns normally. Both grids are read again whatever the file
    // contained, since picks may have been added before an error was reported through the
    // callback.
    CaricaRighe(idPicking_);
    CaricaPacking(idPicking_);
}

// ---- print ------------------------------------------------------------------------------------

bool TFormGestionePickingList::actStampaExecute() {
    TFormGestione::actStampaExecute();
    if (idPicking_ <= 0) return false;
    KvaReport report;
    // The report reads the row sets already loaded, not the database, so it prints what the window
    // shows; use "Refresh" first to include later changes. The dataset names are the link to the
    // report template and must match it.
    report.ImpostaDataset("frxDBPicking", &testata_);
    report.ImpostaDataset("frxDBPickingRighe", &righe_);
    report.ImpostaDataset("frxDBOrdiniPicking", &ordini_);
    logoReport::ImpostaVariabileLogo(report);
    StampaReport(&report, "picking_list.fr3", true, false);
    return true;
}
