#pragma once
#include <QString>
#include <QStringList>

// Rules of the main window that need no widget.
namespace Principale {

// True when `testo` equals one element exactly.
bool InElenco(const QString& testo, const QStringList& elenco);

// The parts of a stored-query caption: every part but the last names a
// submenu, nested in order; the last is the entry ("A/B/C" -> A, B, C).
QStringList PercorsoMenu(const QString& caption);

// The key sequence: appends the typed character to the memory of the last
// five (the oldest falls out) and tells whether the five equal `sequenza`.
// "NULL" means no sequence is configured and nothing is remembered; a
// sequence that is not five characters long never matches.
bool AggiungiTasto(QString& ultimiTasti, QChar tasto, const QString& sequenza);

// One tick of the company picture's slide towards the right edge: the new
// left edge, halving the remaining distance; `fermo` when it is within 2 px of
// the target, where it is set exactly.
int PassoLogo(int left, int larghezzaImmagine, int larghezzaFinestra, bool& fermo);

// The program version the background update check is given after login:
// "9.9.9.999" for a build not newer than 1.0.2.000, which is never offered a
// program update.
QString VersionePerControlloAggiornamenti(const QString& versione);

// A Boolean stored as text: "true" or "false" (any letter case), or a number
// (0 false, any other true); anything else gives `predefinito`.
bool TestoBooleano(const QString& testo, bool predefinito);

// Makes `separatore` the decimal separator of every number the program
// formats or reads from now on ("," or "."). False, and nothing changed, for
// any other character.
bool ImpostaSeparatoreDecimale(QChar separatore);

// Text of the status bar's database panel.
QString TestoDatabase(const QString& host, int porta, const QString& database, const QString& versioneDB);

}  // namespace Principale
