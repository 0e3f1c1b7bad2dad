// Kanvatra One: start-up. The exception log comes first, so that whatever
// the later steps raise is recorded; then, in this order, the data module
// (Kanvatra.INI, the connection, not yet open), the main window, the progress
// window, the update module and the printer-driver list. The dialogs that
// later subsystems create at start-up come with their registration functions,
// called below before the main window is shown. The main window logs in when
// it first appears; closing it ends the program.
#include "core/KvaApplication.h"
#include "core/RegistroFinestre.h"
#include "core/forms/TFormDriverStampaDisponibili.h"
#include "core/forms/TFormPrincipale.h"
#include "core/forms/TFormProgress.h"
#include "core/TMDKanvatraUpdate.h"
#include "core/TMDPrincipale.h"
#include "production/RegistrazioniProduzione.h"
#include "masterdata/RegistrazioniAnagrafiche.h"
#include "risorse/RegistrazioniRisorse.h"
#include "stock/RegistrazioniStock.h"
#include "sales/RegistrazioniVendite.h"
#include "shipping/RegistrazioniSpedizioni.h"
#include "invoicing/RegistrazioniFatturazione.h"
#include "shared_units/ExceptLog.h"

int main(int argc, char** argv) {
    ExceptLog::InitExceptLog();
    KvaApplication app(argc, argv);

    auto* dataModule = new TMDPrincipale(&app);
    MDPrincipale = dataModule;
    TFormPrincipale principale;
    TFormProgress progress;
    FormProgress = &progress;
    auto* aggiornamenti = new TMDKanvatraUpdate(&app);
    MDKanvatraUpdate = aggiornamenti;
    TFormDriverStampaDisponibili driverStampa;
    FormDriverStampaDisponibili = &driverStampa;

    // Every subsystem offers its windows here; the menu shows an entry once
    // its window is registered.
    registraFinestreCore();
    registraFinestreAnagrafiche();
    registraFinestreRisorse();
    registraFinestreProduzione();
    registraFinestreStock();
    registraFinestreVendite();
    registraFinestreSpedizioni();
    registraFinestreFatturazione();

    // Other windows may still be open (the article window belongs to the
    // application): the program ends with the main window all the same.
    QObject::connect(&principale, &TFormPrincipale::finestraChiusa, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    principale.show();
    return app.exec();
}
