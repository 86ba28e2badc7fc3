#include "common/ProgramPaths.h"

#include "common/Error.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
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
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(path);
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
    p.UserFormulaFile = p.ExeDir + u"自定义暴雨强度公式.txt"_s;
    p.UserPipeFile = p.ExeDir + u"自定义管道.ini"_s;
    return p;
}

void HandOverPictureFolder(const QString &exeDir)
{
    const QString dir = withSlash(exeDir);
    if (QFileInfo::exists(dir + u"res"_s))
        return;
    QDir().mkpath(dir + u"res"_s);
    if (QFileInfo(dir + u"update/res"_s).isDir())
        copyTree(dir + u"update/res"_s, dir + u"res"_s);
    if (QFileInfo(dir + u"update"_s).isDir())
        QDir(dir + u"update"_s).removeRecursively();
}

QString WriteDatabaseTempFile()
{
    QFile resource(u":/STORM"_s);
    if (!resource.open(QIODevice::ReadOnly))
        throw Error(resource.errorString());
    const QByteArray bytes = resource.readAll();
    QTemporaryFile file(QDir::tempPath() + u"/pluvenor-XXXXXX.db"_s);
    file.setAutoRemove(false);
    if (!file.open())
        throw Error(file.errorString());
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString message = file.errorString();
        file.remove();
        throw Error(message);
    }
    file.close();
    return file.fileName();
}

void RemoveDatabaseTempFile(const QString &path)
{
    if (!path.isEmpty())
        QFile::remove(path);
}

} // namespace pluvenor
