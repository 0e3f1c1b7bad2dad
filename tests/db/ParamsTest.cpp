#include "db/Params.h"
#include <gtest/gtest.h>

TEST(PreparaSql, SegnapostiSoloFuoriDaLetteraliECommenti) {
    struct Caso { const char* sql; const char* atteso; QStringList nomi; };
    const Caso casi[] = {
        {"SELECT * FROM t WHERE a = :a AND b = :B AND c = :a", "SELECT * FROM t WHERE a = $1 AND b = $2 AND c = $1",
         {"a", "B"}},
        {"SELECT ':x', \":y\", :z::int", "SELECT ':x', \":y\", $1::int", {"z"}},
        {"SELECT 'it\\'s :no', :si", "SELECT 'it\\'s :no', $1", {"si"}},
        {"SELECT 'l''altro :no' || :si", "SELECT 'l''altro :no' || $1", {"si"}},
        {"SELECT 1 -- :commento\n, :dopo", "SELECT 1 -- :commento\n, $1", {"dopo"}},
        {"SELECT /* :c */ :d", "SELECT /* :c */ $1", {"d"}},
        {"SELECT $$ :dentro $$, $f$ :x $f$, :fuori", "SELECT $$ :dentro $$, $f$ :x $f$, $1", {"fuori"}},
        {"UPDATE t SET x = :x WHERE k = :OLD_k", "UPDATE t SET x = $1 WHERE k = $2", {"x", "OLD_k"}},
        {"SELECT a[1:2], now()::date", "SELECT a[1:2], now()::date", {}},
    };
    for (const auto& c : casi) {
        const SqlPreparato p = preparaSql(c.sql);
        EXPECT_EQ(p.testo, QString(c.atteso)) << c.sql;
        EXPECT_EQ(p.nomi, c.nomi) << c.sql;
    }
}

TEST(Params, NomiSenzaDistinzioneMaiuscole) {
    Params p{{"Codice", "A"}};
    p.set("codice", "B");
    EXPECT_EQ(p.nominati().size(), 1u);
    EXPECT_EQ(p.valore("CODICE").toString(), "B");
    EXPECT_FALSE(p.contiene("altro"));
}
