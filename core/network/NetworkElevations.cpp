/*
 * Computes the invert, depth and drop cells of a sized line from its table cells and topology, and
 * writes them back. ComputeNetworkElevations reads every row into a Segment, refusing with a
 * message that names the row at the first unusable cell. It then checks that each manhole has one
 * ground elevation and walks the topology's order, taking each start invert from the ground, the
 * given invert and the end inverts of the rows flowing in. Every value is rounded to the
 * millimetre before later steps use it. ApplyNetworkElevations copies the result into columns 24
 * to 28.
 */
#include "network/NetworkElevations.h"

#include "common/Error.h"
#include "common/NumberText.h"
#include "network/NetworkCalc.h"

#include <QHash>
#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {
QString segmentName(const NetworkTable &t, int row)
{
    return u"管段\""_s + t.cell(row, ColSegment).trimmed() + u'"';
}

// An elevation or a depth as the table keeps it: to the millimetre, halves away from zero
// as FormatElevation writes it; the value its text reads back as, without the text.
double millimetres(double metres)
{
    const double mm = metres < 0 ? -RoundHalfUp(-metres, 3) : RoundHalfUp(metres, 3);
    // Rounding a small negative value such as −0.0004 gives −0.0; comparing equal to zero turns it
    // into plain 0.0.
    return mm == 0 ? 0.0 : mm;
}

NetworkElevations refused(const QString &message)
{
    NetworkElevations e;
    e.error = u"出错："_s + message;
    return e;
}
} // namespace

QString DropManholeMark()
{
    return u"跌水井"_s;
}

QString DropText(double drop)
{
    const QString text = FormatElevation(drop);
    // The mark is decided on the value the text reads back as, so a drop of 1.0004 writes as 1.000
    // and gets no mark.
    return *ParseDecimal(text) > DropManholeThreshold ? text + u' ' + DropManholeMark() : text;
}

std::optional<double> DropOfCell(const QString &cell)
{
    // The number before the first blank ("1.720 跌水井").
    const qsizetype blank = cell.indexOf(u' ');
    // A cell without a blank is read whole; "1.720 跌水井" gives 1.720.
    return ParseDecimal(blank < 0 ? cell : cell.left(blank));
}

ElevationSettings ElevationSettingsOf(const NetworkTable &table)
{
    ElevationSettings s;
    // An empty box keeps the default cover or leaves startInvert unset, and is not an error.
    if (!table.minCover.trimmed().isEmpty()) {
        const auto v = MinCoverOfText(table.minCover);
        if (!v)
            throw Error(MinCoverInvalidText());
        s.minCover = *v;
    }
    if (!table.startInvert.trimmed().isEmpty()) {
        const auto v = ElevationOfText(table.startInvert);
        if (!v)
            throw Error(StartInvertInvalidText());
        s.startInvert = *v;
    }
    return s;
}

bool LineHasElevations(const NetworkTable &table)
{
    // This stops at the first row that has either ground cell filled.
    for (int r = 1; r <= table.rowCount(); ++r)
        if (!table.cell(r, ColGroundStart).trimmed().isEmpty() || !table.cell(r, ColGroundEnd).trimmed().isEmpty())
            return true;
    return false;
}

std::optional<double> PipeOuterDiameterOfRow(const NetworkTable &table, int row, const MaterialLookup &materials)
{
    const QString name = table.cell(row, ColMaterial).trimmed();
    if (DitchKindOfCell(name) != 0)
        return std::nullopt;
    const auto used = ParseDecimal(table.cell(row, ColInnerOrSection).trimmed());
    if (!used || !IsNetworkInputValue(*used, 0, false))
        return std::nullopt;
    // The outer diameter is used only when every step succeeds (lookup given, material known, size
    // read, OuterDiameter found); otherwise the diameter used stands in.
    if (materials)
        if (const std::optional<TPipeMaterial> material = materials(name))
            if (const auto nominal = NominalDiameterOfCell(table.cell(row, ColDiameter).trimmed(), material->prefix))
                if (const auto outer = OuterDiameter(*material, SizeIndex(*material, *nominal)))
                    return *outer;
    return *used;
}

NetworkElevations ComputeNetworkElevations(const NetworkTable &table, const NetworkTopology &topology,
                                           const ElevationSettings &settings, const MaterialLookup &materials)
{
    if (!topology.error.isEmpty())
        return refused(topology.error.mid(3));
    const int n = table.rowCount();
    struct Segment {
        double groundStart = 0, groundEnd = 0, fall = 0;
        double joinDepth = 0;  // D: the diameter used, or a ditch's effective depth (m)
        double coverDepth = 0; // what the cover rule lies over: D plus the cover, a ditch's depth
        bool ditch = false;
        std::optional<double> given;
    };
    std::vector<Segment> seg(static_cast<size_t>(n));
    int firstSource = 0;
    // Each material read once: a line may have thousands of rows of a few materials.
    QHash<QString, std::optional<TPipeMaterial>> known;
    // The memo stores misses as well as hits, so an unknown material is asked for once. It
    // captures `known` by reference and is used only inside this call.
    const MaterialLookup memo = !materials ? MaterialLookup() : [&](const QString &name) {
        auto it = known.find(name);
        if (it == known.end())
            it = known.insert(name, materials(name));
        return *it;
    };
    for (int r = 1; r <= n; ++r) {
        Segment &s = seg[size_t(r - 1)];
        // A row with either ground cell empty or unreadable refuses the whole line.
        for (const auto &[column, into] :
             {std::pair{ColGroundStart, &s.groundStart}, std::pair{ColGroundEnd, &s.groundEnd}}) {
            const QString text = table.cell(r, column).trimmed();
            if (text.isEmpty())
                return refused(
                    u"%1没有填写%2；管线中有一个管段填写地面标高时，每个管段都要填写起点和终点地面标高。"_s.arg(
                        segmentName(table, r), NetworkHeadings()[column]));
            const auto v = ElevationOfText(text);
            if (!v)
                return refused(u"%1：[%2]数值有误，请检查！"_s.arg(segmentName(table, r), NetworkHeadings()[column]));
            *into = *v;
        }
        const auto fall = ParseDecimal(table.cell(r, ColFall));
        // The fall is written by 初算, so a missing or non-finite value asks for that calculation
        // first.
        if (!fall || !std::isfinite(*fall))
            return refused(u"%1：[%2]数值有误，请先初算！"_s.arg(segmentName(table, r), NetworkHeadings()[ColFall]));
        s.fall = *fall;
        const QString section = table.cell(r, ColInnerOrSection).trimmed();
        s.ditch = DitchKindOfCell(table.cell(r, ColMaterial)) != 0;
        if (s.ditch) {
            // A ditch's effective depth is the part of the section text after "×".
            const auto depth = ParseDecimal(TextAfterMarker(section, u"×"_s));
            if (!depth || !IsNetworkInputValue(*depth, 3, false))
                return refused(u"%1没有有效水深，请先初算！"_s.arg(segmentName(table, r)));
            s.joinDepth = *depth;
            const auto total = ParseDecimal(table.cell(r, ColDitchTotalDepth));
            // An invalid or missing total depth falls back to the effective depth.
            s.coverDepth = total && IsNetworkInputValue(*total, 3, false) ? *total : *depth;
        } else {
            const auto used = ParseDecimal(section);
            if (!used || !IsNetworkInputValue(*used, 0, false))
                return refused(u"%1没有计算管径，请先初算！"_s.arg(segmentName(table, r)));
            s.joinDepth = *used / 1000;
            // The cover term in metres: an outer diameter of 960 mm with a cover of 0.7 gives
            // 1.66.
            s.coverDepth = *PipeOuterDiameterOfRow(table, r, memo) / 1000 + settings.minCover;
        }
        if (topology.isSource(r)) {
            const QString given = table.cell(r, ColGivenInvertStart).trimmed();
            if (!given.isEmpty()) {
                const auto v = ElevationOfText(given);
                if (!v)
                    return refused(u"%1：[%2]数值有误，请检查！"_s.arg(segmentName(table, r),
                                                                       NetworkHeadings()[ColGivenInvertStart]));
                s.given = *v;
            }
            // Only the first source in row order takes startInvert, and only when its own cell is
            // empty; other sources without a given invert have none.
            if (firstSource == 0) {
                firstSource = r;
                if (!s.given)
                    s.given = settings.startInvert;
            }
        }
    }

    // One ground elevation per manhole: named ones by their id, those of a chain between two
    // neighbouring rows.
    const auto sameGround = [](double a, double b) { return millimetres(a) == millimetres(b); };
    // A manhole is the start of at most one row and the end of the rows flowing into that
    // row, or of rows ending at an outlet: comparing along the flow finds any difference
    // without a table of the ids, which is built only to name the first one.
    const auto groundsAgree = [&] {
        QHash<QString, double> outlets;
        for (int r = 1; r <= n; ++r) {
            const Segment &s = seg[size_t(r - 1)];
            // A row with a downstream row must end at that row's start ground. Rows ending at an
            // outlet are compared only with other rows ending at the same manhole id.
            if (const int down = topology.downstream[size_t(r - 1)]; down != 0) {
                if (!sameGround(s.groundEnd, seg[size_t(down - 1)].groundStart))
                    return false;
                continue;
            }
            const QString id = table.cell(r, ColEndManhole).trimmed();
            const auto it = outlets.constFind(id);
            if (it == outlets.constEnd())
                outlets.insert(id, s.groundEnd);
            else if (!sameGround(*it, s.groundEnd))
                return false;
        }
        return true;
    };
    // The slower pass runs only after the quick check has failed. It records the first row giving
    // each id, so the message can name both rows.
    if (topology.named && !groundsAgree()) {
        QHash<QString, std::pair<double, int>> ground; // manhole → (ground, the row that gave it first)
        for (int r = 1; r <= n; ++r) {
            const Segment &s = seg[size_t(r - 1)];
            for (const auto &[column, value] :
                 {std::pair{ColStartManhole, s.groundStart}, std::pair{ColEndManhole, s.groundEnd}}) {
                const QString id = table.cell(r, column).trimmed();
                const auto it = ground.constFind(id);
                if (it == ground.constEnd())
                    ground.insert(id, {value, r});
                else if (!sameGround(it->first, value))
                    return refused(u"检查井“%1”的地面标高不一致：%2为%3，%4为%5，请检查！"_s.arg(
                        id, segmentName(table, it->second), FormatElevation(it->first), segmentName(table, r),
                        FormatElevation(value)));
            }
        }
    } else if (!topology.named) {
        // Without manhole names, the end of each row meets the start of the row below it.
        for (int r = 1; r < n; ++r)
            if (!sameGround(seg[size_t(r - 1)].groundEnd, seg[size_t(r)].groundStart))
                return refused(u"%1的终点地面标高%2与%3的起点地面标高%4不一致，请检查！"_s.arg(
                    segmentName(table, r), FormatElevation(seg[size_t(r - 1)].groundEnd), segmentName(table, r + 1),
                    FormatElevation(seg[size_t(r)].groundStart)));
    }

    NetworkElevations result;
    result.rows.assign(size_t(n), {});
    std::vector<double> startInvert(static_cast<size_t>(n)), endInvert(static_cast<size_t>(n));
    // This reads endInvert of each incoming row, so the order must list a row after every row that
    // flows into it.
    for (int r : topology.order) {
        const Segment &s = seg[size_t(r - 1)];
        // Ground start 10.0, ground end 9.8, cover depth 1.66 and fall 0.3 give min(8.34, 8.44) =
        // 8.34.
        double start = std::min(s.groundStart - s.coverDepth, s.groundEnd - s.coverDepth + s.fall);
        double highestIn = -INFINITY;
        for (int in : topology.incoming[size_t(r - 1)]) {
            const double e = endInvert[size_t(in - 1)];
            // An incoming end invert of 8.0 with D 0.6, into a row with D 0.8, gives 7.8: the
            // larger pipe drops so that the crowns are level.
            start = std::min({start, e, e + seg[size_t(in - 1)].joinDepth - s.joinDepth});
            highestIn = std::max(highestIn, e);
        }
        if (s.given)
            start = std::min(start, *s.given);
        // The start is rounded before the fall is subtracted, so the end follows from the start as
        // written: 7.80049 becomes 7.800 and the end 7.500.
        start = millimetres(start);
        const double end = millimetres(start - s.fall);
        startInvert[size_t(r - 1)] = start;
        endInvert[size_t(r - 1)] = end;
        SegmentElevation &e = result.rows[size_t(r - 1)];
        e.invertStart = FormatElevation(start);
        e.invertEnd = FormatElevation(end);
        e.depthStart = FormatElevation(s.groundStart - start);
        e.depthEnd = FormatElevation(s.groundEnd - end);
        // Sources have no incoming rows, so highestIn stays −∞ for them and they get no drop.
        // Otherwise an incoming 8.0 against a start of 7.8 gives 0.200.
        if (!topology.isSource(r))
            e.drop = DropText(highestIn - start);
    }
    return result;
}

void ApplyNetworkElevations(NetworkTable &table, const NetworkElevations &elevations)
{
    // The loop stops at the shorter of the table and the rows; a refused result has no rows and
    // writes nothing.
    for (int r = 1; r <= table.rowCount() && size_t(r) <= elevations.rows.size(); ++r) {
        const SegmentElevation &e = elevations.rows[size_t(r - 1)];
        table.setCell(r, ColInvertStart, e.invertStart);
        table.setCell(r, ColInvertEnd, e.invertEnd);
        table.setCell(r, ColDepthStart, e.depthStart);
        table.setCell(r, ColDepthEnd, e.depthEnd);
        table.setCell(r, ColDrop, e.drop);
    }
}

} // namespace pluvenor
