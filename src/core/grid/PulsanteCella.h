#pragma once
#include <QString>

class QPainter;
class QRect;

// The small push button grid cells show over (part of) their area, painted
// by the delegates of the columns that open something.
namespace pulsanteCella {

// A raised, enabled push button with `testo` in `area`, in the application's style.
void Disegna(QPainter* painter, const QRect& area, const QString& testo = QStringLiteral("..."));

}  // namespace pulsanteCella
