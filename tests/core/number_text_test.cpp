/*
 * Checks the number text helpers against fixed cases and against the C++ standard conversions: the
 * general form with at most 15 significant digits, half-up rounding to fixed decimals, and
 * ParseDecimal's strict reading. A randomized test writes values with FormatFixed, reads the texts
 * back with ParseDecimal and compares both directions with std::to_chars and std::from_chars down
 * to the bit, while FixedValue must equal what the text reads back as. Helpers in an anonymous
 * namespace build those references.
 */
#include "common/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <iomanip>
#include <random>
#include <string>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

TEST(NumberText, GeneralFormIsShortestWithFifteenDigits)
{
    // 0.1 + 0.2 is 0.30000000000000004, and keeping only 15 significant digits gives "0.3";
    // 1234567890123456 has 16 digits, so it is rounded and written with an exponent; -0.0 loses
    // its sign.
    const struct {
        double x;
        QString text;
    } cases[] = {
        {5, u"5"_s},
        {0.5, u"0.5"_s},
        {12.25, u"12.25"_s},
        {-2, u"-2"_s},
        {0, u"0"_s},
        {-0.0, u"0"_s},
        {0.1 + 0.2, u"0.3"_s},
        {508.66262537218, u"508.66262537218"_s},
        {1.0 / 3, u"0.333333333333333"_s},
        {0.00001, u"0.00001"_s},
        {0.000001, u"1E-6"_s},
        {1.5e-7, u"1.5E-7"_s},
        {1e20, u"1E20"_s},
        {123456789012345, u"123456789012345"_s},
        {1234567890123456, u"1.23456789012346E15"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GeneralNumberText(c.x), c.text) << c.x;
}

TEST(NumberText, CoefficientPatternRoundsHalfUpToFiveDecimals)
{
    // 0.000004 → "0" and 0.000005 → "0.00001" show the tie at the fifth decimal rounding up;
    // 9.999995 carries to "10" with the zeros dropped; -0.000001 rounds to "0" with no sign.
    const struct {
        double x;
        QString text;
    } cases[] = {
        {17.84125, u"17.84125"_s},   {26.0 / 3, u"8.66667"_s}, {1300, u"1300"_s},
        {0.716666666, u"0.71667"_s}, {-1.5, u"-1.5"_s},        {0.000004, u"0"_s},
        {0.000005, u"0.00001"_s},    {9.999995, u"10"_s},      {-0.000001, u"0"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatCoefficient(c.x), c.text) << c.x;
    EXPECT_EQ(FormatDecimals(3.455, 2, true), u"3.46"_s); // decimal, not binary, half
    EXPECT_EQ(FormatDecimals(3.4, 2, true), u"3.40"_s);
    EXPECT_EQ(FormatDecimals(7, 2, true), u"7.00"_s);
}

TEST(NumberText, RoundHalfUpAndFixed)
{
    EXPECT_DOUBLE_EQ(RoundHalfUp(0.125, 2), 0.13);
    EXPECT_DOUBLE_EQ(RoundHalfUp(-1.7, 0), -1);
    EXPECT_DOUBLE_EQ(RoundHalfUp(2.5, 0), 3);
    EXPECT_EQ(FormatFixed(32.8, 2), u"32.80"_s);
    EXPECT_EQ(FormatFixed(0.004, 2), u"0.00"_s);
    // A negative value that rounds to zero is written without a minus.
    EXPECT_EQ(FormatFixed(-0.004, 2), u"0.00"_s);
}

TEST(NumberText, ParseDecimalAcceptsOnlyPlainNumbers)
{
    // Surrounding blanks are accepted; a comma, inf, nan, an overflowing value, a bare exponent
    // mark, a doubled sign and the full-width digit "５" are all rejected.
    const struct {
        QString text;
        std::optional<double> value;
    } cases[] = {
        {u"5"_s, 5.0},
        {u".5"_s, 0.5},
        {u"5."_s, 5.0},
        {u" 3 "_s, 3.0},
        {u"-2"_s, -2.0},
        {u"1e3"_s, 1000.0},
        {u"1.5E-3"_s, 0.0015},
        {u""_s, std::nullopt},
        {u"."_s, std::nullopt},
        {u"1,5"_s, std::nullopt},
        {u"inf"_s, std::nullopt},
        {u"nan"_s, std::nullopt},
        {u"1e999"_s, std::nullopt},
        {u"1e"_s, std::nullopt},
        {u"--1"_s, std::nullopt},
        {u"５"_s, std::nullopt},
    };
    for (const auto &c : cases) {
        const auto v = ParseDecimal(c.text);
        ASSERT_EQ(v.has_value(), c.value.has_value()) << c.text.toStdString();
        if (v) {
            EXPECT_DOUBLE_EQ(*v, *c.value) << c.text.toStdString();
        }
    }
}

namespace {
// The standard library's conversions as the reference: the text to_chars writes of the
// rounded value (without "-0…"), and the double from_chars reads.
std::string StandardFixed(double x, int d)
{
    char buf[400];
    const double r = RoundHalfUp(x, d);
    // to_chars adds no terminating zero, so the string runs from the buffer's start to the
    // returned end pointer; 400 characters cover the magnitudes and decimals this test uses.
    std::string s(buf, std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, d).ptr);
    // The same sign rule as FormatFixed: "-0.000" becomes "0.000".
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos)
        s.erase(0, 1);
    return s;
}

double StandardRead(const std::string &text)
{
    double v = 0;
    // from_chars does not accept a leading "+", so it is skipped here.
    const size_t skip = text[0] == '+' ? 1 : 0;
    std::from_chars(text.data() + skip, text.data() + text.size(), v);
    return v;
}

bool SameBits(double a, double b)
{
    // Compares the bits so that -0.0 and 0.0, which == treats as equal, count as different.
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

// The table's cells are written and read hundreds of thousands of times per calculation, by
// a shortcut for the usual magnitudes; it has to give what the standard conversions give,
// to the last bit, on values of every size, halves and signs included.
TEST(NumberText, FixedTextsAndReadingsAgreeWithTheStandardConversions)
{
    std::mt19937_64 random(20261217);
    // Magnitudes from 1e-6 to just below 1e11 of either sign, with 0 to 7 decimals.
    std::uniform_real_distribution<double> exponent(-6, 11);
    for (int i = 0; i < 200000; ++i) {
        const int d = int(random() % 8);
        double x = std::pow(10.0, exponent(random)) * (random() % 2 ? -1 : 1);
        if (i % 4 == 0) // exactly a half at the last kept decimal, as far as a double can be
            x = (std::trunc(x * std::pow(10.0, d)) + 0.5) / std::pow(10.0, d);
        const std::string expected = StandardFixed(x, d);
        const QString text = FormatFixed(x, d);
        ASSERT_EQ(text.toStdString(), expected) << std::setprecision(17) << x << " d=" << d;
        const auto read = ParseDecimal(text);
        ASSERT_TRUE(read.has_value()) << expected;
        ASSERT_TRUE(SameBits(*read, StandardRead(expected))) << expected;
        // FixedValue must give the same double that reading the written text gives.
        ASSERT_TRUE(SameBits(FixedValue(x, d), *read)) << std::setprecision(17) << x << " d=" << d;
    }
    // Texts as a user or a data file gives them: signs, leading zeros, up to 18 digits.
    for (int i = 0; i < 200000; ++i) {
        // About a fifth of texts get "-", and about a ninth of the rest get "+"; the point goes
        // before digit "point" half the time and never when point equals digits, so "4.27" and
        // "427" both occur.
        std::string s = random() % 5 == 0 ? "-" : random() % 9 == 0 ? "+" : "";
        // Up to 18 digits, more than a double holds exactly, so the rounding of long inputs is
        // compared too.
        const int digits = 1 + int(random() % 18);
        const int point = int(random() % (digits + 1));
        for (int k = 0; k < digits; ++k) {
            if (k == point && random() % 2)
                s += '.';
            s += char('0' + random() % 10);
        }
        const auto read = ParseDecimal(QString::fromLatin1(s));
        ASSERT_TRUE(read.has_value()) << s;
        ASSERT_TRUE(SameBits(*read, StandardRead(s))) << s;
    }
    // Whole values print with no point, and -0.0 prints as "0" since llround gives 0; 1e15
    // switches to "1E15".
    for (const double whole : {0.0, -0.0, 7.0, -300.0, 123456789012345.0, 1e15})
        EXPECT_EQ(GeneralNumberText(whole).toStdString(), whole == 1e15 ? "1E15" : std::to_string(std::llround(whole)));
}
