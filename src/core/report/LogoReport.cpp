/*
 * Reads logo files from the data module's images folder and hands them to a report, either as
 * bytes in a variable or as a decoded picture put over a named object.
 */
#include "core/report/LogoReport.h"
#include "core/TMDPrincipale.h"
#include "core/report/KvaReport.h"
#include <QFile>
#include <QImage>

namespace logoReport {

// A missing data module, or a file that cannot be opened, gives empty bytes rather than an error.
QByteArray LeggiLogo(const QString& file) {
    if (!MDPrincipale) return {};
    QFile logo(MDPrincipale->CartellaImmagini() + file);
    return logo.open(QIODevice::ReadOnly) ? logo.readAll() : QByteArray();
}

void ImpostaVariabileLogo(KvaReport& report, const QString& variabile, const QString& file) {
    report.ImpostaVariabile(variabile, LeggiLogo(file));
}

void ImpostaImmagineLogo(KvaReport& report, const QString& oggetto, const QString& file) {
    if (!report.EsisteOggetto(oggetto)) return;
    const QImage logo = QImage::fromData(LeggiLogo(file));
    // Bytes that do not decode, including none at all, set no override.
    if (!logo.isNull()) report.ImpostaImmagineOggetto(oggetto, logo);
}

void ImpostaLoghiDocumento(KvaReport& report) {
    ImpostaVariabileLogo(report);
    ImpostaVariabileLogo(report, VariabileLogoEnte, FileLogoEnte);
}

}  // namespace logoReport
