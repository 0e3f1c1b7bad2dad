#include "app/conformita/RigheConformita.h"
#include "sales/fattibilita/Fattibilita.h"

namespace {

RigaConformita richiestaFattibilita() {
    RigaConformita r;
    r.tipo = fattibilita::TipoRichiestaFattibilita.nome();
    r.crea = [](Connection& db) {
        RowSet p = fattibilita::Nuova(db);
        const QVariant operatore = db.scalarValue("SELECT min(id_operatore) FROM operatori");
        p.setValue(0, "codice_soggetto", "CL0001");
        p.setValue(0, "utente_richiesta", operatore);
        p.setValue(0, "utente_parere_tecnico", operatore);
        p.setValue(0, "nome_prodotto", "Valvola speciale");
        return Params{{"id_progetto", fattibilita::Salva(db, p)}};
    };
    r.carica = [](Connection& db, const Params& k) -> std::any {
        return fattibilita::Leggi(db, k.valore("id_progetto"));
    };
    r.salva = [](Connection& db, std::any& copia) {
        RowSet& p = std::any_cast<RowSet&>(copia);
        p.setValue(0, "oggetto", "Modificato da questa stazione");
        fattibilita::Salva(db, p);
    };
    r.elimina = [](Connection& db, std::any& copia) {
        const RowSet& p = std::any_cast<RowSet&>(copia);
        fattibilita::Elimina(db, p.at(0, "id_progetto").asInteger(), p.value(0, "versione"));
    };
    return r;
}

}  // namespace

QList<RigaConformita> righeConformitaVendite() {
    return {richiestaFattibilita()};
}
