/*
 * Runs the life of a form whose record is identified by one code: blank start, opening, insertion,
 * cancelling and deletion. Opening and insertion fill the header, show it, hand the code to the
 * detail pages and only then clear the modified flag and set the state, so filling the fields does
 * not count as an edit. Cancelling and deletion go back to the main registry through riposiziona.
 */
#include "risorse/TFormGestioneCodice.h"
#include "core/ControlliEdit.h"
#include "core/TFrameRegistroSpalla.h"
#include <QTabWidget>

TFormGestioneCodice::TFormGestioneCodice(QWidget* owner, const QString& campoChiave, const QString& titolo)
    : TFormGestione(owner), campoChiave_(campoChiave), titolo_(titolo) {
    setWindowTitle(titolo);
}

void TFormGestioneCodice::mostraVuoto() {
    leggiTestata(QString());
    mostraTestata();
    caricaDettagli(chiaviCodice(QString()));
    setWindowTitle(titolo_);
}

void TFormGestioneCodice::avviaSenzaRecord() {
    mostraVuoto();
    resize(sizeHint().expandedTo(size()));
    SetStato(fgIniziale);
}

void TFormGestioneCodice::riposiziona(const QString& codice) {
    TFrameRegistroSpalla* r = AssociatedRegistroPrincipale;
    if (r) r->RicaricaEPosiziona(campoChiave_, codice);
    // Tested after the reload, so deleting the last record leads to the blank form.
    if (!r || r->GetQueryRegistro().isEmpty()) mostraVuoto();
}

void TFormGestioneCodice::ApriPerModifica(const ParametriGestione& Parametri) {
    if (!gestione::caricamentoAmmesso(Stato())) return;
    TFormGestione::ApriPerModifica(Parametri);
    const QString codice = Campo(Parametri.value(0)).asString();
    leggiTestata(codice);
    mostraTestata();
    caricaDettagli(chiaviCodice(codice));
    setWindowTitle(didascaliaRecord());
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

bool TFormGestioneCodice::actNuovoExecute() {
    if (!TFormGestione::actNuovoExecute()) return false;
    ApriPerInserimento({QString()});
    return true;
}

void TFormGestioneCodice::ApriPerInserimento(const ParametriGestione& Parametri) {
    TFormGestione::ApriPerInserimento(Parametri);
    nuovaTestata();
    mostraTestata();
    // A new record starts with empty pages.
    nuoviDettagli(chiaviCodice(QString()));
    setWindowTitle(titolo_);
    if (schedePagine()) schedePagine()->setCurrentIndex(0);
    // A hidden window has nothing to show; the blink would show it.
    if (isVisible()) KvaDBUtils::LampeggiaControllo(editCodice());
    SetDatiModificati(false);
    SetStato(fgAfterInsert);
}

void TFormGestioneCodice::AnnullaModifiche() {
    // Taken before the base class cancels, so the place to return to does not depend on what
    // cancelling does to the header.
    const QString codice = codiceSalvato();
    TFormGestione::AnnullaModifiche();
    SetDatiModificati(false);
    SetStato(fgIniziale);
    riposiziona(codice);
}

bool TFormGestioneCodice::actEliminaExecute() {
    if (!TFormGestione::actEliminaExecute()) return false;
    const QString codice = codiceSalvato();
    try {
        eliminaSalvato();
    } catch (...) {
        // After a failed deletion the header drops its pending changes and is shown again. The
        // exception goes on to the caller, and modified flag, state and registry position are not
        // touched.
        scartaModificheTestata();
        mostraTestata();
        throw;
    }
    SetDatiModificati(false);
    SetStato(fgIniziale);
    riposiziona(codice);
    return true;
}
