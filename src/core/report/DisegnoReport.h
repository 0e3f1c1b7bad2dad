#pragma once
#include "core/report/ImpaginazioneReport.h"
#include <memory>

class QPainter;

// Painting of prepared sheets. The painter's unit is the millimetre, with the
// origin at the sheet's top-left corner.
namespace disegnoreport {

void disegnaPagina(QPainter& painter, const impaginazione::PaginaPreparata& pagina);

// Encodes barcode data ("code39", "code128", "ean13", "qr"); EKvaError with
// the reason when the symbology cannot encode it.
std::shared_ptr<const impaginazione::GeometriaCodice> codificaCodice(const QString& simbologia, const QString& dati,
                                                                     bool mostraTesto);

}  // namespace disegnoreport
