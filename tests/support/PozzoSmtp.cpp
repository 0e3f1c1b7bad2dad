/*
 * Plays the server side of SMTP on a loopback port and takes the stored messages apart for
 * checking. One thread accepts clients one after another; each conversation fills a Sessione line
 * by line, and DATA appends a copy of it to the list the test reads under a mutex. The free
 * functions work on that text afterwards: leggiParteMime splits headers from body, partiMultipart
 * uses it again on each piece of a body, and the others decode what those two return.
 */
#include "support/PozzoSmtp.h"
#include "db/Connection.h"
#include <QRegularExpression>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// MSG_NOSIGNAL keeps a client that has already hung up from ending the test program with SIGPIPE.
// The result is dropped because the next riga() notices the closed connection.
void scrivi(int s, const QByteArray& testo) { (void)!::send(s, testo.constData(), testo.size(), MSG_NOSIGNAL); }

// "MAIL FROM:<x> SIZE=10" gives "x". The empty sender "<>" and a line without brackets both give
// an empty array.
QByteArray traParentesi(const QByteArray& r) {
    const qsizetype a = r.indexOf('<'), b = r.lastIndexOf('>');
    return a >= 0 && b > a ? r.mid(a + 1, b - a - 1) : QByteArray();
}

}  // namespace

PozzoSmtp::PozzoSmtp(bool conLogin, bool rifiutaLogin) : conLogin_(conLogin), rifiutaLogin_(rifiutaLogin) {
    ascolto_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The port stays 0 from the initialisation, so the system picks a free one and getsockname()
    // reads it back. Test programs can therefore run side by side.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t lunghezza = sizeof a;
    if (::bind(ascolto_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(ascolto_, 4) != 0 ||
        ::getsockname(ascolto_, reinterpret_cast<sockaddr*>(&a), &lunghezza) != 0)
        throw std::runtime_error("pozzo SMTP: nessuna porta");
    porta_ = ntohs(a.sin_port);
    // Started last: the socket already listens, so a client may connect as soon as the constructor
    // returns, and a failure above throws with no thread running.
    filo_ = std::thread([this] { servi(); });
}

// The thread must end before its socket is closed, since it still polls it. A conversation under
// way is finished first, so a silent client can hold this up for the ten seconds riga() waits.
PozzoSmtp::~PozzoSmtp() {
    fermo_ = true;
    filo_.join();
    ::close(ascolto_);
}

QList<PozzoSmtp::Sessione> PozzoSmtp::sessioni() {
    std::lock_guard<std::mutex> g(mutex_);
    return sessioni_;
}

void PozzoSmtp::servi() {
    while (!fermo_) {
        pollfd p{ascolto_, POLLIN, 0};
        // The short timeout is what lets the loop see fermo_ when no client comes.
        if (::poll(&p, 1, 50) <= 0) continue;
        const int s = ::accept(ascolto_, nullptr, nullptr);
        if (s < 0) continue;
        Sessione sessione;
        dialoga(s, sessione);
        ::close(s);
    }
}

// Kept before the message is acknowledged, so it is there when curl returns.
void PozzoSmtp::registra(const Sessione& sessione) {
    std::lock_guard<std::mutex> g(mutex_);
    sessioni_.append(sessione);
}

// One line without its CR LF; false when the client went away or fell silent.
bool PozzoSmtp::riga(int s, QByteArray& buffer, QByteArray& riga) {
    while (!buffer.contains("\r\n")) {
        pollfd p{s, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) return false;
        char blocco[65536];
        const ssize_t n = ::recv(s, blocco, sizeof blocco, 0);
        if (n <= 0) return false;
        buffer.append(blocco, n);
    }
    // What follows the line stays in the buffer for the next call, because one recv() may bring
    // several lines or half of one: "QUIT\r\nAB" yields "QUIT" and leaves "AB".
    const qsizetype fine = buffer.indexOf("\r\n");
    riga = buffer.left(fine);
    buffer.remove(0, fine + 2);
    return true;
}

void PozzoSmtp::dialoga(int s, Sessione& sessione) {
    QByteArray buffer, r;
    scrivi(s, "220 pozzo ESMTP\r\n");
    while (riga(s, buffer, r)) {
        const QByteArray comando = r.left(4).toUpper();
        if (comando == "EHLO") {
            // "250-" announces a further line and "250 " marks the last. AUTH is offered only with
            // conLogin, but a client that sends it anyway is answered.
            scrivi(s, conLogin_ ? "250-pozzo\r\n250 AUTH PLAIN\r\n" : "250 pozzo\r\n");
        } else if (r.toUpper().startsWith("AUTH PLAIN")) {
            QByteArray risposta = r.mid(10).trimmed();
            // The client may send its answer on the command line or wait for the 334 and send it
            // on a line of its own; both end up in `risposta`.
            if (risposta.isEmpty()) {
                scrivi(s, "334 \r\n");
                if (!riga(s, buffer, risposta)) return;
            }
            // Kept even when the login is then refused, but the test sees it only if the client
            // goes on to DATA, the one place that stores the session.
            sessione.login = QByteArray::fromBase64(risposta);
            scrivi(s, rifiutaLogin_ ? "535 5.7.8 Authentication credentials invalid\r\n" : "235 2.7.0 ok\r\n");
        } else if (comando == "MAIL") {
            sessione.mailFrom = traParentesi(r);
            scrivi(s, "250 ok\r\n");
        } else if (comando == "RCPT") {
            sessione.rcptTo << traParentesi(r);
            scrivi(s, "250 ok\r\n");
        } else if (comando == "DATA") {
            // A lone "." ends the text. Other lines get their CR LF back and lose one leading dot,
            // so "..a" is kept as ".a".
            scrivi(s, "354 avanti\r\n");
            while (riga(s, buffer, r) && r != ".") sessione.dati += (r.startsWith('.') ? r.mid(1) : r) + "\r\n";
            registra(sessione);
            scrivi(s, "250 ok\r\n");
        } else if (comando == "QUIT") {
            scrivi(s, "221 ciao\r\n");
            return;
        } else {
            scrivi(s, "250 ok\r\n");
        }
    }
}

// ---- reading the message back ---------------------------------------------

ParteMime leggiParteMime(const QByteArray& testo) {
    ParteMime p;
    const qsizetype fine = testo.indexOf("\r\n\r\n");
    p.intestazioniGrezze = testo.left(fine);
    // The four bytes of the blank line belong to neither side: in "A: 1\r\n\r\nx" the headers are
    // the first 4 bytes and the body starts at 8.
    p.corpo = testo.mid(fine + 4);
    QByteArray spiegate = p.intestazioniGrezze;
    // A line break followed by a blank continues the header above. Only the copy is unfolded; the
    // raw text keeps its folds for nomiIntestazioni().
    spiegate.replace("\r\n ", " ").replace("\r\n\t", " ");
    for (const QByteArray& r : spiegate.split('\n')) {
        const qsizetype due = r.indexOf(':');
        // Trimming also removes the CR left by the split. When a name occurs twice the later value
        // replaces the earlier one.
        if (due > 0) p.intestazioni.insert(r.left(due).trimmed().toLower(), r.mid(due + 1).trimmed());
    }
    return p;
}

QList<ParteMime> partiMultipart(const ParteMime& messaggio) {
    // The boundary is recognised only between double quotes.
    const QRegularExpression re(QStringLiteral("boundary=\"([^\"]+)\""));
    const QString confine = re.match(QString::fromLatin1(messaggio.intestazioni.value("content-type"))).captured(1);
    QList<ParteMime> parti;
    const QByteArrayList pezzi = messaggio.corpo.split('\n');
    QByteArray corrente;
    bool dentro = false;
    for (QByteArray r : pezzi) {
        r.chop(r.endsWith('\r') ? 1 : 0);
        if (r == "--" + confine.toLatin1() || r == "--" + confine.toLatin1() + "--") {
            // The first delimiter only opens a part, so text before it is dropped; each later one
            // closes the part gathered so far. With "--X", lines, "--X--" the result is one part,
            // and anything after the last delimiter is not returned.
            if (dentro) parti << leggiParteMime(corrente);
            corrente.clear();
            dentro = true;
            continue;
        }
        if (dentro) corrente += r + "\r\n";
    }
    return parti;
}

QString decodificaParole(const QByteArray& valore) {
    QString testo = QString::fromLatin1(valore);
    // Joins neighbouring words before decoding: "=?UTF-8?B?YQ==?= =?UTF-8?B?Yg==?=" becomes "ab",
    // not "a b".
    testo.replace(QRegularExpression(QStringLiteral("\\?=\\s+=\\?")), QStringLiteral("?==?"));
    const QRegularExpression parola(QStringLiteral("=\\?UTF-8\\?B\\?([^?]*)\\?="));
    QString risultato;
    qsizetype da = 0;
    // Copies the plain text between words and decodes each word by itself, so a character must not
    // be split over two words. Words in another charset or in Q encoding stay as they are.
    for (auto it = parola.globalMatch(testo); it.hasNext();) {
        const auto m = it.next();
        risultato += testo.mid(da, m.capturedStart() - da);
        risultato += QString::fromUtf8(QByteArray::fromBase64(m.captured(1).toLatin1()));
        da = m.capturedEnd();
    }
    return risultato + testo.mid(da);
}

QString nomeFileAllegato(const ParteMime& p) {
    const QString d = QString::fromLatin1(p.intestazioni.value("content-disposition"));
    // The extended form wins over the plain one, as it can carry any character: "caff%C3%A8.pdf"
    // becomes "caffè.pdf". With neither form the name is empty.
    if (const auto m = QRegularExpression(QStringLiteral("filename\\*=UTF-8''(\\S+)")).match(d); m.hasMatch())
        return QString::fromUtf8(QByteArray::fromPercentEncoding(m.captured(1).toLatin1()));
    return QRegularExpression(QStringLiteral("filename=\"([^\"]*)\"")).match(d).captured(1);
}

// The line breaks in the body do no harm, as fromBase64() skips characters outside its alphabet.
// The part's declared encoding is not looked at, so this suits base64 parts only.
QByteArray corpoDecodificato(const ParteMime& p) { return QByteArray::fromBase64(p.corpo); }

// Reads the raw headers because the map sorts its names and merges repeated ones; here order and
// repetitions survive.
QStringList nomiIntestazioni(const ParteMime& p) {
    QStringList nomi;
    for (const QByteArray& r : p.intestazioniGrezze.split('\n'))
        if (!r.isEmpty() && r[0] != ' ' && r[0] != '\t') nomi << QString::fromLatin1(r.left(r.indexOf(':')));
    return nomi;
}

void configuraSmtp(Connection& db, const PozzoSmtp& pozzo, const QString& utente) {
    const std::pair<QString, QString> righe[] = {{"SMTP_SERVER", "127.0.0.1"},
                                                 {"SMTP_PORTA", QString::number(pozzo.porta())},
                                                 {"SMTP_SICUREZZA", "NESSUNA"},
                                                 {"SMTP_UTENTE", utente}};
    for (const auto& [chiave, valore] : righe)
        if (!valore.isEmpty())
            db.exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value)"
                    " VALUES ('EMAIL', '*', :key, :value)",
                    {{"key", chiave}, {"value", valore}});
}
