/*
 * Closes and reopens job orders, computes their costs and reads the cost tree and the hours
 * worked. The functions keep no state and work on the Connection they are given. Those that write
 * open a UnitOfWork and commit as the last database step, so an exception on the way skips the
 * commit. leggiAlberoCosti supplies the rows that costoTotale adds up and that ricalcolaCosti
 * returns.
 */
#include "production/commesse/ChiusuraCommessa.h"
#include "db/Connection.h"
#include "db/Errors.h"

namespace chiusura {

// A missing or blank setting counts as false. Text that PostgreSQL cannot read as a boolean makes
// the query fail instead.
bool calcolaCostiAllaChiusura(Connection& db) {
    return db.scalar<bool>("SELECT coalesce((SELECT nullif(btrim(value), '')::boolean FROM sys_config_kanvatra"
                           " WHERE categoria = 'COSTI' AND sub_categoria = 'CALCOLO COSTI COMMESSA'"
                           " AND key = 'FLAG_CALCOLA_COSTI_COMMESSA' LIMIT 1), false)");
}

// With 10 produced out of 10 the plain question is returned with 1; with 8 out of 10 the warning
// precedes it and the number is 3. Producing more than the total counts as complete.
Domanda domandaChiusura(const QString& codice, const Decimal& prodotta, const Decimal& totale) {
    const QString domanda = "Confermi la Chiusura della Commessa " + codice + " ?";
    if (prodotta >= totale) return {domanda, 1};
    return {"Attenzione! La commessa non ha raggiunto la quantità totale\r\nLa chiusura di una commessa non completa "
            "può causare calcoli errati sui tempi e costi.\r\n" + domanda,
            3};
}

void chiudiCommessa(Connection& db, const QString& codice, const std::function<void()>& dentro) {
    UnitOfWork uow(db);
    db.exec("SELECT chiudi_commessa(:codice_commessa, current_timestamp)", {{"codice_commessa", codice}});
    // The caller's own work runs after the closing and before the costs, in the same unit of work:
    // if it throws, the closing is not committed either.
    if (dentro) dentro();
    if (calcolaCostiAllaChiusura(db))
        db.query("SELECT * FROM acq.calcolo_costi_commessa(:codice_commessa)", {{"codice_commessa", codice}});
    uow.commit();
}

// True only for an open order whose quantities are exactly equal: 12 produced out of 10 gives
// false. An unknown code or a null quantity also ends as false through coalesce.
bool daProporreChiusura(Connection& db, const QString& codice) {
    return db.scalar<bool>("SELECT coalesce((SELECT (quantita_prodotta = quantita_totale) AND NOT chiusa"
                           " FROM commesse WHERE codice_commessa = :codice_commessa), false)",
                           {{"codice_commessa", codice}});
}

void riapriCommessa(Connection& db, const QString& codice) {
    UnitOfWork uow(db);
    db.exec("UPDATE commesse SET chiusa=false,data_chiusura=null Where codice_commessa=:codice_commessa",
            {{"codice_commessa", codice}});
    uow.commit();
}

RowSet leggiAlberoCosti(Connection& db, const QString& codice) {
    return db.query("SELECT * FROM get_albero_costo_commessa(:codice_commessa,0,0) ORDER BY fase",
                    {{"codice_commessa", codice}});
}

// Takes the first row with a null phase as the order's total and adds its five cost columns: 10,
// 20, 5, 5 and 0 give 40. Without such a row the result is zero.
Decimal costoTotale(const RowSet& albero) {
    for (int i = 0; i < albero.rowCount(); ++i) {
        if (!albero.at(i, "fase").isNull()) continue;
        Decimal t;
        for (const char* c : {"costo_mo", "costo_mp", "costo_ohv", "costo_ohf", "costo_cl"})
            t = t + albero.at(i, c).asDecimal();
        return t;
    }
    return Decimal();
}

RowSet ricalcolaCosti(Connection& db, const QString& codice, bool chiusa) {
    if (!chiusa) throw EKvaValidation("Impossibile valorizzare commessa non chiusa");
    UnitOfWork uow(db);
    db.query("SELECT * FROM acq.calcolo_costi_commessa(:codice_commessa)", {{"codice_commessa", codice}});
    RowSet albero = leggiAlberoCosti(db, codice);
    // Thrown before the commit, so a calculation that yields no tree is not kept.
    if (albero.isEmpty()) throw EKvaValidation("Valorizzazione non riuscita, controllare lavorazioni commessa");
    uow.commit();
    return albero;
}

// The interval is turned into seconds and divided by 3600, so 5400 seconds give 1.5 hours. Work
// without an end time is left out of the sum, and an order with no finished work has null hours.
RowSet leggiOreCommessa(Connection& db, const QString& codice) {
    return db.query("SELECT c.codice_commessa, c.descrizione_commessa, c.data_avvio, c.data_chiusura,"
                    " (SELECT sum(extract(epoch FROM l.data_ora_fine - l.data_ora_inizio)) / 3600"
                    "    FROM lavorazioni l JOIN bolle_di_lavoro b USING (codice_bolla_lavoro)"
                    "   WHERE b.codice_commessa = c.codice_commessa) AS totale_ore_lavorate"
                    " FROM commesse c WHERE c.codice_commessa = :codice_commessa",
                    {{"codice_commessa", codice}});
}

// EXISTS keeps only the work with at least one operator, and unlike a join does not repeat a row
// when there are several.
RowSet leggiDettaglioLavorazioni(Connection& db, const QString& bolla) {
    return db.query("SELECT l.id_lavorazione, l.codice_bolla_lavoro, l.data_ora_inizio, l.data_ora_fine,"
                    " l.quantita_buoni, l.quantita_scarti, l.note_lavorazione, l.quantita_da_rilavorare,"
                    " get_operatori_x_lavorazioni(l.id_lavorazione) AS operatore,"
                    " extract(epoch FROM l.data_ora_fine - l.data_ora_inizio) / 3600 AS totale_ore_lavorate"
                    " FROM lavorazioni l WHERE l.codice_bolla_lavoro = :bolla"
                    " AND EXISTS (SELECT 1 FROM risorse_x_lavorazioni r JOIN operatori o USING (id_operatore)"
                    "   WHERE r.id_lavorazione = l.id_lavorazione)"
                    " ORDER BY l.codice_bolla_lavoro, l.id_lavorazione",
                    {{"bolla", bolla}});
}

}  // namespace chiusura
