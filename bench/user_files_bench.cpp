// Large user files: a 50 MB user formula file (about 480 000 formula lines) and a user pipe
// file of 100 000 sections. Measured: the start-up list build (database opened, user
// formula file read, province list, first province and city), a city change with the
// file already read, and the pipe material list built from a cold catalogue.
//   build/bench/user_files_bench
#include "calc/StormCalcModel.h"
#include "common/ProgramPaths.h"
#include "hydraulics/PipeCatalogue.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

// Records the text of the last message so the model can report without a window; balloon calls do
// nothing.
class Quiet : public UserInterface {
public:
    void showMessage(MessageKind, const QString &, const QString &text) override { last = text; }
    void showBalloon(Box, const QString &) override { }
    void hideBalloon() override { }
    QString last;
};

// The shared folder of both files, written once.
QTemporaryDir &folder()
{
    // The folder and the flag live for the whole run, so only the first call writes the two large
    // files and every later call returns the same folder.
    static QTemporaryDir dir;
    static bool written = false;
    if (!written) {
        written = true;
        QFile f(dir.filePath(u"自定义暴雨强度公式.txt"_s));
        (void)f.open(QIODevice::WriteOnly);
        f.write("\xEF\xBB\xBF// formulas of a large office\r\n0|1|2|3\r\n");
        QByteArray chunk;
        // A separate byte count that shadows the flag from here on; it grows only when a chunk is
        // flushed.
        qint64 written = 0;
        // The row index picks the province by i % 40 and the city by i % 12000; i = 47 gives 用户省7
        // and 用户市47, so province 7 holds the 300 cities whose numbers are 7 more than a multiple
        // of 40.
        for (int i = 0; written < 50 * 1024 * 1024; ++i) {
            // 40 provinces of 300 cities, about 40 formulas a city.
            chunk += u"%1|用户省%2|用户市%3|4369|%4|0.811||8.5|0.711|\"备注 %1\"\r\n"_s.arg(100000 + i)
                         .arg(i % 40)
                         .arg(i % 12000)
                         .arg(1000 + i % 997)
                         .toUtf8();
            // Lines gather in memory and go to the file in pieces over 1 MiB; the loop stops at 50
            // MB flushed, and the last partial chunk is written after it.
            if (chunk.size() > (1 << 20)) {
                written += f.write(chunk);
                chunk.clear();
            }
        }
        f.write(chunk);
        f.close();

        // 100 000 sections, each with three diameters, the counts checked by the pipe list and
        // look-up benchmarks.
        QFile p(dir.filePath(u"自定义管道.ini"_s));
        (void)p.open(QIODevice::WriteOnly);
        p.write("\xEF\xBB\xBF");
        for (int i = 0; i < 100000; ++i)
            p.write(
                u"[用户管材%1]\r\nDiamter=100|150|200\r\nInnerDiamter=95|145|195\r\nPrefix=DN\r\nCrudeRadio=0.013\r\nPipeType=钢管\r\n"_s
                    .arg(i)
                    .toUtf8());
    }
    return dir;
}

// Each call copies the database to a new temporary file, which the caller removes with
// RemoveDatabaseTempFile when done.
ProgramPaths benchPaths()
{
    QTemporaryDir &dir = folder();
    ProgramPaths paths = MakeProgramPaths(dir.path(), dir.filePath(u"appdata"_s));
    paths.DatabaseTempFile = WriteDatabaseTempFile();
    return paths;
}

void StartupListsLargeFormulaFile(benchmark::State &state)
{
    Quiet ui;
    // A new model each round, built and freed outside the timing, so only opening the database and
    // selecting a province are measured.
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<StormCalcModel>(benchPaths(), ui);
        state.ResumeTiming();
        if (model->OpenFormulaDatabase() != StormCalcModel::OpenResult::Ok)
            state.SkipWithError("database not opened");
        // Province 7 must list exactly its 300 cities from the user file.
        if (!model->selectProvince(u"用户省7"_s) || model->cityBox.items.size() != 300)
            state.SkipWithError("user cities not listed");
        state.PauseTiming();
        RemoveDatabaseTempFile(model->paths.DatabaseTempFile);
        model.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(StartupListsLargeFormulaFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void CityChangeLargeFormulaFile(benchmark::State &state)
{
    Quiet ui;
    StormCalcModel model(benchPaths(), ui);
    if (model.OpenFormulaDatabase() != StormCalcModel::OpenResult::Ok || !model.selectProvince(u"用户省7"_s))
        state.SkipWithError("database not opened");
    // Both cities belong to 用户省7, so each round changes the city without re-reading the file.
    const QString cities[] = {u"用户市7"_s, u"用户市47"_s};
    int i = 0;
    for (auto _ : state) {
        if (!model.selectCity(cities[i++ % 2]) || model.CityFormulas.empty())
            state.SkipWithError("city formulas not found");
    }
    RemoveDatabaseTempFile(model.paths.DatabaseTempFile);
}
BENCHMARK(CityChangeLargeFormulaFile)->Unit(benchmark::kMicrosecond);

void PipeListLargePipeFile(benchmark::State &state)
{
    Quiet ui;
    StormCalcModel model(benchPaths(), ui);
    if (model.OpenFormulaDatabase() != StormCalcModel::OpenResult::Ok)
        state.SkipWithError("database not opened");
    for (auto _ : state) {
        // A new catalogue each round reads the user pipe file again; the opened database is
        // reused.
        PipeCatalogue catalogue(model.db, model.paths.UserPipeFile); // cold: reads the file
        if (catalogue.ListPipeMaterials().size() < 100000)
            state.SkipWithError("user materials not listed");
    }
    RemoveDatabaseTempFile(model.paths.DatabaseTempFile);
}
BENCHMARK(PipeListLargePipeFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// A calculation's material look-up with the file already read (three per keystroke in
// mode 2 before).
void PipeLookupLargePipeFile(benchmark::State &state)
{
    Quiet ui;
    StormCalcModel model(benchPaths(), ui);
    if (model.OpenFormulaDatabase() != StormCalcModel::OpenResult::Ok)
        state.SkipWithError("database not opened");
    const PipeCatalogue &catalogue = model.catalogue();
    // This first look-up is where the file is read, before the timing starts.
    catalogue.LoadPipeMaterial(u"铸铁管"_s); // the one read of the file
    for (auto _ : state)
        if (catalogue.LoadPipeMaterial(u"用户管材99999"_s).diameters.size() != 3)
            state.SkipWithError("material not found");
    RemoveDatabaseTempFile(model.paths.DatabaseTempFile);
}
BENCHMARK(PipeLookupLargePipeFile)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
