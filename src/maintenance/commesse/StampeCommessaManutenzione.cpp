/*
 * Gathers what the prints of a maintenance job order show and hands it to a report. `leggi` runs
 * one query after another for the same job order code and returns the results as one Dataset, with
 * no report involved. `prepara` then binds those row sets under the names the report templates
 * use, and adds the variables that need a further lookup or some text work. It must receive a
 * Dataset filled by `leggi`, which has to outlive the report's use of it.
 */
#include "maintenance/commesse/StampeCommessaManutenzione.h"
#include "core/report/KvaReport.h"
#include "core/report/LogoReport.h"
#include "db/Connection.h"
#include "maintenance/commesse/CommesseManutenzione.h"
#include "maintenance/definizioni/Manutenzioni.h"
#include "risorse/Aree.h"

namespace stampeCommessaManutenzione {

Dataset leggi(Connection& db, const QString& codiceCommessa) {
    Dataset d;
    d.commessa = commesseManutenzione::leggiTestata(db, codiceCommessa);
    // An unknown job order counts as open. The flag is needed further down, where the materials
    // are read differently for a closed job order.
    const bool chiusa = !d.commessa.isEmpty() && d.commessa.at(0, "chiusa").asBoolean();
    const Params p{{"c", codiceCommessa}};
    // The join to the work records repeats a ticket once per record, and DISTINCT folds the
    // repeats together again. A ticket whose records carry different notes still gives one row for
    // each note. The left joins keep tickets that lack an activity, a phase or any work.
    d.staccati = db.query(
        "SELECT DISTINCT b.codice_bolla_lavoro, b.codice_commessa, b.data_inizio_prevista, b.data_fine_prevista,"
        "       b.fase, b.codice_gruppo_bolle, b.codice_attivita, c.descrizione_commessa, c.codice_articolo,"
        "       c.revisione_articolo, a.descrizione_articolo, cl.nome_classe_articolo, f.quantita,"
        "       f.descrizione_fase, f.istruzioni_attivita_x_distinta AS istruzioni_fase, t.nome_attivita,"
        "       t.istruzioni_attivita, t.codice_unita_misura, u.nome_unita_misura, l.note_lavorazione"
        "  FROM bolle_di_lavoro b"
        "  JOIN commesse c ON c.codice_commessa = b.codice_commessa"
        "  LEFT JOIN articoli a ON a.codice_articolo = c.codice_articolo"
        "  LEFT JOIN classi_articolo cl ON cl.codice_classe_articolo = a.codice_classe_articolo"
        "  LEFT JOIN attivita_x_commessa f ON f.codice_commessa = b.codice_commessa AND f.fase = b.fase"
        "  LEFT JOIN attivita t ON t.codice_attivita = b.codice_attivita"
        "  LEFT JOIN unita_misura u ON u.codice_unita_misura = t.codice_unita_misura"
        "  LEFT JOIN lavorazioni l ON l.codice_bolla_lavoro = b.codice_bolla_lavoro"
        " WHERE b.codice_commessa = :c"
        " ORDER BY b.fase, b.codice_bolla_lavoro",
        p);
    // A negative revision stands for no revision here and is printed as empty. The bill must match
    // both article and revision of the job order, otherwise the picking card has no rows.
    d.pickingCard = db.query(
        "SELECT a.*, x.quantita, x.fase, CASE WHEN x.revisione_articolo < 0 THEN NULL ELSE x.revisione_articolo END"
        "       AS rev"
        "  FROM commesse c"
        "  JOIN distinta_base db ON db.codice_articolo = c.codice_articolo"
        "   AND db.revisione_articolo = c.revisione_articolo"
        "  JOIN articoli_x_distinta_base x ON x.id_distinta = db.id_distinta"
        "  JOIN articoli a ON a.codice_articolo = x.codice_articolo"
        " WHERE c.codice_commessa = :c"
        " ORDER BY x.fase, a.codice_articolo",
        p);
    d.risorse = db.query("SELECT get_risorse_x_manutenzione(c.codice_articolo, true) AS risorse"
                         "  FROM commesse c WHERE c.codice_commessa = :c",
                         p);
    // Works still running have no end, so their difference is NULL and the sum skips them; with no
    // finished work COALESCE gives 0. A single work of 5400 seconds gives 1.50 hours. The planned
    // hours have no such default and stay NULL when either planned date is missing.
    d.oreCommessa = db.query(
        "SELECT c.codice_commessa, c.descrizione_commessa, c.data_avvio, c.data_chiusura,"
        "       round(COALESCE((SELECT sum(extract(epoch FROM l.data_ora_fine - l.data_ora_inizio)) / 3600"
        "                         FROM lavorazioni l JOIN bolle_di_lavoro b"
        "                           ON b.codice_bolla_lavoro = l.codice_bolla_lavoro"
        "                        WHERE b.codice_commessa = c.codice_commessa), 0)::numeric, 2) AS totale_ore_lavorate,"
        "       round((extract(epoch FROM c.data_chiusura_prevista - c.data_avvio_previsto) / 3600)::numeric, 2)"
        "           AS totale_ore_previste"
        "  FROM commesse c WHERE c.codice_commessa = :c",
        p);
    // The full duration of a work goes to each operator on it. Two operators on one work of 1.5
    // hours get 1.50 each, so this column can add up to 3.00 while the job order total above shows
    // 1.50.
    d.orePerOperatore = db.query(
        "SELECT o.id_operatore, o.codice_operatore, concat(o.cognome_operatore, ' ', o.nome_operatore) AS nome_e_cognome,"
        "       round((sum(extract(epoch FROM l.data_ora_fine - l.data_ora_inizio)) / 3600)::numeric, 2) AS ore_lavorate"
        "  FROM lavorazioni l"
        "  JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = l.codice_bolla_lavoro"
        "  JOIN risorse_x_lavorazioni r ON r.id_lavorazione = l.id_lavorazione AND r.id_operatore IS NOT NULL"
        "  JOIN operatori o ON o.id_operatore = r.id_operatore"
        " WHERE b.codice_commessa = :c"
        " GROUP BY o.id_operatore, o.codice_operatore, o.cognome_operatore, o.nome_operatore"
        " ORDER BY o.cognome_operatore, o.nome_operatore",
        p);
    d.movimenti = commesseManutenzione::materialiInLavorazione(db, codiceCommessa, chiusa);
    // Left joins keep a work that has no operator; concat_ws skips NULLs, so its `operatori` is an
    // empty text and not NULL. Grouping brings the operators of one work into a single row, and a
    // running work has NULL hours.
    d.lavorazioni = db.query(
        "SELECT l.id_lavorazione, l.codice_bolla_lavoro, b.fase, l.data_ora_inizio, l.data_ora_fine,"
        "       l.note_lavorazione,"
        "       round((extract(epoch FROM l.data_ora_fine - l.data_ora_inizio) / 3600)::numeric, 2) AS ore_lavorate,"
        "       string_agg(concat_ws(' ', o.cognome_operatore, o.nome_operatore), ', '"
        "                  ORDER BY o.cognome_operatore, o.nome_operatore) AS operatori"
        "  FROM lavorazioni l"
        "  JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = l.codice_bolla_lavoro"
        "  LEFT JOIN risorse_x_lavorazioni r ON r.id_lavorazione = l.id_lavorazione AND r.id_operatore IS NOT NULL"
        "  LEFT JOIN operatori o ON o.id_operatore = r.id_operatore"
        " WHERE b.codice_commessa = :c"
        " GROUP BY l.id_lavorazione, l.codice_bolla_lavoro, b.fase, l.data_ora_inizio, l.data_ora_fine,"
        "          l.note_lavorazione"
        " ORDER BY b.fase, l.codice_bolla_lavoro, l.data_ora_inizio, l.id_lavorazione",
        p);
    d.operatori = manutenzioni::leggiResponsabili(db);
    return d;
}

void prepara(Connection& db, KvaReport& report, const Dataset& d) {
    // The report receives addresses inside `d`, not row sets of its own, so the caller has to keep
    // `d` alive and in place while the report is in use.
    report.ImpostaDataset("frxdbCommessa", &d.commessa);
    report.ImpostaDataset("frxDBStaccati", &d.staccati);
    report.ImpostaDataset("frxDBPickingCard", &d.pickingCard);
    report.ImpostaDataset("frxDBRisorseManutenzione", &d.risorse);
    report.ImpostaDataset("frxDBOrexCommessa", &d.oreCommessa);
    report.ImpostaDataset("frxDBLavorazionixOperatore", &d.orePerOperatore);
    report.ImpostaDataset("frxDBMovimenti", &d.movimenti);
    report.ImpostaDataset("frxdbLavorazioni", &d.lavorazioni);
    report.ImpostaDataset("frxDBOperatori", &d.operatori);
    QStringList descrizioni;
    if (!d.commessa.isEmpty()) {
        // Machines are looked up again by article because the text needs one description per
        // machine, while `d.risorse` holds a single value computed by the database.
        const RowSet r = commesseManutenzione::risorse(db, d.commessa.at(0, "codice_articolo").asString());
        for (int i = 0; i < r.rowCount(); ++i) descrizioni << r.at(i, "descrizione_risorsa_tecnologica").asString();
        if (!d.commessa.at(0, "manutenzione_straordinaria").asBoolean())
            report.ImpostaVariabile("Istruzione",
                                    commesseManutenzione::istruzione(d.commessa.at(0, "descrizione_articolo").asString()));
    }
    // Set outside the block above, so the variable is also defined for an empty job order, from an
    // empty list.
    report.ImpostaVariabile("risorse", commesseManutenzione::testoRisorse(descrizioni));
    report.ImpostaVariabile("ActualUser", aree::utenteAttuale(db));
    logoReport::ImpostaVariabileLogo(report);
}

}  // namespace stampeCommessaManutenzione
