#include "db/Valori.h"
#include "db/Decimal.h"
#include "db/Errors.h"
#include <QDate>
#include <QDateTime>
#include <QSequentialIterable>
#include <QStringList>
#include <QTimeZone>
#include <libpq-fe.h>

namespace valori {
namespace {

enum : unsigned {
    OidBool = 16, OidBytea = 17, OidInt8 = 20, OidInt2 = 21, OidInt4 = 23, OidText = 25,
    OidOid = 26, OidFloat4 = 700, OidFloat8 = 701, OidBoolArr = 1000, OidInt4Arr = 1007,
    OidTextArr = 1009, OidInt8Arr = 1016, OidFloat8Arr = 1022, OidDate = 1082, OidTime = 1083,
    OidTimestamp = 1114, OidDateArr = 1182, OidTimestamptz = 1184, OidNumericArr = 1231,
    OidNumeric = 1700
};

bool decimale(const QVariant& v) { return v.metaType() == QMetaType::fromType<Decimal>(); }

QByteArray testoData(const QDate& d) { return d.toString("yyyy-MM-dd").toLatin1(); }
QByteArray testoOra(const QTime& t) { return t.toString("HH:mm:ss.zzz").toLatin1(); }
QByteArray testoDataOra(const QDateTime& dt) {
    return dt.toLocalTime().toString("yyyy-MM-dd HH:mm:ss.zzz").toLatin1();
}

// Scalar value as text, with the type it binds as.
Legato scalare(const QVariant& v) {
    Legato l;
    if (v.isNull()) { l.nullo = true; return l; }
    if (decimale(v)) { l.dati = v.value<Decimal>().toString().toLatin1(); l.oid = OidNumeric; return l; }
    switch (v.metaType().id()) {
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
    case QMetaType::QDateTime: l.dati = testoDataOra(v.toDateTime()); l.oid = OidTimestamp; break;
    case QMetaType::QByteArray: l.dati = v.toByteArray(); l.oid = OidBytea; l.binario = true; break;
    default: l.dati = v.toString().toUtf8(); l.oid = 0; break;
    }
    return l;
}

QByteArray elementoArray(const Legato& l) {
    if (l.nullo) return "NULL";
    QByteArray s = l.dati;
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
    default: return OidTextArr;
    }
}

Legato array(const QVariantList& lista) {
    Legato l;
    QList<QByteArray> elementi;
    unsigned oid = 0;
    for (const QVariant& e : lista) {
        const Legato x = scalare(e);
        if (!x.nullo && oid == 0) oid = x.oid ? x.oid : OidText;
        elementi << elementoArray(x);
    }
    l.dati = '{' + elementi.join(',') + '}';
    l.oid = lista.isEmpty() ? 0 : tipoArray(oid);
    return l;
}

QDateTime leggiTimestamp(QString s, bool conFuso) {
    if (s == "infinity") return QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59));
    if (s == "-infinity") return QDateTime(QDate(1, 1, 1), QTime(0, 0));
    s.replace(' ', 'T');
    if (conFuso) {
        // "+01" or "+05:30" at the end: Qt wants "+01:00".
        const qsizetype segno = std::max(s.lastIndexOf('+'), s.lastIndexOf('-'));
        if (segno > 10 && s.size() - segno == 3) s += ":00";
        return QDateTime::fromString(s, Qt::ISODateWithMs).toLocalTime();
    }
    return QDateTime::fromString(s, Qt::ISODateWithMs);
}

}  // namespace

Legato lega(const QVariant& v) {
    if (v.isNull() || !v.isValid()) { Legato l; l.nullo = true; return l; }
    if (v.metaType().id() == QMetaType::QStringList) {
        QVariantList lista;
        for (const QString& s : v.toStringList()) lista << s;
        Legato l = array(lista);
        if (!lista.isEmpty()) l.oid = OidTextArr;
        return l;
    }
    if (v.metaType().id() != QMetaType::QString && v.metaType().id() != QMetaType::QByteArray &&
        v.canConvert<QVariantList>() && !decimale(v)) {
        QVariantList lista;
        for (const QVariant& e : v.value<QSequentialIterable>()) lista << e;
        return array(lista);
    }
    return scalare(v);
}

QVariant leggi(const char* testo, int lunghezza, unsigned oid) {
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
        return QDate::fromString(s, "yyyy-MM-dd");
    }
    case OidTime: return QTime::fromString(QString::fromLatin1(testo, lunghezza), Qt::ISODateWithMs);
    case OidTimestamp: return leggiTimestamp(QString::fromLatin1(testo, lunghezza), false);
    case OidTimestamptz: return leggiTimestamp(QString::fromLatin1(testo, lunghezza), true);
    case OidBytea: {
        size_t n = 0;
        unsigned char* b = PQunescapeBytea(reinterpret_cast<const unsigned char*>(testo), &n);
        QByteArray out(reinterpret_cast<const char*>(b), qsizetype(n));
        PQfreemem(b);
        return out;
    }
    default: return QString::fromUtf8(testo, lunghezza);
    }
}

QString perTraccia(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return QStringLiteral("NULL");
    if (v.metaType().id() == QMetaType::QByteArray)
        return QStringLiteral("<%1 byte>").arg(v.toByteArray().size());
    const Legato l = lega(v);
    QString s = QString::fromUtf8(l.dati);
    if (s.size() > 200) s = s.left(200) + "...";
    return l.oid == 0 || l.oid == OidTextArr ? "'" + s + "'" : s;
}

}  // namespace valori
