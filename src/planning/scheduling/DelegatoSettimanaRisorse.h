#pragma once
#include "planning/scheduling/GeometriaCellaRisorsa.h"
#include <QDate>
#include <QStyledItemDelegate>

// Draws the cells of a ModelloSettimanaRisorse: machine code and description
// as text; a day cell as the availability and allocation bars, the shift
// bands with their operator hours, silver for a past day, and the drag
// target's highlight. The view does no drawing of its own.
//
// Embedding: view->setItemDelegate(new DelegatoSettimanaRisorse(view));
// while something is dragged call impostaBersaglio, clear it on drop.
class DelegatoSettimanaRisorse : public QStyledItemDelegate {
    Q_OBJECT
public:
    struct Bersaglio {
        int riga = -1;
        int colonna = -1;    // -1: no target
        TipoTrascinamento tipo = TipoTrascinamento::Nessuno;
        int banda = 0;
    };

    explicit DelegatoSettimanaRisorse(QObject* parent = nullptr);

    void impostaBersaglio(const Bersaglio& b) { bersaglio_ = b; }
    const Bersaglio& bersaglio() const { return bersaglio_; }
    void azzeraBersaglio() { bersaglio_ = {}; }
    // The day before which cells are past: the database's today, set by the
    // window with each load of the week (none is past until then).
    void impostaOggi(const QDate& oggi) { oggi_ = oggi; }
    QDate oggi() const { return oggi_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& opzioni, const QModelIndex& indice) const override;

private:
    Bersaglio bersaglio_;
    QDate oggi_;
};
