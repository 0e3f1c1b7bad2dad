#include "stock/banco/DocumentoBanco.h"
#include "stock/scarichi/Scarichi.h"
#include "support/DbTest.h"
#include <gtest/gtest.h>

namespace {

namespace banco = documento_banco;

// The rules run on a discharge's own header and lines as the schema reads them.
class DocumentoBancoTest : public DbTest {
protected:
    RowSet testata() { return scarichi::testataNuova(db(), 2026); }
};

TEST_F(DocumentoBancoTest, LoScontoSulTotaleEIlPagato) {
    RowSet t = testata();
    const Decimal somma("200.00");
    EXPECT_EQ(banco::totaleDocumento(t, somma), somma);

    banco::impostaImporto(t, Decimal("-5"));
    EXPECT_EQ(banco::totaleDocumento(t, somma), Decimal("195.00"));
    // A typed percentage replaces the amount: only -10 % of 200 remains.
    banco::impostaPercentuale(t, Decimal(-10));
    EXPECT_EQ(banco::decimale(t.value(0, "sc_maggior_valuta_su_totale")), Decimal());
    EXPECT_EQ(banco::totaleDocumento(t, somma), Decimal("180.00"));
    // An amount typed after it keeps the percentage.
    banco::impostaImporto(t, Decimal("1.5"));
    EXPECT_EQ(banco::totaleDocumento(t, somma), Decimal("181.50"));

    EXPECT_FALSE(banco::risultaPagata(t));
    banco::pagata(t, Decimal("181.50"));
    EXPECT_TRUE(banco::risultaPagata(t));
    EXPECT_EQ(banco::decimale(t.value(0, "corrispettivo_pagato")), Decimal("181.50"));
    banco::nonPagata(t);
    EXPECT_FALSE(banco::risultaPagata(t));
    EXPECT_TRUE(t.value(0, "corrispettivo_pagato").isNull());

    // With no header nothing is written and the total is 0.
    RowSet vuota = scarichi::leggiTestata(db(), -1);
    banco::impostaPercentuale(vuota, Decimal(5));
    banco::pagata(vuota, somma);
    EXPECT_TRUE(vuota.isEmpty());
    EXPECT_EQ(banco::totaleDocumento(vuota, somma), Decimal());
}

TEST_F(DocumentoBancoTest, LeRigheNuoveSeguonoLUltimaEHannoGliScontiAZero) {
    const RowSet t = testata();
    RowSet righe = scarichi::leggiRighe(db(), -1);
    int massima = 7;
    const int a = banco::nuovaRiga(righe, t, "id_gestione_scarichi", massima);
    const int b = banco::nuovaRiga(righe, t, "id_gestione_scarichi", massima);
    EXPECT_EQ(massima, 9);
    EXPECT_EQ(righe.at(a, "numero_riga").asInteger(), 8);
    EXPECT_EQ(righe.at(b, "numero_riga").asInteger(), 9);
    EXPECT_EQ(righe.value(b, "id_gestione_scarichi"), t.value(0, "id_gestione_scarichi"));
    for (const char* s : {"sconto_1", "sconto_2", "sconto_3", "sconto_4"}) {
        EXPECT_EQ(banco::decimale(righe.value(a, s)), Decimal()) << s;
        EXPECT_FALSE(righe.value(a, s).isNull()) << s;
    }
    // A posted line whose discount was emptied gets 0 again; the others stay.
    righe.setValue(a, "sconto_2", QVariant());
    righe.setValue(a, "sconto_1", QVariant::fromValue(Decimal(10)));
    banco::completaSconti(righe, a);
    EXPECT_FALSE(righe.value(a, "sconto_2").isNull());
    EXPECT_EQ(banco::decimale(righe.value(a, "sconto_1")), Decimal(10));
}

}  // namespace
