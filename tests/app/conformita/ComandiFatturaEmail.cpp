// The e-mail mark of a sales invoice: written whatever the copy (the e-mail
// was sent), so it has no copy to refuse; it waits for the invoice's lock.
#include "app/conformita/RigheConformita.h"
#include "invoicing/FattureVendita.h"
#include "invoicing/SalvataggioFattura.h"

namespace {

RigaComando segnaInviata() {
    struct Copia {
        QVariant id, versione;
    };
    RigaComando r;
    r.comando = fatture::ComandoSegnaInviataEmail.nome();
    r.senzaCopia = true;
    r.crea = [](Connection& db) { return rigaConformitaDi(fatture::TipoFatturaVendita).crea(db); };
    r.carica = [](Connection& db, const Params& k) -> std::any {
        const QVariant id = k.valore("id_fattura_vendita");
        return Copia{id, fatture::TipoFatturaVendita.leggiVersione(db, id)};
    };
    r.esegui = [](Connection& db, std::any& copia) {
        Copia& c = std::any_cast<Copia&>(copia);
        fatture::SegnaInviataEmail(db, c.id, c.versione);
    };
    return r;
}

const RegistraRigheConformita registra([] { return QList<RigaComando>{segnaInviata()}; });

}  // namespace
