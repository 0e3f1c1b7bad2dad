/*
 * Checks the ledger rows that ScriviMovimentiContabili writes for a sales invoice, and what
 * elimina_fattura_vendita does to them afterwards. The fixture seeds one invoice with its articles
 * and order rows, dati() supplies the amounts and due dates, and righe() reads the ledger back as
 * short text, so that a test can state a posting as a list of strings. Tests alter a copy of
 * dati() or the stored rows before saving, because the posting depends on both. A second save of
 * the same invoice replaces its posting but has to keep the collections already entered.
 */
#include "invoicing/ContabilitaFattura.h"
#include "db/Errors.h"
#include "db/RowSet.h"
#include "support/DbTest.h"

using namespace fatture;

namespace {

// Invoice 1 of customer C1: rows on two article accounts (20.01, 20.10) and a text row.
class ContabilitaFatturaTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The goods come to 130: account 20.01 gets 2 x 50 less 10 % = 90 from A1 plus 10 from A3,
        // and 20.10 gets 30 from A2. Two articles on one account show whether rows are summed per
        // account. Only the first order row points at the invoice, which matters for the deletion
        // test.
        db().execScript(SqlDinamico(
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente) VALUES ('C1', 'Cliente', true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_conto)"
            "  VALUES ('A1', 'Uno', 'MP', '20.01'), ('A2', 'Due', 'MP', '20.10'), ('A3', 'Tre', 'MP', '20.01');"
            "INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno, data_fattura, codice_soggetto)"
            "  VALUES (1, 17, 2026, '2026-03-15', 'C1');"
            "INSERT INTO fatture_vendita_righe (id_fattura_vendita, numero_riga, codice_articolo, quantita,"
            "  prezzo_unitario, sconto_1) VALUES (1, 1, 'A1', 2, 50, 10), (1, 2, 'A2', 1, 30, 0),"
            "  (1, 3, 'A3', 1, 10, 0), (1, 4, NULL, NULL, NULL, 0);"
            "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto) VALUES (5, 'C1');"
            "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, stato_riga, id_fattura_vendita)"
            "  VALUES (5, 1, 1, 1), (5, 2, 1, NULL);"));
    }

    // The figures agree with the seeded rows: 130 + 5 + 29.70 = 164.70, split into two due dates
    // of 82.35. The third value of a due date is its bank, absent on the first and 3 on the
    // second.
    DatiContabili dati() const {
        DatiContabili d;
        d.idFattura = 1;
        d.codiceCliente = "C1";
        d.numeroFattura = "17";
        d.dataFattura = QDate(2026, 3, 15);
        d.iva = Decimal("29.70");   // 22 % of 130.00 of goods and 5.00 of packing
        d.totale = Decimal("164.70");
        d.speseImballo = Decimal("5.00");
        d.scadenze = {{QDate(2026, 4, 30), Decimal("82.35"), {}}, {QDate(2026, 5, 31), Decimal("82.35"), 3}};
        return d;
    }

    // "conto tipo dare avere" per line, in account order.
    QStringList righe() {
        // The date as second key puts the due dates, which share the account XX.Inc_Prev, in time
        // order. normalized() drops trailing zeros, so 164.70 reads as 164.7 whatever scale the
        // column has.
        const RowSet r = db().query("SELECT codice_conto, tipo_conto, dare, avere FROM movimenti_contabili"
                                    " WHERE id_fattura_vendita = 1 ORDER BY codice_conto, data_movimento");
        QStringList esito;
        for (int i = 0; i < r.rowCount(); ++i)
            esito << r.at(i, "codice_conto").asString() + " " + r.at(i, "tipo_conto").asString() + " " +
                         r.at(i, "dare").asDecimal().normalized().toString() + " " +
                         r.at(i, "avere").asDecimal().normalized().toString();
        return esito;
    }
};

}  // namespace

// The debit of 164.70 on 05.01 equals the credits 29.70 + 100 + 30 + 5. The two XX.Inc_Prev rows
// repeat that total as due dates and stay outside the balance. The text row, having no article,
// adds no posting.
TEST_F(ContabilitaFatturaTest, RigheDellaFatturaOrdinaria) {
    ScriviMovimentiContabili(db(), dati());
    EXPECT_EQ(righe(), QStringList({"05.01 P 164.7 0", "15.01 P 0 29.7", "20.01 E 0 100", "20.10 E 0 30",
                                    "31.01 E 0 5", "XX.Inc_Prev E 82.35 0", "XX.Inc_Prev E 82.35 0"}));
    EXPECT_EQ(
        db().scalar<QString>("SELECT descrizione_movimento FROM movimenti_contabili WHERE codice_conto = '05.01'"),
        "Fattura nr: 17 del 15/03/2026");
    // The seven rows form a single movement and so share one id.
    EXPECT_EQ(db().scalar<int>("SELECT count(DISTINCT id_movimento_contabile) FROM movimenti_contabili"), 1);
    const std::vector<Scadenza> scadenze = LeggiScadenze(db(), 1);
    ASSERT_EQ(scadenze.size(), 2U);
    EXPECT_EQ(scadenze[1].idBanca.toInt(), 3);
    // A due date saved without a bank has to come back as null, not as bank 0.
    EXPECT_TRUE(scadenze[0].idBanca.isNull());
}

// Split payment: the receivable and the due dates are the taxable; the VAT,
// which the public customer pays to the State, is not posted against it.
TEST_F(ContabilitaFatturaTest, ScissioneDeiPagamenti) {
    // The split-payment flag is taken from the stored invoice, since DatiContabili is not given it
    // here, so it must be in the table before the save. The data still carry 29.70 of VAT: the
    // receivable becomes 164.70 - 29.70 = 135 and 15.01 gets no row.
    db().exec("UPDATE fatture_vendita SET esigibilita_iva = 'S' WHERE id_fattura_vendita = 1");
    DatiContabili d = dati();
    d.scadenze = {{QDate(2026, 4, 30), Decimal("67.50"), {}}, {QDate(2026, 5, 31), Decimal("67.50"), {}}};
    ScriviMovimentiContabili(db(), d);
    EXPECT_EQ(righe(), QStringList({"05.01 P 135 0", "20.01 E 0 100", "20.10 E 0 30", "31.01 E 0 5",
                                    "XX.Inc_Prev E 67.5 0", "XX.Inc_Prev E 67.5 0"}));
    // Due dates are debits without a counterpart; counting them would give a difference of 135
    // instead of 0.
    EXPECT_EQ(db().scalar<Decimal>("SELECT sum(dare) - sum(avere) FROM movimenti_contabili"
                                   " WHERE id_fattura_vendita = 1 AND codice_conto <> 'XX.Inc_Prev'"),
              Decimal(0));
}

TEST_F(ContabilitaFatturaTest, AccontoInteressiEsenteESenzaConfigurazione) {
    // With this row gone the VAT account is unknown, and the save posts under an empty code rather
    // than failing. The deposit carries no VAT, so the effect shows only in the interest invoice
    // further down.
    db().exec("DELETE FROM sys_config_kanvatra WHERE categoria = 'FATTURE CLIENTI' AND key = 'Iva'");
    DatiContabili d = dati();
    d.tipo = TipoFattura::Acconto;
    d.clienteEsente = true;
    d.iva = Decimal(0);
    d.totale = Decimal("130.00");
    d.speseImballo = Decimal(0);
    d.scadenze.clear();
    ScriviMovimentiContabili(db(), d);
    // The deposit account is not configured: an empty account code, as the editor always wrote.
    EXPECT_EQ(righe(), QStringList({" P 0 130", "05.01 P 130 0"}));
    // Saving again replaces the deposit's posting, so its row of type P for 130 must not appear
    // beside the new ones. Interest is posted as type E, and 130 + 28.60 gives the 158.60 on
    // 05.01.
    d.tipo = TipoFattura::Interessi;
    d.clienteEsente = false;
    d.iva = Decimal("28.60");
    d.totale = Decimal("158.60");
    ScriviMovimentiContabili(db(), d);
    EXPECT_EQ(righe(), QStringList({" E 0 130", " P 0 28.6", "05.01 P 158.6 0"}));
}

TEST_F(ContabilitaFatturaTest, RisalvataggioTieneIncassiEScadenzeLiquidate) {
    ScriviMovimentiContabili(db(), dati());
    // A collection is a credit on the same account where a due date is a debit; the queries below
    // tell them apart by that side. The empty payment method and the bank 0 must both be null
    // after the next save, while the id 900 must not change.
    db().exec("INSERT INTO movimenti_contabili (id_movimento_contabile, data_movimento, dare, avere, codice_conto,"
              " tipo_conto, descrizione_movimento, id_fattura_vendita, codice_modalita_pagamento, id_banca)"
              " VALUES (900, '2026-04-30', 0, 82.35, 'XX.Inc_Prev', 'E', 'Incasso', 1, '', 0)");
    db().exec("UPDATE movimenti_contabili SET effettuato = true WHERE codice_conto = 'XX.Inc_Prev' AND dare <> 0");
    DatiContabili d = dati();
    // One cent of difference is enough to make it a new due date, which loses the settled flag;
    // the unchanged one keeps it, hence "true,false" below.
    d.scadenze[1].importo = Decimal("82.36");   // the second due date changes, the first does not
    ScriviMovimentiContabili(db(), d);
    const RowSet incasso = db().query("SELECT id_movimento_contabile, codice_modalita_pagamento, id_banca"
                                      " FROM movimenti_contabili WHERE avere <> 0 AND codice_conto = 'XX.Inc_Prev'");
    ASSERT_EQ(incasso.rowCount(), 1);
    EXPECT_EQ(incasso.at(0, "id_movimento_contabile").asInteger(), 900);
    EXPECT_TRUE(incasso.at(0, "codice_modalita_pagamento").isNull());
    EXPECT_TRUE(incasso.at(0, "id_banca").isNull());
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(effettuato::text, ',' ORDER BY data_movimento)"
                                   " FROM movimenti_contabili WHERE codice_conto = 'XX.Inc_Prev' AND dare <> 0"),
              "true,false");
    EXPECT_EQ(LeggiIncassi(db(), 1).rowCount(), 1);
}

// The credit note's foreign key refuses the deletion, and the failed call must leave nothing half
// done: all seven ledger rows are still counted. Once the note is gone, the same call removes the
// invoice rows and the ledger rows.
TEST_F(ContabilitaFatturaTest, EliminaFatturaLiberaGliOrdiniORifiuta) {
    ScriviMovimentiContabili(db(), dati());
    db().exec("INSERT INTO note_accredito_addebito_vendita (nota_accredito, id_fattura_vendita) VALUES (true, 1)");
    try {
        db().exec("SELECT elimina_fattura_vendita(1)");
        ADD_FAILURE() << "nota di accredito ignorata";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.campi().vincolo, "fk_note_accredito_addebito_vendita_fattura");
    }
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_contabili"), 7);
    db().exec("DELETE FROM note_accredito_addebito_vendita");
    db().exec("SELECT elimina_fattura_vendita(1)");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM fatture_vendita_righe"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_contabili"), 0);
    // Order rows outlive the invoice. Row 1 loses its link and row 2 never had one, so both read
    // "-", and their state stays 1.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(coalesce(id_fattura_vendita::text, '-') || ':' || stato_riga,"
                                   " ',' ORDER BY numero_riga) FROM ordini_clienti_righe"),
              "-:1,-:1");
    // A second deletion finds no invoice and has to raise an error instead of passing silently.
    EXPECT_THROW(db().exec("SELECT elimina_fattura_vendita(1)"), EDatabaseError);
}
