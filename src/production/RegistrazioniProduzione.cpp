#include "production/RegistrazioniProduzione.h"
#include "production/TFrameDistintaBase.h"
#include "production/commesse/TFormCommesse.h"
#include "production/commesse/TFormModificaDistintaCommessaAvviata.h"
#include "core/RegistroFinestre.h"

void registraFinestreProduzione() {
    registroFinestre().registraFrame("TFrameDistintaBase",
                                     [](QWidget* parent) { return new TFrameDistintaBase(parent); });
    registroFinestre().registraFinestra(
        "TFormCommesse", [](QWidget* owner) { return new TFormCommesse(owner); }, Apertura::A);
    registroFinestre().registraFinestra("TFormModificaDistintaCommessaAvviata", [](QWidget* owner) {
        return new TFormModificaDistintaCommessaAvviata(owner);
    });
}
