/*
 * Brings a ready packing into the rows being edited for a delivery note. Small queries tell
 * whether the packing is already in the working table, which side its causal belongs to and
 * whether its articles agree with the linked orders. Adding it first inserts the grouped packing
 * rows, then goes through the customer order rows they refer to and adds the open rows that depend
 * on those. The adding step repeats none of the checks, so the caller has to make them beforehand.
 */
#include "shipping/ddt/PackingDDT.h"
#include "db/Connection.h"
#include "shipping/ddt/RigheDDTInCorso.h"

namespace packing_ddt {

namespace {

// The keys are the column names of the query, so the aliases in the SELECTs below decide which
// working field each value lands in. Renaming an alias changes the key handed to inserisci.
QVariantMap packingDDTValori(const RowSet& righe, int r) {
    QVariantMap valori;
    for (int c = 0; c < righe.columnCount(); ++c) valori.insert(righe.columnName(c), righe.value(r, c));
    return valori;
}

}  // namespace

bool PackingInLavoro(Connection& db, int idPacking) {
    return db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM ddt_uscita_righe_in_corso WHERE id_packing = :p)",
                           {{"p", idPacking}});
}

bool CausalePackingAttiva(Connection& db, int idPacking) {
    // The inner join also makes the answer false for a packing without a causal or with one that
    // is not in causali.
    return db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM packing p JOIN causali c"
                           " ON c.codice_causale = p.precarico_causale"
                           " WHERE p.id_packing = :p AND c.attivo_passivo = 'A')",
                           {{"p", idPacking}});
}

QString VerificaPacking(Connection& db, int idPacking, bool causaleAttiva) {
    // The flag switches on just one half of the UNION, so customer and supplier orders are never
    // mixed. The LEFT JOIN keeps packing rows that have no order row, and esiste then comes out
    // null, which tells a missing order row from one whose article is null.
    const RowSet righe = db.query(
        "SELECT r.codice_articolo, o.codice_articolo AS articolo_ordine, o.esiste"
        " FROM packing_righe r LEFT JOIN LATERAL ("
        "   SELECT oc.codice_articolo, true AS esiste FROM ordini_clienti_righe oc WHERE :attiva"
        "     AND oc.id_ordine_cliente = r.id_ordine_cliente AND oc.numero_riga = r.riga_ordine_cliente"
        "   UNION ALL SELECT ofr.codice_articolo, true FROM ordini_fornitori_righe ofr WHERE NOT :attiva"
        "     AND ofr.id_ordine_fornitore = r.id_ordine_fornitore AND ofr.numero_riga = r.riga_ordine_fornitore"
        " ) o ON true WHERE r.id_packing = :p ORDER BY r.id_riga_packing",
        {{"p", idPacking}, {"attiva", causaleAttiva}});
    const QString inizio = "Attenzione, La Packing " + QString::number(idPacking) + " non può essere Inserita\r";
    // The check stops at the first row that disagrees, so the message names one problem even if
    // there are more. A packing without rows passes with an empty text.
    for (int r = 0; r < righe.rowCount(); ++r) {
        const QString articolo = righe.at(r, "codice_articolo").asString();
        const QString articoloOrdine = righe.at(r, "articolo_ordine").asString();
        // Article A1 against an order row for A1 goes on. A1 against B2 gives the mismatch message
        // with both codes, and A1 with no order row gives the message about articles not linked to
        // orders.
        if (articolo == articoloOrdine) continue;
        if (righe.at(r, "esiste").isNull()) return inizio + "poichè ha articoli non agganciati ad ordini ";
        return inizio + "poichè ha articoli non corrispondenti all'ordine agganciato: \r" + "Articolo Packing:" +
               articolo + " articolo Ordine:" + articoloOrdine;
    }
    return {};
}

void AggiungiPacking(Connection& db, RigheDDTInCorso& lavoro, int idPacking, const QVariant& idDDT) {
    // Packing rows that differ only in details outside the GROUP BY, such as lot or serial, merge:
    // 4 and 6 of the same article, revision and order row become one row of 10. The price follows
    // the customer order when there is one, else the supplier order, while discounts and unit come
    // from the customer order alone. The LEFT JOINs keep rows whose article or order row is not
    // found.
    const RowSet righe = db.query(
        "SELECT r.id_packing, r.codice_articolo, r.revisione_articolo, a.descrizione_articolo AS descrizione_riga,"
        " sum(r.quantita_prelevata) AS quantita, r.id_ordine_cliente,"
        " r.riga_ordine_cliente AS ordine_cliente_numero_riga, r.id_ordine_fornitore,"
        " r.riga_ordine_fornitore AS ordine_fornitore_numero_riga,"
        " a.magazzino_destinazione AS magazzino_provenienza,"
        " CASE WHEN r.id_ordine_cliente IS NOT NULL THEN oc.prezzo_unitario ELSE ofr.prezzo_unitario END"
        "   AS prezzo_listino,"
        " oc.sconto_1, oc.sconto_2, oc.sconto_3, oc.sconto_4, CAST(:ddt AS integer) AS id_ddt_uscita,"
        " 0 AS posizione_riga_aggiuntiva, oc.codice_unita_misura"
        " FROM packing_righe r JOIN packing p ON p.id_packing = r.id_packing"
        " LEFT JOIN articoli a ON a.codice_articolo = r.codice_articolo"
        " LEFT JOIN ordini_clienti_righe oc ON oc.id_ordine_cliente = r.id_ordine_cliente"
        "   AND oc.numero_riga = r.riga_ordine_cliente"
        " LEFT JOIN ordini_fornitori_righe ofr ON ofr.id_ordine_fornitore = r.id_ordine_fornitore"
        "   AND ofr.numero_riga = r.riga_ordine_fornitore"
        " WHERE r.id_packing = :p"
        " GROUP BY r.id_packing, r.codice_articolo, r.revisione_articolo, r.id_ordine_cliente, r.riga_ordine_cliente,"
        " r.id_ordine_fornitore, r.riga_ordine_fornitore, a.descrizione_articolo, a.magazzino_destinazione,"
        " oc.prezzo_unitario, ofr.prezzo_unitario, oc.sconto_1, oc.sconto_2, oc.sconto_3, oc.sconto_4,"
        " oc.codice_unita_misura"
        " ORDER BY r.codice_articolo, r.id_ordine_cliente, r.riga_ordine_cliente",
        {{"p", idPacking}, {"ddt", idDDT}});
    // These rows carry the packing id, by which PackingInLavoro recognises them and
    // ScriviMovimenti unloads the packing as a whole. All have additional position 0.
    for (int r = 0; r < righe.rowCount(); ++r) lavoro.inserisci(packingDDTValori(righe, r));

    // Only packing rows with both a customer order and a row number can have dependents. DISTINCT
    // keeps an order row packed in several pieces from adding its dependents once per piece.
    const RowSet packed = db.query(
        "SELECT DISTINCT r.codice_articolo, r.id_ordine_cliente, r.riga_ordine_cliente,"
        " (SELECT sum(x.quantita_prelevata) FROM packing_righe x JOIN packing px ON px.id_packing = x.id_packing"
        "   WHERE x.id_packing = r.id_packing AND px.id_ddt_uscita IS NULL AND x.codice_articolo = r.codice_articolo"
        "   AND x.id_ordine_cliente = r.id_ordine_cliente) AS quantita"
        " FROM packing_righe r WHERE r.id_packing = :p AND r.id_ordine_cliente IS NOT NULL"
        " AND r.riga_ordine_cliente IS NOT NULL ORDER BY r.id_ordine_cliente, r.riga_ordine_cliente",
        {{"p", idPacking}});
    for (int r = 0; r < packed.rowCount(); ++r) {
        // The sum covers only a packing not yet assigned to a note; otherwise it is null and
        // counts as 0.
        const Decimal q = packed.at(r, "quantita").isNull() ? Decimal(0) : packed.at(r, "quantita").asDecimal();
        AggiungiRigheDipendenti(db, lavoro, packed.at(r, "id_ordine_cliente").asInteger(),
                                packed.at(r, "riga_ordine_cliente").asInteger(), q, idDDT);
    }
}

void AggiungiRigheDipendenti(Connection& db, RigheDDTInCorso& lavoro, int idOrdine, int riga,
                             const Decimal& quantita, const QVariant& idDDT) {
    // least caps each dependent row at the packed quantity: with 6 packed, an order row of 10
    // gives 6 and one of 4 gives 4. Only rows in state 0 are taken, and only direct dependents,
    // since rows depending on those are not followed. The query supplies no packing id, so these
    // goods do not come from the packing's own unloading.
    const RowSet dipendenti = db.query(
        "SELECT r.codice_articolo, r.revisione_articolo, r.descrizione_riga,"
        " least(r.quantita, CAST(:q AS numeric)) AS quantita, r.id_ordine_cliente,"
        " r.numero_riga AS ordine_cliente_numero_riga, a.magazzino_destinazione AS magazzino_provenienza,"
        " r.prezzo_unitario AS prezzo_listino, r.sconto_1, r.sconto_2, r.sconto_3, r.sconto_4,"
        " CAST(:ddt AS integer) AS id_ddt_uscita, r.codice_unita_misura"
        " FROM ordini_clienti_righe r LEFT JOIN articoli a ON a.codice_articolo = r.codice_articolo"
        " WHERE r.id_ordine_cliente = :o AND r.stato_riga = 0 AND r.numero_riga_dipendenza_evasione = :riga"
        " ORDER BY r.numero_riga",
        {{"o", idOrdine}, {"riga", riga}, {"q", QVariant::fromValue(quantita)}, {"ddt", idDDT}});
    for (int r = 0; r < dipendenti.rowCount(); ++r) {
        QVariantMap valori = packingDDTValori(dipendenti, r);
        // The position is requested just before each insert, one at a time, because every
        // dependent row needs its own.
        valori.insert("posizione_riga_aggiuntiva", lavoro.prossimaPosizione());
        lavoro.inserisci(valori);
    }
}

}  // namespace packing_ddt
