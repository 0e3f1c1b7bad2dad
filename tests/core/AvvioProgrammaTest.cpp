// What the application object fixes for the whole process at start-up: the
// local time is the session's zone whatever the machine's, and dates, numbers
// and Qt's own dialogs are Italian.
#include "core/KvaEditData.h"
#include "core/LegameCampi.h"
#include "core/grid/Formati.h"
#include "db/RowSet.h"
#include "support/DbTest.h"
#include "support/ProcessoFiglio.h"
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Passes in any zone of the machine; FusoDellaMacchina runs it in two.
class FusoDellaSessione : public DbTest {};
}  // namespace

TEST_F(FusoDellaSessione, DataDigitataEOraDelClientComeSulServer) {
    db().exec("CREATE TABLE pianificazione (id integer PRIMARY KEY, inizio_previsto timestamp, scritto timestamp)");
    db().exec("INSERT INTO pianificazione (id) VALUES (1)");
    RowSet righe = db().query("SELECT * FROM pianificazione");
    LegameCampi legami;
    legami.impostaRowSet(&righe);
    KvaEditData inizio;
    legami.data(&inizio, "inizio_previsto");
    legami.carica();
    inizio.lineEdit()->selectAll();
    QTest::keyClicks(inizio.lineEdit(), "18/12/2026");
    ASSERT_TRUE(legami.confermaEditorAttivo());
    const QDateTime adesso = QDateTime::currentDateTime();
    righe.setValue(0, "scritto", adesso);
    righe.applyUpdates(db(), UpdateSql{"",
                                       "UPDATE pianificazione SET inizio_previsto = :inizio_previsto,"
                                       " scritto = :scritto WHERE id = :OLD_id",
                                       ""});
    righe.commitUpdates();

    EXPECT_EQ(db().scalar<QString>("SELECT inizio_previsto::text FROM pianificazione").toStdString(),
              "2026-12-18 00:00:00");
    // The time the client writes is the server's local time, and the client
    // shows it as the server has it.
    EXPECT_TRUE(db().scalar<bool>("SELECT abs(extract(epoch FROM scritto - localtimestamp)) < 60 FROM pianificazione"));
    EXPECT_EQ(formati::formatta(adesso, TipoDato::DataOra).toStdString(),
              db().scalar<QString>("SELECT to_char(scritto, 'DD/MM/YYYY HH24:MI:SS') FROM pianificazione")
                  .toStdString());
}

TEST(FusoDellaMacchina, NonSpostaDateNeOre) {
    for (const char* fuso : {"UTC", "America/New_York"}) {
        QProcessEnvironment ambiente;
        ambiente.insert("TZ", fuso);
        const EsitoProcessoFiglio esito = eseguiTestInProcessoFiglio("FusoDellaSessione.*", ambiente);
        EXPECT_TRUE(esito.riuscito()) << fuso << "\n" << esito.uscita.toStdString();
    }
}

TEST(LinguaItaliana, DateNumeriEDialoghiDiQt) {
    const QDateTimeEdit dataOra(QDateTime(QDate(2026, 12, 18), QTime(3, 13, 22)));
    EXPECT_EQ(dataOra.text().toStdString(), "18/12/26 03:13");
    QDoubleSpinBox importo;
    importo.setDecimals(2);
    EXPECT_EQ(importo.text().toStdString(), "0,00");

    const QDialogButtonBox pulsanti(QDialogButtonBox::Open | QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    EXPECT_EQ(pulsanti.button(QDialogButtonBox::Open)->text().toStdString(), "Apri");
    EXPECT_EQ(pulsanti.button(QDialogButtonBox::Save)->text().toStdString(), "Salva");
    EXPECT_EQ(pulsanti.button(QDialogButtonBox::Cancel)->text().toStdString(), "Annulla");

    QFileDialog scelta;
    scelta.setOption(QFileDialog::DontUseNativeDialog);
    EXPECT_EQ(scelta.findChild<QLabel*>("lookInLabel")->text().toStdString(), "Cerca in:");
}
