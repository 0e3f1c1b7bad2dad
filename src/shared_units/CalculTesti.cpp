/*
 * Converts between the texts a formula carries and the numbers, dates and digits behind them. Date
 * text is split into integer fields, turned into a day count with overflow rolled upward, and
 * joined with the milliseconds of the day; scomponiDataOra goes the other way and hands its parts
 * to the text writers. Mask matching parses the mask into elements first, then runs them over the
 * text. Nothing is kept between calls except constants and compiled patterns, so calls need no
 * particular order.
 */
#include "shared_units/CalculTesti.h"
#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <QTime>
#include <QVector>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace calcul {

namespace {

constexpr qint64 kCalculMsGiorno = 86400000;
constexpr qint64 kCalculUltimoGiorno = 2958465;   // 31 December 9999

// Day 0 of the count, so 1 January 1900 is day 2. The local static is built on first use.
const QDate& calculOrigine() {
    static const QDate origine(1899, 12, 30);
    return origine;
}

// An optionally signed run of digits; nothing for anything else (or beyond 64 bits).
std::optional<qint64> calculCampoIntero(const QString& testo) {
    // The pattern turns away surrounding spaces, which toLongLong would accept by itself.
    static const QRegularExpression intero(QStringLiteral("^[+-]?[0-9]+$"));
    if (!intero.match(testo).hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 v = testo.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

// Division rounded down, where C++ rounds toward zero: -1 / 12 gives -1 here, not 0. The remainder
// against b = 12 or a day is then never negative, which the month and time rollovers need. b must
// not be 0.
qint64 calculDivisioneInBasso(qint64 a, qint64 b) {
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Day count of year/month/day with months and days rolled over; nothing after 9999.
std::optional<qint64> calculGiornoDi(qint64 anno, qint64 mese, qint64 giorno) {
    // The clamps keep the sums below within 64 bits and the year within int.
    anno = std::clamp<qint64>(anno, -100000, 100000);
    mese = std::clamp<qint64>(mese, -1200000, 1200000);
    giorno = std::clamp<qint64>(giorno, -4000000, 4000000);
    // Months are counted from zero so that they roll over by division: 2024/14 gives 24288 + 13 =
    // 24301, which is year 2025 with remainder 1, so February 2025.
    const qint64 mesi = anno * 12 + (mese - 1);
    const qint64 annoVero = calculDivisioneInBasso(mesi, 12);
    // Decided before the day is looked at, so a large day cannot carry year 0 into year 1. QDate
    // has no year 0 either.
    if (annoVero <= 0) return qint64(kPrimoGiorno);
    if (annoVero > 200000) return std::nullopt;
    const QDate primo(int(annoVero), int(mesi - annoVero * 12) + 1, 1);
    // The day is an offset from the first of the month: 30 February 2024 becomes 1 March, and day
    // 0 the last day of the month before.
    const qint64 n = calculOrigine().daysTo(primo) + giorno - 1;
    if (n > kCalculUltimoGiorno) return std::nullopt;
    return std::max<qint64>(n, qint64(kPrimoGiorno));
}

// Fields of "a/b/c" or "a:b:c.d": an empty or missing field is `mancante`,
// a field that is no integer makes the whole text unreadable.
bool calculCampi(const QStringList& parti, int quanti, qint64 mancante, std::vector<qint64>& campi) {
    // The result has exactly `quanti` fields whatever the text holds; surplus parts are ignored
    // without being read. After a false return the contents are only partly filled.
    campi.assign(quanti, mancante);
    for (int i = 0; i < quanti && i < parti.size(); ++i) {
        if (parti[i].isEmpty()) continue;
        const auto v = calculCampoIntero(parti[i]);
        if (!v) return false;
        // With hours and minutes at this bound the milliseconds reach about 3.66e18, still inside
        // 64 bits.
        campi[i] = std::clamp<qint64>(*v, -1000000000000LL, 1000000000000LL);
    }
    return true;
}

// Milliseconds of "h:m:s.ms", or nothing when a field does not read.
std::optional<qint64> calculMillisecondi(const QString& ora) {
    // Only the third field may hold a point. Its right side is a count of milliseconds, not a
    // decimal fraction: "0:0:1.5" is 1005 ms, and "10:30:15.250" is 37815250.
    const QStringList hms = ora.split(u':');
    const QStringList sms = hms.size() > 2 ? hms[2].split(u'.') : QStringList();
    std::vector<qint64> h, s;
    if (!calculCampi(hms, 2, 0, h) || !calculCampi(sms, 2, 0, s)) return std::nullopt;
    return ((h[0] * 60 + h[1]) * 60 + s[0]) * 1000 + s[1];
}

// Joins day and time, carrying whole days out of the milliseconds: 25:00 is 90000000 ms, so one
// day more and 3600000 ms left. Without a date the time counts from day 0.
std::optional<double> calculComponi(std::optional<qint64> giorno, qint64 ms) {
    const qint64 g = (giorno ? *giorno : 0) + calculDivisioneInBasso(ms, kCalculMsGiorno);
    const double frazione = double(ms - calculDivisioneInBasso(ms, kCalculMsGiorno) * kCalculMsGiorno)
                            / double(kCalculMsGiorno);
    // Checked after the carry, because the hours alone can push a date past either limit.
    if (g > kCalculUltimoGiorno) return std::nullopt;
    if (g < qint64(kPrimoGiorno)) return kPrimoGiorno;
    // Before day 0 the fraction is subtracted, so truncating the result gives the day back.
    return g < 0 ? double(g) - frazione : double(g) + frazione;
}

// The width is a minimum: shorter numbers get leading zeros, longer ones are not cut.
QString calculDueCifre(int n, int cifre) { return QStringLiteral("%1").arg(n, cifre, 10, QChar(u'0')); }

// Date and time kept apart: a QDateTime would move a local time that falls in
// a daylight-saving gap.
PartiDataOra calculParti(const QDate& data, const QTime& ora) {
    PartiDataOra p;
    p.anno = data.year();
    p.mese = data.month();
    p.giorno = data.day();
    p.giornoSettimana = data.dayOfWeek();
    p.giorniDelMese = data.daysInMonth();
    p.ore = ora.hour();
    p.minuti = ora.minute();
    p.secondi = ora.second();
    p.millisecondi = ora.msec();
    return p;
}

// The clock is read once for both halves, so date and time cannot come from different sides of
// midnight.
PartiDataOra calculAdesso() {
    const QDateTime adesso = QDateTime::currentDateTime();
    return calculParti(adesso.date(), adesso.time());
}

// One element of a file mask.
struct CalculElementoMaschera {
    // `carattere` counts only for Carattere, `intervalli` and `negato` only for Insieme. A
    // Sequenza spans several characters, so corrispondeMaschera handles it without calling
    // accetta.
    enum Tipo { Carattere, Uno, Sequenza, Insieme } tipo = Carattere;
    QChar carattere;
    QVector<QPair<QChar, QChar>> intervalli;
    bool negato = false;

    // Expects c already case folded, as the stored characters are.
    bool accetta(QChar c) const {
        if (tipo == Uno) return true;
        if (tipo == Carattere) return c == carattere;
        bool dentro = false;
        for (const auto& [da, a] : intervalli) dentro = dentro || (c >= da && c <= a);
        return dentro != negato;
    }
};

// The set that starts at maschera[i] ("["); i ends on its "]".
bool calculLeggiInsieme(const QString& m, qsizetype& i, CalculElementoMaschera& e) {
    e.tipo = CalculElementoMaschera::Insieme;
    ++i;
    if (i < m.size() && m[i] == u'!') {
        e.negato = true;
        ++i;
    }
    for (; i < m.size() && m[i] != u']'; ++i) {
        const QChar da = m[i].toCaseFolded();
        QChar a = da;
        // A dash makes a range only when a character other than "]" follows it: "[a-]" holds "a"
        // and the dash. Moving i by 2 leaves it on the range's end, and the loop steps past.
        if (i + 2 < m.size() && m[i + 1] == u'-' && m[i + 2] != u']') {
            a = m[i + 2].toCaseFolded();
            i += 2;
        }
        // Reversed bounds are put in order, so "[z-a]" equals "[a-z]".
        e.intervalli.append({std::min(da, a), std::max(da, a)});
    }
    // Malformed when the mask ends before "]" or the set is empty, as in "[]" and "[!]".
    return i < m.size() && !e.intervalli.isEmpty();
}

// One malformed set rejects the whole mask. A "]" outside a set stands for itself, and "[*]"
// matches a literal star.
std::optional<QVector<CalculElementoMaschera>> calculLeggiMaschera(const QString& m) {
    QVector<CalculElementoMaschera> elementi;
    for (qsizetype i = 0; i < m.size(); ++i) {
        CalculElementoMaschera e;
        if (m[i] == u'*') e.tipo = CalculElementoMaschera::Sequenza;
        else if (m[i] == u'?') e.tipo = CalculElementoMaschera::Uno;
        else if (m[i] == u'[') {
            if (!calculLeggiInsieme(m, i, e)) return std::nullopt;
        } else e.carattere = m[i].toCaseFolded();
        elementi.append(e);
    }
    return elementi;
}

}   // namespace

bool carattereNome(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'
           || c == u'.';
}

std::optional<double> leggiNumero(const QString& testo) {
    static const QRegularExpression numero(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    QString t = testo.trimmed();
    t.replace(u',', u'.');
    if (!numero.match(t).hasMatch()) return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // "1e999" passes the pattern but overflows a double.
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

QString scriviNumero(double valore) {
    QString t = QString::number(valore, 'f', 12);
    if (t.contains(u'.')) {
        while (t.endsWith(u'0')) t.chop(1);
        if (t.endsWith(u'.')) t.chop(1);
    }
    // A tiny negative such as -1e-13 rounds to "-0.000000000000" and would otherwise show a sign.
    return t == u"-0" ? QStringLiteral("0") : t;
}

std::optional<qint64> parteIntera(double valore) {
    // The shift absorbs binary rounding: 0.29 * 100 is stored slightly below 29 and still gives
    // 29.
    const double spostato = valore < 0 ? valore - 0.0000001 : valore + 0.0000001;
    // The limit lies just below 2^63; converting a larger double to qint64 is undefined.
    if (!std::isfinite(spostato) || std::fabs(spostato) >= 9.2e18) return std::nullopt;
    return qint64(std::trunc(spostato));
}

QString avvolgiArgomenti(const QString& formula) {
    QString uscita;
    uscita.reserve(formula.size() * 2);
    std::vector<bool> chiamate;   // one per open parenthesis: does it open a call?
    bool inStringa = false;
    for (qsizetype i = 0; i < formula.size(); ++i) {
        const QChar c = formula[i];
        if (c == u'"') inStringa = !inStringa;
        // Text inside quotes is copied untouched, so its parentheses are not counted. A doubled
        // quote flips the state twice and leaves the string open.
        if (inStringa || c == u'"') {
            uscita += c;
        } else if (c == u'(') {
            // A parenthesis opens a call only when a name character stands directly before it.
            // "max(1,(2+3))" becomes "max((1),((2+3)))", and "now()" becomes "now(())".
            chiamate.push_back(i > 0 && carattereNome(formula[i - 1]));
            uscita += chiamate.back() ? QStringLiteral("((") : QStringLiteral("(");
        } else if (c == u')') {
            // A closing parenthesis without an opening one is copied as it is.
            const bool chiamata = !chiamate.empty() && chiamate.back();
            if (!chiamate.empty()) chiamate.pop_back();
            uscita += chiamata ? QStringLiteral("))") : QStringLiteral(")");
        } else if (c == u',' && !chiamate.empty() && chiamate.back()) {
            uscita += QStringLiteral("),(");
        } else {
            uscita += c;
        }
    }
    return uscita;
}

std::optional<double> testoInDataOra(const QString& testo) {
    static const QRegularExpression spaziSeparatori(QStringLiteral(" *([/:.]) *"));
    QString t = testo.trimmed();
    if (t.startsWith(u'"')) t.remove(0, 1);
    if (t.endsWith(u'"')) t.chop(1);
    t = t.trimmed();
    // With blanks around separators gone, the first blank left divides date from time: "2024 / 3 /
    // 3 10 : 30" becomes "2024/3/3 10:30".
    t.replace(spaziSeparatori, QStringLiteral("\\1"));
    const bool conData = t.contains(u'/');
    const bool conOra = t.contains(u':');
    std::vector<qint64> campi;
    // A lone integer is a year and gives its 1 January.
    if (!conData && !conOra) {
        if (t.isEmpty() || !calculCampi({t}, 1, 0, campi)) return 0.0;
        return calculComponi(calculGiornoDi(campi[0], 1, 1), 0);
    }
    const qsizetype blank = t.indexOf(u' ');
    std::optional<qint64> giorno;
    if (conData) {
        const QStringList parti = (blank < 0 ? t : t.left(blank)).split(u'/');
        // Month and day default to 1, but the year must be there: "2024//5" is 5 January 2024,
        // while "/3/3" gives 0.
        if (parti[0].isEmpty() || !calculCampi(parti, 3, 1, campi)) return 0.0;
        giorno = calculGiornoDi(campi[0], campi[1], campi[2]);
        if (!giorno) return std::nullopt;
    }
    qint64 ms = 0;
    if (conOra) {
        const auto letti = calculMillisecondi(!conData ? t : blank < 0 ? QString() : t.mid(blank + 1));
        if (!letti) return 0.0;
        ms = *letti;
    }
    return calculComponi(giorno, ms);
}

std::optional<PartiDataOra> scomponiDataOra(double dataOra) {
    // Allows nearly one day beyond each end, because the last day still carries a time: 2958465.75
    // is valid. The test after truncation settles the exact ends.
    if (!std::isfinite(dataOra) || dataOra < kPrimoGiorno - 1 || dataOra > kCalculUltimoGiorno + 1) {
        return std::nullopt;
    }
    const double giorno = std::trunc(dataOra);
    if (giorno < kPrimoGiorno || giorno > kCalculUltimoGiorno) return std::nullopt;
    // Rounding can reach a full 86400000 ms, which is no valid QTime, so it is capped at
    // 23:59:59.999 rather than moved to the next day.
    const qint64 ms = std::min<qint64>(std::llround(std::fabs(dataOra - giorno) * kCalculMsGiorno),
                                       kCalculMsGiorno - 1);
    return calculParti(calculOrigine().addDays(qint64(giorno)), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QString testoData(const PartiDataOra& p) {
    return calculDueCifre(p.anno, 4) + u'/' + calculDueCifre(p.mese, 2) + u'/' + calculDueCifre(p.giorno, 2);
}

QString testoOra(const PartiDataOra& p) {
    return calculDueCifre(p.ore, 2) + u':' + calculDueCifre(p.minuti, 2) + u':' + calculDueCifre(p.secondi, 2)
           + u'.' + calculDueCifre(p.millisecondi, 3);
}

QString dataCorrente() { return testoData(calculAdesso()); }

QString dataOraCorrente() {
    const PartiDataOra p = calculAdesso();
    return testoData(p) + u' ' + testoOra(p);
}

QString oraCorrente() { return testoOra(calculAdesso()); }

std::optional<bool> corrispondeMaschera(const QString& testo, const QString& maschera) {
    const auto elementi = calculLeggiMaschera(maschera);
    if (!elementi) return std::nullopt;
    // puo[j]: the first j characters of the text match the elements read so far.
    std::vector<char> puo(testo.size() + 1, 0), prossimo(testo.size() + 1, 0);
    // Before any element is read only the empty prefix matches, so an empty mask accepts only
    // empty text.
    puo[0] = 1;
    for (const CalculElementoMaschera& e : *elementi) {
        std::fill(prossimo.begin(), prossimo.end(), 0);
        for (qsizetype j = 0; j <= testo.size(); ++j) {
            if (e.tipo == CalculElementoMaschera::Sequenza) {
                // A run may be empty (puo[j]) or extend the prefix one shorter (prossimo[j - 1]),
                // so j must rise. For "a*c" on "abc" the matching lengths go from 1, to 1, 2 and
                // 3, then to 3 alone.
                prossimo[j] = puo[j] || (j > 0 && prossimo[j - 1]);
            } else if (j > 0 && puo[j - 1]) {
                prossimo[j] = e.accetta(testo[j - 1].toCaseFolded());
            }
        }
        puo.swap(prossimo);
    }
    return puo[testo.size()] != 0;
}

QString numeroInBase(qint64 numero, int base) {
    static const char cifre[] = "0123456789ABCDEF";
    base = std::clamp(base, 2, 16);
    // The magnitude is taken unsigned, since the smallest qint64 has no positive counterpart.
    quint64 resto = numero < 0 ? quint64(0) - quint64(numero) : quint64(numero);
    QString t;
    // The body runs at least once, so zero gives "0".
    do {
        t.prepend(QLatin1Char(cifre[resto % quint64(base)]));
        resto /= quint64(base);
    } while (resto != 0 && t.size() < 32);
    return numero < 0 ? u'-' + t : t;
}

QString baseInNumero(const QString& testo, int base) {
    base = std::clamp(base, 2, 16);
    qint64 valore = 0;
    for (const QChar c : testo.toUpper()) {
        int cifra = -1;
        if (c >= u'0' && c <= u'9') cifra = c.unicode() - u'0';
        else if (c >= u'A' && c <= u'F') cifra = c.unicode() - u'A' + 10;
        // The limit is tested before multiplying, so the product cannot overflow. A digit above
        // the base still counts: "12" in base 2 gives 1 * 2 + 2 = 4.
        if (cifra < 0 || valore > (std::numeric_limits<qint64>::max() - cifra) / base) return {};
        valore = valore * base + cifra;
    }
    return valore < 1 ? QString() : QString::number(valore);
}

}   // namespace calcul
