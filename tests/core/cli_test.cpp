// pluvenor-cli as engineers script it: outputs, exit codes and error texts.
#include "support/Run.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using pluvenor::test::cli;
using pluvenor::test::CliRun;
using pluvenor::test::lines;

namespace {

// A program folder with a user formula file in GBK.
QString userFolder(QTemporaryDir &dir, const QString &content)
{
    // The file always gets this fixed name inside the temporary folder; callers pass the folder,
    // not the file, as --program-dir.
    QFile f(dir.filePath(u"自定义暴雨强度公式.txt"_s));
    f.open(QIODevice::WriteOnly);
    // The text is encoded to GBK bytes before writing, so every test using this helper also
    // exercises the program's GBK reading of the user file.
    f.write(QTextCodec::codecForName("GBK")->fromUnicode(content));
    return dir.path();
}

} // namespace

// Each name pairs with the key at the same index: a multi-character name gives one letter per
// character (石家庄 → SJZ), and a bracketed ASCII name keeps its lowercase letters without the
// brackets.
TEST(Cli, Keys)
{
    const QStringList names = {u"重庆"_s, u"北京"_s, u"石家庄"_s, u"参"_s, u"[bj]"_s};
    const QStringList keys = {u"CQ"_s, u"BJ"_s, u"SJZ"_s, u"S"_s, u"bj"_s};
    for (int i = 0; i < names.size(); ++i) {
        const CliRun r = cli({u"key"_s, names[i]});
        EXPECT_EQ(r.code, 0);
        // The key is printed alone, followed by exactly one newline.
        EXPECT_EQ(r.out, keys[i] + u'\n');
    }
}

TEST(Cli, ProvincesOnceInKeyOrderWithTheUserFile)
{
    QStringList shipped = lines(cli({u"provinces"_s}).out);
    ASSERT_GT(shipped.size(), 20);
    // removeDuplicates returns how many entries it dropped, so 0 means every province is listed
    // once.
    EXPECT_EQ(shipped.removeDuplicates(), 0);
    // Looks up each province's key in listing order; value(0) yields an empty string if the key
    // command printed nothing.
    const QStringList keysInOrder = [&] {
        QStringList k;
        for (const QString &p : shipped)
            k << lines(cli({u"key"_s, p}).out).value(0);
        return k;
    }();
    QStringList sorted = keysInOrder;
    // Sorting the keys case-insensitively must leave them unchanged, which holds only if the
    // provinces were listed in key order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(keysInOrder, sorted);

    QTemporaryDir dir;
    // The user file holds a comment line, a hide line for 香港, a new province 西藏 and a new city
    // under the existing 天津.
    const QString folder = userFolder(
        dir,
        u"// 自定义\r\n0|香港|1|2\r\n50001|西藏|拉萨|4369|1500|0.8||8|0.7\r\n50002|天津|新区|4369|1500|0.8||8|0.7\r\n"_s);
    const QStringList withUser = lines(cli({u"--program-dir"_s, folder, u"provinces"_s}).out);
    EXPECT_EQ(withUser.size(), shipped.size() + 1); // 西藏 added, the hide line adds nothing
    EXPECT_FALSE(withUser.contains(u"香港"_s));
    const int tj = int(withUser.indexOf(u"天津"_s));
    // 西藏 must land right after 天津, so no shipped key may sort between TJ and XZ.
    EXPECT_EQ(withUser.indexOf(u"西藏"_s), tj + 1); // TJ < XZ
    EXPECT_TRUE(lines(cli({u"--program-dir"_s, folder, u"cities"_s, u"天津"_s}).out).contains(u"新区"_s));
    // An unknown province is a usage error (exit 2), not a calculation error.
    EXPECT_EQ(cli({u"cities"_s, u"火星"_s}).code, 2);
}

TEST(Cli, Eval)
{
    // 64 rather than 512 shows that ^ groups from the left: (2^3)^2.
    EXPECT_EQ(cli({u"eval"_s, u"2^3^2"_s}).out, u"64\n"_s);
    // Only the first eight characters are compared, so digits beyond them do not affect the
    // result.
    EXPECT_EQ(cli({u"eval"_s, u"2011*(1+0.811*(10g5))/(5+8)^(0.711)"_s}).out.left(8), u"508.6626"_s);
    const CliRun bad = cli({u"eval"_s, u"(2+3"_s});
    // An expression that cannot be parsed exits 1 and prints nothing on standard output.
    EXPECT_EQ(bad.code, 1);
    EXPECT_EQ(bad.err.trimmed(), u"无法识别的数值!"_s);
    EXPECT_TRUE(bad.out.isEmpty());
}

TEST(Cli, FormulasAndIntensityOfAPerPCity)
{
    // The list ends with the 临时 entry, then the entry that picks a formula by P and t.
    const QStringList list = lines(cli({u"formulas"_s, u"广东"_s, u"广州中心城区"_s}).out);
    ASSERT_GE(list.size(), 3);
    EXPECT_EQ(list[list.size() - 2], u"临时"_s);
    EXPECT_TRUE(list.last().endsWith(u" [按P-t自动选择]"_s)) << list.last().toStdString();
    EXPECT_TRUE(list.first().startsWith(u"公式一 "_s));
    EXPECT_TRUE(list.first().contains(u"\tq="_s));

    // No listed formula matches P = 4, so the output states that it interpolates.
    const CliRun r = cli({u"intensity"_s, u"广东"_s, u"广州中心城区"_s, u"--P"_s, u"4"_s, u"--t"_s, u"10"_s});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList out = lines(r.out);
    EXPECT_TRUE(out[0].startsWith(u"q="_s));
    EXPECT_TRUE(out[1].startsWith(u"i_min="_s));
    EXPECT_TRUE(out[2].startsWith(u"i_h="_s));
    EXPECT_TRUE(r.out.contains(u"公式重现期没有符合要求的，用插值法确定公式"_s));
    EXPECT_TRUE(r.out.contains(u"适用条件：P=4"_s));
    // Between the P=3 and P=5 intensities.
    const double q4 = out[0].mid(2).toDouble();
    const double q3
        = lines(cli({u"intensity"_s, u"广东"_s, u"广州中心城区"_s, u"--P"_s, u"3"_s, u"--t"_s, u"10"_s}).out)[0]
              .mid(2)
              .toDouble();
    const double q5
        = lines(cli({u"intensity"_s, u"广东"_s, u"广州中心城区"_s, u"--P"_s, u"5"_s, u"--t"_s, u"10"_s}).out)[0]
              .mid(2)
              .toDouble();
    // The interpolated intensity must lie strictly between those of its neighbours P = 3 and P =
    // 5.
    EXPECT_LT(q3, q4);
    EXPECT_LT(q4, q5);
}

TEST(Cli, Reports)
{
    const QStringList base = {u"report"_s, u"--province"_s, u"天津"_s, u"--city"_s, u"天津"_s};
    const CliRun m1 = cli(base + QStringList{u"--mode"_s, u"1"_s, u"--F"_s, u"500"_s});
    ASSERT_EQ(m1.code, 0) << m1.err.toStdString();
    for (const QString &part : {u"计算过程：\n暴雨强度公式：\n"_s, u"      公式出处："_s,
                                u"其中：\n        重现期 P = 5年"_s, u"[流量计算]\n        暴雨强度 q = "_s,
                                u"[立管计算]\n  最小管径 = "_s, u"[排出管计算(充满度1.0)]\n  最小管径 = "_s})
        EXPECT_TRUE(m1.out.contains(part)) << part.toStdString();
    // Mode 1 has no suspended pipe; mode 2 adds that section at fill 0.8 with a 10‰ slope.
    EXPECT_FALSE(m1.out.contains(u"悬吊管"_s));

    const CliRun m2 = cli(base + QStringList{u"--mode"_s, u"2"_s, u"--F"_s, u"500"_s});
    EXPECT_TRUE(m2.out.contains(u"      悬吊管坡度 = 10‰\n"_s));
    EXPECT_TRUE(m2.out.contains(u"[悬吊管计算(充满度0.8)]\n  最小管径 = "_s));

    const CliRun ditch = cli(base
                             + QStringList{u"--mode"_s, u"3"_s, u"--F"_s, u"5000"_s, u"--material"_s, u"梯形明沟"_s,
                                           u"--side-slope"_s, u"1.5"_s});
    ASSERT_EQ(ditch.code, 0) << ditch.err.toStdString();
    EXPECT_TRUE(ditch.out.contains(u"        粗糙系数 = 0.013              边坡系数 = 1.5\n"_s));
    EXPECT_TRUE(ditch.out.contains(u"[明沟计算]\n    明沟水深 = "_s));

    // With F = 90000 both the riser and the outlet pipe report flows beyond their largest diameter
    // instead of a size.
    const CliRun huge = cli(base + QStringList{u"--mode"_s, u"1"_s, u"--F"_s, u"90000"_s});
    EXPECT_TRUE(huge.out.contains(
        u"[排出管计算(充满度1.0)]\n  × 雨水流量超出该管材最大管径排水能力！！\n  × 请增加管道数量或减少汇水面积\n"_s));
    EXPECT_TRUE(huge.out.contains(u"[立管计算]\n  × 雨水流量超出立管最大管径排水能力！！\n"_s));

    // A zero area is refused as an input error (exit 2) before any output is written.
    const CliRun zero = cli(base + QStringList{u"--mode"_s, u"3"_s, u"--F"_s, u"0"_s});
    EXPECT_EQ(zero.code, 2);
    EXPECT_EQ(zero.err.trimmed(), u"出错：[汇水面积F]数值有误，请检查！"_s);
    EXPECT_TRUE(zero.out.isEmpty());
    // A mode outside 1, 2 and 3 is a usage error.
    EXPECT_EQ(cli(base + QStringList{u"--mode"_s, u"5"_s}).code, 2);
    EXPECT_EQ(cli(base + QStringList{u"--mode"_s, u"1"_s, u"--material"_s, u"梯形明沟"_s}).code,
              2); // roof modes have no ditch
}

TEST(Cli, NoMatchingFormulaIsAnError)
{
    // 长沙 splits its formulas at P = 10 for P from 2 to 100: P = 1 has none.
    const CliRun r = cli({u"intensity"_s, u"湖南"_s, u"长沙"_s, u"--P"_s, u"1"_s, u"--t"_s, u"10"_s});
    // A P outside every formula's range exits 1, the code for a calculation error.
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.trimmed(), u"出错：没有对应的公式"_s);
}

TEST(Cli, CalculationErrorPrintsThePartialReport)
{
    QTemporaryDir dir;
    // The stored line is read, but its formula cannot be evaluated.
    const QString folder = userFolder(dir, u"50001|天津|天津|4625|1000||500|-2|0.7\r\n"_s);
    const CliRun r = cli({u"--program-dir"_s, folder, u"report"_s, u"--mode"_s, u"1"_s, u"--province"_s, u"天津"_s,
                          u"--city"_s, u"天津"_s, u"--formula"_s, u"5"_s});
    EXPECT_EQ(r.code, 1);
    // The line's formula never computes: reading the file names the line, then the
    // calculation fails with the evaluator's message.
    EXPECT_TRUE(r.err.startsWith(u"文件“"_s) && r.err.contains(u"自定义暴雨强度公式.txt”第1行的公式无法计算"_s)
                && r.err.contains(u"\n出错："_s))
        << r.err.toStdString();
    // Standard output keeps only the heading printed before the calculation failed.
    EXPECT_EQ(r.out, u"计算过程：\n"_s);
}
