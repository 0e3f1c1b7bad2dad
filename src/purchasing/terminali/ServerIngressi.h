#pragma once
#include "stock/sezionatura/ServerRichieste.h"
#include <QHostAddress>
#include <QList>
#include <QPair>

// The receipt terminals' server of the direct-receipt window ("Lettura
// Automatica"), on the GUI thread. A plain object: the window's toggle calls
// avvia / ferma and shows errore() when avvia fails; closing the window (its
// parent) stops it.
//
// The framing, the queue and the limits are the lot-sectioning server's, so
// a message on screen during one step only delays the others; `elabora`
// gives framed replies. A peer outside the allowed subnets is closed
// unanswered and traced; a connection is closed when its bytes not yet
// answered pass MassimoByteRichiesta, or past the limits of its
// configuration.
class ServerIngressi : public sezionatura::ServerRichieste {
    Q_OBJECT
public:
    static constexpr int MassimoByteRichiesta = 1024;
    static constexpr quint16 PortaPredefinita = 1231;

    using Configurazione = sezionatura::ConfigurazioneTerminali;
    // Kanvatra.INI, [TERMINALI INGRESSO], port 1231 when not set.
    static Configurazione LeggiConfigurazione(const QString& cartellaProgramma);

    explicit ServerIngressi(Elaboratore elabora, QObject* parent = nullptr);

    // Its limits too.
    void impostaConfigurazione(const Configurazione& c) {
        configurazione_ = c;
        impostaLimiti(c.limiti);
    }
    const Configurazione& configurazione() const { return configurazione_; }
    // Listens; already listening: nothing changes. False when the
    // configuration names what cannot be read or the port cannot be taken,
    // with errore() = "Errore..." followed by why.
    bool avvia();
    void ferma() override;
    const QString& errore() const { return errore_; }
    // The time a request may take from its first byte (tests shorten it).
    void impostaAttesaLettura(int ms) { impostaDurataRichiesta(ms); }

signals:
    void statoCambiato(bool attivo);

protected:
    bool ammetti(QTcpSocket* socket) override;

private:
    Configurazione configurazione_;
    QString errore_;
};
