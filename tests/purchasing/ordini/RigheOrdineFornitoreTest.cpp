/*
 * Checks the functions that build and price supplier order lines, run on in-memory order data over
 * a seeded test database. The fixture seeds articles, brands, supplier rows and price breaks, and
 * its helper makes a fresh order for one supplier. Tests then add a line, choose its article, and
 * where needed its brand or quantity, and read the line's columns back. The steps build on each
 * other: the header needs supplier and delivery date before a line is added, and the line needs
 * its article before a brand or quantity can find supplier data.
 */
#include "db/Errors.h"
#include "purchasing/ordini/RigheOrdineFornitore.h"
#include "support/DbTest.h"
#include <gtest/gtest.h>

namespace of = ordini_fornitore;
namespace rof = righe_ordine_fornitore;

namespace {

class RigheOrdineFornitoreTest : public DbTest {
protected:
    // A1's revisions go in as 0, 2, 1, so the highest is neither the first nor the last row. A2
    // has no bill of materials and no supplier row, and brand CY belongs to A1 but not to F1,
    // which gives the fallback cases their data. F1's price breaks exist for ND alone.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_unita_misura) VALUES"
            "  ('A1', 'Vite M6', 'PZ'), ('A2', 'Dado M6', 'PZ');"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore, soggetto_attivo)"
            "  VALUES ('F1', 'Fornitore Uno', true, true), ('F2', 'Fornitore Due', true, true);"
            "INSERT INTO unita_misura (codice_unita_misura) VALUES ('SC'), ('CF');"
            "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES"
            "  (1, 'A1', 0), (2, 'A1', 2), (3, 'A1', 1);"
            "INSERT INTO marche_articoli (codice_marca, nome_marca) VALUES ('BX', 'Bix'),"
            "  ('CY', 'Cyo');"
            "INSERT INTO marche_x_articolo (codice_marca, codice_articolo, codice_costruttore) VALUES"
            "  ('ND', 'A1', NULL), ('BX', 'A1', 'BX-600'), ('CY', 'A1', 'CY-6');"
            // F1 sells A1 under two brands, BX principal, in boxes; F2 under ND.
            "INSERT INTO articoli_x_fornitore (codice_articolo, codice_soggetto, codice_marca,"
            "  codice_articolo_fornitore, descrizione_articolo_fornitore, codice_unita_misura_acquisto,"
            "  codice_um_moltiplicatore, principale) VALUES"
            "  ('A1', 'F1', 'ND', 'F1-ND', '', NULL, NULL, false),"
            "  ('A1', 'F1', 'BX', 'F1-BX', 'Vite zincata', 'SC', 'CF', true),"
            "  ('A1', 'F2', 'ND', 'F2-ND', 'Vite F2', NULL, 'CF', false);"
            "INSERT INTO listini_x_articoli_fornitore (codice_articolo, codice_soggetto, codice_marca, quantita_da,"
            "  prezzo_fornitore, sconto_fornitore) VALUES"
            "  ('A1', 'F1', 'ND', 1, 2.5, 12.34567), ('A1', 'F1', 'ND', 100, 2.1, 20);");
    }

    // Supplier and delivery date are written after nuovo has filled the header. Passing a null
    // QVariant as the date gives an order that cannot take lines yet.
    DatiOrdineFornitore ordine(const QString& fornitore, const QVariant& consegna = QDate(2025, 4, 1)) {
        DatiOrdineFornitore d;
        of::nuovo(db(), d, QDate(2025, 3, 10));
        d.testata.setValue(0, "codice_soggetto", fornitore);
        d.testata.setValue(0, "data_consegna_prevista", consegna);
        return d;
    }
    QString testo(const DatiOrdineFornitore& d, const char* colonna, int riga = 0) {
        return d.righe.at(riga, colonna).asString();
    }
};

TEST_F(RigheOrdineFornitoreTest, NuovaRigaChiedeLaDataDiConsegna) {
    DatiOrdineFornitore d = ordine("F1", QVariant());
    // A plain try block is used because the message is checked as well as the type. ADD_FAILURE
    // does not leave the test, so the row count below is checked on either path.
    try {
        rof::nuovaRiga(d, QDateTime::currentDateTime());
        ADD_FAILURE() << "riga aggiunta";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), "Inserire la data di consegna Prevista");
    }
    EXPECT_TRUE(d.righe.isEmpty());
}

// An article chosen for F1: quantity 1, highest revision, brand ND, the data of
// the principal row (BX): its unit of purchase, its supplier description; the
// price and discount of F1's break for one piece.
TEST_F(RigheOrdineFornitoreTest, ArticoloSceltoDallaRigaPrincipaleDelFornitore) {
    DatiOrdineFornitore d = ordine("F1");
    // With 4 as the last number used, the new line must become 5, and its rif_riga equals its own
    // number.
    d.UltimoNumeroRiga = 4;
    const int r = rof::nuovaRiga(d, QDateTime(QDate(2025, 3, 10), QTime(8, 0)));
    // Rule 2 joins the article's and the supplier's descriptions with the separator, giving "Vite
    // M6 - Vite zincata".
    rof::ImpostaArticoloRiga(db(), d, r, "A1", {2, " - "});
    rof::postaRiga(d, r);
    EXPECT_EQ(d.righe.at(r, "quantita").asDecimal(), Decimal(1));
    EXPECT_EQ(d.righe.at(r, "revisione_articolo").asInteger(), 2);
    EXPECT_EQ(testo(d, "codice_marca"), "ND");
    EXPECT_EQ(testo(d, "codice_unita_misura"), "SC");
    EXPECT_EQ(testo(d, "codice_articolo_fornitore"), "F1-BX");
    EXPECT_EQ(testo(d, "descrizione_aggiuntiva"), "Vite M6 - Vite zincata");
    EXPECT_EQ(d.righe.at(r, "stato_riga").asInteger(), 9);
    EXPECT_EQ(d.righe.at(r, "data_consegna_prevista").asDate(), QDate(2025, 4, 1));
    EXPECT_EQ(d.righe.at(r, "numero_riga").asInteger(), 5);
    EXPECT_EQ(d.righe.at(r, "rif_riga").asInteger(), 5);
    // The principal row BX has no price list, so 2.5 comes from the ND break starting at 1. The
    // seeded discount 12.34567 is held to four decimals, hence 12.3457.
    EXPECT_EQ(d.righe.at(r, "prezzo_unitario").asDecimal(), Decimal("2.5"));
    EXPECT_EQ(d.righe.at(r, "sconto1").asDecimal(), Decimal("12.3457"));

    // An article without bill of materials nor supplier row: its own data, empty brand data.
    const int r2 = rof::nuovaRiga(d, QDateTime::currentDateTime());
    // The quantity is set before the article, and the 7 must survive: choosing an article does not
    // overwrite a quantity already there.
    d.righe.setValue(r2, "quantita", 7);
    rof::ImpostaArticoloRiga(db(), d, r2, "A2", {2, " - "});
    EXPECT_EQ(d.righe.at(r2, "quantita").asDecimal(), Decimal(7));
    EXPECT_TRUE(d.righe.value(r2, "revisione_articolo").isNull());
    EXPECT_EQ(testo(d, "codice_unita_misura", r2), "PZ");
    // With no supplier description the separator is left out too, although the rule is again 2.
    EXPECT_EQ(testo(d, "descrizione_aggiuntiva", r2), "Dado M6");
    EXPECT_TRUE(d.righe.value(r2, "codice_articolo_fornitore").isNull());
    EXPECT_TRUE(d.righe.value(r2, "prezzo_unitario").isNull());
}

// A picked brand takes only its own row of the order's supplier; without one,
// that brand's name and part number and no supplier code.
TEST_F(RigheOrdineFornitoreTest, MarcaSceltaPrendeSoloLaSuaRiga) {
    DatiOrdineFornitore d = ordine("F1");
    const int r = rof::nuovaRiga(d, QDateTime::currentDateTime());
    rof::ImpostaArticoloRiga(db(), d, r, "A1", {});
    rof::ImpostaMarcaRiga(db(), d, r, "A1", "BX", {});
    EXPECT_EQ(testo(d, "nome_marca"), "Bix");
    EXPECT_EQ(testo(d, "codice_costruttore"), "BX-600");
    EXPECT_EQ(testo(d, "codice_articolo_fornitore"), "F1-BX");
    // Going from BX to CY must clear what BX left behind. F1 has no CY row, so the supplier code
    // becomes null and the unit returns from SC to the article's own PZ.
    rof::ImpostaMarcaRiga(db(), d, r, "A1", "CY", {});
    EXPECT_EQ(testo(d, "codice_marca"), "CY");
    EXPECT_EQ(testo(d, "nome_marca"), "Cyo");
    EXPECT_EQ(testo(d, "codice_costruttore"), "CY-6");
    EXPECT_TRUE(d.righe.value(r, "codice_articolo_fornitore").isNull());
    EXPECT_EQ(testo(d, "descrizione_aggiuntiva"), "Vite M6");
    EXPECT_EQ(testo(d, "codice_unita_misura"), "PZ");
}

// Rule 0 takes the article's description and ignores the supplier's. Rule 1 takes the supplier's,
// and rule 2 joins both; each falls back to the article's description alone when the supplier's is
// empty, so a line is not left without text or with a dangling separator.
TEST_F(RigheOrdineFornitoreTest, ComponiDescrizioneSecondoLaRegola) {
    struct Caso {
        int tipo;
        const char* fornitore;
        const char* attesa;
    };
    const Caso casi[] = {{0, "Vite F", "Vite M6"}, {1, "Vite F", "Vite F"},   {1, "", "Vite M6"},
                         {2, "Vite F", "Vite M6 / Vite F"}, {2, "", "Vite M6"}};
    for (const Caso& c : casi)
        EXPECT_EQ(rof::ComponiDescrizione({c.tipo, " / "}, "Vite M6", c.fornitore), c.attesa) << c.tipo;
}

// The typed quantity takes the highest break not above it; below the lowest
// break price and discount stay.
TEST_F(RigheOrdineFornitoreTest, PrezzoDalloScaglioneDelFornitore) {
    DatiOrdineFornitore d = ordine("F1");
    const int r = rof::nuovaRiga(d, QDateTime::currentDateTime());
    rof::ImpostaArticoloRiga(db(), d, r, "A1", {});
    // F1's ND breaks start at 1 (2.5) and 100 (2.1), so 50 still belongs to the first.
    rof::impostaQuantita(db(), d, r, 50);
    EXPECT_EQ(d.righe.at(r, "prezzo_unitario").asDecimal(), Decimal("2.5"));
    // Comparing the text form also fixes how the rounded discount is written, with four decimals
    // and no trailing digits.
    EXPECT_EQ(d.righe.at(r, "sconto1").asDecimal().toString(), "12.3457");
    EXPECT_EQ(d.righe.at(r, "quantita").asDecimal(), Decimal(50));
    // A break's starting quantity is part of it: exactly 100 already gets 2.1.
    rof::impostaQuantita(db(), d, r, 100);
    EXPECT_EQ(d.righe.at(r, "prezzo_unitario").asDecimal(), Decimal("2.1"));
    // 0.5 is below the lowest break, so the line keeps 2.1 and 20 from the previous step while the
    // quantity itself is still stored.
    rof::impostaQuantita(db(), d, r, QVariant::fromValue(Decimal("0.5")));
    EXPECT_EQ(d.righe.at(r, "prezzo_unitario").asDecimal(), Decimal("2.1"));
    EXPECT_EQ(d.righe.at(r, "sconto1").asDecimal(), Decimal(20));
    EXPECT_EQ(d.righe.at(r, "quantita").asDecimal(), Decimal("0.5"));
    // 0.5 × 2.1 = 1.05, less 20% = 0.84.
    EXPECT_EQ(of::subTotale(d.righe.value(r, "quantita"), d.righe.value(r, "prezzo_unitario"),
                            d.righe.value(r, "sconto1")),
              Decimal("0.84"));
}

}  // namespace
