/*
 * Sets the two variables shared by the people prints: the logo first, then the user's text derived
 * from the connection.
 */
#include "risorse/persone/StampePersone.h"
#include "core/report/KvaReport.h"
#include "core/report/LogoReport.h"
#include "risorse/Aree.h"

namespace stampePersone {

void impostaLogoEUtente(KvaReport& report, const Connection& db) {
    logoReport::ImpostaVariabileLogo(report);
    report.ImpostaVariabile(QStringLiteral("ActualUser"), aree::utenteAttuale(db));
}

}  // namespace stampePersone
