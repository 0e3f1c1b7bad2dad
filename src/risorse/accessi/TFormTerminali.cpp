/*
 * Edits one access-control terminal, lists the access rules of its area and sends commands to the
 * device. The register on the left picks the record; ApriPerModifica reads it into terminale_,
 * legami_ ties its columns to the editors, and aggiornaRiquadri shows the panels that suit its
 * nature and type. Edits mark the form as modified and are stored by the save parts registered in
 * the constructor. Commands first require pending edits to be dealt with, then go through
 * EseguiComando to the confirmation dialog.
 */
#include "risorse/accessi/TFormTerminali.h"
#include "core/ControlliEdit.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/Stili.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/forms/TKvaInputBoxForm.h"
#include "core/grid/KvaGriglia.h"
#include "risorse/Aree.h"
#include "risorse/TFormAree.h"
#include "risorse/accessi/TFormConfermaProgrammazioneTerminaleAccessi.h"
#include "risorse/accessi/TFormWizardRegoleAccessi.h"
#include "risorse/accessi/Terminali.h"
#include "shared_units/KvaDBUtils.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

TFormTerminali::TFormTerminali(QWidget* owner) : TFormGestione(owner) {
    setObjectName("TFormTerminali");
    setWindowTitle("Terminali");
    // Needed before the groups are built, since each creation method below binds its editors
    // through it as it makes them.
    legami_ = new LegameCampi(this);
    Connection& db = ConnessionePrincipale();
    aree_ = ListaLookup::crea(db, "SELECT codice_area, nome_area FROM aree ORDER BY codice_area", "codice_area",
                              "codice_area");
    areeProvenienza_ = ListaLookup::crea(db, "SELECT codice_area, nome_area FROM aree ORDER BY codice_area",
                                         "codice_area", "codice_area");
    nature_ = ListaLookup::crea(db, "SELECT * FROM natura_terminali ORDER BY natura_terminale", "natura_terminale",
                                "natura_terminale");
    tipi_ = ListaLookup::crea(db, "SELECT * FROM tipologia_terminali_accessi ORDER BY tipo_terminale_accessi",
                              "tipo_terminale_accessi", "tipo_terminale_accessi");
    // The three relay modes are constants written into the query rather than rows of a table,
    // which is why ricaricaListe leaves this list out.
    relay_ = ListaLookup::crea(db,
                               "SELECT * FROM (VALUES (0, 'RELAY1  OFF/ RELAY2 OFF'), (1, 'RELAY1  ON/ RELAY2 OFF'),"
                               " (2, 'RELAY1  ON/ RELAY2 ON')) AS relay (output_mode, descrizione) ORDER BY 1",
                               "output_mode", "descrizione");
    // Commands reach the dialog through this member and not by a direct call, so whatever is
    // assigned here decides how a command is carried out and which result the callers see.
    EseguiComando = [this](int numero, int id, const QString& p1, const QString& p2, bool autoConferma) {
        return eseguiConDialogo(numero, id, p1, p2, autoConferma);
    };

    auto* layout = new QVBoxLayout(AreaGestione());
    // Each creation method sets the group pointer that the next line adds to the layout, so the
    // pairs must keep this order. The rules group takes the spare height through its stretch of 1.
    creaTestata();
    layout->addWidget(gbTerminale);
    creaTerminaleAccessi();
    layout->addWidget(gbTerminaleAccessi);
    creaRegole();
    layout->addWidget(gbRegole, 1);
    actCambiaNumeroTerminale = new QAction("Cambia Numero Terminale", this);
    actCambiaNumeroTerminale->setObjectName("actCambiaNumeroTerminale");
    barraGestione->addAction(actCambiaNumeroTerminale);
    connect(actCambiaNumeroTerminale, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { CambiaNumeroTerminale(); }); });
    creaRegistro();

    Salvataggio().aggiungi(terminali::parteProgrammazione(terminale_));
    Salvataggio().aggiungi(terminali::parteTerminale(terminale_));
    // The first function gives the key of the record shown, or a null value when the form holds no
    // row. The second supplies the key at save time.
    Salvataggio().impostaChiave(
        "numero_terminale",
        [this] { return terminale_.rowCount() > 0 ? terminale_.value(0, "numero_terminale") : QVariant(); },
        // The user types the number: there is no placeholder to replace.
        [this](UnitOfWork&) { return terminale_.value(0, "numero_terminale"); });
    // Panels follow every reported change, so choosing another nature shows or hides them at once.
    // The form is marked as modified only outside loading, because filling the editors may report
    // changes too.
    connect(legami_, &LegameCampi::modificato, this, [this] {
        aggiornaRiquadri();
        if (!caricamento_) ImpostaDatiModificati();
    });

    // Comes after all the widgets exist, since it fills the editors, the grid and the title.
    mostraVuoto();
    resize(sizeHint().expandedTo(QSize(900, 650)));
    SetStato(fgIniziale);
}

// The bindings and the grid are Qt children, destroyed by the base class after this class's own
// members are gone. Detaching them here keeps them from holding pointers to terminale_ and regole_
// that no longer exist.
TFormTerminali::~TFormTerminali() {
    legami_->impostaRowSet(nullptr);
    gridRegole->impostaRowSet(nullptr);
}

// ---- building ----------------------------------------------------------------------------

void TFormTerminali::creaTestata() {
    gbTerminale = new QGroupBox("Terminale", AreaGestione());
    gbTerminale->setObjectName("gbTerminale");
    auto* g = new QGridLayout(gbTerminale);
    // Makes a label and its editor side by side and returns both, because the binding calls below
    // take the label as well as the editor. `ampiezza` is the number of grid columns the editor
    // covers.
    auto edit = [this, g](const char* nome, const QString& etichetta, int riga, int colonna, int ampiezza = 1) {
        auto* e = new QLineEdit(gbTerminale);
        e->setObjectName(nome);
        auto* l = new QLabel(etichetta, gbTerminale);
        g->addWidget(l, riga, colonna);
        g->addWidget(e, riga, colonna + 1, 1, ampiezza);
        return std::pair{e, l};
    };
    auto [numero, lNumero] = edit("editNumeroTerminale", "Terminale N°", 0, 0);
    auto [descrizione, lDescrizione] = edit("editDescrizioneTerminale", "Descrizione", 0, 2, 2);
    editNumeroTerminale = numero;
    editDescrizioneTerminale = descrizione;
    legami_->decimale(editNumeroTerminale, "numero_terminale", "0", lNumero).larghezzaCaratteri(8);
    legami_->testo(editDescrizioneTerminale, "descrizione_terminale", lDescrizione).lunghezzaMassima(100);

    // The combo holds the area code and the field beside it shows the name from the same list.
    // Only the code belongs to the terminal's row.
    const LookupConNome area =
        aggiungiLookupConNome(g, 1, legami_, "Area", "comboArea", "editNomeArea", "codice_area", aree_, "nome_area", 3);
    comboArea = area.combo;
    editNomeArea = area.nome;
    auto [ip, lIp] = edit("editIndirizzoIP", "Indirizzo IP", 2, 0);
    editIndirizzoIP = ip;
    legami_->testo(editIndirizzoIP, "indirizzo_ip", lIp).larghezzaCaratteri(16);
    const LookupConNome natura = aggiungiLookupConNome(g, 3, legami_, "Natura Terminale", "comboNaturaTerminale",
                                                       "editDescrizioneNatura", "natura_terminale", nature_,
                                                       "descrizione_natura_terminale", 3);
    comboNaturaTerminale = natura.combo;
    editDescrizioneNatura = natura.nome;
    auto [firmware, lFirmware] = edit("editVersioneFirmware", "Versione Firmware", 4, 0);
    auto [regole, lRegole] = edit("editVersioneRegoleAccessi", "Versione Regole Accessi", 4, 2);
    editVersioneFirmware = firmware;
    editVersioneRegoleAccessi = regole;
    legami_->testo(editVersioneFirmware, "versione_firmware_corrente", lFirmware).larghezzaCaratteri(12);
    legami_->decimale(editVersioneRegoleAccessi, "versione_regole_accessi", "0", lRegole).larghezzaCaratteri(8);
    cbTerminaleDiProgrammazione = new QCheckBox("di Porgrammazione", gbTerminale);
    cbTerminaleDiProgrammazione->setObjectName("cbTerminaleDiProgrammazione");
    g->addWidget(cbTerminaleDiProgrammazione, 5, 1, 1, 3);
    legami_->booleano(cbTerminaleDiProgrammazione, "terminale_di_programmazione");
    g->setColumnStretch(4, 1);
}

void TFormTerminali::creaTerminaleAccessi() {
    gbTerminaleAccessi = new QGroupBox("Terminale Accessi", AreaGestione());
    gbTerminaleAccessi->setObjectName("gbTerminaleAccessi");
    auto* g = new QGridLayout(gbTerminaleAccessi);
    const LookupConNome tipo =
        aggiungiLookupConNome(g, 0, legami_, "Tipo Terminale Accessi", "comboTipoTerminaleAccessi",
                              "editDescrizioneTipo", "tipo_terminale_accessi", tipi_,
                              "descrizione_tipo_terminale_accessi", 2);
    comboTipoTerminaleAccessi = tipo.combo;
    editDescrizioneTipo = tipo.nome;

    editApPorta = new QLineEdit(gbTerminaleAccessi);
    editApPorta->setObjectName("editApPorta");
    auto* lPorta = new QLabel("Ap Porta (Sec/10)", gbTerminaleAccessi);
    g->addWidget(lPorta, 1, 0);
    g->addWidget(editApPorta, 1, 1);
    // A required column: an emptied field stores 0.
    legami_->decimale(editApPorta, "second_time_open", "0", lPorta).larghezzaCaratteri(6).vuotoNullo(false);
    // The combo shows the description while the row keeps the number in output_mode: choosing both
    // relays on stores 2.
    comboGestioneRelay = new QComboBox(gbTerminaleAccessi);
    comboGestioneRelay->setObjectName("comboGestioneRelay");
    auto* lRelay = new QLabel("Gestione Relay", gbTerminaleAccessi);
    g->addWidget(lRelay, 2, 0);
    g->addWidget(comboGestioneRelay, 2, 1, 1, 2);
    legami_->lookup(comboGestioneRelay, "output_mode", relay_, lRelay).larghezzaCaratteri(24);
    // The column holds a number, not a boolean. On loading, null and any value other than 1 leave
    // the box clear.
    cbSupervisione = new QCheckBox("Supervisione", gbTerminaleAccessi);
    cbSupervisione->setObjectName("cbSupervisione");
    g->addWidget(cbSupervisione, 3, 1);
    // Stored as 1 (checked) or 0.
    legami_->booleano(cbSupervisione, "supervisione_accesso")
        .convertitore([](const QVariant& v) { return QVariant(!Campo(v).isNull() && Campo(v).asInteger() == 1); },
                      [](const QVariant& v) { return QVariant(v.toBool() ? 1 : 0); });
    cbBloccaSeBufferPieno = new QCheckBox("Blocca Accessi se la Memoria del Terminale è Piena", gbTerminaleAccessi);
    cbBloccaSeBufferPieno->setObjectName("cbBloccaSeBufferPieno");
    g->addWidget(cbBloccaSeBufferPieno, 4, 1, 1, 3);
    legami_->booleano(cbBloccaSeBufferPieno, "blocca_se_buffer_pieno");

    auto* comandi = new QHBoxLayout;
    // Takes the action as a pointer to a member function and runs it inside eseguiProtetto on each
    // click, so the three command buttons share the same handling.
    auto pulsante = [this, comandi](const char* nome, const QString& testo, void (TFormTerminali::*azione)()) {
        auto* b = new QPushButton(testo, gbTerminaleAccessi);
        b->setObjectName(nome);
        comandi->addWidget(b);
        connect(b, &QPushButton::clicked, this,
                [this, azione] { eseguiProtetto([this, azione] { (this->*azione)(); }); });
        return b;
    };
    btnProgramma = pulsante("btnProgramma", "Programma", &TFormTerminali::Programma);
    btnTesto = pulsante("btnTesto", "Testo", &TFormTerminali::Testo);
    btnSirene = pulsante("btnSirene", "Sirene", &TFormTerminali::Sirene);
    comandi->addStretch(1);
    g->addLayout(comandi, 5, 0, 1, 4);

    gbAreaProvenienza = new QGroupBox("Area di Provenienza per Terminali di Transito", gbTerminaleAccessi);
    gbAreaProvenienza->setObjectName("gbAreaProvenienza");
    auto* gp = new QGridLayout(gbAreaProvenienza);
    const LookupConNome provenienza =
        aggiungiLookupConNome(gp, 0, legami_, "Area", "comboAreaProvenienza", "editNomeAreaProvenienza",
                              "codice_area_provenienza", areeProvenienza_, "nome_area", 2);
    comboAreaProvenienza = provenienza.combo;
    editNomeAreaProvenienza = provenienza.nome;
    // Sits to the right of the settings, over rows 0 to 4, and leaves row 5 to the command buttons
    // in columns 0 to 3.
    g->addWidget(gbAreaProvenienza, 0, 4, 5, 1);
    g->setColumnStretch(4, 1);
}

void TFormTerminali::creaRegole() {
    gbRegole = new QGroupBox("Gruppi Accessi", AreaGestione());
    gbRegole->setObjectName("gbRegole");
    auto* l = new QVBoxLayout(gbRegole);
    gridRegole = new KvaGriglia(gbRegole, "gridRegole");
    // The grid stays attached to this row set for the life of the form; later loads replace the
    // contents through the model.
    gridRegole->impostaRowSet(&regole_);
    // The rules are only consulted here, in the grid and in the print.
    gridRegole->modello()->impostaSolaLettura(true);
    gridRegole->modello()->impostaColonne({
        colonnaGriglia("id_gruppo_accessi", "Gruppo N°", 70),
        colonnaGriglia("descrizione_gruppo_accessi", "Descrizione", 150),
        colonnaGriglia("id_regola_accessi", "Regola N°", 70),
        colonnaGriglia("codice_area", "Area", 80),
        colonnaGriglia("qualsiasi_orario", "Qualsiari Orario", 80),
        colonnaGriglia("dalle_ore", "Dalle Ore", 70),
        colonnaGriglia("alle_ore", "Alle Ore", 70),
        colonnaGriglia("qualsiasi_periodo", "Qualsiasi Periodo", 80),
        colonnaGriglia("dal", "Dal", 80),
        colonnaGriglia("al", "Al", 80),
        colonnaGriglia("bws", "Giorni Settimana", 180),
        colonnaGriglia("id_tipo_gruppi_accessi", "id_tipo_gruppi_accessi", 80),
    });
    mostraGiorniSettimana(gridRegole, "bws");
    l->addWidget(gridRegole);
}

void TFormTerminali::creaRegistro() {
    // SetStato tests this pointer before using it, so a state change is harmless while the
    // register does not exist.
    TFrameRegistroSpalla* r = frameRegistroTerminali = aggiungiRegistro(
        "Registro Terminali", "dockRegistroTerminali", "frameRegistroTerminali", Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    r->ImpostaCampi("*");
    // Outer joins keep terminals whose nature or access type is missing; inner joins would drop
    // them from the register.
    r->ImpostaTabella("terminali LEFT OUTER JOIN natura_terminali USING (natura_terminale)"
                      " LEFT OUTER JOIN tipologia_terminali_accessi USING (tipo_terminale_accessi) ");
    r->ImpostaOrdinamento("numero_terminale");
    r->AggiungiColonna("numero_terminale", "Terminale N°", true, true, 80);
    r->AggiungiColonna("descrizione_terminale", "Descrizione", false, true, 130);
    r->AggiungiColonna("codice_area", "Area", false, true, 220);
    r->AggiungiColonna("descrizione_natura_terminale", "Natura Terminale", false, true, 200);
    r->AggiungiColonna("tipo_terminale_accessi", "Tipo Terminale Accessi", false, false, 200);
    r->AggiungiFiltro("numero_terminale,descrizione_terminale", "Numero o Descrizione Terminale");
    r->AggiungiFiltro("codice_area", "Area");
    // Registered as the main register before it is opened, and opened last, once its table, order,
    // columns and filters are set.
    AssociatedRegistroPrincipale = r;
    r->Apri();
}

// ---- showing -------------------------------------------------------------------------------

void TFormTerminali::mostraTerminale() {
    // The flag is up just while the editors are filled, so that loading a record does not mark the
    // form as modified.
    caricamento_ = true;
    legami_->impostaRowSet(&terminale_);
    legami_->carica();
    caricamento_ = false;
    // Called directly as well, so the panels fit the new record even when filling the editors
    // reported no change.
    aggiornaRiquadri();
}

void TFormTerminali::mostraVuoto() {
    // Uses the same readers as a real terminal, with an empty number and a null area, so the
    // editors and the grid are refreshed by the usual path.
    terminale_ = terminali::leggiTerminale(ConnessionePrincipale(), QString());
    mostraTerminale();
    gridRegole->modello()->sostituisci(terminali::leggiRegole(ConnessionePrincipale(), QVariant()));
    numeroModificabile(false);
    setWindowTitle("Terminali");
}

// The access-terminal settings and the rules belong to access terminals
// (nature 3); the area of origin to transit terminals (type 3).
void TFormTerminali::aggiornaRiquadri() {
    // Without a row both values are null and all three groups are hidden. The area of origin sits
    // inside the access-terminal group, so a transit type shows it only when the nature is also
    // that of an access terminal.
    const bool riga = terminale_.rowCount() > 0;
    const Campo natura(riga ? terminale_.value(0, "natura_terminale") : QVariant());
    const Campo tipo(riga ? terminale_.value(0, "tipo_terminale_accessi") : QVariant());
    const bool accessi = !natura.isNull() && natura.asInteger() == terminali::NaturaTerminaleAccessi;
    gbTerminaleAccessi->setVisible(accessi);
    gbRegole->setVisible(accessi);
    gbAreaProvenienza->setVisible(!tipo.isNull() && tipo.asInteger() == terminali::TipoTerminaleTransito);
}

void TFormTerminali::numeroModificabile(bool modificabile) {
    // The number can be typed only for a new terminal. That of a stored one changes through
    // CambiaNumeroTerminale, which tells the device as well.
    editNumeroTerminale->setReadOnly(!modificabile);
    Stili::applica(editNumeroTerminale, modificabile ? "StileControlli" : "StileControlliReadOnly");
}

void TFormTerminali::ricaricaListe() {
    for (const auto& lista : {aree_, areeProvenienza_, nature_, tipi_}) lista->ricarica();
}

// ---- the form protocol ---------------------------------------------------------------------

void TFormTerminali::ApriPerModifica(const ParametriGestione& Parametri) {
    // When the form's state does not admit loading, the record shown and its edits stay as they
    // are.
    if (!gestione::caricamentoAmmesso(Stato())) return;
    TFormGestione::ApriPerModifica(Parametri);
    // Hidden first, so the panels of the previous record do not stay up during the reading;
    // mostraTerminale brings back those that apply.
    gbTerminaleAccessi->hide();
    gbRegole->hide();
    Connection& db = ConnessionePrincipale();
    terminale_ = terminali::leggiTerminale(db, Campo(Parametri.value(0)).asString());
    mostraTerminale();
    numeroModificabile(false);
    setWindowTitle(terminali::didascalia(terminale_));
    // The rules hang on the terminal's area, not on its number. If the terminal was not found, a
    // null area is passed.
    const QVariant area = terminale_.rowCount() > 0 ? terminale_.value(0, "codice_area") : QVariant();
    gridRegole->modello()->sostituisci(terminali::leggiRegole(db, area));
    // Cleared after the loading, so that the freshly read record starts as unmodified.
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

bool TFormTerminali::actNuovoExecute() {
    // The base class may refuse, and then the current record stays on screen.
    if (!TFormGestione::actNuovoExecute()) return false;
    ApriPerInserimento({});
    return true;
}

void TFormTerminali::ApriPerInserimento(const ParametriGestione& Parametri) {
    TFormGestione::ApriPerInserimento(Parametri);
    numeroModificabile(true);
    gbTerminaleAccessi->hide();
    gbRegole->hide();
    // The lists are reloaded before the new row is bound, so the combos already offer current
    // entries when the editors are filled.
    terminale_ = terminali::nuovoTerminale(ConnessionePrincipale());
    ricaricaListe();
    mostraTerminale();
    // A new terminal has no area yet, so the grid is loaded for a null one instead of keeping the
    // rules of the previous terminal.
    gridRegole->modello()->sostituisci(terminali::leggiRegole(ConnessionePrincipale(), QVariant()));
    setWindowTitle("Nuovo Terminale");
    editNumeroTerminale->setFocus();
    // Flashing the field makes sense only on a visible window; the form can also be prepared
    // before it is shown.
    if (isVisible()) KvaDBUtils::LampeggiaControllo(editNumeroTerminale);
    SetDatiModificati(false);
    SetStato(fgAfterInsert);
}

void TFormTerminali::AnnullaModifiche() {
    // Read before the base class cancels the edits, which may change the row. The number is what
    // the register is placed on afterwards.
    const QString numero = terminali::numeroSalvato(terminale_);
    TFormGestione::AnnullaModifiche();
    SetDatiModificati(false);
    SetStato(fgIniziale);
    frameRegistroTerminali->RicaricaEPosiziona("numero_terminale", numero);
    // With an empty register there is no current record to reload, so the form is emptied instead.
    if (frameRegistroTerminali->GetQueryRegistro().isEmpty()) mostraVuoto();
    else RicaricaRecordCorrente();
}

void TFormTerminali::salvaDati() {
    // A number typed and not yet left is part of what is saved.
    legami_->confermaEditorAttivo();
    TFormGestione::salvaDati();
}

void TFormTerminali::AggiornaDati() {
    // The tables behind the combos may have changed elsewhere, so refreshing the form rereads them
    // too.
    TFormGestione::AggiornaDati();
    ricaricaListe();
}

void TFormTerminali::SetStato(TFormGestioneStato Value) {
    TFormGestione::SetStato(Value);
    // Back in the initial state with an empty register, the form drops the record still shown. It
    // does so only if the row is unchanged, so a new or edited row is not thrown away. mostraVuoto
    // does not set the state, hence there is no recursion.
    if (Value == fgIniziale && frameRegistroTerminali && frameRegistroTerminali->GetQueryRegistro().isEmpty() &&
        terminale_.rowCount() > 0 && terminale_.stato(0) == RowSet::Stato::Invariata)
        mostraVuoto();
}

void TFormTerminali::DopoSalvataggio(const QVariant& chiave, bool eraNuovo) {
    TFormGestione::DopoSalvataggio(chiave, eraNuovo);
    // Once saved, a new terminal is treated like an existing one: the number is locked and the
    // title comes from the stored row.
    numeroModificabile(false);
    setWindowTitle(terminali::didascalia(terminale_));
}

bool TFormTerminali::actEliminaExecute() {
    if (!TFormGestione::actEliminaExecute()) return false;
    const QString numero = terminali::numeroSalvato(terminale_);
    // A terminal without a saved number has nothing to delete in the database, so the action ends
    // here and counts as done.
    if (numero.isEmpty()) return true;
    terminali::elimina(ConnessionePrincipale(), numero);
    // Drops pending edits of the terminal just deleted before the form goes back to its initial
    // state, where SetStato looks at the row's condition.
    terminale_.cancelUpdates();
    frameRegistroTerminali->RicaricaEPosiziona("numero_terminale", numero);
    SetDatiModificati(false);
    SetStato(fgIniziale);
    if (frameRegistroTerminali->GetQueryRegistro().isEmpty()) mostraVuoto();
    else RicaricaRecordCorrente();
    return true;
}

// ---- commands ------------------------------------------------------------------------------

int TFormTerminali::eseguiConDialogo(int numero, int id, const QString& param1, const QString& param2,
                                     bool autoConferma) {
    // The form is the owner and lends its connection. The dialog lives for this one command, and
    // the call returns when it closes, with QDialog::Accepted if the command was confirmed.
    TFormConfermaProgrammazioneTerminaleAccessi dialogo(this, &ConnessionePrincipale());
    return dialogo.Esegui(numero, id, param1, param2, autoConferma);
}

int TFormTerminali::comando(int id, const QString& param1, bool autoConferma) {
    // The second parameter is left empty, which the dialog turns into 0; an empty first one
    // becomes the current year.
    return EseguiComando(terminali::numero(terminale_).toInt(), id, param1, QString(), autoConferma);
}

void TFormTerminali::Programma() {
    // Edits still pending must be settled first, otherwise the command could act on data that
    // differs from what is on screen. If they are not, nothing is sent.
    if (!ModificheApplicate()) return;
    comando(terminali::ComandoProgramma, QString(), true);
}

void TFormTerminali::Sirene() {
    if (!ModificheApplicate()) return;
    // With no parameters given, the dialog fills in the current year and 0, and sends without
    // waiting for a click.
    comando(terminali::ComandoSirene, QString(), true);
}

void TFormTerminali::Testo() {
    if (!ModificheApplicate()) return;
    const QString testo = KvaInputBox("Testo: ", "Testo da Inviare", QString(), false);
    // Empty text must stop here as well as a cancelled box: passed on, it would be replaced by the
    // current year and that would be sent as the text.
    if (testo == KvaInputBoxUnit::Annullato || testo.isEmpty()) return;
    comando(terminali::ComandoTesto, testo, true);
}

void TFormTerminali::CambiaNumeroTerminale() {
    if (terminale_.rowCount() == 0 || !ModificheApplicate()) return;
    const QString attuale = terminali::numero(terminale_);
    const QString risposta = KvaInputBox("Cambia Numero terminale", "Nuovo Numero", attuale, false);
    if (risposta == KvaInputBoxUnit::Annullato) return;
    // No value means there is no number to change to, and the method ends without contacting the
    // terminal.
    const std::optional<int> nuovo = terminali::nuovoNumero(risposta, attuale);
    if (!nuovo) return;
    // Checked before the device is told, because once the terminal has taken the new number a
    // conflict in the database would leave the two disagreeing.
    terminali::richiediNumeroLibero(ConnessionePrincipale(), *nuovo);
    // The terminal comes first and the database follows only on Accepted, so a refused or closed
    // dialog leaves the stored number as it was. Unlike the other commands, this one waits for the
    // user to press Conferma.
    if (comando(terminali::ComandoCambiaNumero, QString::number(*nuovo), false) != QDialog::Accepted) return;
    terminale_.setValue(0, "numero_terminale", *nuovo);
    // Setting the row from code does not pass through an editor, so the form is marked as modified
    // by hand before saving.
    ImpostaDatiModificati();
    Salva();
}

// ---- print ---------------------------------------------------------------------------------

void TFormTerminali::preparaStampa() {
    // The report gets the form's own row sets, so it prints the terminal and the rules on screen
    // without reading them again.
    report_.ImpostaDataset("frxdsRepTerminali", &terminale_);
    report_.ImpostaDataset("frxdsRepRules", &regole_);
    report_.ImpostaVariabile("ActualUser", aree::utenteAttuale(ConnessionePrincipale()));
    // Names and descriptions come from the read-only fields beside the combos, because the
    // terminal's row itself may hold just the codes.
    report_.ImpostaVariabile("NaturaTerminali", editDescrizioneNatura->text());
    report_.ImpostaVariabile("TipoTermAccessi", editDescrizioneTipo->text());
    report_.ImpostaVariabile("NomeArea", editNomeArea->text());
}

bool TFormTerminali::actStampaExecute() {
    if (!TFormGestione::actStampaExecute()) return false;
    // The data sets and variables must be in place before the report is run.
    preparaStampa();
    StampaReport(&report_, "terminali.fr3", true, false);
    return true;
}
