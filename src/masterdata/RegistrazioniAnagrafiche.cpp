#include "masterdata/RegistrazioniAnagrafiche.h"
#include "core/RegistroFinestre.h"
#include "masterdata/TFormGestioneAgenti.h"
#include "masterdata/articoli/TFormArticoli.h"
#include "masterdata/azienda/TFormAnagraficaAzienda.h"
#include "masterdata/clienti/TFormClienti.h"
#include "masterdata/fornitori/TFormFornitori.h"
#include "masterdata/listini/TFormGestioneListini.h"
#include "masterdata/magazzini/TFormGestioneMagazzini.h"

void registraFinestreAnagrafiche() {
    RegistroFinestre& r = registroFinestre();
    // Opening A: shown, then the registry's focused record is loaded; other windows open them by name.
    r.registraFinestra(
        "TFormGestioneAgenti", [](QWidget* owner) { return new TFormGestioneAgenti(owner); }, Apertura::A);
    r.registraFinestra(
        "TFormArticoli", [](QWidget* owner) { return new TFormArticoli(owner); }, Apertura::A);
    r.registraFinestra(
        "TFormClienti", [](QWidget* owner) { return new TFormClienti(owner); }, Apertura::A);
    r.registraFinestra(
        "TFormFornitori", [](QWidget* owner) { return new TFormFornitori(owner); }, Apertura::A);
    r.registraFinestra(
        "TFormGestioneListini", [](QWidget* owner) { return new TFormGestioneListini(owner); }, Apertura::A);
    r.registraFinestra(
        "TFormGestioneMagazzini", [](QWidget* owner) { return new TFormGestioneMagazzini(owner); }, Apertura::A);
    // The main window's "&Anagrafica Azienda ": the window shows itself and loads while created.
    r.registraFinestra(
        "TFormAnagraficaAzienda", [](QWidget* owner) { return new TFormAnagraficaAzienda(owner); }, Apertura::B);
}
