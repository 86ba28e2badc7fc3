// The user's own files (自定义暴雨强度公式.txt, 自定义管道.ini) and the temporary database copy:
// what cannot be read is left out with one note, nothing blocks or eats the memory, a bad
// line costs only itself, and a changed file is read again.
#include "calc/KeyList.h"
#include "calc/StormCalcModel.h"
#include "common/Error.h"
#include "common/ProgramPaths.h"
#include "common/UserFileRead.h"
#include "hydraulics/PipeCatalogue.h"
#include "support/FixtureDatabase.h"
#include "support/Recorders.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

using Recorder = test::RecordingUi;

QString storm(int id, const QString &province, const QString &city, const QString &hide = QString())
{
    return u"INSERT INTO storm VALUES (%1,'%2','%3',4369,'2011','0.811','','8','0.711','某地区','某文件','总公式%1','',%4,1);"_s
        .arg(QString::number(id), province, city, hide.isNull() ? u"NULL"_s : u"'"_s + hide + u"'"_s);
}

const QStringList kRows = {
    storm(1, u"天津"_s, u"天津"_s),
    storm(2, u"天津"_s, u"塘沽"_s),
    storm(3, u"河北"_s, u"石家庄"_s),
    u"INSERT INTO pipe VALUES ('铸铁管','铸铁管','75|100|150','75|100|150','DN',0.013,NULL);"_s,
    u"INSERT INTO pipe VALUES ('塑料管','塑料管','75|110|160|200','70.4|103.6|152|190.2','dn',0.009,NULL);"_s,
    u"INSERT INTO options VALUES ('2.17');"_s,
    u"INSERT INTO options VALUES ('2026-01-01');"_s,
};

// Ways a user file can be unusable, each made at `path`, with the reason the note gives.
struct Unusable {
    const char *what;
    std::function<bool(const QString &path)> make;
    QString reason;
};

const QList<Unusable> kUnusable = {
    {"folder", [](const QString &p) { return QDir().mkdir(p); }, u"这是一个文件夹"_s},
#ifdef Q_OS_UNIX // Windows has no FIFO nor device in a folder, and links only for administrators
    {"fifo", [](const QString &p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }, u"不是普通文件"_s},
    {"link to /dev/zero", [](const QString &p) { return QFile::link(u"/dev/zero"_s, p); }, u"不是普通文件"_s},
    {"dangling link", [](const QString &p) { return QFile::link(p + u".gone"_s, p); }, u"链接指向的文件不存在"_s},
#endif
    {"over 64 MB",
     [](const QString &p) {
         QFile f(p);
         return f.open(QIODevice::WriteOnly) && f.resize(UserFileSizeCap + 1); // sparse
     },
     u"文件大于64 MB"_s},
};

class UserFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        paths = MakeProgramPaths(dir.path(), dir.filePath(u"appdata"_s));
        paths.DatabaseTempFile = test::makeFixtureDatabase(dir, kRows);
    }

    void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    void open()
    {
        model = std::make_unique<StormCalcModel>(paths, ui);
        ASSERT_EQ(model->OpenFormulaDatabase(), StormCalcModel::OpenResult::Ok);
        model->ListPipeMaterials();
        model->RadioButton1Click(ModeRoofSingle);
        model->SuppressCalc = false;
    }

    QStringList cityFormulaIds() const
    {
        QStringList ids;
        for (const auto &f : model->CityFormulas)
            ids << f->id;
        return ids;
    }

    QTemporaryDir dir;
    ProgramPaths paths;
    Recorder ui;
    std::unique_ptr<StormCalcModel> model;
};

TEST_F(UserFilesTest, UnusablePipeFileLeavesTheTableMaterialsWithOneNote)
{
    for (const Unusable &u : kUnusable) {
        SCOPED_TRACE(u.what);
        ui = Recorder();
        QFile::remove(paths.UserPipeFile);
        QDir(paths.UserPipeFile).removeRecursively();
        ASSERT_TRUE(u.make(paths.UserPipeFile));
        open();
        EXPECT_EQ(model->pipeBox.items, (QStringList{u"铸铁管"_s, u"塑料管"_s}));
        for (int i = 0; i < 3; ++i) // several calculations, one note
            model->MyCalcFuncMain();
        EXPECT_TRUE(model->memo.contains(u"[流量计算]"_s)) << model->memo.toStdString();
        EXPECT_FALSE(model->memo.contains(u"无法读取"_s)) << model->memo.toStdString();
        EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'\n').toStdString();
        ASSERT_EQ(ui.notes.size(), 1) << ui.notes.join(u'\n').toStdString();
        EXPECT_EQ(ui.notes[0], UserFileLeftOutNote(paths.UserPipeFile, u.reason));
        EXPECT_TRUE(ui.notes[0].contains(u"自定义管道.ini"_s));
    }
}

TEST_F(UserFilesTest, UnusableFormulaFileLeavesTheDatabaseFormulasWithOneNote)
{
    for (const Unusable &u : kUnusable) {
        SCOPED_TRACE(u.what);
        ui = Recorder();
        QFile::remove(paths.UserFormulaFile);
        QDir(paths.UserFormulaFile).removeRecursively();
        ASSERT_TRUE(u.make(paths.UserFormulaFile));
        open();
        EXPECT_EQ(model->provinceBox.items, (QStringList{u"河北"_s, u"天津"_s}));
        ASSERT_TRUE(model->selectProvince(u"天津"_s));
        ASSERT_TRUE(model->selectCity(u"天津"_s));
        EXPECT_EQ(cityFormulaIds(), QStringList{u"1"_s});
        ASSERT_EQ(ui.notes.size(), 1) << ui.notes.join(u'\n').toStdString();
        EXPECT_EQ(ui.notes[0], UserFileLeftOutNote(paths.UserFormulaFile, u.reason));
    }
}

// A line that cannot be read is skipped with one note naming the file and the line; the
// rest of the file (a correction, the hidden ids) still counts.
TEST_F(UserFilesTest, BadFormulaLinesAreSkipped)
{
    const QString good = u"9|天津|天津|4369|3000|0.8||10|0.7\r\n"_s;
    const QString hide = u"0|2\r\n"_s;
    struct Case {
        const char *what;
        QByteArray bytes;
        QStringList citiesOfTianjin, formulasOfTianjin;
        QString note; // empty: none
    } cases[] = {
        {"type is no integer",
         (u"\xFEFF// mine\r\n"_s + good + u"8|天津|天津|x|1|1||1|1\r\n"_s + hide + u"7|天津|天津|||\r\n"_s).toUtf8(),
         {u"天津"_s},
         {u"1"_s, u"9"_s},
         u"文件“%1”第3行无法读取（“x”不是有效的整数），已跳过该行；另有1行同样无法读取，已跳过。"_s},
        {"UTF-16 without a mark",
         [&] {
             const QString text = good + hide;
             return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
         }(),
         {u"塘沽"_s, u"天津"_s},
         {u"1"_s},
         u"文件“%1”第1行无法读取"_s},
        // A coefficient that is no number fails every calculation with the evaluator's bare
        // "无法识别的数值!": the note names the line at once (the formula stays listed, as
        // before). Coefficients in P that compute only for larger P (lg(P-4.527) needs
        // P > 4.527) are no fault.
        {"a coefficient that is no number",
         (good + u"50001|天津|天津|4369|20x1|0.811||8|0.711\r\n"_s
          + u"50002|天津|天津|4369|167*(65.165+21.450*2.302585092994046LG(P-4.527))|0||"_s
            u"32.014+3.805*2.302585092994046LG(P-7.842)|0.921-0.002*2.302585092994046LG(P-0.103)\r\n"_s
          + hide)
             .toUtf8()
             .prepend("\xEF\xBB\xBF"),
         {u"天津"_s},
         {u"1"_s, u"9"_s, u"50001"_s, u"50002"_s},
         u"文件“%1”第2行的公式无法计算（无法识别的数值!），请改正该行。"_s},
        {"all good", (good + hide).toUtf8().prepend("\xEF\xBB\xBF"), {u"天津"_s}, {u"1"_s, u"9"_s}, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ui = Recorder();
        writeFile(paths.UserFormulaFile, c.bytes);
        open();
        // Every command needs the province list.
        EXPECT_EQ(model->provinceBox.items, (QStringList{u"河北"_s, u"天津"_s}));
        ASSERT_TRUE(model->selectProvince(u"天津"_s));
        // The hide line hides 塘沽's only formula when it can be read.
        EXPECT_EQ(model->cityBox.items, c.citiesOfTianjin);
        ASSERT_TRUE(model->selectCity(u"天津"_s));
        EXPECT_EQ(cityFormulaIds(), c.formulasOfTianjin);
        EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'\n').toStdString();
        if (c.note.isEmpty()) {
            EXPECT_TRUE(ui.notes.isEmpty());
        } else {
            ASSERT_EQ(ui.notes.size(), 1) << ui.notes.join(u'\n').toStdString();
            EXPECT_TRUE(ui.notes[0].contains(c.note.arg(QDir::toNativeSeparators(paths.UserFormulaFile))))
                << ui.notes[0].toStdString();
            EXPECT_TRUE(ui.notes[0].contains(u"自定义暴雨强度公式.txt"_s));
        }
    }
}

// A file is read again only when its modification time or size changed.
TEST_F(UserFilesTest, FilesAreReadAgainWhenChanged)
{
    const auto pipeSection = [](const QString &d) {
        return (u"[自管]\r\nDiamter="_s + d + u"\r\nInnerDiamter="_s + d
                + u"\r\nPrefix=DN\r\nCrudeRadio=0.013\r\nPipeType=钢管\r\n"_s)
            .toUtf8()
            .prepend("\xEF\xBB\xBF");
    };
    writeFile(paths.UserPipeFile, pipeSection(u"100|150"_s));
    writeFile(paths.UserFormulaFile,
              "\xEF\xBB\xBF"
              "9|天津|天津|4369|3000|0.8||10|0.7\r\n");
    open();
    EXPECT_EQ(model->pipeBox.items, (QStringList{u"铸铁管"_s, u"塑料管"_s, u"自管"_s}));
    EXPECT_EQ(model->catalogue().LoadPipeMaterial(u"自管"_s).diameters, (QStringList{u"100"_s, u"150"_s}));
    const QDateTime pipeTime = QFileInfo(paths.UserPipeFile).lastModified();

    // Same size, same time: the file read before stands (no read at all).
    writeFile(paths.UserPipeFile, pipeSection(u"200|300"_s));
    {
        QFile f(paths.UserPipeFile);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(pipeTime, QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(model->catalogue().LoadPipeMaterial(u"自管"_s).diameters, (QStringList{u"100"_s, u"150"_s}));

    // Saved by the editor (another size): the next calculation sees it.
    writeFile(paths.UserPipeFile, pipeSection(u"200|300|400"_s));
    EXPECT_EQ(model->catalogue().LoadPipeMaterial(u"自管"_s).diameters, (QStringList{u"200"_s, u"300"_s, u"400"_s}));

    ASSERT_TRUE(model->selectProvince(u"天津"_s));
    ASSERT_TRUE(model->selectCity(u"天津"_s));
    EXPECT_EQ(cityFormulaIds(), (QStringList{u"1"_s, u"9"_s}));
    writeFile(paths.UserFormulaFile,
              "\xEF\xBB\xBF"
              "9|天津|天津|4369|3000|0.8||10|0.7\r\n8|天津|天津|4369|3000|0.8||10|0.7\r\n");
    ASSERT_TRUE(model->selectCity(u"塘沽"_s));
    ASSERT_TRUE(model->selectCity(u"天津"_s));
    EXPECT_EQ(cityFormulaIds(), (QStringList{u"1"_s, u"9"_s, u"8"_s}));
    EXPECT_TRUE(ui.notes.isEmpty());
}

TEST(UserFileRead, RegularFilesWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"a.txt"_s);
    EXPECT_EQ(ReadUserFile(path).status, UserFileRead::Missing);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(UserFileSizeCap)); // exactly the cap is still read
    f.close();
    const UserFileRead r = ReadUserFile(path);
    EXPECT_EQ(r.status, UserFileRead::Ok);
    EXPECT_EQ(r.bytes.size(), UserFileSizeCap);
#ifdef Q_OS_UNIX                                                 // links and /proc
    ASSERT_TRUE(QFile::link(path, dir.filePath(u"link.txt"_s))); // a link to a file is fine
    EXPECT_EQ(ReadUserFile(dir.filePath(u"link.txt"_s)).status, UserFileRead::Ok);
    // A regular file whose size the system reports as 0 still has its text: read to the end.
    const UserFileRead proc = ReadUserFile(u"/proc/self/status"_s);
    ASSERT_EQ(proc.status, UserFileRead::Ok);
    EXPECT_TRUE(proc.bytes.startsWith("Name:")) << proc.bytes.left(20).constData();
    EXPECT_TRUE(proc.bytes.contains("\nPid:")) << proc.bytes.size();
#endif
}

// Equal first-letter keys in pinyin order.
TEST(KeyList, EqualKeysInPinyinOrder)
{
    ASSERT_TRUE(PinyinCollationAvailable()) << "Qt has no ICU collation here";
    const QStringList orders[] = {
        {u"湖南"_s, u"河南"_s, u"海南"_s},
        {u"海南"_s, u"湖南"_s, u"河南"_s},
        {u"河南"_s, u"海南"_s, u"湖南"_s, u"河南"_s},
    };
    for (const QStringList &order : orders) {
        KeyList keys;
        keys.add(u"黑龙江"_s);
        for (const QString &name : order)
            keys.add(name);
        keys.add(u"安徽"_s);
        EXPECT_EQ(keys.names(), (QStringList{u"安徽"_s, u"黑龙江"_s, u"海南"_s, u"河南"_s, u"湖南"_s}));
        EXPECT_EQ(keys.keys(), (QStringList{u"AH"_s, u"HLJ"_s, u"HN"_s, u"HN"_s, u"HN"_s}));
        EXPECT_TRUE(keys.containsName(u"河南"_s));
        EXPECT_EQ(keys.namesWithKeyPrefix(u"HN"_s), (QStringList{u"海南"_s, u"河南"_s, u"湖南"_s}));
    }
}

TEST(DatabaseCopy, RemovedOnceOpenAndStillUsable)
{
    QTemporaryDir dir;
    Recorder ui;
    ProgramPaths paths = MakeProgramPaths(dir.path(), dir.filePath(u"appdata"_s));
    paths.DatabaseTempFile = WriteDatabaseTempFile();
    ASSERT_TRUE(QFile::exists(paths.DatabaseTempFile));
    StormCalcModel model(paths, ui);
    ASSERT_EQ(model.OpenFormulaDatabase(), StormCalcModel::OpenResult::Ok);
    // Nothing is left behind should the program be killed from here on. (Windows keeps a
    // file while it is open: there the copy goes at the end of the run.)
#ifndef Q_OS_WIN
    EXPECT_FALSE(QFile::exists(paths.DatabaseTempFile));
#endif
    EXPECT_FALSE(model.provinceBox.items.isEmpty());
    EXPECT_TRUE(model.selectProvince(u"天津"_s));
    EXPECT_FALSE(model.CityFormulas.empty());
    RemoveDatabaseTempFile(paths.DatabaseTempFile); // the end of the run: harmless now
}

TEST(DatabaseCopy, MissingTempFolderIsNamed)
{
    QTemporaryDir dir;
    const QString gone = dir.filePath(u"no-such-folder"_s);
#ifdef Q_OS_WIN
    const char *const tempVariable = "TMP"; // read first by Windows' GetTempPath
#else
    const char *const tempVariable = "TMPDIR";
#endif
    const QByteArray old = qgetenv(tempVariable);
    qputenv(tempVariable, QFile::encodeName(gone));
    QString message;
    try {
        RemoveDatabaseTempFile(WriteDatabaseTempFile());
    } catch (const Error &e) {
        message = e.message();
    }
    qputenv(tempVariable, old);
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(gone))) << message.toStdString();
    EXPECT_TRUE(QDir(u"/"_s).entryList({u"pluvenor-*.db"_s}, QDir::Files).isEmpty());
}

} // namespace
