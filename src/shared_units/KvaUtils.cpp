/*
 * Answers questions about the running program and its surroundings: its version, the temporary
 * folder, whether another process runs, and which windows are open. The process search walks the
 * numbered folders of /proc and stops at the first match. Both window functions go through
 * finestre(), so they agree on what counts as a window.
 */
#include "shared_units/KvaUtils.h"
#include "db/Errors.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QLocale>
#include <QWidget>
#include <cmath>
#include <limits>

namespace KvaUtils {

// --- Process and windows ---

QString GetExeVersion() { return QStringLiteral(KVA_VERSIONE_PROGRAMMA); }

QString GetTempDirectory() {
    QString d = QDir::tempPath();
    if (!d.endsWith(u'/')) d += u'/';
    return d;
}

bool IsProcessRunning(const QString& nomeEseguibile) {
    if (nomeEseguibile.isEmpty()) return false;
    const auto uguale = [&](const QString& s) {
        return !s.isEmpty() && s.compare(nomeEseguibile, Qt::CaseInsensitive) == 0;
    };
    const QDir proc(QStringLiteral("/proc"));
    if (!proc.exists()) return false;
    for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numero = false;
        pid.toLongLong(&numero);
        // Only the folders of /proc whose name is a number stand for processes.
        if (!numero) continue;
        const QString base = proc.filePath(pid) + u'/';

        // Linux cuts the name in comm to 15 characters, so a longer executable name can only match
        // through exe or cmdline below.
        QFile comm(base + QStringLiteral("comm"));
        if (comm.open(QIODevice::ReadOnly) && uguale(QString::fromLocal8Bit(comm.readAll()).trimmed()))
            return true;

        // The link cannot be read for every process, for instance another user's; the target is
        // then empty and matches nothing.
        const QString exe = QFile::symLinkTarget(base + QStringLiteral("exe"));
        if (uguale(exe) || uguale(QFileInfo(exe).fileName())) return true;

        QFile cmdline(base + QStringLiteral("cmdline"));
        if (cmdline.open(QIODevice::ReadOnly)) {
            const QByteArray tutto = cmdline.readAll();
            // Arguments in cmdline are separated by NUL bytes, so the text before the first one is
            // argv[0]. Kernel threads have an empty cmdline.
            const QString argv0 = QString::fromLocal8Bit(tutto.left(tutto.indexOf('\0')));
            if (uguale(argv0) || uguale(QFileInfo(argv0).fileName())) return true;
        }
    }
    return false;
}

namespace {
QList<QWidget*> finestre() {
    QList<QWidget*> r;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isWindow()) continue;
        const Qt::WindowType tipo = w->windowType();
        if (tipo == Qt::Popup || tipo == Qt::ToolTip) continue;
        r << w;
    }
    return r;
}
}   // namespace

QWidget* FindOpenFormByName(const QString& nome) {
    for (QWidget* w : finestre())
        if (w->objectName() == nome) return w;
    return nullptr;
}

QStringList ListOpenFormNames() {
    QStringList nomi;
    int senzaNome = 0;
    for (QWidget* w : finestre()) {
        // A name made only of blanks counts as no name here, although FindOpenFormByName compares
        // names untrimmed.
        if (w->objectName().trimmed().isEmpty()) ++senzaNome;
        else nomi << w->objectName();
    }
    if (senzaNome > 0) nomi << QStringLiteral("No Name Forms:%1").arg(senzaNome);
    return nomi;
}

}   // namespace KvaUtils
