#include "formula/TFormulaObject.h"

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

bool IsAsciiDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

// Coefficient tests ignore surrounding blanks; the texts themselves are used as stored.
bool Is(const QString &coefficient, QStringView value)
{
    return coefficient.trimmed() == value;
}

// A "(" right after a digit is a product the evaluator would not see: 9.58(1+…) → 9.58*(1+…).
void InsertProductBeforeBracketAfterDigit(QString &text)
{
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text.at(i) == u'(' && IsAsciiDigit(text.at(i - 1))) {
            text.insert(i, u'*');
            ++i;
        }
    }
}

// After the logarithms have become brackets, "0.846lgP" reads 0.846(10gP) and "(…)lgP"
// reads (…)(10gP); the evaluator would drop the factor in front silently. Every "(" that
// follows a number or a ")" (blanks between them included, as the evaluator skips blanks)
// gets its "*".
void InsertRemainingProducts(QString &text)
{
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text.at(i) != u'(')
            continue;
        qsizetype j = i - 1;
        while (j > 0 && text.at(j) == u' ')
            --j;
        const QChar before = text.at(j);
        if (IsAsciiDigit(before) || before == u'.' || before == u')') {
            text.insert(i, u'*');
            ++i;
        }
    }
}

// "lg(P" becomes "10g(P"; written straight after a number ("0.5lg(P+1)") it would fuse
// with that number into "0.510g(P+1)", so it gets its "*" in that place.
void ReplaceBracketedLg(QString &text)
{
    static const QString pattern = u"lg(*P"_s;
    qsizetype at = 0;
    while ((at = text.indexOf(pattern, at, Qt::CaseInsensitive)) >= 0) {
        qsizetype j = at - 1;
        while (j >= 0 && text.at(j) == u' ')
            --j;
        const bool product = j >= 0 && (IsAsciiDigit(text.at(j)) || text.at(j) == u'.' || text.at(j) == u')');
        const QString replacement = product ? u"*10g(P"_s : u"10g(P"_s;
        text.replace(at, pattern.size(), replacement);
        at += replacement.size();
    }
}

// Turns the calculation text into one the evaluator reads once P and t are numbers: the
// logarithms become its operator g (base 10 or e) and implicit products get their "*".
QString NormaliseCalculationText(QString text)
{
    InsertProductBeforeBracketAfterDigit(text);
    text.replace(u'p', u"*p"_s);
    text.replace(u'P', u"*p"_s);
    text.replace(u"lg*P"_s, u"(10gP)"_s, Qt::CaseInsensitive);
    ReplaceBracketedLg(text);
    text.replace(u"ln*P"_s, u"(egP)"_s, Qt::CaseInsensitive);
    InsertRemainingProducts(text);
    return text;
}

} // namespace

FormulaPanelTexts BuildFormulaTexts(TFormulaObject &formula)
{
    namespace Bits = FormulaTypeBits;
    const int type = formula.Formula_Type;
    const QString &a1 = formula.a1;
    const QString &c = formula.c;
    const QString &a1c = formula.a1c;
    const QString &b = formula.b;
    const QString &n = formula.n;

    FormulaPanelTexts panel;
    const QString prefix = (type & Bits::ResultI) ? u"i="_s : (type & Bits::ResultQ) ? u"q="_s : QString();
    const QString log = (type & Bits::LogLg) ? u"lg"_s : (type & Bits::LogLn) ? u"ln"_s : QString();

    QString display = prefix;
    QString calc;

    if (Is(a1, u"@")) {
        // Free-form: numerator in c, denominator in a1c, no exponent of its own.
        panel.top = c;
        panel.bottom = a1c;
        if (Is(a1c, u"1")) {
            display += c;
            calc += u'(' + c + u')';
        } else {
            display += c + u'/' + a1c;
            calc += u'(' + c + u")/("_s + a1c + u')';
        }
    } else if (type & Bits::Style2) {
        // (A1 + A1C·log P)/(t + b)^n; the sign of b is written as stored, after "+".
        panel.bottom = u"(t+"_s + b + u')';
        panel.exponent = n;
        if (!Is(a1c, u"0")) {
            panel.top = a1 + u'+' + a1c + log + u'P';
            display += u'(' + a1 + u'+' + a1c + log + u"P)/(t+"_s + b + u")^"_s + n;
            calc += u'(' + a1 + u'+' + a1c + u'*' + log + u"P)/(t+"_s + b + u")^("_s + n + u')';
        } else {
            panel.top = a1;
            display += u'(' + a1 + u")/(t+"_s + b + u")^"_s + n;
            calc += u'(' + a1 + u")/(t+"_s + b + u")^("_s + n + u')';
        }
    } else if (type & Bits::Style1) {
        // A1·(1 + C·log P)/(t + b)^n; a b stored with its own sign needs no "+".
        const QString trimmedB = b.trimmed();
        const QString sign = (trimmedB.startsWith(u'+') || trimmedB.startsWith(u'-')) ? QString() : u"+"_s;
        const QString tb = sign + b;
        panel.bottom = u"(t"_s + tb + u')';
        panel.exponent = n;
        if (!Is(c, u"0")) {
            panel.top = a1 + u"(1+"_s + c + log + u"P)"_s;
            display += a1 + u"(1+"_s + c + log + u"P)/(t"_s + tb + u")^"_s + n;
            calc = a1 + u"*(1+"_s + c + u'*' + log + u"P)/(t"_s + tb + u")^("_s + n + u')';
        } else {
            panel.top = a1;
            display += a1 + u"/(t"_s + tb + u")^"_s + n;
            calc = a1 + u"/(t"_s + tb + u")^("_s + n + u')';
        }
    }

    const int unitField = type & Bits::UnitMask;
    const QString unit = unitField == Bits::UnitMmH ? u"(mm/h)"_s
        : unitField == Bits::UnitMmMin              ? u"(mm/min)"_s
        : unitField == Bits::UnitLsha               ? u"(L/s.ha)"_s
                                                    : QString();
    display += u' ' + unit;

    panel.left = prefix;
    panel.right = unit;
    formula.A_显示公式 = display;
    formula.A_计算公式 = NormaliseCalculationText(calc);
    return panel;
}

} // namespace pluvenor
