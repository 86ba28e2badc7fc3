// The longitudinal profile of a 300-segment path (12 km at 40 m a segment, pipes growing
// from DN300 to DN1500, drops at every tenth manhole): the path found in the line, laid out,
// and written as DXF and as PNG, each in memory. Goal: `pluvenor-cli network profile` of
// such a path to DXF and to PNG under 0.5 s for the whole process; the drawing itself is
// the part measured here.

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

} // namespace

int main(int argc, char **argv)
{
    // Fonts need the GUI application; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
