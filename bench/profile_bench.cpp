// The longitudinal profile of a 300-segment path (12 km at 40 m a segment, pipes growing
// from DN300 to DN1500, drops at every tenth manhole): the path found in the line, laid out,
// and written as DXF and as PNG, each in memory. Goal: `pluvenor-cli network profile` of
// such a path to DXF and to PNG under 0.5 s for the whole process. The drawing is the part
// measured here; for the whole process, `profile_bench --write-line FILE` writes a data file
// of 300 segments with manholes and ground elevations, and
//   time pluvenor-cli network profile FILE -o OUT.dxf --province 天津 --city 天津
// (and OUT.png) measures the command with its 初算.

#include "network/NetworkFile.h"
#include "network/NetworkTable.h"
#include "profile/ProfileDrawing.h"
#include "profile/ProfileFile.h"
#include "profile/ProfileRoute.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

std::vector<ProfileRow> LongLine(int segments)
{
    std::vector<ProfileRow> rows;
    double invert = 20.0, ground = 22.0;
    for (int i = 0; i < segments; ++i) {
        ProfileRow r;
        r.segment = u"%1-%2"_s.arg(i + 1).arg(i + 2);
        r.startManhole = u"Y%1"_s.arg(i + 1);
        r.endManhole = u"Y%1"_s.arg(i + 2);
        r.length = 40;
        r.slopePermille = 1.5;
        r.height = 0.3 + 0.1 * (i / 25);
        r.sizeText = u"DN%1"_s.arg(int(r.height * 1000 + 0.5));
        r.groundStart = ground;
        ground -= 0.05;
        r.groundEnd = ground;
        if (i % 10 == 0 && i > 0)
            invert -= 0.3;
        r.invertStart = invert;
        invert -= r.length * r.slopePermille / 1000;
        r.invertEnd = invert;
        rows.push_back(r);
    }
    return rows;
}

void PathAndLayout(benchmark::State &state)
{
    const std::vector<ProfileRow> rows = LongLine(300);
    for (auto _ : state) {
        const ProfileDrawing d = LayoutProfile(ProfilePathOfRows(rows));
        benchmark::DoNotOptimize(d.lines.size());
    }
}
BENCHMARK(PathAndLayout)->Unit(benchmark::kMillisecond);

void ToFile(benchmark::State &state, ProfileFileFormat format)
{
    const ProfileDrawing d = LayoutProfile(ProfilePathOfRows(LongLine(300)));
    for (auto _ : state) {
        const QByteArray bytes = ProfileFileBytes(d, format);
        benchmark::DoNotOptimize(bytes.size());
    }
}
BENCHMARK_CAPTURE(ToFile, Dxf, ProfileFileFormat::Dxf)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ToFile, Png, ProfileFileFormat::Png)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ToFile, Svg, ProfileFileFormat::Svg)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ToFile, Pdf, ProfileFileFormat::Pdf)->Unit(benchmark::kMillisecond);

// The same line as a data file: 300 segments of 钢筋混凝土管, 0.10 ha each, manholes Y1…Y301,
// the ground falling 5 cm a segment; 初算 sizes it.
int WriteLine(const QString &path)
{
    NetworkTable t;
    double ground = 22.0;
    for (int i = 0; i < 300; ++i) {
        const int r = i == 0 ? 1 : t.appendRow();
        t.setCell(r, ColLength, u"40.00"_s);
        t.setCell(r, ColArea, u"0.1000"_s);
        t.setCell(r, ColRepeatYear, u"3.0"_s);
        t.setCell(r, ColRunoff, u"0.600"_s);
        t.setCell(r, ColExtraFlow, u"0.00"_s);
        t.setCell(r, ColMaterial, u"钢筋混凝土管"_s);
        t.setCell(r, ColStartManhole, u"Y%1"_s.arg(i + 1));
        t.setCell(r, ColEndManhole, u"Y%1"_s.arg(i + 2));
        t.setCell(r, ColGroundStart, QString::number(ground, 'f', 3));
        ground -= 0.05;
        t.setCell(r, ColGroundEnd, QString::number(ground, 'f', 3));
    }
    t.Renumber();
    const QString error = WriteNetworkFile(t, path);
    if (!error.isEmpty())
        qWarning("%s", qPrintable(error));
    return error.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--write-line")
        return WriteLine(QString::fromLocal8Bit(argv[2]));
    // Fonts need the GUI application; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
