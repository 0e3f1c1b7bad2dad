#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class Connection;

// The mail layer behind KvaUtils::SendMail. Method 0 (and 2) hands the
// message to the desktop mail client through xdg-email; method 1 sends it
// over SMTP with libcurl, with the server of the configuration table and the
// password of the desktop keyring. What it needs of the core (the configured
// method, the connection, the keyring, a message box) is handed in at
// start-up through impostaAmbiente, since shared_units sees nothing of core.
namespace posta {

// One message as the caller gives it.
struct Messaggio {
    QString nomeDestinatario;
    QString indirizzoDestinatario;
    QString nomeMittente;
    QString indirizzoMittente;
    QString oggetto;
    QString testo;
    QStringList allegati;      // paths of the files
    QString copiaConoscenza;   // one address, or empty
};

enum class Sicurezza { Nessuna, StartTls, Ssl };

struct ImpostazioniSmtp {
    QString server;
    int porta = 0;
    Sicurezza sicurezza = Sicurezza::StartTls;
    QString utente;     // empty: the server takes mail without logging in
    QString password;   // from the keyring only; never a configuration row
};

struct Ambiente {
    std::function<int()> metodoConfigurato;                 // INI "Email Method"
    std::function<Connection*()> connessione;               // where the SMTP rows are read
    // The SMTP password kept in the keyring; empty when there is none.
    std::function<QString(const QString& utente, const QString& server)> passwordSmtp;
    std::function<void(const QString&)> messaggio;          // a plain message to the user
};
void impostaAmbiente(Ambiente ambiente);

// The program that opens the desktop mail client and how long SendMail waits
// for it before leaving it running.
inline const QString ClientePostaPredefinito = QStringLiteral("xdg-email");
constexpr int AttesaClientePostaPredefinitaMs = 15000;
void impostaClientePosta(const QString& programma = ClientePostaPredefinito,
                         int attesaMassimaMs = AttesaClientePostaPredefinitaMs);

// A stored address fit for sending: one plain local@domain of letters,
// digits and ".", "_", "+", "-" (the domain: dot-separated labels of letters,
// digits and inner hyphens), nothing the desktop client's mailto: link or
// command line would read as a header, a query, an option or a second
// recipient. Blanks around it do not count.
bool IndirizzoSemplice(const QString& indirizzo);
// "Indirizzo e-mail non valido: <indirizzo>".
QString MessaggioIndirizzoNonValido(const QString& indirizzo);
// The address as sent: trimmed; raises EKvaValidation unless plain.
QString IndirizzoDaInviare(const QString& indirizzo);
// What a save checks of a typed address: empty, or plain once one leading
// "mailto:" (a pasted link, which the senders drop) is left out; raises
// EKvaValidation otherwise.
void VerificaIndirizzoDaSalvare(const QString& valore);

// The attachment text of the callers: paths separated by ";", blanks inside
// a path kept; empty parts dropped.
QStringList DividiAllegati(const QString& allegati);

// The body that is sent: the text, or "Please see the attached file." when
// only attachments are given. Raises when there is neither.
QString TestoDaInviare(const Messaggio& m);

// The key of the SMTP account's password in the keyring.
QString ChiavePasswordSmtp(const QString& utente, const QString& server);

// Server, port, security and account of the "EMAIL" rows of
// sys_config_kanvatra (the password is not among them).
ImpostazioniSmtp LeggiImpostazioniSmtp(Connection& db);

// The arguments of xdg-email for a message whose body is `testo`.
QStringList ArgomentiClientePosta(const Messaggio& m, const QString& testo);

// A file given to ComponiMime: its name in the message and its bytes.
struct Allegato {
    QString nome;
    QByteArray dati;
};

// The whole RFC 5322 message (CR LF lines, MIME, UTF-8 text). Names,
// subject and addresses cannot add header lines of their own.
QByteArray ComponiMime(const Messaggio& m, const QString& testo, const QList<Allegato>& allegati,
                       const QDateTime& data, const QString& idMessaggio);

// The two ways out.
void InviaConClientePosta(const Messaggio& m);
void InviaSmtp(const Messaggio& m, const ImpostazioniSmtp& smtp);

}  // namespace posta
