/*
 * Exercises the saving, validation, deletion, totals and order fulfilment of warehouse discharge
 * documents against a real database. Tests that need a document build it in memory with
 * documento(), write it with salva(), and then read back movements, order lines and headers to see
 * what the save or delete did. The header and rows under edit live in two members, so a test reads
 * them again with leggiTestata and leggiRighe when it needs the stored state. The later tests open
 * further connections and hold a lock on one of them, to check that a concurrent save, shipment or
 * invoice is waited for and that a stale or invoiced discharge is refused without writing
 * anything.
 */
#include "db/Errors.h"
#include "db/KvaUtilsPuri.h"
#include "stock/scarichi/Scarichi.h"
#include "support/SessioneInAttesa.h"
#include "support/DbTest.h"
#include <gtest/gtest.h>
#include <thread>

namespace {

// Warehouse M1; articles A1..A3 (untraced, default warehouse M1), T1 traced
// by lot, S1 traced with serials; customer C1 with order 70, one open line of
// 10 × A1 at 5.00.
class ScarichiTest : public DbTest {
protected:
    // The base class setup runs first because the inserts need its connection. The order line also
    // carries a first discount of 10, and the compaction test depends on it: its extra lines
    // repeat price 5 and discount 10 to count as the same line. Changing the seed therefore
    // changes the expected strings of many tests, such as "1:6:0 2:4:1", which is 10 split into 6
    // and 4.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_stoccaggio) VALUES ('M1', 'Banco', "
            "true);"
            "INSERT INTO classi_articolo (codice_classe_articolo, nome_classe_articolo, id_tipo_classe_articolo,"
            "  genera_sn, tracciabile) VALUES ('SNC', 'Seriali', 0, true, true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
            "  magazzino_destinazione, tracciabile) VALUES ('A1', 'Vite', 'MP', 'PZ', 'M1', false),"
            "  ('A2', 'Dado', 'MP', 'PZ', 'M1', false), ('A3', 'Rondella', 'MP', 'PZ', 'M1', false),"
            "  ('T1', 'Barra', 'MP', 'PZ', 'M1', true), ('S1', 'Motore', 'SNC', 'PZ', 'M1', true);"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente) VALUES ('C1', 'Rossi', true);"
            "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto) VALUES (70, 'C1');"
            "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,"
            "  descrizione_riga, codice_unita_misura, quantita, prezzo_unitario, sconto_1)"
            "  VALUES (70, 1, 1, 'A1', 'Vite', 'PZ', 10, 5, 10);");
    }

    // A new document with rows (article, quantity, price, order line or 0).
    struct Riga {
        const char* articolo;
        // Quantities and prices are kept as text so that Decimal parses them exactly, with no
        // detour through a binary floating-point literal.
        const char* quantita;
        const char* prezzo;
        // Zero means that the row fulfils no order; documento() then leaves both order columns of
        // the row unset, so rigaOrdine matters only when ordine is not zero.
        int ordine = 0;
        int rigaOrdine = 0;
    };
    // Replaces both members, so whatever an earlier call or loop pass left in them is gone.
    // Nothing reaches the database here; that happens in salva(). The parameter hides the member
    // of the same name, hence the explicit this-> on each use of the member.
    void documento(const QList<Riga>& righe) {
        testata = scarichi::testataNuova(db(), 2026);
        // Asking for the rows of document -1 yields a set with no rows but with the columns that
        // the setValue calls below fill in.
        this->righe = scarichi::leggiRighe(db(), -1);
        int n = 0;
        for (const Riga& r : righe) {
            const int i = this->righe.appendRow();
            this->righe.setValue(i, "id_gestione_scarichi", 999999999);
            this->righe.setValue(i, "numero_riga", ++n);
            this->righe.setValue(i, "codice_articolo", r.articolo);
            this->righe.setValue(i, "codice_magazzino", "M1");
            this->righe.setValue(i, "quantita", QVariant::fromValue(Decimal(r.quantita)));
            this->righe.setValue(i, "prezzo_unitario", QVariant::fromValue(Decimal(r.prezzo)));
            // The four discounts are set to an explicit zero. An order line's own discount is not
            // copied either: 4 pieces at 5.00 against order 70 are worth 20 here, although that
            // line has a 10% discount.
            for (const char* s : {"sconto_1", "sconto_2", "sconto_3", "sconto_4"})
                this->righe.setValue(i, s, QVariant::fromValue(Decimal()));
            if (r.ordine) {
                this->righe.setValue(i, "id_ordine_cliente", r.ordine);
                this->righe.setValue(i, "numero_riga_ordine", r.rigaOrdine);
            }
        }
    }
    // Saves the two members and then accepts their pending edits, so that oldValue() afterwards
    // gives the values just saved, which the delete tests pass on as key and version. If the save
    // throws, neither commitUpdates runs and the exception reaches the test with the edits still
    // pending.
    int salva() {
        const int id = scarichi::salva(db(), testata, righe);
        testata.commitUpdates();
        righe.commitUpdates();
        return id;
    }
    // "line:quantity:state" of order 70.
    std::string righeOrdine() {
        const RowSet rs = db().query("SELECT numero_riga, quantita, stato_riga FROM ordini_clienti_righe"
                                     " WHERE id_ordine_cliente = 70 ORDER BY numero_riga");
        QStringList out;
        for (int i = 0; i < rs.rowCount(); ++i)
            out << rs.at(i, "numero_riga").asString() + ":" + rs.at(i, "quantita").asDecimal().normalized().toString() +
                       ":" + rs.at(i, "stato_riga").asString();
        return out.join(' ').toStdString();
    }

    // A stored invoice of C1 numbered `numero`, and the order line it bills
    // linked to it, as the invoicing links the lines it bills.
    int fatturaRiga(Connection& c, int numero, int ordine, int rigaOrdine) {
        // The invoice itself is inserted through db(), even when `c` is another station's
        // connection. Outside a transaction it is stored at once, whereas the link to the order
        // line below belongs to whatever transaction `c` has open and stays invisible to others
        // until that one commits.
        const int fattura = db().scalar<int>(
            "INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno, data_fattura, codice_soggetto,"
            " imponibile, iva, totale) VALUES (nextval('id_fattura_vendita_seq'), :numero, 2026, '2026-03-31', 'C1',"
            " 20, 4.40, 24.40) RETURNING id_fattura_vendita",
            {{"numero", numero}});
        // Locks the order before touching its line. With a transaction open on `c`, the lock lasts
        // until that transaction ends, and this is what makes a competing save or delete wait.
        // Without one, it is released as soon as the statement finishes.
        c.query("SELECT 1 FROM ordini_clienti WHERE id_ordine_cliente = :o FOR UPDATE", {{"o", ordine}});
        c.exec("UPDATE ordini_clienti_righe SET id_fattura_vendita = :f WHERE id_ordine_cliente = :o"
               " AND numero_riga = :r",
               {{"f", fattura}, {"o", ordine}, {"r", rigaOrdine}});
        return fattura;
    }
    // Every order, order line, movement and document as text: what a refused
    // command leaves as it was.
    std::string impronta() {
        // Each table is aggregated in the order of its rows' text, so the result does not depend
        // on where PostgreSQL physically keeps the rows; an update may move a row without changing
        // what it says. An empty table aggregates to NULL, which concat_ws skips. Comparing two of
        // these texts shows any changed column, including ones that no test names.
        return db().scalar<QString>(
            "SELECT concat_ws('|',"
            " (SELECT string_agg(CAST(t AS text), ';' ORDER BY CAST(t AS text)) FROM ordini_clienti t),"
            " (SELECT string_agg(CAST(t AS text), ';' ORDER BY CAST(t AS text)) FROM ordini_clienti_righe t),"
            " (SELECT string_agg(CAST(t AS text), ';' ORDER BY CAST(t AS text)) FROM movimenti_magazzino t),"
            " (SELECT string_agg(CAST(t AS text), ';' ORDER BY CAST(t AS text)) FROM movimenti_interni t),"
            " (SELECT string_agg(CAST(t AS text), ';' ORDER BY CAST(t AS text)) FROM acq_custom.gestione_scarichi t),"
            " (SELECT string_agg(CAST(t AS text), ';' ORDER BY CAST(t AS text))"
            "   FROM acq_custom.gestione_scarichi_righe t))")
            .toStdString();
    }

    // One document's header and its movements as text.
    std::string improntaScarico(int id) {
        // Movements are found through the movement header that the document currently names. A
        // save that rewrote them under a new header would change this text even if articles and
        // quantities stayed the same, so an equal text means that the document was not saved
        // again.
        return db().scalar<QString>(
            "SELECT concat_ws('|', (SELECT CAST(t AS text) FROM acq_custom.gestione_scarichi t"
            "  WHERE id_gestione_scarichi = :id),"
            " (SELECT string_agg(CAST(m AS text), ';' ORDER BY CAST(m AS text)) FROM movimenti_magazzino m"
            "  JOIN acq_custom.gestione_scarichi t USING (id_movimento_interno)"
            "  WHERE t.id_gestione_scarichi = :id))",
            {{"id", id}})
            .toStdString();
    }

    // The header of the document being edited, one row at index 0. It also carries the version
    // that saves and deletes compare with the stored one, so a test that wants to be accepted
    // after another write has to read it again.
    RowSet testata;
    RowSet righe;
};

// Builds the whole refusal text with the invoice number in place of %1. The tests compare it for
// equality, so that a refusal for another reason, or one naming another invoice, does not pass.
std::string scaricoFatturato(int numero) {
    return QStringLiteral("Impossibile annullare/modificare lo scarico perchè già fatturato con la fattura N°%1")
        .arg(numero)
        .toStdString();
}

// The same price rules exist twice, as database functions and as program code, and a difference
// between them would show different amounts for one document. The test feeds both sides the same
// inputs and demands equal results instead of listing expected values.
TEST_F(ScarichiTest, FunzioniDelServerComeLeRegoleDelProgramma) {
    struct Caso {
        const char* prezzo;
        const char* s1;
        const char* s2;
        const char* s3;
        const char* s4;
    };
    // The inputs sit on the edges: a zero between two discounts, prices such as 0.00005 and
    // 0.00015 that fall halfway at the fourth decimal, 99.995 halfway at the second, a negative
    // price, a negative discount and a discount of 100.
    const Caso casi[] = {{"10", "10", "5", "0", "20"},       {"1.23456", "0", "0", "0", "0"},
                         {"0.00005", "0", "0", "0", "0"},    {"0.00015", "0", "0", "0", "0"},
                         {"12.3456", "33.333", "7.5", "1", "0.5"}, {"-1.2345", "12.5", "0", "0", "0"},
                         {"99.995", "0", "0", "0", "-10"},   {"1000", "100", "0", "0", "0"}};
    for (const Caso& c : casi) {
        const Decimal atteso = KvaUtils::ApplyCascadeDiscounts(Decimal(c.prezzo), Decimal(c.s1), Decimal(c.s2),
                                                               Decimal(c.s3), Decimal(c.s4));
        // The values are bound as text and cast to numeric in the statement, so that the server
        // calculates on the same exact decimals as the program side.
        const Decimal server = db().query("SELECT get_prezzo_scontato(CAST(:p AS numeric), CAST(:a AS numeric),"
                                          " CAST(:b AS numeric), CAST(:c AS numeric), CAST(:d AS numeric)) AS v",
                                          {{"p", c.prezzo}, {"a", c.s1}, {"b", c.s2}, {"c", c.s3}, {"d", c.s4}})
                                     .at(0, "v")
                                     .asDecimal();
        EXPECT_EQ(server, atteso) << c.prezzo << " " << c.s1 << " " << c.s2;
        const Decimal arrotondato =
            db().query("SELECT arrotondamentomatematico(CAST(:p AS numeric)) AS v", {{"p", c.prezzo}})
                .at(0, "v")
                .asDecimal();
        EXPECT_EQ(arrotondato, RoundTo2Decimals(Decimal(c.prezzo))) << c.prezzo;
    }
    // Nulls have no counterpart in the comparison above, so they are checked on their own. A null
    // price gives a null result, while a null discount counts as none: 10 with only a second
    // discount of 50 gives 5.
    EXPECT_TRUE(db().query("SELECT get_prezzo_scontato(NULL, 1, 2, 3, 4) AS v").at(0, "v").isNull());
    EXPECT_EQ(db().query("SELECT get_prezzo_scontato(10, NULL, 50, NULL, NULL) AS v").at(0, "v").asDecimal(),
              Decimal(5));
}

TEST_F(ScarichiTest, CompattaRigheOrdiniUnisceLeAperteDellaStessaRiga) {
    db().execScript(
        "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo, quantita,"
        "  prezzo_unitario, sconto_1, stato_riga) VALUES"
        "  (70, 2, 1, 'A1', 4, 5.00, 10, 0),"   // same as line 1: merged into it
        "  (70, 3, 1, 'A1', 5, 5, 10, 1),"      // fulfilled: stays
        "  (70, 5, 2, 'A1', 1, 5, 10, 0),"      // another rif_riga: stays
        "  (70, 6, 1, 'A1', 3, 5, 10, 0);"      // merged into line 1
        "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto) VALUES (71, 'C1');"
        "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo, quantita,"
        "  prezzo_unitario, stato_riga) VALUES (71, 3, 1, 'A2', 1, 1, 0), (71, 1, 1, 'A2', 2, 1, 0);");
    db().query("SELECT compatta_righe_ordini()");
    EXPECT_EQ(righeOrdine(), "1:17:0 3:5:1 5:1:0");
    const RowSet altro =
        db().query("SELECT numero_riga, quantita FROM ordini_clienti_righe WHERE id_ordine_cliente = 71");
    ASSERT_EQ(altro.rowCount(), 1);
    EXPECT_EQ(altro.at(0, "numero_riga").asInteger(), 1);
    EXPECT_EQ(altro.at(0, "quantita").asDecimal(), Decimal(3));
}

TEST_F(ScarichiTest, TotaliEScontiDellaRiga) {
    using scarichi::totaleRiga;
    const auto d = [](const char* t) { return QVariant::fromValue(Decimal(t)); };
    // 3 × 10.00 = 30 -10% -5% (0 ends the text) -20% = 20.52
    EXPECT_EQ(Campo(totaleRiga(d("3"), d("10"), d("10"), d("5"), d("0"), d("20"))).asDecimal().toString(), "20.52");
    // The text stops at the first zero discount, although the amount above still takes the later
    // 20% off. A leading zero therefore gives an empty text even when a second discount follows.
    // Trailing zeros are dropped, so 12.50 is shown as 12.5.
    EXPECT_EQ(scarichi::componiSconti(d("10"), d("5"), d("0"), d("20")), "10+5");
    EXPECT_EQ(scarichi::componiSconti(d("12.50"), d("0.5"), d("1"), d("2")), "12.5+0.5+1+2");
    EXPECT_EQ(scarichi::componiSconti(d("0"), d("5"), {}, {}), "");
    // Without a price the total is null and not zero, so that a row not yet priced can be told
    // from one that is free.
    EXPECT_TRUE(totaleRiga(d("3"), {}, d("10"), {}, {}, {}).isNull());
    // 0.3333 × 3 = 0.9999 -> 1.00
    EXPECT_EQ(Campo(totaleRiga(d("3"), d("0.33333"), {}, {}, {}, {})).asDecimal().toString(), "1.00");

    const Decimal cento("100.00");
    // The second argument is a percentage and the third an amount, both negative when they lower
    // the total. For 33.33 with -3 and -0.5, the percentage gives -0.9999, rounded to -1.00; with
    // -0.50 that makes -1.50, and 33.33 - 1.50 = 31.83.
    EXPECT_EQ(scarichi::totaleDocumento(cento, Decimal(0), Decimal(0)).toString(), "100.00");
    EXPECT_EQ(scarichi::totaleDocumento(cento, Decimal(-10), Decimal(0)), Decimal(90));
    EXPECT_EQ(scarichi::totaleDocumento(Decimal("33.33"), Decimal("-3"), Decimal("-0.5")), Decimal("31.83"));
    EXPECT_EQ(scarichi::scontiMaggiorazioni(Decimal("33.33"), Decimal("-3"), Decimal("-0.5")), Decimal("-1.50"));
}

TEST_F(ScarichiTest, ListinoDefaultValidoAncheNelPrimoENellUltimoGiorno) {
    db().exec("INSERT INTO listini (codice_listino, descrizione_listino, listino_default, validita_dal, validita_al)"
              " VALUES ('L1', 'Banco', true, '2026-03-01', '2026-03-31'), ('L2', 'Vecchio', false, '2026-01-01',"
              " '2026-12-31')");
    // Both ends of the validity period count as valid. L2 covers the whole year without being a
    // default list, so the empty results for 1 April and 28 February also show that a valid list
    // is not used in place of a missing default.
    EXPECT_EQ(scarichi::listinoDefault(db(), QDate(2026, 3, 1)).first, "L1");
    EXPECT_EQ(scarichi::listinoDefault(db(), QDate(2026, 3, 31)).second, "Banco");
    EXPECT_TRUE(scarichi::listinoDefault(db(), QDate(2026, 4, 1)).first.isEmpty());
    EXPECT_TRUE(scarichi::listinoDefault(db(), QDate(2026, 2, 28)).first.isEmpty());
}

// The first row in key order decides, whatever order the rows were written in
// (with statistics the small table is read in the order it was written).
TEST_F(ScarichiTest, RicevuteAttiveDallaPrimaRigaInOrdineDiChiave) {
    // With no row for this category the receipts count as inactive.
    EXPECT_FALSE(scarichi::ricevuteAttive(db()));
    db().execScript("INSERT INTO sys_config_kanvatra (categoria, key, value) VALUES ('Ricevute_Fiscali', 'Z', 'false');"
                    "INSERT INTO sys_config_kanvatra (categoria, key, value) VALUES ('Ricevute_Fiscali', 'A', 'true');"
                    "ANALYZE sys_config_kanvatra;");
    EXPECT_TRUE(scarichi::ricevuteAttive(db()));
}

TEST_F(ScarichiTest, ControlliNellOrdineDellaParte) {
    // The rows sit at indexes 0 to 2: an untraced article, one traced by lot and one with serials.
    // Neither lot nor serial is filled in, so several rules are broken at once and the message
    // shows which one is checked first.
    documento({{"A1", "1", "1"}, {"T1", "1", "1"}, {"S1", "1", "1"}});
    struct Caso {
        std::function<void()> prepara;
        bool pagata;
        QString atteso;
    };
    // The cases build on each other and must run in this order, since each preparation mends the
    // fault reported before it. The paid check comes ahead of the missing lot, and the lot ahead
    // of the missing serial. The last case supplies the serial and clears the warehouse at index
    // 1, which the message calls row 2 because it counts from 1.
    const QList<Caso> casi = {
        {[] {}, true, scarichi::ErrorePagato},
        {[this] { righe.setValue(1, "id_lotto_materiale", QVariant()); }, false, scarichi::ErroreLotto},
        {[this] {
             db().exec("INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo) VALUES (5, 'T1')");
             righe.setValue(1, "id_lotto_materiale", 5);
         },
         false, scarichi::ErroreSerial},
        {[this] {
             db().exec("INSERT INTO sn (codice_articolo, sn) VALUES ('S1', 9)");
             righe.setValue(2, "sn", 9);
             righe.setValue(1, "codice_magazzino", QVariant());
         },
         false, "Errore: Inserire il codice magazzino nella riga 2"},
    };
    for (const Caso& c : casi) {
        c.prepara();
        try {
            scarichi::valida(db(), righe, c.pagata, QVariant());
            // Reached only if the validation let the rows through; without it a missing error
            // would go unnoticed.
            ADD_FAILURE() << "nessun errore, atteso " << c.atteso.toStdString();
        } catch (const EKvaValidation& e) {
            EXPECT_EQ(e.messaggio(), c.atteso);
        }
    }
    // A document without rows is refused as well.
    EXPECT_THROW(scarichi::valida(db(), scarichi::leggiRighe(db(), -1), false, {}), EKvaValidation);
}

TEST_F(ScarichiTest, SalvataggioNumeraMovimentaEdEvadeGliOrdini) {
    documento({{"A1", "4", "5.00", 70, 1}, {"A2", "2", "1.50"}, {"A3", "1", "2"}});
    const int id = salva();
    // The id returned is the last one drawn from the document sequence, so the save has replaced
    // the provisional id that documento() put in the rows.
    EXPECT_EQ(id, db().scalar<int>("SELECT CAST(last_value AS integer) FROM acq_custom.id_scarico_seq"));
    const int movimento = db().scalar<int>(
        "SELECT id_movimento_interno FROM acq_custom.gestione_scarichi WHERE id_gestione_scarichi = :id", {{"id", id}});
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_interni"), 1);
    const RowSet mov = db().query(
        "SELECT codice_articolo, quantita_movimento, riga_documento, costo_standard_mp, codice_causale"
        " FROM movimenti_magazzino WHERE id_movimento_interno = :m ORDER BY riga_documento",
        {{"m", movimento}});
    ASSERT_EQ(mov.rowCount(), 3);
    // Each row yields one movement with the quantity negated, since goods leave the warehouse. The
    // third column is the row's total and not its unit cost: 4 × 5.00 = 20, 2 × 1.50 = 3 and 1 × 2
    // = 2, which add up to the 25 expected in the header.
    const char* attesi[][3] = {{"A1", "-4", "20"}, {"A2", "-2", "3"}, {"A3", "-1", "2"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mov.at(i, "codice_articolo").asString(), attesi[i][0]);
        EXPECT_EQ(mov.at(i, "quantita_movimento").asDecimal(), Decimal(attesi[i][1]));
        EXPECT_EQ(mov.at(i, "riga_documento").asInteger(), i + 1);
        EXPECT_EQ(mov.at(i, "costo_standard_mp").asDecimal(), Decimal(attesi[i][2]));
        EXPECT_EQ(mov.at(i, "codice_causale").asString(), "452");
    }
    // 4 of 10: 6 stay open, the fulfilled 4 are line 2, which the document row names.
    EXPECT_EQ(righeOrdine(), "1:6:0 2:4:1");
    EXPECT_EQ(db().scalar<int>("SELECT numero_riga_ordine FROM acq_custom.gestione_scarichi_righe"
                               " WHERE id_gestione_scarichi = :id AND numero_riga = 1",
                               {{"id", id}}),
              2);
    const RowSet t = scarichi::leggiTestata(db(), id);
    EXPECT_EQ(t.at(0, "imponibile1").asDecimal(), Decimal(25));
    EXPECT_EQ(t.at(0, "totale_documento").asDecimal(), Decimal(25));

    // Saved again: the movements are rewritten under a new header, the fulfilled line stays as it is.
    testata = scarichi::leggiTestata(db(), id);
    righe = scarichi::leggiRighe(db(), id);
    salva();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_interni"), 1);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_magazzino"), 3);
    EXPECT_EQ(righeOrdine(), "1:6:0 2:4:1");

    // "E&limina Scarico": no movements, one open line of 10 again.
    scarichi::TipoScarico.elimina(db(), testata.oldValue(0, "id_gestione_scarichi"), testata.oldValue(0, "versione"), [&](const DocumentoBloccato& d) { scarichi::eliminaScarico(d, testata); });
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_magazzino"), 0);
    EXPECT_EQ(righeOrdine(), "1:10:0");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM acq_custom.gestione_scarichi"), 0);
}

TEST_F(ScarichiTest, ConsegnaIntegraEvadeSenzaDividere) {
    for (const char* quantita : {"10", "12"}) {
        // The previous pass left the line fulfilled, so it is opened again with its full quantity.
        db().exec("UPDATE ordini_clienti_righe SET stato_riga = 0, quantita = 10 WHERE id_ordine_cliente = 70");
        // Delivering the whole quantity, or 12 against 10, fulfils the line in place. The result
        // is the line's own number, as no second line is split off, and the ordered quantity stays
        // 10 even when more is delivered.
        EXPECT_EQ(scarichi::aggiornaRigaOrdine(db(), 70, 1, Decimal(quantita)), 1);
        EXPECT_EQ(righeOrdine(), "1:10:1") << quantita;
    }
}

TEST_F(ScarichiTest, UnErroreNellOrdineNonLasciaNulla) {
    db().execScript(
        "CREATE FUNCTION guasto_righe() RETURNS trigger LANGUAGE plpgsql AS $$"
        " BEGIN RAISE EXCEPTION 'guasto'; END $$;"
        "CREATE TRIGGER guasto BEFORE UPDATE ON ordini_clienti_righe FOR EACH ROW EXECUTE FUNCTION guasto_righe();");
    // The trigger makes every update of an order line fail. The row that touches the order comes
    // second, after one that needs no order, so the test covers a failure partway through the
    // document. Everything must be rolled back, header and movements included, and the connection
    // must be left outside a transaction.
    documento({{"A2", "1", "1"}, {"A1", "4", "5", 70, 1}});
    EXPECT_THROW(salva(), EDatabaseError);
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_magazzino"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_interni"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM acq_custom.gestione_scarichi"), 0);
    EXPECT_EQ(righeOrdine(), "1:10:0");
}

TEST_F(ScarichiTest, EliminaDocumentoCancellaSoloGliOrdiniTuttiNelDocumento) {
    db().execScript(
        "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto) VALUES (71, 'C1');"
        "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, codice_articolo, quantita, prezzo_unitario)"
        "  VALUES (71, 1, 'A2', 1, 1), (71, 2, 'A3', 1, 1);");
    // The document holds the only line of order 70 but just one of the two lines of order 71.
    // Deleting it removes order 70 and keeps 71, whose other line is not part of the document.
    documento({{"A1", "10", "5", 70, 1}, {"A2", "1", "1", 71, 1}});
    const int id = salva();
    scarichi::eliminaDocumento(db(), id, testata.value(0, "versione"));
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_clienti WHERE id_ordine_cliente = 70"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_clienti WHERE id_ordine_cliente = 71"), 1);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM acq_custom.gestione_scarichi"), 0);
    // Unlike the deletion through eliminaScarico, this one leaves the stock movements in place:
    // one for each of the two rows.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_magazzino"), 2);
}

// "Elimina Documento" of a copy read before another station saved the
// document again: the orders and the document stay.
TEST_F(ScarichiTest, EliminaDocumentoRifiutatoSuUnaCopiaSuperata) {
    documento({{"A1", "10", "5", 70, 1}});
    const int id = salva();
    // This copy keeps the version from before the other station's save, which is what the delete
    // below presents. Order 70 is delivered in full by this document, so an accepted delete would
    // have removed it; the count of 1 therefore proves the refusal.
    const RowSet copia = scarichi::leggiTestata(db(), id);
    auto stazione = altraConnessione();
    RowSet testataAltra = scarichi::leggiTestata(*stazione, id);
    RowSet righeAltra = scarichi::leggiRighe(*stazione, id);
    testataAltra.setValue(0, "note", "altro utente");
    {
        scarichi::salva(*stazione, testataAltra, righeAltra);
    }
    EXPECT_THROW(scarichi::eliminaDocumento(db(), id, copia.value(0, "versione")), ERecordModificato);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_clienti WHERE id_ordine_cliente = 70"), 1);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM acq_custom.gestione_scarichi"), 1);
    EXPECT_FALSE(db().inTransaction());
}

TEST_F(ScarichiTest, TestataCambiataNelFrattempoFermaIlSalvataggio) {
    documento({{"A1", "1", "1"}});
    const int id = salva();
    testata = scarichi::leggiTestata(db(), id);
    righe = scarichi::leggiRighe(db(), id);
    // The other connection changes the stored header after this station has read it. The save must
    // then fail instead of overwriting the note, and it must not leave a second movement header
    // behind.
    altraConnessione()->exec("UPDATE acq_custom.gestione_scarichi SET note = 'altro utente'");
    EXPECT_THROW(salva(), ERecordModificato);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_interni"), 1);
    EXPECT_EQ(db().scalar<QString>("SELECT note FROM acq_custom.gestione_scarichi"), "altro utente");
}

// "E&limina Scarico" while another station saves the document again with
// 4 in place of 1: the delete waits for that save and then refuses, so the
// new -4 keeps its movement header and its document.
TEST_F(ScarichiTest, EliminaScaricoContemporaneaAUnRisalvataggio) {
    documento({{"A1", "1", "1"}});
    const int id = salva();
    // Read before the other station's save, so the delete starts from a version that is current
    // now and outdated by the time it gets the lock.
    testata = scarichi::leggiTestata(db(), id);

    auto stazione = altraConnessione();
    RowSet testataAltra = scarichi::leggiTestata(*stazione, id);
    RowSet righeAltra = scarichi::leggiRighe(*stazione, id);
    righeAltra.setValue(0, "quantita", QVariant::fromValue(Decimal(4)));
    auto osservatore = altraConnessione();
    const DopoLAltraStazione esito = dopoLAltraStazione(
        db(), *osservatore,
        [&](const std::function<void()>& attendi) {
            // The document is saved through the locking call itself, so that attendi() runs inside
            // the callback: the new rows are written but not committed, and the document is still
            // locked. That is the moment at which the delete has to be found waiting. Calling
            // attendi() before scrivi or after the save would test a different interleaving.
            scarichi::TipoScarico.salva(*stazione, id, testataAltra.value(0, "versione"),
                                        [&](const DocumentoBloccato& scarico) {
                                            scarichi::scrivi(scarico, testataAltra, righeAltra);
                                            attendi();
                                            return QVariant(id);
                                        });
        },
        [&] {
            scarichi::TipoScarico.elimina(db(), testata.oldValue(0, "id_gestione_scarichi"),
                                          testata.oldValue(0, "versione"),
                                          [&](const DocumentoBloccato& d) { scarichi::eliminaScarico(d, testata); });
        });
    const bool inAttesa = esito.inAttesa;
    const std::exception_ptr errore = esito.errore;
    // Checked first, because a delete that never waited would prove nothing about the concurrent
    // case, even if it failed for some other reason.
    ASSERT_TRUE(inAttesa);
    ASSERT_TRUE(errore) << "eliminato insieme al risalvataggio";
    EXPECT_THROW(std::rethrow_exception(errore), ERecordModificato);

    EXPECT_EQ(db().scalar<Decimal>("SELECT sum(quantita_movimento) FROM movimenti_magazzino"), Decimal(-4));
    // Counts movements whose header is missing or is not named by a document. A delete that had
    // removed the old header alongside the new save would leave such orphans.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_magazzino m WHERE NOT EXISTS (SELECT 1"
                               " FROM movimenti_interni i"
                               " JOIN acq_custom.gestione_scarichi s USING (id_movimento_interno)"
                               " WHERE i.id_movimento_interno = m.id_movimento_interno)"),
              0);
    // Read again, the document goes with its movements.
    testata = scarichi::leggiTestata(db(), id);
    scarichi::TipoScarico.elimina(db(), testata.oldValue(0, "id_gestione_scarichi"), testata.oldValue(0, "versione"), [&](const DocumentoBloccato& d) { scarichi::eliminaScarico(d, testata); });
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_magazzino"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_interni"), 0);
}

// The document the window read is gone, or was saved again elsewhere under a
// new movement header: nothing is deleted.
TEST_F(ScarichiTest, EliminaScaricoRifiutataSeLaTestataNonEQuellaLetta) {
    struct Caso { const char* nome; SqlLetterale altraStazione; int documenti; };
    // In the first case the document has vanished, in the second it points to another movement
    // header. Both must raise the same exception, and the one movement written by salva() must
    // survive in both.
    for (const Caso& c : {Caso{"eliminato", "DELETE FROM acq_custom.gestione_scarichi", 0},
                          Caso{"nuovi movimenti", "UPDATE acq_custom.gestione_scarichi"
                                                  " SET id_movimento_interno = get_next_id_movimento()", 1}}) {
        // The refused delete of the previous pass leaves its movement behind, and the counts below
        // are over whole tables, so each pass starts by emptying them.
        db().execScript("DELETE FROM acq_custom.gestione_scarichi; DELETE FROM movimenti_magazzino;");
        documento({{"A1", "1", "1"}});
        salva();
        altraConnessione()->exec(c.altraStazione);
        EXPECT_THROW(scarichi::TipoScarico.elimina(db(), testata.oldValue(0, "id_gestione_scarichi"), testata.oldValue(0, "versione"), [&](const DocumentoBloccato& d) { scarichi::eliminaScarico(d, testata); }), ERecordModificato) << c.nome;
        EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_magazzino"), 1) << c.nome;
        EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM acq_custom.gestione_scarichi"), c.documenti) << c.nome;
    }
}

// A discharge whose fulfilled order line an invoice bills: a save would
// shrink the invoiced line and fulfil an uninvoiced one beside it (billed
// twice), either delete would reopen it or delete its order and lose the
// invoice. Each is refused and writes nothing.
TEST_F(ScarichiTest, ScaricoFatturatoNeRisalvatoNeEliminato) {
    documento({{"A1", "4", "5.00", 70, 1}, {"A2", "1", "1"}});
    const int id = salva();
    ASSERT_EQ(righeOrdine(), "1:6:0 2:4:1");
    fatturaRiga(db(), 9001, 70, 2);
    struct Caso {
        const char* nome;
        std::function<void()> comando;
    };
    // Each command reads the header afresh, so its version is current and the refusal can come
    // only from the invoice, not from an outdated copy. The new save asks for 3 instead of 4, a
    // change that would have to alter the invoiced line.
    const Caso casi[] = {
        {"risalvataggio",
         [&] {
             testata = scarichi::leggiTestata(db(), id);
             righe = scarichi::leggiRighe(db(), id);
             righe.setValue(0, "quantita", QVariant::fromValue(Decimal(3)));
             salva();
         }},
        {"Elimina Scarico", [&] { scarichi::TipoScarico.elimina(db(), scarichi::leggiTestata(db(), id).oldValue(0, "id_gestione_scarichi"), scarichi::leggiTestata(db(), id).oldValue(0, "versione"), [&](const DocumentoBloccato& d) { scarichi::eliminaScarico(d, scarichi::leggiTestata(db(), id)); }); }},
        {"Elimina Documento",
         [&] { scarichi::eliminaDocumento(db(), id, scarichi::leggiTestata(db(), id).value(0, "versione")); }},
    };
    for (const Caso& c : casi) {
        // Taken anew for each case, just before the command, so that the comparison covers that
        // command alone.
        const std::string prima = impronta();
        try {
            c.comando();
            ADD_FAILURE() << c.nome << ": accettato";
        } catch (const EKvaValidation& e) {
            EXPECT_EQ(e.messaggio().toStdString(), scaricoFatturato(9001)) << c.nome;
        }
        EXPECT_FALSE(db().inTransaction()) << c.nome;
        EXPECT_EQ(impronta(), prima) << c.nome;
    }
}

// Another station invoices the discharge's fulfilled line, under the order's
// lock as the invoicing does, while this one saves the discharge again or
// deletes it: this one waits for the invoice and is then refused; the
// invoice keeps its line and the discharge its movements.
TEST_F(ScarichiTest, FatturatoDaUnAltraStazioneDuranteRisalvataggioOEliminazione) {
    // A second order with the same quantity gives the second case an uninvoiced line of its own,
    // since the invoice from the first case stays on order 70.
    db().execScript(
        "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto) VALUES (71, 'C1');"
        "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo, quantita,"
        "  prezzo_unitario) VALUES (71, 1, 1, 'A1', 10, 5);");
    struct Caso {
        const char* nome;
        int ordine;
        int numeroFattura;
        std::function<void()> comando;
    };
    const Caso casi[] = {
        {"risalvataggio", 70, 9001,
         [&] {
             // The commands capture the fixture's members by reference and therefore work on the
             // document that the loop has just built and read again, not on the state at the time
             // the array is filled.
             righe.setValue(0, "quantita", QVariant::fromValue(Decimal(3)));
             salva();
         }},
        {"Elimina Scarico", 71, 9002, [&] { scarichi::TipoScarico.elimina(db(), testata.oldValue(0, "id_gestione_scarichi"), testata.oldValue(0, "versione"), [&](const DocumentoBloccato& d) { scarichi::eliminaScarico(d, testata); }); }},
    };
    for (const Caso& c : casi) {
        documento({{"A1", "4", "5.00", c.ordine, 1}});
        const int id = salva();
        testata = scarichi::leggiTestata(db(), id);
        righe = scarichi::leggiRighe(db(), id);
        const std::string scarico = improntaScarico(id);

        auto stazione = altraConnessione();
        // Opens the transaction on the other connection before the invoice is linked, so the
        // order's lock and the link are both held until the helper ends this unit of work while
        // the command is waiting. It is declared after the connection and so is destroyed before
        // it.
        UnitOfWork fatturazione(*stazione);
        const int fattura = fatturaRiga(*stazione, c.numeroFattura, c.ordine, 2);
        auto osservatore = altraConnessione();
        const DopoLAltraStazione esito =
            dopoLAltraStazione(db(), *osservatore, fatturazione, c.comando);
        // The message alone would also appear if the command had started after the invoice was
        // committed. The wait shows that it really met the order's lock and looked at the line
        // again afterwards.
        EXPECT_TRUE(esito.inAttesa) << c.nome;
        EXPECT_EQ(esito.messaggio().toStdString(), scaricoFatturato(c.numeroFattura)) << c.nome;
        EXPECT_FALSE(db().inTransaction()) << c.nome;
        const RowSet linee = db().query(
            "SELECT numero_riga, quantita, stato_riga, id_fattura_vendita FROM ordini_clienti_righe"
            " WHERE id_ordine_cliente = :o ORDER BY numero_riga",
            {{"o", c.ordine}});
        ASSERT_EQ(linee.rowCount(), 2) << c.nome;
        EXPECT_EQ(linee.at(0, "quantita").asDecimal(), Decimal(6)) << c.nome;
        EXPECT_EQ(linee.at(1, "quantita").asDecimal(), Decimal(4)) << c.nome;
        EXPECT_EQ(linee.at(1, "stato_riga").asInteger(), scarichi::RigaOrdineEvasa) << c.nome;
        EXPECT_EQ(linee.at(1, "id_fattura_vendita").asInteger(), fattura) << c.nome;
        EXPECT_EQ(improntaScarico(id), scarico) << c.nome;
    }
}

// "E&limina Scarico" reopens its lines under their order's lock and merges
// the open lines of its own orders only. A note that ships 2 of the open
// rest meanwhile is waited for, so the reopened 4 join the 4 left open (not
// the 6 read before it): 8 open and 2 shipped, never more than the 10
// ordered. An order the discharge does not touch keeps its lines.
TEST_F(ScarichiTest, EliminaScaricoBloccaECompattaSoloISuoiOrdini) {
    // The two open lines of order 71 agree in article, price and rif_riga, so
    // compatta_righe_ordini(), which works on all orders, would merge them. Finding both at the
    // end shows that the delete compacts only the orders it touches.
    db().execScript(
        "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto) VALUES (71, 'C1');"
        "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo, quantita,"
        "  prezzo_unitario) VALUES (71, 1, 1, 'A2', 1, 1), (71, 2, 1, 'A2', 2, 1);");
    documento({{"A1", "4", "5.00", 70, 1}});
    const int id = salva();
    ASSERT_EQ(righeOrdine(), "1:6:0 2:4:1");
    testata = scarichi::leggiTestata(db(), id);

    auto stazione = altraConnessione();
    UnitOfWork spedizione(*stazione);
    stazione->query("SELECT 1 FROM ordini_clienti WHERE id_ordine_cliente = 70 FOR UPDATE");
    stazione->execScript(
        "UPDATE ordini_clienti_righe SET quantita = 4 WHERE id_ordine_cliente = 70 AND numero_riga = 1;"
        "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo, quantita,"
        "  prezzo_unitario, sconto_1, stato_riga) VALUES (70, 3, 1, 'A1', 2, 5, 10, 1);");
    auto osservatore = altraConnessione();
    const DopoLAltraStazione esito =
        dopoLAltraStazione(db(), *osservatore, spedizione, [&] { scarichi::TipoScarico.elimina(db(), testata.oldValue(0, "id_gestione_scarichi"), testata.oldValue(0, "versione"), [&](const DocumentoBloccato& d) { scarichi::eliminaScarico(d, testata); }); });
    EXPECT_TRUE(esito.inAttesa);
    // An empty message means that the delete went through: a shipment on the same order makes it
    // wait but, unlike an invoice on its line, does not make it fail.
    EXPECT_EQ(esito.messaggio().toStdString(), "");
    EXPECT_EQ(righeOrdine(), "1:8:0 3:2:1");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_clienti_righe WHERE id_ordine_cliente = 71"), 2);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM acq_custom.gestione_scarichi"), 0);
}

TEST_F(ScarichiTest, TotaliDellaRicevuta) {
    documento({{"A1", "3", "10"}, {"A2", "1", "2.5"}});
    righe.setValue(0, "sconto_1", QVariant::fromValue(Decimal(10)));
    testata.setValue(0, "sc_maggior_percentuale_su_totale", QVariant::fromValue(Decimal(-10)));
    const int id = salva();
    const RowSet t = scarichi::totaliRicevuta(db(), id);
    ASSERT_EQ(t.rowCount(), 1);
    // The rows give 3 × 10 less 10% = 27, plus 2.50, so 29.50. The header's -10% is taken on that
    // sum, -2.95, and no fixed amount is set, so the discounted total is 26.55.
    EXPECT_EQ(t.at(0, "totale_ivato").asDecimal(), Decimal("29.50"));
    EXPECT_EQ(t.at(0, "sconto1").asDecimal(), Decimal("-2.95"));
    EXPECT_EQ(t.at(0, "sconto2").asDecimal(), Decimal(0));
    EXPECT_EQ(t.at(0, "totale_imponibile_scontato").asDecimal(), Decimal("26.55"));
}

}  // namespace
