/*
 * Checks how TzMacroQuery turns SQL text holding %name macros into the statement to run. setSQL
 * finds the macros, MacroByName hands one over to be given a value, and GetRealSQL or ExpandMacros
 * puts the values into the text. A value is a FrammentoSql, whose data travels as bound parameters
 * instead of being written into the SQL. The first tests work on text alone; the last one runs
 * searches and an update on the articoli table.
 */
#include "db/TzMacroQuery.h"

#include "db/Errors.h"
#include "support/DbTest.h"

#include <gtest/gtest.h>

namespace {

// The side registry's statement.
void testoRegistro(TzMacroQuery& q) {
    // The strings are separate lines, joined by a line end on expansion, so a macro with an empty
    // value leaves an empty line behind.
    q.setSQL({"SELECT %campi", "FROM %tabella", "WHERE (%condizione_temporale)", "  AND (%condizione_fissa)",
              "  AND (%condizioni)", "%GROUP_BY", "%HAVING", "%ORDER_BY", "%LIMIT"});
}

// Keeps the order and any repetition of the list, so comparing the names also checks that a macro
// is listed once, where it first appears.
QStringList nomiMacro(const TzMacroQuery& q) {
    QStringList nomi;
    for (const TzMacroQuery::Macro& m : q.Macros()) nomi << m.nome();
    return nomi;
}

}  // namespace

// The three conditions are left unset on purpose: they expand to 0=0, which is true for any row
// and keeps the WHERE valid without filters.
TEST(TzMacroQuery, RegistroConCondizioniMaiImpostate) {
    TzMacroQuery q;
    testoRegistro(q);
    EXPECT_EQ(nomiMacro(q), QStringList({"campi", "tabella", "condizione_temporale", "condizione_fissa",
                                         "condizioni", "GROUP_BY", "HAVING", "ORDER_BY", "LIMIT"}));
    q.MacroByName("campi").setValore("*");
    q.MacroByName("tabella").setValore("articoli");
    // These need an explicit empty value, since a macro never set would put 0=0 where a clause
    // belongs.
    for (const char* vuota : {"GROUP_BY", "HAVING", "ORDER_BY"}) q.MacroByName(vuota).setValore("");
    q.MacroByName("LIMIT").setValore(" ");
    EXPECT_EQ(q.GetRealSQL(), "SELECT *\nFROM articoli\nWHERE (0=0)\n  AND (0=0)\n  AND (0=0)\n\n\n\n ");
}

TEST(TzMacroQuery, Espansione) {
    struct Caso {
        std::initializer_list<SqlLetterale> sql;
        QStringList macro;   // the macros found, in order
        QString atteso;      // with every macro set to "<name>" except the ones noted
    };
    // Every macro gets the value "V" unless the case sets its own below.
    const Caso casi[] = {
        // Inside quotes nothing is a macro; a comment's apostrophe opens no literal.
        {{"SELECT '%campi', \"%campi\", %campi FROM t"}, {"campi"}, "SELECT '%campi', \"%campi\", V FROM t"},
        {{"SELECT 'it\\'s %a' -- l'articolo", "WHERE %b"}, {"b"}, "SELECT 'it\\'s %a' -- l'articolo\nWHERE V"},
        // "%%" is one "%" and starts no macro; a lone "%" is left as written.
        {{"SELECT a %% 2, b % 3, %%x FROM %t"}, {"t"}, "SELECT a % 2, b % 3, %x FROM V"},
        // A name ends at a blank, line end, ")", ",", ";" or "."; a letter or
        // digit continues it, so %campi1 is another macro.
        {{"SELECT %campi,%campi1 FROM %s.%t;"}, {"campi", "campi1", "s", "t"}, "SELECT V,V FROM V.V;"},
        // Dollar quotes and nested comments hide macros too, as they hide placeholders.
        {{"SELECT $$%x$$, $t$ '%y $t$, /* /* */ %w */ %z"}, {"z"}, "SELECT $$%x$$, $t$ '%y $t$, /* /* */ %w */ V"},
        // A quoted name loses its quotes.
        {{"SELECT %\"nome lungo\" FROM t"}, {"nome lungo"}, "SELECT V FROM t"},
    };
    // In 'it\'s %a' the backslash keeps the quote from closing the literal, so %a stays hidden and
    // only b is found. A failure prints the case's lines joined by "|".
    for (const Caso& c : casi) {
        TzMacroQuery q;
        q.setSQL(c.sql);
        EXPECT_EQ(nomiMacro(q), c.macro) << q.SQL().join('|').toStdString();
        for (const QString& nome : c.macro) q.MacroByName(nome).setValore("V");
        EXPECT_EQ(q.GetRealSQL(), c.atteso) << q.SQL().join('|').toStdString();
    }
}

TEST(TzMacroQuery, MacroDentroIlValoreDiUnaMacroSuccessiva) {
    TzMacroQuery q;
    q.setSQL({"SELECT %a, %b FROM t"});
    // b comes after a: its value may name a, which is expanded too; a value
    // naming itself or a later macro is left as written, once.
    q.MacroByName("a").setValore("x %b %a ");
    q.MacroByName("b").setValore("y %a");
    // The value of a goes in as written, "x %b %a ". The value of b, "y %a", then has its %a
    // replaced by that same text and becomes "y x %b %a ", where the inner names are not expanded
    // again.
    EXPECT_EQ(q.GetRealSQL(), "SELECT x %b %a , y x %b %a  FROM t");
}

TEST(TzMacroQuery, LeMacroSopravvivonoAlCambioDelTesto) {
    TzMacroQuery q;
    q.setSQL({"SELECT %campi FROM %tabella"});
    q.MacroByName("campi").setValore("codice");
    q.MacroByName("tabella").setValore("articoli");

    // Values follow the name in any case: CAMPI keeps "codice". cond is new and starts from 0=0,
    // while tabella is no longer in the text and is dropped.
    q.setSQL({"SELECT %CAMPI FROM clienti_fornitori WHERE %cond"});
    EXPECT_EQ(nomiMacro(q), QStringList({"CAMPI", "cond"}));
    EXPECT_EQ(q.GetRealSQL(), "SELECT codice FROM clienti_fornitori WHERE 0=0");
    // FindMacro answers a missing name with a null pointer, MacroByName with an exception that
    // names it.
    EXPECT_EQ(q.FindMacro("tabella"), nullptr);
    try {
        q.MacroByName("tabella");
        ADD_FAILURE() << "nessun errore";
    } catch (const EKvaError& e) {
        EXPECT_EQ(e.messaggio(), "Macro 'tabella' non trovata");
    }

    // The text holds no & macro, so the list empties. When % returns, campi is found as a new
    // macro and no longer has "codice".
    q.setMacroChar('&');
    EXPECT_TRUE(q.Macros().isEmpty());
    q.setMacroChar('%');
    EXPECT_EQ(q.MacroByName("campi").valore().testo(), "0=0");   // values go with the macros

    TzMacroQuery altra;
    altra.setSQL({"SELECT %campi FROM %tabella"});
    altra.MacroByName("campi").setValore("descrizione");
    altra.MacroByName("tabella").setValore("articoli");
    // Values are taken over by name: campi receives "descrizione", tabella has no counterpart here
    // and is ignored, and cond, which altra lacks, keeps its 0=0.
    q.assegnaMacros(altra.Macros());
    EXPECT_EQ(q.GetRealSQL(), "SELECT descrizione FROM clienti_fornitori WHERE 0=0");
}

TEST(TzMacroQuery, IValoriDelleMacroSonoParametri) {
    TzMacroQuery q;
    q.setSQL({"SELECT * FROM articoli WHERE (%condizioni) AND codice_articolo <> :escluso %LIMIT"});
    q.setParametro("escluso", "X");
    // Holds an apostrophe and a backslash, the characters that would show at once if the text were
    // pasted into the SQL.
    const QString testo = "l'art\\icolo";
    // The empty fragment in the middle is skipped by unisci, so the result has a single AND and no
    // dangling one.
    q.MacroByName("condizioni")
        .setValore(FrammentoSql::unisci({FrammentoSql::contiene(FrammentoSql::identificatore("descrizione"), testo),
                                         FrammentoSql(),
                                         FrammentoSql("codice_articolo = ANY(") +
                                             FrammentoSql::valore(QStringList{"A", "B"}) + ")"},
                                        " AND "));
    q.MacroByName("LIMIT").setValore(FrammentoSql("LIMIT ") + FrammentoSql::valore(10));
    // A value followed by a name character stays apart from it.
    Params p;
    // n is the running counter and "v" the prefix of the parameter names. A blank goes in before
    // AND, because ":v1AND" would read as another name; before ")" none is needed.
    int n = 0;
    EXPECT_EQ((FrammentoSql::valore(1) + "AND x" + FrammentoSql::valore(2) + ")").scrivi(p, n, "v"),
              ":v1 AND x:v2)");

    // The numbers run on across the macros in text order: the two conditions take __m1 and __m2,
    // LIMIT takes __m3. The query's own :escluso keeps its name and arrives in the same
    // parameters.
    const TzMacroQuery::Espansione e = q.ExpandMacros();
    EXPECT_EQ(e.sql.toStdString(), "SELECT * FROM articoli WHERE (CAST(descrizione AS text) ILIKE :__m1 AND "
                     "codice_articolo = ANY(:__m2)) AND codice_articolo <> :escluso LIMIT :__m3");
    EXPECT_FALSE(e.sql.contains(testo));
    // The search text is wrapped in % and its backslash doubled, since ILIKE uses the backslash as
    // its escape. The apostrophe stays as it is because the value is bound.
    EXPECT_EQ(e.parametri.valore("__m1").toString(), "%l'art\\\\icolo%");
    EXPECT_EQ(e.parametri.valore("__m2").toStringList(), QStringList({"A", "B"}));
    EXPECT_EQ(e.parametri.valore("__m3").toInt(), 10);
    EXPECT_EQ(e.parametri.valore("escluso").toString(), "X");
}

// Plain names, with or without a table prefix, pass unchanged. Others are quoted and an inner
// quote is doubled, so x" begins as "x"" and cannot close the name early; 1a is quoted because it
// starts with a digit.
TEST(TzMacroQuery, IdentificatoriCitatiQuandoNonSonoNomiSemplici) {
    struct Caso { QString nome; QString atteso; };
    const Caso casi[] = {
        {"codice_articolo", "codice_articolo"},
        {"a.codice_articolo", "a.codice_articolo"},
        {"Codice Articolo", "\"Codice Articolo\""},
        {"x\"); DROP TABLE articoli; --", "\"x\"\"); DROP TABLE articoli; --\""},
        {"1a", "\"1a\""},
    };
    for (const Caso& c : casi) EXPECT_EQ(FrammentoSql::identificatore(c.nome).testo(), c.atteso);
    // A blank name cannot be made valid by quoting, so it is refused.
    EXPECT_THROW(FrammentoSql::identificatore(" "), EKvaError);
}

// On the database: the search terms are matched literally, whatever they hold.
TEST_F(DbTest, MacroQueryCercaConValoriLegati) {
    // A4 holds %, _ and a backslash; A5 is the decoy. If "50%" or "a_v" acted as patterns they
    // would also match "500" and "aXv" in A5, and the expected lists would no longer hold.
    const std::pair<const char*, const char*> articoli[] = {
        {"A1", "Rosso marmo"}, {"A2", "rosa MARE"}, {"A3", "marrone"},
        {"A4", "L'olio 50% extra_v \\ x"}, {"A5", "olio 500 extraXv"}};
    for (auto [codice, descrizione] : articoli)
        db().exec("INSERT INTO articoli (codice_articolo, descrizione_articolo) VALUES (:c, :d)",
                  {{"c", codice}, {"d", descrizione}});
    TzMacroQuery q(&db());
    testoRegistro(q);
    q.MacroByName("campi").setValore("codice_articolo");
    q.MacroByName("tabella").setValore("articoli");
    q.MacroByName("ORDER_BY").setValore("ORDER BY codice_articolo");
    q.MacroByName("LIMIT").setValore(" ");
    for (const char* vuota : {"GROUP_BY", "HAVING"}) q.MacroByName(vuota).setValore("");

    struct Caso { QStringList termini; QStringList attesi; };
    const Caso casi[] = {
        {{"ros", "mar"}, {"A1", "A2"}},
        {{"MAR"}, {"A1", "A2", "A3"}},
        {{"l'olio"}, {"A4"}},
        {{"50%"}, {"A4"}},
        {{"a_v"}, {"A4"}},
        {{"\\"}, {"A4"}},
        {{"%"}, {"A4"}},
        {{"_"}, {"A4"}},
        {{"'); DELETE FROM articoli; --"}, {}},
    };
    const FrammentoSql campo = FrammentoSql::identificatore("descrizione_articolo");
    for (const Caso& c : casi) {
        QList<FrammentoSql> condizioni;
        // One condition for each term, joined by AND: "ros" and "mar" together find A1 and A2 but
        // not "marrone", which lacks the first.
        for (const QString& t : c.termini) condizioni << FrammentoSql::contiene(campo, t);
        // The same query serves all the cases: the new value replaces the one before, and Open
        // expands the text again.
        q.MacroByName("condizioni").setValore(FrammentoSql::unisci(condizioni, " AND "));
        const RowSet rs = q.Open();
        QStringList codici;
        for (int r = 0; r < rs.rowCount(); ++r) codici << rs.at(r, "codice_articolo").asString();
        EXPECT_EQ(codici, c.attesi) << c.termini.join("&&").toStdString();
    }

    q.MacroByName("LIMIT").setValore(FrammentoSql("LIMIT ") + FrammentoSql::valore(2));
    q.MacroByName("condizioni").setValore("0=0");
    EXPECT_EQ(q.Open().rowCount(), 2);

    TzMacroQuery aggiorna(&db());
    aggiorna.setSQL({"UPDATE articoli SET note = :nota WHERE %condizione"});
    aggiorna.setParametro("nota", "vista");
    // The macro's bound value and the query's own :nota go into the same statement; ExecSQL
    // returns the number of rows changed.
    aggiorna.MacroByName("condizione").setValore(FrammentoSql("codice_articolo = ") + FrammentoSql::valore("A3"));
    EXPECT_EQ(aggiorna.ExecSQL(), 1);
    // All five articles are still there, so the search term that spelled out a DELETE was treated
    // as text.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli"), 5);
}
