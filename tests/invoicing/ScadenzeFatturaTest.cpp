/*
 * Checks how an invoice total is split into due dates. The helpers build one DatiScadenze from an
 * invoice date, a total and payment terms; the tests vary it, pass it to CalcolaScadenze and
 * compare dates and amounts to the cent. The result is optional: no value means that no due dates
 * are calculated, while an empty list means terms with no instalments. Further tests cover the
 * share due on delivery, split payment of VAT, and the batch calculation, which takes its own
 * terms and returns a plain list.
 */
#include "invoicing/ScadenzeFattura.h"
#include "invoicing/creazione/FinalizzaFatture.h"
#include <gtest/gtest.h>

using namespace fatture;

namespace {

// The invoice date and today are nine months apart on purpose: a due date taken from the wrong one
// of the two cannot match by chance.
DatiScadenze fattura(const TerminiPagamento& t, const char* totale = "1000.00") {
    DatiScadenze d;
    d.dataFattura = QDate(2026, 3, 15);
    d.totaleFattura = Decimal(totale);
    d.termini = t;
    d.oggi = QDate(2026, 12, 17);
    return d;
}

// The values go into TerminiPagamento by position, so this call must follow the order of its
// fields. Tests of the on-delivery share set prevedeQac afterwards.
TerminiPagamento termini(int partenza, bool fineMese, int fissi, int rate, int cadenza) {
    return TerminiPagamento{partenza, fineMese, fissi, rate, cadenza, false};
}

}  // namespace

TEST(ScadenzeFattura, RateDaiTermini) {
    struct Caso {
        const char* nome;
        TerminiPagamento termini;
        std::vector<std::pair<QDate, const char*>> attese;
    };
    // From 15 March, 30 days lead to 14 April and month end to 30 April; 10 fixed days then give
    // 10 May. Without month end the fixed days count again at each step: 15 March + 30 + 5 is 19
    // April, and 19 April + 30 + 5 is 24 May. Amounts are rounded to the cent and the last
    // instalment takes the difference, 1000.00 − 2 × 333.33 = 333.34. Zero instalments must give
    // an empty list, not a missing result.
    const std::vector<Caso> casi{
        {"fine mese",
         termini(30, true, 0, 3, 30),
         {{QDate(2026, 4, 30), "333.33"}, {QDate(2026, 5, 31), "333.33"}, {QDate(2026, 6, 30), "333.34"}}},
        {"fine mese giorni fissi",
         termini(30, true, 10, 3, 30),
         {{QDate(2026, 5, 10), "333.33"}, {QDate(2026, 6, 10), "333.33"}, {QDate(2026, 7, 10), "333.34"}}},
        {"data fattura",
         termini(30, false, 5, 3, 30),
         {{QDate(2026, 4, 19), "333.33"}, {QDate(2026, 5, 24), "333.33"}, {QDate(2026, 6, 28), "333.34"}}},
        {"rimessa diretta", termini(0, false, 0, 1, 0), {{QDate(2026, 3, 15), "1000.00"}}},
        // A cadence under 30 days moves by its days: three distinct due dates, not three on 30 April.
        {"fine mese cadenza breve",
         termini(30, true, 0, 3, 15),
         {{QDate(2026, 4, 30), "333.33"}, {QDate(2026, 5, 15), "333.33"}, {QDate(2026, 5, 30), "333.34"}}},
        {"fine mese cadenza breve giorni fissi",
         termini(30, true, 10, 3, 10),
         {{QDate(2026, 5, 10), "333.33"}, {QDate(2026, 5, 20), "333.33"}, {QDate(2026, 5, 30), "333.34"}}},
        {"nessuna rata", termini(30, true, 0, 0, 0), {}},
    };
    for (const Caso& c : casi) {
        const auto s = CalcolaScadenze(fattura(c.termini));
        // These two checks stop the test on failure, because the loop below dereferences the
        // optional and indexes both lists up to the expected size.
        ASSERT_TRUE(s.has_value()) << c.nome;
        ASSERT_EQ(s->size(), c.attese.size()) << c.nome;
        for (size_t i = 0; i < c.attese.size(); ++i) {
            EXPECT_EQ((*s)[i].data, c.attese[i].first) << c.nome << " " << i;
            EXPECT_EQ((*s)[i].importo, Decimal(c.attese[i].second)) << c.nome << " " << i;
        }
    }
}

// The on-delivery share is in cents and the instalments take the rest: the
// due dates add up to the invoice total.
TEST(ScadenzeFattura, QuotaAllaConsegnaDegliOrdini) {
    struct Caso {
        const char *prezzo, *quantita, *totale;
        int rate;
        std::vector<const char*> attese;   // the on-delivery share first
    };
    // First case: 5 × 100 plus 22 % is 610.00, 30 % of it is 183.00, and the remaining 927.00
    // makes two instalments of 463.50. Second case: 333.33 plus 22 % is 406.6626, whose 30 %
    // rounds to 122.00. In the third the rest, 284.66, divided by three rounds up to 94.89, so the
    // last instalment is the smaller one, 94.88.
    for (const Caso& c : {Caso{"100", "5", "1110.00", 2, {"183.00", "463.50", "463.50"}},
                          Caso{"333.33", "1", "406.66", 1, {"122.00", "284.66"}},
                          Caso{"333.33", "1", "406.66", 3, {"122.00", "94.89", "94.89", "94.88"}}}) {
        TerminiPagamento t = termini(30, true, 0, c.rate, 30);
        t.prevedeQac = true;
        DatiScadenze d = fattura(t, c.totale);
        RigaScadenze r;
        r.idOrdineCliente = 7;
        r.quantita = Decimal(c.quantita);
        r.prezzo = Decimal(c.prezzo);
        r.iva = "22";
        d.righe = {r};
        // d.righe already holds its own copy of the row for order 7, so r can be changed and added
        // again.
        r.idOrdineCliente = 0;   // a row of no order counts for nothing
        d.righe.push_back(r);
        d.qacPercentuale.insert(7, Decimal(30));
        const auto s = CalcolaScadenze(d);
        ASSERT_TRUE(s.has_value()) << c.totale;
        ASSERT_EQ(s->size(), c.attese.size()) << c.totale;
        // The on-delivery share comes first and falls due on the invoice date itself, whatever the
        // month-end terms say about the instalments.
        EXPECT_EQ((*s)[0].data, d.dataFattura);
        Decimal somma;
        for (size_t i = 0; i < s->size(); ++i) {
            EXPECT_EQ((*s)[i].importo, Decimal(c.attese[i])) << c.totale << " " << i;
            somma += (*s)[i].importo;
        }
        EXPECT_EQ(somma, Decimal(c.totale));
    }
}

// Each order's share is its percentage of its own rows, whatever order the rows come in.
TEST(ScadenzeFattura, QuotaAllaConsegnaDiPiuOrdini) {
    struct Riga {
        int ordine;
        const char *quantita, *prezzo, *sconto, *iva;
    };
    TerminiPagamento t = termini(30, true, 0, 1, 30);
    t.prevedeQac = true;
    DatiScadenze d = fattura(t, "500.00");
    // The rows of orders 7 and 8 alternate, so a calculation that only groups neighbouring rows
    // would fail. The last two rows, one with quantity 0 and one with no price, must add nothing
    // to order 8.
    for (const Riga& x : {Riga{7, "2", "100", "0", "22"}, Riga{8, "3", "10", "0", "N41"},
                          Riga{7, "1", "50", "10", "10"}, Riga{8, "0", "999", "0", "22"},
                          Riga{8, "1", nullptr, "0", "22"}}) {
        RigaScadenze r;
        r.idOrdineCliente = x.ordine;
        r.quantita = Decimal(x.quantita);
        // A null price leaves the field as RigaScadenze creates it, which stands for a row without
        // a price.
        if (x.prezzo) r.prezzo = Decimal(x.prezzo);
        r.sconti[0] = Decimal(x.sconto);
        r.iva = x.iva;
        d.righe.push_back(r);
    }
    d.qacPercentuale.insert(7, Decimal(30));
    d.qacPercentuale.insert(8, Decimal(50));
    const auto s = CalcolaScadenze(d);
    ASSERT_TRUE(s.has_value());
    // Both orders share a single on-delivery due date; the second entry is the one instalment.
    // Order 7 gives 30 % of 293.50, that is 88.05, and order 8 gives 50 % of 30, that is 15.00.
    ASSERT_EQ(s->size(), 2u);
    // 30% of 2 × 122 + 49.50, and 50% of 3 × 10 (a code that is no rate counts 0).
    EXPECT_EQ((*s)[0].importo, Decimal("103.05"));
    // The instalment is what the share leaves of the invoice total, 500.00 − 103.05, and not a sum
    // of the rows.
    EXPECT_EQ((*s)[1].importo, Decimal("396.95"));
}

// A deposit invoice ignores its terms: three instalments from 60 days become one due date, today,
// for the whole total. An interest invoice, blocked due dates and missing terms each give no
// result. The type and the block are put back before the next check, so that only one cause is at
// work at a time.
TEST(ScadenzeFattura, AccontoInteressiEBlocchi) {
    DatiScadenze d = fattura(termini(60, true, 0, 3, 30), "250.00");
    d.tipo = TipoFattura::Acconto;
    const auto acconto = CalcolaScadenze(d);
    ASSERT_TRUE(acconto.has_value());
    ASSERT_EQ(acconto->size(), 1U);
    EXPECT_EQ(acconto->front().data, d.oggi);
    EXPECT_EQ(acconto->front().importo, Decimal("250.00"));
    d.tipo = TipoFattura::Interessi;
    EXPECT_FALSE(CalcolaScadenze(d).has_value());
    d.tipo = TipoFattura::Ordinaria;
    d.scadenzeBloccate = true;
    EXPECT_FALSE(CalcolaScadenze(d).has_value());
    d.scadenzeBloccate = false;
    d.termini.reset();
    EXPECT_FALSE(CalcolaScadenze(d).has_value());
}

// The batch run's due dates take the same dates: a short cadence at month end
// gives distinct days there too.
TEST(ScadenzeFattura, CadenzaBreveNellaCreazioneFatture) {
    creazioneFatture::TerminiBatch t;
    t.numeroRate = 3;
    t.giorniPartenza = 30;
    t.fineMese = true;
    t.giorniCadenza = 15;
    // The result is a plain list here, not an optional. Only the dates are compared: 30 April,
    // then 15 days later twice.
    const auto s = creazioneFatture::CalcolaScadenzeBatch(QDate(2026, 3, 15), Decimal("100.00"), t, std::nullopt);
    ASSERT_EQ(s.size(), 3U);
    EXPECT_EQ(s[0].data, QDate(2026, 4, 30));
    EXPECT_EQ(s[1].data, QDate(2026, 5, 15));
    EXPECT_EQ(s[2].data, QDate(2026, 5, 30));
}

// "S — Scissione dei pagamenti": the customer pays the taxable only, so the
// due dates share the total less its VAT (the deposit invoice's one due date
// too, and the on-delivery share is of the net).
TEST(ScadenzeFattura, ScissioneDeiPagamentiSoloImponibile) {
    // The code alone decides, and a null value counts as ordinary VAT.
    EXPECT_TRUE(ScissionePagamenti(QStringLiteral("S")));
    EXPECT_FALSE(ScissionePagamenti(QStringLiteral("I")));
    EXPECT_FALSE(ScissionePagamenti(QVariant()));

    DatiScadenze d = fattura(termini(30, true, 0, 2, 30), "1220.00");
    // With code S the VAT is taken off the amount to share: 1220.00 − 220.00 = 1000.00, in two
    // halves.
    ImpostaScissionePagamenti(d, QStringLiteral("S"), Decimal("220.00"));
    auto s = CalcolaScadenze(d);
    ASSERT_TRUE(s.has_value());
    ASSERT_EQ(s->size(), 2U);
    EXPECT_EQ((*s)[0].importo, Decimal("500.00"));
    EXPECT_EQ((*s)[1].importo, Decimal("500.00"));

    d.tipo = TipoFattura::Acconto;
    s = CalcolaScadenze(d);
    ASSERT_TRUE(s.has_value());
    ASSERT_EQ(s->size(), 1U);
    EXPECT_EQ(s->front().importo, Decimal("1000.00"));

    d.tipo = TipoFattura::Ordinaria;
    // The same data now becomes an ordinary invoice with one instalment and a share on delivery.
    // Its row is worth 5 × 200 = 1000.00 before VAT.
    d.termini->numeroRate = 1;
    d.termini->prevedeQac = true;
    RigaScadenze r;
    r.idOrdineCliente = 7;
    r.quantita = Decimal(5);
    r.prezzo = Decimal(200);
    r.iva = "22";
    d.righe = {r};
    d.qacPercentuale.insert(7, Decimal(30));
    s = CalcolaScadenze(d);
    ASSERT_TRUE(s.has_value());
    ASSERT_EQ(s->size(), 2U);
    EXPECT_EQ((*s)[0].importo, Decimal("300.00"));   // 30 % of 1000.00, not of 1220.00
    EXPECT_EQ((*s)[1].importo, Decimal("700.00"));

    // Setting another code must undo the earlier reduction: the VAT amount is passed again but no
    // longer subtracted, and the full 1220.00 falls due.
    ImpostaScissionePagamenti(d, QStringLiteral("I"), Decimal("220.00"));
    d.righe.clear();
    d.termini->prevedeQac = false;
    s = CalcolaScadenze(d);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->front().importo, Decimal("1220.00"));
}
