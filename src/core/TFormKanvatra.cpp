/*
 * Gives the business windows their shared rights handling, report entry point and first-show
 * sizing. Registration only appends to componenti_; ApplicaDiritti later walks that list against
 * the granted names, so a component registered after the call keeps its state until the next one.
 * Hiding goes through MostraComponente, which sends actions to the overridable
 * impostaVisibilitaVoce and widgets to mostraControllo, where tab pages take a path of their own.
 */
#include "core/TFormKanvatra.h"
#include "core/Diritti.h"
#include "core/TMDPrincipale.h"
#include "core/report/StampaReport.h"
#include "db/Errors.h"
#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>
#include <QWidget>

TFormKanvatra::TFormKanvatra(QWidget* owner) : QMainWindow(owner, Qt::Window) {}

void TFormKanvatra::RegistraComponente(QObject* componente, const QString& gruppoFunzionale,
                                       const QString& descrizione) {
    componenti_.append(TmanagedObject{componente, gruppoFunzionale, descrizione, {}});
}

void TFormKanvatra::RegistraComponente(const QString& codice, QObject* componente, const QString& gruppoFunzionale,
                                       const QString& descrizione) {
    componenti_.append(TmanagedObject{componente, gruppoFunzionale, descrizione, codice});
}

void TFormKanvatra::ApplicaDiritti() {
    // The connection and the account both come from the data module, so its absence stops the call
    // before a component is touched.
    if (!MDPrincipale) throw EKvaError("Modulo dati non disponibile");
    const QSet<QString> concessi = diritti::ComponentiConcessi(MDPrincipale->DB2, MDPrincipale->UtenteConnesso,
                                                              NomeForm(), MDPrincipale->IsSuperUser());
    for (const TmanagedObject& m : componenti_) {
        // The QPointer becomes null once its object is destroyed; the entry stays in the list and
        // is skipped.
        if (!m.Componente) continue;
        // objectName is read here, not at registration, so it must be set by now. A grant only
        // enables a control; showing one hidden earlier takes MostraComponente.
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
        mostraControllo(w, visibile);
}

void TFormKanvatra::mostraControllo(QWidget* controllo, bool visibile) {
    // A page of a tab widget is shown by its tab: hiding the page alone leaves
    // the tab, and choosing the tab shows the page again. A hidden tab is also
    // disabled, since the tab bar's keyboard navigation still reaches hidden tabs.
    if (QTabWidget* schede = schedeDiPagina(controllo)) {
        const int indice = schede->indexOf(controllo);
        schede->setTabEnabled(indice, visibile);
        schede->setTabVisible(indice, visibile);
        return;
    }
    controllo->setVisible(visibile);
}

QTabWidget* TFormKanvatra::schedeDiPagina(QWidget* controllo) {
    // The pages of a QTabWidget sit in its inner stack.
    QWidget* pila = controllo->parentWidget();
    auto* schede = pila ? qobject_cast<QTabWidget*>(pila->parentWidget()) : nullptr;
    // The grandparent test alone isn't enough: a button placed on the tab bar also has the tab
    // widget two levels up, but indexOf gives -1 for it.
    return schede && schede->indexOf(controllo) >= 0 ? schede : nullptr;
}

void TFormKanvatra::impostaVisibilitaVoce(QAction* voce, bool visibile) {
    // A hidden QAction is disabled too: no shortcut reaches it.
    voce->setVisible(visibile);
}

namespace {
std::optional<bool> shiftSimulato;
}

bool TFormKanvatra::ShiftPremuto() {
    // Tests whether a value is present, not the value itself: a simulated false also overrides the
    // keyboard.
    if (shiftSimulato) return *shiftSimulato;
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

void TFormKanvatra::SimulaShift(std::optional<bool> premuto) { shiftSimulato = premuto; }

void TFormKanvatra::StampaReport(KvaReport* report, const QString& NomeReport, bool MostraPagina2,
                                 bool StampaDiretta) {
    if (!report) throw EKvaError("Nessun report da stampare: \"" + NomeReport + "\"");
    stampaReport::StampaOProgetta(*report, NomeReport, MostraPagina2, StampaDiretta,
                                  stampaReport::ErroreStampaDiretta::AlChiamante, this);
}

bool TFormKanvatra::dimensionaAllaPrimaApertura(double quota) { return dimensionaAllaPrimaApertura(quota, quota); }

bool TFormKanvatra::dimensionaAllaPrimaApertura(double quotaLarghezza, double quotaAltezza) {
    if (dimensionata_) return false;
    // Set even when no screen is found, so only the first call returns true. Sizes are truncated:
    // a 1366x728 area at 0.75 gives 1024x546.
    dimensionata_ = true;
    if (const QScreen* schermo = screen()) {
        const QSize area = schermo->availableGeometry().size();
        resize(int(area.width() * quotaLarghezza), int(area.height() * quotaAltezza));
    }
    return true;
}
