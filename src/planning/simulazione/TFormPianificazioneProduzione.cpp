/*
 * Builds the planning window: a period selection on top, the lists of customer and internal orders
 * below it, and the simulation frame at the bottom. The chosen period feeds both order queries,
 * and their results go into row sets that the grids show. Order rows reach the simulation by
 * dragging; once its job orders are confirmed, the lines used are marked in the customer order
 * list. Commands that can fail run through protetto, which hands exceptions to the main module.
 * Closing the window makes the frame discard its simulated job orders.
 */
#include "planning/simulazione/TFormPianificazioneProduzione.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "core/TMDPrincipale.h"
#include "core/controlli/TFrameIntervalloTemporale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/PulsanteCella.h"
#include "db/Errors.h"
#include "planning/simulazione/TFrameSimulazioneFattibilita.h"
#include "shared_units/KvaDBUtilsProduzione.h"
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <memory>

namespace Dlg = KvaMessageDialog;
namespace pp = pianificazioneProduzione;

namespace {

const QString PppArticoli = QStringLiteral("TFormArticoli");

}  // namespace

TFormPianificazioneProduzione::TFormPianificazioneProduzione(QWidget* owner, bool ricalcolaSaldo)
    : TFormKanvatra(owner) {
    // Runs before anything is built or queried, so the lists loaded at the end of this constructor
    // already see the recalculated balance.
    if (ricalcolaSaldo) MostraAttesaSaldo();
    setObjectName(QStringLiteral("TFormPianificazioneProduzione"));
    setWindowTitle(QStringLiteral("Pianificazione Produzione"));
    auto* centro = new QWidget(this);
    auto* layout = new QVBoxLayout(centro);
    layout->addWidget(creaSelezione(centro));
    auto* divisore = new QSplitter(Qt::Vertical, centro);
    pcOrdini = new QTabWidget(divisore);
    pcOrdini->setObjectName("pcOrdini");
    creaOrdini();
    creaOrdiniInterni();
    pcSimulazione = new QTabWidget(divisore);
    pcSimulazione->setObjectName("pcSimulazione");
    FrameSimulazione = new TFrameSimulazioneFattibilita(pcSimulazione);
    pcSimulazione->addTab(FrameSimulazione, "Crea Commesse");
    divisore->setStretchFactor(0, 1);
    divisore->setStretchFactor(1, 1);
    layout->addWidget(divisore, 1);
    setCentralWidget(centro);

    // Drops whatever is connected to the button's click, including a connection made by the frame
    // itself. The click then goes only to this window's ConfermaCommesse, which asks for
    // confirmation, calls the frame and marks the orders; otherwise one click could also confirm
    // directly.
    disconnect(FrameSimulazione->btnConfermaCommesse, &QPushButton::clicked, nullptr, nullptr);
    connect(FrameSimulazione->btnConfermaCommesse, &QPushButton::clicked, this,
            [this] { protetto([this] { ConfermaCommesse(); }); });

    Connection& db = ConnessionePrincipale();
    // The order of the next calls matters: the interval's direction is set before its start and
    // end are read, and the attributes are loaded before caricaOrdini passes them to the query.
    pp::AllineaCampiSimulazione(db);
    FrameIntervalloTemporale->ImpostaDirezione(false);
    CaricaColonneAttributi();
    // False matches the "Saldo Pos." box, which starts unticked.
    caricaOrdini(false);
    gridOrdiniInterni->modello()->sostituisci(
        pp::OrdiniInterni(db, FrameIntervalloTemporale->Inizio(), FrameIntervalloTemporale->Fine()));
}

TFormPianificazioneProduzione::~TFormPianificazioneProduzione() {
    // The row sets are members and are destroyed before the base class deletes the child widgets.
    // Detaching the grids first keeps them from using row sets that no longer exist.
    gridOrdiniInevasi->impostaRowSet(nullptr);
    gridOrdiniInterni->impostaRowSet(nullptr);
}

void TFormPianificazioneProduzione::MostraAttesaSaldo() {
    // Has no parent because the planning window is not on screen yet. The unique_ptr closes the
    // notice when the method ends, also when the calculation throws.
    auto attesa = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    attesa->setObjectName("FormAttesaSaldo");
    attesa->resize(500, 100);
    auto* testo = new QLabel("Attendi Completamento Saldo Magazzino...", attesa.get());
    testo->setFont(QFont("Tahoma", 18));
    testo->move(20, 30);
    testo->adjustSize();
    if (QScreen* s = QApplication::primaryScreen())
        attesa->move(s->availableGeometry().center() - attesa->rect().center());
    attesa->show();
    // The calculation below blocks the event loop, so the notice has to be painted now. Events are
    // processed without user input, so that no click or key press can start another command in the
    // meantime.
    attesa->repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    KvaDBUtils::CalcolaSaldoMagazzino(ConnessionePrincipale());
}

QWidget* TFormPianificazioneProduzione::creaSelezione(QWidget* parent) {
    auto* box = new QGroupBox("Selezione Periodo Temporale", parent);
    box->setObjectName("gbSelezionePeriodo");
    auto* riga = new QHBoxLayout(box);
    FrameIntervalloTemporale = new TFrameIntervalloTemporale(box);
    FrameIntervalloTemporale->setObjectName("FrameIntervalloTemporale");
    riga->addWidget(FrameIntervalloTemporale);
    btnMostraImpegni = new QPushButton("Mostra Impegni", box);
    btnMostraImpegni->setObjectName("btnMostraImpegni");
    cbRaggruppa = new QCheckBox("Raggruppa", box);
    cbRaggruppa->setObjectName("cbRaggruppa");
    cbSaldoPositivo = new QCheckBox("Saldo Pos.", box);
    cbSaldoPositivo->setObjectName("cbSaldoPositivo");
    btnStampaStaccati = new QPushButton("Stampa Staccati", box);
    btnStampaStaccati->setObjectName("btnStampaStaccati");
    // ConfermaCommesse enables it, and a click in the customer order list disables it again.
    btnStampaStaccati->setEnabled(false);
    // The casts give the list a single element type; with different pointer types the loop would
    // not compile.
    for (QWidget* w : {static_cast<QWidget*>(btnMostraImpegni), static_cast<QWidget*>(cbRaggruppa),
                       static_cast<QWidget*>(cbSaldoPositivo), static_cast<QWidget*>(btnStampaStaccati)})
        riga->addWidget(w);
    riga->addStretch();
    connect(btnMostraImpegni, &QPushButton::clicked, this, [this] { protetto([this] { MostraImpegni(); }); });
    connect(cbRaggruppa, &QCheckBox::clicked, this, [this] { Raggruppa(); });
    connect(cbSaldoPositivo, &QCheckBox::clicked, this, [this] { Raggruppa(); });
    connect(btnStampaStaccati, &QPushButton::clicked, this, [this] { protetto([this] { StampaStaccati(); }); });
    return box;
}

void TFormPianificazioneProduzione::creaOrdini() {
    gridOrdiniInevasi = new KvaGriglia(pcOrdini, "gridOrdiniInevasi");
    pcOrdini->addTab(gridOrdiniInevasi, "Ordini da Pianificare");
    gridOrdiniInevasi->impostaRowSet(&ordini_);
    KvaRowSetModel* m = gridOrdiniInevasi->modello();
    m->impostaSolaLettura(true);
    // The style is worked out from ordini_ when the model asks for it, so a row marked as planned
    // can change its look without a new query.
    m->impostaStileRiga([this](int riga) { return pp::StileRiga(ordini_, riga); });
    gridOrdiniInevasi->impostaTrascinamento(gridOrdiniInevasi->objectName(), {"riferimento", "numero_riga"});
    connect(gridOrdiniInevasi->vista(), &QTreeView::clicked, this, [this] { OrdineInevasoCliccato(); });
}

void TFormPianificazioneProduzione::creaOrdiniInterni() {
    gridOrdiniInterni = new KvaGriglia(pcOrdini, "gridOrdiniInterni");
    pcOrdini->addTab(gridOrdiniInterni, "Ordini Interni");
    gridOrdiniInterni->impostaRowSet(&interni_);
    KvaRowSetModel* m = gridOrdiniInterni->modello();
    m->impostaColonne({
        colonnaGriglia("codice_articolo", "Articolo", 110),
        colonnaGriglia("revisione_articolo", "Rev", 35),
        colonnaGriglia("descrizione_articolo", "Descrizione Articolo", 220),
        colonnaGriglia("quantita", "Qta", 70),
        colonnaGriglia("data_termine", "Data", 85),
        colonnaGriglia("id_ordine_interno", "Rif.", 60),
        colonnaGriglia("saldo", "Saldo", 70),
        colonnaGriglia("pianificato", "Pianificato", 70),
    });
    m->impostaSolaLettura(true);
    // The cell button is added only when the articles window is registered, since
    // ApriArticoloOrdineInterno would have nothing to open without it.
    if (registroFinestre().haFinestra(PppArticoli))
        pulsanteCella::ImpostaColonna(gridOrdiniInterni, "codice_articolo",
                                      [this](int riga) { protetto([this, riga] { ApriArticoloOrdineInterno(riga); }); },
                                      true);
    connect(gridOrdiniInterni->vista(), &QTreeView::clicked, this,
            [this] { protetto([this] { OrdineInternoCliccato(); }); });
}

void TFormPianificazioneProduzione::protetto(const std::function<void()>& f) {
    // Qt does not support exceptions that leave a slot, so the signal handlers wrap their work in
    // this method. Without a main module there is nobody to report to, and the exception is passed
    // on instead of being lost.
    try {
        f();
    } catch (...) {
        if (!MDPrincipale) throw;
        MDPrincipale->ApplicationException(std::current_exception());
    }
}

// ---- Lists -----------------------------------------------------------------------------

void TFormPianificazioneProduzione::CaricaColonneAttributi() {
    // Kept in a member because the columns built here and the query in caricaOrdini must use the
    // same attributes. Reading them again for only one of the two could leave columns without
    // matching data.
    attributi_ = pp::AttributiOrdini(ConnessionePrincipale());
    std::vector<ColonnaGriglia> colonne{
        colonnaGriglia("data", "Data", 85, {.tipo = TipoDato::Data}),
        colonnaGriglia("codice_articolo", "Articolo", 110),
        colonnaGriglia("revisione_articolo", "Rev.", 35),
        colonnaGriglia("descrizione_riga", "Descrizione", 200),
        colonnaGriglia("quantita", "Q.tà", 70),
        colonnaGriglia("riferimento", "Ordine Cliente N°", 90),
        colonnaGriglia("riferimento_cliente", "Riferimento Cliente", 110),
        colonnaGriglia("saldo", "Impegno Scoperto", 90),
        colonnaGriglia("pianificato", "Pianificato", 70),
        colonnaGriglia("nome_categoria_articolo", "Classe Articolo", 110),
        colonnaGriglia("nome_soggetto", "Cliente", 160),
        colonnaGriglia("descrizione_articolo", "Descrizione Articolo", 150, {.visibile = false}),
        colonnaGriglia("causale", "Causale", 40, {.visibile = false}),
        colonnaGriglia("codice_magazzino", "Magazzino", 60, {.visibile = false}),
        colonnaGriglia("numero_riga", "Riga", 40, {.visibile = false}),
        colonnaGriglia("stato_riga", "Stato Riga", 40, {.visibile = false}),
    };
    // Each attribute adds a column after the fixed ones, with its code as both field name and
    // caption.
    for (const pp::Attributo& a : attributi_) colonne.push_back(colonnaGriglia(a.codice, a.codice, 75));
    gridOrdiniInevasi->modello()->impostaColonne(std::move(colonne));
}

void TFormPianificazioneProduzione::caricaOrdini(bool saldoPositivo) {
    // Needs attributi_ to be filled, so CaricaColonneAttributi has to come first. Replacing the
    // rows leaves the column layout as it was set there.
    gridOrdiniInevasi->modello()->sostituisci(pp::OrdiniInevasi(ConnessionePrincipale(), FrameIntervalloTemporale->Inizio(),
                                                                FrameIntervalloTemporale->Fine(), saldoPositivo,
                                                                attributi_));
}

void TFormPianificazioneProduzione::MostraImpegni() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor in its destructor, so the wait cursor also goes away when one of the
    // queries throws, and does so before protetto reports the error.
    struct Ripristino {
        ~Ripristino() { QApplication::restoreOverrideCursor(); }
    } ripristino;
    // The box is read at this moment, so a later change to it reaches the list only with the next
    // "Mostra Impegni".
    caricaOrdini(cbSaldoPositivo->isChecked());
    gridOrdiniInterni->modello()->sostituisci(pp::OrdiniInterni(
        ConnessionePrincipale(), FrameIntervalloTemporale->Inizio(), FrameIntervalloTemporale->Fine()));
}

void TFormPianificazioneProduzione::Raggruppa() {
    const bool mostra = cbRaggruppa->isChecked();
    gridOrdiniInevasi->mostraCasellaRaggruppamento(mostra);
    gridOrdiniInterni->mostraCasellaRaggruppamento(mostra);
}

// ---- Commands --------------------------------------------------------------------------

void TFormPianificazioneProduzione::ConfermaCommesse() {
    // Anything but an explicit yes stops here, including a message closed without an answer.
    if (Dlg::MessaggioDlg("Confermi la Pianificazione ?", Dlg::TipoConferma, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    // Taken before the confirmation, so the lines marked below are the ones selected at that time,
    // whatever the frame does to its own list while confirming.
    const QList<simulazione::RigaSelezionata> righe = FrameSimulazione->RigheSelezionate();
    // When the frame reports false, the order list and the print button stay as they are.
    if (!FrameSimulazione->ConfermaCommesse()) return;
    pp::SegnaPianificate(ordini_, righe);
    // SegnaPianificate works on the row set directly, without the model, so the model has to be
    // told before the grid shows the new values and styles.
    gridOrdiniInevasi->modello()->rigaCambiata();
    btnStampaStaccati->setEnabled(true);
}

void TFormPianificazioneProduzione::StampaStaccati() {
    throw EKvaValidation("Stampa staccati non implementata");
}

void TFormPianificazioneProduzione::OrdineInevasoCliccato() {
    btnStampaStaccati->setEnabled(false);
}

void TFormPianificazioneProduzione::OrdineInternoCliccato() {
    // The exception is only the way to deliver the message: the click handler runs inside
    // protetto, which hands it to the main module.
    throw EKvaValidation("Ordini Interni non più gestiti");
}

void TFormPianificazioneProduzione::ApriArticoloOrdineInterno(int riga) {
    // The row comes from a cell button and is checked against the current list before it is used
    // as an index.
    if (riga < 0 || riga >= interni_.rowCount()) return;
    QWidget* w = registroFinestre().apri(PppArticoli, this, Apertura::S);
    // If the registry returns no window or one of another type, the cast gives null and the
    // positioning is skipped.
    if (auto* g = qobject_cast<TFormGestione*>(w))
        g->PosizionaSuRecord("codice_articolo", interni_.at(riga, "codice_articolo").asString(), 1);
}

// ---- Showing and closing ---------------------------------------------------------------

void TFormPianificazioneProduzione::showEvent(QShowEvent* evento) {
    TFormKanvatra::showEvent(evento);
    // 90 % of the screen's available area at every showing (the application
    // keeps it inside the screen afterwards).
    if (const QScreen* s = screen()) {
        const QSize area = s->availableGeometry().size();
        // Multiplying before dividing matters with integers, as 9 / 10 alone would be 0. An
        // available area of 1920 x 1040 gives 1728 x 936.
        resize(area.width() * 9 / 10, area.height() * 9 / 10);
    }
}

void TFormPianificazioneProduzione::closeEvent(QCloseEvent* evento) {
    // Runs before the base class handles the closing. With a main module present, an error here is
    // reported through protetto and the window still goes on to close.
    protetto([this] { FrameSimulazione->EliminaCommesseSimulate(); });
    TFormKanvatra::closeEvent(evento);
}
