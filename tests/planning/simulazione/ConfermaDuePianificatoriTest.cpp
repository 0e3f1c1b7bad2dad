// Two planners, two connections, the same order line loaded: the line is
// planned and split once, and the customer order keeps its quantity.
#include "planning/simulazione/SimulazioneTestComune.h"
#include "db/Errors.h"
#include "support/SessioneInAttesa.h"
#include <gtest/gtest.h>
#include <thread>

using namespace simulazione;

namespace {

// Line 1 of order 500: 12 pieces of ASS, both planners plan 8 of them.
class ConfermaDuePianificatoriTest : public SimulazioneDbTest {
protected:
    void SetUp() override {
        SimulazioneDbTest::SetUp();
        rigaOrdine(1, "ASS", 12);
        selezione = {selezionata(1, "ASS", 12, 8)};
    }
    // Simulates and confirms on the planner's connection, then lets the
    // simulation go as closing the window does; the confirmation's error
    // text, empty when it succeeded.
    QString pianifica(Connection& pianificatore, const QList<RigaSelezionata>& righe) {
        Simulazione s(pianificatore);
        if (s.SimulaCreazioneCommesse("ASS", 0, Decimal(8), chiusura()) != "FATTIBILE!") return "non fattibile";
        QString errore;
        try {
            s.Conferma(righe, "ASS", 0);
        } catch (const EKvaError& e) {
            errore = QString::fromUtf8(e.what());
        }
        s.Rilascia();
        return errore;
    }
    // Both planners loaded the line; the first plans it, then the second.
    void secondaConfermaRifiutata() {
        auto secondo = altraConnessione();
        ASSERT_EQ(pianifica(db(), selezione), "");
        EXPECT_EQ(pianifica(*secondo, selezione), "ERRORE: La riga 1 dell'ordine 500 è già stata pianificata");
        EXPECT_EQ(legamiLivelloZero(), 1);
        EXPECT_EQ(righeOrdine(), QStringList({"1 8", "2 4"}));
        EXPECT_EQ(db().scalar<QString>("SELECT trim_scale(sum(quantita)) FROM ordini_clienti_righe"
                                       " WHERE id_ordine_cliente = 500"),
                  "12");
        EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM commesse c JOIN legami_pianificazione l"
                                   " USING (codice_commessa) WHERE l.livello_legame = 0"),
                  1);
    }
    QStringList righeOrdine() {
        return righe("SELECT numero_riga || ' ' || trim_scale(quantita) FROM ordini_clienti_righe"
                     " WHERE id_ordine_cliente = 500 ORDER BY numero_riga");
    }
    int legamiLivelloZero() {
        return db().scalar<int>("SELECT count(*) FROM legami_pianificazione WHERE id_ordine_cliente = 500"
                                " AND numero_riga = 1 AND livello_legame = 0");
    }
    QList<RigaSelezionata> selezione;
};

}  // namespace

// The second planner's copy still shows the line open: its confirmation is
// refused, whether it confirms the simulation's job orders or one job order
// per line.
TEST_F(ConfermaDuePianificatoriTest, SecondaConfermaRifiutata) { secondaConfermaRifiutata(); }

TEST_F(ConfermaDuePianificatoriTest, SecondaConfermaMonoCommessaRifiutata) {
    db().exec("INSERT INTO sys_config_kanvatra (categoria, key, value) VALUES ('PIANIFICAZIONE',"
              " 'GESTIONE MONOCOMMESSA', 'true')");
    secondaConfermaRifiutata();
}

// The same line twice in one selection would be split twice.
TEST_F(ConfermaDuePianificatoriTest, RigaSelezionataDueVolte) {
    EXPECT_EQ(pianifica(db(), {selezionata(1, "ASS", 12, 4), selezionata(1, "ASS", 12, 4)}),
              "ERRORE: La riga 1 dell'ordine 500 è selezionata più volte");
    EXPECT_EQ(righeOrdine(), QStringList({"1 12"}));
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM legami_pianificazione"), 0);
}

// The order window is saving the line (12 becomes 10) while the planner
// confirms: the confirmation waits for the save, reads the line again and is
// refused; the line keeps the window's 10 and nothing is planned.
TEST_F(ConfermaDuePianificatoriTest, RigaCambiataDuranteLaConferma) {
    Simulazione s(db());
    ASSERT_EQ(s.SimulaCreazioneCommesse("ASS", 0, Decimal(8), chiusura()), "FATTIBILE!");
    auto finestra = altraConnessione();
    UnitOfWork salvataggio(*finestra);
    finestra->exec("UPDATE ordini_clienti_righe SET quantita = 10 WHERE id_ordine_cliente = 500 AND numero_riga = 1");

    const int pid = db().scalar<int>("SELECT pg_backend_pid()");
    QString errore;
    std::thread conferma([&] {
        try {
            s.Conferma(selezione, "ASS", 0);
        } catch (const EKvaError& e) {
            errore = QString::fromUtf8(e.what());
        }
    });
    auto osservatore = altraConnessione();
    const bool inAttesa = sessioneInAttesa(*osservatore, pid);
    salvataggio.commit();
    conferma.join();
    ASSERT_TRUE(inAttesa);
    EXPECT_EQ(errore, "ERRORE: Il record è stato modificato o eliminato da un altro utente");
    EXPECT_EQ(righeOrdine(), QStringList({"1 10"}));
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM legami_pianificazione"), 0);
    EXPECT_TRUE(s.confermaAbilitata());
    s.Rilascia();
}
