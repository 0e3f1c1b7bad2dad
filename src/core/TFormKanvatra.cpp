#include "core/TFormKanvatra.h"
#include "core/Diritti.h"
#include "core/TMDPrincipale.h"
#include "db/Errors.h"
#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QWidget>

TFormKanvatra::TFormKanvatra(QWidget* owner) : QMainWindow(owner, Qt::Window) {}

void TFormKanvatra::RegistraComponente(QObject* componente, const QString& gruppoFunzionale,
                                       const QString& descrizione) {
    componenti_.append(TmanagedObject{componente, gruppoFunzionale, descrizione});
}

void TFormKanvatra::ApplicaDiritti() {
    if (!MDPrincipale) throw EKvaError("Modulo dati non disponibile");
    const QSet<QString> concessi = diritti::ComponentiConcessi(MDPrincipale->DB2, MDPrincipale->UtenteConnesso,
                                                              NomeForm(), MDPrincipale->IsSuperUser());
    for (const TmanagedObject& m : componenti_) {
        if (!m.Componente) continue;
        if (diritti::Concesso(concessi, m.Componente->objectName()))
            AbilitaComponente(m.Componente, true);
        else
            MostraComponente(m.Componente, false);
    }
}

void TFormKanvatra::AbilitaComponente(QObject* componente, bool abilita) {
    if (auto* w = qobject_cast<QWidget*>(componente)) w->setEnabled(abilita);
}

void TFormKanvatra::MostraComponente(QObject* componente, bool visibile) {
    if (auto* a = qobject_cast<QAction*>(componente))
        impostaVisibilitaVoce(a, visibile);
    else if (auto* w = qobject_cast<QWidget*>(componente))
        w->setVisible(visibile);
}

void TFormKanvatra::impostaVisibilitaVoce(QAction* voce, bool visibile) {
    // A hidden QAction is disabled too: no shortcut reaches it.
    voce->setVisible(visibile);
}

bool TFormKanvatra::ShiftPremuto() {
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

void TFormKanvatra::StampaReport(KvaReport* /*report*/, const QString& NomeReport, bool /*MostraPagina2*/,
                                 bool /*StampaDiretta*/) {
    // The report engine fills this in: lookup by name without extension
    // (local, custom, standard), second page, print, preview or design.
    throw EKvaError("Stampa non ancora disponibile: report \"" + QFileInfo(NomeReport).completeBaseName() + "\"");
}
