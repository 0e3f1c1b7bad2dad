/*
 * Builds the update server's addresses, works out which database scripts are due, checks
 * downloaded bytes and runs a script, and handles the upgrade lock. Version strings are reduced to
 * their number for counting and rebuilt for the server and for db_info. A script goes through
 * digest check and execution as separate calls, so the caller must run VerificaDigest before
 * EseguiScript. The lock's state lives in the database, and Stato only classifies what LeggiBlocco
 * returned.
 */
#include "core/Aggiornamenti.h"
#include "db/Amministrazione.h"
#include "db/Connection.h"
#include "db/KvaUtilsPuri.h"
#include "db/Migrazioni.h"
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUrlQuery>
#include <cmath>

namespace aggiornamenti {

namespace {

QUrl conQuery(const QString& base, const QString& percorso, const QList<QPair<QString, QString>>& voci) {
    // The parts are joined as they are, so base must already end with its slash.
    QUrl url(base + percorso);
    QUrlQuery query;
    // Values are encoded first because a bare '+' is read as a space by form decoding: "A+B" goes
    // out as "A%2BB".
    for (const auto& [chiave, valore] : voci) query.addQueryItem(chiave, QString(QUrl::toPercentEncoding(valore)));
    url.setQuery(query);
    return url;
}

QUrl controlloVersione(const QString& base, const QString& operazione, const QString& codiceAzienda) {
    return conQuery(base, "check_kanvatra.php",
                    {{"OP", operazione}, {"MODE", "PRODUCTION"}, {"COMPANY", codiceAzienda}});
}

QString descriviBlocco(const BloccoAggiornamento& blocco) {
    return QStringLiteral("Database già in modalità update dall'utente:%1 Indirizzo IP:%2")
        .arg(blocco.utente, blocco.indirizzoIP);
}

}  // namespace

QUrl UrlVersioneProgramma(const QString& base, const QString& codiceAzienda) {
    return controlloVersione(base, "kanvatra_current_version", codiceAzienda);
}

QUrl UrlVersioneDB(const QString& base, const QString& codiceAzienda) {
    return controlloVersione(base, "db_current_version", codiceAzienda);
}

QUrl UrlScript(const QString& base, const QString& versioneScript) {
    return conQuery(base, "get_db_script_file.php", {{"script_file_version", versioneScript}});
}

QUrl UrlSetup(const QString& base) { return QUrl(base + "SETUP/KanvatraOne_Setup.exe"); }

QUrl UrlConVoce(const QUrl& file, const QString& voce) {
    QUrl url(file);
    // Starts from the items already in the address, since setQuery replaces the whole query and
    // script_file_version would be lost.
    QUrlQuery query(url);
    query.addQueryItem(voce, "1");
    url.setQuery(query);
    return url;
}

QUrl UrlDigest(const QUrl& file) { return UrlConVoce(file, QStringLiteral("digest")); }

int NumeroVersioneDB(const QString& versione) {
    bool ok = false;
    // "0.0.057" leaves "057", read in base ten as 57. An empty or non-numeric rest gives 0.
    const int numero = versione.mid(4).trimmed().toInt(&ok);
    return ok ? numero : 0;
}

QString VersioneScript(int numero) { return "0.0." + KvaUtils::PadLeftChar(QString::number(numero), 3, '0'); }

QStringList ScriptDaApplicare(const QString& da, const QString& a) {
    QStringList versioni;
    // From "0.0.057" to "0.0.060" this lists 058, 059 and 060. Equal or older targets give an
    // empty list; an unreadable `da` counts as 0 and starts at 0.0.001.
    for (int n = NumeroVersioneDB(da) + 1; n <= NumeroVersioneDB(a); ++n) versioni << VersioneScript(n);
    return versioni;
}

int PercentualeScript(int numero, int ultimo) {
    // Script 2 of 3 gives 66.67, rounded to 67. The test on `ultimo` avoids a division by zero.
    return ultimo <= 0 ? 100 : int(std::lround(double(numero) / ultimo * 100.0));
}

void VerificaDigest(const QByteArray& dati, const QByteArray& rispostaDigest, const QString& nomeFile) {
    static const QRegularExpression esadecimale("^[0-9a-fA-F]{64}$");
    const QString pubblicato = QString::fromLatin1(rispostaDigest).simplified().section(' ', 0, 0);
    const QString calcolato = QString::fromLatin1(QCryptographicHash::hash(dati, QCryptographicHash::Sha256).toHex());
    // Tested before the comparison so that an error page sent in place of the digest is reported
    // as a missing digest, not as a corrupt file.
    if (!esadecimale.match(pubblicato).hasMatch())
        throw EKvaError(QStringLiteral("Il server di aggiornamento non pubblica un digest SHA-256 valido per %1")
                            .arg(nomeFile));
    if (pubblicato.compare(calcolato, Qt::CaseInsensitive) != 0)
        throw EKvaError(QStringLiteral("Il file %1 scaricato non corrisponde al digest SHA-256 pubblicato "
                                       "dal server di aggiornamento: non viene usato")
                            .arg(nomeFile));
}

QStringList PartiScript(const QString& testo) {
    // Multiline mode makes ^ and $ work per line, and the optional \r accepts Windows line ends.
    // "go" with blanks around it cuts; "GO 5" does not.
    static const QRegularExpression rigaGo(R"(^[ \t]*GO[ \t]*\r?$)",
                                           QRegularExpression::MultilineOption |
                                               QRegularExpression::CaseInsensitiveOption);
    QStringList parti;
    for (const QString& parte : testo.split(rigaGo))
        if (!parte.trimmed().isEmpty()) parti << parte;
    return parti;
}

void EseguiScript(Connection& db, const QString& testo, const QString& versione) {
    UnitOfWork uow(db);
    amministrazione::agisciComeProprietario(db);
    for (const QString& parte : PartiScript(testo)) db.execScript(SqlDinamico(parte));
    // Checked before the commit: a script that ran but recorded another version raises here, and
    // its changes are not committed. The comparison is on the exact text, such as "0.0.058".
    if (migrazioni::versioneCorrente(db) != versione)
        throw EKvaError(QStringLiteral("Lo script della versione %1 non registra la versione in db_info").arg(versione));
    uow.commit();
}

StatoBlocco Stato(const std::optional<BloccoAggiornamento>& blocco) {
    if (!blocco) return StatoBlocco::Libero;
    // The limit is 30 * 60 = 1800 seconds: 1799 is still Recente, 1800 is Scaduto.
    return blocco->secondiTrascorsi < qint64(MinutiBloccoScaduto) * 60 ? StatoBlocco::Recente : StatoBlocco::Scaduto;
}

std::optional<BloccoAggiornamento> LeggiBlocco(Connection& db) {
    try {
        const RowSet righe = db.query(
            "SELECT user_name, host(ip_address) AS ip_address, start_datetime,"
            " floor(extract(epoch FROM localtimestamp - start_datetime))::bigint AS secondi"
            " FROM db_update_info WHERE finish_datetime IS NULL");
        if (righe.isEmpty()) return std::nullopt;
        // Filled by position, so the values must follow the field order of the struct; swapping
        // the two strings would still compile.
        return BloccoAggiornamento{righe.at(0, "user_name").asString(), righe.at(0, "ip_address").asString(),
                                   righe.at(0, "start_datetime").asDateTime(), righe.at(0, "secondi").asLargeInt()};
    } catch (const EKvaError&) {
        // A failed read is reported as no open lock, which Stato turns into Libero; PrendiBlocco
        // still has the database decide.
        return std::nullopt;
    }
}

// The lock is the owner's: its functions admit only a session that may
// upgrade the schema, and settle two sessions that take it at once.
bool PrendiBlocco(Connection& db) { return db.scalar<bool>("SELECT prendi_blocco_aggiornamento()"); }

void RilasciaBlocco(Connection& db) { db.exec("SELECT rilascia_blocco_aggiornamento()"); }

void ForzaSblocco(Connection& db) { db.exec("SELECT forza_sblocco_aggiornamento()"); }

QString MessaggioBloccoRecente(const BloccoAggiornamento& blocco) { return descriviBlocco(blocco); }

QString MessaggioBloccoScaduto(const BloccoAggiornamento& blocco) {
    return descriviBlocco(blocco) + " da più di 30 minuti, forzare update?";
}

}  // namespace aggiornamenti
