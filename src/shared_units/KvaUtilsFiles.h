#pragma once
#include <QString>
#include <QtGlobal>

namespace KvaUtilsFiles {

// Size in bytes of the file opened for reading; 0 when it cannot be opened.
// Files of 2 GiB and more give the largest qint32.
qint32 GetFileSize(const QString& nomeFile);

// The temporary folder, ending with "/": trace log, exception log and the PDF
// files attached to e-mails are written there.
QString GetTempDirectory();

}   // namespace KvaUtilsFiles
