/*
 * Drives a frame that pairs four preset buttons with a start and an end date. The tests fix today
 * at 14 February 2024, click a preset and read the dates back, so the expected values don't depend
 * on the day of the run. A direction decides whether the standard presets look back or ahead, and
 * custom periods replace them until a direction is set again. Typing a date by hand clears the
 * chosen preset. One test leaves today unset and needs the database.
 */
#include "core/KvaEditData.h"
#include "core/controlli/PeriodiTemporali.h"
#include "core/controlli/TFrameIntervalloTemporale.h"
#include "support/DbTest.h"
#include "support/FusoDelClient.h"
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QStringList didascaliePulsanti(const TFrameIntervalloTemporale& f) {
    QStringList d;
    for (int i = 0; i < 4; ++i) d << f.Pulsante(i)->text();
    return d;
}

// 2024-02-14, a Wednesday of a leap year.
const QDate OggiProva(2024, 2, 14);

}  // namespace

TEST(FrameIntervalloTemporale, DidascalieComeLeVedeLUtente) {
    TFrameIntervalloTemporale f;
    EXPECT_EQ(f.gbIntervalloTemporale->title(), "Intervallo Temporale");
    EXPECT_EQ(didascaliePulsanti(f),
              QStringList({"Ultime 2 Setti.ne", "Ultimo Mese", "Ultimo Semestre", "Ultimo Anno"}));
    // Setting a direction rewrites the captions, even when they already say "Ultime": the first
    // one goes from "Setti.ne" to "Sett.ne", so the two expected lists differ.
    f.ImpostaDirezione(true);
    EXPECT_EQ(didascaliePulsanti(f),
              QStringList({"Ultime 2 Sett.ne", "Ultimo Mese", "Ultimo Semestre", "Ultimo Anno"}));
    f.ImpostaDirezione(false);
    EXPECT_EQ(didascaliePulsanti(f),
              QStringList({"Prossime 2 Sett.ne", "Prossimo Mese", "Prossimo Semestre", "Prossimo Anno"}));
    EXPECT_NE(f.findChild<QRadioButton*>("rgIntervalloTemporale3"), nullptr);
    EXPECT_NE(f.findChild<KvaEditData*>("edInizio"), nullptr);
    EXPECT_NE(f.findChild<KvaEditData*>("edFine"), nullptr);
}

TEST(FrameIntervalloTemporale, PulsantiStandardNelleDueDirezioni) {
    TFrameIntervalloTemporale f;
    f.ImpostaOggi(OggiProva);
    // Before any set-up the presets look ahead.
    f.Pulsante(2)->click();
    EXPECT_EQ(f.Inizio(), OggiProva);
    // 180 days from 14 February 2024 is 12 August 2024.
    EXPECT_EQ(f.Fine(), OggiProva.addDays(180));

    f.ImpostaDirezione(true);
    struct Caso { int pulsante; int codice; };
    // Looking back, button i stands for period code i + 2. The expected dates come from
    // periodi::Periodo itself, so this checks the mapping of buttons to codes and not the date
    // arithmetic.
    for (const Caso c : {Caso{0, 2}, {1, 3}, {2, 4}, {3, 5}}) {
        f.Pulsante(c.pulsante)->click();
        const auto atteso = periodi::Periodo(c.codice, OggiProva);
        EXPECT_EQ(f.Inizio(), atteso->inizio) << c.pulsante;
        EXPECT_EQ(f.Fine(), atteso->fine) << c.pulsante;
        EXPECT_EQ(f.PulsanteSelezionato(), c.pulsante);
    }
    f.ImpostaDirezione(false);
    f.Pulsante(0)->click();
    EXPECT_EQ(f.Inizio(), OggiProva);
    // The start stays at today while the two weeks count from the Monday, so the range spans 12
    // days and not 14.
    EXPECT_EQ(f.Fine(), QDate(2024, 2, 26));   // Monday 12 February + 14
}

// Without a day set the presets count from the database's today, also on a
// client whose clock is on another day than Rome's.
class FrameIntervalloTemporaleDb : public DbTest {};

TEST_F(FrameIntervalloTemporaleDb, ConOggiVeroIlTerzoPulsanteFuturoDa180Giorni) {
    const FusoDelClient client;
    // The two dates must differ here, or the test would pass even if the frame read the client's
    // clock.
    ASSERT_NE(QDate::currentDate(), client.oggiARoma());
    TFrameIntervalloTemporale f;
    f.ImpostaDirezione(false);
    f.Pulsante(2)->click();
    EXPECT_EQ(f.Inizio(), client.oggiARoma());
    EXPECT_EQ(f.Fine(), client.oggiARoma().addDays(180));
}

TEST(FrameIntervalloTemporale, PeriodiPersonalizzatiECodiceSconosciuto) {
    TFrameIntervalloTemporale f;
    f.ImpostaOggi(OggiProva);
    // Four period codes come first, then the four captions in the same order. Code 99 is one that
    // no period answers to.
    f.ImpostaPeriodiPersonalizzati(6, 1, 23, 99, "Ieri", "Ultima Settimana", "Mese", "Nulla");
    EXPECT_TRUE(f.Personalizzato());
    EXPECT_EQ(didascaliePulsanti(f), QStringList({"Ieri", "Ultima Settimana", "Mese", "Nulla"}));
    // This click comes before the one on code 99, so that there are known dates for the unknown
    // code to leave alone.
    f.Pulsante(2)->click();
    EXPECT_EQ(f.Inizio(), QDate(2024, 2, 1));
    EXPECT_EQ(f.Fine(), QDate(2024, 2, 29));
    f.Pulsante(3)->click();   // code 99: the dates stay
    EXPECT_EQ(f.Inizio(), QDate(2024, 2, 1));
    EXPECT_EQ(f.Fine(), QDate(2024, 2, 29));
    f.Pulsante(0)->click();
    // Code 6 runs from the day before to today, 13 to 14 February.
    EXPECT_EQ(f.Inizio(), QDate(2024, 2, 13));
    EXPECT_EQ(f.Fine(), OggiProva);

    // Back to the standard presets.
    f.ImpostaDirezione(true);
    // Setting a direction is what drops the custom periods, so button 3 is the standard year
    // again: 365 days back from 14 February 2024 is 14 February 2023.
    EXPECT_FALSE(f.Personalizzato());
    f.Pulsante(3)->click();
    EXPECT_EQ(f.Inizio(), OggiProva.addDays(-365));
}

TEST(FrameIntervalloTemporale, UnaDataDigitataTogliePreset) {
    TFrameIntervalloTemporale f;
    f.ImpostaOggi(OggiProva);
    // Qt gives keyboard focus to visible widgets, so the frame is shown before setFocus is called.
    f.show();
    f.Pulsante(1)->click();
    ASSERT_EQ(f.PulsanteSelezionato(), 1);

    // Passing through the box without typing leaves the preset.
    QLineEdit* inizio = f.edInizio->lineEdit();
    inizio->setFocus();
    // Emitted by hand to stand for leaving the box: the signal alone, with the date unchanged,
    // must not count as an edit.
    emit inizio->editingFinished();
    EXPECT_EQ(f.PulsanteSelezionato(), 1);

    QLineEdit* fine = f.edFine->lineEdit();
    fine->setFocus();
    fine->setCursorPosition(0);   // typing overwrites the mask from the start
    // Digits without separators, since the mask supplies those: day 01, month 03, year 2024.
    // Return then commits the text.
    QTest::keyClicks(fine, "01032024");
    QTest::keyClick(fine, Qt::Key_Return);
    EXPECT_EQ(f.Fine(), QDate(2024, 3, 1));
    // -1 means that no preset is chosen; the button itself must lose its mark too.
    EXPECT_EQ(f.PulsanteSelezionato(), -1);
    EXPECT_FALSE(f.Pulsante(1)->isChecked());

    // The buttons work again afterwards (looking ahead: no direction was set).
    f.Pulsante(1)->click();
    EXPECT_EQ(f.PulsanteSelezionato(), 1);
    EXPECT_EQ(f.Inizio(), OggiProva);
    // 31 days from 14 February 2024 is 16 March, as February has 29 days that year.
    EXPECT_EQ(f.Fine(), OggiProva.addDays(31));
}

TEST(FrameIntervalloTemporale, GiorniDelMese) {
    // The month comes first, then the year, which matters for February.
    EXPECT_EQ(TFrameIntervalloTemporale::GiorniDelMese(2, 2024), 29);
    EXPECT_EQ(TFrameIntervalloTemporale::GiorniDelMese(2, 2023), 28);
    EXPECT_EQ(TFrameIntervalloTemporale::GiorniDelMese(11, 2023), 30);
}
