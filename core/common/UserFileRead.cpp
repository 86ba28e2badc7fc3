#include "common/UserFileRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#endif
#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

QString notRegular()
{
    return u"不是普通文件"_s;
}
QString tooLarge()
{
    return u"文件大于%1 MB"_s.arg(UserFileSizeCap / (1024 * 1024));
}

#ifdef Q_OS_WIN
bool isDiskFile(QFile &file)
{
    return ::GetFileType(reinterpret_cast<HANDLE>(::_get_osfhandle(file.handle()))) == FILE_TYPE_DISK;
}
#endif

UserFileRead failed(const QString &reason)
{
    UserFileRead r;
    r.status = UserFileRead::Failed;
    r.reason = reason;
    return r;
}

} // namespace

QString UserFileLeftOutNote(const QString &path, const QString &reason)
{
    return u"未能读取文件“%1”（%2），已忽略该文件。"_s.arg(QDir::toNativeSeparators(path), reason);
}

UserFileStamp StampOfUserFile(const QString &path)
{
    const QFileInfo info(path);
    UserFileStamp s;
    s.exists = info.exists() || info.isSymLink();
    if (s.exists) {
        s.modified = info.lastModified();
        s.size = info.size();
#ifdef Q_OS_UNIX
        struct stat st { };
        if (::stat(QFile::encodeName(path).constData(), &st) == 0)
            s.inode = quint64(st.st_ino);
#endif
    }
    return s;
}

UserFileRead ReadUserFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return {};
    if (!info.exists()) // a link to nothing
        return failed(u"链接指向的文件不存在"_s);
    if (!info.isFile())
        return failed(info.isDir() ? u"这是一个文件夹"_s : notRegular());

    QFile file;
#ifdef Q_OS_UNIX
    // Opened without blocking and checked on the open handle: the name may have been
    // replaced by a FIFO or a device since the look above.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        if (e == EACCES || e == EPERM)
            return failed(u"没有读取权限"_s);
        return failed(QString::fromLocal8Bit(std::strerror(e)));
    }
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return failed(notRegular());
    }
    if (st.st_size > UserFileSizeCap) {
        ::close(fd);
        return failed(tooLarge());
    }
    const qint64 expected = qint64(st.st_size);
    // Reads of a regular file do not care for O_NONBLOCK; clear it all the same.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failed(file.errorString());
    }
#else
    const qint64 expected = info.size();
    if (expected > UserFileSizeCap)
        return failed(tooLarge());
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(file.error() == QFileDevice::PermissionsError ? u"没有读取权限"_s : file.errorString());
#ifdef Q_OS_WIN
    // Checked on the open handle: the name may have been replaced by a device or a pipe.
    if (!isDiskFile(file))
        return failed(notRegular());
#endif
#endif
    // The buffer is sized to the file (one byte more shows that it grew meanwhile), not
    // to the cap: reading a small file must not clear 64 MB. A file that grows (or that
    // the system reports as empty, as /proc does) is read on in pieces, to at most one
    // byte over the cap, and then refused.
    QByteArray bytes = file.read(expected + 1);
    while (bytes.size() > expected && bytes.size() <= UserFileSizeCap && file.error() == QFileDevice::NoError) {
        const QByteArray more = file.read(std::min<qint64>(UserFileSizeCap + 1 - bytes.size(), 1 << 20));
        if (more.isEmpty())
            break;
        bytes += more;
    }
    if (file.error() != QFileDevice::NoError)
        return failed(file.errorString());
    if (bytes.size() > UserFileSizeCap)
        return failed(tooLarge());
    UserFileRead r;
    r.status = UserFileRead::Ok;
    r.bytes = std::move(bytes);
    r.modified = info.lastModified();
    r.size = r.bytes.size();
    return r;
}

} // namespace pluvenor
