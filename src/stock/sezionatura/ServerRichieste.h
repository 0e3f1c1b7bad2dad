#pragma once
#include "stock/sezionatura/Sezionatura.h"
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <functional>

class QTcpSocket;
class QTimer;

namespace sezionatura {

// Where a terminals' server listens and whom it lets in, from Kanvatra.INI
// (section given by the server): Porta, Indirizzo (all interfaces when
// empty), Ammessi (subnets "a.b.c.d/n" or addresses separated by ";";
// empty: the computer's own subnets).
struct ConfigurazioneTerminali {
    using Sottorete = QPair<QHostAddress, int>;
    QHostAddress indirizzo{QHostAddress::Any};
    quint16 porta = 0;
    QList<Sottorete> ammessi;

    static ConfigurazioneTerminali Leggi(const QString& cartellaProgramma, const QString& sezione,
                                         quint16 portaPredefinita);
    // The subnets of the computer's network interfaces, loopback included.
    static QList<Sottorete> SottoretiLocali();
    // An IPv4 peer reached through a dual-stack socket is compared (and
    // named, by indirizzoPeer) as IPv4.
    bool ammesso(const QHostAddress& peer) const;
    static QHostAddress indirizzoPeer(const QHostAddress& peer);
};

// What the readers' and terminals' servers share, on the GUI thread. Each
// connection keeps its own byte buffer cut at ETX; the requests of every
// connection join one queue and are answered one at a time by `elabora`,
// which may show a modal message: a request that arrives meanwhile waits in
// the queue, so no request runs inside another's event loop. Replies are
// written as bytes, one per request, and only to a connection still open.
//
// A connection whose bytes not yet answered (its queued requests with their
// ETXs, and the request still waiting for its ETX) pass the byte cap is
// dropped without a reply. Who is let in and what the connection's timer
// measures are the hooks' business.
class ServerRichieste : public QObject {
    Q_OBJECT
public:
    // The reply bytes of one request (the request without its ETX).
    using Elaboratore = std::function<QByteArray(const QByteArray& richiesta)>;

    ~ServerRichieste() override;

    // Closes the listening socket and every connection, unanswered requests
    // dropped.
    virtual void ferma();
    bool attivo() const { return server_.isListening(); }
    quint16 porta() const { return server_.serverPort(); }
    int connessioniAperte() const { return int(connessioni_.size()); }

protected:
    struct Connessione {
        BufferRichieste buffer;
        qsizetype byteInCoda = 0;   // its requests queued or being answered, ETXs included
        QTimer* attesa = nullptr;   // single-shot, idle until a hook starts it
    };

    ServerRichieste(Elaboratore elabora, int massimoByteRichiesta, QObject* parent);

    // False with the server's error text when the port cannot be taken.
    bool ascolta(const QHostAddress& indirizzo, quint16 porta, QString& errore);
    int richiesteInCoda() const { return int(coda_.size()); }

    // A new peer, before it has any state: false closes it unanswered.
    // Signals of the socket connected here with this server as context are
    // dropped when the server closes the connection, so they see only the
    // peer's own disconnection.
    virtual bool ammetti(QTcpSocket* socket) = 0;
    // The peer's state exists and its bytes are being listened to.
    virtual void accolta(Connessione&) {}
    // The timer after a read the cap let through, before its requests are
    // answered, and after each reply.
    virtual void dopoLettura(Connessione& c) = 0;
    virtual void dopoRisposta(Connessione&) {}
    // The timer fired: true closes the connection.
    virtual bool chiudeAllaScadenza(const Connessione&) const { return true; }
    // A reply that means "close": true drops the connection without writing
    // it (a malformed request the protocol answers with silence).
    virtual bool chiudeSenzaRisposta(const QByteArray&) const { return false; }

private:
    struct RichiestaInCoda {
        QPointer<QTcpSocket> socket;
        QByteArray richiesta;
    };

    void accetta();
    void leggi(QTcpSocket* socket);
    void elaboraCoda();
    void rispondi(const RichiestaInCoda& r, const QByteArray& risposta);
    void scaduta(QTcpSocket* socket);
    void chiudi(QTcpSocket* socket);

    Elaboratore elabora_;
    const int massimoByteRichiesta_;
    QTcpServer server_;
    QHash<QTcpSocket*, Connessione> connessioni_;
    QList<RichiestaInCoda> coda_;
    bool inElaborazione_ = false;
};

}  // namespace sezionatura
