/*
 * Bills in one batch the delivered order rows of a period. CaricaSelezione reads what can be
 * billed into grids whose rows can be ticked on and off, ControllaDatiPagamento checks their
 * payment data, and CreaFattureVendita turns the ticked rows into invoices. The creation runs in
 * one unit of work: it locks the documents, reads the DDT rows again, lets Costruzione lay out
 * invoices, lines and links in memory, then writes each kind with one statement. Until the keys
 * are drawn, lines and links know their invoice only by its index in the run. The last steps link
 * the order rows, recall the deposits and finalise the invoices; the commit comes after them, so
 * an exception on the way leaves the run uncommitted.
 */
#include "invoicing/creazione/CreazioneFatture.h"
#include "core/RiferimentoDDT.h"
#include "core/TMDPrincipale.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "invoicing/RigheDaFatturare.h"
#include "invoicing/SalvataggioFattura.h"
#include "invoicing/creazione/AccontiCreazione.h"
#include "invoicing/creazione/FinalizzaFatture.h"
#include "shared_units/KvaDBUtils.h"
#include <QHash>
#include <QSet>
#include <array>
#include <optional>

namespace creazioneFatture {

// The delivered, invoiceable order rows of the period that no invoice holds:
// rows with a DDT take its causal, rows without one their order's. The
// period ends at the end of its last day (data_operazione is a timestamp).
// A DDT's adjustments on total are those of the counter sale that made it
// (signed: negative is a discount).
#define RIGHE_FATTURABILI_DA                                                                                       \
    " FROM ordini_clienti_righe r"                                                                                 \
    " JOIN ordini_clienti o ON o.id_ordine_cliente = r.id_ordine_cliente"                                          \
    " LEFT JOIN ddt_uscita d ON d.id_ddt_uscita = r.id_ddt_uscita"                                                 \
    " JOIN causali ca ON ca.codice_causale = CASE WHEN r.id_ddt_uscita IS NULL THEN o.codice_causale"               \
    "   ELSE d.codice_causale END"                                                                                 \
    " LEFT JOIN articoli a ON a.codice_articolo = r.codice_articolo"                                               \
    " LEFT JOIN LATERAL (SELECT sc_maggior_percentuale_su_totale, sc_maggior_valuta_su_totale FROM vendita_diretta" \
    "   WHERE id_ddt_uscita = r.id_ddt_uscita ORDER BY id_vendita_diretta LIMIT 1) v ON r.id_ddt_uscita IS NOT NULL"
// The upper bound is the day after `al`, excluded: with `al` = 31 March a row of 31 March at 18:00
// is in and one of 1 April at 00:00 is out. A null or empty `cliente` means the rows of all
// customers.
#define RIGHE_FATTURABILI_DOVE                                                                                     \
    " WHERE r.stato_riga = 1 AND r.id_fattura_vendita IS NULL AND ca.fatturabile"                                  \
    "   AND r.data_operazione >= CAST(:dal AS date) AND r.data_operazione < CAST(:al AS date) + 1"                 \
    "   AND (coalesce(CAST(:cliente AS text), '') = '' OR o.codice_soggetto = :cliente)"
// Ends inside the WHERE clause, so a query can append its own " AND ..." before the GROUP BY. Its
// queries rely on the aliases r, o, d, a and v set here, and must bind dal, al and cliente.
#define RIGHE_FATTURABILI RIGHE_FATTURABILI_DA RIGHE_FATTURABILI_DOVE

namespace {

// Binds the three names RIGHE_FATTURABILI asks for. The trim matters: a customer filter made only
// of spaces becomes '', which the condition reads as no filter, instead of a code that matches
// nothing.
Params parametriPeriodo(const Periodo& p) {
    return {{"dal", p.dal}, {"al", p.al}, {"cliente", p.cliente.trimmed()}};
}

// A null date gives an empty text, so the order reference built by rifOrdine simply ends after
// "del ".
QString dataBreve(const QVariant& v) {
    return v.isNull() ? QString() : Campo(v).asDate().toString(QStringLiteral("dd/MM/yyyy"));
}

}  // namespace

// Equal dates pass: for the period 1-31 March an invoice of 31 March is accepted and one of 30
// March is refused. CreaFattureVendita calls this again before it opens its unit of work, so a
// caller that checked earlier is still covered if the dates changed meanwhile.
void VerificaDate(const QDate& dal, const QDate& al, const QDate& dataFattura) {
    if (al < dal) throw EKvaValidation(QStringLiteral("Errore: inserire valori per le date corretti"));
    // Compared with the end of the period and not with the rows found: an invoice date before `al`
    // is refused even when the last delivery is older than that date.
    if (dataFattura < al)
        throw EKvaValidation(QStringLiteral("ERRORE: Impossibile creare fatture con data precedente a quella di"
                                            " ricerca DDT"));
}

// Reads three grids with the same period parameters, each row ticked at the start. No lock is
// taken here, so the result can be out of date by the time it is billed; CreaFattureVendita
// therefore reads the DDT rows again and counts the order rows it links. The ORDER BY of `ddt` is
// part of the contract: Costruzione::riga starts a new invoice wherever customer, term or
// percentage changes from one row to the next.
Selezione CaricaSelezione(Connection& db, const Periodo& periodo) {
    const Params p = parametriPeriodo(periodo);
    Selezione s;
    // Rows equal in order, order line, article, price, discounts and quantity count once.
    s.clienti = db.query(
        "SELECT c.codice_soggetto, c.nome_soggetto, c.codice_esenzione, c.codice_modalita_pagamento,"
        " c.codice_termine_pagamento,"
        " CAST(sum(get_prezzo_scontato(t.prezzo_unitario, t.sconto_1, t.sconto_2, t.sconto_3, t.sconto_4)"
        "   * t.quantita) AS real) AS totale_da_fatturare, true AS da_fatturare"
        " FROM (SELECT DISTINCT o.codice_soggetto, r.id_ordine_cliente, r.rif_riga, r.codice_articolo,"
        "   r.prezzo_unitario, r.sconto_1, r.sconto_2, r.sconto_3, r.sconto_4, r.quantita" RIGHE_FATTURABILI ") t"
        " JOIN clienti_fornitori c ON c.codice_soggetto = t.codice_soggetto AND c.cliente"
        " GROUP BY c.codice_soggetto, c.nome_soggetto, c.codice_esenzione, c.codice_modalita_pagamento,"
        "   c.codice_termine_pagamento"
        " ORDER BY c.codice_soggetto",
        p);
    // A DDT stands once per customer, term, mode and adjustments of its rows
    // (`primo_ordine`: its first row's order, for the messages); rows without
    // DDT once per order line and month. Within a term and adjustment the
    // rows without DDT come last.
    s.ddt = db.query(
        "SELECT s.*, true AS da_fatturare FROM ("
        " SELECT 'Consegna DDT n. ' || d.codice_bolla || ' del ' || to_char(d.data_bolla, 'DD/MM/YYYY')"
        "   AS descrizione_riga, r.id_ddt_uscita, d.codice_bolla, d.data_bolla, o.codice_soggetto,"
        "   o.termini_pagamento, o.modalita_pagamento,"
        "   coalesce(v.sc_maggior_percentuale_su_totale, 0) AS sc_maggior_percentuale_su_totale,"
        "   coalesce(v.sc_maggior_valuta_su_totale, 0) AS sc_maggior_valuta_su_totale,"
        "   'DDT' || r.id_ddt_uscita AS identificativo, CAST(NULL AS text) AS codice_articolo,"
        "   CAST(NULL AS integer) AS revisione_articolo, CAST(NULL AS numeric) AS quantita,"
        "   CAST(NULL AS numeric) AS prezzo_unitario, CAST(NULL AS text) AS codice_unita_misura,"
        "   CAST(NULL AS numeric) AS sconto_1, CAST(NULL AS numeric) AS sconto_2, CAST(NULL AS numeric) AS sconto_3,"
        "   CAST(NULL AS numeric) AS sconto_4, CAST(NULL AS text) AS codice_iva,"
        "   CAST(NULL AS integer) AS id_ordine_cliente, CAST(NULL AS integer) AS rif_riga,"
        "   CAST(NULL AS timestamp) AS data_operazione, CAST(NULL AS date) AS data_ordine,"
        "   CAST(NULL AS text) AS riferimento_cliente,"
        "   (array_agg(r.id_ordine_cliente ORDER BY r.riga_ddt_uscita, r.id_ordine_cliente))[1] AS primo_ordine,"
        "   count(*) AS righe_ordine"
        RIGHE_FATTURABILI " AND r.id_ddt_uscita IS NOT NULL"
        " GROUP BY r.id_ddt_uscita, d.codice_bolla, d.data_bolla, o.codice_soggetto, o.termini_pagamento,"
        "   o.modalita_pagamento, coalesce(v.sc_maggior_percentuale_su_totale, 0),"
        "   coalesce(v.sc_maggior_valuta_su_totale, 0)"
        " UNION ALL"
        " SELECT r.descrizione_riga, NULL, NULL, NULL, o.codice_soggetto, o.termini_pagamento, o.modalita_pagamento,"
        "   0, 0, 'ORD' || r.id_ordine_cliente || '-' || r.rif_riga, r.codice_articolo, r.revisione_articolo,"
        "   sum(r.quantita), r.prezzo_unitario, r.codice_unita_misura, r.sconto_1, r.sconto_2, r.sconto_3,"
        "   r.sconto_4, a.codice_iva, r.id_ordine_cliente, r.rif_riga, date_trunc('month', r.data_operazione),"
        "   o.data_ordine, o.riferimento_cliente, NULL, count(*)"
        RIGHE_FATTURABILI " AND r.id_ddt_uscita IS NULL"
        " GROUP BY r.descrizione_riga, o.codice_soggetto, o.termini_pagamento, o.modalita_pagamento,"
        "   r.id_ordine_cliente, r.rif_riga, r.codice_articolo, r.revisione_articolo, r.prezzo_unitario,"
        "   r.codice_unita_misura, r.sconto_1, r.sconto_2, r.sconto_3, r.sconto_4, a.codice_iva,"
        "   date_trunc('month', r.data_operazione), o.data_ordine, o.riferimento_cliente"
        ") s"
        " ORDER BY codice_soggetto, termini_pagamento, sc_maggior_percentuale_su_totale,"
        "   id_ddt_uscita IS NULL, codice_bolla, id_ddt_uscita, id_ordine_cliente, rif_riga, data_operazione",
        p);
    // The detail of the DDTs. `identificativo` is built exactly as in the `ddt` grid ('DDT' and
    // the id), because ImpostaDaFatturareCliente matches the two by that text and the payment
    // term. CreaFattureVendita does not bill from these rows: it takes the ticks of `clienti` and
    // `ddt` and reads the DDT rows again.
    s.righeDdt = db.query(
        "SELECT o.codice_soggetto, o.termini_pagamento, 'DDT' || r.id_ddt_uscita AS identificativo,"
        " r.id_ddt_uscita, r.codice_articolo, r.descrizione_riga, sum(r.quantita) AS quantita,"
        " r.id_ordine_cliente, r.rif_riga, true AS da_fatturare" RIGHE_FATTURABILI
        " AND r.id_ddt_uscita IS NOT NULL"
        " GROUP BY o.codice_soggetto, o.termini_pagamento, r.id_ddt_uscita, r.codice_articolo, r.descrizione_riga,"
        "   r.id_ordine_cliente, r.rif_riga"
        " ORDER BY o.codice_soggetto, r.id_ddt_uscita, r.id_ordine_cliente, r.rif_riga",
        p);
    return s;
}

// Throws at the first missing value, so one problem is reported at a time: first the customers'
// payment modes, then the terms of all the `ddt` rows, then their modes. The ticks are not looked
// at, so an unticked row with missing data stops it too. CreaFattureVendita does not run this
// check itself.
void ControllaDatiPagamento(const Selezione& s) {
    // A value made only of spaces counts as missing.
    const auto vuoto = [](const RowSet& r, int i, const char* campo) {
        return r.at(i, campo).asString().trimmed().isEmpty();
    };
    // `primo_ordine` is filled for DDT rows only, since a DDT can gather rows of several orders
    // and the message names the first; a null becomes an empty text.
    const auto ordine = [&](int i) {
        const QVariant primo = s.ddt.value(i, "primo_ordine");
        return primo.isNull() ? QString() : Campo(primo).asString();
    };
    // This mode is the one on the customer's own record; the two loops below look at the term and
    // mode written on the orders, which are the ones the invoice header takes.
    for (int i = 0; i < s.clienti.rowCount(); ++i)
        if (vuoto(s.clienti, i, "codice_modalita_pagamento"))
            throw EKvaValidation(QString::fromUtf8("Attenzione inserire le modalità di Pagamento per il Cliente ") +
                                 s.clienti.at(i, "codice_soggetto").asString());
    for (int i = 0; i < s.ddt.rowCount(); ++i)
        if (vuoto(s.ddt, i, "termini_pagamento"))
            throw EKvaValidation("Attenzione inserire i Termini Pagamento nell'ordine n. " + ordine(i));
    for (int i = 0; i < s.ddt.rowCount(); ++i)
        if (vuoto(s.ddt, i, "modalita_pagamento"))
            throw EKvaValidation(QString::fromUtf8("Attenzione inserire le Modalità Pagamento nell'ordine n. ") +
                                 ordine(i));
}

// Carries the customer's tick down to its `ddt` rows and from each DDT to its detail rows, so the
// three grids stay in agreement. Only the selection in memory changes. Ticks set one by one on the
// customer's rows are overwritten.
void ImpostaDaFatturareCliente(Selezione& s, int rigaCliente, bool daFatturare) {
    s.clienti.setValue(rigaCliente, "da_fatturare", daFatturare);
    const QString cliente = s.clienti.at(rigaCliente, "codice_soggetto").asString();
    for (int i = 0; i < s.ddt.rowCount(); ++i) {
        if (s.ddt.at(i, "codice_soggetto").asString() != cliente) continue;
        s.ddt.setValue(i, "da_fatturare", daFatturare);
        // Rows without DDT have no detail in `righeDdt`, so there is nothing further to tick.
        if (s.ddt.value(i, "id_ddt_uscita").isNull()) continue;
        const QString identificativo = s.ddt.at(i, "identificativo").asString();
        const QString termini = s.ddt.at(i, "termini_pagamento").asString();
        // The term is compared as well as the identifier because a DDT whose orders have different
        // terms stands once per term in `ddt`: each of those rows governs only its own part of the
        // detail.
        for (int j = 0; j < s.righeDdt.rowCount(); ++j)
            if (s.righeDdt.at(j, "identificativo").asString() == identificativo &&
                s.righeDdt.at(j, "termini_pagamento").asString() == termini)
                s.righeDdt.setValue(j, "da_fatturare", daFatturare);
    }
    s.ddt.locate("codice_soggetto", cliente);
}

namespace {

// Wraps a Decimal so that it can stand in a QVariantList next to the null values of the other
// lines.
QVariant dec(const Decimal& d) { return QVariant::fromValue(d); }
// A null, empty or blank article code is written to the line as null, so lines without an article
// all look the same in the table.
QVariant articoloONull(const QVariant& v) { return v.toString().trimmed().isEmpty() ? QVariant() : v; }
// For discounts, adjustments and prices, where a missing value counts as 0.
Decimal decimaleOZero(const Campo& c) { return c.isNull() ? Decimal(0) : c.asDecimal(); }

// A customer as an invoice of the run takes it: VAT state at the invoice
// date, bank, collection expenses and contact.
struct DatiCliente {
    // Either flag makes Costruzione::codiceIva put `codiceEsenzione` on the customer's lines in
    // place of the article's code. They are separate because a customer can hold an exemption code
    // without being exempt at the invoice date.
    bool esente = false, conCodiceEsenzione = false;
    QString codiceEsenzione;
    // Left null when there is nothing to give, and written as null in the invoice header.
    QVariant banca, contatto;
    // Already multiplied by the number of instalments: the amount for the whole invoice.
    Decimal speseIncasso;
};

// Reads all the customers of the run with one query, keyed by code. A code not found is simply
// absent from the result, and a lookup with value() then gives a default DatiCliente: not exempt,
// with no bank and no contact.
QHash<QString, DatiCliente> leggiClienti(Connection& db, const QStringList& codici, const QDate& dataFattura) {
    // The company's own bank, the lowest id among those not obsolete, is the same for the whole
    // run and so is read once, outside the customers' query.
    const QVariant bancaAzienda = db.scalarValue(
        "SELECT b.id_banca FROM banche_x_clienti_fornitori b"
        " JOIN parametri_aziendali p ON p.codice_soggetto = b.codice_soggetto"
        " WHERE NOT coalesce(b.obsoleta, false) ORDER BY b.id_banca LIMIT 1");
    // Without a bank of its own the customer gives no payment data at all.
    const RowSet r = db.query(
        "SELECT c.codice_soggetto, coalesce(c.non_soggetto_iva, false) AS non_soggetto_iva, c.data_esenzione,"
        " c.data_inizio_esenzione, c.data_fine_esenzione, btrim(coalesce(c.codice_esenzione, '')) AS codice_esenzione,"
        " b.id_banca, b.id_banca IS NOT NULL AS con_pagamento, coalesce(t.numero_rate, 0) AS numero_rate,"
        " coalesce(m.spese_incasso, 0) AS spese_incasso,"
        " coalesce(m.riferimento_nostra_banca, false) AS riferimento_nostra_banca,"
        " (SELECT k.contatto FROM clienti_fornitori_contatti k WHERE k.codice_soggetto = c.codice_soggetto"
        "   AND k.contatto_x_invio_fatture ORDER BY k.contatto LIMIT 1) AS contatto"
        " FROM clienti_fornitori c"
        " LEFT JOIN termini_pagamento t ON t.codice_termine_pagamento = c.codice_termine_pagamento"
        " LEFT JOIN modalita_pagamenti m ON m.codice_modalita_pagamento = c.codice_modalita_pagamento"
        " LEFT JOIN LATERAL (SELECT id_banca FROM banche_x_clienti_fornitori WHERE codice_soggetto = c.codice_soggetto"
        "   AND NOT coalesce(obsoleta, false) ORDER BY id_banca LIMIT 1) b ON true"
        " WHERE c.codice_soggetto = ANY(:codici)",
        {{"codici", codici}});
    QHash<QString, DatiCliente> esito;
    for (int i = 0; i < r.rowCount(); ++i) {
        DatiCliente c;
        const bool nonSoggetto = r.at(i, "non_soggetto_iva").asBoolean();
        // Decided at the invoice date and not at today's: two runs over the same period with
        // different invoice dates can treat the same customer differently.
        c.esente = ClienteEsenteBatch(nonSoggetto, r.at(i, "data_esenzione").asDate(),
                                      r.at(i, "data_inizio_esenzione").asDate(),
                                      r.at(i, "data_fine_esenzione").asDate(), dataFattura);
        c.codiceEsenzione = r.at(i, "codice_esenzione").asString();
        // A customer not subject to VAT is left to the `esente` test; this flag is for the others
        // that have an exemption code on record.
        c.conCodiceEsenzione = !nonSoggetto && !c.codiceEsenzione.isEmpty();
        const bool conPagamento = r.at(i, "con_pagamento").asBoolean();
        const Decimal spese = r.at(i, "spese_incasso").asDecimal();
        // The expense of the payment mode is charged per instalment: 2.50 with a term of 3
        // instalments gives 7.50. A customer without a term has 0 instalments here, hence no
        // expenses.
        if (conPagamento && !spese.isZero()) c.speseIncasso = spese * Decimal(r.at(i, "numero_rate").asInteger());
        // Three cases: the company's bank when the payment mode refers to it and the customer has
        // a bank of its own; otherwise the customer's bank; null when it has none. A mode that
        // refers to the company's bank has no effect for a customer without one.
        if (conPagamento && r.at(i, "riferimento_nostra_banca").asBoolean()) c.banca = bancaAzienda;
        else if (r.at(i, "id_banca").asInteger() != 0) c.banca = r.value(i, "id_banca");
        c.contatto = r.value(i, "contatto");
        esito.insert(r.at(i, "codice_soggetto").asString(), c);
    }
    return esito;
}

// The ticked DDTs' order rows, one per DDT row, in the order their lines take.
RowSet leggiRigheDdt(Connection& db, const Periodo& periodo, const QVariantList& ddt) {
    // The period and customer conditions are asked again together with the DDT ids, so rows
    // invoiced after the selection was read drop out here.
    Params p = parametriPeriodo(periodo);
    p.set("ddt", ddt);
    // The order of the rows is what righeDelDdt relies on: within a DDT, rows of orders generated
    // from a DDT come first, then the others order by order, so that one reference line per order
    // is enough. `righe_ordine` keeps how many order rows each group stands for, and is summed
    // later to check the links.
    return db.query(
        "SELECT r.id_ddt_uscita, o.codice_soggetto, o.termini_pagamento,"
        " coalesce(v.sc_maggior_percentuale_su_totale, 0) AS percentuale, r.id_ordine_cliente,"
        " coalesce(o.generato_da_ddt, false) AS generato_da_ddt, o.riferimento_cliente, o.data_ordine, r.rif_riga,"
        " r.codice_articolo, r.revisione_articolo, r.descrizione_riga, r.codice_unita_misura,"
        " sum(r.quantita) AS quantita, r.prezzo_unitario, r.sconto_1, r.sconto_2, r.sconto_3, r.sconto_4,"
        " btrim(coalesce(a.codice_iva, '')) AS codice_iva, r.riga_ddt_uscita, d.codice_bolla, d.data_bolla,"
        " count(*) AS righe_ordine"
        RIGHE_FATTURABILI " AND r.id_ddt_uscita = ANY(CAST(:ddt AS integer[]))"
        " GROUP BY r.id_ddt_uscita, o.codice_soggetto, o.termini_pagamento,"
        "   coalesce(v.sc_maggior_percentuale_su_totale, 0),"
        "   r.id_ordine_cliente, coalesce(o.generato_da_ddt, false), o.riferimento_cliente, o.data_ordine,"
        "   r.rif_riga, r.codice_articolo, r.revisione_articolo, r.descrizione_riga, r.codice_unita_misura,"
        "   r.prezzo_unitario, r.sconto_1, r.sconto_2, r.sconto_3, r.sconto_4, a.codice_iva, r.riga_ddt_uscita,"
        "   d.codice_bolla, d.data_bolla"
        " ORDER BY r.id_ddt_uscita, coalesce(o.generato_da_ddt, false) DESC, r.id_ordine_cliente, r.rif_riga,"
        "   r.codice_articolo, r.riga_ddt_uscita",
        p);
}

// Where the columns of the DDTs' order rows stand: found once for all the rows.
struct ColonneRigheDdt {
    // Needed because Costruzione holds the columns as a member before caricaRigheDdt has read the
    // rows; until then each index is -1.
    ColonneRigheDdt() = default;
    // The names must be those given by the SELECT of leggiRigheDdt, aliases included, such as
    // `percentuale` and `righe_ordine`. A column renamed there must be renamed here.
    explicit ColonneRigheDdt(const RowSet& r)
        : cliente(r.indexOf("codice_soggetto")), termini(r.indexOf("termini_pagamento")),
          percentuale(r.indexOf("percentuale")), ordine(r.indexOf("id_ordine_cliente")),
          bolla(r.indexOf("codice_bolla")), dataBolla(r.indexOf("data_bolla")),
          generatoDaDdt(r.indexOf("generato_da_ddt")), riferimento(r.indexOf("riferimento_cliente")),
          dataOrdine(r.indexOf("data_ordine")), quantita(r.indexOf("quantita")), prezzo(r.indexOf("prezzo_unitario")),
          um(r.indexOf("codice_unita_misura")), iva(r.indexOf("codice_iva")), rif(r.indexOf("rif_riga")),
          descrizione(r.indexOf("descrizione_riga")), articolo(r.indexOf("codice_articolo")),
          revisione(r.indexOf("revisione_articolo")), rigaDdt(r.indexOf("riga_ddt_uscita")),
          righeOrdine(r.indexOf("righe_ordine")),
          sconti{r.indexOf("sconto_1"), r.indexOf("sconto_2"), r.indexOf("sconto_3"), r.indexOf("sconto_4")} {}
    int cliente = -1, termini = -1, percentuale = -1, ordine = -1, bolla = -1, dataBolla = -1, generatoDaDdt = -1,
        riferimento = -1, dataOrdine = -1, quantita = -1, prezzo = -1, um = -1, iva = -1, rif = -1, descrizione = -1,
        articolo = -1, revisione = -1, rigaDdt = -1, righeOrdine = -1;
    std::array<int, 4> sconti{-1, -1, -1, -1};
};

// An invoice of the run while it is being filled.
struct FatturaInCorso {
    // With `percentuale` these form the key of an invoice: riga compares them with those of the
    // next selection row to decide whether it goes on the same invoice.
    QString cliente, termini;
    // Taken from the row that opens the invoice. The payment mode is not part of the key, so later
    // rows with another mode join the invoice and leave this one in place.
    QVariant modalita;
    Decimal percentuale, valuta;   // the sale's sign: negative is a discount
    QSet<qint64> ddtConImporto;    // a DDT's amount on total counts once per invoice
};

// Lines and order-row links of every invoice, as arrays for one statement each.
struct RigheRun {
    // An index and not an id, because the keys are drawn only after all the lines are laid out;
    // perFattura translates it.
    std::vector<int> fattura;   // index of the run's invoice
    // Parallel lists: element k of each belongs to line k. Whatever adds a line must append
    // exactly one value to each list, null if need be, because the INSERT pairs them by position
    // and a missing value would shift the data of all the later lines.
    QVariantList numero, quantita, prezzo, um, s1, s2, s3, s4, iva, ordine, rif, descrizione, articolo, revisione,
        rigaDdt, ddt, acconto, dataAcconto;
};

struct LegamiRun {
    // One element per article line, none for reference lines. `ddt` is set for DDT rows and `mese`
    // for rows without one: collegaRigheOrdine picks its condition by whether `ddt` is null.
    std::vector<int> fattura;
    QVariantList posizione, ordine, rif, ddt, mese, prezzo;
};

// Fields left unset reach the database as null: rigaOrdine sets neither `ddt` nor `rigaDdt`.
// `acconto` is empty when the payment term foresees no deposit.
struct LineaArticolo {
    QVariant quantita, prezzo, um, articolo, revisione, descrizione, ordine, rif, rigaDdt, ddt;
    std::array<QVariant, 4> sconti;
    QString iva;
    std::optional<FatturaAcconto> acconto;
};

// The run, row by row of the selection, in memory: the database is written
// afterwards in a few statements.
class Costruzione {
public:
    // Must be built inside the unit of work, after the locks, as must the calls that follow:
    // caricaClienti and caricaRigheDdt once each, then riga for each ticked row in selection
    // order. `periodo` is kept by reference and has to outlive the object.
    Costruzione(Connection& db, const Periodo& periodo, const QDate& dataFattura)
        : db_(db), periodo_(periodo), dataFattura_(dataFattura) {
        // The fallback for articles without a VAT code, taken at the current time of the database
        // connection and not at the invoice date. Without a main data module an empty code is
        // passed as the current one.
        codiceIvaOggi_ = KvaDBUtils::GetCodiceIvaAllaData(db, db.adesso(),
                                                          MDPrincipale ? MDPrincipale->CodiceIvaCorrente : QString());
        // The terms that foresee a deposit, read once so that acconto() needs no query for orders
        // with other terms.
        const RowSet t = db.query("SELECT codice_termine_pagamento FROM termini_pagamento WHERE prevede_acconto");
        for (int i = 0; i < t.rowCount(); ++i)
            terminiConAcconto_.insert(t.at(i, "codice_termine_pagamento").asString());
    }

    // To be called before the first riga: nuovaFattura looks the customer up here, and a missing
    // one would be billed with default data, without exemption or bank.
    void caricaClienti(const QStringList& codici) { clienti_ = leggiClienti(db_, codici, dataFattura_); }

    // Groups the row indexes by DDT, keeping the order of the query inside each group. The index
    // is added to and not cleared, so this is meant for one call per run.
    void caricaRigheDdt(const QVariantList& ddt) {
        righeDdt_ = leggiRigheDdt(db_, periodo_, ddt);
        colonne_ = ColonneRigheDdt(righeDdt_);
        const int colonnaDdt = righeDdt_.indexOf("id_ddt_uscita");
        for (int i = 0; i < righeDdt_.rowCount(); ++i)
            perDdt_[Campo(righeDdt_.value(i, colonnaDdt)).asLargeInt()].push_back(i);
        // One mark per row of `righeDdt_`, by the same index: a row is billed once even if its DDT
        // comes up again in the selection.
        usate_.assign(size_t(righeDdt_.rowCount()), false);
    }

    // Puts one selection row on an invoice. Only the last invoice is compared, so rows that belong
    // together must be adjacent, as the sort of CaricaSelezione makes them: a customer and term
    // with percentages -5, 0, 0 give two invoices, while 0, -5, 0 would give three.
    void riga(const RowSet& s, int i) {
        const QString cliente = s.at(i, "codice_soggetto").asString();
        const QString termini = s.at(i, "termini_pagamento").asString();
        const Decimal percentuale = decimaleOZero(s.at(i, "sc_maggior_percentuale_su_totale"));
        if (fatture_.empty() || cliente != fatture_.back().cliente || termini != fatture_.back().termini ||
            percentuale != fatture_.back().percentuale)
            nuovaFattura(s, i, cliente, termini, percentuale);
        FatturaInCorso& f = fatture_.back();
        const bool conDdt = !s.value(i, "id_ddt_uscita").isNull();
        const qint64 ddt = conDdt ? s.at(i, "id_ddt_uscita").asLargeInt() : 0;
        // A DDT can stand on several selection rows of the same invoice, for example one per
        // payment mode. Its adjustment belongs to the whole sale: -10 on a DDT that stands twice
        // must count as -10 and not -20. Rows without DDT carry 0.
        if (!conDdt || !f.ddtConImporto.contains(ddt)) {
            f.valuta += decimaleOZero(s.at(i, "sc_maggior_valuta_su_totale"));
            if (conDdt) f.ddtConImporto.insert(ddt);
        }
        // A DDT's lines come from the rows read again under the lock; a row without DDT is billed
        // from the selection itself, and the count of linked rows checks it afterwards.
        if (conDdt) righeDelDdt(ddt, cliente, termini, percentuale);
        else rigaOrdine(s, i);
    }

    const std::vector<FatturaInCorso>& fatture() const { return fatture_; }
    const QHash<QString, DatiCliente>& clienti() const { return clienti_; }
    const RigheRun& righe() const { return righe_; }
    const LegamiRun& legami() const { return legami_; }
    bool accontiPrevisti() const { return accontiPrevisti_; }
    qint64 righeOrdineAttese() const { return righeOrdineAttese_; }

private:
    void nuovaFattura(const RowSet& s, int i, const QString& cliente, const QString& termini,
                      const Decimal& percentuale) {
        // `valuta` starts at 0 and is summed by riga, so the header amount is complete only when
        // the invoice's last row has been added.
        fatture_.push_back({cliente, termini, s.value(i, "modalita_pagamento"), percentuale, Decimal(0), {}});
        // A copy for the invoice being filled, used by codiceIva for each of its lines.
        cliente_ = clienti_.value(cliente);
        numeroRiga_ = 0;
        // Forgets the last order, so an order that continues on a new invoice gets its reference
        // line there too.
        ultimoOrdine_ = 0;
    }

    // The deposit of an order, if the invoice's payment term foresees one. The query runs once per
    // order and the answer is kept, as an order usually has several lines.
    std::optional<FatturaAcconto> acconto(qint64 ordine) {
        if (!terminiConAcconto_.contains(fatture_.back().termini)) return std::nullopt;
        // Tells CreaFattureVendita that RichiamaAcconti has work to do at the end.
        accontiPrevisti_ = true;
        if (!acconti_.contains(ordine)) acconti_.insert(ordine, TrovaFatturaAcconto(db_, int(ordine)));
        const std::optional<FatturaAcconto> a = acconti_.value(ordine);
        // A deposit foreseen but not invoiced stops the whole run and not just this order: the
        // exception passes through CreaFattureVendita before its commit.
        if (!a)
            throw EKvaValidation("ERRORE: Fattura di acconto mancante: L'ordine " + QString::number(ordine) +
                                 " (cliente " + fatture_.back().cliente +
                                 ") prevedeva un acconto che non risulta fatturato. \r\n"
                                 "Impossibile creare la fattura in automatico.");
        return a;
    }

    // The customer comes first: with an exemption its code replaces the article's on all the
    // lines. Otherwise the article's code is used, and the current code only if the article has
    // none.
    QString codiceIva(const QString& ivaArticolo) const {
        if (cliente_.esente || cliente_.conCodiceEsenzione) return cliente_.codiceEsenzione;
        return ivaArticolo.isEmpty() ? codiceIvaOggi_ : ivaArticolo;
    }

    // Opens a line on the last invoice and numbers it from 1 within that invoice. It fills only
    // `fattura` and `numero`; the caller must append to all the other lists before the next line
    // is opened.
    int aggiungiRiga() {
        righe_.fattura.push_back(int(fatture_.size()) - 1);
        righe_.numero << ++numeroRiga_;
        return numeroRiga_;
    }

    // A line of description only, with null quantity, price and VAT code. It is not passed to
    // collega, so it links no order row.
    void riferimento(const QString& descrizione, const QVariant& ordine, const QVariant& ddt) {
        aggiungiRiga();
        for (QVariantList* c : {&righe_.quantita, &righe_.prezzo, &righe_.um, &righe_.iva, &righe_.rif,
                                &righe_.articolo, &righe_.revisione, &righe_.rigaDdt, &righe_.acconto,
                                &righe_.dataAcconto})
            *c << QVariant();
        // Discounts are 0 here and not null, as articolo writes them when they are missing.
        for (QVariantList* c : {&righe_.s1, &righe_.s2, &righe_.s3, &righe_.s4}) *c << dec(Decimal(0));
        righe_.descrizione << descrizione;
        righe_.ordine << ordine;
        righe_.ddt << ddt;
    }

    void rifOrdine(const QVariant& riferimento, const QVariant& dataOrdine, qint64 ordine, const QVariant& ddt) {
        // `this->` is required: the parameter of the same name hides the method.
        this->riferimento("Rif. vs Ordine " + Campo(riferimento).asString() + " del " + dataBreve(dataOrdine), ordine,
                          ddt);
    }

    void articolo(const LineaArticolo& l) {
        aggiungiRiga();
        righe_.quantita << l.quantita;
        righe_.prezzo << l.prezzo;
        righe_.um << l.um;
        QVariantList* sconti[] = {&righe_.s1, &righe_.s2, &righe_.s3, &righe_.s4};
        // A missing discount is written as 0.
        for (size_t k = 0; k < 4; ++k) *sconti[k] << dec(decimaleOZero(Campo(l.sconti[k])));
        righe_.iva << l.iva;
        righe_.ordine << l.ordine;
        righe_.rif << l.rif;
        righe_.descrizione << l.descrizione;
        righe_.articolo << l.articolo;
        righe_.revisione << l.revisione;
        righe_.rigaDdt << l.rigaDdt;
        righe_.ddt << l.ddt;
        // An article line without deposit gets number 0 and a null date, whereas a reference line
        // has both null.
        righe_.acconto << (l.acconto ? l.acconto->numero : 0);
        righe_.dataAcconto << (l.acconto ? QVariant(l.acconto->data) : QVariant());
    }

    // Records which order rows an article line bills; collegaRigheOrdine finds the rows themselves
    // later. `mese` is null for a DDT line, `ddt` for the others.
    void collega(const QVariant& ordine, const QVariant& rif, const QVariant& ddt, const QVariant& mese,
                 const QVariant& prezzo) {
        legami_.fattura.push_back(int(fatture_.size()) - 1);
        // Taken after the push, so positions run 1, 2, 3 over the whole run and do not restart
        // with each invoice. They decide which line wins when several match the same order row.
        legami_.posizione << int(legami_.fattura.size());
        legami_.ordine << ordine;
        legami_.rif << rif;
        legami_.ddt << ddt;
        legami_.mese << mese;
        // This price is written back on the order row, rounded to 4 decimals; the invoice line is
        // sent the price as read. With 1.23456 the order row gets 1.2346.
        legami_.prezzo << dec(RoundTo4Decimals(decimaleOZero(Campo(prezzo))));
    }

    // A DDT row of the selection: its order rows of that customer, term and
    // percentage not taken by an earlier row of the run.
    void righeDelDdt(qint64 ddt, const QString& cliente, const QString& termini, const Decimal& percentuale) {
        const RowSet& r = righeDdt_;
        const ColonneRigheDdt& c = colonne_;
        const auto campo = [&](int i, int colonna) { return Campo(r.value(i, colonna)); };
        // A DDT of the selection with nothing left to bill was invoiced since.
        if (perDdt_.value(ddt).empty()) throw EKvaValidation(ErroreFatturateNelFrattempo);
        // The DDT reference is written with the first row taken and not before the loop, so a DDT
        // whose rows are already all billed in the run leaves no reference line without articles.
        bool primaRiga = true;
        qint64 ultimo = 0;
        for (int i : perDdt_.value(ddt)) {
            // The group can hold rows of other customers or terms: they stay unmarked for the
            // selection row they belong to. The payment mode is not compared, so the first row of
            // a DDT takes the lines of all its modes.
            if (usate_[size_t(i)] || campo(i, c.cliente).asString() != cliente ||
                campo(i, c.termini).asString() != termini || campo(i, c.percentuale).asDecimal() != percentuale)
                continue;
            usate_[size_t(i)] = true;
            const qint64 ordine = campo(i, c.ordine).asLargeInt();
            LineaArticolo l;
            // Asked before the lines are added, because a missing deposit throws.
            l.acconto = acconto(ordine);
            if (primaRiga) {
                riferimento(riferimentoDDT(campo(i, c.bolla).asString(), campo(i, c.dataBolla).asDate()), QVariant(), ddt);
                primaRiga = false;
            }
            // Orders generated from a DDT get no reference line. With rows of the ordinary orders
            // 7, 7, 9 the invoice reads: DDT reference, reference to 7, two articles, reference to
            // 9, one article, six lines in all.
            if (!campo(i, c.generatoDaDdt).asBoolean() && ordine != ultimo) {
                rifOrdine(r.value(i, c.riferimento), r.value(i, c.dataOrdine), ordine, ddt);
                ultimo = ordine;
            }
            l.quantita = r.value(i, c.quantita);
            l.prezzo = r.value(i, c.prezzo);
            l.um = r.value(i, c.um);
            for (size_t k = 0; k < 4; ++k) l.sconti[k] = r.value(i, c.sconti[k]);
            l.iva = codiceIva(campo(i, c.iva).asString());
            l.ordine = ordine;
            l.rif = r.value(i, c.rif);
            l.descrizione = r.value(i, c.descrizione);
            l.articolo = articoloONull(r.value(i, c.articolo));
            l.revisione = r.value(i, c.revisione);
            l.rigaDdt = r.value(i, c.rigaDdt);
            l.ddt = ddt;
            articolo(l);
            collega(ordine, l.rif, ddt, QVariant(), l.prezzo);
            // Adds the order rows behind this line, which can be more than one when equal rows
            // were summed together.
            righeOrdineAttese_ += campo(i, c.righeOrdine).asLargeInt();
        }
        // Lets a following row without DDT of the same order go without a second reference. It is
        // 0 when no order was referenced in this call, and the next order row then writes its own.
        ultimoOrdine_ = ultimo;
    }

    // An order row without DDT: the grid row's own columns.
    void rigaOrdine(const RowSet& s, int i) {
        const qint64 ordine = s.at(i, "id_ordine_cliente").asLargeInt();
        LineaArticolo l;
        // As for DDT rows, the deposit check comes before any line is added.
        l.acconto = acconto(ordine);
        if (ordine != ultimoOrdine_)
            rifOrdine(s.value(i, "riferimento_cliente"), s.value(i, "data_ordine"), ordine, {});
        l.quantita = s.value(i, "quantita");
        l.prezzo = s.value(i, "prezzo_unitario");
        l.um = s.value(i, "codice_unita_misura");
        // The columns are numbered from 1 and the array from 0.
        for (size_t k = 0; k < 4; ++k) l.sconti[k] = s.value(i, "sconto_" + QString::number(k + 1));
        l.iva = codiceIva(s.at(i, "codice_iva").asString().trimmed());
        l.ordine = ordine;
        l.rif = s.value(i, "rif_riga");
        l.descrizione = s.value(i, "descrizione_riga");
        l.articolo = articoloONull(s.value(i, "codice_articolo"));
        l.revisione = s.value(i, "revisione_articolo");
        articolo(l);
        // The selection already cut `data_operazione` to the first of the month: 1 April stands
        // for all the April deliveries of the order line, and the link statement cuts the rows'
        // dates in the same way.
        collega(ordine, l.rif, QVariant(), s.value(i, "data_operazione"), l.prezzo);
        // The count as it was when the selection was read. If another station has billed one of
        // those rows since, fewer are linked than counted here.
        righeOrdineAttese_ += s.at(i, "righe_ordine").asLargeInt();
        ultimoOrdine_ = ordine;
    }

    Connection& db_;
    // A reference to the caller's period, used when caricaRigheDdt runs.
    const Periodo& periodo_;
    QDate dataFattura_;
    QString codiceIvaOggi_;
    QSet<QString> terminiConAcconto_;
    QHash<QString, DatiCliente> clienti_;
    // Deposit invoices already looked up, by order.
    QHash<qint64, std::optional<FatturaAcconto>> acconti_;
    RowSet righeDdt_;
    ColonneRigheDdt colonne_;
    // For each DDT, the indexes of its rows in `righeDdt_`, in query order.
    QHash<qint64, std::vector<int>> perDdt_;
    std::vector<bool> usate_;

    std::vector<FatturaInCorso> fatture_;
    DatiCliente cliente_;
    int numeroRiga_ = 0;
    // The order of the last reference line on the current invoice, 0 for none.
    qint64 ultimoOrdine_ = 0;
    bool accontiPrevisti_ = false;
    // What collegaRigheOrdine must reach. With 3 rows expected and 2 still free, 2 < 3 stops the
    // run; a higher count passes.
    qint64 righeOrdineAttese_ = 0;
    RigheRun righe_;
    LegamiRun legami_;
};

// Keys and numbers of `n` invoices, in creation order, from one statement.
std::vector<std::pair<int, int>> nuoveChiavi(Connection& db, int n, int anno) {
    // Each result row holds the id and the number of one invoice, and the sort on the series makes
    // element i the key of invoice i of the run. Ids drawn from the sequence are not given back on
    // a rollback, so a failed run can leave gaps in them.
    const RowSet r = db.query("SELECT nextval('id_fattura_vendita_seq') AS id,"
                              " CAST(get_next_id('id_fattura_vendita', :anno) AS text) AS contatore"
                              " FROM generate_series(1, :n) AS g(i) ORDER BY g.i",
                              {{"anno", anno}, {"n", n}});
    std::vector<std::pair<int, int>> chiavi;
    for (int i = 0; i < r.rowCount(); ++i)
        chiavi.emplace_back(r.at(i, "id").asInteger(), fatture::NumeroDaContatore(r.at(i, "contatore").asString()));
    return chiavi;
}

// Turns run indexes into invoice ids: indexes 0, 0, 1 with ids 501 and 502 give 501, 501, 502.
// Each index must be below the number of keys, which holds because both come from the same run.
QVariantList perFattura(const std::vector<int>& indici, const std::vector<std::pair<int, int>>& chiavi) {
    QVariantList ids;
    ids.reserve(qsizetype(indici.size()));
    for (int i : indici) ids << chiavi[size_t(i)].first;
    return ids;
}

void inserisciTestate(Connection& db, const std::vector<FatturaInCorso>& fatture,
                      const std::vector<std::pair<int, int>>& chiavi, const QHash<QString, DatiCliente>& clienti,
                      const QDate& dataFattura, int anno) {
    QVariantList id, numero, cliente, modalita, termini, banca, spese, percentuale, valuta, contatto;
    // One turn per invoice adds one value to each list; `chiavi` and `fatture` are paired by
    // index.
    for (size_t i = 0; i < fatture.size(); ++i) {
        const FatturaInCorso& f = fatture[i];
        const DatiCliente c = clienti.value(f.cliente);
        id << chiavi[i].first;
        numero << chiavi[i].second;
        cliente << f.cliente;
        modalita << f.modalita;
        termini << f.termini;
        banca << c.banca;
        spese << dec(c.speseIncasso);
        // The header holds the convention of the invoice editor: positive is a discount.
        percentuale << dec(fatture::ScontoDaVenditaDiretta(f.percentuale));
        valuta << dec(fatture::ScontoDaVenditaDiretta(f.valuta));
        contatto << c.contatto;
    }
    // The lists are unnested side by side into one row per invoice, while date and year are the
    // same for all of them.
    db.exec("INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, codice_soggetto, data_fattura,"
            " codice_modalita_pagamento, codice_termine_pagamento, id_banca, spese_incasso, anno,"
            " sc_maggior_percentuale_su_totale, sc_maggior_valuta_su_totale, contatto)"
            " SELECT t.id, t.numero, t.cliente, :data, t.modalita, t.termini, t.banca, t.spese, :anno,"
            " t.percentuale, t.valuta, t.contatto"
            " FROM unnest(CAST(:id AS integer[]), CAST(:numero AS integer[]), CAST(:cliente AS text[]),"
            "   CAST(:modalita AS text[]), CAST(:termini AS text[]), CAST(:banca AS integer[]),"
            "   CAST(:spese AS numeric[]), CAST(:percentuale AS numeric[]), CAST(:valuta AS numeric[]),"
            "   CAST(:contatto AS text[]))"
            "   AS t(id, numero, cliente, modalita, termini, banca, spese, percentuale, valuta, contatto)",
            {{"data", dataFattura},
             {"anno", anno},
             {"id", id},
             {"numero", numero},
             {"cliente", cliente},
             {"modalita", modalita},
             {"termini", termini},
             {"banca", banca},
             {"spese", spese},
             {"percentuale", percentuale},
             {"valuta", valuta},
             {"contatto", contatto}});
}

void inserisciRighe(Connection& db, const RigheRun& r, const std::vector<std::pair<int, int>>& chiavi) {
    // With no line there is nothing to insert, and the statement is skipped.
    if (r.fattura.empty()) return;
    // One row per position of the parallel lists. The casts give each array its type even when all
    // its values are null, as `riga_ddt` is in a run of rows without DDT.
    db.exec("INSERT INTO fatture_vendita_righe (id_fattura_vendita, numero_riga, quantita, prezzo_unitario,"
            " codice_unita_misura, sconto_1, sconto_2, sconto_3, sconto_4, codice_iva, id_ordine_cliente,"
            " rif_riga_ordine, descrizione_riga, codice_articolo, revisione_articolo, riga_ddt_uscita, id_ddt_uscita,"
            " numero_fattura_acconto, data_fattura_acconto)"
            " SELECT r.fattura, r.numero, r.quantita, r.prezzo, r.um, r.s1, r.s2, r.s3, r.s4, r.iva, r.ordine, r.rif,"
            " r.descrizione, r.articolo, r.revisione, r.riga_ddt, r.ddt, r.acconto, r.data_acconto"
            " FROM unnest(CAST(:fattura AS integer[]), CAST(:numero AS integer[]), CAST(:quantita AS numeric[]),"
            "   CAST(:prezzo AS numeric[]), CAST(:um AS text[]), CAST(:s1 AS numeric[]), CAST(:s2 AS numeric[]),"
            "   CAST(:s3 AS numeric[]), CAST(:s4 AS numeric[]), CAST(:iva AS text[]), CAST(:ordine AS integer[]),"
            "   CAST(:rif AS integer[]), CAST(:descrizione AS text[]), CAST(:articolo AS text[]),"
            "   CAST(:revisione AS integer[]), CAST(:riga_ddt AS integer[]), CAST(:ddt AS integer[]),"
            "   CAST(:acconto AS integer[]), CAST(:data_acconto AS date[]))"
            "   AS r(fattura, numero, quantita, prezzo, um, s1, s2, s3, s4, iva, ordine, rif, descrizione, articolo,"
            "   revisione, riga_ddt, ddt, acconto, data_acconto)",
            {{"fattura", perFattura(r.fattura, chiavi)},
             {"numero", r.numero},
             {"quantita", r.quantita},
             {"prezzo", r.prezzo},
             {"um", r.um},
             {"s1", r.s1},
             {"s2", r.s2},
             {"s3", r.s3},
             {"s4", r.s4},
             {"iva", r.iva},
             {"ordine", r.ordine},
             {"rif", r.rif},
             {"descrizione", r.descrizione},
             {"articolo", r.articolo},
             {"revisione", r.revisione},
             {"riga_ddt", r.rigaDdt},
             {"ddt", r.ddt},
             {"acconto", r.acconto},
             {"data_acconto", r.dataAcconto}});
}

// Each line's order rows: same order line, delivered in the period, of the
// line's DDT (rows without DDT: none, and the line's month), free. An order
// row that several lines match goes to the invoice of the first of them,
// with the price of the last of them there. Returns the rows linked.
int collegaRigheOrdine(Connection& db, const LegamiRun& l, const std::vector<std::pair<int, int>>& chiavi,
                        const Periodo& periodo) {
    // Returning 0 agrees with a run that added no article line, whose expected count is 0 too.
    if (l.fattura.empty()) return 0;
    // Built by hand and not with parametriPeriodo, because this statement has no customer
    // condition: the orders already fix the customer.
    Params p{{"dal", periodo.dal}, {"al", periodo.al}};
    p.set("fattura", perFattura(l.fattura, chiavi));
    p.set("posizione", l.posizione);
    p.set("ordine", l.ordine);
    p.set("rif", l.rif);
    p.set("ddt", l.ddt);
    p.set("mese", l.mese);
    p.set("prezzo", l.prezzo);
    // The window function finds the invoice of the first matching line, then DISTINCT ON with the
    // position descending keeps the last price within it. An order row matched by positions 3 and
    // 5 of one invoice and 8 of another goes to the first invoice with the price of position 5.
    // Each order row is thus updated, and counted, once.
    return db.exec("UPDATE ordini_clienti_righe o SET id_fattura_vendita = s.fattura, prezzo_unitario = s.prezzo"
            " FROM (SELECT DISTINCT ON (c.id_ordine_cliente, c.numero_riga) c.id_ordine_cliente, c.numero_riga,"
            "   c.fattura, c.prezzo FROM ("
            "   SELECT oc.id_ordine_cliente, oc.numero_riga, l.fattura, l.prezzo, l.posizione,"
            "     first_value(l.fattura) OVER (PARTITION BY oc.id_ordine_cliente, oc.numero_riga"
            "       ORDER BY l.posizione) AS prima"
            "   FROM unnest(CAST(:fattura AS integer[]), CAST(:posizione AS integer[]), CAST(:ordine AS integer[]),"
            "     CAST(:rif AS integer[]), CAST(:ddt AS integer[]), CAST(:mese AS timestamp[]),"
            "     CAST(:prezzo AS numeric[])) AS l(fattura, posizione, ordine, rif, ddt, mese, prezzo)"
            "   JOIN ordini_clienti_righe oc ON oc.id_ordine_cliente = l.ordine AND oc.rif_riga = l.rif"
            "     AND oc.stato_riga = 1 AND oc.id_fattura_vendita IS NULL"
            "     AND oc.data_operazione >= CAST(:dal AS date) AND oc.data_operazione < CAST(:al AS date) + 1"
            "     AND (CASE WHEN l.ddt IS NULL THEN oc.id_ddt_uscita IS NULL"
            "       AND date_trunc('month', oc.data_operazione) = l.mese ELSE oc.id_ddt_uscita = l.ddt END)"
            "   ) c"
            "   WHERE c.fattura = c.prima ORDER BY c.id_ordine_cliente, c.numero_riga, c.posizione DESC) s"
            " WHERE o.id_ordine_cliente = s.id_ordine_cliente AND o.numero_riga = s.numero_riga"
            // Asked again of the row itself, after any wait on its lock: a row
            // another station linked meanwhile is not counted, and the run stops.
            "   AND (o.id_fattura_vendita IS NULL OR o.id_fattura_vendita = s.fattura)",
            p);
}

}  // namespace

// `avanzamento` is optional and receives the index of each customer, unticked ones included, while
// the locks are held: a slow callback keeps other stations waiting.
EsitoCreazione CreaFattureVendita(Connection& db, const Periodo& periodo, const QDate& dataFattura,
                                  const Selezione& selezione, const std::function<void(int)>& avanzamento) {
    VerificaDate(periodo.dal, periodo.al, dataFattura);
    // The invoices take the fiscal year's series: dated in another year they are refused.
    const int anno = KvaDBUtils::GetAnnoEsercizio(db);
    // Done before the unit of work opens, so a refused date takes no locks and draws no numbers.
    fatture::VerificaDataNellEsercizio(dataFattura, anno);
    const RowSet& clienti = selezione.clienti;
    const RowSet& ddt = selezione.ddt;
    // Row indexes by customer, in selection order, which riga depends on to group the rows into
    // invoices.
    QHash<QString, std::vector<int>> righePerCliente;
    QStringList codiciClienti;
    // The documents to lock. A DDT or an order can appear more than once, as it can stand on
    // several selection rows.
    QVariantList ddtSpuntati, ordiniSenzaDdt;
    for (int i = 0; i < clienti.rowCount(); ++i)
        if (clienti.at(i, "da_fatturare").asBoolean()) codiciClienti << clienti.at(i, "codice_soggetto").asString();
    for (int i = 0; i < ddt.rowCount(); ++i) {
        if (!ddt.at(i, "da_fatturare").asBoolean()) continue;
        righePerCliente[ddt.at(i, "codice_soggetto").asString()].push_back(i);
        // A ticked row without DDT has no delivery document to lock, so its order is named
        // instead.
        if (!ddt.value(i, "id_ddt_uscita").isNull()) ddtSpuntati << ddt.value(i, "id_ddt_uscita");
        else ordiniSenzaDdt << ddt.value(i, "id_ordine_cliente");
    }

    // What is written from here on stands or falls together: the commit near the end is the only
    // one, and each exception before it leaves without reaching it.
    UnitOfWork uow(db);
    // The documents first (an invoice window or another run on the same rows
    // waits for this run, or this run for them), then everything is read
    // again under their lock; the counter comes after, when the invoices are
    // written.
    fatture::BloccaDocumentiDaFatturare(db, ddtSpuntati, ordiniSenzaDdt);
    Costruzione run(db, periodo, dataFattura);
    run.caricaClienti(codiciClienti);
    run.caricaRigheDdt(ddtSpuntati);
    // Invoices are laid out in the order of the customers' grid, and their numbers follow that
    // order. A customer's ticked rows count only if the customer is ticked as well.
    for (int c = 0; c < clienti.rowCount(); ++c) {
        if (avanzamento) avanzamento(c);
        if (!clienti.at(c, "da_fatturare").asBoolean()) continue;
        for (int i : righePerCliente.value(clienti.at(c, "codice_soggetto").asString())) run.riga(ddt, i);
    }
    EsitoCreazione esito;
    esito.accontiPrevisti = run.accontiPrevisti();
    // With nothing to bill the run ends before any number is drawn; the caller gets an empty list
    // of invoices.
    if (run.fatture().empty()) return esito;

    const std::vector<std::pair<int, int>> chiavi = nuoveChiavi(db, int(run.fatture().size()), anno);
    // The headers go in before the lines and links that carry their ids.
    inserisciTestate(db, run.fatture(), chiavi, run.clienti(), dataFattura, anno);
    inserisciRighe(db, run.righe(), chiavi);
    // The rows without DDT come from the selection, read before the run: one
    // that another station invoiced since then must not be billed twice.
    if (collegaRigheOrdine(db, run.legami(), chiavi, periodo) < run.righeOrdineAttese())
        throw EKvaValidation(ErroreFatturateNelFrattempo);
    for (const auto& [id, numero] : chiavi) esito.fattureCreate << id;
    // Comes after the lines and links are in place, since the recall works on the run's invoices
    // and their orders, and before FinalizzaFatture, so that the invoices are finalised with the
    // recall lines already on them.
    if (esito.accontiPrevisti) RichiamaAcconti(db, esito.fattureCreate);
    FinalizzaFatture(db, esito.fattureCreate);
    uow.commit();

    // The keys are in creation order, so the first and last element are the ends of the run; the
    // early return above guarantees there is at least one.
    esito.primoId = chiavi.front().first;
    esito.ultimoId = chiavi.back().first;
    esito.primoNumero = QString::number(chiavi.front().second);
    esito.ultimoNumero = QString::number(chiavi.back().second);
    return esito;
}

}  // namespace creazioneFatture

#undef RIGHE_FATTURABILI
#undef RIGHE_FATTURABILI_DOVE
#undef RIGHE_FATTURABILI_DA
