/*
 * Builds the data of the maintenance summary: hours against standard time per job order, spare
 * parts consumed, the work records of one job order and a ranking of hours for a chart. The query
 * functions keep no state; each takes the connection and returns a new row set. Most of the SQL is
 * assembled from two text fragments that rely on the aliases l, b and c, so a query using them has
 * to declare the ones they mention. tempi() fills its index column in C++ through rapporto(), and
 * stileIndice() turns such a value into a style name for the grid.
 */
#include "maintenance/riepilogo/RiepilogoManutenzioni.h"
#include "db/Connection.h"

namespace riepilogoManutenzioni {

namespace sm = scadenzeManutenzioni;

// Fixed SQL fragments: the man-hours of a work record `l` of ticket `b` of
// job order `c`, and the filters every list shares (bound parameters only).
#define RM_ORE_UOMO                                                                                              \
    " (COALESCE(EXTRACT(EPOCH FROM (l.data_ora_fine - l.data_ora_inizio)), 0) / 3600.0"                         \
    "  * (SELECT count(*) FROM risorse_x_lavorazioni x"                                                          \
    "      WHERE x.id_lavorazione = l.id_lavorazione AND x.id_operatore IS NOT NULL)"                            \
    "  * COALESCE((SELECT ad.percentuale_uomo FROM attivita_x_distinta_base ad"                                  \
    "               JOIN distinta_base d ON d.id_distinta = ad.id_distinta"                                      \
    "              WHERE d.codice_articolo = c.codice_articolo AND ad.fase = b.fase"                             \
    "                AND ad.codice_attivita = b.codice_attivita"                                                 \
    "              ORDER BY d.revisione_articolo = c.revisione_articolo DESC, d.id_distinta LIMIT 1), 100) / 100) "

// The machine conditions sit in one EXISTS, so a single machine linked to the article has to meet
// them together, and a job order whose article has no linked machine is dropped even with blank
// filters. With :tipo 0 both kinds pass; 1 makes (:tipo = 1) true and picks extraordinary links, 2
// makes it false and picks ordinary ones. A null bound leaves the period open on that side; the
// start is included, the end only when :inclusoa is true. The text begins with AND, so it must
// follow a WHERE condition.
#define RM_FILTRI_COMMESSA                                                                                       \
    " AND EXISTS (SELECT 1 FROM manutenzioni_x_risorse_tecnologiche mm"                                          \
    "               JOIN risorse_tecnologiche t ON t.codice_risorsa_tecnologica = mm.codice_risorsa_tecnologica" \
    "              WHERE mm.codice_articolo = c.codice_articolo"                                                 \
    "                AND (COALESCE(:area, '') IN ('', '<TUTTE>', 'TT') OR t.codice_area = :area)"                \
    "                AND (CASE WHEN COALESCE(:gruppo, '') <> ''"                                                 \
    "                          THEN t.codice_gruppo_risorse_tecnologiche = :gruppo"                              \
    "                          ELSE COALESCE(:risorsa, '') = '' OR t.codice_risorsa_tecnologica = :risorsa END)" \
    "                AND (COALESCE(:centro, '') = '' OR t.codice_centro_di_costo = :centro)"                     \
    "                AND (CAST(:responsabile AS int) IS NULL OR mm.id_operatore = CAST(:responsabile AS int))"   \
    "                AND (:tipo = 0 OR mm.manutenzione_straordinaria = (:tipo = 1)))"                            \
    " AND (COALESCE(:manutenzione, '') = '' OR c.codice_articolo = :manutenzione)"                               \
    " AND (CAST(:da AS timestamp) IS NULL OR c.data_avvio >= CAST(:da AS timestamp))"                            \
    " AND (CAST(:a AS timestamp) IS NULL OR c.data_avvio < CAST(:a AS timestamp)"                                \
    "      OR (:inclusoa AND c.data_avvio = CAST(:a AS timestamp))) "

namespace {

// One set of bindings serves both tempi() and materiali(); the names must match the placeholders
// in their SQL. The kind travels as its enum number, so reordering Tipo would change what the SQL
// selects.
Params rmParametri(const Filtri& f, const QDate& oggi) {
    // The period rule is resolved here into timestamps, with `oggi` passed in by the caller so
    // that several queries of one action can share the same day.
    const sm::Limiti l = sm::limiti(f.periodo, oggi);
    return {{"area", f.area},
            {"gruppo", f.gruppo},
            {"risorsa", f.risorsa},
            {"centro", f.centroCosto},
            {"responsabile", f.responsabile},
            {"tipo", int(f.tipo)},
            {"manutenzione", f.manutenzione},
            {"da", l.da},
            {"a", l.a},
            {"inclusoa", l.inclusoA},
            {"classe", f.classe},
            {"materiale", f.materiale}};
}

}  // namespace

// The zero and empty cases fall back to 1, which keeps the division defined. With 3 standard hours
// and 4 worked the result is 3 × 100 / 4 = 75; with 3 and 2 it is 150, so a higher index means
// less time than planned.
QVariant rapporto(const QVariant& tempoStd, const QVariant& oreLavorate, bool straordinaria) {
    if (straordinaria) return {};
    Decimal std = Campo(tempoStd).asDecimal();
    if (std == Decimal(0)) std = Decimal(1);
    // An empty value becomes 1 here and a real zero on the next line, so the divisor below cannot
    // be zero.
    Decimal ore = Campo(oreLavorate).isNull() ? Decimal(1) : Campo(oreLavorate).asDecimal();
    if (ore == Decimal(0)) ore = Decimal(1);
    // Multiplying by 100 before dividing keeps the two decimals on the percentage rather than on
    // the bare ratio.
    return QVariant::fromValue((std * Decimal(100)).divide(ore, 2));
}

// An empty index, as rapporto() gives for extraordinary work, gets no style at all instead of
// counting as a bad result. Exactly 100 is still good.
QString stileIndice(const QVariant& r) {
    if (Campo(r).isNull()) return {};
    return Campo(r).asDecimal() >= Decimal(100) ? QStringLiteral("cxStyleContentTempoOk")
                                                : QStringLiteral("cxStyleContentTempiNonOk");
}

// The SQL supplies hours and standard time, and the index is computed afterwards in C++ so that
// its fallback rules live in rapporto() alone.
RowSet tempi(Connection& db, const Filtri& f, const QDate& oggi) {
    // The inner join on `ore` leaves out job orders whose man-hours do not exceed zero. An article
    // is extraordinary as soon as one of its machine links is; it then shows the job order's own
    // description and gets no standard time. Standard time is quantity × percentage / 100 / 60, so
    // 90 at 50 percent gives 0.75. It is grouped by unit, hence a job order whose activities use
    // two units comes out as two rows, each with the full worked hours.
    RowSet r = db.query(
        "WITH ore AS (SELECT b.codice_commessa, sum(" RM_ORE_UOMO ") AS totale"
        "               FROM lavorazioni l JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = l.codice_bolla_lavoro"
        "               JOIN commesse c ON c.codice_commessa = b.codice_commessa"
        "              GROUP BY 1 HAVING sum(" RM_ORE_UOMO ") > 0)"
        " SELECT c.codice_commessa, c.descrizione_commessa, a.descrizione_articolo, c.codice_articolo,"
        "        CASE WHEN s.straordinaria THEN c.descrizione_commessa ELSE a.descrizione_articolo END AS descrizione,"
        "        c.data_avvio, c.data_chiusura, o.totale AS totale_ore_lavorate, st.tempo_std,"
        "        st.codice_unita_misura, s.straordinaria, CAST(NULL AS numeric) AS rapporto"
        "   FROM commesse c"
        "   JOIN ore o ON o.codice_commessa = c.codice_commessa"
        "   JOIN articoli a ON a.codice_articolo = c.codice_articolo"
        "   JOIN classi_articolo k ON k.codice_classe_articolo = a.codice_classe_articolo"
        "   CROSS JOIN LATERAL (SELECT EXISTS (SELECT 1 FROM manutenzioni_x_risorse_tecnologiche x"
        "                        WHERE x.codice_articolo = c.codice_articolo AND x.manutenzione_straordinaria)"
        "                       AS straordinaria) s"
        "   LEFT JOIN LATERAL (SELECT sum(x.quantita * x.percentuale_uomo / 100) / 60 AS tempo_std,"
        "                             t.codice_unita_misura"
        "                        FROM distinta_base d JOIN attivita_x_distinta_base x ON x.id_distinta = d.id_distinta"
        "                        LEFT JOIN attivita t ON t.codice_attivita = x.codice_attivita"
        "                       WHERE d.codice_articolo = c.codice_articolo GROUP BY t.codice_unita_misura) st"
        "          ON NOT s.straordinaria"
        "  WHERE k.id_tipo_classe_articolo = 1"
        "    AND (COALESCE(:classe, '') = '' OR a.codice_classe_articolo = :classe)"
        "    AND (COALESCE(:materiale, '') = '' OR EXISTS (SELECT 1 FROM ONLY movimenti_magazzino mv"
        "          WHERE mv.codice_commessa = c.codice_commessa AND mv.codice_articolo = :materiale))" RM_FILTRI_COMMESSA
        "  ORDER BY c.codice_articolo, c.codice_commessa",
        rmParametri(f, oggi));
    // The query returns `rapporto` as a typed null only to have the column in the row set; the
    // values are written here.
    for (int i = 0; i < r.rowCount(); ++i)
        r.setValue(i, "rapporto",
                   rapporto(r.value(i, "tempo_std"), r.value(i, "totale_ore_lavorate"),
                            r.at(i, "straordinaria").asBoolean()));
    // Settles the computed values, so that they do not remain as pending edits on rows meant only
    // for display.
    r.commitUpdates();
    return r;
}

// Here the material filter selects the movements themselves, while in tempi() it selects job
// orders that moved the article. The article class filter is not applied to this list.
RowSet materiali(Connection& db, const Filtri& f, const QDate& oggi) {
    // `am` is the article of the job order and decides whether it is maintenance; `a` is the part
    // that was moved. A movement without a revision looks up the cost stored under revision -1. A
    // part with no cost row stays in the list with cost 0: a movement of -3 at 2.50 shows quantity
    // 3 and cost 7.50.
    return db.query(
        "SELECT mv.codice_articolo, a.descrizione_articolo, mv.revisione_articolo,"
        "       -mv.quantita_movimento AS quantita_movimento, k.costo_standard_mp,"
        "       -mv.quantita_movimento * COALESCE(k.costo_standard_mp, 0) AS costo,"
        "       mv.codice_commessa, mv.data_e_ora, mv.codice_causale, mv.codice_magazzino"
        "  FROM movimenti_magazzino mv"
        "  JOIN commesse c ON c.codice_commessa = mv.codice_commessa"
        "  JOIN articoli a ON a.codice_articolo = mv.codice_articolo"
        "  JOIN articoli am ON am.codice_articolo = c.codice_articolo"
        "  JOIN classi_articolo ka ON ka.codice_classe_articolo = am.codice_classe_articolo"
        "  LEFT JOIN costi_x_articolo k ON k.codice_articolo = mv.codice_articolo"
        "                              AND k.revisione_articolo = COALESCE(mv.revisione_articolo, -1)"
        " WHERE mv.codice_causale = '805' AND mv.codice_magazzino = 'WP01' AND ka.id_tipo_classe_articolo = 1"
        "   AND (COALESCE(:materiale, '') = '' OR mv.codice_articolo = :materiale)"
        RM_FILTRI_COMMESSA
        " ORDER BY mv.codice_commessa, mv.codice_articolo",
        rmParametri(f, oggi));
}

// Unlike tempi(), this keeps records worth zero hours, for example one that has no end time yet.
RowSet lavorazioni(Connection& db, const QString& codiceCommessa) {
    // Man-hours are elapsed hours × operators × the activity's percentage / 100: from 8:00 to
    // 10:00 with two operators at 50 percent gives 2 × 2 × 50 / 100 = 2. Where the article's bill
    // has no matching phase and activity, 100 percent is used. The join to `commesse` is needed
    // because the fragment reads the article and revision from `c`.
    return db.query("SELECT l.id_lavorazione, get_operatori_x_lavorazioni(l.id_lavorazione) AS operatore,"
                    "       l.data_ora_inizio, l.data_ora_fine," RM_ORE_UOMO " AS ore_uomo,"
                    "       l.codice_bolla_lavoro, l.quantita_buoni, l.quantita_scarti, l.quantita_da_rilavorare,"
                    "       l.note"
                    "  FROM lavorazioni l JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = l.codice_bolla_lavoro"
                    "  JOIN commesse c ON c.codice_commessa = b.codice_commessa"
                    " WHERE c.codice_commessa = :c ORDER BY l.codice_bolla_lavoro, l.id_lavorazione",
                    {{"c", codiceCommessa}});
}

// Returns the same columns as materiali(), which lets both grids share one column layout, but
// applies none of the window's filters: the job order's whole consumption is listed.
RowSet materialiCommessa(Connection& db, const QString& codiceCommessa) {
    return db.query(
        "SELECT mv.codice_articolo, a.descrizione_articolo, mv.revisione_articolo,"
        "       -mv.quantita_movimento AS quantita_movimento, k.costo_standard_mp,"
        "       -mv.quantita_movimento * COALESCE(k.costo_standard_mp, 0) AS costo,"
        "       mv.codice_commessa, mv.data_e_ora, mv.codice_causale, mv.codice_magazzino"
        "  FROM movimenti_magazzino mv JOIN articoli a ON a.codice_articolo = mv.codice_articolo"
        "  LEFT JOIN costi_x_articolo k ON k.codice_articolo = mv.codice_articolo"
        "                              AND k.revisione_articolo = COALESCE(mv.revisione_articolo, -1)"
        " WHERE mv.codice_commessa = :c AND mv.codice_causale = '805' AND mv.codice_magazzino = 'WP01'"
        " ORDER BY mv.codice_articolo",
        {{"c", codiceCommessa}});
}

// Adds in Decimal, so cents do not drift as they would in binary floating point; an empty list
// gives 0.
Decimal totaleMateriali(const RowSet& materiali) {
    Decimal t(0);
    for (int i = 0; i < materiali.rowCount(); ++i) t = t + materiali.at(i, "costo").asDecimal();
    return t;
}

// Only the kind and the period of the filters count here, and the period is compared with the
// start of each work record, not with the start of the job order as in the lists.
RowSet pareto(Connection& db, const Filtri& f, bool perCentroDiCosto, const QDate& oggi) {
    const sm::Limiti l = sm::limiti(f.periodo, oggi);
    // DISTINCT stops a record from being counted once per machine: 4 man-hours on two machines of
    // the same centre and area enter as 4, not 8. Machines in two different centres give 4 to each
    // centre, so the bars can add up to more than the hours worked. Grouping is by the displayed
    // text, hence centres sharing a description form one bar.
    return db.query(
        "WITH coppie AS ("
        "  SELECT DISTINCT l.id_lavorazione, t.codice_centro_di_costo, t.codice_area," RM_ORE_UOMO " AS ore"
        "    FROM lavorazioni l JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = l.codice_bolla_lavoro"
        "    JOIN commesse c ON c.codice_commessa = b.codice_commessa"
        "    JOIN articoli a ON a.codice_articolo = c.codice_articolo"
        "    JOIN classi_articolo k ON k.codice_classe_articolo = a.codice_classe_articolo"
        "    JOIN risorse_x_lavorazioni x ON x.id_lavorazione = l.id_lavorazione"
        "    JOIN risorse_tecnologiche t ON t.codice_risorsa_tecnologica = x.codice_risorsa_tecnologica"
        "   WHERE k.id_tipo_classe_articolo = 1"
        "     AND (:tipo = 0 OR EXISTS (SELECT 1 FROM manutenzioni_x_risorse_tecnologiche mm"
        "           WHERE mm.codice_articolo = c.codice_articolo AND mm.manutenzione_straordinaria = (:tipo = 1)))"
        "     AND (CAST(:da AS timestamp) IS NULL OR l.data_ora_inizio >= CAST(:da AS timestamp))"
        "     AND (CAST(:a AS timestamp) IS NULL OR l.data_ora_inizio < CAST(:a AS timestamp)"
        "          OR (:inclusoa AND l.data_ora_inizio = CAST(:a AS timestamp))))"
        " SELECT CASE WHEN :percentro THEN cc.descrizione_centro_di_costo ELSE p.codice_area END AS x,"
        "        sum(p.ore) AS tempi"
        "   FROM coppie p LEFT JOIN centri_di_costo cc ON cc.codice_centro_di_costo = p.codice_centro_di_costo"
        "  GROUP BY 1 ORDER BY 2 DESC, 1",
        {{"tipo", int(f.tipo)}, {"da", l.da}, {"a", l.a}, {"inclusoa", l.inclusoA}, {"percentro", perCentroDiCosto}});
}

}  // namespace riepilogoManutenzioni
