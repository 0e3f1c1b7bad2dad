/*
 * Exercises stored queries from text to paper: the check and the parameter scan on the SQL text,
 * read-only execution, saving with links, the export script, spreadsheet templates and the print
 * queue. Cases on pure functions use TEST and need no connection, while the others build on
 * DbTest. There db() is the session under test and altraConnessione() opens another one, which
 * sees committed data only and so tells a pending write from a finished one. Several tests keep a
 * UnitOfWork open around the call, because these functions have to work inside a caller's
 * transaction as well as on their own.
 */
#include "core/querybuilder/Interrogazioni.h"

#include "db/Errors.h"
#include "support/DbTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <future>
#include <optional>
#include <thread>

using namespace interrogazioni;

namespace test_interrogazioni {

// Turns an outcome into text that can be compared: the message of an EKvaError, or an empty string
// when the action completes. An expected empty string therefore means that nothing was thrown.
// Exceptions of unrelated types pass through and fail the calling test.
QString messaggioDi(const std::function<void()>& azione) {
    try {
        azione();
    } catch (const EKvaError& e) {
        return e.messaggio();
    }
    return {};
}

// The check looks for the words anywhere in the text, ignoring case and without parsing SQL, so a
// harmless name, comment or literal is enough to refuse a query. The last case passes because the
// table name aggiornamenti contains none of the English keywords.
TEST(Interrogazioni, IlControlloDelTestoRifiutaOgniParolaDiAggiornamento) {
    struct Caso { const char* sql; bool rifiutata; };
    // Only the first element names Caso. That fixes the element type of the list, and the plain
    // braces after it convert to the same type.
    for (auto [sql, rifiutata] : {Caso{"SELECT * FROM articoli", false},
                                  {"select data_update from articoli", true},   // inside a name, too
                                  {"SELECT 1 -- niente insert qui", true},      // and in a comment
                                  {"SELECT 'Deleted' AS stato", true},          // and in a literal
                                  {"SELECT descrizione FROM aggiornamenti", false}}) {
        EXPECT_EQ(contieneAggiornamenti(sql), rifiutata) << sql;
        // controllaTesto has to agree with contieneAggiornamenti on each text: silent where the
        // latter returns false, and throwing this exact message where it returns true.
        EXPECT_EQ(messaggioDi([&] { controllaTesto(sql); }),
                  rifiutata ? QStringLiteral("Errore: LA QUERY NON PUO' CONTENERE AGGIORNAMENTI AI DATI") : QString())
            << sql;
    }
}

TEST(Interrogazioni, ParametriInOrdineDiComparsaSenzaLetteraliCommentiECast) {
    // Walking through the text: :dal is taken, the literal, the quoted identifier and the :: cast
    // are skipped, :al is taken, and both comments are skipped. The newline ends the -- comment,
    // so the WHERE line is scanned again. There :dal is already known and keeps its first place,
    // and :cliente comes third.
    EXPECT_EQ(parametriDi("SELECT :dal, ':finto', \":quoted\", x::date, :al /* :commento */ -- :riga\n"
                          " WHERE a = :dal AND b = :cliente"),
              (QStringList{"dal", "al", "cliente"}));
    EXPECT_TRUE(parametriDi("SELECT 1").isEmpty());
}

// The three criteria are joined by AND, and an empty one lets the row pass. Name and form match on
// a part of the text, ignoring case: "vend" is found in "Vendite Mese" and "clienti" in
// "FormClienti". For the class, "Tutte" counts as no filter, just like the empty string.
TEST(Interrogazioni, FiltroDellElenco) {
    struct Caso { const char* nome; const char* form; const char* classeRiga;
                  const char* testo; const char* filtroForm; const char* classe; bool passa; };
    for (const Caso& c : {Caso{"Vendite Mese", "", "", "", "", "", true},
                          {"Vendite Mese", "", "VEN", "mese", "", "Tutte", true},     // ignoring case
                          {"Vendite Mese", "", "VEN", "anno", "", "Tutte", false},
                          {"Vendite Mese", "FormClienti", "VEN", "vend", "clienti", "", true},
                          {"Vendite Mese", "", "VEN", "vend", "clienti", "", false},  // unlinked row
                          {"Vendite Mese", "", "VEN", "vend", "", "VEN", true},
                          {"Vendite Mese", "", "ACQ", "vend", "", "VEN", false},      // class and text together
                          {"Vendite Mese", "", "ven", "", "", "VEN", false}}) {       // class is exact
        EXPECT_EQ(passaFiltro(c.nome, c.form, c.classeRiga, c.testo, c.filtroForm, c.classe), c.passa)
            << c.nome << "/" << c.testo << "/" << c.filtroForm << "/" << c.classe;
    }
}

// ---- read-only runs ----

class InterrogazioniSolaLetturaTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The function hides an INSERT behind a plain SELECT, so the text of the query shows no
        // write and only the server's read-only mode can stop it. It writes 99, a value no test
        // inserts itself, so a row that slipped through would stand out in a sum.
        db().execScript(
            "CREATE TABLE prova_scritture (n integer);"
            "CREATE FUNCTION prova_scrive() RETURNS integer LANGUAGE sql AS"
            "  'INSERT INTO prova_scritture VALUES (99) RETURNING n';");
    }
    // Counts from another connection, so rows still pending in the transaction of db() are left
    // out.
    int righe() { return altraConnessione()->scalar<int>("SELECT count(*) FROM prova_scritture"); }
    QString solaLetturaAttiva() { return db().scalar<QString>("SELECT current_setting('transaction_read_only')"); }
    // Runs a read without parameters and gives back the five-character SQLSTATE, or an empty
    // string when it succeeds. Only EDatabaseError is caught, so a query refused before it reaches
    // the server does not look like a database error.
    QString sqlState(const QString& sql) {
        try {
            leggiSolaLettura(db(), sql, {});
        } catch (const EDatabaseError& e) {
            return e.sqlState();
        }
        return {};
    }
};

TEST_F(InterrogazioniSolaLetturaTest, FuoriTransazioneUnaFunzioneCheScriveFallisceENonLasciaTracce) {
    // The bound value 41 is cast to int and incremented, which gives 42. With no transaction open
    // beforehand, none may remain open afterwards either.
    const RowSet letto = leggiSolaLettura(db(), "SELECT :n::int + 1 AS x", {{"n", 41}});
    EXPECT_EQ(letto.at(0, "x").asInteger(), 42);
    EXPECT_FALSE(db().inTransaction());

    // 25006 is PostgreSQL's code for a write attempted in a read-only transaction. It proves that
    // the function was really called and that the server stopped its INSERT.
    EXPECT_EQ(sqlState("SELECT prova_scrive()"), "25006");
    EXPECT_EQ(righe(), 0);
    EXPECT_FALSE(db().inTransaction());
    // A statement that would change a session setting is not a read.
    EXPECT_THROW(leggiSolaLettura(db(), "SET standard_conforming_strings = on", {}), EKvaValidation);
    EXPECT_FALSE(db().stringheStandard());
    // The connection writes normally afterwards.
    EXPECT_EQ(solaLetturaAttiva(), "off");
    EXPECT_EQ(db().exec("INSERT INTO prova_scritture VALUES (1)"), 1);
    EXPECT_EQ(righe(), 1);
}

TEST_F(InterrogazioniSolaLetturaTest, DentroUnaTransazioneIlSavepointNonLasciaLaSolaLettura) {
    UnitOfWork uow(db());
    db().exec("INSERT INTO prova_scritture VALUES (1)");
    // The count of 1 is the caller's own uncommitted row, so the read runs in the same transaction
    // and not on a separate connection. Read-only mode has to be off again once the call returns,
    // or the caller's next INSERT would fail.
    EXPECT_EQ(leggiSolaLettura(db(), "SELECT count(*) AS c FROM prova_scritture", {}).at(0, "c").asInteger(), 1);
    EXPECT_EQ(solaLetturaAttiva(), "off");

    // An error normally leaves a PostgreSQL transaction aborted until it is rolled back. Here the
    // damage has to stop at the savepoint: the caller's transaction stays usable, its first row
    // survives and the second can still be added.
    EXPECT_EQ(sqlState("SELECT prova_scrive()"), "25006");
    EXPECT_TRUE(db().inTransaction());
    EXPECT_FALSE(db().transazioneFallita());
    EXPECT_EQ(solaLetturaAttiva(), "off");
    db().exec("INSERT INTO prova_scritture VALUES (2)");
    uow.commit();
    EXPECT_EQ(altraConnessione()->scalar<int>("SELECT sum(n) FROM prova_scritture"), 3);   // 1 + 2, no 99
}

// A session-level advisory lock outlives any rollback: a stored query that
// takes one would hold back the print queue of every other station.
TEST_F(InterrogazioniSolaLetturaTest, NessunBloccoDiSessioneRestaDopoLaLettura) {
    struct Caso { const char* sql; bool inTransazione; bool fallisce; };
    // The cases cross success and failure with running alone and running inside a caller's
    // transaction. Dividing by zero supplies the failure, whose SQLSTATE is 22012. The second case
    // adds a shared lock on another key, so releasing a single exclusive lock would not be enough.
    const Caso casi[] = {
        {"SELECT pg_advisory_lock(hashtext('lista_stampe'))", false, false},
        {"SELECT pg_advisory_lock(hashtext('lista_stampe')), pg_advisory_lock_shared(5)", true, false},
        {"SELECT pg_advisory_lock(hashtext('lista_stampe')), 1 / 0", false, true},
        {"SELECT pg_advisory_lock(hashtext('lista_stampe')), 1 / 0", true, true},
    };
    auto altra = altraConnessione();
    for (const Caso& c : casi) {
        // Being optional, the unit of work is opened only for the cases that ask for it, and it
        // ends with each turn of the loop.
        std::optional<UnitOfWork> uow;
        if (c.inTransazione) uow.emplace(db());
        EXPECT_EQ(sqlState(c.sql), c.fallisce ? "22012" : "") << c.sql;
        // Filtering on the session's own backend pid keeps locks held by other sessions out of the
        // count.
        EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND pid = pg_backend_pid()"),
                  0) << c.sql;
        // The probe has to come from another session, because a session can take again an advisory
        // lock it already holds. The transaction-level variant lets go as soon as its statement
        // ends, so the probe leaves nothing behind for the next case.
        EXPECT_TRUE(altra->scalar<bool>("SELECT pg_try_advisory_xact_lock(hashtext('lista_stampe'))")) << c.sql;
        if (uow) {
            // The caller's unit of work goes on and the print queue takes its lock in it.
            EXPECT_FALSE(db().transazioneFallita());
            db().exec("INSERT INTO prova_scritture VALUES (1)");
            uow->commit();
        }
    }
    // Two of the four cases run in a unit of work, and each of them committed one row.
    EXPECT_EQ(righe(), 2);
}

TEST_F(InterrogazioniSolaLetturaTest, UnComandoDiTransazioneERifiutato) {
    UnitOfWork uow(db());
    db().exec("INSERT INTO prova_scritture VALUES (1)");
    // END is a synonym of COMMIT, and the spellings vary in case and in a leading comment, so the
    // refusal cannot depend on how the first word is written. If one of these ran, it would end or
    // alter the transaction that belongs to the caller.
    for (const char* sql : {"COMMIT", "/* fine */ end", "rollback", "release savepoint kva_sp_1", "BEGIN"})
        EXPECT_EQ(messaggioDi([&] { leggiSolaLettura(db(), sql, {}); }), MessaggioAggiornamenti) << sql;
    // The caller's pending write neither was committed nor lost.
    EXPECT_EQ(righe(), 0);
    // Only this commit makes the row visible to the other connection. The count going from 0 to 1
    // shows that the refused rollback did not discard it.
    uow.commit();
    EXPECT_EQ(righe(), 1);
}

// ---- stored queries ----

class InterrogazioniDbTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The tests below count rows over the whole table and expect exact lists, so they depend
        // on starting without any other stored query.
        senzaInterrogazioniSpedite();
    }
    // The sample is full of characters that quoting can damage: doubled quotes, backslashes,
    // accents and sequences that look like escapes. The report holds the literal text \x41, for
    // example, which would come back as A if the string were read with escapes on.
    InterrogazioneSalvata esempio(const QString& nome) {
        InterrogazioneSalvata q;
        q.nome = nome;
        q.classe = "VEN";
        q.sql = "SELECT 'l''ordine \\ più' AS x WHERE :a ~ '\\d+'";
        q.parametri = "<FORM Caption=\"Città \\ d'Italia\"><a name=\"a\" Caption=\"A\"/></FORM>";
        q.report = "<report version=\"1\"><!-- c'è \\\\ \\x41 \\ 047 --></report>";
        return q;
    }
    // Caption and filters are QVariant so that a test can pass an empty QVariant() for NULL, which
    // has to stay distinct from an empty string.
    void collega(const QString& nome, const QString& form, const QVariant& caption, const QVariant& filtri) {
        db().exec("INSERT INTO querybuilder_links (querybuilder_name, form_name, caption, filters_form_link)"
                  " VALUES (:n, :f, :c, :l)",
                  {{"n", nome}, {"f", form}, {"c", caption}, {"l", filtri}});
    }
    static void confronta(const InterrogazioneSalvata& a, const InterrogazioneSalvata& b) {
        EXPECT_EQ(a.nome, b.nome);
        EXPECT_EQ(a.classe, b.classe);
        EXPECT_EQ(a.sql, b.sql);
        EXPECT_EQ(a.parametri, b.parametri);
        EXPECT_EQ(a.report, b.report);
    }
    // Every link as text, NULLs told apart.
    QStringList linkComeTesto(const QString& nome) {
        // Rows and columns are read by position, so two results compare equal only when
        // collegamenti returns them in the same order both times.
        const RowSet r = collegamenti(db(), nome);
        QStringList out;
        for (int i = 0; i < r.rowCount(); ++i) {
            QStringList campi;
            for (int c = 0; c < r.columnCount(); ++c)
                campi << (r.value(i, c).isNull() ? QStringLiteral("<NULL>") : r.value(i, c).toString());
            out << campi.join('|');
        }
        return out;
    }
};

TEST_F(InterrogazioniDbTest, SalvaInserisceOAggiornaECaricaRestituisceGliStessiTesti) {
    // A name that is not stored gives an empty optional and not an exception.
    EXPECT_FALSE(carica(db(), "Vendite").has_value());
    InterrogazioneSalvata q = esempio("Vendite");
    salva(db(), q);
    ASSERT_TRUE(carica(db(), "Vendite").has_value());
    confronta(*carica(db(), "Vendite"), q);
    EXPECT_FALSE(carica(db(), "vendite").has_value());   // exact name

    // Saving again under the same name has to update the row: the count stays at 1. The cleared
    // class is stored as NULL and is read back as an empty string, which is why confronta still
    // finds the two equal.
    q.sql = "SELECT 2";
    q.classe.clear();
    salva(db(), q);
    confronta(*carica(db(), "Vendite"), q);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM querybuilder_items"), 1);
    EXPECT_TRUE(db().scalar<bool>("SELECT codice_classe_querybuilder IS NULL FROM querybuilder_items"));
    // The template travels as bytes, UTF-8.
    EXPECT_EQ(db().scalar<QVariant>("SELECT report FROM querybuilder_items").toByteArray(), q.report.toUtf8());
}

TEST_F(InterrogazioniDbTest, ElencoClassiEdEliminazione) {
    salva(db(), esempio("Vendite"));
    InterrogazioneSalvata acquisti = esempio("Acquisti");
    acquisti.classe = "ACQ";
    salva(db(), acquisti);
    InterrogazioneSalvata senzaClasse = esempio("Zeta");
    senzaClasse.classe.clear();
    salva(db(), senzaClasse);
    collega("Vendite", "FormClienti", "Vendite cliente", "editCodice:cliente");
    collega("Vendite", "FormPrincipale", "Vendite", QVariant());
    collega("Acquisti", "FormFornitori", "Acquisti", QVariant());

    // The query without a class adds no entry, and the result is sorted: ACQ comes first although
    // VEN was saved before it.
    EXPECT_EQ(classi(db()), (QStringList{"ACQ", "VEN"}));
    // The list has one row for each link, so Vendite appears twice. A query without links still
    // appears once with an empty form, as "Zeta/" shows. Rows are ordered by query name and then
    // by form.
    RowSet lista = elenco(db());
    QStringList righe;
    for (int i = 0; i < lista.rowCount(); ++i)
        righe << lista.at(i, "querybuilder_name").asString() + "/" + lista.at(i, "form_name").asString();
    EXPECT_EQ(righe, (QStringList{"Acquisti/FormFornitori", "Vendite/FormClienti", "Vendite/FormPrincipale", "Zeta/"}));
    EXPECT_EQ(collegamenti(db(), "Vendite").rowCount(), 2);

    // Deleting a query takes its links with it and leaves the other queries and their links alone.
    elimina(db(), "Vendite");
    EXPECT_FALSE(carica(db(), "Vendite").has_value());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM querybuilder_links WHERE querybuilder_name = 'Vendite'"), 0);
    EXPECT_EQ(collegamenti(db(), "Acquisti").rowCount(), 1);
    EXPECT_TRUE(carica(db(), "Acquisti").has_value());
}

TEST_F(InterrogazioniDbTest, LoScriptRicreaTestiECollegamentiConEntrambeLeLettureDelleStringhe) {
    struct Caso { const char* nome; const char* classe; };
    // The first name carries a quote and a backslash itself, so the script has to quote it
    // correctly in its DELETE conditions as well as in the inserted values. The second case covers
    // a query without a class.
    for (auto [nome, classe] : {Caso{"Vendite dell'anno \\ 2024", "VEN"}, {"Semplice", ""}}) {
        InterrogazioneSalvata q = esempio(nome);
        q.classe = classe;
        salva(db(), q);
        // This link mixes a quote, backslashes and a line break in its values, while the next one
        // has NULL in both. The script has to bring back NULL as NULL and not as an empty string.
        collega(nome, "FormClienti", "Cliente 'X' \\ è", "editCodice:cliente\r\nedit\\Data:dal");
        collega(nome, "FormPrincipale", QVariant(), QVariant());
        const QStringList linkPrima = linkComeTesto(nome);
        // The script is generated once and then run under both settings. With
        // standard_conforming_strings off a backslash in a plain literal starts an escape, with it
        // on it is an ordinary character, and the same text has to give the same values either
        // way.
        const QString script = scriptEsportazione(*carica(db(), nome), collegamenti(db(), nome));

        for (bool standard : {false, true}) {
            SCOPED_TRACE(std::string(nome) + (standard ? " standard on" : " standard off"));
            // A new session for each setting keeps the SET away from db(), which is used for the
            // comparison.
            auto sessione = altraConnessione();
            if (standard) sessione->exec("SET standard_conforming_strings = on");
            else sessione->exec("SET standard_conforming_strings = off");
            // The query is removed first, so whatever carica finds afterwards can only come from
            // the script.
            elimina(db(), nome);
            sessione->execScript(SqlDinamico(script));
            ASSERT_TRUE(carica(db(), nome).has_value());
            confronta(*carica(db(), nome), q);
            EXPECT_EQ(linkComeTesto(nome), linkPrima);
            // Run again over existing rows, the script replaces them.
            sessione->execScript(SqlDinamico(script));
            EXPECT_EQ(linkComeTesto(nome), linkPrima);
        }
    }
}

TEST(Interrogazioni, LoScriptHaLeRigheAttese) {
    InterrogazioneSalvata q{"Vendite d'oggi", "VEN", "SELECT 1", "", "<report/>"};
    // The links are built in memory with the column names that scriptEsportazione reads, so the
    // layout is checked without a database.
    RowSet link({{"querybuilder_name"}, {"form_name"}, {"caption"}, {"filters_form_link"}});
    const int r = link.appendRow();
    link.setValue(r, "querybuilder_name", q.nome);
    link.setValue(r, "form_name", "FormClienti");
    link.setValue(r, "caption", "Oggi");
    link.setValue(r, "filters_form_link", "editCodice:cliente");
    // The layout is compared exactly, including the space after "querybuilder_items" and the
    // missing one after "form_name,". Links are deleted before the query they belong to, the quote
    // in the name is doubled, empty parameters become '' and the last empty element stands for the
    // final newline.
    EXPECT_EQ(scriptEsportazione(q, link).split('\n'),
              (QStringList{"-- DELETE querybuilders",
                           "DELETE FROM querybuilder_links WHERE querybuilder_name = 'Vendite d''oggi';",
                           "DELETE FROM querybuilder_items WHERE querybuilder_name = 'Vendite d''oggi';",
                           "",
                           "-- INSERT DATA",
                           "INSERT INTO querybuilder_items ",
                           "  (querybuilder_name, codice_classe_querybuilder, sql_text, parameters_text, report)",
                           "VALUES (",
                           "'Vendite d''oggi',",
                           "'VEN',",
                           "'SELECT 1',",
                           "'',",
                           "'<report/>');",
                           "",
                           "INSERT INTO querybuilder_links (querybuilder_name, form_name,caption, filters_form_link)",
                           "VALUES (",
                           "'Vendite d''oggi',",
                           "'FormClienti',",
                           "'Oggi',",
                           "'editCodice:cliente');",
                           ""}));
}

// ---- export templates ----

TEST_F(InterrogazioniDbTest, TemplateDiExport) {
    QTemporaryDir cartella;
    // The length is given because the fifth byte is zero and would otherwise end the string. The
    // last characters are a backslash, 047 and a quote: read as a bytea escape, \047 would
    // collapse into a single quote.
    const QByteArray dati("PK\x03\x04\x00\xff\\047'", 11);
    const QString file = cartella.filePath("Listino.xlsx");
    {
        // The inner block closes the file, so its bytes are on disk before aggiungiTemplate reads
        // it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dati);
    }
    aggiungiTemplate(db(), file);
    // A second template serves as a control: saving Listino.xlsx must not touch its bytes 01 02.
    db().exec("INSERT INTO querybuilder_export_templates (nome_export, dati_export) VALUES ('Altro.xlsx', decode('0102', 'hex'))");
    const RowSet r = db().query("SELECT tipo_export FROM querybuilder_export_templates WHERE nome_export = 'Listino.xlsx'");
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.at(0, "tipo_export").asString(), "xls_flx");
    EXPECT_EQ(datiTemplate(db(), "Listino.xlsx"), dati);

    // Name and type together pick the row to replace. With a type that matches no row, the call
    // further down throws ERecordModificato and does not quietly save nothing.
    salvaDatiTemplate(db(), "Listino.xlsx", "xls_flx", "nuovo");
    EXPECT_EQ(datiTemplate(db(), "Listino.xlsx"), QByteArray("nuovo"));
    EXPECT_EQ(datiTemplate(db(), "Altro.xlsx"), QByteArray("\x01\x02"));
    EXPECT_THROW(salvaDatiTemplate(db(), "Listino.xlsx", "altro_tipo", "x"), ERecordModificato);

    // A value with folders is written inside the folder under its own name.
    QTemporaryDir uscita;
    db().exec("UPDATE querybuilder_export_templates SET nome_export = '../../Listino.xlsx' WHERE nome_export = 'Listino.xlsx'");
    const QString percorso = percorsoTemplate(db(), "../../Listino.xlsx", uscita.path());
    EXPECT_EQ(percorso, QDir(uscita.path()).filePath("Listino.xlsx"));
    QFile scritto(percorso);
    ASSERT_TRUE(scritto.open(QIODevice::ReadOnly));
    EXPECT_EQ(scritto.readAll(), QByteArray("nuovo"));

    EXPECT_EQ(percorsoTemplate(db(), "file:///modelli/Vendite.xlsx", uscita.path()), "/modelli/Vendite.xlsx");
    EXPECT_EQ(messaggioDi([&] { percorsoTemplate(db(), "Manca.xlsx", uscita.path()); }),
              "Could not find template Manca.xlsx");

    // A template that does not exist reads as an empty byte array, so the emptiness here confirms
    // the deletion. The other template keeps its data.
    eliminaTemplate(db(), "Altro.xlsx", "xls_flx");
    EXPECT_TRUE(datiTemplate(db(), "Altro.xlsx").isEmpty());
    EXPECT_EQ(datiTemplate(db(), "../../Listino.xlsx"), QByteArray("nuovo"));
}

// ---- print queue ----

class InterrogazioniSpoolerTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Checked before the INSERT, this shows that an empty table counts as having no spoolers.
        EXPECT_FALSE(esistonoSpooler(db()));
        db().exec("INSERT INTO lista_spooler (id_spooler, driver_stampa, descrizione_spooler)"
                  " VALUES (7, 'PDF', 'Ufficio'), (3, 'HP', 'Magazzino')");
    }
};

TEST_F(InterrogazioniSpoolerTest, ElencoEAccodamento) {
    EXPECT_TRUE(esistonoSpooler(db()));
    const RowSet s = elencoSpooler(db());
    ASSERT_EQ(s.rowCount(), 2);
    // Spoolers come back ordered by id, the reverse of the order in which SetUp inserted them.
    EXPECT_EQ(s.at(0, "id_spooler").asInteger(), 3);
    EXPECT_EQ(s.at(1, "descrizione_spooler").asString(), "Ufficio");

    // The new id is the highest in the table plus one, 40 + 1 = 41. Numbering is shared by the
    // spoolers: job 40 belongs to spooler 3 and the new one to spooler 7.
    db().exec("INSERT INTO lista_stampe (id, id_spooler) VALUES (40, 3)");
    EXPECT_EQ(inviaAlloSpooler(db(), "Vendite", "dal='2024-01-01'", 7), 41);
    const RowSet r = db().query("SELECT * FROM lista_stampe WHERE id = 41");
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.at(0, "querybuilder_name").asString(), "Vendite");
    EXPECT_EQ(r.at(0, "parametri").asString(), "dal='2024-01-01'");
    EXPECT_EQ(r.at(0, "id_spooler").asInteger(), 7);
}

TEST_F(InterrogazioniSpoolerTest, UnErroreDelDatabaseTornaComeErroreSempliceENonAccodaNiente) {
    UnitOfWork uow(db());
    // The handler for EDatabaseError comes first so that an error left unconverted fails the test
    // and is not accepted by the handler after it.
    try {
        inviaAlloSpooler(db(), "Vendite", "", 99);   // no such spooler
        FAIL() << "accodata con uno spooler inesistente";
    } catch (const EDatabaseError&) {
        FAIL() << "errore del database non convertito";
    } catch (const EKvaError& e) {
        // The converted error still names the violated foreign key, which tells the reader that
        // spooler 99 does not exist.
        EXPECT_TRUE(e.messaggio().contains("fk_lista_stampe_spooler")) << qPrintable(e.messaggio());
    }
    // The caller's transaction goes on.
    EXPECT_EQ(inviaAlloSpooler(db(), "Vendite", "", 3), 1);
    // The refused job used up no number: the next one got id 1, and it is the only row after the
    // commit.
    uow.commit();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM lista_stampe"), 1);
}

TEST_F(InterrogazioniSpoolerTest, DuePostazioniNonPrendonoLoStessoId) {
    auto altra = altraConnessione();
    UnitOfWork uow(db());
    // The job is queued inside the open unit of work, so the lock that protects the numbering
    // stays held until that commit.
    EXPECT_EQ(inviaAlloSpooler(db(), "Prima", "", 3), 1);

    // The second workstation waits for the first's transaction to end...
    auto seconda = std::async(std::launch::async, [&] { return inviaAlloSpooler(*altra, "Seconda", "", 7); });
    // Watching needs a third connection, because altra is busy in the other thread and db() has
    // the open transaction.
    auto osservatore = altraConnessione();
    bool inAttesa = false;
    // Polls up to 200 times with 25 ms between attempts, about 5 seconds, until one advisory lock
    // request is waiting. The filter on the current database ignores sessions working on other
    // databases of the same server.
    for (int i = 0; i < 200 && !inAttesa; ++i) {
        inAttesa = osservatore->scalar<int>("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted"
                                          " AND database = (SELECT oid FROM pg_database WHERE datname = current_database())") == 1;
        if (!inAttesa) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_TRUE(inAttesa);
    EXPECT_EQ(seconda.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    // The commit has to come before seconda.get(), which would otherwise wait for a lock that this
    // same thread is holding.
    uow.commit();
    // ...then sees its row and takes the next id.
    EXPECT_EQ(seconda.get(), 2);
    const RowSet r = db().query("SELECT id, querybuilder_name FROM lista_stampe ORDER BY id");
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.at(0, "querybuilder_name").asString(), "Prima");
    EXPECT_EQ(r.at(1, "querybuilder_name").asString(), "Seconda");
}

}  // namespace test_interrogazioni
