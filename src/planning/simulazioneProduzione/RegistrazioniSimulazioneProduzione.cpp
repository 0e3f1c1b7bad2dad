#include "planning/simulazioneProduzione/RegistrazioniSimulazioneProduzione.h"
#include "core/RegistroFinestre.h"
#include "planning/simulazioneProduzione/TFormSimulazioneProduzione.h"

void registraFinestreSimulazioneProduzione() {
    RegistroFinestre& r = registroFinestre();
    // The main window's "Simulazione Produzione": shown, then its registry's record.
    r.registraFinestra("TFormSimulazioneProduzione",
                       [](QWidget* owner) { return new TFormSimulazioneProduzione(owner); }, Apertura::A);
    // Its TEMP table lives on the one connection: a second window is refused.
    r.impostaIstanzaUnica("TFormSimulazioneProduzione", RegistroFinestre::MessaggioFormAperta);
}
