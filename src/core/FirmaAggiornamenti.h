#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>

// Updates are trusted by a signature, not by where they come from: every
// database script and setup the update server publishes is signed (Ed25519)
// with the release key, whose public half is built into the program. The
// digest the server publishes beside a file only tells a truncated download.
//
// What is signed is the file's name, its version and its bytes together
// (MessaggioFirmato), so that a file signed for one release cannot be served
// as another: the server's unsigned answers say which version to fetch, the
// signature says which version was fetched.
//
// Signature convention: at the file's address with the query item "firma=1"
// added, the server publishes the 64 bytes of the signature in base64; the
// setup's version is published with "versione=1" (scripts/
// firma-aggiornamento.sh signs, README "Updates").
namespace aggiornamenti {

// The public half of the release key (32 bytes).
QByteArray ChiavePubblicaRilascio();
// The key the signatures are checked against: the release key, or the one a
// test puts in its place (empty: the release key again).
QByteArray ChiavePubblica();
void ImpostaChiavePubblica(const QByteArray& chiave);

QUrl UrlFirma(const QUrl& file);
// Where the server publishes the version of the setup at `file`.
QUrl UrlVersioneFile(const QUrl& file);

// The names the signatures give the two kinds of file.
inline const QString NomeFirmatoSetup = QStringLiteral("KanvatraOne_Setup.exe");
inline const QString NomeFirmatoScript = QStringLiteral("db_script");

// The bytes the release key signs:
//   "KanvatraOne-aggiornamento\n" + nome + "\n" + versione + "\n" + dati
// A version is digits and single inner dots, a name has no line break, so
// the fields cannot run into one another; anything else raises EKvaError.
QByteArray MessaggioFirmato(const QString& nome, const QString& versione, const QByteArray& dati);

// Raises EKvaError unless `rispostaFirma` holds a signature by the key above
// of `dati` as the file `nome` of version `versione`. `descrizione` names the
// file in the message ("dello script 0.0.388").
void VerificaFirma(const QString& nome, const QString& versione, const QByteArray& dati,
                   const QByteArray& rispostaFirma, const QString& descrizione);

// The update server's address: https, or plain http only to this very
// computer (a loopback address); anything else raises EKvaError.
void VerificaIndirizzo(const QString& indirizzoBase);

// What the update protocol downloads at most, per kind of file.
constexpr qint64 MassimoByteRisposta = 64 * 1024;             // versions, digests, signatures
constexpr qint64 MassimoByteScript = 64LL * 1024 * 1024;      // a database script
constexpr qint64 MassimoByteSetup = 1024LL * 1024 * 1024;     // the program's setup

}  // namespace aggiornamenti
