/*
 * Covers the life of a packing in the database: saving with its checks, stock movements and
 * serials, deletion, the block once it is in a delivery note, and the print data. Most cases build
 * header and rows in memory through the fixture, pass them to packing::salva and then query the
 * tables. The last argument of salva tells a new packing from one that was read back by
 * leggiTestata and leggiRighe. Saving gives each row a pair of movements with causal 996, out of
 * its own warehouse and into AS00.
 */
#include "db/Errors.h"
#include "shipping/packing/PackingTestComune.h"

namespace {

// The statement must return a single number and use the placeholder :p, which is bound to the id.
int contaPacking(Connection& db, const char* sql, int id) {
    return db.scalar<int>(SqlDinamico(QString::fromUtf8(sql)), {{"p", id}});
}

}  // namespace

TEST_F(PackingTest, SalvataggioNumeraDaSequenzaESpostaInAS00) {
    // After setval the next value drawn is one higher, so the packing must be number 41.
    db().exec("SELECT setval('id_packing_seq', 40)");
    const int id = salvaNuova({{"A", 3}, {"B", 2}});
    EXPECT_EQ(id, 41);
    // Ordering by article and then by signed quantity puts the outgoing movement first in each
    // pair: A -3, A +3, B -2, B +2.
    const RowSet m = db().query("SELECT codice_articolo, codice_magazzino, quantita_movimento, codice_causale,"
                                " codice_soggetto, id_movimento_interno FROM movimenti_magazzino WHERE id_packing = :p"
                                " ORDER BY codice_articolo, quantita_movimento",
                                {{"p", id}});
    ASSERT_EQ(m.rowCount(), 4);
    EXPECT_EQ(m.at(0, "codice_magazzino").asString(), "MA");
    EXPECT_EQ(m.at(0, "quantita_movimento").asDecimal(), Decimal(-3));
    EXPECT_EQ(m.at(1, "codice_magazzino").asString(), "AS00");
    EXPECT_EQ(m.at(1, "quantita_movimento").asDecimal(), Decimal(3));
    // The two halves of a transfer share an internal movement id, and the transfers of different
    // rows must not.
    EXPECT_EQ(m.at(0, "id_movimento_interno").asInteger(), m.at(1, "id_movimento_interno").asInteger());
    EXPECT_NE(m.at(0, "id_movimento_interno").asInteger(), m.at(2, "id_movimento_interno").asInteger());
    for (int r = 0; r < 4; ++r) {
        // The movements carry 996, not the causal VEN chosen on the header.
        EXPECT_EQ(m.at(r, "codice_causale").asString(), "996");
        EXPECT_EQ(m.at(r, "codice_soggetto").asString(), "C1");
    }
}

TEST_F(PackingTest, DueSalvataggiLascianoUnaCoppia996PerRigaERigheUgualiDistinte) {
    const int id = salvaNuova({{"A", 1}, {"A", 1}});
    // Reading the packing back gives the rows their stored identity, which the update below
    // depends on.
    RowSet testata = packing::leggiTestata(db(), id);
    RowSet righe = packing::leggiRighe(db(), id);
    ASSERT_EQ(righe.rowCount(), 2);
    righe.setValue(1, "quantita_prelevata", 5);   // the two rows were equal in every column
    packing::salva(db(), testata, righe, false);
    // The same row sets are saved again without a fresh read, so the first save must leave them
    // usable.
    packing::salva(db(), testata, righe, false);
    // Had the update matched rows by their contents, both would have become 5. Just the second one
    // may change.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(quantita_prelevata::text, ',' ORDER BY id_riga_packing)"
                                   " FROM packing_righe WHERE id_packing = :p",
                                   {{"p", id}}),
              "1,5");
    // Two rows with two movements each make 4. The packing has been saved three times by now, so
    // movements that piled up would number 12.
    EXPECT_EQ(contaPacking(db(), "SELECT count(*) FROM movimenti_magazzino WHERE id_packing = :p", id), 4);
    // The load into AS00 follows the edited quantities: 1 + 5 = 6.
    EXPECT_EQ(db().scalar<QString>("SELECT sum(quantita_movimento)::text FROM movimenti_magazzino"
                                   " WHERE id_packing = :p AND codice_magazzino = 'AS00'",
                                   {{"p", id}}),
              "6");
}

TEST_F(PackingTest, ControlliDelSalvataggioNellOrdine) {
    struct Caso {
        const char* nome;
        std::function<void(Nuova&)> prepara;
        const char* atteso;
    };
    // Each entry spoils a packing that starts with one row of article A. The serial and lot cases
    // append a second row, whose index aggiungiArticolo returns.
    const std::vector<Caso> casi{
        {"soggetto", [](Nuova& n) { n.testata.setValue(0, "codice_soggetto", QVariant()); },
         "Errore: Inserire il codice del cliente"},
        {"causale", [](Nuova& n) { n.testata.setValue(0, "precarico_causale", ""); },
         "Errore: Inserire il codice causale"},
        {"righe", [](Nuova& n) { n.righe.deleteRow(0); }, "Errore: Inserire gli articoli relativi alla Packing"},
        {"ordine", [](Nuova& n) { n.righe.setValue(0, "id_ordine_cliente", 77); },
         "Errore: Ordine inserito inesistente"},
        {"seriale", [this](Nuova& n) { n.righe.setValue(packing::aggiungiArticolo(db(), n.righe, "S"), "sn", 44); },
         "Errore: SN inesistente"},
        {"lotto", [this](Nuova& n) { packing::aggiungiArticolo(db(), n.righe, "T"); },
         "Errore: Inserire il lotto materiale"},
        {"magazzino", [](Nuova& n) { n.righe.setValue(0, "magazzino_provenienza", ""); },
         "Errore: Inserire il codice magazzino"},
    };
    for (const Caso& c : casi) {
        Nuova n = nuova({{"A", 1}});
        c.prepara(n);
        try {
            packing::salva(db(), n.testata, n.righe, true);
            // Reached when the save is accepted, which is a failure for these cases. Exceptions
            // other than EKvaValidation are not caught here and fail the test as well.
            ADD_FAILURE() << c.nome;
        } catch (const EKvaValidation& e) {
            EXPECT_EQ(e.messaggio(), c.atteso) << c.nome;
        }
    }
    // A refused save must not leave a header behind either.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM packing"), 0);
    // A serial-generating article needs no lot; a causal of no side checks no reference.
    Nuova n = nuova({{"S", 1}});
    n.righe.setValue(0, "sn", 1);
    EXPECT_NO_THROW(packing::salva(db(), n.testata, n.righe, true));
    Nuova libera = nuova({{"A", 1}}, "NUL");
    // Order 77 does not exist and was refused under VEN above. Under NUL it passes.
    libera.righe.setValue(0, "id_ordine_cliente", 77);
    EXPECT_NO_THROW(packing::salva(db(), libera.testata, libera.righe, true));
}

TEST_F(PackingTest, MovimentoCheFallisceNonScriveNulla) {
    // The trigger rejects the insert into AS00, so the failure comes from the database in the
    // middle of the save and not from the checks before it.
    db().execScript("CREATE FUNCTION rifiuta_as00() RETURNS trigger LANGUAGE plpgsql AS $$"
                    " BEGIN IF NEW.codice_magazzino = 'AS00' THEN RAISE EXCEPTION 'no'; END IF; RETURN NEW; END $$;"
                    "CREATE TRIGGER rifiuta_as00 BEFORE INSERT ON movimenti_magazzino"
                    " FOR EACH ROW EXECUTE FUNCTION rifiuta_as00();");
    Nuova n = nuova({{"S", 1}});
    n.righe.setValue(0, "sn", 2);
    EXPECT_THROW(packing::salva(db(), n.testata, n.righe, true), EDatabaseError);
    // Whatever was written before the failing movement must be rolled back, including the link
    // from serial 2 to the packing.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM packing"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM packing_righe"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_magazzino"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM sn WHERE id_packing IS NOT NULL"), 0);
    EXPECT_EQ(n.righe.stato(0), RowSet::Stato::Inserita);   // the caches stay for the retry
}

TEST_F(PackingTest, SerialeResteAllaPackingPiuAlta) {
    // Fixes the number of the next packing at 120, so that number 95 below is certainly the lower
    // one.
    db().exec("SELECT setval('id_packing_seq', 119)");
    Nuova alta = nuova({{"S", 1}});
    alta.righe.setValue(0, "sn", 1);
    ASSERT_EQ(packing::salva(db(), alta.testata, alta.righe, true), 120);
    db().exec("INSERT INTO packing (id_packing, codice_soggetto, precarico_causale) VALUES (95, 'C1', 'VEN')");
    RowSet t95 = packing::leggiTestata(db(), 95);
    RowSet r95 = packing::leggiRighe(db(), 95);
    r95.setValue(packing::aggiungiArticolo(db(), r95, "S"), "sn", 1);
    // Packing 95 is saved later than 120 and holds the same serial, yet the serial keeps pointing
    // to 120: the higher number decides, not the time of saving.
    packing::salva(db(), t95, r95, false);
    EXPECT_EQ(db().scalar<int>("SELECT id_packing FROM sn WHERE codice_articolo = 'S' AND sn = 1"), 120);
    db().exec("SELECT setval('id_packing_seq', 129)");
    Nuova piu = nuova({{"S", 1}});
    piu.righe.setValue(0, "sn", 1);
    packing::salva(db(), piu.testata, piu.righe, true);
    // A packing with a higher number does take the serial over, here from 120 to 130.
    EXPECT_EQ(db().scalar<int>("SELECT id_packing FROM sn WHERE codice_articolo = 'S' AND sn = 1"), 130);
}

TEST_F(PackingTest, EliminaTogliePrelieviMovimentiESeriali) {
    Nuova n = nuova({{"S", 1}});
    n.righe.setValue(0, "sn", 3);
    const int id = packing::salva(db(), n.testata, n.righe, true);
    db().exec("INSERT INTO picking_list (id_picking_list) VALUES (7)");
    // Neither this pick nor the movement with causal 800 below comes from the save. They are tied
    // to the packing by its id alone, and the deletion must find them through it.
    db().exec("INSERT INTO prelievi_x_picking_list (id_picking_list, codice_articolo, id_packing) VALUES (7, 'S', :p)",
              {{"p", id}});
    db().exec("INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento,"
              " codice_causale, id_packing) VALUES ('S', 'MA', -1, '800', :p)",
              {{"p", id}});
    // A packing without a delivery note gives an empty optional.
    EXPECT_FALSE(packing::ddtDellaPacking(db(), id).has_value());
    packing::elimina(db(), id, packing::TipoPacking.leggiVersione(db(), id));
    // For sn a count of zero means that no serial still points to the packing; it says nothing
    // about the serial rows themselves.
    for (const char* sql : {"SELECT count(*) FROM movimenti_magazzino WHERE id_packing = :p",
                            "SELECT count(*) FROM prelievi_x_picking_list WHERE id_packing = :p",
                            "SELECT count(*) FROM sn WHERE id_packing = :p",
                            "SELECT count(*) FROM packing_righe WHERE id_packing = :p",
                            "SELECT count(*) FROM packing WHERE id_packing = :p"})
        EXPECT_EQ(contaPacking(db(), sql, id), 0) << sql;
}

TEST_F(PackingTest, PackingInDDTDaIlMessaggio) {
    const int id = salvaNuova({{"A", 1}});
    db().exec("INSERT INTO ddt_uscita (id_ddt_uscita, codice_bolla, anno, data_bolla, codice_soggetto)"
              " VALUES (40, '203100007', '2031', '2031-03-05', 'C1')");
    // The link to the delivery note is a column of the packing, so setting it is enough to make
    // the packing count as shipped.
    db().exec("UPDATE packing SET id_ddt_uscita = 40 WHERE id_packing = :p", {{"p", id}});
    const auto ddt = packing::ddtDellaPacking(db(), id);
    ASSERT_TRUE(ddt.has_value());
    // The date appears as day/month/year, so 2031-03-05 reads 05/03/2031, and the lines end in CR
    // LF.
    EXPECT_EQ(packing::messaggioDDT(*ddt),
              "La packing è stata inserita in un DDT\r\nDDT 203100007 del 05/03/2031 per C1\r\n"
              "Eliminare prima la DDT o togliere la packing dalle righe");
}

TEST_F(PackingTest, StampaHaCodiceSenzaSpazi) {
    db().exec("INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo,"
              " codice_unita_misura, magazzino_destinazione) VALUES ('X 1 2', 'Con spazi', 'MP', 'PZ', 'MA')");
    // The code must be stored with its spaces, since the row refers to the article by it. The
    // print data then offer X12 in a separate column.
    const int id = salvaNuova({{"X 1 2", 4}});
    const RowSet d = packing::datiStampa(db(), id);
    ASSERT_EQ(d.rowCount(), 1);
    EXPECT_EQ(d.at(0, "codice_articolo_no_space").asString(), "X12");
    // Print rows combine the packing row with its article's description and the header's
    // addressee.
    EXPECT_EQ(d.at(0, "descrizione_articolo").asString(), "Con spazi");
    EXPECT_EQ(d.at(0, "codice_soggetto").asString(), "C1");
}
