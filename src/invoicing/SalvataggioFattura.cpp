/*
 * Checks a sales invoice and writes it with its lines, its links to the order rows it bills and
 * its accounting entries, all in one unit of work. SalvaFattura obtains the locked invoice and
 * ScriviFattura does the rest: checks, VAT summary, totals into the header, then three parts in a
 * fixed order (locks and number, header, lines with accounting). The order rows to bill are
 * collected once, as LegamiOrdine, and serve the locking, the check against other invoices and the
 * linking. Rows travel as parallel arrays, so their number does not add statements. What other
 * stations may have changed is checked only after the locks are held.
 */
#include "invoicing/SalvataggioFattura.h"
#include "core/Gestione.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "invoicing/ContabilitaFattura.h"
#include "invoicing/creazione/AccontiCreazione.h"
#include <QHash>
#include <QSet>
#include <memory>

namespace fatture {

// The save in SalvaFattura and the version read at the end of ScriviFattura both go by this table
// and key, so the two must keep describing the same record.
const TipoDocumento TipoFatturaVendita({
    .nome = QStringLiteral("Fattura di vendita"),
    .tabella = "fatture_vendita",
    .chiave = {"id_fattura_vendita"},
});

namespace {

// NULL reads as 0.
Decimal decimaleFattura(const QVariant& v) { return Campo(v).asDecimal(); }

// Blanks count as empty, but the text "0" does not: numeric ids where 0 means none are tested
// through decimaleFattura instead.
bool vuoto(const QVariant& v) { return v.isNull() || v.toString().trimmed().isEmpty(); }

// The two statements for the header row. A column added to the header has to be entered in both,
// or it would be kept on the first save and lost on later ones, or the reverse.
UpdateSql sqlTestataFattura() {
    UpdateSql u;
    // Expenses and yes/no flags left null are stored as 0 and false by the coalesce calls. The two
    // adjustments on total have none because ScriviTotaliTestata has already turned their nulls
    // into 0.
    u.insertSql =
        "INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno, data_fattura, codice_soggetto, "
        "contatto,"
        " codice_modalita_pagamento, descrizione_pagamento, codice_termine_pagamento, id_banca, id_banca_riscossione,"
        " imponibile, iva, totale, imponibile1, imponibile2, imponibile3, imponibile4, iva1, iva2, iva3, iva4,"
        " percentuale_iva1, percentuale_iva2, percentuale_iva3, percentuale_iva4, importo_iva1, importo_iva2,"
        " importo_iva3, importo_iva4, spese_incasso, spese_trasporto, spese_imballo, spese_bolli,"
        " sc_maggior_percentuale_su_totale, sc_maggior_valuta_su_totale, fattura_incassata, immediata,"
        " trasporto_a_cura_del, causale_trasporto, codice_vettore, aspetto_beni, porto, numero_colli,"
        " peso_in_chilogrammi, fattura_acconto, rif_ordine_x_anticipo, fattura_interessi, rif_fattura_x_interessi,"
        " invio_email, data_invio_email, blocco_scadenze, esigibilita_iva, riferimento_normativo_esigibilita_iva)"
        " VALUES (:id_fattura_vendita, :numero_fattura, :anno, :data_fattura, :codice_soggetto, :contatto,"
        " :codice_modalita_pagamento, :descrizione_pagamento, :codice_termine_pagamento, :id_banca,"
        " :id_banca_riscossione, :imponibile, :iva, :totale, :imponibile1, :imponibile2, :imponibile3, :imponibile4,"
        " :iva1, :iva2, :iva3, :iva4, :percentuale_iva1, :percentuale_iva2, :percentuale_iva3, :percentuale_iva4,"
        " :importo_iva1, :importo_iva2, :importo_iva3, :importo_iva4, coalesce(:spese_incasso, 0),"
        " coalesce(:spese_trasporto, 0), coalesce(:spese_imballo, 0), coalesce(:spese_bolli, 0),"
        " :sc_maggior_percentuale_su_totale, :sc_maggior_valuta_su_totale, coalesce(:fattura_incassata, false),"
        " coalesce(:immediata, false), :trasporto_a_cura_del, :causale_trasporto, :codice_vettore, :aspetto_beni,"
        " :porto, :numero_colli, :peso_in_chilogrammi, :fattura_acconto, :rif_ordine_x_anticipo, :fattura_interessi,"
        " :rif_fattura_x_interessi, coalesce(:invio_email, false), :data_invio_email,"
        " coalesce(:blocco_scadenze, false), :esigibilita_iva, :riferimento_normativo_esigibilita_iva)";
    // numero_fattura and fattura_incassata are absent on purpose of the statement's effect: saving
    // an existing invoice leaves its number and its collected flag as they stand in the table,
    // whatever the header in memory holds.
    u.modifySql =
        "UPDATE fatture_vendita SET anno = :anno, data_fattura = :data_fattura, codice_soggetto = :codice_soggetto,"
        " contatto = :contatto, codice_modalita_pagamento = :codice_modalita_pagamento,"
        " descrizione_pagamento = :descrizione_pagamento, codice_termine_pagamento = :codice_termine_pagamento,"
        " id_banca = :id_banca, id_banca_riscossione = :id_banca_riscossione, imponibile = :imponibile, iva = :iva,"
        " totale = :totale, imponibile1 = :imponibile1, imponibile2 = :imponibile2, imponibile3 = :imponibile3,"
        " imponibile4 = :imponibile4, iva1 = :iva1, iva2 = :iva2, iva3 = :iva3, iva4 = :iva4,"
        " percentuale_iva1 = :percentuale_iva1, percentuale_iva2 = :percentuale_iva2,"
        " percentuale_iva3 = :percentuale_iva3, percentuale_iva4 = :percentuale_iva4,"
        " importo_iva1 = :importo_iva1, importo_iva2 = :importo_iva2, importo_iva3 = :importo_iva3,"
        " importo_iva4 = :importo_iva4, spese_incasso = coalesce(:spese_incasso, 0),"
        " spese_trasporto = coalesce(:spese_trasporto, 0), spese_imballo = coalesce(:spese_imballo, 0),"
        " spese_bolli = coalesce(:spese_bolli, 0), sc_maggior_percentuale_su_totale = "
        ":sc_maggior_percentuale_su_totale,"
        " sc_maggior_valuta_su_totale = :sc_maggior_valuta_su_totale, immediata = coalesce(:immediata, false),"
        " trasporto_a_cura_del = :trasporto_a_cura_del, causale_trasporto = :causale_trasporto,"
        " codice_vettore = :codice_vettore, aspetto_beni = :aspetto_beni, porto = :porto,"
        " numero_colli = :numero_colli, peso_in_chilogrammi = :peso_in_chilogrammi,"
        " fattura_acconto = :fattura_acconto, rif_ordine_x_anticipo = :rif_ordine_x_anticipo,"
        " fattura_interessi = :fattura_interessi, rif_fattura_x_interessi = :rif_fattura_x_interessi,"
        " invio_email = coalesce(:invio_email, false), data_invio_email = :data_invio_email,"
        " blocco_scadenze = coalesce(:blocco_scadenze, false), esigibilita_iva = :esigibilita_iva,"
        " riferimento_normativo_esigibilita_iva = :riferimento_normativo_esigibilita_iva"
        " WHERE id_fattura_vendita = :OLD_id_fattura_vendita";
    return u;
}

// Where the working rows' columns stand: found once for all the rows.
struct ColonneRigheFattura {
    // Needs a row set that has rows: each caller returns or skips first when the invoice has no
    // lines. The positions hold only for the row set they were read from.
    explicit ColonneRigheFattura(const RowSet& r)
        : importo(r),
          ordine(colonnaRichiesta(r, QStringLiteral("id_ordine_cliente"))),
          rifOrdine(colonnaRichiesta(r, QStringLiteral("numero_riga_ordine"))),
          dataOperazione(colonnaRichiesta(r, QStringLiteral("data_operazione"))),
          ddt(colonnaRichiesta(r, QStringLiteral("id_ddt_uscita"))),
          ddtCorrente(colonnaRichiesta(r, QStringLiteral("ddt_corrente"))),
          bolla(colonnaRichiesta(r, QStringLiteral("codice_bolla"))),
          acconto(colonnaRichiesta(r, QStringLiteral("numero_fattura_acconto"))),
          dataAcconto(colonnaRichiesta(r, QStringLiteral("data_fattura_acconto"))),
          um(colonnaRichiesta(r, QStringLiteral("codice_unita_misura"))),
          descrizione(colonnaRichiesta(r, QStringLiteral("descrizione_riga"))),
          articolo(colonnaRichiesta(r, QStringLiteral("codice_articolo"))),
          revisione(colonnaRichiesta(r, QStringLiteral("revisione_articolo"))) {}

    // Quantity, price, VAT code and the four discounts are reached through this member, the same
    // lookup verificaDatiFattura uses, so the checks and the save read the same columns.
    ColonneImporto importo;
    int ordine, rifOrdine, dataOperazione, ddt, ddtCorrente, bolla, acconto, dataAcconto, um, descrizione, articolo,
        revisione;
};

// The order rows the ordinary rows bill, as arrays for one statement.
struct LegamiOrdine {
    // Parallel lists: element n of each belongs to the same invoice row. They must grow together,
    // since unnest pads a shorter array with nulls and the values would no longer line up.
    QVariantList posizione, ordine, rif, data, ddt, prezzo;

    // A row whose order is null or 0 adds nothing to any list. The position kept is the index in
    // the invoice, so it may have gaps: with orders on rows 0 and 2 only, the list holds 0 and 2.
    // The statements use it just to order and group.
    void aggiungi(const RowSet& r, int i, const ColonneRigheFattura& c) {
        if (decimaleFattura(r.value(i, c.ordine)).isZero()) return;
        posizione << i;
        ordine << r.value(i, c.ordine);
        rif << r.value(i, c.rifOrdine);
        data << r.value(i, c.dataOperazione);
        ddt << r.value(i, c.ddt);
        prezzo << r.value(i, c.importo.prezzo);
    }
};

// Each row's order rows: same order row, same month of operation, delivered,
// free or already this invoice's, of the row's DDT. An order row that several
// invoice rows match takes the price of the last of them.
void collegaRigheOrdine(Connection& db, const LegamiOrdine& l, const QVariant& id) {
    // Also the path of an immediate invoice's first save, whose links come from the DDT's working
    // table.
    if (l.posizione.isEmpty()) return;
    // Months are compared, not days: a row dated 3 March takes order rows delivered on 28 March
    // but not on 1 April, and two missing dates count as equal. A row with DDT 0 or null accepts
    // order rows of any delivery. The price written back is rounded to four decimals, so 1.23456
    // becomes 1.2346, as in the invoice line.
    db.exec("UPDATE ordini_clienti_righe o SET id_fattura_vendita = :id, prezzo_unitario = round(s.prezzo, 4)"
            " FROM (SELECT DISTINCT ON (oc.id_ordine_cliente, oc.numero_riga) oc.id_ordine_cliente, oc.numero_riga,"
            "   r.prezzo"
            "   FROM unnest(CAST(:posizione AS integer[]), CAST(:ordine AS integer[]), CAST(:rif AS integer[]),"
            "     CAST(:data AS timestamp[]), CAST(:ddt AS integer[]), CAST(:prezzo AS numeric[]))"
            "     AS r(posizione, ordine, rif, data, ddt, prezzo)"
            "   JOIN ordini_clienti_righe oc ON oc.id_ordine_cliente = r.ordine AND oc.rif_riga = r.rif"
            "     AND oc.stato_riga = 1"
            "     AND date_trunc('month', oc.data_operazione) IS NOT DISTINCT FROM date_trunc('month', r.data)"
            "     AND (oc.id_fattura_vendita IS NULL OR oc.id_fattura_vendita = :id)"
            "     AND (coalesce(r.ddt, 0) = 0 OR oc.id_ddt_uscita = r.ddt)"
            "   ORDER BY oc.id_ordine_cliente, oc.numero_riga, r.posizione DESC) s"
            " WHERE o.id_ordine_cliente = s.id_ordine_cliente AND o.numero_riga = s.numero_riga"
            // Asked again of the row itself: a row another station linked
            // while this statement waited on it stays that station's.
            "   AND (o.id_fattura_vendita IS NULL OR o.id_fattura_vendita = :id)",
            {{"id", id},
             {"posizione", l.posizione},
             {"ordine", l.ordine},
             {"rif", l.rif},
             {"data", l.data},
             {"ddt", l.ddt},
             {"prezzo", l.prezzo}});
}

// The rows' values as arrays, one per column, for one statement.
struct ColonneRighe {
    // As in LegamiOrdine, the lists are parallel and each call of aggiungi must append exactly one
    // value to every one of them, a null where the row has none.
    QVariantList numero, quantita, prezzo, s1, s2, s3, s4, iva, um, ordine, rif, descrizione, articolo, revisione,
        ddt, acconto, dataAcconto;

    // Turns one working row into one element per column, normalising what counts as missing.
    // `immediata` is the header's flag and decides only which DDT column is stored.
    void aggiungi(const RowSet& r, int i, const ColonneRigheFattura& c, bool immediata) {
        const QVariant valorePrezzo = r.value(i, c.importo.prezzo);
        // A null price marks a line that carries no amount: it is stored without price and VAT
        // code and with zero discounts. A price of 0 is still a price and keeps its discounts and
        // code.
        const bool conPrezzo = !valorePrezzo.isNull();
        // Null and 0 both mean no order. The order and its row number are then stored as null
        // together, so a line never keeps a row number without its order.
        const bool conOrdine = !decimaleFattura(r.value(i, c.ordine)).isZero();
        const bool conAcconto = !decimaleFattura(r.value(i, c.acconto)).isZero();
        const QString codiceIva = Campo(r.value(i, c.importo.iva)).asString().trimmed();
        // Lines are numbered from 1 by their place in the row set, so whatever number a row
        // carried before is ignored and the caller's order is the stored order.
        numero << i + 1;
        quantita << r.value(i, c.importo.quantita);
        prezzo << (conPrezzo ? valorePrezzo : QVariant());
        QVariantList* sconti[] = {&s1, &s2, &s3, &s4};
        for (size_t k = 0; k < 4; ++k)
            *sconti[k] << QVariant::fromValue(conPrezzo ? decimaleFattura(r.value(i, c.importo.sconti[k]))
                                                        : Decimal(0));
        // A priced line with a blank code gets "0". The checks refuse a blank code only on lines
        // that have a quantity, so a line with a price but no quantity can arrive here without
        // one.
        iva << (conPrezzo ? QVariant(codiceIva.isEmpty() ? QStringLiteral("0") : codiceIva) : QVariant());
        um << r.value(i, c.um);
        ordine << (conOrdine ? r.value(i, c.ordine) : QVariant());
        rif << (conOrdine ? r.value(i, c.rifOrdine) : QVariant());
        descrizione << r.value(i, c.descrizione);
        const QVariant codiceArticolo = r.value(i, c.articolo);
        // A code made only of blanks becomes null, so the column never holds a blank article.
        articolo << (vuoto(codiceArticolo) ? QVariant() : codiceArticolo);
        revisione << r.value(i, c.revisione);
        // The DDT is stored only when the row has a DDT number in codice_bolla. An immediate
        // invoice takes it from id_ddt_uscita, the others from ddt_corrente;
        // bloccaDocumentiFatturati locks both for this reason.
        ddt << (vuoto(r.value(i, c.bolla)) ? QVariant() : r.value(i, immediata ? c.ddt : c.ddtCorrente));
        // No deposit is stored as 0 in the number but as null in the date, and CaricaRigheFattura
        // treats a null number like 0 when it reads the line back.
        acconto << (conAcconto ? r.value(i, c.acconto) : QVariant(0));
        dataAcconto << (conAcconto ? r.value(i, c.dataAcconto) : QVariant());
    }
};

// Every row in one statement: an invoice of a thousand rows is one round trip.
void inserisciRighe(Connection& db, const ColonneRighe& c, const QVariant& id) {
    // The old lines must already be gone, because the numbers start from 1 at each save. Quantity,
    // price and discounts are rounded to four decimals here, in the database, while the row set in
    // memory keeps its own digits.
    db.exec("INSERT INTO fatture_vendita_righe (id_fattura_vendita, numero_riga, quantita, prezzo_unitario,"
            " sconto_1, sconto_2, sconto_3, sconto_4, codice_iva, codice_unita_misura, id_ordine_cliente,"
            " rif_riga_ordine, descrizione_riga, codice_articolo, revisione_articolo, id_ddt_uscita,"
            " numero_fattura_acconto, data_fattura_acconto)"
            " SELECT :id, r.numero, round(r.quantita, 4), round(r.prezzo, 4), round(r.s1, 4), round(r.s2, 4),"
            " round(r.s3, 4), round(r.s4, 4), r.iva, r.um, r.ordine, r.rif, r.descrizione, r.articolo, r.revisione,"
            " r.ddt, r.acconto, r.data_acconto"
            " FROM unnest(CAST(:numero AS integer[]), CAST(:quantita AS numeric[]), CAST(:prezzo AS numeric[]),"
            " CAST(:s1 AS numeric[]), CAST(:s2 AS numeric[]), CAST(:s3 AS numeric[]), CAST(:s4 AS numeric[]),"
            " CAST(:iva AS text[]), CAST(:um AS text[]), CAST(:ordine AS integer[]), CAST(:rif AS integer[]),"
            " CAST(:descrizione AS text[]), CAST(:articolo AS text[]), CAST(:revisione AS integer[]),"
            " CAST(:ddt AS integer[]), CAST(:acconto AS integer[]), CAST(:data_acconto AS date[]))"
            " AS r(numero, quantita, prezzo, s1, s2, s3, s4, iva, um, ordine, rif, descrizione, articolo, revisione,"
            " ddt, acconto, data_acconto)",
            {{"id", id},
             {"numero", c.numero},
             {"quantita", c.quantita},
             {"prezzo", c.prezzo},
             {"s1", c.s1},
             {"s2", c.s2},
             {"s3", c.s3},
             {"s4", c.s4},
             {"iva", c.iva},
             {"um", c.um},
             {"ordine", c.ordine},
             {"rif", c.rif},
             {"descrizione", c.descrizione},
             {"articolo", c.articolo},
             {"revisione", c.revisione},
             {"ddt", c.ddt},
             {"acconto", c.acconto},
             {"data_acconto", c.dataAcconto}});
}

// The order rows the invoice bills: from its rows, and on an immediate
// invoice's first save from the DDT's working table instead.
LegamiOrdine legamiDi(const DatiFattura& d) {
    // Built once per save, before the locks, and then shared: the locking, the refusal and the
    // linking must all speak of the same rows.
    LegamiOrdine legami;
    if (d.righe.isEmpty() || d.immediataNuova) return legami;
    const ColonneRigheFattura indici(d.righe);
    for (int i = 0; i < d.righe.rowCount(); ++i) legami.aggiungi(d.righe, i, indici);
    return legami;
}

// Each kind in one statement, in key order: the DDTs, then the orders named
// and those of the DDTs' rows.
void bloccaDdtEOrdini(Connection& db, const QVariantList& ddt, const QVariantList& ordini) {
    // The fixed key order matters when two stations bill overlapping documents: with DDTs 5 and 9
    // in common both ask for 5 first, so one waits for the other instead of each holding what the
    // other needs.
    if (!ddt.isEmpty())
        db.query("SELECT id_ddt_uscita FROM ddt_uscita WHERE id_ddt_uscita = ANY(CAST(:ddt AS integer[]))"
                 " ORDER BY id_ddt_uscita FOR UPDATE",
                 {{"ddt", ddt}});
    // With DDTs but no orders the statement still runs, since the orders are also found through
    // the DDTs' rows.
    if (ddt.isEmpty() && ordini.isEmpty()) return;
    db.query("SELECT id_ordine_cliente FROM ordini_clienti WHERE id_ordine_cliente = ANY(CAST(:ordini AS integer[]))"
             "   OR id_ordine_cliente IN (SELECT r.id_ordine_cliente FROM ordini_clienti_righe r"
             "     WHERE r.id_ddt_uscita = ANY(CAST(:ddt AS integer[])))"
             " ORDER BY id_ordine_cliente FOR UPDATE",
             {{"ddt", ddt}, {"ordini", ordini}});
}

// Null, zero and negative ids are left out, as are repeats, and the first appearance sets the
// order: 7, 0, 7, 3 gives 7, 3. `ids` and `visti` must be used as a pair from empty.
void aggiungiId(QVariantList& ids, QSet<qint64>& visti, const QVariant& v) {
    const qint64 id = Campo(v).isNull() ? 0 : Campo(v).asLargeInt();
    if (id > 0 && !visti.contains(id)) {
        visti.insert(id);
        ids << id;
    }
}

// The DDTs and customer orders whose rows the invoice takes: those its rows
// name, the immediate invoice's DDT and the orders of its working table.
// Under their locks, in a statement of its own, every DDT the rows name must
// still be there: one another station deleted has opened its order rows
// again, which would be shipped once more and billed twice.
void bloccaDocumentiFatturati(Connection& db, const DatiFattura& d, const LegamiOrdine& legami) {
    QVariantList ddt, ordini;
    QSet<qint64> ddtVisti, ordiniVisti;
    // DDT id to the number the user knows, kept only to word the error: a deleted DDT can no
    // longer be asked for its number.
    QHash<qint64, QString> codiciBolla;
    aggiungiId(ddt, ddtVisti, d.idDdtImmediata);
    if (!d.righe.isEmpty()) {
        const ColonneRigheFattura c(d.righe);
        for (int i = 0; i < d.righe.rowCount(); ++i) {
            const QString bolla = Campo(d.righe.value(i, c.bolla)).asString().trimmed();
            // Both DDT columns are collected, as they may differ on a row and the save stores one
            // or the other.
            for (const int colonna : {c.ddt, c.ddtCorrente}) {
                const QVariant id = d.righe.value(i, colonna);
                aggiungiId(ddt, ddtVisti, id);
                if (!bolla.isEmpty() && !Campo(id).isNull()) codiciBolla.insert(Campo(id).asLargeInt(), bolla);
            }
            aggiungiId(ordini, ordiniVisti, d.righe.value(i, c.ordine));
        }
    }
    for (const QVariant& o : legami.ordine) aggiungiId(ordini, ordiniVisti, o);
    // At the first save of an immediate invoice the order rows are linked from the working table,
    // which may name orders that no invoice line does. They need the lock just the same.
    if (d.immediataNuova) {
        const RowSet t = db.query("SELECT DISTINCT id_ordine_cliente FROM ddt_uscita_righe_in_corso"
                                  " WHERE id_ordine_cliente IS NOT NULL");
        for (int i = 0; i < t.rowCount(); ++i) aggiungiId(ordini, ordiniVisti, t.value(i, "id_ordine_cliente"));
    }
    // The window worked its deposit recall out when the rows came in; the
    // deposit invoices are not read here, so they are not locked.
    bloccaDdtEOrdini(db, ddt, ordini);
    // Without DDTs there is nothing that could have been deleted, and the check below is skipped.
    if (ddt.isEmpty()) return;
    // Gives the lowest DDT id that has no record, or null when all are there, so the error names
    // one DDT even if several are missing.
    const QVariant eliminato = db.scalarValue(
        "SELECT min(x.id) FROM unnest(CAST(:ddt AS integer[])) AS x(id)"
        " WHERE NOT EXISTS (SELECT 1 FROM ddt_uscita d WHERE d.id_ddt_uscita = x.id)",
        {{"ddt", ddt}});
    if (Campo(eliminato).isNull()) return;
    const qint64 id = Campo(eliminato).asLargeInt();
    // Falls back on the id itself when no row gave a number for that DDT, as can happen with the
    // immediate invoice's own.
    throw EKvaValidation(ErroreDdtEliminato.arg(codiciBolla.value(id, QString::number(id))));
}

// Words the refusal from the first row of either query in rifiutaRigheDiAltreFatture, so both must
// return the same column names. A non-null DDT number selects the DDT message, otherwise the order
// one; number 12 of year 2024 appears as "12/2024".
QString rifiutoRigheFatturate(const RowSet& r) {
    const QString fattura = r.at(0, "numero_fattura").asString() + "/" + r.at(0, "anno").asString();
    if (!r.at(0, "codice_bolla").isNull())
        return QStringLiteral("Errore: il DDT n. %1 del %2 è già stato fatturato con la fattura n° %3:"
                              " togliere le sue righe dalla fattura")
            .arg(r.at(0, "codice_bolla").asString(), r.at(0, "data_bolla").asDate().toString("dd/MM/yyyy"), fattura);
    return QStringLiteral("Errore: le righe dell'ordine n. %1 sono già state fatturate con la fattura n° %2:"
                          " togliere le sue righe dalla fattura")
        .arg(r.at(0, "id_ordine_cliente").asString(), fattura);
}

// Under the documents' locks, in statements of their own (they see what a
// station that held the locks committed): the order rows the invoice bills
// that another invoice holds. A row of a DDT is refused when any of its
// order rows is held elsewhere; a row without DDT, which may match rows of
// several deliveries, when none is left to it.
void rifiutaRigheDiAltreFatture(Connection& db, const DatiFattura& d, const LegamiOrdine& l, const QVariant& id) {
    // Say a row without DDT matches two order rows, one held by another invoice and one free:
    // `libere` is true and it passes, and collegaRigheOrdine links the free one. If both are held
    // it is refused. For a row with a DDT the one held is enough. The join on `altra` drops the
    // rows that no other invoice touches.
    if (!l.posizione.isEmpty()) {
        const RowSet r = db.query(
            "SELECT x.codice_bolla, x.data_bolla, x.id_ordine_cliente, f.numero_fattura, f.anno FROM ("
            " SELECT r.posizione, r.ordine AS id_ordine_cliente, d.codice_bolla, d.data_bolla,"
            "   min(oc.id_fattura_vendita) FILTER (WHERE oc.id_fattura_vendita <> :id) AS altra,"
            "   bool_or(oc.id_fattura_vendita IS NULL OR oc.id_fattura_vendita = :id) AS libere"
            " FROM unnest(CAST(:posizione AS integer[]), CAST(:ordine AS integer[]), CAST(:rif AS integer[]),"
            "   CAST(:data AS timestamp[]), CAST(:ddt AS integer[])) AS r(posizione, ordine, rif, data, ddt)"
            " JOIN ordini_clienti_righe oc ON oc.id_ordine_cliente = r.ordine AND oc.rif_riga = r.rif"
            "   AND oc.stato_riga = 1"
            "   AND date_trunc('month', oc.data_operazione) IS NOT DISTINCT FROM date_trunc('month', r.data)"
            "   AND (coalesce(r.ddt, 0) = 0 OR oc.id_ddt_uscita = r.ddt)"
            " LEFT JOIN ddt_uscita d ON d.id_ddt_uscita = nullif(r.ddt, 0)"
            " GROUP BY r.posizione, r.ordine, d.codice_bolla, d.data_bolla) x"
            " JOIN fatture_vendita f ON f.id_fattura_vendita = x.altra"
            " WHERE x.codice_bolla IS NOT NULL OR NOT x.libere"
            " ORDER BY x.posizione LIMIT 1",
            {{"id", id}, {"posizione", l.posizione}, {"ordine", l.ordine}, {"rif", l.rif}, {"data", l.data},
             {"ddt", l.ddt}});
        if (!r.isEmpty()) throw EKvaValidation(rifiutoRigheFatturate(r));
    }
    // The working table names each order row by its own number, so here one row held by another
    // invoice is always a refusal. Where the order row has no DDT yet, the immediate invoice's DDT
    // is the one named in the message.
    if (d.immediataNuova) {
        const RowSet r = db.query(
            "SELECT d.codice_bolla, d.data_bolla, o.id_ordine_cliente, f.numero_fattura, f.anno"
            " FROM ddt_uscita_righe_in_corso t"
            " JOIN ordini_clienti_righe o ON o.id_ordine_cliente = t.id_ordine_cliente"
            "   AND o.numero_riga = t.ordine_cliente_numero_riga AND o.stato_riga = 1"
            " JOIN fatture_vendita f ON f.id_fattura_vendita = o.id_fattura_vendita AND f.id_fattura_vendita <> :id"
            " LEFT JOIN ddt_uscita d ON d.id_ddt_uscita = coalesce(o.id_ddt_uscita, CAST(:ddt AS integer))"
            " ORDER BY o.id_ordine_cliente, o.numero_riga LIMIT 1",
            {{"id", id}, {"ddt", d.idDdtImmediata}});
        if (!r.isEmpty()) throw EKvaValidation(rifiutoRigheFatturate(r));
    }
}

// Rewrites the lines from scratch and rebuilds the links: remove, release, link, insert. The
// caller must already hold the documents' locks and have passed rifiutaRigheDiAltreFatture.
void salvaRigheFattura(Connection& db, const DatiFattura& d, const LegamiOrdine& legami, const QVariant& id) {
    const Params chiave{{"id", id}};
    db.exec("DELETE FROM fatture_vendita_righe WHERE id_fattura_vendita = :id", chiave);
    // Releasing everything first is what frees the order rows of lines the user removed. It has to
    // precede the linking, which would otherwise be undone, and state 1 is the one the linking
    // asks for.
    db.exec("UPDATE ordini_clienti_righe SET id_fattura_vendita = NULL, stato_riga = 1 WHERE id_fattura_vendita = :id",
            chiave);
    const bool immediata = d.testata.at(0, "immediata").asBoolean();
    // Links exactly the rows of the working table and leaves their prices alone. `legami` is empty
    // in this case, so the next call does nothing.
    if (d.immediataNuova)
        db.exec("UPDATE ordini_clienti_righe o SET id_fattura_vendita = :id FROM ddt_uscita_righe_in_corso t"
                " WHERE o.id_ordine_cliente = t.id_ordine_cliente AND o.numero_riga = t.ordine_cliente_numero_riga"
                "   AND o.stato_riga = 1 AND (o.id_fattura_vendita IS NULL OR o.id_fattura_vendita = :id)",
                chiave);
    collegaRigheOrdine(db, legami, id);
    // An invoice left without lines stops here, after its old lines are deleted and its order rows
    // released.
    if (d.righe.isEmpty()) return;
    const ColonneRigheFattura indici(d.righe);
    ColonneRighe colonne;
    for (int i = 0; i < d.righe.rowCount(); ++i) colonne.aggiungi(d.righe, i, indici, immediata);
    inserisciRighe(db, colonne, id);
}

// Reads the header as it stands at this point, so the totals of ScriviTotaliTestata and the number
// drawn by numeraFattura must already be in it. Null amounts pass as 0.
void scriviContabilita(Connection& db, const DatiFattura& d, const QVariant& id) {
    const RowSet& t = d.testata;
    DatiContabili c;
    c.idFattura = id.toInt();
    c.codiceCliente = t.at(0, "codice_soggetto").asString();
    c.numeroFattura = t.at(0, "numero_fattura").asString();
    c.dataFattura = t.at(0, "data_fattura").asDate();
    c.totale = decimaleFattura(t.value(0, "totale"));
    c.iva = decimaleFattura(t.value(0, "iva"));
    c.speseIncasso = decimaleFattura(t.value(0, "spese_incasso"));
    c.speseTrasporto = decimaleFattura(t.value(0, "spese_trasporto"));
    c.speseImballo = decimaleFattura(t.value(0, "spese_imballo"));
    c.speseBolli = decimaleFattura(t.value(0, "spese_bolli"));
    c.tipo = d.tipo;
    c.clienteEsente = d.clienteEsente;
    c.scadenze = d.scadenze;
    ScriviMovimentiContabili(db, c);
}

// The number of the series, drawn after the documents' locks: the series has
// no gaps, so its counter stays locked until the commit, and is taken last.
void numeraFattura(Connection& db, RowSet& testata) {
    // The counter is read as text because NumeroDaContatore cuts the number out by character
    // position. The year is the header's, which verificaDatiFattura has matched with the invoice
    // date.
    const QString contatore = db.scalar<QString>("SELECT CAST(get_next_id('id_fattura_vendita', :anno) AS text)",
                                                 {{"anno", testata.value(0, "anno")}});
    // Only the header in memory changes here; the number reaches the table with the header part,
    // which is why this must run before it.
    testata.setValue(0, "numero_fattura", NumeroDaContatore(contatore));
}

}  // namespace

// A null id stands for an invoice whose header has not been filled yet.
QVariant DatiFattura::id() const { return testata.isEmpty() ? QVariant() : testata.value(0, "id_fattura_vendita"); }

// Decided from the key alone, so the answer can change once a save puts the final key in the
// header; ScriviFattura therefore asks once, at the start.
bool DatiFattura::nuova() const { return gestione::eProvvisoria(id()); }

// Reads the stored lines under the column names of the working rows, such as `prezzo` and
// `numero_riga_ordine`, which ColonneRigheFattura looks up when the invoice is saved again. The
// outer joins keep lines that have no article, order or DDT.
RowSet CaricaRigheFattura(Connection& db, const QVariant& idFattura) {
    // data_operazione comes back as the first day of the month: 17 March reads as 1 March, which
    // is enough because the linking compares months. numero_blocco is null until the blocks are
    // assigned. With deposit invoice 12, a line priced -500 is a recall and one priced 800 is not.
    return db.query(
        "SELECT r.numero_riga, r.id_fattura_vendita, r.descrizione_riga, r.quantita, r.prezzo_unitario AS prezzo,"
        " r.codice_unita_misura, r.codice_conto, nullif(btrim(r.codice_iva), '') AS iva, r.id_ordine_cliente,"
        " o.data_ordine, r.codice_articolo, r.revisione_articolo, 1 AS stato_riga, r.riga_ddt_uscita AS riga_ddt,"
        " r.id_ddt_uscita, d.codice_bolla, d.data_bolla, r.rif_riga_ordine AS numero_riga_ordine,"
        " oc.data_operazione,"
        " r.descrizione_aggiuntiva_fattura, CAST(NULL AS integer) AS numero_riga2, ci.esenzione,"
        " CAST(NULL AS integer) AS numero_blocco, r.id_ordine_cliente AS ordine_corrente,"
        " r.id_ddt_uscita AS ddt_corrente, r.sconto_1, r.sconto_2, r.sconto_3, r.sconto_4,"
        " r.numero_fattura_acconto, r.data_fattura_acconto,"
        // The final invoice at balance stamps the deposit invoice on the goods lines too:
        // the recall line is the one that takes the deposit back.
        " coalesce(r.numero_fattura_acconto, 0) <> 0 AND r.prezzo_unitario < 0 AS richiamo_acconto,"
        " ia.iva AS percentuale_iva"
        " FROM fatture_vendita_righe r"
        " LEFT JOIN articoli a ON a.codice_articolo = r.codice_articolo"
        " LEFT JOIN codici_iva ia ON ia.codice_iva = a.codice_iva"
        " LEFT JOIN codici_iva ci ON ci.codice_iva = r.codice_iva"
        " LEFT JOIN ordini_clienti o ON o.id_ordine_cliente = r.id_ordine_cliente"
        " LEFT JOIN ddt_uscita d ON d.id_ddt_uscita = r.id_ddt_uscita"
        // The month of the order rows each row bills, from one grouped read.
        " LEFT JOIN (SELECT id_ordine_cliente, rif_riga, date_trunc('month', min(data_operazione)) AS data_operazione"
        "   FROM ordini_clienti_righe WHERE id_fattura_vendita = :id GROUP BY id_ordine_cliente, rif_riga) oc"
        "   ON oc.id_ordine_cliente = r.id_ordine_cliente AND oc.rif_riga = r.rif_riga_ordine"
        " WHERE r.id_fattura_vendita = :id ORDER BY r.numero_riga",
        {{"id", idFattura}});
}

// Adds the two values that neither header nor lines carry. VerificaFattura and ScriviFattura both
// build their summary from here, so what is checked is what gets saved.
DatiRiepilogo DatiRiepilogoDi(const DatiFattura& d) {
    DatiRiepilogo r = DatiRiepilogoDa(d.testata, d.righe);
    r.codiceIvaCorrente = d.codiceIvaCorrente;
    r.clienteEsente = d.clienteEsente;
    return r;
}

namespace {

// The summary has four header slots: a fifth code (stamp duty included) cannot be stored.
void verificaRiepilogoFattura(const Riepilogo& r) {
    if (r.codiciInEccesso || r.righe.size() > 4)
        throw EKvaValidation("Errore: il riepilogo iva della fattura supera le quattro righe (bolli compresi)");
}

// The checks of the rows and header; the warnings to show.
QStringList verificaDatiFattura(const DatiFattura& d, const TabellaCodiciIva& codici) {
    // Stops at the first error by throwing; only the warnings pile up, one for each line without a
    // price, so the same text can appear several times.
    QStringList avvisi;
    // The columns are looked up only when there are lines. The loop is the sole user of `colonne`
    // and does not run on an empty set, so the empty optional is never read.
    const std::optional<ColonneImporto> colonne =
        d.righe.isEmpty() ? std::nullopt : std::optional<ColonneImporto>(std::in_place, d.righe);
    for (int i = 0; i < d.righe.rowCount(); ++i) {
        // Lines without a quantity, such as plain descriptions, need neither VAT code nor price.
        if (d.righe.value(i, colonne->quantita).isNull()) continue;
        const QString iva = Campo(d.righe.value(i, colonne->iva)).asString().trimmed();
        if (iva.isEmpty()) throw EKvaValidation(ErroreIvaMancante);
        if (!codici.trova(iva)) throw EKvaValidation("Errore: Codice iva " + iva + " inesistente");
        // A null price reads as 0 and warns too. It does not block the save.
        if (decimaleFattura(d.righe.value(i, colonne->prezzo)).isZero()) avvisi << AvvisoSenzaPrezzo;
    }
    const RowSet& t = d.testata;
    // Checked in this order, so an invoice lacking both customer and payment terms reports the
    // customer.
    const std::pair<const char*, const char*> obbligatori[] = {
        {"codice_soggetto", "Errore: Inserire il codice del cliente"},
        {"contatto", "Errore: Inserire referente per il cliente"},
        {"codice_termine_pagamento", "Errore: Inserire i termini di pagamento"},
        {"codice_modalita_pagamento", "Errore: Inserire le modalità di pagamento"}};
    for (const auto& [campo, messaggio] : obbligatori)
        if (vuoto(t.value(0, campo))) throw EKvaValidation(QString::fromUtf8(messaggio));
    VerificaDataNellEsercizio(t.at(0, "data_fattura").asDate(), t.at(0, "anno").asInteger());
    return avvisi;
}

}  // namespace

// Runs the checks without changing the invoice, for callers that want to show the warnings first.
// ScriviFattura repeats them, dropping the warnings, so a save does not depend on this having been
// called.
QStringList VerificaFattura(const DatiFattura& d, const TabellaCodiciIva& codici) {
    const QStringList avvisi = verificaDatiFattura(d, codici);
    verificaRiepilogoFattura(CalcolaRiepilogoIva(DatiRiepilogoDi(d), codici));
    return avvisi;
}

// Copies the summary into the header columns the SQL reads. It changes `d` at once, before
// anything reaches the database. The summary must have passed verificaRiepilogoFattura, since only
// four positions are copied.
void ScriviTotaliTestata(DatiFattura& d, const Riepilogo& riepilogo) {
    RowSet& t = d.testata;
    for (int i = 0; i < 4; ++i) {
        const QString n = QString::number(i + 1);
        const Riepilogo::Slot& slot = riepilogo.testata[size_t(i)];
        // Slots 2 to 4 are cleared when the summary did not write them, so codes from an earlier
        // calculation do not linger. The first slot is left as it was instead.
        if (i > 0 || slot.scritto) {
            t.setValue(0, "imponibile" + n, slot.scritto ? QVariant::fromValue(slot.imponibile) : QVariant());
            t.setValue(0, "iva" + n, slot.scritto ? QVariant(slot.iva) : QVariant());
        }
        // Percentage and tax come from the summary rows by position, not from the slots. With two
        // rows at 22 and 10, percentuale_iva1 and 2 get those values and 3 and 4 get 0, never
        // null.
        const bool conRiga = size_t(i) < riepilogo.righe.size();
        const RigaRiepilogo riga = conRiga ? riepilogo.righe[size_t(i)] : RigaRiepilogo{};
        t.setValue(0, "percentuale_iva" + n, QVariant::fromValue(riga.percentuale.value_or(Decimal(0))));
        t.setValue(0, "importo_iva" + n, QVariant::fromValue(conRiga ? riga.imposta : Decimal(0)));
    }
    t.setValue(0, "totale", QVariant::fromValue(riepilogo.totale()));
    t.setValue(0, "iva", QVariant::fromValue(riepilogo.totaleImposta));
    t.setValue(0, "imponibile", QVariant::fromValue(riepilogo.totaleImponibile));
    // Nulls become 0 here because the header's statements store these two columns as given.
    for (const char* sconto : {"sc_maggior_percentuale_su_totale", "sc_maggior_valuta_su_totale"})
        if (t.value(0, sconto).isNull()) t.setValue(0, sconto, 0);
    if (vuoto(t.value(0, "contatto"))) t.setValue(0, "contatto", QVariant());
    // Both flags follow the invoice's type at each save, so a change of type also clears the old
    // flag.
    t.setValue(0, "fattura_acconto", d.tipo == TipoFattura::Acconto);
    t.setValue(0, "fattura_interessi", d.tipo == TipoFattura::Interessi);
    // Written only when an interest invoice has a reference; in the other cases the header keeps
    // the value it had.
    if (d.tipo == TipoFattura::Interessi && !d.idFatturaInteressi.isNull())
        t.setValue(0, "rif_fattura_x_interessi", d.idFatturaInteressi);
}

// Passes the version held in `d`, which ScriviFattura renews after a save, so the same object can
// be saved again without being reloaded.
QVariant SalvaFattura(Connection& db, DatiFattura& d, const TabellaCodiciIva& codici) {
    const auto scrivi = [&](const DocumentoBloccato& fattura) { return ScriviFattura(fattura, d, codici); };
    return TipoFatturaVendita.salvaCopia(db, !d.nuova(), d.id(), d.versione, scrivi);
}

// Writes inside the caller's unit of work; the DocumentoBloccato argument stands for the lock on
// the invoice. Checks and summary come first, so an invalid invoice throws before its header is
// touched and before any lock on DDTs, orders or counter is asked for.
QVariant ScriviFattura(const DocumentoBloccato& fattura, DatiFattura& d, const TabellaCodiciIva& codici) {
    verificaDatiFattura(d, codici);
    const Riepilogo riepilogo = CalcolaRiepilogoIva(DatiRiepilogoDi(d), codici);
    verificaRiepilogoFattura(riepilogo);
    ScriviTotaliTestata(d, riepilogo);
    // The parts keep this plain pointer, so `d` must outlive them. `legami` and `versione` are
    // shared pointers because more than one callback uses them.
    DatiFattura* dati = &d;
    const bool nuova = d.nuova();
    // The number shown before the save, remembered because numeraFattura overwrites it in the
    // header.
    const QVariant numeroMostrato = d.testata.value(0, "numero_fattura");
    auto legami = std::make_shared<LegamiOrdine>(legamiDi(d));
    auto versione = std::make_shared<QVariant>();
    gestione::SalvataggioGestione s;
    // The locks in the house order, before anything is written: the invoice
    // (held by its kind's guard), the DDTs and orders it bills, then the counter.
    gestione::ParteSalvataggio blocchi;
    blocchi.nome = QStringLiteral("blocchi");
    // The refusal runs after the locking, so it sees what another station committed while this one
    // waited. The number is drawn only for a new invoice and only once both checks have passed, so
    // a refused invoice does not take one.
    blocchi.scrivi = [dati, nuova, legami](UnitOfWork& uow, gestione::ChiaviRecord& k) {
        const QVariant id = k.value("id_fattura_vendita");
        bloccaDocumentiFatturati(uow.db(), *dati, *legami);
        rifiutaRigheDiAltreFatture(uow.db(), *dati, *legami, id);
        if (nuova) numeraFattura(uow.db(), dati->testata);
    };
    // Puts back the number that was shown, so the header in memory does not keep one that was not
    // saved.
    blocchi.ripristina = [dati, nuova, numeroMostrato] {
        if (nuova && !dati->testata.isEmpty()) dati->testata.setValue(0, "numero_fattura", numeroMostrato);
    };
    s.aggiungi(blocchi);
    // Second in line: it needs the number set by the part before it.
    s.aggiungi(gestione::parteRowSet("testata", &d.testata, sqlTestataFattura()));
    gestione::ParteSalvataggio righe;
    righe.nome = QStringLiteral("righe");
    // The version is read after lines and accounting, as the last step, so that it reflects
    // everything this save wrote.
    righe.scrivi = [dati, legami, versione](UnitOfWork& uow, gestione::ChiaviRecord& k) {
        const QVariant id = k.value("id_fattura_vendita");
        salvaRigheFattura(uow.db(), *dati, *legami, id);
        scriviContabilita(uow.db(), *dati, id);
        *versione = TipoFatturaVendita.leggiVersione(uow.db(), id);
    };
    // The new version enters `d` in this separate callback, not while writing, so until then `d`
    // keeps the version it was loaded with.
    righe.conferma = [dati, versione] { dati->versione = *versione; };
    s.aggiungi(righe);
    // The key is a sequence's: drawing it takes no lock.
    s.impostaChiave(
        "id_fattura_vendita", [dati] { return dati->id(); },
        [](UnitOfWork& uow) { return uow.db().scalarValue("SELECT nextval('id_fattura_vendita_seq')"); });
    return s.scrivi(fattura.uow());
}

// A company must have a VAT number and a natural person a tax code; the other of the two may be
// missing in each case. Nulls read as empty text, and the values are not trimmed, so blanks count
// as filled in.
void VerificaDatiFiscaliCliente(const QVariant& prefissoPiva, const QVariant& partitaIva,
                                const QVariant& codiceFiscale, bool personaFisica) {
    const QString prefisso = prefissoPiva.toString();
    // One or two characters are accepted: "IT" passes, "ITA" and an empty prefix do not.
    if (prefisso.isEmpty() || prefisso.size() > 2)
        throw EKvaValidation("Errore: Prefisso partita iva cliente mancante o errato");
    if (partitaIva.toString().isEmpty() && !personaFisica)
        throw EKvaValidation("Errore: Partita iva cliente mancante o errato");
    if (codiceFiscale.toString().isEmpty() && personaFisica)
        throw EKvaValidation("Errore: Codice fiscale cliente mancante o errato");
}

// Skips the first four characters and reads up to nine digits: "2024000000012" gives 12. Nine
// digits fit an int. Text that is too short or not numeric gives 0.
int NumeroDaContatore(const QString& testo) { return testo.mid(4, 9).toInt(); }

// Takes the deposit invoices' locks first, then those of DDTs and orders. Callers that need all
// three should come through here to keep that sequence.
void BloccaDocumentiDaFatturare(Connection& db, const QVariantList& ddt, const QVariantList& ordini) {
    creazioneFatture::BloccaFattureAcconto(db, ddt, ordini);
    bloccaDdtEOrdini(db, ddt, ordini);
}

// Starts from invoices instead of documents: the order rows linked to them tell which DDTs and
// orders to lock.
void BloccaDocumentiFatturati(Connection& db, const QVariantList& fatture) {
    const RowSet origini = db.query("SELECT DISTINCT id_ddt_uscita, id_ordine_cliente FROM ordini_clienti_righe"
                                    " WHERE id_fattura_vendita = ANY(CAST(:ids AS integer[]))",
                                    {{"ids", fatture}});
    QVariantList ddt, ordini;
    for (int i = 0; i < origini.rowCount(); ++i) {
        // The pairs are distinct but their halves are not: (5, 10) and (5, 11) give DDT 5 once and
        // orders 10 and 11. Rows without DDT add only their order.
        const QVariant d = origini.value(i, "id_ddt_uscita"), o = origini.value(i, "id_ordine_cliente");
        if (!d.isNull() && !ddt.contains(d)) ddt << d;
        if (!ordini.contains(o)) ordini << o;
    }
    BloccaDocumentiDaFatturare(db, ddt, ordini);
}

// Keeps date and numbering year together: 31/12/2023 is refused in year 2024. A missing date is
// refused as well, worded as "mancante".
void VerificaDataNellEsercizio(const QDate& dataFattura, int anno) {
    // A null year in the header arrives here as a number that is not positive, and gets its own
    // message rather than one about the date.
    if (anno <= 0)
        throw EKvaValidation(QStringLiteral("Errore: manca l'anno di esercizio della numerazione delle fatture"));
    if (dataFattura.isValid() && dataFattura.year() == anno) return;
    throw EKvaValidation(
        QStringLiteral("Errore: la data della fattura (%1) non è nell'esercizio %2 della sua numerazione:"
                       " una fattura si numera nell'anno della sua data")
            .arg(dataFattura.isValid() ? dataFattura.toString("dd/MM/yyyy") : QStringLiteral("mancante"),
                 QString::number(anno)));
}

}  // namespace fatture
