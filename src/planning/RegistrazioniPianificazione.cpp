/*
 * Offers the planning windows to the registry, one frame directly and the others through the
 * registration function of each planning area. The frame is given as a factory, not as an
 * instance: the lambda builds a new one for whatever parent it receives, and that parent owns it.
 */
#include "planning/RegistrazioniPianificazione.h"
#include "core/RegistroFinestre.h"
#include "planning/approvvigionamenti/RegistrazioniApprovvigionamenti.h"
#include "planning/impegni/TFrameImpegniApprovvigionamenti.h"
#include "planning/ordini/RegistrazioniOrdini.h"
#include "planning/simulazione/RegistrazioniSimulazione.h"
#include "planning/simulazioneProduzione/RegistrazioniSimulazioneProduzione.h"
#include "planning/schedulazione/RegistrazioniSchedulazione.h"
#include "planning/scheduling/RegistrazioniScheduling.h"

void registraFinestrePianificazione() {
    registroFinestre().registraFrame("TFrameImpegniApprovvigionamenti",
                                     [](QWidget* parent) { return new TFrameImpegniApprovvigionamenti(parent); });
    registraFinestreSchedulazione();
    registraFinestreScheduling();
    registraFinestreSimulazione();
    registraFinestrePianificazioneOrdini();
    registraFinestreApprovvigionamenti();
    registraFinestreSimulazioneProduzione();
}
