/*
 * Lays out the wait window by hand, in a fixed order: the message is measured first, the window's
 * width comes from it, and the picture and the button are then centred on that size. "Annulla"
 * only runs the callback: it neither closes the window nor disables the button.
 */
#include "core/TFormAttesa.h"
#include "core/Stili.h"
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QScreen>

namespace {
constexpr int AltezzaAttesa = 200;
}

TFormAttesa::TFormAttesa(const QString& messaggio, std::function<void()> annulla)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      imgAttesa(nullptr), annulla_(std::move(annulla)) {
    // No parent: a window owned by the disabled form would be disabled with it.
    setObjectName("FormAttesa");
    setWindowModality(Qt::ApplicationModal);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Stili::Colori::AzzurroCielo);
    setPalette(p);
    QFont grassetto = font();
    grassetto.setBold(true);
    setFont(grassetto);

    lblMessaggio = new QLabel(messaggio, this);
    lblMessaggio->setObjectName("lblMessaggio");
    QFont f12 = grassetto;
    f12.setPointSize(12);
    lblMessaggio->setFont(f12);
    lblMessaggio->adjustSize();
    lblMessaggio->move(20, 10);
    // The 40 pixels are the 20 at the left of the label and as many at its right: a message 260
    // wide gives a window of 300, with the button at x = 125.
    setFixedSize(lblMessaggio->width() + 40, AltezzaAttesa);

    if (QFile::exists(PercorsoImmagine())) {
        auto* film = new QMovie(PercorsoImmagine(), {}, this);
        imgAttesa = new QLabel(this);
        imgAttesa->setObjectName("imgAttesa");
        imgAttesa->setMovie(film);
        // Loads the first frame, without which currentImage() would have no size to give the
        // label.
        film->jumpToFrame(0);
        imgAttesa->resize(film->currentImage().size());
        imgAttesa->move((width() - imgAttesa->width()) / 2, height() / 2 - 30);
        film->start();
    }

    btnAnnulla = new QPushButton("Annulla", this);
    btnAnnulla->setObjectName("btnAnnulla");
    btnAnnulla->setGeometry(width() / 2 - 25, height() / 2 + 30, 50, 20);
    connect(btnAnnulla, &QPushButton::clicked, this, [this] {
        if (annulla_) annulla_();
    });

    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

QString TFormAttesa::PercorsoImmagine() { return QStringLiteral("../images/MessageBox/wait.gif"); }
