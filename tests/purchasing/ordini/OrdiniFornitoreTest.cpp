/*
 * Checks how supplier orders are saved, numbered, deleted and listed, against the test database.
 * Save tests take an unsaved order from nuovoOrdine(), alter its rows and hand it to of::salva,
 * then count what reached the tables with conta(). Deletion and registry tests insert their orders
 * by SQL instead, to get the line states they need. The number is drawn inside the save from a
 * counter for the year, so a refused or failed save must leave both the tables and the counter as
 * they were. One test runs two saves on separate connections and uses an advisory lock to fix
 * their order.
 */
#include "core/RegistroSpalla.h"
#include "db/Errors.h"
#include "purchasing/ordini/OrdiniFornitore.h"
#include "purchasing/ordini/RigheOrdineFornitore.h"
#include "support/DbTest.h"
#include "support/SessioneInAttesa.h"
#include <gtest/gtest.h>
#include <thread>

namespace of = ordini_fornitore;
namespace rof = righe_ordine_fornitore;

namespace {

// SetUp inserts only article A1 and supplier F1, with no orders, so counts start from zero and the
// first number drawn for 2025 ends in 00001.
class OrdiniFornitoreTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_unita_misura)"
            "  VALUES ('A1', 'Vite M6', 'PZ');"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore, soggetto_attivo)"
            "  VALUES ('F1', 'Fornitore Uno', true, true);");
    }

    // A new order of F1 dated 2025-03-10 with one line of A1 x 5.
    DatiOrdineFornitore nuovoOrdine() {
        // The header is filled before the line is added, because nuovaRiga gives the line the
        // header's delivery date. The order comes back unsaved and with a provisional id;
        // of::salva assigns the real one.
        DatiOrdineFornitore d;
        of::nuovo(db(), d, QDate(2025, 3, 10));
        d.testata.setValue(0, "codice_soggetto", "F1");
        d.testata.setValue(0, "data_consegna_prevista", QDate(2025, 4, 1));
        const int r = rof::nuovaRiga(d, QDateTime(QDate(2025, 3, 10), QTime(9, 0)));
        rof::ImpostaArticoloRiga(db(), d, r, "A1", {});
        d.righe.setValue(r, "quantita", 5);
        rof::postaRiga(d, r);
        return d;
    }
    // Returns an empty text when the save succeeds, so a case that expects a refusal fails if the
    // order gets stored.
    QString messaggioSalva(DatiOrdineFornitore& d) {
        try {
            of::salva(db(), d);
        } catch (const EKvaError& e) {
            return e.messaggio();
        }
        return {};
    }
    // Reads through the test's own connection, so work that another connection has not committed
    // is not counted.
    int conta(const TestoSql& sql) { return db().scalar<int>(sql); }
};

// The checks of the save come before anything is written or numbered.
TEST_F(OrdiniFornitoreTest, SalvataggioRifiutatoSenzaScrivereNulla) {
    // Each case spoils an otherwise valid order in one way and names the message that must result.
    struct Caso {
        const char* nome;
        std::function<void(DatiOrdineFornitore&)> prepara;
        QString messaggio;
    };
    const Caso casi[] = {
        {"senza righe", [](DatiOrdineFornitore& d) { d.righe.deleteRow(0); },
         "Attenzione! Impossibile salvare l'Ordine senza righe"},
        {"articolo nullo", [](DatiOrdineFornitore& d) { d.righe.setValue(0, "codice_articolo", QVariant()); },
         "Errore: Impossibile salvare l'Ordine con righe aventi codice articolo nullo"},
        {"quantità zero alla seconda riga",
         [](DatiOrdineFornitore& d) {
             // The first line keeps its valid quantity of 5, so the number 2 in the message must
             // point at the line added here, counting from 1.
             const int r = rof::nuovaRiga(d, QDateTime::currentDateTime());
             d.righe.setValue(r, "codice_articolo", "A1");
             d.righe.setValue(r, "quantita", 0);
         },
         "Errore: Quantità per articolo non valida nella riga:2"},
    };
    for (const Caso& c : casi) {
        // A fresh order for each case, so the damage done by one does not carry over to the next.
        DatiOrdineFornitore d = nuovoOrdine();
        c.prepara(d);
        EXPECT_EQ(messaggioSalva(d), c.messaggio) << c.nome;
        EXPECT_EQ(conta("SELECT count(*) FROM ordini_fornitori"), 0) << c.nome;
        // The counter must not have moved either: a refused save uses up no number. The coalesce
        // covers a counter table with no rows.
        EXPECT_EQ(conta("SELECT coalesce(max(id_ordine_fornitore), 0) FROM parametri_contatori"), 0) << c.nome;
    }
}

TEST_F(OrdiniFornitoreTest, NumeroDellAnnoDellOrdineSuTestataERigheInUnSoloSalvataggio) {
    DatiOrdineFornitore d = nuovoOrdine();
    const QVariant id = of::salva(db(), d);
    // The number is the order's year followed by five digits: 2025 and 00001. The year comes from
    // the order date given to of::nuovo, 2025-03-10, not from the day the test runs.
    EXPECT_EQ(id.toInt(), 202500001);
    // The save also writes the final id back into `d`, so the next save of the same object updates
    // the order instead of adding another.
    EXPECT_EQ(d.id().toInt(), 202500001);
    EXPECT_EQ(conta("SELECT count(*) FROM ordini_fornitori WHERE id_ordine_fornitore = 202500001"), 1);
    // The test never sets state 9 or brand ND: a new line has them by default. Its rif_riga is its
    // own number, as it was not split from another line.
    EXPECT_EQ(conta("SELECT count(*) FROM ordini_fornitori_righe WHERE id_ordine_fornitore = 202500001"
                    " AND numero_riga = 1 AND rif_riga = 1 AND stato_riga = 9 AND codice_marca = 'ND'"),
              1);
    // The supplier's article row of the line's brand is brought in step in the same save.
    EXPECT_EQ(conta("SELECT count(*) FROM articoli_x_fornitore WHERE codice_soggetto = 'F1'"
                    " AND codice_articolo = 'A1' AND codice_marca = 'ND'"),
              1);
    // A second save of the same order writes nothing twice.
    d.testata.setValue(0, "note", "nota");
    EXPECT_EQ(of::salva(db(), d).toInt(), 202500001);
    EXPECT_EQ(conta("SELECT count(*) FROM ordini_fornitori"), 1);

    DatiOrdineFornitore altro = nuovoOrdine();
    // The second save of the first order drew no number, so this one gets the next, 00002.
    EXPECT_EQ(of::salva(db(), altro).toInt(), 202500002);
}

// Two stations save orders of the same new article at once: the second
// waits on the brand and supplier rows the first is writing, then keeps
// them; both orders are stored and each row exists once.
TEST_F(OrdiniFornitoreTest, DueOrdiniDelloStessoArticoloInsieme) {
    // The first station stops after its brand row, before its supplier row,
    // until the test lets it go.
    db().execScript("CREATE FUNCTION test_trattieni() RETURNS trigger LANGUAGE plpgsql AS"
                    " $$ BEGIN PERFORM pg_advisory_xact_lock_shared(88); RETURN NULL; END $$;"
                    "CREATE TRIGGER test_trattieni BEFORE INSERT ON articoli_x_fornitore"
                    " FOR EACH STATEMENT EXECUTE FUNCTION test_trattieni();");
    // The year's counter exists already: its first draw would make the second save wait there instead.
    db().exec("SELECT get_next_id('id_ordine_fornitore', 2025)");
    // This connection holds lock 88 exclusively while the trigger asks for it in shared mode. The
    // first save therefore stops at its insert into articoli_x_fornitore with its transaction
    // still open. Shared mode keeps the two saves from blocking each other on this lock.
    auto blocco = altraConnessione();
    blocco->exec("SELECT pg_advisory_lock(88)");
    auto uno = altraConnessione();
    auto osservatore = altraConnessione();
    DatiOrdineFornitore primo = nuovoOrdine(), secondo = nuovoOrdine();
    // Only the second order carries a supplier's code, so finding F1-A1 at the end proves that the
    // second save had its effect after the first.
    secondo.righe.setValue(0, "codice_articolo_fornitore", "F1-A1");
    // Runs a save in its own thread and keeps its exception in `e`, since an exception that leaves
    // a std::thread ends the whole program. Connection, order and `e` are held by reference and
    // must outlive the thread, which the joins below ensure.
    const auto stazione = [](Connection& c, DatiOrdineFornitore& d, std::exception_ptr& e) {
        return std::thread([&c, &d, &e] {
            try {
                of::salva(c, d);
            } catch (...) {
                e = std::current_exception();
            }
        });
    };
    // The backend ids are read before the threads start, because afterwards each connection is
    // busy with its save and the observer needs the ids to find it.
    const int pidUno = uno->scalar<int>("SELECT pg_backend_pid()");
    const int pidDue = db().scalar<int>("SELECT pg_backend_pid()");
    std::exception_ptr errorePrimo, erroreSecondo;
    std::thread t1 = stazione(*uno, primo, errorePrimo);
    // The second save starts only after the first has been looked for in its wait, which fixes who
    // comes first. The check is not fatal on purpose: leaving the test here would destroy a
    // running thread.
    EXPECT_TRUE(sessioneInAttesa(*osservatore, pidUno));
    std::thread t2 = stazione(db(), secondo, erroreSecondo);
    // The result is kept and checked only after the joins. The lock has to be released and both
    // threads joined whatever it says, or the first save would wait forever.
    const bool secondoInAttesa = sessioneInAttesa(*osservatore, pidDue);
    // A session-level advisory lock can be released only by the session that took it, hence the
    // same connection.
    blocco->exec("SELECT pg_advisory_unlock(88)");
    t1.join();
    t2.join();
    EXPECT_TRUE(secondoInAttesa) << "il secondo salvataggio non ha atteso il primo";
    // Turns a stored exception into its text, empty if there was none, so a failed comparison
    // prints the reason.
    const auto testo = [](const std::exception_ptr& e) -> std::string {
        try {
            if (e) std::rethrow_exception(e);
        } catch (const std::exception& x) {
            return x.what();
        }
        return {};
    };
    EXPECT_EQ(testo(errorePrimo), "");
    EXPECT_EQ(testo(erroreSecondo), "");
    EXPECT_EQ(conta("SELECT count(*) FROM ordini_fornitori"), 2);
    // Both saves need the brand row of A1 and ND, yet only one exists and neither save reported a
    // duplicate.
    EXPECT_EQ(conta("SELECT count(*) FROM marche_x_articolo WHERE codice_articolo = 'A1' AND codice_marca = 'ND'"), 1);
    // The second save brings the supplier's code in step, as it does one save after another.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(coalesce(codice_articolo_fornitore, '-'), ' ')"
                                   " FROM articoli_x_fornitore"
                                   " WHERE codice_soggetto = 'F1' AND codice_articolo = 'A1'")
                  .toStdString(),
              "F1-A1");
}

// The supplier-article rows follow the order's lines as a line after line
// would: the manufacturer's and the supplier's codes of the last line of an
// article and brand, the supplier's description of the row as first written.
TEST_F(OrdiniFornitoreTest, ArticoliDelFornitoreDalleRigheDellOrdine) {
    // ON CONFLICT lets the test run whether or not the brand is already there.
    db().exec("INSERT INTO marche_articoli (codice_marca, nome_marca) VALUES ('ACME', 'Acme') ON CONFLICT DO NOTHING");
    DatiOrdineFornitore d = nuovoOrdine();
    // Adds a posted line of A1 with its own brand and codes. The brand is written after
    // ImpostaArticoloRiga so that the test's value is the one that remains.
    const auto riga = [&](const char* marca, const char* costruttore, const char* codice, const char* descrizione) {
        const int r = rof::nuovaRiga(d, QDateTime(QDate(2025, 3, 10), QTime(9, 0)));
        rof::ImpostaArticoloRiga(db(), d, r, "A1", {});
        d.righe.setValue(r, "codice_marca", marca);
        d.righe.setValue(r, "codice_costruttore", costruttore);
        d.righe.setValue(r, "codice_articolo_fornitore", codice);
        d.righe.setValue(r, "descrizione_articolo_fornitore", descrizione);
        d.righe.setValue(r, "quantita", 5);
        rof::postaRiga(d, r);
    };
    // Same article and brand, but every code and description differs, so each stored value shows
    // which of the two lines it came from.
    riga("ACME", "AC-1", "F-1", "prima");
    riga("ACME", "AC-2", "F-2", "seconda");
    of::salva(db(), d);
    // AC-2 comes from the last ACME line. The ND row belongs to the line made by nuovoOrdine,
    // which has no manufacturer's code, hence the '-'.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(codice_marca || ':' || coalesce(codice_costruttore, '-'), ' '"
                                   " ORDER BY codice_marca) FROM marche_x_articolo WHERE codice_articolo = 'A1'"),
              "ACME:AC-2 ND:-");
    // The two columns follow different rules: the code F-2 is from the last line, the description
    // "prima" from the first.
    EXPECT_EQ(db().scalar<QString>("SELECT codice_articolo_fornitore || ':' || descrizione_articolo_fornitore"
                                   " FROM articoli_x_fornitore WHERE codice_soggetto = 'F1' AND codice_marca = 'ACME'"),
              "F-2:prima");
}

// The number is drawn inside the save: a failed line leaves no header and no number used.
TEST_F(OrdiniFornitoreTest, RigaCheFallisceNonLasciaTestataNeNumero) {
    DatiOrdineFornitore d = nuovoOrdine();
    // State 5 passes the checks that of::salva makes itself and fails only in the database, so the
    // error arrives once writing has begun.
    d.righe.setValue(0, "stato_riga", 5);   // refused by the table's check
    EXPECT_THROW(of::salva(db(), d), EDatabaseError);
    EXPECT_EQ(conta("SELECT count(*) FROM ordini_fornitori"), 0);
    // The id must still be provisional, otherwise a second attempt would treat the order as
    // already stored.
    EXPECT_TRUE(gestione::eProvvisoria(d.id()));

    d.righe.setValue(0, "stato_riga", 9);
    // The same object saves once corrected, and it gets 00001: the number drawn by the failed
    // attempt was rolled back with the rest.
    EXPECT_EQ(of::salva(db(), d).toInt(), 202500001);
    EXPECT_EQ(conta("SELECT count(*) FROM ordini_fornitori_righe WHERE id_ordine_fornitore = 202500001"), 1);
}

TEST_F(OrdiniFornitoreTest, EliminaRifiutaOrdiniConRigheEvase) {
    // Order 1 has one fulfilled line beside one still to confirm, which is enough to refuse the
    // deletion. Order 2 has an open and a cancelled line, and neither of those prevents it.
    db().execScript(
        "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto) VALUES (1, 'F1'), (2, 'F1');"
        "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, codice_articolo, stato_riga)"
        "  VALUES (1, 1, 'A1', 9), (1, 2, 'A1', 1), (2, 1, 'A1', 0), (2, 2, 'A1', 2);");
    try {
        // The version is read right before the call, so the refusal can come only from the
        // fulfilled line and not from an outdated copy.
        of::TipoOrdineFornitore.elimina(db(), 1, of::TipoOrdineFornitore.leggiVersione(db(), 1), of::elimina);
        ADD_FAILURE() << "eliminato";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), "Impossibile Eliminare Ordini Evasi");
    }
    EXPECT_EQ(conta("SELECT count(*) FROM ordini_fornitori_righe WHERE id_ordine_fornitore = 1"), 2);
    // Deleting the order takes its lines with it, as the last count shows.
    of::TipoOrdineFornitore.elimina(db(), 2, of::TipoOrdineFornitore.leggiVersione(db(), 2), of::elimina);
    EXPECT_EQ(conta("SELECT count(*) FROM ordini_fornitori"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM ordini_fornitori_righe WHERE id_ordine_fornitore = 2"), 0);
}

// A new header delivery date moves the lines still to deliver, not the fulfilled or cancelled ones.
TEST_F(OrdiniFornitoreTest, NuovaDataDiConsegnaSoloAlleRigheDaEvadere) {
    DatiOrdineFornitore d = nuovoOrdine();
    // nuovoOrdine already gives a line in state 9, so together with these all four states are
    // present.
    for (int stato : {0, 1, 2}) {
        const int r = rof::nuovaRiga(d, QDateTime::currentDateTime());
        d.righe.setValue(r, "stato_riga", stato);
    }
    // Returns how many lines were moved: those in states 9 and 0, so 2.
    EXPECT_EQ(of::aggiornaDateConsegna(d, QDate(2025, 5, 2)), 2);
    QStringList date;
    for (int i = 0; i < d.righe.rowCount(); ++i)
        date << d.righe.at(i, "stato_riga").asString() + ":" +
                    d.righe.at(i, "data_consegna_prevista").asDate().toString("MMdd");
    // Each entry is state:month and day. The new date 0502 appears on the first two, while the
    // others keep the 0401 they took from the header.
    EXPECT_EQ(date.join(' '), "9:0502 0:0502 1:0401 2:0401");
}

// Which orders each registry type lists, and the two alarms.
TEST_F(OrdiniFornitoreTest, TipologieDelRegistroEAllarmi) {
    // Order 1 has no lines at all, and order 6 has lines that would count as to confirm and as
    // late were it not for per_conto_lavoro.
    db().execScript(
        "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto, per_conto_lavoro) VALUES"
        "  (1, 'F1', false), (2, 'F1', false), (3, 'F1', false), (4, 'F1', false), (5, 'F1', false),"
        "  (6, 'F1', true), (7, 'F1', false);"
        "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, codice_articolo, stato_riga,"
        "  data_consegna_prevista) VALUES"
        "  (2, 1, 'A1', 9, now() + interval '5 days'),"      // to confirm
        "  (3, 1, 'A1', 0, now() - interval '5 days'),"      // late
        "  (4, 1, 'A1', 1, now() - interval '5 days'),"      // fulfilled
        "  (5, 1, 'A1', 2, now() - interval '5 days'),"      // cancelled only
        "  (6, 1, 'A1', 9, now() - interval '5 days'),"      // subcontracting
        "  (6, 2, 'A1', 0, now() - interval '5 days'),"
        "  (7, 1, 'A1', 0, now() + interval '5 days');");    // due later
    // An order without lines counts as to confirm, so 1 stands beside 2. Order 3 is both open and
    // late, while 7 is open but not yet due. Order 5, with cancelled lines only, shows up just in
    // the full list, and 6 in none of them.
    const std::vector<std::pair<int, QString>> attesi = {
        {of::TipoDaConfermare, "1,2"}, {of::TipoNonEvasi, "3,7"}, {of::TipoEvasi, "4"},
        {of::TipoInRitardo, "3"}, {of::TipoTutti, "1,2,3,4,5,7"}};
    // Lists the ids of the orders that meet a condition, in ascending order. The registry's tables
    // can give several rows for an order, one for each line, so DISTINCT ON reduces them to one.
    auto ordiniDove = [this](const FrammentoSql& condizione) {
        TzMacroQuery q(&db());
        q.setSQL({"SELECT string_agg(id_ordine_fornitore::text, ',' ORDER BY id_ordine_fornitore) AS ordini FROM (",
                  "SELECT DISTINCT ON (id_ordine_fornitore) id_ordine_fornitore FROM", of::TabelleRegistro,
                  "WHERE %condizione) t"});
        // The condition is put into the query as SQL through the %condizione macro, not passed as
        // a value.
        q.MacroByName("condizione").setValore(condizione);
        return q.Open().at(0, "ordini").asString();
    };
    for (const auto& [tipo, ordini] : attesi) EXPECT_EQ(ordiniDove(of::condizioneRegistro(tipo)), ordini) << tipo;
    EXPECT_TRUE(of::esistonoOrdiniDaConfermare(db()));
    EXPECT_TRUE(of::esistonoRigheInRitardo(db()));

    // "Cerca Articolo In Ordine" finds the orders the registry's plain match finds.
    db().execScript("INSERT INTO articoli (codice_articolo, descrizione_articolo) VALUES ('B-100', 'x'), ('b_2', 'y');"
                    "UPDATE ordini_fornitori_righe SET codice_articolo = 'B-100' WHERE id_ordine_fornitore IN (3, 6);"
                    "UPDATE ordini_fornitori_righe SET codice_articolo = 'b_2' WHERE id_ordine_fornitore = 4;");
    // The general search over the single column codice_articolo serves as the reference; the
    // dedicated condition must select the same orders for each text.
    TFiltroRegistro semplice;
    semplice.Campi = "codice_articolo";
    for (const QString testo : {"b-1", "B", "_2", "b&&100", "A1"})
        EXPECT_EQ(ordiniDove(of::condizioneCercaArticolo(testo)),
                  ordiniDove(registroSpalla::condizioneRicerca(semplice, testo)))
            << testo.toStdString();
    // A fixed result as well, since two conditions that both found nothing would agree too.
    // Lower-case "b-1" finds B-100, and order 6 appears because this search does not leave out
    // subcontracting.
    EXPECT_EQ(ordiniDove(of::condizioneCercaArticolo("b-1")), "3,6");

    // Only the orders left: the subcontracting ones, fulfilled; nothing to confirm, nothing late.
    db().execScript("DELETE FROM ordini_fornitori WHERE NOT per_conto_lavoro;"
                    "UPDATE ordini_fornitori_righe SET stato_riga = 1;");
    EXPECT_FALSE(of::esistonoOrdiniDaConfermare(db()));
    EXPECT_FALSE(of::esistonoRigheInRitardo(db()));
    db().exec("INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto) VALUES (8, 'F1')");
    // Order 8 has no lines, and that alone raises the alarm again.
    EXPECT_TRUE(of::esistonoOrdiniDaConfermare(db()));
    // Orders to confirm win over late ones when both exist; with neither, the registry opens on
    // the full list.
    EXPECT_EQ(of::tipologiaIniziale(true, true), of::TipoDaConfermare);
    EXPECT_EQ(of::tipologiaIniziale(false, true), of::TipoInRitardo);
    EXPECT_EQ(of::tipologiaIniziale(false, false), of::TipoTutti);
}

}  // namespace
