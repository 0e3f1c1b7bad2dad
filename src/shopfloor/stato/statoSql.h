#pragma once
#include "db/Params.h"
#include "shopfloor/stato/statoProduzione.h"

// Shared pieces of the statements, joined at compile time (the text stays a
// literal of the program; every value is a parameter).

// The selected job orders.
#define SP_SEL                                                                                                  \
    " sel AS (SELECT c.codice_commessa, c.codice_articolo, c.quantita_totale FROM commesse c"                   \
    "   WHERE (coalesce(CAST(:articolo AS text), '') = '' OR c.codice_articolo = CAST(:articolo AS text))"     \
    "     AND (CAST(:revisione AS integer) IS NULL OR c.revisione_articolo = CAST(:revisione AS integer))"     \
    "     AND (coalesce(CAST(:commessa AS text), '') = '' OR c.codice_commessa = CAST(:commessa AS text))"     \
    "     AND (CAST(:ordine AS integer) IS NULL OR EXISTS (SELECT 1 FROM commesse_x_ordini_cliente x"           \
    "          WHERE x.codice_commessa = c.codice_commessa AND x.id_ordine_cliente = CAST(:ordine AS integer)))"      \
    "     AND (CAST(:avvio_dal AS date) IS NULL OR c.data_avvio_previsto >= CAST(:avvio_dal AS date))"          \
    "     AND (CAST(:avvio_al AS date) IS NULL OR c.data_avvio_previsto <= CAST(:avvio_al AS date)))"

// Their tickets (one ticket when :bolla is given). Read in place by every
// statement that names it: a materialised list would hide the tables'
// statistics from the joins on the ticket, and the planner would misjudge
// them by orders of magnitude.
#define SP_BOL                                                                                                  \
    " bol AS NOT MATERIALIZED ("                                                                                \
    "        SELECT b.codice_bolla_lavoro, b.codice_commessa, b.fase, b.codice_attivita, b.quantita,"             \
    "               b.data_inizio_prevista, b.data_fine_prevista, b.data_inizio, b.data_fine,"                   \
    "               b.codice_risorsa_tecnologica_associata, s.codice_articolo, s.quantita_totale"                \
    "          FROM bolle_di_lavoro b JOIN sel s ON s.codice_commessa = b.codice_commessa"                        \
    "         WHERE coalesce(CAST(:bolla AS text), '') = '' OR b.codice_bolla_lavoro = CAST(:bolla AS text))"

// A work record `l` of ticket `b` started in the period, of the phase when
// :fase is given (the statements that name one keep only its rows, so its
// records alone are read and grouped).
#define SP_NEL_PERIODO                                                                                          \
    " (CAST(:dal AS date) IS NULL OR l.data_ora_inizio >= CAST(:dal AS date))"                                  \
    " AND (CAST(:al AS date) IS NULL OR l.data_ora_inizio <= CAST(:al AS date))"                                \
    " AND (CAST(:fase AS integer) IS NULL OR b.fase = CAST(:fase AS integer))"

// The non-conforming and scrap quantities moved by the tickets' records of
// the period (only movements into those stores are read), to be grouped per
// record or per ticket.
#define SP_NC_SC                                                                                                \
    " sum(m.quantita_movimento) FILTER (WHERE g.magazzino_non_conformi) AS nc,"                                 \
    " sum(m.quantita_movimento) FILTER (WHERE g.magazzino_zona_franca) AS sc"                                   \
    " FROM bol b JOIN ONLY lavorazioni l ON l.codice_bolla_lavoro = b.codice_bolla_lavoro"                      \
    " JOIN ONLY movimenti_magazzino m ON m.id_lavorazione = l.id_lavorazione"                                   \
    " JOIN magazzini g ON g.codice_magazzino = m.codice_magazzino"                                              \
    "      AND (g.magazzino_non_conformi OR g.magazzino_zona_franca)"                                           \
    " WHERE" SP_NEL_PERIODO

// A work record `l`'s gross hours.
#define SP_ORE_LORDE " coalesce(CAST(extract(epoch FROM l.data_ora_fine - l.data_ora_inizio) AS numeric), 0) / 3600"

// Their work records started in the period, each once with its gross and
// net hours and its non-conforming and scrap quantities. The net hours are
// divided per record, as the figures have always been rounded; the logs'
// intervals are summed before they are turned into seconds, the same number
// for a far lighter sum. Logs and movements are grouped per record over the
// selection's records and joined to them, not looked up record by record;
// joined to the record table itself, so that the planner judges the joins by
// its statistics.
#define SP_REC                                                                                                  \
    " rec AS (SELECT l.id_lavorazione, l.codice_bolla_lavoro, l.data_ora_inizio, l.data_ora_fine,"              \
    "               l.quantita_buoni, l.quantita_scarti, l.quantita_da_rilavorare, l.rilavorazione,"             \
    "               l.note_lavorazione," SP_ORE_LORDE " AS ore_lorde,"                                          \
    "               coalesce(n.secondi, 0) / 3600 AS ore_nette, coalesce(q.nc, 0) AS nc, coalesce(q.sc, 0) AS sc" \
    "          FROM bol b JOIN ONLY lavorazioni l ON l.codice_bolla_lavoro = b.codice_bolla_lavoro"              \
    "          LEFT JOIN (SELECT p.id_lavorazione,"                                                              \
    "                            extract(epoch FROM sum(p.data_ora_fine - p.data_ora_inizio)) AS secondi"        \
    "                       FROM bol b JOIN ONLY lavorazioni l ON l.codice_bolla_lavoro = b.codice_bolla_lavoro" \
    "                       JOIN log_lavorazioni p ON p.id_lavorazione = l.id_lavorazione"                       \
    "                      WHERE p.codice_causale_produzione = 'PROD' AND" SP_NEL_PERIODO                        \
    "                      GROUP BY p.id_lavorazione) n ON n.id_lavorazione = l.id_lavorazione"                  \
    "          LEFT JOIN (SELECT m.id_lavorazione," SP_NC_SC " GROUP BY m.id_lavorazione) q"                     \
    "               ON q.id_lavorazione = l.id_lavorazione"                                                      \
    "         WHERE" SP_NEL_PERIODO ")"

// A ticket's figures summed over its records (NULL without records but nc
// and sc, which are summed per ticket straight from the movements). The
// records are grouped with their PROD logs once each, as SP_REC counts them:
// the net hours divided per record.
#define SP_TIC                                                                                                  \
    " tic AS (SELECT b.codice_bolla_lavoro, b.codice_commessa, b.codice_articolo, b.fase, b.codice_attivita,"   \
    "               b.quantita, b.quantita_totale, b.data_inizio_prevista, b.data_fine_prevista,"                \
    "               b.data_inizio, b.data_fine, b.codice_risorsa_tecnologica_associata,"                         \
    "               r.buoni, coalesce(q.nc, 0) AS nc, coalesce(q.sc, 0) AS sc, r.ore_lorde, r.ore_nette"         \
    "          FROM bol b"                                                                                       \
    "          LEFT JOIN (SELECT x.codice_bolla_lavoro, sum(x.quantita_buoni) AS buoni,"                         \
    "                            sum(x.ore_lorde) AS ore_lorde, sum(x.ore_nette) AS ore_nette"                   \
    "                       FROM (SELECT l.codice_bolla_lavoro, l.quantita_buoni," SP_ORE_LORDE " AS ore_lorde," \
    "                                    coalesce(extract(epoch FROM sum(p.data_ora_fine - p.data_ora_inizio)), 0)" \
    "                                      / 3600 AS ore_nette"                                                  \
    "                               FROM bol b JOIN ONLY lavorazioni l"                                          \
    "                                 ON l.codice_bolla_lavoro = b.codice_bolla_lavoro"                          \
    "                               LEFT JOIN log_lavorazioni p ON p.id_lavorazione = l.id_lavorazione"          \
    "                                    AND p.codice_causale_produzione = 'PROD'"                               \
    "                              WHERE" SP_NEL_PERIODO                                                         \
    "                              GROUP BY l.id_lavorazione) x"                                                 \
    "                      GROUP BY x.codice_bolla_lavoro) r"                                                    \
    "               ON r.codice_bolla_lavoro = b.codice_bolla_lavoro"                                            \
    "          LEFT JOIN (SELECT l.codice_bolla_lavoro," SP_NC_SC " GROUP BY l.codice_bolla_lavoro) q"           \
    "               ON q.codice_bolla_lavoro = b.codice_bolla_lavoro)"

// One row per record and machine row: gross hours and theoretical hours to
// 3 decimals, minutes per piece from the rounded gross hours.
#define SP_INN                                                                                                  \
    " inn AS (SELECT b.fase, x.codice_risorsa_tecnologica, r.id_lavorazione, r.quantita_buoni, r.nc, r.sc,"     \
    "               r.quantita_da_rilavorare, round(r.ore_lorde, 3) AS ore3,"                                   \
    "               round(b.quantita * (r.quantita_buoni + r.quantita_scarti) / 60, 3) AS teoriche,"             \
    "               CASE WHEN r.quantita_buoni > 0 THEN round(r.ore_lorde, 3) / r.quantita_buoni * 60"           \
    "                    ELSE 0 END AS minuti_pezzo"                                                             \
    "          FROM bol b JOIN rec r ON r.codice_bolla_lavoro = b.codice_bolla_lavoro"                           \
    "          JOIN risorse_x_lavorazioni x ON x.id_lavorazione = r.id_lavorazione"                              \
    "               AND x.codice_risorsa_tecnologica IS NOT NULL AND x.id_operatore IS NULL"                     \
    "         WHERE CAST(:fase AS integer) IS NULL OR b.fase = CAST(:fase AS integer))"

#define SP_AGGREGATI                                                                                            \
    " count(*) AS numero_lavorazioni, sum(i.quantita_buoni) AS quantita_buoni, sum(i.nc) AS quantita_nc,"       \
    " sum(i.sc) AS quantita_sc, sum(i.quantita_da_rilavorare) AS quantita_da_rilavorare,"                       \
    " sum(i.ore3) AS ore_lavorate, sum(i.teoriche) AS ore_previste,"                                            \
    " round(sum(i.minuti_pezzo) / count(*), 3) AS tempo_pezzo"

// Job-order mode: the article-or-job-order condition follows the job order,
// otherwise the article.
#define SP_MODO_COMMESSA " coalesce(CAST(:commessa AS text), '') <> ''"

#define SP_COSTI                                                                                                \
    " sum(m.costo_standard_mp) AS costo_standard_mp, sum(m.costo_ultimo_mp) AS costo_ultimo_mp,"                \
    " sum(m.costo_standard_mo) AS costo_standard_mo, sum(m.costo_ultimo_mo) AS costo_ultimo_mo,"                \
    " sum(m.costo_standard_oh_fisso) AS costo_standard_oh_fisso,"                                               \
    " sum(m.costo_ultimo_oh_fisso) AS costo_ultimo_oh_fisso,"                                                   \
    " sum(m.costo_standard_oh_variabile) AS costo_standard_oh_variabile,"                                       \
    " sum(m.costo_ultimo_oh_variabile) AS costo_ultimo_oh_variabile"


namespace statoProduzione {
// The statements of the phases and tickets lists.
inline constexpr const char SqlFasi[] =
        "WITH" SP_SEL "," SP_BOL "," SP_TIC
        "SELECT CASE WHEN :per_commessa THEN t.codice_commessa END AS codice_commessa, t.fase,"
        "       a.nome_attivita, t.quantita, sum(t.buoni) AS quantita_buoni, sum(t.nc) AS quantita_nc,"
        "       sum(t.sc) AS quantita_sc, sum(t.quantita_totale) AS quantita_pianificata,"
        "       round(sum(t.ore_lorde), 3) AS ore_lavorate, round(sum(t.ore_nette), 3) AS ore_nette,"
        "       round(t.quantita * (sum(t.buoni) + sum(t.nc) + sum(t.sc)) / 60, 3) AS ore_previste,"
        "       CASE WHEN sum(t.buoni) > 0 THEN round(sum(t.ore_nette) / sum(t.buoni) * 60, 3)"
        "            WHEN sum(t.buoni) IS NOT NULL THEN 0 END AS tempo_pezzo"
        "  FROM tic t LEFT JOIN attivita a ON a.codice_attivita = t.codice_attivita"
        " GROUP BY 1, t.fase, a.nome_attivita, t.quantita"
        " ORDER BY 1, t.fase, a.nome_attivita";
inline constexpr const char SqlDettagliBolle[] =
        "WITH" SP_SEL "," SP_BOL "," SP_TIC
        "SELECT t.codice_bolla_lavoro, t.fase, a.nome_attivita, t.data_inizio, t.data_fine_prevista,"
        "       t.buoni AS quantita_buoni, t.nc AS quantita_nc, t.sc AS quantita_sc, t.quantita_totale,"
        "       round(t.ore_lorde, 3) AS ore_lavorate, round(t.ore_nette, 3) AS ore_nette,"
        "       round(t.quantita * (coalesce(t.buoni, 0) + t.nc + t.sc) / 60, 3) AS ore_previste,"
        "       CASE WHEN t.buoni > 0 THEN round(t.ore_nette / t.buoni * 60, 3) ELSE 0 END AS tempo_pezzo,"
        "       x.codice_classe_risorsa, t.codice_risorsa_tecnologica_associata, t.data_inizio_prevista,"
        "       t.data_fine, t.codice_commessa"
        "  FROM tic t"
        "  LEFT JOIN attivita a ON a.codice_attivita = t.codice_attivita"
        "  LEFT JOIN attivita_x_commessa x ON x.codice_commessa = t.codice_commessa AND x.fase = t.fase"
        " ORDER BY t.codice_articolo, t.codice_commessa, t.codice_bolla_lavoro";

// Every placeholder of the statements above, from a selection and a period
// (the narrowing values empty: a caller sets those it uses).
Params parametriSelezione(const Selezione& s, const Periodo& p);
}  // namespace statoProduzione
