#include "core/Immagini.h"
#include <QApplication>
#include <QStyle>

namespace immagini {

QIcon Condivisa(int indice) {
    if (indice < 0) return {};
    QStyle* s = QApplication::style();
    switch (indice) {
    case ArticoloAggiuntivo: return s->standardIcon(QStyle::SP_FileIcon);
    case Informazione: return s->standardIcon(QStyle::SP_MessageBoxInformation);
    case Bolla: return s->standardIcon(QStyle::SP_FileDialogDetailedView);
    case Campionatura: return s->standardIcon(QStyle::SP_FileDialogContentsView);
    // Two numbers, 20 and 48, share the warning icon.
    case Avviso:
    case Attenzione: return s->standardIcon(QStyle::SP_MessageBoxWarning);
    case Completato: return s->standardIcon(QStyle::SP_DialogApplyButton);
    default: return s->standardIcon(QStyle::SP_FileIcon);
    }
}

// 0 the job order's article, 1 an activity; 3 to 12 as the bill of
// materials' own nodes use them (bought, phase, made, non-recordable,
// skippable, subcontracted).
QIcon Distinta(int indice) {
    if (indice < 0) return {};
    QStyle* s = QApplication::style();
    switch (indice) {
    case 0: return s->standardIcon(QStyle::SP_DirHomeIcon);
    case 1: return s->standardIcon(QStyle::SP_FileDialogDetailedView);
    case 3: return s->standardIcon(QStyle::SP_FileIcon);
    case 5: return s->standardIcon(QStyle::SP_DirIcon);
    case 10: return s->standardIcon(QStyle::SP_MessageBoxWarning);
    case 11: return s->standardIcon(QStyle::SP_MediaSkipForward);
    case 12: return s->standardIcon(QStyle::SP_DriveNetIcon);
    // Unlisted numbers such as 4 or 7 get the computer icon here, not the file icon Condivisa
    // falls back on, because that one already stands for 3.
    default: return s->standardIcon(QStyle::SP_ComputerIcon);
    }
}

}  // namespace immagini
