/*
 * Lets a user tie equipment to a pair of activity and machine of an article's revision. Focus
 * drives the data: the row focused in the activity grid decides which machines are read, and the
 * focused machine decides which equipment rows are read. Equipment is added by dragging it from
 * the registry on the right, and its edits stay pending in `attrezzature_` under the flag
 * `modificati_`. They reach the database either through the page's own save, offered before the
 * focus moves on, or through the save part handed to the caller.
 */
#include "masterdata/articoli/TFrameAttrezzatureArticolo.h"
#include "core/Gestione.h"
#include "core/KvaMessageDialog.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include <QAction>
#include <QScopedValueRollback>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace pa = produzioneArticolo;
namespace Dlg = KvaMessageDialog;

// Each grid is bound to a member row set, so the handlers work on the row sets and then refresh
// the grid's model.
TFrameAttrezzatureArticolo::TFrameAttrezzatureArticolo(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrameAttrezzatureArticolo"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* divisore = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(divisore);

    auto* sinistra = new QSplitter(Qt::Vertical, divisore);
    gridAttivitaAttrezzature = new KvaGriglia(sinistra, QStringLiteral("gridAttivitaAttrezzature"));
    gridAttivitaAttrezzature->impostaRowSet(&attivita_);
    gridAttivitaAttrezzature->modello()->impostaSolaLettura(true);
    gridAttivitaAttrezzature->modello()->impostaColonne(
        {{.campo = "fase", .didascalia = "Fase", .larghezza = 50},
         {.campo = "codice_attivita", .didascalia = "Codice Attività", .larghezza = 110},
         {.campo = "nome_attivita", .didascalia = "Nome Attività", .larghezza = 180},
         {.campo = "codice_classe_risorsa", .didascalia = "Codice Classe Risorsa", .larghezza = 120},
         {.campo = "descrizione_classe_risorsa", .didascalia = "Descrizione Classe Risorsa Tecnologica",
          .larghezza = 200}});
    // `AttivitaCambiata` and `RisorsaCambiata` ignore these signals until `aperta_` is set and
    // while `caricando_` is true, so filling the grids does not start nested reads.
    connect(gridAttivitaAttrezzature, &KvaGriglia::rigaCorrenteCambiata, this,
            [this](int r) { eseguiGestito([this, r] { AttivitaCambiata(r); }); });

    gridRisorseAttrezzature = new KvaGriglia(sinistra, QStringLiteral("gridRisorseAttrezzature"));
    gridRisorseAttrezzature->impostaRowSet(&macchine_);
    gridRisorseAttrezzature->modello()->impostaSolaLettura(true);
    gridRisorseAttrezzature->modello()->impostaColonne(
        {{.campo = "codice_risorsa_tecnologica", .didascalia = "Risorsa Tecnologica", .larghezza = 140},
         {.campo = "descrizione_risorsa_tecnologica", .didascalia = "Descrizione", .larghezza = 220}});
    connect(gridRisorseAttrezzature, &KvaGriglia::rigaCorrenteCambiata, this,
            [this](int r) { eseguiGestito([this, r] { RisorsaCambiata(r); }); });

    gridAttrezzature = new KvaGriglia(sinistra, QStringLiteral("gridAttrezzature"));
    gridAttrezzature->impostaRowSet(&attrezzature_);
    // Only the quantity and the notes can be typed; code and description are filled by the drop
    // from the registry.
    gridAttrezzature->modello()->impostaColonne(
        {{.campo = "codice_attrezzatura", .didascalia = "Attrezzatura", .modificabile = false, .larghezza = 120},
         {.campo = "descrizione_attrezzatura", .didascalia = "Descrizione", .modificabile = false, .larghezza = 200},
         {.campo = "quantita_x_battuta", .didascalia = "Qta per Battuta", .larghezza = 100},
         {.campo = "note", .didascalia = "Note", .larghezza = 200}});
    connect(gridAttrezzature->modello(), &KvaRowSetModel::datiModificati, this, [this] { segnaModifica(); });
    // The target row is ignored: a drop anywhere on the grid concerns the focused activity and
    // machine.
    gridAttrezzature->impostaGestoreRilascio(
        [this](const PayloadRegistro& p, int) { return rilascioAttrezzatura(p); });

    auto* destra = new QGroupBox(QStringLiteral("Registro Attrezzature"), divisore);
    auto* colonna = new QVBoxLayout(destra);
    // The object name is also the key that `rilascioAttrezzatura` compares with the payload's
    // registry, so drops from other registries are refused.
    FrameRegistroSpallaAttrezzature =
        new TFrameRegistroSpalla(destra, QStringLiteral("FrameRegistroSpallaAttrezzature"));
    TFrameRegistroSpalla* r = FrameRegistroSpallaAttrezzature;
    r->Inizializza(false);
    r->ImpostaCampi("codice_attrezzatura,descrizione_attrezzatura");
    r->ImpostaTabella("attrezzature");
    r->AggiungiColonna("codice_attrezzatura", "Attrezzatura", true, true, 110);
    r->AggiungiColonna("descrizione_attrezzatura", "Descrizione", false, true, 180);
    r->AggiungiFiltro("codice_attrezzatura,descrizione_attrezzatura", "Codice o Descrizione");
    r->ImpostaOrdinamento("codice_attrezzatura ASC");
    colonna->addWidget(r, 1);
    actEliminaAttrezzatura = new QAction(QStringLiteral("Elimina"), this);
    actEliminaAttrezzatura->setObjectName(QStringLiteral("dxNavBarItem1"));
    auto* elimina = new QToolButton(destra);
    elimina->setObjectName(QStringLiteral("btnEliminaAttrezzatura"));
    elimina->setDefaultAction(actEliminaAttrezzatura);
    colonna->addWidget(elimina);
    connect(actEliminaAttrezzatura, &QAction::triggered, this,
            [this] { eseguiGestito([this] { EliminaAttrezzatura(); }); });
    // The order of these two calls gives the indexes used by the stretch factors below: 0 is the
    // grids, 1 the registry.
    divisore->addWidget(sinistra);
    divisore->addWidget(destra);
    divisore->setStretchFactor(0, 3);
    divisore->setStretchFactor(1, 1);
    // Opened last, once its table, columns, filter and order are set.
    r->Apri();
}

// The row sets are members and die before the child grids, which the QWidget base destroys later;
// detaching them first keeps the grids from pointing at destroyed rows.
TFrameAttrezzatureArticolo::~TFrameAttrezzatureArticolo() {
    gridAttrezzature->impostaRowSet(nullptr);
    gridRisorseAttrezzature->impostaRowSet(nullptr);
    gridAttivitaAttrezzature->impostaRowSet(nullptr);
}

void TFrameAttrezzatureArticolo::CaricaAttrezzature(const QString& codiceArticolo, const QVariant& revisione) {
    // Asking again for the same article and revision keeps the rows, the focus and the pending
    // edits.
    if (aperta_ && codiceArticolo == codiceArticolo_ && revisione == revisione_) return;
    // Asked while `attrezzature_` still holds the rows of the previous article.
    if (aperta_) chiediSalvataggio();
    codiceArticolo_ = codiceArticolo;
    revisione_ = revisione;
    // With -1 as the last known row, even row 0 counts as a change when `AttivitaCambiata` is
    // called below.
    attivitaCorrente_ = macchinaCorrente_ = -1;
    // Cleared even after a No, so the call at the end does not put the same question twice.
    modificati_ = false;
    {
        QScopedValueRollback fermo(caricando_, true);
        gridAttivitaAttrezzature->modello()->sostituisci(
            pa::leggiAttivita(ConnessionePrincipale(), codiceArticolo, revisione));
    }
    // Must precede the call below, which returns at once while the page is not open.
    aperta_ = true;
    AttivitaCambiata(gridAttivitaAttrezzature->rigaCorrente());
}

// Discards pending edits without asking. `aperta_` goes false first, so focus changes raised while
// the grids empty are ignored.
void TFrameAttrezzatureArticolo::Chiudi() {
    aperta_ = false;
    codiceArticolo_.clear();
    revisione_ = QVariant();
    modificati_ = false;
    attivitaCorrente_ = macchinaCorrente_ = -1;
    for (auto [righe, griglia] : {std::pair{&attrezzature_, gridAttrezzature}, {&macchine_, gridRisorseAttrezzature},
                                  {&attivita_, gridAttivitaAttrezzature}}) {
        *righe = RowSet();
        // The row set was replaced behind the model's back, so the model has to be told.
        griglia->modello()->aggiorna();
    }
}

void TFrameAttrezzatureArticolo::chiediSalvataggio() {
    if (!modificati_) return;
    // No keeps the flag: the rows read next replace the changes, and the question comes again.
    if (Dlg::MessaggioDlg(pa::DomandaSalvaAttrezzature, Dlg::TipoInformazione, Dlg::Si | Dlg::No) == Dlg::EsitoSi)
        SalvaAttrezzature();
}

// The question comes before the index moves and before any read, because a Yes must save the rows
// of the activity being left. Going from row 0 to row 2 with edits: ask, save, store 2, then read
// the machines and their equipment.
void TFrameAttrezzatureArticolo::AttivitaCambiata(int riga) {
    if (!aperta_ || caricando_ || riga == attivitaCorrente_) return;
    chiediSalvataggio();
    attivitaCorrente_ = riga;
    caricaMacchine();
}

// Same order as for an activity, but only the equipment rows are read again.
void TFrameAttrezzatureArticolo::RisorsaCambiata(int riga) {
    if (!aperta_ || caricando_ || riga == macchinaCorrente_) return;
    chiediSalvataggio();
    macchinaCorrente_ = riga;
    caricaRighe();
}

// Without a valid activity the machine grid is emptied, and `caricaRighe` then empties the
// equipment too.
void TFrameAttrezzatureArticolo::caricaMacchine() {
    const pa::AttivitaDistinta a = pa::attivitaDi(attivita_, attivitaCorrente_);
    macchinaCorrente_ = -1;
    {
        // The focus the new rows take is the one read below, without the question.
        QScopedValueRollback fermo(caricando_, true);
        gridRisorseAttrezzature->modello()->sostituisci(
            a.valida() ? pa::leggiMacchineClasse(ConnessionePrincipale(), a.classe) : RowSet());
    }
    // Taken from the grid by hand, since its signal was ignored during the replacement.
    macchinaCorrente_ = gridRisorseAttrezzature->rigaCorrente();
    caricaRighe();
}

// Empty when no machine is focused or the index is out of range: with 3 machines, 0 to 2 give a
// code, -1 and 3 do not.
QString TFrameAttrezzatureArticolo::macchinaCorrente() const {
    if (macchinaCorrente_ < 0 || macchinaCorrente_ >= macchine_.rowCount()) return {};
    return macchine_.at(macchinaCorrente_, "codice_risorsa_tecnologica").asString();
}

void TFrameAttrezzatureArticolo::caricaRighe() {
    const pa::AttivitaDistinta a = pa::attivitaDi(attivita_, attivitaCorrente_);
    const QString macchina = macchinaCorrente();
    gridAttrezzature->modello()->sostituisci(a.valida() && !macchina.isEmpty()
                                                 ? pa::leggiAttrezzature(ConnessionePrincipale(), a, macchina)
                                                 : RowSet());
}

// Shared by cell edits, drops and deletions. The flag is set before the signal, so a slot already
// finds the change recorded.
void TFrameAttrezzatureArticolo::segnaModifica() {
    modificati_ = true;
    emit modificato();
}

// Returns false when the drop is refused: foreign registry, empty payload, no activity or machine,
// no columns to fill, or equipment already listed. Only the payload's first row is used.
bool TFrameAttrezzatureArticolo::rilascioAttrezzatura(const PayloadRegistro& payload) {
    if (payload.registro != FrameRegistroSpallaAttrezzature->objectName() || payload.isEmpty()) return false;
    const pa::AttivitaDistinta a = pa::attivitaDi(attivita_, attivitaCorrente_);
    const QString macchina = macchinaCorrente();
    if (!a.valida() || macchina.isEmpty() || attrezzature_.columnCount() == 0) return false;
    const QString codice = payload.valore(0, "codice_attrezzatura").toString();
    const int r = pa::aggiungiAttrezzatura(attrezzature_, a, macchina, codice,
                                           payload.valore(0, "descrizione_attrezzatura").toString());
    if (r < 0) {
        Dlg::MessaggioDlg(pa::ErroreAttrezzaturaGiaAssociata, Dlg::TipoInformazione, Dlg::Ok);
        return false;
    }
    // The row was added straight to the row set; the model must show it before it can be focused.
    gridAttrezzature->modello()->aggiorna();
    gridAttrezzature->impostaRigaCorrente(r);
    segnaModifica();
    return true;
}

void TFrameAttrezzatureArticolo::EliminaAttrezzatura() {
    const int riga = gridAttrezzature->rigaCorrente();
    if (riga < 0) return;
    if (Dlg::MessaggioDlg(pa::DomandaEliminaAttrezzatura, Dlg::TipoInformazione, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    gridAttrezzature->modello()->eliminaRiga(riga);
    segnaModifica();
}

// If `applyUpdates` throws, the lines after it do not run: the changes stay pending and the flag
// stays set.
void TFrameAttrezzatureArticolo::SalvaAttrezzature() {
    attrezzature_.applyUpdates(ConnessionePrincipale(), pa::sqlAttrezzature());
    attrezzature_.commitUpdates();
    gridAttrezzature->modello()->aggiorna();
    modificati_ = false;
}

// The part holds a pointer to `attrezzature_` and lambdas that capture `this`, so it must not
// outlive the page. `modificati_` is read when the lambda is called, not when the part is built.
gestione::ParteSalvataggio TFrameAttrezzatureArticolo::parteSalvataggio() {
    gestione::ParteSalvataggio p = pa::parteRighe(QStringLiteral("attrezzature"), &attrezzature_,
                                                  pa::sqlAttrezzature(), {}, [this] { return modificati_; });
    // Accepts the pending changes and clears the flag, so the next change of row does not ask
    // about rows already saved.
    p.conferma = [this] {
        attrezzature_.commitUpdates();
        gridAttrezzature->modello()->aggiorna();
        modificati_ = false;
    };
    // Drops the pending changes, so nothing is left to ask about either.
    p.annulla = [this] {
        attrezzature_.cancelUpdates();
        gridAttrezzature->modello()->aggiorna();
        modificati_ = false;
    };
    return p;
}
