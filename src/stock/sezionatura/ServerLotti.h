#pragma once
#include "stock/sezionatura/ServerRichieste.h"

// The barcode readers' server of the sectioning window: local connections
// only. Besides the byte cap, connections beyond MassimoConnessioni are
// closed as they come, and one that sends nothing for the idle time while no
// request of it waits for its reply is closed.
class ServerLotti : public sezionatura::ServerRichieste {
    Q_OBJECT
public:
    static constexpr int MassimoByteRichiesta = 4096;
    static constexpr int MassimoConnessioni = 16;
    static constexpr int InattivitaMs = 60000;

    explicit ServerLotti(Elaboratore elabora, QObject* parent = nullptr);

    // Listens on the local address; already listening: nothing changes. False
    // with the server's error text when the port cannot be taken.
    bool avvia(quint16 porta, QString& errore);
    using ServerRichieste::richiesteInCoda;
    // The idle time after which a connection is closed (tests shorten it).
    void impostaInattivita(int ms) { inattivitaMs_ = ms; }

signals:
    // A reader connected.
    void connessione();

protected:
    bool ammetti(QTcpSocket* socket) override;
    void accolta(Connessione& c) override;
    void dopoLettura(Connessione& c) override;
    void dopoRisposta(Connessione& c) override;
    bool chiudeAllaScadenza(const Connessione& c) const override;

private:
    int inattivitaMs_ = InattivitaMs;
};
