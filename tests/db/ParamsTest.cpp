/*
 * Checks how named placeholders in SQL text are found and bound to Params. The DbTest cases send
 * statements to the server and judge the returned text, so tokenizing, binding and the server's
 * own parsing must agree. The TokenizzatoreSql test looks at the token sequence without a
 * database, and the last one covers name lookup in Params.
 */
#include "db/Connection.h"
#include "db/Params.h"
#include "db/TokenizzatoreSql.h"
#include "support/DbTest.h"
#include <gtest/gtest.h>

// Each statement returns one text: a placeholder found inside a literal or a
// comment would be an unbound parameter, one missed would reach the server as
// ":name"; either way the case fails.
TEST_F(DbTest, SegnapostiSoloFuoriDaLetteraliECommenti) {
    // In the first row :a and :A share one value, so x, y, x gives "xyx". The row with 'it\'s :no'
    // needs a session where a backslash escapes in plain quotes; otherwise the literal would end
    // before the s. In [2:3] the colon precedes a digit and is an array slice.
    struct Caso { TestoSql sql; Params params; const char* atteso; };
    const Caso casi[] = {
        {"SELECT :a || :B || :A", {{"a", "x"}, {"b", "y"}}, "xyx"},
        {"SELECT ':x' || :z::int::text", {{"z", 5}}, ":x5"},
        {"SELECT \":y\" || :z FROM (SELECT 'q'::text AS \":y\") t", {{"z", "1"}}, "q1"},
        {"SELECT 'it\\'s :no' || :si", {{"si", "!"}}, "it's :no!"},
        {"SELECT E'\\\\:no\\'' || :si", {{"si", "!"}}, "\\:no'!"},
        {"SELECT 'l''altro :no' || :si", {{"si", "!"}}, "l'altro :no!"},
        {"SELECT :a -- :commento\n || :b", {{"a", "x"}, {"b", "y"}}, "xy"},
        {"SELECT /* a /* b */ :x */ :y::text", {{"y", "y"}}, "y"},
        {"SELECT $$ :a $$ || $f$ :b $f$ || $a1$ :c $a1$ || :fuori", {{"fuori", "!"}}, " :a  :b  :c !"},
        {"SELECT a$b$ || :c FROM (SELECT 'ab'::text AS a$b$) t", {{"c", "c"}}, "abc"},
        {"SELECT (ARRAY['a','b','c'])[2:3]::text", {}, "{b,c}"},
        // Glued to a word, the placeholder still binds: "LIMIT$1" would be a name.
        {"SELECT string_agg(g::text, ',') FROM (SELECT g FROM generate_series(1, 10) g ORDER BY g LIMIT:n) s",
         {{"n", 3}}, "1,2,3"},
        {"SELECT (:a::int-:b::int)::text", {{"a", 5}, {"b", 2}}, "3"},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(db().scalar<QString>(c.sql, c.params), c.atteso) << c.sql.testo().toStdString();
}

TEST_F(DbTest, BarraRovesciataSecondoLaSessione) {
    // standard_conforming_strings on: a backslash in '...' is a character; the
    // literal ends at the next quote.
    db().exec("SET standard_conforming_strings = on");
    // The server sees 'C:\' as a complete literal, so :x after it must bind.
    EXPECT_EQ(db().scalar<QString>("SELECT 'C:\\' || :x", {{"x", "dati"}}), "C:\\dati");
    // An E'...' literal honours backslash escapes whatever the setting.
    EXPECT_EQ(db().scalar<QString>("SELECT E'it\\'s :no' || :x", {{"x", "!"}}), "it's :no!");
    db().exec("SET standard_conforming_strings = off");
    // After the change on the same connection a backslash escapes again, so two are needed to
    // obtain one.
    EXPECT_EQ(db().scalar<QString>("SELECT 'C:\\\\' || :x", {{"x", "dati"}}), "C:\\dati");
}

TEST(TokenizzatoreSql, ITokenRicompongonoIlTesto) {
    using sql::TipoToken;
    // In the first row $1 stays in Altro because a dollar tag cannot start with a digit. Prefixes
    // such as E and B belong to their literal, nested comments form one token, and an unclosed
    // literal or dollar body runs to the end of the text.
    struct Caso { const char* testo; QList<TipoToken> tipi; };
    const Caso casi[] = {
        {"a $1 $a1$x$a1$ :p::int", {TipoToken::Altro, TipoToken::CorpoDollaro, TipoToken::Altro,
                                     TipoToken::Segnaposto, TipoToken::Cast, TipoToken::Altro}},
        {"/* /* */ */x--y", {TipoToken::Commento, TipoToken::Altro, TipoToken::Commento}},
        {"E'\\'' e'' B'1' \"q\"\"\"", {TipoToken::Letterale, TipoToken::Altro, TipoToken::Letterale,
                                       TipoToken::Altro, TipoToken::Letterale, TipoToken::Altro,
                                       TipoToken::IdentificatoreCitato}},
        {"'non chiuso :x", {TipoToken::Letterale}},
        {"$$ non chiuso :x", {TipoToken::CorpoDollaro}},
    };
    for (const Caso& c : casi) {
        const QString testo = QString::fromUtf8(c.testo);
        QString ricomposto;
        QList<TipoToken> tipi;
        for (const sql::Token& t : sql::tokenizza(testo)) {
            // Joining the slices must rebuild the input exactly, which rules out gaps and overlaps
            // between tokens.
            ricomposto += testo.mid(t.inizio, t.lunghezza);
            tipi << t.tipo;
        }
        EXPECT_EQ(ricomposto, testo) << c.testo;
        EXPECT_EQ(tipi, c.tipi) << c.testo;
    }
    // The session decides whether a backslash escapes in '...'.
    EXPECT_EQ(sql::tokenizza(u"'\\' :x", {true, QChar()}).back().tipo, TipoToken::Segnaposto);
    // With false the backslash escapes the second quote, so the literal never closes and swallows
    // :x; with true that quote closes it.
    EXPECT_EQ(sql::tokenizza(u"'\\' :x", {false, QChar()}).back().tipo, TipoToken::Letterale);
}

TEST(Params, NomiSenzaDistinzioneMaiuscole) {
    Params p{{"Codice", "A"}};
    // Replaces the entry made as "Codice" instead of adding a second one, hence the size of 1.
    p.set("codice", "B");
    EXPECT_EQ(p.nominati().size(), 1u);
    EXPECT_EQ(p.valore("CODICE").toString(), "B");
    EXPECT_FALSE(p.contiene("altro"));
}
