#include "planning/schedulazione/RegistrazioniSchedulazione.h"
#include "core/RegistroFinestre.h"
#include "planning/calendario/TFormGestioneDisponibilitaRisorse.h"
#include "planning/gantt/TFormGanttCommesse.h"
#include "planning/schedulazione/TFormAssegnaRisorseABolle.h"
#include "planning/schedulazione/TFormSchedulatoreRisorseTecnologiche.h"

void registraFinestreSchedulazione() {
    RegistroFinestre& r = registroFinestre();
    // The main window's "Gestione Disponibilita", modal.
    r.registraFinestra("TFormGestioneDisponibilitaRisorse",
                       [](QWidget* owner) { return new TFormGestioneDisponibilitaRisorse(owner); }, Apertura::M);
    // The requirements window's "Mostra Gantt".
    r.registraFinestra("TFormGanttCommesse", [](QWidget* owner) { return new TFormGanttCommesse(owner); },
                       Apertura::S);
    // The internal-order window's "Assegna Risorse Umane", owned by it.
    r.registraFinestra("TFormAssegnaRisorseABolle",
                       [](QWidget* owner) { return new TFormAssegnaRisorseABolle(owner); }, Apertura::S);
    // The main window's action, the requirements window and the feasibility
    // simulation ("Schedulazione"), each opening owned by its opener.
    r.registraFinestra("TFormSchedulatoreRisorseTecnologiche",
                       [](QWidget* owner) { return new TFormSchedulatoreRisorseTecnologiche(owner); }, Apertura::S);
}
