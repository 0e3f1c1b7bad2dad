/*
 * Runs a purchase planning window: customer orders and their lines are gathered at the top, the
 * articles they need are computed in the middle, and the articles to buy are collected at the
 * bottom. Orders and articles move between these areas by drag and drop, and each drop handler
 * checks the name of the source grid or registry before accepting. Calcola stores the ticked
 * lines, reads the article set with the current filters and clears the per-article detail cache,
 * which is then filled on demand. The list to order can feed a supplier document, a print or a
 * spreadsheet. The grids point at row sets owned by the window, so a change to a set must be
 * followed by a refresh of its grid model.
 */
#include "planning/approvvigionamenti/TFormPianificazioneAcquistiNEW.h"
#include "core/Dialoghi.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Connection.h"
#include "planning/approvvigionamenti/PianificazioneApprovvigionamenti.h"
#include "shared_units/KvaDate.h"
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace pac = pianificazioneAcquisti;

namespace {

// Names the article grid and also marks its drag payloads: rilascioArticoli accepts a drop when
// the payload carries this same text, so grid, drag source and check have to share one constant.
const QString PacRegistroArticoli = QStringLiteral("gridElencoArticoli");

// Shows the wait cursor for the life of a scope. Qt keeps override cursors on a stack, so each set
// needs exactly one restore, and the destructor gives it on early returns and exceptions too.
// Copying is disabled because a copy would restore a second time without having set anything.
struct PacCursoreAttesa {
    PacCursoreAttesa() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~PacCursoreAttesa() { QApplication::restoreOverrideCursor(); }
    PacCursoreAttesa(const PacCursoreAttesa&) = delete;
    PacCursoreAttesa& operator=(const PacCursoreAttesa&) = delete;
};

}  // namespace

// Builds the window from the top down. The three starting queries return no rows on purpose: they
// give the row sets their columns, so that the grids can be bound and rows can later be filled by
// column name.
TFormPianificazioneAcquistiNEW::TFormPianificazioneAcquistiNEW(QWidget* owner)
    : TFormKanvatra(owner), db_(ConnessionePrincipale()) {
    setObjectName("TFormPianificazioneAcquistiNEW");
    setWindowTitle("Pianificazione Acquisti");
    // Without this attribute Qt hides the window on close instead of deleting it, so the object
    // and its row sets stay alive for whoever holds the pointer.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Has to contain each column that AggiungiOrdineScelto copies from the dropped payload,
    // including those the grid does not show, such as note and codice_causale.
    ordini_ = db_.query("SELECT id_ordine_cliente, c.codice_soggetto, nome_soggetto, data_ordine, riferimento_cliente,"
                        " data_consegna_prevista, codice_causale, descrizione, note"
                        " FROM ordini_clienti o LEFT JOIN clienti_fornitori c USING (codice_soggetto) WHERE false");
    // Same column names as the query in AggiungiOrdineScelto, which copies its result here name by
    // name. A column added there must be added here as well.
    righe_ = db_.query("SELECT true AS selezionato, r.id_ordine_cliente, r.numero_riga, r.codice_articolo,"
                       " r.revisione_articolo, r.descrizione_riga, r.quantita, r.codice_unita_misura,"
                       " r.data_consegna_prevista, r.stato_riga, true AS pianificata, r.data_inserimento,"
                       " r.revisione_offerta, r.prezzo_unitario FROM ordini_clienti_righe r WHERE false");
    // No table holds this list, so the typed NULL casts define the columns and their types.
    daOrdinare_ = db_.query("SELECT CAST(NULL AS text) AS codice_articolo, CAST(NULL AS text) AS descrizione_articolo,"
                            " CAST(NULL AS text) AS codice_unita_misura, CAST(NULL AS text) AS fornitore,"
                            " CAST(NULL AS boolean) AS fornitore_principale, CAST(NULL AS text) AS codice_fornitore,"
                            " CAST(NULL AS date) AS data_consegna_prevista, CAST(NULL AS numeric) AS quantita"
                            " WHERE false");
    auto* centro = new QSplitter(Qt::Vertical, this);
    centro->setObjectName("splitterPianificazione");
    auto* alto = new QWidget(centro);
    auto* altoLayout = new QHBoxLayout(alto);
    altoLayout->addWidget(creaImpostazioni());
    altoLayout->addWidget(creaOrdini(), 1);
    centro->addWidget(alto);
    centro->addWidget(creaElenco());
    centro->addWidget(creaDaOrdinare());
    setCentralWidget(centro);
    creaRegistro();
    // Applies the starting state by hand: the radio button's toggled signal fires on a change, and
    // its default was set before the signal was connected. It needs both order grids, so it must
    // come after creaOrdini.
    ImpostaSoloOrdiniScelti(false);
    resize(1300, 860);
}

// The grids are child widgets, destroyed by the QWidget base after this class's members are gone.
// Detaching them here keeps them from holding pointers to row sets that no longer exist during
// their own destruction.
TFormPianificazioneAcquistiNEW::~TFormPianificazioneAcquistiNEW() {
    for (KvaGriglia* g : {gridOrdiniScelti, gridRigheScelte, gridArticoli, gridDettaglio, gridDaOrdinare})
        g->impostaRowSet(nullptr);
}

// ---- construction ------------------------------------------------------------------

QWidget* TFormPianificazioneAcquistiNEW::creaImpostazioni() {
    // The controls get their defaults first and are connected at the end of the method. The
    // handlers work on grids that are created later by creaOrdini and creaElenco, so a signal
    // raised while setting a default must not reach them.
    auto* gb = new QGroupBox("Impostazioni", this);
    gb->setObjectName("gbImpostazioni");
    auto* v = new QVBoxLayout(gb);
    v->addWidget(new QLabel("Analizza impegni fino al", gb));
    edDataFiltroImpegni = new KvaEditData(gb);
    edDataFiltroImpegni->setObjectName("edDataFiltroImpegni");
    edDataFiltroImpegni->impostaData(KvaDate::FineMese(ConnessionePrincipale().oggi()));
    v->addWidget(edDataFiltroImpegni);
    // Creates a check box and appends it to the layout at once, so the order of the calls is the
    // order on screen. That is why cbPrincipale is created further down, after the supplier and
    // the days.
    auto casella = [&](const QString& testo, const char* nome, bool valore, const QString& suggerimento = {}) {
        auto* c = new QCheckBox(testo, gb);
        c->setObjectName(nome);
        c->setChecked(valore);
        c->setToolTip(suggerimento);
        v->addWidget(c);
        return c;
    };
    ckSoloMancanti = casella("Solo Mancanti", "ckSoloMancanti", false);
    ckDettaglioImpegniSuccessivi = casella("Mostra Impegni Successivi", "ckDettaglioImpegniSuccessivi", true,
                                           "Mostra gli impegni successivi alla data sceta nel dettaglio");
    ckSoloImpegniPerordiniScelti = casella("Solo Impegni Ordini Scelti", "ckSoloImpegniPerordiniScelti", false,
                                           "Considera solo gli Impegni Stettamente legati agli ordini Scelti");
    // The two radio buttons share a parent, so Qt makes them exclusive. Checking one unchecks the
    // other, and listening to rbOrdiniScelti alone is enough to see both changes.
    rbTuttiOrdini = new QRadioButton("Analizza tutti gli ordini cliente", gb);
    rbTuttiOrdini->setObjectName("rbTuttiOrdini");
    rbTuttiOrdini->setChecked(true);
    rbOrdiniScelti = new QRadioButton("Solo gli ordini scelti", gb);
    rbOrdiniScelti->setObjectName("rbOrdiniScelti");
    v->addWidget(rbTuttiOrdini);
    v->addWidget(rbOrdiniScelti);
    v->addWidget(new QLabel("Fornitore", gb));
    cbFornitore = new QComboBox(gb);
    cbFornitore->setObjectName("cbFornitore");
    const RowSet fornitori = db_.query("SELECT codice_soggetto, nome_soggetto FROM clienti_fornitori WHERE fornitore"
                                       " ORDER BY nome_soggetto");
    // The name is what the user sees, while the supplier code travels as item data and is what
    // generaDocumento reads back.
    for (int i = 0; i < fornitori.rowCount(); ++i)
        cbFornitore->addItem(fornitori.at(i, "nome_soggetto").asString(), fornitori.at(i, "codice_soggetto").asString());
    // Filling an empty combo box selects its first item. Resetting the index leaves no supplier
    // chosen, and currentData() then yields an invalid QVariant until the user picks one.
    cbFornitore->setCurrentIndex(-1);
    v->addWidget(cbFornitore);
    auto* anticipo = new QHBoxLayout;
    anticipo->addWidget(new QLabel("Anticipa Data di", gb));
    edGiorniAnticipo = new QSpinBox(gb);
    edGiorniAnticipo->setObjectName("edGiorniAnticipo");
    // Days of advance handed to the delivery date proposal when an article is dropped; 0 asks for
    // no advance. Changing the value does not touch rows already in the list.
    edGiorniAnticipo->setRange(0, 365);
    edGiorniAnticipo->setValue(7);
    anticipo->addWidget(edGiorniAnticipo);
    anticipo->addWidget(new QLabel("gg", gb));
    v->addLayout(anticipo);
    cbPrincipale = casella("Solo Fornitore Principale", "cbPrincipale", false);
    btnCalcola = new QPushButton("Calcola", gb);
    btnCalcola->setObjectName("btnCalcola");
    v->addWidget(btnCalcola);
    v->addStretch();

    connect(btnCalcola, &QPushButton::clicked, this, [this] { btnCalcolaClick(); });
    connect(rbOrdiniScelti, &QRadioButton::toggled, this, [this](bool v) { ImpostaSoloOrdiniScelti(v); });
    // The current article's rows are already cached after a calculation, so switching this box
    // filters them again without a new query.
    connect(ckDettaglioImpegniSuccessivi, &QCheckBox::toggled, this, [this] { filtraDettaglio(); });
    // A new date recolours the order lines and nothing more; the article list stays as computed
    // until Calcola is pressed. Both signals are needed to cover a picked date and a typed one.
    connect(edDataFiltroImpegni, &KvaEditData::dataScelta, this, [this] { aggiornaColoriRighe(); });
    connect(edDataFiltroImpegni, &KvaEditData::editingFinished, this, [this] { aggiornaColoriRighe(); });
    return gb;
}

QWidget* TFormPianificazioneAcquistiNEW::creaOrdini() {
    auto* gb = new QGroupBox("Ordini Scelti", this);
    gb->setObjectName("gbOrdiniScelti");
    auto* h = new QHBoxLayout(gb);
    gridOrdiniScelti = new KvaGriglia(gb, "gridOrdiniScelti");
    gridOrdiniScelti->impostaRowSet(&ordini_);
    gridOrdiniScelti->modello()->impostaSolaLettura(true);
    gridOrdiniScelti->modello()->impostaColonne(
        {colonnaGriglia("id_ordine_cliente", "ID Ordine", 80), colonnaGriglia("codice_soggetto", "Cliente", 80),
         colonnaGriglia("nome_soggetto", "Nome", 160), colonnaGriglia("data_ordine", "Data Ordine", 85),
         colonnaGriglia("riferimento_cliente", "Rif. Cliente", 100)});
    // The drop handler's result tells the grid whether the payload was accepted; the target row is
    // ignored because orders are appended at the end.
    gridOrdiniScelti->impostaGestoreRilascio([this](const PayloadRegistro& p, int) { return rilascioOrdini(p); });
    gridRigheScelte = new KvaGriglia(gb, "gridRigheScelte");
    gridRigheScelte->impostaRowSet(&righe_);
    // The tick in selezionato is the one editable column. It decides which lines btnCalcolaClick
    // passes to the computation, so this model is not set read-only like the one above.
    gridRigheScelte->modello()->impostaColonne(
        {colonnaGriglia("selezionato", "Sel", 35, {.modificabile = true}),
         colonnaGriglia("id_ordine_cliente", "ID Ordine", 70), colonnaGriglia("numero_riga", "Riga", 40),
         colonnaGriglia("codice_articolo", "Articolo", 100), colonnaGriglia("revisione_articolo", "Rev", 35),
         colonnaGriglia("descrizione_riga", "Descrizione", 180), colonnaGriglia("quantita", "Qta", 60),
         colonnaGriglia("codice_unita_misura", "UM", 35), colonnaGriglia("data_consegna_prevista", "Consegna", 85),
         colonnaGriglia("pianificata", "In Produzione", 70)});
    auto* colonna = new QVBoxLayout;
    colonna->addWidget(gridOrdiniScelti, 1);
    colonna->addWidget(gridRigheScelte, 2);
    h->addLayout(colonna, 1);
    navBarOrdini = new TFrameNavBarGriglia(gb);
    navBarOrdini->setObjectName("FrameNavBarOrdiniScelti");
    navBarOrdini->ImpostaGriglia(gridOrdiniScelti);
    navBarOrdini->nbiAggiungi->setVisible(false);
    // Removes what the bar itself had attached to its delete action. Deleting an order must go
    // through EliminaOrdineScelto, which also removes the order's lines; with both handlers
    // attached one click would act twice.
    disconnect(navBarOrdini->nbiElimina, nullptr, navBarOrdini, nullptr);
    connect(navBarOrdini->nbiElimina, &QAction::triggered, this, [this] { EliminaOrdineScelto(); });
    h->addWidget(navBarOrdini);
    return gb;
}

QWidget* TFormPianificazioneAcquistiNEW::creaElenco() {
    auto* gb = new QGroupBox("Elenco Articoli", this);
    gb->setObjectName("gbElencoArticoli");
    auto* v = new QVBoxLayout(gb);
    auto* barra = new QHBoxLayout;
    btnStampa = new QToolButton(gb);
    btnStampa->setObjectName("btnStampa");
    btnStampa->setText("Stampa");
    btnStampa->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(btnStampa);
    menu->addAction("Stampa per Fornitore Principale", this, [this] { StampaProspetto(true); })
        ->setObjectName("mnuStampaFornitore");
    menu->addAction("Stampa per Articolo", this, [this] { StampaProspetto(false); })->setObjectName("mnuStampaArticolo");
    menu->addAction("Stampa Dettaglio Griglia", this, [this] {
            // A temporary bar is created just to reuse its grid print with a title. It is deleted
            // right after StampaGriglia returns, so that call must be finished with the bar by
            // then.
            auto* bar = new TFrameNavBarGriglia(this);
            bar->ImpostaGriglia(gridArticoli);
            bar->ImpostaTitoloStampa(
                "Pianificazione Acquisti " +
                QString(rbTuttiOrdini->isChecked() ? "(TUTTI GLI ORDINI)" : "(SELEZIONE ORDINI)") +
                (ckSoloImpegniPerordiniScelti->isChecked() ? " SOLO IMPEGNO ORDINI" : "") + " Data:" +
                edDataFiltroImpegni->testo() + "\n" + pac::elencoRigheScelte(db_));
            bar->StampaGriglia();
            delete bar;
        })->setObjectName("mnuStampaGriglia");
    menu->addAction("Export su Foglio Elettronico", this, [this] { EsportaArticoli(); })
        ->setObjectName("mnuEsportaArticoli");
    btnStampa->setMenu(menu);
    barra->addWidget(btnStampa);
    barra->addStretch();
    v->addLayout(barra);
    auto* divisore = new QSplitter(Qt::Vertical, gb);
    gridArticoli = new KvaGriglia(divisore, PacRegistroArticoli);
    // The grid keeps the address of the member, not a particular result. Calcola assigns a new set
    // into the same object, so refreshing the model is enough and the binding need not be
    // repeated.
    gridArticoli->impostaRowSet(&articoli_);
    gridArticoli->modello()->impostaSolaLettura(true);
    // The column positions decide a drag's quantity (ColonnaImpegniOrdiniScelti, ColonnaAltriImpegni).
    gridArticoli->modello()->impostaColonne(
        {colonnaGriglia("codice_articolo", "Articolo", 100), colonnaGriglia("warning", "", 25),
         colonnaGriglia("warning_order", "", 25), colonnaGriglia("magazzino_destinazione", "Mag", 45),
         colonnaGriglia("locazione", "Loc", 45), colonnaGriglia("descrizione_articolo", "Descrizione Articolo", 180),
         colonnaGriglia("nome_proprietario_articolo", "Proprietario", 100),
         colonnaGriglia("codice_soggetto", "Cod. Fornitore", 80), colonnaGriglia("nome_soggetto", "Nome Fornitore", 120),
         colonnaGriglia("proprietario_articolo", "proprietario_articolo", 40, {.visibile = false}),
         colonnaGriglia("costo_standard_mp", "Costo Std", 70), colonnaGriglia("codice_unita_misura", "UM", 35),
         colonnaGriglia("giacenza", "Giacenza", 70), colonnaGriglia("impegno_diretto_in_data", "Impegni Ordini Scelti", 80),
         colonnaGriglia("altri_impegni_in_data", "Altri Impegni", 70),
         colonnaGriglia("approvigionamenti_in_data", "Approvv.ti", 70),
         colonnaGriglia("impegno_scoperto_in_data", "Impegno Scoperto", 80),
         colonnaGriglia("impegno_diretto_fuori_data", "Impegni Successivi", 80),
         colonnaGriglia("altri_impegni_fuori_data", "Altri Imp Succ.", 70),
         colonnaGriglia("approvigionamenti_fuori_data", "Approvv.ti Successivi", 80),
         colonnaGriglia("impegno_scoperto_totale", "Disponibilità Totale", 80),
         colonnaGriglia("richieste_offerta_in_corso", "Richieste Offerta", 120)});
    // An article already in the list to order is drawn as disabled. This is a visual mark: it can
    // still be dragged, and AggiungiArticoloDaOrdinare then asks for confirmation.
    gridArticoli->modello()->impostaStileRiga([this](int r) {
        return articoli_.at(r, "dragged").asBoolean() ? QStringLiteral("cxStyleRigaDisabilitata")
                                                      : QStringLiteral("cxStyleRigaStandard");
    });
    gridArticoli->impostaSelezioneMultipla(true);
    // The payload carries just the article code. The drop looks the row up again in articoli_ to
    // find its quantities and description.
    gridArticoli->impostaTrascinamento(PacRegistroArticoli, {"codice_articolo"});
    // The text shown while dragging comes from the same pac::trascinamento call that sets the
    // quantity on the drop. Both use the visual position of the column, so the hint and the stored
    // quantity agree when the dragged cell is the current one.
    gridArticoli->impostaTestoTrascinamento([this](int riga, int colonna) {
        return pac::trascinamento(articoli_, riga, gridArticoli->vista()->header()->visualIndex(colonna),
                                  edDataFiltroImpegni->data())
            .testo;
    });
    gridDettaglio = new KvaGriglia(divisore, "gridDettaglioArticoli");
    gridDettaglio->impostaRowSet(&dettaglio_);
    gridDettaglio->modello()->impostaSolaLettura(true);
    gridDettaglio->modello()->impostaColonne(
        {colonnaGriglia("data", "Data", 85), colonnaGriglia("causale", "Causale", 45),
         colonnaGriglia("rif_ordini", "Rif Ordini", 90), colonnaGriglia("commessa", "Commesse", 70),
         colonnaGriglia("riga_riferimento", "Riga", 40),
         colonnaGriglia("codice_articolo_riferimento", "Articolo Riferimento", 100),
         colonnaGriglia("rif_cliente", "Rif Cliente", 90), colonnaGriglia("giacenza", "Giacenza", 70),
         colonnaGriglia("impegno_diretto_in_data", "Impegno Diretto", 70),
         colonnaGriglia("altri_impegni_in_data", "Altri Impegni", 70),
         colonnaGriglia("approvigionamenti_in_data", "Approvv.ti", 70),
         colonnaGriglia("disponibilita_in_data", "Disponibilità Residua", 80),
         colonnaGriglia("impegno_diretto_fuori_data", "Impegni Successivi", 70),
         colonnaGriglia("altri_impegni_fuori_data", "Altri Impegni Successivi", 70),
         colonnaGriglia("approvigionamenti_fuori_data", "Approvv.ti Successivi", 70),
         colonnaGriglia("disponibilita_fuori_data", "Disponibilità Succ.", 80),
         colonnaGriglia("descrizione_articolo_riferimento", "Descrizione Articolo Padre", 150)});
    // The warning wins over the date: a row with warning_order set gets the negative-stock style
    // even when in_data is false. The other rows are standard within the date and disabled beyond
    // it.
    gridDettaglio->modello()->impostaStileRiga([this](int r) {
        if (dettaglio_.at(r, "warning_order").asBoolean()) return QStringLiteral("cxStyleMovimentiMagazzinoNegativi");
        return dettaglio_.at(r, "in_data").asBoolean() ? QStringLiteral("cxStyleRigaStandard")
                                                       : QStringLiteral("cxStyleRigaDisabilitata");
    });
    v->addWidget(divisore, 1);
    connect(gridArticoli, &KvaGriglia::rigaCorrenteCambiata, this, [this] { filtraDettaglio(); });
    return gb;
}

QWidget* TFormPianificazioneAcquistiNEW::creaDaOrdinare() {
    auto* gb = new QGroupBox("Articoli Da Ordinare", this);
    gb->setObjectName("gbArticoliDaOrdinare");
    auto* h = new QHBoxLayout(gb);
    gridDaOrdinare = new KvaGriglia(gb, "gridArticoliDaOrdinare");
    gridDaOrdinare->impostaRowSet(&daOrdinare_);
    // Code, description and unit come from the article and are not editable. Supplier, date and
    // quantity are proposals that the user can correct before a document is generated.
    gridDaOrdinare->modello()->impostaColonne(
        {colonnaGriglia("codice_articolo", "Articolo", 100), colonnaGriglia("descrizione_articolo", "Descrizione", 200),
         colonnaGriglia("codice_unita_misura", "UM", 35),
         colonnaGriglia("fornitore", "Fornitore", 80, {.modificabile = true}),
         colonnaGriglia("fornitore_principale", "Princ.", 40, {.modificabile = true}),
         colonnaGriglia("codice_fornitore", "Codice Fornitore", 100, {.modificabile = true}),
         colonnaGriglia("data_consegna_prevista", "Data Consegna Richiesta", 100, {.modificabile = true}),
         colonnaGriglia("quantita", "Quantita", 70, {.modificabile = true})});
    gridDaOrdinare->impostaGestoreRilascio([this](const PayloadRegistro& p, int) { return rilascioArticoli(p); });
    // A double click goes back from the list to the article it came from. After a new calculation
    // the article may no longer be present; rigaDi then gives -1 and the selection stays where it
    // is.
    connect(gridDaOrdinare->vista(), &QTreeView::doubleClicked, this, [this] {
        const int r = gridDaOrdinare->rigaCorrente();
        if (r < 0) return;
        const int a = rigaDi(articoli_, "codice_articolo", daOrdinare_.value(r, "codice_articolo"));
        if (a >= 0) gridArticoli->impostaRigaCorrente(a);
    });
    h->addWidget(gridDaOrdinare, 1);
    navBarDaOrdinare = new TFrameNavBarGriglia(gb);
    navBarDaOrdinare->setObjectName("FrameNavBarDaOrdinare");
    navBarDaOrdinare->ImpostaGriglia(gridDaOrdinare);
    navBarDaOrdinare->nbiAggiungi->setVisible(false);
    // As for the orders, the bar's own deletion is replaced: removing a row here must also bring
    // the marks in the article grid up to date, which EliminaArticoloDaOrdinare does.
    disconnect(navBarDaOrdinare->nbiElimina, nullptr, navBarDaOrdinare, nullptr);
    connect(navBarDaOrdinare->nbiElimina, &QAction::triggered, this, [this] { EliminaArticoloDaOrdinare(); });
    h->addWidget(navBarDaOrdinare);
    auto* pulsanti = new QVBoxLayout;
    auto pulsante = [&](const QString& testo, const char* nome) {
        auto* b = new QPushButton(testo, gb);
        b->setObjectName(nome);
        pulsanti->addWidget(b);
        return b;
    };
    btnGeneraLista = pulsante("Genera Lista", "btnGeneraLista");
    btnPulisci = pulsante("< Pulisci Articoli da Ordinare", "btnPulisci");
    btnGeneraRichiestaOfferta = pulsante("Richiesta Offerta", "btnGeneraRichiestaOfferta");
    btnGeneraOrdineFornitore = pulsante("Ordine", "btnGeneraOrdineFornitore");
    btnExportExcel = pulsante("Export Excel", "btnExportExcel");
    btnChiudi = pulsante("Chiudi", "btnChiudi");
    pulsanti->addStretch();
    h->addLayout(pulsanti);
    // The document windows are filled through an operation they offer; until then the buttons stay hidden.
    btnGeneraRichiestaOfferta->setVisible(
        pianificazioneApprovvigionamenti::offreOperazione("TFormRichiestaOffertaFornitore",
                                                          pianificazioneApprovvigionamenti::OperazioneRighe));
    btnGeneraOrdineFornitore->setVisible(pianificazioneApprovvigionamenti::offreOperazione(
        "TFormOrdiniFornitore", pianificazioneApprovvigionamenti::OperazioneRighe));
    connect(btnGeneraLista, &QPushButton::clicked, this, [this] { btnGeneraListaClick(); });
    connect(btnPulisci, &QPushButton::clicked, this, [this] { btnPulisciClick(); });
    connect(btnGeneraRichiestaOfferta, &QPushButton::clicked, this,
            [this] { generaDocumento("TFormRichiestaOffertaFornitore"); });
    connect(btnGeneraOrdineFornitore, &QPushButton::clicked, this, [this] { generaDocumento("TFormOrdiniFornitore"); });
    connect(btnExportExcel, &QPushButton::clicked, this, [this] { EsportaDaOrdinare(); });
    // Goes through close() so that the question in closeEvent is also asked when leaving by this
    // button.
    connect(btnChiudi, &QPushButton::clicked, this, [this] { close(); });
    return gb;
}

void TFormPianificazioneAcquistiNEW::creaRegistro() {
    auto* dock = new QDockWidget("Ordini Cliente", this);
    dock->setObjectName("dpOrdiniCliente");
    frameRegistroOrdini = new TFrameRegistroSpalla(dock, "FrameRegistroSpallaOrdini");
    TFrameRegistroSpalla* r = frameRegistroOrdini;
    r->Inizializza(false);
    // The join with the order lines repeats an order once for each matching line, and DISTINCT ON
    // reduces it to one row. An order with three open lines therefore appears once. PostgreSQL
    // requires the ordering to begin with the same expression, so id_ordine_cliente must stay
    // first in ImpostaOrdinamento.
    r->ImpostaCampi("DISTINCT ON (id_ordine_cliente)   id_ordine_cliente, date_trunc('day',data_ordine) AS data_ordine,"
                    "   ordini_clienti.data_consegna_prevista, codice_soggetto, nome_soggetto,   riferimento_cliente,"
                    " codice_articolo, descrizione, note, codice_causale");
    // The lines are joined so that the registry can be filtered by article and by line state.
    // Being an inner join, it leaves out orders that have no lines.
    r->ImpostaTabella("ordini_clienti JOIN clienti_fornitori USING (codice_soggetto)"
                      " JOIN ordini_clienti_righe USING (id_ordine_cliente)");
    // Keeps orders with at least one line in state 0. It does not limit what is loaded afterwards:
    // AggiungiOrdineScelto reads the order's lines in any state.
    r->ImpostaCondizioneFissa("stato_riga = 0");
    r->ImpostaOrdinamento("id_ordine_cliente DESC");
    r->AggiungiColonna("id_ordine_cliente", "ID Ordine", true, true, 110);
    r->AggiungiColonna("data_ordine", "Data", false, true, 100);
    r->AggiungiColonna("codice_soggetto", "Codice Cliente", false, false, 80);
    r->AggiungiColonna("nome_soggetto", "Nome Cliente", false, true, 200);
    r->AggiungiColonna("riferimento_cliente", "Riferimento Cliente", false, true, 120);
    r->AggiungiColonna("data_consegna_prevista", "Consegna Prevista", false, false, 90);
    r->AggiungiColonna("descrizione", "Descrizione", false, false, 90);
    r->AggiungiColonna("note", "Note", false, false, 90);
    r->AggiungiColonna("codice_causale", "Causale", false, false, 60);
    r->AggiungiFiltro("codice_soggetto,nome_soggetto", "Codice o Nome Cliente");
    r->AggiungiFiltro("codice_soggetto", "Codice Cliente");
    r->AggiungiFiltro("nome_soggetto", "Nome Cliente");
    r->AggiungiFiltro("riferimento_cliente", "Riferimento Cliente");
    r->AggiungiFiltro("id_ordine_cliente", "ID Ordine Cliente");
    r->AggiungiFiltro("referente", "Referente Cliente");
    r->AggiungiFiltro("codice_articolo", "Articolo");
    // Several orders can be dragged together, which is why rilascioOrdini loops over the payload
    // rows.
    r->gridRegistro->impostaSelezioneMultipla(true);
    r->Apri();
    dock->setWidget(r);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
    dock->setVisible(false);
}

// ---- chosen orders -----------------------------------------------------------------

int TFormPianificazioneAcquistiNEW::rigaDi(const RowSet& rs, const QString& campo, const QVariant& valore) const {
    // Scans from the top and returns the first match, or -1 when there is none. The values are
    // compared as QVariant, so callers must pass a type that compares equal to the column's, such
    // as an int for an order id or a QString for an article code.
    for (int i = 0; i < rs.rowCount(); ++i)
        if (rs.value(i, campo) == valore) return i;
    return -1;
}

// Enables or greys out the two order grids without changing their rows. Chosen orders and ticks
// survive a switch to all orders and back. The style lambda takes soli by value because it
// outlives this call, and each call replaces the previous one.
void TFormPianificazioneAcquistiNEW::ImpostaSoloOrdiniScelti(bool soli) {
    gridOrdiniScelti->setEnabled(soli);
    gridRigheScelte->setEnabled(soli);
    for (KvaGriglia* g : {gridOrdiniScelti, gridRigheScelte})
        g->modello()->impostaStileCella(
            [soli](int, int) { return soli ? QString() : QStringLiteral("cxStyleColonnaReadOnly"); });
}

// Accepts payloads from the order registry and returns false for any other source. Orders already
// chosen are skipped silently, and the drop still counts as accepted.
bool TFormPianificazioneAcquistiNEW::rilascioOrdini(const PayloadRegistro& payload) {
    if (payload.registro != frameRegistroOrdini->objectName()) return false;
    for (int i = 0; i < payload.righe.size(); ++i) AggiungiOrdineScelto(payload, i);
    return true;
}

void TFormPianificazioneAcquistiNEW::AggiungiOrdineScelto(const PayloadRegistro& payload, int riga) {
    const int id = payload.valore(riga, "id_ordine_cliente").toInt();
    // Without this check a repeated drop would add the order and its lines a second time, and the
    // same lines would be passed twice to the computation.
    if (rigaDi(ordini_, "id_ordine_cliente", id) >= 0) return;
    const int r = ordini_.appendRow();
    for (const char* c : {"id_ordine_cliente", "data_ordine", "codice_soggetto", "nome_soggetto", "riferimento_cliente",
                          "data_consegna_prevista", "descrizione", "note", "codice_causale"})
        ordini_.setValue(r, c, payload.valore(riga, c));
    // The lines are read from the database because the payload describes just the order. They
    // arrive ticked. EXISTS gives pianificata without multiplying rows: a line with two planning
    // links is still returned once, with true.
    const RowSet nuove = db_.query(
        "SELECT true AS selezionato, r.id_ordine_cliente, r.numero_riga, r.codice_articolo, r.revisione_articolo,"
        " r.descrizione_riga, r.quantita, r.codice_unita_misura, r.data_consegna_prevista, r.stato_riga,"
        " EXISTS (SELECT 1 FROM legami_pianificazione l WHERE l.id_ordine_cliente = r.id_ordine_cliente"
        "          AND l.numero_riga = r.numero_riga) AS pianificata,"
        " r.data_inserimento, r.revisione_offerta, r.prezzo_unitario"
        " FROM ordini_clienti_righe r WHERE r.id_ordine_cliente = :id ORDER BY r.numero_riga",
        {{"id", id}});
    for (int i = 0; i < nuove.rowCount(); ++i) {
        const int n = righe_.appendRow();
        // Copied by column name, so the two queries may list their columns in a different order as
        // long as the names match.
        for (int c = 0; c < nuove.columnCount(); ++c) righe_.setValue(n, nuove.columnName(c), nuove.value(i, c));
    }
    gridOrdiniScelti->modello()->aggiorna();
    gridRigheScelte->modello()->aggiorna();
    aggiornaColoriRighe();
}

void TFormPianificazioneAcquistiNEW::EliminaOrdineScelto() {
    const int r = gridOrdiniScelti->rigaCorrente();
    if (r < 0 || r >= ordini_.rowCount()) return;
    if (Dlg::MessaggioDlg("Eliminare l'ordine selezionato?", Dlg::TipoAttenzione, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    // Taken before anything is deleted, since the row that holds it is removed below.
    const QVariant id = ordini_.value(r, "id_ordine_cliente");
    // Runs from the last row to the first because a deletion shifts the rows after it. With
    // matches at 1 and 2, a forward scan would delete row 1, find the second match moved to 1 and
    // step past it.
    for (int i = righe_.rowCount() - 1; i >= 0; --i)
        if (righe_.value(i, "id_ordine_cliente") == id) righe_.deleteRow(i);
    ordini_.deleteRow(r);
    gridOrdiniScelti->modello()->aggiorna();
    gridRigheScelte->modello()->aggiorna();
}

// The lambda holds the limit date by value, so this method must run again whenever the date
// changes. The comparison is strict: with the limit on the 30th, a line due on the 30th is
// standard and one due on the 31st is disabled. With no valid limit every line is standard.
void TFormPianificazioneAcquistiNEW::aggiornaColoriRighe() {
    const QDate limite = edDataFiltroImpegni->data();
    gridRigheScelte->modello()->impostaStileRiga([this, limite](int r) {
        return limite.isValid() && righe_.at(r, "data_consegna_prevista").asDate() > limite
                   ? QStringLiteral("cxStyleRigaDisabilitata")
                   : QStringLiteral("cxStyleRigaStandard");
    });
    gridRigheScelte->modello()->aggiorna();
}

// ---- computation -------------------------------------------------------------------

pac::Filtri TFormPianificazioneAcquistiNEW::Filtri() const {
    // Reads the controls as they are now. btnCalcolaClick keeps the result in filtriCalcolo_, and
    // later detail reads use that copy instead of calling this again.
    pac::Filtri f;
    f.dataLimite = edDataFiltroImpegni->data();
    f.soloMancanti = ckSoloMancanti->isChecked();
    f.soloArticoliInteressati = rbOrdiniScelti->isChecked();
    f.soloImpegniOrdiniScelti = ckSoloImpegniPerordiniScelti->isChecked();
    return f;
}

// Recomputes the article list. The warning about counting just the chosen orders' commitments has
// a single Ok button: it informs, and the calculation goes on in any case.
void TFormPianificazioneAcquistiNEW::btnCalcolaClick() {
    if (ckSoloImpegniPerordiniScelti->isChecked())
        Dlg::MessaggioDlg("Attenzione!!!    E' stata selezionata la pianificazione valutando\r\n"
                          "solo gli impegni degli ordini selezionati.Il numero ed il valore  \r\n"
                          "dei mancanti non tiene conto della totalità della produzione",
                          Dlg::TipoErrore, Dlg::Ok);
    // Restores the marks on leaving the method, even if a query throws, because a newly read
    // article set knows nothing of the list to order. Locals are destroyed in reverse order, so
    // the wait cursor declared below is already restored when the marking runs.
    struct Fine {
        TFormPianificazioneAcquistiNEW* f;
        ~Fine() {
            f->SegnaArticoliInLista();
        }
    } fine{this};
    // Declared after the message box so that the user does not answer it under a wait cursor.
    PacCursoreAttesa cursore;
    // Pairs of order id and line number for the ticked lines. They are collected whichever radio
    // button is active; the flag passed to scriviRigheScelte tells whether all orders are to be
    // analysed.
    QList<QPair<int, int>> scelte;
    for (int i = 0; i < righe_.rowCount(); ++i)
        if (righe_.at(i, "selezionato").asBoolean())
            scelte.append({righe_.at(i, "id_ordine_cliente").asInteger(), righe_.at(i, "numero_riga").asInteger()});
    const pac::Filtri f = Filtri();
    // Must come before pac::articoli, which receives the filters but not the chosen lines and so
    // depends on what has been stored here.
    pac::scriviRigheScelte(db_, !f.soloArticoliInteressati, scelte, f.dataLimite);
    articoli_ = pac::articoli(db_, f);
    // Freezes the filters of this calculation. Detail rows are read later, article by article, and
    // must match the list on screen even if the user has changed the controls meanwhile.
    filtriCalcolo_ = f;
    // The cached rows belong to the previous filters. They have to go before filtraDettaglio
    // below, which would otherwise show the old detail of the current article.
    dettagliLetti_.clear();
    calcolato_ = true;
    gridArticoli->modello()->aggiorna();
    filtraDettaglio();
}

void TFormPianificazioneAcquistiNEW::filtraDettaglio() {
    // Starts from an empty set, so the detail grid is cleared when nothing has been calculated or
    // no article is current. The cached rows are then assigned to dettaglio_, and the removal of
    // later rows is meant to act on this copy: the cache must keep them for when the box is ticked
    // again.
    dettaglio_ = RowSet();
    const int r = gridArticoli->rigaCorrente();
    if (calcolato_ && r >= 0 && r < articoli_.rowCount()) {
        dettaglio_ = dettaglioDi(articoli_.at(r, "codice_articolo").asString());
        if (!ckDettaglioImpegniSuccessivi->isChecked()) {
            for (int i = dettaglio_.rowCount() - 1; i >= 0; --i)
                if (!dettaglio_.at(i, "in_data").asBoolean()) dettaglio_.deleteRow(i);
            dettaglio_.commitUpdates();
        }
    }
    gridDettaglio->modello()->aggiorna();
}

// The articles' rows not read yet, in one statement; an article without
// rows keeps an empty set, so that it is not asked for again.
void TFormPianificazioneAcquistiNEW::leggiDettagli(const QStringList& codiciArticolo) {
    // Skips codes already cached and codes repeated in the request. Asked for A, B and A with B
    // already read, it queries just A.
    QStringList mancanti;
    for (const QString& c : codiciArticolo)
        if (!dettagliLetti_.contains(c) && !mancanti.contains(c)) mancanti.append(c);
    if (mancanti.isEmpty()) return;
    const RowSet letti = pac::dettaglio(db_, filtriCalcolo_, mancanti);
    for (const QString& c : mancanti) {
        // Splits the joint result by starting from a full copy for each article and deleting the
        // rows of the others, from the end so that indexes stay valid. The cost grows with
        // articles times rows, which matters when many articles are dropped together.
        RowSet righe = letti;
        for (int i = righe.rowCount() - 1; i >= 0; --i)
            if (righe.at(i, "codice_articolo").asString() != c) righe.deleteRow(i);
        righe.commitUpdates();
        dettagliLetti_.insert(c, righe);
    }
}

// Returns a reference into the cache. Use it at once or copy it, because the next read or
// calculation changes the container. The read before it guarantees that the key exists, so the
// subscript does not add an empty entry.
const RowSet& TFormPianificazioneAcquistiNEW::dettaglioDi(const QString& codiceArticolo) {
    leggiDettagli({codiceArticolo});
    return dettagliLetti_[codiceArticolo];
}

// ---- the list "Articoli Da Ordinare" -----------------------------------------------

void TFormPianificazioneAcquistiNEW::SegnaArticoliInLista() {
    // Works out the mark of each article again from the list to order, so it clears old marks as
    // well as setting new ones. An article listed twice stays marked when one of its rows is
    // deleted.
    for (int i = 0; i < articoli_.rowCount(); ++i)
        articoli_.setValue(i, "dragged",
                           rigaDi(daOrdinare_, "codice_articolo", articoli_.value(i, "codice_articolo")) >= 0);
    gridArticoli->modello()->aggiorna();
}

// Adds the dragged articles to the list to order. The column that decides the quantity is not in
// the payload: it is taken from the article grid's current cell, turned into its visual position,
// or 0 when no cell is current.
bool TFormPianificazioneAcquistiNEW::rilascioArticoli(const PayloadRegistro& payload) {
    if (payload.registro != PacRegistroArticoli) return false;
    const QModelIndex corrente = gridArticoli->vista()->currentIndex();
    const int colonna = corrente.isValid() ? gridArticoli->vista()->header()->visualIndex(corrente.column()) : 0;
    QStringList codici;
    for (int i = 0; i < payload.righe.size(); ++i) codici.append(payload.valore(i, "codice_articolo").toString());
    // Reads the detail of the whole drop in one statement. AggiungiArticoloDaOrdinare then finds
    // each article in the cache, so dropping twenty articles costs one query instead of twenty.
    if (calcolato_) leggiDettagli(codici);
    for (int i = 0; i < payload.righe.size(); ++i) {
        // Codes no longer in the computed list are skipped, and the rest of the drop goes on.
        const int r = rigaDi(articoli_, "codice_articolo", payload.valore(i, "codice_articolo"));
        if (r >= 0) AggiungiArticoloDaOrdinare(r, colonna);
    }
    return true;
}

void TFormPianificazioneAcquistiNEW::AggiungiArticoloDaOrdinare(int rigaArticolo, int colonna) {
    const QString codice = articoli_.at(rigaArticolo, "codice_articolo").asString();
    // A repeated article is allowed if the user confirms, and it becomes a second row; quantities
    // are not added together. On any other answer this article alone is left out of the drop.
    if (rigaDi(daOrdinare_, "codice_articolo", codice) >= 0 &&
        Dlg::MessaggioDlg(pac::MsgArticoloPresente, Dlg::TipoConferma, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    const QDate limite = edDataFiltroImpegni->data();
    // The quantity depends on the column the drag started from, so dragging the same article from
    // two different columns can propose two different amounts.
    const pac::Trascinamento t = pac::trascinamento(articoli_, rigaArticolo, colonna, limite);
    const int r = daOrdinare_.appendRow();
    for (const char* c : {"codice_articolo", "descrizione_articolo", "codice_unita_misura"})
        daOrdinare_.setValue(r, c, articoli_.value(rigaArticolo, c));
    daOrdinare_.setValue(r, "quantita", QVariant::fromValue(t.quantita));
    // The proposal is worked out from the article's detail rows, the limit date, the days of
    // advance and today's date. The supplier fields are left unset on a drop, whereas
    // btnGeneraListaClick fills them.
    daOrdinare_.setValue(r, "data_consegna_prevista",
                         pac::dataConsegnaProposta(dettaglioDi(codice), codice, limite, edGiorniAnticipo->value(),
                                                   ConnessionePrincipale().oggi()));
    articoli_.setValue(rigaArticolo, "dragged", true);
    gridDaOrdinare->modello()->aggiorna();
    gridArticoli->modello()->aggiorna();
}

// Rebuilds the list from the computed articles, dropping the rows that were there. Here the
// supplier, its article code and the main-supplier flag come from the article row, and the
// quantity comes from quantitaGeneraLista instead of a dragged column. The delivery date is left
// for the user to enter.
void TFormPianificazioneAcquistiNEW::btnGeneraListaClick() {
    while (!daOrdinare_.isEmpty()) daOrdinare_.deleteRow(0);
    for (int i = 0; i < articoli_.rowCount(); ++i) {
        // With the box ticked, rows not flagged as main supplier are left out; otherwise each
        // article row gives one row in the list.
        if (cbPrincipale->isChecked() && !articoli_.at(i, "principale").asBoolean()) continue;
        const int r = daOrdinare_.appendRow();
        for (const char* c : {"codice_articolo", "descrizione_articolo", "codice_unita_misura"})
            daOrdinare_.setValue(r, c, articoli_.value(i, c));
        daOrdinare_.setValue(r, "fornitore", articoli_.value(i, "codice_soggetto"));
        daOrdinare_.setValue(r, "codice_fornitore", articoli_.value(i, "codice_articolo_fornitore"));
        daOrdinare_.setValue(r, "fornitore_principale", articoli_.value(i, "principale"));
        daOrdinare_.setValue(r, "quantita", QVariant::fromValue(pac::quantitaGeneraLista(articoli_, i)));
    }
    gridDaOrdinare->modello()->aggiorna();
}

void TFormPianificazioneAcquistiNEW::EliminaArticoloDaOrdinare() {
    const int r = gridDaOrdinare->rigaCorrente();
    if (r < 0 || r >= daOrdinare_.rowCount()) return;
    daOrdinare_.deleteRow(r);
    gridDaOrdinare->modello()->aggiorna();
    // The marks are recomputed rather than just cleared for this article, since another row of the
    // list may still contain it.
    SegnaArticoliInLista();
}

void TFormPianificazioneAcquistiNEW::btnPulisciClick() {
    if (Dlg::MessaggioDlg("Attenzione, verranno cancellati gli articoli attualmente presenti in \"Articoli da Ordine\""
                          "\r\nContnuare?",
                          Dlg::TipoInformazione, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    while (!daOrdinare_.isEmpty()) daOrdinare_.deleteRow(0);
    gridDaOrdinare->modello()->aggiorna();
    // The second question makes sense only if some article is marked. Yes leaves the marks in
    // place although the list is now empty; they last until SegnaArticoliInLista runs again, for
    // instance at the next calculation. No runs it now, and with an empty list it clears them all.
    bool segnati = false;
    for (int i = 0; i < articoli_.rowCount(); ++i) segnati = segnati || articoli_.at(i, "dragged").asBoolean();
    if (segnati &&
        Dlg::MessaggioDlg("Lasciare la selezione degli Articoli attiva?\r\n"
                          "Si = Rimarranno selezionati per il seguito delgli Ordini/Richieste Offerta\r\n"
                          "No = Verranno deselezionati",
                          Dlg::TipoInformazione, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        SegnaArticoliInLista();
}

// Opens the window of the given class and hands it the list. The supplier is the one chosen in the
// settings, not the one on each row, and may be an invalid value if none was picked. The list
// itself is left as it is.
void TFormPianificazioneAcquistiNEW::generaDocumento(const QString& classe) {
    QWidget* w = registroFinestre().crea(classe, this);
    // If the registry cannot create the class there is nothing to fill, and the method ends
    // without a message.
    if (!w) return;
    QVariantList righe;
    for (int i = 0; i < daOrdinare_.rowCount(); ++i)
        righe << QVariantMap{{"codice_articolo", daOrdinare_.value(i, "codice_articolo")},
                             {"data_consegna_prevista", daOrdinare_.value(i, "data_consegna_prevista")},
                             {"quantita", daOrdinare_.value(i, "quantita")}};
    const QVariantMap dati{{"fornitore", cbFornitore->currentData()}, {"righe", righe}};
    // The method is called by name, so the target must expose PrecompilaRighe to Qt's meta-object
    // system with a QVariantMap parameter. The direct connection makes it run before this line
    // returns, so the rows are in place before the window is shown.
    QMetaObject::invokeMethod(w, "PrecompilaRighe", Qt::DirectConnection, Q_ARG(QVariantMap, dati));
    if (!w->isVisible()) w->show();
}

// ---- prints and exports ------------------------------------------------------------

void TFormPianificazioneAcquistiNEW::StampaProspetto(bool perFornitore) {
    // Works on a copy so that sorting for the print does not reorder the article grid.
    RowSet ordinate = articoli_;
    if (perFornitore) {
        // Sorts row numbers instead of rows. With suppliers B, A, B the order becomes 1, 0, 2: the
        // stable sort keeps articles of the same supplier in the order of the list.
        std::vector<int> ordine(size_t(ordinate.rowCount()));
        for (int i = 0; i < ordinate.rowCount(); ++i) ordine[size_t(i)] = i;
        std::stable_sort(ordine.begin(), ordine.end(), [this](int a, int b) {
            return articoli_.at(a, "codice_soggetto").asString() < articoli_.at(b, "codice_soggetto").asString();
        });
        // Values are read from articoli_ and written to the copy. Reading from the copy itself
        // would pick up rows already overwritten.
        for (int i = 0; i < int(ordine.size()); ++i)
            for (int c = 0; c < articoli_.columnCount(); ++c) ordinate.setValue(i, c, articoli_.value(ordine[size_t(i)], c));
    }
    report_.ImpostaDataset("queryMasterImpegniApprovvigionamenti", &ordinate);
    // The company data and logos are attached when the main data module exists; without it the
    // report is printed with the article rows and the limit date.
    if (MDPrincipale) {
        report_.ImpostaDataset("frxAzienda", &MDPrincipale->queryAzienda);
        report_.ImpostaDataset("frxLoghi", &MDPrincipale->queryLoghi);
    }
    report_.ImpostaVariabile("data_limite", edDataFiltroImpegni->data().toString("dd/MM/yyyy"));
    StampaReport(&report_,
                 perFornitore ? "prospetto_pianificazione_acquisti.fr3" : "prospetto_pianificazione_acquisti_articoli.fr3",
                 true, false);
    // The report object outlives this method while the sorted copy does not, so the dataset must
    // be detached before returning.
    report_.ImpostaDataset("queryMasterImpegniApprovvigionamenti", nullptr);
}

void TFormPianificazioneAcquistiNEW::EsportaArticoli() {
    const QString file = ChiediFileSalva("Salva su Foglio di Lavoro Excel", "File Excel (*.xlsx);;Tutti i Files (*)");
    // An empty name means that no file was chosen, and nothing is touched. Otherwise an existing
    // file is removed first, so the export starts from a new one, which is then opened.
    if (file.isEmpty()) return;
    QFile::remove(file);
    gridArticoli->esportaXLSX(file);
    ApriUrl(QUrl::fromLocalFile(file));
}

// Same steps as EsportaArticoli, applied to the list to order, including any corrections the user
// has typed into it.
void TFormPianificazioneAcquistiNEW::EsportaDaOrdinare() {
    const QString file = ChiediFileSalva("Salva su Foglio di Lavoro Excel", "File Excel (*.xlsx);;Tutti i Files (*)");
    if (file.isEmpty()) return;
    QFile::remove(file);
    gridDaOrdinare->esportaXLSX(file);
    ApriUrl(QUrl::fromLocalFile(file));
}

// Asks for confirmation only when the list to order still has rows. Any answer but Yes ignores the
// event, which keeps the window open, and returns before the base class can carry out its own
// closing steps.
void TFormPianificazioneAcquistiNEW::closeEvent(QCloseEvent* evento) {
    if (!daOrdinare_.isEmpty() &&
        Dlg::MessaggioDlg(pac::MsgChiusura, Dlg::TipoInformazione, Dlg::Si | Dlg::No) != Dlg::EsitoSi) {
        evento->ignore();
        return;
    }
    TFormKanvatra::closeEvent(evento);
}
