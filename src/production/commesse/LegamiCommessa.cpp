/*
 * Moves the links of a job order through a RowSet, from reading to saving. leggiRigheAssociate
 * fills the list, LeggiIDPPP supplies an id to display, and AggiungiRigheOrdine appends dropped
 * rows carrying that provisional id. At the save, salvaRigheAssociate overwrites the provisional
 * id on the inserted rows with the one from idPPPPerSalvataggio, then applies the statements of
 * sqlRigheAssociate. AggiornaFlagCostiCommesseIDPPP finds its job orders through the stored links,
 * so links that are to count must be written before it runs. No function here opens a unit of
 * work, so grouping the writes is up to the caller.
 */
#include "production/commesse/LegamiCommessa.h"
#include "core/Gestione.h"
#include "core/grid/MimeRegistro.h"
#include "db/Connection.h"

namespace legamiCommessa {

// Starts from every planning id the job order is linked to and returns the level 0 links of those
// plannings, which may belong to other job orders. The "diretto" columns describe the job order's
// own link: taken from the row itself when it is the job order's, else from the lateral subquery,
// whose LIMIT 1 keeps a second own link from doubling the row. Order rows are summed per rif_riga:
// 60 pieces with stato_riga 0 and 40 with stato_riga 1 give quantita 100 and quantita_evasa 40. A
// rif_riga spread over two articles or revisions forms two groups, and so two result rows.
RowSet leggiRigheAssociate(Connection& db, const QString& codiceCommessa) {
    // legami_pianificazione carries codice_articolo too: every join names its columns.
    return db.query(
        "SELECT l.id_ppp, l.numero_riga, l.id_ordine_cliente, l.codice_commessa, l.livello_legame,"
        "  o.codice_soggetto, s.nome_soggetto, o.riferimento_cliente, r.codice_articolo, r.revisione_articolo,"
        "  a.descrizione_articolo, a.codice_unita_misura, r.descrizione_riga, r.data_consegna_prevista,"
        "  r.quantita, r.quantita_evasa,"
        "  CASE WHEN l.codice_commessa = :codice_commessa THEN l.quantita_legame ELSE d.quantita_legame END"
        "    AS quantita_legame_diretto,"
        "  CASE WHEN l.codice_commessa = :codice_commessa THEN l.livello_legame ELSE d.livello_legame END"
        "    AS livello_legame_diretto,"
        "  (SELECT ac.codice_unita_misura FROM commesse c JOIN articoli ac ON ac.codice_articolo = c.codice_articolo"
        "    WHERE c.codice_commessa = :codice_commessa) AS codice_unita_misura_diretto"
        " FROM legami_pianificazione l"
        "  JOIN ordini_clienti o ON o.id_ordine_cliente = l.id_ordine_cliente"
        "  LEFT JOIN clienti_fornitori s ON s.codice_soggetto = o.codice_soggetto"
        "  JOIN (SELECT id_ordine_cliente, codice_articolo, revisione_articolo, rif_riga,"
        "          MAX(descrizione_riga) AS descrizione_riga,"
        "          MIN(data_consegna_prevista) FILTER (WHERE stato_riga = 0) AS data_consegna_prevista,"
        "          SUM(quantita) AS quantita,"
        "          coalesce(SUM(quantita) FILTER (WHERE stato_riga = 1), 0) AS quantita_evasa"
        "         FROM ordini_clienti_righe"
        "        GROUP BY id_ordine_cliente, codice_articolo, revisione_articolo, rif_riga) r"
        "    ON r.id_ordine_cliente = l.id_ordine_cliente AND r.rif_riga = l.numero_riga"
        "  LEFT JOIN articoli a ON a.codice_articolo = r.codice_articolo"
        "  LEFT JOIN LATERAL (SELECT x.quantita_legame, x.livello_legame FROM legami_pianificazione x"
        "                      WHERE x.id_ppp = l.id_ppp AND x.codice_commessa = :codice_commessa"
        "                      ORDER BY x.livello_legame NULLS LAST LIMIT 1) d ON true"
        " WHERE l.livello_legame = 0"
        "  AND l.id_ppp IN (SELECT id_ppp FROM legami_pianificazione WHERE codice_commessa = :codice_commessa)"
        " ORDER BY l.id_ppp, l.id_ordine_cliente, l.numero_riga",
        {{"codice_commessa", codiceCommessa}});
}

// The :OLD_ parameters carry the values as read, so a row is found even after its own key columns
// were edited. The table is addressed through ctid, PostgreSQL's physical row address, because
// several links may share the same four values: LIMIT 1 then changes or deletes one of them and
// leaves its twins alone. IS NOT DISTINCT FROM is needed since a plain "=" would never match a
// link holding NULL in one of these columns. A missing level is stored as 0, the level
// leggiRigheAssociate filters on.
const UpdateSql& sqlRigheAssociate() {
    // Built on the first call and then shared, so the returned reference stays valid for the life
    // of the program.
    static const UpdateSql sql{
        "INSERT INTO legami_pianificazione (id_ppp, numero_riga, id_ordine_cliente, codice_commessa, livello_legame,"
        " quantita_legame) VALUES (:id_ppp, :numero_riga, :id_ordine_cliente, :codice_commessa,"
        " coalesce(:livello_legame, 0), :quantita_legame_diretto)",
        "UPDATE legami_pianificazione SET id_ppp = :id_ppp, numero_riga = :numero_riga,"
        " id_ordine_cliente = :id_ordine_cliente, codice_commessa = :codice_commessa,"
        " livello_legame = coalesce(:livello_legame, 0)"
        " WHERE ctid = (SELECT ctid FROM legami_pianificazione WHERE id_ppp IS NOT DISTINCT FROM :OLD_id_ppp"
        "  AND numero_riga IS NOT DISTINCT FROM :OLD_numero_riga"
        "  AND id_ordine_cliente IS NOT DISTINCT FROM :OLD_id_ordine_cliente"
        "  AND codice_commessa IS NOT DISTINCT FROM :OLD_codice_commessa LIMIT 1)",
        "DELETE FROM legami_pianificazione"
        " WHERE ctid = (SELECT ctid FROM legami_pianificazione WHERE id_ppp IS NOT DISTINCT FROM :OLD_id_ppp"
        "  AND numero_riga IS NOT DISTINCT FROM :OLD_numero_riga"
        "  AND id_ordine_cliente IS NOT DISTINCT FROM :OLD_id_ordine_cliente"
        "  AND codice_commessa IS NOT DISTINCT FROM :OLD_codice_commessa LIMIT 1)"};
    return sql;
}

// DISTINCT ON reduces the links of an order row to the one with the highest id_ppp, so that an
// order row with several links still appears once. Links with ids NULL, 7 and 12 leave 12, and
// "pianificato" is true; with no link, or just NULL or 0, the coalesce makes it false rather than
// NULL. Here links are matched on numero_riga, while leggiRigheAssociate matches them on rif_riga.
RowSet leggiRigheOrdiniAperti(Connection& db, const QString& codiceArticolo) {
    return db.query(
        "SELECT o.codice_soggetto, r.codice_articolo, r.revisione_articolo, a.descrizione_articolo,"
        "  r.id_ordine_cliente, o.riferimento_cliente, r.numero_riga, r.rif_riga, r.quantita,"
        "  a.codice_unita_misura, coalesce(p.id_ppp, 0) > 0 AS pianificato, r.data_consegna_prevista"
        " FROM ordini_clienti_righe r"
        "  JOIN ordini_clienti o ON o.id_ordine_cliente = r.id_ordine_cliente"
        "  JOIN articoli a ON a.codice_articolo = r.codice_articolo"
        "  LEFT JOIN (SELECT DISTINCT ON (id_ordine_cliente, numero_riga) id_ordine_cliente, numero_riga, id_ppp"
        "              FROM legami_pianificazione WHERE id_ordine_cliente IS NOT NULL"
        "             ORDER BY id_ordine_cliente, numero_riga, id_ppp DESC NULLS LAST) p"
        "    ON p.id_ordine_cliente = r.id_ordine_cliente AND p.numero_riga = r.numero_riga"
        " WHERE r.stato_riga = 0 AND r.codice_articolo = :codice_articolo"
        " ORDER BY r.data_consegna_prevista, r.id_ordine_cliente, r.numero_riga",
        {{"codice_articolo", codiceArticolo}});
}

namespace {

// The planning id stored for the job order (its lowest-level link first); NULL when none.
QVariant idPPPMemorizzato(Connection& db, const QString& codiceCommessa) {
    // The second sort key makes the choice repeatable when several links share the lowest level:
    // the smallest id_ppp wins. LeggiIDPPP and idPPPPerSalvataggio both ask here, so an id that is
    // already stored is the same one on screen and at the save.
    return db.scalarValue("SELECT id_ppp FROM legami_pianificazione"
                          " WHERE codice_commessa = :codice_commessa AND id_ppp IS NOT NULL"
                          " ORDER BY livello_legame NULLS LAST, id_ppp LIMIT 1",
                          {{"codice_commessa", codiceCommessa}});
}

}  // namespace

// Works out the id without reserving anything: with 41 as the highest id in use the job order is
// shown 42, and another window asking at the same moment is shown 42 too. The number is therefore
// good for display and for rows not yet saved; idPPPPerSalvataggio decides the final one.
IdPPP LeggiIDPPP(Connection& db, const QString& codiceCommessa, bool nuova) {
    IdPPP r;
    const QVariant proprio = idPPPMemorizzato(db, codiceCommessa);
    if (!proprio.isNull()) {
        r.id = Campo(proprio).asLargeInt();
        r.etichetta = "ID PPP = " + QString::number(r.id);
    } else {
        // max() over an empty table, or over links without an id, yields NULL, and numbering then
        // starts from 1.
        const QVariant massimo = db.scalarValue("SELECT max(id_ppp) FROM legami_pianificazione");
        r.id = massimo.isNull() ? 1 : Campo(massimo).asLargeInt() + 1;
        r.etichetta =
            massimo.isNull() ? QStringLiteral("ID PPP = <Non Assegnato>") : "ID PPP = " + QString::number(r.id);
    }
    // Replaces just the label. r.id keeps the value found above, so rows dropped into a new job
    // order can still be given a provisional id.
    if (nuova) r.etichetta = QStringLiteral("ID PPP = <NON ASSEGNATO> ");
    return r;
}

// An order row is identified by order id and row number together, since row numbers repeat from
// one order to the next. Both sides pass through the same numeric conversion, so the type in which
// a value arrives in the payload does not matter.
bool rigaGiaAssociata(const RowSet& associate, const QVariant& idOrdine, const QVariant& numeroRiga) {
    for (int i = 0; i < associate.rowCount(); ++i)
        if (associate.at(i, "id_ordine_cliente").asLargeInt() == Campo(idOrdine).asLargeInt()
            && associate.at(i, "numero_riga").asInteger() == Campo(numeroRiga).asInteger())
            return true;
    return false;
}

// The check runs against the list as it grows, so a row repeated within the same drop is caught as
// well. Dropping (500, 10), (500, 10) and (500, 20) on an empty list adds two rows and returns 1.
int AggiungiRigheOrdine(RowSet& associate, const PayloadRegistro& payload, const QString& codiceCommessa,
                        qint64 idPPP, const Decimal& quantitaTotale) {
    int saltate = 0;
    for (int i = 0; i < payload.righe.size(); ++i) {
        if (rigaGiaAssociata(associate, payload.valore(i, "id_ordine_cliente"), payload.valore(i, "numero_riga"))) {
            ++saltate;
            continue;
        }
        const int r = associate.appendRow();
        for (const char* campo : {"codice_articolo", "revisione_articolo", "descrizione_articolo", "id_ordine_cliente",
                                  "codice_soggetto", "numero_riga", "quantita", "codice_unita_misura",
                                  "riferimento_cliente"})
            associate.setValue(r, campo, payload.valore(i, campo));
        associate.setValue(r, "codice_commessa", codiceCommessa);
        // Provisional: salvaRigheAssociate overwrites it on inserted rows before they are written.
        associate.setValue(r, "id_ppp", idPPP);
        associate.setValue(r, "livello_legame", 0);
        associate.setValue(r, "livello_legame_diretto", 0);
        // Each added row gets the full total; it is not divided among them. With a total of 100,
        // two dropped rows carry 100 each.
        associate.setValue(r, "quantita_legame_diretto", QVariant::fromValue(quantitaTotale));
    }
    return saltate;
}

// The stored id comes first, so that new links join the planning the job order already has.
// Realignment must precede the draw: with the sequence at 40 and id 45 already in use, the next
// numbers drawn would belong to other plannings.
qint64 idPPPPerSalvataggio(Connection& db, const QString& codiceCommessa) {
    const QVariant proprio = idPPPMemorizzato(db, codiceCommessa);
    if (!proprio.isNull()) return Campo(proprio).asLargeInt();
    // Links written by other means may have left the sequence behind the ids in use.
    ReimpostaSequenzaIDPPP(db);
    return db.scalar<qint64>("SELECT get_next_id('id_ppp', 0)");
}

// All new rows of one save share a single id, drawn once before the loop that assigns it. The
// assignment has to come before applyUpdates, because the insert statement takes :id_ppp from the
// row. Rows in other states keep the id they were read with.
void salvaRigheAssociate(Connection& db, RowSet& associate, const QString& codiceCommessa) {
    bool nuove = false;
    for (int i = 0; i < associate.rowCount() && !nuove; ++i)
        nuove = associate.stato(i) == RowSet::Stato::Inserita;
    if (nuove) {
        const qint64 id = idPPPPerSalvataggio(db, codiceCommessa);
        for (int i = 0; i < associate.rowCount(); ++i)
            if (associate.stato(i) == RowSet::Stato::Inserita) associate.setValue(i, "id_ppp", id);
    }
    associate.applyUpdates(db, sqlRigheAssociate(), {{"codice_commessa", codiceCommessa}});
}

// The inner query collects the job order's planning ids, the outer one every job order linked to
// them, its own included. With no stored id_ppp the set is empty, so not even the job order's own
// row is updated. The update does not compare the old flag, so job orders that already had the
// requested value are rewritten too.
int AggiornaFlagCostiCommesseIDPPP(Connection& db, const QString& codiceCommessa, bool escludi) {
    return db.exec("UPDATE commesse SET rilevazione_tempi_non_significativa = :rilevazione_tempi_non_significativa"
                   " WHERE codice_commessa IN (SELECT codice_commessa FROM legami_pianificazione"
                   "   WHERE id_ppp IN (SELECT id_ppp FROM legami_pianificazione"
                   "                     WHERE codice_commessa = :codice_commessa AND id_ppp IS NOT NULL)"
                   "   AND codice_commessa IS NOT NULL)",
                   {{"rilevazione_tempi_non_significativa", escludi}, {"codice_commessa", codiceCommessa}});
}

void ReimpostaSequenzaIDPPP(Connection& db) {
    // Only forward, by the server: users draw from sequences and never set them.
    db.exec("SELECT riallinea_sequenza_id_ppp()");
}

}  // namespace legamiCommessa
