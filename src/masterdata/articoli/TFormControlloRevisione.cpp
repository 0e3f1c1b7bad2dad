#include "masterdata/articoli/TFormControlloRevisione.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "masterdata/articoli/RevisioniArticolo.h"
#include <QAction>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

const QString ClasseArticoliControllo = QStringLiteral("TFormArticoli");
const QString ClasseOrdiniControllo = QStringLiteral("TFormOrdiniCliente");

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

    actApriArticolo = new QAction("Apri Articolo", this);
    actApriArticolo->setObjectName("actApriArticolo");
    actApriOrdine = new QAction("Apri Ordine", this);
    actApriOrdine->setObjectName("actApriOrdine");
    pDistinte->layout()->addWidget(navigatore(gridDistinte, "navDistinte", actApriArticolo));
    pDistinte->layout()->addWidget(gridDistinte);
    pOrdini->layout()->addWidget(navigatore(gridOrdini, "navOrdini", actApriOrdine));
    pOrdini->layout()->addWidget(gridOrdini);
    divisore->addWidget(pDistinte);
    divisore->addWidget(pOrdini);

    // Windows of other subsystems are reached only once they are registered.
    actApriArticolo->setVisible(registroFinestre().haFinestra(ClasseArticoliControllo));
    actApriOrdine->setVisible(registroFinestre().haFinestra(ClasseOrdiniControllo));
    connect(actApriArticolo, &QAction::triggered, this, [this] { ApriArticoloPadre(gridDistinte->rigaCorrente()); });
    connect(actApriOrdine, &QAction::triggered, this, [this] { ApriOrdine(gridOrdini->rigaCorrente()); });
    connect(gridDistinte->vista(), &QTreeView::doubleClicked, this,
            [this] { ApriArticoloPadre(gridDistinte->rigaCorrente()); });
    connect(gridOrdini->vista(), &QTreeView::doubleClicked, this, [this] { ApriOrdine(gridOrdini->rigaCorrente()); });

    actChiudi = new QAction("Chiudi", this);
    actChiudi->setObjectName("actChiudi");
    connect(actChiudi, &QAction::triggered, this, &QWidget::close);
    auto* barra = new QToolBar(this);
    barra->setObjectName("barraChiudi");
    barra->addAction(actChiudi);
    addToolBar(Qt::BottomToolBarArea, barra);
    resize(760, 520);
}

TFormControlloRevisione::~TFormControlloRevisione() {
    gridDistinte->impostaRowSet(nullptr);
    gridOrdini->impostaRowSet(nullptr);
}

QToolBar* TFormControlloRevisione::navigatore(KvaGriglia* griglia, const QString& nome, QAction* apri) {
    // Browsing only: nothing can be inserted, edited or deleted.
    auto* barra = new QToolBar(this);
    barra->setObjectName(nome);
    auto vai = [griglia](auto scegli) {
        return [griglia, scegli] {
            const std::vector<int> righe = griglia->righeVisualizzate();
            if (righe.empty()) return;
            const auto it = std::find(righe.begin(), righe.end(), griglia->rigaCorrente());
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
    voce("<", vai([](qsizetype p, qsizetype) { return std::max<qsizetype>(0, p - 1); }));
    voce(">", vai([](qsizetype p, qsizetype n) { return std::min(n - 1, p + 1); }));
    voce(">|", vai([](qsizetype, qsizetype n) { return n - 1; }));
    barra->addSeparator();
    barra->addAction(apri);
    return barra;
}

void TFormControlloRevisione::Carica(const QString& CodiceArticolo, int Revisione) {
    setWindowTitle("Controllo per " + CodiceArticolo + " Rev. " + QString::number(Revisione));
    Connection& db = ConnessionePrincipale();
    gridDistinte->modello()->sostituisci(revisioni::distinteConRevisione(db, CodiceArticolo, Revisione));
    gridOrdini->modello()->sostituisci(revisioni::ordiniConRevisione(db, CodiceArticolo, Revisione));
}

void TFormControlloRevisione::ApriArticoloPadre(int riga) {
    if (riga < 0 || riga >= distinte_.rowCount()) return;
    const QVariant padre = distinte_.value(riga, "codice_articolo_padre");
    if (auto* f = qobject_cast<TFormGestione*>(registroFinestre().apri(ClasseArticoliControllo, this)))
        f->PosizionaSuRecord("codice_articolo", padre, 1);
}

void TFormControlloRevisione::ApriOrdine(int riga) {
    if (riga < 0 || riga >= ordini_.rowCount()) return;
    const QVariant ordine = ordini_.value(riga, "id_ordine_cliente");
    if (auto* f = qobject_cast<TFormGestione*>(registroFinestre().apri(ClasseOrdiniControllo, this)))
        f->PosizionaSuRecord("id_ordine_cliente", Campo(ordine).asInteger(), 0);
}

namespace ControlloRevisioniContenute {

TFormControlloRevisione* ControllaRevisione(const QString& CodiceArticolo, int Revisione, bool SoloSeUsata) {
    // Not shown, the window is discarded: an unused revision leaves nothing behind.
    auto f = std::make_unique<TFormControlloRevisione>(nullptr);
    f->Carica(CodiceArticolo, Revisione);
    if (SoloSeUsata && f->Distinte().isEmpty() && f->Ordini().isEmpty()) return nullptr;
    if (const QScreen* schermo = QGuiApplication::primaryScreen())
        f->move(schermo->availableGeometry().center() - f->rect().center());
    f->show();
    return f.release();
}

}  // namespace ControlloRevisioniContenute
