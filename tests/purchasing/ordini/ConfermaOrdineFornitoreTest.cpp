/*
 * Exercises the confirmation of a supplier order and the state changes of its lines against the
 * test database. SetUp stores order 100 and carica() reads it into `d` and ties the save `s` to
 * it, so a test that changes the tables by SQL has to call carica() again. Confirmation goes in a
 * fixed order: preparaConferma on `s` and `d`, then s.salva, then fineConferma. Fulfilling,
 * cancelling and reactivating work on the rows of `d`; prezzi() and stati() read the tables, which
 * shows what was really stored.
 */
#include "purchasing/ordini/ConfermaOrdineFornitore.h"
#include "db/Errors.h"
#include "purchasing/ordini/OrdiniFornitore.h"
#include "support/DbTest.h"
#include <gtest/gtest.h>

namespace of = ordini_fornitore;

namespace {

// An empty result means that nothing was thrown, so comparing with an expected message also fails
// when the refusal is missing. Exceptions of other types pass through and fail the test.
QString erroreConferma(const std::function<void()>& f) {
    try {
        f();
    } catch (const EKvaError& e) {
        return e.messaggio();
    }
    return {};
}

// Supplier F1 with A2 at an agreed 7 (last 6) and A3 without agreed price;
// order 100 (delivery 2025-04-30) with lines 1 A1 10 × 5 (state 9, no date),
// 2 A2 3 × 8 (9), 3 A3 2 × 3 (0), 4 A1 1 × 99 (9).
class ConfermaOrdineFornitoreTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura)"
            "  VALUES ('A1', 'Vite', 'MP', 'PZ'), ('A2', 'Dado', 'MP', 'PZ'), ('A3', 'Rondella', 'MP', 'PZ');"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore, soggetto_attivo)"
            "  VALUES ('F1', 'Fornitore Uno', true, true);"
            "INSERT INTO articoli_x_fornitore (codice_articolo, codice_soggetto, prezzo_ultimo, prezzo_pattuito)"
            "  VALUES ('A2', 'F1', 6, 7), ('A3', 'F1', 1, NULL);"
            "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto, data_ordine, data_consegna_prevista)"
            "  VALUES (100, 'F1', '2025-04-01', '2025-04-30');"
            "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, rif_riga, codice_articolo,"
            "  codice_marca, codice_unita_misura, quantita, prezzo_unitario, sconto1, data_consegna_prevista,"
            "  stato_riga) VALUES"
            "  (100, 1, 1, 'A1', 'ND', 'PZ', 10, 5, 10, NULL, 9),"
            "  (100, 2, 2, 'A2', 'ND', 'PZ', 3, 8, 0, '2025-04-30', 9),"
            "  (100, 3, 3, 'A3', 'ND', 'PZ', 2, 3, 0, '2025-04-30', 0),"
            "  (100, 4, 4, 'A1', 'ND', 'PZ', 1, 99, 0, '2025-04-30', 9);");
        carica();
    }
    // Both objects are replaced before reading, so changes left from an earlier load cannot slip
    // into the next save. The new `s` knows nothing of `d` until impostaSalvataggio ties them,
    // which is why the two steps go together.
    void carica() {
        d = DatiOrdineFornitore();
        of::carica(db(), d, 100, of::righeMostrate(of::TipoTutti));
        s = gestione::SalvataggioGestione();
        of::impostaSalvataggio(s, d);
    }
    // Finds the row by line number at each call, because positions move when a line is inserted or
    // removed. ADD_FAILURE does not stop the test: the caller goes on with -1.
    int riga(int numero) {
        for (int r = 0; r < d.righe.rowCount(); ++r)
            if (d.righe.at(r, "numero_riga").asInteger() == numero) return r;
        ADD_FAILURE() << "nessuna riga " << numero;
        return -1;
    }
    // One "last/agreed" pair for each brand row of F1, with '-' for a null price. The outer
    // coalesce is needed because string_agg over no rows gives null, not an empty string.
    QString prezzi(const char* articolo) {
        return db().scalar<QString>(
            "SELECT coalesce(string_agg(coalesce(prezzo_ultimo::text, '-') || '/' || coalesce(prezzo_pattuito::text, '-'),"
            " ',' ORDER BY codice_marca), '') FROM articoli_x_fornitore WHERE codice_articolo = :a AND codice_soggetto = 'F1'",
            {{"a", articolo}});
    }
    // Reads the stored states, which may differ from those in `d` until a save succeeds.
    QString stati() {
        return db().scalar<QString>("SELECT string_agg(numero_riga || ':' || stato_riga, ' ' ORDER BY numero_riga)"
                                    " FROM ordini_fornitori_righe WHERE id_ordine_fornitore = 100");
    }
    // A fixed instant lets data_operazione be compared exactly.
    static QDateTime adesso() { return QDateTime(QDate(2025, 4, 10), QTime(9, 30)); }

    DatiOrdineFornitore d;
    gestione::SalvataggioGestione s;
};

TEST_F(ConfermaOrdineFornitoreTest, UnaRigaSenzaDataNonConfermaNulla) {
    // The result is a position counted from 1, hence the + 1 on the row index; the message below
    // carries the same number.
    EXPECT_EQ(of::RigaSenzaDataConsegna(d.righe), riga(1) + 1);
    EXPECT_EQ(erroreConferma([&] { of::preparaConferma(s, d); }),
              "Impossibile Confermare l'ordine\r\nInserire la data di consegna prevista alla riga " +
                  QString::number(riga(1) + 1));
    EXPECT_FALSE(d.DopoConferma);
    EXPECT_EQ(d.righe.at(riga(2), "stato_riga").asInteger(), 9);
    EXPECT_EQ(prezzi("A1"), "");
    EXPECT_EQ(stati(), "1:9 2:9 3:0 4:9");
}

TEST_F(ConfermaOrdineFornitoreTest, ConfermaRicordaIPrezziNelSalvataggioDellOrdine) {
    // Fills the one missing date; without it preparaConferma would throw.
    d.righe.setValue(riga(1), "data_consegna_prevista", QDateTime(QDate(2025, 4, 30), QTime(0, 0)));
    of::preparaConferma(s, d);
    EXPECT_TRUE(d.DopoConferma);
    s.salva(db());
    of::fineConferma(s);

    EXPECT_EQ(stati(), "1:0 2:0 3:0 4:0");
    // The first line of A1 decides; the save's own supplier-article step found the row made.
    EXPECT_EQ(prezzi("A1"), "5/5");
    // The line's price of 8 reaches neither column here: last stays 6 and agreed stays 7.
    EXPECT_EQ(prezzi("A2"), "6/7");   // an agreed price stays
    // A3 goes from "1/-" to "3/3". Its line was in state 0 before the confirmation, so prices are
    // not taken only from lines that were in state 9.
    EXPECT_EQ(prezzi("A3"), "3/3");   // a row without agreed price takes the line's

    // A plain save afterwards remembers nothing.
    db().exec("UPDATE articoli_x_fornitore SET prezzo_pattuito = NULL WHERE codice_articolo = 'A1'");
    carica();
    // Gives the plain save a real change to write; the agreed price must still be null afterwards.
    d.righe.setValue(0, "quantita", QVariant::fromValue(Decimal(11)));
    s.salva(db());
    EXPECT_EQ(prezzi("A1"), "5/-");
}

TEST_F(ConfermaOrdineFornitoreTest, UnSalvataggioFallitoNonRicordaPrezzi) {
    d.righe.setValue(riga(1), "data_consegna_prevista", QDateTime(QDate(2025, 4, 30), QTime(0, 0)));
    db().execScript(
        "CREATE FUNCTION rifiuta_riga() RETURNS trigger LANGUAGE plpgsql AS"
        " $$ BEGIN RAISE EXCEPTION 'riga rifiutata'; END $$;"
        "CREATE TRIGGER rifiuta AFTER UPDATE ON ordini_fornitori_righe FOR EACH ROW"
        "  WHEN (NEW.numero_riga = 4) EXECUTE FUNCTION rifiuta_riga();");
    of::preparaConferma(s, d);
    EXPECT_THROW(s.salva(db()), EDatabaseError);
    // fineConferma closes the confirmation after a failed save too, not just after a good one.
    of::fineConferma(s);
    EXPECT_EQ(prezzi("A1"), "");
    EXPECT_EQ(prezzi("A3"), "1/-");
    EXPECT_EQ(stati(), "1:9 2:9 3:0 4:9");
    // The window keeps the confirmed states, unsaved.
    EXPECT_EQ(d.righe.at(riga(2), "stato_riga").asInteger(), 0);
}

TEST_F(ConfermaOrdineFornitoreTest, EvadiQuattroDiDieciLasciaUnaRigaDelResto) {
    // The lines get 20 April while the header keeps 30 April, so the date check further down can
    // tell which of the two the new line took.
    db().exec("UPDATE ordini_fornitori_righe SET stato_riga = 0, data_consegna_prevista = '2025-04-20'");
    carica();
    // Returns the row index of the line made for the rest: 10 - 4 leaves 6. With nothing left over
    // it returns -1.
    const int resto = of::evadiRiga(d, riga(1), Decimal(4), adesso());
    ASSERT_GE(resto, 0);
    EXPECT_EQ(d.righe.at(riga(1), "quantita").asDecimal(), Decimal(4));
    EXPECT_EQ(d.righe.at(riga(1), "stato_riga").asInteger(), 1);
    EXPECT_EQ(d.righe.at(riga(1), "data_operazione").asDateTime(), adesso());
    EXPECT_EQ(d.righe.at(resto, "numero_riga").asInteger(), 5);
    EXPECT_EQ(d.righe.at(resto, "rif_riga").asInteger(), 1);
    EXPECT_EQ(d.righe.at(resto, "quantita").asDecimal(), Decimal(6));
    EXPECT_EQ(d.righe.at(resto, "stato_riga").asInteger(), 0);
    EXPECT_EQ(d.righe.at(resto, "prezzo_unitario").asDecimal(), Decimal(5));
    EXPECT_EQ(d.righe.at(resto, "sconto1").asDecimal(), Decimal(10));
    EXPECT_EQ(d.righe.at(resto, "codice_marca").asString(), "ND");
    EXPECT_EQ(d.righe.at(resto, "data_consegna_prevista").asDate(), QDate(2025, 4, 30));   // the header's
    s.salva(db());
    carica();
    QStringList ordine;
    for (int r = 0; r < d.righe.rowCount(); ++r)
        ordine << d.righe.at(r, "numero_riga").asString() + ":" + d.righe.at(r, "quantita").asDecimal().normalized().toString();
    EXPECT_EQ(ordine.join(' '), "1:4 5:6 2:3 3:2 4:1");   // the rest right after its parent
}

TEST_F(ConfermaOrdineFornitoreTest, EvadiRifiutaPrimaDiToccareLaRiga) {
    // Gives each line a different state: 1 open, 2 fulfilled, 3 cancelled, 4 still to confirm.
    db().exec("UPDATE ordini_fornitori_righe SET stato_riga = CASE numero_riga WHEN 2 THEN 1 WHEN 3 THEN 2"
              " WHEN 4 THEN 9 ELSE 0 END");
    carica();
    struct Caso {
        int numero;
        const char* quantita;
        QString errore;
    };
    for (const Caso& c : {Caso{2, "1", of::ErroreRigaEvasa}, {3, "1", of::ErroreRigaAnnullata},
                          {4, "1", of::ErroreRigaDaStampare}, {1, "0", of::ErroreQuantitaNonPositiva},
                          {1, "-1", of::ErroreQuantitaNonPositiva},
                          {1, "12", "Errore: Valore inserito superiore alla quantità da evadere"}}) {
        EXPECT_EQ(erroreConferma([&] { of::evadiRiga(d, riga(c.numero), Decimal(c.quantita), adesso()); }), c.errore)
            << c.numero << " " << c.quantita;
    }
    // A partial fulfilment with no header date: refused, the parent as it was.
    d.testata.setValue(0, "data_consegna_prevista", QVariant());
    EXPECT_EQ(erroreConferma([&] { of::evadiRiga(d, riga(1), Decimal(4), adesso()); }),
              "Inserire la data di consegna Prevista");
    EXPECT_EQ(d.righe.at(riga(1), "quantita").asDecimal(), Decimal(10));
    EXPECT_EQ(d.righe.at(riga(1), "stato_riga").asInteger(), 0);
    EXPECT_EQ(d.righe.rowCount(), 4);
    // All of it needs no new line, nor the header's date.
    EXPECT_EQ(of::evadiRiga(d, riga(1), Decimal(10), adesso()), -1);
    // The header date is still null here, and fulfilling all 10 works without it.
    EXPECT_EQ(d.righe.at(riga(1), "stato_riga").asInteger(), 1);
}

TEST_F(ConfermaOrdineFornitoreTest, UnaQuantitaNegativaSiEvadeSenzaChiedere) {
    db().exec("UPDATE ordini_fornitori_righe SET stato_riga = 0, quantita = -5 WHERE numero_riga = 3");
    carica();
    EXPECT_FALSE(of::evasioneSenzaDialogo(d.righe, riga(1)));
    ASSERT_TRUE(of::evasioneSenzaDialogo(d.righe, riga(3)));
    // Turns -5 into 5 and marks the line fulfilled; the assertion before it makes sure that the
    // line qualifies.
    of::evadiNegativa(d.righe, riga(3), adesso());
    EXPECT_EQ(d.righe.at(riga(3), "quantita").asDecimal(), Decimal(5));
    EXPECT_EQ(d.righe.at(riga(3), "stato_riga").asInteger(), 1);
}

TEST_F(ConfermaOrdineFornitoreTest, AnnullaERiattivaPerStato) {
    db().execScript(
        "UPDATE ordini_fornitori_righe SET stato_riga = CASE numero_riga WHEN 1 THEN 1 WHEN 2 THEN 2"
        "  WHEN 3 THEN 0 ELSE 9 END;");
    carica();
    // A fulfilled line cannot be cancelled: the call returns false and leaves the state at 1.
    EXPECT_FALSE(of::annullaRiga(d.righe, riga(1), adesso()));
    EXPECT_EQ(d.righe.at(riga(1), "stato_riga").asInteger(), 1);
    EXPECT_TRUE(of::annullaRiga(d.righe, riga(3), adesso()));
    EXPECT_EQ(d.righe.at(riga(3), "stato_riga").asInteger(), 2);
    EXPECT_EQ(d.righe.at(riga(3), "data_operazione").asDateTime(), adesso());
    EXPECT_TRUE(of::annullaRiga(d.righe, riga(4), adesso()));
    EXPECT_EQ(d.righe.rowCount(), 3);   // a line never confirmed just goes

    EXPECT_TRUE(of::riattivaRiga(db(), d, riga(2), adesso()));
    EXPECT_EQ(d.righe.at(riga(2), "stato_riga").asInteger(), 0);
    // Any receipt of the order, of whatever line, keeps a fulfilled line fulfilled.
    db().execScript(
        "INSERT INTO ddt_ingresso (id_ddt_ingresso, codice_soggetto) VALUES (7, 'F1');"
        "INSERT INTO ddt_ingresso_righe (id_ddt_ingresso, numero_riga, codice_articolo, id_ordine_fornitore,"
        "  ordine_fornitore_numero_riga, quantita) VALUES (7, 1, 'A3', 100, 3, 2);");
    EXPECT_FALSE(of::riattivaRiga(db(), d, riga(1), adesso()));
    EXPECT_EQ(d.righe.at(riga(1), "stato_riga").asInteger(), 1);
    // Only the receipt's row goes and its header 7 stays, so it is the rows that block the
    // reactivation.
    db().exec("DELETE FROM ddt_ingresso_righe");
    EXPECT_TRUE(of::riattivaRiga(db(), d, riga(1), adesso()));
    EXPECT_EQ(d.righe.at(riga(1), "stato_riga").asInteger(), 0);
}

}  // namespace
