#include "stock/sezionatura/ServerLotti.h"
#include <QTcpSocket>
#include <QTimer>

ServerLotti::ServerLotti(Elaboratore elabora, QObject* parent) : QObject(parent), elabora_(std::move(elabora)) {
    connect(&server_, &QTcpServer::newConnection, this, &ServerLotti::accetta);
}

ServerLotti::~ServerLotti() { ferma(); }

bool ServerLotti::avvia(quint16 porta, QString& errore) {
    if (server_.isListening()) return true;
    if (server_.listen(QHostAddress::LocalHost, porta)) return true;
    errore = server_.errorString();
    return false;
}

void ServerLotti::ferma() {
    server_.close();
    coda_.clear();
    for (QTcpSocket* s : connessioni_.keys()) chiudi(s);
}

void ServerLotti::accetta() {
    while (QTcpSocket* s = server_.nextPendingConnection()) {
        if (connessioni_.size() >= MassimoConnessioni) {
            s->abort();
            s->deleteLater();
            continue;
        }
        // Qt then takes no more than this from the system at a time, so a
        // flood is looked at (and dropped) before it costs memory.
        s->setReadBufferSize(MassimoByteRichiesta + 1);
        auto* timer = new QTimer(s);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, s] { inattiva(s); });
        timer->start(inattivitaMs_);
        connessioni_.insert(s, {{}, 0, timer});
        connect(s, &QTcpSocket::readyRead, this, [this, s] { leggi(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            connessioni_.remove(s);
            s->deleteLater();
        });
        emit connessione();
    }
}

void ServerLotti::leggi(QTcpSocket* socket) {
    // Bytes that come while this reader's own request is being answered raise
    // no second readyRead (Qt does not emit it inside its slot): they are
    // read here once the answer is done. The socket may be closed meanwhile.
    const QPointer<QTcpSocket> guardia(socket);
    while (guardia && socket->bytesAvailable() > 0) {
        auto it = connessioni_.find(socket);
        if (it == connessioni_.end()) return;
        it->inattivita->start(inattivitaMs_);
        const QList<QByteArray> richieste = it->buffer.aggiungi(socket->readAll());
        qsizetype nuovi = 0;
        for (const QByteArray& r : richieste) nuovi += r.size() + 1;   // with its ETX
        if (it->byteInCoda + nuovi + it->buffer.inAttesa().size() > MassimoByteRichiesta) {
            chiudi(socket);
            return;
        }
        it->byteInCoda += nuovi;
        for (const QByteArray& r : richieste) coda_.append({socket, r});
        elaboraCoda();
    }
}

void ServerLotti::elaboraCoda() {
    // A modal message of one request spins an event loop: readers' bytes that
    // arrive meanwhile only join the queue and are answered after it.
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

void ServerLotti::rispondi(const RichiestaInCoda& r, const QByteArray& risposta) {
    QTcpSocket* s = r.socket;
    const auto it = connessioni_.find(s);
    if (!s || it == connessioni_.end()) return;   // gone meanwhile
    it->byteInCoda -= r.richiesta.size() + 1;
    it->inattivita->start(inattivitaMs_);
    if (s->state() == QAbstractSocket::ConnectedState) s->write(risposta);
}

void ServerLotti::inattiva(QTcpSocket* socket) {
    const auto it = connessioni_.find(socket);
    // A reader waiting for its reply (a message on screen) is not idle: its
    // time starts again once the reply is written.
    if (it != connessioni_.end() && it->byteInCoda == 0) chiudi(socket);
}

void ServerLotti::chiudi(QTcpSocket* socket) {
    connessioni_.remove(socket);
    coda_.removeIf([socket](const RichiestaInCoda& r) { return r.socket == socket; });
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}
