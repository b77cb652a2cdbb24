#pragma once
// Fixed-point money (four decimals) and quantities (three decimals).
// Values are exact integers; decimal text never goes through double.
#include <QMetaType>
#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

namespace platform {

enum class RoundMode { HalfEven, HalfAwayFromZero };

class Currency {
public:
    static constexpr int64_t Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromRaw(int64_t raw) { Currency c; c.m_raw = raw; return c; }
    static constexpr Currency fromInt(int64_t units) { return fromRaw(units * Scale); }
    static constexpr Currency fromCents(int64_t cents) { return fromRaw(cents * 100); }
    static constexpr Currency max() { return fromRaw(INT64_MAX); }
    static constexpr Currency min() { return fromRaw(-INT64_MAX); }

    // Exact parse of "1234.5678", "-1.234,56", "1234,5" ... Extra decimals beyond four are rounded
    // half away from zero. Thousands separators are accepted when both '.' and ',' appear. Text beyond
    // what a Currency holds (about 922 trillion) does not parse.
    static std::optional<Currency> parse(const QString &text);
    // Parse that treats failure as zero.
    static Currency fromString(const QString &text) { return parse(text).value_or(Currency()); }
    // Nearest value to a double (for values coming from the UI or legacy doubles only).
    static Currency fromDouble(double v);

    constexpr int64_t raw() const { return m_raw; }
    double toDouble() const { return double(m_raw) / Scale; }
    int64_t cents() const { return round2().m_raw / 100; }

    // Rounded to two decimals.
    Currency round2(RoundMode mode = RoundMode::HalfAwayFromZero) const { return roundTo(2, mode); }
    Currency roundTo(int decimals, RoundMode mode = RoundMode::HalfAwayFromZero) const;
    Currency truncTo(int decimals) const;

    // "1234.50" style: '.' decimal point, no grouping, given decimals (rounded half away from zero).
    QString toString(int decimals = 2) const;
    // "1.234,50" style (Brazilian), with thousands grouping when grouped is true.
    QString toBr(int decimals = 2, bool grouped = true) const;
    // Text for SQL/numeric columns: all four decimals, '.' point.
    QString toSql() const { return toString(4); }

    constexpr bool isZero() const { return m_raw == 0; }
    constexpr bool isNegative() const { return m_raw < 0; }
    constexpr Currency abs() const { return fromRaw(m_raw < 0 ? -m_raw : m_raw); }

    constexpr Currency operator-() const { return fromRaw(-m_raw); }
    constexpr Currency operator+(Currency o) const { return fromRaw(m_raw + o.m_raw); }
    constexpr Currency operator-(Currency o) const { return fromRaw(m_raw - o.m_raw); }
    constexpr Currency &operator+=(Currency o) { m_raw += o.m_raw; return *this; }
    constexpr Currency &operator-=(Currency o) { m_raw -= o.m_raw; return *this; }
    constexpr Currency operator*(int64_t k) const { return fromRaw(m_raw * k); }
    // The sum, difference or multiple when it fits; empty when it would overflow (for values read from outside).
    std::optional<Currency> checkedAdd(Currency o) const;
    std::optional<Currency> checkedSub(Currency o) const;
    std::optional<Currency> checkedMul(int64_t k) const;
    // Product of two four-decimal values, rounded back to four decimals.
    Currency mul(Currency o, RoundMode mode = RoundMode::HalfAwayFromZero) const;
    // Quotient rounded to four decimals; division by zero gives zero.
    Currency div(Currency o, RoundMode mode = RoundMode::HalfAwayFromZero) const;
    Currency divInt(int64_t k, RoundMode mode = RoundMode::HalfAwayFromZero) const;
    // Percentage of this value: this * pct / 100, four decimals.
    Currency percent(Currency pct, RoundMode mode = RoundMode::HalfAwayFromZero) const;

    constexpr auto operator<=>(const Currency &) const = default;

private:
    int64_t m_raw = 0;
};

// Three-decimal quantity (kilograms, units, fractions of an item).
class Quantity {
public:
    static constexpr int64_t Scale = 1000;

    constexpr Quantity() = default;
    static constexpr Quantity fromRaw(int64_t raw) { Quantity q; q.m_raw = raw; return q; }
    static constexpr Quantity fromInt(int64_t units) { return fromRaw(units * Scale); }
    static std::optional<Quantity> parse(const QString &text);
    static Quantity fromString(const QString &text) { return parse(text).value_or(Quantity()); }
    static Quantity fromDouble(double v);

    constexpr int64_t raw() const { return m_raw; }
    double toDouble() const { return double(m_raw) / Scale; }
    QString toString(int decimals = 3) const;
    // "1,500" style (Brazilian), with thousands grouping ("1.234,500") when grouped is true.
    QString toBr(int decimals = 3, bool grouped = false) const;
    QString toSql() const { return toString(3); }
    constexpr bool isZero() const { return m_raw == 0; }
    constexpr bool isWhole() const { return m_raw % Scale == 0; }

    constexpr Quantity operator-() const { return fromRaw(-m_raw); }
    constexpr Quantity operator+(Quantity o) const { return fromRaw(m_raw + o.m_raw); }
    constexpr Quantity operator-(Quantity o) const { return fromRaw(m_raw - o.m_raw); }
    constexpr Quantity &operator+=(Quantity o) { m_raw += o.m_raw; return *this; }
    constexpr Quantity &operator-=(Quantity o) { m_raw -= o.m_raw; return *this; }
    Quantity mul(Quantity o, RoundMode mode = RoundMode::HalfAwayFromZero) const;
    Quantity divInt(int64_t k, RoundMode mode = RoundMode::HalfAwayFromZero) const;
    constexpr auto operator<=>(const Quantity &) const = default;

private:
    int64_t m_raw = 0;
};

// Money read as a quantity (rounded to three decimals), and a quantity as money (exact).
Quantity toQuantity(Currency c, RoundMode mode = RoundMode::HalfAwayFromZero);
Currency toCurrency(Quantity q);

// Quantity times unit price, rounded to four decimals.
Currency operator*(Quantity q, Currency price);
// The same when it fits; empty when it would overflow.
std::optional<Currency> checkedMul(Quantity q, Currency price);
inline Currency operator*(Currency price, Quantity q) { return q * price; }

// Integer division of a by b rounded by mode (b != 0).
int64_t divRound(__int128 a, __int128 b, RoundMode mode);
// Decimal text of a scaled integer: raw / 10^scaleDigits shown with `decimals` digits.
QString scaledToString(int64_t raw, int scaleDigits, int decimals, QChar point, QChar group);
// Exact parse of decimal text into a scaled integer with scaleDigits decimals.
std::optional<int64_t> parseScaled(const QString &text, int scaleDigits);

} // namespace platform

Q_DECLARE_METATYPE(platform::Currency)
Q_DECLARE_METATYPE(platform::Quantity)
