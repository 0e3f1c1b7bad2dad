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

ServerIngressi::ServerIngressi(Elaboratore elabora, QObject* parent)
    : ServerRichieste(std::move(elabora), MassimoByteRichiesta, parent) {}

bool ServerIngressi::avvia() {
    if (attivo()) return true;
    errore_.clear();
    if (configurazione_.ammessi.isEmpty()) configurazione_.ammessi = SottoretiLocali();
    QString errore;
    if (!ascolta(configurazione_.indirizzo, configurazione_.porta, errore)) {
        errore_ = "Errore..." + errore;
        return false;
    }
    emit statoCambiato(true);
    return true;
}

void ServerIngressi::ferma() {
    const bool eraAttivo = attivo();
    ServerRichieste::ferma();
    if (eraAttivo) emit statoCambiato(false);
}

bool ServerIngressi::ammesso(const QHostAddress& peer) const {
    const QHostAddress a = indirizzoPeer(peer);
    for (const Sottorete& s : configurazione_.ammessi)
        if (a.isInSubnet(s)) return true;
    return false;
}

bool ServerIngressi::ammetti(QTcpSocket* socket) {
    const QString indirizzo = indirizzoPeer(socket->peerAddress()).toString();
    if (!ammesso(socket->peerAddress())) {
        tracciaConnessione(QStringLiteral("IdTCPServer1Connect"), "RIFIUTATO IP: " + indirizzo);
        return false;
    }
    tracciaConnessione(QStringLiteral("IdTCPServer1Connect"), "FROM IP: " + indirizzo);
    connect(socket, &QTcpSocket::disconnected, this, [indirizzo] {
        tracciaConnessione(QStringLiteral("IdTCPServer1Disconnect"), "DISCONNECTED IP: " + indirizzo);
    });
    return true;
}

// The time-out runs while a request waits for its ETX.
void ServerIngressi::dopoLettura(Connessione& c) {
    if (c.buffer.inAttesa().isEmpty()) c.attesa->stop();
    else c.attesa->start(attesaLetturaMs_);
}
