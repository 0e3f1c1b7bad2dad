/*
 * Builds the main window's shell: caption, starting size, a menu whose single entry closes the
 * window, and a status bar with a fixed message.
 */
#include "core/TFormPrincipale.h"
#include <QMenuBar>
#include <QStatusBar>

TFormPrincipale::TFormPrincipale(QWidget* parent) : QMainWindow(parent) {
    setObjectName("FormPrincipale");
    setWindowTitle("Kanvatra One");
    resize(1024, 700);
    QMenu* avvio = menuBar()->addMenu("&Avvio");
    avvio->setObjectName("menuAvvio");
    QAction* esci = avvio->addAction("Esci", this, &QWidget::close);
    esci->setObjectName("btnEsci");
    statusBar()->showMessage("Non connesso");
}
