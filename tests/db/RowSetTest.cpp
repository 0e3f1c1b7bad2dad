/*
 * Exercises RowSet's cached updates against a PostgreSQL database: rows read by a query are
 * edited, appended or deleted in memory, applyUpdates writes the changes through an UpdateSql, and
 * commitUpdates or cancelUpdates then settles the cache. The fixtures create their tables in
 * SetUp, and the checks compare what the cache holds with what a fresh query returns. A second
 * connection plays another station, so that a write finds its row gone or a check query reads
 * values that have changed since. The remaining tests cover the cursor and locate, provisional
 * keys replaced during the save, the origin and lookup of columns, and numerics read straight from
 * the server's text.
 */
#include "core/TMDPrincipale.h"
#include "support/DbTest.h"
#include "support/SessioneInAttesa.h"
#include <QThread>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <thread>

// ---- cached updates ----------------------------------------------------------------

class RowSetTest : public DbTest {
protected:
    // The base SetUp comes first because db() is used right after it. The CHECK on descrizione
    // gives a test a statement that the server itself refuses, and riga is part of the key so that
    // an edit can move a row to another key.
    void SetUp() override {
        DbTest::SetUp();
        db().exec("CREATE TABLE righe (id text, riga int, descrizione text CHECK (descrizione <> 'vietata'),"
                  " PRIMARY KEY (id, riga))");
        db().exec("INSERT INTO righe VALUES ('1', 1, 'uno'), ('1', 2, 'due'), ('1', 3, 'tre')");
    }
    // The order by riga fixes the indexes the tests rely on: index 0 is riga 1, index 2 is riga 3.
    RowSet leggi() { return db().query("SELECT id, riga, descrizione FROM righe ORDER BY riga"); }
    // Runs a new query instead of looking at a RowSet, so it shows what the table holds and not
    // what a cache believes. A row becomes one string, such as "1/2/due".
    QStringList contenuto() {
        QStringList out;
        RowSet rs = db().query("SELECT id || '/' || riga || '/' || descrizione FROM righe ORDER BY id, riga");
        for (int i = 0; i < rs.rowCount(); ++i) out << rs.value(i, 0).toString();
        return out;
    }
    // :riga binds the current value and :OLD_riga the one that was read. A row moved from riga 2
    // to 20 is therefore still found, with SET riga = 20 WHERE riga = 2; a WHERE on the new value
    // would match nothing.
    const UpdateSql aggiorna{
        "INSERT INTO righe (id, riga, descrizione) VALUES (:id, :riga, :descrizione)",
        "UPDATE righe SET id = :id, riga = :riga, descrizione = :descrizione WHERE id = :OLD_id AND riga = :OLD_riga",
        "DELETE FROM righe WHERE id = :OLD_id AND riga = :OLD_riga"};
};

TEST_F(RowSetTest, InserimentiModificheCancellazioniInUnaUnitaDiLavoro) {
    RowSet rs = leggi();
    rs.setValue(0, "descrizione", "UNO");
    // Changes part of the key, which works only if the WHERE still uses the 2 that was read.
    rs.setValue(1, "riga", 20);
    rs.deleteRow(2);
    const int nuova = rs.appendRow();
    rs.setValue(nuova, "id", "1");
    rs.setValue(nuova, "riga", 4);
    rs.setValue(nuova, "descrizione", "quattro");
    // Two edited rows, one deleted and one appended make four; the three setValue calls on the new
    // row count as a single pending change.
    EXPECT_EQ(rs.pendingCount(), 4);
    EXPECT_EQ(rs.oldValue(1, "riga").toInt(), 2);

    // The order matters: applyUpdates writes inside the unit, commit makes the rows permanent, and
    // only then does commitUpdates drop the pending state. Clearing the cache earlier would lose
    // the edits if the commit failed.
    UnitOfWork uow(db());
    rs.applyUpdates(db(), aggiorna);
    uow.commit();
    rs.commitUpdates();
    EXPECT_FALSE(rs.hasPendingUpdates());
    // riga sorts as a number, so 20 comes after 4.
    EXPECT_EQ(contenuto(), (QStringList{"1/1/UNO", "1/4/quattro", "1/20/due"}));
}

// No unit of work is opened here, so applyUpdates alone has to undo the valid update and delete
// when the insert breaks the CHECK.
TEST_F(RowSetTest, UnaIstruzioneFallitaNonScriveNulla) {
    RowSet rs = leggi();
    rs.setValue(0, "descrizione", "cambiata");
    rs.deleteRow(1);
    const int nuova = rs.appendRow();
    rs.setValue(nuova, "id", "1");
    rs.setValue(nuova, "riga", 9);
    rs.setValue(nuova, "descrizione", "vietata");
    try {
        rs.applyUpdates(db(), aggiorna);
        ADD_FAILURE() << "l'inserimento vietato doveva fallire";
    } catch (const EDatabaseError& e) {
        // 23514 is PostgreSQL's code for a check violation, which proves that the insert failed
        // for the intended reason and not for a duplicate key or a syntax error.
        EXPECT_EQ(e.sqlState(), "23514");
    }
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(contenuto(), (QStringList{"1/1/uno", "1/2/due", "1/3/tre"}));
    EXPECT_EQ(rs.pendingCount(), 3) << "le modifiche restano nella finestra";
    // Cancelling drops the appended row, brings the deleted one back and restores the edited text,
    // hence three rows with the values first read.
    rs.cancelUpdates();
    EXPECT_EQ(rs.rowCount(), 3);
    EXPECT_EQ(rs.at(0, "descrizione").asString(), "uno");
    EXPECT_EQ(rs.at(1, "descrizione").asString(), "due");
}

TEST_F(RowSetTest, ChiaveProvvisoriaSostituitaAlSalvataggio) {
    db().exec("DELETE FROM righe");
    RowSet rs = leggi();
    for (int n : {1, 2}) {
        const int r = rs.appendRow();
        // Both new rows share the same provisional id; riga keeps their keys apart.
        rs.setValue(r, "id", ModuloPrincipale::ChiaveProvvisoria);
        rs.setValue(r, "riga", n);
        rs.setValue(r, "descrizione", QString("riga %1").arg(n));
    }
    UnitOfWork uow(db());
    // The map gives the value to bind for id in place of the provisional one, and it applies to
    // both rows. The cache keeps the provisional key for now, so a rollback would leave nothing to
    // put back.
    rs.applyUpdates(db(), aggiorna, {{"id", "202400017"}});
    EXPECT_EQ(rs.at(0, "id").asString(), ModuloPrincipale::ChiaveProvvisoria) << "la cache cambia solo dopo il commit";
    uow.commit();
    // This is the step that brings the final key into the cache.
    rs.commitUpdates();
    EXPECT_EQ(rs.at(0, "id").asString(), "202400017");
    EXPECT_EQ(contenuto(), (QStringList{"202400017/1/riga 1", "202400017/2/riga 2"}));
}

TEST_F(RowSetTest, CursoreELocate) {
    RowSet rs = leggi();
    QStringList letti;
    for (rs.first(); !rs.eof(); rs.next()) letti << rs.field("descrizione").asString();
    EXPECT_EQ(letti, (QStringList{"uno", "due", "tre"}));
    EXPECT_TRUE(rs.locate("riga", 3));
    EXPECT_EQ(rs.field("descrizione").asString(), "tre");
    // A value that is not there gives false, while a column that is not there, just below, throws.
    EXPECT_FALSE(rs.locate("riga", 99));
    try {
        rs.at(0, "inesistente");
        ADD_FAILURE() << "nessun errore";
    } catch (const EKvaError& e) {
        EXPECT_EQ(e.messaggio(), "Campo inesistente: inesistente");
    }
}

// Shows that locate compares by the column's type and not by its text: 1.5 as a double, as a
// string or as the Decimal 1.500 finds the 1.50 at index 1, while 1.2 does not find 1.25. Text
// stays case sensitive, so "a" skips the "A" at index 0.
TEST_F(DbTest, LocateConfrontaIValoriTipizzati) {
    RowSet rs = db().query("SELECT * FROM (VALUES (1, 1.25::numeric(10,2), '2024-05-01'::date, 'A'),"
                           " (2, 1.50, '2024-05-02', 'a')) v(n, importo, giorno, codice) ORDER BY n");
    // riga is the zero-based index locate must stop on, or -1 when it must find nothing.
    struct Caso { const char* colonna; QVariant cercato; int riga; };
    const Caso casi[] = {
        {"importo", 1.5, 1},
        {"importo", "1.5", 1},
        {"importo", QVariant::fromValue(Decimal("1.500")), 1},
        {"importo", 1.2, -1},
        {"n", "2", 1},
        {"n", qint64(1), 0},
        {"giorno", "2024-05-02", 1},
        {"giorno", QDate(2024, 5, 1), 0},
        {"codice", "a", 1},
        {"codice", "b", -1},
    };
    for (const Caso& c : casi) {
        // Moves the cursor off the rows, so that a position left by the case before cannot satisfy
        // the check below.
        rs.setCursore(-1);
        EXPECT_EQ(rs.locate(c.colonna, c.cercato), c.riga >= 0) << c.colonna << " " << c.cercato.toString().toStdString();
        if (c.riga >= 0) {
            EXPECT_EQ(rs.cursore(), c.riga) << c.colonna << " " << c.cercato.toString().toStdString();
        }
    }
}

// ---- a save that wrote nothing -------------------------------------------------------

TEST_F(RowSetTest, RigaEliminataDaAltroUtenteFaFallireIlSalvataggio) {
    RowSet rs = leggi();
    rs.setValue(0, "descrizione", "UNO");
    rs.setValue(1, "descrizione", "DUE");
    auto altra = altraConnessione();
    // This delete is committed on its own connection, so the second UPDATE of the save matches no
    // row while the first one succeeds.
    altra->exec("DELETE FROM righe WHERE riga = 2");
    try {
        // The unit lives inside the try block: the exception destroys it before the handler runs,
        // so the checks after the handler see the first row already rolled back.
        UnitOfWork uow(db());
        rs.applyUpdates(db(), aggiorna);
        uow.commit();
        ADD_FAILURE() << "il salvataggio doveva fallire";
    } catch (const ERecordModificato& e) {
        EXPECT_EQ(e.messaggio(), "Il record è stato modificato o eliminato da un altro utente");
        EXPECT_EQ(e.righeToccate(), 0);
    }
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(contenuto(), (QStringList{"1/1/uno", "1/3/tre"})) << "la prima riga non resta scritta";
    EXPECT_EQ(rs.pendingCount(), 2);
}

TEST_F(RowSetTest, RigaRichiavataDaAltroUtenteNonSiCancella) {
    RowSet rs = leggi();
    rs.deleteRow(2);
    // The other station moves the row from riga 3 to 30. The pending delete looks for the old riga
    // 3, touches no row and is refused.
    altraConnessione()->exec("UPDATE righe SET riga = 30 WHERE riga = 3");
    EXPECT_THROW(rs.applyUpdates(db(), aggiorna), ERecordModificato);
    EXPECT_EQ(contenuto(), (QStringList{"1/1/uno", "1/2/due", "1/30/tre"}));

    // A statement that may touch any number of rows says so.
    UpdateSql libero = aggiorna;
    // With this flag a statement that touches no row is no longer an error. The same pending
    // delete goes through and removes nothing, since the row is now at riga 30.
    libero.qualsiasiNumeroDiRighe = true;
    rs.applyUpdates(db(), libero);
    rs.commitUpdates();
    EXPECT_EQ(contenuto(), (QStringList{"1/1/uno", "1/2/due", "1/30/tre"}));
}

// QDateTime stops at milliseconds: a timestamp passed through it would come back as .123 and no
// longer equal the stored .123456. The old values must therefore reach the WHERE with all six
// digits.
TEST_F(DbTest, TimestampConMicrosecondiRitrovatiDaOld) {
    db().exec("CREATE TABLE eventi (id int PRIMARY KEY, ts timestamp, tz timestamptz, ora time, nota text)");
    db().exec("INSERT INTO eventi VALUES (1, '2024-05-01 10:00:00.123456', '2024-05-01 10:00:00.654321+02',"
              " '10:00:00.999999', 'prima')");
    // The UPDATE compares all three time columns, so one lost digit in any of them would match no
    // row and make the save fail.
    const UpdateSql sql{"INSERT INTO eventi VALUES (:id, :ts, :tz, :ora, :nota)",
                        "UPDATE eventi SET ts = :ts, tz = :tz, ora = :ora, nota = :nota"
                        " WHERE id = :OLD_id AND ts = :OLD_ts AND tz = :OLD_tz AND ora = :OLD_ora",
                        "DELETE FROM eventi WHERE id = :OLD_id AND ts = :OLD_ts"};
    // The server turns the values into text, which keeps the client's own conversions out of the
    // check. The +02 expected for tz depends on the session's time zone.
    auto testo = [&] {
        return db().scalar<QString>("SELECT ts::text || '|' || tz::text || '|' || ora::text || '|' || nota FROM eventi");
    };
    RowSet rs = db().query("SELECT * FROM eventi");
    rs.setValue(0, "nota", "seconda");
    rs.applyUpdates(db(), sql);
    rs.commitUpdates();
    EXPECT_EQ(testo(), "2024-05-01 10:00:00.123456|2024-05-01 10:00:00.654321+02|10:00:00.999999|seconda")
        << "le colonne non toccate tengono i microsecondi";

    // A timestamp changed in memory is written, and found again by the next save.
    const QDateTime nuovo(QDate(2024, 6, 1), QTime(8, 30, 0, 5), QTimeZone("Europe/Rome"));
    rs.setValue(0, "ts", nuovo);
    rs.applyUpdates(db(), sql);
    rs.commitUpdates();
    // The WHERE now needs the ts written by the previous save, 08:30:00.005, as its old value.
    // commitUpdates is what puts it there; otherwise the search would still be for
    // 10:00:00.123456.
    rs.setValue(0, "nota", "terza");
    rs.applyUpdates(db(), sql);
    rs.commitUpdates();
    EXPECT_EQ(testo(), "2024-06-01 08:30:00.005|2024-05-01 10:00:00.654321+02|10:00:00.999999|terza");
    rs.deleteRow(0);
    rs.applyUpdates(db(), sql);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM eventi"), 0);
}

// ---- guarded columns -------------------------------------------------------------------

class GuardiaTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().exec("CREATE TABLE schede (id int PRIMARY KEY, quantita numeric, stato text, nota text)");
        riempi();
    }
    // Puts the two rows back to known values, so that the cases in a loop do not inherit each
    // other's writes. One stato is null and the other is set, which lets a change be tried in both
    // directions.
    void riempi() {
        db().exec("DELETE FROM schede");
        db().exec("INSERT INTO schede VALUES (1, 10, NULL, 'a'), (2, 20, 'aperta', 'b')");
    }
    // xmin is a PostgreSQL system column that changes whenever a row is rewritten. It has to be
    // selected here because the check on versione compares it with the value read. The connection
    // is a parameter since one test reads and saves on another session.
    RowSet leggi(Connection& c) { return c.query("SELECT id, quantita, stato, nota, xmin FROM schede ORDER BY id"); }
    // string_agg skips nulls, so coalesce keeps a place for a row without nota.
    QString note() {
        return db().scalar<QString>("SELECT string_agg(coalesce(nota, '-'), ',' ORDER BY id) FROM schede");
    }
    // The UPDATE and DELETE look for the id alone. When another station has changed a column, they
    // would still match, so the refusal can come only from the check query passed in.
    static UpdateSql protetto(TestoSql controllo) {
        return {"INSERT INTO schede (id, quantita, stato, nota) VALUES (:id, :quantita, :stato, :nota)",
                "UPDATE schede SET quantita = :quantita, stato = :stato, nota = :nota WHERE id = :OLD_id",
                "DELETE FROM schede WHERE id = :OLD_id", false, controllo};
    }
    // FOR UPDATE locks the row until the transaction ends, so the values just compared cannot
    // change before the write. nota is not selected, and a change to it alone does not stop the
    // save.
    const UpdateSql colonne = protetto("SELECT quantita, stato FROM schede WHERE id = :OLD_id FOR UPDATE");
    // Stricter than colonne: any rewrite of the row gives it a new xmin, even one that leaves the
    // values as they were.
    const UpdateSql versione = protetto("SELECT xmin FROM schede WHERE id = :OLD_id FOR UPDATE");
};

// Another station wrote the second row after this one read both; the first
// row comes first in the save, so a refusal shows it is not left written.
TEST_F(GuardiaTest, ColonneProtetteCambiateRifiutanoIlSalvataggioSenzaScrivereNulla) {
    // altro is what the other station runs between the read and the save; rifiutato says whether
    // the save must then fail.
    struct Caso {
        const char* nome;
        const UpdateSql& sql;
        TestoSql altro;
        bool rifiutato;
    };
    // 20.000 against the 20 that was read is no change, because the values are compared as
    // numbers. nota = nota leaves the same values too, but it renews xmin and is refused under
    // versione.
    const Caso casi[] = {
        {"colonna non protetta", colonne, "UPDATE schede SET nota = 'x' WHERE id = 2", false},
        {"stesso valore tipizzato", colonne, "UPDATE schede SET quantita = 20.000 WHERE id = 2", false},
        {"quantita cambiata", colonne, "UPDATE schede SET quantita = 21 WHERE id = 2", true},
        {"stato annullato", colonne, "UPDATE schede SET stato = NULL WHERE id = 2", true},
        {"riga eliminata", colonne, "DELETE FROM schede WHERE id = 2", true},
        {"versione: riga riscritta uguale", versione, "UPDATE schede SET nota = nota WHERE id = 2", true},
        {"versione: nessuna scrittura", versione, "SELECT 1", false},
    };
    auto altra = altraConnessione();
    for (const Caso& c : casi) {
        riempi();
        RowSet rs = leggi(db());
        rs.setValue(0, "nota", "mia");
        // The row edits a guarded column itself: the check must compare the stored value with the
        // 20 that was read, not with the pending 25.
        rs.setValue(1, "quantita", 25);
        altra->exec(c.altro);
        // Taken after the other station's write, so a refused save must leave exactly this,
        // including that write.
        const QString prima = note();
        try {
            UnitOfWork uow(db());
            rs.applyUpdates(db(), c.sql);
            uow.commit();
            EXPECT_FALSE(c.rifiutato) << c.nome;
            EXPECT_TRUE(note().startsWith("mia")) << c.nome;
        } catch (const ERecordModificato& e) {
            EXPECT_TRUE(c.rifiutato) << c.nome;
            EXPECT_EQ(e.messaggio(), "Il record è stato modificato o eliminato da un altro utente");
            EXPECT_EQ(note(), prima) << c.nome;
            EXPECT_EQ(rs.pendingCount(), 2) << c.nome;
        }
    }

    // A delete is guarded too.
    riempi();
    RowSet rs = leggi(db());
    rs.deleteRow(0);
    // From null to a value counts as a change. The DELETE by id would still have found the row, so
    // it is the check that stops it.
    altra->exec("UPDATE schede SET stato = 'chiusa' WHERE id = 1");
    EXPECT_THROW(rs.applyUpdates(db(), colonne), ERecordModificato);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM schede"), 2);
}

// The other station holds the row while it changes a guarded column: the save
// waits for it and then refuses, instead of writing over the change.
TEST_F(GuardiaTest, SalvataggioCheAttendeLaRigaVedeLaModificaAppenaConfermata) {
    // Three sessions take part: prima holds the row, seconda saves and waits, and db() stays free
    // to watch the wait.
    auto prima = altraConnessione();
    auto seconda = altraConnessione();
    RowSet rs = leggi(*seconda);
    rs.setValue(0, "nota", "seconda");
    // Read before the thread starts, because from then on the thread is using this connection.
    const int pid = seconda->scalar<int>("SELECT pg_backend_pid()");
    QString esito;
    {
        UnitOfWork lavoro(*prima);
        prima->exec("UPDATE schede SET quantita = 11 WHERE id = 1");
        std::thread salva([&] {
            try {
                rs.applyUpdates(*seconda, colonne);
                esito = "salvato";
            } catch (const ERecordModificato& e) {
                esito = e.messaggio();
            }
        });
        // The result is kept and asserted only after the join. An ASSERT that returned here would
        // destroy a thread still joinable, which ends the program; the commit must also come
        // first, or the save would never get its lock.
        const bool attende = sessioneInAttesa(db(), pid);
        // Releases the row: the waiting check then reads quantita 11 against the 10 in the cache,
        // and the save is refused.
        lavoro.commit();
        salva.join();
        ASSERT_TRUE(attende);
    }
    EXPECT_EQ(esito, "Il record è stato modificato o eliminato da un altro utente");
    EXPECT_EQ(db().scalar<QString>("SELECT quantita::text || '/' || nota FROM schede WHERE id = 1"), "11/a");
}

// ---- the placeholder key -------------------------------------------------------------

TEST_F(DbTest, ChiaveProvvisoriaSostituitaQualunqueSiaLaGrafiaDellaColonna) {
    db().exec("CREATE TABLE aree_prova (codice_agente text, area text)");
    const UpdateSql sql{"INSERT INTO aree_prova VALUES (:codice_agente, :area)", "", ""};
    RowSet rs = db().query("SELECT codice_agente, area FROM aree_prova");
    const int r = rs.appendRow();
    rs.setValue(r, "codice_agente", "999999999");
    rs.setValue(r, "area", "Nord");

    try {
        // Codice_Agente matches its column despite the capitals, but codice_cliente matches none.
        // That one wrong name refuses the whole save before anything is written, as the zero count
        // below confirms.
        rs.applyUpdates(db(), sql, {{"Codice_Agente", "12"}, {"codice_cliente", "5"}});
        ADD_FAILURE() << "una chiave senza colonna doveva essere rifiutata";
    } catch (const EKvaError& e) {
        EXPECT_EQ(e.messaggio(), "Campo chiave inesistente: codice_cliente");
    }
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM aree_prova"), 0);

    // The row is still pending after the refusal, so the same RowSet can be saved again without
    // entering it a second time.
    rs.applyUpdates(db(), sql, {{"Codice_Agente", "12"}});
    rs.commitUpdates();
    EXPECT_EQ(db().scalar<QString>("SELECT codice_agente FROM aree_prova"), "12");
    EXPECT_EQ(rs.at(r, "codice_agente").asString(), "12");
}

// ---- where each column comes from -------------------------------------------------------

TEST_F(RowSetTest, ColonneRicordanoTabellaEColonnaDiOrigine) {
    // x comes first in the table so that a column's number in its table differs from its place in
    // the query: nome is number 3 there, yet first in the SELECT.
    db().exec("CREATE TABLE origine_a (x int, codice text, nome text)");
    db().exec("CREATE TABLE origine_b (codice text, prezzo numeric)");
    const unsigned a = db().scalar<qint64>("SELECT 'origine_a'::regclass::oid");
    const unsigned b = db().scalar<qint64>("SELECT 'origine_b'::regclass::oid");
    RowSet rs = db().query("SELECT a.nome, a.codice AS cod, b.prezzo, b.prezzo * 2 AS doppio, 1 AS uno"
                           " FROM origine_a a JOIN origine_b b ON b.codice = a.codice");
    struct Atteso { unsigned tabella; int colonna; };
    // An alias does not hide the origin: cod is still column 2 of origine_a. A computed column and
    // a constant have no table, hence the zeros.
    const std::vector<Atteso> attesi{{a, 3}, {a, 2}, {b, 2}, {0, 0}, {0, 0}};
    ASSERT_EQ(rs.columnCount(), int(attesi.size()));
    for (size_t c = 0; c < attesi.size(); ++c) {
        EXPECT_EQ(rs.colonne()[c].tabella, attesi[c].tabella) << rs.colonne()[c].nome.toStdString();
        EXPECT_EQ(rs.colonne()[c].colonnaTabella, attesi[c].colonna) << rs.colonne()[c].nome.toStdString();
    }
    // A column declared in memory has no table of origin either.
    EXPECT_EQ(RowSet({{"aggiunta", 25}}).colonne()[0].tabella, 0u);
}

TEST_F(DbTest, ColonnaTrovataPerNomeInOgniGrafiaLaPrimaDelNome) {
    // The quotes keep the capital in "Quota", while PostgreSQL folds unquoted names to lower case,
    // so the result holds two columns that differ only in case.
    RowSet rs = db().query("SELECT 1 AS a, 2 AS \"Quota\", 3 AS quota, 4 AS b");
    EXPECT_EQ(rs.indexOf("a"), 0);
    EXPECT_EQ(rs.indexOf("A"), 0);
    // Both spellings find the first column of the name, as a search in any case does.
    EXPECT_EQ(rs.indexOf("Quota"), 1);
    EXPECT_EQ(rs.indexOf("quota"), 1);
    EXPECT_EQ(rs.indexOf("QUOTA"), 1);
    EXPECT_EQ(rs.indexOf("manca"), -1);
    EXPECT_EQ(RowSet({{"aggiunta", 25}}).indexOf("AGGIUNTA"), 0);
}

TEST_F(DbTest, NumericoLettoDalTestoDelServerSoloPerRigheNonModificate) {
    RowSet rs = db().query("SELECT 12.340::numeric AS n, NULL::numeric AS vuoto, 'NaN'::numeric AS nan, 5 AS intero");
    // numericoLetto returns true when it has given the answer, in d or as a null through nullo.
    // False means that the caller has to go through value(), so a null and an unsupported value
    // stay distinct.
    Decimal d;
    bool nullo = false;
    ASSERT_TRUE(rs.numericoLetto(0, 0, d, nullo));
    EXPECT_FALSE(nullo);
    EXPECT_EQ(d, Decimal("12.340"));
    ASSERT_TRUE(rs.numericoLetto(0, 1, d, nullo));
    EXPECT_TRUE(nullo);
    EXPECT_FALSE(rs.numericoLetto(0, 2, d, nullo));   // read as text through value()
    EXPECT_FALSE(rs.numericoLetto(0, 3, d, nullo));   // not numeric
    rs.setValue(0, "n", QVariant::fromValue(Decimal("7")));
    EXPECT_FALSE(rs.numericoLetto(0, 0, d, nullo));   // the edited value is value()'s
    EXPECT_EQ(Campo(rs.value(0, "n")).asDecimal(), Decimal("7"));
}
