/*
 * Builds the attachments frame by name through the window registry and puts it in a dock or a tab
 * page. CreaDock and CreaPagina both make their container first, because it is the parent
 * CreaFrame needs, and delete it again when no frame comes back. A caller therefore gets either a
 * filled container or nothing.
 */
#include "core/allegati/PannelloAllegati.h"
#include "core/RegistroFinestre.h"
#include "core/allegati/TFrameAllegati.h"
#include <QDockWidget>
#include <QMainWindow>
#include <QTabWidget>
#include <QVBoxLayout>

namespace pannelloAllegati {

TFrameAllegati* CreaFrame(QWidget* genitore, const QString& tabellaLink, const QString& campoChiave,
                          const QString& nome) {
    QWidget* creato = registroFinestre().creaFrame(QStringLiteral("TFrameAllegati"), genitore);
    // The registry returns a plain QWidget; qobject_cast turns a null into a null, so an
    // unregistered name ends in the early return below.
    auto* frame = qobject_cast<TFrameAllegati*>(creato);
    if (!frame) return nullptr;
    frame->setObjectName(nome);
    frame->Inizializza(tabellaLink, campoChiave);
    return frame;
}

QDockWidget* CreaDock(QMainWindow* finestra, const QString& nomeDock, const QString& tabellaLink,
                      const QString& campoChiave, TFrameAllegati*& frame) {
    auto* dock = new QDockWidget(QStringLiteral("Allegati"), finestra);
    dock->setObjectName(nomeDock);
    frame = CreaFrame(dock, tabellaLink, campoChiave);
    if (!frame) {
        delete dock;
        return nullptr;
    }
    dock->setWidget(frame);
    finestra->addDockWidget(Qt::RightDockWidgetArea, dock);
    return dock;
}

TFrameAllegati* CreaPagina(QTabWidget* schede, const QString& tabellaLink, const QString& campoChiave) {
    auto* pagina = new QWidget(schede);
    auto* layout = new QVBoxLayout(pagina);
    TFrameAllegati* frame = CreaFrame(pagina, tabellaLink, campoChiave);
    if (!frame) {
        delete pagina;
        return nullptr;
    }
    layout->addWidget(frame);
    // The tab is added only once the frame is in place, so a failure leaves the tabs as they were.
    schede->addTab(pagina, QStringLiteral("Allegati"));
    return frame;
}

}  // namespace pannelloAllegati
