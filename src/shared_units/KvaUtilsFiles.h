#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace KvaUtilsFiles {

// Size in bytes of the file opened for reading; 0 when it cannot be opened.
// Files of 2 GiB and more give the largest qint32.
qint32 GetFileSize(const QString& nomeFile);

// The temporary folder, ending with "/": the exception log and the PDF files
// attached to e-mails are written there.
QString GetTempDirectory();

// ---- files that only the user may touch ----
//
// What the program runs must not pass through a folder that others can
// write, such as the shared temporary folder: a file or a link planted there
// would be followed or run.

// The folder `nome` of the user's cache (QStandardPaths::CacheLocation),
// created with mode 0700 when missing and brought back to 0700 when it is the
// user's own. A link, something that is not a folder or a folder of another
// user at its place raises EKvaError and is left as it is.
QString CartellaPrivata(const QString& nome);

// Writes `dati` into a new file of `cartella` named `prefisso`, a random part
// and `suffisso`, created exclusively with mode 0600: no existing file or
// link is ever opened. The path of the file; EKvaError when it cannot be
// written (nothing is left behind).
QString ScriviFileNuovo(const QString& cartella, const QString& prefisso, const QString& suffisso,
                        const QByteArray& dati);

// Appends `dati` to the plain file of the user at `percorso`, created with
// mode 0600 when missing, opened without following a link; EKvaError for a
// link, anything else than a file, a file of another user or a failed write.
void AccodaAFileProprio(const QString& percorso, const QByteArray& dati);

// The content of a plain file of the user, opened without following a link;
// EKvaError for a link, anything else than a file or a file of another user.
QByteArray LeggiFileProprio(const QString& percorso);

}   // namespace KvaUtilsFiles
