// Manholes, elevations and design inputs in the data file (version 1.20) and the row dialog;
// a line that uses none of them keeps the file of version 1.10 byte for byte.
#include "common/Error.h"
#include "common/TextCodec.h"
#include "network/NetworkFile.h"
#include "network/NetworkRowForm.h"
#include "network/NetworkTableModel.h"
#include "support/NetworkTestSupport.h"

#include <gtest/gtest.h>

using namespace pluvenor;
using namespace pluvenor::test;
using namespace Qt::Literals::StringLiterals;

namespace {

NetworkTable oneDitchSegment()
{
    NetworkTable t;
    addRow(t, {30, 0.1, 3, 0.65, u"矩形明沟 n=0.013"_s, u"3.0"_s, 0, u"0.4"_s});
    return t;
}

// Every stored column of the new ones filled, with texts that need quoting and an elevation
// below the datum.
NetworkTable twoSegmentsWithEverything()
{
    NetworkTable t;
    addRow(t, {120, 0.5, 3, 0.65, u"钢筋混凝土管"_s, u"3.0"_s});
    addRow(t, {150, 0.4, 3, 0.7, u"梯形明沟 n=0.025 m=1.5"_s, u"2.0"_s, 0, u"0.6"_s});
    const QStringList r1
        = {u"Y1"_s,    u"雨1"_s,          u"10.500"_s, u"10.400"_s, u"9.200"_s, u"8.840"_s, u"1.300"_s, u"1.560"_s,
           u"0.200"_s, u"雨水口连接管"_s, u"人行道"_s, QString(),   QString(),  u"通过"_s,  u"9.000"_s};
    const QStringList r2
        = {u"雨1"_s,  u"出口"_s, u"10.400"_s, u"-0.250"_s,           u"8.640"_s, u"8.190"_s, u"1.760"_s, u"-8.440"_s,
           QString(), QString(), QString(),   u"浆砌块石或浆砌砖"_s, u"0.900"_s, u"警告"_s,  QString()};
    for (int c = ColStartManhole; c < NetworkColumnCount; ++c) {
        t.setCell(1, c, r1[c - ColStartManhole]);
        t.setCell(2, c, r2[c - ColStartManhole]);
    }
    t.minCover = u"0.80"_s;
    t.startInvert = u"7.500"_s;
    return t;
}

NetworkTable loaded(const QByteArray &bytes, NetworkTable into = NetworkTable())
{
    const NetworkFileContent content = ParseNetworkFileBytes(bytes);
    EXPECT_TRUE(content.error.isEmpty()) << content.error.toStdString();
    ApplyNetworkFileContent(into, content);
    return into;
}

TEST(NetworkTreeFile, LineOfTodayStaysVersion110ByteForByte)
{
    // The file of one rectangular-ditch segment entered in add mode, line for line as the
    // format of version 1.10 lays it out.
    const QStringList expectedLines = {
        NetworkFileTitle(),      u"管段编号,1-2"_s,     u"管段长度m,30.00"_s,
        u"本段面积ha,0.1000"_s,  u"转输面积ha,"_s,      u"重现期Y,3.0"_s,
        u"汇流时间min,"_s,       u"管内时间min,"_s,     u"暴雨强度L/s.ha,"_s,
        u"径流系数,0.650"_s,     u"平均径流系数,"_s,    u"单位流量L/s.ha,"_s,
        u"附加流量L/s,0.00"_s,   u"设计流量L/s,"_s,     u"管(沟)材质,\"矩形明沟 n=0.013\""_s,
        u"管径|沟底宽(m),0.4"_s, u"内径mm|沟W×H(m),"_s, u"坡度‰,3.0"_s,
        u"流速m/s,"_s,           u"排水能力L/s,"_s,     u"管道坡降m,"_s,
    };
    const QByteArray expected = toGbk(expectedLines.join(u"\r\n"_s) + u"\r\n"_s);
    ASSERT_TRUE(NetworkFileTitle().startsWith(u"室外详细计算文件，版本号1.10，"_s));

    NetworkTable t = oneDitchSegment();
    EXPECT_EQ(WriteNetworkFileBytes(t), expected);
    // What a calculation alone writes (the drop, the check) and the default cover typed
    // into its box leave it a file of today.
    t.setCell(1, ColDrop, u"0.200"_s);
    t.setCell(1, ColCheck, u"通过"_s);
    t.minCover = DefaultMinCoverText();
    EXPECT_EQ(WriteNetworkFileBytes(t), expected);
    // And it reads back without line inputs.
    const NetworkFileContent content = ParseNetworkFileBytes(expected);
    EXPECT_TRUE(content.minCover.isEmpty());
    EXPECT_TRUE(content.startInvert.isEmpty());

    // One manhole id is enough to need version 1.20, and so is a start invert alone.
    t.setCell(1, ColStartManhole, u"Y1"_s);
    EXPECT_TRUE(fromGbk(WriteNetworkFileBytes(t)).startsWith(u"室外详细计算文件，版本号1.20，最小覆土=0.70，"_s));
    t.setCell(1, ColStartManhole, QString());
    t.startInvert = u"8.000"_s;
    EXPECT_TRUE(fromGbk(WriteNetworkFileBytes(t))
                    .startsWith(u"室外详细计算文件，版本号1.20，最小覆土=0.70，起点管内底标高=8.000，"_s));
}

TEST(NetworkTreeFile, Version120KeepsEveryStoredColumnAndTheLineInputs)
{
    const NetworkTable t = twoSegmentsWithEverything();
    const QByteArray bytes = WriteNetworkFileBytes(t);
    const QStringList lines = fromGbk(bytes).split(u"\r\n"_s);
    ASSERT_EQ(lines.size(), 1 + 20 + 13 + 1); // title, base columns, stored new columns, after the last CR LF
    EXPECT_TRUE(lines[0].startsWith(u"室外详细计算文件，版本号1.20，最小覆土=0.80，起点管内底标高=7.500，"_s));
    const QStringList storedHeadings
        = {u"起点井号"_s,        u"终点井号"_s,  u"起点地面标高m"_s,      u"终点地面标高m"_s, u"起点管内底标高m"_s,
           u"终点管内底标高m"_s, u"起点埋深m"_s, u"终点埋深m"_s,          u"管段类型"_s,      u"道路类型"_s,
           u"明沟衬砌"_s,        u"明沟总深m"_s, u"给定起点管内底标高m"_s};
    for (int k = 0; k < storedHeadings.size(); ++k)
        EXPECT_EQ(SplitNetworkFileLine(lines[21 + k]).value(0), storedHeadings[k]);
    EXPECT_EQ(lines[21], u"起点井号,Y1,雨1"_s);
    EXPECT_EQ(lines[26], u"终点管内底标高m,8.840,8.190"_s);

    // Read into a table holding other texts: every column as written, the drop and the
    // check (a calculation's) empty.
    NetworkTable other = oneDitchSegment();
    other.setCell(1, ColDrop, u"9.999"_s);
    const NetworkTable back = loaded(bytes, other);
    ASSERT_EQ(back.rowCount(), 2);
    for (int r = 1; r <= 2; ++r)
        for (int c = 0; c < NetworkColumnCount; ++c)
            EXPECT_EQ(back.cell(r, c), c == ColDrop || c == ColCheck ? QString() : t.cell(r, c)) << r << ',' << c;
    EXPECT_EQ(back.minCover, u"0.80"_s);
    EXPECT_EQ(back.startInvert, u"7.500"_s);
    EXPECT_EQ(WriteNetworkFileBytes(back), bytes);

    // A file of 1.10 read over it leaves no manhole, elevation or line input behind.
    const NetworkTable plain = loaded(WriteNetworkFileBytes(oneDitchSegment()), back);
    EXPECT_FALSE(UsesExtraColumns(plain));
    EXPECT_TRUE(plain.minCover.isEmpty() && plain.startInvert.isEmpty());

    // A 1.20 file may leave out the lines of columns it does not use; a damaged base line
    // is still refused.
    QStringList some = lines.mid(0, 22);
    EXPECT_EQ(loaded(toGbk(some.join(u"\r\n"_s))).cell(2, ColStartManhole), u"雨1"_s);
    some.removeAt(5);
    EXPECT_FALSE(ParseNetworkFileBytes(toGbk(some.join(u"\r\n"_s))).error.isEmpty());
}

TEST(NetworkTreeFile, GridShowsTheColumnsTheLineUses)
{
    NetworkTable t = oneDitchSegment();
    std::vector<int> today(NetworkBaseColumnCount);
    for (int c = 0; c < NetworkBaseColumnCount; ++c)
        today[size_t(c)] = c;
    EXPECT_EQ(NetworkGridColumns(t), today);

    t.setCell(1, ColEndManhole, u"J2"_s);
    t.setCell(1, ColRoadKind, u"人行道"_s);
    std::vector<int> expected{ColSegment, ColStartManhole, ColEndManhole};
    expected.insert(expected.end(), today.begin() + 1, today.end());
    expected.push_back(ColRoadKind);
    EXPECT_EQ(NetworkGridColumns(t), expected);

    // One elevation shows the whole group, the drop with it.
    t.setCell(1, ColGroundEnd, u"10.000"_s);
    expected.pop_back();
    for (int c = ColGroundStart; c <= ColDrop; ++c)
        expected.push_back(c);
    expected.push_back(ColRoadKind);
    EXPECT_EQ(NetworkGridColumns(t), expected);
}

// The optional fields of the row dialog.
const QString Pvc = u"PVC管"_s;

NetworkRowForm rowForm()
{
    NetworkRowDefaults d;
    d.materials = QStringList{Pvc, u"矩形明沟"_s, u"梯形明沟"_s};
    d.slope = u"3.0"_s;
    d.repeatYear = u"3"_s;
    d.ditchWidth = u"0.40"_s;
    d.ditchRoughness = u"0.013"_s;
    return NetworkRowForm(NetworkRowForm::Mode::Add, d, [](const QString &name) {
        if (name != Pvc)
            throw Error(u"没有管材"_s);
        TPipeMaterial m;
        m.name = name;
        m.diameters = QStringList{u"300"_s};
        m.prefix = u"dn"_s;
        return m;
    });
}

TEST(NetworkTreeForm, OptionalFieldsAreCheckedAndWritten)
{
    // Left empty, they leave the row a row of today.
    NetworkTable t;
    NetworkRowForm f = rowForm();
    ASSERT_FALSE(f.btn_AddClick(t, 0).error);
    EXPECT_FALSE(UsesExtraColumns(t));
    EXPECT_FALSE(f.isShown(RowField::DitchLining));

    f.text(RowField::StartManhole) = u" Y1 "_s;
    f.text(RowField::EndManhole) = u"Y2"_s;
    f.text(RowField::GroundStart) = u"10.5"_s;
    f.text(RowField::GroundEnd) = u"-0.2504"_s;
    f.text(RowField::InvertStart) = u"9.2"_s;
    f.text(RowField::SegmentKind) = u"雨水口连接管"_s;
    f.text(RowField::DitchLining) = u"黏土"_s; // a pipe has no lining
    const auto r = f.btn_AddClick(t, 1);
    ASSERT_FALSE(r.error);
    EXPECT_EQ(t.cell(2, ColStartManhole), u"Y1"_s);
    EXPECT_EQ(t.cell(2, ColEndManhole), u"Y2"_s);
    EXPECT_EQ(t.cell(2, ColGroundStart), u"10.500"_s);
    EXPECT_EQ(t.cell(2, ColGroundEnd), u"-0.250"_s);
    EXPECT_EQ(t.cell(2, ColGivenInvertStart), u"9.200"_s);
    EXPECT_EQ(t.cell(2, ColInvertStart), QString()); // the calculation's
    EXPECT_EQ(t.cell(2, ColSegmentKind), u"雨水口连接管"_s);
    EXPECT_EQ(t.cell(2, ColRoadKind), QString());
    EXPECT_EQ(t.cell(2, ColDitchLining), QString());

    // A ditch takes its lining and total depth; modify shows them again.
    f.selectMaterial(2);
    EXPECT_TRUE(f.isShown(RowField::DitchLining));
    f.text(RowField::DitchTotalDepth) = u"0.9"_s;
    ASSERT_FALSE(f.btn_AddClick(t, 2).error);
    EXPECT_EQ(t.cell(3, ColDitchLining), u"黏土"_s);
    EXPECT_EQ(t.cell(3, ColDitchTotalDepth), u"0.900"_s);
    const auto m = NetworkRowForm::ForModify(
        t, 3, NetworkRowDefaults{rowForm().materials, 0, u"3.0"_s, u"3"_s, u"0.40"_s, u"0.013"_s, true}, nullptr);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text(RowField::StartManhole), u"Y1"_s);
    EXPECT_EQ(m->text(RowField::DitchLining), u"黏土"_s);
    EXPECT_EQ(m->text(RowField::DitchTotalDepth), u"0.900"_s);

    // Each bad value is refused at its field, the table untouched.
    const struct {
        RowField field;
        QString text, message;
    } bad[] = {
        {RowField::StartManhole, u"Y 1"_s, u"出错：[起点井号]不能含有空格、逗号或引号，请检查！"_s},
        {RowField::EndManhole, u"Y,2"_s, u"出错：[终点井号]不能含有空格、逗号或引号，请检查！"_s},
        {RowField::GroundStart, u"高"_s, u"出错：[起点地面标高]数值有误，请检查！"_s},
        {RowField::GroundEnd, u"1e9"_s, u"出错：[终点地面标高]数值有误，请检查！"_s},
        {RowField::InvertStart, u"inf"_s, u"出错：[起点管内底标高]数值有误，请检查！"_s},
        {RowField::RoadKind, u"高速路"_s, u"出错：[道路类型]数值有误，请检查！"_s},
        {RowField::DitchTotalDepth, u"0"_s, u"出错：[明沟总深]数值有误，请检查！"_s},
        {RowField::DitchTotalDepth, u"-1"_s, u"出错：[明沟总深]数值有误，请检查！"_s},
    };
    const NetworkTable before = t;
    for (const auto &b : bad) {
        NetworkRowForm g = rowForm();
        g.selectMaterial(2);
        g.text(b.field) = b.text;
        const auto result = g.btn_AddClick(t, 1);
        ASSERT_TRUE(result.error) << b.text.toStdString();
        EXPECT_EQ(result.error->field, b.field);
        EXPECT_EQ(result.error->message, b.message);
    }
    EXPECT_EQ(WriteNetworkFileBytes(t), WriteNetworkFileBytes(before));
}

} // namespace
