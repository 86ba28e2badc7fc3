#include "formula/TFormula.h"

#include "common/Error.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

const QString kInvalidExpression = u"无效的表达式"_s;
const QString kUnrecognisedValue = u"无法识别的数值!"_s;
const QString kMissingOperand = u"表达式有误：运算符缺少运算数"_s;
const QString kInvalidOperation = u"无效的浮点运算"_s;
const QString kDivisionByZero = u"浮点数除以零"_s;
const QString kOverflow = u"浮点数溢出"_s;

// The named constants keep the short decimals the formula texts were always computed
// with (not full-precision π and e), so that stored results stay reproducible.
const QHash<QString, double> &ConstValue()
{
    static const QHash<QString, double> constants{
        {u"∏"_s, 3.1415926},
        {u"e"_s, 2.71828},
    };
    return constants;
}

bool IsOperatorChar(QChar ch)
{
    switch (ch.unicode()) {
    case u'*':
    case u'+':
    case u'-':
    case u'/':
    case u'^':
    case u'g':
        return true;
    default:
        return false;
    }
}

int Precedence(QChar ch)
{
    switch (ch.unicode()) {
    case u'+':
    case u'-':
        return 1;
    case u'*':
    case u'/':
        return 2;
    case u'^':
    case u'g':
        return 3;
    default: // "(" and anything else
        return 0;
    }
}

bool IsAsciiDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

// Operators and brackets split the text; everything else, except blanks, builds operands.
QStringList ToPostfix(const QString &text)
{
    QStringList output;
    QString operand;
    QList<QChar> stack;

    auto flush = [&] {
        if (!operand.isEmpty()) {
            output.append(operand);
            operand.clear();
        }
    };

    for (const QChar ch : text) {
        if (ch == u' ')
            continue;
        if (ch != u'(' && ch != u')' && !IsOperatorChar(ch)) {
            operand.append(ch);
            continue;
        }
        flush();
        if (ch == u'(') {
            stack.append(ch);
        } else if (ch == u')') {
            // A ")" without its "(" only flushes the pending operators.
            while (!stack.isEmpty()) {
                const QChar top = stack.takeLast();
                if (top == u'(')
                    break;
                output.append(QString(top));
            }
        } else {
            // Equal precedence pops first: every operator is left-associative, ^ and g too.
            while (!stack.isEmpty() && Precedence(ch) <= Precedence(stack.last()))
                output.append(QString(stack.takeLast()));
            stack.append(ch);
        }
    }
    flush();
    // An unclosed "(" lands in the output and fails there as an unrecognised value.
    while (!stack.isEmpty())
        output.append(QString(stack.takeLast()));
    return output;
}

// Digits with at most one "." (at least one digit in all) and an optional exponent "E"/"e"
// followed by digits; no sign, no blanks. Anything else is not a number here.
bool IsDecimalToken(const QString &token)
{
    qsizetype i = 0;
    const qsizetype size = token.size();
    int mantissaDigits = 0;
    bool point = false;
    for (; i < size; ++i) {
        const QChar ch = token.at(i);
        if (IsAsciiDigit(ch)) {
            ++mantissaDigits;
        } else if (ch == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (mantissaDigits == 0)
        return false;
    if (i == size)
        return true;
    if (token.at(i) != u'E' && token.at(i) != u'e')
        return false;
    ++i;
    if (i == size)
        return false;
    for (; i < size; ++i)
        if (!IsAsciiDigit(token.at(i)))
            return false;
    return true;
}

// Decimal exponent of the leading significant digit of a well-formed decimal token,
// or the lowest int for a zero mantissa; used only to tell an overflow from an underflow.
long long LeadingMagnitude(const std::string &text)
{
    const std::size_t ePos = text.find_first_of("Ee");
    const std::string mantissa = text.substr(0, ePos);
    long long exponent = 0;
    if (ePos != std::string::npos) {
        for (std::size_t i = ePos + 1; i < text.size(); ++i) {
            exponent = exponent * 10 + (text[i] - '0');
            if (exponent > 1'000'000'000LL)
                break; // far beyond any double either way
        }
    }
    const std::size_t pointPos = mantissa.find('.');
    const std::size_t intDigits = pointPos == std::string::npos ? mantissa.size() : pointPos;
    long long fractionIndex = 0;
    for (std::size_t i = 0; i < mantissa.size(); ++i) {
        if (mantissa[i] == '.')
            continue;
        if (i > intDigits)
            ++fractionIndex;
        if (mantissa[i] != '0')
            return exponent + (i < intDigits ? static_cast<long long>(intDigits - i - 1) : -fractionIndex);
    }
    return std::numeric_limits<long long>::min();
}

double OperandValue(const QString &token)
{
    if (IsDecimalToken(token)) {
        const std::string text = token.toStdString(); // ASCII only at this point
        double value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec == std::errc::result_out_of_range) {
            // "1E999" cannot be held; "0.000…01" with hundreds of zeros is simply nothing.
            if (LeadingMagnitude(text) > 0)
                throw Error(kOverflow);
            return 0.0;
        }
        if (ec != std::errc() || end != text.data() + text.size())
            throw Error(kUnrecognisedValue);
        if (!std::isfinite(value))
            throw Error(kOverflow);
        return value;
    }
    const auto it = ConstValue().constFind(token);
    if (it != ConstValue().constEnd())
        return it.value();
    throw Error(kUnrecognisedValue);
}

// Whole-number exponents multiply out (repeated squaring), so that 10^3 is exactly 1000
// and a negative base with a whole exponent keeps its sign.
double WholePower(double base, std::uint64_t exponent)
{
    double result = 1.0;
    while (exponent != 0) {
        if (exponent & 1U)
            result *= base;
        exponent >>= 1U;
        if (exponent != 0)
            base *= base;
    }
    return result;
}

double Power(double a, double b)
{
    constexpr double kWholeLimit = 9007199254740992.0; // 2^53: beyond it every double is whole
    if (b == std::trunc(b) && std::fabs(b) <= kWholeLimit) {
        const auto magnitude = static_cast<std::uint64_t>(std::fabs(b));
        if (b >= 0)
            return WholePower(a, magnitude);
        if (a == 0)
            throw Error(kDivisionByZero);
        return 1.0 / WholePower(a, magnitude); // an overflowing divisor is an underflow to 0
    }
    if (a < 0)
        throw Error(kInvalidOperation);
    if (a == 0) {
        if (b < 0)
            throw Error(kDivisionByZero);
        return 0.0;
    }
    return std::pow(a, b);
}

// a g b: the logarithm of b to the base a; 10gP is lg P, egP is ln P.
double Logarithm(double a, double b)
{
    if (b <= 0 || a <= 0)
        throw Error(kInvalidOperation);
    if (a == 1)
        throw Error(kDivisionByZero);
    if (a == 10)
        return std::log10(b); // lg P, the common case, without the rounding of a quotient
    return std::log(b) / std::log(a);
}

double ApplyOperator(QChar op, double a, double b)
{
    double result = 0;
    switch (op.unicode()) {
    case u'+':
        result = a + b;
        break;
    case u'-':
        result = a - b;
        break;
    case u'*':
        result = a * b;
        break;
    case u'/':
        result = b == 0 ? 0.0 : a / b;
        break; // a zero divisor gives 0, by design
    case u'^':
        result = Power(a, b);
        break;
    case u'g':
        result = Logarithm(a, b);
        break;
    default:
        throw Error(kInvalidExpression);
    }
    if (std::isnan(result))
        throw Error(kInvalidOperation);
    if (std::isinf(result))
        throw Error(kOverflow);
    return result;
}

double EvaluatePostfix(const QStringList &tokens)
{
    if (tokens.isEmpty())
        return 0.0;
    if (tokens.size() == 1)
        return OperandValue(tokens.first());

    QList<double> stack;
    auto pop = [&stack] {
        if (stack.isEmpty())
            throw Error(kMissingOperand);
        return stack.takeLast();
    };

    // Only the last operator's value counts; operands left over are ignored, so "(2)(3)"
    // is 0. Callers make such products explicit before they evaluate.
    double result = 0.0;
    for (const QString &token : tokens) {
        if (token.size() == 1 && IsOperatorChar(token.front())) {
            const double b = pop();
            const double a = pop();
            result = ApplyOperator(token.front(), a, b);
            stack.append(result);
        } else {
            stack.append(OperandValue(token));
        }
    }
    return result;
}

} // namespace

TFormula::TFormula() = default;

double TFormula::Calc(const QString &AFormulaStr) const
{
    if (AFormulaStr.isEmpty())
        throw Error(kInvalidExpression);
    // A sign is accepted only as the very first character, blanks included.
    QString text = AFormulaStr;
    if (text.front() == u'+' || text.front() == u'-')
        text.prepend(u'0');
    return EvaluatePostfix(ToPostfix(text));
}

} // namespace pluvenor
