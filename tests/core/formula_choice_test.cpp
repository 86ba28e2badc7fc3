/*
 * Tests the formula-choice helpers directly. They cover condition texts over P and t, coefficient
 * expressions evaluated to decimal text, and linear interpolation between two P values. They also
 * cover Chinese numerals, intensity unit conversion and substitution of P and T into a formula
 * text. Bad input is expected to throw Error.
 */
#include "common/Error.h"
#include "formula/FormulaChoice.h"

#include <gtest/gtest.h>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

TEST(FormulaChoice, Conditions)
{
    // The letters P and T match in either case, and parts are joined by '|' and must all hold. An
    // empty condition holds, while an unknown letter or a trailing empty part makes the condition
    // false.
    const struct {
        QString condition;
        double P, t;
        bool holds;
    } cases[] = {
        {u"P≥2|T≤120"_s, 2, 120, true},
        {u"P≥2|T≤120"_s, 2, 121, false},
        {u"p=5"_s, 5, 10, true},
        {u"P=5"_s, 5.5, 10, false},
        {u""_s, 1, 1, true},
        {u"P>10|P≤100"_s, 10, 5, false},
        {u"P>10|P≤100"_s, 100, 5, true},
        {u"T<60"_s, 60, 59.9, true},
        {u"X5"_s, 5, 5, false},
        {u"P≥2|"_s, 5, 5, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ConditionHolds(c.condition, c.P, c.t), c.holds) << c.condition.toStdString();
    EXPECT_THROW(ConditionHolds(u"P=abc"_s, 1, 1), Error);
    // ConditionNumber takes the number of the P part wherever it stands, as the "T≥1|p=3" case
    // shows.
    EXPECT_DOUBLE_EQ(ConditionNumber(u"P=0.5"_s), 0.5);
    EXPECT_THROW(ConditionNumber(u"P="_s), Error);
    // A per-P formula of one duration family: its P, and the durations it covers.
    EXPECT_DOUBLE_EQ(ConditionNumber(u"P=20|T>180|T≤1440"_s), 20);
    EXPECT_DOUBLE_EQ(ConditionNumber(u"T≥1|p=3"_s), 3);
    // DurationHolds looks only at the T parts: 1440 meets T≤1440, while 180 fails T>180.
    EXPECT_TRUE(DurationHolds(u"P=20|T>180|T≤1440"_s, 1440));
    EXPECT_FALSE(DurationHolds(u"P=20|T>180|T≤1440"_s, 180));
    EXPECT_TRUE(DurationHolds(u"P=20"_s, 5000)); // no duration part: every t
}

TEST(FormulaChoice, CoefficientExpressions)
{
    // lg 5 ≈ 0.69897, so 11.9 + 8.5 × 0.69897 ≈ 17.84125. The function names LGP and lgp are read
    // in either case: 0.5 + 0.1 × lg 10 gives 0.6.
    EXPECT_EQ(EvaluateCoefficient(u"11.9+8.5LGP"_s, 5, 10), u"17.84125"_s);
    EXPECT_EQ(EvaluateCoefficient(u"0.5+0.1lgp"_s, 10, 10), u"0.6"_s);
    EXPECT_EQ(EvaluateCoefficient(u"9.35*P^0.031"_s, 1, 10), u"9.35"_s);
    EXPECT_EQ(EvaluateCoefficient(u"2*T"_s, 1, 7.5), u"15"_s);
    // A logarithm without a factor in front becomes a text starting with "*".
    EXPECT_THROW(EvaluateCoefficient(u"LGP"_s, 5, 10), Error);
    EXPECT_THROW(EvaluateCoefficient(u"@"_s, 5, 10), Error);
}

TEST(FormulaChoice, LinearInterpolationOfCoefficients)
{
    // The formulas of P=2 and P=5 interpolated at P=3.
    EXPECT_EQ(LinearInterpolate(2, 5, 3, 1200, 1500), u"1300"_s);
    // P=3 lies a third of the way from 2 to 5. So 1200 + 300/3 = 1300, 8 + 2/3 prints as 8.66667
    // and 0.7 + 0.05/3 as 0.71667.
    EXPECT_EQ(LinearInterpolate(2, 5, 3, 8, 10), u"8.66667"_s);
    EXPECT_EQ(LinearInterpolate(2, 5, 3, 0.7, 0.75), u"0.71667"_s);
    // Below both P values the same line is extended: 1200 − 300/3 = 1100.
    EXPECT_EQ(LinearInterpolate(2, 5, 1, 1200, 1500), u"1100"_s); // extrapolation below
    // Two equal P values give no line and throw.
    EXPECT_THROW(LinearInterpolate(5, 5, 3, 1, 2), Error);
}

TEST(FormulaChoice, ChineseNumerals)
{
    const struct {
        int n;
        QString text;
    } cases[] = {{1, u"一"_s},    {9, u"九"_s},    {10, u"十"_s},     {11, u"十一"_s},
                 {19, u"十九"_s}, {20, u"二十"_s}, {21, u"二十一"_s}, {99, u"九十九"_s}};
    for (const auto &c : cases)
        EXPECT_EQ(ChineseNumeral(c.n), c.text) << c.n;
}

TEST(FormulaChoice, IntensityUnits)
{
    double q = 0, iMin = 1, iH = 0;
    ConvertIntensityUnits(q, iMin, iH);
    // 1 mm/min gives 60 mm/h and q = 1/0.006 ≈ 166.67. The non-zero intensity fills in the other
    // two.
    EXPECT_NEAR(q, 1 / 0.006, 1e-9);
    EXPECT_DOUBLE_EQ(iH, 60);
    q = 0, iMin = 0, iH = 60;
    ConvertIntensityUnits(q, iMin, iH);
    EXPECT_DOUBLE_EQ(iMin, 1);
    EXPECT_NEAR(q, 1 / 0.006, 1e-9);
    q = 0, iMin = 0, iH = 0;
    ConvertIntensityUnits(q, iMin, iH);
    // When all three inputs are zero, nothing is filled and all stay zero.
    EXPECT_EQ(q + iMin + iH, 0);
}

TEST(FormulaChoice, SubstitutionWritesPlainDecimals)
{
    // Only P and t/T are replaced, in either case; the g operator and the digits around it stay.
    EXPECT_EQ(SubstitutePT(u"2011*(1+0.811*(10gP))/(t+8)^(0.711)"_s, 5, 5), u"2011*(1+0.811*(10g5))/(5+8)^(0.711)"_s);
    EXPECT_EQ(SubstitutePT(u"p+T"_s, 0.5, 12.25), u"0.5+12.25"_s);
    // Numbers are written as plain decimals, so 0.000001 does not appear in exponent form.
    EXPECT_EQ(SubstitutePT(u"P"_s, 0.000001, 1), u"0.000001"_s);
}
