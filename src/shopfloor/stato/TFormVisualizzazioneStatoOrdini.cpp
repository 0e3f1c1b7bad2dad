/*
 * Lets the user pick a customer and an order state, lists the matching orders in two mirrored
 * three-level grids (orders first or articles first), and shows production, timing, job-order and
 * delivery figures for the row loaded from them. Customer and state changes both end in
 * ImpostaCliente, which re-reads the two top levels; the lower levels are queried per row with the
 * customer and state current at that moment. The load buttons turn a row into a
 * statoProduzione::Selezione and meet in CaricaDati, which stores the criteria as members and
 * fills the tabs. Those stored criteria let the two period filters re-read their own grid later,
 * while a change of row in a selection grid calls SvuotaDettagli.
 */
#include "shopfloor/stato/TFormVisualizzazioneStatoOrdini.h"
#include "core/RegistroFinestre.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "shopfloor/analisi/analisiCommesse.h"
#include "shopfloor/grafici/TFrameGraficoAvanzamentoCommessa.h"
#include "shopfloor/stato/ApriSuRecord.h"
#include "shopfloor/stato/FiltroPeriodo.h"
#include "shopfloor/stato/TFrameTempistiche.h"
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace so = statoOrdini;
namespace sp = statoProduzione;

namespace {

// Page indexes of pcDettagli, used both to find a page in creaDettagli and to rename its tab in
// CaricaDati. The order must match fvsTitoli: fvsCommesse is 2, so it needs the third title.
enum FvsScheda { fvsProduzione, fvsTempistiche, fvsCommesse, fvsConsegne };
// Titles before the first load; CaricaDati then replaces each with a caption that names the loaded
// order or article.
const char* const fvsTitoli[] = {"Produzione", "Tempistiche", "Dettaglio Commesse", "Consegne"};

const OpzioniColonna fvsQuantita{.formato = {.maschera = ",0.###;- ,0.###"}};
const OpzioniColonna fvsPercentuale{.formato = {.maschera = "0.#;- 0.#"}};
// In the usual reading of such masks a 0 is a digit that is written anyway and a # one written
// only if needed, so 2.5 hours shows two decimals (2.50) and 2.125 shows three.
const OpzioniColonna fvsOre{.formato = {.maschera = ",0.00#;- ,0.00#"}};
// Differs from fvsQuantita only in the part for negative numbers, which has no space after the
// minus sign.
const OpzioniColonna fvsFasi{.formato = {.maschera = ",0.###;-,0.###"}};

// Every grid of this window is read-only.
constexpr auto& fvsColonne = sp::colonneSolaLettura;

}  // namespace

// The build order matters: creaTestata adds its row to the layout of `alto`, so that layout must
// exist first, and creaDettagli needs pcDettagli. The selection grids come before the detail tabs,
// which is why SvuotaDettagli has to cope with tabs that are not there yet.
TFormVisualizzazioneStatoOrdini::TFormVisualizzazioneStatoOrdini(QWidget* owner)
    : TFormStatoBase(owner, "FormVisualizzazioneStatoOrdini", "Visualizzazione Stato Ordini Clienti") {
    auto* v = new QVBoxLayout(AreaGestione());
    auto* divisore = new QSplitter(Qt::Vertical, AreaGestione());
    auto* alto = new QWidget(divisore);
    auto* va = new QVBoxLayout(alto);
    va->setContentsMargins(0, 0, 0, 0);
    creaTestata(alto);
    pcSelezione = new QTabWidget(alto);
    pcSelezione->setObjectName("pcSelezione");
    auto* perArticoli = new QWidget(pcSelezione);
    auto* perOrdini = new QWidget(pcSelezione);
    pcSelezione->addTab(perArticoli, "Visualizzazione per Articoli");
    pcSelezione->addTab(perOrdini, "Visualizzazione per Ordini");
    creaPerArticoli(perArticoli);
    creaPerOrdini(perOrdini);
    va->addWidget(pcSelezione, 1);
    pcDettagli = new QTabWidget(divisore);
    pcDettagli->setObjectName("pcDettagli");
    creaDettagli();
    // Both widgets are already children of the splitter; adding them again in this order fixes the
    // selection on top and the details below.
    divisore->addWidget(alto);
    divisore->addWidget(pcDettagli);
    v->addWidget(divisore, 1);
    resize(972, 796);
}

// The row sets are members, so they are destroyed before the QWidget base class deletes the child
// grids that were given pointers to them. The grids therefore have to be dealt with here, while
// both sides still exist; a new grid bound to a member row set belongs in this list too.
TFormVisualizzazioneStatoOrdini::~TFormVisualizzazioneStatoOrdini() {
    staccaGriglie({gridArticoli2, gridOrdini, gridCommesse, gridConsegnati});
}

// Requires `parent` to have a QVBoxLayout already, because the finished row is appended to it
// through an unchecked cast.
void TFormVisualizzazioneStatoOrdini::creaTestata(QWidget* parent) {
    auto* riga = new QHBoxLayout;
    auto* etichetta = new QLabel("Cliente", parent);
    editCliente = creaComboCodici(parent, etichetta, "editCliente", 150);
    // Read once for the life of the window: the same rows fill the combo box and later give
    // ImpostaCliente the customer's name without another query.
    clienti_ = so::clienti(ConnessionePrincipale());
    // The blank first entry stands for no customer; choosing it reaches ImpostaCliente with an
    // empty code, which also clears the name.
    editCliente->addItem(QString());
    for (int i = 0; i < clienti_.rowCount(); ++i) editCliente->addItem(clienti_.at(i, "codice_soggetto").asString());
    editNomeCliente = new QLineEdit(parent);
    editNomeCliente->setObjectName("editNomeCliente");
    editNomeCliente->setReadOnly(true);
    auto* stati = new QGroupBox(parent);
    auto* hs = new QHBoxLayout(stati);
    rbOrdiniDaEvadere = new QRadioButton("Ordini da Evadere", stati);
    rbOrdiniDaEvadere->setObjectName("rbOrdiniDaEvadere");
    rbOrdiniEvasi = new QRadioButton("Ordini Evasi", stati);
    rbOrdiniEvasi->setObjectName("rbOrdiniEvasi");
    rbTuttiGliOrdini = new QRadioButton("Tutti gli Ordini", stati);
    rbTuttiGliOrdini->setObjectName("rbTuttiGliOrdini");
    rbOrdiniDaEvadere->setChecked(true);
    for (QRadioButton* b : {rbOrdiniDaEvadere, rbOrdiniEvasi, rbTuttiGliOrdini}) {
        hs->addWidget(b);
        // `clicked` is used rather than `toggled`: switching state toggles two buttons but clicks
        // one, so the grids are read once. The setChecked above emits no click and starts no load.
        connect(b, &QRadioButton::clicked, this, [this] { eseguiProtetto([this] { ricaricaSelezione(); }); });
    }
    riga->addWidget(etichetta);
    riga->addWidget(editCliente);
    riga->addWidget(editNomeCliente, 1);
    riga->addWidget(stati);
    static_cast<QVBoxLayout*>(parent->layout())->addLayout(riga);
    // Connected after the items are added, so filling the box does not start queries.
    connect(editCliente, &QComboBox::currentTextChanged, this, [this](const QString& testo) {
        // With a customer C001 in the list, typing "C0" finds no exact entry and is ignored, while
        // the complete "C001" goes on to load. Empty text is let through on purpose, so that
        // clearing the box also refreshes the grids.
        if (!testo.isEmpty() && editCliente->findText(testo) < 0) return;   // still being typed
        eseguiProtetto([this, testo] { ImpostaCliente(testo); });
    });
}

// Builds the tree order, article, planned delivery date. Each level's query takes its keys from
// the row above plus the customer and state read from the header at call time, so the lambdas hold
// no copy of the filter.
void TFormVisualizzazioneStatoOrdini::creaPerOrdini(QWidget* pagina) {
    auto* v = new QVBoxLayout(pagina);
    gridOrdini = new KvaGriglia(pagina, "cxGrid1");
    fvsColonne(gridOrdini, {colonnaGriglia("carica", "", 20), colonnaGriglia("id_ordine_cliente", "ID Ordine Cliente", 110),
                            colonnaGriglia("data_ordine", "Data Ordine", 90), colonnaGriglia("referente", "Referente", 150),
                            colonnaGriglia("riferimento_cliente", "Riferimento Cliente", 150)});
    gridOrdini->impostaRowSet(&ordini_);
    gridOrdini->impostaDettaglio([this](int r) {
        return so::queryArticoli(ConnessionePrincipale(), cliente(), stato(), ordini_.value(r, "id_ordine_cliente"));
    });
    KvaGriglia* articoli = gridOrdini->dettaglio();
    articoli->setObjectName("cxGrid1DBTableView2");
    fvsColonne(articoli, {colonnaGriglia("carica", "", 20), colonnaGriglia("codice_articolo", "Codice Articolo", 130),
                          colonnaGriglia("revisione_articolo", "Rev. Articolo", 60),
                          colonnaGriglia("descrizione_riga", "Descrizione Articolo", 220),
                          colonnaGriglia("qta_evasa", "Quantità Evasa", 90, fvsQuantita),
                          colonnaGriglia("qta_ordine", "Quantità in Ordine", 90, fvsQuantita)});
    // The row set is asked for inside the lambda because the articles belong to one order row and
    // are not a member of this class. The query behind it must return id_ordine_cliente even
    // though no column shows it: it is a key here and in CaricaArticoloOrdine.
    articoli->impostaDettaglio([this, articoli](int r) {
        const RowSet* a = articoli->rowSet();
        return so::queryArticoliConsegna(ConnessionePrincipale(), cliente(), stato(), a->value(r, "id_ordine_cliente"),
                                         a->at(r, "codice_articolo").asString(), a->value(r, "revisione_articolo"),
                                         a->value(r, "descrizione_riga"));
    });
    articoli->dettaglio()->setObjectName("cxGrid1DBTableView3");
    fvsColonne(articoli->dettaglio(), {colonnaGriglia("data_consegna_prevista", "Data Consegna Prevista", 110),
                                       colonnaGriglia("qta_evasa", "Quantità Evasa", 90, fvsQuantita),
                                       colonnaGriglia("qta_ordine", "Quantità in Ordine", 90, fvsQuantita)});
    colonnaCarica(gridOrdini, [this](int r) { CaricaOrdine(r); });
    colonnaApertura(gridOrdini, "id_ordine_cliente", "TFormOrdiniCliente", "id_ordine_cliente", 2);
    colonnaCarica(articoli, [this](int r) { CaricaArticoloOrdine(r); });
    colonnaApertura(articoli, "codice_articolo", "TFormArticoli", "codice_articolo", 1);
    // Connected at all three levels, so that a move on any of them clears figures that belonged to
    // the row left behind.
    for (KvaGriglia* g : {gridOrdini, articoli, articoli->dettaglio()})
        connect(g, &KvaGriglia::rigaCorrenteCambiata, this, [this] { SvuotaDettagli(); });
    v->addWidget(gridOrdini);
}

// The mirror of creaPerOrdini: article, order, planned delivery date. An article row is identified
// by code, revision and line description together, so all three are passed down to both lower
// queries.
void TFormVisualizzazioneStatoOrdini::creaPerArticoli(QWidget* pagina) {
    auto* v = new QVBoxLayout(pagina);
    gridArticoli2 = new KvaGriglia(pagina, "cxGrid3");
    fvsColonne(gridArticoli2,
               {colonnaGriglia("carica", "", 20), colonnaGriglia("codice_articolo", "Codice Articolo", 130),
                colonnaGriglia("revisione_articolo", "Rev.", 50), colonnaGriglia("descrizione_riga", "Descrizione Articolo", 220),
                colonnaGriglia("qta_evasa", "Quantità Evasa", 90, fvsQuantita),
                colonnaGriglia("qta_ordine", "Quantità Ordine", 90, fvsQuantita)});
    gridArticoli2->impostaRowSet(&articoli2_);
    gridArticoli2->impostaDettaglio([this](int r) {
        return so::queryOrdini2(ConnessionePrincipale(), cliente(), stato(), articoli2_.at(r, "codice_articolo").asString(),
                                articoli2_.value(r, "revisione_articolo"), articoli2_.value(r, "descrizione_riga"));
    });
    KvaGriglia* ordini = gridArticoli2->dettaglio();
    ordini->setObjectName("cxGrid3DBTableView4");
    fvsColonne(ordini, {colonnaGriglia("carica", "", 30), colonnaGriglia("id_ordine_cliente", "ID Ordine Cliente", 110),
                        colonnaGriglia("qta_evasa", "Quantità Evasa", 90, fvsQuantita),
                        colonnaGriglia("qta_ordine", "Quantità Ordine", 90, fvsQuantita)});
    // Article code, revision and description are read from the order row, not from the article
    // above it. queryOrdini2 must therefore return them although the grid shows only the order
    // number and quantities; CaricaOrdineArticolo relies on the code and revision too.
    ordini->impostaDettaglio([this, ordini](int r) {
        const RowSet* o = ordini->rowSet();
        return so::queryArticoliConsegna2(ConnessionePrincipale(), cliente(), stato(),
                                          o->at(r, "codice_articolo").asString(), o->value(r, "revisione_articolo"),
                                          o->value(r, "descrizione_riga"), o->value(r, "id_ordine_cliente"));
    });
    ordini->dettaglio()->setObjectName("cxGrid3DBTableView5");
    fvsColonne(ordini->dettaglio(), {colonnaGriglia("data_consegna_prevista", "Data Consegna Prevista", 110),
                                     colonnaGriglia("qta_evasa", "Quantà Evasa", 90, fvsQuantita),
                                     colonnaGriglia("qta_ordine", "Quantità in Ordine", 90, fvsQuantita)});
    colonnaCarica(gridArticoli2, [this](int r) { CaricaArticolo(r); });
    colonnaApertura(gridArticoli2, "codice_articolo", "TFormArticoli", "codice_articolo", 1);
    colonnaCarica(ordini, [this](int r) { CaricaOrdineArticolo(r); });
    colonnaApertura(ordini, "id_ordine_cliente", "TFormOrdiniCliente", "id_ordine_cliente", 2);
    for (KvaGriglia* g : {gridArticoli2, ordini, ordini->dettaglio()})
        connect(g, &KvaGriglia::rigaCorrenteCambiata, this, [this] { SvuotaDettagli(); });
    v->addWidget(gridArticoli2);
}

// Fills the job-order and delivery pages; in each one the period filter is added before the grid
// and so sits above it. The grids stay bound to commesse_ and consegnati_, which are filled only
// by a load.
void TFormVisualizzazioneStatoOrdini::creaDettagli() {
    creaPagineDettagli({std::begin(fvsTitoli), std::end(fvsTitoli)}, false);
    auto pagina = [this](int i) { return pcDettagli->widget(i); };

    filtroCommesse = new FiltroPeriodo(1, pagina(fvsCommesse));
    pagina(fvsCommesse)->layout()->addWidget(filtroCommesse);
    connect(filtroCommesse, &FiltroPeriodo::esegui, this, [this] { eseguiProtetto([this] { EseguiCommesse(); }); });
    gridCommesse = new KvaGriglia(pagina(fvsCommesse), "cxGrid2");
    fvsColonne(gridCommesse,
               {colonnaGriglia("codice_commessa", "Codice Commessa", 110),
                colonnaGriglia("codice_articolo", "Codice Articolo", 130), colonnaGriglia("revisione_articolo", "Rev.", 40),
                colonnaGriglia("data_avvio", "Data Avvio", 110), colonnaGriglia("data_chiusura", "Data Chiusura", 110),
                colonnaGriglia("data_avvio_previsto", "Data Avvio Previsto", 110),
                colonnaGriglia("data_chiusura_prevista", "Data Chiusura Prevista", 110),
                colonnaGriglia("quantita_prodotta", "Quantità Prodotta", 90, fvsQuantita),
                colonnaGriglia("quantita_totale", "Quantità Commessa", 90, fvsQuantita),
                colonnaGriglia("percentuale", "Completato [%]", 80, fvsPercentuale),
                colonnaGriglia("totale_ore", "Totale Ore", 80, fvsOre),
                colonnaGriglia("totale_ore_nette", "Totale ore nette", 80, fvsOre)});
    gridCommesse->impostaRowSet(&commesse_);
    // Uses selezione_ as it stands when the detail is asked for, including the start period that
    // caricaCommesse last put into it.
    gridCommesse->impostaDettaglio([this](int r) {
        return so::queryAttivita(ConnessionePrincipale(), selezione_, commesse_.at(r, "codice_commessa").asString());
    });
    gridCommesse->dettaglio()->setObjectName("cxGrid2DBTableView2");
    fvsColonne(gridCommesse->dettaglio(),
               {colonnaGriglia("fase", "Fase", 50), colonnaGriglia("nome_attivita", "Descrizione Attività", 160),
                colonnaGriglia("quantita_buoni", "Q.tà Buoni", 80, fvsFasi),
                colonnaGriglia("quantita_nc", "Q.tà non Conformi", 80, fvsFasi),
                colonnaGriglia("quantita_sc", "Q.tà Scarti", 80, fvsFasi),
                colonnaGriglia("quantita_pianificata", "Q.tà Commessa", 80, fvsFasi),
                colonnaGriglia("ore_lavorate", "Ore Lavorate", 80, fvsFasi),
                colonnaGriglia("ore_nette", "Ore Nette", 80, fvsFasi),
                colonnaGriglia("ore_previste", "Ore Previste", 80, fvsFasi),
                colonnaGriglia("tempo_pezzo", "Min. Pezzo", 80, fvsFasi)});
    colonnaApertura(gridCommesse, "codice_commessa", "TFormCommesse", "codice_commessa", 0);
    colonnaApertura(gridCommesse, "codice_articolo", "TFormArticoli", "codice_articolo", 1);
    pagina(fvsCommesse)->layout()->addWidget(gridCommesse);

    filtroConsegne = new FiltroPeriodo(2, pagina(fvsConsegne));
    pagina(fvsConsegne)->layout()->addWidget(filtroConsegne);
    connect(filtroConsegne, &FiltroPeriodo::esegui, this, [this] { eseguiProtetto([this] { EseguiConsegne(); }); });
    // Keep this the last control created here: SvuotaDettagli takes a null gridConsegnati as the
    // sign that the tabs are not ready.
    gridConsegnati = new KvaGriglia(pagina(fvsConsegne), "cxGrid2DBTableView1");
    fvsColonne(gridConsegnati, {colonnaGriglia("codice_bolla", "Codice DDT", 110), colonnaGriglia("data_bolla", "Data DDT", 90),
                                colonnaGriglia("quantita", "Quantità DDT", 90, fvsQuantita),
                                colonnaGriglia("id_packing", "Packing", 80)});
    gridConsegnati->impostaRowSet(&consegnati_);
    connect(gridConsegnati->vista(), &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        // ApriDDT indexes consegnati_, so the clicked view index is first turned into a source row
        // number.
        const int riga = gridConsegnati->rigaSorgente(i);
        eseguiProtetto([this, riga] { ApriDDT(riga); });
    });
    pagina(fvsConsegne)->layout()->addWidget(gridConsegnati);
}

// Size and starting tabs are set on the first show only; later shows keep the size and pages the
// user left.
void TFormVisualizzazioneStatoOrdini::showEvent(QShowEvent* evento) {
    TFormStatoBase::showEvent(evento);
    if (dimensionata_) return;
    dimensionata_ = true;
    if (const QScreen* s = screen())
        resize(analisiCommesse::dimensionePerSchermo(size(), s->size()).boundedTo(s->availableGeometry().size()));
    pcSelezione->setCurrentIndex(0);
    pcDettagli->setCurrentIndex(0);
}

QString TFormVisualizzazioneStatoOrdini::cliente() const { return editCliente->currentText().trimmed(); }

// "Da Evadere" is the fallback as well as the initial choice, so a defined state comes back even
// if no button is checked.
so::StatoOrdini TFormVisualizzazioneStatoOrdini::stato() const {
    if (rbOrdiniEvasi->isChecked()) return so::StatoOrdini::Evasi;
    if (rbTuttiGliOrdini->isChecked()) return so::StatoOrdini::Tutti;
    return so::StatoOrdini::DaEvadere;
}

// Reloads both selection grids for a customer and the current state. Called by the combo box, by
// ricaricaSelezione and by callers who pass a code directly; it does not load the detail tabs,
// which wait for a load button.
void TFormVisualizzazioneStatoOrdini::ImpostaCliente(const QString& codice) {
    if (editCliente->currentText() != codice) {
        // Without the blocker the new text would fire currentTextChanged and run this method a
        // second time. The text is set before the grids are read because their detail queries take
        // the customer from the box through cliente().
        const QSignalBlocker blocca(editCliente);
        editCliente->setCurrentText(codice);
    }
    sp::caricaGriglia(gridOrdini, [&] { return so::queryOrdini(ConnessionePrincipale(), codice, stato()); });
    sp::caricaGriglia(gridArticoli2, [&] { return so::queryArticoli2(ConnessionePrincipale(), codice, stato()); });
    // locate also moves the cursor of clienti_, which the next line uses to read the name; a blank
    // or unknown code leaves the name empty.
    const bool trovato = !codice.isEmpty() && clienti_.locate("codice_soggetto", codice);
    editNomeCliente->setText(trovato ? clienti_.at(clienti_.cursore(), "nome_soggetto").asString() : QString());
}

// Goes through click() because setChecked would change the button without emitting `clicked`, and
// the grids would keep the rows of the old state. Clicking a button that is already checked still
// reloads.
void TFormVisualizzazioneStatoOrdini::ImpostaStato(so::StatoOrdini s) {
    QRadioButton* b = s == so::StatoOrdini::Evasi ? rbOrdiniEvasi
                      : s == so::StatoOrdini::Tutti ? rbTuttiGliOrdini : rbOrdiniDaEvadere;
    b->click();
}

void TFormVisualizzazioneStatoOrdini::ricaricaSelezione() {
    // Before a customer there is nothing to reload.
    if (cliente().isEmpty()) return;
    ImpostaCliente(cliente());
}

// Loads a whole order: article and revision stay blank in both the job-order selection and the
// delivery criteria. Order 125 gives tab captions such as "Produzione ordine: 125".
void TFormVisualizzazioneStatoOrdini::CaricaOrdine(int riga) {
    if (riga < 0 || riga >= ordini_.rowCount()) return;
    const QVariant ordine = ordini_.value(riga, "id_ordine_cliente");
    sp::Selezione s;
    s.ordine = ordine;
    CaricaDati(s, ordine, QString(), QVariant(), "ordine: " + ordine.toString());
}

// Narrows the load to one article and revision within its order. The row number refers to the
// detail currently under the order grid, so a missing row set or a stale index ends the call
// without touching the loaded data.
void TFormVisualizzazioneStatoOrdini::CaricaArticoloOrdine(int riga) {
    const RowSet* a = gridOrdini->dettaglio()->rowSet();
    if (!a || riga < 0 || riga >= a->rowCount()) return;
    sp::Selezione s;
    s.ordine = a->value(riga, "id_ordine_cliente");
    s.articolo = a->at(riga, "codice_articolo").asString();
    s.revisione = a->value(riga, "revisione_articolo");
    CaricaDati(s, s.ordine, s.articolo, s.revisione, "articolo: " + s.articolo);
}

// Loads an article and revision across orders: the order is left as a null value in the selection
// and in the delivery criteria.
void TFormVisualizzazioneStatoOrdini::CaricaArticolo(int riga) {
    if (riga < 0 || riga >= articoli2_.rowCount()) return;
    sp::Selezione s;
    s.articolo = articoli2_.at(riga, "codice_articolo").asString();
    s.revisione = articoli2_.value(riga, "revisione_articolo");
    CaricaDati(s, QVariant(), s.articolo, s.revisione, "articolo: " + s.articolo);
}

// Reaches the same combination of order, article and revision as CaricaArticoloOrdine, from the
// other tree; only the caption differs, naming the order instead of the article.
void TFormVisualizzazioneStatoOrdini::CaricaOrdineArticolo(int riga) {
    const RowSet* o = gridArticoli2->dettaglio()->rowSet();
    if (!o || riga < 0 || riga >= o->rowCount()) return;
    sp::Selezione s;
    s.ordine = o->value(riga, "id_ordine_cliente");
    s.articolo = o->at(riga, "codice_articolo").asString();
    s.revisione = o->value(riga, "revisione_articolo");
    CaricaDati(s, s.ordine, s.articolo, s.revisione, "ordine: " + s.ordine.toString());
}

// Common end of the four load methods. Job orders are described by a Selezione, deliveries by
// order, article and revision, so both sets are stored: later period changes re-run the queries
// from these members, without looking at the grids again.
void TFormVisualizzazioneStatoOrdini::CaricaDati(const sp::Selezione& commesse, const QVariant& ordine,
                                                const QString& articolo, const QVariant& revisione,
                                                const QString& didascalia) {
    Connection& db = ConnessionePrincipale();
    selezione_ = commesse;
    ordineConsegne_ = ordine;
    articoloConsegne_ = articolo;
    revisioneConsegne_ = revisione;
    caricato_ = true;
    // Runs before caricaCommesse, while selezione_ still has no start period from the filter: the
    // callers never set one, so the progress frame gets job orders chosen by order and article
    // alone.
    frameAvanzamento->CaricaAvanzamento(sp::codiciCommesse(db, selezione_));
    caricaCommesse();
    caricaConsegnati();
    // By now caricaCommesse has written the filter's period into selezione_, so this query
    // receives it. Moving the call above caricaCommesse would change its input.
    frameTempistiche->Carica(sp::queryTempistiche(db, selezione_));
    pcDettagli->setTabText(fvsProduzione, "Produzione " + didascalia);
    pcDettagli->setTabText(fvsTempistiche, "Tempistiche " + didascalia);
    pcDettagli->setTabText(fvsCommesse, "Dettaglio Commesse per " + didascalia);
    pcDettagli->setTabText(fvsConsegne, "Consegne " + didascalia);
}

// Writes the period into selezione_ rather than passing it separately, so the activity detail of
// each job order is read with the same selection as the list. The customer is taken from the
// header at the time of the call.
void TFormVisualizzazioneStatoOrdini::caricaCommesse() {
    selezione_.avvioPrevisto = filtroCommesse->Periodo();
    sp::caricaGriglia(gridCommesse,
                      [this] { return so::queryDettaglioCommesse(ConnessionePrincipale(), cliente(), selezione_); });
}

// Combines the criteria stored by CaricaDati with the period now in the filter. A null order or
// blank article is passed on as it is, for loads that do not narrow by it.
void TFormVisualizzazioneStatoOrdini::caricaConsegnati() {
    sp::caricaGriglia(gridConsegnati, [this] {
        return so::queryConsegnati(ConnessionePrincipale(), ordineConsegne_, articoloConsegne_, revisioneConsegne_,
                                   filtroConsegne->Periodo());
    });
}

// Before the first load there is no selection to apply the period to, so the button does nothing.
// Afterwards only this grid is re-read; the progress and timing frames keep what they show.
void TFormVisualizzazioneStatoOrdini::EseguiCommesse() {
    if (caricato_) caricaCommesse();
}

void TFormVisualizzazioneStatoOrdini::EseguiConsegne() {
    if (caricato_) caricaConsegnati();
}

void TFormVisualizzazioneStatoOrdini::SvuotaDettagli() {
    if (!gridConsegnati) return;   // the selection grids are set up before the tabs below
    frameTempistiche->Svuota();
    sp::svuotaGriglia(gridConsegnati);
    frameAvanzamento->SvuotaAvanzamento();
}

// Opens the delivery note of a row for editing; a row without a note id is ignored.
void TFormVisualizzazioneStatoOrdini::ApriDDT(int riga) {
    if (riga < 0 || riga >= consegnati_.rowCount() || consegnati_.at(riga, "id_ddt_uscita").isNull()) return;
    // The delivery-note window keeps to one open window (the registry's rule says so).
    QWidget* w = registroFinestre().apri("TFormDDTUscita", this, Apertura::S);
    // The cast gives null both when no window came back and when it is not a TFormGestione, so one
    // test covers the two cases.
    if (auto* f = qobject_cast<TFormGestione*>(w)) {
        ParametriGestione parametri(10);
        parametri[0] = consegnati_.at(riga, "id_ddt_uscita").asInteger();
        f->ApriPerModifica(parametri);
    }
}
