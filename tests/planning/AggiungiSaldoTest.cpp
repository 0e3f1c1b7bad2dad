#include "support/DbTest.h"
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Article A (made, revisions 0 and 1) and B (bought); warehouse MA counts for
// stock and availability, MD only for availability, MN for neither.
class AggiungiSaldoTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino, determina_giacenza, determina_disponibilita)"
            "  VALUES ('MA', 'Mag A', true, true), ('MD', 'Disponibile', false, true), ('MN', 'Nessuno', false, false);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo)"
            "  VALUES ('A', 'Telaio', 'PR'), ('B', 'Vite', 'MP');"
            "INSERT INTO ordini_clienti (id_ordine_cliente, data_ordine) VALUES (500, '2031-01-10');");
    }
    void movimento(const QString& articolo, const QVariant& revisione, int quantita, const QString& magazzino = "MA") {
        db().exec("INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, data_e_ora, codice_magazzino,"
                  " quantita_movimento) VALUES (:a, CAST(:r AS integer), '2031-01-05 10:00', :m, :q)",
                  {{"a", articolo}, {"r", revisione}, {"m", magazzino}, {"q", quantita}});
    }
    void rigaCliente(int riga, const QString& articolo, const QVariant& revisione, int quantita, const QString& data,
                     int stato = 0) {
        db().exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, codice_articolo,"
                  " revisione_articolo, quantita, stato_riga, data_consegna_prevista)"
                  " VALUES (500, :n, :a, CAST(:r AS integer), :q, :s, CAST(:d AS date))",
                  {{"n", riga}, {"a", articolo}, {"r", revisione}, {"q", quantita}, {"s", stato}, {"d", data}});
    }
    // An open job order making `quantita` of A (revision 0), started and due as given.
    void commessa(const QString& codice, int quantita, const QString& avvio, const QString& chiusura) {
        db().exec("INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale,"
                  " quantita_prodotta, chiusa, data_avvio_previsto, data_chiusura_prevista)"
                  " VALUES (:c, 'A', 0, :q, 0, false, CAST(:a AS timestamp), CAST(:f AS timestamp))",
                  {{"c", codice}, {"q", quantita}, {"a", avvio}, {"f", chiusura}});
    }
    // "causale quantita saldo riferimento" of the rows of the article (and
    // revision partition, when given), in the function's order.
    QStringList saldi(const QString& articolo, const QVariant& d1 = {}, const QVariant& d2 = {}) {
        const RowSet r = db().query(
            "SELECT causale || ' ' || trim_scale(quantita) || ' ' || trim_scale(saldo) || ' '"
            " || coalesce(riferimento, '-') AS t"
            " FROM aggiungisaldo(CAST(:d1 AS timestamp), CAST(:d2 AS timestamp)) WHERE codice_articolo = :a",
            {{"a", articolo}, {"d1", d1}, {"d2", d2}});
        QStringList t;
        for (int i = 0; i < r.rowCount(); ++i) t << r.at(i, "t").asString();
        return t;
    }
};

}  // namespace

// Stock, a customer demand and a job order's output: the running balance.
TEST_F(AggiungiSaldoTest, SaldoProgressivoDallaGiacenza) {
    movimento("B", {}, 10);
    rigaCliente(1, "B", {}, 15, "2031-02-01");
    db().exec("INSERT INTO commesse (codice_commessa, codice_articolo, quantita_totale, quantita_prodotta,"
              " data_chiusura_prevista) VALUES ('J1', 'B', 8, 0, '2031-03-01')");
    EXPECT_EQ(saldi("B"), QStringList({"SM 10 10 -", "DM 10 10 DISPONIBILITA", "IO -15 -5 500", "AC 8 3 J1"}));
}

// Every kind of demand and supply, with the ones that must not count: a
// simulated and a provisional job order, a settled subcontracting material,
// a planned internal line, a closed customer line.
TEST_F(AggiungiSaldoTest, CausaliDiImpegnoEApprovvigionamento) {
    commessa("J1", 4, "2031-02-01", "2031-02-20");
    commessa("F7", 50, "2031-02-01", "2031-02-20");
    commessa("-3", 50, "2031-02-01", "2031-02-20");
    db().execScript(
        "INSERT INTO articoli_x_commessa (codice_commessa, fase, codice_articolo, quantita, quantita_utilizzata)"
        "  VALUES ('J1', 10, 'B', 2, 3), ('F7', 10, 'B', 1, 0), ('-3', 10, 'B', 1, 0);"
        "INSERT INTO ordini_fornitori (id_ordine_fornitore, data_ordine, per_conto_lavoro)"
        "  VALUES (70, '2031-01-01', false), (71, '2031-01-01', true);"
        "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, codice_articolo, quantita,"
        "  stato_riga, data_consegna_prevista) VALUES (70, 1, 'B', 20, 0, '2031-02-10'),"
        "  (70, 2, 'B', 99, 1, '2031-02-10');"
        "INSERT INTO articoli_x_conto_lavoro (id_ordine_fornitore, codice_articolo, qta_conto_lavoro,"
        "  quantita_scaricata, evasa, data_consegna) VALUES (71, 'B', 6, 1, false, '2031-02-12'),"
        "  (71, 'B', 9, 0, true, '2031-02-12');"
        "INSERT INTO ordini_interni (id_ordine_interno) VALUES (3);"
        "INSERT INTO ordini_interni_righe (id_ordine_interno, numero_riga, codice_articolo, quantita,"
        "  data_termine, pianificato) VALUES (3, 1, 'B', 2, '2031-02-15', false),"
        "  (3, 2, 'B', 9, '2031-02-15', true);");
    rigaCliente(1, "B", {}, 1, "2031-02-16", 6);
    rigaCliente(2, "B", {}, 90, "2031-02-16", 1);
    EXPECT_EQ(saldi("B", QDateTime(QDate(2031, 1, 20), QTime(0, 0))),
              QStringList({"SM 0 0 -", "IC -5 -5 J1", "AO 20 15 70", "IL -5 10 71", "II -2 8 3", "IO -1 7 500"}));
    EXPECT_EQ(saldi("A", QDateTime(QDate(2031, 1, 20), QTime(0, 0))), QStringList({"SM 0 0 -", "AC 4 4 J1"}));
}

// On one day supplies come before demands, whatever their time; rows after
// the day of d2 are left out, past rows are kept with their dates.
TEST_F(AggiungiSaldoTest, OrdineNelGiornoEOrizzonte) {
    commessa("J1", 3, "2031-02-01 08:00", "2031-02-01 18:00");
    db().exec("INSERT INTO articoli_x_commessa (codice_commessa, fase, codice_articolo, revisione_articolo,"
              " quantita, quantita_prelevata) VALUES ('J1', 10, 'A', 0, 1, 0)");
    rigaCliente(1, "A", 0, 2, "2030-06-01");
    rigaCliente(2, "A", 0, 1, "2031-02-02");
    const QDateTime d1(QDate(2031, 1, 20), QTime(0, 0));
    EXPECT_EQ(saldi("A", d1),
              QStringList({"SM 0 0 -", "IO -2 -2 500", "AC 3 1 J1", "IC -3 -2 J1", "IO -1 -3 500"}));
    // d2 at noon of 1 February still keeps the evening's output.
    EXPECT_EQ(saldi("A", d1, QDateTime(QDate(2031, 2, 1), QTime(12, 0))),
              QStringList({"SM 0 0 -", "IO -2 -2 500", "AC 3 1 J1", "IC -3 -2 J1"}));
}

// One partition per revision, one for the bought rows (NULL or negative):
// each with its own stock, availability per warehouse (not in the balance)
// and balance; the stock and availability rows are dated d1.
TEST_F(AggiungiSaldoTest, PartizioniPerRevisioneEDisponibilita) {
    movimento("A", 0, 5);
    movimento("A", 0, 7, "MD");
    movimento("A", 0, 100, "MN");
    movimento("A", 1, 2);
    movimento("A", {}, 4);
    movimento("A", -1, 1);
    rigaCliente(1, "A", 0, 6, "2031-02-01");
    rigaCliente(2, "A", 1, 3, "2031-02-01");
    rigaCliente(3, "A", -1, 1, "2031-02-01");
    const RowSet r = db().query(
        "SELECT coalesce(revisione_articolo::text, '-') || ' ' || causale || ' ' || trim_scale(quantita) || ' '"
        " || trim_scale(saldo) || ' ' || coalesce(codice_magazzino, '-') AS t"
        " FROM aggiungisaldo(CAST('2031-01-20' AS timestamp), NULL) WHERE codice_articolo = 'A'");
    QStringList t;
    for (int i = 0; i < r.rowCount(); ++i) t << r.at(i, "t").asString();
    EXPECT_EQ(t, QStringList({"- SM 5 5 -", "- DM 5 5 MA", "-1 IO -1 4 -",
                              "0 SM 5 5 -", "0 DM 5 5 MA", "0 DM 7 5 MD", "0 IO -6 -1 -",
                              "1 SM 2 2 -", "1 DM 2 2 MA", "1 IO -3 -1 -"}));
    // Availability alone lists the partition, with no stock.
    movimento("B", {}, 7, "MD");
    EXPECT_EQ(saldi("B"), QStringList({"SM 0 0 -", "DM 7 0 DISPONIBILITA"}));
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(DISTINCT CAST(data AS date)::text, ',')"
                                   " FROM aggiungisaldo(CAST('2031-01-20' AS timestamp), NULL)"
                                   " WHERE causale IN ('SM', 'DM')"),
              "2031-01-20");
    EXPECT_EQ(db().scalar<QString>("SELECT DISTINCT riferimento FROM aggiungisaldo(NULL, NULL) WHERE causale = 'DM'"),
              "DISPONIBILITA");
}
