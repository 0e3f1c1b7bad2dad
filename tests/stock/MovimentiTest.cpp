/*
 * Covers the functions that write headers and stock movements directly: a header is created first,
 * its id goes into a RigaMovimento, and the insert functions store one movement or a transfer pair
 * under it. The tests also fix how a causal decides the sign, how costs are looked up and rounded,
 * and what deleting a header takes with it.
 */
#include "db/Errors.h"
#include "stock/Movimenti.h"
#include "support/DbTest.h"
#include <gtest/gtest.h>

namespace {

class MovimentiTest : public DbTest {
protected:
    // TT is marked both as a load and as having a counterpart, to show that the counterpart
    // decides and makes it a transfer. TN has an empty direction and no counterpart, so it has no
    // type.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino) VALUES ('MA', 'A'), ('MB', 'B');"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo) VALUES"
            "  ('X1', 'Vite', 'MP');"
            "INSERT INTO causali (codice_causale, descrizione_causale, carico_scarico, contropartita) VALUES"
            "  ('TC', 'Carico', 'C', false), ('TS', 'Scarico', 'S', false), ('TT', 'Trasf', 'C', true),"
            "  ('TN', 'Nulla', '', false);");
    }

    // The quantity is unsigned, and testata must be the id of an existing header. Revision, lot
    // and costs are left unset, so tests can check what is stored for them.
    movimenti::RigaMovimento riga(const char* magazzino, const char* quantita, int testata) {
        movimenti::RigaMovimento r;
        r.codiceArticolo = "X1";
        r.codiceCausale = "TT";
        r.codiceMagazzino = magazzino;
        r.quantita = Decimal(quantita);
        r.idMovimentoInterno = testata;
        r.dataEOra = QDateTime(QDate(2026, 3, 1), QTime(10, 0));
        return r;
    }
};

// A new header already has user and time but is not manual. aggiornaTestata then overwrites time
// and note and can mark it as manual.
TEST_F(MovimentiTest, TestataEsisteAlRitornoConUtenteEOra) {
    const int id = movimenti::nuovaTestata(db());
    const RowSet rs = db().query("SELECT nome_utente, data_e_ora, coalesce(movimento_manuale, false) AS manuale"
                                 " FROM movimenti_interni WHERE id_movimento_interno = :id", {{"id", id}});
    ASSERT_EQ(rs.rowCount(), 1);
    // The user is the database login of the connection, not an operator of the program.
    EXPECT_EQ(rs.at(0, "nome_utente").asString(), db().scalar<QString>("SELECT current_user"));
    EXPECT_FALSE(rs.value(0, "data_e_ora").isNull());
    EXPECT_FALSE(rs.at(0, "manuale").asBoolean());
    // Later headers get higher ids.
    EXPECT_GT(movimenti::nuovaTestata(db()), id);

    movimenti::aggiornaTestata(db(), id, QDateTime(QDate(2026, 2, 3), QTime(8, 30)), "nota", true);
    const RowSet dopo = db().query("SELECT data_e_ora, note, movimento_manuale FROM movimenti_interni"
                                   " WHERE id_movimento_interno = :id", {{"id", id}});
    EXPECT_EQ(dopo.at(0, "data_e_ora").asDateTime(), QDateTime(QDate(2026, 2, 3), QTime(8, 30)));
    EXPECT_EQ(dopo.at(0, "note").asString(), "nota");
    EXPECT_TRUE(dopo.at(0, "movimento_manuale").asBoolean());
}

TEST_F(MovimentiTest, TipiCausaleESegni) {
    using movimenti::TipoCausale;
    EXPECT_EQ(movimenti::leggiTipoCausale(db(), "TC"), TipoCausale::Carico);
    EXPECT_EQ(movimenti::leggiTipoCausale(db(), "TS"), TipoCausale::Scarico);
    EXPECT_EQ(movimenti::leggiTipoCausale(db(), "TT"), TipoCausale::Trasferimento);
    EXPECT_EQ(movimenti::leggiTipoCausale(db(), "TN"), TipoCausale::Nessuno);
    // A code absent from causali gives the same result as one without a direction, not an
    // exception.
    EXPECT_EQ(movimenti::leggiTipoCausale(db(), "??"), TipoCausale::Nessuno);
    EXPECT_EQ(movimenti::quantitaConSegno(TipoCausale::Carico, Decimal(5)), Decimal(5));
    EXPECT_EQ(movimenti::quantitaConSegno(TipoCausale::Scarico, Decimal(5)), Decimal(-5));
    // For a transfer the sign is that of the source warehouse: 5 becomes -5, and the destination
    // receives the opposite.
    EXPECT_EQ(movimenti::quantitaConSegno(TipoCausale::Trasferimento, Decimal(5)), Decimal(-5));
}

TEST_F(MovimentiTest, TrasferimentoComeCoppiaConStessaRiga) {
    const int id = movimenti::nuovaTestata(db());
    auto r = riga("MA", "5", id);
    r.rigaDocumento = 1;
    // The two costs differ in the digit before the 5, so one tie goes down and the other up:
    // 1.23445 gives 1.2344 and 1.23455 gives 1.2346. Rounding halves upwards would give 1.2345 for
    // the first.
    r.costi.standardMp = Decimal("1.23445");   // ties to even at four decimals
    r.costi.ultimoMp = Decimal("1.23455");
    movimenti::inserisciTrasferimento(db(), r, "MB");
    const RowSet rs = db().query("SELECT codice_magazzino, quantita_movimento, riga_documento, revisione_articolo,"
                                 " id_lotto_materiale, costo_standard_mp, costo_ultimo_mp, costo_standard_mo"
                                 " FROM movimenti_magazzino WHERE id_movimento_interno = :id"
                                 " ORDER BY quantita_movimento", {{"id", id}});
    // Sorted by quantity, the outgoing -5 comes first and the incoming 5 second.
    ASSERT_EQ(rs.rowCount(), 2);
    EXPECT_EQ(rs.at(0, "codice_magazzino").asString(), "MA");
    EXPECT_EQ(rs.at(0, "quantita_movimento").asDecimal(), Decimal(-5));
    EXPECT_EQ(rs.at(1, "codice_magazzino").asString(), "MB");
    EXPECT_EQ(rs.at(1, "quantita_movimento").asDecimal(), Decimal(5));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(rs.at(i, "riga_documento").asInteger(), 1);
        // An unset revision or lot is stored as null, whereas an unset cost is stored as 0.
        EXPECT_TRUE(rs.value(i, "revisione_articolo").isNull());
        EXPECT_TRUE(rs.value(i, "id_lotto_materiale").isNull());
        EXPECT_EQ(rs.at(i, "costo_standard_mp").asDecimal().toString(), "1.2344");
        EXPECT_EQ(rs.at(i, "costo_ultimo_mp").asDecimal().toString(), "1.2346");
        EXPECT_EQ(rs.at(i, "costo_standard_mo").asDecimal(), Decimal(0));
    }
    // Returns the number of movements removed, here both halves of the pair. The header stays, so
    // the next line can still insert under it.
    EXPECT_EQ(movimenti::eliminaMovimentiTestata(db(), id), 2);
    movimenti::inserisciMovimento(db(), riga("MA", "1", id));
    // Deletes the header together with the movement just added, so no orphan remains.
    movimenti::eliminaTestata(db(), id);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_magazzino"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_interni WHERE id_movimento_interno = :id",
                               {{"id", id}}), 0);
}

// An article without a revision takes its costs from the row with revision -1. A null cost reads
// as 0, and revision 4, which has no row, gives 0 and does not fall back on the 2.5 of revision
// -1.
TEST_F(MovimentiTest, CostiDaArticoloORestanoZero) {
    db().execScript("INSERT INTO costi_x_articolo (codice_articolo, revisione_articolo, costo_standard_mp,"
                    " costo_ultimo_oh_variabile) VALUES ('X1', -1, 2.5, 0.125), ('X1', 3, 7, NULL);");
    auto senza = movimenti::leggiCosti(db(), "X1", QVariant());
    EXPECT_EQ(senza.standardMp, Decimal("2.5"));
    EXPECT_EQ(senza.ultimoOhVariabile, Decimal("0.125"));
    auto rev3 = movimenti::leggiCosti(db(), "X1", 3);
    EXPECT_EQ(rev3.standardMp, Decimal(7));
    EXPECT_EQ(rev3.ultimoOhVariabile, Decimal(0));
    auto rev4 = movimenti::leggiCosti(db(), "X1", 4);
    EXPECT_EQ(rev4.standardMp, Decimal(0));
}

}  // namespace
