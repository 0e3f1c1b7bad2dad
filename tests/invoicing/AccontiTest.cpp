/*
 * Checks the life of a customer's deposit on an order: the lines of the deposit invoice, the list
 * of orders still waiting for one, and the recall that subtracts the deposit from later invoices.
 * It also covers the lines that charge late-payment interest. The fixtures insert orders and
 * invoices by SQL; a test then fills a RowSet of invoice lines, passes it to the function, which
 * changes it in place, and compares the lines as text. The second fixture adds its order to those
 * of the first, so order 5 is present in the recall tests too.
 */
#include "invoicing/Acconti.h"
#include "core/Gestione.h"
#include "db/Errors.h"
#include "invoicing/FattureVendita.h"
#include "invoicing/SalvataggioFattura.h"
#include "support/DbTest.h"

using namespace fatture;

namespace {

// Customers C1 and the exempt C2, VAT 22 and 4, terms without (T30) and with
// a deposit (TA), articles A22 and A4; order 5 of C1 with open lines of
// 1,000 at 22 and 500 at 4.
class AccontiTest : public DbTest {
protected:
    // Order 5 also has a third line of 999 with stato_riga 2. The deposit lines expected below
    // leave it out, as 30% of the first two lines gives 300 and 150, but the order's value in the
    // recall test counts it: 1,000 + 500 + 999 = 2,499. Changing that line moves the figures of
    // both groups of tests.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(SqlDinamico(
            "INSERT INTO codici_iva (codice_iva, descrizione_iva, iva, esenzione) VALUES ('22', 'Iva 22', 22, false),"
            "  ('4', 'Iva 4', 4, false), ('N41', 'Non imponibile', 0, true);"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, codice_esenzione)"
            "  VALUES ('C1', 'Rossi', true, NULL), ('C2', 'Bianchi', true, 'N41');"
            "INSERT INTO termini_pagamento (codice_termine_pagamento, numero_rate, prevede_acconto)"
            "  VALUES ('T30', 1, false), ('TA', 1, true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_iva)"
            "  VALUES ('A22', 'Vite', 'MP', '22'), ('A4', 'Libro', 'MP', '4');"
            "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto, riferimento_cliente, data_ordine,"
            "  termini_pagamento, acconto_percentuale) VALUES (5, 'C1', 'PO-77', '2026-02-03', 'T30', 30);"
            "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, stato_riga, codice_articolo,"
            "  quantita, prezzo_unitario) VALUES (5, 1, 1, 0, 'A22', 10, 100), (5, 2, 2, 0, 'A4', 5, 100),"
            "  (5, 3, 3, 2, 'A22', 1, 999);"));
    }

    // No invoice is stored under the provisional key, so this gives a RowSet without rows but with
    // the columns of invoice lines, ready for the functions to fill.
    RowSet righeNuove() { return CaricaRigheFattura(db(), gestione::ChiaveProvvisoria.toInt()); }

    // Each row as "description|quantity|price|VAT".
    static QStringList testo(const RowSet& r) {
        // A null quantity or price gives an empty field, which tells a line of pure text, ending
        // in "|||", from one with a zero amount. The quantity is printed without decimals, so 0.4
        // shows as 0, and the price with two.
        QStringList t;
        for (int i = 0; i < r.rowCount(); ++i)
            t << QStringList{r.at(i, "descrizione_riga").asString(),
                             r.value(i, "quantita").isNull() ? QString() : r.at(i, "quantita").asDecimal().toString(0),
                             r.value(i, "prezzo").isNull() ? QString() : r.at(i, "prezzo").asDecimal().toString(2),
                             r.at(i, "iva").asString()}
                     .join('|');
        return t;
    }

    // Works on order 5 in two steps: the first reads from the database what the deposit is based
    // on, the second writes the lines into the RowSet. With an empty exemption code each line
    // keeps the VAT code of the goods it stands for.
    QStringList righeAcconto(const QString& ivaEsenzione = {}) {
        RowSet r = righeNuove();
        ImpostaRigheAcconto(r, LeggiBaseAcconto(db(), 5), ivaEsenzione);
        return testo(r);
    }
};

TEST_F(AccontiTest, AccontoPercentualeUnaRigaPerCodiceIva) {
    // 30% of 1,000 at 22 is 300 and 30% of 500 at 4 is 150. The first line has no amounts and only
    // cites the customer's own order reference and date. With an exemption code the two lines stay
    // separate, although they then carry the same code.
    EXPECT_EQ(righeAcconto(), (QStringList{"Rif. Vs Ordine PO-77 del 03/02/2026|||",
                                           "Acconto su Ordine in Corso|1|300.00|22",
                                           "Acconto su Ordine in Corso|1|150.00|4"}));
    // An exempt customer: its exemption code on every deposit line.
    EXPECT_EQ(righeAcconto("N41"), (QStringList{"Rif. Vs Ordine PO-77 del 03/02/2026|||",
                                                "Acconto su Ordine in Corso|1|300.00|N41",
                                                "Acconto su Ordine in Corso|1|150.00|N41"}));
}

TEST_F(AccontiTest, AccontoAValoreRipartitoSulValoreConAcconto) {
    // The fixed amount is shared in proportion to the value under each code: 600 x 1,000 / 1,500 =
    // 400 and 600 x 500 / 1,500 = 200. The terms change to TA because on T30, which foresees no
    // deposit, a fixed amount is refused, as the next test shows. The update needs no WHERE, since
    // order 5 is the only order this fixture inserts.
    db().exec("UPDATE ordini_clienti SET acconto_percentuale = 0, acconto_valore = 600, termini_pagamento = 'TA'");
    EXPECT_EQ(righeAcconto(), (QStringList{"Rif. Vs Ordine PO-77 del 03/02/2026|||",
                                           "Acconto su Ordine in Corso|1|400.00|22",
                                           "Acconto su Ordine in Corso|1|200.00|4"}));
}

TEST_F(AccontiTest, AccontoRifiutatoSenzaLeRighe) {
    struct Caso {
        const char* aggiornamento;
        QString messaggio;
    };
    const Caso casi[] = {
        // An amount on terms that foresee no deposit: no value to share it on.
        {"UPDATE ordini_clienti SET acconto_percentuale = 0, acconto_valore = 600", ErroreAccontoSenzaTermini},
        {"UPDATE ordini_clienti SET acconto_percentuale = 0, acconto_valore = 0", ErroreAccontoMancante},
    };
    // The cases run one after the other on the same order. Each update sets both the percentage
    // and the amount, so nothing is left over from the case before.
    for (const Caso& c : casi) {
        db().exec(SqlDinamico(c.aggiornamento));
        RowSet r = righeNuove();
        // A line already on the invoice, put there to show that a refusal leaves the user's work
        // alone.
        const int vecchia = r.appendRow();
        r.setValue(vecchia, "descrizione_riga", "Esistente");
        try {
            ImpostaRigheAcconto(r, LeggiBaseAcconto(db(), 5), {});
            // Reached only if the call returns without throwing.
            ADD_FAILURE() << c.aggiornamento;
        } catch (const EKvaValidation& e) {
            EXPECT_EQ(e.messaggio(), c.messaggio);
        }
        // The existing line must be the only one left: no line was removed, and no reference line
        // or partial deposit was added before the error.
        EXPECT_EQ(testo(r), QStringList{"Esistente|||"}) << c.aggiornamento;
    }
}

TEST_F(AccontiTest, OrdiniPerAccontoEsconoQuandoRiferiti) {
    // Only order 6 qualifies among these: order 7 has a deposit of 0, and the only line of order 8
    // has stato_riga 1 instead of 0. Order 5 of the fixture qualifies through its percentage.
    db().execScript(SqlDinamico(
        "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto, acconto_valore) VALUES (6, 'C2', 100),"
        "  (7, 'C1', 0), (8, 'C1', 100);"
        "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, stato_riga) VALUES (6, 1, 0), (7, 1, 0),"
        "  (8, 1, 1);"));
    // An empty customer code asks for the orders of every customer. The order numbers are compared
    // in the sequence the function returns them.
    auto ordini = [this](const QString& cliente) {
        QStringList t;
        const RowSet r = OrdiniPerAcconto(db(), cliente);
        for (int i = 0; i < r.rowCount(); ++i) t << r.at(i, "id_ordine_cliente").asString();
        return t;
    };
    EXPECT_EQ(ordini({}), (QStringList{"5", "6"}));
    EXPECT_EQ(ordini("C2"), QStringList{"6"});
    // What takes order 5 off the list is this deposit invoice pointing at it through
    // rif_ordine_x_anticipo; the order itself is not touched.
    db().exec("INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno, data_fattura, codice_soggetto,"
              " fattura_acconto, rif_ordine_x_anticipo) VALUES (1, 3, 2026, '2026-02-10', 'C1', true, 5)");
    EXPECT_EQ(ordini({}), QStringList{"6"});
}

// Order 9 of C1 worth 10,000 at 22 (ten lines of 1,000, terms with a
// deposit), deposit invoice n. 3 of 3,000.
class RichiamoAccontiTest : public AccontiTest {
protected:
    // The base data comes first, because this order uses its customer, terms and article. The
    // order starts with richiamo_acconto 1, which recalls in proportion to what is billed; tests
    // of the recall at the balance change it to 2. The deposit invoice opens with a line of nulls,
    // like the reference line of a real one, so the recall has to cope with it when adding up the
    // deposit.
    void SetUp() override {
        AccontiTest::SetUp();
        db().execScript(SqlDinamico(
            "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto, termini_pagamento, acconto_valore,"
            "  richiamo_acconto) VALUES (9, 'C1', 'TA', 3000, 1);"
            "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, stato_riga, codice_articolo,"
            "  quantita, prezzo_unitario) SELECT 9, n, n, 1, 'A22', 10, 100 FROM generate_series(1, 10) n;"
            "INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno, data_fattura, codice_soggetto,"
            "  fattura_acconto, rif_ordine_x_anticipo) VALUES (1, 3, 2026, '2026-01-10', 'C1', true, 9);"
            "INSERT INTO fatture_vendita_righe (id_fattura_vendita, numero_riga, quantita, prezzo_unitario,"
            "  codice_iva, id_ordine_cliente) VALUES (1, 1, NULL, NULL, NULL, NULL), (1, 2, 1, 3000, '22', 9);"));
    }

    // Adds a goods line that bills an order. The amounts come as text so that Decimal receives the
    // exact digits, and the line has no recall flag, as if the user had typed it.
    static void riga(RowSet& r, int ordine, const char* quantita, const char* prezzo, const char* iva = "22") {
        const int i = r.appendRow();
        r.setValue(i, "descrizione_riga", "Merce");
        r.setValue(i, "id_ordine_cliente", ordine);
        r.setValue(i, "quantita", QVariant::fromValue(Decimal(quantita)));
        r.setValue(i, "prezzo", QVariant::fromValue(Decimal(prezzo)));
        r.setValue(i, "iva", iva);
    }

    // Gives an expected recall line in the format of testo: quantity 1 and the amount as a
    // negative price. The first arg fills %1, then the call with three texts fills %2 to %4 in one
    // pass.
    static QString richiamo(int ordine, const char* numero, const char* data, const char* prezzo) {
        return QStringLiteral("Richiamo Acconto Ns. Ordine n. %1 già versato a mezzo fattura n. %2 del %3|1|%4|22")
            .arg(ordine)
            .arg(numero, data, prezzo);
    }

    // A saved ordinary invoice of `importo` at 22 billing order 9.
    void fatturaPrecedente(const char* importo) {
        // The amount is written into the statement as a bare number, so it must be text that SQL
        // reads as numeric. The invoice gets the fixed id 2, next to the fixture's deposit invoice
        // 1.
        db().execScript(SqlDinamico(
            QStringLiteral("INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno, data_fattura,"
                           "  codice_soggetto) VALUES (2, 4, 2026, '2026-02-10', 'C1');"
                           "INSERT INTO fatture_vendita_righe (id_fattura_vendita, numero_riga, quantita,"
                           "  prezzo_unitario, codice_iva, id_ordine_cliente) VALUES (2, 1, 1, %1, '22', 9);")
                .arg(importo)));
    }
};

TEST_F(RichiamoAccontiTest, ProporzionaleAlFatturato) {
    RowSet r = righeNuove();
    // 25 x 100 bills 2,500 of the order's 10,000, a quarter, so a quarter of the 3,000 deposit
    // comes back: 750. If the next line counted its 0.4 unrounded, the base would be 2,540 and the
    // recall 762.
    riga(r, 9, "25", "100");
    riga(r, 9, "0.4", "100");   // rounded quantity 0: billed nothing
    RichiamaAcconti(db(), r);
    const QStringList attese{"Merce|25|100.00|22", "Merce|0|100.00|22",
                             richiamo(9, "3", "10/01/2026", "-750.00")};
    EXPECT_EQ(testo(r), attese);
    EXPECT_TRUE(r.at(2, "richiamo_acconto").asBoolean());
    // A second run, and a reloaded recall line without its flag, give the same lines.
    RichiamaAcconti(db(), r);
    // Still three lines: a new run replaces the recall made by the earlier one and does not count
    // it as billed goods.
    EXPECT_EQ(testo(r), attese);
    // Without the flag the old recall line must still be recognised, or the run would keep it and
    // add a second one.
    r.setValue(2, "richiamo_acconto", false);
    RichiamaAcconti(db(), r);
    EXPECT_EQ(testo(r), attese);
}

TEST_F(RichiamoAccontiTest, ASaldoSoloOltreIlValoreDellOrdine) {
    // With mode 2 nothing is recalled while the deposit, the invoices already issued and the
    // current one together stay within the order's value. Only what goes beyond it is given back.
    db().exec("UPDATE ordini_clienti SET richiamo_acconto = 2 WHERE id_ordine_cliente = 9");
    fatturaPrecedente("5000");
    RowSet parziale = righeNuove();
    riga(parziale, 9, "20", "100");   // 3,000 + 5,000 + 2,000 - 10,000 = 0
    RichiamaAcconti(db(), parziale);
    EXPECT_EQ(testo(parziale), QStringList{"Merce|20|100.00|22"});
    // When nothing is recalled, the goods line gets no reference to the deposit invoice either.
    EXPECT_TRUE(parziale.value(0, "numero_fattura_acconto").isNull());

    RowSet finale = righeNuove();
    // 50 x 100 = 5,000, so 3,000 + 5,000 + 5,000 - 10,000 = 3,000 beyond the order: the whole
    // deposit comes back.
    riga(finale, 9, "50", "100");
    RichiamaAcconti(db(), finale);
    EXPECT_EQ(testo(finale), (QStringList{"Merce|50|100.00|22", richiamo(9, "3", "10/01/2026", "-3000.00")}));
    // The number and date of the deposit invoice are written on the goods line as well as on the
    // recall line.
    for (int i = 0; i < finale.rowCount(); ++i) {
        EXPECT_EQ(finale.at(i, "numero_fattura_acconto").asInteger(), 3) << i;
        EXPECT_EQ(finale.at(i, "data_fattura_acconto").asDate(), QDate(2026, 1, 10)) << i;
    }
    // Running again must not add a second recall, nor let the -3,000 already there lower the
    // billed total.
    RichiamaAcconti(db(), finale);
    EXPECT_EQ(finale.rowCount(), 2);
}

// A stored final invoice read again: its goods lines carry the deposit
// invoice's number too, yet only the recall line is taken for a recall, so a
// new run keeps the goods.
TEST_F(RichiamoAccontiTest, FatturaRilettaRichiamaSenzaPerdereLaMerce) {
    // Both stored lines carry the same deposit number and date, so these cannot tell them apart.
    // The recall's description is also shorter than the full text a run writes, so recognising it
    // must not depend on the complete wording.
    db().execScript(SqlDinamico(
        "INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno, data_fattura, codice_soggetto)"
        "  VALUES (7, 8, 2026, '2026-03-10', 'C1');"
        "INSERT INTO fatture_vendita_righe (id_fattura_vendita, numero_riga, descrizione_riga, quantita,"
        "  prezzo_unitario, codice_iva, id_ordine_cliente, numero_fattura_acconto, data_fattura_acconto) VALUES"
        "  (7, 1, 'Merce', 100, 100, '22', 9, 3, '2026-01-10'),"
        "  (7, 2, 'Richiamo Acconto Ns. Ordine n. 9', 1, -3000, '22', 9, 3, '2026-01-10');"));
    RowSet righe = CaricaRigheFattura(db(), 7);
    ASSERT_EQ(righe.rowCount(), 2);
    // The flag is not among the values inserted above, so these two answers come from the loading
    // itself.
    EXPECT_FALSE(righe.at(0, "richiamo_acconto").asBoolean());
    EXPECT_TRUE(righe.at(1, "richiamo_acconto").asBoolean());
    db().exec("UPDATE ordini_clienti SET richiamo_acconto = 2 WHERE id_ordine_cliente = 9");
    RichiamaAcconti(db(), righe);
    EXPECT_EQ(testo(righe).first(), "Merce|100|100.00|22");
}

// An exempt customer's lines carry its exemption code: the order's value
// with deposit under that code is the whole order, whatever the articles' codes.
TEST_F(RichiamoAccontiTest, ASaldoClienteEsenteSommaTuttiICodiciDellOrdine) {
    // Half the order's lines now have an article at 4 and the other half one at 22, while the
    // deposit is under N41. Adding up by the articles' own codes would find nothing under N41 and
    // split the 10,000 in two.
    db().execScript(SqlDinamico(
        "UPDATE ordini_clienti SET codice_soggetto = 'C2', richiamo_acconto = 2 WHERE id_ordine_cliente = 9;"
        "UPDATE ordini_clienti_righe SET codice_articolo = 'A4' WHERE id_ordine_cliente = 9 AND numero_riga > 5;"
        "UPDATE fatture_vendita_righe SET codice_iva = 'N41' WHERE id_fattura_vendita = 1;"));
    RowSet r = righeNuove();
    riga(r, 9, "70", "100", "N41");   // 3,000 + 7,000 - 10,000 = 0
    RichiamaAcconti(db(), r);
    EXPECT_EQ(r.rowCount(), 1);
    // The second line brings the billed goods to 10,000, so 3,000 + 10,000 - 10,000 = 3,000 is
    // recalled. It follows the two goods lines, at index 2, and carries the customer's exemption
    // code.
    riga(r, 9, "30", "100", "N41");
    RichiamaAcconti(db(), r);
    ASSERT_EQ(r.rowCount(), 3);
    EXPECT_EQ(r.at(2, "prezzo").asDecimal(), Decimal(-3000));
    EXPECT_EQ(r.at(2, "iva").asString(), "N41");
}

TEST_F(RichiamoAccontiTest, ASaldoCodiceIvaSconosciutoFermaIlRichiamo) {
    db().exec("UPDATE ordini_clienti SET richiamo_acconto = 2 WHERE id_ordine_cliente = 9");
    // Adds 100 at 4 to the deposit invoice, while all lines of order 9 are at 22. The deposit then
    // has a code for which the order has no value to compare with.
    db().exec("INSERT INTO fatture_vendita_righe (id_fattura_vendita, numero_riga, quantita, prezzo_unitario,"
              " codice_iva, id_ordine_cliente) VALUES (1, 3, 1, 100, '4', 9)");
    RowSet r = righeNuove();
    riga(r, 9, "1", "100", "4");   // no order line at 4: no value with deposit for it
    // In mode 2 the missing code must stop the recall with a message naming it; skipping it
    // silently would leave part of the deposit unreturned.
    try {
        RichiamaAcconti(db(), r);
        ADD_FAILURE();
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), "Codice IVA 4 non trovato nel calcolo del richiamo Acconto.");
    }
}

TEST_F(RichiamoAccontiTest, OrdiniSenzaRichiamoOSenzaAccontoNonAggiungonoRighe) {
    // Each order lacks one condition. Order 10 has goods but no deposit invoice, and order 11 has
    // a deposit but no lines, so there is no value to take a share of. Order 12 is worth 1,000 and
    // has a deposit, but under another code than the one billed below.
    db().execScript(SqlDinamico(
        "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto, richiamo_acconto)"
        "  VALUES (10, 'C1', 1), (11, 'C1', 1), (12, 'C1', 1);"
        "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, stato_riga, quantita, prezzo_unitario)"
        "  VALUES (10, 1, 1, 10, 100), (12, 1, 1, 10, 100);"
        // Order 12's deposit was at 4 only: nothing to give back at 22.
        "INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno, data_fattura, codice_soggetto,"
        "  fattura_acconto, rif_ordine_x_anticipo) VALUES (5, 7, 2026, '2026-01-12', 'C1', true, 12),"
        "  (6, 8, 2026, '2026-01-13', 'C1', true, 11);"
        "INSERT INTO fatture_vendita_righe (id_fattura_vendita, numero_riga, quantita, prezzo_unitario,"
        "  codice_iva, id_ordine_cliente) VALUES (5, 1, 1, 300, '4', 12), (6, 1, 1, 300, '22', 11);"));
    db().exec("UPDATE ordini_clienti SET richiamo_acconto = 0 WHERE id_ordine_cliente = 5");
    RowSet r = righeNuove();
    riga(r, 5, "1", "100");    // no recall asked
    riga(r, 10, "1", "100");   // no deposit invoice
    riga(r, 11, "1", "100");   // an order of value 0
    riga(r, 12, "1", "100");
    riga(r, 9, "1", "0");      // no price: nothing billed, the order still visited
    RichiamaAcconti(db(), r);
    // The five goods lines and nothing else: an order with nothing to give back must not leave a
    // recall line of zero.
    EXPECT_EQ(r.rowCount(), 5);
}

TEST_F(RichiamoAccontiTest, DueOrdiniConAccontoRichiamanoEntrambi) {
    db().execScript(SqlDinamico(
        "UPDATE ordini_clienti SET richiamo_acconto = 1 WHERE id_ordine_cliente = 5;"
        "INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno, data_fattura, codice_soggetto,"
        "  fattura_acconto, rif_ordine_x_anticipo) VALUES (5, 7, 2026, '2026-01-12', 'C1', true, 5);"
        "INSERT INTO fatture_vendita_righe (id_fattura_vendita, numero_riga, quantita, prezzo_unitario,"
        "  codice_iva, id_ordine_cliente) VALUES (5, 1, 1, 300, '22', 5);"));
    RowSet r = righeNuove();
    // 999 of 2,499 is billed, so the recall is 300 x 999 / 2,499 = 119.928, rounded to 119.93. The
    // share is taken on the value of the whole order, including its line at 4, although the
    // deposit was at 22 only.
    riga(r, 5, "1", "999");   // order 5 is worth 2,499
    riga(r, 9, "10", "100");
    RichiamaAcconti(db(), r);
    // The recalls come after all the goods, one for each order, with each deposit shared on its
    // own order: for order 9 it is 3,000 x 1,000 / 10,000 = 300.
    EXPECT_EQ(testo(r), (QStringList{"Merce|1|999.00|22", "Merce|10|100.00|22",
                                     richiamo(5, "7", "12/01/2026", "-119.93"),
                                     richiamo(9, "3", "10/01/2026", "-300.00")}));
}

TEST_F(AccontiTest, FatturaInteressiUnaSolaVolta) {
    RowSet r = righeNuove();
    // A line in block 1, present only while the interest lines are added, so that their block
    // number has to move on to 2. It is deleted afterwards to leave just the two lines under test.
    const int manuale = r.appendRow();
    r.setValue(manuale, "numero_blocco", 1);
    AggiungiRigheInteressi(r, "17", QDate(2026, 3, 15));
    r.deleteRow(manuale);
    // The interest line has quantity 1 and code E15 but a null price, which testo shows as an
    // empty field.
    EXPECT_EQ(testo(r), (QStringList{"Rif. ns Fattura 17 del 15/03/2026|||", "Interessi di mora|1||E15"}));
    // Both lines are the next block, so they move and are deleted together.
    EXPECT_EQ(r.at(0, "numero_blocco").asInteger(), 2);
    EXPECT_EQ(r.at(1, "numero_blocco").asInteger(), 2);
    try {
        // Refused although the number and date are different: what counts is that the invoice
        // already holds interest lines.
        AggiungiRigheInteressi(r, "18", QDate(2026, 3, 16));
        ADD_FAILURE();
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), ErroreFatturaGiaTrascinata);
    }
    // The refused call has added neither of its two lines.
    EXPECT_EQ(r.rowCount(), 2);
    // The interest line's code is there for the save to accept, and never
    // becomes the standard code the expenses take.
    EXPECT_TRUE(TabellaCodiciIva::carica(db()).trova(CodiceIvaBolli));
    EXPECT_NE(CodiceIvaCorrenteAlla(db(), QDate(2026, 3, 15)), CodiceIvaBolli);
}

}  // namespace
