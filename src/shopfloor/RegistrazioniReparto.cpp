#include "shopfloor/RegistrazioniReparto.h"
#include "core/RegistroFinestre.h"
#include "shopfloor/TFormAvanzamentoProduzioneManuale.h"

void registraFinestreReparto() {
    RegistroFinestre& r = registroFinestre();
    // Opened by the work list, the monitor and by itself, which then fill it
    // through its entry operations.
    r.registraFinestra("TFormAvanzamentoProduzioneManuale",
                       [](QWidget* owner) { return new TFormAvanzamentoProduzioneManuale(owner); }, Apertura::S);
}
