/*
 * Does decimal arithmetic on scaled integers: a Currency counts ten-thousandths and a Quantity
 * thousandths. Text enters through parseScaled and leaves through scaledToString, which both
 * classes share, passing their own number of decimals. Products and quotients are formed in 128
 * bits and brought back to scale by divRound, the one place where a rounding mode is applied. The
 * checked operations return empty when the result does not fit; the others expect the caller to
 * stay in range.
 */
#include "platform/Currency.h"

#include <cmath>

namespace platform {

namespace {
// Zero or a negative n gives 1; 18 is the largest n whose power fits an int64.
constexpr int64_t pow10(int n)
{
    int64_t r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}
} // namespace

int64_t divRound(__int128 a, __int128 b, RoundMode mode)
{
    // With the divisor positive, the remainder carries the sign of the quotient, and the test of r
    // below tells which way to round.
    if (b < 0) {
        a = -a;
        b = -b;
    }
    __int128 q = a / b;
    __int128 r = a % b;
    if (r == 0)
        return int64_t(q);
    bool neg = r < 0;
    __int128 ar = neg ? -r : r;
    // Doubling the remainder compares it with one half without fractions. For 5 / 2, q is 2 and
    // twice equals b, a tie: HalfAwayFromZero gives 3, HalfEven keeps the even 2.
    __int128 twice = ar * 2;
    bool up;
    if (twice > b)
        up = true;
    else if (twice < b)
        up = false;
    else
        up = (mode == RoundMode::HalfAwayFromZero) ? true : ((q % 2) != 0);
    if (up)
        q += neg ? -1 : 1;
    return int64_t(q);
}

QString scaledToString(int64_t raw, int scaleDigits, int decimals, QChar point, QChar group)
{
    int64_t v = raw;
    // Rounding comes before the split into whole and fraction, so a carry reaches the whole part:
    // raw 19999 with four decimals, shown with two, becomes 200 and prints 2.00.
    if (decimals < scaleDigits)
        v = divRound(v, pow10(scaleDigits - decimals), RoundMode::HalfAwayFromZero);
    const int shown = decimals;
    const int extra = decimals > scaleDigits ? decimals - scaleDigits : 0;
    // The sign is read after rounding: raw -40 shown with two decimals is 0.00, without a minus.
    const bool neg = v < 0;
    // Adding 1 before negating keeps the lowest int64 from overflowing, as its magnitude does not
    // fit a signed value.
    unsigned long long a = neg ? (unsigned long long)(-(v + 1)) + 1ULL : (unsigned long long)v;
    const int fracDigits = shown - extra;
    const unsigned long long div = (unsigned long long)pow10(fracDigits);
    unsigned long long ip = a / div, fp = a % div;
    QString intText = QString::number(ip);
    if (!group.isNull() && intText.size() > 3) {
        QString g;
        int n = intText.size();
        for (int i = 0; i < n; ++i) {
            // A separator goes where the digits still to come are a multiple of three: 1234567
            // gets one before the 2 and one before the 5.
            if (i > 0 && (n - i) % 3 == 0)
                g += group;
            g += intText[i];
        }
        intText = g;
    }
    QString out = neg && (ip != 0 || fp != 0) ? QStringLiteral("-") : QString();
    out += intText;
    if (shown > 0) {
        out += point;
        if (fracDigits > 0)
            out += QStringLiteral("%1").arg(fp, fracDigits, 10, QLatin1Char('0'));
        // Decimals beyond the stored scale are plain zeros: raw 1500 at scale 3 with five decimals
        // prints 1.50000.
        out += QString(extra, QLatin1Char('0'));
    }
    return out;
}

std::optional<int64_t> parseScaled(const QString &input, int scaleDigits)
{
    QString t = input.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool neg = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        neg = t[0] == QLatin1Char('-');
        t = t.mid(1).trimmed();
    }
    t.remove(QLatin1Char(' '));
    const int lastDot = t.lastIndexOf(QLatin1Char('.'));
    const int lastComma = t.lastIndexOf(QLatin1Char(','));
    QChar point;
    // With both marks present the later one is the decimal point. A lone comma is decimal, and so
    // is a single dot, but several dots without a comma are grouping: 1.234 is below two, while
    // 1.234.567 is over a million.
    if (lastDot >= 0 && lastComma >= 0)
        point = lastDot > lastComma ? QLatin1Char('.') : QLatin1Char(',');
    else if (lastComma >= 0)
        point = QLatin1Char(',');
    else if (lastDot >= 0)
        point = t.count(QLatin1Char('.')) > 1 ? QChar() : QLatin1Char('.');
    QString intPart = t, fracPart;
    if (!point.isNull()) {
        const int p = t.lastIndexOf(point);
        intPart = t.left(p);
        fracPart = t.mid(p + 1);
    }
    const QChar groupChar = point == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    intPart.remove(groupChar);
    if (point.isNull())
        intPart.remove(QLatin1Char('.'));
    if (intPart.isEmpty() && fracPart.isEmpty())
        return std::nullopt;
    // A repeated comma without a later dot stays in the whole part and is refused here, so
    // 1,234,567 does not parse.
    for (QChar c : intPart)
        if (!c.isDigit())
            return std::nullopt;
    for (QChar c : fracPart)
        if (!c.isDigit())
            return std::nullopt;
    // Leading zeros count towards this limit, which also keeps the 128-bit value far from
    // overflow.
    if (intPart.size() > 15)
        return std::nullopt;
    __int128 value = 0;
    for (QChar c : intPart)
        value = value * 10 + c.digitValue();
    // Missing decimals are filled with zeros: 12,5 at scale 4 becomes 125000.
    for (int i = 0; i < scaleDigits; ++i)
        value = value * 10 + (i < fracPart.size() ? fracPart[i].digitValue() : 0);
    if (fracPart.size() > scaleDigits) {
        // Round the dropped digits half away from zero.
        const int next = fracPart[scaleDigits].digitValue();
        // The value is still a magnitude here, so adding 1 moves away from zero for both signs:
        // -1.23455 at scale 4 gives -12346.
        if (next >= 5)
            value += 1;
    }
    // Fifteen digits with four decimals can pass what an int64 holds: refused, never wrapped.
    if (value > INT64_MAX)
        return std::nullopt;
    return int64_t(neg ? -value : value);
}

std::optional<Currency> Currency::parse(const QString &text)
{
    auto v = parseScaled(text, 4);
    if (!v)
        return std::nullopt;
    return fromRaw(*v);
}

namespace {
// The value when it lies within what a Currency holds (the lowest int64 left out, so negation never overflows).
std::optional<Currency> cabe(__int128 raw)
{
    if (raw > INT64_MAX || raw < -INT64_MAX)
        return std::nullopt;
    return Currency::fromRaw(int64_t(raw));
}
} // namespace

std::optional<Currency> Currency::checkedAdd(Currency o) const
{
    // One operand is widened before the sum, so an overflow shows up in cabe instead of wrapping.
    return cabe(__int128(m_raw) + o.m_raw);
}

std::optional<Currency> Currency::checkedSub(Currency o) const
{
    return cabe(__int128(m_raw) - o.m_raw);
}

std::optional<Currency> Currency::checkedMul(int64_t k) const
{
    return cabe(__int128(m_raw) * k);
}

Currency Currency::fromDouble(double v)
{
    // Through the shortest decimal text of the double, so 0.1 stays 0.1.
    return fromString(QString::number(v, 'f', 6));
}

Currency Currency::roundTo(int decimals, RoundMode mode) const
{
    if (decimals >= 4)
        return *this;
    // The step is the raw size of the last kept digit. For 1.2250 at two decimals it is 100: 122.5
    // rounds to 123 and gives 1.23, or 1.22 with HalfEven.
    const int64_t f = pow10(4 - decimals);
    return fromRaw(divRound(m_raw, f, mode) * f);
}

Currency Currency::truncTo(int decimals) const
{
    if (decimals >= 4)
        return *this;
    const int64_t f = pow10(4 - decimals);
    // Integer division drops digits towards zero, so -1.2399 at two decimals becomes -1.23.
    return fromRaw((m_raw / f) * f);
}

QString Currency::toString(int decimals) const
{
    return scaledToString(m_raw, 4, decimals, QLatin1Char('.'), QChar());
}

QString Currency::toBr(int decimals, bool grouped) const
{
    return scaledToString(m_raw, 4, decimals, QLatin1Char(','), grouped ? QLatin1Char('.') : QChar());
}

Currency Currency::mul(Currency o, RoundMode mode) const
{
    // The raw product carries the scale twice, so one factor is divided out: 1.5 times 2.25 is
    // 15000 * 22500 / 10000 = 33750, or 3.375.
    return fromRaw(divRound(__int128(m_raw) * o.m_raw, Scale, mode));
}

Currency Currency::div(Currency o, RoundMode mode) const
{
    if (o.m_raw == 0)
        return {};
    // Scaling up first keeps four decimals in the quotient: 1 / 3 is 100000000 / 30000, rounded to
    // 3333.
    return fromRaw(divRound(__int128(m_raw) * Scale, o.m_raw, mode));
}

Currency Currency::divInt(int64_t k, RoundMode mode) const
{
    if (k == 0)
        return {};
    return fromRaw(divRound(m_raw, k, mode));
}

Currency Currency::percent(Currency pct, RoundMode mode) const
{
    // 12.5 percent of 200 is 2000000 * 125000 / 1000000 = 250000, or 25.
    return fromRaw(divRound(__int128(m_raw) * pct.m_raw, __int128(Scale) * 100, mode));
}

std::optional<Quantity> Quantity::parse(const QString &text)
{
    auto v = parseScaled(text, 3);
    if (!v)
        return std::nullopt;
    return fromRaw(*v);
}

Quantity Quantity::fromDouble(double v)
{
    return fromString(QString::number(v, 'f', 6));
}

Quantity toQuantity(Currency c, RoundMode mode)
{
    return Quantity::fromRaw(divRound(c.raw(), Currency::Scale / Quantity::Scale, mode));
}

Currency toCurrency(Quantity q)
{
    return Currency::fromRaw(q.raw() * (Currency::Scale / Quantity::Scale));
}

QString Quantity::toString(int decimals) const
{
    return scaledToString(m_raw, 3, decimals, QLatin1Char('.'), QChar());
}

QString Quantity::toBr(int decimals, bool grouped) const
{
    return scaledToString(m_raw, 3, decimals, QLatin1Char(','), grouped ? QLatin1Char('.') : QChar());
}

Quantity Quantity::mul(Quantity o, RoundMode mode) const
{
    return fromRaw(divRound(__int128(m_raw) * o.m_raw, Scale, mode));
}

Quantity Quantity::divInt(int64_t k, RoundMode mode) const
{
    if (k == 0)
        return {};
    return fromRaw(divRound(m_raw, k, mode));
}

std::optional<Currency> checkedMul(Quantity q, Currency price)
{
    const __int128 produto = __int128(q.raw()) * price.raw();
    const __int128 limite = __int128(INT64_MAX) * Quantity::Scale;
    // The limit is tested before dividing because divRound narrows its result to 64 bits, after
    // which cabe could no longer see an overflow.
    if (produto > limite || produto < -limite)
        return std::nullopt;
    return cabe(divRound(produto, Quantity::Scale, RoundMode::HalfAwayFromZero));
}

Currency operator*(Quantity q, Currency price)
{
    // Dividing by the quantity's scale leaves the price's four decimals: 1.5 at 10.00 is 1500 *
    // 100000 / 1000 = 150000, or 15.
    return Currency::fromRaw(divRound(__int128(q.raw()) * price.raw(), Quantity::Scale, RoundMode::HalfAwayFromZero));
}

} // namespace platform
