/*
 * Runs the program's main window: it builds the menus, decides which entries an account can reach
 * and opens the other windows through registroFinestre. A menu item triggers an action, and
 * comandi_ links the action to a window class. visibili_ holds what login, rights and handlers
 * decided; aggiornaMenu turns it into what is shown and enabled, so it has to run after a change.
 * The first showing leads to FormShow, which runs the login and, once the version is accepted,
 * adds the extension and stored query entries.
 */
#include "core/forms/TFormPrincipale.h"
#include "core/Schermo.h"
#include "core/KvaMessageDialog.h"
#include "core/forms/Principale.h"
#include "core/forms/TFormLogIn.h"
#include "core/TMDKanvatraUpdate.h"
#include "core/TMDPrincipale.h"
#include "shared_units/KvaDBUtils.h"
#include "shared_units/KvaUtils.h"
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <functional>

// The name under which the registry is asked for the routine that runs a stored query. While
// nothing is registered under it, disponibile keeps the query entries hidden.
const QString TFormPrincipale::ServizioInterrogazione = QStringLiteral("TFormDebug.AvviaInterrogazioneConReport");
// The entries left while no account is let in: the constructor, Disconnetti and a failed reading
// of the rights reset the menu to this list. The two submenus have to be listed along with their
// items, because an item inside a hidden submenu cannot be reached.
const QStringList TFormPrincipale::VociAvvio = {"menuAvvio", "mnuHelp", "btnLogIn", "btnEsci", "btnAbout"};

namespace {

// The action list: every entry of the main window and the window it opens.
// X openings are registry entries whose factory runs the whole sequence.
struct DefinizioneAzione {
    // Becomes the object name of the action. creaMenu refers to it as text, so a name changed here
    // must be changed there too.
    const char* nome;
    const char* classe;   // nullptr: run by the main window itself
    Apertura apertura;
    // When true, esegui passes no owner, and the window is opened independently of the main
    // window.
    bool proprietarioApplicazione = false;
};

// creaAzioni makes one action of each row. A row without a class gets no entry in comandi_ and has
// to be recognised by name in esegui, so a new row of that kind needs its own branch there.
const DefinizioneAzione Azioni[] = {
    {"actLogInDatabase", nullptr, Apertura::X},
    {"actEsci", nullptr, Apertura::X},
    {"actUtenti", "TFormUtenti", Apertura::A},
    {"actUtentiWeb", "TformUtentiWeb", Apertura::A},
    {"actGruppiUtenti", "TFormGestioneGruppiUtenti", Apertura::A},
    {"btnAnagraficaAziendaClick", "TFormAnagraficaAzienda", Apertura::B},
    {"actConfigKanvatra", "TformConfigurazioneKanvatra", Apertura::S},
    {"actConfigurazioneAcquisizione", "TFormConfigurazioneAcquisizione", Apertura::S},
    {"actClienti", "TFormClienti", Apertura::A},
    {"actOfferteCliente", "TFormOfferteCliente", Apertura::A},
    {"actOrdiniCliente", "TFormOrdiniCliente", Apertura::A},
    {"btnEvasioneOrdiniClientiClick", "TFormEvasioniOrdiniCliente", Apertura::S},
    {"actGestioneListini", "TFormGestioneListini", Apertura::A},
    {"actFattibilitaProgetti", "TFormFattibilitaProgetti", Apertura::B},
    {"actFornitori", "TFormFornitori", Apertura::A},
    {"actOrdiniFornitore", "TFormOrdiniFornitore", Apertura::A},
    {"actOrdiniFornitoreContoLavoro", "TFormOrdiniFornitoreContoLavoro", Apertura::A},
    {"btnRichiesteOfferteClick", "TFormRichiestaOffertaFornitore", Apertura::A},
    {"actPianificazioneAcquisti", "TFormPianificazioneAcquistiNEW", Apertura::S},
    // The article window alone is owned by the application, not by the main window.
    {"actArticoli", "TFormArticoli", Apertura::A, true},
    {"actTracciabilita", "TFormTracciabilita", Apertura::S},
    {"actControlloTF", "TformGestioneControlliTecnFunz", Apertura::A},
    {"actIngressoDDT", "TFormIngressoDDT", Apertura::A},
    // One window at a time: the registry's single-instance rule of the class.
    {"actDDTUscita", "TFormDDTUscita", Apertura::A},
    {"actGestionePacking", "TFormGestionePacking", Apertura::A},
    {"actGestionePicking", "TFormGestionePickingList", Apertura::A},
    {"actMovimentiInterni", "TFormMovimentiInterni", Apertura::A},
    {"actGestioneMagazzini", "TFormGestioneMagazzini", Apertura::A},
    {"actInventario", "TFormInventario", Apertura::A},
    {"actRisorseTecnologiche", "TFormRisorseTecnologiche", Apertura::A},
    {"actClassiRisorseTecnologiche", "TFormClassiRisorseTecnologiche", Apertura::A},
    {"actAttivita", "TFormAttivita", Apertura::A},
    // The factory creates the window in production mode (no access-control panels).
    {"actAree", "TFormAree", Apertura::A},
    {"actPrelieviProduzione", "TFormPrelieviProduzione", Apertura::A},
    {"actSospensioni", "TFormAnagraficaSospensioni", Apertura::A},
    {"actCommesse", "TFormCommesse", Apertura::A},
    {"actPianificazioneApprovigionamenti", "TFormPianificazioneApprovvigionamenti", Apertura::S},
    {"actPianificazionePrevisioniVendita", "TFormPianificazionePrevisioniVendita", Apertura::S},
    {"actOrdiniInterni", "TFormOrdiniInterni", Apertura::A},
    {"actSimulazioneProduzione", "TFormSimulazioneProduzione", Apertura::A},
    {"actGestioneSN", "TFormGestioneSN", Apertura::S},
    {"actGestioneLotti", "TFormGestioneLotti", Apertura::S},
    {"actAnagraficaManutenzioni", "TFormManutenzioni", Apertura::A},
    {"actPianificazioneManutenzioni", "TFormPianificazioneManutenzioni", Apertura::B},
    {"actCommesseManutenzione", "TFormCommesseManutenzione", Apertura::A},
    {"actScadenzarioManutenzioni", "TFormGestioneScadenzeManutenzioni", Apertura::X},
    {"actRiepilogoManutenzioni", "TFormRiepilogoManutenzioni", Apertura::B},
    {"actManutenzioneStraordinaria", "TFormCreaManutenzioneStraordinaria", Apertura::X},
    {"actVisualizzazionePerArticolo", "TFormVisualizzazioneProduzioneArticoli", Apertura::S},
    {"actVisualizzazioneStatoOrdini", "TFormVisualizzazioneStatoOrdini", Apertura::S},
    {"actRiepilogoLavorazioniInCorso", "TFormRiepilogoLavorazioniInCorso", Apertura::B},
    // The same window switched to the per-operator view by its factory.
    {"actLavorazioniInCorsoPerOperatore", "TFormRiepilogoLavorazioniInCorso.VistaOperatori", Apertura::X},
    {"actAnalisiCommesse", "TFormAnalisiCommesse", Apertura::S},
    {"actRiepilogoLavorazioniPerRisorse", "TFormRiepilogoLavorazioniPerRisorsaTecnologica", Apertura::B},
    {"actSezionaturaMateriali", "TFormSezionaturaMateriali", Apertura::S},
    {"actGestioneCosti", "TFormRiepilogoCosti", Apertura::S},
    {"btnGestioneTempiClick", "TFormRiepilogoTempi", Apertura::S},
    {"actCentridiCosto", "TFormGestioneCentriDiCosto", Apertura::A},
    {"actCreazioneFatture", "TFormCreazioneFatture", Apertura::S},
    {"actFattureVendita", "TFormFattureVendita", Apertura::A},
    {"actNoteDiCredito", "TFormNoteAccredito", Apertura::A},
    {"actVenditaDiretta", "TFormVenditaDiretta", Apertura::A},
    {"actCalcoloProvvigioniAgenti", "TFormCalcoloProvvigioniAgenti", Apertura::S},
    {"actScaricoDoppio", "TFormScaricoDoppio", Apertura::A},
    {"actOperatori", "TFormOperatori", Apertura::A},
    {"actProfiliProfessionali", "TFormProfiliProfessionali", Apertura::A},
    {"actPianoFormazione", "TFormPianoFormazione", Apertura::A},
    {"actGestioneAgenti", "TFormGestioneAgenti", Apertura::A},
    {"actGestioneDisponibilita", "TFormGestioneDisponibilitaRisorse", Apertura::M},
    {"actGestioneDocumentiAttivi", "TFormGestioneDocumentiAttivi", Apertura::S},
    {"actAnagNC", "TFormAnagraficaNC", Apertura::A},
    {"actGestioneNC", "TFormGestioneNC", Apertura::A},
    {"actVerificheIspettive", "TFormVerificheIspettive", Apertura::B},
    {"actStrumentazione", "TFormStrumentazione", Apertura::A},
    {"actGestioneObiettivi", "TFormGestioneObiettivi", Apertura::B},
    {"actQueryDebug", "TFormDebug", Apertura::X},
    {"actControlloAggiornamenti", "TFormControlloAggiornamenti", Apertura::X},
    {"actUtilityKanvatraOne", "TFormUtilitaKanvatraOne", Apertura::S},
    {"actReportManager", "TFormReportManager", Apertura::S},
    {"actAbout", "TFormAbout", Apertura::S},
    {"actSpoolerQueryBuilder", "TFormSpoolerQueryBuilder", Apertura::X},
    // Reached by no menu entry.
    {"actCalcoloOEE", "TFormRiepilogoOEE", Apertura::B},
    {"actTerminali", "TFormTerminali", Apertura::A},
    {"actIngressoMaterialiDiretto", "TFormIngressoMaterialiDiretto", Apertura::A},
    {"btnVisualizzaPerformanceRisorseClick", "TFormVisualizzazioneDatiProcesso", Apertura::S},
    {"actSchedulatoreRisorseTecnologiche", "TFormSchedulatoreRisorseTecnologiche", Apertura::S},
};

// Entries that are never offered: hidden again after every accepted login.
const char* const VociMaiOfferte[] = {"menuRicercaeSviluppo", "btnReclamiClienti", "btnAssistenzaClienti",
                                      "btnConsultazioneMovimenti"};

// componente is the object name of a menu item or submenu. registraComponenti looks it up with
// voceDi, so creaMenu must have created an item of exactly that name.
struct Registrazione {
    const char* gruppo;
    const char* componente;
    const char* descrizione;
};

// A component may stand under two groups: btnGestioneDisponibilita is listed under PERSONALE and
// QUALITA, menuRicercaeSviluppo under RICERCASVILUPPO and RICERCAESVILUPPO. Both rows then hand
// the same action to RegistraComponente.
const Registrazione Registrazioni[] = {
    {"SISTEMAINFORMATIVO", "menuSistemaInformativo", "Sistema Informativo"},
    {"SISTEMAINFORMATIVO", "btnAnagraficaAzienda", "Anagrafica Azienda"},
    {"SISTEMAINFORMATIVO", "btnQueryDebug", "Modifica Interrogazioni"},
    {"SISTEMAINFORMATIVO", "btnConfigurazioneKanvatra", "Configurazione Kanvatra"},
    {"SISTEMAINFORMATIVO", "btnUtilityKanvatraOne", "Utility Kanvatra One"},
    {"INTERROGAZIONI", "menuInterrogazioni", "Interrogazioni"},
    {"COMMERCIALE", "menuCommerciale", "Gestione Commerciale"},
    {"COMMERCIALE", "btnAnagraficaCliente", "Anagrafica Clienti"},
    {"COMMERCIALE", "btnOfferteClienti", "Offerte Clienti"},
    {"COMMERCIALE", "btnOrdiniClienti", "Ordini Clienti"},
    {"COMMERCIALE", "btnEvasioneOrdiniClienti", "Evasione Ordini Clienti"},
    {"COMMERCIALE", "btnGestioneListini", "Gestione Listini"},
    {"COMMERCIALE", "btnRichiesteFattibilita", "Richiesta Fattibilita"},
    {"COMMERCIALE", "btnReclamiClienti", "Reclami Clienti"},
    {"COMMERCIALE", "btnAssistenzaClienti", "Assistenza Clienti"},
    {"ACQUISTI", "menuAcquisti", "Gestione Acquisti"},
    {"ACQUISTI", "btnOrdiniFornitori", "Ordini Fornitore"},
    {"ACQUISTI", "btnOrdiniFornitoreContoLavoro", "Ordini Fornitore ContoLavoro"},
    {"ACQUISTI", "btnPianificazioneAcquisti", "Pianificazione Acquisti"},
    {"ACQUISTI", "btnRichiesteOfferte", "Richiesta Offerta Fornitore"},
    {"RICERCASVILUPPO", "menuRicercaeSviluppo", "Ricerca e Sviluppo"},
    {"INGEGNERIZZAZIONE", "menuIngegnerizzazione", "Gestione Ingegnerizzazione"},
    {"PRODUZIONE", "menuProduzione", "Gestione Produzione"},
    {"PRODUZIONE", "btnPrelieviProduzione", "Prelievi Produzione"},
    {"PRODUZIONE", "btnSospensioni", "Sospensioni"},
    {"PRODUZIONE", "btnRisorseTecnologiche", "Risorse Tecnologiche"},
    {"PRODUZIONE", "btnClassiRisorseTecnologiche", "Classi Risorse Tecnologiche"},
    {"PRODUZIONE", "btnTerminali", "Gestione Terminali"},
    {"PRODUZIONE", "btnAttivita", "Attivita"},
    {"PRODUZIONE", "btnCommesse", "Commesse"},
    {"PRODUZIONE", "btnAree", "Aree"},
    {"PRODUZIONE", "btnSezionaturaMateriali", "Sezionatura Materiali"},
    {"PRODUZIONE", "btnVisualizzaPerformanceRisorse", "Performace Risorse Tecnologiche"},
    {"MAGAZZINO", "menuMagazzino", "Gestione Magazzino"},
    {"MAGAZZINO", "btnCTF", "Controlli Tecnici Funzionali"},
    {"MAGAZZINO", "btnIngressoDDT", "Ingresso DDT"},
    {"MAGAZZINO", "btnEmissioneDDT", "Emissione DDT"},
    {"MAGAZZINO", "btnGestionePacking", "Gestione Packing"},
    {"MAGAZZINO", "btnGestionePicking", "Gestione Picking"},
    {"MAGAZZINO", "btnMovimentiInterni", "Movimenti Interni"},
    {"MAGAZZINO", "btnGestioneMagazzini", "Gestione Magazzini"},
    {"MAGAZZINO", "btnInventario", "Inventario"},
    {"AMMINISTRAZIONE", "menuAmministrazione", "Gestione Vendite"},
    {"AMMINISTRAZIONE", "btnCreazioneFatture", "Creazione Fatture"},
    {"AMMINISTRAZIONE", "btnFatturazione", "Fatture Vendita"},
    {"AMMINISTRAZIONE", "btnNoteAccredito", "Note Accredito - Addebito"},
    {"AMMINISTRAZIONE", "btnScaricoMatriali", "Scarico Materiali"},
    {"AMMINISTRAZIONE", "btnVenditaDiretta", "Vendita Diretta"},
    {"PERSONALE", "menuPersonale", "Gestione Personale"},
    {"PERSONALE", "btnAnagraficaOperatori", "Anagrafica Operatori"},
    {"PERSONALE", "btnProfiliProfessionali", "Profili Professionali"},
    {"PERSONALE", "btnFormazione", "Formazione"},
    {"PERSONALE", "btnAgenti", "Gestione Agenti"},
    {"PERSONALE", "btnGestioneDisponibilita", "Gestione Disponibilita"},
    {"SISTEMA CERTIFICATO", "menuSistemaQualita", "Gestione Qualità"},
    {"CONTROLLO_DI_GESTIONE", "menuControlloDiGestione", "Controllo di Gestione"},
    {"CONTROLLO_DI_GESTIONE", "menuContabilitaIndustriale", "menu Contabilita Industriale"},
    {"CONTROLLO_DI_GESTIONE", "btnCentriDiCosto", "Centri Di Costo"},
    {"SISTEMAINFORMATIVO;UTENTI", "menuUtentiAutorizzazioni", "menu Gestione Utenti"},
    {"SISTEMAINFORMATIVO;UTENTI", "btnUtenti", "Gestione Utenti"},
    {"SISTEMAINFORMATIVO;UTENTI", "btnGruppiUtenti", "Gestione Gruppi Utenti"},
    {"RICERCAESVILUPPO", "menuRicercaeSviluppo", "Ricerca e Sviluppo"},
    {"RICERCAESVILUPPO", "btnParereFattibilita", "Parere Fattibilità"},
    {"RICERCAESVILUPPO", "btnProgetti", "Gestione Progetti"},
    {"PRODUZIONE;PIANIFICAZIONEPRODUZIONE", "menuPianificazioneProduzione", "menu Pianificazione Produzione"},
    {"PRODUZIONE;PIANIFICAZIONEPRODUZIONE", "btnPianificazioneApprovigionamenti", "Pianificazione Approvigionamenti"},
    {"PRODUZIONE;PIANIFICAZIONEPRODUZIONE", "btnSimulazioneProduzione", "Simulazione Produzione"},
    {"PRODUZIONE;PIANIFICAZIONEPRODUZIONE", "btnPianificazionePrevisioniVendita", "Pianificazione Previsioni Vendita"},
    {"PRODUZIONE;PIANIFICAZIONEPRODUZIONE", "btnOrdiniInterni", "Ordini Interni"},
    {"PRODUZIONE;MANUTENZIONI", "menuManutenzioni", "Gestione Manutenzioni"},
    {"PRODUZIONE;SERIALIZZATI", "menuSerializzati", "Gestione Serializzati"},
    {"PRODUZIONE;SERIALIZZATI", "btnGestioneSN", "Serializzati"},
    {"PRODUZIONE;SERIALIZZATI", "btnGestioneLotti", "Gestione Lotti"},
    {"PRODUZIONE;REPORTISTICA", "menuReportistica", "menu Reportistica Produzione"},
    {"PRODUZIONE;REPORTISTICA", "btnVisualizzazioneProduzioneArticoli", "Visualizzazione Produzione Articoli"},
    {"PRODUZIONE;REPORTISTICA", "btnVisualizzazioneStatoOrdini", "Visualizzazione Stato Ordini"},
    {"PRODUZIONE;REPORTISTICA", "btnLavorazioneInCorso", "Lavorazione In Corso"},
    {"PRODUZIONE;REPORTISTICA", "btnLavorazioniRisorsa", "Lavorazioni Risorsa"},
    {"PRODUZIONE;REPORTISTICA", "btnCalcoloOEE", "Calcolo OEE"},
    {"QUALITA", "btnGestioneDisponibilita", "Gestione Disponibilita"},
    {"QUALITA", "btnDocumentiSistema", "Documenti Sistema"},
    {"QUALITA", "btnAnagraficaNC", "Anagrafica Non Conformita"},
    {"QUALITA", "btnNonConformita", "Gestione Non Conformita"},
    {"QUALITA", "btnVerificheIspettiveInterne", "Verifiche Ispettive Interne"},
    {"QUALITA", "btnIndicatoriProcesso", "Indicatori Processo"},
    {"QUALITA", "btnStrumentazione", "Gestione Strumenti"},
    {"QUALITA", "btnGestioneObiettivi", "Gestione Obiettivi"},
    {"MANUTENZIONI", "btnAnagraficaManutenzioni", "Anagrafica Manutenzioni"},
    {"MANUTENZIONI", "btnPianificazioneManutenzioni", "Pianificazione Manutenzioni"},
    {"MANUTENZIONI", "btnCommesseManutenzioni", "Commesse Manutenzioni"},
    {"MANUTENZIONI", "btnCalendarioManutenzioni", "Calendario Manutenzioni"},
    {"MANUTENZIONI", "btnRiepilogoManutanzioni", "Riepilogo Manutanzioni"},
    {"MANUTENZIONI", "btnManutenzioneStraordinaria", "Manutenzione Straordinaria"},
};

const QColor ColoreSfondo(0, 0, 128);   // navy
constexpr int LarghezzaLogo = 485;
constexpr int AltezzaLogo = 76;
// The gap between the picture and the bottom of the central area: in an area 600 high the top of
// the picture lies at 600 - 76 - 40 = 484.
constexpr int DistanzaLogoBarra = 40;

}  // namespace

TFormPrincipale::TFormPrincipale(QWidget* parent) : TFormKanvatra(parent) {
    setObjectName("FormPrincipale");
    setProperty(schermo::FinestraDelProgramma, true);
    setWindowTitle("Kanvatra One");
    resize(1280, 673);

    centrale_ = new QWidget(this);
    centrale_->setObjectName("pannelloCentrale");
    // A child widget does not paint its palette's window colour by itself; without this the navy
    // background would not appear.
    centrale_->setAutoFillBackground(true);
    QPalette sfondo = centrale_->palette();
    sfondo.setColor(QPalette::Window, ColoreSfondo);
    centrale_->setPalette(sfondo);
    setCentralWidget(centrale_);

    // The order is fixed: creaMenu links its items to actions that must already exist, and
    // registraComponenti further down looks up the items creaMenu made.
    creaAzioni();
    creaMenu();
    creaBarraDiStato();

    // The company picture waits just outside the right edge until a login is accepted.
    ImageLogoLogIn_ = new QLabel(centrale_);
    ImageLogoLogIn_->setObjectName("ImageLogoLogIn");
    ImageLogoLogIn_->resize(LarghezzaLogo, AltezzaLogo);
    // The path starts from the current directory, not from the executable's folder. Without the
    // file the label stays empty but is still moved like the picture.
    const QString immagine = QDir::current().filePath("../images/principale_kanvatraOne.png");
    if (QFile::exists(immagine)) ImageLogoLogIn_->setPixmap(QPixmap(immagine));
    TimerLogoLogin_ = new QTimer(this);
    TimerLogoLogin_->setObjectName("TimerLogoLogin");
    TimerLogoLogin_->setInterval(50);
    connect(TimerLogoLogin_, &QTimer::timeout, this, &TFormPrincipale::TimerLogoLoginTimer);
    // Comes after both the label and the timer have been created, because positioning reads both.
    posizionaLogo();

    registraComponenti();

    // Until the first login only the start items are there.
    for (QAction* v : voci_) visibili_[v] = Principale::InElenco(v->objectName(), VociAvvio);
    aggiornaMenu();
}

// ---- construction ---------------------------------------------------------------

void TFormPrincipale::creaAzioni() {
    for (const DefinizioneAzione& d : Azioni) {
        auto* a = new QAction(this);
        a->setObjectName(d.nome);
        azioni_ << a;
        // Only actions with a window class enter comandi_. disponibile, aggiornaMenu and esegui
        // all take a missing entry to mean that the main window runs the action itself.
        if (d.classe) comandi_.insert(a, Comando{d.classe, d.apertura, d.proprietarioApplicazione});
        connect(a, &QAction::triggered, this, [this, a] { esegui(a); });
    }
}

// The parent must be a menu bar or a menu: whatever is not a QMenuBar is cast to QMenu without a
// check. The menu and its menuAction get the same name, because visibility and rights work on the
// action, while Menu finds the QMenu itself through menu_.
QMenu* TFormPrincipale::sottomenu(QWidget* dove, const QString& caption, const QString& nome) {
    auto* m = new QMenu(caption, dove);
    m->setObjectName(nome);
    m->menuAction()->setObjectName(nome);
    if (auto* barra = qobject_cast<QMenuBar*>(dove))
        barra->addMenu(m);
    else
        static_cast<QMenu*>(dove)->addMenu(m);
    menu_.insert(nome, m);
    aggiungiVoce(m->menuAction(), TipoVoce::Sottomenu);
    return m;
}

QAction* TFormPrincipale::voce(QMenu* menu, const QString& caption, const QString& nome, const QString& azione) {
    // One bar item may be linked in more than one menu.
    if (QAction* esistente = voceDi(nome)) {
        // The caption and the action of this call are then ignored. btnAnagraficheArticoli, placed
        // under both Ingegnerizzazione and Magazzino, is therefore a single item with a single
        // visibility: hiding it hides it in both menus.
        menu->addAction(esistente);
        return esistente;
    }
    auto* v = new QAction(caption, this);
    v->setObjectName(nome);
    menu->addAction(v);
    // An item without an action, such as btnProgetti, exists so that it can be looked up and
    // registered, but disponibile does not offer it.
    if (azione.isEmpty()) {
        aggiungiVoce(v, TipoVoce::Inerte);
        return v;
    }
    QAction* a = Azione(azione);
    Q_ASSERT(a);
    // The action takes its text from the first item linked to it: actClienti gets that of
    // btnAnagraficaCliente, and btnAnagraficaClienti, created later, leaves it alone.
    if (a->text().isEmpty()) a->setText(caption);
    azioneDi_.insert(v, a);
    // The item only passes its click on, so several items can share one action, and what the
    // action does is decided in one place, esegui.
    connect(v, &QAction::triggered, a, &QAction::trigger);
    aggiungiVoce(v, TipoVoce::Comando);
    return v;
}

// These items are kept in a list of their own because aggiornaMenu walks the menus and would not
// meet them there. A non-empty action name must be one of the Azioni table.
QAction* TFormPrincipale::voceFuoriMenu(const QString& nome, const QString& azione) {
    auto* v = new QAction(this);
    v->setObjectName(nome);
    vociFuoriMenu_ << v;
    if (!azione.isEmpty()) {
        azioneDi_.insert(v, Azione(azione));
        connect(v, &QAction::triggered, Azione(azione), &QAction::trigger);
    }
    aggiungiVoce(v, azione.isEmpty() ? TipoVoce::Inerte : TipoVoce::Comando);
    return v;
}

// The items made by creaMenu, the extensions and the stored queries all pass through here, which
// keeps voci_, tipi_ and visibili_ covering the same items. A new item starts as wanted, so
// entries added after the login need no further step than aggiornaMenu.
void TFormPrincipale::aggiungiVoce(QAction* v, TipoVoce tipo) {
    voci_ << v;
    tipi_.insert(v, tipo);
    visibili_.insert(v, true);
}

// Submenus are found as well, since their menuAction is in voci_: "menuAcquisti" gives the action
// of that submenu. An unknown name gives null.
QAction* TFormPrincipale::voceDi(const QString& nome) const {
    for (QAction* v : voci_)
        if (v->objectName() == nome) return v;
    return nullptr;
}

// The order of the calls is the order on the screen. A name used twice means the same item, so two
// separate entries for one window need two names: actClienti is reached by btnAnagraficaCliente
// under Commerciale and by btnAnagraficaClienti under Amministrazione.
void TFormPrincipale::creaMenu() {
    QMenuBar* barra = menuBar();
    barra->setObjectName("MainMenu");

    QMenu* m = sottomenu(barra, "&Avvio", "menuAvvio");
    voce(m, "&Login...", "btnLogIn", "actLogInDatabase");
    voce(m, "&Esci", "btnEsci", "actEsci");

    m = sottomenu(barra, "&Sistema Informativo", "menuSistemaInformativo");
    QMenu* s = sottomenu(m, "Utenti e Autorizzazioni", "menuUtentiAutorizzazioni");
    voce(s, "&Utenti", "btnUtenti", "actUtenti");
    voce(s, "Utenti Web", "dxBarBtnUtentiWeb1", "actUtentiWeb");
    voce(s, "&Gruppi Utenti", "btnGruppiUtenti", "actGruppiUtenti");
    voce(m, "&Anagrafica Azienda ", "btnAnagraficaAzienda", "btnAnagraficaAziendaClick");
    voce(m, "Configurazione Kanvatra", "btnConfigurazioneKanvatra", "actConfigKanvatra");
    voce(m, "Configurazione Acquisizione", "btnConfigurazioneAcquisizione", "actConfigurazioneAcquisizione");

    barra->addSeparator();
    // Left empty here: CreaMenuInterrogazioni fills it after the login, and as long as it has no
    // entry to show aggiornaMenu keeps it hidden.
    sottomenu(barra, "Interrogazioni", "menuInterrogazioni");

    m = sottomenu(barra, "&Commerciale", "menuCommerciale");
    voce(m, "Anagrafica &Clienti", "btnAnagraficaCliente", "actClienti");
    voce(m, "O&fferte Cliente", "btnOfferteClienti", "actOfferteCliente");
    voce(m, "O&rdini Cliente", "btnOrdiniClienti", "actOrdiniCliente");
    voce(m, "&Evasione Ordini Clienti", "btnEvasioneOrdiniClienti", "btnEvasioneOrdiniClientiClick");
    voce(m, "Gestione &Listini", "btnGestioneListini", "actGestioneListini");
    voce(m, "Fattibilità &Progetti", "btnRichiesteFattibilita", "actFattibilitaProgetti");
    voce(m, "&Reclami Clienti", "btnReclamiClienti");
    voce(m, "&Assistenza Clienti", "btnAssistenzaClienti");

    m = sottomenu(barra, "Ac&quisti", "menuAcquisti");
    voce(m, "Anagrafica &Fornitori", "btnAnagraficaFornitori", "actFornitori");
    voce(m, "O&rdini Fornitore", "btnOrdiniFornitori", "actOrdiniFornitore");
    voce(m, "Ordini Fornitore &Conto Lavoro", "btnOrdiniFornitoreContoLavoro", "actOrdiniFornitoreContoLavoro");
    voce(m, "&Richieste &Offerte", "btnRichiesteOfferte", "btnRichiesteOfferteClick");
    voce(m, "&Pianificazione Acquisti", "btnPianificazioneAcquisti", "actPianificazioneAcquisti");

    // An accepted login switches this submenu off again through VociMaiOfferte. It and its items
    // must exist all the same, because Registrazioni names them.
    m = sottomenu(barra, "&Ricerca e Sviluppo", "menuRicercaeSviluppo");
    voce(m, "&Fattibilità Progetti", "btnParereFattibilita", "actFattibilitaProgetti");
    voce(m, "&Progetti", "btnProgetti");

    m = sottomenu(barra, "&Ingegnerizzazione", "menuIngegnerizzazione");
    voce(m, "&Articoli", "btnAnagraficheArticoli", "actArticoli");
    voce(m, "Tracciabilità", "btnTracciabilita", "actTracciabilita");

    m = sottomenu(barra, "&Magazzino", "menuMagazzino");
    voce(m, "&Articoli", "btnAnagraficheArticoli", "actArticoli");
    voce(m, "Controlli Tecnici Funzionali", "btnCTF", "actControlloTF");
    voce(m, "&Carico DDT", "btnIngressoDDT", "actIngressoDDT");
    voce(m, "Emissione DDT", "btnEmissioneDDT", "actDDTUscita");
    voce(m, "Gestione Packing", "btnGestionePacking", "actGestionePacking");
    voce(m, "Gestione Picking", "btnGestionePicking", "actGestionePicking");
    voce(m, "Movimenti Interni", "btnMovimentiInterni", "actMovimentiInterni");
    voce(m, "Gestione Magazzini", "btnGestioneMagazzini", "actGestioneMagazzini");
    voce(m, "Inventario", "btnInventario", "actInventario");

    m = sottomenu(barra, "&Produzione", "menuProduzione");
    voce(m, "&Risorse Tecnologiche", "btnRisorseTecnologiche", "actRisorseTecnologiche");
    voce(m, "&Classi Risorse Tecnologiche", "btnClassiRisorseTecnologiche", "actClassiRisorseTecnologiche");
    voce(m, "&Attività", "btnAttivita", "actAttivita");
    voce(m, "Aree", "btnAree", "actAree");
    voce(m, "Prelievi &Produzione", "btnPrelieviProduzione", "actPrelieviProduzione");
    voce(m, "&Sospensioni", "btnSospensioni", "actSospensioni");
    voce(m, "Commesse", "btnCommesse", "actCommesse");
    s = sottomenu(m, "Pianificazione Produzione", "menuPianificazioneProduzione");
    voce(s, "Pianificazione &Approvigionamenti", "btnPianificazioneApprovigionamenti",
         "actPianificazioneApprovigionamenti");
    voce(s, "Pianificazione Ordini", "btnPianificazionePrevisioniVendita", "actPianificazionePrevisioniVendita");
    voce(s, "Ordini Interni", "btnOrdiniInterni", "actOrdiniInterni");
    voce(s, "Simulazione Produzione", "btnSimulazioneProduzione", "actSimulazioneProduzione");
    s = sottomenu(m, "Tracciabilità", "menuSerializzati");
    voce(s, "&Gestione SN", "btnGestioneSN", "actGestioneSN");
    voce(s, "Gestione Lotti", "btnGestioneLotti", "actGestioneLotti");
    s = sottomenu(m, "&Manutenzioni", "menuManutenzioni");
    voce(s, "Anagrafica Manutenzioni", "btnAnagraficaManutenzioni", "actAnagraficaManutenzioni");
    voce(s, "Pianificazione Manutenzioni", "btnPianificazioneManutenzioni", "actPianificazioneManutenzioni");
    voce(s, "Commesse di Manutenzione", "btnCommesseManutenzioni", "actCommesseManutenzione");
    voce(s, "Calendario  Manutenzioni", "btnCalendarioManutenzioni", "actScadenzarioManutenzioni");
    voce(s, "Riepilogo Manutenzioni", "btnRiepilogoManutanzioni", "actRiepilogoManutenzioni");
    voce(s, "Manutenzione Straordinaria", "btnManutenzioneStraordinaria", "actManutenzioneStraordinaria");
    s = sottomenu(m, "Reportistica", "menuReportistica");
    voce(s, "Visualizzazione Produzione Articoli", "btnVisualizzazioneProduzioneArticoli",
         "actVisualizzazionePerArticolo");
    voce(s, "Visualizzazione Stato Ordini Cliente", "btnVisualizzazioneStatoOrdini", "actVisualizzazioneStatoOrdini");
    voce(s, "Lavorazioni in Corso (Risorse Tecnologiche)", "btnLavorazioneInCorso", "actRiepilogoLavorazioniInCorso");
    voce(s, "Lavorazioni in Corso (Operatori)", "btnLavorazioniInCorsoPerOperatore",
         "actLavorazioniInCorsoPerOperatore");
    voce(s, "Analisi Commesse", "btnAnalisiCommesse", "actAnalisiCommesse");
    voce(s, "Lavorazioni Per Risorsa", "dxBarButton4", "actRiepilogoLavorazioniPerRisorse");
    voce(m, "Sezionatura Materiali", "btnSezionaturaMateriali", "actSezionaturaMateriali");

    m = sottomenu(barra, "Controllo di Gestione", "menuControlloDiGestione");
    s = sottomenu(m, "Contabilità Industriale", "menuContabilitaIndustriale");
    voce(s, "Gestione Costi", "btnGestioneCosti", "actGestioneCosti");
    voce(s, "Gestione Tempi", "btnGestioneTempi", "btnGestioneTempiClick");
    voce(m, "Centri di C&osto", "btnCentriDiCosto", "actCentridiCosto");

    m = sottomenu(barra, "Ammi&nistrazione", "menuAmministrazione");
    voce(m, "Anagrafica &Clienti", "btnAnagraficaClienti", "actClienti");
    voce(m, "Anagrafica &Fornitori", "btnAnagraficaFornitoriAmministrazione", "actFornitori");
    voce(m, "C&reazione Fatture", "btnCreazioneFatture", "actCreazioneFatture");
    voce(m, "Fatture &Vendita", "btnFatturazione", "actFattureVendita");
    voce(m, "&Note di Accredito/Addebito", "btnNoteAccredito", "actNoteDiCredito");
    voce(m, "Vendita &Diretta", "btnVenditaDiretta", "actVenditaDiretta");
    voce(m, "Calcolo Provvigioni Agenti", "btnCalcoloProvvigioniAgenti", "actCalcoloProvvigioniAgenti");
    voce(m, "Scarico Materiali", "btnScaricoMatriali", "actScaricoDoppio");

    m = sottomenu(barra, "&Personale", "menuPersonale");
    voce(m, "Risorse Umane", "btnAnagraficaOperatori", "actOperatori");
    voce(m, "&Profili Professionali", "btnProfiliProfessionali", "actProfiliProfessionali");
    voce(m, "&Formazione", "btnFormazione", "actPianoFormazione");
    voce(m, "Agenti", "btnAgenti", "actGestioneAgenti");
    voce(m, "&Gestione Disponibilita", "btnGestioneDisponibilita", "actGestioneDisponibilita");

    m = sottomenu(barra, "Sis&tema Certificato", "menuSistemaQualita");
    voce(m, "Gestione Documenti Attivi", "btnDocumentiSistema", "actGestioneDocumentiAttivi");
    voce(m, "Anagrafica Non Conformità", "btnAnagraficaNC", "actAnagNC");
    voce(m, "Gestione Non Conformità", "btnNonConformita", "actGestioneNC");
    voce(m, "Azioni Correttive Preventive", "btnAzioniCorrettivePreventive");
    voce(m, "Verifiche Ispettive", "btnVerificheIspettiveInterne", "actVerificheIspettive");
    voce(m, "Indicatori di Processo", "btnIndicatoriProcesso");
    voce(m, "Gestione Strumenti", "btnStrumentazione", "actStrumentazione");
    voce(m, "Gestione Obiettivi", "btnGestioneObiettivi", "actGestioneObiettivi");

    barra->addSeparator();
    m = sottomenu(barra, "&Help e Utility", "mnuHelp");
    voce(m, "Query Debug", "btnQueryDebug", "actQueryDebug");
    voce(m, "Controllo Aggiornamenti", "dxBarButton2", "actControlloAggiornamenti");
    voce(m, "Utility Kanvatra One", "btnUtilityKanvatraOne", "actUtilityKanvatraOne");
    voce(m, "Report Manager", "btnReportManager", "actReportManager");
    voce(m, "About Kanvatra", "btnAbout", "actAbout");
    voce(m, "Spooler QueryBuilder", "btnSpoolerQueryBuilder", "actSpoolerQueryBuilder");

    // Items that exist, are registered for rights, and are placed in no menu.
    voceFuoriMenu("btnTerminali", "actTerminali");
    voceFuoriMenu("btnVisualizzaPerformanceRisorse", "btnVisualizzaPerformanceRisorseClick");
    voceFuoriMenu("btnLavorazioniRisorsa", {});
    voceFuoriMenu("btnCalcoloOEE", "actCalcoloOEE");
}

void TFormPrincipale::registraComponenti() {
    for (const Registrazione& r : Registrazioni) {
        // A row of the table whose name matches no item stops a debug build at the assertion
        // below, so a renamed item shows up at the first start.
        QAction* v = voceDi(r.componente);
        Q_ASSERT(v);
        RegistraComponente(v, r.gruppo, r.descrizione);
    }
}

void TFormPrincipale::creaBarraDiStato() {
    QStatusBar* barra = statusBar();
    barra->setObjectName("BarradiStato");
    barra->setSizeGripEnabled(false);
    struct Pannello { int larghezza; const char* colore; };
    // From the left: user, full name, level, database, SQL debug notice and program version. The
    // position, 0 to 5, is the index that impostaPannello and TestoPannello take.
    const Pannello definizione[] = {{225, nullptr}, {225, nullptr}, {120, nullptr},
                                    {350, "blue"},  {100, "red"},   {30, nullptr}};
    const bool flat = MDPrincipale && MDPrincipale->StileFlat();
    for (int i = 0; i < 6; ++i) {
        auto* p = new QLabel(barra);
        p->setObjectName(QStringLiteral("Pannello%1").arg(i));
        p->setFrameStyle(flat ? QFrame::NoFrame : QFrame::Panel | QFrame::Sunken);
        if (definizione[i].colore) p->setStyleSheet(QStringLiteral("color: %1;").arg(definizione[i].colore));
        // At least the width of the panel; a longer text widens it rather than being cut.
        p->setMinimumWidth(i < 5 ? definizione[i].larghezza : 10);
        // Only the last panel has a stretch factor: it takes up the width left over, which is why
        // its minimum is 10 and not the width in the table.
        barra->addPermanentWidget(p, i < 5 ? 0 : 1);
        pannelli_ << p;
    }
}

// ---- menu state -------------------------------------------------------------------

QAction* TFormPrincipale::Azione(const QString& nome) const {
    // Gives null for a name that is not in the Azioni table; voce asserts that it got an action.
    for (QAction* a : azioni_)
        if (a->objectName() == nome) return a;
    return nullptr;
}

// Gives null for an unknown name, which ControllaEstensioni turns into an error.
QMenu* TFormPrincipale::Menu(const QString& nome) const { return menu_.value(nome); }

// Tells only whether an item has something to open; whether the account may see it is asked
// separately through visibileLogica. An item missing from tipi_ counts as Inerte and is not
// available.
bool TFormPrincipale::disponibile(QAction* v) const {
    switch (tipi_.value(v, TipoVoce::Inerte)) {
    case TipoVoce::Comando: {
        const auto c = comandi_.constFind(azioneDi_.value(v));
        // An action without an entry in comandi_ is run by the main window, as actEsci is, and
        // needs no registered window. The others depend on the registry knowing their class.
        return c == comandi_.constEnd() || registroFinestre().haFinestra(c->classe);
    }
    case TipoVoce::Interrogazione:
        return bool(registroFinestre().servizio<FirmaInterrogazione>(ServizioInterrogazione));
    case TipoVoce::Inerte:
        return false;   // opens nothing: not offered
    // Left for submenus and extensions: a submenu is judged by its children in aggiornaMenu, and
    // an extension starts a program of its own, independent of the registry.
    default:
        return true;
    }
}

// Records the decision only; nothing changes on the screen until aggiornaMenu runs. A null item is
// ignored, so the result of voceDi can be passed straight on.
void TFormPrincipale::impostaVisibile(QAction* voce, bool visibile) {
    if (voce) visibili_[voce] = visibile;
}

void TFormPrincipale::impostaVisibilitaVoce(QAction* voce, bool visibile) {
    // The window's own menu items must not be shown or hidden directly, because the next
    // aggiornaMenu would overwrite that; their state goes into visibili_ instead. Items not listed
    // in tipi_ are left to the base class.
    if (!tipi_.contains(voce)) {
        TFormKanvatra::impostaVisibilitaVoce(voce, visibile);
        return;
    }
    impostaVisibile(voce, visibile);
    aggiornaMenu();
}

// What is shown follows what login, rights and handlers decided, less the
// entries whose window is not there and the submenus left with nothing. An
// action is enabled only while one of its entries can be reached, through
// submenus all shown.
void TFormPrincipale::aggiornaMenu() {
    // Collects the items that are shown and whose submenus are shown too, all the way up to the
    // bar. The loop over the actions further down reads it.
    QSet<QAction*> raggiungibili;
    // Works depth first: a submenu is decided after its children, since it stays only if one of
    // them does. percorsoVisibile tells a child whether the menus above it are wanted.
    std::function<bool(QAction*, bool)> mostra = [&](QAction* v, bool percorsoVisibile) -> bool {
        // A separator counts as nothing, so it cannot keep an otherwise empty submenu on the
        // screen.
        if (v->isSeparator()) return false;
        bool visibile = visibileLogica(v);
        if (QMenu* m = v->menu()) {
            bool qualcosa = false;
            // The call has to stand before the "||": with the operands swapped, evaluation would
            // stop at the first visible child and the ones after it would keep their old
            // visibility.
            for (QAction* figlio : m->actions()) qualcosa = mostra(figlio, percorsoVisibile && visibile) || qualcosa;
            visibile = visibile && qualcosa;
        } else {
            visibile = visibile && disponibile(v);
        }
        v->setVisible(visibile);
        // An item placed in two menus is visited twice and gets the same visibility both times;
        // one shown path is enough. With Magazzino hidden, btnAnagraficheArticoli is still
        // reachable through Ingegnerizzazione.
        if (visibile && percorsoVisibile) raggiungibili.insert(v);
        return visibile;
    };
    for (QAction* v : menuBar()->actions()) mostra(v, true);
    for (QAction* v : vociFuoriMenu_) {
        v->setVisible(visibileLogica(v) && disponibile(v));
        if (v->isVisible()) raggiungibili.insert(v);
    }

    for (QAction* a : azioni_) {
        const auto c = comandi_.constFind(a);
        bool abilitata = c == comandi_.constEnd() || registroFinestre().haFinestra(c->classe);
        bool collegata = false, raggiunta = false;
        // One reachable item is enough to keep an action enabled: with Commerciale hidden,
        // actClienti can still run from btnAnagraficaClienti under Amministrazione. collegata
        // separates an action whose items are all out of reach from one that has no item.
        for (auto it = azioneDi_.constBegin(); it != azioneDi_.constEnd(); ++it) {
            if (it.value() != a) continue;
            collegata = true;
            raggiunta = raggiunta || raggiungibili.contains(it.key());
        }
        // Actions without any bar item run only for an account let in.
        abilitata = abilitata && (collegata ? raggiunta : accessoConsentito_);
        // A condition on top of the general one: the account must be listed in
        // ModuloPrincipale::UtentiDiSistema, which is checked at the end of the login.
        if (a->objectName() == QLatin1String("actReportManager")) abilitata = abilitata && reportManagerAbilitato_;
        a->setEnabled(abilitata);
    }
    // Needs the final state of every action, so it cannot be merged into the loop above. The items
    // copy that state, and those sharing an action are enabled or disabled together.
    for (auto it = azioneDi_.constBegin(); it != azioneDi_.constEnd(); ++it) it.key()->setEnabled(it.value()->isEnabled());
}

// Reads what aggiornaMenu set last, so it is up to date only after that has run. A name occurring
// more than once is listed once.
QStringList TFormPrincipale::VociVisibili() const {
    QStringList nomi;
    for (QAction* v : voci_)
        if (v->isVisible() && !nomi.contains(v->objectName())) nomi << v->objectName();
    return nomi;
}

// ---- opening windows ----------------------------------------------------------------

void TFormPrincipale::esegui(QAction* azione) {
    // The actions made by creaAzioni all arrive here. The two without a window class are
    // recognised by name, before the lookup in comandi_, where they have no entry.
    const QString nome = azione->objectName();
    if (nome == QLatin1String("actLogInDatabase")) {
        actLogInDatabaseExecute();
        return;
    }
    if (nome == QLatin1String("actEsci")) {
        close();
        return;
    }
    const auto c = comandi_.constFind(azione);
    if (c == comandi_.constEnd()) return;
    registroFinestre().apri(c->classe, c->proprietarioApplicazione ? nullptr : this, c->apertura);
}

// ---- login ------------------------------------------------------------------------

void TFormPrincipale::Disconnetti() {
    // Brings the window back to its state before a login. Extension and query entries are not in
    // VociAvvio and so disappear too. accessoConsentito_ has to be cleared before aggiornaMenu,
    // which reads it for actions without an item. Panels 4 and 5, SQL debug and program version,
    // keep their text because they do not describe the account.
    if (MDPrincipale) MDPrincipale->Disconnetti();
    for (int i = 0; i < 4; ++i) impostaPannello(i, QString());
    accessoConsentito_ = false;
    for (QAction* v : voci_) visibili_[v] = Principale::InElenco(v->objectName(), VociAvvio);
    aggiornaMenu();
}

void TFormPrincipale::actLogInDatabaseExecute() {
    using namespace KvaMessageDialog;
    // The earlier session ends before the dialog opens, so whatever way the new login ends, the
    // entries of the previous account are no longer offered.
    Disconnetti();
    // Stays false on each early return below; FormShow reads it to decide whether the steps that
    // need the database may run.
    VersioneAccettata = false;

    // Esegui can run a nested event loop, in which the dialog may be destroyed together with its
    // owner. The QPointer is then null, and deleteLater is not called on a dead object.
    QPointer<TFormLogIn> login = new TFormLogIn(this);
    const int esito = login->Esegui();
    if (login) login->deleteLater();
    if (esito != QDialog::Accepted) {
        // Cancelling closes the main window, also when the login was started again from the menu
        // and not by the first showing.
        close();
        return;
    }
    if (!MDPrincipale->DB2.connesso()) return;

    // A true result means that the versions differ.
    if (KvaDBUtils::CheckAllineamentoSoftwareDatabase(MDPrincipale->DB2, ModuloPrincipale::VersioneDBRichiesta)) {
        // A mismatch is accepted only while ChiudiPerVersioneErrata is off. With it on, answering
        // Si starts the update check and leaves the window open with the start entries only,
        // because the block that lets the account in is skipped; any other answer closes the
        // window.
        VersioneAccettata = !ModuloPrincipale::ChiudiPerVersioneErrata;
        const QString versioneDB = KvaDBUtils::GetVersioneDB(MDPrincipale->DB2);
        const int risposta = MessaggioDlg(
            "Attenzione\r\nLa versione del Software non corrisponde alla Versione DATABASE\r\nDB Richiesto: " +
                ModuloPrincipale::VersioneDBRichiesta + " Versione DB: " + versioneDB + "\r\r" +
                "Controllare ora gli Aggiornamenti?",
            TipoErrore, Si | No);
        if (risposta == EsitoSi) {
            if (MDKanvatraUpdate) MDKanvatraUpdate->ControllaAggiornamenti(KvaUtils::GetExeVersion(), versioneDB);
        } else if (ModuloPrincipale::ChiudiPerVersioneErrata) {
            close();
            return;
        }
    } else {
        VersioneAccettata = true;
    }

    bool consentito = false;
    const QString utente = MDPrincipale->UtenteConnesso;
    if (VersioneAccettata) {
        avviaLogo();
        const QString separatore = KvaDBUtils::GetValoreConfigurazione(MDPrincipale->DB2, "DecimalSeparator", "Impostazioni", "*");
        // Only the first character is used: a stored ",x" sets ",". An empty value leaves the
        // separator as it is.
        if (!separatore.isEmpty()) Principale::ImpostaSeparatoreDecimale(separatore.at(0));
        ModuloPrincipale::ContabilitaAbilitata = Principale::TestoBooleano(
            MDPrincipale->DB2.scalar<QString>(
                "SELECT value FROM sys_config_kanvatra WHERE categoria = 'Contabilita' AND key = 'Abilitata' LIMIT 1"),
            false);

        // A working connection is not enough: the account also needs its row in utenti_software
        // with login_kanvatra_abilitato set. If either is missing, consentito stays false, a
        // message gives the reason and the menu keeps its start entries.
        const RowSet riga = MDPrincipale->DB2.query(
            "SELECT nome_completo, livello, login_kanvatra_abilitato FROM utenti_software WHERE nome_utente = :nome_utente",
            {{"nome_utente", utente}});
        QString nomeCompleto, livello;
        if (!riga.isEmpty()) {
            nomeCompleto = riga.at(0, "nome_completo").asString();
            livello = riga.at(0, "livello").asString();
            consentito = riga.at(0, "login_kanvatra_abilitato").asBoolean();
            if (!consentito)
                MessaggioDlg("Attenzione: l'utente " + utente + "\r" + "Non è abilitato al LogIn Kanvatra", TipoErrore,
                             Ok);
        } else {
            MessaggioDlg("Attenzione: l'utente " + utente + " non ha una corrispondenza in \"Utenti Software\"\r" +
                             "Contattare l'Amministrazione di sistema",
                         TipoErrore, Ok);
        }

        // The first four panels are filled for a refused account as well, so they show who is
        // connected and to which database. In that case the full name and the level may be empty.
        impostaPannello(0, "UTENTE : " + utente + (MDPrincipale->IsUtenteDiSistema() ? " (SUPERUSER)" : ""));
        impostaPannello(1, "Nome completo : " + nomeCompleto);
        impostaPannello(2, "Livello : " + livello);
        const ParametriConnessione& p = MDPrincipale->DB2.parametri();
        impostaPannello(3, Principale::TestoDatabase(p.host, p.porta, p.database, KvaDBUtils::GetVersioneDB(MDPrincipale->DB2)));
        // Paints at once: an ordinary update would wait for the event loop, which the reading of
        // the rights below can hold up.
        statusBar()->repaint();
    }

    if (consentito) {
        accessoConsentito_ = true;
        // Everything is switched on first, so that ApplicaDiritti starts from the full menu and
        // not from what an earlier account had left. voci_ also holds the extension and query
        // entries; FormShow adds those only once, and this brings them back at a later login.
        for (QAction* v : voci_) visibili_[v] = true;
        for (const char* nome : VociMaiOfferte) impostaVisibile(voceDi(nome), false);
        aggiornaMenu();
        // A system account gets every action without reading any right.
        if (!MDPrincipale->IsUtenteDiSistema()) {
            try {
                ApplicaDiritti();
            } catch (...) {
                // Rights that cannot be read grant nothing.
                accessoConsentito_ = false;
                // The same reset as in Disconnetti, done before the exception goes on, so that
                // whoever handles it finds a menu with only the start entries.
                for (QAction* v : voci_) visibili_[v] = Principale::InElenco(v->objectName(), VociAvvio);
                aggiornaMenu();
                throw;
            }
        }
    }
    // The name must match with regard to case. The flag takes effect only inside aggiornaMenu,
    // hence the second call after the one made when the account was let in.
    reportManagerAbilitato_ = ModuloPrincipale::UtentiDiSistema.contains(utente, Qt::CaseSensitive);
    aggiornaMenu();
}

// ---- first showing --------------------------------------------------------------------

void TFormPrincipale::showEvent(QShowEvent* evento) {
    TFormKanvatra::showEvent(evento);
    // A show event also comes when the window is shown again after being hidden; without the flag
    // each of them would start a new login.
    if (mostrata_) return;
    mostrata_ = true;
    // After the window has appeared, so the login dialog opens over it.
    QTimer::singleShot(0, this, &TFormPrincipale::FormShow);
}

void TFormPrincipale::FormShow() {
    // Runs once, from the event loop after the first showing. The login comes first because the
    // configuration, the extensions and the stored queries are all read through the connection it
    // opens.
    setWindowState(windowState() | Qt::WindowMaximized);
    actLogInDatabaseExecute();
    // A cancelled login or a refused version has called close, and closeEvent has already set the
    // flag by the time that call returns. Nothing below may run for a closed window.
    if (chiusa_) return;

    if (VersioneAccettata) {
        if (MDPrincipale->DebugSQL) impostaPannello(4, "Debug Sql Attivo");
        // Read here once, so a login repeated from the menu does not read it again. FormKeyPress
        // compares the typed characters with this text.
        const RowSet sequenza = MDPrincipale->DB2.query(
            "SELECT value FROM sys_config_kanvatra WHERE categoria = 'Azienda' AND sub_categoria = '*' AND key = 'TESTO'");
        MDPrincipale->TestoSequenzaTasti = sequenza.isEmpty() ? QStringLiteral("NULL") : sequenza.at(0, "value").asString();
        ControllaEstensioni();
    }

    try {
        const QString versione = KvaUtils::GetExeVersion();
        // An empty version leaves the panel blank, and one that cannot be read shows "Version
        // Error"; in both cases the start goes on.
        if (!versione.isEmpty()) impostaPannello(5, "Version " + versione);
    } catch (const std::exception&) {
        impostaPannello(5, "Version Error");
    }
    setWindowTitle("Kanvatra One");

    if (VersioneAccettata) {
        if (MDKanvatraUpdate)
            MDKanvatraUpdate->ControllaAggiornamenti(
                Principale::VersionePerControlloAggiornamenti(KvaUtils::GetExeVersion()), KvaDBUtils::GetVersioneDB(MDPrincipale->DB2));
        // Adds its entries to a menu whose rights have already been applied, and calls
        // aggiornaMenu itself at the end.
        CreaMenuInterrogazioni();
    }
}

void TFormPrincipale::closeEvent(QCloseEvent* evento) {
    // The base class decides first and may refuse. Only an accepted close sets chiusa_ and is
    // announced through finestraChiusa.
    TFormKanvatra::closeEvent(evento);
    if (!evento->isAccepted()) return;
    chiusa_ = true;
    emit finestraChiusa();
}

// ---- extensions -----------------------------------------------------------------------

void TFormPrincipale::ControllaEstensioni() {
    try {
        // Each active extension of type EXE registered for this window becomes one menu entry. The
        // window name is compared without regard to case or surrounding blanks, and ordering by
        // id_estensione keeps the entries in the same order at each start.
        const RowSet righe = MDPrincipale->DB2.query(
            "SELECT * FROM estensioni_kanvatra WHERE trim(form_di_accesso) ILIKE :form_di_accesso"
            " AND tipo_estensione = 'EXE' AND estensione_attiva = true ORDER BY id_estensione",
            {{"form_di_accesso", NomeForm()}});
        for (int i = 0; i < righe.rowCount(); ++i) {
            const QString nomeMenu = righe.at(i, "menu_di_accesso").asString().trimmed();
            QMenu* menu = Menu(nomeMenu);
            // An unknown menu ends the whole loop: entries made from earlier rows stay, the rows
            // after it are not read, and the error goes to the log without a message to the user.
            if (!menu) throw EKvaError("Menu di accesso \"" + nomeMenu + "\" non trovato");
            auto* v = new QAction(righe.at(i, "testo_menu").asString(), this);
            // Taken before the append, so it is the place the new command will get: with two
            // commands stored, indice is 2 and the text lands at position 2. The entry and its
            // command stay paired as long as nothing is removed from the list.
            const int indice = int(comandiEstensioni_.size());
            comandiEstensioni_ << righe.at(i, "parametri").asString();
            v->setObjectName(QStringLiteral("btnEstensione%1").arg(indice));
            v->setData(indice);
            menu->addAction(v);
            aggiungiVoce(v, TipoVoce::Estensione);
            connect(v, &QAction::triggered, this, [this, indice] { EstensioneClick(indice); });
        }
    } catch (const std::exception& e) {
        // EKvaError hands over its text through messaggio(); for any other exception the bytes of
        // what() are read as UTF-8.
        const auto* k = dynamic_cast<const EKvaError*>(&e);
        MDPrincipale->ScriviLog(0, "TFormPrincipale", "ControllaEstensioni",
                                k ? k->messaggio() : QString::fromUtf8(e.what()));
    }
    // Runs after a failure too, so that the entries added before it are shown.
    aggiornaMenu();
}

void TFormPrincipale::EstensioneClick(int indice) {
    if (indice < 0 || indice >= comandiEstensioni_.size()) return;
    // The stored text is a program and its arguments; it is split here and
    // started directly, never handed to a shell.
    QStringList parti = QProcess::splitCommand(comandiEstensioni_.at(indice));
    // An empty or blank command gives no parts, and the click does nothing.
    if (parti.isEmpty()) return;
    // The first part is the program and the rest are its arguments: "stampa.exe /p 1" starts
    // stampa.exe with "/p" and "1". A path containing blanks has to be quoted in the stored text,
    // or it is cut at the first blank.
    const QString programma = parti.takeFirst();
    if (QProcess::startDetached(programma, parti)) return;
    // A document or an address alone goes to the desktop's default application.
    const QUrl url = QUrl::fromUserInput(programma, QDir::currentPath(), QUrl::AssumeLocalFile);
    // Tried only when no arguments follow, since they could not be passed on here. The file has to
    // be checked because AssumeLocalFile turns a plain name into a local path whether or not
    // anything is there. If this attempt fails too, the failure is only logged.
    if (parti.isEmpty() && url.isValid() && (!url.isLocalFile() || QFile::exists(url.toLocalFile())) &&
        QDesktopServices::openUrl(url))
        return;
    MDPrincipale->ScriviLog(0, "TFormPrincipale", "EstensioneClick", "Impossibile avviare " + programma);
}

// ---- stored queries -------------------------------------------------------------------

void TFormPrincipale::CreaMenuInterrogazioni() {
    QMenu* interrogazioni = Menu("menuInterrogazioni");
    try {
        // The row number ties an entry to its query: the entry made from row i passes i to
        // InterrogazioneClick, which reads the name from this same result. Loading queryQBLink_
        // again without rebuilding the entries would make them start other queries.
        queryQBLink_ = MDPrincipale->DB2.query("SELECT * FROM querybuilder_links WHERE upper(form_name) = :form_name"
                                               " ORDER BY caption, querybuilder_name",
                                               {{"form_name", NomeForm().toUpper()}});
        if (queryQBLink_.isEmpty()) impostaVisibile(interrogazioni->menuAction(), false);
        for (int i = 0; i < queryQBLink_.rowCount(); ++i) {
            QString caption = queryQBLink_.at(i, "caption").asString();
            // Has to come before the action is created: the call shortens caption to its last
            // part, which is the text the entry shows.
            QMenu* dove = TrovaSottomenu(interrogazioni, caption);
            auto* v = new QAction(caption, this);
            v->setObjectName(QStringLiteral("btnInterrogazione%1").arg(i));
            v->setData(i);
            dove->addAction(v);
            aggiungiVoce(v, TipoVoce::Interrogazione);
            connect(v, &QAction::triggered, this, [this, i] { InterrogazioneClick(i); });
        }
    } catch (const std::exception&) {
        // The submenu may stay partly filled.
    }
    aggiornaMenu();
}

QMenu* TFormPrincipale::TrovaSottomenu(QMenu* inizio, QString& caption) {
    // Walks down the path held in caption, creating the submenus that are missing, and returns the
    // menu for the entry. With the parts "Vendite", "Mensili" and "Totale", caption becomes
    // "Totale" and the entry goes into Mensili under Vendite. PercorsoMenu has to return at least
    // one part, because takeLast needs one.
    QStringList parti = Principale::PercorsoMenu(caption);
    caption = parti.takeLast();
    QMenu* corrente = inizio;
    for (const QString& parte : parti) {
        QMenu* trovato = nullptr;
        // Only submenus are compared, so a query entry with the same text is not mistaken for one.
        // Rows that share a path end up in the same submenu.
        for (QAction* a : corrente->actions())
            if (a->menu() && a->text() == parte) {
                trovato = a->menu();
                break;
            }
        if (!trovato) {
            trovato = new QMenu(parte, corrente);
            trovato->setObjectName("menuInterrogazioni_" + parte);
            corrente->addMenu(trovato);
            // Listed in voci_, so that Disconnetti switches it off with the other entries, but not
            // in menu_: Menu does not find it by name.
            aggiungiVoce(trovato->menuAction(), TipoVoce::Sottomenu);
        }
        corrente = trovato;
    }
    return corrente;
}

void TFormPrincipale::InterrogazioneClick(int riga) {
    try {
        if (riga < 0 || riga >= queryQBLink_.rowCount()) return;
        // The service is looked up at each click and not kept; if none is registered, the click
        // has no effect.
        const auto servizio = registroFinestre().servizio<FirmaInterrogazione>(ServizioInterrogazione);
        if (servizio) servizio(this, queryQBLink_.at(riga, "querybuilder_name").asString());
    } catch (const std::exception& e) {
        const auto* k = dynamic_cast<const EKvaError*>(&e);
        // The error ends here as a message, so a failing query does not throw out of the slot into
        // the event loop.
        KvaMessageDialog::MostraMessaggio(k ? k->messaggio() : QString::fromUtf8(e.what()),
                                          QCoreApplication::applicationName(), -1, KvaMessageDialog::Ok, false, {});
    }
}

// ---- key sequence -----------------------------------------------------------------------

void TFormPrincipale::keyPressEvent(QKeyEvent* evento) {
    // One key event can carry several characters, and each printable one is passed on; Enter and
    // other control characters are left out. The base class gets the event in any case, so the
    // keys keep their usual effect.
    for (const QChar c : evento->text())
        if (c.isPrint()) FormKeyPress(c);
    TFormKanvatra::keyPressEvent(evento);
}

void TFormPrincipale::FormKeyPress(QChar tasto) {
    if (!MDPrincipale) return;
    // Each character is added to UltimiTasti in the data module; until AggiungiTasto reports true
    // nothing else happens here.
    if (!Principale::AggiungiTasto(MDPrincipale->UltimiTasti, tasto, MDPrincipale->TestoSequenzaTasti)) return;
    QAction* scarico = voceDi("btnScaricoMatriali");
    const bool eraVisibile = visibileLogica(scarico);
    // Changes only the recorded decision: the item still appears only if its window is registered
    // and its submenu is shown, and the next login sets it anew.
    impostaVisibile(scarico, !eraVisibile);
    aggiornaMenu();
    // The text follows the state before the change: "KO" when the item was on and is now off, "OK"
    // when it has just been switched on.
    KvaMessageDialog::MostraMessaggio(eraVisibile ? "KO" : "OK", QCoreApplication::applicationName(), -1,
                                      KvaMessageDialog::Ok, false, {});
}

// ---- status bar and picture ----------------------------------------------------------------

void TFormPrincipale::impostaPannello(int indice, const QString& testo) { pannelli_.at(indice)->setText(testo); }

// The index must lie between 0 and 5, the panels made by creaBarraDiStato; at() does not accept
// any other.
QString TFormPrincipale::TestoPannello(int indice) const { return pannelli_.at(indice)->text(); }

void TFormPrincipale::avviaLogo() {
    // While the flag is false and the timer runs, a resize leaves the horizontal position alone.
    // The slide starts from wherever the picture is at that moment.
    logoArrivato_ = false;
    TimerLogoLogin_->start();
}

void TFormPrincipale::TimerLogoLoginTimer() {
    bool fermo = false;
    // One step every 50 ms: PassoLogo works out the next left edge from the present one and the
    // two widths, and sets fermo when the slide is over. The width is read again at each step, so
    // a resize during the slide is taken into account.
    const int left = Principale::PassoLogo(ImageLogoLogIn_->x(), ImageLogoLogIn_->width(), centrale_->width(), fermo);
    ImageLogoLogIn_->move(left, ImageLogoLogIn_->y());
    if (fermo) {
        // From here on posizionaLogo sets the horizontal position again and keeps the picture at
        // the right edge.
        TimerLogoLogin_->stop();
        logoArrivato_ = true;
    }
}

// The picture keeps to the bottom right: outside the edge before the first
// login, at the edge once it has slid in.
void TFormPrincipale::posizionaLogo() {
    // Covers a resize event that arrives before the label has been created.
    if (!ImageLogoLogIn_) return;
    int left = ImageLogoLogIn_->x();
    // During the slide the timer alone moves the picture sideways. Otherwise, in an area 1280
    // wide, the picture of 485 lies at 795 once it has arrived, and at 1280, just out of sight,
    // before that.
    if (!TimerLogoLogin_->isActive()) left = logoArrivato_ ? centrale_->width() - ImageLogoLogIn_->width() : centrale_->width();
    ImageLogoLogIn_->move(left, centrale_->height() - ImageLogoLogIn_->height() - DistanzaLogoBarra);
}

void TFormPrincipale::resizeEvent(QResizeEvent* evento) {
    TFormKanvatra::resizeEvent(evento);
    // Comes after the base class has handled the event. Both coordinates depend on the size of the
    // central area, so without this call the picture would stay where the old size had put it.
    posizionaLogo();
}
