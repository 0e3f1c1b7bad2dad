/*
 * Tests the guard that locks a document row inside a unit of work and compares it with what a
 * window read earlier. The fixture creates a table with one open document, blocca takes the row
 * lock, and versione reads the row's version without locking. The last test uses further
 * connections to make one station wait for another.
 */
#include "db/GuardiaDocumento.h"
#include "db/Errors.h"
#include "support/DbTest.h"
#include "support/SessioneInAttesa.h"
#include <gtest/gtest.h>

namespace {

class GuardiaDocumentoTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().exec("CREATE TABLE documenti (id int PRIMARY KEY, chiuso boolean NOT NULL, importo numeric)");
        db().exec("INSERT INTO documenti VALUES (1, false, 1.5)");
    }
    static GuardiaDocumento blocca(Connection& c) {
        // FOR UPDATE holds the row until the transaction ends. PostgreSQL's xmin names the
        // transaction that wrote the row version, so an update by another transaction changes it.
        return GuardiaDocumento::blocca(
            c, "SELECT chiuso, importo, CAST(xmin AS text) AS versione FROM documenti WHERE id = :id FOR UPDATE",
            {{"id", 1}});
    }
    QString versione() { return db().scalar<QString>("SELECT CAST(xmin AS text) FROM documenti WHERE id = 1"); }
};

TEST_F(GuardiaDocumentoTest, ConfrontaLoStatoLettoDallaFinestra) {
    const QString letta = versione();
    UnitOfWork uow(db());
    const GuardiaDocumento g = blocca(db());
    // The stored 1.5 matches 1.50 because amounts compare by value.
    EXPECT_NO_THROW(g.richiediUguale("importo", QVariant::fromValue(Decimal("1.50"))));
    EXPECT_NO_THROW(g.richiediUguale("versione", letta));
    // A null read is a value: it equals a null only.
    EXPECT_THROW(g.richiediUguale("importo", QVariant()), ERecordModificato);
    // Ordinary PostgreSQL transaction ids start at 3, so this version cannot match.
    EXPECT_THROW(g.richiediUguale("versione", "1"), ERecordModificato);
    try {
        // Passing a text turns the mismatch into a validation error carrying that text.
        g.richiediUguale("chiuso", true, "Documento chiuso");
        FAIL() << "stato diverso accettato";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), "Documento chiuso");
    }
    EXPECT_THROW(g.rifiutaSe(!g.at("chiuso").asBoolean(), "Documento aperto"), EKvaValidation);
}

TEST_F(GuardiaDocumentoTest, DocumentoEliminatoOFuoriDaUnaTransazione) {
    // With no transaction open the lock would end with the statement, hence a logic_error.
    EXPECT_THROW(blocca(db()), std::logic_error);
    db().exec("DELETE FROM documenti");
    UnitOfWork uow(db());
    EXPECT_THROW(blocca(db()), ERecordModificato);
}

// The second station waits for the first one's unit of work and then reads
// the state it left: the copy it read before is stale.
TEST_F(GuardiaDocumentoTest, LaSecondaStazioneAttendeEVedeLoStatoNuovo) {
    const QString letta = versione();
    auto prima = altraConnessione();
    UnitOfWork suaUow(*prima);
    // The guard is discarded, but the lock belongs to the transaction and stays.
    blocca(*prima);
    prima->exec("UPDATE documenti SET chiuso = true WHERE id = 1");

    bool chiusoVisto = false;
    auto osservatore = altraConnessione();
    const DopoLAltraStazione esito = dopoLAltraStazione(db(), *osservatore, suaUow, [&] {
        UnitOfWork uow(db());
        const GuardiaDocumento g = blocca(db());
        // Stored before the check that throws, so the value outlives the exception.
        chiusoVisto = g.at("chiuso").asBoolean();
        g.richiediUguale("versione", letta);
    });
    ASSERT_TRUE(esito.inAttesa);
    EXPECT_TRUE(chiusoVisto);
    // Must stop here on null: rethrow_exception requires a non-null pointer.
    ASSERT_TRUE(esito.errore);
    EXPECT_THROW(std::rethrow_exception(esito.errore), ERecordModificato);
}

}  // namespace
