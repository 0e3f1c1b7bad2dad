#include "core/RegistroFinestre.h"
#include "core/forms/TFormAbout.h"
#include "core/forms/TFormReportManager.h"

void registraFinestreCore() {
    RegistroFinestre& r = registroFinestre();
    r.registraFinestra("TFormAbout", [](QWidget* owner) { return new TFormAbout(owner); }, Apertura::S);
    // A new manager at each opening, shown beside the main window.
    r.registraFinestra("TFormReportManager", [](QWidget* owner) { return new TFormReportManager(owner); },
                       Apertura::S);
    // The outgoing delivery note keeps its rows in a working table of the one
    // connection: a second window would share them.
    r.impostaIstanzaUnica("TFormDDTUscita");
}
