#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

// What the application does to every window it shows (schermo::adattaFinestra).
namespace {

QRect areaSchermo() { return QGuiApplication::primaryScreen()->availableGeometry(); }

QWidget* contenuto(QSize minimo) {
    auto* w = new QLabel("Contenuto");
    w->setMinimumSize(minimo);
    return w;
}

void mostra(QWidget& finestra) {
    finestra.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&finestra));
}

bool nelloSchermo(const QWidget& finestra) {
    const QSize minimo = finestra.minimumSize().expandedTo(finestra.minimumSizeHint());
    const QMargins cornice = finestra.windowHandle()->frameMargins();
    return areaSchermo().contains(finestra.frameGeometry()) &&
           areaSchermo().size().expandedTo(minimo.grownBy(cornice)) == areaSchermo().size();
}

}  // namespace

TEST(AdattamentoSchermo, FinestraPrincipaleTroppoGrandeScorreESiMassimizza) {
    const QSize oltre = areaSchermo().size() + QSize(400, 300);
    QMainWindow finestra;
    QWidget* centrale = contenuto(oltre);
    finestra.setCentralWidget(centrale);
    finestra.resize(oltre);
    mostra(finestra);
    EXPECT_TRUE(nelloSchermo(finestra));
    EXPECT_TRUE(finestra.isMaximized());
    auto* scorrimento = qobject_cast<QScrollArea*>(finestra.centralWidget());
    ASSERT_NE(scorrimento, nullptr);
    EXPECT_EQ(scorrimento->widget(), centrale);
}

TEST(AdattamentoSchermo, DialogoAltoScorre_DialogoPiccoloNonCambia) {
    QDialog alto;
    auto* layout = new QVBoxLayout(&alto);
    QWidget* campi = contenuto(QSize(300, areaSchermo().height() + 200));
    layout->addWidget(campi);
    mostra(alto);
    EXPECT_TRUE(nelloSchermo(alto));
    EXPECT_NE(alto.findChild<QScrollArea*>(), nullptr);
    EXPECT_EQ(campi->window(), &alto);

    QDialog piccolo;
    (new QVBoxLayout(&piccolo))->addWidget(contenuto(QSize(200, 100)));
    mostra(piccolo);
    EXPECT_EQ(piccolo.findChild<QScrollArea*>(), nullptr);
    EXPECT_FALSE(piccolo.isMaximized());
}

TEST(AdattamentoSchermo, FinestraCheEsceDalloSchermoVieneSpostataDentro) {
    QDialog finestra;
    (new QVBoxLayout(&finestra))->addWidget(contenuto(QSize(300, 200)));
    finestra.resize(400, 300);
    finestra.move(areaSchermo().right() - 100, areaSchermo().bottom() - 50);
    mostra(finestra);
    EXPECT_TRUE(nelloSchermo(finestra));
    EXPECT_EQ(finestra.size(), QSize(400, 300));
}
