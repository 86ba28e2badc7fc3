// Design storms: the Chicago storm against the published reference figures, the intensity
// table against hand calculations (a plain city and one with automatic choice, three units),
// the pictures, and the command line's refusals.
#include "calc/StormCalcModel.h"
#include "common/Error.h"
#include "common/ProgramPaths.h"
#include "storm/ChicagoStorm.h"
#include "storm/StormIntensity.h"
#include "storm/StormTable.h"
#include "support/FixtureDatabase.h"
#include "support/Recorders.h"
#include "support/Run.h"

#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;
using pluvenor::test::cli;
using pluvenor::test::CliRun;

namespace {

// The reference formula in mm/min: A1 17.969, C 1.24, b 18.415, n 0.785, at P = 3.
ChicagoFormula ReferenceFormula()
{
    return {17.969 * (1 + 1.24 * std::log10(3.0)), 18.415, 0.785};
}

const RainBlock &BlockAt(const ChicagoStorm &storm, double start)
{
    for (const RainBlock &b : storm.blocks)
        if (std::abs(b.start - start) < 1e-9)
            return b;
    throw std::runtime_error("no block there");
}

// Cells of a printed table: the row of duration t, the column of the k-th P (1-based).
double Cell(const QString &text, const QString &t, int k)
{
    for (const QString &line : test::lines(text))
        if (line.section(u'\t', 0, 0) == t)
            return line.section(u'\t', k, k).toDouble();
    ADD_FAILURE() << "no row " << t.toStdString();
    return 0;
}

// A program folder holding the reference formula as a user formula of 天津 (type 4386:
// i, mm/min, A1(1 + C·lg P)/(t + b)^n); returns its item number in the list.
QString AddReferenceFormula(const QTemporaryDir &dir)
{
    const CliRun add = cli({u"--program-dir"_s, dir.path(), u"user-formula"_s, u"add"_s, u"天津"_s, u"天津"_s,
                            u"4386"_s, u"17.969"_s, u"1.24"_s, u"18.415"_s, u"0.785"_s});
    EXPECT_EQ(add.code, 0) << add.err.toStdString();
    const CliRun list = cli({u"--program-dir"_s, dir.path(), u"formulas"_s, u"天津"_s, u"天津"_s});
    const QStringList items = test::lines(list.out);
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items[i].contains(u"17.969"_s))
            return QString::number(i + 1);
    ADD_FAILURE() << "the user formula is not listed:\n" << list.out.toStdString();
    return u"1"_s;
}

} // namespace

TEST(ChicagoStormTest, ReferenceStormOf180Minutes)
{
    const ChicagoFormula f = ReferenceFormula();
    const ChicagoStorm storm = MakeChicagoStorm(f, {180, 5, 0.43});
    ASSERT_EQ(storm.blocks.size(), 36u);
    EXPECT_NEAR(storm.totalMm, 80.9175, 5e-5);
    // The total is A·T/(T + b)^n exactly, not a sum of rounded blocks.
    EXPECT_NEAR(storm.totalMm, f.A * 180 / std::pow(180 + 18.415, 0.785), 1e-9);
    // The peak (r·T = 77.4 min) lies in the block 75–80.
    const RainBlock &peak = BlockAt(storm, 75);
    EXPECT_NEAR(peak.intensityMmH, 144.167, 5e-4);
    EXPECT_NEAR(peak.intensityMmH / 60 * 5, 12.0139, 5e-5);
    for (const RainBlock &b : storm.blocks)
        EXPECT_LE(b.intensityMmH, peak.intensityMmH);
    EXPECT_NEAR(BlockAt(storm, 55).cumulativeMm, 14.4948, 5e-5);
    EXPECT_NEAR(peak.cumulativeMm, 41.1439, 5e-5);
    EXPECT_NEAR(BlockAt(storm, 115).cumulativeMm, 69.4651, 5e-5);
    EXPECT_DOUBLE_EQ(storm.blocks.back().cumulativeMm, storm.totalMm);
}

TEST(ChicagoStormTest, ReferenceStormOf120MinutesWithCentralPeak)
{
    const ChicagoStorm storm = MakeChicagoStorm(ReferenceFormula(), {120, 10, 0.5});
    ASSERT_EQ(storm.blocks.size(), 12u);
    EXPECT_NEAR(storm.totalMm, 71.568, 5e-4);
    EXPECT_NEAR(BlockAt(storm, 50).intensityMmH, 97.878, 5e-4);
    EXPECT_NEAR(BlockAt(storm, 60).intensityMmH, 97.878, 5e-4);
    // A central peak makes the storm symmetric.
    for (size_t k = 0; k < 6; ++k)
        EXPECT_NEAR(storm.blocks[k].intensityMmH, storm.blocks[11 - k].intensityMmH, 1e-9);
}

TEST(ChicagoStormTest, FormulaOfAnotherFormOrNegativeBIsRefused)
{
    StormIntensityPoint point;
    point.computed = true;
    point.iMin = 1;
    point.formula = TFormulaObject{};
    point.formula->a1 = u"@"_s;
    point.formula->Formula_Type = 0x1122;
    point.formulaText = u"i=100*T (mm/min)"_s;
    EXPECT_THROW(ChicagoFormulaOf(point, 60), Error);
    point.tabulated = true;
    point.formula.reset();
    EXPECT_THROW(ChicagoFormulaOf(point, 60), Error);
    EXPECT_THROW(MakeChicagoStorm({10, -2, 0.7}, {60, 5, 0.4}), Error);
    EXPECT_THROW(MakeChicagoStorm({10, 2, 0.7}, {60, 0, 0.4}), Error);
    EXPECT_THROW(MakeChicagoStorm({10, 2, 0.7}, {60, 5, 1}), Error);
    // b = 0 is a formula of the form all the same: the peak's own instant has no depth.
    EXPECT_NEAR(MakeChicagoStorm({10, 0, 0.7}, {60, 5, 0.4}).totalMm, 10 * 60 / std::pow(60.0, 0.7), 1e-9);
}

TEST(ChicagoStormTest, BoxesAreCheckedInOrder)
{
    struct Case {
        ChicagoBoxTexts boxes;
        QString error;
    } cases[] = {
        {{u"3"_s, u"180"_s, u"5"_s, u"0.43"_s}, QString()},
        {{u"3"_s, u"1"_s, u"0.5"_s, u"0.5"_s}, QString()},
        {{u"3"_s, u"2880"_s, u"0.1"_s, u"0.99"_s}, QString()},
        {{u"3"_s, u"180"_s, u"0.1"_s, u"0.43"_s}, QString()},
        {{u"0"_s, u"180"_s, u"5"_s, u"0.43"_s}, u"出错：[重现期P]数值有误，请检查！"_s},
        {{u"3"_s, u"abc"_s, u"5"_s, u"0.43"_s}, u"出错：[降雨历时T]数值有误，请检查！"_s},
        {{u"3"_s, u"-180"_s, u"5"_s, u"0.43"_s}, u"出错：[降雨历时T]数值有误，请检查！"_s},
        {{u"3"_s, u"0.5"_s, u"0.5"_s, u"0.43"_s}, u"出错：[降雨历时T]应在1～2880分钟之间，请检查！"_s},
        {{u"3"_s, u"2881"_s, u"1"_s, u"0.43"_s}, u"出错：[降雨历时T]应在1～2880分钟之间，请检查！"_s},
        {{u"3"_s, u"180"_s, u"7"_s, u"0.43"_s}, u"出错：[时间步长Δt]应能整除降雨历时T，请检查！"_s},
        {{u"3"_s, u"180"_s, u"360"_s, u"0.43"_s}, u"出错：[时间步长Δt]应能整除降雨历时T，请检查！"_s},
        {{u"3"_s, u"180"_s, u"0"_s, u"0.43"_s}, u"出错：[时间步长Δt]数值有误，请检查！"_s},
        {{u"3"_s, u"2880"_s, u"0.05"_s, u"0.43"_s}, u"出错：[时间步长Δt]过小，降雨历时最多分为28800段，请检查！"_s},
        {{u"3"_s, u"180"_s, u"5"_s, u"1"_s}, u"出错：[雨峰系数r]应大于0且小于1，请检查！"_s},
        {{u"3"_s, u"180"_s, u"5"_s, u"0"_s}, u"出错：[雨峰系数r]应大于0且小于1，请检查！"_s},
        {{u"3"_s, u"180"_s, u"5"_s, u"4e-1"_s}, u"出错：[雨峰系数r]数值有误，请检查！"_s},
    };
    for (const Case &c : cases) {
        double P = 0;
        ChicagoInputs inputs;
        EXPECT_EQ(ReadChicagoBoxes(c.boxes, P, inputs), c.error)
            << c.boxes.duration.toStdString() << " " << c.boxes.step.toStdString() << " " << c.boxes.peak.toStdString();
    }
}

TEST(StormCli, ChicagoOfAUserFormulaInMillimetresPerMinute)
{
    QTemporaryDir dir;
    const QString item = AddReferenceFormula(dir);
    const CliRun r
        = cli({u"--program-dir"_s, dir.path(), u"storm"_s, u"chicago"_s, u"天津"_s, u"天津"_s, u"--formula"_s, item,
               u"--P"_s, u"3"_s, u"--duration"_s, u"180"_s, u"--step"_s, u"5"_s, u"--peak"_s, u"0.43"_s});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = test::lines(r.out);
    ASSERT_EQ(lines.size(), 37);
    EXPECT_EQ(lines[0].section(u'\t', 0, 0), u"0"_s);
    EXPECT_EQ(lines[15], u"75\t144.167\t41.144"_s);
    EXPECT_EQ(lines[11].section(u'\t', 2), u"14.495"_s);
    EXPECT_EQ(lines[36], u"总雨量mm\t80.918"_s);

    // The CSV file: the same numbers under a heading, for a spreadsheet.
    const QString csv = dir.filePath(u"雨型.csv"_s);
    const CliRun w
        = cli({u"--program-dir"_s, dir.path(), u"storm"_s, u"chicago"_s, u"天津"_s, u"天津"_s, u"--formula"_s, item,
               u"--P"_s, u"3"_s, u"--duration"_s, u"120"_s, u"--step"_s, u"10"_s, u"--peak"_s, u"0.5"_s, u"-o"_s, csv});
    ASSERT_EQ(w.code, 0) << w.err.toStdString();
    EXPECT_TRUE(w.out.isEmpty());
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(f.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 14);
    EXPECT_EQ(rows[6].section(u',', 0, 1), u"50,97.878"_s);
    EXPECT_EQ(rows[7].section(u',', 0, 1), u"60,97.878"_s);
    EXPECT_EQ(rows[13], u"总雨量mm,71.568"_s);
}

TEST(StormCli, ChicagoOfAQFormulaConvertsWithTheProgramsFactor)
{
    // 天津's first formula q = 2141(1 + 0.7562 lg P)/(t + 9.6093)^0.6893 (L/s·ha);
    // 1 L/s·ha = 0.006 mm/min, so A = 0.006·2141(1 + 0.7562 lg 3) and the total is A·T/(T + b)^n.
    const double A = 0.006 * 2141 * (1 + 0.7562 * std::log10(3.0));
    const double total = A * 120 / std::pow(120 + 9.6093, 0.6893);
    const CliRun r = cli({u"storm"_s, u"chicago"_s, u"天津"_s, u"天津"_s, u"--formula"_s, u"1"_s, u"--P"_s, u"3"_s,
                          u"--duration"_s, u"120"_s, u"--step"_s, u"5"_s, u"--peak"_s, u"0.4"_s});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = test::lines(r.out);
    ASSERT_EQ(lines.size(), 25);
    EXPECT_NEAR(lines.last().section(u'\t', 1).toDouble(), total, 0.0005);
}

TEST(StormCli, TableOfAPlainCityInThreeUnits)
{
    // q = 2141(1 + 0.7562 lg P)/(t + 9.6093)^0.6893 L/s·ha; i = q·0.006 mm/min = q·0.36 mm/h.
    const auto q
        = [](double P, double t) { return 2141 * (1 + 0.7562 * std::log10(P)) / std::pow(t + 9.6093, 0.6893); };
    struct Case {
        QString unit;
        double factor, tolerance;
    } cases[] = {{u"L/s.ha"_s, 1, 0.005}, {u"mm/min"_s, 0.006, 0.0005}, {u"mm/h"_s, 0.36, 0.05}};
    for (const Case &c : cases) {
        const CliRun r = cli({u"storm"_s, u"table"_s, u"天津"_s, u"天津"_s, u"--formula"_s, u"1"_s, u"--P"_s, u"2,5"_s,
                              u"--t"_s, u"5,60"_s, u"--unit"_s, c.unit});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QStringList lines = test::lines(r.out);
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[0], u"历时min\t2\t5"_s);
        EXPECT_NEAR(Cell(r.out, u"5"_s, 1), q(2, 5) * c.factor, c.tolerance) << c.unit.toStdString();
        EXPECT_NEAR(Cell(r.out, u"5"_s, 2), q(5, 5) * c.factor, c.tolerance) << c.unit.toStdString();
        EXPECT_NEAR(Cell(r.out, u"60"_s, 1), q(2, 60) * c.factor, c.tolerance) << c.unit.toStdString();
        EXPECT_NEAR(Cell(r.out, u"60"_s, 2), q(5, 60) * c.factor, c.tolerance) << c.unit.toStdString();
        const int decimals = c.unit == u"L/s.ha"_s ? 2 : c.unit == u"mm/min"_s ? 3 : 1;
        EXPECT_EQ(lines[1].section(u'\t', 1, 1).section(u'.', 1).size(), decimals) << lines[1].toStdString();
    }
    const CliRun defaults = cli({u"storm"_s, u"table"_s, u"天津"_s, u"天津"_s});
    ASSERT_EQ(defaults.code, 0) << defaults.err.toStdString();
    EXPECT_EQ(test::lines(defaults.out).size(), 12);
    EXPECT_EQ(test::lines(defaults.out)[0], u"历时min\t2\t3\t5\t10\t20\t50\t100"_s);
}

TEST(StormCli, TableOfAnAutomaticChoiceCityPicksPerReturnPeriod)
{
    // 广州中心城区 holds one formula per P and duration: P = 3 is its own formula, q = 12682.648/(t + 28.369)^0.93;
    // P = 4 lies between P = 3 and P = 5 (14788.685, 31.311, 0.928) and is interpolated halfway:
    // a1 = 13735.6665, b = 29.84, n = 0.929.
    const CliRun r
        = cli({u"storm"_s, u"table"_s, u"广东"_s, u"广州中心城区"_s, u"--P"_s, u"3,4"_s, u"--t"_s, u"10,120"_s});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_NEAR(Cell(r.out, u"10"_s, 1), 12682.648 / std::pow(10 + 28.369, 0.93), 0.005);
    EXPECT_NEAR(Cell(r.out, u"120"_s, 1), 12682.648 / std::pow(120 + 28.369, 0.93), 0.005);
    EXPECT_NEAR(Cell(r.out, u"10"_s, 2), 13735.6665 / std::pow(10 + 29.84, 0.929), 0.005);
    EXPECT_NEAR(Cell(r.out, u"120"_s, 2), 13735.6665 / std::pow(120 + 29.84, 0.929), 0.005);
}

// Its long-duration formulas (180 < t ≤ 1440, table 5-1 of the report) are chosen by t in the
// same list: P = 3 is q = 7487.445/(t + 22.005)^0.829; P = 4 is interpolated halfway between
// the long P = 3 and P = 5 (9411.786, 25.362, 0.84) formulas: a1 = 8449.6155, b = 23.6835,
// n = 0.8345. At 180 min the short formulas still hold; beyond 1440 min none does.
TEST(StormCli, LongDurationsTakeTheLongFormulasOfTheSamePlace)
{
    const CliRun r = cli(
        {u"storm"_s, u"table"_s, u"广东"_s, u"广州中心城区"_s, u"--P"_s, u"3,4"_s, u"--t"_s, u"180,181,360,1440"_s});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_NEAR(Cell(r.out, u"180"_s, 1), 12682.648 / std::pow(180 + 28.369, 0.93), 0.005);
    EXPECT_NEAR(Cell(r.out, u"180"_s, 2), 13735.6665 / std::pow(180 + 29.84, 0.929), 0.005);
    for (const double t : {181.0, 360.0, 1440.0}) {
        const QString row = QString::number(t);
        EXPECT_NEAR(Cell(r.out, row, 1), 7487.445 / std::pow(t + 22.005, 0.829), 0.005) << t;
        EXPECT_NEAR(Cell(r.out, row, 2), 8449.6155 / std::pow(t + 23.6835, 0.8345), 0.005) << t;
    }
    const CliRun beyond
        = cli({u"storm"_s, u"table"_s, u"广东"_s, u"广州中心城区"_s, u"--P"_s, u"3"_s, u"--t"_s, u"2000"_s});
    EXPECT_NE(beyond.code, 0) << beyond.out.toStdString();
    EXPECT_FALSE(beyond.err.isEmpty());
}

// 广州番禺区（总公式） holds its short-duration 总公式 hidden (its figures await checking against
// the report), so only the long one, q = 3313.119(1 + 0.815 lg P)/(t + 17.736)^0.761 for
// 180 < t ≤ 1440 min, applies: the other durations read "-", said once for all of them. A table
// without any intensity is still printed, and exits 1.
TEST(StormCli, TableOfAMainFormulaZoneShowsDashesWhereNoFormulaApplies)
{
    const auto q
        = [](double P, double t) { return 3313.119 * (1 + 0.815 * std::log10(P)) / std::pow(t + 17.736, 0.761); };
    const CliRun r = cli(
        {u"storm"_s, u"table"_s, u"广东"_s, u"广州番禺区（总公式）"_s, u"--P"_s, u"2,5"_s, u"--t"_s, u"60,360,2000"_s});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = test::lines(r.out);
    ASSERT_EQ(lines.size(), 4) << r.out.toStdString();
    EXPECT_EQ(lines[1], u"60\t-\t-"_s);
    EXPECT_EQ(lines[3], u"2000\t-\t-"_s);
    EXPECT_NEAR(Cell(r.out, u"360"_s, 1), q(2, 360), 0.005);
    EXPECT_NEAR(Cell(r.out, u"360"_s, 2), q(5, 360), 0.005);
    EXPECT_EQ(test::lines(r.err), QStringList{u"没有适用于降雨历时t=60、2000分钟的暴雨强度公式"_s});

    const CliRun none = cli({u"storm"_s, u"table"_s, u"广东"_s, u"广州番禺区（总公式）"_s});
    EXPECT_EQ(none.code, 1);
    const QStringList rows = test::lines(none.out);
    ASSERT_EQ(rows.size(), 12) << none.out.toStdString();
    EXPECT_EQ(rows[1], u"5\t-\t-\t-\t-\t-\t-\t-"_s);
    EXPECT_EQ(
        test::lines(none.err),
        QStringList{u"出错：没有适用于降雨历时t=5、10、15、20、30、45、60、90、120、150、180分钟的暴雨强度公式"_s});
}

// 太原阳曲县: q = 5855.688(1 + 1.31 lg P)/(t + 20.141)^1.113. With n > 1 the depth A·t/(t + b)^n
// grows only up to t = b/(n − 1) = 20.141/0.113 = 178.24 min and falls after it, so a Chicago
// storm of 2880 min is refused for that reason, naming the longest duration 178.2 min.
TEST(StormCli, ChicagoOfAFormulaWhoseDepthFallsWithTheDurationSaysSo)
{
    const CliRun r = cli({u"storm"_s, u"chicago"_s, u"山西"_s, u"太原阳曲县"_s, u"--P"_s, u"3"_s, u"--duration"_s,
                          u"2880"_s, u"--step"_s, u"5"_s, u"--peak"_s, u"0.4"_s});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(u"n=1.113大于1"_s)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(u"请把降雨历时T减至178.2min以内"_s)) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(u"超出数值范围"_s)) << r.err.toStdString();
}

TEST(StormCli, PicturesInTheThreeFormats)
{
    QTemporaryDir dir;
    for (const QString &name : {u"曲线.png"_s, u"曲线.SVG"_s, u"曲线.pdf"_s}) {
        const QString path = dir.filePath(name);
        const CliRun r = cli({u"storm"_s, u"table"_s, u"天津"_s, u"天津"_s, u"--picture"_s, path});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = f.readAll();
        if (name.endsWith(u"png"_s)) {
            const QImage image = QImage::fromData(bytes, "PNG");
            EXPECT_GE(image.width(), 800);
            EXPECT_GE(image.height(), 600);
        } else if (name.endsWith(u"SVG"_s)) {
            EXPECT_TRUE(bytes.contains("<svg")) << bytes.left(200).toStdString();
            EXPECT_TRUE(bytes.trimmed().endsWith("</svg>"));
        } else {
            EXPECT_TRUE(bytes.startsWith("%PDF-"));
            EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));
        }
    }
    const QString hyetograph = dir.filePath(u"雨型.png"_s);
    const CliRun r = cli({u"storm"_s, u"chicago"_s, u"天津"_s, u"天津"_s, u"--P"_s, u"3"_s, u"--duration"_s, u"180"_s,
                          u"--step"_s, u"5"_s, u"--peak"_s, u"0.43"_s, u"--picture"_s, hyetograph});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_FALSE(QImage(hyetograph).isNull());
}

TEST(StormCli, ArgumentErrorsExitWithTheBoxText)
{
    const QStringList chicago = {u"storm"_s, u"chicago"_s, u"天津"_s, u"天津"_s};
    const QStringList good = {u"--P"_s, u"3"_s, u"--duration"_s, u"180"_s, u"--step"_s, u"5"_s};
    QStringList values;
    for (int k = 1; k <= 101; ++k)
        values << QString::number(k);
    const QString hundredAndOne = values.join(u',');
    struct Case {
        QStringList args;
        QString error; // the first line of standard error; empty: the usage
    } cases[] = {
        {chicago
             + QStringList{u"--P"_s, u"3"_s, u"--duration"_s, u"3000"_s, u"--step"_s, u"5"_s, u"--peak"_s, u"0.4"_s},
         u"出错：[降雨历时T]应在1～2880分钟之间，请检查！"_s},
        {chicago + QStringList{u"--P"_s, u"3"_s, u"--duration"_s, u"1e2"_s, u"--step"_s, u"5"_s, u"--peak"_s, u"0.4"_s},
         u"出错：[降雨历时T]数值有误，请检查！"_s},
        {chicago + QStringList{u"--P"_s, u"3"_s, u"--duration"_s, u"180"_s, u"--step"_s, u"7"_s, u"--peak"_s, u"0.4"_s},
         u"出错：[时间步长Δt]应能整除降雨历时T，请检查！"_s},
        {chicago + good + QStringList{u"--peak"_s, u"1"_s}, u"出错：[雨峰系数r]应大于0且小于1，请检查！"_s},
        {chicago + good + QStringList{u"--peak"_s, u"-0.5"_s}, u"出错：[雨峰系数r]数值有误，请检查！"_s},
        {chicago + good, QString()},
        {chicago + good + QStringList{u"--peak"_s, u"0.4"_s, u"--picture"_s, u"a.gif"_s},
         u"出错：图片文件应为.png、.svg或.pdf格式"_s},
        {{u"storm"_s, u"table"_s, u"天津"_s, u"天津"_s, u"--P"_s, u"2,x"_s}, u"出错：[重现期P]数值有误，请检查！"_s},
        {{u"storm"_s, u"table"_s, u"天津"_s, u"天津"_s, u"--t"_s, u"5,,10"_s},
         u"出错：[降雨历时t]数值有误，请检查！"_s},
        {{u"storm"_s, u"table"_s, u"天津"_s, u"天津"_s, u"--unit"_s, u"m3/s"_s},
         u"出错：单位应为L/s.ha、mm/min或mm/h"_s},
        // A list of the table takes at most 100 values (3000 × 3000 cells took minutes and gigabytes).
        {{u"storm"_s, u"table"_s, u"天津"_s, u"天津"_s, u"--t"_s, hundredAndOne},
         u"出错：[降雨历时t]最多100个数值，请检查！"_s},
        {{u"storm"_s, u"table"_s, u"天津"_s, u"天津"_s, u"--P"_s, hundredAndOne},
         u"出错：[重现期P]最多100个数值，请检查！"_s},
        {{u"storm"_s, u"hyeto"_s, u"天津"_s, u"天津"_s}, QString()},
        {{u"storm"_s, u"table"_s, u"天津"_s}, QString()},
        {{u"storm"_s, u"table"_s, u"天津"_s, u"没有的城市"_s}, u"出错：没有找到城市“没有的城市”"_s},
    };
    for (const Case &c : cases) {
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.code, 2) << c.args.join(u' ').toStdString();
        const QString first = test::lines(r.err).value(0);
        if (c.error.isEmpty())
            EXPECT_TRUE(first.startsWith(u"用法：pluvenor-cli storm"_s)) << first.toStdString();
        else
            EXPECT_EQ(first, c.error) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

// Cells without a formula are said once per set of return periods lacking one; a cell the
// calculation refused keeps its own message.
TEST(StormTableText, CellsWithoutAFormulaAreSaidOnce)
{
    StormTable table;
    table.P = {2, 50};
    table.t = {5, 10, 20, 30};
    auto cell = [](int kind) {
        StormIntensityPoint p;
        p.computed = kind == 0;
        p.noFormula = kind == 1;
        p.message = kind == 2 ? u"计算结果超出数值范围"_s : u"没有适用于…"_s;
        return p;
    };
    // t = 5 and 10: P = 50 lacks one; t = 20: both; t = 30: P = 2 refused by the calculation.
    for (int kind : {0, 1, 0, 1, 1, 1, 2, 0})
        table.cells.push_back(cell(kind));
    EXPECT_EQ(StormTableMessages(table),
              (QStringList{u"没有适用于重现期P=50年、降雨历时t=5、10分钟的暴雨强度公式"_s,
                           u"没有适用于降雨历时t=20分钟的暴雨强度公式"_s, u"计算结果超出数值范围"_s}));
    EXPECT_EQ(test::lines(StormTableText(table, IntensityUnit::Lsha))[3], u"20\t-\t-"_s);
}

// The largest table the lists allow: 100 durations, every one printed.
TEST(StormCli, TableOfAHundredDurations)
{
    QStringList values;
    for (int k = 1; k <= 100; ++k)
        values << QString::number(k);
    const CliRun r = cli({u"storm"_s, u"table"_s, u"天津"_s, u"天津"_s, u"--P"_s, u"3"_s, u"--t"_s, values.join(u',')});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(test::lines(r.out).size(), 101);
}

TEST(StormModelIntensity, PointsLeaveTheWindowAsItWasAndReadTheIntensityTable)
{
    QTemporaryDir dir;
    test::RecordingUi ui;
    ProgramPaths paths = MakeProgramPaths(dir.path(), dir.filePath(u"appdata"_s));
    paths.DatabaseTempFile = test::makeFixtureDatabase(
        dir,
        {u"INSERT INTO storm VALUES (10,'广东','甲市',4369,'1200','0','','8','0.7','','','P=2','P=2',NULL,1);"_s,
         u"INSERT INTO storm VALUES (11,'广东','甲市',4369,'1500','0','','10','0.75','','','P=5','P=5',NULL,2);"_s,
         u"INSERT INTO storm VALUES (30,'广东','戊市',4369,'2000','0.8','','10','0.7','','','总公式','',NULL,1);"_s,
         u"INSERT INTO autocity VALUES (1,'广东','甲市',1,NULL);"_s,
         u"INSERT INTO autocity VALUES (5,'广东','戊市',3,NULL);"_s, u"INSERT INTO substorm VALUES (5,5,10,32,1.2);"_s,
         u"INSERT INTO options VALUES ('2.17');"_s, u"INSERT INTO options VALUES ('2026-01-01');"_s});
    StormCalcModel model(paths, ui);
    model.textWidth = [](const QString &s) { return int(s.size()) * 10; };
    ASSERT_EQ(model.OpenFormulaDatabase(), StormCalcModel::OpenResult::Ok);
    model.ListPipeMaterials();
    model.RadioButton1Click(ModeRoofSingle);
    model.edit(Box::FlowArea) = u"100"_s;
    ASSERT_TRUE(model.selectProvince(u"广东"_s));
    ASSERT_TRUE(model.selectCity(u"甲市"_s));
    model.SuppressCalc = false;
    model.edit(Box::RepeatYear) = u"5"_s;
    model.edit(Box::StormTime) = u"10"_s;
    model.MyCalcFuncMain();
    const auto itemTexts = [&] {
        QStringList r;
        for (const auto &i : model.formulaItems)
            r << i.text + u'|' + (i.formula ? i.formula->A_计算公式 : QString());
        return r;
    };
    const QStringList items = itemTexts();
    const QString memo = model.memo;
    const double q = model.AllData.A_暴雨强度_LSha;
    const int index = model.formulaIndex;
    const TFormulaObject *current = model.CurrentFormula;

    // P = 3 lies between the P=2 and P=5 formulas: a1 1300, b 8.66667, n 0.71667.
    const StormIntensityFunction intensity = ModelStormIntensity(model);
    const StormIntensityPoint p = intensity(3, 20);
    ASSERT_TRUE(p.computed) << p.message.toStdString();
    EXPECT_NEAR(p.q, 1300 / std::pow(20 + 8.66667, 0.71667), 1e-9);
    EXPECT_NEAR(p.iMin, p.q * 0.006, 1e-12);
    ASSERT_TRUE(p.formula);
    EXPECT_EQ(p.formula->a1, u"1300"_s);

    EXPECT_EQ(itemTexts(), items);
    EXPECT_EQ(model.memo, memo);
    EXPECT_EQ(model.AllData.A_暴雨强度_LSha, q);
    EXPECT_EQ(model.formulaIndex, index);
    EXPECT_EQ(model.CurrentFormula, current);
    EXPECT_EQ(model.mode, ModeRoofSingle);
    EXPECT_EQ(model.edit(Box::StormTime), u"10"_s);

    // 戊市 reads whole P and t from its table (1.2 mm/min = 200 L/s·ha), else its formula.
    ASSERT_TRUE(model.selectCity(u"戊市"_s));
    const StormIntensityPoint table = intensity(5.9, 10.5);
    ASSERT_TRUE(table.computed) << table.message.toStdString();
    EXPECT_TRUE(table.tabulated);
    EXPECT_NEAR(table.q, 200, 1e-9);
    EXPECT_NEAR(table.iMin, 1.2, 1e-12);
    EXPECT_THROW(ChicagoFormulaOf(table, 10), Error);
    const StormIntensityPoint formula = intensity(3, 10);
    ASSERT_TRUE(formula.computed);
    EXPECT_FALSE(formula.tabulated);
    EXPECT_NEAR(formula.q, 2000 * (1 + 0.8 * std::log10(3.0)) / std::pow(10 + 10, 0.7), 1e-9);
    EXPECT_TRUE(ui.errors.isEmpty());
}
