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

// The folder whose Kanvatra.INI the servers read: the data module's program
// folder, the executable's without one.
QString CartellaProgramma();

// How much one server gives its peers, from Kanvatra.INI beside the port
// (section given by the server): MassimoConnessioni, MassimoPerIndirizzo, Inattivita and
// DurataRichiesta (seconds), MassimoByteRisposte. A key missing, not a number
// or below 1 keeps the server's default.
struct LimitiConnessioni {
    int massimoConnessioni = 64;
    // Connections from one address (MassimoPerIndirizzo): one host never
    // takes every place, so it cannot push out the real terminals.
    int massimoPerIndirizzo = 8;
    // Silence after which a connection no reply of which is pending is
    // closed: longer than a terminal's pause between two requests, since
    // terminals keep their connection open.
    int inattivitaMs = 60 * 60 * 1000;
    // From a request's first byte to its ETX.
    int durataRichiestaMs = 30 * 1000;
    // Replies written to one peer and not yet taken by it.
    int massimoByteRisposte = 64 * 1024;

    static LimitiConnessioni Leggi(const QString& cartellaProgramma, const QString& sezione,
                                   const LimitiConnessioni& predefiniti);
};

// Where a terminals' server listens and whom it lets in, from Kanvatra.INI
// (section given by the server): Porta, Indirizzo (all interfaces when
// empty), Ammessi (subnets "a.b.c.d/n" or addresses separated by ";";
// empty: the computer's own subnets), and the limits.
struct ConfigurazioneTerminali {
    using Sottorete = QPair<QHostAddress, int>;
    QHostAddress indirizzo{QHostAddress::Any};
    quint16 porta = 0;
    QList<Sottorete> ammessi;
    LimitiConnessioni limiti;
    // Empty, or why the server must not start: an Indirizzo or an entry of
    // Ammessi that cannot be read, named. Never read as "everyone" or "all
    // interfaces".
    QString errore;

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
// No peer holds more than its share, whatever it sends or leaves unread. A
// connection is dropped without a reply when its bytes not yet answered (its
// queued requests with their ETXs, and the request still waiting for its
// ETX) pass the byte cap, when a request begun gets no ETX within
// durataRichiestaMs, when nothing comes from it for inattivitaMs while no
// reply of it is pending (from accept on), and when the replies it has not
// taken pass massimoByteRisposte. At massimoConnessioni a newcomer takes the
// place of the connection silent the longest among those with no reply
// pending, one that never made a request first; when every one waits for its
// reply the newcomer is closed. At massimoPerIndirizzo connections from its
// address, a newcomer likewise takes the place of one of them only.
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

    // New values hold for what comes next (connections, reads, replies).
    void impostaLimiti(const LimitiConnessioni& l) { limiti_ = l; }
    const LimitiConnessioni& limiti() const { return limiti_; }
    void impostaInattivita(int ms) { limiti_.inattivitaMs = ms; }
    void impostaDurataRichiesta(int ms) { limiti_.durataRichiestaMs = ms; }

protected:
    ServerRichieste(Elaboratore elabora, int massimoByteRichiesta, const LimitiConnessioni& limiti,
                    QObject* parent);

    // False with the server's error text when the port cannot be taken.
    bool ascolta(const QHostAddress& indirizzo, quint16 porta, QString& errore);
    // Listens as `c` says, its Ammessi empty read as the computer's own
    // subnets; false with "Errore..." and why (an entry of the configuration
    // that cannot be read, or the socket's error) in `errore`.
    bool ascolta(ConfigurazioneTerminali& c, QString& errore);
    int richiesteInCoda() const { return int(coda_.size()); }

    // A new peer, before it has any state: false closes it unanswered.
    // Signals of the socket connected here with this server as context are
    // dropped when the server closes the connection, so they see only the
    // peer's own disconnection.
    virtual bool ammetti(QTcpSocket* socket) = 0;
    // The peer's state exists and its bytes are being listened to.
    virtual void accolta() {}
    // A reply that means "close": true drops the connection without writing
    // it (a malformed request the protocol answers with silence).
    virtual bool chiudeSenzaRisposta(const QByteArray&) const { return false; }
    // A connection the server drops (or refuses), once, with the peer and the
    // cause, never the request's bytes: by default a line of the daily log.
    virtual void tracciaChiusura(const QHostAddress& peer, const QString& causa);

private:
    struct Connessione {
        BufferRichieste buffer;
        qsizetype byteInCoda = 0;       // its requests queued or being answered, ETXs included
        quint64 ultimoSegno = 0;        // when it last sent or was answered, in the server's own count
        bool haChiesto = false;         // a whole request has come from it
        QTimer* inattivita = nullptr;   // single-shot, running while no reply of it is pending
        QTimer* scadenza = nullptr;     // single-shot, running while a request waits for its ETX
    };
    struct RichiestaInCoda {
        QPointer<QTcpSocket> socket;
        QByteArray richiesta;
    };

    void accetta();
    bool faiPosto(const QHostAddress& peer);
    bool chiudiPiuSilente(const QList<QTcpSocket*>& fra);
    void leggi(QTcpSocket* socket);
    void segnoDiVita(Connessione& c);
    void elaboraCoda();
    void rispondi(const RichiestaInCoda& r, const QByteArray& risposta);
    void rimuovi(QTcpSocket* socket);
    // `causa` empty: the server stops, nothing to say of the peer.
    void chiudi(QTcpSocket* socket, const QString& causa);

    Elaboratore elabora_;
    const int massimoByteRichiesta_;
    LimitiConnessioni limiti_;
    QTcpServer server_;
    QHash<QTcpSocket*, Connessione> connessioni_;
    QList<RichiestaInCoda> coda_;
    quint64 segni_ = 0;
    bool inElaborazione_ = false;
};

}  // namespace sezionatura
