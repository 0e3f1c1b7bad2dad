#include "stock/RegistrazioniStock.h"
#include "core/RegistroFinestre.h"
#include "stock/TFormRiallineamentoGiacenzaArticolo.h"
#include "stock/TFormMovimentiInterni.h"

void registraFinestreStock() {
    RegistroFinestre& r = registroFinestre();
    (void)r;
    r.registraFinestra("TFormRiallineamentoGiacenzaArticolo",
                       [](QWidget* owner) { return new TFormRiallineamentoGiacenzaArticolo(owner); }, Apertura::M);
    r.registraFinestra(
        "TFormMovimentiInterni", [](QWidget* owner) { return new TFormMovimentiInterni(owner); }, Apertura::A);
}
