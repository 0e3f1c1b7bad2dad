#include "db/Errors.h"
#include "db/Sql.h"
#include "stock/Movimenti.h"
#include "support/DbTest.h"
#include <gtest/gtest.h>

namespace {

// A login of the program's group writes movements under a trigger that logs
// every row it sees; the switch must hold only for the transaction that
// called sospendi_trigger_movimenti(), whatever the session's settings say.
class SospensioneTriggerTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        ruolo_ = "s_" + nomeDatabase();
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino) VALUES ('M1', 'Uno');"
            "CREATE TABLE log_trigger_sospesi (id serial, quantita numeric);"
            "GRANT ALL ON log_trigger_sospesi, log_trigger_sospesi_id_seq TO kanvatra_utenti;"
            "CREATE FUNCTION log_trigger_sospesi_registra() RETURNS trigger LANGUAGE plpgsql AS $$"
            " BEGIN"
            "   IF trigger_movimenti_sospesi() THEN RETURN NEW; END IF;"
            "   INSERT INTO log_trigger_sospesi (quantita) VALUES (NEW.quantita_movimento);"
            "   RETURN NEW;"
            " END $$;"
            "CREATE TRIGGER tr_log_trigger_sospesi AFTER INSERT ON movimenti_magazzino"
            " FOR EACH ROW EXECUTE FUNCTION log_trigger_sospesi_registra();");
        db().exec(SqlDinamico(QString("CREATE ROLE %1 NOLOGIN IN ROLE kanvatra_utenti").arg(ruolo_)));
        db().exec(SqlDinamico(QString("SET ROLE %1").arg(ruolo_)));
    }
    void TearDown() override {
        db().exec("RESET ROLE");
        db().exec(SqlDinamico(QString("DROP ROLE IF EXISTS %1").arg(ruolo_)));
        DbTest::TearDown();
    }
    void inserisci(int quantita) {
        movimenti::RigaMovimento r;
        r.codiceArticolo = "A";
        r.codiceMagazzino = "M1";
        r.quantita = Decimal(quantita);
        movimenti::inserisciMovimento(db(), r);
    }
    QString registrati() {
        return db().scalar<QString>(
            "SELECT coalesce(string_agg(quantita::text, ',' ORDER BY id), '') FROM log_trigger_sospesi");
    }
    QString ruolo_;
};

TEST_F(SospensioneTriggerTest, UnValoreImpostatoAMano_NonSospendeNulla) {
    // Set for the whole session by the login itself: every later write keeps its triggers.
    db().exec("SET kanvatra.trigger_movimenti_sospesi = 'on'");
    inserisci(1);
    {
        UnitOfWork uow(db());
        inserisci(2);
        uow.commit();
    }
    db().exec("RESET kanvatra.trigger_movimenti_sospesi");
    // Set for one transaction only, without the server function.
    {
        UnitOfWork uow(db());
        db().exec("SET LOCAL kanvatra.trigger_movimenti_sospesi = 'on'");
        inserisci(3);
        uow.commit();
    }
    // The value of a transaction that did suspend them, left at session level afterwards.
    QString valore;
    {
        UnitOfWork uow(db());
        movimenti::sospendiTrigger(db());
        valore = db().scalar<QString>("SELECT current_setting('kanvatra.trigger_movimenti_sospesi')");
        inserisci(4);
        uow.commit();
    }
    db().exec("SELECT set_config('kanvatra.trigger_movimenti_sospesi', :v, false)", {{"v", valore}});
    inserisci(5);
    EXPECT_EQ(registrati(), "1,2,3,5");
}

TEST_F(SospensioneTriggerTest, SospesiAncheDentroUnSavepointDellaTransazione) {
    UnitOfWork uow(db());
    movimenti::sospendiTrigger(db());
    {
        Savepoint sp(db());
        inserisci(1);
        sp.release();
    }
    inserisci(2);
    movimenti::riattivaTrigger(db());
    inserisci(3);
    uow.commit();
    EXPECT_EQ(registrati(), "3");
}

}  // namespace
