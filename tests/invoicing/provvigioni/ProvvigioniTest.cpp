/*
 * Checks agents' commissions from the database upwards: the triggers that compute them on order
 * and note lines, the share falling due with each instalment, the totals per agent, and the writes
 * that mark instalments, refresh stale figures or edit order lines. Results are mostly compared as
 * short text, so a wrong scale or row order shows as well. The concurrency tests use two more
 * connections, one holding an order's lock and one watching, to prove that db() waits and then
 * respects what the other station wrote.
 */
#include "invoicing/provvigioni/Provvigioni.h"
#include "db/Errors.h"
#include "invoicing/SalvataggioFattura.h"
#include "invoicing/provvigioni/ProvvigioniFixture.h"
#include "support/SessioneInAttesa.h"

// Inside the namespace: in a unity batch a using-directive would reach the other tests.
namespace provvigioni {

namespace {

// "agente:totale" per agent, in order.
QStringList provvTotali(Connection& db, const QDate& dal, const QDate& al) {
    // "sum" is the column name PostgreSQL gives an unaliased sum(), so an alias in that query
    // would break this helper.
    const RowSet r = TotaliAgenti(db, dal, al);
    QStringList esito;
    for (int i = 0; i < r.rowCount(); ++i)
        esito << r.at(i, "codice_agente").asString() + ":" + r.at(i, "sum").asDecimal().toString();
    return esito;
}

// "perc provvigione" per detail row, in order.
QStringList provvQuote(const RowSet& r) {
    // Share and commission side by side: "0.500 20.00" is half of the invoice, earning 20.00.
    QStringList esito;
    for (int i = 0; i < r.rowCount(); ++i)
        esito << r.at(i, "perc").asDecimal().toString() + " " + r.at(i, "provvigione").asDecimal().toString();
    return esito;
}

}  // namespace

// ---- the database's commissions -----------------------------------------------------------

TEST_F(ProvvigioniTest, ProvvigioneDellaRigaDOrdine) {
    // Numbers are kept as text so that they reach Decimal exactly; a null pointer stands for SQL
    // NULL.
    struct Caso {
        const char* quantita;
        const char* prezzo;
        const char* s1;
        const char* s2;
        const char* s3;
        const char* percentuale;
        const char* attesa;
    };
    int riga = 10;
    // Discounts apply one after the other: 2 × 100 = 200, less 10 % = 180, less 5 % = 171, and 5 %
    // of that is 8.550. A null discount takes nothing off, while a null percentage or quantity
    // gives 0 and not null.
    for (auto c : {Caso{"2", "100", "10", "5", nullptr, "5", "8.550"},   // 171.00 at 5 %
                   {"3", "9.99", "0", "0", "0", "3.333", "0.999"},        // 0.998901 to three decimals
                   {"1", "10.00015", "50", nullptr, nullptr, "10", "0.500"},   // price as calcola_sconto takes it
                   {"4", "25", nullptr, nullptr, nullptr, nullptr, "0"},
                   {nullptr, "25", "0", "0", "0", "5", "0"}}) {
        auto numero = [](const char* t) { return t ? QVariant::fromValue(Decimal(t)) : QVariant(); };
        db().exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, quantita, prezzo_unitario,"
                  " sconto_1, sconto_2, sconto_3, percentuale_provvigioni, provvigione)"
                  " VALUES (5, :riga, :q, :p, :s1, :s2, :s3, :perc, 999)",
                  {{"riga", ++riga}, {"q", numero(c.quantita)}, {"p", numero(c.prezzo)}, {"s1", numero(c.s1)},
                   {"s2", numero(c.s2)}, {"s3", numero(c.s3)}, {"perc", numero(c.percentuale)}});
        // Cast to text so that the three decimals count: "8.550" and "8.55" would be equal as
        // numbers.
        EXPECT_EQ(db().scalar<QString>("SELECT provvigione::text FROM ordini_clienti_righe"
                                       " WHERE id_ordine_cliente = 5 AND numero_riga = :riga",
                                       {{"riga", riga}}),
                  c.attesa)
            << c.quantita << " x " << c.prezzo;
    }
}

TEST_F(ProvvigioniTest, RigaBloccataTieneLaSuaProvvigione) {
    auto provvigione = [this] {
        return db().scalar<QString>(
            "SELECT provvigione::text FROM ordini_clienti_righe WHERE id_ordine_cliente = 5 AND numero_riga = 1");
    };
    EXPECT_EQ(provvigione(), "30.000");
    // The block and the new percentage arrive in one statement and the block already holds:
    // otherwise the line would go to 2 × 300 × 10 % = 60.
    db().exec("UPDATE ordini_clienti_righe SET blocca_provvigione = true, percentuale_provvigioni = 10"
              " WHERE id_ordine_cliente = 5 AND numero_riga = 1");
    EXPECT_EQ(provvigione(), "30.000");
    db().exec("UPDATE ordini_clienti_righe SET quantita = 4 WHERE id_ordine_cliente = 5 AND numero_riga = 1");
    EXPECT_EQ(provvigione(), "30.000");
    // Lifting the block recomputes at once with the values changed meanwhile: 4 × 300 × 10 % =
    // 120.
    db().exec("UPDATE ordini_clienti_righe SET blocca_provvigione = false"
              " WHERE id_ordine_cliente = 5 AND numero_riga = 1");
    EXPECT_EQ(provvigione(), "120.000");
}

TEST_F(ProvvigioniTest, RigheDelleNoteDallaPercentualeDellOrdine) {
    // 1 × 300 at the order line's 5 % is 15, negative on a credit note and positive on a debit
    // note. With no matching order line there is no percentage, and the commission is 0.
    nota(1, true, "A1", 1, 300, QDate(2026, 4, 30));
    nota(2, false, "A1", 1, 300, QDate(2026, 4, 30));
    nota(3, true, "A3", 1, 300, QDate(2026, 4, 30));   // an article the invoice does not bill
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(provvigione::text, ' ' ORDER BY"
                                   " id_nota_accredito_addebito_vendita) FROM note_accredito_addebito_vendita_righe"),
              "-15.000 15.000 0");
    // Changing a note line recomputes it and keeps the sign: 2 × 300 × 5 % = 30, taken off.
    db().exec("UPDATE note_accredito_addebito_vendita_righe SET quantita = 2"
              " WHERE id_nota_accredito_addebito_vendita = 1");
    EXPECT_EQ(db().scalar<QString>("SELECT provvigione::text FROM note_accredito_addebito_vendita_righe"
                                   " WHERE id_nota_accredito_addebito_vendita = 1"),
              "-30.000");
}

// ---- the period ---------------------------------------------------------------------------

TEST_F(ProvvigioniTest, RateDellaFatturaEScadenzaEffettuata) {
    const RowSet dettaglio = Dettaglio(db(), Dal, Al, "AG1");
    // Each instalment is 500 of 1000, a share of 0.500, and earns half of the invoice's 40.
    EXPECT_EQ(provvQuote(dettaglio), QStringList({"0.500 20.00", "0.500 20.00"}));
    EXPECT_EQ(dettaglio.at(0, "prov_totale").asDecimal(), Decimal(40));
    EXPECT_EQ(dettaglio.at(0, "numero_fattura").asInteger(), 17);
    EXPECT_EQ(dettaglio.at(0, "nome_soggetto").asString(), "Cliente Uno");
    EXPECT_EQ(provvTotali(db(), Dal, Al), QStringList({"AG1:40.00"}));
    EXPECT_EQ(TotaliAgenti(db(), Dal, Al).at(0, "nome_agente").asString(), "Rossi Mario");

    RowSet modificato = Dettaglio(db(), Dal, Al, "AG1");
    // A settled instalment leaves the agent's total, 40 − 20 = 20, but stays in the detail with
    // its commission.
    modificato.setValue(0, "effettuato", true);
    EXPECT_TRUE(SalvaScadenze(db(), {&modificato}));
    EXPECT_FALSE(modificato.hasPendingUpdates());
    EXPECT_EQ(provvTotali(db(), Dal, Al), QStringList({"AG1:20.00"}));
    EXPECT_EQ(provvQuote(Dettaglio(db(), Dal, Al, "AG1")), QStringList({"0.500 20.00", "0.500 20.00"}));
    // Nothing is pending after the first save, so the second writes nothing and returns false.
    EXPECT_FALSE(SalvaScadenze(db(), {&modificato}));
}

TEST_F(ProvvigioniTest, QuoteArrotondateATreDecimali) {
    // The share is rounded before it is multiplied: 333.33 / 1000 becomes 0.333, and 0.333 × 40 =
    // 13.32, where the unrounded share would give 13.33. Likewise 0.4 / 1000 rounds to 0.000 and
    // earns nothing.
    db().exec("UPDATE movimenti_contabili SET dare = 333.33 WHERE data_movimento = '2026-04-30'");
    db().exec("UPDATE movimenti_contabili SET dare = 0.4 WHERE data_movimento = '2026-05-31'");
    EXPECT_EQ(provvQuote(Dettaglio(db(), Dal, Al)), QStringList({"0.333 13.32", "0.000 0"}));
    EXPECT_EQ(provvTotali(db(), Dal, Al), QStringList({"AG1:13.32"}));
}

TEST_F(ProvvigioniTest, NotaSottoIlPrimoAgenteEImportiUgualiContanoEntrambi) {
    // Order 4 comes before order 5 and belongs to AG2, so picking the note's agent by the lowest
    // order number would fail. Having no percentage, its line earns 0.
    db().exec("INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto, codice_agente) VALUES (4, 'C1', 'AG2')");
    db().exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, codice_articolo, quantita,"
              " prezzo_unitario, stato_riga, id_fattura_vendita) VALUES (4, 1, 'A3', 1, 10, 1, 1)");
    // A debit note of 2 × 200.00 of A2 at 5 %: 20.00, as much as the instalment of April.
    nota(7, false, "A2", 2, 200, QDate(2026, 4, 30));
    // The last day is included: the April instalment counts and the one of 31 May does not.
    const QDate finoAprile(2026, 4, 30);
    const RowSet dettaglio = Dettaglio(db(), Dal, finoAprile, "AG1");
    // Instalment and note are both 20.00. Merging equal rows would leave a total of 20 in place of
    // 40.
    ASSERT_EQ(dettaglio.rowCount(), 2);
    EXPECT_EQ(dettaglio.at(1, "id_nota_accredito_addebito_vendita").asInteger(), 7);
    EXPECT_EQ(dettaglio.at(1, "codice_agente").asString(), "AG1");
    EXPECT_EQ(dettaglio.at(1, "provvigione").asDecimal(), Decimal(20));
    // AG2's order earns nothing, so AG2 has a total of 0 beside AG1's 20 + 20.
    EXPECT_EQ(provvTotali(db(), Dal, finoAprile), QStringList({"AG1:40.00", "AG2:0.00"}));
    // A missing surname must neither blank the whole name nor leave a space in front.
    EXPECT_EQ(TotaliAgenti(db(), Dal, finoAprile).at(1, "nome_agente").asString(), "Luca");
}

TEST_F(ProvvigioniTest, AggiornamentoToccaLeRigheDelleFattureDelPeriodo) {
    // The invoice is dated 15 March, one day after this period ends, so no line is touched.
    EXPECT_EQ(AggiornaProvvigioniPeriodo(db(), QDate(2026, 1, 1), QDate(2026, 3, 14)), 0);
    // A commission left stale while the trigger was off is recomputed by the touch.
    db().exec("ALTER TABLE ordini_clienti_righe DISABLE TRIGGER tr_ordini_clienti_righe_provvigione");
    // With the trigger off the lines take 10 % but keep commissions of 30 and 10 worked out at 5
    // %.
    db().exec("UPDATE ordini_clienti_righe SET percentuale_provvigioni = 10");
    db().exec("ALTER TABLE ordini_clienti_righe ENABLE TRIGGER tr_ordini_clienti_righe_provvigione");
    // A period of one day includes that day. The result counts the order lines touched, and their
    // commissions become 60 + 20 = 80.
    EXPECT_EQ(AggiornaProvvigioniPeriodo(db(), QDate(2026, 3, 15), QDate(2026, 3, 15)), 2);
    EXPECT_EQ(provvTotali(db(), Dal, Al), QStringList({"AG1:80.00"}));
    // An invoice that does not exist touches nothing and is not an error.
    EXPECT_EQ(AggiornaProvvigioniFattura(db(), 2), 0);
}

// The refresh writes the order lines under their orders' locks: an order
// another station is saving (its header locked, its lines still to write) is
// waited for, from the period's computation and from one invoice's alike,
// and what that station wrote stays.
TEST_F(ProvvigioniTest, AggiornamentoAttendeLOrdineCheUnAltraStazioneStaSalvando) {
    // `stazione` plays the other workstation, while `osservatore` stays free to see db() waiting,
    // since db() itself is blocked at that moment.
    auto stazione = altraConnessione();
    auto osservatore = altraConnessione();
    for (const bool periodo : {true, false}) {
        UnitOfWork altra(*stazione);
        stazione->exec("SELECT 1 FROM ordini_clienti WHERE id_ordine_cliente = 5 FOR UPDATE");
        stazione->exec("UPDATE ordini_clienti SET riferimento_cliente = 'altra stazione' WHERE id_ordine_cliente = 5");
        // Starts at −1 so that a refresh that never finished cannot be mistaken for one that
        // touched no lines.
        int toccate = -1;
        const DopoLAltraStazione esito = dopoLAltraStazione(db(), *osservatore, altra, [&] {
            toccate = periodo ? AggiornaProvvigioniPeriodo(db(), QDate(2026, 3, 15), QDate(2026, 3, 15))
                              : AggiornaProvvigioniFattura(db(), 1);
        });
        EXPECT_TRUE(esito.inAttesa) << (periodo ? "periodo" : "fattura");
        // An empty message means the refresh went through once the lock was released, without a
        // conflict.
        EXPECT_EQ(esito.messaggio(), QString());
        EXPECT_EQ(toccate, 2);
        EXPECT_FALSE(db().inTransaction());
        EXPECT_EQ(db().scalar<QString>("SELECT riferimento_cliente FROM ordini_clienti WHERE id_ordine_cliente = 5"),
                  "altra stazione");
    }
}

// The editor's line is written under its invoice's guard and its order's
// lock: while another station saves the order the write waits; a line that
// station changed meanwhile is refused and keeps that station's values, a
// line it left alone is written.
TEST_F(ProvvigioniTest, EditorAttendeLOrdineERifiutaUnaRigaCambiataAltrove) {
    auto stazione = altraConnessione();
    auto osservatore = altraConnessione();
    struct Caso {
        const char* nome;
        const char* cambia;   // what the other station writes under order 5's lock
        bool rifiutata;
        const char* righe;    // "percentage quantity" of lines 1 and 2 afterwards
    };
    for (const Caso& c : {Caso{"stessa riga", "UPDATE ordini_clienti_righe SET percentuale_provvigioni = 7"
                                              " WHERE id_ordine_cliente = 5 AND numero_riga = 1",
                               true, "7 2,5 1"},
                          Caso{"altra riga", "UPDATE ordini_clienti_righe SET quantita = 3"
                                             " WHERE id_ordine_cliente = 5 AND numero_riga = 2",
                               false, "8 2,5 3"}}) {
        db().exec("UPDATE ordini_clienti_righe SET percentuale_provvigioni = 5, quantita = numero_riga % 2 + 1"
                  " WHERE id_ordine_cliente = 5");
        // The version and the lines are read before the other station starts, so the editor holds
        // the old values when its write finally gets the lock.
        const QVariant versione = fatture::TipoFatturaVendita.leggiVersione(db(), 1);
        RowSet righe = RigheOrdiniFattura(db(), 1);
        ASSERT_EQ(righe.at(0, "numero_riga").asInteger(), 1);
        righe.setValue(0, "percentuale_provvigioni", QVariant::fromValue(Decimal(8)));
        UnitOfWork altra(*stazione);
        stazione->exec("SELECT 1 FROM ordini_clienti WHERE id_ordine_cliente = 5 FOR UPDATE");
        stazione->exec(SqlDinamico(QString::fromUtf8(c.cambia)));
        const DopoLAltraStazione esito =
            dopoLAltraStazione(db(), *osservatore, altra, [&] { ScriviRigheOrdini(db(), 1, versione, righe); });
        EXPECT_TRUE(esito.inAttesa) << c.nome;
        // The refusal must be the record-changed error itself, recognised by its message; the
        // accepted case must end without any.
        EXPECT_EQ(esito.messaggio(), c.rifiutata ? ERecordModificato().messaggio() : QString()) << c.nome;
        EXPECT_FALSE(db().inTransaction()) << c.nome;
        EXPECT_EQ(db().scalar<QString>("SELECT string_agg(percentuale_provvigioni || ' ' || quantita, ','"
                                       " ORDER BY numero_riga) FROM ordini_clienti_righe WHERE id_ordine_cliente = 5")
                      .toStdString(),
                  c.righe)
            << c.nome;
        // A refused edit stays pending in the row set, so the user's change is not lost; a written
        // one is cleared.
        EXPECT_EQ(righe.hasPendingUpdates(), c.rifiutata) << c.nome;
    }
}

TEST_F(ProvvigioniTest, SalvataggioTuttoONiente) {
    RowSet dettaglio = Dettaglio(db(), Dal, Al, "AG1");
    // Two changes in one save: the first row could be written by itself, the second will no longer
    // find its ledger row.
    dettaglio.setValue(0, "effettuato", true);
    dettaglio.setValue(1, "data_movimento", QDate(2026, 6, 15));
    // Another station saved the invoice again: its second instalment is a new row.
    db().exec("UPDATE movimenti_contabili SET id_riga_movimento_contabile = 99 WHERE data_movimento = '2026-05-31'");
    EXPECT_THROW(SalvaScadenze(db(), {&dettaglio}), ERecordModificato);
    // The flag on the first instalment must not survive the failure of the second, so the save is
    // a single transaction.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM scadenze WHERE effettuato"), 0);
    EXPECT_TRUE(dettaglio.hasPendingUpdates());
}

TEST_F(ProvvigioniTest, RigheDelleFattureConLeProvvigioni) {
    // The invoice's lines come with the percentage and commission of the order lines they bill: 30
    // and 10.
    const RowSet r = RigheFatture(db(), {1});
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.at(0, "codice_articolo").asString(), "A1");
    EXPECT_EQ(r.at(0, "percentuale_provvigioni").asDecimal(), Decimal(5));
    EXPECT_EQ(r.at(0, "provvigione").asDecimal(), Decimal(30));
    EXPECT_EQ(r.at(1, "provvigione").asDecimal(), Decimal(10));
}

// ---- the commission editor ----------------------------------------------------------------

TEST(ProvvigioniSubTotale, ScontiInCascataSenzaArrotondare) {
    // SubTotale() is plain arithmetic, so this test needs no database fixture. It takes four
    // discounts, where the order line test above uses three.
    struct Caso {
        const char* q;
        const char* p;
        const char* s1;
        const char* s2;
        const char* s3;
        const char* s4;
        const char* atteso;
    };
    auto v = [](const char* t) { return t ? QVariant::fromValue(Decimal(t)) : QVariant(); };
    // A null discount is skipped wherever it stands: 100 less 10 % less 50 % is 45. Nothing is
    // rounded: 3 × 0.35 = 1.05, less 33.3 %, stays 0.70035.
    for (auto c : {Caso{"2", "100", "10", "5", nullptr, nullptr, "171"},
                   {"1", "100", nullptr, "10", nullptr, "50", "45"},
                   {"3", "0.35", "33.3", nullptr, nullptr, nullptr, "0.70035"},
                   {"1", "10", "0", "0", "0", "0", "10"}}) {
        const Decimal t = SubTotale(v(c.q), v(c.p), v(c.s1), v(c.s2), v(c.s3), v(c.s4));
        EXPECT_EQ(t, Decimal(c.atteso)) << c.q << " x " << c.p << ": " << t.toString().toStdString();
    }
}

TEST_F(ProvvigioniTest, RigheDOrdineScritteSoloPercentualeEBlocco) {
    RowSet righe = RigheOrdiniFattura(db(), 1);
    ASSERT_EQ(righe.rowCount(), 2);
    righe.setValue(0, "percentuale_provvigioni", QVariant::fromValue(Decimal(10)));
    righe.setValue(1, "blocca_provvigione", true);
    righe.setValue(1, "quantita", QVariant::fromValue(Decimal(9)));
    ScriviRigheOrdini(db(), 1, fatture::TipoFatturaVendita.leggiVersione(db(), 1), righe);
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(quantita || ' ' || percentuale_provvigioni || ' ' ||"
                                   " provvigione || ' ' || blocca_provvigione, ',' ORDER BY numero_riga)"
                                   " FROM ordini_clienti_righe WHERE id_ordine_cliente = 5"),
              "2 10 60.000 false,1 5 10.000 true");
}

}  // namespace provvigioni
