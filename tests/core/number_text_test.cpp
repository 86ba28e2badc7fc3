#include "common/NumberText.h"

#include <gtest/gtest.h>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

TEST(NumberText, GeneralFormIsShortestWithFifteenDigits)
{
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
    EXPECT_EQ(FormatFixed(-0.004, 2), u"0.00"_s);
}

TEST(NumberText, ParseDecimalAcceptsOnlyPlainNumbers)
{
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
