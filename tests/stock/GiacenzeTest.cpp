/*
 * Checks five stock queries against one small set of movements. The queries differ in what they
 * count: phase rows, rows of an inheriting table, warehouses outside the stock count and the
 * inspection warehouse are taken in by some and left out by others. SetUp writes the movements,
 * and results with rows are flattened into one string and compared with a literal. Because the
 * tests share these movements, changing or adding one shifts the expected sums in several of them.
 */
#include "stock/giacenze.h"
#include "support/DbTest.h"
#include <QStringList>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Article A (default warehouse M1) with lots 1 to 4 in M1, M2, NG (does not
// count as stock) and AC (awaits inspection), a phase row, a transfer pair
// and a row of a table inheriting from movimenti_magazzino.
class GiacenzeTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The quantities are distinct enough for a wrong filter to show in a sum: 7 is the phase
        // row, 100 the row in the inheriting table, 50 the other article. In PostgreSQL a plain
        // SELECT on movimenti_magazzino also returns the rows of movimenti_figli, while FROM ONLY
        // does not, and the tests below expect both behaviours.
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_attesa_controllo,"
            "  determina_giacenza) VALUES ('M1', 'Uno', false, true), ('M2', 'Due', false, true),"
            "  ('NG', 'Non conta', false, false), ('AC', 'Collaudo', true, true);"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore) VALUES ('F1', 'Forn', true);"
            "INSERT INTO ddt_ingresso (id_ddt_ingresso, codice_bolla, data_bolla, codice_soggetto)"
            "  VALUES (70, 'B70', '2026-01-09', 'F1');"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo,"
            "  magazzino_destinazione, quantita_minima) VALUES ('A', 'Vite', 'MP', 'M1', 8);"
            "INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, id_ddt_ingresso) VALUES"
            "  (1, 'A', 70), (2, 'A', NULL), (3, 'A', NULL), (4, 'A', NULL);"
            "CREATE TABLE movimenti_figli () INHERITS (movimenti_magazzino);"
            "INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, data_e_ora, codice_magazzino,"
            "  quantita_movimento, id_lotto_materiale, fase) VALUES"
            "  ('A', 1, '2026-01-10 10:00', 'M1', 10, 1, NULL),"
            "  ('A', 2, '2026-01-12 00:00', 'M1', 5, 1, NULL),"
            "  ('A', 2, '2026-01-12 00:00:01', 'M1', 1, 1, NULL),"
            "  ('A', 1, '2026-01-10 10:00', 'M1', 7, 1, 10),"
            "  ('A', 1, '2026-01-10 10:00', 'M2', 3, 2, NULL),"
            "  ('A', 1, '2026-01-11 10:00', 'M2', -3, 2, NULL),"
            "  ('A', 1, '2026-01-11 10:00', 'NG', 4, 2, NULL),"
            "  ('A', 1, '2026-01-10 10:00', 'AC', 6, 3, NULL),"
            "  ('A', 1, '2026-01-10 10:00', 'M1', 2, 4, NULL),"
            "  ('A', 1, '2026-01-11 10:00', 'M1', -2, 4, NULL),"
            "  ('B', 1, '2026-01-10 10:00', 'M1', 50, NULL, NULL);"
            "INSERT INTO movimenti_figli (codice_articolo, revisione_articolo, data_e_ora, codice_magazzino,"
            "  quantita_movimento, id_lotto_materiale) VALUES ('A', 1, '2026-01-01 00:00', 'M1', 100, 1);");
    }

    // "column=value" joined per row, rows joined by ";".
    static std::string righe(const RowSet& rs, const QStringList& colonne) {
        QStringList r;
        for (int i = 0; i < rs.rowCount(); ++i) {
            QStringList campi;
            for (const QString& c : colonne) {
                const QVariant v = rs.value(i, c);
                campi << (v.isNull() ? QStringLiteral("-") : Campo(v).asString());
            }
            r << campi.join('/');
        }
        return r.join(';').toStdString();
    }
    // Appends the giacenza to the chosen columns, normalized so that the scale of the number does
    // not affect the text. A null stock prints as a dash, which the tests tell apart from 0.
    static std::string giacenzeDi(const RowSet& rs, const QStringList& colonne) {
        QStringList r;
        for (int i = 0; i < rs.rowCount(); ++i) {
            QStringList campi;
            for (const QString& c : colonne) campi << rs.at(i, c).asString();
            const QVariant g = rs.value(i, "giacenza");
            campi << (g.isNull() ? QStringLiteral("-") : Campo(g).asDecimal().normalized().toString());
            r << campi.join('/');
        }
        return r.join(';').toStdString();
    }
};

TEST_F(GiacenzeTest, CalcolatoreSoloMagazziniCheContanoSenzaFasiNeZeri) {
    // M1: 10 + 5 + 1 + 100 (the calculator reads inheriting tables too); the
    // phase row, NG (not counted) and M2 (nets to zero) are left out.
    EXPECT_EQ(giacenzeDi(giacenze::calcolatore(db(), "A", QVariant()), {"codice_magazzino"}), "AC/6;M1/116");
    // Revision 2 has 5 + 1 in M1; the movement in AC and the inherited 100 belong to revision 1.
    // The null passed above means all revisions.
    EXPECT_EQ(giacenzeDi(giacenze::calcolatore(db(), "A", 2), {"codice_magazzino"}), "M1/6");
    EXPECT_EQ(giacenzeDi(giacenze::calcolatore(db(), "A", 9), {"codice_magazzino"}), "");
}

TEST_F(GiacenzeTest, LottiArticoloNelMagazzinoPredefinitoQualsiasiFase) {
    // Lot 1 in M1: 10 + 5 + 1 + phase 7 + inherited 100; lot 4 nets to zero, lots 2 and 3 lie elsewhere.
    const RowSet rs = giacenze::lottiArticolo(db(), "A");
    EXPECT_EQ(giacenzeDi(rs, {"id_lotto_materiale", "codice_bolla", "nome_soggetto", "quantita_minima"}),
              "1/B70/Forn/8/123");
}

TEST_F(GiacenzeTest, MagazziniAllaDataNonDopoIlMomento) {
    // The moments are built in the database's own time zone, in which the bare timestamps of SetUp
    // are read. With another zone the row stamped 12 January 00:00 could fall on the wrong side of
    // the limit.
    const QTimeZone fuso = db().fusoOrario();
    struct Caso { QDateTime momento; const char* attese; };
    // At 12 January 00:00 M1 has 10 + 5 and lot 4's 2 - 2, so 15; the phase row and the inherited
    // 100 are not in it. At 10 January 10:00 it has 10 + 2 = 12. Zero means movements that cancel
    // out, as in M2, and a dash means that there was no movement yet.
    const Caso casi[] = {
        // the row stamped exactly at the moment counts, the one a second later not
        {QDateTime(QDate(2026, 1, 12), QTime(0, 0), fuso), "AC/6;M1/15;M2/0;NG/4"},
        {QDateTime(QDate(2026, 1, 10), QTime(10, 0), fuso), "AC/6;M1/12;M2/3;NG/-"},
        {QDateTime(QDate(2025, 12, 31), QTime(0, 0), fuso), "AC/-;M1/-;M2/-;NG/-"},
    };
    const QStringList nostri{"AC", "M1", "M2", "NG"};
    for (const auto& c : casi) {
        const RowSet rs = giacenze::magazziniAllaData(db(), "A", c.momento);
        // every warehouse is listed, the system ones too
        EXPECT_EQ(rs.rowCount(), db().scalar<int>("SELECT count(*) FROM magazzini"));
        QStringList attese;
        for (int i = 0; i < rs.rowCount(); ++i) {
            if (!nostri.contains(rs.at(i, "codice_magazzino").asString())) continue;
            const QVariant g = rs.value(i, "giacenza");
            attese << rs.at(i, "codice_magazzino").asString() + "/" +
                          (g.isNull() ? QStringLiteral("-") : Campo(g).asDecimal().normalized().toString());
        }
        EXPECT_EQ(attese.join(';').toStdString(), c.attese) << c.momento.toString().toStdString();
    }
    // Row 0 is AC: the rows come in code order, which the expected texts above rely on too.
    EXPECT_EQ(giacenze::magazziniAllaData(db(), "A", QDateTime::currentDateTime()).at(0, "nome_magazzino").asString(),
              "Collaudo");
}

TEST_F(GiacenzeTest, LottiPerMagazzinoSenzaCollaudoNeFigli) {
    // Lot 1 is 10 + 5 + 1 = 16, without the phase row and the inherited 100. NG is listed although
    // it does not count as stock, and the lots that net to zero in a warehouse are gone. Higher
    // lot numbers come first.
    EXPECT_EQ(giacenzeDi(giacenze::lottiPerMagazzino(db(), "A", true), {"id_lotto_materiale", "codice_magazzino"}),
              "2/NG/4;1/M1/16");
    // Every row: lot 3 lies only in the inspection warehouse, so it has no stock here.
    EXPECT_EQ(righe(giacenze::lottiPerMagazzino(db(), "A", false), {"id_lotto_materiale", "codice_magazzino"}),
              "4/M1;3/-;2/M2;2/NG;1/M1");
}

TEST_F(GiacenzeTest, GiacenzaLottoAllaData) {
    // At midnight of 11 January just the 10 of the day before is in; the phase row of that same
    // moment is not added.
    EXPECT_EQ(giacenze::giacenzaLottoAllaData(db(), "A", 1, "M1", QDateTime(QDate(2026, 1, 11), QTime(0, 0))),
              Decimal(10));
    EXPECT_EQ(giacenze::giacenzaLottoAllaData(db(), "A", 1, "M1", QDateTime(QDate(2026, 1, 13), QTime(0, 0))),
              Decimal(16));
    // Lot 3 does have 6 in AC by that date, yet stock in the inspection warehouse is reported as
    // zero.
    EXPECT_EQ(giacenze::giacenzaLottoAllaData(db(), "A", 3, "AC", QDateTime(QDate(2026, 1, 13), QTime(0, 0))),
              Decimal(0));
}

}  // namespace
