/*
 * Carries register rows between drag source and drop target as compact JSON under one MIME type.
 * daRowSet() gathers the rows, codifica() writes each value with a type tag, and decodifica()
 * rebuilds the variants from those tags. Decoding is all or nothing: one value that cannot be read
 * discards the whole payload.
 */
#include "core/grid/MimeRegistro.h"
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QTime>

namespace {

// Each value is an object {"t": type, "v": text}, so that a decimal stays
// exact and a date stays a date on the other side.
QJsonValue valoreJson(const QVariant& v) {
    QJsonObject o;
    // A typed null loses its type: it comes back as an invalid QVariant.
    if (!v.isValid() || v.isNull()) {
        o["t"] = "null";
        return o;
    }
    // Decimal gets its meta-type id at run time, so it cannot be a case label in the switch below.
    if (v.metaType() == QMetaType::fromType<Decimal>()) {
        o["t"] = "decimal";
        o["v"] = v.value<Decimal>().toString();
        return o;
    }
    // Integers travel as text because a JSON number read as a double is exact only up to 2^53.
    // Doubles use 17 significant digits, enough to get the same value back: 0.1 is written as
    // 0.10000000000000001. A type without a tag of its own goes as text and returns as a QString.
    switch (v.metaType().id()) {
    case QMetaType::Bool: o["t"] = "bool"; o["v"] = v.toBool(); break;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
        o["t"] = "int"; o["v"] = QString::number(v.toLongLong()); break;
    case QMetaType::Double: case QMetaType::Float:
        o["t"] = "double"; o["v"] = QString::number(v.toDouble(), 'g', 17); break;
    case QMetaType::QDate: o["t"] = "date"; o["v"] = v.toDate().toString(Qt::ISODate); break;
    case QMetaType::QDateTime: o["t"] = "datetime"; o["v"] = v.toDateTime().toString(Qt::ISODateWithMs); break;
    case QMetaType::QTime: o["t"] = "time"; o["v"] = v.toTime().toString(Qt::ISODateWithMs); break;
    case QMetaType::QByteArray: o["t"] = "bytes"; o["v"] = QString::fromLatin1(v.toByteArray().toBase64()); break;
    default: o["t"] = "text"; o["v"] = v.toString(); break;
    }
    return o;
}

// False means an unknown tag or a number that does not parse.
bool valoreDaJson(const QJsonValue& j, QVariant& out) {
    if (!j.isObject()) return false;
    const QJsonObject o = j.toObject();
    const QString t = o["t"].toString();
    const QString s = o["v"].toString();
    if (t == "null") { out = QVariant(); return true; }
    // Read from the JSON value directly: "bool" is the one tag whose "v" is not a string.
    if (t == "bool") { out = o["v"].toBool(); return true; }
    if (t == "text") { out = s; return true; }
    if (t == "int") {
        bool ok = false;
        const qlonglong x = s.toLongLong(&ok);
        // The width follows the value, not the source type: a 64-bit 5 comes back as int,
        // 3000000000 as qlonglong.
        out = (x >= INT32_MIN && x <= INT32_MAX) ? QVariant(int(x)) : QVariant(x);
        return ok;
    }
    if (t == "double") { bool ok = false; out = s.toDouble(&ok); return ok; }
    if (t == "decimal") {
        Decimal d;
        if (!Decimal::tryParse(s, d)) return false;
        out = QVariant::fromValue(d);
        return true;
    }
    if (t == "date") { out = QDate::fromString(s, Qt::ISODate); return true; }
    if (t == "datetime") { out = QDateTime::fromString(s, Qt::ISODateWithMs); return true; }
    if (t == "time") { out = QTime::fromString(s, Qt::ISODateWithMs); return true; }
    if (t == "bytes") { out = QByteArray::fromBase64(s.toLatin1()); return true; }
    return false;
}

}  // namespace

QVariant PayloadRegistro::chiave(int riga) const {
    // Gives the first key field only; with a composite key the rest are in righe[riga].chiave. A
    // bad row or an empty key gives an invalid variant.
    if (riga < 0 || riga >= righe.size() || righe[riga].chiave.isEmpty()) return {};
    return righe[riga].chiave.first();
}

QVariant PayloadRegistro::valore(int riga, const QString& campo) const {
    if (riga < 0 || riga >= righe.size()) return {};
    const QVariantMap& m = righe[riga].valori;
    // QVariantMap looks keys up case-sensitively, so the map is scanned to match field names in
    // any case.
    for (auto it = m.cbegin(); it != m.cend(); ++it)
        if (it.key().compare(campo, Qt::CaseInsensitive) == 0) return it.value();
    return {};
}

namespace mimeRegistro {

QByteArray codifica(const PayloadRegistro& p) {
    QJsonObject radice;
    radice["registro"] = p.registro;
    radice["campiChiave"] = QJsonArray::fromStringList(p.campiChiave);
    QJsonArray righe;
    for (const RigaRegistro& r : p.righe) {
        QJsonArray chiave;
        for (const QVariant& v : r.chiave) chiave.append(valoreJson(v));
        QJsonObject valori;
        for (auto it = r.valori.cbegin(); it != r.valori.cend(); ++it) valori[it.key()] = valoreJson(it.value());
        righe.append(QJsonObject{{"chiave", chiave}, {"valori", valori}});
    }
    radice["righe"] = righe;
    return QJsonDocument(radice).toJson(QJsonDocument::Compact);
}

std::optional<PayloadRegistro> decodifica(const QByteArray& dati) {
    QJsonParseError errore;
    const QJsonDocument doc = QJsonDocument::fromJson(dati, &errore);
    if (errore.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject radice = doc.object();
    // The register name and the row array are required. A missing "campiChiave", "chiave" or
    // "valori" reads as empty instead of failing.
    if (!radice["registro"].isString() || !radice["righe"].isArray()) return std::nullopt;
    PayloadRegistro p;
    p.registro = radice["registro"].toString();
    for (const QJsonValue& c : radice["campiChiave"].toArray()) p.campiChiave << c.toString();
    for (const QJsonValue& jr : radice["righe"].toArray()) {
        const QJsonObject o = jr.toObject();
        RigaRegistro r;
        for (const QJsonValue& jv : o["chiave"].toArray()) {
            QVariant v;
            if (!valoreDaJson(jv, v)) return std::nullopt;
            r.chiave << v;
        }
        const QJsonObject valori = o["valori"].toObject();
        for (auto it = valori.begin(); it != valori.end(); ++it) {
            QVariant v;
            if (!valoreDaJson(it.value(), v)) return std::nullopt;
            r.valori.insert(it.key(), v);
        }
        p.righe << r;
    }
    return p;
}

QMimeData* creaMimeData(const PayloadRegistro& p) {
    // Created without a parent: the caller owns it until a QDrag or the clipboard takes it over.
    auto* mime = new QMimeData;
    mime->setData(Tipo, codifica(p));
    return mime;
}

std::optional<PayloadRegistro> leggi(const QMimeData* mime) {
    // Null data or another format gives nullopt, as a malformed payload does, so a drop handler
    // has one case to test.
    if (!mime || !mime->hasFormat(Tipo)) return std::nullopt;
    return decodifica(mime->data(Tipo));
}

PayloadRegistro daRowSet(const QString& registro, const RowSet& rs, const QStringList& campiChiave,
                         const std::vector<int>& righe) {
    PayloadRegistro p;
    p.registro = registro;
    p.campiChiave = campiChiave;
    for (int r : righe) {
        // Rows out of range are skipped, so the payload can hold fewer rows than asked and its
        // indexes need not match those of `righe`.
        if (r < 0 || r >= rs.rowCount()) continue;
        RigaRegistro riga;
        // Key values follow the order of campiChiave: entry i of a row's key belongs to field i.
        // The key columns of the row set are also stored among the values below.
        for (const QString& c : campiChiave) riga.chiave << rs.value(r, c);
        for (int c = 0; c < rs.columnCount(); ++c) riga.valori.insert(rs.columnName(c), rs.value(r, c));
        p.righe << riga;
    }
    return p;
}

}  // namespace mimeRegistro
