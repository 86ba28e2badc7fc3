// Start-up folders, the temporary database copy and the user formula file lines.
#include "calc/KeyList.h"
#include "common/ProgramPaths.h"
#include "common/TextCodec.h"
#include "support/Files.h"
#include "userdata/UserFormulaFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {
using test::writeFile;
} // namespace

// A base path with or without a trailing slash must give the same settings folder, ending in one
// slash. MakeProgramPaths puts options.ini in that folder under the second argument and creates
// the folder on disk. It places the user formula file straight in the first argument, not in the
// settings folder.
TEST(ProgramPaths, SettingsFolderHasNoDoubledSeparator)
{
    EXPECT_EQ(SettingsFolderPath(u"/home/u/.config/"_s), u"/home/u/.config/Tarvelin/Pluvenor/"_s);
    EXPECT_EQ(SettingsFolderPath(u"/home/u/.config"_s), u"/home/u/.config/Tarvelin/Pluvenor/"_s);
    QTemporaryDir dir;
    const ProgramPaths p = MakeProgramPaths(dir.path(), dir.filePath(u"appdata"_s));
    EXPECT_EQ(p.OptionsIniPath, dir.filePath(u"appdata/Tarvelin/Pluvenor/options.ini"_s));
    EXPECT_TRUE(QFileInfo(dir.filePath(u"appdata/Tarvelin/Pluvenor"_s)).isDir());
    EXPECT_EQ(p.UserFormulaFile, dir.path() + u"/自定义暴雨强度公式.txt"_s);
}

TEST(ProgramPaths, PictureFolderHandOver)
{
    { // an existing "res" keeps the update folder untouched
        QTemporaryDir dir;
        writeFile(dir.filePath(u"res/a.png"_s), "old");
        writeFile(dir.filePath(u"update/res/b.png"_s), "new");
        HandOverPictureFolder(dir.path());
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(u"update/res/b.png"_s)));
        // b.png staying only under update shows that an existing res is neither merged with the
        // update nor replaced by it.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"res/b.png"_s)));
    }
    { // no "res": the update's pictures move over and "update" goes
        QTemporaryDir dir;
        writeFile(dir.filePath(u"update/res/sub/b.png"_s), "new");
        HandOverPictureFolder(dir.path());
        // The nested sub folder arriving shows that the whole tree moves, not only the top-level
        // files.
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(u"res/sub/b.png"_s)));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"update"_s)));
    }
    { // neither: an empty "res", no error
        QTemporaryDir dir;
        HandOverPictureFolder(dir.path());
        EXPECT_TRUE(QFileInfo(dir.filePath(u"res"_s)).isDir());
    }
}

// Two calls in one run give different paths, so the copy has no fixed name; the copy must match
// the :/STORM Qt resource byte for byte.
TEST(ProgramPaths, EachRunHasItsOwnDatabaseCopy)
{
    const QString a = WriteDatabaseTempFile();
    const QString b = WriteDatabaseTempFile();
    EXPECT_NE(a, b);
    QFile resource(u":/STORM"_s);
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    QFile copy(a);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), resource.readAll());
    copy.close(); // Windows removes no file that is open
    // b was never opened, so both removals must leave no file behind.
    RemoveDatabaseTempFile(a);
    RemoveDatabaseTempFile(b);
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_FALSE(QFileInfo::exists(b));
}

// An empty field keeps its place, so every later field keeps its position. Quotes protect a '|'
// inside a field and are dropped, while blanks and commas in an unquoted field stay.
TEST(UserFormulaFile, FieldsAndKindsOfLines)
{
    EXPECT_EQ(
        SplitUserFormulaFields(u"50001|天津|天津|4369|2011|0.811||8|0.711"_s),
        (QStringList{u"50001"_s, u"天津"_s, u"天津"_s, u"4369"_s, u"2011"_s, u"0.811"_s, u""_s, u"8"_s, u"0.711"_s}));
    EXPECT_EQ(SplitUserFormulaFields(u"1|\"a|b\"| c ,d"_s), (QStringList{u"1"_s, u"a|b"_s, u" c ,d"_s}));
    EXPECT_EQ(ClassifyUserFormulaLine(u"  // note"_s), UserLineKind::Comment);
    EXPECT_EQ(ClassifyUserFormulaLine(u"   "_s), UserLineKind::Blank);
    // A first field of 0, even with blanks around it, makes a hide line; 012 is compared as text,
    // so it stays a formula line.
    EXPECT_EQ(ClassifyUserFormulaLine(u" 0 |12|13"_s), UserLineKind::Hide);
    EXPECT_EQ(ClassifyUserFormulaLine(u"012|x"_s), UserLineKind::Formula);
    EXPECT_EQ(ParseUserFormulaLines({u"// c"_s, u"50001|a|b|4369|1|0||1|1"_s, u"0|12|13"_s, u"0|99"_s}).hiddenIds,
              (QSet<QString>{u"12"_s, u"13"_s}));
}

TEST(UserFormulaFile, ReadsGbkAndMarkedFiles)
{
    QTemporaryDir dir;
    const QString text = u"50001|天津|天津|4369|2011|0.811||8|0.711\r\n// 注释\n0|7\r"_s;
    const QStringList expected = {u"50001|天津|天津|4369|2011|0.811||8|0.711"_s, u"// 注释"_s, u"0|7"_s};
    // Each pass reads the same lines through a different encoding. read starts as Gbk, so the two
    // marked encodings can only come from detection. The text mixes CRLF, LF and a lone CR, and
    // each of them ends a line.
    for (TextEncoding e : {TextEncoding::Gbk, TextEncoding::Utf8Bom, TextEncoding::Utf16LeBom}) {
        const QString path = dir.filePath(u"f.txt"_s);
        QFile::remove(path);
        writeFile(path, encodeText(text, e));
        TextEncoding read = TextEncoding::Gbk;
        EXPECT_EQ(ReadUserFormulaFile(path, &read), expected);
        EXPECT_EQ(read, e);
    }
    // A missing file gives an empty list, and the encoding argument may be left out.
    EXPECT_TRUE(ReadUserFormulaFile(dir.filePath(u"missing.txt"_s)).isEmpty());
}

TEST(TextCodec, GbkBytesAndUnencodableCharacters)
{
    bool ok = false;
    // ok tells whether every character had a GBK code; the emoji below has none.
    EXPECT_EQ(toGbk(u"重庆北京"_s, &ok).toHex(), QByteArray("d6d8c7ecb1b1bea9"));
    EXPECT_TRUE(ok);
    toGbk(u"😀"_s, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(fromGbk(QByteArray::fromHex("d6d8c7ec")), u"重庆"_s);
}

TEST(KeyList, SortedByKeyWithoutDuplicates)
{
    // 北京 is added twice but listed once, and the order follows each name's key rather than its
    // text.
    KeyList list;
    for (const QString &name : {u"天津"_s, u"重庆"_s, u"北京"_s, u"上海"_s, u"北京"_s, u"bj"_s})
        list.add(name);
    EXPECT_EQ(list.names(), (QStringList{u"bj"_s, u"北京"_s, u"重庆"_s, u"上海"_s, u"天津"_s}));
    // Equal keys: ASCII folded to upper case sorts before Chinese characters.
    EXPECT_EQ(list.namesWithKeyPrefix(u"B"_s), (QStringList{u"北京"_s}));
    EXPECT_EQ(list.namesWithKeyPrefix(u"C"_s), (QStringList{u"重庆"_s}));
}
