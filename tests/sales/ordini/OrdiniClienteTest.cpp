/*
 * Checks the rules of customer orders in two layers. The first tests call functions on hand-made
 * values: line totals and discounts, deposit and on-delivery quotas, notes, credit warnings and
 * line states. The others work on a database filled by a fixture: they build an order in memory,
 * save it, often change the stored rows by SQL, and read again to see what views, prices and
 * deletion make of them. Refusals arrive as exceptions, and the tests compare their text.
 */
#include "sales/ordini/OrdiniCliente.h"
#include "db/Errors.h"
#include "support/DbTest.h"
#include <gtest/gtest.h>

using gestione::ChiaveProvvisoria;

namespace {

// Builds the amount from text, because a double literal could not hold 19.90 or 33.33 exactly. It
// is wrapped in a QVariant since a discount may also be empty, written {} in the calls.
QVariant d(const char* testo) { return QVariant::fromValue(Decimal(testo)); }

// ---- money and line rules, no database ------------------------------------------------

TEST(OrdiniRegole, SubTotaleCascataEsattaETestoSconti) {
    struct Caso {
        const char *q, *prezzo, *s1, *s2, *s3, *s4, *totale, *testo;
    };
    // Each discount applies to what the one before leaves, with no rounding: 3 x 19.90 = 59.70,
    // less 10% = 53.73, less 5% = 51.0435. In the text trailing zeros are dropped, a zero before a
    // later discount stays (0+5), and no discount at all reads 0.
    for (const Caso& c : {Caso{"3", "19.90", "10", "5", "0", "0", "51.0435", "10+5"},
                          Caso{"1", "100", "0", "5", "0", "0", "95", "0+5"},
                          Caso{"2", "10", "0", "0", "0", "0", "20", "0"},
                          Caso{"1", "33.33", "33.33", "12.5", "7", "1.5", "17.81119264010625", "33,33+12,5+7+1,5"},
                          Caso{"9.6", "9", "0", "0", "0", "0", "86.4", "0"}}) {
        const Decimal t = ordini::subTotale(d(c.q), d(c.prezzo), d(c.s1), d(c.s2), d(c.s3), d(c.s4));
        EXPECT_EQ(t, Decimal(c.totale)) << c.q << " x " << c.prezzo << " = " << t.toString().toStdString();
        EXPECT_EQ(ordini::scontoTotale(d(c.s1), d(c.s2), d(c.s3), d(c.s4)), c.testo);
    }
    // Empty discounts count as 0.
    EXPECT_EQ(ordini::subTotale(d("2"), d("5"), {}, {}, {}, {}), Decimal(10));
    // An empty first discount keeps its place in the text, so that 5 is still seen to be the
    // second one.
    EXPECT_EQ(ordini::scontoTotale({}, d("5"), {}, {}), "0+5");
}

// A discount may not follow a zero: 10, 5, 2, 0 is accepted, while 10, 0, 2, 0 has a gap in second
// place and is refused.
TEST(OrdiniRegole, ScontiSenzaBuchi) {
    struct Caso {
        int s1, s2, s3, s4;
        bool valido;
    };
    for (const Caso& c : {Caso{0, 0, 0, 0, true}, {10, 0, 0, 0, true}, {10, 5, 0, 0, true}, {10, 5, 2, 0, true},
                          {10, 5, 2, 1, true}, {0, 5, 0, 0, false}, {10, 0, 2, 0, false}, {0, 0, 0, 1, false},
                          {10, 5, 0, 1, false}}) {
        EXPECT_EQ(ordini::scontiValidi(c.s1, c.s2, c.s3, c.s4), c.valido)
            << c.s1 << "/" << c.s2 << "/" << c.s3 << "/" << c.s4;
    }
}

TEST(OrdiniRegole, CondizioniConcordate) {
    using ordini::Condizioni;
    // Turns the outcome into text: the message of the refusal, or an empty string when the terms
    // pass. On each refusal it also checks that the exception names dpPieDipagina as the control
    // concerned.
    auto msg = [](const Condizioni& c, const char* totale) -> QString {
        try {
            ordini::controllaCondizioni(c, Decimal(totale));
        } catch (const gestione::EValidazioneControllo& e) {
            EXPECT_EQ(e.controllo(), "dpPieDipagina");
            return e.messaggio();
        }
        return QString();
    };
    // Leaves the on-delivery panel off, so that the first cases test the deposit by itself.
    auto acconto = [](int richiamo, int p, int v) {
        Condizioni c;
        c.pannelloAcconto = true;
        c.richiamoAcconto = richiamo;
        c.accontoPercentuale = p;
        c.accontoValore = v;
        return c;
    };
    // Method 0 means that none was chosen, and this is refused although 20% would be a valid
    // deposit.
    EXPECT_EQ(msg(acconto(0, 20, 0), "1000"),
              "Condizioni Concordate: E' necessario specificare il metodo di richiamo dell'acconto.");
    EXPECT_TRUE(msg(acconto(1, 20, 100), "1000").startsWith("I campi Percentuale e Valore non possono essere "
                                                            "impostati entrambi. "));
    EXPECT_TRUE(msg(acconto(1, 0, 0), "1000").contains("entrambi a zero"));
    EXPECT_EQ(msg(acconto(1, 120, 0), "1000"), "Il campo Acconto Percentuale eccede il 100%. Correggere il valore.");
    EXPECT_EQ(msg(acconto(1, 0, 1200), "1000"),
              "Il campo Acconto Valore eccede il totale ordine. Correggere il valore.");
    // The limit is inclusive: a deposit of 1000 on a total of 1000 passes, 1200 does not.
    EXPECT_EQ(msg(acconto(2, 0, 1000), "1000"), "");

    Condizioni c = acconto(1, 30, 0);
    c.pannelloQac = true;
    c.qacPercentuale = 80;
    // The on-delivery quota counts together with the deposit: 30 + 80 = 110 exceeds 100%, while 30
    // + 70 = 100 just passes.
    EXPECT_TRUE(msg(c, "1000").startsWith("Il campo Quota Alla Consegna Percentuale eccede"));
    c.qacPercentuale = 70;
    EXPECT_EQ(msg(c, "1000"), "");
    c.qacPercentuale = 0;
    EXPECT_EQ(msg(c, "1000"), "Il campo Percentuale non può essere impostato a zero.");
    // The same rule in amounts: 800 alone would fit in 1000, but 300 + 800 = 1100 does not.
    c = acconto(1, 0, 300);
    c.pannelloQac = true;
    c.qacValore = 800;
    EXPECT_TRUE(msg(c, "1000").startsWith("Il campo Quota Alla Consegna Valore eccede"));
    // Panels not shown: nothing is checked.
    EXPECT_EQ(msg(Condizioni{}, "0"), "");
}

TEST(OrdiniRegole, FraseNoteRiscrittaAdOgniSalvataggio) {
    ordini::Condizioni c;
    c.pannelloAcconto = c.pannelloQac = true;
    c.richiamoAcconto = 1;
    c.accontoPercentuale = 20;
    c.qacPercentuale = 50;
    // With the deposit panel shown, the sentences take the place of the old notes. The on-delivery
    // share is worked out on what the deposit leaves: 20% of 1000 is 200, and 50% of the remaining
    // 800 is 400.
    const QString note = ordini::noteCondizioni("vecchie note", c, Decimal(1000));
    EXPECT_EQ(note,
              "Acconto con richiamo proporzionale stabilito in percentuale: 20% (corrispondente a € 200,00)"
              " + IVA. \r\nPercentuale da corrispondere alla consegna: 50% ( corrispondente a € 400,00) + IVA. ");
    // Feeding the result back must return it unchanged, or the notes would grow with each save.
    EXPECT_EQ(ordini::noteCondizioni(note, c, Decimal(1000)), note);

    // A deposit by amount has its own sentence, with the figure written 1.234,50. Method 2 reads
    // "a saldo" where method 1 read "proporzionale".
    c.accontoPercentuale = 0;
    c.accontoValore = Decimal("1234.5");
    c.richiamoAcconto = 2;
    c.pannelloQac = false;
    EXPECT_EQ(ordini::noteCondizioni("", c, Decimal(5000)),
              "Acconto con richiamo a saldo stabilito in valuta (€ 1.234,50 + IVA). ");

    // Only the on-delivery panel: the sentence is not repeated save after save.
    ordini::Condizioni q;
    q.pannelloQac = true;
    // Without the deposit panel the earlier notes stay in front and the sentence follows after a
    // line break. The percentage was left unset here, so nothing comes after the colon.
    const QString una = ordini::noteCondizioni("Consegna al piano", q, Decimal(10));
    EXPECT_EQ(una, "Consegna al piano\r\nPercentuale da corrispondere alla consegna: ");
    EXPECT_EQ(ordini::noteCondizioni(una, q, Decimal(10)), una);
}

TEST(OrdiniRegole, AffidamentoEInsoluti) {
    // The values are, in order, the credit line, the open items, the customer's balance and the
    // unpaid amount. 800 + 300 = 1100 exceeds the line of 1000, so the message spells out the sum.
    ordini::Affidamento a{Decimal(1000), Decimal(800), Decimal(300), Decimal(0)};
    EXPECT_EQ(ordini::messaggioEsposizione(a),
              "Il Cliente ha un'esposizione maggiore dell'affidamento!\r\nPartite Aperte € 800 + Saldo Cliente € 300"
              "\r\n =  Esposizione € 1100\r\nAffidamento € 1000\r\n");
    EXPECT_EQ(ordini::messaggioInsoluti(a), "");
    a = {Decimal(1000), Decimal(0), Decimal(0), Decimal(50)};
    EXPECT_EQ(ordini::messaggioEsposizione(a), "");
    EXPECT_EQ(ordini::messaggioInsoluti(a), "");   // balance 0: no unpaid warning
    a = {Decimal(0), Decimal(0), Decimal(10), Decimal(50)};
    EXPECT_TRUE(ordini::messaggioEsposizione(a).contains("Esposizione € 10"));   // no credit line
    // The balance is now 10, so the unpaid 50, which raised no warning at balance 0, is reported.
    EXPECT_EQ(ordini::messaggioInsoluti(a), "Il cliente ha insoluti aperti \r\n importo insoluti € 50");
}

TEST(OrdiniRegole, AzioniDiRigaEStatoVisualizzato) {
    using ordini::AzioneRiga;
    // In the literal \r is a carriage return, and the word after it is "esistono".
    const QString ddt = "Operazione non riuscita:\resistono documenti di trasporto relativi alla riga di ordine!";
    const QString evasione = "Operazione non riuscita:\resistono documenti di evasione relativi alla riga di ordine!";
    struct Caso {
        AzioneRiga azione;
        int stato;
        bool conDdt, fatturata;
        int atteso;   // -1: unchanged
        QString messaggio;
    };
    // A transport document stops Annulla and Previsionale; an invoice stops Riattiva but not
    // Annulla. Some requests change nothing and say nothing: Riattiva on state 3 and
    // ConsideraEvaso on state 1 give no new state and an empty message.
    for (const Caso& c : {Caso{AzioneRiga::Annulla, 1, true, false, -1, ddt},
                          {AzioneRiga::Annulla, 1, false, true, 2, ""},
                          {AzioneRiga::Annulla, 3, false, false, 2, ""},
                          {AzioneRiga::Previsionale, 1, true, false, -1, ddt},
                          {AzioneRiga::Previsionale, 0, false, false, 6, ""},
                          {AzioneRiga::Riattiva, 2, false, false, 0, ""},
                          {AzioneRiga::Riattiva, 6, false, false, 0, ""},
                          {AzioneRiga::Riattiva, 1, false, false, 0, ""},
                          {AzioneRiga::Riattiva, 1, false, true, -1, evasione},
                          {AzioneRiga::Riattiva, 3, false, false, -1, ""},
                          {AzioneRiga::ConsideraEvaso, 1, false, false, -1, ""},
                          {AzioneRiga::ConsideraEvaso, 0, false, false, 1, ""}}) {
        const ordini::EsitoAzione e = ordini::azioneRiga(c.azione, c.stato, c.conDdt, c.fatturata);
        // An absent new state must be told apart from 0, the state that Riattiva leads back to,
        // hence the -1.
        EXPECT_EQ(e.nuovoStato.value_or(-1), c.atteso) << int(c.azione) << " " << c.stato;
        EXPECT_EQ(e.messaggio, c.messaggio);
    }
    const QDateTime adesso(QDate(2025, 3, 10), QTime(9, 0));
    EXPECT_EQ(ordini::statoVisualizzato(0, QDate(2025, 3, 10), adesso, true), "20");   // due today: late all day
    EXPECT_EQ(ordini::statoVisualizzato(0, QDate(2025, 3, 11), adesso, true), "10");
    // A date still ahead gives "10" in state 0 but no code in state 3. States 6 and 2 get theirs
    // without a date.
    EXPECT_EQ(ordini::statoVisualizzato(3, QDate(2025, 3, 11), adesso, true), "");
    EXPECT_EQ(ordini::statoVisualizzato(6, QVariant(), adesso, true), "60");
    EXPECT_EQ(ordini::statoVisualizzato(2, QVariant(), adesso, false), "100");
    // A line not in state 0 edits only price and discounts, an invoiced one nothing.
    EXPECT_TRUE(ordini::colonnaModificabile("quantita", true, 0, {}));
    EXPECT_FALSE(ordini::colonnaModificabile("quantita", true, 3, {}));
    EXPECT_TRUE(ordini::colonnaModificabile("sconto_2", true, 3, {}));
    EXPECT_FALSE(ordini::colonnaModificabile("prezzo_unitario", true, 1, 7));
    // With the flag false even the price is closed, on a line in state 0 that has no invoice.
    EXPECT_FALSE(ordini::colonnaModificabile("prezzo_unitario", false, 0, {}));
}

// ---- with the database -----------------------------------------------------------------

class OrdiniTest : public DbTest {
protected:
    // List L1 prices A1 at 10 from quantity 1 and at 9 from quantity 10, and has no price for A2;
    // LI is the list with VAT included. C1 brings L1, term 30GG and discounts 10 and 5, and its
    // fiscal address is 12 rather than the lower 11. C2 brings LI and ACC, a term that foresees
    // both deposit and on-delivery quota.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO termini_pagamento (codice_termine_pagamento) VALUES ('30GG');"
            "INSERT INTO termini_pagamento (codice_termine_pagamento, prevede_acconto, prevede_qac)"
            "  VALUES ('ACC', true, true);"
            "INSERT INTO causali (codice_causale, descrizione_causale, carico_scarico, attivo_passivo)"
            "  VALUES ('VEN', 'Vendita', 'S', 'A');"
            "INSERT INTO listini (codice_listino, revisione_listino, descrizione_listino, validita_dal, validita_al)"
            "  VALUES ('L1', 0, 'Base', '2000-01-01', '2199-12-31');"
            "INSERT INTO listini (codice_listino, revisione_listino, descrizione_listino, validita_dal, validita_al,"
            "  includi_iva) VALUES ('LI', 0, 'Ivato', '2000-01-01', '2199-12-31', true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
            "  percentuale_iva) VALUES ('A1', 'Vite M6', 'MP', 'PZ', 22), ('A2', 'Dado', 'MP', 'PZ', 22);"
            "INSERT INTO articoli_x_listino VALUES ('L1', 0, 'A1', -1, 1, 10), ('L1', 0, 'A1', -1, 10, 9),"
            "  ('LI', 0, 'A1', -1, 1, 10);"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, soggetto_attivo, codice_listino,"
            "  codice_termine_pagamento, sconto_1, sconto_2) VALUES ('C1', 'Alfa Srl', true, true, 'L1', '30GG', 10, "
            "5),"
            "  ('C2', 'Beta', true, true, 'LI', 'ACC', 0, 0);"
            "INSERT INTO clienti_fornitori_indirizzi (codice_soggetto, seriale_indirizzi, flag_indirizzo_fiscale,"
            "  indirizzo) VALUES ('C1', 11, false, 'A magazzino'), ('C1', 12, true, 'Sede');"
            "INSERT INTO attributi_articoli (codice_attributo, descrizione_attributo) VALUES ('COL', 'Colore'),"
            "  ('LUN', 'Lunghezza');");
    }

    // A new order for C1 dated `data`, with one line per (article, quantity).
    DatiOrdine ordine(const QDate& data, const QList<std::pair<QString, const char*>>& righe) {
        // The customer goes in before the lines because they take its price list and discounts.
        // The causale is set by hand, since a save without it is refused.
        DatiOrdine o;
        ordini::nuovo(db(), o, data);
        // The list holds the terms on offer: the customer's own term is taken over if it is among
        // them and otherwise left NULL.
        ordini::impostaCliente(db(), o, "C1", {"30GG", "ACC"}, {});
        o.testata.setValue(0, "codice_causale", "VEN");
        for (const auto& [articolo, q] : righe) {
            // The quantity is set once the article is there, because setting it looks up the price
            // for the break reached. A line with an empty article gets none.
            const int r = ordini::aggiungiArticolo(db(), o, articolo, "testo " + articolo, "PZ", false, adesso());
            if (!articolo.isEmpty()) ordini::impostaQuantita(db(), o, r, d(q));
        }
        return o;
    }
    // A fixed moment, so that the lines do not depend on the day the tests run.
    static QDateTime adesso() { return QDateTime(QDate(2025, 1, 2), QTime(10, 0)); }
    // Tries a full save and gives the text of the refusal, or an empty string when it went
    // through; in that case the order is stored and counts in ordiniSalvati(). The conditions
    // given as c are checked by the same save.
    QString errore(DatiOrdine& o, const ordini::Condizioni& c = {}) {
        try {
            ordini::salva(db(), o, c);
        } catch (const EKvaValidation& e) {
            return e.messaggio();
        }
        return QString();
    }
    int ordiniSalvati() { return db().scalar<int>("SELECT count(*) FROM ordini_clienti"); }
};

TEST_F(OrdiniTest, NumeroDellAnnoDellaDataOrdineERigheInUnaSolaUnitaDiLavoro) {
    DatiOrdine o = ordine(QDate(2024, 12, 31), {{"A1", "2"}, {"A2", "1"}});
    // The number is the year followed by a five-digit counter, and the year is that of the order
    // date at the save: an order begun for 2024 and moved to 2025 gets 202500001.
    o.testata.setValue(0, "data_ordine", QDate(2025, 1, 2));   // moved before the first save
    const QVariant id = ordini::salva(db(), o, {});
    EXPECT_EQ(id.toInt(), 202500001);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_clienti_righe WHERE id_ordine_cliente = 202500001"), 2);
    // Defaults taken from the customer: its terms as listed, its fiscal address.
    RowSet t = ordini::leggiTestata(db(), id);
    EXPECT_EQ(t.at(0, "termini_pagamento").asString(), "30GG");
    EXPECT_EQ(t.at(0, "seriale_indirizzo_destinazione").asInteger(), 12);
    EXPECT_TRUE(t.value(0, "codice_agente").isNull());

    // A failing line insert leaves no order, and the number stays for the retry.
    DatiOrdine f = ordine(QDate(2025, 2, 1), {{"A1", "1"}});
    // The database refuses state 5 for a line, so the save fails when the number has already been
    // given. The header must not remain without its line, so the count stays at 1. The order in
    // memory keeps 202500002 and the second save uses it, which leaves no gap in the numbering.
    f.righe.setValue(0, "stato_riga", 5);
    EXPECT_THROW(ordini::salva(db(), f, {}), EDatabaseError);
    EXPECT_EQ(ordiniSalvati(), 1);
    EXPECT_EQ(f.id().toInt(), 202500002);
    f.righe.setValue(0, "stato_riga", 0);
    EXPECT_EQ(ordini::salva(db(), f, {}).toInt(), 202500002);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_clienti_righe WHERE id_ordine_cliente = 202500002"), 1);
}

TEST_F(OrdiniTest, RifiutiDelSalvataggio) {
    DatiOrdine vuoto = ordine(QDate(2025, 1, 2), {});
    EXPECT_EQ(errore(vuoto), "Attenzione! Impossibile salvare l'Ordine senza righe");

    DatiOrdine sconti = ordine(QDate(2025, 1, 2), {{"A1", "1"}, {"A2", "1"}});
    // Discounts 0 and 5 leave a gap. Rows are counted from 0 here and from 1 in the message, so
    // row 1 is reported as "riga:2".
    sconti.righe.setValue(1, "sconto_1", QVariant::fromValue(Decimal(0)));
    sconti.righe.setValue(1, "sconto_2", QVariant::fromValue(Decimal(5)));
    EXPECT_EQ(errore(sconti), "Errore: Sconti inseriti errati nella riga:2");

    DatiOrdine quantita = ordine(QDate(2025, 1, 2), {{"A1", "1"}, {"A2", "0"}});
    EXPECT_EQ(errore(quantita), "Errore: Quantità per articolo non valida nella riga:2");

    DatiOrdine causale = ordine(QDate(2025, 1, 2), {{"A1", "1"}});
    // One order is tried twice: a refused save leaves it in memory, ready to be corrected. With
    // the causale back in place, the missing terms are the next thing reported.
    causale.testata.setValue(0, "codice_causale", QVariant());
    EXPECT_EQ(errore(causale), "Attenzione! Inserire la causale per l'Ordine");
    causale.testata.setValue(0, "codice_causale", "VEN");
    causale.testata.setValue(0, "termini_pagamento", QVariant());
    EXPECT_EQ(errore(causale), "Attenzione! Inserire i termini di pagamento per l'Ordine");
    EXPECT_EQ(ordiniSalvati(), 0);

    // Text lines alone pass the quantity, discount and price checks.
    DatiOrdine testo = ordine(QDate(2025, 1, 2), {});
    // This line has neither article nor quantity, yet it counts as a row: the order is not refused
    // as one without lines.
    const int r = ordini::nuovaRiga(testo, adesso());
    testo.righe.setValue(r, "descrizione_riga", "Nota di consegna");
    ordini::postaRiga(testo, r);
    EXPECT_EQ(errore(testo), "");
    EXPECT_EQ(ordiniSalvati(), 1);
}

TEST_F(OrdiniTest, PrezzoNulloAvvisaESalva) {
    DatiOrdine o = ordine(QDate(2025, 1, 2), {{"A2", "3"}});   // A2 has no price
    EXPECT_EQ(Campo(o.righe.value(0, "prezzo_unitario")).asDecimal(), Decimal(0));
    int avvisi = 0;
    // The callback is a warning and not a refusal: it runs once for the line at price 0, and the
    // call ends without an exception.
    ordini::preparaSalvataggio(db(), o, {}, [&] { ++avvisi; });
    EXPECT_EQ(avvisi, 1);
}

TEST_F(OrdiniTest, PrezziDaListino) {
    DatiOrdine o = ordine(QDate(2025, 1, 2), {{"A1", "1"}});
    EXPECT_EQ(Campo(o.righe.value(0, "prezzo_unitario")).asDecimal(), Decimal(10));
    // The customer's discounts come with the line.
    EXPECT_EQ(ordini::scontoTotale(o.righe.value(0, "sconto_1"), o.righe.value(0, "sconto_2"),
                                   o.righe.value(0, "sconto_3"), o.righe.value(0, "sconto_4")),
              "10+5");
    // Each change of quantity looks the price up again: 10 reaches the second break and gives 9,
    // and going back to 1 gives 10.
    ordini::impostaQuantita(db(), o, 0, d("10"));
    EXPECT_EQ(Campo(o.righe.value(0, "prezzo_unitario")).asDecimal(), Decimal(9));
    ordini::impostaQuantita(db(), o, 0, d("1"));
    EXPECT_EQ(Campo(o.righe.value(0, "prezzo_unitario")).asDecimal(), Decimal(10));
    // 9.6 looks up the break of 10 and is stored as typed.
    ordini::impostaQuantita(db(), o, 0, d("9.6"));
    EXPECT_EQ(Campo(o.righe.value(0, "prezzo_unitario")).asDecimal(), Decimal(9));
    EXPECT_EQ(Campo(o.righe.value(0, "quantita")).asDecimal(), Decimal("9.6"));

    // A list with VAT included.
    DatiOrdine ivato;
    ordini::nuovo(db(), ivato, QDate(2025, 1, 2));
    ordini::impostaCliente(db(), ivato, "C2", {"30GG"}, {});
    EXPECT_TRUE(ivato.testata.value(0, "termini_pagamento").isNull());   // "ACC" is not in the list
    // The price is there as soon as the article is added, before a quantity is set: 10 from the
    // list plus 22% VAT is 12.2.
    ordini::aggiungiArticolo(db(), ivato, "A1", "Vite", "PZ", false, adesso());
    EXPECT_EQ(Campo(ivato.righe.value(0, "prezzo_unitario")).asDecimal(), Decimal("12.2"));
}

TEST_F(OrdiniTest, ApplicaListinoSullaQuantitaSommata) {
    DatiOrdine o = ordine(QDate(2025, 1, 2), {{"A1", "4"}, {"A1", "8"}, {"A1", "50"}});
    const QVariant id = ordini::salva(db(), o, {});
    // These updates go to the stored rows, behind the order in memory. The order must be loaded
    // again before the list is applied, or it would still hold the old states and prices.
    db().exec("UPDATE ordini_clienti_righe SET stato_riga = 9 WHERE numero_riga = 3");
    db().exec("UPDATE ordini_clienti_righe SET prezzo_unitario = 1 WHERE numero_riga IN (1, 2)");
    ordini::carica(db(), o, id, true);
    o.righe.setValue(1, "id_fattura_vendita", 77);   // invoiced: keeps its price
    // The result is the number of lines repriced. The invoiced line is not among them, but its
    // quantity still counts in the sum: the 4 of the first line alone would take the price of 10.
    EXPECT_EQ(ordini::applicaListino(db(), o), 1);
    ordini::salva(db(), o, {});
    // 4 + 8 = 12 takes the break of 10; the line in state 9 does not count, the invoiced one keeps its price.
    EXPECT_EQ(db().scalar<QString>("SELECT prezzo_unitario::text FROM ordini_clienti_righe WHERE numero_riga = 1"),
              "9.0000");
    EXPECT_EQ(db().scalar<int>("SELECT prezzo_unitario FROM ordini_clienti_righe WHERE numero_riga = 2"), 1);
}

TEST_F(OrdiniTest, CondizioniBloccanoENoteScritte) {
    DatiOrdine o = ordine(QDate(2025, 1, 2), {{"A1", "100"}});   // 100 x 9 -10% -5% = 769.5
    o.testata.setValue(0, "termini_pagamento", "ACC");
    // The panels come from the flags of the term, both true for ACC, and the rest from the header.
    // The term is given twice, to the header and to pannelliCondizioni, and the two must agree,
    // since the fields of a panel not shown are not checked.
    ordini::Condizioni c = ordini::condizioniDa(o.testata, ordini::pannelliCondizioni(db(), "ACC"));
    c.accontoPercentuale = 20;
    // The refusal comes before anything is written: the count of orders is still 0. The same order
    // then passes once the method is chosen.
    EXPECT_EQ(errore(o, c), "Condizioni Concordate: E' necessario specificare il metodo di richiamo dell'acconto.");
    EXPECT_EQ(ordiniSalvati(), 0);
    c.richiamoAcconto = 1;
    c.qacPercentuale = 50;
    ordini::salva(db(), o, c);
    const QString note = db().scalar<QString>("SELECT note FROM ordini_clienti");
    // On the net total of 769.5 the deposit of 20% is 153.90. That leaves 615.60, and half of it
    // is 307.80.
    EXPECT_TRUE(note.contains("20% (corrispondente a € 153,90)")) << note.toStdString();
    EXPECT_TRUE(note.contains("\r\nPercentuale da corrispondere alla consegna: 50% ( corrispondente a € 307,80)"));
}

TEST_F(OrdiniTest, VistaStandardRaggruppataSenzaAnnullate) {
    DatiOrdine o = ordine(QDate(2025, 1, 2), {{"A1", "4"}, {"A2", "1"}});
    const QVariant id = ordini::salva(db(), o, {});
    // Line 1 split by a partial delivery: the part shipped keeps rif_riga 1.
    db().exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,"
              " descrizione_riga, codice_unita_misura, quantita, prezzo_unitario, sconto_1, sconto_2, stato_riga)"
              " SELECT id_ordine_cliente, 3, 1, codice_articolo, descrizione_riga, codice_unita_misura, 6,"
              " prezzo_unitario, sconto_1, sconto_2, 0 FROM ordini_clienti_righe WHERE numero_riga = 1");
    db().exec("UPDATE ordini_clienti_righe SET stato_riga = 2 WHERE numero_riga = 2");
    RowSet standard = ordini::leggiRighe(db(), id, false);
    ASSERT_EQ(standard.rowCount(), 1);
    EXPECT_EQ(standard.at(0, "quantita").asDecimal(), Decimal(10));
    EXPECT_TRUE(standard.value(0, "stato_riga").isNull());
    // The detailed view gives each stored line, the cancelled one too, unless a list of states
    // narrows it; the states of TipoTutti leave out state 2.
    EXPECT_EQ(ordini::leggiRighe(db(), id, true).rowCount(), 3);
    EXPECT_EQ(ordini::leggiRighe(db(), id, true, ordini::statiValidi(ordini::TipoTutti)).rowCount(), 2);
    // Saving in the standard view writes the header only.
    ordini::carica(db(), o, id, false);
    o.testata.setValue(0, "riferimento_cliente", "RIF-9");
    ordini::salva(db(), o, {});
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_clienti_righe"), 3);
    EXPECT_EQ(db().scalar<QString>("SELECT riferimento_cliente FROM ordini_clienti"), "RIF-9");
}

// A stored DDT row changes only through its DDT: the order's save writes the
// order line alone, whatever the line's quantity and prices become.
TEST_F(OrdiniTest, RigheDdtNonToccateDalSalvataggioDellOrdine) {
    DatiOrdine o = ordine(QDate(2025, 1, 2), {{"A1", "7"}});
    const QVariant id = ordini::salva(db(), o, {});
    db().execScript("INSERT INTO ddt_uscita (id_ddt_uscita) VALUES (1)");
    db().exec("INSERT INTO ddt_uscita_righe (id_ddt_uscita, riga, id_ordine_cliente, ordine_cliente_numero_riga,"
              " quantita, prezzo_listino, sconto_1) VALUES (1, 1, :id, 1, 7, 10, 0)",
              {{"id", id}});
    o.righe.setValue(0, "quantita", QVariant::fromValue(Decimal(8)));
    o.righe.setValue(0, "prezzo_unitario", QVariant::fromValue(Decimal("8.5")));
    o.righe.setValue(0, "sconto_1", QVariant::fromValue(Decimal(3)));
    ordini::salva(db(), o, {});
    // The cast to text also compares the scale of the stored figures: 8.5 as it was set, not
    // 8.5000.
    EXPECT_EQ(db().scalar<QString>("SELECT quantita::text || '/' || prezzo_unitario::text || '/' || sconto_1::text"
                                   "  FROM ordini_clienti_righe"),
              "8/8.5/3");
    EXPECT_EQ(db().scalar<QString>("SELECT quantita::text || '/' || prezzo_listino::text || '/' || sconto_1::text"
                                   "  FROM ddt_uscita_righe"),
              "7/10/0");
}

TEST_F(OrdiniTest, EliminazioneTuttoONiente) {
    DatiOrdine o = ordine(QDate(2025, 1, 2), {{"A1", "4"}, {"A2", "1"}});
    const QVariant id = ordini::salva(db(), o, {});
    db().exec("UPDATE ordini_clienti_righe SET stato_riga = 1 WHERE numero_riga = 2");
    try {
        // The version is read just before and passed along, and ordini::elimina is handed over as
        // the step that deletes the order. ADD_FAILURE covers the case in which nothing is thrown,
        // which the try block alone would let pass.
        ordini::TipoOrdineCliente.elimina(db(), id, ordini::TipoOrdineCliente.leggiVersione(db(), id), ordini::elimina);
        ADD_FAILURE() << "eliminato";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), "Impossibile eliminare ordine con righe evase");
    }
    EXPECT_EQ(ordiniSalvati(), 1);

    db().exec("UPDATE ordini_clienti_righe SET stato_riga = 0");
    // A link whose id_ppp is NULL is enough for haLegamiPianificazione to answer true. It does not
    // stop the deletion, which removes it together with the attribute values.
    db().exec("INSERT INTO legami_pianificazione (id_ppp, id_ordine_cliente, numero_riga, livello_legame)"
              " VALUES (NULL, :id, 1, 0)",
              {{"id", id}});
    db().exec("INSERT INTO ordini_clienti_righe_attributi_valori VALUES (:id, 1, 'COL', 'Rosso')", {{"id", id}});
    EXPECT_TRUE(ordini::haLegamiPianificazione(db(), id));
    ordini::TipoOrdineCliente.elimina(db(), id, ordini::TipoOrdineCliente.leggiVersione(db(), id), ordini::elimina);
    EXPECT_EQ(ordiniSalvati(), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM legami_pianificazione"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_clienti_righe_attributi_valori"), 0);
}

TEST_F(OrdiniTest, AttributiDellaRigaComeTesto) {
    DatiOrdine o = ordine(QDate(2025, 1, 2), {{"A1", "1"}});
    const QVariant id = ordini::salva(db(), o, {});
    db().exec("INSERT INTO ordini_clienti_righe_attributi_valori VALUES (:id, 1, 'LUN', '20'), (:id, 1, 'COL', NULL),"
              " (:id, 2, 'COL', 'Blu')",
              {{"id", id}});
    EXPECT_EQ(db().scalar<QString>("SELECT get_attributi_riga_ordine_stringa(:id, 1)", {{"id", id}}),
              "COL=\r\nLUN=20");
    // A line without attributes reads as an empty text.
    EXPECT_EQ(db().scalar<QString>("SELECT get_attributi_riga_ordine_stringa(:id, 5)", {{"id", id}}), "");
    EXPECT_EQ(ordini::leggiRighe(db(), id, true).at(0, "attributi_riga").asString(), "COL=\r\nLUN=20");
}

// What a line shows of the others, read for the whole order at once: the
// quantity fulfilled of the lines alike (article, text, price by value, date;
// NULLs alike), the planning links that name its rif_riga with a planning,
// the attribute text of its rif_riga; nothing of another order.
TEST_F(OrdiniTest, RigheConEvasoPianificatoEAttributiDiTuttoLOrdine) {
    DatiOrdine o = ordine(QDate(2025, 1, 2), {{"A1", "1"}});
    const QVariant id = ordini::salva(db(), o, {});
    // A second order that looks like the first must not add to it: its 50 pieces, its link and its
    // attribute would appear in the results below if the order id were not compared.
    DatiOrdine altro = ordine(QDate(2025, 1, 2), {{"A1", "1"}});
    const QVariant idAltro = ordini::salva(db(), altro, {});
    const Params p{{"id", id}, {"altro", idAltro}};
    db().exec("DELETE FROM ordini_clienti_righe WHERE id_ordine_cliente = :id", {{"id", id}});
    db().exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,"
              " descrizione_riga, quantita, prezzo_unitario, stato_riga, data_consegna_prevista) VALUES"
              " (:id, 1, 1, 'A1', 'Vite', 4, 10, 0, '2025-03-01'), (:id, 2, 1, 'A1', 'Vite', 3, 10, 1, '2025-03-01'),"
              " (:id, 3, 3, 'A1', 'Vite', 2, 10.00, 1, '2025-03-01'),"
              " (:id, 4, 4, 'A1', 'Vite', 5, 11, 1, '2025-03-01'),"
              " (:id, 5, 5, NULL, NULL, 1, NULL, 1, NULL), (:id, 6, 6, NULL, NULL, 7, NULL, 0, NULL),"
              " (:id, 7, NULL, 'A2', 'Dado', 1, 5, 2, '2025-03-01'),"
              " (:id, 9, 9, 'A1', 'Vite', 8, 10, 9, '2025-03-02')",
              p);
    db().exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,"
              " descrizione_riga, quantita, prezzo_unitario, stato_riga, data_consegna_prevista)"
              " VALUES (:altro, 2, 2, 'A1', 'Vite', 50, 10, 1, '2025-03-01')",
              p);
    db().exec("INSERT INTO legami_pianificazione (id_ppp, id_ordine_cliente, numero_riga, livello_legame) VALUES"
              " (9, :id, 1, 0), (NULL, :id, 3, 0), (9, :id, NULL, 0), (9, :altro, 4, 0)",
              p);
    db().exec("INSERT INTO ordini_clienti_righe_attributi_valori VALUES (:id, 1, 'LUN', '20'), (:id, 1, 'COL', NULL),"
              " (:id, 6, 'COL', 'Blu'), (:altro, 4, 'COL', 'Rosso')",
              p);

    struct Attesa {
        int numero;
        const char* evasa;
        bool pianificato;
        const char* attributi;
    };
    const Attesa tutte[] = {{1, "5", true, "COL=\r\nLUN=20"}, {2, "5", true, "COL=\r\nLUN=20"}, {3, "5", false, ""},
                            {4, "5", false, ""},           {5, "1", false, ""},  {6, "1", false, "COL=Blu"},
                            {7, "0", false, ""},           {9, "0", false, ""}};
    auto controlla = [](const RowSet& righe, const QList<Attesa>& attese, const char* vista) {
        // ASSERT returns from this lambda alone, which must therefore be void. The loop cannot run
        // past the expected list, while the test goes on to the next view.
        ASSERT_EQ(righe.rowCount(), attese.size()) << vista;
        for (int i = 0; i < righe.rowCount(); ++i) {
            const Attesa& a = attese[i];
            EXPECT_EQ(righe.at(i, "numero_riga").asInteger(), a.numero) << vista;
            EXPECT_EQ(righe.at(i, "qta_evasa").asDecimal(), Decimal(a.evasa)) << vista << " riga " << a.numero;
            EXPECT_EQ(righe.at(i, "pianificato").asBoolean(), a.pianificato) << vista << " riga " << a.numero;
            EXPECT_EQ(righe.at(i, "attributi_riga").asString(), a.attributi) << vista << " riga " << a.numero;
        }
    };
    // By rif_riga (NULL last), then article, state, date.
    controlla(ordini::leggiRighe(db(), id, true), {tutte[0], tutte[1], tutte[2], tutte[3], tutte[4], tutte[5],
                                                   tutte[7], tutte[6]},
              "dettagli");
    // "Mostra Valide" leaves the fulfilled lines out, not their quantity.
    controlla(ordini::leggiRighe(db(), id, true, ordini::statiValidi(ordini::TipoDaEvadere)),
              {tutte[0], tutte[5], tutte[7]}, "valide");
    RowSet standard = ordini::leggiRighe(db(), id, false);
    ASSERT_EQ(standard.rowCount(), 6);   // lines 1 and 2 in one, line 7 cancelled
    EXPECT_EQ(standard.at(0, "quantita").asDecimal(), Decimal(7));
    // The merged row shows the 5 once; adding up the value of its two lines would give 10.
    EXPECT_EQ(standard.at(0, "qta_evasa").asDecimal(), Decimal(5));
    EXPECT_TRUE(standard.at(0, "pianificato").asBoolean());

    // The next line number follows the highest stored one in every view.
    for (const bool dettagli : {true, false}) {
        // Eight lines are stored but the highest number is 9, as 8 is missing: going by the count,
        // a new line would get 9 a second time.
        DatiOrdine letto;
        ordini::carica(db(), letto, id, dettagli);
        EXPECT_EQ(letto.UltimoNumeroRiga, 9) << dettagli;
    }
    // A filter on states must not lower the number either, because the lines it hides still hold
    // theirs.
    ordini::caricaRighe(db(), o, true, ordini::statiValidi(ordini::TipoEvasi));
    EXPECT_EQ(o.UltimoNumeroRiga, 9);
}

}  // namespace
