#include "stock/sezionatura/ServerLotti.h"
#include <QTcpSocket>

ServerLotti::ServerLotti(Elaboratore elabora, QObject* parent) : QObject(parent), elabora_(std::move(elabora)) {
    connect(&server_, &QTcpServer::newConnection, this, &ServerLotti::accetta);
}

ServerLotti::~ServerLotti() { ferma(); }

bool ServerLotti::avvia(quint16 porta, QString& errore) {
    if (server_.isListening()) return true;
    if (server_.listen(QHostAddress::LocalHost, porta)) return true;
    errore = server_.errorString();
    return false;
}

void ServerLotti::ferma() {
    server_.close();
    coda_.clear();
    const QList<QTcpSocket*> aperti = buffer_.keys();
    buffer_.clear();
    for (QTcpSocket* s : aperti) {
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
}

void ServerLotti::accetta() {
    while (QTcpSocket* s = server_.nextPendingConnection()) {
        buffer_.insert(s, {});
        connect(s, &QTcpSocket::readyRead, this, [this, s] { leggi(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            buffer_.remove(s);
            s->deleteLater();
        });
        emit connessione();
    }
}

void ServerLotti::leggi(QTcpSocket* socket) {
    auto it = buffer_.find(socket);
    if (it == buffer_.end()) return;
    for (const QByteArray& r : it->aggiungi(socket->readAll())) coda_.append({socket, r});
    elaboraCoda();
}

void ServerLotti::elaboraCoda() {
    // A modal message of one request spins an event loop: readers' bytes that
    // arrive meanwhile only join the queue and are answered after it.
    if (inElaborazione_) return;
    struct InElaborazione {
        bool& flag;
        explicit InElaborazione(bool& f) : flag(f) { flag = true; }
        ~InElaborazione() { flag = false; }
    } guardia(inElaborazione_);
    while (!coda_.isEmpty()) {
        const RichiestaInCoda r = coda_.takeFirst();
        const QByteArray risposta = elabora_(r.richiesta);
        if (r.socket && r.socket->state() == QAbstractSocket::ConnectedState) r.socket->write(risposta);
    }
}
