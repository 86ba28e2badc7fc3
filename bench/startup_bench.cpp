// Start-up to the first report: window creation (paths, the database copy) and the idle
// start-up (database, lists, mode 1, first calculation), offscreen. Target: under 1 s.
//   build/bench/startup_bench
#include "UnitStormCalc.h"
#include "common/ProgramPaths.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

static void StartupToFirstReport(benchmark::State &state)
{
    QTemporaryDir dir;
    for (auto _ : state) {
        pluvenor::TFormStormCalc window(
            pluvenor::MakeProgramPaths(dir.path(), dir.filePath(QStringLiteral("appdata"))));
        window.show();
        window.StartupOnIdle();
        if (window.Memo_Result->toPlainText().isEmpty())
            state.SkipWithError("no report after start-up");
        benchmark::DoNotOptimize(window.Memo_Result);
    }
}
BENCHMARK(StartupToFirstReport)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
