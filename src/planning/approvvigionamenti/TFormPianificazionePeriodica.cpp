/*
 * Opens the shared periodic planning window in its Classi variant, adding only object name and
 * title.
 */
#include "planning/approvvigionamenti/TFormPianificazionePeriodica.h"

TFormPianificazionePeriodica::TFormPianificazionePeriodica(QWidget* owner)
    : FinestraPianificazionePeriodica(owner, pianificazionePeriodica::Variante::Classi) {
    setObjectName("TFormPianificazionePeriodica");
    setWindowTitle("Pianificazione Periodica");
}
