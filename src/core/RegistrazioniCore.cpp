#include "core/AggiornamentiFinestra.h"
#include "core/RegistroFinestre.h"
#include "core/allegati/RegistrazioniAllegati.h"
#include "core/forms/TFormAbout.h"
#include "core/forms/TFormComandiPersonalizzati.h"
#include "core/forms/TFormReportManager.h"
#include "core/forms/TformConfigurazioneKanvatra.h"
#include "core/querybuilder/TFormDebug.h"
#include "core/querybuilder/TFormSpoolerQueryBuilder.h"

void registraFinestreCore() {
    RegistroFinestre& r = registroFinestre();
    r.registraFinestra("TFormAbout", [](QWidget* owner) { return new TFormAbout(owner); }, Apertura::S);
    // A new manager at each opening, shown beside the main window.
    r.registraFinestra("TFormReportManager", [](QWidget* owner) { return new TFormReportManager(owner); },
                       Apertura::S);
    r.registraFinestra("TformConfigurazioneKanvatra",
                       [](QWidget* owner) { return new TformConfigurazioneKanvatra(owner); }, Apertura::S);
    // Opened on one command by its caller through crea() and MostraComandi.
    r.registraFinestra("TFormComandiPersonalizzati",
                       [](QWidget* owner) { return new TFormComandiPersonalizzati(owner); }, Apertura::M);
    // The outgoing delivery note keeps its rows in a working table of the one
    // connection: a second window would share them.
    r.impostaIstanzaUnica("TFormDDTUscita");
    // The manual update check: the window runs the whole check itself.
    r.registraFinestra("TFormControlloAggiornamenti",
                       [](QWidget* owner) {
                           auto* f = new TFormControlloAggiornamenti(owner);
                           f->Avvia();
                           return f;
                       },
                       Apertura::X);
    // The spooler list of the main window's action: a new one each time, shown beside it.
    r.registraFinestra("TFormSpoolerQueryBuilder",
                       [](QWidget* owner) {
                           auto* f = new TFormSpoolerQueryBuilder(owner);
                           f->Apri();
                           return f;
                       },
                       Apertura::X);
    registraFrameAllegati();
    registraQueryBuilder();
}
