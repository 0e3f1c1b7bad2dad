#include "core/TMDPrincipale.h"
#include "core/db/Migrazioni.h"
#include "support/DbTest.h"
#include <gtest/gtest.h>
#include <set>
#include <thread>

class SchemaTest : public DbTest {};

TEST_F(SchemaTest, MigrazioniPortanoAllaVersioneRichiestaEUnaSolaVolta) {
    EXPECT_EQ(migrazioni::versioneCorrente(db()), ModuloPrincipale::VersioneDBRichiesta);
    EXPECT_EQ(migrazioni::applica(db(), migrazioni::cartellaMigrazioni()), 0);
    EXPECT_FALSE(db().scalar<bool>("SELECT chek_allineamento_software_database(:v)",
                                   {{"v", ModuloPrincipale::VersioneDBRichiesta}}));
    EXPECT_TRUE(db().scalar<bool>("SELECT chek_allineamento_software_database('0.0.388')"));
}

TEST_F(SchemaTest, UnoScriptCheFallisceNonLasciaNulla) {
    QTemporaryDir cartella;
    for (const auto& f : migrazioni::elenco(migrazioni::cartellaMigrazioni()))
        QFile::copy(f.percorso, cartella.filePath(QFileInfo(f.percorso).fileName()));
    QFile rotto(cartella.filePath("0990_rotto.sql"));
    ASSERT_TRUE(rotto.open(QIODevice::WriteOnly));
    rotto.write("CREATE TABLE mezza (x int);\nSELECT 1/0;\nINSERT INTO db_info (versione) VALUES ('0.0.990');\n");
    rotto.close();
    EXPECT_THROW(migrazioni::applica(db(), cartella.path()), EDatabaseError);
    EXPECT_FALSE(db().scalar<bool>("SELECT to_regclass('mezza') IS NOT NULL"));
    EXPECT_EQ(migrazioni::versioneCorrente(db()), ModuloPrincipale::VersioneDBRichiesta);
}

// Every number handed out once, even when sessions ask for the same counter
// and year at the same moment.
TEST_F(SchemaTest, GetNextIdConcorrenteDaOttoConnessioni) {
    constexpr int Connessioni = 8, Chiamate = 200;
    std::vector<std::vector<qint64>> presi(Connessioni);
    std::vector<std::thread> sessioni;
    for (int c = 0; c < Connessioni; ++c) {
        sessioni.emplace_back([&, c] {
            auto conn = altraConnessione();
            for (int i = 0; i < Chiamate; ++i)
                presi[size_t(c)].push_back(
                    conn->scalar<qint64>("SELECT get_next_id(:field,:year)", {{"field", "id_ordine_cliente"}, {"year", 2024}}));
        });
    }
    for (auto& s : sessioni) s.join();
    std::set<qint64> tutti;
    for (const auto& v : presi) tutti.insert(v.begin(), v.end());
    ASSERT_EQ(tutti.size(), size_t(Connessioni * Chiamate));
    EXPECT_EQ(*tutti.begin(), 202400001);
    EXPECT_EQ(*tutti.rbegin(), 202400000 + Connessioni * Chiamate);
}

TEST_F(SchemaTest, GetNextIdAnnoTestoEContatoriSenzaColonna) {
    EXPECT_EQ(db().scalar<qint64>("SELECT get_next_id(:c, :anno)", {{"c", "id_ddt_uscita"}, {"anno", "2025"}}), 202500001);
    EXPECT_EQ(db().scalar<qint64>("SELECT get_next_id(:c, :anno)", {{"c", "ID_DDT_USCITA"}, {"anno", 2025}}), 202500002);
    EXPECT_EQ(db().scalar<qint64>("SELECT get_next_id('id_agente', 0)"), 1);
    EXPECT_EQ(db().scalar<qint64>("SELECT get_next_id('id_agente', 0)"), 2);
    EXPECT_EQ(db().scalar<int>("SELECT id_ddt_uscita FROM parametri_contatori WHERE anno = 2025"), 2)
        << "la colonna tiene l'ultimo numero dato";
    EXPECT_THROW(db().scalar<qint64>("SELECT get_next_id('x''; DROP TABLE db_info; --', 2025)"), EDatabaseError);
    EXPECT_TRUE(db().scalar<bool>("SELECT to_regclass('db_info') IS NOT NULL"));
}
