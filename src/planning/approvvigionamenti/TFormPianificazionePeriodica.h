#pragma once
#include "planning/approvvigionamenti/FinestraPianificazionePeriodica.h"

// "Pianificazione Periodica": the configured article classes with an economic
// lot and a stock row, one lot proposed, the article's latest BOM revision,
// job orders through acq_custom.genera_commessa_per_articolo.
class TFormPianificazionePeriodica : public FinestraPianificazionePeriodica {
    Q_OBJECT
public:
    explicit TFormPianificazionePeriodica(QWidget* owner = nullptr);
};
