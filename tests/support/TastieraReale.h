#pragma once
// Keys and clicks made by the X server itself (the XTest extension), as a
// user's keyboard and mouse make them: they reach the window that has the
// server's input focus and travel the whole road of a real event (the
// platform plugin, the input context, the application's focus handling).
// Only under an X server (the tests run by eseguiTestSuXvfb); the libraries
// are loaded when first needed, so the test programs need no X headers.
#include <QPoint>
#include <QString>

class QWidget;

namespace tastieraReale {

// True when the program runs on an X server whose XTest extension answers.
bool disponibile();

// A click of the left button at a point of the screen.
void clic(const QPoint& globale);
// A click in the middle of `w`.
void clic(const QWidget* w);
// Each character of `testo` pressed and released in turn (letters, digits,
// '-', '/', ' ', ':', ',', '.'); Shift is held for capitals.
void digita(const QString& testo);
// One key by its X name ("Tab", "Return", "Escape", "F4").
void tasto(const char* nomeX);

// Lets the events the server sent arrive and be handled (`millisecondi`
// of the event loop after the server has answered a round trip).
void attendi(int millisecondi = 150);

}  // namespace tastieraReale
