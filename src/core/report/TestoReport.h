#pragma once
#include "core/report/ModelloReport.h"
#include <QFont>
#include <QHash>
#include <QRectF>
#include <QString>
#include <map>
#include <memory>
#include <vector>

class QPainter;
class QPaintDevice;

// Texts that grow with their content: laid out in lines once, when the
// sheets are prepared, so every output draws the lines the layout measured
// and a text can be split between two sheets at a line boundary.
namespace testoreport {

struct RigaTesto {
    int inizio = 0, fine = 0;   // characters of the text the line shows
    double x = 0;               // mm from the box's left edge (alignment)
    double base = 0;            // baseline, mm from the box's top
    double fondo = 0;           // bottom of the line, mm from the box's top
};

struct TestoDisposto {
    std::vector<RigaTesto> righe;
    double altezza = 0;   // mm the lines take
};

// The object's font at `altezzaUnita` units of the device (the painter's
// unit): the letter spacing keeps "fi" and "fl" apart so a PDF reads back
// the text written.
QFont fontAltezza(QFont font, double altezzaUnita, const QPaintDevice* device);
QFont fontOggetto(const modelloreport::Oggetto& oggetto, double unitaPerMm, const QPaintDevice* device);

// The text (plain, or HTML when the object says so) in lines `larghezza` mm wide.
TestoDisposto disponi(const modelloreport::Oggetto& oggetto, const QString& testo, double larghezza);

// The texts of one layout, each laid out once: the measuring pass and the
// writing pass meet the same texts, and every text of an object takes the
// object's font, made once. The template must outlive it.
class Disposizioni {
public:
    std::shared_ptr<const TestoDisposto> disponi(const modelloreport::Oggetto& oggetto, const QString& testo,
                                                 double larghezza);

private:
    struct Casella {
        QFont font;
        QHash<QString, std::shared_ptr<const TestoDisposto>> testi;
    };
    std::map<std::pair<const modelloreport::Oggetto*, double>, Casella> caselle_;
};

// Lines [da, a) of a laid-out text as a text of their own: the characters
// they show, or for HTML the fragment with its formatting.
QString porzione(const modelloreport::Oggetto& oggetto, const QString& testo, const TestoDisposto& disposto,
                 size_t da, size_t a);

// Draws laid-out lines (plain text, in `font`: the object's at the painter's
// unit) or the HTML text in `rettangolo`, given in the painter's unit of a
// tenth of a millimetre.
void disegna(QPainter& painter, const modelloreport::Oggetto& oggetto, const QString& testo,
             const TestoDisposto* disposto, const QRectF& rettangolo, const QFont& font);

}  // namespace testoreport
