/*
 * Builds one row of coloured samples and captions from the entries given and keeps the widgets in
 * two parallel lists, from which testo and colore read back by index what is shown.
 */
#include "core/controlli/PannelloLegenda.h"
#include "core/Stili.h"
#include <QHBoxLayout>
#include <QLabel>

PannelloLegenda::PannelloLegenda(const QList<Voce>& voci, QWidget* parent) : QFrame(parent) {
    auto* riga = new QHBoxLayout(this);
    riga->setContentsMargins(2, 2, 2, 2);
    for (qsizetype i = 0; i < voci.size(); ++i) {
        auto* campione = new QFrame(this);
        campione->setObjectName(QStringLiteral("shapeLegenda%1").arg(i + 1));
        campione->setFixedSize(14, 14);
        campione->setFrameShape(QFrame::Box);
        // A child widget paints its palette's Window colour only with this on; colore reads that
        // same role back.
        campione->setAutoFillBackground(true);
        QPalette p = campione->palette();
        p.setColor(QPalette::Window, Stili::coloreLegenda(voci[i].stile));
        campione->setPalette(p);
        auto* didascalia = new QLabel(voci[i].testo, this);
        didascalia->setObjectName(QStringLiteral("labelLegenda%1").arg(i + 1));
        riga->addWidget(campione);
        riga->addWidget(didascalia);
        riga->addSpacing(8);
        campioni_ << campione;
        didascalie_ << didascalia;
    }
    riga->addStretch(1);
}

// value(i) gives a null pointer outside the list, so a wrong index yields an empty text.
QString PannelloLegenda::testo(int i) const { return didascalie_.value(i) ? didascalie_[i]->text() : QString(); }

QColor PannelloLegenda::colore(int i) const {
    return campioni_.value(i) ? campioni_[i]->palette().color(QPalette::Window) : QColor();
}
