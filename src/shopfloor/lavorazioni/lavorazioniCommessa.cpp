/*
 * Runs the SQL behind the work list of one job order and keeps no state between calls: the caller
 * holds the rows it gets back. Ticket hours are end minus start of the records, while work rows
 * and typology cards take their worked time from tempo_lavorazione_ripartito, so the two can
 * differ. erroreLavorazione and eliminazioneRifiutata look only at rows already read, and the
 * commands do not call them, so the caller has to ask first. The four commands each open their own
 * UnitOfWork and commit last, so an exception on the way skips the commit.
 */
#include "shopfloor/lavorazioni/lavorazioniCommessa.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "shopfloor/avanzamento.h"

namespace lavorazioniCommessa {

// The order of the tests matters: with the filter on and no area chosen, the second must answer
// before the last, which would let a ticket without an area through. With "A1" chosen, tickets of
// "A1" or with a null or empty area pass, and one of "B2" does not.
bool bollaPassaFiltro(const FiltroArea& filtro, const QVariant& areaBolla) {
    if (!filtro.soloArea) return true;
    if (filtro.area.isEmpty()) return false;
    return areaBolla.isNull() || areaBolla.toString().isEmpty() || areaBolla.toString() == filtro.area;
}

RowSet leggiInfoCommessa(Connection& db, const QString& codiceCommessa) {
    // Left joins keep the job order's row when its article or class is not found, with genera_sn
    // false; inner joins would make such a job order look unknown.
    return db.query("SELECT c.codice_commessa, c.codice_articolo, c.revisione_articolo, c.quantita_totale,"
                    "       coalesce(k.genera_sn, false) AS genera_sn, c.chiusa"
                    "  FROM commesse c"
                    "  LEFT JOIN articoli a ON a.codice_articolo = c.codice_articolo"
                    "  LEFT JOIN classi_articolo k ON k.codice_classe_articolo = a.codice_classe_articolo"
                    " WHERE c.codice_commessa = :codice_commessa",
                    {{"codice_commessa", codiceCommessa}});
}

// soloFase0 chooses only among the rows of bolle_di_lavoro; the preforming tickets are added in
// both cases. Their SELECT takes the view's columns by position with v.*, between the icon and the
// flag, so a column added or moved in the first SELECT needs the same change in the view.
RowSet leggiBolle(Connection& db, const QString& codiceCommessa, bool soloFase0) {
    // totali is grouped by ticket before the join, so a ticket's records do not multiply its row.
    // A record without an end has a null duration, which sum skips. Planned hours are minutes per
    // piece times good and scrap pieces over 60: 3 minutes with 38 good and 2 scrap give 3 * 40 /
    // 60 = 2.00.
    return db.query(
        "WITH totali AS ("
        "    SELECT l.codice_bolla_lavoro, sum(l.quantita_buoni) AS buoni, sum(l.quantita_scarti) AS scarti,"
        "           round(CAST(extract(epoch FROM sum(l.data_ora_fine - l.data_ora_inizio)) AS numeric) / 3600, 2)"
        "               AS ore"
        "      FROM ONLY lavorazioni l"
        "      JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = l.codice_bolla_lavoro"
        "     WHERE b.codice_commessa = :codice_commessa"
        "     GROUP BY l.codice_bolla_lavoro)"
        "SELECT CASE WHEN coalesce(b.flag_campionatura, false) THEN 11 ELSE 4 END AS icona,"
        "       b.codice_bolla_lavoro, b.codice_commessa, b.fase, b.data_inizio_prevista, b.data_fine_prevista,"
        "       b.data_inizio, b.data_fine, coalesce(t.ore, 0) AS totale_ore_lavorate,"
        "       round(coalesce(b.quantita, 0) * coalesce(t.buoni + t.scarti, 0) / 60, 2) AS totale_prev,"
        "       b.codice_attivita, a.nome_attivita, f.descrizione_fase, f.codice_classe_risorsa,"
        "       b.codice_risorsa_tecnologica_associata, b.costo_mo_unitario, b.costo_ohf_unitario,"
        "       b.costo_ohv_unitario, b.quantita, f.codice_area,"
        "       coalesce(f.flag_prevede_allestimento, false) AS flag_prevede_allestimento"
        "  FROM bolle_di_lavoro b"
        "  LEFT JOIN attivita a ON a.codice_attivita = b.codice_attivita"
        "  LEFT JOIN attivita_x_commessa f ON f.codice_commessa = b.codice_commessa AND f.fase = b.fase"
        "  LEFT JOIN totali t ON t.codice_bolla_lavoro = b.codice_bolla_lavoro"
        " WHERE b.codice_commessa = :codice_commessa"
        "   AND CASE WHEN CAST(:solo_fase_0 AS boolean) THEN b.fase = 0 ELSE b.fase > 0 END"
        " UNION ALL"
        " SELECT 4, v.*, false FROM view_bolle_lavoro_preformatura v WHERE v.codice_commessa = :codice_commessa"
        " ORDER BY fase, codice_commessa",
        {{"codice_commessa", codiceCommessa}, {"solo_fase_0", soloFase0}});
}

UpdateSql aggiornamentoBolle() {
    UpdateSql u;
    u.modifySql =
        "UPDATE bolle_di_lavoro SET data_inizio_prevista = :data_inizio_prevista,"
        " data_fine_prevista = :data_fine_prevista, data_fine = :data_fine,"
        " codice_risorsa_tecnologica_associata = :codice_risorsa_tecnologica_associata"
        " WHERE codice_bolla_lavoro = :OLD_codice_bolla_lavoro";
    // Reads the same four columns that modifySql sets, so a column added to one belongs in the
    // other. FOR UPDATE locks the ticket's row until the transaction ends, so its values cannot
    // change between this check and the update.
    u.controlloSql =
        "SELECT data_inizio_prevista, data_fine_prevista, data_fine, codice_risorsa_tecnologica_associata"
        "  FROM bolle_di_lavoro WHERE codice_bolla_lavoro = :OLD_codice_bolla_lavoro FOR UPDATE";
    return u;
}

// The area filter is stricter than bollaPassaFiltro: a record takes the area of its operator with
// the lowest id, and one without an operator or area drops out. With operators 7 of "A1" and 9 of
// "B2" it shows under "A1" only.
RowSet leggiLavorazioni(Connection& db, const QString& codiceCommessa, int tipologia, const QString& codiceBolla,
                        const FiltroArea& filtro) {
    // attive adds up machine time only, from the done and the in-progress rows, truncated row by
    // row (59.9 and 59.9 give 118); the active flag and the effective time come from
    // risorse_x_lavorazioni alone. The column quantita is the ticket's minutes per piece in
    // seconds, so 2 becomes 120. ore_lavorate is plain end minus start, and 0 while there is no
    // end. An empty area is bound as null, which equals nothing, so the filter then returns no
    // rows.
    return db.query(
        "WITH righe AS ("
        "    SELECT l.*, b.quantita AS minuti_pezzo,"
        "           (SELECT o.codice_area FROM risorse_x_lavorazioni r"
        "              JOIN operatori o ON o.id_operatore = r.id_operatore"
        "             WHERE r.id_lavorazione = l.id_lavorazione"
        "             ORDER BY r.id_operatore LIMIT 1) AS codice_area_operatore"
        "      FROM ONLY lavorazioni l"
        "      JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = l.codice_bolla_lavoro"
        "     WHERE b.codice_commessa = :codice_commessa"
        "       AND l.lavorazione_confermata"
        "       AND l.tipologia_lavorazione = :tipologia_lavorazione"
        "       AND CASE WHEN coalesce(:codice_bolla_lavoro, '') = '' THEN b.fase = 0"
        "                ELSE l.codice_bolla_lavoro = :codice_bolla_lavoro END),"
        " filtrate AS ("
        "    SELECT * FROM righe"
        "     WHERE NOT CAST(:solo_area AS boolean) OR codice_area_operatore = :codice_area),"
        " tempi AS (SELECT * FROM tempo_lavorazione_ripartito(ARRAY(SELECT id_lavorazione FROM filtrate))),"
        " attive AS ("
        "    SELECT x.id_lavorazione, sum(trunc(coalesce(x.tempo_risorsa_attiva, 0))) AS secondi,"
        "           bool_or(x.risorsa_attiva) FILTER (WHERE x.in_lavorazione) AS risorsa_attiva,"
        "           max(x.tempo_effettivo_risorsa) FILTER (WHERE x.in_lavorazione) AS tempo_effettivo_risorsa"
        "      FROM (SELECT r.id_lavorazione, r.tempo_risorsa_attiva, r.risorsa_attiva, r.tempo_effettivo_risorsa,"
        "                   true AS in_lavorazione"
        "              FROM risorse_x_lavorazioni r WHERE r.codice_risorsa_tecnologica IS NOT NULL"
        "            UNION ALL"
        "            SELECT r.id_lavorazione, r.tempo_risorsa_attiva, NULL, NULL, false"
        "              FROM risorse_x_lavorazioni_in_corso r WHERE r.codice_risorsa_tecnologica IS NOT NULL) x"
        "     WHERE x.id_lavorazione IN (SELECT id_lavorazione FROM filtrate)"
        "     GROUP BY x.id_lavorazione)"
        "SELECT f.id_lavorazione, f.codice_bolla_lavoro, f.data_ora_inizio, f.data_ora_fine, f.quantita_buoni,"
        "       f.quantita_scarti, f.quantita_da_rilavorare, f.rilavorazione, f.note_lavorazione, f.tempo_standard,"
        "       false AS modificata,"
        "       round(coalesce(t.secondi, 0) / 3600, 2) AS totale_ore_lavorate,"
        "       CAST(make_interval(secs => coalesce(t.secondi, 0)) AS text) AS totale_tempo_lavorate,"
        "       round(coalesce(f.minuti_pezzo, 0) * (f.quantita_buoni + f.quantita_scarti) / 60, 2)"
        "           AS totale_ore_teoriche,"
        "       a.tempo_effettivo_risorsa / 3600 AS tempo_effettivo,"
        "       coalesce(f.minuti_pezzo, 0) * 60 AS quantita,"
        "       f.codice_area_operatore,"
        "       CAST(make_interval(secs => coalesce(a.secondi, 0)) AS text) AS tempo_risorsa_attiva,"
        "       round(coalesce(a.secondi, 0) / 3600, 2) AS ore_risorsa_attiva,"
        "       coalesce(a.risorsa_attiva, false) AS risorsa_attiva,"
        "       CASE WHEN f.data_ora_fine IS NULL THEN 0"
        "            ELSE CAST(extract(epoch FROM f.data_ora_fine - f.data_ora_inizio) AS numeric) / 3600"
        "       END AS ore_lavorate"
        "  FROM filtrate f"
        "  LEFT JOIN tempi t ON t.id_lavorazione = f.id_lavorazione"
        "  LEFT JOIN attive a ON a.id_lavorazione = f.id_lavorazione"
        " ORDER BY f.codice_bolla_lavoro, f.id_lavorazione DESC",
        {{"codice_commessa", codiceCommessa},
         {"tipologia_lavorazione", tipologia},
         {"codice_bolla_lavoro", codiceBolla},
         {"solo_area", filtro.soloArea},
         {"codice_area", filtro.area.isEmpty() ? QVariant() : QVariant(filtro.area)}});
}

RowSet leggiRisorse(Connection& db, int idLavorazione) {
    // UNION rather than UNION ALL drops a resource that stands in both tables with the same codes,
    // nulls counting as equal. A row with an operator id is UMANA even if it names a machine too,
    // and codice_chiave is then the operator id as text.
    return db.query(
        "SELECT r.id_lavorazione, r.codice_risorsa_tecnologica, r.id_operatore,"
        "       CASE WHEN r.id_operatore IS NOT NULL THEN 'UMANA' ELSE 'TECNOLOGICA' END AS tipo,"
        "       coalesce(CAST(r.id_operatore AS text), r.codice_risorsa_tecnologica) AS codice_chiave,"
        "       CASE WHEN r.id_operatore IS NOT NULL THEN o.cognome_operatore || ' ' || o.nome_operatore"
        "            ELSE t.descrizione_risorsa_tecnologica END AS descrizione_risorsa"
        "  FROM (SELECT id_lavorazione, codice_risorsa_tecnologica, id_operatore FROM risorse_x_lavorazioni"
        "         WHERE id_lavorazione = :id"
        "        UNION"
        "        SELECT id_lavorazione, codice_risorsa_tecnologica, id_operatore FROM risorse_x_lavorazioni_in_corso"
        "         WHERE id_lavorazione = :id) r"
        "  LEFT JOIN operatori o ON o.id_operatore = r.id_operatore"
        "  LEFT JOIN risorse_tecnologiche t ON t.codice_risorsa_tecnologica = r.codice_risorsa_tecnologica"
        " ORDER BY r.id_lavorazione, r.codice_risorsa_tecnologica, r.id_operatore",
        {{"id", idLavorazione}});
}

RowSet leggiTipologie(Connection& db, const QString& codiceCommessa) {
    // Hours are rounded record by record before the sum, so 0.333 three times gives 0.99, not
    // 1.00. The left join to ore keeps a card without records, at 0 hours. tempo_standard goes
    // from minutes to hours, 120 giving 2.00.
    return db.query(
        "WITH lav AS ("
        "    SELECT l.id_lavorazione, l.tipologia_lavorazione"
        "      FROM ONLY lavorazioni l"
        "      JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = l.codice_bolla_lavoro"
        "     WHERE b.codice_commessa = :codice_commessa AND b.fase = 0),"
        " ore AS ("
        "    SELECT lav.tipologia_lavorazione, sum(round(t.secondi / 3600, 2)) AS ore"
        "      FROM lav JOIN tempo_lavorazione_ripartito(ARRAY(SELECT id_lavorazione FROM lav)) t"
        "        ON t.id_lavorazione = lav.id_lavorazione"
        "     GROUP BY lav.tipologia_lavorazione)"
        "SELECT t.tipologia_lavorazione, t.nome_tipologia, t.valorizzazione_costo_diretto,"
        "       t.valorizzazione_costi_per_pezzi, c.codice_commessa, coalesce(c.chiusa, false) AS chiusa,"
        "       round(coalesce(c.tempo_standard, 0) / 60, 2) AS tempo_standard,"
        "       coalesce(o.ore, 0) AS totale_ore_lavorate"
        "  FROM tipologia_lavorazione t"
        "  JOIN categorie_lavorazioni_x_commessa c"
        "    ON c.tipologia_lavorazione = t.tipologia_lavorazione AND c.codice_commessa = :codice_commessa"
        "  LEFT JOIN ore o ON o.tipologia_lavorazione = t.tipologia_lavorazione"
        " WHERE t.tipologia_lavorazione > 0 AND coalesce(t.valorizzazione_costo_diretto, false)"
        " ORDER BY t.tipologia_lavorazione",
        {{"codice_commessa", codiceCommessa}});
}

RowSet leggiAree(Connection& db) {
    return db.query("SELECT codice_area, nome_area FROM aree ORDER BY codice_area");
}

Decimal oreLavorateBolla(Connection& db, const QString& codiceBolla) {
    // Same expression as in the totali part of leggiBolle: change both together, or the two
    // figures for one ticket would differ. sum is null when no record has an end, hence the
    // coalesce.
    return db.scalar<Decimal>(
        "SELECT coalesce(round(CAST(extract(epoch FROM sum(data_ora_fine - data_ora_inizio)) AS numeric) / 3600, 2), 0)"
        "  FROM ONLY lavorazioni WHERE codice_bolla_lavoro = :b",
        {{"b", codiceBolla}});
}

// Stops at the first failure, so one message comes back at a time. A row outside the list passes,
// and so does a quantity of 0: only null is refused.
QString erroreLavorazione(const RowSet& l, int riga) {
    if (riga < 0 || riga >= l.rowCount()) return {};
    if (l.at(riga, "quantita_buoni").isNull()) return "Inserire Quantità Buoni";
    if (l.at(riga, "quantita_scarti").isNull()) return "Inserire Quantità Scarti";
    if (l.at(riga, "quantita_da_rilavorare").isNull()) return "Inserire Quantità da Rilavorare";
    if (l.at(riga, "data_ora_inizio").isNull()) return "Inserire la Data di Inizio della Lavorazione";
    if (l.at(riga, "data_ora_fine").isNull()) return "Inserire la Data di Fine della Lavorazione";
    // The two checks above make sure that both dates are set here. Equal times are refused as
    // well: 08:00 to 08:00 gives this message, 08:00 to 08:01 passes.
    if (l.at(riga, "data_ora_fine").asDateTime() <= l.at(riga, "data_ora_inizio").asDateTime())
        return "La Data di Inizio della Lavorazione non può essere maggiore della Data di Fine della Lavorazione";
    return {};
}

bool eliminazioneRifiutata(const RowSet& l, int riga, bool generaSn) {
    if (!generaSn || riga < 0 || riga >= l.rowCount()) return false;
    // The three quantities count together, so 0 good, 0 scrap and 2 to rework already refuse the
    // deletion. They are the figures in the caller's list, not read again from the database.
    const Decimal somma = l.at(riga, "quantita_buoni").asDecimal() + l.at(riga, "quantita_scarti").asDecimal() +
                          l.at(riga, "quantita_da_rilavorare").asDecimal();
    return somma > Decimal(0);
}

QString testoCommessaSerializzata() {
    return "Impossibile effettuare modifiche:\rLa commessa è serializzata.\rUsare \"Gestione SN\"";
}

// In ticket mode the typology and the direct-cost flag are replaced whatever the caller passes:
// typology 3 with true gives [2] = 1, [3] = 0 and [4] = false. Elements 5 to 9 stay as the
// constructor leaves them.
ParametriGestione parametriRegistrazione(const QString& codiceBolla, const QString& idLavorazione, bool perBolla,
                                         int tipologia, bool costoDiretto) {
    ParametriGestione p(10);
    p[0] = codiceBolla;
    p[1] = idLavorazione;
    p[2] = perBolla ? 1 : 0;
    p[3] = perBolla ? 0 : tipologia;
    p[4] = perBolla ? false : costoDiretto;
    return p;
}

void eliminaLavorazione(Connection& db, int idLavorazione) {
    UnitOfWork uow(db);
    // The prefix is needed: without it the call would resolve to this function and recurse without
    // end. Nothing is checked here, so a refusal has to come from the called function.
    avanzamento::eliminaLavorazione(db, idLavorazione);
    uow.commit();
}

void chiudiLavorazioneInCorso(Connection& db, int idLavorazione) {
    UnitOfWork uow(db);
    // localtimestamp is the database server's time at the start of the transaction, so the
    // recorded end does not depend on the station's clock.
    db.query("SELECT acq.chiudi_lavorazione_in_corso(:idLavorazione, CAST(localtimestamp AS timestamp))",
             {{"idLavorazione", idLavorazione}});
    uow.commit();
}

// chiusa is the state the caller sees, not the wanted one: true reopens, false closes. It is not
// read again here.
void apriChiudiBolla(Connection& db, const QString& codiceBolla, bool chiusa) {
    UnitOfWork uow(db);
    if (chiusa)
        db.query("SELECT apri_bolla_di_lavoro(:codice_bolla_lavoro)", {{"codice_bolla_lavoro", codiceBolla}});
    else
        db.query("SELECT chiudi_bolla_di_lavoro(:codice_bolla_lavoro, CAST(localtimestamp AS timestamp))",
                 {{"codice_bolla_lavoro", codiceBolla}});
    uow.commit();
}

void commutaTipologia(Connection& db, const QString& codiceCommessa, int tipologia, bool chiusaOra) {
    UnitOfWork uow(db);
    // Writes the opposite of what the caller saw instead of flipping the stored value. Two
    // stations that both saw the typology open thus both write closed, where a NOT in the
    // statement would open it again.
    db.exec("UPDATE public.categorie_lavorazioni_x_commessa SET chiusa = :chiusa"
            " WHERE codice_commessa = :codice_commessa AND tipologia_lavorazione = :tipologia_lavorazione",
            {{"chiusa", !chiusaOra}, {"codice_commessa", codiceCommessa}, {"tipologia_lavorazione", tipologia}});
    uow.commit();
}

}  // namespace lavorazioniCommessa
