/*
 * Checks what happens when lots, serials and customer order lines are dropped on the rows of a
 * packing, and how a stored packing turns into delivery note rows. The drops work on a row set in
 * memory: a row index names the row to complete, -1 appends, returned strings are warnings and an
 * exception refuses the drop. The delivery note cases insert the packing by SQL instead, ask
 * VerificaPacking for objections and let AggiungiPacking fill the working table that is then
 * queried.
 */
#include "db/Errors.h"
#include "shipping/ddt/PackingDDT.h"
#include "shipping/ddt/RigheDDTInCorso.h"
#include "shipping/packing/PackingTestComune.h"

TEST(PackingQuantitaLotto, InteroPiuVicinoMetaAlPari) {
    struct Caso {
        const char* lotto;
        const char* atteso;
    };
    // Halves go to the even neighbour: 12.5 gives 12 but 13.5 gives 14, and 0.5 gives 0. Other
    // fractions round to the nearest integer, so 2.49 gives 2.
    for (auto [lotto, atteso] : {Caso{"12.5", "12"}, {"13.5", "14"}, {"2.49", "2"}, {"7", "7"}, {"0.5", "0"}})
        EXPECT_EQ(packing::quantitaDaLotto(Decimal(lotto)), Decimal(atteso)) << lotto;
}

TEST_F(PackingTest, TreLottiSuUnaRigaLaCompletanoEAggiungonoDueRigheConIlSuoOrdine) {
    db().exec("INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, quantita_lotto,"
              " codice_lotto_fornitore) VALUES (601, 'A', 12.5, 'F-601'), (602, 'A', 13.5, NULL), (603, 'A', 2, '')");
    Nuova n = nuova({});
    // Order 15 row 2 is article A, the article of the three lots, so the row appended here is a
    // valid target for them.
    packing::rilascioOrdineCliente(db(), n.righe, -1, 15, 2);
    ASSERT_EQ(n.righe.rowCount(), 1);
    // Lot 601 completes row 0, 602 and 603 append rows that take over its order reference, and the
    // second 601 yields the warning without adding a row.
    const QStringList avvisi = packing::rilascioLotti(db(), n.righe, 0, {601, 602, 603, 601});
    EXPECT_EQ(avvisi, QStringList{"Lotto già caricato in questa packing"});
    ASSERT_EQ(n.righe.rowCount(), 3);
    const char* quantita[] = {"12", "14", "2"};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(n.righe.at(r, "id_lotto_materiale").asInteger(), 601 + r);
        EXPECT_EQ(n.righe.at(r, "quantita_prelevata").asDecimal(), Decimal(quantita[r])) << r;
        EXPECT_EQ(n.righe.at(r, "id_ordine_cliente").asInteger(), 15) << r;
        EXPECT_EQ(n.righe.at(r, "riga_ordine_cliente").asInteger(), 2) << r;
        EXPECT_EQ(n.righe.at(r, "riferimento_cliente").asString(), "RIF15") << r;
    }
    EXPECT_EQ(n.righe.at(0, "codice_lotto_fornitore").asString(), "F-601");
    // Lot 603 was stored with an empty supplier code, which reaches the row as null rather than as
    // an empty string.
    EXPECT_TRUE(n.righe.at(2, "codice_lotto_fornitore").isNull());
    // A lot of another article on that row ends the drop.
    EXPECT_THROW(packing::rilascioLotti(db(), n.righe, 0, {500}), EKvaValidation);
}

TEST_F(PackingTest, SerialeDiAltroOrdineRifiutato) {
    Nuova n = nuova({});
    packing::rilascioOrdineCliente(db(), n.righe, -1, 15, 1);   // article S of order 15
    // Serial 1 belongs to order 12, serial 9 to order 15.
    const QStringList rifiuti = packing::rilascioSeriali(db(), n.righe, -1, 0, {{"S", 1}, {"S", 9}});
    // A refused serial does not stop the drop: serial 9 still lands in row 1, below the order row
    // already there.
    EXPECT_EQ(rifiuti, QStringList{"Ordine cliente diverso da quello dei seriali trascinati"});
    ASSERT_EQ(n.righe.rowCount(), 2);
    EXPECT_EQ(n.righe.at(1, "sn").asInteger(), 9);
    // Lot 501 is the one of job order JT, to which serial 9 belongs.
    EXPECT_EQ(n.righe.at(1, "id_lotto_materiale").asInteger(), 501);
    EXPECT_EQ(n.righe.at(1, "custom_sn").asString(), "C-9");
    EXPECT_EQ(n.righe.at(1, "quantita_prelevata").asInteger(), 1);
    // On the target row the first serial completes it.
    Nuova vuota = nuova({{"S", 0}});
    // The target row has no order yet, so serial 2 brings its own: job order JS is linked to order
    // 12. Serial 3 belongs to the same order and gets a new row.
    packing::rilascioSeriali(db(), vuota.righe, 0, 0, {{"S", 2}, {"S", 3}});
    ASSERT_EQ(vuota.righe.rowCount(), 2);
    EXPECT_EQ(vuota.righe.at(0, "sn").asInteger(), 2);
    EXPECT_EQ(vuota.righe.at(0, "id_ordine_cliente").asInteger(), 12);
    // Each entry is the article code joined to the serial number, quoted so that the list can
    // stand in SQL.
    EXPECT_EQ(packing::SerialiInPacking(vuota.righe), "'S2','S3'");
}

TEST_F(PackingTest, RigaOrdineGiaInseritaAvvisaEProsegue) {
    Nuova n = nuova({});
    EXPECT_TRUE(packing::rilascioOrdineCliente(db(), n.righe, -1, 15, 2).isEmpty());
    // The repeated order line is a warning, not a refusal: the row is appended all the same, which
    // makes two.
    EXPECT_EQ(packing::rilascioOrdineCliente(db(), n.righe, -1, 15, 2),
              QStringList{"Riga ordine già inserita in packing"});
    EXPECT_EQ(n.righe.rowCount(), 2);
    // Row 0 holds article A while order 15 row 1 is article S, and a mismatch on a target row
    // throws.
    EXPECT_THROW(packing::rilascioOrdineCliente(db(), n.righe, 0, 15, 1), EKvaValidation);   // "Articoli diversi"
}

// Adds the working rows of a delivery note to the packing fixture. They need the connection, so
// they are built in SetUp after the base has run, hence the optional.
class PackingDDTTest : public PackingTest {
protected:
    void SetUp() override {
        PackingTest::SetUp();
        lavoro_.emplace(db());
        lavoro_->crea();
    }
    std::optional<RigheDDTInCorso> lavoro_;
};

TEST_F(PackingDDTTest, RigheDipendentiPerLaQuantitaImballata) {
    ordine(20, "R20", QDate(2031, 3, 1), {{"A", 10}, {"B", 2}, {"B", 5}, {"B", 4}});
    // The CASE expressions see the row numbers from before the update. Rows 1 to 4 become 10 to
    // 13; old rows 2 and 3 now depend on row 10, and old row 4 gets state 1 and no dependency.
    db().exec("UPDATE ordini_clienti_righe SET numero_riga = numero_riga + 9, numero_riga_dipendenza_evasione ="
              " CASE WHEN numero_riga IN (2, 3) THEN 10 END, stato_riga = CASE WHEN numero_riga = 4 THEN 1 ELSE 0 END"
              " WHERE id_ordine_cliente = 20");
    db().exec("INSERT INTO packing (id_packing, codice_soggetto, precarico_causale) VALUES (3, 'C1', 'VEN')");
    // Both rows point to the same order row, so they must come out as one delivery note row of 1 +
    // 2 = 3.
    db().exec("INSERT INTO packing_righe (id_packing, codice_articolo, quantita_prelevata, id_ordine_cliente,"
              " riga_ordine_cliente) VALUES (3, 'A', 1, 20, 10), (3, 'A', 2, 20, 10)");
    EXPECT_TRUE(packing_ddt::VerificaPacking(db(), 3, true).isEmpty());
    packing_ddt::AggiungiPacking(db(), *lavoro_, 3, QVariant());
    const RowSet r = db().query("SELECT codice_articolo, quantita, ordine_cliente_numero_riga, id_packing,"
                                " posizione_riga_aggiuntiva, prezzo_listino FROM ddt_uscita_righe_in_corso"
                                " ORDER BY ordine_cliente_numero_riga");
    ASSERT_EQ(r.rowCount(), 3);
    EXPECT_EQ(r.at(0, "quantita").asDecimal(), Decimal(3));
    EXPECT_EQ(r.at(0, "id_packing").asInteger(), 3);
    EXPECT_EQ(r.at(0, "posizione_riga_aggiuntiva").asInteger(), 0);
    EXPECT_EQ(r.at(0, "prezzo_listino").asDecimal(), Decimal(5));
    EXPECT_EQ(r.at(1, "ordine_cliente_numero_riga").asInteger(), 11);
    // A dependent row follows the packed quantity of 3 up to its own ordered quantity: row 11 has
    // 2 and gives 2, row 12 has 5 and gives 3.
    EXPECT_EQ(r.at(1, "quantita").asDecimal(), Decimal(2));
    EXPECT_EQ(r.at(2, "ordine_cliente_numero_riga").asInteger(), 12);
    EXPECT_EQ(r.at(2, "quantita").asDecimal(), Decimal(3));
    // The main row keeps position 0, while the dependent rows need positions that tell them apart.
    EXPECT_NE(r.at(1, "posizione_riga_aggiuntiva").asInteger(), r.at(2, "posizione_riga_aggiuntiva").asInteger());
    EXPECT_GT(r.at(1, "posizione_riga_aggiuntiva").asInteger(), 0);
}

TEST_F(PackingDDTTest, VerificaPackingArticoliDiversiOSenzaOrdine) {
    db().exec("INSERT INTO packing (id_packing, codice_soggetto, precarico_causale) VALUES (4, 'C1', 'VEN'),"
              " (5, 'C1', 'VEN')");
    // Packing 4 ships article B against an order row of article A; packing 5 has no order
    // reference at all. Each has its own message.
    db().exec("INSERT INTO packing_righe (id_packing, codice_articolo, quantita_prelevata, id_ordine_cliente,"
              " riga_ordine_cliente) VALUES (4, 'B', 1, 15, 2), (5, 'A', 1, NULL, NULL)");
    EXPECT_EQ(packing_ddt::VerificaPacking(db(), 4, true),
              "Attenzione, La Packing 4 non può essere Inserita\rpoichè ha articoli non corrispondenti all'ordine "
              "agganciato: \rArticolo Packing:B articolo Ordine:A");
    EXPECT_EQ(packing_ddt::VerificaPacking(db(), 5, true),
              "Attenzione, La Packing 5 non può essere Inserita\rpoichè ha articoli non agganciati ad ordini ");
    // The supplier side compares the supplier-order row, which row 4 has not.
    EXPECT_FALSE(packing_ddt::VerificaPacking(db(), 4, false).isEmpty());
}
