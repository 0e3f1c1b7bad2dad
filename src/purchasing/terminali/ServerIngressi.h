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
// The framing and the queue are the lot-sectioning server's, so a message on
// screen during one step only delays the others; `elabora` gives framed
// replies. A peer outside the allowed subnets is closed unanswered and
// traced; a connection is closed when its bytes not yet answered pass
// MassimoByteRichiesta, or when a request begun gets no byte for the read
// time-out.
class ServerIngressi : public sezionatura::ServerRichieste {
    Q_OBJECT
public:
    static constexpr int MassimoByteRichiesta = 1024;
    static constexpr int AttesaLetturaMs = 30000;
    static constexpr quint16 PortaPredefinita = 1231;

    using Configurazione = sezionatura::ConfigurazioneTerminali;
    // Kanvatra.INI, [TERMINALI INGRESSO], port 1231 when not set.
    static Configurazione LeggiConfigurazione(const QString& cartellaProgramma);

    explicit ServerIngressi(Elaboratore elabora, QObject* parent = nullptr);

    void impostaConfigurazione(const Configurazione& c) { configurazione_ = c; }
    const Configurazione& configurazione() const { return configurazione_; }
    // Listens; already listening: nothing changes. False when the port cannot
    // be taken, with errore() = "Errore..." followed by the socket's error.
    bool avvia();
    void ferma() override;
    const QString& errore() const { return errore_; }
    // The read time-out (tests shorten it).
    void impostaAttesaLettura(int ms) { attesaLetturaMs_ = ms; }

signals:
    void statoCambiato(bool attivo);

protected:
    bool ammetti(QTcpSocket* socket) override;
    void dopoLettura(Connessione& c) override;

private:
    Configurazione configurazione_;
    QString errore_;
    int attesaLetturaMs_ = AttesaLetturaMs;
};
