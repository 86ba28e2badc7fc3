// pluvenor-cli network profile: a data file calculated and drawn; the DXF read back by ezdxf
// (Debian python3-ezdxf) against the inverts of the worked elevation check and the plot
// scales by hand; the path options, the formats and the refusals.
#include "network/NetworkFile.h"
#include "support/Files.h"
#include "support/NetworkTestSupport.h"
#include "support/Run.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;
using pluvenor::test::cli;
using pluvenor::test::CliRun;

namespace {

// The worked check of the elevations: DN600/800/900 of 钢筋混凝土管, 120/150/100 m at 3/3/2 ‰,
// cover 0.70, ground 10.50 / 10.40 / 10.25 / 10.10; 复算 keeps the diameters. The cover is
// kept over the outer top: walls of GB/T 11836 60, 80 and 90 mm, outer diameters 0.72, 0.96
// and 1.08 m. By the nominal diameter (crowns joined):
//   1: min(10.50 − 0.70 − 0.72 = 9.080, 10.40 − 1.42 + 0.36 = 9.340) = 9.080 → 8.720
//   2: min(8.720, 8.720 + 0.6 − 0.8 = 8.520, 10.40 − 1.66 = 8.740, 10.25 − 1.66 + 0.45) = 8.520 → 8.070
//   3: min(8.070, 8.070 + 0.8 − 0.9 = 7.970, 10.25 − 1.78 = 8.470, 10.10 − 1.78 + 0.2) = 7.970 → 7.770
NetworkTable WorkedLine(bool named)
{
    NetworkTable t;
    const struct {
        double length;
        const char16_t *diameter, *slope, *from, *to, *groundStart, *groundEnd;
    } rows[] = {
        {120, u"DN600", u"3.0", u"Y1", u"Y2", u"10.50", u"10.40"},
        {150, u"DN800", u"3.0", u"Y2", u"Y3", u"10.40", u"10.25"},
        {100, u"DN900", u"2.0", u"Y3", u"Y4", u"10.25", u"10.10"},
    };
    for (const auto &r : rows) {
        const int row = test::addRow(
            t,
            {r.length, 0.2, 3, 0.6, u"钢筋混凝土管"_s, QString::fromUtf16(r.slope), 0, QString::fromUtf16(r.diameter)});
        if (named) {
            t.setCell(row, ColStartManhole, QString::fromUtf16(r.from));
            t.setCell(row, ColEndManhole, QString::fromUtf16(r.to));
        }
        t.setCell(row, ColGroundStart, QString::fromUtf16(r.groundStart));
        t.setCell(row, ColGroundEnd, QString::fromUtf16(r.groundEnd));
    }
    return t;
}

QString WriteLine(const QTemporaryDir &dir, const NetworkTable &t, const QString &name = u"线.txt"_s)
{
    const QString path = dir.filePath(name);
    EXPECT_EQ(WriteNetworkFile(t, path), QString());
    return path;
}

CliRun Profile(const QString &file, const QString &out, const QStringList &more = {})
{
    return cli(QStringList{u"network"_s, u"profile"_s, file, u"-o"_s, out, u"--province"_s, u"天津"_s, u"--city"_s,
                           u"天津"_s, u"--repeat"_s, u"--no-by-inner"_s}
               + more);
}

// The polylines of two layers and the texts of the table, as ezdxf reads them after its audit.
const char *const ezdxfReader = R"PY(
import json, sys
import ezdxf
doc = ezdxf.readfile(sys.argv[1])
out = {"errors": len(doc.audit().errors), "ground": [], "pipes": [], "table": []}
for e in doc.modelspace():
    if e.dxftype() == "POLYLINE" and e.dxf.layer in ("纵断-地面线", "纵断-管道"):
        out["ground" if e.dxf.layer == "纵断-地面线" else "pipes"].append(
            [[round(v.dxf.location.x, 4), round(v.dxf.location.y, 4)] for v in e.vertices])
    elif e.dxftype() == "TEXT" and e.dxf.layer == "纵断-表格":
        out["table"].append(e.dxf.text)
print(json.dumps(out, ensure_ascii=False))
)PY";

QJsonObject ReadDxf(const QString &file)
{
    const CliRun python = test::runProgram(u"/usr/bin/python3"_s, {u"-c"_s, QString::fromUtf8(ezdxfReader), file},
                                           {.timeoutMs = 60000});
    EXPECT_EQ(python.code, 0) << python.err.toStdString();
    return QJsonDocument::fromJson(python.out.toUtf8()).object();
}

QJsonArray Points(std::initializer_list<std::pair<double, double>> points)
{
    QJsonArray a;
    for (const auto &[x, y] : points)
        a.append(QJsonArray{x, y});
    return a;
}

} // namespace

// At 1:1000 / 1:100 with the datum at 6.00 (lowest invert 7.770 less one step, whole metres)
// and the graph 130 mm up: x = station mm, y = 130 + (elevation − 6)·10.
TEST(ProfileCli, WorkedLineToDxf)
{
    test::TempDir dir;
    const QString out = dir.filePath(u"纵断面.DXF"_s);
    const CliRun run = Profile(WriteLine(dir, WorkedLine(true)), out);
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QJsonObject dxf = ReadDxf(out);
    EXPECT_EQ(dxf.value(u"errors"_s).toInt(), 0);
    EXPECT_EQ(dxf.value(u"ground"_s).toArray(),
              QJsonArray{QJsonValue(Points({{0, 175}, {120, 174}, {270, 172.5}, {370, 171}}))});
    const QJsonArray pipes = dxf.value(u"pipes"_s).toArray();
    // Inverts 9.080→8.720, 8.520→8.070, 7.970→7.770 and the outer tops 0.72, 0.96, 1.08 m above
    // them (the last 9.050→8.850).
    for (const QJsonArray &p :
         {Points({{0, 160.8}, {120, 157.2}}), Points({{0, 168}, {120, 164.4}}), Points({{120, 155.2}, {270, 150.7}}),
          Points({{270, 149.7}, {370, 147.7}}), Points({{270, 160.5}, {370, 158.5}})})
        EXPECT_TRUE(pipes.contains(p)) << QJsonDocument(p).toJson().toStdString();
    const QJsonArray table = dxf.value(u"table"_s).toArray();
    // The depth at Y2: 10.40 − 8.520.
    for (const char16_t *text : {u"DN600", u"K0+370.000", u"8.720", u"8.520", u"Y4", u"1.88"})
        EXPECT_TRUE(table.contains(QString::fromUtf16(text))) << QString::fromUtf16(text).toStdString();

    // A cover of 1.00 m: the first pipe lies under 10.50 − 1.00 − 0.72 = 8.780 (the end cover
    // gives 10.40 − 1.72 + 0.36 = 9.040), down to 8.420; the datum stays 6.00 (lowest 7.470).
    ASSERT_EQ(Profile(WriteLine(dir, WorkedLine(true)), out, {u"--min-cover"_s, u"1.00"_s}).code, 0);
    EXPECT_TRUE(ReadDxf(out).value(u"pipes"_s).toArray().contains(Points({{0, 157.8}, {120, 154.2}})));
    // From Y2 down: the stations start there.
    ASSERT_EQ(Profile(WriteLine(dir, WorkedLine(true)), out, {u"--from"_s, u"Y2"_s}).code, 0);
    EXPECT_EQ(ReadDxf(out).value(u"ground"_s).toArray(),
              QJsonArray{QJsonValue(Points({{0, 174}, {150, 172.5}, {250, 171}}))});
    // Y1 to Y3 at 1:500 / 1:50: x = 2·station; the ruler steps 0.5 m (10 mm, the first step
    // of 8 mm or more), the datum one step under 8.00, the step at or below the lowest
    // invert 8.070: 7.50. y = 130 + (elevation − 7.5)·20.
    ASSERT_EQ(Profile(WriteLine(dir, WorkedLine(true)), out,
                      {u"--to"_s, u"Y3"_s, u"--scale-h"_s, u"500"_s, u"--scale-v"_s, u"50"_s})
                  .code,
              0);
    EXPECT_EQ(ReadDxf(out).value(u"ground"_s).toArray(),
              QJsonArray{QJsonValue(Points({{0, 190}, {240, 188}, {540, 185}}))});
}

TEST(ProfileCli, ChainAndPictures)
{
    test::TempDir dir;
    // A chain is drawn whole, its manholes numbered as its segments count them.
    const QString chain = WriteLine(dir, WorkedLine(false), u"链.txt"_s);
    const QString dxf = dir.filePath(u"链.dxf"_s);
    ASSERT_EQ(Profile(chain, dxf).code, 0);
    const QJsonObject read = ReadDxf(dxf);
    EXPECT_EQ(read.value(u"ground"_s).toArray(),
              QJsonArray{QJsonValue(Points({{0, 175}, {120, 174}, {270, 172.5}, {370, 171}}))});
    EXPECT_TRUE(read.value(u"table"_s).toArray().contains(u"4"_s));
    for (const auto &[name, head] :
         {std::pair{u"a.png"_s, QByteArray("\x89PNG")}, std::pair{u"a.Svg"_s, QByteArray("<?xml")},
          std::pair{u"a.pdf"_s, QByteArray("%PDF")}}) {
        const CliRun run = Profile(chain, dir.filePath(name));
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        EXPECT_TRUE(test::readFile(dir.filePath(name)).startsWith(head)) << name.toStdString();
    }
}

TEST(ProfileCli, Refusals)
{
    test::TempDir dir;
    const QString line = WriteLine(dir, WorkedLine(true));
    NetworkTable flat = WorkedLine(true);
    for (int r = 1; r <= 3; ++r) {
        flat.setCell(r, ColGroundStart, QString());
        flat.setCell(r, ColGroundEnd, QString());
    }
    const QString noGround = WriteLine(dir, flat, u"无标高.txt"_s);
    const struct {
        QString file, out;
        QStringList more;
        int code;
        QString message;
    } cases[] = {
        {line,
         dir.filePath(u"a.jpg"_s),
         {},
         2,
         u"出错：纵断面图文件的扩展名应为 .svg、.png、.pdf 或 .dxf：%1"_s.arg(dir.filePath(u"a.jpg"_s))},
        {line, dir.filePath(u"a.dxf"_s), {u"--scale-v"_s, u"-100"_s}, 2, u"出错：[纵向比例]数值有误，请检查！"_s},
        {line, dir.filePath(u"a.dxf"_s), {u"--scale-h"_s, u"1e3"_s}, 2, u"出错：[横向比例]数值有误，请检查！"_s},
        {line, dir.filePath(u"a.dxf"_s), {u"--from"_s, u"Y9"_s}, 1, u"出错：管线中没有检查井“Y9”"_s},
        {line,
         dir.filePath(u"a.dxf"_s),
         {u"--from"_s, u"Y3"_s, u"--to"_s, u"Y2"_s},
         1,
         u"出错：检查井“Y2”不在检查井“Y3”的下游"_s},
        {noGround,
         dir.filePath(u"a.dxf"_s),
         {},
         1,
         u"出错：管线没有填写地面标高，无法绘制纵断面图：请在各管段填写起点和终点地面标高后初算"_s},
    };
    for (const auto &c : cases) {
        const CliRun run = Profile(c.file, c.out, c.more);
        EXPECT_EQ(run.code, c.code) << c.message.toStdString();
        EXPECT_EQ(test::lines(run.err).value(0), c.message);
        EXPECT_FALSE(QFileInfo::exists(c.out)) << c.message.toStdString();
    }
}

// The book of a line with elevations carries the profile on a sheet after the design checks;
// a line without them has the table and the checks only.
TEST(ProfileCli, BookCarriesTheProfile)
{
    test::TempDir dir;
    NetworkTable flat = WorkedLine(true);
    for (int r = 1; r <= 3; ++r) {
        flat.setCell(r, ColGroundStart, QString());
        flat.setCell(r, ColGroundEnd, QString());
    }
    const char *const reader = R"PY(
import sys, zipfile, re
z = zipfile.ZipFile(sys.argv[1])
print(",".join(re.findall(r'<sheet name="([^"]+)"', z.read("xl/workbook.xml").decode())),
      "profile1.png" if "xl/media/profile1.png" in z.namelist() else "-")
)PY";
    for (const auto &[table, want] : {std::pair{WorkedLine(true), u"Sheet1,设计校核,纵断面图 profile1.png"_s},
                                      std::pair{flat, u"Sheet1,设计校核 -"_s}}) {
        const QString book = dir.filePath(u"计算书.xlsx"_s);
        const CliRun run = cli({u"network"_s, u"calc"_s, WriteLine(dir, table), u"-o"_s, dir.filePath(u"算.txt"_s),
                                u"--book"_s, book, u"--province"_s, u"天津"_s, u"--city"_s, u"天津"_s, u"--repeat"_s});
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        const CliRun python = test::runProgram(u"/usr/bin/python3"_s, {u"-c"_s, QString::fromUtf8(reader), book});
        EXPECT_EQ(python.out.trimmed(), want);
    }
}
