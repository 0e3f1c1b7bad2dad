#pragma once
#include <QApplication>

class QFileDialog;

// The application object: every exception that leaves an event handler of any
// window ends in the data module's ApplicationException, and the action that
// raised is abandoned; the program goes on.
//
// It also fixes what the whole process shares, before anything reads it: the
// local time is the database session's zone (Connection::FusoOrarioSessione),
// whatever the machine's zone, so a date typed or shown in any window is the
// wall time the server stores; dates and numbers follow the Italian locale,
// and Qt's own dialogs speak Italian when Qt's translations are installed.
// Every window it shows is fitted to the screen (schermo::adattaFinestra),
// and no tab bar or combo box widens its window past the screen (tabs scroll,
// a combo asks for room for a few characters), and Qt's date editors take a
// date typed whole (KvaEditData::digitazioneIntera).
class KvaApplication : public QApplication {
public:
    KvaApplication(int& argc, char** argv);
    bool notify(QObject* destinatario, QEvent* evento) override;

    // The program's file dialogs are Qt's own, whose list dates the files in
    // Italian, months by name and four-digit years ("25 dic 2026 10:30"):
    // left to itself it writes them in the machine's language.
    static void impostaDialogoFile(QFileDialog& dialogo);
};
