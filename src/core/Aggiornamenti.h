#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

class Connection;

// Rules of the update protocol and of the database upgrade, kept apart from
// the data module so they run without widgets or a network.
//
// The update server, under the base address U (INI "UPDATE"/"Update URL"):
//   U + "check_kanvatra.php?OP=kanvatra_current_version&MODE=PRODUCTION&COMPANY=<code>"
//   U + "check_kanvatra.php?OP=db_current_version&MODE=PRODUCTION&COMPANY=<code>"
//   U + "get_db_script_file.php?script_file_version=0.0.NNN"   the script to 0.0.NNN
//   U + "SETUP/KanvatraOne_Setup.exe"                         the program's setup
//
// Digest convention: beside every script and the setup the server publishes
// the SHA-256 of the file's bytes at the same address with the query item
// "digest=1" added ("...&digest=1" for a script, "...?digest=1" for the
// setup). The reply is the digest as 64 hexadecimal characters (either case);
// blanks, line breaks and anything after the first blank are ignored, so the
// output of `sha256sum` ("<hex>  <name>") is accepted as it is. A file whose
// digest is missing or different is never run nor started; nor is one whose
// signature by the release key does not verify (core/FirmaAggiornamenti.h):
// the digest comes from the same server, so it only tells a truncated file.
//
// Script versions are "0.0." + the number on three digits, the same sequence
// as the program's own db/migrations (file NNNN brings "0.0.NNN"): a
// downloaded script records its version in db_info exactly as a migration
// does, and runs whole or not at all.
namespace aggiornamenti {

QUrl UrlVersioneProgramma(const QString& base, const QString& codiceAzienda);
QUrl UrlVersioneDB(const QString& base, const QString& codiceAzienda);
QUrl UrlScript(const QString& base, const QString& versioneScript);
QUrl UrlSetup(const QString& base);
// The address where the server publishes the digest of the file at `file`.
QUrl UrlDigest(const QUrl& file);
// `file` with the query item "<voce>=1" added: where the server publishes
// what it says of the file (its digest, its signature).
QUrl UrlConVoce(const QUrl& file, const QString& voce);

// The number after "0.0." (from the fifth character); 0 when it is not one.
int NumeroVersioneDB(const QString& versione);
QString VersioneScript(int numero);
// The script versions that bring a database from `da` to `a`, in order.
QStringList ScriptDaApplicare(const QString& da, const QString& a);
// Bar position of script `numero` out of `ultimo` (rounded percentage).
int PercentualeScript(int numero, int ultimo);

// Raises EKvaError unless `rispostaDigest` holds the SHA-256 of `dati`.
void VerificaDigest(const QByteArray& dati, const QByteArray& rispostaDigest, const QString& nomeFile);

// The statements of a script, cut at the lines that hold only "GO".
QStringList PartiScript(const QString& testo);
// Runs a downloaded script in one transaction: every statement or none, as
// the schema's owner like a migration (a session that may not act as the
// owner is refused before anything runs). The script must record
// `versione` in db_info, as every migration does.
void EseguiScript(Connection& db, const QString& testo, const QString& versione);

// ---- the upgrade lock (table db_update_info) --------------------------------

struct BloccoAggiornamento {
    QString utente;
    QString indirizzoIP;
    QDateTime inizio;
    qint64 secondiTrascorsi = 0;   // by the server's clock, so clients' clocks do not matter
};

// An open lock older than this may be forced.
constexpr int MinutiBloccoScaduto = 30;

enum class StatoBlocco { Libero, Recente, Scaduto };
StatoBlocco Stato(const std::optional<BloccoAggiornamento>& blocco);

// The open lock; none when there is none or the query fails.
std::optional<BloccoAggiornamento> LeggiBlocco(Connection& db);
// Through the owner's functions (prendi_, rilascia_, forza_sblocco_
// aggiornamento), which refuse a session that may not upgrade the schema
// (SQLSTATE 42501). Takes the lock only while no lock is open; false when
// another client holds it or wins the race for it.
bool PrendiBlocco(Connection& db);
// Closes the open lock this session's user took; errors reach the caller.
void RilasciaBlocco(Connection& db);
// Closes the open lock as having lasted no time, once it is older than
// MinutiBloccoScaduto by the server's clock; errors reach the caller.
void ForzaSblocco(Connection& db);

QString MessaggioBloccoRecente(const BloccoAggiornamento& blocco);
QString MessaggioBloccoScaduto(const BloccoAggiornamento& blocco);

}  // namespace aggiornamenti
