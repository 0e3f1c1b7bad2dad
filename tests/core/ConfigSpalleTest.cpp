/*
 * Checks how a registry takes its SQL, columns and search filters from texts stored in the
 * database, and what it uses when they are absent or wrong. The first tests parse the JSON alone;
 * the fixture tests write a layout in registri_spalla_kanvatra or a full configuration in
 * sys_config_kanvatra_spalle and then build a registry that reads them. Columns come from the
 * configuration first, then from the stored layout, then from the window's own definition. The
 * rows must be written before the registry is set up, since that is when they are read.
 */
#include "core/ConfigSpalle.h"
#include "core/Dialoghi.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "support/DbTest.h"
#include <QComboBox>
#include <QMenu>
#include <gtest/gtest.h>
#include <memory>

// ---- the JSON texts ------------------------------------------------------------------

TEST(LetturaConfigSpalle, ColonneEFiltriInOrdine) {
    // The order of the array is the order of the list, and a column with visible false stays in
    // it: note is still the third entry.
    const TListColonne c = LeggiColonne(
        R"({"colonne": [
              {"field": "codice", "caption": "Codice", "width": 80, "visible": true, "primary_key": true},
              {"field": "descrizione", "caption": "Descrizione", "width": 200, "visible": true, "primary_key": false},
              {"field": "note", "caption": "Note", "width": 50, "visible": false, "primary_key": false}]})");
    ASSERT_EQ(c.size(), 3);
    EXPECT_EQ(c[0].Campo, "codice");
    EXPECT_TRUE(c[0].ChiavePrimaria);
    EXPECT_EQ(c[1].Didascalia, "Descrizione");
    EXPECT_EQ(c[1].Larghezza, 200);
    EXPECT_EQ(c[2].Campo, "note");
    EXPECT_FALSE(c[2].Visibile);

    // A filter may search several fields: "codice,descrizione" is kept as one text in one filter,
    // not split into two.
    const TListFiltri f = LeggiFiltri(R"({"filtri": [{"field": "codice,descrizione", "caption": "Codice"},
                                                      {"field": "note", "caption": "Note"}]})");
    ASSERT_EQ(f.size(), 2);
    EXPECT_EQ(f[0].Campo, "codice,descrizione");
    EXPECT_EQ(f[1].Didascalia, "Note");

    // Blank text means that nothing is configured and gives an empty list. It is not an error,
    // unlike the "non json" text in the next test.
    EXPECT_TRUE(LeggiColonne(" \n\t ").isEmpty());
    EXPECT_TRUE(LeggiFiltri("").isEmpty());
}

TEST(LetturaConfigSpalle, TestiNonValidiSollevano) {
    // Nothing is converted or guessed: a width of "80" as text or of 8.5 is refused, and
    // is_primary_key does not stand in for primary_key. One bad member rejects the whole text, so
    // a caller never gets part of a list.
    for (const char* json : {
             R"({"colonne": [{"field": "codice"}]})",   // a member missing
             R"({"colonne": [{"field": "codice", "caption": "C", "width": "80", "visible": true, "primary_key": true}]})",
             R"({"colonne": [{"field": "codice", "caption": "C", "width": 8.5, "visible": true, "primary_key": true}]})",
             R"({"colonne": [{"field": "codice", "caption": "C", "width": 80, "visible": true, "is_primary_key": true}]})",
             R"({"colonne": ["codice"]})", R"({"colonne": {}})", R"({"filtri": []})", R"([1, 2])",
             R"({"colonne": [)", "non json"}) {
        EXPECT_THROW(LeggiColonne(QString::fromUtf8(json)), EConfigurazioneNonValida) << json;
    }
    EXPECT_THROW(LeggiFiltri(R"({"filtri": [{"caption": "Senza campi"}]})"), EConfigurazioneNonValida);
    // The layout of one registry is a bare array, its key member "is_primary_key".
    EXPECT_EQ(configSpalle::leggiLayoutColonne(
                  R"([{"field": "a", "caption": "A", "width": 1, "visible": true, "is_primary_key": true}])")
                  .size(),
              1);
    // The two forms are not interchangeable: the object with "colonne" that LeggiColonne wants is
    // refused here.
    EXPECT_THROW(configSpalle::leggiLayoutColonne(R"({"colonne": []})"), EConfigurazioneNonValida);
}

TEST(LetturaConfigSpalle, SorgenteSenzaPuntoEVirgolaFinale) {
    // Spaces and semicolons are taken off the end together, however many there are. In the second
    // text the last character is the quote, so the semicolon inside the literal is kept.
    EXPECT_EQ(configSpalle::sorgente("  SELECT 1 ;; \n"), "SELECT 1");
    EXPECT_EQ(configSpalle::sorgente("SELECT ';'"), "SELECT ';'");
}

// ---- reading and applying, on a database ----------------------------------------------

namespace {
// Order, captions and number of columns all differ from the window's own, so a test can tell which
// source was used. The key is in second place and note is hidden.
const char* const ColonneTre = R"([
    {"field": "descrizione", "caption": "Descr.", "width": 150, "visible": true, "is_primary_key": false},
    {"field": "codice", "caption": "Cod.", "width": 60, "visible": true, "is_primary_key": true},
    {"field": "note", "caption": "Annotazioni", "width": 90, "visible": false, "is_primary_key": false}])";
}  // namespace

// A small table for the registry; the installation's tables start empty.
class ConfigSpalleDbTest : public DbTest {
protected:
    // Each row serves a case: C2 is closed and drops out under the window's fixed condition, C3
    // has an apostrophe for the search.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "CREATE TABLE prova_config (codice text PRIMARY KEY, descrizione text, note text, chiuso boolean);"
            "INSERT INTO prova_config VALUES ('C1', 'Primo', 'a', false), ('C2', 'Secondo', 'b', true),"
            "  ('C3', 'L''apostrofo', NULL, false);");
    }
    // The registries are destroyed before the base class tears down, so none of them outlives what
    // DbTest cleans up.
    void TearDown() override {
        registri.clear();
        DbTest::TearDown();
    }
    // Adds a row and replaces nothing: a test that needs a second layout deletes the first one
    // beforehand.
    void layout(const QString& testo) {
        db().exec("INSERT INTO registri_spalla_kanvatra VALUES ('FormProva', 'frameRegistro', :t)", {{"t", testo}});
    }
    // The parameters are QVariant so that a part can be null as well as empty or blank.
    void configurazione(const QVariant& sql, const QVariant& colonne, const QVariant& filtri) {
        db().exec("INSERT INTO sys_config_kanvatra_spalle VALUES ('FormProva', 'frameRegistro', :s, :c, :f)",
                  {{"s", sql}, {"c", colonne}, {"f", filtri}});
    }

    // The window's own set-up of the registry.
    static DefinizioneRegistro predefinita() {
        DefinizioneRegistro d;
        d.campi = FrammentoSql("codice, descrizione, note");
        d.tabella = FrammentoSql("prova_config");
        // Leaves C1 and C3. The configured statements in these tests select other rows, so the
        // codes listed show which statement was run.
        d.condizioneFissa = FrammentoSql("NOT chiuso");
        d.ordinamento = FrammentoSql("codice");
        d.colonne = {{"codice", "Codice", true}, {"descrizione", "Descrizione"}};
        d.filtri = {DefinizioneRegistro::filtro("Codice o Descrizione", "codice,descrizione")};
        return d;
    }
    // The pointer is owned by registri and valid until TearDown. The vector holds unique_ptr, so
    // adding more registries does not move the ones already handed out.
    TFrameRegistroSpalla* nuovoRegistro() {
        registri.push_back(std::make_unique<TFrameRegistroSpalla>(nullptr, "frameRegistro"));
        TFrameRegistroSpalla* r = registri.back().get();
        r->Inizializza(false);
        return r;
    }
    // The registry as a window that supports the stored layout builds it.
    TFrameRegistroSpalla* registroConLayout() {
        TFrameRegistroSpalla* r = nuovoRegistro();
        r->ImpostaCampi("codice, descrizione, note");
        r->ImpostaTabella("prova_config");
        // Fields and table are set first because the stored columns are checked against the
        // registry's fields. On false, whether nothing is stored or the layout was refused, the
        // window adds its own columns.
        if (!r->CaricaConfigurazioneColonne("FormProva", "frameRegistro")) {
            r->AggiungiColonna("codice", "Codice", true, true, 100);
            r->AggiungiColonna("descrizione", "Descrizione", false, true, 200);
        }
        return r;
    }
    static QStringList campiColonne(TFrameRegistroSpalla* r) {
        QStringList out;
        for (const TColumnRegistro& c : r->Colonne()) out << c.Campo;
        return out;
    }
    // Reads the rows the registry has loaded, so Apri() or RefreshFiltro() must have run before.
    static QStringList valori(TFrameRegistroSpalla* r, const QString& campo) {
        QStringList out;
        RowSet& rs = r->GetQueryRegistro();
        for (int i = 0; i < rs.rowCount(); ++i) out << rs.at(i, campo).asString();
        return out;
    }
    // Takes requests of any kind, in the order they were made, since the last azzera().
    QStringList messaggi() const {
        QStringList out;
        for (const RichiestaDialogo& d : risposte().richieste()) out << d.testo;
        return out;
    }

    std::vector<std::unique_ptr<TFrameRegistroSpalla>> registri;
};

TEST_F(ConfigSpalleDbTest, SenzaTabelleConfigurazioneVuota) {
    // A database where the tables were never created.
    db().execScript("DROP TABLE registri_spalla_kanvatra; DROP TABLE sys_config_kanvatra_spalle;");
    // A missing table counts as nothing configured: the result is empty and, as checked at the
    // end, the user sees no message.
    TConfigSpalla c = LeggiConfigSpalla(db(), "FormProva", "frameRegistro");
    EXPECT_TRUE(c.SQL.isEmpty());
    EXPECT_TRUE(c.Colonne.isEmpty());
    EXPECT_TRUE(c.Filtri.isEmpty());
    EXPECT_EQ(campiColonne(registroConLayout()), (QStringList{"codice", "descrizione"}));
    {
        // Inside a unit of work the missing table does not spoil it.
        UnitOfWork uow(db());
        EXPECT_TRUE(LeggiConfigSpalla(db(), "FormProva", "frameRegistro").SQL.isEmpty());
        EXPECT_FALSE(configSpalle::layoutMemorizzato(db(), "FormProva", "frameRegistro").has_value());
        // After an error PostgreSQL refuses further statements in the same transaction until a
        // rollback, at least to a savepoint. This count works only if the two reads above left no
        // such error behind.
        EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM prova_config"), 3);
        uow.commit();
    }
    EXPECT_TRUE(messaggi().isEmpty());
}

TEST_F(ConfigSpalleDbTest, SenzaRigaConfigurazioneVuota) {
    const TConfigSpalla c = LeggiConfigSpalla(db(), "FormProva", "frameRegistro");
    EXPECT_TRUE(c.SQL.isEmpty() && c.Colonne.isEmpty() && c.Filtri.isEmpty());
    // No row gives the same empty optional as no table, so callers handle both in one way.
    EXPECT_FALSE(configSpalle::layoutMemorizzato(db(), "FormProva", "frameRegistro").has_value());
}

TEST_F(ConfigSpalleDbTest, LayoutMemorizzatoDiTreeColonneInQuellOrdine) {
    layout(ColonneTre);
    TFrameRegistroSpalla* r = registroConLayout();
    r->Apri();
    EXPECT_EQ(campiColonne(r), (QStringList{"descrizione", "codice", "note"}));
    const KvaRowSetModel* m = r->gridRegistro->modello();
    ASSERT_EQ(m->colonne().size(), 3u);
    EXPECT_EQ(m->colonna(0).didascalia, "Descr.");
    // The key style follows is_primary_key and not the position: codice is the second column here,
    // and the first has no style.
    EXPECT_EQ(m->colonna(1).stile, "cxStyleChiavePrimariaRegistroSecondario");
    EXPECT_TRUE(m->colonna(0).stile.isEmpty());
    // A hidden column stays in the model and is hidden only in the view, so model positions still
    // match the stored layout.
    EXPECT_TRUE(r->gridRegistro->vista()->isColumnHidden(2));
    EXPECT_EQ(valori(r, "codice"), (QStringList{"C1", "C2", "C3"}));
    EXPECT_TRUE(messaggi().isEmpty());
}

TEST_F(ConfigSpalleDbTest, LayoutCheNonVaBeneTornaAlleColonneDellaFinestra) {
    struct Caso {
        QString layout;
        QString messaggio;   // a part of it
    };
    QString lungo = "[";
    // %1 is the comma before each column except the first and %2 is its number, which gives twelve
    // columns from "Descrizione 0" to "Descrizione 11".
    for (int i = 0; i < 12; ++i)
        lungo += QString(R"(%1{"field": "descrizione", "caption": "Descrizione %2", "width": 100, "visible": true, "is_primary_key": false})")
                     .arg(i ? "," : "")
                     .arg(i);
    lungo += "]";
    // These two checks fix the premise of the last case: the text is over the limit but valid when
    // read whole, so the "JSON non leggibile" expected below can only come from its length.
    ASSERT_GT(lungo.size(), configSpalle::LunghezzaMassimaLayout);
    ASSERT_NO_THROW(configSpalle::leggiLayoutColonne(lungo)) << "intero sarebbe valido";
    // Field names are compared with the registry's own fields, so the text carrying DROP TABLE is
    // refused as an unknown name, just like "inesistente". The other cases fail earlier, while the
    // JSON is being read.
    for (const Caso& c : {
             Caso{R"([{"field": "codice; DROP TABLE prova_config", "caption": "X", "width": 1, "visible": true, "is_primary_key": true}])",
                  "non è tra quelli del registro"},
             Caso{R"([{"field": "inesistente", "caption": "X", "width": 1, "visible": true, "is_primary_key": true}])",
                  "\"inesistente\""},
             Caso{R"([{"field": "codice", "caption": "X"}])", "manca \"width\""},
             Caso{"[{\"field\": ", "JSON non leggibile"},
             Caso{lungo, "JSON non leggibile"}}) {
        // Removes the layout of the previous case; clearing the requests below likewise lets each
        // case expect exactly one message.
        db().exec("DELETE FROM registri_spalla_kanvatra");
        layout(c.layout);
        risposte().azzera();
        TFrameRegistroSpalla* r = registroConLayout();
        EXPECT_EQ(campiColonne(r), (QStringList{"codice", "descrizione"})) << c.layout.toStdString();
        ASSERT_EQ(messaggi().size(), 1) << c.layout.toStdString();
        EXPECT_TRUE(messaggi()[0].startsWith("Configurazione delle colonne non valida")) << messaggi()[0].toStdString();
        EXPECT_TRUE(messaggi()[0].contains(c.messaggio)) << messaggi()[0].toStdString();
    }
    // Still three rows: no text from the layouts was run as a statement.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM prova_config"), 3);
}

TEST_F(ConfigSpalleDbTest, SqlConfigurataColonneEFiltriDellInstallazione) {
    // Columns and filters name what the statement returns, cod and titolo, not the table's
    // columns. The final semicolon is accepted, and chiuso may be returned without a column to
    // show it.
    configurazione("SELECT codice AS cod, upper(descrizione) AS titolo, chiuso FROM prova_config WHERE codice <> 'C1';",
                   R"({"colonne": [
                         {"field": "titolo", "caption": "Titolo", "width": 120, "visible": true, "primary_key": false},
                         {"field": "cod", "caption": "Codice", "width": 60, "visible": true, "primary_key": true}]})",
                   R"({"filtri": [{"field": "titolo", "caption": "Titolo"}, {"field": "cod,titolo", "caption": "Tutto"}]})");
    TFrameRegistroSpalla* r = nuovoRegistro();
    r->ApplicaConfigurazione("FormProva", predefinita());
    r->Apri();
    EXPECT_TRUE(r->SqlConfigurata());
    EXPECT_EQ(campiColonne(r), (QStringList{"titolo", "cod"}));
    ASSERT_EQ(r->Filtri().size(), 2);
    EXPECT_EQ(r->menuFiltri->actions().value(1)->text(), "Tutto");
    // The window's fixed condition belongs to its own statement: closed C2 is listed.
    EXPECT_EQ(valori(r, "cod"), (QStringList{"C2", "C3"}));

    // The search applies to the configured result, as bound values.
    r->edFiltro->setEditText("'apo");
    r->RefreshFiltro();
    // The title of C3 is "L'APOSTROFO", so the search ignores case. The quote would break the
    // statement if it were pasted into the SQL text.
    EXPECT_EQ(valori(r, "cod"), QStringList{"C3"});
    // "Tutto" searches both cod and titolo. "c2" occurs in no title, so the row is found through
    // its code.
    r->SelezionaFiltro("Tutto");
    r->edFiltro->setEditText("c2");
    r->RefreshFiltro();
    EXPECT_EQ(valori(r, "cod"), QStringList{"C2"});

    // One row read again through the configured statement.
    db().exec("UPDATE prova_config SET descrizione = 'Secondo bis' WHERE codice = 'C2'");
    // The key is given under the statement's name, cod, and not as codice. The new text comes back
    // in capitals because the row passes through upper() again.
    EXPECT_TRUE(r->AggiornaRiga("cod", "C2"));
    EXPECT_EQ(valori(r, "titolo"), QStringList{"SECONDO BIS"});
    EXPECT_TRUE(messaggi().isEmpty());
}

TEST_F(ConfigSpalleDbTest, SoloSqlConfigurataIlRestoDallaFinestra) {
    // An empty text and one of only spaces both count as not configured, so columns and filters
    // come from the window while the SQL is still used. Only C2 is closed, so only C2 is listed.
    configurazione("SELECT codice, descrizione, note FROM prova_config WHERE chiuso", "", "  ");
    TFrameRegistroSpalla* r = nuovoRegistro();
    r->ApplicaConfigurazione("FormProva", predefinita());
    r->Apri();
    EXPECT_EQ(campiColonne(r), (QStringList{"codice", "descrizione"}));
    EXPECT_EQ(r->Filtri().size(), 1);
    EXPECT_EQ(valori(r, "codice"), QStringList{"C2"});

    // Without configured columns the registry's stored layout comes next.
    layout(ColonneTre);
    // A new registry is needed because the stored texts are read when ApplicaConfigurazione runs;
    // the one above keeps its columns.
    TFrameRegistroSpalla* conLayout = nuovoRegistro();
    conLayout->ApplicaConfigurazione("FormProva", predefinita());
    EXPECT_EQ(campiColonne(conLayout), (QStringList{"descrizione", "codice", "note"}));
    EXPECT_TRUE(messaggi().isEmpty());
}

TEST_F(ConfigSpalleDbTest, ConfigurazioneCheNonVaBeneSiUsaQuellaDellaFinestra) {
    const DefinizioneRegistro d = predefinita();

    // Text that is not JSON: the message, then the window's own registry.
    configurazione("SELECT codice FROM prova_config", R"({"colonne": [)", "");
    TFrameRegistroSpalla* r = nuovoRegistro();
    r->ApplicaConfigurazione("FormProva", d);
    r->Apri();
    // Unreadable columns set the configured SQL aside too, although it is valid by itself. C1 and
    // C3 without C2 show that the window's statement ran with its fixed condition.
    EXPECT_FALSE(r->SqlConfigurata());
    EXPECT_EQ(campiColonne(r), (QStringList{"codice", "descrizione"}));
    EXPECT_EQ(valori(r, "codice"), (QStringList{"C1", "C3"}));
    ASSERT_EQ(messaggi().size(), 1);
    EXPECT_TRUE(messaggi()[0].startsWith("Configurazione delle colonne non valida"));

    // A column and a search field the statement does not return: each part
    // falls back on its own, after its message.
    db().exec("DELETE FROM sys_config_kanvatra_spalle");
    // With a null SQL the window's statement stays, and the configured names are checked against
    // its fields. In the filter, descrizione is known but the piece after the comma is not, so the
    // whole filter is refused.
    configurazione(QVariant(),
                   R"({"colonne": [{"field": "prezzo", "caption": "Prezzo", "width": 1, "visible": true, "primary_key": false}]})",
                   R"({"filtri": [{"field": "descrizione,x) OR (1=1", "caption": "Furbo"}]})");
    risposte().azzera();
    TFrameRegistroSpalla* s = nuovoRegistro();
    s->ApplicaConfigurazione("FormProva", d);
    EXPECT_EQ(campiColonne(s), (QStringList{"codice", "descrizione"}));
    ASSERT_EQ(s->Filtri().size(), 1);
    EXPECT_EQ(s->Filtri()[0].Didascalia, "Codice o Descrizione");
    // One message for each refused part, the columns first and the filters second.
    ASSERT_EQ(messaggi().size(), 2);
    EXPECT_TRUE(messaggi()[0].contains("\"prezzo\""));
    EXPECT_TRUE(messaggi()[1].startsWith("Configurazione dei filtri non valida"));
}
