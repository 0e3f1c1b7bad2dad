/*
 * Checks the calculations that complete a batch of invoices, with no database involved: VAT
 * summary, due dates, qac share and ledger rows. Small builders fill the input structs, and the
 * tests then change single fields to set up a case. Results are flattened into short strings or
 * compared field by field, so a failure shows the wrong figure. Each calculation gets hand-written
 * input, not the output of another, so the tests can run in any order.
 */
#include "invoicing/creazione/FinalizzaFatture.h"
#include "db/Errors.h"
#include <gtest/gtest.h>

using namespace creazioneFatture;

namespace {

// The numeric codes double as their own rate, so "04" gives 4 %. N41 carries rate 0 and is the one
// entry with the flag set.
fatture::TabellaCodiciIva codiciFinitura() {
    fatture::TabellaCodiciIva t;
    for (const char* c : {"04", "05", "10", "20", "22"}) t.aggiungi({c, Decimal(c), false});
    t.aggiungi({"N41", Decimal(0), true});
    return t;
}

// Without ivato the row keeps its default totaleIvato, and the expected figures follow from
// quantity, price and rate alone.
RigaFinitura rigaFinitura(const char* quantita, const char* prezzo, const char* iva, const char* ivato = nullptr) {
    RigaFinitura r;
    r.quantita = Decimal(quantita);
    r.prezzo = Decimal(prezzo);
    r.iva = iva;
    if (ivato) r.totaleIvato = Decimal(ivato);
    return r;
}

// The number 7 reappears in the expected error texts. codiceIvaOggi and aliquotaCorrente describe
// the same rate and must change together.
DatiRiepilogoBatch riepilogoDi(std::vector<RigaFinitura> righe) {
    DatiRiepilogoBatch d;
    d.fattura = "7";
    d.righe = std::move(righe);
    d.codiceIvaOggi = "22";
    d.aliquotaCorrente = Decimal(22);
    return d;
}

// Normalizing drops trailing zeros, so 5.00 reads as 5 and the comparison ignores scale. Row order
// stays part of the result.
QString righeIva(const RiepilogoBatch& r) {
    QStringList s;
    for (const RigaIvaBatch& riga : r.righe)
        s << riga.iva + ":" + riga.imponibile.normalized().toString() + ":" + riga.imposta.normalized().toString();
    return s.join(' ');
}

}  // namespace

TEST(RiepilogoIvaBatch, SlotPerCodiceSpeseSulCodiceInVigoreERettificheConSegno) {
    struct Caso {
        const char* nome;
        DatiRiepilogoBatch dati;
        const char* righe;     // code:taxable:tax of each VAT row
        const char* totale;
        const char* slot2;     // iva2:imponibile2
    };
    std::vector<Caso> casi;
    {
        // The 22 row is entered first but expected second, so input order does not decide the
        // slots. The charges of 12 join the taxable 100: 112 at 22 % is 24.64, and 162 + 29.64
        // makes 191.64.
        DatiRiepilogoBatch d = riepilogoDi({rigaFinitura("1", "100", "22"), rigaFinitura("2", "25", "10")});
        d.speseTrasporto = Decimal(10);
        d.speseIncasso = Decimal(2);
        casi.push_back({"due codici, spese sul 22", d, "10:50:5 22:112:24.64", "191.64", "22:112"});
    }
    {
        // No row uses code 22, so the charge opens a slot of its own: 10 taxable and 2.2 tax.
        DatiRiepilogoBatch d = riepilogoDi({rigaFinitura("1", "100", "10")});
        d.speseTrasporto = Decimal(10);
        casi.push_back({"spese senza righe del codice in vigore", d, "10:100:10 22:10:2.2", "122.2", "22:10"});
    }
    {
        DatiRiepilogoBatch d = riepilogoDi({rigaFinitura("1", "100", "N41")});
        d.speseTrasporto = Decimal(10);
        // With this flag the charge joins the N41 row instead of opening one at 22, and no tax
        // arises.
        d.clienteEsente = true;
        casi.push_back({"cliente esente", d, "N41:110:0", "110", "0:0"});
    }
    {
        DatiRiepilogoBatch d = riepilogoDi({rigaFinitura("1", "100", "22")});
        d.percentuale = Decimal(-10);   // the sale's -10 %: a discount
        casi.push_back({"percentuale negativa", d, "22:90:19.8", "109.8", "0:0"});
    }
    {
        DatiRiepilogoBatch d = riepilogoDi({rigaFinitura("1", "100", "22", "122")});
        // The amount comes off the gross: 122 - 10 = 112. Splitting that at 22 % gives 91.80
        // taxable and 20.20 tax, whereas taking it off the net would give 90.
        d.valuta = Decimal(-10);
        casi.push_back({"importo negativo", d, "22:91.8:20.2", "112", "0:0"});
    }
    for (const Caso& c : casi) {
        const RiepilogoBatch r = CalcolaRiepilogoIvaBatch(c.dati, codiciFinitura());
        EXPECT_EQ(righeIva(r), c.righe) << c.nome;
        EXPECT_EQ(r.totale, Decimal(c.totale)) << c.nome;
        EXPECT_EQ(r.totale, RoundTo2Decimals(r.totaleImponibile + r.totaleImposta)) << c.nome;
        // An unused second slot is recognised by its amount, whatever code it holds.
        const QString slot2 = r.slot[1].importo > 0 ? r.slot[1].iva + ":" + r.slot[1].importo.normalized().toString()
                                                    : QStringLiteral("0:0");
        EXPECT_EQ(slot2, c.slot2) << c.nome;
    }
}

TEST(RiepilogoIvaBatch, QuintoCodiceOCodiceNonNumericoFermanoConFatturaECodice) {
    struct Caso {
        std::vector<RigaFinitura> righe;
        const char* messaggio;
    };
    // Five different codes overflow the four slots, and the message names the one left over. X1 is
    // missing from the table, while N41, not a number either, is accepted in the exempt case
    // above.
    const Caso casi[] = {
        {{rigaFinitura("1", "1", "04"), rigaFinitura("1", "1", "05"), rigaFinitura("1", "1", "10"),
          rigaFinitura("1", "1", "20"), rigaFinitura("1", "1", "22")},
         "Errore: la fattura n. 7 supera i quattro codici IVA (codice 22)"},
        {{rigaFinitura("1", "1", "X1")}, "Errore: il codice IVA X1 della fattura n. 7 non è un numero"},
    };
    for (const Caso& c : casi) {
        try {
            CalcolaRiepilogoIvaBatch(riepilogoDi(c.righe), codiciFinitura());
            // Without this, a calculation that throws nothing would pass unnoticed.
            ADD_FAILURE() << c.messaggio;
        } catch (const EKvaValidation& e) {
            EXPECT_EQ(e.messaggio(), QString::fromUtf8(c.messaggio));
        }
    }
}

TEST(ScadenzeBatch, RateGiorniFissiFineMeseEResto) {
    struct Caso {
        const char* nome;
        QDate data;
        const char* totale;
        TerminiBatch termini;
        std::optional<Decimal> qac;
        std::vector<ScadenzaBatch> attese;
    };
    // The 10 extra days count again at each instalment, so the dates lie 40 days apart. Of 100.00
    // in three parts, the last takes the odd cent, 33.34. The qac amount falls due on the invoice
    // date and leaves 122.00 - 24.40 = 97.60 to the instalments.
    const Caso casi[] = {
        {"30/10/30 dal primo marzo", QDate(2025, 3, 1), "100.00", {3, 30, 10, 30, false}, std::nullopt,
         {{QDate(2025, 4, 10), Decimal("33.33")}, {QDate(2025, 5, 20), Decimal("33.33")},
          {QDate(2025, 6, 29), Decimal("33.34")}}},
        {"fine mese 60/0/30 dal 15 gennaio", QDate(2025, 1, 15), "90.00", {3, 60, 0, 30, true}, std::nullopt,
         {{QDate(2025, 3, 31), Decimal("30.00")}, {QDate(2025, 4, 30), Decimal("30.00")},
          {QDate(2025, 5, 31), Decimal("30.00")}}},
        {"qac e una rata", QDate(2025, 3, 1), "122.00", {1, 30, 0, 0, false}, Decimal("24.40"),
         {{QDate(2025, 3, 1), Decimal("24.40")}, {QDate(2025, 3, 31), Decimal("97.60")}}},
        {"nessuna rata", QDate(2025, 3, 1), "100.00", {0, 30, 0, 0, false}, std::nullopt, {}},
    };
    for (const Caso& c : casi) {
        const std::vector<ScadenzaBatch> s = CalcolaScadenzeBatch(c.data, Decimal(c.totale), c.termini, c.qac);
        // A fatal check, because the loop indexes the expected list by the size of the result.
        ASSERT_EQ(s.size(), c.attese.size()) << c.nome;
        for (size_t i = 0; i < s.size(); ++i) {
            EXPECT_EQ(s[i].data, c.attese[i].data) << c.nome << " " << i;
            EXPECT_EQ(s[i].importo, c.attese[i].importo) << c.nome << " " << i;
        }
    }
}

TEST(ScadenzeBatch, QuotaQacSulLordoDelleRigheDiOgniOrdine) {
    RigaFinitura a = rigaFinitura("1", "100", "22");
    a.idOrdine = 5;
    RigaFinitura b = rigaFinitura("2", "50", "N41");   // not a number: no VAT on the base
    b.idOrdine = 6;
    // The negative row must not lower the base: netted, order 5 would come to zero and the result
    // to 10 instead of 24.40 + 10.
    RigaFinitura reso = rigaFinitura("-1", "100", "22");
    reso.idOrdine = 5;
    const QHash<qint64, Decimal> qac{{5, Decimal(20)}, {6, Decimal(10)}};
    EXPECT_EQ(QuotaQac({a, b, reso}, qac), Decimal("34.40"));   // 20 % of 122 + 10 % of 100
}

TEST(MovimentiBatch, CreditoScadenzeRicaviSpeseEIva) {
    // The figures balance: 60 + 20 revenue, 2 + 3 charges and 15 VAT equal the 100 debited to the
    // customer. The due dates repeat that 100 on an account of their own. Transport is left unset
    // and yields no row.
    DatiContabiliBatch d;
    d.cliente = "C1";
    d.numeroFattura = "18";
    d.dataFattura = QDate(2025, 3, 31);
    d.totale = Decimal("100.00");
    d.iva = Decimal("15.00");
    d.speseIncasso = Decimal(2);
    d.speseImballo = Decimal(3);
    d.scadenze = {{QDate(2025, 4, 30), Decimal("50.00")}, {QDate(2025, 5, 31), Decimal("50.00")}};
    d.ricavi = {{"20.01", Decimal(60)}, {"20.10", Decimal(20)}};
    QStringList m;
    for (const MovimentoBatch& r : MovimentiContabiliBatch(d))
        m << r.conto + " " + r.data.toString(Qt::ISODate) + " " + r.dare.normalized().toString() + "/" +
                 r.avere.normalized().toString() + " " + r.tipo;
    EXPECT_EQ(m, QStringList({"05.01 2025-03-31 100/0 P", "XX.Inc_Prev 2025-04-30 50/0 E",
                              "XX.Inc_Prev 2025-05-31 50/0 E", "20.01 2025-03-31 0/60 E", "20.10 2025-03-31 0/20 E",
                              "31.13 2025-03-31 0/2 E", "31.01 2025-03-31 0/3 E", "15.01 2025-03-31 0/15 P"}));
    EXPECT_EQ(MovimentiContabiliBatch(d).front().descrizione, "Fattura nr: 18 del 31/03/2025");

    // An exempt customer has no VAT row; a customer that is not has one even at 0.
    d.clienteEsente = true;
    // The VAT amount is still 15 here, so the flag alone removes the row and the packing charge
    // becomes the last one.
    EXPECT_EQ(MovimentiContabiliBatch(d).back().conto, "31.01");
    d.clienteEsente = false;
    d.iva = Decimal(0);
    EXPECT_EQ(MovimentiContabiliBatch(d).back().conto, "15.01");
}
