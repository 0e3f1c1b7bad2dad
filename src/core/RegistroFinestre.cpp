/*
 * Keeps tables from names to factories and opens windows through them. apri checks the entry and
 * the single-instance rule, has crea build the window, records it in istanze_ and then shows it as
 * the opening mode asks. istanze_ holds weak pointers, so the registry never owns a window; aperte
 * reads them together with the application's top-level widgets, and the single-instance rule rests
 * on its answer.
 */
#include "core/RegistroFinestre.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include <QApplication>
#include <QDebug>
#include <QDialog>
#include <QMetaObject>

const QString RegistroFinestre::MessaggioFormAperta = QStringLiteral("Attenzione!\rForm già aperta");

void RegistroFinestre::registraFinestra(const QString& classe, Fabbrica fabbrica, Apertura apertura) {
    // Predefinita is stored as S, so that an entry names a real mode when apri falls back on it.
    finestre_.insert(classe, Finestra{std::move(fabbrica), apertura == Apertura::Predefinita ? Apertura::S : apertura});
}

void RegistroFinestre::impostaIstanzaUnica(const QString& classe, const QString& messaggio) {
    istanzaUnica_.insert(classe, messaggio);
}

bool RegistroFinestre::haFinestra(const QString& classe) const {
    const auto it = finestre_.constFind(classe);
    // An entry with an empty factory counts as not registered, which keeps crea from calling an
    // empty std::function, an exception.
    return it != finestre_.constEnd() && bool(it->fabbrica);
}

QStringList RegistroFinestre::finestre() const {
    QStringList nomi;
    for (auto it = finestre_.cbegin(); it != finestre_.cend(); ++it)
        if (it->fabbrica) nomi << it.key();
    // QHash has no defined order, hence the sort.
    nomi.sort();
    return nomi;
}

QWidget* RegistroFinestre::crea(const QString& classe, QWidget* owner) const {
    if (!haFinestra(classe)) return nullptr;
    QWidget* w = finestre_.value(classe).fabbrica(owner);
    // A window owned by another one is still a window of its own, not a child
    // widget drawn inside its owner.
    if (w && !w->isWindow()) w->setWindowFlag(Qt::Window, true);
    return w;
}

QList<QWidget*> RegistroFinestre::aperte(const QString& classe) const {
    QList<QWidget*> risultato;
    for (const QPointer<QWidget>& p : istanze_.value(classe))
        if (p && p->isVisible()) risultato << p.data();
    // Also a window of that class its own subsystem opened without the registry.
    const QByteArray nomeClasse = classe.toUtf8();
    // Compares the exact class name, so a subclass is not found here; one made by a registered
    // factory is found through istanze_ above. The contains check keeps a window that both loops
    // meet from being listed twice.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && nomeClasse == w->metaObject()->className() && !risultato.contains(w)) risultato << w;
    return risultato;
}

QWidget* RegistroFinestre::apri(const QString& classe, QWidget* owner, Apertura apertura) {
    if (!haFinestra(classe)) return nullptr;
    // A copy, so the mode read here stays valid even if the factory changes the registrations
    // while it runs.
    const Finestra voce = finestre_.value(classe);
    if (istanzaUnica(classe) && !aperte(classe).isEmpty()) {
        KvaMessageDialog::MessaggioDlg(istanzaUnica_.value(classe), KvaMessageDialog::TipoErrore,
                                       KvaMessageDialog::Ok);
        return nullptr;
    }
    QWidget* w = crea(classe, owner);
    if (!w) return nullptr;

    // Taken only after crea: a factory that opens another window adds to istanze_, which could
    // invalidate an earlier reference. Destroyed windows have become null pointers and are dropped
    // here, so the list does not grow with each opening.
    auto& istanze = istanze_[classe];
    istanze.removeAll(QPointer<QWidget>());
    istanze.append(QPointer<QWidget>(w));

    switch (apertura == Apertura::Predefinita ? voce.apertura : apertura) {
    case Apertura::A:
        w->show();
        // Windows without the method are simply shown. The direct call finishes loading before
        // apri returns.
        if (w->metaObject()->indexOfMethod("ApriDaRegistro()") >= 0)
            QMetaObject::invokeMethod(w, "ApriDaRegistro", Qt::DirectConnection);
        break;
    case Apertura::B:
    case Apertura::S:
    case Apertura::Predefinita:
        if (!w->isVisible()) w->show();
        break;
    case Apertura::M:
        // Under a scripted test run nothing may wait for a user.
        if (auto* d = qobject_cast<QDialog*>(w); d && !risposte().attiva()) {
            // exec holds apri until the dialog closes; the other branch returns with the window
            // still open.
            d->exec();
        } else {
            w->setWindowModality(Qt::ApplicationModal);
            w->show();
        }
        break;
    case Apertura::X:
        break;
    }
    return w;
}

void RegistroFinestre::registraFrame(const QString& nome, FabbricaFrame fabbrica) {
    frame_.insert(nome, std::move(fabbrica));
}

bool RegistroFinestre::haFrame(const QString& nome) const {
    const auto it = frame_.constFind(nome);
    return it != frame_.constEnd() && bool(*it);
}

QWidget* RegistroFinestre::creaFrame(const QString& nome, QWidget* parent) const {
    return haFrame(nome) ? frame_.value(nome)(parent) : nullptr;
}

// Windows already open stay open, and aperte can still find them by class name. The
// single-instance rule goes too and must be set again if the name is registered anew.
void RegistroFinestre::rimuovi(const QString& nome) {
    finestre_.remove(nome);
    istanzaUnica_.remove(nome);
    frame_.remove(nome);
    servizi_.remove(nome);
    istanze_.remove(nome);
}

void RegistroFinestre::azzera() {
    finestre_.clear();
    istanzaUnica_.clear();
    frame_.clear();
    servizi_.clear();
    istanze_.clear();
}

// Reached from servizio when the stored std::function has a different type; the match is exact, so
// void(QString) and void(const QString&) differ.
void RegistroFinestre::segnalaFirmaErrata(const QString& nome) {
    qWarning().noquote() << "Servizio" << nome << "registrato con un'altra firma";
}

RegistroFinestre& registroFinestre() {
    static RegistroFinestre istanza;
    return istanza;
}
