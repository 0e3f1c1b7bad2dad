#include "core/KvaApplication.h"
#include "core/TMDPrincipale.h"
#include "core/KvaMessageDialog.h"

KvaApplication::KvaApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("Kanvatra One");
}

bool KvaApplication::notify(QObject* destinatario, QEvent* evento) {
    try {
        return QApplication::notify(destinatario, evento);
    } catch (...) {
        if (MDPrincipale)
            MDPrincipale->ApplicationException(std::current_exception());
        else
            KvaMessageDialog::MessaggioDlg("Errore durante l'avvio del programma", 2, 4);
        return false;
    }
}
