/*
 * Opens the sales invoice window through the window registry and fills it by calls on
 * IFatturaImmediata instead of by typing. A test starts a new invoice, sets its header, adds rows
 * and concludes, then reads the outcome from the window's data sets, totals and controls. The
 * interface pointer and the window pointer refer to the same object, so what goes in through one
 * shows at once in the other. The header goes in before the rows, and the totals are read only
 * after the conclusion.
 */
#include "core/FatturaImmediataInterfacce.h"
#include "core/KvaEditData.h"
#include "core/RegistroFinestre.h"
#include "core/TMDPrincipale.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "invoicing/RegistrazioniFatturazione.h"
#include "invoicing/TFormFattureVendita.h"
#include "support/DbTest.h"
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

// The invoice window driven as a delivery note drives it. VAT 22 in force and
// exempt "N3"; C1 a company paying by RB (2.00 per instalment), C2 the same
// with exemption code N3, C3 with a three-letter VAT prefix; terms T60 in two
// instalments.
class FatturaImmediataTest : public DbTest {
protected:
    // The rows go in before the window is opened, so the window finds customers, terms and VAT
    // codes from its first query on.
    void SetUp() override {
        DbTest::SetUp();
        // The code in force is the one the collection expenses are taxed under, even when the
        // customer's own rows are exempt.
        md().CodiceIvaCorrente = "22";
        db().execScript(
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente) VALUES ('AZ', 'Noi Spa', false);"
            "INSERT INTO parametri_aziendali (codice_soggetto, anno_esercizio) VALUES ('AZ', 2026);"
            "INSERT INTO codici_iva (codice_iva, descrizione_iva, iva, esenzione, in_vigore, data_vigore) VALUES"
            "  ('22', 'Iva 22', 22, false, true, '2013-10-01'), ('N3', 'Non imponibile', 0, true, false, NULL);"
            "INSERT INTO modalita_pagamenti (codice_modalita_pagamento, descrizione_modalita_pagamento, spese_incasso)"
            "  VALUES ('RB', 'Ricevuta bancaria', 2);"
            "INSERT INTO termini_pagamento (codice_termine_pagamento, giorni_partenza, fine_mese, numero_rate)"
            "  VALUES ('T60', 30, true, 2);"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, prefisso_piva, partita_iva,"
            "  codice_modalita_pagamento, codice_esenzione) VALUES"
            "  ('C1', 'Rossi Srl', true, 'IT', '01234567890', 'RB', NULL),"
            "  ('C2', 'Export Srl', true, 'IT', '01234567891', 'RB', 'N3'),"
            "  ('C3', 'Estero Ltd', true, 'ITA', '01234567892', NULL, NULL);");
        // The registry can open a window by class name only once that class is registered, so this
        // comes before apri.
        registraFinestreFatturazione();
        // The cast gives null for a window of another type. ASSERT_TRUE then ends SetUp and the
        // test body is skipped, but TearDown still runs, with f null.
        f = qobject_cast<TFormFattureVendita*>(registroFinestre().apri(ClasseFatturaImmediata, nullptr));
        ASSERT_TRUE(f);
        fattura = f.data();
    }
    // Destroys the window and empties the registry before the base class takes the database down,
    // so neither outlives the data it was opened on. The registry is shared by the whole process,
    // and without azzera its state would pass to the next test.
    void TearDown() override {
        if (f) {
            f->SetDatiModificati(false);
            delete f.data();
        }
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    // A note of 2026-03-20 with -10 % and -5.00 on total, as a direct sale stores them.
    void testata(const QString& cliente) {
        // A new invoice has to exist before the header is set, since the header values are written
        // to its row 0.
        fattura->NuovaFatturaImmediata();
        fattura->ImpostaTestataImmediata({QDate(2026, 3, 20), cliente, "T60", "RB", Decimal(-10), Decimal(-5)});
    }
    // One row of 2 x 50.00 with no row discount, 100.00 in all, which keeps the expected totals
    // easy to follow. The VAT code is the one the delivery note proposes; the customer's exemption
    // can replace it.
    void rigaArticolo(const QString& iva) {
        fattura->AggiungiRigaImmediata({{"codice_articolo", QVariant()},
                                        {"descrizione_riga", "Vite"},
                                        {"quantita", QVariant::fromValue(Decimal(2))},
                                        {"prezzo", QVariant::fromValue(Decimal(50))},
                                        {"sconto_1", QVariant::fromValue(Decimal(0))},
                                        {"codice_bolla", "202600007"},
                                        {"id_ddt_uscita", 7},
                                        {"ddt_corrente", 7},
                                        {"numero_blocco", 1},
                                        {"iva", iva}});
    }

    // QPointer turns null by itself if the window is destroyed elsewhere, so TearDown can't delete
    // it twice. The raw interface pointer below gets no such reset.
    QPointer<TFormFattureVendita> f;
    IFatturaImmediata* fattura = nullptr;
};

}  // namespace

TEST_F(FatturaImmediataTest, TestataDalDDTConGliScontiComeSconti) {
    testata("C1");
    const RowSet& t = f->Dati().testata;
    EXPECT_TRUE(f->Dati().immediataNuova);
    EXPECT_TRUE(t.at(0, "immediata").asBoolean());
    EXPECT_EQ(t.at(0, "data_fattura").asDate(), QDate(2026, 3, 20));
    EXPECT_EQ(t.at(0, "codice_soggetto").asString(), "C1");
    EXPECT_EQ(t.at(0, "codice_termine_pagamento").asString(), "T60");
    // T60 has 2 instalments and RB costs 2.00 for each, so 2 x 2.00 = 4.00.
    EXPECT_EQ(t.at(0, "spese_incasso").asDecimal(), Decimal(4));
    // The sale's -10 % and -5.00 are discounts: the invoice holds them positive.
    EXPECT_EQ(t.at(0, "sc_maggior_percentuale_su_totale").asDecimal(), Decimal(10));
    EXPECT_EQ(t.at(0, "sc_maggior_valuta_su_totale").asDecimal(), Decimal(5));
    // What came from the delivery note can't be changed in the window, or invoice and note would
    // disagree.
    for (QWidget* w : std::initializer_list<QWidget*>{f->editDataFattura, f->editCliente, f->editTerminiPagamento,
                                                       f->editModalitaPagamento, f->editScontoPercentuale,
                                                       f->editScontoValuta})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();

    // Blocks count from 1, the number rigaArticolo puts in numero_blocco.
    EXPECT_EQ(fattura->NuovoBloccoImmediata(), 1);
    rigaArticolo("22");
    fattura->ConcludiFatturaImmediata();
    // 100.00 less 10 % less 5.00, with 4.00 collection expenses, all at 22.
    EXPECT_EQ(f->TotaleRighe(), Decimal(100));
    // 100.00 - 10.00 - 5.00 + 4.00 = 89.00; TotaleRighe above stays at 100.00 because it leaves
    // out discounts on total and expenses.
    EXPECT_EQ(f->TotaleImponibile(), Decimal(89));
    EXPECT_EQ(f->Dati().righe.at(0, "numero_riga").asInteger(), 1);
    EXPECT_FALSE(f->Dati().righe.at(0, "esenzione").asBoolean());
    // The rows are as closed to the user as the header: neither editing nor deleting is offered
    // after the conclusion.
    EXPECT_FALSE(f->actModifica->isEnabled());
    EXPECT_FALSE(f->FrameNavBarGrigliaRighe->nbiElimina->isEnabled());
}

TEST_F(FatturaImmediataTest, ClienteConCodiceDiEsenzioneLoPortaSulleRighe) {
    testata("C2");
    rigaArticolo("22");
    // A reference row carries only text and a block number. It has no VAT code of its own, and the
    // customer's exemption must not give it one.
    fattura->AggiungiRigaImmediata({{"descrizione_riga", "Rif. ns DDT n.202600007 del 20/03/2026"},
                                    {"numero_blocco", 1}});
    fattura->ConcludiFatturaImmediata();
    const RowSet& r = f->Dati().righe;
    ASSERT_EQ(r.rowCount(), 2);
    // The row was added with "22"; N3 from the customer's record takes its place and the exemption
    // flag follows the code.
    EXPECT_EQ(r.at(0, "iva").asString(), "N3");
    EXPECT_TRUE(r.at(0, "esenzione").asBoolean());
    EXPECT_TRUE(r.value(1, "iva").isNull());
    // Only the collection expenses (4.00, under the code in force) are taxed.
    EXPECT_EQ(f->TotaleImposta(), Decimal("0.88"));
}

TEST_F(FatturaImmediataTest, ClienteConDatiFiscaliErratiNonApplicato) {
    fattura->NuovaFatturaImmediata();
    // The prefix "ITA" is refused when the header is set, before a row can be added.
    EXPECT_THROW(fattura->ImpostaTestataImmediata({QDate(2026, 3, 20), "C3", "T60", "RB", Decimal(0), Decimal(0)}),
                 EKvaValidation);
    // The field may be left null or blank, and both count as no customer. Null is tested first, so
    // asString is called only on a present value.
    EXPECT_TRUE(f->Dati().testata.value(0, "codice_soggetto").isNull() ||
                f->Dati().testata.at(0, "codice_soggetto").asString().isEmpty());
}
