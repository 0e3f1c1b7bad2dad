/*
 * Builds and edits the lines of an incoming delivery note held in a RowSet, from supplier orders,
 * customer orders or single articles, and reads back grouped summaries of the saved note. The
 * query functions list orders and their lines; those row sets are then handed to the functions
 * that append a line, split one against an order, or fill one from an article. Rows are changed in
 * memory only, while the grouped views read the database and so show just what has been stored
 * there. Callers share a last-used line number, passed by reference, which numeraRiga advances and
 * rinumera resets. Rejected input comes back as EKvaValidation, as a list of messages or as an
 * unchanged row, depending on the function.
 */
#include "purchasing/ddt_ingresso/RigheIngressoDDT.h"
#include "core/Immagini.h"
#include "db/Errors.h"
#include "purchasing/ddt_ingresso/IngressoDDT.h"
#include "shared_units/KvaDBUtils.h"
#include <QApplication>
#include <QStyle>

namespace ingresso_ddt {

namespace {

// The shown columns are the window's: a set without one (a test's, a
// narrower query) simply does not show it.
void impostaColonnaMostrataDDT(RowSet& righe, int riga, const QString& colonna, const QVariant& valore) {
    if (righe.indexOf(colonna) >= 0) righe.setValue(riga, colonna, valore);
}

// Lets a null quantity take part in comparisons and subtractions as a default Decimal instead of
// being converted through Campo.
Decimal decimaleRigaDDT(const QVariant& v) { return v.isNull() ? Decimal() : Campo(v).asDecimal(); }

// Null matches nothing, not even another null, so rows with no order are never taken as belonging
// to the same one. Comparing as large integers makes the variant's own numeric type irrelevant.
bool stessoNumeroOrdineDDT(const QVariant& a, const QVariant& b) {
    return !a.isNull() && !b.isNull() && Campo(a).asLargeInt() == Campo(b).asLargeInt();
}

// The line's data on a row, as a new row from the line takes it (the quantity apart).
void datiRigaOrdineSuRigaDDT(RowSet& righe, int r, const RowSet& o, int ro) {
    // The columns written with setValue are expected in the target set; the ones that go through
    // impostaColonnaMostrataDDT may be missing.
    righe.setValue(r, "codice_articolo", o.value(ro, "codice_articolo"));
    righe.setValue(r, "revisione_articolo", o.value(ro, "revisione_articolo"));
    // The description comes from the order line's own descrizione_aggiuntiva, not from the
    // article's descrizione_articolo, which the same query also returns.
    righe.setValue(r, "descrizione_articolo", o.value(ro, "descrizione_aggiuntiva"));
    righe.setValue(r, "prezzo_unitario", o.value(ro, "prezzo_unitario"));
    righe.setValue(r, "sconto1", o.value(ro, "sconto1"));
    // Order id and line number together are the link back to the order line; rigaOrdineGiaPresente
    // looks for this pair.
    righe.setValue(r, "id_ordine_fornitore", o.value(ro, "id_ordine_fornitore"));
    righe.setValue(r, "ordine_fornitore_numero_riga", o.value(ro, "numero_riga"));
    righe.setValue(r, "codice_articolo_fornitore", o.value(ro, "codice_articolo_fornitore"));
    impostaColonnaMostrataDDT(righe, r, "codice_unita_misura", o.value(ro, "codice_unita_misura"));
    impostaColonnaMostrataDDT(righe, r, "magazzino_destinazione", o.value(ro, "magazzino_destinazione"));
    impostaColonnaMostrataDDT(righe, r, "tracciabile", o.value(ro, "tracciabile"));
    impostaColonnaMostrataDDT(righe, r, "codice_classe_articolo", o.value(ro, "codice_classe_articolo"));
    impostaColonnaMostrataDDT(righe, r, "id_immagine", o.value(ro, "id_immagine"));
}

}  // namespace

// ---- orders panel -----------------------------------------------------------------

RowSet ordiniFornitore(Connection& db, const QString& codiceSoggetto, bool contoLavoro, bool mostraAncheEvasi) {
    // With :tutti true the state filter drops out, but EXISTS still wants at least one line, so an
    // order without lines is not listed in either case. The highest order number comes first.
    return db.query("SELECT o.id_ordine_fornitore, o.data_ordine FROM ordini_fornitori o"
                    " WHERE o.codice_soggetto = :soggetto AND o.per_conto_lavoro = :conto_lavoro"
                    "   AND EXISTS (SELECT 1 FROM ordini_fornitori_righe r"
                    "                WHERE r.id_ordine_fornitore = o.id_ordine_fornitore"
                    "                  AND (r.stato_riga = 0 OR :tutti))"
                    " ORDER BY o.id_ordine_fornitore DESC",
                    {{"soggetto", codiceSoggetto}, {"conto_lavoro", contoLavoro}, {"tutti", mostraAncheEvasi}});
}

RowSet righeOrdineFornitore(Connection& db, const QVariant& idOrdine, bool mostraAncheEvasi) {
    // The LEFT JOINs keep order lines whose code is not in articoli. For those, bene_materiale
    // falls back to true, so aggiungiOrdine still adds them, and tracciabile falls back to false.
    return db.query(
        "SELECT r.id_ordine_fornitore, r.numero_riga, r.codice_articolo, r.revisione_articolo,"
        "       r.descrizione_aggiuntiva, r.codice_articolo_fornitore, r.codice_unita_misura, r.quantita,"
        "       r.prezzo_unitario, r.sconto1, r.data_consegna_prevista, r.stato_riga,"
        "       a.descrizione_articolo, coalesce(a.tracciabile, false) AS tracciabile,"
        "       coalesce(a.bene_materiale, true) AS bene_materiale, a.magazzino_destinazione,"
        "       a.codice_classe_articolo, c.id_immagine"
        "  FROM ordini_fornitori_righe r"
        "  LEFT JOIN articoli a ON a.codice_articolo = r.codice_articolo"
        "  LEFT JOIN classi_articolo c ON c.codice_classe_articolo = a.codice_classe_articolo"
        " WHERE r.id_ordine_fornitore = :id AND (r.stato_riga = 0 OR :tutti)"
        " ORDER BY r.codice_articolo, r.data_consegna_prevista, r.numero_riga",
        {{"id", idOrdine}, {"tutti", mostraAncheEvasi}});
}

RowSet ordiniCliente(Connection& db, const QString& codiceSoggetto) {
    // Unlike ordiniFornitore there is no switch for closed lines: an order shows only while at
    // least one of its lines has stato_riga 0, and the lowest number comes first.
    return db.query("SELECT o.id_ordine_cliente, o.data_ordine, o.riferimento_cliente FROM ordini_clienti o"
                    " WHERE o.codice_soggetto = :soggetto"
                    "   AND EXISTS (SELECT 1 FROM ordini_clienti_righe r"
                    "                WHERE r.id_ordine_cliente = o.id_ordine_cliente AND r.stato_riga = 0)"
                    " ORDER BY o.id_ordine_cliente",
                    {{"soggetto", codiceSoggetto}});
}

RowSet righeOrdineCliente(Connection& db, const QVariant& idOrdine) {
    return db.query("SELECT r.id_ordine_cliente, r.numero_riga, r.codice_articolo, r.revisione_articolo,"
                    "       r.codice_unita_misura, r.quantita, r.descrizione_riga, r.data_consegna_prevista"
                    "  FROM ordini_clienti_righe r"
                    " WHERE r.id_ordine_cliente = :id AND r.stato_riga = 0"
                    " ORDER BY r.codice_articolo, r.data_consegna_prevista, r.numero_riga",
                    {{"id", idOrdine}});
}

// Returns row indexes into ordini, not order numbers, so the result is valid only as long as that
// set is not reloaded or reordered. The text may sit anywhere in the number or in the customer's
// reference: "12" finds order 112 as well as 120. An empty text keeps all rows.
QList<int> ordiniClienteFiltrati(const RowSet& ordini, const QString& testo) {
    QList<int> trovati;
    for (int i = 0; i < ordini.rowCount(); ++i)
        if (testo.isEmpty() || ordini.at(i, "id_ordine_cliente").asString().contains(testo, Qt::CaseInsensitive) ||
            ordini.at(i, "riferimento_cliente").asString().contains(testo, Qt::CaseInsensitive))
            trovati << i;
    return trovati;
}

// ---- rows from orders -------------------------------------------------------------

bool ordineGiaPresente(const RowSet& righe, const QVariant& idOrdine) {
    // One row from the order is enough, even if its other lines were never added. A null idOrdine
    // gives false.
    for (int i = 0; i < righe.rowCount(); ++i)
        if (stessoNumeroOrdineDDT(righe.value(i, "id_ordine_fornitore"), idOrdine)) return true;
    return false;
}

bool rigaOrdineGiaPresente(const RowSet& righe, const QVariant& idOrdine, const QVariant& numeroRiga) {
    // Both values have to match, because a line number alone repeats from one order to the next.
    for (int i = 0; i < righe.rowCount(); ++i)
        if (stessoNumeroOrdineDDT(righe.value(i, "id_ordine_fornitore"), idOrdine) &&
            stessoNumeroOrdineDDT(righe.value(i, "ordine_fornitore_numero_riga"), numeroRiga))
            return true;
    return false;
}

// Appends a row with the whole ordered quantity and returns its index. The number is drawn from
// ultimoNumeroRiga, so the caller's counter moves on by one.
int aggiungiRigaDaOrdine(RowSet& righe, int& ultimoNumeroRiga, const RowSet& righeOrdine, int rigaOrdine) {
    const int r = righe.appendRow();
    datiRigaOrdineSuRigaDDT(righe, r, righeOrdine, rigaOrdine);
    righe.setValue(r, "quantita", righeOrdine.value(rigaOrdine, "quantita"));
    impostaColonnaMostrataDDT(righe, r, "stato_riga", righeOrdine.value(rigaOrdine, "stato_riga"));
    numeraRiga(righe, r, ultimoNumeroRiga);
    return r;
}

// Adds the order's lines and returns one message for each line refused as non-material, for the
// caller to show. It does not look for lines already in righe: calling it twice with the same
// order adds them twice, so a caller that minds has to ask ordineGiaPresente first.
QStringList aggiungiOrdine(RowSet& righe, int& ultimoNumeroRiga, const RowSet& righeOrdine) {
    QStringList scartate;
    for (int i = 0; i < righeOrdine.rowCount(); ++i) {
        // Lines with a state above 1 are passed over without a message. A null state is let
        // through, as are 0 and 1.
        if (!righeOrdine.value(i, "stato_riga").isNull() && righeOrdine.at(i, "stato_riga").asInteger() > 1)
            continue;
        if (!righeOrdine.at(i, "bene_materiale").asBoolean()) {
            scartate << righeOrdine.at(i, "codice_articolo").asString() + " " +
                            righeOrdine.at(i, "descrizione_aggiuntiva").asString() + "\n" + MessaggioNonBeneMateriale;
            continue;
        }
        aggiungiRigaDaOrdine(righe, ultimoNumeroRiga, righeOrdine, i);
    }
    return scartate;
}

// The smaller of the two quantities: 10 ordered against 4 on the row gives 4, and 6 ordered
// against 10 gives 6. The result never exceeds the row's quantity, so evadiRiga accepts it as long
// as the row has not changed meanwhile.
Decimal quantitaDaEvadere(const QVariant& quantitaOrdine, const QVariant& quantitaRiga) {
    const Decimal o = decimaleRigaDDT(quantitaOrdine), r = decimaleRigaDDT(quantitaRiga);
    return o < r ? o : r;
}

// Ties an existing row to an order line and splits off what the order does not cover. A row of 10
// fulfilled for 6 becomes a row of 6 carrying the order's data, plus a new row of 4 at the end.
// Both checks come before the first write, so when one throws the rows are as they were.
void evadiRiga(RowSet& righe, int& ultimoNumeroRiga, int riga, const RowSet& righeOrdine, int rigaOrdine,
               const Decimal& quantita) {
    // Only the article code is compared; the revision on the row is then replaced by the order
    // line's.
    if (righe.at(riga, "codice_articolo").asString() != righeOrdine.at(rigaOrdine, "codice_articolo").asString())
        throw EKvaValidation(MessaggioArticoloNonCorrispondente);
    // Read before the row's quantity is overwritten below, since the remainder is worked out from
    // it.
    const Decimal prima = decimaleRigaDDT(righe.value(riga, "quantita"));
    if (quantita > prima) throw EKvaValidation(MessaggioQuantitaMaggiore);
    // Price, discount, description and supplier code on the row are replaced by the order line's
    // too, not just the order link.
    datiRigaOrdineSuRigaDDT(righe, riga, righeOrdine, rigaOrdine);
    righe.setValue(riga, "quantita", QVariant::fromValue(quantita));
    const Decimal resto = prima - quantita;
    // The check above rules out a negative remainder, so this returns when the row is covered
    // exactly, as with 6 out of 6, and no empty row is added.
    if (resto.sign() <= 0) return;
    // The remainder row is given the article's data but no order link, price, discount or supplier
    // code, which leaves it free to be matched to another order line. Its description is the
    // article's own, since the order line's text belongs to the fulfilled part.
    const int r = righe.appendRow();
    righe.setValue(r, "codice_articolo", righeOrdine.value(rigaOrdine, "codice_articolo"));
    righe.setValue(r, "revisione_articolo", righeOrdine.value(rigaOrdine, "revisione_articolo"));
    righe.setValue(r, "descrizione_articolo", righeOrdine.value(rigaOrdine, "descrizione_articolo"));
    righe.setValue(r, "quantita", QVariant::fromValue(resto));
    impostaColonnaMostrataDDT(righe, r, "codice_unita_misura", righeOrdine.value(rigaOrdine, "codice_unita_misura"));
    impostaColonnaMostrataDDT(righe, r, "magazzino_destinazione", righeOrdine.value(rigaOrdine, "magazzino_destinazione"));
    impostaColonnaMostrataDDT(righe, r, "tracciabile", righeOrdine.value(rigaOrdine, "tracciabile"));
    impostaColonnaMostrataDDT(righe, r, "codice_classe_articolo", righeOrdine.value(rigaOrdine, "codice_classe_articolo"));
    impostaColonnaMostrataDDT(righe, r, "id_immagine", righeOrdine.value(rigaOrdine, "id_immagine"));
    numeraRiga(righe, r, ultimoNumeroRiga);
}

QString DomandaAssegnaATutte(const QVariant& idOrdine, const QVariant& numeroRiga, const QString& articolo) {
    return "Assegnare ordine " + Campo(idOrdine).asString() + " con numero riga " + Campo(numeroRiga).asString() +
           " dell'articolo " + articolo + " a tutte le righe selezionate?";
}

void assegnaOrdineCliente(RowSet& righe, int riga, const QVariant& idOrdine, const QVariant& numeroRiga,
                          const QVariant& riferimentoCliente) {
    righe.setValue(riga, "id_ordine_cliente", idOrdine);
    // The same column holds the supplier order's line number on rows filled by
    // datiRigaOrdineSuRigaDDT, so assigning a customer order overwrites that number.
    righe.setValue(riga, "ordine_fornitore_numero_riga", numeroRiga);
    impostaColonnaMostrataDDT(righe, riga, "riferimento_cliente", riferimentoCliente);
}

// ---- articles ---------------------------------------------------------------------

void impostaArticoloRiga(Connection& db, RowSet& righe, int riga, const QString& codiceArticolo,
                         const QString& codiceSoggetto) {
    // The article's destination warehouse is returned only if it is a storage warehouse and, for
    // articles subject to inspection, also a technical inspection one; otherwise it is null. Among
    // the supplier's non-empty codes the principal one wins, then the lowest codice_marca. The
    // revision is the highest in distinta_base, or null when the article has none there.
    const RowSet a = db.query(
        "SELECT a.codice_articolo, a.descrizione_articolo, a.codice_classe_articolo, c.id_immagine,"
        "       coalesce(a.tracciabile, false) AS tracciabile,"
        "       (SELECT m.codice_magazzino FROM magazzini m"
        "         WHERE m.codice_magazzino = a.magazzino_destinazione AND m.magazzino_stoccaggio"
        "           AND (NOT coalesce(a.soggetto_a_controllo, false) OR m.magazzino_controllo_tecnico))"
        "         AS magazzino_destinazione,"
        "       get_unita_misura_acquisto(a.codice_articolo, :soggetto) AS codice_unita_misura,"
        "       (SELECT f.codice_articolo_fornitore FROM articoli_x_fornitore f"
        "         WHERE f.codice_articolo = a.codice_articolo AND f.codice_soggetto = :soggetto"
        "           AND coalesce(f.codice_articolo_fornitore, '') <> ''"
        "         ORDER BY f.principale DESC, f.codice_marca LIMIT 1) AS codice_articolo_fornitore,"
        "       (SELECT max(d.revisione_articolo) FROM distinta_base d"
        "         WHERE d.codice_articolo = a.codice_articolo) AS revisione_articolo"
        "  FROM articoli a LEFT JOIN classi_articolo c ON c.codice_classe_articolo = a.codice_classe_articolo"
        " WHERE a.codice_articolo = :articolo",
        {{"articolo", codiceArticolo}, {"soggetto", codiceSoggetto}});
    // An unknown code leaves the row untouched, price included.
    if (a.isEmpty()) return;
    for (const char* c : {"codice_articolo", "descrizione_articolo", "codice_articolo_fornitore", "revisione_articolo"})
        righe.setValue(riga, c, a.value(0, c));
    for (const char* c : {"codice_classe_articolo", "id_immagine", "tracciabile", "codice_unita_misura"})
        impostaColonnaMostrataDDT(righe, riga, c, a.value(0, c));
    // With no suitable warehouse found, the one already on the row stays.
    if (!a.value(0, "magazzino_destinazione").isNull())
        impostaColonnaMostrataDDT(righe, riga, "magazzino_destinazione", a.value(0, "magazzino_destinazione"));
    Decimal prezzo, sconto;
    // The price is asked for a quantity of 1 and is written whatever it is; impostaQuantita looks
    // it up again for the row's actual quantity.
    KvaDBUtils::GetPrezzoFornitore(db, codiceSoggetto, codiceArticolo, prezzo, Decimal(1), sconto);
    righe.setValue(riga, "prezzo_unitario", QVariant::fromValue(prezzo));
    righe.setValue(riga, "sconto1", QVariant::fromValue(sconto));
}

// Tells whether the current row can receive an article: it must be in range, in a state other than
// Invariata and still without an article code. The result is that same index, or -1 when the row
// cannot be used. The range test has to stay first, as the other two read the row.
int rigaPerArticolo(const RowSet& righe, int corrente) {
    if (corrente < 0 || corrente >= righe.rowCount() || righe.stato(corrente) == RowSet::Stato::Invariata ||
        !righe.at(corrente, "codice_articolo").asString().isEmpty())
        return -1;
    return corrente;
}

bool articoloInArchivio(Connection& db, const QString& codiceArticolo) {
    // Fictitious and obsolete articles count as absent, and a null flag counts as not set.
    // impostaArticoloRiga does not apply this filter, so the check has to be made before calling
    // it.
    return db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM articoli WHERE codice_articolo = :articolo"
                           "  AND NOT coalesce(fittizio, false) AND NOT coalesce(articolo_obsoleto, false))",
                           {{"articolo", codiceArticolo}});
}

// Finds the article from the supplier's code on the row. It acts only while the row has no article
// code, so an article already chosen is not replaced.
void impostaCodiceArticoloFornitore(Connection& db, RowSet& righe, int riga, const QString& codiceSoggetto) {
    // Kept aside because impostaArticoloRiga overwrites this column with the supplier's preferred
    // code, which may differ from the one on the row; it is put back at the end.
    const QVariant codice = righe.value(riga, "codice_articolo_fornitore");
    if (Campo(codice).asString().isEmpty() || !righe.at(riga, "codice_articolo").asString().isEmpty()) return;
    // When several articles share the supplier's code, the principal one is taken, then the lowest
    // article code.
    const RowSet a = db.query("SELECT f.codice_articolo, a.codice_unita_misura FROM articoli_x_fornitore f"
                              "  JOIN articoli a ON a.codice_articolo = f.codice_articolo"
                              " WHERE f.codice_soggetto = :soggetto AND f.codice_articolo_fornitore = :codice"
                              " ORDER BY f.principale DESC, f.codice_articolo LIMIT 1",
                              {{"soggetto", codiceSoggetto}, {"codice", codice}});
    if (a.isEmpty()) return;
    impostaArticoloRiga(db, righe, riga, a.at(0, "codice_articolo").asString(), codiceSoggetto);
    // Has to follow impostaArticoloRiga, which writes the purchase unit here; the article's own
    // unit replaces it.
    impostaColonnaMostrataDDT(righe, riga, "codice_unita_misura", a.value(0, "codice_unita_misura"));
    righe.setValue(riga, "codice_articolo_fornitore", codice);
}

void impostaQuantita(Connection& db, RowSet& righe, int riga, const QString& codiceSoggetto) {
    Decimal prezzo, sconto;
    KvaDBUtils::GetPrezzoFornitore(db, codiceSoggetto, righe.at(riga, "codice_articolo").asString(), prezzo,
                                   decimaleRigaDDT(righe.value(riga, "quantita")), sconto);
    // Without a positive price for this quantity, the row keeps the price and discount it has, for
    // example those taken from an order.
    if (prezzo.sign() <= 0) return;
    righe.setValue(riga, "prezzo_unitario", QVariant::fromValue(prezzo));
    righe.setValue(riga, "sconto1", QVariant::fromValue(sconto));
}

QVariantList revisioniArticolo(Connection& db, const QString& codiceArticolo) {
    // The highest revision comes first, in line with the max() that impostaArticoloRiga uses as
    // its default. An article with no rows in distinta_base gives an empty list.
    const RowSet r = db.query("SELECT DISTINCT revisione_articolo FROM distinta_base"
                              " WHERE codice_articolo = :articolo ORDER BY revisione_articolo DESC",
                              {{"articolo", codiceArticolo}});
    QVariantList revisioni;
    for (int i = 0; i < r.rowCount(); ++i) revisioni << r.value(i, "revisione_articolo");
    return revisioni;
}

// ---- numbering and deletion -------------------------------------------------------

void numeraRiga(RowSet& righe, int riga, int& ultimoNumeroRiga) {
    // A row that already has a number keeps it and uses none up. The counter holds the last number
    // given, hence the increment before use: with 3 in it, the row gets 4 and the counter stays at
    // 4.
    if (!righe.value(riga, "numero_riga").isNull()) return;
    righe.setValue(riga, "numero_riga", ++ultimoNumeroRiga);
}

// Numbers the rows from 1 in the order they have in the set and returns whether any number
// changed. Rows numbered 1, 2, 4 become 1, 2, 3 and the counter ends at 3, so the next new row
// gets 4.
bool rinumera(RowSet& righe, int& ultimoNumeroRiga) {
    bool cambiati = false;
    for (int i = 0; i < righe.rowCount(); ++i) {
        // Rows that already have the right number are not written, so renumbering does not touch
        // them needlessly.
        if (!righe.value(i, "numero_riga").isNull() && righe.at(i, "numero_riga").asInteger() == i + 1) continue;
        righe.setValue(i, "numero_riga", i + 1);
        cambiati = true;
    }
    // Set even when nothing changed, so the counter always agrees with the rows after this call.
    ultimoNumeroRiga = righe.rowCount();
    return cambiati;
}

// ---- grouped views ----------------------------------------------------------------

RowSet raggruppaPerOrdine(Connection& db, const QVariant& idDDT, bool modoCliente) {
    // Revision -1 is treated as no revision and summed with the null ones. Rows are grouped by
    // both order ids in either mode, so one id_ordine can appear more than once for an article,
    // for example when a customer order's rows come from two supplier orders.
    return db.query(
        "SELECT r.codice_articolo, nullif(r.revisione_articolo, -1) AS revisione_articolo,"
        "       a.descrizione_articolo, sum(r.quantita) AS quantita, a.codice_unita_misura,"
        "       CASE WHEN :cliente THEN r.id_ordine_cliente ELSE r.id_ordine_fornitore END AS id_ordine"
        "  FROM ddt_ingresso_righe r LEFT JOIN articoli a ON a.codice_articolo = r.codice_articolo"
        " WHERE r.id_ddt_ingresso = :id"
        " GROUP BY r.codice_articolo, nullif(r.revisione_articolo, -1), a.descrizione_articolo,"
        "          a.codice_unita_misura, r.id_ordine_fornitore, r.id_ordine_cliente"
        " ORDER BY r.id_ordine_fornitore, r.id_ordine_cliente, r.codice_articolo",
        {{"id", idDDT}, {"cliente", modoCliente}});
}

RowSet raggruppaPerArticolo(Connection& db, const QVariant& idDDT) {
    // Compares what the note declares (r) with what was moved to warehouses other than
    // MagazzinoIngresso (m). Revisions are joined with IS NOT DISTINCT FROM because a plain
    // equality would lose the articles without one. Unless the causale is active, the moved
    // quantity is converted to the purchase unit: 5 moved with a multiplier of 10 gives 50, which
    // matches 50 on the note. Articles moved but not on the note do not appear.
    RowSet g = db.query(
        "WITH d AS (SELECT id_ddt_ingresso, codice_soggetto, bolla_chiusa,"
        "                  coalesce(is_causale_attiva(codice_causale), false) AS attiva"
        "             FROM ddt_ingresso WHERE id_ddt_ingresso = :id),"
        "     m AS (SELECT codice_articolo, nullif(revisione_articolo, -1) AS revisione_articolo,"
        "                  sum(quantita_movimento) AS ingressata, count(*) AS colli"
        "             FROM movimenti_magazzino"
        "            WHERE id_ddt_ingresso = :id AND codice_magazzino <> :ingresso"
        "            GROUP BY codice_articolo, nullif(revisione_articolo, -1))"
        "SELECT r.codice_articolo, r.revisione_articolo, a.descrizione_articolo, r.qta_ddt,"
        "       coalesce(m.ingressata, 0) AS ingressata_std,"
        "       coalesce(m.ingressata, 0) * CASE WHEN d.attiva THEN 1"
        "           ELSE get_moltiplicatore_acquisto(r.codice_articolo, d.codice_soggetto) END AS ingressata_acq,"
        "       CASE WHEN d.attiva THEN a.codice_unita_misura"
        "           ELSE get_unita_misura_acquisto(r.codice_articolo, d.codice_soggetto) END AS um_ingresso,"
        "       a.codice_unita_misura AS um_std, coalesce(m.colli, 0) AS colli,"
        "       coalesce(m.ingressata, 0) - r.qta_ddt AS differenza, d.bolla_chiusa, NULL::integer AS stato"
        "  FROM (SELECT codice_articolo, nullif(revisione_articolo, -1) AS revisione_articolo,"
        "               sum(quantita) AS qta_ddt"
        "          FROM ddt_ingresso_righe WHERE id_ddt_ingresso = :id"
        "         GROUP BY codice_articolo, nullif(revisione_articolo, -1)) r"
        "  CROSS JOIN d"
        "  LEFT JOIN articoli a ON a.codice_articolo = r.codice_articolo"
        "  LEFT JOIN m ON m.codice_articolo = r.codice_articolo"
        "            AND m.revisione_articolo IS NOT DISTINCT FROM r.revisione_articolo"
        " ORDER BY r.codice_articolo, r.revisione_articolo",
        {{"id", idDDT}, {"ingresso", MagazzinoIngresso}});
    for (int i = 0; i < g.rowCount(); ++i) {
        // The state is worked out here on the purchase-unit quantity; the query only supplies a
        // typed null column to hold it.
        const auto stato = statoArticolo(decimaleRigaDDT(g.value(i, "qta_ddt")),
                                         decimaleRigaDDT(g.value(i, "ingressata_acq")),
                                         g.at(i, "bolla_chiusa").asBoolean());
        if (stato) g.setValue(i, "stato", *stato);
    }
    // Settles the values just written, so that a computed state does not remain as a pending
    // change on the rows.
    g.commitUpdates();
    return g;
}

std::optional<int> statoArticolo(const Decimal& quantitaDDT, const Decimal& ingressataAcquisto, bool bollaChiusa) {
    const Decimal ddt = quantitaDDT.round(0, Decimal::Rounding::HalfEven);
    const Decimal ingressata = ingressataAcquisto.round(0, Decimal::Rounding::HalfEven);
    if (ddt == ingressata) return IngressoCorretto;
    if (ddt > ingressata && bollaChiusa) return DiscordanzaNegativa;
    if (ddt < ingressata && !bollaChiusa) return DiscordanzaPositiva;
    return std::nullopt;
}

QString nomeStatoArticolo(const QVariant& stato) {
    // A null state, meaning there is nothing to report, gives an empty text, as does a value
    // outside the three known ones.
    if (stato.isNull()) return {};
    switch (Campo(stato).asInteger()) {
    case IngressoCorretto: return QStringLiteral("Ingresso Corretto");
    case DiscordanzaNegativa: return QStringLiteral("Discordanza Negativa");
    case DiscordanzaPositiva: return QStringLiteral("Discordanza Positiva");
    default: return {};
    }
}

// Handles the same states as nomeStatoArticolo, so a new state needs a case in both. The critical
// icon comes from the application's current style, which requires a running QApplication.
QIcon iconaStatoArticolo(const QVariant& stato) {
    if (stato.isNull()) return {};
    switch (Campo(stato).asInteger()) {
    case IngressoCorretto: return immagini::Condivisa(immagini::Completato);
    case DiscordanzaNegativa: return QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical);
    case DiscordanzaPositiva: return immagini::Condivisa(immagini::Attenzione);
    default: return {};
    }
}

}  // namespace ingresso_ddt
