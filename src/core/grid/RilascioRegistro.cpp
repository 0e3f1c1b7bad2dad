/*
 * Turns a widget into a drop target by filtering its drag events, without subclassing it. Enter
 * and move events decode the payload and ask accetta; a drop goes through rilascia, which asks
 * again before calling the handler. The drag-over look follows these events, with the control's
 * own palette and font kept in dynamic properties meanwhile.
 */
#include "core/grid/RilascioRegistro.h"
#include "core/Stili.h"
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

// The target becomes the parent and owns this object. It must not be null, since it is used at
// once.
RilascioRegistro::RilascioRegistro(QWidget* bersaglio, Gestore gestore, QStringList registri)
    : QObject(bersaglio), bersaglio_(bersaglio), gestore_(std::move(gestore)), registri_(std::move(registri)) {
    bersaglio->setAcceptDrops(true);
    bersaglio->installEventFilter(this);
}

bool RilascioRegistro::accetta(const PayloadRegistro& payload) const {
    return !payload.isEmpty() && (registri_.isEmpty() || registri_.contains(payload.registro, Qt::CaseInsensitive));
}

bool RilascioRegistro::rilascia(const PayloadRegistro& payload) {
    // The handler's own result counts too: when it returns false the drop is ignored.
    return accetta(payload) && gestore_ && gestore_(payload);
}

void RilascioRegistro::evidenzia(bool attivo) {
    // Move events repeat during a drag. Without this check the second one would save the drag-over
    // look as the control's own.
    if (!bersaglio_ || attivo == evidenziato_) return;
    evidenziato_ = attivo;
    // The drag-over look lasts as long as the drag; the control's own look
    // comes back from its palette and font as they were before.
    if (attivo) {
        bersaglio_->setProperty("kvaPaletteAttesa", QVariant::fromValue(bersaglio_->palette()));
        bersaglio_->setProperty("kvaFontAttesa", QVariant::fromValue(bersaglio_->font()));
        Stili::applica(bersaglio_, QStringLiteral("StileControlliDragOver"));
    } else {
        bersaglio_->setPalette(bersaglio_->property("kvaPaletteAttesa").value<QPalette>());
        bersaglio_->setFont(bersaglio_->property("kvaFontAttesa").value<QFont>());
    }
}

bool RilascioRegistro::eventFilter(QObject* oggetto, QEvent* evento) {
    if (oggetto != bersaglio_) return false;
    switch (evento->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(evento);
        // Other formats, such as plain text, are left to the control's own handling.
        if (!e->mimeData()->hasFormat(mimeRegistro::Tipo)) return false;
        const auto p = mimeRegistro::leggi(e->mimeData());
        if (p && accetta(*p)) {
            e->acceptProposedAction();
            evidenzia(true);
        } else {
            e->ignore();
        }
        return true;
    }
    case QEvent::DragLeave:
        evidenzia(false);
        return false;
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(evento);
        if (!e->mimeData()->hasFormat(mimeRegistro::Tipo)) return false;
        // The look is restored before the handler runs, so the handler finds the control as it
        // was.
        evidenzia(false);
        const auto p = mimeRegistro::leggi(e->mimeData());
        if (p && rilascia(*p)) e->acceptProposedAction();
        else e->ignore();
        return true;
    }
    default:
        return false;
    }
}
