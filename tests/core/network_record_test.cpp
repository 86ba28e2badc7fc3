// What a calculation of the sewer line used, per segment: the record beside the table, the
// table's state against the main window's settings, the book's title block drawn from it,
// the intensity check of a table as it stands, and the saved state asked about on closing.
#include "book/NetworkCalcBook.h"
#include "common/Error.h"
#include "network/NetworkCalcState.h"
#include "network/NetworkFile.h"
#include "network/StormCalcModelNetworkDriver.h"
#include "support/NetworkTestSupport.h"

#include <QFile>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace pluvenor;
using namespace pluvenor::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Tianjin, zone I and zone II (the city's formulas 1 and 2, no automatic choice).
const QString TianjinOne = u"2141(1+0.7562lgP)/(t+9.6093)^0.6893"_s;
const QString TianjinTwo = u"2728(1+0.7672lgP)/(t+13.4757)^0.7386"_s;

double qTianjinOne(double P, double t)
{
    return 2141 * (1 + 0.7562 * std::log10(P)) / std::pow(t + 9.6093, 0.6893);
}

NetworkCalcSettings settingsA()
{
    return {u"天津"_s, u"天津"_s, u"q=A"_s, u"10"_s, true};
}

// Four segments that stand as calculated with settingsA.
NetworkTable calculatedFour()
{
    NetworkTable t;
    for (int r = 1; r <= 4; ++r)
        addRow(t, {40.0 + r, 0.1, 3, 0.65, u"钢筋混凝土管"_s, u"3.0"_s});
    t.beginCalculation(settingsA());
    for (int r = 1; r <= 4; ++r)
        t.recordSegment(r, {u"q=A"_s, 3, u"天津"_s, u"天津"_s});
    return t;
}

NetworkCalcResult calc(ShippedModel &shipped, NetworkTable &table, ScriptedNetworkUi &ui, bool repeat)
{
    StormCalcModelNetworkDriver driver(*shipped.model);
    return CalcDetailNetwork(table, driver, ui, repeat ? CalcPass::Repeat : CalcPass::Initial);
}

} // namespace

TEST(NetworkRecord, ChangesOutdateTheRowsFromTheChangedOnAndSettingsOutdateAll)
{
    ScriptedNetworkUi ui; // OK to every question
    struct Case {
        const char *name;
        std::function<void(NetworkTable &, NetworkCalcSettings &)> change;
        bool needs;
        int greyFrom;
        QString statusPart;
    };
    const std::vector<Case> cases = {
        {"nothing", [](NetworkTable &, NetworkCalcSettings &) {}, false, 0, {}},
        {"a cell written with the text it holds",
         [](NetworkTable &t, NetworkCalcSettings &) { t.setCell(2, ColLength, t.cell(2, ColLength)); },
         false,
         0,
         {}},
        {"row 3 modified", [](NetworkTable &t, NetworkCalcSettings &) { t.setCell(3, ColLength, u"99.00"_s); }, true, 3,
         u"管段“3-4”起（灰色）"_s},
        {"row 2 moved down", [](NetworkTable &t, NetworkCalcSettings &) { t.MoveSegmentDown(2); }, true, 2, u"2-3"_s},
        {"row 3 moved up", [](NetworkTable &t, NetworkCalcSettings &) { t.MoveSegmentUp(3); }, true, 2, u"2-3"_s},
        {"the first row moved up: nothing moves",
         [](NetworkTable &t, NetworkCalcSettings &) { t.MoveSegmentUp(1); },
         false,
         0,
         {}},
        {"row 2 deleted", [&ui](NetworkTable &t, NetworkCalcSettings &) { t.DeleteSegment(2, ui); }, true, 2, u"2-3"_s},
        // Rows above a deleted last row stay right; the totals still count the deleted one.
        {"the last row deleted", [&ui](NetworkTable &t, NetworkCalcSettings &) { t.DeleteSegment(4, ui); }, true, 0,
         u"总长度和总面积"_s},
        {"a row inserted before row 2", [](NetworkTable &t, NetworkCalcSettings &) { t.insertBlankRowBefore(2); }, true,
         2, u"2-3"_s},
        {"a row added at the end",
         [](NetworkTable &t, NetworkCalcSettings &) {
             addRow(t, {30, 0.1, 3, 0.65, u"钢筋混凝土管"_s, u"3.0"_s});
         },
         true, 5, u"5-6"_s},
        {"another formula", [](NetworkTable &, NetworkCalcSettings &s) { s.formula = u"q=B"_s; }, true, 1,
         u"公式已改变"_s},
        {"another city", [](NetworkTable &, NetworkCalcSettings &s) { s.city = u"塘沽"_s; }, true, 1, u"城市已改变"_s},
        {"another t1", [](NetworkTable &, NetworkCalcSettings &s) { s.t1 = u"15"_s; }, true, 1, u"地面集水t1已改变"_s},
        {"by nominal diameter", [](NetworkTable &, NetworkCalcSettings &s) { s.byInner = false; }, true, 1,
         u"“按内径计算”已改变"_s},
        {"formula and t1 together",
         [](NetworkTable &, NetworkCalcSettings &s) {
             s.formula = u"q=B"_s;
             s.t1 = u"5"_s;
         },
         true, 1, u"公式、地面集水t1已改变"_s},
        {"another table loaded over it",
         [](NetworkTable &t, NetworkCalcSettings &) {
             t.setRows({t.dataRow(1), t.dataRow(2)});
         },
         true, 0, u"表格尚未初算或复算"_s},
        {"cleared: nothing to calculate",
         [&ui](NetworkTable &t, NetworkCalcSettings &) { t.ClearAllData(ui); },
         false,
         0,
         {}},
    };
    for (const Case &c : cases) {
        NetworkTable t = calculatedFour();
        NetworkCalcSettings now = settingsA();
        c.change(t, now);
        const NetworkCalcState state = NetworkCalcStateOf(t, now);
        EXPECT_EQ(state.needsCalculation, c.needs) << c.name;
        EXPECT_EQ(state.greyFromRow, c.greyFrom) << c.name;
        EXPECT_TRUE(state.status.contains(c.statusPart)) << c.name << ": " << state.status.toStdString();
        EXPECT_EQ(NetworkCalcStatusLine(state).isEmpty(), !c.needs) << c.name;
    }

    // A table never calculated needs it, without grey rows; a new empty one needs nothing.
    NetworkTable fresh;
    EXPECT_FALSE(NetworkCalcStateOf(fresh, settingsA()).needsCalculation);
    addRow(fresh, {30, 0.1, 3, 0.65, u"钢筋混凝土管"_s, u"3.0"_s});
    const NetworkCalcState never = NetworkCalcStateOf(fresh, settingsA());
    EXPECT_TRUE(never.needsCalculation);
    EXPECT_EQ(never.greyFromRow, 0);
    EXPECT_EQ(NetworkCalcStatusLine(never), u"表格尚未初算或复算，请初算或复算。"_s);
}

TEST(CalcBookTitleBlock, EachFormulaWithTheSegmentsItServedAndEachP)
{
    const auto basis = [](std::initializer_list<std::pair<const char16_t *, double>> used) {
        std::vector<SegmentBasis> b;
        for (const auto &[formula, P] : used)
            b.push_back({QString::fromUtf16(formula), P, u"广东"_s, u"广州"_s});
        return b;
    };
    const QStringList segments = {u"1-2"_s, u"2-3"_s, u"3-4"_s, u"4-5"_s, u"5-6"_s};
    struct Case {
        const char *name;
        std::vector<SegmentBasis> basis;
        QString formulaLine, periods;
    };
    const std::vector<Case> cases = {
        {"one formula, one P", basis({{u"q=A", 3}, {u"q=A", 3}}), u"q=A"_s, u"3"_s},
        {"two runs", basis({{u"q=A", 2}, {u"q=A", 2}, {u"q=B", 5}, {u"q=B", 5}, {u"q=B", 5}}),
         u"1-2 ~ 2-3：q=A；3-4 ~ 5-6：q=B"_s, u"2、5"_s},
        {"a formula used twice apart, single segments without a tilde",
         basis({{u"q=A", 5}, {u"q=B", 3}, {u"q=A", 5}, {u"q=A", 5}}), u"1-2、3-4 ~ 4-5：q=A；2-3：q=B"_s, u"3、5"_s},
        {"P in general form, smallest first", basis({{u"q=A", 10}, {u"q=A", 2.5}, {u"q=A", 10}}), u"q=A"_s,
         u"2.5、10"_s},
        {"no segment", {}, QString(), QString()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CalcBookFormulaLine(segments.mid(0, qsizetype(c.basis.size())), c.basis), c.formulaLine) << c.name;
        EXPECT_EQ(CalcBookReturnPeriods(c.basis), c.periods) << c.name;
    }
}

// 初算 with formula 1, then formula 2 and P 5 selected: the book still states formula 1
// and the P of the segments, and the table says it needs calculating; 复算 moves the
// book to formula 2.
TEST(NetworkRecord, BookStatesWhatTheCalculationUsedNotWhatIsSelectedNow)
{
    ShippedModel shipped(u"天津"_s, u"天津"_s);
    ASSERT_TRUE(shipped.ok);
    StormCalcModel &m = *shipped.model;
    NetworkTable table;
    addRow(table, {40, 0.2, 3, 0.65, u"钢筋混凝土管"_s, u"3.0"_s});
    addRow(table, {40, 0.2, 2, 0.65, u"钢筋混凝土管"_s, u"3.0"_s});
    ScriptedNetworkUi ui;
    m.formulaIndex = 0;
    ASSERT_EQ(calc(shipped, table, ui, false), NetworkCalcResult::Done) << ui.messages.join(u'\n').toStdString();
    ASSERT_EQ(table.cell(1, ColIntensity), FormatFixed(qTianjinOne(3, 10), 2));
    EXPECT_FALSE(NetworkCalcStateOf(table, NetworkCalcSettingsOf(m)).needsCalculation);

    // As the window does on a pick in the formula list.
    m.formulaIndex = 1;
    m.ComboBoxFormulaInCityChange();
    m.edit(Box::RepeatYear) = u"5"_s;
    CalcBookData book = CalcBookDataOf(table, m);
    EXPECT_TRUE(book.formulaText.contains(TianjinOne)) << book.formulaText.toStdString();
    EXPECT_FALSE(book.formulaText.contains(TianjinTwo));
    EXPECT_FALSE(book.formulaText.contains(u"1-2"_s)); // one formula: its text alone
    EXPECT_EQ(book.returnPeriods, u"2、3"_s);
    EXPECT_EQ(book.province, u"天津"_s);
    EXPECT_EQ(book.city, u"天津"_s);
    NetworkCalcState state = NetworkCalcStateOf(table, NetworkCalcSettingsOf(m));
    EXPECT_TRUE(state.needsCalculation);
    EXPECT_EQ(state.greyFromRow, 1);
    EXPECT_TRUE(state.status.contains(u"公式"_s)) << state.status.toStdString();

    // Back to formula 1 with t1 written another way: the same settings.
    m.formulaIndex = 0;
    m.edit(Box::StormTime) = u"10.0"_s;
    EXPECT_FALSE(NetworkCalcStateOf(table, NetworkCalcSettingsOf(m)).needsCalculation);
    m.edit(Box::StormTime) = u"12"_s;
    EXPECT_TRUE(NetworkCalcStateOf(table, NetworkCalcSettingsOf(m)).status.contains(u"t1"_s));
    m.edit(Box::StormTime) = u"10"_s;

    m.formulaIndex = 1;
    ASSERT_EQ(calc(shipped, table, ui, true), NetworkCalcResult::Done) << ui.messages.join(u'\n').toStdString();
    book = CalcBookDataOf(table, m);
    EXPECT_TRUE(book.formulaText.contains(TianjinTwo)) << book.formulaText.toStdString();
    EXPECT_FALSE(book.formulaText.contains(TianjinOne));
    EXPECT_FALSE(NetworkCalcStateOf(table, NetworkCalcSettingsOf(m)).needsCalculation);
}

TEST(NetworkRecord, AStoppedCalculationRecordsTheRowsAboveTheStopAndRefusesTheBook)
{
    ShippedModel shipped(u"天津"_s, u"天津"_s);
    ASSERT_TRUE(shipped.ok);
    NetworkTable table;
    addRow(table, {40, 0.1, 3, 0.65, u"钢筋混凝土管"_s, u"3.0"_s});
    // 20 ha into welded steel pipe of DN150 at most: no diameter carries it.
    addRow(table, {40, 20, 3, 0.65, u"焊接钢管"_s, u"3.0"_s});
    addRow(table, {40, 0.1, 3, 0.65, u"钢筋混凝土管"_s, u"3.0"_s});
    ScriptedNetworkUi ui;
    ASSERT_EQ(calc(shipped, table, ui, false), NetworkCalcResult::Stopped);
    EXPECT_EQ(ui.errors, QStringList{PipeOverflowMessage(u"2-3"_s)});
    EXPECT_EQ(table.calculatedRows(), 1);
    const NetworkCalcState state = NetworkCalcStateOf(table, NetworkCalcSettingsOf(*shipped.model));
    EXPECT_EQ(state.greyFromRow, 2);
    EXPECT_THROW(CalcBookDataOf(table, *shipped.model), Error);
}

// A city with the automatic choice by P: each segment's formula is the one chosen for its
// P (Guangzhou 2015: P=3 and P=5 have formulas of their own), not the list's first item.
TEST(NetworkRecord, AutomaticChoiceNamesTheFormulaOfEachSegment)
{
    ShippedModel shipped(u"广东"_s, u"广州中心城区"_s);
    ASSERT_TRUE(shipped.ok);
    NetworkTable table;
    addRow(table, {60, 0.5, 3, 0.7, u"钢筋混凝土管"_s, u"2.0"_s});
    addRow(table, {60, 0.5, 3, 0.7, u"钢筋混凝土管"_s, u"2.0"_s});
    addRow(table, {60, 0.5, 5, 0.7, u"钢筋混凝土管"_s, u"2.0"_s});
    ScriptedNetworkUi ui;
    ASSERT_EQ(calc(shipped, table, ui, false), NetworkCalcResult::Done) << ui.messages.join(u'\n').toStdString();
    const CalcBookData book = CalcBookDataOf(table, *shipped.model);
    EXPECT_TRUE(book.formulaText.startsWith(u"1-2 ~ 2-3：q=12682.648/(t+28.369)^0.93"_s))
        << book.formulaText.toStdString();
    EXPECT_TRUE(book.formulaText.contains(u"；3-4：q=14788.685/(t+31.311)^0.928"_s)) << book.formulaText.toStdString();
    EXPECT_FALSE(book.formulaText.contains(u"10848.487"_s)); // the formula list's first entry (P=2)
    EXPECT_EQ(book.returnPeriods, u"3、5"_s);
    // The list's selection follows the choice row by row: it is no setting of the table.
    shipped.model->formulaIndex = 0;
    EXPECT_FALSE(NetworkCalcStateOf(table, NetworkCalcSettingsOf(*shipped.model)).needsCalculation);
}

TEST(NetworkRecord, IntensityCheckOfATableAsItStands)
{
    ShippedModel shipped(u"天津"_s, u"天津"_s);
    ASSERT_TRUE(shipped.ok);
    NetworkTable calculated;
    addRow(calculated, {40, 0.2, 3, 0.65, u"钢筋混凝土管"_s, u"3.0"_s});
    addRow(calculated, {40, 0.2, 3, 0.65, u"钢筋混凝土管"_s, u"3.0"_s});
    ScriptedNetworkUi ui;
    shipped.model->formulaIndex = 0;
    ASSERT_EQ(calc(shipped, calculated, ui, false), NetworkCalcResult::Done);
    std::vector<NetworkTable::Row> rows = {calculated.dataRow(1), calculated.dataRow(2)};

    const auto check = [&](std::vector<NetworkTable::Row> cells, int formula, std::optional<double> P) {
        NetworkTable t; // as loaded from a file: no record
        t.setRows(std::move(cells));
        shipped.model->formulaIndex = formula;
        StormCalcModelNetworkDriver driver(*shipped.model);
        const QString message = CheckNetworkIntensities(t, driver, P);
        EXPECT_EQ(t.calculatedRows(), message.isEmpty() ? 2 : 0);
        return message;
    };
    EXPECT_EQ(check(rows, 0, std::nullopt), QString());
    EXPECT_EQ(check(rows, 0, 3.0), QString());
    EXPECT_EQ(check(rows, 1, std::nullopt), u"管段\"1-2\"的暴雨强度与所选公式不符，请先初算或复算"_s);
    EXPECT_EQ(check(rows, 0, 5.0), u"管段\"1-2\"的暴雨强度与所选公式不符，请先初算或复算"_s);

    // Within the cell's rounding: one decimal is checked to ±0.05, two to ±0.005.
    const double t2 = ParseDecimal(rows[1][ColConcTime]).value();
    std::vector<NetworkTable::Row> coarse = rows;
    coarse[1][ColIntensity] = FormatFixed(qTianjinOne(3, t2), 1);
    EXPECT_EQ(check(coarse, 0, std::nullopt), QString());
    std::vector<NetworkTable::Row> off = rows;
    off[1][ColIntensity] = FormatFixed(qTianjinOne(3, t2) + 0.02, 2);
    EXPECT_EQ(check(off, 0, std::nullopt), u"管段\"2-3\"的暴雨强度与所选公式不符，请先初算或复算"_s);
    std::vector<NetworkTable::Row> blank = rows;
    blank[0][ColIntensity].clear();
    EXPECT_EQ(check(blank, 0, std::nullopt), u"管段\"1-2\"的暴雨强度与所选公式不符，请先初算或复算"_s);
}

TEST(NetworkSavedState, ClosingAsksOnlyForDataNotSaved)
{
    ensureApplication();
    QTemporaryDir dir;
    NetworkTable t;
    ScriptedNetworkUi ui;
    EXPECT_TRUE(NetworkTableMayClose(t, ui)); // empty: nothing asked
    EXPECT_TRUE(ui.questions.isEmpty());

    addRow(t, {30, 0.1, 3, 0.65, u"钢筋混凝土管"_s, u"3.0"_s});
    ASSERT_TRUE(t.changedSinceSaved());
    ui.choices = {2}; // 取消
    EXPECT_FALSE(NetworkTableMayClose(t, ui));
    EXPECT_EQ(ui.questions, QStringList{u"询问|室外详算的数据还没有保存，要保存吗？"_s});
    EXPECT_EQ(ui.choiceButtons, (QStringList{u"保存"_s, u"不保存"_s, u"取消"_s}));
    ui.choices = {-1}; // the box closed
    EXPECT_FALSE(NetworkTableMayClose(t, ui));
    ui.choices = {0}; // 保存, then the file dialog cancelled
    EXPECT_FALSE(NetworkTableMayClose(t, ui));
    ui.choices = {1}; // 不保存
    EXPECT_TRUE(NetworkTableMayClose(t, ui));
    EXPECT_TRUE(t.changedSinceSaved());

    ui.choices = {0};
    ui.saveName = dir.filePath(u"线.txt"_s);
    EXPECT_TRUE(NetworkTableMayClose(t, ui));
    EXPECT_TRUE(QFile::exists(ui.saveName));
    EXPECT_FALSE(t.changedSinceSaved());
    ui.questions.clear();
    EXPECT_TRUE(NetworkTableMayClose(t, ui));
    EXPECT_TRUE(ui.questions.isEmpty());

    t.setCell(1, ColLength, u"31.00"_s);
    EXPECT_TRUE(t.changedSinceSaved());
    ui.openName = ui.saveName;
    ui.choices = {1}; // loading over the change: 不保存
    ASSERT_TRUE(LoadNetworkFile(t, ui));
    EXPECT_FALSE(t.changedSinceSaved());
    EXPECT_EQ(t.cell(1, ColLength), u"30.00"_s);
    // A calculation changes the table like any edit.
    ShippedModel shipped(u"天津"_s, u"天津"_s);
    ASSERT_TRUE(shipped.ok);
    ASSERT_EQ(calc(shipped, t, ui, false), NetworkCalcResult::Done);
    EXPECT_TRUE(t.changedSinceSaved());
}
