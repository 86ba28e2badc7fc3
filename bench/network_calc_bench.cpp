// 初算 of a 1000-segment line, pipes and both ditch kinds mixed, in the core over the main
// window's driver and the shipped database. Target: under 100 ms.
// 初算 with elevations of a 10 000-segment branched line (random branching, ground at every
// manhole, the trunk entered first so that the order has to be found). Target: under 60 ms.
//   build/bench/network_calc_bench
#include "calc/StormCalcModel.h"
#include "common/NumberText.h"
#include "common/ProgramPaths.h"
#include "network/NetworkCalc.h"
#include "network/StormCalcModelNetworkDriver.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

class QuietUi : public UserInterface, public NetworkUserInterface {
public:
    void showMessage(MessageKind, const QString &, const QString &text) override { last = text; }
    void showBalloon(Box, const QString &text) override { last = text; }
    void hideBalloon() override { }
    void showMessage(NetworkIcon, const QString &, const QString &text) override { last = text; }
    bool askOkCancel(NetworkIcon, const QString &, const QString &) override { return true; }
    QString askSaveFileName(const QString &, const QString &) override { return {}; }
    QString askOpenFileName(const QString &) override { return {}; }
    QString last;
};

NetworkTable chainOf(int segments)
{
    NetworkTable t;
    for (int r = 1; r <= segments; ++r) {
        if (r > 1)
            t.appendRow();
        t.setCell(r, ColLength, FormatFixed(30 + r % 7 * 5, 2));
        t.setCell(r, ColArea, FormatFixed(0.01 + r % 3 * 0.005, 4));
        t.setCell(r, ColRepeatYear, u"3.0"_s);
        t.setCell(r, ColRunoff, u"0.650"_s);
        t.setCell(r, ColExtraFlow, u"0.00"_s);
        t.setCell(r, ColSlope, u"3.0"_s);
        if (r % 5 == 0) {
            t.setCell(r, ColMaterial, u"矩形明沟 n=0.013"_s);
            t.setCell(r, ColDiameter, u"1.2"_s);
        } else if (r % 7 == 0) {
            t.setCell(r, ColMaterial, u"梯形明沟 n=0.013 m=2"_s);
            t.setCell(r, ColDiameter, u"0.8"_s);
        } else {
            t.setCell(r, ColMaterial, r % 2 ? u"钢筋混凝土管"_s : u"HDPE双壁波纹管"_s);
        }
    }
    t.Renumber();
    return t;
}

// Twenty trees of 500 segments; segment k of a tree flows into a random earlier one of it
// (the first is the outlet), so manholes gather up to a dozen branches. The ground rises
// 0.02 m a manhole upstream; areas stay small enough for the catalogue's pipes.
NetworkTable branchedLine(int segments)
{
    std::mt19937 random(20250101);
    constexpr int Trees = 20;
    NetworkTable t;
    std::vector<std::vector<int>> members(Trees);
    const auto manhole = [](int k) -> QString { return u"Y"_s + QString::number(k); };
    std::vector<double> ground(size_t(segments) + 1);
    for (int r = 1; r <= segments; ++r) {
        if (r > 1)
            t.appendRow();
        const int tree = (r - 1) % Trees;
        std::vector<int> &m = members[size_t(tree)];
        t.setCell(r, ColStartManhole, manhole(r));
        double endGround = 10;
        if (m.empty()) {
            t.setCell(r, ColEndManhole, u"出口"_s + QString::number(tree + 1));
        } else {
            const int into = m[std::uniform_int_distribution<size_t>(0, m.size() - 1)(random)];
            t.setCell(r, ColEndManhole, manhole(into));
            endGround = ground[size_t(into)];
        }
        ground[size_t(r)] = endGround + 0.02 * (1 + int(random() % 3));
        m.push_back(r);
        t.setCell(r, ColGroundStart, FormatFixed(ground[size_t(r)], 3));
        t.setCell(r, ColGroundEnd, FormatFixed(endGround, 3));
        t.setCell(r, ColLength, FormatFixed(20 + r % 7 * 5, 2));
        t.setCell(r, ColArea, u"0.0040"_s);
        t.setCell(r, ColRepeatYear, u"3.0"_s);
        t.setCell(r, ColRunoff, u"0.650"_s);
        t.setCell(r, ColExtraFlow, u"0.00"_s);
        t.setCell(r, ColSlope, u"5.0"_s);
        t.setCell(r, ColMaterial, u"钢筋混凝土管"_s);
    }
    t.Renumber();
    return t;
}

void InitialCalculation(benchmark::State &state, const QString &province, const QString &city,
                        NetworkTable (*makeLine)(int), int segments)
{
    QTemporaryDir dir;
    QuietUi ui;
    ProgramPaths paths = MakeProgramPaths(dir.path(), dir.filePath(u"appdata"_s));
    paths.DatabaseTempFile = WriteDatabaseTempFile();
    {
        StormCalcModel model(paths, ui);
        if (model.OpenFormulaDatabase() != StormCalcModel::OpenResult::Ok) {
            state.SkipWithError("database");
            return;
        }
        model.ListPipeMaterials();
        model.SuppressCalc = false;
        if (!model.selectProvince(province) || !model.selectCity(city)) {
            state.SkipWithError("city");
            return;
        }
        model.RadioButton1Click(ModeNetwork);
        StormCalcModelNetworkDriver driver(model);
        const NetworkTable line = makeLine(segments);
        // The calculation alone: copying the input table and freeing the result are not timed.
        for (auto _ : state) {
            state.PauseTiming();
            auto t = std::make_unique<NetworkTable>(line);
            state.ResumeTiming();
            if (CalcDetailNetwork(*t, driver, ui, CalcPass::Initial) != NetworkCalcResult::Done) {
                state.SkipWithError(ui.last.toUtf8().constData());
                break;
            }
            benchmark::DoNotOptimize(*t);
            state.PauseTiming();
            t.reset();
            state.ResumeTiming();
        }
        model.db.close();
    }
    RemoveDatabaseTempFile(paths.DatabaseTempFile);
}

} // namespace

// A city without an automatic choice (the selected formula) and one with the choice by P and t.
BENCHMARK_CAPTURE(InitialCalculation, Tianjin, u"天津"_s, u"天津"_s, chainOf, 1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(InitialCalculation, GuangzhouAutomatic, u"广东"_s, u"广州中心城区"_s, chainOf, 1000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(InitialCalculation, TianjinTree10000WithElevations, u"天津"_s, u"天津"_s, branchedLine, 10000)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
