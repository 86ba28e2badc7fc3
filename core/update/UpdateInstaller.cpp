#include "update/UpdateInstaller.h"

#include "common/Error.h"
#include "update/UpdatePackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

bool sameName(const QString &a, const QString &b)
{
    // Windows file names ignore letter case; the package must work there too.
    return NormalisedListPath(a).compare(NormalisedListPath(b), Qt::CaseInsensitive) == 0;
}

bool exists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Moves a file, creating the target's folder; a copy where a rename cannot cross devices.
bool moveFile(const QString &from, const QString &to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    if (QFile::rename(from, to))
        return true;
    if (!QFile::copy(from, to))
        return false;
    QFile::setPermissions(to, QFile::permissions(from));
    if (QFile::remove(from))
        return true;
    QFile::remove(to);
    return false;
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

} // namespace

QString ProgramFileOfList(const QStringList &list)
{
    for (const QString &line : list) {
        const QString name = QFileInfo(NormalisedListPath(line)).fileName();
        if (name.startsWith(u"PluvenorVer"_s, Qt::CaseInsensitive) || name.endsWith(u".exe"_s, Qt::CaseInsensitive))
            return line;
    }
    return QString();
}

QString InstallUnpackedUpdate(const QString &programDir, const QStringList &oldList,
                              const QStringList &runningNames)
{
    const QString root = QDir(programDir).absolutePath() + u'/';
    const QString updateDir = root + UpdateFolderName() + u'/';
    const QString backupDir = root + UpdateBackupFolderName() + u'/';

    // 1. The new version is complete and cannot replace the running program file.
    const QStringList newList = ReadFileList(updateDir + FileListName());
    if (newList.isEmpty())
        throw Error(u"升级包的文件列表是空的"_s);
    for (const QString &line : newList) {
        const QFileInfo info(updateDir + NormalisedListPath(line));
        if (!info.isFile() || info.isSymLink())
            throw Error(u"升级包中缺少文件“%1”"_s.arg(line));
        for (const QString &running : runningNames)
            if (sameName(line, running))
                throw Error(u"新程序文件“%1”与正在运行的程序同名，升级包已拒绝"_s.arg(line));
    }
    const QString newProgram = ProgramFileOfList(newList);

    // 2. Everything that goes or is replaced moves into the backup.
    QStringList affected;
    QSet<QString> seen;
    for (const QStringList *list : {&oldList, &newList})
        for (const QString &line : *list) {
            const QString path = NormalisedListPath(line);
            if (!seen.contains(path.toLower())) {
                seen.insert(path.toLower());
                affected << path;
            }
        }
    if (exists(backupDir))
        QDir(backupDir).removeRecursively(); // left by an upgrade that was cut off
    QStringList moved, placed;
    const auto rollBack = [&](const QString &message) {
        for (auto it = placed.crbegin(); it != placed.crend(); ++it)
            moveFile(root + *it, updateDir + *it);
        for (auto it = moved.crbegin(); it != moved.crend(); ++it)
            moveFile(backupDir + *it, root + *it);
        QDir(backupDir).removeRecursively();
        throw Error(message + u"；原程序已恢复"_s);
    };
    for (const QString &path : std::as_const(affected)) {
        if (!exists(root + path))
            continue;
        if (QFileInfo(root + path).isDir())
            rollBack(u"“%1”是一个文件夹，无法替换"_s.arg(native(root + path)));
        if (!moveFile(root + path, backupDir + path))
            rollBack(u"无法移动文件“%1”"_s.arg(native(root + path)));
        moved << path;
    }

    // 3. The new files move into place.
    for (const QString &line : newList) {
        const QString path = NormalisedListPath(line);
        if (!moveFile(updateDir + path, root + path))
            rollBack(u"无法安装文件“%1”"_s.arg(native(root + path)));
        placed << path;
    }

    // 4. Done: the old version and the work folder go.
    QDir(backupDir).removeRecursively();
    for (const QString &line : oldList)
        removeEmptyFolders(root, NormalisedListPath(line));
    QDir(updateDir).removeRecursively();
    return newProgram.isEmpty() ? QString() : root + NormalisedListPath(newProgram);
}

} // namespace pluvenor
