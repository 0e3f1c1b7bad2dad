/*
 * Turns drags of registry rows over the board into calls of handlers set from outside, and holds
 * no planning rule itself. Entering checks just the payload's format; each move and the drop
 * decode it, look up the cell under the pointer and pass both on. Moves, leaving and a decoded
 * drop end with a viewport update, so what a handler changed gets painted.
 */
#include "planning/scheduling/VistaSettimanaRisorse.h"
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMimeData>

VistaSettimanaRisorse::VistaSettimanaRisorse(QWidget* parent) : QTableView(parent) {
    verticalHeader()->setDefaultSectionSize(100);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
}

void VistaSettimanaRisorse::impostaGestori(Sopra sopra, Rilascio rilascio, std::function<void()> uscita) {
    // Handlers may be left empty: each event tests its own before the call, since calling an empty
    // std::function throws.
    sopra_ = std::move(sopra);
    rilascio_ = std::move(rilascio);
    uscita_ = std::move(uscita);
}

void VistaSettimanaRisorse::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasFormat(mimeRegistro::Tipo)) e->acceptProposedAction();
    else e->ignore();
}

void VistaSettimanaRisorse::dragMoveEvent(QDragMoveEvent* e) {
    const auto payload = mimeRegistro::leggi(e->mimeData());
    if (!payload) {
        e->ignore();
        return;
    }
    const QPoint p = e->position().toPoint();
    const QModelIndex i = indexAt(p);
    // For an invalid index visualRect gives an empty rectangle.
    if (sopra_) sopra_(*payload, i.isValid() ? i.row() : -1, i.isValid() ? i.column() : -1, p, visualRect(i));
    e->acceptProposedAction();
    viewport()->update();
}

void VistaSettimanaRisorse::dragLeaveEvent(QDragLeaveEvent* e) {
    if (uscita_) uscita_();
    viewport()->update();
    QTableView::dragLeaveEvent(e);
}

void VistaSettimanaRisorse::dropEvent(QDropEvent* e) {
    const auto payload = mimeRegistro::leggi(e->mimeData());
    if (!payload) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    const QPoint p = e->position().toPoint();
    const QModelIndex i = indexAt(p);
    if (rilascio_) rilascio_(*payload, i.isValid() ? i.row() : -1, i.isValid() ? i.column() : -1, p, visualRect(i));
    viewport()->update();
}
