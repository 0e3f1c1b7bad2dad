#include "shopfloor/analisi/RegistrazioniAnalisi.h"
#include "core/RegistroFinestre.h"
#include "shopfloor/analisi/TFormRiepilogoCosti.h"
#include "shopfloor/analisi/TFormRiepilogoLavorazioniPerRisorsaTecnologica.h"
#include "shopfloor/analisi/TFormRiepilogoOEE.h"
#include "shopfloor/analisi/TFormRiepilogoTempi.h"
#include "shopfloor/analisi/TFormVisualizzazioneDatiProcesso.h"

void registraFinestreAnalisi() {
    RegistroFinestre& r = registroFinestre();
    // The main window's OEE summary and per-machine log: they load their
    // lists themselves when created.
    r.registraFinestra("TFormRiepilogoOEE", [](QWidget* owner) { return new TFormRiepilogoOEE(owner); },
                       Apertura::B);
    r.registraFinestra("TFormRiepilogoLavorazioniPerRisorsaTecnologica",
                       [](QWidget* owner) { return new TFormRiepilogoLavorazioniPerRisorsaTecnologica(owner); },
                       Apertura::B);
    // The closed job orders' times and costs of the main window.
    r.registraFinestra("TFormRiepilogoTempi", [](QWidget* owner) { return new TFormRiepilogoTempi(owner); },
                       Apertura::S);
    r.registraFinestra("TFormRiepilogoCosti", [](QWidget* owner) { return new TFormRiepilogoCosti(owner); },
                       Apertura::S);
    // "Visualizza Performance Risorse".
    r.registraFinestra("TFormVisualizzazioneDatiProcesso",
                       [](QWidget* owner) { return new TFormVisualizzazioneDatiProcesso(owner); }, Apertura::S);
}
