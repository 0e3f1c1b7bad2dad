#pragma once
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <cstdint>

// One access terminal (number, address, port) and the commands sent to it.
// An instance lives for one command: Connetti, the command's frames,
// Disconnetti. All instances share the one client of MDZeranticComm().
class TZeranticPresenze {
public:
    TZeranticPresenze(int NumeroTerminale, const QString& IndirizzoIP, int Porta);

    // Raises EKvaError "Impossibile Connetersi a:\rTerminale: ..." when the
    // terminal does not accept the connection in time.
    void Connetti();
    void Disconnetti();

    QByteArray ComponiPacchetto(uint8_t Comando, const QByteArray& Dati) const;
    static uint16_t CalcolaChecksum(const QByteArray& Dati);
    static bool RispostaValida(const QByteArray& Risposta);

    // True when a reply of at least one byte came back.
    bool ImpostaDataOra(const QDateTime& DataOra);
    // Sends the rule and, right after it, the rule's weekday mask in a frame
    // of its own; true unless a write failed (the replies are not examined).
    bool InviaRegolaAccesso(int IdRegola, uint8_t GiorniSettimana, const QDate& Dal, const QDate& Al,
                            const QTime& DalleOre, const QTime& AlleOre);
    // Any frame: true when a reply came back that covers its length byte.
    // Data too long for a frame raise EKvaValidation before anything is sent.
    bool InviaConConferma(uint8_t Comando, const QByteArray& Dati);

    int NumeroTerminale;
    QString IndirizzoIP;
    int Porta;

private:
    // The reply, or nothing when writing failed.
    bool invia(const QByteArray& pacchetto, QByteArray* risposta);
};
