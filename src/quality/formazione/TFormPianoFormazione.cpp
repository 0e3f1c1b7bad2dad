/*
 * Window for editing a training plan revision, with its courses, the activities and attendees of
 * one course, the prints and the server-made new revision. The data sits in dati_, whose row sets
 * the grids and field bindings point into; the database work is left to the pianoFormazione
 * functions. Picking a plan or revision in a side registry leads to caricaRevisione, which reloads
 * dati_ and lets mostra refresh the widgets, while a change of course row goes through
 * corsoCambiato. Field bindings are detached before the rows under them are reloaded and attached
 * again afterwards. silenzioso_ mutes the row handlers while the code itself moves a row, and
 * solaLettura_, worked out again on each mostra, blocks changes to a plan that may not be
 * modified.
 */
#include "quality/formazione/TFormPianoFormazione.h"
#include "core/ControlliEdit.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/PannelloAutoNascosto.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/EditorLookup.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "core/report/LogoReport.h"
#include "risorse/Aree.h"
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace pf = pianoFormazione;

namespace {

// Builds a titled box with a grid and its navigation bar, handing both back through the reference
// parameters. The box has no parent yet, so the caller must place it in a layout or splitter that
// takes it over. Object names derive from nome: "Corsi" gives gridCorsi and
// FrameNavBarGrigliaCorsi.
QWidget* pfGrigliaConBarra(const QString& titolo, const QString& nome, KvaGriglia*& griglia,
                           TFrameNavBarGriglia*& barra) {
    auto* gruppo = new QGroupBox(titolo);
    gruppo->setObjectName(nome);
    auto* l = new QHBoxLayout(gruppo);
    griglia = new KvaGriglia(gruppo, "grid" + nome);
    barra = new TFrameNavBarGriglia(gruppo);
    barra->setObjectName("FrameNavBarGriglia" + nome);
    barra->ImpostaGriglia(griglia);
    barra->ImpostaTitoloStampa(titolo);
    l->addWidget(griglia, 1);
    l->addWidget(barra);
    return gruppo;
}

}  // namespace

// The order matters: the lookup lists and dati_ must be ready before the crea methods bind widgets
// to them, and the registries come after the editing area because opening them can already lead to
// a load.
TFormPianoFormazione::TFormPianoFormazione(QWidget* owner) : TFormGestione(owner) {
    setObjectName("TFormPianoFormazione");
    setWindowTitle(pf::TitoloFinestra);
    Connection& db = ConnessionePrincipale();
    legamiPiano_ = new LegameCampi(this);
    legamiAttivita_ = new LegameCampi(this);
    societa_ = pf::listaSocieta(db);
    operatori_ = pf::listaOperatori(db);
    // Loaded with id -1 so the row sets exist before grids and fields are bound; deleting the last
    // plan loads the same id.
    pf::carica(db, dati_, -1);

    auto* layout = new QVBoxLayout(AreaGestione());
    creaPiano();
    layout->addWidget(gbPiano);
    auto* divisore = new QSplitter(Qt::Vertical, AreaGestione());
    divisore->addWidget(creaCorsi());
    divisore->addWidget(creaAttivita());
    divisore->addWidget(creaDestinatari());
    layout->addWidget(divisore, 1);
    creaRegistri();
    // Refers to the dock by the object name given in creaRegistri, so the two strings must stay
    // equal.
    PannelloAutoNascosto::Dichiara(this, {{"dockRegistroOperatori", Qt::RightDockWidgetArea}});
    creaAzioni();
    mostra();
    // Cleared last, since building and showing the widgets may have raised change signals that
    // mark the form as modified.
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

// dati_ is a member and dies before the child widgets, which the QWidget base destructor deletes
// later. Detaching here keeps grids and bindings from reaching row sets that no longer exist.
TFormPianoFormazione::~TFormPianoFormazione() {
    gridCorsi->impostaRowSet(nullptr);
    gridAttivita->impostaRowSet(nullptr);
    gridDestinatari->impostaRowSet(nullptr);
    legamiPiano_->impostaRowSet(nullptr);
    legamiAttivita_->impostaRowSet(nullptr);
}

// ---- building ----------------------------------------------------------------------------

void TFormPianoFormazione::creaPiano() {
    gbPiano = new QGroupBox("Piano Formazione", AreaGestione());
    gbPiano->setObjectName("dpPianoFormazione");
    auto* l = new QHBoxLayout(gbPiano);
    // Adds a label and its editor to the row and returns the label, which is then passed on to the
    // binding. The fields therefore appear in the order of the binding calls below.
    auto campo = [&](const QString& testo, QWidget* w) {
        auto* e = new QLabel(testo, gbPiano);
        l->addWidget(e);
        l->addWidget(w);
        return e;
    };
    editId = new QLineEdit(gbPiano);
    editId->setObjectName("editIdPiano");
    // Id and revision are shown but not typed: the id is assigned by the save, and a new plan
    // starts at revision 0.
    editId->setReadOnly(true);
    editRevisione = new QLineEdit(gbPiano);
    editRevisione->setObjectName("editRevisione");
    editRevisione->setReadOnly(true);
    editAnno = new QLineEdit(gbPiano);
    editAnno->setObjectName("editAnno");
    editDataRevisione = new KvaEditData(gbPiano);
    editDataRevisione->setObjectName("editDataRevisione");
    editBudget = new QLineEdit(gbPiano);
    editBudget->setObjectName("editBudget");
    legamiPiano_->testo(editId, "id_piano_formazione", campo("ID", editId)).larghezzaCaratteri(8);
    legamiPiano_->testo(editRevisione, "revisione", campo("Revisione", editRevisione)).larghezzaCaratteri(4);
    legamiPiano_->testo(editAnno, "anno", campo("Anno", editAnno)).larghezzaCaratteri(6);
    legamiPiano_->data(editDataRevisione, "data_revisione", campo("Data Revisione", editDataRevisione));
    legamiPiano_->decimale(editBudget, "budget", "#,##0.00", campo("Budget", editBudget)).larghezzaCaratteri(14);
    l->addStretch(1);
    connect(legamiPiano_, &LegameCampi::modificato, this, [this] { ImpostaDatiModificati(); });
}

QWidget* TFormPianoFormazione::creaCorsi() {
    QWidget* g = pfGrigliaConBarra("Corsi", "Corsi", gridCorsi, navBarCorsi);
    gridCorsi->impostaRowSet(&dati_.corsi);
    KvaRowSetModel* m = gridCorsi->modello();
    auto c = [](const char* campo, const char* didascalia, int larghezza) {
        return colonnaGriglia(campo, didascalia, larghezza, {.modificabile = true});
    };
    m->impostaColonne({c("descrizione_corso", "Descrizione Corso", 200), c("obiettivo", "Obiettivo", 160),
                       c("data_inizio", "Data Inizio", 85), c("data_termine", "Data Termine", 85),
                       c("ore_totali", "Ore Tot", 55), c("effettuato", "Effettuato", 65), c("note", "Note", 140),
                       c("richiedente", "Richiedente", 110), c("costo_preventivato", "Costo Preventivato", 100),
                       c("costo_consuntivo", "Costo Effettivo", 100)});
    // Gives a row added through the model its starting values, so aggiungiCorso has nothing to
    // fill in itself.
    m->impostaNuovaRiga([](RowSet& righe, int r) { pf::nuovoCorso(righe, r); });
    connect(m, &KvaRowSetModel::datiModificati, this, [this] { ImpostaDatiModificati(); });
    // Changing course can ask, save and read from the database, so the handler runs inside
    // eseguiProtetto, as the other user actions that may throw do.
    connect(gridCorsi, &KvaGriglia::rigaCorrenteCambiata, this,
            [this](int r) { eseguiProtetto([this, r] { corsoCambiato(r); }); });
    // Drops the bar's own reaction to the add action, which would insert a row directly.
    // aggiungiCorso must run instead, to settle pending edits and switch the details to the new
    // course. Without the disconnect both would run on one click.
    disconnect(navBarCorsi->nbiAggiungi, nullptr, navBarCorsi, nullptr);
    connect(navBarCorsi->nbiAggiungi, &QAction::triggered, this, [this] { eseguiProtetto([this] { aggiungiCorso(); }); });
    return g;
}

QWidget* TFormPianoFormazione::creaAttivita() {
    QWidget* g = pfGrigliaConBarra("Attività Formative", "AttivitaFormative", gridAttivita, navBarAttivita);
    gridAttivita->impostaRowSet(&dati_.attivita);
    KvaRowSetModel* m = gridAttivita->modello();
    m->impostaColonne({colonnaGriglia("id_attivita_formativa", "N.", 35),
                       colonnaGriglia("descrizione_attivita_corso", "Descrizione Attivita", 220, {.modificabile = true}),
                       colonnaGriglia("sede", "Sede", 110, {.modificabile = true}),
                       colonnaGriglia("data_inizio", "Data Inizio", 85, {.modificabile = true}),
                       colonnaGriglia("data_termine", "Data Termine", 85, {.modificabile = true})});
    m->impostaNuovaRiga([](RowSet& righe, int r) { pf::nuovaAttivita(righe, r); });
    connect(m, &KvaRowSetModel::datiModificati, this, [this] { ImpostaDatiModificati(); });
    connect(gridAttivita, &KvaGriglia::rigaCorrenteCambiata, this, [this](int r) { mostraAttivita(r); });
    auto* docente = new QGroupBox("Docente", g);
    docente->setObjectName("rgDocente");
    auto* f = new QFormLayout(docente);
    rbInterno = new QRadioButton("Interno", docente);
    rbInterno->setObjectName("rbInterno");
    rbEsterno = new QRadioButton("Esterno", docente);
    rbEsterno->setObjectName("rbEsterno");
    auto* scelta = new QButtonGroup(docente);
    scelta->addButton(rbInterno);
    scelta->addButton(rbEsterno);
    auto* radio = new QHBoxLayout;
    radio->addWidget(rbInterno);
    radio->addWidget(rbEsterno);
    f->addRow(radio);
    cbDocente = new QComboBox(docente);
    cbDocente->setObjectName("cbOperatoreDocente");
    cbSocieta = new QComboBox(docente);
    cbSocieta->setObjectName("cbSocieta");
    auto* lo = new QLabel("Operatore", docente);
    auto* ls = new QLabel("Società", docente);
    f->addRow(lo, cbDocente);
    f->addRow(ls, cbSocieta);
    legamiAttivita_->lookup(cbDocente, "docente", operatori_, lo);
    legamiAttivita_->lookup(cbSocieta, "codice_soggetto", societa_, ls);
    // The teacher fields edit the same row the grid shows, but outside the grid's model, so the
    // model has to be told that the row changed.
    connect(legamiAttivita_, &LegameCampi::modificato, this, [this] {
        gridAttivita->modello()->rigaCambiata(gridAttivita->rigaCorrente());
        ImpostaDatiModificati();
    });
    // Replaced as for the courses: aggiungiAttivita must first check that the course above is
    // already saved.
    disconnect(navBarAttivita->nbiAggiungi, nullptr, navBarAttivita, nullptr);
    connect(navBarAttivita->nbiAggiungi, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { aggiungiAttivita(); }); });
    // clicked is raised by the user, not by setChecked, so mostraAttivita can set the radio
    // buttons without coming back into impostaDocente and marking the data as modified.
    connect(rbInterno, &QRadioButton::clicked, this, [this] { impostaDocente(true); });
    connect(rbEsterno, &QRadioButton::clicked, this, [this] { impostaDocente(false); });
    g->layout()->addWidget(docente);
    return g;
}

QWidget* TFormPianoFormazione::creaDestinatari() {
    QWidget* g = pfGrigliaConBarra("Destinatari", "Destinatari", gridDestinatari, navBarDestinatari);
    gridDestinatari->impostaRowSet(&dati_.destinatari);
    auto esiti = std::make_shared<LookupGriglia>();
    // The list is a constant query with an explicit ordine column, so the results appear from
    // worst to best; sorted by text, BUONO would come first.
    esiti->lista = ListaLookup::crea(ConnessionePrincipale(),
                                     "SELECT esito FROM (VALUES (1, 'INSUFFICENTE'), (2, 'SUFFICENTE'), (3, 'BUONO'))"
                                     " AS e(ordine, esito) ORDER BY ordine",
                                     "esito", "esito");
    esiti->colonne = {{"esito", "Esito"}};
    KvaRowSetModel* m = gridDestinatari->modello();
    m->impostaColonne({colonnaGriglia("codice_operatore", "Matricola", 70),
                       colonnaGriglia("cognome_operatore", "Cognome", 120),
                       colonnaGriglia("nome_operatore", "Nome", 110),
                       colonnaGriglia("effettuato", "Effettuato", 65, {.modificabile = true}),
                       {.campo = "esito", .didascalia = "Esito", .larghezza = 110, .lookup = esiti},
                       colonnaGriglia("valutatore", "Valutatore", 120, {.modificabile = true})});
    connect(m, &KvaRowSetModel::datiModificati, this, [this] { ImpostaDatiModificati(); });
    // The row the drop lands on is ignored, because attendees are appended whatever the position.
    gridDestinatari->impostaGestoreRilascio([this](const PayloadRegistro& p, int) { return rilascioOperatori(p); });
    // Attendees come only from the operators' registry.
    navBarDestinatari->nbiAggiungi->setVisible(false);
    return g;
}

void TFormPianoFormazione::creaRegistri() {
    TFrameRegistroSpalla* o = frameRegistroOperatori = aggiungiRegistro(
        "Registro Operatori", "dockRegistroOperatori", pf::RegistroOperatori, Qt::RightDockWidgetArea);
    o->Inizializza(false);
    o->Applica(pf::registroOperatori());
    o->Apri();
    TFrameRegistroSpalla* v = frameRegistroRevisioni = aggiungiRegistro(
        "Revisioni", "dockRegistroRevisioni", "frameRegistroRevisioni", Qt::LeftDockWidgetArea);
    v->Inizializza(false);
    // Year 0 is just a starting value: aggiornaRevisioni applies the definition again with the
    // year of the plan that is loaded.
    v->Applica(pf::registroRevisioni(0));
    // Loads the revision the user picks. The handler does nothing while the code is positioning
    // the list, when there is no row, or when the row is the plan already shown, which would
    // otherwise be reloaded and lose its edits.
    connect(v->GetVistaGriglia(), &KvaGriglia::rigaCorrenteCambiata, this, [this](int r) {
        if (silenzioso_ || r < 0) return;
        const QVariant id = frameRegistroRevisioni->GetQueryRegistro().value(r, "id_piano_formazione");
        if (valori::uguali(id, idPiano())) return;
        eseguiProtetto([this, id] { caricaRevisione(id); });
    });
    TFrameRegistroSpalla* r = frameRegistroPiani = aggiungiRegistro(
        "Registro Piano Formazione", "dockRegistroPianoFormazione", "frameRegistroPianoFormazione",
        Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    r->Applica(pf::registroPiani());
    // Set before the registry is opened, so that the base form already knows its main registry
    // when the first row arrives.
    AssociatedRegistroPrincipale = r;
    r->Apri();
    v->Apri();
}

void TFormPianoFormazione::creaAzioni() {
    actStampaPiano = new QAction("&Piano Formazione Anno/Revisione Corrente", this);
    actStampaPiano->setObjectName("actStampaPiano");
    actStampaCorso = new QAction("&Singolo Corso", this);
    actStampaCorso->setObjectName("actStampaCorso");
    actStampaRegistro = new QAction("&Registro Presenze", this);
    actStampaRegistro->setObjectName("actStampaRegistro");
    auto* menu = new QMenu(btnStampa);
    menu->addAction(actStampaPiano);
    menu->addAction(actStampaCorso);
    menu->addAction(actStampaRegistro);
    btnStampa->setMenu(menu);
    // MenuButtonPopup keeps the button's own click separate from the arrow that opens the menu, so
    // the menu adds choices without replacing the default print.
    btnStampa->setPopupMode(QToolButton::MenuButtonPopup);
    connect(actStampaPiano, &QAction::triggered, this, [this] { eseguiProtetto([this] { stampa(Stampa::Piano); }); });
    connect(actStampaCorso, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { stampa(Stampa::SingoloCorso); }); });
    connect(actStampaRegistro, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { stampa(Stampa::RegistroPresenze); }); });
    actRevisionaPiano = new QAction("Revisiona Piano", this);
    actRevisionaPiano->setObjectName("actRevisionaPiano");
    barraGestione->insertAction(actEsci, actRevisionaPiano);
    connect(actRevisionaPiano, &QAction::triggered, this, [this] { eseguiProtetto([this] { revisionaPiano(); }); });
}

void TFormPianoFormazione::showEvent(QShowEvent* evento) {
    TFormGestione::showEvent(evento);
    dimensionaAllaPrimaApertura(0.85);
}

// ---- showing -----------------------------------------------------------------------------

QVariant TFormPianoFormazione::idPiano() const {
    // A null value means that no plan is loaded, which differs from id 0, a new plan not yet
    // saved.
    return dati_.piano.isEmpty() ? QVariant() : dati_.piano.value(0, "id_piano_formazione");
}

// Brings the widgets in line with dati_ after it has been loaded or created. It expects dati_ to
// be complete, corsoDettagli included, and it reads the database to find out whether the plan may
// be changed.
void TFormPianoFormazione::mostra() {
    silenzioso_ = true;
    legamiPiano_->impostaRowSet(&dati_.piano);
    legamiPiano_->carica();
    gridCorsi->modello()->aggiorna();
    // Selects the course whose details are already loaded. silenzioso_ is set because the row
    // change would otherwise reach corsoCambiato in the middle of the refresh.
    gridCorsi->impostaRigaCorrente(dati_.corsoDettagli);
    silenzioso_ = false;
    gbPiano->setEnabled(!dati_.piano.isEmpty());
    mostraDettagli();
    // Must come after the details are shown: it recomputes solaLettura_, which mostraDettagli has
    // just used with the value of the previous plan, and then refreshes the activity fields again.
    applicaSolaLettura();
}

void TFormPianoFormazione::mostraDettagli() {
    // The fields are detached while the grids refresh, because the row they were bound to may be
    // gone; mostraAttivita binds them again to the grid's current row.
    legamiAttivita_->impostaRowSet(nullptr);
    gridAttivita->modello()->aggiorna();
    gridDestinatari->modello()->aggiorna();
    mostraAttivita(gridAttivita->rigaCorrente());
}

// Binds the teacher fields to an activity row and sets which of them can be edited. The two combos
// exclude each other: an internal teacher opens the operator list, an external one the firm list,
// and without a valid row both are closed.
void TFormPianoFormazione::mostraAttivita(int riga) {
    // The upper bound matters as well, as the grid's row can be out of step with a set just
    // reloaded: with 3 activities, row 3 counts as no row.
    const bool c = riga >= 0 && riga < dati_.attivita.rowCount();
    // With riga -1 there is no set to bind, and std::max passes 0 so that a negative index never
    // reaches the binding.
    legamiAttivita_->impostaRowSet(c ? &dati_.attivita : nullptr, std::max(riga, 0));
    legamiAttivita_->carica();
    const bool interno = c && dati_.attivita.at(riga, "docente_interno").asBoolean();
    rbInterno->setChecked(c && interno);
    rbEsterno->setChecked(c && !interno);
    const bool aperto = c && !solaLettura_;
    rbInterno->setEnabled(aperto);
    rbEsterno->setEnabled(aperto);
    cbDocente->setEnabled(aperto && interno);
    cbSocieta->setEnabled(aperto && !interno);
}

// Spreads the outcome of pf::modificabile over fields, grids and actions. Methods that change data
// also test solaLettura_ themselves, so a new editing method needs that test too.
void TFormPianoFormazione::applicaSolaLettura() {
    solaLettura_ = !pf::modificabile(ConnessionePrincipale(), dati_.piano);
    legamiPiano_->impostaSolaLettura(solaLettura_);
    legamiAttivita_->impostaSolaLettura(solaLettura_);
    for (KvaGriglia* g : {gridCorsi, gridAttivita, gridDestinatari}) {
        g->modello()->impostaSolaLettura(solaLettura_);
        KvaDBUtils::AbilitaModificaGriglia(g, !solaLettura_);
    }
    // Hidden again after the grids' editing has been switched, so the add action of the attendees
    // does not come back when a plan is editable.
    navBarDestinatari->nbiAggiungi->setVisible(false);
    actRevisionaPiano->setEnabled(!solaLettura_);
    // The teacher controls depend on solaLettura_ as well as on the row, so they are worked out
    // again with the new value.
    mostraAttivita(gridAttivita->rigaCorrente());
}

// Moves the details to another course row, first settling edits to the old ones. Until
// caricaDettagli runs, dati_.corsoDettagli still names the old course, and this is what lets the
// save file them correctly. Calling it with -1 settles the edits and leaves no details loaded.
void TFormPianoFormazione::corsoCambiato(int riga) {
    if (silenzioso_ || riga == dati_.corsoDettagli) return;
    Connection& db = ConnessionePrincipale();
    if (dati_.dettagliModificati()) {
        if (Dlg::MessaggioDlg(pf::MsgSalvaCorso, Dlg::TipoInformazione, Dlg::Si | Dlg::No) == Dlg::EsitoSi) {
            // Written under the course they were loaded for.
            pf::salva(db, dati_);
        } else {
            // Never written under another course.
            dati_.attivita.cancelUpdates();
            dati_.destinatari.cancelUpdates();
        }
        // Giving up the details does not clear the form if the plan or its courses still hold
        // changes, so the flag is taken from what is left.
        SetDatiModificati(dati_.modificati());
        if (!DatiModificati()) SetStato(fgIniziale);
    }
    // Detached before the load replaces the activity rows the fields are bound to.
    legamiAttivita_->impostaRowSet(nullptr);
    pf::caricaDettagli(db, dati_, riga);
    mostraDettagli();
}

void TFormPianoFormazione::focalizzaCorso(const QVariant& idCorso) {
    // A course that is not found, for instance one that was not saved, leaves the selection where
    // it is. Otherwise the row change passes through corsoCambiato, which loads the details.
    const int riga = registroSpalla::trova(dati_.corsi, "id_corso", idCorso);
    if (riga >= 0 && riga != dati_.corsoDettagli) gridCorsi->impostaRigaCorrente(riga);
}

// Fills the revisions list for a year and selects the plan shown. silenzioso_ covers all the
// steps, since the row changes they raise would otherwise load a revision through the handler set
// in creaRegistri.
void TFormPianoFormazione::aggiornaRevisioni(int anno, const QVariant& id) {
    silenzioso_ = true;
    frameRegistroRevisioni->Applica(pf::registroRevisioni(anno));
    frameRegistroRevisioni->Apri();
    frameRegistroRevisioni->CompletaCaricamento();
    frameRegistroRevisioni->Posiziona("id_piano_formazione", id);
    silenzioso_ = false;
}

// Replaces what is on screen without asking, so callers must settle unsaved edits beforehand. The
// bindings are detached first because pf::carica refills the sets they point into.
void TFormPianoFormazione::caricaRevisione(const QVariant& id) {
    SetDatiModificati(false);
    legamiPiano_->impostaRowSet(nullptr);
    legamiAttivita_->impostaRowSet(nullptr);
    pf::carica(ConnessionePrincipale(), dati_, id);
    mostra();
    SetStato(fgIniziale);
}

// ---- the form protocol ---------------------------------------------------------------------

void TFormPianoFormazione::ApriPerModifica(const ParametriGestione& Parametri) {
    // Row changes in the main registry must not overwrite a plan being edited, so the load goes
    // ahead only in the states that caricamentoAmmesso accepts.
    if (!gestione::caricamentoAmmesso(Stato())) return;
    TFormGestione::ApriPerModifica(Parametri);
    caricaRevisione(Parametri.value(0));
    // The list needs the year, which is known only once the plan has been read; with no plan found
    // it is left as it was.
    if (!dati_.piano.isEmpty()) aggiornaRevisioni(dati_.piano.at(0, "anno").asInteger(), idPiano());
}

bool TFormPianoFormazione::actNuovoExecute() {
    if (!TFormGestione::actNuovoExecute()) return false;
    ApriPerInserimento({});
    return true;
}

// Starts a new plan in memory; nothing is written until the save. The flag and state are set after
// mostra, so the form counts as modified even before the user types anything.
void TFormPianoFormazione::ApriPerInserimento(const ParametriGestione& Parametri) {
    TFormGestione::ApriPerInserimento(Parametri);
    legamiPiano_->impostaRowSet(nullptr);
    legamiAttivita_->impostaRowSet(nullptr);
    pf::nuovo(ConnessionePrincipale(), dati_);
    mostra();
    editAnno->setFocus();
    SetDatiModificati(true);
    SetStato(fgAfterInsert);
}

void TFormPianoFormazione::aggiungiCorso() {
    // A course needs a plan to belong to, and a plan that is read-only takes no new ones.
    if (solaLettura_ || dati_.piano.isEmpty()) return;
    if (DatiModificati() &&
        Dlg::MessaggioDlg(pf::MsgSalvaPiano, Dlg::TipoInformazione, Dlg::Si | Dlg::No) == Dlg::EsitoSi)
        salvaDati();
    // Saved or not, the details shown belong to the course they were loaded for.
    if (dati_.dettagliModificati()) corsoCambiato(-1);
    const int r = gridCorsi->modello()->aggiungiRiga();
    // The row change is muted because the details of the new course are loaded explicitly just
    // below; corsoCambiato would do the same work a second time.
    silenzioso_ = true;
    gridCorsi->impostaRigaCorrente(r);
    silenzioso_ = false;
    legamiAttivita_->impostaRowSet(nullptr);
    pf::caricaDettagli(ConnessionePrincipale(), dati_, r);
    mostraDettagli();
    ImpostaDatiModificati();
}

// Writes the choice into the activity row, then refreshes the grid row, the combos and the
// modified flag by hand, since the change does not pass through the grid or the field bindings.
// Without MDPrincipale an empty company code is passed.
void TFormPianoFormazione::impostaDocente(bool interno) {
    const int riga = gridAttivita->rigaCorrente();
    if (solaLettura_ || riga < 0) return;
    pf::impostaDocenteInterno(dati_.attivita, riga, interno, MDPrincipale ? MDPrincipale->CodiceAzienda : QString());
    gridAttivita->modello()->rigaCambiata(riga);
    mostraAttivita(riga);
    ImpostaDatiModificati();
}

// A course not written yet has no number its activities and attendees can
// take: the insertion asks to save it and is dropped either way, to be done again.
bool TFormPianoFormazione::corsoDaSalvare() {
    const int r = gridCorsi->rigaCorrente();
    // An existing course with edits counts as well as a new one, since the test is for any state
    // other than Invariata.
    if (r < 0 || r >= dati_.corsi.rowCount() || dati_.corsi.stato(r) == RowSet::Stato::Invariata) return false;
    if (Dlg::MessaggioDlg(pf::MsgSalvaCorso, Dlg::TipoInformazione, Dlg::Si | Dlg::No) == Dlg::EsitoSi)
        salvaDati();
    else
        SetDatiModificati(false);
    return true;
}

void TFormPianoFormazione::aggiungiAttivita() {
    // corsoDaSalvare is tested last because it may open a question and save; the cheaper
    // conditions rule out the cases where asking would make no sense.
    if (solaLettura_ || gridCorsi->rigaCorrente() < 0 || corsoDaSalvare()) return;
    const int r = gridAttivita->modello()->aggiungiRiga();
    gridAttivita->impostaRigaCorrente(r);
    ImpostaDatiModificati();
}

// Returning false refuses the drop. The operators go to the course whose details are loaded, so it
// must already be saved and hence have a number.
bool TFormPianoFormazione::rilascioOperatori(const PayloadRegistro& payload) {
    if (solaLettura_ || corsoDaSalvare()) return false;
    const pf::EsitoRilascio esito = pf::aggiungiDestinatari(dati_, payload);
    if (esito.giaPresente) Dlg::MessaggioDlg(pf::MsgOperatorePresente, Dlg::TipoInformazione, Dlg::Ok);
    if (!esito.accettato) return false;
    gridDestinatari->modello()->aggiorna();
    // A drop may be accepted and still add nothing, as when its first operator is already
    // enrolled, so the form is marked as modified only if there are rows to write.
    if (dati_.destinatari.hasPendingUpdates()) ImpostaDatiModificati();
    return true;
}

void TFormPianoFormazione::salvaDati() {
    // Text still in an open editor has not reached the row sets yet. Confirming it first lets the
    // test below see it; otherwise an edit in the last field could be taken for no change.
    legamiPiano_->confermaEditorAttivo();
    legamiAttivita_->confermaEditorAttivo();
    if (!dati_.modificati()) return;
    const int corso = gridCorsi->rigaCorrente();
    const QVariant idCorsoPrima = corso >= 0 ? dati_.corsi.value(corso, "id_corso") : QVariant();
    const int riga = corso;
    const int id = pf::salva(ConnessionePrincipale(), dati_);
    // The id is read again by row position after the save, because a new course receives its
    // number there and the value read before would not find it.
    const QVariant idCorso = riga >= 0 ? dati_.corsi.value(riga, "id_corso") : idCorsoPrima;
    ImpostaInserimento(false);
    SetDatiModificati(false);
    // The state is reset before the registry is repositioned, since ApriPerModifica checks Stato()
    // before loading. If pf::salva throws, none of this runs and the form stays modified.
    SetStato(fgIniziale);
    frameRegistroPiani->RicaricaEPosiziona("id_piano_formazione", id);
    // Repositioning the registry may already have loaded the saved plan; it is read here only if
    // another one is showing.
    if (!valori::uguali(idPiano(), id)) caricaRevisione(id);
    focalizzaCorso(idCorso);
}

void TFormPianoFormazione::AnnullaModifiche() {
    TFormGestione::AnnullaModifiche();
    // The id is taken before caricaRevisione replaces dati_. If the reload finds no plan, as after
    // cancelling a new one, the record selected in the registry is shown instead.
    const QVariant id = idPiano();
    SetDatiModificati(false);
    SetStato(fgIniziale);
    caricaRevisione(id);
    if (dati_.piano.isEmpty()) RicaricaRecordCorrente();
}

bool TFormPianoFormazione::actEliminaExecute() {
    if (!TFormGestione::actEliminaExecute()) return false;
    const QVariant id = idPiano();
    // Shared by success and failure: either way the form leaves the editing state and the registry
    // is read again, so it shows what the database really holds.
    auto dopo = [&] {
        ImpostaInserimento(false);
        SetDatiModificati(false);
        SetStato(fgIniziale);
        frameRegistroPiani->RicaricaEPosiziona("id_piano_formazione", id);
    };
    try {
        pf::elimina(ConnessionePrincipale(), dati_.piano);
    } catch (...) {
        dopo();
        throw;   // the refusal is shown
    }
    dopo();
    // With no plan left, no registry row can trigger a load, so the form is emptied explicitly.
    if (frameRegistroPiani->GetQueryRegistro().isEmpty()) caricaRevisione(-1);
    return true;
}

// Has the server create a new revision from the saved data, so pending edits must be saved or
// dropped first; any other answer stops the operation. A save that throws also ends it before the
// revision is made.
void TFormPianoFormazione::revisionaPiano() {
    if (dati_.piano.isEmpty() || solaLettura_) return;
    if (DatiModificati()) {
        switch (ChiediConferma(ConfermaSalvataggio)) {
        case Dlg::EsitoSi: salvaDati(); break;
        case Dlg::EsitoNo: AnnullaModifiche(); break;
        default: return;
        }
    }
    // Read after the save, which can change it: a new plan goes from id 0 to its assigned number,
    // for example 12. If it is still 0 the plan is not in the database and there is nothing to
    // revise.
    const QVariant id = idPiano();
    if (Campo(id).asInteger() == 0) return;
    pf::revisiona(ConnessionePrincipale(), id);
    frameRegistroPiani->RicaricaEPosiziona("id_piano_formazione", id);
}

// ---- prints ----------------------------------------------------------------------------------

bool TFormPianoFormazione::actStampaExecute() {
    // The base method is not called here because stampa calls it for every kind of print.
    stampa(Stampa::Piano);
    return true;
}

// Reads the print data afresh from the database, not from dati_, then hands it to the report. The
// attendance register skips the plan data and uses its own layout.
void TFormPianoFormazione::stampa(Stampa tipo) {
    if (!TFormGestione::actStampaExecute()) return;
    Connection& db = ConnessionePrincipale();
    const QVariant id = idPiano();
    if (tipo != Stampa::RegistroPresenze) {
        const int corso = gridCorsi->rigaCorrente();
        // A null value stands for all the courses, so a single-course print with no row selected
        // falls back to the whole plan. Activities and attendees are read for the whole plan in
        // both cases.
        const QVariant solo = tipo == Stampa::SingoloCorso && corso >= 0 ? dati_.corsi.value(corso, "id_corso") : QVariant();
        stampaTestata_ = pf::leggiTestataStampa(db, id);
        stampaCorsi_ = pf::leggiCorsiStampa(db, id, solo);
        stampaAttivita_ = pf::leggiAttivitaStampa(db, id);
        stampaDestinatari_ = pf::leggiDestinatariStampa(db, id);
        // The report receives addresses, so the sets are members and not locals, and they stay
        // alive after this method returns.
        report_.ImpostaDataset("frxPianoFormazione", &stampaTestata_);
        report_.ImpostaDataset("frxCorsi", &stampaCorsi_);
        report_.ImpostaDataset("frxAttivita", &stampaAttivita_);
        report_.ImpostaDataset("frxDestinatari", &stampaDestinatari_);
    }
    if (MDPrincipale) {
        report_.ImpostaDataset("frxAzienda", &MDPrincipale->queryAzienda);
        report_.ImpostaDataset("frxLoghi", &MDPrincipale->queryLoghi);
    }
    report_.ImpostaVariabile("ActualUser", aree::utenteAttuale(db));
    logoReport::ImpostaLoghiDocumento(report_);
    StampaReport(&report_, tipo == Stampa::RegistroPresenze ? pf::NomeReportRegistro : pf::NomeReportPiano, true, false);
}
