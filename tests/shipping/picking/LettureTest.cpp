/*
 * Exercises the picking functions directly against the database, with no window involved. Barcode
 * readings become rows of prelievi_x_picking_list, CreaPacking gathers the picks not yet packed
 * into a packing with its rows and stock movements, and EliminaPacking takes that back unless the
 * packing has shipped. The tests share only the fixture's database, so the order of leggi() and
 * creaPacking() calls decides which picks end up in which packing. Failures are checked for their
 * message or type and for leaving nothing half written.
 */
#include "shipping/picking/LettureTestComune.h"
#include "support/SessioneInAttesa.h"

#include "db/Errors.h"

TEST_F(LettureTest, OgniTipoDiLetturaScriveIlSuoPrelievo) {
    struct Caso {
        const char* barcode;
        const char* quantita;
        const char* atteso;   // article, revision, lot, serial, quantity, warehouse, packing
    };
    // Expected values are joined by spaces, with "-" for a null. "LT60" with 3 gives article
    // ART01, no revision, lot 60, no serial, 3 pieces, MAG1 and no packing. For "SNWXYZ0007" the
    // label is WXYZ and the serial 7, its leading zeros dropped; the quantity becomes 2 although 1
    // was read.
    for (const auto& [barcode, quantita, atteso] : {
             Caso{"LT60", "3", "ART01 - 60 - 3 MAG1 -"},
             Caso{"LT61", "2.5", "K 2 61 - 2.5 MAG1 -"},
             Caso{"SNABCD123", "5", "SA - - 123 1 MAG1 -"},   // the label's quantity, not the reading's
             Caso{"SNWXYZ0007", "1", "SB - - 7 2 MAG1 -"},
             Caso{"ARART01", "1.5", "ART01 - - - 1.5 MAG1 -"},
             Caso{"ARK", "4", "K 0 - - 4 MAG1 -"},   // bill-of-materials class: revision 0
         }) {
        // Each case starts from an empty table, so the single row found is the one this reading
        // wrote.
        db().exec("DELETE FROM prelievi_x_picking_list");
        leggi(barcode, quantita);
        const RowSet r = db().query("SELECT * FROM prelievi_x_picking_list");
        ASSERT_EQ(r.rowCount(), 1) << barcode;
        // Quantities are normalized before comparing, so trailing zeros from the database column
        // do not matter.
        const QStringList valori{testo(r.value(0, "codice_articolo")), testo(r.value(0, "revisione_articolo")),
                                 testo(r.value(0, "id_lotto_materiale")), testo(r.value(0, "sn")),
                                 r.at(0, "quantita_da_prelevare").asDecimal().normalized().toString(),
                                 testo(r.value(0, "codice_magazzino")), testo(r.value(0, "id_packing"))};
        EXPECT_EQ(valori.join(' '), QString::fromUtf8(atteso)) << barcode;
        EXPECT_EQ(r.at(0, "id_picking_list").asInteger(), 1);
        EXPECT_FALSE(r.at(0, "data_ora_prelievo").isNull());
    }
}

TEST_F(LettureTest, LetturaNonTrovataNonScriveNulla) {
    struct Caso {
        const char* barcode;
        const char* messaggio;
    };
    // A serial reading is split into a label of four characters and a number: "SNABCD999" looks
    // for 999 under ABCD, while "SNABCD" leaves an empty number and fails as not an integer. A
    // well-formed code with no match gets a message naming what was missing.
    for (const auto& [barcode, messaggio] : {
             Caso{"SNABCD999", "Il numero di serie 999 con etichetta ABCD non esiste"},
             Caso{"SNWXYZ123", "Il numero di serie 123 con etichetta WXYZ non esiste"},
             Caso{"LT77", "Il lotto 77 non esiste"},
             Caso{"LTx7", "'x7' non è un numero intero valido"},
             Caso{"SNABCD", "'' non è un numero intero valido"},
             Caso{"ARNOPE", "L'articolo NOPE non esiste"},
         }) {
        try {
            leggi(barcode, "1");
            // Reached only when the reading did not throw; the loop then goes on with the next
            // barcode.
            ADD_FAILURE() << barcode << " accepted";
        } catch (const EKvaError& e) {
            EXPECT_EQ(e.messaggio(), QString::fromUtf8(messaggio)) << barcode;
        }
        // A refused reading must not leave a transaction open, or the next one would run inside
        // it.
        EXPECT_FALSE(db().inTransaction()) << barcode;
    }
    leggi("XX123", "1");   // no known kind: nothing, and no error
    EXPECT_EQ(prelievi(), 0);
    // Barcode, warehouse and quantity would do for list 1, so it is the list id 0 that is refused.
    EXPECT_THROW(picking::RegistraLettura(db(), 0, "ARART01", "MAG1", Decimal(1)), EKvaError);
    EXPECT_EQ(prelievi(), 0);
}

TEST_F(LettureTest, CreaPackingSpostaIPrelieviInAttesaSpedizione) {
    leggi("SNABCD123", "5");
    leggi("ARART01", "1.5");
    leggi("ARK", "2");
    // nextval uses up a number. Taking one before and one after creaPacking() and finding the
    // packing's id between them shows that it draws from the same sequence.
    const int dallaSequenza = db().scalar<int>("SELECT nextval('id_packing_seq')::integer");
    const int id = creaPacking();
    EXPECT_GT(id, dallaSequenza);   // one source with the packing window's numbers
    EXPECT_GT(db().scalar<int>("SELECT nextval('id_packing_seq')::integer"), id);

    const RowSet p = db().query("SELECT * FROM packing WHERE id_packing = :p", {{"p", id}});
    ASSERT_EQ(p.rowCount(), 1);
    EXPECT_EQ(p.at(0, "codice_soggetto").asString(), "C1");
    EXPECT_EQ(p.at(0, "seriale_indirizzi").asInteger(), 11);
    EXPECT_EQ(p.at(0, "precarico_causale").asString(), "VEN");
    EXPECT_TRUE(p.at(0, "id_ddt_uscita").isNull());
    EXPECT_TRUE(p.at(0, "data_ora_consegna").isNull());
    EXPECT_EQ(conta("SELECT count(*) FROM prelievi_x_picking_list WHERE id_packing IS NOT NULL"), 3);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM packing_righe WHERE id_packing = :p AND id_picking_list = 1"
                               " AND id_ordine_cliente IS NULL",
                               {{"p", id}}),
              3);

    // Ordered by movement id, so the comparison below also fixes the order of writing: the rows
    // leaving MAG1 first, then those entering AS00.
    const RowSet m = db().query(
        "SELECT codice_articolo, revisione_articolo, codice_magazzino, quantita_movimento, sn, codice_causale,"
        " codice_soggetto, id_packing, id_movimento_interno FROM movimenti_magazzino"
        " ORDER BY id_movimento_magazzino");
    QStringList righe;
    // A set keeps each header id once, so its size is the number of different headers behind the
    // six movements.
    QSet<int> testate;
    for (int r = 0; r < m.rowCount(); ++r) {
        righe << QStringList{m.at(r, "codice_articolo").asString(), testo(m.value(r, "revisione_articolo")),
                             m.at(r, "codice_magazzino").asString(),
                             m.at(r, "quantita_movimento").asDecimal().normalized().toString(),
                             testo(m.value(r, "sn")), m.at(r, "codice_causale").asString(),
                             m.at(r, "codice_soggetto").asString(), QString::number(m.at(r, "id_packing").asInteger())}
                     .join(' ');
        testate << m.at(r, "id_movimento_interno").asInteger();
    }
    const QString n = QString::number(id);
    // Each pick gives a pair of movements that cancel out: for ART01, -1.5 in MAG1 and 1.5 in
    // AS00. Serial 123 and revision 0 of K are carried on both sides.
    EXPECT_EQ(righe, (QStringList{"SA - MAG1 -1 123 800 C1 " + n, "ART01 - MAG1 -1.5 - 800 C1 " + n,
                                  "K 0 MAG1 -2 - 800 C1 " + n, "SA - AS00 1 123 800 C1 " + n,
                                  "ART01 - AS00 1.5 - 800 C1 " + n, "K 0 AS00 2 - 800 C1 " + n}));
    EXPECT_EQ(testate.size(), 2);   // one header for the out rows, one for the in rows
    // No stock in MAG1 before: it goes negative.
    EXPECT_EQ(db().scalar<Decimal>("SELECT sum(quantita_movimento) FROM movimenti_magazzino"
                                   " WHERE codice_magazzino = 'MAG1' AND codice_articolo = 'ART01'"),
              Decimal("-1.5"));
}

// The first packing takes the only free pick. The second is still created, with a number of its
// own, but has neither rows nor movements.
TEST_F(LettureTest, SecondaPackingSenzaPrelieviEVuota) {
    leggi("ARART01", "1");
    const int prima = creaPacking();
    const int seconda = creaPacking();
    EXPECT_NE(prima, seconda);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM packing_righe WHERE id_packing = :p", {{"p", seconda}}), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_magazzino WHERE id_packing = :p", {{"p", seconda}}),
              0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM packing WHERE id_packing = :p", {{"p", seconda}}), 1);
}

// The pick is written by SQL with a lot and no article code, so the packing has to find ART01
// through lot 60.
TEST_F(LettureTest, PrelievoDelSoloLottoImpaccatoComeArticoloDelLotto) {
    db().exec("INSERT INTO prelievi_x_picking_list (id_picking_list, id_lotto_materiale, quantita_da_prelevare,"
              " codice_magazzino) VALUES (1, 60, 2, 'MAG1')");
    const int id = creaPacking();
    EXPECT_EQ(db().scalar<QString>("SELECT codice_articolo FROM packing_righe WHERE id_packing = :p", {{"p", id}}),
              "ART01");
    // Both movements, out and in, keep the lot number.
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE codice_articolo = 'ART01'"
                    " AND id_lotto_materiale = 60"),
              2);
}

// With no warehouse flagged as awaiting shipment the goods wait in "AS00",
// where the packing window and the delivery note look for them too.
TEST_F(LettureTest, SenzaMagazzinoDiAttesaFlaggatoLaPackingVaInAS00) {
    db().exec("UPDATE magazzini SET magazzino_attesa_spedizione = false");
    leggi("ARART01", "1");
    const int id = creaPacking();
    // Only the incoming half of the movement pair is counted, as the other half leaves MAG1.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_magazzino WHERE id_packing = :p"
                               " AND codice_magazzino = 'AS00' AND quantita_movimento > 0",
                               {{"p", id}}),
              1);
}

// Covers two kinds of failure: a destination that is refused with the application's own error, and
// a database error in the middle of the work.
TEST_F(LettureTest, CreaPackingFallitaNonLasciaNulla) {
    leggi("ARART01", "1");
    EXPECT_THROW(picking::CreaPacking(db(), 1, std::nullopt, "C1"), EKvaError);   // an "Esterno" row
    EXPECT_THROW(picking::CreaPacking(db(), 1, 99, "C1"), EKvaError);
    // The trigger rejects the first stock movement, so creaPacking() fails partway. The counts
    // that follow show that the packing header is gone as well and the pick is still free to be
    // packed.
    db().execScript("CREATE FUNCTION rifiuta_movimenti() RETURNS trigger LANGUAGE plpgsql AS $$"
                    " BEGIN RAISE EXCEPTION 'movimento rifiutato'; END $$;"
                    "CREATE TRIGGER rifiuta_movimenti BEFORE INSERT ON movimenti_magazzino"
                    "  FOR EACH ROW EXECUTE FUNCTION rifiuta_movimenti();");
    EXPECT_THROW(creaPacking(), EDatabaseError);
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(conta("SELECT count(*) FROM packing"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM prelievi_x_picking_list WHERE id_packing IS NULL"), 1);
}

// A packing counts as shipped if the delivery note is on its header or on its movements, and each
// sign alone must be enough to refuse the deletion.
TEST_F(LettureTest, PackingSpeditaNonSiElimina) {
    leggi("ARART01", "1");
    const int id = creaPacking();
    EXPECT_FALSE(picking::PackingSpedita(db(), id));
    db().exec("INSERT INTO ddt_uscita (id_ddt_uscita, codice_bolla, anno, data_bolla, codice_soggetto)"
              " VALUES (40, '203100007', '2031', '2031-03-05', 'C1')");
    for (const char* sped : {"UPDATE packing SET id_ddt_uscita = 40",
                             "UPDATE movimenti_magazzino SET id_ddt_uscita = 40 WHERE quantita_movimento > 0"}) {
        // Both references are cleared first, so that each round tests one sign without the other
        // left over from the round before.
        db().execScript("UPDATE packing SET id_ddt_uscita = NULL; UPDATE movimenti_magazzino SET id_ddt_uscita = NULL");
        db().exec(SqlDinamico(sped));
        EXPECT_TRUE(picking::PackingSpedita(db(), id)) << sped;
        try {
            picking::EliminaPacking(db(), id);
            ADD_FAILURE() << "shipped packing deleted";
        } catch (const EKvaError& e) {
            EXPECT_EQ(e.messaggio(), "La Packing " + QString::number(id) + " è stata spedita");
        }
        // After the refusal everything is still in place: the outgoing and incoming movements, the
        // packing row and the pick's link to it.
        EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino"), 2) << sped;
        EXPECT_EQ(conta("SELECT count(*) FROM packing_righe"), 1) << sped;
        EXPECT_EQ(conta("SELECT count(*) FROM prelievi_x_picking_list WHERE id_packing IS NOT NULL"), 1) << sped;
    }
}

// A note ships the packing while the picking window deletes it: the delete
// waits on the packing's header, then is refused; the shipped packing keeps
// its rows and its goods.
TEST_F(LettureTest, PackingSpeditaNelFrattempoNonSiElimina) {
    leggi("ARART01", "1");
    const int id = creaPacking();
    db().exec("INSERT INTO ddt_uscita (id_ddt_uscita, codice_bolla, anno, data_bolla, codice_soggetto)"
              " VALUES (40, '203100007', '2031', '2031-03-05', 'C1')");
    // Three connections take part: db() deletes, altra ships, and osservatore looks on from
    // outside, since a connection that is waiting cannot report on itself.
    auto altra = altraConnessione();
    auto osservatore = altraConnessione();
    UnitOfWork spedizione(*altra);
    // FOR UPDATE keeps the header row locked until the transaction of spedizione ends, so the
    // shipment is still uncommitted when the deletion begins.
    altra->query("SELECT 1 FROM packing WHERE id_packing = :p FOR UPDATE", {{"p", id}});
    altra->exec("UPDATE packing SET id_ddt_uscita = 40, data_ora_consegna = now() WHERE id_packing = :p", {{"p", id}});
    const DopoLAltraStazione esito =
        dopoLAltraStazione(db(), *osservatore, spedizione, [&] { picking::EliminaPacking(db(), id); });
    // The wait and the message matter together. A deletion that looked at the note before getting
    // the lock would find none and go on; being refused means it read the header after the
    // shipment was committed.
    EXPECT_TRUE(esito.inAttesa);
    const QString errore = esito.messaggio();
    EXPECT_EQ(errore, "La Packing " + QString::number(id) + " è stata spedita");
    EXPECT_EQ(conta("SELECT count(*) FROM packing"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM packing_righe"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino"), 2);
    EXPECT_EQ(conta("SELECT count(*) FROM prelievi_x_picking_list WHERE id_packing IS NOT NULL"), 1);
}

TEST_F(LettureTest, EliminaPackingRiportaIPrelieviSciolti) {
    leggi("ARART01", "1");
    leggi("SNABCD123", "1");
    // Takes the first two picks. The reading of 4 comes afterwards, so it is the only one in the
    // second packing.
    const int altra = creaPacking();
    leggi("ARART01", "4");
    const int id = creaPacking();
    picking::EliminaPacking(db(), id);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM packing WHERE id_packing = :p", {{"p", id}}), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM packing_righe WHERE id_packing = :p", {{"p", id}}), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_magazzino WHERE id_packing = :p", {{"p", id}}), 0);
    // The pick of the deleted packing is loose again, not removed: three picks remain and one of
    // them has no packing.
    EXPECT_EQ(conta("SELECT count(*) FROM prelievi_x_picking_list WHERE id_packing IS NULL"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM prelievi_x_picking_list"), 3);
    // The other packing keeps its goods moved.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_magazzino WHERE id_packing = :p", {{"p", altra}}), 4);
    // Only the first packing's -1 is left in MAG1; the -4 of the deleted one went with its
    // movements.
    EXPECT_EQ(db().scalar<Decimal>("SELECT sum(quantita_movimento) FROM movimenti_magazzino"
                                   " WHERE codice_magazzino = 'MAG1' AND codice_articolo = 'ART01'"),
              Decimal(-1));
}
