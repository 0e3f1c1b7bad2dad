#pragma once
#include <QMetaType>
#include <QString>
#include <compare>
#include <cstdint>

// Exact decimal number for amounts and quantities: a 128-bit integer mantissa
// and a scale (number of decimals, 0 to MaxScale). Never goes through binary
// floating point unless asked to (fromDouble/toDouble).
class Decimal {
public:
    static constexpr int MaxScale = 18;

    enum class Rounding { HalfEven, HalfAwayFromZero, TowardZero, Ceiling };

    Decimal() = default;
    Decimal(int v) : mantissa_(v) {}                       // NOLINT: implicit on purpose
    Decimal(long v) : mantissa_(v) {}                      // NOLINT
    Decimal(long long v) : mantissa_(v) {}                 // NOLINT
    // A double would silently pass through int; say what is meant with fromDouble.
    Decimal(double) = delete;
    explicit Decimal(const char* testo);                   // throws EKvaError on bad text
    explicit Decimal(const QString& testo);

    static Decimal fromMantissa(__int128 mantissa, int scale);
    // Parses "123", "-1.5", "1e3", "1,5" is refused; an empty text is refused.
    static bool tryParse(const QString& testo, Decimal& out);
    // The shortest decimal text that reads back as the same double
    // (0.1 -> "0.1", 1.005 -> "1.005"): the value the user meant.
    static Decimal fromDouble(double v);

    __int128 mantissa() const { return mantissa_; }
    int scale() const { return scale_; }
    bool isZero() const { return mantissa_ == 0; }
    bool isNegative() const { return mantissa_ < 0; }
    int sign() const { return mantissa_ < 0 ? -1 : (mantissa_ > 0 ? 1 : 0); }

    // "1234.50" keeps its scale; toString(n) rounds half away from zero to n decimals.
    QString toString() const;
    QString toString(int decimali) const;
    double toDouble() const;
    long long toLongLong() const;   // truncates towards zero

    // Rounding rules, each named after what it does.
    Decimal roundHalfEven(int decimali) const;        // ties to even
    Decimal roundHalfAwayFromZero(int decimali) const; // ties away from zero
    Decimal truncate(int decimali) const;              // towards zero
    Decimal ceil() const;                              // smallest integer not below
    Decimal round(int decimali, Rounding modo) const;  // result has exactly `decimali` places

    Decimal withScale(int scale) const;  // exact rescale; throws if digits would be lost
    Decimal normalized() const;          // trailing zeros of the fraction removed

    Decimal operator-() const;
    Decimal operator+(const Decimal& o) const;
    Decimal operator-(const Decimal& o) const;
    Decimal operator*(const Decimal& o) const;         // exact while the scale fits, else half-even to MaxScale
    Decimal& operator+=(const Decimal& o) { return *this = *this + o; }
    Decimal& operator-=(const Decimal& o) { return *this = *this - o; }
    Decimal& operator*=(const Decimal& o) { return *this = *this * o; }
    // The exact product rounded once to `decimali` places.
    Decimal multiply(const Decimal& o, int decimali, Rounding modo) const;
    // Division to `decimali` places, half away from zero; division by zero throws.
    Decimal divide(const Decimal& o, int decimali,
                   Rounding modo = Rounding::HalfAwayFromZero) const;
    Decimal abs() const { return isNegative() ? -*this : *this; }

    std::strong_ordering operator<=>(const Decimal& o) const;
    bool operator==(const Decimal& o) const { return (*this <=> o) == 0; }

private:
    __int128 mantissa_ = 0;
    int scale_ = 0;
};

// The rounding rules of the system, by name.
// Amounts of documents: two decimals, half away from zero (1.005 -> 1.01).
Decimal RoundTo2Decimals(const Decimal& v);
// Amounts, prices and discounted prices: four decimals, ties to even.
Decimal RoundTo4Decimals(const Decimal& v);

Q_DECLARE_METATYPE(Decimal)
