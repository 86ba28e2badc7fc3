#pragma once
#include "hydraulics/PipeCatalogue.h"
#include "network/NetworkTable.h"
#include "network/NetworkTopology.h"

#include <QString>
#include <optional>
#include <vector>

namespace pluvenor {

// Pipe inverts (ditch bottoms), depths and drops of a sized sewer line, by crown joining
// (管顶平接) without a rise. Elevations and depths in metres, 3 decimals, each value taken
// from the texts the steps before it wrote.
//
// Start invert of a segment = the least of
//   each incoming segment's end invert (the line never rises),
//   each incoming end invert + D_in − D (crowns joined),
//   ground_start − cover − H and ground_end − cover − H + I·L (the cover at both ends);
// a source segment takes the last two only, or its given start invert when that is lower.
// End invert = start − I·L (the fall of column 19). D is the diameter the calculation used
// (column 15 in mm: the inner one when sized by inner diameter); H the pipe's outer
// diameter, as GB 50014 measures the cover to the pipe's outer top (PipeOuterDiameterOfRow).
// A ditch joins the same way
// with D its effective depth; it has no cover: its top lies at the ground, so its ground
// terms use its total depth (明沟总深) when given, else the effective depth, and no cover.
// Depth = ground − invert. The drop at a segment's start manhole is the highest incoming
// end invert less its start invert; above 1.0 m the manhole is a drop manhole (跌水井).

constexpr double DropManholeThreshold = 1.0; // m

// The line's inputs, from the boxes 最小覆土 and 起点管内底标高 (NetworkTable::minCover and
// startInvert).
struct ElevationSettings {
    double minCover = DefaultMinCover;
    // Given for the line's first source segment in row order, unless that row gives its own.
    std::optional<double> startInvert;
};
// The settings of the table's line inputs; an empty text the default. Throws Error
// ("[最小覆土]数值有误，请检查！") when one is not a number of its kind.
ElevationSettings ElevationSettingsOf(const NetworkTable &table);

// Any row gives a ground elevation: the line is calculated with elevations.
bool LineHasElevations(const NetworkTable &table);

// The computed cells of one segment (columns 24 to 28).
struct SegmentElevation {
    QString invertStart, invertEnd, depthStart, depthEnd, drop;
};
struct NetworkElevations {
    std::vector<SegmentElevation> rows; // per data row (index row − 1)
    QString error;                      // "出错：…" naming the segment or manhole; rows empty then
};

// The outer diameter (mm) of a pipe row, where its cover is measured to: OuterDiameter of
// its size (column 14) in its material (column 13); the diameter used (column 15) where the
// lookup does not know the material or the size. None for a ditch or a row without a
// diameter used.
std::optional<double> PipeOuterDiameterOfRow(const NetworkTable &table, int row, const MaterialLookup &materials);

// The elevations of every segment of a line whose rows are sized (columns 1, 14, 15, 16, 19),
// in the topology's order; the pipes' outer diameters from `materials` (without it, every
// pipe is as high as the diameter used). Refused with the segment or manhole named: a row
// without both ground elevations, a ground that is no number, a manhole whose rows give it
// different ground elevations, a pipe without the diameter used, a ditch without its depth.
NetworkElevations ComputeNetworkElevations(const NetworkTable &table, const NetworkTopology &topology,
                                           const ElevationSettings &settings, const MaterialLookup &materials = {});
// Writes columns 24 to 28 of every row.
void ApplyNetworkElevations(NetworkTable &table, const NetworkElevations &elevations);

// The text of a drop: 3 decimals, with " 跌水井" above DropManholeThreshold; and the drop
// back from such a text.
QString DropText(double drop);
std::optional<double> DropOfCell(const QString &cell);
QString DropManholeMark(); // "跌水井"

} // namespace pluvenor
