#include "common/LeftoverFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

bool ours(const QFileInfo &info, const QDateTime &before)
{
    if (!info.isFile() || info.isSymLink() || info.lastModified() > before)
        return false;
#ifdef Q_OS_UNIX
    return info.ownerId() == ::getuid();
#else
    return true;
#endif
}

void removeMatching(const QString &folder, const QRegularExpression &name, const QDateTime &before, bool emptyOnly,
                    QStringList &removed)
{
    if (folder.isEmpty())
        return;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &info : entries) {
        if (!name.match(info.fileName()).hasMatch() || !ours(info, before) || (emptyOnly && info.size() != 0))
            continue;
        if (QFile::remove(info.absoluteFilePath()))
            removed << info.absoluteFilePath();
    }
}

} // namespace

LeftoverPlaces DefaultLeftoverPlaces(const QString &userFormulaFile, const QString &userPipeFile,
                                     const QString &optionsIniPath)
{
    LeftoverPlaces places;
    places.tempFolder = QDir::tempPath();
    places.savedFiles = {userFormulaFile, userPipeFile, optionsIniPath};
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // The home trash of the freedesktop.org desktops, where QFile::moveToTrash puts
    // files of the user's own disk.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty())
        places.trashInfoFolder = data + u"/Trash/info"_s;
#endif
    return places;
}

QStringList RemoveLeftoverFiles(const LeftoverPlaces &places, int minimumAgeSeconds)
{
    const QDateTime before = QDateTime::currentDateTime().addSecs(-minimumAgeSeconds);
    QStringList removed;
    // QTemporaryFile and QSaveFile replace "XXXXXX" by six letters and digits.
    static const QRegularExpression databaseCopy(u"^pluvenor-[A-Za-z0-9]{6}\\.db$"_s);
    removeMatching(places.tempFolder, databaseCopy, before, false, removed);
    for (const QString &saved : places.savedFiles) {
        if (saved.isEmpty())
            continue;
        const QFileInfo info(saved);
        const QRegularExpression copy(u"^"_s + QRegularExpression::escape(info.fileName()) + u"\\.[A-Za-z0-9]{6}$"_s);
        removeMatching(info.absolutePath(), copy, before, false, removed);
    }
    static const QRegularExpression trashInfo(u"\\.trashinfo$"_s);
    removeMatching(places.trashInfoFolder, trashInfo, before, true, removed);
    return removed;
}

} // namespace pluvenor
