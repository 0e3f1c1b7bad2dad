/*
 * Finds the delivered customer-order rows still to be invoiced and turns them into invoice lines,
 * header conditions and numbered blocks. The panel's queries share one FROM and one WHERE, and
 * FiltroDellaVoce turns a chosen entry into the filter of RigheDaFatturare. The refusal checks
 * belong before CondizioniDaRighe and AggiungiRigheDaFatturare, which do not repeat them. From
 * then on numero_blocco and numero_riga hold the grouping of the lines by DDT or order.
 * Adjustments on the total change sign on their way from the counter sale to the invoice.
 */
#include "invoicing/RigheDaFatturare.h"
#include "core/RiferimentoDDT.h"
#include "core/FatturaImmediataInterfacce.h"
#include "db/Connection.h"
#include "invoicing/FattureVendita.h"
#include <algorithm>
#include <numeric>
#include <set>

namespace fatture {

namespace {

Decimal decimaleOZero(const Campo& c) { return c.isNull() ? Decimal(0) : c.asDecimal(); }

QVariant valore(const Decimal& d) { return QVariant::fromValue(d); }

// An absent filter has to reach the query as NULL, because the conditions test `IS NULL` to switch
// themselves off.
QVariant oNull(const QVariant& v) { return v.isValid() && !v.isNull() ? v : QVariant(); }

QVariant dataONull(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); }

QVariant decimaleONull(const std::optional<Decimal>& d) { return d ? valore(*d) : QVariant(); }

// A null key becomes 0, which the callers read as "no DDT" or "no order".
qint64 chiave(const RowSet& r, int riga, const QString& campo) {
    return r.value(riga, campo).isNull() ? 0 : r.at(riga, campo).asLargeInt();
}

QString data(const Campo& c) { return c.isNull() ? QString() : c.asDate().toString("dd/MM/yyyy"); }

}  // namespace

// The invoice keeps adjustments on the total with the sign opposite to the counter sale's: 5.00 on
// the sale is -5.00 on the invoice. Values read from `v` stay in the sale's sign until they pass
// through here.
Decimal ScontoDaVenditaDiretta(const Decimal& valoreVendita) { return -valoreVendita; }

namespace {

// The delivered, invoiceable customer-order rows: `r` the order row, `o` its
// order, `d` its DDT, `v` the DDT's counter sale. Rows with a DDT take its
// causal, rows without one their order's.
#define DA_FATTURARE_SORGENTI \
    " FROM ordini_clienti_righe r" \
    " JOIN ordini_clienti o ON o.id_ordine_cliente = r.id_ordine_cliente" \
    " LEFT JOIN ddt_uscita d ON d.id_ddt_uscita = r.id_ddt_uscita" \
    " JOIN causali c ON c.codice_causale = CASE WHEN r.id_ddt_uscita IS NULL THEN o.codice_causale" \
    "   ELSE d.codice_causale END" \
    " LEFT JOIN LATERAL (SELECT sc_maggior_percentuale_su_totale, sc_maggior_valuta_su_totale," \
    "   totale_documento, totale_sconti_maggiorazioni FROM vendita_diretta" \
    "   WHERE id_ddt_uscita = r.id_ddt_uscita ORDER BY id_vendita_diretta LIMIT 1) v ON true"

// Customer (:cliente, empty for all) and period (:dal, :al; `al` covers its whole day).
#define DA_FATTURARE_CONDIZIONI \
    " WHERE r.stato_riga = 1 AND c.fatturabile AND r.id_fattura_vendita IS NULL AND o.codice_soggetto IS NOT NULL" \
    " AND (coalesce(CAST(:cliente AS text), '') = '' OR o.codice_soggetto = :cliente)" \
    " AND (CAST(:dal AS date) IS NULL OR r.data_operazione >= CAST(:dal AS date))" \
    " AND (CAST(:al AS date) IS NULL OR r.data_operazione < CAST(:al AS date) + 1)" \
    " AND (CAST(:ddt_pannello AS integer) IS NULL OR r.id_ddt_uscita = CAST(:ddt_pannello AS integer))"

// Binds the four names that DA_FATTURARE_CONDIZIONI uses, so each query containing that macro has
// to start from these parameters. Without idDdt the ddt_pannello condition is off.
Params parametriPeriodo(const QString& cliente, const QDate& dal, const QDate& al, const QVariant& idDdt = {}) {
    return {{"cliente", cliente}, {"dal", dataONull(dal)}, {"al", dataONull(al)}, {"ddt_pannello", oNull(idDdt)}};
}

Params parametriPannello(const FiltroPannello& f) { return parametriPeriodo(f.cliente, f.dal, f.al, f.idDdt); }

}  // namespace

// Rows equal in every grouped column become one line with their quantities summed. The lateral
// join takes a single counter sale per DDT, since a second one would double those sums. The final
// order matters to AggiungiRigheDaFatturare: rows of one DDT, and within it of one order, must be
// adjacent; PostgreSQL sorts null DDTs last, so rows without a DDT follow.
RowSet RigheDaFatturare(Connection& db, const FiltroDaFatturare& f) {
    Params p = parametriPeriodo(f.cliente, f.dal, f.al);
    p.set("id_ddt", oNull(f.idDdt));
    p.set("senza_ddt", f.senzaDdt);
    p.set("id_ordine", oNull(f.idOrdine));
    p.set("rif_riga", oNull(f.rifRiga));
    p.set("termini", f.termini);
    // The percentage switches the adjustment filter on for both values. With a percentage but a
    // null amount the comparison is never true and no row comes back, so the two are set together.
    p.set("percentuale", decimaleONull(f.scontoPercentuale));
    p.set("valuta", decimaleONull(f.scontoValuta));
    return db.query(
        "SELECT r.codice_articolo, r.revisione_articolo, r.descrizione_riga, r.codice_unita_misura,"
        " sum(r.quantita) AS quantita, r.prezzo_unitario, r.sconto_1, r.sconto_2, r.sconto_3, r.sconto_4,"
        " a.codice_iva, ci.esenzione, r.id_ddt_uscita, d.codice_bolla, d.data_bolla, r.id_ordine_cliente,"
        " o.data_ordine, r.rif_riga, min(r.data_operazione) AS data_operazione, o.riferimento_cliente,"
        " o.codice_soggetto, o.termini_pagamento, o.generato_da_ddt,"
        " coalesce(v.sc_maggior_percentuale_su_totale, 0) AS sc_maggior_percentuale_su_totale,"
        " coalesce(v.sc_maggior_valuta_su_totale, 0) AS sc_maggior_valuta_su_totale,"
        " v.totale_documento AS totale_ddt, v.totale_sconti_maggiorazioni, r.riga_ddt_uscita"
        DA_FATTURARE_SORGENTI
        " LEFT JOIN articoli a ON a.codice_articolo = r.codice_articolo"
        " LEFT JOIN codici_iva ci ON ci.codice_iva = a.codice_iva"
        DA_FATTURARE_CONDIZIONI
        " AND (CAST(:id_ddt AS integer) IS NULL OR r.id_ddt_uscita = CAST(:id_ddt AS integer))"
        " AND (NOT CAST(:senza_ddt AS boolean) OR r.id_ddt_uscita IS NULL)"
        " AND (CAST(:id_ordine AS integer) IS NULL OR r.id_ordine_cliente = CAST(:id_ordine AS integer))"
        " AND (CAST(:rif_riga AS integer) IS NULL OR r.rif_riga = CAST(:rif_riga AS integer))"
        " AND (coalesce(CAST(:termini AS text), '') = '' OR o.termini_pagamento = :termini)"
        " AND (CAST(:percentuale AS numeric) IS NULL"
        "   OR (coalesce(v.sc_maggior_percentuale_su_totale, 0) = CAST(:percentuale AS numeric)"
        "   AND coalesce(v.sc_maggior_valuta_su_totale, 0) = CAST(:valuta AS numeric)))"
        " GROUP BY r.codice_articolo, r.revisione_articolo, r.descrizione_riga, r.codice_unita_misura,"
        " r.prezzo_unitario, r.sconto_1, r.sconto_2, r.sconto_3, r.sconto_4, a.codice_iva, ci.esenzione,"
        " r.id_ddt_uscita, d.codice_bolla, d.data_bolla, r.id_ordine_cliente, o.data_ordine, r.rif_riga,"
        " o.riferimento_cliente, o.codice_soggetto, o.termini_pagamento, o.generato_da_ddt,"
        " v.sc_maggior_percentuale_su_totale, v.sc_maggior_valuta_su_totale, v.totale_documento,"
        " v.totale_sconti_maggiorazioni, r.riga_ddt_uscita"
        " ORDER BY r.id_ddt_uscita, o.termini_pagamento, r.id_ordine_cliente, r.riga_ddt_uscita, r.rif_riga",
        p);
}

// The total is rounded once, after the sum: two rows worth 0.004 each give 0.01, where rounding
// row by row would give 0.00. Missing discounts count as 0.
RowSet ClientiDaFatturare(Connection& db, const FiltroPannello& f) {
    return db.query(
        "SELECT o.codice_soggetto, cf.nome_soggetto, round(sum(get_prezzo_scontato(r.prezzo_unitario,"
        " coalesce(r.sconto_1, 0), coalesce(r.sconto_2, 0), coalesce(r.sconto_3, 0),"
        " coalesce(r.sconto_4, 0)) * r.quantita), 2) AS totale_da_fatturare"
        DA_FATTURARE_SORGENTI " JOIN clienti_fornitori cf ON cf.codice_soggetto = o.codice_soggetto"
        DA_FATTURARE_CONDIZIONI " GROUP BY o.codice_soggetto, cf.nome_soggetto ORDER BY o.codice_soggetto",
        parametriPannello(f));
}

// Two kinds of entry in one list. Rows with a DDT collapse to one entry per DDT, terms and
// adjustments, with article and quantity left null; rows without one give an entry per order row
// and month, dated the first of that month. identificativo is then "DDT12" or "ORD7-3", and it
// repeats when one DDT carries several payment terms or one order row spans several months. Within
// a customer the DDTs come first, because the order entries have a null data_bolla.
RowSet VociDaFatturare(Connection& db, const FiltroPannello& f) {
    return db.query(
        "SELECT * FROM (SELECT o.codice_soggetto, 'Consegna DDT n. ' || d.codice_bolla || ' del ' ||"
        " to_char(d.data_bolla, 'DD/MM/YYYY') AS descrizione, CAST(NULL AS text) AS codice_articolo,"
        " CAST(NULL AS numeric) AS quantita, r.id_ddt_uscita, CAST(NULL AS integer) AS id_ordine_cliente,"
        " CAST(NULL AS integer) AS rif_riga, 'DDT' || r.id_ddt_uscita AS identificativo,"
        " o.termini_pagamento,"
        " coalesce(v.sc_maggior_percentuale_su_totale, 0) AS sc_maggior_percentuale_su_totale,"
        " coalesce(v.sc_maggior_valuta_su_totale, 0) AS sc_maggior_valuta_su_totale,"
        " d.data_bolla, min(r.data_operazione) AS data_operazione"
        DA_FATTURARE_SORGENTI DA_FATTURARE_CONDIZIONI
        " AND r.id_ddt_uscita IS NOT NULL"
        " GROUP BY o.codice_soggetto, d.codice_bolla, d.data_bolla, r.id_ddt_uscita, o.termini_pagamento,"
        " v.sc_maggior_percentuale_su_totale, v.sc_maggior_valuta_su_totale"
        " UNION ALL SELECT o.codice_soggetto, r.descrizione_riga, r.codice_articolo, sum(r.quantita),"
        " CAST(NULL AS integer), r.id_ordine_cliente, r.rif_riga,"
        " 'ORD' || r.id_ordine_cliente || '-' || r.rif_riga, o.termini_pagamento, 0, 0, CAST(NULL AS date),"
        " date_trunc('month', r.data_operazione)"
        DA_FATTURARE_SORGENTI DA_FATTURARE_CONDIZIONI
        " AND r.id_ddt_uscita IS NULL"
        " GROUP BY o.codice_soggetto, r.descrizione_riga, r.codice_articolo, r.id_ordine_cliente, r.rif_riga,"
        " o.termini_pagamento, date_trunc('month', r.data_operazione)) x"
        " ORDER BY codice_soggetto, data_bolla, data_operazione, identificativo, termini_pagamento",
        parametriPannello(f));
}

// The articles behind the DDT entries of VociDaFatturare, which show none themselves.
// id_ddt_uscita together with termini_pagamento leads from a row back to its entry; the DDT alone
// is not enough when its orders have different terms.
RowSet RigheDdtDaFatturare(Connection& db, const FiltroPannello& f) {
    return db.query(
        "SELECT r.id_ddt_uscita, r.id_ordine_cliente, o.termini_pagamento, r.codice_articolo,"
        " r.descrizione_riga, r.rif_riga, o.codice_soggetto, r.riga_ddt_uscita,"
        " sum(r.quantita) AS quantita"
        DA_FATTURARE_SORGENTI DA_FATTURARE_CONDIZIONI
        " AND r.id_ddt_uscita IS NOT NULL"
        " GROUP BY r.id_ddt_uscita, r.id_ordine_cliente, o.termini_pagamento, r.codice_articolo,"
        " r.descrizione_riga, r.rif_riga, o.codice_soggetto, r.riga_ddt_uscita"
        " ORDER BY r.id_ddt_uscita, o.termini_pagamento, r.riga_ddt_uscita, r.id_ordine_cliente, r.rif_riga",
        parametriPannello(f));
}

// Rebuilds from a panel entry the filter that fetches its rows. The period comes from the panel,
// because the entry only holds an aggregated date; customer and terms come from the entry.
FiltroDaFatturare FiltroDellaVoce(const RowSet& voci, int riga, const FiltroPannello& periodo) {
    FiltroDaFatturare f;
    f.cliente = voci.at(riga, "codice_soggetto").asString();
    f.dal = periodo.dal;
    f.al = periodo.al;
    f.termini = voci.at(riga, "termini_pagamento").asString();
    if (!voci.value(riga, "id_ddt_uscita").isNull()) {
        f.idDdt = voci.value(riga, "id_ddt_uscita");
        // The entry's adjustments, in the sale's own sign.
        f.scontoPercentuale = decimaleOZero(voci.at(riga, "sc_maggior_percentuale_su_totale"));
        // Set even when zero, together with the percentage: RigheDaFatturare then compares both,
        // and a DDT without adjustments matches through its own zeros.
        f.scontoValuta = decimaleOZero(voci.at(riga, "sc_maggior_valuta_su_totale"));
    } else {
        // Part of an order row may have left with a DDT. Order 7 row 3 would then match those
        // deliveries too, which belong to the DDT's entry.
        f.senzaDdt = true;
        f.idOrdine = voci.value(riga, "id_ordine_cliente");
        f.rifRiga = voci.value(riga, "rif_riga");
    }
    return f;
}

// An invoice is listed when at least one of its movements on the XX.Inc_Prev account is dated
// before now; the inner join drops the others, and advance and interest invoices are excluded.
// data_scadenza is the latest of those past dates: with 31/01 and 28/02 past and 31/03 to come it
// is 28/02. Grouping by the two keys makes the other selected columns valid in PostgreSQL, which
// derives them from a primary key.
RowSet FattureNonPagate(Connection& db, const FiltroFattureNonPagate& f) {
    return db.query(
        "SELECT f.id_fattura_vendita, f.numero_fattura, f.data_fattura, f.codice_soggetto, cf.nome_soggetto,"
        " f.imponibile, f.totale, f.codice_termine_pagamento, max(m.data_movimento) AS data_scadenza,"
        " cf.non_soggetto_iva, cf.codice_esenzione, cf.data_inizio_esenzione, cf.data_fine_esenzione"
        " FROM fatture_vendita f"
        " JOIN movimenti_contabili m ON m.id_fattura_vendita = f.id_fattura_vendita"
        "   AND m.codice_conto = 'XX.Inc_Prev' AND m.data_movimento < now()"
        " JOIN clienti_fornitori cf ON cf.codice_soggetto = f.codice_soggetto"
        " WHERE NOT f.fattura_acconto AND NOT f.fattura_interessi"
        " AND (coalesce(CAST(:cliente AS text), '') = '' OR cf.codice_soggetto = :cliente)"
        " AND (CAST(:id AS integer) IS NULL OR f.id_fattura_vendita = CAST(:id AS integer))"
        " AND (CAST(:dal AS date) IS NULL OR f.data_fattura >= CAST(:dal AS date))"
        " AND (CAST(:al AS date) IS NULL OR f.data_fattura <= CAST(:al AS date))"
        " GROUP BY f.id_fattura_vendita, cf.codice_soggetto ORDER BY f.data_fattura, f.numero_fattura",
        {{"cliente", f.cliente}, {"id", oNull(f.idFattura)}, {"dal", dataONull(f.dal)}, {"al", dataONull(f.al)}});
}

// Lines without an article code are left out, among them the DDT and order reference lines that
// AggiungiRigheDaFatturare writes.
RowSet RigheFattureNonPagate(Connection& db, const QVariant& idFattura) {
    return db.query("SELECT id_fattura_vendita, numero_riga, codice_articolo, descrizione_riga, quantita,"
                    " prezzo_unitario FROM fatture_vendita_righe"
                    " WHERE id_fattura_vendita = :id AND coalesce(codice_articolo, '') <> '' ORDER BY numero_riga",
                    {{"id", idFattura}});
}

// An invoice without terms accepts any, but the added rows must still agree among themselves,
// since the header holds a single code. No rows to add is accepted.
bool VerificaTerminiPagamento(const RowSet& daAggiungere, const QString& terminiFattura) {
    if (daAggiungere.isEmpty()) return true;
    const QString termini = daAggiungere.at(0, "termini_pagamento").asString();
    if (!terminiFattura.isEmpty() && terminiFattura != termini) return false;
    for (int i = 1; i < daAggiungere.rowCount(); ++i)
        if (daAggiungere.at(i, "termini_pagamento").asString() != termini) return false;
    return true;
}

// Checks the percentage first and adds the amounts only once everything has passed, so a refusal
// leaves `sconti` as it was. sconti.percentuale is only read here; the header's percentage is
// written by CondizioniDaRighe.
bool VerificaScontiSuTotale(const RowSet& daAggiungere, ScontiSuTotale& sconti) {
    if (daAggiungere.isEmpty()) return true;
    const auto percentuale = [&](int i) {
        return ScontoDaVenditaDiretta(decimaleOZero(daAggiungere.at(i, "sc_maggior_percentuale_su_totale")));
    };
    const Decimal p0 = percentuale(0);
    for (int i = 1; i < daAggiungere.rowCount(); ++i)
        if (percentuale(i) != p0) return false;
    // An invoice without any adjustment takes the rows' percentage whatever it is. Once it has
    // one, even only an amount, the percentages must match: with 0 % and -5.00 on the invoice,
    // rows at 3 % are refused.
    if ((!sconti.percentuale.isZero() || !sconti.valuta.isZero()) && sconti.percentuale != p0) return false;
    // The sale's amount is repeated on every row of its DDT, so it counts once per DDT. Three rows
    // of DDT 12 carrying 5.00 and one of DDT 13 carrying 2.00 change sconti.valuta by -7.00, not
    // -17.00.
    std::set<qint64> ddt;
    for (int i = 0; i < daAggiungere.rowCount(); ++i)
        if (ddt.insert(chiave(daAggiungere, i, "id_ddt_uscita")).second)
            sconti.valuta += ScontoDaVenditaDiretta(decimaleOZero(daAggiungere.at(i, "sc_maggior_valuta_su_totale")));
    return true;
}

namespace {

// "Attenzione si sta cercando di trascinare" what may not be dropped, and why.
QString rifiuto(const char* cosa) {
    // `cosa` has to end with a space or a carriage return, because the closing sentence is joined
    // straight onto it.
    return QString::fromUtf8("Attenzione si sta cercando di trascinare ") + QString::fromUtf8(cosa) +
           QString::fromUtf8("L'operazione non è ammessa!");
}

}  // namespace

// An empty result means accepted. What is already in the invoice is refused whoever the customer
// is; otherwise an invoice without a customer accepts any. `voce` only selects the wording, for an
// entry or for a whole customer.
QString RifiutoCliente(bool giaInFattura, const QString& clienteFattura, const QString& cliente, bool voce) {
    if (!giaInFattura && (clienteFattura.isEmpty() || clienteFattura == cliente)) return {};
    return voce ? rifiuto("un DDT o un ordine\rgià precedentemente inserito o relativo ad un cliente diverso"
                          "\rdall'intestatario scelto. ")
                : rifiuto("un cliente già\rprecedentemente inserito o diverso dall'intestatario scelto.\r");
}

// Returns an empty text when the rows may be added, and by then `sconti` already includes their
// amounts. Calling it twice for the same rows would add those amounts twice.
QString RifiutoRighe(const RowSet& daAggiungere, const QString& terminiFattura, ScontiSuTotale& sconti, bool voce) {
    if (!VerificaTerminiPagamento(daAggiungere, terminiFattura))
        return voce ? rifiuto("un DDT o un Ordine\rcon Termini di Pagamento diversi da quello precedentemente"
                              " inserito.\r")
                    : rifiuto("un cliente per\rcui sono stati emessi DDT o Ordini con Termini di Pagamento"
                              " diversi.\r");
    // Has to come after the terms check: this call changes `sconti` when it succeeds, and a later
    // refusal for the terms would leave amounts of rows that were never added.
    if (!VerificaScontiSuTotale(daAggiungere, sconti))
        return rifiuto("un cliente per\rcui sono stati emessi DDT con Sconti/Maggiorazioni diversi.\r");
    return {};
}

// Reads the last row only, so the set must not be empty and its rows should have passed
// RifiutoRighe, which makes terms and percentage uniform. Returns whether that row carries an
// adjustment. The amount itself is not written to the header here; VerificaScontiSuTotale
// accumulates it.
bool CondizioniDaRighe(Connection& db, RowSet& testata, const RowSet& daAggiungere) {
    const int ultima = daAggiungere.rowCount() - 1;
    const QVariant termini = daAggiungere.value(ultima, "termini_pagamento");
    testata.setValue(0, "codice_termine_pagamento", termini);
    const QVariant modalita = testata.value(0, "codice_modalita_pagamento");
    // The expenses depend on terms and payment mode together, so without a mode the header keeps
    // the value it has.
    if (!Campo(modalita).asString().isEmpty())
        testata.setValue(0, "spese_incasso", valore(SpeseIncassoDi(db, termini, modalita)));
    const Decimal percentuale = decimaleOZero(daAggiungere.at(ultima, "sc_maggior_percentuale_su_totale"));
    testata.setValue(0, "sc_maggior_percentuale_su_totale", valore(ScontoDaVenditaDiretta(percentuale)));
    return !percentuale.isZero() || !decimaleOZero(daAggiungere.at(ultima, "sc_maggior_valuta_su_totale")).isZero();
}

// Unlike CondizioniDaRighe this also sets the payment mode and the amount, replacing whatever the
// header held. The expenses are computed from the slip's own terms and mode, and an adjustment of
// 2.50 is stored as -2.50.
void CondizioniDaBolla(Connection& db, RowSet& testata, const TestataFatturaImmediata& bolla) {
    testata.setValue(0, "immediata", true);
    testata.setValue(0, "codice_termine_pagamento", bolla.codiceTerminePagamento);
    testata.setValue(0, "codice_modalita_pagamento", bolla.codiceModalitaPagamento);
    testata.setValue(0, "spese_incasso",
                     valore(SpeseIncassoDi(db, bolla.codiceTerminePagamento, bolla.codiceModalitaPagamento)));
    testata.setValue(0, "sc_maggior_percentuale_su_totale", valore(ScontoDaVenditaDiretta(bolla.scontoPercentuale)));
    testata.setValue(0, "sc_maggior_valuta_su_totale", valore(ScontoDaVenditaDiretta(bolla.scontoValuta)));
}

// Empty when there are no rows or the last one has no counter sale total. Both figures stay in the
// sale's sign, as AllineaScontoVenditaDiretta expects: totale_ddt 97.00 and
// totale_sconti_maggiorazioni 3.00 give 100.00.
std::optional<VenditaDiretta> VenditaDirettaDi(const RowSet& daAggiungere) {
    const int r = daAggiungere.rowCount() - 1;
    if (r < 0 || daAggiungere.value(r, "totale_ddt").isNull()) return std::nullopt;
    const auto decimale = [&](const char* campo) { return decimaleOZero(daAggiungere.at(r, campo)); };
    return VenditaDiretta{decimale("totale_ddt") + decimale("totale_sconti_maggiorazioni"),
                          decimale("sc_maggior_valuta_su_totale")};
}

namespace {

// The separator keeps pairs apart: order 1 row 23 gives "1-23" and order 12 row 3 gives "12-3",
// which would otherwise both read "123".
QString chiaveOrdine(const QVariant& ordine, const QVariant& rigaOrdine) {
    return Campo(ordine).asString() + "-" + Campo(rigaOrdine).asString();
}

}  // namespace

// Looks an entry up under the same keys PresoDa collects: the DDT's id, or order and row. The
// entry's rif_riga corresponds to numero_riga_ordine on the invoice line.
bool PresoInFattura::voce(const RowSet& voci, int riga) const {
    if (!voci.value(riga, "id_ddt_uscita").isNull()) return ddt.contains(voci.at(riga, "id_ddt_uscita").asLargeInt());
    return ordini.contains(chiaveOrdine(voci.value(riga, "id_ordine_cliente"), voci.value(riga, "rif_riga")));
}

// A line with a DDT marks only the DDT, even if it names an order, so the part of that order row
// delivered without a DDT can still be added. An order reference line without a DDT has no
// numero_riga_ordine and marks nothing.
PresoInFattura PresoDa(const RowSet& righe) {
    PresoInFattura p;
    for (int i = 0; i < righe.rowCount(); ++i) {
        if (!righe.value(i, "id_ddt_uscita").isNull())
            p.ddt.insert(righe.at(i, "id_ddt_uscita").asLargeInt());
        else if (!righe.value(i, "id_ordine_cliente").isNull() && !righe.value(i, "numero_riga_ordine").isNull())
            p.ordini.insert(chiaveOrdine(righe.value(i, "id_ordine_cliente"), righe.value(i, "numero_riga_ordine")));
    }
    return p;
}

// One above the highest block in use, so 1 for an invoice without blocks. Gaps are not filled:
// blocks 1 and 4 give 5.
int ProssimoBlocco(const RowSet& righe) {
    int massimo = 0;
    for (int i = 0; i < righe.rowCount(); ++i)
        if (!righe.value(i, "numero_blocco").isNull()) massimo = std::max(massimo, righe.at(i, "numero_blocco").asInteger());
    return massimo + 1;
}

namespace {

// One line appended with the invoice's defaults, its block and the DDT and
// order it belongs to.
int nuovaLinea(RowSet& righe, const OpzioniRiempimento& o, int blocco, qint64 ddt, qint64 ordine) {
    const int r = righe.appendRow();
    ValoriNuovaRiga(righe, r, o.idFattura);
    righe.setValue(r, "numero_blocco", blocco);
    righe.setValue(r, "ddt_corrente", ddt);
    righe.setValue(r, "ordine_corrente", ordine);
    righe.setValue(r, "richiamo_acconto", false);
    return r;
}

// A text line without article or quantity; the missing quantity is how CelleModificabili
// recognises it. The DDT columns are filled only inside a DDT's block.
void lineaOrdine(RowSet& righe, const RowSet& da, int i, const OpzioniRiempimento& o, int blocco, qint64 ddt) {
    const qint64 ordine = chiave(da, i, "id_ordine_cliente");
    const int r = nuovaLinea(righe, o, blocco, ddt, ordine);
    righe.setValue(r, "descrizione_riga", "Rif. Vs Ordine " + da.at(i, "riferimento_cliente").asString() + " del " +
                                              data(da.at(i, "data_ordine")));
    righe.setValue(r, "id_ordine_cliente", ordine);
    righe.setValue(r, "data_ordine", da.value(i, "data_ordine"));
    if (ddt != 0) {
        righe.setValue(r, "codice_bolla", da.value(i, "codice_bolla"));
        righe.setValue(r, "id_ddt_uscita", ddt);
    }
}

}  // namespace

// Walks the rows and writes a reference line whenever DDT or order changes, so the rows must
// arrive in the order of RigheDaFatturare. Into an empty invoice, DDT 12 with orders 7 and 8, one
// article each, then order 9 without a DDT, give block 1 with five lines (DDT, order 7, article,
// order 8, article) and block 2 with two.
void AggiungiRigheDaFatturare(RowSet& righe, const RowSet& da, const OpzioniRiempimento& o) {
    // Starts from the highest block in use; it is raised before the first line is written, so
    // added rows never join an existing block.
    int blocco = ProssimoBlocco(righe) - 1;
    qint64 ddtCorrente = 0, ordineCorrente = 0;
    for (int i = 0; i < da.rowCount(); ++i) {
        const qint64 ddt = chiave(da, i, "id_ddt_uscita");
        const qint64 ordine = chiave(da, i, "id_ordine_cliente");
        // An order generated from the DDT gets no reference line of its own inside the DDT's
        // block. Without a DDT the order line is written regardless, since it heads the block.
        const bool rifOrdine = !da.at(i, "generato_da_ddt").asBoolean();
        if (ddt != 0 && ddt != ddtCorrente) {
            ddtCorrente = ddt;
            ordineCorrente = 0;   // each DDT's block names its own orders
            const int r = nuovaLinea(righe, o, ++blocco, ddt, 0);
            righe.setValue(r, "descrizione_riga",
                           riferimentoDDT(da.at(i, "codice_bolla").asString(), da.at(i, "data_bolla").asDate()));
            righe.setValue(r, "codice_bolla", da.value(i, "codice_bolla"));
            righe.setValue(r, "data_bolla", da.value(i, "data_bolla"));
        }
        // The second test matters when an order closes a DDT and then continues without one: the
        // order number is unchanged, yet its rows need a block of their own.
        if (ddt == 0 && (ordine != ordineCorrente || ddtCorrente != 0)) {
            ddtCorrente = 0;
            ordineCorrente = ordine;
            lineaOrdine(righe, da, i, o, ++blocco, 0);
        } else if (ddt != 0 && ordine != ordineCorrente) {
            // Updated even when no reference line is written, because the article lines below
            // store it in ordine_corrente.
            ordineCorrente = ordine;
            if (rifOrdine) lineaOrdine(righe, da, i, o, blocco, ddt);
        }
        const int r = nuovaLinea(righe, o, blocco, ddtCorrente, ordineCorrente);
        for (const char* campo : {"codice_articolo", "descrizione_riga", "codice_unita_misura", "sconto_1", "sconto_2",
                                  "sconto_3", "sconto_4", "id_ordine_cliente", "codice_bolla", "data_bolla",
                                  "data_ordine", "data_operazione", "esenzione"})
            righe.setValue(r, campo, da.value(i, campo));
        // Overwrites the discounts just copied, so that a null becomes 0.
        for (const char* sconto : {"sconto_1", "sconto_2", "sconto_3", "sconto_4"})
            righe.setValue(r, sconto, valore(decimaleOZero(da.at(i, sconto))));
        righe.setValue(r, "revisione_articolo", da.value(i, "revisione_articolo"));
        // A missing quantity becomes 0 rather than null, which keeps an article line distinct from
        // a reference line in CelleModificabili.
        righe.setValue(r, "quantita", valore(RoundTo4Decimals(decimaleOZero(da.at(i, "quantita")))));
        righe.setValue(r, "prezzo", valore(RoundTo4Decimals(decimaleOZero(da.at(i, "prezzo_unitario")))));
        righe.setValue(r, "id_ddt_uscita", oNull(da.value(i, "id_ddt_uscita")));
        righe.setValue(r, "riga_ddt", da.value(i, "riga_ddt_uscita"));
        righe.setValue(r, "numero_riga_ordine", da.value(i, "rif_riga"));
        const QString ivaArticolo = da.at(i, "codice_iva").asString().trimmed();
        // The customer's exemption wins over the article's code, and "0" stands in when neither
        // exists. With no exemption, an article code of " 22 " gives "22".
        righe.setValue(r, "iva", !o.codiceEsenzione.isEmpty() ? o.codiceEsenzione
                                 : ivaArticolo.isEmpty()      ? QStringLiteral("0")
                                                              : ivaArticolo);
    }
}

// Sorts row indexes by block and then by line number, and numbers the lines anew from 1. Lines
// without a block count as block 0 and come first; equal keys keep their order.
void OrdinaPerBlocco(RowSet& righe) {
    std::vector<int> ordine(size_t(righe.rowCount()));
    std::iota(ordine.begin(), ordine.end(), 0);
    const auto intero = [&](int i, const char* campo) {
        return righe.value(i, campo).isNull() ? 0 : righe.at(i, campo).asInteger();
    };
    std::stable_sort(ordine.begin(), ordine.end(), [&](int a, int b) {
        return std::pair(intero(a, "numero_blocco"), intero(a, "numero_riga")) <
               std::pair(intero(b, "numero_blocco"), intero(b, "numero_riga"));
    });
    // Indexes still ascending mean no row moved, and the set is left in place. Otherwise the rows
    // are copied whole, column by column, into a new set with the same columns.
    if (!std::is_sorted(ordine.begin(), ordine.end())) {
        // The save rewrites every line, so the set can be laid anew.
        RowSet ordinate(righe.colonne());
        for (int i : ordine) {
            const int r = ordinate.appendRow();
            for (int c = 0; c < righe.columnCount(); ++c) ordinate.setValue(r, c, righe.value(i, c));
        }
        righe = std::move(ordinate);
    }
    RinumeraRighe(righe);
}

// Places block `sorgente` right after block `destinazione` and shifts those in between by one.
// With blocks 1 to 5, moving 5 onto 2 makes 5→3, 3→4 and 4→5; moving 2 onto 4 makes 2→4, 3→2 and
// 4→3. A destination of 0 puts the block first.
void SpostaBlocco(RowSet& righe, int sorgente, int destinazione) {
    if (sorgente == destinazione) return;
    for (int i = 0; i < righe.rowCount(); ++i) {
        if (righe.value(i, "numero_blocco").isNull()) continue;
        const int b = righe.at(i, "numero_blocco").asInteger();
        int nuovo = b;
        if (b == sorgente)
            nuovo = destinazione < sorgente ? destinazione + 1 : destinazione;
        else if (destinazione < sorgente && b > destinazione && b < sorgente)
            nuovo = b + 1;
        else if (destinazione > sorgente && b > sorgente && b <= destinazione)
            nuovo = b - 1;
        if (nuovo != b) righe.setValue(i, "numero_blocco", nuovo);
    }
    OrdinaPerBlocco(righe);
}

// Derives the blocks from the lines alone: neighbours with the same DDT, or without one the same
// order, share a block. Only adjacent lines are joined, so DDT 12, DDT 12, order 7, DDT 12 become
// blocks 1, 1, 2, 3.
void AssegnaBlocchi(RowSet& righe) {
    RinumeraRighe(righe);
    int blocco = 0;
    std::optional<std::pair<bool, qint64>> corrente;
    for (int i = 0; i < righe.rowCount(); ++i) {
        const qint64 ddt = chiave(righe, i, "id_ddt_uscita");
        // The flag keeps DDT 7 and order 7 apart although the number is the same. Adjacent lines
        // with neither share the group of order 0.
        const std::pair<bool, qint64> gruppo = ddt != 0 ? std::pair(true, ddt)
                                                        : std::pair(false, chiave(righe, i, "id_ordine_cliente"));
        // `corrente` starts out empty and differs from any group, so the first line opens block 1.
        if (gruppo != corrente) {
            ++blocco;
            corrente = gruppo;
        }
        righe.setValue(i, "numero_blocco", blocco);
        righe.setValue(i, gruppo.first ? "ddt_corrente" : "ordine_corrente", gruppo.second);
    }
    OrdinaPerBlocco(righe);
}

// Decides which cells of a line can be edited and which are highlighted. Outside an ordinary
// invoice the answer is the same for each line; in one it depends on whether the line is text,
// comes from a DDT or order, or was entered freely.
CelleRiga CelleModificabili(const RowSet& righe, int riga, bool fatturaOrdinaria, bool immediata) {
    CelleRiga c;
    const QStringList sconti{"sconto_1", "sconto_2", "sconto_3", "sconto_4"};
    if (!fatturaOrdinaria) {
        c.modificabili = QStringList{"descrizione_riga", "quantita", "codice_articolo", "codice_unita_misura", "iva",
                                     "prezzo"} + sconti;
        c.evidenziate = {"prezzo", "codice_unita_misura", "descrizione_riga", "quantita", "codice_articolo",
                         "sconto_1", "iva"};
        return c;
    }
    const bool conQuantita = !righe.value(riga, "quantita").isNull();
    // Either reference is enough: article, description, quantity and unit then stay as the
    // document delivered them, and only VAT code, discounts and price can change.
    const bool diDocumento = !righe.at(riga, "codice_bolla").asString().isEmpty() ||
                             !righe.value(riga, "id_ordine_cliente").isNull();
    if (!conQuantita)
        c.modificabili = {"descrizione_riga"};
    else if (diDocumento)
        c.modificabili = QStringList{"iva"} + sconti;
    else
        c.modificabili = QStringList{"descrizione_riga", "quantita", "revisione_articolo", "codice_articolo",
                                     "codice_unita_misura", "iva"} + sconti;
    c.modificabili << "prezzo";
    // On an immediate invoice a line that already has a price gets no highlight.
    if (!immediata || decimaleOZero(righe.at(riga, "prezzo")).isZero()) {
        c.evidenziate = {"prezzo", "iva", "sconto_1"};
        // A further discount is highlighted only when the one before it is in use: 10, 5, 0, 0
        // highlights sconto_1, sconto_2 and sconto_3.
        for (int s = 1; s < sconti.size(); ++s)
            if (!decimaleOZero(righe.at(riga, sconti[s - 1])).isZero()) c.evidenziate << sconti[s];
    }
    return c;
}

// Absorbs a rounding difference of up to 0.03 between sale and invoice into the amount adjustment,
// returned in the invoice's sign. A sale of 100.00 against an invoice of 99.98 with an amount of
// 5.00 gives -5.02; against 100.01 it gives -4.99. Equal totals or a wider gap return nothing, and
// the caller keeps its amount.
std::optional<Decimal> AllineaScontoVenditaDiretta(const Decimal& totaleVendita, const Decimal& totaleFattura,
                                                   const Decimal& scontoValutaVendita) {
    const Decimal s = totaleVendita.roundHalfEven(4);
    const Decimal v = totaleFattura.roundHalfEven(4);
    const Decimal tolleranza("0.03");
    // In the sale's sign the amount grows by what the invoice lacks.
    if (s > v && s - v <= tolleranza) return ScontoDaVenditaDiretta(scontoValutaVendita + (s - v));
    if (s < v && v - s <= tolleranza) return ScontoDaVenditaDiretta(scontoValutaVendita - (v - s));
    return std::nullopt;
}

}  // namespace fatture

#undef DA_FATTURARE_SORGENTI
#undef DA_FATTURARE_CONDIZIONI
