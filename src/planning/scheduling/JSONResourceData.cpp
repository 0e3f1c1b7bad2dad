/*
 * Reads a machine day and an operator assignment from JSON into plain data. Fields read through
 * jrdTesto and jrdIntero may arrive as numbers or strings, and a missing or unreadable one falls
 * back to a default instead of failing the whole record. The colour of each shift is chosen here
 * too.
 */
#include "planning/scheduling/JSONResourceData.h"
#include "db/Errors.h"
#include "db/KvaUtilsPuri.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {

// A JSON value as the text a whole-number read sees: null gives "".
QString jrdTesto(const QJsonValue& v) {
    if (v.isString()) return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (d == std::floor(d) && std::abs(d) < 1e15) return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

// A number is read as its text would be: a whole number within 32 bits, else
// the default (done on the value itself, which is what the text says).
qint32 jrdIntero(const QJsonObject& o, QLatin1StringView chiave, qint32 predefinito) {
    const QJsonValue v = o.value(chiave);
    if (v.isDouble()) {
        const double d = v.toDouble();
        // The range is checked before the cast, because converting an out-of-range double to
        // qint32 is undefined; 1.5 and 3000000000 both give the default.
        const bool intero = d == std::floor(d) && d >= -2147483648.0 && d <= 2147483647.0;
        return intero ? qint32(d) : predefinito;
    }
    bool ok = false;
    // A missing key or null becomes "", which toInt refuses, so the default applies; " 42 " still
    // reads as 42.
    const qint32 n = jrdTesto(v).trimmed().toInt(&ok);
    return ok ? n : predefinito;
}

}  // namespace

TResourceDayData::TResourceDayData(const QString& json) {
    if (json.trimmed().isEmpty()) return;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    // Malformed text or a top-level array leaves the fields at their initial values, as blank text
    // does.
    if (!doc.isObject()) return;
    const QJsonObject o = doc.object();
    codice_risorsa_tecnologica = jrdTesto(o.value("codice_risorsa_tecnologica"));
    const QString data = jrdTesto(o.value("data_riferimento"));
    if (!data.isEmpty()) {
        try {
            data_riferimento = KvaUtils::StrToDateTimeFmt(data, '-', ':', "YYYY-MM-DD", "HH:NN:SS");
        } catch (const EKvaError&) {
            // A bad date is left invalid without losing the rest of the record; the delegate then
            // does not paint the day as past.
            data_riferimento = {};
        }
    }
    secondi_disponibilita = jrdIntero(o, QLatin1StringView("secondi_disponibilita"), 0);
    secondi_allocati = jrdIntero(o, QLatin1StringView("secondi_allocati"), 0);
    secondi_disponibilita_totale = jrdIntero(o, QLatin1StringView("secondi_disponibilita_totale"), 0);
    numero_turni = jrdIntero(o, QLatin1StringView("numero_turni"), 1);
    tempo_operatore_t1 = jrdIntero(o, QLatin1StringView("tempo_operatore_t1"), 0);
    tempo_operatore_t2 = jrdIntero(o, QLatin1StringView("tempo_operatore_t2"), 0);
    tempo_operatore_t3 = jrdIntero(o, QLatin1StringView("tempo_operatore_t3"), 0);
}

qint32 TResourceDayData::tempoOperatore(int turno) const {
    switch (turno) {
    case 1: return tempo_operatore_t1;
    case 2: return tempo_operatore_t2;
    case 3: return tempo_operatore_t3;
    default: return 0;
    }
}

TDatiAssegnazioneOperatore::TDatiAssegnazioneOperatore(const QString& json) {
    if (json.trimmed().isEmpty()) return;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    const QJsonArray elementi = doc.array();
    if (elementi.isEmpty()) return;
    const QJsonObject primo = elementi.first().toObject();
    id_operatore = jrdIntero(primo, QLatin1StringView("id_operatore"), 0);
    turno = jrdIntero(primo, QLatin1StringView("turno"), 1);
    codice_bolla_lavoro = jrdTesto(primo.value("codice_bolla_lavoro"));
    double somma = 0;
    // Operator, shift and work record come from the first element alone, while the time is summed
    // over the whole array: 3600 s at 50 % plus 1800 s at 100 % gives 3600.
    for (const QJsonValue& e : elementi) {
        const QJsonObject o = e.toObject();
        const double p = jrdIntero(o, QLatin1StringView("percentuale_uomo"), 0);
        const double t = o.value(QLatin1StringView("tempo_allocazione")).toDouble();
        // Rounding after each element instead of once at the end changes the total: two entries of
        // 1 s at 50 % round 0.5 to 0 twice and give 0, not 1.
        somma = std::nearbyint(somma + t * (p / 100.0));   // default rounding mode: ties to even
    }
    secondi_allocati = qint32(somma);
}

// The index is zero-based; a value other than 0 or 1, negatives included, takes the third colour.
QColor ColoreTurno(int indiceTurno) {
    switch (indiceTurno) {
    case 0: return coloriTurno::Turno1;
    case 1: return coloriTurno::Turno2;
    default: return coloriTurno::Turno3;
    }
}
