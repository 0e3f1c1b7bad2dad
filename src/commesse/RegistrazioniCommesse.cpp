/*
 * Makes the bill-of-materials frame creatable by name once registraFinestreCommesse has run.
 */
#include "commesse/RegistrazioniCommesse.h"
#include "commesse/TFrameDistintaBase.h"
#include "core/RegistroFinestre.h"

void registraFinestreCommesse() {
    registroFinestre().registraFrame("TFrameDistintaBase",
                                     [](QWidget* parent) { return new TFrameDistintaBase(parent); });
}
