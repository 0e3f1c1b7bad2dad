#include "core/TMDPrincipale.h"
#include "support/DbTest.h"
#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

class ConnectionTest : public DbTest {};

TEST_F(ConnectionTest, ValoriTipizzatiFannoAndataERitorno) {
    const QString testo = QString::fromUtf8("l'altro \\ 100% _x_ € \"q\"");
    const QByteArray binario("\x00\x01\xff'\\", 5);
    const QDateTime quando(QDate(2024, 3, 1), QTime(9, 5, 3, 7));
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
    EXPECT_EQ(rs.at(0, "grande").asLargeInt(), 9000000000);
    EXPECT_EQ(rs.at(0, "importo").asDecimal().toString(), "1234.5678");
    EXPECT_TRUE(rs.at(0, "vero").asBoolean());
    EXPECT_EQ(rs.at(0, "giorno").asDate(), QDate(2024, 2, 29));
    EXPECT_EQ(rs.at(0, "quando").asDateTime(), quando);
    EXPECT_EQ(rs.at(0, "dati").asBytes(), binario);
    EXPECT_TRUE(rs.at(0, "nullo").isNull());
    EXPECT_EQ(rs.at(0, "nullo").asString(), "");
    EXPECT_DOUBLE_EQ(rs.at(0, "doppio").asFloat(), 0.1);
}

TEST_F(ConnectionTest, TestoUtenteNonDiventaSql) {
    db().exec("CREATE TEMP TABLE note (testo text)");
    const QString malevolo = "x'); DROP TABLE note; --";
    db().exec("INSERT INTO note VALUES (:t)", {{"t", malevolo}});
    EXPECT_EQ(db().scalar<QString>("SELECT testo FROM note"), malevolo);
}

TEST_F(ConnectionTest, ListeLegateComeArray) {
    db().exec("CREATE TEMP TABLE a (codice text, n int)");
    db().exec("INSERT INTO a VALUES ('A', 1), ('B''x', 2), ('C', 3)");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM a WHERE codice = ANY(:codici)",
                               {{"codici", QStringList{"A", "B'x", "Z"}}}),
              2);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM a WHERE n = ANY(:numeri)",
                               {{"numeri", QVariantList{1, 3}}}),
              2);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM a WHERE codice = ANY(:codici)", {{"codici", QStringList{}}}),
              0);
}

TEST_F(ConnectionTest, ErroreDelServerConISuoiCampi) {
    db().exec("CREATE TEMP TABLE u (k int CONSTRAINT u_chiave PRIMARY KEY)");
    db().exec("INSERT INTO u VALUES (1)");
    try {
        db().exec("INSERT INTO u VALUES (:k)", {{"k", 1}});
        FAIL() << "attesa violazione di chiave";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.sqlState(), "23505");
        EXPECT_EQ(e.campi().vincolo, "u_chiave");
        EXPECT_FALSE(e.campi().dettaglio.isEmpty());
        EXPECT_TRUE(e.messaggio().startsWith("ERROR:  ")) << e.messaggio().toStdString();
    }
}

TEST_F(ConnectionTest, ParametroMancanteRifiutato) {
    EXPECT_THROW(db().query("SELECT :manca"), EKvaError);
}

TEST_F(ConnectionTest, TransazioniNonSiAnnidano) {
    db().exec("CREATE TABLE t (x int)");
    md().ZStartTransaction();
    db().exec("INSERT INTO t VALUES (1)");
    EXPECT_THROW(md().ZStartTransaction(), EKvaError);
    EXPECT_TRUE(db().inTransaction());
    auto altra = altraConnessione();
    EXPECT_EQ(altra->scalar<int>("SELECT count(*) FROM t"), 0) << "la prima transazione resta aperta";
    md().ZRollback();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM t"), 0);
    EXPECT_THROW(md().ZCommit(), EKvaError);
    EXPECT_THROW(md().ZRollback(), EKvaError);
}

TEST_F(ConnectionTest, UnitaDiLavoroTuttoONiente) {
    db().exec("CREATE TABLE t (x int CHECK (x < 10))");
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
        throw EKvaValidation("Errore: interrotto");
    } catch (const EKvaValidation&) {}
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM t"), 0);
    salva(3);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM t"), 2);
}

TEST_F(ConnectionTest, CommitDiTransazioneAnnullataDalServerFallisce) {
    db().exec("CREATE TABLE t (x int)");
    db().startTransaction();
    db().exec("INSERT INTO t VALUES (1)");
    EXPECT_THROW(db().exec("SELECT 1/0"), EDatabaseError);
    EXPECT_THROW(db().commit(), EDatabaseError);
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM t"), 0);
}

TEST_F(ConnectionTest, AnnullaFermaLaQueryInCorso) {
    std::thread annulla([this] {
        QThread::msleep(300);
        md().AnnullaQueryInCorso();
    });
    QElapsedTimer t;
    t.start();
    try {
        db().exec("SELECT pg_sleep(20)");
        ADD_FAILURE() << "la query doveva essere annullata";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.sqlState(), "57014");
    }
    annulla.join();
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(db().scalar<int>("SELECT 1"), 1) << "la connessione resta usabile";
}

TEST_F(ConnectionTest, TracciaSqlSenzaPassword) {
    const QString file = QDir(cartellaProgramma()).filePath("trace.log");
    db().setTrace(file, true);
    db().scalar<int>("SELECT :n::int", {{"n", 5}});
    db().exec("SELECT :password::text", {{"password", "segretissima"}});
    db().execScript("SELECT 1; -- ALTER ROLE r PASSWORD 'tappo'");
    db().setTrace(file, false);
    db().exec("SELECT 2");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString traccia = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(traccia.contains("SELECT $1::int") || traccia.contains("SELECT :n::int"));
    EXPECT_TRUE(traccia.contains("n=5"));
    EXPECT_FALSE(traccia.contains("segretissima"));
    EXPECT_FALSE(traccia.contains("tappo"));
    EXPECT_FALSE(traccia.contains("SELECT 2"));
}

// ---- cached updates ----------------------------------------------------------------

class RowSetTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().exec("CREATE TABLE righe (id text, riga int, descrizione text CHECK (descrizione <> 'vietata'),"
                  " PRIMARY KEY (id, riga))");
        db().exec("INSERT INTO righe VALUES ('1', 1, 'uno'), ('1', 2, 'due'), ('1', 3, 'tre')");
    }
    RowSet leggi() { return db().query("SELECT id, riga, descrizione FROM righe ORDER BY riga"); }
    QStringList contenuto() {
        QStringList out;
        RowSet rs = db().query("SELECT id || '/' || riga || '/' || descrizione FROM righe ORDER BY id, riga");
        for (int i = 0; i < rs.rowCount(); ++i) out << rs.value(i, 0).toString();
        return out;
    }
    const UpdateSql aggiorna{
        "INSERT INTO righe (id, riga, descrizione) VALUES (:id, :riga, :descrizione)",
        "UPDATE righe SET id = :id, riga = :riga, descrizione = :descrizione WHERE id = :OLD_id AND riga = :OLD_riga",
        "DELETE FROM righe WHERE id = :OLD_id AND riga = :OLD_riga"};
};

TEST_F(RowSetTest, InserimentiModificheCancellazioniInUnaUnitaDiLavoro) {
    RowSet rs = leggi();
    rs.setValue(0, "descrizione", "UNO");
    rs.setValue(1, "riga", 20);
    rs.deleteRow(2);
    const int nuova = rs.appendRow();
    rs.setValue(nuova, "id", "1");
    rs.setValue(nuova, "riga", 4);
    rs.setValue(nuova, "descrizione", "quattro");
    EXPECT_EQ(rs.pendingCount(), 4);
    EXPECT_EQ(rs.oldValue(1, "riga").toInt(), 2);

    UnitOfWork uow(db());
    rs.applyUpdates(db(), aggiorna);
    uow.commit();
    rs.commitUpdates();
    EXPECT_FALSE(rs.hasPendingUpdates());
    EXPECT_EQ(contenuto(), (QStringList{"1/1/UNO", "1/4/quattro", "1/20/due"}));
}

TEST_F(RowSetTest, UnaIstruzioneFallitaNonScriveNulla) {
    RowSet rs = leggi();
    rs.setValue(0, "descrizione", "cambiata");
    rs.deleteRow(1);
    const int nuova = rs.appendRow();
    rs.setValue(nuova, "id", "1");
    rs.setValue(nuova, "riga", 9);
    rs.setValue(nuova, "descrizione", "vietata");
    EXPECT_THROW(rs.applyUpdates(db(), aggiorna), EDatabaseError);
    EXPECT_EQ(contenuto(), (QStringList{"1/1/uno", "1/2/due", "1/3/tre"}));
    EXPECT_EQ(rs.pendingCount(), 3) << "le modifiche restano nella finestra";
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
        rs.setValue(r, "id", ModuloPrincipale::ChiaveProvvisoria);
        rs.setValue(r, "riga", n);
        rs.setValue(r, "descrizione", QString("riga %1").arg(n));
    }
    UnitOfWork uow(db());
    rs.applyUpdates(db(), aggiorna, {{"id", "202400017"}});
    EXPECT_EQ(rs.at(0, "id").asString(), ModuloPrincipale::ChiaveProvvisoria) << "la cache cambia solo dopo il commit";
    uow.commit();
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
    EXPECT_FALSE(rs.locate("riga", 99));
    EXPECT_THROW(rs.at(0, "inesistente"), EKvaError);
}
