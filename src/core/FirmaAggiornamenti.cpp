/*
 * Checks that a downloaded update carries a signature by the release key, and that the update
 * address is an acceptable one. VerificaFirma decodes the server's answer, rebuilds the signed
 * bytes with MessaggioFirmato and checks them against the key ChiavePubblica returns. That key can
 * be replaced at run time, so the replacement sits behind a mutex. Refusals reach the caller as
 * EKvaError; a normal return means the check passed.
 */
#include "core/FirmaAggiornamenti.h"
#include "core/Aggiornamenti.h"
#include "db/Errors.h"
#include <QHostAddress>
#include <QMutex>
#include <QRegularExpression>
#include <openssl/evp.h>
#include <memory>

namespace aggiornamenti {

namespace {

// The release key's public half. The private half never leaves the
// publisher's signing machine (README "Updates").
constexpr const char* ChiaveRilascioEsadecimale = "dc9c063ee6c615ad85bbf6643535b0ab08b0a9ef1d80f88234d9f68433e17b26";

struct Chiave {
    QMutex mutex;
    QByteArray sostituta;
};
Chiave& chiave() {
    static Chiave c;
    return c;
}

// An unusable key or a failed OpenSSL setup gives false, just like a signature that does not
// match, so the caller has one refusal to handle.
bool firmaValida(const QByteArray& dati, const QByteArray& firma, const QByteArray& pubblica) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> k(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(pubblica.constData()),
                                    size_t(pubblica.size())),
        &EVP_PKEY_free);
    if (!k) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 does its own hashing, so the digest argument must stay null; naming one makes the
    // initialisation fail.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, k.get()) != 1) return false;
    // Compared with 1 because OpenSSL may report errors as negative values, which would count as
    // true in a plain test.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(firma.constData()), size_t(firma.size()),
                            reinterpret_cast<const unsigned char*>(dati.constData()), size_t(dati.size())) == 1;
}

}  // namespace

QByteArray ChiavePubblicaRilascio() { return QByteArray::fromHex(ChiaveRilascioEsadecimale); }

QByteArray ChiavePubblica() {
    Chiave& c = chiave();
    QMutexLocker lock(&c.mutex);
    // The result is copied out while the lock is held, so a replacement made meanwhile cannot
    // disturb it.
    return c.sostituta.isEmpty() ? ChiavePubblicaRilascio() : c.sostituta;
}

void ImpostaChiavePubblica(const QByteArray& nuova) {
    Chiave& c = chiave();
    QMutexLocker lock(&c.mutex);
    c.sostituta = nuova;
}

QUrl UrlFirma(const QUrl& file) { return UrlConVoce(file, QStringLiteral("firma")); }

QUrl UrlVersioneFile(const QUrl& file) { return UrlConVoce(file, QStringLiteral("versione")); }

QByteArray MessaggioFirmato(const QString& nome, const QString& versione, const QByteArray& dati) {
    // Accepts "0.0.388" and "12"; refuses an empty text, "1..2" and ".5".
    static const QRegularExpression formaVersione(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
    if (!formaVersione.match(versione).hasMatch())
        throw EKvaError(QStringLiteral("Versione \"%1\" non valida per un aggiornamento").arg(versione.left(40)));
    if (nome.isEmpty() || nome.contains(u'\n'))
        throw EKvaError(QStringLiteral("Nome di file non valido per un aggiornamento"));
    // The data comes last because it may hold line breaks of its own. Any change to this layout,
    // even one byte, invalidates every signature already made.
    return "KanvatraOne-aggiornamento\n" + nome.toUtf8() + '\n' + versione.toLatin1() + '\n' + dati;
}

void VerificaFirma(const QString& nome, const QString& versione, const QByteArray& dati,
                   const QByteArray& rispostaFirma, const QString& descrizione) {
    const auto firma = QByteArray::fromBase64Encoding(rispostaFirma.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    // Trimming allows for a line break after the base64 text; any other stray character aborts the
    // decoding. An Ed25519 signature is exactly 64 bytes.
    if (!firma || firma.decoded.size() != 64)
        throw EKvaError(QStringLiteral("Il server di aggiornamento non pubblica una firma valida per %1: "
                                       "il file non viene usato")
                            .arg(descrizione));
    if (!firmaValida(MessaggioFirmato(nome, versione, dati), firma.decoded, ChiavePubblica()))
        throw EKvaError(QStringLiteral("La firma del file %1 scaricato non corrisponde alla chiave di rilascio del "
                                       "programma per la versione %2: il file non viene usato")
                            .arg(descrizione, versione));
}

void VerificaIndirizzo(const QString& indirizzoBase) {
    const QUrl url(indirizzoBase);
    if (url.scheme() == QLatin1String("https") && !url.host().isEmpty()) return;
    if (url.scheme() == QLatin1String("http")) {
        const QHostAddress host(url.host());
        if (url.host() == QLatin1String("localhost") || (!host.isNull() && host.isLoopback())) return;
    }
    // User name and password are removed from the address so that they do not appear in the
    // message.
    throw EKvaError(QStringLiteral("L'indirizzo di aggiornamento \"%1\" non è un indirizzo https: "
                                   "nessun aggiornamento viene scaricato")
                        .arg(url.toString(QUrl::RemoveUserInfo)));
}

}  // namespace aggiornamenti
