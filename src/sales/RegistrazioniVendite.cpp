#include "sales/RegistrazioniVendite.h"
#include "core/RegistroFinestre.h"
#include "sales/evasione/TFormEvasioniOrdiniCliente.h"
#include "sales/offerte/TFormOfferteCliente.h"
#include "sales/fattibilita/TFormFattibilitaProgetti.h"
#include "sales/ordini/TFormOrdiniCliente.h"

void registraFinestreVendite() {
    RegistroFinestre& r = registroFinestre();
    r.registraFinestra(
        "TFormOrdiniCliente", [](QWidget* owner) { return new TFormOrdiniCliente(owner); }, Apertura::A);
    r.registraFinestra(
        "TFormEvasioniOrdiniCliente", [](QWidget* owner) { return new TFormEvasioniOrdiniCliente(owner); },
        Apertura::S);
    // Opened empty from the main window; the offers window opens it on a request or for a new one.
    r.registraFinestra(
        "TFormFattibilitaProgetti", [](QWidget* owner) { return new TFormFattibilitaProgetti(owner); },
        Apertura::S);
    r.registraFinestra(
        "TFormOfferteCliente", [](QWidget* owner) { return new TFormOfferteCliente(owner); }, Apertura::A);
}
