/*
 * Edits one professional profile together with its links: production activities, order activities,
 * operators, user groups, software users and attachments. The profile and its link rows live in
 * dati_, which leggiTestata or nuovaTestata fills and mostraTutto puts on screen. Links come from
 * rows dropped from the registries on the right, or from a combo box for the groups; they change
 * dati_ in memory, mark the form as modified and are written when salvaDati runs. While the window
 * fills its own controls, caricamento_ or a cleared operatoreMostrato_ keeps that filling from
 * being taken for a user's edit.
 */
#include "risorse/persone/TFormProfiliProfessionali.h"
#include "core/ControlliEdit.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/PannelloAutoNascosto.h"
#include "core/RegistroFinestre.h"
#include "core/Stili.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/allegati/PannelloAllegati.h"
#include "core/allegati/TFrameAllegati.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include "risorse/persone/GrigliePersone.h"
#include "risorse/persone/StampePersone.h"
#include "risorse/persone/TestoRicco.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBox>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
using gestione::ChiaveProvvisoria;

namespace {
using grigliePersone::conBarra;
}  // namespace

// The order of the steps matters. The field links must exist before creaTestata binds the editors
// to them, creaSchede must create the tab widget before it goes into the splitter, and the
// registries must be built before their docks are declared by name. Only the four docks on the
// right are declared to the auto-hide panel; the main registry on the left is not in the list.
TFormProfiliProfessionali::TFormProfiliProfessionali(QWidget* owner)
    : TFormRegistro(owner, QStringLiteral("codice_profilo_professionale"), QStringLiteral("Profili Professionali")) {
    setObjectName("TFormProfiliProfessionali");
    legami_ = new LegameCampi(this);
    auto* layout = new QVBoxLayout(AreaGestione());
    auto* divisore = new QSplitter(Qt::Vertical, AreaGestione());
    divisore->addWidget(creaTestata());
    creaSchede();
    divisore->addWidget(schedeDettagli);
    divisore->setStretchFactor(1, 1);
    layout->addWidget(divisore, 1);
    creaRegistri();
    PannelloAutoNascosto::Dichiara(this, {
        {"dockRegistroAttivita", Qt::RightDockWidgetArea},
        {"dockRegistroTipologie", Qt::RightDockWidgetArea},
        {"dockRegistroOperatori", Qt::RightDockWidgetArea},
        {"dockRegistroUtenti", Qt::RightDockWidgetArea},
    });

    // The save parts are built around dati_, so later loads must refill this same object rather
    // than replace it.
    for (const gestione::ParteSalvataggio& p : profili::partiSalvataggio(dati_)) Salvataggio().aggiungi(p);
    // salvaDati numbers a new profile before the unit of work starts.
    profili::impostaChiave(Salvataggio(), dati_);
    dichiaraTipo(profili::TipoProfiloProfessionale);
    // Refilling the fields from the row can also report a change. Only changes made outside a load
    // count as edits.
    connect(legami_, &LegameCampi::modificato, this, [this] {
        if (!caricamento_) ImpostaDatiModificati();
    });
    // Comes last, when the widgets, the save parts and the record type are all in place.
    avviaSenzaRecord();
}

// The row sets are members, destroyed as soon as this body ends, while the child widgets are
// deleted later by the base class destructor. Detaching the fields and the five grids first keeps
// them from reaching rows that no longer exist. A new grid bound to dati_ belongs in this list
// too.
TFormProfiliProfessionali::~TFormProfiliProfessionali() {
    legami_->impostaRowSet(nullptr);
    for (KvaGriglia* g : {gridAttivita, gridTipologie, gridOperatori, gridGruppi, gridUtenti})
        g->impostaRowSet(nullptr);
}

// The focus is set only when the call reports that it has sized the window, so showing the window
// again leaves the focus where the user had it.
void TFormProfiliProfessionali::showEvent(QShowEvent* evento) {
    TFormRegistro::showEvent(evento);
    if (dimensionaAllaPrimaApertura(0.9)) editCodice->setFocus();
}

// ---- building ----------------------------------------------------------------------------

QWidget* TFormProfiliProfessionali::creaTestata() {
    auto* testata = new QGroupBox("Profili Professionali", AreaGestione());
    testata->setObjectName("gbProfilo");
    auto* g = new QGridLayout(testata);
    editCodice = new QLineEdit(testata);
    editCodice->setObjectName("editCodice");
    // The code is not typed by the user: salvaDati draws it when a new profile is saved.
    editCodice->setReadOnly(true);
    Stili::applica(editCodice, "StileControlliReadOnly");
    editDescrizione = new QLineEdit(testata);
    editDescrizione->setObjectName("editDescrizione");
    auto* lCodice = new QLabel("Codice", testata);
    auto* lDescrizione = new QLabel("Descrizione", testata);
    g->addWidget(lCodice, 0, 0);
    g->addWidget(editCodice, 0, 1);
    g->addWidget(lDescrizione, 0, 2);
    g->addWidget(editDescrizione, 0, 3);
    legami_->testo(editCodice, "codice_profilo_professionale", lCodice).larghezzaCaratteri(12);
    legami_->testo(editDescrizione, "descrizione_profilo", lDescrizione).larghezzaCaratteri(40);

    auto* testi = new QToolBox(testata);
    testi->setObjectName("nbTestiProfilo");
    // Each entry holds the address of the member to fill, the object name, the page title and the
    // column of the profile row. Addresses are needed because the editors are only created in the
    // loop. A text added here must also be added to the list in mostraTutto, or it would be
    // written to the row but not shown from it.
    const std::tuple<QTextEdit**, const char*, const char*, const char*> campi[] = {
        {&editMansioniAssegnate, "editMansioniAssegnate", "Mansioni Assegnate", "mansioni_assegnate"},
        {&editComportamentoRichiesto, "editComportamentoRichiesto", "Comportamento Richiesto",
         "comportamento_richiesto"},
        {&editRequisitiLegislativi, "editRequisitiLegislativi", "Requisiti Legislativi", "requisiti_legislativi"},
        {&editRequisitiMinimi, "editRequisitiMinimi", "Requisiti Minimi", "requisiti_minimi"},
        {&editRequisitiIdeali, "editRequisitiIdeali", "Requisiti Ideali", "requisiti_ideali"},
    };
    for (const auto& [membro, nome, titolo, colonna] : campi) {
        auto* e = new QTextEdit(testi);
        e->setObjectName(nome);
        testi->addItem(e, titolo);
        *membro = e;
        // The callback outlives this turn of the loop, so it captures its own copy of the column
        // name.
        const QString c = colonna;
        testoRicco::collega(e, [this, c](const QVariant& v) {
            // Nothing is written back while mostraTutto fills the editors, nor when there is no
            // profile row 0 to write to.
            if (caricamento_ || dati_.profilo.rowCount() == 0) return;
            dati_.profilo.setValue(0, c, v);
            ImpostaDatiModificati();
        });
    }
    g->addWidget(testi, 1, 0, 1, 4);
    g->setColumnStretch(3, 1);
    CollegaRichEditComponenti(this);
    return testata;
}

// conBarra creates each grid with its bar and stores both in the members passed to it, so the
// signal and drop connections at the end must follow all the pages. The grids are bound to the row
// sets inside dati_ and show its rows directly, without a copy of their own to bring back at save
// time.
void TFormProfiliProfessionali::creaSchede() {
    schedeDettagli = new QTabWidget(AreaGestione());
    schedeDettagli->setObjectName("pcDettagli");
    schedeDettagli->addTab(conBarra(schedeDettagli, gridAttivita, navBarAttivita, "gridAttivita",
                                         "navBarAttivita", &dati_.attivita,
                                         {colonnaGriglia("codice_attivita", "Attività", 90),
                                          colonnaGriglia("nome_attivita", "Descrizione Attività", 200),
                                          colonnaGriglia("istruzioni_attivita", "Istruzioni Attività", 200),
                                          colonnaGriglia("note_attivita", "Note", 200)},
                                         "Attività Abilitate"),
                           "Attività Produttive Abilitate");
    schedeDettagli->addTab(conBarra(schedeDettagli, gridTipologie, navBarTipologie, "gridTipologie",
                                         "navBarTipologie", &dati_.tipologie,
                                         {colonnaGriglia("tipologia_lavorazione", "Attività Di Commessa", 130),
                                          colonnaGriglia("nome_tipologia", "Nome Attività", 250)},
                                         "Attività Commessa Abilitate"),
                           "Attività Commessa Abilitate");
    schedeDettagli->addTab(creaPaginaOperatori(), "Operatori Appartenenti al Profilo");
    schedeDettagli->addTab(creaPaginaGruppi(), "Gruppi Utenti Associati al Profilo");
    schedeDettagli->addTab(conBarra(schedeDettagli, gridUtenti, navBarUtenti, "gridUtenti", "navBarUtenti",
                                         &dati_.utenti,
                                         {colonnaGriglia("nome_utente", "Nome Utente", 150),
                                          colonnaGriglia("nome_completo", "Nome e Cognome", 220),
                                          colonnaGriglia("validita_mostrata", "Validità", 110)},
                                         "Utenti Software Associati Al Profilo"),
                           "Utenti Software Associati al Profilo");
    // The attachments page is tied to its own table and key column, not to a row set of dati_. It
    // is therefore pointed at a profile separately, in recordMostrato and after a save.
    frameAllegati = pannelloAllegati::CreaPagina(schedeDettagli, "allegati_x_profili_professionali",
                                                 "codice_profilo_professionale");
    schedeDettagli->setCurrentIndex(0);

    // A change made through a grid, such as a new enabling date for an operator, marks the form as
    // modified. Changes signalled during a load are ignored.
    for (KvaGriglia* g : {gridAttivita, gridTipologie, gridOperatori, gridGruppi, gridUtenti})
        connect(g->modello(), &KvaRowSetModel::datiModificati, this, [this] {
            if (!caricamento_) ImpostaDatiModificati();
        });
    // Four grids take drops, each with its own handler that recognises its source registry.
    // gridGruppi has none, because its rows come from AggiungiGruppo. The int passed with the
    // payload is not used.
    gridAttivita->impostaGestoreRilascio([this](const PayloadRegistro& p, int) { return rilascioAttivita(p); });
    gridTipologie->impostaGestoreRilascio([this](const PayloadRegistro& p, int) { return rilascioTipologie(p); });
    gridOperatori->impostaGestoreRilascio([this](const PayloadRegistro& p, int) { return rilascioOperatori(p); });
    gridUtenti->impostaGestoreRilascio([this](const PayloadRegistro& p, int) { return rilascioUtenti(p); });
}

QWidget* TFormProfiliProfessionali::creaPaginaOperatori() {
    auto* pagina = new QSplitter(Qt::Vertical, schedeDettagli);
    // eliminazioneAmmessa finds this page by its object name to bring it to the front, so the name
    // must stay the same in both places.
    pagina->setObjectName("tabOperatori");
    auto* alto = new QWidget(pagina);
    auto* v = new QVBoxLayout(alto);
    v->setContentsMargins(0, 0, 0, 0);
    cbMostraNonInServizio = new QCheckBox("Mostra anche non in servizio", alto);
    cbMostraNonInServizio->setObjectName("cbMostraNonInServizio");
    v->addWidget(cbMostraNonInServizio);
    // Only the two enabling dates can be edited in the grid. The number and names identify the
    // operator and are just displayed, while the longer texts of the link are edited below.
    v->addWidget(conBarra(alto, gridOperatori, navBarOperatori, "gridOperatori", "navBarOperatori",
                               &dati_.operatori,
                               {colonnaGriglia("codice_operatore", "Matricola", 100),
                                colonnaGriglia("nome_operatore", "Nome", 150),
                                colonnaGriglia("cognome_operatore", "Cognome", 150),
                                colonnaGriglia("data_inizio", "Data Inizio Abilitazione", 140, {.modificabile = true}),
                                colonnaGriglia("data_termine", "Data Fine Abilitazione", 140, {.modificabile = true})},
                               "Operatori Apparteneti Al Profilo"),
                 1);
    auto* basso = new QWidget(pagina);
    auto* h = new QHBoxLayout(basso);
    h->setContentsMargins(0, 0, 0, 0);
    auto* gbMansioni = new QGroupBox("Mansioni Specifiche Operatore", basso);
    auto* gbNote = new QGroupBox("Note Operatore", basso);
    editMansioniOperatore = new QTextEdit(gbMansioni);
    editMansioniOperatore->setObjectName("editMansioniOperatore");
    editNoteOperatore = new QTextEdit(gbNote);
    editNoteOperatore->setObjectName("editNoteOperatore");
    (new QVBoxLayout(gbMansioni))->addWidget(editMansioniOperatore);
    (new QVBoxLayout(gbNote))->addWidget(editNoteOperatore);
    h->addWidget(gbMansioni);
    h->addWidget(gbNote);
    for (const auto& [e, colonna] : {std::pair{editMansioniOperatore, "mansioni_x_operatore"},
                                     std::pair{editNoteOperatore, "note"}}) {
        const QString c = colonna;
        testoRicco::collega(e, [this, c](const QVariant& valore) {
            // The text goes to the row whose text is on show, kept in operatoreMostrato_, and not
            // to whatever row the grid has current. The index is -1 while the editors are being
            // filled, and the upper bound covers a list that has become shorter since.
            if (caricamento_ || operatoreMostrato_ < 0 || operatoreMostrato_ >= dati_.operatori.rowCount()) return;
            dati_.operatori.setValue(operatoreMostrato_, c, valore);
            ImpostaDatiModificati();
        });
    }
    connect(gridOperatori, &KvaGriglia::rigaCorrenteCambiata, this, [this] { mostraOperatoreFocalizzato(); });
    // clicked reacts to the user only, so the setChecked call in eliminazioneAmmessa does not
    // start a reload by itself; that method calls MostraNonInServizio directly.
    connect(cbMostraNonInServizio, &QCheckBox::clicked, this,
            [this] { eseguiProtetto([this] { MostraNonInServizio(); }); });
    return pagina;
}

QWidget* TFormProfiliProfessionali::creaPaginaGruppi() {
    auto* pagina = new QWidget(schedeDettagli);
    auto* v = new QVBoxLayout(pagina);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(conBarra(pagina, gridGruppi, navBarGruppi, "gridGruppi", "navBarGruppi", &dati_.gruppi,
                               {colonnaGriglia("groname", "Gruppo Utenti", 200)},
                               "Gruppi Utenti Associati al Profilo"),
                 1);
    navBarGruppi->nbiAggiungi->setVisible(true);
    // "Aggiungi" appends a row whose group is then chosen below.
    disconnect(navBarGruppi->nbiAggiungi, nullptr, navBarGruppi, nullptr);
    // With the bar's own handler disconnected, a click runs AggiungiGruppo alone. If both stayed
    // connected, one click would be handled twice.
    connect(navBarGruppi->nbiAggiungi, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { AggiungiGruppo(); }); });
    auto* riga = new QHBoxLayout;
    comboGruppoUtenti = new QComboBox(pagina);
    comboGruppoUtenti->setObjectName("comboGruppoUtenti");
    auto* l = new QLabel("Gruppo Utenti", pagina);
    l->setBuddy(comboGruppoUtenti);
    riga->addWidget(l);
    riga->addWidget(comboGruppoUtenti, 1);
    v->addLayout(riga);
    // activated is emitted when the user picks an entry, not when the code sets the index, so
    // moving through the grid does not write groups back. Picking the entry already shown also
    // arrives here and marks the form as modified.
    connect(comboGruppoUtenti, &QComboBox::activated, this, [this] {
        eseguiProtetto([this] { GruppoScelto(comboGruppoUtenti->currentText()); });
    });
    // The combo box has no row of its own: it follows the current row of the grid, and a choice in
    // it is written to that row.
    connect(gridGruppi, &KvaGriglia::rigaCorrenteCambiata, this, [this] { mostraGruppoFocalizzato(); });
    return pagina;
}

// Configures the five registries one after the other through the same pointer, each opened only
// when its table, fields, order and filters are set. The columns named in ImpostaCampi matter
// beyond the display, since the drop handlers read them by name from the payload: a column removed
// here has to be removed from its handler as well.
void TFormProfiliProfessionali::creaRegistri() {
    TFrameRegistroSpalla* r = frameRegistroProfili = aggiungiRegistro(
        "Registro Profili Professionali", "dockRegistroProfili", "frameRegistroProfili", Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    r->ImpostaCampi("codice_profilo_professionale, descrizione_profilo, mansioni_assegnate, comportamento_richiesto");
    r->ImpostaTabella("profili_professionali");
    r->ImpostaOrdinamento("codice_profilo_professionale");
    r->AggiungiColonna("codice_profilo_professionale", "Codice", true, true, 110);
    r->AggiungiColonna("descrizione_profilo", "Descrizione", false, true, 140);
    r->AggiungiColonna("mansioni_assegnate", "Mansioni Assegnate", false, false, 140);
    r->AggiungiColonna("comportamento_richiesto", "Comportamento Richiesto", false, false, 140);
    r->AggiungiFiltro("codice_profilo_professionale,descrizione_profilo", "Codice o Descrizione Profilo Professionale");
    r->AggiungiFiltro("codice_profilo_professionale", "Codice Profilo Professionale");
    r->AggiungiFiltro("mansioni_assegnate", "Mansioni Assegnate");
    // Of the five, this is the registry handed to the base form as its main one; the others are
    // sources for links.
    AssociatedRegistroPrincipale = r;
    r->Apri();

    r = frameRegistroAttivita =
        aggiungiRegistro("Registro Attività", "dockRegistroAttivita", "frameRegistroAttivita", Qt::RightDockWidgetArea);
    r->Inizializza(false);
    // rilascioAttivita copies all four of these columns into the new link row.
    r->ImpostaCampi("codice_attivita, nome_attivita, note_attivita, istruzioni_attivita");
    r->ImpostaTabella("attivita");
    r->ImpostaOrdinamento("codice_attivita");
    r->AggiungiColonna("codice_attivita", "Attività", true, true, 100);
    r->AggiungiColonna("nome_attivita", "Descrizione", false, true, 200);
    r->AggiungiColonna("note_attivita", "Note", false, false, 200);
    r->AggiungiColonna("istruzioni_attivita", "Note", false, false, 200);
    r->AggiungiFiltro("codice_attivita,nome_attivita", "Codice o Descrizione Attivita");
    r->AggiungiFiltro("codice_attivita", "Codice Attivita");
    r->AggiungiFiltro("nome_attivita", "Descrizione Attivita");
    r->Apri();

    r = frameRegistroTipologie = aggiungiRegistro("Registro Attività Commessa", "dockRegistroTipologie",
                                                  "frameRegistroTipologie", Qt::RightDockWidgetArea);
    r->Inizializza(false);
    r->ImpostaCampi("tipologia_lavorazione, nome_tipologia");
    r->ImpostaTabella("tipologia_lavorazione");
    // Keeps codes of zero and below out of the list: a row with code 0 is not offered, one with
    // code 1 is.
    r->ImpostaCondizioneFissa("tipologia_lavorazione > 0");
    r->ImpostaOrdinamento("tipologia_lavorazione");
    r->AggiungiColonna("tipologia_lavorazione", "Attività Commessa", true, true, 100);
    r->AggiungiColonna("nome_tipologia", "Nome Attività", false, true, 200);
    r->AggiungiFiltro("tipologia_lavorazione,nome_tipologia", "Codice o Descrizione Attivita");
    // Several rows can be dragged at once from this registry, which is why rilascioTipologie loops
    // over the payload.
    r->ImpostaSelezioneMultipla(true);
    r->Apri();

    r = frameRegistroOperatori = aggiungiRegistro("Registro Operatori", "dockRegistroOperatori",
                                                  "frameRegistroOperatori", Qt::RightDockWidgetArea);
    r->Inizializza(false);
    // id_operatore identifies the operator in the duplicate check and in the link, while
    // codice_operatore is the number people see and the one quoted in the question.
    r->ImpostaCampi("id_operatore, codice_operatore, cognome_operatore, nome_operatore");
    r->ImpostaTabella("operatori");
    // Only people in service can be newly linked. Those who have left may still appear in the
    // profile's own grid, through the check box above it.
    r->ImpostaCondizioneFissa("in_servizio");
    r->ImpostaOrdinamento("cognome_operatore, nome_operatore");
    r->AggiungiColonna("id_operatore", "Id", true, false, 100);
    r->AggiungiColonna("codice_operatore", "Matricola", false, true, 110);
    r->AggiungiColonna("cognome_operatore", "Cognome", false, true, 200);
    r->AggiungiColonna("nome_operatore", "Nome", false, true, 200);
    r->AggiungiFiltro("codice_operatore,cognome_operatore", "Codice o Cognome Operatore");
    r->AggiungiFiltro("codice_operatore", "Matricola");
    r->AggiungiFiltro("cognome_operatore", "Cognome Operatore");
    r->Apri();

    r = frameRegistroUtenti = aggiungiRegistro("Registro Utenti Software", "dockRegistroUtenti",
                                               "frameRegistroUtenti", Qt::RightDockWidgetArea);
    r->Inizializza(false);
    // nome_utente is the key the duplicate check compares; the full name and the validity travel
    // along for the new row.
    r->ImpostaCampi("nome_utente, nome_completo, id_operatore, validita");
    r->ImpostaTabella("utenti_software");
    r->ImpostaOrdinamento("nome_utente");
    r->AggiungiColonna("id_operatore", "Id", false, false, 100);
    r->AggiungiColonna("nome_utente", "Nome Utente", true, true, 165);
    r->AggiungiColonna("nome_completo", "Nome Completo", false, true, 215);
    r->AggiungiColonna("validita", "Validita", false, true, 175);
    r->AggiungiFiltro("nome_utente,nome_completo", "Nome Utente o Nome Completo");
    r->AggiungiFiltro("nome_utente", "Nome Utente");
    r->AggiungiFiltro("nome_completo", "Nome Completo");
    r->Apri();
}

// ---- showing -------------------------------------------------------------------------------

void TFormProfiliProfessionali::aggiornaGriglie() {
    for (KvaGriglia* g : {gridAttivita, gridTipologie, gridOperatori, gridGruppi, gridUtenti})
        g->modello()->aggiorna();
}

// Puts the whole of dati_ on screen, after a save as well as for a newly read record. caricamento_
// stays raised while the fields, the texts and the grids are refreshed, since each of them can
// signal a change and would otherwise mark an untouched profile as modified.
void TFormProfiliProfessionali::mostraTutto() {
    caricamento_ = true;
    legami_->impostaRowSet(&dati_.profilo);
    legami_->carica();
    // Without a profile row the editors receive an empty value, so the texts of the previous
    // record do not stay on screen.
    const bool riga = dati_.profilo.rowCount() > 0;
    for (const auto& [e, colonna] : {std::pair{editMansioniAssegnate, "mansioni_assegnate"},
                                     std::pair{editComportamentoRichiesto, "comportamento_richiesto"},
                                     std::pair{editRequisitiLegislativi, "requisiti_legislativi"},
                                     std::pair{editRequisitiMinimi, "requisiti_minimi"},
                                     std::pair{editRequisitiIdeali, "requisiti_ideali"}})
        testoRicco::mostra(e, riga ? dati_.profilo.value(0, colonna) : QVariant());
    aggiornaGriglie();
    // The groups are read from the server when the combo box is still empty and then kept, so a
    // group created there later does not appear in a window already filled. The list must be in
    // place before mostraGruppoFocalizzato looks for a name in it.
    if (comboGruppoUtenti->count() == 0) {
        gruppiServer_ = profili::leggiGruppiServer(ConnessionePrincipale());
        for (int i = 0; i < gruppiServer_.rowCount(); ++i)
            comboGruppoUtenti->addItem(gruppiServer_.at(i, "groname").asString());
    }
    // The flag can drop before the last two calls because they guard themselves, one by clearing
    // operatoreMostrato_ and the other by blocking the combo box's signals.
    caricamento_ = false;
    mostraOperatoreFocalizzato();
    mostraGruppoFocalizzato();
}

// Shows the duties and notes of the grid's current operator. The first row stands in when the grid
// has no current one, and with no operators at all both editors are emptied and disabled.
void TFormProfiliProfessionali::mostraOperatoreFocalizzato() {
    int riga = gridOperatori->rigaCorrente();
    if (riga < 0 && dati_.operatori.rowCount() > 0) riga = 0;
    const bool valida = riga >= 0 && riga < dati_.operatori.rowCount();
    // Cleared before the editors are filled and set again only at the end. When moving from row 2
    // to row 5, the change signals raised by the filling find -1 and are dropped; with the old
    // index still there, the text of row 5 would be written into row 2.
    operatoreMostrato_ = -1;
    testoRicco::mostra(editMansioniOperatore,
                       valida ? dati_.operatori.value(riga, "mansioni_x_operatore") : QVariant());
    testoRicco::mostra(editNoteOperatore, valida ? dati_.operatori.value(riga, "note") : QVariant());
    editMansioniOperatore->setEnabled(valida);
    editNoteOperatore->setEnabled(valida);
    operatoreMostrato_ = valida ? riga : -1;
}

// Unlike the operators, no first row is assumed here: without a current row the combo box is blank
// and disabled, so a choice cannot land on a row the user did not select.
void TFormProfiliProfessionali::mostraGruppoFocalizzato() {
    const int riga = gridGruppi->rigaCorrente();
    const bool valida = riga >= 0 && riga < dati_.gruppi.rowCount();
    QSignalBlocker blocco(comboGruppoUtenti);
    // findText gives -1 for a name that is not among the entries, as for a row just added without
    // a group, and the combo box then shows nothing.
    comboGruppoUtenti->setCurrentIndex(valida ? comboGruppoUtenti->findText(dati_.gruppi.at(riga, "groname").asString())
                                              : -1);
    comboGruppoUtenti->setEnabled(valida);
}

// Without a profile row only the fixed part of the caption remains.
QString TFormProfiliProfessionali::didascalia() const {
    return "Profilo Professionale :" +
           (dati_.profilo.rowCount() > 0 ? dati_.profilo.at(0, "descrizione_profilo").asString() : QString());
}

// ---- links ---------------------------------------------------------------------------------

bool TFormProfiliProfessionali::conferma(const QString& testo) {
    return Dlg::MessaggioDlg(testo, Dlg::TipoConferma, Dlg::Si | Dlg::No) == Dlg::EsitoSi;
}

// Hands back the flag it was given, so that a drop handler can inform the user and stop in a
// single condition.
bool TFormProfiliProfessionali::duplicato(bool presente, const QString& messaggio) {
    if (presente) Dlg::MessaggioDlg(messaggio, Dlg::TipoInformazione, Dlg::Ok);
    return presente;
}

namespace {

// Searches the rows in memory, not the database, so a link added a moment ago and not yet saved is
// found as well.
bool profiloContiene(const RowSet& righe, const QString& colonna, const QVariant& valore) {
    for (int i = 0; i < righe.rowCount(); ++i)
        if (valori::uguali(righe.value(i, colonna), valore)) return true;
    return false;
}

}  // namespace

// Returns false only for an empty payload or one from another registry. A duplicate or a refused
// question returns true, because the drop was meant for this grid and has been dealt with, even
// though nothing was added. The other three drop handlers follow the same convention.
bool TFormProfiliProfessionali::rilascioAttivita(const PayloadRegistro& p) {
    if (p.registro != frameRegistroAttivita->objectName() || p.isEmpty()) return false;
    const QVariant codice = p.valore(0, "codice_attivita");
    if (duplicato(profiloContiene(dati_.attivita, "codice_attivita", codice), profili::MessaggioAttivitaAssociata))
        return true;
    if (!conferma("Inserire l' Attività : \r" + Campo(p.valore(0, "nome_attivita")).asString() + "?")) return true;
    profili::aggiungiAttivita(dati_, codice, p.valore(0, "nome_attivita"), p.valore(0, "istruzioni_attivita"),
                              p.valore(0, "note_attivita"));
    // The row is added straight to dati_, so the model has to be told to reread it before the grid
    // can show it.
    gridAttivita->modello()->aggiorna();
    ImpostaDatiModificati();
    return true;
}

bool TFormProfiliProfessionali::rilascioTipologie(const PayloadRegistro& p) {
    if (p.registro != frameRegistroTipologie->objectName() || p.isEmpty()) return false;
    if (duplicato(profiloContiene(dati_.tipologie, "tipologia_lavorazione", p.valore(0, "tipologia_lavorazione")),
                  profili::MessaggioTipologiaAssociata))
        return true;
    if (!conferma("Inserire l' Attività : \r" + Campo(p.valore(0, "nome_tipologia")).asString() + "?")) return true;
    // One question, naming the first activity, covers the whole selection: dragging three rows
    // asks once and then calls aggiungiTipologia three times.
    for (int i = 0; i < p.righe.size(); ++i)
        profili::aggiungiTipologia(dati_, p.valore(i, "tipologia_lavorazione"), p.valore(i, "nome_tipologia"));
    gridTipologie->modello()->aggiorna();
    ImpostaDatiModificati();
    return true;
}

bool TFormProfiliProfessionali::rilascioOperatori(const PayloadRegistro& p) {
    if (p.registro != frameRegistroOperatori->objectName() || p.isEmpty()) return false;
    if (duplicato(profiloContiene(dati_.operatori, "id_operatore", p.valore(0, "id_operatore")),
                  profili::MessaggioOperatoreAssociato))
        return true;
    if (!conferma("Inserire l' Operatore : \r" + Campo(p.valore(0, "codice_operatore")).asString() + "\r" +
                  Campo(p.valore(0, "cognome_operatore")).asString() + "?"))
        return true;
    profili::aggiungiOperatore(dati_, p.valore(0, "id_operatore"), p.valore(0, "codice_operatore"),
                               p.valore(0, "cognome_operatore"), p.valore(0, "nome_operatore"));
    gridOperatori->modello()->aggiorna();
    // Moves to the row just added, the last one: with four operators after the drop, that is row
    // 3. The model must be refreshed first, or it would not know this row yet.
    gridOperatori->impostaRigaCorrente(dati_.operatori.rowCount() - 1);
    // Called directly so that the duties and notes of the new operator can be typed at once,
    // whether or not the grid signals the move.
    mostraOperatoreFocalizzato();
    ImpostaDatiModificati();
    return true;
}

// Users are compared by nome_utente, while the question shows the full name, which is easier to
// recognise.
bool TFormProfiliProfessionali::rilascioUtenti(const PayloadRegistro& p) {
    if (p.registro != frameRegistroUtenti->objectName() || p.isEmpty()) return false;
    if (duplicato(profiloContiene(dati_.utenti, "nome_utente", p.valore(0, "nome_utente")),
                  profili::MessaggioUtenteAssociato))
        return true;
    if (!conferma("Inserire l' Utente : \r" + Campo(p.valore(0, "nome_completo")).asString() + "?")) return true;
    profili::aggiungiUtente(dati_, p.valore(0, "nome_utente"), p.valore(0, "nome_completo"), p.valore(0, "validita"));
    gridUtenti->modello()->aggiorna();
    ImpostaDatiModificati();
    return true;
}

// The new row has no chosen group yet. Making it current and then calling mostraGruppoFocalizzato
// enables the combo box, and the next choice there fills the row through GruppoScelto. The refresh
// has to come before the row is made current.
void TFormProfiliProfessionali::AggiungiGruppo() {
    const int riga = profili::aggiungiGruppo(dati_);
    gridGruppi->modello()->aggiorna();
    gridGruppi->impostaRigaCorrente(riga);
    mostraGruppoFocalizzato();
    ImpostaDatiModificati();
}

void TFormProfiliProfessionali::GruppoScelto(const QString& groname) {
    const int riga = gridGruppi->rigaCorrente();
    // A choice without a current row is dropped, since there is nothing to write it to.
    if (riga < 0 || riga >= dati_.gruppi.rowCount()) return;
    dati_.gruppi.setValue(riga, "groname", groname);
    // Only this row is redrawn; a full refresh is not needed, because the number of rows is the
    // same.
    gridGruppi->modello()->rigaCambiata(riga);
    ImpostaDatiModificati();
}

// Reloads just the operators and leaves the rest of dati_ alone, without marking the form as
// modified, as only the view changes. The list can shrink, say from 12 rows to 7, so the model and
// the index of the operator on show are both brought up to date straight after.
void TFormProfiliProfessionali::MostraNonInServizio() {
    profili::ricaricaOperatori(ConnessionePrincipale(), dati_, cbMostraNonInServizio->isChecked());
    gridOperatori->modello()->aggiorna();
    mostraOperatoreFocalizzato();
}

// ---- the form protocol ---------------------------------------------------------------------

void TFormProfiliProfessionali::leggiTestata(const QString& codice) {
    // The check box is not reset between records, so the choice to see people no longer in service
    // carries over to the next profile opened.
    profili::carica(ConnessionePrincipale(), dati_, codice, cbMostraNonInServizio->isChecked());
}

void TFormProfiliProfessionali::nuovaTestata() {
    profili::nuovo(ConnessionePrincipale(), dati_, cbMostraNonInServizio->isChecked());
}

// A new profile starts from the description, because the code field is read-only.
QWidget* TFormProfiliProfessionali::campoNuovo() const { return editDescrizione; }

// The attachments are looked up by profile code, so the frame must be told each time another
// record is shown.
void TFormProfiliProfessionali::recordMostrato(const QString& codice) {
    if (frameAllegati) frameAllegati->MostraAllegatiDi(codice);
}

// Confirms the field being edited, validates, settles the code and only then lets the base class
// write. Validation precedes the numbering so that a profile refused for its content does not use
// up a number. If a step throws, the screen refresh at the end is skipped and the user's edits
// remain.
void TFormProfiliProfessionali::salvaDati() {
    legami_->confermaEditorAttivo();
    Salvataggio().valida();
    if (dati_.codice() == ChiaveProvvisoria) {
        // Drawn outside the unit of work: a failed save keeps the number for the next attempt.
        profili::assegnaCodice(dati_, profili::nuovoCodice(ConnessionePrincipale()));
    } else {
        // Also reached when a new profile is saved again after a failure: its code is no longer
        // ChiaveProvvisoria, so the number drawn the first time is used once more.
        profili::assegnaCodice(dati_, dati_.codice());
    }
    TFormRegistro::salvaDati();
    // The code may have just been assigned, so the fields, the attachments and the title are all
    // brought in line with it.
    mostraTutto();
    if (frameAllegati) frameAllegati->MostraAllegatiDi(dati_.codice());
    setWindowTitle(didascalia());
}

// Allows the delete only if the database has no operator linked to the saved profile. The count
// comes from there and not from the grid, which may be leaving out people no longer in service.
// With operators linked the result is false whatever the answer: yes does not mean delete, it
// opens the operators page with everyone listed.
bool TFormProfiliProfessionali::eliminazioneAmmessa() {
    if (profili::numeroOperatori(ConnessionePrincipale(), dati_.codiceSalvato()) == 0) return true;
    if (Dlg::MessaggioDlg(profili::MessaggioOperatoriCollegati, Dlg::TipoAttenzione, Dlg::Si | Dlg::No) ==
        Dlg::EsitoSi) {
        // Setting the box from code emits no clicked signal, so the list is reloaded by the call
        // after this block.
        cbMostraNonInServizio->setChecked(true);
        schedeDettagli->setCurrentIndex(schedeDettagli->indexOf(findChild<QWidget*>("tabOperatori")));
    }
    MostraNonInServizio();
    return false;
}

// Works on the code under which the profile was saved and inside the unit of work it is given, so
// the removal stands or falls with the rest of that work.
void TFormProfiliProfessionali::eliminaSalvato(UnitOfWork& uow) { profili::elimina(uow, dati_.codiceSalvato()); }

// Prints only if the base class agrees. The report reads the rows in memory, so the operators
// printed are those currently loaded, with or without the ones no longer in service depending on
// the check box.
bool TFormProfiliProfessionali::actStampaExecute() {
    if (!TFormRegistro::actStampaExecute()) return false;
    // The dataset names are how the report layout refers to its data, so they must match those
    // used in profilo_professionale.fr3.
    report_.ImpostaDataset("frxDBProfilo", &dati_.profilo);
    report_.ImpostaDataset("frxDBOperatori", &dati_.operatori);
    stampePersone::impostaLogoEUtente(report_, ConnessionePrincipale());
    StampaReport(&report_, "profilo_professionale.fr3", true, false);
    return true;
}
