/*
 * Checks editing the bill of materials of a simulated job order, through the dialog's buttons and
 * by calling the import directly. Each test starts from job order F900001 for one SUB, and the
 * number of its phases tells which bill it holds: 1 for SUB, 2 for ASS.
 */
#include "planning/simulazione/SimulazioneTestComune.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "planning/simulazione/TFormModificaDistintaPianificazione.h"
#include "production/RegistrazioniProduzione.h"
#include "support/FinestraModale.h"
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

class ModificaDistintaPianificazioneTest : public SimulazioneDbTest {
protected:
    void SetUp() override {
        SimulazioneDbTest::SetUp();
        // The registry is shared between tests, so the windows are registered only when they are
        // not there yet.
        if (!registroFinestre().haFinestra("TFormImportDistinta")) registraFinestreProduzione();
        Simulazione s(db());
        // The job order stays in the database after this local object is gone, and the tests work
        // on it. A failed assertion here keeps the test body from running.
        ASSERT_EQ(s.SimulaCreazioneCommesse("SUB", 0, Decimal(1), chiusura()), "FATTIBILE!");
    }
    int fasi() { return db().scalar<int>("SELECT count(*) FROM attivita_x_commessa WHERE codice_commessa = 'F900001'"); }
    using Simulazione = simulazione::Simulazione;
};

}  // namespace

// The dialog shows the job order's article and BOM; "Ripristina Distinta"
// copies the article revision's BOM again; "Prosegui" closes.
TEST_F(ModificaDistintaPianificazioneTest, RipristinaEProsegui) {
    TFormModificaDistintaPianificazione f;
    ASSERT_NE(f.frameDistinta(), nullptr);
    EXPECT_TRUE(f.btnImportaDistinta->isVisibleTo(&f));
    // With the phases gone, the final count of 1 can only come from the restore.
    db().exec("DELETE FROM attivita_x_commessa WHERE codice_commessa = 'F900001'");
    conFinestraModale<TFormModificaDistintaPianificazione>(
        [&] { f.ApriDistintaCommessa("F900001"); },
        [&](TFormModificaDistintaPianificazione* d) {
            EXPECT_EQ(d->editArticolo->text(), "SUB");
            EXPECT_EQ(d->editRevisione->value(), 0);
            d->btnRipristinaDistinta->click();
            d->btnProsegui->click();
        });
    EXPECT_EQ(fasi(), 1);
}

// "Importa Distinta..." answered No changes nothing; a refused import is
// rolled back silently.
TEST_F(ModificaDistintaPianificazioneTest, ImportaRifiutataONegata) {
    TFormModificaDistintaPianificazione f;
    f.CaricaDistintaCommessa("F900001");
    // The answer is queued before the click, because the question is asked while the click is
    // being handled.
    risposte().push(KvaMessageDialog::No);
    f.btnImportaDistinta->click();
    EXPECT_EQ(fasi(), 1);
    f.ImportaDistintaSuCommessa("SUB", 0, "NON_ESISTE");
    EXPECT_FALSE(db().inTransaction());
    // The import replaces the phases: ASS brings 10 and 20, and keeping SUB's own phase as well
    // would give 3.
    f.ImportaDistintaSuCommessa("ASS", 0, "F900001");
    EXPECT_EQ(fasi(), 2);
}
