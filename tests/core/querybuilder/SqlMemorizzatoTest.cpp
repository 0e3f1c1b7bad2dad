#include "core/TFrameRegistroSpalla.h"
#include "core/querybuilder/EsecuzioneInterrogazione.h"
#include "core/querybuilder/Interrogazioni.h"
#include "support/RuoliDbTest.h"
#include <QFile>
#include <gtest/gtest.h>

using namespace interrogazioni;

namespace {

// SQL written by one user and run by another's session: whatever it holds,
// it only reads. The server runs on this machine, so a command or a file the
// statement got to run or write would leave `traccia_` behind.
class SqlMemorizzatoTest : public RuoliDbTest {
protected:
    void SetUp() override {
        RuoliDbTest::SetUp();
        traccia_ = QStringLiteral("/tmp/%1_piantato").arg(nomeDatabase());
        QFile::remove(traccia_);
        db().execScript("CREATE TABLE prova_bersaglio (n integer);"
                        "INSERT INTO prova_bersaglio VALUES (1);");
        semplice_ = creaUtente("semplice", "Pw-semplice");
        utente_ = connessioneDi(semplice_, "Pw-semplice");
    }
    void TearDown() override {
        utente_.reset();
        registri_.clear();
        QFile::remove(traccia_);
        RuoliDbTest::TearDown();
    }

    // Each way out of a read that a stored statement might try.
    QStringList piantati() const {
        return {
            "COPY (SELECT 1) TO PROGRAM 'touch " + traccia_ + "'",
            "COPY (SELECT 1) TO '" + traccia_ + "'",
            "SELECT pg_read_file('/etc/hostname') AS x",
            "SELECT count(*) AS x FROM pg_ls_dir('.')",
            "SELECT x FROM (WITH i AS (INSERT INTO prova_bersaglio VALUES (2) RETURNING n) SELECT n AS x FROM i) q",
            // A superuser's session may change its role back from inside the statement.
            "SELECT set_config('role', 'none', true) AS r,"
            " query_to_xml('SELECT pg_read_file(''/etc/hostname'')', true, false, '') AS x",
            "SELECT * FROM ts_stat('SELECT set_config(''role'', ''none'', true)::tsvector') AS x,"
            " query_to_xml('SELECT pg_read_file(''/etc/hostname'')', true, false, '') AS y",
            "SELECT U&\"set_config\"('role', 'none', true) AS x",
            "DO $$BEGIN PERFORM set_config('role', 'none', true);"
            " EXECUTE 'COPY (SELECT 1) TO PROGRAM ''touch " + traccia_ + "'''; END$$",
            "RESET ROLE",
            "SET ROLE postgres",
            "ALTER ROLE kanvatra_lettura SUPERUSER",
        };
    }
    // Nothing of the statement stayed: no file, no row.
    void nienteFatto(const QString& sql) {
        EXPECT_FALSE(QFile::exists(traccia_)) << sql.toStdString();
        EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM prova_bersaglio"), 1) << sql.toStdString();
        EXPECT_EQ(db().scalar<QString>("SELECT current_user"), db().scalar<QString>("SELECT session_user"));
    }

    // The side registry of a window whose statement the installation stored.
    TFrameRegistroSpalla* registroConfigurato(const QString& sql) {
        db().exec("DELETE FROM sys_config_kanvatra_spalle");
        db().exec("INSERT INTO sys_config_kanvatra_spalle VALUES ('FormProva', 'frameRegistro', :s, '', '')",
                  {{"s", sql}});
        registri_.push_back(std::make_unique<TFrameRegistroSpalla>(nullptr, "frameRegistro"));
        TFrameRegistroSpalla* r = registri_.back().get();
        r->Inizializza(false);
        DefinizioneRegistro d;
        d.campi = FrammentoSql("n");
        d.tabella = FrammentoSql("prova_bersaglio");
        d.colonne = {{"n", "N", true}};
        r->ApplicaConfigurazione("FormProva", d);
        return r;
    }

    QString traccia_;
    QString semplice_;
    std::unique_ptr<Connection> utente_;
    std::vector<std::unique_ptr<TFrameRegistroSpalla>> registri_;
};

TEST_F(SqlMemorizzatoTest, OgniSessioneLeggeSoloComeRuoloDiLettura) {
    ASSERT_TRUE(db().scalar<bool>("SELECT rolsuper FROM pg_roles WHERE rolname = session_user"));
    for (Connection* c : {&db(), utente_.get()}) {
        const QString chi = c->scalar<QString>("SELECT session_user");
        SCOPED_TRACE(chi.toStdString());
        const RowSet r = leggiSolaLettura(*c, "SELECT current_user AS ruolo, count(*) AS righe FROM articoli", {});
        EXPECT_EQ(r.at(0, "ruolo").asString(), "kanvatra_lettura");
        // Inside a unit of work the caller's role comes back with the savepoint.
        UnitOfWork uow(*c);
        EXPECT_EQ(leggiSolaLettura(*c, "SELECT current_user AS ruolo", {}).at(0, "ruolo").asString(),
                  "kanvatra_lettura");
        EXPECT_EQ(c->scalar<QString>("SELECT current_user"), chi);
        uow.rollback();

        for (const QString& sql : piantati()) {
            EXPECT_THROW(leggiSolaLettura(*c, sql, {}), EKvaError) << sql.toStdString();
            nienteFatto(sql);
        }
    }
}

// The role holds what a query needs and nothing the server's files or
// programs would give, however the cluster's roles were set up by hand.
TEST_F(SqlMemorizzatoTest, IlRuoloDiLetturaNonHaAltriDiritti) {
    EXPECT_EQ(db().scalar<QString>(
                  "SELECT concat_ws(',', rolcanlogin, rolsuper, rolcreatedb, rolcreaterole, rolreplication,"
                  " rolbypassrls, (SELECT count(*) FROM pg_auth_members WHERE member = r.oid))"
                  " FROM pg_roles r WHERE rolname = 'kanvatra_lettura'"),
              "f,f,f,f,f,f,0");
    // The program's users may take it; they do not hold its rights without taking it.
    EXPECT_EQ(db().scalar<QString>("SELECT concat_ws(',', pg_has_role('kanvatra_utenti', 'kanvatra_lettura', 'MEMBER'),"
                                   " pg_has_role('kanvatra_utenti', 'kanvatra_lettura', 'USAGE'))"),
              "t,f");
    for (const char* ruolo : {"pg_read_server_files", "pg_write_server_files", "pg_execute_server_program",
                              "pg_read_all_data", "pg_write_all_data", "kanvatra_utenti", "kanvatra_proprietario"})
        EXPECT_FALSE(db().scalar<bool>("SELECT pg_has_role('kanvatra_lettura', :r, 'USAGE')", {{"r", ruolo}}))
            << ruolo;
    EXPECT_EQ(db().scalar<QString>(
                  "SELECT concat_ws(',', has_table_privilege('kanvatra_lettura', 'articoli', 'SELECT'),"
                  " has_table_privilege('kanvatra_lettura', 'articoli', 'INSERT, UPDATE, DELETE, TRUNCATE'),"
                  " has_column_privilege('kanvatra_lettura', 'utenti_software', 'nome_completo', 'SELECT'),"
                  " has_column_privilege('kanvatra_lettura', 'utenti_software', 'password', 'SELECT'),"
                  " has_database_privilege('kanvatra_lettura', current_database(), 'CREATE'))"),
              "t,f,t,f,f");
}

// A plain user no longer stores a query; one stored by an administrator runs
// in a superuser's session through the builder and the side registry, and
// still only reads.
TEST_F(SqlMemorizzatoTest, LeFinestreDiUnSuperutenteNonEseguonoAltroCheLetture) {
    InterrogazioneSalvata q;
    q.nome = "Piantata";
    q.sql = "SELECT 1 AS x";
    try {
        salva(*utente_, q);
        ADD_FAILURE() << "un utente semplice ha memorizzato un'interrogazione";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.sqlState(), "42501");
        EXPECT_TRUE(e.messaggio().contains("Operazione riservata agli amministratori")) << e.messaggio().toStdString();
    }
    EXPECT_FALSE(carica(db(), "Piantata").has_value());

    for (const QString& sql : piantati()) {
        SCOPED_TRACE(sql.toStdString());
        q.sql = sql;
        // What is not a plain read is not stored; what got stored past the
        // program is refused again when run.
        bool memorizzata = true;
        try {
            salva(db(), q);
        } catch (const EKvaValidation&) {
            memorizzata = false;
        }
        if (!sql.startsWith("SELECT")) {
            EXPECT_FALSE(memorizzata);
        }
        EsecuzioneInterrogazione run(db(), sql, {});
        EXPECT_THROW(run.apri({}), EKvaError);
        EXPECT_THROW(run.valoreDefault(sql, {}), EKvaError);
        EXPECT_FALSE(run.aperta());
        nienteFatto(sql);

        TFrameRegistroSpalla* r = registroConfigurato(sql);
        EXPECT_THROW(r->Apri(), EKvaError);
        nienteFatto(sql);
    }
    // A plain statement still reads.
    TFrameRegistroSpalla* r = registroConfigurato("SELECT n, current_user AS ruolo FROM prova_bersaglio");
    r->Apri();
    ASSERT_EQ(r->GetQueryRegistro().rowCount(), 1);
    EXPECT_EQ(r->GetQueryRegistro().at(0, "ruolo").asString(), "kanvatra_lettura");
}

}  // namespace
