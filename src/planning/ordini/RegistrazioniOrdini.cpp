/*
 * Registers the two planning windows by class name, and a service that opens the occupation chart
 * on a given week.
 */
#include "planning/ordini/RegistrazioniOrdini.h"
#include "core/TMDPrincipale.h"
#include "core/RegistroFinestre.h"
#include "planning/ordini/TFormGraficoOccupazione.h"
#include "planning/ordini/TFormPianificazionePrevisioniVendita.h"
#include "shared_units/KvaDate.h"

void registraFinestrePianificazioneOrdini() {
    RegistroFinestre& r = registroFinestre();
    r.registraFinestra(
        "TFormPianificazionePrevisioniVendita",
        [](QWidget* owner) { return new TFormPianificazionePrevisioniVendita(owner); }, Apertura::S);
    r.registraFinestra(
        "TFormGraficoOccupazione",
        [](QWidget* owner) {
            // Opened by name, the chart receives no week, so it starts on the ISO week of the
            // connection's current date.
            auto* f = new TFormGraficoOccupazione(owner);
            const KvaDate::SettimanaIso s = KvaDate::SettimanaDi(ConnessionePrincipale().oggi());
            f->CaricaSettimana(s.settimana, s.anno);
            return f;
        },
        Apertura::S);
    r.registraServizio<TFormGraficoOccupazione::FirmaCaricaSettimana>(
        TFormGraficoOccupazione::ServizioCaricaSettimana, [](QWidget* owner, int settimana, int anno) {
            // Unlike the factories above, which return the window to the registry, the service
            // returns nothing and so shows the window itself.
            auto* f = new TFormGraficoOccupazione(owner);
            f->CaricaSettimana(settimana, anno);
            f->show();
        });
}
