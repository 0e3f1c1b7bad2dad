/*
 * Offers the shipping windows and a few shipping functions to the application's registry, each
 * under a name. Windows are given as factories that build the form for an owner widget, and
 * services as plain functions tied to a signature type that the form class declares. The delivery
 * note form, the internal stock movements and the code that saves or deletes notes are joined here
 * through those names. Running registraFinestreSpedizioni() just fills the registry; a form is
 * built when its factory is called.
 */
#include "shipping/RegistrazioniSpedizioni.h"
#include "core/RegistroFinestre.h"
#include "core/DDTUscitaInterfacce.h"
#include "shipping/ddt/DDTUscita.h"
#include "shipping/ddt/SalvataggioDDT.h"
#include "shipping/ddt/TFormDDTUscita.h"
#include "shipping/ddt/TFormOpzioniAvanzateDragDropArticolo.h"
#include "shipping/packing/TFormGestionePacking.h"
#include "shipping/picking/TFormGestionePickingList.h"
#include "shipping/vendita/TFormVenditaDiretta.h"
#include "stock/TFormMovimentiInterni.h"

namespace {

// The options dialog as the internal stock movements ask for it.
TFormMovimentiInterni::OpzioniArticolo spedizioniOpzioniArticolo(QWidget* owner, const QString& codiceArticolo) {
    TFormOpzioniAvanzateDragDropArticolo dialogo(owner);
    TFormMovimentiInterni::OpzioniArticolo esito;
    // A result of 1 counts as confirmed. With any other result the function returns early with ok
    // false, and the remaining fields keep their initial values.
    esito.ok = dialogo.ApriPerArticolo(codiceArticolo) == 1;
    if (!esito.ok) return esito;
    esito.esploso = dialogo.Esploso();
    esito.quantita = dialogo.Quantita();
    esito.primoLivello = dialogo.PrimoLivello();
    return esito;
}

}  // namespace

void registraFinestreSpedizioni() {
    RegistroFinestre& r = registroFinestre();
    // Created hidden; without its working table the window does not open.
    r.registraFinestra(
        ClasseDDTUscita,
        [](QWidget* owner) -> QWidget* {
            // The form must exist before its table can be checked, so a failed one is deleted here
            // and nullptr is returned instead.
            auto* f = new TFormDDTUscita(owner);
            if (f->TabellaCreata()) return f;
            delete f;
            return nullptr;
        },
        Apertura::A);
    r.registraServizio<TFormDDTUscita::FirmaControllaDDT>(TFormDDTUscita::ServizioControllaDDT,
                                                          salvataggio_ddt::Controlla);
    r.registraServizio<TFormDDTUscita::FirmaSalvaDDT>(TFormDDTUscita::ServizioSalvaDDT, salvataggio_ddt::Salva);
    r.registraServizio<TFormDDTUscita::FirmaAnnullaEffetti>(TFormDDTUscita::ServizioAnnullaEffetti,
                                                            salvataggio_ddt::AnnullaEffettiDDT);
    // The subcontracting order deletes its note holding no copy of it.
    r.registraServizio<TFormDDTUscita::FirmaAnnullaEffetti>(TFormDDTUscita::ServizioBloccaPerEliminare,
                                                            ddt_uscita::BloccaPerEliminareSenzaCopia);
    r.registraFinestra(
        "TFormGestionePacking", [](QWidget* owner) -> QWidget* { return new TFormGestionePacking(owner); },
        Apertura::A);
    r.registraFinestra(
        "TFormGestionePickingList", [](QWidget* owner) -> QWidget* { return new TFormGestionePickingList(owner); },
        Apertura::A);
    r.registraFinestra(
        "TFormVenditaDiretta", [](QWidget* owner) -> QWidget* { return new TFormVenditaDiretta(owner); },
        Apertura::A);
    // Lets the stock movements form ask for article options without including the shipping dialog
    // itself.
    r.registraServizio<TFormMovimentiInterni::FirmaOpzioniArticolo>(TFormMovimentiInterni::ServizioOpzioniArticolo,
                                                                     spedizioniOpzioniArticolo);
}
