/*
 * Runs a management form as a blocking call: Esegui waits in a local event loop, and an accepted
 * close ends it so that esito_ can be returned.
 */
#include "core/TFormGestioneModale.h"
#include "core/KvaMessageDialog.h"
#include <QCloseEvent>
#include <QEventLoop>

TFormGestioneModale::TFormGestioneModale(QWidget* owner) : TFormGestione(owner), esito_(KvaMessageDialog::EsitoNo) {}

int TFormGestioneModale::Esegui() {
    esito_ = KvaMessageDialog::EsitoNo;
    setWindowModality(Qt::ApplicationModal);
    show();
    ApriDaRegistro();
    QEventLoop attesa;
    attesa_ = &attesa;
    // If ApriDaRegistro already left the form hidden, no later close would end the loop.
    if (isVisible()) attesa.exec();
    attesa_ = nullptr;
    return esito_;
}

void TFormGestioneModale::closeEvent(QCloseEvent* evento) {
    TFormGestione::closeEvent(evento);
    if (evento->isAccepted() && attesa_) attesa_->quit();
}
