/*
 * Tests Money, an exact decimal amount. It is read from typed text, doubles, integers or stored
 * QVariants. ToText shows its shortest form, and ToReportText shows two decimals, rounding halves
 * away from zero, so 2.675 gives 2.68 and -2.675 gives -2.68. Sums and comparisons are exact
 * within the exact units and fall back to binary numbers beyond them.
 */
#include "platform/Errors.h"
#include "platform/Money.h"

#include <gtest/gtest.h>

#include <limits>

using platform::Money;

namespace {
// A refused text fails the test, but a zero Money is still returned so the calling expression can
// carry on.
Money Typed(const char* text)
{
    const std::optional<Money> money = Money::FromText(QString::fromLatin1(text));
    EXPECT_TRUE(money) << text;
    return money.value_or(Money());
}
} // namespace

TEST(Money, ReadsTypedAmountsByTheirDigits)
{
    struct Case {
        const char* typed;
        const char* shown;
        const char* inReports;
    };
    const Case cases[] = {
        {"12.50", "12.5", "12.50"},
        {" -0.3 ", "-0.3", "-0.30"},
        {"1.5e3", "1500", "1500.00"},
        {"2.675", "2.675", "2.68"},
        {"-2.675", "-2.675", "-2.68"},
        {"0.004", "0.004", "0.00"},
        {"123456789012345", "123456789012345", "123456789012345.00"},
        {".5", "0.5", "0.50"},
        {"0", "0", "0.00"},
    };
    for (const Case& c : cases) {
        const Money money = Typed(c.typed);
        EXPECT_EQ(money.ToText(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(money.ToReportText(), QString::fromLatin1(c.inReports)) << c.typed;
    }
    // Fifteen digits are read, but the sixteen-digit text is refused. Decimal commas, a second
    // point, a bare exponent, hex and a currency sign are refused too.
    for (const char* refused : {"", " ", "1,5", "12.5.1", "abc", "1e", "1234567890123456", "0x10", "¥5"})
        EXPECT_FALSE(Money::FromText(QString::fromUtf8(refused))) << refused;
}

// Each case is one a binary sum gets wrong in the 15 digits shown, or a
// comparison of binary numbers gets wrong.
TEST(Money, AddsAndComparesExactly)
{
    // FromDouble(0.1) is taken by its decimal digits, so a thousand additions give exactly 100,
    // and IntegerValue reports it.
    Money tenths;
    for (int i = 0; i < 1000; ++i)
        tenths += Money::FromDouble(0.1);
    EXPECT_EQ(tenths, Money::FromInteger(100));
    EXPECT_EQ(tenths.IntegerValue(), 100);

    EXPECT_EQ(Money::FromDouble(0.1) + Money::FromDouble(0.2), Typed("0.3"));
    EXPECT_TRUE((Typed("0.3") - Typed("0.1") - Typed("0.2")).IsZero());
    EXPECT_EQ(Typed("1000000000.01") - Money::FromInteger(1000000000), Typed("0.01"));
    EXPECT_EQ(Typed("1.50"), Typed("1.5"));
    EXPECT_LT(Typed("0.1") + Typed("0.2"), Typed("0.300001"));
    EXPECT_GT(Typed("-0.1"), Typed("-0.2"));
    EXPECT_LE(Typed("2"), Typed("2.0"));
    EXPECT_EQ((-Typed("12.5")).ToText(), QStringLiteral("-12.5"));
    // 12.5 has a fraction, so it has no integer value.
    EXPECT_FALSE(Typed("12.5").IntegerValue());
}

TEST(Money, ReadsEveryKindOfStoredValue)
{
    EXPECT_EQ(Money::FromValue(QVariant(0.1)), Typed("0.1"));
    EXPECT_EQ(Money::FromValue(QVariant(qlonglong(42))), Money::FromInteger(42));
    EXPECT_EQ(Money::FromValue(QVariant(QStringLiteral("98765.43"))), Typed("98765.43"));
    // A null QString variant counts as zero, while a text that is not a number throws
    // ConvertError.
    EXPECT_TRUE(Money::FromValue(QVariant(QMetaType::fromType<QString>())).IsZero());
    EXPECT_THROW(Money::FromValue(QVariant(QStringLiteral("abc"))), platform::ConvertError);
}

// Amounts beyond the exact units (never typed into the books, but a file may
// hold them) still add and compare as closely as binary numbers can.
TEST(Money, FallsBackToABinarySumBeyondTheExactUnits)
{
    const Money huge = Money::FromDouble(1e300);
    // Even beside 1e300, adding and removing the huge amount leaves the 0.01 behind.
    EXPECT_EQ((huge + Typed("0.01") - huge).ToDouble(), 0.01);
    EXPECT_GT(huge, Typed("1"));
    const Money infinite = Money::FromDouble(std::numeric_limits<double>::infinity());
    // Infinity stays infinite after an addition and shows as INF.
    EXPECT_EQ((infinite + Typed("1")).ToText(), QStringLiteral("INF"));
    EXPECT_EQ((Typed("1e20") + Typed("1e20")).ToText(), QStringLiteral("2E20"));
}
