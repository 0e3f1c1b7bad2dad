#pragma once
#include "core/TFormGestione.h"

class QEventLoop;

// A management form used as a chooser: Esegui shows it application-modal,
// shows the registry's focused record and waits until the form closes. The
// answer is KvaMessageDialog::EsitoOk when the form set it before closing,
// EsitoNo when it was left in any other way.
class TFormGestioneModale : public TFormGestione {
    Q_OBJECT
public:
    int Esegui();
    int Esito() const { return esito_; }

protected:
    explicit TFormGestioneModale(QWidget* owner);
    void closeEvent(QCloseEvent* evento) override;

    int esito_;

private:
    QEventLoop* attesa_ = nullptr;
};
