/*
 * Turns cell values into text and typed text back into values, under rules chosen by the column's
 * type. That type comes from tipoDaOid for server columns or tipoDaValore for values in memory.
 * formatta gives the text to show, testoModifica the one to edit, and interpreta reads input back
 * into the type; confronta orders two values. Numbers pass through Decimal, and their masks are
 * split into sections, parsed and kept in a cache for each thread. formatoExcel splits masks the
 * same way to rewrite them for spreadsheets.
 */
#include "core/grid/Formati.h"
#include "core/TMDPrincipale.h"
#include "db/RowSet.h"
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QTime>
#include <cmath>
#include <vector>

namespace formati {
namespace {

bool nullo(const QVariant& v) { return !v.isValid() || v.isNull(); }

int idTipo(const QVariant& v) { return v.metaType().id(); }

// Decimal is not a built-in Qt type and has no constant id, so the whole meta type is compared.
bool decimale(const QVariant& v) { return v.metaType() == QMetaType::fromType<Decimal>(); }

// Sections of a mask split on ";" outside quotes.
QStringList sezioni(const QString& maschera) {
    // The quotes are kept in the sections, because analizza and formatoExcel read them again:
    // 0;"a;b" gives 0 and "a;b". There is at least one section, even for an empty mask, which lets
    // formattaMaschera take the first without a check.
    QStringList out;
    QString corrente;
    QChar virgolette;
    for (QChar c : maschera) {
        if (!virgolette.isNull()) {
            // Only the kind of quote that opened the literal closes it; the other kind is plain
            // text inside.
            if (c == virgolette) virgolette = QChar();
        } else if (c == u'"' || c == u'\'') {
            virgolette = c;
        } else if (c == u';') {
            out << corrente;
            corrente.clear();
            continue;
        }
        corrente += c;
    }
    out << corrente;
    return out;
}

bool segnaposto(QChar c) { return c == u'0' || c == u'#' || c == u',' || c == u'.'; }

// One section of a mask, taken apart: literal text on both sides of a single number block, with
// the fewest integer digits and the fewest and most decimals. Without conNumero the section is
// fixed text and shows no digits.
struct Sezione {
    QString prefisso;
    QString suffisso;
    bool conNumero = false;
    int interiMinimi = 0;
    bool migliaia = false;
    int decimaliMinimi = 0;
    int decimaliMassimi = 0;
};

// "#,##0.0#" gives thousands on, one integer digit at least and one to two decimals. 0.00 "kg"
// gives two fixed decimals and the suffix " kg", with the blank outside the quotes kept.
Sezione analizza(const QString& testo) {
    Sezione s;
    bool puntoVisto = false;
    QChar virgolette;
    for (QChar c : testo) {
        // Inside quotes even "0", "#" or "." are literal, so this test comes before the one for
        // placeholders.
        if (!virgolette.isNull()) {
            if (c == virgolette) virgolette = QChar();
            else (s.conNumero ? s.suffisso : s.prefisso) += c;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            virgolette = c;
            continue;
        }
        if (!segnaposto(c)) {
            (s.conNumero ? s.suffisso : s.prefisso) += c;
            continue;
        }
        // A literal between two placeholders is dropped: the number is one block.
        if (s.conNumero) s.suffisso.clear();
        s.conNumero = true;
        if (c == u'.') {
            puntoVisto = true;
        } else if (c == u',') {
            // A comma asks for thousands separators only when it stands before the decimal point.
            if (!puntoVisto) s.migliaia = true;
        } else if (!puntoVisto) {
            if (c == u'0') ++s.interiMinimi;
        } else {
            // Every place after the point allows a decimal; only a "0" forces it to be shown.
            ++s.decimaliMassimi;
            if (c == u'0') ++s.decimaliMinimi;
        }
    }
    return s;
}

// Counts from the right: "1234567" gets a separator before the 2 and before the 5. It takes bare
// digits, since a minus sign would be counted as one; formattaMaschera adds the sign afterwards.
QString conMigliaia(const QString& cifre) {
    QString out;
    const qsizetype n = cifre.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += SeparatoreMigliaia;
        out += cifre[i];
    }
    return out;
}

// No thousands separators and no rounding, so the text can be edited and read back by leggiNumero.
QString testoDecimale(const Decimal& d) {
    QString s = d.toString();
    s.replace(u'.', SeparatoreDecimali);
    return s;
}

QDateTime comeDataOra(const QVariant& v) {
    if (idTipo(v) == QMetaType::QDate) return v.toDate().startOfDay();
    return v.toDateTime();
}

// A date as it stands, without the round trip through the local time zone
// that a date and time asks of the C library.
QDate comeData(const QVariant& v) {
    if (idTipo(v) == QMetaType::QDate) return v.toDate();
    return v.toDateTime().date();
}

// "dd/MM/yyyy", written out digit by digit: grids show many dates, and the
// general format is read anew for each.
QString dataBreve(const QDate& d) {
    int anno = 0, mese = 0, giorno = 0;
    d.getDate(&anno, &mese, &giorno);
    // The text below has exactly ten characters, which fits only four-digit years. Other years
    // take the general format, as does an invalid date, which comes out empty.
    if (!d.isValid() || anno < 1000 || anno > 9999) return d.toString(QStringLiteral("dd/MM/yyyy"));
    const auto cifra = [](int n) { return QChar(u'0' + n); };
    const QChar testo[] = {cifra(giorno / 10), cifra(giorno % 10), u'/', cifra(mese / 10), cifra(mese % 10), u'/',
                           cifra(anno / 1000), cifra(anno / 100 % 10), cifra(anno / 10 % 10), cifra(anno % 10)};
    return QString(testo, 10);
}

bool temporale(const QVariant& v) {
    return idTipo(v) == QMetaType::QDate || idTipo(v) == QMetaType::QDateTime;
}

// QString::compare promises only the sign of its result; callers of confronta get -1, 0 or 1.
int segno(int x) { return x < 0 ? -1 : (x > 0 ? 1 : 0); }

// Tries the formats in the order given and stops at the first that reads the whole text; `out` is
// left alone when none does.
template <typename T>
bool primoValido(const QString& s, std::initializer_list<const char*> formati, T (*leggi)(const QString&, const QString&),
                 T& out) {
    for (const char* f : formati) {
        T v = leggi(s, QString::fromLatin1(f));
        if (v.isValid()) {
            out = v;
            return true;
        }
    }
    return false;
}

// fromString is overloaded, so its address would not tell primoValido which version to use; these
// three give it one plain function each.
QDate leggiData(const QString& s, const QString& f) { return QDate::fromString(s, f); }
QDateTime leggiDataOra(const QString& s, const QString& f) { return QDateTime::fromString(s, f); }
QTime leggiOra(const QString& s, const QString& f) { return QTime::fromString(s, f); }

}  // namespace

// The numbers are the server's type codes. A type not listed is treated as text, so new types
// still show something.
TipoDato tipoDaOid(unsigned oid) {
    switch (oid) {
    case 16: return TipoDato::Booleano;
    case 17: return TipoDato::Binario;
    case 20: case 21: case 23: case 26: return TipoDato::Intero;
    case 700: case 701: return TipoDato::Virgola;
    case 1700: return TipoDato::Decimale;
    case 1082: return TipoDato::Data;
    case 1114: case 1184: return TipoDato::DataOra;
    case 1083: case 1266: return TipoDato::Ora;
    default: return TipoDato::Testo;
    }
}

TipoDato tipoDaValore(const QVariant& v) {
    // Tested ahead of the switch because the id of Decimal is assigned at run time and cannot be a
    // case label.
    if (decimale(v)) return TipoDato::Decimale;
    switch (idTipo(v)) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
        return TipoDato::Intero;
    case QMetaType::Double: case QMetaType::Float: return TipoDato::Virgola;
    case QMetaType::QDate: return TipoDato::Data;
    case QMetaType::QDateTime: return TipoDato::DataOra;
    case QMetaType::QTime: return TipoDato::Ora;
    case QMetaType::Bool: return TipoDato::Booleano;
    case QMetaType::QByteArray: return TipoDato::Binario;
    default: return TipoDato::Testo;
    }
}

bool numerico(TipoDato tipo) {
    return tipo == TipoDato::Intero || tipo == TipoDato::Decimale || tipo == TipoDato::Virgola;
}

// The main module may not exist, or may have no format set; both fall back on the default mask.
QString mascheraValuta() {
    if (MDPrincipale && !MDPrincipale->FormatoDisplay.isEmpty()) return MDPrincipale->FormatoDisplay;
    return TMDPrincipale::FormatoDisplayPredefinito;
}

// The currency flag wins over an explicit mask, and the mask wins over the number of decimals.
// Three decimals give "#,##0.000", none gives "#,##0", and a negative count means no mask at all.
QString mascheraNumero(const FormatoColonna& f) {
    if (f.valuta) return mascheraValuta();
    if (!f.maschera.isEmpty()) return f.maschera;
    if (f.decimali > 0) return QStringLiteral("#,##0.") + QString(f.decimali, u'0');
    if (f.decimali == 0) return QStringLiteral("#,##0");
    return {};
}

namespace {

// A mask's sections as formattaMaschera reads them. Grids format every
// number they draw with the few masks of their columns: each is read once.
struct ParteMaschera {
    // Keeps an empty section apart from one that shows nothing. In 0; the second section is empty
    // and negatives use the first with a minus; in 0;"" it is present but blank, so negatives are
    // not shown.
    bool vuota = true;
    Sezione sezione;
};

// Each thread has its own cache, so no lock is needed. The reference returned holds only until the
// next call on the same thread, which may grow or empty the cache; formattaMaschera is done with
// it before then.
const std::vector<ParteMaschera>& partiMaschera(const QString& maschera) {
    thread_local QHash<QString, std::vector<ParteMaschera>> lette;
    auto letta = lette.constFind(maschera);
    if (letta != lette.constEnd()) return *letta;
    // Keeps the cache bounded: when 256 masks are held it is emptied and fills again from the
    // masks in use.
    if (lette.size() >= 256) lette.clear();
    std::vector<ParteMaschera> parti;
    for (const QString& testo : sezioni(maschera)) parti.push_back({testo.isEmpty(), analizza(testo)});
    return *lette.insert(maschera, std::move(parti));
}

}  // namespace

// The order is section, rounding, trimming, grouping, sign. With "#,##0.00", -12.345 has no
// negative section, so the minus is set aside, 12.345 rounds away from zero to 12.35 and the
// result is "-12,35".
QString formattaMaschera(const Decimal& valore, const QString& maschera) {
    if (maschera.isEmpty()) return testoDecimale(valore);
    const std::vector<ParteMaschera>& parti = partiMaschera(maschera);
    Decimal v = valore;
    const Sezione* sezione = &parti[0].sezione;
    bool meno = false;
    // A negative section shows the number without a minus, because the mask carries its own sign:
    // 0;(0) writes -5 as "(5)".
    if (v.isNegative() && parti.size() >= 2 && !parti[1].vuota) {
        sezione = &parti[1].sezione;
        v = -v;
    } else if (v.isZero() && parti.size() >= 3 && !parti[2].vuota) {
        sezione = &parti[2].sezione;
    } else if (v.isNegative()) {
        meno = true;
        v = -v;
    }
    const Sezione& s = *sezione;
    // A section of text alone replaces the number completely.
    if (!s.conNumero) return s.prefisso + s.suffisso;

    // A mask may ask for more decimals than a Decimal can hold.
    const int decimali = std::min(s.decimaliMassimi, Decimal::MaxScale);
    const Decimal arrotondato = v.round(decimali, Decimal::Rounding::HalfAwayFromZero);
    const QString cifre = arrotondato.toString();
    const qsizetype punto = cifre.indexOf(u'.');
    QString intero = punto < 0 ? cifre : cifre.left(punto);
    // The optional decimals are trimmed after this: 2.5 with "0.0#" ends as "2,5", while a "0" in
    // that place would keep its zero.
    QString frazione = punto < 0 ? QString() : cifre.mid(punto + 1);
    while (frazione.size() > s.decimaliMinimi && frazione.endsWith(u'0')) frazione.chop(1);
    // A zero integer part is dropped only when nothing follows it: a
    // fraction always reads with its digit before the comma ("0,50", not ",50").
    if (intero == u"0" && s.interiMinimi == 0 && frazione.isEmpty()) intero.clear();
    while (intero.size() < s.interiMinimi) intero.prepend(u'0');
    // Grouped after the padding so that added zeros count too: 7 with "0,000" is first "0007",
    // then split after the first zero.
    if (s.migliaia) intero = conMigliaia(intero);
    QString numero = intero;
    if (!frazione.isEmpty()) numero += SeparatoreDecimali + frazione;
    // A negative value that rounds to zero loses its minus: -0.004 at two decimals reads as zero.
    if (meno && !arrotondato.isZero()) return u'-' + s.prefisso + numero + s.suffisso;
    return s.prefisso + numero + s.suffisso;
}

// The column's type picks the rule, not the value's, and null is empty text for every type.
QString formatta(const QVariant& valore, TipoDato tipo, const FormatoColonna& formato) {
    if (nullo(valore)) return {};
    switch (tipo) {
    case TipoDato::Intero:
    case TipoDato::Decimale:
    case TipoDato::Virgola: {
        Decimal d;
        // A value that is no number, such as a string in a number column, is shown as it stands
        // instead of being lost.
        if (!comeDecimal(valore, d)) return valore.toString();
        const QString maschera = mascheraNumero(formato);
        return maschera.isEmpty() ? testoDecimale(d) : formattaMaschera(d, maschera);
    }
    case TipoDato::Data:
        if (formato.formatoData.isEmpty()) return dataBreve(comeData(valore));
        return comeData(valore).toString(formato.formatoData);
    case TipoDato::DataOra: {
        const QDateTime dt = comeDataOra(valore);
        if (!formato.formatoData.isEmpty()) return dt.toString(formato.formatoData);
        // Midnight is taken as "no time given" and only the date is shown. testoModifica writes
        // the time even then.
        if (dt.time() == QTime(0, 0)) return dataBreve(dt.date());
        return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case TipoDato::Ora:
        return valore.toTime().toString(formato.formatoData.isEmpty() ? QStringLiteral("HH:mm:ss")
                                                                      : formato.formatoData);
    case TipoDato::Booleano:
        return Campo(valore).asBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    case TipoDato::Binario:
        return {};
    case TipoDato::Testo:
        break;
    }
    return Campo(valore).asString();
}

// No mask is applied, so opening and confirming a cell does not round it: 12.345 shown with two
// decimals is still edited with all three.
QString testoModifica(const QVariant& valore, TipoDato tipo) {
    if (nullo(valore)) return {};
    switch (tipo) {
    case TipoDato::Intero:
    case TipoDato::Decimale:
    case TipoDato::Virgola: {
        Decimal d;
        return comeDecimal(valore, d) ? testoDecimale(d) : valore.toString();
    }
    case TipoDato::DataOra:
        // The same pattern is the first one interpreta tries, so the text reads back to the
        // second.
        return comeDataOra(valore).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    default:
        return formatta(valore, tipo);
    }
}

// With a comma present the dots are thousands: "1.234,5" is 1234.5. Several dots without a comma
// are thousands too, "1.234.567" being 1234567. A single dot alone is the decimal point, so
// "1.234" is a little over one.
bool leggiNumero(const QString& testo, Decimal& risultato) {
    QString s;
    for (QChar c : testo)
        if (!c.isSpace() && c != u'€') s += c;
    if (s.isEmpty()) return false;
    if (s.contains(u',')) {
        s.remove(u'.');
        s.replace(u',', u'.');
    } else if (s.count(u'.') > 1) {
        s.remove(u'.');
    }
    return Decimal::tryParse(s, risultato);
}

// Strings are refused on purpose of type: text becomes a number only through leggiNumero, so a
// code made of digits is still compared and exported as text.
bool comeDecimal(const QVariant& v, Decimal& risultato) {
    if (nullo(v)) return false;
    if (decimale(v)) {
        risultato = v.value<Decimal>();
        return true;
    }
    switch (idTipo(v)) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
        risultato = Decimal(v.toLongLong());
        return true;
    case QMetaType::Double: case QMetaType::Float: {
        const double d = v.toDouble();
        // Infinity and not-a-number have no decimal form.
        if (!std::isfinite(d)) return false;
        risultato = Decimal::fromDouble(d);
        return true;
    }
    default:
        return false;
    }
}

// Returns false when the input does not fit the type, and `risultato` then keeps its old content.
// A null or cleared cell is accepted and gives null.
bool interpreta(const QVariant& immesso, TipoDato tipo, QVariant& risultato) {
    if (nullo(immesso)) {
        risultato = QVariant();
        return true;
    }
    const bool testo = idTipo(immesso) == QMetaType::QString;
    const QString s = testo ? immesso.toString().trimmed() : QString();
    // Blank text empties the cell in every type but text, where it stays a string.
    if (testo && s.isEmpty() && tipo != TipoDato::Testo) {
        risultato = QVariant();
        return true;
    }
    switch (tipo) {
    case TipoDato::Testo:
        // The text is stored as typed, with its outer blanks; the trimmed copy serves the other
        // types.
        risultato = decimale(immesso) ? immesso.value<Decimal>().toString() : immesso.toString();
        return true;
    case TipoDato::Intero: {
        Decimal d;
        if (!(testo ? leggiNumero(s, d) : comeDecimal(immesso, d))) return false;
        // 3.0 is accepted and 3.5 refused: the input is not rounded behind the user's back.
        if (d.truncate(0) != d) return false;
        const qlonglong x = d.toLongLong();
        // Values within 32 bits are stored as int, larger ones as a 64-bit integer.
        risultato = (x >= INT32_MIN && x <= INT32_MAX) ? QVariant(int(x)) : QVariant(x);
        return true;
    }
    case TipoDato::Decimale: {
        Decimal d;
        if (!(testo ? leggiNumero(s, d) : comeDecimal(immesso, d))) return false;
        risultato = QVariant::fromValue(d);
        return true;
    }
    case TipoDato::Virgola: {
        Decimal d;
        if (!(testo ? leggiNumero(s, d) : comeDecimal(immesso, d))) return false;
        risultato = d.toDouble();
        return true;
    }
    case TipoDato::Data: {
        if (temporale(immesso)) {
            // A date with a time is accepted and its time dropped.
            risultato = comeDataOra(immesso).date();
            return true;
        }
        QDate d;
        if (!testo || !primoValido(s, {"dd/MM/yyyy", "d/M/yyyy", "yyyy-MM-dd"}, &leggiData, d)) return false;
        risultato = d;
        return true;
    }
    case TipoDato::DataOra: {
        if (temporale(immesso)) {
            risultato = comeDataOra(immesso);
            return true;
        }
        QDateTime dt;
        if (!testo) return false;
        // The formats with a time come first; a date alone is then tried and stands for midnight
        // of that day.
        if (!primoValido(s, {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm:ss"},
                         &leggiDataOra, dt)) {
            QDate d;
            if (!primoValido(s, {"dd/MM/yyyy", "d/M/yyyy", "yyyy-MM-dd"}, &leggiData, d)) return false;
            dt = d.startOfDay();
        }
        risultato = dt;
        return true;
    }
    case TipoDato::Ora: {
        if (idTipo(immesso) == QMetaType::QTime) {
            risultato = immesso;
            return true;
        }
        QTime t;
        if (!testo || !primoValido(s, {"HH:mm:ss", "HH:mm", "H:mm"}, &leggiOra, t)) return false;
        risultato = t;
        return true;
    }
    case TipoDato::Booleano:
        if (testo) {
            // Any text outside this list counts as false and is not refused.
            static const QStringList veri = {"t", "true", "s", "si", "sì", "vero", "y", "yes", "1"};
            risultato = veri.contains(s.toLower());
        } else {
            risultato = immesso.toBool();
        }
        return true;
    case TipoDato::Binario:
        if (idTipo(immesso) != QMetaType::QByteArray) return false;
        risultato = immesso;
        return true;
    }
    return false;
}

// Nulls come first and equal each other. Numbers are compared as Decimal whatever their types, so
// int 2 and decimal 2.0 are equal, and a date matches a date-time at midnight. Pairs with no
// common rule are compared as text.
int confronta(const QVariant& a, const QVariant& b) {
    const bool na = nullo(a), nb = nullo(b);
    if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
    Decimal da, db;
    if (comeDecimal(a, da) && comeDecimal(b, db)) {
        const auto o = da <=> db;
        return o < 0 ? -1 : (o > 0 ? 1 : 0);
    }
    if (temporale(a) && temporale(b)) {
        const QDateTime x = comeDataOra(a), y = comeDataOra(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (idTipo(a) == QMetaType::QTime && idTipo(b) == QMetaType::QTime) {
        const QTime x = a.toTime(), y = b.toTime();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (idTipo(a) == QMetaType::Bool && idTipo(b) == QMetaType::Bool) return int(a.toBool()) - int(b.toBool());
    const QString sa = Campo(a).asString(), sb = Campo(b).asString();
    const int c = sa.compare(sb, Qt::CaseInsensitive);
    // Letter case decides only between texts that are otherwise equal, so "abc" and "ABC" keep a
    // fixed order and do not count as the same.
    return c != 0 ? segno(c) : segno(sa.compare(sb));
}

// Literal text is put in double quotes, because a spreadsheet would read bare letters such as "d"
// or "m" as date codes: #,##0.00 € becomes #,##0.00" €".
QString formatoExcel(const QString& maschera) {
    QStringList out;
    for (const QString& parte : sezioni(maschera)) {
        QString f, letterale;
        // Literal characters are gathered and quoted as one piece when a placeholder or the end of
        // the section follows; with nothing gathered, no empty quotes are written.
        auto chiudi = [&] {
            if (!letterale.isEmpty()) f += u'"' + letterale + u'"';
            letterale.clear();
        };
        QChar virgolette;
        for (QChar c : parte) {
            if (!virgolette.isNull()) {
                if (c == virgolette) virgolette = QChar();
                else if (c != u'"') letterale += c;
            } else if (c == u'"' || c == u'\'') {
                virgolette = c;
            } else if (segnaposto(c)) {
                chiudi();
                f += c;
            } else {
                letterale += c;
            }
        }
        chiudi();
        out << f;
    }
    return out.join(u';');
}

// "qta_ordinata" becomes "Q.tà Ordinata": known short forms come from the table, other words get a
// capital and lower-case letters.
QString didascaliaDaCampo(const QString& campo) {
    static const QHash<QString, QString> abbreviazioni = {
        {QStringLiteral("qta"), QStringLiteral("Q.tà")}, {QStringLiteral("um"), QStringLiteral("UM")},
        {QStringLiteral("id"), QStringLiteral("ID")},    {QStringLiteral("ddt"), QStringLiteral("DDT")},
        {QStringLiteral("iva"), QStringLiteral("IVA")},  {QStringLiteral("nc"), QStringLiteral("NC")},
        {QStringLiteral("sn"), QStringLiteral("SN")},    {QStringLiteral("unita"), QStringLiteral("Unità")},
        {QStringLiteral("quantita"), QStringLiteral("Quantità")},
    };
    QStringList parole;
    for (const QString& parola : campo.split(u'_', Qt::SkipEmptyParts)) {
        const QString minuscola = parola.toLower();
        parole << abbreviazioni.value(minuscola, minuscola.left(1).toUpper() + minuscola.mid(1));
    }
    // A name of underscores alone leaves no words and is returned unchanged, so the caption is not
    // blank.
    return parole.isEmpty() ? campo : parole.join(u' ');
}

}  // namespace formati
