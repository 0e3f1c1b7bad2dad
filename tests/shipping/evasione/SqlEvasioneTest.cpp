#include "shipping/evasione/ElenchiEvasioneTestComune.h"
#include <gtest/gtest.h>

namespace {

class SqlEvasioneTest : public EvasioneElenchiTest {
protected:
    // "causale quantita saldo riferimento" of the article's netting rows, in the function's order.
    QStringList saldi(const QString& articolo, const QVariant& d2 = {}) {
        const RowSet r = db().query(
            "SELECT causale || ' ' || trim_scale(quantita) || ' ' || trim_scale(saldo) || ' '"
            " || coalesce(riferimento, '-') AS t"
            " FROM aggiungisaldo(NULL, CAST(:d2 AS timestamp)) WHERE codice_articolo = :a",
            {{"a", articolo}, {"d2", d2}});
        QStringList t;
        for (int i = 0; i < r.rowCount(); ++i) t << r.at(i, "t").asString();
        return t;
    }
};

}  // namespace

// Stock first, demands negative, the running balance per article in date order.
TEST_F(SqlEvasioneTest, AggiungiSaldoSaldoProgressivo) {
    movimento("A", 10);
    movimento("A", 100, "MN");   // a warehouse that makes no stock
    ordineCliente(500, "C1", {{"A", 15, QDate(2031, 2, 1)}, {"A", 99, QDate(2031, 2, 2), 1}});
    commessa("J1", "A", 8, QDate(2031, 3, 1));
    EXPECT_EQ(saldi("A"), QStringList({"SM 10 10 -", "DM 10 10 DISPONIBILITA", "DM 100 10 DISPONIBILITA",
                                       "IO -15 -5 500", "AC 8 3 J1"}));
    // Rows after the end of the horizon are left out; the stock row never is.
    EXPECT_EQ(saldi("A", QDateTime(QDate(2031, 2, 15), QTime(0, 0))),
              QStringList({"SM 10 10 -", "DM 10 10 DISPONIBILITA", "DM 100 10 DISPONIBILITA", "IO -15 -5 500"}));
    // A supply before a demand of the same day; a closed job order counts nothing.
    commessa("J2", "A", 15, QDate(2031, 2, 1));
    db().exec("UPDATE commesse SET chiusa = true WHERE codice_commessa = 'J1'");
    EXPECT_EQ(saldi("A"), QStringList({"SM 10 10 -", "DM 10 10 DISPONIBILITA", "DM 100 10 DISPONIBILITA",
                                       "AC 15 25 J2", "IO -15 10 500"}));
    // An article with nothing at all has no rows.
    EXPECT_TRUE(saldi("B").isEmpty());
}

// Stock per article and revision, and per warehouse with its name, only where
// the warehouse makes stock; phase rows are not stock.
TEST_F(SqlEvasioneTest, VisteGiacenzaEDisponibilita) {
    movimento("A", 10);
    movimento("A", -3);
    movimento("A", 50, "MN");
    db().exec("INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, data_e_ora, codice_magazzino,"
              " quantita_movimento, fase) VALUES ('A', NULL, '2031-01-06', 'MA', 40, 10),"
              " ('A', 2, '2031-01-06', 'MA', 4, NULL)");
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(coalesce(revisione_articolo::text, '-') || ':'"
                                   " || trim_scale(quantita), ' ' ORDER BY revisione_articolo NULLS FIRST)"
                                   " FROM vista_saldo_giacenze_magazzino WHERE codice_articolo = 'A'"),
              "-:7 2:4");
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(codice_magazzino || ' ' || nome_magazzino || ' '"
                                   " || trim_scale(s), ',') FROM (SELECT codice_magazzino, nome_magazzino,"
                                   " sum(quantita_movimento) AS s FROM disponibilita_magazzino"
                                   " WHERE codice_articolo = 'A' GROUP BY 1, 2) x"),
              "MA Mag A 11");
}
