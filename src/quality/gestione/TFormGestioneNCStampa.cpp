// The toolbar's "&Stampa" menu of the report window; the prints themselves
// are in stampeNC::.
#include "core/TMDPrincipale.h"
#include "quality/gestione/TFormGestioneNC.h"
#include "quality/stampe/StampeNC.h"
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

// Hangs the menu on a toolbar action placed just before actAnnulla. The form is the parent of both
// the menu and that action, so Qt deletes them with it.
void TFormGestioneNC::creaMenuStampa() {
    // The standard print button gives way to the menu.
    nascondiStampa();
    menuStampaNC = new QMenu(this);
    menuStampaNC->setObjectName("menuStampaNC");
    actStampaNC = new QAction("&Stampa", this);
    actStampaNC->setObjectName("actStampaNC");
    actStampaNC->setMenu(menuStampaNC);
    barraGestione->insertAction(actAnnulla, actStampaNC);
    // The toolbar makes the button when the action is inserted, so it can be looked up only after
    // insertAction. InstantPopup opens the menu at the first click instead of triggering the
    // action.
    if (auto* pulsante = qobject_cast<QToolButton*>(barraGestione->widgetForAction(actStampaNC)))
        pulsante->setPopupMode(QToolButton::InstantPopup);
    using Stampa = void (*)(QWidget*, Connection&, const stampeNC::DatiStampa&);
    // Adds one entry and ties it to its print. The inner lambdas copy the function pointer,
    // because voce's arguments no longer exist when the entry is clicked.
    auto voce = [this](const char* nome, const QString& testo, Stampa stampa) {
        QAction* a = menuStampaNC->addAction(testo);
        a->setObjectName(nome);
        if (stampa)
            connect(a, &QAction::triggered, this, [this, stampa] {
                eseguiProtetto([this, stampa] {
                    // The prints read the stored report.
                    if (!ModificheApplicate()) return;
                    // DatiStampa runs at the click and after the check above, so the print gets
                    // the ids and names the form holds then, not those of when the menu was built.
                    stampa(this, ConnessionePrincipale(), DatiStampa());
                });
            });
        return a;
    };
    actRapportoNC = voce("actRapportoNC", "Rapporto NC", &stampeNC::StampaRapportoNC);
    actDisposizioniNC = voce("actDisposizioniNC", "Disposizioni NC", nullptr);
    actBolleDisposizioni = voce("actBolleDisposizioni", "Bolle di Lavoro Disposizioni", &stampeNC::StampaBolleDisposizioni);
    actDatiNC = voce("actDatiNC", "Dati Singla NC", &stampeNC::StampaDatiNC);
    actLetteraNC = voce("actLetteraNC", "Lettera NC", &stampeNC::StampaLetteraNC);
    actNewItem = voce("actNewItem", "New Item", nullptr);
}

stampeNC::DatiStampa TFormGestioneNC::DatiStampa() const {
    stampeNC::DatiStampa dati;
    // A report still carrying the provisional id goes to the prints as 0; another id passes
    // unchanged.
    dati.idRnc = idRnc_ == gestioneNC::RapportoProvvisorio ? 0 : idRnc_;
    dati.idNcRilevata = Campo(idNcRilevataCorrente()).asInteger();
    dati.rilevazione = labelRilevatore->text();
    dati.responsabileDisposizioni = labelRespDisposizioni->text();
    dati.responsabileValutazioni = labelRespValutazioni->text();
    return dati;
}
