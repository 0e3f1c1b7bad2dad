// Recorded work that another command depends on: the work of a closed job
// order stays, a running work is ended before it goes, and two stations
// recording on one ticket take turns.
#include "AvanzamentoTestComune.h"
#include "db/Errors.h"
#include "shopfloor/incorso/lavorazioniOperatori.h"
#include "shopfloor/lavorazioni/lavorazioniCommessa.h"
#include "support/SessioneInAttesa.h"
#include <functional>
#include <thread>

using namespace avanzamento;
namespace lc = lavorazioniCommessa;
namespace lo = lavorazioniOperatori;

namespace {

// A command of one of the windows that delete or rewrite a work record.
struct Comando {
    const char* finestra;
    std::function<void(Connection& db, int id)> esegui;
};

class LavorazioniRegistrate : public AvanzamentoDbTest {
protected:
    const QDate giorno{2026, 3, 3};

    Decimal prodotta() {
        return db().scalar<Decimal>("SELECT quantita_prodotta FROM commesse WHERE codice_commessa = 'C1'");
    }
    int contaPer(const TestoSql& sql, int id) { return db().scalar<int>(sql, {{"id", id}}); }

    // The operator's day, the work list and the recording window, as each
    // deletes or rewrites the record `id` of operator 1.
    QList<Comando> comandi() {
        return {
            {"elenco lavorazioni: elimina", [](Connection& c, int id) { lc::eliminaLavorazione(c, id); }},
            {"giornata dell'operatore: elimina",
             [this](Connection& c, int id) { lo::salva(c, 1, giorno, {}, {id}); }},
            {"giornata dell'operatore: sposta la fine",
             [this](Connection& c, int id) {
                 lo::salva(c, 1, giorno, {lo::Riga{id, ora("08:00"), ora("11:00"), bolla("C1", 30), true}}, {});
             }},
            {"registrazione: riscrive",
             [this](Connection& c, int id) {
                 const Lavorazione finestra = lavorazione("C1", 30);
                 Lavorazione r = finestra;
                 caricaLavorazione(c, id, leggiTicket(c, bolla("C1", 30)), r);
                 // what the supervisor completes on a work just ended
                 r.risorsa = finestra.risorsa;
                 r.operatori = finestra.operatori;
                 r.fine = finestra.fine;
                 r.quantitaBuoni = "2";
                 salvaLavorazione(c, r);
             }},
        };
    }
    static void rifiutato(const Comando& comando, Connection& c, int id, const QString& messaggio) {
        try {
            comando.esegui(c, id);
            ADD_FAILURE() << comando.finestra << ": eseguito";
        } catch (const EKvaValidation& e) {
            EXPECT_EQ(e.messaggio(), messaggio) << comando.finestra;
        }
    }
};

}  // namespace

// Ten pieces recorded at the last phase, then the job order closed: no window
// takes them back.
TEST_F(LavorazioniRegistrate, CommessaChiusaTieneLeSueLavorazioni) {
    const int id = salvaLavorazione(db(), lavorazione("C1", 30, "10"));
    db().exec("SELECT chiudi_commessa('C1', '2026-03-04 18:00')");
    for (const Comando& comando : comandi()) {
        rifiutato(comando, db(), id, ErroreCommessaChiusa);
        EXPECT_FALSE(db().inTransaction());
        EXPECT_EQ(prodotta(), Decimal(10)) << comando.finestra;
        EXPECT_EQ(giacenza("PRD", QVariant(), "AS00"), Decimal(10)) << comando.finestra;
        EXPECT_EQ(contaPer("SELECT count(*) FROM lavorazioni WHERE id_lavorazione = :id"
                           " AND data_ora_fine = '2026-03-03 12:00' AND quantita_buoni = 10",
                           id),
                  1)
            << comando.finestra;
    }
    // Nor is a new record written on it.
    EXPECT_THROW(salvaLavorazione(db(), lavorazione("C1", 30, "1")), EKvaValidation);
    EXPECT_THROW(lo::salva(db(), 1, giorno, {lo::Riga{lo::IdNuova, ora("13:00"), ora("14:00"), bolla("C1", 30)}}, {}),
                 EKvaValidation);
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni"), 1);
    // Open again, the job order's work can be corrected.
    db().exec("UPDATE commesse SET chiusa = false WHERE codice_commessa = 'C1'");
    lc::eliminaLavorazione(db(), id);
    EXPECT_EQ(prodotta(), Decimal(0));
}

// The server keeps the work whoever writes to it, and still lets the whole
// job order go.
TEST_F(LavorazioniRegistrate, IlServerTieneLeLavorazioniDiUnaCommessaChiusa) {
    const int id = salvaLavorazione(db(), lavorazione("C1", 30, "10"));
    db().exec("SELECT chiudi_commessa('C1', '2026-03-04 18:00')");
    for (const SqlLetterale sql : {SqlLetterale("DELETE FROM lavorazioni WHERE id_lavorazione = :id"),
                                   SqlLetterale("UPDATE lavorazioni SET quantita_buoni = 0 WHERE id_lavorazione = :id")}) {
        UnitOfWork uow(db());
        db().exec(sql, {{"id", id}});
        try {
            uow.commit();
            ADD_FAILURE() << sql.testo() << ": accettato";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains("Commessa C1 chiusa")) << e.what();
        }
    }
    EXPECT_EQ(contaPer("SELECT count(*) FROM lavorazioni WHERE id_lavorazione = :id AND quantita_buoni = 10", id), 1);
    // Writing the row as it is changes nothing.
    db().exec("UPDATE lavorazioni SET quantita_buoni = quantita_buoni WHERE id_lavorazione = :id", {{"id", id}});
    db().exec("SELECT elimina_commessa('C1')");
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM commesse WHERE codice_commessa = 'C1'"), 0);
}

// Another station closes the job order while the work list deletes: the
// delete waits for the closing and then sees it.
TEST_F(LavorazioniRegistrate, ChiusuraDiUnAltraPostazioneRilettaAlSalvataggio) {
    const int id = salvaLavorazione(db(), lavorazione("C1", 30, "10"));
    auto altra = altraConnessione();
    UnitOfWork chiusura(*altra);
    altra->exec("SELECT chiudi_commessa('C1', '2026-03-04 18:00')");
    auto osservatore = altraConnessione();
    const DopoLAltraStazione esito =
        dopoLAltraStazione(db(), *osservatore, chiusura, [&] { lc::eliminaLavorazione(db(), id); });
    ASSERT_TRUE(esito.inAttesa);
    ASSERT_TRUE(esito.errore);
    EXPECT_THROW(std::rethrow_exception(esito.errore), EKvaValidation);
    EXPECT_EQ(prodotta(), Decimal(10));
    EXPECT_EQ(giacenza("PRD", QVariant(), "AS00"), Decimal(10));
}

// Four pieces advanced on a work still running at the last phase: no window
// deletes or rewrites it until it is ended; then it goes with everything it
// left, its rows of the time it ran included.
TEST_F(LavorazioniRegistrate, LavorazioneInCorsoSiChiudePrimaDiEliminarla) {
    const int id = db().scalar<int>(
        "SELECT acq.avvia_nuova_lavorazione_in_corso_con_causale(1, 'M1', :b, '2026-03-03 08:00', ARRAY[1], NULL)",
        {{"b", bolla("C1", 30)}});
    db().exec("SELECT acq.avanzamento_quantita_buoni(:id, 4, NULL, '2026-03-03 09:00')", {{"id", id}});
    ASSERT_EQ(prodotta(), Decimal(4));
    ASSERT_EQ(contaPer("SELECT count(*) FROM movimenti_magazzino_in_corso WHERE id_lavorazione = :id", id), 4);
    for (const Comando& comando : comandi()) {
        rifiutato(comando, db(), id, ErroreLavorazioneInCorso);
        EXPECT_EQ(prodotta(), Decimal(4)) << comando.finestra;
        EXPECT_EQ(contaPer("SELECT count(*) FROM movimenti_magazzino_in_corso WHERE id_lavorazione = :id", id), 4)
            << comando.finestra;
        EXPECT_EQ(contaPer("SELECT count(*) FROM vista_lavorazioni_in_corso WHERE id_lavorazione = :id", id), 1)
            << comando.finestra;
        EXPECT_EQ(contaPer("SELECT count(*) FROM lavorazioni WHERE id_lavorazione = :id AND data_ora_fine IS NULL", id), 1)
            << comando.finestra;
    }
    lc::chiudiLavorazioneInCorso(db(), id);
    lc::eliminaLavorazione(db(), id);
    EXPECT_EQ(prodotta(), Decimal(0));
    EXPECT_EQ(giacenza("PRD", QVariant(), "AS00"), Decimal(0));
    EXPECT_EQ(contaPer("SELECT count(*) FROM movimenti_magazzino WHERE id_lavorazione = :id", id), 0);
    EXPECT_EQ(contaPer("SELECT count(*) FROM movimenti_magazzino_in_corso WHERE id_lavorazione = :id", id), 0);
    EXPECT_EQ(contaPer("SELECT count(*) FROM lavorazioni_in_corso_con_bolle_sottofasi WHERE id_lavorazione = :id", id),
              0);
    EXPECT_EQ(contaPer("SELECT count(*) FROM log_lavorazioni_in_corso WHERE id_lavorazione = :id", id), 0);
}

namespace {

// Two stations opened the same ticket and record ten pieces each: the second
// save waits for the first one's unit of work, reads the ticket again and is
// refused.
class DueStazioniSullaStessaBolla : public LavorazioniRegistrate {
protected:
    void registranoEntrambe(int fase) {
        auto altra = altraConnessione();
        const Lavorazione prima = lavorazione("C1", fase, "10");
        Lavorazione seconda = lavorazione("C1", fase, "10");
        impostaTicket(seconda, leggiTicket(*altra, bolla("C1", fase)));
        const int pid = altra->scalar<int>("SELECT pg_backend_pid()");
        auto osservatore = altraConnessione();
        std::exception_ptr errore;
        bool inAttesa = false;
        std::thread stazione;
        salvaLavorazione(db(), prima, [&](const QString& passo, int) {
            if (passo != "Movimentazione Magazzino") return;
            stazione = std::thread([&] {
                try {
                    salvaLavorazione(*altra, seconda);
                } catch (...) {
                    errore = std::current_exception();
                }
            });
            inAttesa = sessioneInAttesa(*osservatore, pid);
        });
        stazione.join();
        ASSERT_TRUE(inAttesa);
        ASSERT_TRUE(errore);
        try {
            std::rethrow_exception(errore);
        } catch (const ERecordModificato& e) {
            EXPECT_EQ(e.messaggio(), "Il record è stato modificato o eliminato da un altro utente");
        }
        EXPECT_FALSE(altra->inTransaction());
        EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni"), 1);
    }
};

}  // namespace

TEST_F(DueStazioniSullaStessaBolla, PrimaFaseDalLancio) {
    registranoEntrambe(10);
    EXPECT_EQ(giacenza("PRD", 0), Decimal(0));
    EXPECT_EQ(giacenza("PRD", 10), Decimal(10));
}

TEST_F(DueStazioniSullaStessaBolla, UltimaFaseAlMagazzino) {
    registranoEntrambe(30);
    EXPECT_EQ(prodotta(), Decimal(10));
    EXPECT_EQ(giacenza("PRD", 20), Decimal(-10));
    EXPECT_EQ(giacenza("PRD", QVariant(), "AS00"), Decimal(10));
}

// What the window read is what the save compares: a station that saved in
// between makes a stale copy, a copy read afterwards passes.
TEST_F(DueStazioniSullaStessaBolla, CopiaRilettaDopoLAltroSalvataggio) {
    Lavorazione vecchia = lavorazione("C1", 10, "4");
    auto altra = altraConnessione();
    Lavorazione altrui = lavorazione("C1", 10, "6");
    impostaTicket(altrui, leggiTicket(*altra, bolla("C1", 10)));
    const int id = salvaLavorazione(*altra, altrui);
    EXPECT_THROW(salvaLavorazione(db(), vecchia), ERecordModificato);
    impostaTicket(vecchia, leggiTicket(db(), bolla("C1", 10)));
    salvaLavorazione(db(), vecchia);
    EXPECT_EQ(giacenza("PRD", 10), Decimal(10));
    // A reopened record read before another station rewrote it is stale too.
    Lavorazione riaperta = lavorazione("C1", 10);
    caricaLavorazione(db(), id, leggiTicket(db(), bolla("C1", 10)), riaperta);
    Lavorazione riscritta = lavorazione("C1", 10);
    caricaLavorazione(*altra, id, leggiTicket(*altra, bolla("C1", 10)), riscritta);
    riscritta.quantitaBuoni = "5";
    salvaLavorazione(*altra, riscritta);
    EXPECT_THROW(salvaLavorazione(db(), riaperta), ERecordModificato);
    EXPECT_EQ(giacenza("PRD", 10), Decimal(9));
}

// Job-order-level work stands on the phase-0 ticket, below which nothing
// stands: a first-phase recording by another station leaves its copy valid.
TEST_F(DueStazioniSullaStessaBolla, LivelloCommessaSenzaFasePrecedente) {
    EXPECT_EQ(leggiTicket(db(), bolla("C1", 0)).pezziFasePrecedente, Decimal(0));
    const Lavorazione commessa = lavorazione("C1", 0, "0");
    auto altra = altraConnessione();
    salvaLavorazione(*altra, lavorazione("C1", 10, "10"));
    EXPECT_NO_THROW(salvaLavorazione(db(), commessa));
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni"), 2);
}
