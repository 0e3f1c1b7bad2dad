/*
 * Calculates agents' commissions for a period and lets the user's changes to instalments and order
 * lines be written back. One SQL fragment defines the detail of the period, and both the totals
 * per agent and the detailed list are built on it, so they rest on the same rows. Recalculation
 * works by touching the order lines of the invoices concerned. The writing functions run in a unit
 * of work; those that reach order lines lock the invoice first, then the orders, then the lines,
 * and new code must keep that sequence. Edited row sets are marked as saved only after the commit.
 */
#include "invoicing/provvigioni/Provvigioni.h"
#include "db/Connection.h"
#include "invoicing/SalvataggioFattura.h"

namespace provvigioni {

// Used through bloccaSenzaCopia, which is given no invoice version: the recalculation does not
// start from data a user has read.
const ComandoDocumento AggiornaProvvigioniRighe(fatture::TipoFatturaVendita,
                                                QStringLiteral("Aggiornamento provvigioni delle righe d'ordine"));
// Used through blocca with the version the user read, since the percentages being written were
// edited on that copy of the invoice.
const ComandoDocumento ProvvigioniRigheFattura(fatture::TipoFatturaVendita,
                                               QStringLiteral("Provvigioni delle righe d'ordine della fattura"));

namespace {

// The detail of the period :dal..:al (both included), as a derived table.
// Invoice instalments: the agents are those of the orders the invoice bills
// (only agents of the registry), the share is the instalment's part of the
// invoice total to three decimals, the commission that share of the lines'
// commissions to two decimals. Notes: their first instalment of the period,
// under the lowest agent of their invoice's orders, with the sum of their
// lines' commissions (negative for credit notes). The two parts are joined
// with UNION ALL: equal rows are different instalments and both count.
#define PROVVIGIONI_DETTAGLIO                                                                                      \
    " (WITH periodo AS ("                                                                                           \
    "   SELECT s.id_scadenza, s.id_fattura_vendita, s.id_nota_accredito_addebito_vendita, s.data_movimento,"        \
    "          s.dare, s.avere, s.effettuato"                                                                       \
    "     FROM scadenze s"                                                                                          \
    "    WHERE s.codice_conto = 'XX.Inc_Prev' AND s.data_movimento BETWEEN :dal AND :al"                            \
    " ), per_agente AS ("                                                                                           \
    "   SELECT p.id_scadenza, o.codice_agente, sum(r.provvigione) AS provvigioni"                                   \
    "     FROM periodo p"                                                                                           \
    "     JOIN ordini_clienti_righe r ON r.id_fattura_vendita = p.id_fattura_vendita"                               \
    "     JOIN ordini_clienti o ON o.id_ordine_cliente = r.id_ordine_cliente"                                       \
    "    WHERE p.id_nota_accredito_addebito_vendita IS NULL"                                                        \
    "      AND EXISTS (SELECT 1 FROM agenti a WHERE a.codice_agente = o.codice_agente)"                             \
    "    GROUP BY p.id_scadenza, o.codice_agente"                                                                   \
    " ), rate AS ("                                                                                                 \
    "   SELECT a.codice_agente, f.totale, p.dare, p.avere,"                                                         \
    "          coalesce(round(p.dare / nullif(f.totale, 0), 3), 0) AS perc, f.id_fattura_vendita,"                  \
    "          f.numero_fattura, CAST(NULL AS integer) AS id_nota_accredito_addebito_vendita,"                     \
    "          0 AS numero_nota_accredito_vendita, c.nome_soggetto, p.data_movimento,"                             \
    "          round(a.provvigioni, 2) AS prov_totale, p.effettuato, p.id_scadenza, a.provvigioni"                 \
    "     FROM per_agente a"                                                                                        \
    "     JOIN periodo p ON p.id_scadenza = a.id_scadenza"                                                          \
    "     JOIN fatture_vendita f ON f.id_fattura_vendita = p.id_fattura_vendita"                                    \
    "     LEFT JOIN clienti_fornitori c ON c.codice_soggetto = f.codice_soggetto"                                   \
    " ), note_periodo AS ("                                                                                         \
    "   SELECT DISTINCT ON (p.id_nota_accredito_addebito_vendita) p.*"                                              \
    "     FROM periodo p"                                                                                           \
    "    WHERE p.id_nota_accredito_addebito_vendita IS NOT NULL"                                                    \
    "    ORDER BY p.id_nota_accredito_addebito_vendita, p.id_scadenza"                                              \
    " )"                                                                                                            \
    " SELECT codice_agente, totale, dare, avere, perc, id_fattura_vendita, numero_fattura,"                         \
    "        id_nota_accredito_addebito_vendita, numero_nota_accredito_vendita, nome_soggetto, data_movimento,"     \
    "        prov_totale, effettuato, id_scadenza,"                                                                 \
    "        CASE WHEN perc <> 0 THEN round(provvigioni * perc, 2) ELSE 0 END AS provvigione"                      \
    "   FROM rate"                                                                                                  \
    " UNION ALL"                                                                                                    \
    " SELECT (SELECT min(o.codice_agente) FROM ordini_clienti_righe r"                                              \
    "          JOIN ordini_clienti o ON o.id_ordine_cliente = r.id_ordine_cliente"                                  \
    "         WHERE r.id_fattura_vendita = n.id_fattura_vendita),"                                                  \
    "        f.totale, p.dare, p.avere, CAST(1 AS numeric), n.id_fattura_vendita, f.numero_fattura,"                \
    "        n.id_nota_accredito_addebito_vendita, n.numero_nota_accredito_vendita, c.nome_soggetto,"               \
    "        p.data_movimento, f.totale, p.effettuato, p.id_scadenza,"                                              \
    "        (SELECT round(coalesce(sum(l.provvigione), 0), 2) FROM note_accredito_addebito_vendita_righe l"        \
    "          WHERE l.id_nota_accredito_addebito_vendita = n.id_nota_accredito_addebito_vendita)"                  \
    "   FROM note_periodo p"                                                                                        \
    "   JOIN note_accredito_addebito_vendita n"                                                                     \
    "     ON n.id_nota_accredito_addebito_vendita = p.id_nota_accredito_addebito_vendita"                           \
    "   LEFT JOIN fatture_vendita f ON f.id_fattura_vendita = n.id_fattura_vendita"                                 \
    "   LEFT JOIN clienti_fornitori c ON c.codice_soggetto = coalesce(f.codice_soggetto, n.codice_soggetto)"        \
    " ) d"

// The names must match the :dal and :al written in the SQL. BETWEEN includes both bounds, so
// passing the same date twice selects that single day.
Params periodo(const QDate& dal, const QDate& al) { return {{"dal", dal}, {"al", al}}; }

// Only the flag and the date are written; the key finds the instalment as it was read.
const UpdateSql ScritturaScadenze{
    {},
    "UPDATE scadenze SET data_movimento = :data_movimento, effettuato = :effettuato"
    " WHERE id_scadenza = :OLD_id_scadenza",
    {},
};

// The line as read must still be there with the percentage and lock it was
// read with, billed by the same invoice: another station's change is not
// written over.
const UpdateSql ScritturaRigheOrdini{
    .insertSql = {},
    .modifySql = "UPDATE ordini_clienti_righe SET percentuale_provvigioni = :percentuale_provvigioni,"
                 " blocca_provvigione = coalesce(:blocca_provvigione, false)"
                 " WHERE id_ordine_cliente = :OLD_id_ordine_cliente AND numero_riga = :OLD_numero_riga",
    .deleteSql = {},
    .controlloSql = "SELECT percentuale_provvigioni, blocca_provvigione, id_fattura_vendita FROM ordini_clienti_righe"
                    " WHERE id_ordine_cliente = :OLD_id_ordine_cliente AND numero_riga = :OLD_numero_riga FOR UPDATE",
};

// After the invoices' locks: their lines' orders in key order, then the
// lines of those orders. The invoices' lines cannot change hands meanwhile
// (an invoice's save and delete lock it first), so every line is under its
// order's lock.
int toccaRigheFatture(Connection& db, const QVariantList& fatture) {
    // With no invoices there is nothing to lock or update, and the two statements are spared.
    if (fatture.isEmpty()) return 0;
    const RowSet o = db.query("SELECT id_ordine_cliente FROM ordini_clienti WHERE id_ordine_cliente IN"
                              " (SELECT id_ordine_cliente FROM ordini_clienti_righe"
                              "   WHERE id_fattura_vendita = ANY(CAST(:fatture AS integer[])))"
                              " ORDER BY id_ordine_cliente FOR UPDATE",
                              {{"fatture", fatture}});
    // The orders just locked are collected so that the update can be limited to them; a line whose
    // order is not in the list is left alone.
    QVariantList ordini;
    for (int i = 0; i < o.rowCount(); ++i) ordini << o.value(i, "id_ordine_cliente");
    // Setting quantita to itself alters no value, yet PostgreSQL treats it as a real update:
    // update triggers on the table run for each matched row, and the row counts in the result. The
    // statement itself writes no commission.
    return db.exec("UPDATE ordini_clienti_righe SET quantita = quantita"
                   " WHERE id_fattura_vendita = ANY(CAST(:fatture AS integer[]))"
                   "   AND id_ordine_cliente = ANY(CAST(:ordini AS integer[]))",
                   {{"fatture", fatture}, {"ordini", ordini}});
}

Decimal decimaleDi(const QVariant& v) { return Campo(v).asDecimal(); }

}  // namespace

// The period's invoices are many: they are locked in one statement, in key
// order, as the command's guard would lock each of them (it has no state to
// ask).
int AggiornaProvvigioniPeriodo(Connection& db, const QDate& dal, const QDate& al) {
    // Row locks last until the transaction ends, so the locking query and the update must share
    // this unit of work.
    UnitOfWork uow(db);
    // The invoices are chosen by their accounting movements in the period, not by the instalments
    // that the detail uses. The subquery may name an invoice several times, but the outer query
    // returns and locks it once.
    const RowSet f = db.query("SELECT id_fattura_vendita FROM fatture_vendita WHERE id_fattura_vendita IN"
                              " (SELECT id_fattura_vendita FROM movimenti_contabili"
                              "   WHERE data_movimento BETWEEN :dal AND :al)"
                              " ORDER BY id_fattura_vendita FOR UPDATE",
                              periodo(dal, al));
    QVariantList fatture;
    for (int i = 0; i < f.rowCount(); ++i) fatture << f.value(i, "id_fattura_vendita");
    const int toccate = toccaRigheFatture(db, fatture);
    uow.commit();
    return toccate;
}

// Recalculates one invoice and returns the number of order lines touched. A null or unknown id
// gives 0 before a unit of work is opened, so the lock command is asked only about an invoice that
// was found.
int AggiornaProvvigioniFattura(Connection& db, const QVariant& idFattura) {
    if (!db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM fatture_vendita WHERE id_fattura_vendita = :id)",
                         {{"id", idFattura}}))
        return 0;
    UnitOfWork uow(db);
    AggiornaProvvigioniRighe.bloccaSenzaCopia(db, idFattura);
    const int toccate = toccaRigheFatture(db, {idFattura});
    uow.commit();
    return toccate;
}

RowSet TotaliAgenti(Connection& db, const QDate& dal, const QDate& al) {
    // The name is built so that an empty surname or first name leaves no stray space. The left
    // join keeps an agent code that is not in the registry, with an empty name, and rows without
    // an agent are dropped before grouping.
    return db.query("SELECT d.codice_agente,"
                    " sum(CASE WHEN d.id_nota_accredito_addebito_vendita IS NULL AND d.effettuato THEN 0"
                    "     ELSE d.provvigione END) AS sum,"
                    " coalesce(concat_ws(' ', nullif(a.cognome_agente, ''), nullif(a.nome_agente, '')), '')"
                    "  AS nome_agente"
                    " FROM" PROVVIGIONI_DETTAGLIO
                    " LEFT JOIN agenti a ON a.codice_agente = d.codice_agente"
                    " WHERE d.codice_agente IS NOT NULL"
                    " GROUP BY d.codice_agente, a.cognome_agente, a.nome_agente"
                    " ORDER BY d.codice_agente",
                    periodo(dal, al));
}

RowSet Dettaglio(Connection& db, const QDate& dal, const QDate& al, const QVariant& codiceAgente) {
    Params p = periodo(dal, al);
    // A null agent means all agents. A given code is passed as text because the SQL casts the
    // parameter to text to test it for null.
    p.set("agente", codiceAgente.isNull() ? QVariant() : QVariant(codiceAgente.toString()));
    // Within an agent and an invoice, rows run by date, and on the same date instalments precede
    // notes because their note id is null. The final id_scadenza makes the order repeatable. The
    // columns data_movimento, effettuato and id_scadenza are the ones SalvaScadenze needs to write
    // changes back.
    return db.query("SELECT d.* FROM" PROVVIGIONI_DETTAGLIO
                    " WHERE d.codice_agente IS NOT NULL"
                    "   AND (CAST(:agente AS text) IS NULL OR d.codice_agente = :agente)"
                    " ORDER BY d.codice_agente, d.id_fattura_vendita, d.data_movimento,"
                    "  d.id_nota_accredito_addebito_vendita NULLS FIRST, d.id_scadenza",
                    p);
}

// Pairs each invoice line with the order line it came from, matching order, line reference and
// invoice together. Invoice lines without such an order line are left out, and a line that matches
// several order lines appears once for each, in order-line sequence.
RowSet RigheFatture(Connection& db, const QVariantList& idFatture) {
    return db.query("SELECT fr.id_fattura_vendita, fr.numero_riga, fr.codice_articolo, fr.descrizione_riga,"
                    " fr.quantita, fr.prezzo_unitario, o.id_ordine_cliente, o.numero_riga AS riga_ordine,"
                    " o.percentuale_provvigioni, o.provvigione"
                    " FROM fatture_vendita_righe fr"
                    " JOIN ordini_clienti_righe o ON o.id_ordine_cliente = fr.id_ordine_cliente"
                    "  AND o.rif_riga = fr.rif_riga_ordine AND o.id_fattura_vendita = fr.id_fattura_vendita"
                    " WHERE fr.id_fattura_vendita = ANY(:fatture)"
                    " ORDER BY fr.id_fattura_vendita, fr.numero_riga, o.numero_riga",
                    {{"fatture", idFatture}});
}

// Writes the edited instalments of several row sets in one unit of work, so they are stored
// together. Returns true when at least one set had changes.
bool SalvaScadenze(Connection& db, const std::vector<RowSet*>& dettagli) {
    bool scritte = false;
    UnitOfWork uow(db);
    for (RowSet* righe : dettagli) {
        // Sets without changes are skipped and do not influence the result.
        if (!righe->hasPendingUpdates()) continue;
        righe->applyUpdates(db, ScritturaScadenze);
        scritte = true;
    }
    uow.commit();
    // Only after the commit are the changes marked as saved. If an update or the commit throws,
    // this line is not reached and the row sets still hold their pending changes for another
    // attempt.
    for (RowSet* righe : dettagli) righe->commitUpdates();
    return scritte;
}

// Reads the order lines of one invoice for editing. sub_totale comes back null, as a numeric
// column to be filled in afterwards. The order id and line number serve as the key of
// ScritturaRigheOrdini, and percentage, lock and invoice id are the values its control query
// compares, so these columns must stay in the list.
RowSet RigheOrdiniFattura(Connection& db, const QVariant& idFattura) {
    return db.query("SELECT id_ordine_cliente, numero_riga, codice_articolo, revisione_articolo, quantita,"
                    " prezzo_unitario, sconto_1, sconto_2, sconto_3, sconto_4, CAST(NULL AS numeric) AS sub_totale,"
                    " percentuale_provvigioni, provvigione, blocca_provvigione, id_fattura_vendita"
                    " FROM ordini_clienti_righe WHERE id_fattura_vendita = :id"
                    " ORDER BY codice_articolo, id_ordine_cliente, numero_riga",
                    {{"id", idFattura}});
}

Decimal SubTotale(const QVariant& quantita, const QVariant& prezzo, const QVariant& sconto1, const QVariant& sconto2,
                  const QVariant& sconto3, const QVariant& sconto4) {
    // One hundredth as an exact decimal, which turns a percentage into a factor without binary
    // rounding.
    const Decimal centesimo = Decimal::fromMantissa(1, 2);
    Decimal v = decimaleDi(quantita) * decimaleDi(prezzo);
    v -= v * decimaleDi(sconto1) * centesimo;
    // A null among the second, third and fourth discounts leaves the value as it is. The result is
    // not rounded here.
    for (const QVariant* s : {&sconto2, &sconto3, &sconto4})
        if (!s->isNull()) v -= v * decimaleDi(*s) * centesimo;
    return v;
}

// Writes the edited percentages and locks of one invoice's order lines. With nothing pending it
// returns at once, taking no locks and making no check of the invoice's version.
void ScriviRigheOrdini(Connection& db, const QVariant& idFattura, const QVariant& versioneFattura, RowSet& righe) {
    if (!righe.hasPendingUpdates()) return;
    QVariantList ordini;
    // Only modified lines matter, and the order id is taken as it was read, the same value that
    // finds the line in the update. An order with two modified lines is listed twice, which makes
    // no difference to ANY.
    for (int i = 0; i < righe.rowCount(); ++i)
        if (righe.stato(i) == RowSet::Stato::Modificata) ordini << righe.oldValue(i, "id_ordine_cliente");
    UnitOfWork uow(db);
    // The invoice comes first, then the orders by key, then the lines, as in toccaRigheFatture.
    // Taking them in another sequence could leave two stations each waiting for the other.
    ProvvigioniRigheFattura.blocca(db, idFattura, versioneFattura);
    // The rows returned are not used; the query is run for its locks, which hold until the unit of
    // work ends.
    db.query("SELECT id_ordine_cliente FROM ordini_clienti WHERE id_ordine_cliente = ANY(CAST(:ordini AS integer[]))"
             " ORDER BY id_ordine_cliente FOR UPDATE",
             {{"ordini", ordini}});
    // For each changed line the control query locks the row and reads it again before the update
    // is written.
    righe.applyUpdates(db, ScritturaRigheOrdini);
    uow.commit();
    // Reached only when the commit has succeeded, so after a failure the user's edits are still
    // pending in righe.
    righe.commitUpdates();
}

}  // namespace provvigioni

#undef PROVVIGIONI_DETTAGLIO
