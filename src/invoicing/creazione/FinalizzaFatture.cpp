/*
 * Finishes a batch of invoices already stored with their lines, working out the VAT summary, the
 * due dates and the ledger rows of each one. The arithmetic sits in functions that take plain
 * structs and touch no database; the helpers around them read or write the whole batch with one
 * statement each. FinalizzaFatture joins the two: it loads headers, lines, revenue and deposit
 * percentages, computes invoice by invoice, and gathers the results in column arrays. The summary
 * comes first, because its total feeds the due dates and both feed the ledger rows. The writes
 * come last, so a validation error raised by the calculations leaves the ledger and the header
 * totals untouched here.
 */
#include "invoicing/creazione/FinalizzaFatture.h"
#include "core/TMDPrincipale.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/KvaUtilsPuri.h"
#include "invoicing/ScadenzeFattura.h"
#include "shared_units/KvaDBUtils.h"
#include <algorithm>
#include <numeric>

namespace creazioneFatture {

namespace {

// Amounts held as the batch holds them: four decimals, ties to even.
Decimal quattro(const Decimal& v) { return RoundTo4Decimals(v); }

// v / 100, exact.
Decimal espressoInCento(const Decimal& v) {
    // Two more decimals than v hold the whole quotient, so 12.34 gives 0.1234. The half-even
    // rounding can act only once the scale is capped at Decimal::MaxScale.
    return v.divide(Decimal(100), std::min(v.scale() + 2, Decimal::MaxScale), Decimal::Rounding::HalfEven);
}

// Being noreturn, it lets callers index the slot array right after their bounds check. The limit
// comes from the header, which has four numbered groups of VAT columns.
[[noreturn]] void codiciInEccesso(const QString& fattura, const QString& codice) {
    throw EKvaValidation(QStringLiteral("Errore: la fattura n. %1 supera i quattro codici IVA (codice %2)")
                             .arg(fattura, codice));
}

// The batch reads a VAT code as its rate.
Decimal codiceComeNumero(const QString& codice, const QString& fattura) {
    // The text "22" becomes 22, to be used as a percentage. A code that does not parse raises the
    // error naming the invoice, so exempt codes must be sorted out before calling this.
    Decimal n;
    if (!Decimal::tryParse(codice.trimmed(), n))
        throw EKvaValidation(QStringLiteral("Errore: il codice IVA %1 della fattura n. %2 non è un numero")
                                 .arg(codice, fattura));
    return n;
}

// A code absent from the table counts as not exempt, and its tax is then worked out from the code
// read as a number.
bool codiceEsente(const QString& codice, const fatture::TabellaCodiciIva& codici) {
    const fatture::CodiceIva* c = codici.trova(codice);
    return c && c->esenzione;
}

}  // namespace

// Without the customer's flag nothing else counts, and with the flag but no exemption date the
// customer is exempt on any invoice date. Otherwise the invoice must fall strictly inside the
// window: a missing start leaves it open, a missing end means not exempt. With a window from 1
// January to 31 December, an invoice of 30 December is exempt and one of 31 December is not.
bool ClienteEsenteBatch(bool nonSoggettoIva, const QDate& dataEsenzione, const QDate& inizio, const QDate& fine,
                        const QDate& dataFattura) {
    if (!nonSoggettoIva) return false;
    if (!dataEsenzione.isValid()) return true;
    return (!inizio.isValid() || dataFattura > inizio) && fine.isValid() && dataFattura < fine;
}

// A line without a price has no total, which is different from a total of zero: the summary skips
// it altogether. Rounding happens twice, to four decimals before the discounts and to two after
// them, so the order of the steps can change the cents. With no discounts, 3 at 0.3335 gives
// 1.0005 and then 1.00.
std::optional<Decimal> TotaleRigaBatch(const RigaFinitura& r) {
    if (!r.prezzo) return std::nullopt;
    return RoundTo2Decimals(KvaUtils::ApplyCascadeDiscounts(quattro(r.quantita * *r.prezzo), r.sconti[0], r.sconti[1],
                                                            r.sconti[2], r.sconti[3]));
}

// Works in three passes: amounts are gathered into slots by VAT code, slots with a positive amount
// become VAT rows, and the header's adjustments then rewrite those rows before the totals are
// summed. The slots keep the amounts as they were before the adjustments, while the rows and
// totals carry them afterwards. The expenses must enter exactly one slot or row.
RiepilogoBatch CalcolaRiepilogoIvaBatch(const DatiRiepilogoBatch& d, const fatture::TabellaCodiciIva& codici) {
    RiepilogoBatch r;
    const Decimal spese = d.speseTrasporto + d.speseImballo + d.speseIncasso;
    const bool conSpese = d.speseTrasporto > 0 || d.speseImballo > 0 || d.speseIncasso > 0;
    // This gross serves only as the divisor that shares the fixed adjustment among the VAT rows. A
    // line with no gross value counts as zero.
    for (const RigaFinitura& riga : d.righe) r.totaleIvato += riga.totaleIvato.value_or(Decimal(0));

    // Slots by code, in code order; the expenses join the first slot of the
    // code in force (any slot for an exempt customer).
    std::vector<size_t> perCodice(d.righe.size());
    // Sorting indices leaves the lines themselves in place. Codes compare as text, so "10" and
    // "22" come before "4", and the stable sort keeps line order within a code.
    std::iota(perCodice.begin(), perCodice.end(), size_t(0));
    std::stable_sort(perCodice.begin(), perCodice.end(),
                     [&](size_t a, size_t b) { return d.righe[a].iva < d.righe[b].iva; });
    size_t slot = 0;
    QString precedente = perCodice.empty() ? QString() : d.righe[perCodice.front()].iva;
    bool spesePosate = false;
    for (size_t i : perCodice) {
        const RigaFinitura& riga = d.righe[i];
        if (!riga.prezzo) continue;
        // The slot advances when the code changes, which works only because equal codes are
        // adjacent after the sort. An empty code does not advance it: the lines of the next code
        // join the same slot, which then takes their code.
        if (riga.iva != precedente && !precedente.isEmpty()) ++slot;
        if (slot >= r.slot.size()) codiciInEccesso(d.fattura, riga.iva);
        // The flag keeps the expenses from being added again on the next line of the same code.
        // With "22" in force, expenses of 8 and lines of 50 at "10" and 100 at "22", the slots
        // hold 50 and 108.
        if (!spesePosate && (riga.iva == d.codiceIvaOggi || d.clienteEsente)) {
            r.slot[slot].importo += spese;
            spesePosate = true;
        }
        r.slot[slot].iva = riga.iva;
        r.slot[slot].importo += *TotaleRigaBatch(riga);
        precedente = riga.iva;
    }
    // No priced line carried the code in force, so the expenses open a slot of their own under
    // that code. An exempt customer is left out because its first priced line already takes them,
    // whatever the code.
    if (conSpese && !spesePosate && !d.clienteEsente) {
        if (++slot >= r.slot.size()) codiciInEccesso(d.fattura, d.codiceIvaOggi);
        r.slot[slot] = {d.codiceIvaOggi, spese};
    }

    // The flag starts again with a new meaning: whether one of the rows built below already
    // accounts for the expenses.
    spesePosate = false;
    for (const RiepilogoBatch::Slot& s : r.slot) {
        if (!(s.importo > 0)) continue;
        RigaIvaBatch riga;
        riga.imponibile = s.importo;
        if (s.iva == d.codiceIvaOggi || d.clienteEsente) spesePosate = true;
        const fatture::CodiceIva* codice = codici.trova(s.iva);
        // The tax set here is provisional, at four decimals. The adjustment pass uses it only to
        // rebuild the gross of codes other than the one in force; elsewhere it is computed afresh
        // or set to zero.
        if (!d.clienteEsente && !(codice && codice->esenzione)) {
            riga.imposta = quattro(espressoInCento(codiceComeNumero(s.iva, d.fattura) * riga.imponibile));
            riga.iva = s.iva;
        } else {
            // An exempt row takes its code from the table, or an empty one when the table does not
            // know it.
            riga.iva = codice ? codice->codice : QString();
        }
        if (codice) riga.percentuale = codice->aliquota;
        r.righe.push_back(riga);
    }
    // Reached when no slot gave a row for the expenses, for instance when an exempt customer has
    // expenses but no priced lines. In that case the tax put here is set to zero by the pass
    // below.
    if (conSpese && !spesePosate) {
        if (r.righe.size() >= 4) codiciInEccesso(d.fattura, d.codiceIvaOggi);
        r.righe.push_back({spese, d.codiceIvaOggi, quattro(espressoInCento(spese * d.aliquotaCorrente)), {}});
    }

    // The adjustments on total, signed: the percentage and the row's share
    // of the amount (by the lines' gross) are added.
    const auto rettifica = [&](const Decimal& base) {
        // The fixed amount is shared in proportion to base, and a zero gross gives no share, which
        // also avoids dividing by zero. With base 122, a percentage of -10, an amount of -6 and a
        // gross of 200, the percentage gives 109.80, the share is -3.66 and the result 106.14.
        const Decimal quota = r.totaleIvato.isZero()
                                  ? Decimal(0)
                                  : (d.valuta * base).divide(r.totaleIvato, 4, Decimal::Rounding::HalfEven);
        return RoundTo2Decimals(base + quattro(espressoInCento(d.percentuale * base))) + quota;
    };
    for (RigaIvaBatch& riga : r.righe) {
        if (d.clienteEsente) {
            riga.imponibile = rettifica(riga.imponibile - spese) + spese;
            riga.imposta = Decimal(0);
        } else if (riga.iva != d.codiceIvaOggi) {
            if (codiceEsente(riga.iva, codici)) {
                riga.imponibile = rettifica(riga.imponibile);
                riga.imposta = Decimal(0);
            } else {
                // For another taxable code the adjustment acts on the gross, and the taxable
                // amount is then extracted again. At 10 percent, 100 plus 10 of tax is 110; a
                // percentage of -10 makes it 99.00, which splits into 90.00 and 9.00.
                const Decimal aliquota = codiceComeNumero(riga.iva, d.fattura);
                const Decimal n = rettifica(riga.imponibile + riga.imposta);
                riga.imponibile = n.divide(Decimal(1) + espressoInCento(aliquota), 2);
                riga.imposta = (aliquota * riga.imponibile).divide(Decimal(100), 2);
            }
        } else {
            const Decimal aliquota = codiceComeNumero(riga.iva, d.fattura);
            const Decimal lordo = Decimal(1) + espressoInCento(aliquota);
            // The expenses are taken out before the adjustment and put back after it, so a
            // discount does not reduce them, yet they are taxed. At 22 percent, 110 including 10
            // of expenses leaves 100, or 122 gross; a percentage of -10 gives 109.80, hence 90.00,
            // then 100.00 with the expenses and 22.00 of tax.
            const Decimal n = rettifica(quattro((riga.imponibile - spese) * lordo));
            riga.imponibile = n.divide(lordo, 2) + spese;
            riga.imposta = (aliquota * riga.imponibile).divide(Decimal(100), 2);
        }
        r.totaleImponibile += riga.imponibile;
    }
    for (RigaIvaBatch& riga : r.righe) {
        // Tax is rounded row by row before being summed, so the invoice's tax equals the sum of
        // the amounts shown per row. Rounding the sum instead could differ by a cent.
        riga.imposta = RoundTo2Decimals(riga.imposta);
        r.totaleImposta += riga.imposta;
    }
    r.totale = RoundTo2Decimals(r.totaleImponibile + r.totaleImposta);
    return r;
}

// The deposit is computed order by order, since each order has its own percentage. It starts from
// the lines' discounted prices plus VAT; the expenses and the header's adjustments do not enter.
// For an order at 30 percent with 2 pieces at 50 and VAT 22, the unit gross is 61, the base 122
// and the share 36.60.
Decimal QuotaQac(const std::vector<RigaFinitura>& righe, const QHash<qint64, Decimal>& qacPerOrdine) {
    std::vector<qint64> ordini;
    // An order id of 0 means a line tied to no order. The search keeps each order once, otherwise
    // its share would be counted again for each of its lines.
    for (const RigaFinitura& r : righe)
        if (r.idOrdine != 0 && std::find(ordini.begin(), ordini.end(), r.idOrdine) == ordini.end())
            ordini.push_back(r.idOrdine);
    Decimal qac;
    for (qint64 ordine : ordini) {
        Decimal base;
        for (const RigaFinitura& r : righe) {
            if (r.idOrdine != ordine || !(r.quantita > 0)) continue;
            Decimal aliquota;
            // A code that is not a number counts as a zero rate here, where the VAT summary would
            // raise an error for a taxable row.
            if (!Decimal::tryParse(r.iva.trimmed(), aliquota)) aliquota = Decimal(0);
            const Decimal p = KvaUtils::ApplyCascadeDiscounts(quattro(r.prezzo.value_or(Decimal(0))), r.sconti[0],
                                                              r.sconti[1], r.sconti[2], r.sconti[3]);
            // Unlike TotaleRigaBatch, the discounts act on the unit price and four decimals are
            // kept at each step, so the base can differ slightly from the line totals with VAT
            // added.
            base = quattro(base + quattro(r.quantita * quattro(p + quattro(p * espressoInCento(aliquota)))));
        }
        // An order missing from the hash yields a zero percentage and adds nothing.
        qac = quattro(qac + quattro(espressoInCento(qacPerOrdine.value(ordine) * base)));
    }
    return qac;
}

// A deposit, when present, comes first, is due on the invoice date and is taken off the total
// before the rest is divided. An absent deposit adds no row, while a deposit of zero still adds
// one. With no instalments the result holds the deposit alone or is empty.
std::vector<ScadenzaBatch> CalcolaScadenzeBatch(const QDate& dataFattura, const Decimal& totale,
                                                const TerminiBatch& t, std::optional<Decimal> qac) {
    std::vector<ScadenzaBatch> esito;
    Decimal daDividere = totale;
    if (qac) {
        esito.push_back({dataFattura, *qac});
        daDividere = totale - *qac;
    }
    if (t.numeroRate <= 0) return esito;
    // Remembers where the instalments begin, so that the deposit row stays out of the sum checked
    // below.
    const size_t primaRata = esito.size();
    const Decimal rata = daDividere.divide(Decimal(t.numeroRate), 2);
    const fatture::TerminiPagamento termini{t.giorniPartenza, t.fineMese, t.giorniFissi, t.numeroRate,
                                            t.giorniCadenza, false};
    for (const QDate& data : fatture::DateRate(termini, dataFattura)) esito.push_back({data, rata});
    Decimal somma;
    for (size_t i = primaRata; i < esito.size(); ++i) somma += esito[i].importo;
    const Decimal atteso = RoundTo2Decimals(daDividere);
    // The last instalment absorbs what rounding left over. A total of 136.60 with a deposit of
    // 36.60 leaves 100 in three parts: 33.33 each makes 99.99, so the last becomes 33.34.
    if (t.numeroRate > 1 && somma != atteso) esito.back().importo += atteso - somma;
    return esito;
}

// Debits come first, the invoice total and then one row per due date, followed by the credits for
// revenue, expenses and VAT. The total and the VAT must come from the finished summary, so that
// the ledger agrees with the header.
std::vector<MovimentoBatch> MovimentiContabiliBatch(const DatiContabiliBatch& d) {
    std::vector<MovimentoBatch> m;
    // Credit rows name no customer and have no description; both are left empty and turned into
    // nulls by ColonneMovimenti.
    const auto avere = [&](const QString& conto, const Decimal& importo, const QString& tipo) {
        m.push_back({d.dataFattura, Decimal(0), importo, conto, tipo, {}, {}});
    };
    m.push_back({d.dataFattura, d.totale, Decimal(0), QStringLiteral("05.01"), QStringLiteral("P"), d.cliente,
                 "Fattura nr: " + d.numeroFattura + " del " + d.dataFattura.toString(QStringLiteral("dd/MM/yyyy"))});
    for (const ScadenzaBatch& s : d.scadenze)
        m.push_back({s.data, s.importo, Decimal(0), QStringLiteral("XX.Inc_Prev"), QStringLiteral("E"), d.cliente, {}});
    for (const auto& [conto, importo] : d.ricavi) avere(conto, importo, QStringLiteral("E"));
    if (!d.speseIncasso.isZero()) avere(QStringLiteral("31.13"), d.speseIncasso, QStringLiteral("E"));
    // Transport and packing share one row, written when either differs from zero, while collection
    // expenses have their own account.
    if (!d.speseTrasporto.isZero() || !d.speseImballo.isZero())
        avere(QStringLiteral("31.01"), d.speseTrasporto + d.speseImballo, QStringLiteral("E"));
    // An exempt customer gets no VAT row at all, rather than one with a zero amount.
    if (!d.clienteEsente) avere(QStringLiteral("15.01"), d.iva, QStringLiteral("P"));
    return m;
}

namespace {

QVariant valoreDecimale(const Decimal& d) { return QVariant::fromValue(d); }
// An empty text becomes an invalid QVariant, which Qt treats as null, so that a missing account or
// customer is not passed on as an empty code.
QVariant testoONull(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }

// Read once per run and shared by the invoices, so that they are all judged against the same VAT
// code in force.
struct ContestoFinitura {
    fatture::TabellaCodiciIva codici;
    QString codiceIvaOggi;
    Decimal aliquotaCorrente;
};

// What the finishing writes into one header.
struct TestataFinita {
    int id = 0;
    RiepilogoBatch riepilogo;
};

// The header's columns as arrays, for one update of every invoice.
struct ColonneTestate {
    // One position across these lists is one invoice. They must stay equal in length, because
    // unnest pairs the arrays by position and fills a shorter one with nulls.
    QVariantList id, imponibile, iva, totale;
    std::array<QVariantList, 4> imponibileN, ivaN, percentualeN, importoN;

    void aggiungi(const TestataFinita& t) {
        const RiepilogoBatch& r = t.riepilogo;
        id << t.id;
        imponibile << valoreDecimale(r.totaleImponibile);
        iva << valoreDecimale(r.totaleImposta);
        totale << valoreDecimale(r.totale);
        // Slots without an amount: 0 and "0" (CompletaCampiIva); VAT rows missing: 0.
        for (size_t k = 0; k < 4; ++k) {
            const bool conImporto = r.slot[k].importo > 0;
            imponibileN[k] << valoreDecimale(conImporto ? r.slot[k].importo : Decimal(0));
            ivaN[k] << (conImporto ? r.slot[k].iva : QStringLiteral("0"));
            const bool conRiga = k < r.righe.size();
            // A row whose code is not in the VAT table has no percentage and is written as 0.
            percentualeN[k] << valoreDecimale(conRiga ? r.righe[k].percentuale.value_or(Decimal(0)) : Decimal(0));
            importoN[k] << valoreDecimale(conRiga ? r.righe[k].imposta : Decimal(0));
        }
    }
};

void aggiornaTestate(Connection& db, const ColonneTestate& c) {
    Params p{{"id", c.id}, {"imponibile", c.imponibile}, {"iva", c.iva}, {"totale", c.totale}};
    // The suffixes 1 to 4 build the parameter names used in the statement below. There, the arrays
    // inside unnest and the names in the alias list must keep the same order, or amounts would
    // land in the wrong columns without an error when the types agree.
    for (size_t k = 0; k < 4; ++k) {
        const QString n = QString::number(k + 1);
        p.set("imponibile" + n, c.imponibileN[k]);
        p.set("iva" + n, c.ivaN[k]);
        p.set("percentuale" + n, c.percentualeN[k]);
        p.set("importo" + n, c.importoN[k]);
    }
    db.exec("UPDATE fatture_vendita f SET imponibile = t.imponibile, iva = t.iva, totale = t.totale,"
            " imponibile1 = t.imponibile1, imponibile2 = t.imponibile2, imponibile3 = t.imponibile3,"
            " imponibile4 = t.imponibile4, iva1 = t.iva1, iva2 = t.iva2, iva3 = t.iva3, iva4 = t.iva4,"
            " percentuale_iva1 = t.percentuale1, percentuale_iva2 = t.percentuale2,"
            " percentuale_iva3 = t.percentuale3, percentuale_iva4 = t.percentuale4, importo_iva1 = t.importo1,"
            " importo_iva2 = t.importo2, importo_iva3 = t.importo3, importo_iva4 = t.importo4"
            " FROM unnest(CAST(:id AS integer[]), CAST(:imponibile AS numeric[]), CAST(:iva AS numeric[]),"
            "   CAST(:totale AS numeric[]), CAST(:imponibile1 AS numeric[]), CAST(:imponibile2 AS numeric[]),"
            "   CAST(:imponibile3 AS numeric[]), CAST(:imponibile4 AS numeric[]), CAST(:iva1 AS text[]),"
            "   CAST(:iva2 AS text[]), CAST(:iva3 AS text[]), CAST(:iva4 AS text[]),"
            "   CAST(:percentuale1 AS numeric[]), CAST(:percentuale2 AS numeric[]),"
            "   CAST(:percentuale3 AS numeric[]), CAST(:percentuale4 AS numeric[]), CAST(:importo1 AS numeric[]),"
            "   CAST(:importo2 AS numeric[]), CAST(:importo3 AS numeric[]), CAST(:importo4 AS numeric[]))"
            "   AS t(id, imponibile, iva, totale, imponibile1, imponibile2, imponibile3, imponibile4, iva1, iva2,"
            "   iva3, iva4, percentuale1, percentuale2, percentuale3, percentuale4, importo1, importo2, importo3,"
            "   importo4)"
            " WHERE f.id_fattura_vendita = t.id",
            p);
}

// The ledger rows of every invoice as arrays, for one insert.
struct ColonneMovimenti {
    // One position across the lists is one ledger row, and the invoice id is repeated on each of
    // its rows. A new column needs a matching append in aggiungi and a place in the unnest of
    // scriviMovimenti.
    QVariantList data, dare, avere, conto, tipo, cliente, descrizione, fattura;

    void aggiungi(int idFattura, const std::vector<MovimentoBatch>& movimenti) {
        for (const MovimentoBatch& m : movimenti) {
            data << m.data;
            dare << valoreDecimale(m.dare);
            avere << valoreDecimale(m.avere);
            conto << testoONull(m.conto);
            tipo << m.tipo;
            cliente << testoONull(m.cliente);
            descrizione << testoONull(m.descrizione);
            fattura << idFattura;
        }
    }
};

// The rows written again: what the batch posts. Rows that collected the
// invoice (a payment on the receivable or the instalments, a refund) stay.
void scriviMovimenti(Connection& db, const QVariantList& fatture, int movimento, const ColonneMovimenti& c) {
    // Must run before the insert, since it would otherwise remove the new rows too. A null amount
    // counts as zero in the test: a 05.01 row with 122 in dare is deleted, one with 122 in avere
    // is kept.
    db.exec("DELETE FROM movimenti_contabili WHERE id_fattura_vendita = ANY(CAST(:fatture AS integer[]))"
            " AND NOT ((codice_conto IN ('XX.Inc_Prev', '05.01') AND coalesce(avere, 0) <> 0)"
            "   OR (codice_conto IN ('08.01', '8.30') AND coalesce(dare, 0) <> 0))",
            {{"fatture", fatture}});
    // The rows of the whole batch share one id_movimento_contabile; id_fattura_vendita tells the
    // invoices apart.
    db.exec("INSERT INTO movimenti_contabili (id_movimento_contabile, data_movimento, dare, avere, codice_conto,"
            " tipo_conto, codice_cliente, descrizione_movimento, id_fattura_vendita)"
            " SELECT :movimento, m.data, m.dare, m.avere, m.conto, m.tipo, m.cliente, m.descrizione, m.fattura"
            " FROM unnest(CAST(:data AS date[]), CAST(:dare AS numeric[]), CAST(:avere AS numeric[]),"
            "   CAST(:conto AS text[]), CAST(:tipo AS text[]), CAST(:cliente AS text[]),"
            "   CAST(:descrizione AS text[]), CAST(:fattura AS integer[]))"
            "   AS m(data, dare, avere, conto, tipo, cliente, descrizione, fattura)",
            {{"movimento", movimento},
             {"data", c.data},
             {"dare", c.dare},
             {"avere", c.avere},
             {"conto", c.conto},
             {"tipo", c.tipo},
             {"cliente", c.cliente},
             {"descrizione", c.descrizione},
             {"fattura", c.fattura}});
}

Decimal decimaleRiga(const RowSet& r, int i, int c) { return Campo(r.value(i, c)).asDecimal(); }

// Each invoice's lines, in line order, from one read of all of them.
QHash<int, std::vector<RigaFinitura>> leggiRighe(Connection& db, const QVariantList& fatture) {
    // The gross takes its rate from the article's VAT code, while the iva column is the line's own
    // code. The outer joins keep lines without an article, whose gross is then null. The order by
    // line number matters because the stable sort in the summary preserves it.
    const RowSet r = db.query(
        "SELECT r.id_fattura_vendita, r.prezzo_unitario, r.quantita, r.sconto_1, r.sconto_2, r.sconto_3,"
        " r.sconto_4, btrim(coalesce(r.codice_iva, '')) AS iva, r.id_ordine_cliente,"
        " get_prezzo_scontato(r.prezzo_unitario, r.sconto_1, r.sconto_2, r.sconto_3, r.sconto_4) * r.quantita"
        "   * (1 + ia.iva / 100) AS totale_ivato"
        " FROM fatture_vendita_righe r"
        " LEFT JOIN articoli a ON a.codice_articolo = r.codice_articolo"
        " LEFT JOIN codici_iva ia ON ia.codice_iva = a.codice_iva"
        " WHERE r.id_fattura_vendita = ANY(CAST(:fatture AS integer[]))"
        " ORDER BY r.id_fattura_vendita, r.numero_riga",
        {{"fatture", fatture}});
    // Column positions are looked up once, before the loop, instead of by name for each cell.
    const int cFattura = r.indexOf("id_fattura_vendita"), cPrezzo = r.indexOf("prezzo_unitario"),
              cQuantita = r.indexOf("quantita"), cIva = r.indexOf("iva"), cOrdine = r.indexOf("id_ordine_cliente"),
              cIvato = r.indexOf("totale_ivato"), cSconto = r.indexOf("sconto_1");
    QHash<int, std::vector<RigaFinitura>> esito;
    for (int i = 0; i < r.rowCount(); ++i) {
        RigaFinitura riga;
        // A null price stays absent instead of becoming zero, because the VAT summary leaves out
        // lines without a price.
        if (!r.value(i, cPrezzo).isNull()) riga.prezzo = decimaleRiga(r, i, cPrezzo);
        riga.quantita = decimaleRiga(r, i, cQuantita);
        // The discounts are read by offset from sconto_1, so the four columns must stay adjacent
        // and in this order in the select.
        for (int k = 0; k < 4; ++k) riga.sconti[size_t(k)] = decimaleRiga(r, i, cSconto + k);
        riga.iva = Campo(r.value(i, cIva)).asString();
        if (!r.value(i, cIvato).isNull()) riga.totaleIvato = decimaleRiga(r, i, cIvato);
        riga.idOrdine = Campo(r.value(i, cOrdine)).asLargeInt();
        esito[Campo(r.value(i, cFattura)).asInteger()].push_back(riga);
    }
    return esito;
}

// Revenue per article account of each invoice (priced lines with an article).
QHash<int, std::vector<std::pair<QString, Decimal>>> leggiRicavi(Connection& db, const QVariantList& fatture) {
    // The sums are net of VAT and do not include the header's expenses or adjustments. A line
    // whose article is not in articoli still counts, grouped under a null account. The sort fixes
    // the order in which the revenue rows are posted.
    const RowSet r = db.query(
        "SELECT r.id_fattura_vendita, a.codice_conto,"
        " sum(get_prezzo_scontato(r.quantita * r.prezzo_unitario, r.sconto_1, r.sconto_2, r.sconto_3,"
        "   r.sconto_4)) AS avere"
        " FROM fatture_vendita_righe r LEFT JOIN articoli a ON a.codice_articolo = r.codice_articolo"
        " WHERE r.id_fattura_vendita = ANY(CAST(:fatture AS integer[])) AND r.prezzo_unitario IS NOT NULL"
        "   AND btrim(coalesce(r.codice_articolo, '')) <> ''"
        " GROUP BY r.id_fattura_vendita, a.codice_conto ORDER BY r.id_fattura_vendita, a.codice_conto",
        {{"fatture", fatture}});
    QHash<int, std::vector<std::pair<QString, Decimal>>> esito;
    for (int i = 0; i < r.rowCount(); ++i)
        esito[r.at(i, "id_fattura_vendita").asInteger()].emplace_back(r.at(i, "codice_conto").asString(),
                                                                      r.at(i, "avere").asDecimal());
    return esito;
}

// Keyed by order, as QuotaQac expects, and covering the orders found on the lines of the whole
// batch. A null percentage reads as zero.
QHash<qint64, Decimal> leggiQac(Connection& db, const QVariantList& fatture) {
    const RowSet r = db.query("SELECT o.id_ordine_cliente, coalesce(o.qac_percentuale, 0) AS qac FROM ordini_clienti o"
                              " WHERE o.id_ordine_cliente IN (SELECT id_ordine_cliente FROM fatture_vendita_righe"
                              "   WHERE id_fattura_vendita = ANY(CAST(:fatture AS integer[])))",
                              {{"fatture", fatture}});
    QHash<qint64, Decimal> esito;
    for (int i = 0; i < r.rowCount(); ++i)
        esito.insert(r.at(i, "id_ordine_cliente").asLargeInt(), r.at(i, "qac").asDecimal());
    return esito;
}

// The code in force is the one at db.adesso(), not at the date of each invoice. When MDPrincipale
// is not set, the current code passed on is empty and the current rate is zero.
ContestoFinitura contesto(Connection& db) {
    ContestoFinitura c{fatture::TabellaCodiciIva::carica(db),
                       KvaDBUtils::GetCodiceIvaAllaData(db, db.adesso(),
                                                        MDPrincipale ? MDPrincipale->CodiceIvaCorrente : QString()),
                       MDPrincipale ? MDPrincipale->AliquotaIvaCorrente : Decimal(0)};
    return c;
}

}  // namespace

// Returns the ledger id shared by the rows it wrote, or 0 for an empty list, in which case nothing
// is read or written. The ids should be distinct, since a repeated one would add its ledger rows
// twice. It neither opens nor commits a unit of work, so the caller decides when the two writes
// become final.
int FinalizzaFatture(Connection& db, const QList<int>& fatture) {
    if (fatture.isEmpty()) return 0;
    QVariantList ids;
    for (int id : fatture) ids << id;
    const ContestoFinitura ctx = contesto(db);
    // The outer joins keep an invoice that has no payment terms or no matching customer; an inner
    // join would drop it from the finishing.
    const RowSet testate = db.query(
        "SELECT f.id_fattura_vendita, f.numero_fattura, f.data_fattura, f.codice_soggetto,"
        " coalesce(f.spese_trasporto, 0) AS spese_trasporto, coalesce(f.spese_imballo, 0) AS spese_imballo,"
        " coalesce(f.spese_incasso, 0) AS spese_incasso,"
        " coalesce(f.sc_maggior_percentuale_su_totale, 0) AS sc_maggior_percentuale_su_totale,"
        " coalesce(f.sc_maggior_valuta_su_totale, 0) AS sc_maggior_valuta_su_totale,"
        " t.numero_rate, t.giorni_partenza, t.giorni_fissi, t.giorni_cadenza, t.fine_mese, t.prevede_qac,"
        " c.non_soggetto_iva, c.data_esenzione, c.data_inizio_esenzione, c.data_fine_esenzione"
        " FROM fatture_vendita f"
        " LEFT JOIN termini_pagamento t ON t.codice_termine_pagamento = f.codice_termine_pagamento"
        " LEFT JOIN clienti_fornitori c ON c.codice_soggetto = f.codice_soggetto"
        " WHERE f.id_fattura_vendita = ANY(CAST(:fatture AS integer[]))",
        {{"fatture", ids}});
    QHash<int, int> rigaTestata;
    // Becomes true when at least one invoice's terms provide for the deposit; otherwise the query
    // for the order percentages is spared.
    bool conQac = false;
    for (int i = 0; i < testate.rowCount(); ++i) {
        rigaTestata.insert(testate.at(i, "id_fattura_vendita").asInteger(), i);
        conQac = conQac || testate.at(i, "prevede_qac").asBoolean();
    }
    const QHash<int, std::vector<RigaFinitura>> righe = leggiRighe(db, ids);
    const QHash<int, std::vector<std::pair<QString, Decimal>>> ricavi = leggiRicavi(db, ids);
    const QHash<qint64, Decimal> qac = conQac ? leggiQac(db, ids) : QHash<qint64, Decimal>();
    const int movimento = KvaDBUtils::GetNextIdMovimentoContabile(db);

    ColonneTestate colonneTestate;
    ColonneMovimenti colonneMovimenti;
    for (int id : fatture) {
        const int i = rigaTestata.value(id, -1);
        // An id without a header is passed over, and no totals or ledger rows are computed for it.
        if (i < 0) continue;
        const QDate dataFattura = testate.at(i, "data_fattura").asDate();
        // The header stores a discount as positive; the batch adds signed values.
        DatiRiepilogoBatch dati;
        dati.fattura = testate.at(i, "numero_fattura").asString();
        dati.righe = righe.value(id);
        dati.speseTrasporto = testate.at(i, "spese_trasporto").asDecimal();
        dati.speseImballo = testate.at(i, "spese_imballo").asDecimal();
        dati.speseIncasso = testate.at(i, "spese_incasso").asDecimal();
        // A stored discount of 10 becomes -10 here, which is the sign the adjustment in the
        // summary adds.
        dati.percentuale = -testate.at(i, "sc_maggior_percentuale_su_totale").asDecimal();
        dati.valuta = -testate.at(i, "sc_maggior_valuta_su_totale").asDecimal();
        dati.codiceIvaOggi = ctx.codiceIvaOggi;
        dati.aliquotaCorrente = ctx.aliquotaCorrente;
        dati.clienteEsente = ClienteEsenteBatch(testate.at(i, "non_soggetto_iva").asBoolean(),
                                                testate.at(i, "data_esenzione").asDate(),
                                                testate.at(i, "data_inizio_esenzione").asDate(),
                                                testate.at(i, "data_fine_esenzione").asDate(), dataFattura);
        TestataFinita finita{id, CalcolaRiepilogoIvaBatch(dati, ctx.codici)};

        TerminiBatch termini{testate.at(i, "numero_rate").asInteger(), testate.at(i, "giorni_partenza").asInteger(),
                             testate.at(i, "giorni_fissi").asInteger(), testate.at(i, "giorni_cadenza").asInteger(),
                             testate.at(i, "fine_mese").asBoolean()};
        // Terms without a deposit must give nullopt and not zero, because CalcolaScadenzeBatch
        // would turn a zero into a due date of its own.
        const std::optional<Decimal> quotaQac =
            testate.at(i, "prevede_qac").asBoolean() ? std::optional<Decimal>(QuotaQac(dati.righe, qac)) : std::nullopt;

        DatiContabiliBatch contabili;
        contabili.cliente = testate.at(i, "codice_soggetto").asString();
        contabili.numeroFattura = dati.fattura;
        contabili.dataFattura = dataFattura;
        // The same total goes to the header, the receivable row and the due dates, so the three
        // start from one figure.
        contabili.totale = finita.riepilogo.totale;
        contabili.iva = finita.riepilogo.totaleImposta;
        contabili.speseIncasso = dati.speseIncasso;
        contabili.speseTrasporto = dati.speseTrasporto;
        contabili.speseImballo = dati.speseImballo;
        contabili.clienteEsente = dati.clienteEsente;
        contabili.scadenze = CalcolaScadenzeBatch(dataFattura, finita.riepilogo.totale, termini, quotaQac);
        contabili.ricavi = ricavi.value(id);
        colonneMovimenti.aggiungi(id, MovimentiContabiliBatch(contabili));
        colonneTestate.aggiungi(finita);
    }
    // Both writes wait until the loop has gone through the whole list, so one invoice with a bad
    // VAT code stops the batch before either begins.
    scriviMovimenti(db, ids, movimento, colonneMovimenti);
    aggiornaTestate(db, colonneTestate);
    return movimento;
}

}  // namespace creazioneFatture
