#include "risorse/persone/StampePersone.h"
#include "core/TMDPrincipale.h"
#include "core/report/KvaReport.h"
#include "risorse/Aree.h"
#include <QFile>

namespace stampePersone {

void impostaLogoEUtente(KvaReport& report, const Connection& db) {
    QByteArray logo;
    if (MDPrincipale) {
        QFile file(MDPrincipale->CartellaImmagini() + QStringLiteral("logo.bmp"));
        if (file.open(QIODevice::ReadOnly)) logo = file.readAll();
    }
    report.ImpostaVariabile(QStringLiteral("LogoAzienda"), logo);
    report.ImpostaVariabile(QStringLiteral("ActualUser"), aree::utenteAttuale(db));
}

}  // namespace stampePersone
