#pragma once
#include <QApplication>

// The application object: every exception that leaves an event handler of any
// window ends in the data module's ApplicationException, and the action that
// raised is abandoned; the program goes on.
class KvaApplication : public QApplication {
public:
    KvaApplication(int& argc, char** argv);
    bool notify(QObject* destinatario, QEvent* evento) override;
};
