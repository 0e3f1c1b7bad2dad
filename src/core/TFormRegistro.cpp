/*
 * Takes a form over one keyed record through load, insert, cancel and delete, leaving the content
 * to virtual hooks. Loading, inserting and emptying share one order: header filled, header shown,
 * detail pages, recordMostrato, caption. The version behind versione_ goes along with the record
 * and is what a guarded delete compares. Cancel and delete end in riposiziona, which has the
 * registry load a record again.
 */
#include "core/TFormRegistro.h"
#include "core/ControlliEdit.h"
#include "core/TFrameRegistroSpalla.h"
#include "db/Errors.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include <QTabWidget>

TFormRegistro::TFormRegistro(QWidget* owner, const QString& campoChiave, const QString& titolo)
    : TFormGestione(owner), campoChiave_(campoChiave), titolo_(titolo) {
    setWindowTitle(titolo);
}

void TFormRegistro::dichiaraTipo(const TipoDocumento& tipo, QVariant* versione) {
    // Only the address of tipo is kept, so it must outlive the form. A given versione redirects
    // versione_ to the window's own variable, which has to happen before the guard receives the
    // pointer.
    tipo_ = &tipo;
    versioneDaLettura_ = versione != nullptr;
    if (versione) versione_ = versione;
    Salvataggio().impostaGuardia(tipo, [this] { return QVariant(codiceSalvato()); }, versione_);
}

bool TFormRegistro::eliminazioneTrattenuta(const EDatabaseError&) const { return false; }

bool TFormRegistro::eliminazioneConfermata() { return TFormGestione::actEliminaExecute(); }

void TFormRegistro::mostraVuoto() {
    *versione_ = QVariant();
    leggiTestata(QString());
    mostraTestata();
    caricaDettagli(chiaviCodice(QString()));
    recordMostrato(QString());
    setWindowTitle(titolo_);
}

void TFormRegistro::avviaSenzaRecord() {
    mostraVuoto();
    // Grows to the size hint but never shrinks: 800x500 with a hint of 900x400 becomes 900x500.
    resize(sizeHint().expandedTo(size()));
    SetStato(fgIniziale);
}

void TFormRegistro::riposiziona(const QString& codice) {
    TFrameRegistroSpalla* r = AssociatedRegistroPrincipale;
    // The registry loads the record it lands on.
    if (r) r->RicaricaEPosiziona(campoChiave_, codice);
    // With no registry, or one without rows, no record gets loaded, so the old one must be cleared
    // here.
    if (!r || r->GetQueryRegistro().isEmpty()) mostraVuoto();
}

void TFormRegistro::ApriPerModifica(const ParametriGestione& Parametri) {
    if (!gestione::caricamentoAmmesso(Stato())) return;
    TFormGestione::ApriPerModifica(Parametri);
    const QString codice = Campo(Parametri.value(0)).asString();
    // Read before the record: a change committed in between makes the copy
    // look stale (refused), never fresh.
    if (tipo_ && !versioneDaLettura_)
        *versione_ = codice.isEmpty() ? QVariant() : tipo_->leggiVersione(ConnessionePrincipale(), codice);
    leggiTestata(codice);
    mostraTestata();
    caricaDettagli(chiaviCodice(codice));
    recordMostrato(codice);
    setWindowTitle(didascaliaRecord());
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

bool TFormRegistro::actNuovoExecute() {
    if (!TFormGestione::actNuovoExecute()) return false;
    ApriPerInserimento({QString()});
    if (fuocoSulNuovo() && campoNuovo()) campoNuovo()->setFocus();
    return true;
}

void TFormRegistro::ApriPerInserimento(const ParametriGestione& Parametri) {
    TFormGestione::ApriPerInserimento(Parametri);
    if (!versioneDaLettura_) *versione_ = QVariant();
    nuovaTestata();
    mostraTestata();
    // A new record starts with empty pages.
    nuoviDettagli(chiaviNuovo());
    recordMostrato(QString());
    setWindowTitle(didascaliaNuovo());
    // The first page the record shows.
    if (QTabWidget* schede = schedePagine()) {
        schede->setCurrentIndex(0);
        // With the first two of four tabs hidden, this stops at index 2. The count check ends the
        // walk on the last page even if that one is hidden too.
        while (!schede->isTabVisible(schede->currentIndex()) && schede->currentIndex() + 1 < schede->count())
            schede->setCurrentIndex(schede->currentIndex() + 1);
    }
    // A hidden window has nothing to show; the blink would show it.
    if (isVisible() && campoNuovo()) KvaDBUtils::LampeggiaControllo(campoNuovo());
    SetDatiModificati(nuovoModificato());
    SetStato(fgAfterInsert);
}

void TFormRegistro::AnnullaModifiche() {
    // Taken before the base cancels, so riposiziona gets the stored key whatever the cancel does
    // to the header.
    const QString codice = codiceSalvato();
    TFormGestione::AnnullaModifiche();
    mostraTestata();
    SetDatiModificati(false);
    // ApriPerModifica loads only in a state that admits it, so the form returns to rest before
    // riposiziona triggers a load.
    SetStato(fgIniziale);
    riposiziona(codice);
}

void TFormRegistro::SetStato(TFormGestioneStato Value) {
    TFormGestione::SetStato(Value);
    const RowSet* testata = testataMostrata();
    TFrameRegistroSpalla* r = AssociatedRegistroPrincipale;
    // rowCount is checked before stato(0), which needs a row to look at. mostraVuoto doesn't call
    // SetStato itself, so emptying the form here doesn't re-enter this method.
    if (Value == fgIniziale && testata && r && r->GetQueryRegistro().isEmpty() && testata->rowCount() > 0 &&
        testata->stato(0) == RowSet::Stato::Invariata)
        mostraVuoto();
}

void TFormRegistro::eliminaSottoGuardia(const QString& codice) {
    Connection& db = ConnessionePrincipale();
    // With a declared kind, the delete runs in the unit of work of the locked document, against
    // the version read. Otherwise a plain one is opened here, and an exception from the hook skips
    // its commit.
    if (tipo_) {
        tipo_->elimina(db, codice, *versione_, [this](const DocumentoBloccato& d) { eliminaSalvato(d.uow()); });
        return;
    }
    UnitOfWork uow(db);
    eliminaSalvato(uow);
    uow.commit();
}

bool TFormRegistro::actEliminaExecute() {
    if (!eliminazioneConfermata()) return false;
    const QString codice = codiceSalvato();
    // A record never stored has nothing to delete.
    if (codice.isEmpty() || !eliminazioneAmmessa()) return true;
    const auto scarta = [this] {
        scartaModificheTestata();
        mostraTestata();
    };
    try {
        eliminaSottoGuardia(codice);
    } catch (const EDatabaseError& e) {
        // EDatabaseError is caught ahead of its base EKvaError so that this hook is asked first. A
        // withheld error leaves the handler and continues below like a completed delete, reloading
        // the record silently. One the window explains returns with the edits kept; any other
        // drops them and is rethrown.
        if (!eliminazioneTrattenuta(e)) {
            if (eliminazioneRifiutata(e)) return true;
            scarta();
            throw;
        }
    } catch (const EKvaError& e) {
        if (eliminazioneRifiutata(e)) return true;
        scarta();
        throw;
    } catch (...) {
        scarta();
        throw;
    }
    SetDatiModificati(false);
    SetStato(fgIniziale);
    riposiziona(codice);
    return true;
}
