#pragma once
#include <QByteArray>
#include <QString>

class KvaReport;

// The logos the prints show: the files the data module keeps in its images
// folder (CartellaImmagini), written again whenever the company's logos change.
namespace logoReport {

inline const QString FileLogoAzienda = QStringLiteral("logo.bmp");
inline const QString FileLogoEnte = QStringLiteral("logo_ente.bmp");
inline const QString VariabileLogoAzienda = QStringLiteral("LogoAzienda");
inline const QString VariabileLogoEnte = QStringLiteral("LogoEnte");

// The bytes of `file` in the images folder; empty without the data module or the file.
QByteArray LeggiLogo(const QString& file = FileLogoAzienda);

// The variable `variabile` holds the bytes of `file` (empty without it). A
// variable, not a picture override: the print routine loads the template
// again, which drops the overrides but keeps datasets and variables.
void ImpostaVariabileLogo(KvaReport& report, const QString& variabile = VariabileLogoAzienda,
                          const QString& file = FileLogoAzienda);

// The template's picture `oggetto` shows `file` when the template has that
// object and the file is a picture; otherwise the template's own stays.
void ImpostaImmagineLogo(KvaReport& report, const QString& oggetto, const QString& file = FileLogoAzienda);

// The documents' two logos in the variables LogoAzienda (the company's) and
// LogoEnte (the certifying body's), which their pictures show.
void ImpostaLoghiDocumento(KvaReport& report);

}  // namespace logoReport
