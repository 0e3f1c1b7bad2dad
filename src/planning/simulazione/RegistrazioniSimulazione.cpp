/*
 * Registers the production planning window under its class name and, as a service keyed by
 * TFormOrdiniInterni, a second way to build it in which the caller decides whether the stock
 * balance is recalculated first.
 */
#include "planning/simulazione/RegistrazioniSimulazione.h"
#include "core/RegistroFinestre.h"
#include "planning/simulazione/TFormPianificazioneProduzione.h"
#include "production/ordiniinterni/TFormOrdiniInterni.h"

void registraFinestreSimulazione() {
    RegistroFinestre& r = registroFinestre();
    r.registraFinestra(
        "TFormPianificazioneProduzione", [](QWidget* owner) { return new TFormPianificazioneProduzione(owner); },
        Apertura::S);
    r.registraServizio<TFormOrdiniInterni::FirmaPianificazione>(
        TFormOrdiniInterni::ServizioPianificazioneProduzione,
        [](QWidget* owner, bool ricalcolaSaldo) -> QWidget* {
            return new TFormPianificazioneProduzione(owner, ricalcolaSaldo);
        });
}
