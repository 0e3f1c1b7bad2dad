/*
 * Fills the window registry with four maintenance windows, each stored under its class name with a
 * factory that takes the owner widget. Two factories only construct their window and return it;
 * the other two also run its opening step first, so whoever asks for the window gets it already
 * started.
 */
#include "maintenance/pianificazione/RegistrazioniPianificazioneManutenzioni.h"
#include "core/RegistroFinestre.h"
#include "maintenance/pianificazione/TFormPianificazioneManutenzioni.h"
#include "maintenance/riepilogo/TFormRiepilogoManutenzioni.h"
#include "maintenance/scadenze/TFormGestioneScadenzeManutenzioni.h"
#include "maintenance/straordinaria/TFormCreaManutenzioneStraordinaria.h"

void registraFinestrePianificazioneManutenzioni() {
    RegistroFinestre& r = registroFinestre();
    r.registraFinestra("TFormPianificazioneManutenzioni",
                       [](QWidget* owner) { return new TFormPianificazioneManutenzioni(owner); }, Apertura::B);
    r.registraFinestra("TFormRiepilogoManutenzioni",
                       [](QWidget* owner) { return new TFormRiepilogoManutenzioni(owner); }, Apertura::B);
    r.registraFinestra(
        "TFormCreaManutenzioneStraordinaria",
        [](QWidget* owner) {
            // Inizializza runs before show, so the window's setup is done by the time it is shown.
            auto* f = new TFormCreaManutenzioneStraordinaria(owner);
            f->Inizializza();
            f->show();
            return f;
        },
        Apertura::X);
    r.registraFinestra(
        "TFormGestioneScadenzeManutenzioni",
        [](QWidget* owner) {
            auto* f = new TFormGestioneScadenzeManutenzioni(owner);
            f->ApriScadenzario();
            return f;
        },
        Apertura::X);
}
