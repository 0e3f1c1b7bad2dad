/*
 * Reads the lists of one customer's orders and the production and deliveries behind them. The
 * order lists go down two ways, order to article to delivery date and article to order to delivery
 * date, and the keys of one level are arguments of the next. SO_RIGHE supplies FROM and WHERE with
 * the aliases r and o and ends inside the WHERE, so a query goes on with AND. SO_EVASA is a
 * subquery tied to the current group of r.
 */
#include "shopfloor/stato/statoOrdini.h"
#include "db/Connection.h"
#include "shopfloor/stato/statoSql.h"

// The customer's selected rows: not cancelled, in the chosen state.
#define SO_RIGHE                                                                                                \
    "  FROM ordini_clienti_righe r JOIN ordini_clienti o ON o.id_ordine_cliente = r.id_ordine_cliente"          \
    " WHERE o.codice_soggetto = CAST(:cliente AS text) AND r.stato_riga IS DISTINCT FROM 2"                     \
    "   AND (CAST(:stato AS integer) = 2 OR coalesce(r.stato_riga, 0) = CAST(:stato AS integer))"

// Delivered quantity of rows like `r`: the customer's delivered rows of the
// same article, revision and description, `%` the extra conditions.
#define SO_EVASA(condizioni)                                                                                    \
    " coalesce((SELECT sum(e.quantita) FROM ordini_clienti_righe e"                                             \
    "   JOIN ordini_clienti eo ON eo.id_ordine_cliente = e.id_ordine_cliente"                                   \
    "  WHERE eo.codice_soggetto = CAST(:cliente AS text) AND e.stato_riga = 1"                                  \
    "    AND e.codice_articolo IS NOT DISTINCT FROM r.codice_articolo"                                          \
    "    AND e.revisione_articolo IS NOT DISTINCT FROM r.revisione_articolo"                                    \
    "    AND e.descrizione_riga IS NOT DISTINCT FROM r.descrizione_riga" condizioni "), 0)"

namespace statoOrdini {

namespace {

// Binds every name the order queries may use; callers then set those they need. The number behind
// stato goes straight into SO_RIGHE: 2 keeps rows of any state but cancelled, another value keeps
// rows whose stato_riga equals it, with NULL counted as 0. Renumbering the enum would change the
// results.
Params soParametri(const QString& cliente, StatoOrdini stato) {
    return {{"cliente", cliente}, {"stato", int(stato)}, {"ordine", QVariant()}, {"articolo", QString()},
            {"revisione", QVariant()}, {"descrizione", QVariant()}};
}

}  // namespace

RowSet clienti(Connection& db) {
    // The customer with the configured company code is left out. IS DISTINCT FROM matters when
    // that setting does not exist: the subquery is then NULL and customers with a code stay
    // listed, while <> would drop them all.
    return db.query(
        "SELECT codice_soggetto, nome_soggetto FROM clienti_fornitori c"
        " WHERE c.cliente AND c.codice_soggetto IS DISTINCT FROM"
        "       (SELECT s.value FROM sys_config_kanvatra s WHERE s.categoria = 'Azienda'"
        "           AND s.sub_categoria = '*' AND s.key = 'Codice')"
        " ORDER BY nome_soggetto, codice_soggetto");
}

RowSet queryOrdini(Connection& db, const QString& cliente, StatoOrdini stato) {
    // EXISTS lists an order once however many of its rows match, where a join would repeat it.
    return db.query(
        "SELECT NULL::text AS carica, t.id_ordine_cliente, t.data_ordine, t.referente, t.riferimento_cliente"
        "  FROM ordini_clienti t"
        " WHERE EXISTS (SELECT 1" SO_RIGHE " AND r.id_ordine_cliente = t.id_ordine_cliente)"
        " ORDER BY t.id_ordine_cliente DESC",
        soParametri(cliente, stato));
}

// A NULL ordine gives the articles of all the customer's orders. The sum in qta_ordine follows the
// chosen state, whereas qta_evasa takes stato_riga 1 whatever the state: with 60 pieces in state 1
// and 40 in state 0, choosing 2 shows 100 ordered and 60 delivered, choosing 0 shows 40 and 60.
// Columns of r used inside SO_EVASA must stay in GROUP BY, or PostgreSQL rejects the query.
RowSet queryArticoli(Connection& db, const QString& cliente, StatoOrdini stato, const QVariant& ordine) {
    Params p = soParametri(cliente, stato);
    p.set("ordine", ordine);
    return db.query(
        "SELECT NULL::text AS carica, r.id_ordine_cliente, r.codice_articolo, r.revisione_articolo,"
        "       r.descrizione_riga," SO_EVASA(" AND e.id_ordine_cliente = r.id_ordine_cliente") " AS qta_evasa,"
        "       sum(r.quantita) AS qta_ordine" SO_RIGHE
        "   AND (CAST(:ordine AS integer) IS NULL OR r.id_ordine_cliente = CAST(:ordine AS integer))"
        " GROUP BY r.id_ordine_cliente, r.codice_articolo, r.revisione_articolo, r.descrizione_riga"
        " ORDER BY r.id_ordine_cliente DESC, r.codice_articolo, r.revisione_articolo, r.descrizione_riga",
        p);
}

// Splits one line of queryArticoli by expected delivery date, the delivered quantity included. A
// NULL revision or description selects the rows that have none, because IS NOT DISTINCT FROM
// treats two NULLs as equal; a NULL ordine is compared with = and gives no rows. Rows without a
// date form their own group, sorted last.
RowSet queryArticoliConsegna(Connection& db, const QString& cliente, StatoOrdini stato, const QVariant& ordine,
                             const QString& articolo, const QVariant& revisione, const QVariant& descrizione) {
    Params p = soParametri(cliente, stato);
    p.set("ordine", ordine);
    p.set("articolo", articolo);
    p.set("revisione", revisione);
    p.set("descrizione", descrizione);
    return db.query(
        "SELECT r.id_ordine_cliente, r.codice_articolo, r.revisione_articolo, r.descrizione_riga,"
        "       r.data_consegna_prevista,"
        SO_EVASA(" AND e.id_ordine_cliente = r.id_ordine_cliente"
                 " AND e.data_consegna_prevista IS NOT DISTINCT FROM r.data_consegna_prevista") " AS qta_evasa,"
        "       sum(r.quantita) AS qta_ordine" SO_RIGHE
        "   AND r.id_ordine_cliente = CAST(:ordine AS integer)"
        "   AND r.codice_articolo IS NOT DISTINCT FROM CAST(:articolo AS text)"
        "   AND r.revisione_articolo IS NOT DISTINCT FROM CAST(:revisione AS integer)"
        "   AND r.descrizione_riga IS NOT DISTINCT FROM CAST(:descrizione AS text)"
        " GROUP BY r.id_ordine_cliente, r.codice_articolo, r.revisione_articolo, r.descrizione_riga,"
        "       r.data_consegna_prevista"
        " ORDER BY r.data_consegna_prevista",
        p);
}

// SO_EVASA gets no order condition, so both quantities add up across the customer's orders: 5
// pieces ordered in one and 7 in another give one line of 12.
RowSet queryArticoli2(Connection& db, const QString& cliente, StatoOrdini stato) {
    return db.query(
        "SELECT NULL::text AS carica, r.codice_articolo, r.revisione_articolo, r.descrizione_riga,"
        SO_EVASA("") " AS qta_evasa, sum(r.quantita) AS qta_ordine" SO_RIGHE
        "   AND r.codice_articolo IS NOT NULL"
        " GROUP BY r.codice_articolo, r.revisione_articolo, r.descrizione_riga"
        " ORDER BY r.codice_articolo, r.revisione_articolo, r.descrizione_riga",
        soParametri(cliente, stato));
}

// Splits one line of queryArticoli2 by order. Plain = is enough for the article, since the level
// above leaves out rows without a code, but revision and description may be NULL there.
RowSet queryOrdini2(Connection& db, const QString& cliente, StatoOrdini stato, const QString& articolo,
                    const QVariant& revisione, const QVariant& descrizione) {
    Params p = soParametri(cliente, stato);
    p.set("articolo", articolo);
    p.set("revisione", revisione);
    p.set("descrizione", descrizione);
    return db.query(
        "SELECT NULL::text AS carica, r.id_ordine_cliente, r.codice_articolo, r.revisione_articolo,"
        "       r.descrizione_riga," SO_EVASA(" AND e.id_ordine_cliente = r.id_ordine_cliente") " AS qta_evasa,"
        "       sum(r.quantita) AS qta_ordine" SO_RIGHE
        "   AND r.codice_articolo = CAST(:articolo AS text)"
        "   AND r.revisione_articolo IS NOT DISTINCT FROM CAST(:revisione AS integer)"
        "   AND r.descrizione_riga IS NOT DISTINCT FROM CAST(:descrizione AS text)"
        " GROUP BY r.id_ordine_cliente, r.codice_articolo, r.revisione_articolo, r.descrizione_riga"
        " ORDER BY r.codice_articolo, r.id_ordine_cliente",
        p);
}

RowSet queryArticoliConsegna2(Connection& db, const QString& cliente, StatoOrdini stato, const QString& articolo,
                              const QVariant& revisione, const QVariant& descrizione, const QVariant& ordine) {
    // The arguments change places here. ordine, revisione and descrizione are all QVariant, so a
    // mix-up would still compile.
    return queryArticoliConsegna(db, cliente, stato, ordine, articolo, revisione, descrizione);
}

// Keeps a selected job order only if it has a row in bolle_di_lavoro and is linked either to an
// order of this customer or to no order at all. The hours come from subqueries, since joining the
// work and log rows would repeat the job order for each of them.
RowSet queryDettaglioCommesse(Connection& db, const QString& cliente, const statoProduzione::Selezione& s) {
    Params p = statoProduzione::parametriSelezione(s, {});
    p.set("cliente", cliente);
    // A total quantity of zero or NULL counts as 100 percent, which avoids a division by zero.
    // Work from 08:00 to 10:00 with a PROD log from 08:00 to 09:30 gives 2 in totale_ore and 1.5
    // in totale_ore_nette; work without an end time adds nothing. ONLY leaves out rows held in
    // tables that inherit from lavorazioni.
    return db.query(
        "WITH" SP_SEL
        "SELECT NULL::text AS apri, c.codice_commessa, c.codice_articolo, c.revisione_articolo, c.data_avvio,"
        "       c.data_chiusura, c.data_avvio_previsto, c.data_chiusura_prevista, c.quantita_prodotta,"
        "       c.quantita_totale,"
        "       CASE WHEN coalesce(c.quantita_totale, 0) = 0 THEN 100"
        "            ELSE c.quantita_prodotta / c.quantita_totale * 100 END AS percentuale,"
        "       (SELECT sum(coalesce(CAST(extract(epoch FROM l.data_ora_fine - l.data_ora_inizio) AS numeric), 0))"
        "               / 3600"
        "          FROM bolle_di_lavoro b JOIN ONLY lavorazioni l ON l.codice_bolla_lavoro = b.codice_bolla_lavoro"
        "         WHERE b.codice_commessa = c.codice_commessa) AS totale_ore,"
        "       (SELECT sum(extract(epoch FROM g.data_ora_fine - g.data_ora_inizio)) / 3600"
        "          FROM bolle_di_lavoro b JOIN ONLY lavorazioni l ON l.codice_bolla_lavoro = b.codice_bolla_lavoro"
        "          JOIN log_lavorazioni g ON g.id_lavorazione = l.id_lavorazione"
        "         WHERE b.codice_commessa = c.codice_commessa AND g.codice_causale_produzione = 'PROD')"
        "         AS totale_ore_nette"
        "  FROM sel JOIN commesse c ON c.codice_commessa = sel.codice_commessa"
        " WHERE EXISTS (SELECT 1 FROM bolle_di_lavoro b WHERE b.codice_commessa = c.codice_commessa)"
        "   AND (EXISTS (SELECT 1 FROM commesse_x_ordini_cliente x"
        "                  JOIN ordini_clienti o ON o.id_ordine_cliente = x.id_ordine_cliente"
        "                 WHERE x.codice_commessa = c.codice_commessa AND o.codice_soggetto = CAST(:cliente AS text))"
        "        OR NOT EXISTS (SELECT 1 FROM commesse_x_ordini_cliente x WHERE x.codice_commessa = c.codice_commessa))"
        " ORDER BY c.codice_commessa",
        p);
}

RowSet queryAttivita(Connection& db, const statoProduzione::Selezione& s, const QString& commessa) {
    // Works on a copy: the other conditions of s still apply and only its commessa is replaced.
    statoProduzione::Selezione una = s;
    una.commessa = commessa;
    return statoProduzione::queryFasi(db, una, {}, true);
}

// Each condition drops out when its parameter is NULL, so a NULL revision means any revision here,
// unlike in queryArticoliConsegna. The customer is not a condition: the caller narrows by order or
// article.
RowSet queryConsegnati(Connection& db, const QVariant& ordine, const QString& articolo, const QVariant& revisione,
                       const statoProduzione::Periodo& p) {
    // The inner joins keep only order rows that point to a delivery note row. A note without
    // packing stays, with a NULL id_packing; one with two packings repeats its rows, so adding up
    // quantita over the result would count them twice.
    return db.query(
        "SELECT d.id_ddt_uscita, d.codice_bolla, d.data_bolla, dr.quantita, k.id_packing"
        "  FROM ordini_clienti_righe r"
        "  JOIN ddt_uscita_righe dr ON dr.id_ddt_uscita = r.id_ddt_uscita AND dr.riga = r.riga_ddt_uscita"
        "  JOIN ddt_uscita d ON d.id_ddt_uscita = dr.id_ddt_uscita"
        "  LEFT JOIN packing k ON k.id_ddt_uscita = d.id_ddt_uscita"
        " WHERE r.stato_riga IS DISTINCT FROM 2"
        "   AND (CAST(:ordine AS integer) IS NULL OR r.id_ordine_cliente = CAST(:ordine AS integer))"
        "   AND (coalesce(CAST(:articolo AS text), '') = '' OR r.codice_articolo = CAST(:articolo AS text))"
        "   AND (CAST(:revisione AS integer) IS NULL OR r.revisione_articolo = CAST(:revisione AS integer))"
        "   AND (CAST(:dal AS date) IS NULL OR d.data_bolla >= CAST(:dal AS date))"
        "   AND (CAST(:al AS date) IS NULL OR d.data_bolla <= CAST(:al AS date))"
        " ORDER BY d.codice_bolla, k.id_packing",
        {{"ordine", ordine}, {"articolo", articolo}, {"revisione", revisione}, {"dal", p.dal}, {"al", p.al}});
}

}  // namespace statoOrdini
