/*
 * Lays a profile path out as a drawing in paper millimetres. ChooseProfileRuler picks an elevation
 * range and tick step that cover every ground level, invert and crown. LayoutProfile then maps
 * stations to x and elevations to y above the data table. It emits polylines and texts for the
 * ground line, the pipes, the manholes, the ruler and the table's rows. Each item carries a layer
 * whose CAD name and colour come from the two switch functions. Row positions and the graph's base
 * both follow from the fixed heights in ProfileGeometry, and the result is checked against the
 * largest paper before it is returned.
 */
#include "profile/ProfileDrawing.h"

#include "common/Error.h"
#include "common/NumberText.h"
#include "network/NetworkTable.h"

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

// The order must match the row enum in LayoutProfile (RowGround to RowStation), which indexes
// these titles and the heights below.
const char16_t *const ProfileGeometry::rowTitles[ProfileGeometry::rowCount] = {
    u"设计地面标高", u"管内底标高", u"埋深", u"管径", u"坡度‰", u"管段长度", u"检查井编号", u"桩号",
};
// Rows of values written upwards (elevations, ids, stations) need the length of the text;
// the segment rows hold one short line each.
const double ProfileGeometry::rowHeights[ProfileGeometry::rowCount] = {18, 18, 15, 10, 10, 10, 15, 24};

// 18+18+15+10+10+10+15+24 = 120 mm, the y of the table's top edge, since the table's bottom is y =
// 0.
double ProfileGeometry::tableHeight()
{
    double h = 0;
    for (double r : rowHeights)
        h += r;
    return h;
}

QString ProfileLayerName(ProfileLayer layer)
{
    // Table falls out of the switch to share the final return with any other value.
    switch (layer) {
    case ProfileLayer::Ground:
        return u"纵断-地面线"_s;
    case ProfileLayer::Pipe:
        return u"纵断-管道"_s;
    case ProfileLayer::Manhole:
        return u"纵断-检查井"_s;
    case ProfileLayer::Annotation:
        return u"纵断-标注"_s;
    case ProfileLayer::Table:
        break;
    }
    return u"纵断-表格"_s;
}

int ProfileLayerColour(ProfileLayer layer)
{
    // AutoCAD colour index: green ground, red pipes, blue manholes, yellow notes, white table.
    switch (layer) {
    case ProfileLayer::Ground:
        return 3;
    case ProfileLayer::Pipe:
        return 1;
    case ProfileLayer::Manhole:
        return 5;
    case ProfileLayer::Annotation:
        return 2;
    case ProfileLayer::Table:
        break;
    }
    return 7;
}

namespace {

// Lowest invert of a manhole: the pipes arriving and leaving it on the path.
double manholeBottom(const ProfilePath &path, size_t i)
{
    // Manhole i sits between segment i−1 (arriving) and segment i (leaving). Starting from the
    // ground gives a manhole with no inverts a bottom at ground level.
    const ProfileManhole &m = path.manholes[i];
    double bottom = m.ground;
    if (m.invertIn)
        bottom = std::min(bottom, *m.invertIn);
    if (m.invertOut)
        bottom = std::min(bottom, *m.invertOut);
    if (i > 0)
        bottom = std::min(bottom, path.segments[i - 1].invertEnd);
    if (i < path.segments.size())
        bottom = std::min(bottom, path.segments[i].invertStart);
    return bottom;
}

// The inverts written at a manhole: the arriving and the leaving one where they differ
// on the drawing (a drop), else the one.
std::vector<double> manholeInverts(const ProfileManhole &m)
{
    // Compared as printed to 3 decimals, so inverts closer than that print once: 12.3451 and
    // 12.3454 both read 12.345 and only the outgoing one is returned.
    if (m.invertIn && m.invertOut && FormatFixed(*m.invertIn, 3) != FormatFixed(*m.invertOut, 3))
        return {*m.invertIn, *m.invertOut};
    if (m.invertOut)
        return {*m.invertOut};
    if (m.invertIn)
        return {*m.invertIn};
    return {};
}

} // namespace

ProfileRuler ChooseProfileRuler(const ProfilePath &path, const ProfileScale &scale)
{
    // Needs at least one manhole, since front() is read first.
    double low = path.manholes.front().ground, high = low;
    for (size_t i = 0; i < path.manholes.size(); ++i) {
        low = std::min(low, manholeBottom(path, i));
        high = std::max(high, path.manholes[i].ground);
    }
    for (const ProfileSegment &s : path.segments) {
        low = std::min({low, s.invertStart, s.invertEnd});
        // A pipe's crown is its invert plus its height, so the ruler's top clears the tallest pipe
        // as well as the ground.
        high = std::max({high, s.invertStart + s.height, s.invertEnd + s.height});
    }
    // A tick every 1, 2 or 5 times a power of ten metres, at least 8 mm apart on paper
    // and at most 100 of them.
    ProfileRuler r;
    static const double mantissas[] = {1, 2, 5};
    // Steps are tried as 0.1, 0.2, 0.5, 1, 2, 5 and so on up to 5e6 m, and the first that fits is
    // kept, padded one step below low and above high. Example: low 12.3, high 27.8 at 1:100. Steps
    // 0.1 to 0.5 give only 1 to 5 mm, while 1 m gives 10 mm. That gives datum 11 and top 29, 18
    // ticks.
    for (int e = -1; e <= 6; ++e) {
        bool found = false;
        for (double m : mantissas) {
            r.step = m * std::pow(10.0, e);
            r.datum = (std::floor(low / r.step) - 1) * r.step;
            r.top = (std::ceil(high / r.step) + 1) * r.step;
            if (r.step * 1000.0 / scale.vertical >= 8 && (r.top - r.datum) / r.step <= 100) {
                found = true;
                break;
            }
        }
        // If no step passes, r keeps the last one tried, 5e6 m, with its datum and top.
        if (found)
            break;
    }
    return r;
}

ProfileDrawing LayoutProfile(const ProfilePath &path, const ProfileScale &scale)
{
    CheckProfilePath(path, scale);
    using G = ProfileGeometry;
    const ProfileRuler ruler = ChooseProfileRuler(path, scale);
    const double tableTop = G::tableHeight();
    const double graphBottom = tableTop + G::graphGap;
    const double s0 = path.manholes.front().station;
    // Station to paper x from the first manhole: at 1:1000, a manhole 250 m on stands at x = 250
    // mm.
    auto X = [&](double station) { return (station - s0) * 1000.0 / scale.horizontal; };
    // The datum lies graphGap above the table's top: at 1:100, 3 m above the datum is 120 + 10 +
    // 30 = 160 mm.
    auto Y = [&](double elevation) { return graphBottom + (elevation - ruler.datum) * 1000.0 / scale.vertical; };
    const double xLast = X(path.manholes.back().station);
    const double xRight = xLast + G::rightMargin;

    ProfileDrawing d;
    auto line = [&](ProfileLayer layer, std::vector<QPointF> points, bool closed = false) {
        d.lines.push_back({layer, std::move(points), closed});
    };
    auto text
        = [&](ProfileLayer layer, QPointF at, double height, double angle, ProfileTextAlign align, const QString &s) {
              d.texts.push_back({layer, at, height, angle, align, s});
          };

    // The graph: ground, the pipes' inverts and crowns, the manholes with their ids.
    std::vector<QPointF> ground;
    for (const ProfileManhole &m : path.manholes)
        ground.emplace_back(X(m.station), Y(m.ground));
    line(ProfileLayer::Ground, std::move(ground));
    // Segment i runs from manhole i to manhole i + 1, so the path must hold one more manhole than
    // segments.
    for (size_t i = 0; i < path.segments.size(); ++i) {
        const ProfileSegment &s = path.segments[i];
        const double x1 = X(path.manholes[i].station), x2 = X(path.manholes[i + 1].station);
        line(ProfileLayer::Pipe, {{x1, Y(s.invertStart)}, {x2, Y(s.invertEnd)}});
        line(ProfileLayer::Pipe, {{x1, Y(s.invertStart + s.height)}, {x2, Y(s.invertEnd + s.height)}});
    }
    const double half = G::manholeWidth / 2;
    for (size_t i = 0; i < path.manholes.size(); ++i) {
        const ProfileManhole &m = path.manholes[i];
        // Each rectangle keeps a fixed width on paper and reaches from the manhole's lowest invert
        // up to the ground.
        const double x = X(m.station), bottom = Y(manholeBottom(path, i)), top = Y(m.ground);
        line(ProfileLayer::Manhole, {{x - half, bottom}, {x + half, bottom}, {x + half, top}, {x - half, top}}, true);
        // The id stands 4 mm above the top of the rectangle.
        text(ProfileLayer::Annotation, {x, top + 4}, G::titleTextHeight, 0, ProfileTextAlign::Center, m.id);
    }

    // The elevation ruler on the table's title column, and the datum line.
    const double yDatum = Y(ruler.datum), yTop = Y(ruler.top);
    line(ProfileLayer::Annotation, {{G::dataLeft, yDatum}, {G::dataLeft, yTop}});
    line(ProfileLayer::Annotation, {{G::dataLeft, yDatum}, {xRight, yDatum}});
    // Rounded because (top − datum) / step is a whole number only up to floating error, and
    // truncating could drop the top tick.
    const int ticks = int(std::lround((ruler.top - ruler.datum) / ruler.step));
    for (int k = 0; k <= ticks; ++k) {
        const double e = ruler.datum + k * ruler.step;
        line(ProfileLayer::Annotation, {{G::dataLeft - 2, Y(e)}, {G::dataLeft, Y(e)}});
        text(ProfileLayer::Annotation, {G::dataLeft - 3, Y(e)}, G::textHeight, 0, ProfileTextAlign::Right,
             FormatFixed(e, 2));
    }
    // The title and the scale sit 12 and 5 mm above the ruler's top; the bounds add 16 mm to take
    // them in.
    text(ProfileLayer::Annotation, {G::titleLeft, yTop + 12}, 5, 0, ProfileTextAlign::Left, u"纵断面图"_s);
    text(ProfileLayer::Annotation, {G::titleLeft, yTop + 5}, G::titleTextHeight, 0, ProfileTextAlign::Left,
         u"比例 横向 1:%1 纵向 1:%2"_s.arg(GeneralNumberText(scale.horizontal), GeneralNumberText(scale.vertical)));

    // The table under the graph: frame, row lines, the title column.
    line(ProfileLayer::Table, {{G::titleLeft, 0}, {xRight, 0}, {xRight, tableTop}, {G::titleLeft, tableTop}}, true);
    line(ProfileLayer::Table, {{G::dataLeft, 0}, {G::dataLeft, tableTop}});
    double rowTop[G::rowCount], rowMid[G::rowCount];
    // Rows stack downwards from the table's top: the ground row spans 120 to 102 mm with its
    // middle at 111.
    double y = tableTop;
    for (int r = 0; r < G::rowCount; ++r) {
        rowTop[r] = y;
        rowMid[r] = y - G::rowHeights[r] / 2;
        y -= G::rowHeights[r];
        // The last row's bottom is the frame's edge at y = 0, so no inner line is drawn there.
        if (r + 1 < G::rowCount)
            line(ProfileLayer::Table, {{G::titleLeft, y}, {xRight, y}});
        text(ProfileLayer::Table, {(G::titleLeft + G::dataLeft) / 2, rowMid[r]}, G::titleTextHeight, 0,
             ProfileTextAlign::Center, QString::fromUtf16(G::rowTitles[r]));
    }
    // Named in rowTitles' order. The dividers below run from the size row's top to the id row's
    // top, so only the size, slope and length rows are split.
    enum { RowGround, RowInvert, RowDepth, RowSize, RowSlope, RowLength, RowId, RowStation };
    // The segment rows are divided at the manholes.
    for (const ProfileManhole &m : path.manholes)
        line(ProfileLayer::Table, {{X(m.station), rowTop[RowSize]}, {X(m.station), rowTop[RowId]}});

    // Values at the manholes, written upwards; two where the inverts differ (in, then out).
    constexpr double pairOffset = 1.8;
    for (const ProfileManhole &m : path.manholes) {
        const double x = X(m.station);
        auto up = [&](int row, double dx, const QString &s) {
            text(ProfileLayer::Table, {x + dx, rowMid[row]}, G::textHeight, 90, ProfileTextAlign::Center, s);
        };
        up(RowGround, 0, FormatFixed(m.ground, 3));
        const std::vector<double> inverts = manholeInverts(m);
        for (size_t k = 0; k < inverts.size(); ++k) {
            // A pair stands 1.8 mm either side of the manhole's line, the arriving invert on the
            // left; a single value stands on the line.
            const double dx = inverts.size() == 1 ? 0 : (k == 0 ? -pairOffset : pairOffset);
            up(RowInvert, dx, FormatFixed(inverts[k], 3));
            up(RowDepth, dx, FormatFixed(m.ground - inverts[k], 2));
        }
        up(RowId, 0, m.id);
        up(RowStation, 0, StationText(m.station));
    }
    for (size_t i = 0; i < path.segments.size(); ++i) {
        const ProfileSegment &s = path.segments[i];
        // Segment values go across, at the middle between the segment's two manholes.
        const double x = (X(path.manholes[i].station) + X(path.manholes[i + 1].station)) / 2;
        auto across = [&](int row, const QString &t) {
            text(ProfileLayer::Table, {x, rowMid[row]}, G::textHeight, 0, ProfileTextAlign::Center, t);
        };
        across(RowSize, s.sizeText);
        across(RowSlope, FormatSlope(s.slopePermille)); // as the line's column holds it
        across(RowLength, FormatFixed(s.length, 2));
    }

    // The bounds reach from the title column's left edge at y = 0 to 16 mm above the ruler's top.
    // A path over about 100 km long at 1:1000 goes past MaxProfilePaperMm and throws.
    d.bounds = QRectF(QPointF(G::titleLeft, 0), QPointF(xRight, yTop + 16));
    // No plotter takes more, and every picture's size stays a whole number of pixels.
    if (d.bounds.width() > MaxProfilePaperMm || d.bounds.height() > MaxProfilePaperMm)
        throw Error(
            u"纵断面图的图纸超过 %1 米，请减小比例（加大 1:N 的 N）或只画一段管线"_s.arg(MaxProfilePaperMm / 1000));
    return d;
}

} // namespace pluvenor
