/*
 * Checks the picking functions against a seeded database: what is refused before a pick is
 * written, what the loading queries return, and how deletions give stock back. In the deletion
 * tests preleva writes a pick, CreaPacking gathers the picks that have no packing yet and moves
 * their goods from MA to AS00, and the deletion undoes both. The order of calls matters, since a
 * pick made after CreaPacking stays unpacked and has no movements. Once spedisci has put a packing
 * on a delivery note, deleting its picks is refused.
 */
#include "shipping/picking/LetturePicking.h"
#include "shipping/picking/PickingListTestComune.h"

// Each bad pick goes through both checks in one lambda, and the first one to throw gives the text
// compared, so a case should be wrong in one respect only.
TEST_F(PickingListTest, InserimentoRifiutatoNonScriveNulla) {
    struct Caso {
        picking::Prelievo p;
        const char* errore;
    };
    // Arguments are article, quantity, warehouse, lot, serial and revision. The serial cases lean
    // on the fixture: of S, serial 2 is delivered while 7 and 9 do not exist, and lot 500 belongs
    // to S, so it can stand in for the article.
    const Caso casi[] = {
        {prelievo(" ", "1", "MA"), "Errore: inserire riferimento per l'articolo da inserire"},
        {prelievo("A", "0", "MA"), "Errore: quantità inserita non valida"},
        {prelievo("A", "-2", "MA"), "Errore: quantità inserita non valida"},
        {prelievo("A", "1", " "), "Errore: codice magazzino inserito non valido"},
        {prelievo("K", "1"), "Errore: inserire la revisione dell'articolo"},
        {prelievo("", "1", "MA", "", "1"), "Errore: inserire il codice articolo per L'SN selezionato"},
        {prelievo("S", "1", "MA", "", "7"), "Errore: codice articolo e SN non congrui"},
        {prelievo("S", "1", "MA", "", "2"), "Errore: SN già consegnato"},
        {prelievo("", "1", "MA", "500", "9"), "Errore: codice articolo e SN non congrui"},
        {prelievo("", "1", "MA", "500", "2"), "Errore: SN già consegnato"},
        {prelievo("A", "1", "MA", "x"), "Errore: lotto materiale inserito non valido"},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(rifiuto([&] {
                      picking::ControllaInserimento(c.p);
                      picking::ControllaRiferimenti(db(), c.p);
                  }),
                  QString::fromUtf8(c.errore));
    }
    // InserisciPrelievo has not run yet, so this count shows that the checks themselves leave no
    // row.
    EXPECT_EQ(conta("SELECT count(*) FROM prelievi_x_picking_list"), 0);

    // Accepted: a serial with its article, a serial by lot alone (stored without article), a revision.
    for (const picking::Prelievo& p : {prelievo("S", "1", "MA", "", "1"), prelievo("", "1", "MA", "500", "1"),
                                       prelievo("K", "2", "MA", "", "", "3")}) {
        picking::ControllaInserimento(p);
        picking::ControllaRiferimenti(db(), p);
        picking::InserisciPrelievo(db(), 1, p);
    }
    // Rows are told apart by their moments, so x.at(0) is the first pick of the loop only if every
    // insert gets a later time than the one before.
    const RowSet x = db().query("SELECT codice_articolo, revisione_articolo, id_lotto_materiale, sn, id_packing"
                                " FROM prelievi_x_picking_list ORDER BY data_ora_prelievo");
    ASSERT_EQ(x.rowCount(), 3);
    EXPECT_EQ(x.at(0, "codice_articolo").asString(), "S");
    EXPECT_TRUE(x.at(0, "id_lotto_materiale").isNull());
    EXPECT_TRUE(x.at(1, "codice_articolo").isNull());
    EXPECT_EQ(x.at(1, "id_lotto_materiale").asInteger(), 500);
    EXPECT_EQ(x.at(2, "revisione_articolo").asInteger(), 3);
    EXPECT_TRUE(x.at(2, "id_packing").isNull());
}

// The requested quantity itself is allowed: 10.0 against 10 passes because values are compared,
// not digits, while 12 against 10 is too much.
TEST_F(PickingListTest, QuantitaEccessivaSoloSopraLaRichiesta) {
    EXPECT_TRUE(picking::QuantitaEccessiva(Decimal(12), QVariant::fromValue(Decimal(10))));
    EXPECT_FALSE(picking::QuantitaEccessiva(Decimal("10.0"), QVariant::fromValue(Decimal(10))));
    EXPECT_FALSE(picking::QuantitaEccessiva(Decimal(12), QVariant()));   // an "Esterno" row asks nothing
}

TEST_F(PickingListTest, TestataRigheEsterneEPacking) {
    const RowSet t = picking::CaricaTestata(db(), 1);
    ASSERT_EQ(t.rowCount(), 1);
    EXPECT_EQ(t.at(0, "codice_soggetto").asString(), "C1");
    EXPECT_EQ(t.at(0, "nome_soggetto").asString(), "Alfa Srl");
    EXPECT_EQ(t.at(0, "precarico_causale").asString(), "VEN");
    EXPECT_EQ(t.at(0, "indirizzo_destinazione").asString(), "Via Roma 1");
    EXPECT_EQ(t.at(0, "citta_destinazione").asString(), "Milano");
    EXPECT_EQ(picking::CaricaOrdini(db(), 1).rowCount(), 2);

    preleva("A", "3");
    // Revision 3 is picked before revision 2, yet the rows must come back with 2 first.
    picking::InserisciPrelievo(db(), 1, prelievo("K", "4", "MA", "", "", "3"));   // not asked for
    picking::InserisciPrelievo(db(), 1, prelievo("K", "1", "MA", "", "", "2"));
    const RowSet r = picking::CaricaRighe(db(), 1);
    // Three rows asked by the orders (A, S, B) plus one for each picked revision of K: 3 + 2 = 5.
    ASSERT_EQ(r.rowCount(), 5);
    EXPECT_EQ(r.at(0, "codice_articolo").asString(), "A");
    EXPECT_EQ(r.at(0, "descrizione_articolo").asString(), "A");   // the order row's text
    EXPECT_EQ(r.at(0, "quantita_da_prelevare").asDecimal(), Decimal(10));
    EXPECT_EQ(r.at(0, "quantita_prelevata").asDecimal(), Decimal(3));
    EXPECT_EQ(r.at(2, "codice_soggetto").asString(), "C2");
    EXPECT_EQ(r.at(2, "quantita_prelevata").asDecimal(), Decimal(0));
    for (int i : {3, 4}) {   // one "Esterno" row per revision picked
        EXPECT_TRUE(r.at(i, "esterno").asBoolean());
        EXPECT_TRUE(r.at(i, "id_ordine_cliente").isNull());
        EXPECT_EQ(r.at(i, "codice_articolo").asString(), "K");
        EXPECT_TRUE(r.at(i, "tracciabile").asBoolean());
    }
    EXPECT_EQ(r.at(3, "revisione_articolo").asInteger(), 2);
    EXPECT_EQ(r.at(4, "quantita_prelevata").asDecimal(), Decimal(4));

    // Takes the three picks made so far, K included although no order asks for it. B is picked
    // afterwards and stays out, which gives 1 + 3 = 4 rows below.
    picking::CreaPacking(db(), 1, 12, "C1");
    preleva("B", "1");
    const RowSet k = picking::CaricaPacking(db(), 1);
    ASSERT_EQ(k.rowCount(), 4);
    EXPECT_TRUE(k.at(0, "id_packing").isNull());   // the unpacked picks first
    EXPECT_EQ(k.at(0, "codice_articolo").asString(), "B");
    EXPECT_FALSE(k.at(1, "id_packing").isNull());
    EXPECT_EQ(k.at(3, "articolo_packing").asString(), "K - Rev. 3");
}

TEST_F(PickingListTest, EliminaPickingConsegnataRifiutata) {
    preleva("A", "3");
    const int packing = picking::CreaPacking(db(), 1, 12, "C1");
    spedisci(packing);
    EXPECT_EQ(rifiuto([&] { picking::EliminaPicking(db(), 1); }), picking::ErroreConsegnaPicking);
    // The throw must also end the transaction; otherwise the counts below would read uncommitted
    // work and the next operation would start inside it.
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(conta("SELECT count(*) FROM picking_list"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM prelievi_x_picking_list WHERE id_packing IS NOT NULL"), 1);
    // The packed pick has two movements, -3 in MA and +3 in AS00, and both must survive the
    // refusal.
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE id_packing IS NOT NULL"), 2);
}

TEST_F(PickingListTest, EliminaPickingRiportaLaGiacenza) {
    preleva("A", "3");
    preleva("B", "2");
    const int packing = picking::CreaPacking(db(), 1, 12, "C1");
    preleva("A", "1");   // not packed
    // Only the packed 3 have left MA: 100 - 3 = 97. The last pick of 1 has no movement.
    ASSERT_EQ(giacenza("A", "MA"), Decimal(97));
    ASSERT_EQ(giacenza("B", "AS00"), Decimal(2));
    picking::EliminaPicking(db(), 1);
    EXPECT_EQ(giacenza("A", "MA"), Decimal(100));
    EXPECT_EQ(giacenza("B", "MA"), Decimal(50));
    EXPECT_EQ(giacenza("A", "AS00"), Decimal(0));
    EXPECT_EQ(conta("SELECT count(*) FROM packing WHERE id_packing = :p", {{"p", packing}}), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM packing_righe"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM prelievi_x_picking_list"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM picking_list_righe"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM picking_list"), 0);
}

// Packing content and stock stay equal: exactly the removed picks' goods go back.
TEST_F(PickingListTest, EliminaPrelieviTolgonoSoloIPropriMovimenti) {
    preleva("A", "3");
    preleva("B", "2");
    const int primo = picking::CreaPacking(db(), 1, 12, "C1");
    preleva("A", "4");
    // The first packing left no pick free, so this one holds the 4 pieces of A alone, and MA
    // stands at 100 - 3 - 4 = 93.
    const int secondo = picking::CreaPacking(db(), 1, 12, "C1");
    ASSERT_EQ(giacenza("A", "MA"), Decimal(93));

    picking::EliminaPrelievi(db(), 1, "B", QVariant());
    EXPECT_EQ(giacenza("B", "MA"), Decimal(50));
    EXPECT_EQ(giacenza("B", "AS00"), Decimal(0));
    EXPECT_EQ(giacenza("A", "MA"), Decimal(93));
    EXPECT_EQ(giacenza("A", "AS00"), Decimal(7));
    EXPECT_EQ(conta("SELECT count(*) FROM packing_righe WHERE id_packing = :p", {{"p", primo}}), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE id_packing = :p", {{"p", primo}}), 2);

    // "Elimina Prelievo": the pick of that moment only; its packing, left empty, goes.
    const QString quando = db().scalar<QString>("SELECT CAST(data_ora_prelievo AS text) FROM prelievi_x_picking_list"
                                                " WHERE id_packing = :p",
                                                {{"p", secondo}});
    // Article A is in both packings, so only the moment tells its picks apart; as text it keeps
    // the database's full precision. The 4 pieces go back, 93 + 4 = 97.
    picking::EliminaPrelievo(db(), 1, "A", QVariant(), quando);
    EXPECT_EQ(giacenza("A", "MA"), Decimal(97));
    EXPECT_EQ(giacenza("A", "AS00"), Decimal(3));
    EXPECT_EQ(conta("SELECT count(*) FROM packing WHERE id_packing = :p", {{"p", secondo}}), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM packing WHERE id_packing = :p", {{"p", primo}}), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM prelievi_x_picking_list"), 1);

    spedisci(primo);
    // The pick of A left in the first packing is now on a delivery note, so its 3 pieces must stay
    // in AS00.
    EXPECT_EQ(rifiuto([&] { picking::EliminaPrelievi(db(), 1, "A", QVariant()); }), picking::ErroreConsegnaPrelievi);
    EXPECT_EQ(conta("SELECT count(*) FROM prelievi_x_picking_list"), 1);
    EXPECT_EQ(giacenza("A", "AS00"), Decimal(3));
}

TEST_F(PickingListTest, TerminaEModificaPrelievo) {
    picking::ImpostaEseguita(db(), 1, true);
    EXPECT_TRUE(db().scalar<bool>("SELECT eseguita FROM picking_list WHERE id_picking_list = 1"));
    picking::ImpostaEseguita(db(), 1, false);
    EXPECT_FALSE(db().scalar<bool>("SELECT eseguita FROM picking_list WHERE id_picking_list = 1"));
    // An unknown list must throw rather than pass as an update of no rows, and leave no
    // transaction open.
    EXPECT_THROW(picking::ImpostaEseguita(db(), 99, true), EKvaError);
    EXPECT_FALSE(db().inTransaction());
}
