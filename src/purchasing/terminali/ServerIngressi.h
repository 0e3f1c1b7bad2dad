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

// The receipt terminals' server of the direct-receipt window ("Lettura
// Automatica"), on the GUI thread. A plain object: the window's toggle calls
// avvia / ferma and shows errore() when avvia fails; closing the window (its
// parent) stops it.
//
// Each connection keeps its own byte buffer cut at ETX (the framing of the
// lot-sectioning server); the requests of every connection join one queue
// and are answered one at a time by `elabora`, so a message on screen during
// one step only delays the others. Replies are written as bytes, one per
// request. A peer outside the allowed subnets is closed unanswered and
// traced; a connection is closed when its bytes not yet answered pass
// MassimoByteRichiesta, or when a request begun gets no byte for the read
// time-out.
class ServerIngressi : public QObject {
    Q_OBJECT
public:
    // The reply bytes (framed) of one request (without its ETX).
    using Elaboratore = std::function<QByteArray(const QByteArray& richiesta)>;

    static constexpr int MassimoByteRichiesta = 1024;
    static constexpr int AttesaLetturaMs = 30000;
    static constexpr quint16 PortaPredefinita = 1231;

    using Sottorete = QPair<QHostAddress, int>;
    // Kanvatra.INI, [TERMINALI INGRESSO]: Porta (1231), Indirizzo (all
    // interfaces), Ammessi (subnets "a.b.c.d/n" or addresses separated by
    // ";"; empty: the computer's own subnets).
    struct Configurazione {
        QHostAddress indirizzo{QHostAddress::Any};
        quint16 porta = PortaPredefinita;
        QList<Sottorete> ammessi;
    };
    static Configurazione LeggiConfigurazione(const QString& cartellaProgramma);
    // The subnets of the computer's network interfaces, loopback included.
    static QList<Sottorete> SottoretiLocali();

    explicit ServerIngressi(Elaboratore elabora, QObject* parent = nullptr);
    ~ServerIngressi() override;

    void impostaConfigurazione(const Configurazione& c) { configurazione_ = c; }
    const Configurazione& configurazione() const { return configurazione_; }
    // Listens; already listening: nothing changes. False when the port cannot
    // be taken, with errore() = "Errore..." followed by the socket's error.
    bool avvia();
    void ferma();
    bool attivo() const { return server_.isListening(); }
    const QString& errore() const { return errore_; }
    quint16 porta() const { return server_.serverPort(); }
    int connessioniAperte() const { return int(connessioni_.size()); }
    // The read time-out (tests shorten it).
    void impostaAttesaLettura(int ms) { attesaLetturaMs_ = ms; }

signals:
    void statoCambiato(bool attivo);

private:
    struct Connessione {
        sezionatura::BufferRichieste buffer;
        qsizetype byteInCoda = 0;   // its requests queued or being answered, ETXs included
        QTimer* lettura = nullptr;
        QString indirizzo;
    };
    struct RichiestaInCoda {
        QPointer<QTcpSocket> socket;
        QByteArray richiesta;
    };

    bool ammesso(const QHostAddress& peer) const;
    void accetta();
    void leggi(QTcpSocket* socket);
    void elaboraCoda();
    void rispondi(const RichiestaInCoda& r, const QByteArray& risposta);
    void chiudi(QTcpSocket* socket);

    Elaboratore elabora_;
    QTcpServer server_;
    Configurazione configurazione_;
    QString errore_;
    QHash<QTcpSocket*, Connessione> connessioni_;
    QList<RichiestaInCoda> coda_;
    bool inElaborazione_ = false;
    int attesaLetturaMs_ = AttesaLetturaMs;
};
