// Physical inventory rules against the database: tag generation, the server
// functions, tags by hand, the device import, applying and undoing.
#include "InventarioTestComune.h"
#include "support/SessioneInAttesa.h"
#include "db/Errors.h"
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

namespace inv = inventario;

namespace {

// Adds to the database fixture the readers and builders these tests share. tags() and
// movimentiInventario() flatten rows into short texts, so that one list comparison checks content,
// count and order together; nuovoInventario() and dueConteggiDiA1() set up a second inventory
// beside INV1, and giacenzaA1() reads the stock that applying and undoing are meant to move.
class InventarioTest : public InventarioDbTest {
protected:
    // id: article/warehouse/lot/system/phase/sn of every tag of INV1, in number order.
    QStringList tags(const QString& codice = "INV1") {
        // In SQL a NULL joined with || makes the whole text NULL, so the nullable columns go
        // through coalesce and show as "-". trim_scale drops trailing zeros, which lets a stored
        // 5.000 compare equal to "5".
        const RowSet rs = db().query(
            "SELECT id_cartellino || ':' || codice_articolo || '/' || codice_magazzino || '/' ||"
            " coalesce(id_lotto_materiale::text, '-') || '/' || trim_scale(quantita_sistema)::text || '/' ||"
            " coalesce(fase::text, '-') || '/' || coalesce(sn::text, '-') AS t"
            " FROM inventario_dati WHERE codice_inventario = :c ORDER BY id_cartellino",
            {{"c", codice}});
        QStringList r;
        for (int i = 0; i < rs.rowCount(); ++i) r << rs.at(i, "t").asString();
        return r;
    }
    // The movements written by one inventory, in the order of their ids, as
    // article/warehouse/lot/phase/quantity/cause/date. The date is cut to the minute, so seconds
    // are not compared.
    QStringList movimentiInventario(const QString& codice = "INV1") {
        const RowSet rs = db().query(
            "SELECT codice_articolo || '/' || codice_magazzino || '/' || coalesce(id_lotto_materiale::text, '-')"
            " || '/' || coalesce(fase::text, '-') || '/' || trim_scale(quantita_movimento)::text || '/' ||"
            " codice_causale || '/' || to_char(data_e_ora, 'DD/MM/YYYY HH24:MI') AS t"
            " FROM movimenti_magazzino WHERE codice_inventario = :c ORDER BY id_movimento_magazzino",
            {{"c", codice}});
        QStringList r;
        for (int i = 0; i < rs.rowCount(); ++i) r << rs.at(i, "t").asString();
        return r;
    }
    // A header dated `data` (text of a timestamp) over `articoli` in `magazzini`.
    void nuovoInventario(const QString& codice, const char* data, const QStringList& articoli,
                         const QStringList& magazzini) {
        // The date travels as text and is cast by the server, so it is taken as written, with no
        // time zone conversion on the client.
        db().exec("INSERT INTO inventario_anagrafica (codice_inventario, data_inventario)"
                  " VALUES (:c, CAST(:d AS timestamp))",
                  {{"c", codice}, {"d", data}});
        // unnest turns the bound list into one row per code; an empty list inserts nothing.
        db().exec("INSERT INTO inventario_articoli SELECT :c, unnest(CAST(:a AS text[]))",
                  {{"c", codice}, {"a", articoli}});
        db().exec("INSERT INTO inventario_magazzini SELECT :c, unnest(CAST(:m AS text[]))",
                  {{"c", codice}, {"m", magazzini}});
    }
    // Stock of A1 in M1 at a moment.
    Decimal giacenzaA1(const char* al) {
        // The limit is inclusive, so a movement stamped exactly at the inventory's date counts.
        // Rows with a phase are left out, and coalesce gives 0 when no row matches.
        return db().scalar<Decimal>("SELECT coalesce(sum(quantita_movimento), 0) FROM movimenti_magazzino"
                                    " WHERE codice_articolo = 'A1' AND codice_magazzino = 'M1' AND fase IS NULL"
                                    " AND data_e_ora <= CAST(:al AS timestamp)",
                                    {{"al", al}});
    }
    // A1 +4 in M1 on 01/03; INV1 (15/03) and MAR31 (31/03, A1 in M1) both count 2 of it.
    void dueConteggiDiA1() {
        movimento("A1", "M1", "4");
        nuovoInventario("MAR31", "2027-03-31 10:00:00", {"A1"}, {"M1"});
        inv::generaCartellini(db(), "INV1", dataInventario());
        // The time is built in the database's time zone, so that 10:00 here is the same moment as
        // the 10:00 text in the MAR31 header.
        inv::generaCartellini(db(), "MAR31", QDateTime(QDate(2027, 3, 31), QTime(10, 0), db().fusoOrario()));
        // There is no filter on the inventory, so both A1 tags get 2. Against a stock of 4,
        // whichever inventory is applied first writes -2, and the other, if it comes later in
        // date, finds 2 and has nothing to write.
        db().exec("UPDATE inventario_dati SET quantita_inventario = 2 WHERE codice_articolo = 'A1'");
    }
};

// Builds stock that touches each rule of the generation once: the date limit, material in process,
// the chosen warehouses, a balance of zero, and finished serial numbers.
TEST_F(InventarioTest, GenerazioneDaGiacenzaAllaData) {
    movimento("A1", "M1", "5", 10);
    movimento("A1", "M1", "-2", 11);
    movimento("A2", "M2", "3", {}, "2027-03-15 10:00:00");   // stamped at the date: counted
    movimento("A2", "M2", "4", {}, "2027-03-15 10:00:01");   // after it: not
    movimento("A2", "M1", "6", {}, "2027-03-01 08:00:00", 5);   // material in process
    movimento("A1", "M9", "8", 10);                             // warehouse not chosen
    movimento("A1", "M2", "2", 12);
    movimento("A1", "M2", "-2", 12);                            // nothing left: no tag
    serial(1, 2);
    serial(2, 3, true);   // finished: no tag
    // Four tags remain from all the rows above: lots 10 and 11 of A1, the 3 of A2 in M2, and
    // serial 1.
    EXPECT_EQ(inv::generaCartellini(db(), "INV1", dataInventario()), 4);
    // Lot 11 holds -2 and still gets a tag: a combination is dropped when its sum is zero, not
    // when it is negative. A2 in M2 shows 3 and not 7, because the 4 arrived one second after the
    // date.
    EXPECT_EQ(tags(), QStringList({"1:A1/M1/10/5/-/-", "2:A1/M1/11/-2/-/-", "3:A2/M2/-/3/-/-",
                                   "4:S1/M1/30/1/2/1"}));
    // A serial's counted phase starts out equal to the phase it stands at, so a tag nobody touches
    // means no phase change.
    EXPECT_EQ(valore("SELECT fase_inventario::text FROM inventario_dati WHERE sn = 1"), "2");
    EXPECT_EQ(inv::cartelliniSerial(db(), "INV1").rowCount(), 1);

    // A second inventory numbers from 1 too; a second generation is refused.
    db().execScript("INSERT INTO inventario_anagrafica (codice_inventario) VALUES ('INV2');"
                    "INSERT INTO inventario_articoli VALUES ('INV2', 'A2');"
                    "INSERT INTO inventario_magazzini VALUES ('INV2', 'M2');");
    // The INV2 header above was inserted without a date, so the cut-off is the one passed here: A2
    // gives 3 again and leaves out the 4 stamped one second later.
    inv::generaCartellini(db(), "INV2", dataInventario());
    EXPECT_EQ(tags("INV2"), QStringList({"1:A2/M2/-/3/-/-"}));
    try {
        inv::generaCartellini(db(), "INV1", dataInventario());
        // FAIL() records the failure and returns from the test; it throws nothing, so the catch
        // below cannot mistake it for the expected refusal.
        FAIL();
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), inv::MsgCartelliniEsistenti);
    }
    // The refused generation must also leave the first four tags as they were in number, neither
    // doubled nor deleted.
    EXPECT_EQ(tags().size(), 4);
}

// Checks the server function that turns counts into movements for stock without serial numbers,
// and then that the summary shown to the user works from the same figures.
TEST_F(InventarioTest, MovimentiSenzaSnDalServer) {
    movimento("A1", "M1", "5", 10);
    movimento("A1", "M1", "4", 11);
    movimento("A2", "M1", "3");
    inv::generaCartellini(db(), "INV1", dataInventario());
    // Lot 10 counted 7, lot 11 counted as it stands, A2 has no tag any more,
    // and a hand tag of lot 12 in M9 (outside the selection) counts 2.
    db().execScript("UPDATE inventario_dati SET quantita_inventario = 7 WHERE id_lotto_materiale = 10;"
                    "UPDATE inventario_dati SET quantita_inventario = 4 WHERE id_lotto_materiale = 11;"
                    "DELETE FROM inventario_dati WHERE codice_articolo = 'A2';"
                    "INSERT INTO inventario_dati (codice_inventario, id_cartellino, codice_articolo,"
                    "  codice_magazzino, id_lotto_materiale, quantita_inventario) VALUES ('INV1', 9, 'A1', 'M9',"
                    "  12, 2);");
    // Entered after the tags exist, and the hand tag above has no system quantity. The expected
    // difference of 1 (2 counted less 1) therefore has to come from the movements themselves and
    // not from the tag.
    movimento("A1", "M9", "1", 12);
    const RowSet rs = db().query("SELECT codice_articolo || '/' || codice_magazzino || '/' ||"
                                 " coalesce(id_lotto_materiale::text, '-') || '/' ||"
                                 " trim_scale(quantita_movimento)::text || '/' || codice_causale || '/' ||"
                                 " codice_inventario AS t FROM get_movimenti_inventario_no_sn('INV1')"
                                 " ORDER BY 1");
    QStringList righe;
    for (int i = 0; i < rs.rowCount(); ++i) righe << rs.at(i, "t").asString();
    // Counted less stock: lot 10 gives 7 - 5 = 2, lot 12 in M9 gives 2 - 1 = 1, and A2, which lost
    // its tag, gives 0 - 3 = -3. Lot 11 gives 4 - 4 = 0 and yields no row.
    EXPECT_EQ(righe, QStringList({"A1/M1/10/2/999/INV1", "A1/M9/12/1/999/INV1", "A2/M1/-/-3/999/INV1"}));
    // The movements carry the inventory's date and not the moment of the call, so the stock is put
    // right as of the count.
    EXPECT_EQ(valore("SELECT to_char(min(data_e_ora), 'DD/MM/YYYY HH24:MI')"
                     " FROM get_movimenti_inventario_no_sn('INV1')"),
              "15/03/2027 10:00");
    // The summary compares the same quantities.
    const RowSet r = inv::riepilogo(db(), "INV1");
    QStringList riepilogo;
    for (int i = 0; i < r.rowCount(); ++i)
        riepilogo << r.at(i, "codice_articolo").asString() + "/" + r.at(i, "id_cartellino").asString() + "/" +
                         r.at(i, "quantita_inventario").asDecimal().normalized().toString() + "/" +
                         r.at(i, "quantita_sistema").asDecimal().normalized().toString() + "/" +
                         r.at(i, "differenza").asDecimal().normalized().toString();
    // Unlike the movements, the summary keeps the row with no difference (lot 11, 4 against 4). A2
    // has no tag, so its number is empty between the slashes and its counted quantity is 0.
    EXPECT_EQ(riepilogo, QStringList({"A1/1/7/5/2", "A1/2/4/4/0", "A2//0/3/-3", "A1/9/2/1/1"}));
}

// The differences as the quantities give them, scale and all: a system
// stock that sums to zero counts as none (the counted quantity alone), a
// combination without a tag counts 0.
TEST_F(InventarioTest, DifferenzeConLaScalaDelleQuantita) {
    // These two cancel out to 0.00, not to a missing row, so lot 10 gets no tag at generation and
    // is counted below by the hand tag 9.
    movimento("A1", "M1", "1.50", 10);
    movimento("A1", "M1", "-1.50", 10);
    movimento("A1", "M1", "2.50", 11);
    movimento("A1", "M2", "1", 12);
    movimento("A1", "M2", "1.5", 13);
    movimento("A2", "M1", "3.250");
    inv::generaCartellini(db(), "INV1", dataInventario());
    // Lots 11 and 12 are counted with a different number of decimals from their stock: 2.5 against
    // 2.50, and 1.00 against 1. They are equal in value, so no movement may come of them.
    db().execScript("UPDATE inventario_dati SET quantita_inventario = 2.5 WHERE id_lotto_materiale = 11;"
                    "UPDATE inventario_dati SET quantita_inventario = 1.00 WHERE id_lotto_materiale = 12;"
                    "UPDATE inventario_dati SET quantita_inventario = 2 WHERE id_lotto_materiale = 13;"
                    "DELETE FROM inventario_dati WHERE codice_articolo = 'A2';"
                    "INSERT INTO inventario_dati (codice_inventario, id_cartellino, codice_articolo,"
                    "  codice_magazzino, id_lotto_materiale, quantita_inventario) VALUES ('INV1', 9, 'A1', 'M1',"
                    "  10, 2);");
    // The quantity is turned into text without trim_scale on purpose, since here the number of
    // decimals is part of what is checked.
    const RowSet rs = db().query("SELECT codice_articolo || '/' || codice_magazzino || '/' ||"
                                 " coalesce(id_lotto_materiale::text, '-') || '/' || quantita_movimento::text AS t"
                                 " FROM get_movimenti_inventario_no_sn('INV1') ORDER BY 1");
    QStringList righe;
    for (int i = 0; i < rs.rowCount(); ++i) righe << rs.at(i, "t").asString();
    // Lot 10 must read 2: subtracting its 0.00 would give 2.00. Lot 13 gives 2 - 1.5 = 0.5, and A2
    // without a tag keeps the three decimals of its stock, -3.250.
    EXPECT_EQ(righe, QStringList({"A1/M1/10/2", "A1/M2/13/0.5", "A2/M1/-/-3.250"}));
}

// Tags numbered in the order of the codes (not of the selection's rows),
// revision and lot without value last, one tag per serial number; the
// application meets combinations without revision or lot as equal and
// leaves out those whose serial numbers add up to nothing.
TEST_F(InventarioTest, NumerazioneNellOrdineDeiCodiciEApplicazione) {
    // M10 and A10 sort as text between M1 and M2 and between A1 and A2, which tells an order by
    // code from an order by number or by insertion.
    db().execScript("INSERT INTO magazzini (codice_magazzino, nome_magazzino) VALUES ('M10', 'Dieci');"
                    "INSERT INTO articoli (codice_articolo, codice_classe_articolo) VALUES ('A10', 'MAT');");
    // Articles and warehouses are listed out of order, so numbering that followed the selection's
    // rows would show up in the tag numbers below.
    nuovoInventario("INV3", "2027-03-15 10:00:00", {"A2", "A10", "A1"}, {"M2", "M10", "M1"});
    movimento("A2", "M2", "3");
    movimento("A10", "M1", "1", 5);
    // Serials 1 and 2 hold +2 and -2. Each gets its own tag, but together they make 0 for A1 in
    // M1, which is what later keeps that combination out of the movements.
    movimento("A1", "M1", "2", {}, "2027-03-01 08:00:00", {}, 1);
    movimento("A1", "M1", "-2", {}, "2027-03-01 08:00:00", {}, 2);
    movimento("A1", "M10", "4");
    // Gives A1 in M10 a stock under revision 1 beside the 4 without revision, so the two must stay
    // separate tags.
    db().exec("INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, codice_magazzino,"
              " quantita_movimento, data_e_ora, codice_causale) VALUES ('A1', 1, 'M10', 2, '2027-03-01', 'C')");
    EXPECT_EQ(inv::generaCartellini(db(), "INV3", dataInventario()), 6);
    const auto righe = [&](const TestoSql& sql) {
        const RowSet rs = db().query(sql);
        QStringList r;
        for (int i = 0; i < rs.rowCount(); ++i) r << rs.at(i, "t").asString();
        return r;
    };
    // Numbers run by warehouse, then article, then revision, lot and serial. Tags 4 and 5 show the
    // place of missing values: revision 1 comes before the row without revision.
    EXPECT_EQ(righe("SELECT id_cartellino || ':' || codice_magazzino || '/' || codice_articolo || '/' ||"
                    " coalesce(revisione_articolo::text, '-') || '/' || coalesce(id_lotto_materiale::text, '-') ||"
                    " '/' || coalesce(sn::text, '-') || '/' || trim_scale(quantita_sistema)::text AS t"
                    " FROM inventario_dati WHERE codice_inventario = 'INV3' ORDER BY id_cartellino"),
              QStringList({"1:M1/A1/-/-/1/2", "2:M1/A1/-/-/2/-2", "3:M1/A10/-/5/-/1", "4:M10/A1/1/-/-/2",
                           "5:M10/A1/-/-/-/4", "6:M2/A2/-/-/-/3"}));
    // Tag 3 is counted at its stock of 1 and tag 5 at its 4, so neither gives a movement; tag 4 is
    // counted 5 against 2. Tags 1, 2 and 6 are left without a count.
    db().execScript("UPDATE inventario_dati SET quantita_inventario = 1 WHERE id_cartellino = 3;"
                    "UPDATE inventario_dati SET quantita_inventario = 5 WHERE id_cartellino = 4;"
                    "UPDATE inventario_dati SET quantita_inventario = 4 WHERE id_cartellino = 5;");
    movimento("A2", "M1", "7");   // stock without a tag: counted 0
    // Tag 4 gives 5 - 2 = 3. Tag 6 has no count and is taken as 0, so the whole stock of 3 goes
    // out. A1 in M1 has no count either, but its serials add up to 0 and no row comes of it.
    EXPECT_EQ(righe("SELECT codice_magazzino || '/' || codice_articolo || '/' ||"
                    " coalesce(revisione_articolo::text, '-') || '/' || coalesce(id_lotto_materiale::text, '-') ||"
                    " '/' || trim_scale(quantita_movimento)::text AS t"
                    " FROM get_movimenti_inventario_no_sn('INV3') ORDER BY 1"),
              QStringList({"M1/A2/-/-/-7", "M10/A1/1/-/3", "M2/A2/-/-/-3"}));
}

// The server function creates a lot and returns its id, but writes no stock movement: the quantity
// enters the stock when the inventory is applied, and a movement here would count it twice.
TEST_F(InventarioTest, LottoDaInventarioSenzaMovimento) {
    const int id = db().scalar<int>("SELECT public.articolo_crea_lotto_da_inventario('A1', 4, 'INV1')");
    EXPECT_GT(id, 0);
    EXPECT_EQ(valore("SELECT codice_articolo || '/' || trim_scale(quantita_lotto)::text FROM lotti_materiale"
                     " WHERE id_lotto_materiale = :id",
                     {{"id", id}}),
              "A1/4");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_magazzino"), 0);
    // An article code that does not exist must surface as a database error and not as an empty or
    // zero id.
    EXPECT_THROW(db().scalar<int>("SELECT public.articolo_crea_lotto_da_inventario('XX', 4, 'INV1')"),
                 EDatabaseError);
}

// Follows hand-written tags through numbering, lot creation, the search for an existing tag, the
// refusals, and adding to a count. INV1 has no generated tags here, so numbering starts at 1.
TEST_F(InventarioTest, CartelliniAManoNumeratiEAggiunte) {
    inv::NuovoCartellino c{"INV1", "A1", {}, "M1", "5", {}, false};
    EXPECT_EQ(inv::salvaNuovoCartellino(db(), c).idCartellino, 1);
    // With this flag the save also creates a lot, and the result carries its id. The same
    // structure is saved again with the rest unchanged, so this tag differs from the first in lot
    // and quantity.
    c.generaLotto = true;
    c.quantita = "2,5";
    const inv::CartellinoScritto s = inv::salvaNuovoCartellino(db(), c);
    EXPECT_EQ(s.idCartellino, 2);
    EXPECT_FALSE(s.lotto.isNull());
    // The id handed back must be the one stored on the tag, since the caller has no other way to
    // know which lot was created.
    EXPECT_EQ(valore("SELECT id_lotto_materiale::text FROM inventario_dati WHERE id_cartellino = 2"),
              s.lotto.toString());
    // Tag 2 has the same article and warehouse but carries a lot, so the search without a lot must
    // answer 1. A return of 0 means there is no such tag, which works because numbering starts at
    // 1.
    EXPECT_EQ(inv::cartellinoEsistente(db(), "INV1", "A1", "M1", {}), 1);
    EXPECT_EQ(inv::cartellinoEsistente(db(), "INV1", "A1", "M2", {}), 0);
    // Both fields are set again in each round, so one value is missing at a time and the message
    // can be tied to it. The type is spelled out in the first element because the braces of the
    // second cannot be deduced alone.
    for (auto [qta, mag, msg] : {std::tuple{"", "M1", inv::MsgQtaMancante}, {"3", "", inv::MsgMagazzinoMancante}}) {
        c.quantita = qta;
        c.codiceMagazzino = mag;
        try {
            inv::salvaNuovoCartellino(db(), c);
            FAIL() << qta;
        } catch (const EKvaValidation& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), msg);
        }
    }
    // Adding 3 to a tag read at 5 writes 8 and keeps the system quantity.
    db().exec("UPDATE inventario_dati SET quantita_sistema = 4 WHERE id_cartellino = 1");
    // The system quantity was set to 4, different from both 5 and 8, so a save that rewrote it
    // from the count would be noticed.
    inv::aggiungiQuantita(db(), "INV1", 1, "3", "M1", {}, {});
    EXPECT_EQ(quantita(1), "8");
    EXPECT_EQ(valore("SELECT trim_scale(quantita_sistema)::text FROM inventario_dati WHERE id_cartellino = 1"), "4");
    // The two refused saves above used up no number: after tags 1 and 2 the next is 3.
    EXPECT_EQ(inv::prossimoCartellino(db(), "INV1"), 3);
}

// Readings wait in the acq tables until they are imported. The test covers a tag read twice, a
// serial found elsewhere, a serial without a tag, and readings that cannot be used, then imports
// again to show nothing is replayed.
TEST_F(InventarioTest, ImportazioneDalDispositivo) {
    movimento("A1", "M1", "5", 10);
    serial(1, 2);
    // The serial is registered at phase 1 with revision 2, while the device will report phase 3;
    // the two values tell later which source each field of the new tag came from.
    db().execScript("INSERT INTO sn (codice_articolo, sn, fase, revisione_articolo) VALUES ('S1', 7, 1, 2);");
    movimento("S1", "M9", "1", 44, "2027-03-01 08:00:00", {}, 7);   // outside the selection: no tag
    inv::generaCartellini(db(), "INV1", dataInventario());
    // An assertion that stops the test, because the readings below refer to tags by number and
    // would otherwise hit the wrong ones.
    ASSERT_EQ(tags().size(), 2);   // 1: A1, 2: serial 1
    // INV2 has a reading for a tag numbered 1 as well, and its 99 must not reach INV1's tag 1. In
    // the serial codes the digits after the letters give the serial number: ABCD7 becomes serial
    // 7.
    db().execScript(
        "INSERT INTO acq.cartellini_inventario_rilevati (codice_inventario, id_cartellino_inventario, quantita)"
        "  VALUES ('INV1', 1, 3), ('INV1', 1, 6), ('INV2', 1, 99);"
        "INSERT INTO acq.sn_inventario_rilevati (codice_inventario, sn, fase, codice_magazzino, quantita) VALUES"
        "  ('INV1', 'ABCD1', 4, 'M2', 1),"       // tag 2 found at phase 4 in M2
        "  ('INV1', 'ABCD7', 3, 'M1', 1),"       // no tag: a new one, number 3
        "  ('INV1', 'ABCD8', NULL, 'M1', 1),"    // no phase: ignored
        "  ('INV1', 'ZZZZ1', 2, 'M1', 1);");     // no article: skipped
    const inv::EsitoImportazione e = inv::importaRilevazioni(db(), "INV1");
    EXPECT_EQ(quantita(1), "6") << "the later reading wins";
    EXPECT_EQ(valore("SELECT fase_inventario || '/' || codice_magazzino FROM inventario_dati WHERE id_cartellino = 2"),
              "4/M2");
    // Both phases come from the reading (3, not the registered 1), the revision from the serial's
    // record and the lot from its movement, although that was in M9. The system quantity is 0,
    // since INV1 did not expect this serial. A NULL in one of the joined fields would make the
    // whole text NULL and fail the comparison.
    EXPECT_EQ(valore("SELECT sn || '/' || fase || '/' || fase_inventario || '/' || revisione_articolo || '/' ||"
                     " id_lotto_materiale || '/' || trim_scale(quantita_sistema)::text ||"
                     " to_char(data_e_ora, ' DD/MM/YYYY') FROM inventario_dati WHERE id_cartellino = 3"),
              "7/3/3/2/44/0 15/03/2027");
    // The new serial is ABCD7 and the skipped one is ZZZZ1. ABCD8, read without a phase, appears
    // in neither total.
    EXPECT_EQ(e.serialNuovi, 1);
    EXPECT_EQ(e.serialSaltati, 1);
    // Readings that led to nothing keep the flag false, so they can still be told apart from those
    // that were used.
    EXPECT_EQ(valore("SELECT string_agg(sn || '=' || importato, ',' ORDER BY id_rilevazione)"
                     " FROM acq.sn_inventario_rilevati"),
              "ABCD1=true,ABCD7=true,ABCD8=false,ZZZZ1=false");
    // Both readings of tag 1 are marked, including the 3 that the later 6 replaced. The INV2
    // reading stays unmarked, which is why the count over the whole table is 2 and not 3.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM acq.cartellini_inventario_rilevati WHERE importato"), 2);
    // Imported readings are not read again: a new import changes nothing.
    db().exec("UPDATE inventario_dati SET quantita_inventario = 1 WHERE id_cartellino = 1");
    // The count was set to 1 by hand just before. Reading the device rows again would bring it
    // back to 6, and would add a second tag for serial 7.
    inv::importaRilevazioni(db(), "INV1");
    EXPECT_EQ(quantita(1), "1");
    EXPECT_EQ(tags().size(), 3);
}

// The tag dialogs of a window opened before another station applied the
// inventory: none of their changes reaches the applied tags.
TEST_F(InventarioTest, CartelliniFermiDopoLApplicazioneDiUnAltraStazione) {
    movimento("A1", "M1", "5");
    serial(1, 2);
    inv::generaCartellini(db(), "INV1", dataInventario());
    const int idA1 = inv::cartellini(db(), "INV1").at(0, "id_cartellino").asInteger();
    const int idSn = inv::cartelliniSerial(db(), "INV1").at(0, "id_cartellino").asInteger();
    // The application runs on another connection, so db() plays the window that still believes the
    // inventory is open. The temporary connection lives until the end of this statement.
    inv::applica(*altraConnessione(), "INV1");
    // Takes number, count and counted phase of the tags as one text, so a single comparison
    // notices a changed value as well as a deleted tag.
    auto cartelliniScritti = [&] {
        return db().scalar<QString>("SELECT string_agg(id_cartellino || ':' || coalesce(CAST(quantita_inventario AS"
                                    " text), '-') || ':' || coalesce(CAST(fase_inventario AS text), '-'), ' '"
                                    " ORDER BY id_cartellino) FROM inventario_dati WHERE codice_inventario = 'INV1'");
    };
    const QString prima = cartelliniScritti();
    struct Caso {
        const char* nome;
        std::function<void()> comando;
    };
    // One command for each way a dialog can change a tag. They run one after another on the same
    // connection, so a command that left something behind would disturb the next.
    for (const Caso& c : {Caso{"aggiungi", [&] { inv::aggiungiQuantita(db(), "INV1", idA1, "3", "M1", {}, {}); }},
                          Caso{"contata", [&] { inv::salvaQuantitaContata(db(), "INV1", idA1, Decimal(9)); }},
                          Caso{"fase", [&] { inv::salvaFaseInventario(db(), "INV1", idSn, 7); }},
                          Caso{"elimina", [&] { inv::eliminaCartellino(db(), "INV1", idA1); }}}) {
        try {
            c.comando();
            // ADD_FAILURE does not leave the function, so the remaining commands are still tried
            // and each is reported by its name.
            ADD_FAILURE() << c.nome << ": accettato";
        } catch (const EKvaValidation& e) {
            EXPECT_EQ(e.messaggio(), inv::MsgGiaEseguito) << c.nome;
        }
        EXPECT_EQ(cartelliniScritti(), prima) << c.nome;
        // A refusal must also close the transaction it was found in; left open, it would keep its
        // locks and swallow the next command.
        EXPECT_FALSE(db().inTransaction()) << c.nome;
    }
}

// A count saved while another station's application holds the header: it
// waits for it, then finds the inventory applied and writes nothing.
TEST_F(InventarioTest, ConteggioInAttesaDellApplicazioneRifiutato) {
    movimento("A1", "M1", "5");
    inv::generaCartellini(db(), "INV1", dataInventario());
    const int idA1 = inv::cartellini(db(), "INV1").at(0, "id_cartellino").asInteger();
    // Two further connections are needed: one holds the header, and the other watches, because the
    // session under test is blocked and cannot report its own state.
    auto stazione = altraConnessione();
    auto osservatore = altraConnessione();
    // Until this transaction ends, the update below keeps the header row locked and invisible to
    // the other sessions.
    UnitOfWork applicazione(*stazione);
    stazione->exec("UPDATE inventario_anagrafica SET eseguito = true, data_registrazione = now()"
                   " WHERE codice_inventario = 'INV1'");
    const DopoLAltraStazione esito = dopoLAltraStazione(
        db(), *osservatore, applicazione, [&] { inv::salvaQuantitaContata(db(), "INV1", idA1, Decimal(9)); });
    // Without this check the test could pass for the wrong reason, with the save starting after
    // the application had already ended.
    EXPECT_TRUE(esito.inAttesa);
    // Must stop the test when there is no error: rethrowing an empty exception pointer is
    // undefined behaviour.
    ASSERT_TRUE(esito.errore) << "conteggio scritto su un inventario applicato";
    try {
        std::rethrow_exception(esito.errore);
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), inv::MsgGiaEseguito);
    }
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM inventario_dati WHERE quantita_inventario = 9"), 0);
}

// The header as a window read it, after another station saved it again.
TEST_F(InventarioTest, TestataSuperataNonSiSalvaNeSiElimina) {
    // The version read here is the window's ticket for saving. Any save by another station makes
    // it stale, and the window must then be refused instead of overwriting.
    const inv::Testata finestra = inv::leggiTestata(db(), "INV1");
    auto stazione = altraConnessione();
    // The other station reads its own current version and saves, which leaves finestra.versione
    // behind.
    inv::salvaTestata(*stazione, "INV1", "Altra", dataInventario(), inv::leggiTestata(*stazione, "INV1").versione);
    EXPECT_THROW(inv::salvaTestata(db(), "INV1", "Mia", dataInventario(), finestra.versione), ERecordModificato);
    // Deleting is held to the same rule as saving, so a window cannot remove a header that has
    // changed since it was read.
    EXPECT_THROW(inv::eliminaInventario(db(), "INV1", finestra.versione), ERecordModificato);
    EXPECT_EQ(inv::leggiTestata(db(), "INV1").descrizione, "Altra");
    // Read again, it saves; applied, it no longer does.
    const QVariant versione = inv::salvaTestata(db(), "INV1", "Mia", dataInventario(),
                                                inv::leggiTestata(db(), "INV1").versione);
    // The save returns the new version, equal to a fresh read, so a window can go on saving
    // without reading the header again.
    EXPECT_EQ(versione, inv::leggiTestata(db(), "INV1").versione);
    inv::applica(db(), "INV1");
    // Both commands read the version at the moment they run. It is therefore current, and the
    // refusal can only come from the inventory being applied, not from a stale header.
    for (const auto& comando : std::initializer_list<std::function<void()>>{
             [&] { inv::salvaTestata(db(), "INV1", "Dopo", dataInventario(), inv::leggiTestata(db(), "INV1").versione); },
             [&] { inv::eliminaInventario(db(), "INV1", inv::leggiTestata(db(), "INV1").versione); }}) {
        try {
            comando();
            ADD_FAILURE() << "accettato su un inventario applicato";
        } catch (const EKvaValidation& e) {
            EXPECT_EQ(e.messaggio(), inv::MsgGiaEseguito);
        }
    }
    EXPECT_EQ(inv::leggiTestata(db(), "INV1").descrizione, "Mia");
}

// Applies, undoes and applies again through a connection with the ordinary user's rights, and
// checks on the way that switching off the triggers and taking locks does not affect other
// sessions.
TEST_F(InventarioTest, ApplicaEAnnullaComeUtenteDelProgramma) {
    movimento("A1", "M1", "5", 10);
    serial(1, 2);
    serial(2, 3);
    inv::generaCartellini(db(), "INV1", dataInventario());
    // A1 goes from 5 to 7 and serial 1 from phase 2 to 4, while serial 2 stays at 3 and should
    // produce nothing. The trigger function runs with the rights of whoever inserts, hence the
    // grant on its log table.
    db().execScript("UPDATE inventario_dati SET quantita_inventario = 7 WHERE codice_articolo = 'A1';"
                    "UPDATE inventario_dati SET fase_inventario = 4 WHERE sn = 1;"
                    // A recording trigger that follows the program's switch.
                    "CREATE TABLE log_trigger (id bigint);"
                    "GRANT ALL ON log_trigger TO kanvatra_utenti;"
                    "CREATE FUNCTION registra_movimento() RETURNS trigger LANGUAGE plpgsql AS $$"
                    " BEGIN IF trigger_movimenti_sospesi() THEN RETURN NEW; END IF;"
                    " INSERT INTO log_trigger VALUES (NEW.id_movimento_magazzino); RETURN NEW; END $$;"
                    "CREATE TRIGGER tr_registra AFTER INSERT ON movimenti_magazzino"
                    "  FOR EACH ROW EXECUTE FUNCTION registra_movimento();");
    const int prima = db().scalar<int>("SELECT count(*) FROM log_trigger");
    auto utente = connessioneUtente();
    // A superuser passes every privilege check, so with one the test would say nothing about the
    // rights the program's users need.
    ASSERT_FALSE(utente->scalar<bool>("SELECT rolsuper FROM pg_roles WHERE rolname = current_user"));

    // While the application waits on a lock of sn held elsewhere, a third
    // session writes a movement without waiting for it.
    auto blocco = altraConnessione();
    blocco->startTransaction();
    // EXCLUSIVE mode lets plain reads of sn through but stops updates, so the application halts
    // once it has to write there, with its transaction still open.
    blocco->exec("LOCK TABLE sn IN EXCLUSIVE MODE");
    // An exception that leaves a thread's function ends the whole process, so it is stored here
    // and thrown again after the join.
    std::exception_ptr errore;
    std::thread t([&] {
        try {
            inv::applica(*utente, "INV1");
        } catch (...) {
            errore = std::current_exception();
        }
    });
    auto terza = altraConnessione();
    // Polls for up to 100 rounds of 50 ms, about five seconds, until some session is seen waiting
    // for sn. Inserting before that would not show that the application's open transaction lets
    // others write.
    ASSERT_TRUE([&] {
        for (int i = 0; i < 100; ++i) {
            if (terza->scalar<int>("SELECT count(*) FROM pg_locks l JOIN pg_class c ON c.oid = l.relation"
                                   " WHERE c.relname = 'sn' AND NOT l.granted") > 0)
                return true;
            QThread::msleep(50);
        }
        return false;
    }());
    // If the insert did get blocked, the lock would be released only further down by this same
    // thread. The timeout turns that endless wait into an error.
    terza->exec("SET lock_timeout = '2s'");
    QElapsedTimer cronometro;
    cronometro.start();
    terza->exec("INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento, data_e_ora)"
                " VALUES ('A2', 'M2', 1, '2027-04-01')");
    // The limit is below the two seconds of the lock timeout, so an insert that waited until just
    // before it still counts as blocked.
    EXPECT_LT(cronometro.elapsed(), 1500);
    // Releases sn and lets the application finish; it has to come before the join, which would
    // otherwise never return.
    blocco->rollback();
    t.join();
    if (errore) std::rethrow_exception(errore);

    // The count gives 7 - 5 = 2 for A1. Serial 1 changes phase with a pair of rows, -1 at phase 2
    // and +1 at phase 4, so its total stays the same. Serial 2 did not move and has no rows.
    EXPECT_EQ(movimentiInventario(),
              QStringList({"A1/M1/10/-/2/999/15/03/2027 10:00", "S1/M1/30/2/-1/999/15/03/2027 10:00",
                           "S1/M1/30/4/1/999/15/03/2027 10:00"}));
    EXPECT_EQ(valore("SELECT string_agg(sn || '@' || fase, ',' ORDER BY sn) FROM sn"), "1@4,2@3");
    EXPECT_TRUE(db().scalar<bool>("SELECT eseguito AND data_registrazione IS NOT NULL FROM inventario_anagrafica"
                                  " WHERE codice_inventario = 'INV1'"));
    // The three rows of the application were not logged, but the row the third session inserted in
    // the meantime was: the suspension holds for the applying session alone.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM log_trigger"), prima + 1) << "only the third session's row";
    movimento("A2", "M1", "1", {}, "2027-04-01 08:00:00");   // after the inventory's date
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM log_trigger"), prima + 2) << "the triggers are on again";
    try {
        inv::applica(*utente, "INV1");
        FAIL();
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), inv::MsgGiaEseguito);
    }

    // Undo: only this inventory's rows; the serial goes back to phase 2.
    db().exec("INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento,"
              " codice_inventario, data_e_ora) VALUES ('A2', 'M1', 1, 'ALTRO', '2027-04-01')");
    inv::annullaMovimenti(*utente, "INV1");
    EXPECT_TRUE(movimentiInventario().isEmpty());
    // The row under ALTRO was added just before the undo, to show that the deletion goes by the
    // inventory's code.
    EXPECT_EQ(movimentiInventario("ALTRO").size(), 1);
    EXPECT_EQ(valore("SELECT string_agg(sn || '@' || fase, ',' ORDER BY sn) FROM sn"), "1@2,2@3");
    // Both marks of the application have to go, flag and registration date, or the expression
    // would not be false.
    EXPECT_FALSE(db().scalar<bool>("SELECT eseguito OR data_registrazione IS NOT NULL FROM inventario_anagrafica"
                                   " WHERE codice_inventario = 'INV1'"));
    inv::applica(*utente, "INV1");
    // The three rows are the same as the first time: serial 1 is back at phase 2, so its change to
    // 4 is found again.
    EXPECT_EQ(movimentiInventario().size(), 3) << "applied again, written anew";
}

// An older count applied after a newer one would count again what the newer
// already set right: refused until the newer one is undone.
TEST_F(InventarioTest, InventarioPrecedenteNonSiApplicaDopoUnoSuccessivo) {
    dueConteggiDiA1();
    inv::applica(db(), "MAR31");
    EXPECT_EQ(giacenzaA1("2027-03-31 10:00:00"), Decimal(2));
    try {
        inv::applica(db(), "INV1");
        ADD_FAILURE() << "applicato";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), QString::fromUtf8("L'inventario MAR31 del 31/03/2027 10:00, successivo a questo,"
                                                   " è già applicato sugli stessi articoli e magazzini: annullare"
                                                   " prima i suoi movimenti"));
    }
    // The refusal must leave neither an open transaction nor a trace: the checks that follow look
    // at the stock, the movements and the header flag in turn.
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(giacenzaA1("2027-03-31 10:00:00"), Decimal(2));
    EXPECT_TRUE(movimentiInventario("INV1").isEmpty());
    EXPECT_FALSE(inv::leggiTestata(db(), "INV1").eseguito);

    // With the newer one undone the older goes first; the newer, applied
    // again, counts its rows.
    inv::annullaMovimenti(db(), "MAR31");
    // In date order INV1 brings the 4 down to 2 on 15/03. MAR31 then finds 2 on 31/03, equal to
    // its count, so both dates end at 2.
    inv::applica(db(), "INV1");
    inv::applica(db(), "MAR31");
    EXPECT_EQ(giacenzaA1("2027-03-15 10:00:00"), Decimal(2));
    EXPECT_EQ(giacenzaA1("2027-03-31 10:00:00"), Decimal(2));
}

// Undone, the older count would take its rows back from under the newer
// one, which counted them: 31/03 would show 4 where 2 were counted. Refused
// until the newer one is undone; then both go.
TEST_F(InventarioTest, InventarioPrecedenteNonSiAnnullaSottoUnoSuccessivo) {
    dueConteggiDiA1();
    inv::applica(db(), "INV1");
    inv::applica(db(), "MAR31");
    // The premise of the test: only INV1 has written a movement, and MAR31 found the 2 it counted
    // because of it.
    ASSERT_EQ(giacenzaA1("2027-03-31 10:00:00"), Decimal(2));
    try {
        inv::annullaMovimenti(db(), "INV1");
        ADD_FAILURE() << "annullato";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), QString::fromUtf8("L'inventario MAR31 del 31/03/2027 10:00, successivo a questo,"
                                                   " è già applicato sugli stessi articoli e magazzini: annullare"
                                                   " prima i suoi movimenti"));
    }
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(giacenzaA1("2027-03-15 10:00:00"), Decimal(2));
    EXPECT_EQ(giacenzaA1("2027-03-31 10:00:00"), Decimal(2));
    // The single -2 that INV1 wrote is still there after the refusal, so the undo did not delete
    // first and check afterwards without going back.
    EXPECT_EQ(movimentiInventario("INV1"), QStringList{"A1/M1/-/-/-2/999/15/03/2027 10:00"});
    EXPECT_TRUE(inv::leggiTestata(db(), "INV1").eseguito);

    // The undo goes in the reverse order of the dates. With both gone the stock is the original 4
    // again.
    inv::annullaMovimenti(db(), "MAR31");
    inv::annullaMovimenti(db(), "INV1");
    EXPECT_FALSE(inv::leggiTestata(db(), "INV1").eseguito);
    EXPECT_EQ(giacenzaA1("2027-03-31 10:00:00"), Decimal(4));
    // Never applied, the older one's undo only clears its flags, as before.
    inv::applica(db(), "MAR31");
    // INV1 has no rows to take back at this point, so an applied MAR31 is no reason to refuse.
    EXPECT_NO_THROW(inv::annullaMovimenti(db(), "INV1"));
}

// The undo waits for another station applying the newer inventory, then
// finds it applied and is refused.
TEST_F(InventarioTest, AnnullamentoInAttesaDellApplicazioneSuccessivaRifiutato) {
    dueConteggiDiA1();
    inv::applica(db(), "INV1");
    auto stazione = altraConnessione();
    auto osservatore = altraConnessione();
    UnitOfWork applicazione(*stazione);
    // Marks MAR31 as applied without committing, which is how another station's application looks
    // while it is still running.
    stazione->exec("UPDATE inventario_anagrafica SET eseguito = true, data_registrazione = now()"
                   " WHERE codice_inventario = 'MAR31'");
    const DopoLAltraStazione esito =
        dopoLAltraStazione(db(), *osservatore, applicazione, [&] { inv::annullaMovimenti(db(), "INV1"); });
    // The undo has to be seen waiting. If it went ahead on the state it could read, it would find
    // MAR31 not applied and remove rows that MAR31 relies on.
    EXPECT_TRUE(esito.inAttesa);
    ASSERT_TRUE(esito.errore) << "annullato sotto un inventario successivo applicato";
    EXPECT_THROW(std::rethrow_exception(esito.errore), EKvaValidation);
    EXPECT_EQ(movimentiInventario("INV1").size(), 1);
    EXPECT_TRUE(inv::leggiTestata(db(), "INV1").eseguito);
}

// Which other inventory stops INV1 (15/03: A1, A2, S1 in M1 and M2): one
// applied, dated after it, covering an article in a warehouse that INV1
// covers, by its selection or by a count tag.
TEST_F(InventarioTest, FermaSoloUnSuccessivoApplicatoSullaStessaCoppia) {
    // A3 is outside INV1's selection, so it lets a case share the warehouse without sharing the
    // article.
    db().exec("INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo) VALUES"
              " ('A3', 'Rondella', 'MAT')");
    // One scenario: what ALTRO selects, an optional tag for either inventory, its date, whether it
    // is applied, and whether INV1 must be refused.
    struct Caso {
        const char* nome;
        QStringList articoli, magazzini;
        QStringList cartellino, cartellinoInv1;   // article, warehouse
        const char* data;
        bool applicato, ferma;
    };
    // Article and warehouse must match as a pair: sharing only A1 or only M1 does not stop INV1. A
    // tag counts like a selection on either side, even for a pair that neither selection covers,
    // as A1 in M9. The date must be strictly later, so the same moment does not stop it.
    const QList<Caso> casi = {
        {"stessa coppia", {"A1"}, {"M1"}, {}, {}, "2027-03-31 10:00:00", true, true},
        {"altro magazzino", {"A1"}, {"M9"}, {}, {}, "2027-03-31 10:00:00", true, false},
        {"altro articolo", {"A3"}, {"M1"}, {}, {}, "2027-03-31 10:00:00", true, false},
        {"suo cartellino", {"A3"}, {"M1"}, {"A2", "M2"}, {}, "2027-03-31 10:00:00", true, true},
        {"cartellino di INV1", {"A3"}, {"M9"}, {}, {"A3", "M9"}, "2027-03-31 10:00:00", true, true},
        {"due cartellini", {"A3"}, {"M1"}, {"A1", "M9"}, {"A1", "M9"}, "2027-03-31 10:00:00", true, true},
        {"non applicato", {"A1"}, {"M1"}, {}, {}, "2027-03-31 10:00:00", false, false},
        {"precedente", {"A1"}, {"M1"}, {}, {}, "2027-03-01 10:00:00", true, false},
        {"stessa data", {"A1"}, {"M1"}, {}, {}, "2027-03-15 10:00:00", true, false},
    };
    // The tag has no count, so what it contributes is the article and warehouse it covers. An
    // empty list means the case has no such tag.
    auto cartellino = [&](const QString& codice, const QStringList& c) {
        if (c.isEmpty()) return;
        db().exec("INSERT INTO inventario_dati (codice_inventario, id_cartellino, codice_articolo, codice_magazzino)"
                  " VALUES (:c, 99, :a, :m)",
                  {{"c", codice}, {"a", c[0]}, {"m", c[1]}});
    };
    for (const Caso& c : casi) {
        // The previous case may have applied INV1. Its undo comes before ALTRO is replaced, and a
        // case that let INV1 be applied lets it be undone as well.
        inv::annullaMovimenti(db(), "INV1");
        db().exec("DELETE FROM inventario_anagrafica WHERE codice_inventario = 'ALTRO'");
        // Removes the tag a previous case gave INV1; left in place, A3 in M9 would widen what INV1
        // covers in the cases after it.
        db().exec("DELETE FROM inventario_dati WHERE codice_inventario = 'INV1'");
        nuovoInventario("ALTRO", c.data, c.articoli, c.magazzini);
        // The flag is set directly, without movements, so the refusal is shown to depend on the
        // header and the coverage and not on rows ALTRO has written.
        db().exec("UPDATE inventario_anagrafica SET eseguito = :e WHERE codice_inventario = 'ALTRO'",
                  {{"e", c.applicato}});
        cartellino("ALTRO", c.cartellino);
        cartellino("INV1", c.cartellinoInv1);
        bool fermato = false;
        try {
            inv::applica(db(), "INV1");
        } catch (const EKvaValidation& e) {
            fermato = true;
            EXPECT_TRUE(e.messaggio().startsWith("L'inventario ALTRO del ")) << c.nome;
        }
        EXPECT_EQ(fermato, c.ferma) << c.nome;
    }
}

// Two stations apply the two inventories at once: the second waits for the
// first; the older is then refused, the newer counts the older's rows.
TEST_F(InventarioTest, DueApplicazioniContemporaneeSiAttendono) {
    dueConteggiDiA1();
    struct Caso { const char* primo; const char* secondo; bool secondoRifiutato; };
    // Both orders are run because the outcome differs: after MAR31 the older INV1 is refused,
    // while after INV1 the newer MAR31 goes through.
    for (const Caso& c : {Caso{"MAR31", "INV1", true}, Caso{"INV1", "MAR31", false}}) {
        SCOPED_TRACE(c.primo);
        // MAR31 is undone first, since an applied later inventory would make the undo of INV1
        // fail. In the first round neither is applied and both calls change nothing.
        inv::annullaMovimenti(db(), "MAR31");
        inv::annullaMovimenti(db(), "INV1");
        // The first application stops at its first movement while the table is held.
        auto blocco = altraConnessione();
        blocco->startTransaction();
        // SHARE mode allows reads but not inserts, so the first application gets as far as writing
        // and stops there with its own locks held.
        blocco->exec("LOCK TABLE movimenti_magazzino IN SHARE MODE");
        auto stazione = altraConnessione();
        // The process ids are read before the threads start, because afterwards each connection is
        // busy with its application.
        const int pidStazione = stazione->scalar<int>("SELECT pg_backend_pid()");
        const int pidFinestra = db().scalar<int>("SELECT pg_backend_pid()");
        std::exception_ptr errorePrimo, erroreSecondo;
        std::thread primo([&] {
            try {
                inv::applica(*stazione, c.primo);
            } catch (...) {
                errorePrimo = std::current_exception();
            }
        });
        std::thread secondo;
        bool secondoInAttesa = false;
        // The second application starts only once the first is seen waiting, which fixes who comes
        // first instead of leaving it to the scheduler.
        if (sessioneInAttesa(*blocco, pidStazione)) {
            secondo = std::thread([&] {
                try {
                    inv::applica(db(), c.secondo);
                } catch (...) {
                    erroreSecondo = std::current_exception();
                }
            });
            secondoInAttesa = sessioneInAttesa(*blocco, pidFinestra);
        }
        // The lock is released and both threads are joined before the assertion below: a thread
        // still joinable when destroyed ends the process, and an assertion that fails returns at
        // once.
        blocco->rollback();
        primo.join();
        if (secondo.joinable()) secondo.join();
        ASSERT_TRUE(secondoInAttesa);
        if (errorePrimo) std::rethrow_exception(errorePrimo);
        EXPECT_EQ(bool(erroreSecondo), c.secondoRifiutato);
        if (erroreSecondo && c.secondoRifiutato) {
            EXPECT_THROW(std::rethrow_exception(erroreSecondo), EKvaValidation);
        }
        // With MAR31 first, its -2 stands alone. With INV1 first, MAR31 must read the stock after
        // INV1's -2; had it read the 4 beforehand, it would have written another -2 and left 0.
        EXPECT_EQ(giacenzaA1("2027-03-31 10:00:00"), Decimal(2));
    }
}

// The undo puts a serial back only where the application left it. Here the application moved it
// from 2 to 4 and it now stands at 6, so returning it to 2 would erase later work.
TEST_F(InventarioTest, AnnullaNonRiportaUnSerialSpostatoDaAltri) {
    serial(1, 2);
    inv::generaCartellini(db(), "INV1", dataInventario());
    db().exec("UPDATE inventario_dati SET fase_inventario = 4 WHERE sn = 1");
    inv::applica(db(), "INV1");
    db().exec("UPDATE sn SET fase = 6 WHERE sn = 1");   // moved on by production since
    inv::annullaMovimenti(db(), "INV1");
    EXPECT_EQ(valore("SELECT fase::text FROM sn WHERE sn = 1"), "6");
}

// Makes the update of the serials fail in the middle of an application that also has a stock
// difference to write, to show that the steps share one transaction.
TEST_F(InventarioTest, UnGuastoNelPassoSerialNonLasciaNulla) {
    movimento("A1", "M1", "5", 10);
    serial(1, 2);
    inv::generaCartellini(db(), "INV1", dataInventario());
    // The count of 7 against 5 gives a movement to write, and the phase 4 gives a serial to
    // update. The second runs into the trigger, which raises an error on any update of sn.
    db().execScript("UPDATE inventario_dati SET quantita_inventario = 7 WHERE codice_articolo = 'A1';"
                    "UPDATE inventario_dati SET fase_inventario = 4 WHERE sn = 1;"
                    "CREATE FUNCTION guasto() RETURNS trigger LANGUAGE plpgsql AS $$"
                    " BEGIN RAISE EXCEPTION 'guasto simulato'; END $$;"
                    "CREATE TRIGGER tr_guasto BEFORE UPDATE ON sn FOR EACH ROW EXECUTE FUNCTION guasto();");
    EXPECT_THROW(inv::applica(db(), "INV1"), EDatabaseError);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_magazzino WHERE codice_inventario IS NOT NULL"), 0);
    EXPECT_EQ(valore("SELECT fase::text FROM sn WHERE sn = 1"), "2");
    EXPECT_FALSE(db().scalar<bool>("SELECT coalesce(eseguito, false) FROM inventario_anagrafica"
                                   " WHERE codice_inventario = 'INV1'"));
    // The trigger suspension must not outlive the failed application, or later movements on this
    // connection would skip their triggers unnoticed.
    EXPECT_FALSE(db().scalar<bool>("SELECT trigger_movimenti_sospesi()")) << "the switch ended with the rollback";
}

// First narrows the wizard's article list one criterion at a time, then creates an inventory from
// a definition and checks that a fault halfway leaves no header behind.
TEST_F(InventarioTest, DefinizioneDelWizard) {
    // A1 alone receives a category and an owner; A2 and S1 have neither, so the options for
    // missing values decide whether they are listed.
    db().execScript(
        "INSERT INTO categorie_merceologiche (codice_categoria_articolo, nome_categoria_articolo) VALUES"
        "  ('CAT1', 'Viteria');"
        "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto) VALUES ('F1', 'Fornitore');"
        "UPDATE articoli SET codice_categoria_articolo = 'CAT1', proprietario_articolo = 'F1' WHERE codice_articolo = "
        "'A1';");
    inv::CriteriArticoli c{{"MAT", "SER"}, {"CAT1"}, true, {"F1"}, false};
    // Reads c by reference, so each change made below takes effect at the next call.
    auto codici = [&] { return inv::codiciSelezionati(inv::articoliSelezionati(db(), c), "codice_articolo"); };
    EXPECT_EQ(codici(), QStringList({"A1"})) << "articles without owner never match a partial inventory";
    c.senzaProprietario = true;   // complete inventory
    EXPECT_EQ(codici(), QStringList({"A1", "A2", "S1"}));
    c.senzaCategoria = false;
    // Without the articles that lack a category, the list falls back to A1, the one in CAT1.
    EXPECT_EQ(codici(), QStringList({"A1"}));
    c.categorie.clear();
    // With no category chosen and articles without one excluded as well, nothing can match: an
    // empty list means none, not no filter.
    EXPECT_TRUE(codici().isEmpty());
    c.classi.clear();
    // Turned on again so that A2 and S1 would pass the category test; the empty result is then due
    // to the missing classes alone.
    c.senzaCategoria = true;
    EXPECT_TRUE(codici().isEmpty()) << "no class chosen lists nothing";

    inv::Definizione d{"INV_NUOVO", "Nuovo", {"MAT"}, {"CAT1"}, {"F1"}, {"A1", "A2"}, {"M1"}};
    inv::creaInventario(db(), d);
    EXPECT_EQ(valore("SELECT (SELECT count(*) FROM inventario_articoli WHERE codice_inventario = 'INV_NUOVO') || '/' ||"
                     " (SELECT count(*) FROM inventario_magazzini WHERE codice_inventario = 'INV_NUOVO') || '/' ||"
                     " (SELECT count(*) FROM inventario_proprietari WHERE codice_inventario = 'INV_NUOVO')"),
              "2/1/1");
    // The same code a second time is refused as a validation error, which the user can read, and
    // not as a raw database error.
    EXPECT_THROW(inv::creaInventario(db(), d), EKvaValidation);
    // A new code gets past the duplicate check, so creation reaches the warehouse rows, where the
    // trigger fails it.
    d.codice = "INV_ALTRO";
    db().execScript("CREATE FUNCTION guasto() RETURNS trigger LANGUAGE plpgsql AS $$"
                    " BEGIN RAISE EXCEPTION 'guasto simulato'; END $$;"
                    "CREATE TRIGGER tr_guasto BEFORE INSERT ON inventario_magazzini"
                    "  FOR EACH ROW EXECUTE FUNCTION guasto();");
    EXPECT_THROW(inv::creaInventario(db(), d), EDatabaseError) << "a fault in the warehouse rows";
    // The header must vanish along with the failed rows; if it stayed, the code would be taken by
    // an inventory without warehouses.
    EXPECT_FALSE(inv::esisteInventario(db(), "INV_ALTRO"));
}

}  // namespace
