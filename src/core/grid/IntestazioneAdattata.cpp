#include "core/grid/IntestazioneAdattata.h"
#include <QAbstractItemModel>
#include <QHeaderView>
#include <QPointer>
#include <QStyle>
#include <algorithm>
#include <climits>

namespace intestazioneAdattata {

int AltezzaNecessaria(const QHeaderView* h) {
    QAbstractItemModel* m = h->model();
    if (!m) return 0;
    const int margine = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    // The style sizes the captions on one line: what wrapping adds goes on top.
    const int riga = h->sizeHint().height();
    int altezza = 0;
    for (int c = 0; c < h->count(); ++c) {
        if (h->isSectionHidden(c)) continue;
        const QVariant carattere = m->headerData(c, h->orientation(), Qt::FontRole);
        QFont f = carattere.canConvert<QFont>() ? carattere.value<QFont>() : h->font();
        f.setBold(true);   // as the header's own sizing, so a bold caption fits too
        const QFontMetrics fm(f);
        const QString testo = m->headerData(c, h->orientation(), Qt::DisplayRole).toString();
        const int larghezza = std::max(1, h->sectionSize(c) - margine);
        const int alta = fm.boundingRect(QRect(0, 0, larghezza, INT_MAX / 2), Qt::AlignCenter | Qt::TextWordWrap, testo)
                             .height();
        altezza = std::max(altezza, riga + std::max(0, alta - fm.height()));
    }
    return altezza;
}

void Imposta(QHeaderView* h) {
    h->setDefaultAlignment(Qt::Alignment::fromInt(Qt::AlignCenter | Qt::TextWordWrap));
    h->setTextElideMode(Qt::ElideNone);
    QPointer<QHeaderView> ph(h);
    auto adatta = [ph] {
        if (!ph) return;
        const int altezza = AltezzaNecessaria(ph);
        if (altezza == ph->minimumHeight()) return;
        ph->setMinimumHeight(altezza);
        // The view keeps its header's height among its geometries.
        if (QWidget* vista = ph->parentWidget()) QMetaObject::invokeMethod(vista, "updateGeometries");
    };
    QObject::connect(h, &QHeaderView::sectionResized, h, adatta);
    QObject::connect(h, &QHeaderView::sectionCountChanged, h, adatta);
    QObject::connect(h, &QHeaderView::geometriesChanged, h, adatta);
    if (QAbstractItemModel* m = h->model()) {
        QObject::connect(m, &QAbstractItemModel::headerDataChanged, h, adatta);
        QObject::connect(m, &QAbstractItemModel::modelReset, h, adatta);
    }
    adatta();
}

}  // namespace intestazioneAdattata
