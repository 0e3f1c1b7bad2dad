// The customer-order status view: the customer's lists, loads, deliveries.
#include "../AvanzamentoTestComune.h"
#include "core/Dialoghi.h"
#include "core/RegistroFinestre.h"
#include "core/grid/KvaGriglia.h"
#include "shopfloor/stato/TFormVisualizzazioneStatoOrdini.h"
#include "shopfloor/stato/TFrameTempistiche.h"
#include "shopfloor/stato/statoOrdini.h"
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

namespace so = statoOrdini;

namespace {

// Customer CL1, order 1: row 1 PRD 5 delivered on note B1, row 2 PRD 3 open
// (linked to job order C1), row 3 cancelled; order 2: row 1 PRD 4 delivered.
// Job order C2 (quantity 0) is linked to no order.
class StatoOrdiniTest : public AvanzamentoDbTest {
protected:
    // The base SetUp runs first and C2 is created before the script, so the planning link to C1
    // and the job order lists find their records in place.
    void SetUp() override {
        AvanzamentoDbTest::SetUp();
        creaCommessa("C2", "PRD", 0);
        // AZ is both the configured company code and, after the UPDATE, a customer, so the
        // customer list has a case to leave out. stato_riga is 0 for an open row, 1 for a
        // delivered one and 2 for a cancelled one. Note B1 carries two packings, 11 and 12, which
        // later doubles its delivery line.
        db().execScript(
            "INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value) VALUES ('Azienda', '*', 'Codice', 'AZ');"
            "UPDATE clienti_fornitori SET cliente = true WHERE codice_soggetto = 'AZ';"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente) VALUES"
            "  ('CL1', 'Cliente Uno', true), ('CL2', 'Cliente Due', true);"
            "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto) VALUES (1, 'CL1'), (2, 'CL1'), (3, 'CL2');"
            "INSERT INTO ddt_uscita (id_ddt_uscita, codice_bolla, data_bolla) VALUES (1, 'B1', '2026-03-03');"
            "INSERT INTO ddt_uscita_righe (id_ddt_uscita, riga, codice_articolo, quantita) VALUES (1, 1, 'PRD', 5);"
            "INSERT INTO packing (id_packing, id_ddt_uscita) VALUES (11, 1), (12, 1);"
            "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,"
            "  revisione_articolo, descrizione_riga, quantita, stato_riga, data_consegna_prevista, id_ddt_uscita,"
            "  riga_ddt_uscita) VALUES"
            "  (1, 1, 1, 'PRD', 0, 'Prodotto', 5, 1, '2026-03-03', 1, 1),"
            "  (1, 2, 2, 'PRD', 0, 'Prodotto', 3, 0, '2026-03-10', NULL, NULL),"
            "  (1, 3, 3, 'PRD', 0, 'Prodotto', 7, 2, '2026-03-10', NULL, NULL),"
            "  (2, 1, 1, 'PRD', 0, 'Prodotto', 4, 1, '2026-03-03', NULL, NULL),"
            "  (3, 1, 1, 'PRD', 0, 'Prodotto', 1, 0, '2026-03-03', NULL, NULL);"
            "INSERT INTO legami_pianificazione (id_ppp, codice_commessa, id_ordine_cliente, numero_riga, livello_legame)"
            "  VALUES (1, 'C1', 1, 2, 0);");
    }
    // The registry is shared through a global function, so the window and the single-instance rule
    // added by the double-click test are cleared here, before the base class tears down.
    void TearDown() override {
        registroFinestre().azzera();
        AvanzamentoDbTest::TearDown();
    }
    static QStringList colonna(const RowSet& r, const char* campo) {
        QStringList v;
        for (int i = 0; i < r.rowCount(); ++i) v << r.at(i, campo).asString();
        return v;
    }
};

}  // namespace

TEST_F(StatoOrdiniTest, ListeDelClientePerStato) {
    // AZ is flagged as a customer but is the company itself, so it must not appear. The order is
    // part of the check, CL2 before CL1.
    EXPECT_EQ(colonna(so::clienti(db()), "codice_soggetto"), (QStringList{"CL2", "CL1"}));
    TFormVisualizzazioneStatoOrdini f;
    // A state button before a customer does nothing.
    f.rbTuttiGliOrdini->click();
    EXPECT_EQ(f.Ordini().rowCount(), 0);
    f.rbOrdiniDaEvadere->click();
    // Choosing the customer fills the name and loads the list for the state button already
    // pressed, so no further click is needed.
    f.editCliente->setCurrentText("CL1");
    EXPECT_EQ(f.editNomeCliente->text(), "Cliente Uno");
    // Order 1 still has row 2 open; order 2 has nothing left to deliver and stays out.
    EXPECT_EQ(colonna(f.Ordini(), "id_ordine_cliente"), (QStringList{"1"}));
    f.rbOrdiniEvasi->click();
    // Order 1 shows up here as well: its row 1 is delivered, and that is enough even with row 2
    // open. An order can therefore be in both lists.
    EXPECT_EQ(colonna(f.Ordini(), "id_ordine_cliente"), (QStringList{"2", "1"}));
    f.rbTuttiGliOrdini->click();
    EXPECT_EQ(colonna(f.Ordini(), "id_ordine_cliente"), (QStringList{"2", "1"}));
    ASSERT_EQ(f.Articoli2().rowCount(), 1);
    // Delivered rows of the customer's orders: 5 + 4; ordered, cancelled rows left out: 5 + 3 + 4.
    EXPECT_EQ(f.Articoli2().at(0, "qta_evasa").asDecimal(), Decimal(9));
    EXPECT_EQ(f.Articoli2().at(0, "qta_ordine").asDecimal(), Decimal(12));
    // Delivery dates of order 1: each date its own delivered against ordered.
    const RowSet d = so::queryArticoliConsegna(db(), "CL1", so::StatoOrdini::Tutti, 1, "PRD", 0, "Prodotto");
    // Order 1 has two dates: 3 March with 5 pieces and 10 March with 3. The cancelled row of 7
    // also falls on 10 March and would raise that date's ordered quantity to 10 if it were
    // counted.
    ASSERT_EQ(d.rowCount(), 2);
    EXPECT_EQ(d.at(0, "qta_evasa").asDecimal(), Decimal(5));
    EXPECT_EQ(d.at(1, "qta_evasa").asDecimal(), Decimal(0));
    EXPECT_EQ(d.at(1, "qta_ordine").asDecimal(), Decimal(3));
}

TEST_F(StatoOrdiniTest, CaricaOrdineEArticoloConCommesseEConsegne) {
    TFormVisualizzazioneStatoOrdini f;
    f.rbTuttiGliOrdini->click();
    f.ImpostaCliente("CL1");
    // The list puts order 2 first, so the row of order 1 is looked up and then taken from the
    // cursor.
    ASSERT_TRUE(f.Ordini().locate("id_ordine_cliente", 1));
    f.CaricaOrdine(f.Ordini().cursore());
    EXPECT_EQ(f.pcDettagli->tabText(2), "Dettaglio Commesse per ordine: 1");
    // C1 reaches the list through the planning link to row 2 of order 1; C2 has no link and is
    // absent.
    EXPECT_EQ(colonna(f.Commesse(), "codice_commessa"), (QStringList{"C1"}));
    EXPECT_EQ(f.Consegnati().rowCount(), 2);   // one row per packing
    // The first packing already shows the full 5 of the note's row: the quantity is not shared out
    // between the two.
    EXPECT_EQ(f.Consegnati().at(0, "quantita").asDecimal(), Decimal(5));

    // An article: every job order of it, those of no order too; C2 of quantity 0 is complete.
    f.CaricaArticolo(0);
    EXPECT_EQ(f.pcDettagli->tabText(3), "Consegne articolo: PRD");
    EXPECT_EQ(colonna(f.Commesse(), "codice_commessa"), (QStringList{"C1", "C2"}));
    EXPECT_EQ(f.Commesse().at(1, "percentuale").asDecimal(), Decimal(100));
    // Customer CL2 sees C2 (no order) but not C1 (an order of CL1).
    statoProduzione::Selezione prd;
    prd.articolo = "PRD";
    EXPECT_EQ(colonna(so::queryDettaglioCommesse(db(), "CL2", prd), "codice_commessa"),
              (QStringList{"C2"}));
    // A focus move empties the deliveries, not the job orders.
    f.SvuotaDettagli();
    EXPECT_EQ(f.Consegnati().rowCount(), 0);
    EXPECT_EQ(f.Commesse().rowCount(), 2);
}

TEST_F(StatoOrdiniTest, DoppioClicSuUnaConsegnaConUnDdtAperto) {
    struct Ddt : TFormGestione {
        using TFormGestione::TFormGestione;
        QVariantList parametri;
        void ApriPerModifica(const ParametriGestione& p) override { parametri = p; }
    };
    registroFinestre().registraFinestra("TFormDDTUscita", [](QWidget* o) { return new Ddt(o); }, Apertura::S);
    registroFinestre().impostaIstanzaUnica("TFormDDTUscita");
    TFormVisualizzazioneStatoOrdini f;
    f.ImpostaCliente("CL1");
    // No state button is pressed, so the form's initial list is used; row 0 has to be order 1, the
    // one order tied to a delivery note.
    f.CaricaOrdine(0);
    ASSERT_GT(f.Consegnati().rowCount(), 0);
    f.ApriDDT(0);
    ASSERT_EQ(registroFinestre().aperte("TFormDDTUscita").size(), 1);
    auto* ddt = static_cast<Ddt*>(registroFinestre().aperte("TFormDDTUscita").first());
    // The key handed over is the note's id_ddt_uscita, 1, not its code B1.
    EXPECT_EQ(ddt->parametri.value(0).toInt(), 1);
    f.ApriDDT(0);
    EXPECT_EQ(risposte().richieste().last().testo, "Attenzione!\rForm già aperta");
    EXPECT_EQ(registroFinestre().aperte("TFormDDTUscita").size(), 1);
}
