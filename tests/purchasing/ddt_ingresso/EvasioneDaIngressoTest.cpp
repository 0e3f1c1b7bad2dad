/*
 * Runs the SQL functions that close, reopen and undo goods-in notes, and checks what they do to
 * the lines of one supplier order. Notes are written by plain SQL and closed through the database
 * function, so no window or command code takes part. The outcome is read back as a single string
 * covering the whole order, which exposes a wrong quantity or state as well as a missing or
 * surplus line. Closings build on one another through the order's lines, so the order of the steps
 * matters.
 */
#include "db/Errors.h"
#include "support/DbTest.h"
#include "support/SessioneInAttesa.h"
#include <functional>
#include <gtest/gtest.h>

namespace {

// Order 300 of supplier F1: line 1 of 10 pieces and line 2 of 8, both open.
class EvasioneDaIngressoTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Both lines are of article A1, so only the line number tells them apart. An original line
        // has its own number in rif_riga; a remainder has the number of the line it was split
        // from.
        db().execScript(
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore, soggetto_attivo)"
            "  VALUES ('F1', 'Fornitore Uno', true, true);"
            "INSERT INTO articoli (codice_articolo, codice_classe_articolo, codice_unita_misura)"
            "  VALUES ('A1', 'MP', 'PZ');"
            "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto, data_ordine, per_conto_lavoro)"
            "  VALUES (300, 'F1', '2024-05-02', false);"
            "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, rif_riga, codice_articolo,"
            "  quantita, prezzo_unitario, stato_riga) VALUES (300, 1, 1, 'A1', 10, 5, 0), (300, 2, 2, 'A1', 8, 5, 0);");
    }

    // A note of F1 whose rows name (order line, quantity) of order 300.
    int nota(const QList<std::pair<int, const char*>>& righe, Connection* c = nullptr) {
        Connection& d = c ? *c : db();
        const int id = d.scalar<int>("INSERT INTO ddt_ingresso (codice_bolla, data_bolla, data_ricevimento, anno,"
                                     " codice_soggetto) VALUES ('B', '2024-05-03', '2024-05-03 10:00', '2024', 'F1')"
                                     " RETURNING id_ddt_ingresso");
        int n = 0;
        // Rows are numbered from 1 in list order, and two of them may name the same order line.
        // Quantities travel as text and are cast to numeric, so no floating point enters the
        // comparison.
        for (const auto& [riga, quantita] : righe)
            d.exec("INSERT INTO ddt_ingresso_righe (id_ddt_ingresso, numero_riga, codice_articolo, quantita,"
                   " id_ordine_fornitore, ordine_fornitore_numero_riga)"
                   " VALUES (:id, :n, 'A1', CAST(:q AS numeric), 300, :riga)",
                   {{"id", id}, {"n", ++n}, {"q", quantita}, {"riga", riga}});
        return id;
    }
    // With `c`, the closing joins whatever transaction is open on that connection and keeps its
    // locks until that transaction ends.
    void chiudi(int id, Connection* c = nullptr) {
        (c ? *c : db()).exec("SELECT chiudi_ddt_ingresso(:id)", {{"id", id}});
    }
    void riapri(int id) { db().exec("SELECT apri_ddt_ingresso(:id)", {{"id", id}}); }
    // Sets the same quantity on all rows of the note, not just one.
    void correggi(int id, const char* quantita) {
        db().exec("UPDATE ddt_ingresso_righe SET quantita = CAST(:q AS numeric) WHERE id_ddt_ingresso = :id",
                  {{"id", id}, {"q", quantita}});
    }
    // "line:quantity:state:rif_riga" of the order's lines.
    QString righeOrdine() {
        // trim_scale drops trailing zeros, so the expected strings can say 6 whatever the column's
        // scale.
        return db().scalar<QString>("SELECT string_agg(numero_riga || ':' || trim_scale(quantita) || ':' || stato_riga"
                                    " || ':' || rif_riga, ' ' ORDER BY numero_riga)"
                                    " FROM ordini_fornitori_righe WHERE id_ordine_fornitore = 300");
    }
};

// What arrives fulfils the order's lines exactly once, however it arrives:
// in one note, in two, against the remainder, or on a note closed again after
// a correction.
TEST_F(EvasioneDaIngressoTest, OgniRigaEvasaUnaVoltaSola) {
    struct Caso {
        const char* nome;
        std::function<void()> passi;
        const char* atteso;
    };
    const std::vector<Caso> casi = {
        {"tutto in una nota", [&] { chiudi(nota({{1, "10"}})); }, "1:10:1:1 2:8:0:2"},
        {"in parte", [&] { chiudi(nota({{1, "6"}})); }, "1:6:1:1 2:8:0:2 3:4:0:1"},
        {"in due note sulla riga d'origine",
         [&] {
             chiudi(nota({{1, "6"}}));
             chiudi(nota({{1, "4"}}));
         },
         "1:6:1:1 2:8:0:2 3:4:1:1"},
        {"la seconda nota sul resto",
         [&] {
             chiudi(nota({{1, "6"}}));
             chiudi(nota({{3, "3"}}));
         },
         "1:6:1:1 2:8:0:2 3:3:1:1 4:1:0:3"},
        {"piu del dovuto non conta due volte",
         [&] {
             chiudi(nota({{1, "6"}}));
             chiudi(nota({{1, "9"}}));
         },
         "1:6:1:1 2:8:0:2 3:4:1:1"},
        // The remainder taken back keeps its number 3: the new one is 4.
        {"richiusa senza correzioni",
         [&] {
             const int id = nota({{1, "6"}});
             chiudi(id);
             riapri(id);
             chiudi(id);
         },
         "1:6:1:1 2:8:0:2 4:4:0:1"},
        {"richiusa corretta in su",
         [&] {
             const int id = nota({{1, "6"}});
             chiudi(id);
             riapri(id);
             correggi(id, "10");
             chiudi(id);
         },
         "1:10:1:1 2:8:0:2"},
        {"richiusa corretta in giu",
         [&] {
             const int id = nota({{1, "10"}, {2, "8"}});
             chiudi(id);
             riapri(id);
             correggi(id, "6");
             chiudi(id);
         },
         "1:6:1:1 2:6:1:2 3:4:0:1 4:2:0:2"},
        {"due righe della nota su una riga",
         [&] { chiudi(nota({{1, "4"}, {1, "6"}})); }, "1:10:1:1 2:8:0:2"},
    };
    for (const Caso& c : casi) {
        // Closings shrink the lines themselves, so quantities are restored along with the states.
        // Clearing ultima_riga_tolta lets remainders start from 3 again; otherwise a number taken
        // back in one case would shift those of the next.
        db().execScript("DELETE FROM ddt_ingresso; DELETE FROM ordini_fornitori_righe WHERE numero_riga > 2;"
                        "UPDATE ordini_fornitori SET ultima_riga_tolta = NULL;"
                        "UPDATE ordini_fornitori_righe SET stato_riga = 0,"
                        "  quantita = CASE numero_riga WHEN 1 THEN 10 ELSE 8 END;");
        c.passi();
        EXPECT_EQ(righeOrdine(), c.atteso) << c.nome;
    }
}

// Deleting a closed note takes back what it fulfilled, and only that.
TEST_F(EvasioneDaIngressoTest, AnnullaSoloCioCheLaNotaHaEvaso) {
    const int prima = nota({{1, "6"}});
    chiudi(prima);
    const int seconda = nota({{1, "4"}});
    chiudi(seconda);
    db().exec("SELECT annulla_evasione_ordini_da_ingresso(:id)", {{"id", seconda}});
    EXPECT_EQ(righeOrdine(), "1:6:1:1 2:8:0:2 3:4:0:1");
    db().exec("SELECT annulla_evasione_ordini_da_ingresso(:id)", {{"id", prima}});
    EXPECT_EQ(righeOrdine(), "1:10:0:1 2:8:0:2");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ddt_ingresso_evasioni"), 0);
}

// Two stations close notes that split different lines of one order: the
// second waits for the first's order lock and numbers its remainder after the
// first one's, instead of failing on a duplicate line number.
TEST_F(EvasioneDaIngressoTest, ChiusureConcorrentiNumeranoIResti) {
    const int primaNota = nota({{1, "6"}});
    const int secondaNota = nota({{2, "5"}});
    auto stazione = altraConnessione();
    // Keeps the first closing uncommitted, so its lock on the order is still held when the second
    // one starts.
    UnitOfWork suaChiusura(*stazione);
    chiudi(primaNota, stazione.get());

    auto osservatore = altraConnessione();
    const DopoLAltraStazione esito = dopoLAltraStazione(db(), *osservatore, suaChiusura, [&] {
        UnitOfWork uow(db());
        chiudi(secondaNota);
        uow.commit();
    });
    // Without a real wait the two closings would simply have run in sequence, and the numbering
    // below would prove nothing about concurrency.
    ASSERT_TRUE(esito.inAttesa);
    ASSERT_FALSE(esito.errore);
    EXPECT_EQ(righeOrdine(), "1:6:1:1 2:5:1:2 3:4:0:1 4:3:0:2");
}

}  // namespace
