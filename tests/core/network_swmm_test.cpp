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
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

using namespace pluvenor;
using namespace pluvenor::test;
using namespace Qt::Literals::StringLiterals;

namespace {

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
    for (const auto &row : rows) {
        int r = t.rowCount();
        if (!t.cell(r, ColSegment).isEmpty())
            r = t.appendRow();
        t.Renumber();
        const QList<std::pair<int, const char *>> cells
            = {{ColStartManhole, row.from},  {ColEndManhole, row.to},     {ColLength, row.length},
               {ColArea, row.area},          {ColRunoff, row.psi},        {ColExtraFlow, row.extra},
               {ColMaterial, row.material},  {ColDiameter, row.diameter}, {ColInnerOrSection, row.inner},
               {ColGroundStart, row.gStart}, {ColGroundEnd, row.gEnd},    {ColInvertStart, row.iStart},
               {ColInvertEnd, row.iEnd}};
        for (const auto &[column, text] : cells)
            t.setCell(r, column, QString::fromUtf8(text));
    }
    return t;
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
    NetworkTable t;
    const struct {
        const char *from, *to, *inner, *gStart, *gEnd, *iStart, *iEnd;
    } rows[] = {
        {"Y1", "Y2", "300", "10.00", "9.90", "8.60", "8.48"},
        {"Y3", "Y2", "300", "10.10", "9.90", "8.70", "8.48"},
        {"Y2", "Y4", "400", "9.90", "9.80", "8.38", "8.23"},
        {"Z1", "Z2", "300", "9.50", "9.40", "8.20", "8.08"},
    };
    for (const auto &row : rows) {
        int r = t.rowCount();
        if (!t.cell(r, ColSegment).isEmpty())
            r = t.appendRow();
        t.Renumber();
        const QList<std::pair<int, const char *>> cells
            = {{ColStartManhole, row.from}, {ColEndManhole, row.to},        {ColLength, "40"},
               {ColArea, "0.3000"},         {ColRunoff, "0.650"},           {ColMaterial, "钢筋混凝土管"},
               {ColDiameter, "DN300"},      {ColInnerOrSection, row.inner}, {ColGroundStart, row.gStart},
               {ColGroundEnd, row.gEnd},    {ColInvertStart, row.iStart},   {ColInvertEnd, row.iEnd}};
        for (const auto &[column, text] : cells)
            t.setCell(r, column, QString::fromUtf8(text));
    }
    swmm::Rain rain;
    rain.stepMinutes = 10;
    rain.intensities = {30, 90, 40};
    const swmm::Model m = swmm::NetworkModel(t, rain, 50, [](const QString &) { return 0.013; });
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

} // namespace
