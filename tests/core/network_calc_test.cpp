// 初算 and 复算 of the sewer-line table over the main window's driver and the shipped
// database: chain values, rounding from the texts, the stops and their messages.
#include "book/CalcBook.h"
#include "book/NetworkCalcBook.h"
#include "hydraulics/Hydraulics.h"
#include "import/XlsxReader.h"
#include "network/NetworkCalc.h"
#include "network/NetworkFile.h"
#include "network/StormCalcModelNetworkDriver.h"
#include "support/NetworkTestSupport.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace pluvenor;
using namespace pluvenor::test;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString Hdpe = u"HDPE双壁波纹管（外径系列）"_s; // dn400 inner 335, dn315 inner 263, n 0.010
const QString Steel = u"焊接钢管"_s;                  // DN150 at most

// Tianjin zone I, the first formula of the city (no automatic choice there).
double qTianjin(double P, double t)
{
    return 2141 * (1 + 0.7562 * std::log10(P)) / std::pow(t + 9.6093, 0.6893);
}

double num(const NetworkTable &t, int r, int c)
{
    return ParseDecimal(t.cell(r, c)).value_or(std::nan(""));
}

// The rain flow of a row (L/s) from its own texts: ψavg·q·(F + Ft), q at the row's P and t.
double rainFlow(const NetworkTable &t, int r)
{
    return num(t, r, ColAvgRunoff) * qTianjin(num(t, r, ColRepeatYear), num(t, r, ColConcTime))
        * (num(t, r, ColArea) + num(t, r, ColTransferArea));
}

class NetworkCalc : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(shipped.ok); }

    NetworkCalcResult calc(bool repeat)
    {
        StormCalcModelNetworkDriver driver(*shipped.model);
        return CalcDetailNetwork(table, driver, ui, repeat ? CalcPass::Repeat : CalcPass::Initial);
    }

    ShippedModel shipped{u"天津"_s, u"天津"_s};
    NetworkTable table;
    ScriptedNetworkUi ui;
};

struct CalcCase {
    const char *name;
    std::vector<RowInput> rows;
    bool repeat = false;
    QString defaultSlope = u"3.0"_s;
    bool byInner = true;
    std::function<void(NetworkTable &)> prepare; // cells a row dialog or earlier run left
    NetworkCalcResult result = NetworkCalcResult::Done;
    QString stopMessage;
    std::function<void(const NetworkTable &)> check;
};

TEST_F(NetworkCalc, EdgeCasesOfTheChain)
{
    const std::vector<CalcCase> cases = {
        {"one segment",
         {{40, 0.2, 3, 0.65, Hdpe, u"3.0"_s}},
         false,
         u"3.0"_s,
         true,
         nullptr,
         NetworkCalcResult::Done,
         {},
         [](const NetworkTable &t) {
             EXPECT_EQ(t.cell(1, ColTransferArea), u"0.0000"_s);
             EXPECT_EQ(t.cell(1, ColConcTime), u"10.000"_s); // t1 of mode 4
             EXPECT_EQ(t.cell(1, ColAvgRunoff), u"0.650"_s);
             EXPECT_EQ(t.totalArea, u"0.2000"_s);
             EXPECT_EQ(t.totalLength, u"40.00"_s);
             EXPECT_EQ(t.cell(1, ColIntensity), FormatFixed(qTianjin(3, 10), 2));
             EXPECT_EQ(t.cell(1, ColUnitFlow), FormatFixed(0.65 * qTianjin(3, 10), 2));
             EXPECT_EQ(t.cell(1, ColDesignFlow), FormatFixed(rainFlow(t, 1), 2));
             EXPECT_EQ(t.cell(1, ColFall), u"0.120"_s);
             EXPECT_GE(num(t, 1, ColCapacity), num(t, 1, ColDesignFlow));
         }},
        {"two segments: average runoff coefficient",
         {{50, 1.0, 3, 0.6, u"钢筋混凝土管"_s, u"3.0"_s}, {50, 0.5, 3, 0.9, u"钢筋混凝土管"_s, u"3.0"_s}},
         false,
         u"3.0"_s,
         true,
         nullptr,
         NetworkCalcResult::Done,
         {},
         [](const NetworkTable &t) {
             EXPECT_EQ(t.cell(2, ColTransferArea), u"1.0000"_s);
             EXPECT_EQ(t.cell(2, ColAvgRunoff), u"0.700"_s);
             EXPECT_EQ(t.totalArea, u"1.5000"_s);
             // t of row 2 is t1 plus the flow time of row 1, both as written.
             EXPECT_EQ(t.cell(2, ColConcTime), FormatFixed(10 + num(t, 1, ColFlowTime), 3));
             EXPECT_EQ(t.cell(2, ColIntensity), FormatFixed(qTianjin(3, num(t, 2, ColConcTime)), 2));
             EXPECT_EQ(t.cell(2, ColDesignFlow), FormatFixed(rainFlow(t, 2), 2));
         }},
        {"additional flow stays in its segment",
         {{30, 0.1, 3, 0.65, Hdpe, u"3.0"_s, 20}, {30, 0.1, 3, 0.65, Hdpe, u"3.0"_s}},
         false,
         u"3.0"_s,
         true,
         nullptr,
         NetworkCalcResult::Done,
         {},
         [](const NetworkTable &t) {
             EXPECT_EQ(t.cell(1, ColDesignFlow), FormatFixed(rainFlow(t, 1) + 20, 2));
             EXPECT_EQ(t.cell(2, ColDesignFlow), FormatFixed(rainFlow(t, 2), 2));
         }},
        {"empty slope takes the default before the fall",
         {{40, 0.1, 3, 0.65, Hdpe, QString()}},
         false,
         u"2.75"_s,
         true,
         nullptr,
         NetworkCalcResult::Done,
         {},
         [](const NetworkTable &t) {
             EXPECT_EQ(t.cell(1, ColSlope), u"2.75"_s); // kept to 0.01 ‰
             EXPECT_EQ(t.cell(1, ColFall), u"0.110"_s); // 2.75 ‰ over 40 m (2.8 ‰ gave 0.112)
         }},
        {"a default slope of one decimal stays one decimal",
         {{40, 0.1, 3, 0.65, Hdpe, QString()}},
         false,
         u"3"_s,
         true,
         nullptr,
         NetworkCalcResult::Done,
         {},
         [](const NetworkTable &t) { EXPECT_EQ(t.cell(1, ColSlope), u"3.0"_s); }},
        {"a ditch keeps its own slope",
         {{60, 0.3, 3, 0.65, u"矩形明沟 n=0.013"_s, u"5.0"_s, 0, u"0.4"_s}},
         false,
         u"3.0"_s,
         true,
         nullptr,
         NetworkCalcResult::Done,
         {},
         [](const NetworkTable &t) {
             EXPECT_EQ(t.cell(1, ColSlope), u"5.0"_s);
             double h = 0, v = 0, q = 0;
             ASSERT_TRUE(DitchDepthForFlowReference(rainFlow(t, 1), 0.4, 0.013, 0.005, 0, h, v, q));
             EXPECT_EQ(t.cell(1, ColInnerOrSection), u"0.4×"_s + GeneralNumberText(h));
             EXPECT_EQ(t.cell(1, ColDiameter), u"0.4"_s);
             EXPECT_EQ(t.cell(1, ColVelocity), FormatFixed(v, 2));
             EXPECT_EQ(t.cell(1, ColCapacity), FormatFixed(q, 3));
         }},
        {"trapezoidal ditch",
         {{60, 0.3, 3, 0.65, u"梯形明沟 n=0.013 m=2"_s, u"5.0"_s, 0, u"0.4"_s}},
         false,
         u"3.0"_s,
         true,
         nullptr,
         NetworkCalcResult::Done,
         {},
         [](const NetworkTable &t) {
             double h = 0, v = 0, q = 0;
             ASSERT_TRUE(DitchDepthForFlowReference(rainFlow(t, 1), 0.4, 0.013, 0.005, 2, h, v, q));
             EXPECT_EQ(t.cell(1, ColInnerOrSection), u"0.4×"_s + GeneralNumberText(h));
         }},
        {"by inner diameter: dn400 and its inner 335",
         {{40, 0.3, 3, 0.65, Hdpe, u"3.0"_s}},
         false,
         u"3.0"_s,
         true,
         nullptr,
         NetworkCalcResult::Done,
         {},
         [](const NetworkTable &t) {
             EXPECT_EQ(t.cell(1, ColDiameter), u"dn400"_s);
             EXPECT_EQ(t.cell(1, ColInnerOrSection), u"335"_s);
         }},
        {"by nominal diameter the same flow fits dn315",
         {{40, 0.3, 3, 0.65, Hdpe, u"3.0"_s}},
         false,
         u"3.0"_s,
         false,
         nullptr,
         NetworkCalcResult::Done,
         {},
         [](const NetworkTable &t) {
             EXPECT_EQ(t.cell(1, ColDiameter), u"dn315"_s);
             EXPECT_EQ(t.cell(1, ColInnerOrSection), u"315"_s);
         }},
        {"overflow stops at its row; rows below untouched",
         {{40, 0.2, 3, 0.65, Hdpe, u"3.0"_s}, {40, 2.0, 3, 0.65, Steel, u"3.0"_s}, {40, 0.2, 3, 0.65, Hdpe, u"3.0"_s}},
         false,
         u"3.0"_s,
         true,
         [](NetworkTable &t) {
             for (int c : {ColConcTime, ColFlowTime, ColIntensity, ColDesignFlow, ColVelocity})
                 t.setCell(3, c, u"旧"_s);
         },
         NetworkCalcResult::Stopped,
         PipeOverflowMessage(u"2-3"_s),
         [](const NetworkTable &t) {
             EXPECT_FALSE(t.cell(1, ColVelocity).isEmpty());
             EXPECT_FALSE(t.cell(2, ColIntensity).isEmpty());
             EXPECT_FALSE(t.cell(2, ColDesignFlow).isEmpty());
             EXPECT_TRUE(t.cell(2, ColDiameter).isEmpty());
             EXPECT_TRUE(t.cell(2, ColVelocity).isEmpty());
             for (int c : {ColConcTime, ColFlowTime, ColIntensity, ColDesignFlow, ColVelocity})
                 EXPECT_EQ(t.cell(3, c), u"旧"_s) << c;
             EXPECT_EQ(t.cell(3, ColTransferArea), u"2.2000"_s); // the steps before the rows ran
             EXPECT_EQ(t.totalArea, u"2.4000"_s);
         }},
        {"repeat: pipe row without diameter",
         {{40, 0.2, 3, 0.65, Hdpe, u"3.0"_s}, {40, 0.2, 3, 0.65, Hdpe, u"3.0"_s}},
         true,
         u"3.0"_s,
         true,
         [](NetworkTable &t) { t.setCell(1, ColDiameter, u"dn400"_s); },
         NetworkCalcResult::Stopped,
         PipeDiameterMissingMessage(u"2-3"_s),
         [](const NetworkTable &t) {
             EXPECT_EQ(t.cell(1, ColInnerOrSection), u"335"_s);
             EXPECT_FALSE(t.cell(1, ColVelocity).isEmpty());
             EXPECT_FALSE(t.cell(2, ColIntensity).isEmpty());
             EXPECT_TRUE(t.cell(2, ColVelocity).isEmpty());
         }},
        {"repeat: ditch row without depth",
         {{40, 0.2, 3, 0.65, u"矩形明沟 n=0.013"_s, u"3.0"_s, 0, u"0.4"_s}},
         true,
         u"3.0"_s,
         true,
         nullptr,
         NetworkCalcResult::Stopped,
         DitchDepthMissingMessage(u"1-2"_s),
         [](const NetworkTable &t) { EXPECT_TRUE(t.cell(1, ColVelocity).isEmpty()); }},
        {"a material the catalogue does not know",
         {{40, 0.2, 3, 0.65, u"无此管"_s, u"3.0"_s}},
         false,
         u"3.0"_s,
         true,
         nullptr,
         NetworkCalcResult::Stopped,
         u"出错：管段\"1-2\"：管材“无此管”没有管径数据，请检查管材！"_s,
         nullptr},
        {"repeat: a diameter not of the material",
         {{40, 0.2, 3, 0.65, Hdpe, u"3.0"_s}},
         true,
         u"3.0"_s,
         true,
         [](NetworkTable &t) { t.setCell(1, ColDiameter, u"dn350"_s); },
         NetworkCalcResult::Stopped,
         // Not an overflow: the size is not one of dn110 … dn315, dn400 … dn1000.
         u"出错：管段\"1-2\"：管材“HDPE双壁波纹管（外径系列）”没有管径“dn350”，请选用该管材所列的管径或先初算"_s,
         nullptr},
        {"repeat: DN350 of HDPE双壁波纹管, whose DN series goes 300, 400",
         {{40, 0.2, 3, 0.65, u"HDPE双壁波纹管"_s, u"3.0"_s}, {40, 0.2, 3, 0.65, u"HDPE双壁波纹管"_s, u"3.0"_s}},
         true,
         u"3.0"_s,
         true,
         [](NetworkTable &t) {
             t.setCell(1, ColDiameter, u"DN300"_s);
             t.setCell(2, ColDiameter, u"DN350"_s);
         },
         NetworkCalcResult::Stopped,
         u"出错：管段\"2-3\"：管材“HDPE双壁波纹管”没有管径“DN350”，请选用该管材所列的管径或先初算"_s,
         [](const NetworkTable &t) { EXPECT_EQ(t.cell(1, ColInnerOrSection), u"294"_s); }},
    };
    for (const CalcCase &c : cases) {
        SCOPED_TRACE(c.name);
        table = NetworkTable();
        ui = ScriptedNetworkUi();
        for (const RowInput &in : c.rows)
            addRow(table, in);
        if (c.prepare)
            c.prepare(table);
        shipped.model->edit(Box::HengGuanPoDu) = c.defaultSlope;
        shipped.model->calcByInner = c.byInner;
        EXPECT_EQ(calc(c.repeat), c.result);
        if (c.stopMessage.isEmpty())
            EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'\n').toStdString();
        else
            EXPECT_EQ(ui.messages, QStringList{u"错误|"_s + c.stopMessage});
        if (c.check)
            c.check(table);
    }
}

TEST_F(NetworkCalc, RepeatKeepsAUserDiameterAndTheInitialReplacesIt)
{
    addRow(table, {40, 0.3, 3, 0.65, Hdpe, u"3.0"_s});
    addRow(table, {40, 0.1, 3, 0.65, u"梯形明沟 n=0.013 m=2"_s, u"4.0"_s, 0, u"0.5"_s});
    ASSERT_EQ(calc(false), NetworkCalcResult::Done);
    const NetworkTable initial = table;
    // The same figures again from the kept diameter and depth.
    ASSERT_EQ(calc(true), NetworkCalcResult::Done);
    for (int r = 1; r <= 2; ++r)
        for (int c = 0; c < NetworkColumnCount; ++c)
            EXPECT_EQ(table.cell(r, c), initial.cell(r, c)) << r << ',' << c;

    table.setCell(1, ColDiameter, u"dn500"_s);
    table.setCell(1, ColInnerOrSection, u"418"_s);
    ASSERT_EQ(calc(true), NetworkCalcResult::Done);
    EXPECT_EQ(table.cell(1, ColDiameter), u"dn500"_s);
    EXPECT_GT(num(table, 1, ColCapacity), num(initial, 1, ColCapacity));
    EXPECT_NE(table.cell(2, ColConcTime), initial.cell(2, ColConcTime)); // faster pipe, less time
    ASSERT_EQ(calc(false), NetworkCalcResult::Done);
    EXPECT_EQ(table.cell(1, ColDiameter), u"dn400"_s);
}

TEST_F(NetworkCalc, ARowTheDriverComputesNothingForStopsThere)
{
    addRow(table, {40, 0.2, 3, 0.65, Hdpe, u"3.0"_s});
    addRow(table, {40, 0.2, 3, 0.65, Hdpe, u"3.0"_s});
    ASSERT_EQ(calc(false), NetworkCalcResult::Done); // the record now holds row 2's values
    for (int r = 1; r <= 2; ++r)
        table.setCell(r, ColIntensity, QString());

    // No formula selected for a city without an automatic choice: the driver ends silently.
    shipped.model->formulaIndex = -1;
    EXPECT_EQ(calc(false), NetworkCalcResult::Stopped);
    ASSERT_EQ(ui.errors.size(), 1);
    EXPECT_TRUE(ui.errors[0].startsWith(u"出错：管段\"1-2\"：没有算出暴雨强度"_s)) << ui.errors[0].toStdString();
    EXPECT_TRUE(table.cell(1, ColIntensity).isEmpty());
    EXPECT_TRUE(table.cell(2, ColIntensity).isEmpty());

    // t1 that the driver refuses: its balloon, no box of the network's own.
    shipped.model->formulaIndex = 0;
    ui = ScriptedNetworkUi();
    shipped.model->edit(Box::StormTime) = u"abc"_s;
    EXPECT_EQ(calc(false), NetworkCalcResult::Stopped);
    EXPECT_TRUE(ui.messages.isEmpty());
    ASSERT_FALSE(shipped.ui.balloons.isEmpty());
    EXPECT_EQ(shipped.ui.balloons.last(), u"出错：[地面集水t1(分钟)]数值有误，请检查！"_s);
    EXPECT_TRUE(table.cell(1, ColIntensity).isEmpty());
}

// A cell that is no valid input stops the line before anything is sized from it, with
// the segment and the column's heading; no cell and no total shows "inf".
TEST_F(NetworkCalc, InputsTheLineRefusesNameSegmentAndColumn)
{
    struct Case {
        int column;
        QString text;
        QString heading;
    };
    const std::vector<Case> cases = {
        {ColLength, u"4o"_s, u"管段长度m"_s},
        {ColLength, u"-40"_s, u"管段长度m"_s},
        {ColLength, u"1e307"_s, u"管段长度m"_s}, // 1e309 hundredths: "inf" in the cell and the total
        {ColArea, u"-0.1"_s, u"本段面积ha"_s},
        {ColRepeatYear, u"0"_s, u"重现期Y"_s}, // lg 0: the evaluator's invalid operation
        {ColRunoff, u"-0.65"_s, u"径流系数"_s},
        {ColSlope, u"-3.0"_s, u"坡度‰"_s},
        {ColSlope, u"0.0"_s, u"坡度‰"_s},                   // no velocity: blamed on the flow before
        {ColExtraFlow, u"-30"_s, u"附加流量L/s"_s},         // lowered the design flow
        {ColExtraFlow, u"-2147483649"_s, u"附加流量L/s"_s}, // a negative design flow, sized
        {ColExtraFlow, u"1e308"_s, u"附加流量L/s"_s},       // "inf" written
        {ColExtraFlow, u"１０"_s, u"附加流量L/s"_s},        // full-width digits counted as 0
        {ColExtraFlow, u"10 L/s"_s, u"附加流量L/s"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        table = NetworkTable();
        ui = ScriptedNetworkUi();
        shipped.ui.errors.clear();
        for (int r = 0; r < 3; ++r)
            addRow(table, {40, 0.2, 3, 0.65, Hdpe, u"3.0"_s});
        table.setCell(3, c.column, c.text);
        EXPECT_EQ(calc(false), NetworkCalcResult::Stopped);
        EXPECT_EQ(ui.errors, QStringList{u"出错：管段\"3-4\"：["_s + c.heading + u"]数值有误，请检查！"_s});
        EXPECT_TRUE(shipped.ui.errors.isEmpty()) << shipped.ui.errors.join(u'\n').toStdString();
        EXPECT_TRUE(table.cell(3, ColDesignFlow).isEmpty());
        EXPECT_TRUE(table.cell(3, ColVelocity).isEmpty());
        for (int r = 1; r <= 3; ++r)
            for (int col = 0; col < NetworkColumnCount; ++col)
                EXPECT_FALSE(table.cell(r, col).contains(u"inf"_s)) << r << ',' << col;
        EXPECT_FALSE(table.totalLength.contains(u"inf"_s));
        EXPECT_FALSE(table.totalArea.contains(u"inf"_s));
    }

    // An additional flow left empty is none.
    table = NetworkTable();
    ui = ScriptedNetworkUi();
    addRow(table, {40, 0.2, 3, 0.65, Hdpe, u"3.0"_s});
    table.setCell(1, ColExtraFlow, QString());
    EXPECT_EQ(calc(false), NetworkCalcResult::Done);
    EXPECT_EQ(table.cell(1, ColDesignFlow), FormatFixed(rainFlow(table, 1), 2));

    EXPECT_TRUE(NetworkTable().IsNetworkEmpty());
    NetworkTable empty;
    StormCalcModelNetworkDriver driver(*shipped.model);
    EXPECT_EQ(CalcDetailNetwork(empty, driver, ui, CalcPass::Initial), NetworkCalcResult::Empty);
}

// Below P ≈ 0.05 the Tianjin formula gives a negative intensity (1 + 0.7562·lg 0.01 < 0):
// the line stops at that segment with the driver's reason, nothing sized for it.
TEST_F(NetworkCalc, ANonPositiveIntensityStopsAtItsSegment)
{
    ASSERT_LT(qTianjin(0.01, 10), 0);
    shipped.ui.errors.clear();
    for (int r = 0; r < 3; ++r)
        addRow(table, {40, 0.2, 3, 0.65, Hdpe, u"3.0"_s});
    table.setCell(2, ColRepeatYear, u"0.01"_s);
    table.setCell(3, ColIntensity, u"旧"_s);
    EXPECT_EQ(calc(false), NetworkCalcResult::Stopped);
    ASSERT_EQ(ui.errors.size(), 1);
    EXPECT_TRUE(ui.errors[0].startsWith(u"出错：管段\"2-3\"：暴雨强度q = -"_s)) << ui.errors[0].toStdString();
    EXPECT_TRUE(ui.errors[0].contains(u"不大于0"_s));
    EXPECT_TRUE(shipped.ui.errors.isEmpty()) << shipped.ui.errors.join(u'\n').toStdString(); // one box, not two
    EXPECT_FALSE(table.cell(1, ColDiameter).isEmpty());
    for (int c : {ColIntensity, ColDesignFlow, ColDiameter, ColVelocity})
        EXPECT_TRUE(table.cell(2, c).isEmpty()) << c;
    EXPECT_EQ(table.cell(3, ColIntensity), u"旧"_s);
}

// A first segment without area of its own that carries an additional flow only is a
// valid segment; a segment with nothing at all to carry is not.
TEST_F(NetworkCalc, AnAdditionalFlowAloneIsADesignFlow)
{
    addRow(table, {40, 0, 3, 0.65, Hdpe, u"3.0"_s, 20});
    addRow(table, {40, 0.5, 3, 0.9, Hdpe, u"3.0"_s});
    ASSERT_EQ(calc(false), NetworkCalcResult::Done) << ui.errors.join(u'\n').toStdString();
    EXPECT_EQ(table.cell(1, ColDesignFlow), u"20.00"_s);
    EXPECT_FALSE(table.cell(1, ColDiameter).isEmpty());
    // Row 2: (0.9·0.5 + 0.65·0) / 0.5 = 0.900, its own rain only.
    EXPECT_EQ(table.cell(2, ColAvgRunoff), u"0.900"_s);
    EXPECT_EQ(table.cell(2, ColDesignFlow), FormatFixed(rainFlow(table, 2), 2));

    table.setCell(1, ColExtraFlow, u"0.00"_s);
    EXPECT_EQ(calc(false), NetworkCalcResult::Stopped);
    EXPECT_EQ(ui.errors, QStringList{u"出错：管段\"1-2\"：设计流量Q = 0(L/s)不大于0，请检查输入的数值"_s});
}

// Ditch depths are whole millimetres in the table. 1165 L/s in a ditch 0.6 m wide
// (n 0.013, 5 ‰): by hand, at 0.955 m A = 0.573, χ = 2.51, R = 0.22829, Q = 1164.2 L/s;
// at 0.956 m A = 0.5736, χ = 2.512, R = 0.22834, Q = 1165.6 L/s. So 0.956, which 956
// additions of 0.001 would write as 0.956000000000001.
TEST_F(NetworkCalc, DitchDepthsAreWrittenToTheMillimetre)
{
    addRow(table, {60, 0, 3, 0.65, u"矩形明沟 n=0.013"_s, u"5.0"_s, 1165, u"0.6"_s});
    ASSERT_EQ(calc(false), NetworkCalcResult::Done) << ui.errors.join(u'\n').toStdString();
    EXPECT_EQ(table.cell(1, ColInnerOrSection), u"0.6×0.956"_s);
    const NetworkTable initial = table;

    // A file with the long form still loads, and 复算 reads it as its millimetres.
    table.setCell(1, ColInnerOrSection, u"0.6×0.956000000000001"_s);
    ASSERT_EQ(calc(true), NetworkCalcResult::Done) << ui.errors.join(u'\n').toStdString();
    for (int c = 0; c < NetworkColumnCount; ++c)
        EXPECT_EQ(table.cell(1, c), initial.cell(1, c)) << c;
}

// A city with the automatic choice by P and t: the row's intensity is what the main
// window's driver gives for that P and t in the outdoor estimate.
TEST(NetworkCalcAutomaticChoice, RowIntensityIsTheDriversForItsPAndT)
{
    ShippedModel shipped(u"广东"_s, u"广州中心城区"_s);
    ASSERT_TRUE(shipped.ok);
    ASSERT_EQ(shipped.model->calcTypeOf(u"广东"_s, u"广州中心城区"_s), 1);
    NetworkTable table;
    addRow(table, {120, 0.8, 4, 0.7, u"钢筋混凝土管"_s, u"2.0"_s});
    addRow(table, {120, 0.8, 4, 0.7, u"钢筋混凝土管"_s, u"2.0"_s});
    ScriptedNetworkUi ui;
    StormCalcModelNetworkDriver driver(*shipped.model);
    ASSERT_EQ(CalcDetailNetwork(table, driver, ui, CalcPass::Initial), NetworkCalcResult::Done)
        << ui.messages.join(u'\n').toStdString();
    EXPECT_EQ(shipped.model->mode, ModeNetwork);

    for (int r = 1; r <= 2; ++r) {
        shipped.model->RadioButton1Click(ModeEstimate);
        shipped.model->edit(Box::RepeatYear) = table.cell(r, ColRepeatYear);
        shipped.model->edit(Box::StormTime) = table.cell(r, ColConcTime);
        shipped.model->edit(Box::FlowArea) = u"100"_s;
        shipped.model->MyCalcFuncMain();
        EXPECT_EQ(table.cell(r, ColIntensity), FormatFixed(shipped.model->AllData.A_暴雨强度_LSha, 2)) << r;
    }
}

// A length of 0 and a slope beyond 300‰ (a held key: 3333‰ gave 24.98 m/s and inverts of
// −140 m) stop the line at their segment, naming the column and the range.
TEST_F(NetworkCalc, ALengthOfZeroAndAnAbsurdSlopeStopTheLine)
{
    const struct {
        int column;
        QString text, message;
    } cases[] = {
        {ColLength, u"0.00"_s, u"出错：管段\"2-3\"：[管段长度m]为0.00，管段长度应大于0，请检查！"_s},
        {ColLength, u"0.004"_s, u"出错：管段\"2-3\"：[管段长度m]为0.004，管段长度应大于0，请检查！"_s},
        {ColSlope, u"3333.0"_s, u"出错：管段\"2-3\"：[坡度‰]为3333.0，坡度应大于0‰且不大于300‰，请检查！"_s},
        {ColSlope, u"300.01"_s, u"出错：管段\"2-3\"：[坡度‰]为300.01，坡度应大于0‰且不大于300‰，请检查！"_s},
        {ColSlope, u"0.004"_s, u"出错：管段\"2-3\"：[坡度‰]为0.004，坡度应大于0‰且不大于300‰，请检查！"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        table = NetworkTable();
        ui = ScriptedNetworkUi();
        for (int r = 0; r < 2; ++r)
            addRow(table, {40, 0.2, 3, 0.65, Hdpe, u"3.0"_s});
        table.setCell(2, c.column, c.text);
        EXPECT_EQ(calc(false), NetworkCalcResult::Stopped);
        EXPECT_EQ(ui.errors, QStringList{c.message});
        EXPECT_TRUE(table.cell(2, ColVelocity).isEmpty());
    }
    // 300‰ itself is a slope the line takes.
    table = NetworkTable();
    ui = ScriptedNetworkUi();
    addRow(table, {40, 0.2, 3, 0.65, Hdpe, u"300.0"_s});
    EXPECT_EQ(calc(false), NetworkCalcResult::Done) << ui.errors.join(u'\n').toStdString();
    EXPECT_EQ(table.cell(1, ColFall), u"12.000"_s); // 300 ‰ over 40 m
    // The default slope box is held to the same range.
    table.setCell(1, ColSlope, QString());
    shipped.model->edit(Box::HengGuanPoDu) = u"3333"_s;
    EXPECT_EQ(calc(false), NetworkCalcResult::Stopped);
    EXPECT_EQ(ui.errors, QStringList{u"出错：[默认坡度(‰)]数值有误，请检查！"_s});
}

// A slope kept to 0.01 ‰ is calculated with: 0.75 ‰, not the 0.8 ‰ the dialog used to keep.
// Full-pipe Manning, dn400 inner 335 mm, n 0.010: R = 0.08375 m, R^(2/3) = 0.19142;
// v = 0.19142 · √0.00075 / 0.010 = 0.19142 · 0.027386 / 0.010 = 0.5242 m/s → "0.52"
// (√0.0008 = 0.028284 gave 0.5414 → "0.54"); the fall over 40 m is 0.030 (0.8 ‰: 0.032).
TEST_F(NetworkCalc, ASlopeOfTwoDecimalsIsCalculatedWith)
{
    addRow(table, {40, 0.1, 3, 0.65, Hdpe, u"0.75"_s});
    table.setCell(1, ColDiameter, u"dn400"_s);
    ASSERT_EQ(calc(true), NetworkCalcResult::Done) << ui.errors.join(u'\n').toStdString();
    EXPECT_EQ(table.cell(1, ColSlope), u"0.75"_s);
    EXPECT_EQ(table.cell(1, ColFall), u"0.030"_s);
    EXPECT_EQ(table.cell(1, ColVelocity), u"0.52"_s);
}

// A segment others flow into takes its start invert from them: a given one there is
// refused naming the segment, in a chain and in a tree, before anything is calculated.
TEST_F(NetworkCalc, AGivenStartInvertBelowTheSourceIsRefused)
{
    for (int r = 0; r < 3; ++r)
        addRow(table, {40, 0.2, 3, 0.65, Hdpe, u"3.0"_s});
    table.setCell(1, ColGivenInvertStart, u"9.000"_s); // the source: allowed
    table.setCell(3, ColGivenInvertStart, u"8.000"_s);
    EXPECT_EQ(calc(false), NetworkCalcResult::Stopped);
    EXPECT_EQ(ui.errors,
              QStringList{u"出错：管段\"3-4\"有上游管段流入，不是起端管段，起点管内底标高由上游管段确定，"
                          "请删去它的“给定起点管内底标高m”。"_s});
    EXPECT_TRUE(table.cell(1, ColDesignFlow).isEmpty());

    // A tree: Y1 → Y3 and Y2 → Y3 are sources, Y3 → Y4 is not.
    table = NetworkTable();
    ui = ScriptedNetworkUi();
    const QString manholes[][2] = {{u"Y1"_s, u"Y3"_s}, {u"Y3"_s, u"Y4"_s}, {u"Y2"_s, u"Y3"_s}};
    for (const auto &m : manholes) {
        const int r = addRow(table, {40, 0.2, 3, 0.65, Hdpe, u"3.0"_s});
        table.setCell(r, ColStartManhole, m[0]);
        table.setCell(r, ColEndManhole, m[1]);
    }
    table.setCell(3, ColGivenInvertStart, u"9.000"_s);
    EXPECT_EQ(calc(false), NetworkCalcResult::Done) << ui.errors.join(u'\n').toStdString();
    table.setCell(2, ColGivenInvertStart, u"8.000"_s);
    EXPECT_EQ(calc(false), NetworkCalcResult::Stopped);
    ASSERT_EQ(ui.errors.size(), 1);
    EXPECT_TRUE(ui.errors[0].startsWith(u"出错：管段\"2-3\"有上游管段流入"_s)) << ui.errors[0].toStdString();
}

// A line of additional flows alone: below the first segment own and carried areas are 0, so
// the area-weighted coefficient is undefined and shows "—", as does the unit flow ψavg·q.
// The segment is sized for its own additional flow; the row with area below weights only it.
TEST_F(NetworkCalc, ALineOfAdditionalFlowsAlone)
{
    addRow(table, {40, 0, 3, 0.65, Hdpe, u"3.0"_s, 20});
    addRow(table, {40, 0, 3, 0.65, Hdpe, u"3.0"_s, 30});
    addRow(table, {40, 0.5, 3, 0.9, Hdpe, u"3.0"_s});
    ASSERT_EQ(calc(false), NetworkCalcResult::Done) << ui.errors.join(u'\n').toStdString();
    EXPECT_EQ(table.cell(1, ColAvgRunoff), u"0.650"_s); // a source has its own
    EXPECT_EQ(table.cell(2, ColAvgRunoff), u"—"_s);
    EXPECT_EQ(table.cell(2, ColUnitFlow), u"—"_s);
    EXPECT_EQ(table.cell(2, ColDesignFlow), u"30.00"_s);
    EXPECT_FALSE(table.cell(2, ColDiameter).isEmpty());
    // Row 3: (0.9·0.5 + 0·0.65 + 0·—) / 0.5 = 0.900.
    EXPECT_EQ(table.cell(3, ColAvgRunoff), u"0.900"_s);
    EXPECT_EQ(table.cell(3, ColDesignFlow), FormatFixed(rainFlow(table, 3), 2));
    EXPECT_FALSE(table.cell(2, ColCheck).isEmpty()); // the design checks ran there too
    // The data file holds the dash in GBK and reads it back; the book shows it as a text cell.
    const QByteArray file = WriteNetworkFileBytes(table);
    EXPECT_FALSE(file.startsWith("\xEF\xBB\xBF"));
    const NetworkFileContent content = ParseNetworkFileBytes(file);
    ASSERT_EQ(content.error, QString());
    EXPECT_EQ(content.rows[1][ColAvgRunoff], u"—"_s);
    const SheetRows book = ReadXlsxFirstSheet(BuildCalcBook(CalcBookDataOf(table, *shipped.model)));
    EXPECT_TRUE(std::any_of(book.begin(), book.end(), [](const SheetRow &row) {
        const QStringList cells = row.texts();
        return cells.count(u"—"_s) == 2 && cells.contains(u"30.00"_s);
    }));
    // 复算 reads its own "—" again.
    const NetworkTable initial = table;
    ASSERT_EQ(calc(true), NetworkCalcResult::Done) << ui.errors.join(u'\n').toStdString();
    for (int c = 0; c < NetworkColumnCount; ++c)
        EXPECT_EQ(table.cell(2, c), initial.cell(2, c)) << c;
}

} // namespace
