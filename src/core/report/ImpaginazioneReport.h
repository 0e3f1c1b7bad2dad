#pragma once
#include "core/report/ModelloReport.h"
#include "core/report/TestoReport.h"
#include <QHash>
#include <QImage>
#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

class RowSet;

// The layout: a template fed with datasets and variables becomes prepared
// sheets, each a list of items with positions in millimetres and their final
// text. Painting reads only these, so the preview, the printer and the PDF
// draw the same thing, and tests can look at the sheets directly.
namespace impaginazione {

// A barcode as rectangles in the symbol's own units, stretched to the box when drawn.
struct GeometriaCodice {
    struct Scritta {
        QPointF posizione;   // baseline centre
        double dimensione = 0;
        QString testo;
    };
    QSizeF dimensione;
    std::vector<QRectF> barre;
    std::vector<Scritta> scritte;
    bool quadrato = false;   // 2D symbols keep their proportions
};

enum class TipoElemento { Testo, Linea, Rettangolo, Immagine, CodiceABarre };

struct Elemento {
    TipoElemento tipo = TipoElemento::Testo;
    QRectF rettangolo;                          // mm on the sheet
    QLineF linea;                               // lines, mm on the sheet
    QString testo;                              // text items: the final text
    QString nome;                               // the template object's name
    const modelloreport::Oggetto* oggetto = nullptr;   // style; the template outlives the sheets
    QImage immagine;
    std::shared_ptr<const GeometriaCodice> codice;
    std::shared_ptr<const testoreport::TestoDisposto> disposto;   // texts that grow: their lines
};

struct PaginaPreparata {
    QSizeF dimensione;   // mm
    std::vector<Elemento> elementi;
};

// The caller's changes to named objects and template pages; names ignore case.
struct Sostituzioni {
    QHash<QString, bool> visibilita;
    QHash<QString, QString> testi;
    QHash<QString, QImage> immagini;
    QHash<int, bool> pagine;   // template page index -> shown
    static QString chiave(const QString& nome) { return nome.toLower(); }
};

struct Alimentazione {
    QHash<QString, const RowSet*> dataset;   // keys in lower case
    QHash<QString, QVariant> variabili;      // keys in lower case
};

struct Documento {
    std::shared_ptr<const modelloreport::Modello> modello;   // keeps the items' styles alive
    std::vector<PaginaPreparata> pagine;
};

// Lays the report out. EKvaError for an unknown dataset, field or variable,
// a malformed expression or data a barcode cannot encode, naming the object.
Documento prepara(std::shared_ptr<const modelloreport::Modello> modello, const Alimentazione& alimentazione,
                  const Sostituzioni& sostituzioni);

}  // namespace impaginazione
