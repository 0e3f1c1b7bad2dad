/*
 * Shows the work recorded on a job order and lets the user add, change, delete or close it, under
 * the order's tickets or, at job-order level, under its typology cards. Inizializza fills the area
 * box, CaricaLavorazioni picks the mode and loads the data, and from then on a new focused ticket,
 * card or area filter reloads the work list. The grids read row sets held by the frame, and
 * caricamento_ keeps reloads from passing for user edits or focus changes. Ticket edits stay
 * pending until SalvaBolle, while the commands write to the database at once.
 */
#include "shopfloor/lavorazioni/TFrameLavorazioni.h"
#include "core/KvaMessageDialog.h"
#include "core/ListaLookup.h"
#include "core/TFormGestione.h"
#include "core/TMDPrincipale.h"
#include "core/grid/EditorLookup.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "shared_units/KvaDBUtils.h"
#include "shopfloor/TFormAvanzamentoProduzioneManuale.h"
#include "shopfloor/lavorazioni/lavorazioniCommessa.h"
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace lc = lavorazioniCommessa;

namespace {

// Hidden together in the work list, by the host through NascondiColonneQuantita or by
// disponiPerModo at job-order level.
const QStringList flColonneQuantita{"quantita_buoni", "quantita_scarti", "quantita_da_rilavorare", "rilavorazione"};

// False without a main module, so nothing is allowed before login data exists. ModificaLavorazione
// and EliminaLavorazioneSelezionata ask this before anything else.
bool flUtenteAbilitato() {
    return MDPrincipale && KvaDBUtils::ComponenteAbilitato(ConnessionePrincipale(), MDPrincipale->UtenteConnesso,
                                                           "btnControlloLavorazioni",
                                                           ModuloPrincipale::UtentiDiSistema) > 0;
}

// Columns are found by field name, and a name the grid lacks is skipped, so one list can serve
// grids with different columns.
void flNascondi(KvaGriglia* g, const QStringList& campi) {
    for (const QString& campo : campi) {
        const int c = g->modello()->colonnaDi(campo);
        if (c >= 0) g->modello()->modificaColonna(c, [](ColonnaGriglia& col) { col.visibile = false; });
    }
}

}  // namespace

// The order of the calls matters: the ticket panel enters the splitter first and so sits on top,
// and creaBarra needs the work grid to exist because the bar is bound to it. form_ stays null when
// the owner's window is not a TFormGestione, and ImpostaLavorazioniModificate copes with that.
TFrameLavorazioni::TFrameLavorazioni(QWidget* owner) : QWidget(owner) {
    setObjectName("FrameLavorazioni");
    form_ = qobject_cast<TFormGestione*>(owner ? owner->window() : nullptr);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    divisore_ = new QSplitter(Qt::Vertical, this);
    v->addWidget(divisore_);
    creaBolle();
    auto* sotto = new QWidget(divisore_);
    auto* vs = new QVBoxLayout(sotto);
    vs->setContentsMargins(0, 0, 0, 0);
    creaTipologie();
    vs->addWidget(gridTipologie);
    auto* h = new QHBoxLayout;
    vs->addLayout(h, 1);
    creaLavorazioni();
    h->addWidget(gridLavorazioni, 1);
    creaBarra();
    h->addWidget(FrameNavBarGriglia1);
    // The cards stay hidden until disponiPerModo finds the job-order level; the per-ticket view
    // never shows them.
    gridTipologie->setVisible(false);
    resize(900, 600);
}

// The row sets are members and are gone before the base class deletes the child widgets. Detaching
// the grids first keeps them from reading a destroyed row set while they are torn down.
TFrameLavorazioni::~TFrameLavorazioni() {
    gridBolle->impostaRowSet(nullptr);
    gridTipologie->impostaRowSet(nullptr);
    gridLavorazioni->impostaRowSet(nullptr);
}

// Builds the upper pane, with the area filter, the button that opens or closes a ticket, and the
// ticket grid. Tickets are edited in place here: the associated resource, the planned dates and
// the end date can be typed, and the changes wait in bolle_ for SalvaBolle.
void TFrameLavorazioni::creaBolle() {
    PanelLavorazioni = new QWidget(divisore_);
    PanelLavorazioni->setObjectName("PanelLavorazioni");
    auto* v = new QVBoxLayout(PanelLavorazioni);
    v->setContentsMargins(0, 0, 0, 0);
    pnl1 = new QWidget(PanelLavorazioni);
    pnl1->setObjectName("pnl1");
    auto* h = new QHBoxLayout(pnl1);
    rbTutteLeAttivita = new QRadioButton("Tutte le Attività", pnl1);
    rbTutteLeAttivita->setObjectName("rbTutteLeAttivita");
    rbSoloAttivitaArea = new QRadioButton("Solo le Attività e Lavorazioni dell'Area", pnl1);
    rbSoloAttivitaArea->setObjectName("rbSoloAttivitaArea");
    lkAree = new QComboBox(pnl1);
    lkAree->setObjectName("lkAree");
    lkAree->setMinimumWidth(160);
    btnChiudiFase = new QPushButton("Chiudi Bolla di Lavoro", pnl1);
    btnChiudiFase->setObjectName("btnChiudiFase");
    h->addWidget(rbTutteLeAttivita);
    h->addWidget(rbSoloAttivitaArea);
    h->addWidget(new QLabel("Area", pnl1));
    h->addWidget(lkAree);
    h->addStretch(1);
    h->addWidget(btnChiudiFase);
    v->addWidget(pnl1);
    // Moving from one radio button to the other toggles both, so FiltroAreaCambiato runs twice for
    // one click. It recomputes everything from the present state, which makes the second run
    // harmless.
    connect(rbTutteLeAttivita, &QRadioButton::toggled, this, [this] { FiltroAreaCambiato(); });
    connect(rbSoloAttivitaArea, &QRadioButton::toggled, this, [this] { FiltroAreaCambiato(); });
    connect(lkAree, &QComboBox::currentIndexChanged, this, [this] { FiltroAreaCambiato(); });
    connect(btnChiudiFase, &QPushButton::clicked, this, [this] { ApriChiudiBolla(); });

    gridBolle = new KvaGriglia(PanelLavorazioni, "gridBolleDBTableLavorazioni");
    LookupGriglia risorse;
    // The choices depend on the row: each ticket offers the resources of its own resource class,
    // taken from the lists kept by risorseDellaClasse.
    risorse.listaDellaRiga = [this](int riga) {
        return risorseDellaClasse(bolle_.at(riga, "codice_classe_risorsa").asString());
    };
    auto colRisorsa = colonnaGriglia("codice_risorsa_tecnologica_associata", "Risorsa Associata", 110,
                                     {.modificabile = true});
    colRisorsa.lookup = std::make_shared<const LookupGriglia>(risorse);
    const OpzioniColonna modificabile{.modificabile = true};
    const OpzioniColonna ore{.formato = {.maschera = "0.00;-0.00"}};
    ColonnaGriglia icona = colonnaGriglia("icona", "", 24);
    icona.immagine = immagineDaCampo("icona");
    icona.soloImmagine = true;
    gridBolle->modello()->impostaColonne(
        {icona, colonnaGriglia("codice_bolla_lavoro", "Bolla n°", 80),
         colonnaGriglia("fase", "Fase", 45), colonnaGriglia("descrizione_fase", "Attività", 160),
         colonnaGriglia("codice_classe_risorsa", "Classe Risorsa", 90), colRisorsa,
         colonnaGriglia("data_inizio_prevista", "Inizio Previsto", 90, modificabile),
         colonnaGriglia("data_fine_prevista", "Fine Prevista", 90, modificabile),
         colonnaGriglia("data_inizio", "Data Inizio", 90), colonnaGriglia("data_fine", "Data Fine", 90, modificabile),
         colonnaGriglia("totale_ore_lavorate", "Ore Lavoro", 70, ore),
         colonnaGriglia("totale_prev", "Ore Preventivate", 80, ore),
         colonnaGriglia("costo_mo_unitario", "Costo MO Unitario", 90),
         colonnaGriglia("costo_ohf_unitario", "Costo ohf Unitario", 90),
         colonnaGriglia("costo_ohv_unitario", "Costo ohv Unitario", 90)});
    // The style follows the end date alone: a ticket without data_fine is open, one with it is
    // closed. aggiornaBottoneBolla and ApriChiudiBolla use the same test.
    gridBolle->modello()->impostaStileRiga([this](int riga) {
        return bolle_.at(riga, "data_fine").isNull() ? QString("cxStyleControlliDaAbilitare")
                                                      : QString("cxStyleRisorsaTecnologicaSelezionata");
    });
    gridBolle->impostaRowSet(&bolle_);
    connect(gridBolle, &KvaGriglia::rigaCorrenteCambiata, this, [this] { bollaCambiata(); });
    // Reloads and the correction of the hours change the model too. They run with caricamento_
    // set, so what gets here unguarded counts as a change the host has to save.
    connect(gridBolle->modello(), &KvaRowSetModel::datiModificati, this, [this] {
        if (!caricamento_) ImpostaLavorazioniModificate(true);
    });
    v->addWidget(gridBolle, 1);
}

// Builds the typology cards of the job-order level. They are read-only; a card changes state
// through a double click, which goes to CommutaTipologia.
void TFrameLavorazioni::creaTipologie() {
    gridTipologie = new KvaGriglia(this, "cxGridTipologiaLavorazioneDBCardView1");
    const OpzioniColonna ore{.formato = {.maschera = " ,0.00#;- ,0.00#"}};
    gridTipologie->modello()->impostaColonne(
        {colonnaGriglia("nome_tipologia", "Tipologia", 160), colonnaGriglia("chiusa", "Completata", 70),
         colonnaGriglia("tempo_standard", "Ore preventivate", 100, ore),
         colonnaGriglia("totale_ore_lavorate", "Ore Lavorate", 100, ore)});
    gridTipologie->modello()->impostaSolaLettura(true);
    // The checks run from strongest to weakest: a completed typology keeps its closed style even
    // with hours on it, then hours above 0 mean started, and the rest get the default style.
    gridTipologie->modello()->impostaStileRiga([this](int riga) {
        if (tipologie_.at(riga, "chiusa").asBoolean()) return QString("cxStyleRigaTipologiaLavorazioneChiusa");
        if (tipologie_.at(riga, "totale_ore_lavorate").asDecimal() > Decimal(0))
            return QString("cxStyleRigaTipologiaLavorazioneIniaziata");
        return QString("cxStyleRigaTipologiaLavorazioneDefault");
    });
    gridTipologie->impostaRowSet(&tipologie_);
    gridTipologie->setMaximumHeight(140);
    connect(gridTipologie, &KvaGriglia::rigaCorrenteCambiata, this, [this] {
        if (!caricamento_) caricaLavorazioniFocalizzate();
    });
    // The clicked index belongs to the view, which may be sorted or filtered, so it is turned into
    // a row of tipologie_ before use.
    connect(gridTipologie->vista(), &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& i) { CommutaTipologia(gridTipologie->rigaSorgente(i)); });
}

// Builds the work list with its summed footer and, below each work, a detail grid of the resources
// used on it.
void TFrameLavorazioni::creaLavorazioni() {
    gridLavorazioni = new KvaGriglia(this, "tvLavorazioni");
    const OpzioniColonna somma{.somma = TipoSomma::Somma};
    const OpzioniColonna ore{.formato = {.maschera = " ,0.0#;- ,0.0#"}, .somma = TipoSomma::Somma};
    gridLavorazioni->modello()->impostaColonne(
        {colonnaGriglia("id_lavorazione", "Lav n°", 60), colonnaGriglia("data_ora_inizio", "Data Ora Inizio", 120),
         colonnaGriglia("data_ora_fine", "Data Ora Fine", 120),
         colonnaGriglia("quantita_buoni", "Q.tà Buoni", 70, somma),
         colonnaGriglia("quantita_scarti", "Q.tà Scarti", 70, somma),
         colonnaGriglia("quantita_da_rilavorare", "Q.tà da Rilavorare", 80, somma),
         colonnaGriglia("rilavorazione", "Ril.", 35), colonnaGriglia("tempo_standard", "Tempo Standard", 80),
         colonnaGriglia("ore_lavorate", "Totale Ore Lavorate", 90, ore),
         colonnaGriglia("totale_tempo_lavorate", "Totale Tempo Lavoro", 90),
         colonnaGriglia("totale_ore_teoriche", "Totale Ore Preventivate", 90),
         colonnaGriglia("note_lavorazione", "Note", 160), colonnaGriglia("quantita", "Tempo Standard (sec)", 90),
         colonnaGriglia("tempo_effettivo", "Tempo Effettivo", 80),
         colonnaGriglia("codice_area_operatore", "Area Operatore Lavorazione", 90),
         colonnaGriglia("ore_risorsa_attiva", "Totale Ore Risorsa Attiva", 90, somma),
         colonnaGriglia("tempo_risorsa_attiva", "Tempo Risorsa Attiva", 90)});
    // The work is changed in the recording window only: cells typed here
    // would never be written.
    gridLavorazioni->modello()->impostaSolaLettura(true);
    gridLavorazioni->mostraPiede(true);
    gridLavorazioni->impostaRowSet(&lavorazioni_);
    // The resources are read from the database when the grid asks for the detail of a row, by the
    // id of that work, and are not loaded with the list.
    gridLavorazioni->impostaDettaglio([this](int riga) {
        return lc::leggiRisorse(ConnessionePrincipale(), lavorazioni_.at(riga, "id_lavorazione").asInteger());
    });
    if (KvaGriglia* d = gridLavorazioni->dettaglio()) {
        d->setObjectName("tvDettaglioLavorazioni");
        d->modello()->impostaColonne({colonnaGriglia("tipo", "Tipo Risorsa", 90),
                                      colonnaGriglia("descrizione_risorsa", "Descrizione Risorsa", 160),
                                      colonnaGriglia("codice_chiave", "Codice Risorsa", 90)});
        d->modello()->impostaSolaLettura(true);
        // The style function looks at the detail grid's current row set, which changes with the
        // work shown and can be null, hence the test before reading. Type "UMANA" gets the human
        // style and any other value the technological one.
        d->modello()->impostaStileRiga([d](int riga) {
            return d->rowSet() && d->rowSet()->at(riga, "tipo").asString() == "UMANA"
                       ? QString("cxStyleContentRisorsaUmana")
                       : QString("cxStyleContentRisorsaTecnologica");
        });
    }
}

// Binds the navigation bar to the work grid and puts this frame's commands in place of the bar's
// own.
void TFrameLavorazioni::creaBarra() {
    FrameNavBarGriglia1 = (new TFrameNavBarGriglia(this))->ImpostaGriglia(gridLavorazioni);
    FrameNavBarGriglia1->setObjectName("FrameNavBarGriglia1");
    auto* bar = FrameNavBarGriglia1;
    // The bar's own handlers for adding and deleting are taken off first. Left connected, they
    // would run next to AggiungiLavorazione and EliminaLavorazioneSelezionata, on a grid that is
    // not meant to be edited directly.
    for (QAction* a : {bar->nbiAggiungi, bar->nbiElimina}) disconnect(a, &QAction::triggered, bar, nullptr);
    connect(bar->nbiAggiungi, &QAction::triggered, this, [this] { AggiungiLavorazione(); });
    connect(bar->nbiElimina, &QAction::triggered, this, [this] { EliminaLavorazioneSelezionata(); });
    QAction* modifica = bar->nbiAusiliario[2];
    modifica->setText("Modifica");
    connect(modifica, &QAction::triggered, this, [this] { ModificaLavorazione(); });
    QAction* eliminaRisorse = bar->nbiAusiliario[0];
    eliminaRisorse->setText("Elimina Risorse");
    eliminaRisorse->setVisible(false);
    QAction* chiudi = bar->nbiAusiliario[3];
    chiudi->setText("Chiudi Lavorazione");
    connect(chiudi, &QAction::triggered, this, [this] { ChiudiLavorazione(); });
    // "Modifica" between "Aggiungi" and "Elimina", the others after them.
    bar->nbgRighe->inserisciVoce(1, modifica);
    for (QAction* a : {eliminaRisorse, chiudi}) bar->nbgRighe->aggiungiVoce(a);
}

// ---- FrameLavorazioni ----

void TFrameLavorazioni::Inizializza() {
    FrameNavBarGriglia1->ImpostaTitoloStampa("Lavorazioni Eseguite");
    aree_ = lc::leggiAree(ConnessionePrincipale());
    // Clearing and filling the box changes its current index, which would run FiltroAreaCambiato
    // once or more before any job order is loaded.
    const QSignalBlocker blocco(lkAree);
    lkAree->clear();
    // The first entry is blank and carries no value, so AreaScelta returns an empty string while
    // it is selected.
    lkAree->addItem(QString(), QVariant());
    for (int i = 0; i < aree_.rowCount(); ++i)
        lkAree->addItem(aree_.at(i, "codice_area").asString() + " - " + aree_.at(i, "nome_area").asString(),
                        aree_.value(i, "codice_area"));
}

// Loads a job order in one of the two modes. The mode and code are stored first because the later
// steps read them from the members. The ticket rows, the layout and the cards are set with
// caricamento_ on, so no focus change starts a query halfway; the work list is then read
// explicitly, once the flag is off and the filter applied.
void TFrameLavorazioni::CaricaLavorazioni(bool perBolla, const QString& codiceCommessa) {
    Connection& db = ConnessionePrincipale();
    perBolla_ = perBolla;
    codiceCommessa_ = codiceCommessa;
    caricamento_ = true;
    info_ = lc::leggiInfoCommessa(db, codiceCommessa);
    gridBolle->modello()->sostituisci(lc::leggiBolle(db, codiceCommessa, !perBolla));
    disponiPerModo();
    if (!perBolla) caricaTipologie();
    caricamento_ = false;
    applicaFiltroBolle();
    caricaLavorazioniFocalizzate();
    impostaPermessi();
    aggiornaBottoneBolla();
    // Comes last, so that whatever the loading touched leaves the frame unmodified. The host
    // form's own flag is not cleared by this.
    ImpostaLavorazioniModificate(false);
}

// Rereads the tickets and applies the area filter again, since the hidden state belongs to the
// view rows and not to the data. The work list is not read here; callers that need it reload it
// themselves.
void TFrameLavorazioni::AggiornaBolle() {
    caricamento_ = true;
    gridBolle->modello()->sostituisci(lc::leggiBolle(ConnessionePrincipale(), codiceCommessa_, !perBolla_));
    caricamento_ = false;
    applicaFiltroBolle();
    aggiornaBottoneBolla();
}

// The focused work is checked before anything is written, and a message from the check becomes an
// EKvaValidation that leaves the pending ticket edits as they are.
void TFrameLavorazioni::SalvaBolle() {
    const QString errore = lc::erroreLavorazione(lavorazioni_, gridLavorazioni->rigaCorrente());
    if (!errore.isEmpty()) throw EKvaValidation(errore);
    bolle_.applyUpdates(ConnessionePrincipale(), lc::aggiornamentoBolle());
    // Runs after applyUpdates has returned: if the write throws, the edits stay pending and the
    // frame stays modified, so saving can be tried again.
    bolle_.commitUpdates();
    ImpostaLavorazioniModificate(false);
}

// Brings the frame up to date after production has been recorded. The focus goes back to the same
// row number, not the same ticket code, and is left alone if the list has become shorter than
// that.
void TFrameLavorazioni::AggiornaDopoAvanzamento() {
    const int riga = gridBolle->rigaCorrente();
    AggiornaBolle();
    if (riga >= 0 && riga < bolle_.rowCount()) gridBolle->impostaRigaCorrente(riga);
    caricaLavorazioniFocalizzate();
    proponiChiusura();
}

QString TFrameLavorazioni::AreaScelta() const {
    return lkAree->currentData().toString();
}

bool TFrameLavorazioni::TutteLeAttivita() const {
    return rbTutteLeAttivita->isChecked();
}

// Asked before the frame is laid out, the divider has no height of its own
// yet: the sizes are given against the frame's, and the divider keeps their
// proportion when it gets its own, so the work list below is never 0 high.
void TFrameLavorazioni::ImpostaAltezzaPannelloLavorazioni(int altezza) {
    const int totale = divisore_->isVisible() ? divisore_->height() : qMax(divisore_->height(), height());
    // With a frame 600 high and altezza 200 the panes get 200 and 400. An altezza of 700 would
    // leave a negative rest, which is raised to 1.
    divisore_->setSizes({altezza, qMax(1, totale - altezza)});
}

void TFrameLavorazioni::NascondiColonneQuantita() {
    flNascondi(gridLavorazioni, flColonneQuantita);
}

// Takes 1 to enable and 0 to disable; other values change nothing. A later CaricaLavorazioni sets
// the add and delete actions again from the job order's closed state, so a host that wants its own
// setting calls this after loading.
void TFrameLavorazioni::AbilitaModifiche(int valore) {
    if (valore != 0 && valore != 1) return;
    for (QAction* a : {FrameNavBarGriglia1->nbiAggiungi, FrameNavBarGriglia1->nbiElimina,
                       FrameNavBarGriglia1->nbiAusiliario[0]})
        a->setEnabled(valore == 1);
}

// Setting true also marks the host form as modified. Setting false resets this frame alone,
// because the form may hold changes from elsewhere.
void TFrameLavorazioni::ImpostaLavorazioniModificate(bool v) {
    modificate_ = v;
    if (v && form_) form_->SetDatiModificati(true);
}

// ---- loading ----

void TFrameLavorazioni::disponiPerModo() {
    // The per-ticket view is the layout the constructor built, so it needs no change.
    if (perBolla_) return;
    // Hiding done by the job-order level is never undone: a host always
    // loads its frame in the same mode.
    PanelLavorazioni->setVisible(false);
    divisore_->setSizes({0, divisore_->height()});
    gridTipologie->setVisible(true);
    flNascondi(gridLavorazioni, flColonneQuantita + QStringList{"totale_ore_teoriche"});
}

// Rereads the cards and focuses the first one if none is focused, so that tipologiaCorrente has a
// real card to read whenever there are any.
void TFrameLavorazioni::caricaTipologie() {
    // The flag is put back to its earlier value instead of false: CaricaLavorazioni calls this in
    // the middle of its own loading and must stay guarded afterwards.
    const bool prima = caricamento_;
    caricamento_ = true;
    gridTipologie->modello()->sostituisci(lc::leggiTipologie(ConnessionePrincipale(), codiceCommessa_));
    if (!tipologie_.isEmpty() && gridTipologie->rigaCorrente() < 0) gridTipologie->impostaRigaCorrente(0);
    caricamento_ = prima;
}

void TFrameLavorazioni::caricaLavorazioniFocalizzate() {
    lc::FiltroArea filtro{rbSoloAttivitaArea->isChecked(), AreaScelta()};
    // The job-order level lists the phase-0 ticket's work of the focused card
    // (typology 1 when there are none).
    const QString bolla = perBolla_ ? bollaCorrente() : QString();
    // Without a focused ticket the list is emptied. Passing on the empty code would look like the
    // job-order level, which sends an empty ticket on purpose.
    if (perBolla_ && bolla.isEmpty()) {
        gridLavorazioni->modello()->sostituisci(RowSet());
        return;
    }
    gridLavorazioni->modello()->sostituisci(
        lc::leggiLavorazioni(ConnessionePrincipale(), codiceCommessa_, tipologiaCorrente(), bolla, filtro));
}

// Reacts to the user moving through the tickets. During a reload it does nothing, since the rows
// are being replaced and the loader refreshes the button and the list itself.
void TFrameLavorazioni::bollaCambiata() {
    if (caricamento_) return;
    aggiornaBottoneBolla();
    caricaLavorazioniFocalizzate();
}

void TFrameLavorazioni::FiltroAreaCambiato() {
    // The tickets are filtered first: that can drop the focused one, and the work list read next
    // depends on the focus.
    applicaFiltroBolle();
    if (!codiceCommessa_.isEmpty()) caricaLavorazioniFocalizzate();
}

// Rows are hidden in the view and stay in bolle_, so tickets outside the area keep their pending
// edits and are still saved.
void TFrameLavorazioni::applicaFiltroBolle() {
    const lc::FiltroArea filtro{rbSoloAttivitaArea->isChecked(), AreaScelta()};
    for (int i = 0; i < bolle_.rowCount(); ++i) {
        // Row numbers of bolle_ differ from those of the view, and a row may have no place in the
        // view at all; such rows are skipped.
        const QModelIndex indice = gridBolle->indiceVista(i);
        if (indice.isValid())
            gridBolle->vista()->setRowHidden(indice.row(), indice.parent(),
                                             !lc::bollaPassaFiltro(filtro, bolle_.value(i, "codice_area")));
    }
    // A hidden ticket must not stay focused, or the commands would act on a row the user cannot
    // see. With row -1, bollaCorrente is empty and ApriChiudiBolla returns at once.
    const int riga = gridBolle->rigaCorrente();
    if (riga >= 0 && !lc::bollaPassaFiltro(filtro, bolle_.value(riga, "codice_area")))
        gridBolle->impostaRigaCorrente(-1);
}

// On a closed job order works can be neither added nor deleted. Both commands test the closed
// state again themselves, because AbilitaModifiche can enable the actions regardless of it.
void TFrameLavorazioni::impostaPermessi() {
    const bool chiusa = commessaChiusa();
    FrameNavBarGriglia1->nbiAggiungi->setEnabled(!chiusa);
    FrameNavBarGriglia1->nbiElimina->setEnabled(!chiusa);
}

// The caption names what the click will do, so a closed ticket reads "Apri". With no ticket
// focused it falls back to "Chiudi".
void TFrameLavorazioni::aggiornaBottoneBolla() {
    const int riga = gridBolle->rigaCorrente();
    const bool chiusa = riga >= 0 && !bolle_.at(riga, "data_fine").isNull();
    btnChiudiFase->setText(chiusa ? "Apri Bolla di Lavoro" : "Chiudi Bolla di Lavoro");
}

// Gives 0 in the per-ticket view, where the ticket selects the works; at job-order level it is the
// focused card's typology, or 1 when no card is focused.
int TFrameLavorazioni::tipologiaCorrente() const {
    if (perBolla_) return 0;
    const int riga = gridTipologie->rigaCorrente();
    return riga >= 0 ? tipologie_.at(riga, "tipologia_lavorazione").asInteger() : 1;
}

// Tests the mode and the row before reading the card, so the per-ticket view and a missing focus
// both give false.
bool TFrameLavorazioni::costoDirettoCorrente() const {
    const int riga = gridTipologie->rigaCorrente();
    return !perBolla_ && riga >= 0 && tipologie_.at(riga, "valorizzazione_costo_diretto").asBoolean();
}

QString TFrameLavorazioni::bollaCorrente() const {
    const int riga = gridBolle->rigaCorrente();
    return riga >= 0 ? bolle_.at(riga, "codice_bolla_lavoro").asString() : QString();
}

// A job order whose information row was not found counts as open; generaSn likewise gives false
// for it.
bool TFrameLavorazioni::commessaChiusa() const {
    return !info_.isEmpty() && info_.at(0, "chiusa").asBoolean();
}

bool TFrameLavorazioni::generaSn() const {
    return !info_.isEmpty() && info_.at(0, "genera_sn").asBoolean();
}

// Returns the resource list of a class, created at the first request and then kept by class code
// for the life of the frame. Rows of the same class share one list, so drawing the grid does not
// create a new one for each cell.
std::shared_ptr<ListaLookup> TFrameLavorazioni::risorseDellaClasse(const QString& classe) {
    // A reference into the map: the new list assigned below is stored there directly, and a null
    // entry means the class has not been asked for yet.
    auto& lista = risorseClasse_[classe];
    if (!lista)
        lista = ListaLookup::crea(ConnessionePrincipale(),
                                  "SELECT r.codice_risorsa_tecnologica, r.descrizione_risorsa_tecnologica"
                                  "  FROM risorse_tecnologiche r"
                                  "  JOIN risorse_tecnologiche_x_classi x"
                                  "    ON x.codice_risorsa_tecnologica = r.codice_risorsa_tecnologica"
                                  " WHERE x.codice_classe_risorsa = :classe"
                                  " ORDER BY r.codice_risorsa_tecnologica DESC",
                                  "codice_risorsa_tecnologica", "descrizione_risorsa_tecnologica",
                                  {{"classe", classe}});
    return lista;
}

// ---- commands ----

void TFrameLavorazioni::AggiungiLavorazione() {
    // The action is already disabled for a closed job order, but it may have been enabled again
    // through AbilitaModifiche.
    if (commessaChiusa()) return;
    QString bolla = perBolla_ ? bollaCorrente() : QString();
    // At job-order level no ticket can be focused by the user, as the panel is hidden, so the work
    // goes on the first ticket loaded. If there is none, the code stays empty.
    if (!perBolla_ && !bolle_.isEmpty()) bolla = bolle_.at(0, "codice_bolla_lavoro").asString();
    auto* f = new TFormAvanzamentoProduzioneManuale(this);
    f->ImpostaTipologiaLavorazione(0);
    f->ApriPerInserimentoDaBolla(
        lc::parametriRegistrazione(bolla, "999999999", perBolla_, tipologiaCorrente(), costoDirettoCorrente()));
    // The window is shown without waiting for it, so nothing entered there is known yet when this
    // method returns and no reload is done here.
    f->show();
}

// Opens the recording window on the focused work, after checking the user's permission and that a
// work is focused.
void TFrameLavorazioni::ModificaLavorazione() {
    if (!flUtenteAbilitato()) {
        Dlg::MessaggioDlg("Impossibile Modificare la lavorazione:\r\nutente non abilitato", Dlg::TipoInformazione,
                          Dlg::Ok);
        return;
    }
    const int riga = gridLavorazioni->rigaCorrente();
    if (lavorazioni_.isEmpty() || riga < 0) {
        Dlg::MessaggioDlg("Impossibile Modificare lavorazione non trovata", Dlg::TipoInformazione, Dlg::Ok);
        return;
    }
    auto* f = new TFormAvanzamentoProduzioneManuale(this);
    // The ticket comes from the work's own row, not from the focused ticket, so it is also right
    // at job-order level, where the works are chosen by typology.
    f->ApriPerModificaLavorazione(lc::parametriRegistrazione(
        lavorazioni_.at(riga, "codice_bolla_lavoro").asString(), lavorazioni_.at(riga, "id_lavorazione").asString(),
        perBolla_, tipologiaCorrente(), costoDirettoCorrente()));
    f->show();
}

// Refuses in turn for a user without permission, for no focused work or a closed job order, and
// for a work that eliminazioneRifiutata rejects, which depends on whether the order generates
// serial numbers. The question comes after these, so the user is not asked to confirm something
// that would then be refused.
void TFrameLavorazioni::EliminaLavorazioneSelezionata() {
    if (!flUtenteAbilitato()) {
        Dlg::MessaggioDlg("Impossibile Eliminare la lavorazione:\r\nutente non abilitato", Dlg::TipoInformazione,
                          Dlg::Ok);
        return;
    }
    const int riga = gridLavorazioni->rigaCorrente();
    if (riga < 0 || commessaChiusa()) return;
    if (lc::eliminazioneRifiutata(lavorazioni_, riga, generaSn())) {
        Dlg::MessaggioDlg(lc::testoCommessaSerializzata(), Dlg::TipoInformazione, Dlg::Ok);
        return;
    }
    if (Dlg::MessaggioDlg("Eliminare la Lavorazione Selezionata?", Dlg::TipoConferma, Dlg::Si | Dlg::No) !=
        Dlg::EsitoSi)
        return;
    try {
        if (!lavorazioni_.at(riga, "id_lavorazione").isNull())
            EliminaLavorazione(lavorazioni_.at(riga, "id_lavorazione").asInteger());
    } catch (const EKvaError& e) {
        Dlg::MessaggioDlg("Errore : " + QString::fromUtf8(e.what()), Dlg::TipoInformazione, Dlg::Ok);
        // After a failed deletion the hours and the list are left as shown, and the work stays
        // focused.
        return;
    }
    correggiOreBolla();
    caricaLavorazioniFocalizzate();
}

// Deletes without asking and without the checks, which are made in EliminaLavorazioneSelezionata.
void TFrameLavorazioni::EliminaLavorazione(int idLavorazione) {
    lc::eliminaLavorazione(ConnessionePrincipale(), idLavorazione);
}

// The deletion is already written: the focused ticket shows its hours as
// they now are, without a pending change for the host's save.
void TFrameLavorazioni::correggiOreBolla() {
    const int riga = gridBolle->rigaCorrente();
    if (riga < 0) return;
    // While the flag is set, writing the cell does not mark the frame as modified; the earlier
    // value is put back at the end.
    const bool prima = caricamento_;
    caricamento_ = true;
    const bool pendente = bolle_.hasPendingUpdates();
    const QString codiceBolla = bolle_.at(riga, "codice_bolla_lavoro").asString();
    const Decimal ore = lc::oreLavorateBolla(ConnessionePrincipale(), codiceBolla);
    gridBolle->modello()->scrivi(riga, "totale_ore_lavorate", QVariant::fromValue(ore));
    // With no edits pending beforehand, the written hours are the sole change and are accepted as
    // saved. If the user had already typed a new planned date, say, committing here would mark
    // that as saved too and SalvaBolle would no longer write it, so the commit is left out.
    if (!pendente) bolle_.commitUpdates();
    caricamento_ = prima;
}

// A work that already has an end date is refused with a message. Otherwise the closing is written
// after a confirmation and the list is read again to show the new end.
void TFrameLavorazioni::ChiudiLavorazione() {
    const int riga = gridLavorazioni->rigaCorrente();
    if (riga < 0) return;
    const QString id = lavorazioni_.at(riga, "id_lavorazione").asString();
    if (!lavorazioni_.at(riga, "data_ora_fine").isNull()) {
        Dlg::MessaggioDlg("La lavorazione n°" + id + " è gia chiusa", Dlg::TipoErrore, Dlg::Ok);
        return;
    }
    if (Dlg::MessaggioDlg("Chiudere la lavorazione n° " + id, Dlg::TipoConferma, Dlg::Si | Dlg::Annulla) !=
        Dlg::EsitoSi)
        return;
    lc::chiudiLavorazioneInCorso(ConnessionePrincipale(), id.toInt());
    caricaLavorazioniFocalizzate();
}

// Closes an open ticket or reopens a closed one. The state is read once, before the question, and
// the same value words the question and goes to the write, so what is done matches what the user
// confirmed.
void TFrameLavorazioni::ApriChiudiBolla() {
    const int riga = gridBolle->rigaCorrente();
    if (riga < 0) return;
    const bool chiusa = !bolle_.at(riga, "data_fine").isNull();
    const QString domanda = chiusa ? "Aprire la Bolla di Lavoro?" : "Chiudere Bolla di Lavoro?";
    if (Dlg::MessaggioDlg(domanda, Dlg::TipoConferma, Dlg::Si | Dlg::No) != Dlg::EsitoSi) return;
    lc::apriChiudiBolla(ConnessionePrincipale(), bolle_.at(riga, "codice_bolla_lavoro").asString(), chiusa);
    AggiornaBolle();
    // The reload replaces the rows, so the focus is put back by row number, provided the list
    // still reaches that far.
    if (riga < bolle_.rowCount()) gridBolle->impostaRigaCorrente(riga);
}

// Closes or reopens the typology of a double-clicked card for this job order. The range check
// covers a click that maps to no row, and reopening is asked with a warning instead of a plain
// question.
void TFrameLavorazioni::CommutaTipologia(int riga) {
    if (riga < 0 || riga >= tipologie_.rowCount()) return;
    const bool chiusa = tipologie_.at(riga, "chiusa").asBoolean();
    const QString nome = tipologie_.at(riga, "nome_tipologia").asString();
    const QString testo = (chiusa ? "Riaprire l'attività " : "Chiudere l'attività ") + nome + " per la commessa " +
                          codiceCommessa_;
    if (Dlg::MessaggioDlg(testo, chiusa ? Dlg::TipoAttenzione : Dlg::TipoConferma, Dlg::Si | Dlg::No) !=
        Dlg::EsitoSi)
        return;
    try {
        lc::commutaTipologia(ConnessionePrincipale(), tipologie_.at(riga, "codice_commessa").asString(),
                             tipologie_.at(riga, "tipologia_lavorazione").asInteger(), chiusa);
    } catch (const EKvaError&) {
        Dlg::MessaggioDlg("Errore chiusura attività", Dlg::TipoErrore, Dlg::Ok);
    }
    // The cards are read again after a failure as well, so they show the state in the database.
    // Focus returns to the card after the reload, when caricamento_ is off again, so a focus
    // change here can reload its works.
    caricaTipologie();
    gridTipologie->impostaRigaCorrente(riga);
}
