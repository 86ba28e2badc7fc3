#include "common/Error.h"
#include "common/IniFile.h"
#include "common/TextCodec.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

using test::writeFile;

// A settings file as Windows leaves it: GBK, CR LF, a comment, blank lines, blanks
// around names and values, a quoted value.
const QString kSettings = u"; 上次的输入\r\n"
                          "[LASTDATA]\r\n"
                          "重现期=3\r\n"
                          "  降雨历时 =  5 \r\n"
                          "汇水面积=\"1000\"\r\n"
                          "流量校正系数=\r\n"
                          "管材序号=x2\r\n"
                          "\r\n"
                          "[OPTIONS]\r\n"
                          "显示适用范围图示=1\r\n"_s;

} // namespace

TEST(IniFile, ReadsGbkFileWithWindowsRules)
{
    bool ok = false;
    const QByteArray bytes = toGbk(kSettings, &ok);
    ASSERT_TRUE(ok);
    const IniFile ini = IniFile::fromData(bytes);

    EXPECT_EQ(ini.encoding(), TextEncoding::Gbk);
    EXPECT_EQ(ini.sections(), (QStringList{u"LASTDATA"_s, u"OPTIONS"_s}));
    EXPECT_EQ(ini.keys(u"LASTDATA"_s),
              (QStringList{u"重现期"_s, u"降雨历时"_s, u"汇水面积"_s, u"流量校正系数"_s, u"管材序号"_s}));
    EXPECT_EQ(ini.readString(u"LASTDATA"_s, u"重现期"_s), u"3"_s);
    EXPECT_EQ(ini.readString(u"LASTDATA"_s, u"降雨历时"_s), u"5"_s);            // blanks dropped
    EXPECT_EQ(ini.readString(u"LASTDATA"_s, u"汇水面积"_s), u"1000"_s);         // quotes removed
    EXPECT_EQ(ini.readString(u"LASTDATA"_s, u"流量校正系数"_s, u"d"_s), u""_s); // empty is a value
    EXPECT_EQ(ini.readString(u"LASTDATA"_s, u"管道数量"_s, u"d"_s), u"d"_s);
    EXPECT_EQ(ini.readString(u"NOSECTION"_s, u"重现期"_s, u"d"_s), u"d"_s);

    EXPECT_EQ(ini.readDouble(u"LASTDATA"_s, u"降雨历时"_s, -1), 5);
    EXPECT_EQ(ini.readDouble(u"LASTDATA"_s, u"汇水面积"_s, -1), 1000);
    EXPECT_EQ(ini.readDouble(u"LASTDATA"_s, u"流量校正系数"_s, -1), -1); // empty: missing
    EXPECT_EQ(ini.readInteger(u"LASTDATA"_s, u"管材序号"_s, -1), -1);    // not an integer
    EXPECT_EQ(ini.readInteger(u"LASTDATA"_s, u"重现期"_s, -1), 3);
    EXPECT_TRUE(ini.readBool(u"OPTIONS"_s, u"显示适用范围图示"_s, false));
    EXPECT_TRUE(ini.readBool(u"LASTDATA"_s, u"重现期"_s, false));    // 3 ≠ 0
    EXPECT_FALSE(ini.readBool(u"LASTDATA"_s, u"管材序号"_s, false)); // not an integer
    EXPECT_TRUE(ini.readBool(u"LASTDATA"_s, u"管材序号"_s, true));
}

TEST(IniFile, SectionsExactKeysOptionallyWithoutCase)
{
    const QByteArray bytes
        = "[PVC]\nDiamter=110|160\nCrudeRadio=0.009\nDiamter=999\n[pvc]\nDiamter=50\n[PVC]\nPrefix=dn\n";
    const IniFile exact = IniFile::fromData(bytes);
    const IniFile windows = IniFile::fromData(bytes, IniFile::KeyCase::Insensitive);

    // Sections by exact name; the first of repeated sections and keys counts.
    EXPECT_EQ(exact.sections(), (QStringList{u"PVC"_s, u"pvc"_s, u"PVC"_s}));
    EXPECT_EQ(exact.readString(u"PVC"_s, u"Diamter"_s), u"110|160"_s);
    EXPECT_EQ(exact.readString(u"pvc"_s, u"Diamter"_s), u"50"_s);
    EXPECT_FALSE(exact.hasSection(u"Pvc"_s));
    EXPECT_FALSE(exact.hasKey(u"PVC"_s, u"Prefix"_s));

    EXPECT_FALSE(exact.hasKey(u"PVC"_s, u"DIAMTER"_s));
    EXPECT_TRUE(windows.hasKey(u"PVC"_s, u"DIAMTER"_s));
    EXPECT_EQ(windows.readDouble(u"PVC"_s, u"crudeRADIO"_s, 0), 0.009);
    EXPECT_FALSE(windows.hasSection(u"Pvc"_s));
}

TEST(IniFile, WriteChangesOnlyItsLine)
{
    bool ok = false;
    IniFile ini = IniFile::fromData(toGbk(kSettings, &ok), IniFile::KeyCase::Insensitive);
    ini.writeString(u"LASTDATA"_s, u"重现期"_s, u"5"_s);     // existing key
    ini.writeString(u"LASTDATA"_s, u"管道数量"_s, u" 2 "_s); // new key: end of section
    ini.writeInteger(u"OPTIONS"_s, u"计算类型序号"_s, 4);    // new key, last section
    ini.writeBool(u"明沟"_s, u"显示"_s, false);              // new section at the end
    ini.writeString(u"options"_s, u"x"_s, u"1"_s);           // sections keep their case

    const QString expected = u"; 上次的输入\r\n"
                             "[LASTDATA]\r\n"
                             "重现期=5\r\n"
                             "  降雨历时 =  5 \r\n"
                             "汇水面积=\"1000\"\r\n"
                             "流量校正系数=\r\n"
                             "管材序号=x2\r\n"
                             "管道数量= 2 \r\n"
                             "\r\n"
                             "[OPTIONS]\r\n"
                             "显示适用范围图示=1\r\n"
                             "计算类型序号=4\r\n"
                             "[明沟]\r\n"
                             "显示=0\r\n"
                             "[options]\r\n"
                             "x=1\r\n"_s;
    EXPECT_EQ(fromGbk(ini.toData()), expected);
    EXPECT_EQ(ini.readString(u"LASTDATA"_s, u"管道数量"_s), u"2"_s);

    // A key written in another case replaces the file's key, which keeps its spelling.
    IniFile pipes = IniFile::fromData("[A]\r\nCrudeRadio=0.009\r\n", IniFile::KeyCase::Insensitive);
    pipes.writeString(u"A"_s, u"cruderadio"_s, u"0.010"_s);
    EXPECT_EQ(pipes.toData(), QByteArray("[A]\r\nCrudeRadio=0.010\r\n"));
}

TEST(IniFile, EraseSectionAndLineEnds)
{
    // LF and CR line ends are read; a save writes CR LF.
    IniFile ini = IniFile::fromData("[A]\nx=1\n\n[B]\ry=2\r[A]\nz=3\n[C]\nw=4");
    ini.eraseSection(u"A"_s);
    EXPECT_EQ(ini.toData(), QByteArray("[B]\r\ny=2\r\n[C]\r\nw=4\r\n"));
    ini.eraseSection(u"missing"_s);
    EXPECT_EQ(ini.sections(), (QStringList{u"B"_s, u"C"_s}));
}

TEST(IniFile, RejectsNamesThatWouldBreakTheFile)
{
    IniFile ini;
    const struct {
        QString section, key, value;
    } bad[] = {
        {u"A"_s, u""_s, u"1"_s},     {u"A"_s, u"  "_s, u"1"_s},       {u"A"_s, u"a=b"_s, u"1"_s},
        {u"A"_s, u";a"_s, u"1"_s},   {u"A"_s, u"[a"_s, u"1"_s},       {u"A]"_s, u"a"_s, u"1"_s},
        {u"A\nB"_s, u"a"_s, u"1"_s}, {u"A"_s, u"a"_s, u"1\r\n[B]"_s},
    };
    for (const auto &b : bad)
        EXPECT_THROW(ini.writeString(b.section, b.key, b.value), Error)
            << b.section.toStdString() << '/' << b.key.toStdString();
    EXPECT_TRUE(ini.sections().isEmpty());
}

TEST(IniFile, ByteOrderMarkSelectsEncodingAndIsKept)
{
    const QString text = u"[重庆]\r\n公式=A\r\n"_s;
    const struct {
        TextEncoding encoding;
        const char *bom;
    } cases[] = {
        {TextEncoding::Utf8Bom, "\xEF\xBB\xBF"},
        {TextEncoding::Utf16LeBom, "\xFF\xFE"},
        {TextEncoding::Utf16BeBom, "\xFE\xFF"},
        {TextEncoding::Gbk, ""},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.encoding));
        const QString path = dir.filePath(u"bom.ini"_s);
        writeFile(path, encodeText(text, c.encoding));
        IniFile ini = IniFile::read(path);
        EXPECT_EQ(ini.encoding(), c.encoding);
        EXPECT_EQ(ini.readString(u"重庆"_s, u"公式"_s), u"A"_s);
        ini.writeString(u"重庆"_s, u"公式"_s, u"北京"_s);
        ini.save();
        const QByteArray saved = readBytes(path);
        EXPECT_TRUE(saved.startsWith(c.bom));
        EXPECT_EQ(decodeText(saved).text, u"[重庆]\r\n公式=北京\r\n"_s);
    }
}

TEST(IniFile, NewFileIsGbkWithoutByteOrderMark)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"自定义管道.ini"_s);
    IniFile ini = IniFile::read(path); // missing: empty
    EXPECT_TRUE(ini.sections().isEmpty());
    ini.writeString(u"重庆北京"_s, u"Prefix"_s, u"dn"_s);
    ini.save();
    EXPECT_EQ(readBytes(path), QByteArray("[\xd6\xd8\xc7\xec\xb1\xb1\xbe\xa9]\r\nPrefix=dn\r\n"));
}

TEST(IniFile, UnreadableFileThrows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A folder where the file should be: it exists but cannot be read as a file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"options.ini"_s));
    EXPECT_THROW(IniFile::read(dir.filePath(u"options.ini"_s)), Error);
}

TEST(IniFile, FailedSaveKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"options.ini"_s);
    const QByteArray old = "[LASTDATA]\r\nx=1\r\n";
    writeFile(path, old);

    // A character GBK cannot hold is never written as "?": nothing is written.
    IniFile ini = IniFile::read(path);
    ini.writeString(u"LASTDATA"_s, u"x"_s, u"😀"_s);
    EXPECT_THROW(ini.save(), Error);
    EXPECT_EQ(readBytes(path), old);

#ifdef Q_OS_UNIX // a Windows folder has no write permission to take away
    // A read-only folder with a writable file: the new contents cannot be written next
    // to the file, and the file is not overwritten in place either. Root ignores
    // permissions, so the save runs in a child process that gives them up first.
    ini.writeString(u"LASTDATA"_s, u"x"_s, u"2"_s);
    const auto everyone = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(path, everyone | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
    ASSERT_TRUE(QFile::setPermissions(dir.path(),
                                      QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                          | QFile::ReadOther | QFile::ExeOther));
    const auto saveAsUnprivilegedUser = [&] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        try {
            ini.save();
            // Where the platform may write the file in place, the save must then be whole.
            _exit(readBytes(path) == QByteArray("[LASTDATA]\r\nx=2\r\n") ? 4 : 1);
        } catch (const Error &e) {
            const bool named = e.message().contains(u"options.ini"_s);
            _exit(readBytes(path) == old && named ? 0 : 2);
        }
    };
    // Either the save fails and the old file is intact (0), or it succeeds whole (4).
    EXPECT_EXIT(
        saveAsUnprivilegedUser(),
        [](int status) { return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 4); }, "");
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray after = readBytes(path);
    EXPECT_TRUE(after == old || after == QByteArray("[LASTDATA]\r\nx=2\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"options.ini"_s}); // no leftovers
#else
    ini.writeString(u"LASTDATA"_s, u"x"_s, u"2"_s);
#endif

    // With the folder writable again the same save succeeds.
    ini.save();
    EXPECT_EQ(readBytes(path), QByteArray("[LASTDATA]\r\nx=2\r\n"));
}
