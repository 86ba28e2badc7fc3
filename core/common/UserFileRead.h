#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace pluvenor {

// Files of the user (the user formula file, the user pipe file, options.ini ...) are read
// whole through this one door: regular files only (a FIFO would block for ever, a link to a
// device would never end) and not larger than UserFileSizeCap.
constexpr qint64 UserFileSizeCap = qint64(64) * 1024 * 1024; // bytes

struct UserFileRead {
    enum Status { Missing, Ok, Failed };
    Status status = Missing;
    QByteArray bytes;   // Ok: the whole file
    QString reason;     // Failed: why, in the program's words (without the file name)
    QDateTime modified; // Ok: of the file read
    qint64 size = -1;   // Ok: bytes read
};

// Reads the file at `path`. No file there (and no dangling link): Missing.
UserFileRead ReadUserFile(const QString &path);

// The note for a user file left out: "未能读取文件“<path>”（<reason>），已忽略该文件。"
QString UserFileLeftOutNote(const QString &path, const QString &reason);

// Identity of a file's current state for re-reading on change: modification time, size
// and (on Unix) the file's inode, which every whole-file save renews, so that two saves
// within the same millisecond are told apart; all invalid when there is no file.
struct UserFileStamp {
    bool exists = false;
    QDateTime modified;
    qint64 size = -1;
    quint64 inode = 0;
    bool operator==(const UserFileStamp &) const = default;
};
UserFileStamp StampOfUserFile(const QString &path);

} // namespace pluvenor
