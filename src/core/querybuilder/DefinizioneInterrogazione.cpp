/*
 * Parses the XML kept with a stored query into plain structures, using QDomDocument.
 * Definizione::leggi parses the text once, keeps a copy and fills caption, flags, parameters and
 * supplementary statements with tolerant readers, so an odd value there becomes a default.
 * tabelleModificabili parses the kept copy again on request and goes through the strict readers,
 * which throw EKvaError naming the attribute. The helpers in definizione_xml hold no state; they
 * signal "nothing here" with a null element or an empty optional and leave the reaction to their
 * caller.
 */
#include "core/querybuilder/DefinizioneInterrogazione.h"

#include "db/Errors.h"

#include <QDomDocument>
#include <QDomElement>

#include <climits>
#include <cmath>

// Attribute and element names are matched exactly as the definitions have
// always been written ("Caption", "IsEditable", "EditableTable", ...): the
// stored definitions are the contract, and a looser match would read
// attributes that older programs ignored. Only the root FORM and the SQL and
// QUERY elements are matched without regard to case, as they always were.
namespace interrogazioni {

namespace definizione_xml {

QDomDocument analizza(const QString& xml) {
    QDomDocument documento;
    QString errore;
    int riga = 0;
    int colonna = 0;
    if (!documento.setContent(xml, &errore, &riga, &colonna)) {
        // The parser's message is set in the middle of a sentence, before "(riga", so its own
        // final full stop is dropped.
        if (errore.endsWith(QLatin1Char('.'))) errore.chop(1);
        throw EKvaError(QStringLiteral("Definizione dei parametri non valida: %1 (riga %2, colonna %3)")
                            .arg(errore).arg(riga).arg(colonna));
    }
    return documento;
}

// A root of another name carries nothing the program reads.
QDomElement radiceForm(const QDomDocument& documento) {
    // The empty result is a null QDomElement; both callers test it with isNull and then return a
    // definition without content.
    QDomElement radice = documento.documentElement();
    if (radice.tagName().compare(QLatin1String("FORM"), Qt::CaseInsensitive) != 0) return {};
    return radice;
}

bool nomeSenzaCaso(const QDomElement& e, const char* nome) {
    return e.tagName().compare(QLatin1String(nome), Qt::CaseInsensitive) == 0;
}

// Blank pieces vanish, so "a; ;b;" gives "a" and "b". A piece's index in the result is therefore
// not its position in the text.
QStringList dividi(const QString& testo, QChar separatore) {
    QStringList parti;
    for (const QString& parte : testo.split(separatore, Qt::SkipEmptyParts)) {
        const QString pulita = parte.trimmed();
        if (!pulita.isEmpty()) parti << pulita;
    }
    return parti;
}

// Integers as the definitions have always written them: decimal, or
// hexadecimal with "$" or "0x" (colours are often written that way).
std::optional<qint64> intero(const QString& testo) {
    // "$FF" gives 255 and "0x10" gives 16. Empty text, stray characters and values beyond 64 bits
    // give no value, which each caller turns into a default or an error.
    const QString t = testo.trimmed();
    bool ok = false;
    qint64 valore = 0;
    if (t.startsWith(QLatin1Char('$')))
        valore = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        valore = t.mid(2).toLongLong(&ok, 16);
    else
        valore = t.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return valore;
}

// Three outcomes: "TRUE" and "-1" are true, "0.0" is false, "" and "yes" are no value.
// booleanoTollerante reads the last as false, booleanoStretto throws on it.
std::optional<bool> booleano(const QString& testo) {
    const QString t = testo.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    const double numero = t.toDouble(&ok);
    if (!ok || !std::isfinite(numero)) return std::nullopt;
    return numero != 0;
}

QString modalitaApertura(const QString& testo) {
    // " xls " gives "XLS"; a word outside the list gives an empty string, the same as an absent
    // attribute.
    const QString maiuscolo = testo.trimmed().toUpper();
    static const QStringList note = {"REPORT", "XLS", "EXCEL", "EDIT", "ASK"};
    return note.contains(maiuscolo) ? maiuscolo : QString();
}

// The comparison is exact, so "boolean" in lower case falls through to Testo like any unknown
// type.
TipoParametro tipoParametro(const QString& testo) {
    if (testo == QLatin1String("Boolean")) return TipoParametro::Booleano;
    if (testo == QLatin1String("Date")) return TipoParametro::Data;
    if (testo == QLatin1String("DateTime")) return TipoParametro::DataOra;
    return TipoParametro::Testo;
}

// The element's tag is not looked at: the kind comes from its "type" attribute. With another type
// the kind stays Nessuno, yet the remaining attributes are still filled in.
ProprietaLookup proprietaLookup(const QDomElement& e) {
    ProprietaLookup p;
    if (e.isNull()) return p;
    const QString tipo = e.attribute("type");
    if (tipo == QLatin1String("lookup")) p.tipo = TipoLookup::Lookup;
    else if (tipo == QLatin1String("array-lookup")) p.tipo = TipoLookup::ArrayLookup;
    p.sqlLista = e.attribute("SQLList");
    p.campiChiave = e.attribute("KeyFields");
    p.campiLista = dividi(e.attribute("FieldsList"), QLatin1Char(';'));
    p.didascalieCampi = e.attribute("FieldsCaptions");
    return p;
}

DefinizioneParametro parametro(const QDomElement& e) {
    DefinizioneParametro d;
    d.nome = e.attribute("name");
    d.didascalia = e.attribute("Caption");
    d.tipo = tipoParametro(e.attribute("type"));
    // Without a child element this passes a null element, for which proprietaLookup returns its
    // defaults.
    d.lookup = proprietaLookup(e.firstChildElement());
    d.sqlDefault = e.attribute("DefaultValue").trimmed();
    return d;
}

// An empty name still names a query: only a missing one is skipped, as the
// format says; the caller decides what an empty name means for its pages.
std::vector<QuerySupplementare> supplementari(const QDomElement& radice) {
    std::vector<QuerySupplementare> query;
    // Several SQL elements are allowed; their queries are joined in document order, which is also
    // the order in which apri runs them.
    for (QDomElement sql = radice.firstChildElement(); !sql.isNull(); sql = sql.nextSiblingElement()) {
        if (!nomeSenzaCaso(sql, "SQL")) continue;
        for (QDomElement q = sql.firstChildElement(); !q.isNull(); q = q.nextSiblingElement()) {
            if (!nomeSenzaCaso(q, "QUERY") || !q.hasAttribute("name")) continue;
            query.push_back({q.attribute("name"), q.text(),
                             q.attribute("DataSource").trimmed().compare(QLatin1String("main"),
                                                                          Qt::CaseInsensitive) == 0});
        }
    }
    return query;
}

// ---- EditableTable: strict, read when the grid is built ----

[[noreturn]] void nonValido(const QString& cosa, const QString& testo) {
    // Because this cannot return, callers dereference their optional right after the check that
    // leads here.
    throw EKvaError(QStringLiteral("EditableTable: %1 non valido: \"%2\"").arg(cosa, testo));
}

// Only absence is an error: an attribute that is present but empty is returned as an empty string.
QString richiesto(const QDomElement& e, const char* nome) {
    if (!e.hasAttribute(nome))
        throw EKvaError(QStringLiteral("EditableTable: attributo %1 mancante").arg(QLatin1String(nome)));
    return e.attribute(nome);
}

// Meant for an attribute already known to exist, since an absent one reads as "" and throws. The
// range is checked on 64 bits, before narrowing to int.
int interoStretto(const QDomElement& e, const char* nome) {
    const QString testo = e.attribute(nome);
    const auto valore = intero(testo);
    if (!valore || *valore < INT_MIN || *valore > INT_MAX) nonValido(QLatin1String(nome), testo);
    return static_cast<int>(*valore);
}

bool booleanoStretto(const QDomElement& e, const char* nome) {
    const QString testo = e.attribute(nome);
    const auto valore = booleano(testo);
    if (!valore) nonValido(QLatin1String(nome), testo);
    return *valore;
}

// An absent attribute gives an empty list. "80;;120" gives two widths, 80 and 120, and one bad or
// negative piece rejects the whole text, which the message quotes.
QList<int> larghezze(const QDomElement& e) {
    QList<int> valori;
    const QString testo = e.attribute("widths");
    for (const QString& parte : dividi(testo, QLatin1Char(';'))) {
        const auto valore = intero(parte);
        if (!valore || *valore < 0 || *valore > INT_MAX) nonValido(QStringLiteral("widths"), testo);
        valori << static_cast<int>(*valore);
    }
    return valori;
}

// A negative number is one of the platform's system colours, not an RGB
// value: the column keeps the window colour, which is what those name.
std::optional<QColor> colore(const QString& testo) {
    const auto valore = intero(testo);
    if (!valore || *valore < 0 || *valore > 0xFFFFFF) return std::nullopt;
    const auto v = static_cast<int>(*valore);
    // Red sits in the lowest byte: $FF8000 gives red 0, green 128, blue 255.
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

LookupCampo lookupCampo(const QDomElement& e) {
    LookupCampo l;
    l.sqlLista = richiesto(e, "LookupQuery");
    l.campiLista = dividi(richiesto(e, "lookupField"), QLatin1Char(';'));
    // With lookupField "id;nome" and no lookupKey the key is "id". A lookupKey that is present but
    // empty stays empty, and value(0) gives an empty string if the list has no entries.
    l.campoChiave = e.hasAttribute("lookupKey") ? e.attribute("lookupKey").trimmed()
                                                 : l.campiLista.value(0);
    l.larghezze = larghezze(e);
    l.seguePrincipale = e.hasAttribute("MasterSource");
    // MasterFields is demanded only when MasterSource is present; otherwise the list stays empty
    // and nothing is reported.
    if (l.seguePrincipale) l.campiPrincipale = dividi(richiesto(e, "MasterFields"), QLatin1Char(';'));
    return l;
}

PulsanteCampo pulsanteCampo(const QDomElement& e) {
    PulsanteCampo p;
    p.onClick = richiesto(e, "OnClick");
    p.metodo = richiesto(e, "Method");
    p.tipoDato = richiesto(e, "DataType");
    p.campiDati = dividi(richiesto(e, "DataFieldList"), QLatin1Char(','));
    return p;
}

CampoModificabile campo(const QDomElement& e) {
    CampoModificabile c;
    c.nome = richiesto(e, "name");
    // ReadOnly and Visible never stopped a grid: they read as the root's Booleans.
    if (e.hasAttribute("ReadOnly")) c.solaLettura = booleanoTollerante(e.attribute("ReadOnly"));
    // The presence test matters: an absent attribute would read as "" and so as false, hiding
    // columns that should keep the default of true.
    if (e.hasAttribute("Visible")) c.visibile = booleanoTollerante(e.attribute("Visible"));
    // A width that is missing, unreadable, negative or too large for int leaves the default of 100
    // instead of stopping the grid.
    const auto larghezza = intero(e.attribute("Width"));
    if (larghezza && *larghezza >= 0 && *larghezza <= INT_MAX) c.larghezza = static_cast<int>(*larghezza);
    c.formato = e.attribute("Format");
    c.colore = colore(e.attribute("BkColor"));
    c.didascalia = e.attribute("Caption");
    // The tag must be "lookup" in lower case, and just the first such child is read; the same goes
    // for "button" below.
    if (const QDomElement l = e.firstChildElement("lookup"); !l.isNull()) c.lookup = lookupCampo(l);
    if (const QDomElement b = e.firstChildElement("button"); !b.isNull()) c.pulsante = pulsanteCampo(b);
    return c;
}

TabellaModificabile tabella(const QDomElement& e) {
    TabellaModificabile t;
    if (e.hasAttribute("FontSize")) t.dimensioneCarattere = interoStretto(e, "FontSize");
    if (e.hasAttribute("GridMode")) t.modalitaGriglia = booleanoStretto(e, "GridMode");
    for (QDomElement figlio = e.firstChildElement(); !figlio.isNull(); figlio = figlio.nextSiblingElement()) {
        // A missing UPDATE, INSERT or DELETE child gives an empty text. conSqlUpdate tells an
        // SQLUpdate without statements apart from no SQLUpdate; a second such element replaces the
        // texts of the first.
        if (figlio.tagName() == QLatin1String("SQLUpdate")) {
            t.conSqlUpdate = true;
            t.sqlUpdate = figlio.firstChildElement("UPDATE").text().trimmed();
            t.sqlInsert = figlio.firstChildElement("INSERT").text().trimmed();
            t.sqlDelete = figlio.firstChildElement("DELETE").text().trimmed();
        } else if (figlio.tagName() == QLatin1String("field")) {
            t.campi.push_back(campo(figlio));
        }
    }
    return t;
}

}  // namespace definizione_xml

Definizione Definizione::leggi(const QString& xml) {
    Definizione d;
    if (xml.trimmed().isEmpty()) return d;
    const QDomDocument documento = definizione_xml::analizza(xml);
    // Set after parsing has succeeded and before the root is examined, so a well-formed text with
    // another root still counts as present.
    d.presente_ = true;
    d.testo_ = xml;
    const QDomElement radice = definizione_xml::radiceForm(documento);
    if (radice.isNull()) return d;

    d.didascalia_ = radice.attribute("Caption");
    d.modificabile_ = booleanoTollerante(radice.attribute("IsEditable"));
    d.modalitaApertura_ = definizione_xml::modalitaApertura(radice.attribute("OpenMode"));
    d.templateExport_ = radice.attribute("ExportTemplate");
    for (QDomElement e = radice.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // Any child of the root with a "name" attribute counts as a parameter, whatever its tag.
        // The presence of Caption is stored apart because attribute() returns "" both for an empty
        // and for a missing one.
        if (e.hasAttribute("name"))
            d.elementi_.push_back({definizione_xml::parametro(e), e.hasAttribute("Caption")});
    }
    d.supplementari_ = definizione_xml::supplementari(radice);
    return d;
}

DefinizioneParametro Definizione::parametro(const QString& nome) const {
    // Searching backwards makes the last duplicate win. If that one lacks Caption this throws,
    // without falling back to an earlier one; a parameter nobody asks for never raises the error.
    for (auto it = elementi_.rbegin(); it != elementi_.rend(); ++it) {
        if (it->definizione.nome != nome) continue;
        if (!it->haDidascalia)
            throw EKvaError(QStringLiteral("Parametro \"%1\": attributo Caption mancante").arg(nome));
        return it->definizione;
    }
    DefinizioneParametro libero;
    libero.nome = nome;
    libero.didascalia = nome;
    return libero;
}

std::vector<TabellaModificabile> Definizione::tabelleModificabili() const {
    std::vector<TabellaModificabile> tabelle;
    if (!presente_) return tabelle;
    const QDomElement radice = definizione_xml::radiceForm(definizione_xml::analizza(testo_));
    if (radice.isNull()) return tabelle;
    for (QDomElement e = radice.firstChildElement("EditableTable"); !e.isNull();
         e = e.nextSiblingElement("EditableTable"))
        tabelle.push_back(definizione_xml::tabella(e));
    return tabelle;
}

bool booleanoTollerante(const QString& testo) {
    return definizione_xml::booleano(testo).value_or(false);
}

}  // namespace interrogazioni
