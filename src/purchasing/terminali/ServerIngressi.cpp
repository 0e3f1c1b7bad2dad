#include "purchasing/terminali/ServerIngressi.h"
#include "core/IniFile.h"
#include "core/TMDPrincipale.h"
#include "db/Errors.h"
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QTimer>

namespace {

const QString SezioneIni = QStringLiteral("TERMINALI INGRESSO");

void tracciaConnessione(const QString& metodo, const QString& testo) {
    if (!MDPrincipale) return;
    // A log that cannot be written costs the trace, never the connection.
    try {
        MDPrincipale->ScriviLog(0, QStringLiteral("TFormIngressoMaterialiDiretto"), metodo, testo);
    } catch (const EKvaError&) {
    }
}

// An IPv4 peer reached through a dual-stack socket is compared as IPv4.
QHostAddress indirizzoPeer(const QHostAddress& a) {
    bool v4 = false;
    const quint32 ip = a.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip) : a;
}

// "a.b.c.d/n", or one address alone.
ServerIngressi::Sottorete sottorete(const QString& testo) {
    if (testo.contains('/')) return QHostAddress::parseSubnet(testo);
    const QHostAddress a(testo);
    return {a, a.protocol() == QAbstractSocket::IPv6Protocol ? 128 : 32};
}

}  // namespace

ServerIngressi::Configurazione ServerIngressi::LeggiConfigurazione(const QString& cartellaProgramma) {
    const IniFile ini(cartellaProgramma + QStringLiteral("Kanvatra.INI"));
    Configurazione c;
    const int porta = ini.leggiIntero(SezioneIni, QStringLiteral("Porta"), PortaPredefinita);
    c.porta = porta > 0 && porta <= 0xFFFF ? quint16(porta) : PortaPredefinita;
    const QHostAddress indirizzo(ini.leggi(SezioneIni, QStringLiteral("Indirizzo")).trimmed());
    if (!indirizzo.isNull()) c.indirizzo = indirizzo;
    for (const QString& voce : ini.leggi(SezioneIni, QStringLiteral("Ammessi")).split(';', Qt::SkipEmptyParts)) {
        const Sottorete s = sottorete(voce.trimmed());
        if (!s.first.isNull()) c.ammessi << s;
    }
    if (c.ammessi.isEmpty()) c.ammessi = SottoretiLocali();
    return c;
}

QList<ServerIngressi::Sottorete> ServerIngressi::SottoretiLocali() {
    QList<Sottorete> reti;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry& e : i.addressEntries())
            if (e.prefixLength() >= 0) reti << Sottorete(e.ip(), e.prefixLength());
    reti << Sottorete(QHostAddress(QHostAddress::LocalHost), 8) << Sottorete(QHostAddress::LocalHostIPv6, 128);
    return reti;
}

ServerIngressi::ServerIngressi(Elaboratore elabora, QObject* parent) : QObject(parent), elabora_(std::move(elabora)) {
    connect(&server_, &QTcpServer::newConnection, this, &ServerIngressi::accetta);
}

ServerIngressi::~ServerIngressi() {
    server_.close();
    coda_.clear();
    for (QTcpSocket* s : connessioni_.keys()) chiudi(s);
}

bool ServerIngressi::avvia() {
    if (server_.isListening()) return true;
    errore_.clear();
    if (configurazione_.ammessi.isEmpty()) configurazione_.ammessi = SottoretiLocali();
    if (!server_.listen(configurazione_.indirizzo, configurazione_.porta)) {
        errore_ = "Errore..." + server_.errorString();
        return false;
    }
    emit statoCambiato(true);
    return true;
}

void ServerIngressi::ferma() {
    const bool eraAttivo = server_.isListening();
    server_.close();
    coda_.clear();
    for (QTcpSocket* s : connessioni_.keys()) chiudi(s);
    if (eraAttivo) emit statoCambiato(false);
}

bool ServerIngressi::ammesso(const QHostAddress& peer) const {
    const QHostAddress a = indirizzoPeer(peer);
    for (const Sottorete& s : configurazione_.ammessi)
        if (a.isInSubnet(s)) return true;
    return false;
}

void ServerIngressi::accetta() {
    while (QTcpSocket* s = server_.nextPendingConnection()) {
        const QString indirizzo = indirizzoPeer(s->peerAddress()).toString();
        if (!ammesso(s->peerAddress())) {
            tracciaConnessione(QStringLiteral("IdTCPServer1Connect"), "RIFIUTATO IP: " + indirizzo);
            s->abort();
            s->deleteLater();
            continue;
        }
        tracciaConnessione(QStringLiteral("IdTCPServer1Connect"), "FROM IP: " + indirizzo);
        // Qt then takes no more than this from the system at a time, so a
        // flood is looked at (and dropped) before it costs memory.
        s->setReadBufferSize(MassimoByteRichiesta + 1);
        auto* timer = new QTimer(s);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, s] { chiudi(s); });
        connessioni_.insert(s, {{}, 0, timer, indirizzo});
        connect(s, &QTcpSocket::readyRead, this, [this, s] { leggi(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s, indirizzo] {
            tracciaConnessione(QStringLiteral("IdTCPServer1Disconnect"), "DISCONNECTED IP: " + indirizzo);
            connessioni_.remove(s);
            s->deleteLater();
        });
    }
}

void ServerIngressi::leggi(QTcpSocket* socket) {
    // Bytes that come while this terminal's own request is being answered
    // raise no second readyRead: they are read here once the answer is done.
    const QPointer<QTcpSocket> guardia(socket);
    while (guardia && socket->bytesAvailable() > 0) {
        auto it = connessioni_.find(socket);
        if (it == connessioni_.end()) return;
        const QList<QByteArray> richieste = it->buffer.aggiungi(socket->readAll());
        qsizetype nuovi = 0;
        for (const QByteArray& r : richieste) nuovi += r.size() + 1;   // with its ETX
        if (it->byteInCoda + nuovi + it->buffer.inAttesa().size() > MassimoByteRichiesta) {
            chiudi(socket);
            return;
        }
        // The time-out runs while a request waits for its ETX.
        if (it->buffer.inAttesa().isEmpty()) it->lettura->stop();
        else it->lettura->start(attesaLetturaMs_);
        it->byteInCoda += nuovi;
        for (const QByteArray& r : richieste) coda_.append({socket, r});
        elaboraCoda();
    }
}

void ServerIngressi::elaboraCoda() {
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

void ServerIngressi::rispondi(const RichiestaInCoda& r, const QByteArray& risposta) {
    QTcpSocket* s = r.socket;
    const auto it = connessioni_.find(s);
    if (!s || it == connessioni_.end()) return;   // gone meanwhile
    it->byteInCoda -= r.richiesta.size() + 1;
    if (s->state() == QAbstractSocket::ConnectedState) s->write(risposta);
}

void ServerIngressi::chiudi(QTcpSocket* socket) {
    connessioni_.remove(socket);
    coda_.removeIf([socket](const RichiestaInCoda& r) { return r.socket == socket; });
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}
