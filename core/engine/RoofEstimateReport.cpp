/*
 * Writes the sizing part of the calculation report and the short report of a tabulated intensity.
 * WriteRoofEstimateReport first sizes the riser, the horizontal or outlet pipe, the suspended pipe
 * or the ditch, and stores the results in the record. It then checks that every value it will
 * print is finite. Last, it appends the parameter block, the flow lines and one section per sized
 * element. Columns line up because each text is padded with spaces to a pixel width measured by
 * the caller's width function.
 */
#include "engine/RoofEstimateReport.h"

#include "checks/EstimateChecks.h"
#include "common/Error.h"
#include "common/NumberText.h"
#include "database/FormulaDatabase.h"
#include "hydraulics/Hydraulics.h"
#include "hydraulics/PipeCatalogue.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {
const QString CRLF = u"\r\n"_s;

// Unrounded number text, used for the user's own inputs, which the report shows as entered.
QString g(double x)
{
    return GeneralNumberText(x);
}

// The report's "%g" of a rounded value.
QString r(double x, int decimals)
{
    // Rounds half up first, so that 2.345 with two decimals prints as 2.35 rather than any longer
    // binary expansion.
    return GeneralNumberText(RoundHalfUp(x, decimals));
}
// The estimate's pipe or ditch as the design checks see it.
EstimateCheckInput EstimateCheckOf(const TAllData &d, const PipeCatalogue &catalogue)
{
    // Copies either the ditch fields or the pipe fields, depending on the material, so the checks
    // see only the element that was sized.
    EstimateCheckInput in;
    in.ditch = IsDitch(d.A_管道材质);
    in.flowLps = d.A_雨水流量_ls;
    if (in.ditch) {
        in.capacityLps = d.A_明沟最大流量_ls;
        in.velocity = d.A_明沟流速_ms;
        in.ditchWidth = d.A_明沟宽_m;
        in.ditchDepth = d.A_明沟水深_m;
    } else {
        in.material = catalogue.LoadPipeMaterial(d.A_管道材质);
        in.capacityLps = d.A_横管排水能力_ls;
        in.velocity = d.A_横管流速_ms;
        in.nominalD = d.A_横管管径;
        in.slopePermille = d.A_横管坡度;
    }
    return in;
}
} // namespace

void RequireReportable(std::initializer_list<double> values)
{
    // The value is rounded as the report will round it. NaN and infinity fail, and so does a
    // finite value whose rounding overflows.
    for (double x : values)
        if (!std::isfinite(RoundHalfUp(x, 3)))
            throw Error(OutOfRangeMessage());
}

void RequirePositiveIntensity(double q)
{
    // Written as !(q > 0) so that NaN is refused too; a plain q <= 0 test would let NaN through.
    if (!(q > 0))
        throw Error(u"暴雨强度q = %1(L/S.ha)不大于0：请检查重现期P和降雨历时t是否在公式的适用范围内"_s.arg(r(q, 3)));
}

QFont MainWindowFont()
{
    QFont font;
    font.setFamilies({u"Microsoft YaHei"_s, u"微软雅黑"_s, u"WenQuanYi Micro Hei"_s, u"Noto Sans CJK SC"_s,
                      u"Source Han Sans SC"_s});
    font.setPixelSize(12); // 9 pt at 96 dpi
    return font;
}

int MainWindowTextWidth(const QString &text)
{
    if (!QGuiApplication::instance())
        return int(text.size()) * 12; // no font system: a fixed advance keeps columns aligned
    // Built once, on the first call made after the application exists, then reused for every later
    // measurement.
    static const QFontMetrics metrics(MainWindowFont());
    return metrics.horizontalAdvance(text);
}

QString PadToWidth(const QString &text, int width, QChar fill, const TextWidthFunction &textWidth)
{
    QString s = text;
    // Bounded: a zero-width fill character must not loop for ever.
    for (int i = 0; i < 1000 && textWidth(s) < width; ++i)
        s += fill;
    return s;
}

void WriteRoofEstimateReport(TAllData &d, QString &report, int mode, FormulaDatabase &db,
                             const PipeCatalogue &catalogue, const TextWidthFunction &textWidth)
{
    // Ditch or pipe is decided by the material name alone; mode 3 can size either.
    const bool ditch = IsDitch(d.A_管道材质);
    // Modes 1 and 2 are roof drainage: only they size a riser and print its section.
    const bool roof = mode == 1 || mode == 2;

    // Riser, from the tabulated capacities of the material's class. The class comes from the
    // merged catalogue, so a user section that overrides a table material counts here too.
    if (roof) {
        const TPipeMaterial material = catalogue.LoadPipeMaterial(d.A_管道材质);
        // The riser table is searched with the flow as its two-decimal text reads back, so the
        // lookup uses a rounded value rather than the raw double.
        const double threshold = FormatDecimals(d.A_雨水流量_ls, 2, true).toDouble();
        // A material with no pipe type skips the database and counts as having no riser row.
        const auto riser = material.pipeType.isEmpty() ? std::nullopt : db.riserRow(material.pipeType, threshold);
        if (riser) {
            d.A_立管管径 = riser->pre + riser->diameter;
            d.A_立管排水能力_ls = riser->flow;
        } else {
            // The empty diameter is what the riser section later tests to print the too-much line
            // instead of a size.
            d.A_立管管径.clear();
            d.A_立管排水能力_ls = 0;
        }
    }

    if (!ditch) {
        // Fullness 1.0: the smallest diameter of the material that carries the per-pipe flow at
        // the given slope. The status is false when even the largest diameter does not.
        d.A_横管状态 = catalogue.FindMinPipeDiameter(d.A_管道材质, d.A_按内径计算, d.A_雨水流量_m3s, 1.0, d.A_横管坡度,
                                                     d.A_横管管径, d.A_横管计算管径, d.A_横管管径前缀, d.A_横管流速_ms,
                                                     d.A_横管排水能力_m3s);
        if (d.A_横管状态) {
            // Zeroing the L/s and m³/h fields leaves the m³/s capacity as the only value set
            // before the conversion fills the others.
            d.A_横管排水能力_ls = 0;
            d.A_横管排水能力_m3h = 0;
            ConvertFlowUnits(d.A_横管排水能力_ls, d.A_横管排水能力_m3s, d.A_横管排水能力_m3h);
        }
    } else {
        // The slope box is in per mille and the ditch takes a ratio: 5‰ becomes 0.005.
        d.A_横管状态 = DitchDepthForFlow(d.A_雨水流量_ls, d.A_明沟宽_m, d.A_明沟粗糙系数, d.A_横管坡度 / 1000,
                                         d.A_明沟边坡系数, d.A_明沟水深_m, d.A_明沟流速_ms, d.A_明沟最大流量_ls);
    }

    if (mode == 2) {
        // The suspended pipe is sized the same way but at fullness 0.8, with its own slope.
        d.A_悬吊管状态 = catalogue.FindMinPipeDiameter(d.A_管道材质, d.A_按内径计算, d.A_雨水流量_m3s, 0.8,
                                                       d.A_悬吊管坡度, d.A_悬吊管管径, d.A_悬吊管计算管径,
                                                       d.A_悬吊管管径前缀, d.A_悬吊管流速_ms, d.A_悬吊管排水能力_m3s);
        if (d.A_悬吊管状态) {
            d.A_悬吊管排水能力_ls = 0;
            d.A_悬吊管排水能力_m3h = 0;
            ConvertFlowUnits(d.A_悬吊管排水能力_ls, d.A_悬吊管排水能力_m3s, d.A_悬吊管排水能力_m3h);
        }
    }

    // Every value the text shows must print as a number: a roughness near zero or a huge
    // width overflows the hydraulics long before the text is written.
    if (roof)
        RequireReportable({d.A_立管排水能力_ls});
    // Only the values of elements that were sized are checked; a failed element prints text, not
    // numbers.
    if (d.A_横管状态 && !ditch)
        RequireReportable({d.A_横管管径, d.A_横管排水能力_ls, d.A_横管流速_ms});
    if (d.A_横管状态 && ditch)
        RequireReportable({d.A_明沟水深_m, d.A_明沟最大流量_ls, d.A_明沟流速_ms});
    if (!d.A_横管状态 && ditch) {
        // The depth search ends without a depth both when the flow is too large and when a
        // step overflows (a roughness near zero): only the first is a result to report.
        for (double depth : {0.001, 1000.0}) {
            double A, chi, R, v, Q;
            // A false result at either probe depth is an overflow, not too much flow. If both
            // probes give a flow, the search failed on the flow alone, and the report goes on to
            // the too-much line.
            if (!DitchFlowAtDepth(d.A_明沟宽_m, depth, d.A_明沟粗糙系数, d.A_横管坡度 / 1000, d.A_明沟边坡系数, A, chi,
                                  R, v, Q))
                throw Error(OutOfRangeMessage());
        }
    }
    if (mode == 2 && d.A_悬吊管状态)
        RequireReportable({d.A_悬吊管管径, d.A_悬吊管排水能力_ls, d.A_悬吊管流速_ms});

    // Parameter block.
    if (!ditch) {
        // The pipe block lists the inner-diameter choice and the correction factor k. The ditch
        // block lists width and roughness instead and never prints k.
        report
            += u"其中：\r\n        重现期 P = %1年            降雨历时 t = %2分钟\r\n        汇水面积 F = %3m2    综合径流系数ψ = %4 \r\n        坡度 = %5‰          管道数量 n = %6\r\n        按内径计算 = %7\r\n        管道材质 = %8\r\n        流量校正系数 k = %9\r\n"_s
                   .arg(g(d.A_重现期), g(d.A_降雨历时), g(d.A_汇水面积), g(d.A_综合径流系数), g(d.A_横管坡度),
                        g(d.A_管道数量), d.A_按内径计算 ? u"是"_s : u"否"_s, d.A_管道材质, g(d.A_流量校正系数));
        // In mode 2, the suspended pipe's slope is shown after the other parameters.
        if (mode == 2)
            report += u"      悬吊管坡度 = %1‰"_s.arg(g(d.A_悬吊管坡度)) + CRLF;
    } else {
        report
            += u"其中：\r\n        重现期 P = %1年                  降雨历时 t = %2分钟\r\n        汇水面积 F = %3m2          综合径流系数ψ = %4 \r\n        明沟坡度 = %5‰                明沟数量 n = %6\r\n        管道材质 = %7          明沟宽度 = %8m\r\n"_s
                   .arg(g(d.A_重现期), g(d.A_降雨历时), g(d.A_汇水面积), g(d.A_综合径流系数), g(d.A_横管坡度),
                        g(d.A_管道数量), d.A_管道材质, g(d.A_明沟宽_m));
        // A rectangular ditch prints no side slope; the run sets its slope to 0.
        if (d.A_管道材质 == RectDitch)
            report += u"        粗糙系数 = %1"_s.arg(g(d.A_明沟粗糙系数));
        else
            report
                += u"        粗糙系数 = %1              边坡系数 = %2"_s.arg(g(d.A_明沟粗糙系数), g(d.A_明沟边坡系数));
        report += CRLF;
    }
    report += CRLF + u"[流量计算]"_s + CRLF;

    // Flow lines.
    report
        += u"        暴雨强度 q = %1(L/S.ha) = %2(mm/H)"_s.arg(r(d.A_暴雨强度_LSha, 3), r(d.A_暴雨强度_MmH, 0)) + CRLF;
    report += u"      总雨水流量Q = K*ψ*q*F/10000"_s + CRLF;
    report += u"      = %1*%2*%3*%4/10000"_s.arg(g(d.A_流量校正系数), g(d.A_综合径流系数), r(d.A_暴雨强度_LSha, 3),
                                                 g(d.A_汇水面积))
        + u" = %1(L/s)"_s.arg(r(d.A_总雨水流量_ls, 2)) + CRLF;
    // The per-pipe flow line divides the total by the pipe count, e.g. 30.00/3 = 10.00 L/s.
    report += u"      单雨水管(沟)流量 = Q/n"_s + u" = %1/%2"_s.arg(r(d.A_总雨水流量_ls, 2), g(d.A_管道数量))
        + u" = %1(L/s)"_s.arg(r(d.A_雨水流量_ls, 2)) + CRLF + CRLF;

    // Appended after each failure line, so every element that fails gives the same advice and ends
    // its section with a blank line.
    const QString tooMuch = u"  × 请增加管道数量或减少汇水面积"_s + CRLF + CRLF;
    if (mode == 2) {
        report += u"[悬吊管计算(充满度0.8)]"_s + CRLF;
        if (d.A_悬吊管状态) {
            // Each segment is padded to 145 px on its own, so the second column starts at 145 px
            // or more and the third at about 290 px or more.
            report
                += PadToWidth(u"  最小管径 = %1%2"_s.arg(d.A_悬吊管管径前缀, g(d.A_悬吊管管径)), 145, u' ', textWidth)
                + PadToWidth(u"排水能力 = %1(L/s)"_s.arg(r(d.A_悬吊管排水能力_ls, 2)), 145, u' ', textWidth)
                + u"流速 = %1(m/s)"_s.arg(r(d.A_悬吊管流速_ms, 2)) + CRLF + CRLF;
        } else {
            report += u"  × 雨水流量超出该管材最大管径排水能力！"_s + CRLF + tooMuch;
        }
    }
    if (roof) {
        report += u"[立管计算]"_s + CRLF;
        // A blank riser diameter means no riser row matched the flow.
        if (!d.A_立管管径.trimmed().isEmpty()) {
            report += PadToWidth(u"  最小管径 = %1"_s.arg(d.A_立管管径), 145, u' ', textWidth)
                + u"排水能力 = %1(L/s)"_s.arg(r(d.A_立管排水能力_ls, 2)) + CRLF + CRLF;
        } else {
            report += u"  × 雨水流量超出立管最大管径排水能力！！"_s + CRLF + tooMuch;
        }
    }
    // Only the heading differs between roof outlet, estimate pipe and ditch; the body below
    // depends only on status and ditch.
    if (roof)
        report += u"[排出管计算(充满度1.0)]"_s;
    else
        report += ditch ? u"[明沟计算]"_s : u"[管道计算(充满度1.0)]"_s;
    report += CRLF;
    if (!d.A_横管状态) {
        report += u"  × 雨水流量超出该管材最大管径排水能力！！"_s + CRLF + tooMuch;
    } else if (!ditch) {
        report += PadToWidth(u"  最小管径 = %1%2"_s.arg(d.A_横管管径前缀, g(d.A_横管管径)), 145, u' ', textWidth)
            + PadToWidth(u"排水能力 = %1(L/s)"_s.arg(r(d.A_横管排水能力_ls, 2)), 145, u' ', textWidth)
            + u"流速 = %1(m/s)"_s.arg(r(d.A_横管流速_ms, 2)) + CRLF + CRLF;
    } else {
        // The ditch section puts depth and capacity on one line and the velocity on the next,
        // unlike the three pipe columns.
        report += PadToWidth(u"    明沟水深 = %1(m)"_s.arg(r(d.A_明沟水深_m, 3)), 145, u' ', textWidth)
            + PadToWidth(u"    排水能力 = %1(L/s)"_s.arg(r(d.A_明沟最大流量_ls, 2)), 145, u' ', textWidth) + CRLF
            + u"    流速 = %1(m/s)"_s.arg(r(d.A_明沟流速_ms, 2)) + CRLF + CRLF;
    }
    // The design checks run for mode 3 only, and only when the pipe or ditch was sized.
    if (mode == 3 && d.A_横管状态)
        report += EstimateCheckReport(EstimateCheckOf(d, catalogue));
}

void WriteLookupFlowReport(const TAllData &d, QString &report, double q, const TextWidthFunction &textWidth)
{
    // Rounding q before the product makes the flow use exactly the q that is printed, e.g.
    // 123.4567 becomes 123.457.
    const double q3 = RoundHalfUp(q, 3);
    const double flow = d.A_流量校正系数 * d.A_综合径流系数 * q3 * d.A_汇水面积 / 10000;
    // The unrounded q is checked along with the flow, so an overflowing table value is refused
    // before any line is written.
    RequireReportable({q, flow});
    report += u"其中："_s + CRLF;
    // These two-column lines align at 220 px, wider than the 145 px of the sizing sections.
    report += PadToWidth(u"      重现期         P = %1年"_s.arg(g(d.A_重现期)), 220, u' ', textWidth)
        + u"  降雨历时 t = %1分钟"_s.arg(g(d.A_降雨历时)) + CRLF;
    report += PadToWidth(u"      流量校正系数k = %1"_s.arg(g(d.A_流量校正系数)), 220, u' ', textWidth)
        + u"汇水面积 F = %1m2 "_s.arg(g(d.A_汇水面积)) + CRLF;
    report += u"      综合径流系数ψ = %1 "_s.arg(g(d.A_综合径流系数)) + CRLF;
    report += u"计算 ： "_s + CRLF;
    report += u"      暴雨强度q = %1(L/S.ha)"_s.arg(g(q3)) + CRLF;
    report += u"      雨水流量Q = K*ψ*q*F/10000"_s + CRLF;
    report
        += u"      =%1*%2*%3*%4/10000"_s.arg(g(d.A_流量校正系数), g(d.A_综合径流系数), g(q3), g(d.A_汇水面积)) + CRLF;
    report += u"      =%1(L/s)"_s.arg(r(flow, 2)) + CRLF;
}

} // namespace pluvenor
