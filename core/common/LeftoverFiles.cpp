#include "common/LeftoverFiles.h"

#include "common/FileWrite.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

// Whether the running user owns the file. Windows keeps owners as security identifiers that
// Qt does not compare; there the folders searched are the user's own (the per-user temporary
// and data folders, a folder the user saves into), and a file of another user cannot be
// removed there anyway.
bool ownedByUser(const QFileInfo &info)
{
#ifdef Q_OS_WIN
    (void)info;
    return true;
#else
    return info.ownerId() == ::getuid();
#endif
}

// Not a link, last changed before `before`, and this user's.
bool ownedAndOld(const QFileInfo &info, const QDateTime &before)
{
    return !info.isSymLink() && info.lastModified() <= before && ownedByUser(info);
}

bool ours(const QFileInfo &info, const QDateTime &before)
{
    return info.isFile() && ownedAndOld(info, before);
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

bool ourFolder(const QFileInfo &info, const QDateTime &before)
{
    return info.isDir() && !info.isJunction() && ownedAndOld(info, before);
}

// How many names the file has (hard links); 1 where the system cannot tell.
int nameCount(const QString &path)
{
#ifdef Q_OS_WIN
    const HANDLE file = ::CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info{};
        const bool known = ::GetFileInformationByHandle(file, &info) != 0;
        ::CloseHandle(file);
        if (known)
            return int(info.nNumberOfLinks);
    }
#else
    struct stat st { };
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
        return int(st.st_nlink);
#endif
    return 1;
}

// A book's keep folder: the old book's second name and nothing else.
bool removeKeepFolder(const QFileInfo &folder, const QDateTime &before, QStringList &removed)
{
    if (!ourFolder(folder, before))
        return false;
    const QFileInfoList inside
        = QDir(folder.absoluteFilePath())
              .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : inside)
        if (!entry.isFile() || entry.isSymLink())
            return false; // not what a book write leaves: left alone
    // Qt puts the home trash into the data folder only when that folder exists; else it
    // would make a trash in the current folder.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const bool trash = !data.isEmpty() && QFileInfo(data).isDir();
    for (const QFileInfo &entry : inside) {
        const QString path = entry.absoluteFilePath();
        if (nameCount(path) > 1 || !trash || !QFile::moveToTrash(path))
            QFile::remove(path);
    }
    if (!QDir(folder.absolutePath()).rmdir(folder.fileName()))
        return false;
    removed << folder.absoluteFilePath();
    return true;
}

} // namespace

QStringList RemoveLeftoversIn(const QString &folder, int minimumAgeSeconds)
{
    QStringList removed;
    if (folder.isEmpty())
        return removed;
    const QDateTime before = QDateTime::currentDateTime().addSecs(-minimumAgeSeconds);
    const QString six = u"[A-Za-z0-9]{6}$"_s;
    static const QRegularExpression savingFile(u"^"_s + QRegularExpression::escape(SavingFilePrefix()) + six);
    static const QRegularExpression keepFolder(u"^"_s + QRegularExpression::escape(BookKeepFolderPrefix()) + six);
    QDir dir(folder);
    dir.setNameFilters({SavingFilePrefix() + u'*', BookKeepFolderPrefix() + u'*'});
    dir.setFilter(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &info : dir.entryInfoList()) {
        if (savingFile.match(info.fileName()).hasMatch()) {
            if (ours(info, before) && QFile::remove(info.absoluteFilePath()))
                removed << info.absoluteFilePath();
        } else if (keepFolder.match(info.fileName()).hasMatch()) {
            removeKeepFolder(info, before, removed);
        }
    }
    return removed;
}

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
        removed << RemoveLeftoversIn(info.absolutePath(), minimumAgeSeconds);
    }
    static const QRegularExpression trashInfo(u"\\.trashinfo$"_s);
    removeMatching(places.trashInfoFolder, trashInfo, before, true, removed);
    return removed;
}

} // namespace pluvenor
