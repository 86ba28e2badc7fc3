// The calculation engine as one call: inputs in, a result out, checked against hand
// calculations.
#include "common/Error.h"
#include "common/NumberText.h"
#include "database/FormulaDatabase.h"
#include "engine/StormEngine.h"
#include "hydraulics/PipeCatalogue.h"
#include "support/FixtureDatabase.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

// q = 167A1(1 + C lg P)/(t + b)^n in L/(s·ha): type 4369 (q, L/s·ha, style 1, lg).
std::unique_ptr<TFormulaObject> formula(const QString &a1, const QString &c, const QString &b, const QString &n,
                                        const QString &condition = QString())
{
    auto f = std::make_unique<TFormulaObject>();
    f->id = u"1"_s;
    f->Formula_Type = 4369;
    f->a1 = a1;
    f->c = c;
    f->b = b;
    f->n = n;
    f->A_title = u"总公式"_s;
    f->A_condition = condition;
    f->A_source = u"某文件"_s;
    return f;
}

class Engine : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.open(test::makeFixtureDatabase(
            dir,
            {
                // A cast-iron class pipe whose inner diameters are the nominal ones, n 0.013.
                u"INSERT INTO pipe VALUES ('试管','铸铁管','400|500|600','400|500|600','D',0.013,NULL);"_s,
                u"INSERT INTO autocity VALUES (1,'某省','自动市',2,NULL);"_s,
            }));
        catalogue = std::make_unique<PipeCatalogue>(db, dir.filePath(u"自定义管道.ini"_s));
        // 167A1 = 167·12 = 2004, C = 0.75, b = 6, n = 0.5.
        formulas.push_back(formula(u"2004"_s, u"0.75"_s, u"6"_s, u"0.5"_s));
    }
    void TearDown() override { db.close(); }

    // The outdoor estimate (mode 3) with P = 10, t = 10, ψ = 0.6, F = 5000 m², 5 ‰.
    StormInputs estimate()
    {
        StormInputs in;
        in.mode = ModeEstimate;
        in.province = u"某省"_s;
        in.city = u"某市"_s;
        in.formulas.cityFormulas = &formulas;
        in.formulas.picked = formulas.front().get();
        const std::pair<Box, const char16_t *> texts[] = {
            {Box::RepeatYear, u"10"}, {Box::StormTime, u"10"},        {Box::RunoffCoefficient, u"0.6"},
            {Box::FlowArea, u"5000"}, {Box::PipeNum, u"1"},           {Box::HengGuanPoDu, u"5"},
            {Box::GouKuan, u"1"},     {Box::GouCuCaoXiShu, u"0.013"}, {Box::BianPoXiShu, u"2.00"},
            {Box::FlowK, u"1.0"},     {Box::XuanDiaoGuanPoDu, u"10"},
        };
        for (const auto &[box, text] : texts)
            in.box(box) = BoxNumber(QString::fromUtf16(text));
        in.material = u"试管"_s;
        return in;
    }

    StormResult calculate(const StormInputs &in) { return CalculateStorm(in, db, *catalogue); }

    QTemporaryDir dir;
    FormulaDatabase db;
    std::unique_ptr<PipeCatalogue> catalogue;
    std::vector<std::unique_ptr<TFormulaObject>> formulas;
};

// By hand: lg 10 = 1, so q = 2004·(1 + 0.75)/(10 + 6)^0.5 = 2004·1.75/4 = 876.75 L/(s·ha);
// i = 0.006·q = 5.2605 mm/min = 315.63 mm/h. Q = ψ·q·F/10000 = 0.6·876.75·0.5 = 263.025 L/s.
// Manning, full pipe at 5 ‰, n 0.013: D 500 has R = D/4 = 0.125 m, R^(2/3) = 0.25,
// v = 0.25·√0.005/0.013 = 1.359821 m/s, Q = π·0.5²/4·v = 0.267001 m³/s, which carries
// 263.025 L/s; D 400 (R^(2/3) = 0.1^(2/3) = 0.215443, v = 1.17186, Q = 147.26 L/s) does not.
TEST_F(Engine, IntensityFlowAndPipeOfTheEstimate)
{
    const StormResult r = calculate(estimate());
    ASSERT_EQ(r.outcome, StormOutcome::Ok) << r.message.toStdString();
    EXPECT_NEAR(r.intensityLsha, 876.75, 1e-9);
    EXPECT_NEAR(r.intensityMmMin, 5.2605, 1e-9);
    EXPECT_NEAR(r.intensityMmH, 315.63, 1e-9);
    EXPECT_NEAR(r.designFlowLps, 263.025, 1e-9);
    ASSERT_TRUE(r.formula);
    EXPECT_EQ(r.formula->kind, FormulaKind::Listed);
    EXPECT_EQ(r.formula->listIndex, 0);
    EXPECT_EQ(r.formula->formula.id, u"1"_s);
    EXPECT_EQ(r.formula->formula.A_source, u"某文件"_s);
    EXPECT_EQ(r.formula->returnPeriod, 10);
    EXPECT_EQ(r.formula->city, u"某市"_s);
    EXPECT_FALSE(r.formula->formula.A_显示公式.isEmpty());
    EXPECT_TRUE(r.panelTexts);

    const TAllData &d = r.record;
    EXPECT_TRUE(d.A_横管状态);
    EXPECT_EQ(d.A_横管管径前缀 + GeneralNumberText(d.A_横管管径), u"D500"_s);
    EXPECT_NEAR(d.A_横管流速_ms, 1.359821, 1e-5);
    EXPECT_NEAR(d.A_横管排水能力_ls, 267.001, 1e-3);
    EXPECT_TRUE(r.report.contains(u"[管道计算(充满度1.0)]"_s)) << r.report.toStdString();

    // Modes 1 and 2 multiply by k; with k = 1.5 the same roof area gives 1.5 times the flow.
    StormInputs roof = estimate();
    roof.mode = ModeRoofSingle;
    roof.box(Box::FlowK) = 1.5;
    const StormResult k = calculate(roof);
    ASSERT_EQ(k.outcome, StormOutcome::Ok) << k.message.toStdString();
    EXPECT_NEAR(k.designFlowLps, 1.5 * 263.025, 1e-9);
}

// Each way a calculation can end short of a result, and what it names.
TEST_F(Engine, OutcomesNameTheirCause)
{
    struct Case {
        const char *name;
        std::function<void(StormInputs &)> change;
        StormOutcome outcome;
        QString message;
        Box box = Box::RepeatYear;
    };
    const Case cases[] = {
        {"a sign is no number", [](StormInputs &in) { in.box(Box::FlowArea) = BoxNumber(u"-100"_s); },
         StormOutcome::InputError, u"出错：[汇水面积F]数值有误，请检查！"_s, Box::FlowArea},
        {"zero", [](StormInputs &in) { in.box(Box::RunoffCoefficient) = 0; }, StormOutcome::InputError,
         u"出错：[综合径流系数ψ]数值有误，请检查！"_s, Box::RunoffCoefficient},
        {"the slope as the ditch names it",
         [](StormInputs &in) {
             in.material = RectDitch;
             in.box(Box::HengGuanPoDu) = BoxNumber(u""_s);
         },
         StormOutcome::InputError, u"出错：[明沟坡度(‰)]数值有误，请检查！"_s, Box::HengGuanPoDu},
        {"t1 in mode 4",
         [](StormInputs &in) {
             in.mode = ModeNetwork;
             in.box(Box::StormTime) = BoxNumber(u"1e3"_s);
         },
         StormOutcome::InputError, u"出错：[地面集水t1(分钟)]数值有误，请检查！"_s, Box::StormTime},
        {"P below 1 in Chengdu",
         [](StormInputs &in) {
             in.city = u"成都"_s;
             in.box(Box::RepeatYear) = 0.5;
         },
         StormOutcome::InputError, u"出错：[重现期P]数值有误，请检查！"_s, Box::RepeatYear},
        // 1 + 0.75·lg 0.01 = 1 − 1.5 = −0.5: q = 2004·(−0.5)/4 = −250.5.
        {"a negative intensity", [](StormInputs &in) { in.box(Box::RepeatYear) = 0.01; }, StormOutcome::CalcError,
         u"暴雨强度q = -250.5(L/S.ha)不大于0：请检查重现期P和降雨历时t是否在公式的适用范围内"_s},
        {"no place", [](StormInputs &in) { in.city.clear(); }, StormOutcome::NotCalculated, QString()},
        {"no formula picked", [](StormInputs &in) { in.formulas.picked = nullptr; }, StormOutcome::NotCalculated,
         QString()},
    };
    for (const Case &c : cases) {
        StormInputs in = estimate();
        c.change(in);
        const StormResult r = calculate(in);
        EXPECT_EQ(r.outcome, c.outcome) << c.name;
        EXPECT_EQ(r.message, c.message) << c.name;
        if (c.outcome == StormOutcome::InputError) {
            EXPECT_EQ(r.box, c.box) << c.name;
        }
    }

    // The automatic choice of a city whose formulas hold from P = 2 only.
    std::vector<std::unique_ptr<TFormulaObject>> conditional;
    conditional.push_back(formula(u"2004"_s, u"0.75"_s, u"6"_s, u"0.5"_s, u"P≥2"_s));
    StormInputs in = estimate();
    in.city = u"自动市"_s;
    in.formulas = {&conditional, nullptr, false};
    in.box(Box::RepeatYear) = 1;
    const StormResult none = calculate(in);
    EXPECT_EQ(none.outcome, StormOutcome::NoFormula);
    EXPECT_EQ(none.lastItemText, u"没有对应的公式"_s);
    EXPECT_EQ(none.plainCaption, u"没有对应的公式"_s);
    EXPECT_TRUE(none.report.isEmpty());
    in.box(Box::RepeatYear) = 10;
    const StormResult chosen = calculate(in);
    ASSERT_EQ(chosen.outcome, StormOutcome::Ok);
    EXPECT_EQ(chosen.chosenIndex, 0);
    EXPECT_NEAR(chosen.intensityLsha, 876.75, 1e-9);
}

// A sewer-line segment (mode 4) takes P, t, F and ψ from its row and sizes its conduit:
// 初算 the smallest diameter for the flow, 复算 what the kept diameter carries.
// D 600 by hand: R = 0.15 m, R^(2/3) = 0.282311, v = 0.282311·√0.005/0.013 = 1.535568 m/s,
// Q = π·0.6²/4·v = 0.282743·1.535568 = 0.434172 m³/s.
// A rectangular ditch 1 m wide, 0.5 m deep: A = 0.5 m², χ = 2 m, R = 0.25 m,
// R^(2/3) = 0.396850, v = 2.158581 m/s, Q = 1079.29 L/s; at 0.499 m (R = 0.249749) it
// carries 1076.41 L/s.
TEST_F(Engine, RepeatKeepsTheConduitInitialSizesIt)
{
    StormInputs in = estimate();
    in.mode = ModeNetwork;
    in.segment = {10, 10, 5000, 0.6};
    SegmentConduit pipe;
    pipe.material = u"试管"_s;
    pipe.slopePermille = 5;
    in.conduit = pipe;
    const StormResult initial = calculate(in);
    ASSERT_EQ(initial.outcome, StormOutcome::Ok) << initial.message.toStdString();
    EXPECT_NEAR(initial.designFlowLps, 263.025, 1e-9);
    ASSERT_TRUE(initial.conduit);
    EXPECT_TRUE(initial.conduit->carries);
    EXPECT_EQ(initial.conduit->nominalDiameter, 500);
    EXPECT_NEAR(initial.conduit->capacityLps, 267.001, 1e-3);

    in.pass = CalcPass::Repeat;
    in.conduit->nominalDiameter = 600;
    const StormResult repeat = calculate(in);
    ASSERT_EQ(repeat.outcome, StormOutcome::Ok) << repeat.message.toStdString();
    EXPECT_EQ(repeat.conduit->nominalDiameter, 600);
    EXPECT_NEAR(repeat.conduit->velocity, 1.535568, 1e-5);
    EXPECT_NEAR(repeat.conduit->capacityLps, 434.172, 1e-3);
    EXPECT_TRUE(repeat.record.A_是复算);

    SegmentConduit ditch;
    ditch.material = RectDitch;
    ditch.slopePermille = 5;
    ditch.ditchWidth = 1;
    ditch.ditchRoughness = 0.013;
    ditch.ditchDepth = 0.5;
    const ConduitSizing kept = SizeConduit(ditch, 1000, CalcPass::Repeat, *catalogue);
    EXPECT_NEAR(kept.capacityLps, 1079.29, 0.01);
    EXPECT_NEAR(kept.velocity, 2.158581, 1e-5);
    const ConduitSizing found = SizeConduit(ditch, 1079, CalcPass::Initial, *catalogue);
    EXPECT_TRUE(found.carries);
    EXPECT_NEAR(found.ditchDepth, 0.5, 1e-12);

    // A material the catalogue does not know is refused by name.
    pipe.material = u"无此管"_s;
    EXPECT_THROW(SizeConduit(pipe, 10, CalcPass::Initial, *catalogue), Error);
}

TEST(EngineBoxes, ABoxTakesDigitsAndThePointOnly)
{
    const std::pair<QString, double> cases[] = {
        {u"5"_s, 5},
        {u"0.65"_s, 0.65},
        {u"10."_s, 10},
        {u".5"_s, 0.5},
    };
    for (const auto &[text, value] : cases)
        EXPECT_EQ(BoxNumber(text), value) << text.toStdString();
    for (const QString &text : {u""_s, u"-100"_s, u"1e3"_s, u" 5"_s, u"5,0"_s, u"."_s})
        EXPECT_TRUE(std::isnan(BoxNumber(text))) << text.toStdString();
}

} // namespace
