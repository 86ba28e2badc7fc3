#include "common/NumberText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

// Decimal digits of |x| rounded to `significant` digits: digits without a point and the
// decimal exponent of the first digit (x = 0.d1d2d3… · 10^(exponent+1)).
struct Decimal {
    bool negative = false;
    std::string digits; // never empty; "0" for zero
    int exponent = 0;
};

Decimal toDecimal(double x, int significant)
{
    Decimal d;
    d.negative = std::signbit(x) && x != 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", significant - 1, std::fabs(x));
    // buf = "d.ddddde[+-]xx"
    const char *p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p != '.')
            d.digits.push_back(*p);
    d.exponent = *p ? std::atoi(p + 1) : 0;
    while (d.digits.size() > 1 && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits == "0")
        d.exponent = 0;
    return d;
}

QString fixedText(const Decimal &d)
{
    std::string s;
    if (d.exponent < 0) {
        s = "0." + std::string(size_t(-d.exponent - 1), '0') + d.digits;
    } else {
        std::string intPart = d.digits.substr(0, std::min(d.digits.size(), size_t(d.exponent + 1)));
        if (intPart.size() < size_t(d.exponent + 1))
            intPart.append(size_t(d.exponent + 1) - intPart.size(), '0');
        s = intPart;
        if (d.digits.size() > size_t(d.exponent + 1))
            s += "." + d.digits.substr(size_t(d.exponent + 1));
    }
    if (d.negative && s != "0")
        s.insert(s.begin(), '-');
    return QString::fromLatin1(s.c_str());
}

} // namespace

QString GeneralNumberText(double x)
{
    if (std::isnan(x))
        return u"NAN"_s;
    if (std::isinf(x))
        return x > 0 ? u"INF"_s : u"-INF"_s;
    const Decimal d = toDecimal(x, 15);
    if (d.digits == "0")
        return u"0"_s;
    if (std::fabs(x) >= 0.00001 && d.exponent < 15)
        return fixedText(d);
    std::string s = d.digits.substr(0, 1);
    if (d.digits.size() > 1)
        s += "." + d.digits.substr(1);
    s += "E" + std::to_string(d.exponent);
    if (d.negative)
        s.insert(s.begin(), '-');
    return QString::fromLatin1(s.c_str());
}

QString PlainDecimalText(double x)
{
    if (!std::isfinite(x))
        return GeneralNumberText(x);
    return fixedText(toDecimal(x, 15));
}

QString FormatDecimals(double x, int decimals, bool keepTrailingZeros)
{
    if (!std::isfinite(x))
        return GeneralNumberText(x);
    Decimal d = toDecimal(x, 15);
    QString result;
    // Round half away from zero at the last decimal, on the decimal digits.
    const int keep = d.exponent + 1 + decimals; // digits before the point + decimals
    if (keep < 0) {
        d.digits = "0";
        d.exponent = 0;
    } else if (size_t(keep) < d.digits.size()) {
        const bool up = d.digits[size_t(keep)] >= '5';
        d.digits.resize(size_t(keep));
        if (up) {
            int i = keep - 1;
            while (i >= 0 && d.digits[size_t(i)] == '9') {
                d.digits[size_t(i)] = '0';
                --i;
            }
            if (i < 0) {
                d.digits.insert(d.digits.begin(), '1');
                ++d.exponent;
            } else {
                ++d.digits[size_t(i)];
            }
        }
        if (d.digits.empty()) {
            d.digits = "0";
            d.exponent = 0;
        }
        while (d.digits.size() > 1 && d.digits.back() == '0')
            d.digits.pop_back();
    }
    if (d.digits == "0") {
        d.negative = false;
        d.exponent = 0;
    }
    result = fixedText(d);
    if (keepTrailingZeros && decimals > 0) {
        int have = result.contains(u'.') ? int(result.size() - result.indexOf(u'.') - 1) : -1;
        if (have < 0) {
            result += u'.';
            have = 0;
        }
        result += QString(decimals - have, u'0');
    }
    return result;
}

QString FormatCoefficient(double x)
{
    return FormatDecimals(x, 5, false);
}

double RoundHalfUp(double x, int d)
{
    const double scale = std::pow(10.0, d);
    const double y = x * scale;
    double t = std::trunc(y);
    if (y - t >= 0.5)
        t += 1;
    return t / scale;
}

QString FormatFixed(double x, int d)
{
    const double r = RoundHalfUp(x, d);
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", d, r);
    QString s = QString::fromLatin1(buf);
    if (s.startsWith(u'-') && s.mid(1).remove(u'0').remove(u'.').isEmpty())
        s.remove(0, 1); // no "-0.00"
    return s;
}

std::optional<double> ParseDecimal(const QString &text)
{
    const QString t = text.trimmed();
    int i = 0;
    const int n = int(t.size());
    if (i < n && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    int mantissaDigits = 0;
    while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
        ++i;
        ++mantissaDigits;
    }
    if (i < n && t[i] == u'.') {
        ++i;
        while (i < n && t[i].unicode() >= '0' && t[i].unicode() <= '9') {
            ++i;
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            ++i;
        int expDigits = 0;
        while (i < n && t[i].unicode() >= '0' && t[i].unicode() <= '9') {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    const QByteArray latin = t.toLatin1();
    const double v = std::strtod(latin.constData(), nullptr);
    if (!std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace pluvenor
