#include "network/NetworkCalc.h"

#include "common/Error.h"
#include "common/NumberText.h"
#include "hydraulics/Hydraulics.h"
#include "network/NetworkChecks.h"
#include "network/NetworkElevations.h"
#include "network/NetworkTopology.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <map>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {
const QString CRLF = u"\r\n"_s;

QString quoted(const QString &segment)
{
    return u'"' + segment + u'"';
}

// What an Error thrown within a row says; the stop puts "出错：" before it.
QString atSegment(const QString &segment, const QString &description)
{
    return u"管段"_s + quoted(segment) + u'：' + description;
}
} // namespace

std::optional<double> NominalDiameterOfCell(const QString &text, const QString &prefix)
{
    const QString cell = text.trimmed();
    if (cell.startsWith(prefix, Qt::CaseInsensitive))
        if (const auto v = ParseDecimal(cell.mid(prefix.size())))
            return v;
    if (const auto v = ParseDecimal(cell))
        return v;
    // A table written under another prefix of two characters ("dn" of an older file).
    return ParseDecimal(cell.mid(2));
}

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

QString NotListedSizeText(const QString &material, const QString &size)
{
    return u"管材“%1”没有管径“%2”，请选用该管材所列的管径或先初算"_s.arg(material, size);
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
    NetworkRun(NetworkTable &table, NetworkDriver &driver, NetworkUserInterface &ui, CalcPass pass)
        : t(table), drv(driver), m_ui(ui), m_pass(pass), n(table.rowCount())
    { }

    NetworkCalcResult run();

private:
    // A cell that has to be a number: a clear message naming the segment and the column.
    double num(int row, int column) const
    {
        const auto v = ParseDecimal(t.cell(row, column));
        if (!v)
            throw Error(columnError(row, column));
        return *v;
    }
    // A cell the user gave (row dialog or data file), by the rule of IsNetworkInputValue:
    // a negative area or additional flow would quietly lower the flows, an absurd size
    // overflow into "inf".
    double input(int row, int column, int decimals, bool zeroAllowed) const
    {
        const auto v = ParseDecimal(t.cell(row, column));
        if (!v || !IsNetworkInputValue(*v, decimals, zeroAllowed))
            throw Error(columnError(row, column));
        return *v;
    }
    // An empty additional flow is none; any other text has to be a number, as the row
    // dialog writes it.
    double extraFlow(int row) const
    {
        return t.cell(row, ColExtraFlow).trimmed().isEmpty() ? 0 : input(row, ColExtraFlow, 2, true);
    }
    // The length and the slope of a segment: numbers in their range (a length of 0, a slope
    // of 3333‰ from a held key are typing errors, not a line).
    double length(int row) const
    {
        const double v = input(row, ColLength, 2, true);
        if (RoundHalfUp(v, 2) == 0)
            throw Error(outOfRange(row, ColLength, LengthRangeText()));
        return v;
    }
    double slope(int row) const
    {
        const double v = input(row, ColSlope, 2, false);
        if (!IsSlopeInRange(v))
            throw Error(outOfRange(row, ColSlope, SlopeRangeText()));
        return v;
    }
    QString outOfRange(int row, int column, const QString &rule) const
    {
        return atSegment(segment(row),
                         u'[' + NetworkHeadings()[column] + u"]为"_s + t.cell(row, column).trimmed() + u'，' + rule
                             + u"，请检查！"_s);
    }
    QString columnError(int row, int column) const
    {
        return atSegment(segment(row), u'[' + NetworkHeadings()[column] + u"]数值有误，请检查！"_s);
    }
    QString segment(int row) const { return t.cell(row, ColSegment).trimmed(); }
    void set(int row, int column, const QString &text) { t.setCell(row, column, text); }
    // A value written into a cell: division by zero and overflow end the run.
    static double finite(double x, int row, const NetworkRun &self, const QString &what)
    {
        if (!std::isfinite(x))
            throw Error(atSegment(self.segment(row), what));
        return x;
    }

    const TPipeMaterial &material(const QString &name)
    {
        auto it = m_materials.constFind(name);
        if (it == m_materials.constEnd())
            it = m_materials.insert(name, drv.loadPipeMaterial(name));
        return *it;
    }

    NetworkDriver::SegmentIntensity intensity(const SegmentValues &segment);
    bool calcRow(int r);
    // 汇流时间 of a segment others flow into: the longest of their 汇流时间 + 管内时间.
    void concentrationTime(int r);
    void stop(const QString &message) { m_ui.showMessage(NetworkIcon::Error, u"错误"_s, message); }

    NetworkTable &t;
    NetworkDriver &drv;
    NetworkUserInterface &m_ui;
    const CalcPass m_pass;
    const int n;
    // Within one run a material is read once; the next run reads the catalogue again.
    QHash<QString, TPipeMaterial> m_materials;
    NetworkTopology m_topology;
    // What each row's intensity came from, recorded in row order once the run ends (a tree
    // is calculated in another order).
    std::vector<std::optional<SegmentBasis>> m_basis;
    // The intensities of this run by P and t, for drivers whose rain flow follows from them.
    std::map<std::pair<double, double>, NetworkDriver::SegmentIntensity> m_intensities;
};

NetworkCalcResult NetworkRun::run()
{
    if (t.IsNetworkEmpty())
        return NetworkCalcResult::Empty;
    t.beginCalculation(drv.calcSettings());
    NetworkCalcResult result = NetworkCalcResult::Done;
    m_topology = NetworkTopologyOf(t);
    if (m_topology.error.isEmpty())
        m_topology.error = GivenInvertOffSourceError(t, m_topology);
    if (!m_topology.error.isEmpty()) {
        stop(m_topology.error);
        t.notifyChanged();
        return NetworkCalcResult::Stopped;
    }
    m_basis.assign(size_t(n), std::nullopt);
    const std::vector<int> &order = m_topology.order;
    try {
        double totalLength = 0;
        for (int r = 1; r <= n; ++r)
            totalLength += length(r);
        t.totalLength = FormatFixed(totalLength, 2);

        // 转输面积: what flows in, each segment with the area it carries. In a chain row r − 1
        // flows into row r.
        for (int r : order) {
            double carried = 0;
            for (int in : m_topology.incoming[size_t(r - 1)])
                carried += num(in, ColTransferArea) + input(in, ColArea, 4, true);
            set(r, ColTransferArea, FormatFixed(carried, 4));
        }
        double totalArea = 0;
        for (int r = 1; r <= n; ++r)
            if (m_topology.isOutlet(r))
                totalArea += num(r, ColTransferArea) + input(r, ColArea, 4, true);
        t.totalArea = FormatFixed(totalArea, 4);

        QString defaultSlope;
        for (int r = 1; r <= n; ++r) {
            if (!t.cell(r, ColSlope).trimmed().isEmpty())
                continue;
            if (defaultSlope.isNull()) {
                const auto v = ParseDecimal(drv.defaultSlopeText());
                if (!v || !IsNetworkInputValue(RoundHalfUp(*v, 2), 2, false) || !IsSlopeInRange(*v))
                    throw Error(u"[默认坡度(‰)]数值有误，请检查！"_s);
                defaultSlope = FormatSlope(*v);
            }
            set(r, ColSlope, defaultSlope);
        }
        for (int r = 1; r <= n; ++r)
            set(r, ColFall, FormatFixed(slope(r) * num(r, ColLength) / 1000, 3));

        // ψavg = (ψ·F + Σ ψavg_in · (F_in + Ft_in)) / (F + Ft), each carried area as the
        // 4-decimal text it has in the table; a source has its own ψ.
        for (int r : order) {
            const auto &incoming = m_topology.incoming[size_t(r - 1)];
            if (incoming.empty()) {
                set(r, ColAvgRunoff, FormatFixed(input(r, ColRunoff, 3, true), 3));
                continue;
            }
            const double F = num(r, ColArea), Ft = num(r, ColTransferArea);
            const double psi = input(r, ColRunoff, 3, true);
            double carried = 0;
            for (int in : incoming) {
                // A segment without area carries none and has no coefficient ("—").
                const double area = FixedValue(num(in, ColArea) + num(in, ColTransferArea), 4);
                if (area != 0)
                    carried += num(in, ColAvgRunoff) * area;
            }
            // Nothing but additional flows above and in it: no area to weight by. The
            // segment is sized for its additional flow; its coefficient is undefined.
            if (F + Ft == 0) {
                set(r, ColAvgRunoff, NoValueText());
                continue;
            }
            set(r, ColAvgRunoff, FormatFixed((psi * F + carried) / (F + Ft), 3));
        }

        std::optional<ElevationSettings> elevations;
        if (LineHasElevations(t))
            elevations = ElevationSettingsOf(t);

        double t1 = 0;
        if (!drv.readT1(t1))
            result = NetworkCalcResult::Stopped; // the driver's balloon says why
        else {
            drv.record().A_地面集水时间t1 = t1;
            for (int r = 1; r <= n; ++r)
                if (m_topology.isSource(r))
                    set(r, ColConcTime, FormatFixed(t1, 3));
            for (int r : order) {
                concentrationTime(r);
                if (!calcRow(r)) {
                    result = NetworkCalcResult::Stopped;
                    break;
                }
            }
            if (result == NetworkCalcResult::Done && elevations) {
                const NetworkElevations e = ComputeNetworkElevations(
                    t, m_topology, *elevations,
                    MaterialLookupOf([this](const QString &name) { return material(name); }));
                if (!e.error.isEmpty()) {
                    stop(e.error);
                    result = NetworkCalcResult::Stopped;
                } else {
                    ApplyNetworkElevations(t, e);
                }
            }
        }
    } catch (const Error &e) {
        stop(u"出错："_s + e.message());
        result = NetworkCalcResult::Stopped;
    }
    // The rows from the first one not calculated on stand as before.
    for (int r = 1; r <= n && m_basis[size_t(r - 1)]; ++r)
        t.recordSegment(r, *m_basis[size_t(r - 1)]);
    // The design checks of every row that stands as calculated (after a stop, those above it).
    WriteNetworkChecks(t, MaterialLookupOf([this](const QString &name) { return material(name); }));
    t.notifyChanged();
    return result;
}

void NetworkRun::concentrationTime(int r)
{
    const auto &incoming = m_topology.incoming[size_t(r - 1)];
    if (incoming.empty())
        return;
    // Compared as the 3-decimal texts they would be written as; the first of equal ones.
    double longest = 0, longestShown = 0;
    for (size_t k = 0; k < incoming.size(); ++k) {
        const double time = num(incoming[k], ColConcTime) + num(incoming[k], ColFlowTime);
        const double shown = FixedValue(time, 3);
        if (k == 0 || shown > longestShown) {
            longest = time;
            longestShown = shown;
        }
    }
    set(r, ColConcTime, FormatFixed(longest, 3));
}

NetworkDriver::SegmentIntensity NetworkRun::intensity(const SegmentValues &segment)
{
    const std::pair key{segment.returnPeriod, segment.duration};
    if (const auto known = m_intensities.find(key); known != m_intensities.end()) {
        NetworkDriver::SegmentIntensity result = known->second;
        result.rainFlowLps = RainFlowLps(1, segment.runoff, *result.flowIntensityLsha, segment.areaM2);
        // A flow out of range is left to the driver, which says so.
        if (std::isfinite(result.rainFlowLps)) {
            double m3h = 0;
            result.rainFlowM3s = 0;
            ConvertFlowUnits(result.rainFlowLps, result.rainFlowM3s, m3h);
            return result;
        }
    }
    NetworkDriver::SegmentIntensity result = drv.intensityFor(segment);
    if (result.computed && result.flowIntensityLsha)
        m_intensities.emplace(key, result);
    return result;
}

bool NetworkRun::calcRow(int r)
{
    TAllData &d = drv.record();
    const QString materialCell = t.cell(r, ColMaterial).trimmed();
    const int kind = DitchKindOfCell(materialCell);

    d.A_重现期 = input(r, ColRepeatYear, 1, false);
    d.A_降雨历时 = num(r, ColConcTime);
    d.A_汇水面积 = (num(r, ColArea) + num(r, ColTransferArea)) * 10000;
    // Without area the coefficient is undefined; the rain flow is 0 with any, as at a source
    // with no area, which takes its own.
    const bool noCoefficient = t.cell(r, ColAvgRunoff) == NoValueText();
    d.A_综合径流系数 = noCoefficient ? input(r, ColRunoff, 3, true) : num(r, ColAvgRunoff);
    d.A_横管坡度 = num(r, ColSlope);
    d.A_管道数量 = 1;
    d.A_管道材质 = materialCell;
    if (kind != 0) {
        const auto after = [&](const QString &marker, const QString &what, bool zeroAllowed) {
            const auto v = ParseDecimal(TextAfterMarker(materialCell, marker));
            if (!v || !IsNetworkInputValue(*v, 0, zeroAllowed))
                throw Error(atSegment(segment(r), what + u"数值有误，请检查！"_s));
            return *v;
        };
        d.A_明沟粗糙系数 = after(u"n="_s, u"[粗糙系数]"_s, false);
        d.A_明沟宽_m = input(r, ColDiameter, 0, true);
        // The depth only matters to the repeat calculation, where a missing one stops
        // with its own message below. It is kept to the millimetre: the long form an
        // older depth search wrote ("0.956000000000001") reads as 0.956.
        const auto depth = ParseDecimal(TextAfterMarker(t.cell(r, ColInnerOrSection).trimmed(), u"×"_s));
        d.A_明沟水深_m = depth && IsNetworkInputValue(*depth, 3, false) ? RoundHalfUp(*depth, 3) : 0;
        if (kind == 2) {
            d.A_明沟边坡系数 = after(u"m="_s, u"[边坡系数]"_s, true);
            d.A_管道材质 = TrapezoidDitch;
        } else {
            d.A_明沟边坡系数 = 0;
            d.A_管道材质 = RectDitch;
        }
    }

    const NetworkDriver::SegmentIntensity driven
        = intensity({d.A_重现期, d.A_降雨历时, d.A_汇水面积, d.A_综合径流系数});
    if (!driven.computed) {
        if (driven.message.isEmpty())
            return false; // the driver has told the user at its box
        throw Error(atSegment(segment(r), driven.message));
    }
    const double q = driven.intensityLsha;
    set(r, ColIntensity, FormatFixed(q, 2));
    set(r, ColUnitFlow, noCoefficient ? NoValueText() : FormatFixed(num(r, ColAvgRunoff) * q, 2));
    const double extraLps = extraFlow(r);
    // Own area 0 with an additional flow is a valid segment; nothing at all to carry is not.
    const double designLps = driven.rainFlowLps + extraLps;
    if (!(designLps > 0))
        throw Error(
            atSegment(segment(r), u"设计流量Q = %1(L/s)不大于0，请检查输入的数值"_s.arg(GeneralNumberText(designLps))));
    set(r, ColDesignFlow, FormatFixed(designLps, 2));
    // Sized for the design flow as the table shows it (two decimals), so that the capacity
    // it shows (three) is never below it: the check compares the two as shown.
    const double shownLps = RoundHalfUp(designLps, 2);

    const double slope = this->slope(r);
    const double length = this->length(r);
    double v = 0, capacityLps = 0;
    if (kind == 0) {
        const TPipeMaterial &pipe = material(d.A_管道材质);
        // A name the catalogue does not know would otherwise read as an overflow.
        if (pipe.diameters.isEmpty())
            throw Error(atSegment(segment(r), u"管材“"_s + d.A_管道材质 + u"”没有管径数据，请检查管材！"_s));
        double nominal = 0, used = 0, Q = 0;
        QString prefix;
        bool ok = false;
        if (m_pass == CalcPass::Initial) {
            double targetM3s = 0, targetM3h = 0, lps = std::max(shownLps, designLps);
            ConvertFlowUnits(lps, targetM3s, targetM3h);
            ok = FindMinPipeDiameter(pipe, d.A_按内径计算, targetM3s, 1.0, slope, nominal, used, prefix, v, Q);
        } else {
            const QString diameterText = t.cell(r, ColDiameter).trimmed();
            if (diameterText.isEmpty()) {
                stop(PipeDiameterMissingMessage(segment(r)));
                return false;
            }
            const auto parsed = NominalDiameterOfCell(diameterText, pipe.prefix);
            if (!parsed)
                throw Error(atSegment(segment(r), u"管径“"_s + diameterText + u"”数值有误，请检查！"_s));
            nominal = *parsed;
            // A size the material does not list is no overflow: say which size.
            if (std::none_of(pipe.diameters.begin(), pipe.diameters.end(),
                             [&](const QString &d) { return ParseDecimal(d) == nominal; }))
                throw Error(atSegment(segment(r), NotListedSizeText(d.A_管道材质, diameterText)));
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
            throw Error(atSegment(segment(r), u"流速为0，无法计算管内时间"_s));
        set(r, ColFlowTime, FormatFixed(finite(length / v / 60, r, *this, u"管内时间无法计算"_s), 3));
        set(r, ColDiameter, prefix + GeneralNumberText(nominal));
        set(r, ColInnerOrSection, GeneralNumberText(used));
    } else {
        const double I = slope / 1000;
        if (m_pass == CalcPass::Initial) {
            double h = 0, QLps = 0;
            if (!DitchDepthForFlow(std::max(shownLps, designLps), d.A_明沟宽_m, d.A_明沟粗糙系数, I, d.A_明沟边坡系数,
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
                throw Error(atSegment(segment(r), u"明沟过水能力无法计算，请检查沟宽、粗糙系数和坡度"_s));
            d.A_明沟流速_ms = v;
            d.A_明沟最大流量_m3s = Q;
            d.A_明沟最大流量_ls = 0;
            d.A_明沟最大流量_m3h = 0;
            ConvertFlowUnits(d.A_明沟最大流量_ls, d.A_明沟最大流量_m3s, d.A_明沟最大流量_m3h);
            capacityLps = d.A_明沟最大流量_ls;
        }
        if (v == 0)
            throw Error(atSegment(segment(r), u"流速为0，无法计算管内时间"_s));
        set(r, ColFlowTime, FormatFixed(finite(length / v / 60, r, *this, u"管内时间无法计算"_s), 3));
        set(r, ColInnerOrSection, GeneralNumberText(d.A_明沟宽_m) + u"×"_s + GeneralNumberText(d.A_明沟水深_m));
    }
    set(r, ColVelocity, FormatFixed(v, 2));
    set(r, ColCapacity, FormatFixed(capacityLps, 3));
    m_basis[size_t(r - 1)] = driven.basis;
    return true;
}

} // namespace

NetworkCalcResult CalcDetailNetwork(NetworkTable &table, NetworkDriver &driver, NetworkUserInterface &ui, CalcPass pass)
{
    driver.record().A_是复算 = pass == CalcPass::Repeat;
    return NetworkRun(table, driver, ui, pass).run();
}

} // namespace pluvenor
