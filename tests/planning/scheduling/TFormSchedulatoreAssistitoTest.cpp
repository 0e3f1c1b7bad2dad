/*
 * Tests the weekly scheduling board, where tickets and operators are dropped on a machine's day.
 * The class and week chosen decide the rows and days of the machine model, and the ticket list is
 * filtered along with them. Drops are simulated by handing payloads to the window's own methods,
 * and dialogs are driven by callbacks or by queued answers. Results are read both from the models
 * and from the database. Dates are counted from the Monday of the current week, so the tests hold
 * on whatever day they run.
 */
#include "core/Stili.h"
#include "core/grid/KvaGriglia.h"
#include <QTreeView>
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/grid/KvaGriglia.h"
#include "planning/scheduling/ModelloOperatoriSettimana.h"
#include "planning/scheduling/ModelloSettimanaRisorse.h"
#include "planning/scheduling/SchedulingFixture.h"
#include "planning/scheduling/TFormAssegnaLavorazioni.h"
#include "planning/scheduling/TFormAssegnaOreOperatore.h"
#include "planning/scheduling/TFormSchedulatoreAssistito.h"
#include "planning/scheduling/TGanttCommessa.h"
#include "planning/scheduling/VistaSettimanaRisorse.h"
#include "support/FinestraModale.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

class TFormSchedulatoreAssistitoTest : public SchedulingDbTest {
protected:
    void SetUp() override {
        SchedulingDbTest::SetUp();
        // Qt numbers weekdays from Monday 1 to Sunday 7: on a Wednesday this adds 1 - 3 = -2 days,
        // on a Monday 0 and on a Sunday -6.
        lunedi_ = QDate::currentDate().addDays(1 - QDate::currentDate().dayOfWeek());
        f_ = std::make_unique<TFormSchedulatoreAssistito>();
    }
    void TearDown() override {
        f_.reset();
        SchedulingDbTest::TearDown();
    }
    // An unknown code makes findData return -1, which leaves the box with no class chosen.
    void scegliClasse(const QString& codice) { f_->cbClasse->setCurrentIndex(f_->cbClasse->findData(codice)); }
    // The row depends on the machines currently shown, so it is looked up again after each change
    // of class. A machine not on the board gives -1.
    int riga(const QString& risorsa) { return f_->ModelloRisorse()->risorse().indexOf(risorsa); }
    // Builds what a drag from the ticket list would carry: the source's name, the key column and
    // one row holding the key value.
    static PayloadRegistro bolla(const QString& codice) {
        return {TFormSchedulatoreAssistito::RegistroBolle, {"codice_bolla_lavoro"}, {{{codice}, {}}}};
    }
    // The same for an operator, whose key is the numeric id.
    static PayloadRegistro trascinaOperatore(int id) {
        return {ModelloOperatoriSettimana::RegistroOperatori, {"id_operatore"}, {{{id}, {}}}};
    }
    QDate lunedi_;
    std::unique_ptr<TFormSchedulatoreAssistito> f_;
};

TEST_F(TFormSchedulatoreAssistitoTest, SettimanaClasseEFiltroDelleBolle) {
    EXPECT_EQ(f_->lblPeriodo->text(), f_->Filtro().etichettaPeriodo());
    EXPECT_EQ(f_->ModelloRisorse()->rowCount(), 0);   // no class chosen
    f_->CaricaBolle();
    db().exec("INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, fase, codice_attivita,"
              " codice_risorsa_tecnologica_associata) VALUES ('B20', 'C1', 20, 'FRES', 'F1')");
    // B20 was inserted behind the window's back, so the list must be read again to include it.
    f_->CaricaBolle();
    EXPECT_EQ(f_->BolleVisibili().size(), 2);   // no machine shown: every ticket

    scegliClasse("CT");
    EXPECT_EQ(f_->ModelloRisorse()->risorse(), (QStringList{"T1", "T2"}));
    // B20 is on F1, a machine that class CT does not show, so only B10 is left.
    ASSERT_EQ(f_->BolleVisibili().size(), 1);
    EXPECT_EQ(f_->Bolle().value(f_->BolleVisibili()[0], "codice_bolla_lavoro").toString(), "B10");
    // With all classes shown the board has three machines and the class filter is disabled. It
    // becomes usable again when the box is cleared.
    f_->ckMostraTutteClassi->setChecked(true);
    EXPECT_EQ(f_->ModelloRisorse()->rowCount(), 3);
    EXPECT_FALSE(f_->ckFiltraRisorseClasse->isEnabled());
    f_->ckMostraTutteClassi->setChecked(false);
    EXPECT_TRUE(f_->ckFiltraRisorseClasse->isEnabled());
    // With the filter off both tickets are listed although the board still shows only the machines
    // of CT.
    f_->ckFiltraRisorseClasse->setChecked(false);
    EXPECT_EQ(f_->BolleVisibili().size(), 2);

    const QString settimana = f_->lblSettimana->text();
    f_->btnAvanti->click();
    EXPECT_EQ(f_->Filtro().lunedi(), lunedi_.addDays(7));
    // Column 2 is the first day column, Monday, so column 8 is Sunday and lower columns are not
    // days.
    EXPECT_EQ(f_->ModelloRisorse()->giorno(2), lunedi_.addDays(7));
    f_->btnIndietro->click();
    EXPECT_EQ(f_->lblSettimana->text(), settimana);
}

TEST_F(TFormSchedulatoreAssistitoTest, BollaRilasciataSuUnaRisorsa) {
    scegliClasse("CT");
    // The Sunday of the current week is never before today, whatever weekday the test runs on.
    disponibilita("T1", lunedi_.addDays(6), 28800);
    // The board is the only target: a drop outside the day columns does nothing.
    f_->Rilascia(bolla("B10"), riga("T1"), 1, 10, QRect(0, 0, 100, 100));
    conFinestraModale<TFormAssegnaLavorazioni>(
        [&] { EXPECT_TRUE(f_->RilasciaBolla("B10", riga("T1"), 8)); },
        [](TFormAssegnaLavorazioni* d) {
            d->rbStandard->setChecked(true);
            d->editAssegnaARisorsa->setValue(3);
            d->btnAssegna->click();
        });
    // The 3 hours typed in the dialog become 3 x 3600 = 10800 seconds of kind 0 on Sunday, the day
    // of column 8.
    EXPECT_EQ(allocazioni("T1"), (QList<std::tuple<QDate, int, int>>{{lunedi_.addDays(6), 10800, 0}}));
    EXPECT_EQ(f_->ModelloRisorse()->datiGiorno(riga("T1"), 8)->secondi_allocati, 10800);
    // An allocated ticket: #FFFF80, bold, blue text; the selection silver with black text.
    f_->CaricaBolle();
    // The row of B10 is searched for by its code, and the starting -1 makes the assertion below
    // stop the test if the ticket is not listed.
    int b10 = -1;
    for (int r = 0; r < f_->Bolle().rowCount(); ++r)
        if (f_->Bolle().value(r, "codice_bolla_lavoro").toString() == "B10") b10 = r;
    ASSERT_GE(b10, 0);
    EXPECT_EQ(f_->gridBolle->modello()->stiliCella(b10, 0).value(0), "cxStyleBollaAllocata");
    const StileCella& allocata = Stili::cella("cxStyleBollaAllocata");
    EXPECT_EQ(allocata.sfondo, QColor(0xFF, 0xFF, 0x80));
    EXPECT_EQ(allocata.testo, QColor(0x00, 0x00, 0xFF));
    EXPECT_TRUE(allocata.grassetto);
    EXPECT_EQ(f_->gridBolle->vista()->palette().color(QPalette::Inactive, QPalette::Highlight), Stili::Colori::Argento);
    EXPECT_EQ(f_->gridBolle->vista()->palette().color(QPalette::Active, QPalette::HighlightedText), Stili::Colori::Nero);

    // A machine the activity does not allow: the message, no dialog, nothing written.
    f_->ckMostraTutteClassi->setChecked(true);
    // Clears the messages recorded so far, so the single one counted below comes from this drop.
    risposte().azzera();
    // F1 has a row here only because all classes are shown. Its class is CF, while TORN is linked
    // to CT alone.
    EXPECT_FALSE(f_->RilasciaBolla("B10", riga("F1"), 3));
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].testo, "Risorsa non adeguata per Lavorazione scelta");
    EXPECT_TRUE(allocazioni("F1").isEmpty());
}

TEST_F(TFormSchedulatoreAssistitoTest, OperatoreSullaBandaInAltoPropostoTurnoUno) {
    disponibilita("T1", lunedi_, 28800, 3);
    scegliClasse("CT");
    const QRect cella = f_->tvRisorse->visualRect(f_->ModelloRisorse()->index(riga("T1"), 2));
    // Two pixels below the top edge of the day cell, which falls in its first band, number 0.
    const QPoint sopra(cella.center().x(), cella.top() + 2);
    f_->AggiornaBersaglio(trascinaOperatore(1), riga("T1"), 2, sopra, cella);
    EXPECT_EQ(f_->Delegato()->bersaglio().tipo, TipoTrascinamento::Operatore);
    EXPECT_EQ(f_->Delegato()->bersaglio().banda, 0);
    EXPECT_TRUE(f_->windowTitle().startsWith("OperatoriSchedulatore - 2/0 Coords: ("));
    // Column 1 is not a day, so the target set by the previous call must be cleared, shown by
    // column -1.
    f_->AggiornaBersaglio(trascinaOperatore(1), riga("T1"), 1, sopra, cella);
    EXPECT_EQ(f_->Delegato()->bersaglio().colonna, -1);

    QString turno;
    // The dialog is cancelled, so its proposed shift is copied out before it closes. Band 0
    // proposes shift 1.
    conFinestraModale<TFormAssegnaOreOperatore>([&] { f_->Rilascia(trascinaOperatore(1), riga("T1"), 2, sopra.y(), cella); },
                                                [&](TFormAssegnaOreOperatore* d) {
                                                    turno = d->cbTurno->currentText();
                                                    d->btnAnnulla->click();
                                                });
    EXPECT_EQ(turno, "1");
    // A drop ends the drag even when its dialog is cancelled: the target is cleared and the window
    // title goes back to its normal text.
    EXPECT_EQ(f_->Delegato()->bersaglio().colonna, -1);
    EXPECT_EQ(f_->windowTitle(), "Schedulatore Assistito");
}

TEST_F(TFormSchedulatoreAssistitoTest, RimozioniDalleTreGriglie) {
    scegliClasse("CT");
    // One allocation lies on last Sunday, always in the past, and one on next Monday, always in
    // the future. Their ids tell them apart later.
    const int passata = allocazione("T1", lunedi_.addDays(-1), 3600);
    const int futura = allocazione("T1", lunedi_.addDays(7), 3600);
    operatore(futura, 1, 1, 3600);
    operatore(passata, 1, 1, 3600);
    // A past day is refused.
    f_->btnIndietro->click();
    // After one step back the board shows last week, so column 8 is the Sunday of the past
    // allocation.
    f_->tvRisorse->setCurrentIndex(f_->ModelloRisorse()->index(riga("T1"), 8));
    risposte().azzera();
    // The action is found by its object name, so a renamed action would give a null pointer here.
    f_->findChild<QAction*>("actRimuoviAllocazione")->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].testo, "Impossibile Eliminare Pianificazioni Passate");
    EXPECT_EQ(allocazioni("T1").size(), 2);

    // The operator's week: Monday to Sunday of the week shown.
    f_->ImpostaSettimana(lunedi_.addDays(-7));
    risposte().azzera();
    // The answer is queued before the call because the confirmation question is asked while the
    // removal runs.
    risposte().push(KvaMessageDialog::Si);
    // The text argument ends the question put to the user, while the two dates limit what is
    // removed. The period ends on last Sunday, so the operator's hours on the future allocation
    // must remain.
    f_->RimuoviAllocazioniOperatore(1, "della Settimana Totale", 3, lunedi_.addDays(-7), lunedi_.addDays(-1));
    EXPECT_EQ(risposte().richieste()[0].testo, "Rimuovere le allocazioni per l'operatore Rossi Mario della Settimana Totale?");
    EXPECT_EQ(db().scalar<int>("SELECT id_allocazione FROM allocazione_operatori_x_commessa"), futura);

    f_->CaricaBolle();
    f_->gridBolle->impostaRigaCorrente(0);
    // Removing by ticket leaves T1 with no allocation at all, although the single-day action above
    // refused the past day.
    risposte().push(KvaMessageDialog::Si);
    f_->RimuoviAllocazioneBolla();
    EXPECT_TRUE(allocazioni("T1").isEmpty());
}

TEST_F(TFormSchedulatoreAssistitoTest, GanttDellaCommessaSoloSuRichiesta) {
    disponibilita("T1", lunedi_.addDays(1), 28800);
    // Two allocations on the same day and phase must give one bar: 7200 + 3600 = 10800 seconds, so
    // the allocated part ends at 03:00.
    allocazione("T1", lunedi_.addDays(1), 7200);
    allocazione("T1", lunedi_.addDays(1), 3600);
    f_->CaricaBolle();
    // Loading the tickets draws no bars; they appear only after the action below is triggered on
    // the current ticket.
    EXPECT_TRUE(f_->Gantt()->Barre().isEmpty());
    f_->gridBolle->impostaRigaCorrente(0);
    f_->findChild<QAction*>("actAggiornaGanttPianificato")->trigger();
    ASSERT_EQ(f_->Gantt()->Barre().size(), 1);
    const auto& b = f_->Gantt()->Barre()[0];
    EXPECT_EQ(b.fase, 10);
    EXPECT_EQ(b.inizio, QDateTime(lunedi_.addDays(1), QTime(0, 0)));
    // Times on the bar count from midnight of the day, so 28800 available seconds end at 08:00,
    // whatever the real start of the shift.
    EXPECT_EQ(b.fineDisponibile, QDateTime(lunedi_.addDays(1), QTime(8, 0)));
    EXPECT_EQ(b.fineAllocato, QDateTime(lunedi_.addDays(1), QTime(3, 0)));
}

}  // namespace
