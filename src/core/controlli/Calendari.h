#pragma once
#include <QColor>
#include <QRect>
#include <QSize>
#include <QVariant>

// Rules of the month calendars, without widgets.
namespace calendari {

// What a day of a month calendar carries: a state (a day category, or 1 for
// "marked") and the colour it is drawn in while the state is set.
struct Giorno {
    int Stato = 0;
    QColor Colore;
};

// The background of a day cell: the day's colour when its state is at least
// 1, otherwise the calendar's own colour (whatever colour the day holds).
QColor ColoreCella(const Giorno& giorno, const QColor& coloreProprio);

// A colour as the tables store it: the number of the old colour values (red
// in the low byte, blue in the high one: 255 is red), in decimal or as
// "$BBGGRR"; "#RRGGBB" and colour names are read too. Anything else (NULL,
// empty, an unknown name) gives an invalid colour.
QColor ColoreDaValore(const QVariant& valore);

// Where month `mese` (1-12) sits on a panel of the given size, with the
// month's name 15 px above it: three rows of four months (annuale) or one
// row of twelve.
QRect PosizioneMese(int mese, const QSize& pannello, bool annuale);
QRect PosizioneEtichettaMese(int mese, const QSize& pannello, bool annuale);

}  // namespace calendari
