/*
 * Registers the windows of this area, each under a class name with a function that creates it and
 * an opening mode. Callers can then open a window by name without including its header. The
 * creating functions capture nothing and receive the owner widget when they are called, so
 * registering builds no window.
 */
#include "risorse/RegistrazioniRisorse.h"
#include "core/RegistroFinestre.h"
#include "risorse/TFormAree.h"
#include "risorse/TFormAttivita.h"
#include "risorse/TFormClassiRisorseTecnologiche.h"
#include "risorse/TFormGestioneCentriDiCosto.h"
#include "risorse/utenti/TFormGestioneGruppiUtenti.h"
#include "risorse/utenti/TFormUtenti.h"
#include "risorse/utenti/TformUtentiWeb.h"
#include "risorse/macchine/TFormConfigurazioneAcquisizione.h"
#include "risorse/macchine/TFormRisorseTecnologiche.h"
#include "risorse/accessi/TFormTerminali.h"
#include "risorse/accessi/TFormWizardRegoleAccessi.h"
#include "risorse/persone/TFormOperatori.h"
#include "risorse/persone/TFormProfiliProfessionali.h"
#include "risorse/sospensioni/TFormAnagraficaSospensioni.h"

void registraFinestreRisorse() {
    // Held by reference: the entries must go into the shared registry, and a copy would be lost
    // when the function returns.
    RegistroFinestre& r = registroFinestre();
    // Created through the class's own factory, which takes a mode flag, here false, instead of
    // through a plain constructor.
    r.registraFinestra("TFormAree", [](QWidget* o) { return TFormAree::CreateConModalita(o, false); }, Apertura::A);
    r.registraFinestra("TFormAttivita", [](QWidget* o) { return new TFormAttivita(o); }, Apertura::A);
    r.registraFinestra(
        "TFormClassiRisorseTecnologiche", [](QWidget* o) { return new TFormClassiRisorseTecnologiche(o); },
        Apertura::A);
    r.registraFinestra(
        "TFormGestioneCentriDiCosto", [](QWidget* o) { return new TFormGestioneCentriDiCosto(o); }, Apertura::A);
    r.registraFinestra("TFormTerminali", [](QWidget* o) { return new TFormTerminali(o); }, Apertura::A);
    // The name comes from a constant of TFormAree, so the two stay in step if it changes. This
    // entry opens with mode M, unlike its neighbours.
    r.registraFinestra(
        TFormAree::ClasseWizardRegole, [](QWidget* o) { return new TFormWizardRegoleAccessi(o); }, Apertura::M);
    r.registraFinestra(
        "TFormRisorseTecnologiche", [](QWidget* o) { return new TFormRisorseTecnologiche(o); }, Apertura::A);
    r.registraFinestra("TFormOperatori", [](QWidget* o) { return new TFormOperatori(o); }, Apertura::A);
    r.registraFinestra(
        "TFormProfiliProfessionali", [](QWidget* o) { return new TFormProfiliProfessionali(o); }, Apertura::A);
    // The one entry registered with mode S.
    r.registraFinestra(
        "TFormConfigurazioneAcquisizione", [](QWidget* o) { return new TFormConfigurazioneAcquisizione(o); },
        Apertura::S);
    r.registraFinestra(
        "TFormAnagraficaSospensioni", [](QWidget* o) { return new TFormAnagraficaSospensioni(o); }, Apertura::A);
    r.registraFinestra("TFormUtenti", [](QWidget* o) { return new TFormUtenti(o); }, Apertura::A);
    r.registraFinestra("TformUtentiWeb", [](QWidget* o) { return new TformUtentiWeb(o); }, Apertura::A);
    r.registraFinestra(
        "TFormGestioneGruppiUtenti", [](QWidget* o) { return new TFormGestioneGruppiUtenti(o); }, Apertura::A);
}
