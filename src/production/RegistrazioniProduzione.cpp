/*
 * Enters one frame and six windows of the production area in the global window registry, each
 * under its class name with a factory. Nothing is built here: a factory runs only when the
 * registry calls it, with the parent or owner it passes. The string is the key a window is asked
 * for by, so renaming one means changing its callers too.
 */
#include "production/RegistrazioniProduzione.h"
#include "production/TFormImportDistinta.h"
#include "production/TFrameDistintaBase.h"
#include "production/commesse/TFormCommesse.h"
#include "production/commesse/TFormCreaOrdiniDaCommessa.h"
#include "production/commesse/TFormModificaDistintaCommessaAvviata.h"
#include "production/ordiniinterni/TFormOrdiniInterni.h"
#include "production/utilita/TFormUtilitaKanvatraOne.h"
#include "core/RegistroFinestre.h"

void registraFinestreProduzione() {
    registroFinestre().registraFrame("TFrameDistintaBase",
                                     [](QWidget* parent) { return new TFrameDistintaBase(parent); });
    registroFinestre().registraFinestra(
        "TFormCommesse", [](QWidget* owner) { return new TFormCommesse(owner); }, Apertura::A);
    registroFinestre().registraFinestra(
        "TFormCreaOrdiniDaCommessa", [](QWidget* owner) { return new TFormCreaOrdiniDaCommessa(owner); },
        Apertura::M);
    // No opening mode is given here, nor for TFormUtilitaKanvatraOne, so the default of
    // registraFinestra applies.
    registroFinestre().registraFinestra("TFormModificaDistintaCommessaAvviata", [](QWidget* owner) {
        return new TFormModificaDistintaCommessaAvviata(owner);
    });
    registroFinestre().registraFinestra(
        "TFormOrdiniInterni", [](QWidget* owner) { return new TFormOrdiniInterni(owner); }, Apertura::A);
    registroFinestre().registraFinestra("TFormUtilitaKanvatraOne",
                                        [](QWidget* owner) { return new TFormUtilitaKanvatraOne(owner); });
    registroFinestre().registraFinestra("TFormImportDistinta",
                                        [](QWidget* owner) { return new TFormImportDistinta(owner); }, Apertura::M);
}
