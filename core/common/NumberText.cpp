#include "common/NumberText.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <string_view>
#include <system_error>
#include <vector>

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
    // std::to_chars writes "." whatever the locale (printf follows LC_NUMERIC): the same
    // digits as "%.*e" in the C locale, "d.ddddde[+-]xx".
    char buf[64];
    const auto written
        = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, significant - 1);
    const std::string_view text(buf, written.ec == std::errc() ? size_t(written.ptr - buf) : 0);
    const size_t e = std::min(text.find('e'), text.size());
    for (const char c : text.substr(0, e))
        if (c != '.')
            d.digits.push_back(c);
    if (d.digits.empty())
        d.digits = "0";
    if (e + 1 < text.size()) {
        const size_t start = e + 1 + (text[e + 1] == '+' ? 1 : 0); // from_chars takes no "+"
        std::from_chars(text.data() + start, text.data() + text.size(), d.exponent);
    }
    while (d.digits.size() > 1 && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits == "0")
        d.exponent = 0;
    return d;
}

// For a decimal number text out of the range of double: whether it is too small (read as
// zero, as strtod does) rather than too large. The decimal exponent of its first non-zero
// digit decides: only the sign matters at these magnitudes.
bool UnderflowsToZero(std::string_view t)
{
    if (!t.empty() && (t[0] == '-' || t[0] == '+'))
        t.remove_prefix(1);
    long long lead = LLONG_MIN; // decimal exponent of the first non-zero digit
    long long integerDigits = 0;
    size_t i = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
        if (lead == LLONG_MIN && t[i] != '0')
            lead = 0;
        if (lead != LLONG_MIN)
            ++integerDigits;
    }
    if (lead != LLONG_MIN)
        lead = integerDigits - 1;
    if (i < t.size() && t[i] == '.') {
        ++i;
        for (long long position = 1; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++position)
            if (lead == LLONG_MIN && t[i] != '0')
                lead = -position;
    }
    if (lead == LLONG_MIN)
        return true; // all zeros
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        const bool negativeExponent = i < t.size() && t[i] == '-';
        if (i < t.size() && (t[i] == '-' || t[i] == '+'))
            ++i;
        long long exponent = 0;
        const auto [end, ec] = std::from_chars(t.data() + i, t.data() + t.size(), exponent);
        if (ec == std::errc::result_out_of_range || exponent > 1'000'000'000'000LL)
            return negativeExponent; // beyond any count of digits
        return (negativeExponent ? lead - exponent : lead + exponent) < 0;
    }
    return lead < 0;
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
    // Up to 309 digits before the point (DBL_MAX), d after; "." whatever the locale.
    std::vector<char> buf(size_t(std::max(d, 0)) + 320);
    const auto written
        = std::to_chars(buf.data(), buf.data() + buf.size(), r, std::chars_format::fixed, std::max(d, 0));
    QString s = QString::fromLatin1(buf.data(), written.ec == std::errc() ? qsizetype(written.ptr - buf.data()) : 0);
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
    // std::from_chars reads "." whatever the locale (strtod follows LC_NUMERIC); it takes
    // no "+" and leaves the value alone out of range.
    const QByteArray latin = t.toLatin1();
    const bool negative = latin.startsWith('-');
    const std::string_view number(latin.constData() + (latin.startsWith('+') ? 1 : 0),
                                  size_t(latin.size()) - (latin.startsWith('+') ? 1 : 0));
    double v = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
    if (ec == std::errc::result_out_of_range)
        return UnderflowsToZero(number) ? std::optional<double>(negative ? -0.0 : 0.0) : std::nullopt;
    if (ec != std::errc() || end != number.data() + number.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace pluvenor
