#pragma once
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

// Runs `mostra`, which opens a window of class F modally, and hands the window
// to `azione` once it is visible; `azione` must close it. A window still open
// after a few seconds is closed, so a broken test fails instead of hanging.
template <class F>
void conFinestraModale(const std::function<void()>& mostra, const std::function<void(F*)>& azione) {
    bool eseguita = false;
    QElapsedTimer orologio;
    orologio.start();
    QTimer sonda;
    sonda.setInterval(10);
    QObject::connect(&sonda, &QTimer::timeout, [&] {
        F* finestra = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<F*>(w); f && f->isVisible()) finestra = f;
        if (!finestra) return;
        if (!eseguita) {
            eseguita = true;
            azione(finestra);
        } else if (orologio.elapsed() > 5000) {
            ADD_FAILURE() << "la finestra non si e' chiusa";
            finestra->close();
        }
    });
    sonda.start();
    mostra();
    EXPECT_TRUE(eseguita);
}
