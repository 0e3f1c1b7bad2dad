// The rules of the production picking frame and its returns window.
#include "../AvanzamentoTestComune.h"
#include "db/Errors.h"
#include "production/commesse/Commesse.h"
#include "shared_units/KvaDBUtils.h"
#include "shopfloor/prelievi/PrelievoMateriali.h"
#include "support/SessioneInAttesa.h"
#include <thread>

namespace pm = prelievoMateriali;

namespace {

// Job order C1 (10 pieces): phase 20 in area A1 needs VITE (2) and LAM (1).
// MAG1 holds LAM lot 7 (12) and VITE (30).
class PrelievoMateriali : public AvanzamentoDbTest {
protected:
    // The VITE stock carries no lot (NULL); the pick lines below write that as lot 0. C1's
    // activities are put in area A1, the area named in the list's header.
    void SetUp() override {
        AvanzamentoDbTest::SetUp();
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_stoccaggio) VALUES ('MAG1', 'Uno', true);"
            "UPDATE attivita_x_commessa SET codice_area = 'A1' WHERE codice_commessa = 'C1';"
            "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento, id_lotto_materiale)"
            "  VALUES ('LAM', 'MAG1', 12, 7), ('VITE', 'MAG1', 30, NULL);");
    }
    // Inserts the setting that magazzinoPrelievi reads. A test that needs another store afterwards
    // updates the value instead of calling this again.
    void configura(const QString& magazzino) {
        db().exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value)"
                  " VALUES ('PRODUZIONE', 'PRELIEVI', 'MAGAZZINO', :m)",
                  {{"m", magazzino}});
    }
    // The provisional id asks for a new pick, a stored id for that pick's list to be generated
    // again. The default 3 pieces give needs of 3 LAM and 6 VITE.
    int lista(int id = pm::IdProvvisorio, const char* quantita = "3") { return lista(db(), id, quantita); }
    // Takes the connection as a parameter so that a second station can generate the list too. The
    // version is read just before use, so a test of a stale copy has to fill its own Testata.
    static int lista(Connection& stazione, int id, const char* quantita) {
        pm::Testata t;
        t.idPrelievo = id;
        // A stored pick as the frame holds it: its version read now.
        if (id != pm::IdProvvisorio) t.versione = pm::versionePrelievo(stazione, id);
        t.codiceCommessa = "C1";
        t.codiceArea = "A1";
        t.magazzinoDestinazione = "WP03";
        t.quantitaProduzione = Decimal(quantita);
        return pm::generaLista(stazione, t, {"20"});
    }
    // A pick of C1 with its LAM line of lot 7 (5 pieces), executed.
    int eseguito() {
        const int id = lista();
        pm::inserisciRiga(db(), id, {"LAM", 7, true}, Decimal(5), "MAG1");
        // The version is read after the line is written, so the execution gets the pick as it
        // stands now.
        pm::eseguiPrelievo(db(), id, pm::versionePrelievo(db(), id));
        return id;
    }
};

}  // namespace

// Three states of the setting in turn: no row, a row naming MSC, which this fixture does not
// create, and WP03. The first two are refused with different messages, so the exceptions are
// caught and their text compared.
TEST_F(PrelievoMateriali, MagazzinoPrelieviDallaConfigurazione) {
    try {
        pm::magazzinoPrelievi(db());
        // Reached only when nothing was thrown; without it a missing refusal would pass unnoticed.
        ADD_FAILURE();
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), KvaDBUtils::GetTestoMessaggio(db(), "MSG_NO_MAG_PROD"));
    }
    configura("MSC");
    try {
        pm::magazzinoPrelievi(db());
        ADD_FAILURE();
    } catch (const EKvaValidation& e) {
        EXPECT_TRUE(e.messaggio().contains("MSC")) << e.messaggio().toStdString();
        EXPECT_FALSE(e.messaggio().contains("%s"));
    }
    // The row is there already from configura, so its value is changed in place.
    db().exec("UPDATE sys_config_kanvatra SET value = 'WP03'");
    EXPECT_EQ(pm::magazzinoPrelievi(db()), "WP03");
}

TEST_F(PrelievoMateriali, GeneraListaDaUnNuovoIdConIFabbisogniDelleFasi) {
    // Draws a number from the sequence first: a pick numbered from it afterwards must get a
    // greater one.
    const int prima = db().scalar<int>("SELECT nextval('id_prelievo_seq')");
    const int id = lista();
    EXPECT_GT(id, prima);
    EXPECT_NE(id, pm::IdProvvisorio);
    // The order by article makes the row numbers below fixed: LAM is row 0, VITE row 1. For 3
    // pieces they need 3 x 1 = 3 and 3 x 2 = 6.
    RowSet c = db().query("SELECT codice_articolo, fase, quantita_necessaria FROM prelievi_x_produzione_componenti"
                          " WHERE id_prelievo = :id ORDER BY codice_articolo",
                          {{"id", id}});
    ASSERT_EQ(c.rowCount(), 2);
    EXPECT_EQ(c.at(0, "codice_articolo").asString(), "LAM");
    EXPECT_EQ(c.at(0, "quantita_necessaria").asDecimal(), Decimal(3));
    EXPECT_EQ(c.at(1, "quantita_necessaria").asDecimal(), Decimal(6));
    EXPECT_EQ(conta("SELECT count(*) FROM prelievi_x_produzione_fasi WHERE fase = 20"), 1);
    // Recalculated on the saved pick: same id, list replaced.
    EXPECT_EQ(lista(id, "1"), id);
    // The count spans all picks: still two rows, so the second generation neither added to the old
    // list nor left another pick behind.
    EXPECT_EQ(conta("SELECT count(*) FROM prelievi_x_produzione_componenti"), 2);
    EXPECT_EQ(pm::fasiArea(db(), "C1", "A1").rowCount(), 1);
}

TEST_F(PrelievoMateriali, LettureDeiCodici) {
    db().exec("INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, codice_lotto_azienda)"
              " VALUES (8, 'VITE', 'XB42')");
    const pm::Lettura prima{"LAM", 7, true};
    struct Caso { const char* codice; const char* articolo; int lotto; };
    // An article code drops the lot read before (7 becomes 0) and an unknown code, ZZ1, leaves the
    // previous reading as it was. Lot 8 of VITE gives its lot when read by its company code XB42,
    // but lot 0 when read as LT8.
    for (auto c : {Caso{"AR VITE", "VITE", 0}, {"LT7", "LAM", 7}, {"LT8", "VITE", 0}, {"XB42", "VITE", 8},
                   {"ZZ1", "LAM", 7}}) {
        // Each code is read against the same previous reading, so one case does not feed the next.
        const pm::Lettura l = pm::leggiCodice(db(), c.codice, prima);
        EXPECT_EQ(l.codiceArticolo, c.articolo) << c.codice;
        EXPECT_EQ(l.idLotto, c.lotto) << c.codice;
    }
    const RowSet s = pm::statoMagazzini(db(), "LAM", 7);
    ASSERT_EQ(s.rowCount(), 1);
    EXPECT_EQ(s.at(0, "quantita_giacente").asDecimal(), Decimal(12));
}

TEST_F(PrelievoMateriali, ListaEdEsecuzione) {
    const int id = lista();
    pm::inserisciRiga(db(), id, {"LAM", 7, true}, Decimal(5), "MAG1");
    RowSet l = pm::listaArticoliPrelevati(db(), id);
    // Moves the row set to the LAM row; field() below reads the current row, hence the ASSERT.
    ASSERT_TRUE(l.locate("codice_articolo", QString("LAM")));
    EXPECT_EQ(l.field("quantita_lotto").asDecimal(), Decimal(5));
    EXPECT_TRUE(l.field("presente").asBoolean());
    pm::eseguiPrelievo(db(), id, pm::versionePrelievo(db(), id));
    // The version is read again after the execution, so the refusal comes from the pick being
    // executed and not from a stale copy. The deletion below does the same.
    EXPECT_THROW(pm::eseguiPrelievo(db(), id, pm::versionePrelievo(db(), id)), EKvaValidation);
    try {
        pm::eliminaPrelievo(db(), id, pm::versionePrelievo(db(), id));
        ADD_FAILURE();
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), "Impossibile Eliminare prelievo movimentato");
    }
    const int altro = lista();
    pm::inserisciRiga(db(), altro, {"VITE", 0, false}, Decimal(2), "MAG1");
    pm::eliminaPrelievo(db(), altro, pm::versionePrelievo(db(), altro));
    // The executed pick has only a LAM line, so counting VITE lines looks at the deleted pick
    // alone.
    EXPECT_EQ(conta("SELECT count(*) FROM prelievi_x_produzione_componenti_dett_mag_lot WHERE codice_articolo = 'VITE'"),
              0);
}

TEST_F(PrelievoMateriali, ProceduraDelMagazzinoAutomatico) {
    const int id = lista();
    // The first function takes the pick's id and a timestamp and its text is handed back to the
    // caller. The second lacks the timestamp parameter, so it exists by name but cannot be called
    // in that form.
    db().execScript(
        "CREATE FUNCTION esporta_prelievo(p integer, t timestamp) RETURNS text LANGUAGE sql AS $$"
        " SELECT 'esportato ' || p $$;"
        "CREATE FUNCTION sbagliata(p integer) RETURNS text LANGUAGE sql AS $$ SELECT 'no' $$;");
    EXPECT_EQ(pm::eseguiProceduraMagazzino(db(), "esporta_prelievo", id), QString("esportato %1").arg(id));
    // A function that does not exist, one with other parameters and an empty name all end in the
    // same validation error.
    for (const char* nome : {"manca", "sbagliata", ""})
        EXPECT_THROW(pm::eseguiProceduraMagazzino(db(), nome, id), EKvaValidation) << nome;
}

// The frame read the pick, then another station generated its list again:
// the frame's execution is refused and moves nothing; read again, it runs.
// An executed pick's list is not generated again.
TEST_F(PrelievoMateriali, EsecuzioneDiUnaCopiaSuperataRifiutata) {
    const int id = lista();
    const QVariant letta = pm::versionePrelievo(db(), id);
    auto stazione = altraConnessione();
    // The other station reads the current version itself, so its list goes through and leaves the
    // one held in letta behind.
    lista(*stazione, id, "4");
    pm::inserisciRiga(db(), id, {"LAM", 7, true}, Decimal(5), "MAG1");
    EXPECT_THROW(pm::eseguiPrelievo(db(), id, letta), ERecordModificato);
    // ONLY restricts the count to rows stored in movimenti_magazzino itself, leaving out tables
    // that inherit from it.
    EXPECT_EQ(conta("SELECT count(*) FROM ONLY movimenti_magazzino WHERE codice_causale = '801'"), 0);
    pm::eseguiPrelievo(db(), id, pm::versionePrelievo(db(), id));
    EXPECT_EQ(conta("SELECT count(*) FROM ONLY movimenti_magazzino WHERE codice_causale = '801'"), 2);
    // lista() passes the current version, so this is refused because the pick is executed.
    EXPECT_THROW(lista(id, "5"), EKvaValidation);
    // The needs are still those of 4 pieces, 4 LAM and 8 VITE; for 5 pieces the sum would be 15.
    EXPECT_EQ(db().scalar<Decimal>("SELECT sum(quantita_necessaria) FROM prelievi_x_produzione_componenti"
                                   " WHERE id_prelievo = :id",
                                   {{"id", id}}),
              Decimal(12));
}

// The frame's copy of a pick read before another station generated its list
// again for 4: generating it for 3, or deleting it, is refused.
TEST_F(PrelievoMateriali, ListaOEliminazioneDiUnaCopiaSuperataRifiutate) {
    const int id = lista();
    const QVariant letta = pm::versionePrelievo(db(), id);
    lista(*altraConnessione(), id, "4");
    // Filled by hand because lista() would read a fresh version and hide the conflict.
    pm::Testata t;
    t.idPrelievo = id;
    t.versione = letta;
    t.codiceCommessa = "C1";
    t.codiceArea = "A1";
    t.magazzinoDestinazione = "WP03";
    t.quantitaProduzione = Decimal(3);
    EXPECT_THROW(pm::generaLista(db(), t, {"20"}), ERecordModificato);
    EXPECT_THROW(pm::eliminaPrelievo(db(), id, letta), ERecordModificato);
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_produzione_prelievo FROM prelievi_x_produzione"
                                   " WHERE id_prelievo = :id",
                                   {{"id", id}}),
              Decimal(4));
    // Both refusals must have closed their transaction, or the next command on this connection
    // would run inside it.
    EXPECT_FALSE(db().inTransaction());
}

TEST_F(PrelievoMateriali, RiversamentoSenzaQuantitaScriveZeroPoiLaFunzione) {
    const int id = eseguito();
    // No returned quantity was written on the line, so the confirmation has to turn its NULL into
    // 0 before the pick is marked as returned.
    pm::confermaRiversamento(db(), id, pm::versionePrelievo(db(), id));
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_riversata FROM prelievi_x_produzione_componenti_dett_mag_lot"
                                   " WHERE id_prelievo = :id",
                                   {{"id", id}}),
              Decimal(0));
    EXPECT_TRUE(db().scalar<bool>("SELECT prelievo_riversato FROM prelievi_x_produzione WHERE id_prelievo = :id",
                                  {{"id", id}}));
}

TEST_F(PrelievoMateriali, RigaDelRiversamentoELottoInAltroPrelievoAperto) {
    const int id = lista();
    pm::inserisciRiga(db(), id, {"LAM", 7, true}, Decimal(5), "MAG1");
    pm::inserisciRiga(db(), id, {"VITE", 0, false}, Decimal(2), "MAG1");
    pm::eseguiPrelievo(db(), id, pm::versionePrelievo(db(), id));
    // The second pick gets its lot 7 line before the return rows are read, so that they can report
    // it.
    const int aperto = lista();
    pm::inserisciRiga(db(), aperto, {"LAM", 7, true}, Decimal(1), "MAG1");
    const RowSet r = pm::righeRiversamento(db(), id);
    const int lam = pm::trovaRigaRiversamento(db(), r, "LT7");
    ASSERT_GE(lam, 0);
    EXPECT_TRUE(r.at(lam, "presente_in_altro_prelievo").asBoolean());
    const int vite = pm::trovaRigaRiversamento(db(), r, "ARVITE");
    ASSERT_GE(vite, 0);
    // The open pick needs VITE as well but has no line for it: the flag follows the lines, not the
    // needs.
    EXPECT_FALSE(r.at(vite, "presente_in_altro_prelievo").asBoolean());
    EXPECT_EQ(pm::trovaRigaRiversamento(db(), r, "LT999"), -1);
    // Only VITE gets a returned quantity; LAM is left without one, so the 806 movements into MAG1
    // add up to 1.
    pm::scriviRiversato(db(), r.at(vite, "id_dettaglio_prelievo").asInteger(), Decimal(1), "MAG1");
    pm::confermaRiversamento(db(), id, pm::versionePrelievo(db(), id));
    EXPECT_EQ(db().scalar<Decimal>("SELECT sum(quantita_movimento) FROM ONLY movimenti_magazzino"
                                   " WHERE codice_causale = '806' AND codice_magazzino = 'MAG1'"),
              Decimal(1));
}

// Another command on job order C1 (a recording of its components, its bill
// saved row by row, the pick dialogs' confirmation) holds its header and
// writes its component rows in an order of its own, VITE before LAM; the
// frame meanwhile executes, or returns, a pick of both, which books them on
// the same rows. The pick's command takes the job order's header after its
// own, before any row, so the two never wait on each other in a circle
// (SQLSTATE 40P01): it waits, then goes through on what the other wrote.
TEST_F(PrelievoMateriali, EsecuzioneERiversamentoAttendonoLaCommessa) {
    const auto prelevata = [this](const char* articolo) {
        return db().scalar<Decimal>("SELECT coalesce(quantita_prelevata, 0) FROM articoli_x_commessa"
                                    " WHERE codice_commessa = 'C1' AND codice_articolo = :a",
                                    {{"a", QString(articolo)}});
    };
    // Changing the note is enough to lock the row until the transaction ends, and leaves a mark
    // that can be checked afterwards.
    const auto scriviRiga = [](Connection& c, const char* articolo) {
        c.exec("UPDATE articoli_x_commessa SET note = 'altra stazione'"
               " WHERE codice_commessa = 'C1' AND codice_articolo = :a",
               {{"a", QString(articolo)}});
    };
    // Turns a caught exception into text, empty when there was none. A database error shows its
    // SQLSTATE first, so a deadlock can be told from a validation message.
    const auto testo = [](const std::exception_ptr& e) -> QString {
        if (!e) return {};
        try {
            std::rethrow_exception(e);
        } catch (const EDatabaseError& d) {
            return d.sqlState() + " " + d.messaggio();
        } catch (const EKvaError& k) {
            return k.messaggio();
        }
    };
    // The last two fields are the picked quantities expected on the job order: 2 and 4 after
    // execution, 1 and 3 once one piece of each has come back.
    struct Caso {
        const char* nome;
        bool riversamento;
        const char* lam;
        const char* vite;
    };
    for (const Caso& c : {Caso{"esecuzione", false, "2", "4"}, Caso{"riversamento", true, "1", "3"}}) {
        SCOPED_TRACE(c.nome);
        // Both cases use the same job order rows; quantities and notes left by the first would
        // falsify the checks of the second.
        db().exec("UPDATE articoli_x_commessa SET quantita_prelevata = 0, note = '' WHERE codice_commessa = 'C1'");
        const int id = lista();
        pm::inserisciRiga(db(), id, {"LAM", 7, true}, Decimal(2), "MAG1");
        pm::inserisciRiga(db(), id, {"VITE", 0, false}, Decimal(4), "MAG1");
        if (c.riversamento) {
            pm::eseguiPrelievo(db(), id, pm::versionePrelievo(db(), id));
            const RowSet r = pm::righeRiversamento(db(), id);
            for (int i = 0; i < r.rowCount(); ++i)
                pm::scriviRiversato(db(), r.at(i, "id_dettaglio_prelievo").asInteger(), Decimal(1), "MAG1");
        }
        // Read before the other station starts. The wait must not make it stale, since the other
        // station writes on the job order and not on the pick.
        const QVariant versione = pm::versionePrelievo(db(), id);

        // Two more connections are needed: one holds the locks, the other watches, because db() is
        // busy in the thread while it waits.
        auto stazione = altraConnessione();
        auto osservatore = altraConnessione();
        std::exception_ptr erroreAltra;
        UnitOfWork altra(*stazione);
        commesse::TipoCommessa.bloccaSenzaCopia(*stazione, QVariant(QString("C1")));
        // VITE is now locked. A pick that booked LAM first without waiting for the header would
        // then stop at VITE, while this station stopped at LAM: the circle to be avoided.
        scriviRiga(*stazione, "VITE");

        // Asked before the thread starts, because from then until the join the connection belongs
        // to the thread.
        const int pid = db().scalar<int>("SELECT pg_backend_pid()");
        std::exception_ptr errore;
        std::thread nostra([&] {
            // An exception that left the thread's function would end the whole program, so it is
            // kept and examined after the join.
            try {
                if (c.riversamento) pm::confermaRiversamento(db(), id, versione);
                else pm::eseguiPrelievo(db(), id, versione);
            } catch (...) {
                errore = std::current_exception();
            }
        });
        // LAM is written only after our session has been seen waiting, which fixes the order of
        // the two commands. EXPECT rather than ASSERT: returning here would destroy a thread not
        // yet joined and end the program.
        EXPECT_TRUE(sessioneInAttesa(*osservatore, pid));
        // For the same reason a failure of the other station is kept until the thread has been
        // joined.
        try {
            scriviRiga(*stazione, "LAM");
            altra.commit();
        } catch (...) {
            erroreAltra = std::current_exception();
        }
        // After the join, errore and db() can be used again from this thread.
        nostra.join();
        EXPECT_EQ(testo(errore).toStdString(), "");
        EXPECT_EQ(testo(erroreAltra).toStdString(), "");
        EXPECT_FALSE(db().inTransaction());
        EXPECT_EQ(prelevata("LAM"), Decimal(c.lam));
        EXPECT_EQ(prelevata("VITE"), Decimal(c.vite));
        // Both notes are still there, so booking the pick did not write over the other station's
        // changes.
        EXPECT_EQ(conta("SELECT count(*) FROM articoli_x_commessa WHERE codice_commessa = 'C1'"
                        " AND note = 'altra stazione'"),
                  2);
    }
}
