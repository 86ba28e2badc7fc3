// The sewer-line table's row operations and the row dialog's rules, without a window.
#include "common/Error.h"
#include "network/NetworkFile.h"
#include "network/NetworkRowForm.h"
#include "network/NetworkTable.h"
#include "network/NetworkTableModel.h"
#include "network/StormCalcModelNetworkDriver.h"
#include "support/NetworkTestSupport.h"

#include <gtest/gtest.h>

using namespace pluvenor;
using namespace pluvenor::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// A chain: its manhole columns stay empty (a row naming its manholes keeps its own id).
bool isManholeColumn(int c)
{
    return c == ColStartManhole || c == ColEndManhole;
}

// Rows whose every input cell names the row, so moved rows are recognisable.
NetworkTable tableOf(int rows)
{
    NetworkTable t;
    for (int r = 1; r <= rows; ++r) {
        if (r > 1)
            t.appendRow();
        for (int c = 1; c < NetworkColumnCount; ++c)
            if (!isManholeColumn(c))
                t.setCell(r, c, u"r%1c%2"_s.arg(r).arg(c));
    }
    t.Renumber();
    return t;
}

QStringList segments(const NetworkTable &t)
{
    QStringList s;
    for (int r = 1; r <= t.rowCount(); ++r)
        s << t.cell(r, ColSegment);
    return s;
}

// Row `row` of t holds the cells written for row `from` by tableOf.
void expectRowFrom(const NetworkTable &t, int row, int from)
{
    for (int c = 1; c < NetworkColumnCount; ++c)
        EXPECT_EQ(t.cell(row, c), isManholeColumn(c) ? QString() : u"r%1c%2"_s.arg(from).arg(c))
            << "row " << row << " column " << c;
}

TEST(NetworkTable, HeadingsTextFormsAndMarkers)
{
    EXPECT_EQ(NetworkHeadings().size(), NetworkColumnCount);
    EXPECT_EQ(NetworkHeadings()[ColDiameter], u"管径|沟底宽(m)"_s);
    EXPECT_EQ(NetworkHeadings()[ColInnerOrSection], u"内径mm|沟W×H(m)"_s);
    EXPECT_EQ(TextAfterMarker(u"梯形明沟 n=0.013 m=2"_s, u"n="_s), u"0.013"_s);
    EXPECT_EQ(TextAfterMarker(u"梯形明沟 n=0.013 m=2"_s, u"m="_s), u"2"_s);
    EXPECT_EQ(TextAfterMarker(u"0.4×0.5"_s, u"×"_s), u"0.5"_s);
    EXPECT_EQ(TextAfterMarker(u"矩形明沟 n=0.013"_s, u"m="_s), QString());
    EXPECT_EQ(DitchKindOfCell(u"矩形明沟 n=0.013"_s), 1);
    EXPECT_EQ(DitchKindOfCell(u"矩形明沟梯形明沟"_s), 2);
    EXPECT_EQ(DitchKindOfCell(u"钢筋混凝土管"_s), 0);
    NetworkTable t;
    EXPECT_EQ(t.rowCount(), 1);
    EXPECT_TRUE(t.IsNetworkEmpty());
    EXPECT_EQ(t.cell(0, ColSegment), u"管段编号"_s);
    t.setCell(1, ColSegment, u"  "_s);
    EXPECT_TRUE(t.IsNetworkEmpty());
}

TEST(NetworkTable, DeleteMoveAndClear)
{
    ScriptedNetworkUi ui;
    NetworkTable t = tableOf(3);
    ui.answers = {false};
    EXPECT_FALSE(t.DeleteSegment(2, ui));
    EXPECT_EQ(ui.questions, QStringList{u"删除|确定要删除管段“2-3”吗？"_s});
    EXPECT_EQ(t.rowCount(), 3);
    EXPECT_TRUE(t.DeleteSegment(2, ui));
    EXPECT_EQ(segments(t), (QStringList{u"1-2"_s, u"2-3"_s}));
    expectRowFrom(t, 1, 1);
    expectRowFrom(t, 2, 3);
    EXPECT_FALSE(t.DeleteSegment(0, ui));
    EXPECT_FALSE(t.DeleteSegment(3, ui));

    // Deleting the only segment leaves the empty table; the next add fills it as 1-2.
    NetworkTable one = tableOf(1);
    EXPECT_TRUE(one.DeleteSegment(1, ui));
    EXPECT_TRUE(one.IsNetworkEmpty());
    EXPECT_EQ(one.cell(1, ColLength), QString());
    ui.questions.clear();
    EXPECT_FALSE(one.DeleteSegment(1, ui)); // empty: not even asked
    EXPECT_TRUE(ui.questions.isEmpty());

    NetworkTable m = tableOf(3);
    EXPECT_EQ(m.MoveSegmentUp(1), 1);
    EXPECT_EQ(m.MoveSegmentDown(3), 3);
    for (int r = 1; r <= 3; ++r)
        expectRowFrom(m, r, r);
    EXPECT_EQ(m.MoveSegmentUp(3), 2);
    expectRowFrom(m, 2, 3);
    expectRowFrom(m, 3, 2);
    EXPECT_EQ(m.MoveSegmentDown(1), 2);
    expectRowFrom(m, 1, 3);
    expectRowFrom(m, 2, 1);
    EXPECT_EQ(segments(m), (QStringList{u"1-2"_s, u"2-3"_s, u"3-4"_s}));
    EXPECT_EQ(NetworkTable().MoveSegmentDown(1), 1);

    NetworkTable five = tableOf(5);
    five.totalLength = u"150.00"_s;
    five.totalArea = u"0.5000"_s;
    ui.answers = {false};
    EXPECT_FALSE(five.ClearAllData(ui));
    EXPECT_EQ(five.rowCount(), 5);
    EXPECT_TRUE(five.ClearAllData(ui));
    EXPECT_EQ(ui.questions.last(), u"确认|确定要清空所有的数据吗？"_s);
    EXPECT_EQ(five.rowCount(), 1);
    EXPECT_TRUE(five.IsNetworkEmpty());
    EXPECT_EQ(five.totalLength, u"0.00"_s);
    EXPECT_EQ(five.totalArea, u"0.0000"_s);
}

// ---- the row dialog ---------------------------------------------------------------------

const QString Pvc = u"PVC管"_s;

TPipeMaterial testMaterial(const QString &name)
{
    if (name != Pvc)
        throw Error(u"没有管材“"_s + name + u"”"_s);
    TPipeMaterial m;
    m.name = name;
    m.diameters = QStringList{u"200"_s, u"300"_s, u"400"_s};
    m.innerDiameters = QStringList{u"190"_s, u"285"_s};
    m.prefix = u"dn"_s;
    m.roughness = 0.01;
    m.pipeType = u"塑料管"_s;
    return m;
}

NetworkRowDefaults defaults()
{
    NetworkRowDefaults d;
    d.materials = QStringList{u"铸铁管"_s, Pvc, u"矩形明沟"_s, u"梯形明沟"_s};
    d.materialIndex = 1;
    d.slope = u"3.0"_s;
    d.repeatYear = u"3"_s;
    d.ditchWidth = u"0.40"_s;
    d.ditchRoughness = u"0.013"_s;
    d.calcByInner = false;
    return d;
}

NetworkRowForm form(NetworkRowForm::Mode mode = NetworkRowForm::Mode::Add)
{
    return NetworkRowForm(mode, defaults(), testMaterial);
}

TEST(NetworkRowForm, AddFillsTheBlankRowThenAppendsWithConversions)
{
    NetworkTable t;
    NetworkRowForm f = form();
    EXPECT_EQ(f.caption(), u"添加数据"_s);
    EXPECT_EQ(f.actionText(), u"添加"_s);
    EXPECT_EQ(f.text(RowField::HengGuanPoDu), u"3.0"_s); // from the main window
    EXPECT_EQ(f.selectedMaterial(), Pvc);
    EXPECT_EQ(f.diameters, (QStringList{u"dn200"_s, u"dn300"_s, u"dn400"_s}));
    f.text(RowField::PipeLength) = u"30."_s;
    auto r = f.btn_AddClick(t, 0);
    ASSERT_FALSE(r.error);
    EXPECT_EQ(r.targetRow, 1);
    EXPECT_EQ(f.text(RowField::PipeLength), u"30"_s); // normalised
    EXPECT_EQ(t.dataRow(1),
              (NetworkTable::Row{u"1-2"_s, u"30.00"_s, u"0.1000"_s, {},  u"3.0"_s, {}, {},       {}, u"0.650"_s, {},
                                 {},       u"0.00"_s,  {},          Pvc, {},       {}, u"3.0"_s, {}, {},         {}}));
    // The dialog keeps its values for the next segment.
    f.lengthUnit = u"km"_s;
    f.text(RowField::PipeLength) = u"0.03"_s;
    f.areaUnit = u"ha"_s;
    f.text(RowField::WaterArea) = u"0.25"_s;
    r = f.btn_AddClick(t, 1);
    EXPECT_EQ(r.targetRow, 2);
    EXPECT_EQ(segments(t), (QStringList{u"1-2"_s, u"2-3"_s}));
    EXPECT_EQ(t.cell(2, ColLength), u"30.00"_s);
    EXPECT_EQ(t.cell(2, ColArea), u"0.2500"_s);
    EXPECT_TRUE(t.cell(2, ColDiameter).isEmpty()); // add stores no diameter
}

TEST(NetworkRowForm, DitchDescriptorsAndModify)
{
    NetworkTable t;
    NetworkRowForm f = form();
    f.selectMaterial(3);
    EXPECT_EQ(f.kind(), 2);
    f.text(RowField::BianPoXiShu) = u"2.00"_s;
    ASSERT_FALSE(f.btn_AddClick(t, 0).error);
    EXPECT_EQ(t.cell(1, ColMaterial), u"梯形明沟 n=0.013 m=2"_s);
    EXPECT_EQ(t.cell(1, ColDiameter), u"0.4"_s);
    f.selectMaterial(2);
    ASSERT_FALSE(f.btn_AddClick(t, 1).error);
    EXPECT_EQ(t.cell(2, ColMaterial), u"矩形明沟 n=0.013"_s);

    auto m = NetworkRowForm::ForModify(t, 1, defaults(), testMaterial);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->caption(), u"修改数据"_s);
    EXPECT_EQ(m->selectedMaterial(), u"梯形明沟"_s);
    EXPECT_EQ(m->text(RowField::GouCuCaoXiShu), u"0.013"_s);
    EXPECT_EQ(m->text(RowField::BianPoXiShu), u"2"_s);
    EXPECT_EQ(m->text(RowField::GouKuan), u"0.4"_s);
    EXPECT_EQ(m->text(RowField::WaterArea), u"1000"_s); // ha back to m²
    m->text(RowField::GouKuan) = u"0.40"_s;
    m->text(RowField::GouShen) = u"0.50"_s;
    ASSERT_FALSE(m->btn_AddClick(t, 1).error);
    EXPECT_EQ(t.cell(1, ColInnerOrSection), u"0.4×0.5"_s);
    EXPECT_EQ(t.rowCount(), 2);

    // A pipe entry: dn300 with 按内径计算 unticked stores 300, ticked the inner diameter.
    t.setCell(2, ColMaterial, Pvc);
    t.setCell(2, ColDiameter, u"dn300"_s);
    m = NetworkRowForm::ForModify(t, 2, defaults(), testMaterial);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->diameterIndex, 1);
    ASSERT_FALSE(m->btn_AddClick(t, 2).error);
    EXPECT_EQ(t.cell(2, ColDiameter), u"dn300"_s);
    EXPECT_EQ(t.cell(2, ColInnerOrSection), u"300"_s);
    m->calcByInner = true;
    ASSERT_FALSE(m->btn_AddClick(t, 2).error);
    EXPECT_EQ(t.cell(2, ColInnerOrSection), u"285"_s);
    m->diameterIndex = 2; // the inner list has no third entry
    ASSERT_FALSE(m->btn_AddClick(t, 2).error);
    EXPECT_EQ(t.cell(2, ColDiameter), u"dn400"_s);
    EXPECT_EQ(t.cell(2, ColInnerOrSection), QString());
    m->diameterIndex = -1;
    ASSERT_FALSE(m->btn_AddClick(t, 2).error);
    EXPECT_EQ(t.cell(2, ColDiameter), QString());

    EXPECT_FALSE(NetworkRowForm::ForModify(NetworkTable(), 1, defaults(), testMaterial));
    EXPECT_FALSE(NetworkRowForm::ForModify(t, 0, defaults(), testMaterial));
}

TEST(NetworkRowForm, InsertAtRowTwoOfFour)
{
    NetworkTable t = tableOf(4);
    NetworkRowForm f = NetworkRowForm::ForInsert(t, 2, defaults(), testMaterial);
    EXPECT_EQ(f.mode(), NetworkRowForm::Mode::Insert);
    EXPECT_EQ(f.actionText(), u"插入"_s);
    // Prepared like the add dialog: the main window's materials and defaults.
    EXPECT_EQ(f.materials, defaults().materials);
    EXPECT_EQ(f.selectedMaterial(), Pvc);
    EXPECT_EQ(f.rowsBelowMaterial(), (std::vector<RowField>{RowField::HengGuanPoDu, RowField::ZhuanFlow}));
    const auto r = f.btn_AddClick(t, 2);
    ASSERT_FALSE(r.error);
    EXPECT_EQ(r.targetRow, 2);
    EXPECT_EQ(segments(t), (QStringList{u"1-2"_s, u"2-3"_s, u"3-4"_s, u"4-5"_s, u"5-6"_s}));
    expectRowFrom(t, 1, 1);
    EXPECT_EQ(t.cell(2, ColLength), u"30.00"_s);
    EXPECT_EQ(t.cell(2, ColTransferArea), QString());
    for (int r2 = 3; r2 <= 5; ++r2)
        expectRowFrom(t, r2, r2 - 1);
    // On an empty table insert is add.
    EXPECT_EQ(NetworkRowForm::ForInsert(NetworkTable(), 1, defaults(), testMaterial).mode(), NetworkRowForm::Mode::Add);
}

TEST(NetworkRowForm, EveryFieldIsCheckedBeforeTheTableIsTouched)
{
    struct Case {
        NetworkRowForm::Mode mode;
        int material;
        RowField field;
        QString text;
        QString message;
    };
    const std::vector<Case> cases = {
        {NetworkRowForm::Mode::Add, 1, RowField::PipeLength, u"abc"_s, u"出错：[管段长度]数值有误，请检查！"_s},
        {NetworkRowForm::Mode::Add, 1, RowField::WaterArea, u""_s, u"出错：[汇水面积]数值有误，请检查！"_s},
        {NetworkRowForm::Mode::Add, 1, RowField::HengGuanPoDu, u"3‰"_s, u"出错：[管段坡度]数值有误，请检查！"_s},
        {NetworkRowForm::Mode::Add, 1, RowField::ZhuanFlow, u"x"_s, u"出错：[附加流量]数值有误，请检查！"_s},
        {NetworkRowForm::Mode::Add, 2, RowField::GouKuan, u"宽"_s, u"出错：[明沟底宽]数值有误，请检查！"_s},
        {NetworkRowForm::Mode::Add, 3, RowField::BianPoXiShu, u"m"_s, u"出错：[边坡系数]数值有误，请检查！"_s},
        // Fields the program read only after the row was emptied and the rows moved.
        {NetworkRowForm::Mode::Insert, 1, RowField::RepeatYear, u"三"_s, u"出错：[重现期]数值有误，请检查！"_s},
        {NetworkRowForm::Mode::Modify, 2, RowField::GouShen, u"深"_s, u"出错：[有效水深]数值有误，请检查！"_s},
        // Numbers the line cannot use: refused here, not blamed on the flow at the calculation.
        {NetworkRowForm::Mode::Add, 1, RowField::HengGuanPoDu, u"-3"_s, u"出错：[管段坡度]数值有误，请检查！"_s},
        {NetworkRowForm::Mode::Add, 1, RowField::HengGuanPoDu, u"0.004"_s,
         u"出错：[管段坡度]数值有误，请检查！"_s}, // "0.00"
        {NetworkRowForm::Mode::Add, 1, RowField::ZhuanFlow, u"-30"_s, u"出错：[附加流量]数值有误，请检查！"_s},
        {NetworkRowForm::Mode::Add, 1, RowField::ZhuanFlow, u"-0.001"_s, u"出错：[附加流量]数值有误，请检查！"_s},
        {NetworkRowForm::Mode::Add, 1, RowField::PipeLength, u"1e307"_s,
         u"出错：[管段长度]数值有误，请检查！"_s}, // "inf"
        {NetworkRowForm::Mode::Add, 1, RowField::RepeatYear, u"0"_s, u"出错：[重现期]数值有误，请检查！"_s},
        {NetworkRowForm::Mode::Add, 2, RowField::GouCuCaoXiShu, u"0"_s, u"出错：[粗糙系数]数值有误，请检查！"_s},
        {NetworkRowForm::Mode::Modify, 2, RowField::GouShen, u"-0.5"_s, u"出错：[有效水深]数值有误，请检查！"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        NetworkTable t = tableOf(3);
        NetworkRowForm f = form(c.mode);
        f.selectMaterial(c.material);
        f.text(c.field) = c.text;
        const auto r = f.btn_AddClick(t, 2);
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->field, c.field);
        EXPECT_EQ(r.error->message, c.message);
        EXPECT_EQ(t.rowCount(), 3);
        for (int row = 1; row <= 3; ++row)
            expectRowFrom(t, row, row);
    }
    // A pipe does not check the hidden ditch fields.
    NetworkTable t;
    NetworkRowForm f = form();
    f.text(RowField::GouKuan) = u"宽"_s;
    EXPECT_FALSE(f.btn_AddClick(t, 0).error);
    // An own area of 0 is a segment that carries an additional flow only.
    f.text(RowField::WaterArea) = u"0"_s;
    f.text(RowField::ZhuanFlow) = u"20"_s;
    const auto added = f.btn_AddClick(t, 1);
    EXPECT_FALSE(added.error);
    EXPECT_EQ(t.cell(added.targetRow, ColArea), u"0.0000"_s);
    EXPECT_EQ(t.cell(added.targetRow, ColExtraFlow), u"20.00"_s);
    // 1e10 km is 1e13 m: too large for the length column once in metres.
    f.lengthUnit = u"km"_s;
    f.text(RowField::PipeLength) = u"1e10"_s;
    const auto r = f.btn_AddClick(t, 1);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->field, RowField::PipeLength);
}

// Ditch depths are whole millimetres: the dialog writes a depth to the millimetre and shows
// the long form of an older file ("0.956000000000001") as its millimetres.
TEST(NetworkRowForm, DitchDepthsInMillimetres)
{
    NetworkTable t;
    NetworkRowForm f = form();
    f.selectMaterial(2);
    ASSERT_FALSE(f.btn_AddClick(t, 0).error);
    t.setCell(1, ColInnerOrSection, u"0.4×0.956000000000001"_s);
    auto m = NetworkRowForm::ForModify(t, 1, defaults(), testMaterial);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text(RowField::GouShen), u"0.956"_s);
    m->text(RowField::GouShen) = u"0.4567"_s;
    ASSERT_FALSE(m->btn_AddClick(t, 1).error);
    EXPECT_EQ(t.cell(1, ColInnerOrSection), u"0.4×0.457"_s);
}

TEST(NetworkRowForm, LayoutsAndKeyFilter)
{
    using F = RowField;
    NetworkRowForm f = form();
    EXPECT_EQ(f.rowsBelowMaterial(), (std::vector<F>{F::HengGuanPoDu, F::ZhuanFlow}));
    EXPECT_EQ(f.slopeLabel(), u"管道坡度:"_s);
    f.selectMaterial(3);
    EXPECT_EQ(f.rowsBelowMaterial(),
              (std::vector<F>{F::GouKuan, F::BianPoXiShu, F::GouCuCaoXiShu, F::HengGuanPoDu, F::ZhuanFlow}));
    EXPECT_EQ(f.slopeLabel(), u"明沟坡度"_s);
    EXPECT_FALSE(f.isShown(F::GouShen));
    NetworkRowForm m = form(NetworkRowForm::Mode::Modify);
    EXPECT_EQ(m.rowsBelowMaterial(), (std::vector<F>{F::Diameter, F::HengGuanPoDu, F::ZhuanFlow}));
    m.selectMaterial(2);
    EXPECT_EQ(m.rowsBelowMaterial(),
              (std::vector<F>{F::GouShen, F::GouKuan, F::GouCuCaoXiShu, F::HengGuanPoDu, F::ZhuanFlow}));
    EXPECT_TRUE(m.isShown(F::RepeatYear));

    for (F field : {F::PipeLength, F::WaterArea, F::JingLiuXiShu, F::RepeatYear}) {
        for (QChar c : u"0123456789."_s)
            EXPECT_TRUE(NetworkRowForm::KeyAccepted(field, c));
        EXPECT_TRUE(NetworkRowForm::KeyAccepted(field, QChar(8)));
        for (QChar c : u"-+eEa ,"_s)
            EXPECT_FALSE(NetworkRowForm::KeyAccepted(field, c)) << int(c.unicode());
    }
    EXPECT_TRUE(NetworkRowForm::KeyAccepted(F::HengGuanPoDu, u'-'));
    EXPECT_TRUE(NetworkRowForm::KeyAccepted(F::ZhuanFlow, u'a'));
}

// The dialog's defaults are the main window's mode-4 boxes, its materials the catalogue's.
TEST(NetworkRowForm, DefaultsComeFromTheMainWindow)
{
    ShippedModel shipped(u"天津"_s, u"天津"_s);
    ASSERT_TRUE(shipped.ok);
    StormCalcModel &model = *shipped.model;
    model.edit(Box::RepeatYear) = u"5"_s;
    model.pipeBox.select(int(model.pipeBox.items.indexOf(u"HDPE双壁波纹管（外径系列）"_s)));
    const NetworkRowDefaults d = NetworkRowDefaultsOf(model);
    EXPECT_EQ(d.slope, u"3.0"_s);
    EXPECT_EQ(d.ditchWidth, u"0.40"_s);
    EXPECT_EQ(d.materials.last(), u"梯形明沟"_s);
    NetworkTable t;
    NetworkRowForm f(NetworkRowForm::Mode::Add, d, NetworkMaterialLoaderOf(model));
    EXPECT_EQ(f.selectedMaterial(), u"HDPE双壁波纹管（外径系列）"_s);
    EXPECT_EQ(f.diameters.first(), u"dn110"_s);
    ASSERT_FALSE(f.btn_AddClick(t, 0).error);
    EXPECT_EQ(t.cell(1, ColRepeatYear), u"5.0"_s);
    EXPECT_EQ(t.cell(1, ColSlope), u"3.0"_s);
}

} // namespace

namespace {

TEST(NetworkTableModel, FollowsTheTableAfterEveryOperation)
{
    NetworkTable t = tableOf(3);
    NetworkTableModel model(t);
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), NetworkColumnCount);
    EXPECT_EQ(model.headerData(ColSlope, Qt::Horizontal).toString(), u"坡度‰"_s);
    EXPECT_EQ(model.data(model.index(1, ColLength)).toString(), u"r2c1"_s);
    EXPECT_EQ(model.data(model.index(1, ColLength), Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter));
    ScriptedNetworkUi ui;
    ASSERT_TRUE(t.DeleteSegment(1, ui));
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(0, ColLength)).toString(), u"r2c1"_s);
    NetworkRowForm f(NetworkRowForm::Mode::Add, defaults(), testMaterial);
    ASSERT_FALSE(f.btn_AddClick(t, 1).error);
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(model.rowCount(), 3);

    const auto widths = NetworkColumnWidths([](const QString &s) { return int(s.size()) * 12; });
    EXPECT_EQ(widths[ColSegment], 4 * 12 + 10);
    EXPECT_EQ(widths[ColMaterial], 120);
}

// A slope is kept to 0.01‰ as typed: 0.75‰ cut to 0.8‰ overstated a pipe's capacity by
// √(0.8/0.75) − 1 = 3.3 %. One decimal stays one decimal, as every saved line has it.
TEST(NetworkRowForm, SlopesAreKeptToTwoDecimalsAsTyped)
{
    const struct {
        QString typed, cell;
    } cases[] = {
        {u"0.75"_s, u"0.75"_s}, {u"0.963"_s, u"0.96"_s}, {u"1.25"_s, u"1.25"_s}, {u"0.005"_s, u"0.01"_s},
        {u"3"_s, u"3.0"_s},     {u"2.5"_s, u"2.5"_s},    {u"3.50"_s, u"3.5"_s},  {u"300"_s, u"300.0"_s},
    };
    NetworkTable t;
    NetworkRowForm f = form();
    for (const auto &c : cases) {
        f.text(RowField::HengGuanPoDu) = c.typed;
        const auto r = f.btn_AddClick(t, t.rowCount());
        ASSERT_FALSE(r.error) << c.typed.toStdString();
        EXPECT_EQ(t.cell(r.targetRow, ColSlope), c.cell) << c.typed.toStdString();
    }
    // Modify shows the slope as the cell holds it and writes it back unchanged.
    auto m = NetworkRowForm::ForModify(t, 1, defaults(), testMaterial);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text(RowField::HengGuanPoDu), u"0.75"_s);
    ASSERT_FALSE(m->btn_AddClick(t, 1).error);
    EXPECT_EQ(t.cell(1, ColSlope), u"0.75"_s);
}

// A segment has a length, and no sewer is laid steeper than 300‰ (a held key gave 3333‰).
TEST(NetworkRowForm, ALengthOfZeroAndAnAbsurdSlopeAreRefused)
{
    const QString noLength = u"出错：[管段长度]应大于0，请检查！"_s;
    const QString slopeRange = u"出错：[管段坡度]坡度应大于0‰且不大于300‰，请检查！"_s;
    const struct {
        RowField field;
        QString text, unit, message;
    } cases[] = {
        {RowField::PipeLength, u"0"_s, u"m"_s, noLength},
        {RowField::PipeLength, u"0.004"_s, u"m"_s, noLength},     // 0.00 m as the column holds it
        {RowField::PipeLength, u"0.000004"_s, u"km"_s, noLength}, // 0.004 m
        {RowField::HengGuanPoDu, u"3333"_s, u"m"_s, slopeRange},
        {RowField::HengGuanPoDu, u"300.01"_s, u"m"_s, slopeRange},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        NetworkTable t = tableOf(2);
        NetworkRowForm f = form();
        f.lengthUnit = c.unit;
        f.text(c.field) = c.text;
        const auto r = f.btn_AddClick(t, 1);
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->field, c.field);
        EXPECT_EQ(r.error->message, c.message);
        EXPECT_EQ(t.rowCount(), 2);
        expectRowFrom(t, 2, 2);
    }
}

// Texts a writer of the line cannot carry (the SVG and the book's XML, the DXF of R12, the
// data file) are refused where they are typed, by one rule.
TEST(NetworkRowForm, TextsTheWritersCannotCarryAreRefused)
{
    const QString loneHigh = QString(QChar(0xD840));
    const QString outsideBasicPlane = QString::fromUcs4(U"Y\U00020000");
    const struct {
        QString text, problem;
    } texts[] = {
        {u"Y\uFFFF1"_s, u"含有不能保存的字符（U+FFFF）"_s},      {u"Y\uFFFE"_s, u"含有不能保存的字符（U+FFFE）"_s},
        {u"Y\uFDD0"_s, u"含有不能保存的字符（U+FDD0）"_s},       {u"Y"_s + loneHigh, u"含有不能保存的字符（U+D840）"_s},
        {outsideBasicPlane, u"含有不能保存的字符（U+20000）"_s}, {u"Y\u0085"_s, u"含有不能保存的字符（U+0085）"_s},
        {u"Y\u0007"_s, u"含有不能保存的字符（U+0007）"_s},
    };
    for (const auto &c : texts)
        EXPECT_EQ(UnwritableTextProblem(c.text), c.problem) << c.problem.toStdString();
    for (const QString &fine : {u"Y5-Y2"_s, u"雨水井①"_s, u"Ｙ５"_s, u"\uFFFD"_s, QString()})
        EXPECT_EQ(UnwritableTextProblem(fine), QString()) << fine.toStdString();
    // A material name is not drawn into the profile: the data file keeps it in UTF-8.
    EXPECT_EQ(UnwritableTextProblem(outsideBasicPlane, false), QString());
    EXPECT_EQ(UnwritableTextProblem(u"\uFFFF"_s, false), u"含有不能保存的字符（U+FFFF）"_s);

    NetworkTable t = tableOf(2);
    for (RowField field : {RowField::StartManhole, RowField::EndManhole, RowField::SegmentId}) {
        NetworkRowForm f = form();
        f.text(RowField::StartManhole) = u"Y1"_s;
        f.text(RowField::EndManhole) = u"Y2"_s;
        f.text(field) = texts[0].text;
        const auto r = f.btn_AddClick(t, 1);
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->field, field);
        EXPECT_EQ(r.error->message,
                  u"出错：["_s + NetworkRowForm::labelOf(field).chopped(1)
                      + u"]含有不能保存的字符（U+FFFF），请检查！"_s);
    }
    NetworkRowForm f = form();
    f.text(RowField::SegmentId) = u"A\u0007"_s;
    ASSERT_TRUE(f.btn_AddClick(t, 1).error);
    EXPECT_EQ(t.rowCount(), 2);
}

// With manholes a new segment is named by them ("Y5-Y2") unless an id is typed; the ids
// travel with their rows, while a chain keeps its positional numbers.
TEST(NetworkRowForm, SegmentIdsFromManholes)
{
    NetworkTable t;
    NetworkRowForm f = form();
    const auto add = [&](const QString &from, const QString &to, const QString &id = {}) {
        f.text(RowField::StartManhole) = from;
        f.text(RowField::EndManhole) = to;
        f.text(RowField::SegmentId) = id;
        const auto r = f.btn_AddClick(t, t.rowCount());
        EXPECT_FALSE(r.error);
        return r.targetRow;
    };
    add(u"Y5"_s, u"Y2"_s);
    add(u"Y6"_s, u"Y5"_s, u" 支1 "_s);
    EXPECT_EQ(f.text(RowField::SegmentId), QString()); // not carried to the next segment
    add(u"Y7"_s, u"Y6"_s);
    EXPECT_EQ(segments(t), (QStringList{u"Y5-Y2"_s, u"支1"_s, u"Y7-Y6"_s}));
    // A typed id names one segment only.
    f.text(RowField::SegmentId) = u"Y5-Y2"_s;
    const auto twice = f.btn_AddClick(t, 3);
    ASSERT_TRUE(twice.error);
    EXPECT_EQ(twice.error->field, RowField::SegmentId);
    EXPECT_EQ(twice.error->message, u"出错：[管段编号]“Y5-Y2”已经用于另一管段，请检查！"_s);
    EXPECT_EQ(t.rowCount(), 3);

    // Moved, inserted before and deleted, the ids stay with their segments.
    EXPECT_EQ(t.MoveSegmentUp(3), 2);
    EXPECT_EQ(segments(t), (QStringList{u"Y5-Y2"_s, u"Y7-Y6"_s, u"支1"_s}));
    NetworkRowForm insert = NetworkRowForm::ForInsert(t, 1, defaults(), testMaterial);
    insert.text(RowField::StartManhole) = u"Y2"_s;
    insert.text(RowField::EndManhole) = u"Y1"_s;
    ASSERT_FALSE(insert.btn_AddClick(t, 1).error);
    EXPECT_EQ(segments(t), (QStringList{u"Y2-Y1"_s, u"Y5-Y2"_s, u"Y7-Y6"_s, u"支1"_s}));
    ScriptedNetworkUi ui;
    ui.answers = {true};
    ASSERT_TRUE(t.DeleteSegment(2, ui));
    EXPECT_EQ(segments(t), (QStringList{u"Y2-Y1"_s, u"Y7-Y6"_s, u"支1"_s}));
    EXPECT_EQ(t.cell(2, ColStartManhole), u"Y7"_s);

    // Modify shows a typed id, and leaves a derived one empty so that new manholes rename it.
    auto m = NetworkRowForm::ForModify(t, 3, defaults(), testMaterial);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text(RowField::SegmentId), u"支1"_s);
    m = NetworkRowForm::ForModify(t, 2, defaults(), testMaterial);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text(RowField::SegmentId), QString());
    m->text(RowField::EndManhole) = u"Y4"_s;
    ASSERT_FALSE(m->btn_AddClick(t, 2).error);
    EXPECT_EQ(segments(t), (QStringList{u"Y2-Y1"_s, u"Y7-Y4"_s, u"支1"_s}));
}

// A start invert is given where a line starts: the dialog refuses it for a segment others
// flow into, and leaves the table as it was.
TEST(NetworkRowForm, AGivenStartInvertOnlyWhereTheLineStarts)
{
    NetworkTable t;
    NetworkRowForm f = form();
    const auto add = [&](const QString &from, const QString &to) {
        f.text(RowField::StartManhole) = from;
        f.text(RowField::EndManhole) = to;
        ASSERT_FALSE(f.btn_AddClick(t, t.rowCount()).error);
    };
    add(u"Y1"_s, u"Y2"_s);
    add(u"Y2"_s, u"Y3"_s);
    const QByteArray before = WriteNetworkFileBytes(t);
    auto m = NetworkRowForm::ForModify(t, 2, defaults(), testMaterial);
    ASSERT_TRUE(m);
    m->text(RowField::InvertStart) = u"9"_s;
    const auto refused = m->btn_AddClick(t, 2);
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->field, RowField::InvertStart);
    EXPECT_EQ(refused.error->message, u"出错：[起点管内底标高]只能给起端管段，本管段有上游管段流入，请清空！"_s);
    EXPECT_EQ(WriteNetworkFileBytes(t), before);
    // The source takes it; so does a new source added below it in the list.
    m = NetworkRowForm::ForModify(t, 1, defaults(), testMaterial);
    ASSERT_TRUE(m);
    m->text(RowField::InvertStart) = u"9"_s;
    ASSERT_FALSE(m->btn_AddClick(t, 1).error);
    EXPECT_EQ(t.cell(1, ColGivenInvertStart), u"9.000"_s);
    f.text(RowField::InvertStart) = u"9.5"_s;
    add(u"Y4"_s, u"Y2"_s);
    EXPECT_EQ(t.cell(3, ColGivenInvertStart), u"9.500"_s);
}

} // namespace
