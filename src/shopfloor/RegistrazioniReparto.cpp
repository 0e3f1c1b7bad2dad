#include "shopfloor/RegistrazioniReparto.h"
#include "core/RegistroFinestre.h"
#include "shopfloor/TFormAvanzamentoProduzioneManuale.h"
#include "shopfloor/analisi/RegistrazioniAnalisi.h"
#include "shopfloor/analisi/TFormAnalisiCommesse.h"
#include "shopfloor/prelievi/TFormPrelieviProduzione.h"
#include "shopfloor/prelievi/TFormPrelieviRiversamenti.h"
#include "shopfloor/prelievi/TFramePrelievoMaterialiProduzione.h"
#include "shopfloor/prelievi/TFormPrelieviRiversamentiProduzione.h"
#include "shopfloor/grafici/TFrameGraficoAvanzamentoCommessa.h"
#include "shopfloor/grafici/TFrameGraficoAvanzamentoTipologieCommesse.h"
#include "shopfloor/incorso/RegistrazioniInCorso.h"
#include "shopfloor/lavorazioni/TFrameLavorazioni.h"
#include "shopfloor/stato/RegistrazioniStato.h"

void registraFinestreReparto() {
    RegistroFinestre& r = registroFinestre();
    // Opened by the work list, the monitor and by itself, which then fill it
    // through its entry operations.
    r.registraFinestra("TFormAvanzamentoProduzioneManuale",
                       [](QWidget* owner) { return new TFormAvanzamentoProduzioneManuale(owner); }, Apertura::S);
    // The job-order windows' work list, reached through FrameLavorazioni.
    r.registraFrame("TFrameLavorazioni", [](QWidget* parent) { return new TFrameLavorazioni(parent); });
    // The job-order window's pick and return dialog: created, opened through
    // ApriPerPrelievo / ApriPerRiversamento, run modally by the caller.
    r.registraFinestra("TFormPrelieviRiversamentiProduzione",
                       [](QWidget* owner) { return new TFormPrelieviRiversamentiProduzione(owner); }, Apertura::M);
    // Its maintenance twin, opened the same way by the maintenance job orders.
    r.registraFinestra("TFormPrelieviRiversamenti",
                       [](QWidget* owner) { return new TFormPrelieviRiversamenti(owner); }, Apertura::M);
    // The job-order window's progress tabs, called by name.
    r.registraFrame("TFrameGraficoAvanzamentoCommessa",
                    [](QWidget* parent) { return new TFrameGraficoAvanzamentoCommessa(parent); });
    r.registraFrame("TFrameGraficoAvanzamentoTipologieCommesse",
                    [](QWidget* parent) { return new TFrameGraficoAvanzamentoTipologieCommesse(parent); });
    // "Analisi Commesse" of the main window.
    r.registraFinestra("TFormAnalisiCommesse", [](QWidget* owner) { return new TFormAnalisiCommesse(owner); },
                       Apertura::S);
    // The recording window's picking panel.
    r.registraFrame("TFramePrelievoMaterialiProduzione",
                    [](QWidget* parent) { return new TFramePrelievoMaterialiProduzione(parent); });
    // The main window's "Prelievi Produzione": shown, then the registry's record.
    r.registraFinestra("TFormPrelieviProduzione",
                       [](QWidget* owner) { return new TFormPrelieviProduzione(owner); }, Apertura::A);
    registraFinestreInCorso();
    registraFinestreStato();
    registraFinestreAnalisi();
}
