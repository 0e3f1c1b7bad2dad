#include "shopfloor/incorso/RegistrazioniInCorso.h"
#include "core/RegistroFinestre.h"
#include "shopfloor/incorso/TFormAvanzamentoProduzioneManualeOLD.h"
#include "shopfloor/incorso/TFormRiepilogoLavorazioniInCorso.h"

void registraFinestreInCorso() {
    RegistroFinestre& r = registroFinestre();
    // "Lavorazioni in Corso (Risorse Tecnologiche)": the per-machine view, shown maximised.
    r.registraFinestra(
        "TFormRiepilogoLavorazioniInCorso",
        [](QWidget* owner) {
            auto* f = new TFormRiepilogoLavorazioniInCorso(owner);
            f->showMaximized();
            return f;
        },
        Apertura::B);
    // "Lavorazioni in Corso (Operatori)": the same window switched to the per-operator view.
    r.registraFinestra(
        "TFormRiepilogoLavorazioniInCorso.VistaOperatori",
        [](QWidget* owner) {
            auto* f = new TFormRiepilogoLavorazioniInCorso(owner);
            f->ImpostaVistaOperatori();
            f->showMaximized();
            return f;
        },
        Apertura::X);
    // The older recording window, opened by the monitor with [ticket, id].
    r.registraFinestra("TFormAvanzamentoProduzioneManualeOLD",
                       [](QWidget* owner) { return new TFormAvanzamentoProduzioneManualeOLD(owner); });
}
