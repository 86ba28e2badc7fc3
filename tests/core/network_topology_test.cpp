// Branched lines (manhole ids), their calculation order and carried values, and the
// elevations by crown joining; expected values are hand calculations written beside them.
#include "common/Error.h"
#include "common/TextCodec.h"
#include "database/FormulaDatabase.h"
#include "engine/TAllData.h"
#include "hydraulics/PipeCatalogue.h"
#include "network/NetworkCalc.h"
#include "network/NetworkChecks.h"
#include "network/NetworkElevations.h"
#include "network/NetworkFile.h"
#include "network/NetworkTopology.h"
#include "network/StormCalcModelNetworkDriver.h"
#include "support/Files.h"
#include "support/FixtureDatabase.h"
#include "support/NetworkTestSupport.h"
#include "support/Run.h"

#include <gtest/gtest.h>

using namespace pluvenor;
using namespace pluvenor::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Rows of a line: manholes, length, own area, runoff coefficient.
struct TreeRow {
    QString from, to;
    double length, area, psi;
};

NetworkTable treeOf(const std::vector<TreeRow> &rows, const QString &material = u"混凝土管"_s)
{
    NetworkTable t;
    for (const TreeRow &r : rows) {
        const int row = addRow(t, {r.length, r.area, 3, r.psi, material, u"3.0"_s});
        t.setCell(row, ColStartManhole, r.from);
        t.setCell(row, ColEndManhole, r.to);
    }
    return t;
}

TEST(NetworkTopology, OrderKeepsTheRowsWherePossible)
{
    // A chain: row order, each row into the next.
    NetworkTable chain = treeOf({{{}, {}, 10, 0.1, 0.6}, {{}, {}, 10, 0.1, 0.6}, {{}, {}, 10, 0.1, 0.6}});
    NetworkTopology t = NetworkTopologyOf(chain);
    EXPECT_FALSE(t.named);
    EXPECT_EQ(t.order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(t.downstream, (std::vector<int>{2, 3, 0}));

    // The trunk entered first, its branches after it: the branches go first, each in row order.
    //   J1 ─(2)─┐
    //           J3 ─(1)─ J4 ─(4)─ J5
    //   J2 ─(3)─┘
    const NetworkTable tree = treeOf({{u"J3"_s, u"J4"_s, 100, 0.2, 0.6},
                                      {u"J1"_s, u"J3"_s, 60, 0.3, 0.9},
                                      {u"J2"_s, u"J3"_s, 120, 0.5, 0.5},
                                      {u"J4"_s, u"J5"_s, 50, 0.1, 0.6}});
    t = NetworkTopologyOf(tree);
    ASSERT_TRUE(t.error.isEmpty()) << t.error.toStdString();
    EXPECT_TRUE(t.named);
    EXPECT_EQ(t.order, (std::vector<int>{2, 3, 1, 4}));
    EXPECT_EQ(t.incoming[0], (std::vector<int>{2, 3}));
    EXPECT_TRUE(t.isSource(2) && t.isSource(3) && t.isOutlet(4) && !t.isOutlet(1));
    // The longest flow path: 120 + 100 + 50 from J2.
    EXPECT_EQ(NetworkPathFrom(tree, t), (std::vector<int>{3, 1, 4}));
    EXPECT_EQ(NetworkPathFrom(tree, t, 2), (std::vector<int>{2, 1, 4}));
}

TEST(NetworkTopology, RefusesWhatIsNoTreeNamingTheFault)
{
    const struct {
        const char *name;
        std::vector<TreeRow> rows;
        QString message;
    } cases[] = {
        {"a row without ids",
         {{u"J1"_s, u"J2"_s, 10, 0.1, 0.6}, {{}, u"J3"_s, 10, 0.1, 0.6}},
         u"出错：管段\"2-3\"没有填写起点井号；管线中有一个管段填写井号时，每个管段都要填写起点井号和终点井号。"_s},
        {"an id with a blank",
         {{u"J1"_s, u"J 2"_s, 10, 0.1, 0.6}},
         u"出错：管段\"1-2\"的终点井号“J 2”不能含有空格、逗号或引号。"_s},
        {"start and end the same",
         {{u"J1"_s, u"J1"_s, 10, 0.1, 0.6}},
         u"出错：管段\"1-2\"的起点井号与终点井号都是“J1”。"_s},
        {"two segments leave a manhole",
         {{u"J1"_s, u"J2"_s, 10, 0.1, 0.6}, {u"J2"_s, u"J3"_s, 10, 0.1, 0.6}, {u"J2"_s, u"J4"_s, 10, 0.1, 0.6}},
         u"出错：检查井“J2”有两个管段流出（管段\"2-3\"和管段\"3-4\"），一个检查井只能有一个出水管段。"_s},
        {"a ring below a source",
         {{u"J0"_s, u"J1"_s, 10, 0.1, 0.6},
          {u"J1"_s, u"J2"_s, 10, 0.1, 0.6},
          {u"J2"_s, u"J3"_s, 10, 0.1, 0.6},
          {u"J3"_s, u"J1"_s, 10, 0.1, 0.6}},
         u"出错：管段\"2-3\"经检查井“J2”流回上游，管网不能成环。"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const NetworkTopology t = NetworkTopologyOf(treeOf(c.rows));
        EXPECT_EQ(t.error, c.message);
        EXPECT_TRUE(t.order.empty());
    }
}

// A sized line for the elevations: length, diameter used (mm) or ditch section, fall, and
// the ground at both ends.
struct SizedRow {
    QString from, to;
    double length;
    QString section; // column 15: "600" or "0.6×0.5"
    QString fall;    // column 19
    QString groundStart, groundEnd;
    QString material = u"钢筋混凝土管"_s;
};

NetworkTable sizedLine(const std::vector<SizedRow> &rows)
{
    NetworkTable t;
    for (const SizedRow &s : rows) {
        const int r = addRow(t, {s.length, 0.1, 3, 0.6, s.material, u"3.0"_s});
        t.setCell(r, ColStartManhole, s.from);
        t.setCell(r, ColEndManhole, s.to);
        t.setCell(r, ColInnerOrSection, s.section);
        t.setCell(r, ColFall, s.fall);
        t.setCell(r, ColGroundStart, s.groundStart);
        t.setCell(r, ColGroundEnd, s.groundEnd);
    }
    return t;
}

std::vector<QStringList> elevationsOf(NetworkTable t)
{
    const NetworkElevations e = ComputeNetworkElevations(t, NetworkTopologyOf(t), ElevationSettingsOf(t));
    EXPECT_TRUE(e.error.isEmpty()) << e.error.toStdString();
    std::vector<QStringList> rows;
    for (const SegmentElevation &s : e.rows)
        rows.push_back({s.invertStart, s.invertEnd, s.depthStart, s.depthEnd, s.drop});
    return rows;
}

TEST(NetworkElevations, WorkedCheckOfCrownJoining)
{
    // DN600/800/900, 120/150/100 m at 3/3/2 ‰ (falls 0.360, 0.450, 0.200), cover 0.70, ground
    // 10.50 / 10.40 / 10.25 / 10.10 at the four manholes:
    //   1: min(10.50 − 0.70 − 0.60, 10.40 − 0.70 − 0.60 + 0.36 = 9.46) = 9.200 → 8.840
    //   2: min(8.840, 8.840 + 0.6 − 0.8 = 8.640, 10.40 − 1.5 = 8.90, 10.25 − 1.5 + 0.45 = 9.20)
    //      = 8.640 → 8.190, drop 8.840 − 8.640 = 0.200
    //   3: min(8.190, 8.190 + 0.8 − 0.9 = 8.090, 10.25 − 1.6 = 8.65, 10.10 − 1.6 + 0.2 = 8.70)
    //      = 8.090 → 7.890, drop 0.100
    // 埋深 at the starts 10.50 − 9.200, 10.40 − 8.640, 10.25 − 8.090.
    const NetworkTable chain = sizedLine({{{}, {}, 120, u"600"_s, u"0.360"_s, u"10.500"_s, u"10.400"_s},
                                          {{}, {}, 150, u"800"_s, u"0.450"_s, u"10.400"_s, u"10.250"_s},
                                          {{}, {}, 100, u"900"_s, u"0.200"_s, u"10.250"_s, u"10.100"_s}});
    const std::vector<QStringList> expected = {
        {u"9.200"_s, u"8.840"_s, u"1.300"_s, u"1.560"_s, QString()},
        {u"8.640"_s, u"8.190"_s, u"1.760"_s, u"2.060"_s, u"0.200"_s},
        {u"8.090"_s, u"7.890"_s, u"2.160"_s, u"2.210"_s, u"0.100"_s},
    };
    EXPECT_EQ(elevationsOf(chain), expected);

    // The same line named by manholes gives the same.
    NetworkTable named = chain;
    const QStringList ids = {u"Y1"_s, u"Y2"_s, u"Y3"_s, u"Y4"_s};
    for (int r = 1; r <= 3; ++r) {
        named.setCell(r, ColStartManhole, ids[r - 1]);
        named.setCell(r, ColEndManhole, ids[r]);
    }
    EXPECT_EQ(elevationsOf(named), expected);
}

TEST(NetworkElevations, CoverGivenInvertsDitchesAndDrops)
{
    const struct {
        const char *name;
        std::vector<SizedRow> rows;
        QString minCover, startInvert;
        std::vector<QStringList> expected;
    } cases[] = {
        // Ground falling faster than the pipe: the end cover governs.
        // min(10.50 − 1.30 = 9.20, 9.80 − 1.30 + 0.36 = 8.86) = 8.860 → 8.500; cover at the
        // end 9.80 − 8.50 − 0.60 = 0.70.
        {"end cover governs",
         {{{}, {}, 120, u"600"_s, u"0.360"_s, u"10.500"_s, u"9.800"_s}},
         {},
         {},
         {{u"8.860"_s, u"8.500"_s, u"1.640"_s, u"1.300"_s, QString()}}},
        // Cover 1.00: 10.50 − 1.60 = 8.900 → 8.540.
        {"the line's cover",
         {{{}, {}, 120, u"600"_s, u"0.360"_s, u"10.500"_s, u"10.400"_s}},
         u"1.00"_s,
         {},
         {{u"8.900"_s, u"8.540"_s, u"1.600"_s, u"1.860"_s, QString()}}},
        // A given start invert below the cover rule is taken (8.000 − 0.360 = 7.640) ...
        {"a lower start invert",
         {{{}, {}, 120, u"600"_s, u"0.360"_s, u"10.500"_s, u"10.400"_s}},
         {},
         u"8.000"_s,
         {{u"8.000"_s, u"7.640"_s, u"2.500"_s, u"2.760"_s, QString()}}},
        // ... one above it is not.
        {"a higher start invert",
         {{{}, {}, 120, u"600"_s, u"0.360"_s, u"10.500"_s, u"10.400"_s}},
         {},
         u"9.500"_s,
         {{u"9.200"_s, u"8.840"_s, u"1.300"_s, u"1.560"_s, QString()}}},
        // A ditch: its top at the ground, its total depth 0.8 given, no cover:
        // min(10.00 − 0.80, 9.90 − 0.80 + 0.10) = 9.200 → 9.100.
        {"ditch",
         {{{}, {}, 100, u"0.6×0.5"_s, u"0.100"_s, u"10.000"_s, u"9.900"_s, u"矩形明沟 n=0.013"_s}},
         {},
         {},
         {{u"9.200"_s, u"9.100"_s, u"0.800"_s, u"0.800"_s, QString()}}},
        // Two branches into J3, the second one laid deep by its given invert (row 2's start
        // invert 8.000 → 7.880 at J3):
        //   branch 1: min(11.00 − 1.00 = 10.00, 10.50 − 1.00 + 0.18 = 9.68) = 9.680 → 9.500
        //   trunk DN400: min(9.500, 9.500 + 0.3 − 0.4, 7.880, 7.880 + 0.3 − 0.4 = 7.780,
        //   10.50 − 1.10 = 9.40, 10.30 − 1.10 + 0.30 = 9.50) = 7.780 → 7.480
        // The first branch drops 9.500 − 7.780 = 1.720 into it: a drop manhole.
        {"drop manhole",
         {{u"J1"_s, u"J3"_s, 60, u"300"_s, u"0.180"_s, u"11.000"_s, u"10.500"_s},
          {u"J2"_s, u"J3"_s, 40, u"300"_s, u"0.120"_s, u"10.800"_s, u"10.500"_s},
          {u"J3"_s, u"J4"_s, 100, u"400"_s, u"0.300"_s, u"10.500"_s, u"10.300"_s}},
         {},
         u"8.000"_s,
         {{u"9.680"_s, u"9.500"_s, u"1.320"_s, u"1.000"_s, QString()},
          {u"8.000"_s, u"7.880"_s, u"2.800"_s, u"2.620"_s, QString()},
          {u"7.780"_s, u"7.480"_s, u"2.720"_s, u"2.820"_s, u"1.720 跌水井"_s}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        NetworkTable t = sizedLine(c.rows);
        t.minCover = c.minCover;
        // The line's start invert is the first source's; here row 2 gives its own instead.
        if (std::string(c.name) == "drop manhole")
            t.setCell(2, ColGivenInvertStart, c.startInvert);
        else
            t.startInvert = c.startInvert;
        if (std::string(c.name) == "ditch")
            t.setCell(1, ColDitchTotalDepth, u"0.800"_s);
        EXPECT_EQ(elevationsOf(t), c.expected);
    }
}

TEST(NetworkElevations, RefusesGroundThatDisagreesOrIsMissing)
{
    const struct {
        const char *name;
        std::vector<SizedRow> rows;
        QString message;
    } cases[] = {
        {"a manhole with two grounds",
         {{u"J1"_s, u"J3"_s, 60, u"300"_s, u"0.180"_s, u"11.000"_s, u"10.500"_s},
          {u"J2"_s, u"J3"_s, 40, u"300"_s, u"0.120"_s, u"10.800"_s, u"10.450"_s},
          {u"J3"_s, u"J4"_s, 100, u"400"_s, u"0.300"_s, u"10.500"_s, u"10.300"_s}},
         u"出错：检查井“J3”的地面标高不一致：管段\"1-2\"为10.500，管段\"2-3\"为10.450，请检查！"_s},
        {"neighbours of a chain",
         {{{}, {}, 60, u"300"_s, u"0.180"_s, u"11.000"_s, u"10.500"_s},
          {{}, {}, 60, u"300"_s, u"0.180"_s, u"10.400"_s, u"10.200"_s}},
         u"出错：管段\"1-2\"的终点地面标高10.500与管段\"2-3\"的起点地面标高10.400不一致，请检查！"_s},
        {"a row without ground",
         {{{}, {}, 60, u"300"_s, u"0.180"_s, u"11.000"_s, u"10.500"_s},
          {{}, {}, 60, u"300"_s, u"0.180"_s, u"10.500"_s, QString()}},
         u"出错：管段\"2-3\"没有填写终点地面标高m；管线中有一个管段填写地面标高时，每个管段都要填写起点和终点地面标高。"_s},
        {"not sized yet",
         {{{}, {}, 60, QString(), u"0.180"_s, u"11.000"_s, u"10.500"_s}},
         u"出错：管段\"1-2\"没有计算管径，请先初算！"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const NetworkTable t = sizedLine(c.rows);
        const NetworkElevations e = ComputeNetworkElevations(t, NetworkTopologyOf(t), ElevationSettings());
        EXPECT_EQ(e.error, c.message);
    }
    NetworkTable t;
    t.minCover = u"-0.5"_s;
    EXPECT_THROW(ElevationSettingsOf(t), Error);
}

// The intensity of every segment a constant 100 L/s·ha, the rain flow ψavg·q·F; one pipe
// material of n 0.013 with the diameters used equal to the nominal ones.
class ConstantDriver : public NetworkDriver {
public:
    TAllData &record() override { return data; }
    QString defaultSlopeText() const override { return u"3.0"_s; }
    bool readT1(double &t1) override
    {
        t1 = 10;
        return true;
    }
    SegmentIntensity intensityFor(const SegmentValues &segment) override
    {
        ++runs;
        SegmentIntensity r;
        r.computed = true;
        r.intensityLsha = 100;
        r.rainFlowLps = segment.runoff * 100 * segment.areaM2 / 10000;
        r.rainFlowM3s = r.rainFlowLps / 1000;
        r.basis.returnPeriod = segment.returnPeriod;
        return r;
    }
    TPipeMaterial loadPipeMaterial(const QString &name) override
    {
        TPipeMaterial m;
        m.name = name;
        m.diameters = m.innerDiameters = QStringList{u"300"_s, u"400"_s, u"500"_s};
        m.prefix = u"d"_s;
        m.roughness = 0.013;
        m.pipeType = u"铸铁管"_s;
        return m;
    }
    TAllData data;
    int runs = 0;
};

TEST(NetworkTreeCalc, SmallTreeByHand)
{
    //   J1 ─(2: 60 m, 0.30 ha, ψ 0.90)──┐
    //                                   J3 ─(1: 100 m, 0.20 ha, ψ 0.60)─ J4
    //   J2 ─(3: 120 m, 0.50 ha, ψ 0.50)─┘
    // Ground J1 11.00, J2 10.80, J3 10.50, J4 10.30; all at 3 ‰; cover 0.70.
    NetworkTable t = treeOf(
        {{u"J3"_s, u"J4"_s, 100, 0.2, 0.6}, {u"J1"_s, u"J3"_s, 60, 0.3, 0.9}, {u"J2"_s, u"J3"_s, 120, 0.5, 0.5}},
        u"混凝土管"_s);
    const QString ground[][2] = {{u"10.5"_s, u"10.3"_s}, {u"11"_s, u"10.5"_s}, {u"10.8"_s, u"10.5"_s}};
    for (int r = 1; r <= 3; ++r) {
        t.setCell(r, ColGroundStart, ground[r - 1][0]);
        t.setCell(r, ColGroundEnd, ground[r - 1][1]);
    }
    ConstantDriver driver;
    ScriptedNetworkUi ui;
    ASSERT_EQ(CalcDetailNetwork(t, driver, ui, CalcPass::Initial), NetworkCalcResult::Done)
        << ui.errors.join(u'\n').toStdString();

    // Carried area and ψavg of the trunk:
    //   Ft = 0.30 + 0.50 = 0.8000;  ψavg = (0.60·0.20 + 0.900·0.3000 + 0.500·0.5000) / 1.0 = 0.640
    // Flows ψavg·q·(F + Ft): 27.00, 25.00, 64.00 L/s. Full-pipe Manning, v = R^(2/3)·I^(1/2)/n:
    //   d300: R 0.075, v = 0.17783·0.054772/0.013 = 0.74923 m/s, Q = 0.074923·π·0.15² = 52.96 L/s
    //   d400: R 0.100, v = 0.21544·0.054772/0.013 = 0.90772 m/s (64 L/s needs it)
    // Times in the pipe L/v/60: 60 m → 1.335, 120 m → 2.669, 100 m → 1.836; the trunk's 汇流时间 is
    // the longer of 10 + 1.335 and 10 + 2.669.
    const QString expected[][9] = {
        // 转输面积, 汇流时间, 管内时间, 平均径流系数, 设计流量, 管径, 流速, 起点/终点管内底标高
        {u"0.8000"_s, u"12.669"_s, u"1.836"_s, u"0.640"_s, u"64.00"_s, u"d400"_s, u"0.91"_s, u"9.340"_s, u"9.040"_s},
        {u"0.0000"_s, u"10.000"_s, u"1.335"_s, u"0.900"_s, u"27.00"_s, u"d300"_s, u"0.75"_s, u"9.680"_s, u"9.500"_s},
        {u"0.0000"_s, u"10.000"_s, u"2.669"_s, u"0.500"_s, u"25.00"_s, u"d300"_s, u"0.75"_s, u"9.800"_s, u"9.440"_s},
    };
    const int columns[] = {ColTransferArea, ColConcTime, ColFlowTime,    ColAvgRunoff, ColDesignFlow,
                           ColDiameter,     ColVelocity, ColInvertStart, ColInvertEnd};
    for (int r = 1; r <= 3; ++r)
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(t.cell(r, columns[k]), expected[r - 1][k])
                << "row " << r << ", " << NetworkHeadings()[columns[k]].toStdString();
    // Elevations: branch 1 min(11.00 − 1.00, 10.50 − 1.00 + 0.18) = 9.680; branch 2
    // min(10.80 − 1.00, 10.50 − 1.00 + 0.36) = 9.800; the trunk min(9.500 + 0.3 − 0.4 = 9.400,
    // 9.440 + 0.3 − 0.4 = 9.340, 10.50 − 1.10 = 9.400, 10.30 − 1.10 + 0.30 = 9.500) = 9.340,
    // dropping 9.500 − 9.340 = 0.160 from the higher branch.
    EXPECT_EQ(t.cell(1, ColDrop), u"0.160"_s);
    EXPECT_EQ(t.cell(1, ColDepthStart), u"1.160"_s);
    EXPECT_EQ(t.cell(1, ColDepthEnd), u"1.260"_s);
    EXPECT_EQ(t.totalArea, u"1.0000"_s);
    EXPECT_EQ(t.totalLength, u"280.00"_s);
    EXPECT_EQ(t.calculatedRows(), 3);

    // 复算 in the same order keeps the table.
    const NetworkTable first = t;
    ASSERT_EQ(CalcDetailNetwork(t, driver, ui, CalcPass::Repeat), NetworkCalcResult::Done);
    for (int r = 1; r <= 3; ++r)
        for (int c = 0; c < NetworkColumnCount; ++c)
            EXPECT_EQ(t.cell(r, c), first.cell(r, c)) << r << ',' << c;

    // Raised ground raises the inverts: nothing of the last calculation holds the line down.
    for (int r = 1; r <= 3; ++r)
        for (int c : {ColGroundStart, ColGroundEnd})
            t.setCell(r, c, FormatElevation(*ParseDecimal(t.cell(r, c)) + 1));
    ASSERT_EQ(CalcDetailNetwork(t, driver, ui, CalcPass::Initial), NetworkCalcResult::Done);
    const QString raised[][2] = {{u"10.340"_s, u"10.040"_s}, {u"10.680"_s, u"10.500"_s}, {u"10.800"_s, u"10.440"_s}};
    for (int r = 1; r <= 3; ++r) {
        EXPECT_EQ(t.cell(r, ColInvertStart), raised[r - 1][0]) << r;
        EXPECT_EQ(t.cell(r, ColInvertEnd), raised[r - 1][1]) << r;
    }
    // A start invert given for a source holds it down while it is lower than the cover rule.
    t.setCell(2, ColGivenInvertStart, u"9.000"_s);
    ASSERT_EQ(CalcDetailNetwork(t, driver, ui, CalcPass::Initial), NetworkCalcResult::Done);
    EXPECT_EQ(t.cell(2, ColInvertStart), u"9.000"_s);
    EXPECT_EQ(t.cell(2, ColInvertEnd), u"8.820"_s);
    // The trunk: min(8.820 + 0.3 − 0.4 = 8.720, 10.440 − 0.1 = 10.340, …) = 8.720 → 8.420.
    EXPECT_EQ(t.cell(1, ColInvertStart), u"8.720"_s);
    EXPECT_EQ(t.cell(1, ColInvertEnd), u"8.420"_s);

    // A ring is refused before anything is calculated.
    t.setCell(1, ColEndManhole, u"J1"_s);
    const int runs = driver.runs;
    EXPECT_EQ(CalcDetailNetwork(t, driver, ui, CalcPass::Initial), NetworkCalcResult::Stopped);
    EXPECT_EQ(driver.runs, runs);
    EXPECT_TRUE(ui.errors.last().startsWith(u"出错：管段"_s)) << ui.errors.last().toStdString();
}

// The calculation reads a stored slope as it stands, to its two decimals: d300 at 0.75‰ and
// 2.95‰, 100 m each, q 100 L/s·ha, 0.3 ha at ψ 0.6 = 18 L/s.
//   0.75‰: √0.00075 = 0.027386 (half of √0.003): v = 0.177845·0.027386/0.013 = 0.37465 m/s,
//          Q = 0.37465·π·0.15² = 26.483 L/s; fall 0.75 × 100 / 1000 = 0.075 m.
//   2.95‰: √0.00295 = 0.054314: v = 0.74302 m/s, Q = 52.522 L/s; fall 0.295 m.
// (Cut to 0.8‰ and 3.0‰ they would give 27.351 and 52.965 L/s.) Both are below the 3‰ of
// the smallest main: 警告.
TEST(NetworkTreeCalc, StoredSlopeIsCalculatedAsItStands)
{
    NetworkTable t;
    addRow(t, {100, 0.3, 3, 0.6, u"混凝土管"_s, u"0.75"_s});
    addRow(t, {100, 0.0, 3, 0.6, u"混凝土管"_s, u"2.95"_s});
    ConstantDriver driver;
    ScriptedNetworkUi ui;
    ASSERT_EQ(CalcDetailNetwork(t, driver, ui, CalcPass::Initial), NetworkCalcResult::Done)
        << ui.errors.join(u'\n').toStdString();
    const QString expected[][6] = {
        // 坡度, 管径, 流速, 满流能力, 管段落差, 校核
        {u"0.75"_s, u"d300"_s, u"0.37"_s, u"26.483"_s, u"0.075"_s, u"警告"_s},
        {u"2.95"_s, u"d300"_s, u"0.74"_s, u"52.522"_s, u"0.295"_s, u"警告"_s},
    };
    const int columns[] = {ColSlope, ColDiameter, ColVelocity, ColCapacity, ColFall, ColCheck};
    for (int r = 1; r <= 2; ++r)
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(t.cell(r, columns[k]), expected[r - 1][k])
                << "row " << r << ", " << NetworkHeadings()[columns[k]].toStdString();
}

// The driver above with its pipes from a catalogue whose table gives walls, as the shipped
// one does (the column Wall).
class WalledDriver : public ConstantDriver {
public:
    WalledDriver()
    {
        const QString columns
            = u"INSERT INTO pipe (PipeName, PipeType, Metal, Diamter, InnerDiamter, Prefix, CrudeRadio, Wall) "_s;
        db.open(makeFixtureDatabase(
            dir,
            {u"ALTER TABLE pipe ADD COLUMN Metal INTEGER"_s, u"ALTER TABLE pipe ADD COLUMN Wall TEXT"_s,
             columns + u"VALUES ('钢筋混凝土管', '铸铁管', 0, '300|400|500', '300|400|500', 'DN', 0.013, '30|40|50')"_s,
             columns + u"VALUES ('HDPE外径', '塑料管', 0, '400|500', '335|418', 'dn', 0.010, NULL)"_s}));
        catalogue = std::make_unique<PipeCatalogue>(db, dir.filePath(UserPipeFileName()));
    }
    TPipeMaterial loadPipeMaterial(const QString &name) override { return catalogue->LoadPipeMaterial(name); }
    QTemporaryDir dir;
    FormulaDatabase db;
    std::unique_ptr<PipeCatalogue> catalogue;
};

// GB 50014 measures the cover to the pipe's outer top: where the cover governs, the layout
// leaves exactly the minimum 0.70 m over it, and the 覆土 check passes its own layout.
// Sized by inner diameter, q 100 L/s·ha:
//   1: concrete, 0.5 ha, ψ 0.6: 30 L/s → DN300 (52.965 L/s at 3‰); outer 300 + 2 × 30 = 360.
//      min(10.000 − 0.70 − 0.360 = 8.940, 10.000 − 0.70 − 0.360 + 0.300) = 8.940 → 8.640.
//   2: HDPE of the outer-diameter series, 0.3 ha: 100 × 0.6 × 0.8 = 48 L/s → dn400, bore 335
//      (R^(2/3) = 0.191421, v = 0.191421·0.054772/0.010 = 1.05 m/s, Q = 92.412 L/s); outer 400.
//      min(8.640, 8.640 + 0.300 − 0.335 = 8.605, 10.000 − 1.100 = 8.900,
//      9.300 − 1.100 + 0.300 = 8.500) = 8.500 → 8.200; cover at the end 9.300 − 8.200 − 0.400 = 0.700.
// (Laid over the bores, the second pipe would end at 8.265: 0.635 m over its outer top.)
TEST(NetworkElevations, CoverIsKeptToTheOuterTop)
{
    NetworkTable t;
    addRow(t, {100, 0.5, 3, 0.6, u"钢筋混凝土管"_s, u"3.0"_s});
    addRow(t, {100, 0.3, 3, 0.6, u"HDPE外径"_s, u"3.0"_s});
    const QString ground[][2] = {{u"10.000"_s, u"10.000"_s}, {u"10.000"_s, u"9.300"_s}};
    for (int r = 1; r <= 2; ++r) {
        t.setCell(r, ColGroundStart, ground[r - 1][0]);
        t.setCell(r, ColGroundEnd, ground[r - 1][1]);
    }
    WalledDriver driver;
    driver.data.A_按内径计算 = true;
    ScriptedNetworkUi ui;
    ASSERT_EQ(CalcDetailNetwork(t, driver, ui, CalcPass::Initial), NetworkCalcResult::Done)
        << ui.errors.join(u'\n').toStdString();
    const QString expected[][7] = {
        // 管径, 计算内径, 起点/终点管内底标高, 起点/终点埋深, 校核
        {u"DN300"_s, u"300"_s, u"8.940"_s, u"8.640"_s, u"1.060"_s, u"1.360"_s, u"通过"_s},
        {u"dn400"_s, u"335"_s, u"8.500"_s, u"8.200"_s, u"1.500"_s, u"1.100"_s, u"通过"_s},
    };
    const int columns[]
        = {ColDiameter, ColInnerOrSection, ColInvertStart, ColInvertEnd, ColDepthStart, ColDepthEnd, ColCheck};
    for (int r = 1; r <= 2; ++r)
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(t.cell(r, columns[k]), expected[r - 1][k])
                << "row " << r << ", " << NetworkHeadings()[columns[k]].toStdString();
}

// The shipped catalogue: HDPE of the outer-diameter series dn500 (bore 418 by GB/T 19472.1),
// kept by 复算 and calculated by its bore, lies 0.70 m under the ground at its outer top:
// min(10.000 − 0.70 − 0.500 = 8.800, 10.000 − 0.70 − 0.500 + 0.300) = 8.800 → 8.500, 埋深 1.200.
// Concrete DN500 has the wall 50 of GB/T 11836: 10.000 − 0.70 − 0.600 = 8.700, 埋深 1.300.
TEST(NetworkElevations, ShippedPipesAreCoveredAtTheirOuterTop)
{
    ShippedModel shipped(u"天津"_s, u"天津"_s);
    ASSERT_TRUE(shipped.ok);
    shipped.model->calcByInner = true;
    const struct {
        QString material, diameter, used, invertStart, depthStart;
    } cases[] = {
        {u"HDPE双壁波纹管（外径系列）"_s, u"dn500"_s, u"418"_s, u"8.800"_s, u"1.200"_s},
        {u"钢筋混凝土管"_s, u"DN500"_s, u"500"_s, u"8.700"_s, u"1.300"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.material.toStdString());
        NetworkTable t;
        addRow(t, {100, 0.1, 3, 0.6, c.material, u"3.0"_s});
        t.setCell(1, ColDiameter, c.diameter);
        t.setCell(1, ColGroundStart, u"10.000"_s);
        t.setCell(1, ColGroundEnd, u"10.000"_s);
        StormCalcModelNetworkDriver driver(*shipped.model);
        ScriptedNetworkUi ui;
        ASSERT_EQ(CalcDetailNetwork(t, driver, ui, CalcPass::Repeat), NetworkCalcResult::Done)
            << ui.errors.join(u'\n').toStdString();
        EXPECT_EQ(t.cell(1, ColInnerOrSection), c.used);
        EXPECT_EQ(t.cell(1, ColInvertStart), c.invertStart);
        EXPECT_EQ(t.cell(1, ColDepthStart), c.depthStart);
        EXPECT_FALSE(t.cell(1, ColCheck).isEmpty());
        EXPECT_FALSE(NetworkCheckToolTip(CheckNetworkRow(t, 1, CatalogueLookup(shipped.model->catalogue())))
                         .contains(u"覆土"_s));
    }
}

// network calc of a branched line with elevations: the line inputs from the options go into
// the file of version 1.20 with the computed columns; the options are checked as the boxes.
TEST(NetworkTreeCli, CalcWritesTheTreeWithItsLineInputs)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(u"树.txt"_s), out = dir.filePath(u"算.txt"_s);
    NetworkTable t = treeOf(
        {{u"J3"_s, u"J4"_s, 100, 0.2, 0.6}, {u"J1"_s, u"J3"_s, 60, 0.3, 0.9}, {u"J2"_s, u"J3"_s, 120, 0.5, 0.5}},
        u"钢筋混凝土管"_s);
    const QString ground[][2] = {{u"10.500"_s, u"10.300"_s}, {u"11.000"_s, u"10.500"_s}, {u"10.800"_s, u"10.500"_s}};
    for (int r = 1; r <= 3; ++r) {
        t.setCell(r, ColGroundStart, ground[r - 1][0]);
        t.setCell(r, ColGroundEnd, ground[r - 1][1]);
    }
    writeFile(in, WriteNetworkFileBytes(t));
    const QStringList calc = {u"network"_s, u"calc"_s, in, u"--province"_s, u"天津"_s, u"--city"_s, u"天津"_s};

    CliRun r = cli(calc + QStringList{u"--min-cover"_s, u"1"_s, u"-o"_s, out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(fromGbk(bytes).startsWith(u"室外详细计算文件，版本号1.20，最小覆土=1.00，"_s));
    const NetworkFileContent content = ParseNetworkFileBytes(bytes);
    ASSERT_TRUE(content.error.isEmpty());
    NetworkTable written;
    ApplyNetworkFileContent(written, content);
    // The trunk's start: at most the branch ends (crown joined) and 1.00 m under the ground
    // over its crown at both ends.
    const double d = *ParseDecimal(written.cell(1, ColInnerOrSection)) / 1000;
    const double start = *ParseDecimal(written.cell(1, ColInvertStart));
    EXPECT_LE(start, 10.5 - 1.0 - d + 1e-9);
    for (int in : {2, 3})
        EXPECT_LE(start, *ParseDecimal(written.cell(in, ColInvertEnd)) + 1e-9);
    EXPECT_EQ(written.cell(1, ColDepthStart), FormatElevation(10.5 - start));
    EXPECT_EQ(
        written.cell(1, ColConcTime),
        FormatFixed(std::max(*ParseDecimal(written.cell(2, ColConcTime)) + *ParseDecimal(written.cell(2, ColFlowTime)),
                             *ParseDecimal(written.cell(3, ColConcTime)) + *ParseDecimal(written.cell(3, ColFlowTime))),
                    3));

    // Printed: the manhole ids after 管段编号 and the elevations after the 20 columns of a chain.
    r = cli(calc);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList headings = r.out.section(u'\n', 0, 0).split(u'\t');
    EXPECT_EQ(headings.mid(0, 3), (QStringList{u"管段编号"_s, u"起点井号"_s, u"终点井号"_s}));
    EXPECT_EQ(headings.value(22), u"起点地面标高m"_s);

    for (const auto &[option, value, message] :
         {std::tuple{u"--min-cover"_s, u"-1"_s, u"出错：[最小覆土]数值有误，请检查！"_s},
          std::tuple{u"--start-invert"_s, u"高"_s, u"出错：[起点管内底标高]数值有误，请检查！"_s}}) {
        r = cli(calc + QStringList{option, value});
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.startsWith(message)) << r.err.toStdString();
    }

    // A branched line that is no tree stops naming the manhole; nothing is calculated.
    t.setCell(3, ColStartManhole, u"J1"_s);
    writeFile(in, WriteNetworkFileBytes(t));
    r = cli(calc);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(u"检查井“J1”有两个管段流出"_s)) << r.err.toStdString();
}

} // namespace
