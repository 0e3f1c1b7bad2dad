#include "db/TipoDocumento.h"
#include "db/Errors.h"
#include "support/DbTest.h"
#include <gtest/gtest.h>

namespace {

// A document keyed by two columns, closed by a flag, held by a later
// document that names it.
const TipoDocumento TipoProva({
    .nome = QStringLiteral("Documento di prova"),
    .tabella = "prova_documenti",
    .chiave = {"id", "revisione"},
    .vietaSalvataggio = {{"d.chiuso", QStringLiteral("Documento chiuso")}},
    .vietaEliminazione = {{"(SELECT min(s.numero) FROM prova_seguiti s WHERE s.id = d.id)",
                           QStringLiteral("Già seguito dal documento N° %1")}},
});
// A command of its own, refused once the document is followed.
const ComandoDocumento ChiudiProva(TipoProva, QStringLiteral("Chiusura del documento di prova"),
                                   {{"EXISTS (SELECT 1 FROM prova_seguiti s WHERE s.id = d.id)",
                                     QStringLiteral("Documento seguito")}});

class TipoDocumentoTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().exec("CREATE TABLE prova_documenti (id int, revisione int, chiuso boolean NOT NULL,"
                  " PRIMARY KEY (id, revisione))");
        db().exec("CREATE TABLE prova_seguiti (numero int, id int)");
        db().exec("INSERT INTO prova_documenti VALUES (1, 0, false), (1, 1, false)");
    }
    const Params chiave{{"id", 1}, {"revisione", 1}};

    QString rifiuto(const std::function<void()>& comando) {
        try {
            UnitOfWork uow(db());
            comando();
        } catch (const EKvaError& e) {
            return e.messaggio();
        }
        return {};
    }
};

TEST_F(TipoDocumentoTest, SiRegistraEDichiaraLaSuaChiave) {
    EXPECT_TRUE(tipiDocumento().contains(&TipoProva));
    EXPECT_EQ(TipoProva.colonneChiave(), QStringList({"id", "revisione"}));
    EXPECT_THROW(TipoProva.chiaveDi(1), std::logic_error);
}

TEST_F(TipoDocumentoTest, StatiCheVietanoPrimaDellaCopiaSuperata) {
    const QVariant letta = TipoProva.leggiVersione(db(), chiave);
    ASSERT_FALSE(letta.isNull());
    EXPECT_TRUE(TipoProva.leggiVersione(db(), Params{{"id", 2}, {"revisione", 0}}).isNull());
    EXPECT_EQ(rifiuto([&] { TipoProva.bloccaPerSalvare(db(), chiave, letta); }), QString());

    db().exec("UPDATE prova_documenti SET chiuso = true WHERE revisione = 1");
    EXPECT_EQ(rifiuto([&] { TipoProva.bloccaPerSalvare(db(), chiave, letta); }), "Documento chiuso");
    // The delete does not care about the flag, but the copy is stale now.
    EXPECT_EQ(rifiuto([&] { TipoProva.bloccaPerEliminare(db(), chiave, letta); }), ERecordModificato().messaggio());
    const QVariant fresca = TipoProva.leggiVersione(db(), chiave);
    EXPECT_EQ(rifiuto([&] { TipoProva.bloccaPerEliminare(db(), chiave, fresca); }), QString());

    db().exec("INSERT INTO prova_seguiti VALUES (17, 1), (12, 1)");
    EXPECT_EQ(rifiuto([&] { TipoProva.bloccaPerEliminare(db(), chiave, fresca); }),
              QString::fromUtf8("Già seguito dal documento N° 12"));
    // The other revision is another document.
    EXPECT_EQ(rifiuto([&] { TipoProva.bloccaSenzaCopia(db(), Params{{"id", 1}, {"revisione", 0}}); }), QString());
    db().exec("DELETE FROM prova_documenti WHERE revisione = 1");
    EXPECT_EQ(rifiuto([&] { TipoProva.bloccaSenzaCopia(db(), chiave); }), ERecordModificato().messaggio());
}

// A copy always carries its version: a null one is the caller's fault, for
// the kind's guards and a command's alike; a lock with no copy has its own name.
TEST_F(TipoDocumentoTest, VersioneNullaNonSignificaNonConfrontare) {
    // What a caller holds when it took its version from a document never
    // stored, then aims the command at another one.
    const QVariant persa = TipoProva.leggiVersione(db(), Params{{"id", 2}, {"revisione", 0}});
    ASSERT_TRUE(persa.isNull());
    UnitOfWork uow(db());
    EXPECT_THROW(TipoProva.bloccaPerSalvare(db(), chiave, persa), std::logic_error);
    EXPECT_THROW(TipoProva.bloccaPerEliminare(db(), chiave, persa), std::logic_error);
    EXPECT_THROW(TipoProva.blocca(db(), chiave, persa), std::logic_error);
    EXPECT_THROW(ChiudiProva.blocca(db(), chiave, persa), std::logic_error);
    EXPECT_NO_THROW(TipoProva.bloccaSenzaCopia(db(), chiave));
}

// A command registers itself on its kind; its states come before the copy's
// version, with or without a copy.
TEST_F(TipoDocumentoTest, ComandoDichiaratoConISuoiStati) {
    EXPECT_TRUE(comandiDocumento().contains(&ChiudiProva));
    EXPECT_EQ(&ChiudiProva.tipo(), &TipoProva);
    const QVariant letta = TipoProva.leggiVersione(db(), chiave);
    EXPECT_EQ(rifiuto([&] { ChiudiProva.blocca(db(), chiave, letta); }), QString());
    EXPECT_EQ(rifiuto([&] { ChiudiProva.blocca(db(), chiave, "1"); }), ERecordModificato().messaggio());
    db().exec("INSERT INTO prova_seguiti VALUES (3, 1)");
    EXPECT_EQ(rifiuto([&] { ChiudiProva.blocca(db(), chiave, "1"); }), "Documento seguito");
    EXPECT_EQ(rifiuto([&] { ChiudiProva.bloccaSenzaCopia(db(), chiave); }), "Documento seguito");
}

// A module's own read of the headers carries the kind's version, whatever it
// calls the header table: each row its own, as the kind reads it.
TEST_F(TipoDocumentoTest, ColonnaVersioneDellaDichiarazione) {
    db().exec("UPDATE prova_documenti SET chiuso = true WHERE revisione = 0");
    for (SqlLetterale alias : {SqlLetterale("x"), SqlLetterale("d")}) {
        const RowSet letti = db().query(
            SqlDinamico(QStringLiteral("SELECT %1.revisione, %2 FROM prova_documenti %1 ORDER BY %1.revisione")
                            .arg(QString::fromUtf8(alias.testo()), TipoProva.colonnaVersione(alias))));
        ASSERT_EQ(letti.rowCount(), 2);
        for (int r = 0; r < 2; ++r)
            EXPECT_EQ(letti.value(r, "versione"),
                      TipoProva.leggiVersione(db(), Params{{"id", 1}, {"revisione", r}}));
    }
}

// The save as the windows run it: the stored document under the save's guard
// (its states, its version), a new one with nothing to lock; what the write
// left in memory follows the unit's end, kept on the commit, put back without one.
TEST_F(TipoDocumentoTest, SalvataggioSottoLaGuardia) {
    const QVariant letta = TipoProva.leggiVersione(db(), chiave);
    QStringList esiti;
    const auto scrivi = [&](bool rifiutata) {
        return [&, rifiutata](const DocumentoBloccato& d) {
            d.uow().alCommit([&] { esiti << "confermata"; });
            d.uow().seAnnullata([&] { esiti << "annullata"; });
            if (!d.nuovo()) EXPECT_FALSE(d.guardia().value("versione").isNull());
            d.db().exec("INSERT INTO prova_seguiti VALUES (99, 9)");
            if (rifiutata) throw EKvaValidation("Rifiutata");
            return QVariant(d.nuovo() ? 2 : 1);
        };
    };
    EXPECT_THROW(TipoProva.salva(db(), chiave, letta, scrivi(true)), EKvaValidation);
    EXPECT_EQ(esiti, QStringList{"annullata"});
    EXPECT_EQ(TipoProva.salva(db(), chiave, letta, scrivi(false)).toInt(), 1);
    EXPECT_EQ(TipoProva.salvaNuovo(db(), scrivi(false)).toInt(), 2);
    EXPECT_EQ(esiti, (QStringList{"annullata", "confermata", "confermata"}));
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM prova_seguiti"), 2);
    EXPECT_FALSE(db().inTransaction());

    // The kind opens its own unit of work: refusals read outside one.
    const auto messaggio = [](const std::function<void()>& comando) {
        try {
            comando();
        } catch (const EKvaError& e) {
            return e.messaggio();
        }
        return QString();
    };
    EXPECT_EQ(messaggio([&] { TipoProva.salva(db(), chiave, "1", scrivi(false)); }), ERecordModificato().messaggio());
    EXPECT_THROW(TipoProva.salva(db(), chiave, QVariant(), scrivi(false)), std::logic_error);
    db().exec("UPDATE prova_documenti SET chiuso = true WHERE revisione = 1");
    const QVariant chiuso = TipoProva.leggiVersione(db(), chiave);
    EXPECT_EQ(messaggio([&] { TipoProva.salva(db(), chiave, chiuso, scrivi(false)); }), "Documento chiuso");
    // What its states leave open is saved under the lock and the version alone.
    EXPECT_EQ(TipoProva.salvaCorredo(db(), chiave, chiuso, scrivi(false)).toInt(), 1);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM prova_seguiti"), 3);
}

}  // namespace
