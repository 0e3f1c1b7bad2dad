/*
 * The dialog that asks how much of an order line to fulfil is tested first alone, then through the
 * supplier order window that opens it. The window tests seed one order, trigger the window's
 * actions and compare the saved lines as one compact string. A modal dialog blocks its caller, so
 * each one is driven by a callback that fills it in and clicks while it is open. Partial
 * fulfilments are saved before the table is read.
 */
#include "purchasing/evasione/TFormEvadiRiga.h"
#include "core/Dialoghi.h"
#include "core/RegistroFinestre.h"
#include "core/grid/KvaGriglia.h"
#include "db/Errors.h"
#include "purchasing/RegistrazioniAcquisti.h"
#include "purchasing/ordini/ConfermaOrdineFornitore.h"
#include "purchasing/ordini/TFormOrdiniFornitore.h"
#include "support/DbTest.h"
#include "support/FinestraModale.h"
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

namespace ofe = ordini_fornitore;

namespace {

TEST(TFormEvadiRigaDialogo, EsitiEQuantitaDigitata) {
    struct Caso {
        const char* testo;
        const char* atteso;
    };
    TFormEvadiRiga d;
    EXPECT_EQ(d.windowTitle(), "Evasione Ordine Cliente");
    d.ImpostaQuantita(Decimal("1234.5"));
    EXPECT_TRUE(d.editQtaOrdine->isReadOnly());
    EXPECT_EQ(d.editQtaOrdine->text(), "1.234,5");
    // Typed numbers follow the Italian format: the point groups thousands and the comma starts the
    // decimals, so "1.234,5" is 1234.5. An empty field counts as 0 and is not an error.
    for (const Caso& c : {Caso{"4", "4"}, {"1.234,5", "1234.5"}, {"0,125", "0.125"}, {"", "0"}}) {
        d.editQtaEvadere->setText(c.testo);
        EXPECT_EQ(d.QuantitaDaEvadere(), Decimal(c.atteso)) << c.testo;
    }
    // Text that is not a number is refused with an exception; it must not be read as 0 the way an
    // empty field is.
    d.editQtaEvadere->setText("quattro");
    EXPECT_THROW(d.QuantitaDaEvadere(), EKvaValidation);
    // Cancel ends with 3, not with Qt's usual 0 for a rejected dialog, so a caller that tests the
    // result as true or false would take it for Ok.
    for (auto [pulsante, esito] : {std::pair{d.btnOk, 1}, {d.btnAnnulla, 3}}) {
        // exec() returns only when the dialog closes, so the click has to come from the second
        // callback, during the dialog's own event loop.
        conFinestraModale<TFormEvadiRiga>([&] { EXPECT_EQ(d.exec(), esito); },
                                          [&](TFormEvadiRiga*) { pulsante->click(); });
    }
}

// Order 100 of F1 (delivery 2025-04-30): line 1 A1 10 (state 0), line 2 A2 3
// (state 9), both without a supplier-article row.
class FinestraOrdineFornitoreStatiTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        registraFinestreAcquisti();
        db().execScript(
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura)"
            "  VALUES ('A1', 'Vite', 'MP', 'PZ'), ('A2', 'Dado', 'MP', 'PZ');"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore, soggetto_attivo)"
            "  VALUES ('F1', 'Fornitore Uno', true, true);"
            "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto, data_ordine, data_consegna_prevista)"
            "  VALUES (100, 'F1', '2025-04-01', '2025-04-30');"
            "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, rif_riga, codice_articolo,"
            "  codice_marca, codice_unita_misura, quantita, prezzo_unitario, sconto1, data_consegna_prevista,"
            "  stato_riga) VALUES"
            "  (100, 1, 1, 'A1', 'ND', 'PZ', 10, 5, 0, '2025-04-30', 0),"
            "  (100, 2, 2, 'A2', 'ND', 'PZ', 3, 8, 0, '2025-04-30', 9);");
        // The window is built after the data and the registrations. All order types are selected
        // before order 100 is opened, so the filter does not depend on the state of its lines.
        f = new TFormOrdiniFornitore;
        f->creaConfermaStampa();
        f->SelezionaTipologia(ofe::TipoTutti);
        f->ApriPerModifica({100});
        ASSERT_EQ(f->Dati().righe.rowCount(), 2);
    }
    void TearDown() override {
        // The window is destroyed before the registry and the database go. The QPointer turns null
        // if the window has already been deleted, and deleting null does nothing.
        delete f.data();
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    // "Evadi Riga" on the first line with `quantita` typed in the dialog and Ok.
    void evadi(const QString& quantita) {
        f->gridRighe->impostaRigaCorrente(0);
        conFinestraModale<TFormEvadiRiga>([&] { f->actEvadiRiga->trigger(); },
                                          [&](TFormEvadiRiga* d) {
                                              EXPECT_EQ(d->labelTesto->text(), "Articolo: A1\rquantità da evadere PZ10");
                                              d->editQtaEvadere->setText(quantita);
                                              d->btnOk->click();
                                          });
    }
    QString righe() {
        return db().scalar<QString>(
            "SELECT string_agg(numero_riga || ':' || rif_riga || ':' || quantita::numeric(9,0) || ':' || stato_riga,"
            " ' ' ORDER BY rif_riga, numero_riga) FROM ordini_fornitori_righe WHERE id_ordine_fornitore = 100");
    }
    QPointer<TFormOrdiniFornitore> f;
};

TEST_F(FinestraOrdineFornitoreStatiTest, ConfermaOrdineSalvaStatiEPrezzi) {
    EXPECT_TRUE(registroFinestre().haFinestra("TFormEvadiRiga"));
    f->btnConfermaOrdine->trigger();
    EXPECT_EQ(righe(), "1:1:10:0 2:2:3:0");
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(codice_articolo || '=' || prezzo_ultimo::numeric(9,0) || '/'"
                                   " || prezzo_pattuito::numeric(9,0), ' ' ORDER BY codice_articolo)"
                                   " FROM articoli_x_fornitore WHERE codice_soggetto = 'F1'"),
              "A1=5/5 A2=8/8");
    EXPECT_EQ(f->tipologia(), ofe::TipoNonEvasi);
}

TEST_F(FinestraOrdineFornitoreStatiTest, EvadiRigaConIlDialogo) {
    // Earlier requests are dropped, so the message checked below can only come from this attempt.
    risposte().azzera();
    // 12 is more than the 10 ordered: the attempt must end in an error and must not split the
    // line.
    evadi("12");
    ASSERT_FALSE(risposte().richieste().isEmpty());
    EXPECT_EQ(risposte().richieste().last().testo, "Errore: Valore inserito superiore alla quantità da evadere");
    EXPECT_EQ(f->Dati().righe.rowCount(), 2);

    evadi("4");
    f->salvaDati();
    EXPECT_EQ(righe(), "1:1:4:1 3:1:6:0 2:2:3:9");

    // A receipt on any line of the order: the fulfilled line stays fulfilled.
    db().execScript(
        "INSERT INTO ddt_ingresso (id_ddt_ingresso, codice_soggetto) VALUES (7, 'F1');"
        "INSERT INTO ddt_ingresso_righe (id_ddt_ingresso, numero_riga, codice_articolo, id_ordine_fornitore,"
        "  ordine_fornitore_numero_riga, quantita) VALUES (7, 1, 'A2', 100, 2, 1);");
    f->gridRighe->impostaRigaCorrente(0);
    // Checks that row 0 is still the fulfilled line after the save, since the reactivation acts on
    // the current row.
    ASSERT_EQ(f->Dati().righe.at(0, "numero_riga").asInteger(), 1);
    risposte().azzera();
    f->actRiattivaRiga->trigger();
    ASSERT_FALSE(risposte().richieste().isEmpty());
    EXPECT_EQ(risposte().richieste().last().testo,
              "Operazione non riuscita:\reliminare i movimenti in ingresso relativi alla riga di ordine!");
    EXPECT_EQ(f->Dati().righe.at(0, "stato_riga").asInteger(), 1);
}

}  // namespace
