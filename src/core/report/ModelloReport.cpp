/*
 * Converts report templates between XML text and the Modello structure. Reading goes down
 * recursively from report to page, band and object, with one stream reader shared by all levels,
 * and each level copies its attributes before moving on to its children. Bad input throws
 * EKvaError with a line number, so no partial model is returned. Writing walks the same tree and
 * leaves out many default values, so the defaults used on both sides must stay equal. The name
 * tables at the top serve both directions.
 */
#include "core/report/ModelloReport.h"
#include "db/Errors.h"
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <array>
#include <cmath>
#include <optional>

namespace modelloreport {

namespace {

// Sizes are in millimetres with the short side as larghezza; the orientation is a separate
// attribute of the page.
struct Formato {
    const char* nome;
    double larghezza, altezza;
};
constexpr std::array<Formato, 4> Formati{{{"A4", 210, 297}, {"A5", 148, 210}, {"A3", 297, 420},
                                          {"Letter", 215.9, 279.4}}};

// Returns null for a name not in the table, "custom" included, which leggiPagina handles itself.
const Formato* formatoCarta(const QString& nome) {
    for (const Formato& f : Formati)
        if (nome.compare(QLatin1String(f.nome), Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}

struct NomeBanda {
    TipoBanda tipo;
    const char* nome;
};
// Searched by name when reading and by type when writing, so the order of the entries is free, but
// each type needs its own.
constexpr std::array<NomeBanda, 10> NomiBande{{{TipoBanda::Titolo, "title"},
                                              {TipoBanda::IntestazionePagina, "pageHeader"},
                                              {TipoBanda::IntestazioneGruppo, "groupHeader"},
                                              {TipoBanda::DatiMaster, "masterData"},
                                              {TipoBanda::DatiDettaglio, "detailData"},
                                              {TipoBanda::IntestazioneDati, "header"},
                                              {TipoBanda::PiedeDati, "footer"},
                                              {TipoBanda::PiedeGruppo, "groupFooter"},
                                              {TipoBanda::PiedePagina, "pageFooter"},
                                              {TipoBanda::Riepilogo, "summary"}}};

// The element name is what the XML uses; the description goes into messages for the user.
struct NomeOggetto {
    TipoOggetto tipo;
    const char* elemento;
    const char* descrizione;
};
// The writer and the messages index this table with the enum's value, so the entries must stay in
// the order of TipoOggetto.
constexpr std::array<NomeOggetto, 5> NomiOggetti{{{TipoOggetto::Testo, "text", "Testo"},
                                                  {TipoOggetto::Linea, "line", "Linea"},
                                                  {TipoOggetto::Rettangolo, "rect", "Rettangolo"},
                                                  {TipoOggetto::Immagine, "picture", "Immagine"},
                                                  {TipoOggetto::CodiceABarre, "barcode", "Codice a barre"}}};

// Reads one element's attributes, reporting a bad value with the element's line.
class Attributi {
public:
    // Copies the attributes and the line, so both stay valid after the reader has moved on to
    // child elements.
    explicit Attributi(const QXmlStreamReader& xml) : attr_(xml.attributes()), riga_(xml.lineNumber()) {}

    [[noreturn]] void errore(const QString& perche) const {
        throw EKvaError(QStringLiteral("Report non valido: %1 (riga %2)").arg(perche).arg(riga_));
    }
    bool ha(const char* nome) const { return attr_.hasAttribute(QLatin1String(nome)); }
    // An attribute that is present but empty counts as given: the result is then the empty string,
    // not the default.
    QString testo(const char* nome, const QString& predefinito = {}) const {
        return ha(nome) ? attr_.value(QLatin1String(nome)).toString() : predefinito;
    }
    // Takes a point as the decimal separator whatever the locale, so "12.5" is read and "12,5" is
    // an error. An empty value is an error too; only a missing attribute gives the default.
    double numero(const char* nome, double predefinito) const {
        if (!ha(nome)) return predefinito;
        bool ok = false;
        const double v = attr_.value(QLatin1String(nome)).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v))
            errore(QStringLiteral("valore non numerico \"%1\" dell'attributo %2")
                       .arg(testo(nome), QLatin1String(nome)));
        return v;
    }
    bool booleano(const char* nome, bool predefinito) const {
        if (!ha(nome)) return predefinito;
        const QString v = testo(nome).trimmed().toLower();
        if (v == u"1" || v == u"true") return true;
        if (v == u"0" || v == u"false") return false;
        // No return follows because errore never comes back.
        errore(QStringLiteral("valore \"%1\" dell'attributo %2 non ammesso (0 o 1)").arg(v, QLatin1String(nome)));
    }
    QColor colore(const char* nome, const QColor& predefinito) const {
        if (!ha(nome)) return predefinito;
        const QColor c = QColor::fromString(testo(nome).trimmed());
        if (!c.isValid()) errore(QStringLiteral("colore \"%1\" non valido").arg(testo(nome)));
        return c;
    }
    // Looks the value up in a table of pairs, ignoring case, and gives the enum value beside it.
    template <typename E, size_t N>
    E scelta(const char* nome, const std::array<std::pair<E, const char*>, N>& valori, E predefinito) const {
        if (!ha(nome)) return predefinito;
        const QString v = testo(nome).trimmed();
        for (const auto& [e, t] : valori)
            if (v.compare(QLatin1String(t), Qt::CaseInsensitive) == 0) return e;
        errore(QStringLiteral("valore \"%1\" dell'attributo %2 non ammesso").arg(v, QLatin1String(nome)));
    }

private:
    QXmlStreamAttributes attr_;
    qint64 riga_;
};

// This table and the next are also indexed by enum value in scriviStileTesto, so their order must
// follow the enums.
constexpr std::array<std::pair<Allineamento, const char*>, 3> ValoriAllineamento{
    {{Allineamento::Sinistra, "left"}, {Allineamento::Centro, "center"}, {Allineamento::Destra, "right"}}};
constexpr std::array<std::pair<AllineamentoVerticale, const char*>, 3> ValoriVerticale{
    {{AllineamentoVerticale::Alto, "top"}, {AllineamentoVerticale::Centro, "middle"},
     {AllineamentoVerticale::Basso, "bottom"}}};
constexpr std::array<std::pair<bool, const char*>, 2> ValoriOrientamento{
    {{false, "portrait"}, {true, "landscape"}}};

// Recursive descent over one stream. Each reading method starts with the reader on its element's
// start tag and leaves it on the matching end tag, which is what lets the parent's elementoFiglio
// find the next sibling.
class Lettore {
public:
    explicit Lettore(const QString& testo) : xml_(testo) {}

    Modello leggi() {
        Modello m;
        if (!avanzaAElemento()) erroreXml();
        if (xml_.name() != u"report") erroreQui(QStringLiteral("l'elemento radice deve essere <report>"));
        while (elementoFiglio()) {
            if (xml_.name() != u"page") elementoSconosciuto();
            // The number passed on counts from 1 and serves for the default name, so an unnamed
            // second page is "Pagina2".
            m.pagine.push_back(leggiPagina(int(m.pagine.size()) + 1));
        }
        while (!xml_.atEnd()) xml_.readNext();
        // The rest of the text has been read to its end just before, so an error after the closing
        // report tag also rejects the template.
        if (xml_.hasError()) erroreXml();
        return m;
    }

private:
    // Reports the reader's current line, whereas Attributi::errore reports the line kept when the
    // attributes were copied.
    [[noreturn]] void erroreQui(const QString& perche) {
        throw EKvaError(QStringLiteral("Report non valido: %1 (riga %2)").arg(perche).arg(xml_.lineNumber()));
    }
    [[noreturn]] void erroreXml() {
        QString perche;
        switch (xml_.error()) {
        case QXmlStreamReader::PrematureEndOfDocumentError:
            perche = xml_.lineNumber() <= 1 && xml_.characterOffset() == 0 ? QStringLiteral("testo vuoto")
                                                                           : QStringLiteral("documento incompleto");
            break;
        // The text ended with no XML error and no element found.
        case QXmlStreamReader::NoError:
            perche = QStringLiteral("manca l'elemento <report>");
            break;
        default:
            perche = QStringLiteral("XML non ben formato (%1)").arg(xml_.errorString());
        }
        erroreQui(perche);
    }
    [[noreturn]] void elementoSconosciuto() {
        erroreQui(QStringLiteral("elemento <%1> inatteso").arg(xml_.name().toString()));
    }

    // Skips whatever comes before the root element, such as the declaration and comments. It
    // returns false at the end of the text and on an error, which erroreXml then tells apart.
    bool avanzaAElemento() {
        while (!xml_.atEnd()) {
            if (xml_.readNext() == QXmlStreamReader::StartElement) return true;
        }
        return false;
    }
    // The next child element of the current one; false at its end tag.
    bool elementoFiglio() {
        if (xml_.readNextStartElement()) return true;
        // readNextStartElement returns false both at the parent's end tag and on an error. Without
        // this test, broken XML would look like the end of the children.
        if (xml_.hasError()) erroreXml();
        return false;
    }

    Pagina leggiPagina(int numero) {
        const Attributi a(xml_);
        Pagina p;
        p.nome = a.testo("name", QStringLiteral("Pagina%1").arg(numero));
        p.formato = a.testo("size", QStringLiteral("A4")).trimmed();
        if (const Formato* f = formatoCarta(p.formato)) {
            // Stores the table's spelling, so "a4" becomes "A4". The custom case is normalised
            // likewise, as the writer compares it exactly.
            p.formato = QLatin1String(f->nome);
            p.larghezza = f->larghezza;
            p.altezza = f->altezza;
        } else if (p.formato.compare(u"custom", Qt::CaseInsensitive) == 0) {
            p.formato = QStringLiteral("custom");
        } else {
            a.errore(QStringLiteral("formato di pagina \"%1\" sconosciuto").arg(p.formato));
        }
        // An explicit measure wins over the named format, and the other side keeps its value: size
        // A4 with width 100 gives a custom page of 100 x 297.
        if (a.ha("width") || a.ha("height")) {
            p.formato = QStringLiteral("custom");
            p.larghezza = a.numero("width", p.larghezza);
            p.altezza = a.numero("height", p.altezza);
        }
        // Checked after both sources of the size, so it also covers the defaults that stay when a
        // custom page gives no measures.
        if (p.larghezza <= 0 || p.altezza <= 0) a.errore(QStringLiteral("dimensioni della pagina non valide"));
        p.orizzontale = a.scelta("orientation", ValoriOrientamento, false);
        p.margineSinistro = a.numero("marginLeft", 10);
        p.margineAlto = a.numero("marginTop", 10);
        p.margineDestro = a.numero("marginRight", 10);
        p.margineBasso = a.numero("marginBottom", 10);
        p.visibile = a.booleano("visible", true);
        p.colonne = leggiColonne(a);
        while (elementoFiglio()) {
            if (xml_.name() != u"band") elementoSconosciuto();
            p.bande.push_back(leggiBanda());
        }
        return p;
    }

    Banda leggiBanda() {
        const Attributi a(xml_);
        Banda b;
        // The type is required: a missing one is read as an empty string, which matches no entry
        // and raises the error.
        const QString tipo = a.testo("type").trimmed();
        bool trovato = false;
        for (const NomeBanda& n : NomiBande)
            if (tipo.compare(QLatin1String(n.nome), Qt::CaseInsensitive) == 0) {
                b.tipo = n.tipo;
                trovato = true;
            }
        if (!trovato) a.errore(QStringLiteral("tipo di banda \"%1\" sconosciuto").arg(tipo));
        b.nome = a.testo("name");
        b.altezza = a.numero("height", 0);
        if (b.altezza < 0) a.errore(QStringLiteral("altezza della banda negativa"));
        b.dataset = a.testo("dataset").trimmed();
        b.campoMaster = a.testo("masterField").trimmed();
        b.campoDettaglio = a.testo("detailField").trimmed();
        // Unlike the dataset and field names, the condition is kept exactly as written, outer
        // spaces included.
        b.condizione = a.testo("condition");
        b.visibile = a.booleano("visible", true);
        b.colonne = leggiColonne(a);
        b.interaLarghezza = a.booleano("spanColumns", false);
        b.nuovaPagina = a.booleano("newPage", false);
        b.azzeraNumeroPagina = a.booleano("resetPageNumber", false);
        b.ripetiSuNuovaPagina = a.booleano("repeatOnNewPage", false);
        while (elementoFiglio()) b.oggetti.push_back(leggiOggetto());
        return b;
    }

    // Shared by pages and bands, since both accept the same three column attributes.
    static Colonne leggiColonne(const Attributi& a) {
        Colonne c;
        const double numero = a.numero("columns", 1);
        // The number is read as a double so that 2.5 can be refused here instead of being cut to 2
        // by the conversion.
        if (numero < 1 || numero > 20 || numero != std::floor(numero))
            a.errore(QStringLiteral("numero di colonne \"%1\" non valido (da 1 a 20)").arg(a.testo("columns")));
        c.numero = int(numero);
        c.larghezza = a.numero("columnWidth", 0);
        c.spaziatura = a.numero("columnGap", 0);
        if (c.larghezza < 0 || c.spaziatura < 0) a.errore(QStringLiteral("larghezza o spaziatura delle colonne negativa"));
        return c;
    }

    // Reads the same attributes for every kind of object, whether the kind uses them or not. A
    // malformed number is therefore an error even on an object that would not draw it.
    Oggetto leggiOggetto() {
        Oggetto o;
        bool trovato = false;
        for (const NomeOggetto& n : NomiOggetti)
            if (xml_.name() == QLatin1String(n.elemento)) {
                o.tipo = n.tipo;
                trovato = true;
            }
        if (!trovato) elementoSconosciuto();
        // The attributes must be taken before readElementText below, which moves the reader to the
        // end tag.
        const Attributi a(xml_);
        o.nome = a.testo("name");
        o.visibile = a.booleano("visible", true);
        o.sposta = a.booleano("shift", true);
        o.x = a.numero("x", 0);
        o.y = a.numero("y", 0);
        o.w = a.numero("w", 0);
        o.h = a.numero("h", 0);
        o.x1 = a.numero("x1", 0);
        o.y1 = a.numero("y1", 0);
        o.x2 = a.numero("x2", 0);
        o.y2 = a.numero("y2", 0);
        // The defaults here and for size, color, width and symbology come from a fresh Oggetto.
        // The writer compares font, size, color and width with the same source, so a value it
        // leaves out is read back unchanged.
        o.font = a.testo("font", o.font);
        o.dimensione = a.numero("size", o.dimensione);
        if (o.dimensione <= 0) a.errore(QStringLiteral("dimensione del carattere non valida"));
        o.grassetto = a.booleano("bold", false);
        o.corsivo = a.booleano("italic", false);
        o.sottolineato = a.booleano("underline", false);
        o.allineamento = a.scelta("align", ValoriAllineamento, Allineamento::Sinistra);
        o.allineamentoVerticale = a.scelta("valign", ValoriVerticale, AllineamentoVerticale::Alto);
        o.colore = a.colore("color", o.colore);
        o.sfondo = a.colore("background", QColor());
        o.bordo = a.booleano("border", false);
        o.aCapo = a.booleano("wrap", true);
        o.cresce = a.booleano("stretch", false);
        o.html = a.booleano("html", false);
        o.formato = a.testo("format");
        // On an object "width" is the thickness of the stroke and "w" its extent; on a page
        // "width" is the paper's. In the same way "size" is the font size here and the paper
        // format there.
        o.spessore = a.numero("width", o.spessore);
        o.riempimento = a.colore("fill", QColor());
        o.campo = a.testo("field");
        o.file = a.testo("file");
        o.mantieniProporzioni = a.booleano("keepAspect", true);
        o.simbologia = a.testo("symbology", o.simbologia).trimmed().toLower();
        o.mostraTesto = a.booleano("showText", true);
        // The symbology is checked for barcodes only, after being trimmed and lowered, so "EAN13"
        // is accepted.
        if (o.tipo == TipoOggetto::CodiceABarre && o.simbologia != u"code39" && o.simbologia != u"code128" &&
            o.simbologia != u"ean13" && o.simbologia != u"qr")
            a.errore(QStringLiteral("simbologia \"%1\" sconosciuta").arg(o.simbologia));
        // The element's text is the object's content. A child element inside it is an error, which
        // the next lines give its own message, apart from malformed XML.
        o.testo = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (xml_.hasError()) {
            if (xml_.error() == QXmlStreamReader::UnexpectedElementError)
                erroreQui(QStringLiteral("l'elemento <%1> non può contenere altri elementi")
                              .arg(QLatin1String(NomiOggetti[size_t(o.tipo)].elemento)));
            erroreXml();
        }
        return o;
    }

    QXmlStreamReader xml_;
};

// Writes only what differs from the defaults, so saved templates stay short.
class Scrittore {
public:
    // Writes through the pointer into the caller's string, which must outlive this object.
    explicit Scrittore(QString* uscita) : xml_(uscita) { xml_.setAutoFormatting(true); }

    void scrivi(const Modello& m) {
        xml_.writeStartDocument();
        xml_.writeStartElement(QStringLiteral("report"));
        xml_.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
        for (const Pagina& p : m.pagine) scriviPagina(p);
        xml_.writeEndElement();
        xml_.writeEndDocument();
    }

private:
    // Twelve significant digits hide the noise of binary fractions: 0.1 + 0.2 is written as 0.3.
    static QString numero(double v) { return QString::number(v, 'g', 12); }
    void attr(const char* nome, const QString& v) { xml_.writeAttribute(QLatin1String(nome), v); }
    // Empty text is left out, and reading back gives an empty string for the missing attribute.
    void attrSe(const char* nome, const QString& v) {
        if (!v.isEmpty()) attr(nome, v);
    }
    // The comparison is exact, so a value that differs from the default by a rounding error is
    // still written.
    void attrNumero(const char* nome, double v, double predefinito) {
        if (v != predefinito) attr(nome, numero(v));
    }
    void attrBool(const char* nome, bool v, bool predefinito) {
        if (v != predefinito) attr(nome, v ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // An invalid colour stands for no colour and is not written. Opaque colours take the form
    // #rrggbb; others put the alpha first, so half-transparent red is #80ff0000.
    void attrColore(const char* nome, const QColor& c, const QColor& predefinito) {
        if (c.isValid() && c != predefinito)
            attr(nome, c.name(c.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb));
    }

    void scriviPagina(const Pagina& p) {
        xml_.writeStartElement(QStringLiteral("page"));
        attr("name", p.nome);
        // A custom page is written without "size": the presence of width and height is enough for
        // leggiPagina to make it custom again.
        if (p.formato == u"custom") {
            attr("width", numero(p.larghezza));
            attr("height", numero(p.altezza));
        } else {
            attr("size", p.formato);
        }
        // Portrait is the default when reading, so only landscape is written.
        if (p.orizzontale) attr("orientation", QStringLiteral("landscape"));
        attrNumero("marginLeft", p.margineSinistro, 10);
        attrNumero("marginTop", p.margineAlto, 10);
        attrNumero("marginRight", p.margineDestro, 10);
        attrNumero("marginBottom", p.margineBasso, 10);
        attrBool("visible", p.visibile, true);
        scriviColonne(p.colonne);
        for (const Banda& b : p.bande) scriviBanda(b);
        xml_.writeEndElement();
    }

    void scriviBanda(const Banda& b) {
        xml_.writeStartElement(QStringLiteral("band"));
        attr("type", nomeTipoBanda(b.tipo));
        attrSe("name", b.nome);
        // The height is written even when it is 0.
        attr("height", numero(b.altezza));
        attrSe("dataset", b.dataset);
        attrSe("masterField", b.campoMaster);
        attrSe("detailField", b.campoDettaglio);
        attrSe("condition", b.condizione);
        attrBool("visible", b.visibile, true);
        scriviColonne(b.colonne);
        attrBool("spanColumns", b.interaLarghezza, false);
        attrBool("newPage", b.nuovaPagina, false);
        attrBool("resetPageNumber", b.azzeraNumeroPagina, false);
        attrBool("repeatOnNewPage", b.ripetiSuNuovaPagina, false);
        for (const Oggetto& o : b.oggetti) scriviOggetto(o);
        xml_.writeEndElement();
    }

    void scriviColonne(const Colonne& c) {
        // With a single column the width and gap are left out too, so they are not kept across a
        // save.
        if (c.numero == 1) return;
        attr("columns", QString::number(c.numero));
        attrNumero("columnWidth", c.larghezza, 0);
        attrNumero("columnGap", c.spaziatura, 0);
    }

    // Writes just the attributes that its kind uses, so a value set on another kind, such as a
    // font on a rectangle, does not survive a save. The attributes have to come before the text,
    // because the stream closes the start tag at the first character.
    void scriviOggetto(const Oggetto& o) {
        const Oggetto d;
        xml_.writeStartElement(QLatin1String(NomiOggetti[size_t(o.tipo)].elemento));
        attrSe("name", o.nome);
        attrBool("visible", o.visibile, true);
        attrBool("shift", o.sposta, true);
        // A line is defined by its two end points, the other kinds by a corner and a size.
        // Coordinates are written even when they are zero.
        if (o.tipo == TipoOggetto::Linea) {
            attr("x1", numero(o.x1));
            attr("y1", numero(o.y1));
            attr("x2", numero(o.x2));
            attr("y2", numero(o.y2));
        } else {
            attr("x", numero(o.x));
            attr("y", numero(o.y));
            attr("w", numero(o.w));
            attr("h", numero(o.h));
        }
        switch (o.tipo) {
        case TipoOggetto::Testo: scriviStileTesto(o, d); break;
        case TipoOggetto::Linea:
        case TipoOggetto::Rettangolo:
            attrNumero("width", o.spessore, d.spessore);
            attrColore("color", o.colore, d.colore);
            attrColore("fill", o.riempimento, QColor());
            break;
        case TipoOggetto::Immagine:
            attrSe("field", o.campo);
            attrSe("file", o.file);
            attrBool("keepAspect", o.mantieniProporzioni, true);
            break;
        case TipoOggetto::CodiceABarre:
            // Written even when it equals the default, so a saved barcode names its symbology.
            attr("symbology", o.simbologia);
            attrBool("showText", o.mostraTesto, true);
            break;
        }
        // The stream escapes characters such as < and &, so the text can be passed as it is.
        if (!o.testo.isEmpty()) xml_.writeCharacters(o.testo);
        xml_.writeEndElement();
    }

    // The parameter d is a fresh object that supplies the defaults for font, size, alignment and
    // colour. The plain true and false values must match those in leggiOggetto.
    void scriviStileTesto(const Oggetto& o, const Oggetto& d) {
        if (o.font != d.font) attr("font", o.font);
        attrNumero("size", o.dimensione, d.dimensione);
        attrBool("bold", o.grassetto, false);
        attrBool("italic", o.corsivo, false);
        attrBool("underline", o.sottolineato, false);
        if (o.allineamento != d.allineamento) attr("align", QLatin1String(ValoriAllineamento[size_t(o.allineamento)].second));
        if (o.allineamentoVerticale != d.allineamentoVerticale)
            attr("valign", QLatin1String(ValoriVerticale[size_t(o.allineamentoVerticale)].second));
        attrColore("color", o.colore, d.colore);
        attrColore("background", o.sfondo, QColor());
        attrBool("border", o.bordo, false);
        attrBool("wrap", o.aCapo, true);
        attrBool("stretch", o.cresce, false);
        attrBool("html", o.html, false);
        attrSe("format", o.formato);
    }

    QXmlStreamWriter xml_;
};

}  // namespace

// One page with the defaults of Pagina, named as leggiPagina would name an unnamed first page.
Modello modelloVuoto() {
    Modello m;
    m.pagine.push_back(Pagina{});
    m.pagine.back().nome = QStringLiteral("Pagina1");
    return m;
}

Modello leggi(const QString& testo) {
    // A text of spaces alone counts as empty and gives the empty report, where the XML reader
    // would raise an error.
    if (testo.trimmed().isEmpty()) return modelloVuoto();
    return Lettore(testo).leggi();
}

QString scrivi(const Modello& modello) {
    QString uscita;
    Scrittore(&uscita).scrivi(modello);
    return uscita;
}

// Gives the name used in the XML, or an empty string for a type not in the table.
QString nomeTipoBanda(TipoBanda tipo) {
    for (const NomeBanda& n : NomiBande)
        if (n.tipo == tipo) return QLatin1String(n.nome);
    return {};
}

// Builds the phrase that tells the user which object an error concerns. An object with a name is
// identified by it alone. Otherwise kind, place and band are given: the third object, a text, in
// an unnamed title band becomes: nell'oggetto Testo 3 della banda "title".
QString descrizioneOggetto(const Oggetto& oggetto, int posizione, const Banda& banda) {
    if (!oggetto.nome.isEmpty()) return QStringLiteral("nell'oggetto \"%1\"").arg(oggetto.nome);
    const QString nomeBanda = banda.nome.isEmpty() ? nomeTipoBanda(banda.tipo) : banda.nome;
    // The band's name is filled in last, so a percent sequence inside it is not taken for a
    // placeholder.
    return QStringLiteral("nell'oggetto %1 %2 della banda \"%3\"")
        .arg(QLatin1String(NomiOggetti[size_t(oggetto.tipo)].descrizione))
        .arg(posizione + 1)
        .arg(nomeBanda);
}

}  // namespace modelloreport
