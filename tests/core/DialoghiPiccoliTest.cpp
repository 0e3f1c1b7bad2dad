/*
 * Exercises the small modal dialogs: option and value choice, text input, a checkable list and a
 * chart. Scripted answers pushed into `risposte()` come back as if the user had given them, and
 * each request is recorded in `richieste()` so its kind, title and values can be compared. An
 * answer therefore has to be pushed before the call that consumes it. Other cases build a form
 * directly, or show the real window through `conDialogoVero`, and work it with mouse and keyboard.
 * The tests based on `DbTest` feed the list and the chart with rows from literal `VALUES` queries,
 * so they do not depend on stored data.
 */
#include "core/grafici/BarraGrafico.h"
#include "core/Dialoghi.h"
#include "core/controlli/TcxKvaCustomListView.h"
#include "core/forms/TFormGraphic.h"
#include "core/forms/TFormOpzioniDaScegliere.h"
#include "core/forms/TFormScelteListBoxCheck.h"
#include "core/forms/TKvaInputBoxForm.h"
#include "db/TzMacroQuery.h"
#include "support/DbTest.h"
#include "support/FinestraModale.h"
#include <QAbstractAxis>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QGroupBox>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Dialogs answered from the script, as in every window test.
class DialoghiPiccoli : public ::testing::Test {
protected:
    void SetUp() override {
        risposte().azzera();
        risposte().attiva(true);
        // This flag is global and `KvaInputBox` leaves it at the value of its last argument, so
        // without the reset one test's setting would carry over into the next.
        KvaInputBoxUnit::Maiuscolo = false;
    }
    void TearDown() override {
        risposte().attiva(false);
        risposte().azzera();
    }
};

// Runs a routine with the seam off, so it shows its real window modally, and
// hands the window to `azione`, which must close it.
template <class Finestra>
void conDialogoVero(const std::function<void()>& routine, const std::function<void(Finestra*)>& azione) {
    // The seam comes back on after the window closes, the state `SetUp` left, so one test can mix
    // real windows with scripted answers.
    risposte().attiva(false);
    conFinestraModale<Finestra>(routine, azione);
    risposte().attiva(true);
}

// Looks the button up by object name and gives null when there is none. Callers use the result
// directly, so the name passed must match exactly.
QPushButton* pulsante(QWidget* f, const char* nome) { return f->findChild<QPushButton*>(nome); }

// A radio button takes clicks on its circle and caption only, not across its whole width.
void cliccaOpzione(QRadioButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }

}  // namespace

// ---- SceltaOpzione / SceltaValore -------------------------------------------

TEST_F(DialoghiPiccoli, SceltaOpzioneChiedeAllaCucitura) {
    // The scripted answer is the zero-based index of the option, so 1 means "Fattura".
    risposte().push(1);
    EXPECT_EQ(SceltaOpzione("Stampa", "Bolla;Fattura"), 1);
    ASSERT_EQ(risposte().richieste().size(), 1);
    const RichiestaDialogo& r = risposte().richieste().first();
    EXPECT_EQ(r.genere, "scelta_opzione");
    EXPECT_EQ(r.titolo, "Stampa");
    EXPECT_EQ(r.valori.value("opzioni").toStringList(), QStringList({"Bolla", "Fattura"}));

    // An invalid `QVariant` is the scripted form of a cancelled dialog. An exhausted queue gives
    // the same -1, so an unscripted call cannot pass for a choice of option 0.
    risposte().push(QVariant());   // Annulla
    EXPECT_EQ(SceltaOpzione("Stampa", "Bolla;Fattura"), -1);
    EXPECT_EQ(SceltaOpzione("Stampa", "Bolla;Fattura"), -1);   // nothing scripted: Annulla
}

TEST_F(DialoghiPiccoli, FinestraOpzioniConLUltimaParteVuota) {
    TFormOpzioniDaScegliere f;
    EXPECT_EQ(f.windowTitle(), "Opzioni");
    EXPECT_EQ(f.size(), QSize(574, 215));
    EXPECT_EQ(f.RadioGroup1->title(), " Scegli tra queste Opzioni ");
    // The trailing separator counts: "Bolla;Fattura;" makes three options, and the one at index 2
    // has an empty caption. The first option starts checked.
    f.PreparaOpzioni("Cosa stampare", "Bolla;Fattura;");
    EXPECT_EQ(f.RadioGroup1->title(), "Cosa stampare");
    ASSERT_EQ(f.NumeroOpzioni(), 3);
    EXPECT_EQ(f.Opzione(2)->text(), "");
    EXPECT_TRUE(f.Opzione(0)->isChecked());
    // The form is not shown yet, so `isVisible()` would be false for every child and prove
    // nothing. `isVisibleTo` tells whether the widget would appear once the form does.
    EXPECT_FALSE(f.cbScelte->isVisibleTo(&f));
    EXPECT_FALSE(f.labelCombo->isVisibleTo(&f));

    f.show();
    cliccaOpzione(f.Opzione(1));
    QTest::mouseClick(pulsante(&f, "btnOK"), Qt::LeftButton);
    // The dialog's result code decides the outcome: accepted gives the index of the checked
    // option, rejected gives -1 whatever is checked.
    EXPECT_EQ(f.OpzioneScelta(f.result()), 1);

    f.show();
    QTest::mouseClick(pulsante(&f, "btnAnnulla"), Qt::LeftButton);
    EXPECT_EQ(f.OpzioneScelta(f.result()), -1);
    EXPECT_EQ(pulsante(&f, "btnOK")->size(), QSize(102, 30));
}

TEST_F(DialoghiPiccoli, SceltaOpzioneConLaFinestraVera) {
    // Starts at a value neither outcome produces, so a call that never assigned it would fail the
    // first check.
    int scelta = -2;
    conDialogoVero<TFormOpzioniDaScegliere>([&] { scelta = SceltaOpzione("Titolo", "Prima;Seconda"); },
                                            [](TFormOpzioniDaScegliere* f) {
        EXPECT_EQ(f->NumeroOpzioni(), 2);
        cliccaOpzione(f->Opzione(1));
        QTest::mouseClick(pulsante(f, "btnOK"), Qt::LeftButton);
    });
    EXPECT_EQ(scelta, 1);
    conDialogoVero<TFormOpzioniDaScegliere>([&] { scelta = SceltaOpzione("Titolo", "Prima;Seconda"); },
                                            [](TFormOpzioniDaScegliere* f) {
        QTest::mouseClick(pulsante(f, "btnAnnulla"), Qt::LeftButton);
    });
    EXPECT_EQ(scelta, -1);
}

TEST_F(DialoghiPiccoli, SceltaValoreInteriEAltro) {
    TFormOpzioniDaScegliere f;
    // The same form in its other mode: the values go into a combo box and no radio button is
    // created.
    f.PreparaValori("Copie", "Numero di copie", "5;tante;12");
    EXPECT_EQ(f.RadioGroup1->title(), "Copie");
    EXPECT_EQ(f.NumeroOpzioni(), 0);
    EXPECT_TRUE(f.cbScelte->isVisibleTo(&f));
    EXPECT_EQ(f.labelCombo->text(), "Numero di copie");
    EXPECT_EQ(f.cbScelte->currentText(), "5");
    EXPECT_FALSE(f.cbScelte->isEditable());
    // The value is the combo's current text read as an integer. With "5;tante;12" the three
    // positions give 5, -1 and 12, and a rejected dialog gives -1 even while "12" is selected. A
    // caller thus cannot tell a cancelled dialog from a text that is not a number.
    EXPECT_EQ(f.ValoreScelto(QDialog::Accepted), 5);
    f.cbScelte->setCurrentIndex(1);
    EXPECT_EQ(f.ValoreScelto(QDialog::Accepted), -1);   // not an integer
    f.cbScelte->setCurrentIndex(2);
    EXPECT_EQ(f.ValoreScelto(QDialog::Accepted), 12);
    EXPECT_EQ(f.ValoreScelto(QDialog::Rejected), -1);

    struct Caso { QVariant risposta; int atteso; };
    // The scripted answer may be text or a number. The 7 comes back as 7 although the list offers
    // only 5, "tante" and 12, so answers are not checked against the values offered.
    for (const Caso& c : {Caso{QString("12"), 12}, {QString("tante"), -1}, {7, 7}, {QVariant(), -1}}) {
        risposte().push(c.risposta);
        EXPECT_EQ(SceltaValore("Copie", "Numero di copie", "5;tante;12"), c.atteso);
    }
    // All four calls above send the same request, so looking at the first one is enough.
    const RichiestaDialogo& r = risposte().richieste().first();
    EXPECT_EQ(r.genere, "scelta_valore");
    EXPECT_EQ(r.testo, "Numero di copie");
    EXPECT_EQ(r.valori.value("valori").toStringList(), QStringList({"5", "tante", "12"}));
}

TEST(OpzioniDaScegliere, DividiTieneLUltimaParte) {
    // Every separator adds a part, even at the end: n separators give n + 1 parts, so ";" gives
    // two empty ones.
    EXPECT_EQ(opzioni::Dividi("a;b"), QStringList({"a", "b"}));
    EXPECT_EQ(opzioni::Dividi("a;b;"), QStringList({"a", "b", ""}));
    EXPECT_EQ(opzioni::Dividi(""), QStringList({""}));
    EXPECT_EQ(opzioni::Dividi(";"), QStringList({"", ""}));
    // The whole text has to be an integer: "3.5" is refused with -1, not cut to 3, while a
    // negative number such as "-3" passes unchanged.
    EXPECT_EQ(opzioni::ValoreIntero("-3"), -3);
    EXPECT_EQ(opzioni::ValoreIntero("3.5"), -1);
    EXPECT_EQ(opzioni::ValoreIntero(""), -1);
}

// ---- KvaInputBox -------------------------------------------------------------

TEST_F(DialoghiPiccoli, InputBoxMaiuscoloMentreSiScrive) {
    KvaInputBoxUnit::Maiuscolo = true;
    TKvaInputBoxForm f("Clonazione Articolo", "Inserire il Nuovo Codice Articolo", "ab");
    EXPECT_EQ(f.windowTitle(), "Clonazione Articolo");
    EXPECT_EQ(f.lblTestoInput->text(), "Inserire il Nuovo Codice Articolo");
    EXPECT_EQ(f.size(), QSize(417, 130));
    EXPECT_EQ(f.editInput->width(), 385);
    f.show();
    f.editInput->setFocus();
    // The cursor sits between "a" and "b", so typing "x" gives "AXB" with the cursor at 2.
    // `QLineEdit::setText` moves the cursor to the end, so the upper-casing has to leave it where
    // the user was typing; otherwise the next keys, "y1", would land after the "B" and give
    // "AXBY1".
    f.editInput->setCursorPosition(1);
    QTest::keyClicks(f.editInput, "x");
    EXPECT_EQ(f.editInput->text(), "AXB");   // at once, the whole text
    EXPECT_EQ(f.editInput->cursorPosition(), 2);
    QTest::keyClicks(f.editInput, "y1");
    EXPECT_EQ(f.editInput->text(), "AXY1B");
    EXPECT_EQ(f.editInput->cursorPosition(), 4);

    // Changing the flag while the form is open affects the very next key: "z" stays lower case and
    // the letters already there are untouched. The flag is therefore consulted during typing, not
    // only when the form is built.
    KvaInputBoxUnit::Maiuscolo = false;
    QTest::keyClicks(f.editInput, "z");
    EXPECT_EQ(f.editInput->text(), "AXY1zB");
    EXPECT_EQ(f.Risultato(QDialog::Accepted), "AXY1zB");
    EXPECT_EQ(f.Risultato(QDialog::Rejected), "KVACANCEL");
}

TEST_F(DialoghiPiccoli, KvaInputBoxConLaFinestraVera) {
    QString testo;
    // The last argument turns upper-casing on, so typing "abc" returns "ABC". The global flag is
    // still true after the window has closed.
    conDialogoVero<TKvaInputBoxForm>([&] { testo = KvaInputBox("Titolo", "Codice", "", true); },
                                     [](TKvaInputBoxForm* f) {
        QTest::keyClicks(f->editInput, "abc");
        QTest::mouseClick(pulsante(f, "btnOK"), Qt::LeftButton);
    });
    EXPECT_EQ(testo, "ABC");
    EXPECT_TRUE(KvaInputBoxUnit::Maiuscolo);
    // Cancelling returns the marker "KVACANCEL", not the default text still in the box, so a
    // caller must compare with the marker before using the result as a code.
    conDialogoVero<TKvaInputBoxForm>([&] { testo = KvaInputBox("Titolo", "Codice", "ART01", false); },
                                     [](TKvaInputBoxForm* f) {
        EXPECT_EQ(f->editInput->text(), "ART01");
        QTest::mouseClick(pulsante(f, "btnAnnulla"), Qt::LeftButton);
    });
    EXPECT_EQ(testo, "KVACANCEL");
}

TEST_F(DialoghiPiccoli, KvaInputBoxDallaCucitura) {
    risposte().push(QString("NUOVO"));
    EXPECT_EQ(KvaInputBox("Clonazione Articolo", "Inserire il Nuovo Codice Articolo", "ART01", true), "NUOVO");
    EXPECT_TRUE(KvaInputBoxUnit::Maiuscolo);
    const RichiestaDialogo& r = risposte().richieste().first();
    EXPECT_EQ(r.genere, "input_box");
    EXPECT_EQ(r.titolo, "Clonazione Articolo");
    EXPECT_EQ(r.testo, "Inserire il Nuovo Codice Articolo");
    EXPECT_EQ(r.valori.value("predefinito").toString(), "ART01");
    EXPECT_TRUE(r.valori.value("maiuscolo").toBool());

    risposte().push(QVariant());
    EXPECT_EQ(KvaInputBox("T", "E", "ART01", false), "KVACANCEL");   // cancelled with a default text
    EXPECT_FALSE(KvaInputBoxUnit::Maiuscolo);
    EXPECT_EQ(KvaInputBox("T", "E", "ART01", false), "KVACANCEL");   // nothing scripted
    // A variant holding a null string is still valid, unlike the empty `QVariant()` above. The two
    // must be told apart by validity: the first is a confirmed empty text, the second a cancelled
    // dialog.
    risposte().push(QString());
    EXPECT_EQ(KvaInputBox("T", "E", "ART01", false), "");            // OK on an emptied box
}

// ---- TFormScelteListBoxCheck --------------------------------------------------

TEST_F(DbTest, ScelteListBoxCheckCaricaEChiede) {
    TFormScelteListBoxCheck f(nullptr, &db());
    EXPECT_EQ(f.windowTitle(), "Scegli Elementi");
    EXPECT_EQ(f.size(), QSize(457, 433));
    EXPECT_EQ(pulsante(&f, "btnOK")->size(), QSize(121, 41));
    EXPECT_EQ(pulsante(&f, "btnAnnulla")->text(), "Annulla");

    // The first column supplies the code and the second the description. The flag says whether the
    // loaded rows start checked, and the map binds the named parameters: with `da` at 20, row 10
    // drops out and two rows remain. The `ORDER BY` fixes the positions the later checks rely on.
    f.CaricaScelte("SELECT fase, descrizione FROM (VALUES (10, 'Taglio'), (20, 'Piega'), (30, 'Saldatura'))"
                   " AS t(fase, descrizione) WHERE fase >= :da ORDER BY fase",
                   true, {{"da", 20}});
    ASSERT_EQ(f.lvScelte->topLevelItemCount(), 2);
    EXPECT_EQ(f.lvScelte->headerItem()->text(0), "Fase");
    EXPECT_EQ(f.lvScelte->headerItem()->text(1), "Attivita - Descrizione");
    EXPECT_EQ(f.lvScelte->CampoChiave(), "fase");
    EXPECT_EQ(f.ScelteSelezionate(), QStringList({"20", "30"}));
    // With both rows checked the condition is the always-true "0=0", so it can go into a `WHERE`
    // without restricting anything.
    EXPECT_EQ(f.lvScelte->CondizioneIn().testo(), "0=0");

    // The list is not emptied by a second load.
    f.CaricaScelte("SELECT 40, 'Verniciatura'", false);
    // The two rows of the first load plus this one make three. The new row is unchecked because
    // its load passed false.
    ASSERT_EQ(f.lvScelte->topLevelItemCount(), 3);
    EXPECT_FALSE(f.lvScelte->Selezionato(2));

    // A list as the answer confirms the dialog and replaces the checked set, so 20 loses its
    // check. The recorded request still shows 20 and 30, the state before the answer.
    risposte().push(QStringList({"30"}));
    EXPECT_EQ(f.MostraModale(), QDialog::Accepted);
    EXPECT_EQ(f.ScelteSelezionate(), QStringList({"30"}));
    const RichiestaDialogo& r = risposte().richieste().last();
    EXPECT_EQ(r.genere, "scelte_lista");
    EXPECT_EQ(r.titolo, "Scegli Elementi");
    EXPECT_EQ(r.valori.value("codici").toStringList(), QStringList({"20", "30", "40"}));
    EXPECT_EQ(r.valori.value("descrizioni").toStringList(), QStringList({"Piega", "Saldatura", "Verniciatura"}));
    EXPECT_EQ(r.valori.value("selezionati").toStringList(), QStringList({"20", "30"}));

    // The condition on the phases runs against the real table of phases.
    TzMacroQuery q(&db());
    // `%fasi` is a macro filled with a condition, not a bound value. Only 30 is checked now, so
    // one of the three rows matches; "0=0" would count 3. The condition still uses `fase`, the key
    // from the first load, although the second query did not name its columns.
    q.setSQL({"SELECT count(*) AS n FROM (VALUES (20), (30), (40)) AS t(fase) WHERE %fasi"});
    q.MacroByName("fasi").setValore(f.lvScelte->CondizioneIn());
    EXPECT_EQ(q.Open().at(0, "n").asInteger(), 1);

    risposte().push(QVariant());
    EXPECT_EQ(f.MostraModale(), QDialog::Rejected);
    // A bare result code confirms without touching the checks, so 30 is still the only one
    // selected.
    risposte().push(int(QDialog::Accepted));
    EXPECT_EQ(f.MostraModale(), QDialog::Accepted);
    EXPECT_EQ(f.ScelteSelezionate(), QStringList({"30"}));
}

TEST_F(DbTest, ScelteListBoxCheckColonneAllaMostra) {
    TFormScelteListBoxCheck f(nullptr, &db());
    f.CaricaScelte("SELECT 1, 'x'", false);
    f.show();
    EXPECT_EQ(f.lvScelte->columnWidth(0), 100);
    EXPECT_EQ(f.lvScelte->columnWidth(1), 300);
    f.hide();
}

TEST(ScelteListBoxCheck, UnaSolaIstanzaPerIlProgramma) {
    TFormScelteListBoxCheck* prima = FormScelteListBoxCheck();
    // Two null pointers would also compare equal, so this has to hold before the comparison means
    // anything.
    ASSERT_NE(prima, nullptr);
    EXPECT_EQ(FormScelteListBoxCheck(), prima);
}

// ---- TFormGraphic --------------------------------------------------------------

TEST_F(DbTest, GraficoSerieOrdinataConEtichette) {
    // The rows are out of X order on purpose. Sorted by X they become D (0, 1.0), A (1, 3.25) and
    // B (2, 5.5), while C drops out because its Y is NULL.
    RowSet righe = db().query(
        "SELECT * FROM (VALUES ('B', 2, 5.5), ('A', 1, 3.25), ('C', 3, NULL), ('D', 0, 1.0))"
        " AS t(etichetta, x, y)");
    TFormGraphic f;
    EXPECT_EQ(f.windowTitle(), "Form Grafico");
    EXPECT_EQ(f.size(), QSize(714, 483));
    EXPECT_EQ(f.Titolo(), "TDBChart");
    EXPECT_FALSE(f.DBChart1->chart()->legend()->isVisible());
    ASSERT_NE(f.ChartTool, nullptr);
    EXPECT_EQ(f.ChartTool->Vista(), f.DBChart1);
    EXPECT_EQ(f.DBChart1->rubberBand(), QChartView::RectangleRubberBand);
    EXPECT_EQ(pulsante(&f, "btnChiudi")->text(), "Chiudi");
    f.ImpostaTitolo("Grafico Andamento Acquisti ART01");
    EXPECT_EQ(f.DBChart1->chart()->title(), "Grafico Andamento Acquisti ART01");

    QLineSeries* s = f.AggiungiSerie(righe, "etichetta", "x", "y", false, false);
    ASSERT_EQ(s->count(), 3);   // the row without Y is left out
    EXPECT_EQ(s->at(0), QPointF(0, 1.0));
    EXPECT_EQ(s->at(1), QPointF(1, 3.25));
    EXPECT_EQ(s->at(2), QPointF(2, 5.5));
    // The labels follow the sorted points and skip the dropped row too, so label i always belongs
    // to point i.
    EXPECT_EQ(f.Etichette(0), QStringList({"D", "A", "B"}));
    EXPECT_EQ(f.AsseX()->labelsAngle(), -90);

    // A second series without labels shows its values.
    RowSet altre = db().query("SELECT * FROM (VALUES (1, 7)) AS t(x, y)");
    f.AggiungiSerie(altre, "", "x", "y", false, false);
    EXPECT_EQ(f.NumeroSerie(), 2);
    EXPECT_EQ(f.Etichette(1), QStringList({"7"}));

    // The chart returns accepted even for an invalid answer, whereas the checkable list turns the
    // same answer into a rejection.
    risposte().push(QVariant());
    EXPECT_EQ(f.MostraModale(), QDialog::Accepted);
    EXPECT_EQ(risposte().richieste().last().genere, "grafico");
    EXPECT_EQ(risposte().richieste().last().valori.value("serie").toInt(), 2);
}

TEST_F(DbTest, GraficoAsseDateOra) {
    RowSet righe = db().query(
        "SELECT * FROM (VALUES (DATE '2024-03-02', 10.5), (DATE '2024-01-15', 12.0)) AS t(data_ordine, prezzo)");
    TFormGraphic f;
    // With the fifth argument true the X axis holds dates. The March row comes first in the query,
    // but after sorting point 0 is 15 January and point 1 is 2 March with 10.5.
    QLineSeries* s = f.AggiungiSerie(righe, "", "data_ordine", "prezzo", true, false);
    ASSERT_NE(qobject_cast<QDateTimeAxis*>(f.AsseX()), nullptr);
    ASSERT_EQ(s->count(), 2);
    // A date is plotted as the milliseconds since the epoch of its local midnight. The chart
    // stores X as a floating-point number, which represents values of this size exactly.
    EXPECT_EQ(qint64(s->at(0).x()), QDate(2024, 1, 15).startOfDay().toMSecsSinceEpoch());
    EXPECT_EQ(s->at(1).y(), 10.5);
    auto* asse = qobject_cast<QDateTimeAxis*>(f.AsseX());
    // The bounds are inequalities because the axis may extend past the data; it only has to cover
    // the first and last dates.
    EXPECT_LE(asse->min(), QDate(2024, 1, 15).startOfDay());
    EXPECT_GE(asse->max(), QDate(2024, 3, 2).startOfDay());
}
