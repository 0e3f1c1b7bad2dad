#pragma once
#include "core/report/ImpaginazioneReport.h"
#include <memory>

class QPainter;

// Painting of prepared sheets. The painter's unit is the millimetre, with the
// origin at the sheet's top-left corner.
namespace disegnoreport {

void disegnaPagina(QPainter& painter, const impaginazione::PaginaPreparata& pagina);

class Pittore;

// The sheets of one job painted one after another on one painter (and its
// device): the fonts, metrics, text widths and shaped texts met on a sheet
// serve the next. On a PDF the texts of a sheet are written as glyph runs,
// one per font and colour between other drawing, each glyph where drawing
// its text would have put it.
class DisegnoFogli {
public:
    explicit DisegnoFogli(QPainter& painter);
    ~DisegnoFogli();
    DisegnoFogli(const DisegnoFogli&) = delete;
    DisegnoFogli& operator=(const DisegnoFogli&) = delete;

    void disegna(const impaginazione::PaginaPreparata& pagina);

private:
    QPainter& painter_;
    std::unique_ptr<Pittore> pittore_;
};

// Encodes barcode data ("code39", "code128", "ean13", "qr"); EKvaError with
// the reason when the symbology cannot encode it.
std::shared_ptr<const impaginazione::GeometriaCodice> codificaCodice(const QString& simbologia, const QString& dati,
                                                                     bool mostraTesto);

}  // namespace disegnoreport
