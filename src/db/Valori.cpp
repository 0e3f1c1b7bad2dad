#include "db/Valori.h"
#include "db/Decimal.h"
#include "db/Errors.h"
#include <QDate>
#include <QDateTime>
#include <QSequentialIterable>
#include <QStringList>
#include <libpq-fe.h>
#include <optional>

namespace valori {
namespace {

enum : unsigned {
    OidBool = 16, OidBytea = 17, OidInt8 = 20, OidInt2 = 21, OidInt4 = 23, OidText = 25,
    OidOid = 26, OidFloat4 = 700, OidFloat8 = 701, OidBoolArr = 1000, OidInt4Arr = 1007,
    OidTextArr = 1009, OidInt8Arr = 1016, OidFloat8Arr = 1022, OidDate = 1082, OidTime = 1083,
    OidTimestamp = 1114, OidTimestampArr = 1115, OidDateArr = 1182, OidTimeArr = 1183,
    OidTimestamptz = 1184, OidTimestamptzArr = 1185, OidNumericArr = 1231, OidTimetz = 1266,
    OidNumeric = 1700
};

bool decimale(const QVariant& v) { return v.metaType() == QMetaType::fromType<Decimal>(); }
bool testoServer(const QVariant& v) { return v.metaType() == QMetaType::fromType<TestoServer>(); }
int tipo(const QVariant& v) { return v.metaType().id(); }

QTimeZone fusoOLocale(const QTimeZone& fuso) { return fuso.isValid() ? fuso : QTimeZone::systemTimeZone(); }

QByteArray testoData(const QDate& d) { return d.toString("yyyy-MM-dd").toLatin1(); }
QByteArray testoOra(const QTime& t) { return t.toString("HH:mm:ss.zzz").toLatin1(); }
QByteArray testoDataOra(const QDateTime& dt, const QTimeZone& fuso) {
    return dt.toTimeZone(fusoOLocale(fuso)).toString("yyyy-MM-dd HH:mm:ss.zzz").toLatin1();
}

// Scalar value as text, with the type it binds as.
Legato scalare(const QVariant& v, const QTimeZone& fuso) {
    Legato l;
    if (nullo(v)) { l.nullo = true; return l; }
    if (decimale(v)) { l.dati = v.value<Decimal>().toString().toLatin1(); l.oid = OidNumeric; return l; }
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
    case QMetaType::UInt: case QMetaType::Long: case QMetaType::LongLong: case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qlonglong x = v.toLongLong();
        l.dati = QByteArray::number(x);
        l.oid = (x >= INT32_MIN && x <= INT32_MAX) ? OidInt4 : OidInt8;
        break;
    }
    case QMetaType::Double: case QMetaType::Float:
        l.dati = QByteArray::number(v.toDouble(), 'g', 17); l.oid = OidFloat8; break;
    case QMetaType::QDate: l.dati = testoData(v.toDate()); l.oid = OidDate; break;
    case QMetaType::QTime: l.dati = testoOra(v.toTime()); l.oid = OidTime; break;
    case QMetaType::QDateTime: l.dati = testoDataOra(v.toDateTime(), fuso); l.oid = OidTimestamp; break;
    case QMetaType::QByteArray: l.dati = v.toByteArray(); l.oid = OidBytea; l.binario = true; break;
    default: l.dati = v.toString().toUtf8(); l.oid = 0; break;
    }
    return l;
}

QByteArray elementoArray(const Legato& l) {
    if (l.nullo) return "NULL";
    QByteArray s = l.dati;
    if (l.oid == OidBytea) {
        // Array elements travel as text: bytea in its hex form.
        s = "\\x" + s.toHex();
    }
    s.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + s + '"';
}

unsigned tipoArray(unsigned oidElemento) {
    switch (oidElemento) {
    case OidBool: return OidBoolArr;
    case OidInt4: case OidInt8: return OidInt8Arr;
    case OidFloat8: return OidFloat8Arr;
    case OidNumeric: return OidNumericArr;
    case OidDate: return OidDateArr;
    case OidTime: return OidTimeArr;
    case OidTimestamp: return OidTimestampArr;
    case OidTimestamptz: return OidTimestamptzArr;
    default: return OidTextArr;
    }
}

Legato array(const QVariantList& lista, const QTimeZone& fuso) {
    Legato l;
    QList<QByteArray> elementi;
    unsigned oid = 0;
    for (const QVariant& e : lista) {
        const Legato x = scalare(e, fuso);
        if (!x.nullo && oid == 0) oid = x.oid ? x.oid : OidText;
        elementi << elementoArray(x);
    }
    l.dati = '{' + elementi.join(',') + '}';
    l.oid = lista.isEmpty() ? 0 : tipoArray(oid);
    return l;
}

// ---- reading the server's text (DateStyle ISO) ----

int cifre(QStringView s, qsizetype& k, int quante) {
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
    ++k;
    const int m = cifre(s, k, 2);
    ++k;
    const int sec = cifre(s, k, 2);
    int ms = 0;
    if (k < s.size() && s[k] == QLatin1Char('.')) {
        ++k;
        for (int scala = 100; k < s.size() && s[k].isDigit(); ++k, scala /= 10) ms += s[k].digitValue() * scala;
    }
    if (h < 0 || m < 0 || sec < 0) return {};
    if (h == 24) return QTime(23, 59, 59, 999);   // the end of the day, as far as QTime goes
    return QTime(h, m, sec, ms);
}

// "YYYY-MM-DD" from k (QDate::fromString with a format costs far more).
QDate leggiData(QStringView s, qsizetype& k) {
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
    for (int unita : {60, 1}) {
        if (k >= s.size() || s[k] != QLatin1Char(':')) break;
        ++k;
        secondi += cifre(s, k, 2) * unita;
    }
    return segno * secondi;
}

QDateTime leggiTimestamp(QStringView s, bool conFuso, const QTimeZone& fuso) {
    const QTimeZone zona = fusoOLocale(fuso);
    if (s == QLatin1String("infinity")) return QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), zona);
    if (s == QLatin1String("-infinity")) return QDateTime(QDate(1, 1, 1), QTime(0, 0), zona);
    qsizetype k = 0;
    const QDate data = leggiData(s, k);
    ++k;
    const QTime ora = leggiOra(s, k);
    if (!conFuso) return QDateTime(data, ora, zona);
    const std::optional<int> scarto = leggiScarto(s, k);
    return QDateTime(data, ora, QTimeZone(scarto.value_or(0))).toTimeZone(zona);
}

// ---- typed comparison ----

bool numerico(const QVariant& v) {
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
        if (v.toULongLong() > quint64(INT64_MAX)) return Decimal(v.toString());
        return Decimal(v.toLongLong());
    default:
        if (numerico(v)) return Decimal(v.toLongLong());
        Decimal d;
        if (Decimal::tryParse(v.toString().trimmed(), d)) return d;
        return std::nullopt;
    }
}

QDate comeData(const QVariant& v) {
    if (tipo(v) == QMetaType::QDate) return v.toDate();
    const QString s = v.toString().trimmed();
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
    if (tipo(v) == QMetaType::QStringList) {
        QVariantList lista;
        for (const QString& s : v.toStringList()) lista << s;
        Legato l = array(lista, fuso);
        if (!lista.isEmpty()) l.oid = OidTextArr;
        return l;
    }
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
    case OidInt2: case OidInt4: return QByteArray::fromRawData(testo, lunghezza).toInt();
    case OidInt8: case OidOid: return QByteArray::fromRawData(testo, lunghezza).toLongLong();
    case OidFloat4: case OidFloat8: return QByteArray::fromRawData(testo, lunghezza).toDouble();
    case OidNumeric: {
        Decimal d;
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
    unsigned char* b = PQunescapeBytea(reinterpret_cast<const unsigned char*>(testo), &n);
    QByteArray out(reinterpret_cast<const char*>(b), qsizetype(n));
    PQfreemem(b);
    return out;
}

QVariant leggi(const char* testo, int lunghezza, unsigned oid) {
    return leggi(testo, lunghezza, oid, QTimeZone::systemTimeZone());
}

bool temporale(unsigned oid) {
    return oid == OidTime || oid == OidTimestamp || oid == OidTimestamptz || oid == OidTimetz;
}

bool uguali(const QVariant& a, const QVariant& b) {
    const bool na = nullo(a), nb = nullo(b);
    if (na || nb) return na && nb;
    if (numerico(a) || numerico(b)) {
        const std::optional<Decimal> x = comeDecimale(a), y = comeDecimale(b);
        return x && y && *x == *y;
    }
    if (uno(a, b, QMetaType::QDateTime)) {
        const QTimeZone zona = (tipo(a) == QMetaType::QDateTime ? a : b).toDateTime().timeZone();
        const QDateTime x = comeDataOra(a, zona), y = comeDataOra(b, zona);
        return x.isValid() && y.isValid() && x == y;
    }
    if (uno(a, b, QMetaType::QDate)) {
        const QDate x = comeData(a), y = comeData(b);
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
    if (tipo(v) == QMetaType::QByteArray) return QStringLiteral("<%1 byte>").arg(v.toByteArray().size());
    const Legato l = lega(v);
    QString s = QString::fromUtf8(l.dati);
    if (s.size() > 200) s = s.left(200) + "...";
    return l.oid == 0 || l.oid == OidTextArr ? "'" + s + "'" : s;
}

}  // namespace valori
