/*
 * Does exact decimal arithmetic: a value is an integer mantissa divided by ten to its scale. Text
 * and doubles enter through `leggi`, which yields a mantissa and scale or a reason for refusal.
 * Multiplication, division and rounding work on unsigned magnitudes, widen to 256 bits where 128
 * may not do, round in `dividiArrotondando` and get their sign back in `conSegno`. Results that do
 * not fit raise EKvaError instead of wrapping. Operations return new values, and the power table
 * they share is constant.
 */
#include "db/Decimal.h"
#include "db/Errors.h"
#include <QLocale>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using u128 = unsigned __int128;
using i128 = __int128;

// 2^127 - 1: all 128 bits set, shifted right once to clear the sign bit.
constexpr i128 MaxMantissa = static_cast<i128>(~u128(0) >> 1);
constexpr i128 MinMantissa = -MaxMantissa - 1;

constexpr int PotenzeMax = 38;   // 10^38 < 2^128

// Filled by repeated multiplication in a constexpr constructor, so the table is ready before any
// static initializer that might need it.
struct Potenze {
    u128 v[PotenzeMax + 1];
    constexpr Potenze() : v() {
        v[0] = 1;
        for (int i = 1; i <= PotenzeMax; ++i) v[i] = v[i - 1] * 10;
    }
};
constexpr Potenze potenze;
// `k` is not checked. Callers stay within 0 to 36, the most that two scales of at most MaxScale
// can add up to.
inline u128 pow10(int k) { return potenze.v[k]; }

[[noreturn]] void overflow() { throw EKvaError(QStringLiteral("Overflow numerico")); }

// Guards the power table as well as the scale: the differences of scales used as exponents stay in
// range only while each scale is within 0 to MaxScale.
void controllaDecimali(int decimali) {
    if (decimali < 0 || decimali > Decimal::MaxScale)
        throw EKvaError(QStringLiteral("Numero di decimali non valido: %1").arg(decimali));
}

// Magnitude by unsigned subtraction: negating -2^127 as a signed number would overflow, while here
// it gives 2^127.
u128 modulo(i128 m) { return m < 0 ? u128(0) - u128(m) : u128(m); }

// The limit is the same for both signs, so -2^127 is refused here even though the type could hold
// it.
i128 conSegno(u128 modulo, bool negativo) {
    if (modulo > u128(MaxMantissa)) overflow();
    return negativo ? -i128(modulo) : i128(modulo);
}

// 256-bit unsigned value: just what products and quotients of two mantissas need.
struct U256 {
    u128 hi = 0;
    u128 lo = 0;
};

// Schoolbook product on 64-bit halves. `medio` sums three values below 2^64, so it cannot
// overflow; its low half lands in `lo` and its carry goes up into `hi`.
U256 moltiplica(u128 a, u128 b) {
    const u128 mask = ~uint64_t(0);
    const u128 a0 = a & mask, a1 = a >> 64, b0 = b & mask, b1 = b >> 64;
    const u128 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const u128 medio = (p00 >> 64) + (p01 & mask) + (p10 & mask);
    U256 r;
    r.lo = (medio << 64) | (p00 & mask);
    r.hi = p11 + (p01 >> 64) + (p10 >> 64) + (medio >> 64);
    return r;
}

int confronta(const U256& a, const U256& b) {
    if (a.hi != b.hi) return a.hi < b.hi ? -1 : 1;
    if (a.lo != b.lo) return a.lo < b.lo ? -1 : 1;
    return 0;
}

// Quotient and remainder of n / d, d > 0.
void dividi(const U256& n, u128 d, U256& q, u128& r) {
    if (n.hi == 0) {
        q = {0, n.lo / d};
        r = n.lo % d;
        return;
    }
    // With a divisor below 2^64, the running remainder shifted left by 64 bits still fits in 128,
    // and each quotient digit fits in one limb.
    if (d >> 64 == 0) {
        // Four 64-bit limbs, schoolbook: each partial remainder is below d < 2^64.
        const uint64_t limbs[4] = {uint64_t(n.hi >> 64), uint64_t(n.hi), uint64_t(n.lo >> 64),
                                   uint64_t(n.lo)};
        uint64_t out[4];
        u128 resto = 0;
        for (int i = 0; i < 4; ++i) {
            const u128 cur = (resto << 64) | limbs[i];
            out[i] = uint64_t(cur / d);
            resto = cur % d;
        }
        q = {(u128(out[0]) << 64) | out[1], (u128(out[2]) << 64) | out[3]};
        r = resto;
        return;
    }
    // Bit by bit; the remainder can reach 2d, so the bit shifted out is kept apart.
    q = {};
    u128 resto = 0;
    for (int i = 255; i >= 0; --i) {
        const bool riporto = (resto >> 127) != 0;
        const u128 bit = i >= 128 ? (n.hi >> (i - 128)) & 1 : (n.lo >> i) & 1;
        resto = (resto << 1) | bit;
        // When a bit was shifted out, the true remainder is `resto` + 2^128 and surely exceeds
        // `d`. The unsigned subtraction wraps to the right value, which is again below `d`.
        if (riporto || resto >= d) {
            resto -= d;
            if (i >= 128) q.hi |= u128(1) << (i - 128);
            else q.lo |= u128(1) << i;
        }
    }
    r = resto;
}

// n / d rounded by `modo`; the result as a signed mantissa.
i128 dividiArrotondando(const U256& n, u128 d, bool negativo, Decimal::Rounding modo) {
    U256 q;
    u128 r;
    dividi(n, d, q, r);
    bool piuUno = false;
    if (r != 0) {
        const u128 restante = d - r;   // r vs d - r avoids 2r overflowing
        switch (modo) {
        case Decimal::Rounding::HalfEven:
            // On a tie an odd quotient goes up: 1.00005 to four places is 100005 / 10 = 10000
            // remainder 5 and stays 1.0000, while 1.00015 gives 10001 remainder 5 and becomes
            // 1.0002.
            piuUno = r > restante || (r == restante && (q.lo & 1) != 0);
            break;
        case Decimal::Rounding::HalfAwayFromZero: piuUno = r >= restante; break;
        case Decimal::Rounding::TowardZero: break;
        // For a negative value dropping the remainder already moves up: -2.1 becomes -2, and 2.1
        // becomes 3.
        case Decimal::Rounding::Ceiling: piuUno = !negativo; break;
        }
    }
    if (q.hi != 0) overflow();
    u128 m = q.lo;
    if (piuUno) {
        if (m == ~u128(0)) overflow();
        ++m;
    }
    return conSegno(m, negativo);
}

// Multiplies the mantissa by 10^k, throwing on overflow. Zero returns early and can take any
// scale.
i128 scalaSu(i128 m, int k) {
    if (k == 0 || m == 0) return m;
    const U256 p = moltiplica(modulo(m), pow10(k));
    if (p.hi != 0) overflow();
    return conSegno(p.lo, m < 0);
}

// Fills the buffer from the end, lowest digit first. A 128-bit value has at most 39 digits, and
// the do-while makes zero come out as "0".
QString cifre(u128 v) {
    char buf[48];
    int i = sizeof(buf);
    do {
        buf[--i] = char('0' + int(v % 10));
        v /= 10;
    } while (v != 0);
    return QString::fromLatin1(buf + i, int(sizeof(buf)) - i);
}

// Malformed text and a number too large are kept apart so that `letto` can word its error;
// `tryParse` turns both into false.
enum class EsitoLettura { Ok, NonValido, FuoriLimite };

// ASCII digits only. QChar::isDigit also accepts digits of other scripts, which the subtraction of
// '0' below would misread.
bool cifra(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// Accepts an optional sign, digits with an optional point, and an optional exponent; "5." and ".5"
// pass, "." does not. The outputs are meaningful only when the result is Ok.
EsitoLettura leggi(const QString& testo, i128& mantissa, int& scala) {
    const QString t = testo.trimmed();
    int i = 0;
    const int n = int(t.size());
    bool negativo = false;
    if (i < n && (t[i] == u'+' || t[i] == u'-')) negativo = t[i++] == u'-';

    QByteArray numero;   // significant digits, leading zeros dropped
    int decimaliTesto = 0;
    bool qualcheCifra = false;
    for (; i < n && cifra(t[i]); ++i) {
        qualcheCifra = true;
        if (!numero.isEmpty() || t[i] != u'0') numero.append(char(t[i].unicode()));
    }
    if (i < n && t[i] == u'.') {
        ++i;
        for (; i < n && cifra(t[i]); ++i) {
            qualcheCifra = true;
            ++decimaliTesto;
            if (!numero.isEmpty() || t[i] != u'0') numero.append(char(t[i].unicode()));
        }
    }
    if (!qualcheCifra) return EsitoLettura::NonValido;

    long long esponente = 0;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        bool espNegativo = false;
        if (i < n && (t[i] == u'+' || t[i] == u'-')) espNegativo = t[i++] == u'-';
        bool cifreEsp = false;
        for (; i < n && cifra(t[i]); ++i) {
            cifreEsp = true;
            // Stops growing past 100000 but still consumes the digits, so a very long exponent
            // cannot overflow and is still seen as far out of range.
            if (esponente < 100000) esponente = esponente * 10 + (t[i].unicode() - '0');
        }
        if (!cifreEsp) return EsitoLettura::NonValido;
        if (espNegativo) esponente = -esponente;
    }
    if (i != n) return EsitoLettura::NonValido;

    if (numero.isEmpty()) {
        mantissa = 0;
        // Zero keeps the decimals it was written with, up to MaxScale: "0.00" has scale 2.
        scala = int(std::clamp<long long>(decimaliTesto - esponente, 0, Decimal::MaxScale));
        return EsitoLettura::Ok;
    }

    long long s = decimaliTesto - esponente;
    // A positive exponent beyond the written decimals becomes trailing zeros: "1e3" gives s = -3,
    // hence 1000 with scale 0. The length is checked first, so a huge exponent never allocates a
    // huge string; the largest mantissa has 39 digits.
    if (s < 0) {
        if (numero.size() - s > PotenzeMax + 1) return EsitoLettura::FuoriLimite;
        numero.append(QByteArray(int(-s), '0'));
        s = 0;
    }
    // Beyond MaxScale decimals the digits dropped decide a half-even rounding.
    long long eccesso = 0;
    if (s > Decimal::MaxScale) {
        eccesso = s - Decimal::MaxScale;
        s = Decimal::MaxScale;
    }
    scala = int(s);
    if (eccesso > numero.size()) {   // below half a unit of the last place kept
        mantissa = 0;
        return EsitoLettura::Ok;
    }
    const int tenute = int(numero.size() - eccesso);
    if (tenute > PotenzeMax + 1) return EsitoLettura::FuoriLimite;

    u128 m = 0;
    for (int k = 0; k < tenute; ++k) {
        const int c = numero[k] - '0';
        // Tests m * 10 + c against the limit before computing it, as the product itself could
        // wrap.
        if (m > (u128(MaxMantissa) - c) / 10) return EsitoLettura::FuoriLimite;
        m = m * 10 + c;
    }
    if (eccesso > 0) {
        // When all digits are dropped `tenute` is 0 and the first of them still decides: "6e-19"
        // becomes one unit of the eighteenth decimal.
        const int primaTolta = numero[tenute] - '0';
        bool altro = false;
        for (int k = tenute + 1; k < int(numero.size()); ++k) altro = altro || numero[k] != '0';
        // Half to even: a lone 5 rounds up only if the last digit kept is odd, while a nonzero
        // digit after it always rounds up.
        if (primaTolta > 5 || (primaTolta == 5 && (altro || (m & 1) != 0))) ++m;
    }
    // The rounding step may have pushed the value one past the limit.
    if (m > u128(MaxMantissa)) return EsitoLettura::FuoriLimite;
    mantissa = negativo ? -i128(m) : i128(m);
    return EsitoLettura::Ok;
}

Decimal letto(const QString& testo) {
    i128 m = 0;
    int s = 0;
    switch (leggi(testo, m, s)) {
    case EsitoLettura::Ok: return Decimal::fromMantissa(m, s);
    case EsitoLettura::NonValido:
        throw EKvaError(QStringLiteral("Valore numerico non valido: %1").arg(testo));
    case EsitoLettura::FuoriLimite:
        break;
    }
    throw EKvaError(QStringLiteral("Valore numerico fuori dai limiti: %1").arg(testo));
}

// QVariant::fromValue needs only the declaration; the name and the conversions
// let QVariant::toString()/toDouble() and name lookups work on a Decimal too.
[[maybe_unused]] const bool registrato = [] {
    qRegisterMetaType<Decimal>("Decimal");
    QMetaType::registerConverter<Decimal, QString>([](const Decimal& d) { return d.toString(); });
    QMetaType::registerConverter<Decimal, double>([](const Decimal& d) { return d.toDouble(); });
    return true;
}();

}   // namespace

Decimal::Decimal(const char* testo) : Decimal(QString::fromUtf8(testo)) {}

Decimal::Decimal(const QString& testo) { *this = letto(testo); }

// The scale is checked but the mantissa is taken as it is, so -2^127 can enter here; `modulo` and
// `operator-` allow for it.
Decimal Decimal::fromMantissa(__int128 mantissa, int scale) {
    controllaDecimali(scale);
    Decimal d;
    d.mantissa_ = mantissa;
    d.scale_ = scale;
    return d;
}

// `out` is left untouched when the text is refused.
bool Decimal::tryParse(const QString& testo, Decimal& out) {
    i128 m = 0;
    int s = 0;
    if (leggi(testo, m, s) != EsitoLettura::Ok) return false;
    out = fromMantissa(m, s);
    return true;
}

Decimal Decimal::fromDouble(double v) {
    if (!std::isfinite(v))
        throw EKvaError(QStringLiteral("Valore numerico non valido: %1").arg(v));
    // The 'g' format may write an exponent, as in "1e+21", which `leggi` reads. A finite double
    // too large for the mantissa throws; one with more than MaxScale decimals is rounded half to
    // even.
    return letto(QString::number(v, 'g', QLocale::FloatingPointShortest));
}

QString Decimal::toString() const {
    QString s = cifre(modulo(mantissa_));
    if (scale_ > 0) {
        // Pads so that a digit stands before the point: mantissa 5 with scale 3 goes from "5" to
        // "0005" to "0.005". The sign is added last so it is not counted as a digit.
        if (s.size() <= scale_) s.prepend(QString(scale_ + 1 - s.size(), u'0'));
        s.insert(s.size() - scale_, u'.');
    }
    if (mantissa_ < 0) s.prepend(u'-');
    return s;
}

QString Decimal::toString(int decimali) const { return roundHalfAwayFromZero(decimali).toString(); }

double Decimal::toDouble() const {
    // The decimal text read back is the correctly rounded double.
    return toString().toDouble();
}

long long Decimal::toLongLong() const {
    const i128 m = truncate(0).mantissa_;
    // Compared while still 128 bits wide, since the cast would silently lose the high bits.
    if (m > std::numeric_limits<long long>::max() || m < std::numeric_limits<long long>::min())
        overflow();
    return static_cast<long long>(m);
}

Decimal Decimal::round(int decimali, Rounding modo) const {
    controllaDecimali(decimali);
    // Adding places only appends zeros, so `modo` plays no part, but the larger mantissa may
    // overflow.
    if (decimali >= scale_) return fromMantissa(scalaSu(mantissa_, decimali - scale_), decimali);
    const i128 m = dividiArrotondando(U256{0, modulo(mantissa_)}, pow10(scale_ - decimali),
                                      mantissa_ < 0, modo);
    return fromMantissa(m, decimali);
}

Decimal Decimal::roundHalfEven(int decimali) const { return round(decimali, Rounding::HalfEven); }

Decimal Decimal::roundHalfAwayFromZero(int decimali) const {
    return round(decimali, Rounding::HalfAwayFromZero);
}

Decimal Decimal::truncate(int decimali) const { return round(decimali, Rounding::TowardZero); }

Decimal Decimal::ceil() const { return round(0, Rounding::Ceiling); }

Decimal Decimal::withScale(int scale) const {
    controllaDecimali(scale);
    if (scale >= scale_) return fromMantissa(scalaSu(mantissa_, scale - scale_), scale);
    const u128 p = pow10(scale_ - scale);
    // Only zeros may be dropped: 1.50 to one place is 150 % 10 = 0 and gives 1.5, while 1.55
    // throws.
    if (modulo(mantissa_) % p != 0)
        throw EKvaError(QStringLiteral("Il valore %1 non si può scrivere con %2 decimali")
                            .arg(toString())
                            .arg(scale));
    return fromMantissa(mantissa_ / i128(p), scale);
}

Decimal Decimal::normalized() const {
    Decimal d = *this;
    // Stops at scale 0, so the zeros of a whole number stay: 1.200 becomes 1.2, 100 remains 100.
    while (d.scale_ > 0 && d.mantissa_ % 10 == 0) {
        d.mantissa_ /= 10;
        --d.scale_;
    }
    if (d.mantissa_ == 0) d.scale_ = 0;
    return d;
}

Decimal Decimal::operator-() const {
    if (mantissa_ == MinMantissa) overflow();
    return fromMantissa(-mantissa_, scale_);
}

// Both operands go to the larger scale, which the result keeps: 1.5 + 0.25 is 150 + 25, or 1.75.
// Overflow may come from the rescaling as well as from the sum.
Decimal Decimal::operator+(const Decimal& o) const {
    const int s = std::max(scale_, o.scale_);
    i128 r;
    if (__builtin_add_overflow(scalaSu(mantissa_, s - scale_), scalaSu(o.mantissa_, s - o.scale_), &r))
        overflow();
    return fromMantissa(r, s);
}

Decimal Decimal::operator-(const Decimal& o) const {
    const int s = std::max(scale_, o.scale_);
    i128 r;
    if (__builtin_sub_overflow(scalaSu(mantissa_, s - scale_), scalaSu(o.mantissa_, s - o.scale_), &r))
        overflow();
    return fromMantissa(r, s);
}

Decimal Decimal::operator*(const Decimal& o) const {
    return multiply(o, std::min(scale_ + o.scale_, MaxScale), Rounding::HalfEven);
}

// The 256-bit product is exact and rounded at most once: 1.25 * 0.5 to two places, half to even,
// is 625 / 10 = 62 remainder 5, hence 0.62.
Decimal Decimal::multiply(const Decimal& o, int decimali, Rounding modo) const {
    controllaDecimali(decimali);
    const bool negativo = (mantissa_ < 0) != (o.mantissa_ < 0);
    const U256 p = moltiplica(modulo(mantissa_), modulo(o.mantissa_));
    const int s = scale_ + o.scale_;
    if (decimali >= s) {
        if (p.hi != 0) overflow();
        return fromMantissa(scalaSu(conSegno(p.lo, negativo), decimali - s), decimali);
    }
    return fromMantissa(dividiArrotondando(p, pow10(s - decimali), negativo, modo), decimali);
}

Decimal Decimal::divide(const Decimal& o, int decimali, Rounding modo) const {
    controllaDecimali(decimali);
    if (o.mantissa_ == 0) throw EKvaError(QStringLiteral("Divisione per zero"));
    const bool negativo = (mantissa_ < 0) != (o.mantissa_ < 0);
    // this / o = (ma / 10^sa) / (mb / 10^sb); wanted: that times 10^decimali.
    const int k = o.scale_ + decimali - scale_;
    // The dividend is scaled up so that the integer quotient already has the wanted places: 2 / 3
    // to two places is 200 / 3 = 66 remainder 2, rounded to 0.67.
    if (k >= 0) {
        const U256 n = moltiplica(modulo(mantissa_), pow10(k));
        return fromMantissa(dividiArrotondando(n, modulo(o.mantissa_), negativo, modo), decimali);
    }
    // Too many places in the dividend: the divisor grows instead, because shrinking the dividend
    // would lose digits before the rounding. 1.2345 / 5 to two places is 12345 / 500, or 0.25.
    const U256 d = moltiplica(modulo(o.mantissa_), pow10(-k));
    if (d.hi == 0)
        return fromMantissa(dividiArrotondando(U256{0, modulo(mantissa_)}, d.lo, negativo, modo),
                            decimali);
    // The divisor exceeds 2^128 while the dividend is below 2^127: the quotient is under 1/2.
    const bool uno = modo == Rounding::Ceiling && !negativo && mantissa_ != 0;
    return fromMantissa(uno ? 1 : 0, decimali);
}

// Compares by value, so 1.5 equals 1.50 although their texts differ. Signs settle the easy cases;
// otherwise both magnitudes are brought to one scale in 256 bits, so unlike addition a comparison
// cannot overflow.
std::strong_ordering Decimal::operator<=>(const Decimal& o) const {
    const int sa = sign(), sb = o.sign();
    if (sa != sb) return sa <=> sb;
    if (sa == 0) return std::strong_ordering::equal;
    const int s = std::max(scale_, o.scale_);
    const int c = confronta(moltiplica(modulo(mantissa_), pow10(s - scale_)),
                            moltiplica(modulo(o.mantissa_), pow10(s - o.scale_)));
    // For two negatives the larger magnitude is the smaller number.
    const int r = sa < 0 ? -c : c;
    return r <=> 0;
}

// Symmetric around zero: -1.005 gives -1.01.
Decimal RoundTo2Decimals(const Decimal& v) { return v.roundHalfAwayFromZero(2); }

Decimal RoundTo4Decimals(const Decimal& v) { return v.roundHalfEven(4); }
