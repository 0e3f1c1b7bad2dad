#pragma once
#include <QObject>
#include <functional>

class Connection;
class QTimer;
class QWidget;

// The rest of a list read on the next turn of the event loop, after its first
// page is shown. Never inside a unit of work on the connection (a save that
// lets the event loop run): the list would show rows not yet committed and a
// failing statement would abort the save. While a transaction is open, or a
// worker holds the connection, it waits `AttesaTransazioneMs` and tries again.
class LetturaDifferita : public QObject {
public:
    static constexpr int AttesaTransazioneMs = 100;

    // `connessione` may answer null (then nothing is waited for).
    LetturaDifferita(std::function<Connection*()> connessione, std::function<void()> leggi, QObject* parent);

    // Draws the first rows of `righe` now when some of them are in sight
    // (only that widget, never a view behind another tab), then schedules the
    // read.
    void avvia(QWidget* righe);
    void ferma();

private:
    void scaduto();

    std::function<Connection*()> connessione_;
    std::function<void()> leggi_;
    QTimer* timer_;
};
