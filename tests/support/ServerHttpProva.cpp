/*
 * Answers HTTP requests from a thread that owns the listening server and its sockets. Each socket
 * gathers its request until the headers are complete, then leggi asks rispostaPer for the answer,
 * writes it and closes. The tables of answers and the request log are shared with the test's
 * thread, hence the mutex.
 */
#include "support/ServerHttpProva.h"
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>

ServerHttpProva::ServerHttpProva() {
    thread_.start();
    server_ = new QTcpServer;
    server_->moveToThread(&thread_);
    // Runs in the server's thread, where its sockets must live. The blocking call returns once
    // listen() is done, so porta() is valid right after construction.
    QMetaObject::invokeMethod(server_, [this] {
        server_->listen(QHostAddress::LocalHost, 0);
        QObject::connect(server_, &QTcpServer::newConnection, server_, [this] { accetta(); });
    }, Qt::BlockingQueuedConnection);
}

ServerHttpProva::~ServerHttpProva() {
    // The server, and the sockets that are its children, must be deleted in their own thread while
    // its event loop still runs; only then may the loop be stopped.
    QMetaObject::invokeMethod(server_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

quint16 ServerHttpProva::porta() const { return server_->serverPort(); }

QString ServerHttpProva::indirizzo() const { return QStringLiteral("http://127.0.0.1:%1").arg(porta()); }

void ServerHttpProva::servi(const QUrl& url, const QByteArray& corpo, int stato) {
    QMutexLocker l(&mutex_);
    percorsi_[chiave(url)] = Risposta{stato, corpo};
}

void ServerHttpProva::gestisci(Gestore gestore) {
    QMutexLocker l(&mutex_);
    gestore_ = std::move(gestore);
}

QStringList ServerHttpProva::richieste() const {
    QMutexLocker l(&mutex_);
    return richieste_;
}

QString ServerHttpProva::chiave(const QUrl& url) {
    return QString::fromLatin1(url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment));
}

void ServerHttpProva::accetta() {
    while (QTcpSocket* s = server_->nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { leggi(s); });
    }
}

std::optional<ServerHttpProva::Risposta> ServerHttpProva::rispostaPer(const QString& destinazione) {
    Gestore gestore;
    {
        QMutexLocker l(&mutex_);
        richieste_ << destinazione;
        if (percorsi_.contains(destinazione)) return percorsi_[destinazione];
        // The handler is copied and called with the mutex released, so it may itself call servi()
        // or richieste() without a deadlock.
        gestore = gestore_;
    }
    return gestore ? gestore(destinazione) : std::nullopt;
}

void ServerHttpProva::leggi(QTcpSocket* s) {
    // A request may arrive in several pieces, so what has come so far is kept on the socket
    // itself.
    QByteArray dati = s->property("ricevuti").toByteArray() + s->readAll();
    s->setProperty("ricevuti", dati);
    if (!dati.contains("\r\n\r\n")) return;
    // The second word of the request line: "GET /a?x=1 HTTP/1.1" gives "/a?x=1".
    const QString destinazione = QString::fromLatin1(dati.left(dati.indexOf("\r\n")).split(' ').value(1));
    const Risposta r = rispostaPer(destinazione).value_or(Risposta{404, {}});
    const QByteArray motivo = r.stato == 200 ? "OK" : r.stato == 404 ? "Not Found" : "Errore";
    s->write("HTTP/1.1 " + QByteArray::number(r.stato) + ' ' + motivo +
             "\r\nContent-Type: application/octet-stream\r\nContent-Length: " + QByteArray::number(r.corpo.size()) +
             "\r\nConnection: close\r\n\r\n" + r.corpo);
    // Closes only after the pending bytes are written; the disconnected signal then deletes the
    // socket.
    s->disconnectFromHost();
}
