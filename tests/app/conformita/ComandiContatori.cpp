#include "app/conformita/RigheConformita.h"
#include "db/Errors.h"
#include "invoicing/creazione/RisultatiCreazione.h"
#include <QDate>
#include <algorithm>

namespace {

// `quante` invoices of CL0001 numbered at the tail of this year's series, as
// a batch run writes them: ids and numbers drawn together, then the headers.
Params fattureInCoda(Connection& db, int quante) {
    UnitOfWork uow(db);
    const RowSet f = db.query(
        "INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno, data_fattura, codice_soggetto,"
        " imponibile, iva, totale)"
        " SELECT nextval('id_fattura_vendita_seq'), CAST(n % 100000 AS integer), :anno, current_date, 'CL0001',"
        "  100, 22, 122 FROM unnest(contatore_preleva('id_fattura_vendita', :anno, :quante)) AS n ORDER BY n"
        " RETURNING id_fattura_vendita",
        {{"anno", QDate::currentDate().year()}, {"quante", quante}});
    uow.commit();
    int primo = f.at(0, "id_fattura_vendita").asInteger(), ultimo = primo;
    for (int i = 1; i < f.rowCount(); ++i) {
        primo = std::min(primo, f.at(i, "id_fattura_vendita").asInteger());
        ultimo = std::max(ultimo, f.at(i, "id_fattura_vendita").asInteger());
    }
    return Params{{"id_fattura_vendita", primo}, {"ultima", ultimo}};
}

// "Elimina Fatture Create" on a run of two invoices. Another station issuing
// the next invoice of the year moves the series on: the run is no longer its
// tail, and its deletion is refused with nothing deleted nor given back.
RigaComando eliminaFattureCreate() {
    RigaComando r;
    r.comando = creazioneFatture::EliminazioneFattureCreate.nome();
    r.crea = [](Connection& db) { return fattureInCoda(db, 2); };
    r.carica = [](Connection& db, const Params& k) -> std::any {
        const RowSet f = db.query("SELECT id_fattura_vendita FROM fatture_vendita"
                                  " WHERE id_fattura_vendita BETWEEN :id_fattura_vendita AND :ultima"
                                  " ORDER BY id_fattura_vendita",
                                  k);
        QList<int> run;
        for (int i = 0; i < f.rowCount(); ++i) run << f.at(i, "id_fattura_vendita").asInteger();
        return run;
    };
    r.esegui = [](Connection& db, std::any& run) {
        if (creazioneFatture::EliminaFattureCreate(db, std::any_cast<QList<int>&>(run)) != 2)
            throw EKvaError("la corsa non è stata eliminata");
    };
    r.cambia = [](Connection& altra, const Params&) { fattureInCoda(altra, 1); };
    r.impronta = [](Connection& db, const Params& k) {
        return db.scalar<QString>(
            "SELECT coalesce((SELECT string_agg(CAST(f AS text), ' ' ORDER BY f.id_fattura_vendita)"
            "   FROM fatture_vendita f WHERE f.id_fattura_vendita BETWEEN :id_fattura_vendita AND :ultima), '')"
            " || ' / ' || (SELECT id_fattura_vendita FROM parametri_contatori WHERE anno = :anno)",
            {{"id_fattura_vendita", k.valore("id_fattura_vendita")},
             {"ultima", k.valore("ultima")},
             {"anno", QDate::currentDate().year()}});
    };
    return r;
}

const RegistraRigheConformita registra([] { return QList<RigaComando>{eliminaFattureCreate()}; });

}  // namespace
