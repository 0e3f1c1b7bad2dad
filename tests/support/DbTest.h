#pragma once
#include "core/TMDPrincipale.h"
#include "db/Connection.h"
#include <QByteArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// The private cluster of the test run (scripts/test.sh exports PGHOST, PGPORT,
// PGUSER and PGPASSWORD). `database` empty = the maintenance database.
ParametriConnessione parametriTest(const QString& database = {});

// A fresh database per test, cloned from a template migrated once per set of
// migration files, and a data module (MDPrincipale) whose DB2 is connected to
// it as the cluster's superuser with the connection set-up applied. The
// program folder (Kanvatra.INI) is a temporary folder of the test. Dialogs
// answer from the script (risposte()), and the system-account list is put
// back as it was at the end.
class DbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    Connection& db() { return md_->DB2; }
    TMDPrincipale& md() { return *md_; }
    const QString& nomeDatabase() const { return nomeDatabase_; }
    // One folder down in the test's own folder: the program reaches its
    // neighbours ("../images", "../files"), which must be the test's too.
    QString cartellaProgramma() const { return cartella_.path() + "/programma"; }
    // A second connection to the same database (another session).
    std::unique_ptr<Connection> altraConnessione() const;
    // Removes the stored queries the program ships (the purchase planning's),
    // for tests about the lists of stored queries a user keeps.
    void senzaInterrogazioniSpedite() {
        db().exec("DELETE FROM querybuilder_items WHERE codice_classe_querybuilder = 'PIAN'");
    }

    // The test's own desktop settings (QSettings: remembered logins, grid
    // layouts), temporary folder (TMPDIR: the SQL trace) and cache
    // (XDG_CACHE_HOME: the daily trace log and the other private folders).
    QTemporaryDir impostazioni_;
    QString cartellaTemporanea() const { return tmp_.path(); }

private:
    QTemporaryDir cartella_;
    QTemporaryDir tmp_;
    QTemporaryDir cache_;
    QByteArray tmpPrima_;
    QByteArray cachePrima_;
    QStringList utentiDiSistema_;
    std::unique_ptr<TMDPrincipale> md_;
    QString nomeDatabase_;
};

// The template database every DbTest clones (created on first use).
QString databaseModello();
