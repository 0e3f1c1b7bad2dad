// The server side of production picks: executing a pick of the picking
// frame, returning what was not used, and the automatic kit of a phase.
#include "PrelieviTestComune.h"
#include "db/Errors.h"
#include "shopfloor/prelievi/PrelievoMateriali.h"

namespace {

// Pick 500 of job order C1 for phase 20, into WP03: VITE without lot from
// AI00 (20) and lot 7 of LAM from AI00 (10).
class PrelieviSql : public AvanzamentoDbTest {
protected:
    void SetUp() override {
        AvanzamentoDbTest::SetUp();
        db().execScript(
            "INSERT INTO prelievi_x_produzione (id_prelievo, codice_commessa, codice_magazzino_destinazione)"
            "  VALUES (500, 'C1', 'WP03');"
            "INSERT INTO prelievi_x_produzione_fasi (id_prelievo, fase) VALUES (500, 20);"
            "INSERT INTO prelievi_x_produzione_componenti_dett_mag_lot (id_prelievo, codice_articolo,"
            "  id_lotto_materiale, quantita_lotto, quantita_lotto_da_usare, codice_magazzino_prelievo) VALUES"
            "  (500, 'VITE', NULL, 20, 20, 'AI00'), (500, 'LAM', 7, 10, 10, 'AI00');");
    }
    // Sums only the movements of pick 500, so it's the pick's effect on the store and not the
    // store's stock. That is why a source store reads negative, such as -20 for VITE in AI00. With
    // no movements it gives 0.
    Decimal giacenzaIn(const QString& articolo, const QString& magazzino) {
        return db().scalar<Decimal>("SELECT coalesce(sum(quantita_movimento), 0) FROM ONLY movimenti_magazzino"
                                    " WHERE codice_articolo = :a AND codice_magazzino = :m AND id_prelievo = 500",
                                    {{"a", articolo}, {"m", magazzino}});
    }
    Decimal prelevata(const QString& articolo) {
        return db().scalar<Decimal>("SELECT quantita_prelevata FROM articoli_x_commessa"
                                    " WHERE codice_commessa = 'C1' AND codice_articolo = :a",
                                    {{"a", articolo}});
    }
    bool movimentato() {
        return db().scalar<bool>("SELECT prelievo_movimentato FROM prelievi_x_produzione WHERE id_prelievo = 500");
    }
    bool riversato() {
        return db().scalar<bool>("SELECT prelievo_riversato FROM prelievi_x_produzione WHERE id_prelievo = 500");
    }
    // Calls the server function directly, without the client's version check, so these tests see
    // the server's own rules. Later tests go through prelievoMateriali instead.
    void esegui() { db().exec("SELECT esegui_prelievo_per_commessa(500)"); }
    void riversa() { db().exec("SELECT esegui_riversamento_materiali(500)"); }
};

}  // namespace

TEST_F(PrelieviSql, PrelievoScriveLeCoppie801EAlzaIlPrelevato) {
    esegui();
    EXPECT_EQ(giacenzaIn("VITE", "AI00"), Decimal(-20));
    EXPECT_EQ(giacenzaIn("VITE", "WP03"), Decimal(20));
    EXPECT_EQ(giacenzaIn("LAM", "AI00"), Decimal(-10));
    EXPECT_EQ(giacenzaIn("LAM", "WP03"), Decimal(10));
    // DISTINCT folds the movements into one row only if they all share the same causal, job order
    // and header, so a single row proves it for the whole pick.
    RowSet m = db().query("SELECT DISTINCT codice_causale, codice_commessa, id_movimento_interno"
                          " FROM ONLY movimenti_magazzino WHERE id_prelievo = 500");
    ASSERT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.at(0, "codice_causale").asString(), "801");
    EXPECT_EQ(m.at(0, "codice_commessa").asString(), "C1");
    EXPECT_FALSE(m.at(0, "id_movimento_interno").isNull());
    EXPECT_EQ(conta("SELECT count(*) FROM ONLY movimenti_magazzino WHERE id_prelievo = 500 AND codice_articolo = 'LAM'"
                    " AND id_lotto_materiale = 7"),
              2);
    // The component without a lot must keep NULL in both movements of its pair, not a made-up lot
    // number.
    EXPECT_EQ(conta("SELECT count(*) FROM ONLY movimenti_magazzino WHERE id_prelievo = 500"
                    " AND codice_articolo = 'VITE' AND id_lotto_materiale IS NULL"),
              2);
    EXPECT_EQ(prelevata("VITE"), Decimal(20));
    EXPECT_EQ(prelevata("LAM"), Decimal(10));
    EXPECT_TRUE(movimentato());
}

TEST_F(PrelieviSql, UnSecondoPrelievoERifiutato) {
    esegui();
    EXPECT_THROW(esegui(), EDatabaseError);
    // Two components with two movements each make 4. The refused second run must leave neither
    // extra movements nor a picked quantity of 40.
    EXPECT_EQ(conta("SELECT count(*) FROM ONLY movimenti_magazzino WHERE id_prelievo = 500"), 4);
    EXPECT_EQ(prelevata("VITE"), Decimal(20));
}

TEST_F(PrelieviSql, RiversamentoRifiutatoSeNonMovimentatoOGiaRiversato) {
    EXPECT_THROW(riversa(), EDatabaseError);
    esegui();
    // No returned quantity has been entered on the lines, yet the return goes through and sets the
    // flag. From then on the pick is closed to another return.
    riversa();
    EXPECT_TRUE(riversato());
    EXPECT_THROW(riversa(), EDatabaseError);
}

TEST_F(PrelieviSql, RiversamentoScriveLeCoppie806EAbbassaIlPrelevato) {
    esegui();
    // 3 of the 10 LAM go back, so WP03 drops to 7 and AI00 rises from -10 to -7. The picked
    // quantity of the job order follows down to 7.
    db().exec("UPDATE prelievi_x_produzione_componenti_dett_mag_lot SET quantita_riversata = 3,"
              " codice_magazzino_riversamento = 'AI00' WHERE id_prelievo = 500 AND codice_articolo = 'LAM'");
    // A line with 0 to return needs no return store. It writes no movement and leaves the picked
    // quantity at 20.
    db().exec("UPDATE prelievi_x_produzione_componenti_dett_mag_lot SET quantita_riversata = 0"
              " WHERE id_prelievo = 500 AND codice_articolo = 'VITE'");
    riversa();
    EXPECT_EQ(giacenzaIn("LAM", "WP03"), Decimal(7));
    EXPECT_EQ(giacenzaIn("LAM", "AI00"), Decimal(-7));
    EXPECT_EQ(giacenzaIn("VITE", "WP03"), Decimal(20));
    EXPECT_EQ(conta("SELECT count(*) FROM ONLY movimenti_magazzino WHERE id_prelievo = 500 AND codice_causale = '806'"
                    " AND id_lotto_materiale = 7 AND codice_commessa = 'C1'"),
              2);
    EXPECT_EQ(prelevata("LAM"), Decimal(7));
    EXPECT_EQ(prelevata("VITE"), Decimal(20));
}

TEST_F(PrelieviSql, RiversamentoSenzaMagazzinoNonScriveNulla) {
    esegui();
    // A quantity to return with no store to put it in. The whole return is refused, and the flag
    // stays false so that it can be repeated once the store is given.
    db().exec("UPDATE prelievi_x_produzione_componenti_dett_mag_lot SET quantita_riversata = 3"
              " WHERE id_prelievo = 500 AND codice_articolo = 'LAM'");
    EXPECT_THROW(riversa(), EDatabaseError);
    EXPECT_EQ(conta("SELECT count(*) FROM ONLY movimenti_magazzino WHERE codice_causale = '806'"), 0);
    EXPECT_FALSE(riversato());
}

// Another station books on LAM's BOM row while the pick runs: the pick waits
// for it and then adds its own 10 to what that station left.
TEST_F(PrelieviSql, PrelevatoNonPersoConUnaRigaDiDistintaCambiataNelFrattempo) {
    auto stazione = altraConnessione();
    UnitOfWork altra(*stazione);
    // The update isn't committed yet, so it keeps the row locked and the pick has to stop when it
    // reaches the same row.
    stazione->exec("UPDATE articoli_x_commessa SET quantita_prelevata = coalesce(quantita_prelevata, 0) + 1"
                   " WHERE codice_commessa = 'C1' AND codice_articolo = 'LAM'");
    auto osservatore = altraConnessione();
    // The version is read when the function object is built, before the pick starts, as a window
    // would have read it earlier. The other station changes the bill of materials row and not the
    // pick, so the version must still be accepted after the wait.
    const auto esito =
        dopoLAltraStazione(db(), *osservatore, altra, [&, letta = prelievoMateriali::versionePrelievo(db(), 500)] {
            prelievoMateriali::eseguiPrelievo(db(), 500, letta);
        });
    ASSERT_TRUE(esito.inAttesa);
    ASSERT_FALSE(esito.errore);
    // 1 from the other station plus 10 from the pick. A pick that wrote back a total worked out
    // before the wait would leave 10 and lose the other's 1.
    EXPECT_EQ(prelevata("LAM"), Decimal(11));
    EXPECT_EQ(prelevata("VITE"), Decimal(20));
    EXPECT_TRUE(movimentato());
}

// 20 VITE moved into WP03: a return above that, or below nothing, is refused
// whole, whether entered through the returns window's rule or written on
// the line and sent to the server.
TEST_F(PrelieviSql, RiversamentoOltreIlPrelevatoRifiutatoSenzaScrivere) {
    esegui();
    const int vite = db().scalar<int>("SELECT id_dettaglio_prelievo FROM prelievi_x_produzione_componenti_dett_mag_lot"
                                      " WHERE id_prelievo = 500 AND codice_articolo = 'VITE'");
    // 25 and 20.5 are above the 20 moved, the second by only half a piece, and -1 is below
    // nothing. After each refusal the stock, the picked quantity and the flag are checked again,
    // since the next round starts from them.
    for (const char* q : {"25", "20.5", "-1"}) {
        EXPECT_THROW(prelievoMateriali::scriviRiversato(db(), vite, Decimal(q), "AI00"), EKvaValidation) << q;
        // Writes the quantity straight on the line, past the rule in scriviRiversato, so that the
        // server has to refuse it by itself. The store is filled in too, otherwise the missing
        // store could be the cause of the refusal.
        db().exec("UPDATE prelievi_x_produzione_componenti_dett_mag_lot SET quantita_riversata = :q,"
                  " codice_magazzino_riversamento = 'AI00' WHERE id_dettaglio_prelievo = :d",
                  {{"q", QVariant::fromValue(Decimal(q))}, {"d", vite}});
        // The version is read again after the update, so a stale one can't be what makes the
        // confirmation fail.
        EXPECT_THROW(prelievoMateriali::confermaRiversamento(db(), 500, prelievoMateriali::versionePrelievo(db(), 500)),
                     EDatabaseError)
            << q;
        EXPECT_EQ(conta("SELECT count(*) FROM ONLY movimenti_magazzino WHERE codice_causale = '806'"), 0) << q;
        EXPECT_EQ(giacenzaIn("VITE", "WP03"), Decimal(20)) << q;
        EXPECT_EQ(prelevata("VITE"), Decimal(20)) << q;
        EXPECT_FALSE(riversato()) << q;
    }
    // The limit itself is allowed: all 20 can go back. This also replaces the -1 that the last
    // round left on the line, which would make the confirmation fail again.
    prelievoMateriali::scriviRiversato(db(), vite, Decimal(20), "AI00");
    prelievoMateriali::confermaRiversamento(db(), 500, prelievoMateriali::versionePrelievo(db(), 500));
    EXPECT_EQ(giacenzaIn("VITE", "WP03"), Decimal(0));
    EXPECT_EQ(prelevata("VITE"), Decimal(0));
    EXPECT_TRUE(riversato());
}

TEST_F(PrelieviSql, AllestimentoAutomaticoConUnaRigaPerComponenteDellaFase) {
    const int id = db().scalar<int>("SELECT allestimento_creazione_automatica('C1', 20)");
    // The function returns the id of the kit it creates, and the checks below follow it down from
    // the header in state 0 to one detail and then to that detail's rows.
    EXPECT_EQ(db().scalar<int>("SELECT stato FROM allestimenti WHERE id_allestimento = :id AND fase = 20"
                               " AND codice_commessa = 'C1'",
                               {{"id", id}}),
              0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM allestimenti_dettagli WHERE id_allestimento = :id", {{"id", id}}),
              1);
    RowSet r = db().query("SELECT r.id_riga, r.codice_articolo FROM allestimenti_dettagli_righe r"
                          " JOIN allestimenti_dettagli d ON d.id_dettaglio = r.id_dettaglio"
                          " WHERE d.id_allestimento = :id ORDER BY r.id_riga",
                          {{"id", id}});
    // Phase 20 needs LAM and VITE, so there are two rows under the single detail. They are read in
    // id_riga order, with VITE second and numbered 2.
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.at(0, "codice_articolo").asString(), "LAM");
    EXPECT_EQ(r.at(1, "codice_articolo").asString(), "VITE");
    EXPECT_EQ(r.at(1, "id_riga").asInteger(), 2);
}
