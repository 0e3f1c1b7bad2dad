#include "stock/sezionatura/ServerLotti.h"
#include <QTimer>

ServerLotti::ServerLotti(Elaboratore elabora, QObject* parent)
    : ServerRichieste(std::move(elabora), MassimoByteRichiesta, parent) {}

bool ServerLotti::avvia(quint16 porta, QString& errore) {
    return attivo() || ascolta(QHostAddress::LocalHost, porta, errore);
}

bool ServerLotti::ammetti(QTcpSocket*) { return connessioniAperte() < MassimoConnessioni; }

void ServerLotti::accolta(Connessione& c) {
    c.attesa->start(inattivitaMs_);
    emit connessione();
}

void ServerLotti::dopoLettura(Connessione& c) { c.attesa->start(inattivitaMs_); }

void ServerLotti::dopoRisposta(Connessione& c) { c.attesa->start(inattivitaMs_); }

// A reader waiting for its reply (a message on screen) is not idle: its time
// starts again once the reply is written.
bool ServerLotti::chiudeAllaScadenza(const Connessione& c) const { return c.byteInCoda == 0; }
