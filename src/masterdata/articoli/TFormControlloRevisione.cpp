/*
 * Builds and fills a window with two lists for one article revision: the parent articles whose
 * bills of materials contain it, and the order rows that contain it. ControllaRevisione is the way
 * in: it creates the window, lets Carica read both lists, then shows the window or drops it
 * unseen. The rows live in the window itself and the grids only refer to them, so the constructor
 * attaches them and the destructor must detach them. Toolbars above the grids move the current row
 * and change no data.
 */
#include "masterdata/articoli/TFormControlloRevisione.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "masterdata/articoli/RevisioniArticolo.h"
#include <QAction>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

// The layout installs itself on the group, which then owns it. The constructor reaches it again
// through layout() to add toolbar and grid.
QGroupBox* pannelloControllo(QWidget* parent, const char* nome, const QString& titolo) {
    auto* g = new QGroupBox(titolo, parent);
    g->setObjectName(nome);
    new QVBoxLayout(g);
    return g;
}

}  // namespace

TFormControlloRevisione::TFormControlloRevisione(QWidget* owner) : TFormKanvatra(owner) {
    setObjectName("TFormControlloRevisione");
    setWindowTitle("Controllo Revisione");
    // Closing the window deletes it. It must therefore be created on the heap, and a pointer to it
    // is good only until it is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* centrale = new QWidget(this);
    setCentralWidget(centrale);
    auto* layout = new QVBoxLayout(centrale);
    auto* divisore = new QSplitter(Qt::Vertical, centrale);
    layout->addWidget(divisore, 1);

    QGroupBox* pDistinte =
        pannelloControllo(divisore, "pnlDistinte", "Distinta Base Articoli conteneti la Revisione");
    gridDistinte = new KvaGriglia(pDistinte, "gridDistinte");
    gridDistinte->impostaRowSet(&distinte_);
    gridDistinte->modello()->impostaSolaLettura(true);
    gridDistinte->modello()->impostaColonne(
        {{.campo = "id_distinta", .modificabile = false, .visibile = false},
         {.campo = "codice_articolo_padre", .didascalia = "Articolo Padre", .modificabile = false, .larghezza = 130},
         {.campo = "revisione_articolo_padre", .didascalia = "rev", .modificabile = false, .larghezza = 40},
         {.campo = "descrizione_articolo", .didascalia = "Descrizione", .modificabile = false, .larghezza = 260},
         {.campo = "quantita", .didascalia = "Quantita", .modificabile = false, .larghezza = 80,
          .somma = TipoSomma::Somma}});
    // The footer counts the parents and sums quantita: two rows with quantities 2 and 3 show a
    // count of 2 and a total of 5.
    gridDistinte->impostaSomma("codice_articolo_padre", TipoSomma::Conteggio);
    gridDistinte->mostraPiede(true);

    QGroupBox* pOrdini = pannelloControllo(divisore, "pnlOrdini", "Ordini attivi conteneti la Revisione");
    gridOrdini = new KvaGriglia(pOrdini, "gridOrdini");
    gridOrdini->impostaRowSet(&ordini_);
    gridOrdini->modello()->impostaSolaLettura(true);
    gridOrdini->modello()->impostaColonne(
        {{.campo = "id_ordine_cliente", .didascalia = "ID Ordine", .modificabile = false, .larghezza = 80},
         {.campo = "codice_soggetto", .modificabile = false, .visibile = false},
         {.campo = "nome_soggetto", .didascalia = "Cliente", .modificabile = false, .larghezza = 200},
         {.campo = "numero_riga", .didascalia = "Riga", .modificabile = false, .larghezza = 40},
         {.campo = "descrizione_riga", .didascalia = "Descrizione", .modificabile = false, .larghezza = 220},
         {.campo = "quantita", .didascalia = "Qta", .modificabile = false, .larghezza = 70, .somma = TipoSomma::Somma},
         {.campo = "data_consegna_prevista", .didascalia = "Consegna Prevista", .modificabile = false,
          .larghezza = 100}});
    gridOrdini->impostaSomma("id_ordine_cliente", TipoSomma::Conteggio);
    gridOrdini->mostraPiede(true);

    pDistinte->layout()->addWidget(navigatore(gridDistinte, "navDistinte"));
    pDistinte->layout()->addWidget(gridDistinte);
    pOrdini->layout()->addWidget(navigatore(gridOrdini, "navOrdini"));
    pOrdini->layout()->addWidget(gridOrdini);
    divisore->addWidget(pDistinte);
    divisore->addWidget(pOrdini);

    actChiudi = new QAction("Chiudi", this);
    actChiudi->setObjectName("actChiudi");
    connect(actChiudi, &QAction::triggered, this, &QWidget::close);
    auto* barra = new QToolBar(this);
    barra->setObjectName("barraChiudi");
    barra->addAction(actChiudi);
    addToolBar(Qt::BottomToolBarArea, barra);
    resize(760, 520);
}

// The row sets are members and are destroyed before the base class deletes the child widgets.
// Still attached, the grids would refer to rows that no longer exist.
TFormControlloRevisione::~TFormControlloRevisione() {
    gridDistinte->impostaRowSet(nullptr);
    gridOrdini->impostaRowSet(nullptr);
}

QToolBar* TFormControlloRevisione::navigatore(KvaGriglia* griglia, const QString& nome) {
    // Browsing only: nothing can be inserted, edited or deleted.
    auto* barra = new QToolBar(this);
    barra->setObjectName(nome);
    // Turns a rule, taking the current position and the row count, into a handler. Positions count
    // along righeVisualizzate, the order on screen, and are turned back into row numbers before
    // the grid is moved.
    auto vai = [griglia](auto scegli) {
        return [griglia, scegli] {
            const std::vector<int> righe = griglia->righeVisualizzate();
            if (righe.empty()) return;
            const auto it = std::find(righe.begin(), righe.end(), griglia->rigaCorrente());
            // A current row that is not displayed gives -1. Both "<" and ">" then go to position
            // 0, by max(0, -2) and min(n - 1, 0).
            const qsizetype pos = it == righe.end() ? -1 : it - righe.begin();
            griglia->impostaRigaCorrente(righe[scegli(pos, qsizetype(righe.size()))]);
        };
    };
    auto voce = [this, barra](const QString& testo, std::function<void()> azione) {
        auto* a = new QAction(testo, barra);
        connect(a, &QAction::triggered, this, std::move(azione));
        barra->addAction(a);
    };
    voce("|<", vai([](qsizetype, qsizetype) { return qsizetype(0); }));
    // The limits make the ends hold still: with 5 rows, "<" at position 0 stays at 0, and ">" at 4
    // gives min(4, 5), again 4.
    voce("<", vai([](qsizetype p, qsizetype) { return std::max<qsizetype>(0, p - 1); }));
    voce(">", vai([](qsizetype p, qsizetype n) { return std::min(n - 1, p + 1); }));
    voce(">|", vai([](qsizetype, qsizetype n) { return n - 1; }));
    return barra;
}

// Replaces both lists whole, so it can be called again for another revision. ControllaRevisione
// needs it to have run before it asks whether the lists are empty.
void TFormControlloRevisione::Carica(const QString& CodiceArticolo, int Revisione) {
    setWindowTitle("Controllo per " + CodiceArticolo + " Rev. " + QString::number(Revisione));
    Connection& db = ConnessionePrincipale();
    gridDistinte->modello()->sostituisci(revisioni::distinteConRevisione(db, CodiceArticolo, Revisione));
    gridOrdini->modello()->sostituisci(revisioni::ordiniConRevisione(db, CodiceArticolo, Revisione));
}

namespace ControlloRevisioniContenute {

TFormControlloRevisione* ControllaRevisione(const QString& CodiceArticolo, int Revisione, bool SoloSeUsata) {
    // Not shown, the window is discarded: an unused revision leaves nothing behind.
    auto f = std::make_unique<TFormControlloRevisione>(nullptr);
    f->Carica(CodiceArticolo, Revisione);
    if (SoloSeUsata && f->Distinte().isEmpty() && f->Ordini().isEmpty()) return nullptr;
    // Uses the size set by the constructor, before the window is shown. On a free area of 1920 x
    // 1040 starting at 0,0, the centre (959, 519) less (379, 259) puts the corner at (580, 260).
    if (const QScreen* schermo = QGuiApplication::primaryScreen())
        f->move(schermo->availableGeometry().center() - f->rect().center());
    f->show();
    // Ownership passes from the unique_ptr to the window's own delete on close. Until here an
    // exception from Carica would have freed it.
    return f.release();
}

}  // namespace ControlloRevisioniContenute
