#include "risorse/RegistrazioniRisorse.h"
#include "core/RegistroFinestre.h"
#include "risorse/TFormAree.h"
#include "risorse/TFormAttivita.h"
#include "risorse/TFormClassiRisorseTecnologiche.h"
#include "risorse/TFormGestioneCentriDiCosto.h"

void registraFinestreRisorse() {
    RegistroFinestre& r = registroFinestre();
    r.registraFinestra("TFormAree", [](QWidget* o) { return TFormAree::CreateConModalita(o, false); }, Apertura::A);
    r.registraFinestra("TFormAttivita", [](QWidget* o) { return new TFormAttivita(o); }, Apertura::A);
    r.registraFinestra(
        "TFormClassiRisorseTecnologiche", [](QWidget* o) { return new TFormClassiRisorseTecnologiche(o); },
        Apertura::A);
    r.registraFinestra(
        "TFormGestioneCentriDiCosto", [](QWidget* o) { return new TFormGestioneCentriDiCosto(o); }, Apertura::A);
}
