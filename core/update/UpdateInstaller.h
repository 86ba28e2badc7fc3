#pragma once
#include "common/ProgramPaths.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace pluvenor {

// The program file of a file list: the first entry whose file name begins with
// "PluvenorVer" (the program file carries its version in its name, so a new one never has
// the name of the running one) or ends in ".exe"; empty when there is none.
QString ProgramFileOfList(const QStringList &list);

// Called before each file-system step of an installation with the step's number (0, 1, …).
// Tests stop an installation there as a kill would; the program passes none.
using InstallStepHook = std::function<void(int step)>;

// Installs the new version unpacked into programDir/update (its list update.ini among the
// files) in stages, so that neither a failure nor a kill ever leaves a half-installed
// program:
//  1. every file the new list names must be a regular file in update/, none of them a file
//     of the user or of the update itself (IsProtectedProgramFolderPath), and the new
//     program file must not be named like the running one (`runningNames`, relative);
//  2. the journal programDir/update-journal.txt lists every move of the installation;
//  3. each file of the running version's list (`oldList`) and each file the new list
//     replaces is moved (renamed, never copied) into programDir/update-backup;
//  4. the new files are moved into place, and the journal is marked done;
//  5. the backup and update/ are deleted (and folders left empty by the old list removed),
//     the journal last.
// A failure in 3 or 4 moves everything back and throws pluvenor::Error; a kill is mended by
// RecoverInterruptedUpdate at the next start. Refused when update/ or update-backup/ is a
// link, or while another process installs. Returns the new program file (absolute), empty
// when the new list names none.
QString InstallUnpackedUpdate(const QString &programDir, const QStringList &oldList, const QStringList &runningNames,
                              const InstallStepHook &hook = {});

// What RecoverInterruptedUpdate found and did.
struct UpdateRecovery {
    enum Outcome { Nothing, RolledBack, Finished, Failed, Busy };
    Outcome outcome = Nothing;
    QString note; // for the status bar or standard error; empty with Nothing
};

// At the start of either program (and of an update): an installation that a kill cut off
// is finished (its journal was marked done) or rolled back from its journal, so that the
// program folder holds exactly the old or exactly the new version. A backup folder left
// without a journal gives back the files whose place is empty. Never throws. Busy while
// another process installs; Failed leaves everything for the next start.
UpdateRecovery RecoverInterruptedUpdate(const QString &programDir, const InstallStepHook &hook = {});

// Whether programDir/update or programDir/update-backup is a link (or junction): an update
// then refuses, and nothing ever empties what the link points at.
bool UpdateWorkFolderIsLink(const QString &programDir);

// The backup folder inside the program folder (the journal's name: common/ProgramPaths.h).
inline QString UpdateBackupFolderName()
{
    return QStringLiteral("update-backup");
}
// Held while an installation or a recovery works on the program folder.
inline QString UpdateLockName()
{
    return QStringLiteral("update.lock");
}

} // namespace pluvenor
