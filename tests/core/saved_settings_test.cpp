// The main window's settings in options.ini: saved at the end, restored at the start.
#include "calc/SavedSettings.h"
#include "calc/Startup.h"
#include "calc/StormCalcModel.h"
#include "common/Error.h"
#include "common/IniFile.h"
#include "common/ProgramPaths.h"
#include "common/TextCodec.h"
#include "support/Files.h"
#include "support/FixtureDatabase.h"
#include "support/Recorders.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

using test::readFile;
using test::writeFile;

// Counts the calculations that really run: the driver starts each one by hiding the
// balloon, and returns at once while SuppressCalc is set.
class Recorder : public test::RecordingUi {
public:
    void hideBalloon() override
    {
        RecordingUi::hideBalloon();
        // While model is null, before a test points it at its model, nothing is counted, though
        // the base class still records the call.
        if (model && !model->SuppressCalc)
            ++calculations;
    }
    // Not owned: it must be pointed at each new model, as fresh() does, or the count would follow
    // a model no longer under test.
    const StormCalcModel *model = nullptr;
    int calculations = 0;
};

// The id fills both the first and the last column; the names are pasted between quotes as they
// are, so they must hold no quote.
QString storm(int id, const QString &province, const QString &city, const QString &title, const QString &condition)
{
    return u"INSERT INTO storm VALUES (%1,'%2','%3',4369,'2000','0.8','','10','0.7','某地区','某文件','%4','%5',NULL,%1);"_s
        .arg(QString::number(id), province, city, title, condition);
}

// 天津 has two formulas, so formula index 1 is valid there. 广东-己市 has conditioned formulas and an
// autocity row, which give the fixed return-period list seen below. 北京 ends up first in the
// province list.
const QStringList rows = {
    storm(1, u"天津"_s, u"天津"_s, u"总公式"_s, u""_s),
    storm(2, u"天津"_s, u"天津"_s, u"旧公式"_s, u""_s),
    storm(3, u"广东"_s, u"广州"_s, u"总公式"_s, u""_s),
    storm(4, u"广东"_s, u"己市"_s, u"P=7"_s, u"P=7"_s),
    storm(5, u"广东"_s, u"己市"_s, u"P=10"_s, u"P=10"_s),
    storm(6, u"北京"_s, u"北京"_s, u"总公式"_s, u""_s),
    u"INSERT INTO autocity VALUES (1,'广东','己市',4,NULL);"_s,
    u"INSERT INTO pipe VALUES ('铸铁管','铸铁管','75|100|150','75|100|150','DN',0.013,NULL);"_s,
    u"INSERT INTO pipe VALUES ('钢管','钢管','75|100|150','75|100|150','DN',0.012,NULL);"_s,
    u"INSERT INTO pipe VALUES ('PE管','塑料管','110|160','100|150','dn',0.009,NULL);"_s,
    u"INSERT INTO pipe VALUES ('塑料管','塑料管','75|110|160|200','70.4|103.6|152|190.2','dn',0.009,NULL);"_s,
    u"INSERT INTO Table_G VALUES ('塑料管',4.5,'75','dn',NULL);"_s,
    u"INSERT INTO Table_G VALUES ('塑料管',12.8,'110','dn',NULL);"_s,
    u"INSERT INTO Table_G VALUES ('塑料管',35.5,'160','dn',NULL);"_s,
    u"INSERT INTO options VALUES ('2.17');"_s,
    u"INSERT INTO options VALUES ('2026-01-01');"_s,
};

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        paths = MakeProgramPaths(dir.path(), dir.filePath(u"appdata"_s));
        // The database path is swapped for a fixture built from rows before any model is made, so
        // every model opens this data.
        paths.DatabaseTempFile = test::makeFixtureDatabase(dir, rows);
        model = fresh();
    }
    // A model as the start-up leaves it before the restore: lists filled, mode 1.
    std::unique_ptr<StormCalcModel> fresh()
    {
        auto m = std::make_unique<StormCalcModel>(paths, ui);
        m->textWidth = [](const QString &s) { return int(s.size()) * 10; };
        EXPECT_EQ(m->OpenFormulaDatabase(), StormCalcModel::OpenResult::Ok);
        m->ListPipeMaterials();
        m->RadioButton1Click(ModeRoofSingle);
        // SuppressCalc is cleared before the first calculation so that a report exists, as after
        // the start-up's own calculation.
        m->SuppressCalc = false;
        m->MyCalcFuncMain();
        // Repointed before the caller's assignment destroys the old model, so the recorder watches
        // the new one's SuppressCalc.
        ui.model = m.get();
        return m;
    }
    // What StartupOnIdle does around the restore.
    void restore(WindowOptions &options)
    {
        ui.calculations = 0;
        // Set around RestoreSettings so the many box changes it makes run no calculation; exactly
        // one follows once it is cleared.
        model->SuppressCalc = true;
        RestoreSettings(*model, options, paths.OptionsIniPath);
        model->SuppressCalc = false;
        EXPECT_EQ(ui.calculations, 0) << "no calculation while restoring";
        model->MyCalcFuncMain();
        EXPECT_EQ(ui.calculations, 1);
    }

    QTemporaryDir dir;
    Recorder ui;
    ProgramPaths paths;
    std::unique_ptr<StormCalcModel> model;
};

TEST_F(SettingsTest, StartUpRestoresThenCalculatesExactlyOnce)
{
    // Written in GBK; 计算类型序号=2 comes back as ModeRoofMulti and 公式编号=1 as 天津's second formula.
    writeFile(
        paths.OptionsIniPath,
        toGbk(
            u"[LASTDATA]\r\n计算类型序号=2\r\n只显示总公式=1\r\n按内径计算=0\r\n管材序号=1\r\n省=天津\r\n市=天津\r\n公式编号=1\r\n"_s));
    // A model built here, not by fresh(), leaves the opening, list filling and first calculation
    // to StartupOnIdle itself.
    auto m = std::make_unique<StormCalcModel>(paths, ui);
    m->textWidth = [](const QString &s) { return int(s.size()) * 10; };
    ui.model = m.get();
    ui.calculations = 0;
    ASSERT_TRUE(StartupOnIdle(*m));
    // One calculation before the restore and one after it; none while restoring.
    EXPECT_EQ(ui.calculations, 2);
    EXPECT_FALSE(m->SuppressCalc);
    EXPECT_EQ(m->mode, ModeRoofMulti);
    EXPECT_EQ(m->cityBox.selectedText(), u"天津"_s);
    EXPECT_EQ(m->formulaIndex, 1);
    EXPECT_FALSE(m->memo.isEmpty()); // the report of the restored place
}

TEST_F(SettingsTest, FirstStartWithoutOptionsIni)
{
    model->calcByInner = false; // the window's design value: the restore ticks it
    // Leaving mode 1 first makes the restore's return to ModeRoofSingle visible.
    model->RadioButton1Click(ModeEstimate);
    WindowOptions options;
    // Set false so the default true that the restore writes can be seen.
    options.showAreaDefine = false;
    restore(options);
    EXPECT_EQ(model->mode, ModeRoofSingle);
    EXPECT_TRUE(model->calcByInner);
    EXPECT_FALSE(model->showMainFormulaOnly);
    EXPECT_TRUE(options.showAreaDefine);
    // Without a file, 北京 is the first province, and the edit boxes get their defaults.
    EXPECT_EQ(model->provinceBox.selectedText(), u"北京"_s);
    EXPECT_EQ(model->cityBox.selectedText(), u"北京"_s);
    EXPECT_EQ(model->formulaIndex, 0);
    EXPECT_EQ(model->edit(Box::GouKuan), u"0.40"_s);
    EXPECT_EQ(model->edit(Box::GouCuCaoXiShu), u"0.013"_s);
    EXPECT_FALSE(model->memo.isEmpty());
}

TEST_F(SettingsTest, WhatIsSavedComesBackAndOtherKeysStay)
{
    // Keys the save does not own, in another section and in LASTDATA, must survive it.
    writeFile(paths.OptionsIniPath, toGbk(u"[其他]\r\n键=值\r\n[LASTDATA]\r\n旧键=1\r\n"_s));
    model->RadioButton1Click(ModeRoofMulti);
    ASSERT_TRUE(model->selectProvince(u"天津"_s));
    model->formulaIndex = 1;
    model->calcByInner = false;
    model->edit(Box::RepeatYear) = u"5"_s;
    model->edit(Box::FlowArea) = u" 250 "_s;
    model->edit(Box::XuanDiaoGuanPoDu) = u"abc"_s; // restored as stored; the check comes later
    model->pipeBox.select(2);
    WindowOptions saved;
    saved.showAreaDefine = false;
    SaveSettings(*model, saved, paths.OptionsIniPath);

    const IniFile ini = IniFile::read(paths.OptionsIniPath);
    EXPECT_EQ(ini.readString(u"其他"_s, u"键"_s), u"值"_s);
    EXPECT_EQ(ini.readString(u"LASTDATA"_s, u"旧键"_s), u"1"_s);
    // An existing key keeps its place, and the saved keys follow in the save's own order, ending
    // with 计算类型序号.
    EXPECT_EQ(
        ini.keys(u"LASTDATA"_s),
        (QStringList{u"旧键"_s, u"只显示总公式"_s, u"按内径计算"_s, u"省"_s, u"市"_s, u"公式编号"_s, u"重现期"_s,
                     u"降雨历时"_s, u"流量校正系数"_s, u"汇水面积"_s, u"综合径流系数"_s, u"横管坡度"_s, u"悬吊管坡度"_s,
                     u"管道数量"_s, u"管材序号"_s, u"明沟宽"_s, u"明沟粗糙系数"_s, u"计算类型序号"_s}));
    EXPECT_EQ(ini.readString(u"OPTIONS"_s, u"显示适用范围图示"_s), u"0"_s);
    // Every saved value has a GBK code, so the file stays GBK.
    EXPECT_EQ(ini.encoding(), TextEncoding::Gbk);

    // A fresh model shows that the values come from the file, not from the model that was saved.
    model = fresh();
    WindowOptions options;
    restore(options);
    EXPECT_FALSE(options.showAreaDefine);
    EXPECT_EQ(model->mode, ModeRoofMulti);
    EXPECT_FALSE(model->calcByInner);
    EXPECT_EQ(model->provinceBox.selectedText(), u"天津"_s);
    EXPECT_EQ(model->cityBox.selectedText(), u"天津"_s);
    EXPECT_EQ(model->formulaIndex, 1);
    EXPECT_EQ(model->edit(Box::RepeatYear), u"5"_s);
    EXPECT_EQ(model->edit(Box::FlowArea), u"250"_s); // the INI service drops the blanks around a value
    EXPECT_EQ(model->edit(Box::XuanDiaoGuanPoDu), u"abc"_s);
    EXPECT_EQ(model->pipeBox.currentIndex, 2);
}

TEST_F(SettingsTest, StoredValuesMeetTheLists)
{
    const struct {
        const char *what;
        QString file;
        QString province, city, repeatYear;
        int formulaIndex;
    } cases[] = {
        {"a fixed list of return periods replaces the restored one",
         u"[LASTDATA]\r\n省=广东\r\n市=己市\r\n重现期=3\r\n"_s, u"广东"_s, u"己市"_s, u"7"_s, 0},
        {"a province no longer listed gives the first one and ends the restore",
         u"[LASTDATA]\r\n省=西藏\r\n市=拉萨\r\n公式编号=1\r\n重现期=9\r\n"_s, u"北京"_s, u"北京"_s, u"9"_s, 0},
        {"a city no longer listed gives the province's first city",
         u"[LASTDATA]\r\n省=广东\r\n市=无此市\r\n公式编号=1\r\n"_s, u"广东"_s, u"广州"_s, u"5"_s, 0},
        {"a formula index outside the list selects the first formula",
         u"[LASTDATA]\r\n省=天津\r\n市=天津\r\n公式编号=7\r\n重现期= \r\n"_s, u"天津"_s, u"天津"_s, u"5"_s, 0},
        {"a blank text key leaves the box, a stored index selects",
         u"[LASTDATA]\r\n省=天津\r\n市=天津\r\n公式编号=1\r\n重现期=\r\n明沟宽=\r\n"_s, u"天津"_s, u"天津"_s, u"5"_s,
         1},
    };
    // Each case rewrites options.ini and starts from a fresh model, so no case sees another's
    // state.
    for (const auto &c : cases) {
        writeFile(paths.OptionsIniPath, toGbk(c.file));
        model = fresh();
        WindowOptions options;
        restore(options);
        EXPECT_EQ(model->provinceBox.selectedText(), c.province) << c.what;
        EXPECT_EQ(model->cityBox.selectedText(), c.city) << c.what;
        EXPECT_EQ(model->edit(Box::RepeatYear), c.repeatYear) << c.what;
        EXPECT_EQ(model->formulaIndex, c.formulaIndex) << c.what;
    }
    // "明沟宽" is assigned even when stored empty.
    EXPECT_EQ(model->edit(Box::GouKuan), QString());
}

TEST_F(SettingsTest, ANameOutsideGbkIsSavedInUtf8AndAFailedSaveLeavesTheOldFile)
{
    // 𠀾 has no GBK code, so the whole file is saved as UTF-8 with a byte order mark rather than
    // losing the character.
    model->edit(Box::FlowArea) = u"𠀾"_s;
    SaveSettings(*model, WindowOptions(), paths.OptionsIniPath);
    EXPECT_TRUE(readFile(paths.OptionsIniPath).startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(IniFile::read(paths.OptionsIniPath).readString(u"LASTDATA"_s, u"汇水面积"_s), u"𠀾"_s);

    // The settings folder is a plain file: the save fails with a message.
    const QString blocked = dir.filePath(u"blocked"_s);
    // A plain file named blocked stands where the folder should be, so the save throws Error, and
    // the file in the way keeps its content.
    writeFile(blocked, "x");
    EXPECT_THROW(SaveSettings(*model, WindowOptions(), blocked + u"/options.ini"_s), Error);
    EXPECT_EQ(readFile(blocked), "x");
}

} // namespace
