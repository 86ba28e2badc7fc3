// network swmm: the sewer line of a data file calculated (初算, 复算 with --repeat) and
// written as an EPA SWMM 5 input file, with the Chicago design storm of the city's formula.
#include "CliCommand.h"
#include "CliSession.h"

#include "common/Error.h"
#include "network/NetworkCalc.h"
#include "network/NetworkElevations.h"
#include "network/NetworkFile.h"
#include "network/StormCalcModelNetworkDriver.h"
#include "swmm/NetworkSwmm.h"

#include <QFileInfo>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor::cli {

namespace {

class SwmmCalcUi : public NetworkUserInterface {
public:
    void showMessage(NetworkIcon, const QString &, const QString &text) override { messages << text; }
    bool askOkCancel(NetworkIcon, const QString &, const QString &) override { return true; }
    QString askSaveFileName(const QString &, const QString &) override { return QString(); }
    QString askOpenFileName(const QString &) override { return QString(); }
    QStringList messages;
};

} // namespace

void declareNetworkSwmm(CommandLine &cl)
{
    cl.addOption({u"duration"_s}, u"swmm: duration T of the design storm (min), default 180"_s, u"T"_s);
    cl.addOption({u"step"_s}, u"swmm: block length of the design storm (whole minutes), default 5"_s, u"DT"_s);
    cl.addOption({u"peak"_s}, u"swmm: peak position r of the design storm, 0 < r < 1, default 0.4"_s, u"R"_s);
    cl.addOption({u"overland"_s}, u"swmm: overland flow length (m) of every subcatchment, default 50"_s, u"L"_s);
}

int runNetworkSwmm(CommandLine &cl, const QString &file, const QString &output,
                   const std::function<int(Session &, NetworkTable &)> &prepare)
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

    if (!QFileInfo(file).isFile()) {
        err(u"出错：文件不存在：%1"_s.arg(file));
        return 2;
    }
    const NetworkFileContent content = ReadNetworkFile(file);
    if (!content.error.isEmpty()) {
        err(content.error);
        return 2;
    }
    NetworkTable table;
    ApplyNetworkFileContent(table, content);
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
    if (int rc = prepare(*s, table))
        return rc;
    StormCalcModel &m = s->model();
    m.SuppressCalc = false;

    SwmmCalcUi ui;
    StormCalcModelNetworkDriver driver(m);
    const NetworkCalcResult result
        = CalcDetailNetwork(table, driver, ui, cl.isSet(u"repeat"_s) ? CalcPass::Repeat : CalcPass::Initial);
    if (!s->ui().balloon.isEmpty()) {
        err(s->ui().balloon); // a box of mode 4 that holds no valid number
        return 2;
    }
    if (result != NetworkCalcResult::Done) {
        for (const QString &e : s->ui().errors)
            err(e);
        for (const QString &e : ui.messages)
            err(e);
        if (result == NetworkCalcResult::Empty)
            err(u"出错：没有管段可以导出"_s);
        return 1;
    }
    const swmm::Model model = swmm::ExportNetwork(table, m, settings, output); // an Error: "出错：…", exit 1
    out(swmm::ExportSummary(output, model) + u'\n');
    return 0;
}

} // namespace pluvenor::cli
