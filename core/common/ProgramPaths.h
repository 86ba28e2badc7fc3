#pragma once
#include <QString>

namespace pluvenor {

// The program-wide paths, built once at start.
struct ProgramPaths {
    QString ExeDir;           // folder of the program (or the folder given with --program-dir), ends in "/"
    QString OptionsIniPath;   // <roaming app data>/Tarvelin/Pluvenor/options.ini
    QString UserFilesDir;     // ExeDir, or the user's data folder when ExeDir cannot be written
    QString UserFormulaFile;  // UserFilesDir + "自定义暴雨强度公式.txt"
    QString UserPipeFile;     // UserFilesDir + "自定义管道.ini"
    QString DatabaseTempFile; // this run's private copy of the formula database
};

// Settings folder under the given application-data folder, without a doubled separator.
QString SettingsFolderPath(const QString &appDataFolder);

// Builds the paths for a program folder and creates the settings folder when missing.
// appDataFolder empty: the platform's per-user roaming settings folder.
ProgramPaths MakeProgramPaths(const QString &exeDir, const QString &appDataFolder = QString());

// After an update: when ExeDir has no "res" folder, create it, copy "update/res" into it
// and delete "update" (not while an installation's journal is there, and never through a
// link). Every failure is ignored.
void HandOverPictureFolder(const QString &exeDir);

// The journal of an update inside the program folder: while it is there, an installation
// is unfinished and its work folder belongs to it.
inline QString UpdateJournalName()
{
    return QStringLiteral("update-journal.txt");
}

// The temporary folder; throws Error naming the folder when it is missing (Qt then gives
// an empty path, and the copy would land in "/").
QString UsableTempFolder();

// Writes the embedded formula database to a new, uniquely named file in the temporary
// folder and returns its path. Throws Error with the system's message on failure.
QString WriteDatabaseTempFile();

// Once the database connection has opened a copy written by WriteDatabaseTempFile, the
// file is removed where the platform allows it (not on Windows): the open connection
// keeps it alive, and nothing is left behind by a crash or a signal. Other paths (a
// database the caller owns) are left alone. The copy cannot be opened a second time then.
void ReleaseDatabaseTempFile(const QString &path);

// Removes this run's temporary database copy.
void RemoveDatabaseTempFile(const QString &path);

} // namespace pluvenor
