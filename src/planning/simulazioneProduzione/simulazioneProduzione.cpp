/*
 * Computes material needs in SQL and narrows the outcome in memory. Needs pile up as unsummed rows
 * in a TEMP table that PostgreSQL shows only to its own session, so creaTabella, caricaFabbisogni,
 * risultati and eliminaTabella must share one connection. caricaFabbisogni appends, so without
 * svuota before a recalculation the old needs would be added to the new ones. filtra works on a
 * copy of the full result, so a change of filter needs no new query.
 */
#include "planning/simulazioneProduzione/simulazioneProduzione.h"
#include "db/Connection.h"
#include "db/Errors.h"

namespace simulazioneProduzione {

void creaTabella(Connection& db) {
    db.exec("CREATE TEMP TABLE lista_articoli_x_prodotto( codice_articolo character varying(20),"
            " revisione_articolo integer NOT NULL, quantita_necessaria numeric(14,4) NOT NULL )");
}

void eliminaTabella(Connection& db) { db.exec("DROP TABLE lista_articoli_x_prodotto"); }

void svuota(Connection& db) { db.exec("DELETE FROM lista_articoli_x_prodotto"); }

RowSet articoliVuoti(Connection& db) {
    // WHERE false returns no rows, while the casts still give the list its typed columns.
    return db.query("SELECT CAST(NULL AS varchar(20)) AS codice_articolo,"
                    " CAST(NULL AS varchar(100)) AS descrizione_articolo, CAST(NULL AS integer) AS revisione,"
                    " CAST(NULL AS integer) AS quantita WHERE false");
}

void caricaFabbisogni(Connection& db, const RowSet& articoli) {
    for (int i = 0; i < articoli.rowCount(); ++i) {
        const QVariant quantita = articoli.value(i, "quantita");
        if (quantita.isNull() || articoli.at(i, "quantita").asInteger() < 1) throw EKvaValidation(MessaggioQuantita);
        // A component used 2.5 times by an article listed with quantity 3 is written as 7.5. A
        // NULL component revision becomes 0 because the column is NOT NULL. If several bills
        // match, the lowest id_distinta is taken.
        db.exec("INSERT INTO lista_articoli_x_prodotto (codice_articolo, revisione_articolo, quantita_necessaria)"
                " SELECT r.codice_articolo, coalesce(r.revisione_articolo, 0), r.quantita * CAST(:quantita AS integer)"
                "   FROM articoli_x_distinta_base r"
                "  WHERE r.id_distinta = (SELECT d.id_distinta FROM distinta_base d"
                "                          WHERE d.codice_articolo = :articolo"
                "                            AND d.revisione_articolo = CAST(:revisione AS integer)"
                "                          ORDER BY d.id_distinta LIMIT 1)",
                {{"articolo", articoli.value(i, "codice_articolo")},
                 {"revisione", articoli.value(i, "revisione")},
                 {"quantita", quantita}});
    }
}

RowSet risultati(Connection& db) {
    // Needs of 7.5 and 2.5 for the same component and revision become 10; a stock of exactly 10 is
    // enough.
    return db.query(
        "SELECT t.codice_articolo, t.revisione_articolo, t.quantita AS quantita_necessaria,"
        "       get_giacenza_articolo(t.codice_articolo, t.revisione_articolo) AS giacenza_magazzino,"
        "       get_giacenza_articolo(t.codice_articolo, t.revisione_articolo) >= t.quantita AS realizzabile"
        "  FROM (SELECT codice_articolo, revisione_articolo, sum(quantita_necessaria) AS quantita"
        "          FROM lista_articoli_x_prodotto GROUP BY codice_articolo, revisione_articolo) t"
        " ORDER BY t.codice_articolo, t.revisione_articolo");
}

Filtro filtro(bool sufficiente, bool insufficiente, Filtro precedente) {
    if (sufficiente && insufficiente) return Filtro::Nessuno;
    if (sufficiente) return Filtro::SoloSufficienti;
    if (insufficiente) return Filtro::SoloInsufficienti;
    return precedente;
}

RowSet filtra(const RowSet& tutti, Filtro f) {
    RowSet esito(tutti.colonne());
    for (int i = 0; i < tutti.rowCount(); ++i) {
        const bool realizzabile = tutti.at(i, "realizzabile").asBoolean();
        if ((f == Filtro::SoloSufficienti && !realizzabile) || (f == Filtro::SoloInsufficienti && realizzabile))
            continue;
        const int r = esito.appendRow();
        for (int c = 0; c < tutti.columnCount(); ++c) esito.setValue(r, c, tutti.value(i, c));
    }
    // Appended rows would otherwise count as pending inserts, though they are only copies.
    esito.commitUpdates();
    return esito;
}

}  // namespace simulazioneProduzione
