#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>

// Updates are trusted by a signature, not by where they come from: every
// database script and setup the update server publishes is signed (Ed25519)
// with the release key, whose public half is built into the program. The
// digest the server publishes beside a file only tells a truncated download.
//
// Signature convention: at the file's address with the query item "firma=1"
// added, the server publishes the 64 bytes of the file's signature in base64
// (`openssl pkeyutl -sign -rawin ... | base64 -w0`, README "Updates").
namespace aggiornamenti {

// The public half of the release key (32 bytes).
QByteArray ChiavePubblicaRilascio();
// The key the signatures are checked against: the release key, or the one a
// test puts in its place (empty: the release key again).
QByteArray ChiavePubblica();
void ImpostaChiavePubblica(const QByteArray& chiave);

QUrl UrlFirma(const QUrl& file);

// Raises EKvaError unless `rispostaFirma` holds a signature of `dati` by the
// key above.
void VerificaFirma(const QByteArray& dati, const QByteArray& rispostaFirma, const QString& nomeFile);

// The update server's address: https, or plain http only to this very
// computer (a loopback address); anything else raises EKvaError.
void VerificaIndirizzo(const QString& indirizzoBase);

// What the update protocol downloads at most, per kind of file.
constexpr qint64 MassimoByteRisposta = 64 * 1024;             // versions, digests, signatures
constexpr qint64 MassimoByteScript = 64LL * 1024 * 1024;      // a database script
constexpr qint64 MassimoByteSetup = 1024LL * 1024 * 1024;     // the program's setup

}  // namespace aggiornamenti
