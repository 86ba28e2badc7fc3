// Temporary files left by killed runs: removed at the next start, and before the next
// write into their folder, when the name is one of ours, the file is a regular file (the
// folder a real folder holding only files) and older than a minute; everything else stays.
#include "book/CalcBook.h"
#include "common/FileWrite.h"
#include "common/LeftoverFiles.h"
#include "support/Files.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

void makeFile(const QString &path, const QByteArray &data, int ageSeconds)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    ASSERT_TRUE(f.flush()); // else the write at closing would make the file new again
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
}

#ifdef Q_OS_UNIX
// Makes a file, folder or link look `ageSeconds` old (a link itself, not what it names).
void age(const QString &path, int ageSeconds)
{
    const timespec then{::time(nullptr) - ageSeconds, 0};
    const timespec times[2] = {then, then};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0)
        << path.toStdString();
}
#else
// Makes a file or folder look `ageSeconds` old.
void age(const QString &path, int ageSeconds)
{
    const HANDLE h = ::CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()),
                                   FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path.toStdString();
    // FILETIME counts 100 ns steps from 1601; the Unix epoch is 11644473600 s later.
    const qint64 ticks = (QDateTime::currentSecsSinceEpoch() - ageSeconds + 11644473600LL) * 10000000LL;
    FILETIME then;
    then.dwLowDateTime = DWORD(ticks & 0xFFFFFFFF);
    then.dwHighDateTime = DWORD(ticks >> 32);
    const bool set = ::SetFileTime(h, nullptr, &then, &then);
    ::CloseHandle(h);
    ASSERT_TRUE(set) << path.toStdString();
}
#endif

// Every entry of a folder, hidden ones included, sorted.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The home folder and the data folder (with its trash) of the test's own, for as long as it lives.
class OwnHome {
public:
    explicit OwnHome(const QString &home) : m_home(qgetenv("HOME")), m_data(qgetenv("XDG_DATA_HOME"))
    {
        QDir().mkpath(home + u"/.local/share"_s);
        qputenv("HOME", QFile::encodeName(home));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home + u"/.local/share"_s));
    }
    ~OwnHome()
    {
        qputenv("HOME", m_home);
        qputenv("XDG_DATA_HOME", m_data);
    }
    OwnHome(const OwnHome &) = delete;
    OwnHome &operator=(const OwnHome &) = delete;

private:
    QByteArray m_home, m_data;
};

// The contents of the files in the trash of the home `home`.
QList<QByteArray> trashed(const QString &home)
{
    QList<QByteArray> found;
    QDirIterator it(home + u"/.local/share/Trash/files"_s, QDir::Files | QDir::Hidden);
    while (it.hasNext())
        found << test::readFile(it.next());
    return found;
}

CalcBookData oneSegmentBook(const QString &length)
{
    CalcBookData d;
    d.rows = {{u"1-2"_s,    length,     u"0.1500"_s, u"0.0000"_s, u"3.0"_s,    u"10.000"_s, u"0.556"_s,
               u"325.12"_s, u"0.650"_s, u"0.650"_s,  u"211.33"_s, u"0.00"_s,   u"31.70"_s,  u"HDPE双壁波纹管"_s,
               u"dn300"_s,  u"300"_s,   u"3.0"_s,    u"0.90"_s,   u"63.640"_s, u"0.090"_s}};
    d.province = u"天津"_s;
    d.city = u"天津"_s;
    return d;
}

} // namespace

TEST(LeftoverFilesTest, OnlyOldFilesOfOurNamesGo)
{
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "the cases are symbolic links, which Windows makes only for administrators";
#else
    QTemporaryDir tmp;
    const QString temp = tmp.path() + u"/tmp"_s, user = tmp.path() + u"/user"_s, trash = tmp.path() + u"/Trash/info"_s;
    const struct {
        QString path;
        QByteArray data;
        int age; // seconds
        bool removed;
    } cases[] = {
        {temp + u"/pluvenor-a1B2c3.db"_s, "copy", 120, true},
        {temp + u"/pluvenor-a1B2c3.db.keep"_s, "", 120, false},
        {temp + u"/pluvenor-a1B2c.db"_s, "five letters", 120, false},
        {temp + u"/pluvenor-x9y8z7.db"_s, "a running program's copy", 10, false},
        {temp + u"/other-a1B2c3.db"_s, "not ours", 120, false},
        {user + u"/自定义管道.ini.Ab12Cd"_s, "half written", 120, true},
        {user + u"/自定义暴雨强度公式.txt.zZ9yY8"_s, "half written", 3600, true},
        {user + u"/自定义暴雨强度公式.txt.zZ9yY8"_s.replace(u"zZ9yY8"_s, u"young1"_s), "being written", 5, false},
        {user + u"/自定义管道.ini.bak"_s, "the user's backup", 120, false},
        {user + u"/自定义管道.ini"_s, "the file itself", 120, false},
        {user + u"/其他.txt.Ab12Cd"_s, "someone else's", 120, false},
        {user + u"/.pluvenor-save-Qx7Tz2"_s, "half written by this version", 120, true},
        {user + u"/.pluvenor-save-Qx7Tz3"_s, "being written", 5, false},
        {trash + u"/计算书.xlsx.trashinfo"_s, "", 120, true},
        {trash + u"/old.xlsx.trashinfo"_s, "[Trash Info]\nPath=/x/old.xlsx\n", 120, false},
        {trash + u"/new.xlsx.trashinfo"_s, "", 5, false},
    };
    for (const auto &c : cases)
        makeFile(c.path, c.data, c.age);
    // A link with one of our names is never followed nor removed.
    ASSERT_TRUE(QFile::link(user + u"/自定义管道.ini"_s, temp + u"/pluvenor-L1nk00.db"_s));

    LeftoverPlaces places;
    places.tempFolder = temp;
    places.savedFiles
        = {user + u"/自定义暴雨强度公式.txt"_s, user + u"/自定义管道.ini"_s, tmp.path() + u"/config/options.ini"_s};
    places.trashInfoFolder = trash;
    const QStringList removed = RemoveLeftoverFiles(places);
    for (const auto &c : cases) {
        EXPECT_EQ(QFileInfo::exists(c.path), !c.removed) << c.path.toStdString();
        EXPECT_EQ(removed.contains(c.path), c.removed) << c.path.toStdString();
    }
    EXPECT_TRUE(QFileInfo(temp + u"/pluvenor-L1nk00.db"_s).isSymLink());
#endif
}

// Before a file is written into a folder, what killed writes left there goes: the writer's
// temporary files and the book's folders of old books. A user's file that merely looks
// like a temporary copy ("NAME.backup"), anything young, anything not quite of our names,
// a link (and what it names) and a folder holding more than files all stay.
TEST(LeftoverFilesTest, TheNextWriteIntoAFolderRemovesOurLeftoversOnly)
{
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "the cases are symbolic and hard links, which Windows makes only for administrators";
#else
    QTemporaryDir tmp;
    const QString dir = tmp.path() + u"/设计"_s, mine = tmp.path() + u"/mine"_s;
    test::writeFile(dir + u"/计算书.xlsx"_s, "the book");
    test::writeFile(dir + u"/数据.txt"_s, "data");
    test::writeFile(mine + u"/keep.txt"_s, "the user's");
    const struct {
        QString name;
        bool removed;
    } cases[] = {
        {u".pluvenor-save-Ab12Cd"_s, true},  {u".pluvenor-save-young1"_s, false}, // made 5 s ago: a running write's
        {u".pluvenor-save-Ab12C"_s, false},  {u".pluvenor-save-Ab12Cd.txt"_s, false},
        {u"pluvenor-save-Ab12Cd"_s, false},  {u"数据.txt.backup"_s, false},
        {u".pluvenor-book-Xy12Zw"_s, true},  // the second name of the book beside it
        {u".pluvenor-book-Qq11Rr"_s, false}, // holds a folder
        {u".pluvenor-book-Ll22Mm"_s, false}, // a link to a folder of the user's
        {u".pluvenor-save-Kk33Jj"_s, false}, // a link to a file of the user's
    };
    for (const QString &name : {u".pluvenor-save-Ab12Cd"_s, u".pluvenor-save-young1"_s, u".pluvenor-save-Ab12C"_s,
                                u".pluvenor-save-Ab12Cd.txt"_s, u"pluvenor-save-Ab12Cd"_s, u"数据.txt.backup"_s})
        test::writeFile(dir + u'/' + name, "x");
    ASSERT_TRUE(QDir().mkpath(dir + u"/.pluvenor-book-Xy12Zw"_s));
    ASSERT_EQ(::link(QFile::encodeName(dir + u"/计算书.xlsx"_s).constData(),
                     QFile::encodeName(dir + u"/.pluvenor-book-Xy12Zw/计算书.xlsx"_s).constData()),
              0);
    test::writeFile(dir + u"/.pluvenor-book-Qq11Rr/sub/x.txt"_s, "x");
    ASSERT_TRUE(QFile::link(mine, dir + u"/.pluvenor-book-Ll22Mm"_s));
    ASSERT_TRUE(QFile::link(mine + u"/keep.txt"_s, dir + u"/.pluvenor-save-Kk33Jj"_s));
    for (const QString &name : entries(dir))
        age(dir + u'/' + name, name.contains(u"young"_s) ? 5 : 120);
    age(mine + u"/keep.txt"_s, 120);

    ASSERT_EQ(WriteWholeFile(dir + u"/新.txt"_s, "new"), QString());
    for (const auto &c : cases)
        EXPECT_EQ(QFileInfo::exists(dir + u'/' + c.name) || QFileInfo(dir + u'/' + c.name).isSymLink(), !c.removed)
            << c.name.toStdString();
    EXPECT_EQ(test::readFile(dir + u"/计算书.xlsx"_s), "the book");
    EXPECT_EQ(test::readFile(dir + u"/.pluvenor-book-Qq11Rr/sub/x.txt"_s), "x");
    EXPECT_EQ(test::readFile(mine + u"/keep.txt"_s), "the user's");
    EXPECT_EQ(test::readFile(dir + u"/新.txt"_s), "new");
#endif
}

// The process of the test below: replaces the book at the path it is given and kills
// itself after the step it is given.
TEST(LeftoverBookChild, WriteBookAndDie)
{
    const QString path = qEnvironmentVariable("PLUVENOR_BOOK_CHILD_PATH");
    if (path.isEmpty())
        GTEST_SKIP() << "started by LeftoverFilesTest.AKilledBookWriteLeavesNothingAfterTheNextWrite";
    const int step = qEnvironmentVariableIntValue("PLUVENOR_BOOK_CHILD_STEP");
    WriteCalcBook(path, oneSegmentBook(u"40.00"_s), [step](CalcBookWriteStep done) {
        if (int(done) == step)
#ifdef Q_OS_WIN
            // Ends at once as a kill does; an NTSTATUS error code counts as a crash.
            ::TerminateProcess(::GetCurrentProcess(), 0xC000013A);
#else
            ::raise(SIGKILL);
#endif
    });
}

// A book write killed while the old book has its second name (before or after the new book
// took the book's name) leaves the hidden folder and the new book's temporary file; the
// next write into that folder, a minute later, clears both. The old book is never lost: it
// is the book, or (once the new one has its name) it goes to the trash as the write meant.
TEST(LeftoverFilesTest, AKilledBookWriteLeavesNothingAfterTheNextWrite)
{
    QTemporaryDir tmp;
    const OwnHome home(tmp.path() + u"/home"_s);
    const QByteArray oldBook = BuildCalcBook(oneSegmentBook(u"30.00"_s));
    for (const CalcBookWriteStep step : {CalcBookWriteStep::OldBookKept, CalcBookWriteStep::NewBookInPlace}) {
        SCOPED_TRACE(int(step));
        const QString dir = tmp.path() + u"/step%1"_s.arg(int(step));
        const QString path = dir + u"/计算书.xlsx"_s;
        test::writeFile(path, oldBook);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"PLUVENOR_BOOK_CHILD_PATH"_s, path);
        env.insert(u"PLUVENOR_BOOK_CHILD_STEP"_s, QString::number(int(step)));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=LeftoverBookChild.*"_s});
        ASSERT_TRUE(child.waitForFinished(60000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();
        const bool replaced = step == CalcBookWriteStep::NewBookInPlace;
        ASSERT_EQ(test::readFile(path) == oldBook, !replaced);
        const QStringList left = entries(dir);
        ASSERT_GT(left.size(), 1) << "the kill left nothing to clean";

        for (const QString &name : left) {
            const QString entry = dir + u'/' + name;
            if (QFileInfo(entry).isDir())
                for (const QString &inside : entries(entry))
                    age(entry + u'/' + inside, 120);
            age(entry, 120);
        }
        ASSERT_EQ(WriteWholeFile(dir + u"/管线.txt"_s, "data"), QString());
        EXPECT_EQ(entries(dir), (QStringList{u"管线.txt"_s, u"计算书.xlsx"_s}));
        EXPECT_EQ(test::readFile(path) == oldBook, !replaced);
        EXPECT_TRUE(test::readFile(path).startsWith("PK\x03\x04")); // a whole book either way
#ifdef Q_OS_UNIX // Windows' recycle bin is not a folder of the home this test gives itself
        EXPECT_EQ(trashed(tmp.path() + u"/home"_s).count(oldBook), replaced ? 1 : 0);
#endif
    }
}
