/*
 * Exercises fixed-point money and quantities, where an amount is one integer count:
 * ten-thousandths for Currency and thousandths for Quantity. Text goes in through parse, which
 * returns an empty optional when it refuses, and comes back through raw() for the exact count or
 * toString and toBr for the printed form. The later tests cover rounding, arithmetic, and the edge
 * of the 64-bit range. No state passes between the tests.
 */
#include "core/Currency.h"

#include <gtest/gtest.h>

using core::Currency;
using core::Quantity;
using core::RoundMode;

TEST(Currency, ParsesAndPrintsExactly)
{
    struct Case { const char *in; int64_t raw; const char *out4; const char *br2; };
    // A group separator and a decimal separator are told apart by the text itself: "1.234,56" and
    // "1,234,567.8" both parse. A fifth decimal is rounded, so 2.00005 becomes 20001. Printing
    // with two decimals rounds as well: 12345678.9999 carries up to 12.345.679,00, and -0.0001
    // prints as 0,00 without a minus sign.
    const Case cases[] = {
        {"12345678.9999", 123456789999, "12345678.9999", "12.345.679,00"},
        {"1.234,56", 12345600, "1234.5600", "1.234,56"},
        {"1234,5", 12345000, "1234.5000", "1.234,50"},
        {"-0.0001", -1, "-0.0001", "0,00"},
        {"0.1", 1000, "0.1000", "0,10"},
        {"+7", 70000, "7.0000", "7,00"},
        {"2.00005", 20001, "2.0001", "2,00"},
        {"1,234,567.8", 12345678000, "1234567.8000", "1.234.567,80"},
    };
    for (const auto &c : cases) {
        auto v = Currency::parse(QString::fromUtf8(c.in));
        // Stops the test here on a refusal, because the next lines dereference the optional.
        ASSERT_TRUE(v.has_value()) << c.in;
        EXPECT_EQ(v->raw(), c.raw) << c.in;
        EXPECT_EQ(v->toString(4), QString::fromUtf8(c.out4)) << c.in;
        EXPECT_EQ(v->toBr(2), QString::fromUtf8(c.br2)) << c.in;
    }
    // Refusal is an empty optional and not a zero amount, for letters, for a null string and for a
    // letter between digits.
    EXPECT_FALSE(Currency::parse(QStringLiteral("abc")).has_value());
    EXPECT_FALSE(Currency::parse(QString()).has_value());
    EXPECT_FALSE(Currency::parse(QStringLiteral("1x2")).has_value());
}

TEST(Currency, RoundsToTwoDecimalsByMode)
{
    struct Case { int64_t raw; int64_t even; int64_t away; };
    // Results stay in ten-thousandths, so two decimals means a multiple of 100. 1250 lies halfway
    // between 1200 and 1300: HalfEven takes 12 hundredths, the even one, and the other mode takes
    // 13. 1350 goes to 1400 in both, since 14 is even. One unit off the tie, 1251 or 1249, and the
    // modes agree.
    const Case cases[] = {
        {1250, 1200, 1300},     // 0.125
        {1350, 1400, 1400},     // 0.135
        {-1250, -1200, -1300},  // -0.125
        {1251, 1300, 1300},
        {1249, 1200, 1200},
        {26750, 26800, 26800},  // 2.675 is exact here, unlike a double
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Currency::fromRaw(c.raw).round2(RoundMode::HalfEven).raw(), c.even) << c.raw;
        EXPECT_EQ(Currency::fromRaw(c.raw).round2(RoundMode::HalfAwayFromZero).raw(), c.away) << c.raw;
    }
}

TEST(Currency, ArithmeticKeepsFourDecimals)
{
    const Currency price = *Currency::parse(QStringLiteral("3.33"));
    EXPECT_EQ((Quantity::fromInt(3) * price).toString(4), QStringLiteral("9.9900"));
    // 333 thousandths times 33300 ten-thousandths is 11088900; divided by 1000 that is 11088.9,
    // rounded to 11089.
    EXPECT_EQ((*Quantity::parse(QStringLiteral("0.333")) * price).toString(4), QStringLiteral("1.1089"));
    EXPECT_EQ(price.percent(Currency::fromInt(10)).toString(4), QStringLiteral("0.3330"));
    EXPECT_EQ(Currency::fromInt(10).div(Currency::fromInt(3)).toString(4), QStringLiteral("3.3333"));
    // Dividing by zero gives zero instead of failing.
    EXPECT_EQ(Currency::fromInt(10).div(Currency()).raw(), 0);
    EXPECT_EQ(Currency::fromInt(1).divInt(3, RoundMode::HalfEven).toString(4), QStringLiteral("0.3333"));
    // 0.1 has no exact binary form, so the conversion has to land on the nearest ten-thousandth.
    EXPECT_EQ(Currency::fromDouble(0.1).raw(), 1000);
    EXPECT_EQ(Quantity::fromInt(1).divInt(3).toString(), QStringLiteral("0.333"));
    EXPECT_EQ(Quantity::fromRaw(1500).toBr(3), QStringLiteral("1,500"));
}

// An int64 of ten-thousandths holds up to 922337203685477,5807: text past it is refused, never wrapped
// into a negative amount.
TEST(Currency, MoneyTextPastTheRangeIsRefused)
{
    const int64_t maior = INT64_MAX; // 9223372036854775807 ten-thousandths
    struct Case { const char *in; std::optional<int64_t> raw; };
    // The limit is the same on both sides of zero. One ten-thousandth more than the maximum is
    // refused, and so is a text whose integer part alone is too large.
    const Case cases[] = {
        {"922337203685477.5807", maior},
        {"-922.337.203.685.477,5807", -maior},
        {"922337203685477.5808", std::nullopt},
        {"922337203685477.58075", std::nullopt}, // rounds up past the range
        {"922337203685478", std::nullopt},
        {"-922337203685478", std::nullopt},
        {"999999999999999,9999", std::nullopt},
        {"9223372036854775807", std::nullopt},
        {"922337203685477", int64_t(922337203685477) * 10000},
    };
    for (const auto &c : cases) {
        const auto v = Currency::parse(QString::fromUtf8(c.in));
        // Presence is compared first, so a wrongly accepted text shows its raw value in the
        // message and an empty optional is not dereferenced.
        ASSERT_EQ(v.has_value(), c.raw.has_value()) << c.in << " -> " << (v ? v->raw() : 0);
        if (v) {
            EXPECT_EQ(v->raw(), *c.raw) << c.in;
        }
    }
    // Quantities of fifteen digits always fit.
    EXPECT_EQ(Quantity::parse(QStringLiteral("999999999999999.999"))->raw(), int64_t(999999999999999999));
}

TEST(Currency, CheckedArithmeticRefusesWhatWouldOverflow)
{
    const Currency maior = Currency::fromRaw(INT64_MAX);
    const Currency um = Currency::fromRaw(1);
    EXPECT_FALSE(maior.checkedAdd(um).has_value());
    EXPECT_EQ(maior.checkedAdd(-um)->raw(), INT64_MAX - 1);
    // The exact result would be INT64_MIN, which an int64 can hold, yet it is refused. Keeping the
    // range symmetric means that negating an accepted amount cannot overflow.
    EXPECT_FALSE((-maior).checkedSub(um).has_value());
    EXPECT_EQ(Currency::fromInt(5).checkedSub(Currency::fromInt(7))->raw(), -20000);
    // 500 billion times 2000 is a quadrillion: past the range. Times -1000 it fits.
    const Currency grande = Currency::fromInt(500000000000);
    EXPECT_FALSE(grande.checkedMul(2000).has_value());
    EXPECT_EQ(grande.checkedMul(-1000)->raw(), -int64_t(500000000000) * 1000 * 10000);
    EXPECT_FALSE(checkedMul(Quantity::fromInt(2000), grande).has_value());
    EXPECT_EQ(checkedMul(*Quantity::parse(QStringLiteral("0.5")), Currency::fromInt(3))->raw(), 15000);
    // The raw product, 1000000 times 5000000000000000, is far beyond an int64 before it is divided
    // by 1000, but the result fits. Only the final amount decides the refusal.
    EXPECT_EQ(checkedMul(Quantity::fromInt(1000), grande)->raw(), int64_t(500000000000) * 1000 * 10000);
}
