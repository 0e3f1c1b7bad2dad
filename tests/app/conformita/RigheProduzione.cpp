#include "app/conformita/RigheConformita.h"
#include "core/Gestione.h"
#include "production/commesse/Commesse.h"
#include "production/ordiniinterni/OrdiniInterni.h"

namespace {

struct CopiaCommessa {
    RowSet commessa;
    RowSet bolle;
};

// A job order of 5 VS-DN20 (revision 0), its bill of materials copied.
RigaConformita commessaDiProduzione() {
    RigaConformita r;
    r.tipo = commesse::TipoCommessa.nome();
    r.crea = [](Connection& db) {
        RowSet c = commesse::leggiCommessa(db, gestione::ChiaveProvvisoria);
        RowSet bolle = commesse::leggiBolle(db, gestione::ChiaveProvvisoria);
        commesse::nuovaCommessa(c);
        const QString codice = commesse::nuovoCodice(db, 2026);
        c.setValue(0, "codice_commessa", codice);
        c.setValue(0, "codice_articolo", "VS-DN20");
        c.setValue(0, "revisione_articolo", 0);
        c.setValue(0, "quantita_totale", QVariant::fromValue(Decimal(5)));
        c.setValue(0, "data_avvio_previsto", QDate(2026, 3, 2));
        c.setValue(0, "data_chiusura_prevista", QDate(2026, 3, 20));
        c.setValue(0, "codice_magazzino", "MAG01");
        commesse::PassiSalvataggio passi;
        passi.necessitaDistinta = true;
        commesse::salva(db, c, bolle, passi);
        return Params{{"codice_commessa", codice}};
    };
    r.carica = [](Connection& db, const Params& k) -> std::any {
        const QString codice = Campo(k.valore("codice_commessa")).asString();
        return CopiaCommessa{commesse::leggiCommessa(db, codice), commesse::leggiBolle(db, codice)};
    };
    r.salva = [](Connection& db, std::any& copia) {
        CopiaCommessa& c = std::any_cast<CopiaCommessa&>(copia);
        c.commessa.setValue(0, "note_commessa", "Modificato da questa stazione");
        const QString codice = commesse::salva(db, c.commessa, c.bolle, {});
        c = CopiaCommessa{commesse::leggiCommessa(db, codice), commesse::leggiBolle(db, codice)};
    };
    r.elimina = [](Connection& db, std::any& copia) {
        const RowSet& c = std::any_cast<CopiaCommessa&>(copia).commessa;
        commesse::elimina(db, c.at(0, "codice_commessa").asString(), c.value(0, "versione"));
    };
    return r;
}

// An internal order of 5 VS-DN20.
RigaConformita ordineInterno() {
    RigaConformita r;
    r.tipo = ordiniInterni::TipoOrdineInterno.nome();
    r.crea = [](Connection& db) {
        DatiOrdineInterno d;
        ordiniInterni::nuovo(db, d, QDate(2026, 3, 2));
        ordiniInterni::aggiungiArticolo(db, d, "VS-DN20", "Valvola", "PZ", 5);
        return Params{{"id_ordine_interno", ordiniInterni::salva(db, d)}};
    };
    r.carica = [](Connection& db, const Params& k) -> std::any {
        DatiOrdineInterno d;
        ordiniInterni::carica(db, d, k.valore("id_ordine_interno"));
        return d;
    };
    r.salva = [](Connection& db, std::any& copia) {
        DatiOrdineInterno& d = std::any_cast<DatiOrdineInterno&>(copia);
        d.testata.setValue(0, "descrizione_ordine", "Modificato da questa stazione");
        ordiniInterni::salva(db, d);
    };
    r.elimina = [](Connection& db, std::any& copia) {
        const DatiOrdineInterno& d = std::any_cast<DatiOrdineInterno&>(copia);
        ordiniInterni::elimina(db, d.id(), d.versione);
    };
    return r;
}

}  // namespace

QList<RigaConformita> righeConformitaProduzione() {
    return {commessaDiProduzione(), ordineInterno()};
}
