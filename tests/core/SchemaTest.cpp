/*
 * Exercises the PostgreSQL schema through the connection that the DbTest fixture supplies: how
 * migrations are applied, how counters hand out numbers, how constraints turn into messages for
 * the user, and whether a stock query can use an index. Expected versions come from
 * ModuloPrincipale::VersioneDBRichiesta, so the scripts and that constant have to move together.
 * The concurrency tests open one extra connection per thread and compare results after joining
 * them. The upgrade test creates a second database and drops it at the end.
 */
#include "core/Dialoghi.h"
#include "core/TMDPrincipale.h"
#include "db/Amministrazione.h"
#include "db/Migrazioni.h"
#include "support/DbTest.h"
#include <gtest/gtest.h>
#include <set>
#include <thread>

class SchemaTest : public DbTest {};

TEST_F(SchemaTest, MigrazioniPortanoAllaVersioneRichiestaEUnaSolaVolta) {
    EXPECT_EQ(migrazioni::versioneCorrente(db()), ModuloPrincipale::VersioneDBRichiesta);
    // The fixture's database is already at the required version, and applica returns the number of
    // scripts it ran, so a second pass over the same folder must give 0.
    EXPECT_EQ(migrazioni::applica(db(), migrazioni::cartellaMigrazioni()), 0);
    // The SQL function answers true for a mismatch: the required version gives false, and a
    // different one gives true.
    EXPECT_FALSE(db().scalar<bool>("SELECT chek_allineamento_software_database(:v)",
                                   {{"v", ModuloPrincipale::VersioneDBRichiesta}}));
    EXPECT_TRUE(db().scalar<bool>("SELECT chek_allineamento_software_database('0.0.388')"));
}

TEST_F(SchemaTest, UnoScriptCheFallisceNonLasciaNulla) {
    // The real scripts are copied too, so that this folder differs from the one already applied
    // only by the broken script added below.
    QTemporaryDir cartella;
    for (const auto& f : migrazioni::elenco(migrazioni::cartellaMigrazioni()))
        QFile::copy(f.percorso, cartella.filePath(QFileInfo(f.percorso).fileName()));
    QFile rotto(cartella.filePath("0990_rotto.sql"));
    ASSERT_TRUE(rotto.open(QIODevice::WriteOnly));
    // The first statement is valid and the division by zero fails when it runs. The missing table
    // afterwards therefore shows that work already done by the script was undone, not merely that
    // the script stopped.
    rotto.write("CREATE TABLE mezza (x int);\nSELECT 1/0;\nINSERT INTO db_info (versione) VALUES ('0.0.990');\n");
    rotto.close();
    EXPECT_THROW(migrazioni::applica(db(), cartella.path()), EDatabaseError);
    // to_regclass gives NULL for an unknown table instead of raising an error, so it can serve as
    // an existence check.
    EXPECT_FALSE(db().scalar<bool>("SELECT to_regclass('mezza') IS NOT NULL"));
    EXPECT_EQ(migrazioni::versioneCorrente(db()), ModuloPrincipale::VersioneDBRichiesta);
}

// Every number handed out once, even when sessions ask for the same counter
// and year at the same moment.
TEST_F(SchemaTest, GetNextIdConcorrenteDaOttoConnessioni) {
    constexpr int Connessioni = 8, Chiamate = 200;
    // The outer vector gets its full size before any thread starts, and each thread appends only
    // to its own element, so no lock is needed.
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
    // A set drops duplicates, so 8 * 200 = 1600 distinct values mean that no number was given
    // twice. With the first at 202400001 and the last at 202401600, there are no gaps either.
    ASSERT_EQ(tutti.size(), size_t(Connessioni * Chiamate));
    EXPECT_EQ(*tutti.begin(), 202400001);
    EXPECT_EQ(*tutti.rbegin(), 202400000 + Connessioni * Chiamate);
}

TEST_F(SchemaTest, GetNextIdAnnoTestoEContatoriSenzaColonna) {
    // The number is year * 100000 + counter. The year as text or as a number, and the counter name
    // in either case, must reach the same counter, so the second call continues with 2.
    EXPECT_EQ(db().scalar<qint64>("SELECT get_next_id(:c, :anno)", {{"c", "id_ddt_uscita"}, {"anno", "2025"}}), 202500001);
    EXPECT_EQ(db().scalar<qint64>("SELECT get_next_id(:c, :anno)", {{"c", "ID_DDT_USCITA"}, {"anno", 2025}}), 202500002);
    // With year 0 the counter comes back bare, without a year in front.
    EXPECT_EQ(db().scalar<qint64>("SELECT get_next_id('id_agente', 0)"), 1);
    EXPECT_EQ(db().scalar<qint64>("SELECT get_next_id('id_agente', 0)"), 2);
    EXPECT_EQ(db().scalar<int>("SELECT id_ddt_uscita FROM parametri_contatori WHERE anno = 2025"), 2)
        << "la colonna tiene l'ultimo numero dato";
    // The doubled quote stands for a single one inside the SQL literal, so the whole text arrives
    // as the counter name. It must raise an error, and db_info must still be there.
    EXPECT_THROW(db().scalar<qint64>("SELECT get_next_id('x''; DROP TABLE db_info; --', 2025)"), EDatabaseError);
    EXPECT_TRUE(db().scalar<bool>("SELECT to_regclass('db_info') IS NOT NULL"));
}

// A block of numbers goes on from the single ones and they from it; one that
// would pass the year's last number is refused whole, the counter untouched.
TEST_F(SchemaTest, GetNextIdsBloccoDiNumeri) {
    EXPECT_EQ(db().scalar<qint64>("SELECT get_next_id('id_commessa', 2026)"), 202600001);
    EXPECT_EQ(db().scalar<QString>("SELECT CAST(get_next_ids('id_commessa', 2026, 3) AS text)"),
              "{202600002,202600003,202600004}");
    EXPECT_EQ(db().scalar<qint64>("SELECT get_next_id('id_commessa', 2026)"), 202600005);
    EXPECT_EQ(db().scalar<QString>("SELECT CAST(get_next_ids('id_agente', 0, 2) AS text)"), "{1,2}");
    EXPECT_EQ(db().scalar<qint64>("SELECT get_next_id('id_agente', 0)"), 3);
    EXPECT_EQ(db().scalar<QString>("SELECT CAST(get_next_ids('id_commessa', 2026, 0) AS text)"), "{}");
    // With 99998 as the last number given, a block of two would need 99999 and 100000. After the
    // refusal a single request still gets 99999.
    db().exec("UPDATE parametri_contatori SET id_commessa = 99998 WHERE anno = 2026");
    try {
        db().scalar<QString>("SELECT CAST(get_next_ids('id_commessa', 2026, 2) AS text)");
        ADD_FAILURE() << "blocco oltre 99999 accettato";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.messaggio().contains("ha raggiunto il numero massimo (99999)")) << e.messaggio().toStdString();
    }
    EXPECT_EQ(db().scalar<qint64>("SELECT get_next_id('id_commessa', 2026)"), 202699999);
}

TEST_F(SchemaTest, UnDatabaseAllaVersionePrecedenteSiAggiorna) {
    // A database left at the first version (as a restored dump of it would be)
    // takes the rest of the files without assuming it is empty.
    QTemporaryDir prima;
    const auto files = migrazioni::elenco(migrazioni::cartellaMigrazioni());
    // Only the first script goes into this folder, so applying it stops the new database at the
    // oldest version.
    QFile::copy(files.first().percorso, prima.filePath(QFileInfo(files.first().percorso).fileName()));
    Connection server;
    server.connetti(parametriTest());
    const QString nome = nomeDatabase() + "_vecchio";
    amministrazione::creaDatabase(server, nome);
    {
        // The inner block closes this connection before the database is dropped, since PostgreSQL
        // normally refuses to drop a database that is still in use.
        Connection vecchio;
        vecchio.connetti(parametriTest(nome));
        vecchio.exec("SET client_min_messages = warning");
        EXPECT_EQ(migrazioni::applica(vecchio, prima.path()), 1);
        // This row is written between the two passes to show that the later scripts keep existing
        // data.
        vecchio.exec("INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto) VALUES ('C1', 'Cliente')");
        EXPECT_EQ(migrazioni::applica(vecchio, migrazioni::cartellaMigrazioni()), files.size() - 1);
        EXPECT_EQ(migrazioni::versioneCorrente(vecchio), ModuloPrincipale::VersioneDBRichiesta);
        EXPECT_EQ(vecchio.scalar<QString>("SELECT nome_soggetto FROM clienti_fornitori"), "Cliente");
    }
    amministrazione::eliminaDatabase(server, nome);
}

// Every key the schema declares has its Italian text: a violation never
// reaches the user as a bare constraint name.
TEST_F(SchemaTest, OgniVincoloHaIlSuoTestoInErroriDb) {
    // The LEFT JOIN with IS NULL keeps the constraints that have no text. parola_chiave holds the
    // name inside double quotes, hence the quotes added around conname. The types are primary key,
    // unique, foreign key, check and exclusion, so a new constraint in these schemas needs its own
    // row in errori_db.
    const RowSet senza = db().query(
        "SELECT c.conname FROM pg_constraint c JOIN pg_namespace n ON n.oid = c.connamespace"
        " LEFT JOIN errori_db e ON e.parola_chiave = '\"' || c.conname || '\"'"
        " WHERE n.nspname IN ('public', 'acq', 'acq_custom', 'dati_processo')"
        " AND c.contype IN ('p', 'u', 'f', 'c', 'x') AND e.parola_chiave IS NULL ORDER BY 1");
    QStringList nomi;
    for (int i = 0; i < senza.rowCount(); ++i) nomi << senza.value(i, 0).toString();
    EXPECT_TRUE(nomi.isEmpty()) << nomi.join(", ").toStdString();
}

TEST_F(SchemaTest, TestataConRigheCancellataOppureRifiutataInItaliano) {
    db().execScript(
        "INSERT INTO clienti_fornitori (codice_soggetto) VALUES ('C1');"
        "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto) VALUES (1, 'C1');"
        "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga) VALUES (1, 1), (1, 2);");
    try {
        db().exec("DELETE FROM clienti_fornitori WHERE codice_soggetto = 'C1'");
        // FAIL() records the failure and returns without throwing, so the catch below cannot
        // swallow it.
        FAIL() << "il cliente con ordini non deve sparire";
    } catch (...) {
        md().ApplicationException(std::current_exception());
    }
    ASSERT_EQ(risposte().richieste().size(), 1);
    const RichiestaDialogo& rifiuto = risposte().richieste().first();
    EXPECT_EQ(rifiuto.titolo, "Errore di Database");
    EXPECT_TRUE(rifiuto.testo.startsWith("Impossibile eliminare")) << rifiuto.testo.toStdString();
    // The detail keeps the server's own wording, so this check relies on a server that reports in
    // English.
    EXPECT_TRUE(rifiuto.dettaglio.contains("violates foreign key constraint"));

    db().exec("DELETE FROM ordini_clienti WHERE id_ordine_cliente = 1");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_clienti_righe"), 0) << "le righe vanno con l'ordine";
}

// Lot numbers come either from get_next_id or from the column's default on insert. Both run at the
// same time here, and 2 * 300 = 600 distinct values show that the two ways never collide.
TEST_F(SchemaTest, LottiDalContatoreEDallaSequenzaMaiUguali) {
    constexpr int Chiamate = 300;
    db().exec("INSERT INTO articoli (codice_articolo) VALUES ('A')");
    std::vector<qint64> dalContatore, dallaSequenza;
    std::thread contatore([&] {
        auto c = altraConnessione();
        for (int i = 0; i < Chiamate; ++i)
            dalContatore.push_back(c->scalar<qint64>("SELECT get_next_id('id_lotto_materiale', 0)"));
    });
    std::thread sequenza([&] {
        auto c = altraConnessione();
        for (int i = 0; i < Chiamate; ++i)
            dallaSequenza.push_back(c->scalar<qint64>(
                "INSERT INTO lotti_materiale (codice_articolo) VALUES ('A') RETURNING id_lotto_materiale"));
    });
    contatore.join();
    sequenza.join();
    std::set<qint64> tutti(dalContatore.begin(), dalContatore.end());
    tutti.insert(dallaSequenza.begin(), dallaSequenza.end());
    EXPECT_EQ(tutti.size(), size_t(2 * Chiamate));
}

TEST_F(SchemaTest, GiacenzaDiUnArticoloInUnMagazzinoDaIndice) {
    // 5000 articles and 7 warehouses give 35000 pairs, about 29 rows each out of a million. With
    // so few matches an index is far cheaper than reading the whole table, provided one fits the
    // query.
    db().exec("INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento, data_e_ora)"
              " SELECT 'ART' || (i % 5000), 'MAG' || (i % 7), 1, now() - (i % 900) * interval '1 day'"
              " FROM generate_series(1, 1000000) AS i");
    // The planner needs fresh statistics after the bulk insert to estimate how few rows match.
    db().exec("ANALYZE movimenti_magazzino");
    // EXPLAIN only plans the query without running it, and ONLY leaves out tables that inherit
    // from this one.
    const RowSet piano = db().query(
        "EXPLAIN SELECT sum(quantita_movimento) FROM ONLY movimenti_magazzino"
        " WHERE codice_articolo = :articolo AND codice_magazzino = :magazzino",
        {{"articolo", "ART42"}, {"magazzino", "MAG0"}});
    QString testo;
    for (int i = 0; i < piano.rowCount(); ++i) testo += piano.value(i, 0).toString() + "\n";
    EXPECT_FALSE(testo.contains("Seq Scan")) << testo.toStdString();
    EXPECT_TRUE(testo.contains("Index")) << testo.toStdString();
}
