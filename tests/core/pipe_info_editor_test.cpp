// The pipe catalogue editor's model: loading, the grid's row operations, the checks before
// a save and what a save does to the user pipe file.
#include "common/IniFile.h"
#include "common/TextCodec.h"
#include "database/FormulaDatabase.h"
#include "hydraulics/PipeCatalogue.h"
#include "sizing/PipeInfoEditor.h"
#include "support/Files.h"
#include "support/Recorders.h"

#include <gtest/gtest.h>

#include "support/FixtureDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

using Recorder = test::RecordingToolUi;

using test::readFile;
using test::writeFile;

QByteArray gbk(const QString &text)
{
    bool ok = false;
    // toGbk reports through ok whether every character converted; the check is non-fatal, so the
    // bytes are still returned and a later byte comparison also shows the difference.
    QByteArray b = toGbk(text, &ok);
    EXPECT_TRUE(ok);
    return b;
}

// Builds the grid rows an editor is expected to hold from pairs of UTF-8 literals, nominal
// diameter first and calculating inner diameter second; the wall is left default, so these rows
// compare equal only to rows loaded with no wall.
QList<PipeInfoRow> table(std::initializer_list<std::pair<const char *, const char *>> cells)
{
    QList<PipeInfoRow> rows;
    for (const auto &[d, i] : cells)
        rows.append(PipeInfoRow{QString::fromUtf8(d), QString::fromUtf8(i)});
    return rows;
}

// Each test gets a fresh temporary folder holding a fixture database and, beside it, the path of
// the user pipe file that the editor model writes and the catalogue reads back.
class PipeInfoEditorTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Exactly two table materials, in this order: a plastic one whose bores differ from its
        // nominal sizes and a cast iron one whose bores equal them; the expected lists and indexes
        // below rely on both.
        m_db.open(test::makeFixtureDatabase(
            m_dir,
            {
                u"INSERT INTO pipe (PipeName, PipeType, Diamter, InnerDiamter, Prefix, CrudeRadio) "
                "VALUES ('PVC-U排水管', '塑料管', '50|75|110', '46|70.4|103.6', 'dn', 0.009)"_s,
                u"INSERT INTO pipe (PipeName, PipeType, Diamter, InnerDiamter, Prefix, CrudeRadio) "
                "VALUES ('铸铁管', '铸铁管', '100|150|200', '100|150|200', 'DN', 0.013)"_s,
            }));
        // Built here, after the database is open, rather than with the fixture; the user file need
        // not exist yet, since the first save creates it.
        m_catalogue = std::make_unique<PipeCatalogue>(m_db, userFile());
    }

    QString userFile() const { return m_dir.filePath(UserPipeFileName()); }

    // The editor opened from a main window whose material list is the catalogue's (plus
    // the ditches of the outdoor modes), with `material` selected.
    std::unique_ptr<PipeInfoModel> editor(const QString &material)
    {
        // The model gets the same database and catalogue that the tests later read back through,
        // and the recording UI that captures its messages and questions.
        auto e = std::make_unique<PipeInfoModel>(m_db, *m_catalogue, m_ui);
        ComboState main;
        // The ditch entries are appended as the main window's list has them; the editor's own list
        // leaves them out, and a save under a ditch's name is refused.
        main.items = m_catalogue->ListPipeMaterials() << u"矩形明沟"_s << u"梯形明沟"_s;
        // indexOf gives -1 for a name not in the list and select receives it as is; every call
        // here passes a listed material.
        main.select(int(main.items.indexOf(material)));
        // After open the form already holds the selected material's name list, prefix, roughness,
        // class index, metal flag and rows, as the tests read them straight away.
        e->open(main);
        return e;
    }

    QTemporaryDir m_dir;
    FormulaDatabase m_db;
    std::unique_ptr<PipeCatalogue> m_catalogue;
    // Records each message with its kind and each question asked; queued answers are handed to the
    // questions in order.
    Recorder m_ui;
};

} // namespace

TEST_F(PipeInfoEditorTest, SavingATableMaterialUnchangedOverridesItWithoutASecondEntry)
{
    auto e = editor(u"铸铁管"_s);
    EXPECT_EQ(e->pipeBox.items, (QStringList{u"PVC-U排水管"_s, u"铸铁管"_s})); // no ditches
    EXPECT_EQ(e->prefix, u"DN"_s);
    EXPECT_EQ(e->roughness, u"0.013"_s);
    // Class index 1 is the cast iron class; index 0 is the plastic class a new name starts with.
    EXPECT_EQ(e->pipeTypeIndex, 1);
    EXPECT_EQ(e->rows, table({{"100", "100"}, {"150", "150"}, {"200", "200"}}));
    const TPipeMaterial before = m_catalogue->LoadPipeMaterial(u"铸铁管"_s);

    // The save writes a section under the table material's exact name, which from then on
    // overrides the table row; nothing was edited, so every field read back equals the table's.
    ASSERT_TRUE(e->save());
    EXPECT_EQ(m_ui.messages, QStringList{u"确认|保存成功"_s});
    EXPECT_EQ(m_ui.kinds, QList<MessageKind>{MessageKind::Information});
    // A new file: GBK without a byte-order mark, CR LF.
    EXPECT_EQ(readFile(userFile()),
              gbk(u"[铸铁管]\r\nDiamter=100|150|200\r\nInnerDiamter=100|150|200\r\nPrefix=DN\r\n"
                  "CrudeRadio=0.013\r\nPipeType=铸铁管\r\nMetal=1\r\n"_s));
    // The catalogue built in SetUp, before the file existed, sees the saved section without being
    // rebuilt.
    const TPipeMaterial after = m_catalogue->LoadPipeMaterial(u"铸铁管"_s);
    EXPECT_EQ(after.diameters, before.diameters);
    EXPECT_EQ(after.innerDiameters, before.innerDiameters);
    EXPECT_EQ(after.prefix, before.prefix);
    EXPECT_EQ(after.roughness, before.roughness);
    EXPECT_EQ(after.pipeType, before.pipeType);
    EXPECT_TRUE(after.metal);
    EXPECT_EQ(after.metal, before.metal);
    // The overriding section adds no second list entry.
    EXPECT_EQ(m_catalogue->ListPipeMaterials(), (QStringList{u"PVC-U排水管"_s, u"铸铁管"_s}));

    // From then on an edit of the section changes the material everywhere.
    e->rows[2].innerDiameter = u"198"_s;
    e->roughness = u"0.014"_s;
    // A second save rewrites the same section in place instead of adding another, so the material
    // still appears once.
    ASSERT_TRUE(e->save());
    const TPipeMaterial edited = m_catalogue->LoadPipeMaterial(u"铸铁管"_s);
    EXPECT_EQ(edited.innerDiameters, (QStringList{u"100"_s, u"150"_s, u"198"_s}));
    EXPECT_EQ(edited.roughness, 0.014);
    EXPECT_EQ(m_catalogue->ListPipeMaterials().count(u"铸铁管"_s), 1);
}

TEST_F(PipeInfoEditorTest, ANewNameClearsTheFormAndSavesANewSection)
{
    auto e = editor(u"PVC-U排水管"_s);
    // A name not in the list deselects and empties the form, so a new material does not inherit
    // the previous one's sizes or roughness.
    e->pipeTextEdited(u"PVC-U排水管X"_s);
    EXPECT_EQ(e->pipeBox.currentIndex, -1);
    EXPECT_TRUE(e->prefix.isEmpty());
    EXPECT_TRUE(e->roughness.isEmpty());
    EXPECT_TRUE(e->rows.isEmpty());
    EXPECT_EQ(e->currentRow, -1);
    // Typing an entry's name exactly selects and loads it again.
    e->pipeTextEdited(u"PVC-U排水管"_s);
    EXPECT_EQ(e->pipeBox.currentIndex, 0);
    EXPECT_EQ(e->rows.size(), 3);

    // Spaces around the typed name are trimmed on save, as savedName shows.
    e->pipeTextEdited(u"  PE给水管 "_s);
    e->prefix = u"de"_s;
    e->roughness = u"0.009"_s;
    e->pipeTypeIndex = 0;
    for (const auto &[d, i] : {std::pair{u"63"_s, u"51.4"_s}, {u"110"_s, u"90"_s}}) {
        e->addRow();
        // addRow appends an empty row and makes it current, so currentRow indexes the new row on
        // each pass.
        e->rows[e->currentRow] = {d, u' ' + i};
    }
    ASSERT_TRUE(e->save());
    EXPECT_EQ(e->savedName, u"PE给水管"_s);
    const TPipeMaterial pe = m_catalogue->LoadPipeMaterial(u"PE给水管"_s);
    EXPECT_EQ(pe.diameters, (QStringList{u"63"_s, u"110"_s}));
    EXPECT_EQ(pe.innerDiameters, (QStringList{u"51.4"_s, u"90"_s})); // blanks dropped
    EXPECT_EQ(pe.prefix, u"de"_s);
    EXPECT_EQ(pe.roughness, 0.009);
    // The new user material follows the table materials in the list.
    EXPECT_EQ(m_catalogue->ListPipeMaterials(), (QStringList{u"PVC-U排水管"_s, u"铸铁管"_s, u"PE给水管"_s}));

    // The editor's own list takes the new name in.
    ComboState main;
    main.items = m_catalogue->ListPipeMaterials();
    // The editor's list is rebuilt from the main window's, and the saved material stays selected
    // at index 2, after the two table materials.
    RefreshEditorMaterials(*e, main);
    EXPECT_EQ(e->pipeBox.items.last(), u"PE给水管"_s);
    EXPECT_EQ(e->pipeBox.currentIndex, 2);
}

// The metal flag: shown as loaded (a pipe file without the key: from the class), set to
// the class's default when the user picks a class, changed by hand and saved.
TEST_F(PipeInfoEditorTest, MetalFlagIsShownFollowsTheClassAndIsSaved)
{
    // The first section has no Metal key; the second has the cast iron class but says Metal=0.
    writeFile(userFile(),
              gbk(u"[旧铸铁管]\r\nDiamter=300\r\nInnerDiamter=300\r\nPrefix=DN\r\nCrudeRadio=0.013\r\n"
                  "PipeType=铸铁管\r\n"
                  "[混凝土管]\r\nDiamter=300\r\nInnerDiamter=300\r\nPrefix=DN\r\nCrudeRadio=0.013\r\n"
                  "PipeType=铸铁管\r\nMetal=0\r\n"_s));
    auto e = editor(u"PVC-U排水管"_s);
    EXPECT_FALSE(e->metal);
    e->pipeTextEdited(u"旧铸铁管"_s);
    EXPECT_EQ(e->pipeTypeIndex, 1);
    // Without the key the flag follows the class, and cast iron counts as metal.
    EXPECT_TRUE(e->metal);
    e->pipeTextEdited(u"混凝土管"_s);
    EXPECT_EQ(e->pipeTypeIndex, 1);
    // An explicit 0 wins over the class.
    EXPECT_FALSE(e->metal);

    // Choosing a class takes its default; a new name starts as 塑料管, non-metal.
    for (const auto &[index, metal] : {std::pair{2, true}, {0, false}, {1, true}}) {
        e->pipeTypeIndex = index;
        // pipeTypeChanged resets the flag to the class default; the order 2, 0, 1 changes both the
        // class and the expected flag at every step.
        e->pipeTypeChanged();
        EXPECT_EQ(e->metal, metal) << index;
    }
    e->pipeTextEdited(u"新管"_s);
    EXPECT_EQ(e->pipeTypeIndex, 0);
    EXPECT_FALSE(e->metal);

    // Concrete kept in the class 铸铁管 for the riser table, but non-metal.
    e->pipeTextEdited(u"旧铸铁管"_s);
    // Set by hand after the class was loaded, so the class default does not replace it before the
    // save.
    e->metal = false;
    ASSERT_TRUE(e->save());
    EXPECT_FALSE(m_catalogue->LoadPipeMaterial(u"旧铸铁管"_s).metal);
    EXPECT_EQ(m_catalogue->LoadPipeMaterial(u"旧铸铁管"_s).pipeType, u"铸铁管"_s);
    // Metal=0 follows PipeType and the next section begins right after it, so the section was
    // rewritten where it stood, not moved to the end.
    EXPECT_TRUE(fromGbk(readFile(userFile())).contains(u"PipeType=铸铁管\r\nMetal=0\r\n[混凝土管]"_s));
    e->pipeTextEdited(u"PVC-U排水管"_s);
    // Switching away and back reloads the saved section, showing the stored flag.
    e->pipeTextEdited(u"旧铸铁管"_s);
    EXPECT_FALSE(e->metal);
}

// The optional wall column: shown as stored, saved as the key Wall only where a wall is
// given (or was: then emptied), checked when given.
TEST_F(PipeInfoEditorTest, WallsAreShownCheckedAndSaved)
{
    writeFile(userFile(),
              gbk(u"[混凝土管]\r\nDiamter=300|400\r\nInnerDiamter=300|400\r\nPrefix=DN\r\n"
                  "CrudeRadio=0.013\r\nPipeType=铸铁管\r\nMetal=0\r\nWall=30|40\r\n"_s));
    auto e = editor(u"PVC-U排水管"_s);
    // The table material has no walls, so each row's wall is empty.
    EXPECT_EQ(e->rows[0].wall, QString());
    e->pipeTextEdited(u"混凝土管"_s);
    EXPECT_EQ(e->rows, (QList<PipeInfoRow>{{u"300"_s, u"300"_s, u"30"_s}, {u"400"_s, u"400"_s, u"40"_s}}));

    // A negative wall is refused; the current cell moves to row 1, column 2, the wall column.
    e->rows[1].wall = u"-4"_s;
    EXPECT_FALSE(e->save());
    EXPECT_EQ(m_ui.messages.last(), u"注意|第2行的“壁厚(mm)”应为大于0的数值或不填，请检查！"_s);
    EXPECT_EQ(e->currentRow, 1);
    EXPECT_EQ(e->currentColumn, 2);

    // One wall given, one left empty: the outer diameter 300 + 2 × 35 = 370 of the first.
    e->rows[0].wall = u"35"_s;
    e->rows[1].wall = QString();
    ASSERT_TRUE(e->save());
    const TPipeMaterial m = m_catalogue->LoadPipeMaterial(u"混凝土管"_s);
    // The empty second wall is kept as an empty entry, so walls stay aligned with the sizes by
    // index.
    EXPECT_EQ(m.walls, (QStringList{u"35"_s, QString()}));
    EXPECT_EQ(OuterDiameter(m, 0), 370);

    // Every wall emptied: the key stays, empty, and says nothing.
    e->rows[0].wall = QString();
    ASSERT_TRUE(e->save());
    // The section had walls before, so the key is written empty rather than dropped; the catalogue
    // reads an empty Wall as no walls.
    EXPECT_TRUE(fromGbk(readFile(userFile())).endsWith(u"Metal=0\r\nWall=\r\n"_s));
    EXPECT_TRUE(m_catalogue->LoadPipeMaterial(u"混凝土管"_s).walls.isEmpty());

    // A material that never had walls is saved as before, without the key.
    e->pipeTextEdited(u"铸铁管"_s);
    // The table material never had walls, so its new section ends at Metal with no Wall key.
    ASSERT_TRUE(e->save());
    EXPECT_TRUE(fromGbk(readFile(userFile()))
                    .endsWith(u"[铸铁管]\r\nDiamter=100|150|200\r\nInnerDiamter=100|150|200\r\n"
                              "Prefix=DN\r\nCrudeRadio=0.013\r\nPipeType=铸铁管\r\nMetal=1\r\n"_s));
}

TEST_F(PipeInfoEditorTest, RowOperations)
{
    auto e = editor(u"PVC-U排水管"_s);
    ASSERT_EQ(e->currentRow, 0);
    // With the first row current, moveUp leaves the rows unchanged.
    e->moveUp(); // the first row does not move
    EXPECT_EQ(e->rows, table({{"50", "46"}, {"75", "70.4"}, {"110", "103.6"}}));
    e->currentRow = 2;
    e->moveDown(); // nor the last
    EXPECT_EQ(e->rows, table({{"50", "46"}, {"75", "70.4"}, {"110", "103.6"}}));
    e->moveUp();
    EXPECT_EQ(e->rows, table({{"50", "46"}, {"110", "103.6"}, {"75", "70.4"}}));
    EXPECT_EQ(e->currentRow, 1); // the row moved keeps being the current one
    e->moveUp();
    e->moveDown();
    e->moveDown();
    EXPECT_EQ(e->rows, table({{"50", "46"}, {"75", "70.4"}, {"110", "103.6"}}));
    EXPECT_EQ(e->currentRow, 2);

    // The first delete question is answered no, the second yes.
    m_ui.answers = {false, true};
    e->currentRow = 1;
    e->deleteRow(); // cancelled
    EXPECT_EQ(e->rows.size(), 3);
    e->deleteRow();
    // Both questions name the same row, because the first deletion was cancelled.
    EXPECT_EQ(
        m_ui.questions,
        (QStringList{u"确认|确定删除[直径-75 计算内径-70.4]吗？"_s, u"确认|确定删除[直径-75 计算内径-70.4]吗？"_s}));
    EXPECT_EQ(e->rows, table({{"50", "46"}, {"110", "103.6"}}));

    e->addRow();
    EXPECT_EQ(e->rows.size(), 3);
    EXPECT_EQ(e->currentRow, 2);
    // The appended row is empty and becomes the current one.
    EXPECT_EQ(e->rows[2], PipeInfoRow{});
}

// Every form that the calculations could not use is refused: the message names what is
// wrong, the current cell moves to a wrong cell, and the file keeps every byte.
TEST_F(PipeInfoEditorTest, ARejectedSaveLeavesTheFileAsItWas)
{
    // An existing file with a comment line; every refused save below must leave these bytes
    // exactly as written.
    const QByteArray original = gbk(u"; 我的管道\r\n[铸铁管]\r\nDiamter=100\r\n"_s);
    writeFile(userFile(), original);
    struct Case {
        const char *what;
        std::function<void(PipeInfoModel &)> spoil;
        QString message;
        // A row of -1 marks a form-level error, where the current cell is not checked.
        int row = -1, column = 0;
    };
    const Case cases[] = {
        {"empty cell", [](PipeInfoModel &e) { e.rows[1].innerDiameter.clear(); },
         u"第2行的“计算内径(mm)”应为大于0的数值，请检查！"_s, 1, 1},
        {"not a number", [](PipeInfoModel &e) { e.rows[2].diameter = u"110mm"_s; },
         u"第3行的“管径”应为大于0的数值，请检查！"_s, 2, 0},
        {"zero", [](PipeInfoModel &e) { e.rows[0].diameter = u"0"_s; }, u"第1行的“管径”应为大于0的数值，请检查！"_s, 0,
         0},
        {"quoted number", [](PipeInfoModel &e) { e.rows[0].innerDiameter = u"\"46\""_s; },
         u"第1行的“计算内径(mm)”应为大于0的数值，请检查！"_s, 0, 1},
        {"no rows", [](PipeInfoModel &e) { e.rows.clear(); }, u"请至少输入一行管径和计算内径"_s},
        {"Hazen-Williams coefficient", [](PipeInfoModel &e) { e.roughness = u"130"_s; },
         u"粗糙系数n应为大于0且小于1的数值（曼宁公式的粗糙系数，如塑料管0.009，铸铁管0.013），请检查！"_s},
        {"roughness 0", [](PipeInfoModel &e) { e.roughness = u"0"_s; },
         u"粗糙系数n应为大于0且小于1的数值（曼宁公式的粗糙系数，如塑料管0.009，铸铁管0.013），请检查！"_s},
        {"roughness empty", [](PipeInfoModel &e) { e.roughness.clear(); },
         u"粗糙系数n应为大于0且小于1的数值（曼宁公式的粗糙系数，如塑料管0.009，铸铁管0.013），请检查！"_s},
        {"no name",
         [](PipeInfoModel &e) {
             // Clearing the selection makes the typed text the name that the save uses.
             e.pipeBox.currentIndex = -1;
             // A name of spaces only trims to empty.
             e.pipeBox.text = u" "_s;
         },
         u"请输入管道材质的名称"_s},
        {"a ditch",
         [](PipeInfoModel &e) {
             e.pipeBox.currentIndex = -1;
             e.pipeBox.text = u"梯形明沟"_s;
         },
         u"“梯形明沟”是明沟，不能作为管道材质的名称"_s},
        {"only letter case differs",
         [](PipeInfoModel &e) {
             e.pipeBox.currentIndex = -1;
             // Refused because it differs from a table material only in letter case; sections
             // match names by exact spelling, so it would become a separate material.
             e.pipeBox.text = u"pvc-u排水管"_s;
         },
         u"已有管道材质“PVC-U排水管”，名称只差字母大小写：请使用该名称或另取名称"_s},
        {"bracket in the name",
         [](PipeInfoModel &e) {
             e.pipeBox.currentIndex = -1;
             // A bracket would end the INI section header early.
             e.pipeBox.text = u"PE]管"_s;
         },
         u"管道材质的名称不能含有方括号"_s},
        {"a character GBK cannot hold", [](PipeInfoModel &e) { e.prefix = u"dn😀"_s; }, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh editor for each case, so one spoiled form does not carry into the next.
        auto e = editor(u"PVC-U排水管"_s);
        e->currentRow = 0;
        e->currentColumn = 0;
        // Cleared so each case must produce exactly one message.
        m_ui.messages.clear();
        c.spoil(*e);
        EXPECT_FALSE(e->save());
        ASSERT_EQ(m_ui.messages.size(), 1);
        // A null message marks the case that passes the checks but cannot be encoded; it is
        // reported as a file error, not as a warning.
        if (c.message.isNull()) {
            EXPECT_TRUE(m_ui.messages[0].startsWith(u"错误|出错：无法保存文件"_s)) << qPrintable(m_ui.messages[0]);
        } else {
            EXPECT_EQ(m_ui.messages[0], u"注意|"_s + c.message);
        }
        if (c.row >= 0) {
            EXPECT_EQ(e->currentRow, c.row);
            EXPECT_EQ(e->currentColumn, c.column);
        }
        // The file is untouched even when the error is found only while encoding, so nothing is
        // written before the whole text converts.
        EXPECT_EQ(readFile(userFile()), original);
    }
}

TEST_F(PipeInfoEditorTest, CommentsOtherSectionsAndTheEncodingSurviveASave)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        TextEncoding encoding;
    };
    // The section being edited spells its key diamter in lower case and has an extra key; comments
    // and the other sections surround it.
    const QString text = u"; 自定义管道（供应商目录）\r\n"
                         "[PE管]\r\n"
                         "Diamter=63|75\r\n"
                         "InnerDiamter=51.4|61.4\r\n"
                         "; 旧值 0.010\r\n"
                         "CrudeRadio=0.009\r\n"
                         "Note=保留\r\n"
                         "\r\n"
                         "[PVC-U排水管]\r\n"
                         "diamter=1\r\n"
                         "Color=grey\r\n"
                         "\r\n"
                         "[其它]\r\n"
                         "x=1\r\n"_s;
    // The save must keep the encoding of the file it read, GBK or UTF-8 with a byte-order mark.
    const Case cases[] = {
        {"GBK", gbk(text), TextEncoding::Gbk},
        {"UTF-8 with a byte-order mark", encodeText(text, TextEncoding::Utf8Bom), TextEncoding::Utf8Bom},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(userFile(), c.bytes);
        auto e = editor(u"PVC-U排水管"_s);
        // The user section as stored, the roughness of the file missing.
        EXPECT_EQ(e->rows, table({{"1", ""}}));
        EXPECT_TRUE(e->roughness.isEmpty());
        e->rows = table({{"50", "46"}, {"110", "103.6"}});
        // Written as typed, with its trailing zero, as the reopened editor shows.
        e->roughness = u"0.0090"_s;
        e->prefix = u"dn"_s;
        ASSERT_TRUE(e->save());
        // Existing keys keep their place and spelling; missing keys are added after the section's
        // last key and before its blank line, and the rest of the file is unchanged.
        const QString expected = u"; 自定义管道（供应商目录）\r\n"
                                 "[PE管]\r\n"
                                 "Diamter=63|75\r\n"
                                 "InnerDiamter=51.4|61.4\r\n"
                                 "; 旧值 0.010\r\n"
                                 "CrudeRadio=0.009\r\n"
                                 "Note=保留\r\n"
                                 "\r\n"
                                 "[PVC-U排水管]\r\n"
                                 "diamter=50|110\r\n"
                                 "Color=grey\r\n"
                                 "InnerDiamter=46|103.6\r\n"
                                 "Prefix=dn\r\n"
                                 "CrudeRadio=0.0090\r\n"
                                 "PipeType=塑料管\r\n"
                                 "Metal=0\r\n"
                                 "\r\n"
                                 "[其它]\r\n"
                                 "x=1\r\n"_s;
        EXPECT_EQ(readFile(userFile()), encodeText(expected, c.encoding));
        // Reopened, the roughness shows as stored.
        auto again = editor(u"PVC-U排水管"_s);
        EXPECT_EQ(again->roughness, u"0.0090"_s);
        EXPECT_EQ(again->rows, table({{"50", "46"}, {"110", "103.6"}}));
    }
}
