/*
 * Builds and runs the SQL behind the production status lists, turning a selection and a period
 * into one statement per call on the caller's connection and keeping no state between calls. Most
 * statements are assembled at compile time from the shared WITH pieces: selected job orders, then
 * their tickets, then the work records or per-ticket sums, then the machine rows. Each piece reads
 * those before it, so their order in the text must not change. The values travel apart from the
 * text: parametriSelezione gives a full set with neutral defaults, and a function that narrows
 * further overwrites its own entry before querying. The article list, the job-order list and the
 * look-up stand outside this scheme and bind their few values themselves, if they have any.
 */
#include "shopfloor/stato/statoProduzione.h"
#include "db/Connection.h"
#include "shopfloor/stato/statoSql.h"

namespace statoProduzione {

// Two periods go in under separate names. dal and al limit work records, order rows or delivery
// notes, depending on the statement, while avvio_dal and avvio_al limit the job orders themselves
// by planned start. Swapping them would still run but select other rows.
Params parametriSelezione(const Selezione& s, const Periodo& p) {
    // The neutral values match the guards in the SQL: a null passes the "IS NULL OR" tests and an
    // empty string passes the "coalesce(..., '') = ''" tests, so an entry left alone filters
    // nothing. A new placeholder in a shared piece needs its entry here, because the statements
    // take their whole set from this list.
    return {{"articolo", s.articolo}, {"revisione", s.revisione}, {"commessa", s.commessa},
            {"ordine", s.ordine},     {"genera_sn", s.generaSn},  {"dal", p.dal},
            {"al", p.al},             {"bolla", QString()},       {"fase", QVariant()},
            {"risorsa", QString()},   {"id_lavorazione", QVariant()}, {"id_ddt", QVariant()},
            {"per_commessa", false},
            {"avvio_dal", s.avvioPrevisto.dal}, {"avvio_al", s.avvioPrevisto.al}};
}

// Reads the per-ticket sums and groups them by phase, activity name and minutes per piece, so
// tickets of one phase with different unit times stay on separate rows. Tickets are joined to
// their records from the outside: a phase without work in the period is still listed, with null
// good pieces, hours and expected hours.
RowSet queryFasi(Connection& db, const Selezione& s, const Periodo& p, bool perCommessa) {
    Params par = parametriSelezione(s, p);
    // When false, the job-order column becomes null for each ticket, and since the grouping
    // includes that column, equal phases of different job orders merge into one row.
    par.set("per_commessa", perCommessa);
    // Expected hours count good, non-conforming and scrap pieces: at 3 minutes per piece, 18 + 1 +
    // 1 pieces give 3 x 20 / 60 = 1 hour. Time per piece is net hours over good pieces alone: 2
    // net hours for 40 good pieces give 3 minutes.
    return db.query(
        SqlFasi,
        par);
}

// Groups the rows of inn, one per work record and machine row, by phase and machine. A record that
// ran on two machines counts in full under both, so the machine rows of a phase can add up to more
// than the phase's own hours.
RowSet queryRisorse(Connection& db, const Selezione& s, const Periodo& p, const QVariant& fase) {
    Params par = parametriSelezione(s, p);
    // The phase is tested twice in the statement: in rec, so that other phases' records are not
    // read, and again in inn.
    par.set("fase", fase);
    // Time per piece is the plain mean of the records' own values, not weighted by pieces. A
    // record of 10 pieces at 6 minutes and one of 30 at 2 minutes give (6 + 2) / 2 = 4, although
    // the 120 minutes over 40 pieces would give 3. Records without good pieces enter the mean as
    // 0.
    return db.query(
        "WITH" SP_SEL "," SP_BOL "," SP_REC "," SP_INN
        "SELECT i.fase, i.codice_risorsa_tecnologica, t.descrizione_risorsa_tecnologica," SP_AGGREGATI
        "  FROM inn i LEFT JOIN risorse_tecnologiche t ON t.codice_risorsa_tecnologica = i.codice_risorsa_tecnologica"
        " GROUP BY i.fase, i.codice_risorsa_tecnologica, t.descrizione_risorsa_tecnologica"
        " ORDER BY i.fase, i.codice_risorsa_tecnologica",
        par);
}

// Joins the machine rows of inn to the operator rows of the same work record. Two operators on a
// 2-hour record get 2 hours each, so these figures must not be added up across operators. A record
// without an operator row does not appear, while an operator id missing from operatori is kept
// with an empty name.
RowSet queryOperatori(Connection& db, const Selezione& s, const Periodo& p, const QVariant& fase,
                      const QString& risorsa) {
    Params par = parametriSelezione(s, p);
    par.set("fase", fase);
    // Unlike the phase, the machine is not a condition of the shared pieces; it is tested in this
    // statement's own WHERE, after inn has been built.
    par.set("risorsa", risorsa);
    return db.query(
        "WITH" SP_SEL "," SP_BOL "," SP_REC "," SP_INN
        "SELECT i.fase, i.codice_risorsa_tecnologica, o.id_operatore,"
        "       concat_ws(' ', p.cognome_operatore, p.nome_operatore) AS cognome_nome," SP_AGGREGATI
        "  FROM inn i"
        "  JOIN risorse_x_lavorazioni o ON o.id_lavorazione = i.id_lavorazione AND o.id_operatore IS NOT NULL"
        "  LEFT JOIN operatori p ON p.id_operatore = o.id_operatore"
        " WHERE coalesce(CAST(:risorsa AS text), '') = '' OR i.codice_risorsa_tecnologica = CAST(:risorsa AS text)"
        " GROUP BY i.fase, i.codice_risorsa_tecnologica, o.id_operatore, cognome_nome"
        " ORDER BY i.fase, i.codice_risorsa_tecnologica, o.id_operatore",
        par);
}

// Gives one row per ticket of the selection, whatever the period: the period limits the records
// that are summed, not the tickets listed. A ticket without records has null good pieces and
// hours, yet its expected hours still come out as a number, because null good pieces are taken as
// 0 there.
RowSet queryDettagliBolle(Connection& db, const Selezione& s, const Periodo& p) {
    return db.query(
        SqlDettagliBolle,
        parametriSelezione(s, p));
}

// Lists the rows of rec, so a record appears when it started in the period, even if it ended
// later. The ticket is joined again for its minutes per piece, from which the expected hours
// follow.
RowSet queryElencoLavorazioni(Connection& db, const Selezione& s, const Periodo& p, const QString& bolla) {
    Params par = parametriSelezione(s, p);
    // The ticket code acts inside bol, so a ticket outside the selected job orders gives no rows.
    par.set("bolla", bolla);
    // Minutes per piece start from the gross hours already rounded to 3 decimals, so they agree
    // with the hours shown beside them. A record of 100 seconds with one good piece shows 0.028
    // hours and 0.028 x 60 = 1.68 minutes, not 1.667.
    return db.query(
        "WITH" SP_SEL "," SP_BOL "," SP_REC
        "SELECT r.codice_bolla_lavoro, r.id_lavorazione, r.data_ora_inizio, r.data_ora_fine, r.quantita_buoni,"
        "       r.nc AS quantita_nc, r.sc AS quantita_sc, round(r.ore_lorde, 3) AS ore_lavorate,"
        "       round(b.quantita * (r.quantita_buoni + r.nc + r.sc) / 60, 3) AS ore_previste,"
        "       CASE WHEN r.quantita_buoni > 0 THEN round(round(r.ore_lorde, 3) / r.quantita_buoni * 60, 3)"
        "            ELSE 0 END AS tempo_pezzo,"
        "       r.quantita_da_rilavorare, r.rilavorazione, r.note_lavorazione"
        "  FROM rec r JOIN bol b ON b.codice_bolla_lavoro = r.codice_bolla_lavoro"
        " ORDER BY r.codice_bolla_lavoro, r.id_lavorazione",
        par);
}

// Gives one row per log entry, operator and machine of a work record: two operators on one machine
// double its log lines. Entries of every production cause are listed, not just the PROD ones
// counted as net hours. A record needs both an operator row and a machine row to appear. An entry
// with no end has a null interval.
RowSet queryDettagliLavorazioni(Connection& db, const Selezione& s, const Periodo& p,
                                const QVariant& idLavorazione) {
    Params par = parametriSelezione(s, p);
    // The id narrows the records already chosen, so one outside the selection or the period gives
    // no rows. For the interval text, 3725 seconds become "01:02:05": below 36000 seconds (10
    // hours) a leading 0 is added, then come 1 whole hour, 125 / 60 = 2 minutes and 5 seconds.
    par.set("id_lavorazione", idLavorazione);
    // "Intervallo" counts whole hours past 24 ("25:00:00"), so it is written here.
    return db.query(
        "WITH" SP_SEL "," SP_BOL "," SP_REC ","
        " reg AS (SELECT r.codice_bolla_lavoro, g.id_lavorazione, g.data_ora_inizio, g.data_ora_fine,"
        "                g.codice_sospensione,"
        "                floor(extract(epoch FROM g.data_ora_fine - g.data_ora_inizio)) AS secondi"
        "           FROM rec r JOIN log_lavorazioni g ON g.id_lavorazione = r.id_lavorazione"
        "          WHERE CAST(:id_lavorazione AS integer) IS NULL"
        "             OR r.id_lavorazione = CAST(:id_lavorazione AS integer))"
        "SELECT g.codice_bolla_lavoro, g.id_lavorazione,"
        "       concat_ws(' ', p.cognome_operatore, p.nome_operatore) AS operatore,"
        "       m.codice_risorsa_tecnologica, t.descrizione_risorsa_tecnologica, g.data_ora_inizio,"
        "       g.data_ora_fine,"
        "       CASE WHEN g.secondi IS NOT NULL THEN"
        "            CASE WHEN g.secondi < 36000 THEN '0' ELSE '' END || CAST(floor(g.secondi / 3600) AS text)"
        "            || ':' || lpad(CAST(floor(mod(g.secondi, 3600) / 60) AS text), 2, '0')"
        "            || ':' || lpad(CAST(mod(g.secondi, 60) AS text), 2, '0') END AS intervallo,"
        "       coalesce(z.descrizione_sospensione, '') AS descrizione_operazione"
        "  FROM reg g"
        "  JOIN risorse_x_lavorazioni o ON o.id_lavorazione = g.id_lavorazione AND o.id_operatore IS NOT NULL"
        "  JOIN risorse_x_lavorazioni m ON m.id_lavorazione = g.id_lavorazione"
        "       AND m.codice_risorsa_tecnologica IS NOT NULL AND m.id_operatore IS NULL"
        "  LEFT JOIN operatori p ON p.id_operatore = o.id_operatore"
        "  LEFT JOIN risorse_tecnologiche t ON t.codice_risorsa_tecnologica = m.codice_risorsa_tecnologica"
        "  LEFT JOIN sospensioni z ON z.codice_sospensione = g.codice_sospensione"
        " ORDER BY g.codice_bolla_lavoro, g.id_lavorazione, g.data_ora_inizio, operatore",
        par);
}

// Compares estimated, planned, spent and still projected minutes per phase. Tickets without any
// work record drop out, as do those of a repair activity; a ticket with no known activity stays.
// The tab has no period, so an empty one is passed, but the planned-start period of the selection
// still applies through sel.
RowSet queryTempistiche(Connection& db, const Selezione& s) {
    // The needed time projects the pace so far onto the whole quantity: 120 minutes for 40 good
    // pieces of 100 give 40 % done and 120 x 100 / 40 = 300 minutes. Without good pieces it is 0
    // and there is no presumed date. That date is part of the final grouping, so tickets of one
    // phase with different dates stay on separate rows, and it is shown when the group holds a
    // single row. An open record adds its pieces but no minutes.
    return db.query(
        "WITH" SP_SEL "," SP_BOL ","
        " lav AS (SELECT l.codice_bolla_lavoro,"
        "                sum(coalesce(CAST(extract(epoch FROM l.data_ora_fine - l.data_ora_inizio) AS numeric), 0))"
        "                  / 60 AS t_consuntivo, sum(l.quantita_buoni) AS pz_buoni"
        "           FROM ONLY lavorazioni l JOIN bol b ON b.codice_bolla_lavoro = l.codice_bolla_lavoro"
        "          GROUP BY l.codice_bolla_lavoro),"
        " pia AS (SELECT r.codice_bolla_lavoro, sum(r.tempo_di_lavoro) / 60 AS t_pianificato"
        "           FROM risorse_x_bolla_di_lavoro r JOIN bol b ON b.codice_bolla_lavoro = r.codice_bolla_lavoro"
        "          WHERE r.id_operatore IS NULL GROUP BY r.codice_bolla_lavoro),"
        " inn AS (SELECT b.fase, b.quantita_totale, x.quantita * b.quantita_totale AS t_stimato, l.t_consuntivo,"
        "                l.pz_buoni,"
        "                CASE WHEN b.quantita_totale > 0 THEN l.pz_buoni / b.quantita_totale * 100 END AS p_fatti,"
        "                coalesce(p.t_pianificato, 0) AS t_pianificato,"
        "                CASE WHEN l.pz_buoni > 0 THEN l.t_consuntivo * b.quantita_totale / l.pz_buoni"
        "                     ELSE 0 END AS t_occorre, b.data_inizio"
        "           FROM bol b JOIN lav l ON l.codice_bolla_lavoro = b.codice_bolla_lavoro"
        "           LEFT JOIN attivita a ON a.codice_attivita = b.codice_attivita"
        "           LEFT JOIN attivita_x_commessa x ON x.codice_commessa = b.codice_commessa AND x.fase = b.fase"
        "           LEFT JOIN pia p ON p.codice_bolla_lavoro = b.codice_bolla_lavoro"
        "          WHERE NOT coalesce(a.flag_riparazione, false)),"
        " pre AS (SELECT i.*, CASE WHEN i.pz_buoni > 0 THEN"
        "                plan_get_deadline_from_time(CAST(i.t_occorre AS real), i.data_inizio) END AS data_presunta"
        "           FROM inn i)"
        "SELECT fase, sum(quantita_totale) AS quantita_totale, round(sum(t_stimato), 3) AS t_stimato,"
        "       round(sum(t_consuntivo), 3) AS t_consuntivo, sum(pz_buoni) AS pz_buoni,"
        "       round(sum(p_fatti), 3) AS p_fatti, round(sum(t_pianificato), 3) AS t_pianificato,"
        "       round(sum(t_occorre), 3) AS t_occorre,"
        "       CASE WHEN count(*) = 1 THEN data_presunta END AS data_presunta"
        "  FROM pre GROUP BY fase, data_presunta ORDER BY fase, data_presunta",
        parametriSelezione(s, Periodo{}));
}

// Does not go through sel: with a job order set, the rows are those linked to it and the article
// is ignored; otherwise the article decides. Revision, customer order and planned start have no
// effect here.
RowSet queryOrdiniCliente(Connection& db, const Selezione& s, const Periodo& p) {
    // The delivered quantity is summed over the rows in state 1 with the same order, article and
    // description, whatever their date or revision, and nulls match nulls. It therefore repeats:
    // if 60 pieces were delivered and the order has two delivery dates, both rows show 60, and
    // adding the column up would count them twice.
    return db.query(
        "SELECT r.id_ordine_cliente, r.codice_articolo, r.revisione_articolo, r.descrizione_riga,"
        "       r.codice_unita_misura, r.rif_riga, coalesce(e.qta_evasa, 0) AS qta_evasa,"
        "       r.data_consegna_prevista, sum(r.quantita) AS quantita"
        "  FROM ordini_clienti_righe r"
        "  LEFT JOIN LATERAL (SELECT sum(d.quantita) AS qta_evasa FROM ordini_clienti_righe d"
        "        WHERE d.id_ordine_cliente = r.id_ordine_cliente AND d.stato_riga = 1"
        "          AND d.codice_articolo IS NOT DISTINCT FROM r.codice_articolo"
        "          AND d.descrizione_riga IS NOT DISTINCT FROM r.descrizione_riga) e ON true"
        " WHERE r.stato_riga IS DISTINCT FROM 2"
        "   AND CASE WHEN" SP_MODO_COMMESSA
        "            THEN EXISTS (SELECT 1 FROM commesse_x_ordini_cliente x"
        "                          WHERE x.codice_commessa = CAST(:commessa AS text)"
        "                            AND x.id_ordine_cliente = r.id_ordine_cliente AND x.numero_riga = r.numero_riga)"
        "            ELSE r.codice_articolo = CAST(:articolo AS text) END"
        "   AND (CAST(:dal AS date) IS NULL OR r.data_consegna_prevista >= CAST(:dal AS date))"
        "   AND (CAST(:al AS date) IS NULL OR r.data_consegna_prevista <= CAST(:al AS date))"
        " GROUP BY r.id_ordine_cliente, r.codice_articolo, r.revisione_articolo, r.descrizione_riga,"
        "       r.codice_unita_misura, r.rif_riga, e.qta_evasa, r.data_consegna_prevista"
        " ORDER BY r.rif_riga, r.codice_articolo, r.id_ordine_cliente",
        parametriSelezione(s, p));
}

// Sums the stock movements tied to each delivery note, with the period applied to the note's date.
// The job order is known through the material lot, so in job-order mode a movement without a lot
// is left out; in article mode the outer join keeps it.
RowSet queryConsegnati(Connection& db, const Selezione& s, const Periodo& p) {
    // Issues are stored as negative quantities, so the sum is negated: movements of -3 and -2 show
    // 5 delivered. Serial numbers are counted where not null, and shown as 0 when the article's
    // class does not generate them.
    return db.query(
        "SELECT d.id_ddt_uscita, d.codice_bolla, d.data_bolla, d.nome_intestatario,"
        "       -sum(m.quantita_movimento) AS quantita,"
        "       CASE WHEN CAST(:genera_sn AS boolean) THEN count(m.sn) ELSE 0 END AS numero_sn"
        "  FROM ONLY movimenti_magazzino m JOIN ddt_uscita d ON d.id_ddt_uscita = m.id_ddt_uscita"
        "  LEFT JOIN lotti_materiale lm ON lm.id_lotto_materiale = m.id_lotto_materiale"
        " WHERE CASE WHEN" SP_MODO_COMMESSA " THEN lm.codice_commessa = CAST(:commessa AS text)"
        "            ELSE m.codice_articolo = CAST(:articolo AS text) END"
        "   AND (CAST(:dal AS date) IS NULL OR d.data_bolla >= CAST(:dal AS date))"
        "   AND (CAST(:al AS date) IS NULL OR d.data_bolla <= CAST(:al AS date))"
        " GROUP BY d.id_ddt_uscita, d.codice_bolla, d.data_bolla, d.nome_intestatario"
        " ORDER BY d.codice_bolla",
        parametriSelezione(s, p));
}

// Gives one row per movement, with no grouping. The lot is joined strictly here, so a movement
// without a lot is absent in article mode too.
RowSet querySNConsegnati(Connection& db, const Selezione& s, const Periodo& p, const QVariant& idDdt) {
    Params par = parametriSelezione(s, p);
    par.set("id_ddt", idDdt);
    // The closing "2" orders by the serial number by its position in the column list, so a column
    // inserted before it would change the sort.
    return db.query(
        "SELECT d.id_ddt_uscita, CASE WHEN CAST(:genera_sn AS boolean) THEN m.sn ELSE 0 END AS sn"
        "  FROM ONLY movimenti_magazzino m JOIN ddt_uscita d ON d.id_ddt_uscita = m.id_ddt_uscita"
        "  JOIN lotti_materiale lm ON lm.id_lotto_materiale = m.id_lotto_materiale"
        " WHERE CASE WHEN" SP_MODO_COMMESSA " THEN lm.codice_commessa = CAST(:commessa AS text)"
        "            ELSE m.codice_articolo = CAST(:articolo AS text) END"
        "   AND (CAST(:id_ddt AS integer) IS NULL OR d.id_ddt_uscita = CAST(:id_ddt AS integer))"
        "   AND (CAST(:dal AS date) IS NULL OR d.data_bolla >= CAST(:dal AS date))"
        "   AND (CAST(:al AS date) IS NULL OR d.data_bolla <= CAST(:al AS date))"
        " ORDER BY d.id_ddt_uscita, 2",
        par);
}

// Puts together two sources: positive movements booked on a phase, and movements with no phase,
// whose cost is shown under the job order's highest phase. With phases 10, 20 and 30 the latter
// land on 30, as a row of their own beside the one phase 30 may already have. Both leave out
// movements that carry a parent article.
RowSet queryDettagliCosti(Connection& db, const Selezione& s) {
    // UNION pairs columns by position, so the cost columns written out in the second half must
    // keep the order of SP_COSTI; a change there has to be repeated here.
    return db.query(
        "WITH" SP_SEL ","
        " per_fase AS (SELECT m.codice_commessa, m.fase, a.nome_attivita," SP_COSTI
        "           FROM ONLY movimenti_magazzino m JOIN sel ON sel.codice_commessa = m.codice_commessa"
        "           JOIN attivita_x_commessa x ON x.codice_commessa = m.codice_commessa AND x.fase = m.fase"
        "           LEFT JOIN attivita a ON a.codice_attivita = x.codice_attivita"
        "          WHERE m.fase IS NOT NULL AND coalesce(m.codice_articolo_padre, '') = ''"
        "            AND m.quantita_movimento > 0"
        "          GROUP BY m.codice_commessa, m.fase, a.nome_attivita),"
        " senza_fase AS (SELECT m.codice_commessa," SP_COSTI
        "           FROM ONLY movimenti_magazzino m JOIN sel ON sel.codice_commessa = m.codice_commessa"
        "          WHERE m.fase IS NULL AND coalesce(m.codice_articolo_padre, '') = ''"
        "          GROUP BY m.codice_commessa)"
        "SELECT * FROM per_fase"
        " UNION "
        "SELECT f.codice_commessa, u.fase, a.nome_attivita, f.costo_standard_mp, f.costo_ultimo_mp,"
        "       f.costo_standard_mo, f.costo_ultimo_mo, f.costo_standard_oh_fisso, f.costo_ultimo_oh_fisso,"
        "       f.costo_standard_oh_variabile, f.costo_ultimo_oh_variabile"
        "  FROM senza_fase f"
        "  JOIN LATERAL (SELECT x.fase, x.codice_attivita FROM attivita_x_commessa x"
        "                 WHERE x.codice_commessa = f.codice_commessa ORDER BY x.fase DESC LIMIT 1) u ON true"
        "  LEFT JOIN attivita a ON a.codice_attivita = u.codice_attivita"
        " ORDER BY 1, 2",
        parametriSelezione(s, Periodo{}));
}

// Uses sel alone, so the codes are the same job orders the other lists start from, in code order;
// the list is empty when nothing matches.
QStringList codiciCommesse(Connection& db, const Selezione& s) {
    const RowSet r = db.query("WITH" SP_SEL " SELECT codice_commessa FROM sel ORDER BY codice_commessa",
                              parametriSelezione(s, {}));
    QStringList codici;
    for (int i = 0; i < r.rowCount(); ++i) codici << r.at(i, "codice_commessa").asString();
    return codici;
}

// Gives one row per article and revision, with the quantities added over its job orders: two of
// 100 and 50 pieces on the same revision show 150. An article without job orders is kept, with
// null revision and quantities.
RowSet queryListaArticoli(Connection& db, const QString& articolo) {
    return db.query(
        "SELECT NULL::text AS carica, a.codice_articolo, c.revisione_articolo, a.descrizione_articolo,"
        "       a.codice_classe_articolo,"
        "       sum(c.quantita_totale) AS quantita_totale, sum(c.quantita_prodotta) AS quantita_prodotta,"
        "       a.magazzino_destinazione, coalesce(k.genera_sn, false) AS genera_sn"
        "  FROM articoli a"
        "  JOIN classi_articolo k ON k.codice_classe_articolo = a.codice_classe_articolo AND k.genera_distinta"
        "  LEFT JOIN commesse c ON c.codice_articolo = a.codice_articolo"
        " WHERE coalesce(CAST(:articolo AS text), '') = '' OR a.codice_articolo = CAST(:articolo AS text)"
        " GROUP BY a.codice_articolo, c.revisione_articolo, a.descrizione_articolo, a.codice_classe_articolo,"
        "       a.magazzino_destinazione, k.genera_sn"
        " ORDER BY a.codice_articolo, c.revisione_articolo",
        {{"articolo", articolo}});
}

// Has its own sel because it shows further columns of the job order and filters by article and
// code alone. Hours and costs are totalled per job order beforehand, then repeated on each
// planning-link row, so they must not be added up across rows of one job order.
RowSet queryCommesse(Connection& db, const QString& articolo, const QString& commessa) {
    // Hours without records become 0, while costs without movements stay null. The costs come from
    // movements with no phase and no parent article.
    return db.query(
        "WITH sel AS (SELECT c.* FROM commesse c"
        "   WHERE (coalesce(CAST(:articolo AS text), '') = '' OR c.codice_articolo = CAST(:articolo AS text))"
        "     AND (coalesce(CAST(:commessa AS text), '') = '' OR c.codice_commessa = CAST(:commessa AS text))),"
        " ore AS (SELECT b.codice_commessa,"
        "                sum(coalesce(CAST(extract(epoch FROM l.data_ora_fine - l.data_ora_inizio) AS numeric), 0))"
        "                  / 3600 AS lorde,"
        "                sum(coalesce((SELECT sum(extract(epoch FROM g.data_ora_fine - g.data_ora_inizio))"
        "                                FROM log_lavorazioni g WHERE g.id_lavorazione = l.id_lavorazione"
        "                                 AND g.codice_causale_produzione = 'PROD'), 0)) / 3600 AS nette"
        "           FROM sel JOIN bolle_di_lavoro b ON b.codice_commessa = sel.codice_commessa"
        "           JOIN ONLY lavorazioni l ON l.codice_bolla_lavoro = b.codice_bolla_lavoro"
        "          GROUP BY b.codice_commessa),"
        " costi AS (SELECT m.codice_commessa," SP_COSTI
        "           FROM ONLY movimenti_magazzino m JOIN sel ON sel.codice_commessa = m.codice_commessa"
        "          WHERE m.fase IS NULL AND coalesce(m.codice_articolo_padre, '') = ''"
        "          GROUP BY m.codice_commessa)"
        "SELECT NULL::text AS carica, c.codice_articolo, c.revisione_articolo, c.codice_commessa, c.quantita_totale,"
        "       c.quantita_prodotta, c.chiusa, c.data_avvio, c.data_chiusura, c.data_avvio_previsto,"
        "       c.data_chiusura_prevista, l.id_ppp, l.livello_legame,"
        "       round(coalesce(o.lorde, 0), 3) AS totale_ore_lavorate,"
        "       round(coalesce(o.nette, 0), 3) AS totale_ore_nette,"
        "       k.costo_standard_mp, k.costo_standard_mo, k.costo_standard_oh_fisso, k.costo_standard_oh_variabile,"
        "       k.costo_ultimo_mp, k.costo_ultimo_mo, k.costo_ultimo_oh_fisso, k.costo_ultimo_oh_variabile"
        "  FROM sel c"
        "  LEFT JOIN legami_pianificazione l ON l.codice_commessa = c.codice_commessa"
        "  LEFT JOIN ore o ON o.codice_commessa = c.codice_commessa"
        "  LEFT JOIN costi k ON k.codice_commessa = c.codice_commessa"
        " ORDER BY c.codice_articolo, c.codice_commessa, l.livello_legame, l.id_ppp",
        {{"articolo", articolo}, {"commessa", commessa}});
}

// Applies the same class condition as queryListaArticoli, so a code picked here is also found
// there.
RowSet lookupArticoli(Connection& db) {
    return db.query(
        "SELECT a.codice_articolo, a.descrizione_articolo FROM articoli a"
        "  JOIN classi_articolo k ON k.codice_classe_articolo = a.codice_classe_articolo AND k.genera_distinta"
        " ORDER BY a.codice_articolo");
}

}  // namespace statoProduzione
