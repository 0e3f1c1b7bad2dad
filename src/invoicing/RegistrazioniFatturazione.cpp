#include "invoicing/RegistrazioniFatturazione.h"
#include "core/RegistroFinestre.h"
#include "invoicing/TFormFattureVendita.h"

void registraFinestreFatturazione() {
    RegistroFinestre& r = registroFinestre();
    r.registraFinestra(
        "TFormFattureVendita", [](QWidget* owner) { return new TFormFattureVendita(owner); }, Apertura::A);
}
