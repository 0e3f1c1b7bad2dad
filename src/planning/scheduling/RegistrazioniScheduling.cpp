/*
 * Registers the two scheduling windows under text keys that must match the names callers ask for;
 * each lambda builds its window with the given owner only when called.
 */
#include "planning/scheduling/RegistrazioniScheduling.h"
#include "core/RegistroFinestre.h"
#include "planning/scheduling/TFormAllocazioneDisponibilitaRisorse.h"
#include "planning/scheduling/TFormSchedulatoreAssistito.h"

void registraFinestreScheduling() {
    registroFinestre().registraFinestra(
        "TFormSchedulatoreAssistito", [](QWidget* owner) { return new TFormSchedulatoreAssistito(owner); }, Apertura::S);
    registroFinestre().registraFinestra(
        "TFormAllocazioneDisponibilitaRisorse",
        [](QWidget* owner) { return new TFormAllocazioneDisponibilitaRisorse(owner); }, Apertura::S);
}
