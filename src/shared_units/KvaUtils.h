#pragma once
#include "db/KvaUtilsPuri.h"
#include <QByteArray>
#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

class QIODevice;
class QWidget;

// Stateless helpers every part of the program calls; the text, number and
// date helpers are in db/KvaUtilsPuri.h, which this header includes.
namespace KvaUtils {

// --- Process and windows ---

// Executables on Linux carry no version resource: this is the program version
// the build was made with (four numbers joined by ".").
QString GetExeVersion();

// The temporary folder, ending with "/".
QString GetTempDirectory();

// True when a running process is called `nomeEseguibile` (letter case ignored):
// its name, the file name or full path of its executable, or its argv[0] as
// given or as a file name. False when /proc cannot be read.
bool IsProcessRunning(const QString& nomeEseguibile);

// The application's windows (popups and tooltips left out), in the order Qt
// lists its top-level widgets: it is not the order they were created in.
// The name of a window is its objectName.
QWidget* FindOpenFormByName(const QString& nome);
// Names of the windows that have one, then "No Name Forms:<n>" when n > 0
// windows have none.
QStringList ListOpenFormNames();

}   // namespace KvaUtils
