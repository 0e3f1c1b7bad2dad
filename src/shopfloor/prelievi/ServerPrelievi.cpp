/*
 * Listens for the picking terminals on the configured port and decides by IP address which peers
 * may connect. Accepted and refused peers both leave a trace in the log.
 */
#include "shopfloor/prelievi/ServerPrelievi.h"
#include "core/TMDPrincipale.h"
#include "db/Errors.h"
#include <QTcpSocket>

namespace {

void spTraccia(const QString& testo) {
    if (!MDPrincipale) return;
    // A log that cannot be written costs the trace, never the connection.
    try {
        MDPrincipale->ScriviLog(0, QStringLiteral("TFormPrelieviProduzione"), QStringLiteral("IdTCPServerPrelievi"),
                                testo);
    } catch (const EKvaError&) {
    }
}

}  // namespace

const QString ServerPrelievi::SezioneIni = QStringLiteral("TERMINALI PRELIEVI");

ServerPrelievi::ServerPrelievi(Elaboratore elabora, QObject* parent)
    : ServerRichieste(std::move(elabora), MassimoByteRichiesta, {}, parent) {
    // Gives avvia a port to listen on even when impostaConfigurazione has not been called.
    configurazione_.porta = PortaPredefinita;
}

bool ServerPrelievi::avvia() {
    // A running server is left as it is, so a configuration set meanwhile waits for a stop and a
    // new start.
    if (attivo()) return true;
    errore_.clear();
    return ascolta(configurazione_, errore_);
}

bool ServerPrelievi::ammetti(QTcpSocket* socket) {
    const bool ammesso = configurazione_.ammesso(socket->peerAddress());
    spTraccia((ammesso ? "FROM IP: " : "RIFIUTATO IP: ") + socket->peerAddress().toString());
    return ammesso;
}
