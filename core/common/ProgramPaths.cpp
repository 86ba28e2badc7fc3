#include "common/ProgramPaths.h"

#include "common/Error.h"
#include "common/UserFilesFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryFile>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {
QString withSlash(const QString &folder)
{
    QString f = QDir::fromNativeSeparators(folder);
    if (!f.endsWith(u'/'))
        f += u'/';
    return f;
}

void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(path);
        if (it.fileInfo().isSymLink())
            continue; // what a link points at is no picture of the package
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            QFile::copy(path, target); // a file that fails is skipped
    }
}
} // namespace

QString SettingsFolderPath(const QString &appDataFolder)
{
    return withSlash(appDataFolder) + u"Tarvelin/Pluvenor/"_s;
}

ProgramPaths MakeProgramPaths(const QString &exeDir, const QString &appDataFolder)
{
    ProgramPaths p;
    QString appData = appDataFolder;
    if (appData.isEmpty()) {
        // The per-user roaming settings root (~/.config on Linux, AppData/Roaming on Windows).
        appData = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    }
    const QString settings = SettingsFolderPath(appData);
    QDir().mkpath(settings);
    p.OptionsIniPath = settings + u"options.ini"_s;
    p.ExeDir = withSlash(exeDir);
    // Beside the program when its folder can be written, else in the user's data folder.
    p.UserFilesDir = UserFilesFolder(p.ExeDir);
    p.UserFormulaFile = p.UserFilesDir + u"自定义暴雨强度公式.txt"_s;
    p.UserPipeFile = p.UserFilesDir + u"自定义管道.ini"_s;
    return p;
}

void HandOverPictureFolder(const QString &exeDir)
{
    const QString dir = withSlash(exeDir);
    if (QFileInfo::exists(dir + u"res"_s))
        return;
    QDir().mkpath(dir + u"res"_s);
    // update/ of an installation still in its journal belongs to the installation; a link
    // named update is never followed, so what it points at is never emptied.
    const QFileInfo update(dir + u"update"_s);
    if (QFileInfo::exists(dir + UpdateJournalName()) || update.isSymLink() || update.isJunction())
        return;
    if (QFileInfo(dir + u"update/res"_s).isDir() && !QFileInfo(dir + u"update/res"_s).isSymLink())
        copyTree(dir + u"update/res"_s, dir + u"res"_s);
    if (update.isDir())
        QDir(dir + u"update"_s).removeRecursively();
}

namespace {
// The copies this process wrote and has not removed yet.
QMutex tempCopiesMutex;
QSet<QString> &tempCopies()
{
    static QSet<QString> paths;
    return paths;
}

// The folder the system names for temporary files, for the message when it is unusable.
QString namedTempFolder()
{
#ifdef Q_OS_WIN
    for (const char *name : {"TMP", "TEMP", "USERPROFILE"})
        if (const QString v = qEnvironmentVariable(name); !v.isEmpty())
            return v;
    return QString();
#else
    const QString v = qEnvironmentVariable("TMPDIR");
    return v.isEmpty() ? u"/tmp"_s : v;
#endif
}
} // namespace

QString UsableTempFolder()
{
    const QString folder = QDir::tempPath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw Error(u"临时文件夹“%1”不存在或不可用，无法写入公式数据库的临时副本"_s.arg(
            QDir::toNativeSeparators(folder.isEmpty() ? namedTempFolder() : folder)));
    return folder;
}

QString WriteDatabaseTempFile()
{
    QFile resource(u":/STORM"_s);
    if (!resource.open(QIODevice::ReadOnly))
        throw Error(resource.errorString());
    const QByteArray bytes = resource.readAll();
    QTemporaryFile file(UsableTempFolder() + u"/pluvenor-XXXXXX.db"_s);
    file.setAutoRemove(false);
    if (!file.open())
        throw Error(file.errorString());
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString message = file.errorString();
        file.remove();
        throw Error(message);
    }
    file.close();
    const QMutexLocker lock(&tempCopiesMutex);
    tempCopies().insert(file.fileName());
    return file.fileName();
}

void ReleaseDatabaseTempFile(const QString &path)
{
#ifdef Q_OS_WIN
    (void)path; // an open file cannot be removed there: the copy goes at the end of the run
#else
    const QMutexLocker lock(&tempCopiesMutex);
    if (tempCopies().remove(path))
        QFile::remove(path);
#endif
}

void RemoveDatabaseTempFile(const QString &path)
{
    if (path.isEmpty())
        return;
    {
        const QMutexLocker lock(&tempCopiesMutex);
        tempCopies().remove(path);
    }
    QFile::remove(path);
}

} // namespace pluvenor
