/*
 * Runs the period creation of sales invoices, and the invoice window's save that competes with it,
 * against a real test database. Each database test starts from the rows SetUp inserts;
 * CaricaSelezione reads what the period leaves to bill, a test may then alter the selection or let
 * a second connection change the data, and CreaFattureVendita turns the selection into invoices.
 * Results are checked through queries on invoices, lines, accounting movements, the invoice link
 * on the order rows and the year's counter. The order of calls matters: a selection is a snapshot,
 * so tests about other stations read it first and change the rows afterwards. A second fixture
 * adds an order with a deposit invoice, and the last test checks the splitting arithmetic without
 * a database.
 */
#include "invoicing/creazione/CreazioneFatture.h"
#include "db/Errors.h"
#include "core/Gestione.h"
#include "invoicing/FattureVendita.h"
#include "invoicing/SalvataggioFattura.h"
#include "invoicing/creazione/AccontiCreazione.h"
#include "support/DbTest.h"
#include "support/SessioneInAttesa.h"

using namespace creazioneFatture;

namespace {

// March 2025, customer C1 (bank, mode RB with 2.00 per instalment, invoice
// contact): DDT 10 of order 5 (term T30), DDT 11 of order 6 (term T60),
// DDT 12 of a counter sale at -10 % (order 7, made by the DDT, T30), and a
// row of order 8 (T30) delivered without DDT at 15:30 on the last day.
// Invoice counter of 2025 at 16; VAT 22 in force.
class CreazioneFattureTest : public DbTest {
protected:
    // Leaves one customer with four order rows to bill, worth 18 (order 5), 12 (order 6), 9 (order
    // 7) and 45 (order 8). These nets are the base of the totals and movements expected further
    // down, so a changed quantity or price here shifts the figures in several tests.
    void SetUp() override {
        DbTest::SetUp();
        // The VAT code in force is given twice, here and by the in_vigore flag of codici_iva; the
        // two must name the same code and rate, or the expected totals would no longer hold.
        md().CodiceIvaCorrente = "22";
        md().AliquotaIvaCorrente = Decimal(22);
        // Rows come before the rows that name them: terms and payment modes before customers,
        // articles and orders before the order rows. The counter row is inserted just when 2025
        // has none and then updated, so it ends at 16 in both cases and the first invoice created
        // is number 17. Bank 1 belongs to AZ and bank 5 to C1, which lets a test tell whose bank
        // an invoice took.
        db().execScript(SqlDinamico(
            "INSERT INTO codici_iva (codice_iva, descrizione_iva, iva, esenzione, in_vigore, data_vigore) VALUES"
            "  ('22', 'Iva 22', 22, false, true, '2020-01-01'), ('10', 'Iva 10', 10, false, false, NULL);"
            "INSERT INTO termini_pagamento (codice_termine_pagamento, numero_rate, giorni_partenza, prevede_acconto)"
            "  VALUES ('T30', 1, 30, false), ('T60', 2, 60, false), ('TAC', 1, 30, true);"
            "INSERT INTO modalita_pagamenti (codice_modalita_pagamento, spese_incasso) VALUES ('RB', 2);"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, codice_modalita_pagamento,"
            "  codice_termine_pagamento) VALUES ('AZ', 'Azienda', false, NULL, NULL),"
            "  ('C1', 'Rossi', true, 'RB', 'T30'), ('C3', 'Verdi', true, 'RB', 'T30');"
            "INSERT INTO parametri_aziendali (codice_soggetto, anno_esercizio) VALUES ('AZ', 2025);"
            "INSERT INTO parametri_contatori (anno) SELECT 2025"
            "  WHERE NOT EXISTS (SELECT 1 FROM parametri_contatori WHERE anno = 2025);"
            "UPDATE parametri_contatori SET id_fattura_vendita = 16 WHERE anno = 2025;"
            "INSERT INTO banche_x_clienti_fornitori (id_banca, codice_soggetto, obsoleta) VALUES (1, 'AZ', false),"
            "  (5, 'C1', false), (6, 'C3', false);"
            "INSERT INTO clienti_fornitori_contatti (codice_soggetto, contatto, contatto_x_invio_fatture)"
            "  VALUES ('C1', 'Amministrazione', true);"
            "INSERT INTO causali (codice_causale, fatturabile) VALUES ('V', true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_iva,"
            "  codice_conto) VALUES ('A1', 'Vite', 'MP', '22', '20.01'), ('A2', 'Dado', 'MP', '10', '20.10');"
            "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto, riferimento_cliente, data_ordine,"
            "  codice_causale, termini_pagamento, modalita_pagamento, generato_da_ddt) VALUES"
            "  (5, 'C1', 'R5', '2025-03-01', 'V', 'T30', 'RB', false),"
            "  (6, 'C1', 'R6', '2025-03-02', 'V', 'T60', 'RB', false),"
            "  (7, 'C1', 'R7', '2025-03-03', 'V', 'T30', 'RB', true),"
            "  (8, 'C1', 'R8', '2025-03-04', 'V', 'T30', 'RB', false);"
            "INSERT INTO ddt_uscita (id_ddt_uscita, codice_bolla, data_bolla, codice_soggetto, codice_causale) VALUES"
            "  (10, '202500010', '2025-03-10', 'C1', 'V'), (11, '202500011', '2025-03-11', 'C1', 'V'),"
            "  (12, '202500012', '2025-03-12', 'C1', 'V');"
            "INSERT INTO vendita_diretta (id_ddt_uscita, sc_maggior_percentuale_su_totale, sc_maggior_valuta_su_totale)"
            "  VALUES (12, -10, 0);"
            "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, stato_riga, data_operazione,"
            "  codice_articolo, descrizione_riga, quantita, prezzo_unitario, id_ddt_uscita, riga_ddt_uscita) VALUES"
            "  (5, 1, 1, 1, '2025-03-10 09:00', 'A1', 'Vite', 2, 9, 10, 1),"
            "  (6, 1, 1, 1, '2025-03-11 09:00', 'A2', 'Dado', 3, 4, 11, 1),"
            "  (7, 1, 1, 1, '2025-03-12 09:00', 'A1', 'Vite', 1, 9, 12, 1),"
            "  (8, 1, 1, 1, '2025-03-31 15:30', 'A1', 'Vite', 5, 9, NULL, NULL);"));
    }

    // Both days belong to the period: the row of order 8, delivered at 15:30 on the 31st, has to
    // be found with an end date that carries no time.
    Periodo marzo() const { return {QDate(2025, 3, 1), QDate(2025, 3, 31), QString()}; }

    // The invoice date is the period's last day, the earliest that VerificaDate accepts for this
    // period. The selection comes from the caller, so that a test can untick rows in it or let it
    // go stale before the run.
    EsitoCreazione crea(const Selezione& s) { return CreaFattureVendita(db(), marzo(), QDate(2025, 3, 31), s); }

    // A table name cannot be a bound parameter, so it is joined into the text: pass literals only.
    // The count is taken on db(), which does not see what another connection has yet to commit.
    int conta(const char* tabella) {
        return db().scalar<int>(SqlDinamico(QStringLiteral("SELECT count(*) FROM ") + tabella));
    }

    // The invoice window's copy of a new invoice of C1, filled with DDT 10
    // (order 5, line 1) as the panel fills it.
    fatture::DatiFattura finestraConIlDdt10() {
        // Builds the copy in memory and saves nothing, so a test can fill it, let another station
        // invoice the DDT and only then save it.
        fatture::DatiFattura d;
        // 17 is the number that follows the counter's 16.
        d.testata = fatture::NuovaTestataFattura(db(), 2025, 17, QDateTime(QDate(2025, 3, 31), QTime(12, 0)));
        const std::pair<const char*, QVariant> testata[] = {{"codice_soggetto", "C1"},
                                                            {"contatto", "Amministrazione"},
                                                            {"codice_termine_pagamento", "T30"},
                                                            {"codice_modalita_pagamento", "RB"}};
        for (const auto& [campo, valore] : testata) d.testata.setValue(0, campo, valore);
        // Read under the provisional key of an unsaved invoice, the row set brings the columns
        // that setValue addresses by name below.
        d.righe = fatture::CaricaRigheFattura(db(), gestione::ChiaveProvvisoria.toInt());
        const int rif = d.righe.appendRow();
        const int art = d.righe.appendRow();
        // The reference line and the article line share the DDT and the block number. Only the
        // article line also gets id_ddt_uscita and an order row, because the reference line bills
        // nothing.
        for (int r : {rif, art}) {
            d.righe.setValue(r, "codice_bolla", "202500010");
            d.righe.setValue(r, "ddt_corrente", 10);
            d.righe.setValue(r, "numero_blocco", 1);
        }
        d.righe.setValue(rif, "descrizione_riga", "Rif. ns DDT n.202500010 del 10/03/2025");
        // id_ordine_cliente and numero_riga_ordine name the order row this line bills, here row 1
        // of order 5. Decimal values go through QVariant::fromValue, since QVariant has no
        // constructor for a type of the application.
        const std::pair<const char*, QVariant> articolo[] = {
            {"codice_articolo", "A1"}, {"descrizione_riga", "Vite"}, {"quantita", QVariant::fromValue(Decimal(2))},
            {"prezzo", QVariant::fromValue(Decimal(9))}, {"iva", "22"}, {"id_ordine_cliente", 5},
            {"numero_riga_ordine", 1}, {"data_operazione", QDate(2025, 3, 10)}, {"id_ddt_uscita", 10}};
        for (const auto& [campo, valore] : articolo) d.righe.setValue(art, campo, valore);
        d.codiceIvaCorrente = "22";
        return d;
    }

    // Everything invoiced is deleted again and the counter set back to 16.
    void azzeraFatture() {
        // The deletion goes through the database function so that the order rows are released too:
        // the tests bill DDT 10 again right after this call. Without the counter's reset the next
        // invoice would not be number 17.
        db().execScript(SqlDinamico("SELECT elimina_fattura_vendita(id_fattura_vendita) FROM fatture_vendita;"
                                    "UPDATE parametri_contatori SET id_fattura_vendita = 16 WHERE anno = 2025;"));
    }

    // The invoice that holds order 5's line 1 (DDT 10), as "number/year".
    QString fatturaDelDdt10() {
        // The order row must be linked when this is called: with no invoice on it the join finds
        // no row.
        return db().scalar<QString>("SELECT f.numero_fattura || '/' || f.anno FROM ordini_clienti_righe r"
                                    " JOIN fatture_vendita f USING (id_fattura_vendita)"
                                    " WHERE r.id_ordine_cliente = 5 AND r.numero_riga = 1");
    }

    // Gives the lines of one invoice as a single text in line order, such as "1 Rif. ... | 2
    // Vite", so one comparison covers count, numbering and descriptions. A line with a null
    // description would drop out of the text, since joining with null gives null and string_agg
    // skips it. The number is sought without its year, which is enough while the run's invoices
    // are all of 2025.
    QString righe(int numero) {
        return db().scalar<QString>(
            "SELECT string_agg(r.numero_riga || ' ' || r.descrizione_riga, ' | ' ORDER BY r.numero_riga)"
            " FROM fatture_vendita_righe r JOIN fatture_vendita f USING (id_fattura_vendita)"
            " WHERE f.numero_fattura = :n",
            {{"n", numero}});
    }
};

// Covers the content and order of the selection, the binding of its filter and the check on
// payment terms.
TEST_F(CreazioneFattureTest, LaSelezioneElencaDdtERigheSenzaDdtPerClienteTermineESconto) {
    const Selezione s = CaricaSelezione(db(), marzo());
    // An assertion, not an expectation, because the next line reads row 0.
    ASSERT_EQ(s.clienti.rowCount(), 1);
    EXPECT_NEAR(s.clienti.at(0, "totale_da_fatturare").asFloat(), 18 + 12 + 9 + 45, 0.001);
    // Each row is reduced to its term and identifier, which makes the order part of the check.
    // Within T30 the counter sale, with its -10, comes before the rows without adjustment; this is
    // why DDT 12 later becomes invoice 17 and DDT 10 invoice 18.
    QStringList ddt;
    for (int i = 0; i < s.ddt.rowCount(); ++i)
        ddt << s.ddt.at(i, "termini_pagamento").asString() + " " + s.ddt.at(i, "identificativo").asString();
    EXPECT_EQ(ddt, QStringList({"T30 DDT12", "T30 DDT10", "T30 ORD8-1", "T60 DDT11"}));
    EXPECT_EQ(s.ddt.at(1, "descrizione_riga").asString(), "Consegna DDT n. 202500010 del 10/03/2025");
    // Three of the four order rows left with a DDT; the one of order 8 is listed in s.ddt as
    // ORD8-1 and has no DDT rows to show.
    EXPECT_EQ(s.righeDdt.rowCount(), 3);

    // The period's values are bound: a quote in the customer finds nothing.
    EXPECT_TRUE(CaricaSelezione(db(), {QDate(2025, 3, 1), QDate(2025, 3, 31), "C1' OR '1'='1"}).clienti.isEmpty());

    // The selection is read again after this update, as the one above still holds T60. The message
    // names order 6, where the term has to be entered, and not DDT 11 that delivered it.
    db().exec("UPDATE ordini_clienti SET termini_pagamento = NULL WHERE id_ordine_cliente = 6");
    try {
        ControllaDatiPagamento(CaricaSelezione(db(), marzo()));
        ADD_FAILURE() << "termini mancanti accettati";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), "Attenzione inserire i Termini Pagamento nell'ordine n. 6");
    }
}

TEST_F(CreazioneFattureTest, DateDelPeriodoEDellaFattura) {
    struct Caso {
        QDate dal, al, fattura;
        const char* messaggio;   // nullptr: accepted
    };
    // The first case ends before it starts. The other two share one period and differ by a day in
    // the invoice date: the 30th precedes the end of the period and is refused, the 31st equals it
    // and is accepted.
    const Caso casi[] = {
        {QDate(2025, 3, 2), QDate(2025, 3, 1), QDate(2025, 3, 31), "Errore: inserire valori per le date corretti"},
        {QDate(2025, 3, 1), QDate(2025, 3, 31), QDate(2025, 3, 30),
         "ERRORE: Impossibile creare fatture con data precedente a quella di ricerca DDT"},
        {QDate(2025, 3, 1), QDate(2025, 3, 31), QDate(2025, 3, 31), nullptr},
    };
    for (const Caso& c : casi) {
        try {
            VerificaDate(c.dal, c.al, c.fattura);
            // Reached only when VerificaDate did not throw, so a case that expects a message fails
            // here.
            EXPECT_EQ(c.messaggio, nullptr);
        } catch (const EKvaValidation& e) {
            EXPECT_EQ(e.messaggio(), c.messaggio);
        }
    }
}

// Two terms give two invoices, and so do two percentages under one term; the
// row without DDT (delivered at 15:30 on the last day) joins the invoice
// without adjustment; the counter sale's -10 % is stored as a discount of 10.
TEST_F(CreazioneFattureTest, UnaFatturaPerTermineEScontoConLeRigheSenzaDdtInQuellaSenzaSconto) {
    const EsitoCreazione e = crea(CaricaSelezione(db(), marzo()));
    // Stops the test on another count, because front() and back() below need a list that is not
    // empty.
    ASSERT_EQ(e.fattureCreate.size(), 3);
    EXPECT_EQ(e.primoNumero, "17");
    EXPECT_EQ(e.ultimoNumero, "19");
    EXPECT_EQ(e.primoId, e.fattureCreate.front());
    EXPECT_EQ(e.ultimoId, e.fattureCreate.back());
    // Neither T30 nor T60 provides for a deposit; the deposit tests further down see this flag
    // true with TAC.
    EXPECT_FALSE(e.accontiPrevisti);

    const RowSet f = db().query("SELECT numero_fattura, codice_termine_pagamento, sc_maggior_percentuale_su_totale,"
                                " sc_maggior_valuta_su_totale, id_banca, spese_incasso, contatto, totale, anno"
                                " FROM fatture_vendita ORDER BY numero_fattura");
    ASSERT_EQ(f.rowCount(), 3);
    struct Attesa {
        const char *termini, *percentuale, *totale;
    };
    // 17: 9.00 + 2.00 at 22 less 10 %; 18: 63.00 + 2.00 at 22; 19: 12.00 at 10 + 2.00 at 22.
    const Attesa attese[] = {{"T30", "10", "12.32"}, {"T30", "0", "79.30"}, {"T60", "0", "15.64"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.at(i, "codice_termine_pagamento").asString(), attese[i].termini) << i;
        EXPECT_EQ(f.at(i, "sc_maggior_percentuale_su_totale").asDecimal(), Decimal(attese[i].percentuale)) << i;
        EXPECT_EQ(f.at(i, "totale").asDecimal(), Decimal(attese[i].totale)) << i;
        // Bank 5 is the customer's own; bank 1, the company's, would show that the wrong subject
        // was looked up.
        EXPECT_EQ(f.at(i, "id_banca").asInteger(), 5) << i;
        // The customer's own term (one instalment) × 2.00, whatever the invoice's term.
        EXPECT_EQ(f.at(i, "spese_incasso").asDecimal(), Decimal(2)) << i;
        EXPECT_EQ(f.at(i, "contatto").asString(), "Amministrazione") << i;
        EXPECT_EQ(f.at(i, "anno").asInteger(), 2025) << i;
    }
    EXPECT_EQ(righe(17), "1 Rif. ns DDT n.202500012 del 12/03/2025 | 2 Vite");   // order 7 was made by its DDT
    // Line numbers run on across the blocks. Order 8 has no DDT, so its block opens with the order
    // reference alone and follows the lines delivered by DDT.
    EXPECT_EQ(righe(18), "1 Rif. ns DDT n.202500010 del 10/03/2025 | 2 Rif. vs Ordine R5 del 01/03/2025 | 3 Vite"
                         " | 4 Rif. vs Ordine R8 del 04/03/2025 | 5 Vite");
    // No order row is left without an invoice: this link is what keeps a later selection from
    // billing them again.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_clienti_righe WHERE id_fattura_vendita IS NULL"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT f.numero_fattura FROM ordini_clienti_righe r"
                               " JOIN fatture_vendita f USING (id_fattura_vendita) WHERE r.id_ordine_cliente = 8"),
              18);
}

// Checks the accounting side of the same three invoices: one movement number for the run, then
// accounts, dates and amounts invoice by invoice.
TEST_F(CreazioneFattureTest, MovimentiContabiliConUnSoloNumeroPerLaCreazione) {
    const EsitoCreazione e = crea(CaricaSelezione(db(), marzo()));
    ASSERT_EQ(e.fattureCreate.size(), 3);
    EXPECT_EQ(db().scalar<int>("SELECT count(DISTINCT id_movimento_contabile) FROM movimenti_contabili"), 1);
    // Lists an invoice's movements in the order they were written, as account, date and debit less
    // credit, so a credit shows as negative. Amounts are compared as text and keep the scale the
    // database gives them, which is why -63.0000 and -2 stand side by side.
    const auto conti = [&](int numero) {
        return db().scalar<QString>(
            "SELECT string_agg(m.codice_conto || ' ' || m.data_movimento || ' ' || (m.dare - m.avere), ', '"
            "   ORDER BY m.id_riga_movimento_contabile)"
            " FROM movimenti_contabili m JOIN fatture_vendita f USING (id_fattura_vendita)"
            " WHERE f.numero_fattura = :n",
            {{"n", numero}});
    };
    // Revenue is the lines' net; the receivable the total (with the expenses).
    EXPECT_EQ(conti(18), "05.01 2025-03-31 79.30, XX.Inc_Prev 2025-04-30 79.30, 20.01 2025-03-31 -63.0000,"
                         " 31.13 2025-03-31 -2, 15.01 2025-03-31 -14.30");
    // Two instalments of the 60-day term.
    EXPECT_EQ(conti(19), "05.01 2025-03-31 15.64, XX.Inc_Prev 2025-05-30 7.82, XX.Inc_Prev 2025-06-29 7.82,"
                         " 20.10 2025-03-31 -12.0000, 31.13 2025-03-31 -2, 15.01 2025-03-31 -1.64");
    EXPECT_EQ(db().scalar<QString>("SELECT descrizione_movimento FROM movimenti_contabili m"
                                   " JOIN fatture_vendita f USING (id_fattura_vendita)"
                                   " WHERE f.numero_fattura = 18 AND m.codice_conto = '05.01'"),
              "Fattura nr: 18 del 31/03/2025");
}

// Checks that the run follows the ticks in the selection and not the database alone.
TEST_F(CreazioneFattureTest, NienteDaFatturareNonCreaNulla) {
    Selezione s = CaricaSelezione(db(), marzo());
    // Unticking the customer at row 0 has to reach its DDT rows too. C1 is the only customer
    // selected, so the loop below can expect every row to be off.
    ImpostaDaFatturareCliente(s, 0, false);
    for (int i = 0; i < s.ddt.rowCount(); ++i) EXPECT_FALSE(s.ddt.at(i, "da_fatturare").asBoolean());
    EXPECT_TRUE(crea(s).vuoto());
    EXPECT_EQ(conta("fatture_vendita"), 0);

    // One DDT row unticked: only that DDT stays out.
    s = CaricaSelezione(db(), marzo());
    // Row 0 is DDT 12, the sole content of the discounted invoice. Without it two invoices remain,
    // and the one order row still unbilled is that of order 7.
    s.ddt.setValue(0, "da_fatturare", false);
    EXPECT_EQ(crea(s).fattureCreate.size(), 2);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_clienti_righe WHERE id_fattura_vendita IS NULL"), 1);
}

TEST_F(CreazioneFattureTest, TermineConAccontoSenzaFatturaDiAccontoNonLasciaNulla) {
    // TAC provides for a deposit and order 6 has no deposit invoice. The other orders keep T30 and
    // could be billed, so the empty tables checked below show that one refused order undoes the
    // whole run.
    db().exec("UPDATE ordini_clienti SET termini_pagamento = 'TAC' WHERE id_ordine_cliente = 6");
    try {
        crea(CaricaSelezione(db(), marzo()));
        ADD_FAILURE() << "creazione senza fattura di acconto";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), "ERRORE: Fattura di acconto mancante: L'ordine 6 (cliente C1) prevedeva un acconto"
                                 " che non risulta fatturato. \r\nImpossibile creare la fattura in automatico.");
    }
    // The failed run must also close its transaction: left open, it would take in the statements
    // that follow on this connection.
    EXPECT_FALSE(db().inTransaction());
    for (const char* tabella : {"fatture_vendita", "fatture_vendita_righe", "movimenti_contabili"})
        EXPECT_EQ(conta(tabella), 0) << tabella;
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_clienti_righe WHERE id_fattura_vendita IS NOT NULL"), 0);
}

// An order row without DDT, or all that a DDT left to bill, invoiced by
// another station after the selection was read: nothing is created.
TEST_F(CreazioneFattureTest, UnaRigaFatturataDaAltraPostazioneDopoLaRicercaFermaLaCreazione) {
    auto altra = altraConnessione();
    // Belongs to the other station and stays for the whole test, so a count of 1 in
    // fatture_vendita further down means that the run added nothing. It is created without lines,
    // hence the 0 for those.
    altra->exec("INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno, codice_soggetto)"
                "  VALUES (900, 1, 2025, 'C1')");
    // Order 8 is the row without DDT; order 5 has the single row of DDT 10, so taking it leaves
    // that DDT with nothing to bill.
    for (const int ordine : {8, 5}) {
        // Read before the other station's update, so it still offers the row as billable; read
        // afterwards it would not list it and there would be no conflict to detect.
        const Selezione s = CaricaSelezione(db(), marzo());
        altra->exec("UPDATE ordini_clienti_righe SET id_fattura_vendita = 900 WHERE id_ordine_cliente = :o",
                    {{"o", ordine}});
        try {
            crea(s);
            ADD_FAILURE() << "riga fatturata due volte, ordine " << ordine;
        } catch (const EKvaValidation& e) {
            EXPECT_EQ(e.messaggio(), ErroreFatturateNelFrattempo) << ordine;
        }
        EXPECT_EQ(conta("fatture_vendita"), 1) << ordine;
        EXPECT_EQ(conta("fatture_vendita_righe"), 0) << ordine;
        EXPECT_EQ(conta("movimenti_contabili"), 0) << ordine;
        // Frees the row again, so that the next round differs from this one only in the order it
        // takes.
        altra->exec("UPDATE ordini_clienti_righe SET id_fattura_vendita = NULL WHERE id_ordine_cliente = :o",
                    {{"o", ordine}});
    }
}

// Another station's save of the same order rows commits while the run waits
// on their lock (a window's save locks the DDT first; a writer that takes the
// rows alone is seen by the link itself): the run stops and writes nothing.
TEST_F(CreazioneFattureTest, LaCorsaSiFermaSeLeSueRigheVengonoFatturateMentreAttende) {
    // Three connections play a part: db() runs the creation, this one holds the locks in an open
    // transaction, and the observer looks on from outside to tell whether the run is waiting.
    auto stazione = altraConnessione();
    auto osservatore = altraConnessione();
    struct Caso {
        const char* nome;
        int ordine;
        // True when the other station also locks the DDT row, as a window's save does; false
        // leaves the order row as the only lock the two have in common.
        bool bloccaDdt;
    };
    for (const Caso& c : {Caso{"DDT, con il blocco del DDT", 5, true}, Caso{"DDT, le sole righe", 5, false},
                          Caso{"riga senza DDT", 8, false}}) {
        const Selezione s = CaricaSelezione(db(), marzo());
        // Opens the other station's transaction: what it writes from here stays uncommitted and
        // locked while the run starts. The selection above was read before it, so it holds no
        // trace of the change.
        UnitOfWork altra(*stazione);
        if (c.bloccaDdt) stazione->exec("SELECT 1 FROM ddt_uscita WHERE id_ddt_uscita = 10 FOR UPDATE");
        // Number 50 lies outside 17 to 19, the numbers this run would give.
        stazione->exec("INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno, codice_soggetto)"
                       "  VALUES (900, 50, 2025, 'C1')");
        stazione->exec("UPDATE ordini_clienti_righe SET id_fattura_vendita = 900 WHERE id_ordine_cliente = :o",
                       {{"o", c.ordine}});
        const DopoLAltraStazione esito = dopoLAltraStazione(db(), *osservatore, altra, [&] { crea(s); });
        // Without this wait the case would prove nothing about concurrency: the run would have met
        // a change already committed, which the previous test covers.
        EXPECT_TRUE(esito.inAttesa) << c.nome;
        try {
            // The error of the run comes back as a stored exception; it is thrown again here so
            // that the catch below can check its type and message.
            if (esito.errore) std::rethrow_exception(esito.errore);
            ADD_FAILURE() << c.nome << ": righe fatturate due volte";
        } catch (const EKvaValidation& e) {
            EXPECT_EQ(e.messaggio(), ErroreFatturateNelFrattempo) << c.nome;
        }
        EXPECT_FALSE(db().inTransaction());
        EXPECT_EQ(conta("fatture_vendita"), 1) << c.nome;
        EXPECT_EQ(conta("fatture_vendita_righe"), 0) << c.nome;
        EXPECT_EQ(conta("movimenti_contabili"), 0) << c.nome;
        // IS DISTINCT FROM counts a null link as different, so the check fails both when the run
        // took the row over and when it left the row unlinked.
        EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_clienti_righe WHERE id_ordine_cliente = :o"
                                   " AND id_fattura_vendita IS DISTINCT FROM 900",
                                   {{"o", c.ordine}}),
                  0)
            << c.nome;
        // The numbers taken by the stopped run are given back, which leaves no gap in the series.
        EXPECT_EQ(db().scalar<int>("SELECT id_fattura_vendita FROM parametri_contatori WHERE anno = 2025"), 16);
        // Removes invoice 900 as well: the next case inserts the same id again and needs these
        // order rows free.
        azzeraFatture();
    }
}

// An invoice window filled with DDT 10 before another station invoiced it:
// its save is refused naming the DDT and writes nothing, whether the period
// run or another window took the DDT, or a save still running on another
// station, which this one waits for.
TEST_F(CreazioneFattureTest, UnaFinestraConUnDdtFatturatoNelFrattempoVieneRifiutata) {
    const fatture::TabellaCodiciIva codici = fatture::TabellaCodiciIva::carica(db());
    auto stazione = altraConnessione();
    auto osservatore = altraConnessione();
    // `altre`: the invoices the other station still has to commit.
    const auto rifiutata = [&](const char* cosa, const std::function<void()>& salva, int altre = 0) {
        const int fatture = conta("fatture_vendita") + altre, righe = conta("fatture_vendita_righe");
        const int contatore = db().scalar<int>("SELECT id_fattura_vendita FROM parametri_contatori WHERE anno = 2025");
        try {
            salva();
            ADD_FAILURE() << cosa << ": il DDT sta su due fatture";
        } catch (const EKvaValidation& e) {
            EXPECT_EQ(e.messaggio(), QString::fromUtf8("Errore: il DDT n. 202500010 del 10/03/2025 è già stato"
                                                       " fatturato con la fattura n° ") +
                                         fatturaDelDdt10() + ": togliere le sue righe dalla fattura")
                << cosa;
        }
        EXPECT_FALSE(db().inTransaction()) << cosa;
        EXPECT_EQ(conta("fatture_vendita"), fatture) << cosa;
        EXPECT_EQ(conta("fatture_vendita_righe"), righe) << cosa;
        EXPECT_EQ(db().scalar<int>("SELECT id_fattura_vendita FROM parametri_contatori WHERE anno = 2025"), contatore)
            << cosa;
        // Lines that bill DDT 10 must belong to one invoice at most. With no lines before the save
        // the count stays 0: that is the concurrent case, where the other station writes a header
        // and the link but no lines.
        EXPECT_EQ(db().scalar<int>("SELECT count(DISTINCT id_fattura_vendita) FROM fatture_vendita_righe"
                                   " WHERE id_ddt_uscita = 10"),
                  righe == 0 ? 0 : 1)
            << cosa;
    };

    // Filled before the other station's run on the next line, so it still takes DDT 10 as free
    // when it is saved.
    fatture::DatiFattura nostra = finestraConIlDdt10();
    CreaFattureVendita(*stazione, marzo(), QDate(2025, 3, 31), CaricaSelezione(*stazione, marzo()));
    rifiutata("corsa del periodo", [&] { fatture::SalvaFattura(db(), nostra, codici); });
    // A refused save leaves the copy marked as new, so the window can still correct it and save it
    // as a new invoice.
    EXPECT_TRUE(nostra.nuova());
    // A row of an order delivered without DDT names its order.
    fatture::DatiFattura senzaDdt = finestraConIlDdt10();
    // Deletes from the last row back: removing row 0 first would move row 1 into its place.
    for (int r : {1, 0}) senzaDdt.righe.deleteRow(r);
    // A single line, with no DDT on it. The refusal has to find the conflict through the order row
    // and name order 8, which the period run had put on invoice 18.
    const int r = senzaDdt.righe.appendRow();
    const std::pair<const char*, QVariant> rigaOrdine8[] = {
        {"codice_articolo", "A1"}, {"descrizione_riga", "Vite"}, {"quantita", QVariant::fromValue(Decimal(5))},
        {"prezzo", QVariant::fromValue(Decimal(9))}, {"iva", "22"}, {"id_ordine_cliente", 8},
        {"numero_riga_ordine", 1}, {"data_operazione", QDate(2025, 3, 1)}};
    for (const auto& [campo, valore] : rigaOrdine8) senzaDdt.righe.setValue(r, campo, valore);
    try {
        fatture::SalvaFattura(db(), senzaDdt, codici);
        ADD_FAILURE() << "riga dell'ordine 8 fatturata due volte";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), QString::fromUtf8("Errore: le righe dell'ordine n. 8 sono già state fatturate con"
                                                   " la fattura n° 18/2025: togliere le sue righe dalla fattura"));
    }
    azzeraFatture();

    nostra = finestraConIlDdt10();
    // Both copies are filled before either is saved, like two windows open at once; the one of the
    // other station saves first and wins.
    fatture::DatiFattura sua = finestraConIlDdt10();
    fatture::SalvaFattura(*stazione, sua, codici);
    rifiutata("altra finestra", [&] { fatture::SalvaFattura(db(), nostra, codici); });
    azzeraFatture();

    // The other station's save holds DDT 10 and its rows, not yet committed.
    nostra = finestraConIlDdt10();
    UnitOfWork altra(*stazione);
    // Same locking order as a window's save, the DDT and then its rows, so our save has to wait at
    // the DDT.
    stazione->exec("SELECT 1 FROM ddt_uscita WHERE id_ddt_uscita = 10 FOR UPDATE");
    stazione->exec("INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno, codice_soggetto)"
                   "  VALUES (900, 50, 2025, 'C1')");
    stazione->exec("UPDATE ordini_clienti_righe SET id_fattura_vendita = 900 WHERE id_ddt_uscita = 10");
    rifiutata("in contemporanea", [&] {
        const DopoLAltraStazione esito =
            dopoLAltraStazione(db(), *osservatore, altra, [&] { fatture::SalvaFattura(db(), nostra, codici); });
        EXPECT_TRUE(esito.inAttesa);
        // Thrown inside the function given to rifiutata, whose catch then checks the message as in
        // the two earlier cases. The 1 passed after it is invoice 900: it is committed during the
        // wait and so is not in the count taken beforehand.
        if (esito.errore) std::rethrow_exception(esito.errore);
    }, 1);

    // Free again, the same copy saves.
    azzeraFatture();
    // Reuses the copy refused just above without filling it again: the refusal left nothing in it
    // that hinders a later save, and with the counter back at 16 it gets number 17.
    fatture::SalvaFattura(db(), nostra, codici);
    EXPECT_EQ(fatturaDelDdt10(), "17/2025");
}

// The immediate invoice of DDT 10 links the rows of the DDT's working table:
// rows another invoice holds refuse it, naming the DDT; saved again later
// (no working table then) it keeps the order rows its lines bill.
TEST_F(CreazioneFattureTest, LaFatturaImmediataRifiutaUnDdtGiaFatturatoETieneLeSueRighe) {
    const fatture::TabellaCodiciIva codici = fatture::TabellaCodiciIva::carica(db());
    // A temporary table exists only in the session that creates it, so our connection sees the
    // working table and the other station's run does not. Its one row points to row 1 of order 5,
    // which DDT 10 delivered.
    db().execScript(SqlDinamico(
        "CREATE TEMP TABLE ddt_uscita_righe_in_corso (id_ordine_cliente integer, ordine_cliente_numero_riga integer);"
        "INSERT INTO ddt_uscita_righe_in_corso VALUES (5, 1);"));
    // Gives a new copy at each call, marked as immediate both in the data of the save and in the
    // stored header, and tied to DDT 10.
    const auto immediata = [&] {
        fatture::DatiFattura d = finestraConIlDdt10();
        d.immediataNuova = true;
        d.idDdtImmediata = 10;
        d.testata.setValue(0, "immediata", true);
        return d;
    };
    auto stazione = altraConnessione();
    CreaFattureVendita(*stazione, marzo(), QDate(2025, 3, 31), CaricaSelezione(*stazione, marzo()));
    fatture::DatiFattura nostra = immediata();
    try {
        fatture::SalvaFattura(db(), nostra, codici);
        ADD_FAILURE() << "il DDT sta su due fatture";
    } catch (const EKvaValidation& e) {
        EXPECT_TRUE(e.messaggio().startsWith(QString::fromUtf8("Errore: il DDT n. 202500010 del 10/03/2025 è già stato"
                                                               " fatturato con la fattura n° ")))
            << e.messaggio().toStdString();
    }
    // The three invoices are those of the other station's period run; the refused one adds none.
    EXPECT_EQ(conta("fatture_vendita"), 3);
    azzeraFatture();

    nostra = immediata();
    const QVariant id = fatture::SalvaFattura(db(), nostra, codici);
    EXPECT_EQ(fatturaDelDdt10(), "17/2025");
    // From here the save can no longer take the rows to link from the working table and has to
    // rely on the order rows named by the invoice lines.
    db().exec("DROP TABLE ddt_uscita_righe_in_corso");
    // Rebuilt from the database as when the invoice is opened again, with the version read
    // alongside header and lines and without the two immediate fields set for the first save.
    fatture::DatiFattura ricaricata;
    ricaricata.versione = fatture::TipoFatturaVendita.leggiVersione(db(), id);
    ricaricata.testata = fatture::LeggiTestataFattura(db(), id);
    ricaricata.righe = fatture::CaricaRigheFattura(db(), id);
    ricaricata.codiceIvaCorrente = "22";
    // Row 1 is the article line, after the DDT reference. Changing its description gives the save
    // something to write, while the order row it bills stays the same.
    ricaricata.righe.setValue(1, "descrizione_riga", "Vite zincata");
    fatture::SalvaFattura(db(), ricaricata, codici);
    // Fails if saving again released the order row without linking it back, which would offer DDT
    // 10 for billing a second time.
    EXPECT_EQ(fatturaDelDdt10(), "17/2025");
}

// The run takes the fiscal year's series: an invoice dated in another year is
// refused before anything is written or numbered.
TEST_F(CreazioneFattureTest, DataFuoriDallEsercizioRifiutata) {
    try {
        // 2 January 2026 follows the end of the period, so the rule that compares the two dates
        // has no objection; it is the year alone that stops this run.
        CreaFattureVendita(db(), marzo(), QDate(2026, 1, 2), CaricaSelezione(db(), marzo()));
        ADD_FAILURE() << "fattura del 2026 numerata nel 2025";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), QString::fromUtf8("Errore: la data della fattura (02/01/2026) non è nell'esercizio"
                                                   " 2025 della sua numerazione: una fattura si numera nell'anno"
                                                   " della sua data"));
    }
    EXPECT_EQ(conta("fatture_vendita"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT id_fattura_vendita FROM parametri_contatori WHERE anno = 2025"), 16);
}

// Order 20 of C3 (proportional recall) on 100.00 at 22 and 50.00 at 10, paid
// with deposit invoice 5 of 30.00 and delivered with DDT 30.
class RichiamoAccontoTest : public CreazioneFattureTest {
protected:
    // Builds on the base data, which supplies customer C3, term TAC and the two articles. The
    // deposit invoice is found by rif_ordine_x_anticipo, here order 20. A1 brings the 100.00 at 22
    // and A2 the 50.00 at 10, so the deposit splits one to two.
    void SetUp() override {
        CreazioneFattureTest::SetUp();
        db().execScript(SqlDinamico(
            "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto, riferimento_cliente, data_ordine,"
            "  codice_causale, termini_pagamento, modalita_pagamento, richiamo_acconto) VALUES"
            "  (20, 'C3', 'R20', '2025-02-01', 'V', 'TAC', 'RB', 1);"
            "INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno, data_fattura, codice_soggetto,"
            "  fattura_acconto, rif_ordine_x_anticipo) VALUES (900, 5, 2025, '2025-02-01', 'C3', true, 20);"
            "INSERT INTO fatture_vendita_righe (id_fattura_vendita, numero_riga, quantita, prezzo_unitario,"
            "  codice_iva, id_ordine_cliente, descrizione_riga) VALUES (900, 1, 1, 30, '22', 20, 'Acconto');"
            "INSERT INTO ddt_uscita (id_ddt_uscita, codice_bolla, data_bolla, codice_soggetto, codice_causale)"
            "  VALUES (30, '202500030', '2025-03-20', 'C3', 'V');"
            "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, stato_riga,"
            "  data_operazione, codice_articolo, descrizione_riga, quantita, prezzo_unitario, id_ddt_uscita,"
            "  riga_ddt_uscita) VALUES"
            "  (20, 1, 1, 1, '2025-03-20 09:00', 'A1', 'Vite', 1, 100, 30, 1),"
            "  (20, 2, 2, 1, '2025-03-20 09:00', 'A2', 'Dado', 1, 50, 30, 2);"));
    }

    // The period names C3, which keeps the goods of C1 out of the run: the invoices created are
    // those of order 20 alone, starting from number 17.
    EsitoCreazione creaC3() {
        const Periodo c3{QDate(2025, 3, 1), QDate(2025, 3, 31), "C3"};
        return CreaFattureVendita(db(), c3, QDate(2025, 3, 31), CaricaSelezione(db(), c3));
    }

    // The run of C3 while another station holds deposit invoice 900 with
    // what `cambia` wrote, not yet committed.
    DopoLAltraStazione creaC3MentreLAccontoCambia(const char* cambia) {
        auto stazione = altraConnessione();
        auto osservatore = altraConnessione();
        const Periodo c3{QDate(2025, 3, 1), QDate(2025, 3, 31), "C3"};
        // The selection is read before the deposit changes, so the run can learn of the change
        // only by reading the deposit invoice itself.
        const Selezione s = CaricaSelezione(db(), c3);
        UnitOfWork altra(*stazione);
        // Takes the lock on the deposit invoice before changing it; the run has to stop at this
        // lock and not read the values of before.
        fatture::TipoFatturaVendita.bloccaSenzaCopia(*stazione, 900);
        // The SQL in `cambia` runs as it stands inside the open transaction, so it must not commit
        // by itself.
        stazione->exec(SqlDinamico(QString::fromUtf8(cambia)));
        return dopoLAltraStazione(db(), *osservatore, altra,
                                  [&] { CreaFattureVendita(db(), c3, QDate(2025, 3, 31), s); });
    }

    // The recall lines of the run's invoices: "code price" by invoice and line.
    std::string richiami() {
        // Recall lines are recognised by their negative price on an invoice that is not itself a
        // deposit. Prices are rounded to two decimals to fix their text, and with no such line the
        // result is an empty text and not null.
        return db().scalar<QString>(
            "SELECT coalesce(string_agg(r.codice_iva || ' ' || round(r.prezzo_unitario, 2), ', '"
            "   ORDER BY r.id_fattura_vendita, r.numero_riga), '')"
            " FROM fatture_vendita_righe r JOIN fatture_vendita f USING (id_fattura_vendita)"
            " WHERE NOT f.fattura_acconto AND r.prezzo_unitario < 0")
            .toStdString();
    }
};

// The deposit invoice is read under its lock: a change another station
// commits while the run waits on it is what the run recalls.
TEST_F(RichiamoAccontoTest, AccontoCambiatoAltroveRichiamatoComeLAltraStazioneLoLascia) {
    const DopoLAltraStazione esito = creaC3MentreLAccontoCambia(
        "UPDATE fatture_vendita_righe SET prezzo_unitario = 45 WHERE id_fattura_vendita = 900");
    EXPECT_TRUE(esito.inAttesa) << "la corsa non ha atteso la fattura di acconto";
    EXPECT_EQ(esito.messaggio(), QString());
    // 45.00 splits over 50 and 100 into 15.00 and 30.00. The amounts of the deposit before the
    // change would have been 10.00 and 20.00, which is how a read made ahead of the lock would
    // show.
    EXPECT_EQ(richiami(), "10 -15.00, 22 -30.00");
}

// A deposit invoice another station deletes while the run waits on it is
// not recalled: the run stops as for a deposit never invoiced, and writes
// nothing.
TEST_F(RichiamoAccontoTest, AccontoEliminatoAltroveFermaLaCreazione) {
    const DopoLAltraStazione esito = creaC3MentreLAccontoCambia("SELECT elimina_fattura_vendita(900)");
    EXPECT_TRUE(esito.inAttesa) << "la corsa non ha atteso la fattura di acconto";
    EXPECT_EQ(esito.messaggio(), "ERRORE: Fattura di acconto mancante: L'ordine 20 (cliente C3) prevedeva un acconto"
                                 " che non risulta fatturato. \r\nImpossibile creare la fattura in automatico.");
    EXPECT_FALSE(db().inTransaction());
    // Zero and not one: the deposit invoice was deleted by the other station and the run added
    // none.
    EXPECT_EQ(conta("fatture_vendita"), 0);
    EXPECT_EQ(conta("fatture_vendita_righe"), 0);
    EXPECT_EQ(conta("movimenti_contabili"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_clienti_righe WHERE id_fattura_vendita IS NOT NULL"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT id_fattura_vendita FROM parametri_contatori WHERE anno = 2025"), 16);
}

// Recalled at balance, an order whose rows go to two invoices of one run (its
// second line on the DDT of a counter sale at -10 %) has its deposit
// recalled once, on the first of them.
TEST_F(RichiamoAccontoTest, ASaldoSuDueFattureDellaCorsaRichiamatoUnaVolta) {
    db().execScript(SqlDinamico(
        "UPDATE ordini_clienti SET richiamo_acconto = 2 WHERE id_ordine_cliente = 20;"
        "INSERT INTO ddt_uscita (id_ddt_uscita, codice_bolla, data_bolla, codice_soggetto, codice_causale)"
        "  VALUES (31, '202500031', '2025-03-21', 'C3', 'V');"
        "INSERT INTO vendita_diretta (id_ddt_uscita, sc_maggior_percentuale_su_totale, sc_maggior_valuta_su_totale)"
        "  VALUES (31, -10, 0);"
        "UPDATE ordini_clienti_righe SET id_ddt_uscita = 31, riga_ddt_uscita = 1, data_operazione = '2025-03-21'"
        "  WHERE id_ordine_cliente = 20 AND numero_riga = 2;"));
    const EsitoCreazione e = creaC3();
    ASSERT_EQ(e.fattureCreate.size(), 2);
    // The discounted invoice comes first and holds only the article at 10, so the whole 30.00 is
    // recalled at that code. A second entry here would mean that the deposit was deducted twice.
    EXPECT_EQ(richiami(), "10 -30.00");
}

// The recall of 30.00 splits by the order's net per code: 10.00 at 10 and 20.00 at 22.
TEST_F(RichiamoAccontoTest, RipartitoPerCodiceIva) {
    const EsitoCreazione e = creaC3();
    ASSERT_EQ(e.fattureCreate.size(), 1);
    // True because the order's term, TAC, provides for a deposit.
    EXPECT_TRUE(e.accontiPrevisti);
    const RowSet r = db().query("SELECT codice_iva, prezzo_unitario, descrizione_riga, numero_fattura_acconto,"
                                " data_fattura_acconto, codice_articolo FROM fatture_vendita_righe"
                                " WHERE id_fattura_vendita = :id ORDER BY numero_riga",
                                {{"id", e.fattureCreate.front()}});
    ASSERT_EQ(r.rowCount(), 6);   // DDT, order, two articles, two recalls
    // Row 2 is an article line: the number and date of the deposit invoice are written on the
    // goods it covers, besides being quoted in the recall text.
    EXPECT_EQ(r.at(2, "numero_fattura_acconto").asInteger(), 5);
    EXPECT_EQ(r.at(2, "data_fattura_acconto").asDate(), QDate(2025, 2, 1));
    // Recalls follow the VAT code, 10 before 22, although the article at 22 comes first in the
    // order. The shares are 30 × 50 / 150 = 10.00 and 30 × 100 / 150 = 20.00.
    EXPECT_EQ(r.at(4, "codice_iva").asString(), "10");
    EXPECT_EQ(r.at(4, "prezzo_unitario").asDecimal(), Decimal("-10.00"));
    EXPECT_EQ(r.at(5, "codice_iva").asString(), "22");
    EXPECT_EQ(r.at(5, "prezzo_unitario").asDecimal(), Decimal("-20.00"));
    EXPECT_EQ(r.at(5, "descrizione_riga").asString(),
              QString::fromUtf8("Richiamo acconto già versato, ns. fattura n. 5 del 01/02/2025"));
    // The recall lines enter the summary: 40.00 at 10, 80.00 + 2.00 expenses at 22.
    EXPECT_EQ(db().scalar<Decimal>("SELECT totale FROM fatture_vendita WHERE id_fattura_vendita = :id",
                                   {{"id", e.fattureCreate.front()}}),
              Decimal("144.04"));
}

// A line at the code in force (its article has none) carries a code that is
// not among the order's: the third check names it, the invoice number as text.
TEST_F(RichiamoAccontoTest, CodiceIvaFuoriDallOrdineFermaLaCreazioneConNumeroEDataDellaFattura) {
    // With these changes A1 brings code 10 to the order and A2 none, so the line of A2 falls back
    // on 22, for which the recall has no share.
    db().execScript(SqlDinamico("UPDATE articoli SET codice_iva = '10' WHERE codice_articolo = 'A1';"
                                "UPDATE articoli SET codice_iva = NULL WHERE codice_articolo = 'A2';"));
    try {
        creaC3();
        ADD_FAILURE() << "codice fuori dall'ordine accettato";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), "Codice IVA 22 non trovato nel calcolo del richiamo Acconto (fattura 17 del"
                                 " 31/03/2025).");
    }
    EXPECT_EQ(conta("fatture_vendita"), 1);   // the deposit invoice alone
}

// Plain arithmetic, without fixture or database. In each case the shares add up to the amount,
// because the last one takes whatever the rounding of the others leaves.
TEST(RipartizioneRichiamo, InProporzioneConIlRestoAllUltimo) {
    struct Caso {
        const char* importo;
        std::vector<Decimal> pesi;
        std::vector<Decimal> attese;
    };
    // 100 over three equal weights gives 33.33 twice and 33.34 at the end. With weights that are
    // all zero there is no proportion to apply, so the last share takes the full 10; a single
    // weight gets everything whatever its size.
    const Caso casi[] = {
        {"30", {Decimal(50), Decimal(100)}, {Decimal("10.00"), Decimal("20.00")}},
        {"100", {Decimal(1), Decimal(1), Decimal(1)}, {Decimal("33.33"), Decimal("33.33"), Decimal("33.34")}},
        {"10", {Decimal(0), Decimal(0)}, {Decimal(0), Decimal(10)}},
        {"10", {Decimal(7)}, {Decimal(10)}},
    };
    for (const Caso& c : casi) EXPECT_EQ(RipartisciRichiamo(Decimal(c.importo), c.pesi), c.attese) << c.importo;
}

}  // namespace
