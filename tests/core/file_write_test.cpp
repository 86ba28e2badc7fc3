// Saving files: whole or not at all, never over a FIFO, a device or a folder; the locked
// edits of the user's files keep every change when programs edit at once and when one of
// them is killed at any step.
#include "common/Error.h"
#include "common/FileWrite.h"
#include "common/IniFile.h"
#include "common/TextCodec.h"
#include "userdata/UserFormulaEditing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

mode_t typeOf(const QString &path)
{
    struct stat st { };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & S_IFMT;
}

TEST(WriteWholeFile, WritesRegularFilesAndNeverReplacesAnythingElse)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"数据.txt"_s);
    EXPECT_EQ(WriteWholeFile(file, "old"), QString());
    EXPECT_EQ(WriteWholeFile(file, "new"), QString());
    EXPECT_EQ(readBytes(file), "new");

    // What a save dialog or "-o" may name: a FIFO, a folder, a link to a FIFO (as a link to
    // /dev/null would be). Each stays what it was, and no file appears beside it.
    const QString fifo = dir.filePath(u"fifo"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath(u"folder"_s);
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString link = dir.filePath(u"link"_s);
    ASSERT_TRUE(QFile::link(fifo, link));
    const struct {
        QString path;
        mode_t type;
    } targets[] = {{fifo, S_IFIFO}, {folder, S_IFDIR}, {link, S_IFLNK}};
    for (const auto &t : targets) {
        EXPECT_EQ(WriteWholeFile(t.path, "x"), NotRegularTargetReason()) << t.path.toStdString();
        EXPECT_EQ(typeOf(t.path), t.type) << t.path.toStdString();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).size(),
              4);
}

// A replaced file keeps its rights, a new one gets the usual ones (the umask), and a link to
// a regular file stays a link while the file it names is replaced.
TEST(WriteWholeFile, KeepsRightsAndLinks)
{
    QTemporaryDir dir;
    const mode_t oldMask = ::umask(022);
    const QString fresh = dir.filePath(u"新.txt"_s);
    EXPECT_EQ(WriteWholeFile(fresh, "a"), QString());
    const QString kept = dir.filePath(u"私.txt"_s);
    writeBytes(kept, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0640), 0);
    EXPECT_EQ(WriteWholeFile(kept, "new"), QString());
    ::umask(oldMask);
    const auto modeOf = [](const QString &path) {
        struct stat st { };
        ::stat(QFile::encodeName(path).constData(), &st);
        return st.st_mode & 07777;
    };
    EXPECT_EQ(modeOf(fresh), 0644u);
    EXPECT_EQ(modeOf(kept), 0640u);
    EXPECT_EQ(readBytes(kept), "new");

    const QString link = dir.filePath(u"link.txt"_s);
    ASSERT_TRUE(QFile::link(kept, link));
    EXPECT_EQ(WriteWholeFile(link, "through the link"), QString());
    EXPECT_EQ(typeOf(link), S_IFLNK);
    EXPECT_EQ(readBytes(kept), "through the link");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{u"link.txt"_s, u"新.txt"_s, u"私.txt"_s}));
}

TEST(UserFileLock, AHeldLockMakesTheOtherEditWaitThenSaySo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"options.ini"_s);
    const UserFileLock held(path);
    try {
        const UserFileLock second(path, 200);
        FAIL() << "the second lock was granted";
    } catch (const Error &e) {
        EXPECT_EQ(e.message(), u"文件“%1”正由另一个程序修改，请稍后再试"_s.arg(QDir::toNativeSeparators(path)));
    }
}

// Runs `edit` in a child process that kills itself when it reaches `step`; true when the
// child died of that kill.
bool killedAt(WriteStep step, const std::function<void()> &edit)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        SetWriteStepHook([step](WriteStep reached) {
            if (reached == step)
                ::kill(::getpid(), SIGKILL);
        });
        try {
            edit();
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

const QString Line1 = u"50001|天津|天津|4369|2011|0.811||8|0.711"_s;
const QString Line2 = u"50002|天津|新区|4369|2100|0.8||8|0.7"_s;
const QString Line3 = u"50003|天津|蓟州|4369|2200|0.8||8|0.7"_s;

void addLine(const QString &path, const QString &line)
{
    EditUserFormulaFile(path, [&](QStringList &lines) {
        lines << line;
        return true;
    });
}

void setKey(const QString &path, const QString &key)
{
    IniFile::edit(path, IniFile::KeyCase::Insensitive,
                  [&](IniFile &ini) { ini.writeString(u"LASTDATA"_s, key, u"天津"_s); });
}

// A kill at each step of a locked edit: before the rename the old file is there whole,
// from the rename on the new one; never a part, never nothing. The next edit takes over
// the lock the killed program left and keeps both files' lines.
TEST(LockedEdit, AKillAtAnyStepLeavesTheOldOrTheNewFileAndNoLockBehind)
{
    const struct {
        WriteStep step;
        bool newFile; // the edit's file is in place after the kill
    } steps[] = {{WriteStep::Locked, false},      {WriteStep::Read, false},    {WriteStep::TempOpened, false},
                 {WriteStep::PartWritten, false}, {WriteStep::Written, false}, {WriteStep::Committed, true}};
    const struct {
        const char *what;
        QString name;
        QByteArray before, after; // before and after the edit that is killed
        QByteArray nextAdds;      // what the next edit appends
        std::function<void(const QString &)> edit, next;
    } files[] = {
        {"user formula file", u"自定义暴雨强度公式.txt"_s, toGbk(Line1 + u"\r\n"_s),
         toGbk(Line1 + u"\r\n"_s + Line2 + u"\r\n"_s), toGbk(Line3 + u"\r\n"_s),
         [](const QString &p) { addLine(p, Line2); }, [](const QString &p) { addLine(p, Line3); }},
        {"options.ini", u"options.ini"_s, toGbk(u"[LASTDATA]\r\n省=天津\r\n"_s),
         toGbk(u"[LASTDATA]\r\n省=天津\r\n市=天津\r\n"_s), toGbk(u"汇水面积=天津\r\n"_s),
         [](const QString &p) { setKey(p, u"市"_s); }, [](const QString &p) { setKey(p, u"汇水面积"_s); }},
    };
    for (const auto &f : files) {
        for (const auto &s : steps) {
            QTemporaryDir dir;
            const QString path = dir.filePath(f.name);
            writeBytes(path, f.before);
            ASSERT_TRUE(killedAt(s.step, [&] { f.edit(path); })) << f.what << " step " << int(s.step);
            const QByteArray &expected = s.newFile ? f.after : f.before;
            EXPECT_EQ(readBytes(path), expected) << f.what << " step " << int(s.step);
            // A kill with the temporary file written leaves it under a name of the
            // program's own, which a later write recognises and removes.
            const QStringList temporary
                = QDir(dir.path()).entryList({SavingFilePrefix() + u"??????"_s}, QDir::Files | QDir::Hidden);
            const bool written = s.step >= WriteStep::TempOpened && s.step <= WriteStep::Written;
            EXPECT_EQ(temporary.size(), written ? 1 : 0) << f.what << " step " << int(s.step);
            f.next(path); // would wait and throw if the dead program's lock were still honoured
            EXPECT_EQ(readBytes(path), expected + f.nextAdds) << f.what << " step " << int(s.step);
        }
    }
}

// Several programs saving options.ini at once (as copies of the program ending together,
// or the pipe editor of two copies): every key of every program is in the file.
TEST(LockedEdit, ProgramsSavingAtOnceKeepEveryKey)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"自定义管道.ini"_s);
    constexpr int Programs = 6, EditsEach = 15;
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    QList<pid_t> children;
    for (int p = 0; p < Programs; ++p) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(go[1]);
            char c;
            // All start together when the parent closes the pipe.
            (void)!::read(go[0], &c, 1);
            try {
                for (int e = 0; e < EditsEach; ++e)
                    IniFile::edit(path, IniFile::KeyCase::Insensitive, [&](IniFile &ini) {
                        ini.writeString(u"管%1"_s.arg(p), u"键%1"_s.arg(e), QString::number(e));
                    });
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        children << pid;
    }
    ::close(go[0]);
    ::close(go[1]);
    for (const pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const IniFile ini = IniFile::read(path);
    int found = 0;
    for (int p = 0; p < Programs; ++p)
        for (int e = 0; e < EditsEach; ++e)
            found += ini.readString(u"管%1"_s.arg(p), u"键%1"_s.arg(e)) == QString::number(e);
    EXPECT_EQ(found, Programs * EditsEach);
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
