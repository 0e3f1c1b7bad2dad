/*
 * Hands the window registry one factory for each sales-invoicing window, keyed by its class name,
 * so that a window can be opened by name alone. Each factory passes the owner on to the
 * constructor, and each entry carries its Apertura value.
 */
#include "invoicing/RegistrazioniFatturazione.h"
#include "core/RegistroFinestre.h"
#include "invoicing/TFormFattureVendita.h"
#include "invoicing/note/TFormNoteAccredito.h"
#include "invoicing/provvigioni/TFormCalcoloProvvigioniAgenti.h"
#include "invoicing/provvigioni/TFormGestioneProvvigioniSuOrdini.h"
#include "invoicing/TFormStampaElencoFatture.h"
#include "invoicing/creazione/TFormCreazioneFatture.h"

void registraFinestreFatturazione() {
    RegistroFinestre& r = registroFinestre();
    r.registraFinestra(
        "TFormFattureVendita", [](QWidget* owner) { return new TFormFattureVendita(owner); }, Apertura::A);
    r.registraFinestra(
        "TFormNoteAccredito", [](QWidget* owner) { return new TFormNoteAccredito(owner); }, Apertura::A);
    r.registraFinestra(
        "TFormCalcoloProvvigioniAgenti", [](QWidget* owner) { return new TFormCalcoloProvvigioniAgenti(owner); },
        Apertura::S);
    r.registraFinestra(
        "TFormGestioneProvvigioniSuOrdini",
        [](QWidget* owner) { return new TFormGestioneProvvigioniSuOrdini(owner); }, Apertura::M);
    r.registraFinestra(
        "TFormStampaElencoFatture",
        [](QWidget* owner) {
            auto* d = new TFormStampaElencoFatture(owner);
            // Qt deletes this window when it closes, so a pointer kept from the factory dangles
            // after that and the next opening has to call the factory again.
            d->setAttribute(Qt::WA_DeleteOnClose);
            return d;
        },
        Apertura::M);
    r.registraFinestra(
        "TFormCreazioneFatture", [](QWidget* owner) { return new TFormCreazioneFatture(owner); }, Apertura::S);
}
