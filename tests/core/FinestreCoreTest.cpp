/*
 * Checks two small windows through their child widgets, found by object name, as a user would see
 * them. The progress window is driven directly by its show, advance and hide calls and needs no
 * database. The printer driver dialog reads a table that the fixture creates first, so rows must
 * be inserted before the dialog is built; choosing a location then decides which drivers the
 * second grid offers.
 */
#include "core/forms/TFormDriverStampaDisponibili.h"
#include "core/forms/TFormProgress.h"
#include "support/DbTest.h"
#include <QAbstractItemModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

TEST(TFormProgress, MostraAvanzaNascondi) {
    TFormProgress p;
    EXPECT_EQ(p.windowTitle(), "Attendi");
    auto* barra = p.findChild<QProgressBar*>("ProgressBar1");
    ASSERT_NE(barra, nullptr);
    EXPECT_EQ(barra->minimum(), 0);
    EXPECT_EQ(barra->maximum(), 100);

    p.Mostra("DB UPGRADE");
    EXPECT_TRUE(p.isVisible());
    EXPECT_FALSE(p.isModal());
    EXPECT_EQ(p.findChild<QLabel*>("lblProgress")->text(), "DB UPGRADE");
    EXPECT_EQ(barra->value(), 0);
    p.Avanza("Apply Version: 0.0.388", 100);
    EXPECT_EQ(barra->value(), 100);
    EXPECT_EQ(p.Testo(), "Apply Version: 0.0.388");
    p.Mostra("Download Kanvatra Setup...");
    EXPECT_EQ(barra->value(), 0);   // starts again
    p.Nascondi();
    EXPECT_FALSE(p.isVisible());
}

namespace {
class DriverStampaTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().exec("CREATE TABLE IF NOT EXISTS lista_driver_spooler_temp (locazione_spooler text, driver_stampa text)");
    }
    // Reads the first column from the view's current model at each call, so the same pointer gives
    // the new rows after a selection changes them.
    static QStringList colonna(const QTableView* v) {
        QStringList valori;
        for (int r = 0; r < v->model()->rowCount(); ++r) valori << v->model()->index(r, 0).data().toString();
        return valori;
    }
};
}  // namespace

TEST_F(DriverStampaTest, TabellaVuotaDueGriglieVuote) {
    TFormDriverStampaDisponibili f;
    f.show();
    EXPECT_EQ(f.windowTitle(), "Driver Stampa Disponibili");
    EXPECT_TRUE(colonna(f.findChild<QTableView*>("gridLocazioni")).isEmpty());
    EXPECT_TRUE(colonna(f.findChild<QTableView*>("gridDriver")).isEmpty());
    EXPECT_EQ(f.DriverSelezionato(), "");
}

TEST_F(DriverStampaTest, IDriverSeguonoLaLocazioneScelta) {
    // Inserted out of order on purpose: both grids must sort by themselves.
    db().exec("INSERT INTO lista_driver_spooler_temp (locazione_spooler, driver_stampa) VALUES ('Ufficio', 'Zebra'), ('Magazzino', 'Laser B'),"
              " ('Ufficio', 'Laser A'), ('Magazzino', 'Laser A')");
    TFormDriverStampaDisponibili f;
    f.show();
    auto* locazioni = f.findChild<QTableView*>("gridLocazioni");
    auto* driver = f.findChild<QTableView*>("gridDriver");
    EXPECT_EQ(colonna(locazioni), (QStringList{"Magazzino", "Ufficio"}));
    // Nothing has been picked yet, and the drivers are those of Magazzino, the first location;
    // Zebra, which only Ufficio has, is absent.
    EXPECT_EQ(colonna(driver), (QStringList{"Laser A", "Laser B"}));
    // Row 1 is Ufficio, so the driver grid must now swap Laser B for Zebra.
    locazioni->setCurrentIndex(locazioni->model()->index(1, 0));
    EXPECT_EQ(colonna(driver), (QStringList{"Laser A", "Zebra"}));
    driver->setCurrentIndex(driver->model()->index(1, 0));
    EXPECT_EQ(f.LocazioneSelezionata(), "Ufficio");
    EXPECT_EQ(f.DriverSelezionato(), "Zebra");

    f.findChild<QPushButton*>("btnOk")->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    // Accepting hid the dialog, so it is shown again before the other button is tried.
    f.show();
    f.findChild<QPushButton*>("btnAnnulla")->click();
    EXPECT_EQ(f.result(), TFormDriverStampaDisponibili::Abbandona);
}
