/*
 * Exercises the direct-sale code against a real database, from line arithmetic and VAT grouping to
 * saving, deleting and handing a sale to a delivery note. The fixture stores base data, then
 * vendita() builds a header and its lines in memory, salva() computes the amounts and stores them,
 * and rileggi() replaces both row sets with what the database holds. Tests edit the row sets
 * between these calls, so the order matters: an edit made before rileggi() without a save is lost.
 * Results are checked on the stored sale, its stock movements and the yearly counters. The
 * table-driven tests on the validation order are cumulative, each case starting from the state the
 * previous one left.
 */
#include "core/DDTUscitaInterfacce.h"
#include "db/Errors.h"
#include "shipping/vendita/VenditaDiretta.h"
#include "stock/scarichi/Scarichi.h"
#include "support/DbTest.h"
#include "support/SessioneInAttesa.h"
#include <gtest/gtest.h>
#include <functional>
#include <thread>

namespace vd = vendita_diretta;

namespace {

// Amounts start as text and become Decimal directly, so a value such as 4.0099 reaches the code
// exactly, with no binary floating point in between.
QVariant importoVd(const char* t) { return QVariant::fromValue(Decimal(t)); }

// Storage warehouses M1, M2; articles A1, A2 (untraced, standard cost 1.5 and
// 2 for revision -1), T1 traced by lot, S1 traced with serials; VAT codes 22
// and 10, exempt N1 (rate 0), 4, 5; customer C1 with payment terms, C2
// without; the 2025 fiscal-receipt counter at 16.
class VenditaDirettaTest : public DbTest {
protected:
    // The counter row fixes the numbers expected later: with 16 stored, the first fiscal receipt
    // saved for 2025 must be 17. The base set-up runs first because the script needs its
    // connection.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_stoccaggio) VALUES"
            "  ('M1', 'Banco', true), ('M2', 'Retro', true);"
            "INSERT INTO classi_articolo (codice_classe_articolo, nome_classe_articolo, id_tipo_classe_articolo,"
            "  genera_sn, tracciabile) VALUES ('SNC', 'Seriali', 0, true, true);"
            "INSERT INTO codici_iva (codice_iva, iva, esenzione) VALUES ('22', 22, false), ('10', 10, false),"
            "  ('N1', 0, true), ('4', 4, false), ('5', 5, false);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
            "  magazzino_destinazione, tracciabile, codice_iva) VALUES ('A1', 'Vite', 'MP', 'PZ', 'M1', false, '22'),"
            "  ('A2', 'Dado', 'MP', 'PZ', 'M2', false, '10'), ('T1', 'Barra', 'MP', 'PZ', 'M1', true, '22'),"
            "  ('S1', 'Motore', 'SNC', 'PZ', 'M1', true, '22');"
            "INSERT INTO costi_x_articolo (codice_articolo, revisione_articolo, costo_standard_mp) VALUES"
            "  ('A1', -1, 1.5), ('A2', -1, 2);"
            "INSERT INTO termini_pagamento (codice_termine_pagamento) VALUES ('30GG');"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, codice_termine_pagamento)"
            "  VALUES ('C1', 'Rossi', true, '30GG'), ('C2', 'Bianchi', true, NULL);"
            "INSERT INTO parametri_contatori (anno, numero_ricevuta_fiscale) VALUES (2025, 16);");
    }

    // One sale line as the tests write it. Amounts are text for importoVd, a null iva leaves the
    // line without a VAT code, and an omitted warehouse means M1.
    struct Riga {
        const char* articolo;
        const char* quantita;
        const char* prezzo;
        const char* iva;
        const char* magazzino = "M1";
    };
    // A new sale of 2025 by C1 (null: anonymous), paid, with these lines.
    void vendita(const QList<Riga>& righe, const QVariant& cliente = QStringLiteral("C1")) {
        // Header and lines are built in memory and nothing is stored until salva(). Calling
        // vendita() again drops the sale held so far, which some tests use to start over.
        testata = vd::testataNuova(db(), 2025);
        testata.setValue(0, "data_ora_vendita", QDateTime(QDate(2025, 6, 10), QTime(10, 30)));
        testata.setValue(0, "codice_soggetto", cliente);
        testata.setValue(0, "nome_soggetto", "Rossi");
        testata.setValue(0, "corrispettivo_pagato", importoVd("10"));
        testata.setValue(0, "codice_modalita_pagamento", "CO");
        // Reading the lines of sale -1 matches no sale and gives an empty row set that already has
        // the right columns, ready for appendRow.
        this->righe = vd::leggiRighe(db(), -1);
        int n = 0;
        for (const Riga& r : righe) {
            const int i = this->righe.appendRow();
            this->righe.setValue(i, "numero_riga", ++n);
            this->righe.setValue(i, "codice_articolo", r.articolo);
            this->righe.setValue(i, "codice_magazzino", r.magazzino);
            this->righe.setValue(i, "quantita", importoVd(r.quantita));
            this->righe.setValue(i, "prezzo_unitario", importoVd(r.prezzo));
            this->righe.setValue(i, "codice_iva", r.iva ? QVariant(r.iva) : QVariant());
            // The standard cost is copied onto the line when the sale is built, and the movement
            // later carries this copy. An article that isn't found leaves the cost unset instead
            // of failing.
            const RowSet articolo = vd::leggiArticolo(db(), r.articolo);
            if (!articolo.isEmpty())
                this->righe.setValue(i, "costo_standard_mp", articolo.value(0, "costo_standard_mp"));
        }
    }
    // Saves the way an editing session would: the lines are computed first, because totaleRighe
    // adds up their computed amounts. It can be called again on the same row sets after an edit,
    // and then updates the same sale. Returns the sale's id.
    int salva(bool tipoRicevuta = true) {
        const vd::CodiciIva codici = vd::leggiCodiciIva(db());
        for (int r = 0; r < righe.rowCount(); ++r) vd::calcolaRiga(righe, r, codici, false);
        vd::OpzioniSalvataggio opzioni;
        opzioni.tipoRicevuta = tipoRicevuta;
        opzioni.totaleRighe = vd::totaleRighe(righe);
        const int id = vd::salva(db(), testata, righe, opzioni);
        // Accepts the pending edits as the new baseline once the save has succeeded. If vd::salva
        // throws, these two lines are skipped and the edits stay pending.
        testata.commitUpdates();
        righe.commitUpdates();
        return id;
    }
    // Needed before checking stored values or using the version, since both may have moved on in
    // the database. Unsaved edits in the two row sets are discarded.
    void rileggi(int id) {
        testata = vd::leggiTestata(db(), id);
        righe = vd::leggiRighe(db(), id);
    }
    // The query must return a single integer. It has no parameters, so tests that filter by id
    // call scalar directly.
    int conta(SqlLetterale sql) { return db().scalar<int>(sql); }

    RowSet testata;
    RowSet righe;
};

// Checks the line formula: quantity times price, discounts applied one after the other, then VAT.
// For 3 at 10.00 less 10 % and 5 %: 30 becomes 27, then 25.65; 22 % of that is 5.643, rounded to
// 5.64, and the total is 31.29.
TEST_F(VenditaDirettaTest, TotaliDellaRiga) {
    const vd::CodiciIva codici = vd::leggiCodiciIva(db());
    struct Caso {
        const char* nome;
        const char* quantita;
        const char* prezzo;
        // An empty initializer leaves the four pointers null, and they reach the calculation as
        // null variants. This covers missing discounts as well as explicit zeros.
        std::array<const char*, 4> sconti;
        const char* iva;
        bool esente;
        const char* imponibile;   // nullptr: all three null
        const char* imposta;
        const char* totale;
    };
    // The four-decimal case shows why rounding happens twice: 0.5 times 4.0099 is 2.00495, which
    // becomes 2.0050 and then 2.01, while rounding straight to two decimals would give 2.00. Code
    // 7 isn't in the table and must give rate 0, not 7 %. A null quantity counts as zero, but a
    // null price leaves the three results null.
    const Caso casi[] = {
        {"22 %", "3", "10.00", {"10", "5", "0", "0"}, "22", false, "25.65", "5.64", "31.29"},
        {"cliente esente", "3", "10.00", {"10", "5", "0", "0"}, "22", true, "25.65", "0", "25.65"},
        {"codice esente", "3", "10.00", {"10", "5", "0", "0"}, "N1", false, "25.65", "0", "25.65"},
        {"codice sconosciuto non letto come numero", "1", "100", {}, "7", false, "100.00", "0", "100.00"},
        {"senza codice", "1", "100", {}, "", false, "100.00", "0", "100.00"},
        {"lordo a quattro decimali, poi a due", "0.5", "4.0099", {}, "10", false, "2.01", "0.20", "2.21"},
        {"quantità nulla", nullptr, "5", {}, "22", false, "0.00", "0.00", "0.00"},
        {"senza prezzo", "3", nullptr, {}, "22", false, nullptr, nullptr, nullptr},
    };
    for (const Caso& c : casi) {
        // Keeps null distinct from zero: a null pointer becomes a null variant, which the last two
        // cases depend on.
        const auto valore = [](const char* t) { return t ? importoVd(t) : QVariant(); };
        std::array<QVariant, 4> sconti;
        for (size_t i = 0; i < 4; ++i) sconti[i] = valore(c.sconti[i]);
        const vd::TotaliRiga t =
            vd::totaliRiga(valore(c.quantita), valore(c.prezzo), sconti, c.iva, codici, c.esente);
        // A missing price must give null in the three fields together. The comparisons below are
        // skipped because there is no expected text to build a Decimal from.
        if (!c.imponibile) {
            EXPECT_TRUE(t.imponibile.isNull() && t.iva.isNull() && t.totale.isNull()) << c.nome;
            continue;
        }
        EXPECT_EQ(vd::decimale(t.imponibile), Decimal(c.imponibile)) << c.nome;
        EXPECT_EQ(vd::decimale(t.iva), Decimal(c.imposta)) << c.nome;
        EXPECT_EQ(vd::decimale(t.totale), Decimal(c.totale)) << c.nome;
    }
}

// Adjustments are signed, so a discount is negative. On 177.00, -10 % is -17.70 and leaves 159.30.
// Percentage and amount combine: 33.33 less 3 % and less 0.5 is 31.8301, shown as 31.83.
TEST_F(VenditaDirettaTest, TotaleDocumentoEScontiSulTotale) {
    const Decimal somma("177.00");
    EXPECT_EQ(vd::totaleMostrato(somma, Decimal(0), Decimal(0)), somma);
    EXPECT_EQ(vd::scontiMaggiorazioni(somma, Decimal(-10), Decimal(0)), Decimal("-17.70"));
    EXPECT_EQ(vd::totaleMostrato(somma, Decimal(-10), Decimal(0)), Decimal("159.30"));
    EXPECT_EQ(vd::totaleMostrato(Decimal("33.33"), Decimal(-3), Decimal("-0.5")), Decimal("31.83"));
    vendita({{"A1", "1", "1", "22"}});
    // The discount text ends at the first zero, even when a later discount is set: 10, 5, 0, 20
    // reads 10+5, and a leading zero gives an empty text. Trailing zeros go too, so 12.50 reads
    // 12.5.
    for (auto [s, atteso] : {std::pair{std::array{"10", "5", "0", "20"}, "10+5"},
                             {std::array{"0", "5", "0", "0"}, ""},
                             {std::array{"12.50", "0.5", "1", "2"}, "12.5+0.5+1+2"}}) {
        // The columns are numbered from 1, the array from 0. The four discounts are rewritten on
        // each pass, so nothing is left over from the previous one.
        for (int i = 0; i < 4; ++i) righe.setValue(0, QString("sconto_%1").arg(i + 1), importoVd(s[size_t(i)]));
        EXPECT_EQ(vd::testoSconti(righe, 0), atteso);
    }
}

// "codice:totale_ivato:sconto1:sconto2:imponibile:iva" with the numbers compared by value.
QString gruppiIvaNormalizzati(const QStringList& gruppi) {
    // Makes two lists of groups comparable as text whatever scale the numbers carry, so 4.50 and
    // 4.5 read the same. The order of the groups is kept and therefore compared too.
    QStringList out;
    for (const QString& g : gruppi) {
        QStringList campi = g.split(':');
        // Starts at 1 because field 0 is the VAT code, which must stay text: it may be ZZ, or
        // empty for lines without a code.
        for (int i = 1; i < campi.size(); ++i) campi[i] = Decimal(campi[i]).normalized().toString();
        out << campi.join(':');
    }
    return out.join(' ');
}

// The grouped query over stored lines, header adjustments P and A, T the stored lines' total.
TEST_F(VenditaDirettaTest, GruppiIvaDelServer) {
    struct Caso {
        const char* nome;
        const char* p;
        const char* a;
        const char* t;
        SqlLetterale righe;
        QStringList attesi;
    };
    // The lines give 122.00 at 22 % and 55.00 at 10 %, 177 together. With -10 % the second group
    // loses 5.50, and 49.50 splits into 45.00 and 4.50. An amount of -10 is shared by weight:
    // 55/177 of it is -3.11 and 122/177 is -6.89, so 51.89 splits into 47.17 and 4.72. A total of
    // zero allows no share, and the amount is left out. Groups come in code order, with the null
    // code last.
    const Caso casi[] = {
        {"percentuale su due codici", "-10", "0", "177",
         "INSERT INTO vendita_diretta_righe (id_vendita_diretta, numero_riga, quantita, prezzo_unitario, codice_iva)"
         " VALUES (1, 1, 1, 100, '22'), (1, 2, 1, 50, '10')",
         {"10:55.00:-5.50:0:45.00:4.50", "22:122.00:-12.20:0:90.00:19.80"}},
        {"importo ripartito", "0", "-10", "177",
         "INSERT INTO vendita_diretta_righe (id_vendita_diretta, numero_riga, quantita, prezzo_unitario, codice_iva)"
         " VALUES (1, 1, 1, 100, '22'), (1, 2, 2, 25, '10')",
         {"10:55.00:0:-3.11:47.17:4.72", "22:122.00:0:-6.89:94.35:20.76"}},
        {"totale zero: niente importo", "0", "-10", "0",
         "INSERT INTO vendita_diretta_righe (id_vendita_diretta, numero_riga, quantita, prezzo_unitario, codice_iva)"
         " VALUES (1, 1, 1, 100, '22')",
         {"22:122.00:0:0:100.00:22.00"}},
        {"sconti di riga, righe dello stesso codice", "0", "0", "31.29",
         "INSERT INTO vendita_diretta_righe (id_vendita_diretta, numero_riga, quantita, prezzo_unitario, sconto_1,"
         " sconto_2, codice_iva) VALUES (1, 1, 3, 10, 10, 5, '22'), (1, 2, 1, 0, 0, 0, '22')",
         {"22:31.29:0:0:25.65:5.64"}},
        {"codice sconosciuto e nullo: aliquota 0, in coda", "0", "0", "10",
         "INSERT INTO vendita_diretta_righe (id_vendita_diretta, numero_riga, quantita, prezzo_unitario, codice_iva)"
         " VALUES (1, 1, 1, 4, NULL), (1, 2, 1, 6, 'ZZ'), (1, 3, 1, 10, '22')",
         {"22:12.20:0:0:10.00:2.20", "ZZ:6.00:0:0:6.00:0", ":4.00:0:0:4.00:0"}},
    };
    for (const Caso& c : casi) {
        // Deleting the header must take its lines along: the next case inserts sale 1 with line
        // numbers from 1 again, and its expected sums hold only without the earlier lines.
        db().execScript("DELETE FROM vendita_diretta;");
        // The total is the case's own figure, not computed from the lines, which lets a case store
        // zero beside a line worth 122.00. The header goes in before the lines that refer to it.
        db().exec("INSERT INTO vendita_diretta (id_vendita_diretta, sc_maggior_percentuale_su_totale,"
                  " sc_maggior_valuta_su_totale, totale_documento) VALUES (1, :p, :a, :t)",
                  {{"p", importoVd(c.p)}, {"a", importoVd(c.a)}, {"t", importoVd(c.t)}});
        db().exec(c.righe);
        const RowSet g = vd::gruppiIva(db(), 1);
        QStringList letti;
        for (int i = 0; i < g.rowCount(); ++i) {
            QStringList campi{g.at(i, "codice_iva").asString()};
            // The column order must match the field order of the expected strings. A null code
            // reads as an empty string, which yields the leading colon expected for the last
            // group.
            for (const char* col : {"totale_ivato", "sconto1", "sconto2", "totale_imponibile_scontato", "totale_iva"})
                campi << g.at(i, col).asDecimal().toString();
            letti << campi.join(':');
        }
        EXPECT_EQ(gruppiIvaNormalizzati(letti), gruppiIvaNormalizzati(c.attesi)) << c.nome;
    }
    // The database still holds the last case here, so the receipt totals add up its three groups:
    // 10 + 6 + 4 is 20.00 taxable, and the 2.20 of code 22 is the whole tax.
    const vd::TotaliRicevuta t = vd::totaliRicevuta(vd::gruppiIva(db(), 1));
    EXPECT_EQ(t.imponibile, Decimal("20.00"));
    EXPECT_EQ(t.iva, Decimal("2.20"));
}

// Pins down which check fails first when several would. Each prepara repairs the fault of an
// earlier case or adds a new one, so the cases depend on their order; moving or removing one
// changes what the later ones meet.
TEST_F(VenditaDirettaTest, ControlliDelSalvataggioInOrdine) {
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        bool tipoRicevuta, fiscali;
        vd::Pagamento pagamento;
        QString atteso;   // empty: accepted
    };
    // The sale has lines A1, T1 (needs a lot) and S1 (needs a serial). A payment kind is demanded
    // only for a receipt with fiscali set, so the second and third cases get past it and stop at
    // the lot. With the first payment flag set, the paid amount and then the method are required;
    // with the second one alone they are not.
    const QList<Caso> casi = {
        {"tipologia", [] {}, true, true, {false, false}, vd::ErroreTipologiaPagamento},
        // Past the payment: the first line check that fails is the lot's.
        {"scontrino: niente tipologia", [] {}, true, false, {false, false}, vd::ErroreLotto},
        {"fattura: niente tipologia", [] {}, false, true, {false, false}, vd::ErroreLotto},
        {"corrispettivo", [this] { testata.setValue(0, "corrispettivo_pagato", QVariant()); }, true, true,
         {true, false}, vd::ErrorePagato},
        {"modalità", [this] { testata.setValue(0, "codice_modalita_pagamento", " "); }, true, true, {true, false},
         vd::ErroreModalita},
        {"non pagata", [] {}, true, true, {false, true}, vd::ErroreLotto},
        {"nessuna riga", [this] { righe = vd::leggiRighe(db(), -1); }, true, true, {false, true},
         vd::ErroreNessunaRiga},
        {"lotto", [this] { righe.setValue(1, "id_lotto_materiale", QVariant()); }, true, true, {false, true},
         vd::ErroreLotto},
        {"serial",
         [this] {
             db().exec("INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo) VALUES (5, 'T1')");
             righe.setValue(1, "id_lotto_materiale", 5);
         },
         true, true, {false, true}, vd::ErroreSerial},
        {"magazzino",
         [this] {
             db().exec("INSERT INTO sn (codice_articolo, sn) VALUES ('S1', 9)");
             righe.setValue(2, "sn", 9);
             righe.setValue(1, "codice_magazzino", QVariant());
         },
         true, true, {false, true}, vd::ErroreMagazzinoRiga + "2"},
        {"quattro codici e nullo: cinque gruppi",
         [this] {
             righe.setValue(1, "codice_magazzino", "M1");
             for (const char* iva : {"4", "5"}) {
                 const int i = righe.appendRow();
                 righe.setValue(i, "numero_riga", i + 1);
                 righe.setValue(i, "codice_articolo", "A1");
                 righe.setValue(i, "codice_magazzino", "M1");
                 righe.setValue(i, "quantita", importoVd("1"));
                 righe.setValue(i, "codice_iva", iva);
             }
             righe.setValue(0, "codice_iva", QVariant());
         },
         true, true, {false, true}, vd::ErroreQuattroIva},
        {"quattro codici", [this] { righe.setValue(0, "codice_iva", "10"); }, true, true, {false, true}, {}},
    };
    vendita({{"A1", "1", "1", "22"}, {"T1", "1", "1", "22"}, {"S1", "1", "1", "10"}});
    for (const Caso& c : casi) {
        // Changes the shared row sets through the captured this; the changes to the lines carry
        // over to the following cases.
        c.prepara();
        try {
            vd::valida(db(), testata, righe, c.tipoRicevuta, c.fiscali, c.pagamento);
            // Reached only when valida accepted the sale, which is right just for the case with an
            // empty expected message. An unexpected refusal is caught below, where its message
            // differs from the empty one.
            EXPECT_TRUE(c.atteso.isEmpty()) << c.nome << ": nessun errore, atteso " << c.atteso.toStdString();
        } catch (const EKvaValidation& e) {
            EXPECT_EQ(e.messaggio().toStdString(), c.atteso.toStdString()) << c.nome;
        }
        // Restores the payment that a case may have cleared, so that the next one isn't stopped by
        // it. Lines are rebuilt only after the case that emptied them; otherwise the lots and
        // serials set so far would be lost.
        testata.setValue(0, "corrispettivo_pagato", importoVd("10"));
        testata.setValue(0, "codice_modalita_pagamento", "CO");
        if (righe.isEmpty()) vendita({{"A1", "1", "1", "22"}, {"T1", "1", "1", "22"}, {"S1", "1", "1", "10"}});
    }
}

TEST_F(VenditaDirettaTest, RicevutaFiscaleNumerataConUnMovimentoPerRiga) {
    vendita({{"A1", "3", "10.00", "22"}, {"A2", "2", "25", "10", "M2"}});
    // The discounts go in before salva(), which computes the line amounts from them.
    righe.setValue(0, "sconto_1", importoVd("10"));
    righe.setValue(0, "sconto_2", importoVd("5"));
    const int id = salva();
    // The id comes from the sequence and is written back into the header and line row sets passed
    // to the save. Both are checked before rileggi() replaces them.
    EXPECT_EQ(id, db().scalar<int>("SELECT CAST(last_value AS integer) FROM id_vendita_diretta_seq"));
    EXPECT_EQ(testata.at(0, "id_vendita_diretta").asInteger(), id);
    EXPECT_EQ(righe.at(1, "id_vendita_diretta").asInteger(), id);

    rileggi(id);
    // The counter stood at 16, so this sale takes 17. A fiscal receipt leaves the other number,
    // numero_scontrino, null.
    EXPECT_EQ(testata.at(0, "numero_ricevuta_fiscale").asInteger(), 17);
    EXPECT_TRUE(testata.at(0, "numero_scontrino").isNull());
    EXPECT_EQ(testata.at(0, "anno").asInteger(), 2025);
    EXPECT_EQ(testata.at(0, "totale_documento").asDecimal(), Decimal("86.29"));   // 31.29 + 55.00
    EXPECT_EQ(testata.at(0, "totale_sconti_maggiorazioni").asDecimal(), Decimal(0));
    EXPECT_EQ(testata.at(0, "iva1").asString(), "10");
    EXPECT_EQ(testata.at(0, "imponibile1").asDecimal(), Decimal("50.00"));
    EXPECT_EQ(testata.at(0, "importo_iva1").asDecimal(), Decimal("5.00"));
    EXPECT_EQ(testata.at(0, "percentuale_iva2").asDecimal(), Decimal(22));
    EXPECT_EQ(testata.at(0, "imponibile2").asDecimal(), Decimal("25.65"));
    EXPECT_EQ(testata.at(0, "importo_iva2").asDecimal(), Decimal("5.64"));
    EXPECT_TRUE(testata.at(0, "iva3").isNull());
    EXPECT_EQ(testata.at(0, "imponibile4").asDecimal(), Decimal(0));

    // Sorted by document line so that row i belongs to line i + 1. It is a lambda because the rows
    // must be fetched again after the second save, which replaces them.
    const auto movimenti = [this, id] {
        return db().query(
            "SELECT codice_articolo, codice_magazzino, quantita_movimento, codice_causale, riga_documento,"
            " id_movimento_interno, costo_standard_mp, codice_soggetto, data_e_ora FROM movimenti_magazzino"
            " WHERE id_vendita_diretta = :id ORDER BY riga_documento",
            {{"id", id}});
    };
    RowSet mov = movimenti();
    ASSERT_EQ(mov.rowCount(), 2);
    // A sale takes goods out of stock, so the movement quantity is the line quantity with its sign
    // turned: 3 sold is -3. The costs are those copied onto the lines by vendita().
    const char* attesi[][4] = {{"A1", "M1", "-3", "1.5"}, {"A2", "M2", "-2", "2"}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(mov.at(i, "codice_articolo").asString(), attesi[i][0]);
        EXPECT_EQ(mov.at(i, "codice_magazzino").asString(), attesi[i][1]);
        EXPECT_EQ(mov.at(i, "quantita_movimento").asDecimal(), Decimal(attesi[i][2]));
        EXPECT_EQ(mov.at(i, "costo_standard_mp").asDecimal(), Decimal(attesi[i][3]));
        EXPECT_EQ(mov.at(i, "codice_causale").asString(), "501");
        EXPECT_EQ(mov.at(i, "riga_documento").asInteger(), i + 1);
        EXPECT_EQ(mov.at(i, "codice_soggetto").asString(), "C1");
        EXPECT_EQ(mov.at(i, "data_e_ora").asDateTime(), QDateTime(QDate(2025, 6, 10), QTime(10, 30)));
    }
    // Each of the two movements hangs from its own internal movement header, which is why two
    // headers are counted after the second save.
    EXPECT_NE(mov.at(0, "id_movimento_interno").asInteger(), mov.at(1, "id_movimento_interno").asInteger());

    // Saved again after "Modifica": same number, the movements replaced.
    righe.setValue(1, "quantita", importoVd("4"));
    salva();
    rileggi(id);
    EXPECT_EQ(testata.at(0, "numero_ricevuta_fiscale").asInteger(), 17);
    EXPECT_EQ(conta("SELECT count(*) FROM vendita_diretta"), 1);
    mov = movimenti();
    ASSERT_EQ(mov.rowCount(), 2);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_interni"), 2);   // the old headers went with their movements
    EXPECT_EQ(mov.at(1, "quantita_movimento").asDecimal(), Decimal(-4));
    EXPECT_EQ(mov.at(0, "costo_standard_mp").asDecimal(), Decimal("1.5"));   // the cost as the lines read it
    EXPECT_EQ(testata.at(0, "totale_documento").asDecimal(), Decimal("141.29"));
    // The discount total passed in comes back as a column of the print header, next to the stored
    // fields. The codice_bolla column must be present even though this sale has no delivery note.
    const RowSet stampa = vd::testataStampa(db(), id, Decimal("-1.5"));
    EXPECT_EQ(stampa.at(0, "calcolo_totale_sconti_magg").asDecimal(), Decimal("-1.5"));
    EXPECT_EQ(stampa.at(0, "numero_ricevuta_fiscale").asInteger(), 17);
    EXPECT_GE(stampa.indexOf("codice_bolla"), 0);
}

// Covers the two kinds of sale that take no fiscal receipt number: one numbered from its own
// counter, and the invoice, which gets neither number and moves no stock.
TEST_F(VenditaDirettaTest, ScontrinoSenzaPagamentoEFatturaSenzaMovimenti) {
    db().exec("UPDATE parametri_contatori SET numero_scontrino = 40 WHERE anno = 2025");
    vendita({{"A1", "1", "10", "22"}});
    vd::OpzioniSalvataggio opzioni;
    // With fiscali off the number comes from numero_scontrino, 40 plus 1, and the fiscal counter
    // isn't used. The save runs with no payment check, unlike valida with a fiscal receipt.
    opzioni.fiscali = false;
    const int id = vd::salva(db(), testata, righe, opzioni);
    rileggi(id);
    EXPECT_EQ(testata.at(0, "numero_scontrino").asInteger(), 41);
    EXPECT_TRUE(testata.at(0, "numero_ricevuta_fiscale").isNull());

    // Turned into the invoice kind: its own movements go (the delivery note moves the goods).
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino"), 1);
    salva(false);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino"), 0);
    // A sale saved as an invoice from the start must not create movements either, while the one
    // above had to lose those it already had.
    vendita({{"A1", "1", "10", "22"}});
    salva(false);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino"), 0);
    // Counts one, not two: the new invoice has no number, while the first sale keeps the 41 it
    // received before it changed kind.
    EXPECT_EQ(conta("SELECT count(*) FROM vendita_diretta WHERE numero_ricevuta_fiscale IS NULL"
                    " AND numero_scontrino IS NULL"),
              1);
}

// A sale has four VAT slots, and the exempt code N1 takes one like the others, so 22, 10, 4, 5 and
// N1 are too many.
TEST_F(VenditaDirettaTest, CinqueCodiciIvaNonScrivonoNulla) {
    vendita({{"A1", "1", "1", "22"}, {"A1", "1", "1", "10"}, {"A1", "1", "1", "4"}, {"A1", "1", "1", "5"},
             {"A1", "1", "1", "N1"}});
    EXPECT_THROW(vd::valida(db(), testata, righe, true, true, {true, false}), EKvaValidation);
    // The save refuses on its own, without relying on an earlier call to valida. The counts below
    // show that no part of the sale stays behind, and the counter still at 16 that no receipt
    // number was used up.
    EXPECT_THROW(salva(), EKvaValidation);
    EXPECT_EQ(conta("SELECT count(*) FROM vendita_diretta"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM vendita_diretta_righe"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino"), 0);
    EXPECT_EQ(conta("SELECT numero_ricevuta_fiscale FROM parametri_contatori WHERE anno = 2025"), 16);
}

// An empty customer code must be stored as NULL, in the sale and in its movement alike, while the
// typed name is kept.
TEST_F(VenditaDirettaTest, AcquirenteAnonimo) {
    vendita({{"A1", "1", "1", "22"}}, QString(""));
    testata.setValue(0, "nome_soggetto", "Passante");
    const int id = salva();
    EXPECT_EQ(conta("SELECT count(*) FROM vendita_diretta"
                    " WHERE codice_soggetto IS NULL AND nome_soggetto = 'Passante'"),
              1);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_magazzino WHERE id_vendita_diretta = :id"
                               " AND codice_soggetto IS NULL",
                               {{"id", id}}),
              1);
}

// The version read with the header guards against overwriting: a save made from an older reading
// is refused as a whole, lines and movements included.
TEST_F(VenditaDirettaTest, SalvataggioDiUnaVenditaCambiataAltroveRifiutato) {
    vendita({{"A1", "1", "1", "22"}});
    const int id = salva();
    rileggi(id);
    // This second copy is read before our save and so holds the version that the save is about to
    // make stale.
    RowSet testataAltra = vd::leggiTestata(db(), id);
    RowSet righeAltra = vd::leggiRighe(db(), id);
    righe.setValue(0, "quantita", importoVd("2"));
    salva();
    righeAltra.setValue(0, "quantita", importoVd("7"));
    EXPECT_THROW(vd::salva(db(), testataAltra, righeAltra, {}), ERecordModificato);
    // Reads without a filter because there is one sale with one line. Quantity 2 and movement -2
    // are those of the save that succeeded; the refused one would have left 7 and -7.
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita FROM vendita_diretta_righe"), Decimal(2));
    EXPECT_EQ(db().scalar<Decimal>("SELECT sum(quantita_movimento) FROM movimenti_magazzino"), Decimal(-2));

    // Gone meanwhile: refused as well, nothing written back.
    db().exec("DELETE FROM vendita_diretta");
    // The row set still carries the id of the deleted sale. The save must not fall back to
    // inserting it again.
    EXPECT_THROW(vd::salva(db(), testata, righe, {}), ERecordModificato);
}

// Two stations save the same sale at once: ours waits on the other's lock
// and, once that save is committed, is refused instead of overwriting it.
TEST_F(VenditaDirettaTest, SalvataggiContemporaneiUnoSoloVince) {
    vendita({{"A1", "1", "1", "22"}});
    const int id = salva();
    rileggi(id);
    // The two stations ask for different quantities, 5 here and 3 on the other, so the stored
    // value tells which save went through.
    righe.setValue(0, "quantita", importoVd("5"));

    // A connection of its own gives the other station a separate transaction, without which there
    // would be no lock to wait on. Both stations have read the same version by the time the saves
    // start.
    auto stazione = altraConnessione();
    RowSet testataAltra = vd::leggiTestata(*stazione, id);
    RowSet righeAltra = vd::leggiRighe(*stazione, id);
    righeAltra.setValue(0, "quantita", importoVd("3"));
    auto osservatore = altraConnessione();
    // The first function gets attendi and calls it inside the save callback, after writing and
    // before returning. The sale is therefore still locked while the second function tries to save
    // it over db(); the third connection stays out of both saves.
    const DopoLAltraStazione esito = dopoLAltraStazione(
        db(), *osservatore,
        [&](const std::function<void()>& attendi) {
            vd::TipoVenditaDiretta.salva(*stazione, id, testataAltra.value(0, "versione"),
                                         [&](const DocumentoBloccato& vendita) {
                                             vd::scrivi(vendita, testataAltra, righeAltra, {});
                                             attendi();
                                             return QVariant(id);
                                         });
        },
        [&] { vd::salva(db(), testata, righe, {}); });
    const bool inAttesa = esito.inAttesa;
    const std::exception_ptr errore = esito.errore;
    // Checked first, because a refusal alone doesn't prove the overlap: a save started after the
    // other had ended would be refused for its stale version too.
    ASSERT_TRUE(inAttesa);
    ASSERT_TRUE(errore) << "salvato sopra l'altra stazione";
    // The error was caught elsewhere and kept as an exception_ptr, so it is thrown again here to
    // check its type.
    EXPECT_THROW(std::rethrow_exception(errore), ERecordModificato);
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita FROM vendita_diretta_righe"), Decimal(3));
    EXPECT_EQ(db().scalar<Decimal>("SELECT sum(quantita_movimento) FROM movimenti_magazzino"), Decimal(-3));
}

// A sale linked to a delivery note can't be deleted; once unlinked, the delete takes its lines,
// movements and movement headers with it.
TEST_F(VenditaDirettaTest, EliminaConMovimentiSenzaDDT) {
    vendita({{"A1", "1", "1", "22"}, {"A2", "1", "1", "10"}});
    const int id = salva();
    rileggi(id);
    // Kept from before the link is made, so that the first delete attempt is wrong on two counts,
    // stale version and linked note, and the message shows which one is reported.
    const QVariant versione = testata.value(0, "versione");
    db().exec("INSERT INTO ddt_uscita (id_ddt_uscita, codice_bolla) VALUES (900, '202500001')");
    db().exec("UPDATE vendita_diretta SET id_ddt_uscita = 900");
    // The link changed its version too; the state that forbids the delete says more.
    try {
        vd::TipoVenditaDiretta.elimina(db(), id, versione, vd::elimina);
        // Reached only if the delete went through without an exception.
        ADD_FAILURE() << "eliminata con il DDT";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), vd::ErroreEliminaConDDT);
    }
    // Brings in the current version, so the second attempt can be refused for the link alone. The
    // header read also supplies the number of the linked note.
    rileggi(id);
    EXPECT_EQ(testata.at(0, "codice_bolla").asString(), "202500001");
    // The lookup also works from the note back to the sale. For a note without a sale it returns
    // an empty optional, not an error.
    EXPECT_EQ(vd::venditaDelDDT(db(), 900), id);
    EXPECT_FALSE(vd::venditaDelDDT(db(), 901).has_value());
    try {
        vd::TipoVenditaDiretta.elimina(db(), id, testata.value(0, "versione"), vd::elimina);
        ADD_FAILURE() << "eliminata con il DDT";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), vd::ErroreEliminaConDDT);
    }
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino"), 2);

    db().exec("UPDATE vendita_diretta SET id_ddt_uscita = NULL");
    // The update that removed the link changed the version again; deleting with the one read
    // earlier would be refused.
    rileggi(id);
    vd::TipoVenditaDiretta.elimina(db(), id, testata.value(0, "versione"), vd::elimina);
    EXPECT_EQ(conta("SELECT count(*) FROM vendita_diretta"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM vendita_diretta_righe"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_interni"), 0);   // no empty header left
    EXPECT_FALSE(db().inTransaction());
    // The header in memory outlives the sale. A second delete finds no row for it and reports it
    // as changed elsewhere instead of passing silently.
    EXPECT_THROW(vd::TipoVenditaDiretta.elimina(db(), id, testata.value(0, "versione"), vd::elimina), ERecordModificato);
}

// The lines were inserted with A2 first but must come back with A1 first. Destination warehouse
// and cost aren't in the pick lines; they come from the article data.
TEST_F(VenditaDirettaTest, PrelieviSegnatiEseguiti) {
    db().exec("INSERT INTO prelievi_x_vendite (id_prelievo_x_vendita) VALUES (1), (2), (3)");
    db().exec("INSERT INTO prelievi_x_vendite_righe (id_prelievo_x_vendita, codice_articolo, quantita, sn)"
              " VALUES (2, 'A2', 3, NULL), (2, 'A1', 1, 7)");
    const RowSet p = vd::righePrelievo(db(), 2);
    ASSERT_EQ(p.rowCount(), 2);
    EXPECT_EQ(p.at(0, "codice_articolo").asString(), "A1");
    EXPECT_EQ(p.at(1, "magazzino_destinazione").asString(), "M2");
    EXPECT_EQ(p.at(1, "costo_standard_mp").asDecimal(), Decimal(2));
    // Picks 1 and 3 are marked and 2, left out of the list, must stay false. The call has to close
    // its own transaction.
    vd::segnaPrelieviEseguiti(db(), {1, 3});
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(id_prelievo_x_vendita || ':' || eseguita, ' '"
                                   " ORDER BY id_prelievo_x_vendita) FROM prelievi_x_vendite"),
              "1:true 2:false 3:true");
    // An empty list must be accepted: there is nothing to check afterwards, but an exception would
    // fail the test.
    vd::segnaPrelieviEseguiti(db(), {});
}

TEST_F(VenditaDirettaTest, RigheAperteDellOrdine) {
    db().execScript(
        "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto) VALUES (70, 'C1');"
        "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, codice_articolo, quantita,"
        "  prezzo_unitario, sconto_1, codice_iva, stato_riga) VALUES (70, 3, 'A1', 1, 1, 0, NULL, 1),"
        "  (70, 2, 'A2', 4, 2.5, 0, '4', 0), (70, 1, 'A1', 2, 5, 10, NULL, 0);");
    const RowSet r = vd::righeOrdineAperte(db(), 70);
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.at(0, "codice_iva").asString(), "22");   // the article's
    EXPECT_EQ(r.at(0, "sconto_1").asDecimal(), Decimal(10));
    EXPECT_EQ(r.at(1, "codice_iva").asString(), "4");    // the order line's
    EXPECT_EQ(r.at(1, "magazzino_destinazione").asString(), "M2");
}

// First without a configuration row: the setting is null, which counts as not fiscal and gives no
// number preview.
TEST_F(VenditaDirettaTest, ConfigurazioneEAnteprimaDelNumero) {
    EXPECT_TRUE(scarichi::valoreRicevuteFiscali(db()).isNull());
    EXPECT_FALSE(vd::ricevuteFiscali(QVariant()));
    EXPECT_TRUE(vd::anteprimaNumero(db(), 2025, QVariant()).isNull());
    // Two rows of the same category compete. The one in sub-category A must win, although it was
    // inserted second and its key Z sorts after the other row's A.
    db().exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value) VALUES"
              " ('Ricevute_Fiscali', 'B', 'A', 'false'), ('Ricevute_Fiscali', 'A', 'Z', 'true')");
    EXPECT_EQ(scarichi::valoreRicevuteFiscali(db()).toString(), "true");
    EXPECT_TRUE(vd::ricevuteFiscali(QString("true")));
    // The comparison is exact, so a value in capitals doesn't switch fiscal receipts on.
    EXPECT_FALSE(vd::ricevuteFiscali(QString("TRUE")));
    // The preview is the counter plus one, from the fiscal counter for true (16 gives 17) and from
    // the other for false. A year without a counter row starts at 1, and a value that is neither
    // text gives no preview.
    EXPECT_EQ(vd::anteprimaNumero(db(), 2025, QString("true")).toInt(), 17);
    EXPECT_EQ(vd::anteprimaNumero(db(), 2025, QString("false")).toInt(), 1);   // numero_scontrino 0
    EXPECT_EQ(vd::anteprimaNumero(db(), 2030, QString("true")).toInt(), 1);
    EXPECT_TRUE(vd::anteprimaNumero(db(), 2025, QString("no")).isNull());
}

// Customer C1 gets two list revisions, two addresses and a dated exemption, so that each lookup
// has a wrong candidate to avoid.
TEST_F(VenditaDirettaTest, ClienteListinoEdEsenzione) {
    db().execScript(
        "INSERT INTO listini (codice_listino, revisione_listino, descrizione_listino, validita_dal, validita_al)"
        "  VALUES ('L1', 0, 'Vecchio', '2024-01-01', '2024-12-31'), ('L1', 1, 'Nuovo', '2025-01-01', '2025-06-09');"
        "UPDATE clienti_fornitori SET codice_listino = 'L1', non_soggetto_iva = true, codice_esenzione = 'N1',"
        "  data_inizio_esenzione = '2025-01-01', data_fine_esenzione = '2025-06-10', sconto_1 = 5"
        "  WHERE codice_soggetto = 'C1';"
        "UPDATE codici_iva SET data_esenzione = true WHERE codice_iva = 'N1';"
        "INSERT INTO clienti_fornitori_indirizzi (codice_soggetto, seriale_indirizzi, flag_indirizzo_fiscale,"
        "  indirizzo, citta) VALUES ('C1', 1, false, 'Via Altra', 'Roma'), ('C1', 2, true, 'Via Fisco', 'Bra');"
        "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, fornitore) VALUES"
        "  ('F1', 'Fornitore', false, true);");
    // Two revisions and two addresses must still give one row: it carries revision 1 of the list
    // and the address flagged as fiscal, not the first address. F1 is a supplier and not a
    // customer, so the same lookup finds nothing.
    const RowSet c = vd::leggiCliente(db(), "C1");
    ASSERT_EQ(c.rowCount(), 1);
    EXPECT_EQ(c.at(0, "indirizzo").asString(), "Via Fisco");
    EXPECT_EQ(c.at(0, "descrizione_listino").asString(), "Nuovo");
    EXPECT_EQ(c.at(0, "sconto_1").asDecimal(), Decimal(5));
    EXPECT_EQ(c.at(0, "codice_termine_pagamento").asString(), "30GG");
    EXPECT_TRUE(vd::leggiCliente(db(), "F1").isEmpty());

    // The list is valid on its last day, not after.
    EXPECT_TRUE(vd::listinoValido(c.value(0, "validita_dal"), c.value(0, "validita_al"), QDate(2025, 6, 9)));
    EXPECT_FALSE(vd::listinoValido(c.value(0, "validita_dal"), c.value(0, "validita_al"), QDate(2025, 6, 10)));
    // A list without an end date isn't open-ended: it counts as not valid even on a day after its
    // start.
    EXPECT_FALSE(vd::listinoValido(c.value(0, "validita_dal"), QVariant(), QDate(2025, 6, 1)));

    // Exempt strictly inside the window; the day the window ends is outside.
    EXPECT_TRUE(vd::esenzione(c, 0, QDateTime(QDate(2025, 6, 9), QTime(23, 0))).esente);
    // Outside the window the exemption vanishes altogether: the customer isn't exempt, and the
    // exemption code isn't applied either.
    const vd::Esenzione fuori = vd::esenzione(c, 0, QDateTime(QDate(2025, 6, 10), QTime(10, 30)));
    EXPECT_FALSE(fuori.esente);
    EXPECT_FALSE(fuori.conCodice);
    db().exec("UPDATE codici_iva SET data_esenzione = false WHERE codice_iva = 'N1'");
    // With data_esenzione off the window no longer counts, so a date in 2026 is exempt as well.
    // The customer is read again because c still holds the earlier flag.
    EXPECT_TRUE(vd::esenzione(vd::leggiCliente(db(), "C1"), 0, QDateTime(QDate(2026, 1, 1), QTime(9, 0))).esente);
    db().exec("UPDATE clienti_fornitori SET non_soggetto_iva = false WHERE codice_soggetto = 'C1'");
    // A customer who is subject to VAT but has an exemption code is a third outcome: not exempt,
    // yet N1 is to be used. The current time will do, since the window is switched off.
    const vd::Esenzione conCodice = vd::esenzione(vd::leggiCliente(db(), "C1"), 0, QDateTime::currentDateTime());
    EXPECT_FALSE(conCodice.esente);
    EXPECT_TRUE(conCodice.conCodice);
    EXPECT_EQ(conCodice.codice, "N1");
}

// Records what the sale hands to the delivery note.
class DDTDaVenditaRegistrato : public IPrecompilazioneDDT {
public:
    // The calls in the order they arrive. A header field is logged under its own name, so the test
    // can also check the order in which fields are filled.
    QStringList chiamate;
    QVariantMap testata;
    QList<QVariantMap> righe;
    // Stands for the positions already taken in the note, from which new lines continue.
    int posizione = 0;
    void NuovoDDT() override { chiamate << "NuovoDDT"; }
    void ImpostaCampoTestata(const QString& campo, const QVariant& valore) override {
        chiamate << campo;
        testata.insert(campo, valore);
    }
    void ImpostaDestinazioneDiversa(bool) override { chiamate << "ImpostaDestinazioneDiversa"; }
    void ApplicaCausale(const QString&) override { chiamate << "ApplicaCausale"; }
    void ImpostaIntestatario(const QString& codice) override { chiamate << "ImpostaIntestatario " + codice; }
    void RicaricaIntestatario() override { chiamate << "RicaricaIntestatario"; }
    // Logs just a marker and keeps the values apart in righe, so the call list stays readable and
    // the contents are checked separately.
    void InserisciRigaInCorso(const QVariantMap& valori) override {
        chiamate << "riga";
        righe << valori;
    }
    // Depends on how many lines have been recorded so far: with posizione 4 the first line gets 5
    // and, once it is in, the second gets 6.
    int NuovaPosizioneRiga() override { return posizione + int(righe.size()) + 1; }
    void CaricaRigheInCorso() override { chiamate << "CaricaRigheInCorso"; }
    void BloccaCampiPrecompilati() override { chiamate << "BloccaCampiPrecompilati"; }
};

// Adjustments, a second discount, a revision and a second warehouse are set so that each can be
// recognized on the other side.
TEST_F(VenditaDirettaTest, ConsegnaAlDDT) {
    vendita({{"A1", "3", "10.5", "22"}, {"A2", "2", "4", "10", "M2"}});
    testata.setValue(0, "sc_maggior_percentuale_su_totale", importoVd("-5"));
    testata.setValue(0, "sc_maggior_valuta_su_totale", importoVd("-1.5"));
    righe.setValue(1, "sconto_2", importoVd("3"));
    righe.setValue(1, "revisione_articolo", 2);
    // Throws if the sale can't become a delivery note, so reaching the next line means it passed.
    vd::verificaPerDDT(db(), testata, righe);
    DDTDaVenditaRegistrato ddt;
    ddt.posizione = 4;
    vd::preparaDDT(ddt, testata, righe);
    // The whole sequence is compared, so an extra, missing or moved call fails. The customer is
    // set before the adjustments, the lines in progress are loaded both before and after the two
    // new ones, and the fields are locked last, when nothing is left to fill in.
    EXPECT_EQ(ddt.chiamate, QStringList({"NuovoDDT", "codice_causale", "codice_soggetto", "ImpostaIntestatario C1",
                                         "data_bolla", "anno", "sc_maggior_valuta_su_totale",
                                         "sc_maggior_percentuale_su_totale", "CaricaRigheInCorso", "riga", "riga",
                                         "CaricaRigheInCorso", "BloccaCampiPrecompilati"}));
    EXPECT_EQ(ddt.testata.value("codice_causale").toString(), "501");
    // The note takes the date of the sale alone; the time, 10:30, is dropped.
    EXPECT_EQ(ddt.testata.value("data_bolla").toDate(), QDate(2025, 6, 10));
    EXPECT_EQ(ddt.testata.value("anno").toString(), "2025");
    EXPECT_EQ(vd::decimale(ddt.testata.value("sc_maggior_valuta_su_totale")), Decimal("-1.5"));
    EXPECT_EQ(vd::decimale(ddt.testata.value("sc_maggior_percentuale_su_totale")), Decimal(-5));
    ASSERT_EQ(ddt.righe.size(), 2);
    const QVariantMap& r = ddt.righe[1];
    EXPECT_EQ(r.value("codice_articolo").toString(), "A2");
    // Some fields change name on the way: the unit price arrives as prezzo_listino and the line's
    // warehouse as magazzino_provenienza.
    EXPECT_EQ(vd::decimale(r.value("prezzo_listino")), Decimal(4));
    EXPECT_EQ(vd::decimale(r.value("quantita")), Decimal(2));
    EXPECT_EQ(vd::decimale(r.value("sconto_2")), Decimal(3));
    EXPECT_EQ(r.value("revisione_articolo").toInt(), 2);
    EXPECT_EQ(r.value("magazzino_provenienza").toString(), "M2");
    EXPECT_EQ(r.value("posizione_riga_aggiuntiva").toInt(), 6);
    EXPECT_TRUE(r.value("id_packing").isNull());
    // Without a lot the key isn't sent at all, which contains() can tell apart from a null value;
    // value(), used for id_packing above, can't.
    EXPECT_FALSE(r.contains("id_lotto_materiale"));
}

// As with the save checks, the cases build on each other and show the order: customer, lines,
// payment terms, warehouse, lot.
TEST_F(VenditaDirettaTest, ControlliPrimaDelDDT) {
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        QString atteso;
    };
    const QList<Caso> casi = {
        {"cliente", [this] { testata.setValue(0, "codice_soggetto", ""); }, vd::ErroreCliente},
        {"righe",
         [this] {
             // C2 has no payment terms, yet the missing lines must be reported first. The next
             // case puts lines back and so uncovers the terms.
             testata.setValue(0, "codice_soggetto", "C2");
             righe = vd::leggiRighe(db(), -1);
         },
         vd::ErroreNessunaRiga},
        {"termini", [this] { vendita({{"A1", "1", "1", "22"}, {"T1", "1", "1", "22"}}, QString("C2")); },
         vd::ErroreTerminiPagamento},
        {"magazzino",
         [this] {
             testata.setValue(0, "codice_soggetto", "C1");
             righe.setValue(1, "codice_magazzino", "");
         },
         vd::ErroreMagazzino},
        {"lotto", [this] { righe.setValue(1, "codice_magazzino", "M1"); }, vd::ErroreLotto},
    };
    vendita({{"A1", "1", "1", "22"}});
    for (const Caso& c : casi) {
        c.prepara();
        try {
            vd::verificaPerDDT(db(), testata, righe);
            // Each case must be refused; there is no accepted one in this table.
            ADD_FAILURE() << c.nome << ": nessun errore";
        } catch (const EKvaValidation& e) {
            EXPECT_EQ(e.messaggio(), c.atteso) << c.nome;
        }
    }
}

// Linking works on the header in memory, and this sale is never saved. The receipt number is set
// by hand so that its clearing can be seen; paid amount and method already come from vendita().
TEST_F(VenditaDirettaTest, CollegamentoAlDDTCancellaLaRicevuta) {
    vendita({{"A1", "1", "1", "22"}});
    testata.setValue(0, "numero_ricevuta_fiscale", 17);
    vd::collegaDDT(testata, 900);
    EXPECT_EQ(testata.at(0, "id_ddt_uscita").asInteger(), 900);
    for (const char* c : {"numero_ricevuta_fiscale", "corrispettivo_pagato", "codice_modalita_pagamento"})
        EXPECT_TRUE(testata.at(0, c).isNull()) << c;
}

}  // namespace

// A receipt line sells a quantity above zero at a price not below zero: a
// line of -2 would put two pieces back into stock. Refused by the checks and
// by the save itself, naming the line; nothing is written, a stored sale
// keeps its lines and movements.
TEST_F(VenditaDirettaTest, RigheConQuantitaNonPositivaOPrezzoNegativoRifiutate) {
    struct Caso { const char* nome; QVariant quantita, prezzo; QString atteso; };
    const QList<Caso> casi = {
        {"-2", importoVd("-2"), importoVd("5"), vd::ErroreQuantitaRiga + "2"},
        {"zero", importoVd("0"), importoVd("5"), vd::ErroreQuantitaRiga + "2"},
        {"vuota", QVariant(), importoVd("5"), vd::ErroreQuantitaRiga + "2"},
        {"prezzo negativo", importoVd("1"), importoVd("-0.01"), vd::ErrorePrezzoRiga + "2"},
    };
    // Without movements the sum would be null, so COALESCE turns it into the 0 expected while
    // nothing has been stored.
    const auto giacenzaA2 = [this] {
        return db().scalar<QString>("SELECT COALESCE(sum(quantita_movimento), 0)::text FROM movimenti_magazzino"
                                    " WHERE codice_articolo = 'A2'");
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // Starts each case from two valid lines, so the fault set next is the only one present.
        vendita({{"A1", "1", "10", "22"}, {"A2", "1", "5", "10", "M2"}});
        righe.setValue(1, "quantita", c.quantita);
        righe.setValue(1, "prezzo_unitario", c.prezzo);
        // The same sale goes first through valida, then through salva(), which must refuse with
        // the same message without a prior check.
        for (const bool soloSalvataggio : {false, true}) {
            try {
                if (soloSalvataggio)
                    salva();
                else
                    vd::valida(db(), testata, righe, true, true, {true, false});
                ADD_FAILURE() << "accettata";
            } catch (const EKvaValidation& e) {
                EXPECT_EQ(e.messaggio(), c.atteso);
            }
            // The refused save must have closed its transaction; one left open would also affect
            // the queries that follow.
            EXPECT_FALSE(db().inTransaction());
        }
        EXPECT_EQ(conta("SELECT count(*) FROM vendita_diretta"), 0);
        EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino"), 0);
        EXPECT_EQ(giacenzaA2(), "0");
    }
    // A stored sale changed to -2 keeps what it had.
    vendita({{"A1", "1", "10", "22"}, {"A2", "2", "5", "10", "M2"}});
    // Here a valid sale is stored first, taking 2 pieces of A2 out of stock, so that the refused
    // change has something to damage.
    const int id = salva();
    rileggi(id);
    righe.setValue(1, "quantita", importoVd("-2"));
    EXPECT_THROW(salva(), EKvaValidation);
    // Still -2: had the change been written, the movement would have become +2 and put goods back.
    // The stored line keeps its quantity as well.
    EXPECT_EQ(giacenzaA2(), "-2");
    EXPECT_EQ(db().scalar<QString>("SELECT quantita::text FROM vendita_diretta_righe WHERE numero_riga = 2"),
              "2");
}
