/*
 * Exercises the rows of the sales invoice window: adding, deleting, moving by block, dropping
 * articles and matching the total of a direct sale. Each test starts from a new, unsaved invoice
 * prepared by the fixture, acts on it through the window's buttons or public methods, and reads
 * the outcome from the row sets behind Dati(). Answers to message boxes must be queued in
 * risposte() before the button that asks is triggered; the question asked is read back from
 * richieste() afterwards.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "invoicing/RegistrazioniFatturazione.h"
#include "invoicing/TFormFattureVendita.h"
#include "support/DbTest.h"
#include <QAction>
#include <QPointer>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Fiscal year 2026, VAT 22 in force, customer C1 with terms T30 (one
// instalment at 30 days end of month): a new invoice of 15/03/2026.
class FormFattureRigheTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        md().CodiceIvaCorrente = "22";
        db().execScript(SqlDinamico(
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente) VALUES ('AZ', 'Noi Spa', false);"
            "INSERT INTO parametri_aziendali (codice_soggetto, anno_esercizio) VALUES ('AZ', 2026);"
            "INSERT INTO codici_iva (codice_iva, descrizione_iva, iva, in_vigore, data_vigore) VALUES"
            "  ('22', 'Iva 22', 22, true, '2013-10-01');"
            "INSERT INTO modalita_pagamenti (codice_modalita_pagamento) VALUES ('RB');"
            "INSERT INTO termini_pagamento (codice_termine_pagamento, giorni_partenza, fine_mese, numero_rate)"
            "  VALUES ('T30', 30, true, 1);"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, prefisso_piva, partita_iva,"
            "  persona_fisica, codice_modalita_pagamento) VALUES ('C1', 'Rossi Srl', true, 'IT', '01234567890',"
            "  false, 'RB');"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_iva)"
            "  VALUES ('A1', 'Vite', 'MP', '22'), ('A2', 'Dado', 'MP', '22'), ('A3', 'Rondella', 'MP', '22');"));
        // The windows are registered before apri() looks one up by class name. If the cast yields
        // null the assertion ends the set up here, and TearDown copes with the missing window.
        registraFinestreFatturazione();
        f = qobject_cast<TFormFattureVendita*>(registroFinestre().apri("TFormFattureVendita", nullptr));
        ASSERT_TRUE(f);
        f->actNuovo->trigger();
        ASSERT_EQ(f->Stato(), fgAfterInsert);
        f->ImpostaCliente("C1");
        // Date and terms go straight into the row set, past the editors, so
        // DataFatturaConvalidata() is called by hand, after both values are in place.
        f->Dati().testata.setValue(0, "data_fattura", QDate(2026, 3, 15));
        f->Dati().testata.setValue(0, "codice_termine_pagamento", "T30");
        f->DataFatturaConvalidata();
    }
    void TearDown() override {
        if (f) {
            // The tests leave unsaved rows behind, so the flag is cleared before the window is
            // destroyed. The window goes before the registry and the database fixture it was
            // opened on.
            f->SetDatiModificati(false);
            delete f.data();
        }
        registroFinestre().azzera();
        DbTest::TearDown();
    }

    // "Aggiungi", then the price typed.
    int aggiungi(const QString& prezzo) {
        f->FrameNavBarGrigliaRighe->nbiAggiungi->trigger();
        const int r = f->gridRighe->rigaCorrente();
        KvaRowSetModel* m = f->gridRighe->modello();
        // EXPECT is used because the ASSERT macros cannot return from a function that yields a
        // value.
        EXPECT_TRUE(m->impostaValore(r, m->colonnaDi("descrizione_riga"), "Vite"));
        EXPECT_TRUE(m->impostaValore(r, m->colonnaDi("prezzo"), prezzo));
        return r;
    }
    int blocco(int riga) { return f->Dati().righe.at(riga, "numero_blocco").asInteger(); }

    QPointer<TFormFattureVendita> f;
};

TEST_F(FormFattureRigheTest, AggiungiApreUnBloccoDopoIlPiuAlto) {
    const int prima = aggiungi("10");
    EXPECT_EQ(blocco(prima), 1);
    EXPECT_EQ(f->Dati().righe.at(prima, "quantita").asDecimal(), Decimal(1));
    EXPECT_EQ(f->Dati().righe.at(prima, "iva").asString(), "22");
    // A gap is made by hand: with the highest block at 5 the next one is 6, where counting rows
    // would give 2.
    f->Dati().righe.setValue(prima, "numero_blocco", 5);
    EXPECT_EQ(blocco(aggiungi("10")), 6);
    EXPECT_EQ(f->FrameNavBarGrigliaRighe->nbiElimina->text(), "Elimina Riga");
}

TEST_F(FormFattureRigheTest, EliminandoLUltimaRigaSiSvuotanoRiepilogoScadenzeETotale) {
    aggiungi("100");
    // These checks come first so that the empty summary and due dates at the end prove a change.
    ASSERT_GT(f->RiepilogoIva().rowCount(), 0);
    ASSERT_GT(f->Scadenze().rowCount(), 0);
    ASSERT_EQ(f->TotaleFattura(), Decimal("122.00"));

    risposte().push(KvaMessageDialog::No);   // "Eliminare la riga selezionata?"
    f->FrameNavBarGrigliaRighe->nbiElimina->trigger();
    EXPECT_EQ(f->Dati().righe.rowCount(), 1);

    risposte().push(KvaMessageDialog::Si);
    f->FrameNavBarGrigliaRighe->nbiElimina->trigger();
    EXPECT_EQ(risposte().richieste().last().testo, "Eliminare la riga selezionata?");
    EXPECT_EQ(f->Dati().righe.rowCount(), 0);
    EXPECT_EQ(f->RiepilogoIva().rowCount(), 0);
    EXPECT_EQ(f->Scadenze().rowCount(), 0);
    EXPECT_TRUE(f->TotaleFattura().isZero());
    // Keeping just the digits makes the check independent of separators and currency signs; a
    // blank field also passes, as toInt() gives 0 on an empty string.
    EXPECT_EQ(f->editTotaleFattura->text().remove(QRegularExpression("[^0-9]")).toInt(), 0);
}

TEST_F(FormFattureRigheTest, UnBloccoTrascinatoCambiaPostoERinumeraLeRighe) {
    for (const char* prezzo : {"1", "2", "3", "4"}) aggiungi(prezzo);
    // Block 4 lands right after block 1, giving 1, 4, 2, 3; rows and blocks are then numbered
    // again from 1 in the new order.
    f->SpostaBlocco(4, 1);
    const RowSet& r = f->Dati().righe;
    QStringList prezzi;
    for (int i = 0; i < r.rowCount(); ++i) {
        prezzi << r.at(i, "prezzo").asDecimal().normalized().toString();
        EXPECT_EQ(r.at(i, "numero_riga").asInteger(), i + 1);
        EXPECT_EQ(blocco(i), i + 1);
    }
    EXPECT_EQ(prezzi, QStringList({"1", "4", "2", "3"}));
}

TEST_F(FormFattureRigheTest, LImportoSuTotaleSegueIlTotaleDellaVenditaDiretta) {
    aggiungi("81.97");   // 81.97 + 18.03 = 100.00
    ASSERT_EQ(f->TotaleFattura(), Decimal("100.00"));
    // A negative value raises the total: 100.00 - 100.02 = -0.02.
    f->AllineaScontoVenditaDiretta(Decimal("100.02"), Decimal("0"));
    EXPECT_EQ(f->Dati().testata.at(0, "sc_maggior_valuta_su_totale").asDecimal(), Decimal("-0.02"));
    f->AllineaScontoVenditaDiretta(Decimal("100.10"), Decimal("-3"));   // too far: nothing moves
    EXPECT_EQ(f->Dati().testata.at(0, "sc_maggior_valuta_su_totale").asDecimal(), Decimal("-0.02"));
}

TEST_F(FormFattureRigheTest, ArticoliTrascinatiInUnNuovoBloccoSoloConIlCliente) {
    aggiungi("10");
    f->AggiungiArticoliTrascinati({"A1", "A2", "A3"});
    const RowSet& r = f->Dati().righe;
    ASSERT_EQ(r.rowCount(), 4);
    // Row 0 holds block 1, so the three articles dropped together share block 2.
    for (int i = 1; i < 4; ++i) EXPECT_EQ(blocco(i), 2) << i;
    EXPECT_EQ(r.at(3, "codice_articolo").asString(), "A3");

    f->Dati().testata.setValue(0, "codice_soggetto", QVariant());
    f->AggiungiArticoliTrascinati({"A1"});
    EXPECT_EQ(risposte().richieste().last().testo, "Attenzione Inserire il Codice Cliente");
    EXPECT_EQ(r.rowCount(), 4);
}

TEST_F(FormFattureRigheTest, EliminaBloccoTogliLInteroDdtDopoLaConferma) {
    for (const char* prezzo : {"1", "2", "3"}) aggiungi(prezzo);
    RowSet& r = f->Dati().righe;
    r.setValue(1, "numero_blocco", 1);   // a DDT block of two lines, then a free line
    for (int i : {0, 1}) r.setValue(i, "codice_bolla", "202600001");
    // Rows 0 and 1 are now in block 1 and row 2 in block 3. Selecting the second row of the block
    // shows that the first goes with it.
    f->gridRighe->impostaRigaCorrente(1);

    risposte().push(KvaMessageDialog::Annulla);
    f->FrameNavBarGrigliaRighe->nbiAusiliario[0]->trigger();
    EXPECT_EQ(risposte().richieste().last().testo,
              "Attenzione eliminando la riga selezionata verrà eliminato\rl'intero DDT o Ordine a cui essa fa "
              "riferimento, si vuole procedere?");
    EXPECT_EQ(r.rowCount(), 3);

    risposte().push(KvaMessageDialog::Ok);
    f->FrameNavBarGrigliaRighe->nbiAusiliario[0]->trigger();
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.at(0, "prezzo").asDecimal(), Decimal(3));
}

}  // namespace
