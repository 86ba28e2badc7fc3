// The design checks of the sewer line: read from the cells as the grid shows them, written
// into the 校核 column after 初算 and 复算, listed by pluvenor-cli network check.
#include "common/FileWrite.h"
#include "database/FormulaDatabase.h"
#include "hydraulics/PipeCatalogue.h"
#include "network/NetworkCalc.h"
#include "network/NetworkChecks.h"
#include "network/NetworkFile.h"
#include "network/StormCalcModelNetworkDriver.h"
#include "support/Files.h"
#include "support/FixtureDatabase.h"
#include "support/NetworkTestSupport.h"
#include "support/Run.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pluvenor;
using namespace pluvenor::test;
using namespace Qt::Literals::StringLiterals;

namespace {

TPipeMaterial concrete()
{
    TPipeMaterial m;
    m.name = u"钢筋混凝土管"_s;
    m.diameters = {u"300"_s, u"400"_s, u"500"_s, u"600"_s, u"700"_s, u"800"_s};
    m.innerDiameters = m.diameters;
    m.prefix = u"DN"_s;
    m.roughness = 0.013;
    m.pipeType = u"铸铁管"_s;
    return m;
}

std::optional<TPipeMaterial> lookup(const QString &name)
{
    if (name == u"钢筋混凝土管"_s)
        return concrete();
    return std::nullopt;
}

struct Cells {
    QString material, diameter, section, slope, velocity, capacity, designFlow;
    std::vector<std::pair<int, QString>> more; // other columns
};

// A table as a calculation leaves it, every row recorded as calculated.
NetworkTable tableOf(const std::vector<Cells> &rows)
{
    NetworkTable t;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = i == 0 ? 1 : t.appendRow();
        const Cells &c = rows[i];
        for (const auto &[column, text] : std::vector<std::pair<int, QString>>{{ColMaterial, c.material},
                                                                               {ColDiameter, c.diameter},
                                                                               {ColInnerOrSection, c.section},
                                                                               {ColSlope, c.slope},
                                                                               {ColVelocity, c.velocity},
                                                                               {ColCapacity, c.capacity},
                                                                               {ColDesignFlow, c.designFlow}})
            t.setCell(r, column, text);
        for (const auto &[column, text] : c.more)
            t.setCell(r, column, text);
    }
    t.Renumber();
    t.beginCalculation({});
    for (int r = 1; r <= t.rowCount(); ++r)
        t.recordSegment(r, {});
    return t;
}

QStringList checksOf(const CheckFindings &findings, const QString &segment)
{
    QStringList names;
    for (const CheckFinding &f : findings)
        if (f.segment == segment)
            names << f.check;
    return names;
}

// Hand-set cells for each kind of finding, velocities and capacities worked out by
// Manning (R = D/4 for a full pipe):
//   DN600 at 2‰: v = 0.282311·0.044721/0.013 = 0.97 m/s, Q = 274.6 L/s;
//   DN300 at 10‰: v = 0.177845·0.1/0.013 = 1.37 m/s, Q = 96.70 L/s — three steps below DN600;
//   DN300 at 2‰: v = 0.61 m/s, Q = 43.246 L/s;
//   ditch 0.25 × 0.30 at 50‰: v = 3.41 m/s, Q = 255.68 L/s (masonry: 3.0 × 0.85 = 2.55 m/s);
//   DN400 at 5‰: v = 0.215443·0.070711/0.013 = 1.17 m/s, Q = 147.3 L/s; cover 1.000 − 0.400 m.
TEST(NetworkChecks, CellsGiveTheFindingsAndTheCheckColumn)
{
    NetworkTable t = tableOf({
        {u"钢筋混凝土管"_s, u"DN600"_s, u"600"_s, u"2.0"_s, u"0.97"_s, u"274.600"_s, u"200.00"_s, {}},
        {u"钢筋混凝土管"_s, u"DN300"_s, u"300"_s, u"10.0"_s, u"1.37"_s, u"96.700"_s, u"90.00"_s, {}},
        {u"钢筋混凝土管"_s, u"DN300"_s, u"300"_s, u"2.0"_s, u"0.61"_s, u"43.246"_s, u"40.00"_s, {}},
        {u"矩形明沟 n=0.013"_s,
         u"0.25"_s,
         u"0.25×0.3"_s,
         u"50.0"_s,
         u"3.41"_s,
         u"255.680"_s,
         u"250.00"_s,
         {{ColDitchLining, u"浆砌块石或浆砌砖"_s}, {ColDitchTotalDepth, u"0.45"_s}}},
        {u"钢筋混凝土管"_s,
         u"DN400"_s,
         u"400"_s,
         u"5.0"_s,
         u"1.17"_s,
         u"147.300"_s,
         u"147.31"_s,
         {{ColDepthStart, u"1.000"_s}, {ColDepthEnd, u"1.200"_s}, {ColDrop, u"2.100 跌水井"_s}}},
    });
    WriteNetworkChecks(t, lookup);
    EXPECT_EQ(t.calculatedRows(), 5); // the result is no change of the line
    const QStringList expected = {u"通过"_s, u"错误"_s, u"警告"_s, u"错误"_s, u"错误"_s};
    for (int r = 1; r <= 5; ++r)
        EXPECT_EQ(t.cell(r, ColCheck), expected[r - 1]) << r;

    const CheckFindings all = NetworkFindings(t, lookup);
    EXPECT_EQ(checksOf(all, u"1-2"_s), QStringList());
    EXPECT_EQ(checksOf(all, u"2-3"_s), QStringList{u"管径减小"_s});
    EXPECT_EQ(checksOf(all, u"3-4"_s), (QStringList{u"最小流速"_s, u"最小坡度"_s}));
    EXPECT_EQ(checksOf(all, u"4-5"_s), (QStringList{u"最大流速"_s, u"超高"_s, u"沟底宽"_s}));
    // 147.31 L/s in a pipe of 147.300 L/s; 0.600 m of cover under a carriageway; a drop of
    // 2.1 m. The ditch above is no pipe to compare the diameter with.
    EXPECT_EQ(checksOf(all, u"5-6"_s), (QStringList{u"满流能力"_s, u"覆土"_s, u"跌水"_s}));
    const CheckFindings fifth = CheckNetworkRow(t, 5, lookup);
    ASSERT_EQ(fifth.size(), 3u);
    EXPECT_EQ(fifth[1].value, u"0.600m"_s);
    EXPECT_EQ(fifth[2].note, u"跌水水头大于2.0m，应设跌水井"_s);
    EXPECT_EQ(NetworkCheckToolTip(fifth).split(u'\n').size(), 3);
    EXPECT_TRUE(NetworkCheckToolTip(fifth).startsWith(u"错误：满流能力 147.31L/s（限值≤147.300L/s"_s));

    // A row below a stop stands as not calculated: no result.
    t.beginCalculation({});
    t.recordSegment(1, {});
    WriteNetworkChecks(t, lookup);
    EXPECT_EQ(t.cell(1, ColCheck), u"通过"_s);
    EXPECT_EQ(t.cell(2, ColCheck), QString());
    EXPECT_EQ(NetworkFindings(t, lookup).size(), 0u);
}

// Every lining the row dialog offers has its velocity limit.
TEST(NetworkChecks, InputChoicesAreTheChecks)
{
    for (const QString &lining : DitchLiningItems())
        EXPECT_TRUE(LiningMaxVelocity(lining).has_value()) << lining.toStdString();
}

// With manholes the pipes upstream are those ending at the start manhole; the largest of
// them is the one a smaller pipe below is compared with.
TEST(NetworkChecks, UpstreamByManholes)
{
    const auto pipe = [](const QString &from, const QString &to, const QString &d, const QString &slope) {
        return Cells{u"钢筋混凝土管"_s, u"DN"_s + d,  d,          slope,
                     u"1.20"_s,         u"500.000"_s, u"10.00"_s, {{ColStartManhole, from}, {ColEndManhole, to}}};
    };
    NetworkTable t = tableOf({
        pipe(u"Y1"_s, u"Y3"_s, u"400"_s, u"3.0"_s), pipe(u"Y2"_s, u"Y3"_s, u"600"_s, u"3.0"_s),
        pipe(u"Y3"_s, u"Y4"_s, u"500"_s, u"6.0"_s), // one step below DN600, steeper: allowed
        pipe(u"Y5"_s, u"Y6"_s, u"300"_s, u"3.0"_s), // a source: nothing upstream
        pipe(u"Y4"_s, u"Y7"_s, u"400"_s, u"6.0"_s), // smaller than DN500, not steeper
    });
    WriteNetworkChecks(t, lookup);
    const CheckFindings all = NetworkFindings(t, lookup);
    EXPECT_EQ(checksOf(all, u"3-4"_s), QStringList());
    EXPECT_EQ(checksOf(all, u"4-5"_s), QStringList());
    ASSERT_EQ(checksOf(all, u"5-6"_s), QStringList{u"管径减小"_s});
    EXPECT_EQ(CheckNetworkRow(t, 5, lookup)[0].value, u"DN500→DN400"_s);
}

// Sizes measured as their materials list them, from a catalogue whose table gives walls:
//   1: concrete DN500, wall 50 (GB/T 11836): outer 600; 1.250 m to the invert leaves
//      1.250 − 0.600 = 0.650 m over the outer top (0.750 over the bore).
//   2 → 3: HDPE DN800 of bore 785 into concrete DN500: counted in concrete's own list, 600
//      and 700 lie between and DN800 is the third step (as concrete DN800 → DN500 is).
//   4 → 5: concrete DN300 (bore 300) into dn315 (bore 263): smaller, on no steeper slope.
//   6: in10 of bore 254 mm: below the 300 mm of a main, whose first bore at or above it in
//      this list is in12's 304.8; 7: in12 is that minimum size, whose 3‰ 2.95‰ does not meet.
TEST(NetworkChecks, SizesMeasuredAsTheirMaterialsListThem)
{
    QTemporaryDir dir;
    FormulaDatabase db;
    const QString columns
        = u"INSERT INTO pipe (PipeName, PipeType, Metal, Diamter, InnerDiamter, Prefix, CrudeRadio, Wall) VALUES "_s;
    db.open(makeFixtureDatabase(
        dir,
        {u"ALTER TABLE pipe ADD COLUMN Metal INTEGER"_s, u"ALTER TABLE pipe ADD COLUMN Wall TEXT"_s,
         columns
             + u"('钢筋混凝土管', '铸铁管', 0, '300|400|500|600|700|800', '300|400|500|600|700|800', 'DN', 0.013, "
               "'30|40|50|60|70|80')"_s,
         columns + u"('HDPE双壁波纹管', '塑料管', 0, '300|400|500|600|800', '294|392|490|588|785', 'DN', 0.01, NULL)"_s,
         columns + u"('HDPE外径', '塑料管', 0, '250|315|400|500', '209|263|335|418', 'dn', 0.01, NULL)"_s,
         columns + u"('英寸管', '铸铁管', 0, '8|10|12|15', '203.2|254|304.8|381', 'in', 0.013, NULL)"_s}));
    const PipeCatalogue catalogue(db, dir.filePath(UserPipeFileName()));
    const auto pipe = [](const QString &material, const QString &diameter, const QString &section, const QString &slope,
                         const QString &from, const QString &to) {
        return Cells{material,  diameter,     section,    slope,
                     u"1.20"_s, u"900.000"_s, u"10.00"_s, {{ColStartManhole, from}, {ColEndManhole, to}}};
    };
    std::vector<Cells> rows = {
        pipe(u"钢筋混凝土管"_s, u"DN500"_s, u"500"_s, u"4.0"_s, u"Y0"_s, u"Y9"_s),
        pipe(u"HDPE双壁波纹管"_s, u"DN800"_s, u"785"_s, u"2.0"_s, u"Y1"_s, u"Y2"_s),
        pipe(u"钢筋混凝土管"_s, u"DN500"_s, u"500"_s, u"3.0"_s, u"Y2"_s, u"Y3"_s),
        pipe(u"钢筋混凝土管"_s, u"DN300"_s, u"300"_s, u"3.0"_s, u"Y4"_s, u"Y5"_s),
        pipe(u"HDPE外径"_s, u"dn315"_s, u"263"_s, u"3.0"_s, u"Y5"_s, u"Y6"_s),
        pipe(u"英寸管"_s, u"in10"_s, u"254"_s, u"5.0"_s, u"Y7"_s, u"Y8"_s),
        pipe(u"英寸管"_s, u"in12"_s, u"304.8"_s, u"2.95"_s, u"Y10"_s, u"Y11"_s),
    };
    rows[0].more.push_back({ColDepthStart, u"1.250"_s});
    rows[0].more.push_back({ColDepthEnd, u"1.300"_s});
    const NetworkTable t = tableOf(rows);
    const CheckMaterialLookup materials = CatalogueLookup(catalogue);

    const struct {
        int row;
        QString check, value, limit, note;
    } expected[] = {
        {1, u"覆土"_s, u"0.650m"_s, u"≥0.700m"_s, u"起点管顶覆土不足（车行道下）"_s},
        {3, u"管径减小"_s, u"DN800（内径785mm）→DN500（内径500mm）"_s, u"坡度增大时至多减小两级"_s, u"减小3级"_s},
        {5, u"管径减小"_s, u"DN300（内径300mm）→dn315（内径263mm）"_s, u"坡度增大时至多减小两级"_s,
         u"坡度3.0‰未大于上游的3.0‰"_s},
        {6, u"最小管径"_s, u"in10（内径254mm）"_s, u"≥内径304.8mm"_s, u"雨水干管最小管径300mm"_s},
        {7, u"最小坡度"_s, u"2.95‰"_s, u"≥3.0‰"_s, u"最小管径时最小设计坡度3‰"_s},
    };
    std::vector<CheckFindings> found = NetworkRowFindings(t, materials);
    for (const auto &e : expected) {
        SCOPED_TRACE(e.row);
        const CheckFindings &f = found[size_t(e.row - 1)];
        EXPECT_EQ(f.size(), 1u) << NetworkCheckToolTip(f).toStdString();
        if (f.size() != 1)
            continue;
        EXPECT_EQ(f[0].check, e.check);
        EXPECT_EQ(f[0].value, e.value);
        EXPECT_EQ(f[0].limit, e.limit);
        EXPECT_EQ(f[0].note, e.note);
    }
    for (int r : {2, 4})
        EXPECT_TRUE(found[size_t(r - 1)].empty()) << r;
}

// 初算 writes the 校核 column; network check prints the findings. Tianjin, 3 years: a small
// concrete line at 2‰ takes DN300 (43.25 L/s at 0.61 m/s), below the velocity and slope of
// the smallest main.
TEST(NetworkChecks, CalculationAndCommandLine)
{
    NetworkTable line;
    addRow(line, {30, 0.05, 3, 0.65, u"钢筋混凝土管"_s, u"2.0"_s});
    addRow(line, {40, 0.05, 3, 0.65, u"钢筋混凝土管"_s, u"5.0"_s});

    ShippedModel shipped(u"天津"_s, u"天津"_s);
    ASSERT_TRUE(shipped.ok);
    NetworkTable calculated = line;
    ScriptedNetworkUi ui;
    StormCalcModelNetworkDriver driver(*shipped.model);
    ASSERT_EQ(CalcDetailNetwork(calculated, driver, ui, CalcPass::Initial), NetworkCalcResult::Done);
    ASSERT_EQ(calculated.cell(1, ColDiameter), u"DN300"_s);
    EXPECT_EQ(calculated.cell(1, ColVelocity), u"0.61"_s);
    EXPECT_EQ(calculated.cell(1, ColCheck), u"警告"_s);
    EXPECT_EQ(calculated.cell(2, ColCheck), u"通过"_s);

    QTemporaryDir dir;
    const QString file = dir.filePath(u"线.txt"_s);
    writeFile(file, WriteNetworkFileBytes(line));
    const QStringList args = {u"network"_s, u"check"_s, file, u"--province"_s, u"天津"_s, u"--city"_s, u"天津"_s};
    const CliRun r = cli(args);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(lines(r.out),
              (QStringList{u"1-2\t最小流速\t0.61m/s\t≥0.75m/s\t5.2.7\t警告"_s,
                           u"1-2\t最小坡度\t2.0‰\t≥3.0‰\t表5.2.10\t警告"_s}));

    // 复算 of a line whose second pipe was made too small: its capacity is an error.
    NetworkTable small = calculated;
    small.setCell(2, ColCheck, QString());
    small.setCell(1, ColDiameter, u"DN300"_s);
    small.setCell(2, ColDiameter, u"DN300"_s);
    small.setCell(2, ColArea, u"2.0000"_s);
    writeFile(file, WriteNetworkFileBytes(small));
    const CliRun repeat = cli(args + QStringList{u"--repeat"_s});
    EXPECT_EQ(repeat.code, 1) << repeat.out.toStdString();
    EXPECT_TRUE(repeat.out.contains(u"2-3\t满流能力\t"_s)) << repeat.out.toStdString();
    EXPECT_TRUE(repeat.out.contains(u"\t5.2.4\t错误\n"_s)) << repeat.out.toStdString();

    EXPECT_EQ(cli({u"network"_s, u"check"_s, file}).code, 2);
    // The line inputs of calc are read and checked as calc reads them.
    const CliRun cover = cli(args + QStringList{u"--min-cover"_s, u"-1"_s});
    EXPECT_EQ(cover.code, 2);
    EXPECT_EQ(cover.err.trimmed(), u"出错：[最小覆土]数值有误，请检查！"_s);
}

} // namespace
