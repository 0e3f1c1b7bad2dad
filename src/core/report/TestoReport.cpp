/*
 * Breaks the text of a report object into lines for a given width in millimetres, then uses that
 * result to cut out a range of lines or to paint them. Measuring happens on a virtual device whose
 * pixel is a tenth of a millimetre, so line breaks do not depend on the output device. Plain text
 * goes through QTextLayout and its line offsets index the string itself; HTML goes through
 * QTextDocument and its offsets are document positions. For that reason porzione and disegna
 * rebuild the document for HTML, with the same preparation used for measuring.
 */
#include "core/report/TestoReport.h"
#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>

namespace testoreport {

namespace {

using modelloreport::Allineamento;
using modelloreport::AllineamentoVerticale;
using modelloreport::Oggetto;

// Texts are measured in tenths of a millimetre, the painter's unit when
// the sheets are drawn.
constexpr double Unita = 10;

// A device whose pixel is a tenth of a millimetre (254 dpi).
const QPaintDevice* misura() {
    // 10000 dots per metre are 10 per millimetre, or 254 per inch. One pixel is enough because
    // only the resolution is used, and the static image keeps the returned pointer valid.
    static const QImage immagine = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(10000);
        i.setDotsPerMeterY(10000);
        return i;
    }();
    return &immagine;
}

Qt::Alignment allineamento(const Oggetto& o) {
    return o.allineamento == Allineamento::Centro ? Qt::AlignHCenter
           : o.allineamento == Allineamento::Destra ? Qt::AlignRight : Qt::AlignLeft;
}

// Empty space above the lines of a box taller than its text.
double scostamentoVerticale(const Oggetto& o, double altezzaTesto) {
    // A box 10 mm high with 4 mm of text has 6 free: centred text moves down by 3, bottom text by
    // 6. Text taller than the box gets 0 and starts at the top.
    const double libero = o.h - altezzaTesto;
    if (libero <= 0 || o.allineamentoVerticale == AllineamentoVerticale::Alto) return 0;
    return o.allineamentoVerticale == AllineamentoVerticale::Centro ? libero / 2 : libero;
}

void preparaDocumento(QTextDocument& doc, const Oggetto& o, const QString& html, double larghezzaUnita,
                      const QPaintDevice* device) {
    // Ties the layout to the measuring device; without it the document would be laid out at
    // another resolution and the lines would differ.
    doc.documentLayout()->setPaintDevice(const_cast<QPaintDevice*>(device));
    doc.setDefaultFont(fontOggetto(o, Unita, device));
    // QTextDocument has a margin by default, which would narrow the lines and shift them away from
    // the box edge.
    doc.setDocumentMargin(0);
    QTextOption opzione(allineamento(o));
    opzione.setWrapMode(o.aCapo ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    doc.setDefaultTextOption(opzione);
    // Memos written before the editors stored HTML are plain text: kept as written.
    if (Qt::mightBeRichText(html)) doc.setHtml(html);
    else doc.setPlainText(html);
    doc.setTextWidth(larghezzaUnita);
}

TestoDisposto disponiHtml(const Oggetto& o, const QString& testo, double larghezza) {
    QTextDocument doc;
    preparaDocumento(doc, o, testo, larghezza * Unita, misura());
    TestoDisposto d;
    const auto* layout = doc.documentLayout();
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // Lines are placed relative to their block, so the block's own origin is added to get a
        // position in the whole text.
        const QPointF origine = layout->blockBoundingRect(b).topLeft();
        const QTextLayout* righe = b.layout();
        for (int i = 0; i < righe->lineCount(); ++i) {
            const QTextLine linea = righe->lineAt(i);
            RigaTesto r;
            // Positions count characters of the document, not of the HTML source; they are
            // meaningless as indexes into `testo`.
            r.inizio = b.position() + linea.textStart();
            r.fine = r.inizio + linea.textLength();
            r.base = (origine.y() + linea.y() + linea.ascent()) / Unita;
            r.fondo = (origine.y() + linea.y() + linea.height()) / Unita;
            d.righe.push_back(r);
        }
    }
    d.altezza = doc.size().height() / Unita;
    return d;
}

TestoDisposto disponiSemplice(const Oggetto& o, const QString& testo, double larghezza, const QFont& font) {
    QTextOption opzione;
    opzione.setWrapMode(o.aCapo ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    TestoDisposto d;
    double y = 0;
    qsizetype inizio = 0;
    // The "<=" gives an empty text one empty line, and "a\n" two, so blank paragraphs keep their
    // height.
    while (inizio <= testo.size()) {
        qsizetype fine = testo.indexOf(u'\n', inizio);
        if (fine < 0) fine = testo.size();
        QTextLayout layout(testo.mid(inizio, fine - inizio), font, const_cast<QPaintDevice*>(misura()));
        layout.setTextOption(opzione);
        layout.beginLayout();
        for (QTextLine linea = layout.createLine(); linea.isValid(); linea = layout.createLine()) {
            linea.setLeadingIncluded(true);
            linea.setLineWidth(larghezza * Unita);
            RigaTesto r;
            r.inizio = int(inizio) + linea.textStart();
            // Trailing spaces are left out of the range; a line made of spaces ends with an empty
            // range, which disegna skips.
            r.fine = r.inizio + linea.textLength();
            while (r.fine > r.inizio && testo[r.fine - 1].isSpace()) --r.fine;
            // With a width of 50 and a text of 30 there are 20 free: x is 10 when centred, 20 on
            // the right. Unwrapped text wider than the box makes this negative and sticks out.
            const double libero = larghezza - linea.naturalTextWidth() / Unita;
            if (o.allineamento == Allineamento::Centro) r.x = libero / 2;
            else if (o.allineamento == Allineamento::Destra) r.x = libero;
            // Read before `y` advances: the baseline belongs to this line, the bottom to the sum
            // so far, which runs on across paragraphs.
            r.base = (y + linea.ascent()) / Unita;
            y += linea.height();
            r.fondo = y / Unita;
            d.righe.push_back(r);
        }
        layout.endLayout();
        inizio = fine + 1;
    }
    d.altezza = y / Unita;
    return d;
}

// `font`: the object's font on the measuring device (plain texts only).
TestoDisposto disponiCon(const Oggetto& o, const QString& testo, double larghezza, const QFont& font) {
    TestoDisposto d = o.html ? disponiHtml(o, testo, larghezza) : disponiSemplice(o, testo, larghezza, font);
    // Only the lines move; `altezza` remains the height of the text, from which disegna works out
    // the same shift for HTML.
    if (const double giu = scostamentoVerticale(o, d.altezza); giu > 0)
        for (RigaTesto& r : d.righe) {
            r.base += giu;
            r.fondo += giu;
        }
    return d;
}

}  // namespace

// `altezza` is in pixels of `device`: 35.28 pixels at 254 dpi become 10 points. The hinting and
// spacing set here affect line widths, so measuring and painting need fonts made the same way.
QFont fontAltezza(QFont font, double altezza, const QPaintDevice* device) {
    font.setPointSizeF(altezza * 72.0 / device->logicalDpiY());
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.0 / 64);
    return font;
}

QFont fontOggetto(const Oggetto& o, double unitaPerMm, const QPaintDevice* device) {
    QFont f(o.font);
    f.setBold(o.grassetto);
    f.setItalic(o.corsivo);
    f.setUnderline(o.sottolineato);
    // Points to millimetres to units: 10 points are 3.528 mm, or 35.28 units at 10 per millimetre.
    return fontAltezza(f, o.dimensione * 25.4 / 72.0 * unitaPerMm, device);
}

TestoDisposto disponi(const Oggetto& o, const QString& testo, double larghezza) {
    return disponiCon(o, testo, larghezza, o.html ? QFont() : fontOggetto(o, Unita, misura()));
}

std::shared_ptr<const TestoDisposto> Disposizioni::disponi(const Oggetto& o, const QString& testo, double larghezza) {
    // The key holds the object's address and the width. Objects must therefore stay in place, with
    // unchanged formatting, while the cache is in use, or old layouts would be returned.
    auto [casella, nuova] = caselle_.try_emplace({&o, larghezza});
    // Bound to the measuring device, so every layout shares its font engine.
    if (nuova && !o.html) casella->second.font = QFont(fontOggetto(o, Unita, misura()), misura());
    // A text not seen before creates a null entry, filled just below. Callers share ownership, so
    // a layout survives the cache.
    std::shared_ptr<const TestoDisposto>& d = casella->second.testi[testo];
    if (!d) d = std::make_shared<const TestoDisposto>(disponiCon(o, testo, larghezza, casella->second.font));
    return d;
}

QString porzione(const Oggetto& o, const QString& testo, const TestoDisposto& disposto, size_t da, size_t a) {
    // The range goes from `da` up to but excluding `a`; an empty or excessive one gives an empty
    // string.
    if (da >= a || a > disposto.righe.size()) return {};
    const int inizio = disposto.righe[da].inizio, fine = disposto.righe[a - 1].fine;
    if (!o.html) return testo.mid(inizio, fine - inizio);
    QTextDocument doc;
    // Character positions do not depend on the width, so any large value will do and the offsets
    // from the earlier layout still fit.
    preparaDocumento(doc, o, testo, 1e6, misura());
    QTextCursor c(&doc);
    c.setPosition(inizio);
    c.setPosition(fine, QTextCursor::KeepAnchor);
    return c.selection().toHtml();
}

void disegna(QPainter& p, const Oggetto& o, const QString& testo, const TestoDisposto* disposto, const QRectF& r,
             const QFont& font) {
    if (o.html) {
        QTextDocument doc;
        preparaDocumento(doc, o, testo, r.width(), misura());
        QAbstractTextDocumentLayout::PaintContext contesto;
        contesto.palette.setColor(QPalette::Text, o.colore);
        const double giu = disposto ? scostamentoVerticale(o, disposto->altezza) * Unita : 0;
        // The clip is in document coordinates, after the translation below: with a shift of 30 and
        // a box 100 high it runs from -30 to 70.
        contesto.clip = QRectF(0, -giu, r.width(), r.height());
        p.save();
        // Intersecting keeps a clip already set by the caller in force; save and restore undo it
        // together with the translation.
        p.setClipRect(r, Qt::IntersectClip);
        p.translate(r.left(), r.top() + giu);
        doc.documentLayout()->draw(&p, contesto);
        p.restore();
        return;
    }
    if (!disposto) return;
    if (!(p.font() == font)) p.setFont(font);
    p.setPen(o.colore);
    // drawText at a point takes the baseline, which is what `base` holds; millimetres are scaled
    // to the painter's tenths.
    for (const RigaTesto& riga : disposto->righe)
        if (riga.fine > riga.inizio)
            p.drawText(QPointF(r.left() + riga.x * Unita, r.top() + riga.base * Unita),
                       testo.mid(riga.inizio, riga.fine - riga.inizio));
}

}  // namespace testoreport
