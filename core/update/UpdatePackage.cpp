#include "update/UpdatePackage.h"

#include "common/Error.h"
#include "common/TextCodec.h"
#include "update/UpdateInstaller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <limits>
#include <memory>
#include <zip.h>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

// A list or package larger than this is no update of this program.
constexpr qint64 kMaxListBytes = 1 << 20;
constexpr zip_uint64_t kMaxEntryBytes = zip_uint64_t(1) << 31;

QString refused(const QString &path)
{
    return u"升级包中的路径“%1”不安全，升级包已拒绝"_s.arg(path);
}

struct ZipCloser {
    void operator()(zip_t *z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};

QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// The Unix mode of an entry (file type and permission bits, in the high half of the
// external attributes), 0 when the archive was made elsewhere.
zip_uint32_t unixMode(zip_t *archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return 0;
    return system == ZIP_OPSYS_UNIX ? attributes >> 16 : 0;
}

bool isSymbolicLink(zip_uint32_t mode)
{
    constexpr zip_uint32_t typeMask = 0170000, link = 0120000;
    return (mode & typeMask) == link;
}

} // namespace

QString NormalisedListPath(const QString &path)
{
    return QString(path).replace(u'\\', u'/');
}

bool IsSafeRelativePath(const QString &path)
{
    QString p = NormalisedListPath(path);
    if (p.isEmpty() || p.startsWith(u'/') || p.contains(u':') || p.contains(QChar(0)))
        return false;
    if (p.endsWith(u'/'))
        p.chop(1); // a folder entry
    for (const QString &step : p.split(u'/')) {
        if (step.isEmpty() || step == u".."_s || step == u"."_s)
            return false;
    }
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
    const QString path = NormalisedListPath(listLine);
    const QString first = path.section(u'/', 0, 0);
    for (const QString &work : {UpdateFolderName(), UpdateBackupFolderName()})
        if (first.compare(work, Qt::CaseInsensitive) == 0)
            return true;
    for (const QString &step : path.split(u'/'))
        for (const QString &own : {u"自定义暴雨强度公式.txt"_s, u"自定义管道.ini"_s, u"options.ini"_s,
                                   UpdateJournalName(), UpdateLockName()})
            if (step.compare(own, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

void UnpackUpdatePackage(const QString &zipPath, const QString &folder, qint64 maxUnpackedBytes, qint64 maxRatio)
{
    int code = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(
        zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!archive)
        throw Error(u"无法打开升级包：%1"_s.arg(zipErrorText(code)));
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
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
        zip_uint64_t index;
        QString path;
        bool folder;
        bool executable;
    };
    QList<Entry> entries;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            throw Error(u"升级包已损坏"_s);
        // Names are UTF-8 (with the UTF-8 flag, or ASCII); libzip converts CP437 ones.
        const QString name = QString::fromUtf8(st.name);
        const zip_uint32_t mode = unixMode(archive.get(), zip_uint64_t(i));
        if (!IsSafeRelativePath(name) || isSymbolicLink(mode))
            throw Error(refused(name));
        if ((st.valid & ZIP_STAT_SIZE) && st.size > kMaxEntryBytes)
            throw Error(u"升级包中的文件“%1”过大"_s.arg(name));
        if (st.valid & ZIP_STAT_SIZE) {
            declared += qint64(st.size);
            if (declared > cap)
                throw Error(bomb);
        }
        entries.append({zip_uint64_t(i), NormalisedListPath(name), name.endsWith(u'/'), (mode & 0111) != 0});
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
        std::unique_ptr<zip_file_t, ZipFileCloser> in(zip_fopen_index(archive.get(), e.index, 0));
        if (!in)
            throw Error(
                u"无法读取升级包中的文件“%1”：%2"_s.arg(e.path, QString::fromUtf8(zip_strerror(archive.get()))));
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly))
            throw Error(u"无法写入文件“%1”：%2"_s.arg(QDir::toNativeSeparators(target), out.errorString()));
        char buffer[65536];
        for (;;) {
            const zip_int64_t n = zip_fread(in.get(), buffer, sizeof buffer);
            if (n < 0)
                throw Error(u"升级包中的文件“%1”已损坏"_s.arg(e.path));
            if (n == 0)
                break;
            written += n;
            if (written > cap)
                throw Error(bomb);
            if (out.write(buffer, n) != n)
                throw Error(u"无法写入文件“%1”：%2"_s.arg(QDir::toNativeSeparators(target), out.errorString()));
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
