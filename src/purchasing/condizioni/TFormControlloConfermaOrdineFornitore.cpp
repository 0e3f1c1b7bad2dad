/*
 * Runs the price and payment review as a blocking call on a non-dialog window. Both entry points
 * go through controlla, which loads the rows and payment terms, returns at once when nothing
 * differs, and otherwise shows the window and waits in a local event loop until closeEvent ends
 * it. The grid works directly on righe_, so the user's ticks are already there when the confirm
 * button hands the rows to Conferma. The filter box decides both which rows are visible and which
 * are written.
 */
#include "purchasing/condizioni/TFormControlloConfermaOrdineFornitore.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace cf = condizioni_fornitura;

namespace {

// Read-only because the text is just for comparison: Conferma receives termini_, not what these
// fields hold.
QLineEdit* casellaPagamento(QWidget* parent, const char* nome) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(nome);
    e->setReadOnly(true);
    return e;
}

// The tick is set before the constructor connects any signal, so the starting state never triggers
// applicaFiltro.
QCheckBox* casellaScelta(QWidget* parent, const char* nome, const QString& testo, bool spuntata) {
    auto* c = new QCheckBox(testo, parent);
    c->setObjectName(nome);
    c->setChecked(spuntata);
    return c;
}

// Shared by the price and discount columns: closed to editing, with four decimals.
ColonnaGriglia colonnaPrezzo(const char* campo, const char* didascalia, int larghezza) {
    return {.campo = campo, .didascalia = didascalia, .modificabile = false, .larghezza = larghezza,
            .formato = {.decimali = 4}};
}

}  // namespace

TFormControlloConfermaOrdineFornitore::TFormControlloConfermaOrdineFornitore(QWidget* owner) : TFormKanvatra(owner) {
    setObjectName("TFormControlloConfermaOrdineFornitore");
    setWindowTitle("Controllo Conferma Ordine Fornitore");
    auto* centrale = new QWidget(this);
    setCentralWidget(centrale);
    auto* layout = new QVBoxLayout(centrale);

    lblIntestazione = new QLabel("Sono state individuate righe nell'ordine che possono essere aggiornate nel sistema "
                                 "di Acquisti\nSpuntare nella griglia gli articoli dove deve essere gestito il "
                                 "Fornitore come Principale e dove aggiornare il prezzo",
                                 centrale);
    lblIntestazione->setObjectName("lblIntestazione");
    lblIntestazione->setWordWrap(true);
    layout->addWidget(lblIntestazione);

    gridControllo = new KvaGriglia(centrale, "gridControllo");
    // The grid keeps a pointer to the member, not a copy, which is why the destructor has to
    // detach it.
    gridControllo->impostaRowSet(&righe_);
    // All columns but the last two are closed to editing; those two carry the ticks that Conferma
    // acts on. The campo names must match the fields of both review queries, since orders and
    // delivery notes share this layout.
    gridControllo->modello()->impostaColonne(
        {{.campo = "codice_articolo", .didascalia = "Articolo", .modificabile = false, .larghezza = 110},
         {.campo = "descrizione_articolo", .didascalia = "Descrizione", .modificabile = false, .larghezza = 180},
         {.campo = "principale", .didascalia = "Già Principale", .modificabile = false, .larghezza = 60},
         colonnaPrezzo("prezzo_fornitore", "Prezzo\nFornitore", 70),
         colonnaPrezzo("sconto_fornitore", "% Sconto\nFornitore", 60),
         colonnaPrezzo("prezzo_ordine", "Prezzo Ordine", 70),
         colonnaPrezzo("sconto_ordine", "% Sconto Ordine", 60),
         colonnaPrezzo("prezzo_fornitore_scontato", "Prezzo Fornitore Scontato", 80),
         colonnaPrezzo("prezzo_ordine_scontato", "Prezzo Ordine Scontato", 80),
         {.campo = "flag_imposta_principale", .didascalia = "Imposta Fornitore Principale", .larghezza = 70},
         {.campo = "flag_aggiorna_prezzo", .didascalia = "Agg. Prezzo", .larghezza = 60}});
    layout->addWidget(gridControllo, 1);

    pnlPagamento = new QWidget(centrale);
    pnlPagamento->setObjectName("pnlPagamento");
    auto* pagamento = new QGridLayout(pnlPagamento);
    pagamento->setContentsMargins(0, 0, 0, 0);
    ckAggiornaModalitaPagamento =
        casellaScelta(pnlPagamento, "ckAggiornaModalitaPagamento", "Aggiorna Modalità Pagamento", false);
    ckAggiornaTerminiPagamento =
        casellaScelta(pnlPagamento, "ckAggiornaTerminiPagamento", "Aggiorna Termini Pagamento", false);
    editModalitaOrdine = casellaPagamento(pnlPagamento, "editModalitaOrdine");
    editModalitaFornitore = casellaPagamento(pnlPagamento, "editModalitaFornitore");
    editTerminiOrdine = casellaPagamento(pnlPagamento, "editTerminiOrdine");
    editTerminiFornitore = casellaPagamento(pnlPagamento, "editTerminiFornitore");
    // Each line reads order value > supplier value; ticking its box sends the order's value to the
    // supplier.
    pagamento->addWidget(ckAggiornaModalitaPagamento, 0, 0);
    pagamento->addWidget(editModalitaOrdine, 0, 1);
    pagamento->addWidget(new QLabel(">", pnlPagamento), 0, 2);
    pagamento->addWidget(editModalitaFornitore, 0, 3);
    pagamento->addWidget(ckAggiornaTerminiPagamento, 1, 0);
    pagamento->addWidget(editTerminiOrdine, 1, 1);
    pagamento->addWidget(new QLabel(">", pnlPagamento), 1, 2);
    pagamento->addWidget(editTerminiFornitore, 1, 3);
    layout->addWidget(pnlPagamento);

    auto* basso = new QHBoxLayout;
    ckAggiornaCodiciFornitore =
        casellaScelta(centrale, "ckAggiornaCodiciFornitore", "Aggiorna Codici Fornitore", true);
    ckMostraTutteLeRighe =
        casellaScelta(centrale, "ckMostraTutteLeRighe", "Mostra Tutte le Righe dell'ordine", false);
    btnConferma = new QPushButton("Conferma", centrale);
    btnConferma->setObjectName("btnConferma");
    btnAnnulla = new QPushButton("Annulla", centrale);
    btnAnnulla->setObjectName("btnAnnulla");
    basso->addWidget(ckAggiornaCodiciFornitore);
    basso->addWidget(ckMostraTutteLeRighe);
    basso->addStretch(1);
    basso->addWidget(btnConferma);
    basso->addWidget(btnAnnulla);
    layout->addLayout(basso);

    connect(ckMostraTutteLeRighe, &QCheckBox::toggled, this, [this] { applicaFiltro(); });
    connect(btnConferma, &QPushButton::clicked, this, [this] { btnConfermaClick(); });
    connect(btnAnnulla, &QPushButton::clicked, this, [this] { chiudi(EsitoAnnulla); });
    resize(780, 460);
}

// righe_ is destroyed before the base class deletes the child widgets, so without this the grid
// would outlive the rows it points to.
TFormControlloConfermaOrdineFornitore::~TFormControlloConfermaOrdineFornitore() {
    gridControllo->impostaRowSet(nullptr);
}

int TFormControlloConfermaOrdineFornitore::ControllaOrdine(int IdOrdine) { return controlla(cf::Modo::Ordine, IdOrdine); }

int TFormControlloConfermaOrdineFornitore::ControllaDDT(int IdDDT) { return controlla(cf::Modo::DDT, IdDDT); }

// Gives 0 when the window was never shown, otherwise the esito_ left by the way it was closed.
int TFormControlloConfermaOrdineFornitore::controlla(cf::Modo modo, int id) {
    modo_ = modo;
    id_ = id;
    Connection& db = ConnessionePrincipale();
    gridControllo->modello()->sostituisci(modo == cf::Modo::Ordine ? cf::righeControlloOrdine(db, id)
                                                                   : cf::righeControlloDDT(db, id));
    // A delivery note has no payment comparison: termini_ stays empty, the panel is hidden and
    // only the rows decide whether there is something to review.
    termini_ = modo == cf::Modo::Ordine ? cf::terminiPagamento(db, id) : RowSet();
    pnlPagamento->setVisible(modo == cf::Modo::Ordine);
    if (!termini_.isEmpty()) {
        editModalitaOrdine->setText(termini_.at(0, "modalita_pagamento").asString());
        editModalitaFornitore->setText(termini_.at(0, "modalita_pagamento_fornitore").asString());
        editTerminiOrdine->setText(termini_.at(0, "termini_pagamento").asString());
        editTerminiFornitore->setText(termini_.at(0, "termini_pagamento_fornitore").asString());
    }
    // An order with all rows in line but a different payment term still opens, with every row
    // hidden until the filter box is ticked.
    if (cf::nienteDaRivedere(modo, righe_, termini_)) return 0;

    // Closing from the title bar skips chiudi, so the cancel result must be in place beforehand.
    esito_ = EsitoAnnulla;
    // Modality has to be set before show() to take effect; it blocks the other windows while the
    // nested loop keeps handling events.
    setWindowModality(Qt::ApplicationModal);
    show();
    // The box signals only changes, so freshly loaded rows need the filter run by hand.
    applicaFiltro();
    QEventLoop attesa;
    attesa_ = &attesa;
    // If the window is already closed here, no later closeEvent would quit the loop and exec()
    // would never return.
    if (isVisible()) attesa.exec();
    // The loop is a local variable; clearing the pointer keeps a later closeEvent from using it
    // after it is gone.
    attesa_ = nullptr;
    return esito_;
}

// Returns indices into righe_, not view positions: with four rows and the box ticked, 0, 1, 2, 3.
// Ticks start true, so leaving filtered rows out of this list is what keeps them from being
// written.
std::vector<int> TFormControlloConfermaOrdineFornitore::RigheMostrate() const {
    if (!ckMostraTutteLeRighe->isChecked()) return cf::righeDaRivedere(righe_);
    std::vector<int> tutte;
    for (int i = 0; i < righe_.rowCount(); ++i) tutte.push_back(i);
    return tutte;
}

void TFormControlloConfermaOrdineFornitore::applicaFiltro() {
    QTreeView* vista = gridControllo->vista();
    const bool tutte = ckMostraTutteLeRighe->isChecked();
    // indiceVista translates the row of righe_ into the view's own row. Each row is set either
    // way, so ticking the box brings hidden ones back; righe_ itself is not changed.
    for (int i = 0; i < righe_.rowCount(); ++i)
        vista->setRowHidden(gridControllo->indiceVista(i).row(), QModelIndex(), !tutte && !cf::daRivedere(righe_, i));
}

// Writes first and closes after: if Conferma throws, chiudi is not reached and esito_ stays at
// EsitoAnnulla.
void TFormControlloConfermaOrdineFornitore::btnConfermaClick() {
    cf::Conferma(ConnessionePrincipale(), modo_, id_, righe_, RigheMostrate(), termini_,
                 {.aggiornaModalita = ckAggiornaModalitaPagamento->isChecked(),
                  .aggiornaTermini = ckAggiornaTerminiPagamento->isChecked(),
                  .aggiornaCodici = ckAggiornaCodiciFornitore->isChecked()});
    chiudi(EsitoConferma);
}

// close() delivers closeEvent before returning, so the result is stored first. Both buttons and
// the title bar thus leave through closeEvent.
void TFormControlloConfermaOrdineFornitore::chiudi(int esito) {
    esito_ = esito;
    close();
}

void TFormControlloConfermaOrdineFornitore::closeEvent(QCloseEvent* evento) {
    TFormKanvatra::closeEvent(evento);
    // The base class may refuse the close, and then the wait must go on. attesa_ is null when the
    // window closes outside controlla's wait.
    if (evento->isAccepted() && attesa_) attesa_->quit();
}
