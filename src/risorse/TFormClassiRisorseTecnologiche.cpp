/*
 * Edits one class of technological resources: its header, the machines that belong to it and the
 * activities linked to it. All of it works on dati_: legami_ ties the header widgets to the class
 * row, and the two pages show the member and activity rows. Rows enter by drops from the
 * right-hand registries and stay pending in dati_ until a save. leggiTestata fills dati_ for a
 * record and mostraTestata then puts the header on screen. After a save, a failed save or a
 * refresh, ricaricaElenchi reads the machine lookup and both lists again.
 */
#include "risorse/TFormClassiRisorseTecnologiche.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/PaginaGestione.h"
#include "core/PannelloAutoNascosto.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "risorse/ValidatoreMaiuscolo.h"
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;

namespace {

// One name serves as the form's key, the bound header field, the registry column and the key the
// page loaders look up, so these uses must stay equal.
const QString CampoChiaveClasse = QStringLiteral("codice_classe_risorsa");

}  // namespace

TFormClassiRisorseTecnologiche::TFormClassiRisorseTecnologiche(QWidget* owner)
    : TFormRegistro(owner, CampoChiaveClasse, QStringLiteral("Classi Risorse Tecnologiche")) {
    setObjectName("TFormClassiRisorseTecnologiche");
    // risorse_ and legami_ must exist before creaTestata, which binds the default-machine combo to
    // both.
    risorse_ = ListaLookup::crea(ConnessionePrincipale(),
                                 "SELECT codice_risorsa_tecnologica, descrizione_risorsa_tecnologica"
                                 " FROM risorse_tecnologiche ORDER BY codice_risorsa_tecnologica",
                                 "codice_risorsa_tecnologica", "codice_risorsa_tecnologica");
    legami_ = new LegameCampi(this);

    auto* layout = new QVBoxLayout(AreaGestione());
    creaTestata();
    layout->addWidget(gbClasse);
    Salvataggio().aggiungi(classiRisorse::parteClasse(dati_));
    classiRisorse::impostaChiave(Salvataggio(), dati_);
    creaPagine();
    layout->addWidget(schedeDettagli, 1);
    creaRegistri();
    // These are the dock names passed to aggiungiRegistro in creaRegistri; a dock renamed there
    // must be renamed here too.
    PannelloAutoNascosto::Dichiara(this, {
        {"dockRegistroRisorseTecnologiche", Qt::RightDockWidgetArea},
        {"dockRegistroAttivita", Qt::RightDockWidgetArea},
    });
    nascondiStampa();

    dichiaraTipo(classiRisorse::TipoClasseRisorsa);
    // Kept last: mostraTestata and the other overrides use the header widgets, legami_ and the
    // lookup, which are all in place only after the steps above.
    avviaSenzaRecord();
}

// The pages and legami_ are child objects, deleted by the base destructor after dati_ has already
// been destroyed. Detaching them here keeps them from holding pointers to row sets that no longer
// exist.
TFormClassiRisorseTecnologiche::~TFormClassiRisorseTecnologiche() {
    for (PaginaGestione* p : Pagine()) p->usaRowSet(nullptr);
    legami_->impostaRowSet(nullptr);
}

// ---- building --------------------------------------------------------------------------

void TFormClassiRisorseTecnologiche::creaTestata() {
    gbClasse = new QGroupBox("Classi Risorse Tecnologiche", AreaGestione());
    gbClasse->setObjectName("gbClasse");
    auto* griglia = new QGridLayout(gbClasse);
    // Puts the label in column 0 of the given row and returns it, so the same call that binds a
    // field can also hand its label to legami_.
    auto etichetta = [&](const QString& testo, int riga) {
        auto* l = new QLabel(testo, gbClasse);
        griglia->addWidget(l, riga, 0);
        return l;
    };
    editCodiceClasse = new QLineEdit(gbClasse);
    editCodiceClasse->setObjectName("editCodiceClasse");
    editCodiceClasse->setValidator(new risorse::ValidatoreMaiuscolo(editCodiceClasse));
    editDescrizioneClasse = new QLineEdit(gbClasse);
    editDescrizioneClasse->setObjectName("editDescrizioneClasse");
    cbRisorsaDefault = new QComboBox(gbClasse);
    cbRisorsaDefault->setObjectName("cbRisorsaDefault");
    labelDescrizioneRisorsaDefault = new QLabel(gbClasse);
    labelDescrizioneRisorsaDefault->setObjectName("labelDescrizioneRisorsaDefault");
    griglia->addWidget(editCodiceClasse, 0, 1);
    // Spans columns 1 and 2. Column 2 takes the spare width, so the description grows with the
    // window while the code and the combo keep to column 1.
    griglia->addWidget(editDescrizioneClasse, 1, 1, 1, 2);
    griglia->addWidget(cbRisorsaDefault, 2, 1);
    griglia->addWidget(labelDescrizioneRisorsaDefault, 2, 2);
    griglia->setColumnStretch(2, 1);

    legami_->testo(editCodiceClasse, CampoChiaveClasse, etichetta("Codice", 0)).larghezzaCaratteri(20);
    legami_->testo(editDescrizioneClasse, "descrizione_classe_risorsa", etichetta("Descrizione", 1))
        .lunghezzaMassima(50);
    // No empty entry: the default is cleared only by taking the machine off the members.
    legami_->lookup(cbRisorsaDefault, "codice_risorsa_default", risorse_, etichetta("Risorsa Tecnologica Default", 2))
        .vuotoNullo(false)
        .larghezzaCaratteri(20);
    connect(legami_, &LegameCampi::modificato, this, [this] { ImpostaDatiModificati(); });
    // mostraDescrizioneDefault reads the default from dati_, not from the combo, so the new choice
    // must already be in the record. Qt calls slots in the order they were connected; connecting
    // after lookup() lets a slot connected by the binding run first.
    connect(cbRisorsaDefault, &QComboBox::currentIndexChanged, this, [this] { mostraDescrizioneDefault(); });
}

void TFormClassiRisorseTecnologiche::creaPagine() {
    schedeDettagli = new QTabWidget(AreaGestione());
    schedeDettagli->setObjectName("pcDettagli");
    // The loaders capture this by copy, because they run long after creaPagine has returned.
    auto codice = [](const gestione::ChiaviRecord& k) { return Campo(k.value(CampoChiaveClasse)).asString(); };

    paginaRisorse = new PaginaGestione(schedeDettagli, "membri", "Risorse Tecnologiche Appartenenti", "gridRisorse",
                                       "navBarRisorse");
    // The page points at dati_.membri and does not own it. Both columns are read-only, so members
    // change by drop or removal, not by typing. After a load ricordaMembriLetti notes the rows
    // just read; the write step ignores the row set it is given and builds its part from dati_.
    // The drop handler ignores the target row, so where a machine is dropped makes no difference.
    paginaRisorse->usaRowSet(&dati_.membri)
        .colonne(
            {{.campo = "codice_risorsa_tecnologica", .didascalia = "Codice", .modificabile = false, .larghezza = 120},
             {.campo = "descrizione_risorsa_tecnologica",
              .didascalia = "Descrizione",
              .modificabile = false,
              .larghezza = 300}})
        .caricatore([codice](Connection& db, const gestione::ChiaviRecord& k) {
            return classiRisorse::leggiMembri(db, codice(k));
        })
        .dopoCaricamento([this](RowSet&) { classiRisorse::ricordaMembriLetti(dati_); })
        .caricamentoImmediato()
        .scrittura([this](RowSet*) { return classiRisorse::parteMembri(dati_); })
        .rilascio([this](const PayloadRegistro& p, int) { return rilascioRisorse(p); });

    paginaAttivita = new PaginaGestione(schedeDettagli, "attivita", "Attività", "gridAttivita", "navBarAttivita");
    // Same arrangement as the members page, on dati_.attivita and with its own loader, write part
    // and drop handler.
    paginaAttivita->usaRowSet(&dati_.attivita)
        .colonne({{.campo = "codice_attivita", .didascalia = "Codice", .modificabile = false, .larghezza = 120},
                  {.campo = "nome_attivita", .didascalia = "Descrizione ", .modificabile = false, .larghezza = 300}})
        .caricatore([codice](Connection& db, const gestione::ChiaviRecord& k) {
            return classiRisorse::leggiAttivita(db, codice(k));
        })
        .dopoCaricamento([this](RowSet&) { classiRisorse::ricordaAttivitaLette(dati_); })
        .caricamentoImmediato()
        .scrittura([this](RowSet*) { return classiRisorse::parteAttivita(dati_); })
        .rilascio([this](const PayloadRegistro& p, int) { return rilascioAttivita(p); });

    // Registration also puts the pages in Pagine(), which the destructor walks to detach them.
    registraPagina(paginaRisorse);
    registraPagina(paginaAttivita);
    gridRisorse = paginaRisorse->griglia();
    gridAttivita = paginaAttivita->griglia();
    navBarRisorse = paginaRisorse->barra();
    navBarAttivita = paginaAttivita->barra();
    // Rows come only from the registries.
    navBarRisorse->nbiAggiungi->setVisible(false);
    navBarAttivita->nbiAggiungi->setVisible(false);
    // Removing the default machine asks its own question.
    disconnect(navBarRisorse->nbiElimina, &QAction::triggered, navBarRisorse, nullptr);
    // The null method in the disconnect above cuts all connections from this action to the bar, so
    // a click goes through EliminaRisorsa alone. If the bar's own handler stayed connected, both
    // would run on one click. The activities bar keeps its standard removal.
    connect(navBarRisorse->nbiElimina, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { EliminaRisorsa(); }); });
}

void TFormClassiRisorseTecnologiche::creaRegistri() {
    // The left registry lists the classes themselves and becomes the form's main registry; the two
    // on the right are sources for drops. r is reused for the three, and each is configured fully
    // before its Apri().
    TFrameRegistroSpalla* r = frameRegistroClassi =
        aggiungiRegistro("Registro Classi", "dockRegistroClassi", "frameRegistroClassi", Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    // codice_risorsa_default is requested with the other fields but gets no column.
    r->ImpostaCampi("codice_classe_risorsa,descrizione_classe_risorsa,codice_risorsa_default");
    r->ImpostaTabella("classi_risorse_tecnologiche");
    r->ImpostaOrdinamento("codice_classe_risorsa");
    r->AggiungiColonna(CampoChiaveClasse, "Classe", true, true, 100);
    r->AggiungiColonna("descrizione_classe_risorsa", "Descrizione", false, true, 200);
    r->AggiungiFiltro(CampoChiaveClasse, "Classe Risorsa Tecnologica");
    r->AggiungiFiltro("codice_classe_risorsa,descrizione_classe_risorsa", "Classe Risorsa Tecnologica o Descrizione");
    r->AggiungiFiltro("descrizione_classe_risorsa", "Descrizione Classe Risorsa Tecnologica");
    AssociatedRegistroPrincipale = r;
    r->Apri();

    // The frame's object name is what rilascioRisorse compares with the payload's origin.
    r = frameRegistroRisorseTecnologiche =
        aggiungiRegistro("Registro Risorse Tecnologiche", "dockRegistroRisorseTecnologiche",
                         "frameRegistroRisorseTecnologiche", Qt::RightDockWidgetArea);
    r->Inizializza(false);
    r->Applica(classiRisorse::registroRisorseTecnologiche());
    r->Apri();

    r = frameRegistroAttivita = aggiungiRegistro("Registro Attività", "dockRegistroAttivita", "frameRegistroAttivita",
                                                 Qt::RightDockWidgetArea);
    r->Inizializza(false);
    // codice_attivita and nome_attivita are the names rilascioAttivita asks the payload for;
    // note_attivita has no column here.
    r->ImpostaCampi("codice_attivita,nome_attivita,note_attivita");
    r->ImpostaTabella("attivita");
    r->ImpostaOrdinamento("codice_attivita");
    r->AggiungiColonna("codice_attivita", "Attività", true, true, 100);
    r->AggiungiColonna("nome_attivita", "Descrizione Attività", false, true, 200);
    r->AggiungiFiltro("codice_attivita,nome_attivita", "Codice o Nome Attivita");
    r->AggiungiFiltro("codice_attivita", "Codice Attivita");
    r->AggiungiFiltro("nome_attivita", "Nome Attivita");
    r->Apri();
}

void TFormClassiRisorseTecnologiche::showEvent(QShowEvent* evento) {
    TFormRegistro::showEvent(evento);
    dimensionaAllaPrimaApertura(0.9);
    // Runs at each show, not just the first, so the focus returns to the code whenever the form
    // reappears.
    editCodiceClasse->setFocus();
}

// ---- showing -----------------------------------------------------------------------------

void TFormClassiRisorseTecnologiche::mostraTestata() {
    legami_->impostaRowSet(&dati_.classe);
    legami_->carica();
    // Without a class nothing typed or chosen would be kept anywhere.
    gbClasse->setEnabled(!dati_.classe.isEmpty());
    // Called directly because Qt emits currentIndexChanged only when the index changes. If
    // leggiTestata reloaded the lookup and the same position now has another description, no
    // signal would refresh the label.
    mostraDescrizioneDefault();
}

void TFormClassiRisorseTecnologiche::mostraDescrizioneDefault() {
    const RowSet& righe = risorse_->righe();
    // A negative index means the default is not among the machines read, and the label is blanked.
    // Index 0 shows the first machine's description.
    const int i = risorse_->indiceDi(dati_.risorsaDefault());
    labelDescrizioneRisorsaDefault->setText(i < 0 ? QString()
                                                  : righe.at(i, "descrizione_risorsa_tecnologica").asString());
}

void TFormClassiRisorseTecnologiche::ricaricaElenchi() {
    // The lookup comes first, since the description shown next is taken from its rows.
    risorse_->ricarica();
    mostraDescrizioneDefault();
    // By the code the class is stored under: a class whose new code was
    // refused still shows its own machines and activities.
    caricaDettagli(chiaviCodice(dati_.codiceSalvato()));
}

// ---- drag and drop, rows ---------------------------------------------------------------------

bool TFormClassiRisorseTecnologiche::rilascioRisorse(const PayloadRegistro& payload) {
    // A payload from another registry is refused before anything changes.
    if (payload.registro != frameRegistroRisorseTecnologiche->objectName()) return false;
    bool aggiunte = false;
    // Rows are judged one by one, so a duplicate does not stop the rest. With three machines
    // dropped and one already a member, two are added, one message appears and the grid is
    // refreshed once.
    for (int i = 0; i < payload.righe.size(); ++i) {
        if (classiRisorse::aggiungiMembro(dati_, payload.valore(i, "codice_risorsa_tecnologica"),
                                          payload.valore(i, "descrizione_risorsa_tecnologica")))
            aggiunte = true;
        else
            Dlg::MessaggioDlg(classiRisorse::MessaggioRisorsaPresente, Dlg::TipoInformazione, Dlg::Ok);
    }
    // If all the rows were duplicates, or there were none, the form is not marked as modified.
    if (aggiunte) {
        gridRisorse->modello()->aggiorna();
        ImpostaDatiModificati();
    }
    // True means the payload came from the right registry, even when no row was added.
    return true;
}

// Works like rilascioRisorse for the activities: false for a foreign registry, one message per
// duplicate, and a single refresh and modified mark when at least one row went in.
bool TFormClassiRisorseTecnologiche::rilascioAttivita(const PayloadRegistro& payload) {
    if (payload.registro != frameRegistroAttivita->objectName()) return false;
    bool aggiunte = false;
    for (int i = 0; i < payload.righe.size(); ++i) {
        if (classiRisorse::aggiungiAttivita(dati_, payload.valore(i, "codice_attivita"),
                                            payload.valore(i, "nome_attivita")))
            aggiunte = true;
        else
            Dlg::MessaggioDlg(classiRisorse::MessaggioAttivitaPresente, Dlg::TipoInformazione, Dlg::Ok);
    }
    if (aggiunte) {
        gridAttivita->modello()->aggiorna();
        ImpostaDatiModificati();
    }
    return true;
}

void TFormClassiRisorseTecnologiche::EliminaRisorsa() {
    const int riga = gridRisorse->rigaCorrente();
    // Covers an empty grid or no current row: nothing is asked and nothing changes.
    if (riga < 0 || riga >= dati_.membri.rowCount()) return;
    // Worked out before the removal, because afterwards the same index would mean the next row or
    // none. It picks the question and later decides whether the header is redrawn.
    const bool predefinita = classiRisorse::eDefault(dati_, riga);
    const QString domanda = predefinita ? classiRisorse::DomandaEliminaDefault : classiRisorse::DomandaEliminaRiga;
    // Any answer but yes leaves the members and the default as they were.
    if (Dlg::MessaggioDlg(domanda, Dlg::TipoConferma, Dlg::Si | Dlg::No) != Dlg::EsitoSi) return;
    classiRisorse::rimuoviMembro(dati_, riga);
    gridRisorse->modello()->aggiorna();
    // Taking the default machine off the members also clears the default in the class, so the
    // combo and its description must be shown again.
    if (predefinita) mostraTestata();
    ImpostaDatiModificati();
}

// ---- the form protocol ------------------------------------------------------------------------

void TFormClassiRisorseTecnologiche::leggiTestata(const QString& codice) {
    // The machines may have changed since the lookup was read.
    risorse_->ricarica();
    classiRisorse::caricaClasse(ConnessionePrincipale(), dati_, codice);
}

void TFormClassiRisorseTecnologiche::nuovaTestata() { classiRisorse::nuovaClasse(ConnessionePrincipale(), dati_); }

QWidget* TFormClassiRisorseTecnologiche::campoNuovo() const { return editCodiceClasse; }

void TFormClassiRisorseTecnologiche::eliminaSalvato(UnitOfWork& uow) {
    // Deletes by the stored code, not the one in the edit, so a code retyped but not saved does
    // not change which class is removed. The work joins the caller's unit of work.
    classiRisorse::elimina(uow, dati_.codiceSalvato());
}

void TFormClassiRisorseTecnologiche::salvaDati() {
    // Text still being typed must reach dati_ before the save reads it.
    legami_->confermaEditorAttivo();
    try {
        TFormRegistro::salvaDati();
    } catch (...) {
        // The class keeps what was typed; the lists go back to what is stored.
        ricaricaElenchi();
        // Rethrows the same exception, so the caller still learns that the save failed.
        throw;
    }
}

// Runs the base step first, then redraws the header, reloads the lists under the stored code and
// sets the title from the saved data.
void TFormClassiRisorseTecnologiche::DopoSalvataggio(const QVariant& chiave, bool eraNuovo) {
    TFormRegistro::DopoSalvataggio(chiave, eraNuovo);
    mostraTestata();
    ricaricaElenchi();
    setWindowTitle(classiRisorse::didascalia(dati_));
}

void TFormClassiRisorseTecnologiche::AggiornaDati() {
    TFormRegistro::AggiornaDati();
    // The base refresh is followed by the machine lookup and both lists, so the default's
    // description is brought up to date as well.
    ricaricaElenchi();
}
