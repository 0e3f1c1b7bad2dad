/*
 * Reads what is known about one serial number and writes manual corrections to it, through SQL on
 * the connection passed in and with no state kept between calls. validaRicerca turns the typed
 * text into the integer that, with the article code, keys the queries on a single serial. The list
 * returned by fasi is the input fasePrecedente expects, and a phase found there can serve as
 * destination for portaAFasePrecedente. The corrections run several statements and may throw after
 * some of them have been executed, so a caller has to roll back when an exception comes out.
 */
#include "stock/sn/GestioneSN.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "stock/Movimenti.h"

namespace gestioneSN {

RowSet articoliConSN(Connection& db, bool perPartNumber) {
    // One statement serves both orders. With :pn true the CASE yields the label code and sorts by
    // it; with false it yields NULL on every row, so the first key ties everywhere and
    // codice_articolo decides. The inner join leaves out articles without a class.
    return db.query(
        "SELECT a.codice_articolo, a.codice_etichetta"
        "  FROM articoli a JOIN classi_articolo c ON c.codice_classe_articolo = a.codice_classe_articolo"
        " WHERE c.genera_sn AND c.id_tipo_classe_articolo IN (2, 7)"
        " ORDER BY CASE WHEN :pn THEN a.codice_etichetta END, a.codice_articolo, a.codice_etichetta",
        {{"pn", perPartNumber}});
}

RowSet serialiArticolo(Connection& db, const QString& codiceArticolo) {
    return db.query("SELECT sn FROM sn WHERE codice_articolo = :codice ORDER BY sn", {{"codice", codiceArticolo}});
}

int validaRicerca(const QString& testoSN, const QString& codiceArticolo) {
    // Only the empty text and exactly one blank get this message. Two blanks pass here, are
    // trimmed to nothing further down and end as "Sn inesistente".
    if (testoSN.isEmpty() || testoSN == QStringLiteral(" ")) throw EKvaValidation("Inserire codice SN");
    if (codiceArticolo.trimmed().isEmpty()) throw EKvaValidation("Inserire codice articolo o part number");
    bool ok = false;
    // Blanks around the number are accepted, so " 42 " gives 42. toInt also fails beyond the int
    // range: "3000000000" is refused like a word would be.
    const int sn = testoSN.trimmed().toInt(&ok);
    if (!ok) throw EKvaValidation("Sn inesistente");
    return sn;
}

RowSet vistaSN(Connection& db, const QString& codiceArticolo, int sn) {
    // The outer joins keep the serial's row when it has no job order, packing or delivery note;
    // those columns are then NULL. A job order can be linked to several customer orders, and a
    // plain join would repeat the serial once for each. The LATERAL subquery with LIMIT 1 takes
    // the lowest order and row instead: with (12, 3) and (12, 1) it returns (12, 1).
    RowSet rs = db.query(
        "SELECT s.*, a.descrizione_articolo, c.quantita_totale, p.data_ora_consegna, p.data_ora_creazione,"
        "       co.id_ordine_cliente, co.numero_riga, d.codice_bolla, d.id_ddt_uscita, d.data_bolla,"
        "       att.nome_attivita"
        "  FROM sn s"
        "  LEFT JOIN articoli a ON a.codice_articolo = s.codice_articolo"
        "  LEFT JOIN commesse c ON c.codice_commessa = s.codice_commessa"
        "  LEFT JOIN packing p ON p.id_packing = s.id_packing"
        "  LEFT JOIN LATERAL (SELECT x.id_ordine_cliente, x.numero_riga FROM commesse_x_ordini_cliente x"
        "                      WHERE x.codice_commessa = s.codice_commessa"
        "                      ORDER BY x.id_ordine_cliente, x.numero_riga LIMIT 1) co ON true"
        "  LEFT JOIN ddt_uscita d ON d.id_ddt_uscita = p.id_ddt_uscita"
        "  LEFT JOIN attivita_x_commessa ac ON ac.codice_commessa = s.codice_commessa AND ac.fase = s.fase"
        "  LEFT JOIN attivita att ON att.codice_attivita = ac.codice_attivita"
        " WHERE s.codice_articolo = :codice AND s.sn = :sn",
        {{"codice", codiceArticolo}, {"sn", sn}});
    // Since the left joins cannot remove the row of sn, an empty result means that this article
    // and serial pair does not exist.
    if (rs.isEmpty()) throw EKvaValidation("Sn inesistente");
    return rs;
}

RowSet fasi(Connection& db, const QString& codiceArticolo, const QVariant& revisione) {
    // The constant launch row makes the result non-empty even for an article without a BOM. ORDER
    // BY applies to the whole union, and fasePrecedente depends on that ascending order. The
    // revision is compared with a plain equals sign, so a null revision matches no BOM and leaves
    // the launch row alone.
    return db.query(
        "SELECT 0 AS fase, 'L' AS codice_attivita, 'Lancio' AS nome_attivita"
        " UNION ALL"
        " SELECT ad.fase, ad.codice_attivita, att.nome_attivita"
        "   FROM distinta_base d"
        "   JOIN attivita_x_distinta_base ad ON ad.id_distinta = d.id_distinta"
        "   LEFT JOIN attivita att ON att.codice_attivita = ad.codice_attivita"
        "  WHERE d.codice_articolo = :codice AND d.revisione_articolo = :revisione"
        " ORDER BY fase",
        {{"codice", codiceArticolo}, {"revisione", revisione}});
}

RowSet dovesiTrova(Connection& db, const QString& codiceArticolo, int sn) {
    // Stock is the sum of signed movements: a load of 1 and an unload of -1 with the same
    // warehouse, work record and phase make 0, and HAVING drops the group. GROUP BY puts null work
    // records together in one group, so stock without a work record is found too. ONLY keeps out
    // rows of tables that inherit from movimenti_magazzino.
    return db.query(
        "SELECT codice_magazzino, id_lavorazione, fase, sum(quantita_movimento) AS qta"
        "  FROM ONLY movimenti_magazzino"
        " WHERE codice_articolo = :codice AND sn = :sn"
        " GROUP BY codice_magazzino, id_lavorazione, fase"
        " HAVING sum(quantita_movimento) > 0"
        " ORDER BY codice_magazzino, id_lavorazione, fase",
        {{"codice", codiceArticolo}, {"sn", sn}});
}

RowSet movimentiCarico(Connection& db, const QString& codiceArticolo, int sn, const QVariant& idLavorazione) {
    // IS NOT DISTINCT FROM lets a null idLavorazione find the movements that have no work record,
    // where an equals sign would find none. The oldest load comes first, with the id settling
    // equal times, so row 0 is the same at each reading of unchanged data.
    return db.query(
        "SELECT * FROM ONLY movimenti_magazzino"
        " WHERE codice_articolo = :codice AND sn = :sn AND id_lavorazione IS NOT DISTINCT FROM :id"
        "   AND quantita_movimento > 0"
        " ORDER BY data_e_ora, id_movimento_magazzino",
        {{"codice", codiceArticolo}, {"sn", sn}, {"id", idLavorazione}});
}

RowSet lavorazioni(Connection& db, const QString& codiceArticolo, int sn) {
    // In PostgreSQL an ascending sort puts NULL last, so work rows without a start time follow the
    // dated ones, ordered by work record.
    return db.query(
        "SELECT x.id_lavorazione, x.fase, l.codice_bolla_lavoro, l.data_ora_inizio, l.data_ora_fine,"
        "       x.note, l.quantita_buoni, x.data_ora_lavorazione, x.data_ora_inizio_lavorazione_sn"
        "  FROM lavorazioni_x_sn x JOIN lavorazioni l ON l.id_lavorazione = x.id_lavorazione"
        " WHERE x.codice_articolo = :codice AND x.sn = :sn"
        " ORDER BY x.data_ora_inizio_lavorazione_sn, x.id_lavorazione",
        {{"codice", codiceArticolo}, {"sn", sn}});
}

RowSet risorse(Connection& db, const QString& codiceCommessa) {
    // A row counts as a person as soon as id_operatore is set, even if a machine code is there
    // too. The operator id is cast to text so that codice_chiave can hold both kinds: operator 7
    // gives '7', a machine gives its own code. The coalesce calls are needed because joining text
    // with NULL gives NULL, which would lose the surname when only the first name is missing.
    return db.query(
        "SELECT r.id_lavorazione, r.codice_risorsa_tecnologica, r.id_operatore,"
        "       CASE WHEN r.id_operatore IS NOT NULL THEN CAST(r.id_operatore AS text)"
        "            ELSE r.codice_risorsa_tecnologica END AS codice_chiave,"
        "       CASE WHEN r.id_operatore IS NOT NULL THEN 'UMANA' ELSE 'TECNOLOGICA' END AS tipo,"
        "       CASE WHEN r.id_operatore IS NOT NULL"
        "            THEN coalesce(o.cognome_operatore, '') || ' ' || coalesce(o.nome_operatore, '')"
        "            ELSE t.descrizione_risorsa_tecnologica END AS descrizione_risorsa"
        "  FROM risorse_x_lavorazioni r"
        "  JOIN lavorazioni l ON l.id_lavorazione = r.id_lavorazione"
        "  JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = l.codice_bolla_lavoro"
        "  LEFT JOIN risorse_tecnologiche t ON t.codice_risorsa_tecnologica = r.codice_risorsa_tecnologica"
        "  LEFT JOIN operatori o ON o.id_operatore = r.id_operatore"
        " WHERE b.codice_commessa = :commessa"
        " ORDER BY r.id_lavorazione, r.codice_risorsa_tecnologica, r.id_operatore",
        {{"commessa", codiceCommessa}});
}

// The previous phase is the row above in the list, not a subtraction. With phases 0, 10 and 20,
// phase 20 gives 10, phase 10 gives 0 and phase 0 gives -1. The list must be in ascending order,
// as fasi returns it.
int fasePrecedente(const RowSet& fasi, const QVariant& faseCorrente) {
    bool ok = false;
    const int fase = faseCorrente.toInt(&ok);
    // The isNull test is needed besides ok, because a null QVariant that holds an integer type can
    // still convert to 0.
    if (!ok || faseCorrente.isNull() || fase < 1) return -1;
    // Starting from row 1 guarantees that row r - 1 exists. If a phase appears twice, the first
    // occurrence is used, so the result is the phase before both.
    for (int r = 1; r < fasi.rowCount(); ++r)
        if (fasi.at(r, "fase").asInteger() == fase) return fasi.at(r - 1, "fase").asInteger();
    return -1;
}

void portaAFasePrecedente(Connection& db, const QString& codiceArticolo, int sn, int faseDestinazione) {
    // The latest work row has to be identified before the deletions, as it supplies the id for
    // both. A descending sort in PostgreSQL puts NULL first, so without NULLS LAST a row with no
    // time would pass for the latest. On equal times the higher id wins.
    const QVariant ultima = db.scalarValue(
        "SELECT id_lavorazione FROM lavorazioni_x_sn WHERE codice_articolo = :codice AND sn = :sn"
        " ORDER BY data_ora_lavorazione DESC NULLS LAST, id_lavorazione DESC LIMIT 1",
        {{"codice", codiceArticolo}, {"sn", sn}});
    // A serial that has no work rows skips the deletions and just has its phase set.
    if (!ultima.isNull()) {
        db.exec("DELETE FROM movimenti_magazzino WHERE id_lavorazione = :id AND codice_articolo = :codice"
                "   AND (sn = :sn OR sn_padre = :sn)",
                {{"id", ultima}, {"codice", codiceArticolo}, {"sn", sn}});
        // Only the link between this serial and the work record goes. The record in lavorazioni
        // stays, so other serials attached to it keep their work rows.
        db.exec("DELETE FROM lavorazioni_x_sn WHERE id_lavorazione = :id AND codice_articolo = :codice AND sn = :sn",
                {{"id", ultima}, {"codice", codiceArticolo}, {"sn", sn}});
    }
    // Exactly one row must change. When none does, the exception comes after the deletions above,
    // and the caller's rollback is what restores them.
    if (db.exec("UPDATE sn SET fase = :fase WHERE codice_articolo = :codice AND sn = :sn",
                {{"fase", faseDestinazione}, {"codice", codiceArticolo}, {"sn", sn}}) != 1)
        throw EKvaError("Sn inesistente");
}

void verificaRimovibile(Connection& db, const QString& codiceArticolo, int sn) {
    // The coalesce turns an unset flag into false, so a null result is left to mean one thing: no
    // such serial. Without it a serial whose flag was never filled in would be reported as
    // missing.
    const QVariant consegnato = db.scalarValue(
        "SELECT coalesce(consegnato, false) FROM sn WHERE codice_articolo = :codice AND sn = :sn",
        {{"codice", codiceArticolo}, {"sn", sn}});
    if (consegnato.isNull()) throw EKvaError("Sn inesistente");
    if (consegnato.toBool()) throw EKvaValidation("Operazione non effettuata! SN già consegnato");
}

int togliDalProcesso(Connection& db, const QString& codiceArticolo, int sn) {
    // This check has to precede the update, so that a delivered serial is refused before its flag
    // changes.
    verificaRimovibile(db, codiceArticolo, sn);
    // RETURNING sets the flag and reads the phase in a single statement, so the phase used below
    // belongs to the row just updated.
    const QVariant fase = db.scalarValue(
        "UPDATE sn SET tolto_dal_processo = true WHERE codice_articolo = :codice AND sn = :sn RETURNING fase",
        {{"codice", codiceArticolo}, {"sn", sn}});
    // A serial at the launch, or with no phase, needs no reversal. The flag set above remains, so
    // a result of 0 still means that the serial is out of the process.
    if (fase.isNull() || fase.toInt() <= 0) return 0;
    const QVariant primo = db.scalarValue(
        "SELECT id_movimento_magazzino FROM ONLY movimenti_magazzino"
        " WHERE sn = :sn AND codice_articolo = :codice AND fase = :fase"
        " ORDER BY data_e_ora, id_movimento_magazzino LIMIT 1",
        {{"codice", codiceArticolo}, {"sn", sn}, {"fase", fase}});
    // Leaving before nuovaTestata avoids a header with no movement under it.
    if (primo.isNull()) return 0;
    const int testata = movimenti::nuovaTestata(db);
    // The reversal copies the movement with its quantity negated and keeps warehouse, lot, phase
    // and work record. A first movement of +1 gets a -1 that falls in the same group of
    // dovesiTrova; if nothing else is in that group, the sum is 0 and the place disappears from
    // the list. Time, header, reason code and operator are not copied, as they belong to the new
    // entry.
    db.exec("INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, sn_padre, id_lotto_materiale,"
            "       codice_commessa, fase, revisione_articolo, sn, id_lavorazione, quantita_movimento, data_e_ora,"
            "       id_movimento_interno, codice_causale, id_operatore)"
            " SELECT codice_articolo, codice_magazzino, sn_padre, id_lotto_materiale, codice_commessa, fase,"
            "        revisione_articolo, sn, id_lavorazione, -quantita_movimento, now(), :testata, '', NULL"
            "   FROM ONLY movimenti_magazzino WHERE id_movimento_magazzino = :id",
            {{"testata", testata}, {"id", primo}});
    return testata;
}

void salvaNote(Connection& db, const QString& testoSN, const QString& codiceArticolo, bool caricato,
               const QString& note) {
    bool ok = false;
    const int sn = testoSN.trimmed().toInt(&ok);
    // Every unusable input gets the same message, including a serial that has not been loaded by
    // the caller.
    if (testoSN.isEmpty() || testoSN == QStringLiteral(" ") || !ok || codiceArticolo.isEmpty() || !caricato)
        throw EKvaError(ErroreNote);
    int righe = 0;
    try {
        righe = db.exec("UPDATE sn SET note = :note WHERE codice_articolo = :codice AND sn = :sn",
                        {{"note", note}, {"codice", codiceArticolo}, {"sn", sn}});
    } catch (const EDatabaseError&) {
        // The database's own message is replaced by the general one. In PostgreSQL a failed
        // statement leaves an open transaction unusable, so the caller must still roll back.
        throw EKvaError(ErroreNote);
    }
    if (righe != 1) throw EKvaError(ErroreNote);
}

RowSet movimenti(Connection& db, const QString& codiceArticolo, int sn, const QVariant& revisione,
                 const FiltriMovimenti& f) {
    // When the date filter is off both bounds are skipped, whatever dates the filter holds; when
    // it is on, a NULL date disables just its own side.
    const bool conData = f.filtraPerData;
    // The inner query sums rows that share time, warehouse, reason code, job order and document:
    // +1 and +2 in one group become a single row of 3. The sign filter therefore tests the sum,
    // and a group of 0 counts as positive. The three CASE lists of the LATERAL part test job
    // order, incoming note, outgoing note and manual internal movement in the same order, so that
    // reference, type and pk describe one document; change them together. A movement with both job
    // order and note gives 'COM'.
    return db.query(
        "SELECT g.data, g.codice_articolo, g.revisione_articolo, g.quantita, g.codice_unita_misura,"
        "       g.codice_magazzino, g.codice_causale, g.fase_padre, c.descrizione_causale,"
        "       r.riferimento, r.tipo_riferimento, r.pk, trova_nota(r.tipo_riferimento, r.pk) AS nota"
        "  FROM (SELECT CAST(date_trunc('day', m.data_e_ora) AS date) AS data, m.data_e_ora, m.codice_articolo,"
        "               m.revisione_articolo, m.codice_magazzino, m.codice_causale, m.codice_commessa,"
        "               a.codice_unita_misura, m.id_ddt_ingresso, m.id_ddt_uscita, m.id_movimento_interno,"
        "               max(m.fase_padre) AS fase_padre, sum(m.quantita_movimento) AS quantita"
        "          FROM ONLY movimenti_magazzino m"
        "          JOIN articoli a ON a.codice_articolo = m.codice_articolo"
        "         WHERE m.codice_articolo = :codice AND m.sn = :sn AND m.fase IS NULL"
        "           AND m.revisione_articolo IS NOT DISTINCT FROM :revisione"
        "           AND (NOT :con_data OR CAST(:inizio AS date) IS NULL OR m.data_e_ora >= CAST(:inizio AS date))"
        "           AND (NOT :con_data OR CAST(:fine AS date) IS NULL OR m.data_e_ora <= CAST(:fine AS date) + 1)"
        "           AND (NOT :escludi OR NOT EXISTS (SELECT 1 FROM causali k WHERE k.codice_causale ="
        "                m.codice_causale AND k.contropartita))"
        "         GROUP BY m.data_e_ora, m.codice_articolo, m.revisione_articolo, m.codice_magazzino,"
        "               m.codice_causale, m.codice_commessa, a.codice_unita_misura, m.id_ddt_ingresso,"
        "               m.id_ddt_uscita, m.id_movimento_interno"
        "        HAVING CASE CAST(:tipo AS integer) WHEN 1 THEN sum(m.quantita_movimento) >= 0"
        "                          WHEN 2 THEN sum(m.quantita_movimento) < 0 ELSE true END) g"
        "  LEFT JOIN causali c ON c.codice_causale = g.codice_causale"
        "  LEFT JOIN ddt_ingresso di ON di.id_ddt_ingresso = g.id_ddt_ingresso"
        "  LEFT JOIN ddt_uscita du ON du.id_ddt_uscita = g.id_ddt_uscita"
        "  LEFT JOIN movimenti_interni mi ON mi.id_movimento_interno = g.id_movimento_interno"
        "        AND mi.movimento_manuale"
        "  CROSS JOIN LATERAL (SELECT"
        "        CASE WHEN g.codice_commessa IS NOT NULL THEN g.codice_commessa"
        "             WHEN di.id_ddt_ingresso IS NOT NULL THEN di.codice_bolla"
        "             WHEN du.id_ddt_uscita IS NOT NULL THEN du.codice_bolla"
        "             WHEN mi.id_movimento_interno IS NOT NULL THEN CAST(mi.id_movimento_interno AS text)"
        "             ELSE '' END AS riferimento,"
        "        CASE WHEN g.codice_commessa IS NOT NULL THEN 'COM'"
        "             WHEN di.id_ddt_ingresso IS NOT NULL THEN 'DIN'"
        "             WHEN du.id_ddt_uscita IS NOT NULL THEN 'DOU'"
        "             WHEN mi.id_movimento_interno IS NOT NULL THEN 'MVI' ELSE '' END AS tipo_riferimento,"
        "        CASE WHEN g.codice_commessa IS NOT NULL THEN g.codice_commessa"
        "             WHEN di.id_ddt_ingresso IS NOT NULL THEN CAST(di.id_ddt_ingresso AS text)"
        "             WHEN du.id_ddt_uscita IS NOT NULL THEN CAST(du.id_ddt_uscita AS text)"
        "             WHEN mi.id_movimento_interno IS NOT NULL THEN CAST(mi.id_movimento_interno AS text)"
        "             ELSE '' END AS pk) r"
        " ORDER BY g.data, CASE WHEN c.carico_scarico = 'C' THEN 0 WHEN c.carico_scarico IS NULL THEN 1 ELSE 2 END,"
        "          g.quantita",
        {{"codice", codiceArticolo}, {"sn", sn}, {"revisione", revisione}, {"con_data", conData},
         {"inizio", f.inizio}, {"fine", f.fine}, {"escludi", f.escludiContropartita}, {"tipo", f.tipo}});
}

}  // namespace gestioneSN
