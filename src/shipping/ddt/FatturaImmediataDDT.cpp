/*
 * Builds the lines of an invoice taken straight from an outgoing delivery note, and answers the
 * questions that come before it. The note's order rows still to be invoiced are selected by one
 * query, and a separate yes/no query with the same row condition tells whether the note qualifies.
 * The selected rows then serve to compare payment terms and to decide whether an order reference
 * line is wanted. The lines come out as maps in a fixed order: note reference, optional order
 * reference, then the goods. The code only reads from the database, so storing the result is left
 * to the caller.
 */
#include "shipping/ddt/FatturaImmediataDDT.h"
#include "core/RiferimentoDDT.h"
#include "db/Connection.h"
#include "db/Valori.h"
#include "shipping/ddt/DDTUscita.h"

namespace du = ddt_uscita;

namespace {

// Null counts as 0, so "no order" and order 0 are treated alike wherever an order id or row number
// is compared.
int fatturaImmediataIntero(const QVariant& v) { return v.isNull() ? 0 : Campo(v).asInteger(); }

// One row of the note as an invoice line.
QVariantMap fatturaImmediataRiga(const RowSet& testata, const RowSet& righe, int riga, int idDDT, int blocco,
                                 const RowSet& scontiOrdini, const RowSet& ivaArticoli) {
    const QVariant ordine = righe.value(riga, "id_ordine_cliente");
    // The order id is passed on only when it is not 0; otherwise the line carries a null instead
    // of a reference to order 0. Both the note date and the operation date are the date of the
    // note's header.
    QVariantMap v{{"codice_articolo", righe.value(riga, "codice_articolo")},
                  {"revisione_articolo", righe.value(riga, "revisione_articolo")},
                  {"descrizione_riga", righe.value(riga, "descrizione_riga")},
                  {"codice_unita_misura", righe.value(riga, "codice_unita_misura")},
                  {"quantita", righe.value(riga, "quantita")},
                  {"prezzo", righe.value(riga, "prezzo_listino")},
                  {"id_ordine_cliente", fatturaImmediataIntero(ordine) != 0 ? ordine : QVariant()},
                  {"codice_bolla", testata.value(0, "codice_bolla")},
                  {"id_ddt_uscita", idDDT},
                  {"data_bolla", testata.value(0, "data_bolla")},
                  {"data_operazione", testata.value(0, "data_bolla")},
                  {"ddt_corrente", idDDT},
                  {"numero_blocco", blocco}};
    // The discounts of the order row the note's row fulfils, else the row's own.
    int sorgente = -1;
    // Order id and row number must both match: a note row for order 12, row 3 takes the discounts
    // found under 12 and 3. Without an order the loop body never runs and sorgente stays -1, which
    // selects the note row's own discounts below.
    for (int o = 0; o < scontiOrdini.rowCount() && fatturaImmediataIntero(ordine) != 0; ++o)
        if (fatturaImmediataIntero(scontiOrdini.value(o, "id_ordine_cliente")) == fatturaImmediataIntero(ordine) &&
            fatturaImmediataIntero(scontiOrdini.value(o, "numero_riga")) ==
                fatturaImmediataIntero(righe.value(riga, "ordine_cliente_numero_riga")))
            sorgente = o;
    // The four discounts come from one source together. A null discount on the matched order row
    // does not fall back to the note row's value.
    for (const char* sconto : {"sconto_1", "sconto_2", "sconto_3", "sconto_4"})
        v.insert(sconto, QVariant::fromValue(du::decimaleOZero(sorgente >= 0 ? scontiOrdini.value(sorgente, sconto)
                                                                               : righe.value(riga, sconto))));
    // "0" remains when the article is not in the list or has an empty VAT code. The code is kept
    // as text.
    QString iva = "0";
    const QString articolo = righe.at(riga, "codice_articolo").asString();
    for (int a = 0; a < ivaArticoli.rowCount(); ++a)
        if (ivaArticoli.at(a, "codice_articolo").asString() == articolo &&
            !ivaArticoli.at(a, "codice_iva").asString().isEmpty())
            iva = ivaArticoli.at(a, "codice_iva").asString();
    v.insert("iva", iva);
    return v;
}

}  // namespace

RowSet ddt_uscita::DDTDaFatturare(Connection& db, int idDDT) {
    // The inner joins leave out order rows without an order or a note. A null invoice id and 0
    // both mean not yet invoiced. Sorting by order first keeps the rows of one order together and
    // decides which order row 0 belongs to, which RigheFatturaImmediata relies on.
    return db.query(
        "SELECT r.numero_riga, r.codice_articolo, r.descrizione_riga, d.codice_bolla, d.data_bolla,"
        " o.id_ordine_cliente, o.data_ordine, o.codice_soggetto, o.termini_pagamento, o.modalita_pagamento,"
        " o.generato_da_ddt, r.data_operazione, r.id_fattura_vendita"
        " FROM ordini_clienti_righe r"
        " JOIN ordini_clienti o ON o.id_ordine_cliente = r.id_ordine_cliente"
        " JOIN ddt_uscita d ON d.id_ddt_uscita = r.id_ddt_uscita"
        " WHERE r.id_ddt_uscita = :id AND r.stato_riga = 1 AND coalesce(r.id_fattura_vendita, 0) = 0"
        " ORDER BY o.id_ordine_cliente, r.numero_riga",
        {{"id", idDDT}});
}

bool ddt_uscita::FatturaImmediataAbilitata(Connection& db, int idDDT, const QDate& oggi) {
    // Two conditions must hold: the note has a row in state 1 without an invoice, and it is either
    // the one with the highest id or dated oggi. With 41 as the highest id, note 40 dated
    // yesterday gives false, and dated today it can give true. An unknown id yields no row from
    // the first part, so the added false row supplies the answer.
    return db.scalar<bool>(
        "SELECT EXISTS (SELECT 1 FROM ordini_clienti_righe r WHERE r.id_ddt_uscita = d.id_ddt_uscita"
        "                AND r.stato_riga = 1 AND coalesce(r.id_fattura_vendita, 0) = 0)"
        "   AND (d.id_ddt_uscita = (SELECT max(id_ddt_uscita) FROM ddt_uscita) OR d.data_bolla = :oggi)"
        " FROM ddt_uscita d WHERE d.id_ddt_uscita = :id"
        " UNION ALL SELECT false LIMIT 1",
        {{"id", idDDT}, {"oggi", oggi}});
}

bool ddt_uscita::TerminiPagamentoUniformi(const RowSet& daFatturare) {
    // Comparing each row with row 0 is enough, since equality with the first means equality among
    // all. With no rows or a single one the loop is skipped and the answer is true.
    for (int r = 1; r < daFatturare.rowCount(); ++r)
        if (Campo(daFatturare.value(r, "termini_pagamento")).asString() !=
            Campo(daFatturare.value(0, "termini_pagamento")).asString())
            return false;
    return true;
}

QList<QVariantMap> ddt_uscita::RigheFatturaImmediata(Connection& db, const RowSet& testata, const RowSet& righe,
                                                     int idDDT, int blocco, int ordineFocalizzato,
                                                     const RowSet& daFatturare) {
    const QVariant bolla = testata.value(0, "codice_bolla");
    // The note reference is present even when no goods line follows. It has no article or
    // quantity, just the text and the keys that tie it to the note and the block.
    QList<QVariantMap> linee{{{"descrizione_riga", riferimentoDDT(Campo(bolla).asString(),
                                                                   testata.at(0, "data_bolla").asDate())},
                              {"codice_bolla", bolla},
                              {"id_ddt_uscita", idDDT},
                              {"numero_blocco", blocco}}};
    // Only the first row to invoice is asked whether its order was generated from a note. An empty
    // daFatturare or a focused order of 0 also leaves the reference out.
    if (!daFatturare.isEmpty() && !daFatturare.at(0, "generato_da_ddt").asBoolean() && ordineFocalizzato != 0)
        linee << QVariantMap{{"descrizione_riga", RiferimentoOrdine(db, ordineFocalizzato, true)},
                             {"id_ordine_cliente", ordineFocalizzato},
                             {"codice_bolla", bolla},
                             {"id_ddt_uscita", idDDT},
                             {"numero_blocco", blocco}};
    // Discounts and VAT codes are read once for the whole note and searched in memory for each
    // line. Both queries pick their keys from the stored rows of the note, so a row in righe whose
    // order is not stored there finds no match and uses its own discounts.
    const RowSet scontiOrdini = db.query(
        "SELECT id_ordine_cliente, numero_riga, sconto_1, sconto_2, sconto_3, sconto_4 FROM ordini_clienti_righe"
        " WHERE id_ordine_cliente IN (SELECT id_ordine_cliente FROM ddt_uscita_righe WHERE id_ddt_uscita = :id)",
        {{"id", idDDT}});
    const RowSet ivaArticoli = db.query(
        "SELECT codice_articolo, codice_iva FROM articoli"
        " WHERE codice_articolo IN (SELECT codice_articolo FROM ddt_uscita_righe WHERE id_ddt_uscita = :id)",
        {{"id", idDDT}});
    // A null quantity marks a row that gives no invoice line; a quantity of 0 is not null and does
    // give one.
    for (int r = 0; r < righe.rowCount(); ++r)
        if (!righe.value(r, "quantita").isNull())
            linee << fatturaImmediataRiga(testata, righe, r, idDDT, blocco, scontiOrdini, ivaArticoli);
    return linee;
}
