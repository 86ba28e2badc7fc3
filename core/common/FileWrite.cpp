#include "common/FileWrite.h"

#include "common/Error.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QThread>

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

QString WriteWholeFile(const QString &path, const QByteArray &bytes)
{
    // QFileInfo follows a link: a link to /dev/null is refused like /dev/null itself.
    const QFileInfo target(path);
    if (target.exists() && !target.isFile())
        return NotRegularTargetReason();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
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
