#include "core/report/DisegnoReport.h"
#include "core/report/TestoReport.h"
#include "db/Errors.h"
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QPaintDevice>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <unordered_map>
#include <zint.h>

namespace disegnoreport {

namespace {

using impaginazione::Elemento;
using impaginazione::GeometriaCodice;
using impaginazione::TipoElemento;
using modelloreport::Allineamento;
using modelloreport::AllineamentoVerticale;
using modelloreport::Oggetto;

// Items are drawn in tenths of a millimetre: fonts sized for a unit that
// small would fall below a point, where metrics lose precision.
constexpr double Unita = 10;
constexpr double BordoTesto = 0.2;

QRectF inUnita(const QRectF& r) { return QRectF(r.x() * Unita, r.y() * Unita, r.width() * Unita, r.height() * Unita); }
QPointF inUnita(const QPointF& p) { return p * Unita; }

}  // namespace

// A line of text shaped once, for a PDF: measured and written from the
// same glyphs, where measuring it and drawing it would shape it twice. Kept
// for the texts that come back (units, codes, amounts). The advance is the
// text's width as the font's metrics give it; positions from the line's
// top-left corner.
struct TestoFormato {
    QList<QGlyphRun> glifi;
    double larghezza = 0;
    double ascendente = 0;
};

struct StileTesto {
    QFont font;
    QFontMetricsF metriche;
    QHash<QString, double> larghezze{};       // the texts already measured in this font
    QHash<QString, TestoFormato> forme{};     // the texts already shaped in this font

    double larghezza(const QString& testo) {
        const auto it = larghezze.constFind(testo);
        return it != larghezze.cend() ? it.value() : *larghezze.insert(testo, metriche.horizontalAdvance(testo));
    }

    const TestoFormato& forma(const QString& testo, QPaintDevice* device) {
        auto it = forme.find(testo);
        if (it != forme.end()) return *it;
        QTextLayout layout(testo, font, device);
        layout.setCacheEnabled(true);   // the glyph runs come from the shaping of the layout
        layout.beginLayout();
        const QTextLine riga = layout.createLine();
        layout.endLayout();
        return *forme.insert(testo, TestoFormato{layout.glyphRuns(), riga.horizontalAdvance(), riga.ascent()});
    }
};

// The glyphs of consecutive texts in one colour, written as one text item
// per font: the PDF engine spends most of its time per item (state, colour,
// font and matrix written again), while every glyph keeps its own position,
// so the sheet looks and reads the same. Texts of one colour may be written
// in any order.
class GlifiInSospeso {
public:
    explicit GlifiInSospeso(QPainter& p) : p_(p) {}

    void aggiungi(const TestoFormato& f, const QPointF& base, const QColor& colore) {
        if (!corse_.empty() && colore != colore_) scrivi();
        colore_ = colore;
        const QPointF origine(base.x(), base.y() - f.ascendente);
        for (const QGlyphRun& g : f.glifi) {
            Corsa& c = corsa(g.rawFont());
            c.indici += g.glyphIndexes();
            for (const QPointF& p : g.positions()) c.posizioni.append(origine + p);
        }
    }

    // Before anything else is painted, and at the end of a sheet.
    void scrivi() {
        if (corse_.empty()) return;
        p_.setPen(colore_);
        for (const Corsa& c : corse_) {
            QGlyphRun g;
            g.setRawFont(c.font);
            g.setGlyphIndexes(c.indici);
            g.setPositions(c.posizioni);
            p_.drawGlyphRun(QPointF(0, 0), g);
        }
        corse_.clear();
    }

private:
    struct Corsa {
        QRawFont font;
        QList<quint32> indici;
        QList<QPointF> posizioni;
    };

    Corsa& corsa(const QRawFont& font) {
        for (Corsa& c : corse_)
            if (c.font == font) return c;
        return corse_.emplace_back(Corsa{font, {}, {}});
    }

    QPainter& p_;
    QColor colore_;
    std::vector<Corsa> corse_;
};

class Pittore {
public:
    explicit Pittore(QPainter& p)
        : p_(p), pdf_(p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Pdf), sospesi_(p) {}

    // A sheet starts from the painter's saved state, whatever font it had.
    void nuovoFoglio() { fontNoto_ = false; }
    void fineFoglio() { sospesi_.scrivi(); }

    void disegna(const Elemento& e) {
        if (e.tipo != TipoElemento::Testo) sospesi_.scrivi();
        switch (e.tipo) {
        case TipoElemento::Testo: testo(e); break;
        case TipoElemento::Linea: linea(e); break;
        case TipoElemento::Rettangolo: rettangolo(e); break;
        case TipoElemento::Immagine: immagine(e); break;
        case TipoElemento::CodiceABarre: codice(e); break;
        }
    }

private:
    StileTesto& stile(const Oggetto& o) {
        auto it = stili_.find(&o);
        if (it != stili_.end()) return it->second;
        const QFont f = testoreport::fontOggetto(o, Unita, p_.device());
        return stili_.try_emplace(&o, StileTesto{f, QFontMetricsF(f, p_.device())}).first->second;
    }

    // Setting a font makes the painter look its engine up again: texts in a
    // row mostly share theirs.
    void impostaFont(const QFont& f) {
        if (fontNoto_ && fontCorrente_ == f) return;
        p_.setFont(f);
        fontCorrente_ = f;
        fontNoto_ = true;
    }

    void penna(const QColor& colore, double spessoreMm) {
        QPen pen(colore);
        pen.setWidthF(spessoreMm * Unita);
        p_.setPen(pen);
    }

    void testo(const Elemento& e) {
        const Oggetto& o = *e.oggetto;
        const QRectF r = inUnita(e.rettangolo);
        if (o.sfondo.isValid() || o.bordo) sospesi_.scrivi();
        if (o.sfondo.isValid()) p_.fillRect(r, o.sfondo);
        if (o.bordo) {
            penna(o.colore, BordoTesto);
            p_.setBrush(Qt::NoBrush);
            p_.drawRect(r);
        }
        if (e.testo.isEmpty()) return;
        StileTesto& s = stile(o);
        if (e.disposto && !o.html && inSospeso(s)) {
            righeInSospeso(e, s, r);
            return;
        }
        if (e.disposto || o.html) {
            sospesi_.scrivi();
            if (!o.html) impostaFont(s.font);
            testoreport::disegna(p_, o, e.testo, e.disposto.get(), r, s.font);
            return;
        }
        if (!e.testo.contains(u'\n') && rigaCheEntra(e, s, r)) return;
        sospesi_.scrivi();
        impostaFont(s.font);
        p_.setPen(o.colore);
        int flags = o.aCapo ? Qt::TextWordWrap : Qt::TextSingleLine;
        flags |= o.allineamento == Allineamento::Centro ? Qt::AlignHCenter
                 : o.allineamento == Allineamento::Destra ? Qt::AlignRight : Qt::AlignLeft;
        flags |= o.allineamentoVerticale == AllineamentoVerticale::Centro ? Qt::AlignVCenter
                 : o.allineamentoVerticale == AllineamentoVerticale::Basso ? Qt::AlignBottom : Qt::AlignTop;
        p_.save();
        p_.setClipRect(r, Qt::IntersectClip);
        p_.drawText(r, flags, e.testo);
        p_.restore();
    }

    // One line that fits: placed by hand, which is much cheaper than a text
    // layout and gives the same result. False when it does not fit.
    bool rigaCheEntra(const Elemento& e, StileTesto& s, const QRectF& r) {
        const Oggetto& o = *e.oggetto;
        const TestoFormato* forma = inSospeso(s) ? &s.forma(e.testo, p_.device()) : nullptr;
        const double larghezza = forma ? forma->larghezza : s.larghezza(e.testo);
        if (larghezza > r.width() || s.metriche.height() > r.height()) return false;
        double x = r.left();
        if (o.allineamento == Allineamento::Centro) x += (r.width() - larghezza) / 2;
        else if (o.allineamento == Allineamento::Destra) x = r.right() - larghezza;
        double y = r.top() + s.metriche.ascent();
        if (o.allineamentoVerticale == AllineamentoVerticale::Centro)
            y = r.center().y() - s.metriche.height() / 2 + s.metriche.ascent();
        else if (o.allineamentoVerticale == AllineamentoVerticale::Basso)
            y = r.bottom() - s.metriche.descent();
        if (forma) {
            sospesi_.aggiungi(*forma, QPointF(x, y), o.colore);
            return true;
        }
        sospesi_.scrivi();
        impostaFont(s.font);
        p_.setPen(o.colore);
        p_.drawText(QPointF(x, y), e.testo);
        return true;
    }

    // The lines the layout measured, gathered for the PDF.
    void righeInSospeso(const Elemento& e, StileTesto& s, const QRectF& r) {
        for (const testoreport::RigaTesto& riga : e.disposto->righe)
            if (riga.fine > riga.inizio)
                sospesi_.aggiungi(s.forma(e.testo.mid(riga.inizio, riga.fine - riga.inizio), p_.device()),
                                  QPointF(r.left() + riga.x * Unita, r.top() + riga.base * Unita),
                                  e.oggetto->colore);
    }

    // Underlines are drawn per text item, so those texts are not gathered.
    bool inSospeso(const StileTesto& s) const {
        return pdf_ && !s.font.underline() && !s.font.overline() && !s.font.strikeOut();
    }

    void linea(const Elemento& e) {
        penna(e.oggetto->colore, e.oggetto->spessore);
        p_.drawLine(QLineF(inUnita(e.linea.p1()), inUnita(e.linea.p2())));
    }

    void rettangolo(const Elemento& e) {
        const Oggetto& o = *e.oggetto;
        if (o.spessore > 0) penna(o.colore, o.spessore);
        else p_.setPen(Qt::NoPen);
        p_.setBrush(o.riempimento.isValid() ? QBrush(o.riempimento) : QBrush(Qt::NoBrush));
        p_.drawRect(inUnita(e.rettangolo));
        p_.setBrush(Qt::NoBrush);
    }

    void immagine(const Elemento& e) {
        QRectF r = inUnita(e.rettangolo);
        if (e.oggetto->mantieniProporzioni) {
            const QSizeF s = QSizeF(e.immagine.size()).scaled(r.size(), Qt::KeepAspectRatio);
            r = QRectF(r.center() - QPointF(s.width() / 2, s.height() / 2), s);
        }
        p_.drawImage(r, e.immagine);
    }

    void codice(const Elemento& e) {
        const GeometriaCodice& g = *e.codice;
        if (g.dimensione.isEmpty()) return;
        QRectF r = inUnita(e.rettangolo);
        double sx = r.width() / g.dimensione.width(), sy = r.height() / g.dimensione.height();
        if (g.quadrato) {
            sx = sy = std::min(sx, sy);
            const QSizeF s(g.dimensione.width() * sx, g.dimensione.height() * sy);
            r = QRectF(r.center() - QPointF(s.width() / 2, s.height() / 2), s);
        }
        p_.setPen(Qt::NoPen);
        p_.setBrush(Qt::black);
        for (const QRectF& b : g.barre)
            p_.drawRect(QRectF(r.left() + b.x() * sx, r.top() + b.y() * sy, b.width() * sx, b.height() * sy));
        p_.setBrush(Qt::NoBrush);
        p_.setPen(Qt::black);
        fontNoto_ = false;
        for (const GeometriaCodice::Scritta& s : g.scritte) {
            const QFont f = testoreport::fontAltezza(QFont(QStringLiteral("DejaVu Sans")), s.dimensione * sy * 0.75, p_.device());
            p_.setFont(f);
            const double w = QFontMetricsF(f, p_.device()).horizontalAdvance(s.testo);
            p_.drawText(QPointF(r.left() + s.posizione.x() * sx - w / 2, r.top() + s.posizione.y() * sy), s.testo);
        }
    }

    QPainter& p_;
    const bool pdf_;   // texts gathered into glyph runs (other devices want each text's characters)
    GlifiInSospeso sospesi_;
    std::unordered_map<const Oggetto*, StileTesto> stili_;
    QFont fontCorrente_;
    bool fontNoto_ = false;
};

namespace {

int simbologiaZint(const QString& nome, bool& quadrato) {
    quadrato = false;
    if (nome == u"code39") return BARCODE_CODE39;
    if (nome == u"ean13") return BARCODE_EANX;
    if (nome == u"qr") {
        quadrato = true;
        return BARCODE_QRCODE;
    }
    return BARCODE_CODE128;
}

}  // namespace

DisegnoFogli::DisegnoFogli(QPainter& painter) : painter_(painter), pittore_(std::make_unique<Pittore>(painter)) {}

DisegnoFogli::~DisegnoFogli() = default;

void DisegnoFogli::disegna(const impaginazione::PaginaPreparata& pagina) {
    painter_.save();
    painter_.scale(1 / Unita, 1 / Unita);
    painter_.setRenderHint(QPainter::Antialiasing, false);
    pittore_->nuovoFoglio();
    for (const Elemento& e : pagina.elementi) pittore_->disegna(e);
    pittore_->fineFoglio();
    painter_.restore();
}

void disegnaPagina(QPainter& painter, const impaginazione::PaginaPreparata& pagina) {
    DisegnoFogli(painter).disegna(pagina);
}

std::shared_ptr<const GeometriaCodice> codificaCodice(const QString& simbologia, const QString& dati, bool mostraTesto) {
    bool quadrato = false;
    const int tipo = simbologiaZint(simbologia, quadrato);
    if (tipo == BARCODE_EANX) {
        const bool cifre = std::all_of(dati.begin(), dati.end(), [](QChar c) { return c.isDigit(); });
        if (!cifre || (dati.size() != 12 && dati.size() != 13))
            throw EKvaError(QStringLiteral("un EAN-13 vuole 12 o 13 cifre, non \"%1\"").arg(dati));
    }
    zint_symbol* s = ZBarcode_Create();
    if (!s) throw EKvaError(QStringLiteral("memoria esaurita"));
    // Thirteen digits carry their own check digit, which must be right.
    s->symbology = tipo == BARCODE_EANX && dati.size() == 13 ? BARCODE_EANX_CHK : tipo;
    s->input_mode = UNICODE_MODE;
    s->show_hrt = mostraTesto ? 1 : 0;
    const QByteArray utf8 = dati.toUtf8();
    const int esito = ZBarcode_Encode_and_Buffer_Vector(s, reinterpret_cast<const unsigned char*>(utf8.constData()),
                                                        int(utf8.size()), 0);
    if (esito >= ZINT_ERROR || !s->vector) {
        const QString perche = QString::fromUtf8(s->errtxt);
        ZBarcode_Delete(s);
        throw EKvaError(perche);
    }
    auto g = std::make_shared<GeometriaCodice>();
    g->quadrato = quadrato;
    g->dimensione = QSizeF(s->vector->width, s->vector->height);
    for (const zint_vector_rect* r = s->vector->rectangles; r; r = r->next)
        g->barre.emplace_back(r->x, r->y, r->width, r->height);
    for (const zint_vector_string* t = s->vector->strings; t; t = t->next)
        g->scritte.push_back({QPointF(t->x, t->y), t->fsize,
                              QString::fromUtf8(reinterpret_cast<const char*>(t->text))});
    ZBarcode_Delete(s);
    return g;
}

}  // namespace disegnoreport
