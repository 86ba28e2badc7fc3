#include "storm/ChicagoStorm.h"

#include "common/Error.h"
#include "common/Messages.h"
#include "common/NumberText.h"
#include "common/TextCodec.h"
#include "engine/InputRules.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

// Depth of the part of the storm that lies within x minutes of the peak on one side; ratio is
// r before the peak and 1 − r after it. At the peak itself the depth is 0 (also when b = 0).
double SideDepth(const ChicagoFormula &f, double x, double ratio)
{
    if (x <= 0)
        return 0;
    return f.A * x / std::pow(x / ratio + f.b, f.n);
}

// The depth i·t = A·t/(t + b)^n of a formula with n > 1 grows only up to t = b/(n − 1) and
// falls after it; a storm longer than that would rain less in total than a shorter one.
QString FallingDepthMessage(const ChicagoFormula &f, double duration)
{
    const double longest = f.b > 0 ? std::floor(f.b / (f.n - 1) * 10) / 10 : 0;
    QString text = u"所用暴雨强度公式的n=%1大于1，累计雨量A·t/(t+b)^n在历时超过b/(n−1)=%2min后随历时减少，"
                   "不能生成降雨历时T=%3min的芝加哥雨型"_s.arg(GeneralNumberText(f.n), GeneralNumberText(longest),
                                                               GeneralNumberText(duration));
    if (longest >= 1)
        text += u"，请把降雨历时T减至%1min以内"_s.arg(GeneralNumberText(longest));
    return text;
}

} // namespace

double ChicagoCumulativeDepth(const ChicagoFormula &formula, const ChicagoInputs &inputs, double s)
{
    const double r = inputs.peak;
    const double peakTime = r * inputs.duration;
    const double beforePeak = SideDepth(formula, peakTime, r);
    if (s <= peakTime)
        return beforePeak - SideDepth(formula, peakTime - s, r);
    return beforePeak + SideDepth(formula, s - peakTime, 1 - r);
}

ChicagoStorm MakeChicagoStorm(const ChicagoFormula &formula, const ChicagoInputs &inputs)
{
    if (!(formula.b >= 0))
        throw Error(u"芝加哥雨型要求公式的b不小于0（b = %1）"_s.arg(GeneralNumberText(formula.b)));
    const double blocks = inputs.duration / inputs.step;
    if (!(blocks >= 0.5 && blocks <= MaxChicagoBlocks) || !(inputs.peak > 0 && inputs.peak < 1))
        throw Error(u"设计雨型的降雨历时、时间步长或雨峰系数有误"_s);
    const int count = int(std::lround(blocks));
    ChicagoStorm storm;
    storm.blocks.reserve(size_t(count));
    double previous = 0;
    for (int k = 0; k < count; ++k) {
        // The last block ends at T itself, not at count·Δt with its rounding.
        const double end = k + 1 == count ? inputs.duration : (k + 1) * inputs.step;
        const double cumulative = ChicagoCumulativeDepth(formula, inputs, end);
        const double depth = cumulative - previous;
        if (std::isfinite(cumulative) && depth < 0 && formula.n > 1)
            throw Error(FallingDepthMessage(formula, inputs.duration));
        if (!std::isfinite(cumulative) || !(depth >= 0))
            throw Error(OutOfRangeMessage());
        storm.blocks.push_back({k * inputs.step, depth / inputs.step * 60, cumulative});
        previous = cumulative;
    }
    storm.totalMm = previous;
    if (!(storm.totalMm > 0))
        throw Error(u"设计雨型的总雨量不是正数，请检查暴雨强度公式"_s);
    return storm;
}

QString ChicagoStormText(const ChicagoStorm &storm, QChar separator)
{
    QString text;
    for (const RainBlock &b : storm.blocks)
        text += GeneralNumberText(b.start) + separator + FormatFixed(b.intensityMmH, 3) + separator
            + FormatFixed(b.cumulativeMm, 3) + u'\n';
    text += u"总雨量mm"_s + separator + FormatFixed(storm.totalMm, 3) + u'\n';
    return text;
}

QByteArray ChicagoStormCsv(const ChicagoStorm &storm)
{
    const QString text
        = u"时间min,雨强mm/h,累计雨量mm\r\n"_s + ChicagoStormText(storm, u',').replace(u"\n"_s, u"\r\n"_s);
    return encodeText(text, TextEncoding::Utf8Bom);
}

ChicagoBoxTexts ChicagoStartBoxes()
{
    return {u"3"_s, u"180"_s, u"5"_s, u"0.4"_s};
}

QString ChicagoBoxLabelP()
{
    return u"[重现期P]"_s;
}
QString ChicagoBoxLabelDuration()
{
    return u"[降雨历时T]"_s;
}
QString ChicagoBoxLabelStep()
{
    return u"[时间步长Δt]"_s;
}
QString ChicagoBoxLabelPeak()
{
    return u"[雨峰系数r]"_s;
}

namespace {

// A number box: digits and the point only, and a number.
std::optional<double> ReadBox(const QString &text)
{
    if (!IsNumberBoxText(text))
        return std::nullopt;
    const std::optional<double> v = ParseDecimal(text);
    if (!v || !std::isfinite(*v))
        return std::nullopt;
    return v;
}

} // namespace

QString ReadChicagoBoxes(const ChicagoBoxTexts &texts, double &P, ChicagoInputs &inputs)
{
    const std::optional<double> p = ReadBox(texts.P);
    if (!p || *p <= 0)
        return InvalidInputText(ChicagoBoxLabelP());
    const std::optional<double> duration = ReadBox(texts.duration);
    if (!duration)
        return InvalidInputText(ChicagoBoxLabelDuration());
    if (*duration < 1 || *duration > 2880)
        return u"出错："_s + ChicagoBoxLabelDuration() + u"应在1～2880分钟之间，请检查！"_s;
    const std::optional<double> step = ReadBox(texts.step);
    if (!step || *step <= 0)
        return InvalidInputText(ChicagoBoxLabelStep());
    // A step divides the duration when the quotient is a whole number up to the rounding of
    // decimal fractions (180/0.1).
    const double blocks = *duration / *step;
    const double whole = std::round(blocks);
    if (whole < 1 || std::abs(blocks - whole) > 1e-9 * whole)
        return u"出错："_s + ChicagoBoxLabelStep() + u"应能整除降雨历时T，请检查！"_s;
    if (whole > MaxChicagoBlocks)
        return u"出错："_s + ChicagoBoxLabelStep() + u"过小，降雨历时最多分为%1段，请检查！"_s.arg(MaxChicagoBlocks);
    const std::optional<double> peak = ReadBox(texts.peak);
    if (!peak)
        return InvalidInputText(ChicagoBoxLabelPeak());
    if (*peak <= 0 || *peak >= 1)
        return u"出错："_s + ChicagoBoxLabelPeak() + u"应大于0且小于1，请检查！"_s;
    P = *p;
    inputs = {*duration, *step, *peak};
    return QString();
}

} // namespace pluvenor
