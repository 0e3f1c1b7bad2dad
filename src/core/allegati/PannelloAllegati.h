#pragma once
#include <QString>

class QDockWidget;
class QMainWindow;
class QTabWidget;
class QWidget;
class TFrameAllegati;

// Where management windows put the attachments frame. The frame comes from
// the window registry ("TFrameAllegati"): while it is not registered there is
// no frame, and no dock or page to hold it.
namespace pannelloAllegati {

// The frame as a child of `genitore`, named `nome` and set on the host's link
// table and key column; nullptr while unregistered.
TFrameAllegati* CreaFrame(QWidget* genitore, const QString& tabellaLink, const QString& campoChiave,
                          const QString& nome = QStringLiteral("frameAllegati"));

// The dock "Allegati" (objectName `nomeDock`) at the right of `finestra`
// holding the frame, which goes into `frame`; nullptr (and no frame) while unregistered.
QDockWidget* CreaDock(QMainWindow* finestra, const QString& nomeDock, const QString& tabellaLink,
                      const QString& campoChiave, TFrameAllegati*& frame);

// The last page "Allegati" of `schede` holding the frame; the frame, or
// nullptr (and no page) while unregistered.
TFrameAllegati* CreaPagina(QTabWidget* schede, const QString& tabellaLink, const QString& campoChiave);

}  // namespace pannelloAllegati
