/*
 * Prepares serial-number labels and carries them to a label printer. percorsoModello and
 * leggiModello supply the template lines. etichetteIntervallo or etichetteElenco check the serials
 * against the job order and turn them into Etichetta records, and stampaEtichette fills the
 * template for each record and hands every line to a callback. apriSeriale and apriTcp supply the
 * connections that can sit behind that callback. Writes are buffered there, so concludi has to be
 * called after the last line to learn whether the bytes really left.
 */
#include "stock/sn/StampeSN.h"
#include "core/IniFile.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/RowSet.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QTcpSocket>

namespace stampeSN {

namespace {

// Milliseconds allowed for a single wait, not for a whole print: the loops in concludi start a new
// wait each time some bytes have gone out.
constexpr int StampeSnAttesaMs = 5000;

QString stampeSnSeiCifre(int sn) { return QString::number(sn).rightJustified(6, QLatin1Char('0')); }

// The eight places where ISO-8859-15 differs from Latin-1.
char stampeSnByteEuropeo(char16_t c) {
    switch (c) {
    case u'\u20AC': return char(0xA4);
    case u'\u0160': return char(0xA6);
    case u'\u0161': return char(0xA8);
    case u'\u017D': return char(0xB4);
    case u'\u017E': return char(0xB8);
    case u'\u0152': return char(0xBC);
    case u'\u0153': return char(0xBD);
    case u'\u0178': return char(0xBE);
    // ISO-8859-15 gives these eight byte values to the characters above, so the Latin-1 characters
    // that own them in Unicode have no byte left. U+00A4, for example, would print as the euro
    // sign if it were passed through.
    case 0xA4: case 0xA6: case 0xA8: case 0xB4: case 0xB8: case 0xBC: case 0xBD: case 0xBE: return '?';
    default: return c < 0x100 ? char(c) : '?';
    }
}

// Both bounds are included, so da == a asks for one serial. The ordering puts the lowest serial in
// row 0, which stampeSnDaRiga reads. The inner join drops a serial without a matching article,
// which then shows up as a short row count.
RowSet stampeSnSeriali(Connection& db, const QString& commessa, int da, int a) {
    return db.query(
        "SELECT s.codice_commessa, s.sn, a.codice_etichetta, s.codice_articolo"
        "  FROM sn s JOIN articoli a ON a.codice_articolo = s.codice_articolo"
        " WHERE s.codice_commessa = :commessa AND s.sn BETWEEN :da AND :a"
        " ORDER BY s.sn",
        {{"commessa", commessa}, {"da", da}, {"a", a}});
}

// Reads row 0 only and does not test for an empty result; both callers check the row count first.
Etichetta stampeSnDaRiga(const RowSet& rs, int quantita) {
    Etichetta e;
    const QString etichetta = rs.at(0, "codice_etichetta").asString();
    e.sn = rs.at(0, "sn").asInteger();
    e.codice = codiceBarre(etichetta, e.sn);
    e.descrizione = descrizione(rs.at(0, "codice_articolo").asString(), rs.at(0, "codice_commessa").asString(),
                                etichetta);
    e.quantita = quantita;
    return e;
}

// Printer connection over a serial port; a constructed object always has its port open, because a
// failed open throws.
class CollegamentoSeriale : public Collegamento {
public:
    explicit CollegamentoSeriale(const QString& porta) {
        porta_.setPortName(porta);
        porta_.setBaudRate(QSerialPort::Baud9600);
        porta_.setDataBits(QSerialPort::Data8);
        porta_.setParity(QSerialPort::NoParity);
        porta_.setStopBits(QSerialPort::OneStop);
        porta_.setFlowControl(QSerialPort::NoFlowControl);
        if (porta.trimmed().isEmpty() || !porta_.open(QIODevice::WriteOnly))
            throw EKvaError(QStringLiteral("Impossibile Aprire la Porta ") + porta);
    }
    ~CollegamentoSeriale() override { porta_.close(); }
    void invia(const QByteArray& riga) override {
        if (porta_.write(riga) != riga.size()) throw EKvaError(QStringLiteral("Errore: ") + porta_.errorString());
    }
    void concludi() override {
        // One wait may end with only part of the buffer written, hence the loop until nothing is
        // pending.
        while (porta_.bytesToWrite() > 0)
            if (!porta_.waitForBytesWritten(StampeSnAttesaMs))
                throw EKvaError(QStringLiteral("Errore: ") + porta_.errorString());
    }
private:
    QSerialPort porta_;
};

class CollegamentoTcp : public Collegamento {
public:
    CollegamentoTcp(const QString& indirizzo, int porta) {
        socket_.connectToHost(indirizzo, quint16(porta));
        // connectToHost only starts the attempt; waitForConnected tells how it ended. The range
        // test comes first, so port 70000, which quint16 turns into 4464, is refused without
        // waiting.
        if (porta <= 0 || porta > 65535 || !socket_.waitForConnected(StampeSnAttesaMs))
            throw EKvaError(QStringLiteral("Impossibile Aprire la Connessione ") + indirizzo + QLatin1Char(':')
                            + QString::number(porta));
    }
    ~CollegamentoTcp() override {
        socket_.disconnectFromHost();
        // Closing lets pending bytes go out first, so the socket may still be connected at this
        // point and is given time to finish.
        if (socket_.state() != QAbstractSocket::UnconnectedState) socket_.waitForDisconnected(StampeSnAttesaMs);
    }
    void invia(const QByteArray& riga) override {
        if (socket_.write(riga) != riga.size()) throw EKvaError(QStringLiteral("Errore: ") + socket_.errorString());
    }
    void concludi() override {
        while (socket_.bytesToWrite() > 0)
            if (!socket_.waitForBytesWritten(StampeSnAttesaMs))
                throw EKvaError(QStringLiteral("Errore: ") + socket_.errorString());
    }
private:
    QTcpSocket socket_;
};

}  // namespace

// Label code "AB12" with serial 42 gives "SNAB12000042".
QString codiceBarre(const QString& codiceEtichetta, int sn) {
    return QStringLiteral("SN") + codiceEtichetta + stampeSnSeiCifre(sn);
}

QString snIniziale(int sn) { return QStringLiteral("SN") + stampeSnSeiCifre(sn); }

QString descrizione(const QString& codiceArticolo, const QString& codiceCommessa, const QString& codiceEtichetta) {
    return codiceArticolo + QStringLiteral(" CM") + codiceCommessa + QStringLiteral(" PN") + codiceEtichetta;
}

// Works per UTF-16 unit, so a character outside the basic plane, stored as two units, becomes two
// question marks.
QByteArray inIso885915(const QString& testo) {
    QByteArray out;
    out.reserve(testo.size());
    for (QChar c : testo) out.append(stampeSnByteEuropeo(c.unicode()));
    return out;
}

QList<QByteArray> leggiModello(const QString& percorso) {
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly))
        throw EKvaError(QStringLiteral("Impossibile leggere il file ") + percorso + QStringLiteral(": ")
                        + f.errorString());
    const QByteArray tutto = f.readAll();
    QList<QByteArray> righe = tutto.split('\n');
    // "A\nB\n" splits into "A", "B" and an empty piece; only that last piece goes, while blank
    // lines inside the template stay.
    if (!righe.isEmpty() && righe.last().isEmpty()) righe.removeLast();   // the file's final line end
    for (QByteArray& r : righe)
        if (r.endsWith('\r')) r.chop(1);
    return righe;
}

QString percorsoModello(const QString& cartellaProgramma) {
    // The name is appended without a separator, so cartellaProgramma must end with a slash.
    const IniFile ini(cartellaProgramma + QStringLiteral("Kanvatra.INI"));
    const QString nome = ini.leggi(SezioneIni, ChiaveModello, ModelloPredefinito).trimmed();
    // An entry that is present but blank also falls back to the default name.
    const QString percorso = nome.isEmpty() ? QString::fromLatin1(ModelloPredefinito) : nome;
    return QFileInfo(percorso).isAbsolute() ? percorso : QDir(cartellaProgramma).filePath(percorso);
}

QByteArray riempiRiga(const QByteArray& riga, const Etichetta& e) {
    QByteArray r = riga;
    r.replace("[BCODE_START]", inIso885915(e.codice));
    r.replace("[DESCRIPTION]", inIso885915(e.descrizione));
    r.replace("[SN_START]", inIso885915(snIniziale(e.sn)));
    r.replace("[QTY]", QByteArray::number(e.quantita));
    return r;
}

std::vector<Etichetta> etichetteIntervallo(Connection& db, const QString& commessa, int da, int a) {
    const RowSet rs = stampeSnSeriali(db, commessa, da, a);
    // Computed in 64 bits so that extreme bounds cannot overflow. From 10 to 14 five rows are
    // needed; four rows, or a range with its ends swapped, raise the error.
    const qint64 attesi = qint64(a) - qint64(da) + 1;
    if (attesi <= 0 || rs.rowCount() != attesi) throw EKvaError(ErroreSerialiCommessa);
    return {stampeSnDaRiga(rs, int(attesi))};
}

std::vector<Etichetta> etichetteElenco(Connection& db, const QString& commessa, const QStringList& elenco) {
    std::vector<Etichetta> out;
    // A serial listed twice yields two labels, and an empty list yields none.
    for (const QString& voce : elenco) {
        bool ok = false;
        const int sn = voce.trimmed().toInt(&ok);
        if (!ok) throw EKvaError(ErroreSerialiCommessa);
        const RowSet rs = stampeSnSeriali(db, commessa, sn, sn);
        if (rs.rowCount() != 1) throw EKvaError(ErroreSerialiCommessa);
        out.push_back(stampeSnDaRiga(rs, 1));
    }
    return out;
}

// All template lines go out for one label before the next begins. An exception from invia stops
// the run at that line.
void stampaEtichette(const QList<QByteArray>& modello, const std::vector<Etichetta>& etichette,
                     const InviaRiga& invia) {
    for (const Etichetta& e : etichette)
        for (const QByteArray& riga : modello) invia(riempiRiga(riga, e));
}

std::unique_ptr<Collegamento> apriSeriale(const QString& porta) {
    return std::make_unique<CollegamentoSeriale>(porta);
}

std::unique_ptr<Collegamento> apriTcp(const QString& indirizzo, int porta) {
    return std::make_unique<CollegamentoTcp>(indirizzo, porta);
}

}  // namespace stampeSN
