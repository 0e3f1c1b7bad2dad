/*
 * Drives two attachment dialogs through their own widgets: clicks and keys go in, widget state and
 * row counts come out. Whatever a nested dialog would return is queued in risposte() before the
 * click that needs it. That queue is shared state, so the first test clears it at both ends. The
 * second test runs on a fixture that stores three documents, which is why an unfiltered list has
 * three rows.
 */
#include "core/Dialoghi.h"
#include "core/allegati/TFormAllegatiEsterni.h"
#include "core/allegati/TFormCollegamentoAdAllegato.h"
#include "core/grid/KvaGriglia.h"
#include "support/DbTest.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(FormAllegatiEsterni, DirezioniEscluseESfogliaLasciaApertoIlDialogo) {
    risposte().attiva(true);
    risposte().azzera();
    TFormAllegatiEsterni f;
    f.show();
    auto* entrata = f.findChild<QCheckBox*>("CBProvenienzaEntrata");
    auto* uscita = f.findChild<QCheckBox*>("CBProvenienzaUscita");
    // The two boxes exclude each other, yet both may be off: clicking uscita clears entrata, and a
    // second click on uscita leaves neither set.
    QTest::mouseClick(entrata, Qt::LeftButton);
    QTest::mouseClick(uscita, Qt::LeftButton);
    EXPECT_FALSE(entrata->isChecked());
    EXPECT_TRUE(uscita->isChecked());
    QTest::mouseClick(uscita, Qt::LeftButton);
    EXPECT_FALSE(entrata->isChecked() || uscita->isChecked());

    // Stands in for the file picker's selection. Browsing only fills the field; a result still at
    // 0 shows that the dialog was not closed.
    risposte().push(QStringList{"/home/mario/disegno.pdf"});
    f.findChild<QPushButton*>("btnBrowse")->click();
    EXPECT_EQ(f.findChild<QLineEdit*>("EditFile")->text(), "/home/mario/disegno.pdf");
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.result(), 0);

    f.imposta({"a.pdf", "Titolo", false, false}, true);
    EXPECT_TRUE(f.findChild<QLineEdit*>("EditFile")->isReadOnly());
    EXPECT_FALSE(f.findChild<QPushButton*>("btnBrowse")->isEnabled());
    risposte().azzera();
}

class CollegamentoTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().execScript("INSERT INTO documentazione_file (nome_file, titolo_documento) VALUES"
                        " ('l''offerta.pdf', 'Offerta'), ('disegno.dxf', 'Disegno'), ('foto.jpg', 'Foto')");
    }
};

TEST_F(CollegamentoTest, RicercaUnaVoltaDopoLaPausaEConApici) {
    TFormCollegamentoAdAllegato f(db());
    f.show();
    EXPECT_EQ(f.documenti().rowCount(), 3);
    auto* nome = f.findChild<QLineEdit*>("edFiltroNomeFile");
    QTest::keyClicks(nome, "l'of");
    EXPECT_TRUE(f.timerFiltro()->isActive());
    EXPECT_EQ(f.timerFiltro()->interval(), 1000);
    EXPECT_EQ(f.documenti().rowCount(), 3) << "not after every key";
    // Polls for at most 60 × 50 ms = 3 s, well beyond the 1000 ms interval, and leaves as soon as
    // the timer stops.
    for (int i = 0; i < 60 && f.timerFiltro()->isActive(); ++i) QTest::qWait(50);
    EXPECT_FALSE(f.timerFiltro()->isActive());
    ASSERT_EQ(f.documenti().rowCount(), 1);
    EXPECT_EQ(f.documenti().at(0, "nome_file").asString(), "l'offerta.pdf");
    EXPECT_TRUE(f.idScelto().has_value());

    // Calling Filtra directly searches at once, without the timer. With no rows left, the add
    // button must neither accept the dialog nor yield an id.
    f.findChild<QLineEdit*>("edFiltroTitoloDocumento")->setText("nessuno");
    f.Filtra();
    EXPECT_EQ(f.documenti().rowCount(), 0);
    f.findChild<QPushButton*>("btnAggiungiAllegato")->click();
    EXPECT_FALSE(f.idScelto().has_value());
    EXPECT_NE(f.result(), QDialog::Accepted);
}

}  // namespace
