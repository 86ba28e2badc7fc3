/*
 * Chooses the folder for the user's own files: the program folder when a file can actually be
 * created there, otherwise the per-user data folder, which is created on demand. Every path
 * returned ends in "/".
 */
#include "common/UserFilesFolder.h"

#include <QDir>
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
} // namespace

QString UserDataFolder()
{
    return withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) + u"Tarvelin/Pluvenor/"_s;
}

bool IsWritableFolder(const QString &folder)
{
    if (!QDir(folder).exists())
        return false;
    // The random suffix avoids clashing with existing files. QTemporaryFile deletes the probe when
    // it goes out of scope.
    QTemporaryFile probe(withSlash(folder) + u".pluvenor-write-test-XXXXXX"_s);
    return probe.open(); // removed again when probe goes
}

QString UserFilesFolder(const QString &exeDir, const QString &dataFolder)
{
    if (IsWritableFolder(exeDir))
        return withSlash(exeDir);
    // The data folder may not exist yet on first use.
    const QString data = withSlash(dataFolder.isEmpty() ? UserDataFolder() : dataFolder);
    QDir().mkpath(data);
    return data;
}

QString UserFilesFolderText(const QString &folder)
{
    return u"自定义公式和管道文件位置："_s + QDir::toNativeSeparators(folder);
}

} // namespace pluvenor
