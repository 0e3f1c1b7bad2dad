/*
 * Builds the conformity entries for a production job order, an internal order and a production
 * pick, and appends those of righeConformitaDistinte. The job order and the pick share
 * nuovaCommessaDiProva, because a pick is generated from a job order. The entries differ in how
 * the copy stays current after a save: the job order is read again in full, the pick rereads its
 * version, and the internal order relies on what its own save does to the data passed in.
 */
#include "app/conformita/RigheConformita.h"
#include "core/Gestione.h"
#include "production/commesse/Commesse.h"
#include "production/ordiniinterni/OrdiniInterni.h"
#include "shopfloor/prelievi/PrelievoMateriali.h"

namespace {

struct CopiaCommessa {
    RowSet commessa;
    RowSet bolle;
};

// A job order of 5 VS-DN20 (revision 0), its bill of materials copied.
QString nuovaCommessaDiProva(Connection& db) {
    // Both rowsets are read under the provisional key, then filled for a job order that has no
    // stored code yet.
    RowSet c = commesse::leggiCommessa(db, gestione::ChiaveProvvisoria);
    RowSet bolle = commesse::leggiBolle(db, gestione::ChiaveProvvisoria);
    // This runs before the fields are set, so the sample's values win over whatever it puts in row
    // 0.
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
    // This flag asks the save for the bill of materials. The later save in commessaDiProduzione
    // passes empty steps and so does not ask for it again.
    passi.necessitaDistinta = true;
    commesse::salva(db, c, bolle, passi);
    return codice;
}

RigaConformita commessaDiProduzione() {
    RigaConformita r;
    r.tipo = commesse::TipoCommessa.nome();
    r.crea = [](Connection& db) { return Params{{"codice_commessa", nuovaCommessaDiProva(db)}}; };
    r.carica = [](Connection& db, const Params& k) -> std::any {
        const QString codice = Campo(k.valore("codice_commessa")).asString();
        return CopiaCommessa{commesse::leggiCommessa(db, codice), commesse::leggiBolle(db, codice)};
    };
    r.salva = [](Connection& db, std::any& copia) {
        CopiaCommessa& c = std::any_cast<CopiaCommessa&>(copia);
        c.commessa.setValue(0, "note_commessa", "Modificato da questa stazione");
        const QString codice = commesse::salva(db, c.commessa, c.bolle, {});
        // The whole copy is read again under the code returned by the save, so its version and
        // rows match what is stored. Without this, a following save or delete would present the
        // version from before.
        c = CopiaCommessa{commesse::leggiCommessa(db, codice), commesse::leggiBolle(db, codice)};
    };
    r.elimina = [](Connection& db, std::any& copia) {
        const RowSet& c = std::any_cast<CopiaCommessa&>(copia).commessa;
        commesse::elimina(db, c.at(0, "codice_commessa").asString(), c.value(0, "versione"));
    };
    // The sample adds no work note of its own, so the row change is an insert tied to the job
    // order through :id, not an update of an existing row.
    r.cambiaRiga = scriveSulDocumento("codice_commessa", "INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa)"
                                   " VALUES ('CONF-1', :id)");
    return r;
}

// An internal order of 5 VS-DN20.
RigaConformita ordineInterno() {
    RigaConformita r;
    r.tipo = ordiniInterni::TipoOrdineInterno.nome();
    r.crea = [](Connection& db) {
        DatiOrdineInterno d;
        // The order data is set up first, because the article is then added to that same object.
        ordiniInterni::nuovo(db, d, QDate(2026, 3, 2));
        ordiniInterni::aggiungiArticolo(db, d, "VS-DN20", "Valvola", "PZ", 5);
        return Params{{"id_ordine_interno", ordiniInterni::salva(db, d)}};
    };
    r.carica = [](Connection& db, const Params& k) -> std::any {
        // The data is returned by value, so the std::any owns its copy and salva edits it through
        // a reference.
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
    r.cambiaRiga = toccaUnaRiga("id_ordine_interno", "ordini_interni_righe", "numero_riga");
    return r;
}

namespace pm = prelievoMateriali;

// The pick of that job order for the office area, into the main warehouse.
RigaConformita prelievoDiProduzione() {
    RigaConformita r;
    r.tipo = pm::TipoPrelievo.nome();
    r.crea = [](Connection& db) {
        pm::Testata t;
        // A fresh job order is created on each call, and the pick's quantity of 5 equals that
        // order's total.
        t.codiceCommessa = nuovaCommessaDiProva(db);
        t.codiceArea = "OFF";
        t.magazzinoDestinazione = "MAG01";
        t.quantitaProduzione = Decimal(5);
        return Params{{"id_prelievo", pm::generaLista(db, t, {})}};
    };
    r.carica = [](Connection& db, const Params& k) -> std::any {
        const int id = Campo(k.valore("id_prelievo")).asInteger();
        // The header is rebuilt from the stored pick. The production quantity is not among the
        // columns read, so it keeps its default until salva sets it.
        const RowSet p = db.query("SELECT codice_commessa, codice_area_destinazione, codice_magazzino_destinazione"
                                  " FROM prelievi_x_produzione WHERE id_prelievo = :id",
                                  {{"id", id}});
        pm::Testata t;
        t.idPrelievo = id;
        t.versione = pm::versionePrelievo(db, id);
        t.codiceCommessa = p.at(0, "codice_commessa").asString();
        t.codiceArea = p.at(0, "codice_area_destinazione").asString();
        t.magazzinoDestinazione = p.at(0, "codice_magazzino_destinazione").asString();
        return t;
    };
    r.salva = [](Connection& db, std::any& copia) {
        pm::Testata& t = std::any_cast<pm::Testata&>(copia);
        // The quantity goes from 5 to 7, so the list generated by this save is asked for a
        // different production than the stored one.
        t.quantitaProduzione = Decimal(7);
        // This is the same call that creates a pick, but here the header carries an idPrelievo and
        // a version, which crea leaves at their defaults.
        pm::generaLista(db, t, {});
        // generaLista returns the pick's id, not its version, so the version is read separately
        // for the next save or delete from this copy.
        t.versione = pm::versionePrelievo(db, t.idPrelievo);
    };
    r.elimina = [](Connection& db, std::any& copia) {
        const pm::Testata& t = std::any_cast<pm::Testata&>(copia);
        pm::eliminaPrelievo(db, t.idPrelievo, t.versione);
    };
    return r;
}

}  // namespace

QList<RigaConformita> righeConformitaProduzione() {
    // The list type is spelled out because a bare braced list cannot be the left operand of +.
    return QList<RigaConformita>{commessaDiProduzione(), ordineInterno(), prelievoDiProduzione()} +
           righeConformitaDistinte();
}
