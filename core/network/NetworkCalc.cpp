#include "network/NetworkCalc.h"

#include "common/Error.h"
#include "common/NumberText.h"
#include "hydraulics/Hydraulics.h"

#include <QHash>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {
const QString CRLF = u"\r\n"_s;

QString quoted(const QString &segment)
{
    return u'"' + segment + u'"';
}
} // namespace

QString PipeDiameterMissingMessage(const QString &segment)
{
    return u"在管段"_s + quoted(segment) + u"发现错误管径数据，请检查或先初算"_s;
}

QString DitchDepthMissingMessage(const QString &segment)
{
    return u"在管段"_s + quoted(segment) + u"发现错误有效水深，请检查或先初算"_s;
}

QString PipeOverflowMessage(const QString &segment)
{
    return u"管段"_s + quoted(segment) + u"流量超出了所选管材的管径上限，"_s + CRLF + u"请增加坡度或者更换管材！"_s;
}

QString DitchTooDeepMessage(const QString &segment)
{
    return u"管段"_s + quoted(segment) + u"有效水深将超过1000米，"_s + CRLF + u"请增加沟宽或者更换管材！"_s;
}

namespace {

// One run over the table. Every number is parsed from the cell at the moment it is
// needed, so later steps see the rounded texts earlier steps wrote.
class NetworkRun {
public:
    NetworkRun(NetworkTable &table, NetworkDriver &driver, NetworkUserInterface &ui)
        : t(table), drv(driver), m_ui(ui), n(table.rowCount())
    {
    }

    NetworkCalcResult run();

private:
    // A cell that has to be a number: a clear message naming the segment and the column.
    double num(int row, int column) const
    {
        const auto v = ParseDecimal(t.cell(row, column));
        if (!v)
            throw Error(u"管段"_s + quoted(segment(row)) + u"的["_s + NetworkHeadings()[column]
                        + u"]数值有误，请检查！"_s);
        return *v;
    }
    QString segment(int row) const { return t.cell(row, ColSegment).trimmed(); }
    void set(int row, int column, const QString &text) { t.setCell(row, column, text); }
    // A value written into a cell: division by zero and overflow end the run.
    static double finite(double x, int row, const NetworkRun &self, const QString &what)
    {
        if (!std::isfinite(x))
            throw Error(u"管段"_s + quoted(self.segment(row)) + what);
        return x;
    }

    const TPipeMaterial &material(const QString &name)
    {
        auto it = m_materials.constFind(name);
        if (it == m_materials.constEnd())
            it = m_materials.insert(name, drv.loadPipeMaterial(name));
        return *it;
    }

    bool calcRow(int r);
    void stop(const QString &message) { m_ui.showMessage(NetworkIcon::Error, u"错误"_s, message); }

    NetworkTable &t;
    NetworkDriver &drv;
    NetworkUserInterface &m_ui;
    const int n;
    // Within one run a material is read once; the next run reads the catalogue again.
    QHash<QString, TPipeMaterial> m_materials;
};

NetworkCalcResult NetworkRun::run()
{
    if (t.IsNetworkEmpty())
        return NetworkCalcResult::Empty;
    t.beginCalculation(drv.calcSettings());
    NetworkCalcResult result = NetworkCalcResult::Done;
    try {
        double totalLength = 0;
        for (int r = 1; r <= n; ++r)
            totalLength += num(r, ColLength);
        t.totalLength = FormatFixed(totalLength, 2);

        set(1, ColTransferArea, FormatFixed(0, 4));
        for (int r = 2; r <= n; ++r)
            set(r, ColTransferArea, FormatFixed(num(r - 1, ColTransferArea) + num(r - 1, ColArea), 4));
        t.totalArea = FormatFixed(num(n, ColTransferArea) + num(n, ColArea), 4);

        QString defaultSlope;
        for (int r = 1; r <= n; ++r) {
            if (!t.cell(r, ColSlope).trimmed().isEmpty())
                continue;
            if (defaultSlope.isNull()) {
                const auto v = ParseDecimal(drv.defaultSlopeText());
                if (!v)
                    throw Error(u"[默认坡度(‰)]数值有误，请检查！"_s);
                defaultSlope = FormatFixed(*v, 1);
            }
            set(r, ColSlope, defaultSlope);
        }
        for (int r = 1; r <= n; ++r)
            set(r, ColFall, FormatFixed(num(r, ColSlope) * num(r, ColLength) / 1000, 3));

        set(1, ColAvgRunoff, FormatFixed(num(1, ColRunoff), 3));
        for (int r = 2; r <= n; ++r) {
            const double F = num(r, ColArea), Ft = num(r, ColTransferArea);
            const double psi = num(r, ColRunoff), psiPrev = num(r - 1, ColAvgRunoff);
            if (F + Ft == 0)
                throw Error(u"管段"_s + quoted(segment(r)) + u"的本段面积与转输面积之和为0，无法求平均径流系数"_s);
            set(r, ColAvgRunoff, FormatFixed((psi * F + psiPrev * Ft) / (F + Ft), 3));
        }

        double t1 = 0;
        if (!drv.readT1(t1))
            result = NetworkCalcResult::Stopped; // the driver's balloon says why
        else {
            drv.record().A_地面集水时间t1 = t1;
            set(1, ColConcTime, FormatFixed(t1, 3));
            for (int r = 1; r <= n; ++r) {
                if (!calcRow(r)) {
                    result = NetworkCalcResult::Stopped;
                    break;
                }
            }
        }
    } catch (const Error &e) {
        stop(u"出错："_s + e.message());
        result = NetworkCalcResult::Stopped;
    }
    t.notifyChanged();
    return result;
}

bool NetworkRun::calcRow(int r)
{
    TAllData &d = drv.record();
    const QString materialCell = t.cell(r, ColMaterial).trimmed();
    const int kind = DitchKindOfCell(materialCell);

    d.A_重现期 = num(r, ColRepeatYear);
    d.A_降雨历时 = num(r, ColConcTime);
    d.A_汇水面积 = (num(r, ColArea) + num(r, ColTransferArea)) * 10000;
    d.A_综合径流系数 = num(r, ColAvgRunoff);
    d.A_横管坡度 = num(r, ColSlope);
    d.A_管道数量 = 1;
    d.A_管道材质 = materialCell;
    if (kind != 0) {
        const auto after = [&](const QString &marker, const QString &what) {
            const auto v = ParseDecimal(TextAfterMarker(materialCell, marker));
            if (!v)
                throw Error(u"管段"_s + quoted(segment(r)) + u"的"_s + what + u"数值有误，请检查！"_s);
            return *v;
        };
        d.A_明沟粗糙系数 = after(u"n="_s, u"[粗糙系数]"_s);
        d.A_明沟宽_m = num(r, ColDiameter);
        // The depth only matters to the repeat calculation, where a missing one stops
        // with its own message below.
        d.A_明沟水深_m = ParseDecimal(TextAfterMarker(t.cell(r, ColInnerOrSection).trimmed(), u"×"_s)).value_or(0);
        if (kind == 2) {
            d.A_明沟边坡系数 = after(u"m="_s, u"[边坡系数]"_s);
            d.A_管道材质 = TrapezoidDitch;
        } else {
            d.A_明沟边坡系数 = 0;
            d.A_管道材质 = RectDitch;
        }
    }

    const NetworkDriver::RunResult driven = drv.runDriver();
    if (!driven.computed) {
        if (!driven.message.isEmpty())
            stop(u"管段"_s + quoted(segment(r)) + driven.message);
        return false;
    }
    const double q = d.A_暴雨强度_LSha;
    set(r, ColIntensity, FormatFixed(q, 2));
    set(r, ColUnitFlow, FormatFixed(num(r, ColAvgRunoff) * q, 2));
    const double extraLps = ParseDecimal(t.cell(r, ColExtraFlow)).value_or(0);
    set(r, ColDesignFlow, FormatFixed(d.A_总雨水流量_ls + extraLps, 2));

    const double slope = num(r, ColSlope);
    const double length = num(r, ColLength);
    double v = 0, capacityLps = 0;
    if (kind == 0) {
        const TPipeMaterial &pipe = material(d.A_管道材质);
        // A name the catalogue does not know would otherwise read as an overflow.
        if (pipe.diameters.isEmpty())
            throw Error(u"管段"_s + quoted(segment(r)) + u"的管材“"_s + d.A_管道材质 + u"”没有管径数据，请检查管材！"_s);
        double nominal = 0, used = 0, Q = 0;
        QString prefix;
        bool ok = false;
        if (!d.A_是复算) {
            double extraM3s = 0, extraM3h = 0, lps = extraLps;
            ConvertFlowUnits(lps, extraM3s, extraM3h);
            ok = FindMinPipeDiameter(pipe, d.A_按内径计算, d.A_总雨水流量_m3s + extraM3s, 1.0, slope,
                                     nominal, used, prefix, v, Q);
        } else {
            const QString diameterText = t.cell(r, ColDiameter).trimmed();
            if (diameterText.isEmpty()) {
                stop(PipeDiameterMissingMessage(segment(r)));
                return false;
            }
            // The first two characters are the prefix ("dn", "DN").
            const auto parsed = ParseDecimal(diameterText.mid(2));
            if (!parsed)
                throw Error(u"管段"_s + quoted(segment(r)) + u"的管径“"_s + diameterText + u"”数值有误，请检查！"_s);
            nominal = *parsed;
            ok = PipeCapacityOfDiameter(pipe, d.A_按内径计算, nominal, 1.0, slope, used, prefix, v, Q);
        }
        d.A_横管状态 = ok;
        if (!ok) {
            stop(PipeOverflowMessage(segment(r)));
            return false;
        }
        d.A_横管管径 = nominal;
        d.A_横管计算管径 = used;
        d.A_横管管径前缀 = prefix;
        d.A_横管流速_ms = v;
        d.A_横管排水能力_m3s = Q;
        d.A_横管排水能力_ls = 0;
        d.A_横管排水能力_m3h = 0;
        ConvertFlowUnits(d.A_横管排水能力_ls, d.A_横管排水能力_m3s, d.A_横管排水能力_m3h);
        capacityLps = d.A_横管排水能力_ls;
        if (v == 0)
            throw Error(u"管段"_s + quoted(segment(r)) + u"的流速为0，无法计算管内时间"_s);
        set(r, ColFlowTime, FormatFixed(finite(length / v / 60, r, *this, u"的管内时间无法计算"_s), 3));
        set(r, ColDiameter, prefix + GeneralNumberText(nominal));
        set(r, ColInnerOrSection, GeneralNumberText(used));
    } else {
        const double I = slope / 1000;
        if (!d.A_是复算) {
            double h = 0, QLps = 0;
            if (!DitchDepthForFlow(d.A_总雨水流量_ls + extraLps, d.A_明沟宽_m, d.A_明沟粗糙系数, I, d.A_明沟边坡系数,
                                   h, v, QLps)) {
                stop(DitchTooDeepMessage(segment(r)));
                return false;
            }
            d.A_明沟水深_m = h;
            d.A_明沟流速_ms = v;
            d.A_明沟最大流量_ls = QLps;
            capacityLps = QLps;
        } else {
            if (d.A_明沟水深_m == 0) {
                stop(DitchDepthMissingMessage(segment(r)));
                return false;
            }
            double A = 0, chi = 0, R = 0, Q = 0;
            if (!DitchFlowAtDepth(d.A_明沟宽_m, d.A_明沟水深_m, d.A_明沟粗糙系数, I, d.A_明沟边坡系数, A, chi, R, v, Q))
                throw Error(u"管段"_s + quoted(segment(r)) + u"的明沟过水能力无法计算，请检查沟宽、粗糙系数和坡度"_s);
            d.A_明沟流速_ms = v;
            d.A_明沟最大流量_m3s = Q;
            d.A_明沟最大流量_ls = 0;
            d.A_明沟最大流量_m3h = 0;
            ConvertFlowUnits(d.A_明沟最大流量_ls, d.A_明沟最大流量_m3s, d.A_明沟最大流量_m3h);
            capacityLps = d.A_明沟最大流量_ls;
        }
        if (v == 0)
            throw Error(u"管段"_s + quoted(segment(r)) + u"的流速为0，无法计算管内时间"_s);
        set(r, ColFlowTime, FormatFixed(finite(length / v / 60, r, *this, u"的管内时间无法计算"_s), 3));
        set(r, ColInnerOrSection, GeneralNumberText(d.A_明沟宽_m) + u"×"_s + GeneralNumberText(d.A_明沟水深_m));
    }
    if (r < n)
        set(r + 1, ColConcTime, FormatFixed(num(r, ColConcTime) + num(r, ColFlowTime), 3));
    set(r, ColVelocity, FormatFixed(v, 2));
    set(r, ColCapacity, FormatFixed(capacityLps, 3));
    t.recordSegment(r, driven.basis);
    return true;
}

} // namespace

NetworkCalcResult CalcDetailNetwork(NetworkTable &table, NetworkDriver &driver, NetworkUserInterface &ui)
{
    return NetworkRun(table, driver, ui).run();
}

} // namespace pluvenor
