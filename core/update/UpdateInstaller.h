#pragma once
#include <QString>
#include <QStringList>

namespace pluvenor {

// The program file of a file list: the first entry whose file name begins with
// "PluvenorVer" (the program file carries its version in its name, so a new one never has
// the name of the running one) or ends in ".exe"; empty when there is none.
QString ProgramFileOfList(const QStringList &list);

// Installs the new version unpacked into programDir/update (its list update.ini among the
// files) in stages, so that a failure never leaves a half-installed program:
//  1. every file the new list names must be a regular file in update/, and the new program
//     file must not be named like the running one (`runningNames`, relative to programDir);
//  2. each file of the running version's list (`oldList`) and each file the new list
//     replaces is moved into the backup folder programDir/update-backup;
//  3. the new files are moved into place;
//  4. only when every step succeeded the backup and update/ are deleted (and folders left
//     empty by the old list removed); otherwise the new files are taken out again, the
//     backup is moved back and pluvenor::Error reports the failure.
// Returns the new program file (absolute), empty when the new list names none.
QString InstallUnpackedUpdate(const QString &programDir, const QStringList &oldList,
                              const QStringList &runningNames);

// The work and backup folders inside the program folder.
inline QString UpdateBackupFolderName() { return QStringLiteral("update-backup"); }

} // namespace pluvenor
