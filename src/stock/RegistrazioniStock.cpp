/*
 * Fills the window registry with the stock windows: an entry pairs a class name as text with a
 * lambda that builds the window for a given owner, plus an Apertura value. Registering runs none
 * of the constructors here, because they sit inside the lambdas.
 */
#include "stock/RegistrazioniStock.h"
#include "core/RegistroFinestre.h"
#include "stock/TFormRiallineamentoGiacenzaArticolo.h"
#include "stock/TFormMovimentiInterni.h"
#include "stock/inventario/TFormInventario.h"
#include "stock/scarichi/TFormScaricoDoppio.h"
#include "stock/sezionatura/TFormSezionaturaMateriali.h"
#include "stock/lotti/TFormGestioneLotti.h"
#include "stock/tracciabilita/TFormTracciabilita.h"
#include "stock/sn/TFormGestioneSN.h"
#include "stock/sn/TFormGestioneStampeKanvatra.h"

// The text is the key of the entry and the lambda names the class separately, so the compiler does
// not notice when the two disagree; change both together when a window is renamed.
void registraFinestreStock() {
    // Held by reference: a copy would collect the entries and lose them on return.
    RegistroFinestre& r = registroFinestre();
    (void)r;
    r.registraFinestra("TFormRiallineamentoGiacenzaArticolo",
                       [](QWidget* owner) { return new TFormRiallineamentoGiacenzaArticolo(owner); }, Apertura::M);
    r.registraFinestra(
        "TFormMovimentiInterni", [](QWidget* owner) { return new TFormMovimentiInterni(owner); }, Apertura::A);
    // The lambda captures nothing, so it stays valid after this function has returned.
    r.registraFinestra(
        "TFormScaricoDoppio", [](QWidget* owner) { return new TFormScaricoDoppio(owner); }, Apertura::A);
    r.registraFinestra(
        "TFormSezionaturaMateriali", [](QWidget* owner) { return new TFormSezionaturaMateriali(owner); },
        Apertura::S);
    r.registraFinestra("TFormGestioneLotti", [](QWidget* owner) { return new TFormGestioneLotti(owner); }, Apertura::S);
    r.registraFinestra("TFormTracciabilita", [](QWidget* owner) { return new TFormTracciabilita(owner); }, Apertura::S);
    r.registraFinestra("TFormInventario", [](QWidget* owner) { return new TFormInventario(owner); }, Apertura::A);
    r.registraFinestra("TFormGestioneSN", [](QWidget* owner) { return new TFormGestioneSN(owner); }, Apertura::S);
    r.registraFinestra("TFormGestioneStampeKanvatra",
                       [](QWidget* owner) { return new TFormGestioneStampeKanvatra(owner); }, Apertura::M);
}
