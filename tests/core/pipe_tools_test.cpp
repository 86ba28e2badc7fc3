// The pipe sizing tool and the ditch tool through their models, as the windows and the
// command line drive them.
#include "common/IniFile.h"
#include "database/FormulaDatabase.h"
#include "engine/TAllData.h"
#include "hydraulics/PipeCatalogue.h"
#include "sizing/DitchTool.h"
#include "sizing/PipeTool.h"
#include "support/Recorders.h"

#include <gtest/gtest.h>

#include "support/FixtureDatabase.h"

#include <QTemporaryDir>
#include <functional>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

using Recorder = test::RecordingToolUi;

class PipeToolsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_db.open(test::makeFixtureDatabase(
            m_dir,
            {
                u"INSERT INTO pipe (PipeName, PipeType, Diamter, InnerDiamter, Prefix, CrudeRadio) "
                "VALUES ('PVC-U排水管', '塑料管', '50|75|110|160', '46|70.4|103.6|152', 'dn', 0.009)"_s,
                u"INSERT INTO pipe (PipeName, PipeType, Diamter, InnerDiamter, Prefix, CrudeRadio) "
                "VALUES ('铸铁管', '铸铁管', '100|150|200', '100|150|200', 'DN', 0.013)"_s,
                u"INSERT INTO pipe (PipeName, PipeType, Diamter, InnerDiamter, Prefix, CrudeRadio) "
                "VALUES ('HDPE', '塑料管', '200|300', '195|294', 'DN', 0.010)"_s,
            }));
        // Two pipes alike but for their class, and a user override of a table material.
        IniFile ini(userFile());
        for (const auto &[name, type] : {std::pair{u"塑料试验管"_s, u"塑料管"_s}, {u"钢试验管"_s, u"钢管"_s}}) {
            ini.writeString(name, u"Diamter"_s, u"50"_s);
            ini.writeString(name, u"InnerDiamter"_s, u"50"_s);
            ini.writeString(name, u"Prefix"_s, u"DN"_s);
            ini.writeString(name, u"CrudeRadio"_s, u"0.009"_s);
            ini.writeString(name, u"PipeType"_s, type);
        }
        ini.writeString(u"HDPE"_s, u"Diamter"_s, u"400|500"_s);
        ini.writeString(u"HDPE"_s, u"InnerDiamter"_s, u"392|490"_s);
        ini.writeString(u"HDPE"_s, u"Prefix"_s, u"dn"_s);
        ini.writeString(u"HDPE"_s, u"CrudeRadio"_s, u"0.01"_s);
        ini.writeString(u"HDPE"_s, u"PipeType"_s, u"塑料管"_s);
        ini.save();
        m_catalogue = std::make_unique<PipeCatalogue>(m_db, userFile());
    }

    QString userFile() const { return m_dir.filePath(UserPipeFileName()); }

    // The pipe tool as the menu opens it on `material`, shown.
    std::unique_ptr<PipeToolModel> pipeTool(const QString &material, const QString &slope = u"10"_s,
                                            double lastFlow = 10)
    {
        auto tool = std::make_unique<PipeToolModel>(*m_catalogue, m_ui);
        ComboState main;
        main.items = m_catalogue->ListPipeMaterials();
        main.select(int(main.items.indexOf(material)));
        tool->open(main, slope, lastFlow);
        tool->windowVisible = true;
        return tool;
    }

    QTemporaryDir m_dir;
    FormulaDatabase m_db;
    std::unique_ptr<PipeCatalogue> m_catalogue;
    Recorder m_ui;
};

} // namespace

// The worked cases of both tools: each case sets the inputs as a user would, presses 计算 and
// reads the result line or the message the window shows.
TEST_F(PipeToolsTest, ResultLinesAndMessages)
{
    struct Case {
        const char *what;
        std::function<void(PipeToolModel &, DitchToolModel &)> set;
        bool pipe;       // which tool's 计算 is pressed
        QString result;  // the result line afterwards
        QString message; // a message box ("caption|text"), or none
    };
    const QString design = PipeToolModel::DesignResultText;
    const QString slopeTooSmall = u"出错|坡度太小，没有相应的管径，请增大坡度或选择其它管道材质"_s;
    const QString diameterTooSmall = u"出错|管径太小，超出流速限制：金属管10m/s;非金属管5m/s"_s;
    const QString opening = u"流量：93.75 L/s (337.50 m3/h) 流速：1.17 m/s"_s;
    // Velocities of the pipe lines by hand, full pipe: v = (D/4)^(2/3)·√(I/1000)/n.
    //   DN200 (200 mm), 10 ‰, n 0.013: 0.05^(2/3) = 0.135721; ·0.1/0.013 = 1.044 m/s
    //   the same at 9 ‰: 1.044·√0.9 = 0.990 m/s
    //   dn160 (152 mm), 30 ‰, n 0.009: 0.038^(2/3) = 0.113029; ·0.173205/0.009 = 2.175 m/s
    //   DN50 of steel carrying 12.00 L/s: v = Q/A = 0.012/(π·0.025²) = 6.112 m/s
    const Case cases[] = {
        {"ditch defaults at opening", [](PipeToolModel &, DitchToolModel &) {}, false, opening, {}},
        {"ditch depth for 10 L/s",
         [](PipeToolModel &, DitchToolModel &d) {
             d.byShuiShen = false;
             d.rb_ByShuiShenClick();
         },
         false,
         u"有效水深：0.043 m  流速：0.59 m/s"_s,
         {}},
        {"trapezoid, side slope 2",
         [](PipeToolModel &, DitchToolModel &d) {
             d.shapeBox.select(1);
             d.cbb_MingGouStyleChange();
         },
         false,
         u"流量：215.95 L/s (777.43 m3/h) 流速：1.35 m/s"_s,
         {}},
        {"trapezoid depth for 10 L/s",
         [](PipeToolModel &, DitchToolModel &d) {
             d.shapeBox.select(1);
             d.cbb_MingGouStyleChange();
             d.byShuiShen = false;
             d.rb_ByShuiShenClick();
         },
         false,
         u"有效水深：0.039 m  流速：0.55 m/s"_s,
         {}},
        {"ditch flow given in m3/h",
         [](PipeToolModel &, DitchToolModel &d) {
             d.byShuiShen = false;
             d.liuLiang = u"36"_s;
             d.liuLiangUnit = 2;
         },
         false,
         u"有效水深：0.043 m  流速：0.59 m/s"_s,
         {}},
        {"ditch deeper than 1000 m",
         [](PipeToolModel &, DitchToolModel &d) {
             d.byShuiShen = false;
             d.liuLiang = u"1"_s;
             d.liuLiangUnit = 1;
             d.shuiLiPoJiang = u"0.0000000001"_s;
         },
         false,
         u"有效水深大于1000m，取消计算"_s,
         {}},
        // The steepest ratio accepted, by hand: A = 0.4·0.2 = 0.08 m², R = 0.08/0.8 = 0.1 m,
        // v = 0.1^(2/3)·√0.5/0.013 = 0.215443·0.707107/0.013 = 11.7186 m/s,
        // Q = 0.08·11.7186 = 0.937486 m³/s = 937.49 L/s = 3374.95 m³/h.
        {"ditch gradient 0.5",
         [](PipeToolModel &, DitchToolModel &d) { d.shuiLiPoJiang = u"0.5"_s; },
         false,
         u"流量：937.49 L/s (3374.95 m3/h) 流速：11.72 m/s"_s,
         {}},
        {"ditch width not a number keeps the line",
         [](PipeToolModel &, DitchToolModel &d) { d.gouKuan = u"."_s; },
         false,
         opening,
         {}},
        {"slope known: DN200 of cast iron",
         [](PipeToolModel &p, DitchToolModel &) {
             p.pipeBox.select(1);
             p.cbb_PipeChange();
             p.flow = u"30"_s;
         },
         true,
         u"管径：DN200；排水能力：32.80L/s(118.07m3/h)；流速：1.04m/s"_s,
         {}},
        {"diameter known: DN200 of cast iron",
         [](PipeToolModel &p, DitchToolModel &) {
             p.pipeBox.select(1);
             p.cbb_PipeChange();
             p.flow = u"30"_s;
             p.byPoDu = false;
             p.rb_ByPoDuClick();
             p.diameterBox.select(2);
         },
         true,
         u"坡度：9.00‰；排水能力：31.12L/s(112.02m3/h)；流速：0.99m/s"_s,
         {}},
        {"0.036 m3/s is 36 L/s",
         [](PipeToolModel &p, DitchToolModel &) {
             p.poDu = u"30"_s;
             p.flow = u"0.036"_s;
             p.flowUnit = 1;
         },
         true,
         u"管径：dn160；排水能力：39.47L/s(142.10m3/h)；流速：2.18m/s"_s,
         {}},
        {"129.6 m3/h is 36 L/s",
         [](PipeToolModel &p, DitchToolModel &) {
             p.poDu = u"30"_s;
             p.flow = u"129.6"_s;
             p.flowUnit = 2;
         },
         true,
         u"管径：dn160；排水能力：39.47L/s(142.10m3/h)；流速：2.18m/s"_s,
         {}},
        {"36 L/s",
         [](PipeToolModel &p, DitchToolModel &) {
             p.poDu = u"30"_s;
             p.flow = u"36"_s;
         },
         true,
         u"管径：dn160；排水能力：39.47L/s(142.10m3/h)；流速：2.18m/s"_s,
         {}},
        {"largest pipe too small at this slope",
         [](PipeToolModel &p, DitchToolModel &) {
             p.pipeBox.select(1);
             p.cbb_PipeChange();
             p.flow = u"36"_s;
         },
         true, design, slopeTooSmall},
        {"plastic: 5 m/s passed before 12 L/s",
         [](PipeToolModel &p, DitchToolModel &) {
             p.pipeBox.select(int(p.pipeBox.items.indexOf(u"塑料试验管"_s)));
             p.cbb_PipeChange();
             p.flow = u"12"_s;
             p.byPoDu = false;
             p.diameterBox.select(0);
         },
         true, design, diameterTooSmall},
        {"steel: 12 L/s below 10 m/s",
         [](PipeToolModel &p, DitchToolModel &) {
             p.pipeBox.select(int(p.pipeBox.items.indexOf(u"钢试验管"_s)));
             p.cbb_PipeChange();
             p.flow = u"12"_s;
             p.byPoDu = false;
             p.diameterBox.select(0);
         },
         true,
         u"坡度：1043.00‰；排水能力：12.00L/s(43.20m3/h)；流速：6.11m/s"_s,
         {}},
        {"steel: 10 m/s passed before 25 L/s",
         [](PipeToolModel &p, DitchToolModel &) {
             p.pipeBox.select(int(p.pipeBox.items.indexOf(u"钢试验管"_s)));
             p.cbb_PipeChange();
             p.flow = u"25"_s;
             p.byPoDu = false;
             p.diameterBox.select(0);
         },
         true, design, diameterTooSmall},
        {"flow 0 keeps the line", [](PipeToolModel &p, DitchToolModel &) { p.flow = u"0"_s; }, true, design, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The pipe tool opens on PVC-U with a prefilled flow of 0: nothing is calculated.
        auto pipe = pipeTool(u"PVC-U排水管"_s, u"10"_s, 0);
        ASSERT_EQ(pipe->realFlow, design);
        DitchToolModel ditch(m_ui);
        ditch.FormCreate();
        ASSERT_EQ(ditch.result, opening);
        m_ui.messages.clear();
        c.set(*pipe, ditch);
        if (c.pipe)
            pipe->DoCalc();
        else
            ditch.DoCalc();
        EXPECT_EQ(c.pipe ? pipe->realFlow : ditch.result, c.result);
        EXPECT_EQ(m_ui.messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
    }
}

TEST_F(PipeToolsTest, InvalidInputsShowTheirBalloonOnlyWhileShown)
{
    PipeToolModel pipe(*m_catalogue, m_ui);
    ComboState main;
    main.items = m_catalogue->ListPipeMaterials() << RectDitch << TrapezoidDitch;
    main.select(int(main.items.size() - 1)); // a ditch was selected in the main window
    pipe.open(main, u"5.0"_s, 0);
    // The ditches are dropped and the first material taken; the flow 0 of a main window
    // that has not calculated yet gives no hint while the window is not shown.
    EXPECT_EQ(pipe.pipeBox.items, m_catalogue->ListPipeMaterials());
    EXPECT_EQ(pipe.pipeBox.currentIndex, 0);
    EXPECT_EQ(pipe.flow, u"0"_s);
    EXPECT_EQ(pipe.poDu, u"5.0"_s);
    EXPECT_TRUE(m_ui.balloon.isEmpty());
    EXPECT_EQ(pipe.realFlow, PipeToolModel::DesignResultText);

    pipe.windowVisible = true;
    EXPECT_EQ(pipe.DoCalc(), PipeToolModel::Outcome::InvalidInput);
    EXPECT_EQ(m_ui.balloon, u"出错：[雨水流量]数值有误，请检查！"_s);
    EXPECT_EQ(m_ui.balloonBox, ToolBox::edt_Flow);
    pipe.flow = u"10"_s;
    pipe.poDu = u""_s;
    EXPECT_EQ(pipe.DoCalc(), PipeToolModel::Outcome::InvalidInput);
    EXPECT_EQ(m_ui.balloon, u"出错：[管道坡度]数值有误，请检查！"_s);
    EXPECT_EQ(m_ui.balloonBox, ToolBox::edt_PoDu);

    // The ditch tool checks in the order of its boxes; the side slope only for a trapezoid.
    const QString gradientTooLarge = u"出错：[水力坡降]是比值（m/m），不能大于0.5；5‰应输入0.005，请检查！"_s;
    struct DitchCase {
        std::function<void(DitchToolModel &)> set;
        ToolBox box;
        QString balloon;
    };
    const DitchCase ditchCases[] = {
        {[](DitchToolModel &d) {
             d.gouKuan = u"0"_s;
             d.cuCaoXiShu.clear();
         },
         ToolBox::edt_GouKuan, u"出错：[沟宽]数值有误，请检查！"_s},
        {[](DitchToolModel &d) { d.cuCaoXiShu = u"."_s; }, ToolBox::edt_CuCaoXiShu,
         u"出错：[粗糙系数]数值有误，请检查！"_s},
        {[](DitchToolModel &d) { d.shuiLiPoJiang = u"0.000"_s; }, ToolBox::edt_ShuiLiPoJiang,
         u"出错：[水力坡降]数值有误，请检查！"_s},
        // A ratio, not ‰: 5 meant as 5 ‰, and the first value above 0.5.
        {[](DitchToolModel &d) { d.shuiLiPoJiang = u"5"_s; }, ToolBox::edt_ShuiLiPoJiang, gradientTooLarge},
        {[](DitchToolModel &d) {
             d.byShuiShen = false;
             d.shuiLiPoJiang = u"0.501"_s;
         },
         ToolBox::edt_ShuiLiPoJiang, gradientTooLarge},
        {[](DitchToolModel &d) {
             d.shapeBox.select(1);
             d.bianPoXiShu = u"0"_s;
         },
         ToolBox::edt_BianPoXiShu, u"出错：[边坡系数]数值有误，请检查！"_s},
        {[](DitchToolModel &d) { d.shuiShen = u"0..2"_s; }, ToolBox::edt_ShuiShen, u"出错：[沟深]数值有误，请检查！"_s},
        // Pasted text that could not have been typed: no exponent, no blank.
        {[](DitchToolModel &d) { d.shuiShen = u"2e-1"_s; }, ToolBox::edt_ShuiShen, u"出错：[沟深]数值有误，请检查！"_s},
        {[](DitchToolModel &d) { d.shuiShen = u" 0.2"_s; }, ToolBox::edt_ShuiShen, u"出错：[沟深]数值有误，请检查！"_s},
        {[](DitchToolModel &d) {
             d.byShuiShen = false;
             d.liuLiang = u"0"_s;
         },
         ToolBox::edt_LiuLiang, u"出错：[流量]数值有误，请检查！"_s},
    };
    for (const DitchCase &c : ditchCases) {
        DitchToolModel ditch(m_ui);
        ditch.FormCreate();
        const QString before = ditch.result;
        c.set(ditch);
        EXPECT_EQ(ditch.DoCalc(), DitchToolModel::Outcome::InvalidInput);
        EXPECT_EQ(m_ui.balloon, c.balloon);
        EXPECT_EQ(m_ui.balloonBox, c.box);
        EXPECT_EQ(ditch.result, before);
    }
    // A rectangle never reads the side slope.
    DitchToolModel rect(m_ui);
    rect.bianPoXiShu = u"x"_s;
    rect.FormCreate();
    EXPECT_FALSE(rect.sideSlopeVisible);
    EXPECT_EQ(rect.DoCalc(), DitchToolModel::Outcome::Done);
}

// A new input that is refused, or a search that finds no pipe, takes the result of the
// inputs before off the screen: no diameter and 通过 beside "管径太小".
TEST_F(PipeToolsTest, ARefusedInputClearsTheResultBefore)
{
    struct Case {
        const char *what;
        std::function<void(PipeToolModel &)> set;
        PipeToolModel::Outcome outcome;
    };
    const Case cases[] = {
        {"flow 0", [](PipeToolModel &p) { p.flow = u"0"_s; }, PipeToolModel::Outcome::InvalidInput},
        {"slope blank", [](PipeToolModel &p) { p.poDu = QString(); }, PipeToolModel::Outcome::InvalidInput},
        // dn160 (inner 152 mm, n 0.009) at 10 ‰ carries about
        // (1/0.009)·0.038^(2/3)·0.1 m/s × 0.0181 m² = 1.26 m/s × 0.0181 m² = 23 L/s.
        {"400 L/s at 10 ‰", [](PipeToolModel &p) { p.flow = u"400"_s; }, PipeToolModel::Outcome::SearchFailed},
        // dn110 (inner 103.6 mm, 0.00843 m²) would need 400 / 8.43 = 47 m/s > 5 m/s.
        {"400 L/s in dn110",
         [](PipeToolModel &p) {
             p.flow = u"400"_s;
             p.byPoDu = false;
             p.diameterBox.select(int(p.diameterBox.items.indexOf(u"dn110"_s)));
         },
         PipeToolModel::Outcome::SearchFailed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto tool = pipeTool(u"PVC-U排水管"_s, u"10"_s, 10);
        ASSERT_TRUE(tool->realFlow.startsWith(u"管径：dn"_s)) << qPrintable(tool->realFlow);
        ASSERT_FALSE(tool->checkText.isEmpty());
        c.set(*tool);
        EXPECT_EQ(tool->DoCalc(), c.outcome);
        EXPECT_EQ(tool->realFlow, PipeToolModel::DesignResultText);
        EXPECT_TRUE(tool->checkText.isEmpty()) << qPrintable(tool->checkText);
        EXPECT_TRUE(tool->checkLines.isEmpty());
        EXPECT_EQ(tool->capacity.lps, 0);
        EXPECT_EQ(tool->nominalD, 0);
    }
}

TEST_F(PipeToolsTest, DiameterListComesFromTheMergedCatalogue)
{
    // HDPE is overridden by the user file: its own diameters and prefix.
    auto tool = pipeTool(u"HDPE"_s);
    EXPECT_EQ(tool->diameterBox.items, (QStringList{u"dn400"_s, u"dn500"_s}));
    EXPECT_EQ(tool->diameterBox.currentIndex, 0); // the found diameter is selected
    EXPECT_TRUE(tool->realFlow.startsWith(u"管径：dn400；"_s));
    // A material of the user file only.
    tool->pipeBox.select(int(tool->pipeBox.items.indexOf(u"塑料试验管"_s)));
    tool->cbb_PipeChange();
    EXPECT_EQ(tool->diameterBox.items, QStringList{u"DN50"_s});

    // Diameter known with no diameter chosen: the search takes the last entry and the box
    // shows it.
    auto pvc = pipeTool(u"PVC-U排水管"_s);
    pvc->byPoDu = false;
    pvc->rb_ByPoDuClick();
    EXPECT_FALSE(pvc->poDuEnabled);
    EXPECT_TRUE(pvc->diameterEnabled);
    pvc->cbb_PipeChange();
    EXPECT_EQ(pvc->diameterBox.selectedText(), u"dn160"_s);
    EXPECT_EQ(pvc->usedD, 152);
    EXPECT_TRUE(pvc->realFlow.startsWith(u"坡度：2.00‰；"_s)) << qPrintable(pvc->realFlow);
    EXPECT_EQ(pvc->poDu, u"2.00"_s);
    // By nominal diameter.
    pvc->calcByInner = false;
    pvc->DoCalc();
    EXPECT_EQ(pvc->usedD, 160);
}

TEST(PipeToolText, LeadingNumberOfADiameterItem)
{
    EXPECT_EQ(ExtractLeadingNumber(u"dn110"_s), 110);
    EXPECT_EQ(ExtractLeadingNumber(u"DN63.5"_s), 63.5);
    EXPECT_EQ(ExtractLeadingNumber(u"De 90 mm"_s), 90);
    EXPECT_EQ(ExtractLeadingNumber(u"dn"_s), 0);
    EXPECT_EQ(ExtractLeadingNumber(u""_s), 0);
    EXPECT_EQ(ExtractLeadingNumber(u"d1.2.3"_s), 0); // no number
}
