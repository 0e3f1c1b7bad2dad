#pragma once
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <cstdint>

// The access-terminal protocol without a socket: frames and replies as bytes.
//
// A frame is STX, L, 0x01, command, terminal number (high, low), data,
// checksum (high, low), ETX, with L = data bytes + 7. Nothing is escaped, so
// data and checksum bytes may be 0x02 or 0x03; a reply is therefore read up
// to an ETX and again while its own length byte is not yet covered.
namespace protocolloTerminali {

constexpr char STX = 0x02;
constexpr char ETX = 0x03;
// The length byte counts the data bytes plus 7.
constexpr int MassimoDatiFrame = 255 - 7;
// Bytes one read may gather before its ETX.
constexpr int LunghezzaMassimaLettura = 16384;
constexpr int TimeoutMs = 5000;
// The whole reply of one frame, however its reads go: a peer that sends a
// byte now and then cannot hold the window longer.
constexpr int ScadenzaComandoMs = 15000;
constexpr int PortaPredefinita = 1235;

// Command codes on the wire. 0x81, 0x93 are the terminal's own; this
// program's frames for the other commands of the command dialog carry the
// dialog's command id as their code, and the weekday mask of a rule follows
// its 0x93 frame as 0x94.
enum Comando : uint8_t {
    CmdDataOra = 0x81,              // dialog command 5
    CmdRegola = 0x93,               // 1
    CmdGiorniRegola = 0x94,         // after each 0x93: rule id, weekday mask
    CmdInizioProgrammazione = 3,    // year, number of rules that follow
    CmdTesto = 6,                   // the text, Latin-1
    CmdSirene = 13,                 // year, Param2
    CmdCard = 14,                   // card id (4 bytes), action
    CmdNumeroTerminale = 26,        // the new number
    CmdProgrammaCard = 31,          // expiry, access groups
};

// 16-bit words (high byte first, an odd body padded with 0x00 for the sum
// only), summed in 32 bits, folded once with the carry dropped, subtracted
// from 0xFFFF.
uint16_t CalcolaChecksum(const QByteArray& corpo);

// The request frame; the terminal number's low 16 bits reach the wire. Data
// longer than MassimoDatiFrame is refused (EKvaValidation) before anything is
// sent, since its length would not fit the length byte.
QByteArray ComponiPacchetto(int numeroTerminale, uint8_t comando, const QByteArray& dati);

// Data of the terminal's own commands.
QByteArray DatiDataOra(const QDateTime& dataOra);
QByteArray DatiRegola(int idRegola, const QDate& dal, const QDate& al, const QTime& dalleOre,
                      const QTime& alleOre);

// Data of this program's frames. Each raises EKvaValidation with an Italian
// text on a parameter that does not fit.
QByteArray DatiGiorniRegola(int idRegola, uint8_t giorniSettimana);
QByteArray DatiInizioProgrammazione(const QString& anno, int numeroRegole);
QByteArray DatiTesto(const QString& testo);
QByteArray DatiSirene(const QString& anno, const QString& parametro);
QByteArray DatiCard(const QString& idCarta, const QString& azione);
QByteArray DatiNumeroTerminale(const QString& nuovoNumero);
QByteArray DatiProgrammaCard(const QString& scadenza, const QString& gruppi);

// Where collecting a reply stands after the bytes read so far.
enum class StatoRisposta {
    InAttesa,     // the current read has not met its ETX yet
    Completa,     // the reply covers its length byte (or is one byte)
    Vuota,        // a read ended with nothing gathered: the reply ends empty
    TroppoLunga,  // a read passed LunghezzaMassimaLettura without ETX
};

struct RaccoltaRisposta {
    StatoRisposta stato = StatoRisposta::InAttesa;
    // The reply gathered by the reads ended so far: the bytes before each ETX,
    // with the 0x03 that turned out to be data put back between them.
    QByteArray risposta;
    // Bytes of `letti` taken by the reads ended so far.
    qsizetype consumati = 0;
    // Bytes of `letti` already looked at for the current read's ETX.
    qsizetype esaminati = 0;
};

// Applies the reply rule to everything read from the connection since the
// frame was written. Only InAttesa asks for more bytes; when the connection
// then fails or times out, `risposta` is what the command gets.
RaccoltaRisposta RaccogliRisposta(const QByteArray& letti);
// The same, going on from where `finora` stopped over a `letti` that has only
// grown since, so a peer dripping bytes costs no rescanning.
void ProseguiRaccolta(RaccoltaRisposta& finora, const QByteArray& letti);

// True when a reply came that covers its length byte.
bool RispostaCompleta(const QByteArray& risposta);

}  // namespace protocolloTerminali
