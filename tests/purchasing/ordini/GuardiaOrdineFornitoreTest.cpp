#include "db/Errors.h"
#include "purchasing/ordini/ConfermaOrdineFornitore.h"
#include "purchasing/ordini/OrdiniFornitore.h"
#include "support/DbTest.h"
#include "support/SessioneInAttesa.h"
#include <functional>
#include <gtest/gtest.h>

namespace of = ordini_fornitore;

namespace {

// Order 300 of supplier F1 with line 1 of 10 pieces of A1 at 5, open, as a
// window holds it; another station receives and closes notes against it.
class GuardiaOrdineFornitoreTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore, soggetto_attivo)"
            "  VALUES ('F1', 'Fornitore Uno', true, true);"
            "INSERT INTO articoli (codice_articolo, codice_classe_articolo, codice_unita_misura)"
            "  VALUES ('A1', 'MP', 'PZ');"
            "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto, data_ordine, data_consegna_prevista)"
            "  VALUES (300, 'F1', '2024-05-02', '2024-06-01');"
            "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, rif_riga, codice_articolo,"
            "  codice_marca, quantita, prezzo_unitario, stato_riga, data_consegna_prevista)"
            "  VALUES (300, 1, 1, 'A1', 'ND', 10, 5, 0, '2024-06-01');");
        of::carica(db(), finestra, 300, of::righeMostrate(of::TipoTutti));
    }

    // A note of F1 with one row of `quantita` against line 1 of order 300.
    int nota(Connection& c, const char* quantita) {
        const int id = c.scalar<int>("INSERT INTO ddt_ingresso (codice_bolla, data_bolla, data_ricevimento, anno,"
                                     " codice_soggetto) VALUES ('B', '2024-05-03', '2024-05-03 10:00', '2024', 'F1')"
                                     " RETURNING id_ddt_ingresso");
        c.exec("INSERT INTO ddt_ingresso_righe (id_ddt_ingresso, numero_riga, codice_articolo, quantita,"
               " id_ordine_fornitore, ordine_fornitore_numero_riga)"
               " VALUES (:id, 1, 'A1', CAST(:q AS numeric), 300, 1)",
               {{"id", id}, {"q", quantita}});
        return id;
    }
    // The receipt closing's work on the order, as it runs: the order's header
    // locked first, then its lines fulfilled.
    void chiusura(Connection& c, int idDDT) {
        c.exec("SELECT 1 FROM ordini_fornitori WHERE id_ordine_fornitore = 300 FOR UPDATE");
        c.exec("SELECT evasione_ordini_da_ingresso_materiali(:id)", {{"id", idDDT}});
    }
    // The window's price change on line 1.
    void cambiaPrezzo(const char* prezzo) { finestra.righe.setValue(0, "prezzo_unitario", prezzo); }
    // "line:quantity:state:price" of the order's lines.
    QString righeOrdine() {
        return db().scalar<QString>("SELECT string_agg(numero_riga || ':' || trim_scale(quantita) || ':' || stato_riga"
                                    " || ':' || trim_scale(prezzo_unitario), ' ' ORDER BY numero_riga)"
                                    " FROM ordini_fornitori_righe WHERE id_ordine_fornitore = 300");
    }
    // Runs `comando` on this test's connection while another station's
    // closing of a note of `quantita` holds the order; the closing commits
    // once the command waits on it. The command's error, if any.
    std::exception_ptr duranteLaChiusura(const char* quantita, const std::function<void()>& comando) {
        auto stazione = altraConnessione();
        const int ddt = nota(*stazione, quantita);
        UnitOfWork altraChiusura(*stazione);
        chiusura(*stazione, ddt);
        auto osservatore = altraConnessione();
        const DopoLAltraStazione esito = dopoLAltraStazione(db(), *osservatore, altraChiusura, comando);
        EXPECT_TRUE(esito.inAttesa) << "il comando non ha atteso il blocco dell'ordine";
        return esito.errore;
    }

    DatiOrdineFornitore finestra;
};

// A copy read before a closing cannot put the received lines back to open.
TEST_F(GuardiaOrdineFornitoreTest, SalvataggioDopoLaChiusuraRifiutato) {
    auto stazione = altraConnessione();
    {
        UnitOfWork uow(*stazione);
        chiusura(*stazione, nota(*stazione, "6"));
        uow.commit();
    }
    ASSERT_EQ(righeOrdine(), "1:6:1:5 2:4:0:5");

    cambiaPrezzo("7");
    EXPECT_THROW(of::salva(db(), finestra), ERecordModificato);
    EXPECT_EQ(righeOrdine(), "1:6:1:5 2:4:0:5");

    // Read again, the order saves, and so does its next change.
    of::carica(db(), finestra, 300, of::righeMostrate(of::TipoTutti));
    cambiaPrezzo("7");
    of::salva(db(), finestra);
    finestra.testata.setValue(0, "note", "seconda modifica");
    of::salva(db(), finestra);
    EXPECT_EQ(righeOrdine(), "1:6:1:7 2:4:0:5");
}

// A save that arrives while a closing holds the order waits for it, then
// finds the order changed.
TEST_F(GuardiaOrdineFornitoreTest, SalvataggioInAttesaDellaChiusuraRifiutato) {
    cambiaPrezzo("7");
    const std::exception_ptr errore = duranteLaChiusura("6", [&] { of::salva(db(), finestra); });
    ASSERT_TRUE(errore) << "salvato sopra la chiusura";
    EXPECT_THROW(std::rethrow_exception(errore), ERecordModificato);
    EXPECT_EQ(righeOrdine(), "1:6:1:5 2:4:0:5");
}

// A delete that arrives while a closing fulfils the order is refused once the
// closing commits, with the state it found (asked before the copy's version):
// the order and its received lines stay.
TEST_F(GuardiaOrdineFornitoreTest, EliminaInAttesaDellaChiusuraRifiutata) {
    const std::exception_ptr errore = duranteLaChiusura("10", [&] { of::TipoOrdineFornitore.elimina(db(), 300, finestra.versione, of::elimina); });
    ASSERT_TRUE(errore) << "eliminato un ordine evaso";
    try {
        std::rethrow_exception(errore);
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), of::MessaggioOrdineEvaso);
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    EXPECT_EQ(righeOrdine(), "1:10:1:5");

    // A copy read now: the fulfilled line refuses it all the same.
    try {
        of::TipoOrdineFornitore.elimina(db(), 300, of::TipoOrdineFornitore.leggiVersione(db(), 300), of::elimina);
        ADD_FAILURE() << "eliminato un ordine evaso";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), of::MessaggioOrdineEvaso);
    }
    EXPECT_EQ(righeOrdine(), "1:10:1:5");
}

// "Riattiva Riga" asked for receipts when pressed; a note row saved against
// the order before the save (no line changed) refuses it under the lock.
TEST_F(GuardiaOrdineFornitoreTest, RiattivaRigaRifiutataSeNelFrattempoArrivaUnIngresso) {
    db().exec("UPDATE ordini_fornitori_righe SET stato_riga = 1 WHERE id_ordine_fornitore = 300");
    of::carica(db(), finestra, 300, of::righeMostrate(of::TipoTutti));
    ASSERT_TRUE(of::riattivaRiga(db(), finestra, 0, QDateTime::currentDateTime()));

    auto stazione = altraConnessione();
    nota(*stazione, "10");
    try {
        of::salva(db(), finestra);
        ADD_FAILURE() << "riga riattivata con un ingresso";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), of::RifiutoRiattivaConIngressi);
    }
    EXPECT_EQ(righeOrdine(), "1:10:1:5");
}

}  // namespace
