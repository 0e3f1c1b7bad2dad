/*
 * Gives the window registry a factory that builds a new frame under the parent it receives.
 */
#include "core/allegati/RegistrazioniAllegati.h"
#include "core/RegistroFinestre.h"
#include "core/allegati/TFrameAllegati.h"

void registraFrameAllegati() {
    registroFinestre().registraFrame("TFrameAllegati", [](QWidget* parent) { return new TFrameAllegati(parent); });
}
