/*
 * Checks how rows edited in memory in a RowSet are written back to the database. A
 * ScritturaModificabile is the plan for that: scritturaPerChiave derives it from the result's
 * columns and the table's primary key, scritturaDaDefinizione takes the statements of a
 * definition, and scritturaPer chooses between them. scriviRighe then carries out the pending
 * inserts, updates and deletes as one unit of work. After a failure the two kinds of plan part
 * ways: writing by key keeps the pending changes for another attempt, while a definition discards
 * them.
 */
#include "core/querybuilder/Interrogazioni.h"
#include "core/querybuilder/ScritturaModificabile.h"
#include "support/DbTest.h"
#include <QFile>
#include <gtest/gtest.h>

using namespace interrogazioni;

namespace {

class ScritturaModificabileTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Each part of the table serves a case: the primary key finds the rows, the CHECK makes a
        // write fail on demand, and doppio is a column the server refuses to have written.
        db().exec("CREATE TABLE listino_prova (codice text PRIMARY KEY, descrizione text,"
                  " prezzo numeric CHECK (prezzo >= 0), doppio numeric GENERATED ALWAYS AS (prezzo * 2) STORED)");
        db().exec("INSERT INTO listino_prova (codice, descrizione, prezzo) VALUES"
                  " ('A', 'uno', 1), ('B', 'due', 2), ('C', 'tre', 3)");
        // What the owner's default privileges give the program users on a table of the program.
        db().exec("GRANT SELECT, INSERT, UPDATE, DELETE ON listino_prova TO kanvatra_utenti");
    }
    // Besides the plain columns, the result holds a generated one and an expression that belongs
    // to no table column, so the plan has something to leave out.
    RowSet leggi() {
        return db().query("SELECT codice, descrizione, prezzo, doppio, prezzo + 1 AS piu_uno"
                          " FROM listino_prova ORDER BY codice");
    }
    // Gives the stored rows as "codice/descrizione/prezzo". COALESCE is needed because joining a
    // NULL with || would turn the whole line into NULL.
    QStringList contenuto() {
        QStringList out;
        RowSet rs = db().query("SELECT codice || '/' || COALESCE(descrizione, '-') || '/' || prezzo"
                               " FROM listino_prova ORDER BY codice");
        for (int i = 0; i < rs.rowCount(); ++i) out << rs.value(i, 0).toString();
        return out;
    }
};

TEST_F(ScritturaModificabileTest, PerChiaveScriveSoloLeColonneDellaTabella) {
    RowSet rs = leggi();
    const ScritturaModificabile s = scritturaPerChiave(db(), rs);
    ASSERT_TRUE(s.modificabile) << s.motivo.toStdString();
    EXPECT_FALSE(s.daDefinizione);
    // The table name comes back with its schema although the query did not mention one.
    EXPECT_EQ(s.tabella, "public.listino_prova");
    EXPECT_EQ(s.chiave, QStringList{"codice"});
    // The generated column and the computed one are shown, never written.
    EXPECT_EQ(s.scritte, (QStringList{"codice", "descrizione", "prezzo"}));
    EXPECT_FALSE(s.scrive("doppio"));
    EXPECT_FALSE(s.scrive("piu_uno"));
    // Column names are matched without regard to case.
    EXPECT_TRUE(s.scrive("PREZZO"));
}

TEST_F(ScritturaModificabileTest, PerChiaveModificaInserisceCancellaInUnaUnitaDiLavoro) {
    // Rows are A, B and C at positions 0 to 2. A gets a new description, B a new key, C is deleted
    // and D is added without a description, which is why it shows as "D/-/4.5" at the end.
    RowSet rs = leggi();
    const ScritturaModificabile s = scritturaPerChiave(db(), rs);
    rs.setValue(0, "descrizione", "UNO");
    rs.setValue(1, "codice", "B2");            // the key itself changes: found by its old value
    rs.deleteRow(2);
    const int nuova = rs.appendRow();
    rs.setValue(nuova, "codice", "D");
    rs.setValue(nuova, "prezzo", QVariant::fromValue(Decimal("4.5")));

    scriviRighe(db(), rs, s);
    // After a successful write nothing is pending in memory, and the transaction opened for it has
    // been closed.
    EXPECT_FALSE(rs.hasPendingUpdates());
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(contenuto(), (QStringList{"A/UNO/1", "B2/due/2", "D/-/4.5"}));
}

TEST_F(ScritturaModificabileTest, PerChiaveUnErroreLasciaLeRigheInSospesoENonScriveNulla) {
    RowSet rs = leggi();
    const ScritturaModificabile s = scritturaPerChiave(db(), rs);
    rs.setValue(0, "descrizione", "cambiata");
    // A clone posted unchanged carries the same key.
    const int clone = rs.appendRow();
    // Copies all the columns, including doppio and piu_uno. The plan leaves those two out, so the
    // only obstacle is the key B, already taken: 23505 is PostgreSQL's code for a unique
    // violation.
    for (int c = 0; c < rs.columnCount(); ++c) rs.setValue(clone, c, rs.value(1, c));
    try {
        scriviRighe(db(), rs, s);
        ADD_FAILURE() << "la chiave duplicata doveva essere rifiutata";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.sqlState(), "23505");
    }
    // Both changes are still pending, the new description of A and the cloned row, so the user's
    // work is not lost. The table is unchanged because the valid update was undone together with
    // the refused insert.
    EXPECT_EQ(rs.pendingCount(), 2);
    EXPECT_EQ(rs.at(0, "descrizione").asString(), "cambiata");
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(contenuto(), (QStringList{"A/uno/1", "B/due/2", "C/tre/3"}));

    rs.setValue(clone, "codice", "E");   // the user fixes the key and tries again
    scriviRighe(db(), rs, s);
    // The second attempt writes both changes, the corrected clone and the update of A that had
    // waited since the first.
    EXPECT_EQ(contenuto(), (QStringList{"A/cambiata/1", "B/due/2", "C/tre/3", "E/due/2"}));
}

TEST_F(ScritturaModificabileTest, NomiCitatiESchemaDiversoDaPublic) {
    db().exec("CREATE SCHEMA \"Magazzino Nord\"");
    db().exec("CREATE TABLE \"Magazzino Nord\".\"Voci\" (\"Codice\" int, \"select\" text, PRIMARY KEY (\"Codice\"))");
    db().exec("INSERT INTO \"Magazzino Nord\".\"Voci\" VALUES (1, 'x''y\\\\z')");
    // The column "select" is shown under the name testo. The plan has to follow each field back to
    // its real column, and to quote the reserved word and the mixed-case names when it writes.
    RowSet rs = db().query("SELECT \"Codice\", \"select\" AS testo FROM \"Magazzino Nord\".\"Voci\"");
    const ScritturaModificabile s = scritturaPerChiave(db(), rs);
    ASSERT_TRUE(s.modificabile) << s.motivo.toStdString();
    EXPECT_EQ(s.tabella, "\"Magazzino Nord\".\"Voci\"");
    rs.setValue(0, "testo", "l'altro \\ valore");
    // The key goes from 1 to 7 in the same update as the text, so the row has to be found by the
    // value it had when it was read.
    rs.setValue(0, "Codice", 7);
    scriviRighe(db(), rs, s);
    EXPECT_EQ(db().scalar<QString>("SELECT \"Codice\" || '|' || \"select\" FROM \"Magazzino Nord\".\"Voci\""),
              "7|l'altro \\ valore");
}

TEST_F(ScritturaModificabileTest, DatiNonModificabiliPerChiave) {
    db().exec("CREATE TABLE senza_chiave (codice text, nota text)");
    db().exec("CREATE TABLE righe_listino (codice text REFERENCES listino_prova, riga int, nota text,"
              " PRIMARY KEY (codice, riga))");
    struct Caso { const char* sql; const char* motivo; };
    // Each query breaks one rule of writing by key. A row must be identified by the complete
    // primary key of a single table: righe_listino, for example, has the key (codice, riga) and
    // riga is not selected. Field names also have to work as parameters, which excludes a name
    // with a space and one starting with old_, the prefix that marks the values before the change.
    const Caso casi[] = {
        {"SELECT l.codice, l.prezzo, r.nota FROM listino_prova l JOIN righe_listino r USING (codice)",
         "Dati non modificabili: i campi provengono da più tabelle"},
        {"SELECT codice, nota FROM senza_chiave",
         "Dati non modificabili: la tabella public.senza_chiave non ha chiave primaria"},
        {"SELECT codice, nota FROM righe_listino",
         "Dati non modificabili: la colonna chiave riga della tabella public.righe_listino non è tra i campi"},
        {"SELECT 1 AS uno, now() AS adesso", "Dati non modificabili: nessun campo proviene da una tabella"},
        {"SELECT a.codice, b.codice AS altro FROM listino_prova a, listino_prova b",
         "Dati non modificabili: la colonna codice della tabella public.listino_prova compare più volte"},
        {"SELECT codice, prezzo AS \"prezzo netto\" FROM listino_prova",
         "Dati non modificabili: il nome del campo \"prezzo netto\" non è utilizzabile come parametro"},
        {"SELECT codice, prezzo AS old_prezzo FROM listino_prova",
         "Dati non modificabili: il nome del campo \"old_prezzo\" non è utilizzabile come parametro"},
    };
    for (const Caso& caso : casi) {
        RowSet rs = db().query(SqlDinamico(caso.sql));
        const ScritturaModificabile s = scritturaPerChiave(db(), rs);
        EXPECT_FALSE(s.modificabile) << caso.sql;
        EXPECT_EQ(s.motivo, QString::fromUtf8(caso.motivo)) << caso.sql;
        // Some of these results are empty and have no row to change. Writing has to be refused
        // even then, with nothing pending.
        if (rs.rowCount() > 0) rs.setValue(0, 0, QVariant());
        EXPECT_THROW(scriviRighe(db(), rs, s), EKvaError) << caso.sql;
    }
}

TEST_F(ScritturaModificabileTest, IstruzioniDellaDefinizioneConOld) {
    db().exec("CREATE TABLE registro_prova (evento text)");
    // The definition's statements run with the rights of kanvatra_utenti, so that role needs its
    // own grant on the log table.
    db().exec("GRANT INSERT ON registro_prova TO kanvatra_utenti");
    TabellaModificabile t;
    t.conSqlUpdate = true;
    // :descrizione takes the edited value and :OLD_codice the value originally read. The closing
    // semicolon is accepted.
    t.sqlUpdate = "UPDATE listino_prova SET descrizione = :descrizione WHERE codice = :OLD_codice;";
    // Insert and delete only write to the log, which shows that the definition's own statements
    // run and not ones derived from the table.
    t.sqlInsert = "INSERT INTO registro_prova VALUES ('nuovo ' || :codice)";
    t.sqlDelete = "INSERT INTO registro_prova VALUES ('via ' || :OLD_codice || ' ' || :OLD_descrizione)";
    RowSet rs = db().query("SELECT codice, descrizione FROM listino_prova l ORDER BY codice");
    // The first definition has no statements, so the second one is chosen. It also wins over
    // writing by key, which this result would allow.
    const ScritturaModificabile s = scritturaPer(db(), rs, {TabellaModificabile{}, t});
    ASSERT_TRUE(s.daDefinizione);
    rs.setValue(0, "descrizione", "prima");
    rs.deleteRow(1);
    rs.setValue(rs.appendRow(), "codice", "Z");
    scriviRighe(db(), rs, s);
    EXPECT_FALSE(rs.hasPendingUpdates());
    // Three rows, three statements: A is updated, deleting B logs "via B due" with its old values,
    // and the new row logs "nuovo Z".
    EXPECT_EQ(db().scalar<QString>("SELECT descrizione FROM listino_prova WHERE codice = 'A'"), "prima");
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(evento, ',' ORDER BY evento) FROM registro_prova"),
              "nuovo Z,via B due");
}

TEST_F(ScritturaModificabileTest, DefinizioneCheFallisceAnnullaLeModificheInMemoria) {
    TabellaModificabile t;
    t.conSqlUpdate = true;
    t.sqlUpdate = "UPDATE listino_prova SET prezzo = :prezzo WHERE codice = :OLD_codice";
    t.sqlInsert = "INSERT INTO listino_prova (codice, prezzo) VALUES (:codice, :prezzo)";
    t.sqlDelete = "DELETE FROM listino_prova WHERE codice = :OLD_codice";
    RowSet rs = db().query("SELECT codice, prezzo FROM listino_prova ORDER BY codice");
    const ScritturaModificabile s = scritturaDaDefinizione(t);
    // A valid update, a deletion and a new row surround the one change that fails, so undoing the
    // failing row alone would not be enough.
    rs.setValue(0, "prezzo", QVariant::fromValue(Decimal("10")));
    rs.deleteRow(2);
    rs.setValue(1, "prezzo", QVariant::fromValue(Decimal("-1")));   // the CHECK refuses it
    rs.setValue(rs.appendRow(), "codice", "N");
    EXPECT_THROW(scriviRighe(db(), rs, s), EDatabaseError);
    // Here the memory goes back to what was read: the prices are 1 and 2 again, C has returned and
    // the new row N is gone. This differs from writing by key, where the changes stay pending.
    EXPECT_FALSE(rs.hasPendingUpdates());
    ASSERT_EQ(rs.rowCount(), 3);
    EXPECT_EQ(rs.at(0, "prezzo").asDecimal(), Decimal("1"));
    EXPECT_EQ(rs.at(1, "prezzo").asDecimal(), Decimal("2"));
    EXPECT_EQ(rs.at(2, "codice").asString(), "C");
    EXPECT_EQ(contenuto(), (QStringList{"A/uno/1", "B/due/2", "C/tre/3"}));
}

// The definition's statements were stored by an administrator: in a
// superuser's session they write with the program users' rights only, and
// the session's own role comes back after them.
TEST_F(ScritturaModificabileTest, LeIstruzioniDellaDefinizioneScrivonoConIDirittiDegliUtenti) {
    // The session has to belong to a superuser. With an ordinary account the statements below
    // would fail anyway and prove nothing about the change of role.
    ASSERT_TRUE(db().scalar<bool>("SELECT rolsuper FROM pg_roles WHERE rolname = session_user"));
    // The database name is part of the path, so runs on different databases do not see each
    // other's file.
    const QString traccia = QStringLiteral("/tmp/%1_piantato").arg(nomeDatabase());
    auto definizione = [](const QString& modifica) {
        TabellaModificabile t;
        t.conSqlUpdate = true;
        t.sqlUpdate = modifica;
        return scritturaDaDefinizione(t);
    };
    // Changes only the first row, so the definition's update runs exactly once, for A.
    auto modificaPrima = [&](const ScritturaModificabile& s) {
        RowSet rs = db().query("SELECT codice, descrizione FROM listino_prova ORDER BY codice");
        rs.setValue(0, "descrizione", "nuova");
        scriviRighe(db(), rs, s);
    };
    // Each statement needs more than the program users may do: starting a program or reading a
    // file on the server, or switching the role back from within an update. The last one hides its
    // command inside a DO block.
    for (const QString& sql : {"COPY (SELECT 1) TO PROGRAM 'touch " + traccia + "'",
                               QString("UPDATE listino_prova SET descrizione = pg_read_file('/etc/hostname')"
                                       " WHERE codice = :OLD_codice"),
                               QString("UPDATE listino_prova SET descrizione = set_config('role', 'none', true)"
                                       " WHERE codice = :OLD_codice"),
                               "DO $$BEGIN EXECUTE 'COPY (SELECT 1) TO PROGRAM ''touch " + traccia + "'''; END$$"}) {
        EXPECT_THROW(modificaPrima(definizione(sql)), EKvaError) << sql.toStdString();
        EXPECT_FALSE(QFile::exists(traccia)) << sql.toStdString();
    }
    QFile::remove(traccia);
    EXPECT_EQ(contenuto(), (QStringList{"A/uno/1", "B/due/2", "C/tre/3"}));

    // The statement stores current_user in the row, so the table itself records which role carried
    // out the write.
    const ScritturaModificabile chi = definizione("UPDATE listino_prova SET descrizione = current_user"
                                                  " WHERE codice = :OLD_codice");
    modificaPrima(chi);
    EXPECT_EQ(db().scalar<QString>("SELECT descrizione FROM listino_prova WHERE codice = 'A'"), "kanvatra_utenti");
    // Inside a caller's transaction the role has to be restored as soon as the write ends and not
    // at the commit, so it is compared while the unit of work is still open.
    UnitOfWork uow(db());
    modificaPrima(chi);
    EXPECT_EQ(db().scalar<QString>("SELECT current_user"), db().scalar<QString>("SELECT session_user"));
    uow.commit();
}

// A row's statement that resets the role would give the next row's the
// session's own rights (a system account's: a superuser's). Only INSERT,
// UPDATE and DELETE are taken, when the definition is stored and when it runs.
TEST_F(ScritturaModificabileTest, UnIstruzioneDellaGrigliaNonCambiaIlRuoloDellaRigaSeguente) {
    ASSERT_TRUE(db().scalar<bool>("SELECT rolsuper FROM pg_roles WHERE rolname = session_user"));
    // The list covers several ways to change role or rights, and some spellings with a leading
    // comment, parentheses or lower case that a simple comparison of the first word would miss.
    for (const char* uscita : {"RESET ROLE", "SET ROLE postgres", "SET SESSION AUTHORIZATION postgres",
                               "ALTER ROLE kanvatra_utenti SUPERUSER", "GRANT postgres TO kanvatra_utenti",
                               "CALL prova()", "/* commento */ reset role", "(RESET ROLE)"}) {
        SCOPED_TRACE(uscita);
        TabellaModificabile t;
        t.conSqlUpdate = true;
        t.sqlDelete = uscita;
        t.sqlUpdate = "UPDATE listino_prova SET descrizione = current_user WHERE codice = :OLD_codice";
        RowSet rs = db().query("SELECT codice, descrizione FROM listino_prova ORDER BY codice");
        // Once A is deleted, position 0 is B. The write therefore has two rows: the delete that
        // carries the role statement and an update that would record the role in effect after it.
        rs.deleteRow(0);
        rs.setValue(0, "descrizione", "nuova");
        EXPECT_THROW(scriviRighe(db(), rs, scritturaDaDefinizione(t)), EKvaValidation);
        EXPECT_EQ(contenuto(), (QStringList{"A/uno/1", "B/due/2", "C/tre/3"}));
        EXPECT_EQ(db().scalar<QString>("SELECT current_user"), db().scalar<QString>("SELECT session_user"));

        // The same pair of statements is put into a definition's XML, escaped so that their
        // characters cannot be taken for markup.
        const QString xml = QStringLiteral("<FORM><EditableTable><SQLUpdate><UPDATE>%1</UPDATE><DELETE>%2</DELETE>"
                                           "</SQLUpdate></EditableTable></FORM>")
                                .arg(t.sqlUpdate.toHtmlEscaped(), QString(uscita).toHtmlEscaped());
        // The definition is refused when it is checked as well, so the error appears before anyone
        // edits a row with it.
        EXPECT_THROW(controllaDefinizione(db(), "SELECT codice, descrizione FROM listino_prova", xml), EKvaValidation);
    }
}

TEST_F(ScritturaModificabileTest, IdentitaSempreGenerataNonVieneScrittaMaFaDaChiave) {
    db().exec("CREATE TABLE note_prova (id int GENERATED ALWAYS AS IDENTITY PRIMARY KEY, testo text)");
    db().exec("INSERT INTO note_prova (testo) VALUES ('prima')");
    RowSet rs = db().query("SELECT id, testo FROM note_prova");
    const ScritturaModificabile s = scritturaPerChiave(db(), rs);
    ASSERT_TRUE(s.modificabile);
    // The server accepts no explicit value for a GENERATED ALWAYS identity, so id is missing from
    // the written columns. It still serves to find the row to update.
    EXPECT_EQ(s.scritte, QStringList{"testo"});
    rs.setValue(0, "testo", "cambiata");
    rs.setValue(rs.appendRow(), "testo", "seconda");
    scriviRighe(db(), rs, s);
    // The new row left its id empty and received 2 from the server, while the update found row 1
    // by its key.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(id || '=' || testo, ',' ORDER BY id) FROM note_prova"),
              "1=cambiata,2=seconda");
}

}  // namespace
