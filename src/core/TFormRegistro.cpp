#include "core/TFormRegistro.h"
#include "core/ControlliEdit.h"
#include "core/TFrameRegistroSpalla.h"
#include <QTabWidget>

TFormRegistro::TFormRegistro(QWidget* owner, const QString& campoChiave, const QString& titolo)
    : TFormGestione(owner), campoChiave_(campoChiave), titolo_(titolo) {
    setWindowTitle(titolo);
}

void TFormRegistro::mostraVuoto() {
    leggiTestata(QString());
    mostraTestata();
    caricaDettagli(chiaviCodice(QString()));
    setWindowTitle(titolo_);
}

void TFormRegistro::avviaSenzaRecord() {
    mostraVuoto();
    resize(sizeHint().expandedTo(size()));
    SetStato(fgIniziale);
}

void TFormRegistro::riposiziona(const QString& codice) {
    TFrameRegistroSpalla* r = AssociatedRegistroPrincipale;
    if (r) r->RicaricaEPosiziona(campoChiave_, codice);
    if (!r || r->GetQueryRegistro().isEmpty()) mostraVuoto();
}

void TFormRegistro::ApriPerModifica(const ParametriGestione& Parametri) {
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

bool TFormRegistro::actNuovoExecute() {
    if (!TFormGestione::actNuovoExecute()) return false;
    ApriPerInserimento({QString()});
    return true;
}

void TFormRegistro::ApriPerInserimento(const ParametriGestione& Parametri) {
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

void TFormRegistro::AnnullaModifiche() {
    const QString codice = codiceSalvato();
    TFormGestione::AnnullaModifiche();
    SetDatiModificati(false);
    SetStato(fgIniziale);
    riposiziona(codice);
}

bool TFormRegistro::actEliminaExecute() {
    if (!TFormGestione::actEliminaExecute()) return false;
    const QString codice = codiceSalvato();
    try {
        eliminaSalvato();
    } catch (...) {
        scartaModificheTestata();
        mostraTestata();
        throw;
    }
    SetDatiModificati(false);
    SetStato(fgIniziale);
    riposiziona(codice);
    return true;
}
