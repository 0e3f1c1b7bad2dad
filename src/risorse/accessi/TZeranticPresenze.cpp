/*
 * Builds the frames of the terminal commands and passes them to the shared TCP client. Each
 * command goes through invia, which turns a failed write into false, and then applies its own test
 * of success: any reply, a complete reply, or just a successful write. Connetti must come first,
 * since the commands do not open a connection themselves.
 */
#include "risorse/accessi/TZeranticPresenze.h"
#include "db/Errors.h"
#include "risorse/accessi/ProtocolloTerminali.h"
#include "risorse/accessi/TMDZeranticComm.h"

namespace pt = protocolloTerminali;

TZeranticPresenze::TZeranticPresenze(int numero, const QString& indirizzo, int porta)
    : NumeroTerminale(numero), IndirizzoIP(indirizzo), Porta(porta) {}

void TZeranticPresenze::Connetti() {
    TMDZeranticComm& comm = MDZeranticComm();
    // The shared client may still be connected to another terminal; without this the socket would
    // not be free for the new address.
    if (comm.Connesso()) comm.Disconnetti();
    try {
        comm.Connetti(IndirizzoIP, Porta);
    } catch (const EKvaError&) {
        throw EKvaError(QStringLiteral("Impossibile Connetersi a:\rTerminale: %1\rIndirizzo IP: %2\rPorta: %3")
                            .arg(NumeroTerminale)
                            .arg(IndirizzoIP)
                            .arg(Porta));
    }
}

void TZeranticPresenze::Disconnetti() { MDZeranticComm().Disconnetti(); }

QByteArray TZeranticPresenze::ComponiPacchetto(uint8_t comando, const QByteArray& dati) const {
    return pt::ComponiPacchetto(NumeroTerminale, comando, dati);
}

uint16_t TZeranticPresenze::CalcolaChecksum(const QByteArray& dati) { return pt::CalcolaChecksum(dati); }

bool TZeranticPresenze::RispostaValida(const QByteArray& risposta) { return !risposta.isEmpty(); }

// True means the frame was written, not that the terminal answered: a time-out gives true with an
// empty reply. On false `risposta` is left as it was.
bool TZeranticPresenze::invia(const QByteArray& pacchetto, QByteArray* risposta) {
    try {
        *risposta = MDZeranticComm().InviaComando(pacchetto);
        return true;
    } catch (const EKvaError&) {
        return false;   // a write that failed: the command did not go out
    }
}

bool TZeranticPresenze::ImpostaDataOra(const QDateTime& dataOra) {
    QByteArray risposta;
    return invia(ComponiPacchetto(pt::CmdDataOra, pt::DatiDataOra(dataOra)), &risposta) && RispostaValida(risposta);
}

bool TZeranticPresenze::InviaRegolaAccesso(int idRegola, uint8_t giorni, const QDate& dal, const QDate& al,
                                           const QTime& dalleOre, const QTime& alleOre) {
    // Both frames are built before either is sent, so an error while composing the mask cannot
    // leave the rule sent alone.
    const QByteArray regola = ComponiPacchetto(pt::CmdRegola, pt::DatiRegola(idRegola, dal, al, dalleOre, alleOre));
    const QByteArray maschera = ComponiPacchetto(pt::CmdGiorniRegola, pt::DatiGiorniRegola(idRegola, giorni));
    QByteArray risposta;
    // The mask is skipped when writing the rule fails.
    return invia(regola, &risposta) && invia(maschera, &risposta);
}

bool TZeranticPresenze::InviaConConferma(uint8_t comando, const QByteArray& dati) {
    // Composed outside the try block of invia, so a validation error reaches the caller instead of
    // becoming false.
    const QByteArray pacchetto = ComponiPacchetto(comando, dati);
    QByteArray risposta;
    return invia(pacchetto, &risposta) && pt::RispostaCompleta(risposta);
}
