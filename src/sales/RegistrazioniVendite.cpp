#include "sales/RegistrazioniVendite.h"
#include "core/RegistroFinestre.h"
#include "sales/evasione/TFormEvasioniOrdiniCliente.h"
#include "sales/ordini/TFormOrdiniCliente.h"

void registraFinestreVendite() {
    RegistroFinestre& r = registroFinestre();
    r.registraFinestra(
        "TFormOrdiniCliente", [](QWidget* owner) { return new TFormOrdiniCliente(owner); }, Apertura::A);
    r.registraFinestra(
        "TFormEvasioniOrdiniCliente", [](QWidget* owner) { return new TFormEvasioniOrdiniCliente(owner); },
        Apertura::S);
}
