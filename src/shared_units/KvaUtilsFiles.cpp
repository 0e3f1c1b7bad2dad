/*
 * Creates, appends to and reads files through POSIX descriptors, so that type and owner are
 * checked on the very object that is then used. CartellaPrivata prepares a folder whose path can
 * be given to ScriviFileNuovo, which puts a new file in it, while AccodaAFileProprio and
 * LeggiFileProprio work on a path that may already exist. Failures in these four are raised as
 * EKvaError with a text for the user, and Descrittore closes the descriptor when they throw.
 */
#include "shared_units/KvaUtilsFiles.h"
#include "db/Errors.h"
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace KvaUtilsFiles {

namespace {

// Reads errno, so it must run before any other call that could change it.
QString erroreDiSistema() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Closes the descriptor on every way out.
struct Descrittore {
    // A negative value means there is nothing to close. Do not copy this struct: both copies would
    // close the same number.
    int fd;
    ~Descrittore() {
        if (fd >= 0) ::close(fd);
    }
};

[[noreturn]] void cartellaNonPrivata(const QString& percorso) {
    throw EKvaError(QStringLiteral("La cartella %1 non è una cartella privata dell'utente: è un collegamento, "
                                   "non è una cartella o appartiene a un altro utente")
                        .arg(percorso));
}

[[noreturn]] void fileNonProprio(const QString& percorso) {
    throw EKvaError(QStringLiteral("Il file %1 non è un file dell'utente: è un collegamento, "
                                   "non è un file o appartiene a un altro utente")
                        .arg(percorso));
}

}  // namespace

qint32 GetFileSize(const QString& nomeFile) {
    QFile f(nomeFile);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const qint64 n = f.size();
    // A 3 GiB file, 3221225472 bytes, is reported as 2147483647 instead of wrapping to a negative
    // number.
    return n > std::numeric_limits<qint32>::max() ? std::numeric_limits<qint32>::max() : qint32(n);
}

QString GetTempDirectory() {
    QString d = QDir::tempPath();
    if (!d.endsWith(u'/')) d += u'/';
    return d;
}

QString CartellaPrivata(const QString& nome) {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty() || !QDir().mkpath(base))
        throw EKvaError(QStringLiteral("Impossibile creare la cartella %1").arg(base));
    const QString percorso = base + u'/' + nome;
    const QByteArray locale = QFile::encodeName(percorso);
    // EEXIST is accepted here because the folder normally remains from an earlier run; whatever is
    // at the path is judged below.
    if (::mkdir(locale.constData(), 0700) != 0 && errno != EEXIST)
        throw EKvaError(QStringLiteral("Impossibile creare la cartella %1: %2").arg(percorso, erroreDiSistema()));
    // Checked and closed again through the descriptor of what is there, so
    // nothing can be swapped in between.
    const Descrittore d{::open(locale.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    struct stat st {};
    // O_DIRECTORY and O_NOFOLLOW already make open fail for a plain file or a link, so d.fd is
    // negative for them. The owner is compared before the mode is touched, so another user's
    // folder is never changed.
    if (d.fd < 0 || ::fstat(d.fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        cartellaNonPrivata(percorso);
    // The mask 07777 takes in the setuid, setgid and sticky bits too, so 0755 and 02700 are both
    // set back to 0700.
    if ((st.st_mode & 07777) != 0700 && ::fchmod(d.fd, 0700) != 0)
        throw EKvaError(
            QStringLiteral("Impossibile rendere privata la cartella %1: %2").arg(percorso, erroreDiSistema()));
    return percorso;
}

QString ScriviFileNuovo(const QString& cartella, const QString& prefisso, const QString& suffisso,
                        const QByteArray& dati) {
    // A new random name is drawn only when the previous one is taken; any other error from open
    // ends the attempts at once.
    for (int tentativo = 0; tentativo < 100; ++tentativo) {
        const QString percorso = cartella + u'/' + prefisso +
                                 QString::number(QRandomGenerator::system()->generate64(), 36) + suffisso;
        const QByteArray locale = QFile::encodeName(percorso);
        // O_EXCL makes open fail with EEXIST even when the name is a dangling link. Giving 0600 at
        // creation leaves no moment in which the file has wider rights.
        Descrittore d{::open(locale.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
        if (d.fd < 0) {
            if (errno == EEXIST) continue;
            throw EKvaError(QStringLiteral("Impossibile scrivere %1: %2").arg(percorso, erroreDiSistema()));
        }
        qsizetype scritti = 0;
        // write may take only part of the data: if 4096 of 10000 bytes go through, the next round
        // starts at 4096 with 5904 left. Empty `dati` skips the loop and gives an empty file.
        while (scritti < dati.size()) {
            const ssize_t n = ::write(d.fd, dati.constData() + scritti, size_t(dati.size() - scritti));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            scritti += n;
        }
        // The text is taken before close and unlink, since both can change errno.
        const QString errore = erroreDiSistema();
        const int chiuso = ::close(d.fd);
        // Marks the descriptor as closed. Otherwise the destructor would close the number again,
        // and by then it could belong to a file opened elsewhere in the process.
        d.fd = -1;
        // The result of close counts as well, because some file systems report a failed write only
        // there.
        if (scritti == dati.size() && chiuso == 0) return percorso;
        ::unlink(locale.constData());
        throw EKvaError(QStringLiteral("Impossibile scrivere %1: %2").arg(percorso, errore));
    }
    throw EKvaError(QStringLiteral("Impossibile creare un file nuovo in %1").arg(cartella));
}

void AccodaAFileProprio(const QString& percorso, const QByteArray& dati) {
    const Descrittore d{::open(QFile::encodeName(percorso).constData(),
                               O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)};
    // With O_NOFOLLOW, open fails with ELOOP on a link. That case passes on to the next check,
    // which tells the user the file is not their own instead of giving a system error.
    if (d.fd < 0 && errno != ELOOP)
        throw EKvaError(QStringLiteral("Impossibile scrivere %1: %2").arg(percorso, erroreDiSistema()));
    struct stat st {};
    if (d.fd < 0 || ::fstat(d.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        fileNonProprio(percorso);
    qsizetype scritti = 0;
    while (scritti < dati.size()) {
        // O_APPEND puts each write at the current end of the file, even if another process has
        // added to it meanwhile. When a later write fails, the part already appended stays.
        const ssize_t n = ::write(d.fd, dati.constData() + scritti, size_t(dati.size() - scritti));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw EKvaError(QStringLiteral("Impossibile scrivere %1: %2").arg(percorso, erroreDiSistema()));
        scritti += n;
    }
}

QByteArray LeggiFileProprio(const QString& percorso) {
    const Descrittore d{::open(QFile::encodeName(percorso).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    if (d.fd < 0 && errno != ELOOP)
        throw EKvaError(QStringLiteral("Impossibile leggere %1: %2").arg(percorso, erroreDiSistema()));
    struct stat st {};
    if (d.fd < 0 || ::fstat(d.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        fileNonProprio(percorso);
    QFile file;
    // DontCloseHandle leaves the closing to `d`; without it the descriptor would be closed twice.
    if (!file.open(d.fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw EKvaError(QStringLiteral("Impossibile leggere %1: %2").arg(percorso, file.errorString()));
    const QByteArray dati = file.readAll();
    // readAll returns what it got even after an error, so only this check keeps a partial content
    // from being returned as the whole.
    if (file.error() != QFileDevice::NoError)
        throw EKvaError(QStringLiteral("Impossibile leggere %1: %2").arg(percorso, file.errorString()));
    return dati;
}

}   // namespace KvaUtilsFiles
