/*
 * Checks what an order takes from its customer and its payment term, first through plain functions
 * and then through the order form. A shared fixture stores two customers, with addresses and
 * contacts, and three terms; the form tests insert order 7 by SQL themselves. They then open that
 * order for editing, act on its widgets and read back which tabs, panels and labels are hidden.
 */
#include "sales/ordini/OrdiniCliente.h"
#include "core/RegistroFinestre.h"
#include "sales/ordini/TFormOrdiniCliente.h"
#include "support/DbTest.h"
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ClienteOrdineTest : public DbTest {
protected:
    // The rows are picked for edge cases: C1 has two fiscal addresses, 12 and 13, besides the
    // warehouse 11; C2 has no discounts and no telephone; QAC holds NULL where ACC holds true. The
    // base set-up comes first because the inserts go through db().
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO termini_pagamento (codice_termine_pagamento) VALUES ('30GG');"
            "INSERT INTO termini_pagamento (codice_termine_pagamento, prevede_acconto, prevede_qac)"
            "  VALUES ('ACC', true, false), ('QAC', NULL, true);"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, soggetto_attivo, sconto_1,"
            "  sconto_2, sconto_3, sconto_4) VALUES ('C1', 'Alfa', true, true, 10, 5.5, 0, NULL),"
            "  ('C2', 'Beta', true, true, NULL, NULL, NULL, NULL);"
            "INSERT INTO clienti_fornitori_indirizzi (codice_soggetto, seriale_indirizzi, flag_indirizzo_fiscale,"
            "  indirizzo, telefono) VALUES ('C1', 11, false, 'Magazzino', '0521 999'), ('C1', 12, true, 'Sede',"
            "  '0521 111'), ('C1', 13, true, 'Sede bis', '0521 222'), ('C2', 21, true, 'Sede', NULL);"
            // Rossi twice: the contact without address counts.
            "INSERT INTO clienti_fornitori_contatti (codice_soggetto, contatto, seriale_indirizzi, telefono) VALUES"
            "  ('C1', 'Rossi', 11, '02 2'), ('C1', 'Rossi', NULL, '02 1'), ('C1', 'Bianchi', NULL, NULL),"
            "  ('C1', 'verdi', 12, '06 9');");
    }
};

// The one statement an order opened reads of its customer gives what the
// statements it replaces give: discounts, fiscal telephone, contacts, panels.
TEST_F(ClienteOrdineTest, ComeLeLettureSeparate) {
    // NESSUNO, ALTRO and the empty codes match no row, so the 20 pairs also compare what both ways
    // give for an unknown customer or term.
    for (const char* cliente : {"C1", "C2", "NESSUNO", ""}) {
        for (const char* termine : {"30GG", "ACC", "QAC", "ALTRO", ""}) {
            SCOPED_TRACE(std::string(cliente) + " / " + termine);
            const ordini::ClienteOrdine c = ordini::leggiClienteOrdine(db(), cliente, termine);
            EXPECT_EQ(c.sconti, ordini::scontiCliente(db(), cliente));
            EXPECT_EQ(c.telefono, db().scalar<QString>("SELECT telefono FROM clienti_fornitori_indirizzi"
                                                       " WHERE codice_soggetto = :codice AND flag_indirizzo_fiscale"
                                                       " ORDER BY seriale_indirizzi LIMIT 1",
                                                       {{"codice", QString(cliente)}}));
            // The sizes must agree before the loop, which indexes c.contatti by the row count of
            // the other list; the ASSERT leaves the test if they differ.
            const RowSet contatti = ordini::contattiCliente(db(), cliente);
            ASSERT_EQ(c.contatti.size(), contatti.rowCount());
            for (int i = 0; i < contatti.rowCount(); ++i) {
                EXPECT_EQ(c.contatti[i].first, contatti.at(i, "contatto").asString());
                EXPECT_EQ(c.contatti[i].second, contatti.at(i, "telefono").asString());
            }
            const ordini::PannelliCondizioni p = ordini::pannelliCondizioni(db(), termine);
            EXPECT_EQ(c.pannelli.acconto, p.acconto);
            EXPECT_EQ(c.pannelli.qac, p.qac);
        }
    }
    // Fixed values, because two readings that agree could still both be wrong. The telephone is
    // that of address 12, the lowest fiscal serial. Four contact rows give three contacts, and the
    // second, Rossi, has the number of the row without address.
    const ordini::ClienteOrdine c1 = ordini::leggiClienteOrdine(db(), "C1", "ACC");
    EXPECT_EQ(c1.sconti[1], Decimal("5.5"));
    EXPECT_EQ(c1.telefono, "0521 111");
    ASSERT_EQ(c1.contatti.size(), 3);
    EXPECT_EQ(c1.contatti[1].second, "02 1");
    EXPECT_TRUE(c1.pannelli.acconto);
    EXPECT_FALSE(c1.pannelli.qac);
}

// An order opened without its stock bound shows "Materiali Vincolati" when
// the box is ticked, with the movements bound to it.
TEST_F(ClienteOrdineTest, MaterialiVincolatiAllaSpunta) {
    // Two movements carry the code 7 and the tab must list both, 5 and -2, not their sum of 3 in
    // one row. The A2 movement belongs to 8 and stays out.
    db().execScript(
        "INSERT INTO ordini_clienti (id_ordine_cliente, data_ordine, codice_soggetto, termini_pagamento)"
        "  VALUES (7, '2030-06-01', 'C1', 'ACC');"
        "INSERT INTO magazzini (codice_magazzino, nome_magazzino) VALUES ('M1', 'Principale');"
        "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento,"
        "  codice_vincolo_di_magazzino) VALUES ('A1', 'M1', 5, '7'), ('A1', 'M1', -2, '7'), ('A2', 'M1', 1, '8');");
    {
        TFormOrdiniCliente f;
        f.ApriPerModifica({7});
        const int pagina = f.pcOrdine->indexOf(f.tsMaterialiVincolati);
        EXPECT_FALSE(f.pcOrdine->isTabVisible(pagina));
        // isHidden tells whether the panel itself was hidden, so the answer does not depend on the
        // form being on screen, as that of isVisible would.
        EXPECT_FALSE(f.pnl3->isHidden());   // the order's terms foresee a down payment
        EXPECT_TRUE(f.pnl5->isHidden());
        f.ckVincoloDiMagazzino->click();
        EXPECT_TRUE(f.pcOrdine->isTabVisible(pagina));
        EXPECT_EQ(f.MaterialiVincolati().rowCount(), 2);
    }
    // After the block, so that the form is already destroyed when the registry is reset.
    registroFinestre().azzera();
}

// The deposit panel warns in red while both percentage and amount are set,
// and not for an order it loads.
TEST_F(ClienteOrdineTest, AvvisoAccontoConEntrambiICampi) {
    // setText alone does not count as user editing; the Return key makes the QLineEdit emit
    // editingFinished, as a typed entry would.
    const auto digita = [](QLineEdit* e, const QString& testo) {
        e->setText(testo);
        QTest::keyClick(e, Qt::Key_Return);
    };
    // The stored order already has both fields set, 10 percent and 50, so the warning would show
    // at once if loading counted as an entry.
    db().exec("INSERT INTO ordini_clienti (id_ordine_cliente, data_ordine, codice_soggetto, termini_pagamento,"
              "  acconto_percentuale, acconto_valore) VALUES (7, '2030-06-01', 'C1', 'ACC', 10, 50)");
    {
        TFormOrdiniCliente f;
        f.ApriPerModifica({7});
        EXPECT_TRUE(f.lblAvvisoAcconto->isHidden());
        EXPECT_EQ(f.lblAvvisoAcconto->text(), "Uno dei due campi deve essere a zero.");
        EXPECT_TRUE(f.pnl3->isAncestorOf(f.lblAvvisoAcconto));
        digita(f.editAccontoValore, "0");
        EXPECT_TRUE(f.lblAvvisoAcconto->isHidden());
        // The percentage is still the 10 that was loaded, so 40 makes both fields non-zero again;
        // zeroing the percentage then clears the warning from the other side.
        digita(f.editAccontoValore, "40");
        EXPECT_FALSE(f.lblAvvisoAcconto->isHidden());
        digita(f.editAccontoPercentuale, "0");
        EXPECT_TRUE(f.lblAvvisoAcconto->isHidden());
    }
    registroFinestre().azzera();
}

}  // namespace
