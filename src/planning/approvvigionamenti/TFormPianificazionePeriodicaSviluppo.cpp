/*
 * Opens the shared periodic planning window in its Sviluppo variant; everything beyond object name
 * and title is inherited.
 */
#include "planning/approvvigionamenti/TFormPianificazionePeriodicaSviluppo.h"

TFormPianificazionePeriodicaSviluppo::TFormPianificazionePeriodicaSviluppo(QWidget* owner)
    : FinestraPianificazionePeriodica(owner, pianificazionePeriodica::Variante::Sviluppo) {
    setObjectName("TFormPianificazionePeriodicaSviluppo");
    setWindowTitle("Pianificazione Periodica (ARTICOLI A STOCK)");
}
