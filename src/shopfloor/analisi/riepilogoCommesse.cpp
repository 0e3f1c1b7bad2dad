/*
 * Reads the closed job orders launched in a given year and works out their times or unit costs for
 * display. leggiTempi and leggiCosti share one SQL prefix, RC_COMMESSE, and each adds its own sums
 * through an aggregating lateral join, so an order's tickets or cost rows do not multiply its row.
 * The SQL leaves some columns as placeholders, and C++ then fills them row by row: rcConDurate
 * writes the duration texts, warning decides the cost flag. leggiAlberoTempi and leggiBolle go
 * into a single job order. No state is kept between calls.
 */
#include "shopfloor/analisi/riepilogoCommesse.h"
#include "db/Connection.h"
#include <cmath>

namespace riepilogoCommesse {

namespace {

// The common job-order row; :soloSignificative and :anno bound by the caller.
#define RC_COMMESSE                                                                                              \
    "WITH c AS ("                                                                                               \
    "  SELECT CASE WHEN co.codice_categoria_omogenea IS NULL THEN ''"                                           \
    "              ELSE co.codice_categoria_omogenea || '=' || coalesce(co.descrizione_categoria_omogenea, '') END" \
    "           AS categoria_omogenea,"                                                                         \
    "         CASE WHEN cm.codice_categoria_articolo IS NULL THEN ''"                                            \
    "              ELSE cm.codice_categoria_articolo || '=' || coalesce(cm.nome_categoria_articolo, '') END"     \
    "           AS categoria_merceologica,"                                                                     \
    "         CASE WHEN f.codice_famiglia IS NULL THEN ''"                                                       \
    "              ELSE f.codice_famiglia || '=' || coalesce(f.descrizione_famiglia, '') END AS famiglia,"       \
    "         CASE WHEN m.codice_marca IS NULL THEN ''"                                                          \
    "              ELSE m.codice_marca || '=' || coalesce(m.nome_marca, '') END AS marca_articolo,"              \
    "         k.codice_articolo, k.revisione_articolo, k.codice_commessa, a.codice_categoria_articolo,"         \
    "         a.codice_classe_articolo, k.quantita_totale, k.quantita_prodotta, k.chiusa, k.data_avvio,"         \
    "         coalesce(l.id_ppp, 0) AS id_ppp, coalesce(l.id_ppp, 0) > 0 AS pianificato,"                        \
    "         coalesce((SELECT count(DISTINCT x.codice_commessa) > 1 FROM legami_pianificazione x"               \
    "                    WHERE x.id_ppp = l.id_ppp AND l.id_ppp > 0), false) AS legame_prodotti,"               \
    "         k.rilevazione_tempi_non_significativa, k.tempo_standard AS tempo_standard_commessa"               \
    "    FROM commesse k"                                                                                       \
    "    JOIN articoli a ON a.codice_articolo = k.codice_articolo"                                               \
    "    LEFT JOIN categorie_omogenee co ON co.codice_categoria_omogenea = a.codice_categoria_omogenea"           \
    "    LEFT JOIN categorie_merceologiche cm ON cm.codice_categoria_articolo = a.codice_categoria_articolo"      \
    "    LEFT JOIN famiglie f ON f.codice_famiglia = a.codice_famiglia"                                          \
    "    LEFT JOIN marche_articoli m ON m.codice_marca = a.codice_marca"                                         \
    "    LEFT JOIN LATERAL (SELECT max(p.id_ppp) AS id_ppp FROM legami_pianificazione p"                         \
    "                        WHERE p.codice_commessa = k.codice_commessa) l ON true"                           \
    "   WHERE k.chiusa AND extract(year FROM k.data_avvio) = :anno"                                             \
    "     AND (NOT :soloSignificative OR NOT k.rilevazione_tempi_non_significativa))"

}  // namespace

namespace {

// The times of every row written as durations beside them ("<campo>_hms").
RowSet rcConDurate(RowSet r) {
    // The query handed in has to supply the five measures and their _hms columns, which leggiTempi
    // and leggiBolle select as NULL::text placeholders. The row set is taken by value, so the
    // filled copy is the one returned. A NULL measure gives an empty text through formatoDurata,
    // not 0:00:00.
    for (int i = 0; i < r.rowCount(); ++i)
        for (const char* c : {"tempo_standard", "totale_tempo_lavorazioni", "totale_tempo_sospensioni",
                              "tempo_effettivo_risorsa_umana", "tempo_effettivo_sospensione"})
            r.setValue(i, QString(c) + "_hms", formatoDurata(r.value(i, c)));
    return r;
}

}  // namespace

// Recorded seconds are divided by the pieces times 60: 7200 s on a job order with 10 pieces give
// 7200 / 600 = 12 minutes, shown as 0:12:00. The lateral subquery aggregates without GROUP BY, so
// it returns one row even for a job order without tickets; its sums are then NULL and the times
// stay empty. tempo_standard is taken from the job order as it stands, without this division. A
// new measure also needs its _hms placeholder and its name in the list of rcConDurate.
RowSet leggiTempi(Connection& db, int anno, bool soloSignificative) {
    return rcConDurate(db.query(
        RC_COMMESSE
        " SELECT c.*, c.tempo_standard_commessa AS tempo_standard,"
        "        NULL::text AS tempo_standard_hms, NULL::text AS totale_tempo_lavorazioni_hms,"
        "        NULL::text AS totale_tempo_sospensioni_hms, NULL::text AS tempo_effettivo_risorsa_umana_hms,"
        "        NULL::text AS tempo_effettivo_sospensione_hms,"
        "        t.lav / CASE WHEN c.quantita_prodotta > 0 THEN c.quantita_prodotta * 60 ELSE 1 END"
        "          AS totale_tempo_lavorazioni,"
        "        t.sosp / CASE WHEN c.quantita_prodotta > 0 THEN c.quantita_prodotta * 60 ELSE 1 END"
        "          AS totale_tempo_sospensioni,"
        "        t.eru / CASE WHEN c.quantita_prodotta > 0 THEN c.quantita_prodotta * 60 ELSE 1 END"
        "          AS tempo_effettivo_risorsa_umana,"
        "        t.es / CASE WHEN c.quantita_prodotta > 0 THEN c.quantita_prodotta * 60 ELSE 1 END"
        "          AS tempo_effettivo_sospensione"
        "   FROM c LEFT JOIN LATERAL ("
        "        SELECT sum(b.totale_tempo_lavorazioni) AS lav, sum(b.totale_tempo_sospensioni) AS sosp,"
        "               sum(b.tempo_effettivo_risorsa_umana) AS eru, sum(b.tempo_effettivo_sospensione) AS es"
        "          FROM bolle_di_lavoro b WHERE b.codice_commessa = c.codice_commessa) t ON true"
        "  ORDER BY c.categoria_omogenea, c.codice_commessa",
        {{"anno", anno}, {"soloSignificative", soloSignificative}}));
}

// A threshold of 5 becomes the fraction 0.05. With a standard of 10 the band runs from 9.5 to
// 10.5: a cost of 10.5 gives 0, one of 10.51 or 9.49 gives 1. Missing values count as zero, so
// without a standard the band shrinks to zero and a positive cost is flagged, while two missing
// values give 0.
int warning(const QVariant& costoMo, const QVariant& standardMo, const Decimal& soglia) {
    const Decimal costo = costoMo.isNull() ? Decimal(0) : Campo(costoMo).asDecimal();
    const Decimal standard = standardMo.isNull() ? Decimal(0) : Campo(standardMo).asDecimal();
    const Decimal quota = soglia.divide(Decimal(100), 10);
    return costo > standard * (Decimal(1) + quota) || costo < standard * (Decimal(1) - quota) ? 1 : 0;
}

// The cost rows of a job order are summed to a single row, NULL when there are none. The standard
// costs must match article and revision; NULL equals nothing in SQL, so a job order without a
// revision gets no standard costs, and warning then reads the missing labour standard as zero.
RowSet leggiCosti(Connection& db, int anno, bool soloSignificative, const Decimal& soglia) {
    RowSet r = db.query(
        RC_COMMESSE
        " SELECT c.*, v.mo AS costo_mo_unitario, v.mp AS costo_mp_unitario, v.ohv AS costo_ohv_unitario,"
        "        v.ohf AS costo_ohf_unitario, s.costo_standard_mp, s.costo_standard_mo,"
        "        s.costo_standard_oh_fisso, s.costo_standard_oh_variabile, 0 AS warning"
        "   FROM c"
        "   LEFT JOIN LATERAL (SELECT sum(x.costo_mo) AS mo, sum(x.costo_mp) AS mp, sum(x.costo_ohv) AS ohv,"
        "                             sum(x.costo_ohf) AS ohf"
        "                        FROM valorizzazione_attivita_x_commessa x"
        "                       WHERE x.codice_commessa = c.codice_commessa) v ON true"
        "   LEFT JOIN costi_x_articolo s ON s.codice_articolo = c.codice_articolo"
        "                               AND s.revisione_articolo = c.revisione_articolo"
        "  ORDER BY c.categoria_omogenea, c.codice_commessa",
        {{"anno", anno}, {"soloSignificative", soloSignificative}});
    // The query returns a constant 0 just to create the column, and the flag is decided here.
    // Labour alone is compared: material and overhead costs have no influence on it.
    for (int i = 0; i < r.rowCount(); ++i)
        r.setValue(i, "warning", warning(r.value(i, "costo_mo_unitario"), r.value(i, "costo_standard_mo"), soglia));
    return r;
}

RowSet leggiAlberoTempi(Connection& db, const QString& commessa) {
    return db.query("SELECT * FROM get_albero_tempi_commessa(:c, 0, 0, 1)", {{"c", commessa}});
}

// Each ticket is divided by its own pieces, not by those of the job order: 3600 s on a ticket with
// 20 pieces give 3600 / 1200 = 3 minutes. With no pieces, or a NULL count, the divisor is 60 and
// the row shows the ticket's total in minutes.
RowSet leggiBolle(Connection& db, const QString& commessa) {
    return rcConDurate(db.query(
        "SELECT codice_bolla_lavoro, fase, codice_attivita, data_inizio, data_fine, percentuale_completamento,"
        "       quantita_prodotta_bolla, quantita AS tempo_standard,"
"       NULL::text AS tempo_standard_hms, NULL::text AS totale_tempo_lavorazioni_hms,"
        "       NULL::text AS totale_tempo_sospensioni_hms, NULL::text AS tempo_effettivo_risorsa_umana_hms,"
        "       NULL::text AS tempo_effettivo_sospensione_hms,"
        "       totale_tempo_lavorazioni / p AS totale_tempo_lavorazioni,"
        "       totale_tempo_sospensioni / p AS totale_tempo_sospensioni,"
        "       tempo_effettivo_risorsa_umana / p AS tempo_effettivo_risorsa_umana,"
        "       tempo_effettivo_sospensione / p AS tempo_effettivo_sospensione, media_percentuale_utilizzo_uomo"
        "  FROM (SELECT b.*, CASE WHEN b.quantita_prodotta_bolla > 0 THEN b.quantita_prodotta_bolla * 60"
        "                         ELSE 60 END AS p"
        "          FROM bolle_di_lavoro b WHERE b.codice_commessa = :c) b"
        " ORDER BY fase, codice_bolla_lavoro",
        {{"c", commessa}}));
}

// Rounding to whole seconds comes first, and hours, minutes and seconds are then cut from that one
// integer. 59.999 minutes are 3599.94 s, rounded to 3600 and written 1:00:00; rounding the parts
// separately could give 0:59:60. The sign is set aside because dividing a negative count would put
// a minus on the parts: -1.5 minutes are -90 s and read -0:01:30. NULL gives an empty text.
QString formatoDurata(const QVariant& minuti) {
    if (minuti.isNull()) return {};
    const qint64 secondi = std::llround(Campo(minuti).asFloat() * 60);
    const qint64 a = std::llabs(secondi);
    return QString("%1%2:%3:%4")
        .arg(secondi < 0 ? "-" : "")
        .arg(a / 3600)
        .arg(a / 60 % 60, 2, 10, QChar('0'))
        .arg(a % 60, 2, 10, QChar('0'));
}

}  // namespace riepilogoCommesse
#undef RC_COMMESSE
