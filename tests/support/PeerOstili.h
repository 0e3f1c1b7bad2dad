#pragma once
#include "support/TerminaleProva.h"
#include <QDir>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// Hostile peers on loopback against a terminals' server, in the server's own
// thread: every wait keeps the event loop going. Each load is bounded in the
// number of connections and bytes it uses, so a server that does not hold
// makes the test fail rather than hang.
namespace peer_ostili {

// The descriptors the process holds.
inline int descrittoriAperti() { return int(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::System).size()); }

// `quante` connections that never send a byte, opened `ogni` at a time;
// after each group `reale` runs (a real terminal's exchange, checked by the
// caller) and the server may hold no more than `tetto` of them
// (`aperteSulServer`), nor the process more descriptors than the peers still
// connected, `tetto` and a few more than before.
inline void connessioniMute(quint16 porta, int quante, int ogni, int tetto,
                            const std::function<int()>& aperteSulServer, const std::function<void()>& reale) {
    const int primaDescrittori = descrittoriAperti();
    std::vector<std::unique_ptr<QTcpSocket>> mute;
    const auto assestate = [&] {
        for (const auto& s : mute)
            if (s->state() != QAbstractSocket::ConnectedState && s->state() != QAbstractSocket::UnconnectedState)
                return false;
        return true;
    };
    for (int i = 0; i < quante; i += ogni) {
        for (int k = 0; k < ogni && i + k < quante; ++k) {
            mute.push_back(std::make_unique<QTcpSocket>());
            mute.back()->connectToHost(QHostAddress::LocalHost, porta);
            // A few at a time, within the system's queue of connections not
            // yet accepted: beyond it a connection waits a second to retry.
            if (mute.size() % 20 == 0) (void)QTest::qWaitFor(assestate, 5000);
        }
        (void)QTest::qWaitFor(assestate, 5000);
        reale();
        EXPECT_LE(aperteSulServer(), tetto) << "dopo " << mute.size() << " connessioni";
        int connessi = 0;
        for (const auto& s : mute) connessi += s->state() != QAbstractSocket::UnconnectedState;
        EXPECT_LE(descrittoriAperti(), primaDescrittori + connessi + tetto + 4) << "dopo " << mute.size();
    }
}

// A peer that sends one byte of `byte` every `passoMs` and never an ETX: true
// when the server closed it within `entroMs`.
inline bool goccia(quint16 porta, int passoMs, int entroMs, char byte = 'x') {
    TerminaleProva t(porta);
    QTimer passo;
    QObject::connect(&passo, &QTimer::timeout, [&] {
        if (t.connesso()) t.socket.write(QByteArray(1, byte));
    });
    passo.start(passoMs);
    return t.chiuso(entroMs);
}

// A peer that sends requests and never reads (a plain socket whose receive
// buffer is small): `lotto` requests at a time, the next ones once the server
// has answered these (`risposte`: the requests it has answered), so that what
// piles up is its replies. The requests it had sent when the server closed
// it; -1 when it was still open after `massimo`.
inline int nonLegge(quint16 porta, const QByteArray& richiesta, int lotto, int massimo,
                    const std::function<int()>& risposte) {
    struct Socket {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ~Socket() { ::close(fd); }
    } s;
    const int piccolo = 4096;
    ::setsockopt(s.fd, SOL_SOCKET, SO_RCVBUF, &piccolo, sizeof piccolo);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(porta);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
    const auto chiusa = [&] {
        pollfd p{s.fd, POLLRDHUP, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
    };
    const int prima = risposte();
    int inviate = 0;
    while (inviate < massimo && !chiusa()) {
        QByteArray daInviare = richiesta.repeated(lotto);
        inviate += lotto;
        (void)QTest::qWaitFor(
            [&] {
                while (!daInviare.isEmpty()) {
                    const ssize_t n = ::send(s.fd, daInviare.constData(), size_t(daInviare.size()),
                                             MSG_DONTWAIT | MSG_NOSIGNAL);
                    if (n <= 0) break;
                    daInviare.remove(0, n);
                }
                return (daInviare.isEmpty() && risposte() - prima >= inviate) || chiusa();
            },
            5000);
    }
    return chiusa() ? inviate : -1;
}

}  // namespace peer_ostili
