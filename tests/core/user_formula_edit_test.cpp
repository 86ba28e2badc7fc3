// Adding, correcting, deleting and hiding formulas in the user formula file, and the main
// window's add/modify/delete over its presentation model.
#include "calc/StormCalcModel.h"
#include "calc/UserFormulaActions.h"
#include "common/Error.h"
#include "common/ProgramPaths.h"
#include "common/TextCodec.h"
#include "formula/TFormulaObject.h"
#include "support/Files.h"
#include "support/FixtureDatabase.h"
#include "support/Recorders.h"
#include "userdata/FormulaDialogModel.h"
#include "userdata/UserFormulaEditing.h"
#include "userdata/UserFormulaFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

using test::readFile;
using test::writeFile;

// Every field has a fixed value except a1, so tests can tell stored formulas apart (2500 against
// 2011, for example). Type 4369 is a style-one code, so the composed line puts 0.811 in the sixth
// field and leaves the seventh empty: 50001|天津|天津|4369|2011|0.811||8|0.711.
UserFormulaInput tianjin(const QString &a1 = u"2011"_s)
{
    return {u"天津"_s, u"天津"_s, 4369, a1, u"0.811"_s, u"8"_s, u"0.711"_s};
}

// ---------------------------------------------------------------------------------
// Type codes

TEST(FormulaType, TheTwelveDialogCodesRoundTrip)
{
    // Rows are indexed by unit. Columns are indexed by k = style * 2 + log, so log varies fastest.
    // For example, unit 1, style 1, log 0 gives k = 2 and the code 4642.
    const int expected[3][4] = {{4369, 8465, 4625, 8721}, {4386, 8482, 4642, 8738}, {4402, 8498, 4658, 8754}};
    for (int unit = 0; unit < 3; ++unit) {
        // k restarts at column 0 for each unit row, because the inner loops walk the four
        // style/log pairs in column order.
        int k = 0;
        for (int style = 0; style < 2; ++style)
            for (int log = 0; log < 2; ++log) {
                // Each code must survive a round trip: composing it, accepting it as a dialog
                // code, and decoding it back must give the same three indices.
                const int code = ComposeFormulaType(unit, style, log);
                EXPECT_EQ(code, expected[unit][k++]) << unit << style << log;
                EXPECT_TRUE(IsDialogFormulaType(code));
                const FormulaChoices back = FormulaChoicesFromType(code);
                EXPECT_EQ(back.unit, unit);
                EXPECT_EQ(back.style, style);
                EXPECT_EQ(back.log, log);
            }
    }
    // 4370 is one above a valid code, and it must not be accepted as one of the twelve.
    EXPECT_FALSE(IsDialogFormulaType(4370));
}

TEST(FormulaType, ChoicesLeftOpenForCodesWithoutTheirBits)
{
    // A database code without unit, style or logarithm bits changes none of the lists;
    // a q formula stored with the mm/min unit bits does not pass for an i formula.
    const FormulaChoices none = FormulaChoicesFromType(0);
    // Code 0 must decode to zero in all three fields.
    EXPECT_FALSE(none.unit || none.style || none.log);
    // 0x01 together with 0x20 must still decode to unit 0, while the 0x200 and 0x2000 bits alone
    // must be enough for StyleTwo and LogLn.
    const FormulaChoices odd = FormulaChoicesFromType(0x01 | 0x20 | 0x200 | 0x2000);
    EXPECT_FALSE(odd.unit);
    EXPECT_EQ(odd.style, StyleTwo);
    EXPECT_EQ(odd.log, LogLn);
}

// ---------------------------------------------------------------------------------
// Lines

TEST(UserFormulaLines, NextIdFillsTheFirstGapFrom50001)
{
    // Each case pairs a file's lines with the id an add must take.
    const struct {
        QStringList lines;
        int next;
    } cases[] = {
        {{}, 50001},
        {{u"50001|a|b|4369|1|1||1|1"_s, u"50003|a|b|4369|1|1||1|1"_s}, 50002},
        {{u"// 50001 in a comment"_s, u""_s, u"0|50001|50002"_s, u"3|a|b|4369|1|1||1|1"_s}, 50001},
        {{u" 50001 |a|b|4369|1|1||1|1"_s, u"50000|a|b|4369|1|1||1|1"_s}, 50002},
    };
    // On failure the lines are printed joined by " / ", so the failing case can be identified.
    for (const auto &c : cases)
        EXPECT_EQ(NextUserFormulaId(c.lines), c.next) << c.lines.join(u" / "_s).toStdString();
}

// The message names the file and the line (from 1, comment lines counted), so that the
// user can mend it; an edit of the file names its whole path, and writes nothing.
TEST(UserFormulaLines, AnIdThatIsNoIntegerStopsAddAndModifyUnchanged)
{
    QStringList lines = {u"// mine"_s, u"50001|a|b|4369|1|1||1|1"_s, u"x1|a|b|4369|1|1||1|1"_s};
    // This copy proves afterwards that neither failed store touched the list.
    const QStringList before = lines;
    // An add (no id) and a modify of 50001 must both stop at the bad id, even though 50001 itself
    // is valid.
    for (const std::optional<int> modified : {std::optional<int>(), std::optional<int>(50001)}) {
        try {
            StoreUserFormulaLine(lines, tianjin(), modified);
            // ADD_FAILURE lets the loop go on to the other case, which FAIL would not.
            ADD_FAILURE() << "stored";
        } catch (const Error &e) {
            // With only a list of lines and no path, the message names the bare file name.
            EXPECT_EQ(e.message(), u"文件“自定义暴雨强度公式.txt”第3行：编号“x1”不是有效的整数"_s);
        }
    }
    // The store throws before it changes anything, so both attempts leave the lines exactly as
    // they were.
    EXPECT_EQ(lines, before);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"自定义暴雨强度公式.txt"_s);
    // The file is GBK with CRLF endings. Its exact bytes are compared afterwards to prove nothing
    // was written.
    const QByteArray bytes = toGbk(before.join(u"\r\n"_s) + u"\r\n"_s);
    writeFile(path, bytes);
    try {
        // The callback receives the file's lines as read from disk. The throw from inside it must
        // abort the whole edit.
        EditUserFormulaFile(path, [](QStringList &l) {
            StoreUserFormulaLine(l, tianjin());
            return true;
        });
        ADD_FAILURE() << "stored";
    } catch (const Error &e) {
        // Through the file edit, the message gains the full native path and says the file was not
        // changed.
        EXPECT_EQ(e.message(),
                  u"文件“%1”第3行：编号“x1”不是有效的整数，没有修改该文件"_s.arg(QDir::toNativeSeparators(path)));
    }
    // The bytes on disk must be byte-for-byte what was written, so no rewrite happened, not even
    // in another encoding.
    EXPECT_EQ(readFile(path), bytes);
}

TEST(UserFormulaLines, ModifyAndDeleteKeepCommentsBlanksAndTheHideLine)
{
    // This start list has two lines with id 50001, a comment at each end, a blank line and a hide
    // line. Every case below must keep the parts it does not touch.
    const QStringList start = {
        u"// my formulas"_s,
        u"50001|天津|天津|4369|1|1||1|1"_s,
        u""_s,
        u"0|7"_s,
        u"50002|天津|天津|4369|2|1||1|1"_s,
        u"50001|天津|天津|4369|3|1||1|1"_s,
        u"// end"_s,
    };
    // Each case names the change, applies it to a fresh copy of the start lines, and gives the
    // full expected result.
    const struct {
        const char *what;
        std::function<void(QStringList &)> change;
        QStringList expected;
    } cases[] = {
        {"modify removes both lines of the id and appends the new one",
         [](QStringList &l) { StoreUserFormulaLine(l, tianjin(), 50001); },
         {u"// my formulas"_s, u""_s, u"0|7"_s, u"50002|天津|天津|4369|2|1||1|1"_s, u"// end"_s,
          u"50001|天津|天津|4369|2011|0.811||8|0.711"_s}},
        {"delete removes only the upper line of the id",
         [](QStringList &l) { DeleteUserFormulaLine(l, u"50001"_s); },
         {u"// my formulas"_s, u""_s, u"0|7"_s, u"50002|天津|天津|4369|2|1||1|1"_s, u"50001|天津|天津|4369|3|1||1|1"_s,
          u"// end"_s}},
        {"deleting a database formula extends the first hide line",
         [](QStringList &l) { DeleteUserFormulaLine(l, u"12"_s); },
         {u"// my formulas"_s, u"50001|天津|天津|4369|1|1||1|1"_s, u""_s, u"0|7|12"_s,
          u"50002|天津|天津|4369|2|1||1|1"_s, u"50001|天津|天津|4369|3|1||1|1"_s, u"// end"_s}},
        {"an add takes the next id and goes last",
         [](QStringList &l) { EXPECT_EQ(StoreUserFormulaLine(l, tianjin()), 50003); },
         {u"// my formulas"_s, u"50001|天津|天津|4369|1|1||1|1"_s, u""_s, u"0|7"_s, u"50002|天津|天津|4369|2|1||1|1"_s,
          u"50001|天津|天津|4369|3|1||1|1"_s, u"// end"_s, u"50003|天津|天津|4369|2011|0.811||8|0.711"_s}},
    };
    // The list is copied per case, so no change leaks into the next one.
    for (const auto &c : cases) {
        QStringList lines = start;
        c.change(lines);
        EXPECT_EQ(lines, c.expected) << c.what;
    }
}

TEST(UserFormulaLines, HideLineIsCreatedOnceAndUserIdsNeverHidden)
{
    // A user id is deleted by removing its line, never by hiding it. Removing the only line leaves
    // an empty list.
    QStringList lines = {u"50001|a|b|4369|1|1||1|1"_s};
    DeleteUserFormulaLine(lines, u"50001"_s);
    EXPECT_TRUE(lines.isEmpty());
    // Deleting database ids 3 and then 4 creates one hide line "0|3|4" rather than two lines.
    DeleteUserFormulaLine(lines, u"3"_s);
    DeleteUserFormulaLine(lines, u"4"_s);
    EXPECT_EQ(lines, QStringList{u"0|3|4"_s});
    // The parser must read back exactly the hidden ids, with the leading 0 not counted as one.
    EXPECT_EQ(ParseUserFormulaLines(lines).hiddenIds, (QSet<QString>{u"3"_s, u"4"_s}));
}

TEST(UserFormulaLines, StyleTwoPutsTheSecondCoefficientIntoA1c)
{
    // 4625 is a style-two code. Its second coefficient, 500, lands in the seventh field (a1c) and
    // the sixth stays empty.
    UserFormulaInput in{u"广东"_s, u"广州"_s, 4625, u"1000"_s, u"500"_s, u"-2"_s, u"0.7"_s};
    EXPECT_EQ(ComposeUserFormulaLine(50001, in), u"50001|广东|广州|4625|1000||500|-2|0.7"_s);
    in.type = 4369;
    // Under style-one code 4369 the same value 500 goes to the sixth field (c) instead.
    EXPECT_EQ(ComposeUserFormulaLine(50001, in), u"50001|广东|广州|4369|1000|500||-2|0.7"_s);
}

// ---------------------------------------------------------------------------------
// Files

TEST(UserFormulaFileWrite, EncodingOfTheRewrite)
{
    const QString name = u"50001|天津|天津|4369|2011|0.811||8|0.711"_s;
    // A character outside GBK forces the rewrite out of GBK.
    const QString outside = u"50002|天津|𠀾乡|4369|2011|0.811||8|0.711"_s; // 𠀾: not in GBK
    // Each case gives the bytes already on disk, the lines to write, and the exact bytes expected
    // after the write.
    const struct {
        const char *what;
        QByteArray before; // empty: no file
        QStringList lines;
        QByteArray expected;
    } cases[] = {
        {"a new file is GBK without a mark", {}, {name}, toGbk(name + u"\r\n"_s)},
        {"a UTF-8 file keeps its mark",
         "\xEF\xBB\xBF// x\r\n",
         {u"// x"_s, name},
         "\xEF\xBB\xBF" + (u"// x\r\n"_s + name + u"\r\n"_s).toUtf8()},
        {"a GBK file stays GBK",
         toGbk(u"// 注释\n"_s),
         {u"// 注释"_s, name},
         toGbk(u"// 注释\r\n"_s + name + u"\r\n"_s)},
        {"a name outside GBK turns a GBK file into UTF-8 with a mark",
         toGbk(u"// 注释\r\n"_s),
         {u"// 注释"_s, outside},
         "\xEF\xBB\xBF" + (u"// 注释\r\n"_s + outside + u"\r\n"_s).toUtf8()},
        {"UTF-16 stays UTF-16",
         QByteArray("\xFF\xFE/\0/\0\r\0\n\0", 10),
         {u"//"_s},
         QByteArray("\xFF\xFE/\0/\0\r\0\n\0", 10)},
    };
    // A fresh folder per case means a case whose before is empty really starts with no file.
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"自定义暴雨强度公式.txt"_s);
        // An empty before means no file is created, so the new-file rule applies.
        if (!c.before.isEmpty())
            writeFile(path, c.before);
        WriteUserFormulaFile(path, c.lines);
        EXPECT_EQ(readFile(path), c.expected) << c.what;
        // Reading back must give the same lines whatever encoding was chosen, so every encoding
        // round-trips.
        EXPECT_EQ(ReadUserFormulaFile(path), c.lines) << c.what;
    }
}

TEST(UserFormulaFileWrite, AFailedWriteSaysSoAndLeavesTheOldFile)
{
    QTemporaryDir dir;
    // The file's folder is a plain file: nothing can be created beside it.
    const QString blocker = dir.filePath(u"folder"_s);
    // A plain file named folder makes the target's parent a non-folder, so the write must fail on
    // any system.
    writeFile(blocker, "x");
    try {
        WriteUserFormulaFile(blocker + u"/自定义暴雨强度公式.txt"_s, {u"// x"_s});
        FAIL() << "no error";
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().startsWith(u"无法保存文件"_s)) << e.message().toStdString();
    }
    // The blocker keeps its single byte, so a failed write touches nothing it did not own.
    EXPECT_EQ(readFile(blocker), "x");
}

// ---------------------------------------------------------------------------------
// What the dialog refuses

TEST(FormulaDialog, RefusesEmptyBoxesUnsplittableFieldsAndFormulasThatDoNotCompute)
{
    // Each case edits a fully filled dialog. It then expects either acceptance or a refusal naming
    // a box and a message.
    const struct {
        const char *what;
        std::function<void(FormulaDialogModel &)> edit;
        std::optional<FormulaDialogBox> box;
        QString message; // empty: accepted
    } cases[] = {
        {"all filled", [](FormulaDialogModel &) {}, std::nullopt, QString()},
        {"coefficient as an expression", [](FormulaDialogModel &m) { m.a1 = u"2011*1.0"_s; }, std::nullopt, QString()},
        {"coefficient in P, worked out first", [](FormulaDialogModel &m) { m.c = u"0.5+0.1LGP"_s; }, std::nullopt,
         QString()},
        {"empty city", [](FormulaDialogModel &m) { m.city = u"  "_s; }, FormulaDialogBox::City,
         u"出错：[市/地]数值有误，请检查！"_s},
        {"first empty box wins",
         [](FormulaDialogModel &m) {
             // b is cleared before province, yet the refusal names province: boxes are checked in
             // a fixed order, not in the order they were emptied.
             m.b.clear();
             m.province.clear();
         },
         FormulaDialogBox::Province, u"出错：[省/直辖市]数值有误，请检查！"_s},
        {"placeholder names the box", [](FormulaDialogModel &m) { m.a1.clear(); }, FormulaDialogBox::A1,
         u"出错：[167A1]数值有误，请检查！"_s},
        {"i formula of style two",
         [](FormulaDialogModel &m) {
             // After switching to i in mm/h with style two, the labels are refreshed before c is
             // cleared, so the refusal reflects the new layout.
             m.unitIndex = UnitIMmH;
             m.styleIndex = StyleTwo;
             m.ComboBoxType_YangShiChange();
             m.c.clear();
         },
         FormulaDialogBox::C, u"出错：[C]数值有误，请检查！"_s},
        {"bar in a name", [](FormulaDialogModel &m) { m.city = u"天|津"_s; }, FormulaDialogBox::City,
         u"出错：[市/地]数值有误，请检查！"_s},
        {"leading quote", [](FormulaDialogModel &m) { m.n = u" \"0.7"_s; }, FormulaDialogBox::N,
         u"出错：[n]数值有误，请检查！"_s},
    };
    for (const auto &c : cases) {
        // prepareAdd resets the dialog. The six boxes then get the same values as tianjin(), so
        // only the case's edit can cause a refusal.
        FormulaDialogModel m;
        m.prepareAdd();
        m.province = u"天津"_s;
        m.city = u"天津"_s;
        m.a1 = u"2011"_s;
        m.c = u"0.811"_s;
        m.b = u"8"_s;
        m.n = u"0.711"_s;
        c.edit(m);
        // The result is empty when the input is accepted, and holds the box and message of the
        // first problem otherwise.
        const auto refusal = m.ButtonOKClick();
        if (c.message.isEmpty()) {
            EXPECT_FALSE(refusal) << c.what << ": " << refusal->message.toStdString();
            continue;
        }
        // ASSERT stops this case before refusal is dereferenced below.
        ASSERT_TRUE(refusal) << c.what;
        EXPECT_EQ(refusal->box, c.box) << c.what;
        EXPECT_EQ(refusal->message, c.message) << c.what;
    }
}

TEST(FormulaDialog, AFormulaTheEvaluatorCannotComputeIsRefusedWithItsMessage)
{
    // Every box is filled and only n, 0.7.1, is malformed, so any refusal comes from evaluation
    // rather than from an empty box.
    FormulaDialogModel m;
    m.province = m.city = u"天津"_s;
    m.a1 = u"2011"_s;
    m.c = u"0.811"_s;
    m.b = u"8"_s;
    m.n = u"0.7.1"_s;
    const auto refusal = m.ButtonOKClick();
    ASSERT_TRUE(refusal);
    // No box is named, so the message belongs to the whole formula, not to one field.
    EXPECT_FALSE(refusal->box); // an error box, not a balloon
    EXPECT_FALSE(refusal->message.isEmpty());
    // The dialog's message must match what UserFormulaEvaluationError reports for the same input.
    EXPECT_EQ(UserFormulaEvaluationError(m.input()), refusal->message);
}

TEST(FormulaDialog, LabelRefreshFollowsUnitStyleAndLogarithm)
{
    // Each row gives unit, style and log indices and the label texts and placeholders expected
    // after a refresh.
    const struct {
        int unit, style, log;
        QString qi, left, right, lgln, a1, c;
    } cases[] = {
        {UnitQ, StyleOne, LogLg, u"q="_s, u"(1+"_s, u")"_s, u"lgP"_s, u"167A1"_s, u"C"_s},
        {UnitIMmMin, StyleOne, LogLn, u"i="_s, u"(1+"_s, u")"_s, u"lnP"_s, u"A1"_s, u"C"_s},
        {UnitQ, StyleTwo, LogLg, u"q="_s, u" + "_s, QString(), u"lgP"_s, u"167A1"_s, u"167A1C"_s},
        {UnitIMmH, StyleTwo, LogLn, u"i="_s, u" + "_s, QString(), u"lnP"_s, u"A1"_s, u"C"_s},
    };
    for (const auto &c : cases) {
        FormulaDialogModel m;
        m.unitIndex = c.unit;
        m.styleIndex = c.style;
        m.logIndex = c.log;
        // The labels change only when this refresh runs, not when the indices are assigned.
        m.ComboBoxType_YangShiChange();
        EXPECT_EQ(m.Label_qi_1, c.qi);
        EXPECT_EQ(m.Label_LeftBracket_1, c.left);
        EXPECT_EQ(m.Label_RightBracket_1, c.right);
        EXPECT_EQ(m.Label_LGLN_1, c.lgln);
        EXPECT_EQ(m.a1Placeholder, c.a1);
        EXPECT_EQ(m.cPlaceholder, c.c);
    }
    // For i the tool tips keep what the last q said.
    FormulaDialogModel m;
    // A q formula of style two is refreshed first, which sets the c tool tip to 167A1C.
    m.styleIndex = StyleTwo;
    m.ComboBoxType_YangShiChange();
    m.unitIndex = UnitIMmMin;
    m.ComboBoxType_YangShiChange();
    // After switching to i, the tool tip keeps the q text while the placeholder becomes C.
    EXPECT_EQ(m.cToolTip, u"167A1C"_s);
    EXPECT_EQ(m.cPlaceholder, u"C"_s);
}

TEST(FormulaDialog, ModifyOpensAnMmPerHourFormulaAndStoresItBackWithItsCode)
{
    // 8754 and 4402 sit in the third unit row of the code table: 8754 is style two with the second
    // log, 4402 is style one with the first.
    for (const int code : {8754, 4402}) {
        TFormulaObject f;
        f.id = u"50001"_s;
        f.Formula_Type = code;
        f.a1 = u"20"_s;
        f.c = u"0.8"_s;
        f.a1c = u"16"_s;
        f.b = u"10"_s;
        f.n = u"0.7"_s;
        FormulaDialogModel m;
        m.prepareModify(f, u"天津"_s, u"天津"_s);
        EXPECT_EQ(m.unitIndex, UnitIMmH);
        // During a modify, province and city cannot be changed.
        EXPECT_FALSE(m.placeEnabled);
        // For the style-two code (0x200 set) the C box shows a1c (16). Otherwise it shows c (0.8).
        EXPECT_EQ(m.c, code & 0x200 ? u"16"_s : u"0.8"_s);
        // The input built back from the dialog keeps the formula's original code.
        EXPECT_EQ(m.input().type, code);
    }
}

TEST(FormulaDialog, AttachmentsAreListedOncePerFullPath)
{
    FormulaDialogModel m;
    // Both files are named 图.jpg but sit in different folders, so both stay listed.
    m.addAttachments({u"/a/图.jpg"_s, u"/b/图.jpg"_s});
    // /a/图.jpg is already listed, so only 说明.pdf is added.
    m.addAttachments({u"/a/图.jpg"_s, u"/c/说明.pdf"_s});
    EXPECT_EQ(m.attachments, (QStringList{u"/a/图.jpg"_s, u"/b/图.jpg"_s, u"/c/说明.pdf"_s}));
    // The question shows only the file name, not its folder.
    EXPECT_EQ(FormulaDialogModel::deleteAttachmentQuestion(u"/b/图.jpg"_s), u"确认删除\"图.jpg\"吗？"_s);
    m.share = false;
    m.memo = u"x"_s;
    // Showing the form sets share back to true and empties the attachments and the memo.
    m.FormShow();
    EXPECT_TRUE(m.share);
    EXPECT_TRUE(m.attachments.isEmpty() && m.memo.isEmpty());
}

// ---------------------------------------------------------------------------------
// The main window's add, modify and delete over a small database

using Recorder = test::RecordingUi;

// The title fills placeholder %10 through a second arg() call. The hidden column is NULL, so no
// database formula starts out hidden.
QString storm(int id, const QString &province, const QString &city, int type, const QString &a1, const QString &c,
              const QString &a1c, const QString &b, const QString &n, const QString &title)
{
    return u"INSERT INTO storm VALUES (%1,'%2','%3',%4,'%5','%6','%7','%8','%9','某地区','某文件','%10','',NULL,1);"_s
        .arg(QString::number(id), province, city, QString::number(type), a1, c, a1c, b, n)
        .arg(title);
}

// 天津 has two cities. City 天津 has id 1 (style one) and id 2 (code 4625, with a1c 500); 蓟州 has id 3.
const QStringList rows = {
    storm(1, u"天津"_s, u"天津"_s, 4369, u"2011"_s, u"0.811"_s, u""_s, u"8"_s, u"0.711"_s, u"总公式"_s),
    storm(2, u"天津"_s, u"天津"_s, 4625, u"1000"_s, u""_s, u"500"_s, u"-2"_s, u"0.7"_s, u"旧公式"_s),
    storm(3, u"天津"_s, u"蓟州"_s, 4369, u"1500"_s, u"0.8"_s, u""_s, u"8"_s, u"0.7"_s, u"总公式"_s),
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

class ActionsTest : public ::testing::Test {
protected:
    // When userFile is empty no user formula file is written, so the window starts with none.
    void start(const QByteArray &userFile = {})
    {
        paths = MakeProgramPaths(dir.path(), dir.filePath(u"appdata"_s));
        paths.DatabaseTempFile = test::makeFixtureDatabase(dir, rows);
        if (!userFile.isEmpty())
            writeFile(paths.UserFormulaFile, userFile);
        model = std::make_unique<StormCalcModel>(paths, ui);
        // Text width is fixed at 10 per character, so any layout that depends on measured text
        // comes out the same on every run.
        model->textWidth = [](const QString &s) { return int(s.size()) * 10; };
        ASSERT_EQ(model->OpenFormulaDatabase(), StormCalcModel::OpenResult::Ok);
        model->ListPipeMaterials();
        model->RadioButton1Click(ModeRoofSingle);
        model->SuppressCalc = false;
        // Each test starts with province 天津 and city 天津 selected, which lists database formulas 1
        // and 2.
        ASSERT_TRUE(model->selectProvince(u"天津"_s));
        ASSERT_TRUE(model->selectCity(u"天津"_s));
    }
    // Each item reads as id, a space, then the list text, for example "50001 公式一 自定义".
    QStringList items() const
    {
        QStringList r;
        for (const auto &i : model->formulaItems)
            r << i.formula->id + u' ' + i.text;
        return r;
    }

    QTemporaryDir dir;
    Recorder ui;
    ProgramPaths paths;
    std::unique_ptr<StormCalcModel> model;
};

TEST_F(ActionsTest, AddStoresTheLineAndSelectsTheNewFormulaWithItsReport)
{
    start();
    UserFormulaInput in = tianjin(u"2500"_s);
    in.city = u"新城"_s;
    // With no file yet, the first free id is 50001.
    const int id = StoreUserFormula(*model, in, QString());
    EXPECT_EQ(id, 50001);
    // No file existed, so the new one is GBK with a CRLF ending.
    EXPECT_EQ(readFile(paths.UserFormulaFile), toGbk(u"50001|天津|新城|4369|2500|0.811||8|0.711\r\n"_s));
    // Reselecting moves to the new city 新城 and selects the new formula, which makes its report
    // appear in the memo.
    ReselectUserFormula(*model, in.province, in.city, QString::number(id));
    EXPECT_EQ(model->cityBox.selectedText(), u"新城"_s);
    EXPECT_EQ(items(), QStringList{u"50001 公式一 自定义"_s});
    EXPECT_EQ(model->formulaIndex, 0);
    EXPECT_TRUE(model->memo.contains(u"2500(1+0.811lgP)"_s)) << model->memo.toStdString();
}

TEST_F(ActionsTest, AProvinceOnlyInTheFileIsListed)
{
    // 新省 appears only in the user file, yet it must be listed and selectable with its one city.
    start(toGbk(u"50001|新省|新市|4369|2011|0.811||8|0.711\r\n"_s));
    EXPECT_TRUE(model->ProvinceKeys.names().contains(u"新省"_s));
    ASSERT_TRUE(model->selectProvince(u"新省"_s));
    EXPECT_EQ(model->cityBox.items, QStringList{u"新市"_s});
}

TEST_F(ActionsTest, ACorrectedDatabaseFormulaReplacesItLastAndItsDeleteHidesItToo)
{
    start();
    FormulaDialogModel dialog;
    model->formulaIndex = 0; // 公式一 总公式, id 1
    // Opening formula 1 for modify sets modifiedId, so the store replaces that id instead of
    // adding a new one.
    dialog.prepareModify(*SelectedFormula(*model), model->provinceBox.selectedText(), model->cityBox.selectedText());
    dialog.a1 = u"2100"_s;
    ASSERT_FALSE(dialog.ButtonOKClick());
    const int id = StoreUserFormula(*model, dialog.input(), dialog.modifiedId);
    // A corrected database formula keeps its database id, 1, and does not take 50001.
    EXPECT_EQ(id, 1);
    ReselectUserFormula(*model, dialog.province, dialog.city, u"1"_s);
    // The corrected formula moves to the end of the list as 公式二 自定义, and 旧公式 becomes 公式一.
    EXPECT_EQ(items(), (QStringList{u"2 公式一 旧公式"_s, u"1 公式二 自定义"_s}));
    EXPECT_EQ(model->formulaIndex, 1);
    const TFormulaObject *f = SelectedFormula(*model);
    // The corrected formula comes from the file, so its area, source and condition are blank.
    EXPECT_TRUE(f->A_Area.isEmpty() && f->A_source.isEmpty() && f->A_condition.isEmpty());
    EXPECT_TRUE(model->memo.contains(u"2100(1+0.811lgP)"_s));

    QString asked;
    const auto yes = [&](const QString &caption, const QString &text) {
        asked = caption + u'|' + text;
        return true;
    };
    // The confirmation text names the place and item, followed by the full formula with its unit.
    EXPECT_TRUE(DeleteCurrentFormula(*model, yes));
    EXPECT_EQ(asked,
              u"确认|即将删除\"天津-天津 公式二 自定义\"\r\nq=2100(1+0.811lgP)/(t+8)^0.711 (L/s.ha)\r\n是否确定？"_s);
    EXPECT_EQ(ReadUserFormulaFile(paths.UserFormulaFile), QStringList{u"0|1"_s});
    // After the delete, the first city of the province, 蓟州, is selected.
    EXPECT_EQ(model->cityBox.selectedText(), u"蓟州"_s); // the province's first city
    ASSERT_TRUE(model->selectCity(u"天津"_s));
    EXPECT_EQ(items(), QStringList{u"2 公式一 旧公式"_s});
}

TEST_F(ActionsTest, DeleteAsksFirstAndCancelChangesNothing)
{
    start();
    model->formulaIndex = 1;
    // A callback that answers no must leave both disk and memory unchanged.
    EXPECT_FALSE(DeleteCurrentFormula(*model, [](const QString &, const QString &) { return false; }));
    // Neither the file nor the in-memory lines exist after a cancel.
    EXPECT_FALSE(QFile::exists(paths.UserFormulaFile));
    EXPECT_TRUE(model->UserFormulaLines.isEmpty());
}

// The window left out a file it could not read (here a FIFO, as a file over the size cap
// or without read permission would be): an add, a modify and a delete must not put the
// edited lines, without everything that was not read, in its place.
TEST_F(ActionsTest, AFileThatWasLeftOutIsNeverReplacedByAnEdit)
{
    const QString path = dir.filePath(u"自定义暴雨强度公式.txt"_s);
#ifdef Q_OS_UNIX
    // A FIFO exists at the path before start(), so the window leaves the file out with the reason
    // shown.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    const QString reason = u"不是普通文件"_s;
#else
    // Windows has no FIFO in a folder: a file over the size cap.
    const qint64 overCap = qint64(65) * 1024 * 1024;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(overCap));
    }
    const QString reason = u"文件大于64 MB"_s;
#endif
    start();
    ASSERT_EQ(paths.UserFormulaFile, path);
    // All three edits must fail with this same message, which names the file and the reason it was
    // left out.
    const QString refusal
        = u"文件“%1”未能完整读取（%2），为免丢失其中的公式，没有修改它"_s.arg(QDir::toNativeSeparators(path), reason);
    // A missing throw returns "(no error)", so the comparison fails and shows that text.
    const auto refused = [&](const std::function<void()> &edit) {
        try {
            edit();
        } catch (const Error &e) {
            return e.message();
        }
        return u"(no error)"_s;
    };
    // Formula 1 is selected, so the modify and the delete have a target.
    model->formulaIndex = 0; // 公式一 总公式, id 1
    EXPECT_EQ(refused([&] { StoreUserFormula(*model, tianjin(u"2500"_s), QString()); }), refusal);
    EXPECT_EQ(refused([&] { StoreUserFormula(*model, tianjin(u"2500"_s), u"1"_s); }), refusal);
    EXPECT_EQ(refused([&] { DeleteCurrentFormula(*model, [](const QString &, const QString &) { return true; }); }),
              refusal);
#ifdef Q_OS_UNIX
    struct stat st { };
    // lstat is used so that the path itself is checked: it must still be a FIFO and not a regular
    // file written in its place.
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
#else
    // The oversized file keeps its size, so no rewrite happened.
    EXPECT_EQ(QFileInfo(path).size(), overCap);
#endif
}

// Another program (a second copy, pluvenor-cli) added a formula after the window had read
// the file: the window's edit starts from the file as it is now and keeps that formula.
TEST_F(ActionsTest, AnEditKeepsWhatAnotherProgramAddedMeanwhile)
{
    const QString first = u"50001|天津|天津|4369|2011|0.811||8|0.711"_s;
    const QString theirs = u"50002|天津|新区|4369|2100|0.8||8|0.7"_s;
    start(toGbk(first + u"\r\n"_s));
    // This edit plays the other program: it appends a line after the window's read.
    EditUserFormulaFile(paths.UserFormulaFile, [&](QStringList &lines) {
        lines << theirs;
        return true;
    });
    // The file now holds 50001 and 50002, so the add takes 50003 and appends after their line.
    EXPECT_EQ(StoreUserFormula(*model, tianjin(u"2500"_s), QString()), 50003);
    EXPECT_EQ(ReadUserFormulaFile(paths.UserFormulaFile),
              (QStringList{first, theirs, u"50003|天津|天津|4369|2500|0.811||8|0.711"_s}));
    model->formulaIndex = 0;
    ASSERT_EQ(SelectedFormula(*model)->id, u"1"_s);
    // The other program now removes 50001. The delete that follows must not bring it back.
    EditUserFormulaFile(paths.UserFormulaFile, [&](QStringList &lines) {
        lines.removeFirst();
        return true;
    });
    EXPECT_TRUE(DeleteCurrentFormula(*model, [](const QString &, const QString &) { return true; }));
    EXPECT_EQ(ReadUserFormulaFile(paths.UserFormulaFile),
              (QStringList{theirs, u"50003|天津|天津|4369|2500|0.811||8|0.711"_s, u"0|1"_s}));
}

TEST_F(ActionsTest, AFailedWriteKeepsTheChangeInMemoryForTheNextWrite)
{
    start();
    // The folder missing does not exist, so this store's write must fail.
    model->paths.UserFormulaFile = dir.filePath(u"missing/自定义暴雨强度公式.txt"_s);
    EXPECT_THROW(StoreUserFormula(*model, tianjin(), QString()), Error);
    // Even though the write failed, the new line stays in memory.
    EXPECT_EQ(model->UserFormulaLines.size(), 1);
    model->paths.UserFormulaFile = paths.UserFormulaFile;
    // The line kept in memory holds 50001, so the next add takes 50002. The write then carries
    // both lines to disk.
    EXPECT_EQ(StoreUserFormula(*model, tianjin(u"2020"_s), QString()), 50002);
    EXPECT_EQ(ReadUserFormulaFile(paths.UserFormulaFile).size(), 2);
}

} // namespace
