#pragma once
#include "checks/DesignChecks.h"
#include "network/NetworkTable.h"

#include <QColor>
#include <functional>
#include <optional>

namespace pluvenor {

// The design checks of the sewer line, read from the cells as the table shows them.

// A pipe material by name (catalogue and user pipe file); none when it cannot be read.
using CheckMaterialLookup = std::function<std::optional<TPipeMaterial>(const QString &name)>;
// The lookup through the catalogue: a material it cannot read, or one without diameters,
// is none.
CheckMaterialLookup CatalogueLookup(const PipeCatalogue &catalogue);
// The same over any loader of materials (one that throws Error for an unknown name).
CheckMaterialLookup MaterialLookupOf(std::function<TPipeMaterial(const QString &name)> load);

// The findings of data row `row`: its pipe or ditch (capacity, velocities, diameter,
// slope, freeboard, bottom width), the pipe upstream of it (the rows whose end manhole is
// its start manhole, else the row above in a chain without manholes), the cover at its
// ends and the drop at its start where the elevations are there. A cell that is no number
// leaves out the checks that need it.
CheckFindings CheckNetworkRow(const NetworkTable &table, int row, const CheckMaterialLookup &lookup);

// The findings of every row, calculated or not (index row − 1).
std::vector<CheckFindings> NetworkRowFindings(const NetworkTable &table, const CheckMaterialLookup &lookup);

// The findings as the sheet 设计校核 of the book lists them: segment, check, value, limit,
// clause, severity, note.
QStringList FindingTexts(const CheckFinding &finding);

// The findings of every row that has a 校核 result, in row order.
CheckFindings NetworkFindings(const NetworkTable &table, const CheckMaterialLookup &lookup);

// After 初算 or 复算: each row that stands as calculated gets its result in the 校核 column
// ("通过", "警告", "错误"), every other row an empty one.
void WriteNetworkChecks(NetworkTable &table, const CheckMaterialLookup &lookup);

// The list of findings under the grid: its headings (管段编号, 校核项目, 数值, 限值, 条文, 结果,
// 说明) and one line per finding, or one line saying that every segment passes.
QStringList NetworkCheckListHeadings();
QList<QStringList> NetworkCheckListLines(const CheckFindings &findings);

// The 校核 cell's tooltip: one line per finding.
QString NetworkCheckToolTip(const CheckFindings &rowFindings);

// The 校核 cell's background: red for "错误", yellow for "警告", green for "通过"; an
// invalid colour (the grid's own) for anything else.
QColor CheckResultColour(const QString &result);

} // namespace pluvenor
