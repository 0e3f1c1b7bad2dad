#include "core/PasswordSmtp.h"
#include "core/Portachiavi.h"
#include "shared_units/Email.h"
#include <QEventLoop>
#include <QTimer>

namespace passwordSmtp {

namespace {
constexpr int AttesaPortachiaviSmtpMs = 3000;
}

void Salva(const QString& utente, const QString& server, const QString& password) {
    const QString chiave = posta::ChiavePasswordSmtp(utente, server);
    if (password.isEmpty()) portachiavi().cancella(chiave);
    else portachiavi().scrivi(chiave, password);
}

QString Leggi(const QString& utente, const QString& server) {
    QString trovata;
    bool risposto = false;
    QEventLoop attesa;
    // The keyring answers on the main thread, later or at once; once this
    // returns, `contesto` is gone and a late answer reaches nobody.
    QObject contesto;
    portachiavi().leggi(posta::ChiavePasswordSmtp(utente, server), &contesto, [&](const QString& segreto) {
        trovata = segreto;
        risposto = true;
        attesa.quit();
    });
    if (!risposto) {
        QTimer::singleShot(AttesaPortachiaviSmtpMs, &attesa, &QEventLoop::quit);
        attesa.exec();
    }
    return trovata;
}

}  // namespace passwordSmtp
