#pragma once
#include <QIcon>

// The program's numbered pictures, by the numbers the windows name them
// with: the shared image list (48 the warning mark, 54 the done mark, ...)
// and the bill-of-materials element list. A number without a picture of its
// own gives a neutral one; a negative number gives none.
namespace immagini {

inline constexpr int Nessuna = -1;
inline constexpr int ArticoloAggiuntivo = 0;   // a part mounted on a serial
inline constexpr int Informazione = 1;         // a value the phase asks for
inline constexpr int Bolla = 4;                // a work ticket
inline constexpr int Campionatura = 11;        // a sampling ticket
inline constexpr int Avviso = 20;              // something overdue or to look at
inline constexpr int Attenzione = 48;
inline constexpr int Completato = 54;

QIcon Condivisa(int indice);
QIcon Distinta(int indice);

}  // namespace immagini
