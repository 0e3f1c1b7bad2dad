/*
 * Tests the window that shows a machine's availability and allocated time over a year, with its
 * tree of classes and machines. Rows go in through the fixture, a tree item or PosizionaSuRisorsa
 * picks the machine, and the month panels are then read day by day. The class test follows the
 * path through the dialog to the rows stored for each machine. The last test creates the window by
 * name through the window registry, which it must empty again afterwards.
 */
#include "core/RegistroFinestre.h"
#include "planning/scheduling/RegistrazioniScheduling.h"
#include "planning/scheduling/SchedulingFixture.h"
#include "planning/scheduling/TFormAllocazioneDisponibilitaRisorse.h"
#include "planning/scheduling/TFormAssegnaDisponibilita.h"
#include "planning/scheduling/TNewKvaCalendar.h"
#include "support/FinestraModale.h"
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class TFormAllocazioneDisponibilitaRisorseTest : public SchedulingDbTest {
protected:
    // Finds a tree item by its exact description at any depth, taking the first match, or returns
    // null. Looking it up on each use means no item pointer is kept across a reload of the tree.
    QTreeWidgetItem* nodo(const QString& testo) {
        const auto trovati = f_->tvRisorse->findItems(testo, Qt::MatchExactly | Qt::MatchRecursive);
        return trovati.isEmpty() ? nullptr : trovati.first();
    }
    void SetUp() override {
        SchedulingDbTest::SetUp();
        // The window comes after the plant rows: the class test finds "Torni" in the tree without
        // calling CaricaAlbero itself.
        f_ = std::make_unique<TFormAllocazioneDisponibilitaRisorse>();
    }
    void TearDown() override {
        // The window goes before the base class tears down the database, the reverse of SetUp.
        f_.reset();
        SchedulingDbTest::TearDown();
    }
    std::unique_ptr<TFormAllocazioneDisponibilitaRisorse> f_;
};

TEST_F(TFormAllocazioneDisponibilitaRisorseTest, AlberoEAnnoDellaRisorsa) {
    // X1 has no row in the machine-class table, and it is added after the window was built, so the
    // tree has to be loaded again to show it.
    db().exec("INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica)"
              " VALUES ('X1', 'Senza classe')");
    f_->CaricaAlbero();
    // These two checks stop the test on a missing item, since the lines after them dereference it.
    ASSERT_NE(nodo("NON ASSEGNATA"), nullptr);
    ASSERT_NE(nodo("Senza classe"), nullptr);
    EXPECT_EQ(nodo("Senza classe")->parent(), nodo("NON ASSEGNATA"));
    EXPECT_EQ(nodo("Torni")->childCount(), 2);
    EXPECT_EQ(nodo("Tornio 1")->parent(), nodo("Torni"));
    // The item's data carries the codes T1 and CT, while its visible text is the description that
    // nodo searches.
    EXPECT_EQ(nodo("Tornio 1")->data(0, TFormAllocazioneDisponibilitaRisorse::RuoloRiferimento).toString(), "CT1.CCT");

    // No year is set on the window before the first checks, so the rows go into the current one.
    const int anno = QDate::currentDate().year();
    // The day is overloaded on purpose: 28800 seconds available against 36000 allocated. Both
    // figures must come through whole, with the allocated time not cut to the available time.
    disponibilita("T1", QDate(anno, 2, 10), 8 * 3600);
    allocazione("T1", QDate(anno, 2, 10), 10 * 3600);
    allocazione("T1", QDate(anno, 5, 4), 3600);   // no availability row: still shown
    f_->PosizionaSuRisorsa("T1");
    EXPECT_EQ(f_->RisorsaMostrata(), "T1");
    EXPECT_EQ(f_->Mese(2)->SecondiDisponibili(10), 8 * 3600);
    EXPECT_EQ(f_->Mese(2)->SecondiOccupati(10), 10 * 3600);
    EXPECT_EQ(f_->Mese(5)->SecondiOccupati(4), 3600);

    // A class node keeps the last machine on show.
    f_->tvRisorse->setCurrentItem(nodo("Frese"));
    EXPECT_EQ(f_->Mese(2)->SecondiDisponibili(10), 8 * 3600);
    // Another year reloads and lays out that year.
    f_->tvRisorse->setCurrentItem(nodo("Tornio 1"));
    f_->editAnno->setValue(anno + 1);
    // T1 has no rows in the following year, so 0 shows that the earlier 28800 did not stay on the
    // panel.
    EXPECT_EQ(f_->Mese(2)->SecondiDisponibili(10), 0);
    EXPECT_EQ(f_->Mese(2)->Anno(), anno + 1);

    // The filter ignores case, as "fresa" finds "Fresa 1". The class "Torni" stays visible
    // although its machine "Tornio 1" is hidden.
    f_->Filtra("fresa");
    EXPECT_TRUE(nodo("Tornio 1")->isHidden());
    EXPECT_FALSE(nodo("Fresa 1")->isHidden());
    EXPECT_FALSE(nodo("Torni")->isHidden());
    f_->Filtra("");
    EXPECT_FALSE(nodo("Tornio 1")->isHidden());
}

TEST_F(TFormAllocazioneDisponibilitaRisorseTest, DisponibilitaDiUnaClasseDalDialogo) {
    const int anno = QDate::currentDate().year();
    f_->tvRisorse->setCurrentItem(nodo("Torni"));
    // The first function opens the dialog and the second works on it while it is open, so the
    // stored rows can be checked once this call returns.
    conFinestraModale<TFormAssegnaDisponibilita>([&] { f_->ModificaDisponibilita(); },
                                                 [&](TFormAssegnaDisponibilita* d) {
                                                     EXPECT_EQ(d->lblRisorsa->text(), "Classe Risorse: CCT");
                                                     EXPECT_EQ(d->Dal(), QDate(anno, 1, 1));
                                                     EXPECT_EQ(d->Al(), QDate(anno, 12, 31));
                                                     d->editAl->setDate(QDate(anno, 1, 31));
                                                     // The hours go up and then down to show that the
                                                     // proposed shifts follow the latest value: 9 gives
                                                     // 2, 17 gives 3 and 8 comes back to 1.
                                                     for (int h : {9, 17, 8}) d->editAssegnaOre->setValue(h);
                                                     EXPECT_EQ(d->editTurni->value(), 1);
                                                     // Boxes 5 and 6 are Saturday and Sunday, counting
                                                     // from Monday as 0. The query below finds no row on
                                                     // ISO weekdays 6 and 7.
                                                     d->ckGiorni[5]->setChecked(false);
                                                     d->ckGiorni[6]->setChecked(false);
                                                     d->btnOk->click();
                                                 });
    const RowSet r = db().query("SELECT count(*), min(secondi_disponibilita), max(secondi_disponibilita),"
                                " count(DISTINCT codice_risorsa_tecnologica),"
                                " count(*) FILTER (WHERE extract(isodow FROM data_calendario) > 5)"
                                " FROM disponibilita_risorse_tecnologiche");
    // Counts January's weekdays for the current year, 21 to 23 of them. The class holds two
    // machines, so the dialog must have written 42 to 46 rows.
    int feriali = 0;
    for (QDate d(anno, 1, 1); d.month() == 1; d = d.addDays(1)) feriali += d.dayOfWeek() <= 5;
    EXPECT_EQ(r.value(0, 0).toInt(), 2 * feriali);
    EXPECT_EQ(r.value(0, 1).toInt(), 28800);
    EXPECT_EQ(r.value(0, 3).toInt(), 2);
    EXPECT_EQ(r.value(0, 4).toInt(), 0);

    // The dialog proposes shifts from the hours and keeps them for the next use.
    TFormAssegnaDisponibilita* d = FormAssegnaDisponibilita();
    d->editAssegnaOre->setValue(9);
    EXPECT_EQ(d->Turni(), 2);
    d->editAssegnaOre->setValue(17);
    EXPECT_EQ(d->Turni(), 3);
    // Prepara changes the target and the period but leaves the 17 hours entered just before, while
    // the Sunday box comes out ticked.
    d->Prepara(1, "T1", QDate(anno, 3, 1), QDate(anno, 3, 1));
    EXPECT_EQ(d->lblRisorsa->text(), "Risorsa: T1");
    EXPECT_EQ(d->AssegnaOre(), 17);
    EXPECT_TRUE(d->ckGiorni[6]->isChecked());
}

TEST_F(TFormAllocazioneDisponibilitaRisorseTest, RegistrataEPosizionabileDalloSchedulatore) {
    registraFinestreScheduling();
    // The window has no parent, so the test owns it and deletes it below.
    QWidget* w = registroFinestre().crea("TFormAllocazioneDisponibilitaRisorse", nullptr);
    ASSERT_NE(w, nullptr);
    // The call goes by method name and argument type at run time. Renaming PosizionaSuRisorsa or
    // hiding it from Qt's meta-object system would still compile and would fail only here.
    EXPECT_TRUE(QMetaObject::invokeMethod(w, "PosizionaSuRisorsa", Q_ARG(QString, "T2")));
    EXPECT_EQ(static_cast<TFormAllocazioneDisponibilitaRisorse*>(w)->RisorsaMostrata(), "T2");
    EXPECT_TRUE(registroFinestre().haFinestra("TFormSchedulatoreAssistito"));
    delete w;
    // The registry outlives this test, so the registrations are removed to keep them from reaching
    // others.
    registroFinestre().azzera();
}

}  // namespace
