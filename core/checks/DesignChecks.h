#pragma once
#include "hydraulics/PipeCatalogue.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace pluvenor {

// Design checks of a storm sewer against GB 50014-2021 《室外排水设计标准》. Every rule
// looks at a value as the sewer-line table shows it: velocities at two decimals, slopes
// at up to two decimals ‰ (as typed: 2.95 ‰ is below 3 ‰), design flows at two and
// capacities at three decimals (L/s: 52.97 is above 52.965), lengths and depths in whole
// millimetres. A DN300 concrete pipe at 3 ‰ runs at 0.7493 m/s, shows 0.75 and meets the
// 0.75 m/s of the minimum velocity.

enum class CheckSeverity { Warning, Error };
// "警告" / "错误".
QString SeverityText(CheckSeverity severity);

// The names of the checks, as every list of findings shows them.
namespace check_names {
inline QString FullFlow()
{
    return QStringLiteral("满流能力");
}
inline QString MinVelocity()
{
    return QStringLiteral("最小流速");
}
inline QString MaxVelocity()
{
    return QStringLiteral("最大流速");
}
inline QString MinDiameter()
{
    return QStringLiteral("最小管径");
}
inline QString MinSlope()
{
    return QStringLiteral("最小坡度");
}
inline QString DiameterDecrease()
{
    return QStringLiteral("管径减小");
}
inline QString Freeboard()
{
    return QStringLiteral("超高");
}
inline QString DitchBottomWidth()
{
    return QStringLiteral("沟底宽");
}
inline QString Cover()
{
    return QStringLiteral("覆土");
}
inline QString Drop()
{
    return QStringLiteral("跌水");
}
} // namespace check_names

// One rule a segment does not meet. value and limit are texts with their unit ("0.61m/s",
// "≥0.75m/s"); clause is the clause of GB 50014-2021 ("5.2.7", "表5.2.10").
struct CheckFinding {
    QString segment;
    QString check;
    QString value;
    QString limit;
    QString clause;
    CheckSeverity severity = CheckSeverity::Warning;
    QString note;
    bool operator==(const CheckFinding &) const = default;
};
using CheckFindings = std::vector<CheckFinding>;

// "通过" when there is no finding, else "警告" or "错误" by the most severe one.
QString CheckSummaryText(const CheckFindings &findings);
QString PassedText(); // "通过"

// One finding as a line of a report or a tool's result, without the segment:
// "警告：最小流速 0.61m/s（限值≥0.75m/s，GB 50014-2021 第5.2.7条）应采取防淤或清淤措施".
QString FindingLine(const CheckFinding &finding);
// The name of the standard, as the lines and headings cite it.
QString CheckStandardName(); // "GB 50014-2021"
// One line per finding.
QStringList FindingLines(const CheckFindings &findings);
// What a tool window shows under its result: "设计校核(GB 50014-2021)：通过", or that heading
// followed by one line per finding.
QString CheckResultText(const CheckFindings &findings);

// --- the inputs of a segment -------------------------------------------------------

// 管段类型: a main (干管) or an inlet connection pipe (雨水口连接管); an empty cell is a main.
enum class SegmentKind { Main, InletConnection };
const QStringList &SegmentKindItems(); // 干管, 雨水口连接管
// None for a text that is neither item nor empty.
std::optional<SegmentKind> SegmentKindOfText(const QString &text);

// 道路类型: the road the line runs under (车行道, 人行道); an empty cell is a carriageway.
enum class RoadKind { Carriageway, Footway };
const QStringList &RoadKindItems(); // 车行道, 人行道
std::optional<RoadKind> RoadKindOfText(const QString &text);

// 明沟衬砌: the linings of GB 50014-2021 5.2.6 in its order, with the highest velocity
// (m/s) for a water depth of 0.4–1.0 m. An empty text is concrete (混凝土).
const QStringList &DitchLiningItems();
QString DefaultDitchLining(); // 混凝土
std::optional<double> LiningMaxVelocity(const QString &lining);
// The lining's velocity at a water depth in whole millimetres: × 0.85 below 0.4 m, × 1.25
// above 1.0 m and below 2.0 m, × 1.40 from 2.0 m. None for an unknown lining.
std::optional<double> DitchMaxVelocity(const QString &lining, long long depthMm);

// A pipe running full: its design flow against its capacity, its velocity and slope,
// and its diameter.
struct PipeCheckInput {
    QString segment;
    std::optional<double> designFlowLps; // none: the capacity is not checked
    double capacityLps = 0;
    int capacityDecimals = 3; // as the capacity is shown: 3 in the sewer-line table
    double velocity = 0;      // m/s, full flow
    double slopePermille = 0; // ‰
    double nominalD = 0;      // mm, as the catalogue lists it
    QString prefix;           // "DN", "dn": the diameter's text is prefix + nominal
    bool plastic = false;     // class 塑料管: the lower minimum slope
    bool metal = false;       // the material's metal flag: the velocity limit
    // The material's nominal diameters: a plastic pipe listed by its outer diameter (prefix
    // dn or de) has no step of 300 mm, and its minimum is the step at or above it.
    QList<double> catalogueNominals;
    // Entry by entry with catalogueNominals, the inner diameters (mm) the sizes are
    // calculated with.
    QList<double> catalogueInners;
    // The nominal sizes are millimetres (SizesInMillimetres). Sizes in another unit
    // ("in12") are checked by their inner diameters.
    bool millimetreSizes = true;
    SegmentKind kind = SegmentKind::Main;
};
// Fills prefix, plastic, metal, the unit of the sizes and the catalogue from a material.
void SetCheckMaterial(PipeCheckInput &input, const TPipeMaterial &material);
// The same with the material's diameters already read (CatalogueNumbers of them).
void SetCheckMaterial(PipeCheckInput &input, const TPipeMaterial &material, const QList<double> &nominals,
                      const QList<double> &inners);
// The numbers of a catalogue list (diameters as the pipe file gives them); texts that are
// no number are left out.
QList<double> CatalogueNumbers(const QStringList &texts);

// The smallest diameter allowed (mm): 300 for a main, 200 for an inlet connection pipe, or
// the step of an outer-diameter series at or above it. For sizes that are not millimetres
// it is an inner diameter: the first inner diameter of the catalogue at or above that.
double MinimumPipeDiameter(const PipeCheckInput &input);
// The inner diameter of the input's size (nominalD) in its catalogue; none when the
// catalogue does not list it.
std::optional<double> InnerDiameterOfSize(const PipeCheckInput &input);

// 满流能力, 最小流速, 最大流速, 最小管径, 最小坡度.
CheckFindings CheckPipe(const PipeCheckInput &input);

// An open ditch (rectangular, or trapezoidal with a side slope that does not matter here)
// at its water depth.
struct DitchCheckInput {
    QString segment;
    std::optional<double> designFlowLps;
    double capacityLps = 0;
    int capacityDecimals = 3;         // as the capacity is shown: 3 in the sewer-line table
    double velocity = 0;              // m/s
    double bottomWidth = 0;           // m
    double waterDepth = 0;            // m
    std::optional<double> totalDepth; // m; none: the freeboard is not checked
    QString lining;                   // empty: concrete
};

// 满流能力, 最小流速, 最大流速, 超高, 沟底宽.
CheckFindings CheckDitch(const DitchCheckInput &input);

// The number of catalogue steps from the upstream diameter down to the downstream one:
// the entries between them, and one for the upstream pipe itself (taken at the first entry
// at or above it, so that a pipe of another material counts in this list's own steps).
int CatalogueSteps(const QList<double> &diameters, double upstream, double downstream);

// Whether the downstream diameter is smaller than the upstream one, to the tenth of a
// millimetre: the only case CheckDiameterDecrease looks further at.
bool DiameterDecreases(double upstreamD, double downstreamD);

// 管径减小: a pipe smaller than the pipe upstream of it is allowed only on a steeper slope
// and by at most two catalogue steps. None when it is not smaller or is allowed.
std::optional<CheckFinding> CheckDiameterDecrease(const QString &segment, const QString &upstreamText, double upstreamD,
                                                  double upstreamSlope, const QString &downstreamText,
                                                  double downstreamD, double downstreamSlope, int steps);

// 覆土: the cover over the pipe at its two ends, from the depths to the invert (m) less the
// pipe's height (m); an end without a depth is left out. At least 0.7 m under a
// carriageway, 0.6 m under a footway; the finding names the shallower end.
std::optional<CheckFinding> CheckCover(const QString &segment, std::optional<double> depthStart,
                                       std::optional<double> depthEnd, double pipeHeight, RoadKind road);

// 跌水: the drop at the segment's start manhole (m): from 1.0 m up to 2.0 m a drop manhole
// is advised, above 2.0 m required.
std::optional<CheckFinding> CheckDrop(const QString &segment, double drop);

} // namespace pluvenor
