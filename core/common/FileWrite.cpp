#include "common/FileWrite.h"

#include "common/Error.h"
#include "common/LeftoverFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QThread>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {
std::function<void(WriteStep)> &writeStepHook()
{
    static std::function<void(WriteStep)> hook;
    return hook;
}
} // namespace

void SetWriteStepHook(std::function<void(WriteStep)> hook)
{
    writeStepHook() = std::move(hook);
}

void ReachWriteStep(WriteStep step)
{
    if (const auto &hook = writeStepHook())
        hook(step);
}

QString NotRegularTargetReason()
{
    return u"它不是普通文件（设备、管道或文件夹），不能用保存的文件替换它"_s;
}

namespace {

// What a link leads to, followed as far as it goes (a missing target included): the file
// that is replaced.
QString linkTarget(const QString &path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.absoluteFilePath();
}

QString systemError()
{
#ifdef Q_OS_WIN
    return qt_error_string(int(::GetLastError()));
#else
    return qt_error_string(errno);
#endif
}

// Renames over an existing file in one step: a kill leaves the old file or the new one.
bool replaceFile(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    return ::MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                         reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
        != 0;
#else
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

bool syncToDisk(QFile &file)
{
#ifdef Q_OS_WIN
    return ::FlushFileBuffers(reinterpret_cast<HANDLE>(::_get_osfhandle(file.handle()))) != 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

} // namespace

SavingFile::SavingFile(const QString &path) : m_target(linkTarget(path)) { }

SavingFile::~SavingFile()
{
    cancelWriting();
}

QString SavingFile::temporaryPath() const
{
    return m_file ? m_file->fileName() : QString();
}

bool SavingFile::open(QIODeviceBase::OpenMode)
{
    cancelWriting();
    const QFileInfo target(m_target);
    const QString folder = target.absolutePath();
    RemoveLeftoversIn(folder);
    // A new file gets the usual rights (the umask applies); a replaced one keeps its own,
    // and nobody else can read the new text before they are set.
    const bool replacing = target.exists();
    const QFileDevice::Permissions created = replacing ? QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                       : QFileDevice::ReadOwner | QFileDevice::WriteOwner
            | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = SavingFilePrefix();
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
        auto file = std::make_unique<QFile>(folder + u'/' + name);
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly, created)) {
            if (replacing)
                file->setPermissions(target.permissions());
            m_file = std::move(file);
            m_error.clear();
            return true;
        }
        m_error = file->errorString();
        if (QFileInfo::exists(file->fileName()) || QFileInfo(file->fileName()).isSymLink())
            continue; // that name is taken: another one
        break;
    }
    return false;
}

qint64 SavingFile::write(const char *data, qint64 size)
{
    if (!m_file)
        return -1;
    const qint64 written = m_file->write(data, size);
    if (written != size)
        m_error = m_file->errorString();
    return written;
}

bool SavingFile::flush()
{
    if (!m_file)
        return false;
    if (!m_file->flush()) {
        m_error = m_file->errorString();
        return false;
    }
    return true;
}

bool SavingFile::commit()
{
    if (!m_file)
        return false;
    if (!flush()) {
        cancelWriting();
        return false;
    }
    // As QSaveFile: a file system that cannot sync (some network disks) still gets the file.
    (void)syncToDisk(*m_file);
    m_file->close();
    if (!replaceFile(m_file->fileName(), m_target)) {
        m_error = systemError();
        cancelWriting();
        return false;
    }
    m_file.reset();
    return true;
}

void SavingFile::cancelWriting()
{
    if (!m_file)
        return;
    m_file->close();
    QFile::remove(m_file->fileName());
    m_file.reset();
}

QString WriteWholeFile(const QString &path, const QByteArray &bytes)
{
    // QFileInfo follows a link: a link to /dev/null is refused like /dev/null itself.
    const QFileInfo target(path);
    if (target.exists() && !target.isFile())
        return NotRegularTargetReason();
    SavingFile file(path);
    if (!file.open())
        return file.errorString();
    ReachWriteStep(WriteStep::TempOpened);
    // In two halves, so that a kill test can stop the program with half a file written.
    const qint64 half = bytes.size() / 2;
    const struct {
        qint64 from, size;
        WriteStep reached;
    } parts[] = {{0, half, WriteStep::PartWritten}, {half, bytes.size() - half, WriteStep::Written}};
    for (const auto &part : parts) {
        if (file.write(bytes.constData() + part.from, part.size) != part.size || !file.flush()) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return reason;
        }
        ReachWriteStep(part.reached);
    }
    if (!file.commit())
        return file.errorString();
    ReachWriteStep(WriteStep::Committed);
    return QString();
}

UserFileLock::UserFileLock(const QString &path, int timeoutMs) : m_lock(std::make_unique<QLockFile>(path + u".lock"_s))
{
    // A lock is held for one read and one write of a user file (well under a second); a
    // lock older than this belongs to a program that hangs and is taken over. A lock of a
    // program that has ended (killed) is taken over at once.
    m_lock->setStaleLockTime(60000);
    // Tried again every 10-20 ms: QLockFile's own waiting doubles its pause up to seconds,
    // so that among several waiting programs one could miss every chance until its time
    // is up while the lock is free most of the time.
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_lock->tryLock(0)) {
        if (m_lock->error() != QLockFile::LockFailedError) {
            m_lock.reset();
            return;
        }
        if (deadline.hasExpired())
            throw Error(u"文件“%1”正由另一个程序修改，请稍后再试"_s.arg(QDir::toNativeSeparators(path)));
        QThread::msleep(10 + QRandomGenerator::global()->bounded(10u));
    }
    ReachWriteStep(WriteStep::Locked);
}

UserFileLock::~UserFileLock() = default;

} // namespace pluvenor
