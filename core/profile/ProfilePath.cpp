/*
 * Formats stations and rejects undrawable paths before layout. Every number is bounded by a fixed
 * limit, so a bad cell cannot produce an endless drawing.
 */
#include "profile/ProfilePath.h"

#include "common/Error.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

// Beyond these the drawing would be kilometres of paper: no real line has them.
constexpr double MaxElevation = 10000;   // m, above or below the datum of the site
constexpr double MaxStation = 1000000;   // m
constexpr double MaxScale = 100000;      // 1:N
constexpr double MaxSegmentHeight = 100; // m

// False for NaN and infinities as well as for magnitudes above the limit.
bool inRange(double x, double limit)
{
    return std::isfinite(x) && std::abs(x) <= limit;
}

} // namespace

QString StationText(double metres)
{
    // Whole millimetres first, so that 999.9996 m reads K1+000.000 and not K0+1000.000.
    const long long mm = std::llround(std::abs(metres) * 1000.0);
    // 1234.5 m gives 1234500 mm, so km is 1 and rest is 234500, read as K1+234.500. A value
    // rounding to 0 mm, such as −0.0004, gets no minus sign.
    const long long km = mm / 1000000;
    const long long rest = mm % 1000000;
    return u"%1K%2+%3.%4"_s.arg(metres < 0 && mm != 0 ? u"-"_s : QString())
        .arg(km)
        .arg(rest / 1000, 3, 10, QLatin1Char('0'))
        .arg(rest % 1000, 3, 10, QLatin1Char('0'));
}

void CheckProfilePath(const ProfilePath &path, const ProfileScale &scale)
{
    // Written as negated ranges so that a NaN scale fails too.
    if (!(scale.horizontal >= 1 && scale.horizontal <= MaxScale)
        || !(scale.vertical >= 1 && scale.vertical <= MaxScale))
        throw Error(u"纵断面图的比例应在 1:1 到 1:%1 之间"_s.arg(qint64(MaxScale)));
    // There must be exactly one more manhole than segments, since the loop below indexes
    // manholes[i + 1] for each segment.
    if (path.manholes.size() < 2 || path.segments.size() + 1 != path.manholes.size())
        throw Error(u"纵断面图至少需要一个管段和它两端的检查井"_s);
    for (const ProfileManhole &m : path.manholes) {
        // An absent invert is accepted, because the first manhole has no invertIn and the last has
        // no invertOut.
        const bool inverts = (!m.invertIn || inRange(*m.invertIn, MaxElevation))
            && (!m.invertOut || inRange(*m.invertOut, MaxElevation));
        if (!inRange(m.station, MaxStation) || m.station < 0 || !inRange(m.ground, MaxElevation) || !inverts)
            throw Error(u"检查井“%1”的桩号或标高超出范围"_s.arg(m.id));
    }
    for (size_t i = 0; i < path.segments.size(); ++i) {
        const ProfileSegment &s = path.segments[i];
        if (!inRange(s.length, MaxStation) || s.length < 0 || !inRange(s.height, MaxSegmentHeight) || s.height < 0
            || !inRange(s.slopePermille, 1000000) || !inRange(s.invertStart, MaxElevation)
            || !inRange(s.invertEnd, MaxElevation))
            throw Error(u"管段“%1-%2”的数值超出范围"_s.arg(path.manholes[i].id, path.manholes[i + 1].id));
        // Stations must not fall going downstream; equal stations, as from a zero-length segment,
        // pass.
        if (path.manholes[i + 1].station < path.manholes[i].station)
            throw Error(u"检查井“%1”的桩号小于上游检查井的桩号"_s.arg(path.manholes[i + 1].id));
    }
}

} // namespace pluvenor
