/*
 * Follows a job order from the launch of its tickets to its closing, checking what is written at
 * each step and what remains when a step fails. A launch creates one ticket per phase and a
 * material lot, writes a load movement unless serials are created in production, and confirms the
 * job order. Further tests cover two simultaneous launches, saves after a launch, the reading of
 * typed values, the status filter and the cost run at closing. Failures are judged by the message
 * text together with the rows left in the database.
 */
#include "production/commesse/ChiusuraCommessa.h"
#include "production/commesse/Commesse.h"
#include "production/commesse/Staccati.h"
#include "production/commesse/CommesseTestComune.h"
#include "db/Errors.h"
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

namespace {

using StaccatiTest = CommesseDbTest;

// Returns the message of the program's own exceptions and an empty string when nothing was thrown,
// so a missing error fails the comparison with the expected text. Exceptions of other types pass
// through and fail the test.
QString testoErrore(const std::function<void()>& f) {
    try {
        f();
    } catch (const EKvaError& e) {
        return e.messaggio();
    }
    return {};
}

TEST_F(StaccatiTest, LancioBollePerFaseLottoMovimentoDiCaricoEConferma) {
    creaCommessa("C1");
    const staccati::EsitoLancio esito = staccati::lancia(db(), "C1");
    EXPECT_EQ(esito.bolle.size(), 3);
    // Sorted by phase, so row 0 is phase 0 and rows 1 and 2 are the working phases. The dates are
    // cast to text to compare them without a conversion of types.
    RowSet b = db().query("SELECT fase, codice_attivita, quantita, codice_risorsa_tecnologica_associata AS macchina,"
                          " data_inizio_prevista::text AS inizio, data_fine_prevista::text AS fine"
                          " FROM bolle_di_lavoro WHERE codice_commessa = 'C1' ORDER BY fase");
    ASSERT_EQ(b.rowCount(), 3);
    // Phase 0 has no activity, no time and no machine; a class without default machine gives none.
    EXPECT_EQ(b.at(0, "fase").asInteger(), 0);
    EXPECT_TRUE(b.at(0, "codice_attivita").isNull());
    EXPECT_TRUE(b.at(0, "quantita").asDecimal().isZero());
    EXPECT_TRUE(b.at(0, "macchina").isNull());
    EXPECT_EQ(b.at(1, "macchina").asString(), "M1");
    EXPECT_EQ(b.at(1, "quantita").asDecimal(), Decimal(5));
    EXPECT_TRUE(b.at(2, "macchina").isNull());
    EXPECT_EQ(b.at(1, "inizio").asString(), "2026-03-02");
    EXPECT_EQ(b.at(1, "fine").asString(), "2026-03-20");

    RowSet lotto = db().query("SELECT * FROM lotti_materiale WHERE codice_commessa = 'C1'");
    ASSERT_EQ(lotto.rowCount(), 1);
    EXPECT_EQ(lotto.at(0, "id_lotto_materiale").asInteger(), esito.idLotto);
    // The lot and the load movement carry the job order's total of 10, not the 5 found on the
    // ticket of row 1.
    EXPECT_EQ(lotto.at(0, "quantita_lotto").asDecimal(), Decimal(10));
    RowSet m = db().query("SELECT * FROM movimenti_magazzino WHERE codice_commessa = 'C1'");
    ASSERT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.at(0, "codice_causale").asString(), "800");
    EXPECT_EQ(m.at(0, "quantita_movimento").asDecimal(), Decimal(10));
    EXPECT_EQ(m.at(0, "fase").asInteger(), 0);
    EXPECT_EQ(m.at(0, "codice_magazzino").asString(), "WP03");
    EXPECT_EQ(m.at(0, "id_lotto_materiale").asInteger(), esito.idLotto);
    // The movement must point to an internal movement that really exists, and to exactly one.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_interni WHERE id_movimento_interno = :id",
                               {{"id", m.value(0, "id_movimento_interno")}}),
              1);
    EXPECT_TRUE(db().scalar<bool>("SELECT commessa_confermata FROM commesse WHERE codice_commessa = 'C1'"));

    // Undo and launch again: the lot is reused.
    staccati::eliminaStaccati(db(), "C1");
    EXPECT_EQ(staccati::lancia(db(), "C1").idLotto, esito.idLotto);
    EXPECT_EQ(conta("SELECT count(*) FROM lotti_materiale WHERE codice_commessa = :c", "C1"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE codice_commessa = :c", "C1"), 1);
}

TEST_F(StaccatiTest, SerialiInProduzioneSenzaMovimentoENonTracciabileRifiutato) {
    // The setting changes the outcome of a launch: job order C1 gets one load movement in the test
    // before and none here.
    db().exec("UPDATE parametri_aziendali SET sn_creati_in_produzione = true");
    creaCommessa("S1", "SER", 3);
    const staccati::EsitoLancio esito = staccati::lancia(db(), "S1");
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE codice_commessa = :c", "S1"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM sn WHERE codice_commessa = :c", "S1"), 3);
    // The warnings: nothing about the serials; one job order without components would say so.
    EXPECT_EQ(esito.avvisi, QStringList());
    creaCommessa("C1");
    EXPECT_EQ(conta("SELECT count(*) FROM sn WHERE codice_commessa = :c", "C1"), 0);
    staccati::lancia(db(), "C1");   // not serialised: no serials, no movement either
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE codice_commessa = :c", "C1"), 0);

    creaCommessa("N1", "SNT", 2);
    EXPECT_EQ(testoErrore([&] { staccati::lancia(db(), "N1"); }),
              "Impossibile Creare Staccati per Commessa Serializzata non Tracciabile\r\n"
              "Controllare le impostazioni dell'articolo SNT");
    // A refused launch must leave no trace. The job order itself stays, so the last query counts
    // it only if it was confirmed.
    for (const char* sql : {"SELECT count(*) FROM bolle_di_lavoro WHERE codice_commessa = :c",
                            "SELECT count(*) FROM lotti_materiale WHERE codice_commessa = :c",
                            "SELECT count(*) FROM sn WHERE codice_commessa = :c",
                            "SELECT count(*) FROM commesse WHERE codice_commessa = :c AND commessa_confermata"})
        EXPECT_EQ(db().scalar<int>(SqlDinamico(sql), {{"c", "N1"}}), 0) << sql;
}

TEST_F(StaccatiTest, PrimaFaseSenzaMagazzinoAnnullaTutto) {
    creaCommessa("C1");
    // Takes the warehouse away after the job order was created. Phase 10 counts as the first phase
    // although a phase 0 ticket exists.
    db().exec("UPDATE attivita_x_commessa SET codice_magazzino = NULL WHERE codice_commessa = 'C1' AND fase = 10");
    EXPECT_EQ(testoErrore([&] { staccati::lancia(db(), "C1"); }),
              "Impossibile determinare il magazzino della Prima Fase per la commessa");
    // The failure must undo whatever the launch had already written, tickets and lot included, and
    // close the transaction.
    EXPECT_EQ(conta("SELECT count(*) FROM bolle_di_lavoro WHERE codice_commessa = :c", "C1"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM lotti_materiale WHERE codice_commessa = :c", "C1"), 0);
    EXPECT_FALSE(db().inTransaction());
}

// Two windows launch the same job order: the second waits for the first's
// commit, finds its tickets and writes nothing.
TEST_F(StaccatiTest, DueLanciContemporaneiLascianoUnSoloGruppoDiBolle) {
    creaCommessa("C1");
    // The second window needs its own connection, since a row lock does not hold back the
    // transaction that took it.
    auto altra = altraConnessione();
    QString erroreSecondo;
    {
        UnitOfWork primo(db());
        // Takes the lock on the job order's row and keeps it until the commit; the second launch
        // has to wait for the same row.
        db().query("SELECT 1 FROM commesse WHERE codice_commessa = 'C1' FOR UPDATE");
        // The error is turned into text inside the thread, because an exception escaping from it
        // would end the program. The string is read after the join.
        std::thread secondo([&] { erroreSecondo = testoErrore([&] { staccati::lancia(*altra, "C1"); }); });
        // The first window goes on with its launch while the second waits on the row.
        QThread::msleep(300);
        // The steps are called one by one within the unit of work already open, so the lock, the
        // lot and the tickets are released by a single commit.
        staccati::creaLottoCommessa(db(), "C1", QDateTime::currentDateTime());
        staccati::creaStaccati(db(), "C1");
        // The commit must come before the join: the other thread is waiting for the row, and
        // joining it first would block both forever.
        primo.commit();
        secondo.join();
    }
    EXPECT_EQ(erroreSecondo, "Staccati già creati per la Commessa n° C1");
    // Three tickets and one lot are what a single launch leaves.
    EXPECT_EQ(conta("SELECT count(*) FROM bolle_di_lavoro WHERE codice_commessa = :c", "C1"), 3);
    EXPECT_EQ(conta("SELECT count(*) FROM lotti_materiale WHERE codice_commessa = :c", "C1"), 1);
}

// The load movement follows the total only when the save changes the total.
TEST_F(StaccatiTest, SalvataggioSenzaNuovoTotaleNonRiscriveIlMovimentoDiCarico) {
    creaCommessa("C1");
    staccati::lancia(db(), "C1");
    // 7 differs from the total of 10, so a movement rewritten by the save would be noticed.
    db().exec("UPDATE movimenti_magazzino SET quantita_movimento = 7 WHERE codice_commessa = 'C1'");
    // Reads the job order and its tickets afresh, changes the note and saves. With a total it sets
    // both the field of the record and nuovaQuantita, which tells the save that the quantity has
    // changed.
    auto salva = [this](const char* nota, std::optional<Decimal> totale) {
        RowSet commessa = commesse::leggiCommessa(db(), "C1");
        RowSet bolle = commesse::leggiBolle(db(), "C1");
        commessa.setValue(0, "note_commessa", nota);
        commesse::PassiSalvataggio passi;
        if (totale) {
            commessa.setValue(0, "quantita_totale", QVariant::fromValue(*totale));
            passi.nuovaQuantita = totale;
        }
        commesse::salva(db(), commessa, bolle, passi);
    };
    auto movimento = [this] {
        return db().scalar<Decimal>("SELECT quantita_movimento FROM movimenti_magazzino WHERE codice_commessa = 'C1'");
    };
    // Without a new total the hand-written 7 must remain; with 12, below, the movement takes the
    // new total.
    salva("solo la nota", std::nullopt);
    EXPECT_EQ(movimento(), Decimal(7));
    salva("nuovo totale", Decimal(12));
    EXPECT_EQ(movimento(), Decimal(12));
}

TEST_F(StaccatiTest, QuantitaDigitataEFlagBooleani) {
    struct Caso {
        const char* testo;
        const char* atteso;
    };
    // A comma is read as the decimal separator and outer blanks are dropped, so " 12,5 " gives
    // 12.5. Negative numbers are accepted at this stage.
    for (auto [testo, atteso] : {Caso{"12", "12"}, {" 12,5 ", "12.5"}, {"-3", "-3"}, {"0.25", "0.25"}})
        EXPECT_EQ(staccati::leggiQuantita(testo).toString(), atteso) << testo;
    // A second comma or a trailing letter makes the whole text invalid; no leading part such as 12
    // is taken from "12a". The message quotes the text that was typed.
    for (const char* testo : {"", "dodici", "1,2,3", "12a"})
        EXPECT_EQ(testoErrore([&] { staccati::leggiQuantita(testo); }),
                  QString("'%1' non è un valore numerico valido").arg(testo))
            << testo;
    // A capital letter is accepted, while a text that is no boolean is an error and does not count
    // as false.
    EXPECT_TRUE(commesse::leggiBooleano("True"));
    EXPECT_FALSE(commesse::leggiBooleano("false"));
    EXPECT_EQ(testoErrore([] { commesse::leggiBooleano(""); }), "'' non è un valore booleano valido");
}

TEST_F(StaccatiTest, FiltroStatoEChiusuraConCosti) {
    // State 3 with true looks for job orders without tickets, where a missing count is the same as
    // zero, and keeps to link level 0. State 99 with false has neither condition and limits the
    // article class types instead. Both leave out article codes containing @.
    EXPECT_EQ(commesse::condizioneStato(3, true).testo(),
              "(numero_bolle = 0 OR numero_bolle IS NULL) AND legami_pianificazione.livello_legame = 0"
              " AND NOT codice_articolo LIKE '%@%'");
    EXPECT_EQ(commesse::condizioneStato(99, false).testo(),
              "id_tipo_classe_articolo IN (0,2,7) AND NOT codice_articolo LIKE '%@%'");

    // With 8 of 10 pieces made, the question opens with a warning and has another type than the
    // plain one asked when 10 of 10 are made.
    const auto d = chiusura::domandaChiusura("C1", Decimal(8), Decimal(10));
    EXPECT_EQ(d.tipo, 3);
    EXPECT_TRUE(d.testo.startsWith("Attenzione! La commessa non ha raggiunto la quantità totale\r\n"));
    EXPECT_TRUE(d.testo.endsWith("Confermi la Chiusura della Commessa C1 ?"));
    EXPECT_EQ(chiusura::domandaChiusura("C1", Decimal(10), Decimal(10)).tipo, 1);

    // A configured cost run that fails leaves the job order open.
    creaCommessa("C1");
    // The cost run is off until the configuration row below turns it on.
    EXPECT_FALSE(chiusura::calcolaCostiAllaChiusura(db()));
    db().exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value)"
              " VALUES ('COSTI', 'CALCOLO COSTI COMMESSA', 'FLAG_CALCOLA_COSTI_COMMESSA', 'true')");
    EXPECT_TRUE(chiusura::calcolaCostiAllaChiusura(db()));
    // Makes the cost run fail on its first insert, to see what closing does with the error.
    db().execScript("CREATE FUNCTION guasto() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                    " RAISE EXCEPTION 'calcolo guasto'; END $$;"
                    "CREATE TRIGGER guasto BEFORE INSERT ON valorizzazione_attivita_x_commessa"
                    " FOR EACH ROW EXECUTE FUNCTION guasto();");
    // The error reaches the caller and the job order stays open, so the closing can be tried
    // again.
    EXPECT_THROW(chiusura::chiudiCommessa(db(), "C1"), EDatabaseError);
    EXPECT_FALSE(db().scalar<bool>("SELECT chiusa FROM commesse WHERE codice_commessa = 'C1'"));
    // With the fault gone the same call succeeds. The single cost row shows that the failed
    // attempt left none behind.
    db().exec("DROP TRIGGER guasto ON valorizzazione_attivita_x_commessa");
    chiusura::chiudiCommessa(db(), "C1");
    EXPECT_TRUE(db().scalar<bool>("SELECT chiusa FROM commesse WHERE codice_commessa = 'C1'"));
    EXPECT_EQ(conta("SELECT count(*) FROM valorizzazione_attivita_x_commessa WHERE codice_commessa = :c", "C1"), 1);
}

}  // namespace
