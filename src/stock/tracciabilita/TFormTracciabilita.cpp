/*
 * Runs the traceability window: lots and serials dropped from two side registers become root nodes
 * of a tree, and context menu entries load related records under them. Menu and toolbar handlers
 * run through esegui, which turns errors into dialogs. For an expansion, espandi removes the
 * node's old children and calls a function that writes new ones into albero_. The view only
 * follows that table, so changes to it are made inside a Cornice, which resets the model and
 * reopens nodes. Nodes are remembered by id, because model indexes do not survive a reset.
 */
#include "stock/tracciabilita/TFormTracciabilita.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/PannelloAutoNascosto.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/forms/TFormProgress.h"
#include "core/grid/RilascioRegistro.h"
#include "db/Errors.h"
#include "stock/lotti/TFormInfoLotto.h"
#include "stock/tracciabilita/ModelloTracciabilita.h"
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;

const QString TFormTracciabilita::TestoSuggerimento =
    QStringLiteral("Fai Click con il pulsante destro\r\nQuindi scegli quali informazioni visualizzare");

namespace {

// The name follows a register from its frame to the drop: creaRegistri gives it to the frame,
// RilascioRegistro is told to accept it, and rilascia compares it with the payload to tell lots
// from serials.
const QString tracciaRegistroLotti = QStringLiteral("FrameRegistroLotti");
const QString tracciaRegistroSeriali = QStringLiteral("FrameRegistroSeriali");
// The button's text is the state of the toggle in btnEspandiTuttiClick, so these two texts must
// differ in more than upper and lower case.
const QString tracciaEspandiTutti = QStringLiteral("Espandi tutti");
const QString tracciaChiudiTutti = QStringLiteral("Chiudi tutti");

}  // namespace

// The frame of every expanding or removing entry: the tree stops repainting
// and the model is rebuilt once at the end; the nodes that were open stay
// open, and (when asked) the focus goes back to the node it was on. It
// restores all of that also when an error interrupts the work.
class TFormTracciabilita::Cornice {
public:
    // The current node is read in the initialiser list, before the reset begins, because the reset
    // makes the view drop its current index. corrente_ stays 0 when the position is not wanted,
    // and the destructor then sets no focus.
    Cornice(TFormTracciabilita& f, bool ricordaPosizione, bool clessidra)
        : f_(f), corrente_(ricordaPosizione ? f.NodoCorrente() : 0), clessidra_(clessidra) {
        f_.tlTracciabilita->setUpdatesEnabled(false);
        if (clessidra_) QApplication::setOverrideCursor(Qt::WaitCursor);
        // From here until fineModifica the model is in the middle of a reset. Code running inside
        // a Cornice must work on albero_ and on ids, and leave indexes and the view alone.
        f_.modello_->inizioModifica();
    }
    // The order matters: the reset must end before nodes can be opened or made current, and
    // repainting returns only after both, so the intermediate states are not drawn.
    ~Cornice() {
        f_.modello_->fineModifica();
        f_.ripristinaEspansi();
        // The work may have removed the focused node, hence the check. Making a node current also
        // selects it alone, so after an expansion a multiple selection is reduced to this node.
        if (corrente_ != 0 && f_.albero_.contiene(corrente_)) f_.ImpostaNodoCorrente(corrente_);
        f_.tlTracciabilita->setUpdatesEnabled(true);
        if (clessidra_) QApplication::restoreOverrideCursor();
    }
    // A copy would end the reset and pop the wait cursor a second time.
    Cornice(const Cornice&) = delete;
    Cornice& operator=(const Cornice&) = delete;

private:
    TFormTracciabilita& f_;
    int corrente_;
    bool clessidra_;
};

TFormTracciabilita::TFormTracciabilita(QWidget* owner) : TFormKanvatra(owner) {
    setObjectName(QStringLiteral("TFormTracciabilita"));
    setWindowTitle(QStringLiteral("Tracciabilità"));
    // The dialog is a local of the function, so it is destroyed as soon as MostraLotto returns.
    MostraInfoLotto = [](QWidget* proprietario, int idLotto) {
        TFormInfoLotto dialogo(proprietario);
        dialogo.MostraLotto(idLotto);
    };
    creaAlbero();
    creaMenu();
    creaRegistri();
    // These are the object names creaRegistri gives to the docks; the two places have to change
    // together.
    PannelloAutoNascosto::Dichiara(this, {
        {"dockLotti", Qt::LeftDockWidgetArea},
        {"dockSeriali", Qt::LeftDockWidgetArea},
    });
    resize(1100, 650);
}

TFormTracciabilita::~TFormTracciabilita() = default;

void TFormTracciabilita::creaAlbero() {
    auto* centro = new QWidget(this);
    auto* layout = new QVBoxLayout(centro);
    layout->setContentsMargins(0, 0, 0, 0);
    barraAlbero = new QToolBar(QStringLiteral("Albero Traccabilità"), centro);
    barraAlbero->setObjectName(QStringLiteral("barraAlbero"));
    lblIstruzioni = new QLabel(QStringLiteral("Inserisci nell'albero un Serial Number o un Lotto Materiale"), centro);
    lblIstruzioni->setObjectName(QStringLiteral("lblIstruzioni"));
    barraAlbero->addWidget(lblIstruzioni);
    // Creates a toolbar button whose click runs the given method inside esegui. The handler is
    // passed as a member pointer, so the button cannot be connected without the error handling.
    auto pulsante = [this](const char* nome, const QString& testo, void (TFormTracciabilita::*gestore)()) {
        auto* b = new QToolButton(barraAlbero);
        b->setObjectName(QString::fromLatin1(nome));
        b->setText(testo);
        b->setToolTip(testo);
        barraAlbero->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, gestore] { esegui([this, gestore] { (this->*gestore)(); }); });
        return b;
    };
    btnElimina = pulsante("btnElimina", QStringLiteral("Elimina Elemento"), &TFormTracciabilita::btnEliminaClick);
    btnPrint = pulsante("btnPrint", QStringLiteral("Stampa Albero"), &TFormTracciabilita::btnPrintClick);
    btnXLS = pulsante("btnXLS", QStringLiteral("Export Albero"), &TFormTracciabilita::btnXLSClick);
    btnEspandiTutti = pulsante("btnEspandiTutti", QStringLiteral("Espandi Tutti"),
                               &TFormTracciabilita::btnEspandiTuttiClick);
    layout->addWidget(barraAlbero);

    tlTracciabilita = new QTreeView(centro);
    tlTracciabilita->setObjectName(QStringLiteral("tlTracciabilita"));
    modello_ = new ModelloTracciabilita(&albero_, this);
    tlTracciabilita->setModel(modello_);
    // NodiSelezionati depends on whole-row selection: selectedRows returns a row only when all its
    // columns are selected.
    tlTracciabilita->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tlTracciabilita->setSelectionBehavior(QAbstractItemView::SelectRows);
    tlTracciabilita->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view measures one row and uses its height for all, which keeps large trees fast. A row
    // of a different height would break this assumption.
    tlTracciabilita->setUniformRowHeights(true);
    tlTracciabilita->setContextMenuPolicy(Qt::CustomContextMenu);
    tlTracciabilita->header()->resizeSection(ModelloTracciabilita::Codice, 220);
    tlTracciabilita->header()->resizeSection(ModelloTracciabilita::Descrizione, 220);
    layout->addWidget(tlTracciabilita, 1);
    setCentralWidget(centro);

    connect(tlTracciabilita, &QTreeView::customContextMenuRequested, this, &TFormTracciabilita::mostraMenu);
    // Open nodes are recorded by id as the user opens and closes them. A model reset makes the
    // view forget its open nodes without sending collapsed, so the set survives and
    // ripristinaEspansi can use it.
    connect(tlTracciabilita, &QTreeView::expanded, this,
            [this](const QModelIndex& i) { espansi_.insert(modello_->idNodo(i)); });
    connect(tlTracciabilita, &QTreeView::collapsed, this,
            [this](const QModelIndex& i) { espansi_.remove(modello_->idNodo(i)); });
    // In a scroll area the viewport, not the view around it, receives the drag and drop events.
    rilascio_ = new RilascioRegistro(
        tlTracciabilita->viewport(), [this](const PayloadRegistro& p) { return rilascia(p); },
        {tracciaRegistroLotti, tracciaRegistroSeriali});
}

// The menu counterpart of the toolbar's button helper: the handler runs inside esegui, and the
// object name identifies the action independently of its visible text.
QAction* TFormTracciabilita::voce(QMenu* menu, const char* nome, const QString& testo,
                                  void (TFormTracciabilita::*gestore)()) {
    QAction* a = menu->addAction(testo);
    a->setObjectName(QString::fromLatin1(nome));
    connect(a, &QAction::triggered, this, [this, gestore] { esegui([this, gestore] { (this->*gestore)(); }); });
    return a;
}

// Builds one menu for each nature that MenuPerNodo serves. Lots and serials share two handlers:
// EspandiMovimenti accepts both natures, and CancellaNodoLottoClick works on ids whatever the node
// is.
void TFormTracciabilita::creaMenu() {
    using F = TFormTracciabilita;
    PopupMenuLotti = new QMenu(this);
    PopupMenuLotti->setObjectName(QStringLiteral("PopupMenuLotti"));
    voce(PopupMenuLotti, "ProdottiinCuistatousatoilLotto1", QStringLiteral("Prodotti in cui è stato usato il Lotto"),
         &F::ProdottiinCuistatousatoilLotto1Click);
    voce(PopupMenuLotti, "CommeseincuistatoutilizzatoilLotto1",
         QStringLiteral("Commese in cui è stato utilizzato il Lotto"), &F::CommeseincuistatoutilizzatoilLotto1Click);
    voce(PopupMenuLotti, "SerialNumbersincuistatousatoilLotto1",
         QStringLiteral("Serial Numbers in cui è stato usato il Lotto"),
         &F::SerialNumbersincuistatousatoilLotto1Click);
    voce(PopupMenuLotti, "MovimentiMagazzino1", QStringLiteral("Movimenti Magazzino del Lotto"),
         &F::MovimentiMagazzinoClick);
    PopupMenuLotti->addSeparator();
    voce(PopupMenuLotti, "Commessadiproduzionedellotto1", QStringLiteral("Commessa di produzione del Lotto"),
         &F::Commessadiproduzionedellotto1Click);
    voce(PopupMenuLotti, "MateriePrimeUtilizzate1", QStringLiteral("MateriePrimeUtilizzate"),
         &F::MateriePrimeUtilizzate1Click);
    PopupMenuLotti->addSeparator();
    voce(PopupMenuLotti, "InformazioniLotto1", QStringLiteral("Informazioni Lotto"), &F::InformazioniLotto1Click);
    voce(PopupMenuLotti, "CancellaNodoLotto", QStringLiteral("Togli Lotto Da Visualizzazione"),
         &F::CancellaNodoLottoClick);

    PopupMenuSN = new QMenu(this);
    PopupMenuSN->setObjectName(QStringLiteral("PopupMenuSN"));
    voce(PopupMenuSN, "LottiMaterialeusatinelSerialNumber1", QStringLiteral("Lotti Materiale usati nel Serial Number"),
         &F::LottiMaterialeusatinelSerialNumber1Click);
    voce(PopupMenuSN, "MovimentiMagazzinoSeriale", QStringLiteral("Movimenti Magazzino del Seriale"),
         &F::MovimentiMagazzinoClick);
    PopupMenuSN->addSeparator();
    voce(PopupMenuSN, "CancellaNodoSeriale", QStringLiteral("Togli Seriale Da Visualizzazione"),
         &F::CancellaNodoLottoClick);

    PopupMenuProduzione = new QMenu(this);
    PopupMenuProduzione->setObjectName(QStringLiteral("PopupMenuProduzione"));
    voce(PopupMenuProduzione, "LavorazioniDellaCommessa", QStringLiteral("Lavorazioni della commessa"),
         &F::LavorazioniDellaCommessaClick);
    voce(PopupMenuProduzione, "LottiProdottiNellaCommessa", QStringLiteral("Lotti Prodotti Nella Commessa"),
         &F::LottiProdottiNellaCommessaClick);
    QAction* movimentiCommessa = PopupMenuProduzione->addAction(QStringLiteral("Movimenti Magazzino della Commessa"));
    movimentiCommessa->setObjectName(QStringLiteral("MovimentiMagazzinoCommessa"));
    movimentiCommessa->setVisible(false);
}

// Creates and fills the two side registers. Each gets its fields, table, order, columns and
// filters first, and Apri comes last, when the configuration is complete.
void TFormTracciabilita::creaRegistri() {
    // The dock is taken by reference because the lambda assigns the member itself; the frame is
    // returned so that the caller can go on configuring it.
    auto registro = [this](QDockWidget*& dock, const QString& titolo, const char* nomeDock, const QString& nomeFrame) {
        dock = new QDockWidget(titolo, this);
        dock->setObjectName(QString::fromLatin1(nomeDock));
        dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable |
                          QDockWidget::DockWidgetClosable);
        auto* frame = new TFrameRegistroSpalla(dock, nomeFrame);
        dock->setWidget(frame);
        addDockWidget(Qt::LeftDockWidgetArea, dock);
        frame->Inizializza(false);
        frame->ImpostaSelezioneMultipla(true);
        frame->ImpostaLimite(100);
        return frame;
    };
    TFrameRegistroSpalla* r = FrameRegistroLotti =
        registro(dockLotti, QStringLiteral("Lotti Materiale"), "dockLotti", tracciaRegistroLotti);
    // The field list is wider than the columns shown: quantita_lotto and nome_soggetto have no
    // column, but rilascia reads them by name from the dropped rows to fill the node.
    r->ImpostaCampi("id_lotto_materiale, codice_lotto_fornitore, codice_articolo, descrizione_articolo,"
                    " quantita_lotto, codice_soggetto, nome_soggetto");
    // The join is wrapped in a derived table so that fields, order and filters can use bare names;
    // codice_articolo exists in both lotti_materiale and articoli and would be ambiguous
    // otherwise. The left joins keep lots that have no ddt_ingresso row or no matching subject,
    // with nome_soggetto null. The inner join leaves out a lot whose article is not in articoli.
    r->ImpostaTabella("(SELECT lm.id_lotto_materiale, lm.codice_lotto_fornitore, lm.codice_articolo,"
                      " a.descrizione_articolo, lm.quantita_lotto, d.codice_soggetto, cf.nome_soggetto"
                      " FROM lotti_materiale lm JOIN articoli a ON a.codice_articolo = lm.codice_articolo"
                      " LEFT JOIN ddt_ingresso d ON d.id_ddt_ingresso = lm.id_ddt_ingresso"
                      " LEFT JOIN clienti_fornitori cf ON cf.codice_soggetto = d.codice_soggetto) lotti");
    r->ImpostaOrdinamento("codice_articolo, id_lotto_materiale");
    r->AggiungiColonna("id_lotto_materiale", QStringLiteral("ID Lotto"), true, true, 80);
    r->AggiungiColonna("codice_lotto_fornitore", QStringLiteral("Lotto Fornitore"), true, true, 80);
    r->AggiungiColonna("codice_articolo", QStringLiteral("Codice Articolo"), false, true, 100);
    r->AggiungiColonna("descrizione_articolo", QStringLiteral("Descrizione"), false, true, 170);
    r->AggiungiFiltro("id_lotto_materiale", QStringLiteral("ID Lotto Materiale"));
    r->AggiungiFiltro("codice_lotto_fornitore", QStringLiteral("Lotto Fornitore"));
    r->AggiungiFiltro("codice_articolo", QStringLiteral("Codice Articolo"));
    r->SelezionaFiltro(QStringLiteral("ID Lotto Materiale"));
    r->Apri();

    r = FrameRegistroSeriali = registro(dockSeriali, QStringLiteral("Serial Numbers"), "dockSeriali",
                                        tracciaRegistroSeriali);
    // rilascia reads sn, codice_articolo, descrizione_articolo and custom_sn by these names, so
    // renaming one here means renaming it there too.
    r->ImpostaCampi("sn, codice_articolo, codice_commessa, descrizione_articolo, fase, custom_sn, serial_group");
    r->ImpostaTabella("(SELECT s.sn, s.codice_articolo, s.codice_commessa, a.descrizione_articolo, s.fase,"
                      " s.custom_sn, s.serial_group"
                      " FROM sn s JOIN articoli a ON a.codice_articolo = s.codice_articolo) seriali");
    r->ImpostaOrdinamento("codice_articolo, sn, codice_commessa, fase");
    r->AggiungiColonna("sn", QStringLiteral("Seriale"), true, true, 50);
    r->AggiungiColonna("codice_articolo", QStringLiteral("Articolo"), false, true, 100);
    r->AggiungiColonna("descrizione_articolo", QStringLiteral("Descrizione"), false, true, 170);
    r->AggiungiColonna("codice_commessa", QStringLiteral("Commessa"), false, true, 100);
    r->AggiungiColonna("fase", QStringLiteral("Fase Attuale"), false, true, 30);
    r->AggiungiColonna("custom_sn", QStringLiteral("Seriale Custom"), false, true, 100);
    r->AggiungiColonna("serial_group", QStringLiteral("Serial Group"), false, true, 30);
    r->AggiungiFiltro("sn", QStringLiteral("Seriale"));
    r->AggiungiFiltro("custom_sn", QStringLiteral("Seriale Custom"));
    r->AggiungiFiltro("codice_articolo", QStringLiteral("Codice Articolo"));
    r->Apri();
}

// The outer frame of the handlers connected by the button and menu helpers, since an exception
// must not escape from a slot into Qt's event loop. When a dialog opens here, any Cornice inside f
// has already been unwound, so the tree repaints again and the wait cursor is gone. Only these two
// error types are handled; others pass through.
void TFormTracciabilita::esegui(const std::function<void()>& f) {
    try {
        f();
    } catch (const EDatabaseError& e) {
        Dlg::MostraErroreDB(e);
    } catch (const EKvaError& e) {
        Dlg::MessaggioDlg(e.messaggio(), Dlg::TipoErrore, Dlg::Ok);
    }
}

// ---- nodes and selection ---------------------------------------------------------------------

int TFormTracciabilita::NodoCorrente() const { return modello_->idNodo(tlTracciabilita->currentIndex()); }

// An id no longer in the tree gives an invalid index, and the current node then stays as it is.
void TFormTracciabilita::ImpostaNodoCorrente(int idNodo) {
    const QModelIndex i = modello_->indiceNodo(idNodo);
    if (i.isValid()) tlTracciabilita->setCurrentIndex(i);
}

// Replaces the selection with the given nodes, skipping ids that are not in the tree. The Rows
// flag is needed because NodiSelezionati sees only fully selected rows.
void TFormTracciabilita::SelezionaNodi(const std::vector<int>& idNodi) {
    tlTracciabilita->clearSelection();
    for (const int id : idNodi) {
        const QModelIndex i = modello_->indiceNodo(id);
        if (i.isValid())
            tlTracciabilita->selectionModel()->select(
                i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// Returns the ids of the selected rows or, with nothing selected, the current node alone; the
// result is empty when there is neither. The order is that of the selection, so a child can come
// before its parent. Callers have to read it before opening a Cornice, whose reset clears the
// selection.
std::vector<int> TFormTracciabilita::NodiSelezionati() const {
    std::vector<int> out;
    for (const QModelIndex& i : tlTracciabilita->selectionModel()->selectedRows()) out.push_back(modello_->idNodo(i));
    if (out.empty() && NodoCorrente() != 0) out.push_back(NodoCorrente());
    return out;
}

// Asks the view and not espansi_, so the answer is what is really open on screen.
bool TFormTracciabilita::NodoEspanso(int idNodo) const {
    const QModelIndex i = modello_->indiceNodo(idNodo);
    return i.isValid() && tlTracciabilita->isExpanded(i);
}

// Natures without a case here, and ids not in the tree, have no menu; mostraMenu then does
// nothing.
QMenu* TFormTracciabilita::MenuPerNodo(int idNodo) const {
    const NodoTracciabilita* n = albero_.nodo(idNodo);
    if (n == nullptr) return nullptr;
    switch (n->natura_nodo) {
    case natura::Lotto: return PopupMenuLotti;
    case natura::Seriale: return PopupMenuSN;
    case natura::Commessa: return PopupMenuProduzione;
    default: return nullptr;
    }
}

// The right click has already made the node under the mouse current. The point is in viewport
// coordinates, so mapping it through the view itself would shift the menu by the height of the
// header.
void TFormTracciabilita::mostraMenu(const QPoint& punto) {
    if (QMenu* m = MenuPerNodo(NodoCorrente())) m->exec(tlTracciabilita->viewport()->mapToGlobal(punto));
}

// Reopens the recorded nodes after a reset and drops the ids that are gone: with {3, 7} recorded
// and 7 removed, 3 is opened and the set becomes {3}. The loop runs over a copy because
// setExpanded sends expanded, whose handler writes to espansi_ during the loop.
void TFormTracciabilita::ripristinaEspansi() {
    const QSet<int> aperti = espansi_;
    espansi_.clear();
    for (const int id : aperti) {
        const QModelIndex i = modello_->indiceNodo(id);
        if (!i.isValid()) continue;
        espansi_.insert(id);
        tlTracciabilita->setExpanded(i, true);
    }
}

// ---- dropping lots and serials ---------------------------------------------------------------

void TFormTracciabilita::aggiungiRadice(NodoTracciabilita nodo) { albero_.aggiungi(std::move(nodo), 0); }

// Adds one root node for each dropped row and returns true, or returns false and changes nothing
// when the payload comes from another register. Rows are not compared with the roots already
// present.
bool TFormTracciabilita::rilascia(const PayloadRegistro& p) {
    const bool lotti = p.registro == tracciaRegistroLotti;
    if (!lotti && p.registro != tracciaRegistroSeriali) return false;
    {
        // The inner block closes the Cornice before the hint is placed: index and visualRect below
        // need a model whose reset has ended.
        Cornice cornice(*this, true, false);
        for (int r = 0; r < p.righe.size(); ++r) {
            NodoTracciabilita n;
            if (lotti) {
                n.natura_nodo = natura::Lotto;
                // The id is kept as a value next to its text in codice, because
                // InformazioniLotto1Click reads the lot from id_lotto_materiale and not from the
                // displayed code.
                n.id_lotto_materiale = p.valore(r, QStringLiteral("id_lotto_materiale"));
                n.codice = n.id_lotto_materiale.toString();
                n.quantita = p.valore(r, QStringLiteral("quantita_lotto"));
                n.riferimento = p.valore(r, QStringLiteral("codice_articolo")).toString();
                n.descrizione_codice = p.valore(r, QStringLiteral("descrizione_articolo")).toString();
                n.descrizione_riferimento = p.valore(r, QStringLiteral("nome_soggetto")).toString();
            } else {
                n.natura_nodo = natura::Seriale;
                n.codice = p.valore(r, QStringLiteral("sn")).toString();
                n.riferimento = p.valore(r, QStringLiteral("codice_articolo")).toString();
                n.codice_articolo = n.riferimento;
                // A serial number identifies a single piece, so its quantity is fixed and not read
                // from the register.
                n.quantita = 1;
                n.descrizione_codice = p.valore(r, QStringLiteral("descrizione_articolo")).toString();
                n.descrizione_riferimento = p.valore(r, QStringLiteral("custom_sn")).toString();
            }
            aggiungiRadice(std::move(n));
        }
    }
    // The hint is attached to the first root, and is left out when the drop brought no rows into
    // an empty tree or the tree is not visible.
    const QModelIndex primo = modello_->index(0, 0);
    if (primo.isValid() && tlTracciabilita->isVisible())
        QToolTip::showText(tlTracciabilita->viewport()->mapToGlobal(tlTracciabilita->visualRect(primo).center()),
                           TestoSuggerimento, tlTracciabilita, {}, 5000);
    return true;
}

// ---- expansions --------------------------------------------------------------------------------

espansioniTracciabilita::Avanzamento TFormTracciabilita::avanzamento() const {
    // Without a progress window both functions stay empty. The lambdas test FormProgress again
    // because they run later, when the window may no longer exist.
    espansioniTracciabilita::Avanzamento a;
    if (FormProgress == nullptr) return a;
    a.avanza = [](const QString& testo, int posizione) {
        if (FormProgress) FormProgress->Avanza(testo, posizione);
    };
    a.nascondi = [] {
        if (FormProgress) FormProgress->Nascondi();
    };
    return a;
}

// Removing a subtree costs its size (the node table keeps each node's
// children), so no progress window is needed for it.
void TFormTracciabilita::CancellaFigli(int idNodo) { albero_.CancellaFigli(idNodo); }

// The common path of the expanding entries. It takes the ids from the selection or the current
// node, and for each one removes the old children and calls espandiNodoFn to load new ones, so
// repeating an entry refreshes the node and does not double its rows. An error leaves the loop at
// once: nodes already done keep their new children, later ones stay untouched, and none is opened
// by the last line.
void TFormTracciabilita::espandi(Ambito ambito, bool ricordaPosizione, bool clessidra, bool conProgresso,
                                 bool espandiNodo, const std::function<void(int)>& espandiNodoFn) {
    // Read before the Cornice exists, because its reset would empty the selection and the current
    // index.
    const std::vector<int> nodi =
        ambito == Ambito::Selezione ? NodiSelezionati() : std::vector<int>{NodoCorrente()};
    std::vector<int> daEspandere;
    // The progress window is for several nodes: showing and hiding it around
    // one node's expansion costs more than the expansion (the hourglass says enough).
    const bool progresso = conProgresso && FormProgress != nullptr && nodi.size() > 1;
    {
        Cornice cornice(*this, ricordaPosizione, clessidra);
        for (const int id : nodi) {
            // An earlier step may have removed this node. With 5 and its child 9 selected in that
            // order, removing the children of 5 takes 9 away, and 9 is skipped here.
            if (!albero_.contiene(id)) continue;
            CancellaFigli(id);
            if (progresso) {
                FormProgress->Mostra(QStringLiteral("Ricerca..."));
                FormProgress->Avanza(QStringLiteral("Ricerca..."), 23);
            }
            // The progress window is hidden before the error goes on to esegui, otherwise it would
            // stay up with the error dialog.
            try {
                espandiNodoFn(id);
            } catch (...) {
                if (progresso) FormProgress->Nascondi();
                throw;
            }
            if (progresso) FormProgress->Nascondi();
            if (espandiNodo) daEspandere.push_back(id);
        }
    }
    // Nodes can be opened only now that the Cornice has ended the reset. If a child was handled
    // before its parent, its id is gone by this point; indiceNodo then gives an invalid index,
    // which the view ignores.
    for (const int id : daEspandere) tlTracciabilita->setExpanded(modello_->indiceNodo(id), true);
}

// The four flags are ricordaPosizione, clessidra, conProgresso and espandiNodo. With all of them
// false the focus is not put back after the reset, and the node is not opened by espandi.
void TFormTracciabilita::ProdottiinCuistatousatoilLotto1Click() {
    espandi(Ambito::NodoCorrente, false, false, false, false, [this](int id) {
        espansioniTracciabilita::EspandiProdottiDelLotto(ConnessionePrincipale(), albero_, id, false, false);
    });
}

// The same expansion as for the products, with ConCommesse set, so each product also gets its job
// orders.
void TFormTracciabilita::CommeseincuistatoutilizzatoilLotto1Click() {
    espandi(Ambito::NodoCorrente, true, false, false, false, [this](int id) {
        espansioniTracciabilita::EspandiProdottiDelLotto(ConnessionePrincipale(), albero_, id, true, false);
    });
}

// Only one node is handled, so espandi itself shows no progress window; the expansion receives the
// callbacks and can report its own progress.
void TFormTracciabilita::SerialNumbersincuistatousatoilLotto1Click() {
    espandi(Ambito::NodoCorrente, true, true, true, false, [this](int id) {
        espansioniTracciabilita::EspandiProdottiDelLotto(ConnessionePrincipale(), albero_, id, true, true,
                                                         avanzamento());
    });
}

// Serves the lot and serial menus alike. It works on the whole selection and opens each node
// afterwards, as espandiNodo is true.
void TFormTracciabilita::MovimentiMagazzinoClick() {
    espandi(Ambito::Selezione, true, true, true, true, [this](int id) {
        espansioniTracciabilita::EspandiMovimenti(ConnessionePrincipale(), albero_, id);
    });
}

void TFormTracciabilita::Commessadiproduzionedellotto1Click() {
    espandi(Ambito::Selezione, true, true, true, true, [this](int id) {
        espansioniTracciabilita::EspandiCommessaDiProduzione(ConnessionePrincipale(), albero_, id);
    });
}

void TFormTracciabilita::MateriePrimeUtilizzate1Click() {
    espandi(Ambito::Selezione, true, true, true, false, [this](int id) {
        espansioniTracciabilita::EspandiMateriePrime(ConnessionePrincipale(), albero_, id);
    });
    // Lets pending events such as the repaint run at once. It must stay after espandi, when the
    // Cornice is closed and the events find a complete model.
    QCoreApplication::processEvents();
}

void TFormTracciabilita::LottiMaterialeusatinelSerialNumber1Click() {
    espandi(Ambito::NodoCorrente, true, false, false, false, [this](int id) {
        espansioniTracciabilita::EspandiLottiDelSeriale(ConnessionePrincipale(), albero_, id);
    });
}

// Handles all the selected nodes, not only the job order under the mouse; by the contract of the
// expansions, a selected node of another nature gets no rows.
void TFormTracciabilita::LavorazioniDellaCommessaClick() {
    espandi(Ambito::Selezione, true, true, true, false, [this](int id) {
        espansioniTracciabilita::EspandiLavorazioniCommessa(ConnessionePrincipale(), albero_, id);
    });
    QCoreApplication::processEvents();
}

void TFormTracciabilita::LottiProdottiNellaCommessaClick() {
    espandi(Ambito::Selezione, true, true, true, false, [this](int id) {
        espansioniTracciabilita::EspandiLottiProdotti(ConnessionePrincipale(), albero_, id);
    });
    QCoreApplication::processEvents();
}

void TFormTracciabilita::InformazioniLotto1Click() {
    const NodoTracciabilita* n = albero_.nodo(NodoCorrente());
    if (n == nullptr || n->natura_nodo != natura::Lotto) return;
    // The node's lot: a lot found among the consumed materials carries the article as its code.
    bool ok = false;
    const int lotto = n->id_lotto_materiale.toInt(&ok);
    // Both tests are needed: a null QVariant of integer type converts to 0 with ok set to true,
    // and 0 would be passed on as a lot id.
    if (!ok || n->id_lotto_materiale.isNull()) return;
    if (MostraInfoLotto) MostraInfoLotto(this, lotto);
}

void TFormTracciabilita::CancellaNodoLottoClick() {
    if (Dlg::MessaggioDlg(QStringLiteral("Sicuro di voler togliere le righe selezionate?"), Dlg::TipoInformazione,
                          Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    // Taken before the Cornice, whose reset clears the selection. The focus is not remembered,
    // since the current node is normally among those removed.
    const std::vector<int> nodi = NodiSelezionati();
    Cornice cornice(*this, false, true);
    for (const int id : nodi) {
        if (!albero_.contiene(id)) continue;   // gone with an ancestor removed before
        // The subtree goes first, so TogliNodo is called on a node that has no children left.
        CancellaFigli(id);
        albero_.TogliNodo(id);
    }
}

// ---- toolbar -----------------------------------------------------------------------------------

void TFormTracciabilita::btnEliminaClick() {
    if (Dlg::MessaggioDlg(QStringLiteral("Cancellare l'Albero?"), Dlg::TipoConferma, Dlg::Si | Dlg::No) !=
        Dlg::EsitoSi)
        return;
    Cornice cornice(*this, false, false);
    albero_.svuota();
    // Cleared while the Cornice is still open, so that its destructor finds no old ids to reopen.
    espansi_.clear();
}

// Opens or closes the whole tree, depending on the button's text, then swaps the text. The
// comparison ignores case because creaAlbero sets the first text as "Espandi Tutti", while the
// constant is "Espandi tutti".
void TFormTracciabilita::btnEspandiTuttiClick() {
    if (btnEspandiTutti->text().compare(tracciaEspandiTutti, Qt::CaseInsensitive) == 0) {
        tlTracciabilita->expandAll();
        // expandAll does not send expanded for the nodes it opens, so the set is filled by hand
        // with the nodes that have children. Without this the next Cornice would close them again.
        for (const auto& [id, livello] : albero_.inOrdine())
            if (!albero_.figli(id).empty()) espansi_.insert(id);
        btnEspandiTutti->setText(tracciaChiudiTutti);
    } else {
        tlTracciabilita->collapseAll();
        espansi_.clear();
        btnEspandiTutti->setText(tracciaEspandiTutti);
    }
}

// Builds the table that print and export share. It walks albero_ and not the view, so nodes under
// closed branches are included. valori, testi and livelli grow together: the same position in each
// belongs to the same node.
TabellaEsportazione TFormTracciabilita::TabellaAlbero() const {
    TabellaEsportazione t;
    // One type per column, in the order of the enum Colonna; a new or moved column has to be
    // changed here as well.
    const TipoDato tipi[ModelloTracciabilita::NumeroColonne] = {TipoDato::Testo, TipoDato::Testo, TipoDato::Testo,
                                                                TipoDato::Decimale, TipoDato::DataOra,
                                                                TipoDato::Testo};
    for (int c = 0; c < ModelloTracciabilita::NumeroColonne; ++c)
        t.colonne.push_back({modello_->headerData(c, Qt::Horizontal).toString(), tipi[c], {},
                             tlTracciabilita->columnWidth(c)});
    for (const auto& [id, livello] : albero_.inOrdine()) {
        const NodoTracciabilita& n = *albero_.nodo(id);
        std::vector<QVariant> valori;
        std::vector<QString> testi;
        for (int c = 0; c < ModelloTracciabilita::NumeroColonne; ++c) {
            valori.push_back(ModelloTracciabilita::valore(n, c));
            testi.push_back(ModelloTracciabilita::testo(n, c));
        }
        t.valori.push_back(std::move(valori));
        t.testi.push_back(std::move(testi));
        t.livelli.push_back(livello);
    }
    return t;
}

void TFormTracciabilita::btnPrintClick() {
    esportazione::anteprima(this, TabellaAlbero(), QStringLiteral("Traceability Report Tree"),
                            {QStringLiteral("  Kanvatra One"), QStringLiteral("of")});
}

// Writes the tree to a workbook and opens it. An empty name means that the user cancelled.
void TFormTracciabilita::btnXLSClick() {
    QString file = ChiediFileSalva(QStringLiteral("Salva su Foglio di Lavoro Excel"),
                                   QStringLiteral("File Excel (*.xlsx);;Tutti i Files (*)"));
    if (file.isEmpty()) return;
    // Only a name without a suffix is completed: "albero" becomes "albero.xlsx", while
    // "albero.xls" stays as typed.
    if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".xlsx");
    // The old file is removed before the table is built. If that fails, for example because
    // another program holds the file open, the error reaches esegui and nothing is written.
    if (QFile::exists(file) && !QFile::remove(file))
        throw EKvaError(QStringLiteral("Impossibile sostituire il file ") + file);
    TabellaEsportazione t = TabellaAlbero();
    // The depth of each node goes in a first column of its own.
    t.colonne.insert(t.colonne.begin(), {QStringLiteral("Livello"), TipoDato::Intero, {}, -1});
    // Each row gets its level in front, in both valori and testi, to stay aligned with the
    // inserted column: a node at level 2 starts with the number 2 and the text "2", and the row
    // has seven cells.
    for (size_t r = 0; r < t.valori.size(); ++r) {
        t.valori[r].insert(t.valori[r].begin(), t.livelli[r]);
        t.testi[r].insert(t.testi[r].begin(), QString::number(t.livelli[r]));
    }
    // The depth is now ordinary data in the first column, so the separate list is emptied before
    // writing.
    t.livelli.clear();
    esportazione::scriviXLSX(t, file);
    // Reached only when scriviXLSX returns without throwing, so a failed export opens nothing.
    ApriUrl(QUrl::fromLocalFile(file));
}
