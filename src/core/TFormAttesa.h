#pragma once
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

// The small window that asks the user to wait while a form's long operation
// runs on a worker thread: the message, the animated wait picture when the
// program has it, and "Annulla", which only asks the server to stop the
// statement (the operation then ends with the server's error).
//
// It is application-modal and stays on top: while it shows, no other window
// takes input, so none of them starts work on the one database connection
// the worker holds.
class TFormAttesa : public QWidget {
    Q_OBJECT
public:
    // `annulla` runs on the main thread when "Annulla" is clicked.
    TFormAttesa(const QString& messaggio, std::function<void()> annulla);

    // The wait picture, relative to the working folder.
    static QString PercorsoImmagine();

    QLabel* lblMessaggio;
    QLabel* imgAttesa;   // nullptr without the picture
    QPushButton* btnAnnulla;

private:
    std::function<void()> annulla_;
};
