/*
 * Checks the arithmetic of an invoice in memory, without a database: the amount and tax of a line,
 * the summary by VAT code with discounts and expenses, the exemption of a customer at a date, and
 * the printed form of discounts. Small helpers build the table of codes and the input;
 * CalcolaRiepilogoIva turns them into rows sorted by code, plus the header's slots. Amounts are
 * written as text and compared as exact Decimals, so a difference of one cent fails a test.
 */
#include "db/KvaUtilsPuri.h"
#include "invoicing/CalcoliFattura.h"
#include <gtest/gtest.h>

using namespace fatture;

namespace {

// Built from text because a double could not hold 19.99 or 1.0001 exactly.
Decimal dc(const char* t) { return Decimal(t); }

// Each entry is the code, its rate and whether it is exempt. Only codes listed here have a rate,
// so a test that needs another taxed code adds it to its own copy.
TabellaCodiciIva codiciFattura() {
    TabellaCodiciIva t;
    t.aggiungi({"22", dc("22"), false});
    t.aggiungi({"10", dc("10"), false});
    t.aggiungi({"E15", dc("0"), true});
    t.aggiungi({"N41", dc("0"), true});
    return t;
}

// With the default quantity of 1 the price is also the line's taxable amount, which keeps the
// summary cases easy to follow.
RigaImporto riga(const char* prezzo, const char* iva, const char* quantita = "1") {
    RigaImporto r;
    r.prezzo = dc(prezzo);
    r.quantita = dc(quantita);
    r.iva = iva;
    return r;
}

DatiRiepilogo dati(std::vector<RigaImporto> righe) {
    DatiRiepilogo d;
    d.righe = std::move(righe);
    // The current code is the one that expenses fall under, so transport and packing below land on
    // 22 unless the customer is exempt.
    d.codiceIvaCorrente = "22";
    return d;
}

struct AttesaRiga {
    const char* imponibile;
    const char* iva;
    const char* imposta;
};

void verificaRighe(const Riepilogo& r, const std::vector<AttesaRiga>& attese, const char* caso) {
    // Stops before the loop, which would otherwise read past the end of the shorter list. It
    // leaves only this helper, and the calling test goes on to its other checks.
    ASSERT_EQ(r.righe.size(), attese.size()) << caso;
    for (size_t i = 0; i < attese.size(); ++i) {
        EXPECT_EQ(r.righe[i].imponibile, dc(attese[i].imponibile))
            << caso << " riga " << i << ": " << r.righe[i].imponibile.toString().toStdString();
        EXPECT_EQ(r.righe[i].iva, attese[i].iva) << caso << " riga " << i;
        EXPECT_EQ(r.righe[i].imposta, dc(attese[i].imposta))
            << caso << " riga " << i << ": " << r.righe[i].imposta.toString().toStdString();
    }
}

}  // namespace

TEST(CalcoliFattura, ImportoEImpostaDellaRiga) {
    const TabellaCodiciIva codici = codiciFattura();
    // 1.0001 x 10,000 = 10,001, and half of it is 5,000.50. A price rounded to cents before
    // multiplying would give 5,000.00.
    RigaImporto r = riga("1.0001", "22", "10000");
    r.sconti[0] = dc("50");
    EXPECT_EQ(*TotaleRiga(r), dc("5000.50"));
    EXPECT_EQ(ImpostaRiga(dc("5000.50"), "22", codici, false), dc("1100.11"));
    // The four discounts apply one after the other, each on what the previous one left. Added
    // together as 18% they would give 49.18 instead.
    r.sconti = {dc("10"), dc("5"), dc("2"), dc("1")};
    r.prezzo = dc("19.99");
    r.quantita = dc("3");
    EXPECT_EQ(*TotaleRiga(r), dc("49.75"));   // 59.97 -10% -5% -2% -1%, four decimals a step: 49.7464
    EXPECT_EQ(ImpostaRiga(dc("100"), "n41", codici, false), Decimal(0));   // exempt code, any case
    EXPECT_EQ(ImpostaRiga(dc("100"), "22", codici, true), Decimal(0));     // exempt customer
    EXPECT_EQ(ImpostaRiga(dc("100"), "", codici, false), Decimal(0));
    // A line without a price has no total at all, which is different from a total of zero.
    r.prezzo.reset();
    EXPECT_FALSE(TotaleRiga(r).has_value());
}

TEST(CalcoliFattura, RiepilogoIvaCasiTipici) {
    const TabellaCodiciIva codici = codiciFattura();
    struct Caso {
        const char* nome;
        DatiRiepilogo dati;
        std::vector<AttesaRiga> righe;
        const char* totale;
        const char* sconti;   // the discounts on total as a taxable amount
    };
    std::vector<Caso> casi;
    {
        DatiRiepilogo d = dati({riga("100", "22")});
        d.scontoPercentuale = dc("10");
        casi.push_back({"10% su 100 al 22", d, {{"90.00", "22", "19.80"}}, "109.80", "10.00"});
    }
    {
        DatiRiepilogo d = dati({riga("100", "22"), riga("50", "10")});
        // The 15 is shared in proportion to the taxable amounts, 10 on the 100 and 5 on the 50,
        // and the tax is computed on what remains. The rows come out by code, 10 before 22,
        // whatever order the lines had.
        d.scontoValuta = dc("15");
        casi.push_back({"sconti/magg 15", d, {{"45.00", "10", "4.50"}, {"90.00", "22", "19.80"}}, "159.30", "15.00"});
    }
    {
        DatiRiepilogo d = dati({riga("100", "22"), riga("50", "10")});
        d.speseTrasporto = dc("10");
        casi.push_back({"trasporto nel 22", d, {{"50.00", "10", "5.00"}, {"110.00", "22", "24.20"}}, "189.20", "0"});
    }
    {
        DatiRiepilogo d = dati({riga("50", "10")});
        // No line is at 22, so the expense opens a row of its own: 5 plus 1.10 of tax.
        d.speseImballo = dc("5");
        casi.push_back({"imballo apre il 22", d, {{"50.00", "10", "5.00"}, {"5.00", "22", "1.10"}}, "61.10", "0"});
    }
    {
        DatiRiepilogo d = dati({riga("100", "22")});
        // The stamp duty goes under E15, not under the current code, and so bears no tax.
        d.speseBolli = dc("2");
        casi.push_back({"bolli", d, {{"100.00", "22", "22.00"}, {"2", "E15", "0"}}, "124.00", "0"});
    }
    {
        DatiRiepilogo d = dati({riga("100", "22"), riga("30", "10")});
        d.clienteEsente = true;
        // For an exempt customer the transport joins the first row in code order, here 30 + 10 =
        // 40 under code 10, and no row bears tax.
        d.speseTrasporto = dc("10");
        casi.push_back({"cliente esente", d, {{"40.00", "10", "0"}, {"100.00", "22", "0"}}, "140.00", "0"});
    }
    {
        DatiRiepilogo d = dati({});
        d.clienteEsente = true;
        // With no row to join, the transport falls back on the current code 22, still without tax.
        d.speseTrasporto = dc("10");
        casi.push_back({"esente senza righe", d, {{"10.00", "22", "0"}}, "10.00", "0"});
    }
    {
        DatiRiepilogo d = dati({riga("100", "22")});
        d.scontoValuta = dc("-10");   // a negative amount is a surcharge
        casi.push_back({"maggiorazione", d, {{"110.00", "22", "24.20"}}, "134.20", "-10.00"});
    }
    {
        DatiRiepilogo d = dati({riga("100", "22")});
        d.scontoValuta = dc("15");   // a taxable amount: its tax goes with it
        casi.push_back({"sconti/magg 15 su 100 al 22", d, {{"85.00", "22", "18.70"}}, "103.70", "15.00"});
    }
    {
        DatiRiepilogo d = dati({riga("100", "22"), riga("20", "E15")});
        d.clienteEsente = true;
        d.speseBolli = dc("2");
        // E15 holds 20 + 2 = 22 before the discount. The 10% takes 10 from the first row and 2.20
        // from this one, 12.20 in all.
        d.scontoPercentuale = dc("10");   // the stamp-duty row takes its share too
        casi.push_back({"esente con bolli", d, {{"90.00", "22", "0"}, {"19.80", "E15", "0"}}, "109.80", "12.20"});
    }
    {
        // A row without code joins the slot of the next code.
        DatiRiepilogo d = dati({riga("10", ""), riga("100", "22")});
        // The empty code sorts first, so its 10 is added to the 100 at 22 and taxed with it.
        casi.push_back({"riga senza codice", d, {{"110.00", "22", "24.20"}}, "134.20", "0"});
    }
    for (const Caso& c : casi) {
        const Riepilogo r = CalcolaRiepilogoIva(c.dati, codici);
        verificaRighe(r, c.righe, c.nome);
        EXPECT_EQ(r.totale(), dc(c.totale)) << c.nome << ": " << r.totale().toString().toStdString();
        EXPECT_EQ(r.totaleSconti, dc(c.sconti)) << c.nome << ": " << r.totaleSconti.toString().toStdString();
        EXPECT_FALSE(r.codiciInEccesso) << c.nome;
    }
}

TEST(CalcoliFattura, SlotDiTestataEBolliSuRigaE15) {
    const TabellaCodiciIva codici = codiciFattura();
    // The line has a code, 01, but no price. It takes the header's first slot without leaving an
    // amount or a code there, which pushes 22 and E15 one place on.
    RigaImporto senzaPrezzo = riga("1", "01");
    senzaPrezzo.prezzo.reset();
    DatiRiepilogo d = dati({senzaPrezzo, riga("100", "22"), riga("20", "E15")});
    d.speseBolli = dc("2");
    const Riepilogo r = CalcolaRiepilogoIva(d, codici);
    // The unpriced row sorts first: slot 1 stays empty at 0.
    EXPECT_TRUE(r.testata[0].scritto);
    EXPECT_EQ(r.testata[0].imponibile, Decimal(0));
    EXPECT_TRUE(r.testata[0].iva.isEmpty());
    EXPECT_EQ(r.testata[1].iva, "22");
    EXPECT_EQ(r.testata[2].iva, "E15");
    EXPECT_FALSE(r.testata[3].scritto);
    // The list of rows leaves the empty slot out, so its positions do not match those of the
    // header. The stamp duty of 2 joins the existing 20 under E15.
    verificaRighe(r, {{"100.00", "22", "22.00"}, {"22", "E15", "0"}}, "bolli su E15");
}

TEST(CalcoliFattura, QuintoCodiceIvaNonEntraInTestata) {
    TabellaCodiciIva codici = codiciFattura();
    // With these the invoice has five codes, one more than the header's four slots. In code order
    // they are 04, 05, 10, 22 and N41, so the fourth slot holds 22 and N41 stays out. The flag
    // reports this, while the list of rows keeps all five.
    codici.aggiungi({"04", dc("4"), false});
    codici.aggiungi({"05", dc("5"), false});
    const Riepilogo r = CalcolaRiepilogoIva(
        dati({riga("1", "04"), riga("1", "05"), riga("1", "10"), riga("1", "22"), riga("1", "N41")}), codici);
    EXPECT_TRUE(r.codiciInEccesso);
    EXPECT_EQ(r.testata[3].iva, "22");
    EXPECT_EQ(r.righe.size(), 5U);
}

TEST(CalcoliFattura, EsenzioneDelClienteAllaData) {
    const QDate data(2026, 3, 15);
    struct Caso {
        bool nonSoggetto, datata;
        QDate inizio, fine;
        bool esente;
    };
    // Without the dated flag the dates play no part. With it the date must lie strictly between
    // the two: an exemption starting or ending on 15 March does not hold on that day, and a
    // missing end date does not mean without end.
    for (const Caso& c : {Caso{false, false, {}, {}, false}, Caso{true, false, {}, {}, true},
                          Caso{true, true, QDate(2026, 1, 1), QDate(2026, 12, 31), true},
                          Caso{true, true, QDate(2026, 3, 15), QDate(2026, 12, 31), false},
                          Caso{true, true, QDate(2026, 1, 1), QDate(2026, 3, 15), false},
                          Caso{true, true, QDate(2026, 1, 1), {}, false}}) {
        EsenzioneCliente e{c.nonSoggetto, "", c.datata, c.inizio, c.fine};
        EXPECT_EQ(ClienteEsente(e, data), c.esente) << c.inizio.toString().toStdString();
    }
    // The code is trimmed before it is judged, so blanks alone are no code. A customer already
    // marked as not subject does not count here, even with a code.
    EXPECT_TRUE(ClienteConCodiceEsenzione({false, " DI01 ", false, {}, {}}));
    EXPECT_FALSE(ClienteConCodiceEsenzione({true, "DI01", false, {}, {}}));
    EXPECT_FALSE(ClienteConCodiceEsenzione({false, "  ", false, {}, {}}));
    // 10% of 123.45 is 12.345, and with the fixed 5 it makes 17.345, rounded to 17.35.
    EXPECT_EQ(TotaleScontoMaggiorazione(dc("10"), dc("5"), dc("123.45")), dc("17.35"));
}

TEST(CalcoliFattura, TestoScontiStampato) {
    struct Caso {
        std::array<const char*, 4> sconti;
        const char* testo;
    };
    // The text stops at the first zero, so 10, 5, 0, 3 prints as 10+5 and a leading zero leaves it
    // empty, whatever follows. Trailing zeros are dropped, as in 12.50.
    for (const Caso& c : {Caso{{"10", "5", "2", "1"}, "10+5+2+1"}, Caso{{"10", "5", "0", "3"}, "10+5"},
                          Caso{{"10", "0", "5", "0"}, "10"}, Caso{{"0", "5", "0", "0"}, ""},
                          Caso{{"12.50", "0", "0", "0"}, "12.5"}}) {
        std::array<Decimal, 4> s{dc(c.sconti[0]), dc(c.sconti[1]), dc(c.sconti[2]), dc(c.sconti[3])};
        EXPECT_EQ(KvaUtils::TestoSconti(s), c.testo);
    }
}
