#pragma once
#include <QIcon>

// The pictures grid cells show by number: a column's `immagine` callback
// (ColonnaGriglia) names one of these for its row, and the same number
// always draws the same picture in every window.
namespace immaginiGriglia {

enum Indice {
    Nessuna = -1,
    ArticoloAggiuntivo = 0,   // a part mounted on a serial
    Informazione = 1,         // a value the phase asks for
    Bolla = 4,                // a work ticket
    Campionatura = 11,        // a sampling ticket
    Avviso = 20,              // something overdue or to look at
};

// The picture of a number; a null icon for Nessuna and unknown numbers.
QIcon immagine(int indice);

}  // namespace immaginiGriglia
