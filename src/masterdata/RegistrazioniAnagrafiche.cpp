#include "masterdata/RegistrazioniAnagrafiche.h"
#include "core/RegistroFinestre.h"
#include "masterdata/TFormGestioneAgenti.h"
#include "masterdata/azienda/TFormAnagraficaAzienda.h"

void registraFinestreAnagrafiche() {
    RegistroFinestre& r = registroFinestre();
    r.registraFinestra(
        "TFormGestioneAgenti", [](QWidget* owner) { return new TFormGestioneAgenti(owner); }, Apertura::A);
    // The main window's "&Anagrafica Azienda ": the window shows itself and loads while created.
    r.registraFinestra(
        "TFormAnagraficaAzienda", [](QWidget* owner) { return new TFormAnagraficaAzienda(owner); }, Apertura::B);
}
