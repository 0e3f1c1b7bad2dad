#include "core/Schermo.h"
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDockWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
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

// A side panel that would like to be wide but can do with little.
class PannelloLargo : public QWidget {
public:
    QSize sizeHint() const override { return {500, 200}; }
    QSize minimumSizeHint() const override { return {120, 100}; }
};

// A main window whose content needs more room first grows within the screen,
// then its docks give way down to their own minimum; nothing scrolls sideways
// while room can be found.
TEST(AdattamentoSchermo, IDockCedonoSpazioAlContenuto) {
    const QRect area = areaSchermo();
    QMainWindow finestra;
    finestra.setCentralWidget(contenuto(QSize(area.width() - 180, 100)));
    auto* dock = new QDockWidget("Registro", &finestra);
    dock->setWidget(new PannelloLargo);
    finestra.addDockWidget(Qt::LeftDockWidgetArea, dock);
    finestra.resize(area.width() - 200, 400);
    mostra(finestra);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto* scorrimento = qobject_cast<QScrollArea*>(finestra.centralWidget());
    ASSERT_NE(scorrimento, nullptr);
    EXPECT_GT(finestra.width(), area.width() - 200);   // grown
    EXPECT_TRUE(nelloSchermo(finestra));
    EXPECT_GE(scorrimento->viewport()->width(), scorrimento->widget()->minimumSizeHint().width());
    EXPECT_LT(dock->width(), 500);
    EXPECT_GE(dock->width(), 120);
}

// Tabs that do not fit scroll, and a combo box with long entries asks for
// room for a few characters: neither widens its window.
TEST(AdattamentoSchermo, SchedeECombinazioniNonAllarganoLaFinestra) {
    QDialog finestra;
    auto* schede = new QTabWidget(&finestra);
    for (int i = 0; i < 30; ++i) schede->addTab(new QWidget, QString("Scheda con un titolo lungo %1").arg(i));
    auto* combo = new QComboBox(&finestra);
    combo->addItem(QString(300, u'x'));
    auto* colonna = new QVBoxLayout(&finestra);
    colonna->addWidget(schede);
    colonna->addWidget(combo);
    mostra(finestra);
    EXPECT_TRUE(schede->usesScrollButtons());
    EXPECT_LT(finestra.minimumSizeHint().width(), 400);
    EXPECT_LT(combo->minimumWidth(), combo->fontMetrics().horizontalAdvance(QString(40, u'x')));
    EXPECT_EQ(combo->itemText(0).size(), 300);
}

// With the program's main window across the top of the screen, every other
// window opens below its menu bar and top toolbar, still inside the screen:
// one that asked for more, one placed over the menu, one that opens
// maximised (which would cover the menu), and a dialog.
TEST(AdattamentoSchermo, LeFinestreSiApronoSottoIlMenuDellaFinestraPrincipale) {
    const QRect area = areaSchermo();
    QMainWindow principale;
    principale.setProperty(schermo::FinestraDelProgramma, true);
    principale.menuBar()->addMenu("&Avvio");
    QToolBar* barra = principale.addToolBar("Comandi");
    barra->addAction("Login");
    principale.setGeometry(QRect(area.topLeft(), QSize(area.width(), area.height() / 3)));
    mostra(principale);
    QRect libera = area;
    libera.setTop(barra->mapToGlobal(QPoint(0, barra->height())).y());
    ASSERT_GT(libera.top(), principale.menuBar()->mapToGlobal(QPoint(0, 0)).y());

    QMainWindow grande;
    grande.setCentralWidget(contenuto(QSize(200, 100)));
    grande.resize(area.size() + QSize(100, 100));
    QMainWindow sulMenu;
    sulMenu.setCentralWidget(contenuto(QSize(200, 100)));
    sulMenu.setGeometry(QRect(area.topLeft(), QSize(area.width(), 300)));
    QMainWindow ingrandita;
    ingrandita.setCentralWidget(contenuto(QSize(200, 100)));
    QDialog dialogo;
    (new QVBoxLayout(&dialogo))->addWidget(contenuto(QSize(200, area.height())));
    for (QWidget* w : std::initializer_list<QWidget*>{&grande, &sulMenu, &ingrandita, &dialogo}) {
        if (w == &ingrandita) w->showMaximized();
        mostra(*w);
        QCoreApplication::processEvents();
        EXPECT_TRUE(libera.contains(w->frameGeometry())) << w->frameGeometry().y() << " < " << libera.top();
        EXPECT_FALSE(w->isMaximized());
    }
    EXPECT_EQ(ingrandita.frameGeometry().size(), libera.size());
    // The main window itself keeps its place.
    EXPECT_EQ(principale.frameGeometry().topLeft(), area.topLeft());
}

// A question that names no window is centred on the window the user acted
// in, not on the active one (without a window manager a click does not make
// a window active).
TEST(AdattamentoSchermo, DomandaSenzaGenitoreAlCentroDellaFinestraInUso) {
    const QRect area = areaSchermo();
    QWidget altra;
    altra.setGeometry(QRect(area.topLeft() + QPoint(20, 20), QSize(300, 200)));
    QWidget inUso;
    auto* pulsante = new QPushButton("Elabora", &inUso);
    inUso.setGeometry(QRect(area.topLeft() + QPoint(area.width() / 2, area.height() / 3), QSize(400, 300)));
    mostra(inUso);
    mostra(altra);
    altra.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&altra));
    QTest::mouseClick(pulsante, Qt::LeftButton);
    ASSERT_EQ(QApplication::activeWindow(), &altra);
    QDialog domanda;
    (new QVBoxLayout(&domanda))->addWidget(new QLabel("Inserire Codice Cliente"));
    mostra(domanda);
    const QPoint scarto = domanda.frameGeometry().center() - inUso.frameGeometry().center();
    EXPECT_LE(scarto.manhattanLength(), 2) << scarto.x() << "," << scarto.y();
}
