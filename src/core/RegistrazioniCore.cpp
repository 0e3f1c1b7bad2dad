#include "core/RegistroFinestre.h"
#include "core/forms/TFormAbout.h"

void registraFinestreCore() {
    RegistroFinestre& r = registroFinestre();
    r.registraFinestra("TFormAbout", [](QWidget* owner) { return new TFormAbout(owner); }, Apertura::S);
    // The outgoing delivery note keeps its rows in a working table of the one
    // connection: a second window would share them.
    r.impostaIstanzaUnica("TFormDDTUscita");
}
