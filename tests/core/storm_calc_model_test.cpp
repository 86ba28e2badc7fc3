// The main window's decisions, driven without a window: lists, formula choice,
// intensity, inputs, modes and the report.
#include "calc/StormCalcModel.h"
#include "common/ProgramPaths.h"
#include "support/FixtureDatabase.h"

#include "common/Error.h"
#include "support/Recorders.h"
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

using Recorder = test::RecordingUi;

QString storm(int id, const QString &province, const QString &city, int type, const QString &a1, const QString &c,
              const QString &a1c, const QString &b, const QString &n, const QString &title, const QString &condition,
              int prior, const QString &hide = QString())
{
    return u"INSERT INTO storm VALUES (%1,'%2','%3',%4,'%5','%6','%7','%8','%9','某地区','某文件','%10','%11',%12,%13);"_s
        .arg(QString::number(id), province, city, QString::number(type), a1, c, a1c, b, n)
        .arg(title, condition, hide.isNull() ? u"NULL"_s : u"'"_s + hide + u"'"_s, QString::number(prior));
}

const QStringList fixtureRows = {
    storm(1, u"天津"_s, u"天津"_s, 4369, u"2011"_s, u"0.811"_s, u""_s, u"8"_s, u"0.711"_s, u"总公式"_s, u""_s, 1),
    storm(2, u"天津"_s, u"天津"_s, 4625, u"1000"_s, u""_s, u"500"_s, u"-2"_s, u"0.7"_s, u"旧公式"_s, u""_s, 2),
    storm(3, u"天津"_s, u"天津"_s, 4369, u"1"_s, u"0"_s, u""_s, u"1"_s, u"1"_s, u"隐藏"_s, u""_s, 3, u"1"_s),
    storm(10, u"广东"_s, u"甲市"_s, 4369, u"1200"_s, u"0"_s, u""_s, u"8"_s, u"0.7"_s, u"P=2"_s, u"P=2"_s, 1),
    storm(11, u"广东"_s, u"甲市"_s, 4369, u"1500"_s, u"0"_s, u""_s, u"10"_s, u"0.75"_s, u"P=5"_s, u"P=5"_s, 2),
    storm(12, u"广东"_s, u"甲市"_s, 4369, u"1800"_s, u"0"_s, u""_s, u"12"_s, u"0.8"_s, u"P=10"_s, u"P=10"_s, 3),
    storm(20, u"广东"_s, u"乙市"_s, 4369, u"2000"_s, u"0.8"_s, u""_s, u"10"_s, u"0.7"_s, u"短历时"_s, u"P≥2|T≤120"_s,
          1),
    storm(21, u"广东"_s, u"乙市"_s, 4369, u"3000"_s, u"0.8"_s, u""_s, u"20"_s, u"0.8"_s, u"总公式 长历时"_s,
          u"P≥2|T>120"_s, 2),
    storm(22, u"广东"_s, u"丙市"_s, 4369, u"2000"_s, u"0.5+0.1LGP"_s, u""_s, u"10"_s, u"0.7"_s, u"区间"_s, u""_s, 1),
    storm(23, u"广东"_s, u"丁市"_s, 4369, u"@"_s, u"100*T"_s, u"1"_s, u""_s, u""_s, u"自由"_s, u""_s, 1),
    storm(30, u"广东"_s, u"戊市"_s, 4369, u"2000"_s, u"0.8"_s, u""_s, u"10"_s, u"0.7"_s, u"总公式"_s, u""_s, 1),
    storm(40, u"广东"_s, u"己市"_s, 4369, u"1200"_s, u"0"_s, u""_s, u"8"_s, u"0.7"_s, u"P=2"_s, u"P=2"_s, 1),
    storm(41, u"广东"_s, u"己市"_s, 4369, u"1500"_s, u"0"_s, u""_s, u"10"_s, u"0.75"_s, u"P=0.5"_s, u"P=0.5"_s, 2),
    storm(50, u"广东"_s, u"庚市"_s, 4369, u"2000"_s, u"0.8"_s, u""_s, u"10"_s, u"0.7"_s, u"总公式"_s, u""_s, 1),
    storm(51, u"广东"_s, u"辛市"_s, 4369, u"1200"_s, u"0"_s, u""_s, u"8"_s, u"0.7"_s, u"P=2"_s, u"P=2"_s, 1),
    storm(60, u"四川"_s, u"成都"_s, 4369, u"2000"_s, u"0.8"_s, u""_s, u"10"_s, u"0.7"_s, u"总公式"_s, u""_s, 1),
    storm(70, u"重庆"_s, u"渝中区"_s, 4369, u"1132"_s, u"0.958"_s, u""_s, u"5.408"_s, u"0.595"_s, u"总公式"_s, u""_s,
          1),
    u"INSERT INTO autocity VALUES (1,'广东','甲市',1,NULL);"_s,
    u"INSERT INTO autocity VALUES (2,'广东','乙市',2,NULL);"_s,
    u"INSERT INTO autocity VALUES (3,'广东','丙市',2,'');"_s,
    u"INSERT INTO autocity VALUES (4,'广东','丁市',2,NULL);"_s,
    u"INSERT INTO autocity VALUES (5,'广东','戊市',3,NULL);"_s,
    u"INSERT INTO autocity VALUES (6,'广东','己市',4,NULL);"_s,
    u"INSERT INTO autocity VALUES (7,'广东','庚市',7,NULL);"_s,
    u"INSERT INTO autocity VALUES (8,'广东','辛市',1,NULL);"_s,
    u"INSERT INTO autocity VALUES (9,'天津','天津',2,'1');"_s, // deleted: not automatic
    u"INSERT INTO substorm VALUES (5,5,10,32,1.2);"_s,
    u"INSERT INTO pipe VALUES ('铸铁管','铸铁管','75|100|150','75|100|150','DN',0.013,NULL);"_s,
    u"INSERT INTO pipe VALUES ('钢管','钢管','75|100|150','75|100|150','DN',0.012,NULL);"_s,
    u"INSERT INTO pipe VALUES ('PE管','塑料管','110|160','100|150','dn',0.009,NULL);"_s,
    u"INSERT INTO pipe VALUES ('塑料管','塑料管','75|110|160|200','70.4|103.6|152|190.2','dn',0.009,NULL);"_s,
    u"INSERT INTO pipe VALUES ('P5','塑料管','110','103.6','dn',0.009,NULL);"_s,
    u"INSERT INTO pipe VALUES ('P6','塑料管','110','103.6','dn',0.009,NULL);"_s,
    u"INSERT INTO pipe VALUES ('P7','塑料管','110','103.6','dn',0.009,NULL);"_s,
    u"INSERT INTO pipe VALUES ('双壁波纹管','塑料管','200|300|400|500|600','195|294|392|490|588','DN',0.010,NULL);"_s,
    u"INSERT INTO Table_G VALUES ('塑料管',4.5,'75','dn',NULL);"_s,
    u"INSERT INTO Table_G VALUES ('塑料管',12.8,'110','dn',NULL);"_s,
    u"INSERT INTO Table_G VALUES ('塑料管',35.5,'160','dn',NULL);"_s,
    u"INSERT INTO options VALUES ('2.17');"_s,
    u"INSERT INTO options VALUES ('2026-01-01');"_s,
};

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override { start(fixtureRows); }

    void start(const QStringList &rows, const QByteArray &userFormulas = {})
    {
        model.reset();
        ui = Recorder();
        paths = MakeProgramPaths(dir.path(), dir.filePath(u"appdata"_s));
        paths.DatabaseTempFile = test::makeFixtureDatabase(dir, rows);
        QFile::remove(paths.UserFormulaFile);
        if (!userFormulas.isEmpty()) {
            QFile f(paths.UserFormulaFile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(userFormulas);
        }
        model = std::make_unique<StormCalcModel>(paths, ui);
        model->textWidth = [](const QString &s) { return int(s.size()) * 10; };
        ASSERT_EQ(model->OpenFormulaDatabase(), StormCalcModel::OpenResult::Ok);
        model->ListPipeMaterials();
        model->RadioButton1Click(ModeRoofSingle);
        model->edit(Box::FlowArea) = u"100"_s; // F has no mode default
        model->SuppressCalc = false;
    }

    void select(const QString &province, const QString &city)
    {
        ASSERT_TRUE(model->selectProvince(province));
        ASSERT_TRUE(model->selectCity(city));
    }

    void calc(const QString &P, const QString &t)
    {
        model->edit(Box::RepeatYear) = P;
        model->edit(Box::StormTime) = t;
        model->MyCalcFuncMain();
    }

    QStringList itemTexts() const
    {
        QStringList r;
        for (const auto &i : model->formulaItems)
            r << i.text;
        return r;
    }

    QTemporaryDir dir;
    Recorder ui;
    ProgramPaths paths;
    std::unique_ptr<StormCalcModel> model;
};

} // namespace

TEST_F(ModelTest, ProvincesCitiesAndFormulaList)
{
    EXPECT_EQ(model->provinceBox.items, (QStringList{u"重庆"_s, u"广东"_s, u"四川"_s, u"天津"_s}));
    // Start-up selects the first province, its first city and that city's first formula.
    EXPECT_EQ(model->provinceBox.selectedText(), u"重庆"_s);
    EXPECT_EQ(model->cityBox.selectedText(), u"渝中区"_s);
    EXPECT_EQ(model->formulaIndex, 0);
    select(u"天津"_s, u"天津"_s);
    EXPECT_EQ(itemTexts(), (QStringList{u"公式一 总公式"_s, u"公式二 旧公式"_s})); // the hidden row is gone
    EXPECT_EQ(model->notice, u"[天津-天津] 共包括2个公式"_s);
    EXPECT_TRUE(model->formulaListEnabled);
    EXPECT_TRUE(model->editingEnabled);
}

TEST_F(ModelTest, TypingPinyinInitialsNarrowsTheProvinceList)
{
    model->provinceTextEdited(u"cq"_s);
    EXPECT_EQ(model->provinceBox.items, (QStringList{u"重庆"_s}));
    EXPECT_TRUE(model->provinceBox.listOpen);
    EXPECT_TRUE(model->SelectedProvince.isEmpty());
    model->provinceTextEdited(u"s"_s);
    EXPECT_EQ(model->provinceBox.items, (QStringList{u"四川"_s}));
    model->provinceTextEdited(u""_s);
    EXPECT_EQ(model->provinceBox.items.size(), 4);
    // Typing in the city box after the province was typed in clears the formula area.
    model->cityTextEdited(u"x"_s);
    EXPECT_TRUE(model->formulaItems.isEmpty());
    EXPECT_FALSE(model->panel.visible);
    model->provinceBox.select(0);
    model->cbb_ProvinceChange();
    EXPECT_EQ(model->SelectedProvince, u"重庆"_s);
    EXPECT_FALSE(model->formulaItems.isEmpty());
}

TEST_F(ModelTest, WorkedExampleOfIntensityAndFlow)
{
    select(u"天津"_s, u"天津"_s);
    model->edit(Box::FlowArea) = u"500"_s;
    model->edit(Box::RunoffCoefficient) = u"0.65"_s;
    calc(u"5"_s, u"5"_s);
    ASSERT_TRUE(ui.errors.isEmpty()) << ui.errors.join(u'\n').toStdString();
    const TAllData &d = model->AllData;
    EXPECT_NEAR(d.A_暴雨强度_LSha, 508.6626, 1e-4);
    EXPECT_NEAR(d.A_暴雨强度_MmMin, 3.05198, 1e-5);
    EXPECT_NEAR(d.A_暴雨强度_MmH, 183.1185, 1e-4);
    EXPECT_NEAR(d.A_单位雨水流量_ls, 330.6307, 1e-4);
    EXPECT_NEAR(d.A_总雨水流量_ls, 16.53154, 1e-5);
    EXPECT_NEAR(d.A_总雨水流量_m3s, 0.01653154, 1e-8);
    EXPECT_NEAR(d.A_总雨水流量_m3h, 59.51353, 1e-5);
    EXPECT_DOUBLE_EQ(d.A_雨水流量_ls, d.A_总雨水流量_ls);
    EXPECT_TRUE(
        model->memo.startsWith(u"计算过程：\r\n暴雨强度公式：\r\n      q=2011(1+0.811lgP)/(t+8)^0.711 (L/s.ha)\r\n"
                               "      公式出处：某文件\r\n      适用地区：某地区\r\n其中：\r\n"_s))
        << model->memo.toStdString();
    EXPECT_EQ(model->panel.texts.top, u"2011(1+0.811lgP)"_s);
}

TEST_F(ModelTest, InterpolationBetweenPerPFormulas)
{
    select(u"广东"_s, u"甲市"_s);
    EXPECT_FALSE(model->formulaListEnabled);
    EXPECT_FALSE(model->editingEnabled);
    EXPECT_EQ(itemTexts().last(), u"临时"_s);
    EXPECT_EQ(model->notice, u"[广东-甲市] 共包括3个公式 [按P-t自动选择]"_s);

    calc(u"5"_s, u"10"_s); // a published P: the formula itself
    EXPECT_FALSE(model->memo.contains(u"插值法"_s));
    EXPECT_EQ(model->formulaIndex, 1);

    const struct {
        QString P;
        QString a1, b, n;
    } cases[] = {
        {u"3"_s, u"1300"_s, u"8.66667"_s, u"0.71667"_s}, // between P=2 and P=5
        {u"1"_s, u"1100"_s, u"7.33333"_s, u"0.68333"_s}, // below the first: extrapolated
        {u"20"_s, u"2400"_s, u"16"_s, u"0.9"_s},         // above the last: from the last two
    };
    for (const auto &c : cases) {
        calc(c.P, u"10"_s);
        ASSERT_TRUE(ui.errors.isEmpty()) << ui.errors.join(u'\n').toStdString();
        EXPECT_TRUE(model->memo.contains(u"公式重现期没有符合要求的，用插值法确定公式\r\n"_s));
        EXPECT_EQ(model->WorkFormula.a1, c.a1) << c.P.toStdString();
        EXPECT_EQ(model->WorkFormula.b, c.b) << c.P.toStdString();
        EXPECT_EQ(model->WorkFormula.n, c.n) << c.P.toStdString();
        EXPECT_EQ(itemTexts().last(), u"插值法公式 P="_s + c.P);
        EXPECT_EQ(model->formulaIndex, model->formulaItems.size() - 1);
    }
    // P=3: 1300/(10+8.66667)^0.71667
    calc(u"3"_s, u"10"_s);
    EXPECT_NEAR(model->AllData.A_暴雨强度_LSha, 1300 / std::pow(10 + 8.66667, 0.71667), 1e-9);

    select(u"广东"_s, u"辛市"_s); // one formula only
    ui.errors.clear();
    calc(u"3"_s, u"10"_s);
    ASSERT_EQ(ui.errors.size(), 1);
    EXPECT_TRUE(ui.errors.first().startsWith(u"出错："_s));
    EXPECT_TRUE(model->memo.contains(u"用插值法确定公式"_s)); // the report as far as it was built
}

TEST_F(ModelTest, ChoiceByConditionAndIntervalVariables)
{
    select(u"广东"_s, u"乙市"_s);
    calc(u"2"_s, u"120"_s);
    EXPECT_EQ(model->formulaIndex, 0);
    calc(u"2"_s, u"121"_s);
    EXPECT_EQ(model->formulaIndex, 1);
    calc(u"1"_s, u"10"_s); // no formula applies
    EXPECT_EQ(itemTexts().last(), u"没有对应的公式"_s);
    EXPECT_FALSE(model->panel.fractionVisible);
    EXPECT_EQ(model->panel.caption, u"没有对应的公式"_s);
    EXPECT_TRUE(model->memo.isEmpty());
    EXPECT_TRUE(ui.errors.isEmpty());

    select(u"广东"_s, u"丙市"_s);
    calc(u"10"_s, u"10"_s);
    EXPECT_TRUE(model->memo.contains(u"区间变量计算：\r\n      167A = 2000 = 2000\r\n      c = 0.5+0.1LGP = 0.6\r\n"_s))
        << model->memo.toStdString() << ui.errors.join(u' ').toStdString();
    EXPECT_EQ(model->CityFormulas[0]->c, u"0.5+0.1LGP"_s); // the list entry keeps its expression
    EXPECT_NEAR(model->AllData.A_暴雨强度_LSha, 2000 * 1.6 / std::pow(20, 0.7), 1e-9);

    select(u"广东"_s, u"丁市"_s); // free-form on the automatic path
    ui.errors.clear();
    calc(u"10"_s, u"10"_s);
    ASSERT_EQ(ui.errors.size(), 1);
    EXPECT_EQ(ui.errors.first(), u"出错：无法识别的数值!"_s);

    ui.errors.clear();
    select(u"广东"_s, u"庚市"_s); // unknown kind of choice: nothing is computed
    calc(u"10"_s, u"10"_s);
    EXPECT_EQ(model->memo, u"计算过程：\r\n"_s);
}

TEST_F(ModelTest, TabulatedIntensityAndReturnPeriodList)
{
    select(u"广东"_s, u"戊市"_s);
    model->edit(Box::FlowArea) = u"100"_s;
    calc(u"5.9"_s, u"10.5"_s);
    EXPECT_TRUE(model->memo.contains(u"依据重现期P=5.9年，降雨历时t=10.5分钟进行数据库查询……\r\n"
                                     "在数据库中查询到广东-戊市暴雨强度：200 (L/s.ha)\r\n"_s))
        << model->memo.toStdString();
    EXPECT_EQ(itemTexts().last(), u"直接查表"_s);
    EXPECT_EQ(model->panel.caption, u"q = 200 (L/s.ha)"_s);
    EXPECT_TRUE(model->memo.contains(u"      =1*1*200*100/10000\r\n      =2(L/s)\r\n"_s));
    calc(u"3"_s, u"10"_s); // no table row: by the formula
    EXPECT_TRUE(model->memo.contains(u"没有在数据库中查询到广东-戊市对应暴雨强度,按公式计算\r\n"_s));
    EXPECT_TRUE(model->memo.contains(u"暴雨强度公式："_s));

    select(u"广东"_s, u"己市"_s);
    EXPECT_TRUE(model->repeatYearListVisible);
    EXPECT_EQ(model->repeatYearBox.items, (QStringList{u"2"_s, u"0.5"_s}));
    EXPECT_EQ(model->edit(Box::RepeatYear), u"2"_s);
    select(u"广东"_s, u"甲市"_s);
    EXPECT_FALSE(model->repeatYearListVisible);
}

TEST_F(ModelTest, MainFormulaOnlyOption)
{
    model->showMainFormulaOnly = true;
    select(u"广东"_s, u"乙市"_s); // calc_type 2: only the main formula stays, selectable
    EXPECT_EQ(itemTexts(), (QStringList{u"公式二 总公式 长历时"_s}));
    EXPECT_TRUE(model->formulaListEnabled);
    calc(u"2"_s, u"10"_s); // the shown formula is used although its condition does not hold
    EXPECT_NEAR(model->AllData.A_暴雨强度_LSha, 3000 * (1 + 0.8 * std::log10(2.0)) / std::pow(30, 0.8), 1e-9);

    ui.messages.clear();
    model->showMainFormulaOnly = true;
    select(u"广东"_s, u"甲市"_s); // calc_type 1: the option is switched off with a warning
    EXPECT_FALSE(model->showMainFormulaOnly);
    EXPECT_TRUE(ui.messages.contains(u"注意|广东-甲市 不包含总公式!\r\n总公式优先选项已取消！"_s))
        << ui.messages.join(u';').toStdString();
    EXPECT_EQ(itemTexts().last(), u"临时"_s);
}

TEST_F(ModelTest, UserFormulaFileOverlay)
{
    const QString file = u"// 我的公式\r\n"
                         "0|2|999\r\n"
                         "1|天津|天津|4369|2000|0.8||8|0.7\r\n"
                         "50001|西藏|拉萨|4369|1500|0.8||8|0.7\r\n"
                         "0|1\r\n"_s;
    bool ok = false;
    start(fixtureRows, [&] {
        QTextCodec *c = QTextCodec::codecForName("GBK");
        ok = true;
        return c->fromUnicode(file);
    }());
    ASSERT_TRUE(ok);
    EXPECT_TRUE(model->provinceBox.items.contains(u"西藏"_s));
    EXPECT_EQ(model->provinceBox.items.indexOf(u"西藏"_s), 4); // in key order: CQ GD SC TJ XZ
    select(u"天津"_s, u"天津"_s);
    // id 1 corrected by the user: last, titled 自定义; id 2 hidden by the first hide line.
    EXPECT_EQ(itemTexts(), (QStringList{u"公式一 自定义"_s}));
    EXPECT_EQ(model->CityFormulas[0]->a1, u"2000"_s);
    select(u"西藏"_s, u"拉萨"_s);
    EXPECT_EQ(itemTexts(), (QStringList{u"公式一 自定义"_s}));
}

TEST_F(ModelTest, InputChecks)
{
    select(u"天津"_s, u"天津"_s);
    for (Box box : {Box::FlowArea, Box::RepeatYear, Box::RunoffCoefficient, Box::PipeNum, Box::FlowK}) {
        const QString old = model->edit(box);
        for (const QString &bad : {u"0"_s, u""_s, u"."_s}) {
            model->edit(box) = bad;
            model->MyCalcFuncMain();
            EXPECT_TRUE(ui.balloon.startsWith(u"出错：["_s)) << bad.toStdString();
            EXPECT_TRUE(ui.balloon.endsWith(u"]数值有误，请检查！"_s));
            EXPECT_EQ(ui.balloonBox, box);
            EXPECT_TRUE(model->memo.isEmpty());
        }
        model->edit(box) = old;
    }
    model->edit(Box::FlowArea) = u"0"_s;
    model->MyCalcFuncMain();
    EXPECT_EQ(ui.balloon, u"出错：[汇水面积F]数值有误，请检查！"_s);
    EXPECT_EQ(model->AllData.A_汇水面积, 0); // the parsed value stays in the field
    model->edit(Box::FlowArea) = u"100"_s;
    model->edit(Box::StormTime) = u"0"_s;
    model->MyCalcFuncMain();
    EXPECT_EQ(ui.balloon, u"出错：[降雨历时t(分钟)]数值有误，请检查！"_s);
    model->edit(Box::StormTime) = u"5"_s;

    calc(u"0.5"_s, u"5"_s);
    EXPECT_TRUE(ui.balloon.isEmpty());
    select(u"四川"_s, u"成都"_s);
    calc(u"0.5"_s, u"5"_s);
    EXPECT_EQ(ui.balloon, u"出错：[重现期P]数值有误，请检查！"_s);
    calc(u"1"_s, u"5"_s);
    EXPECT_TRUE(ui.balloon.isEmpty());
}

TEST_F(ModelTest, ModesAndMaterials)
{
    EXPECT_EQ(model->pipeBox.selectedText(), u"塑料管"_s); // the fourth material in the roof modes
    model->RadioButton1Click(ModeEstimate);
    EXPECT_EQ(model->pipeBox.selectedText(), u"双壁波纹管"_s); // the eighth outdoors
    EXPECT_EQ(model->pipeBox.items.mid(8), (QStringList{u"矩形明沟"_s, u"梯形明沟"_s}));
    EXPECT_EQ(model->edit(Box::RepeatYear), u"3"_s);
    EXPECT_EQ(model->edit(Box::StormTime), u"20"_s);
    model->RadioButton1Click(ModeNetwork);
    EXPECT_EQ(model->pipeBox.items.size(), 10);
    model->RadioButton1Click(ModeRoofMulti);
    EXPECT_EQ(model->pipeBox.items.size(), 8);
    EXPECT_TRUE(model->place(Control::EditXuanDiaoGuanPoDu).visible);
    model->RadioButton1Click(ModeRoofSingle);
    EXPECT_FALSE(model->place(Control::EditXuanDiaoGuanPoDu).visible);

    model->RadioButton1Click(ModeEstimate);
    model->pipeBox.select(9);
    model->cbb_PipeChange();
    EXPECT_TRUE(model->place(Control::EditBianPoXiShu).visible);
    EXPECT_TRUE(model->pipeBoxNarrow);
    EXPECT_EQ(model->place(Control::btn_HengGuanPoDu).caption, u"明沟坡度(‰)："_s);
    EXPECT_EQ(model->place(Control::btn_CalcAreaNum).caption, u"明沟数量n："_s);
    EXPECT_EQ(model->edit(Box::BianPoXiShu), u"2.00"_s); // a start value: the trapezoid computes at once
    EXPECT_TRUE(ui.balloon.isEmpty()) << ui.balloon.toStdString();
    EXPECT_EQ(model->AllData.A_明沟边坡系数, 2);
    EXPECT_TRUE(model->memo.contains(u"[明沟计算]"_s));
    model->pipeBox.select(8);
    model->edit(Box::BianPoXiShu) = u"0"_s; // hidden for the rectangle: not read
    model->cbb_PipeChange();
    EXPECT_FALSE(model->place(Control::EditBianPoXiShu).visible);
    EXPECT_TRUE(ui.balloon.isEmpty()) << ui.balloon.toStdString();
    EXPECT_TRUE(model->memo.contains(u"[明沟计算]"_s));
    model->edit(Box::FlowK) = u"3"_s; // k is 1 outdoors whatever the box says
    model->MyCalcFuncMain();
    EXPECT_EQ(model->AllData.A_流量校正系数, 1);
    EXPECT_EQ(model->AllData.A_明沟边坡系数, 0);
    EXPECT_TRUE(model->memo.contains(u"        粗糙系数 = 0.013\r\n"_s)) << model->memo.toStdString();
}

TEST_F(ModelTest, RiserThresholdIsTheFlowWithTwoDecimals)
{
    select(u"天津"_s, u"天津"_s);
    model->edit(Box::FlowArea) = u"88.48"_s; // Q = 4.50065 L/s, written 4.50
    calc(u"5"_s, u"5"_s);
    ASSERT_NEAR(model->AllData.A_雨水流量_ls, 4.50065, 1e-5);
    EXPECT_EQ(model->AllData.A_立管管径, u"dn75"_s);
    EXPECT_DOUBLE_EQ(model->AllData.A_立管排水能力_ls, 4.5);
    EXPECT_TRUE(model->memo.contains(u"        按内径计算 = 是\r\n"_s));
    model->calcByInner = false;
    model->edit(Box::FlowArea) = u"89"_s; // 4.527 L/s: the next row
    model->cbb_PipeChange();
    EXPECT_EQ(model->AllData.A_立管管径, u"dn110"_s);
    EXPECT_TRUE(model->memo.contains(u"        按内径计算 = 否\r\n"_s));
}

TEST_F(ModelTest, MalformedUserFormulasNeverCrashOrReportNonNumbers)
{
    // Field texts a user could write into the formula file, good and bad.
    const QStringList pool = {u""_s,    u"@"_s,    u"P"_s,        u"T"_s,     u"lgP"_s, u"lg(P-1)"_s, u"0"_s,
                              u"-2"_s,  u"+-3"_s,  u"1e308"_s,    u"1E400"_s, u"(("_s,  u"2)"_s,      u"\"1|2\""_s,
                              u"0.5"_s, u"2011"_s, u"0.811lgP"_s, u"∏"_s,     u"e"_s,   u"1,5"_s,     u"x"_s};
    const QStringList types = {u"4369"_s, u"4386"_s, u"8721"_s, u"50"_s, u"0"_s, u"abc"_s, u"-1"_s, u"4402"_s};
    std::mt19937 random(20261216);
    auto pick = [&](const QStringList &from) { return from[int(random() % from.size())]; };
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << u"%1|天津|天津|%2|%3|%4|%5|%6|%7"_s.arg(QString::number(50001 + i), pick(types), pick(pool),
                                                         pick(pool), pick(pool), pick(pool), pick(pool));
    start(fixtureRows, QTextCodec::codecForName("GBK")->fromUnicode(lines.join(u"\r\n"_s)));
    try {
        select(u"天津"_s, u"天津"_s);
    } catch (const Error &) {
        // A type field that is no integer stops the list with a message; nothing else.
    }
    for (int item = 0; item < model->formulaItems.size(); ++item) {
        for (const auto &[P, t] : {std::pair{u"5"_s, u"5"_s}, {u"0.5"_s, u"120"_s}, {u"100"_s, u"1440"_s}}) {
            model->formulaIndex = item;
            model->edit(Box::RepeatYear) = P;
            model->edit(Box::StormTime) = t;
            ASSERT_NO_THROW(model->MyCalcFuncMain());
            for (const QString &bad : {u"inf"_s, u"nan"_s, u"INF"_s, u"NAN"_s})
                EXPECT_FALSE(model->memo.contains(bad)) << model->memo.toStdString();
        }
    }
}

TEST_F(ModelTest, EvaluationErrorKeepsThePartialReport)
{
    select(u"天津"_s, u"天津"_s);
    model->formulaIndex = 1; // style 2 with b = -2 writes (t+-2)
    model->ComboBoxFormulaInCityChange();
    ASSERT_EQ(ui.errors.size(), 1);
    EXPECT_TRUE(ui.errors.first().startsWith(u"出错："_s));
    EXPECT_EQ(model->memo, u"计算过程：\r\n"_s);
}

TEST_F(ModelTest, DatabaseChecksAtStart)
{
    QStringList rows = fixtureRows;
    rows.replace(rows.indexOf(u"INSERT INTO options VALUES ('2.17');"_s), u"INSERT INTO options VALUES ('2.16');"_s);
    paths.DatabaseTempFile = test::makeFixtureDatabase(dir, rows, u"old.db"_s);
    {
        Recorder r;
        StormCalcModel m(paths, r);
        EXPECT_EQ(m.OpenFormulaDatabase(), StormCalcModel::OpenResult::WrongVersion);
        EXPECT_TRUE(r.messages.isEmpty()); // ends without a message
    }
    paths.DatabaseTempFile = dir.filePath(u"gone.db"_s);
    Recorder r;
    StormCalcModel m(paths, r);
    EXPECT_EQ(m.OpenFormulaDatabase(), StormCalcModel::OpenResult::DatabaseMissing);
    EXPECT_EQ(r.messages, (QStringList{u"信息|程序文件损坏，请重新下载新程序文件！"_s}));
    EXPECT_FALSE(QFile::exists(paths.DatabaseTempFile)); // and no empty database was created
}

// A box text the key filter would not let through is that box's input error, whoever
// put it there (a paste, the command line): no negative area, count or slope is sized.
TEST_F(ModelTest, TextsTheKeyFilterRefusesAreInputErrors)
{
    select(u"天津"_s, u"天津"_s);
    const struct {
        Box box;
        QString text, label;
    } cases[] = {
        {Box::FlowArea, u"-100"_s, u"[汇水面积F]"_s},
        {Box::PipeNum, u"-1"_s, u"[管道数量]"_s},
        {Box::RunoffCoefficient, u"-1"_s, u"[综合径流系数ψ]"_s},
        {Box::FlowK, u"-1"_s, u"[流量校正系数k]"_s},
        {Box::StormTime, u"-1"_s, u"[降雨历时t(分钟)]"_s},
        {Box::HengGuanPoDu, u"-1"_s, u"[排出管坡度(‰)]"_s},
        {Box::RepeatYear, u"-5"_s, u"[重现期P]"_s},
        {Box::FlowArea, u"1e3"_s, u"[汇水面积F]"_s},
        {Box::FlowArea, u"+100"_s, u"[汇水面积F]"_s},
        {Box::FlowArea, u" 100"_s, u"[汇水面积F]"_s},
    };
    for (const auto &c : cases) {
        model->RadioButton1Click(ModeRoofSingle);
        model->edit(Box::FlowArea) = u"100"_s;
        model->edit(c.box) = c.text;
        ui.balloon.clear();
        model->MyCalcFuncMain();
        EXPECT_EQ(ui.balloon, u"出错："_s + c.label + u"数值有误，请检查！"_s) << c.text.toStdString();
        EXPECT_EQ(ui.balloonBox, c.box);
        EXPECT_TRUE(model->memo.isEmpty()) << c.text.toStdString();
    }
}

// Below P ≈ 0.05 the factor 1 + C·lg P of the Tianjin formula turns negative.
TEST_F(ModelTest, ANonPositiveIntensityIsNotSized)
{
    select(u"天津"_s, u"天津"_s);
    for (const QString &P : {u"0.001"_s, u"0.05809"_s}) {
        ui.errors.clear();
        calc(P, u"5"_s);
        ASSERT_EQ(ui.errors.size(), 1) << P.toStdString();
        EXPECT_TRUE(ui.errors[0].startsWith(u"出错：暴雨强度q = "_s)) << ui.errors[0].toStdString();
        EXPECT_TRUE(ui.errors[0].contains(u"不大于0"_s));
        EXPECT_FALSE(model->memo.contains(u"[立管计算]"_s));
        EXPECT_FALSE(model->memo.contains(u"流量"_s));
    }
    ui.errors.clear();
    calc(u"0.06"_s, u"5"_s); // just positive: sized
    EXPECT_TRUE(ui.errors.isEmpty());
    EXPECT_GT(model->AllData.A_暴雨强度_LSha, 0);
}

// Values that reach the report are numbers: an overflow ends in the one out-of-range error.
// The inputs are plain digit strings, as they can be typed into the boxes.
TEST_F(ModelTest, OverflowsEndInTheOutOfRangeError)
{
    const QString huge300 = u"1"_s + QString(300, u'0');
    const QString huge308 = u"1"_s + QString(308, u'0');
    const QString subnormal = u"0."_s + QString(319, u'0') + u"1"_s; // 1e-320
    const struct {
        QString place;
        int mode;
        QString material;
        QList<QPair<Box, QString>> inputs;
    } cases[] = {
        {u"天津"_s, ModeRoofSingle, {}, {{Box::FlowArea, huge300}, {Box::PipeNum, u"0.0000000001"_s}}},
        {u"天津"_s, ModeEstimate, u"矩形明沟"_s, {{Box::GouCuCaoXiShu, subnormal}}},
        {u"天津"_s, ModeEstimate, u"矩形明沟"_s, {{Box::GouKuan, huge308}}},
        {u"天津"_s, ModeEstimate, u"梯形明沟"_s, {{Box::BianPoXiShu, huge308}}},
        {u"甲市"_s, ModeRoofSingle, {}, {{Box::RepeatYear, huge308}}}, // interpolation overflows
        {u"戊市"_s, ModeRoofSingle, {}, {{Box::FlowArea, huge308}}},   // tabulated: P, t are keys
    };
    for (const auto &c : cases) {
        select(c.place == u"天津"_s ? u"天津"_s : u"广东"_s, c.place);
        model->RadioButton1Click(c.mode);
        if (!c.material.isEmpty()) {
            model->pipeBox.select(int(model->pipeBox.items.indexOf(c.material)));
            model->cbb_PipeChange();
        }
        model->edit(Box::FlowArea) = u"100"_s;
        if (c.place == u"戊市"_s)
            calc(u"5"_s, u"10"_s);
        for (const auto &[box, text] : c.inputs)
            model->edit(box) = text;
        ui.errors.clear();
        ui.balloon.clear();
        model->MyCalcFuncMain();
        EXPECT_TRUE(ui.balloon.isEmpty()) << ui.balloon.toStdString();
        ASSERT_EQ(ui.errors.size(), 1) << c.place.toStdString() << " mode " << c.mode << "\n"
                                       << model->memo.toStdString();
        EXPECT_EQ(ui.errors[0], u"出错：计算结果超出数值范围，请检查输入的数值"_s);
        EXPECT_FALSE(model->memo.contains(u"inf"_s, Qt::CaseInsensitive)) << model->memo.toStdString();
        EXPECT_FALSE(model->memo.contains(u"nan"_s, Qt::CaseInsensitive)) << model->memo.toStdString();
    }
}

// P and t of a tabulated city are table keys; one beyond the range of a key finds no row
// and the formula is used.
TEST_F(ModelTest, TabulatedLookupWithAHugeReturnPeriod)
{
    select(u"广东"_s, u"戊市"_s);
    calc(u"1"_s + QString(308, u'0'), u"10"_s);
    EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join(u'\n').toStdString();
    EXPECT_TRUE(model->memo.contains(u"没有在数据库中查询到广东-戊市对应暴雨强度,按公式计算"_s));
}

TEST_F(ModelTest, SameReturnPeriodsCannotBeInterpolated)
{
    start(fixtureRows
          + QStringList{
              storm(90, u"广东"_s, u"癸市"_s, 4369, u"1200"_s, u"0"_s, u""_s, u"8"_s, u"0.7"_s, u"P=2"_s, u"P=2"_s, 1),
              storm(91, u"广东"_s, u"癸市"_s, 4369, u"1500"_s, u"0"_s, u""_s, u"10"_s, u"0.75"_s, u"P=2"_s, u"P=2.0"_s,
                    2),
              u"INSERT INTO autocity VALUES (20,'广东','癸市',1,NULL);"_s});
    select(u"广东"_s, u"癸市"_s);
    ui.errors.clear();
    calc(u"3"_s, u"5"_s);
    ASSERT_EQ(ui.errors.size(), 1);
    EXPECT_EQ(ui.errors[0], u"出错：插值计算出错：两个公式的重现期相同"_s);
}

// Enter while typing to search takes the highlighted item, else the only one listed, with
// its cities (or formulas) as a click on it would; with several and none highlighted the
// typed text stays.
TEST_F(ModelTest, EnterTakesTheOnlyOrTheHighlightedMatch)
{
    model->provinceTextEdited(u"cq"_s); // 重庆 alone (CQ)
    ASSERT_TRUE(model->provinceEnter(-1));
    EXPECT_EQ(model->SelectedProvince, u"重庆"_s);
    EXPECT_EQ(model->provinceBox.text, u"重庆"_s);
    EXPECT_EQ(model->cityBox.selectedText(), u"渝中区"_s);
    EXPECT_FALSE(model->formulaItems.isEmpty());

    // Blank: all four listed (重庆, 广东, 四川, 天津); the highlighted third is 四川.
    model->provinceTextEdited(QString());
    EXPECT_FALSE(model->provinceEnter(-1));
    EXPECT_TRUE(model->SelectedProvince.isEmpty());
    EXPECT_FALSE(model->provinceEnter(4)); // past the list: nothing
    ASSERT_TRUE(model->provinceEnter(2));
    EXPECT_EQ(model->SelectedProvince, u"四川"_s);
    EXPECT_EQ(model->cityBox.selectedText(), u"成都"_s);

    // Cities of 广东 by their initials: "j" finds 己市 (ji shi) and 甲市 (jia shi), in this
    // order; Enter takes nothing until one is highlighted.
    select(u"广东"_s, u"乙市"_s);
    model->cityTextEdited(u"j"_s);
    ASSERT_EQ(model->cityBox.items, (QStringList{u"己市"_s, u"甲市"_s}));
    EXPECT_FALSE(model->cityEnter(-1));
    EXPECT_EQ(model->cityBox.text, u"j"_s);
    ASSERT_TRUE(model->cityEnter(1));
    EXPECT_EQ(model->SelectedCity, u"甲市"_s);
    EXPECT_TRUE(model->notice.startsWith(u"[广东-甲市]"_s)) << qPrintable(model->notice);
    // "x": 辛市 (xin shi) alone.
    model->cityTextEdited(u"x"_s);
    ASSERT_TRUE(model->cityEnter(-1));
    EXPECT_EQ(model->SelectedCity, u"辛市"_s);
    EXPECT_EQ(model->cityBox.text, u"辛市"_s);
    // A text that finds nothing takes nothing.
    model->cityTextEdited(u"q"_s);
    EXPECT_TRUE(model->cityBox.items.isEmpty());
    EXPECT_FALSE(model->cityEnter(-1));
    EXPECT_TRUE(model->SelectedCity.isEmpty());
}

// While the user types into the city box, the text names a city only when it is exactly
// that city's name; otherwise nothing is calculated (formula 1 of the previous city
// without its automatic choice would be a wrong answer).
TEST_F(ModelTest, TypingACityNameCalculatesWithThatCityOrNotAtAll)
{
    select(u"广东"_s, u"乙市"_s);
    model->edit(Box::StormTime) = u"150"_s; // T>120: the second formula
    model->MyCalcFuncMain();
    ASSERT_TRUE(model->memo.contains(u"总公式 长历时"_s)) << model->memo.toStdString();

    model->cityTextEdited(u"乙"_s);
    EXPECT_EQ(model->cityBox.currentIndex, -1);
    EXPECT_TRUE(model->memo.isEmpty()) << model->memo.toStdString();
    model->MyCalcFuncMain(); // a key release in a number box
    EXPECT_TRUE(model->memo.isEmpty()) << model->memo.toStdString();
    EXPECT_FALSE(model->panel.visible);

    // The exact name, although no item is picked: that city with its automatic choice.
    model->cityBox.currentIndex = -1;
    model->cityBox.text = u"乙市"_s;
    model->cbb_CityChange();
    EXPECT_TRUE(model->memo.contains(u"总公式 长历时"_s)) << model->memo.toStdString();
    EXPECT_EQ(model->AllData.City, u"乙市"_s);

    // Typing in the province box leaves no place either.
    model->provinceTextEdited(u"G"_s);
    model->MyCalcFuncMain();
    EXPECT_TRUE(model->memo.isEmpty()) << model->memo.toStdString();
}

// hide / deleted: NULL or empty means in use, anything else (blanks too) means ignored.
TEST_F(ModelTest, BlankHideAndDeletedMarksIgnoreTheRow)
{
    start(
        fixtureRows
        + QStringList{
            storm(4, u"天津"_s, u"天津"_s, 4369, u"1"_s, u"0"_s, u""_s, u"1"_s, u"1"_s, u"空白隐藏"_s, u""_s, 4,
                  u"  "_s),
            storm(5, u"天津"_s, u"天津"_s, 4369, u"1"_s, u"0"_s, u""_s, u"1"_s, u"1"_s, u"空串"_s, u""_s, 5, u""_s),
            storm(95, u"广东"_s, u"子市"_s, 4369, u"2000"_s, u"0.8"_s, u""_s, u"10"_s, u"0.7"_s, u"总公式"_s, u""_s, 1),
            u"INSERT INTO autocity VALUES (21,'广东','子市',2,'  ');"_s});
    select(u"天津"_s, u"天津"_s);
    EXPECT_EQ(itemTexts(), (QStringList{u"公式一 总公式"_s, u"公式二 旧公式"_s, u"公式三 空串"_s}));
    EXPECT_EQ(model->calcTypeOf(u"广东"_s, u"子市"_s), 0);
}

// calc_type 3 without a tabulated value falls back on the formulas; when none applies the
// city shows "没有对应的公式" as the choice by condition does.
TEST_F(ModelTest, TabulatedCityWithoutValueOrFormula)
{
    start(fixtureRows
          + QStringList{
              storm(96, u"广东"_s, u"壬市"_s, 4369, u"1200"_s, u"0"_s, u""_s, u"8"_s, u"0.7"_s, u"P=2"_s, u"P=2"_s, 1),
              u"INSERT INTO autocity VALUES (22,'广东','壬市',3,NULL);"_s});
    select(u"广东"_s, u"壬市"_s);
    ui.errors.clear();
    calc(u"3"_s, u"10"_s);
    EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join(u'\n').toStdString();
    EXPECT_EQ(model->panel.caption, u"没有对应的公式"_s);
    EXPECT_FALSE(model->panel.fractionVisible);
    EXPECT_EQ(itemTexts().last(), u"没有对应的公式"_s);
    EXPECT_TRUE(model->memo.isEmpty());
    calc(u"2"_s, u"10"_s); // the formula applies
    EXPECT_TRUE(model->memo.contains(u"[排出管计算(充满度1.0)]"_s));
}
