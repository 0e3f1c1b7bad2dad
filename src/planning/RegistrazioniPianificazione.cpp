#include "planning/RegistrazioniPianificazione.h"
#include "core/RegistroFinestre.h"
#include "planning/impegni/TFrameImpegniApprovvigionamenti.h"

void registraFinestrePianificazione() {
    registroFinestre().registraFrame("TFrameImpegniApprovvigionamenti",
                                     [](QWidget* parent) { return new TFrameImpegniApprovvigionamenti(parent); });
}
