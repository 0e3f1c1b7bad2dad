/*
 * Runs query definitions against real PostgreSQL tables and checks what the runner returns,
 * refuses and leaves behind. The fixture creates a few customers, their rows and a function that
 * writes when selected; each test then builds an EsecuzioneInterrogazione from SQL text plus a
 * parsed Definizione, opens it and reads its row sets through colonna(). Opening comes before
 * following a main row or feeding a report, while default values and lookup lists are asked of a
 * run that was not opened. The table filled by the writing function is the shared witness: tests
 * that provoke a write count its rows at the end.
 */
#include "core/querybuilder/EsecuzioneInterrogazione.h"

#include "core/querybuilder/Interrogazioni.h"
#include "core/report/KvaReport.h"
#include "db/Errors.h"
#include "support/DbTest.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace interrogazioni;

namespace test_esecuzione {

TEST(EsecuzioneInterrogazione, DescrizioneDeiParametri) {
    // The third member of each entry, the display text, is what gets printed: the date comes out
    // as 01/03/2024 and the NULL with an empty text as ''. A quote inside the text is doubled, so
    // the result can be split again at its closing quotes.
    EXPECT_EQ(descrizioneParametri({{"cliente", "O'Neil", "O'Neil"},
                                    {"dal", QDate(2024, 3, 1), "01/03/2024"},
                                    {"attivi", true, "True"},
                                    {"zona", QVariant(), ""}}),
              "cliente='O''Neil';dal='01/03/2024';attivi='True';zona=''");
    EXPECT_EQ(descrizioneParametri({}), "");
}

class EsecuzioneInterrogazioneDbTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Only C1 and C3 are active, and they own two rows and one row; C2 has none.
        // prova_scrive() hides its INSERT behind a plain SELECT, so the text of a calling query
        // shows no writing keyword.
        db().execScript(
            "CREATE TABLE prova_clienti (codice text PRIMARY KEY, nome text, dal date, attivo boolean);"
            "INSERT INTO prova_clienti VALUES"
            " ('C1', 'O''Neil', '2024-01-10', true),"
            " ('C2', 'Bianchi', '2024-02-10', false),"
            " ('C3', 'Verdi', '2024-03-10', true);"
            "CREATE TABLE prova_righe (codice text, articolo text, quantita numeric);"
            "INSERT INTO prova_righe VALUES ('C1', 'A1', 1), ('C1', 'A2', 2), ('C3', 'A3', 3);"
            "CREATE TABLE prova_scritture (n integer);"
            "CREATE FUNCTION prova_scrive() RETURNS integer LANGUAGE sql AS"
            "  'INSERT INTO prova_scritture VALUES (1) RETURNING n';");
    }
    int scritture() { return db().scalar<int>("SELECT count(*) FROM prova_scritture"); }

    // Values keep the order of the row set, so queries returning several rows need an ORDER BY to
    // be compared with a fixed list.
    static QStringList colonna(const RowSet& r, const QString& nome) {
        QStringList valori;
        for (int i = 0; i < r.rowCount(); ++i) valori << r.at(i, nome).asString();
        return valori;
    }

    // "righe" names the main query as its DataSource and takes :codice from the current main row;
    // "conteggio" has no source and takes the run's own values. The ::text casts give a type to
    // parameters that may be bound to NULL, and also check that a cast is not read as another
    // parameter.
    static Definizione conSupplementari() {
        return Definizione::leggi(QStringLiteral(R"(<FORM Caption="Clienti">
            <SQL>
              <QUERY name="righe" DataSource="main">SELECT articolo, quantita, codice FROM prova_righe
                     WHERE codice = :codice ORDER BY articolo</QUERY>
              <query name="conteggio">SELECT count(*) AS n, :nome::text AS cercato, :ignoto::text AS ignoto
                     FROM prova_clienti WHERE attivo = :attivo</query>
            </SQL>
          </FORM>)"));
    }
    // :nome occurs twice but counts as one parameter, listed where it first appears. A NULL there
    // switches the name filter off.
    const QString sqlClienti = QStringLiteral(
        "SELECT codice, nome FROM prova_clienti"
        " WHERE (nome = :nome OR :nome IS NULL) AND dal >= :dal AND attivo = :attivo ORDER BY codice");
};

TEST_F(EsecuzioneInterrogazioneDbTest, ApriLegaPerNomeETornaLaDescrizioneInOrdineDiParametri) {
    EsecuzioneInterrogazione run(db(), sqlClienti, Definizione::leggi({}));
    EXPECT_EQ(run.parametri(), (QStringList{"nome", "dal", "attivo"}));
    // Handed over in another order; a quote is a value, never SQL.
    const QString descrizione = run.apri({{"attivo", true, "True"},
                                          {"dal", QDate(2024, 1, 1), "01/01/2024"},
                                          {"nome", "O'Neil", "O'Neil"}});
    EXPECT_TRUE(run.aperta());
    EXPECT_EQ(descrizione, "nome='O''Neil';dal='01/01/2024';attivo='True'");
    EXPECT_EQ(colonna(run.principale(), "codice"), QStringList{"C1"});
    EXPECT_EQ(run.valori().size(), 3);

    // A value not handed over binds NULL.
    run.apri({{"dal", QDate(2024, 2, 1), "01/02/2024"}, {"attivo", true, "True"}});
    // Reopening the same object replaces the earlier result. With nome NULL, the date keeps C2 and
    // C3, and attivo then drops C2.
    EXPECT_EQ(colonna(run.principale(), "codice"), QStringList{"C3"});
    EXPECT_FALSE(db().inTransaction());
}

// Two barriers are tried in turn. The word check on the text stops the first query even though
// 'update' is only a literal; the second passes that check and is refused by PostgreSQL with
// SQLSTATE 25006, a write in a read-only transaction.
TEST_F(EsecuzioneInterrogazioneDbTest, LaGuardiaELaSolaLetturaLascianoLaCorsaChiusa) {
    struct Caso { const char* sql; const char* errore; };
    // The first element spells out Caso because the list's element type is deduced from it. errore
    // holds a message or an SQLSTATE, depending on which catch is expected.
    for (auto [sql, errore] : {Caso{"SELECT codice FROM prova_clienti WHERE nome <> 'update'",
                                    "Errore: LA QUERY NON PUO' CONTENERE AGGIORNAMENTI AI DATI"},
                               {"SELECT prova_scrive()", "25006"}}) {
        EsecuzioneInterrogazione run(db(), sql, Definizione::leggi({}));
        try {
            run.apri({});
            ADD_FAILURE() << sql;
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.sqlState(), errore) << sql;
        } catch (const EKvaError& e) {
            EXPECT_EQ(e.messaggio(), errore) << sql;
        }
        EXPECT_FALSE(run.aperta());
        EXPECT_EQ(run.principale().rowCount(), 0);
    }
    EXPECT_EQ(scritture(), 0);
}

TEST_F(EsecuzioneInterrogazioneDbTest, UnaSupplementareCheScriveFermaLaCorsaSenzaScrivere) {
    // The main query is harmless and would succeed alone, so the closed run shows that a failing
    // supplementary query undoes the whole opening.
    EsecuzioneInterrogazione run(db(), "SELECT 1 AS uno", Definizione::leggi(QStringLiteral(
        "<FORM><SQL><QUERY name=\"furba\">SELECT prova_scrive()</QUERY></SQL></FORM>")));
    EXPECT_THROW(run.apri({}), EDatabaseError);
    EXPECT_FALSE(run.aperta());
    EXPECT_TRUE(run.supplementari().empty());
    EXPECT_EQ(scritture(), 0);
}

TEST_F(EsecuzioneInterrogazioneDbTest, SupplementariDipendentiEIndipendenti) {
    EsecuzioneInterrogazione run(db(), sqlClienti, conSupplementari());
    run.apri({{"nome", QVariant(), ""}, {"dal", QDate(2024, 1, 1), "01/01/2024"}, {"attivo", true, "True"}});
    EXPECT_EQ(colonna(run.principale(), "codice"), (QStringList{"C1", "C3"}));
    ASSERT_EQ(run.supplementari().size(), 2u);

    // The dependent one follows main row 0, then the row asked for.
    auto& righe = run.supplementari()[0];
    EXPECT_EQ(righe.definizione.nome, "righe");
    EXPECT_EQ(colonna(righe.righe, "articolo"), (QStringList{"A1", "A2"}));
    // Main row 1 is C3, so :codice is bound again and the query rerun; the reference taken above
    // sees the new rows in place.
    run.seguiRigaPrincipale(1);
    EXPECT_EQ(colonna(righe.righe, "articolo"), QStringList{"A3"});
    run.seguiRigaPrincipale(5);   // no such row: NULL, nothing found
    EXPECT_EQ(righe.righe.rowCount(), 0);

    // The independent one binds the run's values by name; unknown names NULL.
    const RowSet& conteggio = run.supplementari()[1].righe;
    // :attivo is true, which counts C1 and C3. cercato is NULL because nome was handed over as
    // NULL, ignoto because the run has no such parameter.
    EXPECT_EQ(conteggio.at(0, "n").asInteger(), 2);
    EXPECT_TRUE(conteggio.at(0, "cercato").isNull());
    EXPECT_TRUE(conteggio.at(0, "ignoto").isNull());
}

TEST_F(EsecuzioneInterrogazioneDbTest, ValoriPredefinitiEListeLookupPerPosizione) {
    // The run is never opened here: these calls need only the connection and their own SQL.
    EsecuzioneInterrogazione run(db(), sqlClienti, Definizione::leggi({}));
    // Parameter i takes the value of the main statement's parameter i,
    // whatever its name; missing ones bind NULL.
    EXPECT_EQ(run.valoreDefault("SELECT max(codice) FROM prova_clienti WHERE nome = :x OR :y::date < dal",
                                {QStringLiteral("Bianchi")}).toString(), "C2");
    EXPECT_EQ(run.valoreDefault("SELECT min(dal) FROM prova_clienti", {}).toDate(), QDate(2024, 1, 10));
    // Blank SQL and a query without rows both give an invalid QVariant, not an error.
    EXPECT_FALSE(run.valoreDefault("  ", {}).isValid());
    EXPECT_FALSE(run.valoreDefault("SELECT codice FROM prova_clienti WHERE false", {}).isValid());
    EXPECT_THROW(run.valoreDefault("SELECT prova_scrive()", {}), EDatabaseError);

    const RowSet lista = run.listaLookup("SELECT codice, nome FROM prova_clienti WHERE dal >= :a ORDER BY codice",
                                         {QDate(2024, 2, 1)});
    EXPECT_EQ(colonna(lista, "codice"), (QStringList{"C2", "C3"}));
    EXPECT_EQ(scritture(), 0);
}

TEST_F(EsecuzioneInterrogazioneDbTest, ApriConValoriPosizionaliComeTesto) {
    EsecuzioneInterrogazione run(db(), "SELECT codice FROM prova_clienti WHERE nome = :n OR codice = :c ORDER BY codice",
                                 conSupplementari());
    // Position decides: "Verdi" goes to :n and finds C3, "C1" goes to :c and finds C1. The
    // definition carries two supplementary queries, yet this way of opening leaves them out.
    run.apriConValori({"Verdi", "C1"});
    EXPECT_TRUE(run.aperta());
    EXPECT_EQ(colonna(run.principale(), "codice"), (QStringList{"C1", "C3"}));
    EXPECT_TRUE(run.supplementari().empty());

    EsecuzioneInterrogazione guardata(db(), "SELECT 'insert'", Definizione::leggi({}));
    EXPECT_THROW(guardata.apriConValori({}), EKvaValidation);
    EXPECT_FALSE(guardata.aperta());
}

TEST_F(EsecuzioneInterrogazioneDbTest, IlReportLeggeLaPrincipaleIDettagliDiOgniRigaEIParametri) {
    EsecuzioneInterrogazione run(db(), sqlClienti, conSupplementari());
    run.apri({{"nome", QVariant(), ""}, {"dal", QDate(2024, 1, 1), "01/01/2024"}, {"attivo", true, "True"}});
    KvaReport report;
    // The main rows are published as frxDBDSQueryBuilder and each supplementary query as frxDB_
    // plus its name. [dal] and [attivo] print the display texts handed to apri().
    report.CaricaDaTesto(QStringLiteral(R"(<report version="1"><page name="Pagina1">
        <band type="title" height="8"><text x="0" y="0" w="190" h="6">Dal [dal] attivi [attivo]</text></band>
        <band type="masterData" height="8" dataset="frxDBDSQueryBuilder">
          <text x="0" y="0" w="100" h="6">Cliente [frxDBDSQueryBuilder."codice"]</text>
        </band>
        <band type="detailData" height="6" dataset="frxDB_righe" masterField="codice" detailField="codice">
          <text x="10" y="0" w="50" h="5">Riga [frxDB_righe."articolo"]</text>
        </band>
        <band type="summary" height="8"><text x="0" y="0" w="190" h="6">Attivi [frxDB_conteggio."n"]</text></band>
      </page></report>)"));
    // Datasets and variables must be in the report before Prepara() lays out the bands. The detail
    // band needs the rows of C1 and C3 alike, although the run itself stands on main row 0.
    run.alimentaReport(report);
    report.Prepara();
    QStringList testi;
    for (const auto& pagina : report.PagineDelDocumento())
        for (const auto& e : pagina.elementi)
            if (e.tipo == impaginazione::TipoElemento::Testo) testi << e.testo;
    EXPECT_EQ(testi, (QStringList{"Dal 01/01/2024 attivi True", "Cliente C1", "Riga A1", "Riga A2",
                                  "Cliente C3", "Riga A3", "Attivi 2"}));
    // Feeding the report does not move what the window shows.
    EXPECT_EQ(colonna(run.supplementari()[0].righe, "articolo"), (QStringList{"A1", "A2"}));
}

}  // namespace test_esecuzione
