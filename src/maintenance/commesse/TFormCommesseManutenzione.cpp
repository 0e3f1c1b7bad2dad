/*
 * Drives the window in which a maintenance job order is created, edited, launched, executed,
 * closed, reopened and printed. `testata_` holds the single header row; `legami_` ties most
 * editors to it, while revision and planned dates are copied by hand. Choosing a record leads to
 * `carica`, which reads the header, shows it, fills the grids and the work frame, and then sets
 * the buttons through `impostaStato`. Saving goes through the base form, with one more part
 * registered in the constructor. `caricamento_` is raised while code fills the editors, so that
 * only the user's changes mark the data as modified.
 */
#include "maintenance/commesse/TFormCommesseManutenzione.h"
#include "core/ControlliEdit.h"
#include "core/controlli/TbtnShortCut.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/report/StampaReport.h"
#include "core/report/TFormAnteprimaReport.h"
#include "db/Errors.h"
#include "maintenance/commesse/CommesseManutenzione.h"
#include "maintenance/commesse/TformEsecuzioneStandard.h"
#include "maintenance/definizioni/Manutenzioni.h"
#include "production/commesse/FrameLavorazioni.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace cm = commesseManutenzione;

namespace {

// Stands for "no date" in the planned date editors, as a QDateTimeEdit has no empty value.
// `mostraTestata` turns NULL into it and `dataPrevistaCambiata` turns it back into NULL.
const QDateTime cmmNessunaData(QDate(2000, 1, 1), QTime(0, 0));

// A date and time that may be empty: the minimum shows blank.
QDateTimeEdit* cmmDataOra(QWidget* parent, const char* nome) {
    auto* e = new QDateTimeEdit(parent);
    e->setObjectName(nome);
    e->setDisplayFormat("dd/MM/yyyy HH:mm");
    e->setMinimumDateTime(cmmNessunaData);
    // Qt shows this text in place of the minimum value. It must be a blank and not an empty
    // string, because an empty string turns the special text off.
    e->setSpecialValueText(" ");
    e->setCalendarPopup(true);
    return e;
}

// Gives null for a null widget as well as for one of another class, so callers need just one test
// before they use the frame.
FrameLavorazioni* cmmFrame(QWidget* w) { return dynamic_cast<FrameLavorazioni*>(w); }

}  // namespace

TFormCommesseManutenzione::TFormCommesseManutenzione(QWidget* owner) : TFormGestione(owner) {
    setObjectName("TFormCommesseManutenzione");
    setWindowTitle("Commesse di Manutenzione");
    Connection& db = ConnessionePrincipale();
    legami_ = new LegameCampi(this);
    testata_ = cm::leggiTestata(db, QString());
    // Offers articles that have a bill and at least one machine assigned. Both joins can repeat an
    // article, once per revision or machine, hence the DISTINCT.
    articoli_ = ListaLookup::crea(db,
                                  "SELECT DISTINCT a.codice_articolo, a.descrizione_articolo FROM articoli a"
                                  "  JOIN distinta_base d ON d.codice_articolo = a.codice_articolo"
                                  "  JOIN manutenzioni_x_risorse_tecnologiche m ON m.codice_articolo = a.codice_articolo"
                                  "  JOIN classi_articolo cl ON cl.codice_classe_articolo = a.codice_classe_articolo"
                                  " WHERE cl.id_tipo_classe_articolo = 1 ORDER BY a.codice_articolo",
                                  "codice_articolo", "descrizione_articolo");
    responsabili_ = manutenzioni::listaResponsabili(db);
    auto* layout = new QVBoxLayout(AreaGestione());
    creaTestata();
    layout->addWidget(gbCommessa);
    creaInferiore();
    layout->addWidget(pcInferiore, 1);

    // The inherited print action is hidden because the "Stampa" menu built below offers three
    // separate prints in its place.
    actStampa->setVisible(false);
    actElimina->setText("&Elimina Commessa");
    btnLancio = barraGestione->addAction("Lancia Commessa");
    btnLancio->setObjectName("btnLancio");
    btnChiudiCommessa = barraGestione->addAction("Chiudi Commessa");
    btnChiudiCommessa->setObjectName("btnChiudiCommessa");
    btnApriCommessa = barraGestione->addAction("Apri Commessa");
    btnApriCommessa->setObjectName("btnApriCommessa");
    auto* stampe = new QMenu("Stampa", this);
    actStampaDatiManutenzione = stampe->addAction("Dati Manutenzione");
    actStampaPickingCard = stampe->addAction("Picking Card e Bolla di Lavoro");
    actStampaFoglioIntervento = stampe->addAction("Foglio Intervento");
    QAction* menuStampe = barraGestione->addAction("Stampa");
    menuStampe->setMenu(stampe);
    connect(actStampaDatiManutenzione, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { StampaDatiManutenzione(); }); });
    connect(actStampaPickingCard, &QAction::triggered, this, [this] { eseguiProtetto([this] { StampaPickingCard(); }); });
    connect(actStampaFoglioIntervento, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { StampaFoglioIntervento(); }); });
    RegistraComponente(btnApriCommessa, "MANUTENZIONI", "Apertura Commessa Chiusa di Manutanzione");
    RegistraComponente(actNuovo, "MANUTENZIONI", "Nuova Commessa di Manutanzione");
    RegistraComponente(actElimina, "MANUTENZIONI", "Elimina Commessa Manutanzione");
    connect(btnLancio, &QAction::triggered, this, [this] { eseguiProtetto([this] { LanciaCommessa(); }); });
    connect(btnChiudiCommessa, &QAction::triggered, this, [this] { eseguiProtetto([this] { ChiudiCommessa(); }); });
    connect(btnApriCommessa, &QAction::triggered, this, [this] { eseguiProtetto([this] { ApriCommessa(); }); });

    // The shop floor's work frame fills "Riepilogo Lavorazioni".
    auto* dock = new QDockWidget("Riepilogo Lavorazioni", this);
    dock->setObjectName("dpRiepilogoLavorazioni");
    // The frame is created by its registered name, so this form depends on FrameLavorazioni and
    // not on the class that implements it. When the result is not such a frame, the window works
    // without that tab.
    frameLavorazioni = registroFinestre().creaFrame("TFrameLavorazioni", dock);
    if (FrameLavorazioni* f = cmmFrame(frameLavorazioni)) {
        dock->setWidget(frameLavorazioni);
        f->Inizializza();
        f->NascondiColonneQuantita();
        // A tab of the lower half, between the materials and the machines: docked
        // under the window it left the job order's own grids no height.
        dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
        // An empty widget as title bar removes the dock's own bar; the tab already carries the
        // title.
        dock->setTitleBarWidget(new QWidget(dock));
        pcInferiore->insertTab(1, dock, "Riepilogo Lavorazioni");
    } else {
        delete dock;
        // Cleared so that the later `cmmFrame` calls return null and skip the frame's steps.
        frameLavorazioni = nullptr;
    }
    // The registry is opened in here, so the header, the grids and the work frame have to exist by
    // now.
    creaRegistro();

    // The save keeps the address of `testata_`. Later loads assign new content to that same
    // member, so the address stays valid.
    cm::preparaSalvataggio(Salvataggio(), &testata_);
    gestione::ParteSalvataggio lavori;
    lavori.nome = "lavorazioni";
    lavori.scrivi = [this](UnitOfWork& uow, gestione::ChiaviRecord&) {
        // The lambda looks at the state when the save runs, not when it is registered. Tickets are
        // saved only for a launched job order.
        if (FrameLavorazioni* f = cmmFrame(frameLavorazioni); f && lanciata()) f->SalvaBolle();
        if (testata_.isEmpty() || !testata_.at(0, "manutenzione_straordinaria").asBoolean()) return;
        // The responsible of an extraordinary maintenance lives in its
        // definitions; the save goes on when it cannot be written.
        Savepoint sp(uow);
        // After a failed statement PostgreSQL refuses further work in the transaction until a
        // rollback. Going back to this savepoint undoes just the responsible's update and lets the
        // rest of the save commit. Errors that are not EDatabaseError are not caught here.
        try {
            cm::aggiornaResponsabile(uow.db(), testata_.at(0, "codice_articolo").asString(),
                                     testata_.value(0, "responsabile"));
            sp.release();
        } catch (const EDatabaseError& e) {
            sp.rollback();
            Dlg::MessaggioDlg("Errore Aggironamento Responsabile:" + e.messaggio(), Dlg::TipoErrore, Dlg::Ok);
        }
    };
    Salvataggio().aggiungi(lavori);
    // Filling the bound editors can raise this signal too; the flag keeps a plain load from
    // marking the record as modified.
    connect(legami_, &LegameCampi::modificato, this, [this] {
        if (!caricamento_) ImpostaDatiModificati();
    });
    legami_->impostaRowSet(&testata_);
    legami_->carica();
    impostaStato();
    // Comes after the first fill of the editors, so that the form starts unmodified whatever the
    // binding has signalled.
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

TFormCommesseManutenzione::~TFormCommesseManutenzione() {
    // The row sets are members and are destroyed before the QObject base deletes the child
    // widgets. Grids and bindings are detached first, so that none of them still points at a
    // destroyed row set.
    for (KvaGriglia* g : {gridMateriali, gridDistinta, gridRisorse}) g->impostaRowSet(nullptr);
    legami_->impostaRowSet(nullptr);
}

void TFormCommesseManutenzione::creaTestata() {
    gbCommessa = new QGroupBox("Commessa di Manutenzione", AreaGestione());
    gbCommessa->setObjectName("gbCommessa");
    gbCommessa->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* g = new QGridLayout(gbCommessa);
    auto etichetta = [this](const QString& t) { return new QLabel(t, gbCommessa); };
    auto edit = [this](const char* nome) {
        auto* e = new QLineEdit(gbCommessa);
        e->setObjectName(nome);
        return e;
    };
    editCodiceCommessa = edit("editCodiceCommessa");
    editCodiceCommessa->setReadOnly(true);
    // From here on, each call on `legami_` ties an editor to a column of `testata_`. Editors
    // without such a call are filled and read by the methods of this form.
    legami_->testo(editCodiceCommessa, "codice_commessa");
    lkArticolo = new QComboBox(gbCommessa);
    lkArticolo->setObjectName("lkArticolo");
    legami_->lookup(lkArticolo, "codice_articolo", articoli_);
    editDescrizioneArticolo = edit("editDescrizioneArticolo");
    editDescrizioneArticolo->setReadOnly(true);
    cbRevisione = new QComboBox(gbCommessa);
    cbRevisione->setObjectName("cbRevisione");
    editDescrizioneCommessa = edit("editDescrizioneCommessa");
    editDescrizioneCommessa->setMaxLength(120);
    legami_->testo(editDescrizioneCommessa, "descrizione_commessa");
    // The two planned dates are not bound through `legami_`, because their blank value has to be
    // translated to and from NULL.
    editAvvioPrevisto = cmmDataOra(gbCommessa, "editAvvioPrevisto");
    editChiusuraPrevista = cmmDataOra(gbCommessa, "editChiusuraPrevista");
    editAvvio = new KvaEditData(gbCommessa);
    editAvvio->setObjectName("editAvvio");
    legami_->data(editAvvio, "data_avvio");
    editChiusura = new KvaEditData(gbCommessa);
    editChiusura->setObjectName("editChiusura");
    legami_->data(editChiusura, "data_chiusura");
    cbChiusa = new QCheckBox("Chiusa", gbCommessa);
    cbChiusa->setObjectName("cbChiusa");
    // The box just shows the flag; the user changes it through "Chiudi Commessa" and "Apri
    // Commessa", which ask for confirmation and update the database.
    cbChiusa->setEnabled(false);
    legami_->booleano(cbChiusa, "chiusa");
    cbPreavvisoNotificato = new QCheckBox("Preavviso Notificato", gbCommessa);
    cbPreavvisoNotificato->setObjectName("cbPreavvisoNotificato");
    legami_->booleano(cbPreavvisoNotificato, "preavviso_notificato");
    lkResponsabile = new QComboBox(gbCommessa);
    lkResponsabile->setObjectName("lkResponsabile");
    legami_->lookup(lkResponsabile, "responsabile", responsabili_);
    editNomeResponsabile = edit("editNomeResponsabile");
    editNomeResponsabile->setReadOnly(true);
    memoNote = new QPlainTextEdit(gbCommessa);
    memoNote->setObjectName("memoNote");
    legami_->testoLungo(memoNote, "note_commessa");
    btnEsecuzioneStandard = new QPushButton("Esecuzione Standard", gbCommessa);
    btnEsecuzioneStandard->setObjectName("btnEsecuzioneStandard");

    g->addWidget(etichetta("Commessa"), 0, 0);
    g->addWidget(editCodiceCommessa, 0, 1);
    g->addWidget(etichetta("Cod. Articolo"), 0, 2);
    g->addWidget(lkArticolo, 0, 3);
    g->addWidget(editDescrizioneArticolo, 0, 4);
    g->addWidget(etichetta("Rev."), 0, 5);
    g->addWidget(cbRevisione, 0, 6);
    // Opens the maintenance's definition.
    auto* scorciatoia = new TbtnShortCut(gbCommessa, lkArticolo, [this](TbtnShortCut*) {
        eseguiProtetto([this] {
            if (testata_.isEmpty() || testata_.at(0, "codice_articolo").asString().isEmpty()) return;
            // The cast gives null when the opened window is not a TFormGestione, and then nothing
            // is positioned.
            if (auto* f = qobject_cast<TFormGestione*>(registroFinestre().apri("TFormManutenzioni", this)))
                f->PosizionaSuRecord("codice_articolo", testata_.value(0, "codice_articolo"), 1);
        });
    });
    scorciatoia->setObjectName("btnShortCutArticolo");
    g->addWidget(etichetta("Descrizione Commessa"), 1, 0);
    g->addWidget(editDescrizioneCommessa, 1, 1, 1, 6);
    g->addWidget(etichetta("Date Previste  Avvio"), 2, 0);
    g->addWidget(editAvvioPrevisto, 2, 1);
    g->addWidget(etichetta("Chiusura"), 2, 2);
    g->addWidget(editChiusuraPrevista, 2, 3);
    g->addWidget(etichetta("Date Effettive  Avvio"), 3, 0);
    g->addWidget(editAvvio, 3, 1);
    g->addWidget(etichetta("Chiusura"), 3, 2);
    g->addWidget(editChiusura, 3, 3);
    g->addWidget(cbChiusa, 3, 4);
    g->addWidget(etichetta("Responsabile"), 4, 0);
    g->addWidget(lkResponsabile, 4, 1);
    g->addWidget(editNomeResponsabile, 4, 2, 1, 2);
    g->addWidget(cbPreavvisoNotificato, 4, 4);
    g->addWidget(btnEsecuzioneStandard, 4, 6);
    g->addWidget(etichetta("Note"), 0, 7);
    g->addWidget(memoNote, 1, 7, 4, 1);
    g->setColumnStretch(7, 1);

    // `articoloCambiato` takes the article from `testata_`, not from the combo box, so it counts
    // on the lookup binding, set up earlier, having stored the choice already.
    connect(lkArticolo, &QComboBox::currentIndexChanged, this, [this] {
        if (!caricamento_) eseguiProtetto([this] { articoloCambiato(); });
    });
    connect(cbRevisione, &QComboBox::currentIndexChanged, this, [this] {
        // Clearing and refilling the list also changes the index. Without this test, showing a
        // record would overwrite its revision with a passing value.
        if (caricamento_ || testata_.isEmpty()) return;
        const QVariant r = cbRevisione->currentData();
        testata_.setValue(0, "revisione_articolo", r);
        ImpostaDatiModificati();
    });
    connect(lkResponsabile, &QComboBox::currentIndexChanged, this, [this] {
        // Needs no loading guard, as it only shows the name that belongs to the code; the binding
        // takes care of the column itself.
        editNomeResponsabile->setText(responsabili_->descrizioneDi(lkResponsabile->currentData()));
    });
    connect(editAvvioPrevisto, &QDateTimeEdit::dateTimeChanged, this,
            [this] { dataPrevistaCambiata(editAvvioPrevisto, "data_avvio_previsto"); });
    connect(editChiusuraPrevista, &QDateTimeEdit::dateTimeChanged, this,
            [this] { dataPrevistaCambiata(editChiusuraPrevista, "data_chiusura_prevista"); });
    connect(btnEsecuzioneStandard, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { EsecuzioneStandard(); }); });
}

void TFormCommesseManutenzione::creaInferiore() {
    pcInferiore = new QTabWidget(AreaGestione());
    pcInferiore->setObjectName("pcInferiore");
    auto* movimenti = new QWidget;
    auto* v = new QVBoxLayout(movimenti);
    // Each grid is given the address of a member row set. Later reloads replace the content
    // through the grid's model, and other methods can test the same member, as `ChiudiCommessa`
    // does with `materiali_`.
    auto griglia = [](QWidget* parent, const char* nome, RowSet* righe) {
        auto* g = new KvaGriglia(parent, nome);
        g->impostaRowSet(righe);
        return g;
    };
    gridMateriali = griglia(movimenti, "Materiali Utilizzati", &materiali_);
    gridMateriali->modello()->impostaColonne(
        {colonnaGriglia("codice_articolo", "Codice Articolo", 120), colonnaGriglia("revisione_articolo", "Rev.", 40),
         colonnaGriglia("descrizione_articolo", "Descrizione Articolo", 240),
         colonnaGriglia("quantita_movimento", "Quantità", 80), colonnaGriglia("codice_magazzino", "Magazzino", 80)});
    auto* riga = new QHBoxLayout;
    riga->addWidget(gridMateriali, 1);
    auto* pulsanti = new QVBoxLayout;
    btnPrelievi = new QPushButton("Prelievi Magazzino", movimenti);
    btnPrelievi->setObjectName("btnPrelievi");
    btnRiversamenti = new QPushButton("Riversamenti Magazzino", movimenti);
    btnRiversamenti->setObjectName("btnRiversamenti");
    // Hidden while the shop floor's picking dialog is not registered.
    const bool movimentiInterni = registroFinestre().haFinestra("TFormPrelieviRiversamenti");
    btnPrelievi->setVisible(movimentiInterni);
    btnRiversamenti->setVisible(movimentiInterni);
    pulsanti->addWidget(btnPrelievi);
    pulsanti->addWidget(btnRiversamenti);
    pulsanti->addStretch();
    riga->addLayout(pulsanti);
    v->addLayout(riga, 1);

    gridDistinta = griglia(movimenti, "Materiali in distinta", &distinta_);
    gridDistinta->modello()->impostaColonne(
        {colonnaGriglia("codice_articolo", "Codice Articolo", 120), colonnaGriglia("revisione_articolo", "Rev", 40),
         colonnaGriglia("descrizione_articolo", "Descrizione Articolo", 240), colonnaGriglia("quantita", "Quantità", 80),
         colonnaGriglia("fase", "Fase", 50), colonnaGriglia("magazzino_destinazione", "Magazzino", 80),
         colonnaGriglia("tracciabile", "TK", 30)});
    auto* rigaDistinta = new QHBoxLayout;
    rigaDistinta->addWidget(gridDistinta, 1);
    btnCaricaDistinta = new QPushButton("Carica Distinta ", movimenti);
    btnCaricaDistinta->setObjectName("btnCaricaDistinta");
    auto* colonna = new QVBoxLayout;
    colonna->addWidget(btnCaricaDistinta);
    colonna->addStretch();
    rigaDistinta->addLayout(colonna);
    v->addLayout(rigaDistinta, 1);
    pcInferiore->addTab(movimenti, "Movimenti Magazzino");

    auto* macchine = new QWidget;
    gridRisorse = griglia(macchine, "gridRisorse", &risorse_);
    gridRisorse->modello()->impostaColonne({colonnaGriglia("codice_risorsa_tecnologica", "Codice", 110),
                                            colonnaGriglia("descrizione_risorsa_tecnologica", "Descrizione", 300)});
    (new QVBoxLayout(macchine))->addWidget(gridRisorse);
    // This tab is second for now. The constructor later inserts the work frame at index 1, which
    // moves the machines to index 2.
    pcInferiore->addTab(macchine, "Risorse Tecnologiche Impegnate");

    connect(btnPrelievi, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { PrelieviMagazzino(); }); });
    connect(btnRiversamenti, &QPushButton::clicked, this,
            [this] { eseguiProtetto([this] { RiversamentiMagazzino(); }); });
    connect(btnCaricaDistinta, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { CaricaDistinta(); }); });
}

void TFormCommesseManutenzione::creaRegistro() {
    TFrameRegistroSpalla* r = frameRegistroCommesse = aggiungiRegistro(
        "Registro Commesse", "dockRegistroCommesse", "frameRegistroCommesse", Qt::LeftDockWidgetArea);
    cbTipologia = new QComboBox;
    cbTipologia->setObjectName("cbTipologia");
    // The combo box follows the order of `cm::tipologie()`, and `ImpostaTipologia` uses the combo
    // index directly as an index into that list.
    for (const cm::Tipologia& t : cm::tipologie()) cbTipologia->addItem(t.didascalia);
    mettiSopraRegistro("dockRegistroCommesse", cbTipologia);
    r->Inizializza(true);
    r->Applica(cm::registroCommesse());
    AssociatedRegistroPrincipale = r;
    r->Apri();
    // Connected after the items are added and the registry is open. Adding the first item selects
    // it, which would otherwise run `ImpostaTipologia` during construction.
    connect(cbTipologia, &QComboBox::currentIndexChanged, this,
            [this](int i) { eseguiProtetto([this, i] { ImpostaTipologia(i); }); });
}

void TFormCommesseManutenzione::ImpostaTipologia(int indice) {
    // Also drops the -1 that a combo box reports when nothing is selected.
    if (indice < 0 || indice >= cm::tipologie().size()) return;
    // Code such as `riposiziona` calls this method directly. Changing the combo triggers the
    // signal, and that second call does the filtering; returning here avoids a second refresh.
    // When the combo already shows the index, the filter is refreshed at once.
    if (cbTipologia->currentIndex() != indice) {
        cbTipologia->setCurrentIndex(indice);   // comes back here
        return;
    }
    // The fixed condition has to be in place before the refresh, which reads the registry again
    // with it.
    frameRegistroCommesse->ImpostaCondizioneFissa(cm::tipologie().at(indice).condizione);
    frameRegistroCommesse->RefreshFiltro();
}

// ---- state of the loaded job order -------------------------------------------------------------

bool TFormCommesseManutenzione::chiusa() const { return !testata_.isEmpty() && testata_.at(0, "chiusa").asBoolean(); }

// False also when no header row is loaded, so callers need no test of their own.
bool TFormCommesseManutenzione::lanciata() const {
    return !testata_.isEmpty() && testata_.at(0, "commessa_lanciata").asBoolean();
}

// Derives the buttons from three facts: saved, closed, launched. A saved order not yet launched
// offers "Lancia Commessa"; once launched it offers closing, withdrawals, returns and the standard
// execution; once closed it offers reopening and the maintenance data print. It has to run after
// each load, as nothing else keeps the buttons in step with the row.
void TFormCommesseManutenzione::impostaStato() {
    const bool c = chiusa();
    const bool l = lanciata();
    const bool salvata = !codice_.isEmpty() && !gestione::eProvvisoria(codice_);
    if (salvata) setWindowTitle("Commessa n° " + codice_ + (c ? " Chiusa" : ""));
    KvaDBUtils::BloccaControlli(gbCommessa, c);
    btnChiudiCommessa->setEnabled(salvata && !c && l);
    btnApriCommessa->setEnabled(salvata && c);
    btnLancio->setEnabled(salvata && !c && !l);
    btnPrelievi->setEnabled(!c && l);
    btnRiversamenti->setEnabled(!c && l);
    // This button lies inside `gbCommessa`, so it is set after `BloccaControlli` has dealt with
    // the whole group; in the reverse order the group's state could override this rule.
    btnEsecuzioneStandard->setEnabled(!c && l);
    actStampaDatiManutenzione->setEnabled(c);
    if (FrameLavorazioni* f = cmmFrame(frameLavorazioni)) f->AbilitaModifiche(!c && l ? 1 : 0);
}

void TFormCommesseManutenzione::mostraTestata() {
    // From here to the end of the method the change handlers stay quiet; otherwise filling the
    // lists and dates would write back into the row being shown.
    caricamento_ = true;
    legami_->impostaRowSet(&testata_);
    legami_->carica();
    const QString articolo = testata_.isEmpty() ? QString() : testata_.at(0, "codice_articolo").asString();
    editDescrizioneArticolo->setText(articoli_->descrizioneDi(articolo));
    cbRevisione->clear();
    for (int r : cm::revisioni(ConnessionePrincipale(), articolo)) cbRevisione->addItem(QString::number(r), r);
    // A stored revision that the article no longer offers gives -1 from `findData`, and the box
    // shows no selection while the row keeps its value.
    if (!testata_.isEmpty())
        cbRevisione->setCurrentIndex(cbRevisione->findData(testata_.at(0, "revisione_articolo").asInteger()));
    for (auto [edit, colonna] : {std::pair{editAvvioPrevisto, "data_avvio_previsto"},
                                 std::pair{editChiusuraPrevista, "data_chiusura_prevista"}}) {
        const QDateTime d = testata_.isEmpty() ? QDateTime() : testata_.at(0, colonna).asDateTime();
        edit->setDateTime(d.isValid() ? d : cmmNessunaData);
    }
    // Set explicitly, since the index signal does not fire when two records in a row have the same
    // responsible.
    editNomeResponsabile->setText(responsabili_->descrizioneDi(lkResponsabile->currentData()));
    caricamento_ = false;
}

void TFormCommesseManutenzione::caricaDettagli() {
    Connection& db = ConnessionePrincipale();
    const QString articolo = testata_.isEmpty() ? QString() : testata_.at(0, "codice_articolo").asString();
    gridRisorse->modello()->sostituisci(cm::risorse(db, articolo));
    // Open and closed job orders read their materials differently, so `testata_` must already
    // belong to `codice_` when this method runs.
    gridMateriali->modello()->sostituisci(cm::materialiInLavorazione(db, codice_, chiusa()));
    gridDistinta->modello()->sostituisci(cm::materialiDistinta(db, codice_));
    if (FrameLavorazioni* f = cmmFrame(frameLavorazioni)) f->CaricaLavorazioni(true, codice_);
}

// The single way in for an existing job order, and with an empty code also the way to clear the
// window. It leaves the modified mark and the form state alone; callers that need them reset do it
// themselves.
void TFormCommesseManutenzione::carica(const QString& codice) {
    codice_ = codice;
    // The movement id belongs to the job order shown before and must not be carried over to the
    // next one.
    idMovimento_ = 0;
    // The binding is detached while the row set is replaced, so that no editor works on a row that
    // is going away; `mostraTestata` attaches it again.
    legami_->impostaRowSet(nullptr);
    testata_ = cm::leggiTestata(ConnessionePrincipale(), codice);
    mostraTestata();
    caricaDettagli();
    impostaStato();
}

void TFormCommesseManutenzione::articoloCambiato() {
    if (testata_.isEmpty()) return;
    const QString articolo = testata_.at(0, "codice_articolo").asString();
    editDescrizioneArticolo->setText(articoli_->descrizioneDi(articolo));
    if (articolo.isEmpty()) return;
    // Covers the refill of the revisions. Since the combo's handler is silenced, the chosen
    // revision is written to the row by hand further down.
    caricamento_ = true;
    cbRevisione->clear();
    const QList<int> rev = cm::revisioni(ConnessionePrincipale(), articolo);
    for (int r : rev) cbRevisione->addItem(QString::number(r), r);
    // The first revision offered becomes the default: with a list of 3, 2, 1 the box shows 3 and
    // the row gets 3. With an empty list the box has no selection and the column becomes NULL.
    cbRevisione->setCurrentIndex(rev.isEmpty() ? -1 : 0);
    caricamento_ = false;
    testata_.setValue(0, "revisione_articolo", rev.isEmpty() ? QVariant() : QVariant(rev.first()));
    // The machines depend on the article alone and can be shown before saving. The material grids
    // are read by job order code and stay as they are.
    gridRisorse->modello()->sostituisci(cm::risorse(ConnessionePrincipale(), articolo));
    ImpostaDatiModificati();
}

void TFormCommesseManutenzione::dataPrevistaCambiata(QDateTimeEdit* edit, const char* colonna) {
    if (caricamento_ || testata_.isEmpty()) return;
    const QDateTime d = edit->dateTime();
    // An editor put back to 01/01/2000 00:00 looks blank and stores NULL; any other value is
    // stored as it is.
    testata_.setValue(0, colonna, d == cmmNessunaData ? QVariant() : QVariant(d));
    ImpostaDatiModificati();
}

// ---- the form protocol -------------------------------------------------------------------------

void TFormCommesseManutenzione::ApriPerModifica(const ParametriGestione& Parametri) {
    // Asked before the base method runs, so that a request refused in the present state leaves the
    // record on screen untouched.
    if (!gestione::caricamentoAmmesso(Stato())) return;
    TFormGestione::ApriPerModifica(Parametri);
    carica(Campo(Parametri.value(0)).asString());
    // The load comes first and the reset last, so changes signalled while loading do not survive.
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

bool TFormCommesseManutenzione::actNuovoExecute() {
    // The base method can refuse, and then the current record stays loaded.
    if (!TFormGestione::actNuovoExecute()) return false;
    ApriPerInserimento({QString()});
    return true;
}

void TFormCommesseManutenzione::ApriPerInserimento(const ParametriGestione& Parametri) {
    TFormGestione::ApriPerInserimento(Parametri);
    // The provisional key marks a record that is not in the database yet. `impostaStato`,
    // `salvaDati` and the delete recognise it through `eProvvisoria`.
    codice_ = gestione::ChiaveProvvisoria;
    idMovimento_ = 0;
    legami_->impostaRowSet(nullptr);
    testata_ = cm::leggiTestata(ConnessionePrincipale(), QString());
    cm::nuovaTestata(testata_);
    mostraTestata();
    caricaDettagli();
    impostaStato();
    // Must follow `mostraTestata` and `impostaStato`: the latter leaves the title alone for a
    // provisional code, so the title of the previous job order would remain.
    setWindowTitle("Nuova Commessa di Manutenzione");
    pcInferiore->setCurrentIndex(0);
    SetDatiModificati(false);
    // Set last, because loading the empty record must not count as an edit while the form still
    // has to know that it is inserting.
    SetStato(fgAfterInsert);
    if (isVisible()) KvaDBUtils::LampeggiaControllo(editDescrizioneCommessa);
}

void TFormCommesseManutenzione::salvaDati() {
    // Text still being typed reaches `testata_` only when its editor is confirmed; without this
    // step the checks and the save would use the old value.
    legami_->confermaEditorAttivo();
    Connection& db = ConnessionePrincipale();
    const QString errore = cm::controllaDati(db, testata_);
    if (!errore.isEmpty()) throw EKvaValidation(errore);
    // Runs only for a job order already stored that has no actual start yet. A failure is shown to
    // the user and does not stop the save, unlike a failed check above.
    if (testata_.value(0, "data_avvio").isNull() && !gestione::eProvvisoria(codice_)) {
        try {
            cm::calcolaDateEffettive(db, testata_);
        } catch (const EKvaError& e) {
            Dlg::MessaggioDlg("Errore Calcolo durata:" + e.messaggio(), Dlg::TipoErrore, Dlg::Ok);
        }
    }
    TFormGestione::salvaDati();
}

void TFormCommesseManutenzione::AnnullaModifiche() {
    TFormGestione::AnnullaModifiche();
    SetDatiModificati(false);
    // The state is reset before the reload because `ApriPerModifica` asks `caricamentoAmmesso`
    // about it, and could refuse while the form still counts as being edited.
    SetStato(fgIniziale);
    // A record never saved has nothing to go back to, so the window is cleared; a stored one is
    // read again through the registry.
    if (gestione::eProvvisoria(codice_) || codice_.isEmpty()) carica(QString());
    else frameRegistroCommesse->RicaricaEPosiziona("codice_commessa", codice_);
}

bool TFormCommesseManutenzione::actEliminaExecute() {
    if (!TFormGestione::actEliminaExecute()) return false;
    // Worked out before the pending save is cancelled, while the form state still tells whether
    // the record is new.
    const bool nuova = Stato() == fgAfterInsert || gestione::eProvvisoria(codice_);
    if (DatiModificati()) Salvataggio().annulla();
    if (nuova) {
        carica(QString());
        SetDatiModificati(false);
        SetStato(fgIniziale);
        return true;
    }
    Connection& db = ConnessionePrincipale();
    // Finds out whether the job order belongs to a plan, taking the link with the lowest `id_ppp`.
    // A level other than 0 means a child order, 0 the main one, whose deletion involves the plan;
    // the extra question says which.
    const RowSet legame = db.query("SELECT id_ppp, livello_legame FROM legami_pianificazione"
                                   " WHERE codice_commessa = :c ORDER BY id_ppp LIMIT 1",
                                   {{"c", codice_}});
    if (!legame.isEmpty() && legame.at(0, "id_ppp").asInteger() > 0) {
        const QString testo = legame.at(0, "livello_legame").asInteger() != 0
                                  ? QStringLiteral("Commessa Figlia di Pianificazione")
                                  : QStringLiteral("Commessa Principale, Eliminazione della Pianificazione");
        if (Dlg::MessaggioDlg("Eliminare?\r" + testo, Dlg::TipoAttenzione, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
            return false;
    }
    // Remembered before the deletion, as the refresh changes the registry's rows.
    const int riga = frameRegistroCommesse->RigaCorrente();
    cm::elimina(db, codice_, testata_.isEmpty() ? QVariant() : testata_.value(0, "versione"));
    frameRegistroCommesse->RefreshFiltro();
    // The loading is completed first, so that the row count used to choose the new position covers
    // the whole registry.
    frameRegistroCommesse->CompletaCaricamento();
    const int righe = frameRegistroCommesse->GetQueryRegistro().rowCount();
    if (righe == 0) carica(QString());
    else frameRegistroCommesse->FocalizzaRiga(std::min(riga, righe - 1));
    SetDatiModificati(false);
    SetStato(fgIniziale);
    return true;
}

// ---- launch, close, reopen ---------------------------------------------------------------------

void TFormCommesseManutenzione::riposiziona(int tipologia) {
    // Copied because refreshing the filter may load another job order and so change `codice_`.
    const QString codice = codice_;
    ImpostaTipologia(tipologia);
    frameRegistroCommesse->RicaricaEPosiziona("codice_commessa", codice);
    // Also when the registry shows the row already: tickets and materials changed.
    carica(codice);
}

void TFormCommesseManutenzione::LanciaCommessa() {
    // Pending edits are saved first, since the launch works on the stored job order and receives
    // the version held in `testata_`.
    if (DatiModificati()) salvaDati();
    if (testata_.isEmpty()) return;
    if (testata_.value(0, "data_avvio_previsto").isNull()) throw EKvaValidation(cm::ErroreDataAvvio);
    // Without phases in the bill there would be nothing to make tickets from. This is checked
    // before the question, so the user is not asked to confirm something that cannot be done.
    if (cm::fasiDistinta(ConnessionePrincipale(), testata_.at(0, "codice_articolo").asString(),
                         testata_.at(0, "revisione_articolo").asInteger())
            .isEmpty())
        throw EKvaValidation(cm::ErroreNessunaFase);
    if (Dlg::MessaggioDlg("Creare gli staccati per la commessa?", Dlg::TipoConferma, Dlg::Si | Dlg::No) !=
        Dlg::EsitoSi)
        return;
    cm::lancia(ConnessionePrincipale(), codice_, testata_.value(0, "versione"));
    // Index 2 is the list used for a job order that is launched or reopened, index 1 the one used
    // after closing.
    riposiziona(2);
}

void TFormCommesseManutenzione::ChiudiCommessa() {
    if (chiusa() || testata_.isEmpty()) return;
    if (Dlg::MessaggioDlg("Attenzione! Dopo la chiusura non sarà più possibile\r\neffettuare alcun "
                          "prelievo/riversamento per la Commessa.\r\nContinuare?",
                          Dlg::TipoConferma, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    // Up to three questions follow one another, and the last two appear only when tickets or
    // materials are missing. Any answer other than yes leaves the job order as it is.
    if (!lanciata() && Dlg::MessaggioDlg("Non ci sono Bolle di Lavoro per questa \r\nCommessa.\r\nChiudere la commessa?",
                                         Dlg::TipoAttenzione, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    if (materiali_.isEmpty() &&
        Dlg::MessaggioDlg("Non è stato effettuato nessun prelievo di Magazzino\r\nProcedere con la Chiusura della "
                          "Commessa?",
                          Dlg::TipoConferma, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    Connection& db = ConnessionePrincipale();
    cm::chiudi(db, codice_, testata_.value(0, "versione"), idMovimento_);
    // The closing has been carried out by the call above. A scheduling error is therefore only
    // reported, and the window still moves on to show the closed job order.
    try {
        cm::ricalcolaScheduling(db, codice_);
    } catch (const EKvaError& e) {
        Dlg::MessaggioDlg(cm::PrefissoErroreScheduling + e.messaggio(), Dlg::TipoErrore, Dlg::Ok);
    }
    SetDatiModificati(false);
    SetStato(fgIniziale);
    riposiziona(1);
}

void TFormCommesseManutenzione::ApriCommessa() {
    if (!chiusa()) return;
    // Three buttons but two outcomes: No and Annulla both leave the job order closed.
    if (Dlg::MessaggioDlg("Confermi l'apertura della Commessa " + codice_ + " ?", Dlg::TipoConferma,
                          Dlg::Si | Dlg::No | Dlg::Annulla) != Dlg::EsitoSi)
        return;
    cm::riapri(ConnessionePrincipale(), codice_, testata_.value(0, "versione"));
    riposiziona(2);
}

// ---- materials and standard execution ----------------------------------------------------------

void TFormCommesseManutenzione::CaricaDistinta() {
    if (distinta_.isEmpty()) return;
    // `idMovimento_` is shared with the closing, which passes it on too; `carica` sets it back to
    // 0 when a job order is loaded.
    cm::caricaDistinta(ConnessionePrincipale(), codice_, testata_.value(0, "versione"), idMovimento_);
    gridMateriali->modello()->sostituisci(cm::materialiInLavorazione(ConnessionePrincipale(), codice_, false));
    Dlg::MessaggioDlg("Distinta Prelevata ", Dlg::TipoInformazione, Dlg::Ok);
}

// Opens a dialog known here only by its registered name, calls its `metodo`, and reads the
// materials again if the user confirms. Returns true just for a confirmed dialog; one that cannot
// be created or opened gives false with no message.
bool TFormCommesseManutenzione::apriMovimentiInterni(const char* metodo, const char* tipo) {
    QWidget* w = registroFinestre().crea("TFormPrelieviRiversamenti", this);
    auto* dialogo = qobject_cast<QDialog*>(w);
    if (!dialogo) {
        delete w;
        return false;
    }
    bool aperto = false;
    // Called by name through Qt's meta-object system, so the method must be invokable, take a
    // QVariantList and return bool. If no such method is found, `aperto` stays false and the
    // dialog is not shown.
    QMetaObject::invokeMethod(dialogo, metodo, Q_RETURN_ARG(bool, aperto),
                              Q_ARG(QVariantList, (QVariantList{0, codice_, QString(tipo)})));
    const bool confermato = aperto && dialogo->exec() == QDialog::Accepted;
    // Deleted here because `exec` leaves the dialog alive and its parent, this form, would keep it
    // until the window closes.
    delete dialogo;
    if (confermato)
        gridMateriali->modello()->sostituisci(cm::materialiInLavorazione(ConnessionePrincipale(), codice_, false));
    return confermato;
}

void TFormCommesseManutenzione::PrelieviMagazzino() {
    // Movements refer to the stored job order, so unsaved edits have to be saved first. The next
    // test covers a window with no stored job order at all.
    if (Stato() == fgInEdit || Stato() == fgAfterInsert) {
        Dlg::MessaggioDlg("Prima di prelevare è necessario Salvare la Commessa di \r\nManutenzione.",
                          Dlg::TipoAttenzione, Dlg::Ok);
        return;
    }
    if (codice_.isEmpty() || gestione::eProvvisoria(codice_)) {
        Dlg::MessaggioDlg("Prima di prelevare, creare una commessa di manutenzione", Dlg::TipoAttenzione, Dlg::Ok);
        return;
    }
    if (apriMovimentiInterni("ApriPerPrelievo", "P")) btnRiversamenti->setEnabled(true);
}

void TFormCommesseManutenzione::RiversamentiMagazzino() { apriMovimentiInterni("ApriPerRiversamento", "R"); }

void TFormCommesseManutenzione::EsecuzioneStandard() {
    const QVariant responsabile = testata_.isEmpty() ? QVariant() : testata_.value(0, "responsabile");
    // Tested as text so that NULL and blanks are both refused before the value is turned into a
    // number for the dialog.
    if (Campo(responsabile).asString().trimmed().isEmpty()) {
        Dlg::MessaggioDlg("SELEZIONARE IL RESPONSABILE", Dlg::TipoAttenzione, Dlg::Ok);
        return;
    }
    TformEsecuzioneStandard dialogo(this);
    dialogo.CodiceCommessa = codice_;
    dialogo.ImpostaResponsabile(Campo(responsabile).asInteger());
    if (dialogo.exec() != QDialog::Accepted) return;
    if (FrameLavorazioni* f = cmmFrame(frameLavorazioni)) f->AggiornaDopoAvanzamento();
    // The works just recorded can change the actual dates, so these are computed again into
    // `testata_` and then shown.
    cm::calcolaDateEffettive(ConnessionePrincipale(), testata_);
    mostraTestata();
    // `mostraTestata` silences the change handlers, so the new dates have to be marked as modified
    // explicitly for the user to save them.
    ImpostaDatiModificati();
}

// ---- prints ------------------------------------------------------------------------------------

void TFormCommesseManutenzione::preparaStampa() {
    Connection& db = ConnessionePrincipale();
    // Kept in a member because the report holds addresses into it: a local Dataset would be gone
    // before the preview reads it. Reading again at each print also picks up what has changed in
    // the database since the load.
    stampa_ = stampeCommessaManutenzione::leggi(db, codice_);
    stampeCommessaManutenzione::prepara(db, report_, stampa_);
}

void TFormCommesseManutenzione::StampaDatiManutenzione() {
    // Repeats the rule of `impostaStato`, which enables this print only for a closed job order,
    // for calls that do not come from the menu.
    if (!chiusa()) return;
    preparaStampa();
    StampaReport(&report_, stampeCommessaManutenzione::ReportDatiManutenzione, true, false);
}

void TFormCommesseManutenzione::StampaPickingCard() {
    preparaStampa();
    // The template is loaded here and not by `StampaReport`, because its pages must exist before
    // one of them can be hidden.
    KvaDBUtils::CaricaReport(report_, stampeCommessaManutenzione::ReportPickingCard);
    // An extraordinary maintenance has no task list to pick for.
    const bool straordinaria = !testata_.isEmpty() && testata_.at(0, "manutenzione_straordinaria").asBoolean();
    // Page 0 is the picking page. It is hidden only if another page exists, so the preview is not
    // left without pages.
    if (straordinaria && report_.NumeroPagine() > 1) report_.ImpostaPaginaVisibile(0, false);
    TFormAnteprimaReport::Mostra(report_, this);
}

void TFormCommesseManutenzione::StampaFoglioIntervento() {
    preparaStampa();
    StampaReport(&report_, stampeCommessaManutenzione::ReportFoglioIntervento, true, false);
}
