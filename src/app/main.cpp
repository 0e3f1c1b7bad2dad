// Kanvatra One: start-up. The exception log comes first, so that whatever
// the later steps raise is recorded; then the data module (Kanvatra.INI, the
// connection, not yet open) and the main window, which logs in when shown.
#include "core/KvaApplication.h"
#include "core/TFormPrincipale.h"
#include "core/TMDPrincipale.h"
#include "shared_units/ExceptLog.h"

int main(int argc, char** argv) {
    ExceptLog::InitExceptLog();
    KvaApplication app(argc, argv);

    auto* dataModule = new TMDPrincipale(&app);
    MDPrincipale = dataModule;
    TFormPrincipale principale;
    principale.show();
    return app.exec();
}
