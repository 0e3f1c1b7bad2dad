/*
 * Lists reports, imports files as customised reports and writes SQL scripts that insert standard
 * ones. The two file paths differ: Importa normalises the line ends through CorpoDaFile, while
 * ScriptDaFile takes the bytes as they are. Both script builders pass through BloccoScript, which
 * does all the quoting, and return text that ScriviScript can then save. Failures to read or write
 * a file are raised as EKvaError.
 */
#include "core/forms/ReportManager.h"
#include "db/Connection.h"
#include "shared_units/KvaDBUtils.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QString FineRigaScript = QStringLiteral("\r\n");

QByteArray leggiFileReport(const QString& percorso) {
    QFile file(percorso);
    if (!file.open(QIODevice::ReadOnly))
        throw EKvaError(QStringLiteral("Impossibile leggere il file %1: %2").arg(percorso, file.errorString()));
    return file.readAll();
}

// Inside E'...' a backslash and a quote are escaped whatever the session's
// standard_conforming_strings.
QString letteraleE(const QString& testo) {
    QString t = testo;
    // Backslashes and quotes are both doubled: a\b'c becomes a\\b''c.
    t.replace('\\', QLatin1String("\\\\")).replace('\'', QLatin1String("''"));
    return "E'" + t + "'";
}

// base64 in lines of 76 characters; the server's decode skips the line ends.
QString base64ARighe(const QByteArray& byte) {
    const QString tutto = QString::fromLatin1(byte.toBase64());
    QStringList righe;
    // The last line may be shorter: 100 bytes give 136 characters, so one line of 76 and one of
    // 60. Empty input gives no lines and an empty string.
    for (qsizetype i = 0; i < tutto.size(); i += 76) righe << tutto.mid(i, 76);
    return righe.join(FineRigaScript);
}

}  // namespace

namespace reportManager {

RowSet ListaStandard(Connection& db) {
    // The left join keeps every standard report; the joined name is NULL exactly when no
    // customised report has that name, which makes the flag false.
    return db.query(
        "SELECT s.report_name, p.report_name IS NOT NULL AS personalizzato\n"
        "FROM report_standard s\n"
        "LEFT JOIN report_personalizzati p ON p.report_name = s.report_name\n"
        "ORDER BY s.report_name");
}

RowSet ListaPersonalizzati(Connection& db) {
    return db.query("SELECT report_name FROM report_personalizzati ORDER BY report_name");
}

RowSet ListaLocali(const QString& cartella) {
    RowSet righe({RowSet::Colonna{QStringLiteral("report_name"), 25}});
    // A folder that does not exist gives an empty list, and so an empty row set rather than an
    // error.
    const QStringList file = QDir(cartella).entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name);
    for (const QString& nome : file) righe.setValue(righe.appendRow(), 0, KvaDBUtils::NomeReportDaFile(nome));
    righe.commitUpdates();
    return righe;
}

QByteArray CorpoDaFile(const QString& percorso) {
    // The two-character break comes first in the pattern, otherwise each CRLF would count as two
    // breaks and add an empty line. "a\nb\r\n" ends up as "a\r\nb\r\n".
    QStringList righe = QString::fromUtf8(leggiFileReport(percorso)).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // A final line break ends the last line; it does not start another.
    if (!righe.isEmpty() && righe.last().isEmpty()) righe.removeLast();
    QString corpo;
    for (const QString& riga : righe) corpo += riga + FineRigaScript;
    // An empty file gives an empty body, not a NULL one.
    const QByteArray byte = corpo.toUtf8();
    return byte.isNull() ? QByteArray("") : byte;
}

// Returns how many reports were written; those the user refuses to overwrite are not counted. No
// unit of work is opened here, so a file that cannot be read stops the loop after the earlier
// files were already sent to the database.
int Importa(Connection& db, const QStringList& file, const std::function<bool(const QString& nome)>& sovrascrivi) {
    int scritti = 0;
    for (const QString& percorso : file) {
        const QString nome = KvaDBUtils::NomeReportDaFile(QFileInfo(percorso).fileName());
        // Bound as bytes: text bound to a bytea column would be read as bytea
        // input, and its backslashes taken for escapes.
        const Params valori{{"report_name", nome}, {"report_body", CorpoDaFile(percorso)}};
        // Asked again for each file, so a name that occurs twice in the list is found on the
        // second pass and goes through the overwrite question. The file has been read by then, so
        // an unreadable one fails before the question.
        const bool esiste = db.scalar<bool>(
            "SELECT EXISTS (SELECT 1 FROM report_personalizzati WHERE report_name = :report_name)",
            {{"report_name", nome}});
        if (esiste) {
            // The callback runs only for a name that exists, and must be set in that case: calling
            // an empty std::function throws.
            if (!sovrascrivi(nome)) continue;
            db.exec("SELECT * FROM modifica_report_personalizzati(:report_name, :report_body)", valori);
        } else {
            db.exec("SELECT * FROM inserisci_report_personalizzati(:report_name, :report_body)", valori);
        }
        ++scritti;
    }
    return scritti;
}

QString BloccoScript(const QString& commento, const QString& nome, const QByteArray& corpo) {
    // A null body and an empty one differ: the first is written as NULL, the second as the
    // decoding of an empty string. Plain quotes are enough around the body, since base64 contains
    // neither quotes nor backslashes.
    const QString valoreCorpo =
        corpo.isNull() ? QStringLiteral("NULL") : "decode('" + base64ARighe(corpo) + "', 'base64')";
    // A line break inside a name or a path would end the comment and let the
    // rest of it run as SQL.
    QString rigaCommento = commento;
    // Each character is replaced on its own, so a CRLF becomes two spaces.
    rigaCommento.replace(QRegularExpression(QStringLiteral("[\\r\\n]")), QStringLiteral(" "));
    return "-- " + rigaCommento + " --" + FineRigaScript + FineRigaScript +
           "INSERT INTO public.report_standard(report_name, report_body)" + FineRigaScript + "    VALUES (" +
           letteraleE(nome) + ", " + valoreCorpo + ");" + FineRigaScript;
}

QString ScriptDaDatabase(Connection& db, const QString& nome) {
    const RowSet righe = db.query("SELECT report_body FROM report_standard WHERE report_name = :report_name",
                                  {{"report_name", nome}});
    if (righe.isEmpty()) throw EKvaError(QStringLiteral("Report standard non trovato: ") + nome);
    return BloccoScript(nome, nome, righe.at(0, "report_body").asBytes());
}

// Blocks follow the order of the list, each with the file's absolute path in its comment. No
// database is needed.
QString ScriptDaFile(const QStringList& file) {
    QString script;
    for (const QString& percorso : file) {
        const QFileInfo info(percorso);
        const QString nome = KvaDBUtils::NomeReportDaFile(info.fileName());
        script += BloccoScript(nome + " " + info.absoluteFilePath(), nome, leggiFileReport(percorso));
    }
    return script;
}

void ScriviScript(const QString& percorso, const QString& script) {
    QFile file(percorso);
    // Opening truncates the file, so its earlier content is lost even when the write then fails.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(script.toUtf8()) < 0)
        throw EKvaError(QStringLiteral("Impossibile scrivere il file %1: %2").arg(percorso, file.errorString()));
}

}  // namespace reportManager
