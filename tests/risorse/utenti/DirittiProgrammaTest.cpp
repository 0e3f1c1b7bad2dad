/*
 * Runs SQL statements and the program's own save routines against a PostgreSQL database as users
 * of different standing, and checks what the server accepts or refuses. The fixture makes two
 * plain users before the tests and keeps an open session for the first of them; the tests that
 * need an administrator create one and open a second session. Refusals are recognised by SQLSTATE
 * and message, because a missing grant and a refusal raised by server code share the same code.
 * The effects are then read back through db(), whose session is a superuser's and so sees what a
 * plain user cannot. Most tests go in that order: seed through db(), try as the plain user, verify
 * that nothing moved, and where it applies repeat with the right granted.
 */
#include "core/Aggiornamenti.h"
#include "db/Migrazioni.h"
#include "core/forms/ConfigurazioneKanvatra.h"
#include "core/querybuilder/Interrogazioni.h"
#include "masterdata/agenti.h"
#include "risorse/utenti/GruppiUtenti.h"
#include "risorse/utenti/TabelleScritte.h"
#include "risorse/utenti/Utenti.h"
#include "risorse/utenti/UtentiWeb.h"
#include "shared_units/TReportStructure.h"
#include "support/RuoliDbTest.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The role expected as owner of the schemas' objects and as the current_user under which the
// administration's writes run.
const QString Proprietario = QStringLiteral("kanvatra_proprietario");
// Matched with contains(), so the server may put other words around it. It tells a refusal raised
// inside a server function from PostgreSQL's own "permission denied", which carries the same
// SQLSTATE 42501.
const QString RiservatoAgliAmministratori = QStringLiteral("Operazione riservata agli amministratori");
// Tables holding a password or its digest are read and written by column:
// what is left of their rights on the whole table.
const QMap<QString, QString> PerColonna{{"utenti_software", ""}, {"utenti_web", "DELETE"}, {"agenti", "DELETE"}};

// A program user made as the admin tool makes one (no group of rights, not an
// administrator), connected with his own login as any SQL client would be.
class DirittiProgrammaTest : public RuoliDbTest {
protected:
    void SetUp() override {
        // The base set-up goes first and its tear-down last, so the session opened here stays
        // within the lifetime of what the base prepares.
        RuoliDbTest::SetUp();
        // The later queries and logins use the name that creaUtente returns, not the one passed to
        // it; a test that writes the literal name instead would rely on the two being equal.
        semplice = creaUtente("semplice", "Pw-semplice");
        altro = creaUtente("altro", "Pw-altro");
        // The tests refer to the group Vendite by id 1, so it has to be the first group inserted.
        // With the components emptied first, btnUtenti is the only one registered when a test
        // begins.
        db().execScript(
            "INSERT INTO gruppi_utenti (descrizione_gruppo_utenti) VALUES ('Vendite');"
            "DELETE FROM componenti_managed;"   // the schema's rows give way to the test's own
            "INSERT INTO componenti_managed (nome_form, nome_componente, gruppo_funzionale, descrizione) VALUES"
            "  ('FormPrincipale', 'btnUtenti', 'SISTEMAINFORMATIVO', 'Gestione Utenti');");
        // This can only come after creaUtente, since the login does not exist before it.
        utente = connessioneDi(semplice, "Pw-semplice");
    }
    void TearDown() override {
        // As a member, the session would otherwise live until the fixture is destroyed, after the
        // base's tear-down, and by default PostgreSQL does not drop a database that still has a
        // session open on it.
        utente.reset();
        RuoliDbTest::TearDown();
    }

    // "" when the statement ran, otherwise the server's SQLSTATE and message.
    QString esito(Connection& c, const QString& sql) {
        Params p;
        // A statement can name the second user as :altro, so the tables of constant SQL below need
        // no text put together with a name known only at run time.
        if (sql.contains(":altro")) p.set("altro", altro);
        try {
            c.exec(SqlDinamico(sql), p);
            // The null string returned here compares equal to "" in Qt, which is what the callers
            // test for.
            return {};
        } catch (const EDatabaseError& e) {
            // The code comes first, followed by one space: a missing grant gives "42501 permission
            // denied ...", and the callers look for "42501 " with the space included. An exception
            // of another type is not caught here and makes the test fail.
            return e.sqlState() + " " + e.messaggio();
        }
    }
    void riservato(const std::function<void()>& scrittura, const char* cosa) {
        // For the program's routines, which throw instead of returning a text. Three things are
        // required: the routine must fail, with 42501, and with the message of the functions
        // reserved to administrators. A plain "permission denied" is thus a failure too, as it
        // would mean that the routine was stopped before it reached such a function. The failures
        // are not fatal, so the test goes on to the next routine.
        try {
            scrittura();
            ADD_FAILURE() << cosa << ": accettato";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.sqlState(), "42501") << cosa;
            EXPECT_TRUE(e.messaggio().contains(RiservatoAgliAmministratori)) << cosa << ": " << e.messaggio().toStdString();
        }
    }
    QString valore(const char* sql, const QString& nome) {
        // Reads through db(), not as the user under test, with the name bound as :n; every query
        // passed in must therefore use that placeholder.
        return db().scalar<QString>(SqlDinamico(sql), {{"n", nome}});
    }

    QString semplice, altro;
    std::unique_ptr<Connection> utente;
};

// What a plain user may do with any SQL client: the program's work, and
// nothing that changes the schema, the rights or code another session runs.
TEST_F(DirittiProgrammaTest, UnUtenteSempliceLavoraMaNonCambiaSchemaNeDiritti) {
    // The statements run in order in one session: ART-U is inserted, updated and finally deleted,
    // so it leaves no row. The counters drawn here are id_agente and id_manutenzione, never the
    // invoice's, because a later check wants that one still at zero. The columns of
    // utenti_software are named one by one since SELECT * on it is refused. A temporary table
    // needs the database's TEMP right and not CREATE on a schema, so it passes where CREATE TABLE
    // fails.
    for (const char* sql : {"INSERT INTO articoli (codice_articolo) VALUES ('ART-U')",
                            "UPDATE articoli SET descrizione_articolo = 'Vite' WHERE codice_articolo = 'ART-U'",
                            "SELECT get_next_id('id_agente', 0)",
                            "SELECT get_next_ids('id_agente', 0, 3)",
                            "SELECT get_next_ids('id_manutenzione', 2026, 2)",
                            "SELECT nextval('id_ppp_seq')",
                            "SELECT riallinea_sequenza_id_ppp()",
                            "CREATE TEMP TABLE lavoro (x int)",
                            "SELECT nome_completo, livello, login_kanvatra_abilitato, proprieta_amministrazione"
                            " FROM utenti_software WHERE nome_utente = current_user",
                            "SELECT count(*) FROM componenti_x_gruppi_utenti JOIN utenti_x_gruppi_utenti"
                            " USING (id_gruppo_utenti) JOIN componenti_managed USING (nome_form, nome_componente)",
                            "DELETE FROM articoli WHERE codice_articolo = 'ART-U'"})
        EXPECT_EQ(esito(*utente, sql), "") << sql;

    // The expected text says which barrier must stop the statement: the missing grant, or a check
    // made by server code that the statement does reach.
    struct Caso {
        const char* sql;
        QString messaggio;
    };
    // PostgreSQL's own wording for a missing grant, which holds as long as the server's messages
    // are in English.
    const QString negato = "permission denied";
    // The first element names its type so that the compiler can deduce that of the list; the
    // others are plain braces converted to it.
    for (const Caso& caso : {
             // The trigger statements use a function built into PostgreSQL, so their refusal
             // concerns the right on the table and not the function. setval is refused although
             // nextval was accepted above, because USAGE on a sequence covers nextval while setval
             // needs UPDATE. The writes on parametri_contatori are expected to fail with another
             // text than "permission denied": they get past the grants and are stopped by a
             // message raised on the server.
             Caso{"TRUNCATE utenti_software CASCADE", negato},
             {"TRUNCATE articoli CASCADE", negato},
             {"CREATE TABLE piantata (x int)", negato},
             {"CREATE TABLE acq.piantata (x int)", negato},
             {"CREATE FUNCTION piantata() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NEW; END $$", negato},
             {"CREATE TRIGGER piantato BEFORE INSERT OR UPDATE ON utenti_software FOR EACH ROW"
              " EXECUTE FUNCTION suppress_redundant_updates_trigger()",
              negato},
             {"CREATE TRIGGER piantato BEFORE UPDATE ON articoli FOR EACH ROW"
              " EXECUTE FUNCTION suppress_redundant_updates_trigger()",
              negato},
             {"UPDATE utenti_software SET proprieta_amministrazione = true WHERE nome_utente = current_user", negato},
             {"INSERT INTO utenti_x_gruppi_utenti (id_gruppo_utenti, nome_utente) VALUES (1, current_user)", negato},
             {"INSERT INTO componenti_x_gruppi_utenti (id_gruppo_utenti, nome_form, nome_componente)"
              " VALUES (1, 'FormPrincipale', 'btnUtenti')",
              negato},
             {"DELETE FROM gruppi_utenti", negato},
             {"INSERT INTO db_info (versione) VALUES ('9.9.999')", negato},
             {"SELECT setval('id_ppp_seq', 1)", negato},
             {"INSERT INTO causali_lavorazione (id_causale_lavorazione) VALUES (999)", negato},
             {"INSERT INTO tabelle_scritte_dal_programma (tabella) VALUES ('public.db_info')", negato},
             {"UPDATE sys_config_kanvatra SET value = 'http://altrove/$1' WHERE key = 'indirizzo_server'", negato},
             {"INSERT INTO report_standard (report_name, report_body) VALUES ('Fattura', 'x')", negato},
             {"SELECT passwd FROM utenti_web", negato},
             {"SELECT * FROM agenti", negato},
             {"UPDATE agenti SET password_agente = md5('x')", negato},
             {"SELECT * FROM modifica_valore_sys_config_kanvatra('Azienda', '*', 'Codice', 'ALTRA')",
              RiservatoAgliAmministratori},
             {"SELECT * FROM inserisci_report_standard('Fattura', 'x')", RiservatoAgliAmministratori},
             {"INSERT INTO db_update_info (user_name, start_datetime) VALUES (current_user, now())", negato},
             {"UPDATE contatori SET ultimo = 99999", negato},
             {"INSERT INTO contatori (nome, anno, ultimo) VALUES ('id_fattura_vendita', 2026, 99999)", negato},
             {"INSERT INTO parametri_contatori (anno, id_fattura_vendita) VALUES (2026, 99999)",
              "Operazione non consentita"},
             {"UPDATE parametri_contatori SET id_fattura_vendita = 99999", "Operazione non consentita"},
             {"SELECT prendi_blocco_aggiornamento()", "Operazione riservata a chi aggiorna il database"},
             {"SELECT forza_sblocco_aggiornamento()", "Operazione riservata a chi aggiorna il database"},
             {"SELECT password FROM utenti_software WHERE nome_utente = :altro", negato},
             {"SELECT * FROM utenti_software", negato},
             {"SELECT * FROM modifica_utenti_software(current_user, current_user, NULL, 9, 'Capo', NULL, NULL,"
              " NULL, true)",
              RiservatoAgliAmministratori},
             {"SELECT * FROM inserisci_utenti_x_gruppi_utenti(1, current_user)", RiservatoAgliAmministratori},
             {"SELECT * FROM inserisci_componenti_x_gruppi_utenti('btnUtenti', 1, 'FormPrincipale')",
              RiservatoAgliAmministratori}}) {
        // Both conditions are needed: the code alone would not tell a missing grant from a refusal
        // raised by a function.
        const QString e = esito(*utente, caso.sql);
        EXPECT_TRUE(e.startsWith("42501 ") && e.contains(caso.messaggio)) << caso.sql << "\n -> " << e.toStdString();
    }
    // A block of numbers is no larger than a year holds (and an invoice
    // number is drawn one at a time).
    EXPECT_TRUE(esito(*utente, "SELECT get_next_ids('id_fattura_vendita', 2026, 100000)").contains("uno alla volta"));
    // The same oversized request gets two answers: the invoice counter refuses on the rule of one
    // at a time, this one on the quantity, having accepted a block of 3 above.
    EXPECT_TRUE(esito(*utente, "SELECT get_next_ids('id_agente', 0, 100000)").contains("quantità di numeri non valida"));
    // A refused draw must leave no trace: the counter is still at zero, or has no row at all.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM contatori WHERE nome = 'id_fattura_vendita' AND ultimo > 0"), 0);
    // Nor through the upgrade from the program: only the schema's owner changes it.
    EXPECT_THROW(aggiornamenti::EseguiScript(*utente,
                                             "CREATE TABLE aggiornata (x int);\n"
                                             "INSERT INTO db_info (versione) VALUES ('0.0.990');\n",
                                             "0.0.990"),
                 EKvaError);
    // to_regclass gives null for a name that does not exist instead of raising an error, so
    // absence can be tested with a plain query.
    EXPECT_FALSE(db().scalar<bool>("SELECT to_regclass('aggiornata') IS NOT NULL"));

    // The administrator then makes another user with the admin tool: nobody
    // gained anything meanwhile.
    creaUtente("dopo", "Pw-dopo");
    // Looked up in the catalogue and not by provoking the trigger, so one planted on any table
    // would be counted.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM pg_trigger WHERE tgname = 'piantato'"), 0);
    EXPECT_FALSE(db().scalar<bool>("SELECT to_regprocedure('piantata()') IS NOT NULL"));
    // concat_ws writes booleans in PostgreSQL's short form, hence f and not false.
    EXPECT_EQ(valore("SELECT concat_ws(',', rolsuper, rolcreaterole, rolcreatedb, rolbypassrls)"
                     " FROM pg_roles WHERE rolname = :n",
                     semplice),
              "f,f,f,f");
    // Lists the roles the user is directly a member of. Comparing the whole list, and not just
    // looking for the group, catches an extra membership as well.
    EXPECT_EQ(valore("SELECT string_agg(g.rolname, ',') FROM pg_auth_members m"
                     " JOIN pg_roles g ON g.oid = m.roleid JOIN pg_roles u ON u.oid = m.member WHERE u.rolname = :n",
                     semplice),
              "kanvatra_utenti");
    // In order: the administrator flag is still false; there are 3 users, the fixture's two and
    // the one just made; no membership; 1 group, Vendite, which the refused DELETE left in place;
    // no right on a component.
    EXPECT_EQ(valore("SELECT concat_ws(',', proprieta_amministrazione, (SELECT count(*) FROM utenti_software),"
                     " (SELECT count(*) FROM utenti_x_gruppi_utenti), (SELECT count(*) FROM gruppi_utenti),"
                     " (SELECT count(*) FROM componenti_x_gruppi_utenti))"
                     " FROM utenti_software WHERE nome_utente = :n",
                     semplice),
              "f,3,0,1,0");
}

// The counters move only through the numbering and the company window, one
// call takes no whole series, and a key the numbering did not hand out moves
// no sequence: as a plain user with a SQL client, after the rights are given
// again as a migration gives them.
TEST_F(DirittiProgrammaTest, IContatoriSiMuovonoSoloConLaNumerazione) {
    // A grant that covered all functions at once would open the internal counter functions again,
    // which is why the refusals below are checked after this call.
    db().exec("SELECT concedi_diritti_utenti()");
    // Selecting last_value from a sequence reads it without advancing it, so the lambda can be
    // called before and after the attempts without influencing the comparison.
    const auto sequenze = [this] {
        return db().scalar<QString>("SELECT concat_ws(',', (SELECT last_value FROM id_fattura_vendita_seq),"
                                    " (SELECT last_value FROM id_nota_accredito_addebito_vendita_seq))");
    };
    const QString primaDelleSequenze = sequenze();
    // The code varies here: 42501 is a refusal of rights, 22023 an invalid parameter value, 22003
    // a number out of range. Each row therefore states its own.
    struct Caso {
        const char* sql;
        const char* stato;
        QString messaggio;
    };
    const QString negato = "permission denied";
    for (const Caso& caso : {
             // The limits are tried at their edges. A delivery note is refused already at 2;
             // id_bolla_lavoro is refused at 10001 and accepted at 10000 further down. Of the two
             // notes, 2147483647 is the largest 32-bit integer and is refused as the last number,
             // while 2000000000 still leaves room above it and is refused because the numbering
             // did not assign it.
             Caso{"SELECT contatore_imposta('id_fattura_vendita', 2026, 99999)", "42501", negato},
             {"SELECT contatore_imposta('id_ordine_cliente', 2026, 0)", "42501", negato},
             {"SELECT contatore_sequenza('id_ordine_cliente', 2150, true)", "42501", negato},
             {"SELECT contatore_applica_da_impostare('id_ordine_cliente', 2026)", "42501", negato},
             {"SELECT contatore_preleva('id_fattura_vendita', 2026, 5)", "42501", negato},
             {"SELECT concedi_diritti_di_base()", "42501", negato},
             {"SELECT get_next_ids('id_fattura_vendita', 2026, 99999)", "22023", "uno alla volta"},
             {"SELECT get_next_ids('id_ddt_uscita', 2026, 2)", "22023", "uno alla volta"},
             {"SELECT get_next_ids('id_bolla_lavoro', 2026, 10001)", "22023", "al massimo 10000"},
             {"INSERT INTO note_accredito_addebito_vendita (id_nota_accredito_addebito_vendita, nota_accredito)"
              " VALUES (2147483647, true)",
              "22003", "ultimo numero"},
             {"INSERT INTO note_accredito_addebito_vendita (id_nota_accredito_addebito_vendita, nota_accredito)"
              " VALUES (2000000000, true)",
              "42501", "non è stata assegnata"}}) {
        const QString e = esito(*utente, caso.sql);
        EXPECT_TRUE(e.startsWith(QString(caso.stato) + " ") && e.contains(caso.messaggio))
            << caso.sql << "\n -> " << e.toStdString();
    }
    // Advancing a sequence is not undone when the statement fails, so a refusal alone would not
    // prove that the sequences stood still.
    EXPECT_EQ(sequenze(), primaDelleSequenze);
    // The refused blocks and settings left every counter where it was; this must be read before
    // the accepted draws below.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM contatori WHERE ultimo > 0"), 0);
    // The year 2150 was asked of contatore_sequenza above, and no sequence for it may have been
    // created.
    EXPECT_FALSE(db().scalar<bool>("SELECT to_regclass('contatore_id_ordine_cliente_2150') IS NOT NULL"));

    // What the program does as that user still goes through: a number at a
    // time, a block of a series with gaps, the planning's alignment, a note
    // on the key its numbering hands out.
    for (const char* sql : {"SELECT get_next_id('id_fattura_vendita', 2026)",
                            "SELECT get_next_ids('id_fattura_vendita', 2026, 1)",
                            "SELECT get_next_ids('id_bolla_lavoro', 2026, 10000)",
                            "SELECT allinea_contatore_bolle_provvisorie(2026)",
                            "INSERT INTO note_accredito_addebito_vendita (id_nota_accredito_addebito_vendita,"
                            " nota_accredito) VALUES (nextval('id_fattura_vendita_seq'), true)"})
        EXPECT_EQ(esito(*utente, sql), "") << sql;
    // The invoice counter stands at 2: one number from get_next_id and one from the block of 1.
    // The block of 10000 brought id_bolla_lavoro to 10000, and after the alignment
    // id_bolla_lavoro_pro stands at the same number. The note's nextval moved the sequence but not
    // the yearly counter, or the first value would not be 2.
    EXPECT_EQ(db().scalar<QString>("SELECT concat_ws(',', contatore_ultimo('id_fattura_vendita', 2026),"
                                   " contatore_ultimo('id_bolla_lavoro', 2026),"
                                   " contatore_ultimo('id_bolla_lavoro_pro', 2026))"),
              "2,10000,10000");
}

// A buyer's working rows are his session's: another program user neither
// reads nor writes them, nor forges rows in his name; the rows of a session
// that is gone are emptied by whoever computes next.
TEST_F(DirittiProgrammaTest, LeRigheDiLavoroDiUnaSessioneSonoSue) {
    // Order 8 exists as well, so the later attempt to move the buyer's row to it cannot be put
    // down to a missing order.
    db().execScript("INSERT INTO clienti_fornitori (codice_soggetto) VALUES ('C7');"
                    "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto) VALUES (7, 'C7'), (8, 'C7');");
    auto compratore = connessioneDi(altro, "Pw-altro");
    // The server process id identifies the session. The buyer's own inserts leave id_sessione out,
    // and his rows are then looked for under this number.
    const int suo = compratore->scalar<int>("SELECT pg_backend_pid()");
    const QString inserisci = "INSERT INTO impegni_e_approvvigionamenti (codice_articolo, quantita, saldo, causale)"
                              " VALUES ('ART-SUO', 5, 5, 'IO')";
    // These are fatal assertions because the checks below expect zero rows: without rows of the
    // buyer they would pass and prove nothing.
    ASSERT_EQ(esito(*compratore, inserisci), "");
    ASSERT_EQ(esito(*compratore, "INSERT INTO acq_custom.ordini_clienti_array (id_ordine_cliente) VALUES (7)"), "");
    // A session that is gone left a row behind.
    db().exec("INSERT INTO impegni_e_approvvigionamenti (id_sessione, codice_articolo, quantita, saldo, causale)"
              " VALUES (-7, 'ART-MORTO', 1, 1, 'IO')");

    const Params p{{"suo", suo}};
    // The other session's rows are hidden, not forbidden: reading counts none, and the DELETE and
    // UPDATE succeed with 0 rows affected. The DELETE names the buyer's session outright and the
    // UPDATE has no condition at all, so only the visibility of the rows keeps them untouched.
    EXPECT_EQ(utente->scalar<int>("SELECT count(*) FROM impegni_e_approvvigionamenti"), 0);
    EXPECT_EQ(utente->exec("DELETE FROM impegni_e_approvvigionamenti WHERE id_sessione = :suo", p), 0);
    EXPECT_EQ(utente->exec("UPDATE acq_custom.ordini_clienti_array SET id_ordine_cliente = 8", p), 0);
    // An INSERT has no existing rows to be filtered out, so here the refusal has to be an error.
    // The session number is put into the text because esito binds no parameter other than :altro.
    const QString forgia = esito(*utente, QString("INSERT INTO impegni_e_approvvigionamenti (id_sessione,"
                                                  " codice_articolo, quantita, saldo, causale)"
                                                  " VALUES (%1, 'ART-DI-MARIO', 999, 999, 'IO')")
                                              .arg(suo));
    EXPECT_TRUE(forgia.startsWith("42501 ")) << forgia.toStdString();
    // Called by the plain user while the buyer is still connected: it must remove the rows of the
    // vanished session and leave those of the living one, which the next checks confirm from both
    // sides.
    EXPECT_EQ(esito(*utente, "SELECT acq_custom.svuota_tabella_di_lavoro('impegni_e_approvvigionamenti')"), "");

    // Asked on the buyer's connection, since he is the one who must still see his row. The cast to
    // int keeps decimals out of the compared text.
    EXPECT_EQ(compratore->scalar<QString>("SELECT string_agg(codice_articolo || '=' || quantita::int, ',')"
                                          " FROM impegni_e_approvvigionamenti"),
              "ART-SUO=5");
    // Still 7: the other user's UPDATE to 8 did not reach it.
    EXPECT_EQ(compratore->scalar<int>("SELECT id_ordine_cliente FROM acq_custom.ordini_clienti_array"), 7);
    // A server process id is never negative, so -7 stands for a session that surely is not
    // connected.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM impegni_e_approvvigionamenti WHERE id_sessione = -7"), 0);
}

// Every object of the program's schemas belongs to the owner, those of a
// later migration too; the program users' group holds the program's rights
// and nothing more, now and on what later migrations create.
TEST_F(DirittiProgrammaTest, TuttoDelProprietarioAncheDopoUnaNuovaMigrazione) {
    // The new migration is added to a copy, so the real folder stays untouched; the temporary one
    // is removed at the end of the test.
    QTemporaryDir cartella;
    for (const auto& f : migrazioni::elenco(migrazioni::cartellaMigrazioni()))
        QFile::copy(f.percorso, cartella.filePath(QFileInfo(f.percorso).fileName()));
    // The number is part of the name so that this script comes as a later migration than the ones
    // copied.
    QFile dopo(cartella.filePath("0990_dopo.sql"));
    ASSERT_TRUE(dopo.open(QIODevice::WriteOnly));
    // One object for each case checked below: a table with the sequence its serial column creates,
    // a sequence in another schema, and a function. The last statement records the version, as the
    // upgrade script in the first test does.
    dopo.write("CREATE TABLE tabella_dopo (id serial PRIMARY KEY, x int);\n"
               "CREATE SEQUENCE acq.sequenza_dopo;\n"
               "CREATE FUNCTION funzione_dopo() RETURNS int LANGUAGE sql AS 'SELECT 1';\n"
               "INSERT INTO db_info (versione) VALUES ('0.0.990');\n");
    // Closing writes out what QFile still holds in its buffer; applica would otherwise read an
    // incomplete script.
    dopo.close();
    // The result is 1 because only the added script was applied; the copied ones count as already
    // done.
    ASSERT_EQ(migrazioni::applica(db(), cartella.path()), 1);
    // The objects must belong to the owner although db() logs in as someone else. Whatever role
    // was taken while the script ran, the session must be back to its own afterwards, or the later
    // queries would run with the wrong rights.
    EXPECT_EQ(db().scalar<QString>("SELECT current_user"), db().scalar<QString>("SELECT session_user"));

    // Put in place of every %1 in the catalogue queries below, which must therefore call
    // pg_namespace n. It leaves out the system's schemas, temporary ones included.
    const char* schemi = "n.nspname !~ '^pg_' AND n.nspname <> 'information_schema'";
    // Lists the names of whatever belongs to another role: tables, partitioned tables, views,
    // materialized views, foreign tables and sequences, then functions, then the schemas
    // themselves. The pg_depend condition skips objects that are part of an extension, which
    // belong to whoever installed it. coalesce turns the absence of rows into an empty text, so a
    // failure prints exactly the objects at fault.
    const QString altrui =
        db().scalar<QString>(SqlDinamico(QStringLiteral(
            "SELECT coalesce(string_agg(nome, ', ' ORDER BY nome), '') FROM ("
            " SELECT c.oid::regclass::text AS nome FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
            "  WHERE %1 AND c.relkind IN ('r', 'p', 'v', 'm', 'f', 'S') AND c.relowner <> :p::regrole"
            "    AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.objid = c.oid AND d.deptype = 'e')"
            " UNION ALL"
            " SELECT p.oid::regprocedure::text FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace"
            "  WHERE %1 AND p.proowner <> :p::regrole"
            "    AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.objid = p.oid AND d.deptype = 'e')"
            " UNION ALL"
            " SELECT n.nspname::text FROM pg_namespace n WHERE %1 AND n.nspowner <> :p::regrole) x")
                                         .arg(schemi)),
                             {{"p", Proprietario}});
    EXPECT_EQ(altrui, "");
    // A role without login and without members: no one connects as it, and no one obtains its
    // rights by belonging to it.
    EXPECT_EQ(db().scalar<QString>("SELECT concat_ws(',', rolcanlogin, (SELECT count(*) FROM pg_auth_members"
                                   " WHERE roleid = r.oid)) FROM pg_roles r WHERE rolname = :p",
                                   {{"p", Proprietario}}),
              "f,0")
        << "nessuno entra come proprietario";

    // The rights of the group, of everybody and of a plain user on each
    // relation, sequence and schema.
    const RowSet tabelle = db().query(
        SqlDinamico(QStringLiteral(
                        "SELECT c.oid::regclass::text AS nome, c.relkind::text AS tipo, r.rolname AS ruolo,"
                        " concat_ws(',', CASE WHEN has_table_privilege(r.oid, c.oid, 'SELECT') THEN 'SELECT' END,"
                        "  CASE WHEN has_table_privilege(r.oid, c.oid, 'INSERT') THEN 'INSERT' END,"
                        "  CASE WHEN has_table_privilege(r.oid, c.oid, 'UPDATE') THEN 'UPDATE' END,"
                        "  CASE WHEN has_table_privilege(r.oid, c.oid, 'DELETE') THEN 'DELETE' END,"
                        "  CASE WHEN has_table_privilege(r.oid, c.oid, 'TRUNCATE') THEN 'TRUNCATE' END,"
                        "  CASE WHEN has_table_privilege(r.oid, c.oid, 'REFERENCES') THEN 'REFERENCES' END,"
                        "  CASE WHEN has_table_privilege(r.oid, c.oid, 'TRIGGER') THEN 'TRIGGER' END) AS diritti"
                        " FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
                        " CROSS JOIN pg_roles r"
                        " WHERE %1 AND c.relkind IN ('r', 'p', 'v', 'm', 'f')"
                        "   AND r.rolname IN ('kanvatra_utenti', :semplice) ORDER BY 1, 3")
                        .arg(schemi)),
        {{"semplice", semplice}});
    // An empty or nearly empty result would make the comparison pass without checking anything.
    // Each relation yields two rows, one for the group and one for the plain user, so 500 rows are
    // 250 relations.
    ASSERT_GT(tabelle.rowCount(), 500);
    QStringList diversi;
    // The differences are gathered and reported together, so one run shows every table whose
    // rights are not the expected ones.
    for (int i = 0; i < tabelle.rowCount(); ++i) {
        // The name comes from regclass, which leaves out the schema when it is on the search path:
        // a table of public appears bare, as the keys of PerColonna are written, and others with
        // their schema in front.
        const QString nome = tabelle.at(i, "nome").asString();
        // The order of the cases matters: the tables handled by column come first, so agenti is
        // expected to show DELETE alone even if the list of written tables holds it. A relation in
        // neither list, views included, must be readable and nothing else. A new table the program
        // writes to has to be added to the list, or this expects it to be read only.
        const QString atteso = PerColonna.contains(nome)                   ? PerColonna.value(nome)
                               : TabelleScritteDalProgramma.contains(nome) ? "SELECT,INSERT,UPDATE,DELETE"
                                                                           : "SELECT";
        // Compared as text, which works because the query builds the rights in a fixed order and
        // concat_ws skips the missing ones. TRUNCATE, REFERENCES or TRIGGER appear in no expected
        // value, so holding one of them is always a difference.
        if (tabelle.at(i, "diritti").asString() != atteso)
            diversi << tabelle.at(i, "ruolo").asString() + " " + nome + ": " + tabelle.at(i, "diritti").asString();
    }
    EXPECT_TRUE(diversi.isEmpty()) << diversi.join("\n").toStdString();
    // Sets a column with a password against an ordinary one of the same table: the first must give
    // no right at all, the second the rights listed in diritti.
    struct Colonne {
        const char* tabella;
        const char* segreta;
        const char* altra;
        const char* diritti;   // of the other column: SELECT, INSERT, UPDATE
    };
    // The bar is itself an argument of concat_ws and gets commas on both sides. For
    // utenti_software the text is "t,f,f,|,f,f,f": the full name can be read but not written
    // directly, and the password neither read nor written. For the other two tables even the
    // ordinary column's writes are granted, and the secret one still gives f,f,f.
    for (const Colonne& c : {Colonne{"utenti_software", "password", "nome_completo", "t,f,f"},
                             {"utenti_web", "passwd", "codice_agente", "t,t,t"},
                             {"agenti", "password_agente", "cognome_agente", "t,t,t"}})
        EXPECT_EQ(db().scalar<QString>(
                      "SELECT concat_ws(',', has_column_privilege('kanvatra_utenti', :t, :a, 'SELECT'),"
                      " has_column_privilege('kanvatra_utenti', :t, :a, 'INSERT'),"
                      " has_column_privilege('kanvatra_utenti', :t, :a, 'UPDATE'), '|',"
                      " has_column_privilege('kanvatra_utenti', :t, :s, 'SELECT'),"
                      " has_column_privilege('kanvatra_utenti', :t, :s, 'INSERT'),"
                      " has_column_privilege('kanvatra_utenti', :t, :s, 'UPDATE'))",
                      {{"t", c.tabella}, {"s", c.segreta}, {"a", c.altra}}),
                  QString(c.diritti) + ",|,f,f,f")
            << c.tabella;
    // Lists the sequences whose rights are wrong. When several privileges are named together,
    // has_sequence_privilege is true if even one is held, so the condition asks for USAGE and for
    // neither SELECT nor UPDATE. With USAGE alone, nextval works and setval does not.
    EXPECT_EQ(db().scalar<QString>(
                  SqlDinamico(QStringLiteral(
                                  "SELECT coalesce(string_agg(c.oid::regclass::text, ', '), '') FROM pg_class c"
                                  " JOIN pg_namespace n ON n.oid = c.relnamespace WHERE %1 AND c.relkind = 'S'"
                                  " AND (NOT has_sequence_privilege('kanvatra_utenti', c.oid, 'USAGE')"
                                  "      OR has_sequence_privilege('kanvatra_utenti', c.oid, 'SELECT, UPDATE'))")
                                  .arg(schemi))),
              "");
    // Keeps only the wrong combinations: a schema where the role may create objects, or one it
    // cannot use. With no such row string_agg gives null, and so the expected value is a null
    // string.
    EXPECT_EQ(db().scalar<QString>(
                  SqlDinamico(QStringLiteral(
                                  "SELECT string_agg(format('%s %s %s', n.nspname, r.rolname,"
                                  " has_schema_privilege(r.oid, n.oid, 'CREATE')), ', ' ORDER BY n.nspname)"
                                  " FROM pg_namespace n CROSS JOIN pg_roles r WHERE %1"
                                  " AND r.rolname IN ('kanvatra_utenti', :semplice)"
                                  " AND (has_schema_privilege(r.oid, n.oid, 'CREATE')"
                                  "      OR NOT has_schema_privilege(r.oid, n.oid, 'USAGE'))")
                                  .arg(schemi)),
                  {{"semplice", semplice}}),
              QString());
    // On a database, CREATE is the right to add schemas, which the checks on the single schemas
    // would not reveal.
    EXPECT_FALSE(db().scalar<bool>("SELECT has_database_privilege('kanvatra_utenti', current_database(), 'CREATE')"));
    // The function came with the added migration, so this right was given without anyone naming it
    // in a grant.
    EXPECT_TRUE(db().scalar<bool>("SELECT has_function_privilege('kanvatra_utenti', 'funzione_dopo()', 'EXECUTE')"));

    // The owner's default privileges are the only ones the group has.
    EXPECT_EQ(db().scalar<QString>(
                  "SELECT string_agg(format('%s %s %s %s', a.defaclrole::regrole, a.defaclnamespace::regnamespace,"
                  "  a.defaclobjtype, p.diritti), '; ' ORDER BY a.defaclobjtype, a.defaclnamespace)"
                  " FROM pg_default_acl a CROSS JOIN LATERAL (SELECT string_agg(e.privilege_type, ','"
                  "  ORDER BY e.privilege_type) AS diritti FROM aclexplode(a.defaclacl) e"
                  "  WHERE e.grantee = 'kanvatra_utenti'::regrole) p"
                  " WHERE p.diritti IS NOT NULL"),
              "kanvatra_proprietario - S USAGE; kanvatra_proprietario - f EXECUTE; "
              "kanvatra_proprietario - n USAGE; kanvatra_proprietario - r SELECT");
}

// Users, groups, memberships and rights: written with the program's windows
// by an administrator, refused by the server to anyone else. Nobody reads a
// password verifier, the administrator neither.
TEST_F(DirittiProgrammaTest, SoloUnAmministratoreScriveUtentiGruppiEDiritti) {
    // The third argument makes the user an administrator of the program.
    const QString capo = creaUtente("capo", "Pw-capo", true);
    auto amministratore = connessioneDi(capo, "Pw-capo");
    // Kept for the end of the test, where saving the user's name and group must have left it
    // unchanged.
    const QString verificatore = valore("SELECT password FROM utenti_software WHERE nome_utente = :n", altro);
    // Prepares a group with one member and one right, in memory only. It is called once for each
    // attempt, so the administrator's save starts from new data and not from what the refused one
    // left behind.
    auto gruppoNuovo = [&] {
        DatiGruppo d;
        gruppiUtenti::nuovo(db(), d);
        d.gruppo.setValue(0, "descrizione_gruppo_utenti", "Magazzino");
        gruppiUtenti::aggiungiMembro(d, semplice, "Utente semplice");
        gruppiUtenti::aggiungiConcesso(d, "btnUtenti", "FormPrincipale", "SISTEMAINFORMATIVO", "Gestione Utenti");
        return d;
    };
    // Loads and saves on the same connection. The load must succeed for the plain user too:
    // riservato wants the administrators' message, and a refused read would give "permission
    // denied" instead.
    auto cambiaAltro = [&](Connection& c, const QString& nomeCompleto) {
        DatiUtente d;
        utenti::carica(c, d, altro);
        d.utente.setValue(0, "nome_completo", nomeCompleto);
        utenti::aggiungiGruppo(d, 1, "Vendite");
        utenti::salvataggio(d).salva(c);
    };

    DatiGruppo respinto = gruppoNuovo();
    // The groups' and users' routines are tried for saving and deleting alike; the deletions aim
    // at rows that exist, the group with id 1 and the second user.
    riservato([&] { gruppiUtenti::salvataggio(respinto).salva(*utente); }, "gruppo");
    riservato([&] { cambiaAltro(*utente, "Cambiato dal semplice"); }, "utente");
    riservato([&] { gruppiUtenti::elimina(*utente, 1); }, "eliminazione del gruppo");
    riservato([&] { utenti::elimina(*utente, altro); }, "eliminazione dell'utente");
    // Only Vendite is left, with no membership and no right: the refused group did not leave part
    // of itself behind, and the existing one was not deleted.
    EXPECT_EQ(db().scalar<QString>("SELECT concat_ws(',', (SELECT count(*) FROM gruppi_utenti),"
                                   " (SELECT count(*) FROM utenti_x_gruppi_utenti),"
                                   " (SELECT count(*) FROM componenti_x_gruppi_utenti))"),
              "1,0,0");
    EXPECT_EQ(valore("SELECT nome_completo FROM utenti_software WHERE nome_utente = :n", altro), "Utente altro");

    DatiGruppo d = gruppoNuovo();
    // salva returns the new group's id, which the checks and the deletion below need.
    const QVariant id = gruppiUtenti::salvataggio(d).salva(*amministratore);
    cambiaAltro(*amministratore, "Cambiato dall'amministratore");
    // Ordered by group, so Vendite with id 1 comes first with the second user, and then the new
    // group with the plain user.
    EXPECT_EQ(db().scalar<QString>(
                  "SELECT string_agg(format('%s %s', id_gruppo_utenti, nome_utente), ', ' ORDER BY id_gruppo_utenti)"
                  " FROM utenti_x_gruppi_utenti"),
              QString("1 %1, %2 %3").arg(altro, id.toString(), semplice));
    // The S is not passed to aggiungiConcesso, so this also checks the value a right is stored
    // with when nothing else is said.
    EXPECT_EQ(db().scalar<QString>("SELECT format('%s %s %s', nome_componente, id_gruppo_utenti, componente_abilitato)"
                                   " FROM componenti_x_gruppi_utenti"),
              "btnUtenti " + id.toString() + " S");
    EXPECT_EQ(valore("SELECT nome_completo FROM utenti_software WHERE nome_utente = :n", altro),
              "Cambiato dall'amministratore");
    // The administrator changed the user's other data without being able to read the verifier, and
    // the save must not have overwritten it.
    EXPECT_EQ(valore("SELECT password FROM utenti_software WHERE nome_utente = :n", altro), verificatore);
    // The group still has a member and a right when it is deleted, so the deletion has to cope
    // with both.
    gruppiUtenti::elimina(*amministratore, id);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM gruppi_utenti"), 1);

    EXPECT_TRUE(esito(*amministratore, "SELECT password FROM utenti_software WHERE nome_utente = :altro")
                    .startsWith("42501 "));
}

// Stored queries and their links, the windows' replacement queries, the side
// registries' statements and the windows' row scripts are run by other
// sessions: only an administrator writes them, through the owner's
// functions; a plain user's SQL client is refused both ways.
TEST_F(DirittiProgrammaTest, SoloUnAmministratoreScriveIlSqlCheAltreSessioniEseguono) {
    // The three calls are written without "SELECT * FROM", which the loop puts in front.
    struct Tabella {
        const char* nome;
        const char* colonna;   // a text column the functions below set to 'uno', then 'due'
        const char* inserisci;
        const char* modifica;
        const char* elimina;
    };
    // The calls of one table form a chain on a single row: the first creates it, the second
    // changes it, the third removes it under the key the second left. So the link is moved from
    // FormPrincipale to FormClienti and deleted there, and the custom function, whose body is
    // among the values that identify it, is looked for with 'uno' when changed and with 'due' when
    // deleted.
    const Tabella tabelle[] = {
        {"querybuilder_items", "sql_text", "inserisci_querybuilder_items('q', NULL, 'uno', NULL, NULL)",
         "modifica_querybuilder_items('q', 'q', 'CL', 'due', NULL, NULL)", "elimina_querybuilder_items('q')"},
        {"querybuilder_links", "caption", "inserisci_querybuilder_links('q', 'FormPrincipale', 'uno', NULL)",
         "modifica_querybuilder_links('q', 'FormPrincipale', 'q', 'FormClienti', 'due', NULL)",
         "elimina_querybuilder_links('q', 'FormClienti')"},
        {"interrogazioni_personalizzate", "sql_query", "inserisci_interrogazioni_personalizzate('q', 'uno', NULL, NULL)",
         "modifica_interrogazioni_personalizzate('q', 'q', 'due', '[]', NULL)",
         "elimina_interrogazioni_personalizzate('q')"},
        {"sys_config_kanvatra_spalle", "sql_query",
         "inserisci_sys_config_kanvatra_spalle('FormProva', 'frameRegistro', 'uno', NULL, NULL)",
         "modifica_sys_config_kanvatra_spalle('FormProva', 'frameRegistro', 'FormProva', 'frameRegistro', 'due',"
         " NULL, NULL)",
         "elimina_sys_config_kanvatra_spalle('FormProva', 'frameRegistro')"},
        {"kanvatra_custom_functions", "function_body",
         "inserisci_kanvatra_custom_functions('FrameDistintaBase', 'queryAlberoDistinta', 'OnBeforePost', 0, 'uno')",
         "modifica_kanvatra_custom_functions('FrameDistintaBase', 'queryAlberoDistinta', 'OnBeforePost', 0, 'uno',"
         " 'FrameDistintaBase', 'queryAlberoDistinta', 'OnBeforePost', 0, 'due')",
         "elimina_kanvatra_custom_functions('FrameDistintaBase', 'queryAlberoDistinta', 'OnBeforePost', 0, 'due')"},
    };
    const QString capo = creaUtente("capo", "Pw-capo", true);
    auto amministratore = connessioneDi(capo, "Pw-capo");
    for (const Tabella& t : tabelle) {
        // Adds the table's name to each failure inside the loop, as the checks are the same for
        // all the tables.
        SCOPED_TRACE(t.nome);
        const QString nome = QString::fromLatin1(t.nome);
        const QString colonna = QString::fromLatin1(t.colonna);
        // Joins the column over all the rows, so an extra row would show as well; with no rows the
        // null result compares equal to "".
        auto contenuto = [&] {
            return db().scalar<QString>(SqlDinamico(QStringLiteral("SELECT string_agg(%1, ',') FROM %2").arg(colonna, nome)));
        };
        // Done as the superuser, so the contents compared below are only those written by this
        // test.
        db().exec(SqlDinamico("DELETE FROM " + nome));
        // The direct way must be stopped by the missing grant, before the statement looks at any
        // row.
        for (const QString& sql : {"INSERT INTO " + nome + " (" + colonna + ") VALUES ('x')",
                                   "UPDATE " + nome + " SET " + colonna + " = 'x'", "DELETE FROM " + nome}) {
            const QString e = esito(*utente, sql);
            EXPECT_TRUE(e.startsWith("42501 ") && e.contains("permission denied")) << sql.toStdString() << " -> "
                                                                                   << e.toStdString();
        }
        // The functions can be called by the plain user, and the refusal comes from inside them.
        // The row 'q' does not exist yet when the change and the deletion are tried, so their
        // refusal also shows that the caller is judged before a missing row matters.
        for (const char* funzione : {t.inserisci, t.modifica, t.elimina}) {
            const QString e = esito(*utente, QStringLiteral("SELECT * FROM %1").arg(funzione));
            EXPECT_TRUE(e.startsWith("42501 ") && e.contains(RiservatoAgliAmministratori)) << funzione << " -> "
                                                                                          << e.toStdString();
        }
        // Nothing may have been written by the six attempts, and the administrator's insert below
        // needs the table empty.
        EXPECT_EQ(contenuto(), "");

        // Each step is followed by a look at the table: 'uno' after the insert, 'due' alone after
        // the change, which proves that the row was replaced and not doubled, and nothing after
        // the deletion.
        EXPECT_EQ(esito(*amministratore, QStringLiteral("SELECT * FROM %1").arg(t.inserisci)), "");
        EXPECT_EQ(contenuto(), "uno");
        EXPECT_EQ(esito(*amministratore, QStringLiteral("SELECT * FROM %1").arg(t.modifica)), "");
        EXPECT_EQ(contenuto(), "due");
        EXPECT_EQ(esito(*amministratore, QStringLiteral("SELECT * FROM %1").arg(t.elimina)), "");
        EXPECT_EQ(contenuto(), "");
    }
}

// A trigger on the administration tables (only the owner could put one
// there) sees every write of the admin tool and of the administrator's
// windows made as the owner, never as the cluster's superuser.
TEST_F(DirittiProgrammaTest, LeScrittureDellAmministrazioneCorronoComeProprietario) {
    // The trigger function is not SECURITY DEFINER, so current_user inside it is the role making
    // the write. That is also why everyone may insert into chi_scrive: the row is added with that
    // role's rights. The table is named with its schema so that the function works whatever search
    // path the writer has, and the null it returns is ignored in an AFTER trigger.
    db().execScript(
        "CREATE TABLE chi_scrive (tabella text, ruolo text);"
        "GRANT INSERT ON chi_scrive TO PUBLIC;"
        "CREATE FUNCTION registra_chi_scrive() RETURNS trigger LANGUAGE plpgsql AS $$"
        " BEGIN INSERT INTO public.chi_scrive VALUES (TG_TABLE_NAME, current_user); RETURN NULL; END $$;"
        "CREATE TRIGGER chi_scrive AFTER INSERT OR UPDATE OR DELETE ON utenti_software"
        " FOR EACH ROW EXECUTE FUNCTION registra_chi_scrive();"
        "CREATE TRIGGER chi_scrive AFTER INSERT OR UPDATE OR DELETE ON gruppi_utenti"
        " FOR EACH ROW EXECUTE FUNCTION registra_chi_scrive();"
        "CREATE TRIGGER chi_scrive AFTER INSERT OR UPDATE OR DELETE ON utenti_x_gruppi_utenti"
        " FOR EACH ROW EXECUTE FUNCTION registra_chi_scrive();"
        "CREATE TRIGGER chi_scrive AFTER INSERT OR UPDATE OR DELETE ON componenti_x_gruppi_utenti"
        " FOR EACH ROW EXECUTE FUNCTION registra_chi_scrive();");
    // The whole test rests on this: if db() were not a superuser's session, finding another role
    // in the record would show nothing.
    ASSERT_TRUE(db().scalar<bool>("SELECT rolsuper FROM pg_roles WHERE rolname = session_user"));

    // Creates a user with the triggers already in place; the two of the fixture were made before
    // them and are not in the record.
    creaUtente("nuovo", "Pw-nuovo");
    DatiUtente u;
    // From here each writing path is used once on the superuser's connection: a user and a group
    // saved with the windows' routines, a folder of scripts, and a deletion.
    utenti::carica(db(), u, altro);
    u.utente.setValue(0, "nome_completo", "Cambiato");
    utenti::aggiungiGruppo(u, 1, "Vendite");
    utenti::salvataggio(u).salva(db());
    DatiGruppo g;
    gruppiUtenti::nuovo(db(), g);
    g.gruppo.setValue(0, "descrizione_gruppo_utenti", "Magazzino");
    gruppiUtenti::aggiungiMembro(g, semplice, "Utente semplice");
    gruppiUtenti::aggiungiConcesso(g, "btnUtenti", "FormPrincipale", "SISTEMAINFORMATIVO", "Gestione Utenti");
    gruppiUtenti::salvataggio(g).salva(db());
    QTemporaryDir demo;
    QFile dati(demo.filePath("0900_diritti.sql"));
    ASSERT_TRUE(dati.open(QIODevice::WriteOnly));
    // A plain INSERT with no change of role in it, so the role recorded for this row is the one
    // caricaCartella runs scripts with.
    dati.write("INSERT INTO componenti_x_gruppi_utenti (id_gruppo_utenti, nome_form, nome_componente)"
               " VALUES (1, 'FormPrincipale', 'btnUtenti');\n");
    // The script must be completely on disk before the folder is loaded.
    dati.close();
    migrazioni::caricaCartella(db(), demo.path());
    utenti::elimina(db(), altro);

    // Shows that all four tables were really written, so that the next check does not pass on a
    // record with gaps.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(DISTINCT tabella, ',' ORDER BY tabella) FROM chi_scrive"),
              "componenti_x_gruppi_utenti,gruppi_utenti,utenti_software,utenti_x_gruppi_utenti");
    // One distinct role over the whole record: a single write made as the superuser would add a
    // second name.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(DISTINCT ruolo, ',') FROM chi_scrive"), Proprietario);
}

// What other sessions act on: the configuration (the e-invoice service's
// address among it) and the standard report templates are written by
// administrators only, through the program's own routines.
TEST_F(DirittiProgrammaTest, ConfigurazioneEReportStandardSoloDagliAmministratori) {
    db().execScript("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value) VALUES"
                    " ('FATTURA ELETTRONICA', '*', 'indirizzo_server', 'http://servizio/$1');"
                    "INSERT INTO report_standard (report_name, report_body) VALUES ('Fattura', 'prima');");
    // Has the same category, subcategory and key as the seeded row and another value, so it serves
    // both to change that row and to try to delete it.
    const configurazioneKanvatra::RigaConfigurazione indirizzo{"FATTURA ELETTRONICA", "*", "indirizzo_server",
                                                               "http://altrove/$1", {}};
    const configurazioneKanvatra::RigaConfigurazione nuova{"PROVA", "*", "chiave", "valore", {}};
    // Opens the report on the given connection, replaces its body in memory and stores it; the
    // rights that count at Salva are those of that connection.
    auto salvaReport = [](Connection& c, const char* corpo) {
        TReportStructure r(c, "Fattura", TReportStructure::TipoStandard);
        r.CaricaCorpo(corpo);
        r.Salva();
    };
    riservato([&] { configurazioneKanvatra::AggiornaValore(*utente, indirizzo); }, "modifica della configurazione");
    riservato([&] { configurazioneKanvatra::Inserisci(*utente, nuova); }, "nuova configurazione");
    riservato([&] { configurazioneKanvatra::Elimina(*utente, indirizzo); }, "configurazione eliminata");
    riservato([&] { salvaReport(*utente, "piantato"); }, "report standard");
    // Still the seeded value, which covers the refused change and the refused deletion together.
    EXPECT_EQ(db().scalar<QString>("SELECT value FROM sys_config_kanvatra WHERE key = 'indirizzo_server'"),
              "http://servizio/$1");

    const QString capo = creaUtente("capo", "Pw-capo", true);
    auto amministratore = connessioneDi(capo, "Pw-capo");
    // The same two rows as in the refused attempts, so only the caller's standing differs. The new
    // row is inserted and then deleted, and the check below wants none left.
    configurazioneKanvatra::AggiornaValore(*amministratore, indirizzo);
    configurazioneKanvatra::Inserisci(*amministratore, nuova);
    configurazioneKanvatra::Elimina(*amministratore, nuova);
    salvaReport(*amministratore, "dopo");
    EXPECT_EQ(db().scalar<QString>("SELECT value FROM sys_config_kanvatra WHERE key = 'indirizzo_server'"),
              "http://altrove/$1");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM sys_config_kanvatra WHERE categoria = 'PROVA'"), 0);
    // Built again through db(), so the text comes from the database and not from the object that
    // saved it.
    EXPECT_EQ(TReportStructure(db(), "Fattura", TReportStructure::TipoStandard).TestoCorpo(), "dopo");
}

// The company's own registry row, its addresses and banks, and its
// parameters with the logos are changed only by a user whose rights give the
// company window; other registry rows stay every user's work.
TEST_F(DirittiProgrammaTest, IDatiDellAziendaSoloAChiHaLaSuaFinestra) {
    // The configuration value AZ01 is what makes that registry row the company's own; CL01 is an
    // ordinary one beside it.
    db().execScript("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value) VALUES"
                    " ('Azienda', '*', 'Codice', 'AZ01');"
                    "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto) VALUES"
                    " ('AZ01', 'La Ditta'), ('CL01', 'Un Cliente');"
                    "INSERT INTO parametri_aziendali (codice_soggetto, logo_azienda) VALUES ('AZ01', 'logo');");
    // Run twice, first refused and then accepted. The inserts can keep fixed numbers because the
    // first round stores nothing. imposta_codice_azienda must stay last: once it has made CL01 the
    // company, the statements before it would no longer be about the company's own rows.
    const QStringList scritture{
        "UPDATE clienti_fornitori SET nome_soggetto = 'Piantata' WHERE codice_soggetto = 'AZ01'",
        "INSERT INTO clienti_fornitori_indirizzi (codice_soggetto, seriale_indirizzi, indirizzo)"
        " VALUES ('AZ01', 90, 'Via Altrove')",
        "INSERT INTO banche_x_clienti_fornitori (codice_soggetto, id_banca, abi, cab, conto_corrente)"
        " VALUES ('AZ01', 90, '11111', '22222', 'IBAN-PIANTATO')",
        "UPDATE parametri_aziendali SET logo_azienda = 'altro'",
        "SELECT * FROM imposta_codice_azienda('CL01')"};
    const QString nonConsentito = "Operazione non consentita";
    // The expected text is not "permission denied": the tables are open to the program's users,
    // and it is the company's row that is protected.
    for (const QString& sql : scritture) {
        const QString e = esito(*utente, sql);
        EXPECT_TRUE(e.startsWith("42501 ") && e.contains(nonConsentito)) << sql.toStdString() << "\n -> "
                                                                          << e.toStdString();
    }
    // The same statement on the other row goes through, so the decision is taken for each row and
    // not for the table.
    EXPECT_EQ(esito(*utente, "UPDATE clienti_fornitori SET nome_soggetto = 'Cliente' WHERE codice_soggetto = 'CL01'"),
              "");
    // Ordered by code: AZ01 keeps its name and CL01 has the new one.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(nome_soggetto, ',' ORDER BY codice_soggetto)"
                                   " FROM clienti_fornitori"),
              "La Ditta,Cliente");

    // The group that is given the window's button may change them all.
    db().execScript(SqlDinamico(QStringLiteral(
        "INSERT INTO utenti_x_gruppi_utenti (id_gruppo_utenti, nome_utente) VALUES (1, '%1');"
        "INSERT INTO componenti_x_gruppi_utenti (id_gruppo_utenti, nome_form, nome_componente)"
        " VALUES (1, 'FormPrincipale', 'btnAnagraficaAzienda');").arg(semplice)));
    // The user's session was opened before the right was given and is not opened again, so the
    // server looks the right up at the time of the write.
    for (const QString& sql : scritture) EXPECT_EQ(esito(*utente, sql), "") << sql.toStdString();
    // Proves that the last statement had its effect and was not merely accepted.
    EXPECT_EQ(db().scalar<QString>("SELECT value FROM sys_config_kanvatra WHERE categoria = 'Azienda'"), "CL01");
}

// A local or customised template replaces the standard one in everybody's
// print, an export workbook fills every run of its query: a plain user stores
// none of them, an administrator through the same routines does.
TEST_F(DirittiProgrammaTest, ModelliDiStampaEDiEsportazioneSoloDagliAmministratori) {
    QTemporaryDir cartella;
    // The file's name, without the folder, is what the template is later found by.
    const QString modello = cartella.filePath("Listino.xlsx");
    {
        // The block closes the file before aggiungiTemplate reads it.
        QFile f(modello);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // An xlsx file is a ZIP archive and begins with these two letters; nothing more of a
        // workbook is written.
        f.write("PK");
    }
    // The same report name is used with different types, which are stored separately.
    auto salvaReport = [](Connection& c, int tipo, const char* corpo) {
        TReportStructure r(c, "FatturaVendita", tipo);
        r.CaricaCorpo(corpo);
        r.Salva();
    };
    // Looser than riservato: the code must be 42501 but the message is free, so it does not matter
    // whether a grant or a function refuses.
    auto rifiutato = [](const std::function<void()>& f, const char* cosa) {
        try {
            f();
            ADD_FAILURE() << cosa << ": accettato";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.sqlState(), "42501") << cosa;
        }
    };
    // Each kind of model is first tried with the program's routines and then, below, with direct
    // SQL on its table.
    rifiutato([&] { salvaReport(*utente, TReportStructure::TipoLocale, "IBAN piantato"); }, "report locale");
    rifiutato([&] { salvaReport(*utente, TReportStructure::TipoPersonalizzato, "IBAN piantato"); },
              "report personalizzato");
    rifiutato([&] { interrogazioni::aggiungiTemplate(*utente, modello); }, "modello di esportazione");
    for (const char* sql : {"INSERT INTO report_locali VALUES ('FatturaVendita', 'x')",
                            "INSERT INTO report_personalizzati VALUES ('FatturaVendita', 'x')",
                            "DELETE FROM querybuilder_export_templates"})
        EXPECT_TRUE(esito(*utente, sql).startsWith("42501 ")) << sql;
    // One sum for the three tables: zero means that none of them holds a row.
    EXPECT_EQ(db().scalar<int>("SELECT (SELECT count(*) FROM report_locali) + (SELECT count(*) FROM"
                               " report_personalizzati) + (SELECT count(*) FROM querybuilder_export_templates)"),
              0);

    const QString capo = creaUtente("capo", "Pw-capo", true);
    auto amministratore = connessioneDi(capo, "Pw-capo");
    // Saved twice on purpose: the first call creates the local report, the second must replace it,
    // and reading it back gives "locale 2".
    salvaReport(*amministratore, TReportStructure::TipoLocale, "locale");
    salvaReport(*amministratore, TReportStructure::TipoLocale, "locale 2");
    salvaReport(*amministratore, TReportStructure::TipoPersonalizzato, "personalizzato");
    interrogazioni::aggiungiTemplate(*amministratore, modello);
    // Replaces the content that came from the file, so the bytes read below are "nuovo" and no
    // longer "PK".
    interrogazioni::salvaDatiTemplate(*amministratore, "Listino.xlsx", "xls_flx", "nuovo");
    EXPECT_EQ(TReportStructure(db(), "FatturaVendita", TReportStructure::TipoLocale).TestoCorpo(), "locale 2");
    EXPECT_EQ(interrogazioni::datiTemplate(db(), "Listino.xlsx"), QByteArray("nuovo"));
    interrogazioni::eliminaTemplate(*amministratore, "Listino.xlsx", "xls_flx");
    // A null array, not merely an empty one, is how datiTemplate says that the template does not
    // exist.
    EXPECT_TRUE(interrogazioni::datiTemplate(db(), "Listino.xlsx").isNull());
}

// The web accounts and the agents' web logins: a user without the rights
// of their windows changes none of them, not even through the owner's
// functions; once his group has them, he sets the passwords.
TEST_F(DirittiProgrammaTest, AccessiWebSoloAChiHaLeLoroFinestre) {
    db().execScript("INSERT INTO agenti (codice_agente, cognome_agente) VALUES ('1', 'Rossi');"
                    "INSERT INTO utenti_web (nome_utente, passwd, codice_agente) VALUES ('web1', md5('prima'), '1');");
    // A digest of the rows as whole text, so a change in any column shows, the password's
    // included.
    const QString prima = db().scalar<QString>("SELECT md5(string_agg(w::text, ',')) FROM utenti_web w");
    // All of them are expected to get past the grants and to be refused by server code with its
    // own message. The last two write only the login name of an agent, which is enough to count as
    // a web login.
    for (const char* sql : {"SELECT * FROM imposta_password_utente_web('web1', md5('mia'))",
                            "SELECT * FROM imposta_password_agente('1', md5('mia'))",
                            "INSERT INTO utenti_web (nome_utente, codice_agente) VALUES ('web2', '1')",
                            "UPDATE utenti_web SET codice_agente = NULL",
                            "DELETE FROM utenti_web",
                            "UPDATE agenti SET nome_utente_agente = 'io'",
                            "INSERT INTO agenti (codice_agente, nome_utente_agente) VALUES ('2', 'io')"}) {
        const QString e = esito(*utente, sql);
        EXPECT_TRUE(e.startsWith("42501 ") && e.contains("Operazione non consentita")) << sql << "\n -> "
                                                                                     << e.toStdString();
    }
    EXPECT_EQ(db().scalar<QString>("SELECT md5(string_agg(w::text, ',')) FROM utenti_web w"), prima);
    // The agent still has neither a login name nor a password; coalesce is needed because joining
    // a null to a text gives null.
    EXPECT_EQ(db().scalar<QString>("SELECT coalesce(nome_utente_agente, '') || coalesce(password_agente, '')"
                                   " FROM agenti"),
              "");
    // The rest of an agent's row is not a web login.
    EXPECT_EQ(esito(*utente, "UPDATE agenti SET cognome_agente = 'Verdi'"), "");
}

// Door rules, operators' access groups, terminals and their kinds: each
// written only by a session with its window's right.
TEST_F(DirittiProgrammaTest, RegoleDiAccessoETerminaliSoloAChiHaLeLoroFinestre) {
    // Pairs a write with the single component whose right must open it.
    struct Caso {
        const char* scrittura;
        const char* componente;
    };
    const Caso casi[] = {
        {"UPDATE policies_x_gruppi_accessi SET attiva = true", "btnAree"},
        {"DELETE FROM operatori_x_gruppi_accessi", "btnAnagraficaOperatori"},
        {"UPDATE terminali SET indirizzo_ip = '10.0.0.66'", "btnTerminali"},
        {"INSERT INTO natura_terminali VALUES (9, 'Piantata')", "btnAnagraficaAzienda"},
        {"INSERT INTO tipologia_terminali_accessi VALUES (9, 'Piantata')", "btnAnagraficaAzienda"},
    };
    // The user is put in the group before it has any right, so the first refusal shows that
    // membership alone gives nothing.
    db().exec(SqlDinamico(QStringLiteral("INSERT INTO utenti_x_gruppi_utenti (id_gruppo_utenti, nome_utente)"
                                         " VALUES (1, '%1')").arg(semplice)));
    // Each case goes through refusal, grant and acceptance, and then takes the grant away.
    for (const Caso& c : casi) {
        const QString e = esito(*utente, c.scrittura);
        EXPECT_TRUE(e.startsWith("42501 ") && e.contains("Operazione non consentita")) << c.scrittura << "\n -> "
                                                                                     << e.toStdString();
        // Granted through db() while the user's session stays open; the conflict clause makes the
        // grant harmless where it already exists.
        db().exec("INSERT INTO componenti_x_gruppi_utenti (id_gruppo_utenti, nome_form, nome_componente)"
                  " VALUES (1, 'FormPrincipale', :c) ON CONFLICT DO NOTHING",
                  {{"c", c.componente}});
        EXPECT_EQ(esito(*utente, c.scrittura), "") << c.scrittura;
        // Each case must start without rights. The last two share btnAnagraficaAzienda: if the
        // right stayed, the fifth write would be accepted at its first attempt and its refusal
        // would not be tested.
        db().exec("DELETE FROM componenti_x_gruppi_utenti");
    }
}

// The web accounts' and agents' password digests: set through the windows'
// routines by a user with their rights, stored as the web service compares
// them, read by nobody.
TEST_F(DirittiProgrammaTest, IDigestDellePasswordWebSiScrivonoMaNonSiLeggono) {
    db().execScript("INSERT INTO agenti (codice_agente, cognome_agente) VALUES ('1', 'Rossi');"
                    "INSERT INTO utenti_web (nome_utente, passwd, codice_agente) VALUES ('web1', md5('prima'), '1');");
    // One component for the web accounts and one for the agents, so the same user can go through
    // both windows' routines.
    db().execScript(SqlDinamico(QStringLiteral(
        "INSERT INTO utenti_x_gruppi_utenti (id_gruppo_utenti, nome_utente) VALUES (1, '%1');"
        "INSERT INTO componenti_x_gruppi_utenti (id_gruppo_utenti, nome_form, nome_componente) VALUES"
        " (1, 'FormPrincipale', 'menuUtentiAutorizzazioni'), (1, 'FormPrincipale', 'btnAgenti');").arg(semplice)));
    DatiUtenteWeb web;
    utentiWeb::carica(*utente, web, "web1");
    // The load works for a user who may not read the digest, and leaves the field null instead of
    // failing.
    EXPECT_TRUE(web.utente.value(0, "passwd").isNull());
    // The password is given in clear in a member of its own; the digest is made on the way to the
    // database, as the comparison with md5 below shows.
    web.password = "Nuova-1";
    utentiWeb::salvataggio(web).salva(*utente);

    DatiAgente agente;
    agenti::carica(*utente, agente, "1");
    EXPECT_TRUE(agente.agente.value(0, "password_agente").isNull());
    // For an agent the clear text goes into the field of the digest itself.
    agente.agente.setValue(0, "password_agente", "Agente-1");
    agenti::salvataggio(agente).salva(*utente);
    // The save empties the field again, so the clear text does not stay in memory and a following
    // save does not take it for a new password.
    EXPECT_TRUE(agente.agente.value(0, "password_agente").isNull());
    // Saving again without typing one keeps it.
    agente.agente.setValue(0, "cognome_agente", "Bianchi");
    agenti::salvataggio(agente).salva(*utente);

    // Recomputing the digest on the server proves both the password and the form it is stored in,
    // without reading the digest out.
    EXPECT_EQ(db().scalar<QString>("SELECT passwd = md5('Nuova-1') FROM utenti_web"), "true");
    // The second condition shows that the save without a password did write the other field, so
    // the digest survived a real write.
    EXPECT_EQ(db().scalar<QString>("SELECT password_agente = md5('Agente-1') AND cognome_agente = 'Bianchi'"
                                   " FROM agenti"),
              "true");
    // The third statement is refused although the user has the right, because its argument is not
    // a digest. The reasons differ, so any error is accepted.
    for (const char* sql : {"SELECT passwd FROM utenti_web", "SELECT password_agente FROM agenti",
                            "SELECT * FROM imposta_password_agente('1', 'non un digest')"})
        EXPECT_FALSE(esito(*utente, sql).isEmpty()) << sql;
}

// The list the grants follow holds every table the program's own statements
// and the server functions running with the caller's rights write: a table
// missing from it would be read only for every user but a superuser, which
// the other tests never are.
TEST_F(DirittiProgrammaTest, OgniTabellaCheIlProgrammaScriveEElencata) {
    // Written in the sources, but never with a user's own rights.
    const QMap<QString, QString> altrimenti{
        {"utenti_software", "dallo strumento di amministrazione, come superutente"},
        {"querybuilder_items", "testo dello script esportato"},
        {"querybuilder_links", "testo dello script esportato"},
        {"report_standard", "testo dello script esportato"}};
    // Captures the name that follows the keywords, with its schema unless that is public: "DELETE
    // FROM public.articoli" gives articoli, "UPDATE acq.tabella" gives acq.tabella. The words may
    // be in either case and on different lines.
    const QRegularExpression scrittura(
        QStringLiteral(R"((?:INSERT\s+INTO|UPDATE|DELETE\s+FROM)\s+(?:ONLY\s+)?(?:public\.)?([a-z_][a-z0-9_]*(?:\.[a-z_][a-z0-9_]*)?))"),
        QRegularExpression::CaseInsensitiveOption);
    // The sources are found from the migrations' folder set at build time: two levels up and then
    // src.
    const QDir sorgenti(QDir(QStringLiteral(KVA_MIGRATIONS_DIR)).filePath("../../src"));
    // Without the folder no file would be read and the test would pass empty.
    ASSERT_TRUE(sorgenti.exists());
    QStringList mancanti;
    // Shared by the sources and the server functions; dove says where the text came from. A name
    // is reported only if it is in neither list and the database has a permanent relation with
    // that name: for anything else to_regclass gives null or the relation is temporary, and the
    // match is dropped.
    auto cerca = [&](const QString& testo, const QString& dove) {
        for (const auto& m : scrittura.globalMatch(testo)) {
            // PostgreSQL folds names without quotes to lower case, and the lists are written that
            // way.
            const QString nome = m.captured(1).toLower();
            // Known names are skipped before the database is asked, which spares a query for
            // nearly every match.
            if (TabelleScritteDalProgramma.contains(nome) || altrimenti.contains(nome)) continue;
            // Words that follow UPDATE without naming a table, temporary tables.
            if (!db().scalar<bool>("SELECT c.relpersistence <> 't' FROM pg_class c WHERE c.oid = to_regclass(:n)",
                                   {{"n", nome}}))
                continue;
            mancanti << nome + " (" + dove + ")";
        }
    };
    QDirIterator it(sorgenti.path(), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The path is made relative to the sources, so the report reads the same on any machine.
        cerca(QString::fromUtf8(f.readAll()), sorgenti.relativeFilePath(f.fileName()));
    }
    // And the server functions that run with the caller's rights.
    const RowSet funzioni = db().query(
        "SELECT p.oid::regprocedure::text AS nome, p.prosrc FROM pg_proc p"
        " JOIN pg_namespace n ON n.oid = p.pronamespace JOIN pg_language l ON l.oid = p.prolang"
        " WHERE n.nspname !~ '^pg_' AND n.nspname <> 'information_schema' AND NOT p.prosecdef"
        "   AND l.lanname IN ('sql', 'plpgsql')"
        "   AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.objid = p.oid AND d.deptype = 'e')");
    // Guards against a query that finds too few functions and so leaves the list unchecked.
    ASSERT_GT(funzioni.rowCount(), 50);
    // prosrc is the function's body. Those running with the owner's rights were left out by the
    // query, since their writes need no grant to the user.
    for (int i = 0; i < funzioni.rowCount(); ++i)
        cerca(funzioni.at(i, "prosrc").asString(), funzioni.at(i, "nome").asString());
    // A table written several times in the same place is reported once; the same table in two
    // files stays twice, as the place is part of the text.
    mancanti.removeDuplicates();
    EXPECT_TRUE(mancanti.isEmpty()) << mancanti.join("\n").toStdString();
}

}  // namespace
