#include "stock/sezionatura/ServerRichieste.h"
#include <QTcpSocket>
#include <QTimer>

namespace sezionatura {

ServerRichieste::ServerRichieste(Elaboratore elabora, int massimoByteRichiesta, QObject* parent)
    : QObject(parent), elabora_(std::move(elabora)), massimoByteRichiesta_(massimoByteRichiesta) {
    connect(&server_, &QTcpServer::newConnection, this, &ServerRichieste::accetta);
}

// The derived part is gone here: only this class's own ferma may run.
ServerRichieste::~ServerRichieste() { ServerRichieste::ferma(); }

bool ServerRichieste::ascolta(const QHostAddress& indirizzo, quint16 porta, QString& errore) {
    if (server_.listen(indirizzo, porta)) return true;
    errore = server_.errorString();
    return false;
}

void ServerRichieste::ferma() {
    server_.close();
    coda_.clear();
    for (QTcpSocket* s : connessioni_.keys()) chiudi(s);
}

void ServerRichieste::accetta() {
    while (QTcpSocket* s = server_.nextPendingConnection()) {
        if (!ammetti(s)) {
            s->abort();
            s->deleteLater();
            continue;
        }
        // Qt then takes no more than this from the system at a time, so a
        // flood is looked at (and dropped) before it costs memory.
        s->setReadBufferSize(massimoByteRichiesta_ + 1);
        auto* timer = new QTimer(s);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, s] { scaduta(s); });
        const auto it = connessioni_.insert(s, {{}, 0, timer});
        connect(s, &QTcpSocket::readyRead, this, [this, s] { leggi(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            connessioni_.remove(s);
            s->deleteLater();
        });
        accolta(*it);
    }
}

void ServerRichieste::leggi(QTcpSocket* socket) {
    // Bytes that come while this peer's own request is being answered raise
    // no second readyRead (Qt does not emit it inside its slot): they are
    // read here once the answer is done. The socket may be closed meanwhile.
    const QPointer<QTcpSocket> guardia(socket);
    while (guardia && socket->bytesAvailable() > 0) {
        auto it = connessioni_.find(socket);
        if (it == connessioni_.end()) return;
        const QList<QByteArray> richieste = it->buffer.aggiungi(socket->readAll());
        qsizetype nuovi = 0;
        for (const QByteArray& r : richieste) nuovi += r.size() + 1;   // with its ETX
        if (it->byteInCoda + nuovi + it->buffer.inAttesa().size() > massimoByteRichiesta_) {
            chiudi(socket);
            return;
        }
        it->byteInCoda += nuovi;
        dopoLettura(*it);
        for (const QByteArray& r : richieste) coda_.append({socket, r});
        elaboraCoda();
    }
}

void ServerRichieste::elaboraCoda() {
    // A modal message of one request spins an event loop: bytes that arrive
    // meanwhile only join the queue and are answered after it.
    if (inElaborazione_) return;
    struct InElaborazione {
        bool& flag;
        explicit InElaborazione(bool& f) : flag(f) { flag = true; }
        ~InElaborazione() { flag = false; }
    } guardia(inElaborazione_);
    while (!coda_.isEmpty()) {
        const RichiestaInCoda r = coda_.takeFirst();
        rispondi(r, elabora_(r.richiesta));
    }
}

void ServerRichieste::rispondi(const RichiestaInCoda& r, const QByteArray& risposta) {
    QTcpSocket* s = r.socket;
    const auto it = connessioni_.find(s);
    if (!s || it == connessioni_.end()) return;   // gone meanwhile
    it->byteInCoda -= r.richiesta.size() + 1;
    if (s->state() == QAbstractSocket::ConnectedState) s->write(risposta);
    dopoRisposta(*it);
}

void ServerRichieste::scaduta(QTcpSocket* socket) {
    const auto it = connessioni_.find(socket);
    if (it != connessioni_.end() && chiudeAllaScadenza(*it)) chiudi(socket);
}

void ServerRichieste::chiudi(QTcpSocket* socket) {
    connessioni_.remove(socket);
    coda_.removeIf([socket](const RichiestaInCoda& r) { return r.socket == socket; });
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

}  // namespace sezionatura
