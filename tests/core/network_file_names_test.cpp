// The name the save dialog proposes (the file the line came from or was last saved as) and
// 载入数据 over a line whose changes are not saved (保存 / 不保存 / 取消).
#include "import/TableImport.h"
#include "network/NetworkFile.h"
#include "support/Files.h"
#include "support/NetworkTestSupport.h"
#include "support/Recorders.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace pluvenor;
using namespace pluvenor::test;
using namespace Qt::Literals::StringLiterals;

namespace {

NetworkTable oneSegment(double length)
{
    NetworkTable t;
    addRow(t, {length, 0.1, 3, 0.65, u"HDPE双壁波纹管"_s, u"3.0"_s});
    return t;
}

// The name the next 保存数据 proposes (the dialog is cancelled).
QString proposedName(NetworkTable &t)
{
    ScriptedNetworkUi ui;
    EXPECT_FALSE(SaveNetworkFile(t, ui));
    return ui.proposedName;
}

TEST(NetworkFileNames, SaveProposesTheNameTheLineCameFromOrWasSavedAs)
{
    TempDir dir;
    NetworkTable t = oneSegment(30);
    EXPECT_EQ(proposedName(t), u"室外详算数据.txt"_s); // a new line

    ScriptedNetworkUi ui;
    ui.saveName = dir.filePath(u"甲线.dat"_s); // saved as 甲线.txt
    ASSERT_TRUE(SaveNetworkFile(t, ui));
    EXPECT_EQ(proposedName(t), dir.filePath(u"甲线.txt"_s));

    // Loaded from 乙线.txt: that name.
    writeFile(dir.filePath(u"乙线.txt"_s), WriteNetworkFileBytes(oneSegment(40)));
    NetworkTable other;
    ui = ScriptedNetworkUi();
    ui.openName = dir.filePath(u"乙线.txt"_s);
    ASSERT_TRUE(LoadNetworkFile(other, ui));
    EXPECT_EQ(proposedName(other), dir.filePath(u"乙线.txt"_s));

    // A line read from a spreadsheet: its name as a data file beside it.
    writeFile(dir.filePath(u"丙线.csv"_s),
              u"管段长度m,本段面积ha,重现期Y,径流系数,管(沟)材质\n30,0.1,3,0.65,PE管\n"_s.toUtf8());
    NetworkTable imported;
    ui = ScriptedNetworkUi();
    ui.openName = dir.filePath(u"丙线.csv"_s);
    ASSERT_TRUE(LoadNetworkFileOrTable(imported, ui));
    EXPECT_EQ(proposedName(imported), dir.filePath(u"丙线.txt"_s));

    // A cleared line is a new one.
    ui = ScriptedNetworkUi();
    ASSERT_TRUE(other.ClearAllData(ui));
    addRow(other, {20, 0.1, 3, 0.65, u"HDPE双壁波纹管"_s, u"3.0"_s});
    EXPECT_EQ(proposedName(other), u"室外详算数据.txt"_s);
}

TEST(NetworkFileNames, LoadingOverChangesNotSavedOffersToSaveThem)
{
    TempDir dir;
    const QString next = dir.filePath(u"下一条.txt"_s);
    writeFile(next, WriteNetworkFileBytes(oneSegment(99)));
    const QString question = u"询问|"_s + NetworkSaveBeforeCloseQuestion();
    const QStringList buttons = {u"保存"_s, u"不保存"_s, u"取消"_s};

    // 取消: no open dialog, the line stays.
    NetworkTable t = oneSegment(30);
    ScriptedNetworkUi ui;
    ui.openName = next;
    ui.choices = {2};
    EXPECT_FALSE(LoadNetworkFile(t, ui));
    EXPECT_EQ(ui.questions, QStringList{question});
    EXPECT_EQ(ui.choiceButtons, buttons);
    EXPECT_EQ(ui.openDialogs, 0);
    EXPECT_EQ(t.cell(1, ColLength), u"30.00"_s);

    // 保存: the save dialog, the line written, then the file loaded.
    ui = ScriptedNetworkUi();
    ui.openName = next;
    ui.choices = {0};
    ui.saveName = dir.filePath(u"现在.txt"_s);
    ASSERT_TRUE(LoadNetworkFile(t, ui));
    EXPECT_EQ(ui.proposedName, u"室外详算数据.txt"_s);
    NetworkTable saved;
    ApplyNetworkFileContent(saved, ReadNetworkFile(dir.filePath(u"现在.txt"_s)));
    EXPECT_EQ(saved.cell(1, ColLength), u"30.00"_s);
    EXPECT_EQ(t.cell(1, ColLength), u"99.00"_s);

    // A save cancelled in its dialog loads nothing.
    t.setCell(1, ColLength, u"31.00"_s);
    ui = ScriptedNetworkUi();
    ui.openName = dir.filePath(u"现在.txt"_s);
    ui.choices = {0};
    EXPECT_FALSE(LoadNetworkFile(t, ui));
    EXPECT_EQ(ui.openDialogs, 0);
    EXPECT_EQ(t.cell(1, ColLength), u"31.00"_s);

    // 不保存: loaded, nothing written.
    ui = ScriptedNetworkUi();
    ui.openName = dir.filePath(u"现在.txt"_s);
    ui.choices = {1};
    ASSERT_TRUE(LoadNetworkFile(t, ui));
    EXPECT_EQ(t.cell(1, ColLength), u"30.00"_s);

    // A line as it was loaded loses nothing: the question of before, OK and Cancel.
    ui = ScriptedNetworkUi();
    ui.openName = next;
    ui.answers = {false};
    EXPECT_FALSE(LoadNetworkFile(t, ui));
    EXPECT_EQ(ui.questions, QStringList{u"询问|载入数据会使现有的数据丢失，继续吗？"_s});
}

} // namespace
