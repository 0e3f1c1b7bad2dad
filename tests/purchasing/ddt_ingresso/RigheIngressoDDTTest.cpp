/*
 * Checks the row functions of ingresso_ddt directly against a test database, without a window. The
 * fixture tests start from the same seeded order and note. CaricaRighe yields a RowSet that
 * aggiungiOrdine and evadiRiga change in memory, along with a last row number the caller keeps.
 * The grouping tests instead write rows and movements with SQL and read back what
 * raggruppaPerArticolo computes. The rounding test at the end calls statoArticolo alone and needs
 * no fixture.
 */
#include "db/Errors.h"
#include "purchasing/ddt_ingresso/IngressoDDT.h"
#include "purchasing/ddt_ingresso/RigheIngressoDDT.h"
#include "support/DbTest.h"
#include <gtest/gtest.h>

namespace idd = ingresso_ddt;

namespace {

// Order 101 of F1: line 1 A1 6 (to fulfil), 2 a service, 3 A2 4, 4 A1
// fulfilled, 5 A1 cancelled. Note 500 of F1 with one row of 10 A1.
class RigheIngressoDDTTest : public DbTest {
protected:
    // The base set-up must come first because the script runs on db(). Within the script,
    // articles, subjects and causals precede the order and note rows that name them.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_stoccaggio) VALUES"
            "  ('M1', 'Magazzino uno', true);"
            "INSERT INTO causali (codice_causale, descrizione_causale, carico_scarico, attivo_passivo)"
            "  VALUES ('CAR', 'Carico da fornitore', 'C', 'P');"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore, soggetto_attivo)"
            "  VALUES ('F1', 'Fornitore Uno', true, true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
            "  bene_materiale, magazzino_destinazione) VALUES"
            "  ('A1', 'Vite M6', 'MP', 'PZ', true, 'M1'), ('A2', 'Dado M6', 'MP', 'PZ', true, 'M1'),"
            "  ('S1', 'Consulenza', 'MP', 'PZ', false, NULL);"
            "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto) VALUES (101, 'F1');"
            "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, codice_articolo,"
            "  descrizione_aggiuntiva, codice_unita_misura, quantita, prezzo_unitario, sconto1, stato_riga,"
            "  codice_articolo_fornitore) VALUES"
            "  (101, 1, 'A1', 'Vite M6 zincata', 'PZ', 6, 2.5, 10, 0, 'FV6'),"
            "  (101, 2, 'S1', 'Consulenza annuale', 'PZ', 1, 100, 0, 0, NULL),"
            "  (101, 3, 'A2', 'Dado M6', 'PZ', 4, 0.5, 0, 0, NULL),"
            "  (101, 4, 'A1', 'Vite M6 evasa', 'PZ', 2, 2.5, 0, 1, NULL),"
            "  (101, 5, 'A1', 'Vite M6 annullata', 'PZ', 3, 2.5, 0, 2, NULL);"
            "INSERT INTO ddt_ingresso (id_ddt_ingresso, codice_bolla, data_bolla, data_ricevimento, anno,"
            "  codice_soggetto, codice_causale, tipo_ingresso_materiali)"
            "  VALUES (500, 'B1', '2025-03-10', '2025-03-10 09:00', '2025', 'F1', 'CAR', 0);"
            "INSERT INTO ddt_ingresso_righe (id_ddt_ingresso, numero_riga, codice_articolo, descrizione_articolo,"
            "  quantita) VALUES (500, 1, 'A1', 'Vite', 10);");
    }
    RowSet righeNota() { return idd::CaricaRighe(db(), 500, "F1", "CAR"); }
};

// A dragged order adds its material lines in list order and reports the
// others; "Mostra Anche Evasi" brings the fulfilled line, never the cancelled one.
TEST_F(RigheIngressoDDTTest, OrdineTrascinatoAggiungeLeRigheMateriali) {
    // Note id 0 yields an empty row set, so the rows counted below come from the order alone.
    RowSet righe = idd::CaricaRighe(db(), 0, "F1", "CAR");
    // The last row number in use goes in and comes back updated: 0 here, 2 after two rows are
    // added.
    int ultimo = 0;
    const QStringList scartate = idd::aggiungiOrdine(righe, ultimo, idd::righeOrdineFornitore(db(), 101, false));
    EXPECT_EQ(scartate, QStringList{"S1 Consulenza annuale\n" + idd::MessaggioNonBeneMateriale});
    ASSERT_EQ(righe.rowCount(), 2);
    EXPECT_EQ(righe.at(0, "codice_articolo").asString(), "A1");
    EXPECT_EQ(righe.at(0, "descrizione_articolo").asString(), "Vite M6 zincata");
    EXPECT_EQ(righe.at(0, "quantita").asDecimal(), Decimal(6));
    EXPECT_EQ(righe.at(0, "sconto1").asDecimal(), Decimal(10));
    EXPECT_EQ(righe.at(0, "ordine_fornitore_numero_riga").asInteger(), 1);
    EXPECT_EQ(righe.at(0, "codice_articolo_fornitore").asString(), "FV6");
    // The order line names no warehouse; M1 comes from the article's own record.
    EXPECT_EQ(righe.at(0, "magazzino_destinazione").asString(), "M1");
    EXPECT_EQ(righe.at(1, "codice_articolo").asString(), "A2");
    EXPECT_EQ(righe.at(1, "numero_riga").asInteger(), 2);
    EXPECT_EQ(ultimo, 2);
    EXPECT_TRUE(idd::ordineGiaPresente(righe, 101));
    EXPECT_TRUE(idd::rigaOrdineGiaPresente(righe, 101, 3));
    EXPECT_FALSE(idd::rigaOrdineGiaPresente(righe, 101, 2));

    RowSet tutte = idd::CaricaRighe(db(), 0, "F1", "CAR");
    // The second row set is independent of the first, so its numbering restarts from 0.
    ultimo = 0;
    idd::aggiungiOrdine(tutte, ultimo, idd::righeOrdineFornitore(db(), 101, true));
    QStringList descrizioni;
    for (int i = 0; i < tutte.rowCount(); ++i) descrizioni << tutte.at(i, "descrizione_articolo").asString();
    EXPECT_EQ(descrizioni, (QStringList{"Vite M6 zincata", "Vite M6 evasa", "Dado M6"}));
}

// A row of 10 fulfilled by a line of 6: 6 linked and 4 unlinked; 12 and
// another article are refused with the rows as they were.
TEST_F(RigheIngressoDDTTest, EvasioneDiUnaRigaConUnaRigaOrdinePiuPiccola) {
    RowSet righe = righeNota();
    // The note already holds row 1, so the remainder split off below takes number 2.
    int ultimo = 1;
    const RowSet ordine = idd::righeOrdineFornitore(db(), 101, false);
    ASSERT_EQ(ordine.at(0, "numero_riga").asInteger(), 1);
    // With 6 on the order line and 10 on the row, the order line sets the limit.
    EXPECT_EQ(idd::quantitaDaEvadere(ordine.value(0, "quantita"), righe.value(0, "quantita")), Decimal(6));

    try {
        idd::evadiRiga(righe, ultimo, 0, ordine, 0, Decimal(12));
        // Reached only if nothing was thrown; FAIL records the failure and leaves the test.
        FAIL() << "12 accepted";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), idd::MessaggioQuantitaMaggiore);
    }
    const int dado = 1;   // ordered by article: A1, A2, S1
    ASSERT_EQ(ordine.at(dado, "codice_articolo").asString(), "A2");
    try {
        // 4 fits both the order line of 4 and the row of 10, so only the article mismatch can
        // cause this refusal.
        idd::evadiRiga(righe, ultimo, 0, ordine, dado, Decimal(4));
        FAIL() << "another article accepted";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), idd::MessaggioArticoloNonCorrispondente);
    }
    EXPECT_EQ(righe.rowCount(), 1);
    // A refusal has to come before the first write to the row; otherwise a later save could store
    // a half-made change.
    EXPECT_FALSE(righe.hasPendingUpdates());

    idd::evadiRiga(righe, ultimo, 0, ordine, 0, Decimal(6));
    ASSERT_EQ(righe.rowCount(), 2);
    EXPECT_EQ(righe.at(0, "quantita").asDecimal(), Decimal(6));
    EXPECT_EQ(righe.at(0, "id_ordine_fornitore").asInteger(), 101);
    EXPECT_EQ(righe.at(0, "ordine_fornitore_numero_riga").asInteger(), 1);
    // The seeded row had no price, so 2.5 can only come from the order line.
    EXPECT_EQ(righe.at(0, "prezzo_unitario").asDecimal(), Decimal("2.5"));
    EXPECT_EQ(righe.at(1, "quantita").asDecimal(), Decimal(4));
    EXPECT_EQ(righe.at(1, "numero_riga").asInteger(), 2);
    // The remainder is described from the article's record, not with the original row's "Vite" or
    // the order's "Vite M6 zincata".
    EXPECT_EQ(righe.at(1, "descrizione_articolo").asString(), "Vite M6");
    for (const char* c : {"id_ordine_fornitore", "ordine_fornitore_numero_riga", "prezzo_unitario", "sconto1"})
        EXPECT_TRUE(righe.value(1, c).isNull()) << c;
}

// "Raggruppa Per Articolo" on a note of 10: the state from the received
// quantity and whether the note is closed; a multiplier of 5 turns 2 stock
// units into 10 of the note's.
TEST_F(RigheIngressoDDTTest, RaggruppaPerArticoloStato) {
    db().execScript(
        "INSERT INTO unita_misura (codice_unita_misura, nome_unita_misura, codice_grandezza,"
        "  coefficiente_di_conversione) VALUES ('CF', 'Confezione', 'NUMERO', 1);"
        "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
        "  codice_um_moltiplicatore, moltiplicatore_di_misura) VALUES ('A5', 'Rondella', 'MP', 'PZ', 'CF', 5);");
    // The received quantity is in stock units and kept as text so that Decimal parses it exactly;
    // an empty state means none applies.
    struct Caso {
        const char* articolo;
        const char* ricevuta;
        bool chiusa;
        const char* stato;
    };
    // 8 of 10 is a negative discordance only once the note is closed, since an open note can still
    // receive the rest. 12 of 10 is already positive while open.
    for (const Caso& c : {Caso{"A1", "10", false, "Ingresso Corretto"}, Caso{"A1", "8", true, "Discordanza Negativa"},
                          Caso{"A1", "8", false, ""}, Caso{"A1", "12", false, "Discordanza Positiva"},
                          Caso{"A5", "2", true, "Ingresso Corretto"}}) {
        // The cases share one database, so leftover movements would add to the next case's
        // received quantity.
        db().exec("DELETE FROM movimenti_magazzino");
        db().exec("UPDATE ddt_ingresso_righe SET codice_articolo = :articolo", {{"articolo", c.articolo}});
        db().exec("UPDATE ddt_ingresso SET bolla_chiusa = :chiusa", {{"chiusa", c.chiusa}});
        // The two AI00 movements cancel out (10 - 10), leaving the M1 movement as the net received
        // quantity.
        db().exec("INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento,"
                  "  id_ddt_ingresso) VALUES (:articolo, 'AI00', 10, 500), (:articolo, 'AI00', -10, 500),"
                  "  (:articolo, 'M1', :ricevuta, 500)",
                  {{"articolo", c.articolo}, {"ricevuta", QVariant::fromValue(Decimal(c.ricevuta))}});
        const RowSet g = idd::raggruppaPerArticolo(db(), 500);
        ASSERT_EQ(g.rowCount(), 1);
        EXPECT_EQ(idd::nomeStatoArticolo(g.value(0, "stato")), c.stato) << c.articolo << " " << c.ricevuta;
        // Three movements exist but one package is counted: the AI00 pair does not count.
        EXPECT_EQ(g.at(0, "colli").asInteger(), 1);
        // The received quantity stays in stock units: for A5 it is 2, although the state compares
        // 2 x 5 = 10 with the note.
        EXPECT_EQ(g.at(0, "ingressata_std").asDecimal(), Decimal(c.ricevuta));
    }
}

// Two revisions of one article are two groups, each with its own received
// quantity and packages; a row and a movement without revision meet.
TEST_F(RigheIngressoDDTTest, RaggruppaPerArticoloERevisione) {
    // Row 3 stores its missing revision as -1 and its movement as NULL; both must land in the same
    // group. Revision 1 receives 6 + 4 = 10 in two movements, hence two packages.
    db().execScript(
        "UPDATE ddt_ingresso_righe SET revisione_articolo = 1;"
        "INSERT INTO ddt_ingresso_righe (id_ddt_ingresso, numero_riga, codice_articolo, revisione_articolo,"
        "  quantita) VALUES (500, 2, 'A1', 2, 4), (500, 3, 'A1', -1, 3);"
        "INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, codice_magazzino,"
        "  quantita_movimento, id_ddt_ingresso) VALUES"
        "  ('A1', 1, 'M1', 6, 500), ('A1', 1, 'M1', 4, 500), ('A1', 2, 'M1', 4, 500), ('A1', NULL, 'M1', 1, 500);");
    const RowSet g = idd::raggruppaPerArticolo(db(), 500);
    ASSERT_EQ(g.rowCount(), 3);
    struct Atteso { QVariant revisione; int qtaDDT; int ricevuta; int colli; const char* stato; };
    // Groups are compared by position, so the order matters too: revisions ascending, the one
    // without revision last. That group has 1 of 3 received on an open note and therefore no
    // state.
    const Atteso attesi[] = {{1, 10, 10, 2, "Ingresso Corretto"},
                             {2, 4, 4, 1, "Ingresso Corretto"},
                             {QVariant(), 3, 1, 1, ""}};
    for (int i = 0; i < 3; ++i) {
        const Atteso& a = attesi[i];
        EXPECT_EQ(g.value(i, "revisione_articolo").isNull(), a.revisione.isNull()) << i;
        // The number is read only where a revision is expected; for the last group the null check
        // above is the whole comparison.
        if (!a.revisione.isNull()) {
            EXPECT_EQ(g.at(i, "revisione_articolo").asInteger(), a.revisione.toInt()) << i;
        }
        EXPECT_EQ(g.at(i, "qta_ddt").asDecimal(), Decimal(a.qtaDDT)) << i;
        EXPECT_EQ(g.at(i, "ingressata_std").asDecimal(), Decimal(a.ricevuta)) << i;
        EXPECT_EQ(g.at(i, "colli").asInteger(), a.colli) << i;
        EXPECT_EQ(idd::nomeStatoArticolo(g.value(i, "stato")), a.stato) << i;
    }
}

TEST(StatoRaggruppamentoArticolo, ArrotondaAlPariPrimaDiConfrontare) {
    // The note's quantity comes first, then the received one. 10.5 rounds to the even 10 and
    // matches; rounding halves up would give 11 and a discordance.
    EXPECT_EQ(idd::statoArticolo(Decimal("10.5"), Decimal("10"), true), idd::IngressoCorretto);
    // 11.5 rounds to the even 12, which exceeds the 11 received on a closed note.
    EXPECT_EQ(idd::statoArticolo(Decimal("11.5"), Decimal("11"), true), idd::DiscordanzaNegativa);
}

}  // namespace
