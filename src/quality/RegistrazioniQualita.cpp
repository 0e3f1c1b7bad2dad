#include "quality/RegistrazioniQualita.h"
#include "core/RegistroFinestre.h"
#include "quality/anagrafica/TFormAnagraficaNC.h"
#include "quality/gestione/TFormGestioneNC.h"

void registraFinestreQualita() {
    RegistroFinestre& r = registroFinestre();
    (void)r;
    r.registraFinestra("TFormAnagraficaNC", [](QWidget* owner) { return new TFormAnagraficaNC(owner); }, Apertura::A);
    // "Gestione Non Conformità" (the main window's action; the supplier's quality
    // tab and the receipt panel open it by name).
    r.registraFinestra("TFormGestioneNC", [](QWidget* owner) { return new TFormGestioneNC(owner); }, Apertura::A);
}
