#pragma once
#include "stock/sezionatura/ServerRichieste.h"

// The handheld terminals' server of the production picking window
// ("Prelievo Automatico"), on the GUI thread, sharing the framing and the
// one-at-a-time queue of the lot readers' server. Configuration: Kanvatra.INI
// [TERMINALI PRELIEVI] Porta (1800), Indirizzo, Ammessi and the limits. A
// peer outside the allowed subnets is closed unanswered and traced; a
// connection is closed when its bytes not yet answered pass
// MassimoByteRichiesta, past the limits, or when `elabora` gives a null reply
// (a malformed request).
class ServerPrelievi : public sezionatura::ServerRichieste {
    Q_OBJECT
public:
    static constexpr int MassimoByteRichiesta = 1024;
    static constexpr quint16 PortaPredefinita = 1800;
    static const QString SezioneIni;   // "TERMINALI PRELIEVI"

    explicit ServerPrelievi(Elaboratore elabora, QObject* parent = nullptr);

    // Its limits too.
    void impostaConfigurazione(const sezionatura::ConfigurazioneTerminali& c) {
        configurazione_ = c;
        impostaLimiti(c.limiti);
    }
    const sezionatura::ConfigurazioneTerminali& configurazione() const { return configurazione_; }
    // False when the configuration names what cannot be read or the port
    // cannot be taken, with errore() = "Errore..." and why.
    bool avvia();
    const QString& errore() const { return errore_; }
    // The silence after which an idle connection is closed (tests shorten it).
    void impostaAttesa(int ms) { impostaInattivita(ms); }

protected:
    bool ammetti(QTcpSocket* socket) override;
    bool chiudeSenzaRisposta(const QByteArray& risposta) const override { return risposta.isNull(); }

private:
    sezionatura::ConfigurazioneTerminali configurazione_;
    QString errore_;
};
