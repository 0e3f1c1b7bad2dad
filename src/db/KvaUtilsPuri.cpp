/*
 * Converts and formats text, numbers, dates and variants, keeping nothing between calls. Rounding
 * to two decimals and cascaded discounts are computed on Decimal; their double overloads only
 * convert and pass on, so both forms round alike. Dates are read in steps: StrToDateTimeFmt splits
 * the text at the first blank, and leggiData and leggiOra check each field before building a
 * value. Text that is no date and numbers beyond 32 bits raise EKvaError.
 */
#include "db/KvaUtilsPuri.h"
#include "db/Errors.h"
#include <QIODevice>
#include <QLocale>
#include <cmath>
#include <limits>

namespace KvaUtils {

// --- Text ---

QString QuoteApostrophes(const QString& testo) {
    QString r = testo;
    return r.replace(u'\'', QStringLiteral("''"));
}

QString DoubleApostrophes(const QString& testo) { return QuoteApostrophes(testo); }

QString PadLeftChar(const QString& s, int lunghezza, QChar carattere) {
    // Returning here also keeps the count of padding characters below from going negative.
    if (lunghezza <= s.size()) return s;
    return QString(lunghezza - s.size(), carattere) + s;
}

QStringList SplitToStringList(const QString& testo, const QString& separatore) {
    // An empty separator would be found at every position without moving da forward, and the loop
    // would never end.
    if (separatore.isEmpty()) return {testo};
    QStringList parti;
    qsizetype da = 0;
    for (qsizetype p; (p = testo.indexOf(separatore, da)) >= 0; da = p + separatore.size())
        parti << testo.mid(da, p - da);
    // What follows the last separator is a part even when empty: "a;" gives "a" and "".
    parti << testo.mid(da);
    return parti;
}

void CutBeforeSeparator(const QString& separatore, QString& testo, QString& parte) {
    const qsizetype p = separatore.isEmpty() ? -1 : testo.indexOf(separatore);
    if (p < 0) {
        parte = testo;
        testo.clear();
        return;
    }
    // parte is taken before testo is shortened. Called again and again this consumes the text:
    // "a;b" yields "a", then "b" with testo empty. "a;" leaves testo empty just as "a" does, so a
    // loop that stops on empty text does not see a final empty part.
    parte = testo.left(p);
    testo = testo.mid(p + separatore.size());
}

QString NormalizeDecimalSeparator(const QString& testo) {
    const QString separatore = QLocale().decimalPoint();
    QString r;
    r.reserve(testo.size());
    // Grouping marks are converted too, not dropped: with a comma locale "1.234,5" becomes
    // "1,234,5".
    for (QChar c : testo) {
        if (c == u'.' || c == u',') r += separatore;
        else r += c;
    }
    return r;
}

QString MakeSafeIdentifier(const QString& testo) {
    QString r = testo;
    for (QChar& c : r)
        if (c == u'.' || c == u' ' || c == u'$') c = u'_';
    return r;
}

QString GetEnvVar(const QString& nome) { return qEnvironmentVariable(nome.toLocal8Bit().constData()); }

// --- Numbers ---

Decimal RoundTo2Decimals(const Decimal& valore) { return ::RoundTo2Decimals(valore); }

double RoundTo2Decimals(double valore) {
    return ::RoundTo2Decimals(Decimal::fromDouble(valore)).toDouble();
}

QString TestoSconti(const std::array<Decimal, 4>& sconti) {
    QStringList parti;
    for (const Decimal& s : sconti) {
        if (s.isZero()) break;
        parti << s.normalized().toString();
    }
    return parti.join('+');
}

Decimal ApplyCascadeDiscounts(const Decimal& importo, const Decimal& sconto1,
                              const Decimal& sconto2, const Decimal& sconto3,
                              const Decimal& sconto4) {
    // 100 with discounts 10 and 5: 100 * 90 = 9000.00, read with four decimals as 90.0000; then 90
    // * 95 = 8550.00, read as 85.5000. A zero discount multiplies by 100 and so leaves v
    // unchanged, which is why no step needs skipping. A tie goes to the even digit: 0.0005 at 50%
    // is 0.025, rounded to 0.02, hence 0.0002.
    const Decimal cento(100);
    Decimal v = RoundTo4Decimals(importo);
    for (const Decimal* s : {&sconto1, &sconto2, &sconto3, &sconto4}) {
        // v - v*s/100 = v*(100-s)/100: rounding the product to two decimals is
        // rounding the step to four, done once on the exact value.
        const Decimal p = v.multiply(cento - *s, 2, Decimal::Rounding::HalfEven);
        // Taking the two-decimal mantissa as a four-decimal one is the division by 100, with no
        // second rounding.
        v = Decimal::fromMantissa(p.mantissa(), 4);
    }
    return v;
}

Decimal ApplyCascadeDiscounts(const Decimal& importo, double sconto1, double sconto2,
                              double sconto3, double sconto4) {
    return ApplyCascadeDiscounts(importo, Decimal::fromDouble(sconto1), Decimal::fromDouble(sconto2),
                                 Decimal::fromDouble(sconto3), Decimal::fromDouble(sconto4));
}

Decimal ApplyCascadeDiscounts(double importo, double sconto1, double sconto2, double sconto3,
                              double sconto4) {
    return ApplyCascadeDiscounts(Decimal::fromDouble(importo), sconto1, sconto2, sconto3, sconto4);
}

namespace {
qint32 intero32(long double v) {
    // The range is tested before the cast, since converting a floating value that does not fit is
    // undefined in C++. NaN needs its own test because every ordering comparison with it is false.
    if (std::isnan(v) || v > std::numeric_limits<qint32>::max() ||
        v < std::numeric_limits<qint32>::min())
        throw EKvaError(QStringLiteral("Overflow numerico"));
    return qint32(v);
}
}   // namespace

qint32 RoundUpToInteger(double valore) { return intero32(std::ceil(valore)); }

qint32 RoundUpToInteger(const Decimal& valore) {
    // The limit applies to the rounded value: 2147483646.2 becomes 2147483647 and passes,
    // 2147483647.2 becomes 2147483648 and throws.
    const Decimal c = valore.ceil();
    if (c > Decimal(std::numeric_limits<qint32>::max()) ||
        c < Decimal(std::numeric_limits<qint32>::min()))
        throw EKvaError(QStringLiteral("Overflow numerico"));
    return qint32(c.toLongLong());
}

// --- Dates ---

QDateTime MondayOfWeek(const QDateTime& data) {
    if (!data.isValid()) return data;
    const int giorno = data.date().dayOfWeek();   // Monday 1 .. Sunday 7
    // Wednesday is day 3, so 1 - 3 goes back two days; a Monday moves by zero.
    return data.addDays(giorno == Qt::Sunday ? 1 : 1 - giorno);
}

namespace {

bool soloCifre(const QString& s, int massimo) {
    // Only ASCII digits pass, so a sign or a blank is refused, and the length limit keeps the
    // later toInt calls within range.
    if (s.isEmpty() || s.size() > massimo) return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// A year written with one or two digits falls within 50 years of today.
int annoCompleto(const QString& testo) {
    int anno = testo.toInt();
    // In 2030 base is 1980: "85" becomes 1985, while "79" first becomes 1979, below base, and so
    // 2079. Years of three or four digits are taken as written.
    if (testo.size() <= 2) {
        const int base = QDate::currentDate().year() - 50;
        anno += base / 100 * 100;
        if (anno < base) anno += 100;
    }
    return anno;
}

bool leggiData(const QString& testo, QChar separatore, const QString& formato, QDate& data) {
    const QStringList campi = testo.split(separatore);
    if (campi.size() != 3) return false;
    for (const QString& c : campi)
        if (!soloCifre(c, 4)) return false;
    // The field order is that of the first of D, M, Y in the format.
    int giorno = 0, mese = 1, anno = 2;
    // Y first means year, month, day; M first means month, day, year. D first, or a format with
    // none of the three letters, keeps day, month, year.
    for (QChar c : formato) {
        const QChar u = c.toUpper();
        if (u == u'Y') { anno = 0; mese = 1; giorno = 2; break; }
        if (u == u'M') { mese = 0; giorno = 1; anno = 2; break; }
        if (u == u'D') break;
    }
    // Refuses a text whose year stands where the format puts the day or month, such as
    // "2024-01-05" read day first.
    if (campi[giorno].size() > 2 || campi[mese].size() > 2) return false;
    data = QDate(annoCompleto(campi[anno]), campi[mese].toInt(), campi[giorno].toInt());
    return data.isValid();
}

bool leggiOra(const QString& testo, QChar separatore, QTime& ora) {
    QStringList campi = testo.split(separatore);
    if (campi.size() < 2 || campi.size() > 3) return false;
    int millisecondi = 0;
    // With "." as the separator the split has already used up the dots, so milliseconds can only
    // be read with another one. In "10:20:30.5" the "5" is padded to "500", and the seconds are
    // cut back to "30" to pass the two-digit check below.
    if (campi.size() == 3 && separatore != u'.') {
        const qsizetype punto = campi[2].indexOf(u'.');
        if (punto >= 0) {
            const QString ms = campi[2].mid(punto + 1);
            if (!soloCifre(ms, 3)) return false;
            millisecondi = ms.leftJustified(3, u'0').toInt();
            campi[2].truncate(punto);
        }
    }
    for (const QString& c : campi)
        if (!soloCifre(c, 2)) return false;
    ora = QTime(campi[0].toInt(), campi[1].toInt(), campi.size() == 3 ? campi[2].toInt() : 0,
                millisecondi);
    return ora.isValid();
}

}   // namespace

QDateTime StrToDateTimeFmt(const QString& testo, QChar separatoreData, QChar separatoreOra,
                           const QString& formatoData, const QString& formatoOra) {
    // A time is always hours, minutes and optional seconds: its format adds
    // nothing that reading needs.
    Q_UNUSED(formatoOra);
    const QString t = testo.trimmed();
    const qsizetype spazio = t.indexOf(u' ');
    const QString parteData = spazio < 0 ? t : t.left(spazio);
    const QString parteOra = spazio < 0 ? QString() : t.mid(spazio + 1).trimmed();
    QDate data;
    QTime ora(0, 0);
    // A date alone keeps the midnight set above, and the time is looked at only when the date was
    // good.
    if (!leggiData(parteData, separatoreData, formatoData, data) ||
        (!parteOra.isEmpty() && !leggiOra(parteOra, separatoreOra, ora)))
        throw EKvaError(QStringLiteral("'%1' non è una data e ora valida").arg(testo));
    return QDateTime(data, ora);
}

// --- Variants ---

QVariant VariantIfThen(bool condizione, const QVariant& seVero, const QVariant& seFalso) {
    return condizione ? seVero : seFalso;
}

double VariantToFloatDef(const QVariant& valore, double predefinito) {
    if (!valore.isValid() || valore.isNull()) return predefinito;
    // Decimal is tested apart because its type id is assigned at run time and cannot be a case
    // label.
    if (valore.metaType() == QMetaType::fromType<Decimal>()) return valore.value<Decimal>().toDouble();
    switch (valore.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
        return valore.toDouble();
    default:
        return predefinito;
    }
}

void StreamToHex(const QByteArray& dati, QString& testo) {
    testo += QString::fromLatin1(dati.toHex().toUpper());
}

void StreamToHex(QIODevice& flusso, QString& testo) {
    // A sequential device cannot be repositioned, so it is read from where it stands.
    if (!flusso.isSequential()) flusso.seek(0);
    StreamToHex(flusso.readAll(), testo);
}

}   // namespace KvaUtils
