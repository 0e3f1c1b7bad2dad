/*
 * Sends a mail either through the desktop's mail program or directly over SMTP with libcurl.
 * SendMail checks the addresses, gathers the values into a Messaggio and picks the path. The SMTP
 * path takes its settings from the database and its password from a callback, reads the
 * attachments, composes the whole MIME message in memory and transmits it. The desktop path turns
 * the same Messaggio into command-line arguments and waits a limited time for the launcher.
 * Callbacks, program name and waiting time live in one process-wide state without a lock, so they
 * belong in place before the first send.
 */
#include "shared_units/Email.h"
#include "shared_units/KvaDBUtils.h"
#include "shared_units/KvaUtils.h"
#include "db/Errors.h"
#include "db/Segreti.h"
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QProcess>
#include <QUuid>
#include <curl/curl.h>
#include <algorithm>
#include <memory>
#include <mutex>

namespace {

// The same words cover a missing database connection, an empty configured server and empty
// settings passed to InviaSmtp.
const QString ServerSmtpNonConfigurato =
    QStringLiteral("Server SMTP non configurato (Configurazione Kanvatra, categoria EMAIL)");

// Waits on the network: a server that stops answering must not hold the
// program for ever, and a slow link with a large attachment still gets there.
constexpr long AttesaConnessioneSmtpS = 30;
// Limits the wait for a single server reply, while the 600 seconds below bound the whole transfer,
// connection included.
constexpr long AttesaRispostaSmtpS = 60;
constexpr long DurataMassimaSmtpS = 600;
// Covers only the start of the program; the wait for its end is attesaClientePostaMs.
constexpr int AttesaAvvioClienteMs = 5000;

// The callbacks in `ambiente` may be unset, so code here tests each one before calling it.
struct StatoPosta {
    posta::Ambiente ambiente;
    QString programmaClientePosta = posta::ClientePostaPredefinito;
    int attesaClientePostaMs = posta::AttesaClientePostaPredefinitaMs;
};

// Built on first use, so it can be configured from any start-up code. The references it returns
// point at the live state, not at a copy.
StatoPosta& statoPosta() {
    static StatoPosta stato;
    return stato;
}

// ---- header text ------------------------------------------------------------

// Control characters (CR and LF above all) become blanks, so no value can
// end its header line and start one of its own.
QString senzaControlli(QString testo) {
    for (QChar& c : testo)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = u' ';
    return testo;
}

// Empty text counts as printable. Tabs and other control characters do not.
bool asciiStampabile(const QString& testo) {
    return std::all_of(testo.cbegin(), testo.cend(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

// RFC 2047 encoded words of at most 75 characters, one per folded line; a
// UTF-8 sequence is never cut between two words.
QByteArray paroleCodificate(const QString& testo) {
    const QByteArray utf8 = testo.toUtf8();
    QByteArrayList parole;
    qsizetype inizio = 0;
    while (inizio < utf8.size()) {
        // 45 bytes make 60 base64 characters, and the 12 characters around them bring the word to
        // 72, below the limit of 75. Stepping back over continuation bytes can only shorten it.
        qsizetype fine = std::min<qsizetype>(inizio + 45, utf8.size());
        while (fine < utf8.size() && (uchar(utf8[fine]) & 0xC0) == 0x80) --fine;
        parole << "=?UTF-8?B?" + utf8.mid(inizio, fine - inizio).toBase64() + "?=";
        inizio = fine;
    }
    // The line break and blank fold the header. Readers drop that gap between neighbouring encoded
    // words, so no blank enters the text.
    return parole.join("\r\n ");
}

// Controls are replaced before the ASCII test, so a stray tab becomes a blank and does not force
// encoded words.
QByteArray testoNonStrutturato(const QString& testo) {
    const QString t = senzaControlli(testo);
    // Lines of a message may not exceed 998 characters; encoded words fold.
    if (asciiStampabile(t) && t.size() <= 900) return t.toLatin1();
    return paroleCodificate(t);
}

// An ASCII name is put in quotes even when it looks harmless, because a comma in it would
// otherwise read as the end of an address. Encoded words stay outside quotes, where readers do not
// decode them.
QByteArray nomeVisualizzato(const QString& nome) {
    const QString n = senzaControlli(nome).trimmed();
    if (!asciiStampabile(n)) return paroleCodificate(n);
    QByteArray q = n.toLatin1();
    // Backslashes go first; in the other order the ones added before quotes would be doubled.
    q.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + q + '"';
}

// Limits the part before "@" to letters, digits and a few signs, without empty pieces between
// dots. A leading dash is refused because the address is also passed as a bare command-line
// argument, where it would read as an option.
bool parteLocaleSemplice(const QString& locale) {
    if (locale.isEmpty() || locale.size() > 64 || locale.startsWith(u'-') || locale.startsWith(u'.') ||
        locale.endsWith(u'.') || locale.contains(QStringLiteral("..")))
        return false;
    // Letters and digits of any script pass, so an accepted address is not necessarily ASCII.
    return std::all_of(locale.cbegin(), locale.cend(),
                       [](QChar c) { return c.isLetterOrNumber() || QStringLiteral("._+-").contains(c); });
}

// Splitting at the dots turns a doubled, leading or trailing dot into an empty label, which is
// refused. A single label without a dot passes.
bool dominioSemplice(const QString& dominio) {
    if (dominio.isEmpty() || dominio.size() > 253) return false;
    const QStringList etichette = dominio.split(u'.');
    return std::all_of(etichette.cbegin(), etichette.cend(), [](const QString& e) {
        return !e.isEmpty() && e.size() <= 63 && !e.startsWith(u'-') && !e.endsWith(u'-') &&
               std::all_of(e.cbegin(), e.cend(), [](QChar c) { return c.isLetterOrNumber() || c == u'-'; });
    });
}

// Throws EKvaValidation for an address that is not plain, so each header built with it holds a
// checked one. Without a name the address stands alone, without angle brackets.
QByteArray casella(const QString& nome, const QString& indirizzo) {
    const QByteArray a = posta::IndirizzoDaInviare(indirizzo).toUtf8();
    if (nome.trimmed().isEmpty()) return a;
    return nomeVisualizzato(nome) + " <" + a + '>';
}

// RFC 2231 for names a quoted string cannot carry as they are.
QByteArray parametroNomeFile(const QByteArray& parametro, const QString& nome) {
    // A control character fails the printable test too and ends up percent-encoded, so it cannot
    // break the header line. "è.pdf" becomes filename*=UTF-8''%C3%A8.pdf.
    if (asciiStampabile(nome) && !nome.contains(u'"') && !nome.contains(u'\\'))
        return parametro + "=\"" + nome.toLatin1() + '"';
    return parametro + "*=UTF-8''" + nome.toUtf8().toPercentEncoding();
}

// Lines of 76 characters, the MIME maximum. Each one, the last included, ends with CR LF, so a
// boundary written next starts on its own line; empty data gives no line at all.
QByteArray base64ARighe(const QByteArray& dati) {
    const QByteArray b = dati.toBase64();
    QByteArray righe;
    // Two bytes of line end for 76 characters are one for 38.
    righe.reserve(b.size() + b.size() / 38 + 2);
    for (qsizetype i = 0; i < b.size(); i += 76) righe += b.mid(i, 76) + "\r\n";
    return righe;
}

// All line ends are first reduced to LF, pairs before single CRs, or a CR LF would count as two.
// "a", CR LF, "b", CR, "c" comes out as three lines.
QByteArray righeCrLf(QString testo) {
    testo.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return testo.replace(u'\n', QStringLiteral("\r\n")).toUtf8();
}

// Base64 lets the body hold accents and lines of any length whatever the mail servers on the way
// accept.
QByteArray parteTesto(const QString& testo) {
    return "Content-Type: text/plain; charset=UTF-8\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n" +
           base64ARighe(righeCrLf(testo));
}

QByteArray parteAllegato(const posta::Allegato& a) {
    static const QMimeDatabase tipi;
    // The type comes from the extension alone, without looking at the data; an unknown extension
    // gives the general binary type. The name is written both as "name" and as "filename", for
    // readers that look at only one of them.
    const QString tipo = tipi.mimeTypeForFile(a.nome, QMimeDatabase::MatchExtension).name();
    return "Content-Type: " + tipo.toLatin1() + "; " + parametroNomeFile("name", a.nome) + "\r\n" +
           "Content-Disposition: attachment; " + parametroNomeFile("filename", a.nome) + "\r\n" +
           "Content-Transfer-Encoding: base64\r\n\r\n" + base64ARighe(a.dati);
}

QString idMessaggioNuovo(const QString& mittente) {
    // Without an "@" section() returns the whole text, hence the separate test before it is used
    // as a domain.
    QString dominio = mittente.section(u'@', -1);
    if (!mittente.contains(u'@') || dominio.isEmpty()) dominio = QStringLiteral("kanvatra.local");
    return u'<' + QUuid::createUuid().toString(QUuid::WithoutBraces) + u'@' + dominio + u'>';
}

QList<posta::Allegato> leggiAllegati(const QStringList& percorsi) {
    QList<posta::Allegato> allegati;
    for (const QString& percorso : percorsi) {
        QFile f(percorso);
        // A directory is reported like an unreadable file. The first failure throws, and the
        // attachments read so far are dropped.
        if (QFileInfo(percorso).isDir() || !f.open(QIODevice::ReadOnly))
            throw EKvaError(QStringLiteral("Impossibile leggere l'allegato \"%1\"").arg(percorso));
        // Only the bare file name is kept, so the local folders do not appear in the message. The
        // contents stay in memory until the message is composed.
        allegati.append({QFileInfo(percorso).fileName(), f.readAll()});
    }
    return allegati;
}

// ---- SMTP through libcurl -------------------------------------------------

int portaPredefinita(posta::Sicurezza s) {
    // Without a default label the compiler can warn when a new Sicurezza value has no port. The
    // return at the end serves values outside the enumeration.
    switch (s) {
    case posta::Sicurezza::Nessuna: return 25;
    case posta::Sicurezza::StartTls: return 587;
    case posta::Sicurezza::Ssl: return 465;
    }
    return 25;
}

QByteArray urlSmtp(const posta::ImpostazioniSmtp& s) {
    const QString server = s.server.trimmed();
    // A blank or one of these characters would end the host part of the URL or turn it into a
    // login, path or query, and curl would connect elsewhere than the setting says.
    const bool valido = !server.isEmpty() && std::none_of(server.cbegin(), server.cend(), [](QChar c) {
        return c.unicode() <= 0x20 || c.unicode() == 0x7f || QStringLiteral("/@?#\\").contains(c);
    });
    if (!valido) throw EKvaError(QStringLiteral("Server SMTP non valido: \"%1\"").arg(senzaControlli(server)));
    // A colon means an IPv6 address, which a URL needs in brackets: "::1" becomes "[::1]". A port
    // therefore belongs in `porta`, not in the server text.
    const QString host = server.contains(u':') && !server.startsWith(u'[') ? u'[' + server + u']' : server;
    const int porta = s.porta > 0 ? s.porta : portaPredefinita(s.sicurezza);
    // smtps starts TLS at once. STARTTLS begins as plain smtp and is raised to TLS through
    // CURLOPT_USE_SSL in trasmettiSmtp.
    const QString schema = s.sicurezza == posta::Sicurezza::Ssl ? QStringLiteral("smtps://") : QStringLiteral("smtp://");
    return (schema + host + u':' + QString::number(porta)).toUtf8();
}

// Reading position in a message it does not own: the bytes must outlive the transfer.
struct LetturaMessaggio {
    const QByteArray* dati;
    qsizetype posizione = 0;
};

size_t leggiPerCurl(char* buffer, size_t dimensione, size_t quanti, void* utente) {
    auto* l = static_cast<LetturaMessaggio*>(utente);
    // Hands out as much as fits. Once the message is used up this is 0, which tells libcurl that
    // the upload is complete.
    const qsizetype n = std::min<qsizetype>(qsizetype(dimensione * quanti), l->dati->size() - l->posizione);
    std::copy_n(l->dati->constData() + l->posizione, n, buffer);
    l->posizione += n;
    return size_t(n);
}

void inizializzaCurl() {
    // libcurl wants its global set-up once, before the first handle; call_once holds even when two
    // threads send their first mail together.
    static std::once_flag una;
    std::call_once(una, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The server's own words help the administrator; the password never shows.
QString testoErroreSmtp(CURLcode esito, const char* dettaglio, const QString& password) {
    QString t = QStringLiteral("Invio email non riuscito: %1").arg(QString::fromUtf8(curl_easy_strerror(esito)));
    const QString d = QString::fromUtf8(dettaglio).trimmed();
    if (!d.isEmpty()) t += QStringLiteral(" (%1)").arg(d);
    // Replaced after the text is assembled, so a server reply that repeats the password is covered
    // too. The test is needed because replacing an empty string would put the asterisks between
    // all characters.
    if (!password.isEmpty()) t.replace(password, QStringLiteral("****"));
    return mascheraSegreti(t);
}

void trasmettiSmtp(const posta::ImpostazioniSmtp& s, const QString& mittente, const QStringList& destinatari,
                   const QByteArray& messaggio) {
    inizializzaCurl();
    // The handle and the recipient list are owned by smart pointers because urlSmtp can still
    // throw after both exist.
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) throw EKvaError(QStringLiteral("Invio email non riuscito: libcurl non disponibile"));
    curl_slist* elenco = nullptr;
    // The append copies the text, so the temporary may go. The angle brackets belong to the SMTP
    // envelope address.
    for (const QString& d : destinatari) elenco = curl_slist_append(elenco, ('<' + d.toUtf8() + '>').constData());
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> rcpt(elenco, &curl_slist_free_all);

    CURL* c = curl.get();
    LetturaMessaggio lettura{&messaggio};
    // Filled by libcurl during the transfer. It starts zeroed, so it reads as empty text when
    // libcurl has no detail to give.
    char dettaglio[CURL_ERROR_SIZE] = {};
    // String options are copied by libcurl, so temporaries are fine here. The recipient list,
    // `lettura` and `dettaglio` are kept as pointers and must live until curl_easy_perform
    // returns.
    curl_easy_setopt(c, CURLOPT_URL, urlSmtp(s).constData());
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, ('<' + mittente.toUtf8() + '>').constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
    // CURLUSESSL_ALL makes the transfer fail when the server offers no TLS, where a weaker level
    // would go on in clear text with the login.
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(s.sicurezza == posta::Sicurezza::Nessuna ? CURLUSESSL_NONE : CURLUSESSL_ALL));
    // Without a user no login is attempted, as for a relay that accepts mail by network address.
    if (!s.utente.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, s.utente.toUtf8().constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, s.password.toUtf8().constData());
    }
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &leggiPerCurl);
    curl_easy_setopt(c, CURLOPT_READDATA, &lettura);
    // Must equal the number of bytes leggiPerCurl hands out.
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(messaggio.size()));
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, dettaglio);
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, AttesaConnessioneSmtpS);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, AttesaRispostaSmtpS);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, DurataMassimaSmtpS);
    // No CURLOPT_VERBOSE: its trace would carry the login.
    const CURLcode esito = curl_easy_perform(c);
    if (esito != CURLE_OK) throw EKvaError(testoErroreSmtp(esito, dettaglio, s.password));
}

// ---- the configured methods -------------------------------------------------

posta::ImpostazioniSmtp impostazioniSmtpConfigurate() {
    const posta::Ambiente& a = statoPosta().ambiente;
    // An unset callback and one that returns null both count as no configuration.
    Connection* db = a.connessione ? a.connessione() : nullptr;
    if (!db) throw EKvaError(ServerSmtpNonConfigurato);
    posta::ImpostazioniSmtp s = posta::LeggiImpostazioniSmtp(*db);
    if (!s.utente.isEmpty()) {
        // The password comes from the callback and not from the database, and only when a user is
        // configured. An empty answer stops the send here, before the server could refuse the
        // login.
        s.password = a.passwordSmtp ? a.passwordSmtp(s.utente, s.server) : QString();
        if (s.password.isEmpty())
            throw EKvaError(QStringLiteral("Password SMTP non trovata nel portachiavi per l'utente %1 del server %2:"
                                           " impostarla dalla Configurazione Kanvatra")
                                .arg(s.utente, s.server));
    }
    return s;
}

// Without a message callback the text goes to the warning log, so it is not lost.
void mostraMessaggioPosta(const QString& testo) {
    const posta::Ambiente& a = statoPosta().ambiente;
    if (a.messaggio) a.messaggio(testo);
    else qWarning().noquote() << testo;
}

// The meanings are those of xdg-email's exit codes. Another program set through
// impostaClientePosta has its codes read the same way.
QString causaUscitaClientePosta(int codice) {
    switch (codice) {
    case 1: return QStringLiteral("errore di sintassi nella riga di comando");
    case 2: return QStringLiteral("uno dei file allegati non esiste");
    case 3: return QStringLiteral("manca un programma necessario (nessun programma di posta configurato)");
    case 4: return QStringLiteral("l'apertura del programma di posta non è riuscita");
    case 5: return QStringLiteral("permessi insufficienti per leggere un file allegato");
    default: return QStringLiteral("errore sconosciuto");
    }
}

}  // namespace

namespace posta {

bool IndirizzoSemplice(const QString& indirizzo) {
    const QString a = indirizzo.trimmed();
    // The position must be above 0, which refuses both a missing "@" (-1) and an empty local part
    // (0). A second "@" is refused as well, and a comma or semicolon fails the character tests, so
    // a list of addresses does not pass as one.
    const qsizetype chiocciola = a.indexOf(u'@');
    return a.size() <= 254 && chiocciola > 0 && a.indexOf(u'@', chiocciola + 1) < 0 &&
           parteLocaleSemplice(a.left(chiocciola)) && dominioSemplice(a.mid(chiocciola + 1));
}

// Control characters are replaced here too, so the rejected text stays on one line of the message.
QString MessaggioIndirizzoNonValido(const QString& indirizzo) {
    return QStringLiteral("Indirizzo e-mail non valido: ") + senzaControlli(indirizzo.trimmed());
}

// The common gate for addresses that leave the program. Use the returned text rather than the
// argument: the check ignores surrounding blanks, and only the result is free of them.
QString IndirizzoDaInviare(const QString& indirizzo) {
    if (!IndirizzoSemplice(indirizzo)) throw EKvaValidation(MessaggioIndirizzoNonValido(indirizzo));
    return indirizzo.trimmed();
}

// Looser than the check before sending: an empty value passes, and so does a "mailto:" prefix of 7
// characters before a plain address. The prefix alone is refused. Only the check strips it, and
// IndirizzoDaInviare does not accept it, so it has to be removed before a send.
void VerificaIndirizzoDaSalvare(const QString& valore) {
    QString a = valore.trimmed();
    if (a.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) a = a.mid(7).trimmed();
    if (!valore.trimmed().isEmpty() && !IndirizzoSemplice(a)) throw EKvaValidation(MessaggioIndirizzoNonValido(valore));
}

// Replaces all callbacks at once; one left unset in the new Ambiente is no longer available
// afterwards.
void impostaAmbiente(Ambiente ambiente) { statoPosta().ambiente = std::move(ambiente); }

// The wait is in milliseconds and goes to QProcess::waitForFinished, where -1 means no limit.
void impostaClientePosta(const QString& programma, int attesaMassimaMs) {
    statoPosta().programmaClientePosta = programma;
    statoPosta().attesaClientePostaMs = attesaMassimaMs;
}

// Blank entries are dropped, so "a.pdf;;b.pdf;" gives two. The others keep their surrounding
// blanks, since those may belong to the file name. A path must not contain a semicolon.
QStringList DividiAllegati(const QString& allegati) {
    QStringList parti;
    for (const QString& p : allegati.split(u';'))
        if (!p.trimmed().isEmpty()) parti << p;
    return parti;
}

// Text made only of blanks still counts as content. Without text an attachment is enough, and a
// fixed sentence stands in for the body; with neither the send stops.
QString TestoDaInviare(const Messaggio& m) {
    if (!m.testo.isEmpty()) return m.testo;
    if (m.allegati.isEmpty())
        throw EKvaError(QStringLiteral("Si sta tentando di inviare un messaggio vuoto (nessun contenuto o nessun allegato)"));
    return QStringLiteral("Please see the attached file.");
}

// User and server both enter the key, so one user on two servers, or two users on one, have
// separate passwords.
QString ChiavePasswordSmtp(const QString& utente, const QString& server) {
    return QStringLiteral("smtp:") + utente + u'@' + server;
}

ImpostazioniSmtp LeggiImpostazioniSmtp(Connection& db) {
    // Values are trimmed, so one made of blanks counts as missing in the tests below.
    const auto valore = [&db](const char* chiave) {
        return KvaDBUtils::GetValoreConfigurazione(db, QString::fromLatin1(chiave), QStringLiteral("EMAIL"),
                                                   QStringLiteral("*")).trimmed();
    };
    ImpostazioniSmtp s;
    s.server = valore("SMTP_SERVER");
    if (s.server.isEmpty()) throw EKvaError(ServerSmtpNonConfigurato);

    // Without a choice the login travels encrypted: STARTTLS.
    const QString sicurezza = valore("SMTP_SICUREZZA").toUpper();
    // An unknown word stops the send rather than falling back, so a typing error cannot quietly
    // select an unencrypted connection.
    if (sicurezza == QLatin1String("NESSUNA")) s.sicurezza = Sicurezza::Nessuna;
    else if (sicurezza == QLatin1String("SSL")) s.sicurezza = Sicurezza::Ssl;
    else if (sicurezza.isEmpty() || sicurezza == QLatin1String("STARTTLS")) s.sicurezza = Sicurezza::StartTls;
    else throw EKvaError(QStringLiteral("Sicurezza SMTP non valida: \"%1\" (NESSUNA, STARTTLS o SSL)").arg(sicurezza));

    const QString porta = valore("SMTP_PORTA");
    // Without a configured port the field keeps its initial value; urlSmtp takes the usual port of
    // the chosen security when it is not positive.
    if (!porta.isEmpty()) {
        bool ok = false;
        s.porta = porta.toInt(&ok);
        if (!ok || s.porta < 1 || s.porta > 65535)
            throw EKvaError(QStringLiteral("Porta SMTP non valida: \"%1\"").arg(porta));
    }
    // An empty user is valid and means no login. The password is left to the caller, as
    // impostazioniSmtpConfigurate does.
    s.utente = valore("SMTP_UTENTE");
    return s;
}

QStringList ArgomentiClientePosta(const Messaggio& m, const QString& testo) {
    // Qt passes the arguments as UTF-8 whatever the locale; --utf8 says so.
    QStringList argomenti{QStringLiteral("--utf8")};
    // Each value is an argument of its own and QProcess starts the program without a shell, so
    // quotes and blanks need no escaping here. Sender and display names are not passed on.
    if (!m.oggetto.isEmpty()) argomenti << QStringLiteral("--subject") << m.oggetto;
    argomenti << QStringLiteral("--body") << testo;
    if (!m.copiaConoscenza.trimmed().isEmpty())
        argomenti << QStringLiteral("--cc") << posta::IndirizzoDaInviare(m.copiaConoscenza);
    for (const QString& allegato : m.allegati) argomenti << QStringLiteral("--attach") << allegato;
    // The recipient comes last, as the one argument without an option before it.
    argomenti << posta::IndirizzoDaInviare(m.indirizzoDestinatario);
    return argomenti;
}

// Date and message id come from the caller, so without attachments equal arguments give equal
// bytes. Throws EKvaValidation when one of the addresses is not plain.
QByteArray ComponiMime(const Messaggio& m, const QString& testo, const QList<Allegato>& allegati,
                       const QDateTime& data, const QString& idMessaggio) {
    QByteArray intestazioni = "From: " + casella(m.nomeMittente, m.indirizzoMittente) + "\r\n" +
                              "To: " + casella(m.nomeDestinatario, m.indirizzoDestinatario) + "\r\n";
    if (!m.copiaConoscenza.trimmed().isEmpty())
        intestazioni += "Cc: " + posta::IndirizzoDaInviare(m.copiaConoscenza).toUtf8() + "\r\n";
    intestazioni += "Subject: " + testoNonStrutturato(m.oggetto) + "\r\n" +
                    "Date: " + data.toString(Qt::RFC2822Date).toLatin1() + "\r\n" +
                    "Message-ID: " + senzaControlli(idMessaggio).toLatin1() + "\r\n" +
                    "MIME-Version: 1.0\r\n";
    // With nothing attached, the content headers of the text part continue the message's own
    // headers and no boundary is needed.
    if (allegati.isEmpty()) return intestazioni + parteTesto(testo);

    // Base64 never holds "=_", so the boundary cannot occur inside a part.
    const QByteArray confine = "=_kva_" + QUuid::createUuid().toByteArray(QUuid::Id128);
    // Each part follows a "--" and boundary line, and the final one carries two more dashes. The
    // text comes first, so readers show it as the body.
    QByteArray corpo = intestazioni + "Content-Type: multipart/mixed; boundary=\"" + confine + "\"\r\n\r\n" +
                       "--" + confine + "\r\n" + parteTesto(testo);
    for (const Allegato& a : allegati) corpo += "--" + confine + "\r\n" + parteAllegato(a);
    return corpo + "--" + confine + "--\r\n";
}

void InviaSmtp(const Messaggio& m, const ImpostazioniSmtp& smtp) {
    // The checks that need no file or network run first: content, server, then addresses.
    const QString testo = TestoDaInviare(m);
    if (smtp.server.trimmed().isEmpty()) throw EKvaError(ServerSmtpNonConfigurato);
    const QString mittente = posta::IndirizzoDaInviare(m.indirizzoMittente);
    // The envelope decides who receives the mail. The Cc header alone delivers nothing, so the
    // copy address must be listed here as well.
    QStringList destinatari{posta::IndirizzoDaInviare(m.indirizzoDestinatario)};
    if (!m.copiaConoscenza.trimmed().isEmpty()) destinatari << posta::IndirizzoDaInviare(m.copiaConoscenza);
    // Every file is read before the server is called: one that cannot be read
    // stops the message whole.
    const QList<Allegato> allegati = leggiAllegati(m.allegati);
    const QByteArray messaggio =
        ComponiMime(m, testo, allegati, QDateTime::currentDateTime(), idMessaggioNuovo(mittente));
    trasmettiSmtp(smtp, mittente, destinatari, messaggio);
}

void InviaConClientePosta(const Messaggio& m) {
    // Built before the process exists, so an empty message or a bad address throws without
    // starting anything.
    const QStringList argomenti = ArgomentiClientePosta(m, TestoDaInviare(m));
    const StatoPosta& stato = statoPosta();
    // On the heap because the object may have to outlive this call.
    auto processo = std::make_unique<QProcess>();
    processo->start(stato.programmaClientePosta, argomenti);
    if (!processo->waitForStarted(AttesaAvvioClienteMs))
        throw EKvaError(QStringLiteral("Impossibile avviare \"%1\" per aprire il programma di posta:"
                                       " installare il pacchetto xdg-utils")
                            .arg(stato.programmaClientePosta));
    // Running out of time is no failure here: the function returns as if the message had been
    // opened, and later errors of the program go unreported.
    if (!processo->waitForFinished(stato.attesaClientePostaMs)) {
        // Some clients keep the launcher until their window closes: the
        // compose window is up, so the message is in the user's hands.
        QProcess* inCorso = processo.release();
        // From here the process object has no other owner and deletes itself when the program
        // ends. This needs a running event loop, which also keeps the wait from blocking the user.
        QObject::connect(inCorso, &QProcess::finished, inCorso, &QObject::deleteLater);
        return;
    }
    // Tested before the exit code, which has a meaning only after a normal exit.
    if (processo->exitStatus() == QProcess::CrashExit)
        throw EKvaError(QStringLiteral("Il programma di posta \"%1\" si è interrotto").arg(stato.programmaClientePosta));
    if (const int codice = processo->exitCode(); codice != 0) {
        QString testo = QStringLiteral("Impossibile aprire il messaggio nel programma di posta (codice %1): %2")
                            .arg(codice)
                            .arg(causaUscitaClientePosta(codice));
        if (const QString errori = QString::fromLocal8Bit(processo->readAllStandardError()).trimmed(); !errori.isEmpty())
            testo += u'\r' + errori;
        throw EKvaError(testo);
    }
}

}  // namespace posta

namespace KvaUtils {

// Returns normally once the message is handed over; failures of checks, settings or sending arrive
// as exceptions. The two tests for missing addresses come first, so that the user reads which side
// lacks one instead of a general complaint about an invalid address.
void SendMail(const QString& nomeDestinatario, const QString& indirizzoDestinatario, const QString& nomeMittente,
              const QString& indirizzoMittente, const QString& oggetto, const QString& testo,
              const QString& allegati, bool mostraDialogo, int metodo, const QString& copiaConoscenza) {
    if (indirizzoDestinatario.trimmed().isEmpty())
        throw EKvaError(QStringLiteral("Non esiste l'email per il destinatario"));
    if (indirizzoMittente.trimmed().isEmpty())
        throw EKvaError(QStringLiteral("Non esiste l'email per il mittente, verificare i dati Aziendali"));
    const posta::Ambiente& ambiente = statoPosta().ambiente;
    // Read even when the caller names a method, because the message for an unknown method shows
    // it. Without a callback it is 0, the desktop client.
    const int configurato = ambiente.metodoConfigurato ? ambiente.metodoConfigurato() : 0;
    if (metodo == -1) metodo = configurato;

    // Whatever the method, a recipient that is not a plain address reaches
    // no program: the desktop client reads a mailto: query as attachments
    // and hidden copies of the writer's choice.
    posta::IndirizzoDaInviare(indirizzoDestinatario);
    // Called only for the exception it may throw. The sender is not checked here, since the
    // desktop path does not use it; InviaSmtp checks it.
    if (!copiaConoscenza.trimmed().isEmpty()) posta::IndirizzoDaInviare(copiaConoscenza);
    // The values follow the field order of Messaggio. Most are plain strings, so the compiler
    // would not notice two of them exchanged.
    const posta::Messaggio m{nomeDestinatario, indirizzoDestinatario, nomeMittente, indirizzoMittente,
                             oggetto, testo, posta::DividiAllegati(allegati), copiaConoscenza};
    switch (metodo) {
    case 0:
    case 2:   // one desktop client driven by automation in the old program: the desktop client takes its place
        // xdg-email always opens the client's compose window, so the user
        // sees the message before it leaves whatever mostraDialogo says.
        Q_UNUSED(mostraDialogo);
        posta::InviaConClientePosta(m);
        return;
    case 1:
        // The cheap checks come before the keyring is asked.
        posta::TestoDaInviare(m);
        // The settings, password included, are fetched while the argument is evaluated, so a
        // configuration error appears before any attachment is read.
        posta::InviaSmtp(m, impostazioniSmtpConfigurate());
        return;
    // An unknown method sends nothing and throws nothing, so the caller cannot tell it from a
    // success.
    default:
        // The configured value, as the old program showed it.
        mostraMessaggioPosta(QStringLiteral("Error: %1 is not valid method").arg(configurato));
    }
}

}  // namespace KvaUtils
