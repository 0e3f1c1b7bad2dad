/*
 * Upgrades a database by running numbered SQL scripts, and can also load a whole folder of scripts
 * in one transaction. applica reads the recorded version once, then runs each newer file in its
 * own unit of work and commits only if the script has recorded the version its file name stands
 * for.
 */
#include "db/Migrazioni.h"
#include "db/Amministrazione.h"
#include "db/Connection.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace migrazioni {

// The zero padding lets versions be compared as text: "0.0.007" sorts before "0.0.010". This holds
// for numbers up to 999.
QString versioneDiFile(int numero) { return QStringLiteral("0.0.%1").arg(numero, 3, 10, QChar('0')); }

QList<File> elenco(const QString& cartella) {
    static const QRegularExpression nome(R"(^(\d{4})_.+\.sql$)");
    QList<File> files;
    // Sorting by name gives number order because the prefix has four digits; names without that
    // prefix are skipped below.
    const QStringList nomi = QDir(cartella).entryList({"*.sql"}, QDir::Files, QDir::Name);
    for (const QString& n : nomi) {
        const auto m = nome.match(n);
        if (!m.hasMatch()) continue;
        const int numero = m.captured(1).toInt();
        files.append({numero, versioneDiFile(numero), QDir(cartella).filePath(n)});
    }
    return files;
}

QString versioneCorrente(Connection& db) {
    // to_regclass returns null for a missing table, where selecting from it would raise an error.
    if (!db.scalar<bool>("SELECT to_regclass('public.db_info') IS NOT NULL")) return {};
    return db.scalar<QString>("SELECT max(versione) FROM db_info");
}

namespace {
QString leggiFile(const QString& percorso) {
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly))
        throw EKvaError(QStringLiteral("Impossibile leggere il file %1").arg(percorso));
    return QString::fromUtf8(f.readAll());
}
}  // namespace

int applica(Connection& db, const QString& cartella, const std::function<void(const File&)>& avanzamento) {
    const QList<File> files = elenco(cartella);
    if (files.isEmpty()) throw EKvaError(QStringLiteral("Nessuno script di database in %1").arg(cartella));
    const QString attuale = versioneCorrente(db);
    int applicati = 0;
    for (const File& f : files) {
        // An empty version means a database without db_info, for which every file runs.
        if (!attuale.isEmpty() && f.versione <= attuale) continue;
        if (avanzamento) avanzamento(f);
        UnitOfWork uow(db);
        amministrazione::agisciComeProprietario(db);
        db.execScript(SqlDinamico(leggiFile(f.percorso)));
        // Checked before the commit: a script that forgot to record its version would otherwise
        // run again at the next upgrade.
        if (versioneCorrente(db) != f.versione)
            throw EKvaError(QStringLiteral("Lo script %1 non registra la versione %2 in db_info")
                                .arg(QFileInfo(f.percorso).fileName(), f.versione));
        uow.commit();
        ++applicati;
    }
    return applicati;
}

void caricaCartella(Connection& db, const QString& cartella) {
    const QStringList nomi = QDir(cartella).entryList({"*.sql"}, QDir::Files, QDir::Name);
    UnitOfWork uow(db);
    amministrazione::agisciComeProprietario(db);
    for (const QString& n : nomi) db.execScript(SqlDinamico(leggiFile(QDir(cartella).filePath(n))));
    uow.commit();
}

namespace {
QString cartellaDati(const QString& relativa, const char* sorgente) {
    // A program in /opt/app/bin looks for /opt/app/db/migrations.
    const QString installata = QDir(QCoreApplication::applicationDirPath()).filePath("../" + relativa);
    if (QCoreApplication::instance() && QDir(installata).exists()) return QDir::cleanPath(installata);
    return QString::fromUtf8(sorgente);
}
}  // namespace

QString cartellaMigrazioni() { return cartellaDati("db/migrations", KVA_MIGRATIONS_DIR); }
QString cartellaDemo() { return cartellaDati("db/demo", KVA_DEMO_DIR); }

}  // namespace migrazioni
