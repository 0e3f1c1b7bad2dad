/*
 * Turns the parameters of a terminal command into frame bytes and decides when the bytes coming
 * back form a whole reply. The Dati functions encode one command's data, ComponiPacchetto wraps it
 * with length, command code, terminal number and checksum, and ProseguiRaccolta gathers a reply
 * out of reads that end at 0x03. No socket is touched here: the progress of a reply lives in the
 * RaccoltaRisposta that the caller holds and passes back with the grown buffer.
 */
#include "risorse/accessi/ProtocolloTerminali.h"
#include "db/Errors.h"
#include <QRegularExpression>
#include <QStringList>

namespace protocolloTerminali {

namespace {

// High byte first, low 16 bits only: 9999 (0x270F) becomes 0x27 0x0F. DatiCard relies on the cut
// when it passes a whole 32-bit id for its low word.
void aggiungiParola(QByteArray& dati, int valore) {
    dati.append(char((valore >> 8) & 0xFF));
    dati.append(char(valore & 0xFF));
}

// A whole number between `minimo` and `massimo` written in decimal, or the
// validation error `errore`.
int interoTra(const QString& testo, int minimo, int massimo, const QString& errore) {
    bool ok = false;
    // Parsed as 64 bits, so a number too large for int still reaches the range check instead of
    // wrapping. Empty text fails the conversion and raises the same error.
    const qlonglong n = testo.trimmed().toLongLong(&ok);
    if (!ok || n < minimo || n > massimo) throw EKvaValidation(errore);
    return int(n);
}

int annoValido(const QString& anno) {
    return interoTra(anno, 0, 0xFFFF, QStringLiteral("Errore: Anno non valido: %1").arg(anno));
}

// "9999" (no expiry) or year, month and day as digits joined by one
// separator, as the operators window writes the card's expiry.
QByteArray scadenzaCard(const QString& scadenza) {
    QByteArray dati;
    const QString s = scadenza.trimmed();
    if (s == QLatin1String("9999")) {
        // No expiry keeps the four-byte layout of a date: the word 9999, then zero for month and
        // day.
        aggiungiParola(dati, 9999);
        dati.append(char(0)).append(char(0));
        return dati;
    }
    static const QRegularExpression formato(QStringLiteral("^(\\d{4})\\D(\\d{1,2})\\D(\\d{1,2})$"));
    const auto m = formato.match(s);
    // The pattern checks the shape only; QDate rejects impossible days, so 2025-02-30 matches but
    // ends in the error below.
    const QDate data = m.hasMatch() ? QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt())
                                    : QDate();
    if (!data.isValid()) throw EKvaValidation(QStringLiteral("Errore: Scadenza Card non valida: %1").arg(scadenza));
    aggiungiParola(dati, data.year());
    dati.append(char(data.month())).append(char(data.day()));
    return dati;
}

}  // namespace

// For the body 08 01 06 00 05 41 the words 0x0801, 0x0600 and 0x0541 add up to 0x1342, and 0xFFFF
// minus that gives 0xECBD.
uint16_t CalcolaChecksum(const QByteArray& corpo) {
    uint32_t somma = 0;
    for (qsizetype i = 0; i < corpo.size(); i += 2) {
        const uint32_t alto = uint8_t(corpo[i]);
        const uint32_t basso = i + 1 < corpo.size() ? uint8_t(corpo[i + 1]) : 0;
        somma += (alto << 8) | basso;
    }
    const uint32_t piegata = ((somma >> 16) + (somma & 0xFFFF)) & 0xFFFF;
    return uint16_t(0xFFFF - piegata);
}

QByteArray ComponiPacchetto(int numeroTerminale, uint8_t comando, const QByteArray& dati) {
    if (dati.size() > MassimoDatiFrame)
        throw EKvaValidation(QStringLiteral("Errore: Dati troppo lunghi per il terminale (%1 byte, massimo %2)")
                                 .arg(dati.size())
                                 .arg(MassimoDatiFrame));
    QByteArray corpo;
    // The 7 are this byte itself, the 0x01, the command, two bytes of terminal number and two of
    // checksum: everything between STX and ETX. The size check above keeps the sum within 255.
    corpo.append(char(dati.size() + 7));
    corpo.append(char(0x01));
    corpo.append(char(comando));
    aggiungiParola(corpo, numeroTerminale);
    corpo.append(dati);
    QByteArray frame;
    frame.append(STX);
    frame.append(corpo);
    aggiungiParola(frame, CalcolaChecksum(corpo));
    frame.append(ETX);
    return frame;
}

QByteArray DatiDataOra(const QDateTime& dataOra) {
    const QDate d = dataOra.date();
    const QTime t = dataOra.time();
    QByteArray dati;
    // Seconds come first and the year last, as an offset from 2000, so 2025 goes as 25. Qt counts
    // the weekday from 1 (Monday) to 7 (Sunday).
    for (int v : {t.second(), t.minute(), t.hour(), d.dayOfWeek(), d.day(), d.month(), d.year() - 2000})
        dati.append(char(v & 0xFF));
    return dati;
}

QByteArray DatiRegola(int idRegola, const QDate& dal, const QDate& al, const QTime& dalleOre,
                      const QTime& alleOre) {
    QByteArray dati;
    aggiungiParola(dati, idRegola);
    // The period goes as day and month without a year, so the years of `dal` and `al` have no
    // effect on the frame.
    for (int v : {dal.day(), dal.month(), al.day(), al.month(), dalleOre.hour(), dalleOre.minute(), alleOre.hour(),
                  alleOre.minute()})
        dati.append(char(v & 0xFF));
    dati.append('T');
    return dati;
}

QByteArray DatiGiorniRegola(int idRegola, uint8_t giorniSettimana) {
    QByteArray dati;
    aggiungiParola(dati, idRegola);
    dati.append(char(giorniSettimana));
    return dati;
}

QByteArray DatiInizioProgrammazione(const QString& anno, int numeroRegole) {
    if (numeroRegole > 0xFFFF)
        throw EKvaValidation(QStringLiteral("Errore: Troppe regole per il terminale (%1)").arg(numeroRegole));
    QByteArray dati;
    aggiungiParola(dati, annoValido(anno));
    aggiungiParola(dati, numeroRegole);
    return dati;
}

QByteArray DatiTesto(const QString& testo) {
    if (testo.size() > MassimoDatiFrame)
        throw EKvaValidation(QStringLiteral("Errore: Testo troppo lungo per il terminale (massimo %1 caratteri)")
                                 .arg(MassimoDatiFrame));
    // Latin-1 gives one byte per QChar, which is why the character count checked above is also the
    // byte count.
    return testo.toLatin1();
}

QByteArray DatiSirene(const QString& anno, const QString& parametro) {
    QByteArray dati;
    aggiungiParola(dati, annoValido(anno));
    dati.append(char(interoTra(parametro, 0, 0xFF, QStringLiteral("Errore: Parametro non valido: %1").arg(parametro))));
    return dati;
}

QByteArray DatiCard(const QString& idCarta, const QString& azione) {
    const int id = interoTra(idCarta, 0, 0x7FFFFFFF, QStringLiteral("Errore: Id Card non valido: %1").arg(idCarta));
    const QString a = azione.trimmed();
    if (a != QLatin1String("1") && a != QLatin1String("3"))
        throw EKvaValidation(QStringLiteral("Errore: Operazione Card non valida: %1").arg(azione));
    QByteArray dati;
    // Card id 70000 (0x00011170) goes as 00 01 11 70: high word, then low word.
    aggiungiParola(dati, id >> 16);
    aggiungiParola(dati, id);
    dati.append(char(a.toInt()));
    return dati;
}

QByteArray DatiNumeroTerminale(const QString& nuovoNumero) {
    QByteArray dati;
    aggiungiParola(dati, interoTra(nuovoNumero, 0, 0xFFFF,
                                   QStringLiteral("Errore: Numero Terminale non valido: %1").arg(nuovoNumero)));
    return dati;
}

QByteArray DatiProgrammaCard(const QString& scadenza, const QString& gruppi) {
    QByteArray dati = scadenzaCard(scadenza);
    // Empty parts are skipped, so "3--7-" gives the two groups 3 and 7, and an empty text gives a
    // count of 0 with no groups.
    const QStringList elenco = gruppi.split('-', Qt::SkipEmptyParts);
    // Four bytes of expiry, the count, two bytes per group.
    const int massimo = (MassimoDatiFrame - 5) / 2;
    if (elenco.size() > massimo)
        throw EKvaValidation(QStringLiteral("Errore: Troppi Gruppi Accesso per la Card (%1, massimo %2)")
                                 .arg(elenco.size())
                                 .arg(massimo));
    dati.append(char(elenco.size()));
    for (const QString& g : elenco)
        aggiungiParola(dati, interoTra(g, 0, 0xFFFF, QStringLiteral("Errore: Gruppo Accesso non valido: %1").arg(g)));
    return dati;
}

bool RispostaCompleta(const QByteArray& risposta) {
    if (risposta.isEmpty()) return false;
    // Byte 0 is the STX and byte 1 the length, which counts from itself to the checksum; hence the
    // size less one. The one-byte case must be tested first, as it has no byte 1.
    return risposta.size() == 1 || risposta.size() - 1 >= uint8_t(risposta[1]);
}

// With 02 08 01 06 00 03 41, two checksum bytes and 03, the first 0x03 ends a read of 5 bytes.
// Since 4 is less than 8, that 0x03 is put back as data and the loop goes on. The next read brings
// the reply to 9 bytes, 8 cover the length, and it is complete.
void ProseguiRaccolta(RaccoltaRisposta& r, const QByteArray& letti) {
    while (r.stato == StatoRisposta::InAttesa) {
        r.esaminati = std::max(r.esaminati, r.consumati);
        const qsizetype etx = letti.indexOf(ETX, r.esaminati);
        const qsizetype fine = etx < 0 ? letti.size() : etx;
        // The limit applies to one read, counted from the last ETX taken, not to the whole reply.
        if (fine - r.consumati > LunghezzaMassimaLettura) {
            r.stato = StatoRisposta::TroppoLunga;
            return;
        }
        if (etx < 0) {
            r.esaminati = letti.size();
            return;
        }
        r.risposta.append(letti.constData() + r.consumati, etx - r.consumati);
        r.consumati = r.esaminati = etx + 1;
        if (r.risposta.isEmpty())
            r.stato = StatoRisposta::Vuota;
        else if (RispostaCompleta(r.risposta))
            r.stato = StatoRisposta::Completa;
        else
            r.risposta.append(ETX);
    }
}

RaccoltaRisposta RaccogliRisposta(const QByteArray& letti) {
    RaccoltaRisposta r;
    ProseguiRaccolta(r, letti);
    return r;
}

}  // namespace protocolloTerminali
