/*
 * Builds the cost-centre window around one DatiCentro record, dati_, which the header fields, the
 * two detail pages, the save and the delete share. The constructor creates header, pages and
 * registries, then starts on a blank record. The header is read by leggiTestata and bound to its
 * fields by mostraTestata, while each page loads its own rows through its caricatore. Drops and
 * removals change the row sets in memory, refresh the grid and mark the form modified; the writing
 * is left to the parts handed to the save.
 */
#include "risorse/TFormGestioneCentriDiCosto.h"
#include "core/LegameCampi.h"
#include "core/PaginaGestione.h"
#include "core/PannelloAutoNascosto.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/Formati.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "risorse/ClassiRisorse.h"
#include "risorse/ValidatoreMaiuscolo.h"
#include <QAction>
#include <QCheckBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The base class, the header link, the page loaders and the main registry's key column share this
// name. The registry's field list, ordering and filter spell it out again as text, so a rename has
// to reach them too.
const QString CampoChiaveCentro = QStringLiteral("codice_centro_di_costo");

// A typed rate keeps the program's number of decimals, read when it is stored.
QVariant alleCifreDelProgramma(const QVariant& valore) {
    // A value that comeDecimal cannot read goes through unchanged instead of turning into a
    // number.
    Decimal d;
    if (!formati::comeDecimal(valore, d)) return valore;
    // Halves move away from zero: with 5 decimals 1.234565 becomes 1.23457 and -1.234565 becomes
    // -1.23457. The same 5 decimals apply while MDPrincipale is null.
    return QVariant::fromValue(d.roundHalfAwayFromZero(MDPrincipale ? MDPrincipale->NDecimali : 5));
}

}  // namespace

// The order of the steps matters: each of them uses what the earlier ones created, and the blank
// record at the end runs through the header links and the pages.
TFormGestioneCentriDiCosto::TFormGestioneCentriDiCosto(QWidget* owner)
    : TFormRegistro(owner, CampoChiaveCentro, QStringLiteral("Centri di Costo")) {
    setObjectName("TFormGestioneCentriDiCosto");
    // Needed before creaTestata, which binds each header field through it.
    legami_ = new LegameCampi(this);

    auto* layout = new QVBoxLayout(AreaGestione());
    creaTestata();
    layout->addWidget(gbCentroDiCosto);
    // Added ahead of creaPagine, where the pages declare their own writers, so the centre's part
    // is in place before any part that comes from a page.
    Salvataggio().aggiungi(centriDiCosto::parteCentro(dati_));
    centriDiCosto::impostaChiave(Salvataggio(), dati_);
    creaPagine();
    layout->addWidget(schedeDettagli, 1);
    creaRegistri();
    // These names have to match the dock names given to aggiungiRegistro in creaRegistri, which
    // must already have run. The registry of centres on the left is not declared here.
    PannelloAutoNascosto::Dichiara(this, {
        {"dockRegistroOperatori", Qt::RightDockWidgetArea},
        {"dockRegistroRisorseTecnologiche", Qt::RightDockWidgetArea},
    });

    dichiaraTipo(centriDiCosto::TipoCentroDiCosto);
    // Comes last because it calls leggiTestata and mostraTestata, loads the pages and sizes the
    // window to its finished content. In this constructor body those virtual calls already reach
    // this class's overrides; from a base constructor they would not.
    avviaSenzaRecord();
}

// The pages and the links hold pointers into dati_. As a member it is destroyed right after this
// body, while child objects live on until the QObject base is torn down, so they are detached here
// to keep them from reaching a dead row set.
TFormGestioneCentriDiCosto::~TFormGestioneCentriDiCosto() {
    for (PaginaGestione* p : Pagine()) p->usaRowSet(nullptr);
    legami_->impostaRowSet(nullptr);
}

// ---- building --------------------------------------------------------------------------

void TFormGestioneCentriDiCosto::creaTestata() {
    gbCentroDiCosto = new QGroupBox("Centro di Costo", AreaGestione());
    gbCentroDiCosto->setObjectName("gbCentroDiCosto");
    auto* griglia = new QGridLayout(gbCentroDiCosto);
    // Returns the label together with the field because the link created further down takes both.
    auto edit = [&](const char* nome, const QString& etichetta, int riga) {
        auto* e = new QLineEdit(gbCentroDiCosto);
        e->setObjectName(nome);
        auto* l = new QLabel(etichetta, gbCentroDiCosto);
        griglia->addWidget(l, riga, 0);
        griglia->addWidget(e, riga, 1);
        return std::pair{e, l};
    };
    auto [codice, lCodice] = edit("editCodiceCentroDiCosto", "Centro di Costo", 0);
    auto [descrizione, lDescrizione] = edit("editDescrizioneCentroDiCosto", "Descrizione", 1);
    editCodiceCentroDiCosto = codice;
    editDescrizioneCentroDiCosto = descrizione;
    // Turns the text to capitals while it is typed and accepts whatever results, so it never
    // blocks an entry. The field is its parent and deletes it.
    editCodiceCentroDiCosto->setValidator(new risorse::ValidatoreMaiuscolo(editCodiceCentroDiCosto));
    cbDiretto = new QCheckBox("Centro di Costo Diretto", gbCentroDiCosto);
    cbDiretto->setObjectName("cbDiretto");
    griglia->addWidget(cbDiretto, 2, 1);
    legami_->testo(editCodiceCentroDiCosto, CampoChiaveCentro, lCodice).lunghezzaMassima(10);
    legami_->testo(editDescrizioneCentroDiCosto, "descrizione_centro_di_costo", lDescrizione).lunghezzaMassima(50);
    legami_->booleano(cbDiretto, "diretto");
    creaCosti();
    // Column 2 is free because labels and fields take columns 0 and 1. The box spans rows 0 to 3,
    // one more than the three rows used on the left.
    griglia->addWidget(gbCosti, 0, 2, 4, 1);
    griglia->setColumnStretch(1, 1);
    // One connection covers the fields bound through legami_, the rates included, so a new field
    // needs just its link to mark the form as modified.
    connect(legami_, &LegameCampi::modificato, this, [this] { ImpostaDatiModificati(); });
}

// Creates the six rate fields from a table, so that name, column and label of a rate stay on one
// line. It is called from creaTestata, after gbCentroDiCosto exists, as that is the parent of the
// box.
void TFormGestioneCentriDiCosto::creaCosti() {
    gbCosti = new QGroupBox("Costi", gbCentroDiCosto);
    gbCosti->setObjectName("gbCosti");
    auto* griglia = new QGridLayout(gbCosti);
    griglia->addWidget(new QLabel("Costo in €/Ora", gbCosti), 0, 0, 1, 4);
    struct Costo {
        const char* nome;
        const char* colonna;
        const char* etichetta;
    };
    // The position in this table is also the index in editCosti and decides the place on screen.
    // Standard rates must stay at 0 to 2 and forecast ones at 3 to 5, with the labour rate first
    // because the loop treats index 0 apart.
    const Costo costi[] = {
        {"editCostoStandardMO", "costo_standard_mo", "Standard Manodopera"},
        {"editCostoStandardOHFisso", "costo_standard_oh_fisso", "Standard Ovh Fisso"},
        {"editCostoStandardOHVariabile", "costo_standard_oh_variabile", "Standard Ovh Variabile"},
        {"editCostoPrevisionaleMO", "costo_previsionale_mo", "Previsionale Manod."},
        {"editCostoPrevisionaleOHFisso", "costo_previsionale_oh_fisso", "Previsionale  Ovh Fisso"},
        {"editCostoPrevisionaleOHVariabile", "costo_previsionale_oh_variabile", "Previsionale Ovh Variabile"},
    };
    // Read once, when the window is built, unlike the number of decimals, which
    // alleCifreDelProgramma looks up at each conversion.
    const QString formato = MDPrincipale ? MDPrincipale->FormatoDisplay : TMDPrincipale::FormatoDisplayPredefinito;
    // Row is 1 + i % 3, below the caption in row 0, and i / 3 picks the pair of columns. For i =
    // 4, the forecast fixed overhead, that gives row 2, label in column 2 and field in column 3.
    for (int i = 0; i < 6; ++i) {
        auto* e = editCosti[size_t(i)] = new QLineEdit(gbCosti);
        e->setObjectName(costi[i].nome);
        auto* l = new QLabel(costi[i].etichetta, gbCosti);
        // Standard rates on the left, forecast ones on the right.
        griglia->addWidget(l, 1 + i % 3, (i / 3) * 2);
        griglia->addWidget(e, 1 + i % 3, (i / 3) * 2 + 1);
        // Of the two conversions the first passes the value on as it is, and the second rounds
        // what was typed. Opening a centre therefore does not round its stored rates.
        Legame& legame = legami_->decimale(e, costi[i].colonna, formato, l)
                             .larghezzaCaratteri(14)
                             .convertitore([](const QVariant& v) { return v; }, alleCifreDelProgramma);
        // The labour rate is required: an emptied field stores 0.
        if (i == 0) legame.vuotoNullo(false);
    }
}

// Describes each page in one chain: row set, columns, loader, what follows a load, writer and drop
// handler. The columns are read-only, so the lists change by dropping or removing whole rows.
void TFormGestioneCentriDiCosto::creaPagine() {
    schedeDettagli = new QTabWidget(AreaGestione());
    schedeDettagli->setObjectName("pcDettagli");
    // Takes the centre's code out of the record's keys. The loaders capture it by value because
    // they run after this function has returned. On the blank start the code is an empty string.
    auto codice = [](const gestione::ChiaviRecord& k) { return Campo(k.value(CampoChiaveCentro)).asString(); };

    paginaOperatori = new PaginaGestione(schedeDettagli, "operatori", "Risorse Umane x Centro di Costo", "cxGrid1",
                                         "FrameNavBarGriglia1");
    // The callbacks after loading and for writing ignore the row set they receive and work on
    // dati_ as a whole, so the page has to stay bound to dati_.operatori.
    paginaOperatori->usaRowSet(&dati_.operatori)
        .colonne({{.campo = "id_operatore", .didascalia = "Id Operatore", .modificabile = false, .larghezza = 100},
                  {.campo = "nome_cognome", .didascalia = "Nome e Cognome", .modificabile = false, .larghezza = 250}})
        .caricatore([codice](Connection& db, const gestione::ChiaviRecord& k) {
            return centriDiCosto::leggiOperatori(db, codice(k));
        })
        .dopoCaricamento([this](RowSet&) { centriDiCosto::ricordaOperatoriLetti(dati_); })
        .caricamentoImmediato()
        .scrittura([this](RowSet*) { return centriDiCosto::parteOperatori(dati_); })
        .rilascio([this](const PayloadRegistro& p, int) { return rilascioOperatori(p); });

    paginaRisorse = new PaginaGestione(schedeDettagli, "risorse", "Risorse Tecnologiche x Centro di Costo",
                                       "gridRisorseTecnologichexCentrodiCosto", "FrameNavBarGriglia2");
    // Same arrangement as the operators' page, bound to dati_.risorse. The field names must agree
    // with the columns that leggiRisorse returns and aggiungiRisorsa fills.
    paginaRisorse->usaRowSet(&dati_.risorse)
        .colonne({{.campo = "codice_risorsa_tecnologica",
                   .didascalia = "Codice Risorsa Tecnologica",
                   .modificabile = false,
                   .larghezza = 150},
                  {.campo = "descrizione_risorsa_tecnologica",
                   .didascalia = "Descrizione Risorsa Tecnologica",
                   .modificabile = false,
                   .larghezza = 250}})
        .caricatore([codice](Connection& db, const gestione::ChiaviRecord& k) {
            return centriDiCosto::leggiRisorse(db, codice(k));
        })
        .dopoCaricamento([this](RowSet&) { centriDiCosto::ricordaRisorseLette(dati_); })
        .caricamentoImmediato()
        .scrittura([this](RowSet*) { return centriDiCosto::parteRisorse(dati_); })
        .rilascio([this](const PayloadRegistro& p, int) { return rilascioRisorse(p); });

    registraPagina(paginaOperatori);
    registraPagina(paginaRisorse);
    // Plain pointers to widgets that belong to the pages; the drop and removal handlers refresh
    // the lists through them.
    gridOperatori = paginaOperatori->griglia();
    gridRisorse = paginaRisorse->griglia();
    navBarOperatori = paginaOperatori->barra();
    navBarRisorse = paginaRisorse->barra();
    // Rows come only from the registries, and "Elimina" removes the row at once.
    for (TFrameNavBarGriglia* barra : {navBarOperatori, navBarRisorse}) {
        barra->nbiAggiungi->setVisible(false);
        // With barra as receiver and no slot named, this cuts whatever the bar itself had
        // connected to the action. Otherwise one click would run that handling as well as the
        // form's own removal.
        disconnect(barra->nbiElimina, &QAction::triggered, barra, nullptr);
    }
    connect(navBarOperatori->nbiElimina, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { EliminaOperatore(); }); });
    connect(navBarRisorse->nbiElimina, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { EliminaRisorsa(); }); });
}

// Creates the three registries, each configured completely before Apri. The one on the left
// chooses the centre to work on; the two on the right are sources for dragging.
void TFormGestioneCentriDiCosto::creaRegistri() {
    TFrameRegistroSpalla* r = frameRegistroCentriDiCosto = aggiungiRegistro(
        "Registro Centri di Costo", "dockRegistroCentriDiCosto", "FrameRegistroCentriDiCosto", Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    r->ImpostaCampi("codice_centro_di_costo,descrizione_centro_di_costo,diretto");
    r->ImpostaTabella("centri_di_costo");
    r->ImpostaOrdinamento("codice_centro_di_costo");
    r->AggiungiColonna(CampoChiaveCentro, "Centro di Costo", true, true, 100);
    r->AggiungiColonna("descrizione_centro_di_costo", "Descrizione", false, true, 130);
    r->AggiungiColonna("diretto", "Diretto", false, false, 130);
    r->AggiungiFiltro("codice_centro_di_costo,descrizione_centro_di_costo", "Centro di Costo o Descrizione");
    // riposiziona reloads this registry after a cancel or a delete, and shows a blank record if it
    // is null or comes back empty.
    AssociatedRegistroPrincipale = r;
    r->Apri();

    r = frameRegistroOperatori = aggiungiRegistro("Registro Operatori", "dockRegistroOperatori",
                                                  "FrameRegistroOperatori", Qt::RightDockWidgetArea);
    r->Inizializza(false);
    // rilascioOperatori reads id_operatore, nome_operatore and cognome_operatore from the dragged
    // rows, so these three must stay in the list.
    r->ImpostaCampi("id_operatore,codice_operatore,cognome_operatore,nome_operatore");
    r->ImpostaTabella("operatori");
    // Fixed condition on the in_servizio column, which limits the operators that can be dragged to
    // those in service.
    r->ImpostaCondizioneFissa("in_servizio");
    r->AggiungiColonna("id_operatore", "Id", true, false, 100);
    r->AggiungiColonna("codice_operatore", "Matricola", false, true, 110);
    r->AggiungiColonna("cognome_operatore", "Cognome", false, true, 200);
    r->AggiungiColonna("nome_operatore", "Nome", false, true, 200);
    r->AggiungiColonna("data_inizio", "Data Inizio", false, false, 100);
    r->AggiungiColonna("data_termine", "Data Termine", false, false, 100);
    r->AggiungiFiltro("codice_operatore,cognome_operatore", "Codice o Cognome Operatore");
    r->AggiungiFiltro("codice_operatore", "Matricola");
    r->AggiungiFiltro("cognome_operatore", "Cognome Operatore");
    r->Apri();

    r = frameRegistroRisorseTecnologiche =
        aggiungiRegistro("Registro Risorse Tecnologiche", "dockRegistroRisorseTecnologiche",
                         "FrameRegistroRisorseTecnologiche", Qt::RightDockWidgetArea);
    r->Inizializza(false);
    // The setup is shared through classiRisorse, so a change there shows here too. rilascioRisorse
    // depends on its fields codice_risorsa_tecnologica and descrizione_risorsa_tecnologica.
    r->Applica(classiRisorse::registroRisorseTecnologiche());
    r->Apri();
}

// ---- showing -----------------------------------------------------------------------------

void TFormGestioneCentriDiCosto::mostraTestata() {
    // Binding comes before loading, as carica fills the fields from the row set in use. The
    // constructor does not bind it; the first time is through avviaSenzaRecord.
    legami_->impostaRowSet(&dati_.centro);
    legami_->carica();
}

// ---- drag and drop, rows ---------------------------------------------------------------------

bool TFormGestioneCentriDiCosto::rilascioOperatori(const PayloadRegistro& payload) {
    // The registry's objectName identifies where the rows come from. False means the drop is not
    // for this list, for instance machines dropped on the operators.
    if (payload.registro != frameRegistroOperatori->objectName()) return false;
    bool aggiunti = false;
    // The |= still calls aggiungiOperatore for each row after one has succeeded. If the results
    // are true, false, true, the flag ends true and the grid is refreshed once, after the loop.
    for (int i = 0; i < payload.righe.size(); ++i)
        aggiunti |= centriDiCosto::aggiungiOperatore(dati_, payload.valore(i, "id_operatore"),
                                                     payload.valore(i, "nome_operatore"),
                                                     payload.valore(i, "cognome_operatore"));
    if (aggiunti) {
        gridOperatori->modello()->aggiorna();
        ImpostaDatiModificati();
    }
    // True even when no row was added: the drop was recognised and dealt with, and in that case
    // the form is not marked as modified.
    return true;
}

bool TFormGestioneCentriDiCosto::rilascioRisorse(const PayloadRegistro& payload) {
    if (payload.registro != frameRegistroRisorseTecnologiche->objectName()) return false;
    // An empty payload from the right registry counts as handled but leaves grid and modified flag
    // alone.
    if (payload.righe.isEmpty()) return true;
    for (int i = 0; i < payload.righe.size(); ++i)
        centriDiCosto::aggiungiRisorsa(dati_, payload.valore(i, "codice_risorsa_tecnologica"),
                                       payload.valore(i, "descrizione_risorsa_tecnologica"));
    gridRisorse->modello()->aggiorna();
    ImpostaDatiModificati();
    return true;
}

void TFormGestioneCentriDiCosto::EliminaOperatore() {
    const int riga = gridOperatori->rigaCorrente();
    // Without a valid current row, as in an empty list, there is nothing to remove and the form
    // stays unmodified.
    if (riga < 0 || riga >= dati_.operatori.rowCount()) return;
    centriDiCosto::rimuoviOperatore(dati_, riga);
    gridOperatori->modello()->aggiorna();
    ImpostaDatiModificati();
}

// Counterpart of EliminaOperatore for the machines: the row leaves dati_ at once and the form is
// marked modified, so the change still has to be saved.
void TFormGestioneCentriDiCosto::EliminaRisorsa() {
    const int riga = gridRisorse->rigaCorrente();
    if (riga < 0 || riga >= dati_.risorse.rowCount()) return;
    centriDiCosto::rimuoviRisorsa(dati_, riga);
    gridRisorse->modello()->aggiorna();
    ImpostaDatiModificati();
}

// ---- the form protocol ------------------------------------------------------------------------

void TFormGestioneCentriDiCosto::leggiTestata(const QString& codice) {
    // The code can be empty: mostraVuoto passes an empty string to get a blank header.
    centriDiCosto::caricaCentro(ConnessionePrincipale(), dati_, codice);
}

void TFormGestioneCentriDiCosto::nuovaTestata() { centriDiCosto::nuovoCentro(ConnessionePrincipale(), dati_); }

QWidget* TFormGestioneCentriDiCosto::campoNuovo() const { return editCodiceCentroDiCosto; }

// Works within the unit of work opened by the caller, which therefore decides how the deletion
// ends.
void TFormGestioneCentriDiCosto::eliminaSalvato(UnitOfWork& uow) { centriDiCosto::elimina(uow, dati_); }

void TFormGestioneCentriDiCosto::DopoSalvataggio(const QVariant& chiave, bool eraNuovo) {
    // The base class goes first, then the title is taken from dati_. A new centre was opened under
    // the generic title, which would otherwise remain after its first save.
    TFormRegistro::DopoSalvataggio(chiave, eraNuovo);
    setWindowTitle(centriDiCosto::didascalia(dati_));
}
