/*
 * Shows the production state of articles and their job orders: a selection grid on top, detail
 * tabs below. Filtering fills the article grid, whose nested grid lists the job orders. A "carica"
 * button stores the chosen article or job order in selezione_, and caricaDati then fills the tabs
 * from it. The tab queries and the nested grids read selezione_ and, on four tabs, the period of
 * that tab's FiltroPeriodo, so selezione_ must be set before anything is loaded. Moving to another
 * row empties part of the tabs until the next load.
 */
#include "shopfloor/stato/TFormVisualizzazioneProduzioneArticoli.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/PulsanteCella.h"
#include "shopfloor/grafici/TFrameGraficoAvanzamentoCommessa.h"
#include "shopfloor/stato/ApriSuRecord.h"
#include "shopfloor/stato/FiltroPeriodo.h"
#include "shopfloor/stato/TFrameTempistiche.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace sp = statoProduzione;

namespace {

// These values are the page indexes of pcDettagli and the indexes of fpaTitoli, so the three
// orders must stay equal. The base class puts the chart on page 0 and the timings on page 1, which
// fixes the first two.
enum FpaScheda { fpaProduzione, fpaTempistiche, fpaAttivita, fpaBolle, fpaOrdini, fpaConsegne, fpaCosti };
// Indexes of filtri, in an order that differs from the tabs: deliveries are filter 2 but tab 5,
// orders are filter 3 but tab 4. The two enums must not be mixed.
enum FpaFiltro { fpaFiltroAttivita, fpaFiltroBolle, fpaFiltroConsegne, fpaFiltroOrdini };

// Besides being captions, the titles give the pages their object names: "Dettagli Costi" becomes
// "tsDettagliCosti". Changing a title therefore renames its page too.
const char* const fpaTitoli[] = {"Produzione", "Tempistiche", "Dettagli attività", "Dettagli bolle di lavoro",
                                 "Ordini", "Consegne", "Dettagli Costi"};

const OpzioniColonna fpaQuantita{.formato = {.maschera = ",0.###;-,0.###"}};
const OpzioniColonna fpaScarti{.formato = {.maschera = ",0.##;- ,0.##"}};
const OpzioniColonna fpaOre{.formato = {.maschera = ",0.###;- ,0.###"}};
const OpzioniColonna fpaSelezione{.formato = {.maschera = " ,0.##;- ,0.##"}};
const OpzioniColonna fpaCosto{.formato = {.maschera = "€ ,0.00##;-€ ,0.00##"}};
const OpzioniColonna fpaCostoNascosto{.visibile = false, .formato = {.maschera = "€ ,0.00##;-€ ,0.00##"}};
// Used for the summed columns of the orders and deliveries grids, the two that turn their footer
// on.
const OpzioniColonna fpaSomma{.formato = {.maschera = "#,##0.##"}, .somma = TipoSomma::Somma};
const OpzioniColonna fpaNascosta{.visibile = false};

// Every grid of this window is read-only.
constexpr auto& fpaColonne = sp::colonneSolaLettura;

// Only the columns are set up here; the caller attaches the row set and any nested grid
// afterwards.
KvaGriglia* fpaGriglia(QWidget* parent, const QString& nome, std::vector<ColonnaGriglia> colonne) {
    auto* g = new KvaGriglia(parent, nome);
    fpaColonne(g, std::move(colonne));
    return g;
}

}  // namespace

TFormVisualizzazioneProduzioneArticoli::TFormVisualizzazioneProduzioneArticoli(QWidget* owner)
    : TFormStatoBase(owner, "FormVisualizzazioneProduzioneArticoli", "Visualizzazione Stato Produzione Articoli") {
    auto* v = new QVBoxLayout(AreaGestione());
    auto* divisore = new QSplitter(Qt::Vertical, AreaGestione());
    divisore->setObjectName("cxSplitter1");
    auto* selezione = new QWidget(divisore);
    creaSelezione(selezione);
    pcDettagli = new QTabWidget(divisore);
    pcDettagli->setObjectName("pcDettagli");
    creaSchede();
    divisore->addWidget(selezione);
    divisore->addWidget(pcDettagli);
    v->addWidget(divisore, 1);
    resize(1200, 800);
    // Runs last because filling the article grid can change its current row, and articoloCambiato
    // then touches the chart, the timings and the tabs that creaSchede has built. The two empty
    // strings mean no article and no job-order filter.
    FiltraArticolo(QString(), QString());
}

TFormVisualizzazioneProduzioneArticoli::~TFormVisualizzazioneProduzioneArticoli() {
    // The grids are child widgets, destroyed only after this class's row sets are gone, so they
    // must drop their pointers to them here. The nested grids are not listed, but staccaGriglie
    // disconnects their signals as well.
    staccaGriglie({gridArticoli, gridFasi, gridBolle, gridOrdini, gridConsegne, gridCosti});
}

void TFormVisualizzazioneProduzioneArticoli::creaSelezione(QWidget* parent) {
    auto* v = new QVBoxLayout(parent);
    v->setContentsMargins(0, 0, 0, 0);
    auto* riga = new QHBoxLayout;
    auto* etichetta = new QLabel("Codice Articolo", parent);
    editArticolo = creaComboCodici(parent, etichetta, "editArticolo", 200);
    const RowSet lookup = sp::lookupArticoli(ConnessionePrincipale());
    // The blank entry at index 0 is what the Delete key selects. It also shifts the list by one:
    // lookup row 0 becomes combo entry 1, which is why the tooltip is set on i + 1.
    editArticolo->addItem(QString());
    for (int i = 0; i < lookup.rowCount(); ++i) {
        editArticolo->addItem(lookup.at(i, "codice_articolo").asString());
        // The tooltip doubles as storage for the description, which FiltraArticolo reads back to
        // fill editDescrizioneArticolo.
        editArticolo->setItemData(i + 1, lookup.at(i, "descrizione_articolo").asString(), Qt::ToolTipRole);
    }
    editDescrizioneArticolo = new QLineEdit(parent);
    editDescrizioneArticolo->setObjectName("editDescrizioneArticolo");
    editDescrizioneArticolo->setReadOnly(true);
    riga->addWidget(etichetta);
    riga->addWidget(editArticolo);
    riga->addWidget(editDescrizioneArticolo, 1);
    v->addLayout(riga);
    // This fires on each keystroke, so only a listed code or an empty text filters at once. With
    // "AB12" in the list and "AB1" not, typing "AB1" queries nothing and the final "2" starts the
    // query. The empty second argument drops any job-order filter left by ApriConParametri.
    connect(editArticolo, &QComboBox::currentTextChanged, this, [this](const QString& testo) {
        if (editArticolo->findText(testo) < 0 && !testo.isEmpty()) return;   // still being typed
        eseguiProtetto([this, testo] { FiltraArticolo(testo, QString()); });
    });
    // Handles a code that is not in the list, once Enter is pressed or the focus leaves. Listed
    // codes are skipped because currentTextChanged has already filtered on them.
    connect(editArticolo->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        const QString testo = editArticolo->currentText();
        if (editArticolo->findText(testo) < 0) eseguiProtetto([this, testo] { FiltraArticolo(testo, QString()); });
    });

    gridArticoli = fpaGriglia(parent, "cxGrid1",
                              {colonnaGriglia("carica", "", 20), colonnaGriglia("codice_articolo", "Codice Articolo", 140),
                               colonnaGriglia("revisione_articolo", "Rev", 40),
                               colonnaGriglia("descrizione_articolo", "Descrizione Articolo", 240),
                               colonnaGriglia("codice_classe_articolo", "Classe", 70),
                               colonnaGriglia("quantita_prodotta", "Quantità Prodotta", 90, fpaSelezione),
                               colonnaGriglia("quantita_totale", "Quantità Totale", 90, fpaSelezione),
                               colonnaGriglia("magazzino_destinazione", "Magazzino Stock", 90)});
    gridArticoli->impostaRowSet(&articoli_);
    // commessaFiltro_ is read when the nested rows are queried, not when this function is
    // installed, so a later FiltraArticolo takes effect without setting it again.
    gridArticoli->impostaDettaglio([this](int riga) {
        return sp::queryCommesse(ConnessionePrincipale(), articoli_.at(riga, "codice_articolo").asString(),
                                 commessaFiltro_);
    });
    KvaGriglia* commesse = gridArticoli->dettaglio();
    commesse->setObjectName("cxGrid1DBTableView2");
    fpaColonne(commesse,
               {colonnaGriglia("carica", "", 20), colonnaGriglia("codice_commessa", "Codice Commessa", 110),
                colonnaGriglia("quantita_prodotta", "Quantità Prodotta", 90, fpaSelezione),
                colonnaGriglia("quantita_totale", "Quantità Totale", 90, fpaSelezione),
                colonnaGriglia("totale_ore_lavorate", "Totale Ore Lavorate", 90, fpaOre),
                colonnaGriglia("totale_ore_nette", "Ore Nette Lavorate", 90, fpaOre),
                colonnaGriglia("data_avvio", "Data Avvio", 110), colonnaGriglia("data_chiusura", "Data Chiusura", 110),
                colonnaGriglia("data_avvio_previsto", "Avvio Previsto", 110),
                colonnaGriglia("data_chiusura_prevista", "Chiusura Prevista", 110),
                colonnaGriglia("id_ppp", "Id Livello", 70), colonnaGriglia("livello_legame", "Livello legame", 70),
                colonnaGriglia("costo_standard_mp", "Costo STD MP", 90, fpaCostoNascosto),
                colonnaGriglia("costo_standard_mo", "Costo STD MO", 90, fpaCostoNascosto),
                colonnaGriglia("costo_standard_oh_fisso", "Costo STD OH F", 90, fpaCostoNascosto),
                colonnaGriglia("costo_standard_oh_variabile", "Costo STD OH V", 90, fpaCostoNascosto),
                colonnaGriglia("costo_ultimo_mp", "Costo ULT MP", 90, fpaCostoNascosto),
                colonnaGriglia("costo_ultimo_mo", "Costo ULT MO", 90, fpaCostoNascosto),
                colonnaGriglia("costo_ultimo_oh_fisso", "Costo ULT OH F", 90, fpaCostoNascosto),
                colonnaGriglia("costo_ultimo_oh_variabile", "Costo ULT OH V", 90, fpaCostoNascosto)});
    colonnaCarica(gridArticoli, [this](int r) { CaricaArticolo(r); });
    colonnaApertura(gridArticoli, "codice_articolo", "TFormArticoli", "codice_articolo", 1);
    // r counts rows in the nested grid only. The article it belongs to is taken from the current
    // row of the outer grid.
    colonnaCarica(commesse, [this](int r) { CaricaCommessa(gridArticoli->rigaCorrente(), r); });
    // colonnaApertura reads the row set of the grid it is given; here the row comes from the job
    // orders of the current article instead. When CommesseDi returns null, nothing is opened.
    pulsanteCella::ImpostaColonna(
        commesse, "codice_commessa",
        [this](int r) {
            eseguiProtetto([this, r] {
                if (RowSet* c = CommesseDi(gridArticoli->rigaCorrente()))
                    sp::apriSuRecord(this, "TFormCommesse", "codice_commessa", c->value(r, "codice_commessa"), 0);
            });
        },
        true);
    connect(gridArticoli, &KvaGriglia::rigaCorrenteCambiata, this, [this](int r) { articoloCambiato(r); });
    connect(commesse, &KvaGriglia::rigaCorrenteCambiata, this, [this] { commessaCambiata(); });
    v->addWidget(gridArticoli, 1);
}

void TFormVisualizzazioneProduzioneArticoli::creaSchede() {
    // The pages must exist before the rest of this method, since pagina() looks them up by index.
    creaPagineDettagli({std::begin(fpaTitoli), std::end(fpaTitoli)}, true);
    auto pagina = [this](int i) { return pcDettagli->widget(i); };

    // Listed in FpaFiltro order, so that position i is at once the index in filtri, the argument
    // of Esegui and, plus one, the number in the control names. For i = 3 the bar goes on the
    // orders tab, its box is named "cbFiltro4" and its button leads to Esegui(3), which reloads
    // the orders.
    const int schedeFiltro[] = {fpaAttivita, fpaBolle, fpaConsegne, fpaOrdini};
    for (int i = 0; i < 4; ++i) {
        filtri[i] = new FiltroPeriodo(i + 1, pagina(schedeFiltro[i]));
        pagina(schedeFiltro[i])->layout()->addWidget(filtri[i]);
        connect(filtri[i], &FiltroPeriodo::esegui, this, [this, i] { eseguiProtetto([this, i] { Esegui(i); }); });
    }

    gridFasi = fpaGriglia(pagina(fpaAttivita), "cxGrid3",
                          {colonnaGriglia("fase", "Fase", 50), colonnaGriglia("nome_attivita", "Attività", 160),
                           colonnaGriglia("quantita_buoni", "Qtà Buoni", 80, fpaQuantita),
                           colonnaGriglia("quantita_nc", "Non conformi", 80, fpaScarti),
                           colonnaGriglia("quantita_sc", "Scarti", 80, fpaScarti),
                           colonnaGriglia("quantita_pianificata", "Qtà Pianificata", 80, fpaQuantita),
                           colonnaGriglia("ore_lavorate", "Totale Ore Lavorate", 90, fpaOre),
                           colonnaGriglia("ore_nette", "Totale Ore Nette", 90, fpaOre),
                           colonnaGriglia("ore_previste", "Totale Ore Previste", 90, fpaOre),
                           colonnaGriglia("tempo_pezzo", "Tempo Reale Pezzo (min)", 100, fpaOre)});
    gridFasi->impostaRowSet(&fasi_);
    // The resources of a phase are read with the selection and period in force when this runs, so
    // the nested rows follow the same filter bar as the phases above them.
    gridFasi->impostaDettaglio([this](int r) {
        return sp::queryRisorse(ConnessionePrincipale(), selezione_, filtri[fpaFiltroAttivita]->Periodo(),
                                fasi_.value(r, "fase"));
    });
    KvaGriglia* risorse = gridFasi->dettaglio();
    risorse->setObjectName("cxGrid3DBTableView2");
    // Shared by the resource and operator levels, which show the same totals and differ only in
    // their two leading columns.
    const std::vector<ColonnaGriglia> aggregati{
        colonnaGriglia("quantita_buoni", "Qtà Buoni", 80, fpaQuantita),
        colonnaGriglia("quantita_nc", "Non Conformi", 80, fpaScarti),
        colonnaGriglia("quantita_sc", "Scarti", 80, fpaScarti),
        colonnaGriglia("ore_lavorate", "Totale Ore Lavorate", 90, fpaOre),
        colonnaGriglia("ore_previste", "Totale Ore Previste", 90, fpaOre),
        colonnaGriglia("tempo_pezzo", "Tempo Lordo Pezzo (min)", 100, fpaOre),
        colonnaGriglia("numero_lavorazioni", "N. Lavorazioni", 60, fpaNascosta),
        colonnaGriglia("quantita_da_rilavorare", "Da Rilavorare", 60, fpaNascosta)};
    std::vector<ColonnaGriglia> colonneRisorse{colonnaGriglia("codice_risorsa_tecnologica", "Codice Risorsa", 90),
                                               colonnaGriglia("descrizione_risorsa_tecnologica", "Descrizione Risorsa", 160)};
    colonneRisorse.insert(colonneRisorse.end(), aggregati.begin(), aggregati.end());
    fpaColonne(risorse, colonneRisorse);
    // Third level: operators of one resource within one phase. Both keys come from the row of the
    // resource grid, so queryRisorse has to return fase although that grid has no such column.
    risorse->impostaDettaglio([this, risorse](int r) {
        const RowSet* rs = risorse->rowSet();
        return sp::queryOperatori(ConnessionePrincipale(), selezione_, filtri[fpaFiltroAttivita]->Periodo(),
                                  rs->value(r, "fase"), rs->at(r, "codice_risorsa_tecnologica").asString());
    });
    std::vector<ColonnaGriglia> colonneOperatori{colonnaGriglia("id_operatore", "Operatore", 70),
                                                 colonnaGriglia("cognome_nome", "Cognome Nome", 160)};
    colonneOperatori.insert(colonneOperatori.end(), aggregati.begin(), aggregati.end());
    // Index 2 is the first shared column, after id_operatore and cognome_nome. Only this copy is
    // relabelled, so a column added in front would move the caption change to the wrong one.
    colonneOperatori[2].didascalia = "Qtà buoni";
    fpaColonne(risorse->dettaglio(), colonneOperatori);
    risorse->dettaglio()->setObjectName("cxGrid3DBTableView3");
    pagina(fpaAttivita)->layout()->addWidget(gridFasi);

    gridBolle = fpaGriglia(pagina(fpaBolle), "cxGrid4",
                           {colonnaGriglia("codice_bolla_lavoro", "Codice Bolla", 90), colonnaGriglia("fase", "Fase", 50),
                            colonnaGriglia("nome_attivita", "Attività", 140), colonnaGriglia("data_inizio", "Data Inizio", 90),
                            colonnaGriglia("data_fine_prevista", "Data fine prevista", 90),
                            colonnaGriglia("quantita_buoni", "Quantità Buoni", 80, fpaQuantita),
                            colonnaGriglia("quantita_nc", "Q.tà non Conformi", 80, fpaScarti),
                            colonnaGriglia("quantita_sc", "Quantità Scarti", 80, fpaScarti),
                            colonnaGriglia("quantita_totale", "Quantità Totale", 80, fpaQuantita),
                            colonnaGriglia("ore_lavorate", "Totale Ore Lavorate", 90, fpaOre),
                            colonnaGriglia("ore_nette", "Totale Ore Nette", 90, fpaOre),
                            colonnaGriglia("ore_previste", "Totale Ore Previste", 90, fpaOre),
                            colonnaGriglia("tempo_pezzo", "Tempo reale Pezzo (min)", 100, fpaOre),
                            colonnaGriglia("codice_classe_risorsa", "Codice Classe", 80),
                            colonnaGriglia("codice_risorsa_tecnologica_associata", "Codice Risorsa", 80),
                            colonnaGriglia("data_inizio_prevista", "Data Inizio Prevista", 90, fpaNascosta),
                            colonnaGriglia("data_fine", "Data Fine", 90, fpaNascosta),
                            colonnaGriglia("codice_commessa", "Codice Commessa", 90, fpaNascosta)});
    gridBolle->impostaRowSet(&bolle_);
    // From work sheet to its operations and on to their details, each level passes its own key
    // down: codice_bolla_lavoro here, id_lavorazione in the level below. Both levels use the
    // period of the work-sheet tab.
    gridBolle->impostaDettaglio([this](int r) {
        return sp::queryElencoLavorazioni(ConnessionePrincipale(), selezione_, filtri[fpaFiltroBolle]->Periodo(),
                                          bolle_.at(r, "codice_bolla_lavoro").asString());
    });
    KvaGriglia* lavorazioni = gridBolle->dettaglio();
    lavorazioni->setObjectName("cxGrid4DBTableView2");
    fpaColonne(lavorazioni,
               {colonnaGriglia("id_lavorazione", "ID Lavorazione", 80), colonnaGriglia("data_ora_inizio", "Data Ora Inizio", 130),
                colonnaGriglia("data_ora_fine", "Data Ora Fine", 130),
                colonnaGriglia("quantita_buoni", "Quantità Buoni", 80, fpaQuantita),
                colonnaGriglia("quantita_nc", "Q.tà non Conformi", 80, fpaScarti),
                colonnaGriglia("quantita_sc", "Q.tà Scarti", 80, fpaScarti),
                colonnaGriglia("ore_lavorate", "Totale Ore Lavorate", 90, fpaOre),
                colonnaGriglia("ore_previste", "Totale Ore Previste", 90, fpaOre),
                colonnaGriglia("tempo_pezzo", "Tempo Lordo Pezzo (min)", 100, fpaOre),
                colonnaGriglia("quantita_da_rilavorare", "Da Rilavorare", 70, fpaNascosta),
                colonnaGriglia("rilavorazione", "Rilavorazione", 70, fpaNascosta),
                colonnaGriglia("note_lavorazione", "Note", 150, fpaNascosta)});
    // The nested grid's own row set is used here, because r is a row of lavorazioni and not of
    // bolle_.
    lavorazioni->impostaDettaglio([this, lavorazioni](int r) {
        return sp::queryDettagliLavorazioni(ConnessionePrincipale(), selezione_, filtri[fpaFiltroBolle]->Periodo(),
                                            lavorazioni->rowSet()->value(r, "id_lavorazione"));
    });
    lavorazioni->dettaglio()->setObjectName("cxGrid4DBTableView3");
    fpaColonne(lavorazioni->dettaglio(),
               {colonnaGriglia("operatore", "Operatore", 150), colonnaGriglia("codice_risorsa_tecnologica", "Risorsa", 80),
                colonnaGriglia("descrizione_risorsa_tecnologica", "Descrizione Risorsa", 150),
                colonnaGriglia("data_ora_inizio", "Data Ora Inizio", 130),
                colonnaGriglia("data_ora_fine", "Data Ora Fine", 130), colonnaGriglia("intervallo", "Intervallo", 80),
                colonnaGriglia("descrizione_operazione", "Descrizione Operazione", 160)});
    pagina(fpaBolle)->layout()->addWidget(gridBolle);

    gridOrdini = fpaGriglia(pagina(fpaOrdini), "cxGrid7",
                            {colonnaGriglia("id_ordine_cliente", "Ordine Cliente", 100),
                             colonnaGriglia("descrizione_riga", "Descrizione Riga", 240),
                             colonnaGriglia("codice_unita_misura", "U.M.", 50),
                             colonnaGriglia("quantita", "Quantità in Ordine", 100, fpaSomma),
                             colonnaGriglia("qta_evasa", "Quantità Evasa", 100, fpaSomma),
                             colonnaGriglia("data_consegna_prevista", "Data Consegna Pattuita", 110)});
    gridOrdini->impostaRowSet(&ordini_);
    gridOrdini->mostraPiede(true);
    colonnaApertura(gridOrdini, "id_ordine_cliente", "TFormOrdiniCliente", "id_ordine_cliente", 2);
    pagina(fpaOrdini)->layout()->addWidget(gridOrdini);

    gridConsegne = fpaGriglia(pagina(fpaConsegne), "cxGrid6",
                              {colonnaGriglia("codice_bolla", "Codice DDT", 100), colonnaGriglia("data_bolla", "Data DDT", 90),
                               colonnaGriglia("nome_intestatario", "Ragione Sociale intestatario", 240),
                               colonnaGriglia("quantita", "Quantità", 90, fpaSomma),
                               colonnaGriglia("numero_sn", "Numero SN", 90, fpaSomma)});
    gridConsegne->impostaRowSet(&consegne_);
    gridConsegne->mostraPiede(true);
    // id_ddt_uscita is not among the columns but queryConsegnati must return it: it selects the
    // serial numbers here and is also the key by which the button on codice_bolla opens the
    // delivery note.
    gridConsegne->impostaDettaglio([this](int r) {
        return sp::querySNConsegnati(ConnessionePrincipale(), selezione_, filtri[fpaFiltroConsegne]->Periodo(),
                                     consegne_.value(r, "id_ddt_uscita"));
    });
    gridConsegne->dettaglio()->setObjectName("cxGrid6DBTableView2");
    fpaColonne(gridConsegne->dettaglio(), {colonnaGriglia("sn", "SN", 90)});
    colonnaApertura(gridConsegne, "codice_bolla", "TFormDDTUscita", "id_ddt_uscita", 1);
    pagina(fpaConsegne)->layout()->addWidget(gridConsegne);

    // Gives the cost columns one width and mask and leaves only the style to vary. The standard
    // and last cost of the same kind share a style, so each pair reads as a group; the fixed and
    // variable oh columns share the third.
    auto costo = [](const char* campo, const char* didascalia, const char* stile) {
        ColonnaGriglia c = colonnaGriglia(campo, didascalia, 100, fpaCosto);
        c.stile = stile;
        return c;
    };
    gridCosti = fpaGriglia(pagina(fpaCosti), "cxGrid8",
                           {colonnaGriglia("fase", "Fase", 50), colonnaGriglia("nome_attivita", "Descrizione Attività", 160),
                            costo("costo_standard_mp", "Costo Std Mp", "cxStyleMaster1"),
                            costo("costo_ultimo_mp", "Costo Ult Mp", "cxStyleMaster1"),
                            costo("costo_standard_mo", "Costo Std Mo", "cxStyleMaster2"),
                            costo("costo_ultimo_mo", "Costo Ult Mo", "cxStyleMaster2"),
                            costo("costo_standard_oh_fisso", "Costo Std Oh Fisso", "cxStyleMaster3"),
                            costo("costo_ultimo_oh_fisso", "Costo Ult Oh Fisso", "cxStyleMaster3"),
                            costo("costo_standard_oh_variabile", "Costo Std Oh Var.", "cxStyleMaster3"),
                            costo("costo_ultimo_oh_variabile", "Costo Ult Oh Var.", "cxStyleMaster3")});
    gridCosti->impostaRowSet(&costi_);
    pagina(fpaCosti)->layout()->addWidget(gridCosti);
}

void TFormVisualizzazioneProduzioneArticoli::showEvent(QShowEvent* evento) {
    TFormStatoBase::showEvent(evento);
    // The size is computed on the first show only, so a window hidden and shown again keeps the
    // size and tab the user left.
    if (dimensionata_) return;
    dimensionata_ = true;
    // Nine tenths of the screen, but never more than the area left free by the desktop: a 1920 x
    // 1080 screen gives 1728 x 972. Without a screen the 1200 x 800 of the constructor remains.
    if (const QScreen* s = screen())
        resize(QSize(int(s->size().width() * 0.9), int(s->size().height() * 0.9)).boundedTo(s->availableGeometry().size()));
    pcDettagli->setCurrentIndex(fpaProduzione);
}

void TFormVisualizzazioneProduzioneArticoli::ApriConParametri(const ParametriGestione& Parametri) {
    TFormGestione::ApriConParametri(Parametri);
    const QString articolo = Parametri.value(0).toString();
    const QString commessa = Parametri.value(1).toString().trimmed();
    {
        // Setting the text would otherwise run the currentTextChanged handler, which filters with
        // an empty job order and queries the articles an extra time. The block ends before
        // FiltraArticolo, which does the filtering with both values.
        const QSignalBlocker blocca(editArticolo);
        editArticolo->setCurrentText(articolo);
    }
    FiltraArticolo(articolo, commessa);
}

void TFormVisualizzazioneProduzioneArticoli::FiltraArticolo(const QString& codice, const QString& commessa) {
    // Stored before the grid is refilled, because the nested job-order query reads it and may run
    // as soon as the new rows are in.
    commessaFiltro_ = commessa;
    sp::caricaGriglia(gridArticoli, [&] { return sp::queryListaArticoli(ConnessionePrincipale(), codice); });
    const int i = editArticolo->findText(codice);
    // Greater than zero rules out both -1, a code not in the list, and 0, the blank entry. In
    // either case the description is emptied rather than left from the previous article.
    editDescrizioneArticolo->setText(i > 0 ? editArticolo->itemData(i, Qt::ToolTipRole).toString() : QString());
}

// The job orders live in the nested grid's row set for that article row, not in a member of this
// class. Callers must check for null.
RowSet* TFormVisualizzazioneProduzioneArticoli::CommesseDi(int rigaArticolo) {
    return gridArticoli->rowSetDettaglio(rigaArticolo);
}

void TFormVisualizzazioneProduzioneArticoli::CaricaArticolo(int riga) {
    if (riga < 0 || riga >= articoli_.rowCount()) return;
    // Starts from an empty selection so that no job order from an earlier load stays in it; the
    // tab queries then see an article and its revision only.
    selezione_ = {};
    selezione_.articolo = articoli_.at(riga, "codice_articolo").asString();
    selezione_.revisione = articoli_.value(riga, "revisione_articolo");
    selezione_.generaSn = articoli_.at(riga, "genera_sn").asBoolean();
    caricaDati(false);
    // Comes after the load, so if a read throws, the captions do not announce data that was not
    // loaded.
    impostaDidascalie("articolo: ", selezione_.articolo, false);
}

void TFormVisualizzazioneProduzioneArticoli::CaricaCommessa(int rigaArticolo, int riga) {
    RowSet* commesse = CommesseDi(rigaArticolo);
    if (!commesse || riga < 0 || riga >= commesse->rowCount()) return;
    // The reverse of CaricaArticolo: only the job order is filled in, and article and revision
    // stay empty.
    selezione_ = {};
    selezione_.commessa = commesse->at(riga, "codice_commessa").asString();
    // The serial-number flag is read from the article's row, which is why the outer row index is
    // needed besides the job order's.
    selezione_.generaSn = articoli_.at(rigaArticolo, "genera_sn").asBoolean();
    caricaDati(true);
    impostaDidascalie("commessa: ", selezione_.commessa, true);
}

void TFormVisualizzazioneProduzioneArticoli::caricaDati(bool perCommessa) {
    Connection& db = ConnessionePrincipale();
    // Set before the reads: selezione_ is already valid, so the filter buttons work even if one of
    // the queries below fails.
    caricato_ = true;
    // The chart takes job-order codes, so the selection is first turned into the list of codes it
    // covers.
    const QStringList codici = sp::codiciCommesse(db, selezione_);
    frameAvanzamento->CaricaAvanzamento(codici);
    caricaBolle();
    sp::caricaGriglia(gridCosti, [&] { return sp::queryDettagliCosti(db, selezione_); });
    // Timings are shown for a single job order only. Emptying first means that loading an article
    // does not leave those of an earlier job order on the page.
    frameTempistiche->Svuota();
    if (perCommessa) frameTempistiche->Carica(sp::queryTempistiche(db, selezione_));
    caricaFasi();
    caricaConsegne();
    caricaOrdini();
}

void TFormVisualizzazioneProduzioneArticoli::caricaFasi() {
    // Periodo() is asked at each load, so the same method serves a new selection and the tab's run
    // button. With the box unticked it returns an empty period. The three loaders below work
    // alike, each with its own filter.
    sp::caricaGriglia(gridFasi, [this] {
        return sp::queryFasi(ConnessionePrincipale(), selezione_, filtri[fpaFiltroAttivita]->Periodo());
    });
}

void TFormVisualizzazioneProduzioneArticoli::caricaBolle() {
    sp::caricaGriglia(gridBolle, [this] {
        return sp::queryDettagliBolle(ConnessionePrincipale(), selezione_, filtri[fpaFiltroBolle]->Periodo());
    });
}

void TFormVisualizzazioneProduzioneArticoli::caricaConsegne() {
    sp::caricaGriglia(gridConsegne, [this] {
        return sp::queryConsegnati(ConnessionePrincipale(), selezione_, filtri[fpaFiltroConsegne]->Periodo());
    });
}

void TFormVisualizzazioneProduzioneArticoli::caricaOrdini() {
    sp::caricaGriglia(gridOrdini, [this] {
        return sp::queryOrdiniCliente(ConnessionePrincipale(), selezione_, filtri[fpaFiltroOrdini]->Periodo());
    });
}

// scheda is an FpaFiltro value, not a tab index. Only the grid of that tab is read again; the
// chart, costs and timings take no period and stay as they are.
void TFormVisualizzazioneProduzioneArticoli::Esegui(int scheda) {
    // Before any load there is no selection to filter.
    if (!caricato_) return;
    switch (scheda) {
    case fpaFiltroAttivita: caricaFasi(); break;
    case fpaFiltroBolle: caricaBolle(); break;
    case fpaFiltroConsegne: caricaConsegne(); break;
    case fpaFiltroOrdini: caricaOrdini(); break;
    default: break;
    }
}

void TFormVisualizzazioneProduzioneArticoli::impostaDidascalie(const QString& prefisso, const QString& codice,
                                                              bool perCommessa) {
    // Captions are rebuilt from fpaTitoli each time, so codes do not pile up: job order C10 turns
    // "Ordini" into "Ordini commessa: C10". The costs tab is left out and keeps its plain title.
    for (int i : {fpaProduzione, fpaAttivita, fpaBolle, fpaOrdini, fpaConsegne})
        pcDettagli->setTabText(i, QString(fpaTitoli[i]) + " " + prefisso + codice);
    // For an article the caption returns to the bare title, matching the empty timings page.
    pcDettagli->setTabText(fpaTempistiche,
                           perCommessa ? QString(fpaTitoli[fpaTempistiche]) + " " + prefisso + codice
                                       : QString(fpaTitoli[fpaTempistiche]));
}

// Clears the chart, timings, deliveries and work sheets, so they do not show another row's data.
// selezione_ is left alone, so a filter button still reads for the code loaded last.
void TFormVisualizzazioneProduzioneArticoli::commessaCambiata() {
    frameAvanzamento->SvuotaAvanzamento();
    frameTempistiche->Svuota();
    sp::svuotaGriglia(gridConsegne);
    sp::svuotaGriglia(gridBolle);
}

// The new row index is not needed, since nothing is loaded here: the user has to press "carica".
// On top of what a job-order change clears, the phases are emptied and four captions lose their
// code.
void TFormVisualizzazioneProduzioneArticoli::articoloCambiato(int) {
    commessaCambiata();
    sp::svuotaGriglia(gridFasi);
    for (int i : {fpaAttivita, fpaTempistiche, fpaBolle, fpaProduzione}) pcDettagli->setTabText(i, fpaTitoli[i]);
}
