/*
 * Simulates a payment terminal's TCP side: a thread listens on a loopback port, cuts the incoming
 * bytes into frames, records each with the faults found in it, and answers according to the
 * current mode. run() serves one connection at a time through servi(), which passes every frame to
 * esamina() and then to rispondi(). The test calls avvia() first to have a port, and reads frames
 * and counters while the thread works.
 */
#include "support/SimulatoreTerminale.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
constexpr char SimStx = 0x02;
constexpr char SimEtx = 0x03;
constexpr int SimAttesaMs = 20;
constexpr int SimGocciaMs = 20;
}  // namespace

SimulatoreTerminale::SimulatoreTerminale(int numeroTerminale) : numeroTerminale_(numeroTerminale) {}

// The thread uses the members, so it has to end before they are destroyed. Its loops check ferma_
// between short waits.
SimulatoreTerminale::~SimulatoreTerminale() {
    ferma_ = true;
    wait();
}

// Returns when run() has published its port, which it does after listening, or gives up after five
// seconds with the port still 0.
void SimulatoreTerminale::avvia() {
    start();
    QElapsedTimer t;
    t.start();
    while (porta_ == 0 && t.elapsed() < 5000) QThread::msleep(5);
}

void SimulatoreTerminale::impostaRisposta(const QByteArray& risposta) {
    QMutexLocker l(&mutex_);
    risposta_ = risposta;
}

QList<SimulatoreTerminale::Frame> SimulatoreTerminale::frames() const {
    QMutexLocker l(&mutex_);
    return frames_;
}

bool SimulatoreTerminale::attendiChiusure(int n, int ms) const {
    QElapsedTimer t;
    t.start();
    while (chiusure_ < n && t.elapsed() < ms) {
        // Lets sockets that live in the calling thread do their part of the closing while we wait.
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return chiusure_ >= n;
}

// Adds the bytes as big-endian 16-bit words, an odd length being padded with a zero, adds the
// carry back in and takes the complement. For 01 02 03: 0x0102 + 0x0300 = 0x0402, giving 0xFBFD.
quint16 SimulatoreTerminale::checksum(const QByteArray& corpo) {
    QByteArray pari = corpo;
    if (pari.size() % 2) pari.append('\0');
    quint32 somma = 0;
    for (qsizetype i = 0; i < pari.size(); i += 2) somma += quint32(quint8(pari[i])) << 8 | quint8(pari[i + 1]);
    return quint16(0xFFFF - (((somma >> 16) + (somma & 0xFFFF)) & 0xFFFF));
}

QByteArray SimulatoreTerminale::frame(int comando, int terminale, const QByteArray& dati) {
    QByteArray corpo;
    // The length byte counts itself, 0x01, the command, two terminal bytes, the data and two
    // checksum bytes, but not STX and ETX. One data byte gives 8 in a frame of 10 bytes. It is a
    // single byte, so the data cannot exceed 248.
    corpo.append(char(dati.size() + 7)).append(char(0x01)).append(char(comando));
    corpo.append(char(terminale >> 8)).append(char(terminale)).append(dati);
    const quint16 c = checksum(corpo);
    return SimStx + corpo + char(c >> 8) + char(c) + SimEtx;
}

SimulatoreTerminale::Frame SimulatoreTerminale::esamina(const QByteArray& b) const {
    Frame f;
    f.byte = b;
    QStringList errori;
    const qsizetype n = b.size();
    // Nine bytes is a frame without data; anything shorter would make the fixed positions below
    // read past the end.
    if (n < 9) {
        f.errore = QStringLiteral("frame troppo corto");
        return f;
    }
    if (b[0] != SimStx) errori << "STX";
    if (quint8(b[1]) != n - 2) errori << "lunghezza";
    if (b[2] != 0x01) errori << "0x01";
    f.comando = quint8(b[3]);
    f.terminale = quint8(b[4]) << 8 | quint8(b[5]);
    // A negative number given to the constructor accepts any terminal.
    if (numeroTerminale_ >= 0 && f.terminale != numeroTerminale_) errori << "terminale";
    f.dati = b.mid(6, n - 9);
    // Covers the length byte up to the last data byte, leaving out STX, the checksum itself and
    // ETX.
    const quint16 atteso = checksum(b.mid(1, n - 4));
    if ((quint8(b[n - 3]) << 8 | quint8(b[n - 2])) != atteso) errori << "checksum";
    if (b[n - 1] != SimEtx) errori << "ETX";
    f.errore = errori.join(' ');
    return f;
}

// False tells servi() that the connection is over; true lets it read on, also when nothing was
// sent.
bool SimulatoreTerminale::rispondi(QTcpSocket& s, const Frame& f) {
    switch (modo_.load()) {
    case Modo::Buona: s.write(frame(f.comando, f.terminale, QByteArray(1, '\0'))); break;
    case Modo::Fissa: {
        QMutexLocker l(&mutex_);
        s.write(risposta_);
        break;
    }
    case Modo::Silenzio: return true;
    case Modo::Chiudi: s.close(); return false;
    case Modo::SenzaEtx: {
        const QByteArray blocco(4096, 'A');
        // Floods the client with bytes that never contain an ETX, until the limit, a stop or the
        // client's hanging up.
        while (!ferma_ && byteInviati_ < limiteSenzaEtx_ && s.state() == QAbstractSocket::ConnectedState) {
            const int quanti = std::min<int>(blocco.size(), limiteSenzaEtx_ - byteInviati_);
            // Counted before the wait: the client may read them before it returns.
            if (s.write(blocco.left(quanti)) < 0) break;
            byteInviati_ += quanti;
            if (!s.waitForBytesWritten(1000)) break;
        }
        return s.state() == QAbstractSocket::ConnectedState;
    }
    case Modo::Goccia: {
        // The length 0xFF announces a frame of 257 bytes, which then trickles in one byte every 20
        // ms. Each single read succeeds quickly, so only a limit on the whole answer makes a
        // client give up early.
        s.write(QByteArray("\x02\xFF", 2));
        for (int i = 0; i < 1000 && !ferma_ && s.state() == QAbstractSocket::ConnectedState; ++i) {
            if (s.write(QByteArray(1, SimEtx)) < 0) break;
            ++byteInviati_;
            if (!s.waitForBytesWritten(1000)) break;
            QThread::msleep(SimGocciaMs);
        }
        return s.state() == QAbstractSocket::ConnectedState;
    }
    }
    s.waitForBytesWritten(1000);
    return true;
}

void SimulatoreTerminale::servi(QTcpSocket& s) {
    QByteArray buffer;
    while (!ferma_) {
        // The wait can also fail when data is already buffered, for instance bytes read in while
        // an answer was being written. Those are handled before a closing is counted.
        if (!s.waitForReadyRead(SimAttesaMs) && s.bytesAvailable() == 0) {
            if (s.state() != QAbstractSocket::ConnectedState) {
                ++chiusure_;
                return;
            }
            continue;
        }
        buffer.append(s.readAll());
        while (!buffer.isEmpty()) {
            qsizetype lunghezza = buffer.size();
            if (buffer[0] == SimStx) {
                // An incomplete frame stays in the buffer until the bytes its length announces are
                // there. Data that does not begin with STX is taken whole as one faulty frame.
                if (buffer.size() < 2 || buffer.size() < quint8(buffer[1]) + 2) break;
                lunghezza = quint8(buffer[1]) + 2;
            }
            const Frame f = esamina(buffer.left(lunghezza));
            buffer.remove(0, lunghezza);
            {
                // Recorded before the answer goes out, so a client that has its answer finds the
                // frame in the list.
                QMutexLocker l(&mutex_);
                frames_ << f;
            }
            if (!rispondi(s, f)) {
                // The counter is for closings by the client; in mode Chiudi the simulator itself
                // hung up.
                if (modo_ != Modo::Chiudi) ++chiusure_;
                return;
            }
        }
    }
}

void SimulatoreTerminale::run() {
    // Created here and not in the constructor, so that the server and its sockets belong to this
    // thread.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    porta_ = server.serverPort();
    while (!ferma_) {
        if (!server.waitForNewConnection(SimAttesaMs)) continue;
        while (QTcpSocket* s = server.nextPendingConnection()) {
            ++connessioni_;
            servi(*s);
            delete s;
        }
    }
}
