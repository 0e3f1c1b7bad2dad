/*
 * Turns a cell's picture number into a standard icon of the application's Qt style, so no image
 * files are needed.
 */
#include "core/grid/ImmaginiGriglia.h"
#include <QApplication>
#include <QStyle>

namespace immaginiGriglia {

QIcon immagine(int indice) {
    QStyle::StandardPixmap figura;
    switch (indice) {
    case ArticoloAggiuntivo: figura = QStyle::SP_FileIcon; break;
    case Informazione: figura = QStyle::SP_MessageBoxInformation; break;
    case Bolla: figura = QStyle::SP_FileDialogDetailedView; break;
    case Campionatura: figura = QStyle::SP_FileDialogContentsView; break;
    case Avviso: figura = QStyle::SP_MessageBoxWarning; break;
    // Leaving here keeps `figura` from being read unset: 4 reaches the lookup below, 5 does not.
    default: return {};
    }
    // Looked up anew at each call, so an icon asked for after a style change comes from the new
    // style.
    return QApplication::style()->standardIcon(figura);
}

}  // namespace immaginiGriglia
