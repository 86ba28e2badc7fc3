#pragma once
#include "storm/ChicagoStorm.h"
#include "swmm/SwmmModel.h"

#include <QString>
#include <functional>
#include <optional>

namespace pluvenor {

class NetworkTable;
class NetworkUserInterface;
class StormCalcModel;

namespace swmm {

// The boxes of the SWMM export as typed (the window's dialog, the command line's options):
// the design storm's P (empty: the line's own), duration T, block Δt (whole minutes) and peak
// position r, and the overland flow length of every subcatchment.
struct ExportBoxTexts {
    QString P;
    QString duration = ChicagoStartBoxes().duration;
    QString step = ChicagoStartBoxes().step;
    QString peak = ChicagoStartBoxes().peak;
    QString overland = QStringLiteral("50");
};

struct ExportSettings {
    std::optional<double> P; // none: the line's own P (LineReturnPeriod)
    int duration = 180;
    int step = 5;
    double peak = 0.4;
    double overland = 50; // m
};

// Reads the boxes; the error text of the first bad box ("出错：[降雨历时T]…"), empty when
// all are good. The storm's own rules, and a step of whole minutes (the rain gauge's
// interval); an overland length above 0.
QString ReadExportBoxes(const ExportBoxTexts &texts, ExportSettings &settings);

// The P a line was designed for: the largest P of its segments (a line whose trunk is
// designed for 10 years is checked against a 10-year storm). Error when no segment holds one.
double LineReturnPeriod(const NetworkTable &table);

// "管线没有地面标高…": a line without ground elevations has no inverts for SWMM.
QString NoElevationsMessage();

// The SWMM model of a calculated sewer line: a junction at every manhole (invert = the
// lowest pipe invert there, depth to its ground), a free outfall at each end of the line, a
// conduit per segment (an outfall takes one link: where two or more segments end at the same
// outlet manhole, each discharges through a free outfall of its own at its own invert, named
// after the manhole, "Y9", "Y9_2", …; no pipe the table does not hold is made up), the segment's own area to its start manhole, its additional flow as
// a constant inflow there. Throws Error when the line has no elevations or has not been
// calculated. pipeRoughness gives the Manning n of a pipe material.
Model NetworkModel(const NetworkTable &table, const Rain &rain, double overland,
                   const std::function<double(const QString &material)> &pipeRoughness);

// Everything the export does: the Chicago storm of the city's formula for P at t = T (as
// the design storm window makes it; P the line's own unless given), the line's model, the
// file written whole. Returns the model written and the storm's line of the summary
// ("设计暴雨：芝加哥雨型，P=10年（管线各管段重现期的最大值），…"). Throws Error (the
// program's message) on any failure; the old file stays.
struct ExportResult {
    Model model;
    QString storm;
};
ExportResult ExportNetwork(const NetworkTable &table, StormCalcModel &model, const ExportSettings &settings,
                           const QString &path);

// The window's 导出SWMM: a line that needs calculating is calculated first (初算 / 复算 /
// 取消, as 输出结果 asks), then the file name is asked, the file written and the user told
// what it holds. Returns the path written, empty when cancelled; Error on a failure.
QString ExportNetworkInWindow(NetworkTable &table, StormCalcModel &model, const ExportSettings &settings,
                              NetworkUserInterface &ui);

// What was written: "已写入SWMM文件：…", the storm's line when given, and the counts of the
// model (the outlets counted as manholes, however many outfalls they take).
QString ExportSummary(const QString &path, const Model &model, const QString &storm = QString());

// The name of the input file proposed for a line: "<province>-<city> SWMM.inp".
QString ProposedInputName(const QString &province, const QString &city);

} // namespace swmm
} // namespace pluvenor
