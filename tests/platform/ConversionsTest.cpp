/*
 * Table-driven tests of the platform conversion helpers: which typed texts count as numbers, how
 * doubles print in general format, how short dates parse and print, and what Trim strips. Each row
 * of a table is checked on its own, with the input printed on failure, so a bad row names itself.
 */
#include "platform/Conversions.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(NumberCheck, AcceptsAndRejectsAsTyped)
{
    // Accepted rows include blanks around the number, exponents, a sign and a lone leading or
    // trailing point; thousands separators, currency signs, a comma as decimal point, an exponent
    // with no digits and a bare point are refused.
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {
        {"1000", true},     {"12.50", true},   {" 12.5 ", true}, {"1E3", true},
        {"1e-3", true},     {"-120.5", true},  {"+5", true},     {".5", true},
        {"12.", true},      {"0", true},       {"", false},      {"   ", false},
        {"1,000", false},   {"abc", false},    {"12a", false},   {"$12", false},
        {"￥12", false},    {"1.2.3", false},  {"1E", false},    {"--1", false},
        {"1 000", false},   {"12,5", false},   {"E3", false},    {".", false},
        // The engine keeps 15 significant digits; longer numbers would be
        // rounded without a word.
        {"123456789012345", true},         {"-1234567890.12345", true},
        {"123456789012345678901", false},  {"1234567890123456", false},
        {"0.1234567890123456", false},     {"12345678901234.56", false},
        {"100000000000000000000", true},   {"0.000000000000000000012", true},
        {"000123456789012345.000", true},  {"1.23456789012345E300", true},
    };
    // Streaming c.text into the failure message is the only trace of which row failed, since the
    // loop has no SCOPED_TRACE.
    for (const auto& c : cases)
        EXPECT_EQ(IsNumber(QString::fromUtf8(c.text)), c.accepted) << c.text;
    // TryStrToFloat reports success through its return value and writes the number to the out
    // parameter; the blanks around the text are accepted here as they are by IsNumber.
    double value = 0;
    ASSERT_TRUE(TryStrToFloat(QStringLiteral(" 12.5 "), value));
    EXPECT_DOUBLE_EQ(value, 12.5);
}

TEST(FloatToStr, GeneralFormatWithFifteenDigits)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},           {120.5, "120.5"},       {-120.5, "-120.5"},   {1000, "1000"},
        {1250.5, "1250.5"}, {0.1 + 0.2, "0.3"},     {1234567.89, "1234567.89"},
        {1e20, "1E20"},     {0.00001, "1E-5"},      {0.0001, "0.0001"},   {12.5, "12.5"},
        {123456789012345.0, "123456789012345"},
    };
    // 0.1 + 0.2 prints as 0.3 because only fifteen significant digits are kept; 1e20 and 0.00001
    // switch to exponent form, while 0.0001 stays in fixed form.
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStr(c.value).toStdString(), c.text);
}

// Short dates accept a one-digit month and day, and DateToIso pads them back, as 2003-1-5 turning
// into 2003-01-05 shows. A day-first form and a day past the end of the month both throw
// ConvertError rather than giving an invalid date.
TEST(Dates, ShortFormatBothWaysAndFixedForm)
{
    EXPECT_EQ(DateToStr(QDate(2003, 12, 14)), QStringLiteral("2003-12-14"));
    EXPECT_EQ(StrToDate(QStringLiteral("2003-01-01")), QDate(2003, 1, 1));
    EXPECT_EQ(StrToDate(QStringLiteral("2003-1-5")), QDate(2003, 1, 5));
    EXPECT_EQ(DateToIso(QDate(2003, 1, 5)), QStringLiteral("2003-01-05"));
    EXPECT_THROW(StrToDate(QStringLiteral("14.12.2003")), ConvertError);
    EXPECT_THROW(StrToDate(QStringLiteral("2003-02-30")), ConvertError);
    EXPECT_EQ(DateTimeZero(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
}

TEST(Trim, RemovesBlanksAndControlCharacters)
{
    // Tab, CR and LF go along with the spaces at both ends, an all-blank text becomes empty, and
    // blanks inside the text are kept.
    EXPECT_EQ(Trim(QStringLiteral(" \t ADMIN \r\n")), QStringLiteral("ADMIN"));
    EXPECT_EQ(Trim(QStringLiteral("  ")), QString());
    EXPECT_EQ(Trim(QStringLiteral("社团 A")), QStringLiteral("社团 A"));
}
