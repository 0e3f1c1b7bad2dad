/*
 * Reads a picking list for display, checks and records picks typed by hand, and deletes picks or
 * whole lists together with what their packings wrote. The checks are separate from the insert, so
 * a caller runs ControllaInserimento and ControllaRiferimenti before InserisciPrelievo. Picks are
 * identified by list, article, revision and pick time: CaricaPacking hands out that time as text,
 * and EliminaPrelievo takes it back. Both ways of deleting lock the packings first, then refuse if
 * one has shipped, and only then delete, all in one unit of work.
 */
#include "shipping/picking/PickingList.h"
#include "shipping/picking/LetturePicking.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include <QSet>

namespace picking {

namespace {

// Spaces alone count as empty, so a field left blank is stored as NULL and not as an empty text.
QVariant pickingTestoONull(const QString& testo) {
    const QString t = testo.trimmed();
    return t.isEmpty() ? QVariant() : QVariant(t);
}

// An integer field of the entry: NULL when empty, the error when it does not read.
QVariant pickingIntero(const QString& testo, const QString& errore) {
    const QString t = testo.trimmed();
    if (t.isEmpty()) return {};
    bool ok = false;
    // Also fails for a number beyond the range of int, such as "3000000000", so such an entry gets
    // the caller's message too.
    const int n = t.toInt(&ok);
    if (!ok) throw EKvaValidation(errore);
    return n;
}

// This reader and the two below serve both ControllaRiferimenti and InserisciPrelievo, so an entry
// is understood the same way when it is checked and when it is written.
QVariant pickingLotto(const Prelievo& p) {
    return pickingIntero(p.lotto, QStringLiteral("Errore: lotto materiale inserito non valido"));
}
QVariant pickingSn(const Prelievo& p) {
    return pickingIntero(p.sn, QStringLiteral("Errore: SN inserito non valido"));
}
// A revision that is not an integer gets the same message that ControllaRiferimenti gives for a
// missing one.
QVariant pickingRevisione(const Prelievo& p) {
    return pickingIntero(p.revisione, QStringLiteral("Errore: inserire la revisione dell'articolo"));
}

// The serial found for the entry must exist and not be delivered.
void pickingControllaSeriale(const RowSet& trovato) {
    if (trovato.isEmpty()) throw EKvaValidation("Errore: codice articolo e SN non congrui");
    if (trovato.at(0, "consegnato").asBoolean()) throw EKvaValidation("Errore: SN già consegnato");
}

// Collects the distinct values of an integer column in the order they are first met, passing over
// NULLs: 5, NULL, 5, 3 gives 5, 3. Unpacked picks thus add nothing to a list of packings. The
// order is of no importance to BloccaPacking, which sorts its own copy.
QVariantList pickingInteri(const RowSet& righe, const QString& campo) {
    QVariantList out;
    QSet<int> visti;
    for (int r = 0; r < righe.rowCount(); ++r) {
        if (righe.at(r, campo).isNull()) continue;
        const int v = righe.at(r, campo).asInteger();
        if (!visti.contains(v)) {
            visti.insert(v);
            out << v;
        }
    }
    return out;
}

// The movement of one pick on one side of its packing's "800" pair: out of the
// pick's warehouse (negative) or into the awaiting-shipment one (positive).
void pickingTogliMovimento(Connection& db, const RowSet& prelievi, int r, bool uscita) {
    const Decimal q = prelievi.at(r, "quantita_da_prelevare").asDecimal();
    // LIMIT 1 matters because equal picks have equal movements: each call removes one, leaving the
    // other pick's movement in place. For a pick of 5 from warehouse A, the outgoing side looks
    // for -5 in A and the incoming one for +5. The warehouse is compared only on the outgoing
    // side, since the pick does not record the awaiting-shipment one. IS NOT DISTINCT FROM lets a
    // missing lot or serial match a NULL, which "=" would not.
    db.exec("DELETE FROM movimenti_magazzino WHERE id_movimento_magazzino = (SELECT m.id_movimento_magazzino"
            " FROM movimenti_magazzino m WHERE m.id_packing = :k AND m.codice_articolo = :a"
            " AND m.data_e_ora = CAST(:d AS timestamp) AND m.id_lotto_materiale IS NOT DISTINCT FROM :l"
            " AND m.sn IS NOT DISTINCT FROM :s AND m.quantita_movimento = :q"
            " AND (NOT :uscita OR m.codice_magazzino = :mag)"
            " ORDER BY m.id_movimento_magazzino LIMIT 1)",
            {{"k", prelievi.value(r, "id_packing")},
             {"a", prelievi.value(r, "codice_articolo")},
             {"d", prelievi.value(r, "data_ora_testo")},
             {"l", prelievi.value(r, "id_lotto_materiale")},
             {"s", prelievi.value(r, "sn")},
             {"q", QVariant::fromValue(uscita ? -q : q)},
             {"uscita", uscita},
             {"mag", prelievi.value(r, "codice_magazzino")}});
}

// The packing row that took the pick.
void pickingTogliRigaPacking(Connection& db, const RowSet& prelievi, int r, int idPicking) {
    // CreaPacking copies no pick time into the rows, so the row is found by its contents. Rows
    // with equal contents are interchangeable, and LIMIT 1 removes just one of them.
    db.exec("DELETE FROM packing_righe WHERE id_riga_packing = (SELECT g.id_riga_packing FROM packing_righe g"
            " WHERE g.id_packing = :k AND g.codice_articolo IS NOT DISTINCT FROM :a"
            " AND g.revisione_articolo IS NOT DISTINCT FROM :r AND g.id_lotto_materiale IS NOT DISTINCT FROM :l"
            " AND g.sn IS NOT DISTINCT FROM :s AND g.quantita_prelevata IS NOT DISTINCT FROM :q"
            " AND g.id_picking_list IS NOT DISTINCT FROM :id ORDER BY g.id_riga_packing LIMIT 1)",
            {{"k", prelievi.value(r, "id_packing")},
             {"a", prelievi.value(r, "codice_articolo")},
             {"r", prelievi.value(r, "revisione_articolo")},
             {"l", prelievi.value(r, "id_lotto_materiale")},
             {"s", prelievi.value(r, "sn")},
             {"q", prelievi.value(r, "quantita_da_prelevare")},
             {"id", idPicking}});
}

// Picks of the list by article (NULL: those without), revision (NULL: any)
// and, when given, pick time (the server's text, microseconds included);
// locked, with their row address.
RowSet pickingPrelieviScelti(Connection& db, int idPicking, const QVariant& articolo, const QVariant& revisione,
                             const QVariant& dataOra) {
    // The address in ctid changes when a row is updated. The row lock keeps others from changing
    // these picks, and the unit of work does not update them itself, so the addresses still hold
    // at the final DELETE. The casts give the parameters a type even when they are NULL.
    return db.query("SELECT CAST(ctid AS text) AS riga, id_packing, codice_articolo, revisione_articolo,"
                    " id_lotto_materiale, sn, quantita_da_prelevare, codice_magazzino,"
                    " CAST(data_ora_prelievo AS text) AS data_ora_testo"
                    " FROM prelievi_x_picking_list WHERE id_picking_list = :id"
                    " AND codice_articolo IS NOT DISTINCT FROM CAST(:a AS text)"
                    " AND (CAST(:r AS integer) IS NULL OR revisione_articolo = CAST(:r AS integer))"
                    " AND (CAST(:d AS timestamp) IS NULL OR data_ora_prelievo = CAST(:d AS timestamp))"
                    " FOR UPDATE",
                    {{"id", idPicking}, {"a", articolo}, {"r", revisione}, {"d", dataOra}});
}

// Removes the chosen picks with exactly their goods' movements and packing
// rows; packings left without picks go (never a direct sale's).
void pickingEliminaPrelievi(Connection& db, int idPicking, const QVariant& articolo, const QVariant& revisione,
                            const QVariant& dataOra) {
    UnitOfWork uow(db);
    const RowSet prelievi = pickingPrelieviScelti(db, idPicking, articolo, revisione, dataOra);
    const QVariantList packing = pickingInteri(prelievi, "id_packing");
    // Picks are locked first, then their packings, and the shipped test comes last, so that no
    // shipment can slip in between the test and the deletes. One shipped packing among them
    // refuses the whole command, even for the picks outside it.
    BloccaPacking(db, packing);
    if (PackingSpedite(db, packing)) throw EKvaValidation(ErroreConsegnaPrelievi);
    QStringList righe;
    for (int r = 0; r < prelievi.rowCount(); ++r) {
        righe << prelievi.at(r, "riga").asString();
        // A pick that was never packed has no movements or packing row to remove; only its own row
        // goes.
        if (prelievi.at(r, "id_packing").isNull()) continue;
        pickingTogliMovimento(db, prelievi, r, true);
        pickingTogliMovimento(db, prelievi, r, false);
        pickingTogliRigaPacking(db, prelievi, r, idPicking);
    }
    // Deletes by row address, so exactly the picks locked above go, and not others that match the
    // same article but were added meanwhile.
    db.exec("DELETE FROM prelievi_x_picking_list WHERE ctid = ANY(CAST(:righe AS tid[]))", {{"righe", righe}});
    if (!packing.isEmpty()) {
        // Must run after the picks are deleted, since it looks for packings that have none left.
        // If a packing holds two picks, deleting the first keeps it and deleting the second makes
        // it empty. Packings with an id_vendita_diretta are left out and stay even when empty.
        const QVariantList vuote =
            pickingInteri(db.query("SELECT k.id_packing FROM packing k WHERE k.id_packing = ANY(CAST(:p AS integer[]))"
                                   " AND k.id_vendita_diretta IS NULL AND NOT EXISTS (SELECT 1"
                                   " FROM prelievi_x_picking_list x WHERE x.id_packing = k.id_packing)",
                                   {{"p", packing}}),
                          "id_packing");
        if (!vuote.isEmpty()) {
            // Clears whatever movements the emptied packings still have, before their headers go.
            db.exec("DELETE FROM movimenti_magazzino WHERE id_packing = ANY(CAST(:p AS integer[]))", {{"p", vuote}});
            db.exec("DELETE FROM packing WHERE id_packing = ANY(CAST(:p AS integer[]))", {{"p", vuote}});
        }
    }
    uow.commit();
}

}  // namespace

// ---- reads ---------------------------------------------------------------------------------

RowSet CaricaTestata(Connection& db, int idPicking) {
    // One line stands for the whole list: the one with the lowest customer order, then the lowest
    // rif_riga, with NULLs last. For a list covering orders 40 and 31, the customer and address
    // come from order 31. The joins ON true keep the header row when the list has no lines or no
    // address is found, and each LIMIT 1 keeps the result at one row. The destination is the
    // order's own address, or the subject's fiscal address when the line belongs to a supplier
    // order. An unknown list gives no row.
    return db.query(
        "WITH prima AS (SELECT r.* FROM picking_list_righe r WHERE r.id_picking_list = :id"
        "   ORDER BY r.id_ordine_cliente NULLS LAST, r.rif_riga NULLS LAST LIMIT 1)"
        " SELECT p.id_picking_list, p.data_e_ora_creazione, p.eseguita, f.codice_soggetto, c.nome_soggetto,"
        "  f.precarico_causale, f.id_ordine_cliente, f.id_ordine_fornitore,"
        "  d.indirizzo, d.cap, d.citta, d.provincia, d.telefono,"
        "  CASE WHEN f.id_ordine_fornitore IS NULL THEN od.indirizzo ELSE fi.indirizzo END AS indirizzo_destinazione,"
        "  CASE WHEN f.id_ordine_fornitore IS NULL THEN od.citta ELSE fi.citta END AS citta_destinazione"
        " FROM picking_list p LEFT JOIN prima f ON true"
        " LEFT JOIN clienti_fornitori c ON c.codice_soggetto = f.codice_soggetto"
        " LEFT JOIN ordini_clienti o ON o.id_ordine_cliente = f.id_ordine_cliente"
        " LEFT JOIN LATERAL (SELECT i.indirizzo, i.cap, i.citta, i.provincia, i.telefono"
        "   FROM clienti_fornitori_indirizzi i WHERE i.codice_soggetto = o.codice_soggetto_destinazione"
        "   ORDER BY i.flag_indirizzo_fiscale DESC, i.seriale_indirizzi LIMIT 1) d ON true"
        " LEFT JOIN clienti_fornitori_indirizzi od ON od.seriale_indirizzi = o.seriale_indirizzo_destinazione"
        " LEFT JOIN LATERAL (SELECT i.indirizzo, i.citta FROM clienti_fornitori_indirizzi i"
        "   WHERE i.codice_soggetto = f.codice_soggetto AND i.flag_indirizzo_fiscale"
        "   ORDER BY i.seriale_indirizzi LIMIT 1) fi ON true"
        " WHERE p.id_picking_list = :id",
        {{"id", idPicking}});
}

// Several lines can belong to one order, hence DISTINCT; lines without a customer order drop out
// at the join.
RowSet CaricaOrdini(Connection& db, int idPicking) {
    return db.query("SELECT DISTINCT r.id_ordine_cliente, o.riferimento_cliente, o.data_ordine"
                    " FROM picking_list_righe r JOIN ordini_clienti o ON o.id_ordine_cliente = r.id_ordine_cliente"
                    " WHERE r.id_picking_list = :id ORDER BY r.id_ordine_cliente",
                    {{"id", idPicking}});
}

// Requested quantities are grouped by order, article and revision, picked ones by article and
// revision, and the two are joined by article alone. If 10 of an article are requested and 4 are
// picked as revision 0 and 3 as revision 1, two rows come out, 10 with 4 and 10 with 3. An article
// requested by two orders shows the same picked quantity on both, so the columns must not be
// summed over rows. Picked articles that were not requested follow at the end, with esterno true
// and no requested quantity.
RowSet CaricaRighe(Connection& db, int idPicking) {
    return db.query(
        "WITH richieste AS (SELECT r.id_ordine_cliente, r.codice_soggetto, r.precarico_causale, r.codice_articolo,"
        "   r.revisione_articolo, sum(r.quantita_da_prelevare) AS quantita_da_prelevare"
        "   FROM picking_list_righe r WHERE r.id_picking_list = :id"
        "   GROUP BY r.id_ordine_cliente, r.codice_soggetto, r.precarico_causale, r.codice_articolo,"
        "   r.revisione_articolo),"
        " prelevati AS (SELECT x.codice_articolo, x.revisione_articolo,"
        "   sum(x.quantita_da_prelevare) AS quantita_prelevata FROM prelievi_x_picking_list x"
        "   WHERE x.id_picking_list = :id GROUP BY x.codice_articolo, x.revisione_articolo)"
        " SELECT * FROM ("
        " SELECT q.id_ordine_cliente, q.codice_soggetto, c.nome_soggetto, q.precarico_causale, q.codice_articolo,"
        "  (SELECT o.descrizione_riga FROM ordini_clienti_righe o WHERE o.id_ordine_cliente = q.id_ordine_cliente"
        "    AND o.codice_articolo = q.codice_articolo ORDER BY o.numero_riga LIMIT 1) AS descrizione_articolo,"
        "  q.quantita_da_prelevare, coalesce(p.quantita_prelevata, 0) AS quantita_prelevata,"
        "  coalesce(p.revisione_articolo, q.revisione_articolo) AS revisione_articolo,"
        "  coalesce(k.genera_distinta, false) AS tracciabile, false AS esterno"
        " FROM richieste q LEFT JOIN prelevati p ON p.codice_articolo = q.codice_articolo"
        " LEFT JOIN clienti_fornitori c ON c.codice_soggetto = q.codice_soggetto"
        " LEFT JOIN articoli a ON a.codice_articolo = q.codice_articolo"
        " LEFT JOIN classi_articolo k ON k.codice_classe_articolo = a.codice_classe_articolo"
        " UNION ALL"
        " SELECT CAST(NULL AS integer), CAST(NULL AS text), CAST(NULL AS text), CAST(NULL AS text),"
        "  p.codice_articolo, a.descrizione_articolo, CAST(NULL AS numeric), p.quantita_prelevata,"
        "  p.revisione_articolo, coalesce(k.genera_distinta, false), true"
        " FROM prelevati p LEFT JOIN articoli a ON a.codice_articolo = p.codice_articolo"
        " LEFT JOIN classi_articolo k ON k.codice_classe_articolo = a.codice_classe_articolo"
        " WHERE NOT EXISTS (SELECT 1 FROM richieste q WHERE q.codice_articolo = p.codice_articolo)"
        ") righe ORDER BY esterno, id_ordine_cliente, codice_articolo, revisione_articolo",
        {{"id", idPicking}});
}

// Picks not yet packed come first. The label reads "ABC - Rev. 0", or only "ABC" without a
// revision, because joining text to NULL gives NULL and coalesce turns that into nothing.
// chiave_prelievo is the pick time as the server's text: it keeps the microseconds, which a
// QDateTime would lose, and EliminaPrelievo needs them to find the pick.
RowSet CaricaPacking(Connection& db, int idPicking) {
    return db.query("SELECT x.id_packing, coalesce(x.codice_articolo, '') ||"
                    "  coalesce(' - Rev. ' || x.revisione_articolo, '') AS articolo_packing,"
                    " x.codice_articolo, x.revisione_articolo, x.sn, x.id_lotto_materiale,"
                    " x.quantita_da_prelevare, x.codice_magazzino, x.data_ora_prelievo,"
                    " CAST(x.data_ora_prelievo AS text) AS chiave_prelievo"
                    " FROM prelievi_x_picking_list x WHERE x.id_picking_list = :id"
                    " ORDER BY x.id_packing NULLS FIRST, x.codice_articolo, x.revisione_articolo,"
                    " x.data_ora_prelievo",
                    {{"id", idPicking}});
}

// Each requested article appears once however many lines ask for it. Those missing from articoli
// are left out by the join, whereas a missing class only makes tracciabile false.
RowSet ArticoliPicking(Connection& db, int idPicking) {
    return db.query("SELECT DISTINCT r.codice_articolo, a.descrizione_articolo,"
                    " coalesce(k.genera_distinta, false) AS tracciabile, a.codice_unita_misura,"
                    " a.magazzino_destinazione FROM picking_list_righe r"
                    " JOIN articoli a ON a.codice_articolo = r.codice_articolo"
                    " LEFT JOIN classi_articolo k ON k.codice_classe_articolo = a.codice_classe_articolo"
                    " WHERE r.id_picking_list = :id ORDER BY r.codice_articolo",
                    {{"id", idPicking}});
}

RowSet MagazziniPrelievo(Connection& db) {
    return db.query("SELECT codice_magazzino, nome_magazzino FROM magazzini"
                    " WHERE magazzino_working_progress OR magazzino_stoccaggio ORDER BY codice_magazzino");
}

// The code is trimmed before the lookup. The revision proposed is the highest one in
// distinta_base, and it can be NULL when the article has no entry there.
DatiArticolo LeggiArticolo(Connection& db, const QString& codice) {
    const RowSet a = db.query("SELECT a.descrizione_articolo, a.codice_unita_misura, a.magazzino_destinazione,"
                              " coalesce(k.genera_distinta, false) AS genera_distinta,"
                              " (SELECT max(d.revisione_articolo) FROM distinta_base d"
                              "   WHERE d.codice_articolo = a.codice_articolo) AS revisione"
                              " FROM articoli a"
                              " LEFT JOIN classi_articolo k ON k.codice_classe_articolo = a.codice_classe_articolo"
                              " WHERE a.codice_articolo = :a",
                              {{"a", codice.trimmed()}});
    DatiArticolo d;
    // An unknown article is not an error: the result comes back without trovato being set, so
    // callers test that before using the other fields.
    if (a.isEmpty()) return d;
    d.trovato = true;
    d.descrizione = a.at(0, "descrizione_articolo").asString();
    d.unitaMisura = a.at(0, "codice_unita_misura").asString();
    d.magazzino = a.at(0, "magazzino_destinazione").asString();
    // The revision is filled in only for classes with genera_distinta; for other articles it stays
    // unset even if distinta_base has one.
    if (a.at(0, "genera_distinta").asBoolean()) d.revisione = a.value(0, "revisione");
    return d;
}

// ---- manual pick ---------------------------------------------------------------------------

void ControllaInserimento(const Prelievo& p) {
    // Any one of the three references is enough, and spaces do not count as one. These checks look
    // only at the entry itself and need no database; whether the references exist is left to
    // ControllaRiferimenti.
    if (p.articolo.trimmed().isEmpty() && p.lotto.trimmed().isEmpty() && p.sn.trimmed().isEmpty())
        throw EKvaValidation("Errore: inserire riferimento per l'articolo da inserire");
    // Zero is refused as well as negative quantities.
    if (p.quantita <= Decimal(0)) throw EKvaValidation("Errore: quantità inserita non valida");
    if (p.magazzino.trimmed().isEmpty()) throw EKvaValidation("Errore: codice magazzino inserito non valido");
}

// Answers without throwing, so the caller decides what an excess means. With 10 requested, 10 is
// not excessive and 11 is. A NULL request, as CaricaRighe gives for articles outside the list,
// sets no limit.
bool QuantitaEccessiva(const Decimal& quantita, const QVariant& daPrelevare) {
    return !daPrelevare.isNull() && quantita > Campo(daPrelevare).asDecimal();
}

// Goes from the cheap checks to the queries: first the numbers must read, then the revision must
// be there if needed, and finally the serial is looked up.
void ControllaRiferimenti(Connection& db, const Prelievo& p) {
    const QString articolo = p.articolo.trimmed();
    const QVariant lotto = pickingLotto(p);
    const QVariant sn = pickingSn(p);
    // Called only for its exception: a revision that is not an integer stops here, and the value
    // itself is read again by InserisciPrelievo.
    pickingRevisione(p);
    // An article present in distinta_base cannot be picked without its revision; for one that is
    // not there the field may stay empty.
    if (p.revisione.trimmed().isEmpty() && !articolo.isEmpty() &&
        db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM distinta_base WHERE codice_articolo = :a)", {{"a", articolo}}))
        throw EKvaValidation("Errore: inserire la revisione dell'articolo");
    if (sn.isNull()) return;
    // A serial number is looked up within an article, so it needs the article itself or a lot that
    // leads to it.
    if (articolo.isEmpty() && lotto.isNull())
        throw EKvaValidation("Errore: inserire il codice articolo per L'SN selezionato");
    // With an article and no lot, the serial is sought under that article. With no article, the
    // check above guarantees a lot, and the serial is sought under the lot's article.
    if (!articolo.isEmpty() && lotto.isNull())
        pickingControllaSeriale(db.query("SELECT consegnato FROM sn WHERE codice_articolo = :a AND sn = :s",
                                         {{"a", articolo}, {"s", sn}}));
    else if (articolo.isEmpty())
        pickingControllaSeriale(db.query("SELECT s.consegnato FROM sn s"
                                         " JOIN lotti_materiale l ON l.codice_articolo = s.codice_articolo"
                                         " WHERE l.id_lotto_materiale = :l AND s.sn = :s",
                                         {{"l", lotto}, {"s", sn}}));
}

void InserisciPrelievo(Connection& db, int idPicking, const Prelievo& p) {
    // The fields are converted before the unit of work opens, so an unreadable number throws
    // without a transaction having been started. Quantity and warehouse are not checked again
    // here: a quantity of 0 would be written as it is, so ControllaInserimento has to come first.
    const Params valori{{"id", idPicking},
                        {"a", pickingTestoONull(p.articolo)},
                        {"r", pickingRevisione(p)},
                        {"l", pickingLotto(p)},
                        {"s", pickingSn(p)},
                        {"q", QVariant::fromValue(p.quantita)},
                        {"m", pickingTestoONull(p.magazzino)}};
    UnitOfWork uow(db);
    // The pick starts unpacked, with id_packing NULL, and so goes into the next packing made from
    // the list.
    db.exec("INSERT INTO prelievi_x_picking_list (id_picking_list, codice_articolo, revisione_articolo,"
            " id_lotto_materiale, sn, quantita_da_prelevare, data_ora_prelievo, codice_magazzino, id_packing)"
            " VALUES (:id, :a, :r, :l, :s, :q, now(), :m, NULL)",
            valori);
    uow.commit();
}

// ---- state and deletions -------------------------------------------------------------------

void ImpostaEseguita(Connection& db, int idPicking, bool eseguita) {
    UnitOfWork uow(db);
    // The count of updated rows doubles as the existence test: 0 means there is no such list, and
    // the exception leaves before the commit.
    if (db.exec("UPDATE picking_list SET eseguita = :e WHERE id_picking_list = :id",
                {{"e", eseguita}, {"id", idPicking}}) != 1)
        throw EKvaError("Errore: Picking " + QString::number(idPicking) + " non trovata");
    uow.commit();
}

void EliminaPicking(Connection& db, int idPicking) {
    UnitOfWork uow(db);
    const Params id{{"id", idPicking}};
    // Locks the list's row as well as testing for it. A second deletion of the same list waits
    // here, then finds no row and throws.
    if (db.query("SELECT 1 FROM picking_list WHERE id_picking_list = :id FOR UPDATE", id).isEmpty())
        throw EKvaError("Errore: Picking " + QString::number(idPicking) + " non trovata");
    // Read before the picks are unlinked below, since their id_packing is the only thing used here
    // to tell which packings belong to the list.
    const QVariantList packing = pickingInteri(
        db.query("SELECT DISTINCT id_packing FROM prelievi_x_picking_list"
                 " WHERE id_picking_list = :id AND id_packing IS NOT NULL",
                 id),
        "id_packing");
    // As for single picks, the lock precedes the shipped test, and one shipped packing keeps the
    // entire list from being deleted.
    BloccaPacking(db, packing);
    if (PackingSpedite(db, packing)) throw EKvaValidation(ErroreConsegnaPicking);
    const Params p{{"p", packing}};
    // From here on, what refers to a row goes before the row itself: movements and the picks'
    // links before the packings, and the picks before the list.
    db.exec("DELETE FROM movimenti_magazzino WHERE id_packing = ANY(CAST(:p AS integer[]))", p);
    db.exec("UPDATE prelievi_x_picking_list SET id_packing = NULL WHERE id_picking_list = :id", id);
    db.exec("DELETE FROM packing WHERE id_packing = ANY(CAST(:p AS integer[]))", p);
    db.exec("DELETE FROM prelievi_x_picking_list WHERE id_picking_list = :id", id);
    db.exec("DELETE FROM picking_list WHERE id_picking_list = :id", id);
    uow.commit();
}

// The invalid time stands for any time, so every pick of the article goes; with a NULL revision,
// those of every revision do.
void EliminaPrelievi(Connection& db, int idPicking, const QVariant& articolo, const QVariant& revisione) {
    pickingEliminaPrelievi(db, idPicking, articolo, revisione, QVariant());
}

void EliminaPrelievo(Connection& db, int idPicking, const QVariant& articolo, const QVariant& revisione,
                     const QString& chiavePrelievo) {
    // A key is required because pickingPrelieviScelti reads a NULL time as any time, which would
    // widen the deletion from one pick to all those of the article.
    if (chiavePrelievo.isEmpty()) throw EKvaError("Errore: prelievo non indicato");
    pickingEliminaPrelievi(db, idPicking, articolo, revisione, chiavePrelievo);
}

}  // namespace picking
