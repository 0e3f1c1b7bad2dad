#include "stock/sezionatura/ServerRichieste.h"
#include "core/IniFile.h"
#include "core/TMDPrincipale.h"
#include "db/Errors.h"
#include <QCoreApplication>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QTimer>
#include <limits>
#include <utility>
#include <sys/socket.h>

namespace sezionatura {

namespace {

// Null when the text is neither an address nor a subnet.
ConfigurazioneTerminali::Sottorete srSottorete(const QString& testo) {
    if (testo.contains('/')) return QHostAddress::parseSubnet(testo);
    const QHostAddress a(testo);
    return {a, a.protocol() == QAbstractSocket::IPv6Protocol ? 128 : 32};
}

int srPositivo(const IniFile& ini, const QString& sezione, const QString& chiave, int predefinito, int scala = 1) {
    const int v = ini.leggiIntero(sezione, chiave, 0);
    return v >= 1 && v <= std::numeric_limits<int>::max() / scala ? v * scala : predefinito;
}

QString srVoceIlleggibile(const QString& chiave, const QString& sezione, const QString& voce) {
    return QStringLiteral("la voce \"%1\" di %2 nella sezione [%3] di Kanvatra.INI non è un indirizzo valido")
        .arg(voce, chiave, sezione);
}

}  // namespace

QString CartellaProgramma() {
    return MDPrincipale ? MDPrincipale->PercorsoEseguibile : QCoreApplication::applicationDirPath() + '/';
}

LimitiConnessioni LimitiConnessioni::Leggi(const QString& cartellaProgramma, const QString& sezione,
                                           const LimitiConnessioni& predefiniti) {
    const IniFile ini(cartellaProgramma + QStringLiteral("Kanvatra.INI"));
    LimitiConnessioni l;
    l.massimoConnessioni = srPositivo(ini, sezione, QStringLiteral("MassimoConnessioni"), predefiniti.massimoConnessioni);
    l.massimoPerIndirizzo =
        srPositivo(ini, sezione, QStringLiteral("MassimoPerIndirizzo"), predefiniti.massimoPerIndirizzo);
    l.inattivitaMs = srPositivo(ini, sezione, QStringLiteral("Inattivita"), predefiniti.inattivitaMs, 1000);
    l.durataRichiestaMs = srPositivo(ini, sezione, QStringLiteral("DurataRichiesta"), predefiniti.durataRichiestaMs, 1000);
    l.massimoByteRisposte =
        srPositivo(ini, sezione, QStringLiteral("MassimoByteRisposte"), predefiniti.massimoByteRisposte);
    return l;
}

ConfigurazioneTerminali ConfigurazioneTerminali::Leggi(const QString& cartellaProgramma, const QString& sezione,
                                                       quint16 portaPredefinita) {
    const IniFile ini(cartellaProgramma + QStringLiteral("Kanvatra.INI"));
    ConfigurazioneTerminali c;
    const int porta = ini.leggiIntero(sezione, QStringLiteral("Porta"), portaPredefinita);
    c.porta = porta > 0 && porta <= 0xFFFF ? quint16(porta) : portaPredefinita;
    c.limiti = LimitiConnessioni::Leggi(cartellaProgramma, sezione, c.limiti);
    QStringList illeggibili;
    const QString testoIndirizzo = ini.leggi(sezione, QStringLiteral("Indirizzo")).trimmed();
    if (!testoIndirizzo.isEmpty()) {
        c.indirizzo = QHostAddress(testoIndirizzo);
        if (c.indirizzo.isNull()) illeggibili << srVoceIlleggibile("Indirizzo", sezione, testoIndirizzo);
    }
    for (const QString& voce : ini.leggi(sezione, QStringLiteral("Ammessi")).split(';', Qt::SkipEmptyParts)) {
        const QString testo = voce.trimmed();
        if (testo.isEmpty()) continue;
        const Sottorete s = srSottorete(testo);
        if (s.first.isNull()) illeggibili << srVoceIlleggibile("Ammessi", sezione, testo);
        else c.ammessi << s;
    }
    if (!illeggibili.isEmpty()) c.errore = "Il server non viene avviato: " + illeggibili.join("; ");
    if (c.ammessi.isEmpty() && c.errore.isEmpty()) c.ammessi = SottoretiLocali();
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

ServerRichieste::ServerRichieste(Elaboratore elabora, int massimoByteRichiesta, const LimitiConnessioni& limiti,
                                 QObject* parent)
    : QObject(parent), elabora_(std::move(elabora)), massimoByteRichiesta_(massimoByteRichiesta), limiti_(limiti) {
    connect(&server_, &QTcpServer::newConnection, this, &ServerRichieste::accetta);
}

// The derived part is gone here: only this class's own ferma may run.
ServerRichieste::~ServerRichieste() { ServerRichieste::ferma(); }

bool ServerRichieste::ascolta(const QHostAddress& indirizzo, quint16 porta, QString& errore) {
    if (server_.listen(indirizzo, porta)) return true;
    errore = server_.errorString();
    return false;
}

bool ServerRichieste::ascolta(ConfigurazioneTerminali& c, QString& errore) {
    if (!c.errore.isEmpty()) {
        errore = "Errore..." + c.errore;
        return false;
    }
    if (c.ammessi.isEmpty()) c.ammessi = ConfigurazioneTerminali::SottoretiLocali();
    if (ascolta(c.indirizzo, c.porta, errore)) return true;
    errore = "Errore..." + errore;
    return false;
}

void ServerRichieste::ferma() {
    server_.close();
    coda_.clear();
    for (QTcpSocket* s : connessioni_.keys()) chiudi(s, {});
}

void ServerRichieste::tracciaChiusura(const QHostAddress& peer, const QString& causa) {
    if (!MDPrincipale) return;
    // A log that cannot be written costs the line, never the server.
    try {
        MDPrincipale->ScriviLog(0, QString::fromLatin1(metaObject()->className()), QStringLiteral("chiusura"),
                                "CHIUSO IP: " + ConfigurazioneTerminali::indirizzoPeer(peer).toString() + " - " + causa);
    } catch (const EKvaError&) {
    }
}

void ServerRichieste::accetta() {
    while (QTcpSocket* s = server_.nextPendingConnection()) {
        // A peer not admitted is told in the log by the server that refuses it.
        const bool ammesso = ammetti(s);
        if (!ammesso || !faiPosto(s->peerAddress())) {
            if (ammesso) tracciaChiusura(s->peerAddress(), QStringLiteral("nessun posto libero per una nuova connessione"));
            s->abort();
            s->deleteLater();
            continue;
        }
        // Qt then takes no more than this from the system at a time, so a
        // flood is looked at (and dropped) before it costs memory; the
        // system keeps no more unsent replies than the program would.
        s->setReadBufferSize(massimoByteRichiesta_ + 1);
        s->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, limiti_.massimoByteRisposte);
        // Either time running out closes the connection.
        const auto timer = [this, s](const std::function<QString()>& causa) {
            auto* t = new QTimer(s);
            t->setSingleShot(true);
            connect(t, &QTimer::timeout, this, [this, s, causa] { chiudi(s, causa()); });
            return t;
        };
        Connessione c;
        c.inattivita = timer([this] { return QStringLiteral("inattiva da %1 ms").arg(limiti_.inattivitaMs); });
        c.scadenza = timer([this] {
            return QStringLiteral("richiesta senza fine (ETX) entro %1 ms").arg(limiti_.durataRichiestaMs);
        });
        const auto it = connessioni_.insert(s, c);
        connect(s, &QTcpSocket::readyRead, this, [this, s] { leggi(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            rimuovi(s);
            s->deleteLater();
        });
        segnoDiVita(*it);
        accolta();
    }
}

// Room for one more from `peer`: first among its own address's connections,
// then among all; at either cap the connection silent the longest among those
// with no reply pending is closed, one that has never made a request before
// any that has (a terminal between two readings); none such, no room.
bool ServerRichieste::faiPosto(const QHostAddress& peer) {
    const QHostAddress indirizzo = ConfigurazioneTerminali::indirizzoPeer(peer);
    QList<QTcpSocket*> stessoIndirizzo;
    for (auto it = connessioni_.cbegin(); it != connessioni_.cend(); ++it)
        if (ConfigurazioneTerminali::indirizzoPeer(it.key()->peerAddress()) == indirizzo)
            stessoIndirizzo << it.key();
    if (stessoIndirizzo.size() >= limiti_.massimoPerIndirizzo && !chiudiPiuSilente(stessoIndirizzo)) return false;
    if (connessioni_.size() < limiti_.massimoConnessioni) return true;
    return chiudiPiuSilente(connessioni_.keys()) && connessioni_.size() < limiti_.massimoConnessioni;
}

bool ServerRichieste::chiudiPiuSilente(const QList<QTcpSocket*>& fra) {
    QTcpSocket* silente = nullptr;
    std::pair<bool, quint64> chiave;
    for (QTcpSocket* s : fra) {
        const auto c = connessioni_.constFind(s);
        const std::pair<bool, quint64> k{c->haChiesto, c->ultimoSegno};
        if (c->byteInCoda == 0 && (!silente || k < chiave)) {
            silente = s;
            chiave = k;
        }
    }
    if (!silente) return false;
    chiudi(silente, QStringLiteral("la più silente, chiusa per far posto a una nuova connessione"));
    return true;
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
            chiudi(socket, QStringLiteral("richieste oltre %1 byte").arg(massimoByteRichiesta_));
            return;
        }
        it->byteInCoda += nuovi;
        it->haChiesto = it->haChiesto || !richieste.isEmpty();
        // The time of a request runs from its first byte, whatever follows.
        if (it->buffer.inAttesa().isEmpty()) it->scadenza->stop();
        else if (!richieste.isEmpty() || !it->scadenza->isActive()) it->scadenza->start(limiti_.durataRichiestaMs);
        segnoDiVita(*it);
        for (const QByteArray& r : richieste) coda_.append({socket, r});
        elaboraCoda();
    }
}

// A reader waiting for its reply (a message on screen) is not idle: its time
// starts again once the reply is written.
void ServerRichieste::segnoDiVita(Connessione& c) {
    c.ultimoSegno = ++segni_;
    if (c.byteInCoda > 0) c.inattivita->stop();
    else c.inattivita->start(limiti_.inattivitaMs);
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
        chiudi(s, QStringLiteral("richiesta non valida"));
        return;
    }
    it->byteInCoda -= r.richiesta.size() + 1;
    if (s->state() == QAbstractSocket::ConnectedState) s->write(risposta);
    // A peer that does not take its replies is not kept: they would pile up here.
    if (s->bytesToWrite() > limiti_.massimoByteRisposte) {
        chiudi(s, QStringLiteral("risposte non lette oltre %1 byte").arg(limiti_.massimoByteRisposte));
        return;
    }
    segnoDiVita(*it);
}

// Its timers stop with it: the socket itself goes only later.
void ServerRichieste::rimuovi(QTcpSocket* socket) {
    const auto it = connessioni_.find(socket);
    if (it == connessioni_.end()) return;
    it->inattivita->stop();
    it->scadenza->stop();
    connessioni_.erase(it);
}

void ServerRichieste::chiudi(QTcpSocket* socket, const QString& causa) {
    if (!causa.isEmpty()) tracciaChiusura(socket->peerAddress(), causa);
    rimuovi(socket);
    coda_.removeIf([socket](const RichiestaInCoda& r) { return r.socket == socket; });
    socket->disconnect(this);
    // Dropped with a reset: what the peer has not taken is thrown away at
    // once, rather than kept by the system for a peer that does not read.
    if (const qintptr fd = socket->socketDescriptor(); fd >= 0) {
        const linger subito{1, 0};
        ::setsockopt(int(fd), SOL_SOCKET, SO_LINGER, &subito, sizeof subito);
    }
    socket->abort();
    socket->deleteLater();
}

}  // namespace sezionatura
