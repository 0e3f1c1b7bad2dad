/*
 * Loads the spooler register and writes back two of its descriptive columns. A changed row is
 * found through the :OLD_ values of id_spooler and driver_stampa, so rows passed to scrivi need
 * both columns as leggi read them.
 */
#include "core/querybuilder/ListaSpooler.h"
#include "db/Connection.h"

namespace listaSpooler {

RowSet leggi(Connection& db) {
    return db.query(
        "SELECT * "
        "FROM public.lista_spooler "
        "ORDER BY id_spooler ASC, driver_stampa ASC");
}

void scrivi(Connection& db, RowSet& righe) {
    // Spoolers are added and removed by the spooler programs only.
    const UpdateSql sql{
        .insertSql = {},
        .modifySql =
            "update lista_spooler set"
            "  locazione_spooler = :locazione_spooler,"
            "  descrizione_spooler = :descrizione_spooler "
            "where"
            "  id_spooler = :OLD_id_spooler and"
            "  driver_stampa = :OLD_driver_stampa",
        .deleteSql = {},
    };
    righe.applyUpdates(db, sql);
}

}  // namespace listaSpooler
