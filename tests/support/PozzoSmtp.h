#pragma once
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <atomic>
#include <mutex>
#include <thread>

class Connection;

// An SMTP server on 127.0.0.1 that takes every message and keeps what it was
// told. It serves from a thread of its own, since curl blocks the test's.
class PozzoSmtp {
public:
    struct Sessione {
        QByteArray mailFrom;
        QList<QByteArray> rcptTo;
        QByteArray login;   // the decoded AUTH PLAIN answer
        QByteArray dati;    // the message, dot-stuffing undone
    };

    explicit PozzoSmtp(bool conLogin = false, bool rifiutaLogin = false);
    ~PozzoSmtp();
    int porta() const { return porta_; }
    // One per message accepted (DATA ended).
    QList<Sessione> sessioni();

private:
    void servi();
    void registra(const Sessione& sessione);
    bool riga(int s, QByteArray& buffer, QByteArray& riga);
    void dialoga(int s, Sessione& sessione);

    bool conLogin_;
    bool rifiutaLogin_;
    int ascolto_ = -1;
    int porta_ = 0;
    std::atomic<bool> fermo_ = false;
    std::thread filo_;
    std::mutex mutex_;
    QList<Sessione> sessioni_;
};

// ---- reading a received message back ------------------------------------------

struct ParteMime {
    QByteArray intestazioniGrezze;               // as sent, folded
    QMap<QByteArray, QByteArray> intestazioni;   // lower-case name -> unfolded value
    QByteArray corpo;
};

ParteMime leggiParteMime(const QByteArray& testo);
QList<ParteMime> partiMultipart(const ParteMime& messaggio);
// RFC 2047 words back to text (blanks between two words do not count).
QString decodificaParole(const QByteArray& valore);
QString nomeFileAllegato(const ParteMime& p);
QByteArray corpoDecodificato(const ParteMime& p);
// Names of the header lines of the message (continuation lines left out).
QStringList nomiIntestazioni(const ParteMime& p);

// The installation's mail settings (category "EMAIL") pointing at the sink:
// SMTP on 127.0.0.1 at its port, no security, a login user when given.
void configuraSmtp(Connection& db, const PozzoSmtp& pozzo, const QString& utente = {});
