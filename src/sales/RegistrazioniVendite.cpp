#include "sales/RegistrazioniVendite.h"
#include "core/RegistroFinestre.h"
#include "sales/ordini/TFormOrdiniCliente.h"

void registraFinestreVendite() {
    RegistroFinestre& r = registroFinestre();
    r.registraFinestra(
        "TFormOrdiniCliente", [](QWidget* owner) { return new TFormOrdiniCliente(owner); }, Apertura::A);
}
