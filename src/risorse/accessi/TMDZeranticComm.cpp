/*
 * Sends one frame to a terminal over a blocking Qt TCP socket and gathers the bytes that answer
 * it. A connection has to be opened with Connetti before InviaComando is used, and the same socket
 * serves every command until Disconnetti. Trouble while connecting or writing becomes EKvaError,
 * whereas trouble while reading only stops the collecting loop.
 */
#include "risorse/accessi/TMDZeranticComm.h"
#include "db/Errors.h"
#include "risorse/accessi/ProtocolloTerminali.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTcpSocket>
#include <algorithm>

namespace pt = protocolloTerminali;

TMDZeranticComm::TMDZeranticComm(QObject* owner) : QObject(owner), IdTCPClientTA(new QTcpSocket(this)) {
    setObjectName("MDZeranticComm");
    IdTCPClientTA->setObjectName("IdTCPClientTA");
}

TMDZeranticComm::~TMDZeranticComm() = default;

void TMDZeranticComm::Connetti(const QString& host, int porta) {
    IdTCPClientTA->connectToHost(host, quint16(porta));
    if (!IdTCPClientTA->waitForConnected(pt::TimeoutMs)) {
        // Taken before abort(), because closing the socket clears its error text.
        const QString errore = IdTCPClientTA->errorString();
        IdTCPClientTA->abort();
        throw EKvaError(errore);
    }
}

void TMDZeranticComm::Disconnetti() {
    IdTCPClientTA->disconnectFromHost();
    // disconnectFromHost() may leave the socket closing while output is pending; abort() drops
    // that, so Connesso() is false on return and a new connection can start.
    if (IdTCPClientTA->state() != QAbstractSocket::UnconnectedState) IdTCPClientTA->abort();
}

bool TMDZeranticComm::Connesso() const { return IdTCPClientTA->state() != QAbstractSocket::UnconnectedState; }

QByteArray TMDZeranticComm::InviaComando(const QByteArray& pacchetto) {
    // Whatever an earlier command left unread is not this reply.
    IdTCPClientTA->readAll();
    if (IdTCPClientTA->write(pacchetto) != pacchetto.size() || !IdTCPClientTA->waitForBytesWritten(pt::TimeoutMs))
        throw EKvaError(IdTCPClientTA->errorString());
    QByteArray letti;
    pt::RaccoltaRisposta raccolta;
    // The time-out runs per read of the reply (up to an ETX), not per byte;
    // the command's deadline over all of them.
    QDeadlineTimer scadenza(pt::TimeoutMs);
    const QDeadlineTimer scadenzaComando(ScadenzaComando);
    while (raccolta.stato == pt::StatoRisposta::InAttesa && !scadenzaComando.hasExpired()) {
        const QDeadlineTimer prima = std::min(scadenza, scadenzaComando);
        // Bytes already buffered are handled without waiting. Otherwise the wait lasts until the
        // nearer of the two deadlines.
        if (IdTCPClientTA->bytesAvailable() == 0 &&
            (prima.hasExpired() || !IdTCPClientTA->waitForReadyRead(int(prima.remainingTime()))))
            break;
        const qsizetype consumatiPrima = raccolta.consumati;
        letti.append(IdTCPClientTA->read(pt::LunghezzaMassimaLettura + 1));
        pt::ProseguiRaccolta(raccolta, letti);
        // Only progress in `consumati` renews the read deadline; bytes that merely trickle in do
        // not.
        if (raccolta.consumati != consumatiPrima) scadenza = QDeadlineTimer(pt::TimeoutMs);
    }
    return raccolta.risposta;
}

TMDZeranticComm& MDZeranticComm() {
    // The application object owns the instance; QPointer turns null when it is deleted, so no
    // dangling pointer is returned.
    static QPointer<TMDZeranticComm> istanza;
    if (!istanza) istanza = new TMDZeranticComm(QCoreApplication::instance());
    return *istanza;
}
