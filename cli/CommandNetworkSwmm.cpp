// network swmm: the sewer line of a data file calculated (初算, 复算 with --repeat) and
// written as an EPA SWMM 5 input file, with the Chicago design storm of the city's formula.
#include "CommandNetwork.h"

#include "common/Error.h"
#include "network/NetworkCalc.h"
#include "network/NetworkElevations.h"
#include "swmm/NetworkSwmm.h"

using namespace Qt::Literals::StringLiterals;

namespace pluvenor::cli {

void declareNetworkSwmm(CommandLine &cl)
{
    cl.addOption({u"duration"_s}, u"swmm: duration T of the design storm (min), default 180"_s, u"T"_s);
    cl.addOption({u"step"_s}, u"swmm: block length of the design storm (whole minutes), default 5"_s, u"DT"_s);
    cl.addOption({u"peak"_s}, u"swmm: peak position r of the design storm, 0 < r < 1, default 0.4"_s, u"R"_s);
    cl.addOption({u"overland"_s}, u"swmm: overland flow length (m) of every subcatchment, default 50"_s, u"L"_s);
}

int runNetworkSwmm(CommandLine &cl, const QString &file, const QString &output)
{
    if (!cl.isSet(u"province"_s) || !cl.isSet(u"city"_s) || output.isEmpty()) {
        err(u"出错：需要 --province、--city 和 -o OUT.inp"_s);
        return 2;
    }
    if (cl.bothSet(u"by-inner"_s, u"no-by-inner"_s))
        return 2;
    swmm::ExportBoxTexts boxes;
    for (auto [option, box] :
         {std::pair{u"P"_s, &boxes.P}, std::pair{u"duration"_s, &boxes.duration}, std::pair{u"step"_s, &boxes.step},
          std::pair{u"peak"_s, &boxes.peak}, std::pair{u"overland"_s, &boxes.overland}})
        if (cl.isSet(option))
            *box = cl.value(option);
    swmm::ExportSettings settings;
    if (const QString error = swmm::ReadExportBoxes(boxes, settings); !error.isEmpty()) {
        err(error);
        return 2;
    }

    NetworkTable table;
    if (!LoadNetworkTable(file, table))
        return 2;
    // SWMM needs the line's elevations: said before anything is calculated.
    if (!table.IsNetworkEmpty() && !LineHasElevations(table)) {
        err(u"出错："_s + swmm::NoElevationsMessage());
        return 1;
    }

    Session *s = cl.session();
    if (!s)
        return 1;
    // The line inputs and the main window in mode 4 with its boxes as given, or as the mode
    // fills them.
    if (int rc = ApplyNetworkLineInputs(cl, table))
        return rc;
    if (int rc = PrepareNetworkModel(cl, *s))
        return rc;
    StormCalcModel &m = s->model();
    m.SuppressCalc = false;

    const LineCalculation calculation = CalculateLine(cl, *s, table);
    if (calculation.exitCode)
        return calculation.exitCode;
    if (calculation.result != NetworkCalcResult::Done) {
        PrintLineStop(*s, calculation);
        if (calculation.result == NetworkCalcResult::Empty)
            err(u"出错：没有管段可以导出"_s);
        return 1;
    }
    const swmm::ExportResult written = swmm::ExportNetwork(table, m, settings, output); // an Error: "出错：…", exit 1
    out(swmm::ExportSummary(output, written.model, written.storm) + u'\n');
    return 0;
}

} // namespace pluvenor::cli
