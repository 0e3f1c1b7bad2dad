/*
 * Enters the material planning windows in the shared window registry. Each entry pairs a class
 * name with a function that builds the window for a given owner, so registering creates no window.
 */
#include "planning/approvvigionamenti/RegistrazioniApprovvigionamenti.h"
#include "core/RegistroFinestre.h"
#include "planning/approvvigionamenti/TFormOrdiniClientePerPianificazioneAcquisti.h"
#include "planning/approvvigionamenti/TFormPianificazioneAcquistiNEW.h"
#include "planning/approvvigionamenti/TFormPianificazioneApprovvigionamenti.h"
#include "planning/approvvigionamenti/TFormPianificazionePeriodica.h"
#include "planning/approvvigionamenti/TFormPianificazionePeriodicaSviluppo.h"

// The strings are the keys of the registry, so they have to keep matching the names by which the
// windows are requested.
void registraFinestreApprovvigionamenti() {
    RegistroFinestre& r = registroFinestre();
    r.registraFinestra("TFormPianificazioneApprovvigionamenti",
                       [](QWidget* owner) { return new TFormPianificazioneApprovvigionamenti(owner); });
    r.registraFinestra("TFormPianificazioneAcquistiNEW",
                       [](QWidget* owner) { return new TFormPianificazioneAcquistiNEW(owner); });
    // The one entry here that passes an explicit Apertura; the others leave that argument out.
    r.registraFinestra(
        "TFormOrdiniClientePerPianificazioneAcquisti",
        [](QWidget* owner) { return new TFormOrdiniClientePerPianificazioneAcquisti(owner); }, Apertura::M);
    r.registraFinestra("TFormPianificazionePeriodicaSviluppo",
                       [](QWidget* owner) { return new TFormPianificazionePeriodicaSviluppo(owner); });
    r.registraFinestra("TFormPianificazionePeriodica",
                       [](QWidget* owner) { return new TFormPianificazionePeriodica(owner); });
}
