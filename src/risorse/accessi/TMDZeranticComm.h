#pragma once
#include "risorse/accessi/ProtocolloTerminali.h"
#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpSocket;

// The one TCP client that talks to the access terminals, one command at a
// time. It blocks the calling (main) thread: connecting and each read of a
// reply wait at most protocolloTerminali::TimeoutMs, the whole reply of a
// frame at most ScadenzaComando.
class TMDZeranticComm : public QObject {
    Q_OBJECT
public:
    explicit TMDZeranticComm(QObject* owner = nullptr);
    ~TMDZeranticComm() override;

    // Raises EKvaError with the socket's text when no connection is made in time.
    void Connetti(const QString& host, int porta);
    void Disconnetti();
    bool Connesso() const;
    // Writes the frame in one write and collects the reply by the reply rule
    // (protocolloTerminali::RaccogliRisposta). A failed write raises
    // EKvaError; a time-out (of a read or of the whole reply), a closed
    // connection or a read that grows too long ends the reply with what was
    // gathered.
    QByteArray InviaComando(const QByteArray& pacchetto);

    // Milliseconds (tests shorten it).
    int ScadenzaComando = protocolloTerminali::ScadenzaComandoMs;

private:
    QTcpSocket* IdTCPClientTA;
};

// The shared instance, created on first use and kept until the program ends.
TMDZeranticComm& MDZeranticComm();
