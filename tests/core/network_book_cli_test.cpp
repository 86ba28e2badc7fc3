// The calculation book from the command line: network calc --book after a calculation and
// network book of a table as it stands, read back from the written package.
#include "common/TextCodec.h"
#include "network/NetworkFile.h"
#include "support/NetworkTestSupport.h"
#include "support/Run.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

using namespace pluvenor;
using namespace pluvenor::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// A part of an .xlsx package, empty when the package or the part cannot be read.
QString part(const QString &xlsx, const char *name)
{
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(xlsx).constData(), ZIP_RDONLY, &error);
    if (!z)
        return {};
    QByteArray bytes;
    zip_stat_t st;
    if (zip_stat(z, name, 0, &st) == 0) {
        if (zip_file_t *f = zip_fopen(z, name, 0)) {
            bytes.resize(qsizetype(st.size));
            bytes.resize(qsizetype(std::max<zip_int64_t>(0, zip_fread(f, bytes.data(), st.size))));
            zip_fclose(f);
        }
    }
    zip_discard(z);
    return QString::fromUtf8(bytes);
}

class NetworkBookCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        NetworkTable t;
        addRow(t, {30, 0.10, 3, 0.65, u"HDPE双壁波纹管"_s, u"3.0"_s});
        addRow(t, {45, 0.15, 3, 0.70, u"矩形明沟 n=0.013"_s, u"3.0"_s, 20, u"0.4"_s});
        QFile f(table);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(WriteNetworkFileBytes(t));
    }
    QTemporaryDir dir;
    const QString table = dir.filePath(u"线.txt"_s);
};

} // namespace

TEST_F(NetworkBookCli, CalcWritesTheBookOfTheCalculatedTable)
{
    const QString book = dir.filePath(u"书"_s); // the extension .xlsx is added
    const CliRun r = cli({u"network"_s, u"calc"_s, table, u"--province"_s, u"天津"_s, u"--city"_s, u"天津"_s,
                          u"--book"_s, book, u"-o"_s, dir.filePath(u"算.txt"_s)});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString strings = part(book + u".xlsx"_s, "xl/sharedStrings.xml");
    EXPECT_TRUE(strings.contains(u"天津-天津"_s)) << strings.toStdString();
    EXPECT_TRUE(strings.contains(u"1-2"_s) && strings.contains(u"2-3"_s));
    EXPECT_TRUE(strings.contains(u"矩形明沟 n=0.013"_s));
    // Both segments at P = 3 with Tianjin's formula 1 (zone I).
    EXPECT_TRUE(strings.contains(u"  默认重现期P(年): P=3年  "_s));
    EXPECT_TRUE(strings.contains(u"  暴雨强度公式: q=2141(1+0.7562lgP)/(t+9.6093)^0.6893"_s));
    // Two segments: sheet rows 14 and 15, and no third.
    const QString sheet = part(book + u".xlsx"_s, "xl/worksheets/sheet1.xml");
    EXPECT_TRUE(sheet.contains(u"<row r=\"15\""_s)) << sheet.left(400).toStdString();
    EXPECT_FALSE(sheet.contains(u"<row r=\"16\""_s));
}

TEST_F(NetworkBookCli, BookOfTheTableAsItStandsAndItsErrors)
{
    const QString book = dir.filePath(u"表.xlsx"_s);
    const QStringList place = {u"--province"_s, u"天津"_s, u"--city"_s, u"天津"_s};
    // Never calculated: no intensity follows from any formula.
    CliRun r = cli(QStringList{u"network"_s, u"book"_s, table, u"-o"_s, book} + place);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(u"管段\"1-2\"的暴雨强度与所选公式不符，请先初算或复算"_s)) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(book));

    const QString calculated = dir.filePath(u"算.txt"_s);
    r = cli(QStringList{u"network"_s, u"calc"_s, table, u"-o"_s, calculated} + place);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = cli(QStringList{u"network"_s, u"book"_s, calculated, u"-o"_s, book} + place);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString strings = part(book, "xl/sharedStrings.xml");
    EXPECT_TRUE(strings.contains(u"天津-天津"_s));
    EXPECT_TRUE(strings.contains(u"  默认重现期P(年): P=3年  "_s));
    EXPECT_TRUE(strings.contains(u"  暴雨强度公式: q=2141(1+0.7562lgP)/(t+9.6093)^0.6893"_s));
    // Another formula or another P than the numbers were calculated with: refused.
    for (const QStringList &other : {QStringList{u"--formula"_s, u"2"_s}, QStringList{u"--P"_s, u"5"_s}}) {
        r = cli(QStringList{u"network"_s, u"book"_s, calculated, u"-o"_s, dir.filePath(u"别.xlsx"_s)} + place + other);
        EXPECT_EQ(r.code, 1) << other.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(u"管段\"1-2\"的暴雨强度与所选公式不符"_s)) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath(u"别.xlsx"_s)));
    }
    r = cli(QStringList{u"network"_s, u"book"_s, calculated, u"-o"_s, book, u"--P"_s, u"3"_s} + place);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();

    r = cli({u"network"_s, u"book"_s, table, u"-o"_s, book, u"--province"_s, u"天津"_s, u"--city"_s, u"天津"_s,
             u"--P"_s, u"-5"_s});
    EXPECT_EQ(r.code, 2);
    r = cli({u"network"_s, u"book"_s, table, u"--province"_s, u"天津"_s, u"--city"_s, u"天津"_s});
    EXPECT_EQ(r.code, 2); // no -o
    r = cli({u"network"_s, u"book"_s, table, u"-o"_s, book, u"--province"_s, u"天津"_s, u"--city"_s, u"天津"_s,
             u"--material"_s, u"没有的材质"_s});
    EXPECT_EQ(r.code, 2);

    QFile empty(dir.filePath(u"空.txt"_s));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.write(WriteNetworkFileBytes(NetworkTable()));
    empty.close();
    r = cli({u"network"_s, u"book"_s, empty.fileName(), u"-o"_s, dir.filePath(u"空.xlsx"_s), u"--province"_s, u"天津"_s,
             u"--city"_s, u"天津"_s});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(u"没有计算结果可以输出"_s));
    EXPECT_FALSE(QFile::exists(dir.filePath(u"空.xlsx"_s)));
}

// The title block of the book: 工程名称 and the names of 设计, 校对 and 审核 given to calc,
// kept in the data file's title line and shown by a later book of that file; the materials
// the segments use; 管顶平接 for a line with its elevations.
TEST_F(NetworkBookCli, TitleBlockFromTheLineAndItsOptions)
{
    const QStringList place = {u"--province"_s, u"天津"_s, u"--city"_s, u"天津"_s};
    // A line of today: no names, no elevations.
    const QString plainBook = dir.filePath(u"今.xlsx"_s);
    CliRun r = cli(QStringList{u"network"_s, u"calc"_s, table, u"--book"_s, plainBook} + place);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QString strings = part(plainBook, "xl/sharedStrings.xml");
    EXPECT_TRUE(strings.contains(u"管材: HDPE双壁波纹管、矩形明沟 n=0.013"_s)) << strings.toStdString();
    EXPECT_FALSE(strings.contains(u"默认管材"_s));
    EXPECT_FALSE(strings.contains(u"平接"_s));

    // The same line with ground elevations.
    NetworkFileContent content = ReadNetworkFile(table);
    ASSERT_TRUE(content.error.isEmpty()) << content.error.toStdString();
    NetworkTable t;
    ApplyNetworkFileContent(t, content);
    t.setCell(1, ColGroundStart, u"10.500"_s);
    t.setCell(1, ColGroundEnd, u"10.400"_s);
    t.setCell(2, ColGroundStart, u"10.400"_s);
    t.setCell(2, ColGroundEnd, u"10.300"_s);
    const QString withGround = dir.filePath(u"标高.txt"_s);
    QFile f(withGround);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(WriteNetworkFileBytes(t));
    f.close();

    // A full-width comma and a per cent sign stay in the name, through the file too.
    const QString project = u"城东路（一期），雨水 100%工程"_s;
    const QString saved = dir.filePath(u"存.txt"_s), book = dir.filePath(u"书.xlsx"_s);
    r = cli(QStringList{u"network"_s, u"calc"_s, withGround, u"-o"_s, saved, u"--book"_s, book, u"--project"_s, project,
                        u"--designer"_s, u"张三"_s, u"--checker"_s, u"李四"_s, u"--reviewer"_s, u"王五"_s}
            + place);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString sheet = part(book, "xl/worksheets/sheet1.xml");
    EXPECT_TRUE(sheet.contains(u"工程名称:"_s)) << sheet.left(3000).toStdString();
    EXPECT_TRUE(sheet.contains(u"  "_s + project + u"  "_s)) << sheet.left(3000).toStdString();
    strings = part(book, "xl/sharedStrings.xml");
    for (const QString &name : {u"  张三  "_s, u"  李四  "_s, u"  王五  "_s})
        EXPECT_TRUE(strings.contains(name)) << name.toStdString();
    EXPECT_TRUE(strings.contains(u"管道连接方式: 管顶平接 "_s)) << strings.toStdString();

    content = ReadNetworkFile(saved);
    ASSERT_TRUE(content.error.isEmpty()) << content.error.toStdString();
    EXPECT_EQ(content.bookTitle.project, project);
    EXPECT_EQ(content.bookTitle.designer, u"张三"_s);
    EXPECT_EQ(content.bookTitle.checker, u"李四"_s);
    EXPECT_EQ(content.bookTitle.reviewer, u"王五"_s);

    // network book of the saved file shows its names; an option replaces one, "" clears it.
    const QString again = dir.filePath(u"再.xlsx"_s);
    r = cli(QStringList{u"network"_s, u"book"_s, saved, u"-o"_s, again, u"--checker"_s, u"赵六"_s, u"--reviewer"_s,
                        QString()}
            + place);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(part(again, "xl/worksheets/sheet1.xml").contains(project));
    strings = part(again, "xl/sharedStrings.xml");
    EXPECT_TRUE(strings.contains(u"  张三  "_s) && strings.contains(u"  赵六  "_s));
    EXPECT_FALSE(strings.contains(u"李四"_s) || strings.contains(u"王五"_s));

    // A name that would break the file's title line is refused.
    r = cli(QStringList{u"network"_s, u"calc"_s, table, u"-o"_s, dir.filePath(u"坏.txt"_s), u"--project"_s, u"甲\n乙"_s}
            + place);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(u"出错：工程名称不能含有控制字符"_s)) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(u"坏.txt"_s)));
}

// The title line of a line with names: version 1.20 with the names after the line inputs; a
// line without them is written as a line of today, byte for byte.
TEST(NetworkFileTitle, NamesInTheTitleLine)
{
    NetworkTable t;
    addRow(t, {30, 0.10, 3, 0.65, u"HDPE双壁波纹管"_s, u"3.0"_s});
    const QByteArray today = WriteNetworkFileBytes(t);
    EXPECT_TRUE(today.startsWith(toGbk(NetworkFileTitle() + u"\r\n"_s)));
    t.bookTitle = {u"甲，乙"_s, u"张三"_s, QString(), u"王%五"_s};
    const QByteArray named = WriteNetworkFileBytes(t);
    const QString title
        = u"室外详细计算文件，版本号1.20，最小覆土=0.70，工程名称=甲%EF%BC%8C乙，设计=张三，审核=王%25五，"_s;
    EXPECT_TRUE(named.startsWith(toGbk(title))) << named.left(200).toStdString();
    NetworkFileContent content = ParseNetworkFileBytes(named);
    EXPECT_EQ(content.bookTitle, t.bookTitle);
    t.bookTitle = {};
    EXPECT_EQ(WriteNetworkFileBytes(t), today);
}
