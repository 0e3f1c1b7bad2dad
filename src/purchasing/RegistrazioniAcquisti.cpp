#include "purchasing/RegistrazioniAcquisti.h"
#include "core/RegistroFinestre.h"
#include "purchasing/clona/TFormClonaOrdine.h"
#include "purchasing/contolavoro/TFormOrdiniFornitoreContoLavoro.h"
#include "purchasing/ddt_ingresso/TFormIngressoDDT.h"
#include "purchasing/etichette/TDataModuleStampaLottoIngresso.h"
#include "purchasing/evasione/TFormEvadiRiga.h"
#include "purchasing/ingresso_materiali/TFormIngressoMaterialiDiretto.h"
#include "purchasing/ordini/TFormOrdiniFornitore.h"
#include "purchasing/receipt/TFrameNonConformitaDDT.h"
#include "purchasing/richieste/TFormRichiestaOffertaFornitore.h"

void registraFinestreAcquisti() {
    RegistroFinestre& r = registroFinestre();
    r.registraFinestra(
        "TFormOrdiniFornitore", [](QWidget* owner) { return new TFormOrdiniFornitore(owner); }, Apertura::A);
    r.registraFinestra(
        "TFormOrdiniFornitoreContoLavoro",
        [](QWidget* owner) { return new TFormOrdiniFornitoreContoLavoro(owner); }, Apertura::A);
    // The clone dialog of both order windows (the customer orders' reach it by name).
    r.registraFinestra(
        "TFormClonaOrdine", [](QWidget* owner) { return new TFormClonaOrdine(owner); }, Apertura::M);
    // The row-fulfilment dialog of the order lines (and of the incoming delivery notes).
    r.registraFinestra(
        "TFormEvadiRiga", [](QWidget* owner) { return new TFormEvadiRiga(owner); }, Apertura::M);
    // "&Carico DDT": the incoming delivery notes.
    r.registraFinestra(
        "TFormIngressoDDT", [](QWidget* owner) { return new TFormIngressoDDT(owner); }, Apertura::A);
    r.registraFrame("TFrameNonConformitaDDT", [](QWidget* parent) { return new TFrameNonConformitaDDT(parent); });
    // "Ingresso Materiali Diretto" (the main window's action; the incoming notes' two buttons).
    r.registraFinestra(
        "TFormIngressoMaterialiDiretto", [](QWidget* owner) { return new TFormIngressoMaterialiDiretto(owner); },
        Apertura::A);
    // "&Richieste &Offerte": the requests for quotation.
    r.registraFinestra(
        "TFormRichiestaOffertaFornitore", [](QWidget* owner) { return new TFormRichiestaOffertaFornitore(owner); },
        Apertura::A);
    // The lot and receipt labels, asked for by name by stock, production and the warehouses.
    registraServiziEtichetteLotto();
}
