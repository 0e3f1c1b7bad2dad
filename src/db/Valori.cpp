/*
 * Moves values between Qt and PostgreSQL. On the way out, lega() settles NULL first, sends lists
 * to array() and anything else to scalare(), and the result is a Legato holding bytes, type and
 * format. On the way in, leggi() picks a small hand-written parser by the column's type. uguali()
 * compares two QVariants by bringing both to one type, and perTraccia() prints what lega() would
 * bind. No state is kept between calls: the time zone travels as an argument, and nullo() is the
 * one test of NULL that binding, comparing and tracing share.
 */
#include "db/Valori.h"
#include "db/Decimal.h"
#include "db/Errors.h"
#include <QDate>
#include <QDateTime>
#include <QSequentialIterable>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <libpq-fe.h>
#include <optional>

namespace valori {
namespace {

// PostgreSQL's built-in types have fixed OIDs, the same on each server, so they can be constants
// here and serve as case labels.
enum : unsigned {
    OidBool = 16, OidBytea = 17, OidInt8 = 20, OidInt2 = 21, OidInt4 = 23, OidText = 25,
    OidOid = 26, OidFloat4 = 700, OidFloat8 = 701, OidBoolArr = 1000, OidInt4Arr = 1007,
    OidTextArr = 1009, OidInt8Arr = 1016, OidFloat8Arr = 1022, OidDate = 1082, OidTime = 1083,
    OidTimestamp = 1114, OidTimestampArr = 1115, OidDateArr = 1182, OidTimeArr = 1183,
    OidTimestamptz = 1184, OidTimestamptzArr = 1185, OidNumericArr = 1231, OidTimetz = 1266,
    OidNumeric = 1700
};

// Decimal and TestoServer are not built-in Qt types, so their ids are not compile-time constants
// and cannot be case labels. They are tested apart from the switches on tipo().
bool decimale(const QVariant& v) { return v.metaType() == QMetaType::fromType<Decimal>(); }
bool testoServer(const QVariant& v) { return v.metaType() == QMetaType::fromType<TestoServer>(); }
int tipo(const QVariant& v) { return v.metaType().id(); }

// An invalid zone stands for the machine's own, so a default QTimeZone may be passed down without
// a check by the caller.
QTimeZone fusoOLocale(const QTimeZone& fuso) { return fuso.isValid() ? fuso : QTimeZone::systemTimeZone(); }

QByteArray testoData(const QDate& d) { return d.toString("yyyy-MM-dd").toLatin1(); }
QByteArray testoOra(const QTime& t) { return t.toString("HH:mm:ss.zzz").toLatin1(); }
// The instant is moved to the session's zone before the offset is lost: 10:00 UTC on 15 January,
// with Europe/Rome, is written "2024-01-15 11:00:00.000".
QByteArray testoDataOra(const QDateTime& dt, const QTimeZone& fuso) {
    return dt.toTimeZone(fusoOLocale(fuso)).toString("yyyy-MM-dd HH:mm:ss.zzz").toLatin1();
}

// Scalar value as text, with the type it binds as.
Legato scalare(const QVariant& v, const QTimeZone& fuso) {
    Legato l;
    if (nullo(v)) { l.nullo = true; return l; }
    if (decimale(v)) { l.dati = v.value<Decimal>().toString().toLatin1(); l.oid = OidNumeric; return l; }
    // The server's own text passes through untouched with its type, which is what keeps the
    // microseconds.
    if (testoServer(v)) {
        const TestoServer t = v.value<TestoServer>();
        l.dati = t.testo;
        l.oid = t.oid;
        return l;
    }
    switch (tipo(v)) {
    case QMetaType::Bool: l.dati = v.toBool() ? "t" : "f"; l.oid = OidBool; break;
    case QMetaType::Int: case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char:
    case QMetaType::SChar: case QMetaType::UChar:
        l.dati = QByteArray::number(v.toInt()); l.oid = OidInt4; break;
    // The type follows the value, not the C++ type: 5 goes as int4, 3000000000 as int8. PostgreSQL
    // widens int4 to int8 by itself but does not narrow implicitly, so the smaller type fits in
    // more places.
    case QMetaType::UInt: case QMetaType::Long: case QMetaType::LongLong: case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qlonglong x = v.toLongLong();
        l.dati = QByteArray::number(x);
        l.oid = (x >= INT32_MIN && x <= INT32_MAX) ? OidInt4 : OidInt8;
        break;
    }
    case QMetaType::Double: case QMetaType::Float:
        // Seventeen significant digits are enough for a double to read back as the same double;
        // 0.1 becomes "0.10000000000000001".
        l.dati = QByteArray::number(v.toDouble(), 'g', 17); l.oid = OidFloat8; break;
    case QMetaType::QDate: l.dati = testoData(v.toDate()); l.oid = OidDate; break;
    case QMetaType::QTime: l.dati = testoOra(v.toTime()); l.oid = OidTime; break;
    case QMetaType::QDateTime: l.dati = testoDataOra(v.toDateTime(), fuso); l.oid = OidTimestamp; break;
    // The raw bytes go in binary format, so they need no escaping. Inside an array this is not
    // possible, and scriviElemento() turns them into hex text.
    case QMetaType::QByteArray: l.dati = v.toByteArray(); l.oid = OidBytea; l.binario = true; break;
    default: l.dati = v.toString().toUtf8(); l.oid = 0; break;
    }
    return l;
}

// ---- array elements, written straight into the array's text ----

void scriviCifre(QByteArray& out, int n, int quante) {
    // Digits are filled in from the right, which gives the leading zeros: 7 in 2 places is "07".
    // `n` must not be negative and `quante` must not exceed the 8 bytes of the buffer; digits that
    // do not fit are dropped.
    char buf[8];
    for (int k = quante - 1; k >= 0; --k, n /= 10) buf[k] = char('0' + n % 10);
    out.append(buf, quante);
}

void scriviIntero(QByteArray& out, qlonglong n) {
    // The longest qlonglong takes 20 characters with its sign, so to_chars cannot run out of room
    // and its error code need not be read.
    char buf[24];
    const auto fine = std::to_chars(buf, buf + sizeof buf, n).ptr;
    out.append(buf, fine - buf);
}

// As Decimal::toString(), without the QString.
void scriviDecimale(QByteArray& out, const Decimal& d) {
    char buf[64];
    char* p = buf + sizeof buf;
    const __int128 m = d.mantissa();
    // The sign is removed in unsigned arithmetic because the most negative __int128 has no
    // positive counterpart and negating it would overflow.
    unsigned __int128 v = m < 0 ? (unsigned __int128)0 - (unsigned __int128)m : (unsigned __int128)m;
    int cifre = 0;
    // The digits are written backwards from the end of the buffer. The test comes after the first
    // digit so that zero still yields "0".
    do {
        *--p = char('0' + int(v % 10));
        v /= 10;
        ++cifre;
    } while (v != 0);
    const int scala = d.scale();
    // Zeros are added until one digit stands before the point. Mantissa 5 with scale 3 has one
    // digit, is padded to "0005" and comes out as "0.005".
    for (; cifre <= scala; ++cifre) *--p = '0';
    if (m < 0) out += '-';
    const qsizetype intere = cifre - scala;
    out.append(p, intere);
    if (scala > 0) {
        out += '.';
        out.append(p + intere, scala);
    }
}

// Dates of years 1 to 9999: those QDate::toString("yyyy") writes as 4 digits.
bool annoComune(const QDate& d) { return d.year() >= 1 && d.year() <= 9999; }

void scriviData(QByteArray& out, const QDate& d) {
    // scriviCifre() writes exactly four digits, so a year outside 1 to 9999 has to take the slower
    // road through QDate.
    if (!annoComune(d)) { out += testoData(d); return; }
    scriviCifre(out, d.year(), 4);
    out += '-';
    scriviCifre(out, d.month(), 2);
    out += '-';
    scriviCifre(out, d.day(), 2);
}

void scriviOra(QByteArray& out, const QTime& t) {
    scriviCifre(out, t.hour(), 2);
    out += ':';
    scriviCifre(out, t.minute(), 2);
    out += ':';
    scriviCifre(out, t.second(), 2);
    out += '.';
    scriviCifre(out, t.msec(), 3);
}

void scriviDataOra(QByteArray& out, const QDateTime& dt, const QTimeZone& fuso) {
    const QDateTime locale = dt.toTimeZone(fusoOLocale(fuso));
    const QDate d = locale.date();
    // The year is tested after the conversion, since changing zone can move the date across a
    // year's end.
    if (!annoComune(d)) { out += locale.toString("yyyy-MM-dd HH:mm:ss.zzz").toLatin1(); return; }
    scriviData(out, d);
    out += ' ';
    scriviOra(out, locale.time());
}

// Bytes inside a quoted element: backslash and double quote escaped.
void scriviProtetto(QByteArray& out, const char* s, qsizetype n) {
    // Going byte by byte is right for UTF-8 too: the bytes of a multi-byte character are all 0x80
    // or above and cannot be mistaken for a backslash or a quote.
    for (qsizetype k = 0; k < n; ++k) {
        if (s[k] == '\\' || s[k] == '"') out += '\\';
        out += s[k];
    }
}

// A text in UTF-8, escaped. ASCII is written straight into room made for
// the worst case (every character escaped); the rest goes through UTF-8.
void scriviTesto(QByteArray& out, QStringView s) {
    const qsizetype inizio = out.size();
    out.resize(inizio + 2 * s.size());
    // The pointer is taken after resize(), which may move the buffer. From here on characters are
    // stored without checking the capacity, which holds because two bytes per character were
    // reserved above.
    char* const base = out.data();
    char* p = base + inizio;
    for (qsizetype k = 0; k < s.size(); ++k) {
        const char16_t c = s[k].unicode();
        if (c >= 0x80) {
            // At the first character beyond ASCII the unused room is given back, and the whole
            // remainder, later ASCII included, is converted and appended.
            out.truncate(p - base);
            const QByteArray resto = s.mid(k).toUtf8();
            scriviProtetto(out, resto.constData(), resto.size());
            return;
        }
        if (c == u'\\' || c == u'"') *p++ = '\\';
        *p++ = char(c);
    }
    out.truncate(p - base);
}

// Looks straight into the variant without copying or converting. T must be exactly the stored
// type, so the callers test the type first; a mismatch would be undefined behaviour.
template <typename T> const T& contenuto(const QVariant& v) { return *static_cast<const T*>(v.constData()); }

// One element of an array's text (quoted as scalare() would bind it); the
// type it binds as, OidText for untyped text, 0 for NULL.
unsigned scriviElemento(QByteArray& out, const QVariant& v, const QTimeZone& fuso) {
    if (nullo(v)) {
        // NULL is written without quotes, because "NULL" in quotes would be a four-letter text.
        // The 0 returned tells array() to go on looking for the element type.
        out += "NULL";
        return 0;
    }
    unsigned oid = 0;
    // Quoting each element that is not NULL means that commas, braces, blanks and empty texts need
    // no treatment of their own.
    out += '"';
    if (decimale(v)) {
        scriviDecimale(out, contenuto<Decimal>(v));
        oid = OidNumeric;
    } else {
        switch (tipo(v)) {
        case QMetaType::QString: scriviTesto(out, contenuto<QString>(v)); oid = OidText; break;
        case QMetaType::Bool: out += contenuto<bool>(v) ? 't' : 'f'; oid = OidBool; break;
        case QMetaType::Int: case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char:
        case QMetaType::SChar: case QMetaType::UChar:
            // Several integer types share this case, so the value is converted with toInt() and
            // not read in place through contenuto().
            scriviIntero(out, v.toInt()); oid = OidInt4; break;
        case QMetaType::UInt: case QMetaType::Long: case QMetaType::LongLong: case QMetaType::ULong:
        case QMetaType::ULongLong: {
            const qlonglong x = v.toLongLong();
            scriviIntero(out, x);
            oid = (x >= INT32_MIN && x <= INT32_MAX) ? OidInt4 : OidInt8;
            break;
        }
        case QMetaType::QDate: scriviData(out, contenuto<QDate>(v)); oid = OidDate; break;
        case QMetaType::QTime: scriviOra(out, contenuto<QTime>(v)); oid = OidTime; break;
        case QMetaType::QDateTime: scriviDataOra(out, contenuto<QDateTime>(v), fuso); oid = OidTimestamp; break;
        default: {
            // Doubles, byte arrays, TestoServer values and types without a case above are rendered
            // by scalare() and then escaped.
            Legato l = scalare(v, fuso);
            // Array elements travel as text: bytea in its hex form.
            if (l.oid == OidBytea) l.dati = "\\x" + l.dati.toHex();
            scriviProtetto(out, l.dati.constData(), l.dati.size());
            // Untyped text must not return 0, or array() would take it for a NULL and let a later
            // element choose the type.
            oid = l.oid ? l.oid : OidText;
            break;
        }
        }
    }
    out += '"';
    return oid;
}

unsigned tipoArray(unsigned oidElemento) {
    switch (oidElemento) {
    case OidBool: return OidBoolArr;
    // Integers share bigint[] because the type is taken from the first element alone: in {1,
    // 3000000000} the 1 would suggest int4, which cannot hold what follows.
    case OidInt4: case OidInt8: return OidInt8Arr;
    case OidFloat8: return OidFloat8Arr;
    case OidNumeric: return OidNumericArr;
    case OidDate: return OidDateArr;
    case OidTime: return OidTimeArr;
    case OidTimestamp: return OidTimestampArr;
    case OidTimestamptz: return OidTimestamptzArr;
    // Text ends here, and so do bytea elements and a list made only of NULLs, whose element type
    // is still 0.
    default: return OidTextArr;
    }
}

// The whole array's text in one buffer; the type from the first element
// that is not NULL.
template <typename Lista>
Legato array(const Lista& lista, const QTimeZone& fuso) {
    Legato l;
    // Sixteen bytes per element is only a guess that saves reallocations; the buffer still grows
    // when the texts are longer.
    l.dati.reserve(2 + lista.size() * 16);
    l.dati += '{';
    unsigned oid = 0;
    for (qsizetype i = 0; i < lista.size(); ++i) {
        if (i > 0) l.dati += ',';
        const unsigned x = scriviElemento(l.dati, lista[i], fuso);
        // Only the first type found counts. NULL, 5, 3000000000 gives {NULL,"5","3000000000"}
        // bound as bigint[].
        if (oid == 0) oid = x;
    }
    l.dati += '}';
    // An empty list goes as "{}" without a type, so the server can fit it to whatever array the
    // statement expects.
    l.oid = lista.isEmpty() ? 0 : tipoArray(oid);
    return l;
}

// A QStringList's elements are all text, NULL where the string is null.
Legato array(const QStringList& lista, const QTimeZone&) {
    // For a QStringList this overload wins over the template. The element type is known
    // beforehand, so nothing has to be collected from the elements.
    Legato l;
    l.dati.reserve(2 + lista.size() * 16);
    l.dati += '{';
    for (qsizetype i = 0; i < lista.size(); ++i) {
        if (i > 0) l.dati += ',';
        if (lista[i].isNull()) {
            l.dati += "NULL";
            continue;
        }
        l.dati += '"';
        scriviTesto(l.dati, lista[i]);
        l.dati += '"';
    }
    l.dati += '}';
    l.oid = lista.isEmpty() ? 0u : unsigned(OidTextArr);
    return l;
}

// ---- reading the server's text (DateStyle ISO) ----

int cifre(QStringView s, qsizetype& k, int quante) {
    // Reads exactly `quante` digits and leaves k after them. At a missing digit or the end of the
    // text it returns -1, which no valid number can be, and k stays on the offending place.
    int n = 0;
    for (int c = 0; c < quante; ++c, ++k) {
        if (k >= s.size() || !s[k].isDigit()) return -1;
        n = n * 10 + s[k].digitValue();
    }
    return n;
}

// "HH:MM:SS[.ffffff]" from k; fractions beyond the millisecond are cut.
QTime leggiOra(QStringView s, qsizetype& k) {
    const int h = cifre(s, k, 2);
    // The separators are stepped over without being looked at. Running past the end does no harm,
    // because cifre() checks k before reading.
    ++k;
    const int m = cifre(s, k, 2);
    ++k;
    const int sec = cifre(s, k, 2);
    int ms = 0;
    if (k < s.size() && s[k] == QLatin1Char('.')) {
        ++k;
        // Each digit weighs a tenth of the one before: ".5" is 500 ms, ".123456" is 100 + 20 + 3.
        // From the fourth digit the weight is 0, so the loop only moves k past the rest, to where
        // an offset may start.
        for (int scala = 100; k < s.size() && s[k].isDigit(); ++k, scala /= 10) ms += s[k].digitValue() * scala;
    }
    // A part that did not read makes the time invalid, and nullo() treats that as NULL.
    if (h < 0 || m < 0 || sec < 0) return {};
    if (h == 24) return QTime(23, 59, 59, 999);   // the end of the day, as far as QTime goes
    return QTime(h, m, sec, ms);
}

// "YYYY-MM-DD" from k (QDate::fromString with a format costs far more).
QDate leggiData(QStringView s, qsizetype& k) {
    // k is left just after the day, so leggiTimestamp() can carry on with the time from there.
    const int anno = cifre(s, k, 4);
    ++k;
    const int mese = cifre(s, k, 2);
    ++k;
    const int giorno = cifre(s, k, 2);
    if (anno < 0 || mese < 0 || giorno < 0) return {};
    return QDate(anno, mese, giorno);
}

// "+HH[:MM[:SS]]" from k, in seconds east of Greenwich.
std::optional<int> leggiScarto(QStringView s, qsizetype& k) {
    if (k >= s.size() || (s[k] != QLatin1Char('+') && s[k] != QLatin1Char('-'))) return std::nullopt;
    const int segno = s[k] == QLatin1Char('-') ? -1 : 1;
    ++k;
    int secondi = cifre(s, k, 2) * 3600;
    // The server leaves out minutes and seconds that are zero, so both are optional. "+05:30"
    // gives 18000 + 1800 = 19800 seconds, "-03" gives -10800.
    for (int unita : {60, 1}) {
        if (k >= s.size() || s[k] != QLatin1Char(':')) break;
        ++k;
        secondi += cifre(s, k, 2) * unita;
    }
    return segno * secondi;
}

QDateTime leggiTimestamp(QStringView s, bool conFuso, const QTimeZone& fuso) {
    const QTimeZone zona = fusoOLocale(fuso);
    // QDateTime has no infinity, so the two infinite values become the last and first days of the
    // years 1 to 9999.
    if (s == QLatin1String("infinity")) return QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), zona);
    if (s == QLatin1String("-infinity")) return QDateTime(QDate(1, 1, 1), QTime(0, 0), zona);
    qsizetype k = 0;
    const QDate data = leggiData(s, k);
    ++k;
    const QTime ora = leggiOra(s, k);
    // Without an offset the text is already a wall time in the session's zone.
    if (!conFuso) return QDateTime(data, ora, zona);
    const std::optional<int> scarto = leggiScarto(s, k);
    // The offset fixes the instant, which is then shown in the session's zone: "2024-01-15
    // 10:00:00+00" reads as 11:00 in Europe/Rome. If no offset is found, UTC is assumed.
    return QDateTime(data, ora, QTimeZone(scarto.value_or(0))).toTimeZone(zona);
}

// The server's numeric text as it usually is ("-12.340", up to 18 digits)
// read straight from the bytes, as Decimal::tryParse reads it; false for
// anything else (NaN, longer numbers), left to tryParse.
bool leggiNumeric(const char* t, int n, Decimal& out) {
    int k = 0;
    const bool negativo = n > 0 && t[0] == '-';
    if (negativo) ++k;
    qint64 m = 0;
    // A scale of -1 means that no point has been met yet. "-12.340" ends with mantissa 12340 and
    // scale 3, and the sign is applied last.
    int cifre = 0, scala = -1;
    for (; k < n; ++k) {
        if (t[k] == '.' && scala < 0) {
            scala = 0;
            continue;
        }
        // Eighteen digits always fit a qint64, so the mantissa cannot overflow. A second point
        // also ends up here and is refused, as it is not a digit.
        if (t[k] < '0' || t[k] > '9' || ++cifre > 18) return false;
        m = m * 10 + (t[k] - '0');
        if (scala >= 0) ++scala;
    }
    // Without this test an empty text, "-" or "." would read as zero.
    if (cifre == 0 || scala > Decimal::MaxScale) return false;
    out = Decimal::fromMantissa(negativo ? -m : m, std::max(scala, 0));
    return true;
}

// ---- typed comparison ----

bool numerico(const QVariant& v) {
    // Bool is not in the list, so two booleans go on to the Bool branch of uguali().
    switch (tipo(v)) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Double: case QMetaType::Float:
        return true;
    default:
        return decimale(v);
    }
}

std::optional<Decimal> comeDecimale(const QVariant& v) {
    if (decimale(v)) return v.value<Decimal>();
    switch (tipo(v)) {
    case QMetaType::Double: case QMetaType::Float: return Decimal::fromDouble(v.toDouble());
    case QMetaType::ULongLong: case QMetaType::ULong:
        // Beyond the signed 64-bit range the value goes through its text, because toLongLong()
        // could not hold it.
        if (v.toULongLong() > quint64(INT64_MAX)) return Decimal(v.toString());
        return Decimal(v.toLongLong());
    default:
        if (numerico(v)) return Decimal(v.toLongLong());
        Decimal d;
        // A text that does not parse gives nullopt, which uguali() reports as different from any
        // number.
        if (Decimal::tryParse(v.toString().trimmed(), d)) return d;
        return std::nullopt;
    }
}

QDate comeData(const QVariant& v) {
    if (tipo(v) == QMetaType::QDate) return v.toDate();
    const QString s = v.toString().trimmed();
    // The ISO form is tried first, then day/month/year. The separators differ, so no text can
    // match both.
    QDate d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d : QDate::fromString(s, QStringLiteral("dd/MM/yyyy"));
}

// A date or a text without offset is a wall time in `zona`.
QDateTime comeDataOra(const QVariant& v, const QTimeZone& zona) {
    if (tipo(v) == QMetaType::QDateTime) return v.toDateTime();
    if (tipo(v) == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0), zona);
    QString s = v.toString().trimmed();
    s.replace(QLatin1Char(' '), QLatin1Char('T'));
    const QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    // Qt marks a text without offset as local time of the machine. Its date and time are kept but
    // placed in `zona`; a text with an offset keeps its instant.
    return dt.timeSpec() == Qt::LocalTime ? QDateTime(dt.date(), dt.time(), zona) : dt;
}

QTime comeOra(const QVariant& v) {
    if (tipo(v) == QMetaType::QTime) return v.toTime();
    return QTime::fromString(v.toString().trimmed(), Qt::ISODateWithMs);
}

std::optional<bool> comeBooleano(const QVariant& v) {
    if (tipo(v) == QMetaType::Bool) return v.toBool();
    const QString s = v.toString().trimmed().toLower();
    if (s == "t" || s == "true" || s == "1" || s == "s" || s == "y") return true;
    if (s == "f" || s == "false" || s == "0" || s == "n") return false;
    // Any other text, the empty one included, is neither true nor false and so equals no boolean.
    return std::nullopt;
}

bool uno(const QVariant& a, const QVariant& b, int t) { return tipo(a) == t || tipo(b) == t; }

}  // namespace

bool nullo(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return true;
    switch (tipo(v)) {
    case QMetaType::QDate: return !v.toDate().isValid();
    case QMetaType::QDateTime: return !v.toDateTime().isValid();
    case QMetaType::QTime: return !v.toTime().isValid();
    case QMetaType::QString: return v.toString().isNull();
    case QMetaType::QByteArray: return v.toByteArray().isNull();
    default: return false;
    }
}

Legato lega(const QVariant& v, const QTimeZone& fuso) {
    if (nullo(v)) { Legato l; l.nullo = true; return l; }
    if (tipo(v) == QMetaType::QStringList) return array(contenuto<QStringList>(v), fuso);
    if (tipo(v) == QMetaType::QVariantList) return array(contenuto<QVariantList>(v), fuso);
    // Other containers, a QList<int> for instance, become arrays through Qt's sequential view.
    // Text, bytes, Decimal and TestoServer are excluded by type and bind as one value.
    if (tipo(v) != QMetaType::QString && tipo(v) != QMetaType::QByteArray && v.canConvert<QVariantList>() &&
        !decimale(v) && !testoServer(v)) {
        QVariantList lista;
        for (const QVariant& e : v.value<QSequentialIterable>()) lista << e;
        return array(lista, fuso);
    }
    return scalare(v, fuso);
}

Legato lega(const QVariant& v) { return lega(v, QTimeZone::systemTimeZone()); }

QVariant leggi(const char* testo, int lunghezza, unsigned oid, const QTimeZone& fuso) {
    switch (oid) {
    case OidBool: return testo[0] == 't';
    // fromRawData() wraps the result's bytes without copying them; the wrapper ends with the
    // statement, so it does not outlive the buffer.
    case OidInt2: case OidInt4: return QByteArray::fromRawData(testo, lunghezza).toInt();
    case OidInt8: case OidOid: return QByteArray::fromRawData(testo, lunghezza).toLongLong();
    case OidFloat4: case OidFloat8: return QByteArray::fromRawData(testo, lunghezza).toDouble();
    case OidNumeric: {
        Decimal d;
        // The quick reader handles the usual short numbers; only what it refuses pays for a
        // QString and the full parser.
        if (leggiNumeric(testo, lunghezza, d)) return QVariant::fromValue(d);
        const QString s = QString::fromLatin1(testo, lunghezza);
        if (Decimal::tryParse(s, d)) return QVariant::fromValue(d);
        return s;   // NaN and out-of-range values stay text
    }
    case OidDate: {
        const QString s = QString::fromLatin1(testo, lunghezza);
        if (s == "infinity") return QDate(9999, 12, 31);
        if (s == "-infinity") return QDate(1, 1, 1);
        qsizetype k = 0;
        return leggiData(s, k);
    }
    case OidTime: {
        qsizetype k = 0;
        return leggiOra(QString::fromLatin1(testo, lunghezza), k);
    }
    case OidTimestamp: return leggiTimestamp(QString::fromLatin1(testo, lunghezza), false, fuso);
    case OidTimestamptz: return leggiTimestamp(QString::fromLatin1(testo, lunghezza), true, fuso);
    case OidBytea: return byteDaBytea(testo);
    default: return QString::fromUtf8(testo, lunghezza);
    }
}

QByteArray byteDaBytea(const char* testo) {
    size_t n = 0;
    // libpq reads up to the terminating zero, so `testo` must have one. The buffer it returns is
    // its own allocation: the bytes are copied out first, then it is released with PQfreemem().
    unsigned char* b = PQunescapeBytea(reinterpret_cast<const unsigned char*>(testo), &n);
    QByteArray out(reinterpret_cast<const char*>(b), qsizetype(n));
    PQfreemem(b);
    return out;
}

bool leggiDecimale(const char* testo, int lunghezza, unsigned oid, Decimal& out) {
    if (oid != OidNumeric) return false;
    return leggiNumeric(testo, lunghezza, out) || Decimal::tryParse(QString::fromLatin1(testo, lunghezza), out);
}

QVariant leggi(const char* testo, int lunghezza, unsigned oid) {
    return leggi(testo, lunghezza, oid, QTimeZone::systemTimeZone());
}

bool temporale(unsigned oid) {
    // Date is left out because it has no fraction of a second to lose.
    return oid == OidTime || oid == OidTimestamp || oid == OidTimestamptz || oid == OidTimetz;
}

bool uguali(const QVariant& a, const QVariant& b) {
    const bool na = nullo(a), nb = nullo(b);
    if (na || nb) return na && nb;
    // The order of the tests decides which type governs a mixed pair. Numbers come first, and
    // timestamps come before dates, so a QDateTime against a QDate is compared with midnight of
    // that day.
    if (numerico(a) || numerico(b)) {
        const std::optional<Decimal> x = comeDecimale(a), y = comeDecimale(b);
        return x && y && *x == *y;
    }
    if (uno(a, b, QMetaType::QDateTime)) {
        // The zone comes from the side that is a QDateTime, and the other side's wall time is read
        // in it. The text "2024-01-15 11:00:00" thus equals 10:00 UTC held in Europe/Rome.
        const QTimeZone zona = (tipo(a) == QMetaType::QDateTime ? a : b).toDateTime().timeZone();
        const QDateTime x = comeDataOra(a, zona), y = comeDataOra(b, zona);
        return x.isValid() && y.isValid() && x == y;
    }
    if (uno(a, b, QMetaType::QDate)) {
        const QDate x = comeData(a), y = comeData(b);
        // Checking one side is enough: a valid date cannot equal an invalid one. Without the check
        // two unreadable texts would count as equal.
        return x.isValid() && x == y;
    }
    if (uno(a, b, QMetaType::QTime)) {
        const QTime x = comeOra(a), y = comeOra(b);
        return x.isValid() && x == y;
    }
    if (uno(a, b, QMetaType::Bool)) {
        const std::optional<bool> x = comeBooleano(a), y = comeBooleano(b);
        return x && y && *x == *y;
    }
    if (uno(a, b, QMetaType::QByteArray)) return a.toByteArray() == b.toByteArray();
    return a.toString() == b.toString();
}

QString perTraccia(const QVariant& v) {
    if (nullo(v)) return QStringLiteral("NULL");
    // Bytes show only their length, which keeps binary content out of the trace.
    if (tipo(v) == QMetaType::QByteArray) return QStringLiteral("<%1 byte>").arg(v.toByteArray().size());
    const Legato l = lega(v);
    QString s = QString::fromUtf8(l.dati);
    // The cut is made on the decoded text, not on the bytes, so it cannot split a UTF-8 sequence.
    if (s.size() > 200) s = s.left(200) + "...";
    // Untyped values and text arrays appear in quotes, typed ones bare: 'abc' but 12.5.
    return l.oid == 0 || l.oid == OidTextArr ? "'" + s + "'" : s;
}

}  // namespace valori
