/*
 * Gives each titled series or bar set of a chart a check box and shows or hides what the box
 * stands for. Aggiorna rebuilds the entries from the chart's present series and connects every box
 * to applica, which switches a plain series' visibility but takes a bar set out of its series and
 * inserts it again. Hidden titles are kept in nascosti_, apart from the entries, so they outlast a
 * rebuild.
 */
#include "core/grafici/LegendaGrafico.h"
#include <QAbstractBarSeries>
#include <QAreaSeries>
#include <QBarSet>
#include <QChart>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLegend>
#include <QPixmap>
#include <QXYSeries>

namespace {

QColor lgColore(QAbstractSeries* serie, QBarSet* insieme) {
    if (insieme) return insieme->color();
    if (auto* xy = qobject_cast<QXYSeries*>(serie)) return xy->color();
    if (auto* area = qobject_cast<QAreaSeries*>(serie)) return area->color();
    return {};
}

QIcon lgCampione(const QColor& colore) {
    if (!colore.isValid()) return {};
    QPixmap p(12, 12);
    p.fill(colore);
    return QIcon(p);
}

}  // namespace

LegendaGrafico::LegendaGrafico(QChart* grafico, QWidget* parent) : QWidget(parent), grafico_(grafico) {
    setObjectName("LegendaGrafico");
    riga_ = new QHBoxLayout(this);
    riga_->setContentsMargins(4, 2, 4, 2);
    // Boxes are inserted before the last stretch, so the two stretches keep the row centred.
    riga_->addStretch(1);
    riga_->addStretch(1);
    grafico_->legend()->hide();
}

LegendaGrafico::~LegendaGrafico() { liberaTolti(); }

// Bar sets taken off the chart belong to the legend until they go back.
void LegendaGrafico::liberaTolti() {
    // A set destroyed elsewhere reads as null through its QPointer, and one whose parent is not
    // the legend is left alone.
    for (VoceLegenda& v : voci_)
        if (v.insieme && v.insieme->parent() == this) delete v.insieme.data();
}

void LegendaGrafico::Aggiorna() {
    // Must come before voci_ is cleared, since the entries are how the held sets are found. Those
    // sets are destroyed here, so the series must already have been built anew.
    liberaTolti();
    for (VoceLegenda& v : voci_) delete v.casella;
    voci_.clear();
    grafico_->legend()->hide();
    for (QAbstractSeries* s : grafico_->series()) {
        if (auto* barre = qobject_cast<QAbstractBarSeries*>(s)) {
            const QList<QBarSet*> insiemi = barre->barSets();
            for (int k = 0; k < insiemi.size(); ++k)
                if (!insiemi[k]->label().isEmpty()) voci_.push_back({insiemi[k]->label(), s, insiemi[k], k, nullptr});
        } else if (!s->name().isEmpty()) {
            voci_.push_back({s->name(), s, nullptr, 0, nullptr});
        }
    }
    for (size_t i = 0; i < voci_.size(); ++i) {
        VoceLegenda& v = voci_[i];
        v.casella = new QCheckBox(v.titolo, this);
        v.casella->setObjectName("ckSerie" + QString::number(i));
        v.casella->setIcon(lgCampione(lgColore(v.serie, v.insieme)));
        // Set before the connection exists, so restoring an unticked box emits no
        // visibilitaCambiata; the last loop does the hiding.
        v.casella->setChecked(!nascosti_.contains(v.titolo));
        riga_->insertWidget(riga_->count() - 1, v.casella);
        // The index stays valid because voci_ changes only in this method, which deletes the old
        // boxes first.
        connect(v.casella, &QCheckBox::toggled, this, [this, i](bool visibile) {
            VoceLegenda& voce = voci_[i];
            if (visibile) nascosti_.removeAll(voce.titolo);
            else if (!nascosti_.contains(voce.titolo)) nascosti_ << voce.titolo;
            applica(voce, visibile);
            emit visibilitaCambiata();
        });
    }
    // Bar sets go back in their order: take the hidden ones last to first.
    for (auto v = voci_.rbegin(); v != voci_.rend(); ++v)
        if (!v->casella->isChecked()) applica(*v, false);
}

void LegendaGrafico::applica(VoceLegenda& voce, bool visibile) {
    // Null once the chart has destroyed the series and Aggiorna has not yet run.
    if (!voce.serie) return;
    if (!voce.insieme) {
        voce.serie->setVisible(visibile);
        return;
    }
    auto* barre = static_cast<QAbstractBarSeries*>(voce.serie.data());
    const bool presente = barre->barSets().contains(voce.insieme);
    if (!visibile && presente) {
        barre->take(voce.insieme);
        // This parent is the mark by which liberaTolti knows a set taken off.
        voce.insieme->setParent(this);
    } else if (visibile && !presente) {
        // Its place: after the sets of the same series that stand before it.
        int posto = 0;
        // With sets A, B, C and only C shown, ticking B counts 0 and gives B, C; with A and C
        // shown it counts 1 and gives A, B, C.
        for (const VoceLegenda& v : voci_)
            if (v.serie == voce.serie && v.insieme && v.posizione < voce.posizione &&
                barre->barSets().contains(v.insieme))
                ++posto;
        barre->insert(posto, voce.insieme);
    }
}

QCheckBox* LegendaGrafico::Voce(int i) const {
    return i >= 0 && i < NumeroVoci() ? voci_[size_t(i)].casella : nullptr;
}

QCheckBox* LegendaGrafico::Voce(const QString& titolo) const {
    for (const VoceLegenda& v : voci_)
        if (v.titolo == titolo) return v.casella;
    return nullptr;
}

// Reads the remembered titles and not the boxes, so a title hidden earlier stays false even while
// no series bears it.
bool LegendaGrafico::Visibile(const QString& titolo) const { return !nascosti_.contains(titolo); }

// Goes through the box, so a real change runs the toggled handler; a title without a box changes
// nothing.
void LegendaGrafico::ImpostaVisibile(const QString& titolo, bool visibile) {
    if (QCheckBox* c = Voce(titolo)) c->setChecked(visibile);
}
