// Golden cases: whole calculations whose expected numbers were worked out by hand (with a
// pocket calculator, from the published formulas), not taken from the program. They run
// through pluvenor-cli, so they hold whatever the inside of the program looks like, and a
// change of any rule of the calculation (flow time, fill ratio, rounding, intensity) makes
// one of them fail.
//
// Common data:
//   Tianjin zone I (DB/T 29-236-2016): q = 2141(1 + 0.7562 lgP) / (t + 9.6093)^0.6893, L/s·ha.
//   Manning, full pipe:    v = (D/4)^(2/3) · (I/1000)^(1/2) / n,   Q = π D²/4 · v.
//   Manning, part-full:    g = 1 − 2·fill, α = arccos g, A = D²(2α − 2g·√(1−g²))/8, P = D·α.
//   Open ditch:            A = (b + m h) h, χ = b + 2h√(1+m²), v = R^(2/3) I^(1/2) / n;
//                          the depth is the first whole millimetre that carries the flow.
//   Catalogue (calculation inner diameters, mm):
//     HDPE双壁波纹管 n 0.010: DN200 195, 225 220, 250 245, 300 294, 400 392, 500 490, 600 588, 800 785
//     PVC-U排水管 n 0.009:   dn110 103.6, 125 118.6, 160 152.0, 200 190.2, 250 237.6, 315 299.6
//     焊接钢管 n 0.012:       DN100 106.3, 125 131.7, 150 159.3 (nominal diameters with --no-by-inner)
//   Roof risers (GB 50015-2019 table 5.2.24 as shipped): plastic dn160×4.7 34.7 L/s,
//     dn250×7.3 114.1 L/s; steel D133×4 17.1 L/s.
#include "support/Files.h"
#include "support/Run.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

using CliResult = pluvenor::test::CliRun;
using pluvenor::test::cli;

// The network data file (version 1.10) of five segments as the row dialog enters them:
// two HDPE pipes (the second with 20 L/s of additional flow), a rectangular ditch 0.6 m wide,
// a trapezoidal ditch 0.5 m wide with side slope 1.5, and a third pipe at 2.5 ‰. Columns 14
// and 15 are given for the repeat calculation and empty for the initial one.
QByteArray lineFile(const QStringList &col14, const QStringList &col15)
{
    const QStringList lines = {
        u"室外详细计算文件，版本号1.10，"_s,
        u"管段编号,1-2,2-3,3-4,4-5,5-6"_s,
        u"管段长度m,50.00,40.00,60.00,45.00,55.00"_s,
        u"本段面积ha,0.3000,0.2500,0.4000,0.2000,0.3500"_s,
        u"转输面积ha,,,,,"_s,
        u"重现期Y,3.0,3.0,3.0,3.0,3.0"_s,
        u"汇流时间min,,,,,"_s,
        u"管内时间min,,,,,"_s,
        u"暴雨强度L/s.ha,,,,,"_s,
        u"径流系数,0.650,0.700,0.600,0.650,0.650"_s,
        u"平均径流系数,,,,,"_s,
        u"单位流量L/s.ha,,,,,"_s,
        u"附加流量L/s,0.00,20.00,0.00,0.00,0.00"_s,
        u"设计流量L/s,,,,,"_s,
        u"管(沟)材质,HDPE双壁波纹管,HDPE双壁波纹管,\"矩形明沟 n=0.013\",\"梯形明沟 n=0.015 m=1.5\",HDPE双壁波纹管"_s,
        u"管径|沟底宽(m),"_s + col14.join(u','),
        u"内径mm|沟W×H(m),"_s + col15.join(u','),
        u"坡度‰,3.0,3.0,2.0,2.0,2.5"_s,
        u"流速m/s,,,,,"_s,
        u"排水能力L/s,,,,,"_s,
        u"管道坡降m,,,,,"_s,
    };
    return "\xEF\xBB\xBF" + lines.join(u"\r\n"_s).toUtf8() + "\r\n";
}

// Columns 3, 5, 6, 7, 9, 10, 12, 14, 15, 17, 18, 19 of one segment as the table shows them.
struct Expected {
    const char *transfer, *conc, *flowTime, *q, *avgPsi, *unitFlow, *design, *size, *inner, *velocity, *capacity, *fall;
};

// Ditch depths are compared as numbers: the depth is a whole number of millimetres, and
// its text must read back as exactly that.
void expectCell(const QString &actual, const char *expected, int row, int col)
{
    const QString want = QString::fromUtf8(expected);
    if (want.contains(u'×') && actual.contains(u'×')) {
        const QStringList a = actual.split(u'×'), w = want.split(u'×');
        ASSERT_EQ(a.size(), 2) << actual.toStdString();
        EXPECT_EQ(a[0], w[0]) << "row " << row << " col " << col;
        bool ok = false;
        const double depth = a[1].toDouble(&ok);
        EXPECT_TRUE(ok) << actual.toStdString();
        EXPECT_NEAR(depth, w[1].toDouble(), 1e-9) << "row " << row << " col " << col;
        return;
    }
    EXPECT_EQ(actual, want) << "row " << row << " col " << col;
}

bool SeverityOrPassed(const QString &text)
{
    return text == u"通过"_s || text == u"警告"_s || text == u"错误"_s;
}

void checkTable(const CliResult &r, const std::vector<Expected> &rows, const char *totalLength, const char *totalArea)
{
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), int(rows.size()) + 3) << r.out.toStdString();
    for (size_t i = 0; i < rows.size(); ++i) {
        const QStringList c = lines[int(i) + 1].trimmed().split(u'\t');
        // The table's 20 columns, then the 校核 result of the calculation.
        ASSERT_EQ(c.size(), 21) << lines[int(i) + 1].toStdString();
        EXPECT_TRUE(SeverityOrPassed(c[20])) << lines[int(i) + 1].toStdString();
        const Expected &e = rows[i];
        const std::pair<int, const char *> cells[]
            = {{3, e.transfer}, {5, e.conc},  {6, e.flowTime}, {7, e.q},         {9, e.avgPsi},    {10, e.unitFlow},
               {12, e.design},  {14, e.size}, {15, e.inner},   {17, e.velocity}, {18, e.capacity}, {19, e.fall}};
        for (const auto &[col, want] : cells)
            expectCell(c[col], want, int(i) + 1, col);
    }
    EXPECT_EQ(lines[int(rows.size()) + 1].split(u'\t').value(1), QString::fromUtf8(totalLength));
    EXPECT_EQ(lines[int(rows.size()) + 2].split(u'\t').value(1), QString::fromUtf8(totalArea));
}

class GoldenLine : public ::testing::Test {
protected:
    CliResult calc(const QByteArray &file, const QStringList &extra)
    {
        const QString path = dir.filePath(u"线.txt"_s);
        pluvenor::test::writeFile(path, file);
        return cli(QStringList{u"network"_s, u"calc"_s, path, u"--province"_s, u"天津"_s, u"--city"_s, u"天津"_s,
                               u"--t1"_s, u"10"_s, u"--default-slope"_s, u"3.0"_s, u"--by-inner"_s}
                   + extra);
    }
    QTemporaryDir dir;
};

// 初算. Hand calculation, row by row (t from the texts of the row above, every value
// rounded as the table writes it before the next row reads it):
// 1-2: t = 10.000; lg3 = 0.477121, 1 + 0.7562·lg3 = 1.360799; 19.6093^0.6893 = 7.778469;
//      q = 2141·1.360799/7.778469 = 374.556; ψavg = 0.650; Q = 0.650·374.556·0.30 = 73.04 L/s.
//      DN300 (294): v = 0.0735^(2/3)·√0.003/0.010 = 0.9611, Q = 65.24 L/s < 73.04;
//      DN400 (392): R = 0.098, v = 0.212561·0.0547723/0.010 = 1.1642 m/s,
//      Q = 0.120687·1.1642 = 140.510 L/s. t2 = 50/1.1642/60 = 0.716 min. Fall 3·50/1000 = 0.150.
// 2-3: Ft = 0.3000; t = 10.716; q = 365.41; ψavg = (0.70·0.25 + 0.65·0.30)/0.55 = 0.673;
//      rain flow 0.673·365.410·0.55 = 135.26, + 20 L/s = 155.26 L/s; DN400 carries 140.51 only,
//      DN500 (490): v = 1.3510 m/s, Q = 254.761 L/s; t2 = 40/1.3510/60 = 0.493.
// 3-4: Ft = 0.5500 (the 20 L/s of 2-3 stay there); t = 11.209; q = 359.42;
//      ψavg = (0.60·0.40 + 0.673·0.55)/0.95 = 0.642; Q = 0.642·359.423·0.95 = 219.21 L/s.
//      Ditch 0.6 m, n 0.013, I 0.002: h = 0.357 m: A = 0.2142, χ = 1.314, R = 0.16301,
//      v = 1.0266 m/s, Q = 219.891 L/s (h = 0.356 m carries 219.09 L/s, too little).
//      t2 = 60/1.0266/60 = 0.974.
// 4-5: Ft = 0.9500; t = 12.183; q = 348.27; ψavg = (0.65·0.20 + 0.642·0.95)/1.15 = 0.643;
//      Q = 0.643·348.272·1.15 = 257.53 L/s. Trapezoid 0.5 m, m 1.5, n 0.015, I 0.002:
//      h = 0.293 m: A = (0.5 + 0.4395)·0.293 = 0.27526, χ = 0.5 + 2·0.293·1.802776 = 1.55643,
//      v = 0.9394 m/s, Q = 258.590 L/s. t2 = 45/0.9394/60 = 0.798.
// 5-6: Ft = 1.1500; t = 12.981; q = 339.74; ψavg = 0.645; Q = 0.645·339.744·1.5 = 328.70 L/s.
//      I = 2.5 ‰: DN500 carries 232.56 L/s, DN600 (588): v = 1.3927 m/s, Q = 378.175 L/s;
//      t2 = 0.658; fall 2.5·55/1000 = 0.1375 → 0.138 (half up).
// Totals: 250.00 m, 1.5000 ha.
TEST_F(GoldenLine, InitialCalculationOfPipesAndBothDitches)
{
    const QStringList empty = {QString(), QString(), u"0.6"_s, u"0.5"_s, QString()};
    checkTable(calc(lineFile(empty, QStringList(5, QString())), {}),
               {
                   {"0.0000", "10.000", "0.716", "374.56", "0.650", "243.46", "73.04", "DN400", "392", "1.16",
                    "140.510", "0.150"},
                   {"0.3000", "10.716", "0.493", "365.41", "0.673", "245.92", "155.26", "DN500", "490", "1.35",
                    "254.761", "0.120"},
                   {"0.5500", "11.209", "0.974", "359.42", "0.642", "230.75", "219.21", "0.6", "0.6×0.357", "1.03",
                    "219.891", "0.120"},
                   {"0.9500", "12.183", "0.798", "348.27", "0.643", "223.94", "257.53", "0.5", "0.5×0.293", "0.94",
                    "258.590", "0.090"},
                   {"1.1500", "12.981", "0.658", "339.74", "0.645", "219.14", "328.70", "DN600", "588", "1.39",
                    "378.175", "0.138"},
               },
               "250.00", "1.5000");
}

// 复算 keeps the sizes the engineer chose: DN500, DN600, ditch depths 0.40 and 0.45 m, DN800.
// 1-2: q as above (t = 10.000); DN500 at 3 ‰: v = 1.3510, Q = 254.761; t2 = 50/1.3510/60 = 0.617.
// 2-3: t = 10.617; q = 2141·1.360799/20.2263^0.6893 = 366.64; Q = 0.673·366.642·0.55 + 20 = 155.71;
//      DN600 (588) at 3 ‰: R = 0.147, v = 1.5256, Q = 414.270; t2 = 0.437.
// 3-4: t = 11.054; q = 361.28; Q = 0.642·361.280·0.95 = 220.34; ditch 0.6 × 0.40:
//      A = 0.24, χ = 1.40, R = 0.171429, v = 1.0616, Q = 254.784; t2 = 0.942.
// 4-5: t = 11.996; q = 350.35; Q = 259.06; trapezoid h = 0.45: A = (0.5 + 0.675)·0.45 = 0.52875,
//      χ = 0.5 + 0.9·1.802776 = 2.12250, v = 1.1804, Q = 624.132; t2 = 0.635.
// 5-6: t = 12.631; q = 343.42; Q = 0.645·343.421·1.5 = 332.26; DN800 (785) at 2.5 ‰:
//      v = 1.6885, Q = 817.220; t2 = 0.543.
TEST_F(GoldenLine, RepeatCalculationKeepsTheChosenSizes)
{
    const QStringList sizes = {u"DN500"_s, u"DN600"_s, u"0.6"_s, u"0.5"_s, u"DN800"_s};
    const QStringList inner = {u"490"_s, u"588"_s, u"0.6×0.4"_s, u"0.5×0.45"_s, u"785"_s};
    checkTable(calc(lineFile(sizes, inner), {u"--repeat"_s}),
               {
                   {"0.0000", "10.000", "0.617", "374.56", "0.650", "243.46", "73.04", "DN500", "490", "1.35",
                    "254.761", "0.150"},
                   {"0.3000", "10.617", "0.437", "366.64", "0.673", "246.75", "155.71", "DN600", "588", "1.53",
                    "414.270", "0.120"},
                   {"0.5500", "11.054", "0.942", "361.28", "0.642", "231.94", "220.34", "0.6", "0.6×0.4", "1.06",
                    "254.784", "0.120"},
                   {"0.9500", "11.996", "0.635", "350.35", "0.643", "225.27", "259.06", "0.5", "0.5×0.45", "1.18",
                    "624.132", "0.090"},
                   {"1.1500", "12.631", "0.543", "343.42", "0.645", "221.51", "332.26", "DN800", "785", "1.69",
                    "817.220", "0.138"},
               },
               "250.00", "1.5000");
}

// The line after a section heading of the report, with runs of blanks folded to one.
std::optional<QString> sectionLine(const QString &report, const QString &heading)
{
    const QStringList lines = report.split(u'\n');
    for (int i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].trimmed() == heading)
            return lines[i + 1].simplified();
    return std::nullopt;
}

struct ReportCase {
    const char *name;
    QStringList args;
    const char *flowLine;                                        // "= k*ψ*q3*F/10000 = Q(L/s)"
    std::vector<std::pair<const char *, const char *>> sections; // heading → its result line
};

// Modes 1–3, every option given. P = 5, t = 5: q = 2141·1.528561/14.6093^0.6893
// = 2141·1.528561/6.350078 = 515.372 L/s·ha.
TEST(GoldenReport, RoofAndEstimateSizing)
{
    const QStringList common = {u"--province"_s, u"天津"_s, u"--city"_s, u"天津"_s};
    const std::vector<ReportCase> cases = {
        // Q = 1·1·515.372·500/10000 = 25.77 L/s. Riser: first plastic capacity ≥ 25.77 is
        // 34.7 (dn160×4.7). Outlet full at 10 ‰: dn160 (152.0) carries 22.79 L/s, too little;
        // dn200 (190.2): R = 0.04755, v = 0.13124·0.1/0.009 = 1.458 m/s, A = 0.028413 m²,
        // Q = 41.44 L/s.
        {"mode 1, PVC-U, by inner diameter",
         {u"--mode"_s, u"1"_s, u"--P"_s, u"5"_s, u"--t"_s, u"5"_s, u"--psi"_s, u"1"_s, u"--k"_s, u"1"_s, u"--F"_s,
          u"500"_s, u"--slope"_s, u"10"_s, u"--material"_s, u"PVC-U排水管"_s},
         "= 1*1*515.372*500/10000 = 25.77(L/s)",
         {{"[立管计算]", "最小管径 = dn160×4.7 排水能力 = 34.7(L/s)"},
          {"[排出管计算(充满度1.0)]", "最小管径 = dn200 排水能力 = 41.44(L/s) 流速 = 1.46(m/s)"}}},
        // Q = 1.5·1·515.372·1000/10000 = 77.31 L/s. Suspended pipe at fill 0.8, 5 ‰:
        // dn250 (237.6) carries 51.84 L/s; dn315 (299.6): g = −0.6, α = 2.214297,
        // A = 0.060460 m², P = 0.663404 m, R = 0.091136, v = 0.20247·0.070711/0.009 = 1.59 m/s,
        // Q = 96.20 L/s. Riser: 114.1 (dn250×7.3). Outlet full at 10 ‰: dn250 carries
        // 75.00 L/s < 77.31; dn315: v = 1.974 m/s, Q = 139.18 L/s.
        {"mode 2, suspended pipe at fill 0.8",
         {u"--mode"_s, u"2"_s, u"--P"_s, u"5"_s, u"--t"_s, u"5"_s, u"--psi"_s, u"1"_s, u"--k"_s, u"1.5"_s, u"--F"_s,
          u"1000"_s, u"--slope"_s, u"10"_s, u"--suspended-slope"_s, u"5"_s, u"--material"_s, u"PVC-U排水管"_s},
         "= 1.5*1*515.372*1000/10000 = 77.31(L/s)",
         {{"[悬吊管计算(充满度0.8)]", "最小管径 = dn315 排水能力 = 96.2(L/s) 流速 = 1.59(m/s)"},
          {"[立管计算]", "最小管径 = dn250×7.3 排水能力 = 114.1(L/s)"},
          {"[排出管计算(充满度1.0)]", "最小管径 = dn315 排水能力 = 139.18(L/s) 流速 = 1.97(m/s)"}}},
        // Q = 0.9·515.372·300/10000 = 13.92 L/s; riser 17.1 (D133×4). Outlet by the nominal
        // diameter: DN125 (125 mm) at 10 ‰: v = 0.8268, Q = 10.15 L/s; DN150: R = 0.0375,
        // v = 0.11206·0.1/0.012 = 0.934 m/s, A = 0.017671 m², Q = 16.50 L/s.
        {"mode 1, steel by nominal diameter",
         {u"--mode"_s, u"1"_s, u"--P"_s, u"5"_s, u"--t"_s, u"5"_s, u"--psi"_s, u"0.9"_s, u"--k"_s, u"1"_s, u"--F"_s,
          u"300"_s, u"--slope"_s, u"10"_s, u"--material"_s, u"焊接钢管"_s, u"--no-by-inner"_s},
         "= 1*0.9*515.372*300/10000 = 13.92(L/s)",
         {{"[立管计算]", "最小管径 = D133×4 排水能力 = 17.1(L/s)"},
          {"[排出管计算(充满度1.0)]", "最小管径 = DN150 排水能力 = 16.5(L/s) 流速 = 0.93(m/s)"}}},
        // P = 3, t = 20: q = 2141·1.360799/29.6093^0.6893 = 281.939; Q = 0.65·281.939·0.5
        // = 91.63 L/s. HDPE full at 5 ‰: DN300 (294) carries 84.23 L/s; DN400 (392):
        // v = 0.212561·0.070711/0.010 = 1.503 m/s, Q = 181.40 L/s.
        {"mode 3, HDPE pipe",
         {u"--mode"_s, u"3"_s, u"--P"_s, u"3"_s, u"--t"_s, u"20"_s, u"--psi"_s, u"0.65"_s, u"--F"_s, u"5000"_s,
          u"--slope"_s, u"5"_s, u"--material"_s, u"HDPE双壁波纹管"_s},
         "= 1*0.65*281.939*5000/10000 = 91.63(L/s)",
         {{"[管道计算(充满度1.0)]", "最小管径 = DN400 排水能力 = 181.4(L/s) 流速 = 1.5(m/s)"}}},
        // Rectangular ditch 0.4 m, n 0.013, 5 ‰: h = 0.197 m: A = 0.0788, χ = 0.794,
        // R = 0.099244, v = 0.21434·0.070711/0.013 = 1.166 m/s, Q = 91.88 L/s
        // (0.196 m: 91.25 L/s < 91.63).
        {"mode 3, rectangular ditch",
         {u"--mode"_s, u"3"_s, u"--P"_s, u"3"_s, u"--t"_s, u"20"_s, u"--psi"_s, u"0.65"_s, u"--F"_s, u"5000"_s,
          u"--slope"_s, u"5"_s, u"--material"_s, u"矩形明沟"_s, u"--ditch-width"_s, u"0.4"_s, u"--roughness"_s,
          u"0.013"_s},
         "= 1*0.65*281.939*5000/10000 = 91.63(L/s)",
         {{"[明沟计算]", "明沟水深 = 0.197(m) 排水能力 = 91.88(L/s)"}}},
        // Trapezoid 0.4 m, m 1.5: h = 0.137 m: A = (0.4 + 0.2055)·0.137 = 0.082954,
        // χ = 0.4 + 0.274·1.802776 = 0.893961, R = 0.092793, v = 1.11 m/s, Q = 92.48 L/s.
        {"mode 3, trapezoidal ditch",
         {u"--mode"_s,       u"3"_s,        u"--P"_s,           u"3"_s,    u"--t"_s,         u"20"_s,
          u"--psi"_s,        u"0.65"_s,     u"--F"_s,           u"5000"_s, u"--slope"_s,     u"5"_s,
          u"--material"_s,   u"梯形明沟"_s, u"--ditch-width"_s, u"0.4"_s,  u"--roughness"_s, u"0.013"_s,
          u"--side-slope"_s, u"1.5"_s},
         "= 1*0.65*281.939*5000/10000 = 91.63(L/s)",
         {{"[明沟计算]", "明沟水深 = 0.137(m) 排水能力 = 92.48(L/s)"}}},
    };
    for (const ReportCase &c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult r = cli(QStringList{u"report"_s} + c.args + common);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.flowLine))) << r.out.toStdString();
        for (const auto &[heading, line] : c.sections) {
            const std::optional<QString> got = sectionLine(r.out, QString::fromUtf8(heading));
            ASSERT_TRUE(got.has_value()) << heading << "\n" << r.out.toStdString();
#ifdef Q_OS_WIN
            // The blanks pad a column to the width the main window's font gives it, which
            // differs with the system's font (Microsoft YaHei on Windows): only the figures
            // and words are the same.
            EXPECT_EQ(QString(*got).remove(u' '), QString::fromUtf8(line).remove(u' ')) << heading;
#else
            EXPECT_EQ(*got, QString::fromUtf8(line)) << heading;
#endif
        }
    }
    // The ditch's velocity stands on the line after its depth.
    const CliResult rect = cli(QStringList{u"report"_s} + cases[4].args + common);
    EXPECT_TRUE(rect.out.contains(u"流速 = 1.17(m/s)"_s)) << rect.out.toStdString();
}

} // namespace
