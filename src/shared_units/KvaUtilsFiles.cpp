#include "shared_units/KvaUtilsFiles.h"
#include <QDir>
#include <QFile>
#include <limits>

namespace KvaUtilsFiles {

qint32 GetFileSize(const QString& nomeFile) {
    QFile f(nomeFile);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const qint64 n = f.size();
    return n > std::numeric_limits<qint32>::max() ? std::numeric_limits<qint32>::max() : qint32(n);
}

QString GetTempDirectory() {
    QString d = QDir::tempPath();
    if (!d.endsWith(u'/')) d += u'/';
    return d;
}

}   // namespace KvaUtilsFiles
