#pragma once
#include "stock/sezionatura/Sezionatura.h"
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <functional>

class QTcpSocket;

// The barcode readers' server of the sectioning window: local connections
// only, on the GUI thread. Each connection keeps its own byte buffer cut at
// ETX; the requests of every connection join one queue and are answered one
// at a time by `elabora`, which may show a modal message: a request that
// arrives meanwhile waits in the queue, so no request runs inside another's
// event loop. Replies are written as bytes. The server never closes a
// connection.
class ServerLotti : public QObject {
    Q_OBJECT
public:
    // The reply bytes of one request (the request without its ETX).
    using Elaboratore = std::function<QByteArray(const QByteArray& richiesta)>;

    explicit ServerLotti(Elaboratore elabora, QObject* parent = nullptr);
    ~ServerLotti() override;

    // Listens on the local address; already listening: nothing changes. False
    // with the server's error text when the port cannot be taken.
    bool avvia(quint16 porta, QString& errore);
    void ferma();
    bool attivo() const { return server_.isListening(); }
    quint16 porta() const { return server_.serverPort(); }
    int richiesteInCoda() const { return int(coda_.size()); }

signals:
    // A reader connected.
    void connessione();

private:
    void accetta();
    void leggi(QTcpSocket* socket);
    void elaboraCoda();

    struct RichiestaInCoda {
        QPointer<QTcpSocket> socket;
        QByteArray richiesta;
    };

    Elaboratore elabora_;
    QTcpServer server_;
    QHash<QTcpSocket*, sezionatura::BufferRichieste> buffer_;
    QList<RichiestaInCoda> coda_;
    bool inElaborazione_ = false;
};
