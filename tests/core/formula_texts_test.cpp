/*
 * Checks BuildFormulaTexts, which fills a formula object's display text A_显示公式 and calculation
 * text A_计算公式 from its string coefficients and type code, and returns the five pieces shown in the
 * panel. A parameterised table fixes all three outputs for each type-code case. Further tests
 * substitute P and t into the calculation text and run it through TFormula::Calc, comparing the
 * result with the same formula in C++ maths, or with the Error message the evaluator raises. The
 * calculation texts spell lg as "10g" and ln as "eg", which the expected values treat as
 * logarithms to base 10 and base e.
 */
#include "common/Error.h"
#include "formula/TFormula.h"
#include "formula/TFormulaObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace Qt::Literals::StringLiterals;
using pluvenor::BuildFormulaTexts;
using pluvenor::FormulaPanelTexts;
using pluvenor::TFormula;
using pluvenor::TFormulaObject;

namespace {

// Type codes as the database stores them.
constexpr int kQLshaStyle1Lg = 0x01 | 0x10 | 0x100 | 0x1000;  // 4369
// As the table shows, 0x01 gives "q=" and 0x02 "i=", and i wins when both are set; 0x10, 0x20 and
// 0x30 give the units L/s.ha, mm/min and mm/h; 0x100 selects A1(1+C·lgP) and 0x200 (A1+A1C·lnP),
// with 0x200 tested first; 0x1000 and 0x2000 choose lg or ln, with lg tested first.
constexpr int kIMmMinStyle2Ln = 0x02 | 0x20 | 0x200 | 0x2000; // 8738

// Builds a formula object from coefficients as stored, leaving every other field at its default;
// the texts keep any blanks and signs they are given.
TFormulaObject Formula(QString a1, QString c, QString a1c, QString b, QString n, int type)
{
    TFormulaObject f;
    f.a1 = std::move(a1);
    f.c = std::move(c);
    f.a1c = std::move(a1c);
    f.b = std::move(b);
    f.n = std::move(n);
    f.Formula_Type = type;
    return f;
}

// P and t put into a calculation text the plain way, as the intensity step does.
double Evaluate(const QString &calcText, const QString &p, const QString &t)
{
    // Replaces every P, p and t, so a calculation text may hold no other use of these letters;
    // with P=5 and t=10, "(10gP)" becomes "(10g5)" and "(t+8)" becomes "(10+8)".
    QString text = calcText;
    text.replace(u'P', p).replace(u'p', p).replace(u't', t);
    return TFormula().Calc(text);
}

// One table row: its name, the input formula, and the expected display text, calculation text and
// panel pieces.
struct TextCase {
    const char *name;
    TFormulaObject formula;
    QString display;
    QString calc;
    FormulaPanelTexts panel;
};

// Prints only the case name, so a failure message names its row.
std::ostream &operator<<(std::ostream &os, const TextCase &c)
{
    return os << c.name;
}

class FormulaTexts : public testing::TestWithParam<TextCase> { };

TEST_P(FormulaTexts, DisplayCalculationAndPanel)
{
    const TextCase &c = GetParam();
    // Copied because BuildFormulaTexts writes its results into the object passed to it.
    TFormulaObject f = c.formula;
    const FormulaPanelTexts panel = BuildFormulaTexts(f);
    EXPECT_EQ(f.A_显示公式, c.display);
    EXPECT_EQ(f.A_计算公式, c.calc);
    EXPECT_EQ(panel.left, c.panel.left);
    EXPECT_EQ(panel.top, c.panel.top);
    EXPECT_EQ(panel.bottom, c.panel.bottom);
    EXPECT_EQ(panel.exponent, c.panel.exponent);
    EXPECT_EQ(panel.right, c.panel.right);
}

// The name lambda reuses each row's name, so names must differ and hold only letters, digits and
// underscores. Notable rows: b=-2 gives "(t-2)" in style 1 but "(t+-2)" in style 2; " +8" is kept
// as written; a c of " 0 " drops the log term; the free form, a1 "@", takes c as numerator and a1c
// as denominator, and a denominator of 1 drops the division.
INSTANTIATE_TEST_SUITE_P(
    Table, FormulaTexts,
    testing::Values(TextCase{"style1_lg_q",
                             Formula(u"2011"_s, u"0.811"_s, u""_s, u"8"_s, u"0.711"_s, kQLshaStyle1Lg),
                             u"q=2011(1+0.811lgP)/(t+8)^0.711 (L/s.ha)"_s,
                             u"2011*(1+0.811*(10gP))/(t+8)^(0.711)"_s,
                             {u"q="_s, u"2011(1+0.811lgP)"_s, u"(t+8)"_s, u"0.711"_s, u"(L/s.ha)"_s}},
                    TextCase{"style2_ln_i_mm_min",
                             Formula(u"11.2"_s, u""_s, u"9.4"_s, u"10"_s, u"0.75"_s, kIMmMinStyle2Ln),
                             u"i=(11.2+9.4lnP)/(t+10)^0.75 (mm/min)"_s,
                             u"(11.2+9.4*(egP))/(t+10)^(0.75)"_s,
                             {u"i="_s, u"11.2+9.4lnP"_s, u"(t+10)"_s, u"0.75"_s, u"(mm/min)"_s}},
                    TextCase{"style1_negative_b",
                             Formula(u"2011"_s, u"0.811"_s, u""_s, u"-2"_s, u"0.711"_s, kQLshaStyle1Lg),
                             u"q=2011(1+0.811lgP)/(t-2)^0.711 (L/s.ha)"_s,
                             u"2011*(1+0.811*(10gP))/(t-2)^(0.711)"_s,
                             {u"q="_s, u"2011(1+0.811lgP)"_s, u"(t-2)"_s, u"0.711"_s, u"(L/s.ha)"_s}},
                    TextCase{"style1_b_with_plus",
                             Formula(u"2011"_s, u"0.811"_s, u""_s, u" +8"_s, u"0.711"_s, kQLshaStyle1Lg),
                             u"q=2011(1+0.811lgP)/(t +8)^0.711 (L/s.ha)"_s,
                             u"2011*(1+0.811*(10gP))/(t +8)^(0.711)"_s,
                             {u"q="_s, u"2011(1+0.811lgP)"_s, u"(t +8)"_s, u"0.711"_s, u"(L/s.ha)"_s}},
                    TextCase{"style2_negative_b",
                             Formula(u"11.2"_s, u""_s, u"9.4"_s, u"-2"_s, u"0.75"_s, kIMmMinStyle2Ln),
                             u"i=(11.2+9.4lnP)/(t+-2)^0.75 (mm/min)"_s,
                             u"(11.2+9.4*(egP))/(t+-2)^(0.75)"_s,
                             {u"i="_s, u"11.2+9.4lnP"_s, u"(t+-2)"_s, u"0.75"_s, u"(mm/min)"_s}},
                    TextCase{"style1_c_zero_has_no_logarithm",
                             Formula(u"2011"_s, u" 0 "_s, u""_s, u"8"_s, u"0.711"_s, kQLshaStyle1Lg),
                             u"q=2011/(t+8)^0.711 (L/s.ha)"_s,
                             u"2011/(t+8)^(0.711)"_s,
                             {u"q="_s, u"2011"_s, u"(t+8)"_s, u"0.711"_s, u"(L/s.ha)"_s}},
                    TextCase{"style2_a1c_zero_has_no_logarithm",
                             Formula(u"11.2"_s, u""_s, u"0"_s, u"10"_s, u"0.75"_s, kIMmMinStyle2Ln),
                             u"i=(11.2)/(t+10)^0.75 (mm/min)"_s,
                             u"(11.2)/(t+10)^(0.75)"_s,
                             {u"i="_s, u"11.2"_s, u"(t+10)"_s, u"0.75"_s, u"(mm/min)"_s}},
                    TextCase{"style2_is_tested_before_style1",
                             Formula(u"11.2"_s, u"5"_s, u"9.4"_s, u"10"_s, u"0.75"_s, kIMmMinStyle2Ln | 0x100),
                             u"i=(11.2+9.4lnP)/(t+10)^0.75 (mm/min)"_s,
                             u"(11.2+9.4*(egP))/(t+10)^(0.75)"_s,
                             {u"i="_s, u"11.2+9.4lnP"_s, u"(t+10)"_s, u"0.75"_s, u"(mm/min)"_s}},
                    TextCase{"i_bit_wins_over_q_bit_and_unit_field_0x30_is_mm_h",
                             Formula(u"20"_s, u"0.8"_s, u""_s, u"8"_s, u"0.7"_s, 0x03 | 0x30 | 0x100 | 0x1000),
                             u"i=20(1+0.8lgP)/(t+8)^0.7 (mm/h)"_s,
                             u"20*(1+0.8*(10gP))/(t+8)^(0.7)"_s,
                             {u"i="_s, u"20(1+0.8lgP)"_s, u"(t+8)"_s, u"0.7"_s, u"(mm/h)"_s}},
                    TextCase{"lg_is_tested_before_ln",
                             Formula(u"2011"_s, u"0.811"_s, u""_s, u"8"_s, u"0.711"_s, kQLshaStyle1Lg | 0x2000),
                             u"q=2011(1+0.811lgP)/(t+8)^0.711 (L/s.ha)"_s,
                             u"2011*(1+0.811*(10gP))/(t+8)^(0.711)"_s,
                             {u"q="_s, u"2011(1+0.811lgP)"_s, u"(t+8)"_s, u"0.711"_s, u"(L/s.ha)"_s}},
                    TextCase{"no_unit_leaves_the_trailing_blank",
                             Formula(u"2011"_s, u"0.811"_s, u""_s, u"8"_s, u"0.711"_s, 0x01 | 0x100 | 0x1000),
                             u"q=2011(1+0.811lgP)/(t+8)^0.711 "_s,
                             u"2011*(1+0.811*(10gP))/(t+8)^(0.711)"_s,
                             {u"q="_s, u"2011(1+0.811lgP)"_s, u"(t+8)"_s, u"0.711"_s, u""_s}},
                    TextCase{"no_logarithm_bit",
                             Formula(u"2011"_s, u"0.811"_s, u""_s, u"8"_s, u"0.711"_s, 0x01 | 0x10 | 0x100),
                             u"q=2011(1+0.811P)/(t+8)^0.711 (L/s.ha)"_s,
                             u"2011*(1+0.811**p)/(t+8)^(0.711)"_s,
                             {u"q="_s, u"2011(1+0.811P)"_s, u"(t+8)"_s, u"0.711"_s, u"(L/s.ha)"_s}},
                    TextCase{"neither_style_nor_free_form",
                             Formula(u"2011"_s, u"0.811"_s, u""_s, u"8"_s, u"0.711"_s, 0x01 | 0x10 | 0x1000),
                             u"q= (L/s.ha)"_s,
                             u""_s,
                             {u"q="_s, u""_s, u""_s, u""_s, u"(L/s.ha)"_s}},
                    TextCase{"free_form_over_one_shows_the_numerator_alone",
                             Formula(u" @ "_s, u"167*9.58(1+0.846lgP)"_s, u" 1"_s, u""_s, u""_s, kQLshaStyle1Lg),
                             u"q=167*9.58(1+0.846lgP) (L/s.ha)"_s,
                             u"(167*9.58*(1+0.846*(10gP)))"_s,
                             {u"q="_s, u"167*9.58(1+0.846lgP)"_s, u" 1"_s, u""_s, u"(L/s.ha)"_s}},
                    TextCase{"free_form_with_denominator",
                             Formula(u"@"_s, u"167*9.58(1+0.846lgP)"_s, u"(t+7)^0.656"_s, u""_s, u""_s, kQLshaStyle1Lg),
                             u"q=167*9.58(1+0.846lgP)/(t+7)^0.656 (L/s.ha)"_s,
                             u"(167*9.58*(1+0.846*(10gP)))/((t+7)^0.656)"_s,
                             {u"q="_s, u"167*9.58(1+0.846lgP)"_s, u"(t+7)^0.656"_s, u""_s, u"(L/s.ha)"_s}}),
    [](const testing::TestParamInfo<TextCase> &info) { return std::string(info.param.name); });

TEST(FormulaTexts, ExamplesEvaluateToTheirFormulas)
{
    // With P=5 and t=10 the expected value is 2011·(1+0.811·lg5)/18^0.711, where 18 is t+8.
    TFormulaObject q = Formula(u"2011"_s, u"0.811"_s, u""_s, u"8"_s, u"0.711"_s, kQLshaStyle1Lg);
    BuildFormulaTexts(q);
    EXPECT_NEAR(Evaluate(q.A_计算公式, u"5"_s, u"10"_s), 2011 * (1 + 0.811 * std::log10(5.0)) / std::pow(18.0, 0.711),
                1e-9);

    // The expected value takes e as 2.71828 to match the evaluator within 1e-12; with P=3 and t=20
    // the base is 20+10=30.
    TFormulaObject i = Formula(u"11.2"_s, u""_s, u"9.4"_s, u"10"_s, u"0.75"_s, kIMmMinStyle2Ln);
    BuildFormulaTexts(i);
    EXPECT_NEAR(Evaluate(i.A_计算公式, u"3"_s, u"20"_s),
                (11.2 + 9.4 * std::log(3.0) / std::log(2.71828)) / std::pow(30.0, 0.75), 1e-12);

    // With b=-2 and t=10, style 1 gives the base 8.
    TFormulaObject negativeB = Formula(u"2011"_s, u"0.811"_s, u""_s, u"-2"_s, u"0.711"_s, kQLshaStyle1Lg);
    BuildFormulaTexts(negativeB);
    EXPECT_NEAR(Evaluate(negativeB.A_计算公式, u"2"_s, u"10"_s),
                2011 * (1 + 0.811 * std::log10(2.0)) / std::pow(8.0, 0.711), 1e-9);
}

// Texts the evaluator must refuse loudly rather than compute wrongly.
TEST(FormulaTexts, MalformedCodesFailInTheEvaluator)
{
    // Returns the evaluator's Error message, or a marker text when no error is thrown, so a failed
    // comparison shows which case happened.
    auto messageOf = [](const TFormulaObject &formula) {
        try {
            Evaluate(formula.A_计算公式, u"2"_s, u"10"_s);
        } catch (const pluvenor::Error &e) {
            return e.message();
        }
        return u"(no error)"_s;
    };
    // Style 2 with b=-2 yields "(t+-2)", and the "+-" is refused as an operator missing its
    // operand.
    TFormulaObject style2NegativeB = Formula(u"11.2"_s, u""_s, u"9.4"_s, u"-2"_s, u"0.75"_s, kIMmMinStyle2Ln);
    BuildFormulaTexts(style2NegativeB);
    EXPECT_EQ(messageOf(style2NegativeB), u"表达式有误：运算符缺少运算数"_s);

    // Without a logarithm bit the text holds "0.811**p", two operators in a row, refused in the
    // same way.
    TFormulaObject noLogarithm = Formula(u"2011"_s, u"0.811"_s, u""_s, u"8"_s, u"0.711"_s, 0x01 | 0x10 | 0x100);
    BuildFormulaTexts(noLogarithm);
    EXPECT_EQ(messageOf(noLogarithm), u"表达式有误：运算符缺少运算数"_s);

    // With no style bit the calculation text is empty, which is refused as an invalid expression.
    TFormulaObject noStyle = Formula(u"2011"_s, u"0.811"_s, u""_s, u"8"_s, u"0.711"_s, 0x01 | 0x10 | 0x1000);
    BuildFormulaTexts(noStyle);
    EXPECT_EQ(messageOf(noStyle), u"无效的表达式"_s);
}

// The published shape 167·A1·(1 + C·lg P) written free-form with the products left
// implicit must keep its factor in front of lg P.
TEST(FormulaTexts, FreeFormNumeratorWithImplicitProductsKeepsEveryFactor)
{
    // Free form with denominator 1: the factor 9.58 written before the bracket must survive into
    // the calculation text, so at P=1 the value is 167·9.58 and at P=10 it is 167·9.58·1.846.
    TFormulaObject f = Formula(u"@"_s, u"167*9.58(1+0.846lgP)"_s, u"1"_s, u""_s, u""_s, kQLshaStyle1Lg);
    BuildFormulaTexts(f);
    // The value of t does not matter here, since the denominator is 1; P spans two decades.
    for (const double p : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0}) {
        SCOPED_TRACE(p);
        EXPECT_NEAR(Evaluate(f.A_计算公式, QString::number(p), u"10"_s), 167 * 9.58 * (1 + 0.846 * std::log10(p)),
                    1e-9);
    }

    TFormulaObject withDenominator
        = Formula(u"@"_s, u"167*9.58(1+0.846lgP)"_s, u"(t+7)^0.656"_s, u""_s, u""_s, kQLshaStyle1Lg);
    BuildFormulaTexts(withDenominator);
    // With P=5 and t=15 the denominator's base is 15+7=22.
    EXPECT_NEAR(Evaluate(withDenominator.A_计算公式, u"5"_s, u"15"_s),
                167 * 9.58 * (1 + 0.846 * std::log10(5.0)) / std::pow(22.0, 0.656), 1e-9);
}

// Other spellings of an implicit product that the logarithm step leaves behind.
TEST(FormulaTexts, ImplicitProductsAroundLogarithmsAreMadeExplicit)
{
    struct Row {
        QString numerator;
        QString calc;
        double valueAtP100; // with P = 100
    };
    // At P=100, lg P is 2: (1+0.5)·2 = 3, 0.5·2 = 1 and 3+2 = 5, while the ln row again uses
    // 2.71828 for e; "lg(P)" turns into "10g(P)" with no added brackets, and a blank before "("
    // stays, with "*" put after it.
    const Row rows[] = {
        {u"(1+0.5)lgP"_s, u"((1+0.5)*(10gP))"_s, 3.0},
        {u"2lnP"_s, u"(2*(egP))"_s, 2 * std::log(100.0) / std::log(2.71828)},
        {u"9.58 (1+0.846lgP)"_s, u"(9.58 *(1+0.846*(10gP)))"_s, 9.58 * (1 + 0.846 * 2)},
        {u"0.5lg(P)"_s, u"(0.5*10g(P))"_s, 1.0},
        {u"3+lg(P)"_s, u"(3+10g(P))"_s, 5.0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.numerator.toStdString());
        // Each numerator goes through the free-form path with denominator 1, so the expected
        // calculation text is the numerator alone in brackets.
        TFormulaObject f = Formula(u"@"_s, row.numerator, u"1"_s, u""_s, u""_s, kQLshaStyle1Lg);
        BuildFormulaTexts(f);
        EXPECT_EQ(f.A_计算公式, row.calc);
        EXPECT_NEAR(Evaluate(f.A_计算公式, u"100"_s, u"10"_s), row.valueAtP100, 1e-12);
    }
}

} // namespace
