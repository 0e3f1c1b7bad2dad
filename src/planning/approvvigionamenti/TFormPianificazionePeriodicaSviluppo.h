#pragma once
#include "planning/approvvigionamenti/FinestraPianificazionePeriodica.h"

// "Pianificazione Periodica (ARTICOLI A STOCK)": every article class that
// generates a BOM, proposals in whole economic lots, manual rows, job orders
// through genera_commessa_per_articolo with their "800" loads.
class TFormPianificazionePeriodicaSviluppo : public FinestraPianificazionePeriodica {
    Q_OBJECT
public:
    explicit TFormPianificazionePeriodicaSviluppo(QWidget* owner = nullptr);
};
