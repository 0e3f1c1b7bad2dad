#pragma once
#include <QIcon>

// The program's numbered pictures, by the numbers the windows name them
// with: the shared image list (48 the warning mark, 54 the done mark, ...)
// and the bill-of-materials element list. A number without a picture of its
// own gives a neutral one; a negative number gives none.
namespace immagini {

inline constexpr int Attenzione = 48;
inline constexpr int Completato = 54;

QIcon Condivisa(int indice);
QIcon Distinta(int indice);

}  // namespace immagini
