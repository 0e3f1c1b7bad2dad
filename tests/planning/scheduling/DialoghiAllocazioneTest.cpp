/*
 * Drives the two assignment dialogs against the test database, from the values they propose to the
 * rows they write. A test first calls Prepara and reads the widgets, then opens the dialog modally
 * through conFinestraModale, whose second function acts on the open window and presses the assign
 * button. The result code and the stored allocations are checked after the dialog has closed.
 * Widget state can outlive a single use of a form, so the order of the steps inside a test
 * matters.
 */
#include "core/Dialoghi.h"
#include "planning/scheduling/SchedulingFixture.h"
#include "planning/scheduling/TFormAssegnaLavorazioni.h"
#include "planning/scheduling/TFormAssegnaOreOperatore.h"
#include "support/FinestraModale.h"
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

const QDate Mar(2026, 3, 3);   // a Tuesday

using DialoghiAllocazioneTest = SchedulingDbTest;

TEST_F(DialoghiAllocazioneTest, OccupaRisorsaPropostaEScrittura) {
    TFormAssegnaLavorazioni* f = FormAssegnaLavorazioni();
    // 90 minutes of setup, 10 pieces x 3 minutes: 1.5 h + 0.5 h.
    ASSERT_TRUE(f->Prepara("B10", "T2", Mar));
    EXPECT_EQ(f->editTempoSetup->text(), "1,50");
    EXPECT_EQ(f->editTempoLavoro->text(), "0,50");
    EXPECT_DOUBLE_EQ(f->editAssegnaARisorsa->value(), 2.0);
    EXPECT_EQ(f->cbRisorsaPianificata->currentText(), "T2");
    EXPECT_EQ(f->findChild<QLineEdit*>("editCommessa")->text(), "C1");
    // The proposal follows the chosen kind of work: 1.5 h for setup alone, 0.5 h for standard work
    // alone, and their sum of 2 h for both.
    f->rbSetup->setChecked(true);
    EXPECT_DOUBLE_EQ(f->editAssegnaARisorsa->value(), 1.5);
    f->rbStandard->setChecked(true);
    EXPECT_DOUBLE_EQ(f->editAssegnaARisorsa->value(), 0.5);

    int esito = 0;
    conFinestraModale<TFormAssegnaLavorazioni>([&] { esito = f->OccupaRisorsa("B10", "T1", Mar); },
                                               [](TFormAssegnaLavorazioni* d) {
                                                   // The standard option was left selected a few lines
                                                   // above, so finding both kinds selected shows that
                                                   // opening the dialog prepares it afresh.
                                                   EXPECT_TRUE(d->rbSetupStandard->isChecked());
                                                   d->editAssegnaARisorsa->setValue(4);
                                                   d->btnAssegna->click();
                                               });
    EXPECT_EQ(esito, 1);
    // The 4 h typed by the user fill the setup first: 1.5 h = 5400 s as type 2, and the remaining
    // 2.5 h = 9000 s as type 0.
    EXPECT_EQ(allocazioni("T1"), (QList<std::tuple<QDate, int, int>>{{Mar, 5400, 2}, {Mar, 9000, 0}}));
}

TEST_F(DialoghiAllocazioneTest, OccupaRisorsaRifiutataSenzaDialogo) {
    // Earlier messages are cleared so that the count of one below belongs to this call.
    risposte().azzera();
    // A refusal returns 2, distinct from the 1 of a completed assignment, and comes before the
    // window is shown or a row is written.
    EXPECT_EQ(FormAssegnaLavorazioni()->OccupaRisorsa("B10", "F1", Mar), 2);
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].testo, "Risorsa non adeguata per Lavorazione scelta");
    EXPECT_FALSE(FormAssegnaLavorazioni()->isVisible());
    EXPECT_TRUE(allocazioni("F1").isEmpty());
}

TEST_F(DialoghiAllocazioneTest, OreOperatorePropostaTotaleEScrittura) {
    const int a = allocazione("T1", Mar, 9000, 0, 50);     // 2.5 h at 50 %
    const int b = allocazione("T2", Mar, 39600);           // 11 h
    allocazione("T1", Mar.addDays(7), 3600);              // next Tuesday
    TFormAssegnaOreOperatore* f = FormAssegnaOreOperatore();
    // Prepara keeps this option as it was, as the end of this test shows, so it is set here rather
    // than assumed.
    f->ckMostraTutteRisorse->setChecked(false);
    // The shift argument counts from 0, while the combo box and the stored row count from 1: 2
    // becomes shift 3.
    f->Prepara(1, "T1", 2, Mar);
    EXPECT_EQ(f->cbTurno->currentText(), "3");
    EXPECT_EQ(f->DataSelezionata(), Mar);
    EXPECT_EQ(f->lblDataSelezionata->text(), "03/03/2026");
    ASSERT_EQ(f->Allocazioni().rowCount(), 1);   // T1 only
    f->SpuntaRiga(0, true);
    // Ticking a row proposes whole hours, with ties going to the even number, so 2.5 h gives 2.
    EXPECT_EQ(f->Allocazioni().at(0, "ore_uomo_da_assegnare").asFloat(), 2);
    // Days are indexed from Monday = 0, so 1 is the Tuesday under test.
    EXPECT_DOUBLE_EQ(f->OreGiorno(1), 1.0);   // 2 h x 50 %
    f->ImpostaAssegnate(0, 4);
    EXPECT_DOUBLE_EQ(f->OreGiorno(1), 2.0);

    f->ckMostraTutteRisorse->setChecked(true);
    ASSERT_EQ(f->Allocazioni().rowCount(), 2);
    int esito = 0;
    conFinestraModale<TFormAssegnaOreOperatore>([&] { esito = f->exec(); }, [](TFormAssegnaOreOperatore* d) {
        // The rows are ticked again after the list has grown to both machines. The 4 h entered
        // earlier are not what gets saved: row 0 goes back to its proposal of 2 h.
        d->SpuntaRiga(0, true);
        d->SpuntaRiga(1, true);
        EXPECT_EQ(d->Allocazioni().at(1, "ore_uomo_da_assegnare").asFloat(), 8);   // the shift's limit
        d->btnAssegna->click();
    });
    EXPECT_EQ(esito, 1);
    const RowSet r = db().query("SELECT id_allocazione, turno, tempo_allocazione FROM allocazione_operatori_x_commessa"
                                " ORDER BY id_allocazione");
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.value(0, 0).toInt(), a);
    EXPECT_EQ(r.value(0, 1).toInt(), 3);
    // The stored time is the assigned 2 h in full; the 50 % weighs on the day's total in the
    // dialog, not on what is saved.
    EXPECT_EQ(r.value(0, 2).toInt(), 7200);   // 2.5 h proposes 2
    EXPECT_EQ(r.value(1, 0).toInt(), b);
    EXPECT_EQ(r.value(1, 2).toInt(), 8 * 3600);

    // The Tuesday of another week: that day's allocations, the option kept.
    f->Prepara(1, "T1", 0, Mar.addDays(7));
    EXPECT_TRUE(f->ckMostraTutteRisorse->isChecked());
    EXPECT_EQ(f->DataSelezionata(), Mar.addDays(7));
    ASSERT_EQ(f->Allocazioni().rowCount(), 1);
    EXPECT_FALSE(f->Allocazioni().value(0, "check_allocazione").toBool());
    // Choosing index 0 moves to the Monday of the prepared week, 9 March, and disables the hours
    // box of the Tuesday that was selected before.
    f->SelezionaGiorno(0);
    EXPECT_EQ(f->DataSelezionata(), QDate(2026, 3, 9));
    EXPECT_FALSE(f->editOreGiorni[1]->isEnabled());
}

}  // namespace
