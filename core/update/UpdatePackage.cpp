#include "update/UpdatePackage.h"

#include "common/Error.h"
#include "common/ServerAddress.h"
#include "common/TextCodec.h"
#include "common/Zip.h"
#include "update/UpdateInstaller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <limits>
#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

// A list or package larger than this is no update of this program.
constexpr qint64 kMaxListBytes = 1 << 20;
constexpr quint64 kMaxEntryBytes = quint64(1) << 31;

QString refused(const QString &path)
{
    return u"升级包中的路径“%1”不安全，升级包已拒绝"_s.arg(PlainServerText(path));
}

bool isSymbolicLink(quint32 mode)
{
    constexpr quint32 typeMask = 0170000, link = 0120000;
    return (mode & typeMask) == link;
}

} // namespace

QString NormalisedListPath(const QString &path)
{
    return QString(path).replace(u'\\', u'/');
}

QString WindowsResolvedName(const QString &step)
{
    qsizetype end = step.size();
    while (end > 0 && (step[end - 1] == u'.' || step[end - 1] == u' '))
        --end;
    return step.left(end).toCaseFolded();
}

QString WindowsPathKey(const QString &path)
{
    QStringList steps = NormalisedListPath(path).split(u'/');
    for (QString &step : steps)
        step = WindowsResolvedName(step);
    return steps.join(u'/');
}

bool IsSafeRelativePath(const QString &path)
{
    QString p = NormalisedListPath(path);
    if (p.isEmpty() || p.startsWith(u'/'))
        return false;
    // A drive, a stream ("name:stream"), the characters Windows refuses in a name, and any
    // character a terminal or a window would act on instead of showing it.
    for (const char32_t c : p.toUcs4())
        if (c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>' || c == u'|'
            || PlainServerText(QString::fromUcs4(&c, 1)).isEmpty())
            return false;
    if (p.endsWith(u'/'))
        p.chop(1); // a folder entry
    // Windows drops trailing dots and blanks of a step: ". ." or ".. " is "." or "..", and
    // a step of nothing else names no file of its own.
    for (const QString &step : p.split(u'/'))
        if (WindowsResolvedName(step).isEmpty())
            return false;
    return true;
}

QStringList ParseFileList(const QByteArray &bytes)
{
    QString text = decodeText(bytes).text;
    text.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    QStringList lines;
    for (const QString &raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (!IsSafeRelativePath(line))
            throw Error(refused(line));
        lines << line;
    }
    return lines;
}

QStringList ReadFileList(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        throw Error(u"升级包中缺少文件列表“%1”"_s.arg(info.fileName()));
    QFile file(path);
    if (info.size() > kMaxListBytes || !file.open(QIODevice::ReadOnly))
        throw Error(u"无法读取文件列表“%1”"_s.arg(QDir::toNativeSeparators(path)));
    return ParseFileList(file.readAll());
}

QStringList RunningVersionFileList()
{
    QFile resource(u":/UpdateINI"_s);
    if (!resource.open(QIODevice::ReadOnly))
        return {};
    return ParseFileList(resource.readAll());
}

bool IsProtectedProgramFolderPath(const QString &listLine)
{
    // Compared as Windows finds the file: "options.ini." and "OPTIONS.INI " are options.ini.
    const QStringList steps = WindowsPathKey(listLine).split(u'/');
    for (const QString &work : {UpdateFolderName(), UpdateBackupFolderName()})
        if (steps.first() == WindowsResolvedName(work))
            return true;
    static const QRegularExpression shortName(u"^[^~]{1,6}~[0-9]+(\\.[^.]{0,3})?$"_s);
    for (const QString &step : steps) {
        for (const QString &own : {u"自定义暴雨强度公式.txt"_s, u"自定义管道.ini"_s, u"options.ini"_s,
                                   UpdateJournalName(), UpdateLockName()})
            if (step == WindowsResolvedName(own))
                return true;
        // An 8.3 alias ("OPTION~1.INI") may name any of them on a Windows disk.
        if (shortName.match(step).hasMatch())
            return true;
    }
    return false;
}

void UnpackUpdatePackage(const QString &zipPath, const QString &folder, qint64 maxUnpackedBytes, qint64 maxRatio)
{
    std::optional<ZipReader> archive;
    try {
        archive.emplace(ZipReader::fromFile(zipPath, true));
    } catch (const ZipError &e) {
        throw Error(u"无法打开升级包：%1"_s.arg(e.message()));
    }
    // The unpacked total may be at most maxRatio times the archive (at least 1 MB, so that a
    // tiny package of text files is not refused for compressing well).
    const qint64 archiveBytes = QFileInfo(zipPath).size();
    qint64 cap = maxUnpackedBytes;
    if (maxRatio > 0 && archiveBytes <= std::numeric_limits<qint64>::max() / maxRatio)
        cap = std::min(cap, std::max<qint64>(archiveBytes * maxRatio, 1 << 20));
    const QString bomb = u"升级包解压后超过%1字节（压缩包%2字节），升级包已拒绝"_s.arg(cap).arg(archiveBytes);
    qint64 declared = 0;

    // Every entry is checked before anything is written.
    struct Entry {
        quint64 index;
        QString path;
        bool folder;
        bool executable;
    };
    QList<Entry> entries;
    std::vector<ZipReader::Item> items;
    try {
        items = archive->items();
    } catch (const ZipError &) {
        throw Error(u"升级包已损坏"_s);
    }
    for (const ZipReader::Item &item : items) {
        // Names are UTF-8 (with the UTF-8 flag, or ASCII); libzip converts CP437 ones.
        const QString &name = item.name;
        if (!IsSafeRelativePath(name) || isSymbolicLink(item.unixMode))
            throw Error(refused(name));
        if (item.size && *item.size > kMaxEntryBytes)
            throw Error(u"升级包中的文件“%1”过大"_s.arg(name));
        if (item.size) {
            declared += qint64(*item.size);
            if (declared > cap)
                throw Error(bomb);
        }
        entries.append({item.index, NormalisedListPath(name), name.endsWith(u'/'), (item.unixMode & 0111) != 0});
    }

    const QString root = QDir(folder).absolutePath() + u'/';
    qint64 written = 0; // the declared sizes may lie: the bytes written count
    for (const Entry &e : std::as_const(entries)) {
        const QString target = root + e.path;
        if (e.folder) {
            if (!QDir().mkpath(target))
                throw Error(u"无法创建文件夹“%1”"_s.arg(QDir::toNativeSeparators(target)));
            continue;
        }
        QDir().mkpath(QFileInfo(target).absolutePath());
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly))
            throw Error(u"无法写入文件“%1”：%2"_s.arg(QDir::toNativeSeparators(target), out.errorString()));
        try {
            archive->read(e.index, [&](const char *piece, qint64 n) {
                written += n;
                if (written > cap)
                    throw Error(bomb);
                if (out.write(piece, n) != n)
                    throw Error(u"无法写入文件“%1”：%2"_s.arg(QDir::toNativeSeparators(target), out.errorString()));
            });
        } catch (const ZipError &) {
            throw Error(u"升级包中的文件“%1”已损坏"_s.arg(e.path));
        }
        if (!out.commit())
            throw Error(u"无法写入文件“%1”：%2"_s.arg(QDir::toNativeSeparators(target), out.errorString()));
        if (e.executable)
            QFile::setPermissions(target,
                                  QFile::permissions(target) | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                      | QFileDevice::ExeOther);
    }
}

} // namespace pluvenor
