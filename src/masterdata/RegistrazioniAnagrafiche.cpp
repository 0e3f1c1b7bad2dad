#include "masterdata/RegistrazioniAnagrafiche.h"
#include "core/RegistroFinestre.h"
#include "masterdata/TFormGestioneAgenti.h"

void registraFinestreAnagrafiche() {
    RegistroFinestre& r = registroFinestre();
    r.registraFinestra(
        "TFormGestioneAgenti", [](QWidget* owner) { return new TFormGestioneAgenti(owner); }, Apertura::A);
}
