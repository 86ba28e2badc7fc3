#include "common/NumberText.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <string_view>
#include <system_error>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

// Powers of ten up to 1e22 are exact doubles, as pow gives them.
constexpr double ExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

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
    // A whole number of up to 15 digits is its integer text (a diameter, most counts).
    if (std::fabs(x) < 1e15 && x == std::trunc(x))
        return QString::number(static_cast<qint64>(x));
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
    // The table saves the call on every cell the sewer line writes.
    const double scale = d >= 0 && d <= 22 ? ExactPowersOfTen[d] : std::pow(10.0, d);
    const double y = x * scale;
    double t = std::trunc(y);
    if (y - t >= 0.5)
        t += 1;
    return t / scale;
}

QString FormatFixed(double x, int d)
{
    const double r = RoundHalfUp(x, d);
    if (d >= 0 && d <= 6 && std::fabs(r) < 1e9) {
        // r is k/10^d correctly rounded for a whole k (|k| < 10^15): r·10^d rounds back to k,
        // and the decimal of r to d places, as to_chars would write it, is k/10^d itself,
        // the error of r staying far below half a unit of the last place.
        const long long k = std::llround(r * ExactPowersOfTen[d]);
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, k < 0 ? -k : k).ptr;
        const int count = int(end - digits);
        const int whole = std::max(count - d, 1);         // digits before the point
        const int length = (k < 0) + whole + (d > 0) + d; // "-", digits, ".", decimals
        QString text(length, Qt::Uninitialized);
        char16_t *out = reinterpret_cast<char16_t *>(text.data());
        if (k < 0)
            *out++ = u'-';
        // The digits of k with zeros in front up to d + 1 of them, the point before the last d.
        const int padded = whole + d;
        for (int i = 0; i < padded; ++i) {
            if (i == whole)
                *out++ = u'.';
            const int from = i - (padded - count);
            *out++ = from < 0 ? u'0' : char16_t(digits[from]);
        }
        return text;
    }
    // Up to 309 digits before the point (DBL_MAX), d after; "." whatever the locale. The
    // usual few decimals are written on the stack: the table writes thousands of cells.
    const size_t size = size_t(std::max(d, 0)) + 320;
    char shortBuf[400];
    std::vector<char> longBuf;
    char *buf = shortBuf;
    if (size > sizeof shortBuf) {
        longBuf.resize(size);
        buf = longBuf.data();
    }
    const auto written = std::to_chars(buf, buf + size, r, std::chars_format::fixed, std::max(d, 0));
    QString s = QString::fromLatin1(buf, written.ec == std::errc() ? qsizetype(written.ptr - buf) : 0);
    if (s.startsWith(u'-') && s.mid(1).remove(u'0').remove(u'.').isEmpty())
        s.remove(0, 1); // no "-0.00"
    return s;
}

double FixedValue(double x, int d)
{
    // RoundHalfUp gives k/10^d correctly rounded for a whole k; the text FormatFixed writes
    // of it is k/10^d exactly, which reads back as the same double while the error of the
    // division stays far below half a unit of the last decimal (|x| well under 2^52/10^d).
    // "-0.00" is written "0.00".
    if (d >= 0 && d <= 6 && std::fabs(x) < 1e9) {
        const double r = RoundHalfUp(x, d);
        return r == 0 ? 0.0 : r;
    }
    const auto value = ParseDecimal(FormatFixed(x, d));
    return value ? *value : std::numeric_limits<double>::quiet_NaN();
}

std::optional<double> ParseDecimal(const QString &text)
{
    const QString t = text.trimmed();
    int i = 0;
    const int n = int(t.size());
    if (i < n && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    // The digits as a whole number m and the count of decimals: the value is m/10^decimals
    // (m wraps round past 19 digits, where it is not used).
    int mantissaDigits = 0, decimals = 0;
    unsigned long long m = 0;
    while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
        m = m * 10 + (t[i].unicode() - u'0');
        ++i;
        ++mantissaDigits;
    }
    if (i < n && t[i] == u'.') {
        ++i;
        while (i < n && t[i].unicode() >= '0' && t[i].unicode() <= '9') {
            m = m * 10 + (t[i].unicode() - u'0');
            ++i;
            ++mantissaDigits;
            ++decimals;
        }
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    const bool exponent = i < n && (t[i] == u'e' || t[i] == u'E');
    if (exponent) {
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
    // A plain decimal of at most 15 digits without an exponent is m/10^k with m and 10^k
    // exact doubles: one division rounds it correctly, the value from_chars gives.
    if (mantissaDigits <= 15 && !exponent) {
        const double value = double(m) / ExactPowersOfTen[decimals];
        return t[0] == u'-' ? -value : value;
    }
    // std::from_chars reads "." whatever the locale (strtod follows LC_NUMERIC); it takes
    // no "+" and leaves the value alone out of range.
    // Every character is ASCII by now; a short number (a cell, a box) is copied without
    // an allocation, the table reads thousands of them.
    char shortText[64];
    QByteArray longText;
    const char *latin = shortText;
    if (n <= qsizetype(sizeof shortText)) {
        for (int k = 0; k < n; ++k)
            shortText[k] = char(t[k].unicode());
    } else {
        longText = t.toLatin1();
        latin = longText.constData();
    }
    const bool negative = latin[0] == '-';
    const size_t skip = latin[0] == '+' ? 1 : 0;
    const std::string_view number(latin + skip, size_t(n) - skip);
    double v = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
    if (ec == std::errc::result_out_of_range)
        return UnderflowsToZero(number) ? std::optional<double>(negative ? -0.0 : 0.0) : std::nullopt;
    if (ec != std::errc() || end != number.data() + number.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace pluvenor
