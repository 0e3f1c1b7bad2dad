/*
 * Gives the window registry a factory for the definitions window and one for the job order window,
 * both built on the owner passed in, then has the planning windows add their own.
 */
#include "maintenance/RegistrazioniManutenzione.h"
#include "core/RegistroFinestre.h"
#include "maintenance/commesse/TFormCommesseManutenzione.h"
#include "maintenance/definizioni/TFormManutenzioni.h"
#include "maintenance/pianificazione/RegistrazioniPianificazioneManutenzioni.h"

void registraFinestreManutenzione() {
    RegistroFinestre& r = registroFinestre();
    r.registraFinestra("TFormManutenzioni", [](QWidget* owner) { return new TFormManutenzioni(owner); }, Apertura::A);
    r.registraFinestra("TFormCommesseManutenzione",
                       [](QWidget* owner) { return new TFormCommesseManutenzione(owner); }, Apertura::A);
    registraFinestrePianificazioneManutenzioni();
}
