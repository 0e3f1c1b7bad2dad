#pragma once
#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

// A reader or terminal on loopback in the server's own thread: every wait
// keeps the event loop going, so the server answers meanwhile.
struct TerminaleProva {
    explicit TerminaleProva(quint16 porta) {
        socket.connectToHost(QHostAddress::LocalHost, porta);
        EXPECT_TRUE(QTest::qWaitFor([this] { return connesso(); }, 5000));
    }
    bool connesso() const { return socket.state() == QAbstractSocket::ConnectedState; }
    // Writes `dati` and reads until a reply's ETX or the connection's end.
    QByteArray scambia(const QByteArray& dati) {
        socket.write(dati);
        QByteArray letto;
        (void)QTest::qWaitFor(
            [&] {
                letto += socket.readAll();
                return letto.endsWith('\x03') || !connesso();
            },
            5000);
        return letto;
    }
    // The server closed the connection.
    bool chiuso(int ms = 5000) {
        return QTest::qWaitFor([this] { return !connesso(); }, ms);
    }
    QTcpSocket socket;
};
