#include "core/grid/IntestazioneAdattata.h"
#include <QAbstractItemModel>
#include <QHeaderView>
#include <QStyle>
#include <algorithm>
#include <climits>
#include <vector>

namespace intestazioneAdattata {

namespace {

// The header's one-line height: the style sizes the captions on one line.
int AltezzaRiga(const QHeaderView* h) { return h->sizeHint().height(); }

// What section c's caption needs at its width: what wrapping adds goes on top
// of the one-line height. A hidden section needs nothing, nor does one being
// hidden (Qt narrows it to nothing before it marks it hidden).
int AltezzaDidascalia(const QHeaderView* h, int c, int riga) {
    QAbstractItemModel* m = h->model();
    if (!m || h->isSectionHidden(c) || h->sectionSize(c) <= 0) return 0;
    const int margine = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    const QVariant carattere = m->headerData(c, h->orientation(), Qt::FontRole);
    QFont f = carattere.canConvert<QFont>() ? carattere.value<QFont>() : h->font();
    f.setBold(true);   // as the header's own sizing, so a bold caption fits too
    const QFontMetrics fm(f);
    const QString testo = m->headerData(c, h->orientation(), Qt::DisplayRole).toString();
    const int larghezza = std::max(1, h->sectionSize(c) - margine);
    const int alta =
        fm.boundingRect(QRect(0, 0, larghezza, INT_MAX / 2), Qt::AlignCenter | Qt::TextWordWrap, testo).height();
    return riga + std::max(0, alta - fm.height());
}

// Each caption's need kept per section: a section resized measures its own
// caption again, not all the others (a layout applied resizes every column,
// and the grid's fit resizes them once more).
class Adattatore : public QObject {
public:
    explicit Adattatore(QHeaderView* h) : QObject(h), h_(h) {}

    void misuraTutte() {
        riga_ = AltezzaRiga(h_);
        alte_.assign(size_t(std::max(0, h_->count())), 0);
        for (int c = 0; c < h_->count(); ++c) alte_[size_t(c)] = AltezzaDidascalia(h_, c, riga_);
        applica();
    }
    void misuraSezione(int c) {
        if (c < 0 || size_t(h_->count()) != alte_.size()) return misuraTutte();
        alte_[size_t(c)] = AltezzaDidascalia(h_, c, riga_);
        applica();
    }

private:
    void applica() {
        const int altezza = alte_.empty() ? 0 : *std::max_element(alte_.begin(), alte_.end());
        if (altezza == h_->minimumHeight()) return;
        h_->setMinimumHeight(altezza);
        // The view keeps its header's height among its geometries.
        if (QWidget* vista = h_->parentWidget()) QMetaObject::invokeMethod(vista, "updateGeometries");
    }

    QHeaderView* h_;
    int riga_ = 0;
    std::vector<int> alte_;
};

}  // namespace

int AltezzaNecessaria(const QHeaderView* h) {
    if (!h->model()) return 0;
    const int riga = AltezzaRiga(h);
    int altezza = 0;
    for (int c = 0; c < h->count(); ++c) altezza = std::max(altezza, AltezzaDidascalia(h, c, riga));
    return altezza;
}

void Imposta(QHeaderView* h) {
    h->setDefaultAlignment(Qt::Alignment::fromInt(Qt::AlignCenter | Qt::TextWordWrap));
    h->setTextElideMode(Qt::ElideNone);
    auto* a = new Adattatore(h);
    auto tutte = [a] { a->misuraTutte(); };
    QObject::connect(h, &QHeaderView::sectionResized, a, [a](int c) { a->misuraSezione(c); });
    QObject::connect(h, &QHeaderView::sectionCountChanged, a, tutte);
    QObject::connect(h, &QHeaderView::geometriesChanged, a, tutte);
    if (QAbstractItemModel* m = h->model()) {
        QObject::connect(m, &QAbstractItemModel::headerDataChanged, a, tutte);
        QObject::connect(m, &QAbstractItemModel::modelReset, a, tutte);
    }
    tutte();
}

}  // namespace intestazioneAdattata
