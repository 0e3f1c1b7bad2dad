/*
 * Reads the figures behind both progress charts and prepares their texts, keeping no state between
 * calls: each function works from the connection and the codes it is given. leggiAvanzamento first
 * asks gestioneMonocommessa which view to read and labels each row through etichettaFase.
 * leggiTipologie does all its arithmetic and wording in SQL, with testoFiltro naming the same two
 * conditions for the user. The charts use row positions as bar positions, so the ORDER BY clauses
 * also fix the order of the bars.
 */
#include "shopfloor/grafici/avanzamentoCommessa.h"
#include "db/Connection.h"

namespace avanzamentoCommessa {

bool gestioneMonocommessa(Connection& db) {
    // If several sub-categories hold this key, the first in sort order wins. The comparison is
    // exact, so "True" or "1" count as off.
    return db.scalar<QString>("SELECT value FROM sys_config_kanvatra"
                              " WHERE categoria = 'PIANIFICAZIONE' AND key = 'GESTIONE MONOCOMMESSA'"
                              " ORDER BY sub_categoria LIMIT 1") == "true";
}

bool generaSn(Connection& db, const QStringList& codici) {
    // Also protects codici.first() below, which must not be called on an empty list.
    if (codici.isEmpty()) return false;
    // bool_or without GROUP BY yields one row even when nothing matches, and coalesce turns its
    // NULL into false. An order whose article or class is not found therefore counts as having no
    // serial numbers.
    return db.scalar<bool>("SELECT coalesce(bool_or(k.genera_sn), false)"
                           "  FROM commesse c"
                           "  JOIN articoli a ON a.codice_articolo = c.codice_articolo"
                           "  JOIN classi_articolo k ON k.codice_classe_articolo = a.codice_classe_articolo"
                           " WHERE c.codice_commessa = :codice",
                           {{"codice", codici.first()}});
}

QString etichettaFase(int fase, const QString& nomeAttivita) {
    if (fase == 0) return "LANCIO";
    if (fase == 9999) return "UTILIZZATI";
    // The number and the space count towards the length: phase 10 with "Assemblaggio telaio" makes
    // 22 characters and becomes "10 Assemblaggio t...", 20 long with the dots, while a text of 19
    // stays whole.
    const QString testo = QString::number(fase) + " " + nomeAttivita;
    return testo.length() >= 20 ? testo.left(17) + "..." : testo;
}

// The two sources differ in the progress view only; code picks the statement.
#define AC_AVANZAMENTO(vista)                                                                                   \
    "WITH attivita AS ("                                                                                        \
    "    SELECT codice_commessa, codice_attivita, nome_attivita, fase FROM attivita_x_commessa_con_lancio"     \
    "     WHERE codice_commessa = ANY (:codici)),"                                                              \
    " progresso AS ("                                                                                           \
    "    SELECT codice_commessa, fase, nullif(quantita_giacente_buoni, 0) AS buoni,"                           \
    "           nullif(quantita_giacente_nc, 0) AS nc, nullif(quantita_giacente_scarto, 0) AS scarto"         \
    "      FROM " vista " WHERE codice_commessa = ANY (:codici))"                                              \
    "SELECT a.codice_attivita, a.nome_attivita,"                                                                \
    "       coalesce(a.fase, p.fase, (SELECT max(fase) FROM attivita_x_commessa"                               \
    "                                  WHERE codice_commessa = ANY (:codici))) AS fase,"                        \
    "       sum(p.buoni) AS quantita_giacente_buoni, sum(p.nc) AS quantita_giacente_nc,"                        \
    "       sum(p.scarto) AS quantita_giacente_scarto"                                                          \
    "  FROM attivita a"                                                                                         \
    "  FULL JOIN progresso p ON p.codice_commessa = a.codice_commessa AND p.fase = a.fase"                     \
    " GROUP BY 1, 2, 3"                                                                                         \
    " ORDER BY 3"

// The full join keeps activities where nothing stands as well as progress whose phase has no
// activity; a row without any phase falls back to the highest phase of the orders. Grouping by
// activity and phase adds the orders together: 5 good pieces in one and 3 in another give 8. Zeros
// become NULL before the sum, so a phase with nothing standing stays NULL instead of 0.
RowSet leggiAvanzamento(Connection& db, const QStringList& codici) {
    const Params p{{"codici", codici}};
    // The view name is joined to the statement as a string literal at compile time, so it cannot
    // be a variable; the codes go in as a bound parameter.
    RowSet righe = gestioneMonocommessa(db) ? db.query(AC_AVANZAMENTO("avanzamento_monocommessa_per_fase"), p)
                                            : db.query(AC_AVANZAMENTO("avanzamento_commessa_per_fase"), p);
    // WHERE false returns no rows but does give the typed columns, among them descrizione_stato,
    // which the query above lacks. The rows are then copied in one by one, with the label added.
    RowSet r = db.query("SELECT CAST(NULL AS text) AS codice_attivita, CAST(NULL AS text) AS nome_attivita,"
                        " CAST(NULL AS integer) AS fase, CAST(NULL AS text) AS descrizione_stato,"
                        " CAST(NULL AS numeric) AS quantita_giacente_buoni,"
                        " CAST(NULL AS numeric) AS quantita_giacente_nc,"
                        " CAST(NULL AS numeric) AS quantita_giacente_scarto WHERE false");
    for (int i = 0; i < righe.rowCount(); ++i) {
        const int n = r.appendRow();
        for (const char* c : {"codice_attivita", "nome_attivita", "fase", "quantita_giacente_buoni",
                              "quantita_giacente_nc", "quantita_giacente_scarto"})
            r.setValue(n, c, righe.value(i, c));
        // Built from the phase after its fallbacks, so the label agrees with the fase column of
        // the same row.
        r.setValue(n, "descrizione_stato",
                   etichettaFase(righe.at(i, "fase").asInteger(), righe.at(i, "nome_attivita").asString()));
    }
    r.commitUpdates();
    return r;
}
#undef AC_AVANZAMENTO

RowSet leggiSnFase(Connection& db, const QStringList& codici, int fase, bool scarto, bool nonConsegnati) {
    // A NULL scarto counts as not scrapped and a NULL consegnato as not delivered. With
    // nonConsegnati false the last condition is true for every row, so delivered serials are
    // listed too; with true it drops them.
    return db.query("SELECT s.sn, s.custom_sn, s.quantita_per_etichetta, s.fase"
                    "  FROM sn s"
                    " WHERE s.codice_commessa = ANY (:codici) AND s.fase = :fase"
                    "   AND coalesce(s.scarto, false) = CAST(:scarto AS boolean)"
                    "   AND (NOT CAST(:non_consegnati AS boolean) OR NOT coalesce(s.consegnato, false))"
                    " ORDER BY s.sn",
                    {{"codici", codici}, {"fase", fase}, {"scarto", scarto}, {"non_consegnati", nonConsegnati}});
}

QString testoFiltro(const FiltroTipologie& filtro) {
    // The conditions are joined in a fixed order, so both together read "Tempo standard > 0 + Ore
    // lavorate > 0".
    QStringList voci;
    if (filtro.soloConStandard) voci << "Tempo standard > 0";
    if (filtro.soloConLavorato) voci << "Ore lavorate > 0";
    return voci.isEmpty() ? QString("Vedi Tutti") : voci.join(" + ");
}

// Planned time is summed in minutes and turned into hours. Worked time comes from confirmed work
// on phase 0 slips, and work without an end counts up to now, so two calls can differ. Typologies
// with no planned category on these orders drop out, while those without work stay with 0.00. A
// typology is closed only if all its categories are, a NULL counting as open. ONLY leaves out
// tables that inherit from lavorazioni.
RowSet leggiTipologie(Connection& db, const QStringList& codici, const FiltroTipologie& filtro) {
    // With 600 planned minutes, ore_standard is 10.00. After 4.00 hours differenza is 6.00 and
    // lblrimanenti says "Ore Restanti" with "6.00 di 10.00"; after 12.00 hours differenza stops at
    // 0.00 and the text becomes "Ore Trascorse" with "12.00 di 10.00". Without planned time
    // differenza is 0.00 as well. The filters compare the rounded hours, so work that rounds to
    // 0.00 counts as none, and numero_riga is assigned after them and has no gaps.
    return db.query(
        "WITH categorie AS ("
        "    SELECT c.tipologia_lavorazione, sum(coalesce(c.tempo_standard, 0)) AS minuti,"
        "           bool_and(coalesce(c.chiusa, false)) AS chiusa"
        "      FROM categorie_lavorazioni_x_commessa c WHERE c.codice_commessa = ANY (:codici)"
        "     GROUP BY c.tipologia_lavorazione),"
        " lavorate AS ("
        "    SELECT l.tipologia_lavorazione,"
        "           round(CAST(extract(epoch FROM sum(coalesce(l.data_ora_fine, localtimestamp) - l.data_ora_inizio))"
        "                      AS numeric) / 3600, 2) AS ore"
        "      FROM ONLY lavorazioni l"
        "      JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = l.codice_bolla_lavoro"
        "     WHERE b.codice_commessa = ANY (:codici) AND b.fase = 0 AND l.lavorazione_confermata"
        "     GROUP BY l.tipologia_lavorazione),"
        " righe AS ("
        "    SELECT t.tipologia_lavorazione, t.nome_tipologia, c.chiusa,"
        "           round(c.minuti / 60, 2) AS ore_standard, coalesce(w.ore, 0.00) AS ore_lavorate"
        "      FROM tipologia_lavorazione t"
        "      JOIN categorie c ON c.tipologia_lavorazione = t.tipologia_lavorazione"
        "      LEFT JOIN lavorate w ON w.tipologia_lavorazione = t.tipologia_lavorazione"
        "     WHERE t.tipologia_lavorazione > 0 AND coalesce(t.valorizzazione_costo_diretto, false)),"
        " tenute AS ("
        "    SELECT r.*,"
        "           CASE WHEN r.ore_standard > 0 AND r.ore_lavorate <= r.ore_standard"
        "                THEN r.ore_standard - r.ore_lavorate ELSE 0.00 END AS differenza,"
        "           chr(10) || chr(13) || ' ' AS a_capo"
        "      FROM righe r"
        "     WHERE (NOT CAST(:solo_standard AS boolean) OR r.ore_standard > 0)"
        "       AND (NOT CAST(:solo_lavorate AS boolean) OR r.ore_lavorate > 0))"
        "SELECT CAST(row_number() OVER (ORDER BY t.tipologia_lavorazione) AS integer) AS numero_riga,"
        "       t.tipologia_lavorazione, t.nome_tipologia, t.chiusa, t.ore_standard, t.ore_lavorate, t.differenza,"
        "       CASE WHEN t.ore_standard > 0 AND t.ore_lavorate > t.ore_standard"
        "            THEN 'Ore Trascorse' || t.a_capo || t.ore_lavorate || ' di ' || t.ore_standard"
        "            WHEN t.ore_standard > 0"
        "            THEN 'Ore Restanti' || t.a_capo || t.differenza || ' di ' || t.ore_standard"
        "            ELSE 'Ore Restanti' || t.a_capo || t.ore_lavorate END AS lblrimanenti,"
        "       CASE WHEN t.ore_standard > 0"
        "            THEN 'Ore Trascorse' || t.a_capo || t.ore_lavorate || ' di ' || t.ore_standard || t.a_capo"
        "            ELSE '' END"
        "       || coalesce(t.nome_tipologia, '') || CASE WHEN t.chiusa THEN t.a_capo || 'CONCLUSA' ELSE '' END"
        "           AS lblbottom"
        "  FROM tenute t"
        " ORDER BY t.tipologia_lavorazione",
        {{"codici", codici}, {"solo_standard", filtro.soloConStandard}, {"solo_lavorate", filtro.soloConLavorato}});
}

// Gives one row per work record and operator, not a total per operator. Two operators on the same
// two hours get 2.00 each, whereas leggiTipologie counts that record once, so these rows can add
// up to more than the bar.
RowSet leggiOperatoriTipologia(Connection& db, const QStringList& codici, int tipologia) {
    // UNION, unlike UNION ALL, drops duplicates, so an operator found in both resource tables for
    // the same work appears once. The slip, confirmation and open-end rules match those of
    // leggiTipologie and should change together with them. Work that began at the same moment is
    // sorted by operator name.
    return db.query(
        "SELECT o.nome_operatore || ' ' || o.cognome_operatore AS operatore, l.data_ora_inizio,"
        "       round(CAST(extract(epoch FROM coalesce(l.data_ora_fine, localtimestamp) - l.data_ora_inizio)"
        "                  AS numeric) / 3600, 2) AS ore_lavorate"
        "  FROM ONLY lavorazioni l"
        "  JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = l.codice_bolla_lavoro"
        "  JOIN (SELECT id_lavorazione, id_operatore FROM risorse_x_lavorazioni WHERE id_operatore IS NOT NULL"
        "        UNION"
        "        SELECT id_lavorazione, id_operatore FROM risorse_x_lavorazioni_in_corso"
        "         WHERE id_operatore IS NOT NULL) r ON r.id_lavorazione = l.id_lavorazione"
        "  JOIN operatori o ON o.id_operatore = r.id_operatore"
        " WHERE b.codice_commessa = ANY (:codici) AND b.fase = 0 AND l.tipologia_lavorazione = :tipologia"
        "   AND l.lavorazione_confermata"
        " ORDER BY l.data_ora_inizio DESC, 1",
        {{"codici", codici}, {"tipologia", tipologia}});
}

}  // namespace avanzamentoCommessa
