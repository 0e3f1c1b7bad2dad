/*
 * Empties a chart, looping over a copied axis list while each axis is removed and deleted.
 */
#include "core/grafici/SvuotaGrafico.h"
#include <QAbstractAxis>
#include <QChart>

namespace grafici {

void svuotaGrafico(QChart* grafico) {
    grafico->removeAllSeries();
    for (QAbstractAxis* asse : grafico->axes()) {
        grafico->removeAxis(asse);
        delete asse;
    }
}

}  // namespace grafici
