#include "app/conformita/RigheConformita.h"
#include "core/Gestione.h"
#include "db/Errors.h"
#include "db/TipoDocumento.h"
#include "risorse/persone/ProfiliProfessionali.h"
#include <memory>

// The plant's records two stations may hold: a professional profile saved
// and deleted as the register base does it (the version read before the
// record, the save's guard, the delete under the kind).

namespace {

struct CopiaProfilo {
    DatiProfilo dati;
    QVariant versione;
};

RigaConformita profilo() {
    RigaConformita r;
    r.tipo = profili::TipoProfiloProfessionale.nome();
    r.crea = [](Connection& db) {
        db.exec("INSERT INTO profili_professionali (codice_profilo_professionale, descrizione_profilo)"
                " VALUES ('CONF-PP', 'Profilo di prova')");
        return Params{{"codice_profilo_professionale", QStringLiteral("CONF-PP")}};
    };
    r.carica = [](Connection& db, const Params& k) -> std::any {
        auto c = std::make_shared<CopiaProfilo>();
        const QString codice = k.valore("codice_profilo_professionale").toString();
        c->versione = profili::TipoProfiloProfessionale.leggiVersione(db, codice);
        profili::carica(db, c->dati, codice, false);
        return c;
    };
    r.salva = [](Connection& db, std::any& copia) {
        auto c = std::any_cast<std::shared_ptr<CopiaProfilo>&>(copia);
        if (c->dati.profilo.isEmpty()) throw ERecordModificato();
        c->dati.profilo.setValue(0, "descrizione_profilo", QStringLiteral("Modificato da questa stazione"));
        gestione::SalvataggioGestione s;
        for (const gestione::ParteSalvataggio& p : profili::partiSalvataggio(c->dati)) s.aggiungi(p);
        DatiProfilo* d = &c->dati;
        const auto codice = [d] { return QVariant(d->codice()); };
        s.impostaChiave("codice_profilo_professionale", codice, [codice](UnitOfWork&) { return codice(); });
        s.impostaGuardia(profili::TipoProfiloProfessionale, [d] { return QVariant(d->codiceSalvato()); },
                         &c->versione);
        s.salva(db);
    };
    r.elimina = [](Connection& db, std::any& copia) {
        auto c = std::any_cast<std::shared_ptr<CopiaProfilo>&>(copia);
        profili::TipoProfiloProfessionale.elimina(
            db, QStringLiteral("CONF-PP"), c->versione,
            [](const DocumentoBloccato& d) { profili::elimina(d.uow(), QStringLiteral("CONF-PP")); });
    };
    return r;
}

}  // namespace

QList<RigaConformita> righeConformitaRisorse() { return {profilo()}; }
