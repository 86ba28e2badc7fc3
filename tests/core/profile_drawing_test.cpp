// The longitudinal profile: stations, the drawing read back from its DXF by ezdxf (Debian
// python3-ezdxf) with coordinates worked out by hand from the plot scales, and the SVG, PNG
// and PDF files written whole.
#include "common/Error.h"
#include "common/TextCodec.h"
#include "profile/ProfileDrawing.h"
#include "profile/ProfileDxf.h"
#include "profile/ProfileFile.h"
#include "profile/ProfileRoute.h"
#include "support/Files.h"
#include "support/Run.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <cmath>
#include <gtest/gtest.h>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

// Three pipes joined crown to crown: DN600/800/900, 120/150/100 m at 3/3/2 ‰, ground
// 10.50/10.40/10.25/10.10, inverts 9.200→8.840, 8.640→8.190, 8.090→7.890 (drops of 0.20
// and 0.10 m at Y2 and Y3).
ProfilePath ThreePipes()
{
    ProfilePath p;
    p.manholes = {
        {u"Y1"_s, 0, 10.50, std::nullopt, 9.200},
        {u"Y2"_s, 120, 10.40, 8.840, 8.640},
        {u"Y3"_s, 270, 10.25, 8.190, 8.090},
        {u"Y4"_s, 370, 10.10, 7.890, std::nullopt},
    };
    p.segments = {
        {120, 0.6, 3, 9.200, 8.840, u"DN600"_s},
        {150, 0.8, 3, 8.640, 8.190, u"DN800"_s},
        {100, 0.9, 2, 8.090, 7.890, u"DN900"_s},
    };
    return p;
}

// Every entity of a DXF file as ezdxf reads it, after its audit.
const char *const ezdxfReader = R"PY(
import json, sys
import ezdxf
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
out = {"errors": len(auditor.errors), "version": doc.dxfversion, "codepage": doc.header.get("$DWGCODEPAGE", ""),
       "layers": {l.dxf.name: l.dxf.color for l in doc.layers},
       "styles": {s.dxf.name: [s.dxf.font, s.dxf.bigfont] for s in doc.styles},
       "polylines": [], "texts": []}
for e in doc.modelspace():
    if e.dxftype() == "POLYLINE":
        out["polylines"].append({"layer": e.dxf.layer, "closed": e.is_closed,
                                 "points": [[v.dxf.location.x, v.dxf.location.y] for v in e.vertices]})
    elif e.dxftype() == "TEXT":
        out["texts"].append({"layer": e.dxf.layer, "text": ezdxf.decode_dxf_unicode(e.dxf.text), "style": e.dxf.style,
                             "height": e.dxf.height, "angle": e.dxf.rotation, "halign": e.dxf.halign,
                             "valign": e.dxf.valign, "x": e.dxf.align_point.x, "y": e.dxf.align_point.y})
    else:
        out.setdefault("other", []).append(e.dxftype())
print(json.dumps(out))
)PY";

QJsonObject ReadWithEzdxf(const QString &file)
{
    const test::CliRun python = test::runProgram(u"/usr/bin/python3"_s, {u"-c"_s, QString::fromUtf8(ezdxfReader), file},
                                                 {.timeoutMs = 60000});
    EXPECT_EQ(python.code, 0) << "ezdxf (Debian package python3-ezdxf) failed: " << python.err.toStdString();
    return QJsonDocument::fromJson(python.out.toUtf8()).object();
}

using Points = std::vector<std::pair<double, double>>;

Points PointsOf(const QJsonObject &polyline)
{
    Points points;
    for (const QJsonValue &v : polyline.value(u"points"_s).toArray())
        points.emplace_back(v.toArray()[0].toDouble(), v.toArray()[1].toDouble());
    return points;
}

bool SamePoints(const Points &a, const Points &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs(a[i].first - b[i].first) > 1e-6 || std::abs(a[i].second - b[i].second) > 1e-6)
            return false;
    return true;
}

// The polylines of a layer, as lists of points.
std::vector<Points> PolylinesOn(const QJsonObject &dxf, const QString &layer)
{
    std::vector<Points> all;
    for (const QJsonValue &v : dxf.value(u"polylines"_s).toArray())
        if (v.toObject().value(u"layer"_s).toString() == layer)
            all.push_back(PointsOf(v.toObject()));
    return all;
}

bool HasPolyline(const QJsonObject &dxf, const QString &layer, const Points &points)
{
    for (const Points &p : PolylinesOn(dxf, layer))
        if (SamePoints(p, points))
            return true;
    return false;
}

// The text of that content on that layer nearest to (x, y); null when there is none.
QJsonObject TextAt(const QJsonObject &dxf, const QString &layer, const QString &text, double x, double y)
{
    QJsonObject best;
    double bestDistance = 1e100;
    for (const QJsonValue &v : dxf.value(u"texts"_s).toArray()) {
        const QJsonObject t = v.toObject();
        if (t.value(u"layer"_s).toString() != layer || t.value(u"text"_s).toString() != text)
            continue;
        const double d = std::hypot(t.value(u"x"_s).toDouble() - x, t.value(u"y"_s).toDouble() - y);
        if (d < bestDistance) {
            bestDistance = d;
            best = t;
        }
    }
    return bestDistance < 1e-6 ? best : QJsonObject();
}

QString WriteDxf(const QTemporaryDir &dir, const ProfilePath &path, const ProfileScale &scale)
{
    const QString file = dir.filePath(u"纵断面.dxf"_s);
    WriteProfileFile(LayoutProfile(path, scale), file);
    return file;
}

} // namespace

TEST(ProfileStation, KilometreAndMetresToTheMillimetre)
{
    const std::pair<double, const char16_t *> cases[] = {
        {0, u"K0+000.000"},        {120, u"K0+120.000"},    {1234.5, u"K1+234.500"},
        {999.9996, u"K1+000.000"}, {0.0004, u"K0+000.000"}, {20000.0125, u"K20+000.013"},
    };
    for (const auto &[metres, text] : cases)
        EXPECT_EQ(StationText(metres), QString::fromUtf16(text)) << metres;
}

// Layout at 1:1000 / 1:100 by hand: x = station·1000/1000 mm, the first manhole at x = 0.
// Table rows 18+18+15+10+10+10+15+24 = 120 mm high, the datum line 10 mm above them. Lowest
// invert 7.890, highest point ground 10.50: ruler step 1 m (10 mm; 0.5 m would be 5 mm,
// under 8), datum 7 − 1 = 6.00, top 11 + 1 = 12.00. So y = 130 + (elevation − 6)·10.
TEST(ProfileDxf, ThreePipesReadBackByEzdxf)
{
    test::TempDir dir;
    const QJsonObject dxf = ReadWithEzdxf(WriteDxf(dir, ThreePipes(), {}));
    ASSERT_FALSE(dxf.isEmpty());
    EXPECT_EQ(dxf.value(u"errors"_s).toInt(), 0);
    EXPECT_EQ(dxf.value(u"version"_s).toString(), u"AC1009"_s);
    EXPECT_EQ(dxf.value(u"codepage"_s).toString(), u"ANSI_936"_s);
    EXPECT_FALSE(dxf.contains(u"other"_s)) << "only polylines and texts are drawn";

    const QJsonObject layers = dxf.value(u"layers"_s).toObject();
    const std::pair<const char16_t *, int> wantLayers[]
        = {{u"纵断-地面线", 3}, {u"纵断-管道", 1}, {u"纵断-检查井", 5}, {u"纵断-标注", 2}, {u"纵断-表格", 7}};
    for (const auto &[name, colour] : wantLayers)
        EXPECT_EQ(layers.value(QString::fromUtf16(name)).toInt(), colour) << QString::fromUtf16(name).toStdString();
    const QJsonArray style = dxf.value(u"styles"_s).toObject().value(u"kst32b"_s).toArray();
    EXPECT_EQ(style.at(0).toString(), u"txt.shx"_s);
    EXPECT_EQ(style.at(1).toString(), u"gbcbig.shx"_s);
    for (const QJsonValue &t : dxf.value(u"texts"_s).toArray())
        EXPECT_EQ(t.toObject().value(u"style"_s).toString(), u"kst32b"_s);

    const QString ground = u"纵断-地面线"_s, pipe = u"纵断-管道"_s, manhole = u"纵断-检查井"_s, note = u"纵断-标注"_s,
                  table = u"纵断-表格"_s;
    // Ground 10.50/10.40/10.25/10.10 → 175, 174, 172.5, 171.
    EXPECT_TRUE(HasPolyline(dxf, ground, {{0, 175}, {120, 174}, {270, 172.5}, {370, 171}}));
    // Inverts and crowns (invert + D): 9.200→8.840 and 9.800→9.440; 8.640→8.190 and
    // 9.440→8.990; 8.090→7.890 and 8.990→8.790.
    const Points pipes[] = {
        {{0, 162}, {120, 158.4}},     {{0, 168}, {120, 164.4}},     {{120, 156.4}, {270, 151.9}},
        {{120, 164.4}, {270, 159.9}}, {{270, 150.9}, {370, 148.9}}, {{270, 159.9}, {370, 157.9}},
    };
    EXPECT_EQ(PolylinesOn(dxf, pipe).size(), std::size(pipes));
    for (const Points &p : pipes)
        EXPECT_TRUE(HasPolyline(dxf, pipe, p)) << p[0].first << "," << p[0].second;
    // Manholes 2 mm wide from the lowest invert at them up to the ground: Y2 from 8.640
    // (156.4) to 10.40 (174), Y4 from 7.890 (148.9) to 10.10 (171).
    EXPECT_EQ(PolylinesOn(dxf, manhole).size(), 4u);
    EXPECT_TRUE(HasPolyline(dxf, manhole, {{119, 156.4}, {121, 156.4}, {121, 174}, {119, 174}}));
    EXPECT_TRUE(HasPolyline(dxf, manhole, {{369, 148.9}, {371, 148.9}, {371, 171}, {369, 171}}));
    // The ids 4 mm over the ground.
    EXPECT_FALSE(TextAt(dxf, note, u"Y3"_s, 270, 176.5).isEmpty());
    // The ruler on x = −15: 6.00 … 12.00 every 10 mm, labels right-aligned 3 mm left of it.
    EXPECT_TRUE(HasPolyline(dxf, note, {{-15, 130}, {-15, 190}}));
    for (int e = 6; e <= 12; ++e) {
        const QJsonObject label = TextAt(dxf, note, u"%1.00"_s.arg(e), -18, 130 + (e - 6) * 10);
        EXPECT_EQ(label.value(u"halign"_s).toInt(), 2) << e;
        EXPECT_TRUE(HasPolyline(dxf, note, {{-17, 130 + (e - 6) * 10.0}, {-15, 130 + (e - 6) * 10.0}})) << e;
    }

    // The table: frame from x = −45 to 370 + 10, rows (top down) with their middles at
    // 111, 93, 76.5, 64, 54, 44, 31.5, 12; titles centred at x = −30.
    EXPECT_TRUE(HasPolyline(dxf, table, {{-45, 0}, {380, 0}, {380, 120}, {-45, 120}}));
    const std::pair<const char16_t *, double> titles[]
        = {{u"设计地面标高", 111}, {u"管内底标高", 93}, {u"埋深", 76.5},       {u"管径", 64},
           {u"坡度‰", 54},         {u"管段长度", 44},   {u"检查井编号", 31.5}, {u"桩号", 12}};
    for (const auto &[title, y] : titles)
        EXPECT_FALSE(TextAt(dxf, table, QString::fromUtf16(title), -30, y).isEmpty())
            << QString::fromUtf16(title).toStdString();
    // Values at a manhole are written upwards; at Y2 the invert and the cover are given for
    // the pipe arriving (x − 1.8) and the one leaving (x + 1.8): 10.40 − 8.840 = 1.56 and
    // 10.40 − 8.640 = 1.76.
    const QJsonObject station = TextAt(dxf, table, u"K0+270.000"_s, 270, 12);
    EXPECT_EQ(station.value(u"angle"_s).toDouble(), 90);
    EXPECT_EQ(station.value(u"halign"_s).toInt(), 1);
    EXPECT_EQ(station.value(u"valign"_s).toInt(), 2);
    EXPECT_DOUBLE_EQ(station.value(u"height"_s).toDouble(), 2.5);
    struct At {
        const char16_t *text;
        double x, y;
    };
    const At values[] = {
        {u"10.500", 0, 111},   {u"10.100", 370, 111},  {u"9.200", 0, 93},      {u"8.840", 118.2, 93},
        {u"8.640", 121.8, 93}, {u"8.190", 268.2, 93},  {u"8.090", 271.8, 93},  {u"7.890", 370, 93},
        {u"1.30", 0, 76.5},    {u"1.56", 118.2, 76.5}, {u"1.76", 121.8, 76.5}, {u"2.21", 370, 76.5},
        {u"Y1", 0, 31.5},      {u"Y4", 370, 31.5},     {u"K0+000.000", 0, 12}, {u"K0+370.000", 370, 12},
        {u"DN600", 60, 64},    {u"DN800", 195, 64},    {u"DN900", 320, 64},    {u"3.0", 60, 54},
        {u"2.0", 320, 54},     {u"120.00", 60, 44},    {u"150.00", 195, 44},   {u"100.00", 320, 44},
    };
    for (const At &v : values)
        EXPECT_FALSE(TextAt(dxf, table, QString::fromUtf16(v.text), v.x, v.y).isEmpty())
            << QString::fromUtf16(v.text).toStdString() << " at " << v.x << "," << v.y;
    // A manhole without a drop has one invert: none written beside Y1's.
    EXPECT_TRUE(TextAt(dxf, table, u"9.200"_s, -1.8, 93).isEmpty());
}

// At 1:500 / 1:50 a metre of station is 2 mm and of elevation 20 mm; the ruler steps by
// 0.5 m (10 mm; 0.2 m would be 4 mm): datum (15 − 1)·0.5 = 7.00, top (21 + 1)·0.5 = 11.00,
// y = 130 + (elevation − 7)·20.
TEST(ProfileDxf, OtherScales)
{
    test::TempDir dir;
    const QJsonObject dxf = ReadWithEzdxf(WriteDxf(dir, ThreePipes(), {500, 50}));
    EXPECT_EQ(dxf.value(u"errors"_s).toInt(), 0);
    EXPECT_TRUE(HasPolyline(dxf, u"纵断-地面线"_s, {{0, 200}, {240, 198}, {540, 195}, {740, 192}}));
    EXPECT_TRUE(HasPolyline(dxf, u"纵断-管道"_s, {{0, 174}, {240, 166.8}}));
    EXPECT_TRUE(HasPolyline(dxf, u"纵断-标注"_s, {{-15, 130}, {-15, 210}}));
    EXPECT_FALSE(TextAt(dxf, u"纵断-标注"_s, u"8.50"_s, -18, 160).isEmpty());
    EXPECT_FALSE(TextAt(dxf, u"纵断-标注"_s, u"比例 横向 1:500 纵向 1:50"_s, -45, 215).isEmpty());
    EXPECT_FALSE(TextAt(dxf, u"纵断-表格"_s, u"K0+270.000"_s, 540, 12).isEmpty());
}

// LibreCAD draws a text in its own stroke font named like the text's style, and its
// "standard" font (no Chinese glyph) when it has none of that name: every Chinese character
// then shows as the same placeholder. Two texts side by side, "断面" (held by its KST32B font)
// and "纵纵" (the simplified 纵 is in none of its fonts), printed by LibreCAD's dxf2pdf: the
// placeholders of 纵纵 take a few thin strokes, 断面 drawn as characters far more (about five
// times as many dark pixels; the same count when both are placeholders).
TEST(ProfileDxf, ChineseTextsDrawnByLibreCad)
{
    if (!QFileInfo::exists(u"/usr/bin/librecad"_s)) {
        ADD_FAILURE() << "LibreCAD is not installed: apt-get install librecad";
        return;
    }
    ProfileDrawing d;
    d.bounds = QRectF(0, 0, 100, 20);
    d.texts.push_back({ProfileLayer::Table, {25, 10}, 8, 0, ProfileTextAlign::Center, u"断面"_s});
    d.texts.push_back({ProfileLayer::Table, {75, 10}, 8, 0, ProfileTextAlign::Center, u"纵纵"_s});
    test::TempDir dir;
    test::writeFile(dir.filePath(u"texts.dxf"_s), ProfileDxf(d));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"HOME"_s, dir.path()); // LibreCAD's settings of this run only
    const test::CliRun print
        = test::runProgram(u"/usr/bin/librecad"_s, {u"dxf2pdf"_s, u"-a"_s, u"texts.dxf"_s},
                           {.timeoutMs = 60000, .environment = env, .workingDirectory = dir.path()});
    ASSERT_TRUE(QFileInfo::exists(dir.filePath(u"texts.pdf"_s))) << print.err.toStdString();
    const test::CliRun raster = test::runProgram(
        u"pdftoppm"_s,
        {u"-r"_s, u"100"_s, u"-png"_s, u"-singlefile"_s, dir.filePath(u"texts.pdf"_s), dir.filePath(u"texts"_s)});
    ASSERT_EQ(raster.code, 0) << raster.err.toStdString();
    const QImage page(dir.filePath(u"texts.png"_s));
    ASSERT_FALSE(page.isNull());
    // Dark pixels of each half of the page (LibreCAD fits the two texts onto it).
    long ink[2] = {0, 0};
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 128)
                ++ink[x < page.width() / 2 ? 0 : 1];
    EXPECT_GT(ink[1], 0);
    EXPECT_GT(ink[0], ink[1] * 2) << "断面 " << ink[0] << " dark pixels, the placeholders of 纵纵 " << ink[1];
}

// Texts are GBK bytes in the file (code page 936), never UTF-8; a character GBK lacks is
// AutoCAD's \U+ escape, which ezdxf turns back into the character.
TEST(ProfileDxf, TextsInGbk)
{
    ProfilePath path = ThreePipes();
    path.manholes[1].id = u"井한"_s; // a Hangul syllable: not in GBK
    const QByteArray dxf = ProfileDxf(LayoutProfile(path));
    EXPECT_TRUE(dxf.contains(QByteArray("\r\n  8\r\n" + toGbk(u"纵断-地面线"_s) + "\r\n")));
    EXPECT_FALSE(dxf.contains(u"纵断"_s.toUtf8()));
    EXPECT_TRUE(dxf.contains(QByteArray(toGbk(u"井"_s) + "\\U+D55C")));
    test::TempDir dir;
    test::writeFile(dir.filePath(u"a.dxf"_s), dxf);
    EXPECT_FALSE(TextAt(ReadWithEzdxf(dir.filePath(u"a.dxf"_s)), u"纵断-表格"_s, u"井한"_s, 120, 31.5).isEmpty());
    EXPECT_TRUE(dxf.startsWith("  0\r\nSECTION\r\n  2\r\nHEADER\r\n"));
    EXPECT_TRUE(dxf.endsWith("  0\r\nEOF\r\n"));
}

TEST(ProfilePath, UndrawablePathsAreRefused)
{
    struct Case {
        const char *what;
        std::function<void(ProfilePath &, ProfileScale &)> change;
        const char16_t *message;
    };
    const Case cases[] = {
        {"one manhole", [](ProfilePath &p, ProfileScale &) { p.manholes.resize(1), p.segments.clear(); },
         u"纵断面图至少需要一个管段和它两端的检查井"},
        {"segments without their manholes", [](ProfilePath &p, ProfileScale &) { p.segments.pop_back(); },
         u"纵断面图至少需要一个管段和它两端的检查井"},
        {"ground not a number", [](ProfilePath &p, ProfileScale &) { p.manholes[2].ground = std::nan(""); },
         u"检查井“Y3”的桩号或标高超出范围"},
        {"invert out of range", [](ProfilePath &p, ProfileScale &) { p.manholes[1].invertOut = 1e300; },
         u"检查井“Y2”的桩号或标高超出范围"},
        {"infinite length", [](ProfilePath &p, ProfileScale &) { p.segments[1].length = INFINITY; },
         u"管段“Y2-Y3”的数值超出范围"},
        {"stations backwards", [](ProfilePath &p, ProfileScale &) { p.manholes[3].station = 260; },
         u"检查井“Y4”的桩号小于上游检查井的桩号"},
        {"paper over 100 m: 120 km at 1:1000",
         [](ProfilePath &p, ProfileScale &) {
             for (size_t i = 1; i < p.manholes.size(); ++i)
                 p.manholes[i].station *= 400;
         },
         u"纵断面图的图纸超过 100 米，请减小比例（加大 1:N 的 N）或只画一段管线"},
        {"scale 0", [](ProfilePath &, ProfileScale &s) { s.vertical = 0; }, u"纵断面图的比例应在 1:1 到 1:100000 之间"},
    };
    for (const Case &c : cases) {
        ProfilePath path = ThreePipes();
        ProfileScale scale;
        c.change(path, scale);
        try {
            LayoutProfile(path, scale);
            ADD_FAILURE() << c.what << ": drawn";
        } catch (const Error &e) {
            EXPECT_EQ(e.message(), QString::fromUtf16(c.message)) << c.what;
        }
    }
}

// Each format by its extension in any case, whole and readable by its own kind of reader;
// another extension and a target that is no regular file write nothing.
TEST(ProfileFile, FormatsByExtension)
{
    test::TempDir dir;
    const ProfileDrawing drawing = LayoutProfile(ThreePipes());
    // Paper: 425 × (12 + 10 + 16 + 190 − 0 = 206) mm plus 10 mm on each side.
    const QSizeF paper = ProfilePaperSize(drawing);
    EXPECT_DOUBLE_EQ(paper.width(), 445);
    EXPECT_DOUBLE_EQ(paper.height(), 226);

    WriteProfileFile(drawing, dir.filePath(u"a.SVG"_s));
    const QByteArray svg = test::readFile(dir.filePath(u"a.SVG"_s));
    EXPECT_TRUE(svg.contains("<svg")) << svg.left(200).toStdString();
    EXPECT_TRUE(svg.contains(u"设计地面标高"_s.toUtf8()));
    EXPECT_TRUE(svg.contains("width=\"44.5") || svg.contains("width=\"445mm\"")) << svg.left(400).toStdString();

    WriteProfileFile(drawing, dir.filePath(u"a.Png"_s));
    const QImage png(dir.filePath(u"a.Png"_s), "png");
    EXPECT_EQ(png.width(), 445 * 8);
    EXPECT_EQ(png.height(), 226 * 8);

    WriteProfileFile(drawing, dir.filePath(u"a.pdf"_s));
    const test::CliRun text = test::runProgram(u"pdftotext"_s, {dir.filePath(u"a.pdf"_s), u"-"_s});
    EXPECT_EQ(text.code, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.contains(u"检查井编号"_s)) << text.out.toStdString();
    EXPECT_TRUE(text.out.contains(u"K0+120.000"_s)) << text.out.toStdString();
    const test::CliRun info = test::runProgram(u"pdfinfo"_s, {u"-box"_s, dir.filePath(u"a.pdf"_s)});
    // 445 × 226 mm in points: 445 / 25.4 · 72 = 1261.42, 226 / 25.4 · 72 = 640.63 (a PDF page
    // of Qt is whole points).
    const QRegularExpressionMatch box
        = QRegularExpression(u"MediaBox: +0\\.00 +0\\.00 +([0-9.]+) +([0-9.]+)"_s).match(info.out);
    ASSERT_TRUE(box.hasMatch()) << info.out.toStdString();
    EXPECT_NEAR(box.captured(1).toDouble(), 1261.42, 0.5);
    EXPECT_NEAR(box.captured(2).toDouble(), 640.63, 0.5);

    try {
        WriteProfileFile(drawing, dir.filePath(u"a.jpg"_s));
        ADD_FAILURE() << "a .jpg written";
    } catch (const Error &e) {
        EXPECT_EQ(e.message(),
                  u"纵断面图文件的扩展名应为 .svg、.png、.pdf 或 .dxf：%1"_s.arg(dir.filePath(u"a.jpg"_s)));
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"a.jpg"_s)));
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"folder.dxf"_s));
    EXPECT_THROW(WriteProfileFile(drawing, dir.filePath(u"folder.dxf"_s)), Error);
    EXPECT_TRUE(QFileInfo(dir.filePath(u"folder.dxf"_s)).isDir());
}

// An id may hold what XML 1.0 forbids (U+FFFE, U+FFFF, half of a surrogate pair): the SVG
// shows U+FFFD there and stays a well-formed file. The DXF's \U+ takes four hex digits, so a
// character beyond the basic plane is refused by name instead of being written as its two
// halves; nothing is written.
TEST(ProfileFile, TextsTheWritersCannotCarry)
{
    test::TempDir dir;
    ProfilePath path = ThreePipes();
    path.manholes[1].id = u"Y\uFFFE2\uFFFF"_s + QChar(0xD800);
    WriteProfileFile(LayoutProfile(path), dir.filePath(u"a.svg"_s));
    QXmlStreamReader xml(test::readFile(dir.filePath(u"a.svg"_s)));
    bool shown = false;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::Characters && xml.text().contains(u"Y\uFFFD2\uFFFD\uFFFD"_s))
            shown = true;
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at line " << xml.lineNumber();
    EXPECT_TRUE(shown);

    const std::pair<QString, QString> refused[] = {
        {u"Y"_s + QString::fromUcs4(U"\U0001F600"), u"字符U+1F600不能写入DXF文件"_s},
        {u"Y"_s + QChar(0xDC00) + u"2"_s, u"字符U+DC00不能写入DXF文件"_s},
    };
    for (const auto &[id, said] : refused) {
        path.manholes[1].id = id;
        const QString file = dir.filePath(u"b.dxf"_s);
        try {
            WriteProfileFile(LayoutProfile(path), file);
            ADD_FAILURE() << "written";
        } catch (const Error &e) {
            EXPECT_TRUE(e.message().contains(said)) << e.message().toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(file));
    }
}

namespace {

// A small tree: A→C 100 m and B→C 60 m join at C, C→E 80 m and D→E 150 m join at E, E→F
// 50 m to the outlet. Inverts fall 1 m per 100 m from 10.00 at A, with drops at the joins.
std::vector<ProfileRow> SmallTree()
{
    auto row = [](const char16_t *segment, const char16_t *a, const char16_t *b, double length, double invertStart) {
        ProfileRow r;
        r.segment = QString::fromUtf16(segment);
        r.startManhole = QString::fromUtf16(a);
        r.endManhole = QString::fromUtf16(b);
        r.length = length;
        r.slopePermille = 10;
        r.height = 0.5;
        r.invertStart = invertStart;
        r.invertEnd = invertStart - length / 100;
        r.groundStart = invertStart + 2;
        r.groundEnd = r.invertEnd + 2;
        r.sizeText = u"DN500"_s;
        return r;
    };
    return {row(u"1-2", u"A", u"C", 100, 10.0), row(u"2-3", u"B", u"C", 60, 9.6), row(u"3-4", u"C", u"E", 80, 8.9),
            row(u"4-5", u"D", u"E", 150, 9.5), row(u"5-6", u"E", u"F", 50, 7.9)};
}

QStringList IdsOf(const ProfilePath &p)
{
    QStringList ids;
    for (const ProfileManhole &m : p.manholes)
        ids << m.id;
    return ids;
}

} // namespace

// Lengths from the sources by hand: to E through A–C 100 + 80 = 180, through B–C 60 + 80 =
// 140, from D 150; so the longest path to the outlet F is A, C, E, F (230 m).
TEST(ProfileRoute, PathsThroughTheTree)
{
    const std::vector<ProfileRow> rows = SmallTree();
    struct Case {
        const char16_t *from, *to;
        QStringList ids;
        std::vector<double> stations;
    };
    const Case cases[] = {
        {u"", u"", {u"A"_s, u"C"_s, u"E"_s, u"F"_s}, {0, 100, 180, 230}},
        {u"", u"E", {u"A"_s, u"C"_s, u"E"_s}, {0, 100, 180}},
        {u"D", u"", {u"D"_s, u"E"_s, u"F"_s}, {0, 150, 200}},
        {u"B", u"E", {u"B"_s, u"C"_s, u"E"_s}, {0, 60, 140}},
    };
    for (const Case &c : cases) {
        const QString from = QString::fromUtf16(c.from), to = QString::fromUtf16(c.to);
        const ProfilePath p = ProfilePathOfRows(rows, from, to);
        EXPECT_EQ(IdsOf(p), c.ids) << from.toStdString() << "→" << to.toStdString();
        ASSERT_EQ(p.manholes.size(), c.stations.size());
        for (size_t k = 0; k < c.stations.size(); ++k)
            EXPECT_DOUBLE_EQ(p.manholes[k].station, c.stations[k]);
    }
    // At the join C the path's pipe arrives at 10.0 − 1.0 = 9.000 and leaves at 8.900.
    const ProfilePath p = ProfilePathOfRows(rows);
    EXPECT_EQ(p.manholes[1].invertIn, 9.0);
    EXPECT_EQ(p.manholes[1].invertOut, 8.9);
    EXPECT_EQ(p.manholes[0].invertIn, std::nullopt);
    EXPECT_DOUBLE_EQ(p.manholes[3].ground, 7.9 - 0.5 + 2);
    EXPECT_EQ(p.segments[1].invertStart, 8.9);
}

TEST(ProfileRoute, RefusedPaths)
{
    std::vector<ProfileRow> loop = SmallTree();
    loop[4].endManhole = u"A"_s;
    struct Case {
        std::vector<ProfileRow> rows;
        QString from, to;
        const char16_t *message;
    };
    const Case cases[] = {
        {SmallTree(), u"X"_s, {}, u"管线中没有检查井“X”"},
        {SmallTree(), {}, u"X"_s, u"管线中没有检查井“X”"},
        {SmallTree(), u"D"_s, u"C"_s, u"检查井“C”不在检查井“D”的下游"},
        {SmallTree(), u"C"_s, u"C"_s, u"纵断面图至少需要一个管段和它两端的检查井"},
        {SmallTree(), {}, u"A"_s, u"纵断面图至少需要一个管段和它两端的检查井"},
        {loop, {}, {}, u"管线的检查井连成了环，无法绘制纵断面图"},
        {{}, {}, {}, u"管线中没有管段，无法绘制纵断面图"},
    };
    for (const Case &c : cases) {
        try {
            ProfilePathOfRows(c.rows, c.from, c.to);
            ADD_FAILURE() << "drawn: " << QString::fromUtf16(c.message).toStdString();
        } catch (const Error &e) {
            EXPECT_EQ(e.message(), QString::fromUtf16(c.message));
        }
    }
}
