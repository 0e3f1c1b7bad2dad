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

// --- E-mail (shared_units/Email.h holds the mail layer) ---

// Hands a message to the mail system. `metodo` -1 takes the installation's
// "Email Method"; 0 (and 2) opens it in the desktop mail client, which always
// shows its compose window; 1 sends it through the configured SMTP server.
// `allegati` are paths separated by ";". Blank addresses and an empty message
// raise EKvaError with the text for the user; an unknown method is only
// shown and sends nothing.
void SendMail(const QString& nomeDestinatario, const QString& indirizzoDestinatario, const QString& nomeMittente,
              const QString& indirizzoMittente, const QString& oggetto, const QString& testo,
              const QString& allegati, bool mostraDialogo, int metodo, const QString& copiaConoscenza);

}   // namespace KvaUtils
