#include "stock/sezionatura/ServerRichieste.h"
#include "core/IniFile.h"
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QTimer>

namespace sezionatura {

namespace {

ConfigurazioneTerminali::Sottorete srSottorete(const QString& testo) {
    if (testo.contains('/')) return QHostAddress::parseSubnet(testo);
    const QHostAddress a(testo);
    return {a, a.protocol() == QAbstractSocket::IPv6Protocol ? 128 : 32};
}

}  // namespace

ConfigurazioneTerminali ConfigurazioneTerminali::Leggi(const QString& cartellaProgramma, const QString& sezione,
                                                       quint16 portaPredefinita) {
    const IniFile ini(cartellaProgramma + QStringLiteral("Kanvatra.INI"));
    ConfigurazioneTerminali c;
    const int porta = ini.leggiIntero(sezione, QStringLiteral("Porta"), portaPredefinita);
    c.porta = porta > 0 && porta <= 0xFFFF ? quint16(porta) : portaPredefinita;
    const QHostAddress indirizzo(ini.leggi(sezione, QStringLiteral("Indirizzo")).trimmed());
    if (!indirizzo.isNull()) c.indirizzo = indirizzo;
    for (const QString& voce : ini.leggi(sezione, QStringLiteral("Ammessi")).split(';', Qt::SkipEmptyParts)) {
        const Sottorete s = srSottorete(voce.trimmed());
        if (!s.first.isNull()) c.ammessi << s;
    }
    if (c.ammessi.isEmpty()) c.ammessi = SottoretiLocali();
    return c;
}

QList<ConfigurazioneTerminali::Sottorete> ConfigurazioneTerminali::SottoretiLocali() {
    QList<Sottorete> reti;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry& e : i.addressEntries())
            if (e.prefixLength() >= 0) reti << Sottorete(e.ip(), e.prefixLength());
    reti << Sottorete(QHostAddress(QHostAddress::LocalHost), 8) << Sottorete(QHostAddress::LocalHostIPv6, 128);
    return reti;
}

QHostAddress ConfigurazioneTerminali::indirizzoPeer(const QHostAddress& peer) {
    bool v4 = false;
    const quint32 ip = peer.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip) : peer;
}

bool ConfigurazioneTerminali::ammesso(const QHostAddress& peer) const {
    const QHostAddress a = indirizzoPeer(peer);
    for (const Sottorete& s : ammessi)
        if (a.isInSubnet(s)) return true;
    return false;
}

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
    if (chiudeSenzaRisposta(risposta)) {
        chiudi(s);
        return;
    }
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
