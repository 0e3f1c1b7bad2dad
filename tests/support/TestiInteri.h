#pragma once
#include <QStringList>

class QWidget;

// The captions of the push and tool buttons and of the tabs that `finestra`
// shows narrower than they ask to be drawn whole (the style then elides or
// cuts them): one text per fault, empty when every caption reads whole.
// Buttons hidden behind a toolbar's arrow are not shown, so not counted.
QStringList didascalieElise(const QWidget* finestra);
