#pragma once
#include "stock/sezionatura/ServerRichieste.h"

// The barcode readers' server of the sectioning window: local connections
// only, with the byte cap and the limits of every requests' server (at most
// MassimoConnessioni by default; Kanvatra.INI [LETTORI SEZIONATURA] may set
// them as the terminals' sections do).
class ServerLotti : public sezionatura::ServerRichieste {
    Q_OBJECT
public:
    static constexpr int MassimoByteRichiesta = 4096;
    static constexpr int MassimoConnessioni = 16;
    static const QString SezioneIni;   // "LETTORI SEZIONATURA"

    explicit ServerLotti(Elaboratore elabora, QObject* parent = nullptr);

    // The limits of Kanvatra.INI in `cartellaProgramma`, this server's defaults for what is not set.
    static sezionatura::LimitiConnessioni LeggiLimiti(const QString& cartellaProgramma);

    // Listens on the local address; already listening: nothing changes. False
    // with the server's error text when the port cannot be taken.
    bool avvia(quint16 porta, QString& errore);
    using ServerRichieste::richiesteInCoda;

signals:
    // A reader connected.
    void connessione();

protected:
    bool ammetti(QTcpSocket*) override { return true; }
    void accolta() override { emit connessione(); }
};
