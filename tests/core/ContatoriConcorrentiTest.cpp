#include "core/Dialoghi.h"
#include "core/TMDPrincipale.h"
#include "db/Amministrazione.h"
#include "db/Migrazioni.h"
#include "db/Errors.h"
#include "support/DbTest.h"
#include "support/SessioneInAttesa.h"
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

// Two stations drawing numbers at the same moment: each counter of a year on
// a row of its own, so a save waits only for saves of its own series without
// gaps; a series that allows gaps waits for nobody.
class ContatoriConcorrentiTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().exec("INSERT INTO parametri_contatori (anno, id_fattura_vendita, id_ddt_uscita, id_ordine_cliente,"
                  " id_commessa, id_bolla_lavoro) VALUES (2026, 10, 20, 30, 40, 50)");
    }
    static qint64 prossimo(Connection& c, const char* contatore) {
        return c.scalar<qint64>("SELECT get_next_id(:c, 2026)", {{"c", QString::fromLatin1(contatore)}});
    }
};

// The first station holds its number until its commit; the second, which
// would have waited for it on the year's one row, gets its own at once
// (lock_timeout turns a wait into a failure, instead of a hang).
TEST_F(ContatoriConcorrentiTest, DueContatoriDiversiNonSiAttendono) {
    struct Caso {
        const char* primo;
        const char* secondo;      // drawn, or (when `comando`) the statement run
        qint64 atteso;            // the second's number; 0 for a statement
        const char* comando;
    };
    const Caso casi[] = {
        {"id_fattura_vendita", "id_ddt_uscita", 202600021, nullptr},
        {"id_ddt_uscita", "id_fattura_vendita", 202600012, nullptr},
        {"id_fattura_vendita", "id_ordine_cliente", 202600031, nullptr},
        {"id_commessa", "id_bolla_lavoro", 202600051, nullptr},
        // A series with gaps: not even a number of its own waits.
        {"id_ordine_cliente", "id_ordine_cliente", 202600033, nullptr},
        // The planning's reset of the provisional ticket counter, a write of
        // one column of parametri_contatori, beside an invoice being saved.
        {"id_fattura_vendita", "id_bolla_lavoro_pro", 0,
         "UPDATE parametri_contatori SET id_bolla_lavoro_pro = id_bolla_lavoro WHERE anno = 2026"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(std::string(c.primo) + " / " + c.secondo);
        auto prima = altraConnessione();
        auto seconda = altraConnessione();
        seconda->exec("SET lock_timeout = '3s'");
        UnitOfWork tiene(*prima);
        const qint64 primo = prossimo(*prima, c.primo);
        {
            UnitOfWork uow(*seconda);
            if (c.comando) {
                EXPECT_NO_THROW(seconda->exec(SqlDinamico(QString::fromLatin1(c.comando))));
            } else {
                qint64 n = 0;
                EXPECT_NO_THROW(n = prossimo(*seconda, c.secondo));
                EXPECT_EQ(n, c.atteso);
            }
            uow.commit();
        }
        tiene.commit();
        EXPECT_GT(primo, 202600000);
    }
    EXPECT_EQ(db().scalar<QString>("SELECT concat_ws(' ', id_fattura_vendita, id_ddt_uscita, id_ordine_cliente,"
                                   " id_commessa, id_bolla_lavoro, id_bolla_lavoro_pro)"
                                   " FROM parametri_contatori WHERE anno = 2026"),
              "14 22 33 41 51 51")
        << "la vista mostra l'ultimo numero dato da ogni contatore";
}

// A series without gaps still hands each number once: the second station
// waits for the first's end, then takes the next number, or the same one
// when the first's save was rolled back. A series with gaps never waits and
// never gives a number twice: one drawn by a save rolled back stays a gap.
TEST_F(ContatoriConcorrentiTest, LoStessoContatoreDaOgniNumeroUnaVolta) {
    struct Caso {
        const char* contatore;
        bool confermaLaPrima;
        bool attende;
        qint64 primo, secondo;
    };
    const Caso casi[] = {
        {"id_fattura_vendita", true, true, 202600011, 202600012},
        {"id_fattura_vendita", false, true, 202600013, 202600013},
        {"id_ddt_uscita", true, true, 202600021, 202600022},
        {"id_ordine_cliente", false, false, 202600031, 202600032},
    };
    auto osservatore = altraConnessione();
    for (const Caso& c : casi) {
        SCOPED_TRACE(std::string(c.contatore) + (c.confermaLaPrima ? " confermata" : " annullata"));
        auto prima = altraConnessione();
        auto seconda = altraConnessione();
        qint64 secondo = 0;
        UnitOfWork tiene(*prima);
        EXPECT_EQ(prossimo(*prima, c.contatore), c.primo);
        if (c.attende) {
            if (!c.confermaLaPrima) {
                // The first station's save fails: its number is given again.
                const int pid = seconda->scalar<int>("SELECT pg_backend_pid()");
                std::thread annulla([&] {
                    EXPECT_TRUE(sessioneInAttesa(*osservatore, pid));
                    tiene.rollback();
                });
                secondo = prossimo(*seconda, c.contatore);
                annulla.join();
            } else {
                const DopoLAltraStazione esito =
                    dopoLAltraStazione(*seconda, *osservatore, tiene, [&] { secondo = prossimo(*seconda, c.contatore); });
                EXPECT_TRUE(esito.inAttesa);
                EXPECT_FALSE(esito.errore);
            }
        } else {
            seconda->exec("SET lock_timeout = '3s'");
            secondo = prossimo(*seconda, c.contatore);
            tiene.rollback();
        }
        EXPECT_EQ(secondo, c.secondo);
    }
    EXPECT_EQ(db().scalar<qint64>("SELECT get_next_id('id_ordine_cliente', 2026)"), 202600033);
}

// A deadlock the server still finds reaches the user as another station
// saving at the same moment, the server's words under "Dettaglio".
TEST_F(ContatoriConcorrentiTest, LoStalloSiLeggeInItaliano) {
    db().exec("CREATE TABLE due_righe (id integer PRIMARY KEY, n integer)");
    db().exec("INSERT INTO due_righe VALUES (1, 0), (2, 0)");
    auto prima = altraConnessione();
    auto seconda = altraConnessione();
    auto osservatore = altraConnessione();
    // The second station is the one the server stops.
    prima->exec("SET deadlock_timeout = '20s'");
    seconda->exec("SET deadlock_timeout = '10ms'");
    UnitOfWork a(*prima);
    UnitOfWork b(*seconda);
    prima->exec("UPDATE due_righe SET n = 1 WHERE id = 1");
    seconda->exec("UPDATE due_righe SET n = 2 WHERE id = 2");
    const int pid = prima->scalar<int>("SELECT pg_backend_pid()");
    std::thread attende([&] { prima->exec("UPDATE due_righe SET n = 1 WHERE id = 2"); });
    EXPECT_TRUE(sessioneInAttesa(*osservatore, pid));
    std::exception_ptr errore;
    try {
        seconda->exec("UPDATE due_righe SET n = 2 WHERE id = 1");
    } catch (...) {
        errore = std::current_exception();
    }
    b.rollback();
    attende.join();
    a.commit();
    ASSERT_TRUE(errore);
    try {
        std::rethrow_exception(errore);
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.stallo()) << e.sqlState().toStdString();
    }
    md().ApplicationException(errore);
    ASSERT_EQ(risposte().richieste().size(), 1);
    const RichiestaDialogo& messaggio = risposte().richieste().first();
    EXPECT_EQ(messaggio.titolo, "Errore di Database");
    EXPECT_EQ(messaggio.testo, "Un'altra postazione stava salvando nello stesso momento: riprovare il salvataggio");
    EXPECT_TRUE(messaggio.dettaglio.contains("deadlock detected")) << messaggio.dettaglio.toStdString();
}

// A counter set through parametri_contatori (the company window, the
// planning's reset) is set by the writer's transaction: a save that fails
// leaves it as it was, also for a series drawn from a sequence.
TEST_F(ContatoriConcorrentiTest, UnValoreImpostatoValeSeIlSalvataggioRiesce) {
    struct Caso {
        const char* contatore;
        qint64 dopoAnnullato, dopoConfermato;
    };
    for (const Caso& c : {Caso{"id_ordine_cliente", 202600031, 202600091},
                          Caso{"id_fattura_vendita", 202600011, 202600091}}) {
        SCOPED_TRACE(c.contatore);
        const QString colonna = QString::fromLatin1(c.contatore);
        const auto imposta = [&] {
            db().exec(SqlDinamico("UPDATE parametri_contatori SET " + colonna + " = 90 WHERE anno = 2026"));
            EXPECT_EQ(db().scalar<int>(SqlDinamico("SELECT " + colonna + " FROM parametri_contatori WHERE anno = 2026")),
                      90);
        };
        {
            UnitOfWork uow(db());
            imposta();
        }
        EXPECT_EQ(prossimo(db(), c.contatore), c.dopoAnnullato);
        {
            UnitOfWork uow(db());
            imposta();
            uow.commit();
        }
        EXPECT_EQ(prossimo(db(), c.contatore), c.dopoConfermato);
    }
    EXPECT_THROW(db().exec("SELECT contatore_imposta('id_agente', 0, 5)"), EDatabaseError);
    EXPECT_THROW(db().exec("SELECT contatore_sequenza('id_fattura_vendita', 2026, true)"), EDatabaseError);
}

// A database kept its counters in the year's row: after the upgrade each
// counter goes on from the number it had reached.
class ContatoriDaAggiornareTest : public DbTest {};

TEST_F(ContatoriDaAggiornareTest, OgniContatoreProsegueDalSuoNumero) {
    QTemporaryDir prima;
    for (const auto& f : migrazioni::elenco(migrazioni::cartellaMigrazioni())) {
        const QString nome = QFileInfo(f.percorso).fileName();
        if (nome < QLatin1String("0136")) QFile::copy(f.percorso, prima.filePath(nome));
    }
    Connection server;
    server.connetti(parametriTest());
    const QString nome = nomeDatabase() + "_contatori";
    amministrazione::creaDatabase(server, nome);
    {
        Connection vecchio;
        vecchio.connetti(parametriTest(nome));
        vecchio.exec("SET client_min_messages = warning");
        migrazioni::applica(vecchio, prima.path());
        vecchio.exec("INSERT INTO parametri_contatori (anno, id_ordine_cliente, id_fattura_vendita, id_ddt_uscita,"
                     " id_commessa) VALUES (2025, 12, 34, 56, 0), (2026, 3, 0, 1, 9)");
        EXPECT_GE(migrazioni::applica(vecchio, migrazioni::cartellaMigrazioni()), 1);
        EXPECT_EQ(vecchio.scalar<QString>("SELECT string_agg(concat_ws(' ', anno, id_ordine_cliente, id_fattura_vendita,"
                                          " id_ddt_uscita, id_commessa), ', ' ORDER BY anno) FROM parametri_contatori"),
                  "2025 12 34 56 0, 2026 3 0 1 9");
        EXPECT_EQ(vecchio.scalar<QString>("SELECT concat_ws(' ', get_next_id('id_ordine_cliente', 2025),"
                                          " get_next_id('id_fattura_vendita', 2025), get_next_id('id_ddt_uscita', 2026),"
                                          " get_next_id('id_commessa', 2026))"),
                  "202500013 202500035 202600002 202600010");
    }
    amministrazione::eliminaDatabase(server, nome);
}
