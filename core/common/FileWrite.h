#pragma once
#include <QByteArray>
#include <QIODeviceBase>
#include <QString>
#include <functional>
#include <memory>

class QLockFile;

namespace pluvenor {

// Every file the program saves goes through WriteWholeFile: written whole into a temporary
// file beside the target and renamed over it only when complete, so that a failure or a
// kill leaves the old file as it was. A target that exists and is not a regular file (a
// FIFO, a device node such as /dev/null, a folder, or a link to one of them) is refused:
// renaming over it would put a file where the system keeps its device. A link to a regular
// file stays a link: the file it names is replaced.
//
// The temporary file is ".pluvenor-save-XXXXXX" (six letters and digits), a name no user
// gives a file, so that what a killed write leaves behind is recognised as ours: each write
// first removes such leftovers of its folder that are older than a minute
// (RemoveLeftoversIn).
//
// Returns an empty string when the file was written, else why not (without the file name;
// the caller says which file).
[[nodiscard]] QString WriteWholeFile(const QString &path, const QByteArray &bytes);

// The reason WriteWholeFile gives for a target that is not a regular file.
QString NotRegularTargetReason();

// The start of the temporary file's name.
inline QString SavingFilePrefix()
{
    return QStringLiteral(".pluvenor-save-");
}

// The steps of WriteWholeFile for a writer that does something between writing and
// replacing (as the calculation book keeps a second name of the old book): open(), write(),
// then commit() renames the file over the target, or the temporary file is removed
// (cancelWriting(), or the destructor without a commit). Nothing checks the target's kind
// here: the caller does.
class SavingFile {
public:
    explicit SavingFile(const QString &path);
    ~SavingFile();
    SavingFile(const SavingFile &) = delete;
    SavingFile &operator=(const SavingFile &) = delete;

    // Always writes (the mode is there to read like QSaveFile).
    bool open(QIODeviceBase::OpenMode mode = QIODeviceBase::WriteOnly);
    qint64 write(const char *data, qint64 size);
    qint64 write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    bool flush();
    // Writes the file to the disk, then gives it the target's name.
    bool commit();
    void cancelWriting();
    QString errorString() const { return m_error; }
    // The temporary file while it exists (for tests).
    QString temporaryPath() const;

private:
    QString m_target; // links followed
    std::unique_ptr<class QFile> m_file;
    QString m_error;
};

// A read-modify-write of a user file (the user formula file, the user pipe file,
// options.ini) holds this lock from before the read to after the write, so that two
// programs editing at once never write over each other's change. The lock is the file
// "<name>.lock" beside the file; one left by a program that was killed is taken over.
// When another program holds it for longer than timeoutMs, Error: "文件“…”正由另一个程序修改…".
// When no lock file can be made there (no such folder, no right to write), the edit goes
// on unlocked: its write fails the same way and says why.
class UserFileLock {
public:
    static constexpr int DefaultTimeoutMs = 10000;
    explicit UserFileLock(const QString &path, int timeoutMs = DefaultTimeoutMs);
    ~UserFileLock();
    UserFileLock(const UserFileLock &) = delete;
    UserFileLock &operator=(const UserFileLock &) = delete;

private:
    std::unique_ptr<QLockFile> m_lock;
};

// The steps of a locked edit and of a whole-file write, for tests that stop the program at
// one of them (a kill test sets a hook that kills its own process there).
enum class WriteStep {
    Locked,      // the lock is held, nothing read yet
    Read,        // the file has been read, nothing written
    TempOpened,  // the temporary file exists, empty
    PartWritten, // half of the bytes are in the temporary file
    Written,     // every byte is in the temporary file, not yet renamed
    Committed,   // the new file has its name; the lock is still held
};
void SetWriteStepHook(std::function<void(WriteStep)> hook);
void ReachWriteStep(WriteStep step);

} // namespace pluvenor
