#pragma once
#include "core/TMDKanvatraUpdate.h"
#include <QDialog>

class QLabel;
class QPushButton;

// The manual update check: a small borderless window that says the check is
// running and, once the server has answered, hands the answers to the
// standard comparison, or says at once that the server could not be asked.
// It always sends the real program version.
class TFormControlloAggiornamenti : public QDialog {
    Q_OBJECT
public:
    explicit TFormControlloAggiornamenti(QWidget* owner = nullptr);

    // Starts the check and shows the window.
    void Avvia();
    // The answers of the check: status, a second to read it, window closed,
    // then the standard comparison. A window closed by "ANNULLA" first asks
    // nothing.
    void RispostaControllo(const RispostaControlloAggiornamenti& risposta);
    // The server could not be asked: the status says so and why, and the
    // window stays until "ANNULLA".
    void ControlloFallito(const QString& errore);

    QString Stato() const;

private:
    QLabel* lblStato_;
    QPushButton* btnAggiorna_;
    QPushButton* btnAnnulla_;
};
