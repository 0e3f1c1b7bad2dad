#include "invoicing/RegistrazioniFatturazione.h"
#include "core/RegistroFinestre.h"
#include "invoicing/TFormFattureVendita.h"
#include "invoicing/note/TFormNoteAccredito.h"
#include "invoicing/TFormStampaElencoFatture.h"

void registraFinestreFatturazione() {
    RegistroFinestre& r = registroFinestre();
    r.registraFinestra(
        "TFormFattureVendita", [](QWidget* owner) { return new TFormFattureVendita(owner); }, Apertura::A);
    r.registraFinestra(
        "TFormNoteAccredito", [](QWidget* owner) { return new TFormNoteAccredito(owner); }, Apertura::A);
    r.registraFinestra(
        "TFormStampaElencoFatture",
        [](QWidget* owner) {
            auto* d = new TFormStampaElencoFatture(owner);
            d->setAttribute(Qt::WA_DeleteOnClose);
            return d;
        },
        Apertura::M);
}
