/*
 * Carries out each FTP operation as one libcurl transfer on a fresh handle. Sessione checks the
 * remote name and the host, sets the options common to all operations and owns the handle. The
 * ClientFtp methods then add their own options and call esegui, which turns a libcurl error into
 * EKvaError. File contents pass through the two callbacks, which read from or write to an open
 * QFile. No connection is kept between calls.
 */
#include "core/allegati/Ftp.h"
#include "db/Errors.h"
#include <QFile>
#include <QRegularExpression>
#include <QUrl>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace ftp {

namespace {

struct ChiudiCurl {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using Curl = std::unique_ptr<CURL, ChiudiCurl>;

struct ChiudiLista {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

size_t scriviSuFile(char* dati, size_t dimensione, size_t quanti, void* utente) {
    auto* f = static_cast<QFile*>(utente);
    const qint64 n = qint64(dimensione * quanti);
    // Returning a count other than the one received makes libcurl stop with a write error, so a
    // full disk fails the download.
    return f->write(dati, n) == n ? size_t(n) : 0;
}

size_t leggiDaFile(char* buffer, size_t dimensione, size_t quanti, void* utente) {
    auto* f = static_cast<QFile*>(utente);
    const qint64 n = f->read(buffer, qint64(dimensione * quanti));
    // A count of 0 tells libcurl that the file has ended, so a read error needs the separate abort
    // code, or a cut-off upload would pass as complete.
    return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
}

QByteArray urlDi(const Impostazioni& imp, const QString& nome) {
    QByteArray host = imp.host.toUtf8();
    if (host.contains(':') && !host.startsWith('[')) host = '[' + host + ']';
    return "ftp://" + host + ':' + QByteArray::number(imp.porta) + '/' +
           QUrl::toPercentEncoding(nome);
}

class Sessione {
public:
    Sessione(const Impostazioni& imp, const QString& nome) : imp_(imp) {
        static std::once_flag una;
        // The global set-up must come before the first handle and run once per process, even if
        // two threads open their first session together.
        std::call_once(una, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        if (!nomeRemotoValido(nome))
            throw EKvaError(QStringLiteral("Nome file non valido sul server FTP: %1").arg(nome));
        // The host comes from configuration and becomes part of the URL: a
        // "/", "@" or "?" in it would change what the URL names.
        if (imp.host.isEmpty() || imp.host.contains(QRegularExpression(QStringLiteral("[/@?#\\s]"))))
            throw EKvaError(QStringLiteral("Server FTP non valido: %1").arg(imp.host));
        c_.reset(curl_easy_init());
        if (!c_) throw EKvaError(QStringLiteral("Impossibile inizializzare il client FTP"));
        url_ = urlDi(imp, nome);
        utente_ = imp.utente.toUtf8();
        password_ = imp.password.toUtf8();
        curl_easy_setopt(c_.get(), CURLOPT_URL, url_.constData());
        curl_easy_setopt(c_.get(), CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(c_.get(), CURLOPT_USERNAME, utente_.constData());
        curl_easy_setopt(c_.get(), CURLOPT_PASSWORD, password_.constData());
        // Passive: the client opens the data connection, so firewalls and
        // NAT in front of the workstation do not matter. No FTPPORT is set.
        curl_easy_setopt(c_.get(), CURLOPT_FTP_USE_EPSV, 1L);
        curl_easy_setopt(c_.get(), CURLOPT_TRANSFERTEXT, 0L);
        curl_easy_setopt(c_.get(), CURLOPT_ERRORBUFFER, errore_);
        // Limits the connection phase to 15 seconds; a long transfer is not cut off by it.
        curl_easy_setopt(c_.get(), CURLOPT_CONNECTTIMEOUT, 15L);
        curl_easy_setopt(c_.get(), CURLOPT_NOSIGNAL, 1L);
        // Emptied so that esegui finds no stray text when libcurl fails without filling in a
        // detail.
        errore_[0] = 0;
    }
    CURL* get() const { return c_.get(); }

    void esegui(const QString& cosa) {
        const CURLcode esito = curl_easy_perform(c_.get());
        if (esito == CURLE_OK) return;
        QString t = QStringLiteral("%1: %2").arg(cosa, QString::fromUtf8(curl_easy_strerror(esito)));
        const QString d = QString::fromUtf8(errore_).trimmed();
        if (!d.isEmpty()) t += QStringLiteral(" (%1)").arg(d);
        // The server's reply can be part of the detail, so the password is masked in the finished
        // text. An empty password is skipped, because replacing an empty text would insert the
        // asterisks between all characters.
        if (!imp_.password.isEmpty()) t.replace(imp_.password, QStringLiteral("****"));
        throw EKvaError(t);
    }

private:
    const Impostazioni& imp_;
    Curl c_;
    QByteArray url_, utente_, password_;
    char errore_[CURL_ERROR_SIZE];
};

}  // namespace

bool nomeRemotoValido(const QString& nome) {
    if (nome.isEmpty() || nome == "." || nome == "..") return false;
    // elimina puts the name into the DELE command without encoding, where a carriage return or
    // line feed would end the command and start another.
    for (QChar ch : nome)
        if (ch == '/' || ch == '\\' || ch.unicode() < 0x20 || ch.unicode() == 0x7f) return false;
    return true;
}

void ClientFtp::invia(const QString& fileLocale, const QString& nomeRemoto) const {
    QFile f(fileLocale);
    if (!f.open(QIODevice::ReadOnly))
        throw EKvaError(QStringLiteral("Impossibile leggere il file %1").arg(fileLocale));
    // Created after the file has been opened, so an unreadable file fails before a connection is
    // made. The QFile must outlive the transfer, since libcurl holds only its address.
    Sessione s(imp_, nomeRemoto);
    curl_easy_setopt(s.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(s.get(), CURLOPT_READFUNCTION, &leggiDaFile);
    curl_easy_setopt(s.get(), CURLOPT_READDATA, &f);
    curl_easy_setopt(s.get(), CURLOPT_INFILESIZE_LARGE, curl_off_t(f.size()));
    s.esegui(QStringLiteral("Invio del file non riuscito"));
}

void ClientFtp::scarica(const QString& nomeRemoto, const QString& fileLocale) const {
    // Comes before the local file is touched: a refused name or host raises while the existing
    // copy is still in place.
    Sessione s(imp_, nomeRemoto);
    QFile f(fileLocale);
    if (f.exists() && !f.remove())
        throw EKvaError(QStringLiteral("Impossibile sostituire il file %1").arg(fileLocale));
    if (!f.open(QIODevice::WriteOnly))
        throw EKvaError(QStringLiteral("Impossibile scrivere il file %1").arg(fileLocale));
    curl_easy_setopt(s.get(), CURLOPT_WRITEFUNCTION, &scriviSuFile);
    curl_easy_setopt(s.get(), CURLOPT_WRITEDATA, &f);
    try {
        s.esegui(QStringLiteral("Ricezione del file non riuscita"));
    } catch (...) {
        f.close();
        // Closed first, because some platforms do not delete an open file.
        f.remove();
        throw;
    }
}

void ClientFtp::elimina(const QString& nomeRemoto) const {
    Sessione s(imp_, nomeRemoto);
    // DELE runs after the transfer step, which NOBODY turns into a mere
    // size query: so a missing file fails the call too.
    std::unique_ptr<curl_slist, ChiudiLista> comandi(
        curl_slist_append(nullptr, ("DELE " + nomeRemoto.toUtf8()).constData()));
    curl_easy_setopt(s.get(), CURLOPT_NOBODY, 1L);
    // libcurl keeps the pointer and does not copy the list, so comandi must live until esegui
    // returns.
    curl_easy_setopt(s.get(), CURLOPT_POSTQUOTE, comandi.get());
    s.esegui(QStringLiteral("Eliminazione del file non riuscita"));
}

}  // namespace ftp
