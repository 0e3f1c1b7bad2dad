/*
 * Fills the window registry with the quality windows, pairing a name with a factory and an
 * Apertura mode. Registering builds no window: a factory creates one when it is run, and hands the
 * owner it receives to the constructor. The name is a plain string that the compiler does not tie
 * to the class, so renaming a class means checking its string and the places that open it by name.
 */
#include "quality/RegistrazioniQualita.h"
#include "core/RegistroFinestre.h"
#include "quality/anagrafica/TFormAnagraficaNC.h"
#include "quality/gestione/TFormGestioneNC.h"
#include "quality/verifiche/TFormVerificheIspettive.h"
#include "quality/controlli_tf/TformGestioneControlliTecnFunz.h"
#include "quality/strumentazione/TFormStrumentazione.h"
#include "quality/formazione/TFormPianoFormazione.h"
#include "quality/documenti/TFormGestioneDocumentiAttivi.h"
#include "quality/obiettivi/TFormGestioneObiettivi.h"

void registraFinestreQualita() {
    // Must stay a reference: entries added to a copy would be lost with it.
    RegistroFinestre& r = registroFinestre();
    (void)r;
    r.registraFinestra("TFormAnagraficaNC", [](QWidget* owner) { return new TFormAnagraficaNC(owner); }, Apertura::A);
    // "Gestione Non Conformità" (the main window's action; the supplier's quality
    // tab and the receipt panel open it by name).
    r.registraFinestra("TFormGestioneNC", [](QWidget* owner) { return new TFormGestioneNC(owner); }, Apertura::A);
    // The registers of the quality system, as the main window's actions open them.
    r.registraFinestra("TFormVerificheIspettive", [](QWidget* owner) { return new TFormVerificheIspettive(owner); },
                       Apertura::B);
    // The lower-case "f" in "Tform" belongs to the name; a lookup spelled "TForm" is a different
    // string.
    r.registraFinestra("TformGestioneControlliTecnFunz",
                       [](QWidget* owner) { return new TformGestioneControlliTecnFunz(owner); }, Apertura::A);
    r.registraFinestra("TFormStrumentazione", [](QWidget* owner) { return new TFormStrumentazione(owner); },
                       Apertura::A);
    r.registraFinestra("TFormPianoFormazione", [](QWidget* owner) { return new TFormPianoFormazione(owner); },
                       Apertura::A);
    r.registraFinestra("TFormGestioneDocumentiAttivi",
                       [](QWidget* owner) { return new TFormGestioneDocumentiAttivi(owner); }, Apertura::S);
    r.registraFinestra("TFormGestioneObiettivi", [](QWidget* owner) { return new TFormGestioneObiettivi(owner); },
                       Apertura::B);
}
