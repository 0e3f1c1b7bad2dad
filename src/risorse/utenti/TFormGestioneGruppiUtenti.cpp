/*
 * Edits one user group as a single record: a header, a page of members, a page of granted
 * components and three side registries all work on the one DatiGruppo held in dati_. Opening a
 * group and starting a new one follow the same path: the header row is read or created, the fields
 * are bound to it, the pages are filled by key, and only then are the modified flag and the state
 * reset. Drops from the two registries on the right add rows to dati_, and the grid models are
 * told afterwards. Nothing edited here reaches the database before the save, whereas deleting a
 * whole group acts at once.
 */
#include "risorse/utenti/TFormGestioneGruppiUtenti.h"
#include "core/ControlliEdit.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/PaginaGestione.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include <QAction>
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

const QString GruppiUtentiCampoChiave = QStringLiteral("id_gruppo_utenti");
const QString GruppiUtentiTitolo = QStringLiteral("Gruppi Utenti");

}  // namespace

TFormGestioneGruppiUtenti::TFormGestioneGruppiUtenti(QWidget* owner) : TFormGestione(owner) {
    setObjectName("TFormGestioneGruppiUtenti");
    setWindowTitle("Gestione Gruppi Utenti");
    legami_ = new LegameCampi(this);

    auto* layout = new QVBoxLayout(AreaGestione());
    creaTestata();
    layout->addWidget(gbGruppo);
    // The group's part goes in before creaPagine supplies those of members and grants. The save
    // needs that order, because the detail rows carry the number drawn for a new group.
    Salvataggio().aggiungi(gruppiUtenti::parteGruppo(dati_));
    gruppiUtenti::impostaChiave(Salvataggio(), dati_);
    creaPagine();
    layout->addWidget(schedeDettagli, 1);
    creaRegistri();
    nascondiStampa();

    mostraVuoto();
    // mostraVuoto has just set the shorter title "Gruppi Utenti", so the window's own title is set
    // again here.
    setWindowTitle("Gestione Gruppi Utenti");
    SetStato(fgIniziale);
}

// The pages and the field binding are children of the window, so Qt deletes them in the base
// destructors, after dati_ has already been destroyed. Detaching them here keeps them from holding
// pointers to row sets that no longer exist.
TFormGestioneGruppiUtenti::~TFormGestioneGruppiUtenti() {
    for (PaginaGestione* p : Pagine()) p->usaRowSet(nullptr);
    legami_->impostaRowSet(nullptr);
}

// Wraps the id under the column name by which both page loaders look it up: id 12 travels as
// id_gruppo_utenti = 12 and comes out again as 12 in leggiMembri and leggiConcessi. An invalid id
// is passed on unchanged, which is how mostraVuoto asks for empty pages.
gestione::ChiaviRecord TFormGestioneGruppiUtenti::chiaviGruppo(const QVariant& id) {
    return {{GruppiUtentiCampoChiave, id}};
}

// ---- building --------------------------------------------------------------------------

void TFormGestioneGruppiUtenti::creaTestata() {
    gbGruppo = new QGroupBox("Gruppo Utente", AreaGestione());
    gbGruppo->setObjectName("gbGruppo");
    auto* griglia = new QGridLayout(gbGruppo);
    editIdGruppo = new QLineEdit(gbGruppo);
    editIdGruppo->setObjectName("editIdGruppo");
    // The user never types the id: a new group shows the placeholder until the save draws its
    // number.
    editIdGruppo->setReadOnly(true);
    editDescrizioneGruppo = new QLineEdit(gbGruppo);
    editDescrizioneGruppo->setObjectName("editDescrizioneGruppo");
    auto* lId = new QLabel("Id Gruppo Utente", gbGruppo);
    auto* lDescrizione = new QLabel("Descrizione Gruppo Utente", gbGruppo);
    griglia->addWidget(lId, 0, 0);
    griglia->addWidget(editIdGruppo, 0, 1);
    griglia->addWidget(lDescrizione, 1, 0);
    griglia->addWidget(editDescrizioneGruppo, 1, 1, 1, 2);
    griglia->setColumnStretch(2, 1);
    legami_->testo(editIdGruppo, GruppiUtentiCampoChiave, lId).larghezzaCaratteri(10);
    legami_->testo(editDescrizioneGruppo, "descrizione_gruppo_utenti", lDescrizione).larghezzaCaratteri(40);
    // Covers only the bound header fields. Changes to the detail rows do not pass through this
    // signal, so the drop and delete handlers mark the form as modified themselves.
    connect(legami_, &LegameCampi::modificato, this, [this] { ImpostaDatiModificati(); });
}

// Each page is tied to one row set of dati_ and given its loader, its part of the save and its
// drop handler. The columns cannot be edited in place, since a row is either dropped from a
// registry or removed.
void TFormGestioneGruppiUtenti::creaPagine() {
    schedeDettagli = new QTabWidget(AreaGestione());
    schedeDettagli->setObjectName("pcDettagli");

    paginaUtenti = new PaginaGestione(schedeDettagli, "membri", "Utenti", "gridUtenti", "navBarUtenti");
    paginaUtenti->usaRowSet(&dati_.membri)
        .colonne({{.campo = "nome_utente", .didascalia = "Nome Utente", .modificabile = false, .larghezza = 150},
                  {.campo = "nome_completo", .didascalia = "Nome Completo", .modificabile = false, .larghezza = 250}})
        .caricatore([](Connection& db, const gestione::ChiaviRecord& k) {
            return gruppiUtenti::leggiMembri(db, k.value(GruppiUtentiCampoChiave));
        })
        .caricamentoImmediato()
        .scrittura([this](RowSet*) { return gruppiUtenti::parteMembri(dati_); })
        .rilascio([this](const PayloadRegistro& p, int) { return rilascioUtenti(p); });

    paginaComponenti = new PaginaGestione(schedeDettagli, "concessi", "Componenti Abilitati", "gridComponenti",
                                          "navBarComponenti");
    // The component, its form and the enabled flag are hidden columns: the user recognises a grant
    // by its functional group and description, while the row still carries the names that identify
    // it.
    paginaComponenti->usaRowSet(&dati_.concessi)
        .colonne({{.campo = "gruppo_funzionale",
                   .didascalia = "Gruppo Funzionale",
                   .modificabile = false,
                   .larghezza = 150},
                  {.campo = "descrizione",
                   .didascalia = "Descrizione Operazione",
                   .modificabile = false,
                   .larghezza = 300},
                  {.campo = "nome_componente", .didascalia = "Nome Componente", .modificabile = false,
                   .visibile = false},
                  {.campo = "nome_form", .didascalia = "Nome Form", .modificabile = false, .visibile = false},
                  {.campo = "componente_abilitato",
                   .didascalia = "Componente Abilitato",
                   .modificabile = false,
                   .visibile = false}})
        .caricatore([](Connection& db, const gestione::ChiaviRecord& k) {
            return gruppiUtenti::leggiConcessi(db, k.value(GruppiUtentiCampoChiave));
        })
        .caricamentoImmediato()
        .scrittura([this](RowSet*) { return gruppiUtenti::parteConcessi(dati_); })
        .rilascio([this](const PayloadRegistro& p, int) { return rilascioComponenti(p); });

    registraPagina(paginaUtenti);
    registraPagina(paginaComponenti);
    gridUtenti = paginaUtenti->griglia();
    gridComponenti = paginaComponenti->griglia();
    navBarUtenti = paginaUtenti->barra();
    navBarComponenti = paginaComponenti->barra();
    for (auto [barra, griglia] : {std::pair{navBarUtenti, gridUtenti}, std::pair{navBarComponenti, gridComponenti}}) {
        // Rows come only from the registries, and go without a question.
        barra->nbiAggiungi->setVisible(false);
        // Any connection from this action to the bar itself is cut first; otherwise the bar's own
        // handling would run along with eliminaRigaCorrente on a single click.
        disconnect(barra->nbiElimina, &QAction::triggered, barra, nullptr);
        // The grid pointer is copied into the lambda, as the loop's bindings are gone by the time
        // the action is triggered.
        connect(barra->nbiElimina, &QAction::triggered, this,
                [this, g = griglia] { eseguiProtetto([this, g] { eliminaRigaCorrente(g); }); });
    }
}

void TFormGestioneGruppiUtenti::creaRegistri() {
    TFrameRegistroSpalla* r = frameRegistroGruppi =
        aggiungiRegistro("Registro Gruppi", "dockRegistroGruppi", "frameRegistroGruppi", Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    r->Applica(gruppiUtenti::registroGruppi());
    AssociatedRegistroPrincipale = r;
    r->Apri();

    r = frameRegistroUtenti =
        aggiungiRegistro("Registro Utenti", "dockRegistroUtenti", "frameRegistroUtenti", Qt::RightDockWidgetArea);
    r->Inizializza(false);
    r->Applica(gruppiUtenti::registroUtenti());
    r->Apri();

    r = frameRegistroComponenti = aggiungiRegistro("Registro Componenti", "dockRegistroComponenti",
                                                   "frameRegistroComponenti", Qt::RightDockWidgetArea);
    r->Inizializza(false);
    r->Applica(gruppiUtenti::registroComponenti());
    // Several components can be dragged in one go; rilascioComponenti therefore loops over the
    // rows of the payload.
    r->ImpostaSelezioneMultipla(true);
    r->Apri();

    // Both docks are found by the object names given to aggiungiRegistro above, so the strings
    // must be changed together. Tabbing places the components' dock over the users' one, and
    // raise() brings the users back to the front.
    auto* utenti = findChild<QDockWidget*>("dockRegistroUtenti");
    tabifyDockWidget(utenti, findChild<QDockWidget*>("dockRegistroComponenti"));
    utenti->raise();
}

void TFormGestioneGruppiUtenti::showEvent(QShowEvent* evento) {
    TFormGestione::showEvent(evento);
    dimensionaAllaPrimaApertura(0.75, 0.85);
}

// ---- showing -----------------------------------------------------------------------------

void TFormGestioneGruppiUtenti::mostraTestata() {
    legami_->impostaRowSet(&dati_.gruppo);
    legami_->carica();
}

// The empty state uses the ordinary reads with an invalid id, so header and pages are bound
// exactly as they are for a real group.
void TFormGestioneGruppiUtenti::mostraVuoto() {
    gruppiUtenti::caricaGruppo(ConnessionePrincipale(), dati_, QVariant());
    mostraTestata();
    caricaDettagli(chiaviGruppo(QVariant()));
    setWindowTitle(GruppiUtentiTitolo);
}

void TFormGestioneGruppiUtenti::riposiziona(const QVariant& id) {
    frameRegistroGruppi->RicaricaEPosiziona(GruppiUtentiCampoChiave, id);
    // With no group left in the registry there is no row to move to, and the last group shown
    // would stay on screen. This happens, for example, after deleting the only group.
    if (frameRegistroGruppi->GetQueryRegistro().isEmpty()) mostraVuoto();
}

// ---- rows ------------------------------------------------------------------------------------

void TFormGestioneGruppiUtenti::eliminaRigaCorrente(KvaGriglia* griglia) {
    const int riga = griglia->rigaCorrente();
    // Nothing to delete without a row set, without rows or without a current row. Past this point
    // only the row set changes; the database follows at the save.
    if (!griglia->rowSet() || griglia->rowSet()->rowCount() == 0 || riga < 0) return;
    griglia->modello()->eliminaRiga(riga);
    ImpostaDatiModificati();
}

// The result says whether the drop belongs to this grid, not whether a row was added: a user who
// is already a member brings a message and still gives true.
bool TFormGestioneGruppiUtenti::rilascioUtenti(const PayloadRegistro& payload) {
    if (payload.registro != frameRegistroUtenti->objectName()) return false;
    bool aggiunti = false;
    for (int i = 0; i < payload.righe.size(); ++i) {
        if (gruppiUtenti::aggiungiMembro(dati_, payload.valore(i, "nome_utente"), payload.valore(i, "nome_completo")))
            aggiunti = true;
        else
            Dlg::MessaggioDlg(gruppiUtenti::MessaggioUtentePresente, Dlg::TipoInformazione, Dlg::Ok);
    }
    if (aggiunti) {
        gridUtenti->modello()->aggiorna();
        ImpostaDatiModificati();
    }
    return true;
}

// Works like rilascioUtenti, usually with more rows. If three components are dropped and one is
// already granted, two rows are added, one message appears, and the grid is refreshed once at the
// end.
bool TFormGestioneGruppiUtenti::rilascioComponenti(const PayloadRegistro& payload) {
    if (payload.registro != frameRegistroComponenti->objectName()) return false;
    bool aggiunti = false;
    for (int i = 0; i < payload.righe.size(); ++i) {
        if (gruppiUtenti::aggiungiConcesso(dati_, payload.valore(i, "nome_componente"), payload.valore(i, "nome_form"),
                                           payload.valore(i, "gruppo_funzionale"), payload.valore(i, "descrizione")))
            aggiunti = true;
        else
            Dlg::MessaggioDlg(gruppiUtenti::MessaggioComponentePresente, Dlg::TipoInformazione, Dlg::Ok);
    }
    if (aggiunti) {
        gridComponenti->modello()->aggiorna();
        ImpostaDatiModificati();
    }
    return true;
}

// ---- the form protocol ------------------------------------------------------------------------

void TFormGestioneGruppiUtenti::ApriPerModifica(const ParametriGestione& Parametri) {
    // Checked before anything is touched, so a refused load leaves the current data, title and
    // state as they were.
    if (!gestione::caricamentoAmmesso(Stato())) return;
    TFormGestione::ApriPerModifica(Parametri);
    const QVariant id = Parametri.value(0);
    gruppiUtenti::caricaGruppo(ConnessionePrincipale(), dati_, id);
    mostraTestata();
    caricaDettagli(chiaviGruppo(id));
    setWindowTitle(gruppiUtenti::didascalia(dati_));
    // Reset last, so that a modificato raised while the fields are being filled cannot leave a
    // freshly opened group marked as modified.
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

bool TFormGestioneGruppiUtenti::actNuovoExecute() {
    if (!TFormGestione::actNuovoExecute()) return false;
    ApriPerInserimento({gestione::ChiaveProvvisoria});
    return true;
}

void TFormGestioneGruppiUtenti::ApriPerInserimento(const ParametriGestione& Parametri) {
    TFormGestione::ApriPerInserimento(Parametri);
    // A caller that passes no parameters gets the placeholder 999999999, the same id
    // actNuovoExecute passes explicitly.
    const QVariant id = Parametri.value(0, gestione::ChiaveProvvisoria);
    gruppiUtenti::nuovoGruppo(ConnessionePrincipale(), dati_, id);
    mostraTestata();
    nuoviDettagli(chiaviGruppo(id));
    setWindowTitle(GruppiUtentiTitolo);
    schedeDettagli->setCurrentIndex(0);
    // A hidden window has nothing to show; the blink would show it.
    if (isVisible()) KvaDBUtils::LampeggiaControllo(editIdGruppo);
    SetDatiModificati(false);
    SetStato(fgAfterInsert);
}

void TFormGestioneGruppiUtenti::AnnullaModifiche() {
    // Read before the base class undoes the edits. For an abandoned new group this is the
    // placeholder, which the registry does not contain, so riposiziona ends on the first group.
    const QVariant id = dati_.id();
    TFormGestione::AnnullaModifiche();
    SetDatiModificati(false);
    SetStato(fgIniziale);
    riposiziona(id);
}

bool TFormGestioneGruppiUtenti::actEliminaExecute() {
    if (!TFormGestione::actEliminaExecute()) return false;
    const QVariant id = dati_.id();
    gruppiUtenti::elimina(ConnessionePrincipale(), id);
    // The flag and the state are cleared before riposiziona, because moving the registry may open
    // another group through ApriPerModifica, which turns loads away in some states. If elimina
    // throws, none of this runs and the group stays on screen.
    SetDatiModificati(false);
    SetStato(fgIniziale);
    riposiziona(id);
    return true;
}

// The save has replaced the placeholder by the drawn number, so header and title are shown again:
// 999999999 may become 12, and the title then begins "Gruppo Utente: 12 - ".
void TFormGestioneGruppiUtenti::DopoSalvataggio(const QVariant& chiave, bool eraNuovo) {
    TFormGestione::DopoSalvataggio(chiave, eraNuovo);
    mostraTestata();
    setWindowTitle(gruppiUtenti::didascalia(dati_));
}
