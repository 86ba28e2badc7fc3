// The network data file: writing, reading versions 1.10 and 1.00 in their encodings, and
// the save and load actions with their questions; a damaged file changes nothing.
#include "common/TextCodec.h"
#include "network/NetworkFile.h"
#include "support/NetworkTestSupport.h"

#include <QDir>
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

// Three segments as the row dialog and a calculation leave them.
NetworkTable threeSegments()
{
    NetworkTable t;
    addRow(t, {30, 0.1, 3, 0.65, u"HDPE双壁波纹管"_s, u"3.0"_s});
    addRow(t, {40, 0.2, 3, 0.65, u"矩形明沟 n=0.013"_s, u"3.0"_s, 0, u"0.4"_s});
    addRow(t, {50, 0.3, 3, 0.65, u"梯形明沟 n=0.013 m=2"_s, u"5.0"_s, 20, u"0.5"_s});
    t.setCell(1, ColDiameter, u"DN300"_s);
    t.setCell(1, ColInnerOrSection, u"294"_s);
    t.setCell(2, ColInnerOrSection, u"0.4×0.361"_s);
    return t;
}

void expectSameCells(const NetworkTable &a, const NetworkTable &b)
{
    ASSERT_EQ(a.rowCount(), b.rowCount());
    for (int r = 0; r <= a.rowCount(); ++r)
        for (int c = 0; c < NetworkColumnCount; ++c)
            EXPECT_EQ(a.cell(r, c), b.cell(r, c)) << "row " << r << " column " << c;
}

NetworkTable loaded(const QByteArray &bytes)
{
    const NetworkFileContent content = ParseNetworkFileBytes(bytes);
    EXPECT_TRUE(content.error.isEmpty()) << content.error.toStdString();
    NetworkTable t;
    ApplyNetworkFileContent(t, content);
    return t;
}

TEST(NetworkFile, WritesTwentyOneLinesInGbk)
{
    const QByteArray bytes = WriteNetworkFileBytes(threeSegments());
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    const QStringList lines = fromGbk(bytes).split(u"\r\n"_s);
    ASSERT_EQ(lines.size(), 22); // and the empty text after the last CR LF
    EXPECT_EQ(lines[0], NetworkFileTitle());
    EXPECT_TRUE(lines[0].startsWith(u"室外详细计算文件，版本号1.10，"_s));
    for (int l = 1; l <= 20; ++l) {
        EXPECT_EQ(SplitNetworkFileLine(lines[l]).size(), 4) << lines[l].toStdString();
        EXPECT_EQ(SplitNetworkFileLine(lines[l])[0], NetworkHeadings()[l - 1]);
    }
    EXPECT_EQ(lines[1], u"管段编号,1-2,2-3,3-4"_s);
    EXPECT_EQ(lines[4], u"转输面积ha,,,"_s);
    EXPECT_EQ(lines[14], u"管(沟)材质,HDPE双壁波纹管,\"矩形明沟 n=0.013\",\"梯形明沟 n=0.013 m=2\""_s);
}

TEST(NetworkFile, LineSplittingAndQuoting)
{
    struct Case {
        QString line;
        QStringList fields;
    };
    const std::vector<Case> cases = {
        {u"a,b"_s, {u"a"_s, u"b"_s}},
        {u"a,"_s, {u"a"_s, u""_s}},
        {u"a,,b"_s, {u"a"_s, u""_s, u"b"_s}},
        {u"  a , b"_s, {u"a"_s, u"b"_s}},
        {u"a b,c"_s, {u"a"_s, u"b"_s, u"c"_s}}, // a blank ends an unquoted field
        {u"\"a b\",\"x\"\"y\",\"1,2\""_s, {u"a b"_s, u"x\"y"_s, u"1,2"_s}},
        {u""_s, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitNetworkFileLine(c.line), c.fields) << c.line.toStdString();
    const QStringList awkward
        = {u"h"_s, u"a b"_s, u"1,2"_s, u"say \"hi\""_s, u" lead"_s, u""_s, u"tab\there"_s, u"x"_s, u""_s};
    EXPECT_EQ(SplitNetworkFileLine(JoinNetworkFileLine(awkward)), awkward);
}

TEST(NetworkFile, SaveThenLoadGivesTheSameTable)
{
    NetworkTable t = threeSegments();
    t.setCell(1, ColMaterial, u"管,材 \"甲\""_s);
    t.setCell(2, ColLength, u"  12.00"_s);
    t.setCell(3, ColSlope, QString());
    t.setCell(3, ColRepeatYear, u"行一\r\n行二"_s);
    expectSameCells(loaded(WriteNetworkFileBytes(t)), t);

    // A character GBK cannot hold: the file is UTF-8 with a mark, nothing replaced.
    t.setCell(2, ColMaterial, u"𠮷家沟"_s);
    const QByteArray bytes = WriteNetworkFileBytes(t);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    expectSameCells(loaded(bytes), t);
}

TEST(NetworkFile, EncodingsLineEndsAndOlderVersions)
{
    const NetworkTable t = threeSegments();
    const QString text = fromGbk(WriteNetworkFileBytes(t));
    QString lf = text, cr = text;
    lf.replace(u"\r\n"_s, u"\n"_s);
    cr.replace(u"\r\n"_s, u"\r"_s);
    expectSameCells(loaded(toGbk(lf)), t);
    expectSameCells(loaded(toGbk(cr)), t);
    expectSameCells(loaded(encodeText(text, TextEncoding::Utf8Bom)), t);
    expectSameCells(loaded(encodeText(text, TextEncoding::Utf16LeBom)), t);
    expectSameCells(loaded(encodeText(text, TextEncoding::Utf16BeBom)), t);

    // A title without a version reads like 1.10.
    QString bare = text;
    bare.replace(NetworkFileTitle(), u"室外详细计算文件"_s);
    expectSameCells(loaded(toGbk(bare)), t);

    // Version 1.00: two segments, no additional-flow line; it reads 0 in both rows.
    QStringList lines = {u"室外详细计算文件，版本号1.00，"_s};
    for (int c = 0; c < NetworkColumnCount; ++c)
        if (c != ColExtraFlow)
            lines << JoinNetworkFileLine({NetworkHeadings()[c], u"r1c%1"_s.arg(c), u"r2c%1"_s.arg(c)});
    const NetworkTable old = loaded(toGbk(lines.join(u"\r\n"_s) + u"\r\n"_s));
    ASSERT_EQ(old.rowCount(), 2);
    EXPECT_EQ(old.cell(1, ColExtraFlow), u"0"_s);
    EXPECT_EQ(old.cell(2, ColExtraFlow), u"0"_s);
    EXPECT_EQ(old.cell(2, ColMaterial), u"r2c13"_s);
}

TEST(NetworkFile, DamagedFilesAreRefusedWhole)
{
    const QString text = fromGbk(WriteNetworkFileBytes(threeSegments()));
    QStringList lines = text.split(u"\r\n"_s);
    lines.removeLast();
    QStringList otherCount = lines;
    otherCount[7] += u",9.99"_s;
    struct Case {
        const char *name;
        QByteArray bytes;
        QString message;
    };
    const std::vector<Case> cases = {
        {"not a network file", toGbk(u"管段编号,1-2\r\n"_s), u"该文件不是室外详细计算数据文件！！"_s},
        {"empty file", QByteArray(), u"该文件不是室外详细计算数据文件！！"_s},
        {"a column line with another field count", toGbk(otherCount.join(u"\r\n"_s)),
         u"出错：数据文件已损坏，“管内时间min”一行有5项，而“管段编号”一行有4项，数据没有载入。"_s},
        {"cut between two lines", toGbk(lines.mid(0, 12).join(u"\r\n"_s) + u"\r\n"_s),
         u"出错：数据文件已损坏，缺少“附加流量L/s”一行，数据没有载入。"_s},
        {"cut in the middle of a line", toGbk(text.left(text.indexOf(u"径流系数"_s) + 8)),
         u"出错：数据文件已损坏，“径流系数”一行有2项，而“管段编号”一行有4项，数据没有载入。"_s},
        {"title only", toGbk(lines[0] + u"\r\n"_s), u"出错：数据文件已损坏，文件中没有管段数据，数据没有载入。"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseNetworkFileBytes(c.bytes).error, c.message);
    }

    // Through the load action: the message, and the table as it was.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"坏.txt"_s);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(cases[2].bytes);
    f.close();
    NetworkTable t = threeSegments();
    const NetworkTable before = t;
    ScriptedNetworkUi ui;
    ui.openName = path;
    ui.choices = {1}; // the table was never saved: 不保存
    EXPECT_FALSE(LoadNetworkFile(t, ui));
    EXPECT_EQ(ui.errors, QStringList{cases[2].message});
    expectSameCells(t, before);
}

TEST(NetworkFile, SaveAndLoadActions)
{
    QTemporaryDir dir;
    ScriptedNetworkUi ui;
    NetworkTable empty;
    EXPECT_FALSE(SaveNetworkFile(empty, ui));
    EXPECT_EQ(ui.messages, QStringList{u"提示|没有数据可以保存！"_s});

    // netz.dat is saved as netz.txt.
    NetworkTable t = threeSegments();
    ui = ScriptedNetworkUi();
    ui.saveName = dir.filePath(u"netz.dat"_s);
    ASSERT_TRUE(SaveNetworkFile(t, ui));
    EXPECT_EQ(ui.proposedName, u"室外详算数据.txt"_s);
    EXPECT_EQ(ui.saveFilter, u"文本文件（*.txt）|*.txt|文本文件（*.*）|*.*"_s);
    EXPECT_TRUE(QFile::exists(dir.filePath(u"netz.txt"_s)));
    EXPECT_FALSE(QFile::exists(dir.filePath(u"netz.dat"_s)));
    EXPECT_EQ(NetworkSaveFileName(u" a.b/c "_s), u"a.b/c.txt"_s);
    EXPECT_EQ(NetworkSaveFileName(u"x.tar.gz"_s), u"x.tar.txt"_s);
    EXPECT_EQ(NetworkSaveFileName(u"  "_s), QString());

    // Saving netz.dat again would replace netz.txt, which the dialog did not ask about.
    ui.answers = {false};
    EXPECT_FALSE(SaveNetworkFile(t, ui));
    EXPECT_EQ(ui.questions.size(), 1);

    // A write that fails leaves no file and says why.
    ui = ScriptedNetworkUi();
    ui.saveName = dir.filePath(u"没有的文件夹/x.txt"_s);
    EXPECT_FALSE(SaveNetworkFile(t, ui));
    ASSERT_EQ(ui.errors.size(), 1);
    EXPECT_TRUE(ui.errors[0].startsWith(u"出错：无法写入文件"_s));

    // Loading into an empty table asks nothing; into a table with data it asks first.
    ui = ScriptedNetworkUi();
    ui.openName = dir.filePath(u"netz.txt"_s);
    NetworkTable target;
    ASSERT_TRUE(LoadNetworkFile(target, ui));
    EXPECT_TRUE(ui.questions.isEmpty());
    EXPECT_EQ(ui.openFilter, u"文本文件（*.txt）|*.txt|  所有文件（*.*）|*.*"_s);
    expectSameCells(target, t);
    ui.answers = {false};
    EXPECT_FALSE(LoadNetworkFile(target, ui));
    EXPECT_EQ(ui.questions, QStringList{u"询问|载入数据会使现有的数据丢失，继续吗？"_s});
    EXPECT_EQ(ui.openDialogs, 1);
    // A cancelled dialog or a missing file stops silently.
    ui = ScriptedNetworkUi();
    ui.openName = dir.filePath(u"无.txt"_s);
    EXPECT_FALSE(LoadNetworkFile(target, ui));
    EXPECT_TRUE(ui.messages.isEmpty());
}

// The reader refuses what the row dialog refuses, naming the segment and the column: a
// length of 0, a slope beyond 300‰, a text its writers cannot carry. A slope of two
// decimals reads and writes back as it is.
TEST(NetworkFile, CellsTheLineCannotTakeAreRefusedAtReading)
{
    const NetworkTable good = threeSegments();
    const struct {
        int row, column;
        QString text, message;
    } cases[] = {
        {2, ColLength, u"0.00"_s,
         u"出错：数据文件中第2个管段“2-3”的“管段长度m”是“0.00”，管段长度应大于0，数据没有载入。"_s},
        {3, ColSlope, u"3333.0"_s,
         u"出错：数据文件中第3个管段“3-4”的“坡度‰”是“3333.0”，坡度应大于0‰且不大于300‰，数据没有载入。"_s},
        {1, ColSlope, u"0.00"_s,
         u"出错：数据文件中第1个管段“1-2”的“坡度‰”是“0.00”，坡度应大于0‰且不大于300‰，数据没有载入。"_s},
        {1, ColMaterial, u"PE\uFFFF"_s,
         u"出错：数据文件中第1个管段“1-2”的“管(沟)材质”含有不能保存的字符（U+FFFF），数据没有载入。"_s},
        {1, ColDiameter, u"DN300\uFFFF"_s,
         u"出错：数据文件中第1个管段“1-2”的“管径|沟底宽(m)”含有不能保存的字符（U+FFFF），数据没有载入。"_s},
        {2, ColStartManhole, u"Y\uFFFE"_s,
         u"出错：数据文件中第2个管段“2-3”的“起点井号”含有不能保存的字符（U+FFFE），数据没有载入。"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        NetworkTable t = good;
        t.setCell(c.row, c.column, c.text);
        const NetworkFileContent content = ParseNetworkFileBytes(WriteNetworkFileBytes(t));
        EXPECT_EQ(content.error, c.message);
        EXPECT_TRUE(content.rows.empty());
    }
    // A segment id the writers cannot carry; an empty slope, which the calculation fills.
    NetworkTable t = good;
    t.setCell(2, ColSegment, u"2\u0007"_s);
    EXPECT_EQ(ParseNetworkFileBytes(WriteNetworkFileBytes(t)).error,
              u"出错：数据文件中第2个管段的“管段编号”含有不能保存的字符（U+0007），数据没有载入。"_s);
    t = good;
    t.setCell(2, ColSlope, QString());
    t.setCell(3, ColSlope, u"0.75"_s);
    const QByteArray bytes = WriteNetworkFileBytes(t);
    EXPECT_TRUE(fromGbk(bytes).contains(u"\r\n坡度‰,3.0,,0.75\r\n"_s));
    EXPECT_EQ(WriteNetworkFileBytes(loaded(bytes)), bytes);
}

} // namespace

#ifdef Q_OS_UNIX
// The data file is read by the rules of the user's files: a FIFO, a device, a folder or a
// file over 64 MB ends the load with a message at once, never a hang nor gigabytes read.
TEST(NetworkFile, OnlyRegularFilesWithinTheCapAreRead)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(u"管道.txt"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString large = dir.filePath(u"large.txt"_s);
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("室外详细计算文件\r\n");
        ASSERT_TRUE(f.resize(qint64(64) * 1024 * 1024 + 1)); // 64 MB and one byte, sparse
    }
    const QString link = dir.filePath(u"zero.txt"_s);
    ASSERT_TRUE(QFile::link(u"/dev/zero"_s, link));
    const struct {
        QString path;
        const char *reason;
    } cases[] = {
        {fifo, "不是普通文件"}, {u"/dev/zero"_s, "不是普通文件"},      {link, "不是普通文件"}, {dir.path(), "文件夹"},
        {large, "64 MB"},       {dir.filePath(u"无.txt"_s), "不存在"},
    };
    for (const auto &c : cases) {
        const NetworkFileContent content = ReadNetworkFile(c.path);
        EXPECT_TRUE(content.error.startsWith(u"出错：无法读取文件"_s)) << c.path.toStdString();
        EXPECT_TRUE(content.error.contains(QString::fromUtf8(c.reason))) << content.error.toStdString();
    }
}
#endif
