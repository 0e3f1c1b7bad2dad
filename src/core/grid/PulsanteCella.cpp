#include "core/grid/PulsanteCella.h"
#include <QApplication>
#include <QStyle>
#include <QStyleOptionButton>

namespace pulsanteCella {

void Disegna(QPainter* painter, const QRect& area, const QString& testo) {
    QStyleOptionButton pulsante;
    pulsante.rect = area;
    pulsante.text = testo;
    pulsante.state = QStyle::State_Enabled | QStyle::State_Raised;
    QApplication::style()->drawControl(QStyle::CE_PushButton, &pulsante, painter);
}

}  // namespace pulsanteCella
