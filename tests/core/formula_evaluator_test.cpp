#include "common/Error.h"
#include "formula/TFormula.h"

#include <gtest/gtest.h>

#include <QSet>

#include <cmath>
#include <cstdint>
#include <random>
#include <variant>

using namespace Qt::Literals::StringLiterals;
using pluvenor::TFormula;

namespace {

// Outcomes of one evaluation: a value, or an error told apart by its message.
enum class Fails { Empty, Unrecognised, MissingOperand, InvalidOperation, DivisionByZero, Overflow };

QString MessageOf(Fails kind)
{
    switch (kind) {
    case Fails::Empty:
        return u"无效的表达式"_s;
    case Fails::Unrecognised:
        return u"无法识别的数值!"_s;
    case Fails::MissingOperand:
        return u"表达式有误：运算符缺少运算数"_s;
    case Fails::InvalidOperation:
        return u"无效的浮点运算"_s;
    case Fails::DivisionByZero:
        return u"浮点数除以零"_s;
    case Fails::Overflow:
        return u"浮点数溢出"_s;
    }
    return {};
}

struct Case {
    QString text;
    std::variant<double, Fails> expected;
    double tolerance = 0; // 0: the value must match exactly
};

std::ostream &operator<<(std::ostream &os, const Case &c)
{
    return os << '"' << c.text.toStdString() << '"';
}

class EvaluatorCases : public testing::TestWithParam<Case> { };

TEST_P(EvaluatorCases, ValueOrError)
{
    const Case &c = GetParam();
    if (const double *value = std::get_if<double>(&c.expected)) {
        double result = 0;
        ASSERT_NO_THROW(result = TFormula().Calc(c.text));
        if (c.tolerance == 0)
            EXPECT_EQ(result, *value);
        else
            EXPECT_NEAR(result, *value, c.tolerance);
    } else {
        const QString expected = MessageOf(std::get<Fails>(c.expected));
        try {
            const double result = TFormula().Calc(c.text);
            ADD_FAILURE() << "expected the error " << expected.toStdString() << ", got " << result;
        } catch (const pluvenor::Error &e) {
            EXPECT_EQ(e.message(), expected);
        }
    }
}

// Sign, precedence, associativity, blanks, constants, tolerated malformations and every
// failure the evaluator knows, in one table.
INSTANTIATE_TEST_SUITE_P(
    Table, EvaluatorCases,
    testing::Values(
        // A sign is accepted only as the very first character.
        Case{u"-5+3"_s, -2.0}, Case{u"+5"_s, 5.0}, Case{u" -5+3"_s, Fails::MissingOperand},
        Case{u"2*-3"_s, Fails::MissingOperand}, Case{u"(-3)"_s, Fails::MissingOperand},
        Case{u"2^-1"_s, Fails::MissingOperand}, Case{u"2+"_s, Fails::MissingOperand},
        Case{u"+"_s, Fails::MissingOperand},
        // Precedence and left associativity, ^ and g included.
        Case{u"1+2*3"_s, 7.0}, Case{u"2*3^2"_s, 18.0}, Case{u"(1+2)*3"_s, 9.0}, Case{u"2^3^2"_s, 64.0},
        Case{u"2-3-4"_s, -5.0}, Case{u"1-2+3"_s, 2.0}, Case{u"8/4/2"_s, 1.0}, Case{u"2g8g3"_s, 1.0, 1e-15},
        Case{u"2*10g100"_s, 4.0}, Case{u"((2))"_s, 2.0},
        // Blanks are skipped everywhere, also inside a number.
        Case{u"1 0"_s, 10.0}, Case{u" 2 * ( 3 + 4 ) "_s, 14.0}, Case{u"   "_s, 0.0}, Case{u""_s, Fails::Empty},
        // Numbers and the two constants (exact decimals, case-sensitive).
        Case{u"1.5E3"_s, 1500.0}, Case{u"2e2"_s, 200.0}, Case{u".5"_s, 0.5}, Case{u"∏"_s, 3.1415926},
        Case{u"∏*2"_s, 6.2831852, 1e-15}, Case{u"e"_s, 2.71828}, Case{u"E"_s, Fails::Unrecognised},
        Case{u"1.5E-3"_s, Fails::Unrecognised}, Case{u"1,5"_s, Fails::Unrecognised},
        Case{u"1.5.2"_s, Fails::Unrecognised}, Case{u"1e"_s, Fails::Unrecognised}, Case{u"e2"_s, Fails::Unrecognised},
        Case{u"P"_s, Fails::Unrecognised}, Case{u"2*t"_s, Fails::Unrecognised}, Case{u"2\t+1"_s, Fails::Unrecognised},
        Case{u"*"_s, Fails::Unrecognised},
        // Logarithms: a g b is log of b to the base a.
        Case{u"10g100"_s, 2.0}, Case{u"10g1000"_s, 3.0}, Case{u"eg(e^2)"_s, 2.0, 1e-15}, Case{u"2g0.5"_s, -1.0},
        // Division by zero is 0, by design.
        Case{u"7/0"_s, 0.0}, Case{u"(7)/(0)"_s, 0.0}, Case{u"7/(1-1)"_s, 0.0},
        // Brackets: a stray ")" only flushes, an unclosed "(" is a bad operand, and operands
        // without an operator between them are dropped.
        Case{u"2+3)"_s, 5.0}, Case{u"(2+3"_s, Fails::Unrecognised}, Case{u"("_s, Fails::Unrecognised},
        Case{u"(2)(3)"_s, 0.0}, Case{u"1+2(3)"_s, 5.0},
        // Powers: whole exponents multiply out exactly, also for a negative base.
        Case{u"(0-8)^3"_s, -512.0}, Case{u"(0-2)^(0-2)"_s, 0.25}, Case{u"10^15"_s, 1e15}, Case{u"0^0"_s, 1.0},
        Case{u"2^0.5"_s, std::sqrt(2.0)}, Case{u"10^(0-400)"_s, 0.0}, Case{u"(0-8)^(1/3)"_s, Fails::InvalidOperation},
        Case{u"0^(0-1)"_s, Fails::DivisionByZero}, Case{u"0^(0-0.5)"_s, Fails::DivisionByZero},
        // Logarithms outside their domain.
        Case{u"10g0"_s, Fails::InvalidOperation}, Case{u"10g(0-1)"_s, Fails::InvalidOperation},
        Case{u"0g5"_s, Fails::InvalidOperation}, Case{u"(0-2)g5"_s, Fails::InvalidOperation},
        Case{u"1g5"_s, Fails::DivisionByZero},
        // Overflow anywhere ends in an error, never in inf.
        Case{u"10^400"_s, Fails::Overflow}, Case{u"1.1^(10^4)"_s, Fails::Overflow},
        Case{u"0.1^(0-400)"_s, Fails::Overflow}, Case{u"1E400"_s, Fails::Overflow},
        Case{u"1E308*10"_s, Fails::Overflow}, Case{u"0-1E308-1E308"_s, Fails::Overflow},
        Case{u"1E308/1E-300"_s, Fails::Unrecognised}, // the minus splits 1E-300
        Case{u"1E308/(1/1E10)"_s, Fails::Overflow}));

TEST(Evaluator, LeadingZerosTooSmallForADoubleReadAsZero)
{
    const QString tiny = u"0."_s + QString(400, u'0') + u"1"_s;
    EXPECT_EQ(TFormula().Calc(tiny), 0.0);
    EXPECT_EQ(TFormula().Calc(tiny + u"+1"_s), 1.0);
}

TEST(Evaluator, StoredFormulaTextsComputeTheirIntensity)
{
    // q = 2011(1+0.811 lg P)/(t+8)^0.711 with P = 5 years, t = 10 min.
    const double expected = 2011 * (1 + 0.811 * std::log10(5.0)) / std::pow(18.0, 0.711);
    EXPECT_NEAR(TFormula().Calc(u"2011*(1+0.811*(10g5))/(10+8)^(0.711)"_s), expected, 1e-9);
    // i = (11.2+9.4 ln P)/(t+10)^0.75 with the program's e = 2.71828.
    const double lnP = std::log(3.0) / std::log(2.71828);
    EXPECT_NEAR(TFormula().Calc(u"(11.2+9.4*(eg3))/(20+10)^(0.75)"_s), (11.2 + 9.4 * lnP) / std::pow(30.0, 0.75),
                1e-12);
    // A coefficient expression of an interval formula.
    EXPECT_NEAR(TFormula().Calc(u"11.9+8.5*10g5"_s), 11.9 + 8.5 * std::log10(5.0), 1e-12);
}

TEST(Evaluator, VeryLongTextsNeitherRecurseNorCrash)
{
    const int depth = 100000;
    EXPECT_EQ(TFormula().Calc(QString(depth, u'(') + u"1"_s + QString(depth, u')')), 1.0);
    QString sum = u"1"_s;
    for (int i = 0; i < depth; ++i)
        sum += u"+1"_s;
    EXPECT_EQ(TFormula().Calc(sum), depth + 1.0);
}

// Randomized texts over the evaluator's alphabet, from a fixed seed so that every run
// checks the same texts: each one gives a finite number or one of the program's errors.
TEST(Evaluator, RandomTextsGiveAFiniteValueOrAProgramError)
{
    const QString alphabet = u"0123456789.Ee∏+-*/^g() Ptx,"_s;
    const QStringList pieces = {u"0"_s, u"1"_s, u"2"_s, u"10"_s, u"0.5"_s, u"1E300"_s, u"e"_s, u"∏"_s, u"+"_s,
                                u"-"_s, u"*"_s, u"/"_s, u"^"_s,  u"g"_s,   u"("_s,     u")"_s, u" "_s};
    const QSet<QString> messages = {MessageOf(Fails::Empty),          MessageOf(Fails::Unrecognised),
                                    MessageOf(Fails::MissingOperand), MessageOf(Fails::InvalidOperation),
                                    MessageOf(Fails::DivisionByZero), MessageOf(Fails::Overflow)};
    std::mt19937 random(20240611u); // mt19937's sequence is fixed by the standard
    auto below = [&random](std::uint32_t n) { return static_cast<qsizetype>(random() % n); };

    int values = 0;
    QSet<QString> seenErrors;
    for (int i = 0; i < 60000; ++i) {
        QString text;
        const qsizetype length = below(16);
        // Half the texts are loose characters, half are built from whole tokens so that
        // the powers and logarithms are reached with real numbers.
        for (qsizetype k = 0; k < length; ++k) {
            if (i % 2 == 0)
                text += alphabet.at(below(static_cast<std::uint32_t>(alphabet.size())));
            else
                text += pieces.at(below(static_cast<std::uint32_t>(pieces.size())));
        }
        try {
            const double value = TFormula().Calc(text);
            ASSERT_TRUE(std::isfinite(value)) << '"' << text.toStdString() << "\" gave " << value;
            ++values;
        } catch (const pluvenor::Error &e) {
            ASSERT_TRUE(messages.contains(e.message()))
                << '"' << text.toStdString() << "\" raised " << e.message().toStdString();
            seenErrors.insert(e.message());
        } catch (...) {
            FAIL() << '"' << text.toStdString() << "\" raised something other than pluvenor::Error";
        }
    }
    // The texts must reach both outcomes and every kind of error, or they test little.
    EXPECT_GT(values, 1000);
    EXPECT_EQ(seenErrors, messages);
}

} // namespace
