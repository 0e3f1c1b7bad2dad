/*
 * Saves, reloads and deletes sales invoices against a real database and checks what reaches the
 * header, the rows, the billed order rows, the ledger and the yearly counter. A test builds a
 * DatiFattura in memory with nuova and riga, or reads a stored one with caricata, then passes it
 * to SalvaFattura with the table of VAT codes. The version held in DatiFattura ties a copy to the
 * stored state it was read from, and a stale one is refused. Tests on concurrent work open further
 * connections as other stations and look at who waits, who fails and what remains written.
 */
#include "invoicing/SalvataggioFattura.h"
#include "core/Gestione.h"
#include "db/Errors.h"
#include "invoicing/FattureVendita.h"
#include "support/DbTest.h"
#include "support/SessioneInAttesa.h"

using namespace fatture;

namespace {

// Customer C1, terms and mode, VAT 22 and 10, order 5 with two delivered rows
// of March 2025; the 2025 invoice counter at 16.
class SalvataggioFatturaTest : public DbTest {
protected:
    // The order rows start at price 9 and with no invoice. A price of 9 in a later check therefore
    // means that no save has touched the row, while a released row keeps the price it was billed
    // at.
    void SetUp() override {
        DbTest::SetUp();
        // The counter row for 2025 is inserted only if it isn't there yet, then set to 16 in
        // either case, so the first invoice saved takes number 17. The articles have different
        // accounts, 20.01 and 20.10, which lets the ledger test tell their revenue apart.
        db().execScript(SqlDinamico(
            "INSERT INTO codici_iva (codice_iva, descrizione_iva, iva, esenzione) VALUES ('22', 'Iva 22', 22, false),"
            "  ('10', 'Iva 10', 10, false), ('N41', 'Non imponibile', 0, true);"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente) VALUES ('C1', 'Rossi', true);"
            "INSERT INTO termini_pagamento (codice_termine_pagamento, numero_rate) VALUES ('T30', 1);"
            "INSERT INTO modalita_pagamenti (codice_modalita_pagamento) VALUES ('RB');"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_conto)"
            "  VALUES ('A1', 'Vite', 'MP', '20.01'), ('A2', 'Dado', 'MP', '20.10');"
            "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto) VALUES (5, 'C1');"
            "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, stato_riga, data_operazione,"
            "  prezzo_unitario) VALUES (5, 1, 1, 1, '2025-03-05', 9), (5, 2, 2, 1, '2025-03-06', 9);"
            "INSERT INTO parametri_contatori (anno) SELECT 2025"
            "  WHERE NOT EXISTS (SELECT 1 FROM parametri_contatori WHERE anno = 2025);"
            "UPDATE parametri_contatori SET id_fattura_vendita = 16 WHERE anno = 2025;"));
    }

    // Builds an unsaved invoice under the provisional key: a header with the required fields and
    // no rows. The year and the date must agree, because the save refuses a date outside the year
    // of the numbering.
    DatiFattura nuova() {
        DatiFattura d;
        // No stored invoice has the provisional key, so the query brings only the columns, and the
        // row appended next is row 0.
        d.testata = db().query("SELECT * FROM fatture_vendita WHERE id_fattura_vendita = :id",
                               {{"id", gestione::ChiaveProvvisoria.toInt()}});
        d.testata.appendRow();
        const std::pair<const char*, QVariant> valori[] = {
            {"id_fattura_vendita", gestione::ChiaveProvvisoria.toInt()}, {"anno", 2025},
            {"data_fattura", QDate(2025, 3, 31)}, {"codice_soggetto", "C1"}, {"contatto", "Ufficio"},
            {"codice_termine_pagamento", "T30"}, {"codice_modalita_pagamento", "RB"}};
        for (const auto& [campo, valore] : valori) d.testata.setValue(0, campo, valore);
        // Read with the same function as a stored invoice, so the empty set has the columns that
        // riga fills in.
        d.righe = CaricaRigheFattura(db(), gestione::ChiaveProvvisoria.toInt());
        d.codiceIvaCorrente = "22";
        return d;
    }

    // Reads a stored invoice as a window would when opening it. Passing a connection makes the
    // copy belong to another station; with none, the fixture's own connection is used.
    DatiFattura caricata(const QVariant& id, Connection* c = nullptr) {
        Connection& db = c ? *c : this->db();
        DatiFattura d;
        // The version is read before the data. If another station commits between these queries,
        // the copy keeps the older version and its save is refused, where the reverse order would
        // let old data pass as current.
        d.versione = TipoFatturaVendita.leggiVersione(db, id);
        d.testata = db.query("SELECT * FROM fatture_vendita WHERE id_fattura_vendita = :id", {{"id", id}});
        d.righe = CaricaRigheFattura(db, id);
        d.codiceIvaCorrente = "22";
        return d;
    }

    // What a save or delete of the invoice writes: header, rows, order-row
    // links and prices, ledger rows.
    QString impronta(const QVariant& id) {
        // Whole rows are cast to text, so a change in a column no test names still alters the
        // result. The coalesce calls are needed because one null part would make the entire
        // concatenation null, as happens for the invoice parts after a delete. Order rows are
        // taken without a filter on the invoice, so a link lost or gained by mistake shows too.
        return db().scalar<QString>(
            "SELECT coalesce((SELECT CAST(f AS text) FROM fatture_vendita f WHERE id_fattura_vendita = :id), '-')"
            " || ' | ' || coalesce((SELECT string_agg(CAST(r AS text), ',' ORDER BY numero_riga)"
            "   FROM fatture_vendita_righe r WHERE id_fattura_vendita = :id), '-')"
            " || ' | ' || (SELECT string_agg(numero_riga || ':' || coalesce(id_fattura_vendita::text, '-') || ':'"
            "   || prezzo_unitario::text, ',' ORDER BY numero_riga) FROM ordini_clienti_righe)"
            " || ' | ' || coalesce((SELECT string_agg(CAST(m AS text), ',' ORDER BY id_riga_movimento_contabile)"
            "   FROM movimenti_contabili m WHERE id_fattura_vendita = :id), '-')",
            {{"id", id}});
    }

    // Appends one invoice row. Quantity and price come as text and become Decimal directly, with
    // no rounding through a binary floating-point number. With rigaOrdine left at 0 the row bills
    // no order line.
    static void riga(DatiFattura& d, const char* articolo, const char* quantita, const char* prezzo, const char* iva,
                     int rigaOrdine = 0) {
        const int r = d.righe.appendRow();
        d.righe.setValue(r, "codice_articolo", articolo);
        d.righe.setValue(r, "descrizione_riga", articolo);
        d.righe.setValue(r, "quantita", QVariant::fromValue(Decimal(quantita)));
        d.righe.setValue(r, "prezzo", QVariant::fromValue(Decimal(prezzo)));
        d.righe.setValue(r, "iva", iva);
        if (rigaOrdine) {
            d.righe.setValue(r, "id_ordine_cliente", 5);
            d.righe.setValue(r, "numero_riga_ordine", rigaOrdine);
            // The first of the month is enough: order rows dated 5 and 6 March are found from 1
            // March, as the match is by month and not by day.
            d.righe.setValue(r, "data_operazione", QDate(2025, 3, 1));
        }
    }

    int fatture() { return db().scalar<int>("SELECT count(*) FROM fatture_vendita"); }
    // One "row:invoice:price" entry for each order row, in row order, with "-" where no invoice is
    // linked. For example "1:-:9" is order row 1, not billed and still at its starting price.
    QString collegamenti() {
        return db().scalar<QString>("SELECT string_agg(numero_riga || ':' || coalesce(id_fattura_vendita::text, '-')"
                                    " || ':' || prezzo_unitario::text, ',' ORDER BY numero_riga)"
                                    " FROM ordini_clienti_righe");
    }
};

}  // namespace

TEST_F(SalvataggioFatturaTest, NuovaFatturaNumeroTotaliRigheEOrdini) {
    // Loaded after the fixture has inserted the codes, since both the checks and the totals of a
    // save look the codes up here.
    const TabellaCodiciIva codici = TabellaCodiciIva::carica(db());
    DatiFattura d = nuova();
    riga(d, "A1", "2", "50", "22", 1);
    riga(d, "A2", "1", "20", "10", 2);
    const QVariant id = SalvaFattura(db(), d, codici);
    // The save also writes the final id into the data passed in, replacing the provisional one.
    EXPECT_EQ(d.id(), id);
    const RowSet t = db().query("SELECT * FROM fatture_vendita WHERE id_fattura_vendita = :id", {{"id", id}});
    ASSERT_EQ(t.rowCount(), 1);
    EXPECT_EQ(t.at(0, "numero_fattura").asInteger(), 17);
    EXPECT_EQ(t.at(0, "totale").asDecimal(), Decimal("144.00"));   // 100 + 22 + 20 + 2
    // The VAT slots follow the order of the codes, not of the rows: 22 is on the first row, yet it
    // lands in slot 2.
    EXPECT_EQ(t.at(0, "iva1").asString(), "10");
    EXPECT_EQ(t.at(0, "iva2").asString(), "22");
    EXPECT_EQ(t.at(0, "importo_iva2").asDecimal(), Decimal("22.00"));
    EXPECT_FALSE(t.at(0, "fattura_acconto").asBoolean());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM fatture_vendita_righe WHERE id_fattura_vendita = :id",
                               {{"id", id}}),
              2);
    // Billing writes the invoice price to the order row as well: 9 becomes 50 and 20.
    EXPECT_EQ(collegamenti(), QString("1:%1:50.0000,2:%1:20.0000").arg(id.toInt()));
    // There are two VAT rates but one customer, so the receivable is a single ledger row.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_contabili WHERE codice_conto = '05.01'"), 1);

    // Saved again with the second row gone: its order row is released, the
    // spare slot emptied with rate and tax 0.
    DatiFattura r = caricata(id);
    ASSERT_EQ(r.righe.rowCount(), 2);
    r.righe.deleteRow(1);
    r.righe.setValue(0, "prezzo", QVariant::fromValue(Decimal("55")));
    r.testata.setValue(0, "spese_bolli", 0);   // a change, so the header is written
    SalvaFattura(db(), r, codici);
    const RowSet dopo = db().query("SELECT * FROM fatture_vendita WHERE id_fattura_vendita = :id", {{"id", id}});
    // Code 10 went away with its row, so 22 moves up from slot 2 to slot 1.
    EXPECT_EQ(dopo.at(0, "iva1").asString(), "22");
    EXPECT_TRUE(dopo.at(0, "iva2").isNull());
    EXPECT_TRUE(dopo.at(0, "imponibile2").isNull());
    EXPECT_EQ(dopo.at(0, "importo_iva2").asDecimal(), Decimal(0));
    EXPECT_EQ(dopo.at(0, "percentuale_iva2").asDecimal(), Decimal(0));
    // Row 1 follows the new price, 55. Row 2 loses its link but keeps 20, the price it was last
    // billed at.
    EXPECT_EQ(collegamenti(), QString("1:%1:55.0000,2:-:20.0000").arg(id.toInt()));
}

// The order rows of all invoice rows linked at once: an order row billed by
// two rows takes the later row's price, a row of another month or DDT links
// nothing, and a second save from the stored rows finds the same order rows.
TEST_F(SalvataggioFatturaTest, RigheOrdineCollegateTutteInsieme) {
    // Order rows 3 and 4 share rif_riga 3 and DDT 40 and differ in month, so only the date can
    // tell them apart. Row 5 belongs to DDT 41.
    db().execScript(SqlDinamico(
        "INSERT INTO ddt_uscita (id_ddt_uscita, codice_bolla) VALUES (40, 'B40'), (41, 'B41');"
        "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, stato_riga, data_operazione,"
        "  prezzo_unitario, id_ddt_uscita) VALUES (5, 3, 3, 1, '2025-03-07', 9, 40), (5, 4, 3, 1, '2025-04-02', 9, 40),"
        "  (5, 5, 5, 1, '2025-03-08', 9, 41);"));
    const TabellaCodiciIva codici = TabellaCodiciIva::carica(db());
    DatiFattura d = nuova();
    riga(d, "A1", "1", "50", "22", 1);
    riga(d, "A1", "1", "60", "22", 1);
    riga(d, "A2", "1", "20", "10", 2);
    // Order row 2 is dated March, so an invoice row for April must not link it.
    d.righe.setValue(2, "data_operazione", QDate(2025, 4, 1));
    riga(d, "A2", "1", "70", "10", 3);
    riga(d, "A2", "1", "80", "10", 5);
    // The DDT is set on this row alone; the earlier rows name none and are matched without it.
    d.righe.setValue(4, "codice_bolla", "B40");   // DDT 40 holds no rif 5
    d.righe.setValue(4, "ddt_corrente", 40);
    d.righe.setValue(4, "id_ddt_uscita", 40);
    const QVariant id = SalvaFattura(db(), d, codici);
    // Order row 1 has 60 from the later of its two invoice rows and row 3 has 70. Rows 2, 4 and 5
    // stay unbilled at 9, kept out by month, month and DDT in that order.
    const QString attesi = QString("1:%1:60.0000,2:-:9,3:%1:70.0000,4:-:9,5:-:9").arg(id.toInt());
    EXPECT_EQ(collegamenti(), attesi);

    DatiFattura r = caricata(id);
    ASSERT_EQ(r.righe.rowCount(), 5);
    // The order row is dated 5 March, but the reloaded invoice row carries the first of that
    // month, the same form riga enters. That is what lets the second save find the same order row.
    EXPECT_EQ(r.righe.at(0, "data_operazione").asDate(), QDate(2025, 3, 1));
    // This row was entered with 1 April but linked nothing, so it comes back without a date.
    EXPECT_TRUE(r.righe.value(2, "data_operazione").isNull());
    r.testata.setValue(0, "spese_bolli", 0);
    SalvaFattura(db(), r, codici);
    EXPECT_EQ(collegamenti(), attesi);
}

// The ledger rows of a saved invoice balance: the receivable is revenue
// (discounts on total taken off it) plus expenses, stamp duty and VAT. The
// expected collections on XX.Inc_Prev are memo lines and stay out of the sum.
TEST_F(SalvataggioFatturaTest, RegistrazioniInPareggio) {
    // The cases run one after another on the same database, so each is saved as an invoice of its
    // own and its ledger rows are read by id.
    const TabellaCodiciIva codici = TabellaCodiciIva::carica(db());
    struct Riga {
        const char *articolo, *quantita, *prezzo, *iva;
    };
    struct Caso {
        const char* nome;
        std::vector<Riga> righe;
        std::vector<std::pair<const char*, const char*>> testata;
        bool clienteEsente;
        TipoFattura tipo;
        QStringList attese;   // "conto tipo dare avere" in account order, no account first
    };
    // Worked through for the second case: the discount of 15 is shared over 100 and 20 as 12.50
    // and 2.50, leaving 87.50 and 17.50. The expenses of 13 join the 22 % base: 100.50 gives
    // 22.11, and 17.50 at 10 % gives 1.75, together 23.86. The receivable is 87.50 + 17.50 + 13 +
    // 23.86 = 141.86. In the third case 10 is shared over 100 and 30, so the taxable part is
    // 92.3077 and its VAT 20.31; taking four decimals keeps the cents right.
    const std::vector<Caso> casi{
        {"sconto 10% e bolli",
         {{"A1", "1", "100", "22"}},
         {{"sc_maggior_percentuale_su_totale", "10"}, {"spese_bolli", "2"}},
         false,
         TipoFattura::Ordinaria,
         {"05.01 P 111.6 0", "15.01 P 0 19.8", "20.01 E 0 89.8", "31.14 E 0 2"}},
        {"due conti, sconti/magg e spese",
         {{"A1", "2", "50", "22"}, {"A2", "1", "20", "10"}},
         {{"sc_maggior_valuta_su_totale", "15"}, {"spese_trasporto", "10"}, {"spese_incasso", "3"}},
         false,
         TipoFattura::Ordinaria,
         {"05.01 P 141.86 0", "15.01 P 0 23.86", "20.01 E 0 87.5", "20.10 E 0 17.5", "31.01 E 0 10",
          "31.13 E 0 3"}},
        {"imponibile esente a quattro decimali",
         {{"A1", "1", "100", "22"}, {"A2", "1", "30", "N41"}},
         {{"sc_maggior_valuta_su_totale", "10"}},
         false,
         TipoFattura::Ordinaria,
         {"05.01 P 140.31 0", "15.01 P 0 20.31", "20.01 E 0 92.31", "20.10 E 0 27.69"}},
        {"riga senza articolo",
         {{"", "1", "50", "22"}, {"A1", "1", "100", "22"}},
         {},
         false,
         TipoFattura::Ordinaria,
         {" E 0 50", "05.01 P 183 0", "15.01 P 0 33", "20.01 E 0 100"}},
        {"cliente esente",
         {{"A1", "1", "100", "22"}},
         {{"sc_maggior_percentuale_su_totale", "10"}, {"spese_trasporto", "10"}},
         true,
         TipoFattura::Ordinaria,
         {"05.01 P 100 0", "20.01 E 0 90", "31.01 E 0 10"}},
        {"acconto con bolli",
         {{"", "1", "100", "22"}},
         {{"spese_bolli", "2"}},
         false,
         TipoFattura::Acconto,
         {" P 0 100", "05.01 P 124 0", "15.01 P 0 22", "31.14 E 0 2"}},
    };
    for (const Caso& c : casi) {
        DatiFattura d = nuova();
        for (const Riga& r : c.righe) riga(d, r.articolo, r.quantita, r.prezzo, r.iva);
        // The fields named by a case replace null values in a fresh header, so nothing carries
        // over from the case before.
        for (const auto& [campo, valore] : c.testata)
            d.testata.setValue(0, campo, QVariant::fromValue(Decimal(valore)));
        d.clienteEsente = c.clienteEsente;
        d.tipo = c.tipo;
        const QVariant id = SalvaFattura(db(), d, codici);
        // IS DISTINCT FROM keeps the rows whose account is null, which a plain <> would drop along
        // with the memo lines; without them the sums below would not balance.
        const RowSet r = db().query("SELECT coalesce(codice_conto, '') AS conto, tipo_conto, dare, avere"
                                    " FROM movimenti_contabili WHERE id_fattura_vendita = :id"
                                    " AND codice_conto IS DISTINCT FROM 'XX.Inc_Prev' ORDER BY 1",
                                    {{"id", id}});
        QStringList righe;
        Decimal dare, avere;
        for (int i = 0; i < r.rowCount(); ++i) {
            // normalized drops trailing zeros, so 90.0000 from the database reads "90" as in the
            // expected lists.
            righe << r.at(i, "conto").asString() + " " + r.at(i, "tipo_conto").asString() + " " +
                         r.at(i, "dare").asDecimal().normalized().toString() + " " +
                         r.at(i, "avere").asDecimal().normalized().toString();
            dare += r.at(i, "dare").asDecimal();
            avere += r.at(i, "avere").asDecimal();
        }
        EXPECT_EQ(righe.join(" | ").toStdString(), c.attese.join(" | ").toStdString()) << c.nome;
        // Debit against credit alone would miss an error made equally on both sides, so the debit
        // sum is also compared with the total in the header.
        EXPECT_EQ(dare.toString().toStdString(), avere.toString().toStdString()) << c.nome;
        EXPECT_EQ(dare, db().scalar<Decimal>("SELECT totale FROM fatture_vendita WHERE id_fattura_vendita = :id",
                                             {{"id", id}}))
            << c.nome;
    }
}

// One DatiFattura goes through every refusal in turn. Each step repairs the field that failed
// before, so that the next check is the one that answers.
TEST_F(SalvataggioFatturaTest, ControlliPrimaDiScrivere) {
    const TabellaCodiciIva codici = TabellaCodiciIva::carica(db());
    DatiFattura d = nuova();
    riga(d, "A1", "2", "50", "");
    // The message is compared here, not just the type, because the other refusals throw the same
    // EKvaValidation.
    try {
        SalvaFattura(db(), d, codici);
        ADD_FAILURE() << "salvata senza iva";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), ErroreIvaMancante);
    }
    d.righe.setValue(0, "iva", "99");
    EXPECT_THROW(SalvaFattura(db(), d, codici), EKvaValidation);   // a code missing from codici_iva
    d.righe.setValue(0, "iva", "22");
    d.testata.setValue(0, "contatto", QVariant());
    EXPECT_THROW(SalvaFattura(db(), d, codici), EKvaValidation);
    EXPECT_EQ(fatture(), 0);
    // A refused save must not use up a number, or the series would have a gap: the counter stays
    // at 16.
    EXPECT_EQ(db().scalar<int>("SELECT id_fattura_vendita FROM parametri_contatori WHERE anno = 2025"), 16);
    d.testata.setValue(0, "contatto", "Ufficio");
    d.righe.setValue(0, "prezzo", QVariant::fromValue(Decimal(0)));
    // A zero price is only a warning. VerificaFattura returns it in its list instead of throwing,
    // and leaves the decision to the caller.
    EXPECT_EQ(VerificaFattura(d, codici), QStringList{AvvisoSenzaPrezzo});

    // Dated in the next year, it would take the 2025 series.
    d.testata.setValue(0, "data_fattura", QDate(2026, 1, 2));
    try {
        SalvaFattura(db(), d, codici);
        ADD_FAILURE() << "fattura del 2026 numerata nel 2025";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), QString::fromUtf8("Errore: la data della fattura (02/01/2026) non è nell'esercizio"
                                                   " 2025 della sua numerazione: una fattura si numera nell'anno"
                                                   " della sua data"));
    }
    EXPECT_EQ(fatture(), 0);
    EXPECT_EQ(db().scalar<int>("SELECT id_fattura_vendita FROM parametri_contatori WHERE anno = 2025"), 16);
}

// Two copies of one stored invoice: once one is saved, the other's save and
// delete are refused and leave header, rows, order rows and ledger as the
// first one wrote them; a copy of an invoice deleted meanwhile neither.
TEST_F(SalvataggioFatturaTest, CopiaSuperataRifiutataSenzaScrivere) {
    // Both copies are read before either is saved, so they start with the same version; the first
    // save makes the other copy stale.
    const TabellaCodiciIva codici = TabellaCodiciIva::carica(db());
    DatiFattura d = nuova();
    riga(d, "A1", "2", "50", "22", 1);
    riga(d, "A2", "1", "20", "10", 2);
    const QVariant id = SalvaFattura(db(), d, codici);
    auto stazione = altraConnessione();
    DatiFattura nostra = caricata(id);
    DatiFattura sua = caricata(id, stazione.get());
    sua.righe.setValue(0, "prezzo", QVariant::fromValue(Decimal("60")));
    SalvaFattura(*stazione, sua, codici);
    // Taken after the other station's save, as the state that both refused operations must leave
    // intact.
    const QString dopoLaSua = impronta(id);
    EXPECT_TRUE(dopoLaSua.contains("1:" + id.toString() + ":60.0000")) << dopoLaSua.toStdString();

    // The stale copy changes a price and drops a row, so if any of it were written, rows, order
    // links or ledger would differ from the snapshot.
    nostra.righe.setValue(0, "prezzo", QVariant::fromValue(Decimal("40")));
    nostra.righe.deleteRow(1);
    EXPECT_THROW(SalvaFattura(db(), nostra, codici), ERecordModificato);
    // A refused save has to close its transaction, or the connection would keep its locks and hold
    // up the other station.
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(impronta(id), dopoLaSua);
    // Deleting goes by the version as well, so an invoice can't be removed by someone who hasn't
    // seen its latest state.
    EXPECT_THROW(TipoFatturaVendita.elimina(db(), id, nostra.versione, EliminaFattura), ERecordModificato);
    EXPECT_EQ(impronta(id), dopoLaSua);

    // The station's copy follows its own save: it saves again, then deletes.
    sua.righe.setValue(1, "prezzo", QVariant::fromValue(Decimal("25")));
    // This works without a reload because the save before it brought sua.versione up to date.
    SalvaFattura(*stazione, sua, codici);
    // Read after the last save, so this copy is current; it is refused only because its invoice no
    // longer exists.
    DatiFattura orfana = caricata(id);
    TipoFatturaVendita.elimina(*stazione, id, sua.versione, EliminaFattura);
    EXPECT_THROW(SalvaFattura(db(), orfana, codici), ERecordModificato);
    EXPECT_EQ(fatture(), 0);
    // Both order rows are free again and keep the last prices billed, 60 and 25.
    EXPECT_EQ(collegamenti(), "1:-:60.0000,2:-:25.0000");
}

// Deleting an invoice releases the order rows it billed: it waits for a
// station that holds their order (a DDT shipping from it, another invoice)
// and then releases them as that station left them.
TEST_F(SalvataggioFatturaTest, EliminazioneAttendeLOrdineDelleRigheFatturate) {
    // The invoice bills order row 1 only. The other station changes row 2 of the same order, so
    // the two meet on the lock of the order and not on a common row.
    const TabellaCodiciIva codici = TabellaCodiciIva::carica(db());
    DatiFattura d = nuova();
    riga(d, "A1", "2", "50", "22", 1);
    const QVariant id = SalvaFattura(db(), d, codici);
    const DatiFattura letta = caricata(id);
    auto stazione = altraConnessione();
    // A third connection is needed to watch: the first is blocked in the delete and the second is
    // inside its open transaction.
    auto osservatore = altraConnessione();
    UnitOfWork sua(*stazione);
    // FOR UPDATE holds the order until this transaction ends, which is what the delete has to wait
    // for.
    stazione->query("SELECT 1 FROM ordini_clienti WHERE id_ordine_cliente = 5 FOR UPDATE");
    stazione->exec("UPDATE ordini_clienti_righe SET prezzo_unitario = 55 WHERE id_ordine_cliente = 5 AND numero_riga = 2");
    const auto esito = dopoLAltraStazione(db(), *osservatore, sua, [&] {
        TipoFatturaVendita.elimina(db(), id, letta.versione, EliminaFattura);
    });
    EXPECT_TRUE(esito.inAttesa) << "eliminata senza attendere l'ordine delle sue righe";
    EXPECT_EQ(esito.messaggio(), QString());
    EXPECT_EQ(fatture(), 0);
    // Row 1 is released at its billed price and row 2 keeps the 55 written by the other station,
    // so the delete did not overwrite it.
    EXPECT_EQ(collegamenti().toStdString(), "1:-:50.0000,2:-:55");
}

// The e-mail mark keeps a current copy current, but a change another station
// commits while the mark waits for the invoice leaves the copy stale.
TEST_F(SalvataggioFatturaTest, InvioEmailNonRendeCorrenteUnaCopiaSuperata) {
    const TabellaCodiciIva codici = TabellaCodiciIva::carica(db());
    DatiFattura d = nuova();
    riga(d, "A1", "2", "50", "22", 1);
    const QVariant id = SalvaFattura(db(), d, codici);
    DatiFattura nostra = caricata(id);
    // The mark changes the stored invoice and so its version; nostra.versione is updated by the
    // call, or the user's next save would be refused because of the user's own e-mail.
    SegnaInviataEmail(db(), id, nostra.versione);
    EXPECT_EQ(nostra.versione, TipoFatturaVendita.leggiVersione(db(), id));

    auto stazione = altraConnessione();
    auto osservatore = altraConnessione();
    UnitOfWork sua(*stazione);
    // Not committed yet: the changed row stays locked, and the mark on the same invoice has to
    // wait for it.
    stazione->exec("UPDATE fatture_vendita SET descrizione_pagamento = 'dell''altra stazione' WHERE id_fattura_vendita = :id",
                   {{"id", id}});
    const DopoLAltraStazione esito =
        dopoLAltraStazione(db(), *osservatore, sua, [&] { SegnaInviataEmail(db(), id, nostra.versione); });
    // The mark itself succeeds after the wait, since recording that an e-mail went out doesn't
    // depend on the copy being current.
    EXPECT_TRUE(esito.inAttesa);
    EXPECT_FALSE(esito.errore);
    EXPECT_TRUE(db().scalar<bool>("SELECT invio_email FROM fatture_vendita WHERE id_fattura_vendita = :id",
                                  {{"id", id}}));
    nostra.righe.setValue(0, "prezzo", QVariant::fromValue(Decimal("40")));
    // Had the mark given nostra the latest version, this save would pass and overwrite the other
    // station's description unseen.
    EXPECT_THROW(SalvaFattura(db(), nostra, codici), ERecordModificato);
    EXPECT_EQ(db().scalar<QString>("SELECT descrizione_pagamento FROM fatture_vendita WHERE id_fattura_vendita = :id", {{"id", id}}),
              "dell'altra stazione");
}

// A window filled with the rows of DDT 40 (order 5, line 1), saved after
// another station deleted the DDT and so opened the order line again: the
// save is refused naming the DDT and writes nothing, whether the DDT went
// before the save started or while the save waited on it; the order line
// stays open, to be shipped again, not billed.
TEST_F(SalvataggioFatturaTest, DdtEliminatoDaAltraStazioneRifiutato) {
    const TabellaCodiciIva codici = TabellaCodiciIva::carica(db());
    // Run again for each case, because the case before has deleted the DDT and opened the order
    // line.
    const auto conIlDdt = [&] {
        db().execScript(SqlDinamico(
            "INSERT INTO ddt_uscita (id_ddt_uscita, codice_bolla, data_bolla, codice_soggetto)"
            "  VALUES (40, '202500040', '2025-03-05', 'C1');"
            "UPDATE ordini_clienti_righe SET stato_riga = 1, id_ddt_uscita = 40"
            "  WHERE id_ordine_cliente = 5 AND numero_riga = 1;"));
        DatiFattura d = nuova();
        // The reference row comes first and the article row right after it, so their indexes are
        // rif and rif + 1. Both name the DDT, but id_ddt_uscita goes only on the article row.
        const int rif = d.righe.appendRow();
        d.righe.setValue(rif, "descrizione_riga", "Rif. ns DDT n.202500040 del 05/03/2025");
        riga(d, "A1", "2", "50", "22", 1);
        for (int r : {rif, rif + 1}) {
            d.righe.setValue(r, "codice_bolla", "202500040");
            d.righe.setValue(r, "ddt_corrente", 40);
            d.righe.setValue(r, "numero_blocco", 1);
        }
        d.righe.setValue(rif + 1, "id_ddt_uscita", 40);
        return d;
    };
    // What the DDT's delete leaves: the order line open again, the DDT gone.
    const auto eliminaDdt = [](Connection& c) {
        c.exec("SELECT 1 FROM ddt_uscita WHERE id_ddt_uscita = 40 FOR UPDATE");
        c.exec("UPDATE ordini_clienti_righe SET stato_riga = 0, id_ddt_uscita = NULL WHERE id_ddt_uscita = 40");
        c.exec("DELETE FROM ddt_uscita WHERE id_ddt_uscita = 40");
    };
    auto stazione = altraConnessione();
    auto osservatore = altraConnessione();
    // The two cases reach the check in different ways: in the first the DDT is gone when the save
    // starts, in the second it disappears while the save is waiting.
    for (const bool inContemporanea : {false, true}) {
        const char* caso = inContemporanea ? "eliminato mentre il salvataggio attende" : "eliminato prima";
        DatiFattura nostra = conIlDdt();
        QString messaggio;
        if (inContemporanea) {
            // The transaction keeps the DDT locked and the delete unseen by others until it ends.
            // In the other branch there is none, and the delete is in force before the save
            // begins.
            UnitOfWork sua(*stazione);
            eliminaDdt(*stazione);
            const DopoLAltraStazione esito =
                dopoLAltraStazione(db(), *osservatore, sua, [&] { SalvaFattura(db(), nostra, codici); });
            EXPECT_TRUE(esito.inAttesa) << caso;
            messaggio = esito.messaggio();
        } else {
            eliminaDdt(*stazione);
            try {
                SalvaFattura(db(), nostra, codici);
            } catch (const EKvaValidation& e) {
                messaggio = e.messaggio();
            }
        }
        // The same message is expected in both cases, so the user learns which DDT is gone
        // whatever the timing.
        EXPECT_EQ(messaggio, QString::fromUtf8("Impossibile salvare la fattura: il DDT N° 202500040 è stato eliminato"
                                               " da un altro utente"))
            << caso;
        EXPECT_FALSE(db().inTransaction()) << caso;
        EXPECT_EQ(fatture(), 0) << caso;
        EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM fatture_vendita_righe"), 0) << caso;
        EXPECT_EQ(db().scalar<int>("SELECT id_fattura_vendita FROM parametri_contatori WHERE anno = 2025"), 16) << caso;
        // Price 9 and no invoice on either row: the refusal came without billing the order line.
        EXPECT_EQ(collegamenti(), "1:-:9,2:-:9") << caso;
        EXPECT_EQ(db().scalar<int>("SELECT stato_riga FROM ordini_clienti_righe"
                                   " WHERE id_ordine_cliente = 5 AND numero_riga = 1"),
                  0)
            << caso;
        // The data still count as a new invoice, with no id taken from the refused save.
        EXPECT_TRUE(nostra.nuova()) << caso;
    }
}

TEST_F(SalvataggioFatturaTest, ErroreNelleRegistrazioniNonLasciaNulla) {
    const TabellaCodiciIva codici = TabellaCodiciIva::carica(db());
    // The trigger makes the database itself refuse the ledger rows, so the failure comes after the
    // checks on the data have passed and tests the rollback of the save.
    db().execScript(SqlDinamico(
        "CREATE FUNCTION test_rifiuta() RETURNS trigger LANGUAGE plpgsql AS $$"
        " BEGIN RAISE EXCEPTION 'registrazione rifiutata'; END $$;"
        "CREATE TRIGGER test_rifiuta BEFORE INSERT ON movimenti_contabili"
        "  FOR EACH ROW EXECUTE FUNCTION test_rifiuta();"));
    DatiFattura d = nuova();
    riga(d, "A1", "1", "10", "22", 1);
    EXPECT_THROW(SalvaFattura(db(), d, codici), EDatabaseError);
    EXPECT_EQ(fatture(), 0);
    EXPECT_EQ(collegamenti(), "1:-:9,2:-:9");
    // Still new after the failure, so the same object can be saved again below without being
    // rebuilt.
    EXPECT_TRUE(d.nuova());
    db().exec("DROP TRIGGER test_rifiuta ON movimenti_contabili");
    const QVariant id = SalvaFattura(db(), d, codici);
    // The counter was rolled back with the rest, so the second attempt gets 17 and not 18.
    EXPECT_EQ(db().scalar<int>("SELECT numero_fattura FROM fatture_vendita WHERE id_fattura_vendita = :id",
                               {{"id", id}}),
              17);
    // The counter value joins the year and a five-digit number; only the number, without its
    // leading zeros, is returned.
    EXPECT_EQ(NumeroDaContatore("202500017"), 17);
}

// Calls the check directly, with no fixture and no database. The cases come in contrasting groups:
// the two with the same tax code differ only in personaFisica, and the one for a company is
// refused for its missing VAT number.
TEST(DatiFiscaliCliente, PrefissoPartitaIvaECodiceFiscale) {
    struct Caso {
        const char *prefisso, *piva, *cf;
        bool personaFisica;
        const char* errore;   // empty: accepted
    };
    for (const Caso& c :
         {Caso{"ITA", "01234567890", "", false, "Errore: Prefisso partita iva cliente mancante o errato"},
          Caso{"", "01234567890", "", false, "Errore: Prefisso partita iva cliente mancante o errato"},
          Caso{"IT", "", "RSSMRA80A01H501U", true, ""},
          Caso{"IT", "", "RSSMRA80A01H501U", false, "Errore: Partita iva cliente mancante o errato"},
          Caso{"IT", "01234567890", "", true, "Errore: Codice fiscale cliente mancante o errato"},
          Caso{"IT", "01234567890", "", false, ""}}) {
        // Declared inside the loop, so an accepted case can't inherit the message of a refused
        // one.
        QString errore;
        try {
            VerificaDatiFiscaliCliente(c.prefisso, c.piva, c.cf, c.personaFisica);
        } catch (const EKvaValidation& e) {
            errore = e.messaggio();
        }
        EXPECT_EQ(errore, QString::fromUtf8(c.errore)) << c.prefisso << "/" << c.piva;
    }
}
