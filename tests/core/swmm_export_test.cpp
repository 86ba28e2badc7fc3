// The EPA SWMM 5 input file of a drainage line: every exported file is run by the real
// engine (swmm-toolkit), which must finish without error, keep its continuity errors under
// 1 %, rain exactly the storm's depth and carry flow in every conduit.
#include "common/Error.h"
#include "support/SwmmEngine.h"
#include "swmm/SwmmModel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace pluvenor;
using namespace pluvenor::swmm;

namespace {

// Chicago design storm (Keifer and Chu) from i = A/(t + b)^n in mm/min, A = A1(1 + C·lgP),
// peak at r·T. The depth in the tb minutes before the peak is A·tb/(tb/r + b)^n, in the ta
// minutes after it A·ta/(ta/(1 − r) + b)^n; blocks are differences of that cumulative
// curve on the grid k·Δt, so the total is A·T/(T + b)^n.
Rain ChicagoStorm(double A1, double C, double b, double n, double P, int T, int step, double r)
{
    const double A = A1 * (1 + C * std::log10(P));
    const double peak = r * T;
    auto before = [&](double tb) { return A * tb / std::pow(tb / r + b, n); };
    auto after = [&](double ta) { return A * ta / std::pow(ta / (1 - r) + b, n); };
    auto cumulative = [&](double tau) {
        return tau <= peak ? before(peak) - before(peak - tau) : before(peak) + after(tau - peak);
    };
    Rain rain;
    rain.stepMinutes = step;
    for (int k = 0; k * step < T; ++k)
        rain.intensities.push_back((cumulative((k + 1) * step) - cumulative(k * step)) * 60.0 / step);
    return rain;
}

// The reference storm of the design-storm work: A1 17.969, C 1.24, b 18.415, n 0.785, P 3,
// T 180, Δt 5, r 0.43 → 80.9175 mm.
Rain ReferenceStorm()
{
    return ChicagoStorm(17.969, 1.24, 18.415, 0.785, 3, 180, 5, 0.43);
}

// Five pipes of 50 m at 3 ‰, crowns matched at each manhole, ground 2.5 m above the
// upstream invert; 0.8 ha of ψ 0.6 to each manhole and 20 L/s more at the third.
Model FivePipeLine(const QStringList &manholes, const QStringList &segments)
{
    Model m;
    m.title = u"five pipes"_s;
    const double diameters[] = {0.5, 0.6, 0.8, 0.9, 1.0};
    double upstreamInvert = 18.0;
    for (int k = 0; k < 5; ++k) {
        const double downstreamInvert = upstreamInvert - 0.003 * 50;
        m.junctions.push_back({manholes[k], upstreamInvert, upstreamInvert + 2.5});
        Conduit c;
        c.name = segments[k];
        c.from = manholes[k];
        c.to = manholes[k + 1];
        c.length = 50;
        c.roughness = 0.013;
        c.inletInvert = upstreamInvert;
        c.outletInvert = downstreamInvert;
        c.size = diameters[k];
        m.conduits.push_back(c);
        m.subcatchments.push_back({u"S-"_s + segments[k], manholes[k], 0.8, 0.6, 50});
        const double next = k < 4 ? diameters[k + 1] : diameters[k];
        upstreamInvert = downstreamInvert - (next - diameters[k]); // crown to crown
    }
    m.outfalls = {{manholes[5], upstreamInvert}};
    m.inflows.push_back({manholes[2], 20});
    m.rain = ReferenceStorm();
    return m;
}

QString Written(const QTemporaryDir &dir, const Model &m, const QString &name = u"line.inp"_s)
{
    const QString path = dir.filePath(name);
    SaveInput(m, path);
    return path;
}

void ExpectSoundRun(const QString &path, const Model &m, int conduits)
{
    const test::SwmmResult r = test::RunSwmm(path);
    ASSERT_TRUE(r.ran);
    EXPECT_EQ(r.error, QString());
    EXPECT_LT(std::abs(r.runoffContinuity), 1.0);
    EXPECT_LT(std::abs(r.routingContinuity), 1.0);
    const double depth = RainDepth(m.rain);
    EXPECT_NEAR(r.precipitationMm, depth, depth * 0.001);
    EXPECT_EQ(r.peakFlows.size(), conduits);
    for (auto it = r.peakFlows.begin(); it != r.peakFlows.end(); ++it)
        EXPECT_GT(it.value(), 0) << it.key().toStdString();
}

TEST(SwmmExport, TheHelperStormMatchesTheReference)
{
    const Rain rain = ReferenceStorm();
    ASSERT_EQ(rain.intensities.size(), 36u);
    EXPECT_NEAR(RainDepth(rain), 80.9175, 1e-4);
    EXPECT_NEAR(rain.intensities[15], 144.167, 1e-3); // the block 75–80 min
}

TEST(SwmmExport, FivePipeLineRunsInSwmm)
{
    QTemporaryDir dir;
    const Model m = FivePipeLine({u"Y1"_s, u"Y2"_s, u"Y3"_s, u"Y4"_s, u"Y5"_s, u"OUT"_s},
                                 {u"1-2"_s, u"2-3"_s, u"3-4"_s, u"4-5"_s, u"5-6"_s, u"x"_s});
    const QString path = Written(dir, m);
    ExpectSoundRun(path, m, 5);
    const QMap<QString, double> peaks = test::RunSwmm(path).peakFlows;
    // Plain names are the ids; the flow grows down the line.
    ASSERT_TRUE(peaks.contains(u"1-2"_s) && peaks.contains(u"5-6"_s));
    EXPECT_GT(peaks[u"5-6"_s], peaks[u"1-2"_s]);
}

// Chinese manhole numbers become generated ids, with the names kept in [TAGS] and comments.
TEST(SwmmExport, NamesThatAreNotPlainAsciiGetIdsAndTags)
{
    QTemporaryDir dir;
    const Model m = FivePipeLine({u"雨1"_s, u"雨2"_s, u"雨3"_s, u"雨4"_s, u"雨5"_s, u"出水口 1"_s},
                                 {u"1-2"_s, u"2-3"_s, u"3-4"_s, u"4-5"_s, u"5-6"_s, u"x"_s});
    const QString path = Written(dir, m);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(u"\n[TAGS]\n"_s));
    EXPECT_TRUE(text.contains(QRegularExpression(u"\nNode +J1 +雨1\n"_s)));
    EXPECT_TRUE(text.contains(QRegularExpression(u"\nNode +J6 +出水口_1\n"_s)));
    EXPECT_TRUE(text.contains(QRegularExpression(u"\n1-2 +J1 +J2 +50 "_s))); // links keep their plain ids
    ExpectSoundRun(path, m, 5);
}

// Open ditches: a rectangular and a trapezoidal one, a storm of 10-minute blocks that runs
// past midnight, an own area-free segment.
TEST(SwmmExport, DitchesRunInSwmm)
{
    QTemporaryDir dir;
    Model m;
    m.junctions = {{u"A"_s, 10.0, 10.6}, {u"B"_s, 9.8, 10.5}};
    m.outfalls = {{u"C"_s, 9.6}};
    Conduit rect;
    rect.name = u"A-B"_s;
    rect.from = u"A"_s;
    rect.to = u"B"_s;
    rect.length = 80;
    rect.roughness = 0.015;
    rect.inletInvert = 10.0;
    rect.outletInvert = 9.8;
    rect.section = Section::RectOpen;
    rect.size = 0.5;
    rect.width = 0.4;
    Conduit trap = rect;
    trap.name = u"B-C"_s;
    trap.from = u"B"_s;
    trap.to = u"C"_s;
    trap.inletInvert = 9.8;
    trap.outletInvert = 9.6;
    trap.section = Section::Trapezoidal;
    trap.size = 0.6;
    trap.width = 0.4;
    trap.sideSlope = 1.5;
    m.conduits = {rect, trap};
    m.subcatchments = {{u"SA"_s, u"A"_s, 0.3, 0.5, 40}};
    m.rain = ChicagoStorm(17.969, 1.24, 18.415, 0.785, 3, 120, 10, 0.5);
    m.start = QDateTime(QDate(2024, 6, 30), QTime(23, 0));
    const QString path = Written(dir, m);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // 120 min of storm and an hour after it: 02:00 of the next day.
    EXPECT_TRUE(text.contains(QRegularExpression(u"\nEND_DATE +07/01/2024\nEND_TIME +02:00:00\n"_s)));
    EXPECT_TRUE(text.contains(QRegularExpression(u"\nA-B +RECT_OPEN +0.5 +0.4 "_s)));
    EXPECT_TRUE(text.contains(QRegularExpression(u"\nB-C +TRAPEZOIDAL +0.6 +0.4 +1.5 +1.5 "_s)));
    // The series: each block at its start, a 0 at the storm's end.
    // The two central blocks of P 3, T 120, Δt 10, r 0.5 are 97.878 mm/h each.
    EXPECT_TRUE(text.contains(QRegularExpression(u"\nDESIGN_STORM +0:50 +97.877[89]"_s)));
    EXPECT_TRUE(text.contains(QRegularExpression(u"\nDESIGN_STORM +1:00 +97.877[89]"_s)));
    EXPECT_TRUE(text.contains(QRegularExpression(u"\nDESIGN_STORM +2:00 +0\n"_s)));
    ExpectSoundRun(path, m, 2);
}

TEST(SwmmExport, ImperviousShareFollowsTheRunoffCoefficient)
{
    const SurfaceDefaults d; // ψ 0.90 impervious, 0.15 pervious
    const struct {
        double psi, percent;
    } cases[] = {{0.90, 100}, {0.95, 100}, {0.15, 0}, {0.10, 0}, {0.525, 50}, {0.60, 60}};
    for (const auto &c : cases)
        EXPECT_NEAR(ImperviousPercent(c.psi, d), c.percent, 1e-9) << c.psi;
}

// What SWMM would refuse is refused with the program's words; the old file stays.
TEST(SwmmExport, RefusesWhatSwmmCouldNotRun)
{
    const QStringList holes = {u"Y1"_s, u"Y2"_s, u"Y3"_s, u"Y4"_s, u"Y5"_s, u"OUT"_s};
    const QStringList segs = {u"1-2"_s, u"2-3"_s, u"3-4"_s, u"4-5"_s, u"5-6"_s, u"x"_s};
    const struct {
        std::function<void(Model &)> spoil;
        QString message;
    } cases[] = {
        {[](Model &m) { m.junctions[1].ground = m.junctions[1].invert; },
         // 18 − 0.003·50 − (0.6 − 0.5)
         u"检查井“Y2”的地面标高17.75m不高于井底标高17.75m"_s},
        {[](Model &m) { m.conduits[2].to = u"Y9"_s; }, u"管段“3-4”连接的检查井“Y9”不存在"_s},
        {[](Model &m) { m.junctions[3].name = u"Y3"_s; }, u"检查井编号“Y3”重复"_s},
        {[](Model &m) { m.conduits[4].name = u"1-2"_s; }, u"管段编号“1-2”重复"_s},
        {[](Model &m) { m.conduits[0].length = 0; }, u"管段“1-2”的长度必须大于0"_s},
        {[](Model &m) { m.conduits[0].size = std::nan(""); }, u"管段“1-2”的断面尺寸数值有误，请检查！"_s},
        {[](Model &m) { m.subcatchments[0].area = -1; }, u"汇水区“S-1-2”的面积必须大于0"_s},
        {[](Model &m) { m.rain.intensities.clear(); }, u"设计暴雨没有雨量数据"_s},
        {[](Model &m) { m.conduits.clear(); }, u"没有可导出的管段"_s},
        {[](Model &m) { m.outfalls.clear(); }, u"管线没有出水口"_s},
        // SWMM's ERROR 141: an outfall takes exactly one link, arriving.
        {[](Model &m) { m.conduits[3].to = u"OUT"_s; },
         u"出水口“OUT”连接了2根管段，SWMM要求每个出水口恰好连接1根管段"_s},
        {[](Model &m) { m.conduits[0].from = u"OUT"_s; }, u"出水口“OUT”不能是管段“1-2”的起点"_s},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(u"line.inp"_s);
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    for (const auto &c : cases) {
        Model m = FivePipeLine(holes, segs);
        c.spoil(m);
        try {
            SaveInput(m, path);
            ADD_FAILURE() << "accepted: " << c.message.toStdString();
        } catch (const Error &e) {
            EXPECT_EQ(e.message(), c.message);
        }
        QFile kept(path);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("old")) << c.message.toStdString();
    }
}

// A target that cannot take the file is refused with its path named.
TEST(SwmmExport, UnwritableTargetIsRefused)
{
    QTemporaryDir dir;
    const Model m = FivePipeLine({u"Y1"_s, u"Y2"_s, u"Y3"_s, u"Y4"_s, u"Y5"_s, u"OUT"_s},
                                 {u"1-2"_s, u"2-3"_s, u"3-4"_s, u"4-5"_s, u"5-6"_s, u"x"_s});
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"line.inp"_s));
    for (const QString &target : {dir.filePath(u"line.inp"_s), dir.filePath(u"no-folder/line.inp"_s)}) {
        try {
            SaveInput(m, target);
            ADD_FAILURE() << "written: " << target.toStdString();
        } catch (const Error &e) {
            EXPECT_TRUE(e.message().startsWith(u"无法写入文件“"_s + QDir::toNativeSeparators(target) + u"”："_s))
                << e.message().toStdString();
        }
    }
    EXPECT_TRUE(QFileInfo(dir.filePath(u"line.inp"_s)).isDir());
}

} // namespace
