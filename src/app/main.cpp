// Kanvatra One: start-up. The application object comes first: it fixes the
// process's time zone and language before anything reads them, and names the
// program, whose private folder holds the exception log, opened next so that
// whatever the later steps raise is recorded; then, in this
// order, the data module (Kanvatra.INI, the connection, not yet open), the
// main window, the progress window, the update module and the printer-driver
// list. The dialogs that later subsystems create at start-up come with their
// registration functions, called below before the main window is shown. The
// main window logs in when it first appears; closing it ends the program.
#include "app/RegistrazioniProgramma.h"
#include "core/KvaApplication.h"
#include "core/forms/TFormDriverStampaDisponibili.h"
#include "core/forms/TFormPrincipale.h"
#include "core/forms/TFormProgress.h"
#include "core/TMDKanvatraUpdate.h"
#include "core/TMDPrincipale.h"
#include "shared_units/ExceptLog.h"

int main(int argc, char** argv) {
    KvaApplication app(argc, argv);
    ExceptLog::InitExceptLog();

    auto* dataModule = new TMDPrincipale(&app);
    MDPrincipale = dataModule;
    TFormPrincipale principale;
    TFormProgress progress;
    FormProgress = &progress;
    auto* aggiornamenti = new TMDKanvatraUpdate(&app);
    MDKanvatraUpdate = aggiornamenti;
    TFormDriverStampaDisponibili driverStampa;
    FormDriverStampaDisponibili = &driverStampa;

    registraFinestreProgramma();

    // Other windows may still be open (the article window belongs to the
    // application): the program ends with the main window all the same.
    QObject::connect(&principale, &TFormPrincipale::finestraChiusa, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    principale.show();
    return app.exec();
}
