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
class QTimer;

// The barcode readers' server of the sectioning window: local connections
// only, on the GUI thread. Each connection keeps its own byte buffer cut at
// ETX; the requests of every connection join one queue and are answered one
// at a time by `elabora`, which may show a modal message: a request that
// arrives meanwhile waits in the queue, so no request runs inside another's
// event loop. Replies are written as bytes.
//
// Whatever a peer sends, a connection costs a bounded amount: one whose
// bytes not yet answered (its queued requests with their ETXs, and the
// request still waiting for its ETX) pass MassimoByteRichiesta is dropped
// without a reply, connections beyond MassimoConnessioni are closed as they
// come, and one that sends nothing for the idle time while no request of it
// waits for its reply is closed.
class ServerLotti : public QObject {
    Q_OBJECT
public:
    // The reply bytes of one request (the request without its ETX).
    using Elaboratore = std::function<QByteArray(const QByteArray& richiesta)>;

    static constexpr int MassimoByteRichiesta = 4096;
    static constexpr int MassimoConnessioni = 16;
    static constexpr int InattivitaMs = 60000;

    explicit ServerLotti(Elaboratore elabora, QObject* parent = nullptr);
    ~ServerLotti() override;

    // Listens on the local address; already listening: nothing changes. False
    // with the server's error text when the port cannot be taken.
    bool avvia(quint16 porta, QString& errore);
    void ferma();
    bool attivo() const { return server_.isListening(); }
    quint16 porta() const { return server_.serverPort(); }
    int richiesteInCoda() const { return int(coda_.size()); }
    int connessioniAperte() const { return int(connessioni_.size()); }
    // The idle time after which a connection is closed (tests shorten it).
    void impostaInattivita(int ms) { inattivitaMs_ = ms; }

signals:
    // A reader connected.
    void connessione();

private:
    struct Connessione {
        sezionatura::BufferRichieste buffer;
        qsizetype byteInCoda = 0;   // its requests queued or being answered, ETXs included
        QTimer* inattivita = nullptr;
    };
    struct RichiestaInCoda {
        QPointer<QTcpSocket> socket;
        QByteArray richiesta;
    };

    void accetta();
    void leggi(QTcpSocket* socket);
    void elaboraCoda();
    void rispondi(const RichiestaInCoda& r, const QByteArray& risposta);
    void inattiva(QTcpSocket* socket);
    void chiudi(QTcpSocket* socket);

    Elaboratore elabora_;
    QTcpServer server_;
    QHash<QTcpSocket*, Connessione> connessioni_;
    QList<RichiestaInCoda> coda_;
    bool inElaborazione_ = false;
    int inattivitaMs_ = InattivitaMs;
};
