// The calculation book from the command line: network calc --book after a calculation and
// network book of a table as it stands, read back from the written package.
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
