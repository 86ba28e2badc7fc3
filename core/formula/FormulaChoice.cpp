/*
 * Holds the stateless pieces of the formula choice: testing a formula's "|"-separated P/T
 * conditions, reading a condition's P, writing P and t into formula texts, evaluating coefficient
 * expressions, interpolating between two formulas, naming list positions in Chinese and converting
 * intensity units. Every unreadable number in a condition goes through RequireDecimal and throws
 * Error.
 */
#include "formula/FormulaChoice.h"

#include "common/Error.h"
#include "common/NumberText.h"
#include "formula/TFormula.h"

#include <QStringList>
#include <cmath>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

// An unknown operator gives false, so a part that carries one never holds.
bool compare(QChar op, double value, double number)
{
    switch (op.unicode()) {
    case u'=':
        return value == number;
    case u'>':
        return value > number;
    case u'≥':
        return value >= number;
    case u'<':
        return value < number;
    case u'≤':
        return value <= number;
    default:
        return false;
    }
}

bool isOperator(QChar c)
{
    return c == u'=' || c == u'>' || c == u'≥' || c == u'<' || c == u'≤';
}

} // namespace

double RequireDecimal(const QString &text)
{
    const auto value = ParseDecimal(text);
    if (!value)
        throw Error(u"“%1”不是有效的数值"_s.arg(text));
    return *value;
}

double ConditionNumber(const QString &condition)
{
    for (const QString &raw : condition.split(u'|')) {
        const QString part = raw.trimmed();
        if (part.size() >= 2 && part[0].toUpper() == u'P' && part[1] == u'=')
            return RequireDecimal(part.mid(2));
    }
    // Without a "P=" part the number is read from the third character on, so "P≥10" also gives 10.
    return RequireDecimal(condition.mid(2));
}

bool DurationHolds(const QString &condition, double t)
{
    for (const QString &raw : condition.split(u'|')) {
        const QString part = raw.trimmed().toUpper();
        // The number is read only for a part shaped T plus an operator; one failing part decides,
        // e.g. "T≥1|T≤180" with t=200 fails at the second.
        if (part.size() >= 2 && part[0] == u'T' && isOperator(part[1])
            && !compare(part[1], t, RequireDecimal(part.mid(2))))
            return false;
    }
    return true;
}

bool ConditionHolds(const QString &condition, double P, double t)
{
    if (condition.isEmpty())
        return true;
    const QStringList parts = condition.split(u'|');
    int holding = 0;
    for (const QString &raw : parts) {
        const QString part = raw.trimmed().toUpper();
        // A skipped part still counts in parts.size(), so a condition with a blank or
        // operator-less part never holds.
        if (part.size() < 2 || !isOperator(part[1]))
            continue;
        if (part[0] == u'P') {
            if (compare(part[1], P, RequireDecimal(part.mid(2))))
                ++holding;
        } else if (part[0] == u'T') {
            if (compare(part[1], t, RequireDecimal(part.mid(2))))
                ++holding;
        }
    }
    // E.g. "P=5|T≥1" at P=5, t=10: both parts hold, so 2 == 2.
    return holding == parts.size();
}

QString SubstitutePT(const QString &text, double P, double t)
{
    QString s = text;
    const QString tText = PlainDecimalText(t);
    const QString pText = PlainDecimalText(P);
    s.replace(u"T"_s, tText).replace(u"t"_s, tText);
    s.replace(u"P"_s, pText).replace(u"p"_s, pText);
    return s;
}

QString EvaluateCoefficient(const QString &expression, double P, double t)
{
    QString s = expression.toUpper();
    // Upper-casing first lets "lg" and "ln" match. "11.9+8.5LGP" at P=5 becomes "11.9+8.5*10g5",
    // and g binds tighter than *, giving 8.5·lg 5.
    s.replace(u"LN"_s, u"*eg"_s).replace(u"LG"_s, u"*10g"_s);
    s.replace(u"P"_s, PlainDecimalText(P));
    s.replace(u"T"_s, PlainDecimalText(t));
    return FormatCoefficient(TFormula().Calc(s));
}

QString LinearInterpolate(double P1, double P2, double P, double V1, double V2)
{
    // Equal periods would divide by zero in the slope.
    if (P1 == P2)
        throw Error(u"插值计算出错：两个公式的重现期相同"_s);
    // E.g. P1=2, P2=5, P=3, V1=10, V2=16 gives 10+6/3·1=12.
    const double value = V1 + (V2 - V1) / (P2 - P1) * (P - P1);
    if (!std::isfinite(value))
        throw Error(OutOfRangeMessage());
    return FormatCoefficient(value);
}

QString ChineseNumeral(int n)
{
    static const QString digits = u"一二三四五六七八九十"_s;
    if (n >= 1 && n <= 10)
        return digits.mid(n - 1, 1);
    // 11–19 write 十 plus the unit digit: 15 → 十五.
    if (n > 10 && n < 20)
        return u"十"_s + digits.mid(n % 10 - 1, 1);
    // 20–99 write tens digit and 十, then any unit digit: 20 → 二十, 35 → 三十五.
    if (n >= 20 && n <= 99) {
        QString s = digits.mid(n / 10 - 1, 1) + u"十"_s;
        if (n % 10)
            s += digits.mid(n % 10 - 1, 1);
        return s;
    }
    return QString::number(n); // no city has a hundred formulas
}

void ConvertIntensityUnits(double &q, double &iMin, double &iH)
{
    // Only the first non-zero value is converted: q=100 gives 0.6 mm/min and 36 mm/h. When all
    // three are 0, nothing changes.
    if (q != 0) {
        iMin = q / 10000 * 60;
        iH = iMin * 60;
    } else if (iMin != 0) {
        q = iMin / 60 * 10000;
        iH = iMin * 60;
    } else if (iH != 0) {
        q = iH / 60 / 60 * 10000;
        iMin = iH / 60;
    }
}

} // namespace pluvenor
