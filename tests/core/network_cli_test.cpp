// pluvenor-cli network and pipes through the binary: the same table as the core gives,
// exit codes and messages, the conversion of older files.
#include "common/FileWrite.h"
#include "common/TextCodec.h"
#include "network/NetworkCalc.h"
#include "network/NetworkFile.h"
#include "network/StormCalcModelNetworkDriver.h"
#include "support/Files.h"
#include "support/NetworkTestSupport.h"
#include "support/Run.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace pluvenor;
using namespace pluvenor::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Eight segments: two pipe materials and both ditch kinds, one empty slope, one
// additional flow.
NetworkTable eightSegments()
{
    // The same eight rows are handed both to the command line, through a written file, and to the
    // core, so any change here changes both sides of every comparison alike.
    NetworkTable t;
    addRow(t, {30, 0.10, 3, 0.65, u"HDPE双壁波纹管"_s, u"3.0"_s});
    addRow(t, {40, 0.20, 3, 0.65, u"HDPE双壁波纹管"_s, QString()});
    addRow(t, {45, 0.15, 3, 0.70, u"矩形明沟 n=0.013"_s, u"3.0"_s, 20, u"0.4"_s});
    addRow(t, {50, 0.30, 3, 0.65, u"钢筋混凝土管"_s, u"2.5"_s});
    addRow(t, {35, 0.10, 5, 0.90, u"梯形明沟 n=0.013 m=2"_s, u"5.0"_s, 0, u"0.5"_s});
    addRow(t, {60, 0.25, 3, 0.65, u"钢筋混凝土管"_s, u"2.0"_s});
    addRow(t, {25, 0.05, 3, 0.65, u"HDPE双壁波纹管（外径系列）"_s, u"4.0"_s});
    addRow(t, {55, 0.20, 3, 0.65, u"钢筋混凝土管"_s, u"2.0"_s});
    return t;
}

NetworkTable readTable(const QString &path)
{
    // EXPECT rather than ASSERT: a read error is reported but the test goes on, applying the
    // content to a fresh table, which then holds whatever rows the content gave.
    const NetworkFileContent c = ReadNetworkFile(path);
    EXPECT_TRUE(c.error.isEmpty()) << c.error.toStdString();
    NetworkTable t;
    ApplyNetworkFileContent(t, c);
    return t;
}

TEST(NetworkCli, CalcGivesTheCoresTableCellForCell)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(u"线.txt"_s), out = dir.filePath(u"算.txt"_s);
    // The input file is written from a fresh copy of the rows, so the CLI starts from exactly the
    // cells the core is given below.
    writeFile(in, WriteNetworkFileBytes(eightSegments()));

    // The core, as the window's 初算 button runs it with mode 4 as the window sets it up.
    ShippedModel shipped(u"天津"_s, u"天津"_s);
    ASSERT_TRUE(shipped.ok);
    // Storm time 12 and calcByInner false match the --t1 12 and --no-by-inner options in the
    // arguments below; with different settings the two tables would be sized differently and the
    // cell comparison would fail.
    shipped.model->edit(Box::StormTime) = u"12"_s;
    shipped.model->calcByInner = false;
    NetworkTable expected = eightSegments();
    ScriptedNetworkUi ui;
    StormCalcModelNetworkDriver driver(*shipped.model);
    ASSERT_EQ(CalcDetailNetwork(expected, driver, ui, CalcPass::Initial), NetworkCalcResult::Done);

    // These arguments are reused for the printed run and for the --output run, so all three runs
    // calculate with the same place and settings.
    const QStringList common = {u"network"_s, u"calc"_s, in,        u"--province"_s, u"天津"_s,
                                u"--city"_s,  u"天津"_s, u"--t1"_s, u"12"_s,         u"--no-by-inner"_s};
    CliRun r = cli(common + QStringList{u"-o"_s, out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const NetworkTable written = readTable(out);
    // Rows are compared 1 to 8 and columns 0 to NetworkColumnCount−1; the core's table has a 校核
    // result in ColCheck while the saved file leaves that cell empty.
    ASSERT_EQ(written.rowCount(), 8);
    // The file keeps every column but the 校核 result, which a calculation writes.
    for (int row = 1; row <= 8; ++row)
        for (int c = 0; c < NetworkColumnCount; ++c)
            EXPECT_EQ(written.cell(row, c), c == ColCheck ? QString() : expected.cell(row, c)) << row << ',' << c;

    // Printed: headings, the segments, the two totals.
    r = cli(common);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    // Eleven lines: one heading line, eight segment lines and two totals. So lines[k] is data row
    // k for k from 1 to 8, and lines[9] and lines[10] are the totals.
    ASSERT_EQ(lines.size(), 11);
    // A line without manholes or elevations prints the 20 columns of a chain, then the
    // 校核 result.
    EXPECT_EQ(lines[0], NetworkHeadings().mid(0, NetworkBaseColumnCount).join(u'\t') + u"\t校核"_s);
    // Row 3 is the rectangular ditch: its first NetworkBaseColumnCount cells, followed by the
    // core's 校核 result, must be the printed fields exactly.
    EXPECT_EQ(lines[3].split(u'\t'),
              QStringList(expected.dataRow(3).begin(), expected.dataRow(3).begin() + NetworkBaseColumnCount)
                  << expected.cell(3, ColCheck));
    // Makes sure the last printed field was compared with an actual result rather than with an
    // empty cell.
    EXPECT_FALSE(expected.cell(3, ColCheck).isEmpty());
    EXPECT_EQ(lines[9], u"管(沟)总长度：\t"_s + expected.totalLength + u"\tm"_s);
    EXPECT_EQ(lines[10], u"区域总面积：\t"_s + expected.totalArea + u"\tha"_s);

    // --output is the long form of -o.
    r = cli(common + QStringList{u"--output"_s, dir.filePath(u"长.txt"_s)});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The -o file and the --output file must be byte for byte equal.
    QFile a(out), b(dir.filePath(u"长.txt"_s));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());

    // 复算 of the calculated file keeps its diameters and depths and gives the same table.
    r = cli({u"network"_s, u"calc"_s, out, u"--province"_s, u"天津"_s, u"--city"_s, u"天津"_s, u"--t1"_s, u"12"_s,
             u"--no-by-inner"_s, u"--repeat"_s, u"-o"_s, dir.filePath(u"复算.txt"_s)});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const NetworkTable repeated = readTable(dir.filePath(u"复算.txt"_s));
    for (int row = 1; row <= 8; ++row)
        for (int c = 0; c < NetworkColumnCount; ++c)
            EXPECT_EQ(repeated.cell(row, c), c == ColCheck ? QString() : expected.cell(row, c)) << row << ',' << c;
}

TEST(NetworkCli, StopsAndBadInput)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(u"线.txt"_s), out = dir.filePath(u"停.txt"_s);
    writeFile(in, WriteNetworkFileBytes(eightSegments()));
    const QStringList place = {u"--province"_s, u"天津"_s, u"--city"_s, u"天津"_s};

    // 复算 before any 初算: stops at row 1, the message on standard error, the table written.
    CliRun r = cli(QStringList{u"network"_s, u"calc"_s, in, u"--repeat"_s, u"-o"_s, out} + place);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, u"在管段\"1-2\"发现错误管径数据，请检查或先初算\n"_s);
    EXPECT_EQ(readTable(out).cell(1, ColTransferArea), u"0.0000"_s);

    struct Case {
        QStringList args;
        QString errStart;
    };
    // Each case is a usage or input error: exit code 2, standard output empty. Only the start of
    // the message is compared, so the text that follows it may vary.
    const std::vector<Case> cases = {
        {QStringList{u"network"_s, u"calc"_s, in, u"--t1"_s, u"x"_s} + place,
         u"出错：[地面集水t1(分钟)]数值有误，请检查！"_s},
        {QStringList{u"network"_s, u"calc"_s, dir.filePath(u"无.txt"_s)} + place, u"出错：文件不存在"_s},
        {QStringList{u"network"_s, u"calc"_s, in, u"--province"_s, u"天津"_s}, u"出错：需要 --province 和 --city"_s},
        {QStringList{u"network"_s, u"calc"_s, in, u"--province"_s, u"天津"_s, u"--city"_s, u"无"_s},
         u"出错：没有找到城市“无”"_s},
        {QStringList{u"network"_s, u"calc"_s, in, u"--formula"_s, u"9"_s} + place,
         u"出错：公式序号应为1到4之间的整数"_s},
        {QStringList{u"network"_s, u"calc"_s, in, u"--by-inner"_s, u"--no-by-inner"_s} + place,
         u"出错：选项 --by-inner 与 --no-by-inner 不能同时使用"_s},
        {QStringList{u"network"_s, u"calc"_s, in, u"--speed"_s} + place, u"未知选项：--speed"_s},
        {QStringList{u"network"_s, u"calc"_s, in, u"-o"_s} + place, u"出错：-o 需要一个文件名"_s},
        {QStringList{u"network"_s, u"sum"_s, in}, u"用法：pluvenor-cli network calc FILE"_s},
        {QStringList{u"network"_s, u"convert"_s, in}, u"出错：需要 -o OUT"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        r = cli(c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.startsWith(c.errStart)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }

    // A segment the line cannot honestly compute stops it there (exit 1, no book), and the
    // message names the segment, as the window's box does.
    struct Stop {
        int row, column;
        QString text, err;
    };
    // Each case puts one bad cell into a fresh copy of the rows. The run must exit with 1, report
    // exactly one 出错 message naming the segment, print no "inf", and leave no workbook behind.
    const std::vector<Stop> stops = {
        {2, ColRepeatYear, u"0.01"_s, u"出错：管段\"2-3\"：暴雨强度q = -"_s}, // negative intensity
        {1, ColExtraFlow, u"-30"_s, u"出错：管段\"1-2\"：[附加流量L/s]数值有误，请检查！\n"_s},
        {1, ColExtraFlow, u"１０"_s, u"出错：管段\"1-2\"：[附加流量L/s]数值有误，请检查！\n"_s},
        {3, ColLength, u"1e307"_s, u"出错：管段\"3-4\"：[管段长度m]数值有误，请检查！\n"_s},
    };
    for (const Stop &c : stops) {
        SCOPED_TRACE(c.text.toStdString());
        NetworkTable t = eightSegments();
        t.setCell(c.row, c.column, c.text);
        writeFile(in, WriteNetworkFileBytes(t));
        const QString book = dir.filePath(u"书.xlsx"_s);
        r = cli(QStringList{u"network"_s, u"calc"_s, in, u"--book"_s, book} + place);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.startsWith(c.err)) << r.err.toStdString();
        // A count of one shows the stop is reported once and is not followed by a second, general
        // error.
        EXPECT_EQ(r.err.count(u"出错："_s), 1) << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(u"inf"_s));
        EXPECT_FALSE(QFile::exists(book));
    }

    // A GBK text file whose first line is not a network file title is refused as a bad input (exit
    // 2), with no 出错 prefix.
    writeFile(in, toGbk(u"别的文件\r\n"_s));
    r = cli(QStringList{u"network"_s, u"calc"_s, in} + place);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, u"该文件不是室外详细计算数据文件！！\n"_s);
}

// 复算 keeps the diameters of a user material whatever its prefix ("Φ" one character, "DN."
// three), and still reads a table written under a prefix of two characters.
TEST(NetworkCli, RepeatReadsDiametersAfterTheMaterialsOwnPrefix)
{
    QTemporaryDir dir;
    // Written in GBK with CRLF, as the program reads its user materials; --program-dir below
    // points the CLI at this folder. The two sections give one-character (Φ) and three-character
    // (DN.) prefixes.
    writeFile(dir.filePath(u"自定义管道.ini"_s),
              toGbk(u"[Φ管]\r\nDiamter=200|300|400|500\r\nInnerDiamter=200|300|400|500\r\nPrefix=Φ\r\n"
                    "CrudeRadio=0.013\r\nPipeType=塑料管\r\n"
                    "[点管]\r\nDiamter=200|300|400|500\r\nInnerDiamter=200|300|400|500\r\nPrefix=DN.\r\n"
                    "CrudeRadio=0.013\r\nPipeType=铸铁管\r\n"_s));
    NetworkTable t;
    addRow(t, {40, 0.2, 3, 0.65, u"Φ管"_s, u"3.0"_s});
    addRow(t, {40, 0.2, 3, 0.65, u"点管"_s, u"3.0"_s});
    const QString in = dir.filePath(u"线.txt"_s), initial = dir.filePath(u"初.txt"_s),
                  repeated = dir.filePath(u"复.txt"_s);
    writeFile(in, WriteNetworkFileBytes(t));
    const QStringList calc = {u"--program-dir"_s, dir.path(), u"network"_s, u"calc"_s};
    const QStringList place = {u"--province"_s, u"天津"_s, u"--city"_s, u"天津"_s};

    CliRun r = cli(calc + QStringList{in, u"-o"_s, initial} + place);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const NetworkTable sized = readTable(initial);
    // Both prefixes must appear in the calculated diameters, or the repeat below would not
    // exercise them.
    ASSERT_TRUE(sized.cell(1, ColDiameter).startsWith(u"Φ"_s)) << sized.cell(1, ColDiameter).toStdString();
    ASSERT_TRUE(sized.cell(2, ColDiameter).startsWith(u"DN."_s)) << sized.cell(2, ColDiameter).toStdString();

    r = cli(calc + QStringList{initial, u"--repeat"_s, u"-o"_s, repeated} + place);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    NetworkTable again = readTable(repeated);
    // Every cell of the repeated file must equal the first calculation's, so each diameter was
    // read back after its own prefix and kept.
    for (int row = 1; row <= 2; ++row)
        for (int c = 0; c < NetworkColumnCount; ++c)
            EXPECT_EQ(again.cell(row, c), sized.cell(row, c)) << row << ',' << c;

    // Written under "dn" (an older file): read from the third character, rewritten as Φ.
    NetworkTable older = sized;
    // The one-character Φ is swapped for the two characters dn, e.g. Φ300 becomes dn300. An equal
    // capacity after the repeat shows the size was still read as the same number.
    older.setCell(1, ColDiameter, u"dn"_s + sized.cell(1, ColDiameter).mid(1));
    writeFile(in, WriteNetworkFileBytes(older));
    r = cli(calc + QStringList{in, u"--repeat"_s, u"-o"_s, repeated} + place);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    again = readTable(repeated);
    EXPECT_EQ(again.cell(1, ColDiameter), sized.cell(1, ColDiameter));
    EXPECT_EQ(again.cell(1, ColCapacity), sized.cell(1, ColCapacity));
}

// "-o" naming a FIFO (or a link to one, as a link to /dev/null would be) is refused: the
// FIFO stays a FIFO and nothing blocks on it.
TEST(NetworkCli, NeverSavesOverAFifo)
{
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "Windows has no FIFO in a folder";
#else
    QTemporaryDir dir;
    const QString in = dir.filePath(u"线.txt"_s), fifo = dir.filePath(u"管道"_s), link = dir.filePath(u"链接.txt"_s);
    writeFile(in, WriteNetworkFileBytes(eightSegments()));
    // A FIFO with mode 0600, and a symbolic link to it; both are tried as the -o target of calc
    // and of convert.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(fifo, link));
    for (const QString &target : {fifo, link}) {
        for (const QStringList &args : {QStringList{u"network"_s, u"calc"_s, in, u"--province"_s, u"天津"_s,
                                                    u"--city"_s, u"天津"_s, u"-o"_s, target},
                                        QStringList{u"network"_s, u"convert"_s, in, u"-o"_s, target}}) {
            SCOPED_TRACE(args.join(u' ').toStdString());
            const CliRun r = cli(args);
            // Refused with exit 1 and a message naming the target and NotRegularTargetReason().
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.err, u"出错：无法写入文件“%1”：%2\n"_s.arg(target, NotRegularTargetReason()));
            struct stat st { };
            // lstat does not follow the link, so the check sees that the link is still a link and
            // the FIFO still a FIFO, not a regular file written over either of them.
            ASSERT_EQ(::lstat(QFile::encodeName(target).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & S_IFMT, target == fifo ? S_IFIFO : S_IFLNK);
        }
    }
#endif
}

TEST(NetworkCli, ConvertsAnOlderFileToTheCurrentVersion)
{
    QTemporaryDir dir;
    // A version 1.00 file: the title line, then one line per column heading followed by that
    // column's cells, with the additional-flow column left out.
    QStringList lines = {u"室外详细计算文件，版本号1.00，"_s};
    const NetworkTable t = eightSegments();
    for (int c = 0; c < NetworkColumnCount; ++c) {
        if (c == ColExtraFlow)
            continue;
        QStringList fields{NetworkHeadings()[c]};
        for (int r = 1; r <= t.rowCount(); ++r)
            fields << t.cell(r, c);
        lines << JoinNetworkFileLine(fields);
    }
    const QString in = dir.filePath(u"旧.txt"_s), out = dir.filePath(u"新.txt"_s);
    writeFile(in, toGbk(lines.join(u"\n"_s)));
    const CliRun r = cli({u"network"_s, u"convert"_s, in, u"-o"_s, out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The converted file is GBK with CRLF line ends and starts with the current title.
    const QStringList written = fromGbk(f.readAll()).split(u"\r\n"_s);
    EXPECT_EQ(written[0], NetworkFileTitle());
    // The missing column is added with a 0 for each of the eight segments.
    EXPECT_EQ(written[12], u"附加流量L/s,0,0,0,0,0,0,0,0"_s);
    // Old lines after the dropped column sit one index earlier than in the converted file, so
    // written[14] is compared with lines[13].
    EXPECT_EQ(written[14], lines[13]); // the material line after it, unchanged
}

TEST(NetworkCli, Pipes)
{
    // Without a name, each material is printed on one line: name, pipe type, prefix, roughness,
    // then the diameter list and the inner-diameter list.
    CliRun r = cli({u"pipes"_s});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 8);
    EXPECT_TRUE(lines.contains(
        u"钢筋混凝土管\t铸铁管\tDN\t0.013\t300|400|500|600|700|800|900|1000|1100|1200|1350|1500|1650|1800|2000\t"
        "300|400|500|600|700|800|900|1000|1100|1200|1350|1500|1650|1800|2000"_s));
    // With a name, one line per size: prefix and diameter, diameter, inner diameter.
    r = cli({u"pipes"_s, u"HDPE双壁波纹管（外径系列）"_s});
    ASSERT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.startsWith(u"dn110\t110\t90\ndn160\t160\t134\n"_s)) << r.out.toStdString();

    // The user's own material from the program folder is listed too.
    QTemporaryDir dir;
    // This material has no CrudeRadio or PipeType keys and is listed all the same.
    writeFile(dir.filePath(u"自定义管道.ini"_s),
              toGbk(u"[自家管]\r\nDiamter=100|200\r\nInnerDiamter=95|190\r\nPrefix=De\r\n"_s));
    r = cli({u"--program-dir"_s, dir.path(), u"pipes"_s, u"自家管"_s});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, u"De100\t100\t95\nDe200\t200\t190\n"_s);
    // An unknown material name is an input error and gives exit code 2.
    r = cli({u"pipes"_s, u"无此管"_s});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.startsWith(u"出错：没有找到管道材质“无此管”"_s));
}

} // namespace
