/*
 * Runs the shared request server on the loopback address with its own connection cap; queueing,
 * timeouts and closing stay in the base class.
 */
#include "stock/sezionatura/ServerLotti.h"

namespace {

// Only the total differs, 16 instead of 64; the per-address cap stays 8.
sezionatura::LimitiConnessioni slPredefiniti() {
    sezionatura::LimitiConnessioni l;
    l.massimoConnessioni = ServerLotti::MassimoConnessioni;
    return l;
}

}  // namespace

const QString ServerLotti::SezioneIni = QStringLiteral("LETTORI SEZIONATURA");

ServerLotti::ServerLotti(Elaboratore elabora, QObject* parent)
    : ServerRichieste(std::move(elabora), MassimoByteRichiesta, slPredefiniti(), parent) {}

sezionatura::LimitiConnessioni ServerLotti::LeggiLimiti(const QString& cartellaProgramma) {
    return sezionatura::LimitiConnessioni::Leggi(cartellaProgramma, SezioneIni, slPredefiniti());
}

bool ServerLotti::avvia(quint16 porta, QString& errore) {
    // When already listening, the short circuit ignores a different `porta` and leaves `errore`
    // untouched.
    return attivo() || ascolta(QHostAddress::LocalHost, porta, errore);
}
