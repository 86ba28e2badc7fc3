#include "update/UpdateInstaller.h"

#include "common/Error.h"
#include "update/UpdatePackage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QSet>
#include <filesystem>
#include <optional>
#include <system_error>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

bool sameName(const QString &a, const QString &b)
{
    // As Windows finds files (letter case, trailing dots and blanks); the package must work there too.
    return WindowsPathKey(a) == WindowsPathKey(b);
}

bool exists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool isLink(const QString &path)
{
    const QFileInfo info(path);
    return info.isSymLink() || info.isJunction();
}

std::filesystem::path fsPath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// A rename and nothing else: atomic, so that after a kill each file is either here or
// there, whole. (QFile::rename falls back to copying, which a kill can cut in half.)
bool moveFile(const QString &from, const QString &to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    std::error_code error;
    std::filesystem::rename(fsPath(from), fsPath(to), error);
    return !error;
}

// Removes a work folder with everything in it; a link is never followed (nor removed).
bool removeTree(const QString &path)
{
    if (!exists(path))
        return true;
    if (isLink(path))
        return false;
    return QDir(path).removeRecursively();
}

// Removes the folders of a relative path from the deepest up, as far as they are empty.
void removeEmptyFolders(const QString &root, const QString &relative)
{
    QString folder = QFileInfo(relative).path();
    while (!folder.isEmpty() && folder != u"."_s) {
        if (!QDir(root).rmdir(folder))
            return;
        folder = QFileInfo(folder).path();
    }
}

QString lockPath(const QString &root)
{
    return root + UpdateLockName();
}

// The journal of an installation: every move in order, relative to the program folder.
// Moves are renames, so each file is at the move's source or at its target; undoing a move
// whose target is there and whose source is free gives back the state before it.
struct Move {
    QString from, to;
};
struct Journal {
    // install: moves under way; done: every move made; rolledBack: every move undone (what
    // is left is only to be cleaned up: the work folders may already be gone).
    enum State { Install, Done, RolledBack } state = Install;
    QList<Move> moves;
    QStringList createdFolders; // made for new files, outermost first; removed on roll-back
    QStringList oldLines;       // the old list: its folders go when left empty
};

const QByteArray JournalHeader = "pluvenor-update-journal 1";

QByteArray journalText(const Journal &j)
{
    QByteArray text = JournalHeader + '\n';
    text += j.state == Journal::Done     ? "state\tdone\n"
        : j.state == Journal::RolledBack ? "state\trolledback\n"
                                         : "state\tinstall\n";
    for (const Move &m : j.moves)
        text += "move\t" + m.from.toUtf8() + '\t' + m.to.toUtf8() + '\n';
    for (const QString &f : j.createdFolders)
        text += "created\t" + f.toUtf8() + '\n';
    for (const QString &o : j.oldLines)
        text += "old\t" + o.toUtf8() + '\n';
    return text;
}

// Only moves of the two forms an installation makes are accepted: a journal is a file in
// the program folder, and recovery must never move anything else.
std::optional<Journal> parseJournal(const QByteArray &bytes)
{
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.value(0) != JournalHeader)
        return std::nullopt;
    Journal j;
    bool stateSeen = false;
    const QString backup = UpdateBackupFolderName() + u'/';
    const QString update = UpdateFolderName() + u'/';
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        const QStringList f = QString::fromUtf8(lines[i]).split(u'\t');
        if (f[0] == u"state"_s && f.size() == 2) {
            if (f[1] == u"done"_s)
                j.state = Journal::Done;
            else if (f[1] == u"rolledback"_s)
                j.state = Journal::RolledBack;
            else if (f[1] != u"install"_s)
                return std::nullopt;
            stateSeen = true;
        } else if (f[0] == u"move"_s && f.size() == 3) {
            const Move m{f[1], f[2]};
            if (!IsSafeRelativePath(m.from) || !IsSafeRelativePath(m.to))
                return std::nullopt;
            const bool toBackup = m.to == backup + m.from && !IsProtectedProgramFolderPath(m.from);
            const bool fromUpdate = m.from == update + m.to && !IsProtectedProgramFolderPath(m.to);
            if (!toBackup && !fromUpdate)
                return std::nullopt;
            j.moves << m;
        } else if ((f[0] == u"created"_s || f[0] == u"old"_s) && f.size() == 2) {
            if (!IsSafeRelativePath(f[1]) || IsProtectedProgramFolderPath(f[1]))
                return std::nullopt;
            (f[0] == u"created"_s ? j.createdFolders : j.oldLines) << f[1];
        } else {
            return std::nullopt;
        }
    }
    if (!stateSeen)
        return std::nullopt;
    return j;
}

class Steps {
public:
    explicit Steps(InstallStepHook hook) : m_hook(std::move(hook)) { }
    void operator()()
    {
        if (m_hook)
            m_hook(m_next);
        ++m_next;
    }

private:
    InstallStepHook m_hook;
    int m_next = 0;
};

void writeJournal(const QString &root, const Journal &j, Steps &step)
{
    QSaveFile file(root + UpdateJournalName());
    const QByteArray text = journalText(j);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    step(); // a kill here leaves the journal as it was, and a copy beside it
    if (!written || !file.commit())
        throw Error(u"无法写入升级日志“%1”：%2"_s.arg(native(root + UpdateJournalName()), file.errorString()));
}

// The last stage of an installation whose moves all succeeded; repeated after a kill.
bool finish(const QString &root, const Journal &j, Steps &step)
{
    step();
    bool ok = removeTree(root + UpdateBackupFolderName());
    step();
    for (const QString &line : j.oldLines)
        removeEmptyFolders(root, NormalisedListPath(line));
    step();
    ok = removeTree(root + UpdateFolderName()) && ok;
    if (!ok)
        return false; // the journal stays: the next start tries again
    step();
    QFile::remove(root + UpdateJournalName());
    return true;
}

// Undoes the moves from the last to the first. False when a file could not be moved back;
// everything then stays as it is, journal included, for the next start.
bool rollBack(const QString &root, Journal j, Steps &step)
{
    if (j.state != Journal::RolledBack) {
        bool ok = true;
        for (auto it = j.moves.crbegin(); it != j.moves.crend(); ++it) {
            if (exists(root + it->to) && !exists(root + it->from)) {
                step();
                ok = moveFile(root + it->to, root + it->from) && ok;
            }
        }
        if (!ok)
            return false;
        // From here on the moves must never be undone again: with update/ gone, the old
        // files back in place would look like new ones.
        j.state = Journal::RolledBack;
        step();
        try {
            writeJournal(root, j, step);
        } catch (const Error &) {
            return false;
        }
    }
    step();
    for (auto it = j.createdFolders.crbegin(); it != j.createdFolders.crend(); ++it)
        QDir(root).rmdir(*it);
    step();
    if (!removeTree(root + UpdateBackupFolderName()) || !removeTree(root + UpdateFolderName()))
        return false;
    step();
    QFile::remove(root + UpdateJournalName());
    return true;
}

// A backup folder without a journal (an installation of an older version cut off): the
// files whose place in the program folder is empty go back.
UpdateRecovery restoreOrphanBackup(const QString &root)
{
    const QString backup = root + UpdateBackupFolderName() + u'/';
    bool ok = true, restored = false;
    QDirIterator it(backup, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(backup).relativeFilePath(path);
        if (!exists(root + relative)) {
            ok = moveFile(path, root + relative) && ok;
            restored = true;
        }
    }
    if (!ok)
        return {UpdateRecovery::Failed, u"未能从“%1”恢复全部文件"_s.arg(native(backup))};
    removeTree(backup);
    if (!restored)
        return {};
    return {UpdateRecovery::RolledBack, u"上次升级被中断，已从备份恢复原来的文件"_s};
}

} // namespace

bool UpdateWorkFolderIsLink(const QString &programDir)
{
    const QString root = QDir(programDir).absolutePath() + u'/';
    return isLink(root + UpdateFolderName()) || isLink(root + UpdateBackupFolderName());
}

QString ProgramFileOfList(const QStringList &list)
{
    for (const QString &line : list) {
        const QString name = QFileInfo(NormalisedListPath(line)).fileName();
        if (name.startsWith(u"PluvenorVer"_s, Qt::CaseInsensitive) || name.endsWith(u".exe"_s, Qt::CaseInsensitive))
            return line;
    }
    return QString();
}

UpdateRecovery RecoverInterruptedUpdate(const QString &programDir, const InstallStepHook &hook)
{
    const QString root = QDir(programDir).absolutePath() + u'/';
    const QString journalPath = root + UpdateJournalName();
    if (UpdateWorkFolderIsLink(programDir))
        return {UpdateRecovery::Failed, u"“update”或“update-backup”是一个链接，未做升级恢复"_s};
    // Copies of the journal that a kill left half-written (QSaveFile's "NAME.XXXXXX").
    const QStringList journalCopies
        = QDir(root).entryList({UpdateJournalName() + u".??????"_s}, QDir::Files | QDir::Hidden | QDir::System);
    if (!exists(journalPath) && !exists(root + UpdateBackupFolderName()) && journalCopies.isEmpty()
        && !exists(lockPath(root)))
        return {};
    QLockFile lock(lockPath(root));
    if (!lock.tryLock(0))
        return {UpdateRecovery::Busy, QString()};
    // With the lock held no installation writes its journal: every copy is a leftover.
    for (const QString &copy : journalCopies)
        QFile::remove(root + copy);
    if (!exists(journalPath))
        return QFileInfo(root + UpdateBackupFolderName()).isDir() ? restoreOrphanBackup(root) : UpdateRecovery{};

    QFile file(journalPath);
    std::optional<Journal> journal;
    if (QFileInfo(journalPath).isFile() && !QFileInfo(journalPath).isSymLink()
        && QFileInfo(journalPath).size() < (1 << 20) && file.open(QIODevice::ReadOnly))
        journal = parseJournal(file.readAll());
    file.close();
    if (!journal)
        return {UpdateRecovery::Failed, u"升级日志“%1”已损坏，未做升级恢复"_s.arg(native(journalPath))};
    Steps step(hook);
    if (journal->state == Journal::Done) {
        if (finish(root, *journal, step))
            return {UpdateRecovery::Finished, u"上次升级在收尾时被中断，现已完成升级"_s};
        return {UpdateRecovery::Failed, u"上次升级在收尾时被中断，未能删除备份，下次启动时再试"_s};
    }
    if (rollBack(root, *journal, step))
        return {UpdateRecovery::RolledBack, u"上次升级被中断，已恢复原来的版本"_s};
    return {UpdateRecovery::Failed, u"上次升级被中断，未能完全恢复原来的版本，下次启动时再试"_s};
}

QString InstallUnpackedUpdate(const QString &programDir, const QStringList &oldList, const QStringList &runningNames,
                              const InstallStepHook &hook)
{
    const QString root = QDir(programDir).absolutePath() + u'/';
    const QString updateDir = root + UpdateFolderName() + u'/';
    const QString backupDir = root + UpdateBackupFolderName() + u'/';
    if (UpdateWorkFolderIsLink(programDir))
        throw Error(u"“update”或“update-backup”是一个链接，升级已拒绝"_s);
    if (exists(root + UpdateJournalName()) || exists(backupDir))
        throw Error(u"上次中断的升级还没有恢复，请重新启动程序后再升级"_s);

    // 1. The new version is complete, touches no file of the user and cannot replace the
    // running program file.
    const QStringList newList = ReadFileList(updateDir + FileListName());
    if (newList.isEmpty())
        throw Error(u"升级包的文件列表是空的"_s);
    for (const QString &line : newList) {
        if (IsProtectedProgramFolderPath(line))
            throw Error(u"升级包要替换用户的文件或升级用的文件“%1”，升级包已拒绝"_s.arg(line));
        const QFileInfo info(updateDir + NormalisedListPath(line));
        if (!info.isFile() || info.isSymLink())
            throw Error(u"升级包中缺少文件“%1”"_s.arg(line));
        for (const QString &running : runningNames)
            if (sameName(line, running))
                throw Error(u"新程序文件“%1”与正在运行的程序同名，升级包已拒绝"_s.arg(line));
    }
    const QString newProgram = ProgramFileOfList(newList);

    // 2. The plan: what goes or is replaced moves into the backup, then the new files move in.
    Journal journal;
    journal.oldLines = oldList;
    QSet<QString> seen;
    for (const QStringList *list : {&oldList, &newList})
        for (const QString &line : *list) {
            const QString path = NormalisedListPath(line);
            if (seen.contains(path.toLower()))
                continue;
            seen.insert(path.toLower());
            if (!exists(root + path))
                continue;
            if (QFileInfo(root + path).isDir() && !QFileInfo(root + path).isSymLink())
                throw Error(u"“%1”是一个文件夹，无法替换，升级包已拒绝"_s.arg(native(root + path)));
            journal.moves.append({path, UpdateBackupFolderName() + u'/' + path});
        }
    QSet<QString> created;
    for (const QString &line : newList) {
        const QString path = NormalisedListPath(line);
        journal.moves.append({UpdateFolderName() + u'/' + path, path});
        const QStringList steps = path.split(u'/');
        for (qsizetype n = 1; n < steps.size(); ++n) {
            const QString folder = steps.mid(0, n).join(u'/');
            if (!exists(root + folder) && !created.contains(folder)) {
                created.insert(folder);
                journal.createdFolders << folder;
            }
        }
    }

    QLockFile lock(lockPath(root));
    if (!lock.tryLock(0))
        throw Error(u"另一个程序正在升级，请稍后再试"_s);
    Steps step(hook);
    step();
    writeJournal(root, journal, step);

    // 3. and 4. The moves; a failure undoes them.
    const auto undo = [&](const QString &what) {
        Steps quiet({});
        if (rollBack(root, journal, quiet))
            throw Error(what + u"；原程序已恢复"_s);
        throw Error(what + u"；原程序未能完全恢复，下次启动时将再次恢复"_s);
    };
    for (const Move &m : std::as_const(journal.moves)) {
        step();
        if (!moveFile(root + m.from, root + m.to))
            undo(m.to.startsWith(UpdateBackupFolderName() + u'/') ? u"无法移动文件“%1”"_s.arg(native(root + m.from))
                                                                  : u"无法安装文件“%1”"_s.arg(native(root + m.to)));
    }
    journal.state = Journal::Done;
    step();
    try {
        writeJournal(root, journal, step);
    } catch (const Error &e) {
        journal.state = Journal::Install;
        undo(e.message());
    }

    // 5. Done: the old version and the work folder go.
    finish(root, journal, step);
    return newProgram.isEmpty() ? QString() : root + NormalisedListPath(newProgram);
}

} // namespace pluvenor
