// The rules of the job order's pick and return dialogs: causal, spreading
// over lots, lists and confirmation.
#include "PrelieviTestComune.h"
#include "db/Errors.h"
#include "production/commesse/Commesse.h"
#include "shopfloor/prelievi/MovimentiInterni.h"

namespace mvi = movimentiInterni;

namespace {

// AI00 holds LAM lot 5 (4 pieces) and lot 7 (8 pieces); phase 20 of C1
// (store WP03) needs LAM.
class MovimentiInterni : public AvanzamentoDbTest {
protected:
    // The base set-up runs first, then the test adds its stock. The two lots carry different
    // costs, 2 and 3, so a written movement shows which lot its cost came from. preparaTabella
    // must run before a test holds or reads rows: they live in pg_temp, which belongs to one
    // connection, so holding, listing and confirming all go through the same db() and another
    // station never sees them.
    void SetUp() override {
        AvanzamentoDbTest::SetUp();
        db().execScript(
            "INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, quantita_lotto) VALUES (5, 'LAM', 4);"
            "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento,"
            "  id_lotto_materiale, costo_ultimo_mp) VALUES ('LAM', 'AI00', 4, 5, 2), ('LAM', 'AI00', 8, 7, 3);");
        mvi::preparaTabella(db());
    }
    // Both kinds of request name the store being emptied in magazzinoDal, so a return is the same
    // request with the stores swapped: a pick goes AI00 to WP03 with causal 801, a return WP03 to
    // AI00 with 806. Class type 2 fixes that pair of causals.
    mvi::Richiesta richiesta(mvi::Tipo tipo, const char* quantita) {
        mvi::Richiesta r;
        r.codiceArticolo = "LAM";
        r.codiceCommessa = "C1";
        r.fase = 20;
        r.causale = mvi::causale(2, tipo);
        const bool prelievo = tipo == mvi::Tipo::Prelievo;
        r.magazzinoDal = prelievo ? "AI00" : "WP03";
        r.magazzinoAl = prelievo ? "WP03" : "AI00";
        // Decides which end of the lots the spreading starts from: a pick uses up the lowest lot
        // number first, a return the highest.
        r.lottiDiscendenti = !prelievo;
        r.quantita = Decimal(quantita);
        r.idOperatore = 1;
        return r;
    }
    // "lot:quantity" of the held rows out of `magazzino`, in order.
    QStringList trattenuti(const char* magazzino) {
        // A held transfer is a pair of rows, one negative for the store it leaves and one positive
        // for the store it enters, each found under its own store in codice_magazzino_dal. The
        // sort is by request and then by lot, so the text shows lot order within a request and not
        // the order in which the lots were used. Quantity held without a lot prints as lot 0 and
        // comes last in its request.
        RowSet t = db().query("SELECT coalesce(id_lotto_materiale, 0) AS lotto, quantita_movimento"
                              " FROM pg_temp.movimenti_interni_temp WHERE codice_magazzino_dal = :m"
                              " ORDER BY id_movimento_interno_temp, id_lotto_materiale NULLS LAST",
                              {{"m", QString(magazzino)}});
        QStringList s;
        for (int i = 0; i < t.rowCount(); ++i)
            s << QString("%1:%2").arg(t.at(i, "lotto").asInteger()).arg(t.at(i, "quantita_movimento").asDecimal().toString());
        return s;
    }
    // Tests that confirm read this before and after and compare the difference, so they don't
    // depend on the value the row starts with.
    Decimal prelevata() {
        return db().scalar<Decimal>("SELECT quantita_prelevata FROM articoli_x_commessa"
                                    " WHERE codice_commessa = 'C1' AND codice_articolo = 'LAM'");
    }
};

}  // namespace

TEST_F(MovimentiInterni, CausaleDalTipoDiClasse) {
    struct Caso { int tipo; const char* prelievo; const char* riversamento; };
    // Types 2 and 7 share one pair of causals and type 1 has its own. Types 3 and 0 have none and
    // must give an empty string in both directions.
    for (auto c : {Caso{2, "801", "806"}, {7, "801", "806"}, {1, "803", "804"}, {3, "", ""}, {0, "", ""}}) {
        EXPECT_EQ(mvi::causale(c.tipo, mvi::Tipo::Prelievo), c.prelievo) << c.tipo;
        EXPECT_EQ(mvi::causale(c.tipo, mvi::Tipo::Riversamento), c.riversamento) << c.tipo;
    }
}

TEST_F(MovimentiInterni, PrelievoSuiLottiInOrdineCrescente) {
    // The availability is the whole stock over the lots, 4 + 8 = 12, and isn't cut down to the 10
    // the request asks for.
    EXPECT_EQ(mvi::disponibile(db(), richiesta(mvi::Tipo::Prelievo, "10")), Decimal(12));
    EXPECT_EQ(mvi::trattieni(db(), richiesta(mvi::Tipo::Prelievo, "10")), 1);
    // Lot 5 is emptied with 4 and the missing 6 come from lot 7. The rows into WP03 mirror this
    // lot by lot, so the lot isn't lost in the transfer.
    EXPECT_EQ(trattenuti("AI00"), (QStringList{"5:-4", "7:-6"}));
    EXPECT_EQ(trattenuti("WP03"), (QStringList{"5:4", "7:6"}));
    // A second request sees the first one's rows as taken.
    EXPECT_EQ(mvi::disponibile(db(), richiesta(mvi::Tipo::Prelievo, "1")), Decimal(2));
    // Only 2 are left, all in lot 7, so a request for 5 takes those 2 and holds the other 3
    // without a lot. Asking for more than the stock isn't refused at this point.
    EXPECT_EQ(mvi::trattieni(db(), richiesta(mvi::Tipo::Prelievo, "5")), 2);
    EXPECT_EQ(trattenuti("AI00"), (QStringList{"5:-4", "7:-6", "7:-2", "0:-3"}));
}

TEST_F(MovimentiInterni, RiversamentoPrendePrimaIlLottoPiuAlto) {
    // The stock to return is booked in WP03 under C1 with causal 801, as a confirmed pick would
    // leave it.
    db().exec("INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento,"
              " id_lotto_materiale, codice_commessa, codice_causale) VALUES"
              " ('LAM', 'WP03', 4, 5, 'C1', '801'), ('LAM', 'WP03', 8, 7, 'C1', '801')");
    mvi::trattieni(db(), richiesta(mvi::Tipo::Riversamento, "10"));
    EXPECT_EQ(trattenuti("WP03"), (QStringList{"5:-2", "7:-8"}));   // lot 7 first, all of it
    // The list already counts held rows that aren't confirmed yet: 12 picked less 10 held leaves 2
    // still out, and the 10 appear as a positive quantity although they are held as negative rows.
    const RowSet l = mvi::listaRiversamento(db(), "C1", 20);
    ASSERT_EQ(l.rowCount(), 1);
    EXPECT_EQ(l.at(0, "quantita_prelevata").asDecimal(), Decimal(2));
    EXPECT_EQ(l.at(0, "quantita_riversata").asDecimal(), Decimal(10));
}

// C1 moved 12 LAM into WP03 (lots 5 and 7); WP03 also holds 5 without job
// order. A return held beyond the 12, as a request above the stock may be,
// is refused at the confirmation: nothing written, the rows kept.
TEST_F(MovimentiInterni, RiversamentoOltreIlPrelevatoDellaCommessaRifiutato) {
    db().exec("INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento,"
              " id_lotto_materiale, codice_commessa, codice_causale) VALUES"
              " ('LAM', 'WP03', 4, 5, 'C1', '801'), ('LAM', 'WP03', 8, 7, 'C1', '801'),"
              " ('LAM', 'WP03', 5, NULL, '', '801')");
    // Each request alone is within the 12 that C1 moved, but together they make 13. The store
    // holds 17 in all, so a check against the store's stock would let them pass; only the job
    // order's own share stops them. The second request is still held, and the refusal comes from
    // conferma.
    mvi::trattieni(db(), richiesta(mvi::Tipo::Riversamento, "8"));
    mvi::trattieni(db(), richiesta(mvi::Tipo::Riversamento, "5"));
    const Decimal prima = prelevata();
    const int movimenti = conta("SELECT count(*) FROM movimenti_magazzino");
    EXPECT_THROW(mvi::conferma(db(), mvi::Tipo::Riversamento, true), EKvaValidation);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino"), movimenti);
    EXPECT_EQ(prelevata(), prima);
    EXPECT_TRUE(mvi::haTrattenuti(db()));
}

// What can still come back: the job order's picks in the store less what is
// held to return, for one request and the next.
TEST_F(MovimentiInterni, RiversabileDallaCommessa) {
    db().exec("INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento,"
              " id_lotto_materiale, codice_commessa, codice_causale) VALUES"
              " ('LAM', 'WP03', 12, 7, 'C1', '801'), ('LAM', 'WP03', 5, NULL, '', '801'),"
              " ('LAM', 'WP03', -2, 7, 'C1', '806')");
    // 12 picked less the 2 already returned with 806 gives 10. The 5 pieces without job order stay
    // out of the count.
    EXPECT_EQ(mvi::riversabile(db(), richiesta(mvi::Tipo::Riversamento, "1")), Decimal(10));
    mvi::trattieni(db(), richiesta(mvi::Tipo::Riversamento, "6"));
    // Held rows count before they are confirmed: 10 less the 6 just held leaves 4.
    EXPECT_EQ(mvi::riversabile(db(), richiesta(mvi::Tipo::Riversamento, "1")), Decimal(4));
}

// Another station returns 8 of the 12 meanwhile: our return of 8 waits for
// its commit on the job order, then finds only 4 out and is refused.
TEST_F(MovimentiInterni, RiversamentoConcorrenteRifiutato) {
    db().exec("INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento,"
              " id_lotto_materiale, codice_commessa, codice_causale) VALUES ('LAM', 'WP03', 12, 7, 'C1', '801')");
    // Held while all 12 are still out, so the request is valid when made and only becomes too
    // large through the other station's return.
    mvi::trattieni(db(), richiesta(mvi::Tipo::Riversamento, "8"));
    auto stazione = altraConnessione();
    UnitOfWork altra(*stazione);
    // The row lock lasts until the other station's transaction ends. Its movements below stay
    // invisible to other connections until then, so a confirmation that read the quantities
    // without waiting for this lock would still count 12 and return 8 again.
    stazione->exec("SELECT 1 FROM commesse WHERE codice_commessa = 'C1' FOR UPDATE");
    stazione->exec("INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento,"
                   " id_lotto_materiale, codice_commessa, codice_causale) VALUES"
                   " ('LAM', 'WP03', -8, 7, 'C1', '806'), ('LAM', 'AI00', 8, 7, 'C1', '806')");
    // A third connection, because db() is blocked in the confirmation and the other station must
    // keep its transaction open.
    auto osservatore = altraConnessione();
    const auto esito = dopoLAltraStazione(db(), *osservatore, altra,
                                          [&] { mvi::conferma(db(), mvi::Tipo::Riversamento, true); });
    // Without a real wait the two returns would merely have run one after the other, and the test
    // would prove nothing about concurrency.
    ASSERT_TRUE(esito.inAttesa);
    // Must stop the test when there is no error, since rethrowing a null exception pointer is
    // undefined behaviour.
    ASSERT_TRUE(esito.errore) << "riversato due volte";
    EXPECT_THROW(std::rethrow_exception(esito.errore), EKvaValidation);
    // 12 - 8 = 4 remain. Had both returns gone through, the sum would be -4.
    EXPECT_EQ(db().scalar<Decimal>("SELECT sum(quantita_movimento) FROM ONLY movimenti_magazzino"
                                   " WHERE codice_articolo = 'LAM' AND codice_magazzino = 'WP03'"
                                   "   AND codice_commessa = 'C1'"),
              Decimal(4));
}

TEST_F(MovimentiInterni, ConfermaSottoUnaTestataEAlzaIlPrelevato) {
    const Decimal prima = prelevata();
    mvi::trattieni(db(), richiesta(mvi::Tipo::Prelievo, "10"));
    // Read before the confirmation: the held 10 already count as picked in the list, while the
    // quantity on articoli_x_commessa only rises at the confirmation.
    RowSet lista = mvi::listaPrelievo(db(), "C1", 20);
    ASSERT_TRUE(lista.locate("codice_articolo", QString("LAM")));
    const int riga = lista.cursore();
    EXPECT_EQ(lista.at(riga, "quantita_prelevata").asDecimal(), Decimal(10));
    EXPECT_EQ(lista.at(riga, "quantita_distinta").asDecimal(), Decimal(10));

    // The confirmation returns the number of the header that ties its movements together. The
    // query below finds all of them by that number alone.
    const int testata = mvi::conferma(db(), mvi::Tipo::Prelievo, true);
    EXPECT_GT(testata, 0);
    RowSet m = db().query("SELECT codice_magazzino, id_lotto_materiale, quantita_movimento, codice_causale, fase_padre,"
                          " costo_ultimo_mp FROM ONLY movimenti_magazzino WHERE id_movimento_interno = :t"
                          " ORDER BY codice_magazzino, id_lotto_materiale",
                          {{"t", testata}});
    // Two lots with two stores each make four rows. Sorted by store and lot, rows 0 and 1 leave
    // AI00 from lots 5 and 7, and rows 2 and 3 enter WP03.
    ASSERT_EQ(m.rowCount(), 4);
    EXPECT_EQ(m.at(0, "quantita_movimento").asDecimal(), Decimal(-4));
    EXPECT_EQ(m.at(1, "quantita_movimento").asDecimal(), Decimal(-6));
    // Lot 7's cost of 3, not lot 5's 2: each movement takes the cost of its own lot.
    EXPECT_EQ(m.at(1, "costo_ultimo_mp").asDecimal(), Decimal(3));
    EXPECT_EQ(m.at(3, "codice_magazzino").asString(), "WP03");
    EXPECT_EQ(m.at(3, "codice_causale").asString(), "801");
    EXPECT_EQ(m.at(3, "fase_padre").asInteger(), 20);
    EXPECT_EQ(prelevata(), prima + Decimal(10));
    EXPECT_FALSE(mvi::haTrattenuti(db()));
    // Still 10 and not 20: once confirmed, the quantity counts through the movements, and the held
    // rows that gave it before are gone.
    EXPECT_EQ(mvi::listaPrelievo(db(), "C1", 20).at(riga, "quantita_prelevata").asDecimal(), Decimal(10));
}

TEST_F(MovimentiInterni, ConfermaFallitaNonScriveETieneLeRighe) {
    // The trigger makes the update of the picked quantity fail inside the confirmation. Movements
    // and picked quantity must stand or fall together, so no movement may remain, and the held
    // rows must survive for the operator to try again.
    db().execScript(
        "CREATE FUNCTION rifiuta() RETURNS trigger LANGUAGE plpgsql AS $$"
        " BEGIN RAISE EXCEPTION 'rifiutato'; END $$;"
        "CREATE TRIGGER rifiuta BEFORE UPDATE ON articoli_x_commessa FOR EACH ROW EXECUTE FUNCTION rifiuta();");
    mvi::trattieni(db(), richiesta(mvi::Tipo::Prelievo, "10"));
    const int movimenti = db().scalar<int>("SELECT count(*) FROM movimenti_magazzino");
    // The server's error comes out as EDatabaseError, unlike the EKvaValidation raised for a
    // return above what was picked.
    EXPECT_THROW(mvi::conferma(db(), mvi::Tipo::Prelievo, true), EDatabaseError);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_magazzino"), movimenti);
    EXPECT_EQ(trattenuti("AI00"), (QStringList{"5:-4", "7:-6"}));
}

TEST_F(MovimentiInterni, EliminaTrattenutiDellArticolo) {
    mvi::trattieni(db(), richiesta(mvi::Tipo::Prelievo, "3"));
    // Removes both sides of the held transfer, the row out of AI00 and the one into WP03,
    // otherwise haTrattenuti would still be true.
    mvi::eliminaTrattenuti(db(), "LAM", -1);
    EXPECT_FALSE(mvi::haTrattenuti(db()));
    // With nothing held, confirming isn't an error: it returns 0, where a real confirmation
    // returns a positive header number.
    EXPECT_EQ(mvi::conferma(db(), mvi::Tipo::Prelievo, true), 0);
}

// A pick confirmed from the dialogs raises the job order's picked quantity:
// like a return, it waits for the job order's header another station holds,
// then goes through.
TEST_F(MovimentiInterni, PrelievoAttendeLaCommessa) {
    const Decimal prima = prelevata();
    mvi::trattieni(db(), richiesta(mvi::Tipo::Prelievo, "10"));
    auto stazione = altraConnessione();
    auto osservatore = altraConnessione();
    UnitOfWork altra(*stazione);
    // Locks C1's header in the other station's transaction without changing anything, so the pick
    // has only the lock to wait for and no reason to fail afterwards.
    commesse::TipoCommessa.bloccaSenzaCopia(*stazione, QVariant(QString("C1")));
    const auto esito =
        dopoLAltraStazione(db(), *osservatore, altra, [&] { mvi::conferma(db(), mvi::Tipo::Prelievo, true); });
    EXPECT_TRUE(esito.inAttesa) << "la conferma non ha atteso la commessa";
    // Compared as text so that a failure prints the error's own message; empty means the
    // confirmation ended without one.
    EXPECT_EQ(esito.messaggio().toStdString(), "");
    EXPECT_EQ(prelevata(), prima + Decimal(10));
    EXPECT_FALSE(mvi::haTrattenuti(db()));
}
