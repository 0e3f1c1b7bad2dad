#include "shopfloor/stato/RegistrazioniStato.h"
#include "core/RegistroFinestre.h"
#include "shopfloor/stato/TFormVisualizzazioneProduzioneArticoli.h"
#include "shopfloor/stato/TFormVisualizzazioneStatoOrdini.h"

void registraFinestreStato() {
    RegistroFinestre& r = registroFinestre();
    // The main window's action, and "Mostra Avanzamento" / "Apri" of the
    // job-order, internal-order and article windows, which then call ApriConParametri.
    r.registraFinestra("TFormVisualizzazioneProduzioneArticoli",
                       [](QWidget* owner) { return new TFormVisualizzazioneProduzioneArticoli(owner); }, Apertura::S);
    // The main window's "Visualizzazione Stato Ordini Cliente".
    r.registraFinestra("TFormVisualizzazioneStatoOrdini",
                       [](QWidget* owner) { return new TFormVisualizzazioneStatoOrdini(owner); }, Apertura::S);
}
