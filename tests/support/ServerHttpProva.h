#pragma once
#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QUrl>
#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

// A small HTTP server on 127.0.0.1, in a thread of its own so that it answers
// whatever the calling thread is doing (a blocking GET waits in a local event
// loop). It serves the addresses it was given (path and query as the client
// sends them), asks the handler for any other, and answers 404 when neither
// knows the address. Each connection gets one answer and is closed.
class ServerHttpProva {
public:
    struct Risposta {
        int stato = 200;
        QByteArray corpo;
    };
    // Runs in the server's thread, with the request's path and query.
    using Gestore = std::function<std::optional<Risposta>(const QString& destinazione)>;

    ServerHttpProva();
    ~ServerHttpProva();
    ServerHttpProva(const ServerHttpProva&) = delete;
    ServerHttpProva& operator=(const ServerHttpProva&) = delete;

    quint16 porta() const;
    // "http://127.0.0.1:<porta>", no slash at the end.
    QString indirizzo() const;

    void servi(const QUrl& url, const QByteArray& corpo, int stato = 200);
    void gestisci(Gestore gestore);
    // Path and query of every request received, in order.
    QStringList richieste() const;

    static QString chiave(const QUrl& url);

private:
    void accetta();
    void leggi(QTcpSocket* s);
    std::optional<Risposta> rispostaPer(const QString& destinazione);

    QThread thread_;
    QTcpServer* server_ = nullptr;
    mutable QMutex mutex_;
    QHash<QString, Risposta> percorsi_;
    Gestore gestore_;
    QStringList richieste_;
};
