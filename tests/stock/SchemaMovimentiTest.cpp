#include "db/Errors.h"
#include "stock/Movimenti.h"
#include "support/DbTest.h"
#include <gtest/gtest.h>

namespace {

// User triggers of movimenti_magazzino and of the tables inheriting from it
// whose function does not begin by asking whether the triggers are suspended.
constexpr const char* TriggerSenzaGuardia =
    "WITH RECURSIVE tabelle(oid) AS ("
    "  SELECT 'public.movimenti_magazzino'::regclass::oid"
    "  UNION SELECT i.inhrelid FROM pg_inherits i JOIN tabelle t ON i.inhparent = t.oid)"
    " SELECT string_agg(tg.tgname, ',' ORDER BY tg.tgname)"
    " FROM pg_trigger tg JOIN tabelle t ON tg.tgrelid = t.oid JOIN pg_proc p ON p.oid = tg.tgfoid"
    " WHERE NOT tg.tgisinternal AND p.prosrc NOT LIKE '%trigger_movimenti_sospesi()%'";

class SchemaMovimentiTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_attesa_controllo,"
            "  magazzino_non_conformi, magazzino_zona_franca, determina_giacenza) VALUES"
            "  ('M1', 'Uno', false, false, false, true), ('NG', 'Non conta', false, false, false, false),"
            "  ('AC', 'Collaudo', true, false, false, true), ('NC', 'Non conformi', false, true, false, true),"
            "  ('ZF', 'Zona franca', false, false, true, true);"
            "CREATE TABLE movimenti_figli () INHERITS (movimenti_magazzino);"
            "INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, codice_magazzino,"
            "  quantita_movimento, fase) VALUES"
            "  ('A', 1, 'M1', 10, NULL), ('A', 2, 'M1', 5, NULL), ('A', NULL, 'NG', 4, NULL),"
            "  ('A', 1, 'M1', 7, 10), ('A', 1, 'AC', 100, NULL), ('A', 1, 'NC', 200, NULL),"
            "  ('A', 1, 'ZF', 300, NULL), ('B', 1, 'M1', 3, NULL), ('B', 1, 'M1', -3, NULL);"
            "INSERT INTO movimenti_figli (codice_articolo, revisione_articolo, codice_magazzino,"
            "  quantita_movimento) VALUES ('A', 1, 'M1', 1000);");
    }
};

TEST_F(SchemaMovimentiTest, GiacenzaArticoloSecondoLaRegolaDegliOrdiniInterni) {
    struct Caso { const char* articolo; QVariant revisione; const char* attesa; };
    const Caso casi[] = {
        {"A", QVariant(), "19"},   // 10 + 5 + 4: no phase, no child table, no inspection/NC/free zone
        {"A", 1, "10"},
        {"A", 2, "5"},
        {"A", 3, "0"},
        {"B", QVariant(), "0"},    // rows that cancel out
        {"Z", QVariant(), "0"},    // no rows at all
    };
    for (const auto& c : casi) {
        const Decimal g = db().scalar<Decimal>("SELECT get_giacenza_articolo(:a, CAST(:r AS integer))",
                                               {{"a", c.articolo}, {"r", c.revisione}});
        EXPECT_EQ(g, Decimal(c.attesa)) << c.articolo << " " << c.revisione.toString().toStdString();
    }
}

TEST_F(SchemaMovimentiTest, NessunTriggerDelleTabelleMovimentiSenzaGuardia) {
    EXPECT_TRUE(db().scalarValue(TriggerSenzaGuardia).isNull())
        << db().scalar<QString>(TriggerSenzaGuardia).toStdString();

    // The check sees a trigger without the guard, also on an inheriting table.
    db().execScript("CREATE FUNCTION prova_senza_guardia() RETURNS trigger LANGUAGE plpgsql AS"
                    " $$ BEGIN RETURN NEW; END $$;"
                    "CREATE TRIGGER tr_prova_figli BEFORE INSERT ON movimenti_figli"
                    " FOR EACH ROW EXECUTE FUNCTION prova_senza_guardia();");
    EXPECT_EQ(db().scalar<QString>(TriggerSenzaGuardia), "tr_prova_figli");
}

// A role that only belongs to the program's group: it does not own
// movimenti_magazzino, so it may not ALTER its triggers, but it may suspend
// them for its own transaction.
class TriggerSospesiTest : public SchemaMovimentiTest {
protected:
    void SetUp() override {
        SchemaMovimentiTest::SetUp();
        ruolo_ = "r_" + nomeDatabase();
        db().execScript(
            "CREATE TABLE prova_trigger_log (id serial, quantita numeric);"
            "GRANT ALL ON prova_trigger_log, prova_trigger_log_id_seq TO kanvatra_utenti;"
            "CREATE FUNCTION prova_trigger_registra() RETURNS trigger LANGUAGE plpgsql AS $$"
            " BEGIN"
            "   IF trigger_movimenti_sospesi() THEN RETURN NEW; END IF;"
            "   INSERT INTO prova_trigger_log (quantita) VALUES (NEW.quantita_movimento);"
            "   RETURN NEW;"
            " END $$;"
            "CREATE TRIGGER tr_prova_registra AFTER INSERT ON movimenti_magazzino"
            " FOR EACH ROW EXECUTE FUNCTION prova_trigger_registra();");
        db().exec(SqlDinamico(QString("CREATE ROLE %1 NOLOGIN IN ROLE kanvatra_utenti").arg(ruolo_)));
        db().exec(SqlDinamico(QString("SET ROLE %1").arg(ruolo_)));
    }
    void TearDown() override {
        db().exec("RESET ROLE");
        db().exec(SqlDinamico(QString("DROP ROLE IF EXISTS %1").arg(ruolo_)));
        DbTest::TearDown();
    }
    int registrati(Connection& c) { return c.scalar<int>("SELECT count(*) FROM prova_trigger_log"); }
    // The quantities the logging trigger saw, in order.
    QString quantitaRegistrate() {
        return db().scalar<QString>(
            "SELECT coalesce(string_agg(quantita::text, ',' ORDER BY id), '') FROM prova_trigger_log");
    }
    void inserisci(Connection& c, int quantita) {
        movimenti::RigaMovimento r;
        r.codiceArticolo = "A";
        r.codiceMagazzino = "M1";
        r.quantita = Decimal(quantita);
        movimenti::inserisciMovimento(c, r);
    }
    QString ruolo_;
};

TEST_F(TriggerSospesiTest, SospesiSoloNellaTransazioneSenzaBloccareGliAltri) {
    EXPECT_THROW(db().exec("ALTER TABLE movimenti_magazzino DISABLE TRIGGER ALL"), EDatabaseError);

    auto altra = altraConnessione();
    altra->exec("SET lock_timeout = '2s'");
    {
        UnitOfWork uow(db());
        movimenti::sospendiTrigger(db());
        inserisci(db(), 1);
        EXPECT_EQ(registrati(db()), 0);

        // Meanwhile another session reads and writes movements, without waiting,
        // and its own triggers fire.
        EXPECT_EQ(altra->scalar<Decimal>("SELECT get_giacenza_articolo('A', NULL)"), Decimal(19));
        inserisci(*altra, 2);
        EXPECT_EQ(registrati(*altra), 1);

        movimenti::riattivaTrigger(db());
        inserisci(db(), 3);
        EXPECT_EQ(registrati(db()), 2);
        uow.commit();
    }
    {
        UnitOfWork uow(db());
        movimenti::sospendiTrigger(db());
        inserisci(db(), 4);
        uow.rollback();
    }
    // The next unit of work starts with the triggers on, after a commit or a rollback.
    UnitOfWork uow(db());
    inserisci(db(), 5);
    uow.commit();
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(quantita::text, ',' ORDER BY id) FROM prova_trigger_log"),
              "2,3,5");
}

// The switch holds only for the transaction that called sospendi_trigger_movimenti(),
// whatever the session's settings say.
TEST_F(TriggerSospesiTest, UnValoreImpostatoAManoNonSospendeNulla) {
    // Set for the whole session by the login itself: every later write keeps its triggers.
    db().exec("SET kanvatra.trigger_movimenti_sospesi = 'on'");
    inserisci(db(), 1);
    {
        UnitOfWork uow(db());
        inserisci(db(), 2);
        uow.commit();
    }
    db().exec("RESET kanvatra.trigger_movimenti_sospesi");
    // Set for one transaction only, without the server function.
    {
        UnitOfWork uow(db());
        db().exec("SET LOCAL kanvatra.trigger_movimenti_sospesi = 'on'");
        inserisci(db(), 3);
        uow.commit();
    }
    // The value of a transaction that did suspend them, left at session level afterwards.
    QString valore;
    {
        UnitOfWork uow(db());
        movimenti::sospendiTrigger(db());
        valore = db().scalar<QString>("SELECT current_setting('kanvatra.trigger_movimenti_sospesi')");
        inserisci(db(), 4);
        uow.commit();
    }
    db().exec("SELECT set_config('kanvatra.trigger_movimenti_sospesi', :v, false)", {{"v", valore}});
    inserisci(db(), 5);
    EXPECT_EQ(quantitaRegistrate(), "1,2,3,5");
}

TEST_F(TriggerSospesiTest, SospesiAncheDentroUnSavepointDellaTransazione) {
    UnitOfWork uow(db());
    movimenti::sospendiTrigger(db());
    {
        Savepoint sp(db());
        inserisci(db(), 1);
        sp.release();
    }
    inserisci(db(), 2);
    movimenti::riattivaTrigger(db());
    inserisci(db(), 3);
    uow.commit();
    EXPECT_EQ(quantitaRegistrate(), "3");
}

}  // namespace
