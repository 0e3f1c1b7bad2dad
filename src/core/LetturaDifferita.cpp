/*
 * Postpones a read with a zero-delay single-shot timer: avvia() repaints what is in sight and arms
 * it, and on expiry the read runs or, while the connection is busy, the timer is armed again.
 */
#include "core/LetturaDifferita.h"
#include "db/Connection.h"
#include <QTimer>
#include <QWidget>

LetturaDifferita::LetturaDifferita(std::function<Connection*()> connessione, std::function<void()> leggi,
                                   QObject* parent)
    : QObject(parent), connessione_(std::move(connessione)), leggi_(std::move(leggi)), timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] { scaduto(); });
}

void LetturaDifferita::avvia(QWidget* righe) {
    // repaint() paints at once; update() would wait for the event loop.
    if (righe && righe->isVisible() && !righe->visibleRegion().isEmpty()) righe->repaint();
    timer_->start(0);
}

void LetturaDifferita::ferma() { timer_->stop(); }

void LetturaDifferita::scaduto() {
    const Connection* db = connessione_();
    if (db && (db->inTransaction() || db->impegnataAltrove())) {
        timer_->start(AttesaTransazioneMs);
        return;
    }
    leggi_();
}
