#pragma once
#include "hydraulics/PipeCatalogue.h"
#include "network/NetworkTable.h"
#include "profile/ProfileDrawing.h"
#include "profile/ProfileRoute.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace pluvenor {

// The segments of a calculated sewer line with elevations, in row order, for
// the profile. A chain's manholes are named 1, 2, … as its segment numbers
// count them. Throws Error when the line has no ground elevations or a row
// lacks what the drawing needs (its inverts or the size the calculation used:
// the line needs 初算 first). A pipe is drawn up to its outer top, the outer
// diameter of its size in `materials` (PipeOuterDiameterOfRow: without the
// material, the diameter used), as the cover was laid.
std::vector<ProfileRow> ProfileRowsOfTable(const NetworkTable &table, const MaterialLookup &materials = {});

// The whole road from the table to the drawing: rows, the path from `from` to
// `to` (empty: the default path) and the layout at the scales.
ProfileDrawing ProfileOfTable(const NetworkTable &table, const QString &from, const QString &to,
                              const ProfileScale &scale, const MaterialLookup &materials = {});

} // namespace pluvenor
