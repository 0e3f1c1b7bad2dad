/*
 * Measures, for a grid as it stands, which captions and cell texts need more width than their
 * column has. Both functions walk the columns in visual order, skip hidden ones and report the
 * actual and the needed pixels.
 */
#include "support/ColonneGriglia.h"
#include "core/grid/DelegatoCalcolato.h"
#include "core/grid/KvaGriglia.h"
#include <QHeaderView>
#include <QStyle>
#include <QTreeView>

QStringList didascalieTagliate(const KvaGriglia* g) {
    QStringList tagliate;
    const QHeaderView* h = g->vista()->header();
    if (h->isHidden()) return tagliate;
    const int margine = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    const int freccia = h->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, h);
    for (int v = 0; v < h->count(); ++v) {
        // Widths, hidden state and captions go by logical index, which differs from the visual one
        // once columns are moved.
        const int c = h->logicalIndex(v);
        if (h->isSectionHidden(c)) continue;
        const QString didascalia = h->model()->headerData(c, Qt::Horizontal).toString();
        if (didascalia.isEmpty()) continue;
        int serve = h->fontMetrics().horizontalAdvance(didascalia) + 2 * margine;
        if (h->isSortIndicatorShown() && h->sortIndicatorSection() == c) serve += freccia + margine;
        // With a caption of 60 px and margins of 4, 68 are needed and a section of 65 is reported,
        // one of 66 is not. On the sorted column an arrow of 10 raises the need to 82.
        if (h->sectionSize(c) < serve - 2)
            tagliate << QString("colonna \"%1\" %2 px per %3").arg(didascalia).arg(h->sectionSize(c)).arg(serve);
    }
    return tagliate;
}

QStringList celleTagliate(const KvaGriglia* g, int righe, int caratteri) {
    QStringList tagliate;
    const QTreeView* v = g->vista();
    const QHeaderView* h = v->header();
    const QAbstractItemModel* m = v->model();
    const int margine = 2 * (v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1);
    // Just top-level rows are read, and the row number in the report counts from 0.
    for (int r = 0; r < std::min(righe, m->rowCount()); ++r)
        for (int vis = 0; vis < h->count(); ++vis) {
            const int c = h->logicalIndex(vis);
            if (h->isSectionHidden(c)) continue;
            const QModelIndex i = m->index(r, c);
            QString testo = i.data().toString();
            // A calculated column's text comes from its delegate, which wants the source row:
            // sorting or filtering can make it differ from the row shown.
            if (auto* calcolato = dynamic_cast<const DelegatoCalcolato*>(v->itemDelegateForIndex(i)))
                testo = calcolato->Testo(g->rigaSorgente(i));
            if (testo.isEmpty() || testo.size() > caratteri) continue;
            const int serve = v->fontMetrics().horizontalAdvance(testo) + margine;
            // A pixel is left to the rounding of the text's width.
            if (h->sectionSize(c) < serve - 1)
                tagliate << QString("colonna \"%1\" riga %2 \"%3\" %4 px per %5")
                                .arg(m->headerData(c, Qt::Horizontal).toString())
                                .arg(r)
                                .arg(testo)
                                .arg(h->sectionSize(c))
                                .arg(serve);
        }
    return tagliate;
}
