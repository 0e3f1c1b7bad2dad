// The order window's "Applica Condizioni Fornitura" and "Clona Ordine".
#include "core/TFrameRegistroSpalla.h"
#include "purchasing/clona/TFormClonaOrdine.h"
#include "purchasing/condizioni/TFormApplicaCondizioniFornitura.h"
#include "purchasing/ordini/TFormOrdiniFornitore.h"
#include "support/DbTest.h"
#include "support/FinestraModale.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

// Order 300 of F1: A1 3 pieces (minimum lot 10, package 4, breaks 1 at 5 and
// 10 at 4, supplier code NEW, the line's OLD), A2 8 pieces (package 4, code
// C2 with its description, the line without code), A3 cancelled.
class OrdineCondizioniTest : public DbTest {
protected:
    // A1's line costs 6 while its breaks say 5 and 4, so a price taken from the list can be told
    // from one left alone. A3 is ordered at 1 against a minimum lot of 10, so its quantity would
    // change if the line in state 2 were treated like the others.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore, soggetto_attivo)"
            "  VALUES ('F1', 'Fornitore Uno', true, true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura)"
            "  VALUES ('A1', 'Vite M6', 'MP', 'PZ'), ('A2', 'Dado M6', 'MP', 'PZ'), ('A3', 'Rondella', 'MP', 'PZ');"
            "INSERT INTO articoli_x_fornitore (codice_articolo, codice_soggetto, principale, lotto_minimo,"
            "  quantita_x_confezione, codice_articolo_fornitore, descrizione_articolo_fornitore) VALUES"
            "  ('A1', 'F1', true, 10, 4, 'NEW', NULL), ('A2', 'F1', true, NULL, 4, 'C2', 'Dado fornitore'),"
            "  ('A3', 'F1', true, 10, 1, NULL, NULL);"
            "INSERT INTO listini_x_articoli_fornitore (codice_articolo, codice_soggetto, quantita_da,"
            "  prezzo_fornitore, sconto_fornitore) VALUES ('A1', 'F1', 1, 5, 0), ('A1', 'F1', 10, 4, 2.5);"
            "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto, data_ordine, data_consegna_prevista)"
            "  VALUES (300, 'F1', '2025-03-10', '2025-04-01');"
            "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, codice_articolo, quantita,"
            "  prezzo_unitario, sconto1, stato_riga, data_consegna_prevista, codice_articolo_fornitore) VALUES"
            "  (300, 1, 'A1', 3, 6, 0, 0, '2025-04-01', 'OLD'), (300, 2, 'A2', 8, 1, 0, 0, '2025-04-01', NULL),"
            "  (300, 3, 'A3', 1, 1, 0, 2, '2025-04-01', NULL);");
    }
    // Reads the table, not the window, so it shows what has really been saved. trim_scale drops
    // trailing zeros, and the order by numero_riga keeps the string stable for comparison.
    QString righeSalvate() {
        return db().scalar<QString>("SELECT string_agg(codice_articolo || '=' || trim_scale(quantita), ' '"
                                    " ORDER BY numero_riga) FROM ordini_fornitori_righe WHERE id_ordine_fornitore = 300");
    }
    // Runs "Applica Condizioni Fornitura" with the given choices.
    static void applica(TFormOrdiniFornitore& f, bool minima, bool listino, bool codici) {
        // The first lambda opens the dialog and the second works it. The click on btnOk must stay
        // last, because the choices have to be set before the dialog is confirmed.
        conFinestraModale<TFormApplicaCondizioniFornitura>([&] { f.btnApplicaListino->trigger(); },
                                                           [&](TFormApplicaCondizioniFornitura* d) {
                                                               // Checked before any box is touched: the group
                                                               // starts hidden and then follows
                                                               // ckAggiornaCodiceArticoloFornitore alone, as the
                                                               // check after the three boxes confirms.
                                                               EXPECT_FALSE(d->rgTipoAggiornamento->isVisible());
                                                               d->ckApplicaQuantitaMinima->setChecked(minima);
                                                               d->ckApplicaListinoFornitore->setChecked(listino);
                                                               d->ckAggiornaCodiceArticoloFornitore->setChecked(codici);
                                                               EXPECT_EQ(d->rgTipoAggiornamento->isVisible(), codici);
                                                               // This choice is never changed here, so every caller
                                                               // runs with it; it is why a line that already has a
                                                               // supplier code keeps it.
                                                               EXPECT_TRUE(d->rbSoloSeNonCaricato->isChecked());
                                                               d->btnOk->click();
                                                           });
    }
    // r is a position in the window's row set, not numero_riga, and the value may not have been
    // saved yet.
    static QString riga(TFormOrdiniFornitore& f, int r, const char* campo) {
        return f.Dati().righe.at(r, campo).asString();
    }
};

// Minimum lot 10 and package 4 turn 3 into 12, package 4 leaves 8, and the
// order is saved.
TEST_F(OrdineCondizioniTest, ApplicaQuantitaMinimaESalva) {
    TFormOrdiniFornitore f;
    f.ApriPerModifica({300});
    applica(f, true, false, false);
    // A3 stays at 1 in spite of its minimum lot of 10, so the line in state 2 is left out of the
    // rule.
    EXPECT_EQ(righeSalvate(), "A1=12 A2=8 A3=1");
    EXPECT_FALSE(f.DatiModificati());
}

// The price list by the article's total, the supplier's codes only where a
// line has none: changes left in the window.
TEST_F(OrdineCondizioniTest, ApplicaListinoECodiciFornitore) {
    // Has to come before ApriPerModifica, which reads the lines. With 12 pieces A1 passes the
    // break at 10, giving price 4 and discount 2.5; the original 3 would have stayed on the break
    // at 1, price 5.
    db().exec("UPDATE ordini_fornitori_righe SET quantita = 12 WHERE codice_articolo = 'A1'");
    TFormOrdiniFornitore f;
    f.ApriPerModifica({300});
    applica(f, false, true, true);
    // Rows are found by article so the test doesn't depend on their order in the window. A missing
    // article leaves -1, and the assertions below stop the test before it is used as an index.
    int a1 = -1, a2 = -1;
    for (int r = 0; r < f.Dati().righe.rowCount(); ++r) {
        if (riga(f, r, "codice_articolo") == "A1") a1 = r;
        if (riga(f, r, "codice_articolo") == "A2") a2 = r;
    }
    ASSERT_GE(a1, 0);
    ASSERT_GE(a2, 0);
    EXPECT_EQ(f.Dati().righe.at(a1, "prezzo_unitario").asDecimal(), Decimal(4));
    EXPECT_EQ(f.Dati().righe.at(a1, "sconto1").asDecimal(), Decimal("2.5"));
    EXPECT_EQ(f.Dati().righe.at(a2, "prezzo_unitario").asDecimal(), Decimal(1));   // no break: kept
    // The supplier's code for A1 is NEW, but the line already had one; A2 had none, so it receives
    // both the code and the supplier's description.
    EXPECT_EQ(riga(f, a1, "codice_articolo_fornitore"), "OLD");
    EXPECT_EQ(riga(f, a2, "codice_articolo_fornitore"), "C2");
    EXPECT_EQ(riga(f, a2, "descrizione_aggiuntiva"), "Dado fornitore");
    EXPECT_TRUE(f.DatiModificati());
    // The 12 is the test's own update, not the minimum quantity rule, which was not ticked.
    EXPECT_EQ(righeSalvate(), "A1=12 A2=8 A3=1");
}

// "CLONA" lands the registry on the new order (listed under "Tutti gli
// ordini"); cancelling, or a copy of nothing, leaves the window where it was.
TEST_F(OrdineCondizioniTest, ClonaOrdineRiposizionaIlRegistro) {
    TFormOrdiniFornitore f;
    f.editTipologia->setCurrentIndex(ordini_fornitore::TipoTutti);
    f.ApriPerModifica({300});
    ASSERT_EQ(f.Dati().id().toInt(), 300);
    EXPECT_TRUE(f.actClonaOrdine->isVisible());
    struct Caso {
        const char* numero;
        bool clona;
        int atteso;
    };
    // Expected number of the first order of the current year: in 2025, 2025 * 100000 + 1 =
    // 202500001. Order 300 lies outside that range, so it doesn't move the count.
    const int nuovo = QDate::currentDate().year() * 100000 + 1;
    // The order of the cases matters: the first two must leave the window on 300, because each
    // pass expects the dialog to propose 300. The successful clone moves the window, so it comes
    // last.
    for (const Caso& c : {Caso{"", false, 300}, {"999", true, 300}, {"", true, nuovo}}) {
        conFinestraModale<TFormClonaOrdine>([&] { f.actClonaOrdine->trigger(); }, [&](TFormClonaOrdine* d) {
            EXPECT_EQ(d->edtIdOrdineDaClonare->text(), "300");
            // An empty number keeps the one proposed; 999 is an order that the fixture never
            // creates.
            if (*c.numero) d->edtIdOrdineDaClonare->setText(c.numero);
            (c.clona ? d->btnClona : d->btnAnnulla)->click();
        });
        EXPECT_EQ(f.Dati().id().toInt(), c.atteso) << c.numero << " " << c.clona;
    }
    EXPECT_EQ(f.editIdOrdine->text(), QString::number(nuovo));
    // The source order has three lines, one of them A3 in state 2; the copy has two.
    EXPECT_EQ(f.Dati().righe.rowCount(), 2);
}

}  // namespace
