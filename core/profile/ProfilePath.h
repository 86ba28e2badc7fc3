#pragma once
#include <QString>
#include <optional>
#include <vector>

namespace pluvenor {

// One manhole of a drawn path. Elevations in metres above the datum of the site.
struct ProfileManhole {
    QString id;                      // 检查井编号
    double station = 0;              // 桩号, m along the path
    double ground = 0;               // design ground (设计地面标高)
    std::optional<double> invertIn;  // end invert of the path's segment arriving (none at the first manhole)
    std::optional<double> invertOut; // start invert of the segment leaving (none at the last manhole)
};

// One segment of the path, from manhole i to manhole i + 1.
struct ProfileSegment {
    double length = 0;        // m
    double height = 0;        // m: the pipe's outer diameter, or a ditch's depth
    double slopePermille = 0; // ‰
    double invertStart = 0;   // m
    double invertEnd = 0;     // m
    QString sizeText;         // the 管径 row as the table writes it: "DN600", "0.4×0.5"
};

// A path from its first manhole downstream: manholes.size() == segments.size() + 1.
struct ProfilePath {
    std::vector<ProfileManhole> manholes;
    std::vector<ProfileSegment> segments;
};

// Plot scales 1:N, horizontal and vertical.
struct ProfileScale {
    double horizontal = 1000;
    double vertical = 100;
};

// "K1+234.500": the station in kilometres and metres, rounded to the millimetre.
QString StationText(double metres);

// Throws Error naming what makes the path undrawable: fewer than two manholes, a segment
// count that does not match, a number that is not finite, a negative station, a scale not
// above zero.
void CheckProfilePath(const ProfilePath &path, const ProfileScale &scale);

} // namespace pluvenor
