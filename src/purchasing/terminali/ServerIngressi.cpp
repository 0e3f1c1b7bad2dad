/*
 * Gives the shared request server its receipt-terminal settings, start and stop signalling, and
 * admission by peer address. Framing and queueing stay in the base class, which is handed the
 * function that produces replies.
 */
#include "purchasing/terminali/ServerIngressi.h"
#include "core/TMDPrincipale.h"
#include "db/Errors.h"
#include <QTcpSocket>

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

}  // namespace

ServerIngressi::Configurazione ServerIngressi::LeggiConfigurazione(const QString& cartellaProgramma) {
    return Configurazione::Leggi(cartellaProgramma, SezioneIni, PortaPredefinita);
}

ServerIngressi::ServerIngressi(Elaboratore elabora, QObject* parent)
    : ServerRichieste(std::move(elabora), MassimoByteRichiesta, {}, parent) {
    // Lets a server started without impostaConfigurazione listen on the default port.
    configurazione_.porta = PortaPredefinita;
}

bool ServerIngressi::avvia() {
    // An early exit here also avoids a second statoCambiato(true).
    if (attivo()) return true;
    errore_.clear();
    if (!ascolta(configurazione_, errore_)) return false;
    emit statoCambiato(true);
    return true;
}

void ServerIngressi::ferma() {
    // Read before the base class stops, so that stopping an idle server emits no signal.
    const bool eraAttivo = attivo();
    ServerRichieste::ferma();
    if (eraAttivo) emit statoCambiato(false);
}

bool ServerIngressi::ammetti(QTcpSocket* socket) {
    const QString indirizzo = Configurazione::indirizzoPeer(socket->peerAddress()).toString();
    if (!configurazione_.ammesso(socket->peerAddress())) {
        tracciaConnessione(QStringLiteral("IdTCPServer1Connect"), "RIFIUTATO IP: " + indirizzo);
        return false;
    }
    tracciaConnessione(QStringLiteral("IdTCPServer1Connect"), "FROM IP: " + indirizzo);
    // The address is captured as text because a disconnected socket no longer reports its peer.
    // Refused peers return earlier and get no disconnect trace.
    connect(socket, &QTcpSocket::disconnected, this, [indirizzo] {
        tracciaConnessione(QStringLiteral("IdTCPServer1Disconnect"), "DISCONNECTED IP: " + indirizzo);
    });
    return true;
}
