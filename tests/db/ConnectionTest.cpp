/*
 * Exercises the database connection against a real PostgreSQL server: binding values and reading
 * them back, errors with their SQLSTATE, session settings, transactions with savepoints and units
 * of work, batches, reads sent ahead, cancelling and tracing. The tests work through db(), and
 * through md() where the program's own transaction calls are meant. They set up their own tables
 * and judge a failure by what is left afterwards: the rows, whether a transaction is still open
 * and whether the connection takes the next statement.
 */
#include "core/TMDPrincipale.h"
#include "support/DbTest.h"
#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

// Adds nothing to DbTest; it gives the suite its name.
class ConnectionTest : public DbTest {};

TEST_F(ConnectionTest, ValoriTipizzatiFannoAndataERitorno) {
    const QString testo = QString::fromUtf8("l'altro \\ 100% _x_ € \"q\"");
    // The length is stated because the data starts with a zero byte, where a constructor reading
    // up to the terminator would stop at once.
    const QByteArray binario("\x00\x01\xff'\\", 5);
    // The 7 milliseconds are there to show that the fraction of a second is not lost.
    const QDateTime quando(QDate(2024, 3, 1), QTime(9, 5, 3, 7));
    // The casts fix the type of each column. They also put :: right after the named parameters, so
    // the parser has to tell :testo from ::text.
    RowSet rs = db().query(
        "SELECT :testo::text AS testo, :intero::int AS intero, :grande::bigint AS grande,"
        " :importo::numeric AS importo, :vero::boolean AS vero, :giorno::date AS giorno,"
        " :quando::timestamp AS quando, :dati::bytea AS dati, :nullo::text AS nullo,"
        " :doppio::float8 AS doppio",
        {{"testo", testo}, {"intero", 42}, {"grande", qint64(9000000000)},
         {"importo", QVariant::fromValue(Decimal("1234.5678"))}, {"vero", true},
         {"giorno", QDate(2024, 2, 29)}, {"quando", quando}, {"dati", binario}, {"nullo", QVariant()},
         {"doppio", 0.1}});
    ASSERT_EQ(rs.rowCount(), 1);
    EXPECT_EQ(rs.at(0, "testo").asString(), testo);
    EXPECT_EQ(rs.at(0, "intero").asInteger(), 42);
    // Beyond the 32-bit limit of 2147483647, so it has to travel as a 64-bit number.
    EXPECT_EQ(rs.at(0, "grande").asLargeInt(), 9000000000);
    // Compared as text, digit by digit, which a passage through floating point could have altered.
    EXPECT_EQ(rs.at(0, "importo").asDecimal().toString(), "1234.5678");
    EXPECT_TRUE(rs.at(0, "vero").asBoolean());
    EXPECT_EQ(rs.at(0, "giorno").asDate(), QDate(2024, 2, 29));
    EXPECT_EQ(rs.at(0, "quando").asDateTime(), quando);
    EXPECT_EQ(rs.at(0, "dati").asBytes(), binario);
    EXPECT_TRUE(rs.at(0, "nullo").isNull());
    // A null reads as an empty string, so isNull() is the way to tell the two apart.
    EXPECT_EQ(rs.at(0, "nullo").asString(), "");
    EXPECT_DOUBLE_EQ(rs.at(0, "doppio").asFloat(), 0.1);
}

TEST_F(ConnectionTest, TestoUtenteNonDiventaSql) {
    db().exec("CREATE TEMP TABLE note (testo text)");
    const QString malevolo = "x'); DROP TABLE note; --";
    // The value is bound and not pasted into the statement, so its quote closes nothing. The
    // SELECT that follows would fail if the table had been dropped.
    db().exec("INSERT INTO note VALUES (:t)", {{"t", malevolo}});
    EXPECT_EQ(db().scalar<QString>("SELECT testo FROM note"), malevolo);
}

// Text goes to the server up to its first NUL: a value carrying one is
// refused before anything is sent, in a scalar and in a list alike; bytes
// travel whole.
TEST_F(ConnectionTest, TestoConCarattereNulloRifiutato) {
    db().exec("CREATE TEMP TABLE magazzini_prova (codice text)");
    db().exec("INSERT INTO magazzini_prova VALUES ('MAG1')");
    // Cut at the NUL, this value would read MAG1 and match the row just inserted: a wrong answer
    // with no error.
    const QString conNullo = QString("MAG1") + QChar(0) + "XYZ";
    // Gives the message of the refusal, or "accettato" if the statement ran, so one comparison
    // covers both outcomes.
    const auto rifiuto = [&](const TestoSql& sql, const QVariant& valore) {
        try {
            db().scalar<int>(sql, {{"c", valore}});
        } catch (const EKvaValidation& e) {
            return e.messaggio();
        }
        return QStringLiteral("accettato");
    };
    const QString atteso = "Valore non valido per c: contiene un carattere nullo";
    EXPECT_EQ(rifiuto("SELECT count(*) FROM magazzini_prova WHERE codice = :c", conNullo), atteso);
    // The first element is fine and the second is not: the check goes through the list and names
    // the parameter, not the element.
    EXPECT_EQ(rifiuto("SELECT count(*) FROM magazzini_prova WHERE codice = ANY(:c)", QStringList{"MAG2", conNullo}),
              atteso);
    const QByteArray byte("a\0b", 3);
    // The server counts 3 bytes, the zero one included.
    EXPECT_EQ(db().scalar<int>("SELECT length(CAST(:b AS bytea))", {{"b", byte}}), 3);
}

TEST_F(ConnectionTest, ListeLegateComeArray) {
    db().exec("CREATE TEMP TABLE a (codice text, n int)");
    // The doubled quote is SQL's spelling of B'x; the bound list below carries the plain B'x, with
    // no escaping by the caller.
    db().exec("INSERT INTO a VALUES ('A', 1), ('B''x', 2), ('C', 3)");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM a WHERE codice = ANY(:codici)",
                               {{"codici", QStringList{"A", "B'x", "Z"}}}),
              2);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM a WHERE n = ANY(:numeri)",
                               {{"numeri", QVariantList{1, 3}}}),
              2);
    // An empty list becomes an empty array, which matches no row. With IN () the statement would
    // not even parse.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM a WHERE codice = ANY(:codici)", {{"codici", QStringList{}}}),
              0);
}

TEST_F(ConnectionTest, ErroreDelServerConISuoiCampi) {
    // The constraint is named here so that the error's vincolo field can be compared with a known
    // name.
    db().exec("CREATE TEMP TABLE u (k int CONSTRAINT u_chiave PRIMARY KEY)");
    db().exec("INSERT INTO u VALUES (1)");
    try {
        db().exec("INSERT INTO u VALUES (:k)", {{"k", 1}});
        // FAIL leaves the test with a return, not an exception, so the catch below does not
        // swallow it.
        FAIL() << "attesa violazione di chiave";
    } catch (const EDatabaseError& e) {
        // 23505 is PostgreSQL's code for a unique violation.
        EXPECT_EQ(e.sqlState(), "23505");
        EXPECT_EQ(e.campi().vincolo, "u_chiave");
        EXPECT_FALSE(e.campi().dettaglio.isEmpty());
        EXPECT_TRUE(e.messaggio().startsWith("ERROR:  ")) << e.messaggio().toStdString();
    }
}

TEST_F(ConnectionTest, ParametriMancantiRifiutatiPrimaDelServer) {
    // EDatabaseError is caught first and marked "server: ", so a statement that did reach the
    // server cannot pass for one refused earlier.
    auto messaggio = [&](const TestoSql& sql, const Params& p) {
        try {
            db().query(sql, p);
        } catch (const EDatabaseError& e) {
            return "server: " + e.messaggio();
        } catch (const EKvaError& e) {
            return e.messaggio();
        }
        return QStringLiteral("nessun errore");
    };
    EXPECT_EQ(messaggio("SELECT :manca::int", {{"altro", 1}}), "Parametro SQL non valorizzato: manca");
    // The repeated :a counts once: three placeholders, two values expected, one given.
    EXPECT_EQ(messaggio("SELECT :a::int, :b::int, :a::int", Params::posizionali({1})),
              "Parametri SQL insufficienti: 2 attesi, 1 forniti");
    // More values than placeholders: the extra ones are left over.
    EXPECT_EQ(db().scalar<int>("SELECT :a::int + :b::int", Params::posizionali({1, 2, 3})), 3);
}

TEST_F(ConnectionTest, ImpostazioniDiSessioneGiaAllaConnessione) {
    // A new connection, so the settings are read as connetti() leaves them, before another
    // statement can touch them.
    Connection nuova;
    nuova.connetti(parametriTest(nomeDatabase()));
    struct Attesa { TestoSql sql; const char* valore; };
    const Attesa attese[] = {
        {"SHOW client_encoding", "UTF8"},
        {"SHOW DateStyle", "ISO, YMD"},
        {"SHOW TimeZone", "Europe/Rome"},
        {"SHOW standard_conforming_strings", "off"},
        {"SHOW bytea_output", "escape"},
        {"SHOW extra_float_digits", "3"},
        {"SHOW jit", "off"},
    };
    for (const auto& [sql, valore] : attese) EXPECT_EQ(nuova.scalar<QString>(sql), valore) << sql.testo().toStdString();
    EXPECT_EQ(nuova.fusoOrario().id(), "Europe/Rome");
    EXPECT_FALSE(nuova.stringheStandard());
    // Changed by plain SQL, behind the object's back: stringheStandard() has to follow the
    // server's current value.
    nuova.exec("SET standard_conforming_strings = on");
    EXPECT_TRUE(nuova.stringheStandard()) << "letto dal server, non supposto";
}

TEST_F(ConnectionTest, TransazioniNonSiAnnidano) {
    // Not a temporary table, since those are visible to their own session alone and a second
    // connection reads this one below.
    db().exec("CREATE TABLE t (x int)");
    md().ZStartTransaction();
    db().exec("INSERT INTO t VALUES (1)");
    try {
        md().ZStartTransaction();
        ADD_FAILURE() << "la seconda transazione doveva essere rifiutata";
    } catch (const EKvaError& e) {
        EXPECT_EQ(e.messaggio(), "Operazione non consentita: una transazione è già aperta");
    }
    // The refused second start must not close or undo the first transaction.
    EXPECT_TRUE(db().inTransaction());
    auto altra = altraConnessione();
    // The row is still uncommitted, so the other connection cannot see it.
    EXPECT_EQ(altra->scalar<int>("SELECT count(*) FROM t"), 0) << "la prima transazione resta aperta";
    md().ZRollback();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM t"), 0);
    // Both ways of closing are tried with no transaction open, and they give the same message.
    for (auto chiudi : {&TMDPrincipale::ZCommit, &TMDPrincipale::ZRollback}) {
        try {
            (md().*chiudi)();
            ADD_FAILURE() << "nessuna transazione da chiudere";
        } catch (const EKvaError& e) {
            EXPECT_EQ(e.messaggio(), "Operazione non consentita: nessuna transazione aperta");
        }
    }
}

TEST_F(ConnectionTest, CommitRifiutatoDaVincoloDifferitoChiudeLaTransazione) {
    db().exec("CREATE TABLE padri (id int PRIMARY KEY)");
    // Deferred, so the server checks the reference at the commit and not at the insert. This is
    // how a commit can be made to fail.
    db().exec("CREATE TABLE figli (padre int REFERENCES padri DEFERRABLE INITIALLY DEFERRED)");
    {
        UnitOfWork uow(db());
        db().exec("INSERT INTO figli VALUES (99)");   // accepted until the commit
        try {
            uow.commit();
            ADD_FAILURE() << "il commit doveva fallire";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.sqlState(), "23503");
        }
        // Checked before the block ends, so it is the failed commit that closed the transaction
        // and not the destructor of the unit of work.
        EXPECT_FALSE(db().inTransaction());
    }
    // The caller's rollback after a refused commit has nothing left to undo.
    db().startTransaction();
    db().exec("INSERT INTO figli VALUES (98)");
    EXPECT_THROW(md().ZCommit(), EDatabaseError);
    // Callers usually roll back when a commit throws. The first such call is accepted although the
    // transaction is already closed; the second is an error again.
    EXPECT_NO_THROW(md().ZRollback());
    EXPECT_THROW(md().ZRollback(), EKvaError) << "una sola volta";

    UnitOfWork uow(db());
    db().exec("INSERT INTO padri VALUES (1)");
    db().exec("INSERT INTO figli VALUES (1)");
    uow.commit();
    // One row: neither 99 nor 98 survived the refused commits.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM figli"), 1);
}

TEST_F(ConnectionTest, SavepointLasciaProseguireLUnitaDiLavoro) {
    db().exec("CREATE TABLE t (x int PRIMARY KEY)");
    UnitOfWork uow(db());
    db().exec("INSERT INTO t VALUES (1)");
    for (int x : {1, 2}) {
        // Declared outside the try, so it is still alive in the catch. For x = 1 the insert breaks
        // the primary key and release() is skipped; leaving the iteration undoes the savepoint.
        // Without that, PostgreSQL would refuse the statements that follow in the same
        // transaction.
        Savepoint sp(uow);
        try {
            db().exec("INSERT INTO t VALUES (:x)", {{"x", x}});
            sp.release();
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.sqlState(), "23505");
        }
    }
    {
        // A savepoint can be opened from the connection as well as from the unit of work.
        Savepoint sp(db());
        db().exec("INSERT INTO t VALUES (3)");
        sp.rollback();   // undone on purpose, without an error
    }
    db().exec("INSERT INTO t VALUES (4)");
    uow.commit();
    // 1 comes from before the loop, 2 from its second turn and 4 from after it; 3 was rolled back.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(x::text, ',' ORDER BY x) FROM t"), "1,2,4");
    try {
        // The unit of work has been committed, so no transaction is open, although the object is
        // still in scope.
        Savepoint fuori(db());
        ADD_FAILURE() << "un savepoint vuole una transazione";
    } catch (const EKvaError& e) {
        EXPECT_EQ(e.messaggio(), "Operazione non consentita: nessuna transazione aperta");
    }
}

TEST_F(ConnectionTest, UnitaDiLavoroTuttoONiente) {
    db().exec("CREATE TABLE t (x int CHECK (x < 10))");
    // The first insert is valid and the second depends on the argument: with 99 the CHECK refuses
    // it, commit() is not reached and the destructor rolls back the first row too.
    auto salva = [&](int ultimo) {
        UnitOfWork uow(db());
        db().exec("INSERT INTO t VALUES (1)");
        db().exec("INSERT INTO t VALUES (:x)", {{"x", ultimo}});
        uow.commit();
    };
    EXPECT_THROW(salva(99), EDatabaseError);
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM t"), 0);
    try {
        UnitOfWork uow(db());
        db().exec("INSERT INTO t VALUES (2)");
        // The unit of work is undone by an exception that has nothing to do with the database as
        // well.
        throw EKvaValidation("Errore: interrotto");
    } catch (const EKvaValidation&) {}
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM t"), 0);
    salva(3);
    // The rows are 1 and 3, both from the last call.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM t"), 2);
}

TEST_F(ConnectionTest, IstruzioniInsiemeInOrdineEFermeAlPrimoErrore) {
    db().exec("CREATE TABLE t (x int)");
    db().exec("INSERT INTO t VALUES (1), (2)");
    // The results come back in the order of the statements, each with its own parameters, and a
    // statement that finds no rows still has its place in the list.
    const std::vector<RowSet> letti = db().queryInsieme({{"SELECT x FROM t ORDER BY x", {}},
                                                         {"SELECT :a::text AS a, :b::int AS b", {{"a", "l'uno"}, {"b", 7}}},
                                                         {"SELECT x FROM t WHERE x > 5", {}}});
    ASSERT_EQ(letti.size(), 3u);
    EXPECT_EQ(letti[0].rowCount(), 2);
    EXPECT_EQ(letti[0].at(1, "x").asInteger(), 2);
    EXPECT_EQ(letti[1].at(0, "a").asString(), "l'uno");
    EXPECT_EQ(letti[1].at(0, "b").asInteger(), 7);
    EXPECT_EQ(letti[2].rowCount(), 0);
    // The first error is the one raised; the statements after it do not run,
    // and the connection takes the next statement as usual.
    try {
        db().queryInsieme({{"SELECT 1", {}},
                           {"SELECT x FROM tabella_che_non_esiste", {}},
                           {"SELECT 1/0", {}},
                           {"INSERT INTO t VALUES (3) RETURNING x", {}}});
        ADD_FAILURE() << "doveva fallire";
    } catch (const EDatabaseError& e) {
        // 42P01 is an undefined table, the second statement's error. The third would have given a
        // division by zero, and the count below shows that the insert did not run.
        EXPECT_EQ(e.sqlState(), "42P01");
    }
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM t"), 2);
    EXPECT_THROW(db().queryInsieme({{"SELECT :manca", {}}}), EKvaError);
    // Inside a unit of work they run in it, and a failure fails it.
    db().startTransaction();
    db().queryInsieme({{"INSERT INTO t VALUES (4) RETURNING x", {}}});
    EXPECT_THROW(db().queryInsieme({{"SELECT 1/0", {}}}), EDatabaseError);
    // After the error the transaction is still open but can no longer be used; it has to be rolled
    // back, and row 4 goes with it.
    EXPECT_TRUE(db().transazioneFallita());
    db().rollback();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM t"), 2);
}

// Reads sent ahead are taken by the same reads asked next, and by nothing
// else: a sequence drawn by them shows how many times the server ran them.
TEST_F(ConnectionTest, LettureAnticipatePreseSoloDalleStesseLetture) {
    // nextval() moves the sequence at each execution and currval() shows the last number drawn, so
    // together they count how often the reads ran.
    db().exec("CREATE SEQUENCE s");
    const std::vector<Istruzione> leggi{{"SELECT nextval('s') AS n, :x::int AS x", {{"x", 1}}}};
    db().anticipa(leggi);
    EXPECT_EQ(db().queryInsieme(leggi)[0].at(0, "n").asInteger(), 1);
    // Still 1: the read sent ahead was handed over and not run a second time.
    EXPECT_EQ(db().scalar<int>("SELECT currval('s')"), 1);
    // Another statement drops them; so do other values or other reads.
    db().anticipa(leggi);
    EXPECT_EQ(db().scalar<int>("SELECT 5"), 5);
    // 2 was drawn by the read sent ahead and thrown away by SELECT 5; asking again draws 3.
    EXPECT_EQ(db().queryInsieme(leggi)[0].at(0, "n").asInteger(), 3);
    db().anticipa(leggi);
    const std::vector<RowSet> altri = db().queryInsieme({{"SELECT nextval('s') AS n, :x::int AS x", {{"x", 2}}}});
    // The same text with another value of x is another read: 4 goes to the one sent ahead and
    // dropped, 5 to this one.
    EXPECT_EQ(altri[0].at(0, "n").asInteger(), 5);
    EXPECT_EQ(altri[0].at(0, "x").asInteger(), 2);
    db().anticipa(leggi);
    EXPECT_NE(db().handle(), nullptr);
    // Asking for the raw handle also settles what was pending: the read had run and drawn 6, and
    // the connection is free for the next statement.
    EXPECT_EQ(db().scalar<int>("SELECT currval('s')"), 6);
    // An error read ahead is the read's own error, and the connection goes on.
    db().anticipa({{"SELECT 1/0", {}}});
    try {
        db().queryInsieme({{"SELECT 1/0", {}}});
        ADD_FAILURE() << "doveva fallire";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.sqlState(), "22012");
    }
    db().anticipa({{"SELECT 1/0", {}}});
    // The division by zero goes away with the read that was dropped and is not raised by an
    // unrelated statement.
    EXPECT_EQ(db().scalar<int>("SELECT 7"), 7);
    // Nothing is read ahead inside a unit of work.
    db().startTransaction();
    db().anticipa(leggi);
    // Had the read been sent, the sequence would stand at 7.
    EXPECT_EQ(db().scalar<int>("SELECT currval('s')"), 6);
    db().rollback();
}

TEST_F(ConnectionTest, CommitDiTransazioneAnnullataDalServerFallisce) {
    db().exec("CREATE TABLE t (x int)");
    db().startTransaction();
    db().exec("INSERT INTO t VALUES (1)");
    EXPECT_THROW(db().exec("SELECT 1/0"), EDatabaseError);
    EXPECT_TRUE(db().transazioneFallita());
    try {
        // PostgreSQL answers COMMIT in a failed transaction with a rollback and no error. Here
        // commit() raises instead, or the caller would believe the row was saved.
        db().commit();
        ADD_FAILURE() << "il commit doveva fallire";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.sqlState(), "25P02");
    }
    // The refused commit has closed the transaction, so no rollback is needed before the next
    // statement.
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM t"), 0);
}

TEST_F(ConnectionTest, AnnullaFermaLaQueryInCorso) {
    std::thread annulla([this] {
        // Gives the main thread time to get into the query before the cancel is sent.
        QThread::msleep(300);
        md().AnnullaQueryInCorso();
    });
    QElapsedTimer t;
    t.start();
    try {
        db().exec("SELECT pg_sleep(20)");
        ADD_FAILURE() << "la query doveva essere annullata";
    } catch (const EDatabaseError& e) {
        // 57014 is PostgreSQL's code for a cancelled query.
        EXPECT_EQ(e.sqlState(), "57014");
    }
    // A std::thread destroyed before being joined ends the program, and this one also uses the
    // fixture.
    annulla.join();
    // Well under the 20 seconds of the sleep, so the query was cut short and did not run out.
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(db().scalar<int>("SELECT 1"), 1) << "la connessione resta usabile";
}

TEST_F(ConnectionTest, TracciaSqlSenzaPassword) {
    const QString file = QDir(cartellaProgramma()).filePath("trace.log");
    db().setTrace(file, true);
    db().scalar<int>("SELECT :n::int", {{"n", 5}});
    db().exec("SELECT :password::text", {{"password", "segretissima"}});
    // The password is inside an SQL comment: nothing is altered on the server, but the text still
    // has to be kept out of the trace.
    db().execScript("SELECT 1; -- ALTER ROLE r PASSWORD 'tappo'");
    db().setTrace(file, false);
    db().exec("SELECT 2");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString traccia = QString::fromUtf8(f.readAll());
    // Either form of the placeholder will do; what counts is that the statement is there, with its
    // value beside it as n=5.
    EXPECT_TRUE(traccia.contains("SELECT $1::int") || traccia.contains("SELECT :n::int"));
    EXPECT_TRUE(traccia.contains("n=5"));
    EXPECT_FALSE(traccia.contains("segretissima"));
    EXPECT_FALSE(traccia.contains("tappo"));
    // Run after the trace was switched off, so it must not be in the file.
    EXPECT_FALSE(traccia.contains("SELECT 2"));
}
