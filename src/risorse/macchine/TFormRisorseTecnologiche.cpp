/*
 * Builds the window that edits one machine and moves its record between the database, dati_ and
 * the widgets. The constructor makes the lookup lists, the header, the tabs and the docks, then
 * registers one save part per group of data. To show a record, leggiTestata() or nuovaTestata()
 * first fills dati_, and mostraTestata() then binds the editors to it. Edits in the bound editors
 * reach modificato(), which stays quiet while caricamento_ is set. After a save, DopoSalvataggio()
 * reads the stored machine back before the form returns to fgIniziale.
 */
#include "risorse/macchine/TFormRisorseTecnologiche.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/PannelloAutoNascosto.h"
#include "core/RegistroFinestre.h"
#include "core/Stili.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/allegati/PannelloAllegati.h"
#include "core/allegati/TFrameAllegati.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "core/report/LogoReport.h"
#include "risorse/ClassiRisorse.h"
#include "risorse/TFormAree.h"
#include "risorse/ValidatoreMaiuscolo.h"
#include "risorse/macchine/TFrameTagsRisorsa.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace rt = risorseTecnologiche;

namespace {

// Shared by the base registry form, the bound code editor, the registry column and the
// attachments, so that all of them key on the same column.
const QString CampoChiaveMacchina = QStringLiteral("codice_risorsa_tecnologica");

}  // namespace

TFormRisorseTecnologiche::TFormRisorseTecnologiche(QWidget* owner)
    : TFormRegistro(owner, CampoChiaveMacchina, rt::TitoloFinestra) {
    setObjectName("TFormRisorseTecnologiche");
    legami_ = new LegameCampi(this);
    Connection& db = ConnessionePrincipale();
    // The lists must exist before creaTestata(), which hands gruppi_, aree_ and centri_ to its
    // combos.
    gruppi_ = ListaLookup::crea(db,
                                "SELECT codice_gruppo_risorse_tecnologiche, descrizione_gruppo_risorse_tecnologiche"
                                " FROM gruppi_risorse_tecnologiche ORDER BY codice_gruppo_risorse_tecnologiche",
                                "codice_gruppo_risorse_tecnologiche", "codice_gruppo_risorse_tecnologiche");
    aree_ = ListaLookup::crea(db, "SELECT codice_area, nome_area FROM aree ORDER BY codice_area", "codice_area",
                              "codice_area");
    centri_ = ListaLookup::crea(db,
                                "SELECT codice_centro_di_costo, descrizione_centro_di_costo FROM centri_di_costo"
                                " ORDER BY codice_centro_di_costo",
                                "codice_centro_di_costo", "codice_centro_di_costo");
    // Limited to units whose reference measure is 'MIN'; units based on another measure are not
    // offered.
    unita_ = ListaLookup::crea(db,
                               "SELECT codice_unita_misura, nome_unita_misura FROM unita_misura"
                               " WHERE misura_di_riferimento = 'MIN' ORDER BY codice_unita_misura",
                               "codice_unita_misura", "codice_unita_misura");
    // The bare boolean condition leaves out rows where fornitore is false or null. Sorted by name,
    // unlike the other lists, which are sorted by code.
    fornitori_ = ListaLookup::crea(db,
                                   "SELECT codice_soggetto, nome_soggetto FROM clienti_fornitori WHERE fornitore"
                                   " ORDER BY nome_soggetto",
                                   "codice_soggetto", "nome_soggetto");

    auto* layout = new QVBoxLayout(AreaGestione());
    // Each builder sets the member that the next line places: gbRisorsa here, schedeDettagli from
    // creaSchede(). The stretch of 1 gives the spare height to the tabs.
    creaTestata();
    layout->addWidget(gbRisorsa);
    creaSchede();
    layout->addWidget(schedeDettagli, 1);
    creaRegistri();
    creaAllegati();
    // The names are the object names given to the docks in creaRegistri() and creaAllegati(), so a
    // rename there has to be repeated here.
    PannelloAutoNascosto::Dichiara(this, {
        {"dockRegistroClassi", Qt::RightDockWidgetArea},
        {"dockAllegati", Qt::RightDockWidgetArea},
    });
    creaStampa();

    // The order of the writes: machine, maintenance, memberships, lots, tools, tags.
    Salvataggio().aggiungi(rt::parteRisorsa(dati_));
    Salvataggio().aggiungi(rt::parteManutenzioni(dati_));
    Salvataggio().aggiungi(rt::parteClassi(dati_));
    Salvataggio().aggiungi(rt::parteLotti(dati_));
    Salvataggio().aggiungi(rt::parteAttrezzature(dati_));
    gestione::ParteSalvataggio tags = frameTags->parteSalvataggio();
    // The tag panel supplies its own save part; the name is filled in only when the panel left it
    // empty.
    if (tags.nome.isEmpty()) tags.nome = QStringLiteral("tags");
    Salvataggio().aggiungi(tags);
    rt::impostaChiave(Salvataggio(), dati_);
    connect(legami_, &LegameCampi::modificato, this, [this] { modificato(); });

    dichiaraTipo(rt::TipoRisorsaTecnologica);
    // Comes last, when the widgets, the docks and the save parts are all in place.
    avviaSenzaRecord();
}

TFormRisorseTecnologiche::~TFormRisorseTecnologiche() {
    // The row sets are members and are destroyed as soon as this body ends, while the child
    // widgets live on until the QWidget base destructor deletes them. Detaching here keeps the
    // bindings and the grids from pointing at destroyed row sets in between. A new grid shown on a
    // member row set belongs in this list too.
    legami_->impostaRowSet(nullptr);
    for (KvaGriglia* g : {gridClassi, gridAttivita, gridArticoliWp, gridLottiWp, gridLotti, gridAttrezzature,
                          gridProgrammi, gridManutenzioni, gridInterventi})
        g->impostaRowSet(nullptr);
}

// ---- building ------------------------------------------------------------------------------

void TFormRisorseTecnologiche::creaTestata() {
    gbRisorsa = new QGroupBox("Risorsa Tecnologica", AreaGestione());
    gbRisorsa->setObjectName("gbRisorsa");
    gbRisorsa->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* g = new QGridLayout(gbRisorsa);
    // Creates and names an editor but leaves its place in the grid and its binding to the caller.
    auto edit = [this](const char* nome) {
        auto* e = new QLineEdit(gbRisorsa);
        e->setObjectName(nome);
        return e;
    };
    auto etichetta = [this](const QString& testo) { return new QLabel(testo, gbRisorsa); };
    editCodiceRisorsa = edit("editCodiceRisorsa");
    editDescrizioneRisorsa = edit("editDescrizioneRisorsa");
    editCodiceRisorsa->setValidator(new risorse::ValidatoreMaiuscolo(editCodiceRisorsa));
    auto* lCodice = etichetta("Codice");
    auto* lDescrizione = etichetta("Descrizione");
    g->addWidget(lCodice, 0, 0);
    g->addWidget(editCodiceRisorsa, 0, 1);
    g->addWidget(lDescrizione, 0, 2);
    g->addWidget(editDescrizioneRisorsa, 0, 3, 1, 2);
    legami_->testo(editCodiceRisorsa, CampoChiaveMacchina, lCodice).larghezzaCaratteri(20).lunghezzaMassima(20);
    // Width on screen and accepted length are separate limits: 40 characters are visible, 50 can
    // be typed.
    legami_->testo(editDescrizioneRisorsa, "descrizione_risorsa_tecnologica", lDescrizione)
        .larghezzaCaratteri(40)
        .lunghezzaMassima(50);

    // The three lookups take grid rows 1 to 3, under the code and the description in row 0.
    LookupConNome gruppo = aggiungiLookupConNome(g, 1, legami_, "Gruppo", "comboGruppo", "editNomeGruppo",
                                                 "codice_gruppo_risorse_tecnologiche", gruppi_,
                                                 "descrizione_gruppo_risorse_tecnologiche", 2);
    LookupConNome area =
        aggiungiLookupConNome(g, 2, legami_, "Area", "comboArea", "editNomeArea", "codice_area", aree_, "nome_area", 2);
    LookupConNome centro = aggiungiLookupConNome(g, 3, legami_, "Centro di Costo", "comboCentroDiCosto",
                                                 "editNomeCentroDiCosto", "codice_centro_di_costo", centri_,
                                                 "descrizione_centro_di_costo", 2);
    comboGruppo = gruppo.combo;
    editNomeGruppo = gruppo.nome;
    comboArea = area.combo;
    editNomeArea = area.nome;
    comboCentroDiCosto = centro.combo;
    editNomeCentroDiCosto = centro.nome;
    // Group and cost centre are marked so that an emptied combo gives a null instead of an empty
    // code. The area combo is left with its default binding.
    for (Legame* l : {legami_->legameDi(comboGruppo), legami_->legameDi(comboCentroDiCosto)}) l->vuotoNullo();

    editPosizione = edit("editPosizione");
    editCapacitaProcesso = edit("editCapacitaProcesso");
    editNumeroTerminale = edit("editNumeroTerminale");
    // Editor, label, column and number format of each field. Only the capacity has a format with
    // decimals, up to two.
    const std::tuple<QLineEdit*, const char*, const char*, const char*> numeri[] = {
        {editPosizione, "Posizione", "posizione_risorsa_tecnologica", "0"},
        {editCapacitaProcesso, "Capacita Processo", "capacita_processo", "0.##"},
        {editNumeroTerminale, "Numero Terminale", "numero_terminale", "0"},
    };
    // Starts at 1 to line the fields up with the lookups: position beside the group, capacity
    // beside the area, terminal beside the cost centre.
    int riga = 1;
    for (const auto& [e, testo, colonna, formato] : numeri) {
        auto* l = etichetta(testo);
        g->addWidget(l, riga, 5);
        // The increment sits in the second call so that label and editor share a row; the first
        // pass puts both in row 1 and leaves riga at 2.
        g->addWidget(e, riga++, 6);
        legami_->decimale(e, colonna, formato, l).larghezzaCaratteri(10);
    }

    gbTempi = new QGroupBox("Tempi (sec)", gbRisorsa);
    gbTempi->setObjectName("gbTempi");
    auto* t = new QGridLayout(gbTempi);
    editTempoBattuta = new QLineEdit(gbTempi);
    editTempoBattuta->setObjectName("editTempoBattuta");
    editTempoPreparazione = new QLineEdit(gbTempi);
    editTempoPreparazione->setObjectName("editTempoPreparazione");
    editTempoMaxAvvioSospensione = new QLineEdit(gbTempi);
    editTempoMaxAvvioSospensione->setObjectName("editTempoMaxAvvioSospensione");
    const std::tuple<QLineEdit*, const char*, const char*> tempi[] = {
        {editTempoBattuta, "Tempo Battuta", "tempo_battuta"},
        {editTempoPreparazione, "Tempo Preparazione", "tempo_preparazione_risorsa"},
        {editTempoMaxAvvioSospensione, "Tempo Max Avvio Sospensione", "tempo_limite_avvio_sospensione"},
    };
    // Restarts at 0 because gbTempi has a grid of its own.
    riga = 0;
    for (const auto& [e, testo, colonna] : tempi) {
        auto* l = new QLabel(testo, gbTempi);
        t->addWidget(l, riga, 0);
        t->addWidget(e, riga++, 1);
        legami_->decimale(e, colonna, "0.####", l).larghezzaCaratteri(10);
    }
    // Spans rows 0 to 3 of column 7, the full height of the header; the check boxes follow in
    // column 8.
    g->addWidget(gbTempi, 0, 7, 4, 1);

    auto casella = [this, g](const char* nome, const QString& testo, const char* colonna, int r) {
        auto* c = new QCheckBox(testo, gbRisorsa);
        c->setObjectName(nome);
        g->addWidget(c, r, 8);
        legami_->booleano(c, colonna);
        return c;
    };
    cbRisorsaAttiva = casella("cbRisorsaAttiva", "Risorsa Attiva", "risorsa_attiva", 0);
    cbAccettaLavorazioniMultiple =
        casella("cbAccettaLavorazioniMultiple", "Accetta lavorazioni multiple", "accetta_lavorazioni_multiple", 1);
    cbFlagMacchina = casella("cbFlagMacchina", "Flag Macchina", "flag_macchina", 2);
    // Written back as loaded.
    cbFlagMacchina->setVisible(false);
    // The description editor spans columns 3 and 4, so it takes the extra width when the window
    // grows and the number fields stay compact.
    g->setColumnStretch(4, 1);
}

void TFormRisorseTecnologiche::creaRegistri() {
    TFrameRegistroSpalla* r = frameRegistroRisorseTecnologiche =
        aggiungiRegistro("Registro Risorse Tecnologiche", "dockRegistroRisorseTecnologiche",
                         "frameRegistroRisorseTecnologiche", Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    // The group code is read although no column shows it, because a filter below searches on it;
    // risorsa_attiva also drives the row style.
    r->ImpostaCampi("codice_risorsa_tecnologica,descrizione_risorsa_tecnologica,codice_area,"
                    "codice_gruppo_risorse_tecnologiche, risorsa_attiva");
    r->ImpostaTabella("risorse_tecnologiche");
    r->ImpostaOrdinamento("codice_risorsa_tecnologica");
    r->AggiungiColonna(CampoChiaveMacchina, "Codice", true, true, 170);
    r->AggiungiColonna("descrizione_risorsa_tecnologica", "Descrizione", false, true, 200);
    r->AggiungiColonna("codice_area", "Area", false, true, 130);
    r->AggiungiColonna("risorsa_attiva", "Attiva", false, false, 50);
    r->AggiungiFiltro("codice_risorsa_tecnologica,descrizione_risorsa_tecnologica", "Codice o Descrizione");
    r->AggiungiFiltro("codice_risorsa_tecnologica", "Codice Risorsa Tecnologica");
    r->AggiungiFiltro("descrizione_risorsa_tecnologica", "Descrizione Risorsa Tecnologica");
    r->AggiungiFiltro("codice_area", "Codice Area");
    r->AggiungiFiltro("codice_gruppo_risorse_tecnologiche", "Codice Gruppo");
    AssociatedRegistroPrincipale = r;
    RowSet* righe = &r->GetQueryRegistro();
    // Asks for the style by row at the time of drawing, so it must cope with a row outside the set
    // and with a set that lacks risorsa_attiva, as it may before it is opened. In those cases the
    // empty string means no special style. The captured pointer refers to the registry's own row
    // set, not to a copy.
    r->GetVistaGriglia()->modello()->impostaStileRiga([righe](int riga) {
        if (riga < 0 || riga >= righe->rowCount() || righe->indexOf("risorsa_attiva") < 0) return QString();
        return rt::stileRiga(righe->value(riga, "risorsa_attiva"));
    });
    cbStatoRisorsa = aggiungiSceltaSottoRegistro(r, "cbStatoRisorsa", "Stato Risorsa", rt::statiRisorsa());
    // Connected after the combo has been created with its choices, so that filling it does not run
    // the filter; later changes do.
    connect(cbStatoRisorsa, &QComboBox::currentTextChanged, this,
            [this](const QString& s) { eseguiProtetto([this, s] { ApplicaStatoRisorsa(s); }); });
    r->Apri();

    // From here r is the classes' registry. Its object name is what rilascioClassi() compares with
    // the source of a drop, so the two must stay equal.
    r = frameRegistroClassi = aggiungiRegistro("Registro Classi Risorse Tecnologiche", "dockRegistroClassi",
                                               "frameRegistroClassi", Qt::RightDockWidgetArea);
    r->Inizializza(false);
    r->Applica(classiRisorse::registroClassiRisorse());
    r->Apri();
}

void TFormRisorseTecnologiche::creaAllegati() {
    // frameAllegati starts as null and is handed to this call; leggiTestata() and nuovaTestata()
    // test it before using it.
    dockAllegati = pannelloAllegati::CreaDock(this, "dockAllegati", "allegati_x_risorse_tecnologiche",
                                              CampoChiaveMacchina, frameAllegati);
}

void TFormRisorseTecnologiche::creaStampa() {
    menuStampa = new QMenu(this);
    menuStampa->setObjectName("menuStampa");
    actElencoRisorseTecnologiche = menuStampa->addAction("Elenco Risorse Tecnologiche");
    actElencoRisorseTecnologiche->setObjectName("actElencoRisorseTecnologiche");
    connect(actElencoRisorseTecnologiche, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { actStampaExecute(); }); });
    btnStampa->setMenu(menuStampa);
    // A click on the button opens the menu at once instead of triggering an action of the button.
    btnStampa->setPopupMode(QToolButton::InstantPopup);
}

void TFormRisorseTecnologiche::showEvent(QShowEvent* evento) {
    TFormRegistro::showEvent(evento);
    dimensionaAllaPrimaApertura(0.9);
    // Qt sends a show event each time the window is shown, so the focus goes back to the code
    // every time, not just at the first opening.
    editCodiceRisorsa->setFocus();
}

// ---- showing -------------------------------------------------------------------------------

void TFormRisorseTecnologiche::mostraTestata() {
    // Filling the editors can raise the same signal as typing. Without the flag a record just
    // loaded would count as modified.
    caricamento_ = true;
    legami_->impostaRowSet(&dati_.risorsa);
    legami_->carica();
    mostraElenchi();
    caricamento_ = false;
}

// Only redraws what dati_ already holds; after a change of classes rt::ricaricaAttivita() has to
// run first.
void TFormRisorseTecnologiche::mostraAttivita() { gridAttivita->modello()->aggiorna(); }

void TFormRisorseTecnologiche::ricaricaLookup() {
    // The list objects stay the same and only their rows are read again, so whoever shares them
    // keeps a valid list.
    for (const auto& lista : {gruppi_, aree_, centri_, unita_, fornitori_}) lista->ricarica();
}

void TFormRisorseTecnologiche::modificato() {
    if (!caricamento_) ImpostaDatiModificati();
}

// ---- drag and drop -------------------------------------------------------------------------

bool TFormRisorseTecnologiche::rilascioClassi(const PayloadRegistro& payload) {
    // False means the drop is not for this grid: it comes from another registry or carries no
    // rows. Once accepted, the result is true even if every class was already present.
    if (payload.registro != frameRegistroClassi->objectName() || payload.isEmpty()) return false;
    bool aggiunte = false;
    for (int i = 0; i < payload.righe.size(); ++i) {
        // A class already present is reported and skipped without stopping the rest. With three
        // rows dropped and one a duplicate, two are added, one message appears, and the lists
        // below are refreshed once.
        if (rt::aggiungiClasse(dati_, payload.valore(i, "codice_classe_risorsa"),
                               payload.valore(i, "descrizione_classe_risorsa")))
            aggiunte = true;
        else
            Dlg::MessaggioDlg(rt::MessaggioClassePresente, Dlg::TipoInformazione, Dlg::Ok);
    }
    if (aggiunte) {
        gridClassi->modello()->aggiorna();
        // The activities follow from the classes, so they are read again from the memberships now
        // in dati_, including those not yet saved.
        rt::ricaricaAttivita(ConnessionePrincipale(), dati_);
        mostraAttivita();
        // The rows were added directly to dati_, not through a bound editor, so the change has to
        // be flagged here.
        ImpostaDatiModificati();
    }
    return true;
}

void TFormRisorseTecnologiche::ApplicaStatoRisorsa(const QString& stato) {
    // The condition is set first because the refresh is what applies it to the rows.
    frameRegistroRisorseTecnologiche->ImpostaCondizioneFissa(rt::condizioneStato(stato));
    frameRegistroRisorseTecnologiche->RefreshFiltro();
}

// ---- the form protocol ---------------------------------------------------------------------

void TFormRisorseTecnologiche::leggiTestata(const QString& codice) {
    ricaricaLookup();
    // Moves the grid to an empty set owned by the form before dati_ is refilled, so that it does
    // not keep pointing at the interventions of the previous machine.
    gridInterventi->impostaRowSet(&nessunIntervento_);
    rt::carica(ConnessionePrincipale(), dati_, codice);
    // The set-up lists wait for F5.
    articoliWp_ = RowSet();
    lottiWp_ = RowSet();
    // The warehouse is cleared together with its articles and lots, so that none of the three is
    // left over from another machine.
    magazzinoWp_ = QVariant();
    frameTags->caricaPer(chiaviCodice(codice));
    if (frameAllegati) frameAllegati->MostraAllegatiDi(codice);
}

void TFormRisorseTecnologiche::nuovaTestata() {
    ricaricaLookup();
    gridInterventi->impostaRowSet(&nessunIntervento_);
    rt::nuova(ConnessionePrincipale(), dati_);
    articoliWp_ = RowSet();
    lottiWp_ = RowSet();
    magazzinoWp_ = QVariant();
    // A new machine has no code yet, so its tags hang on the provisional key until the save. The
    // attachments get an empty code, which matches no stored machine.
    frameTags->nuovoRecord(chiaviCodice(gestione::ChiaveProvvisoria));
    if (frameAllegati) frameAllegati->MostraAllegatiDi(QString());
}

QWidget* TFormRisorseTecnologiche::campoNuovo() const { return editCodiceRisorsa; }

// Deletes by the code as stored, not by the text in the editor, which may hold a change not yet
// saved.
void TFormRisorseTecnologiche::eliminaSalvato(UnitOfWork& uow) { rt::elimina(uow, dati_.codiceSalvato()); }

void TFormRisorseTecnologiche::salvaDati() {
    // Text still being typed has not reached the row yet; without this step the save would miss
    // the last field edited.
    legami_->confermaEditorAttivo();
    // A failure keeps every pending row of every panel as it was.
    TFormRegistro::salvaDati();
}

void TFormRisorseTecnologiche::DopoSalvataggio(const QVariant& chiave, bool eraNuovo) {
    TFormRegistro::DopoSalvataggio(chiave, eraNuovo);
    // The machine as stored, with all its panels.
    const QString codice = Campo(chiave).asString();
    // Uses the key passed in by the save, so a new or changed code is the one read back.
    leggiTestata(codice);
    mostraTestata();
    setWindowTitle(rt::didascalia(dati_));
    // The flag is cleared after the record is shown and before the change of state, so fgIniziale
    // starts with nothing pending.
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

void TFormRisorseTecnologiche::AggiornaDati() {
    TFormRegistro::AggiornaDati();
    ricaricaLookup();
    // The combos reload after the lists have been read again, otherwise they would show the old
    // rows.
    legami_->ricaricaListe();
    const QString codice = dati_.codiceSalvato();
    // The memberships and the lots in progress of the stored machine; the other edits stay.
    dati_.classi = rt::leggiClassi(ConnessionePrincipale(), codice);
    *dati_.classiLette = gestione::valoriColonna(dati_.classi, "codice_classe_risorsa");
    // Assigning the rows drops any pending change to the lots, as it does for the memberships
    // above. The list of keys read is replaced along with the rows so that both describe the same
    // reading.
    dati_.lotti = rt::leggiLotti(ConnessionePrincipale(), codice);
    *dati_.lottiLetti = gestione::valoriColonna(dati_.lotti, "id_lotto_materiale");
    // Has to follow the new memberships, from which the activities are derived.
    rt::ricaricaAttivita(ConnessionePrincipale(), dati_);
    gridClassi->modello()->aggiorna();
    gridLotti->modello()->aggiorna();
    mostraAttivita();
    caricaArticoliWp();
}

void TFormRisorseTecnologiche::SetStato(TFormGestioneStato Value) {
    TFormRegistro::SetStato(Value);
    // Covers an empty registry with a stored machine still on show, for example after the last one
    // is deleted. Only an unchanged row is cleared, so a new or edited record stays. The row count
    // is tested before stato(0), which needs a first row.
    if (Value == fgIniziale && frameRegistroRisorseTecnologiche &&
        frameRegistroRisorseTecnologiche->GetQueryRegistro().isEmpty() && dati_.risorsa.rowCount() > 0 &&
        dati_.risorsa.stato(0) == RowSet::Stato::Invariata)
        mostraVuoto();
}

bool TFormRisorseTecnologiche::actStampaExecute() {
    if (!TFormRegistro::actStampaExecute()) return false;
    TFrameRegistroSpalla* r = frameRegistroRisorseTecnologiche;
    // The registry may hold only part of its rows so far; loading the rest first makes the printed
    // list complete.
    r->CompletaCaricamento();
    // Remembered so that the focus can return to the same row after printing; a negative value
    // means no row was focused.
    const int riga = r->RigaCorrente();
    // Kept in a member because the report receives its address; a local set would not outlive this
    // method.
    datasetStampa_ = rt::datasetStampa(r->GetQueryRegistro());
    report_.ImpostaDataset("frxDBElencoRisorseTecnologiche", &datasetStampa_);
    logoReport::ImpostaVariabileLogo(report_);
    StampaReport(&report_, "elenco_risorse_tecnologiche.fr3", true, false);
    if (riga >= 0) r->FocalizzaRiga(riga);
    return true;
}
