// The design checks against GB 50014-2021: pipes, ditches, the diameter sequence, cover and
// drop, and the outdoor estimate's report. Velocities are worked out by hand below (Manning,
// v = R^(2/3)·√I / n) and compared with the hydraulics before the checks see them.
#include "checks/DesignChecks.h"
#include "checks/EstimateChecks.h"
#include "common/NumberText.h"
#include "hydraulics/Hydraulics.h"
#include "support/Run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

QStringList names(const CheckFindings &findings)
{
    QStringList out;
    for (const CheckFinding &f : findings)
        out << f.check;
    out.sort();
    return out;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

const QList<double> concrete = {300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200, 1350, 1500, 1650, 1800, 2000};
const QList<double> pvcDn = {50, 75, 90, 110, 125, 160, 200, 250, 315};

struct PipeCase {
    const char *name;
    double nominal, used, n, slope;
    std::optional<double> flowLps;
    QString prefix;
    bool plastic, metal;
    QList<double> catalogue;
    SegmentKind kind;
    double velocity; // by hand
    double tolerance;
    std::optional<double> capacityLps; // by hand, where the case turns on it
    QStringList expected;
};

// The reference pipes: full flow, R = D/4.
TEST(DesignChecks, ReferencePipes)
{
    using namespace check_names;
    const SegmentKind main = SegmentKind::Main, inlet = SegmentKind::InletConnection;
    const std::vector<PipeCase> cases = {
        // R = 0.075, R^(2/3) = 0.177845, √0.003 = 0.054772: v = 0.74930 (shows 0.75);
        // A = 0.070686 m², Q = 52.965 L/s.
        {"RC DN300 at 3‰", 300, 300, 0.013, 3, 50, u"DN"_s, false, false, concrete, main, 0.7493, 5e-5, 52.965, {}},
        // √0.002 = 0.044721: v = 0.6118 (0.61); Q = 43.25 L/s.
        {"RC DN300 at 2‰",
         300,
         300,
         0.013,
         2,
         40,
         u"DN"_s,
         false,
         false,
         concrete,
         main,
         0.6118,
         5e-5,
         {},
         {MinVelocity(), MinSlope()}},
        // R = 0.0735, R^(2/3) = 0.175460, √0.0015 = 0.038730: v = 0.6796 (0.68).
        {"HDPE DN300 (294) at 1.5‰",
         300,
         294,
         0.010,
         1.5,
         40,
         u"DN"_s,
         true,
         false,
         {200, 225, 250, 300, 400, 500},
         main,
         0.6796,
         5e-5,
         {},
         {MinVelocity(), MinSlope()}},
        // R = 0.15, R^(2/3) = 0.282311, √0.001 = 0.031623: v = 0.6867 (0.69);
        // A = 0.282743 m², Q = 194.167 L/s < 200.
        {"RC DN600 at 1‰",
         600,
         600,
         0.013,
         1,
         200,
         u"DN"_s,
         false,
         false,
         concrete,
         main,
         0.6867,
         5e-5,
         194.167,
         {MinVelocity(), FullFlow()}},
        // R = 0.1, R^(2/3) = 0.215443, √0.1 = 0.316228: v = 5.2407 (5.24) > 5 for concrete …
        {"RC DN400 at 100‰",
         400,
         400,
         0.013,
         100,
         100,
         u"DN"_s,
         false,
         false,
         concrete,
         main,
         5.2407,
         5e-5,
         {},
         {MaxVelocity()}},
        // … and 5.6774 with n 0.012, within the 10 m/s of a metal pipe.
        {"steel DN400 at 100‰",
         400,
         400,
         0.012,
         100,
         100,
         u"DN"_s,
         false,
         true,
         {300, 400, 500},
         main,
         5.6774,
         5e-5,
         {},
         {}},
        // R = 0.0594, R^(2/3) = 0.152240, √0.005 = 0.070711: v = 1.1961. dn250 is below the
        // step dn315 that the outer-diameter series has in place of 300.
        {"PVC dn250 main",
         250,
         237.6,
         0.009,
         5,
         30,
         u"dn"_s,
         true,
         false,
         pvcDn,
         main,
         1.1961,
         5e-5,
         {},
         {MinDiameter()}},
        // R = 0.04755, R^(2/3) = 0.131245, √0.008 = 0.089443: v = 1.3044; dn200 is the inlet
        // connection pipe's minimum, whose slope is at least 10‰.
        {"PVC dn200 inlet connection at 8‰",
         200,
         190.2,
         0.009,
         8,
         20,
         u"dn"_s,
         true,
         false,
         pvcDn,
         inlet,
         1.3044,
         5e-5,
         {},
         {MinSlope()}},
    };
    for (const PipeCase &c : cases) {
        SCOPED_TRACE(c.name);
        double A = 0, P = 0, R = 0, v = 0, Q = 0;
        ASSERT_TRUE(PipeFlowAtFill(c.used, 1.0, c.slope, c.n, A, P, R, v, Q));
        EXPECT_NEAR(v, c.velocity, c.tolerance);
        if (c.capacityLps) {
            EXPECT_NEAR(Q * 1000, *c.capacityLps, 0.001);
        }
        PipeCheckInput in;
        in.segment = u"1-2"_s;
        in.designFlowLps = c.flowLps;
        in.capacityLps = Q * 1000;
        in.velocity = v;
        in.slopePermille = c.slope;
        in.nominalD = c.nominal;
        in.prefix = c.prefix;
        in.plastic = c.plastic;
        in.metal = c.metal;
        in.catalogueNominals = c.catalogue;
        in.kind = c.kind;
        const CheckFindings found = CheckPipe(in);
        EXPECT_EQ(names(found), sorted(c.expected));
        for (const CheckFinding &f : found) {
            EXPECT_EQ(f.segment, u"1-2"_s);
            EXPECT_EQ(f.severity, f.check == FullFlow() ? CheckSeverity::Error : CheckSeverity::Warning);
        }
    }
}

// What a finding says: value and limit as shown, the clause, the severity.
TEST(DesignChecks, FindingTexts)
{
    PipeCheckInput in;
    in.segment = u"3-4"_s;
    // 复算 left 400.57 L/s in a pipe of 400.108 L/s.
    in.designFlowLps = 400.57;
    in.capacityLps = 400.108;
    in.velocity = 0.6118;
    in.slopePermille = 2;
    in.nominalD = 250;
    in.prefix = u"dn"_s;
    in.plastic = true;
    in.catalogueNominals = pvcDn;
    const CheckFindings found = CheckPipe(in);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0],
              (CheckFinding{u"3-4"_s, u"满流能力"_s, u"400.57L/s"_s, u"≤400.108L/s"_s, u"5.2.4"_s, CheckSeverity::Error,
                            u"按所示数值比较（设计流量两位小数，排水能力三位小数），"
                            "设计流量超过满流排水能力，应加大管径或坡度"_s}));
    EXPECT_EQ(FindingLine(found[1]),
              u"警告：最小流速 0.61m/s（限值≥0.75m/s，GB 50014-2021 第5.2.7条）"
              "流速偏低，应采取防止淤积或定期清淤的措施"_s);
    EXPECT_EQ(found[2].value, u"dn250"_s);
    EXPECT_EQ(found[2].limit, u"≥dn315"_s);
    EXPECT_EQ(FindingLine(found[2]).contains(u"GB 50014-2021 表5.2.10）"_s), true);
    EXPECT_EQ(CheckSummaryText(found), u"错误"_s);
    EXPECT_EQ(CheckSummaryText({found[1]}), u"警告"_s);
    EXPECT_EQ(CheckSummaryText({}), u"通过"_s);
}

// Values compared as the table shows them.
TEST(DesignChecks, ComparedAtTheShownValue)
{
    PipeCheckInput in;
    in.nominalD = 400;
    in.prefix = u"DN"_s;
    in.slopePermille = 3;
    struct Case {
        double flow, capacity, velocity;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        // The design flow at its two decimals against the capacity at its three:
        // 50.00 ≤ 50.000 (49.9996); 0.74 < 0.75.
        {49.996, 49.9996, 0.7449, {u"最小流速"_s}},
        {50.004, 50.0004, 0.745, {}},              // 50.00 ≤ 50.000; 0.745 shows 0.75
        {50.004, 49.9951, 0.75, {u"满流能力"_s}},  // 50.00 > 49.995
        {52.97, 52.965, 0.75, {u"满流能力"_s}},    // DN300 at 3‰ (52.965 L/s) does not carry 52.97
        {52.964, 52.9651, 0.75, {}},               // 52.96 ≤ 52.965
        {50.006, 50.0004, 5.004, {u"满流能力"_s}}, // 50.01 > 50.000; 5.00 is within 5
        {1, 2, 5.005, {u"最大流速"_s}},            // 5.01
    };
    for (const Case &c : cases) {
        in.designFlowLps = c.flow;
        in.capacityLps = c.capacity;
        in.velocity = c.velocity;
        EXPECT_EQ(names(CheckPipe(in)), sorted(c.expected)) << c.flow << " " << c.velocity;
    }
    // The slope itself, as typed with up to two decimals, against the 3‰ of the minimum
    // diameter: 2.95 and 2.99 are below it, 3.00 meets it; the finding shows the slope as
    // typed.
    in.designFlowLps.reset();
    in.velocity = 1;
    in.nominalD = 300;
    for (const auto &[slope, shown] : {std::pair{2.95, u"2.95‰"_s}, {2.99, u"2.99‰"_s}, {2.9, u"2.9‰"_s}}) {
        in.slopePermille = slope;
        const CheckFindings found = CheckPipe(in);
        ASSERT_EQ(names(found), QStringList{u"最小坡度"_s}) << slope;
        EXPECT_EQ(found[0].value, shown);
    }
    in.slopePermille = 3.0;
    EXPECT_TRUE(CheckPipe(in).empty());
}

struct DitchCase {
    const char *name;
    double b, m, h, n, slopePermille;
    std::optional<double> total;
    QString lining;
    double velocity; // by hand
    QStringList expected;
    QString maxLimit; // the limit of 最大流速, where found
};

TEST(DesignChecks, ReferenceDitches)
{
    using namespace check_names;
    const std::vector<DitchCase> cases = {
        // A = 0.12, χ = 1.0, R = 0.12, R^(2/3) = 0.243288, √0.003 = 0.054772: v = 1.0250.
        // Freeboard 0.50 − 0.30 = exactly 0.20.
        {"rect 0.4×0.3, H 0.50", 0.4, 0, 0.30, 0.013, 3, 0.50, u"混凝土"_s, 1.0250, {}, {}},
        {"rect 0.4×0.3, H 0.45", 0.4, 0, 0.30, 0.013, 3, 0.45, u"混凝土"_s, 1.0250, {Freeboard()}, {}},
        // √0.0003 = 0.017321: v = 0.3241.
        {"rect 0.4×0.3 at 0.3‰", 0.4, 0, 0.30, 0.013, 0.3, 0.50, {}, 0.3241, {MinVelocity()}, {}},
        // A = (0.5 + 0.9)·0.6 = 0.84, χ = 0.5 + 1.2·√3.25 = 2.663331, R = 0.315395,
        // R^(2/3) = 0.463340, √0.005 = 0.070711: v = 1.3105 > 1.2 of clay (depth 0.4–1.0 m).
        {"trapezoid in clay", 0.5, 1.5, 0.6, 0.025, 5, {}, u"黏土"_s, 1.3105, {MaxVelocity()}, u"≤1.20m/s"_s},
        // A = 0.075, χ = 0.85, R = 0.088235, R^(2/3) = 0.198195, √0.05 = 0.223607:
        // v = 3.4091 > 3.0 × 0.85 = 2.55 (water below 0.4 m); the bottom is under 0.3 m.
        {"rect 0.25 masonry at 50‰",
         0.25,
         0,
         0.30,
         0.013,
         50,
         {},
         u"浆砌块石或浆砌砖"_s,
         3.4091,
         {MaxVelocity(), DitchBottomWidth()},
         u"≤2.55m/s"_s},
    };
    for (const DitchCase &c : cases) {
        SCOPED_TRACE(c.name);
        double A = 0, chi = 0, R = 0, v = 0, Q = 0;
        ASSERT_TRUE(DitchFlowAtDepth(c.b, c.h, c.n, c.slopePermille / 1000, c.m, A, chi, R, v, Q));
        EXPECT_NEAR(v, c.velocity, 5e-5);
        DitchCheckInput in;
        in.segment = u"2-3"_s;
        // A design flow the ditch carries as the table shows them: at two decimals, not above
        // the capacity (the capacity itself at two decimals may round above its three).
        in.designFlowLps = std::floor(Q * 1000 * 100) / 100;
        in.capacityLps = Q * 1000;
        in.velocity = v;
        in.bottomWidth = c.b;
        in.waterDepth = c.h;
        in.totalDepth = c.total;
        in.lining = c.lining;
        const CheckFindings found = CheckDitch(in);
        EXPECT_EQ(names(found), sorted(c.expected));
        for (const CheckFinding &f : found) {
            if (f.check == MaxVelocity()) {
                EXPECT_EQ(f.limit, c.maxLimit);
            }
            const bool error = f.check == Freeboard() || f.check == DitchBottomWidth();
            EXPECT_EQ(f.severity, error ? CheckSeverity::Error : CheckSeverity::Warning) << qPrintable(f.check);
        }
    }
}

// The lining's limit by water depth: 0.85 below 0.4 m, 1.25 above 1.0 and below 2.0 m,
// 1.40 from 2.0 m (concrete 4.0 m/s, grass 1.6 m/s).
TEST(DesignChecks, DitchVelocityByDepth)
{
    const std::vector<std::tuple<QString, long long, double>> cases = {
        {u"混凝土"_s, 399, 3.4},  {u"混凝土"_s, 400, 4.0},  {u"混凝土"_s, 1000, 4.0}, {u"混凝土"_s, 1001, 5.0},
        {u"混凝土"_s, 1999, 5.0}, {u"混凝土"_s, 2000, 5.6}, {u""_s, 500, 4.0},        {u"草皮护面"_s, 2500, 2.24},
    };
    for (const auto &[lining, depth, limit] : cases) {
        const auto v = DitchMaxVelocity(lining, depth);
        ASSERT_TRUE(v.has_value());
        EXPECT_NEAR(*v, limit, 1e-12) << qPrintable(lining) << " " << depth;
    }
    EXPECT_EQ(DitchLiningItems().size(), 8);
    EXPECT_FALSE(DitchMaxVelocity(u"木板"_s, 500).has_value());
}

TEST(DesignChecks, DiameterDecrease)
{
    struct Case {
        double upD, upSlope, downD, downSlope;
        bool finding;
    };
    const std::vector<Case> cases = {
        {500, 2, 400, 6, false}, // one step, steeper
        {600, 2, 300, 10, true}, // three steps
        {500, 3, 400, 3, true},  // not steeper
        {400, 6, 500, 2, false}, // larger downstream
        {600, 2, 400, 2.1, false},
    };
    for (const Case &c : cases) {
        const auto f = CheckDiameterDecrease(u"2-3"_s, u"DN"_s + QString::number(c.upD), c.upD, c.upSlope,
                                             u"DN"_s + QString::number(c.downD), c.downD, c.downSlope,
                                             CatalogueSteps(concrete, c.upD, c.downD));
        EXPECT_EQ(f.has_value(), c.finding) << c.upD << "→" << c.downD;
        if (f) {
            EXPECT_EQ(f->severity, CheckSeverity::Error);
            EXPECT_EQ(f->clause, u"5.2.11"_s);
        }
    }
    EXPECT_EQ(CatalogueSteps(concrete, 600, 300), 3);
    // An upstream bore of another material counts at the first entry at or above it: 785
    // stands at 800, three steps above 500 (600, 700, 800); 300 → 263 in a dn list is one.
    EXPECT_EQ(CatalogueSteps(concrete, 785, 500), 3);
    EXPECT_EQ(CatalogueSteps({209, 263, 335, 418}, 300, 263), 1);
    // Steeper by the slopes as typed: 3.05 is steeper than 3.0, 3.0 is not steeper than 3.00.
    EXPECT_FALSE(CheckDiameterDecrease(u"2-3"_s, u"DN500"_s, 500, 3.0, u"DN400"_s, 400, 3.05, 1).has_value());
    const auto flat = CheckDiameterDecrease(u"2-3"_s, u"DN500"_s, 500, 3.05, u"DN400"_s, 400, 3.0, 1);
    ASSERT_TRUE(flat.has_value());
    EXPECT_EQ(flat->note, u"坡度3.0‰未大于上游的3.05‰"_s);
    const auto f = CheckDiameterDecrease(u"2-3"_s, u"DN600"_s, 600, 2, u"DN300"_s, 300, 10, 3);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->value, u"DN600→DN300"_s);
    EXPECT_EQ(f->note, u"减小3级"_s);
}

TEST(DesignChecks, CoverAndDrop)
{
    // Cover = depth to the invert less the pipe: 1.000 − 0.300 = 0.700 m meets the 0.7 m of a
    // carriageway; 0.950 − 0.300 = 0.650 m does not, but meets the 0.6 m of a footway.
    EXPECT_FALSE(CheckCover(u"1-2"_s, 1.0, 1.2, 0.3, RoadKind::Carriageway));
    const auto shallow = CheckCover(u"1-2"_s, 1.2, 0.95, 0.3, RoadKind::Carriageway);
    ASSERT_TRUE(shallow.has_value());
    EXPECT_EQ(shallow->value, u"0.650m"_s);
    EXPECT_EQ(shallow->limit, u"≥0.700m"_s);
    EXPECT_TRUE(shallow->note.startsWith(u"终点"_s));
    EXPECT_FALSE(CheckCover(u"1-2"_s, 1.2, 0.95, 0.3, RoadKind::Footway));
    EXPECT_FALSE(CheckCover(u"1-2"_s, std::nullopt, std::nullopt, 0.3, RoadKind::Carriageway));
    EXPECT_TRUE(CheckCover(u"1-2"_s, std::nullopt, 0.85, 0.3, RoadKind::Footway).has_value());

    EXPECT_FALSE(CheckDrop(u"1-2"_s, 0.999));
    for (double drop : {1.0, 2.0}) {
        const auto f = CheckDrop(u"1-2"_s, drop);
        ASSERT_TRUE(f.has_value()) << drop;
        EXPECT_TRUE(f->note.contains(u"宜设跌水井"_s));
    }
    const auto high = CheckDrop(u"1-2"_s, 2.001);
    ASSERT_TRUE(high.has_value());
    EXPECT_TRUE(high->note.contains(u"应设跌水井"_s));
    EXPECT_EQ(high->severity, CheckSeverity::Warning);
}

TEST(DesignChecks, InputTexts)
{
    EXPECT_EQ(SegmentKindOfText(u""_s), SegmentKind::Main);
    EXPECT_EQ(SegmentKindOfText(u"雨水口连接管"_s), SegmentKind::InletConnection);
    EXPECT_FALSE(SegmentKindOfText(u"支管"_s).has_value());
    EXPECT_EQ(RoadKindOfText(u" 人行道"_s), RoadKind::Footway);
    EXPECT_EQ(RoadKindOfText(u""_s), RoadKind::Carriageway);
    EXPECT_FALSE(RoadKindOfText(u"绿地"_s).has_value());
}

// The outdoor estimate ends its report with the findings. Tianjin, P 3, t 20:
// q = 281.939 L/s·ha; ψ 0.65, F 1000 m²: Q = 18.33 L/s, carried by the smallest concrete
// pipe DN300 at 2‰ (43.25 L/s at 0.61 m/s).
TEST(DesignChecks, EstimateReportEndsWithTheFindings)
{
    using pluvenor::test::cli;
    const QStringList common
        = {u"report"_s, u"--mode"_s, u"3"_s,  u"--province"_s, u"天津"_s, u"--city"_s, u"天津"_s, u"--P"_s,
           u"3"_s,      u"--t"_s,    u"20"_s, u"--psi"_s,      u"0.65"_s, u"--F"_s,    u"1000"_s};
    const auto run = cli(common + QStringList{u"--slope"_s, u"2"_s, u"--material"_s, u"钢筋混凝土管"_s});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QStringList lines = pluvenor::test::lines(run.out.trimmed());
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[lines.size() - 3].trimmed(), u"[设计校核(GB 50014-2021)]"_s);
    EXPECT_EQ(lines[lines.size() - 2].trimmed(),
              u"警告：最小流速 0.61m/s（限值≥0.75m/s，GB 50014-2021 第5.2.7条）"
              "流速偏低，应采取防止淤积或定期清淤的措施"_s);
    EXPECT_EQ(lines.last().trimmed(),
              u"警告：最小坡度 2.0‰（限值≥3.0‰，GB 50014-2021 表5.2.10）最小管径时最小设计坡度3‰"_s);

    // At 5‰: v = 13.6804·0.070711 = 0.967 m/s, nothing to report.
    const auto passed = cli(common + QStringList{u"--slope"_s, u"5"_s, u"--material"_s, u"钢筋混凝土管"_s});
    ASSERT_EQ(passed.code, 0);
    const QStringList passedLines = pluvenor::test::lines(passed.out.trimmed());
    ASSERT_GE(passedLines.size(), 2);
    EXPECT_EQ(passedLines[passedLines.size() - 2].trimmed(), u"[设计校核(GB 50014-2021)]"_s);
    EXPECT_EQ(passedLines.last().trimmed(), u"通过"_s);

    // A ditch 0.25 m wide is below the 0.3 m bottom of 5.13.2.
    const auto ditch = cli(common
                           + QStringList{u"--slope"_s, u"5"_s, u"--material"_s, u"矩形明沟"_s, u"--ditch-width"_s,
                                         u"0.25"_s, u"--roughness"_s, u"0.013"_s});
    ASSERT_EQ(ditch.code, 0);
    EXPECT_TRUE(ditch.out.contains(u"错误：沟底宽 0.250m（限值≥0.300m，GB 50014-2021 第5.13.2条）"_s))
        << ditch.out.toStdString();
}

} // namespace

namespace {

// The two tools end their result with the findings; the ditch tool takes the lining and
// the total depth.
TEST(DesignChecks, ToolsListTheFindings)
{
    using pluvenor::test::cli;
    // Rectangular 0.4 m, n 0.013, I 0.003, h 0.30: v = 1.0250 m/s (see above), shown 1.03.
    const QStringList ditch = {u"ditch-tool"_s, u"--width"_s, u"0.4"_s,     u"--roughness"_s, u"0.013"_s,
                               u"--gradient"_s, u"0.003"_s,   u"--depth"_s, u"0.3"_s};
    const auto deep = cli(ditch + QStringList{u"--total-depth"_s, u"0.5"_s});
    ASSERT_EQ(deep.code, 0) << deep.err.toStdString();
    EXPECT_EQ(pluvenor::test::lines(deep.out).size(), 1) << deep.out.toStdString();

    // Clay: 1.2 m/s × 0.85 below 0.4 m of water = 1.02 < 1.03; 0.45 − 0.30 = 0.15 m of freeboard.
    const auto shallow = cli(ditch + QStringList{u"--total-depth"_s, u"0.45"_s, u"--lining"_s, u"黏土"_s});
    ASSERT_EQ(shallow.code, 0) << shallow.err.toStdString();
    const QStringList lines = pluvenor::test::lines(shallow.out);
    ASSERT_EQ(lines.size(), 3) << shallow.out.toStdString();
    EXPECT_EQ(lines[1], u"警告：最大流速 1.03m/s（限值≤1.02m/s，GB 50014-2021 第5.2.6条）明沟衬砌“黏土”，水深0.300m"_s);
    EXPECT_EQ(lines[2], u"错误：超高 0.150m（限值≥0.200m，GB 50014-2021 第5.2.4条）明沟总深0.450m，水深0.300m"_s);

    const auto badDepth = cli(ditch + QStringList{u"--total-depth"_s, u"0"_s});
    EXPECT_EQ(badDepth.code, 2);
    EXPECT_EQ(badDepth.err.trimmed(), u"出错：[明沟总深]数值有误，请检查！"_s);
    const auto badLining = cli(ditch + QStringList{u"--lining"_s, u"木板"_s});
    EXPECT_EQ(badLining.code, 2);
    EXPECT_TRUE(badLining.err.contains(u"浆砌块石或浆砌砖"_s)) << badLining.err.toStdString();

    // The smallest slope of a concrete DN300 for 40 L/s is the first tried, 2‰ (43.25 L/s at
    // 0.61 m/s): below both the velocity and the slope of the smallest main.
    const auto pipe
        = cli({u"pipe-tool"_s, u"--material"_s, u"钢筋混凝土管"_s, u"--flow"_s, u"40"_s, u"--diameter"_s, u"DN300"_s});
    ASSERT_EQ(pipe.code, 0) << pipe.err.toStdString();
    const QStringList pipeLines = pluvenor::test::lines(pipe.out);
    ASSERT_EQ(pipeLines.size(), 3) << pipe.out.toStdString();
    EXPECT_TRUE(pipeLines[0].startsWith(u"坡度：2.00‰；"_s));
    EXPECT_TRUE(pipeLines[1].startsWith(u"警告：最小流速 0.61m/s"_s));
    EXPECT_TRUE(pipeLines[2].startsWith(u"警告：最小坡度 2.0‰（限值≥3.0‰"_s));
}

} // namespace
