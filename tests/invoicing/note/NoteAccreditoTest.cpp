/*
 * Checks sales credit and debit notes from the price arithmetic up to the stored rows, mostly
 * against a live PostgreSQL database. Most database tests follow one path: nota() builds an
 * unsaved note on invoice 10, riga() adds priced lines, Salva stores it, and the ledger, counters
 * or read-back functions are then compared with amounts worked out by hand. The note object is
 * shared state: a successful save writes its key and number back into it, while a refused one must
 * leave it new. The concurrency tests use extra connections and watch the database session, so
 * that a save is known to be waiting on a lock before the other side goes on.
 */
#include "invoicing/note/NoteAccredito.h"
#include "core/Gestione.h"
#include "db/Errors.h"
#include "invoicing/SalvataggioFattura.h"
#include "support/DbTest.h"
#include "support/SessioneInAttesa.h"
#include <functional>
#include <future>
#include <thread>

// Inside the namespace: in a unity batch the invoices' `using namespace fatture`
// would make names such as ClienteEsente ambiguous.
namespace noteAccredito {

namespace {

// Customers C1 and the exempt C2, VAT 22, article A1 on revenue account
// "20.01", invoice 10 of C1 (100.00 + 22.00) with one row of 2 × 50.00 and a
// row without article, the 2025 counters at 16 (invoices), 3 (credit notes), 7 (debit notes).
class NoteAccreditoTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The 2025 counter row is inserted only if it is absent and then set by the UPDATE, so the
        // numbers expected below (17, 4, 8) hold whether or not the database already had that
        // year.
        db().execScript(SqlDinamico(
            "INSERT INTO codici_iva (codice_iva, descrizione_iva, iva, esenzione) VALUES ('22', 'Iva 22', 22, false);"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, non_soggetto_iva) VALUES"
            "  ('C1', 'Rossi', true, false), ('C2', 'Esente', true, true);"
            "INSERT INTO termini_pagamento (codice_termine_pagamento, numero_rate) VALUES ('T30', 1);"
            "INSERT INTO modalita_pagamenti (codice_modalita_pagamento) VALUES ('RB');"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_conto)"
            "  VALUES ('A1', 'Vite', 'MP', '20.01');"
            "INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno, data_fattura, codice_soggetto,"
            "  imponibile, iva, totale, fattura_incassata)"
            "  VALUES (10, 5, 2025, '2025-03-01', 'C1', 100, 22, 122, false);"
            "INSERT INTO fatture_vendita_righe (id_fattura_vendita, numero_riga, codice_articolo, descrizione_riga,"
            "  quantita, prezzo_unitario, codice_iva) VALUES (10, 1, 'A1', 'Vite', 2, 50, '22'),"
            "  (10, 2, NULL, 'Trasporto', NULL, NULL, NULL);"
            "INSERT INTO parametri_contatori (anno) SELECT 2025"
            "  WHERE NOT EXISTS (SELECT 1 FROM parametri_contatori WHERE anno = 2025);"
            "UPDATE parametri_contatori SET id_fattura_vendita = 16, numero_nota_accredito_vendita = 3,"
            "  numero_nota_addebito_vendita = 7 WHERE anno = 2025;"));
    }

    // Builds a credit or debit note in memory only, dated 10 April 2025 and without lines. It
    // points to invoice 10 even for C2, although the invoice belongs to C1. totaleFattura stands
    // for the figure held by the window, so a test can make it differ from the stored 122.
    DatiNota nota(Tipo tipo, const char* cliente = "C1",
                  const QVariant& totaleFattura = QVariant::fromValue(Decimal(122))) {
        DatiNota d;
        d.testata = NuovaTestata(db(), tipo, 2025, 1, QDate(2025, 4, 10));
        d.testata.setValue(0, "codice_soggetto", cliente);
        d.testata.setValue(0, "id_fattura_vendita", 10);
        // The tests rely on the new key giving a set with columns but no rows: the first line
        // added by riga() is then row 0, which they later edit.
        d.righe = LeggiRighe(db(), ChiaveNuova);
        d.totaleFattura = totaleFattura;
        // The exemption is looked up for the note's own date and travels with the note, so tests
        // for C1 and C2 differ only in the customer passed.
        d.clienteEsente = ClienteEsente(db(), cliente, QDate(2025, 4, 10));
        return d;
    }

    // Appends a line of article A1 at 22 %. CalcolaRiga has to come last because it works from the
    // quantity and price just set; a test that changes one of them afterwards must call it again
    // before saving.
    static void riga(DatiNota& d, const char* quantita, const char* prezzo, const char* conto = nullptr) {
        const int r = d.righe.appendRow();
        d.righe.setValue(r, "codice_articolo", "A1");
        d.righe.setValue(r, "descrizione_riga", "Vite");
        d.righe.setValue(r, "quantita", QVariant::fromValue(Decimal(quantita)));
        d.righe.setValue(r, "prezzo_unitario", QVariant::fromValue(Decimal(prezzo)));
        d.righe.setValue(r, "codice_iva", "22");
        d.righe.setValue(r, "iva", QVariant::fromValue(Decimal(22)));
        // Without an account the column stays unset. The ledger tests depend on that: an unset
        // account leads to 20.10 on a credit note without accounting and to the article's 20.01 on
        // a debit note.
        if (conto) d.righe.setValue(r, "codice_conto", conto);
        CalcolaRiga(d.righe, r);
    }

    // The note's ledger rows in order: account:dare:avere:invoice (- for none).
    QString movimenti(int id) {
        // Rounding to two decimals keeps the text independent of the column's scale. The coalesce
        // is needed because concatenating NULL gives NULL, and string_agg would then silently skip
        // a row that has no invoice.
        return db().scalar<QString>(
            "SELECT string_agg(codice_conto || ':' || round(dare, 2) || ':' || round(avere, 2) || ':'"
            " || coalesce(id_fattura_vendita::text, '-'), ' ' ORDER BY id_riga_movimento_contabile)"
            " FROM movimenti_contabili WHERE id_nota_accredito_addebito_vendita = :id",
            {{"id", id}});
    }
    // Invoice 10 open for 122.00.
    void fatturaAperta() {
        // A debit of 122 that no credit offsets is what makes the invoice appear in FattureAperte.
        // Movement number 900 is fixed so that a test can tell this row from those of a note.
        db().exec("INSERT INTO movimenti_contabili (id_movimento_contabile, data_movimento, dare, avere, codice_conto,"
                  " tipo_conto, codice_cliente, id_fattura_vendita) VALUES (900, '2025-03-01', 122, 0, 'XX.Inc_Prev',"
                  " 'E', 'C1', 10)");
    }
    bool incassata() {
        return db().scalar<bool>("SELECT fattura_incassata FROM fatture_vendita WHERE id_fattura_vendita = 10");
    }
    // True when no 05.01 row of the note lacks an invoice, that is, when no part of the credit is
    // left unassigned. It is also true for a note with no 05.01 rows at all, so check the rows as
    // well.
    bool stornata(int id) {
        return db().scalar<bool>("SELECT NOT EXISTS (SELECT 1 FROM movimenti_contabili WHERE codice_conto = '05.01'"
                                 " AND id_fattura_vendita IS NULL AND id_nota_accredito_addebito_vendita = :id)",
                                 {{"id", id}});
    }
};

}  // namespace

TEST(NoteAccreditoCalcoli, ScontiSulPrezzoUnitarioPoiQuantita) {
    struct Caso { const char *quantita, *prezzo, *s1, *s2, *atteso; };
    // Discounts apply one after the other and are not summed: 10 and 5 on 10.00 give 8.55, so
    // three pieces cost 25.65, whereas a single 15 % would give 25.50. The unit price is rounded
    // to four decimals at each step, the total to two.
    for (auto c : {Caso{"3", "10.00", "10", "5", "25.65"},   // 9.0000, 8.5500, 25.6500
                   Caso{"3", "0.35", "33.33", "0", "0.70"},  // 0.2333 (0.233345), 0.6999
                   Caso{"1", "0.00125", "0", "0", "0.00"},   // 0.0012: ties to even at four decimals
                   Caso{"7", "1.99", "50", "50", "3.48"}}) { // 0.9950, 0.4975, 3.4825
        auto d = [](const char* s) { return QVariant::fromValue(Decimal(s)); };
        // The last two discounts are null and must count as no discount, without making the total
        // null.
        const QVariant t = PrezzoTotale(d(c.quantita), d(c.prezzo), {d(c.s1), d(c.s2), {}, {}});
        EXPECT_EQ(Campo(t).asDecimal(), Decimal(c.atteso)) << c.prezzo;
    }
    // A missing price gives a null total, not zero, so a purely descriptive line can be told from
    // one that costs nothing.
    EXPECT_TRUE(PrezzoTotale(3, QVariant(), {}).isNull());
}

TEST(NoteAccreditoCalcoli, TestiSconti) {
    auto d = [](const char* s) { return QVariant::fromValue(Decimal(s)); };
    // The plus sign belongs to the position, not to the count: a second discount keeps it even
    // when the first is zero. Zero discounts are left out, as the next case shows between 5 and
    // 2.5.
    EXPECT_EQ(TestoSconti({d("0"), d("5"), d("0"), d("0")}), "+5%");
    EXPECT_EQ(TestoSconti({d("10"), d("5"), d("0"), d("2.5")}), "10+5+2.5%");
    EXPECT_EQ(TestoSconti({d("0.5"), d("0"), {}, {}}), "");
    // The print text has no percent sign, and here a zero in second place also keeps the third
    // discount out: 10, 0, 5 gives only "10", where TestoSconti would skip the zero and go on.
    EXPECT_EQ(TestoScontiStampa({d("10"), d("0"), d("5"), {}}), "10");
    EXPECT_EQ(TestoScontiStampa({d("10"), d("5.5"), {}, {}}), "10+5.5");
}

// The stored total is net plus the VAT worked out on each VAT code's sum, to
// two decimals: 25.65 + 5.64, not 31.293; nothing for an exempt customer.
// Three lines of 1.02 at 22 % carry 0.67 (22 % of 3.06), not 3 × 0.22.
TEST_F(NoteAccreditoTest, TotaleNotaConIvaPerCodice) {
    DatiNota d = nota(Tipo::Credito);
    const int r = d.righe.appendRow();
    d.righe.setValue(r, "quantita", 3);
    d.righe.setValue(r, "prezzo_unitario", QVariant::fromValue(Decimal("10")));
    d.righe.setValue(r, "sconto_1", 10);
    d.righe.setValue(r, "sconto_2", 5);
    d.righe.setValue(r, "codice_iva", "22");
    d.righe.setValue(r, "iva", 22);
    CalcolaRiga(d.righe, r);
    // The line is worth 3 × 8.55 = 25.65 net. Both totals below start from it, and the flag passed
    // to TotaleNota alone decides whether 5.64 is added.
    EXPECT_EQ(TotaleImponibile(d.righe), Decimal("25.65"));
    EXPECT_EQ(TotaleNota(d.righe, false), Decimal("31.29"));
    EXPECT_EQ(TotaleNota(d.righe, true), Decimal("25.65"));
    EXPECT_FALSE(ClienteEsente(db(), "C1", QDate(2025, 4, 10)));
    EXPECT_TRUE(ClienteEsente(db(), "C2", QDate(2025, 4, 10)));

    DatiNota tre = nota(Tipo::Credito);
    // Three lines are enough to separate the two ways of rounding: one line's tax is 0.2244, so
    // rounding by line gives 0.66, while 22 % of 3.06 is 0.6732 and gives 0.67.
    for (int i = 0; i < 3; ++i) riga(tre, "1", "1.02");
    EXPECT_EQ(TotaleIva(tre.righe, false), Decimal("0.67"));
    EXPECT_EQ(TotaleNota(tre.righe, false), Decimal("3.73"));
}

// Two invoices and then a credit note of the same year take three
// consecutive progressives of the invoices' counter; the note's key comes
// from the invoices' sequence.
TEST_F(NoteAccreditoTest, NumerazioneCondivisaConLeFatture) {
    EXPECT_TRUE(NumerazioneCondivisa(db()));
    const fatture::TabellaCodiciIva codici = fatture::TabellaCodiciIva::carica(db());
    QList<int> numeri;
    int ultimaFattura = 0;
    for (int i = 0; i < 2; ++i) {
        fatture::DatiFattura f;
        // The provisional key is used to get the table's columns without a stored row; the row
        // appended next is then row 0, the one the loop fills in.
        f.testata = db().query("SELECT * FROM fatture_vendita WHERE id_fattura_vendita = :id",
                               {{"id", gestione::ChiaveProvvisoria.toInt()}});
        f.testata.appendRow();
        const std::pair<const char*, QVariant> valori[] = {
            {"id_fattura_vendita", gestione::ChiaveProvvisoria.toInt()}, {"anno", 2025},
            {"data_fattura", QDate(2025, 3, 31)}, {"codice_soggetto", "C1"}, {"contatto", "Ufficio"},
            {"codice_termine_pagamento", "T30"}, {"codice_modalita_pagamento", "RB"}};
        for (const auto& [campo, valore] : valori) f.testata.setValue(0, campo, valore);
        f.righe = fatture::CaricaRigheFattura(db(), gestione::ChiaveProvvisoria.toInt());
        f.codiceIvaCorrente = "22";
        ultimaFattura = fatture::SalvaFattura(db(), f, codici).toInt();
        numeri << db().scalar<int>("SELECT numero_fattura FROM fatture_vendita WHERE id_fattura_vendita = :id",
                                   {{"id", ultimaFattura}});
    }
    // Two invoices have moved the counter from 16 to 18, so 19 is proposed. Proposing must not
    // consume the number: the save below still receives 19.
    EXPECT_EQ(NumeroProposto(db(), 2025, Tipo::Credito, true), 19);
    DatiNota d = nota(Tipo::Credito);
    riga(d, "1", "10");
    const int id = Salva(db(), d);
    numeri << db().scalar<int>("SELECT numero_nota_accredito_vendita FROM note_accredito_addebito_vendita"
                               " WHERE id_nota_accredito_addebito_vendita = :id",
                               {{"id", id}});
    EXPECT_EQ(numeri, (QList<int>{17, 18, 19}));
    EXPECT_GT(id, ultimaFattura);
    // Salva writes the final number and key back into the note it was given, so the window can go
    // on with the same object without reading it again.
    EXPECT_EQ(NumeroDi(d.testata).toInt(), 19);
    EXPECT_EQ(d.id(), id);
}

// With "false" a credit and a debit note each take the next of their own
// counter; the invoices' counter is untouched.
TEST_F(NoteAccreditoTest, NumerazioneProprieConFalse) {
    // Key A is false while B stays true, and the numbering is still expected to be separate: a
    // true B does not bring the shared counter back.
    db().exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value) VALUES"
              " ('Note_credito_debito', '*', 'A', 'false'), ('Note_credito_debito', '*', 'B', 'true')");
    ASSERT_FALSE(NumerazioneCondivisa(db()));
    // The proposals are one above the fixture's counters, 3 + 1 and 7 + 1. Year 2031, for which
    // the fixture sets no counter, starts from 1.
    EXPECT_EQ(NumeroProposto(db(), 2025, Tipo::Credito, false), 4);
    EXPECT_EQ(NumeroProposto(db(), 2025, Tipo::Debito, false), 8);
    EXPECT_EQ(NumeroProposto(db(), 2031, Tipo::Debito, false), 1);
    DatiNota credito = nota(Tipo::Credito);
    // The choice of counter travels with the note, so it has to be set on each one before saving;
    // the configuration rows inserted above do not change a note built by nota().
    credito.condivisa = false;
    riga(credito, "1", "10");
    const int idCredito = Salva(db(), credito);
    DatiNota debito = nota(Tipo::Debito);
    debito.condivisa = false;
    riga(debito, "1", "10");
    const int idDebito = Salva(db(), debito);
    // PostgreSQL sorts false before true, so the descending order on the comparison puts the
    // credit note in row 0 and the debit note in row 1 whatever their keys are.
    const RowSet n = db().query("SELECT numero_nota_accredito_vendita AS c, numero_nota_addebito_vendita AS d,"
                                " nota_accredito, nota_addebito FROM note_accredito_addebito_vendita"
                                " WHERE id_nota_accredito_addebito_vendita IN (:a, :b)"
                                " ORDER BY id_nota_accredito_addebito_vendita = :a DESC",
                                {{"a", idCredito}, {"b", idDebito}});
    ASSERT_EQ(n.rowCount(), 2);
    EXPECT_EQ(n.at(0, "c").asInteger(), 4);
    // The number of the other kind must stay null, not zero: a note holds either a credit number
    // or a debit number.
    EXPECT_TRUE(n.at(0, "d").isNull());
    EXPECT_TRUE(n.at(0, "nota_accredito").asBoolean());
    EXPECT_EQ(n.at(1, "d").asInteger(), 8);
    EXPECT_TRUE(n.at(1, "c").isNull());
    EXPECT_TRUE(n.at(1, "nota_addebito").asBoolean());
    EXPECT_EQ(db().scalar<int>("SELECT id_fattura_vendita FROM parametri_contatori WHERE anno = 2025"), 16);
}

// The checks of the window's data in their order, each with its own text; a
// debit note may exceed the invoice. The invoice's ceiling: CapienzaDellaFattura.
TEST_F(NoteAccreditoTest, ControlliDelSalvataggio) {
    // Each case starts from a note that could be saved and prepara spoils or changes it just
    // before Salva, so the message obtained can be put down to that change.
    struct Caso {
        const char* nome;
        Tipo tipo;
        std::function<void(DatiNota&)> prepara;
        QString errore;   // empty: saved
    };
    // The order of the checks shows in the two credit cases with accounting: neither has an
    // account on its line, yet the unconfirmed one gets the confirmation message, so that check
    // comes first. A customer code made of a blank counts as missing.
    const Caso casi[] = {
        {"senza cliente", Tipo::Credito, [](DatiNota& d) { d.testata.setValue(0, "codice_soggetto", " "); },
         ErroreCliente},
        {"senza fattura", Tipo::Credito, [](DatiNota& d) { d.totaleFattura = QVariant(); }, ErroreFattura},
        {"addebito oltre la fattura", Tipo::Debito,
         [](DatiNota& d) { d.totaleFattura = QVariant::fromValue(Decimal(100)); }, QString()},
        {"contabilita senza conferma", Tipo::Credito, [](DatiNota& d) { d.contabilita = true; }, ErroreNonConfermata},
        {"contabilita senza conto", Tipo::Credito,
         [](DatiNota& d) {
             // With the confirmation given, the missing account on the line is the only thing left
             // to refuse.
             d.contabilita = true;
             d.allocazione.confermata = true;
         },
         ErroreCodiceConto},
        {"addebito in contabilita senza conferma", Tipo::Debito,
         [](DatiNota& d) {
             // The account is supplied, so only the confirmation is missing, and a debit note is
             // saved without it: it has no credit to allocate to open invoices.
             d.contabilita = true;
             d.righe.setValue(0, "codice_conto", "20.01");
         },
         QString()},
    };
    for (const Caso& c : casi) {
        DatiNota d = nota(c.tipo);
        riga(d, "1", "98.36");   // 98.36 + 21.64 = 120.00
        c.prepara(d);
        if (c.errore.isEmpty()) {
            EXPECT_NO_THROW(Salva(db(), d)) << c.nome;
            continue;
        }
        try {
            Salva(db(), d);
            ADD_FAILURE() << c.nome;
        } catch (const EKvaValidation& e) {
            EXPECT_EQ(e.messaggio(), c.errore) << c.nome;
        }
        // A refused note must still count as new, otherwise the next attempt would try to update a
        // row that was never inserted.
        EXPECT_TRUE(d.nuova()) << c.nome;
    }
    // Only the two debit cases expect a save, so two rows prove that none of the refused credit
    // notes left a header behind.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM note_accredito_addebito_vendita"), 2);
}

// A row taken twice is refused; deleting a line releases its own invoice row.
TEST_F(NoteAccreditoTest, RigheFatturaTrascinate) {
    RowSet fattura = RigheFattura(db(), 10);
    ASSERT_EQ(fattura.rowCount(), 2);
    EXPECT_EQ(fattura.at(0, "totale_riga").asDecimal(), Decimal("100.00"));
    EXPECT_EQ(fattura.at(0, "totale").asDecimal(), Decimal(122));
    RowSet righe = LeggiRighe(db(), ChiaveNuova);
    // Taking a row also marks it as trascinato in the invoice's set. That mark is what refuses the
    // second attempt on row 0 below, so both sets must be passed and kept together.
    AggiungiRigaFattura(fattura, 0, righe);
    AggiungiRigaFattura(fattura, 1, righe);
    try {
        AggiungiRigaFattura(fattura, 0, righe);
        ADD_FAILURE();
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), ErroreRigaGiaTrascinata);
    }
    ASSERT_EQ(righe.rowCount(), 2);
    EXPECT_EQ(righe.at(0, "prezzo_totale").asDecimal(), Decimal("100.00"));
    EXPECT_EQ(righe.at(0, "codice_iva").asString(), "22");
    EXPECT_EQ(righe.at(1, "descrizione_riga").asString(), "Trasporto");
    // The transport row has neither quantity nor price, so its total stays null after being copied
    // to the note.
    EXPECT_TRUE(righe.at(1, "prezzo_totale").isNull());

    // Moving a line renumbers it: the transport line goes to index 0 and takes numero_riga 1. From
    // here the positions in the note no longer match those in the invoice.
    SpostaRiga(righe, 1, 0);
    EXPECT_EQ(righe.at(0, "descrizione_riga").asString(), "Trasporto");
    EXPECT_EQ(righe.at(0, "numero_riga").asInteger(), 1);
    EliminaRiga(righe, 1, fattura);   // the line of invoice row 1
    EXPECT_FALSE(fattura.at(0, "trascinato").asBoolean());
    EXPECT_TRUE(fattura.at(1, "trascinato").asBoolean());
    EXPECT_EQ(righe.rowCount(), 1);
    // Once released, the invoice row can be taken again; a mark left behind would make this call
    // throw.
    EXPECT_NO_THROW(AggiungiRigaFattura(fattura, 0, righe));
}

// Without accounting: revenue and VAT against receivable and expected
// collection, one movement number, the note's invoice on each row; a second
// save replaces them.
TEST_F(NoteAccreditoTest, CreditoSenzaContabilita) {
    DatiNota d = nota(Tipo::Credito);
    riga(d, "2", "50");
    const int id = Salva(db(), d);
    // The net 100 and the tax 22 are on the debit side; 05.01 and XX.Inc_Prev are each credited
    // with the gross 122. Account 20.10 is used because the line has no account of its own.
    const QString attesi = "20.10:100.00:0.00:10 15.01:22.00:0.00:10 05.01:0.00:122.00:10 XX.Inc_Prev:0.00:122.00:10";
    EXPECT_EQ(movimenti(id), attesi);
    EXPECT_EQ(db().scalar<int>("SELECT count(DISTINCT id_movimento_contabile) FROM movimenti_contabili"
                               " WHERE id_nota_accredito_addebito_vendita = :id",
                               {{"id", id}}),
              1);
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(DISTINCT descrizione_movimento || '|' || codice_cliente, ',')"
                                   " FROM movimenti_contabili WHERE id_nota_accredito_addebito_vendita = :id",
                                   {{"id", id}}),
              "Nota di Accredito nr: 17 del 10/04/2025|C1");
    const RowSet t = LeggiTestata(db(), id);
    EXPECT_EQ(t.at(0, "totale_nota_accredito").asDecimal(), Decimal(122));
    EXPECT_EQ(t.at(0, "totale_imponibile").asDecimal(), Decimal(100));
    // The account used for posting is not copied onto the stored line. The coalesce turns the NULL
    // that string_agg gives when there is nothing to join into an empty text.
    EXPECT_TRUE(db().scalar<QString>("SELECT coalesce(string_agg(codice_conto, ','), '') FROM"
                                     " note_accredito_addebito_vendita_righe")
                    .isEmpty());

    // The movement number is kept to compare it after the second save: the rows must come back
    // under a new number, not be edited in place.
    const int movimentoPrima = db().scalar<int>("SELECT min(id_movimento_contabile) FROM movimenti_contabili"
                                                " WHERE id_nota_accredito_addebito_vendita = :id",
                                                {{"id", id}});
    // The same object is saved again and, having a key by now, replaces the stored note. One piece
    // at 50 gives 50 + 11 = 61, with no trace of the earlier 122.
    d.righe.setValue(0, "quantita", 1);
    CalcolaRiga(d.righe, 0);
    Salva(db(), d);
    EXPECT_EQ(movimenti(id), "20.10:50.00:0.00:10 15.01:11.00:0.00:10 05.01:0.00:61.00:10 XX.Inc_Prev:0.00:61.00:10");
    EXPECT_NE(db().scalar<int>("SELECT min(id_movimento_contabile) FROM movimenti_contabili"
                               " WHERE id_nota_accredito_addebito_vendita = :id",
                               {{"id", id}}),
              movimentoPrima);
}

// A failing line insert leaves no note, line or ledger row, and the note stays new.
TEST_F(NoteAccreditoTest, SalvataggioTuttoONiente) {
    db().execScript(SqlDinamico(
        "CREATE FUNCTION rifiuta_riga() RETURNS trigger LANGUAGE plpgsql AS"
        " $$ BEGIN RAISE EXCEPTION 'riga rifiutata'; END $$;"
        "CREATE TRIGGER tr_rifiuta BEFORE INSERT ON note_accredito_addebito_vendita_righe"
        " FOR EACH ROW WHEN (NEW.numero_riga = 2) EXECUTE FUNCTION rifiuta_riga();"));
    DatiNota d = nota(Tipo::Credito);
    riga(d, "1", "50");
    riga(d, "1", "50");
    EXPECT_THROW(Salva(db(), d), EKvaError);
    // The key must not stay in the object after the rollback, because it would point to a note
    // that does not exist.
    EXPECT_TRUE(d.nuova());
    EXPECT_EQ(db().scalar<int>("SELECT (SELECT count(*) FROM note_accredito_addebito_vendita)"
                               " + (SELECT count(*) FROM note_accredito_addebito_vendita_righe)"
                               " + (SELECT count(*) FROM movimenti_contabili)"),
              0);
}

// With accounting: the ticked amount settles the invoice; a part leaves the
// rest as a credit without invoice (the note not stornata); with no open
// invoice the answer chooses the invoice of the customer's credit.
TEST_F(NoteAccreditoTest, CreditoConContabilitaEStorno) {
    // The debit rows are the same in every case, so attesi lists only the credit side. The domanda
    // and restituire fields together determine the answer given to the confirmation question.
    struct Caso {
        const char* nome;
        bool aperta;
        const char* stornato;   // nullptr: nothing ticked
        Domanda domanda;
        bool restituire;
        QString attesi;         // the rows after the debit side
        bool incassata, stornata;
    };
    const QString dareParte = "20.01:100.00:0.00:10 15.01:22.00:0.00:10 ";
    // In the partial case 100 of 122 is ticked: the other 22 goes to 05.01 without an invoice, so
    // the note is not stornata and the invoice is not collected. With no open invoice, credit kept
    // available has no invoice on its rows, while credit to be returned keeps invoice 10.
    const Caso casi[] = {
        {"storno totale", true, "122", Domanda::Nessuna, false,
         "XX.Inc_Prev:0.00:122.00:10 05.01:0.00:122.00:10", true, true},
        {"storno parziale", true, "100", Domanda::Nessuna, false,
         "XX.Inc_Prev:0.00:100.00:10 05.01:0.00:100.00:10 05.01:0.00:22.00:-", false, false},
        {"nessuna aperta, disponibile", false, nullptr, Domanda::FatturaSaldata, false,
         "05.01:0.00:122.00:- XX.Inc_Prev:0.00:122.00:-", false, false},
        {"nessuna aperta, da restituire", false, nullptr, Domanda::FatturaSaldata, true,
         "05.01:0.00:122.00:10 XX.Inc_Prev:0.00:122.00:10", false, true},
    };
    for (const Caso& c : casi) {
        // Every case needs a clean start: an earlier note of 122 would already use up the
        // invoice's ceiling, and its ledger rows would change what is still open.
        db().exec("DELETE FROM movimenti_contabili");
        db().exec("DELETE FROM note_accredito_addebito_vendita");
        db().exec("UPDATE fatture_vendita SET fattura_incassata = false");
        if (c.aperta) fatturaAperta();
        DatiNota d = nota(Tipo::Credito);
        d.contabilita = true;
        riga(d, "2", "50", "20.01");
        d.allocazione.elenco = FattureAperte(db(), "C1");
        // The question depends on the list of open invoices: 122 open against a note of 122 asks
        // nothing, while an empty list gives FatturaSaldata.
        EXPECT_EQ(DomandaConferma(d.allocazione.elenco, TotaleNota(d.righe, false)), c.domanda) << c.nome;
        d.allocazione.confermata = true;
        // The two flags stay false when nothing was asked; otherwise exactly one of them is true,
        // as if the user had answered.
        d.allocazione.creditoDisponibile = c.domanda != Domanda::Nessuna && !c.restituire;
        d.allocazione.creditoDaRestituire = c.domanda != Domanda::Nessuna && c.restituire;
        if (c.stornato) {
            ASSERT_EQ(d.allocazione.elenco.rowCount(), 1) << c.nome;
            EXPECT_EQ(d.allocazione.elenco.at(0, "rimanenza_da_incassare").asDecimal(), Decimal(122));
            // The tick and the amount are separate columns, and the test fills both in, as a
            // settlement of that invoice requires an amount as well as a choice.
            d.allocazione.elenco.setValue(0, "storno_importo", true);
            d.allocazione.elenco.setValue(0, "importo_da_stornare", QVariant::fromValue(Decimal(c.stornato)));
        }
        const int id = Salva(db(), d);
        EXPECT_EQ(movimenti(id), dareParte + c.attesi) << c.nome;
        EXPECT_EQ(incassata(), c.incassata) << c.nome;
        EXPECT_EQ(stornata(id), c.stornata) << c.nome;
        if (c.stornato) {
            // The settlement is read back from the database, not from the list in memory, and
            // gives the amount ticked; nothing has been collected, so incassato is zero.
            const RowSet storno = StornoSalvato(db(), id);
            ASSERT_EQ(storno.rowCount(), 1) << c.nome;
            EXPECT_EQ(storno.at(0, "stornato").asDecimal(), Decimal(c.stornato)) << c.nome;
            EXPECT_EQ(storno.at(0, "incassato").asDecimal(), Decimal(0)) << c.nome;
        }
    }
}

// More credit than the open invoices hold: the question is asked.
TEST_F(NoteAccreditoTest, RimanenzaInsufficiente) {
    fatturaAperta();
    const RowSet aperte = FattureAperte(db(), "C1");
    // One cent above the open 122.00 is enough to raise the question, while the exact amount is
    // not.
    EXPECT_EQ(DomandaConferma(aperte, Decimal("122.01")), Domanda::RimanenzaInsufficiente);
    EXPECT_EQ(DomandaConferma(aperte, Decimal("122.00")), Domanda::Nessuna);
    EXPECT_EQ(RimanenzaDaIncassare(db(), 10).value<Decimal>(), Decimal(122));
    // An unknown invoice gives null, which must not be confused with zero, the remainder of an
    // invoice fully collected.
    EXPECT_TRUE(RimanenzaDaIncassare(db(), 999).isNull());
}

// Deleting a settling note, in accounting, reopens the invoice; its rows and lines go with it.
TEST_F(NoteAccreditoTest, EliminaRicalcolaIncassate) {
    fatturaAperta();
    DatiNota d = nota(Tipo::Credito);
    d.contabilita = true;
    riga(d, "2", "50", "20.01");
    d.allocazione.confermata = true;
    d.allocazione.elenco = FattureAperte(db(), "C1");
    d.allocazione.elenco.setValue(0, "storno_importo", true);
    d.allocazione.elenco.setValue(0, "importo_da_stornare", QVariant::fromValue(Decimal(122)));
    const int id = Salva(db(), d);
    // The invoice has to be collected at this point, or finding it open after the deletion would
    // prove nothing.
    ASSERT_TRUE(incassata());
    // The version comes from the object that Salva has just updated, so the check passes. The
    // deletion itself is done by the callback, which receives the note already locked; its true
    // flag asks for the accounting variant.
    TipoNotaAccreditoAddebito.elimina(db(), id, d.testata.value(0, "versione"), [](const DocumentoBloccato& n) { Elimina(n, true); });
    EXPECT_FALSE(incassata());
    // Movement 900 is the invoice's own opening row, not the note's, so it is left out of the
    // count.
    EXPECT_EQ(db().scalar<int>("SELECT (SELECT count(*) FROM note_accredito_addebito_vendita)"
                               " + (SELECT count(*) FROM note_accredito_addebito_vendita_righe)"
                               " + (SELECT count(*) FROM movimenti_contabili WHERE id_movimento_contabile <> 900)"),
              0);
}

// A debit note: receivable against the article's account and VAT; none for an exempt customer.
TEST_F(NoteAccreditoTest, NotaDiDebito) {
    for (const char* cliente : {"C1", "C2"}) {
        DatiNota d = nota(Tipo::Debito, cliente);
        riga(d, "1", "50");
        const int id = Salva(db(), d);
        // For C1 the receivable is 50 + 11 = 61. For the exempt C2 it is the bare 50, and there is
        // no 15.01 row at all, not one with zero.
        EXPECT_EQ(movimenti(id), QString(cliente) == "C1"
                                     ? "05.01:61.00:0.00:10 20.01:0.00:50.00:10 15.01:0.00:11.00:10"
                                     : "05.01:50.00:0.00:10 20.01:0.00:50.00:10")
            << cliente;
        // The two notes of the loop take different numbers, so the expected text is built from the
        // number that Salva wrote back.
        EXPECT_EQ(db().scalar<QString>("SELECT min(descrizione_movimento) FROM movimenti_contabili"
                                       " WHERE id_nota_accredito_addebito_vendita = :id",
                                       {{"id", id}}),
                  "Nota di Addebito nr: " + NumeroDi(d.testata).toString() + " del 10/04/2025");
    }
}

// A note saved or deleted by another station since it was read is not overwritten.
TEST_F(NoteAccreditoTest, NotaModificataAltroveRifiutata) {
    DatiNota d = nota(Tipo::Credito);
    riga(d, "1", "50");
    const int id = Salva(db(), d);
    auto altra = altraConnessione();
    // Touching only the contact is enough: what counts is that the row was updated after this
    // note's version was read, not which column changed.
    altra->exec("UPDATE note_accredito_addebito_vendita SET contatto = 'X' WHERE id_nota_accredito_addebito_vendita"
                " = :id",
                {{"id", id}});
    d.righe.setValue(0, "quantita", 2);
    CalcolaRiga(d.righe, 0);
    EXPECT_THROW(Salva(db(), d), ERecordModificato);
    // The deletion is given the same stale version as the save above and must refuse it in the
    // same way, before its callback removes anything.
    EXPECT_THROW(TipoNotaAccreditoAddebito.elimina(db(), id, d.testata.value(0, "versione"), [](const DocumentoBloccato& n) { Elimina(n, false); }), ERecordModificato);
    // The ledger still shows 50 + 11 for one piece. A save that got through would have replaced it
    // with 122.00 for two.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(round(avere, 2)::text, ',') FROM movimenti_contabili"
                                   " WHERE codice_conto = '05.01'"),
              "61.00");
}

// A save that meets a delete of another station waits for it and then refuses,
// writing nothing: the note's row is locked before its version is compared.
TEST_F(NoteAccreditoTest, SalvataggioAttendeEliminazioneAltrui) {
    DatiNota d = nota(Tipo::Credito);
    riga(d, "1", "50");
    const int id = Salva(db(), d);
    // The session's pid is read before the thread starts, because from then on db() is busy with
    // the blocked save and this thread must not use it. The waiting is watched from a third
    // connection.
    const int pid = db().scalar<int>("SELECT pg_backend_pid()");
    auto altra = altraConnessione();
    auto osservatore = altraConnessione();
    UnitOfWork eliminazione(*altra);
    // Both deletions stay uncommitted in the other station's unit of work, which keeps the note's
    // row locked until the commit further down.
    altra->exec("DELETE FROM movimenti_contabili WHERE id_nota_accredito_addebito_vendita = :id", {{"id", id}});
    altra->exec("DELETE FROM note_accredito_addebito_vendita WHERE id_nota_accredito_addebito_vendita = :id",
                {{"id", id}});
    d.righe.setValue(0, "quantita", 2);
    CalcolaRiga(d.righe, 0);
    // The save needs its own thread because it blocks until this one commits. With
    // std::launch::async it starts at once; a deferred launch would run only at get(), after the
    // commit, and would not meet the lock.
    auto esito = std::async(std::launch::async, [&] {
        try {
            Salva(db(), d);
            return QStringLiteral("salvata");
        } catch (const ERecordModificato&) {
            return QStringLiteral("rifiutata");
        } catch (const EKvaError& e) {
            // The text of an unexpected error is returned as the outcome, so it appears in the
            // failed comparison.
            return e.messaggio();
        }
    });
    // The commit may come only once the save is seen waiting. Committing earlier could let the
    // save find the note already gone, and the test would pass without touching the lock.
    ASSERT_TRUE(sessioneInAttesa(*osservatore, pid));
    eliminazione.commit();
    EXPECT_EQ(esito.get(), "rifiutata");
    EXPECT_EQ(db().scalar<int>("SELECT (SELECT count(*) FROM note_accredito_addebito_vendita)"
                               " + (SELECT count(*) FROM note_accredito_addebito_vendita_righe)"
                               " + (SELECT count(*) FROM movimenti_contabili)"),
              0);
}

// Notes already issued for the invoice, with VAT, the note itself left out; the stored lines for the print.
TEST_F(NoteAccreditoTest, NoteEmesseERigheSalvate) {
    DatiNota d = nota(Tipo::Credito);
    riga(d, "2", "10");
    // The discount is set after riga() has computed the line, so the line is computed again: 10
    // less 10 % is 9, twice 18, plus 3.96 of tax makes 21.96.
    d.righe.setValue(0, "sconto_1", 10);
    CalcolaRiga(d.righe, 0);
    const int id = Salva(db(), d);
    const RowSet emesse = NoteEmesse(db(), 10);
    ASSERT_EQ(emesse.rowCount(), 1);
    EXPECT_EQ(TotaleNoteEmesse(emesse), Decimal("21.96"));   // 2 × 9 × 1.22
    // Passing the note's own key leaves it out, so that a note being edited is not counted against
    // itself.
    EXPECT_EQ(NoteEmesse(db(), 10, id).rowCount(), 0);
    const RowSet salvate = RigheSalvate(db(), id);
    EXPECT_EQ(salvate.at(0, "sconto").asString(), "10");
    const RowSet gruppi = GruppiIva(db(), id);
    ASSERT_EQ(gruppi.rowCount(), 1);
    EXPECT_EQ(gruppi.at(0, "imponibile").asDecimal(), Decimal(18));
    EXPECT_EQ(gruppi.at(0, "importo_iva").asDecimal(), Decimal("3.96"));
    const RowSet righe = LeggiRighe(db(), id);
    // The same stored discount reads "10%" in the lines for the window and "10" in those for the
    // print above, matching the two text functions.
    EXPECT_EQ(righe.at(0, "sconto").asString(), "10%");
    EXPECT_EQ(righe.at(0, "prezzo_totale").asDecimal(), Decimal(18));
    // The test never sets the invoice on the line, so the value found here was carried over from
    // the header.
    EXPECT_EQ(righe.at(0, "id_fattura_vendita").asInteger(), 10);
}

// The invoice's ceiling, read under its lock from the stored invoice and the
// notes stored for it: the credit notes together stay within the invoice
// total plus its debit notes. Invoice 10 is 122.00.
TEST_F(NoteAccreditoTest, CapienzaDellaFattura) {
    struct Nota {
        Tipo tipo;
        const char* prezzo;   // one line at 22 %
    };
    struct Caso {
        const char* nome;
        std::vector<Nota> emesse;
        Nota nuova;
        QString errore;       // empty: saved
    };
    // Two messages tell the cases apart. A note too large by itself gets ErroreSuperaFattura:
    // 150.01 + 33.00 = 183.01 against 183.00. A note of 73.20 that fits alone but comes after
    // another of 73.20 gets ErroreNoteSuperanoFattura, since 146.40 exceeds 122.
    const Caso casi[] = {
        {"credito pari alla fattura", {}, {Tipo::Credito, "100"}, QString()},                    // 122.00
        {"credito oltre la fattura", {}, {Tipo::Credito, "100.01"}, ErroreSuperaFattura},        // 122.01
        {"due crediti oltre la fattura", {{Tipo::Credito, "60"}}, {Tipo::Credito, "60"}, ErroreNoteSuperanoFattura},
        // A debit of 61.00 raises the ceiling to 183.00, it is no credit.
        {"credito dopo un addebito", {{Tipo::Debito, "50"}}, {Tipo::Credito, "60"}, QString()},
        {"crediti fino a fattura e addebito", {{Tipo::Debito, "50"}, {Tipo::Credito, "100"}}, {Tipo::Credito, "50"},
         QString()},                                                                             // 122 + 61 = 183
        {"credito oltre fattura e addebito", {{Tipo::Debito, "50"}}, {Tipo::Credito, "150.01"}, ErroreSuperaFattura},
        // The window's invoice total is not what counts: the stored one is.
        {"totale della finestra superato", {}, {Tipo::Credito, "98.36"}, QString()},
    };
    for (const Caso& c : casi) {
        db().exec("DELETE FROM movimenti_contabili");
        db().exec("DELETE FROM note_accredito_addebito_vendita");
        for (const Nota& n : c.emesse) {
            DatiNota e = nota(n.tipo);
            riga(e, "1", n.prezzo);
            Salva(db(), e);
        }
        // The window's total is set to 100 on purpose: a credit of 120.00 must still pass, because
        // the stored invoice is worth 122.00.
        DatiNota d = nota(c.nuova.tipo, "C1", QVariant::fromValue(Decimal(100)));
        riga(d, "1", c.nuova.prezzo);
        try {
            Salva(db(), d);
            // Reaching this point means the note was saved, which is a failure for any case that
            // expects a message. In the handler below, an unexpected refusal fails because its
            // text is compared with the empty one.
            EXPECT_TRUE(c.errore.isEmpty()) << c.nome;
        } catch (const EKvaValidation& e) {
            EXPECT_EQ(e.messaggio(), c.errore) << c.nome;
            EXPECT_TRUE(d.nuova()) << c.nome;
        }
        EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM note_accredito_addebito_vendita"),
                  int(c.emesse.size()) + (c.errore.isEmpty() ? 1 : 0))
            << c.nome;
    }
}

// Removing the debit note that holds credit notes above the invoice is refused.
TEST_F(NoteAccreditoTest, AddebitoNonEliminabileSottoICrediti) {
    DatiNota debito = nota(Tipo::Debito);
    riga(debito, "1", "50");                    // 61.00: the ceiling is 183.00
    const int idDebito = Salva(db(), debito);
    // The credits add up to 180.00, within 183.00 but above the bare invoice of 122.00. Only the
    // debit note makes room for them, so it cannot go while they stand.
    for (const char* prezzo : {"81.97", "65.57"}) {   // 100.00 and 80.00
        DatiNota credito = nota(Tipo::Credito);
        riga(credito, "1", prezzo);
        Salva(db(), credito);
    }
    try {
        TipoNotaAccreditoAddebito.elimina(db(), idDebito, debito.testata.value(0, "versione"), [](const DocumentoBloccato& n) { Elimina(n, false); });
        ADD_FAILURE();
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), ErroreNoteSuperanoFattura);
    }
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM note_accredito_addebito_vendita"), 3);
}

// Two windows opened before either saved, each crediting 73.20 against the
// invoice of 122.00: the second save waits on the invoice the first holds,
// then reads the first one's note and is refused; nothing of it is written.
TEST_F(NoteAccreditoTest, DueFinestreNonSuperanoLaFattura) {
    // Both notes are built before either is saved, so neither window can know of the other. Each
    // fits alone, but together they come to 146.40.
    DatiNota prima = nota(Tipo::Credito);
    riga(prima, "1", "60");
    DatiNota seconda = nota(Tipo::Credito);
    riga(seconda, "1", "60");
    auto stazione = altraConnessione();
    auto contatore = altraConnessione();
    auto osservatore = altraConnessione();
    // Holding the year's counter keeps the first save inside its unit of
    // work, past the invoice's lock, until the second one is waiting.
    UnitOfWork trattiene(*contatore);
    // The number is taken inside a unit of work still open, so the year's counter stays locked and
    // the first save has to stop when it asks for its own number.
    contatore->scalarValue("SELECT get_next_id('id_fattura_vendita', 2025)");
    const int pidPrima = stazione->scalar<int>("SELECT pg_backend_pid()");
    // An exception leaving a std::thread would terminate the whole program, so it is caught,
    // stored here and examined after the join.
    std::exception_ptr errorePrima;
    std::thread primaStazione([&] {
        try {
            Salva(*stazione, prima);
        } catch (...) {
            errorePrima = std::current_exception();
        }
    });
    // The second save may start only when the first is already stopped at the counter with the
    // invoice locked; otherwise the second could get there first and the roles would be swapped.
    ASSERT_TRUE(sessioneInAttesa(*osservatore, pidPrima));
    // The helper also receives trattiene, because the first save, and with it the second, can
    // finish only after that unit of work releases the counter.
    const DopoLAltraStazione esito = dopoLAltraStazione(db(), *osservatore, trattiene, [&] { Salva(db(), seconda); });
    // The join must come before errorePrima is read, since the other thread may write it until it
    // ends.
    primaStazione.join();
    EXPECT_FALSE(errorePrima);
    EXPECT_TRUE(esito.inAttesa);
    ASSERT_TRUE(esito.errore);
    try {
        std::rethrow_exception(esito.errore);
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), ErroreNoteSuperanoFattura);
    }
    EXPECT_TRUE(seconda.nuova());
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(round(totale_nota_accredito, 2)::text, ',')"
                                   " FROM note_accredito_addebito_vendita"),
              "73.20");
}

// One VAT figure for the note: 3 × 1.02 at 22 % stores, posts, prints and
// hands to the electronic document 0.67 on 3.06.
TEST_F(NoteAccreditoTest, UnaSolaIvaDellaNota) {
    DatiNota d = nota(Tipo::Credito);
    for (int i = 0; i < 3; ++i) riga(d, "1", "1.02");
    const int id = Salva(db(), d);
    EXPECT_EQ(movimenti(id), "20.10:3.06:0.00:10 15.01:0.67:0.00:10 05.01:0.00:3.73:10 XX.Inc_Prev:0.00:3.73:10");
    const RowSet t = LeggiTestata(db(), id);
    // Total less net is the tax as stored, so this catches a header rounded differently from the
    // 0.67 posted on 15.01.
    EXPECT_EQ(t.at(0, "totale_nota_accredito").asDecimal() - t.at(0, "totale_imponibile").asDecimal(),
              Decimal("0.67"));
    const RowSet gruppi = GruppiIva(db(), id);
    ASSERT_EQ(gruppi.rowCount(), 1);
    EXPECT_EQ(gruppi.at(0, "imponibile").asDecimal(), Decimal("3.06"));
    EXPECT_EQ(gruppi.at(0, "importo_iva").asDecimal(), Decimal("0.67"));
    EXPECT_EQ(TotaleIva(LeggiRighe(db(), id), false), Decimal("0.67"));   // the print's "totale_iva"

    const int p = db().scalar<int>("SELECT fe_crea_notacredito_su_tabelle_frontiera(:id)", {{"id", id}});
    // The summary and the lines are summed in separate subqueries: joining both to the header
    // would repeat rows and inflate the sums.
    const RowSet fe = db().query(
        "SELECT t.imponibile, t.imposta, t.importo_totale,"
        " (SELECT sum(imponibile) FROM fe_riepilogo_iva WHERE datitrasmissione_progressivoinvio = :p) AS riep_imponibile,"
        " (SELECT sum(imposta) FROM fe_riepilogo_iva WHERE datitrasmissione_progressivoinvio = :p) AS riep_imposta,"
        " (SELECT sum(prezzo_totale) FROM fe_righe WHERE datitrasmissione_progressivoinvio = :p) AS righe"
        " FROM fe_testata t WHERE t.datitrasmissione_progressivoinvio = :p",
        {{"p", p}});
    ASSERT_EQ(fe.rowCount(), 1);
    // Header, VAT summary and lines of the electronic document must agree on the same net, and the
    // tax is compared likewise below; 3.06 + 0.67 gives the 3.73 of the ledger.
    for (const char* c : {"imponibile", "riep_imponibile", "righe"})
        EXPECT_EQ(fe.at(0, c).asDecimal(), Decimal("3.06")) << c;
    for (const char* c : {"imposta", "riep_imposta"}) EXPECT_EQ(fe.at(0, c).asDecimal(), Decimal("0.67")) << c;
    EXPECT_EQ(fe.at(0, "importo_totale").asDecimal(), Decimal("3.73"));
}

// An exempt customer's note carries no tax in its printed summary either.
TEST_F(NoteAccreditoTest, RiepilogoSenzaImpostaPerClienteEsente) {
    DatiNota d = nota(Tipo::Credito, "C2");
    // The line still carries VAT code 22 and its rate, so a zero tax can only come from the
    // customer's exemption.
    riga(d, "2", "10");
    const int id = Salva(db(), d);
    // GruppiIva receives just the note's key, not the exemption flag, so it has to work the
    // exemption out from what is stored.
    const RowSet gruppi = GruppiIva(db(), id);
    ASSERT_EQ(gruppi.rowCount(), 1);
    EXPECT_EQ(gruppi.at(0, "imponibile").asDecimal(), Decimal(20));
    EXPECT_EQ(gruppi.at(0, "importo_iva").asDecimal(), Decimal(0));
    EXPECT_EQ(LeggiTestata(db(), id).at(0, "totale_nota_accredito").asDecimal(), Decimal(20));
}

}  // namespace noteAccredito
