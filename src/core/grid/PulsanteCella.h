#pragma once
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>

class KvaGriglia;
class QFontMetrics;
class QPainter;

// The small push button grid cells show over (part of) their area, painted
// by the delegates of the columns that open something.
namespace pulsanteCella {

// A raised, enabled push button with `testo` in `area`, in the application's style.
void Disegna(QPainter* painter, const QRect& area, const QString& testo = QStringLiteral("..."));

// The column `campo` of the grid shows the button, captioned `testo`, in
// every data row (beside the cell's value when `conValore`); a click on the
// cell calls `clic` with the row of the row set.
void ImpostaColonna(KvaGriglia* griglia, const QString& campo, std::function<void(int riga)> clic,
                    bool conValore = false, const QString& testo = QStringLiteral("..."));

// The column `campo` shows its value with a button at the right end; only a
// click on the button calls `clic` with the row of the row set, so a click or
// double click on the value keeps its own meaning.
void ImpostaPulsanteValore(KvaGriglia* griglia, const QString& campo, std::function<void(int riga)> clic);

// Where the button of a value cell lies inside the cell's rectangle.
QRect AreaPulsanteValore(const QRect& cella);

// A value cell with several buttons at its right end, in the order of
// `testi`, each as wide as its caption needs (no wider than the square
// button above): the value keeps the room to their left.
struct AreeValore {
    QRect valore;
    QList<QRect> pulsanti;
};
AreeValore AreePulsantiValore(const QRect& cella, const QFontMetrics& metriche, const QStringList& testi);

}  // namespace pulsanteCella
