/*
 * Runs the internal-movement functions against a test database: testata() and voce() build a
 * header and a line, aggiungi() checks the line and puts it into a RowSet, salva writes header and
 * stock movements, and carica or plain SQL reads them back. salva also fills in the header object
 * it is given, so later calls to salva or elimina must receive that same object or one loaded by
 * carica. The concurrency tests open further connections to play another station and expect a
 * stale header to be refused with ERecordModificato. After a refusal they check that the stored
 * movements are still those of whoever wrote last.
 */
#include "db/Errors.h"
#include "stock/MovimentiInterni.h"
#include "support/DbTest.h"
#include "stock/MovimentiInterniTestComune.h"
#include "support/SessioneInAttesa.h"
#include <gtest/gtest.h>
#include <thread>

namespace mi = movimenti_interni;

namespace {

// Warehouses A, B, C; a transfer "TR", a load "CA", an unload "SC"; an
// untraced article ART (costs without revision), a traced one LOT and a
// serial-numbered one SNA with serial 1 in stock and 2 delivered; operator 7.
class MovimentiInterniTest : public DbTest {
protected:
    // The base SetUp comes first because the script already needs db(). TR has a null
    // carico_scarico and is a transfer through contropartita alone. Both costs of ART end in a 5
    // at the fifth decimal, which makes rounding to four places a tie.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino, determina_giacenza) VALUES"
            "  ('A', 'Mag A', true), ('B', 'Mag B', true), ('C', 'Mag C', true);"
            "INSERT INTO causali (codice_causale, descrizione_causale, carico_scarico, contropartita) VALUES"
            "  ('TR', 'Trasferimento', NULL, true), ('CA', 'Carico', 'C', false), ('SC', 'Scarico', 'S', false);"
            "INSERT INTO classi_articolo (codice_classe_articolo, nome_classe_articolo, id_tipo_classe_articolo,"
            "  tracciabile, genera_sn) VALUES ('TRC', 'Tracciati', 0, true, false), ('SNC', 'Seriali', 0, true, true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura)"
            "  VALUES ('ART', 'Vite', 'MP', 'PZ'), ('LOT', 'Lamiera', 'TRC', 'PZ'), ('SNA', 'Motore', 'SNC', 'PZ');"
            "INSERT INTO costi_x_articolo (codice_articolo, revisione_articolo, costo_standard_mp, costo_ultimo_mp)"
            "  VALUES ('ART', -1, 1.23445, 2.00015);"
            "INSERT INTO sn (codice_articolo, sn, consegnato) VALUES ('SNA', 1, false), ('SNA', 2, true);"
            "INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore, in_servizio)"
            "  VALUES (7, 'Rossi', 'Anna', true);");
    }

    // The causal is read from the database, so its type comes from the causali row and not from
    // the test. The id is left unset, which makes the first salva create a header, and the fixed
    // time lets tests compare dates for equality.
    mi::Testata testata(const QString& causale) {
        mi::Testata t;
        t.causale = mi::leggiCausale(db(), causale);
        t.idOperatore = 7;
        t.dataEOra = QDateTime(QDate(2026, 3, 2), QTime(10, 30));
        t.note = "prova";
        return t;
    }

    // Quantities are given unsigned; the sign comes from the causal when the line is saved. Omit
    // the last argument for loads and unloads. Revision, lot, serial and the traced flag keep
    // their defaults, so tests that need them set them afterwards.
    static mi::VoceRiga voce(const QString& articolo, const char* quantita, const QString& da, const QString& a = {}) {
        mi::VoceRiga v;
        v.codiceArticolo = articolo;
        v.quantita = Decimal(quantita);
        v.dalMagazzino = da;
        v.alMagazzino = a;
        return v;
    }

    // Checking first makes a badly built line fail here and not later inside salva. With -1 as the
    // index, successive calls add successive rows.
    void aggiungi(RowSet& righe, const mi::Testata& t, const mi::VoceRiga& v) {
        mi::controllaRiga(db(), t, v);
        mi::aggiungiRiga(db(), righe, -1, t, v, "descr", "PZ");
    }

    // Gives an empty string when the header has no movements, which is how the deletion test
    // recognises that they are gone.
    std::string movimenti(int id) { return movimentiScritti(db(), id); }

    int contaTestate() { return db().scalar<int>("SELECT count(*) FROM movimenti_interni"); }
};

// One row of the RowSet becomes two stock movements with the same row number: 5 from A to B is
// stored as -5 in A and 5 in B, both at row 1.
TEST_F(MovimentiInterniTest, TrasferimentiInCoppieRicaricatiERinumerati) {
    mi::Testata t = testata("TR");
    RowSet righe = mi::righeVuote();
    aggiungi(righe, t, voce("ART", "5", "A", "B"));
    aggiungi(righe, t, voce("ART", "2", "A", "C"));
    const int id = mi::salva(db(), t, righe);

    // salva reports back through its argument: the header now carries its id and counts as saved,
    // which is what turns a later salva into an update.
    EXPECT_EQ(t.idMovimento, id);
    EXPECT_TRUE(t.salvata);
    EXPECT_EQ(movimenti(id), "A:-5@1 B:5@1 A:-2@2 C:2@2");
    const RowSet h = db().query("SELECT movimento_manuale, note, data_e_ora, nome_utente FROM movimenti_interni"
                                " WHERE id_movimento_interno = :id",
                                {{"id", id}});
    // A fatal assertion, since the reads of row 0 below make no sense without exactly one row.
    ASSERT_EQ(h.rowCount(), 1);
    EXPECT_TRUE(h.at(0, "movimento_manuale").asBoolean());
    EXPECT_EQ(h.at(0, "note").asString(), "prova");
    EXPECT_EQ(h.at(0, "data_e_ora").asDateTime(), t.dataEOra);
    EXPECT_FALSE(h.at(0, "nome_utente").asString().isEmpty());
    // Costs to four decimals, ties to even; the operator and causal of the header.
    const RowSet m = db().query("SELECT DISTINCT costo_standard_mp, costo_ultimo_mp, id_operatore, codice_causale,"
                                " data_e_ora FROM movimenti_magazzino WHERE id_movimento_interno = :id",
                                {{"id", id}});
    // DISTINCT folds the four movements into one row only if they agree on costs, operator, causal
    // and time, so this single count covers both lines and both halves of each pair.
    ASSERT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.at(0, "costo_standard_mp").asDecimal().toString(), "1.2344");
    EXPECT_EQ(m.at(0, "costo_ultimo_mp").asDecimal().toString(), "2.0002");
    EXPECT_EQ(m.at(0, "id_operatore").asInteger(), 7);
    EXPECT_EQ(m.at(0, "codice_causale").asString(), "TR");
    EXPECT_EQ(m.at(0, "data_e_ora").asDateTime(), t.dataEOra);

    // Loading reverses the split: each pair comes back as one row with source, destination and a
    // positive quantity, so four movements give two rows.
    mi::Movimento letto = mi::carica(db(), id);
    ASSERT_EQ(letto.righe.rowCount(), 2);
    EXPECT_EQ(letto.testata.causale.tipo, mi::TipoCausale::Trasferimento);
    EXPECT_EQ(letto.testata.idOperatore.toInt(), 7);
    EXPECT_EQ(letto.testata.note, "prova");
    const QStringList attese = {"A>B 5", "A>C 2"};
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(letto.righe.at(r, "codice_magazzino").asString() + ">" +
                      letto.righe.at(r, "magazzino_destinazione").asString() + " " +
                      letto.righe.at(r, "quantita_movimento").asDecimal().normalized().toString(),
                  attese[r]);

    // Saved again without its first row: same header, rows numbered from 1.
    letto.righe.deleteRow(0);
    // The loaded header carries its id, so the save replaces the old movements instead of adding
    // to them. The surviving line was row 2 and becomes row 1: A:-2@2 turns into A:-2@1.
    EXPECT_EQ(mi::salva(db(), letto.testata, letto.righe), id);
    EXPECT_EQ(movimenti(id), "A:-2@1 C:2@1");
    EXPECT_EQ(contaTestate(), 1);
}

// The typed quantity is 3 both times. CA stores it as 3 and SC as -3, and neither writes a second
// movement in another warehouse.
TEST_F(MovimentiInterniTest, CaricoEScaricoConIlSegnoDellaCausale) {
    for (auto [causale, atteso] : {std::pair{"CA", "A:3@1"}, {"SC", "A:-3@1"}}) {
        mi::Testata t = testata(causale);
        RowSet righe = mi::righeVuote();
        aggiungi(righe, t, voce("ART", "3", "A"));
        const int id = mi::salva(db(), t, righe);
        EXPECT_EQ(movimenti(id), atteso) << causale;
        const mi::Movimento letto = mi::carica(db(), id);
        ASSERT_EQ(letto.righe.rowCount(), 1) << causale;
        // The sign is taken off again on loading: the unload stored as -3 is shown as 3, so saving
        // it once more would not flip it.
        EXPECT_EQ(letto.righe.at(0, "quantita_movimento").asDecimal(), Decimal(3)) << causale;
        // Tests for a real null, which an empty warehouse code would not satisfy.
        EXPECT_TRUE(letto.righe.value(0, "magazzino_destinazione").isNull()) << causale;
    }
}

// Each case spoils a valid transfer of 5 ART from A to B and expects one exact message. Where two
// things are wrong at once, the message shows which check runs first.
TEST_F(MovimentiInterniTest, ControlliDellaRigaInOrdine) {
    // modifica receives the header and line of its own case by reference and damages them in
    // place.
    struct Caso {
        const char* nome;
        std::function<void(mi::Testata&, mi::VoceRiga&)> modifica;
        const char* messaggio;
    };
    // The operator and same-warehouse cases also set the quantity to 0, so they pass only while
    // those checks precede the quantity check. The traced cases set tracciabile by hand because
    // voce does not. Serial 9 is missing from sn, while serial 2 is there but marked as delivered.
    const std::vector<Caso> casi = {
        {"causale", [](auto& t, auto&) { t.causale = {}; }, "Inserire la causale del movimento"},
        {"operatore", [](auto& t, auto& v) { t.idOperatore = QVariant(); v.quantita = 0; },
         "Inserire l' operatore che sta effettuando il movimento"},
        {"data", [](auto& t, auto&) { t.dataEOra = {}; }, "Inserire la data del movimento"},
        {"provenienza", [](auto&, auto& v) { v.dalMagazzino.clear(); },
         "Inserire il magazzino di provenienza che sta effettuando il movimento"},
        {"destinazione", [](auto&, auto& v) { v.alMagazzino.clear(); },
         "Inserire il magazzino di destinazione che sta effettuando il movimento"},
        {"uguali", [](auto&, auto& v) { v.alMagazzino = "A"; v.quantita = 0; },
         "Il magazzino di provenienza non può essere uguale a quello di destinazione"},
        {"articolo", [](auto&, auto& v) { v.codiceArticolo.clear(); },
         "Leggere il codice a barre o inserire il codice articolo"},
        {"quantita", [](auto&, auto& v) { v.quantita = 0; },
         "La quantità dell'articolo da movimentare non può essere nulla"},
        {"tracciato", [](auto&, auto& v) { v.codiceArticolo = "LOT"; v.tracciabile = true; },
         "Errore: inserire SN o lotto per il codice articolo selezionato"},
        {"sn ignoto", [](auto&, auto& v) { v.codiceArticolo = "SNA"; v.tracciabile = true; v.sn = "9"; },
         "Errore: codice articolo e SN non congrui"},
        {"sn consegnato", [](auto&, auto& v) { v.codiceArticolo = "SNA"; v.tracciabile = true; v.sn = "2"; },
         "Errore: SN già consegnato"},
    };
    // Header and line are rebuilt on each pass, so the damage of one case cannot leak into the
    // next.
    for (const Caso& c : casi) {
        mi::Testata t = testata("TR");
        mi::VoceRiga v = voce("ART", "5", "A", "B");
        c.modifica(t, v);
        try {
            mi::controllaRiga(db(), t, v);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.nome << ": nessun errore";
        } catch (const EKvaValidation& e) {
            // Some messages contain accented letters, hence the explicit conversion from UTF-8
            // before comparing.
            EXPECT_EQ(e.messaggio(), QString::fromUtf8(c.messaggio)) << c.nome;
        }
    }
    // Accepted: a traced article with a lot, a serial in stock, an untraced one with neither.
    mi::Testata t = testata("SC");
    // SetUp inserts no lot 12, and the line is accepted all the same: here it is enough that a lot
    // is given. The causal SC also shows that an unload needs no destination.
    mi::VoceRiga conLotto = voce("LOT", "1", "A");
    conLotto.tracciabile = true;
    conLotto.lotto = "12";
    mi::VoceRiga conSn = voce("SNA", "1", "A");
    conSn.tracciabile = true;
    conSn.sn = "1";
    for (const mi::VoceRiga& v : {conLotto, conSn, voce("ART", "0.5", "A")})
        EXPECT_NO_THROW(mi::controllaRiga(db(), t, v)) << v.codiceArticolo.toStdString();
}

// The other tests accept ART without a revision. Once distinta_base has rows for the article, the
// same line is refused until a revision is set.
TEST_F(MovimentiInterniTest, RevisioneRichiestaConDistinta) {
    db().exec("INSERT INTO distinta_base (codice_articolo, revisione_articolo) VALUES ('ART', 3), ('ART', 1)");
    mi::Testata t = testata("SC");
    mi::VoceRiga v = voce("ART", "1", "A");
    try {
        mi::controllaRiga(db(), t, v);
        ADD_FAILURE() << "revisione non richiesta";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), "Errore: inserire la revisione dell'articolo");
    }
    // List equality depends on order, so revision 3 must come before revision 1.
    EXPECT_EQ(mi::revisioniArticolo(db(), "ART"), (QList<int>{3, 1}));
    v.revisione = 3;
    EXPECT_NO_THROW(mi::controllaRiga(db(), t, v));
}

// One valid and one invalid line are saved together, to show that salva refuses the whole movement
// and not just the bad line.
TEST_F(MovimentiInterniTest, MagazziniErratiNonScriveNulla) {
    mi::Testata t = testata("TR");
    RowSet righe = mi::righeVuote();
    aggiungi(righe, t, voce("ART", "5", "A", "B"));
    // Calls aggiungiRiga directly, because aggiungi would stop at controllaRiga and the faulty
    // line would never reach salva.
    mi::aggiungiRiga(db(), righe, -1, t, voce("ART", "1", "A"), "descr", "PZ");   // no destination
    try {
        mi::salva(db(), t, righe);
        ADD_FAILURE() << "salvato";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), "Errore: Magazzini errati");
    }
    // salva leaves its verdict in the caller's rows: 1 for the line that passed, 2 for the one
    // with wrong warehouses.
    EXPECT_EQ(righe.at(0, "controllo").asInteger(), 1);
    EXPECT_EQ(righe.at(1, "controllo").asInteger(), 2);
    // Neither the header nor the valid first line was stored, and the header object still counts
    // as unsaved.
    EXPECT_EQ(contaTestate(), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_magazzino"), 0);
    EXPECT_FALSE(t.salvata);
}

// Makes the database fail in the middle of a re-save, to check that header and movements are
// rolled back together.
TEST_F(MovimentiInterniTest, SalvataggioFallitoLasciaIMovimentiDiPrima) {
    mi::Testata t = testata("SC");
    RowSet righe = mi::righeVuote();
    aggiungi(righe, t, voce("ART", "4", "A"));
    const int id = mi::salva(db(), t, righe);
    // The constraint is added after the first save, whose -4 satisfies it. The unload of 99 below
    // is stored as -99 and violates it.
    db().exec("ALTER TABLE movimenti_magazzino ADD CONSTRAINT ck_prova CHECK (quantita_movimento <> -99)");

    mi::Movimento letto = mi::carica(db(), id);
    letto.testata.note = "cambiata";
    aggiungi(letto.righe, letto.testata, voce("ART", "99", "B"));
    EXPECT_THROW(mi::salva(db(), letto.testata, letto.righe), EDatabaseError);
    // The old movement and the old note both survive, and the connection is left outside a
    // transaction, ready for further use.
    EXPECT_EQ(movimenti(id), "A:-4@1");
    EXPECT_EQ(db().scalar<QString>("SELECT note FROM movimenti_interni"), "prova");
    EXPECT_FALSE(db().inTransaction());
}

// The header object still says it is saved while its row is gone. salva has to notice this and
// must not report success.
TEST_F(MovimentiInterniTest, TestataEliminataDaAltriNonSembraSalvata) {
    mi::Testata t = testata("SC");
    RowSet righe = mi::righeVuote();
    aggiungi(righe, t, voce("ART", "4", "A"));
    const int id = mi::salva(db(), t, righe);
    // Deleting the header row by plain SQL leaves its movements in place, which is why the last
    // check still finds A:-4@1.
    altraConnessione()->exec("DELETE FROM movimenti_interni WHERE id_movimento_interno = :id", {{"id", id}});
    EXPECT_THROW(mi::salva(db(), t, righe), ERecordModificato);
    EXPECT_EQ(movimenti(id), "A:-4@1");
}

// elimina returns the id of the manual movement to show next, or 0 when none is left.
TEST_F(MovimentiInterniTest, EliminaPortaSullUltimoManuale) {
    // Returns the header as salva filled it in, with the id that elimina needs.
    auto salvaUno = [&] {
        mi::Testata t = testata("CA");
        RowSet righe = mi::righeVuote();
        aggiungi(righe, t, voce("ART", "1", "A"));
        mi::salva(db(), t, righe);
        return t;
    };
    const mi::Testata primo = salvaUno();
    const mi::Testata secondo = salvaUno();
    const mi::Testata terzo = salvaUno();
    // This id is higher than the three manual ones, so a plain maximum over the headers would
    // return it. The expected results below skip it.
    const int automatico = db().scalar<int>("SELECT get_next_id_movimento()");   // not manual
    ASSERT_GT(automatico, terzo.idMovimento);

    EXPECT_EQ(mi::elimina(db(), terzo), secondo.idMovimento);
    EXPECT_EQ(movimenti(terzo.idMovimento), "");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_interni WHERE id_movimento_interno = :id",
                               {{"id", terzo.idMovimento}}),
              0);
    EXPECT_EQ(mi::elimina(db(), secondo), primo.idMovimento);
    EXPECT_EQ(mi::elimina(db(), primo), 0);
}

// The window still shows the movement as it read it; another station has
// since deleted it, or saved it again.
TEST_F(MovimentiInterniTest, EliminaRifiutataSeLaTestataNonEQuellaLetta) {
    // altraStazione is the statement the other connection runs between the save and the attempted
    // delete.
    struct Caso { const char* nome; SqlLetterale altraStazione; };
    for (const Caso& c :
         {Caso{"eliminata", "DELETE FROM movimenti_interni WHERE id_movimento_interno = :id"},
          Caso{"risalvata", "UPDATE movimenti_interni SET note = 'altra' WHERE id_movimento_interno = :id"}}) {
        mi::Testata t = testata("CA");
        RowSet righe = mi::righeVuote();
        aggiungi(righe, t, voce("ART", "3", "A"));
        mi::salva(db(), t, righe);
        altraConnessione()->exec(c.altraStazione, {{"id", t.idMovimento}});
        // The second case changes just the note and no movement, so a difference in the header
        // alone is enough for elimina to refuse.
        EXPECT_THROW(mi::elimina(db(), t), ERecordModificato) << c.nome;
        // The movements are untouched in both cases, even where the header itself is already gone.
        EXPECT_EQ(movimenti(t.idMovimento), "A:3@1") << c.nome;
        EXPECT_FALSE(db().inTransaction());
    }
}

// "&Elimina" while another station saves the same movement again with +7: the
// delete waits for that save and then refuses, so the +7 keeps its header.
TEST_F(MovimentiInterniTest, EliminaContemporaneaAUnRisalvataggio) {
    // Three connections take part: stazione re-saves, db() deletes, and semaforo holds the lock
    // that stops the save halfway and also watches who is waiting. The order is forced by
    // observing the waits, with no reliance on timing.
    mi::Testata t = testata("CA");
    RowSet righe = mi::righeVuote();
    aggiungi(righe, t, voce("ART", "3", "A"));
    const int id = mi::salva(db(), t, righe);

    auto stazione = altraConnessione();
    mi::Movimento risalvato = mi::carica(*stazione, id);
    risalvato.righe.setValue(0, "quantita_movimento", QVariant::fromValue(Decimal(7)));
    // The re-save stops after writing its +7, before its commit, while the
    // semaphore is held.
    auto semaforo = altraConnessione();
    // A session-level lock, kept until the explicit unlock below. The trigger asks for the same
    // key at transaction level, so the save blocks there and gives the key back when its
    // transaction ends.
    semaforo->exec("SELECT pg_advisory_lock(4901)");
    // Created after the first save, which would otherwise block on the semaphore as well.
    db().execScript("CREATE FUNCTION attendi_semaforo() RETURNS trigger LANGUAGE plpgsql AS $$"
                    " BEGIN PERFORM pg_advisory_xact_lock(4901); RETURN NEW; END $$;"
                    "CREATE TRIGGER tr_semaforo AFTER INSERT ON movimenti_magazzino"
                    "  FOR EACH ROW EXECUTE FUNCTION attendi_semaforo();");
    // Both process ids are read now, because once the threads run each connection is busy with a
    // blocked statement and cannot answer.
    const int pidStazione = stazione->scalar<int>("SELECT pg_backend_pid()");
    const int pidFinestra = db().scalar<int>("SELECT pg_backend_pid()");
    // An exception leaving a thread function would end the process, so each thread stores its own
    // here for the main thread to examine after the join.
    std::exception_ptr erroreSalva, erroreElimina;
    std::thread salvataggio([&] {
        try {
            mi::salva(*stazione, risalvato.testata, risalvato.righe);
        } catch (...) {
            erroreSalva = std::current_exception();
        }
    });
    std::thread eliminazione;
    bool finestraInAttesa = false;
    // The delete starts only once the save is seen waiting. By then the +7 is written but not
    // committed, which is the moment under test.
    if (sessioneInAttesa(*semaforo, pidStazione)) {
        eliminazione = std::thread([&] {
            try {
                mi::elimina(db(), t);
            } catch (...) {
                erroreElimina = std::current_exception();
            }
        });
        finestraInAttesa = sessioneInAttesa(*semaforo, pidFinestra);
    }
    // The lock is released and both threads are joined before any fatal assertion. Returning
    // earlier would destroy a running std::thread, which terminates the program, and the save
    // would stay blocked.
    semaforo->exec("SELECT pg_advisory_unlock(4901)");
    salvataggio.join();
    // The thread object is empty if the save was never seen waiting, and joining an empty one
    // would throw.
    if (eliminazione.joinable()) eliminazione.join();
    ASSERT_TRUE(finestraInAttesa);
    // An unexpected error in the save fails the test with its own message.
    if (erroreSalva) std::rethrow_exception(erroreSalva);
    ASSERT_TRUE(erroreElimina) << "eliminato insieme al risalvataggio";
    EXPECT_THROW(std::rethrow_exception(erroreElimina), ERecordModificato);

    EXPECT_EQ(movimenti(id), "A:7@1");
    // Counts movements whose header no longer exists; a delete that slipped past the save would
    // leave the +7 here.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_magazzino m WHERE NOT EXISTS (SELECT 1"
                               " FROM movimenti_interni i WHERE i.id_movimento_interno = m.id_movimento_interno)"),
              0);
}

// A transfer of 10 that another station corrected to 4: the window that read
// it before the correction saves its note and would write the 10 back.
TEST_F(MovimentiInterniTest, CopiaSuperataNonRiportaIndietroLaCorrezione) {
    mi::Testata t = testata("TR");
    RowSet righe = mi::righeVuote();
    aggiungi(righe, t, voce("ART", "10", "A", "B"));
    const int id = mi::salva(db(), t, righe);
    // This copy is read before the correction and still holds 10 when it is saved at the end.
    mi::Movimento finestra = mi::carica(db(), id);

    auto stazione = altraConnessione();
    mi::Movimento corretto = mi::carica(*stazione, id);
    corretto.righe.setValue(0, "quantita_movimento", QVariant::fromValue(Decimal(4)));
    mi::salva(*stazione, corretto.testata, corretto.righe);
    ASSERT_EQ(movimenti(id), "A:-4@1 B:4@1");

    finestra.testata.note = "nota";
    // Only the note was changed in the window, but salva writes the lines as well, so accepting it
    // would turn the 4 back into 10. The whole save is refused, note included.
    EXPECT_THROW(mi::salva(db(), finestra.testata, finestra.righe), ERecordModificato);
    EXPECT_EQ(movimenti(id), "A:-4@1 B:4@1");
    EXPECT_EQ(db().scalar<QString>("SELECT note FROM movimenti_interni WHERE id_movimento_interno = :id", {{"id", id}}),
              "prova");
    EXPECT_FALSE(db().inTransaction());
}

// The window saves while another station's save of the same movement holds
// its header: it waits, then finds the movement changed and writes nothing.
TEST_F(MovimentiInterniTest, SalvataggioInAttesaDiUnAltroRifiutato) {
    // Unlike the previous test, the other station has not committed yet when the window starts to
    // save, so the change can only be noticed after waiting.
    mi::Testata t = testata("TR");
    RowSet righe = mi::righeVuote();
    aggiungi(righe, t, voce("ART", "10", "A", "B"));
    const int id = mi::salva(db(), t, righe);
    mi::Movimento finestra = mi::carica(db(), id);
    finestra.testata.note = "nota";

    auto stazione = altraConnessione();
    auto osservatore = altraConnessione();
    UnitOfWork altra(*stazione);
    stazione->exec("UPDATE movimenti_interni SET note = 'altra' WHERE id_movimento_interno = :id", {{"id", id}});
    // sign() keeps the direction of each half: -10 becomes -4 and 10 becomes 4.
    stazione->exec("UPDATE movimenti_magazzino SET quantita_movimento = sign(quantita_movimento) * 4"
                   " WHERE id_movimento_interno = :id",
                   {{"id", id}});
    // The observer is a third connection because db() is blocked in the save and stazione holds
    // the open transaction.
    const DopoLAltraStazione esito =
        dopoLAltraStazione(db(), *osservatore, altra, [&] { mi::salva(db(), finestra.testata, finestra.righe); });
    // Without this check the test could also pass if the save had simply started after the commit.
    EXPECT_TRUE(esito.inAttesa);
    ASSERT_TRUE(esito.errore) << "salvata sopra il salvataggio dell'altra stazione";
    EXPECT_THROW(std::rethrow_exception(esito.errore), ERecordModificato);
    EXPECT_EQ(movimenti(id), "A:-4@1 B:4@1");
}

// The program's logins only belong to its group: they own none of the tables.
TEST_F(MovimentiInterniTest, SalvaEdEliminaConUnRuoloDelGruppo) {
    // PostgreSQL roles belong to the whole server and not to one database, so the database name
    // keeps this one distinct from those of other test databases.
    const QString ruolo = "r_" + nomeDatabase();
    db().exec(SqlDinamico(QString("CREATE ROLE %1 NOLOGIN IN ROLE kanvatra_utenti").arg(ruolo)));
    // From here the statements on this connection run with the rights of the new role, until RESET
    // ROLE.
    db().exec(SqlDinamico(QString("SET ROLE %1").arg(ruolo)));
    mi::Testata t = testata("TR");
    RowSet righe = mi::righeVuote();
    aggiungi(righe, t, voce("ART", "5", "A", "B"));
    const int id = mi::salva(db(), t, righe);
    EXPECT_EQ(movimenti(id), "A:-5@1 B:5@1");
    // The same header object is saved twice and then deleted, so salva must leave it current after
    // each save; otherwise the next call would see it as stale.
    EXPECT_EQ(mi::salva(db(), t, righe), id);
    EXPECT_EQ(mi::elimina(db(), t), 0);
    // The role has to be given up first, since PostgreSQL does not drop the role in use. Dropping
    // it matters because it would outlive the test database.
    db().exec("RESET ROLE");
    db().exec(SqlDinamico(QString("DROP ROLE %1").arg(ruolo)));
    EXPECT_EQ(contaTestate(), 0);
}

// With a comma present, dots are thousands separators: "1.234,5" is 1234.5. Without one, a dot is
// the decimal point: "2.25" stays 2.25. Empty text counts as a valid zero, while letters are
// refused.
TEST(MovimentiInterniRegole, QuantitaDigitata) {
    struct Caso { const char* testo; bool ok; const char* valore; };
    for (auto [testo, ok, valore] : {Caso{"1,5", true, "1.5"}, {"1.234,5", true, "1234.5"}, {"2.25", true, "2.25"},
                                     {"", true, "0"}, {"abc", false, ""}}) {
        Decimal d;
        EXPECT_EQ(mi::leggiQuantita(testo, d), ok) << testo;
        // The value is compared only after a successful read; the refused case has no number to
        // compare with.
        if (ok) {
            EXPECT_EQ(d, Decimal(valore)) << testo;
        }
    }
}

}  // namespace
