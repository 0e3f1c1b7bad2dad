/*
 * Runs the life of a document window on top of TFormGestione: opening, new document, save, cancel
 * and delete, with hooks where a kind of document adds its own steps. The header is row 0 of
 * documento_.testata and its key tells a stored document from a provisional one; saves and
 * deletions go through documento_.tipo, which receives the version read. On leaving an operation
 * the code clears the modified flag and sets the state together, after the data has settled. The
 * rest are builders for the panels, grids, lists and commands these windows share; row edits
 * change the row sets in memory, and saving writes them.
 */
#include "core/TFormDocumento.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/Formati.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/PulsanteCella.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include "core/ControlliEdit.h"
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTextEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QTreeView>

#include <QLineEdit>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>
#include <vector>

using gestione::ChiaveProvvisoria;

namespace {

// Lets a callback take the Tab key before the watched widget does. Returning true swallows the
// key; when the callback declines, Tab moves on as usual. Shift+Tab is left alone: it carries a
// modifier, and Qt reports it as Key_Backtab.
class FiltroTab : public QObject {
public:
    FiltroTab(QObject* parent, std::function<bool()> tab) : QObject(parent), tab_(std::move(tab)) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Tab && k->modifiers() == Qt::NoModifier && tab_()) return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<bool()> tab_;
};

}  // namespace

TFormDocumento::TFormDocumento(QWidget* owner) : TFormGestione(owner) {}

TFormDocumento::~TFormDocumento() = default;

// A null id and a provisional one both count as not stored, so callers need a single test before
// they reload or delete.
bool TFormDocumento::memorizzato(const QVariant& id) { return !id.isNull() && !gestione::eProvvisoria(id); }

// Gives a null QVariant when there is no header row, which memorizzato() reads as "not stored".
QVariant TFormDocumento::idDocumento() const {
    const RowSet* t = documento_.testata;
    return t && !t->isEmpty() ? t->value(0, campoChiave()) : QVariant();
}

// Only the first key column of the kind; an empty name when no kind is set.
QString TFormDocumento::campoChiave() const {
    return documento_.tipo ? documento_.tipo->colonneChiave().value(0) : QString();
}

// ---- the cycle -----------------------------------------------------------------------

void TFormDocumento::ApriPerModifica(const ParametriGestione& Parametri) {
    // In a state that does not admit loading the call does nothing at all: parametri_ and the
    // document shown stay as they are.
    if (!gestione::caricamentoAmmesso(Stato())) return;
    TFormGestione::ApriPerModifica(Parametri);
    parametri_ = Parametri;
    const QVariant id = Parametri.value(0);
    caricaDocumento(id);
    // Cleared after the load, so that whatever loading marked as modified does not pass for an
    // edit of the user. documentoCaricato() runs last and finds the window already in its initial
    // state.
    SetDatiModificati(false);
    SetStato(fgIniziale);
    documentoCaricato(id);
}

void TFormDocumento::AnticipaLettura(const ParametriGestione& Parametri) {
    // Reading ahead is pointless when the open that should follow would be refused, or while there
    // are unsaved edits to settle first. Neither the controls nor the state are touched here.
    if (!gestione::caricamentoAmmesso(Stato()) || DatiModificati()) return;
    const std::vector<Istruzione> istruzioni = istruzioniDocumento(Parametri.value(0));
    if (!istruzioni.empty()) ConnessionePrincipale().anticipa(istruzioni);
}

bool TFormDocumento::actNuovoExecute() {
    // When the base refuses, nothing has been changed yet; primaDelNuovo() runs only once the new
    // document is certain, and before the old one leaves the controls.
    if (!TFormGestione::actNuovoExecute()) return false;
    primaDelNuovo();
    ApriPerInserimento({ChiaveProvvisoria});
    return true;
}

void TFormDocumento::ApriPerInserimento(const ParametriGestione& Parametri) {
    TFormGestione::ApriPerInserimento(Parametri);
    disegnaNuovo();
    mostraNuovo();
    setWindowTitle(didascaliaNuovo());
    // Blinking makes sense only on a window already shown; one opened directly on a new document
    // skips it.
    if (isVisible() && documento_.campoNuovo) KvaDBUtils::LampeggiaControllo(documento_.campoNuovo);
    // The values a new document starts with are not edits, so the flag is cleared after drawing
    // and showing it. nuovoAperto() comes last, and what it marks as modified stays marked.
    SetDatiModificati(false);
    SetStato(fgAfterInsert);
    nuovoAperto();
}

void TFormDocumento::salvaDati() {
    // An editor still open holds a value that its row set has not received; without this step the
    // save would miss what was typed last.
    for (LegameCampi* l : legami_)
        if (l) l->confermaEditorAttivo();
    // Read before writing, because the save can replace the provisional key with the real one and
    // DopoSalvataggio() could no longer tell a new document from a changed one.
    const bool eraNuovo = gestione::eProvvisoria(idDocumento());
    preparaSalvataggio();
    QVariant id;
    try {
        // A silent cancellation passes through untouched; any other error goes to
        // salvataggioRifiutato(). That hook has to throw: if it returned, the lines below would
        // close the save as successful with a null id.
        id = scriviConGuardia();
    } catch (const EAnnullaSilenzioso&) {
        throw;
    } catch (...) {
        salvataggioRifiutato(std::current_exception());
    }
    ImpostaInserimento(false);
    DopoSalvataggio(id, eraNuovo);
    SetStato(fgIniziale);
    SetDatiModificati(false);
    // Set before documentoSalvato(), whose default puts the plain title back for windows that have
    // row sets in copiaLetta_.
    setWindowTitle(didascaliaSalvato(id));
    documentoSalvato(id);
}

// The save's unit of work opens with the kind's guard: a stored document's
// header locked, its states refused and the copy's version compared before
// the module writes anything.
QVariant TFormDocumento::scriviConGuardia() {
    // The writing is passed as a function because the kind calls it from inside its own unit of
    // work, after the guard. For a new document the key stays empty, there being no stored row to
    // look up, and salvaSoloIlCorredo() is not asked.
    const auto scrivi = [this](const DocumentoBloccato& documento) { return scriviDocumento(documento); };
    Connection& db = ConnessionePrincipale();
    const bool memorizzato = !documentoNuovo();
    const Params chiave = memorizzato ? chiaveDocumento(idDocumento()) : Params();
    if (memorizzato && salvaSoloIlCorredo()) return documento_.tipo->salvaCorredo(db, chiave, versioneLetta(), scrivi);
    return documento_.tipo->salvaCopia(db, memorizzato, chiave, versioneLetta(), scrivi);
}

// The header's row decides, not the key: a number drawn before a save that
// then failed stays in the header for the retry, and the document is still new.
bool TFormDocumento::documentoNuovo() const {
    const RowSet* t = documento_.testata;
    if (t && !t->isEmpty()) return t->stato(0) == RowSet::Stato::Inserita;
    // With no header row idDocumento(), as defined here, gives null, so the document counts as
    // new.
    return !memorizzato(idDocumento());
}

// The default writes through the unit of work the guard opened, so the lock and the writes share
// one outcome. An override must use documento.uow() too, and return the id of the saved document.
QVariant TFormDocumento::scriviDocumento(const DocumentoBloccato& documento) {
    return Salvataggio().scrivi(documento.uow());
}

void TFormDocumento::AnnullaModifiche() {
    TFormGestione::AnnullaModifiche();
    modificheAnnullate();
    // Read after modificheAnnullate() has undone the row sets, so the key is the one left once the
    // edits are gone, and it decides between reloading and nuovoAnnullato().
    const QVariant id = idDocumento();
    SetDatiModificati(false);
    // Back to the initial state before any reload: ApriPerModifica() returns at once in a state
    // that does not admit loading.
    SetStato(fgIniziale);
    if (memorizzato(id))
        ricaricaDocumento(id);
    else
        nuovoAnnullato();
    dopoAnnullamento();
}

void TFormDocumento::ricaricaDocumento(const QVariant& id) {
    // The reload goes through the main registry; a window without one keeps what it shows.
    if (AssociatedRegistroPrincipale) AssociatedRegistroPrincipale->RicaricaEPosiziona(campoChiave(), id);
}

Params TFormDocumento::chiaveDocumento(const QVariant& id) const { return documento_.tipo->chiaveDi(id); }

bool TFormDocumento::actEliminaExecute() {
    const QVariant id = idDocumento();
    // A document never stored has nothing to delete on the server; the answer is false, as when
    // the user does not confirm.
    if (!memorizzato(id)) return false;
    if (!eliminazioneConfermata(id)) return false;
    try {
        documento_.tipo->elimina(ConnessionePrincipale(), chiaveDocumento(id), versioneLetta(),
                                 [this](const DocumentoBloccato& documento) { eliminaDocumento(documento); });
    } catch (const EAnnullaSilenzioso&) {
        throw;
    } catch (...) {
        // As in salvaDati(), this hook must throw, or the lines below would treat the document as
        // deleted.
        eliminazioneRifiutata(std::current_exception());
    }
    // The pending edits belonged to the deleted document; the flag is cleared before
    // documentoEliminato() makes the registry move on.
    SetDatiModificati(false);
    documentoEliminato();
    if (vuotoDopoEliminazione()) mostraVuoto();
    return true;
}

bool TFormDocumento::vuotoDopoEliminazione() const {
    // Asked after documentoEliminato() has refreshed the registry, so the deleted row no longer
    // counts. Windows with row sets in copiaLetta_, or without a registry, are not emptied from
    // here.
    if (!copiaLetta_.empty()) return false;
    return AssociatedRegistroPrincipale && AssociatedRegistroPrincipale->GetQueryRegistro().isEmpty();
}

bool TFormDocumento::eliminazioneConfermata(const QVariant&) { return TFormGestione::actEliminaExecute(); }

void TFormDocumento::documentoEliminato() {
    if (!AssociatedRegistroPrincipale) return;
    if (copiaLetta_.empty())
        AssociatedRegistroPrincipale->RefreshFiltro();
    else
        AssociatedRegistroPrincipale->RicaricaEPosiziona(campoChiave(), QVariant());
}

void TFormDocumento::documentoSalvato(const QVariant&) {
    if (!copiaLetta_.empty()) setWindowTitle(documento_.titolo);
}

void TFormDocumento::modificheAnnullate() {
    for (RowSet* r : copiaLetta_) r->cancelUpdates();
}

void TFormDocumento::mostraVuoto() {
    // Starts from the drawing of a new document, then withdraws the header's pending changes
    // before showing it, so the window does not present a new document waiting to be saved. The
    // flag and the state are left to the caller, as apriVuota() does.
    disegnaNuovo();
    if (documento_.testata) documento_.testata->cancelUpdates();
    mostraDocumento();
    setWindowTitle(documento_.titolo);
}

// ---- the skeleton ----------------------------------------------------------------------

TFormDocumento::Intestazione TFormDocumento::creaIntestazione(const QString& titolo) {
    // The box has its parent but no place in a layout yet: the caller adds it where it belongs.
    auto* box = new QGroupBox(titolo, AreaGestione());
    box->setObjectName("dpIntestazione");
    auto* griglia = new QGridLayout(box);
    return {box, griglia, GrigliaCampi(griglia)};
}

std::shared_ptr<ListaLookup> TFormDocumento::listaUtenti() {
    return ListaLookup::crea(ConnessionePrincipale(),
                             "SELECT nome_utente, nome_completo FROM utenti_software ORDER BY nome_completo",
                             "nome_utente", "nome_completo");
}

std::shared_ptr<ListaLookup> TFormDocumento::listaTerminiPagamento() {
    return ListaLookup::crea(ConnessionePrincipale(),
                             "SELECT * FROM termini_pagamento ORDER BY codice_termine_pagamento",
                             "codice_termine_pagamento", "codice_termine_pagamento");
}

std::shared_ptr<ListaLookup> TFormDocumento::listaModalitaPagamento() {
    return ListaLookup::crea(ConnessionePrincipale(),
                             "SELECT * FROM modalita_pagamenti ORDER BY codice_modalita_pagamento",
                             "codice_modalita_pagamento", "descrizione_modalita_pagamento");
}

std::shared_ptr<ListaLookup> TFormDocumento::listaVettori() {
    return ListaLookup::crea(ConnessionePrincipale(),
                             "SELECT codice_vettore, nome_vettore FROM vettori ORDER BY nome_vettore",
                             "codice_vettore", "nome_vettore");
}

QVBoxLayout* TFormDocumento::colonnaDocumento() {
    // The first call creates the column, later ones return it, so panels stack in the order they
    // are added. The area must not already have a layout of another type, since Qt does not
    // replace a widget's layout.
    if (auto* l = qobject_cast<QVBoxLayout*>(AreaGestione()->layout())) return l;
    return new QVBoxLayout(AreaGestione());
}

void TFormDocumento::creaGrigliaRighe(QWidget* parent, QBoxLayout* riga, KvaGriglia*& griglia,
                                      TFrameNavBarGriglia*& barra) {
    creaGrigliaRighe(parent, riga, griglia, barra, "gridRigheDBTableView1");
}

void TFormDocumento::creaGrigliaRighe(QWidget* parent, QBoxLayout* riga, KvaGriglia*& griglia,
                                      TFrameNavBarGriglia*& barra, const char* nomeGriglia) {
    // Both widgets come back through the reference parameters. The stretch of 1 gives the grid the
    // room the bar leaves. Unlike creaBarraRighe(), this neither ties the bar to the grid nor
    // gives it commands.
    griglia = new KvaGriglia(parent, nomeGriglia);
    barra = new TFrameNavBarGriglia(parent);
    barra->setObjectName("FrameNavBarGrigliaRighe");
    riga->addWidget(barra);
    riga->addWidget(griglia, 1);
}

void TFormDocumento::collegaGriglia(KvaGriglia* griglia, RowSet* righe) {
    // Calling it again with another row set just switches the grid; the list keeps each grid once,
    // for sganciaGriglie().
    griglia->impostaRowSet(righe);
    if (!griglie_.contains(griglia)) griglie_.append(griglia);
}

void TFormDocumento::collegaLegami(LegameCampi* legami) {
    if (!legami_.contains(legami)) legami_.append(legami);
}

// Takes the row sets away from the linked grids and fields, so that none still reads one about to
// go. The lists are emptied as well: whatever is to be used again must be linked again.
void TFormDocumento::sganciaGriglie() {
    for (KvaGriglia* g : griglie_)
        if (g) g->impostaRowSet(nullptr);
    for (LegameCampi* l : legami_)
        if (l) l->impostaRowSet(nullptr);
    griglie_.clear();
    legami_.clear();
}

// ---- captions, a cancelled new document -------------------------------------------------

QString TFormDocumento::didascaliaNuovo() const { return documento_.titoloNuovo; }

QString TFormDocumento::didascaliaSalvato(const QVariant& id) const {
    return documento_.titoloSalvato + Campo(id).asString();
}

void TFormDocumento::nuovoAnnullato() { RicaricaRecordCorrente(); }

void TFormDocumento::intercettaTab(KvaGriglia* griglia, std::function<bool()> tab) {
    // The filter belongs to the grid and dies with it. A second call adds a filter instead of
    // replacing the first, and Qt asks the one installed last first.
    griglia->vista()->installEventFilter(new FiltroTab(griglia, std::move(tab)));
}

// ---- later additions ---------------------------------------------------------------------

QLineEdit* TFormDocumento::campoTesto(QWidget* parent, const char* nome, bool solaLettura, int caratteri) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(nome);
    e->setReadOnly(solaLettura);
    e->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Room for the given number of average characters plus 12 pixels: 10 characters of 6 pixels
    // ask for 72. With 0 or less the field keeps its natural minimum.
    if (caratteri > 0) e->setMinimumWidth(e->fontMetrics().averageCharWidth() * caratteri + 12);
    return e;
}

void TFormDocumento::showEvent(QShowEvent* evento) {
    TFormGestione::showEvent(evento);
    if (documento_.quotaSchermo > 0) dimensionaAllaPrimaApertura(documento_.quotaSchermo);
}

QVariant TFormDocumento::scriviRipristinando(const DocumentoBloccato& documento, std::initializer_list<RowSet*> insiemi,
                                            const std::function<QVariant()>& scrivi,
                                            const std::function<void()>& ripristinati) {
    // The row sets are copied whole before writing, so a rollback also gives back the row states
    // and keys that the save had changed. The copies are in a shared pointer because the two
    // callbacks run after this function has returned or thrown; the row sets themselves are held
    // by plain pointer and must outlive the unit of work.
    auto prima = std::make_shared<std::vector<std::pair<RowSet*, RowSet>>>();
    for (RowSet* r : insiemi) prima->emplace_back(r, *r);
    documento.uow().seAnnullata([prima, ripristinati] {
        for (auto& [insieme, copia] : *prima) *insieme = copia;
        if (ripristinati) ripristinati();
    });
    // Rows are marked as written only at the commit: done earlier, a failure further on would
    // leave them looking saved. Both callbacks are registered before scrivi(), so they are in
    // place if it throws.
    documento.uow().alCommit([prima] {
        for (auto& [insieme, copia] : *prima) insieme->commitUpdates();
    });
    return scrivi();
}

QAction* TFormDocumento::aggiungiComando(const QString& testo, const char* nome,
                                        const std::function<void()>& esegui) {
    auto* a = new QAction(testo, this);
    a->setObjectName(nome);
    barraGestione->addAction(a);
    // The command runs inside eseguiProtetto(), as do those of the row bars.
    connect(a, &QAction::triggered, this, [this, esegui] { eseguiProtetto(esegui); });
    return a;
}

void TFormDocumento::deselezionaCoppia(QRadioButton* a, QRadioButton* b) {
    // An auto-exclusive radio button that is checked ignores setChecked(false), so exclusivity is
    // lifted while both are cleared and then put back. Signals are blocked, so handlers do not
    // take the clearing for a choice of the user.
    const QSignalBlocker ba(a), bb(b);
    a->setAutoExclusive(false);
    b->setAutoExclusive(false);
    a->setChecked(false);
    b->setChecked(false);
    a->setAutoExclusive(true);
    b->setAutoExclusive(true);
}

Decimal TFormDocumento::leggiImporto(const QString& testo) {
    Decimal d;
    // Blank text is accepted and gives a default Decimal; only text that cannot be read as a
    // number throws.
    if (testo.trimmed().isEmpty()) return d;
    if (!formati::leggiNumero(testo, d))
        throw EKvaValidation("'" + testo + QString::fromUtf8("' non è un numero valido"));
    return d;
}

TFrameNavBarGriglia* TFormDocumento::creaBarraRighe(QWidget* parent, const char* nome, KvaGriglia* griglia,
                                                    const QString& titoloStampa,
                                                    const std::function<void()>& aggiungi,
                                                    const std::function<void()>& elimina) {
    auto* barra = new TFrameNavBarGriglia(parent);
    barra->setObjectName(nome);
    barra->ImpostaGriglia(griglia);
    barra->ImpostaTitoloStampa(titoloStampa);
    // Last, because it removes the handlers the two buttons have received up to this point.
    comandiBarraRighe(barra, aggiungi, elimina);
    return barra;
}

TFrameRegistroSpalla* TFormDocumento::aggiungiRegistroClienti(const QString& dock, const QString& nome,
                                                              bool soloAttivi) {
    return aggiungiRegistroClienti(dock, nome, soloAttivi, DidascalieClienti{});
}

// ---- the conditions panel ----------------------------------------------------------------

TFormDocumento::PannelloCondizioni TFormDocumento::creaPannelloCondizioni(const QString& titolo, const char* nome,
                                                                          LegameCampi* legami) {
    // Only creates the parts: the caller gives the body to the dock and the dock to the window,
    // then fills the form through lista().
    auto* dock = new QDockWidget(titolo, this);
    dock->setObjectName(nome);
    auto* corpo = new QWidget(dock);
    return {dock, corpo, new QFormLayout(corpo), legami};
}

QComboBox* TFormDocumento::PannelloCondizioni::lista(const char* nome, const QString& etichetta, const char* colonna,
                                                     const std::shared_ptr<ListaLookup>& elenco) const {
    auto* c = new QComboBox(corpo);
    c->setObjectName(nome);
    auto* l = new QLabel(etichetta, corpo);
    modulo->addRow(l, c);
    legami->lookup(c, colonna, elenco, l);
    return c;
}

std::shared_ptr<ListaLookup> TFormDocumento::listaEsecuzioneTrasporto() {
    // A fixed list that needs no table; the first entry is an empty string, so "no choice" can be
    // picked like the others.
    return ListaLookup::crea(ConnessionePrincipale(),
                             "SELECT v AS codice, v AS descrizione FROM (VALUES (''), ('Incluso'), ('Escluso'))"
                             " AS t(v)",
                             "codice", "descrizione");
}

// ---- the lines ------------------------------------------------------------------------------

QVariant TFormDocumento::articoloRilasciato(const PayloadRegistro& payload,
                                            std::initializer_list<const QObject*> registri) {
    if (payload.isEmpty()) return {};
    bool daRegistro = false;
    // Only drops from the listed registries count, recognised by object name; null entries are
    // skipped, so a window may pass a registry it did not create.
    for (const QObject* r : registri) daRegistro = daRegistro || (r && payload.registro == r->objectName());
    if (!daRegistro) return {};
    // When several rows are dropped the last one decides: of three, the one at index 2.
    const QVariant codice = payload.valore(payload.righe.size() - 1, "codice_articolo");
    return Campo(codice).asString().isEmpty() ? QVariant() : codice;   // a group row has none
}

bool TFormDocumento::eliminaRigaChiesta(KvaGriglia* griglia, RowSet& righe, int r, const QString& rifiuto) {
    // A reason for refusal is shown instead of the question, and the row stays.
    if (!rifiuto.isEmpty()) {
        KvaMessageDialog::MessaggioDlg(rifiuto, KvaMessageDialog::TipoConferma, KvaMessageDialog::Ok);
        return false;
    }
    if (KvaMessageDialog::MessaggioDlg("Eliminare la riga selezionata?", KvaMessageDialog::TipoConferma,
                                       KvaMessageDialog::Si | KvaMessageDialog::No) != KvaMessageDialog::EsitoSi)
        return false;
    // The row leaves the row set first and the model is refreshed after, so the grid does not go
    // on showing it. On the server nothing changes until the document is saved.
    righe.deleteRow(r);
    griglia->modello()->aggiorna();
    ImpostaDatiModificati();
    return true;
}

// ---- the header's rich-text memos ---------------------------------------------------------

QTextEdit* TFormDocumento::creaMemoTestata(QWidget* parent, const char* nome, const char* colonna, RowSet& testata,
                                           std::function<bool()> caricando) {
    auto* memo = new QTextEdit(parent);
    memo->setObjectName(nome);
    CollegaRichEdit(memo);
    // The handler keeps a reference to the header and the bare pointer to the column name: both
    // must live as long as the memo, so the name should be a literal. caricando() is asked at each
    // change, to tell filling from typing.
    connect(memo, &QTextEdit::textChanged, this, [this, memo, colonna, &testata, caricando] {
        if (testata.isEmpty() || caricando()) return;
        // An empty memo still produces HTML markup, so the plain text is tested and a blank memo
        // is stored as null.
        const bool vuoto = memo->toPlainText().trimmed().isEmpty();
        testata.setValue(0, colonna, vuoto ? QVariant() : QVariant(memo->toHtml()));
        ImpostaDatiModificati();
    });
    return memo;
}

void TFormDocumento::mostraMemoTestata(QTextEdit* memo, const RowSet& testata, const char* colonna) {
    const QString testo = testata.isEmpty() ? QString() : testata.at(0, colonna).asString();
    // Without the block, showing the text would fire textChanged, which writes it back to the
    // header and marks the document as modified.
    const QSignalBlocker blocco(memo);
    // Text without markup is set as plain, because read as HTML it would lose its line breaks.
    if (Qt::mightBeRichText(testo))
        memo->setHtml(testo);
    else
        memo->setPlainText(testo);
}

// ---- the window as it opens ------------------------------------------------------------------

void TFormDocumento::apriVuota() {
    mostraVuoto();
    // After mostraVuoto(), so that nothing done while drawing leaves the empty window marked as
    // modified.
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

// ---- what the supplier documents, the counter documents and the offers shared pair by pair ----

bool TFormDocumento::rilascioArticolo(const PayloadRegistro& payload, std::initializer_list<const QObject*> registri,
                                      const std::function<int()>& aggiungi,
                                      const std::function<void(const QVariant&)>& imposta) {
    const QVariant codice = articoloRilasciato(payload, registri);
    // The article is checked before adding, so a drop from elsewhere leaves no empty row behind. A
    // negative result of aggiungi() means no row was added, and the drop is refused.
    if (codice.isNull() || aggiungi() < 0) return false;
    imposta(codice);
    ImpostaDatiModificati();
    return true;
}

void TFormDocumento::comandiBarraRighe(TFrameNavBarGriglia* barra, const std::function<void()>& aggiungi,
                                       const std::function<void()>& elimina) {
    for (const auto& [voce, comando] :
         {std::pair{barra->nbiAggiungi, aggiungi}, std::pair{barra->nbiElimina, elimina}}) {
        // An empty function leaves that button with the bar's own behaviour. Otherwise the
        // existing handlers are removed first: one click would run both the old command and the
        // new one, and calling this twice would run it twice.
        if (!comando) continue;
        disconnect(voce, &QAction::triggered, nullptr, nullptr);
        connect(voce, &QAction::triggered, this, [this, comando] { eseguiProtetto(comando); });
    }
}

void TFormDocumento::mostraTestataLegata(LegameCampi* legami, RowSet& testata,
                                         std::initializer_list<std::pair<QTextEdit*, const char*>> memo,
                                         bool& caricando) {
    // The flag covers the fields and the memos alike, and goes back to its previous value even if
    // loading throws, so edits are not ignored afterwards.
    const QScopedValueRollback mostrando(caricando, true);
    legami->impostaRowSet(&testata);
    legami->carica();
    for (const auto& [editor, colonna] : memo) mostraMemoTestata(editor, testata, colonna);
}

TFrameRegistroSpalla* TFormDocumento::aggiungiRegistroClienti(const QString& dock, const QString& nome,
                                                              bool soloAttivi, const DidascalieClienti& d) {
    // The registry is fully described before Apri(), which comes last so that it opens with its
    // condition, order, columns and filters in place. The fixed condition keeps to customers a
    // table that also holds suppliers.
    TFrameRegistroSpalla* c = aggiungiRegistro("Registro Clienti", dock, nome, Qt::RightDockWidgetArea);
    c->Inizializza(false);
    c->ImpostaCampi("codice_soggetto,nome_soggetto");
    c->ImpostaTabella("clienti_fornitori");
    if (soloAttivi)
        c->ImpostaCondizioneFissa("cliente AND soggetto_attivo");
    else
        c->ImpostaCondizioneFissa("cliente");
    c->ImpostaOrdinamento("codice_soggetto");
    c->AggiungiColonna("codice_soggetto", d.codice, true, true, 100);
    c->AggiungiColonna("nome_soggetto", d.nome, false, true, d.larghezzaNome);
    c->AggiungiFiltro("codice_soggetto,nome_soggetto", d.cercaCodiceONome);
    c->AggiungiFiltro("codice_soggetto", "Codice Cliente");
    c->AggiungiFiltro("nome_soggetto", d.cercaNome);
    c->Apri();
    return c;
}

std::pair<QGroupBox*, QGridLayout*> TFormDocumento::creaRiquadro(const QString& titolo, const char* nome) {
    // As with creaIntestazione(), the caller still has to put the box in a layout.
    auto* box = new QGroupBox(titolo, AreaGestione());
    box->setObjectName(nome);
    return {box, new QGridLayout(box)};
}

TFrameNavBarGriglia* TFormDocumento::comandiRigheDigitate(KvaGriglia* griglia, const char* nome,
                                                          const QString& titoloStampa, const QString& colonnaNuova,
                                                          const QString& colonnaApri,
                                                          const std::function<void()>& aggiungi,
                                                          const std::function<void()>& elimina,
                                                          const std::function<void(int)>& apri) {
    // The same aggiungi serves the insert key in the grid and the button of the bar, so both ways
    // of adding a row follow the same rules.
    griglia->impostaAggiuntaConInsert([this, aggiungi] { eseguiProtetto(aggiungi); }, colonnaNuova);
    // The inner lambda binds the row, since eseguiProtetto() takes a function without arguments.
    pulsanteCella::ImpostaColonna(griglia, colonnaApri, [this, apri](int r) { eseguiProtetto([apri, r] { apri(r); }); });
    return creaBarraRighe(AreaGestione(), nome, griglia, titoloStampa, aggiungi, elimina);
}

// ---- commands before the print, grids on the window's row sets ---------------------------------

QAction* TFormDocumento::aggiungiComandoPrimaDellaStampa(const QString& testo, const char* nome,
                                                         const std::function<void()>& esegui) {
    QAction* a = aggiungiComando(testo, nome, esegui);
    barraGestione->insertAction(actStampa, a);   // taken from the end of the bar, put before "Stampa"
    return a;
}

KvaGriglia* TFormDocumento::grigliaCollegata(QWidget* parent, const char* nome, RowSet* righe,
                                            std::vector<ColonnaGriglia> colonne) {
    auto* griglia = new KvaGriglia(parent, nome);
    // Linked through collegaGriglia() rather than directly, so sganciaGriglie() will detach this
    // grid too.
    collegaGriglia(griglia, righe);
    griglia->modello()->impostaColonne(std::move(colonne));
    return griglia;
}
