#pragma once
#include <QProcessEnvironment>
#include <QString>

// Runs the tests `filtro` (a --gtest_filter) of this same test program in a
// new process, with `ambiente` added to the environment. What the program
// fixes at start-up (time zone, screen) then happens under those settings of
// the machine.
struct EsitoProcessoFiglio {
    int codice = -1;
    int superati = 0;   // tests reported as passed
    QString uscita;     // what the process wrote, for the failure message
    bool riuscito() const { return codice == 0 && superati > 0; }
};

EsitoProcessoFiglio eseguiTestInProcessoFiglio(const QString& filtro, const QProcessEnvironment& ambiente);

// The same on an offscreen screen of `larghezza` × `altezza` pixels.
EsitoProcessoFiglio eseguiTestSuSchermo(const QString& filtro, int larghezza, int altezza);

// The same on a real X server of that size with no window manager (a private
// Xvfb, started and stopped here): windows keep the places the program gives
// them. An empty result with its reason in `uscita` when Xvfb cannot start.
EsitoProcessoFiglio eseguiTestSuXvfb(const QString& filtro, int larghezza, int altezza);
