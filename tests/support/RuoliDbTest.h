#pragma once
#include "core/RegistroFinestre.h"
#include "db/Amministrazione.h"
#include "db/Errors.h"
#include "support/DbTest.h"
#include <QStringList>

// A test that makes login roles. Roles belong to the whole cluster, which
// the tests share: every name carries this test's own suffix, and every role
// is dropped at the end.
class RuoliDbTest : public DbTest {
protected:
    void TearDown() override {
        registroFinestre().azzera();
        DbTest::TearDown();
        Connection server;
        server.connetti(parametriTest());
        for (const QString& r : ruoli_)
            server.exec(SqlDinamico(
                server.scalar<QString>("SELECT format('DROP ROLE IF EXISTS %I', :r::text)", {{"r", r}})));
    }

    // A name of this test only, dropped at the end.
    QString nomeRuolo(const QString& base) {
        const QString nome = base + "_" + nomeDatabase().mid(QStringLiteral("kva_t_").size());
        ruoli_ << nome;
        return nome;
    }

    // A login to this test's database with this password and no other
    // (an empty one lets libpq fall back to PGPASSWORD, the superuser's).
    bool entra(const QString& utente, const QString& password) {
        ParametriConnessione p = parametriTest(nomeDatabase());
        p.utente = utente;
        p.password = password;
        Connection c;
        try {
            c.connetti(p);
            return true;
        } catch (const EDatabaseError&) {
            return false;
        }
    }
    std::unique_ptr<Connection> connessioneDi(const QString& utente, const QString& password) {
        ParametriConnessione p = parametriTest(nomeDatabase());
        p.utente = utente;
        p.password = password;
        auto c = std::make_unique<Connection>();
        c->connetti(p);
        return c;
    }

    // A program user made by the set-up routine: role in the program's
    // group, utenti_software row.
    QString creaUtente(const QString& base, const QString& password, bool amministratore = false) {
        const QString nome = nomeRuolo(base);
        Connection server;
        server.connetti(parametriTest());
        amministrazione::creaUtente(server, db(), {nome, password, "Utente " + base, 1, amministratore});
        return nome;
    }

    bool puoEntrare(const QString& ruolo) {
        return db().scalar<bool>("SELECT rolcanlogin FROM pg_roles WHERE rolname = :r", {{"r", ruolo}});
    }
    bool esisteRuolo(const QString& ruolo) { return amministrazione::esisteRuolo(db(), ruolo); }

private:
    QStringList ruoli_;
};
