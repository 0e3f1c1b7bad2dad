#pragma once
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <tuple>

class QWidget;

// The shared looks of the main data module: grid cell styles (cxStyle...) and
// edit styles (Stile...), looked up by the names the windows use for them.
// Everything here is used from the main thread only.

// One look: colours and font. Grid cells and edit controls use the same kind.
struct StileCella {
    std::optional<QColor> sfondo;
    std::optional<QColor> testo;
    // A background that follows the desktop's colours (button face, inactive
    // border): read from the palette when the style is used; `sfondo` wins.
    QPalette::ColorRole sfondoSistema = QPalette::NoRole;
    QString famigliaFont = QStringLiteral("Tahoma");
    qreal puntiFont = 8;
    bool grassetto = false;
    bool corsivo = false;
    bool sottolineato = false;
    bool senzaBordo = false;   // edit styles of labels

    std::optional<QColor> coloreSfondo(const QPalette& palette = QGuiApplication::palette()) const;
    QFont font() const;

private:
    struct FontFatto {
        std::tuple<QString, qreal, bool, bool, bool> voci;
        QFont font;
    };
    mutable std::optional<FontFatto> fontFatto_;
};

namespace Stili {

// The named colours the styles are made of.
namespace Colori {
inline const QColor Nero{0x00, 0x00, 0x00};
inline const QColor Bianco{0xFF, 0xFF, 0xFF};
inline const QColor Rosso{0xFF, 0x00, 0x00};
inline const QColor Verde{0x00, 0x80, 0x00};
inline const QColor Lime{0x00, 0xFF, 0x00};
inline const QColor Giallo{0xFF, 0xFF, 0x00};
inline const QColor Marrone{0x80, 0x00, 0x00};        // maroon
inline const QColor BluNavy{0x00, 0x00, 0x80};
inline const QColor Fucsia{0xFF, 0x00, 0xFF};
inline const QColor Argento{0xC0, 0xC0, 0xC0};        // silver
inline const QColor Grigio{0x80, 0x80, 0x80};
inline const QColor GrigioMedio{0xA4, 0xA0, 0xA0};
inline const QColor VerdeBanconota{0xC0, 0xDC, 0xC0}; // money green
inline const QColor AzzurroCielo{0xA6, 0xCA, 0xF0};   // sky blue
inline const QColor Crema{0xFF, 0xFB, 0xF0};
}  // namespace Colori

// Grid cell style by name; an unknown name gives a neutral style.
const StileCella& cella(const QString& nome);
bool esisteCella(const QString& nome);
const StileCella* trovaCella(const QString& nome);   // null when there is none
const QStringList& nomiCelle();

// The colour a legend's sample takes from a cell style: its text colour,
// else its background (black for a style that sets neither).
QColor coloreLegenda(const QString& nomeCella);

// Edit style by name (StileControlli, StileControlliReadOnly, ...); an
// unknown name gives a neutral style.
const StileCella& controllo(const QString& nome);
bool esisteControllo(const QString& nome);
const QStringList& nomiControlli();

// The style as the value of an item-model role (Qt::BackgroundRole,
// Qt::ForegroundRole, Qt::FontRole); an invalid QVariant when the style
// leaves that role to the view.
QVariant ruolo(const StileCella& stile, int role);
inline QVariant ruolo(const QString& nomeCella, int role) { return ruolo(cella(nomeCella), role); }

// Style sheet "Slate" (GridTableViewGriglieDragOnly): rows are
// cxStyleRigaStandard, with cxStyleRigaPariStandard on even and
// cxStyleRigaDispariStandard on odd rows. `riga` is the 0-based row index.
const StileCella& stileRiga(int riga);

// Puts an edit style on a widget: palette (background, text) and font, and
// the frame for the border-less label styles. Applying another style later
// replaces this one entirely (the blink routine relies on it).
// The named form also records the style's name on the widget (property
// ProprietaStile), so the enabling and blinking routines know what it wears.
inline constexpr char ProprietaStile[] = "stileControllo";
void applica(QWidget* widget, const StileCella& stile);
void applica(QWidget* widget, const QString& nomeControllo);

// The flat look (INI "Kanvatra Style" = "FLAT"): the two primary-key styles
// change colour, and windows read flat() to draw themselves flat.
void impostaFlat(bool flat);
bool flat();

}  // namespace Stili
