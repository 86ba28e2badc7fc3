// The SWMM export of a sewer line: the model of a calculated table, and pluvenor-cli network
// swmm through the binary, its files run by the real EPA SWMM 5 engine.
#include "common/Error.h"
#include "network/NetworkFile.h"
#include "support/Files.h"
#include "support/NetworkTestSupport.h"
#include "support/Run.h"
#include "support/SwmmEngine.h"
#include "swmm/NetworkSwmm.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

using namespace pluvenor;
using namespace pluvenor::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// A segment of the cells given, in a new row (the first fills the table's empty row).
void appendSegment(NetworkTable &t, const QList<std::pair<int, QString>> &cells)
{
    int r = t.rowCount();
    if (!t.cell(r, ColSegment).isEmpty())
        r = t.appendRow();
    t.Renumber();
    for (const auto &[column, text] : cells)
        t.setCell(r, column, text);
}

// A calculated table as the cells hold it: two pipes and a rectangular ditch, Y1 → Y4.
NetworkTable calculatedLine()
{
    NetworkTable t;
    const struct {
        const char *from, *to, *length, *area, *psi, *extra, *material, *diameter, *inner, *gStart, *gEnd, *iStart,
            *iEnd;
    } rows[] = {
        {"Y1", "Y2", "40", "0.5000", "0.650", "", "钢筋混凝土管", "DN300", "300", "10.00", "9.90", "8.60", "8.48"},
        {"Y2", "Y3", "50", "0.0000", "0.650", "12.00", "钢筋混凝土管", "DN400", "400", "9.90", "9.80", "8.38", "8.23"},
        {"Y3", "Y4", "30", "0.3000", "0.700", "", "矩形明沟 n=0.015", "0.6", "0.6×0.45", "9.80", "9.70", "8.20",
         "8.14"},
    };
    for (const auto &row : rows)
        appendSegment(t,
                      {{ColStartManhole, QString::fromUtf8(row.from)},
                       {ColEndManhole, QString::fromUtf8(row.to)},
                       {ColLength, QString::fromUtf8(row.length)},
                       {ColArea, QString::fromUtf8(row.area)},
                       {ColRunoff, QString::fromUtf8(row.psi)},
                       {ColExtraFlow, QString::fromUtf8(row.extra)},
                       {ColMaterial, QString::fromUtf8(row.material)},
                       {ColDiameter, QString::fromUtf8(row.diameter)},
                       {ColInnerOrSection, QString::fromUtf8(row.inner)},
                       {ColGroundStart, QString::fromUtf8(row.gStart)},
                       {ColGroundEnd, QString::fromUtf8(row.gEnd)},
                       {ColInvertStart, QString::fromUtf8(row.iStart)},
                       {ColInvertEnd, QString::fromUtf8(row.iEnd)}});
    return t;
}

// Concrete pipes of 40 m, 0.3 ha and ψ 0.65 between the manholes named, each with its inner
// size, grounds and inverts.
struct PipeRow {
    const char *from, *to, *inner, *gStart, *gEnd, *iStart, *iEnd;
};

NetworkTable pipeLine(std::initializer_list<PipeRow> rows)
{
    NetworkTable t;
    for (const PipeRow &row : rows)
        appendSegment(t,
                      {{ColStartManhole, QString::fromUtf8(row.from)},
                       {ColEndManhole, QString::fromUtf8(row.to)},
                       {ColLength, u"40"_s},
                       {ColArea, u"0.3000"_s},
                       {ColRunoff, u"0.650"_s},
                       {ColMaterial, u"钢筋混凝土管"_s},
                       {ColDiameter, u"DN300"_s},
                       {ColInnerOrSection, QString::fromUtf8(row.inner)},
                       {ColGroundStart, QString::fromUtf8(row.gStart)},
                       {ColGroundEnd, QString::fromUtf8(row.gEnd)},
                       {ColInvertStart, QString::fromUtf8(row.iStart)},
                       {ColInvertEnd, QString::fromUtf8(row.iEnd)}});
    return t;
}

// Three blocks of 10 minutes: 30, 90 and 40 mm/h.
swmm::Rain threeBlocks()
{
    swmm::Rain rain;
    rain.stepMinutes = 10;
    rain.intensities = {30, 90, 40};
    return rain;
}

swmm::Rain twoBlocks()
{
    swmm::Rain rain;
    rain.stepMinutes = 5;
    rain.intensities = {60, 120};
    return rain;
}

TEST(NetworkSwmm, ModelOfACalculatedLine)
{
    const swmm::Model m = swmm::NetworkModel(calculatedLine(), twoBlocks(), 40, [](const QString &material) {
        EXPECT_EQ(material, u"钢筋混凝土管"_s);
        return 0.013;
    });
    ASSERT_EQ(m.junctions.size(), 3u);
    // Y2: the pipe from Y1 arrives at 8.48, the one leaving starts at 8.38 → invert 8.38,
    // depth to the ground 9.90 − 8.38 = 1.52.
    EXPECT_EQ(m.junctions[1].name, u"Y2"_s);
    EXPECT_DOUBLE_EQ(m.junctions[1].invert, 8.38);
    EXPECT_DOUBLE_EQ(m.junctions[1].ground, 9.90);
    EXPECT_DOUBLE_EQ(m.junctions[0].invert, 8.60);
    ASSERT_EQ(m.outfalls.size(), 1u);
    EXPECT_EQ(m.outfalls[0].name, u"Y4"_s);
    EXPECT_DOUBLE_EQ(m.outfalls[0].invert, 8.14);

    ASSERT_EQ(m.conduits.size(), 3u);
    EXPECT_EQ(m.conduits[0].name, u"1-2"_s);
    EXPECT_EQ(m.conduits[0].section, swmm::Section::Circular);
    EXPECT_DOUBLE_EQ(m.conduits[0].size, 0.3);
    EXPECT_DOUBLE_EQ(m.conduits[0].inletInvert, 8.60);
    EXPECT_DOUBLE_EQ(m.conduits[0].outletInvert, 8.48);
    EXPECT_EQ(m.conduits[2].section, swmm::Section::RectOpen);
    EXPECT_DOUBLE_EQ(m.conduits[2].width, 0.6);
    EXPECT_DOUBLE_EQ(m.conduits[2].size, 0.45);
    EXPECT_DOUBLE_EQ(m.conduits[2].roughness, 0.015);

    // The segment without an own area has no subcatchment; its additional flow enters at Y2.
    ASSERT_EQ(m.subcatchments.size(), 2u);
    EXPECT_EQ(m.subcatchments[1].outlet, u"Y3"_s);
    EXPECT_DOUBLE_EQ(m.subcatchments[1].area, 0.3);
    EXPECT_DOUBLE_EQ(m.subcatchments[1].runoff, 0.7);
    EXPECT_DOUBLE_EQ(m.subcatchments[1].overland, 40);
    ASSERT_EQ(m.inflows.size(), 1u);
    EXPECT_EQ(m.inflows[0].node, u"Y2"_s);
    EXPECT_DOUBLE_EQ(m.inflows[0].flow, 12);
}

// Two trees: Y1 and Y3 join at Y2 and flow to Y4; Z1 flows to Z2 on its own. Each outlet
// is a free outfall; SWMM runs the file.
TEST(NetworkSwmm, BranchedLineWithTwoOutletsRunsInSwmm)
{
    const NetworkTable t = pipeLine({
        {"Y1", "Y2", "300", "10.00", "9.90", "8.60", "8.48"},
        {"Y3", "Y2", "300", "10.10", "9.90", "8.70", "8.48"},
        {"Y2", "Y4", "400", "9.90", "9.80", "8.38", "8.23"},
        {"Z1", "Z2", "300", "9.50", "9.40", "8.20", "8.08"},
    });
    const swmm::Model m = swmm::NetworkModel(t, threeBlocks(), 50, [](const QString &) { return 0.013; });
    ASSERT_EQ(m.outfalls.size(), 2u);
    EXPECT_EQ(m.outfalls[0].name, u"Y4"_s);
    EXPECT_EQ(m.outfalls[1].name, u"Z2"_s);
    EXPECT_EQ(m.junctions.size(), 4u); // Y1, Y2, Y3, Z1
    QTemporaryDir dir;
    const QString path = dir.filePath(u"branches.inp"_s);
    // The summary counts what the file holds: 4 manholes, 2 outlets, 4 pipes, 4 catchments,
    // (30 + 90 + 40) mm/h × 10 min = 26.667 mm.
    EXPECT_TRUE(
        swmm::ExportSummary(path, m).endsWith(u"检查井4个，出水口2个，管段4个，汇水区4个；设计暴雨总雨量26.667mm"_s))
        << swmm::ExportSummary(path, m).toStdString();
    swmm::SaveInput(m, path);
    const SwmmResult r = RunSwmm(path);
    ASSERT_TRUE(r.ran);
    EXPECT_EQ(r.error, QString());
    EXPECT_LT(std::abs(r.routingContinuity), 1.0);
    EXPECT_NEAR(r.precipitationMm, 26.667, 0.01); // (30 + 90 + 40) mm/h × 10 min
    ASSERT_EQ(r.peakFlows.size(), 4);
    // The pipe below the junction carries both branches.
    EXPECT_GT(r.peakFlows[u"3-4"_s], r.peakFlows[u"1-2"_s] + r.peakFlows[u"2-3"_s] * 0.9);
}

// Three segments end at the outlet manhole Y4 (Y1, Y2 and Y3 each straight to it) and a
// manhole is already called "Y4_2". SWMM lets one link only reach an outfall (ERROR 141): each
// arriving pipe discharges through an outfall of its own at its own invert, the names clear of
// the manholes', and the engine runs the file.
TEST(NetworkSwmm, SeveralSegmentsEndingAtTheOutletRunInSwmm)
{
    const NetworkTable t = pipeLine({
        {"Y4_2", "Y1", "300", "10.20", "10.00", "8.80", "8.64"},
        {"Y1", "Y4", "300", "10.00", "9.80", "8.60", "8.48"},
        {"Y2", "Y4", "400", "10.10", "9.80", "8.70", "8.38"},
        {"Y3", "Y4", "300", "10.00", "9.80", "8.65", "8.48"},
    });
    const swmm::Model m = swmm::NetworkModel(t, threeBlocks(), 50, [](const QString &) { return 0.013; });
    // One outfall per arriving pipe, each at the invert its pipe arrives at.
    const struct {
        const char *name, *conduit;
        double invert;
    } outfalls[] = {{"Y4", "2-3", 8.48}, {"Y4_3", "3-4", 8.38}, {"Y4_4", "4-5", 8.48}};
    ASSERT_EQ(m.outfalls.size(), std::size(outfalls));
    for (size_t k = 0; k < std::size(outfalls); ++k) {
        EXPECT_EQ(m.outfalls[k].name, QString::fromUtf8(outfalls[k].name));
        EXPECT_DOUBLE_EQ(m.outfalls[k].invert, outfalls[k].invert);
        const auto conduit = std::find_if(m.conduits.begin(), m.conduits.end(), [&](const swmm::Conduit &c) {
            return c.name == QString::fromUtf8(outfalls[k].conduit);
        });
        ASSERT_NE(conduit, m.conduits.end());
        EXPECT_EQ(conduit->to, m.outfalls[k].name);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(u"outlet.inp"_s);
    // Y4_2, Y1, Y2, Y3 are manholes; the three outfalls stand for the one outlet Y4.
    EXPECT_TRUE(swmm::ExportSummary(path, m).contains(u"检查井4个，出水口1个，管段4个"_s))
        << swmm::ExportSummary(path, m).toStdString();
    swmm::SaveInput(m, path);
    const SwmmResult r = RunSwmm(path);
    ASSERT_TRUE(r.ran);
    EXPECT_EQ(r.error, QString());
    EXPECT_LT(std::abs(r.routingContinuity), 1.0);
    ASSERT_EQ(r.peakFlows.size(), 4);
    for (auto it = r.peakFlows.begin(); it != r.peakFlows.end(); ++it)
        EXPECT_GT(it.value(), 0) << it.key().toStdString();
}

// Random trees of 4 to 30 manholes draining to one or two outlets, each manhole to one with a
// smaller number, so that outlets often take several segments: every file the export writes
// is one the engine runs, with flow in every conduit.
TEST(NetworkSwmm, RandomTreesRunInSwmm)
{
    QRandomGenerator random(27);
    QTemporaryDir dir;
    for (int tree = 0; tree < 8; ++tree) {
        const int manholes = 4 + int(random.bounded(27));
        const int outlets = 1 + int(random.bounded(2));
        std::vector<int> below(size_t(manholes), -1), depth(size_t(manholes), 0);
        NetworkTable t;
        for (int k = outlets; k < manholes; ++k) {
            below[size_t(k)] = int(random.bounded(k));
            depth[size_t(k)] = depth[size_t(below[size_t(k)])] + 1;
        }
        // Inverts rise 0.2 m per step up the tree; each pipe ends 0.05 m above the lower
        // manhole's invert; ground 2 m above the invert.
        auto invert = [&](int k) { return 5.0 + 0.2 * depth[size_t(k)]; };
        for (int k = outlets; k < manholes; ++k) {
            const int to = below[size_t(k)];
            appendSegment(t,
                          {
                              {ColStartManhole, u"M%1"_s.arg(k)},
                              {ColEndManhole, u"M%1"_s.arg(to)},
                              {ColLength, u"40"_s},
                              {ColArea, u"0.2000"_s},
                              {ColRunoff, u"0.600"_s},
                              {ColMaterial, u"钢筋混凝土管"_s},
                              {ColDiameter, u"DN400"_s},
                              {ColInnerOrSection, u"400"_s},
                              {ColGroundStart, FormatFixed(invert(k) + 2, 3)},
                              {ColGroundEnd, FormatFixed(invert(to) + 2, 3)},
                              {ColInvertStart, FormatFixed(invert(k), 3)},
                              {ColInvertEnd, FormatFixed(invert(to) + 0.05, 3)},
                          });
        }
        const swmm::Model m = swmm::NetworkModel(t, threeBlocks(), 50, [](const QString &) { return 0.013; });
        const QString path = dir.filePath(u"tree%1.inp"_s.arg(tree));
        swmm::SaveInput(m, path);
        const SwmmResult r = RunSwmm(path);
        ASSERT_TRUE(r.ran);
        EXPECT_EQ(r.error, QString()) << "tree " << tree;
        EXPECT_LT(std::abs(r.routingContinuity), 1.0) << "tree " << tree;
        EXPECT_EQ(r.peakFlows.size(), manholes - outlets) << "tree " << tree;
        for (auto it = r.peakFlows.begin(); it != r.peakFlows.end(); ++it)
            EXPECT_GT(it.value(), 0) << "tree " << tree << " " << it.key().toStdString();
    }
}

TEST(NetworkSwmm, LineWithoutElevationsIsRefused)
{
    NetworkTable t = calculatedLine();
    t.setCell(2, ColInvertEnd, QString());
    try {
        swmm::NetworkModel(t, twoBlocks(), 50, [](const QString &) { return 0.013; });
        ADD_FAILURE() << "accepted";
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().startsWith(u"管段\"2-3\"：没有管内底标高"_s)) << e.message().toStdString();
    }
}

TEST(NetworkSwmm, ExportBoxes)
{
    const struct {
        swmm::ExportBoxTexts texts;
        QString error; // empty: accepted
    } cases[] = {
        {{}, {}},
        {{u"3"_s, u"120"_s, u"2.5"_s, u"0.4"_s, u"50"_s}, u"整数分钟"_s},
        {{u"3"_s, u"180"_s, u"5"_s, u"1"_s, u"50"_s}, u"出错："_s},
        {{u"3"_s, u"180"_s, u"5"_s, u"0.4"_s, u"0"_s}, u"出错：[地面漫流长度m]数值有误，请检查！"_s},
    };
    for (const auto &c : cases) {
        swmm::ExportSettings s;
        const QString error = swmm::ReadExportBoxes(c.texts, s);
        if (c.error.isEmpty())
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        else
            EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
    }
}

// Five segments of a street, ground falling 0.1 m in 50 m; the calculation finds the
// diameters and the inverts, the export adds the Chicago storm of 天津's formula.
NetworkTable fiveSegments(bool withGround)
{
    NetworkTable t;
    for (int k = 0; k < 5; ++k) {
        const int r = addRow(t, {50, 0.8, 3, 0.65, u"钢筋混凝土管"_s, u"3.0"_s, k == 2 ? 20.0 : 0.0});
        t.setCell(r, ColStartManhole, u"Y%1"_s.arg(k + 1));
        t.setCell(r, ColEndManhole, u"Y%1"_s.arg(k + 2));
        if (withGround) {
            t.setCell(r, ColGroundStart, FormatFixed(20.0 - 0.1 * k, 2));
            t.setCell(r, ColGroundEnd, FormatFixed(20.0 - 0.1 * (k + 1), 2));
        }
    }
    return t;
}

TEST(NetworkSwmmCli, FiveSegmentLineRunsInSwmm)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(u"线.txt"_s), inp = dir.filePath(u"线.inp"_s);
    writeFile(in, WriteNetworkFileBytes(fiveSegments(true)));
    const CliRun r = cli({u"network"_s, u"swmm"_s, in, u"-o"_s, inp, u"--province"_s, u"天津"_s, u"--city"_s, u"天津"_s,
                          u"--P"_s, u"3"_s, u"--duration"_s, u"120"_s, u"--step"_s, u"5"_s});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(u"已写入SWMM文件："_s)) << r.out.toStdString();
    const SwmmResult s = RunSwmm(inp);
    ASSERT_TRUE(s.ran);
    EXPECT_EQ(s.error, QString());
    EXPECT_LT(std::abs(s.runoffContinuity), 1.0);
    EXPECT_LT(std::abs(s.routingContinuity), 1.0);
    ASSERT_EQ(s.peakFlows.size(), 5);
    for (auto it = s.peakFlows.begin(); it != s.peakFlows.end(); ++it)
        EXPECT_GT(it.value(), 0) << it.key().toStdString();
    // The storm's total as the design-storm command gives it for the same formula and boxes.
    const CliRun storm = cli({u"storm"_s, u"chicago"_s, u"天津"_s, u"天津"_s, u"--P"_s, u"3"_s, u"--duration"_s,
                              u"120"_s, u"--step"_s, u"5"_s, u"--peak"_s, u"0.4"_s});
    ASSERT_EQ(storm.code, 0) << storm.err.toStdString();
    const QString total = lines(storm.out).last().section(u'\t', 1);
    EXPECT_NEAR(s.precipitationMm, total.toDouble(), total.toDouble() * 0.001);
}

// The calculation's options reach the export: Y1's invert is its ground 20.00 less the cover
// and the outer diameter of the DN500 the calculation chose (wall 50 mm by GB/T 11836: 0.6 m),
// 20 − 0.7 − 0.6 = 18.7 by default, 20 − 1.2 − 0.6 = 18.2 with --min-cover 1.2 (the end cover
// gives 19.90 − 1.3 + 0.15 = 18.75 and 18.25); the junction's depth is the rest to the ground.
TEST(NetworkSwmmCli, CalculationOptionsReachTheFile)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(u"线.txt"_s), inp = dir.filePath(u"线.inp"_s);
    writeFile(in, WriteNetworkFileBytes(fiveSegments(true)));
    for (const auto &[cover, junction] :
         {std::pair{QString(), u"\nY1 +18.7 +1.3 "_s}, std::pair{u"1.2"_s, u"\nY1 +18.2 +1.8 "_s}}) {
        QStringList args
            = {u"network"_s, u"swmm"_s, in, u"-o"_s, inp, u"--province"_s, u"天津"_s, u"--city"_s, u"天津"_s};
        if (!cover.isEmpty())
            args << u"--min-cover"_s << cover;
        const CliRun r = cli(args);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        QFile f(inp);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QRegularExpression(junction))) << junction.toStdString();
    }
}

TEST(NetworkSwmmCli, RefusesALineWithoutElevationsAndBadBoxes)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(u"线.txt"_s), inp = dir.filePath(u"线.inp"_s);
    writeFile(in, WriteNetworkFileBytes(fiveSegments(false)));
    const QStringList base
        = {u"network"_s, u"swmm"_s, in, u"-o"_s, inp, u"--province"_s, u"天津"_s, u"--city"_s, u"天津"_s};
    const CliRun none = cli(base);
    EXPECT_EQ(none.code, 1);
    EXPECT_TRUE(none.err.contains(u"出错：管线没有地面标高，不能导出SWMM文件"_s)) << none.err.toStdString();
    EXPECT_FALSE(QFile::exists(inp));
    const CliRun step = cli(base + QStringList{u"--step"_s, u"2.5"_s});
    EXPECT_EQ(step.code, 2);
    EXPECT_TRUE(step.err.contains(u"整数分钟"_s)) << step.err.toStdString();
}

// Two streets meet at the outlet Y3 (Y1 → Y3 and Y2 → Y3): calculated, exported and run by
// the engine from the command line, one outfall for each arriving pipe.
TEST(NetworkSwmmCli, TwoSegmentsEndingAtTheOutletRunInSwmm)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(u"线.txt"_s), inp = dir.filePath(u"线.inp"_s);
    NetworkTable t;
    for (const auto &[from, ground] : {std::pair{u"Y1"_s, u"20.10"_s}, std::pair{u"Y2"_s, u"20.05"_s}}) {
        const int r = addRow(t, {50, 0.8, 3, 0.65, u"钢筋混凝土管"_s, u"3.0"_s, 0});
        t.setCell(r, ColStartManhole, from);
        t.setCell(r, ColEndManhole, u"Y3"_s);
        t.setCell(r, ColGroundStart, ground);
        t.setCell(r, ColGroundEnd, u"20.00"_s);
    }
    writeFile(in, WriteNetworkFileBytes(t));
    const CliRun r = cli({u"network"_s, u"swmm"_s, in, u"-o"_s, inp, u"--province"_s, u"天津"_s, u"--city"_s, u"天津"_s,
                          u"--duration"_s, u"120"_s});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(u"检查井2个，出水口1个，管段2个"_s)) << r.out.toStdString();
    const QString text = QString::fromUtf8(readFile(inp));
    EXPECT_TRUE(text.contains(QRegularExpression(u"\nY3 +[0-9.]+ +FREE"_s))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(u"\nY3_2 +[0-9.]+ +FREE"_s))) << text.toStdString();
    const SwmmResult s = RunSwmm(inp);
    ASSERT_TRUE(s.ran);
    EXPECT_EQ(s.error, QString());
    ASSERT_EQ(s.peakFlows.size(), 2);
    for (auto it = s.peakFlows.begin(); it != s.peakFlows.end(); ++it)
        EXPECT_GT(it.value(), 0) << it.key().toStdString();
}

// Without --P the storm is of the line's own P, the largest of its segments: here 2, 5, 2, 2, 2
// years → P = 5, said in the summary and the file's title; its depth is the design-storm
// command's for P = 5, and differs from the one of P = 3 the export used before. --P 3 still
// gives P = 3.
TEST(NetworkSwmmCli, StormOfTheLinesOwnReturnPeriod)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(u"线.txt"_s), inp = dir.filePath(u"线.inp"_s);
    NetworkTable t = fiveSegments(true);
    for (int r = 1; r <= t.rowCount(); ++r)
        t.setCell(r, ColRepeatYear, r == 2 ? u"5.0"_s : u"2.0"_s);
    writeFile(in, WriteNetworkFileBytes(t));
    auto stormDepth = [](const QString &P) {
        const CliRun storm = cli({u"storm"_s, u"chicago"_s, u"天津"_s, u"天津"_s, u"--P"_s, P, u"--duration"_s,
                                  u"120"_s, u"--step"_s, u"5"_s, u"--peak"_s, u"0.4"_s});
        EXPECT_EQ(storm.code, 0) << storm.err.toStdString();
        return lines(storm.out).last().section(u'\t', 1).toDouble();
    };
    const QStringList base = {u"network"_s, u"swmm"_s,   in,        u"-o"_s,         inp,     u"--province"_s,
                              u"天津"_s,    u"--city"_s, u"天津"_s, u"--duration"_s, u"120"_s};
    const struct {
        QStringList extra;
        QString said, title;
        double depth;
    } cases[] = {
        {{},
         u"设计暴雨：芝加哥雨型，P=5年（管线各管段重现期的最大值），T=120min"_s,
         u"P=5a T=120min"_s,
         stormDepth(u"5"_s)},
        {{u"--P"_s, u"3"_s},
         u"设计暴雨：芝加哥雨型，P=3年（按输入），T=120min"_s,
         u"P=3a T=120min"_s,
         stormDepth(u"3"_s)},
    };
    ASSERT_GT(std::abs(cases[0].depth - cases[1].depth), 1.0);
    for (const auto &c : cases) {
        const CliRun r = cli(base + c.extra);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(c.said)) << r.out.toStdString();
        EXPECT_TRUE(QString::fromUtf8(readFile(inp)).contains(c.title));
        const SwmmResult s = RunSwmm(inp);
        ASSERT_TRUE(s.ran);
        EXPECT_NEAR(s.precipitationMm, c.depth, c.depth * 0.001);
    }
}

} // namespace
